// Column widths of tables: the starting widths, preferred widths, the guard
// against over-wide tables, fitting to content, spanning cells, nested
// tables, the standalone measurement of AutoFit and its distribution.

#include "layout/table/column_widths.h"

#include "table_fixture.h"

#include "layout/para/layout_para.h"

#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace brivel::layout::table {
namespace {

using test::cell;
using test::empty_cell;
using test::pictures;
using test::row;
using test::table;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// Both default side margins.
constexpr float M = 2 * DEFAULT_SIDE_MARGIN;

void expect_widths(const std::vector<float>& got, const std::vector<float>& want, const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t c = 0; c < want.size(); ++c) EXPECT_NEAR(got[c], want[c], 0.01f) << name << ", column " << c;
}

ColumnWidths widths_of(const doc::Table& t, float available, const doc::Document& d = {}) {
  test::CtxFor c(d);
  const auto style = table_style_of(d, t);
  return column_widths(c.ctx, t, available, style ? &*style : nullptr, 1);
}

std::optional<std::vector<ColumnMeasure>> content_of(const doc::Table& t, const doc::Document& d = {},
                                                     uint64_t depth = 1) {
  test::CtxFor c(d);
  const auto style = table_style_of(d, t);
  return column_content(c.ctx, t, style ? &*style : nullptr, depth);
}

TEST(TableColumns, ColumnCount) {
  struct Case {
    const char* name;
    std::vector<float> grid;
    std::vector<std::vector<uint32_t>> spans;
    uint64_t cols;
  };
  const Case cases[] = {
      {"grid longer than the rows", {10, 10, 10}, {{1, 1}}, 3},
      {"a row wider than the grid", {10}, {{2, 1}, {1}}, 3},
      {"nothing at all", {}, {}, 1},
      {"span 0 counts as 1", {}, {{0, 0}}, 2},
      {"span capped at 63", {}, {{100}}, 63},
  };
  for (const Case& c : cases) {
    std::vector<doc::Row> rows;
    for (const auto& spans : c.spans) {
      std::vector<doc::Cell> cells;
      for (uint32_t s : spans) cells.push_back(empty_cell(s));
      rows.push_back(row(std::move(cells)));
    }
    EXPECT_EQ(column_count(table(c.grid, std::move(rows))), c.cols) << c.name;
  }
}

// Tables whose cells are empty: measuring finds nothing, so the widths of
// the grid, the preferred width and the guard stand.
TEST(TableColumns, WidthsBeforeMeasuring) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    std::vector<float> grid;
    size_t cells;
    std::optional<float> width, pct;
    bool fixed;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"the grid as it is", {100, 50}, 2, {}, {}, false, {100, 50}},
      {"not a number becomes 72, 1 pt becomes 4", {NaN, 1}, 2, {}, {}, false, {72, 4}},
      {"infinite becomes 72, negative 4", {INF, -5}, 2, {}, {}, false, {72, 4}},
      {"rows wider than the grid: equal shares", {100}, 2, {}, {}, false, {250, 250}},
      {"preferred width in points", {100, 100}, 2, 300, {}, false, {150, 150}},
      {"widthPct 50 of 500", {100, 100}, 2, {}, 50, false, {125, 125}},
      {"widthPct 150 counts as 100", {100, 100}, 2, {}, 150, false, {250, 250}},
      {"widthPct beats width", {100, 100}, 2, 100, 100, false, {250, 250}},
      {"widthPct 0 falls back to width", {100, 100}, 2, 300, 0, false, {150, 150}},
      {"width 0 is no preference", {100, 100}, 2, 0, {}, false, {100, 100}},
      {"an infinite width is no preference", {100, 100}, 2, INF, {}, false, {100, 100}},
      {"wider than 1.5 × W: scaled to W", {400, 400}, 2, {}, {}, false, {250, 250}},
      {"exactly 1.5 × W stays", {375, 375}, 2, {}, {}, false, {375, 375}},
      {"a fixed table wider than 1.5 × W keeps its width", {400, 400}, 2, {}, {}, true, {400, 400}},
      {"a preferred width beyond 1.5 × W is guarded", {100, 100}, 2, 1000, {}, false, {250, 250}},
  };
  for (const Case& c : cases) {
    std::vector<doc::Cell> cells;
    for (size_t k = 0; k < c.cells; ++k) cells.push_back(empty_cell());
    doc::Table t = table(c.grid, {row(std::move(cells))});
    t.props.width = c.width;
    t.props.width_pct = c.pct;
    t.props.fixed = c.fixed;
    const ColumnWidths got = widths_of(t, 500);
    expect_widths(got.widths, c.want, c.name);
    ASSERT_EQ(got.edges.size(), c.want.size() + 1) << c.name;
    EXPECT_EQ(got.edges.front(), 0.0f) << c.name;
    float sum = 0;
    for (size_t k = 0; k < c.want.size(); ++k) {
      sum += got.widths[k];
      EXPECT_FLOAT_EQ(got.edges[k + 1], sum) << c.name;
    }
    EXPECT_FLOAT_EQ(got.width, sum) << c.name;
  }
}

