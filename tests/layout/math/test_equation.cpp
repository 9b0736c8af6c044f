// The entry: an equation object becomes a MathLayout.

#include "doc/style/resolved.h"
#include "fonts/word.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivel::layout::math {
namespace {

using test::Fixture;

doc::ResolvedChar anchor(float size = 10) {
  doc::ResolvedChar props;
  props.size = size;
  return props;
}

MathLayout lay(const doc::Math& eq, std::string_view linear = "", const doc::ResolvedChar& props = anchor(),
               Placement placement = Placement::Inline, float width = 400, Fixture fixture = Fixture::DejaVu) {
  uint32_t counter = 0;
  MathLayout out = layout_equation_in(test::db(fixture), eq, linear, props, placement, width, doc::MathProps{}, counter);
  EXPECT_EQ(counter, 0u);
  // Never a slot without extents, never a negative extent.
  for (const Slot& s : out.slots) EXPECT_TRUE(s.up > 0 || s.down > 0);
  EXPECT_GE(out.width, 0);
  EXPECT_GE(out.ascent, 0);
  EXPECT_GE(out.descent, 0);
  return out;
}

doc::Math equation(doc::NodeList nodes) {
  doc::Math m;
  m.nodes = std::move(nodes);
  return m;
}

std::string shown_text(const MathLayout& layout) {
  std::string out;
  for (const Glyphs* g : test::glyph_items(layout.items)) out += g->text;
  return out;
}

TEST(MathEquation, LinearTextIsReadWhenTheEquationHasNoNodes) {
  const MathLayout parsed = lay(doc::Math{}, "a+b");
  EXPECT_EQ(shown_text(parsed), test::utf8(U"\U0001D44E+\U0001D44F"));
  // The same as the tree itself.
  EXPECT_EQ(parsed, lay(equation(test::runs("a+b"))));
  // Own nodes win over the linear text.
  EXPECT_EQ(shown_text(lay(equation(test::runs("x")), "a+b")), test::utf8(U"\U0001D465"));
}

TEST(MathEquation, EmptyEquationShowsThePrompt) {
  doc::Math empty;
  empty.linear = true;  // no nodes and shown linear: the linear text is not read
  const doc::ResolvedChar props = anchor(10);
  const MathLayout out = lay(empty, "a+b", props);
  ASSERT_FALSE(out.items.empty());
  for (const MItem& item : out.items) ASSERT_TRUE(std::holds_alternative<Hint>(item.value));
  const auto glyphs = test::glyph_items(out.items);
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0]->text, "Type an equation");
  EXPECT_EQ(glyphs[0]->color, (Rgb{128, 128, 128}));
  EXPECT_EQ(glyphs[0]->face, fonts::word::resolve_in(test::db(Fixture::DejaVu), props.font, false, false).face);
  EXPECT_EQ(glyphs[0]->size, 10);
  // Width and extents of the prompt, kept even where hints are not drawn.
  EXPECT_GT(out.width, 50);
  EXPECT_GT(out.ascent, 5);
  ASSERT_EQ(out.slots.size(), 1u);
  const Slot& s = out.slots[0];
  EXPECT_TRUE(s.path.empty());
  EXPECT_EQ(s.off, 0u);
  EXPECT_EQ(s.x, 0);
  EXPECT_FLOAT_EQ(s.up, std::max(out.ascent, 7.2f));
  EXPECT_FLOAT_EQ(s.down, std::max(out.descent, 2.2f));
}

TEST(MathEquation, SizeOfTheAnchor) {
  const struct {
    float size;
    doc::VertAlign align;
    float laid_out;
  } cases[] = {
      {20, doc::VertAlign::Superscript, 13},
      {20, doc::VertAlign::Subscript, 13},
      {20, doc::VertAlign::Baseline, 20},
      {2000, doc::VertAlign::Baseline, 1638},
      {0.5f, doc::VertAlign::Baseline, 1},
      {std::numeric_limits<float>::quiet_NaN(), doc::VertAlign::Baseline, 1},
  };
  for (const auto& c : cases) {
    doc::ResolvedChar props = anchor(c.size);
    props.vert_align = c.align;
    const MathLayout out = lay(equation(test::runs("x")), "", props);
    EXPECT_FLOAT_EQ(test::glyph_items(out.items)[0]->size, c.laid_out) << c.size;
  }
}

