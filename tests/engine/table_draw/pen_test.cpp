// The table pen, the eraser and drag-resizing through Session::run, on
// documents laid out by the program's own page layout. Strokes are aimed
// at the cell boxes the layout reports, as a front end would aim them.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "engine/cmd/table_draw/table_draw.h"
#include "engine/page_layouter.h"
#include "json/codec.h"
#include "layout/page/placed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::table_pen {
namespace {

using namespace cmd_test;
using cmd::table_draw::CellBox;

const std::string LONG =
    "The quick brown fox jumps over the lazy dog while the patient reader follows every word of this line, "
    "and the paragraph goes on long enough to wrap over several lines of the page.";

constexpr std::string_view NO_STROKE =
    "draw a rectangle (at least 12 pt each way) outside a table, or a straight horizontal or vertical line across "
    "table cells";

Session laid(std::initializer_list<std::string_view> texts) {
  Session s = real_session(texts);
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

std::vector<CellBox> boxes(Session& s, uint64_t page = 0) {
  const auto laid_out = s.layout();
  const layout::page::DocLayout* d = laid_out ? laid_out->doc_layout() : nullptr;
  if (!d || page >= d->pages.size()) return {};
  return cmd::table_draw::cell_boxes(d->pages[page].items);
}

std::string stroke(Session& s, float x0, float y0, float x1, float y1, std::string_view page = "0") {
  return outcome(s, "table.draw",
                 "{\"page\":" + std::string(page) + ",\"x0\":" + std::to_string(x0) + ",\"y0\":" + std::to_string(y0) +
                     ",\"x1\":" + std::to_string(x1) + ",\"y1\":" + std::to_string(y1) + "}");
}

std::string erase(Session& s, float x, float y) {
  return outcome(s, "table.eraser", "{\"page\":0,\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}");
}

std::string drag(Session& s, float x, float y, float to_x, float to_y, std::string_view extra = "") {
  return outcome(s, "table.resizeDrag",
                 "{\"page\":0,\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"toX\":" +
                     std::to_string(to_x) + ",\"toY\":" + std::to_string(to_y) + std::string(extra) + "}");
}

const doc::Table* first_table(const Session& s) {
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (const doc::Table* t = std::as_const(s.doc.body)[k]->table()) return t;
  }
  return nullptr;
}

std::string body_shape(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k) out += "|";
    const doc::Block& b = *std::as_const(s.doc.body)[k];
    out += b.para() ? b.para()->text.substr(0, 9) : std::string("[T]");
  }
  return out;
}

// A table drawn with the pen at (72 + indent, 100), `w` by `h`, in a
// document of two long paragraphs; returns its only cell's box.
Session drawn(float w, float h) {
  Session s = laid({LONG, LONG});
  EXPECT_EQ(stroke(s, 72, 100, 72 + w, 100 + h).substr(0, 10), "{\"anchor\":");
  return s;
}

TEST(TablePen, BoxDrawsOneCellTable) {
  Session s = laid({LONG, LONG});
  const std::string before = json::to_compact(s.doc);
  const std::string got = stroke(s, 100, 100, 200, 160);
  const doc::Table* t = first_table(s);
  ASSERT_NE(t, nullptr) << got;
  EXPECT_EQ(t->grid, std::vector<float>{100});
  EXPECT_EQ(t->props.width, 100.0f);
  EXPECT_EQ(t->props.indent, 28.0f);
  ASSERT_EQ(t->rows.size(), 1u);
  EXPECT_EQ(t->rows[0].props.height, 60.0f);
  EXPECT_EQ(t->rows[0].props.height_rule, doc::HeightRule::AtLeast);
  // The caret stands in the table's only cell.
  ASSERT_EQ(s.sel.focus.path.size(), 4u);
  EXPECT_EQ(s.sel.focus.path[1], 0u);
  EXPECT_EQ(s.sel.focus.off, 0u);
  EXPECT_EQ(s.sel.anchor, s.sel.focus);
  // Laid out, the cell is 100 pt wide and at least 60 pt high.
  const auto b = boxes(s);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0].rect.w, 100, 0.5);
  EXPECT_GE(b[0].rect.h, 59.9f);
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);
}

