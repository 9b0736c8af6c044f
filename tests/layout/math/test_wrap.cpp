// Breaking long display equations: where breaks go, repeated operators,
// manual breaks with alignment, indents, flush-right continuation lines
// and line distances.

#include "doc/style/resolved.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace brivel::layout::math::wrap_test {
namespace {

using test::Fixture;
using test::run;
using test::runs;

constexpr float EPS = 1e-3f;
const std::string MINUS = "\u2212";

struct Line {
  std::string text;
  float y = 0;
  float left = 0;
};

MathLayout lay(const doc::NodeList& nodes, float width, const doc::MathProps& props = {}) {
  doc::ResolvedChar anchor;
  anchor.size = 10;
  doc::Math eq;
  eq.nodes = nodes;
  uint32_t counter = 0;
  MathLayout out =
      layout_equation_in(test::db(Fixture::DejaVu), eq, "", anchor, Placement::Display, width, props, counter);
  for (const Slot& s : out.slots) EXPECT_TRUE(s.up > 0 || s.down > 0);
  return out;
}

// The glyph texts on each baseline, top first, in x order.
std::vector<Line> lines(const MathLayout& layout) {
  std::map<float, std::vector<const Glyphs*>, std::greater<>> by_y;
  for (const Glyphs* g : test::glyph_items(layout.items))
    if (!g->glyphs.empty()) by_y[g->glyphs.front().y].push_back(g);
  std::vector<Line> out;
  for (auto& [y, items] : by_y) {
    std::sort(items.begin(), items.end(),
              [](const Glyphs* a, const Glyphs* b) { return a->glyphs.front().x < b->glyphs.front().x; });
    Line line;
    line.y = y;
    line.left = items.front()->glyphs.front().x;
    for (const Glyphs* g : items) line.text += g->text;
    out.push_back(std::move(line));
  }
  // Lines never overlap: baselines at least 1.25 em apart.
  for (size_t i = 1; i < out.size(); ++i) EXPECT_GE(out[i - 1].y - out[i].y, 12.5f - EPS);
  return out;
}

std::vector<std::string> texts(const MathLayout& layout) {
  std::vector<std::string> out;
  for (const Line& l : lines(layout)) out.push_back(l.text);
  return out;
}

// The natural width of a display row on one line.
float natural(const doc::NodeList& nodes) { return lay(nodes, 100000).width; }

// The width of a continuation line that starts with an operator: the row
// after an ordinary atom, less that atom and the space after it (`mu`).
float continuation_width(const std::string& rest, float mu) {
  return natural(runs("1" + rest)) - natural(runs("1")) - mu * 10 / 18;
}

doc::MNode broken(std::string text, uint8_t align) {
  doc::MRun r = doc::MRun::make(std::move(text));
  r.brk = align;
  return doc::MNode(std::move(r));
}

doc::MathProps props_of(doc::BrkBin bin, doc::BrkBinSub sub = doc::BrkBinSub::MinusMinus, float indent = 20,
                        bool right = false) {
  doc::MathProps p;
  p.brk_bin = bin;
  p.brk_bin_sub = sub;
  p.wrap_indent = indent;
  p.wrap_right = right;
  return p;
}

TEST(MathWrap, WhereTheOperatorGoes) {
  // row ; properties ; the lines shown
  struct Case {
    const char* name;
    std::string row;
    doc::MathProps props;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"before", "1111+2222", props_of(doc::BrkBin::Before), {"1111", "+2222"}},
      {"after", "1111+2222", props_of(doc::BrkBin::After), {"1111+", "2222"}},
      {"repeat", "1111+2222", props_of(doc::BrkBin::Repeat), {"1111+", "+2222"}},
      {"equals repeated", "1111=2222", props_of(doc::BrkBin::Repeat), {"1111=", "=2222"}},
      {"minusMinus", "1111-2222", props_of(doc::BrkBin::Repeat, doc::BrkBinSub::MinusMinus),
       {"1111" + MINUS, MINUS + "2222"}},
      {"minusPlus", "1111-2222", props_of(doc::BrkBin::Repeat, doc::BrkBinSub::MinusPlus),
       {"1111" + MINUS, "+2222"}},
      {"plusMinus", "1111-2222", props_of(doc::BrkBin::Repeat, doc::BrkBinSub::PlusMinus),
       {"1111+", MINUS + "2222"}},
      {"minus before, no repeat", "1111-2222", props_of(doc::BrkBin::Before, doc::BrkBinSub::PlusMinus),
       {"1111", MINUS + "2222"}},
  };
  for (const Case& c : cases) {
    const doc::NodeList row = runs(c.row);
    const float width = natural(row) - 1;
    const MathLayout out = lay(row, width, c.props);
    EXPECT_EQ(texts(out), c.lines) << c.name;
    // Broken for width: at least the available width.
    EXPECT_GE(out.width, width - EPS) << c.name;
  }
}

