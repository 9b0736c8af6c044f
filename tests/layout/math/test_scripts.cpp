// Scripts and limits beside, over and under a base; n-ary operators and
// function names.

#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::layout::math::scripts_test {
namespace {

using test::Fixture;
using test::runs;
using namespace constant;

constexpr float EPS = 1e-3f;
constexpr MathStyle TEXT{};
constexpr MathStyle DISPLAY{true, false, false, 0};

float constant_at(Fixture f, const std::string& name, float s) {
  const auto& v = test::values(f);
  return v.constants.at(name) * s / v.upem;
}

fonts::math::MathTable& own_table(Ctx& ctx) {
  auto table = std::make_shared<fonts::math::MathTable>(**ctx.math);
  ctx.math = table;
  return *table;
}

// A box of the given extents marked by one rule at its origin, so that
// where it was put can be read back.
Bx marker(float width, float ascent, float descent, float italic = 0) {
  Bx b;
  b.width = width;
  b.ascent = ascent;
  b.descent = descent;
  b.italic = italic;
  b.items.emplace_back(Fill{0, 0, 0, 0, Rgb{}});
  return b;
}

// Where the n-th marker (in item order) landed.
std::pair<float, float> at(const Bx& box, size_t n) {
  size_t seen = 0;
  for (const MItem& item : box.items)
    if (const auto* f = std::get_if<Fill>(&item.value); f && f->w == 0 && seen++ == n) return {f->x, f->y};
  ADD_FAILURE() << "no marker " << n;
  return {0, 0};
}

TEST(MathAttach, ShiftsWithoutMathTable) {
  const Ctx ctx = test::context(Fixture::NoMath, 10);
  struct Case {
    const char* what;
    bool sub, sup;
    Ctx::GlyphBase glyph_base;
    float sub_ascent, sup_descent;
    float up, down;  // expected shifts
  };
  const Case cases[] = {
      // Constants alone: 3.6 up, 2 down.
      {"sup", false, true, Ctx::GlyphBase::Yes, 0, 0, 3.6f, 0},
      {"sub", true, false, Ctx::GlyphBase::Yes, 0, 0, 0, 2.0f},
      // A compound base of ascent 8 and descent 3 keeps its own minimums.
      {"sup compound", false, true, Ctx::GlyphBase::No, 0, 0, 8 - 2.5f, 0},
      {"sub compound", true, false, Ctx::GlyphBase::No, 0, 0, 0, 3 + 0.5f},
      // A superscript with a deep bottom: pushed above superscriptBottomMin.
      {"deep sup", false, true, Ctx::GlyphBase::Yes, 0, 3, 3 + 1.1f, 0},
      // Both, tall: the subscript goes down to the gap minimum, then both
      // move up to superscriptBottomMaxWithSubscript.
      {"both", true, true, Ctx::GlyphBase::Yes, 3, 3, 6.6f, 1.4f},
  };
  for (const Case& c : cases) {
    std::optional<Bx> sub, sup;
    if (c.sub) sub = marker(4, c.sub_ascent, 0);
    if (c.sup) sup = marker(5, 1, c.sup_descent);
    Bx base = marker(6, 8, 3, 1.5f);
    base.left = Cls::Op;
    base.right = Cls::Close;
    const Bx box = ctx.attach(std::move(base), std::move(sub), std::move(sup), TEXT, c.glyph_base);
    if (c.sup) {
      EXPECT_NEAR(at(box, 1).first, 6 + 1.5f, EPS) << c.what;  // past the italic correction
      EXPECT_NEAR(at(box, 1).second, c.up, EPS) << c.what;
    }
    if (c.sub) {
      const size_t n = c.sup ? 2 : 1;
      EXPECT_NEAR(at(box, n).first, 6, EPS) << c.what;  // under the slant
      EXPECT_NEAR(at(box, n).second, -c.down, EPS) << c.what;
    }
    const float reach = std::max(c.sup ? 6 + 1.5f + 5 : 0.0f, c.sub ? 6 + 4.0f : 0.0f);
    EXPECT_NEAR(box.width, reach + 0.5f, EPS) << c.what;
    EXPECT_EQ(box.italic, 0) << c.what;
    EXPECT_EQ(box.left, Cls::Op) << c.what;
    EXPECT_EQ(box.right, Cls::Close) << c.what;
  }
  // No scripts: the base as it is, italic 0, no space after.
  const Bx bare = ctx.attach(marker(6, 8, 3, 1.5f), std::nullopt, std::nullopt, TEXT, Ctx::GlyphBase::Yes);
  EXPECT_EQ(bare.width, 6);
  EXPECT_EQ(bare.ascent, 8);
  EXPECT_EQ(bare.descent, 3);
  EXPECT_EQ(bare.italic, 0);
  // A script that does not reach past the base adds no space.
  const Bx inside = ctx.attach(marker(6, 8, 3), marker(0, 1, 0), std::nullopt, TEXT, Ctx::GlyphBase::Yes);
  EXPECT_EQ(inside.width, 6);
  // A cramped superscript uses the cramped shift (0.29 s).
  const Bx cramped = ctx.attach(marker(6, 8, 3), std::nullopt, marker(5, 1, 0), MathStyle{false, true, false, 0},
                                Ctx::GlyphBase::Yes);
  EXPECT_NEAR(at(cramped, 1).second, 2.9f, EPS);
}

TEST(MathAttach, ScriptsOnAnItalicLetterAndPreScripts) {
  const Fixture f = Fixture::Termes;
  Ctx ctx = test::context(f, 10);
  doc::mnode::Script sc;
  sc.kind = doc::ScriptKind::SubSup;
  sc.base = runs("f");
  sc.sub = runs("1");
  sc.sup = runs("2");
  const Bx box = ctx.node(doc::MNode(sc), TEXT, 1);
  const Bx base = ctx.sub(0, runs("f"), TEXT, 2);
  const float italic = test::values(f).italics.at(0x1D453).second * 10 / test::values(f).upem;
  ASSERT_GT(italic, 0);
  EXPECT_NEAR(base.italic, italic, EPS);
  const auto g = test::glyph_items(box.items);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[1]->glyphs[0].x, base.width + italic, EPS);  // the superscript
  EXPECT_NEAR(g[2]->glyphs[0].x, base.width, EPS);           // the subscript
  EXPECT_GT(g[1]->glyphs[0].y, 0);
  EXPECT_LT(g[2]->glyphs[0].y, 0);