// A document read from a file holds only the styles its writer put there
// (pandoc's have no "TableGrid"): the drawn table brings the grid style it
// names, or it would show no border at all; undo takes the style away again.
TEST(TablePen, DrawnTableBringsItsGridStyle) {
  Session s = laid({LONG, LONG});
  std::erase_if(s.doc.styles.make_mut().styles, [](const doc::Style& st) { return st.id == "TableGrid"; });
  const std::string before = json::to_compact(s.doc);
  const std::string got = stroke(s, 100, 100, 200, 160);
  const doc::Table* t = first_table(s);
  ASSERT_NE(t, nullptr) << got;
  EXPECT_EQ(t->props.style, "TableGrid");
  const doc::Style* grid = s.doc.styles->get("TableGrid");
  ASSERT_NE(grid, nullptr);
  const doc::StyleSheet builtin = doc::StyleSheet::builtin();
  EXPECT_TRUE(*grid == *builtin.get("TableGrid"));
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);
}

TEST(TablePen, StrokeRefusals) {
  Session s = laid({LONG, LONG});
  const struct {
    std::string params, want;
  } cases[] = {
      {R"({"page":0,"x0":100,"y0":100,"x1":200,"y1":110})", std::string(NO_STROKE)},
      {R"({"page":-1,"x0":100,"y0":100,"x1":200,"y1":160})", "bad parameters: `page` (number) is required"},
      {R"({"x0":100,"y0":100,"x1":200,"y1":160})", "bad parameters: `page` (number) is required"},
      {R"({"page":3,"x0":100,"y0":100,"x1":200,"y1":160})", "bad parameters: no page 3"},
      {R"({"page":0,"y0":100})", "bad parameters: `x0` (number) is required"},
      {R"({"page":0,"x0":100,"y0":100,"x1":200})", "bad parameters: `y1` (number) is required"},
  };
  const std::string before = json::to_compact(s.doc);
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(s, "table.draw", c.params), c.want) << c.params;
    EXPECT_EQ(json::to_compact(s.doc), before) << c.params;
  }
  // 1.7 is page 0's neighbour cut to its whole part: on a one-page document
  // page 1 does not exist, page 0.7 is page 0.
  EXPECT_EQ(outcome(s, "table.draw", R"({"page":1.7,"x0":100,"y0":100,"x1":200,"y1":160})"),
            "bad parameters: no page 1");
  EXPECT_EQ(outcome(s, "table.draw", R"({"page":0.7,"x0":100,"y0":100,"x1":200,"y1":160})").substr(0, 10),
            "{\"anchor\":");
}

TEST(TablePen, WidthIndentAndHeightLimits) {
  const struct {
    float x0, y0, x1, y1;
    float width;
    std::optional<float> indent;
    float height;
  } cases[] = {
      {72, 100, 1072, 160, 468, std::nullopt, 60},  // wider than the text: the text width
      {100, 100, 112, 160, 18, 28, 60},             // 12 pt wide: 18 pt
      {73, 100, 173, 160, 100, std::nullopt, 60},   // 1 pt right of the margin: no indent
      {122, 100, 222, 160, 100, 50, 60},            // 50 pt right: indented 50
      {472, 100, 572, 160, 100, 368, 60},           // the indent cut so the table ends in the text
      {100, 100, 200, 2100, 100, 28, 1584},         // 2000 pt high: 1584
      {100, 100, 200, 112, 100, 28, 12},
  };
  for (const auto& c : cases) {
    Session s = laid({LONG, LONG});
    const std::string got = stroke(s, c.x0, c.y0, c.x1, c.y1);
    const doc::Table* t = first_table(s);
    ASSERT_NE(t, nullptr) << got;
    EXPECT_EQ(t->grid, std::vector<float>{c.width}) << c.x0 << "," << c.x1;
    EXPECT_EQ(t->props.indent, c.indent) << c.x0;
    EXPECT_EQ(t->rows[0].props.height, c.height) << c.y1;
  }
}

