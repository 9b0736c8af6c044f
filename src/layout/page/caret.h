#pragma once
// Where positions of a laid-out story show on their pages, and the caret
// steps and selections that follow the lines.
//
// How this works. A paragraph stands on the pages as pieces: runs of its
// lines placed as `Lines` items. The body's pieces come from the layout's
// index. A header, footer, note, text box or comment paragraph may be shown
// on many pages, so its pieces are gathered around the preferred page: that
// page's first, then neighbouring pages while lines are still missing. A
// paragraph whose lines are shown more than once in the body (a repeated
// table heading) likewise answers from the preferred page. Every query then
// works on the piece that holds the line of the offset. All of them are
// read-only on the layout.

#include "layout/page/placed.h"

#include "doc/core/position.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::layout::page {

/// The caret at a position: its page (from 0) and its top-left corner in
/// page points. Upright text has a vertical caret (`height` is its length,
/// `width` 0), turned text a horizontal one (`height` 0, `width` its length).
struct Caret {
  uint64_t page = 0;
  float x = 0;
  float y = 0;
  float height = 0;
  float width = 0;
  /// The caret's length whichever way it runs.
  float length() const { return height > 0 ? height : width; }
  friend bool operator==(const Caret&, const Caret&) = default;
};

/// A placed piece of a paragraph and the page it stands on.
using PieceOn = std::pair<size_t, const Lines*>;

/// The pieces of the paragraph at (story, path), in the order the caret
/// queries try them; empty when it is on no page.
std::vector<PieceOn> pieces(const DocLayout& layout, doc::StoryRef story, const doc::Path& path,
                            uint64_t preferred_page);

/// The caret at `pos`, preferring its piece on `preferred_page` where the
/// paragraph is shown more than once; nothing when its line is on no page.
std::optional<Caret> caret_on(const DocLayout& layout, const doc::Pos& pos, uint64_t preferred_page);
/// `caret_on` with page 0 preferred.
std::optional<Caret> caret(const DocLayout& layout, const doc::Pos& pos);

/// The start and end of the laid-out line holding `pos`. The end of a line
/// closed by a hard break stops before the break character.
std::optional<std::pair<doc::Pos, doc::Pos>> line_bounds(const DocLayout& layout, const doc::Pos& pos,
                                                         uint64_t preferred_page);

/// The edge of a line that a step in display order would leave: its start
/// and end offsets, whether it is its paragraph's last line and whether it
/// runs right to left.
struct LineEdge {
  uint64_t start = 0;
  uint64_t end = 0;
  bool last_line = false;
  bool rtl = false;
  friend bool operator==(const LineEdge&, const LineEdge&) = default;
};

/// Nothing (not laid out), the position one step away on the same line, or
/// the line's edge.
using VisualStep = std::variant<std::monostate, doc::Pos, LineEdge>;

/// One step left or right of `pos` in display order on its line.
VisualStep visual_step(const DocLayout& layout, const doc::Pos& pos, bool left, uint64_t preferred_page);

/// The position on the line above (`direction` < 0) or below the caret of
/// `pos` nearest to the goal x: `goal_x` when `keep_goal`, else the caret's
/// x. When the caret's page has no line that way, the last line of the page
/// before (up) or the first of the page after (down) is taken. Gives the
/// goal back with the position, so that repeated steps keep their column.
std::optional<std::pair<doc::Pos, float>> vertical_move(const DocLayout& layout, const doc::Pos& pos,
                                                        uint64_t preferred_page, bool keep_goal, float goal_x,
                                                        int32_t direction);

/// For each laid-out line from the earlier corner's to the later's, in
/// document order, the part of its text between x1 and x2 (page points);
/// at most `limit` segments. Empty when the corners lie in different stories
/// or an edge is not finite.
std::vector<std::pair<doc::Pos, doc::Pos>> column_segments(const DocLayout& layout, const doc::Document& document,
                                                           const doc::Pos& anchor, const doc::Pos& focus, float x1,
                                                           float x2, uint64_t preferred_page, size_t limit);

}  // namespace brivel::layout::page
