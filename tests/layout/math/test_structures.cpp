// Fractions, radicals, delimited groups, group characters, bars, border
// boxes and accents: positions computed from the fixture fonts' MATH
// constants (expected/<font>.txt, as fontTools reads them) or from the
// fixed fractions of the size for the face without a MATH table.

#include "support.h"

#include <cmath>
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

namespace brivel::layout::math::structures_test {
namespace {

using test::Fixture;
using test::run;
using test::runs;
using namespace constant;

// Checks the geometry of built-up math by laying out a small node, laying out its arguments
// separately, and rebuilding the expected positions from their widths, ascents and descents.
// Values are in points with y growing upward from the baseline, and a filled rule's y is its lower
// edge. Expected constants are read through constant_at, while own_table gives a context a private
// table that a test alters before layout. The fills, strokes and glyph lists keep the box's item
// order, so tests that index them also fix the drawing order.
constexpr float EPS = 1e-3f;
constexpr MathStyle TEXT{};
constexpr MathStyle DISPLAY{true, false, false, 0};

// A MATH constant of the fixture font at size s (points).
float constant_at(Fixture f, const std::string& name, float s) {
  const auto& v = test::values(f);
  // The constants are in font units, so with 1000 units to the em a value of 250 at size 10 gives
  // 2.5 points. A misspelt name makes at() throw instead of yielding zero.
  return v.constants.at(name) * s / v.upem;
}

// The context's table, copied so that one test can change it.
fonts::math::MathTable& own_table(Ctx& ctx) {
  // The copy leaves the table shared with other holders untouched. It must be changed before
  // ctx.node runs, and constant_at does not see the change, so tests write altered values as
  // literals.
  auto table = std::make_shared<fonts::math::MathTable>(**ctx.math);
  ctx.math = table;
  // The reference stays usable because ctx.math now holds the copy; another call on the same
  // context would replace it.
  return *table;
}

// An argument laid out the way a structure lays it out.
Bx argument(Ctx& ctx, const doc::NodeList& list, MathStyle style) { return ctx.sub(0, list, style, 2); }

// The pointers point into box.items, so the box must outlive the result and its items must not be
// changed meanwhile.
std::vector<const Fill*> fills(const Bx& box) {
  std::vector<const Fill*> out;
  for (const MItem& item : box.items)
    if (const auto* f = std::get_if<Fill>(&item.value)) out.push_back(f);
  return out;
}

// Strokes are the strike lines of border boxes; fraction, radical and bar rules are fills. The
// lifetime rule is the same as for fills.
std::vector<const Stroke*> strokes(const Bx& box) {
  std::vector<const Stroke*> out;
  for (const MItem& item : box.items)
    if (const auto* s = std::get_if<Stroke>(&item.value)) out.push_back(s);
  return out;
}

// Both lists are taken by value and moved in, so a caller can pass a named list and still lay the
// same content out alone for comparison.
doc::MNode frac(doc::FracKind kind, doc::NodeList num, doc::NodeList den) {
  doc::mnode::Frac f;
  f.kind = kind;
  f.num = std::move(num);
  f.den = std::move(den);
  return doc::MNode(std::move(f));
}

// Wraps one node so that a structure can serve as the argument of another, which is how the tests
// obtain tall content.
doc::NodeList list_of(doc::MNode node) {
  doc::NodeList list;
  list.push_back(std::move(node));
  return list;
}

// A content of zero width that still has height.
doc::NodeList zero_width(std::string text) {
  doc::mnode::Phant p;
  p.show = true;
  // A rule as wide as this content would have no length, which lets the radical, overbar and
  // overline tests check that none is drawn while the height still counts.
  p.zero_wid = true;
  p.e = runs(std::move(text));
  return list_of(doc::MNode(std::move(p)));
}

// ---------------------------------------------------------------- fractions

TEST(MathFraction, BarWithoutMathTableAtTenPoints) {
  Ctx ctx = test::context(Fixture::NoMath, 10);
  const Bx box = ctx.node(frac(doc::FracKind::Bar, runs("1"), runs("2")), TEXT, 1);
  const Bx num = argument(ctx, runs("1"), TEXT.numerator());
  const Bx den = argument(ctx, runs("2"), TEXT.denominator());
  // Rule 0.5 on the axis 2.5; shifts at least 3.9 and 3.4; pads 0.8.
  const float up = std::max(3.9f, 0.4f + 0.25f + 2.5f + num.descent);
  // The clearance term is 0.4 + 0.25 - 2.5 = -1.85 plus the denominator's ascent, so it overrides
  // the 3.4 minimum only when that ascent exceeds 5.25. For the numerator the term is 3.15 plus
  // its descent, which must exceed 0.75 to matter.
  const float down = std::max(3.4f, 0.4f + 0.25f - 2.5f + den.ascent);
  EXPECT_GE(up, 3.9f);
  // The 1.6 is the 0.8 pad on both sides of the wider argument; the narrower one is centred in the
  // full width.
  const float width = std::max(num.width, den.width) + 1.6f;
  EXPECT_NEAR(box.width, width, EPS);
  const auto g = test::glyph_items(box.items);
  // Stops the test here if the glyph items are not the two expected, since the next lines index
  // them.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_NEAR(g[0]->glyphs[0].y, up, EPS);
  EXPECT_NEAR(g[1]->glyphs[0].y, -down, EPS);
  EXPECT_NEAR(g[0]->glyphs[0].x, (width - num.width) / 2, EPS);
  EXPECT_EQ(g[0]->size, 7.0f);  // numerator style: the next level
  const auto rule = fills(box);
  ASSERT_EQ(rule.size(), 1u);
  // The rule is inset by 0.4 at each end, half the pad, so it overhangs the wider argument by 0.4
  // on both sides.
  EXPECT_NEAR(rule[0]->x, 0.4f, EPS);
  EXPECT_NEAR(rule[0]->x + rule[0]->w, width - 0.4f, EPS);
  EXPECT_NEAR(rule[0]->h, 0.5f, EPS);
  EXPECT_NEAR(rule[0]->y, 2.25f, EPS);
  // The box reaches the higher of the numerator's top and the rule's top, the latter being 2.5 +
  // 0.25 = 2.75.
  EXPECT_NEAR(box.ascent, std::max(up + num.ascent, 2.75f), EPS);
  EXPECT_EQ(box.left, Cls::Ord);
  EXPECT_EQ(box.right, Cls::Ord);
  // A fraction does not count as a single glyph, so it offers no glyph data of its own to an
  // enclosing structure.
  EXPECT_FALSE(box.glyph.has_value());
}

TEST(MathFraction, ThinRuleDrawnAtTheMinimumButClearedAtItsOwnThickness) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  auto& t = own_table(ctx);
  t.constants[FRACTION_RULE_THICKNESS] = 10;  // 0.1 pt at 10 pt
  // With both shifts at zero the gap terms alone decide the positions, which makes the thickness
  // used for clearance visible.
  t.constants[FRACTION_NUMERATOR_SHIFT_UP] = 0;
  t.constants[FRACTION_DENOMINATOR_SHIFT_DOWN] = 0;
  const Bx box = ctx.node(frac(doc::FracKind::Bar, runs("1"), runs("2")), TEXT, 1);
  const Bx num = argument(ctx, runs("1"), TEXT.numerator());
  const Bx den = argument(ctx, runs("2"), TEXT.denominator());
  const float axis = constant_at(Fixture::DejaVu, "AxisHeight", 10);
  const float gn = constant_at(Fixture::DejaVu, "FractionNumeratorGapMin", 10);
  const float gd = constant_at(Fixture::DejaVu, "FractionDenominatorGapMin", 10);
  const auto g = test::glyph_items(box.items);
  // The clearance uses 0.05, half of the font's own 0.1 thickness. Using half of the drawn 0.4
  // would put the numerator 0.15 higher and fail.
  EXPECT_NEAR(g[0]->glyphs[0].y, gn + 0.05f + axis + num.descent, EPS);
  EXPECT_NEAR(g[1]->glyphs[0].y, -(gd + 0.05f - axis + den.ascent), EPS);
  const auto rule = fills(box);
  ASSERT_EQ(rule.size(), 1u);
  EXPECT_NEAR(rule[0]->h, 0.4f, EPS);
  // The drawn rule is still centred on the axis, so its lower edge lies half of 0.4 below it.
  EXPECT_NEAR(rule[0]->y, axis - 0.2f, EPS);
}

TEST(MathFraction, NoBarKeepsTheWidthAndCentresATightStack) {
  const Fixture f = Fixture::DejaVu;
  Ctx ctx = test::context(f, 10);
  // 800 units are 8 points at size 10, the figure used in the sums below.
  own_table(ctx).constants[STACK_GAP_MIN] = 800;  // a gap the shifts cannot give
  const Bx box = ctx.node(frac(doc::FracKind::NoBar, runs("3"), runs("4")), TEXT, 1);
  const Bx bar = ctx.node(frac(doc::FracKind::Bar, runs("3"), runs("4")), TEXT, 1);
  const Bx num = argument(ctx, runs("3"), TEXT.numerator());
  const Bx den = argument(ctx, runs("4"), TEXT.denominator());
  float up = constant_at(f, "StackTopShiftUp", 10), down = constant_at(f, "StackBottomShiftDown", 10);
  // The distance from the numerator's bottom to the denominator's top, whose baseline lies at
  // -down. It can be negative when the two would overlap.
  const float gap = (up - num.descent) - (den.ascent - down);
  ASSERT_LT(gap, 8.0f);
  // The shortfall is split evenly: a gap of 2 lacks 6, so both shifts grow by 3 and the gap
  // becomes exactly 8.
  up += (8.0f - gap) / 2;
  down += (8.0f - gap) / 2;
  EXPECT_TRUE(fills(box).empty());
  // Leaving out the rule does not leave out the side pads, so both kinds of fraction have equal
  // width.
  EXPECT_NEAR(box.width, bar.width, EPS);
  EXPECT_NEAR(box.width, std::max(num.width, den.width) + 1.6f, EPS);
  const auto g = test::glyph_items(box.items);
  EXPECT_NEAR(g[0]->glyphs[0].y, up, EPS);
  EXPECT_NEAR(g[1]->glyphs[0].y, -down, EPS);
  // The second baseline is already negative, so adding it to the denominator's ascent gives the
  // height of its top.
  EXPECT_NEAR((g[0]->glyphs[0].y - num.descent) - (den.ascent + g[1]->glyphs[0].y), 8.0f, EPS);
}

TEST(MathFraction, TallNumeratorDisplayAndScriptLevel) {
  // A tall numerator: its shift exceeds the constant by what the gap needs.
  {
    Ctx ctx = test::context(Fixture::NoMath, 10);
    doc::NodeList tall = list_of(frac(doc::FracKind::Bar, runs("1"), runs("2")));
    const Bx box = ctx.node(frac(doc::FracKind::Bar, tall, runs("3")), TEXT, 1);
    const Bx num = argument(ctx, tall, TEXT.numerator());
    const float up = 0.4f + 0.25f + 2.5f + num.descent;
    // Makes sure the clearance term wins here; otherwise the check below would pass on the minimum
    // shift alone.
    ASSERT_GT(up, 3.9f);
    // The first glyph belongs to the inner fraction, so its height within the numerator's own box
    // is added to the shift of that box.
    EXPECT_NEAR(test::glyph_items(box.items)[0]->glyphs[0].y, test::glyph_items(num.items)[0]->glyphs[0].y + up,
                EPS);
  }
  // Display style uses the display constants; a fraction in a superscript
  // uses the script size for all of them.
  for (const MathStyle style : {DISPLAY, TEXT.superscript()}) {
    const Fixture f = Fixture::DejaVu;
    Ctx ctx = test::context(f, 10);
    // The constants scale with the size of the style the fraction itself stands in, not with the
    // smaller size of its arguments.
    const float s = ctx.level_size(style);
    const Bx box = ctx.node(frac(doc::FracKind::Bar, runs("1"), runs("2")), style, 1);
    const Bx num = argument(ctx, runs("1"), style.numerator());
    const Bx den = argument(ctx, runs("2"), style.denominator());
    const auto K = [&](const char* name) { return constant_at(f, name, s); };
    const float t = K("FractionRuleThickness"), axis = K("AxisHeight");
    const bool d = style.display;
    // The shift is the larger of the font's constant and what keeps the gap. The axis is added for
    // the numerator and subtracted for the denominator, because the rule sits on the axis and not
    // on the baseline.
    const float up = std::max(K(d ? "FractionNumeratorDisplayStyleShiftUp" : "FractionNumeratorShiftUp"),
                              K(d ? "FractionNumDisplayStyleGapMin" : "FractionNumeratorGapMin") + t / 2 + axis +
                                  num.descent);
    const float down = std::max(K(d ? "FractionDenominatorDisplayStyleShiftDown" : "FractionDenominatorShiftDown"),
                                K(d ? "FractionDenomDisplayStyleGapMin" : "FractionDenominatorGapMin") + t / 2 -
                                    axis + den.ascent);
    const auto g = test::glyph_items(box.items);
    EXPECT_NEAR(g[0]->glyphs[0].y, up, EPS) << d;
    EXPECT_NEAR(g[1]->glyphs[0].y, -down, EPS) << d;
    // In display style the numerator stays at the full 10 points. In a superscript the fraction is
    // at level 1 and its numerator at level 2, hence 6.5.
    EXPECT_FLOAT_EQ(g[0]->size, d ? 10.0f : 10 * 0.65f);  // numerator one level further down
    const auto rule = fills(box);
    ASSERT_EQ(rule.size(), 1u);
    // The minimum applies to the drawn height only; the shifts above use half of the unclamped
    // thickness.
    EXPECT_NEAR(rule[0]->h, std::max(t, MIN_RULE), EPS);
    EXPECT_NEAR(rule[0]->x, 0.04f * s, EPS);
    EXPECT_NEAR(rule[0]->y, axis - std::max(t, MIN_RULE) / 2, EPS);
  }
}

TEST(MathFraction, SkewedLinearAndEmptyNumerator) {
  // A negative axis: the skewed numerator is raised by 0, not lowered.
  {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    // This puts the axis 3 points below the baseline at size 10, so a raise taken from the axis
    // would be negative without the clamp at 0.
    own_table(ctx).constants[AXIS_HEIGHT] = -300;
    const Bx box = ctx.node(frac(doc::FracKind::Skewed, runs("1"), runs("2")), TEXT, 1);
    const Bx num = argument(ctx, runs("1"), TEXT.superscript());
    const Bx den = argument(ctx, runs("2"), TEXT.subscript());
    // Half of the horizontal gap goes on either side of the slash: numerator, h, slash, h,
    // denominator. That is why the denominator's position contains 2 * h.
    const float h = constant_at(Fixture::DejaVu, "SkewedFractionHorizontalGap", 10) / 2;
    const float q = constant_at(Fixture::DejaVu, "SkewedFractionVerticalGap", 10);
    const auto g = test::glyph_items(box.items);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0]->glyphs[0].y, 0);
    EXPECT_EQ(g[1]->text, test::utf8(U"\u2044"));
    EXPECT_NEAR(g[1]->glyphs[0].x, h + num.width, EPS);
    EXPECT_EQ(g[1]->size, 10);  // the slash at the level size, no script form
    const float x_den = 2 * h + num.width + ctx.glyphs(ctx.face, ctx.math, ctx.face, test::utf8(U"\u2044"), 10, 0,
                                                       Rgb{}, false, false).width;
    EXPECT_NEAR(g[2]->glyphs[0].x, x_den, EPS);
    // The denominator is lowered by half the vertical gap, and the negative axis does not enter
    // into it.
    EXPECT_NEAR(g[2]->glyphs[0].y, -q / 2, EPS);
    EXPECT_NEAR(box.width, x_den + den.width, EPS);
  }
  // Linear: side by side, no shifts, no spacing; classes from the ends.
  {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    // The relation and the opening parenthesis have different classes, so the checks at the end
    // show which argument supplies which side of the box.
    const Bx box = ctx.node(frac(doc::FracKind::Linear, runs("="), runs("(")), TEXT, 1);
    const auto g = test::glyph_items(box.items);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[1]->text, "/");
    // The running sum of the pieces' natural widths at size 10 is where the next one must start.
    // Any spacing around the relation, or a reduced argument size, would break it.
    float x = 0;
    for (const Glyphs* item : g) {
      EXPECT_EQ(item->glyphs[0].y, 0);
      EXPECT_NEAR(item->glyphs[0].x, x, EPS);
      x += ctx.glyphs(ctx.face, ctx.math, ctx.face, item->text, 10, 0, Rgb{}, false, false).width;
    }
    EXPECT_NEAR(box.width, x, EPS);
    EXPECT_EQ(box.left, Cls::Rel);
    EXPECT_EQ(box.right, Cls::Open);
  }
  // An empty numerator is a placeholder in numerator style.
  {
    Ctx ctx = test::context(Fixture::NoMath, 10);
    const Bx box = ctx.node(frac(doc::FracKind::Bar, {}, runs("2")), TEXT, 1);
    const Bx den = argument(ctx, runs("2"), TEXT.denominator());
    // The placeholder is 0.66 of the numerator size 7, that is 4.62 wide, so the box is at least
    // 6.22 wide with its pads.
    EXPECT_NEAR(box.width, std::max(0.66f * 7, den.width) + 1.6f, EPS);
    const auto lines = std::count_if(box.items.begin(), box.items.end(),
                                     [](const MItem& i) { return std::holds_alternative<Hint>(i.value); });
    EXPECT_EQ(lines, 4);
  }
}

