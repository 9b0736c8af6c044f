// Laying out a table's rows and cells: row height rules, vertical merges,
// right-to-left tables, rotated cells, the table's horizontal place and
// the border lines each cell draws.

#include "layout/table/table_layout.h"

#include "rows_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivel::layout::table {
namespace {

using namespace test;

doc::Document doc_with_compat(uint32_t compat) {
  doc::Document d;
  d.settings.compat_mode = compat;
  return d;
}

TableLayout lay(const doc::Document& d, const doc::Table& t, float width = 500) {
  CtxFor c(d);
  return layout_table(c.ctx, doc::StoryRef::body(), t, doc::Path{0}, width, 1);
}

TEST(TableLayout, RowHeightRules) {
  ASSERT_TRUE(TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = doc_with_compat(15);
  struct Case {
    const char* name;
    size_t lines;  // one-line paragraphs in the only cell
    float margin;  // top and bottom cell margin
    std::optional<float> height;
    doc::HeightRule rule;
    float want;
  };
  const Case cases[] = {
      {"no blocks, no height: the least row", 0, 0, std::nullopt, doc::HeightRule::Auto, 4},
      {"content alone", 2, 0, std::nullopt, doc::HeightRule::Auto, 40},
      {"atLeast 20 counts the margins on top", 0, 2, 20, doc::HeightRule::AtLeast, 24},
      {"atLeast below the content", 2, 2, 20, doc::HeightRule::AtLeast, 44},
      {"exact 0 is no height", 1, 0, 0, doc::HeightRule::Exact, 20},
      {"exact cuts nothing but holds the row", 2, 0, 10, doc::HeightRule::Exact, 10},
      {"a height without a rule is a least height", 1, 0, 30, doc::HeightRule::Auto, 30},
      {"a height that is not a number", 1, 0, NAN, doc::HeightRule::Exact, 20},
  };
  for (const Case& c : cases) {
    doc::Table t = plain_table({100}, 1);
    t.props.cell_margins = doc::CellMargins{c.margin, 0.0f, c.margin, 0.0f};
    t.rows[0].cells[0] = cell_of(c.lines);
    t.rows[0].props.height = c.height;
    t.rows[0].props.height_rule = c.rule;
    const TableLayout l = lay(d, t);
    ASSERT_EQ(l.rows.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(l.rows[0].height, c.want) << c.name;
  }
  // Content taller than an exact row reaches below it.
  doc::Table t = plain_table({100}, 1);
  t.rows[0].cells[0] = cell_of(2);
  t.rows[0].props.height = 10;
  t.rows[0].props.height_rule = doc::HeightRule::Exact;
  const auto pieces = of_kind<page::Lines>(lay(d, t).rows[0].items);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FLOAT_EQ(pieces[1].origin.y, 20);
}

TEST(TableLayout, WithoutRowsKeepsWidthAndPlace) {
  const doc::Document d = doc_with_compat(15);
  doc::Table t = plain_table({100, 150}, 0);
  t.props.align = doc::Align::Center;
  const TableLayout l = lay(d, t);
  EXPECT_TRUE(l.rows.empty());
  EXPECT_FLOAT_EQ(l.width, 250);
  EXPECT_FLOAT_EQ(l.x, 125);
}

TEST(TableLayout, VerticalMergeGrowsItsLastRow) {
  ASSERT_TRUE(TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = doc_with_compat(15);
  // Column 0 merged over three rows, its restart cell 100 pt tall; column
  // 1 one line a row.
  doc::Table t = plain_table({100, 100}, 3);
  t.rows[0].cells[0] = cell_of(5);
  t.rows[0].cells[0].props.vmerge = doc::VMerge::Restart;
  t.rows[0].cells[0].props.shading = doc::Rgb{200, 0, 0};
  for (size_t r = 1; r < 3; ++r) {
    t.rows[r].cells[0] = cell_of(0);
    t.rows[r].cells[0].props.vmerge = doc::VMerge::Continue;
    t.rows[r].cells[0].props.shading = doc::Rgb{0, 200, 0};
  }
  TableLayout l = lay(d, t);
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_FLOAT_EQ(l.rows[0].height, 20);
  EXPECT_FLOAT_EQ(l.rows[1].height, 20);
  EXPECT_FLOAT_EQ(l.rows[2].height, 60);
  // The restart cell's fill and marker run the merge down; continue cells
  // fill nothing and mark their own row.
  const auto fills = of_kind<page::Fill>(l.rows[0].items);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (geom::Rect{0, 0, 100, 100}));
  EXPECT_TRUE(of_kind<page::Fill>(l.rows[1].items).empty());
  EXPECT_TRUE(of_kind<page::Fill>(l.rows[2].items).empty());
  EXPECT_EQ(of_kind<page::Cell>(l.rows[0].items)[0].rect, (geom::Rect{0, 0, 100, 100}));
  const page::Cell last = of_kind<page::Cell>(l.rows[2].items)[0];
  EXPECT_TRUE(last.merged);
  EXPECT_EQ(last.rect, (geom::Rect{0, 0, 100, 60}));
  EXPECT_EQ(last.row, 2u);

  // With every line drawn: only the last row closes the merged cell, and
  // continue cells draw no top line.
  doc::Borders all;
  all.top = all.bottom = all.left = all.right = all.between = all.inside_v = single(1);
  t.props.borders = all;
  l = lay(d, t);
  const auto across_merge = [&](size_t r, float y) {
    size_t n = 0;
    for (const page::Rule& rule : of_kind<page::Rule>(l.rows[r].items))
      n += rule.x0 == 0 && rule.x1 == 100 && rule.y0 == y && rule.y1 == y;
    return n;
  };
  EXPECT_EQ(across_merge(0, 0), 1u);
  EXPECT_EQ(across_merge(0, l.rows[0].height), 0u);
  EXPECT_EQ(across_merge(1, 0), 0u);
  EXPECT_EQ(across_merge(1, l.rows[1].height), 0u);
  EXPECT_EQ(across_merge(2, 0), 0u);
  EXPECT_EQ(across_merge(2, l.rows[2].height), 1u);
  // The lines count in the heights: the top line of every row and the
  // bottom line of the last; the merge still ends 100 + 1 below its top.
  EXPECT_FLOAT_EQ(l.rows[0].height, 21);
  EXPECT_FLOAT_EQ(l.rows[0].height + l.rows[1].height + l.rows[2].height, 101);
}

TEST(TableLayout, PlacedAcrossByAlignmentCompatAndDirection) {
  struct Case {
    const char* name;
    uint32_t compat;
    std::optional<doc::Align> align;
    std::optional<float> indent;
    bool bidi;
    bool left_line;  // a 4 pt single left line on the table
    bool own_margins;  // cells of 0 margins (else the default 5.4)
    float want;
  };
  // Grid 100 + 200 in 500: 200 free.
  const Case cases[] = {
      {"left line half outside", 15, std::nullopt, std::nullopt, false, true, true, 2},
      {"no line, no shift", 15, std::nullopt, std::nullopt, false, false, false, 0},
      {"older documents: text at the indent", 14, std::nullopt, std::nullopt, false, false, false, -5.4f},
      {"older documents with an indent", 14, doc::Align::Left, 10, false, false, false, 4.6f},
      {"centred ignores the indent", 15, doc::Align::Center, 30, false, true, true, 100},
      {"right", 15, doc::Align::Right, std::nullopt, false, false, true, 200},
      {"right to left, aligned left: free - indent", 15, std::nullopt, 10, true, false, true, 190},
      {"right to left, aligned right: at 0", 15, doc::Align::Right, std::nullopt, true, false, true, 0},
  };
  for (const Case& c : cases) {
    const doc::Document d = doc_with_compat(c.compat);
    doc::Table t = plain_table({100, 200}, 1);
    if (!c.own_margins) t.props.cell_margins.reset();
    t.props.align = c.align;
    t.props.indent = c.indent;
    t.props.bidi_visual = c.bidi;
    if (c.left_line) {
      doc::Borders b;
      b.left = single(4);
      t.props.borders = b;
    }
    EXPECT_NEAR(lay(d, t).x, c.want, 1e-4) << c.name;
  }
  // Right to left the first cell stands at the right.
  doc::Table t = plain_table({100, 200}, 1);
  t.props.bidi_visual = true;
  const auto cells = of_kind<page::Cell>(lay(doc_with_compat(15), t).rows[0].items);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].rect, (geom::Rect{200, 0, 100, 20}));
  EXPECT_EQ(cells[1].rect, (geom::Rect{0, 0, 200, 20}));
  EXPECT_FLOAT_EQ(first_cell_left_margin(CtxFor(doc_with_compat(15)).ctx, t), 0);
}

TEST(TableLayout, RotatedCellRunsAlongAnExactRow) {
  ASSERT_TRUE(TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = doc_with_compat(15);
  for (const doc::TextDirection dir : {doc::TextDirection::Up, doc::TextDirection::Down}) {
    doc::Table t = plain_table({60}, 1);
    doc::Paragraph words = line20("turned words wrap along the row");
    t.rows[0].cells[0].blocks.clear();
    t.rows[0].cells[0].blocks.push_back(doc::para_block(std::move(words)));
    t.rows[0].cells[0].props.text_direction = dir;
    t.rows[0].props.height = 100;
    t.rows[0].props.height_rule = doc::HeightRule::Exact;
    const TableLayout l = lay(d, t);
    EXPECT_FLOAT_EQ(l.rows[0].height, 100);
    const auto pieces = of_kind<page::Lines>(l.rows[0].items);
    ASSERT_FALSE(pieces.empty());
    for (const page::Lines& piece : pieces) {
      EXPECT_EQ(piece.turn, dir == doc::TextDirection::Up ? 2 : 1);
      ASSERT_TRUE(piece.layout);
      // Laid out 100 pt long: the lines break within it, and it is
      // more than one line.
      EXPECT_GT(piece.layout->lines.size(), 1u);
      for (const para::Line& line : piece.layout->lines) EXPECT_FLOAT_EQ(line.right - line.left, 100);
    }
    // The turned lines stand inside the row.
    for (const page::Placed& p : l.rows[0].items)
      if (auto b = p.turned_bounds()) {
        EXPECT_GE(b->y, -0.01);
        EXPECT_LE(b->y + b->h, 100.01);
        EXPECT_GE(b->x, -0.01);
        EXPECT_LE(b->x + b->w, 60.01);
      }
  }
}

TEST(TableLayout, InsideLinesDrawnByBothNeighbours) {
  const doc::Document d = doc_with_compat(15);
  doc::Table t = plain_table({100, 100}, 1);
  doc::Borders b;
  b.inside_v = single(1);
  t.props.borders = b;
  const auto rules = of_kind<page::Rule>(lay(d, t).rows[0].items);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].x0, 100);
  EXPECT_EQ(rules[0].border, rules[1].border);
  EXPECT_EQ(rules[0].x0, rules[1].x0);
  EXPECT_EQ(rules[0].y1, rules[1].y1);
}

