// Cutting a laid-out row where a column ends: where the cut falls, what
// each part keeps, and when the row moves whole instead.

#include "layout/table/table_layout.h"

#include "rows_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace brivel::layout::table {
namespace {

using namespace test;

// A paragraph layout of lines with the given (top, height).
std::shared_ptr<const para::ParaLayout> lines_of(std::vector<std::pair<float, float>> bands) {
  auto laid = std::make_shared<para::ParaLayout>();
  for (const auto& [top, height] : bands) {
    para::Line line;
    line.top = top;
    line.height = height;
    line.set_xs({0, 50});
    laid->lines.push_back(line);
  }
  return laid;
}

page::Placed piece(std::shared_ptr<const para::ParaLayout> laid, float y, doc::Path path = {0, 0, 0, 0}) {
  const uint64_t n = laid->lines.size();
  return page::Placed{page::Lines{std::move(path), doc::StoryRef::body(), std::move(laid), 0, static_cast<uint32_t>(n), {5, y}, 0}};
}

page::Placed marker(float h, doc::Path path = {0}) {
  return page::Placed{page::Cell{std::move(path), doc::StoryRef::body(), {0, 0, 100, h}, 0, 0, false}};
}

page::Placed hrule(float y) { return page::Placed{page::Rule{single(1), 0, y, 100, y}}; }

// A 100 pt row: a fill, one cell's three lines of 29 pt, its four lines.
RowLayout hundred() {
  RowLayout row;
  row.height = 100;
  row.items.push_back(page::Placed{page::Fill{{0, 0, 100, 100}, doc::Rgb{1, 2, 3}}});
  row.items.push_back(piece(lines_of({{0, 29}, {29, 29}, {58, 29}}), 0));
  row.items.push_back(hrule(0));
  row.items.push_back(hrule(100));
  row.items.push_back(page::Placed{page::Rule{single(1), 0, 0, 0, 100}});
  row.items.push_back(marker(100));
  return row;
}

TEST(SplitRow, CutAtALineBottom) {
  // At 60 the third line (58 to 87) does not fit: the cut is 58, the rest
  // moves up by 56.
  const auto parts = split_row(hundred(), 60);
  ASSERT_TRUE(parts);
  const auto& [top, rest] = *parts;
  EXPECT_FLOAT_EQ(top.height, 60);
  EXPECT_FLOAT_EQ(rest.height, 44);
  EXPECT_EQ(of_kind<page::Fill>(top.items)[0].rect, (geom::Rect{0, 0, 100, 60}));
  EXPECT_EQ(of_kind<page::Fill>(rest.items)[0].rect, (geom::Rect{0, 0, 100, 44}));
  EXPECT_EQ(of_kind<page::Cell>(top.items)[0].rect, (geom::Rect{0, 0, 100, 60}));
  EXPECT_EQ(of_kind<page::Cell>(rest.items)[0].rect, (geom::Rect{0, 0, 100, 44}));

  const auto kept = of_kind<page::Lines>(top.items);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first_line, 0u);
  EXPECT_EQ(kept[0].end_line, 2u);
  const auto moved = of_kind<page::Lines>(rest.items);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].first_line, 2u);
  EXPECT_EQ(moved[0].end_line, 3u);
  EXPECT_FLOAT_EQ(moved[0].origin.y, 2);
  EXPECT_FLOAT_EQ(moved[0].origin.x, 5);

  // The top line repeats at the top of the rest, the bottom line closes
  // the top part at 60 and the rest at 44; the side line is cut at 60.
  const auto top_rules = of_kind<page::Rule>(top.items);
  const auto rest_rules = of_kind<page::Rule>(rest.items);
  ASSERT_EQ(top_rules.size(), 3u);
  ASSERT_EQ(rest_rules.size(), 3u);
  EXPECT_FLOAT_EQ(top_rules[0].y0, 0);
  EXPECT_FLOAT_EQ(rest_rules[0].y0, 0);
  EXPECT_FLOAT_EQ(top_rules[1].y0, 60);
  EXPECT_FLOAT_EQ(rest_rules[1].y0, 44);
  EXPECT_FLOAT_EQ(top_rules[2].y0, 0);
  EXPECT_FLOAT_EQ(top_rules[2].y1, 60);
  EXPECT_FLOAT_EQ(rest_rules[2].y0, 0);
  EXPECT_FLOAT_EQ(rest_rules[2].y1, 44);
}

TEST(SplitRow, NoneWhenTheRowMovesWhole) {
  struct Case {
    const char* name;
    RowLayout row;
    float available;
  };
  RowLayout empty;
  empty.height = 50;
  RowLayout tall_first;  // its first line alone is taller than the room
  tall_first.height = 100;
  tall_first.items.push_back(piece(lines_of({{0, 80}, {80, 20}}), 0));
  RowLayout held;  // all content fits; the height comes from the rule
  held.height = 100;
  held.items.push_back(piece(lines_of({{0, 20}}), 0));
  held.items.push_back(marker(100));
  const Case cases[] = {
      {"room for all of it", hundred(), 100}, {"more room than needed", hundred(), 150},
      {"no room", hundred(), 0},              {"room not a number", hundred(), NAN},
      {"no items", empty, 20},                {"nothing fits", tall_first, 60},
      {"all content fits", held, 60},
  };
  for (const Case& c : cases) EXPECT_FALSE(split_row(c.row, c.available)) << c.name;
}

TEST(SplitRow, NestedCellsAndShortRests) {
  // All content fits, but a nested table's cell reaches below the limit:
  // the cut is at the room itself.
  RowLayout row;
  row.height = 100;
  row.items.push_back(piece(lines_of({{0, 20}}), 0));
  row.items.push_back(marker(100));
  row.items.push_back(marker(90, {0, 0, 0, 1}));
  auto parts = split_row(row, 60);
  ASSERT_TRUE(parts);
  EXPECT_FLOAT_EQ(parts->first.height, 60);
  EXPECT_FLOAT_EQ(parts->second.height, 42);  // 100 - (60 - 2)
  EXPECT_EQ(of_kind<page::Lines>(parts->first.items).size(), 1u);
  EXPECT_TRUE(of_kind<page::Lines>(parts->second.items).empty());

  // What is left of a 10 pt row is still 4 pt tall.
  RowLayout small;
  small.height = 10;
  small.items.push_back(piece(lines_of({{0, 9}, {9, 1}}), 0));
  parts = split_row(small, 9.5f);
  ASSERT_TRUE(parts);
  EXPECT_FLOAT_EQ(parts->second.height, 4);

  // Pictures that do not fit move with the rest.
  RowLayout pictured = hundred();
  pictured.items.push_back(page::Placed{page::Picture{"p.png", {0}, doc::StoryRef::body(), {}, {10, 70, 20, 20}, {}, 0}});
  parts = split_row(pictured, 60);
  ASSERT_TRUE(parts);
  const auto pics = of_kind<page::Picture>(parts->second.items);
  ASSERT_EQ(pics.size(), 1u);
  EXPECT_FLOAT_EQ(pics[0].rect.y, 14);
}

}  // namespace
}  // namespace brivel::layout::table