// ---------------------------------------------------------------- radicals

doc::MNode rad(doc::NodeList deg, doc::NodeList e, bool hide = false) {
  doc::mnode::Rad r;
  r.deg = std::move(deg);
  r.e = std::move(e);
  // The flag hides the degree separately from its content: the tests of a plain square root pass
  // an empty list and set it too.
  r.deg_hide = hide;
  return doc::MNode(std::move(r));
}

// The sign of a radical box: its glyph item whose text is empty or "√".
const Glyphs* sign_of(const Bx& box) {
  // Selects by text rather than position, since a visible degree is drawn before the sign. The
  // degree's item carries its digits as text and is passed over.
  for (const Glyphs* g : test::glyph_items(box.items))
    if (g->text.empty() || g->text == test::utf8(U"\u221A")) return g;
  return nullptr;
}

TEST(MathRadical, RuleGapAndSignInBothStyles) {
  for (const Fixture f : {Fixture::NoMath, Fixture::DejaVu}) {
    for (const MathStyle style : {TEXT, DISPLAY}) {
      Ctx ctx = test::context(f, 10);
      const Bx box = ctx.node(rad({}, runs("2"), true), style, 1);
      const Bx body = argument(ctx, runs("2"), style.cramped_style());
      const bool table = f != Fixture::NoMath;
      // The fallback is a fraction of the size, used for the face without a table: 0.05 becomes
      // 0.5 at size 10.
      const auto K = [&](const char* name, float fallback) {
        return table ? constant_at(f, name, 10) : fallback * 10;
      };
      const float t = std::max(K("RadicalRuleThickness", 0.05f), MIN_RULE);
      // The display gap is 0.15 × size without a MATH table.
      const float gap = style.display ? K("RadicalDisplayStyleVerticalGap", 0.15f) : K("RadicalVerticalGap", 0.05f);
      const Glyphs* sign = sign_of(box);
      ASSERT_NE(sign, nullptr);
      EXPECT_EQ(sign->glyphs[0].x, 0);  // hidden degree: the sign starts at 0
      // Measuring the sign's glyph as a box of its own gives its ascent, descent and width,
      // independent of where the radical put it.
      const Bx alone = ctx.glyph_id(ctx.face, ctx.math, sign->glyphs.back().id, 10, Rgb{});
      float sign_height = alone.ascent + alone.descent;
      float sign_top = sign->glyphs[0].y + alone.ascent;
      if (sign->glyphs.size() > 1) {  // an assembly stands on its first part's bottom
        sign_height = box.ascent;      // not reached for a one-digit radicand
      }
      // The height the sign has to cover: rule, gap and the whole radicand.
      const float target = t + gap + body.ascent + body.descent;
      const float excess = sign_height - target;
      // Half of any surplus height goes into the gap. With rule 0.5, gap 0.5, ascent 7 and descent
      // 0 the target is 8; a sign 10 high has 2 to spare, so the top is 9 instead of 8.
      const float top = t + body.ascent + gap + (excess > 0 ? excess / 2 : 0);
      const auto rule = fills(box);
      ASSERT_EQ(rule.size(), 1u);
      // The fill's y is its lower edge, one thickness below the top, so that rule and sign end at
      // the same height.
      EXPECT_NEAR(rule[0]->y, top - t, EPS) << int(f) << style.display;
      EXPECT_NEAR(rule[0]->h, t, EPS);
      // The rule starts at the sign's right edge and covers the radicand's width exactly, with no
      // overhang.
      EXPECT_NEAR(rule[0]->x, alone.width, EPS);
      EXPECT_NEAR(rule[0]->w, body.width, EPS);
      EXPECT_NEAR(sign_top, top, EPS);  // flush with the rule's top
      EXPECT_NEAR(box.width, alone.width + body.width, EPS);
      // The extra ascender raises the box without drawing.
      EXPECT_NEAR(box.ascent, std::max(top + K("RadicalExtraAscender", 0.05f), body.ascent), EPS);
      // Hidden degree: never laid out, so no caret stops of its own.
      EXPECT_TRUE(std::none_of(box.slots.begin(), box.slots.end(),
                               [](const Slot& s) { return s.path == std::vector<doc::MathStep>{{0, 0}}; }));
    }
  }
}