TEST(TablePen, PlacedAtOrBetweenParagraphs) {
  // Mid-paragraph: the paragraph is split and the table goes between.
  Session mid = laid({LONG, LONG});
  ASSERT_EQ(stroke(mid, 200, 80, 300, 130).substr(0, 10), "{\"anchor\":");
  const std::string shape = body_shape(mid);
  EXPECT_EQ(shape.substr(0, 14), "The quick|[T]|") << shape;
  EXPECT_EQ(mid.doc.body.size(), 4u);
  // At the paragraph's start (left of the text on its first line): before
  // the paragraph, nothing split.
  Session start = laid({LONG, LONG});
  ASSERT_EQ(stroke(start, 40, 78, 140, 130).substr(0, 10), "{\"anchor\":");
  EXPECT_EQ(body_shape(start), "[T]|The quick|The quick");
  // An empty paragraph: before it.
  Session empty = laid({"", LONG});
  ASSERT_EQ(stroke(empty, 100, 78, 200, 130).substr(0, 10), "{\"anchor\":");
  EXPECT_EQ(body_shape(empty), "[T]||The quick");
}

TEST(TablePen, InsideATableOnlyLines) {
  Session s = drawn(200, 60);
  const auto b = boxes(s);
  ASSERT_EQ(b.size(), 1u);
  const geom::Rect r = b[0].rect;
  // A box-sized stroke inside the table is not straight: refused.
  EXPECT_EQ(stroke(s, r.x + 20, r.y + 10, r.x + 120, r.y + 50), NO_STROKE);
  // Outside the table but with its midpoint inside: judged as a line too.
  EXPECT_EQ(stroke(s, r.x + 20, r.y - 30, r.x + 120, r.y + 50), NO_STROKE);
}

// ---------------------------------------------------------------- splits

TEST(TablePen, VerticalLineSplitsColumns) {
  Session s = drawn(100, 40);
  const std::string before = json::to_compact(s.doc);
  const geom::Rect r = boxes(s).at(0).rect;
  const std::string got = stroke(s, r.x + r.w / 2, r.y - 5, r.x + r.w / 2, r.y + r.h + 5);
  const doc::Table* t = first_table(s);
  ASSERT_EQ(t->grid.size(), 2u) << got;
  EXPECT_NEAR(t->grid[0], 50, 0.5);
  EXPECT_NEAR(t->grid[0] + t->grid[1], 100, 0.01);
  ASSERT_EQ(t->rows[0].cells.size(), 2u);
  EXPECT_NEAR(*t->rows[0].cells[0].props.width, t->grid[0], 0.01);
  // The caret goes right of the new border.
  EXPECT_EQ(s.sel.focus.path[2], 1u);
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);
}