TEST(MathWrap, ReplacedMinusStretchesItsCaretStops) {
  const doc::NodeList row = runs("1111-2222");
  const MathLayout out = lay(row, natural(row) - 1, props_of(doc::BrkBin::Repeat, doc::BrkBinSub::PlusMinus));
  // The minus (offsets 4 and 5) gave way to a plus: its stops span the plus.
  const Glyphs* plus = nullptr;
  for (const Glyphs* g : test::glyph_items(out.items))
    if (g->text == "+") plus = g;
  ASSERT_NE(plus, nullptr);
  float at4 = -1, at5 = -1;
  for (const Slot& s : out.slots) {
    if (!s.path.empty()) continue;
    if (s.off == 4 && s.y == plus->glyphs.front().y) at4 = std::max(at4, s.x);
    if (s.off == 5 && s.y == plus->glyphs.front().y) at5 = s.x;
  }
  doc::ResolvedChar anchor;
  anchor.size = 10;
  uint32_t counter = 0;
  const float plus_width = layout_equation_in(test::db(Fixture::DejaVu), doc::Math{}, "+", anchor,
                                              Placement::Display, 400, {}, counter)
                               .width;
  EXPECT_NEAR(at4, plus->glyphs.front().x, EPS);
  EXPECT_NEAR(at5 - at4, plus_width, EPS);
}

TEST(MathWrap, FillsGreedilyBetweenTopLevelAtoms) {
  std::string text = "1";
  for (int i = 2; i <= 9; ++i) text += "+" + std::to_string(i);
  const doc::NodeList row = runs(text);
  const float full = natural(row);
  const MathLayout out = lay(row, full / 2, props_of(doc::BrkBin::Before, {}, 0));
  const std::vector<std::string> shown = texts(out);
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(0, 1), "1");  // the first atom starts the first line
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].substr(0, 1), "+");
  std::string joined;
  for (const std::string& s : shown) joined += s;
  EXPECT_EQ(joined, text);
  EXPECT_NEAR(out.width, full / 2, 0.01f);

  // A segment wider than the line is never split; the equation grows.
  const doc::NodeList wide = runs("123456789+1");
  const MathLayout grown = lay(wide, 20, props_of(doc::BrkBin::Before, {}, 0));
  EXPECT_EQ(texts(grown), (std::vector<std::string>{"123456789", "+1"}));
  EXPECT_GT(grown.width, 20);

  // Nothing is broken that fits, or that has one atom.
  EXPECT_EQ(texts(lay(row, full + 0.005f)).size(), 1u);
  EXPECT_EQ(texts(lay(runs("123456789"), 5)).size(), 1u);
  // Infinite or no-number widths leave no room: every break is taken.
  EXPECT_EQ(texts(lay(runs("1+2+3"), std::nanf(""))).size(), 3u);
  EXPECT_EQ(texts(lay(runs("1+2+3"), INFINITY)).size(), 3u);
}