TEST(MathRadical, TallSignRaisesTheRuleByHalfTheSurplus) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  // A radicand of zero height: the smallest sign is taller than needed.
  const Bx box = ctx.node(rad({}, runs("-"), true), TEXT, 1);
  const Bx body = argument(ctx, runs("-"), TEXT.cramped_style());
  const float t = std::max(constant_at(Fixture::DejaVu, "RadicalRuleThickness", 10), MIN_RULE);
  const float gap = constant_at(Fixture::DejaVu, "RadicalVerticalGap", 10);
  const Glyphs* sign = sign_of(box);
  const Bx alone = ctx.glyph_id(ctx.face, ctx.math, sign->glyphs[0].id, 10, Rgb{});
  const float excess = alone.ascent + alone.descent - (t + gap + body.ascent + body.descent);
  // Without a real surplus the formula below would be tested only in its trivial form.
  ASSERT_GT(excess, 0);
  const float top = t + body.ascent + gap + excess / 2;
  EXPECT_NEAR(fills(box)[0]->y + t, top, EPS);
  EXPECT_NEAR(sign->glyphs[0].y + alone.ascent, top, EPS);

  // A tall radicand stretches the sign through its construction.
  doc::NodeList tall = list_of(frac(doc::FracKind::Bar, list_of(frac(doc::FracKind::Bar, runs("1"), runs("2"))),
                                    list_of(frac(doc::FracKind::Bar, runs("3"), runs("4")))));
  const Bx big = ctx.node(rad({}, tall, true), DISPLAY, 1);
  const Bx tall_body = argument(ctx, tall, DISPLAY.cramped_style());
  // A first glyph other than the plain one shows that a larger variant or an assembly was chosen.
  EXPECT_NE(sign_of(big)->glyphs[0].id, ctx.face->glyph_for(U'\u221A'));
  EXPECT_GE(big.ascent + big.descent, tall_body.ascent + tall_body.descent);

  // A radicand of zero width draws no rule.
  const Bx none = ctx.node(rad({}, zero_width("x"), true), TEXT, 1);
  EXPECT_TRUE(fills(none).empty());
}

