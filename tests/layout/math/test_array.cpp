// Equation arrays, row stacking and matrices: columns, alignment, row
// distances, axis centring and the row and column limits.

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::layout::math::array_test {
namespace {

using test::Fixture;
using test::run;
using test::runs;

constexpr float EPS = 1e-3f;
constexpr MathStyle TEXT{};

// The glyph origins of a box (hints looked through) with their texts.
struct Shown {
  std::string text;
  float x = 0;
  float y = 0;
};
std::vector<Shown> shown(const Bx& box) {
  std::vector<Shown> out;
  for (const Glyphs* g : test::glyph_items(box.items))
    if (!g->glyphs.empty()) out.push_back({g->text, g->glyphs.front().x, g->glyphs.front().y});
  return out;
}

// The x of every glyph item showing `text`, in item order.
std::vector<float> xs_of(const Bx& box, std::string_view text) {
  std::vector<float> out;
  for (const Shown& s : shown(box))
    if (s.text == text) out.push_back(s.x);
  return out;
}

// The width of a row laid out as one argument.
float arg_width(Fixture fixture, std::string text) {
  Ctx ctx = test::context(fixture);
  return ctx.arg(runs(std::move(text)), TEXT, 1).width;
}

// An equation array laid out the way the row builder lays one out as node 0.
Stack array_of(Ctx& ctx, const std::vector<std::string>& rows) {
  std::vector<doc::NodeList> lists;
  for (const std::string& r : rows) lists.push_back(r.empty() ? doc::NodeList{} : runs(r));
  ctx.indices.push_back(0);
  Stack out = ctx.eq_rows(lists, TEXT, 1);
  ctx.indices.pop_back();
  EXPECT_TRUE(ctx.path.empty());
  return out;
}

Bx sized(float ascent, float descent, float width = 5) {
  Bx b;
  b.ascent = ascent;
  b.descent = descent;
  b.width = width;
  return b;
}

// ---------------------------------------------------------------- equation arrays

TEST(MathArray, EqualsSignsAlignAcrossRows) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const Stack array = array_of(ctx, {"x&=y", "a+b&=c"});
  ASSERT_EQ(array.baselines.size(), 2u);
  const std::vector<float> equals = xs_of(array.box, "=");
  ASSERT_EQ(equals.size(), 2u);
  EXPECT_NEAR(equals[0], equals[1], EPS);
  // Column 0 is as wide as a+b (flush right); the thick space before "="
  // lies inside column 1, to the right of the alignment point.
  const float column0 = arg_width(Fixture::DejaVu, "a+b");
  EXPECT_NEAR(equals[0], column0 + 5.0f / 18 * 10, EPS);
  const std::vector<Shown> glyphs = shown(array.box);
  const float x_width = arg_width(Fixture::DejaVu, "x");
  const auto x = std::find_if(glyphs.begin(), glyphs.end(), [&](const Shown& s) { return s.y == array.baselines[0]; });
  ASSERT_NE(x, glyphs.end());
  EXPECT_NEAR(x->x, column0 - x_width, EPS);
}

TEST(MathArray, ColumnsOfRows) {
  // rows ; expected array width from the widths of their parts.
  struct Case {
    std::vector<std::string> rows;
    std::vector<std::vector<std::string>> column_parts;  // per column, the candidates for its width
  };
  const Case cases[] = {
      // A single column: as wide as the widest row.
      {{"1", "1+2+3"}, {{"1", "1+2+3"}}},
      // Three groups against one: three columns, the short row fills column 0.
      {{"1&=2&3", "12345"}, {{"1", "12345"}, {"=2"}, {"3"}}},
  };
  for (const Case& c : cases) {
    Ctx ctx = test::context(Fixture::DejaVu);
    const Stack array = array_of(ctx, c.rows);
    float expected = 0;
    for (const auto& parts : c.column_parts) {
      float w = 0;
      for (const std::string& p : parts) w = std::max(w, arg_width(Fixture::DejaVu, p));
      expected += w;
    }
    // "=2" in column 1 starts with the thick space before "=".
    if (c.column_parts.size() == 3) expected += 5.0f / 18 * 10;
    EXPECT_NEAR(array.box.width, expected, 1e-2f) << c.rows[0];
  }

  // A single column centres each row on the widest one.
  Ctx ctx = test::context(Fixture::DejaVu);
  const Stack single = array_of(ctx, {"1", "1+2+3"});
  const float wide = arg_width(Fixture::DejaVu, "1+2+3"), narrow = arg_width(Fixture::DejaVu, "1");
  std::vector<float> ones = xs_of(single.box, "1");
  ASSERT_EQ(ones.size(), 2u);
  EXPECT_NEAR(ones[0], (wide - narrow) / 2, EPS);
  EXPECT_NEAR(ones[1], 0, EPS);

  // The short row of three columns stands flush right in column 0.
  Ctx ctx3 = test::context(Fixture::DejaVu);
  const Stack three = array_of(ctx3, {"1&=2&3", "12345"});
  EXPECT_NEAR(xs_of(three.box, "1").at(0), arg_width(Fixture::DejaVu, "12345") - narrow, EPS);
  EXPECT_NEAR(xs_of(three.box, "12345").at(0), 0, EPS);
}

TEST(MathArray, SeventyMarksShareTheLastColumn) {
  Ctx ctx = test::context(Fixture::DejaVu);
  std::string row = "1";
  for (int i = 0; i < 70; ++i) row += "&1";
  const Stack array = array_of(ctx, {row});
  const float one = arg_width(Fixture::DejaVu, "1");
  const std::vector<float> xs = xs_of(array.box, "1");
  ASSERT_EQ(xs.size(), 71u);
  // 63 columns of one digit, then the 64th holding the last eight.
  EXPECT_NEAR(array.box.width, 71 * one, 1e-2f);
  for (size_t i = 64; i < 71; ++i) EXPECT_NEAR(xs[i] - xs[i - 1], one, EPS) << i;
}

TEST(MathArray, EmptyRowShowsAPlaceholderAndIsStacked) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const Stack array = array_of(ctx, {"1", "", "2"});
  ASSERT_EQ(array.baselines.size(), 3u);
  size_t outlines = 0;
  for (const MItem& item : array.box.items) outlines += std::holds_alternative<Hint>(item.value);
  EXPECT_EQ(outlines, 4u);
  // The placeholder's stop belongs to row 1 and lies on its baseline.
  const auto stop = std::find_if(array.box.slots.begin(), array.box.slots.end(),
                                 [](const Slot& s) { return s.path == std::vector<doc::MathStep>{{0, 1}}; });
  ASSERT_NE(stop, array.box.slots.end());
  EXPECT_NEAR(stop->y, array.baselines[1], EPS);
  EXPECT_GT(stop->up, 0);
  // Every stop of every row has extents.
  for (const Slot& s : array.box.slots) EXPECT_TRUE(s.up > 0 || s.down > 0);
}