// Empty paragraphs without indents have no content width at all.
TEST(TableColumns, EmptyCellsMeasureNothing) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Table t = table({100, 50}, {row({empty_cell(), cell({})})});
  EXPECT_FALSE(content_of(t).has_value());
}

// Pictures of exact widths: a column measures its longest unbreakable run
// and its widest line, plus both side margins.
TEST(TableColumns, ParagraphMeasure) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  doc::Paragraph indented = pictures({30});
  indented.props.make_mut().indent_left = 20;
  indented.props.make_mut().indent_right = 5;
  indented.props.make_mut().indent_first = -10;  // a hanging indent adds nothing
  doc::Paragraph broken = pictures({40});
  ASSERT_TRUE(broken.insert_text(broken.text.size(), "\n", {}));
  doc::Paragraph second = pictures({60});
  ASSERT_TRUE(broken.insert_object(broken.text.size(), second.objects.front(), {}));
  doc::Paragraph trailing = pictures({45});
  ASSERT_TRUE(trailing.insert_text(trailing.text.size(), "   ", {}));
  const doc::Table t = table({100, 100, 100, 100, 100},
                             {row({cell({pictures({40, 60})}), cell({pictures({40, 60}, true)}), cell({indented}),
                                   cell({broken}), cell({trailing})})});
  const auto got = content_of(t);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 5u);
  // Two pictures side by side: a line may break between them.
  EXPECT_NEAR((*got)[0].min, 60 + M, 0.01);
  EXPECT_NEAR((*got)[0].max, 100 + M, 0.01);
  // A space between them counts in the line only.
  EXPECT_NEAR((*got)[1].min, 60 + M, 0.01);
  EXPECT_GT((*got)[1].max, 100 + M + 1);
  // Indents add to both; negative ones count as none.
  EXPECT_NEAR((*got)[2].min, 30 + 25 + M, 0.01);
  EXPECT_NEAR((*got)[2].max, 30 + 25 + M, 0.01);
  // A line break closes a line: the widest line counts.
  EXPECT_NEAR((*got)[3].min, 60 + M, 0.01);
  EXPECT_NEAR((*got)[3].max, 60 + M, 0.01);
  // Trailing spaces take no room.
  EXPECT_NEAR((*got)[4].max, 45 + M, 0.01);
}