TEST(MathRadical, DegreeKerns) {
  // A large negative kern after the degree: the sign would start left of 0
  // and is held at 0.
  {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    // The kern is -20 points at size 10, far more than the kern before the degree and one digit
    // can make up.
    own_table(ctx).constants[RADICAL_KERN_AFTER_DEGREE] = -2000;
    const Bx box = ctx.node(rad(runs("3"), runs("2")), TEXT, 1);
    const auto g = test::glyph_items(box.items);
    ASSERT_EQ(g.size(), 3u);
    const float before = constant_at(Fixture::DejaVu, "RadicalKernBeforeDegree", 10);
    const Bx degree = argument(ctx, runs("3"), TEXT.degree());
    ASSERT_LT(before + degree.width - 20, 0);
    EXPECT_NEAR(g[0]->glyphs[0].x, before, EPS);
    EXPECT_FLOAT_EQ(g[0]->size, 10 * 0.65f);  // the degree is at level 2
    EXPECT_EQ(sign_of(box)->glyphs[0].x, 0);
    // Raised to 55 % of the sign's height above its bottom.
    const Glyphs* sign = sign_of(box);
    const Bx alone = ctx.glyph_id(ctx.face, ctx.math, sign->glyphs[0].id, 10, Rgb{});
    // The sign's lowest point. A sign 10 high with its bottom at -2 puts the degree's baseline at
    // -2 + 5.5 = 3.5.
    const float bottom = sign->glyphs[0].y - alone.descent;
    EXPECT_NEAR(g[0]->glyphs[0].y, bottom + 0.55f * (alone.ascent + alone.descent), EPS);
  }
  // Without a table: 0.28 s before, −0.55 s after.
  {
    Ctx ctx = test::context(Fixture::NoMath, 20);
    const Bx box = ctx.node(rad(runs("3333"), runs("2")), TEXT, 1);
    const Bx degree = argument(ctx, runs("3333"), TEXT.degree());
    // At size 20 the kerns are 5.6 and -11, so the sign moves off 0 only when the degree is wider
    // than 5.4. Four digits are used to get there, and the assertion confirms it.
    const float x_sign = std::max(5.6f + degree.width - 11.0f, 0.0f);
    ASSERT_GT(x_sign, 0);
    EXPECT_NEAR(test::glyph_items(box.items)[0]->glyphs[0].x, 5.6f, EPS);
    EXPECT_NEAR(sign_of(box)->glyphs[0].x, x_sign, EPS);
  }
}