  // Pre-scripts: a base of width 0, so the wider script plus the space.
  sc.kind = doc::ScriptKind::Pre;
  const Bx pre = ctx.node(doc::MNode(sc), TEXT, 1);
  const Bx one = ctx.sub(1, runs("1"), TEXT.subscript(), 2);
  const Bx two = ctx.sub(2, runs("2"), TEXT.superscript(), 2);
  const float scripts = std::max(one.width, two.width) + constant_at(f, "SpaceAfterScript", 10);
  EXPECT_NEAR(test::glyph_items(pre.items).back()->glyphs[0].x, scripts, EPS);
  EXPECT_NEAR(pre.width, scripts + base.width, EPS);
}

TEST(MathLimits, CentredWithGapsAndBigOperatorMinimums) {
  const Ctx ctx = test::context(Fixture::NoMath, 10);
  for (const auto big : {Ctx::BigOperator::No, Ctx::BigOperator::Yes}) {
    for (const float italic : {0.0f, 2.0f}) {
      // A narrow base under a wide upper limit and over a narrow lower one.
      const Bx box = ctx.limits(marker(2, 5, 1), marker(3, 0.5f, 0.2f), marker(10, 2, 0.3f), italic, TEXT, big);
      EXPECT_EQ(box.width, 10);
      EXPECT_NEAR(at(box, 0).first, 4, EPS);  // the base centred
      const bool b = big == Ctx::BigOperator::Yes;
      // Gap minimum 1 above and below; with a big operator also the rise
      // 2 and drop 6 minimums.
      EXPECT_NEAR(at(box, 1).first, italic / 2, EPS);
      EXPECT_NEAR(at(box, 1).second, 5 + (b ? std::max(2.0f, 1.3f) : 1.3f), EPS);
      EXPECT_NEAR(at(box, 2).first, 3.5f - italic / 2, EPS);
      EXPECT_NEAR(at(box, 2).second, -(1 + (b ? 6.0f : 1.5f)), EPS);
      EXPECT_EQ(box.left, Cls::Ord);
    }
  }
  // Limit structures: hidden in neither, empty as a placeholder.
  Ctx dv = test::context(Fixture::DejaVu, 10);
  doc::mnode::Lim lim;
  lim.e = runs("lim");
  const Bx low = dv.node(doc::MNode(lim), TEXT, 1);
  const Bx base = dv.sub(0, runs("lim"), TEXT, 2);
  EXPECT_NEAR(low.width, base.width, EPS);
  EXPECT_EQ(std::count_if(low.items.begin(), low.items.end(),
                          [](const MItem& i) { return std::holds_alternative<Hint>(i.value); }),
            4);
}

