#pragma once
// Text boxes: the stories shown inside drawing objects, alone or flowing
// through a chain of linked boxes.
//
// How this works. A text box shows a story of its own (a text-box part)
// inside its frame, 7.2 pt in from the left and right and 3.6 pt from the
// top and bottom. `box_items` lays the story out at the inner width (for
// text turned a quarter turn, at the inner height), keeps what fits the
// other inner side, aligns it vertically by the box's anchor and places
// it in the frame, turning it for vertical text. Boxes joined by their
// `next` links form a chain that shows the story of its first box: the
// story is laid out once per distinct (width, direction) of the chain's
// boxes and cut into the boxes' shares, each box continuing at the first
// line that did not fit the box before. The shares are computed when the
// first box of a chain is placed and kept in the pass's `Chains` for the
// other boxes. List numbering counts the chain's story once, whatever the
// number of its boxes, and a box that shows itself, directly or through
// other boxes, shows nothing.

#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/object/text_vert.h"
#include "geom/geom.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TextBody;
}

namespace brivel::layout::page {
struct Ctx;
}

namespace brivel::layout::page::textbox {

/// The inset of a box's text from its left and right edges, points.
inline constexpr float INSET_X = 7.2f;
/// The inset from its top and bottom edges, points.
inline constexpr float INSET_Y = 3.6f;
/// The narrowest width a box's story is laid out in, points.
inline constexpr float MIN_WIDTH = 12;
/// The width (and the character spacing) of stacked text: one character a
/// line.
inline constexpr float STACKED_WIDTH = 12;

/// The chains of linked text boxes of one layout pass, and the shares of
/// the chains placed so far.
struct Chains {
  /// Each chain's part ids in link order.
  std::vector<std::vector<uint32_t>> chains;
  /// Part id → (chain number, position in the chain).
  std::map<uint32_t, std::pair<size_t, size_t>> index;
  /// Chain number → the items of each of its boxes, relative to the box's
  /// inner top-left corner, not yet turned.
  std::map<size_t, std::vector<std::vector<Placed>>> laid;
  /// `chains` and `index` are built.
  bool built = false;

  /// Builds the table once (later calls do nothing); it stays empty when no
  /// part links to another.
  void build(const doc::Document& document);
};

/// Where a chain's text continues in the next box: the first line that did
/// not fit.
struct Cut {
  float y = 0;
  doc::Path path;
  /// The line's start offset in the paragraph's text.
  uint64_t off = 0;
};

/// The inner area (w − 14.4, h − 7.2) of a box of w × h; a side that is not
/// finite counts as 0.
std::pair<float, float> inner_size(float w, float h);

/// The distances of a box's text from its edges, points, as the box's body
/// sets them (7.2 at the sides and 3.6 at the top and bottom where it sets
/// none; `body` null for none at all).
struct Insets {
  float left = INSET_X;
  float top = INSET_Y;
  float right = INSET_X;
  float bottom = INSET_Y;
  static Insets of(const doc::TextBody* body);
};
/// The inner area of a box of w × h with these insets.
std::pair<float, float> inner_size(const Insets& insets, float w, float h);

/// The height of text box `id` drawn `w` × `h`: taller when the box grows
/// to show all its text (its body's `auto_fit`) and the text needs more
/// room, else `h`. Boxes of a chain and turned text keep their height.
float fitted_height(Ctx& ctx, uint32_t id, float w, float h, uint64_t depth);

/// The part id of the story text box `id` shows: the first box of its
/// chain, or `id` itself outside chains.
uint32_t shown_story(Ctx& ctx, uint32_t id);

/// The story of part `story` laid out upright from (0, 0) in `width` (12
/// points for stacked text, whose characters then take a line each).
std::vector<Placed> lay(Ctx& ctx, uint32_t story, const doc::BlockList& blocks, float width, doc::TextVert vert,
                        uint64_t depth);

/// The items text box `id` shows in `rect` (page coordinates): its story's
/// share, aligned by the box's anchor and turned by its text direction.
std::vector<Placed> box_items(Ctx& ctx, uint32_t id, const geom::Rect& rect, uint64_t depth);

}  // namespace brivel::layout::page::textbox