// ---------------------------------------------------------------- delimiters

doc::MNode delim(std::optional<char32_t> beg, std::optional<char32_t> end, std::optional<char32_t> sep,
                 std::vector<doc::NodeList> elems, bool grow = true) {
  // A side left as nullopt has no delimiter at all; it adds neither glyph nor width.
  doc::mnode::Delim d;
  d.beg = beg;
  d.end = end;
  d.sep = sep;
  d.grow = grow;
  d.elems = std::move(elems);
  return doc::MNode(std::move(d));
}

std::vector<std::string> texts(const Bx& box) {
  std::vector<std::string> out;
  for (const Glyphs* g : test::glyph_items(box.items)) out.push_back(g->text);
  return out;
}

TEST(MathDelimiter, PiecesSeparatorsAndClasses) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  // Short letters: the delimiters keep their natural size.
  const std::string a = test::utf8(U"\U0001D44E"), b = test::utf8(U"\U0001D450");
  // The expected texts list the pieces in drawing order. A side without a delimiter shows as Inner
  // in the expected class, whatever the content is.
  struct Case {
    std::optional<char32_t> beg, end, sep;
    size_t elements;
    std::vector<std::string> texts;
    Cls left, right;
  };
  const Case cases[] = {
      {U'(', U')', U'|', 2, {"(", a, "|", b, ")"}, Cls::Open, Cls::Close},
      {std::nullopt, U')', std::nullopt, 1, {a, ")"}, Cls::Inner, Cls::Close},
      {U'[', std::nullopt, U'|', 1, {"[", a}, Cls::Open, Cls::Inner},  // no separator after the last
      {U'(', U')', U'|', 0, {"(", ")"}, Cls::Open, Cls::Close},
  };
  for (const Case& c : cases) {
    std::vector<doc::NodeList> elems;
    // Plain letters come out as mathematical italic ones, so the expected texts hold those code
    // points and not the ASCII letters.
    if (c.elements > 0) elems.push_back(runs("a"));
    if (c.elements > 1) elems.push_back(runs("c"));
    const Bx box = ctx.node(delim(c.beg, c.end, c.sep, std::move(elems)), TEXT, 1);
    EXPECT_EQ(texts(box), c.texts);
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.right, c.right);
    // Side by side without spacing.
    float sum = 0;
    // The reference widths are taken at size 10 without stretching, so the sum also fails if a
    // delimiter or separator grows.
    for (const std::string& t : c.texts) sum += ctx.glyphs(ctx.face, ctx.math, ctx.face, t, 10, 0, Rgb{}, 0, 0).width;
    EXPECT_NEAR(box.width, sum, EPS);
  }
}