TEST(MathArray, RowDistances) {
  // ascent, descent of both rows ; baseline distance at 10 pt (gap 1, min 11)
  struct Case {
    float ascent, descent, distance;
  };
  const Case cases[] = {
      {7, 2, 11},       // short rows stand 1.1 em apart, not 2 + 1 + 7
      {12, 5, 18},      // tall rows: descent + 1 pt + ascent
      {0, 0, 11},       // empty boxes
      {8.5f, 1.5f, 11}, // exactly 1.1 em
  };
  for (const Case& c : cases) {
    Ctx ctx = test::context(Fixture::NoMath, 10);
    std::vector<StackRow> rows;
    rows.emplace_back(sized(c.ascent, c.descent), 0.0f);
    rows.emplace_back(sized(c.ascent, c.descent), 0.0f);
    const Stack stack = ctx.stack_rows(std::move(rows), TEXT, 1.0f, 11.0f);
    ASSERT_EQ(stack.baselines.size(), 2u);
    EXPECT_NEAR(stack.baselines[0] - stack.baselines[1], c.distance, EPS) << c.ascent;
  }
}

TEST(MathArray, StackIsCentredOnTheMathAxis) {
  // Without a MATH table the axis is 0.25 em; with one, AxisHeight.
  struct Case {
    Fixture fixture;
    MathStyle style;
    float axis;
  };
  const auto& dejavu = test::values(Fixture::DejaVu);
  const Case cases[] = {
      {Fixture::NoMath, TEXT, 2.5f},
      {Fixture::NoMath, MathStyle{false, false, false, 1}, 2.5f * 0.7f},
      {Fixture::DejaVu, TEXT, dejavu.constants.at("AxisHeight") * 10 / dejavu.upem},
  };
  for (const Case& c : cases) {
    Ctx ctx = test::context(c.fixture, 10);
    std::vector<StackRow> rows;
    rows.emplace_back(sized(7, 2, 4), 3.0f);
    rows.emplace_back(sized(9, 3, 6), 0.0f);
    const Stack stack = ctx.stack_rows(std::move(rows), c.style, 1.0f, 11.0f);
    // The middle of the stack, top of the first row to bottom of the last.
    const float top = stack.baselines[0] + 7, bottom = stack.baselines[1] - 3;
    EXPECT_NEAR((top + bottom) / 2, c.axis, EPS);
    EXPECT_NEAR(stack.box.ascent, top, EPS);
    EXPECT_NEAR(stack.box.descent, -bottom, EPS);
    // Width: the largest x offset + row width.
    EXPECT_NEAR(stack.box.width, 7, EPS);
  }
  Ctx ctx = test::context(Fixture::DejaVu);
  const Stack none = ctx.stack_rows({}, TEXT, 1, 11);
  EXPECT_TRUE(none.baselines.empty());
  EXPECT_EQ(none.box, Bx{});
}