// ---------------------------------------------------------------- n-ary operators

doc::MNode nary(char32_t c, doc::NodeList sub, doc::NodeList sup, doc::NodeList e, bool grow = false) {
  doc::mnode::Nary n;
  n.chr = c;
  n.sub = std::move(sub);
  n.sup = std::move(sup);
  n.e = std::move(e);
  n.grow = grow;
  return doc::MNode(std::move(n));
}

// The first glyph of the operator atom's items and the glyph items of its
// limits, in item order: the sign, then the lower and upper limits.
std::vector<const Glyphs*> parts(const Bx& atom) { return test::glyph_items(atom.items); }

TEST(MathNary, LimitPlacementByOperatorAndStyle) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  struct Case {
    char32_t chr;
    MathStyle style;
    bool above_below;
  };
  const Case cases[] = {
      {U'\u2211', DISPLAY, true},   // a sum in display style: above and below
      {U'\u222B', DISPLAY, false},  // an integral: scripts
      {U'\u2211', TEXT, false},     // inline: scripts
      {U'\u222B', TEXT, false},
  };
  for (const Case& c : cases) {
    const auto atoms = ctx.op_atoms(nary(c.chr, runs("0"), runs("1"), runs("x")), c.style, 1);
    ASSERT_EQ(atoms.size(), 2u);
    const Bx& op = atoms[0];
    EXPECT_EQ(op.left, Cls::Op);
    EXPECT_EQ(op.right, Cls::Op);
    const auto g = parts(op);
    ASSERT_EQ(g.size(), 3u);
    const Bx sign = ctx.glyph_id(ctx.face, ctx.math, g[0]->glyphs[0].id, g[0]->size, Rgb{});
    const float italic = sign.italic;
    if (c.above_below) {
      // Limits puts the upper limit first, then the lower one.
      const float lower_centre = g[2]->glyphs[0].x + ctx.sub(0, runs("0"), TEXT.subscript(), 2).width / 2;
      EXPECT_NEAR(lower_centre, op.width / 2 - italic / 2, 0.01f);
      EXPECT_LT(g[2]->glyphs[0].y, -sign.descent);
      EXPECT_GT(g[1]->glyphs[0].y, 0);
    } else {
      // The upper limit as a superscript at the sign's width; the lower at
      // width − italic.
      EXPECT_NEAR(g[1]->glyphs[0].x, sign.width, EPS) << uint32_t(c.chr);
      EXPECT_NEAR(g[2]->glyphs[0].x, std::max(sign.width - italic, 0.0f), EPS) << uint32_t(c.chr);
    }
    if (c.chr == U'\u222B' && !c.style.display) {
      EXPECT_GT(italic, 0);
    }
  }
  // lim_loc given wins over the operator's own default.
  doc::mnode::Nary integral;
  integral.chr = U'\u222B';
  integral.lim_loc = doc::LimLoc::UndOvr;
  integral.sub = runs("0");
  integral.sup_hide = true;
  const auto atoms = ctx.op_atoms(doc::MNode(integral), DISPLAY, 1);
  EXPECT_LT(parts(atoms[0])[1]->glyphs[0].y, -1);
}