// A cell's paragraph is measured from its shaping without breaking it into
// lines when breaking would change no cluster: that holds for everything
// but tabs, whose widths the line breaking sets. Each paragraph is shaped
// and broken at the measuring width: its clusters must come out as shaped,
// or with a tab's width changed; and a tab in a cell measures as its
// stop.
TEST(TableColumns, LinesChangeNoClusterButTabs) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const auto text = [](std::string_view s, void (*edit)(doc::Paragraph&) = nullptr) {
    doc::Paragraph p = doc::Paragraph::with_text(s, {});
    if (edit != nullptr) edit(p);
    return p;
  };
  doc::CharProps hidden;
  hidden.hidden = true;
  doc::Paragraph with_hidden = text("shown ");
  ASSERT_TRUE(with_hidden.insert_text(with_hidden.text.size(), "not shown", hidden));
  struct Case {
    const char* name;
    doc::Paragraph para;
    bool tab;
  };
  const Case cases[] = {
      {"words", text("two words"), false},
      {"justified, a line break inside",
       text("one justified line\nand another", [](doc::Paragraph& p) { p.props.make_mut().align = doc::Align::Justify; }),
       false},
      {"centred", text("in the middle", [](doc::Paragraph& p) { p.props.make_mut().align = doc::Align::Center; }), false},
      {"right to left", text("\u05E9\u05DC\u05D5\u05DD world", [](doc::Paragraph& p) { p.props.make_mut().bidi = true; }),
       false},
      {"indented", text("in", [](doc::Paragraph& p) { p.props.make_mut().indent_left = 30; }), false},
      {"a soft hyphen", text("hy\u00ADphen"), false},
      {"hidden text", with_hidden, false},
      {"a tab", text("a\tb"), true},
      {"a right tab after words",
       text("left\tright",
            [](doc::Paragraph& p) { p.props.make_mut().tabs = {doc::TabStop{200, doc::TabAlign::Right}}; }),
       true},
  };
  const doc::Document d;
  for (const Case& c : cases) {
    para::ParaEnv env;
    env.doc = &d;
    env.width = 100000;
    ASSERT_TRUE(para::shapes_without_width(c.para)) << c.name;
    const para::Shaped shaped = para::shape_para(c.para, env);
    const para::ParaLayout broken = para::break_shaped(shaped, env);
    ASSERT_EQ(broken.clusters.size(), shaped.layout.clusters.size()) << c.name;
    EXPECT_EQ(broken.para, shaped.layout.para) << c.name;
    bool changed = false;
    for (size_t i = 0; i < broken.clusters.size(); ++i) {
      const para::Cluster& a = shaped.layout.clusters[i];
      const para::Cluster& b = broken.clusters[i];
      EXPECT_EQ(a.kind, b.kind) << c.name << ", cluster " << i;
      EXPECT_EQ(a.brk, b.brk) << c.name << ", cluster " << i;
      if (std::bit_cast<uint32_t>(a.width) != std::bit_cast<uint32_t>(b.width)) {
        changed = true;
        EXPECT_EQ(a.kind, para::ClusterKind::Tab) << c.name << ", cluster " << i;
      }
    }
    EXPECT_EQ(changed, c.tab) << c.name;
  }

  // Measured in a table: the tab reaches its default stop (36 pt) and the
  // right tab its 200 pt, both from the cell's text edge.
  const doc::Table t = table({100, 100}, {row({cell({text("a\tb")}), cell({cases[8].para})})});
  const auto got = content_of(t);
  ASSERT_TRUE(got.has_value());
  EXPECT_GT((*got)[0].max, 36 + M);
  EXPECT_LT((*got)[0].max, 72 + M);
  EXPECT_NEAR((*got)[1].max, 200 + M, 0.5);
}