TEST(MathDelimiter, GrowsToTallContentOnTheAxis) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  doc::NodeList tall = list_of(frac(doc::FracKind::Bar, runs("1"), list_of(frac(doc::FracKind::Bar, runs("2"),
                                                                                  runs("3")))));
  std::vector<doc::NodeList> elems;
  elems.push_back(tall);
  const Bx grown = ctx.node(delim(U'(', std::nullopt, std::nullopt, elems), DISPLAY, 1);
  // Same content with growing turned off, which must leave the parenthesis at its plain glyph.
  const Bx fixed = ctx.node(delim(U'(', std::nullopt, std::nullopt, elems, false), DISPLAY, 1);
  const uint32_t paren = ctx.face->glyph_for(U'(');
  EXPECT_EQ(test::glyph_items(fixed.items)[0]->glyphs[0].id, paren);
  const Glyphs* g = test::glyph_items(grown.items)[0];
  EXPECT_NE(g->glyphs[0].id, paren);
  const Bx content = argument(ctx, tall, DISPLAY);
  const float axis = constant_at(Fixture::DejaVu, "AxisHeight", 10);
  // The delimiter is centred on the axis, so it needs twice the longer reach from there. With
  // ascent 9, descent 5 and axis 2.5 the reaches are 6.5 and 7.5, and the target is 15.
  const float target = 2 * std::max(content.ascent - axis, content.descent + axis);
  // For an assembly the first glyph is only one part, so its height and centre would say nothing
  // about the whole; only a single glyph is measured.
  if (g->glyphs.size() == 1) {
    const Bx alone = ctx.glyph_id(ctx.face, ctx.math, g->glyphs[0].id, 10, Rgb{});
    // A variant may fall short of the target by 2 % of the size, 0.2 points here, and still be
    // accepted.
    EXPECT_GE(alone.ascent + alone.descent + 0.01f, target - 0.02f * 10);
    // Centred on the axis.
    EXPECT_NEAR(g->glyphs[0].y + (alone.ascent - alone.descent) / 2, axis, EPS);
  }
}

// ---------------------------------------------------------------- group characters, bars, border boxes

TEST(MathGroupChar, WideCharacterWidensAndCentres) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  doc::mnode::GroupChr gc;
  gc.chr = U'\u23DE';
  gc.top = true;
  gc.e = runs("a");
  const Bx box = ctx.node(doc::MNode(gc), TEXT, 1);
  const Bx body = argument(ctx, runs("a"), TEXT);
  const auto g = test::glyph_items(box.items);
  ASSERT_EQ(g.size(), 2u);
  const Bx mark = ctx.glyph_id(ctx.face, ctx.math, g[1]->glyphs[0].id, 10, Rgb{});
  // The case needs a mark wider than the letter; then the box takes the mark's width and the
  // letter moves right by half the difference.
  ASSERT_GT(mark.width, body.width);
  EXPECT_NEAR(box.width, mark.width, EPS);
  EXPECT_NEAR(g[0]->glyphs[0].x, (mark.width - body.width) / 2, EPS);
  EXPECT_NEAR(g[1]->glyphs[0].x, 0, EPS);
  // Adding the mark's descent to its baseline puts its lowest point, not its baseline, at the gap
  // above the content.
  EXPECT_NEAR(g[1]->glyphs[0].y,
              body.ascent + constant_at(Fixture::DejaVu, "StretchStackGapAboveMin", 10) + mark.descent, EPS);
  // Over wide content the brace is an assembly as wide as the content.
  gc.e = runs("abcdefgh");
  const Bx wide = ctx.node(doc::MNode(gc), TEXT, 1);
  const Bx wide_body = argument(ctx, runs("abcdefgh"), TEXT);
  EXPECT_GE(wide.width, wide_body.width - 0.01f);
  // Below: under the content by the gap.
  gc.top = false;
  gc.e = runs("a");
  const Bx below = ctx.node(doc::MNode(gc), TEXT, 1);
  const auto gb = test::glyph_items(below.items);
  const Bx m2 = ctx.glyph_id(ctx.face, ctx.math, gb[1]->glyphs[0].id, 10, Rgb{});
  // Mirrored below: the mark's ascent is included so that its top lies one gap under the content's
  // lowest point.
  EXPECT_NEAR(gb[1]->glyphs[0].y,
              -(body.descent + constant_at(Fixture::DejaVu, "StretchStackGapBelowMin", 10) + m2.ascent), EPS);
}