TEST(MathArray, OnlyTheFirstThousandRowsAreLaidOut) {
  Ctx ctx = test::context(Fixture::NoMath);
  const Stack array = array_of(ctx, std::vector<std::string>(1500, "1"));
  EXPECT_EQ(array.baselines.size(), 1000u);
  EXPECT_EQ(xs_of(array.box, "1").size(), 1000u);
  size_t last_row = 0;
  for (const Slot& s : array.box.slots) last_row = std::max(last_row, s.path.at(0)[1]);
  EXPECT_EQ(last_row, 999u);
}

TEST(MathArray, RowBuilderLaysOutArrayNodes) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::mnode::EqArr eq;
  eq.rows = {runs("x&=y"), runs("a+b&=c")};
  doc::NodeList list;
  list.push_back(run("1+"));
  list.emplace_back(std::move(eq));
  const Bx box = ctx.arg(list, TEXT, 0);
  const std::vector<float> equals = xs_of(box, "=");
  ASSERT_EQ(equals.size(), 2u);
  EXPECT_NEAR(equals[0], equals[1], EPS);
  // The rows' stops carry the array's node index (1) and the row.
  const bool found = std::any_of(box.slots.begin(), box.slots.end(),
                                 [](const Slot& s) { return s.path == std::vector<doc::MathStep>{{1, 1}}; });
  EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- matrices

doc::mnode::Matrix matrix_of(const std::vector<std::vector<std::string>>& rows, std::vector<doc::ColJc> jc = {}) {
  doc::mnode::Matrix m;
  for (const auto& r : rows) {
    std::vector<doc::NodeList> cells;
    for (const std::string& c : r) cells.push_back(c.empty() ? doc::NodeList{} : runs(c));
    m.rows.push_back(std::move(cells));
  }
  m.col_jc = std::move(jc);
  return m;
}

Bx lay_matrix(Ctx& ctx, const doc::mnode::Matrix& m) {
  ctx.indices.push_back(0);
  Bx box = ctx.matrix(m, TEXT, 1);
  ctx.indices.pop_back();
  return box;
}

