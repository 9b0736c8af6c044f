#pragma once
// Which position lies under a point of a laid-out page.
//
// How this works. A click is resolved against the lines of one story on one
// page. Turned (vertical) text is tried first, because its pieces cover
// rectangles that upright lines never reach: the first turned piece whose
// box, grown by 2 pt, holds the point decides. Otherwise every upright line
// of the story is scored by 4 × dy + dx, the distance of the point from the
// line's band and from its span widened by 4 pt on each side, so that a
// click a little past a line's end still lands on it, and vertical distance
// counts more than horizontal. A page with no upright lines of the story
// falls back to the nearest turned piece. Every query is read-only on the
// layout and allocates nothing it keeps.

#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/core/story_ref.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::layout::page {

/// One laid-out line offered to a hit test, in page points.
struct LineHit {
  doc::StoryRef story;
  /// The upright piece the line belongs to (an item of the page searched).
  const Lines* piece = nullptr;
  /// The line's index in the piece's layout.
  uint64_t line = 0;
  /// The piece's origin x.
  float x = 0;
  /// The line's vertical extent.
  float top = 0;
  float bottom = 0;
  /// The horizontal span the line was laid out in.
  float left = 0;
  float right = 0;
};

/// The item lists of a page to search for a story, in order: for a part
/// story (header, footer, note, text box, comment) the header items, the
/// footer items, then the body items; for the body only the body items
/// (the other two spans are empty).
std::array<std::span<const Placed>, 3> items_of(const Page& page, doc::StoryRef story);

/// Every item of the page (body items, then the header's, then the
/// footer's), each with the page index.
std::vector<std::pair<const Placed*, size_t>> all_objects(const Page& page, size_t index);

/// The lines of the upright pieces of `story` on the page, in search order.
/// Pieces whose line range is empty or starts past their layout are left
/// out, and so are lines past the layout's end.
std::vector<LineHit> page_lines(const Page& page, doc::StoryRef story);

/// The position of `story` under (x, y) on page `page`: in turned text that
/// holds the point, else on the upright line of least 4 × dy + dx (ties to
/// the earlier line), else in the nearest turned piece. Nothing when the
/// page index is past the end or the page holds no text of the story.
std::optional<doc::Pos> hit(const DocLayout& layout, uint64_t page, float x, float y, doc::StoryRef story);

}  // namespace brivel::layout::page