TEST(MathEquation, ColourOfTheAnchor) {
  doc::NodeList nodes = test::runs("a+b");
  doc::mnode::Frac f;  // its empty numerator is a placeholder: grey, whatever the colour
  f.den = test::runs("2");
  nodes.push_back(doc::MNode(f));
  doc::ResolvedChar props = anchor();
  props.color = doc::TextColor::of(Rgb{200, 0, 0});
  // The laid-out equations are kept in locals: the glyph list points into them.
  const auto coloured = lay(equation(nodes), "", props);
  for (const Glyphs* g : test::glyph_items(coloured.items)) EXPECT_EQ(g->color, (Rgb{200, 0, 0}));
  const auto plain = lay(equation(nodes));
  for (const Glyphs* g : test::glyph_items(plain.items)) EXPECT_EQ(g->color, (Rgb{0, 0, 0}));
}

TEST(MathEquation, ColourOfTheAnchorOnRules) {
  // A fraction bar, a radical's overbar and a bar: every rule drawn takes
  // the anchor's colour too, at any depth of editing hints.
  doc::mnode::Frac f;
  f.num = test::runs("1");
  f.den = test::runs("2");
  doc::mnode::Rad r;
  r.deg_hide = true;
  r.e = test::runs("x");
  doc::mnode::Bar b;
  b.top = true;
  b.e = test::runs("y");
  doc::NodeList nodes;
  nodes.push_back(doc::MNode(f));
  nodes.push_back(doc::MNode(r));
  nodes.push_back(doc::MNode(b));
  doc::ResolvedChar props = anchor();
  props.color = doc::TextColor::of(Rgb{200, 0, 0});
  size_t rules = 0;
  for (const MItem& item : lay(equation(nodes), "", props).items) {
    const MItem* at = &item;
    while (const auto* h = std::get_if<Hint>(&at->value)) at = h->item.get();
    if (const auto* fill = std::get_if<Fill>(&at->value)) {
      EXPECT_EQ(fill->color, (Rgb{200, 0, 0}));
      ++rules;
    } else if (const auto* stroke = std::get_if<Stroke>(&at->value)) {
      if (stroke->style == StrokeStyle::Placeholder) continue;
      EXPECT_EQ(stroke->color, (Rgb{200, 0, 0}));
      ++rules;
    }
  }
  EXPECT_GE(rules, 3u);  // the fraction bar, the radical's overbar, the bar
}

TEST(MathEquation, InlineAndDisplay) {
  // "a + b" at level 0: medium spaces around "+", in text and display style.
  // An inline equation never breaks, however narrow the line; a display
  // one is given room here (breaking is tested on its own).
  for (Placement placement : {Placement::Inline, Placement::Display}) {
    const float width = placement == Placement::Inline ? 12 : 400;
    const MathLayout out = lay(equation(test::runs("a+b")), "", anchor(18), placement, width);
    const auto glyphs = test::glyph_items(out.items);
    ASSERT_EQ(glyphs.size(), 3u);
    const Ctx ctx = test::context(Fixture::DejaVu, 18);
    const float a = ctx.glyphs(ctx.face, ctx.math, ctx.face, test::utf8(U"\U0001D44E"), 18, 0, Rgb{}, false, false).width;
    EXPECT_NEAR(glyphs[1]->glyphs[0].x, a + 4, 1e-3);  // 4/18 em at 18 pt
    EXPECT_EQ(out.slots.front().off, 0u);
  }
  // A lone box in display style, far wider than the line: one line.
  const MathLayout wide = lay(equation(test::runs("abcdefghijklmnop")), "", anchor(), Placement::Display, 12);
  EXPECT_GT(wide.width, 12);
  // Non-finite available width counts as 0.
  lay(equation(test::runs("a+b")), "", anchor(), Placement::Display, std::numeric_limits<float>::infinity());
}

TEST(MathEquation, TopLevelCaretExtents) {
  const MathLayout out = lay(equation(test::runs("-")), "", anchor(10));
  for (const Slot& s : out.slots) {
    EXPECT_FLOAT_EQ(s.up, std::max(out.ascent, 7.2f) - s.y);
    EXPECT_FLOAT_EQ(s.down, std::max(out.descent, 2.2f) + s.y);
  }
}

TEST(MathEquation, WithoutMathTableTheFallbackFractions) {
  doc::NodeList nodes = test::runs("x");
  doc::mnode::Script sup;
  sup.base = test::runs("e");
  sup.sup = test::runs("2");
  nodes.push_back(doc::MNode(sup));
  const MathLayout out = lay(equation(nodes), "", anchor(10), Placement::Inline, 400, Fixture::NoMath);
  const auto glyphs = test::glyph_items(out.items);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0]->face->family, "DejaVu Serif");
  EXPECT_TRUE(glyphs[0]->synthetic_italic);  // no italic math letters in a text face
  EXPECT_FLOAT_EQ(glyphs[2]->size, 7);       // the superscript at 0.70
}

}  // namespace
}  // namespace brivel::layout::math