TEST(TableColumns, SideMargins) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  doc::TableStyleParts parts;
  parts.cell_margins = doc::CellMargins{std::nullopt, 1.0f, std::nullopt, 2.0f};
  test::add_table_style(d, "Boxed", parts);

  doc::Cell own = cell({pictures({100})});
  own.props.margins = doc::CellMargins{std::nullopt, 0.0f, std::nullopt, std::nullopt};
  doc::Table t = table({200, 200}, {row({own, cell({pictures({100})})})});
  // The table's side margins, else the style's, else 5.4; a cell's own side
  // beats them.
  t.props.cell_margins = doc::CellMargins{std::nullopt, 3.0f, std::nullopt, std::nullopt};
  t.props.style = "Boxed";
  const auto got = content_of(t, d);
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR((*got)[0].max, 100 + 0 + 2, 0.01);
  EXPECT_NEAR((*got)[1].max, 100 + 3 + 2, 0.01);
  const auto style_props = table_style_of(d, t);
  EXPECT_EQ(default_side_margins(t, style_props ? &*style_props : nullptr), (std::pair<float, float>{3, 2}));
  t.props.style.reset();
  EXPECT_EQ(default_side_margins(t, nullptr), (std::pair<float, float>{3, DEFAULT_SIDE_MARGIN}));
}

// Fitting to content, and the cap by the width from before measuring.
TEST(TableColumns, FitToContent) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    std::vector<float> grid;
    std::vector<std::vector<float>> cells;  // pictures per cell, one row
    float available;
    std::vector<float> want;
  };
  const float t = (400 - (2 * (100 + M))) / 300;
  const Case cases[] = {
      {"content fits: the maxima", {200, 200}, {{50}, {80}}, 500, {50 + M, 80 + M}},
      {"a tiny cell still takes its content", {200, 200}, {{1}, {80}}, 500, {1 + M, 80 + M}},
      {"between minima and maxima by one share",
       {200, 200},
       {{100, 100, 100}, {100, 100}},
       400,
       {100 + M + 200 * t, 100 + M + 100 * t}},
      {"minima over W, capped to W", {100, 100}, {{150}, {150}}, 200, {100, 100}},
      {"the cap uses the width from before measuring", {150, 150}, {{150}, {150}}, 200, {150, 150}},
  };
  for (const Case& c : cases) {
    std::vector<doc::Cell> cells;
    for (const auto& w : c.cells) {
      doc::Paragraph p;
      for (float x : w) {
        doc::Paragraph one = pictures({x});
        ASSERT_TRUE(p.insert_object(p.text.size(), one.objects.front(), {}));
      }
      cells.push_back(cell({p}));
    }
    expect_widths(widths_of(table(c.grid, {row(std::move(cells))}), c.available).widths, c.want, c.name);
  }
}

// With a preferred width somewhere, only columns narrower than their
// content widen, taking the room from the others' slack.
TEST(TableColumns, PreferredWidthsWidenOnlyNarrowColumns) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const float need = 150 + M;
  const float slack = 2 * (100 - M);
  const float k = (need - 100) / slack;
  const std::vector<float> want = {need, 100 - (100 - M) * k, 100 - (100 - M) * k};

  doc::Table by_table = table({100, 100, 100}, {row({cell({pictures({150})}), empty_cell(), empty_cell()})});
  by_table.props.width = 300;
  expect_widths(widths_of(by_table, 500).widths, want, "the table's width");

  doc::Table by_cell = table({100, 100, 100}, {row({cell({pictures({150})}), empty_cell(), empty_cell()})});
  by_cell.rows[0].cells[2].props.width_pct = 20;
  expect_widths(widths_of(by_cell, 500).widths, want, "a cell's widthPct");

  // Content that fits leaves the preferred widths alone.
  doc::Table fits = table({100, 100}, {row({cell({pictures({50})}), empty_cell()})});
  fits.props.width = 300;
  expect_widths(widths_of(fits, 500).widths, {150, 150}, "fits");
}