TEST(MathNary, HiddenAndEmptyLimits) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  doc::mnode::Nary n;
  n.sub_hide = n.sup_hide = true;
  n.e = runs("k");
  const auto hidden = ctx.op_atoms(doc::MNode(n), TEXT, 1);
  const Bx sign = ctx.glyph_id(ctx.face, ctx.math, ctx.face->glyph_for(U'\u2211'), 10, Rgb{});
  // The centred operator, no space after it, no placeholders.
  EXPECT_NEAR(hidden[0].width, sign.width, EPS);
  EXPECT_TRUE(hidden[0].slots.empty());
  const float axis = constant_at(Fixture::DejaVu, "AxisHeight", 10);
  EXPECT_NEAR(parts(hidden[0])[0]->glyphs[0].y, axis - (sign.ascent - sign.descent) / 2, EPS);
  // Empty visible limits are placeholders with their own caret stops.
  n.sub_hide = n.sup_hide = false;
  const auto empty = ctx.op_atoms(doc::MNode(n), TEXT, 1);
  EXPECT_EQ(std::count_if(empty[0].items.begin(), empty[0].items.end(),
                          [](const MItem& i) { return std::holds_alternative<Hint>(i.value); }),
            8);
  EXPECT_EQ(empty[0].slots.size(), 2u);
  // Not an operator structure: nothing.
  EXPECT_TRUE(ctx.op_atoms(test::run("x"), TEXT, 1).empty());
}

TEST(MathNary, DisplaySizesAndGrow) {
  const uint32_t sum_glyph = test::context(Fixture::DejaVu).face->glyph_for(U'\u2211');
  const auto& vars = test::values(Fixture::DejaVu).vertical.at(0x2211).variants;
  ASSERT_EQ(vars.size(), 2u);
  struct Case {
    float min_height;  // displayOperatorMinHeight, design units
    uint32_t glyph;
    float size;
  };
  // Targets are min(height, 1.2 em) = at most 1200 units at upem 1000.
  const Case cases[] = {
      {1333, vars[0].first, 10 * std::clamp(1200 / vars[0].second, 0.6f, 1.5f)},  // nearest 1051, scaled
      {1100, vars[0].first, 10},                                                  // within 10 %: unchanged
      {1450, vars[0].first, 10 * 1200 / vars[0].second},
      {500, vars[0].first, 6},                                                    // clamped at 0.6
  };
  for (const Case& c : cases) {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    own_table(ctx).display_operator_min_height = c.min_height;
    doc::mnode::Nary n;
    n.sub_hide = n.sup_hide = true;
    n.e = runs("k");
    const auto atoms = ctx.op_atoms(doc::MNode(n), DISPLAY, 1);
    const Glyphs* g = parts(atoms[0])[0];
    EXPECT_EQ(g->glyphs[0].id, c.glyph) << c.min_height;
    EXPECT_NEAR(g->size, c.size, EPS) << c.min_height;
  }
  // Never scaled beyond 1.5.
  {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    auto& table = own_table(ctx);
    table.vertical[sum_glyph].variants = {{sum_glyph, 400}};
    doc::mnode::Nary n;
    n.sub_hide = n.sup_hide = true;
    n.e = runs("k");
    EXPECT_NEAR(parts(ctx.op_atoms(doc::MNode(n), DISPLAY, 1)[0])[0]->size, 15, EPS);
  }
  // grow: stretched to a body taller than the display minimum.
  {
    Ctx ctx = test::context(Fixture::DejaVu, 10);
    doc::mnode::Frac inner;
    inner.num = runs("1");
    inner.den = runs("2");
    doc::mnode::Frac f;
    f.num.push_back(doc::MNode(inner));
    f.den.push_back(doc::MNode(inner));
    doc::NodeList body;
    body.push_back(doc::MNode(f));
    doc::mnode::Nary n;
    n.chr = U'\u222B';
    n.grow = true;
    n.sub_hide = n.sup_hide = true;
    n.e = body;
    const auto atoms = ctx.op_atoms(doc::MNode(n), DISPLAY, 1);
    const float body_height = atoms[1].ascent + atoms[1].descent;
    ASSERT_GT(body_height, 13.33f);
    EXPECT_GE(atoms[0].ascent + atoms[0].descent, body_height - 0.1f);
    EXPECT_NE(parts(atoms[0])[0]->glyphs[0].id, ctx.face->glyph_for(U'\u222B'));
  }
  // Without a MATH table: the plain glyph at the level size, grow or not.
  {
    Ctx ctx = test::context(Fixture::NoMath, 10);
    doc::mnode::Nary n;
    n.grow = true;
    n.sub_hide = n.sup_hide = true;
    n.e = runs("1");
    const auto atoms = ctx.op_atoms(doc::MNode(n), DISPLAY, 1);
    EXPECT_NEAR(parts(atoms[0])[0]->size, 14, EPS);  // unmapped: shaped at 1.4 s in display
  }
}