TEST(MathWrap, ManualBreaksAndAlignment) {
  doc::NodeList row = runs("1=2+3");
  row.push_back(broken("=4", 2));
  // A manual break breaks though everything fits; the equation is only as
  // wide as its widest line.
  const MathLayout two = lay(row, 400);
  const std::vector<Line> shown = lines(two);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "=4");
  EXPECT_LT(two.width, 100);
  // Alignment 2: the line starts at the second operator of the first line.
  float plus_x = -1;
  for (const Glyphs* g : test::glyph_items(two.items))
    if (g->text == "+") plus_x = g->glyphs.front().x;
  EXPECT_NEAR(shown[1].left, plus_x, EPS);

  // alignment ; properties ; x of the second line
  struct Case {
    const char* name;
    uint8_t align;
    doc::MathProps props;
    float x;  // < 0: flush right
  };
  const Case cases[] = {
      {"alignment 1", 1, props_of(doc::BrkBin::Before, {}, 30), -2},
      {"alignment 5 of two: the indent", 5, props_of(doc::BrkBin::Before, {}, 30), 30},
      {"alignment 0: the indent", 0, props_of(doc::BrkBin::Before, {}, 30), 30},
      {"alignment 5 flush right", 5, props_of(doc::BrkBin::Before, {}, 30, true), -1},
  };
  for (const Case& c : cases) {
    doc::NodeList r = runs("1=2+3");
    r.push_back(broken("=4", c.align));
    const MathLayout out = lay(r, 400, c.props);
    const std::vector<Line> l = lines(out);
    ASSERT_EQ(l.size(), 2u) << c.name;
    if (c.x >= 0) {
      EXPECT_NEAR(l[1].left, c.x, EPS) << c.name;
    } else if (c.x == -2) {
      float equals_x = -1;
      for (const Glyphs* g : test::glyph_items(out.items))
        if (g->text == "=" && g->glyphs.front().y == l[0].y) equals_x = g->glyphs.front().x;
      EXPECT_NEAR(l[1].left, equals_x, EPS) << c.name;
    } else {
      // Flush right with the widest line (the first).
      const float second_width = continuation_width("=4", 5);
      EXPECT_NEAR(l[1].left + second_width, out.width, 0.01f) << c.name;
    }
  }

  // The first atom is never a candidate: a break on it is ignored.
  doc::NodeList first;
  first.push_back(broken("1+2", 1));
  EXPECT_EQ(texts(lay(first, 400)).size(), 1u);
}

TEST(MathWrap, ContinuationIndent) {
  // wrapIndent ; available width ; x of the continuation line
  struct Case {
    float indent;
    float available;
    float x;
  };
  const Case cases[] = {
      {30, 400, 30},
      {2000, 5000, 1584},  // at most 1584 pt
      {2000, 400, 200},    // and at most half the width
      {-5, 400, 0},
      {std::nanf(""), 400, 0},
  };
  for (const Case& c : cases) {
    doc::NodeList row = runs("1+2");
    row.push_back(broken("+3", 0));
    const std::vector<Line> l = lines(lay(row, c.available, props_of(doc::BrkBin::Before, {}, c.indent)));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NEAR(l[1].left, c.x, EPS) << c.indent << " " << c.available;
  }
}

TEST(MathWrap, IndentNarrowsFillingUnlessFlushRight) {
  // The last two segments fit on one line only without the indent.
  const doc::NodeList row = runs("1111+2222+3333+4444");
  const float avail = continuation_width("+3333+4444", 4) + 5;
  const std::vector<std::string> indented = texts(lay(row, avail, props_of(doc::BrkBin::Before, {}, 10)));
  const std::vector<std::string> right = texts(lay(row, avail, props_of(doc::BrkBin::Before, {}, 10, true)));
  EXPECT_EQ(indented, (std::vector<std::string>{"1111+2222", "+3333", "+4444"}));
  EXPECT_EQ(right, (std::vector<std::string>{"1111+2222", "+3333+4444"}));
  // Flush right: continuation lines end with the widest line.
  const MathLayout out = lay(row, avail, props_of(doc::BrkBin::Before, {}, 10, true));
  const std::vector<Line> l = lines(out);
  const float second = continuation_width("+3333+4444", 4);
  EXPECT_NEAR(l[1].left + second, out.width, 0.05f);
}

}  // namespace
}  // namespace brivel::layout::math::wrap_test