TEST(TablePen, VerticalLineRefusalsAndGridLines) {
  Session s = drawn(100, 40);
  geom::Rect r = boxes(s).at(0).rect;
  // 2 pt inside the cell's side crosses nothing.
  EXPECT_EQ(stroke(s, r.x + 2, r.y - 5, r.x + 2, r.y + r.h + 5), "the line doesn't cross a table cell");
  ASSERT_EQ(stroke(s, r.x + r.w / 2, r.y - 5, r.x + r.w / 2, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  // Erased again, one cell spans both grid columns; a line 2 pt from the
  // inner grid line splits it there and adds no column.
  auto b = boxes(s);
  ASSERT_EQ(erase(s, b[0].rect.x + b[0].rect.w + 1, b[0].rect.y + 5).substr(0, 10), "{\"anchor\":");
  const std::vector<float> grid = first_table(s)->grid;
  ASSERT_EQ(grid.size(), 2u);
  r = boxes(s).at(0).rect;
  ASSERT_EQ(stroke(s, r.x + grid[0] + 2, r.y - 5, r.x + grid[0] + 2, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  EXPECT_EQ(first_table(s)->grid, grid);
  ASSERT_EQ(first_table(s)->rows[0].cells.size(), 2u);
  EXPECT_EQ(first_table(s)->rows[0].cells[0].props.span, 1u);
}

TEST(TablePen, HorizontalLineSplitsRow) {
  Session s = drawn(300, 40);
  geom::Rect r = boxes(s).at(0).rect;
  // Three cells first, then a row split through the middle cell.
  ASSERT_EQ(stroke(s, r.x + 100, r.y - 5, r.x + 100, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  ASSERT_EQ(stroke(s, r.x + 200, r.y - 5, r.x + 200, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  auto b = boxes(s);
  ASSERT_EQ(b.size(), 3u);
  const float top = b[1].rect.y;
  const float height = b[1].rect.h;
  const std::string before = json::to_compact(s.doc);
  ASSERT_EQ(stroke(s, b[1].rect.x + 10, top + 10, b[1].rect.x + b[1].rect.w - 10, top + 10).substr(0, 10),
            "{\"anchor\":");
  const doc::Table* t = first_table(s);
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->rows[0].props.height, 10.0f);
  EXPECT_NEAR(*t->rows[1].props.height, height - 10, 0.01);
  EXPECT_EQ(t->rows[1].props.height_rule, doc::HeightRule::AtLeast);
  using V = doc::VMerge;
  const std::vector<V> upper = {t->rows[0].cells[0].props.vmerge, t->rows[0].cells[1].props.vmerge,
                                t->rows[0].cells[2].props.vmerge};
  const std::vector<V> lower = {t->rows[1].cells[0].props.vmerge, t->rows[1].cells[1].props.vmerge,
                                t->rows[1].cells[2].props.vmerge};
  EXPECT_EQ(upper, (std::vector<V>{V::Restart, V::None, V::Restart}));
  EXPECT_EQ(lower, (std::vector<V>{V::Continue, V::None, V::Continue}));
  EXPECT_EQ(s.sel.focus.path[1], 1u);
  EXPECT_EQ(s.sel.focus.path[2], 1u);
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);

  ASSERT_TRUE(s.run("edit.redo", params("{}")));
  b = boxes(s);
  // Through a merged cell; across both rows; a vertical line over only the
  // top of the merged first column.
  const CellBox& merged = b[0];
  EXPECT_EQ(stroke(s, merged.rect.x + 5, merged.rect.y + 5, merged.rect.x + merged.rect.w - 5, merged.rect.y + 5),
            "splitting a vertically merged cell across rows isn't supported; erase its merge first");
  EXPECT_EQ(stroke(s, r.x + 5, top + 25, r.x + 195, top + 25), "draw the line within one row");
}

// ---------------------------------------------------------------- eraser

TEST(TablePen, EraserMergesSideBySideAndDown) {
  Session s = drawn(200, 40);
  geom::Rect r = boxes(s).at(0).rect;
  ASSERT_EQ(stroke(s, r.x + 100, r.y - 5, r.x + 100, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  ASSERT_EQ(stroke(s, r.x + 5, r.y + 20, r.x + r.w - 5, r.y + 20).substr(0, 10), "{\"anchor\":");
  // Two rows, two columns; the lower row continues nothing on a
  // whole-width split, so both columns are their own cells.
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"LOWER"})")));
  auto b = boxes(s);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(erase(s, b[0].rect.x + 30, b[0].rect.y + b[0].rect.h + 5), "there's no border between two cells there");
  EXPECT_EQ(erase(s, b[0].rect.x, b[0].rect.y + 5), "there's no border between two cells there");
  const std::string before = json::to_compact(s.doc);
  // 3 pt below the border between (0, 0) and (1, 0): merged downwards, the
  // lower text moved up into the empty upper cell.
  const CellBox& up = b[0];
  ASSERT_EQ(erase(s, up.rect.x + 30, up.rect.y + up.rect.h + 3).substr(0, 10), "{\"anchor\":");
  const doc::Table* t = first_table(s);
  EXPECT_EQ(t->rows[0].cells[0].props.vmerge, doc::VMerge::Restart);
  EXPECT_EQ(t->rows[1].cells[0].props.vmerge, doc::VMerge::Continue);
  EXPECT_EQ(std::as_const(t->rows[0].cells[0].blocks)[0]->para()->text, "LOWER");
  EXPECT_EQ(t->rows[0].cells[0].blocks.size(), 1u);
  EXPECT_EQ(std::as_const(t->rows[1].cells[0].blocks)[0]->para()->text, "");
  EXPECT_EQ(s.sel.focus.path[1], 0u);
  // A vertical border beside a merged cell.
  b = boxes(s);
  EXPECT_EQ(erase(s, b[0].rect.x + b[0].rect.w + 1, b[0].rect.y + 5),
            "erasing a border beside a vertically merged cell isn't supported");
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);
  // 3 pt right of the vertical border in the first row: one cell of span 2.
  b = boxes(s);
  ASSERT_EQ(erase(s, b[0].rect.x + b[0].rect.w + 3, b[0].rect.y + 5).substr(0, 10), "{\"anchor\":");
  t = first_table(s);
  ASSERT_EQ(t->rows[0].cells.size(), 1u);
  EXPECT_EQ(t->rows[0].cells[0].props.span, 2u);
  EXPECT_NEAR(*t->rows[0].cells[0].props.width, 200, 0.5);
  // Now the cell above spans both columns: the lower ones don't line up.
  b = boxes(s);
  EXPECT_EQ(erase(s, b[0].rect.x + 30, b[0].rect.y + b[0].rect.h + 1),
            "the cells above and below the border don't line up, so they can't be merged");
}

// ---------------------------------------------------------------- resize

// A table of two 100 pt columns and one row of at least 30 pt.
Session two_columns() {
  Session s = drawn(200, 30);
  const geom::Rect r = boxes(s).at(0).rect;
  EXPECT_EQ(stroke(s, r.x + 100, r.y - 5, r.x + 100, r.y + r.h + 5).substr(0, 10), "{\"anchor\":");
  return s;
}

TEST(TablePen, DragColumnBorder) {
  const struct {
    float dx;
    std::string extra;
    std::vector<float> want;
  } cases[] = {
      {30, "", {130, 70}},  {120, "", {194, 6}},        {-120, "", {6, 194}},
      {30, ",\"shift\":true", {130, 100}}, {0, "", {100, 100}},
  };
  for (const auto& c : cases) {
    Session s = two_columns();
    const std::string before = json::to_compact(s.doc);
    const auto b = boxes(s);
    const float x = b[1].rect.x;
    const float y = b[1].rect.y + 5;
    ASSERT_EQ(drag(s, x, y, x + c.dx, y, c.extra).substr(0, 10), "{\"anchor\":") << c.dx;
    const doc::Table* t = first_table(s);
    ASSERT_EQ(t->grid.size(), 2u);
    EXPECT_NEAR(t->grid[0], c.want[0], 0.5) << c.dx << c.extra;
    EXPECT_NEAR(t->grid[1], c.want[1], 0.5) << c.dx << c.extra;
    EXPECT_FALSE(t->props.width.has_value());
    ASSERT_TRUE(s.run("edit.undo", params("{}")));
    EXPECT_EQ(json::to_compact(s.doc), before);
  }
}

// Under tracking, a drag that moves a column border or scales the columns
// is refused with the message of the other width commands (the grid has
// no tracked earlier state) and leaves the table as it was; a row border
// drag sets a row property and goes through.
TEST(TablePen, ColumnDragsAreRefusedUnderTracking) {
  Session s = two_columns();
  MUST(s.run("review.trackChanges", params(R"({"value": true})")));
  const std::string before = json::to_compact(s.doc);
  auto b = boxes(s);
  const float x = b[1].rect.x;
  const float y = b[1].rect.y + 5;
  const std::string refused = "resizing a table's columns can't be tracked: turn off Track Changes to make this change";
  EXPECT_EQ(drag(s, x, y, x + 30, y), refused);
  const float right = b[1].rect.x + b[1].rect.w;
  const float low = b[1].rect.y + b[1].rect.h;
  EXPECT_EQ(drag(s, right + 3, low + 3, right + 60, low + 3), refused);
  EXPECT_EQ(json::to_compact(s.doc), before);
  const float bottom = b[0].rect.y + b[0].rect.h;
  ASSERT_EQ(drag(s, b[0].rect.x + 30, bottom, b[0].rect.x + 30, bottom + 20).substr(0, 10), "{\"anchor\":");
  EXPECT_NEAR(boxes(s)[0].rect.h, b[0].rect.h + 20, 0.1);
}

// Under tracking a pen line, which splits cells (a new grid column, or a
// new row with merges and heights about it, none of which has a tracked
// form), is refused as splitting cells is and leaves the table as it was;
// a rectangle outside the table still draws a new one.
TEST(TablePen, LineSplitsAreRefusedUnderTracking) {
  Session s = drawn(200, 60);
  MUST(s.run("review.trackChanges", params(R"({"value": true})")));
  const geom::Rect r = boxes(s).at(0).rect;
  const std::string before = json::to_compact(s.doc);
  const struct {
    const char* what;
    float x0, y0, x1, y1;
  } lines[] = {
      {"vertical", r.x + 100, r.y - 5, r.x + 100, r.y + r.h + 5},
      {"horizontal", r.x + 5, r.y + 30, r.x + r.w - 5, r.y + 30},
  };
  for (const auto& l : lines) {
    EXPECT_EQ(stroke(s, l.x0, l.y0, l.x1, l.y1),
              "splitting cells can't be tracked: turn off Track Changes to make this change")
        << l.what;
    EXPECT_EQ(json::to_compact(s.doc), before) << l.what;
  }
  EXPECT_EQ(stroke(s, 100, r.y + r.h + 40, 200, r.y + r.h + 100).substr(0, 10), "{\"anchor\":");
}

TEST(TablePen, DragRightEdgeReachAndMisses) {
  const struct {
    float dx;
    float want;
  } edges[] = {{-300, 6}, {5000, 1584}};
  for (const auto& c : edges) {
    Session s = two_columns();
    const auto b = boxes(s);
    const float x = b[1].rect.x + b[1].rect.w;
    ASSERT_EQ(drag(s, x, b[1].rect.y + 5, x + c.dx, b[1].rect.y + 5).substr(0, 10), "{\"anchor\":");
    EXPECT_NEAR(first_table(s)->grid[1], c.want, 0.5);
    EXPECT_NEAR(first_table(s)->grid[0], 100, 0.5);
  }
  Session s = two_columns();
  const auto b = boxes(s);
  const float x = b[1].rect.x;
  const float y = b[1].rect.y + 10;
  const std::string none = "there's no table border or resize handle there";
  EXPECT_EQ(drag(s, b[0].rect.x, y, b[0].rect.x + 30, y), none);
  EXPECT_EQ(drag(s, x + 4, y, x + 34, y), none);
  EXPECT_EQ(drag(s, x + 4, y, x + 4, y, ",\"reach\":0"), none);
  ASSERT_EQ(drag(s, x + 4, y, x + 34, y, ",\"reach\":5").substr(0, 10), "{\"anchor\":");
  EXPECT_NEAR(first_table(s)->grid[0], 130, 0.5);
  ASSERT_EQ(drag(s, x + 30 + 20, y, x + 40, y, ",\"reach\":100").substr(0, 10), "{\"anchor\":");
  EXPECT_NEAR(first_table(s)->grid[0], 120, 0.5);
}

TEST(TablePen, DragRowBorderAndHandle) {
  Session s = two_columns();
  auto b = boxes(s);
  const float bottom = b[0].rect.y + b[0].rect.h;
  const float row = b[0].rect.h;
  ASSERT_EQ(drag(s, b[0].rect.x + 30, bottom, b[0].rect.x + 30, bottom + 20).substr(0, 10), "{\"anchor\":");
  // Drawn 20 pt taller; where the layout draws a row taller than its
  // setting (its borders), the setting was lowered by the excess and kept.
  const doc::Table* t = first_table(s);
  EXPECT_NEAR(boxes(s)[0].rect.h, row + 20, 0.1);
  EXPECT_LE(*t->rows[0].props.height, row + 20);
  EXPECT_GE(*t->rows[0].props.height, row + 20 - 2);
  EXPECT_EQ(t->rows[0].props.height_rule, doc::HeightRule::AtLeast);
  // The passes are one undo step.
  const std::string after = json::to_compact(s.doc);
  ASSERT_TRUE(s.run("edit.undo", params("{}")));
  EXPECT_NEAR(boxes(s)[0].rect.h, row, 0.1);
  ASSERT_TRUE(s.run("edit.redo", params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), after);
  ASSERT_EQ(drag(s, b[0].rect.x + 30, bottom + 20, b[0].rect.x + 30, bottom - 80).substr(0, 10), "{\"anchor\":");
  // Asked for 4 pt: the text keeps the row taller, so the lowered setting
  // draws no shorter and is put back to the asked height.
  EXPECT_NEAR(*first_table(s)->rows[0].props.height, 4, 0.01);
  // An exact row stays exact.
  for (uint32_t k = 0; k < s.doc.body.size(); ++k) {
    if (std::as_const(s.doc.body)[k]->table()) {
      MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(k)))->rows[0].props.height_rule =
          doc::HeightRule::Exact;
    }
  }
  s.changes += 1;
  b = boxes(s);
  const float exact_bottom = b[0].rect.y + b[0].rect.h;
  ASSERT_EQ(drag(s, b[0].rect.x + 30, exact_bottom, b[0].rect.x + 30, exact_bottom + 26).substr(0, 10),
            "{\"anchor\":");
  EXPECT_EQ(first_table(s)->rows[0].props.height_rule, doc::HeightRule::Exact);
  // The handle: 1 pt beyond the bottom-right corner; dragging it by the
  // table's width doubles every column.
  b = boxes(s);
  const float right = b[1].rect.x + b[1].rect.w;
  const float low = b[1].rect.y + b[1].rect.h;
  const std::vector<float> grid = first_table(s)->grid;
  ASSERT_EQ(drag(s, right + 3, low + 3, right + 3 + (right - b[0].rect.x), low + 3).substr(0, 10), "{\"anchor\":");
  EXPECT_NEAR(first_table(s)->grid[0], 2 * grid[0], 0.5);
  EXPECT_NEAR(first_table(s)->grid[1], 2 * grid[1], 0.5);
}

}  // namespace
}  // namespace brivel::engine::table_pen

namespace brivel::engine::table_pen {
namespace {

// A table drawn on a page of a narrower section fits that page's text,
// whichever section holds the caret.
TEST(TablePen, WidthFromTheSectionOfThePageDrawnOn) {
  doc::Document d;
  d.body.clear();
  doc::Paragraph first = doc::Paragraph::with_text(LONG, {});
  first.section = doc::SectionProps();
  d.body.push_back(doc::para_block(std::move(first)));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text(LONG, {})));
  d.last_section.page_w = 300;  // text width 300 - 72 - 72 = 156
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ASSERT_EQ(stroke(s, 72, 100, 572, 160, "1").substr(0, 10), "{\"anchor\":");
  const doc::Table* t = first_table(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->grid, std::vector<float>{156});
  // On the first section's page the Letter text width holds.
  Session one = laid({LONG, LONG});
  ASSERT_EQ(stroke(one, 72, 100, 672, 160).substr(0, 10), "{\"anchor\":");
  EXPECT_EQ(first_table(one)->grid, std::vector<float>{468});
}

}  // namespace
}  // namespace brivel::engine::table_pen