TEST(MathNary, LowerLimitUnderTheSlantNeverLeftOfZero) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  const auto atoms = ctx.op_atoms(nary(U'\u222B', runs("0"), {}, runs("x")), TEXT, 1);
  const float italic = test::values(Fixture::DejaVu).italics.at(0x222B).second * 10 / 1000;
  const Bx sign = ctx.glyph_id(ctx.face, ctx.math, ctx.face->glyph_for(U'\u222B'), 10, Rgb{});
  const auto g = parts(atoms[0]);
  // Sign, then the upper limit's placeholder (hint), then the lower limit.
  EXPECT_NEAR(g.back()->glyphs[0].x, sign.width - italic, EPS);
  const Bx lower = ctx.sub(0, runs("0"), MathStyle{false, true, false, 1}, 2);
  EXPECT_GE(atoms[0].width, sign.width - italic + lower.width + constant_at(Fixture::DejaVu, "SpaceAfterScript", 10) -
                                EPS);
  // A huge italic correction: the limit starts at 0.
  own_table(ctx).italics[ctx.face->glyph_for(U'\u222B')] = 5000;
  const auto far = ctx.op_atoms(nary(U'\u222B', runs("0"), {}, runs("x")), TEXT, 1);
  EXPECT_EQ(parts(far[0]).back()->glyphs[0].x, 0);
}

TEST(MathNary, OperatorGlyphLikeItsModel) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  Bx rules;
  rules.items.emplace_back(Fill{0, 0, 1, 1, Rgb{}});
  rules.items.emplace_back(Stroke{});
  EXPECT_FALSE(ctx.op_glyph(rules, U'+', TEXT).has_value());
  Bx model = ctx.glyphs(ctx.face, ctx.math, ctx.face, "+", 12, 0, Rgb{200, 0, 0}, true, false);
  model.left = Cls::Bin;
  model.right = Cls::Ord;
  const auto plus = ctx.op_glyph(model, U'+', TEXT);
  ASSERT_TRUE(plus.has_value());
  EXPECT_FALSE(plus->glyph.has_value());
  EXPECT_EQ(plus->left, Cls::Bin);
  EXPECT_EQ(plus->right, Cls::Bin);
  const Glyphs* g = test::glyph_items(plus->items)[0];
  EXPECT_EQ(g->size, 12);
  EXPECT_EQ(g->color, (Rgb{200, 0, 0}));
  EXPECT_TRUE(g->synthetic_bold);
}

}  // namespace
}  // namespace brivel::layout::math::scripts_test