// A spanning cell needing more than its columns raises each by half the
// excess.
TEST(TableColumns, SpanningCellExcess) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Table t = table({100, 100}, {row({cell({pictures({50})}), cell({pictures({70})})}),
                                          row({cell({pictures({300})}, 2)})});
  const auto got = content_of(t);
  ASSERT_TRUE(got.has_value());
  const float excess = (300 + M) - (50 + M) - (70 + M);
  EXPECT_NEAR((*got)[0].min, 50 + M + excess / 2, 0.01);
  EXPECT_NEAR((*got)[1].max, 70 + M + excess / 2, 0.01);
  expect_widths(widths_of(t, 1000).widths, {50 + M + excess / 2, 70 + M + excess / 2}, "spanning");

  // A spanning cell that needs less changes nothing.
  const doc::Table small = table({100, 100}, {row({cell({pictures({50})}), cell({pictures({70})})}),
                                              row({cell({pictures({20})}, 2)})});
  expect_widths(widths_of(small, 1000).widths, {50 + M, 70 + M}, "small span");
}

// Continue cells of vertical merges are skipped; they still take their
// column.
TEST(TableColumns, ContinueCellsAreSkipped) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  doc::Cell cont = cell({pictures({300})});
  cont.props.vmerge = doc::VMerge::Continue;
  const doc::Table t = table({100, 100}, {row({cell({pictures({40})}), empty_cell()}),
                                          row({cont, cell({pictures({60})})})});
  const auto got = content_of(t);
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR((*got)[0].max, 40 + M, 0.01);
  EXPECT_NEAR((*got)[1].max, 60 + M, 0.01);
}

TEST(TableColumns, NestedTables) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  auto holding = [](doc::Table inner) {
    doc::Cell c;
    c.blocks.push_back(doc::make_block(doc::Block(std::move(inner))));
    return table({100}, {row({std::move(c)})});
  };
  // Measured recursively: its columns' sums.
  const doc::Table measured = holding(table({50, 50}, {row({cell({pictures({80})}), cell({pictures({20})})})}));
  auto got = content_of(measured);
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR((*got)[0].max, (80 + M) + (20 + M) + M, 0.01);

  // A fixed table with a preferred width counts as that width.
  doc::Table fixed = table({50, 50}, {row({cell({pictures({300})}), empty_cell()})});
  fixed.props.fixed = true;
  fixed.props.width = 120;
  got = content_of(holding(fixed));
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR((*got)[0].min, 120 + M, 0.01);
  EXPECT_NEAR((*got)[0].max, 120 + M, 0.01);

  // A percentage width counts as the grid's sum (finite widths only), and
  // content beyond it still raises the pair.
  doc::Table pct = table({50, NaN, 30}, {row({cell({pictures({10})}), empty_cell(), empty_cell()})});
  pct.props.width_pct = 50;
  got = content_of(holding(pct));
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR((*got)[0].min, 80 + M, 0.01);

  // Deeper than seven levels, nested tables count as empty.
  EXPECT_TRUE(content_of(measured, {}, 7).has_value());
  EXPECT_FALSE(content_of(measured, {}, 8).has_value());
}

// The style's region character properties reach the measured text: a bold
// header row is measured wider than the same text in a plain row.
TEST(TableColumns, RegionTextIsMeasured) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  doc::TableStyleParts parts;
  parts.header_chr.size = 30;
  test::add_table_style(d, "Loud", parts);
  const doc::Paragraph text = doc::Paragraph::with_text("Heading", {});
  doc::Table t = table({100}, {row({cell({text})}), row({cell({text})})});
  t.props.style = "Loud";
  t.props.look = doc::TableLook{true, false, false, false, false, false};
  const doc::Table plain_header = table({100}, {row({cell({text})})});
  const auto loud = content_of(t, d);
  const auto plain = content_of(plain_header, d);
  ASSERT_TRUE(loud && plain);
  EXPECT_GT((*loud)[0].max, (*plain)[0].max * 2);
}