TEST(MathMatrix, ColumnsAreAsWideAsTheirWidestCell) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const Bx box = lay_matrix(ctx, matrix_of({{"1", "10"}, {"100", "1"}}));
  const float w1 = arg_width(Fixture::DejaVu, "1"), w10 = arg_width(Fixture::DejaVu, "10"),
              w100 = arg_width(Fixture::DejaVu, "100");
  EXPECT_NEAR(box.width, w100 + 8 + w10, EPS);  // columns 0.8 × 10 pt apart
  // Cells are centred in their columns.
  EXPECT_NEAR(xs_of(box, "100").at(0), 0, EPS);
  EXPECT_NEAR(xs_of(box, "10").at(0), w100 + 8, EPS);
  const std::vector<float> ones = xs_of(box, "1");
  ASSERT_EQ(ones.size(), 2u);
  EXPECT_NEAR(ones[0], (w100 - w1) / 2, EPS);
  EXPECT_NEAR(ones[1], w100 + 8 + (w10 - w1) / 2, EPS);
}

TEST(MathMatrix, ColumnJustification) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const Bx box = lay_matrix(ctx, matrix_of({{"1", "1", "1"}, {"111", "111", "111"}},
                                           {doc::ColJc::Left, doc::ColJc::Right}));
  const float w1 = arg_width(Fixture::DejaVu, "1"), w111 = arg_width(Fixture::DejaVu, "111");
  const std::vector<float> ones = xs_of(box, "1");
  ASSERT_EQ(ones.size(), 3u);
  EXPECT_NEAR(ones[0], 0, EPS);                                 // left
  EXPECT_NEAR(ones[1], 2 * w111 + 8 - w1, EPS);                 // right
  EXPECT_NEAR(ones[2], 2 * (w111 + 8) + (w111 - w1) / 2, EPS);  // beyond col_jc: centred
}

TEST(MathMatrix, RaggedRowsCellLimitAndArgumentNumbers) {
  // A short row fills the first columns and leaves the width alone.
  {
    Ctx a = test::context(Fixture::DejaVu), b = test::context(Fixture::DejaVu);
    const Bx full = lay_matrix(a, matrix_of({{"1", "2", "3"}}));
    const Bx ragged = lay_matrix(b, matrix_of({{"1", "2", "3"}, {"4"}}));
    EXPECT_NEAR(ragged.width, full.width, EPS);
    EXPECT_NEAR(xs_of(ragged, "4").at(0), xs_of(ragged, "1").at(0), EPS);
  }
  // A row of 70 cells lays out 64; the next row's cell is argument 70.
  {
    Ctx ctx = test::context(Fixture::DejaVu);
    const Bx box = lay_matrix(ctx, matrix_of({std::vector<std::string>(70, "1"), {"2"}}));
    EXPECT_EQ(xs_of(box, "1").size(), 64u);
    EXPECT_EQ(xs_of(box, "2").size(), 1u);
    size_t largest = 0;
    bool second_row = false;
    for (const Slot& s : box.slots) {
      largest = std::max(largest, s.path.at(0)[1]);
      second_row |= s.path == std::vector<doc::MathStep>{{0, 70}};
    }
    EXPECT_TRUE(second_row);
    EXPECT_EQ(largest, 70u);
  }
  // An empty cell is a placeholder that sizes its column.
  {
    Ctx ctx = test::context(Fixture::DejaVu);
    const Bx box = lay_matrix(ctx, matrix_of({{"", "2"}}));
    EXPECT_NEAR(box.width, 6.6f + 8 + arg_width(Fixture::DejaVu, "2"), EPS);
  }
  // No rows: nothing, 0 wide.
  {
    Ctx ctx = test::context(Fixture::DejaVu);
    const Bx box = lay_matrix(ctx, doc::mnode::Matrix{});
    EXPECT_EQ(box.width, 0);
    EXPECT_TRUE(box.items.empty());
  }
}

TEST(MathMatrix, RowsStandAtLeastOnePointTwoEmApart) {
  Ctx ctx = test::context(Fixture::NoMath, 10);
  const Bx box = lay_matrix(ctx, matrix_of({{"1"}, {"2"}}));
  const float y1 = shown(box).at(0).y, y2 = shown(box).at(1).y;
  EXPECT_NEAR(y1 - y2, 12, EPS);
  // Centred on the axis (0.25 em without a MATH table).
  EXPECT_NEAR((box.ascent - box.descent) / 2, 2.5f, EPS);
}

}  // namespace
}  // namespace brivel::layout::math::array_test
