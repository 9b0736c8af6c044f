#pragma once
// A box of blocks: a run of blocks laid out top to bottom in a fixed width,
// with no page breaking, and placed somewhere as a whole (a footnote, an
// endnote, a header or footer, a note separator).
//
// How this works. `layout_box` stacks the blocks' paragraphs from y = 0:
// each paragraph is laid out in the box width, its space before and after
// applied (only the later paragraph's contextual spacing counts, and a
// negative space before is kept only by the first block), its floating
// objects positioned against the box's origin on the page and registered as
// wrap areas that later paragraphs of the box flow around. Items come out
// in box coordinates; the caller moves them where the box stands.
// `fit_box` cuts a finished box down to a fixed height.

#include "layout/page/layout_cache.h"
#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "doc/fwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::layout::page {

/// A run of blocks laid out as one box.
struct BoxLayout {
  /// In painting order, box coordinates (top-left corner at (0, 0)).
  std::vector<Placed> items;
  /// The height of the flow of blocks, at least 0.
  float height = 0;
  /// The lowest bottom of the box's floating tables (0 without any).
  float float_bottom = 0;
};

/// Where a box stands on a page; only floats measured from the page or its
/// margins use it.
struct BoxOrigin {
  /// The page's setup; none for boxes not on a page yet (measuring runs).
  const doc::SectionProps* section = nullptr;
  float x = 0;
  float y = 0;
};

/// The deepest level of tables nested in boxes that is laid out.
inline constexpr uint64_t MAX_BOX_DEPTH = 8;

/// Lays `blocks` of `story` out as one box of `width`; every block's path is
/// `prefix` + [its index].
BoxLayout layout_box(Ctx& ctx, const doc::StoryRef& story, const doc::BlockList& blocks, const doc::Path& prefix,
                     float width, uint64_t depth = 0, const BoxOrigin& origin = {});

/// What of `items` lies above `limit` (box coordinates, 0.5 pt of slack):
/// paragraph pieces keep the lines that end above it (a first line always),
/// fills and rules are shortened, other items dropped when they start below.
std::vector<Placed> fit_box(std::vector<Placed> items, float limit);

/// The list label of a paragraph: its own numbering or its style's, counted
/// on the pass's counters; none outside lists. `resolved`, when given, is
/// the paragraph's resolved properties (saving a second resolution).
std::optional<std::pair<std::string, doc::Level>> list_label(Ctx& ctx, const doc::Paragraph& para,
                                                             const doc::ResolvedPara* resolved = nullptr);

}  // namespace brivel::layout::page