TEST(TableLayout, ContentBelowLineAndMarginAligned) {
  ASSERT_TRUE(TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = doc_with_compat(15);
  // Two cells: one line centred, and three lines; top margin 3, left 5, a
  // 2 pt top line.
  doc::Table t = plain_table({100, 100}, 1);
  t.props.cell_margins = doc::CellMargins{3.0f, 5.0f, 0.0f, 0.0f};
  doc::Borders b;
  b.top = single(2);
  t.props.borders = b;
  t.rows[0].cells[0].props.valign = doc::VAlign::Center;
  t.rows[0].cells[1] = cell_of(3);
  t.rows[0].cells[1].props.valign = doc::VAlign::Bottom;
  const TableLayout l = lay(d, t);
  EXPECT_FLOAT_EQ(l.rows[0].height, 65);
  const auto pieces = of_kind<page::Lines>(l.rows[0].items);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_FLOAT_EQ(pieces[0].origin.x, 5);
  EXPECT_FLOAT_EQ(pieces[0].origin.y, 5 + 20);  // (65 - 25) / 2 down
  EXPECT_FLOAT_EQ(pieces[1].origin.x, 105);
  EXPECT_FLOAT_EQ(pieces[1].origin.y, 5);
}

// Nesting: a table in a cell is laid out as a box's table, down to eight
// levels of boxes; the ninth level of cells shows nothing.
TEST(TableLayout, NestedTablesStopBelowEightLevels) {
  ASSERT_TRUE(TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = doc_with_compat(15);
  const auto nested = [](size_t levels) {
    doc::Table inner = plain_table({50}, 1);
    for (size_t i = 1; i < levels; ++i) {
      doc::Table outer = plain_table({50}, 1);
      outer.rows[0].cells[0].blocks.push_back(doc::make_block(doc::Block(std::move(inner))));
      inner = std::move(outer);
    }
    return inner;
  };
  const auto deepest_cell = [](const TableLayout& l) {
    size_t deepest = 0;
    for (const page::Cell& c : of_kind<page::Cell>(l.rows[0].items)) deepest = std::max(deepest, c.path.size());
    return deepest;
  };
  // A table at level k has a path of 1 + 2 (k - 1) + (k - 1) indexes.
  EXPECT_EQ(deepest_cell(lay(d, nested(9))), 1u + 3 * 8);
  EXPECT_EQ(deepest_cell(lay(d, nested(10))), 1u + 3 * 8);
  // Each level adds its line below the nested table.
  EXPECT_FLOAT_EQ(lay(d, nested(3)).rows[0].height, 60);
}

}  // namespace
}  // namespace brivel::layout::table
