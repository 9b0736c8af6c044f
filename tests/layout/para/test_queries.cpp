#include "layout/para/queries.h"

#include "layout/para/line_break.h"
#include "layout/para/para_layout.h"
#include "para_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivel::layout::para {
namespace {

using namespace testing;

ParaLayout laid_out(std::string_view text, float width, std::vector<uint8_t> levels = {}) {
  ParaLayout layout = make_layout(text, std::move(levels));
  Env env(width);
  break_lines(layout, env.env, 0, nullptr);
  return layout;
}

TEST(Queries, CaretStopsAndLinesAtWrapsAndBreaks) {
  // "aaa bbb " wraps before "ccc"; then a line break, then the empty last line.
  const std::string text = "aaa bbb ccc\n";
  const ParaLayout layout = laid_out(text, 80);
  ASSERT_EQ(line_texts(layout, text), (std::vector<std::string>{"aaa bbb ", "ccc\n", "|"}));
  struct Case {
    uint64_t line;
    std::vector<uint64_t> stops;
  };
  const Case stops[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7}},  // wrapped: its end is the next line's first stop
      {1, {8, 9, 10, 11}},            // the offset after the break belongs to the next line
      {2, {12}},                      // the empty last line
      {3, {}},                        // past the end
  };
  for (const Case& c : stops) EXPECT_EQ(line_offsets(layout, c.line), c.stops) << "line " << c.line;
  struct LineOf {
    uint64_t offset;
    uint64_t line;
  };
  const LineOf lines[] = {{0, 0}, {7, 0}, {8, 1}, {11, 1}, {12, 2}, {99, 2}};
  for (const LineOf& c : lines) EXPECT_EQ(line_of(layout, c.offset), c.line) << "offset " << c.offset;
  EXPECT_EQ(line_of(ParaLayout{}, 5), 0u);
}

TEST(Queries, LastWrappedLineKeepsItsEnd) {
  // A line that wraps as the last line (the clusters ran out exactly) still
  // has its end as a stop.
  ParaLayout layout = make_layout("ab");
  Line line;
  line.cl_start = 0;
  line.cl_end = 2;
  line.start = 0;
  line.end = 2;
  line.set_xs({0, 10, 20});
  line.brk = LineEnd::Wrapped;
  layout.lines = {line};
  EXPECT_EQ(line_offsets(layout, 0), (std::vector<uint64_t>{0, 1, 2}));
}

TEST(Queries, XOfWithoutReordering) {
  const ParaLayout layout = laid_out("ab cd", 100);
  struct Case {
    uint64_t offset;
    std::optional<float> x;
  };
  const Case cases[] = {{0, 0.0f}, {1, 10.0f}, {2, 20.0f}, {3, 25.0f}, {5, 45.0f}, {9, 45.0f}};
  for (const Case& c : cases) EXPECT_EQ(x_of(layout, 0, c.offset), c.x) << c.offset;
  EXPECT_EQ(x_of(layout, 1, 0), std::nullopt);
  EXPECT_EQ(x_spans(layout, 0, 1, 3), (std::vector<XSpan>{{10.0f, 25.0f}}));
}

TEST(Queries, XOfAtARightToLeftBoundary) {
  // Two right-to-left letters then "ab": visually R1 R0 a b.
  const ParaLayout layout = laid_out("RRab", 100, {1, 1, 0, 0});
  ASSERT_FALSE(layout.lines[0].sides().vis.empty());
  struct Case {
    uint64_t offset;
    float x;
  };
  const Case cases[] = {
      {0, 20},  // the leading (right) edge of the first right-to-left letter
      {1, 10},
      {2, 0},   // after the right-to-left run: its trailing (left) edge
      {3, 30},
      {4, 40},  // the line's end
  };
  for (const Case& c : cases) EXPECT_EQ(x_of(layout, 0, c.offset), c.x) << c.offset;
  // A range across the direction change covers two pieces; touching ones merge.
  EXPECT_EQ(x_spans(layout, 0, 1, 3), (std::vector<XSpan>{{0.0f, 10.0f}, {20.0f, 30.0f}}));
  EXPECT_EQ(x_spans(layout, 0, 0, 2), (std::vector<XSpan>{{0.0f, 20.0f}}));
  EXPECT_EQ(x_spans(layout, 0, 0, 4), (std::vector<XSpan>{{0.0f, 40.0f}}));
  EXPECT_TRUE(x_spans(layout, 0, 9, 9).empty());
}

TEST(Queries, OffAtXTiesGoToTheEarlierStop) {
  const ParaLayout layout = laid_out("ab", 100);
  struct Case {
    float x;
    uint64_t offset;
  };
  const Case cases[] = {{-50, 0}, {5, 0}, {5.1f, 1}, {15, 1}, {16, 2}, {1000, 2}};
  for (const Case& c : cases) EXPECT_EQ(off_at_x(layout, 0, c.x), c.offset) << c.x;
  EXPECT_EQ(off_at_x(layout, 7, 0), 2u);  // past the last line: the text length
}

TEST(Queries, LineEnds) {
  Line line;
  line.set_xs({0, 10, 24});
  line.sides_mut().hyphen = HyphenMark{1, 0, 4.0f};
  EXPECT_FLOAT_EQ(end_x(line), 24);  // without reordering the last entry already holds the hyphen
  line.sides_mut().vis = {{0, 10, 0}, {10, 10, 0}};
  EXPECT_FLOAT_EQ(end_x(line), 24);  // a hyphenated left-to-right line ends after its hyphen
  line.sides_mut().vis = {{10, 10, 1}, {50, 10, 1}};
  EXPECT_FLOAT_EQ(end_x(line), 46);
  EXPECT_FLOAT_EQ(visual_end_x(line), 60);  // left-to-right paragraph: the rightmost edge
  line.rtl = true;
  EXPECT_FLOAT_EQ(visual_end_x(line), 10);  // right-to-left paragraph: the leftmost edge
  Line empty;
  empty.left = 7;
  EXPECT_FLOAT_EQ(end_x(empty), 7);
}

TEST(Queries, SpansMergeWithinATolerance) {
  Line line;
  line.cl_start = 0;
  line.cl_end = 3;
  line.set_xs({0, 10, 20, 30});
  line.sides_mut().vis = {{20.008f, 10, 1}, {0, 10, 0}, {10, 10, 0}};
  EXPECT_EQ(spans(ParaLayout{}, line, 0, 3), (std::vector<XSpan>{{0.0f, 20.008f + 10.0f}}));
  line.sides_mut().vis[0].x = 25;
  EXPECT_EQ(spans(ParaLayout{}, line, 0, 3), (std::vector<XSpan>{{0.0f, 20.0f}, {25.0f, 35.0f}}));
  EXPECT_TRUE(spans(ParaLayout{}, line, 2, 2).empty());
  line.sides_mut().vis.clear();
  EXPECT_EQ(spans(ParaLayout{}, line, 1, 9), (std::vector<XSpan>{{10.0f, 30.0f}}));
}

}  // namespace
}  // namespace brivel::layout::para