TEST(MathBar, OverAndUnderWithoutMathTable) {
  Ctx ctx = test::context(Fixture::NoMath, 10);
  for (const bool top : {true, false}) {
    doc::mnode::Bar b;
    b.top = top;
    b.e = runs("2");
    const Bx box = ctx.node(doc::MNode(b), TEXT, 1);
    const Bx body = argument(ctx, runs("2"), TEXT);
    const auto rule = fills(box);
    ASSERT_EQ(rule.size(), 1u);
    EXPECT_NEAR(rule[0]->h, 0.5f, EPS);
    EXPECT_NEAR(rule[0]->w, body.width, EPS);
    if (top) {
      // The gap is 1.5, the rule 0.5 and the free room beyond it 0.5. Over an ascent of 7 the rule
      // spans 8.5 to 9 and the box reaches 9.5.
      EXPECT_NEAR(rule[0]->y, body.ascent + 1.5f, EPS);
      EXPECT_NEAR(box.ascent, body.ascent + 1.5f + 0.5f + 0.5f, EPS);
    } else {
      // Under the content the gap ends at the rule's top, so its lower edge lies a further 0.5
      // down.
      EXPECT_NEAR(rule[0]->y, -(body.descent + 1.5f + 0.5f), EPS);
      EXPECT_NEAR(box.descent, 0.5f + body.descent + 2.0f, EPS);
    }
    EXPECT_NEAR(box.width, body.width, EPS);
  }
  // An overbar on nothing draws no rule but keeps the room above.
  doc::mnode::Bar over;
  over.top = true;
  over.e = zero_width("2");
  const Bx empty = ctx.node(doc::MNode(over), TEXT, 1);
  const Bx body = argument(ctx, zero_width("2"), TEXT);
  EXPECT_TRUE(fills(empty).empty());
  // The 2.5 is the gap, the thickness and the extra room together, the same sum as for a bar that
  // is drawn.
  EXPECT_NEAR(empty.ascent, body.ascent + 2.5f, EPS);
}

// The wanted values are x, lower edge, width and height, in that order.
void expect_fill(const Fill& f, std::array<float, 4> want) {
  EXPECT_NEAR(f.x, want[0], EPS);
  EXPECT_NEAR(f.y, want[1], EPS);
  EXPECT_NEAR(f.w, want[2], EPS);
  EXPECT_NEAR(f.h, want[3], EPS);
}

// The wanted values are start x and y, then end x and y. Both ends are compared in order, so a
// line drawn in the opposite direction fails.
void expect_line(const Stroke& s, std::array<float, 4> want, float thickness) {
  EXPECT_NEAR(s.x0, want[0], EPS);
  EXPECT_NEAR(s.y0, want[1], EPS);
  EXPECT_NEAR(s.x1, want[2], EPS);
  EXPECT_NEAR(s.y1, want[3], EPS);
  EXPECT_NEAR(s.thickness, thickness, EPS);
  EXPECT_EQ(s.style, StrokeStyle::Solid);
}

TEST(MathBorderBox, FrameHiddenSidesAndStrikes) {
  Ctx ctx = test::context(Fixture::NoMath, 10);
  doc::mnode::BorderBox bb;
  bb.e = runs("2");
  const Bx body = argument(ctx, runs("2"), TEXT);
  const float t = 0.5f, p = 1.2f;
  // Padding and rule are counted on both sides: 2 * 1.2 + 2 * 0.5 makes the box 3.4 wider than its
  // content.
  const float width = body.width + 2 * p + 2 * t;
  const float top = body.ascent + p + t, bottom = -(body.descent + p + t);

  const Bx framed = ctx.node(doc::MNode(bb), TEXT, 1);
  const auto rules = fills(framed);
  ASSERT_EQ(rules.size(), 4u);
  // The order is top, bottom, left, right. All four run the full outer length and so overlap at
  // the corners.
  expect_fill(*rules[0], {0, top - t, width, t});
  expect_fill(*rules[1], {0, bottom, width, t});
  expect_fill(*rules[2], {0, bottom, t, top - bottom});
  expect_fill(*rules[3], {width - t, bottom, t, top - bottom});
  // The content starts inside the left rule and its padding, at 0.5 + 1.2 = 1.7.
  EXPECT_NEAR(test::glyph_items(framed.items)[0]->glyphs[0].x, t + p, EPS);

  // All sides hidden: nothing drawn, the frame's size kept.
  bb.hide = {true, true, true, true};
  const Bx hidden = ctx.node(doc::MNode(bb), TEXT, 1);
  EXPECT_TRUE(fills(hidden).empty());
  EXPECT_NEAR(hidden.width, width, EPS);
  EXPECT_NEAR(hidden.ascent, top, EPS);
  EXPECT_NEAR(hidden.descent, -bottom, EPS);

  // Strikes run corner to corner of the outer frame.
  bb.strike = {true, true, true, true};
  const Bx struck = ctx.node(doc::MNode(bb), TEXT, 1);
  const auto lines = strokes(struck);
  ASSERT_EQ(lines.size(), 4u);
  // The middle of the frame's height, since equal padding and rules above and below cancel. With
  // ascent 7 and descent 1 the frame spans 8.7 to -2.7 and its middle is 3.
  const float m = (body.ascent - body.descent) / 2;
  // The sides are still hidden from the step before, yet the strikes use the full frame size.
  // Their order is horizontal, vertical, rising diagonal, falling diagonal.
  expect_line(*lines[0], {0, m, width, m}, t);
  expect_line(*lines[1], {width / 2, bottom, width / 2, top}, t);
  expect_line(*lines[2], {0, bottom, width, top}, t);
  expect_line(*lines[3], {0, top, width, bottom}, t);
}

// ---------------------------------------------------------------- accents

doc::MNode acc(char32_t c, doc::NodeList e) {
  doc::mnode::Acc a;
  a.chr = c;
  a.e = std::move(e);
  return doc::MNode(std::move(a));
}

// The accent point of a lone accent glyph: the table's, else its ink centre.
float accent_point(const Ctx& ctx, uint32_t glyph, float s) {
  // The table's entry is in font units and takes precedence. The context must have a MATH table,
  // since it is read without a check.
  const auto it = (*ctx.math)->top_accents.find(glyph);
  if (it != (*ctx.math)->top_accents.end()) return it->second * s / ctx.upem;
  // The fallback takes the middle of the left and right ink edges, so the glyph must have an
  // outline.
  const auto b = fonts::math::glyph_bounds(*ctx.face, glyph);
  return ((*b)[0] + (*b)[2]) / 2 * s / ctx.upem;
}

