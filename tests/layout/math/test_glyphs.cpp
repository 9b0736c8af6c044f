// Math glyphs and stretchy constructions, checked against the fixture
// fonts' values as fontTools and hb-shape give them.

#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivel::layout::math {
namespace {

using test::Fixture;

// Absolute tolerance for positions and widths, which are products of float scales. Ink extents and
// assembled positions are compared more loosely, at 0.01.
constexpr float EPS = 1e-3f;

// Any name but "termes" selects DejaVu, so a further font in the shaping data needs its own branch
// here, or its cases would be shaped with the DejaVu face.
Fixture fixture_named(const std::string& name) { return name == "termes" ? Fixture::Termes : Fixture::DejaVu; }

TEST(MathLevels, ScalesFromTheTableOrTheFallback) {
  for (Fixture f : {Fixture::DejaVu, Fixture::Termes}) {
    const Ctx ctx = test::context(f, 10);
    const auto& v = test::values(f);
    EXPECT_FLOAT_EQ(ctx.scale(0), 1);
    // The table holds whole percentages while scale() returns a factor, hence the division by 100.
    EXPECT_FLOAT_EQ(ctx.scale(1), v.constants.at("ScriptPercentScaleDown") / 100);
    EXPECT_FLOAT_EQ(ctx.scale(2), v.constants.at("ScriptScriptPercentScaleDown") / 100);
    EXPECT_FLOAT_EQ(ctx.level_size({false, false, false, 1}), 10 * v.constants.at("ScriptPercentScaleDown") / 100);
    // k() multiplies three things: the base size, the scale of the style's level and the constant
    // in em. The 0.25 is the fallback in em, which counts only when there is no table: in the last
    // check of the NoMath context below, 10 × 0.7 × 0.25 gives 1.75 pt.
    EXPECT_NEAR(ctx.k(constant::AXIS_HEIGHT, 0.25f, {false, false, false, 2}),
                10 * v.constants.at("ScriptScriptPercentScaleDown") / 100 * v.constants.at("AxisHeight") / v.upem,
                EPS);
  }
  const Ctx plain = test::context(Fixture::NoMath, 10);
  EXPECT_FALSE(plain.math.has_value());
  EXPECT_FLOAT_EQ(plain.scale(1), 0.70f);
  EXPECT_FLOAT_EQ(plain.scale(2), 0.50f);
  EXPECT_FLOAT_EQ(plain.k(constant::AXIS_HEIGHT, 0.25f, {false, false, false, 1}), 10 * 0.7f * 0.25f);

  // Percentages outside their ranges fall back to 70 and 50.
  Ctx odd = test::context(Fixture::DejaVu, 10);
  auto table = std::make_shared<fonts::math::MathTable>(**odd.math);
  // The first dereference opens the optional, the second the pointer. The table is copied so that
  // the edits below stay out of the fixture's own table, which other contexts may read.
  table->script_percent_scale_down = 29;
  table->script_script_percent_scale_down = 101;
  odd.math = table;
  EXPECT_FLOAT_EQ(odd.scale(1), 0.70f);
  EXPECT_FLOAT_EQ(odd.scale(2), 0.50f);
  // The context holds the same table object through its pointer, so these edits take effect
  // without assigning it again; scale() must therefore read the table at each call. 30 is accepted
  // where 29 was refused, which pins the lower limit of the first percentage.
  table->script_percent_scale_down = 30;
  table->script_script_percent_scale_down = 20;
  EXPECT_FLOAT_EQ(odd.scale(1), 0.30f);
  EXPECT_FLOAT_EQ(odd.scale(2), 0.20f);
}

TEST(MathGlyphs, GlyphIdsAndAdvancesAtEachLevelEqualHbShape) {
  // expected/shaping.txt: hb-shape --script=math --features=ssty=N.
  ASSERT_FALSE(test::shape_cases().empty());
  for (const test::ShapeCase& c : test::shape_cases()) {
    const Fixture f = fixture_named(c.font);
    const Ctx ctx = test::context(f, 12);
    // The expected advances and offsets are in design units. The size passed to glyphs() is the
    // final one, so the level only picks the ssty alternates and doesn't shrink the 12 pt again.
    const float scale = 12 / test::values(f).upem;
    const std::string text = test::utf8(c.chars);
    const Bx box = ctx.glyphs(ctx.face, ctx.math, ctx.face, text, 12, c.level, Rgb{1, 2, 3}, false, false);
    const auto items = test::glyph_items(box.items);
    ASSERT_EQ(items.size(), 1u) << c.font << " " << text;
    const Glyphs& g = *items[0];
    ASSERT_EQ(g.glyphs.size(), c.glyphs.size()) << c.font << " " << text;
    // The pen adds up advances only. An offset moves its own glyph and must not carry over to the
    // next one, so it is added to the expected x but never to the pen.
    float pen = 0;
    for (size_t i = 0; i < g.glyphs.size(); ++i) {
      EXPECT_EQ(g.glyphs[i].id, c.glyphs[i].glyph) << c.font << " level " << int(c.level) << " " << text;
      EXPECT_NEAR(g.glyphs[i].x, pen + c.glyphs[i].x_offset * scale, EPS);
      EXPECT_NEAR(g.glyphs[i].y, c.glyphs[i].y_offset * scale, EPS);
      pen += c.glyphs[i].advance * scale;
    }
    EXPECT_NEAR(box.width, pen, EPS);
    EXPECT_EQ(g.text, text);
    EXPECT_EQ(g.size, 12);
    EXPECT_EQ(g.color, (Rgb{1, 2, 3}));
    // The single-glyph record depends on the number of glyphs after shaping, not on the number of
    // characters: several characters shaped into one glyph still have it.
    EXPECT_EQ(box.glyph.has_value(), c.glyphs.size() == 1);
  }
}

TEST(MathGlyphs, ScriptAlternatesOnlyAtLevelsOneAndTwo) {
  const Ctx ctx = test::context(Fixture::DejaVu, 10);
  // Everything but the level is held constant, so a different glyph id can only come from the
  // script alternates.
  const auto id_at = [&](uint8_t level) {
    const Bx b = ctx.glyphs(ctx.face, ctx.math, ctx.face, "2", 10, level, Rgb{}, false, false);
    return test::glyph_items(b.items)[0]->glyphs[0].id;
  };
  EXPECT_NE(id_at(0), id_at(1));
  EXPECT_NE(id_at(1), id_at(2));
  // A delimiter never takes them, whatever its level.
  const Bx d = ctx.delimiter(U'(', 0, 0, MathStyle{false, false, false, 2}, Ctx::Grow::Fixed, Ctx::Centre::Axis);
  // The style is at level 2, where the digit above does change its glyph, yet the id must equal
  // the plain character mapping.
  EXPECT_EQ(test::glyph_items(d.items)[0]->glyphs[0].id, ctx.face->glyph_for(U'('));
}

TEST(MathGlyphs, InkCaretsItalicAndAccentPoint) {
  const Fixture f = Fixture::Termes;
  const Ctx ctx = test::context(f, 10);
  const auto& v = test::values(f);
  const float scale = 10 / v.upem;
  // 𝑓 has an italics correction and a top accent point in Termes.
  const auto [gid, italic] = v.italics.at(0x1D453);
  // The last argument asks for a synthetic slant, as the flag checked below shows. The slant is
  // only recorded on the item: italic correction, accent point and ink must still be those of the
  // upright outline.
  const Bx b = ctx.glyphs(ctx.face, ctx.math, ctx.face, test::utf8(U"\U0001D453"), 10, 0, Rgb{}, false, true);
  ASSERT_TRUE(b.glyph.has_value());
  EXPECT_EQ(b.glyph->glyph_id, gid);
  EXPECT_NEAR(b.italic, italic * scale, EPS);
  EXPECT_NEAR(b.glyph->accent_x, v.accents.at(0x1D453).second * scale, EPS);
  // The bounds are indexed x min, y min, x max, y max with y up. Descent is positive below the
  // baseline, so y min changes sign.
  const auto& ink = *v.glyphs.at(gid).bounds;
  EXPECT_NEAR(b.ascent, ink[3] * scale, 0.01f);
  EXPECT_NEAR(b.descent, -ink[1] * scale, 0.01f);
  EXPECT_TRUE(test::glyph_items(b.items)[0]->synthetic_italic);
  ASSERT_EQ(b.carets.size(), 2u);
  EXPECT_EQ(b.carets[0], 0);
  EXPECT_EQ(b.carets[1], b.width);

  // Without a table no italic correction; the accent point is the ink centre.
  const Ctx plain = test::context(Fixture::NoMath, 10);
  const Bx x = plain.glyphs(plain.face, plain.math, plain.face, "x", 10, 0, Rgb{}, false, false);
  EXPECT_EQ(x.italic, 0);
  // The expected accent point is the middle of the ink, (x min + x max) / 2, and not half the
  // advance; the two differ when the side bearings are unequal.
  const auto bounds = fonts::math::glyph_bounds(*plain.face, x.glyph->glyph_id);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_NEAR(x.glyph->accent_x, ((*bounds)[0] + (*bounds)[2]) / 2 * 10 / plain.face->units_per_em, EPS);

  // A glyph shaped with another face takes no italic correction.
  const Bx other = ctx.glyphs(ctx.face, ctx.math, plain.face, test::utf8(U"f"), 10, 0, Rgb{}, false, false);
  // Glyph ids mean something only within their own face, so looking up this id in the math face's
  // table would return the correction of an unrelated glyph.
  EXPECT_EQ(other.italic, 0);
}

TEST(MathGlyphs, EmptyAndSeveralGlyphs) {
  const Ctx ctx = test::context(Fixture::DejaVu, 10);
  const Bx empty = ctx.glyphs(ctx.face, ctx.math, ctx.face, "", 10, 0, Rgb{}, false, false);
  EXPECT_TRUE(empty.items.empty());
  EXPECT_EQ(empty.width, 0);
  // Text of n characters has n + 1 carets, so empty text still has one, at 0. The braces build a
  // list holding the value 0, not an empty vector.
  EXPECT_EQ(empty.carets, std::vector<float>{0});
  EXPECT_FALSE(empty.glyph.has_value());

  const Bx two = ctx.glyphs(ctx.face, ctx.math, ctx.face, test::utf8(U"\U0001D44E\U0001D44F"), 10, 0, Rgb{}, false,
                            false);
  EXPECT_FALSE(two.glyph.has_value());  // a compound base for scripts and accents
  ASSERT_EQ(two.carets.size(), 3u);
  EXPECT_EQ(two.carets[0], 0);
  // The inner caret stands at the origin of the second glyph, so it follows the shaped advances.
  EXPECT_NEAR(two.carets[1], test::glyph_items(two.items)[0]->glyphs[1].x, EPS);
  EXPECT_EQ(two.carets[2], two.width);
}

TEST(MathGlyphs, OneGlyphById) {
  const Fixture f = Fixture::DejaVu;
  const Ctx ctx = test::context(f, 20);
  const auto& v = test::values(f);
  // Larger variants are reached by glyph id rather than through a character, so the box has no
  // text, no carets and no single-glyph record, as checked at the end.
  const uint32_t gid = v.vertical.at(U'(').variants[3].first;
  const Bx b = ctx.glyph_id(ctx.face, ctx.math, gid, 20, Rgb{200, 0, 0});
  const float e = 20 / v.upem;
  EXPECT_NEAR(b.width, v.glyphs.at(gid).advance * e, EPS);
  EXPECT_NEAR(b.ascent, (*v.glyphs.at(gid).bounds)[3] * e, 0.01f);
  EXPECT_NEAR(b.descent, -(*v.glyphs.at(gid).bounds)[1] * e, 0.01f);
  const Glyphs& g = *test::glyph_items(b.items)[0];
  EXPECT_EQ(g.glyphs[0].id, gid);
  EXPECT_EQ(g.glyphs[0].x, 0);
  EXPECT_TRUE(g.text.empty());
  EXPECT_EQ(g.color, (Rgb{200, 0, 0}));
  EXPECT_FALSE(b.glyph.has_value());
  EXPECT_TRUE(b.carets.empty());
}

// The expected assembly of a construction for a target, computed here
// from fontTools' values: part glyphs and their offsets in design units.
std::vector<std::pair<uint32_t, float>> expected_assembly(const test::ExpectedConstruction& c, float m, float goal,
                                                          uint32_t* repeats_out = nullptr) {
  // p counts the fixed parts and q the extenders, with their summed advances in fixed and ext. One
  // repetition adds every extender once, so r repetitions give p + r × q parts and one joint
  // fewer.
  float fixed = 0, ext = 0;
  int p = 0, q = 0;
  for (const auto& part : c.parts) (part.extender ? (ext += part.full_advance, ++q) : (fixed += part.full_advance, ++p));
  uint32_t r = 0;
  if (q > 0) {
    // Takes the fewest repetitions whose length at the minimum overlap m reaches the goal, or 100
    // if none below that does. With fixed parts of 100 and 100, an extender of 50, m = 10 and a
    // goal of 220, r = 0 gives 190 and r = 1 gives 230, so r is 1. The max() keeps zero parts from
    // counting as minus one joint.
    r = 100;
    for (uint32_t i = 0; i < 100; ++i)
      if (fixed + i * ext - m * std::max(p + int(i) * q - 1, 0) >= goal) {
        r = i;
        break;
      }
  }
  if (repeats_out) *repeats_out = r;
  // Copies of an extender stand next to each other at its place in the part list, so the order of
  // the parts is kept.
  std::vector<const fonts::math::GlyphPart*> parts;
  for (const auto& part : c.parts)
    for (uint32_t i = 0; i < (part.extender ? r : 1); ++i) parts.push_back(&part);
  float full = 0;
  for (auto* part : parts) full += part->full_advance;
  const float n = float(parts.size());
  // The length beyond the goal is shared equally among the n - 1 joints as extra overlap. In the
  // example above, 230 - 220 leaves 10 over two joints, so 15 is wanted at each. A goal out of
  // reach leaves the overlap at m, and a lone part has no joint to divide by.
  const float wanted = parts.size() == 1 ? m : m + std::max(full - m * (n - 1) - goal, 0.0f) / (n - 1);
  std::vector<std::pair<uint32_t, float>> out;
  float pos = 0;
  // Each part starts one full advance after the previous one, less their overlap. The overlap is
  // capped by the shorter of the two facing connectors but never falls below m: with connectors of
  // 10, the wanted 15 becomes 10 and the assembly stays 230 long.
  for (size_t k = 0; k < parts.size(); ++k) {
    out.emplace_back(parts[k]->glyph, pos);
    if (k + 1 < parts.size())
      pos += parts[k]->full_advance -
             std::min(wanted, std::max(m, std::min(parts[k]->end_connector, parts[k + 1]->start_connector)));
  }
  return out;
}

TEST(MathStretch, VariantsOfTheFixtureFonts) {
  for (Fixture f : {Fixture::DejaVu, Fixture::Termes}) {
    const Ctx ctx = test::context(f, 10);
    const auto& v = test::values(f);
    // At a font size of one em in points a design unit is one point exactly.
    const float em = v.upem;
    for (char32_t ch : {U'(', U'[', U'{', U'|'}) {
      const auto& c = v.vertical.at(ch);
      const Construction& table = ctx.math.value()->vertical.at(c.glyph);
      const auto first_id = [&](float target) {
        // An empty result is mapped to id 0, so a failed stretch shows up as a wrong id instead of
        // dereferencing nothing.
        const auto got = ctx.stretch(table, v.min_connector_overlap, target, em, Direction::Vertical);
        return got ? test::glyph_items(got->items)[0]->glyphs[0].id : 0u;
      };
      for (size_t i = 0; i < c.variants.size(); ++i) {
        const float advance = c.variants[i].second;
        // A variant exactly one design unit short of the target is accepted.
        EXPECT_EQ(first_id(advance + 1), c.variants[i].first) << std::hex << uint32_t(ch) << std::dec << " " << i;
        if (i + 1 < c.variants.size()) {
          // Half a unit past the tolerance moves on to the next variant: an advance of 1000 serves
          // a target of 1001 but not 1001.5. The largest variant is left out because no variant
          // follows it.
          EXPECT_EQ(first_id(advance + 1.5f), c.variants[i + 1].first);
        }
      }
    }
  }
}

TEST(MathStretch, AssembliesOfTheFixtureFonts) {
  for (Fixture f : {Fixture::DejaVu, Fixture::Termes}) {
    const Ctx ctx = test::context(f, 10);
    const auto& v = test::values(f);
    const float e = 10 / v.upem;
    const float m = v.min_connector_overlap;
    for (char32_t ch : {U'(', U'{', U'|'}) {
      const auto& c = v.vertical.at(ch);
      // The expected values are keyed by character, the loaded table by glyph id; c.glyph links
      // the two.
      const Construction& table = ctx.math.value()->vertical.at(c.glyph);
      // The first goal lies 10 units above the largest variant, beyond the one-unit tolerance, so
      // parts have to be used. Goals are in design units here and in expected_assembly(), and are
      // multiplied by e only for stretch().
      for (float goal : {c.variants.back().second + 10, 4000.0f, 9000.0f}) {
        const auto got = ctx.stretch(table, m, goal * e, 10, Direction::Vertical);
        ASSERT_TRUE(got.has_value());
        const auto want = expected_assembly(c, m, goal);
        const Glyphs& g = *test::glyph_items(got->items)[0];
        ASSERT_EQ(g.glyphs.size(), want.size()) << std::hex << uint32_t(ch) << std::dec << " " << goal;
        float widest = 0;
        for (size_t k = 0; k < want.size(); ++k) {
          EXPECT_EQ(g.glyphs[k].id, want[k].first);
          const auto& glyph = v.glyphs.at(want[k].first);
          // A part is placed by the bottom of its ink, not by its origin, so y min is subtracted.
          // This puts the bottom of the assembly on the baseline, which is why the descent is 0. A
          // glyph without ink counts as starting at 0.
          const float ymin = glyph.bounds ? (*glyph.bounds)[1] : 0;
          EXPECT_NEAR(g.glyphs[k].y, (want[k].second - ymin) * e, 0.01f);
          EXPECT_EQ(g.glyphs[k].x, 0);
          widest = std::max(widest, glyph.advance);
        }
        EXPECT_GE(got->ascent, goal * e - 0.01f);  // reaches the target
        EXPECT_EQ(got->descent, 0);
        EXPECT_NEAR(got->width, widest * e, EPS);
        EXPECT_FALSE(got->glyph.has_value());
      }
    }
    // Horizontal: the over-brace, left to right.
    const auto& c = v.horizontal.at(0x23DE);
    const auto got = ctx.stretch_h(c.glyph, 8000 * e, 10);
    ASSERT_TRUE(got.has_value());
    const auto want = expected_assembly(c, m, 8000);
    const Glyphs& g = *test::glyph_items(got->items)[0];
    ASSERT_EQ(g.glyphs.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      // Unlike the vertical case, there is no shift by the ink: the assembly offset is used
      // directly as the glyph's x.
      EXPECT_NEAR(g.glyphs[k].x, want[k].second * e, 0.01f);
      EXPECT_EQ(g.glyphs[k].y, 0);
    }
    EXPECT_GE(got->width, 8000 * e - 0.01f);
    // A glyph without a horizontal construction gives no result at all, not its plain form, so
    // callers must handle the empty optional.
    EXPECT_FALSE(ctx.stretch_h(ctx.face->glyph_for(U'x'), 100, 10).has_value());
  }
}

TEST(MathStretch, Limits) {
  const Ctx ctx = test::context(Fixture::DejaVu, 10);
  // At a font size of one em in points a design unit is one point.
  const float fs = ctx.upem;
  // Variants but no parts: the largest when none is large enough.
  const Construction variants_only{{{5, 100}, {6, 200}}, {}};
  // The target of 500 is beyond both variants. With no parts to assemble, falling short with the
  // 200-unit variant is preferred to returning nothing.
  auto got = ctx.stretch(variants_only, 10, 500, fs, Direction::Vertical);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(test::glyph_items(got->items)[0]->glyphs[0].id, 6u);
  EXPECT_FALSE(ctx.stretch(Construction{}, 10, 500, fs, Direction::Vertical).has_value());

  // Only extenders and a target of 0: no repetition, nothing to build.
  const Construction extenders{{}, {{7, 10, 10, 100, true}}};
  // Zero repetitions already satisfy a target of 0 or less, which leaves an empty part list.
  EXPECT_FALSE(ctx.stretch(extenders, 10, 0, fs, Direction::Vertical).has_value());
  EXPECT_FALSE(ctx.stretch(extenders, 10, -5, fs, Direction::Vertical).has_value());

  // A target out of reach: 100 repetitions of the extender.
  const Construction parts{{}, {{7, 0, 10, 100, false}, {8, 10, 10, 50, true}, {9, 10, 0, 100, false}}};
  got = ctx.stretch(parts, 10, 1e6f, fs, Direction::Vertical);
  ASSERT_TRUE(got.has_value());
  // Two fixed parts and 100 copies of the extender.
  EXPECT_EQ(test::glyph_items(got->items)[0]->glyphs.size(), 102u);
  // One repetition short of reaching 100 copies: 99.
  uint32_t r = 0;
  const test::ExpectedConstruction as_expected{0, {}, parts.parts};
  // 99 repetitions make 101 parts and 100 joints: 200 + 4950 - 1000 = 4150, exactly the goal,
  // while 98 give only 4110. Meeting the goal exactly must count as reaching it.
  expected_assembly(as_expected, 10, 200 + 99 * 50 - 10 * 100, &r);
  EXPECT_EQ(r, 99u);
  got = ctx.stretch(parts, 10, (200 + 99 * 50 - 10 * 100), fs, Direction::Vertical);
  EXPECT_EQ(test::glyph_items(got->items)[0]->glyphs.size(), 101u);

  // One part (c = 1): no joint, placed at 0.
  const Construction single{{}, {{7, 0, 0, 300, false}}};
  // The part is used although 300 is well over the target of 100: with no joint, there is no
  // overlap in which to absorb the excess.
  got = ctx.stretch(single, 10, 100, fs, Direction::Horizontal);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(test::glyph_items(got->items)[0]->glyphs[0].x, 0);
  EXPECT_NEAR(got->width, 300, EPS);
}

TEST(MathDelimiter, GrowsCentredOnTheAxisOrTheContent) {
  const Fixture f = Fixture::DejaVu;
  const Ctx ctx = test::context(f, 10);
  const auto& v = test::values(f);
  const float axis = 10 * v.constants.at("AxisHeight") / v.upem;
  const MathStyle style{};

  // Small content: the plain glyph (within 0.02 × s of the target).
  const Bx plain = ctx.delimiter(U'(', 5, 1, style, Ctx::Grow::Grow, Ctx::Centre::Axis);
  EXPECT_EQ(test::glyph_items(plain.items)[0]->glyphs[0].id, ctx.face->glyph_for(U'('));
  const float reach = plain.ascent + plain.descent;
  // The target is twice the larger distance from the axis, so the extra 0.1 above it counts double
  // and asks for 0.2 more than the plain glyph's height. That is 0.02 × 10, the edge of the
  // tolerance, and the plain glyph still serves.
  const Bx just = ctx.delimiter(U'(', reach / 2 + axis + 0.1f, 0, style, Ctx::Grow::Grow, Ctx::Centre::Axis);
  EXPECT_EQ(test::glyph_items(just.items)[0]->glyphs[0].id, ctx.face->glyph_for(U'('));

  // Tall content, symmetric about the axis.
  const Bx tall = ctx.delimiter(U'(', 30, 4, style, Ctx::Grow::Grow, Ctx::Centre::Axis);
  // The delimiter must cover the farther side of the content while staying symmetric. With an axis
  // of 2.5, say, the sides are 27.5 and 6.5, so the target is 55 and not the content's own 34.
  const float target = 2 * std::max(30 - axis, 4 + axis);
  EXPECT_GE(tall.ascent + tall.descent, target - 0.02f);
  EXPECT_NEAR((tall.ascent - tall.descent) / 2, axis, 0.01f);
  // With shape matching: the content's own height and centre.
  const Bx matched = ctx.delimiter(U'(', 30, 4, style, Ctx::Grow::Grow, Ctx::Centre::Content);
  EXPECT_GE(matched.ascent + matched.descent, 34 - 0.02f);
  // The content spans -4 to 30, so its centre is (30 - 4) / 2 = 13, well above the axis.
  EXPECT_NEAR((matched.ascent - matched.descent) / 2, 13, 0.01f);
  // Not growing: the glyph whatever the content.
  const Bx fixed = ctx.delimiter(U'(', 30, 4, style, Ctx::Grow::Fixed, Ctx::Centre::Axis);
  // The small-content delimiter above kept the base glyph, so its ascent is the reference for an
  // ungrown one.
  EXPECT_EQ(fixed.ascent, plain.ascent);
  // No construction (a letter) or no table: the glyph.
  const Bx letter = ctx.delimiter(U'x', 30, 4, style, Ctx::Grow::Grow, Ctx::Centre::Axis);
  // 10 is only a loose bound: far below the content's 30, it shows that nothing was stretched
  // without fixing the glyph's exact height.
  EXPECT_LT(letter.ascent, 10);
  const Ctx no_table = test::context(Fixture::NoMath, 10);
  const Bx paren = no_table.delimiter(U'(', 30, 4, style, Ctx::Grow::Grow, Ctx::Centre::Axis);
  EXPECT_LT(paren.ascent, 10);
}

}  // namespace
}  // namespace brivel::layout::math