// AutoFit's own measurement: every cell holds at least 12 pt, vertical,
// empty and continue cells keep that, nested tables count by their grid.
TEST(TableColumns, StandaloneMeasurement) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const float floor = 12 + M;
  doc::Cell vertical = cell({pictures({300})});
  vertical.props.text_direction = doc::TextDirection::Up;
  doc::Cell cont = cell({pictures({300})});
  cont.props.vmerge = doc::VMerge::Continue;
  doc::Cell nested;
  nested.blocks.push_back(doc::make_block(doc::Block(table({100, 2000, NaN}, {}))));
  doc::Paragraph trailing = pictures({40, 60}, true);
  ASSERT_TRUE(trailing.insert_text(trailing.text.size(), "  ", {}));
  const doc::Table t = table({10, 10, 10, 10, 10, 10, 10},
                             {row({empty_cell(), cell({}), vertical, cont, nested, cell({pictures({100})}),
                                   cell({trailing})})});
  const doc::Document d;
  const std::vector<ColumnMeasure> got = measure_table_columns(d, t);
  ASSERT_EQ(got.size(), 7u);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_NEAR(got[c].min, floor, 0.01) << c;
    EXPECT_NEAR(got[c].max, floor, 0.01) << c;
  }
  // 100 + 1584 (clamped) + margins, capped at 1584.
  EXPECT_NEAR(got[4].min, 1584, 0.01);
  EXPECT_NEAR(got[5].min, 100 + M, 0.01);
  EXPECT_NEAR(got[5].max, 100 + M, 0.01);
  // The widest line runs to the last picture, not to the trailing spaces.
  EXPECT_NEAR(got[6].min, 60 + M, 0.01);
  EXPECT_GT(got[6].max, 100 + M + 1);
  EXPECT_LT(got[6].max, 100 + M + 20);
}

TEST(TableColumns, StandaloneLimits) {
  ASSERT_TRUE(test::TABLES_WITHOUT_SYSTEM_FONTS);
  const doc::Document d;
  // At most 63 columns.
  EXPECT_EQ(measure_table_columns(d, table(std::vector<float>(70, 10.0f), {})).size(), 63u);

  // A spanning cell spreads each element's excess on its own, and keeps
  // every maximum at least its minimum.
  const doc::Table spans = table({10, 10}, {row({cell({pictures({100})}), cell({pictures({100})})}),
                                            row({cell({pictures({40, 300}, true)}, 2)})});
  const auto spread = measure_table_columns(d, spans);
  ASSERT_EQ(spread.size(), 2u);
  EXPECT_NEAR(spread[0].min, 100 + M + ((300 + M) - 2 * (100 + M)) / 2, 0.01);
  EXPECT_GE(spread[0].max, spread[0].min);

  // The paragraph budget: once spent, the cells after it are not measured.
  doc::Cell many;
  for (int k = 0; k < 4000; ++k) many.blocks.push_back(doc::para_block(doc::Paragraph{}));
  const doc::Table budget = table({10, 10}, {row({many, cell({pictures({500})})})});
  const auto spent = measure_table_columns(d, budget);
  ASSERT_EQ(spent.size(), 2u);
  EXPECT_NEAR(spent[1].max, 12 + M, 0.01);
}

TEST(TableColumns, AutofitWidths) {
  struct Case {
    const char* name;
    std::vector<ColumnMeasure> columns;
    float available;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"nothing", {}, 500, {}},
      {"maxima summing to exactly the room", {{10, 100}, {20, 200}}, 300, {100, 200}},
      {"minima when even they do not fit", {{100, 200}, {150, 300}}, 200, {100, 150}},
      {"one share of the slack", {{100, 200}, {100, 300}}, 350, {150, 200}},
      {"a maximum below its minimum is raised", {{100, 50}, {20, 20}}, 500, {100, 20}},
      {"non-finite counts as 0, lengths cap at 1584", {{NaN, INF}, {-5, 2000}}, 5000, {0, 1584}},
      {"the room caps at 1584", {{1000, 1000}, {1000, 1000}}, 1e9f, {1000, 1000}},
      {"a room that is not a number is none", {{10, 20}}, NaN, {10}},
  };
  for (const Case& c : cases) expect_widths(autofit_widths(c.columns, c.available), c.want, c.name);
}

}  // namespace
}  // namespace brivel::layout::table