TEST(MathAccent, AttachmentPointsAndHeight) {
  const Fixture f = Fixture::DejaVu;
  Ctx ctx = test::context(f, 10);
  const float abh = constant_at(f, "AccentBaseHeight", 10);
  const uint32_t hat = ctx.face->glyph_for(U'\u0302');
  ASSERT_NE(hat, 0u);
  const float xa = accent_point(ctx, hat, 10);
  // An italic f: the accent sits on the letter's own attachment point,
  // raised by what the letter is taller than the accent base height.
  {
    const Bx box = ctx.node(acc(U'\u0302', runs("f")), TEXT, 1);
    const Bx body = argument(ctx, runs("f"), TEXT.cramped_style());
    const auto g = test::glyph_items(box.items);
    ASSERT_EQ(g.size(), 2u);
    const float xb = test::values(f).accents.at(0x1D453).second * 10 / 1000;
    // Shifting the accent by the difference brings both attachment points together: a letter's at
    // 4 and an accent's at 1.5 give x = 2.5.
    EXPECT_NEAR(g[1]->glyphs[0].x, xb - xa, EPS);
    EXPECT_GT(std::fabs(xb - body.width / 2), 0.1f);  // not the advance centre
    // The accent is designed to sit over a base as high as the accent base height, so only the
    // excess raises it: an ascent of 7.5 over a height of 5.5 gives 2.
    EXPECT_NEAR(g[1]->glyphs[0].y, body.ascent - abh, EPS);
    EXPECT_NEAR(box.width, body.width, EPS);
    EXPECT_NEAR(box.italic, body.italic, EPS);
  }
  // A compound base: over its centre; a low base: not raised.
  {
    const Bx box = ctx.node(acc(U'\u0302', runs("ac")), TEXT, 1);
    const Bx body = argument(ctx, runs("ac"), TEXT.cramped_style());
    // Confirms the base is low, so that the zero below shows the raise being held at 0 instead of
    // turning negative.
    ASSERT_LT(body.ascent, abh);
    const auto g = test::glyph_items(box.items);
    // The base may consist of several glyph items, so the accent is taken as the last one drawn.
    EXPECT_NEAR(g.back()->glyphs[0].x, body.width / 2 - xa, EPS);
    EXPECT_EQ(g.back()->glyphs[0].y, 0);
  }
  // An overline accent: a rule, none over an empty-width base.
  {
    const Bx box = ctx.node(acc(U'\u0305', runs("a")), TEXT, 1);
    const Bx body = argument(ctx, runs("a"), TEXT.cramped_style());
    ASSERT_EQ(fills(box).size(), 1u);
    EXPECT_NEAR(fills(box)[0]->y, body.ascent + constant_at(f, "OverbarVerticalGap", 10), EPS);
    // Unlike an overbar, which keeps its room above an empty width, this accent leaves the base's
    // ascent unchanged.
    const Bx none = ctx.node(acc(U'\u0305', zero_width("a")), TEXT, 1);
    EXPECT_TRUE(fills(none).empty());
    EXPECT_NEAR(none.ascent, argument(ctx, zero_width("a"), TEXT.cramped_style()).ascent, EPS);
  }
}

TEST(MathAccent, StretchableAndWideAccents) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  const uint32_t brace = ctx.face->glyph_for(U'\u23DE');
  const auto ink = fonts::math::glyph_bounds(*ctx.face, brace);
  // The threshold is a base width of 1.2 times the brace's ink width, not its advance; below it
  // the accent is not stretched.
  const float aw = 1.2f * ((*ink)[2] - (*ink)[0]) * 10 / ctx.upem;
  // A base narrower than 1.2 × the ink keeps the natural accent, centred
  // rather than pushed left, and the box keeps the base's width.
  const Bx narrow_body = argument(ctx, runs("a"), TEXT.cramped_style());
  ASSERT_LT(narrow_body.width, aw);
  const Bx narrow = ctx.node(acc(U'\u23DE', runs("a")), TEXT, 1);
  const Glyphs* mark = test::glyph_items(narrow.items).back();
  EXPECT_EQ(mark->glyphs[0].id, brace);
  EXPECT_NEAR(narrow.width, narrow_body.width, EPS);
  const float natural = static_cast<float>(ctx.face->advance(brace)) * 10 / ctx.upem;
  const float dx = narrow_body.glyph->accent_x - accent_point(ctx, brace, 10);
  // A brace wider than the base whose attachment would start it left of 0 is centred instead. A
  // base of 5 under a brace of 9 puts it at -2, overhanging equally on both sides without widening
  // the box.
  if (natural > narrow_body.width && dx < 0) {
    EXPECT_NEAR(mark->glyphs[0].x, (narrow_body.width - natural) / 2, EPS);
  } else {
    EXPECT_NEAR(mark->glyphs[0].x, dx, EPS);
  }
  // A wider base stretches it.
  const Bx wide = ctx.node(acc(U'\u23DE', runs("abcdef")), TEXT, 1);
  // A different first glyph shows that a wider variant or an assembly replaced the plain brace.
  EXPECT_NE(test::glyph_items(wide.items).back()->glyphs[0].id, brace);
  // Not a stretchable accent: never widened.
  const Bx hat = ctx.node(acc(U'\u0302', runs("abcdef")), TEXT, 1);
  // The base is the same wide one that stretched the brace, so the difference comes from the
  // accent character and not from the width.
  EXPECT_EQ(test::glyph_items(hat.items).back()->glyphs[0].id, ctx.face->glyph_for(U'\u0302'));
}

}  // namespace
}  // namespace brivel::layout::math::structures_test
