#pragma once
// The laid-out document as the engine asks it.
//
// How it works
// ------------
// Page layout sits below the engine and knows nothing of sessions, so the
// engine reaches it through two small interfaces: a Layouter lays out a
// session's document (with the session's view and preferences) and clears
// its cache; the PageLayout it gives back answers the queries that move the
// caret by lines, pages and columns and turn page points into positions.
// Session::layout keeps the last PageLayout and asks for a new one only
// when the document, the zoom, the view mode or the outline state changed;
// Session::relayout drops it.
//
// A session without a Layouter has no pages. The commands that cannot do
// without them are refused by the availability test `needs_layout`; the
// others treat every position as not laid out.
//
// Every query that takes a preferred page uses it in one sense: for a story
// laid out on several pages (a header or footer), its piece on that page is
// looked at first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc/core/position.h"
#include "engine/fwd.h"

namespace brivel::doc {
class Document;
struct Table;
}  // namespace brivel::doc

namespace brivel::layout::page {
struct DocLayout;
}  // namespace brivel::layout::page

namespace brivel::engine {

/// A text segment between two positions of one paragraph: a row of a
/// column block, or a laid-out line.
using Segment = std::pair<doc::Pos, doc::Pos>;

/// Where a laid-out position shows: the page index (from 0), the caret's x
/// and y in points (page coordinates, y at the top of the line) and the
/// caret's length.
struct CaretPlace {
  uint64_t page = 0;
  float x = 0;
  float y = 0;
  float height = 0;

  friend bool operator==(const CaretPlace&, const CaretPlace&) = default;
};

/// The answer of a move to the line above or below: the position reached
/// and the x it aimed at.
struct VerticalMove {
  doc::Pos pos;
  float x = 0;

  friend bool operator==(const VerticalMove&, const VerticalMove&) = default;
};

enum class Vertical : int8_t { Up = -1, Down = 1 };
enum class Side : uint8_t { Left, Right };

/// A step in display order that would leave its line: the line's start and
/// end byte offsets in the paragraph, whether it is the paragraph's last
/// line and whether the line runs right to left.
struct LineEdge {
  uint64_t start = 0;
  uint64_t end = 0;
  bool last_line = false;
  bool rtl = false;

  friend bool operator==(const LineEdge&, const LineEdge&) = default;
};

/// The position is not laid out.
struct NotLaidOut {
  friend bool operator==(const NotLaidOut&, const NotLaidOut&) = default;
};

/// One step in display order: not laid out, the position one step away on
/// the same line, or the edge of the line.
using VisualStep = std::variant<NotLaidOut, doc::Pos, LineEdge>;

/// What a command needs laid out: the pages from the first on, through a
/// body block and the page after it, or through a number of pages, or all.
struct LayoutNeed {
  /// A top-level body block, with the page after the last one it shows on.
  std::optional<size_t> block;
  /// The number of pages (fewer only when the document has fewer).
  size_t pages = 0;
  bool all = false;

  /// What both need.
  LayoutNeed merged(const LayoutNeed& other) const;
  friend bool operator==(const LayoutNeed&, const LayoutNeed&) = default;
};

class PageLayout {
 public:
  virtual ~PageLayout() = default;

  /// True when the layout holds what `need` asks for (a layout of the
  /// whole document holds everything).
  virtual bool covers(const LayoutNeed&) const { return true; }

  /// The number of laid-out pages (of a partial layout: those it holds).
  virtual size_t page_count() const = 0;
  /// Where the position shows, or nothing when it is not laid out.
  virtual std::optional<CaretPlace> caret_on(const doc::Pos& pos, uint64_t preferred_page) const = 0;
  /// The position of `story` nearest to the point (points) on the page, or
  /// nothing when the page holds no text of that story there.
  virtual std::optional<doc::Pos> hit(uint64_t page, float x, float y, doc::StoryRef story) const = 0;
  /// The start and end of the laid-out line that holds the position.
  virtual std::optional<Segment> line_bounds(const doc::Pos& pos, uint64_t preferred_page) const = 0;
  /// The position on the line above or below nearest to `x` (the caret's
  /// own x when none), or nothing when there is no line that way.
  virtual std::optional<VerticalMove> vertical(const doc::Pos& pos, std::optional<float> x, Vertical direction,
                                               uint64_t preferred_page) const = 0;
  /// One step to the left or right in display order.
  virtual VisualStep visual_step(const doc::Pos& pos, Side side, uint64_t preferred_page) const = 0;
  /// For every laid-out line from the earlier corner's to the later's, in
  /// document order, the part of its text between the two x values; at most
  /// `limit` of them; empty when the corners lie in different stories.
  virtual std::vector<Segment> column_segments(const doc::Document& document, const doc::Pos& a, const doc::Pos& b,
                                               float left, float right, uint64_t preferred_page,
                                               size_t limit) const = 0;
  /// The start of the first line on the page that belongs to a body
  /// paragraph (tables in the body included), or nothing.
  virtual std::optional<doc::Pos> first_body_line(size_t page) const = 0;
  /// The pages themselves, when page layout made them (a stand-in layout
  /// has none).
  virtual const layout::page::DocLayout* doc_layout() const { return nullptr; }
};

/// The least and the greatest width of one table column's content, points.
struct ColumnExtent {
  float min = 0;
  float max = 0;

  friend bool operator==(const ColumnExtent&, const ColumnExtent&) = default;
};

class Layouter {
 public:
  virtual ~Layouter() = default;

  /// Lays the session's document out with its view settings and
  /// preferences. Never fails.
  virtual std::shared_ptr<const PageLayout> lay_out(const Session& session) = 0;
  /// Lays out at least what `need` asks for; a layouter that cannot stop
  /// early lays out everything.
  virtual std::shared_ptr<const PageLayout> lay_out_part(const Session& session, const LayoutNeed&) {
    return lay_out(session);
  }
  /// Forgets whatever is kept from earlier layouts, so that the next one is
  /// made afresh.
  virtual void clear_cache() = 0;
  /// For every column of the table (a table of the document), the least
  /// and the greatest width of its content, from laying out the paragraphs
  /// of every cell with the table's style applied. Nothing from a layouter
  /// that cannot measure tables, which AutoFit then reports as page layout
  /// not being available.
  virtual std::optional<std::vector<ColumnExtent>> measure_table_columns(const doc::Document&, const doc::Table&) {
    return std::nullopt;
  }
};

/// Why a command that needs pages cannot run in a session without layout.
inline constexpr std::string_view NO_PAGE_LAYOUT = "page layout isn't available yet";

/// The availability test of the commands that need pages: NO_PAGE_LAYOUT
/// when the session has no Layouter.
std::optional<std::string_view> needs_layout(const Session& session);

}  // namespace brivel::engine
