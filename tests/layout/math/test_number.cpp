// Equation numbers: splitting rows at the mark, automatic and written
// numbers, the running counter and the placement at the right margin.

#include "doc/document/document.h"
#include "doc/style/resolved.h"
#include "json/codec.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace brivel::layout::math::number_test {
namespace {

using test::Fixture;
using test::run;
using test::runs;

// Checks how the rows of an equation array get their numbers, from the cut at the mark to the
// final position of the number's glyphs. Small builders make the equations, lay() sets them and
// cross-checks the counter, and lines() turns the glyph items back into text per baseline. The
// counter holds the last number used and comes back in Laid, so equations can be chained as in a
// document. Expected positions are mostly worked out from measured widths instead of fixed font
// metrics.
constexpr float EPS = 1e-3f;

doc::MNode literal(std::string text) {
  doc::MRun r = doc::MRun::make(std::move(text));
  r.lit = true;
  return doc::MNode(std::move(r));
}

doc::MNode frac(doc::NodeList num, doc::NodeList den) {
  doc::mnode::Frac f;
  f.num = std::move(num);
  f.den = std::move(den);
  return doc::MNode(std::move(f));
}

doc::MNode sup(std::string base, std::string script) {
  doc::mnode::Script s;
  s.kind = doc::ScriptKind::Sup;
  s.base = runs(std::move(base));
  s.sup = runs(std::move(script));
  return doc::MNode(std::move(s));
}

doc::NodeList list(std::vector<doc::MNode> nodes) { return doc::NodeList(nodes.begin(), nodes.end()); }

// The array has to be the equation's single node, since an array beside another node gets no
// numbers.
doc::Math array(std::vector<doc::NodeList> rows) {
  doc::mnode::EqArr eq;
  eq.rows = std::move(rows);
  doc::Math m;
  m.nodes.emplace_back(std::move(eq));
  return m;
}

struct Laid {
  MathLayout layout;
  uint32_t counter = 0;
};

// Uses 10 pt characters, which makes one em 10 units in the width sums further down. The counter
// is copied into the result first, because the layout advances that copy while the starting value
// is still needed for the comparison.
Laid lay(const doc::Math& eq, uint32_t counter, float width = 400, Placement placement = Placement::Display) {
  doc::ResolvedChar props;
  props.size = 10;
  Laid out;
  out.counter = counter;
  out.layout = layout_equation_in(test::db(Fixture::DejaVu), eq, "", props, placement, width, doc::MathProps{},
                                  out.counter);
  for (const Slot& s : out.layout.slots) EXPECT_TRUE(s.up > 0 || s.down > 0);
  // The counter advances as page layout counts.
  EXPECT_EQ(out.counter, advance_counter(counter, numbered_rows(eq, "", placement)));
  return out;
}

// The texts shown on each baseline (top first), glyph items in x order.
struct Line {
  std::string text;
  float left = 0;
  float right = 0;
};
// Groups by the exact y of each item's first glyph, so a superscript forms a line of its own
// instead of joining its base. The map runs from the largest y down, which is top first because y
// grows upwards.
std::vector<Line> lines(const MathLayout& layout) {
  std::map<float, std::vector<const Glyphs*>, std::greater<>> by_y;
  for (const Glyphs* g : test::glyph_items(layout.items))
    if (!g->glyphs.empty()) by_y[g->glyphs.front().y].push_back(g);
  std::vector<Line> out;
  for (auto& [y, items] : by_y) {
    // Sorting by x makes the joined text independent of the order of the layout's items, so a
    // number at the right margin comes last in its line.
    std::sort(items.begin(), items.end(),
              [](const Glyphs* a, const Glyphs* b) { return a->glyphs.front().x < b->glyphs.front().x; });
    Line line;
    line.left = items.front()->glyphs.front().x;
    for (const Glyphs* g : items) line.text += g->text;
    out.push_back(std::move(line));
  }
  return out;
}

// ---------------------------------------------------------------- split_number

TEST(MathNumber, SplitNumber) {
  struct Case {
    const char* name;
    doc::NodeList nodes;
    std::optional<NumberSplit> expected;
  };
  // The last field of an expected split is the mark's offset, where a character or a whole
  // structure counts one. For the fraction followed by "x#" that is 1 + 1 = 2. A mark with nothing
  // after it is still a split with an empty number, while a row without a mark gives nullopt.
  const Case cases[] = {
      {"text after the mark", runs("a=b#(1.3)"), NumberSplit{runs("a=b"), runs("(1.3)"), 3}},
      {"mark at the end", runs("ab#"), NumberSplit{runs("ab"), {}, 2}},
      {"mark alone", runs("#"), NumberSplit{{}, {}, 0}},
      {"only the first mark splits", runs("a#b#c"), NumberSplit{runs("a"), runs("b#c"), 1}},
      {"a structure counts one unit", list({frac(runs("1"), runs("2")), run("x#"), run("y")}),
       NumberSplit{list({frac(runs("1"), runs("2")), run("x")}), list({run("y")}), 2}},
      {"characters, not bytes", runs("αβ#"), NumberSplit{runs("αβ"), {}, 2}},
      {"a literal mark is text", list({literal("a#")}), std::nullopt},
      {"a mark in a fraction is text", list({frac(runs("#"), runs("2"))}), std::nullopt},
      {"a mark in a script is text", list({sup("x", "#")}), std::nullopt},
      {"no mark", runs("E=mc"), std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_number(c.nodes), c.expected) << c.name;

  // Both halves keep the run's properties, the manual break included.
  doc::MRun styled = doc::MRun::make("a#b");
  styled.size = 14;
  styled.color = Rgb{200, 0, 0};
  styled.brk = 2;
  styled.sty = doc::MSty::Bold;
  const auto split = split_number(list({doc::MNode(styled)}));
  ASSERT_TRUE(split);
  for (const doc::NodeList* half : {&split->equation, &split->number}) {
    const auto& r = std::get<doc::MRun>(half->at(0).value);
    EXPECT_EQ(r.size, 14);
    EXPECT_EQ(r.color, (Rgb{200, 0, 0}));
    EXPECT_EQ(r.brk, 2);
    EXPECT_EQ(r.sty, doc::MSty::Bold);
  }
}

TEST(MathNumber, CounterSaturates) {
  constexpr uint32_t MAX = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(advance_counter(4, 2), 6u);
  EXPECT_EQ(advance_counter(MAX - 1, 1), MAX);
  EXPECT_EQ(advance_counter(MAX, 1), MAX);
  // 2^40 is a multiple of 2^32, so a count cut to 32 bits would become 0 and leave the counter at
  // 7.
  EXPECT_EQ(advance_counter(7, uint64_t{1} << 40), MAX);
}

// ---------------------------------------------------------------- numbered layout

TEST(MathNumber, WrittenNumberFlushRightEquationCentred) {
  const doc::Math eq = array({list({run("E=m"), sup("c", "2"), run("#(1.3)")})});
  const Laid out = lay(eq, 0);
  EXPECT_EQ(out.counter, 1u);  // a written number still counts
  EXPECT_NEAR(out.layout.width, 400, EPS);
  const std::vector<Line> shown = lines(out.layout);
  // The number's glyphs end at the right margin.
  const auto glyphs = test::glyph_items(out.layout.items);
  const Glyphs* close = nullptr;
  for (const Glyphs* g : glyphs)
    if (g->text == ")") close = g;
  ASSERT_NE(close, nullptr);
  // The equation alone, to find its width.
  uint32_t unused = 0;
  doc::ResolvedChar props;
  props.size = 10;
  // Without a mark the array is laid out at its own width, which is the input of the centring sum:
  // a width of 60 would put the first glyph at (400 - 60) / 2 = 170.
  const MathLayout alone = layout_equation_in(test::db(Fixture::DejaVu), array({list({run("E=m"), sup("c", "2")})}),
                                              "", props, Placement::Display, 400, doc::MathProps{}, unused);
  const auto first = std::min_element(glyphs.begin(), glyphs.end(), [](const Glyphs* a, const Glyphs* b) {
    return a->glyphs.front().x < b->glyphs.front().x;
  });
  EXPECT_NEAR((*first)->glyphs.front().x, (400 - alone.width) / 2, 0.5f);
  // The number stands on the row's baseline.
  const bool on_row = std::any_of(shown.begin(), shown.end(), [](const Line& l) {
    // Equal baselines put both texts in one Line, where the number comes last as the rightmost.
    // The raised "2" has its own Line and does not come between.
    return l.text.find('=') != std::string::npos && l.text.ends_with("(1.3)");
  });
  EXPECT_TRUE(on_row);
}

TEST(MathNumber, AutomaticNumbers) {
  constexpr uint32_t MAX = std::numeric_limits<uint32_t>::max();
  // rows ; counter before ; the numbers shown, top to bottom ; counter after
  struct Case {
    const char* name;
    std::vector<doc::NodeList> rows;
    uint32_t before;
    std::vector<std::string> numbers;
    uint32_t after;
  };
  // A counter of 4 before the first row shows (5). In the saturating case the first row reaches
  // the maximum and the second repeats it instead of wrapping to 0. Unmarked and literal rows use
  // up no number.
  const Case cases[] = {
      {"two marked rows", {runs("a#"), runs("b#")}, 4, {"(5)", "(6)"}, 6},
      {"an unmarked row between", {runs("a#"), runs("b"), runs("c#")}, 0, {"(1)", "(2)"}, 2},
      {"saturates", {runs("a#"), runs("b#")}, MAX - 1, {"(4294967295)", "(4294967295)"}, MAX},
      {"mark alone", {runs("#")}, 0, {"(1)"}, 1},
      {"a literal mark", {list({literal("a#")}), runs("b#")}, 0, {"(1)"}, 1},
  };
  for (const Case& c : cases) {
    const Laid out = lay(array(c.rows), c.before);
    EXPECT_EQ(out.counter, c.after) << c.name;
    std::vector<std::string> numbers;
    for (const Line& l : lines(out.layout)) {
      const size_t open = l.text.rfind('(');
      if (open != std::string::npos) numbers.push_back(l.text.substr(open));
    }
    EXPECT_EQ(numbers, c.numbers) << c.name;
  }

  // A row that holds only the mark shows a placeholder and its number; the
  // number's stop follows the mark.
  const Laid alone = lay(array({runs("#")}), 0);
  size_t hints = 0;
  for (const MItem& item : alone.layout.items) hints += std::holds_alternative<Hint>(item.value);
  // A placeholder is drawn as four outline strokes, each a hint of its own, so 4 means one
  // placeholder and no hint from the number.
  EXPECT_EQ(hints, 4u);
  const bool after_mark = std::any_of(alone.layout.slots.begin(), alone.layout.slots.end(), [](const Slot& s) {
    // The path names node 0 of the equation and its argument 0, the first row. Offset 1 is just
    // past the mark, which counts as one character.
    return s.path == std::vector<doc::MathStep>{{0, 0}} && s.off == 1;
  });
  EXPECT_TRUE(after_mark);

  // A literal mark is shown as text.
  const Laid literal_mark = lay(array({list({literal("a#")}), runs("b#")}), 0);
  EXPECT_NE(lines(literal_mark.layout).front().text.find('#'), std::string::npos);
}

TEST(MathNumber, NumbersOnlyInDisplayArrays) {
  // placement, nodes: no number, counter unchanged, the "#" shown.
  Laid inline_array = lay(array({runs("a#")}), 3, 400, Placement::Inline);
  EXPECT_EQ(inline_array.counter, 3u);
  doc::Math plain;
  plain.nodes = runs("a#");
  for (Placement p : {Placement::Display, Placement::Inline}) {
    const Laid out = lay(plain, 3, 400, p);
    EXPECT_EQ(out.counter, 3u);
    EXPECT_NE(lines(out.layout).at(0).text.find('#'), std::string::npos);
  }
  // Two nodes, one of them an array: not numbered.
  doc::Math two = array({runs("a#")});
  two.nodes.push_back(run("b"));
  EXPECT_EQ(lay(two, 0).counter, 0u);
  // The linear text is read as the layout reads it.
  EXPECT_EQ(numbered_rows(doc::Math{}, "a+b", Placement::Display), 0u);
}

TEST(MathNumber, WideArraysMoveLeftThenGrowPastTheLine) {
  std::string long_row;
  for (int i = 0; i < 12; ++i) long_row += "1+";
  long_row += "1#";
  const doc::Math eq = array({runs(long_row)});
  // The left edge of the array (its first glyph) and of the number ("(").
  const auto edges = [](const MathLayout& layout) {
    float left = 1e9f, open = 0;
    for (const Glyphs* g : test::glyph_items(layout.items)) {
      left = std::min(left, g->glyphs.front().x);
      if (g->text.starts_with("(")) open = g->glyphs.front().x;
    }
    return std::pair{left, open};
  };
  // With room the array is centred and the number ends at the margin.
  const Laid roomy = lay(eq, 0, 1000);
  const auto [left, open] = edges(roomy.layout);
  // Centring leaves equal space on both sides, so the array's width is the line less twice its
  // left edge. The number reaches the margin, so its width is the line less its start. With left
  // 440 and open 982, W is 120 and N is 18.
  const float W = 1000 - 2 * left, N = 1000 - open;
  ASSERT_GT(W, 50);
  ASSERT_GT(N, 5);
  // available ; array x ; total width (one em = 10 pt before the number)
  struct Case {
    const char* name;
    float available;
    float array_x;
    float total;
  };
  // In the first case W + 12 is left before the number, so an array ending one em before it starts
  // at 12 - 10 = 2; centred, it would start at (12 + N) / 2 and come too close. In the second the
  // same sum gives 5 - N - 10, below 0, so the array stays at 0 and the total is array, em and
  // number.
  const Case cases[] = {
      {"centring leaves less than an em: moved left", W + 10 + N + 2, 2, W + 10 + N + 2},
      {"no room at all: at 0, wider than the line", W + 5, 0, W + 10 + N},
  };
  for (const Case& c : cases) {
    const Laid out = lay(eq, 0, c.available);
    const auto [x, number_x] = edges(out.layout);
    EXPECT_NEAR(x, c.array_x, 0.05f) << c.name;
    EXPECT_NEAR(out.layout.width, c.total, 0.05f) << c.name;
    // Measured back from the total, not from the available width, since in the second case the
    // number ends beyond the line.
    EXPECT_NEAR(number_x, c.total - N, 0.05f) << c.name;
  }
}

TEST(MathNumber, FixtureDocumentNumbersRunThroughTheDocument) {
  // The running number each display equation starts with, as page layout
  // carries it, and the numbers the equations then show.
  std::ifstream in(BRIVEL_TEST_DATA "/numbered-equations.json");
  std::stringstream text;
  text << in.rdbuf();
  auto document = json::from_text<doc::Document>(text.str());
  ASSERT_TRUE(document) << document.error().message();
  std::vector<uint32_t> starts;
  std::vector<std::string> numbers;
  uint32_t counter = 0;
  for (const auto& block : document->body) {
    const doc::Paragraph* para = block->para();
    if (!para) continue;
    for (const doc::InlineObject& object : para->objects) {
      const auto* eq = std::get_if<doc::InlineObject::Equation>(&object.value);
      if (!eq) continue;
      const Placement placement = eq->display ? Placement::Display : Placement::Inline;
      starts.push_back(counter);
      const uint32_t before = counter;
      const Laid out = lay(eq->math, counter, 400, placement);
      counter = out.counter;
      EXPECT_EQ(counter, advance_counter(before, numbered_rows(eq->math, eq->linear, placement)));
      for (const Line& l : lines(out.layout)) {
        const size_t open = l.text.rfind('(');
        // The closing bracket at the end is required as well, because an equation may hold
        // brackets of its own: "f(x)=y" has a "(" but no number.
        if (open != std::string::npos && l.text.ends_with(")")) numbers.push_back(l.text.substr(open));
      }
    }
  }
  // The third equation starts at 2 and the next at 4, so it holds two numbered rows, (3) and (4).
  // The written (5.1) uses up 6, which is why the last number is (7).
  EXPECT_EQ(starts, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6}));
  EXPECT_EQ(numbers, (std::vector<std::string>{"(1)", "(2)", "(3)", "(4)", "(5)", "(5.1)", "(7)"}));
  EXPECT_EQ(counter, 7u);
}

}  // namespace
}  // namespace brivel::layout::math::number_test
