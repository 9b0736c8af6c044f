// Shape effects: cleaning, presets, the shadow's offset and opacity, the
// reach of the effects beyond the box, the bands of a fading edge, and the
// JSON form from every source.
#include "doc/graphics/shape_effects.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/core/debug_text.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// The colour and the flag differ from a default shadow's black and false, so a cleaning step that
// reset them would fail the comparisons below.
Shadow shadow_with(float transparency, float blur, float distance, float angle) {
  return Shadow{Rgb{1, 2, 3}, transparency, blur, distance, angle, true};
}

TEST(ShadowSanitized, EveryNumberCleanedColourAndFlagKept) {
  struct Case {
    Shadow in;
    Shadow out;
  };
  // The rows fix the ranges: transparency and blur 0 to 100, distance 0 to 200. Non-finite input
  // goes to a fallback of 60 for transparency, 0 for blur and distance and 45 for the angle. The
  // blur and distance fallbacks are thus not the 4 and 3 of a default shadow.
  const Case cases[] = {
      {shadow_with(NaN, 4, 3, 45), shadow_with(60, 4, 3, 45)},
      {shadow_with(-5, 4, 3, 45), shadow_with(0, 4, 3, 45)},
      {shadow_with(250, 4, 3, 45), shadow_with(100, 4, 3, 45)},
      // A non-finite blur falls back to 0, not to the nearer bound.
      {shadow_with(60, INF, 3, 45), shadow_with(60, 0, 3, 45)},
      {shadow_with(60, -1, 3, 45), shadow_with(60, 0, 3, 45)},
      {shadow_with(60, 150, 3, 45), shadow_with(60, 100, 3, 45)},
      {shadow_with(60, 4, 500, 45), shadow_with(60, 4, 200, 45)},
      {shadow_with(60, 4, -INF, 45), shadow_with(60, 4, 0, 45)},
      {shadow_with(NaN, NaN, NaN, NaN), shadow_with(60, 0, 0, 45)},
  };
  // NaN is unequal to itself, so a match here also proves that no NaN is left in the result.
  for (const Case& c : cases) EXPECT_EQ(c.in.sanitized(), c.out) << debug_text(c.in);
}

TEST(ShadowSanitized, AnglesComeIntoZeroTo360) {
  struct Case {
    float in;
    float out;
  };
  // 725 loses two turns and gives 5. Large angles are first cut to a million either way: 1,000,000
  // less 2777 turns is 280, and the negative one gives 360 - 280 = 80; without the cut 2,000,000
  // would give 200. Adding 360 to -0.000001 rounds to 360 in single precision, which lies outside
  // the range and has to become 0.
  const Case cases[] = {
      {-90, 270}, {725, 5},       {360, 0},       {2'000'000, 280}, {-2'000'000, 80},
      {0, 0},     {359.5f, 359.5f}, {-0.000001f, 0}, {NaN, 45},        {-INF, 45},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shadow_with(60, 4, 3, c.in).sanitized().angle, c.out) << c.in;
    EXPECT_EQ(effects::normalize_angle(c.in), c.out) << c.in;
  }
}

TEST(GlowSanitized, SizeAndTransparencyCleaned) {
  struct Case {
    Glow in;
    Glow out;
  };
  // Size is held to 0 to 150 and transparency to 0 to 100. The fallbacks differ: a NaN size
  // becomes 0, while an infinite transparency becomes 60.
  const Case cases[] = {
      {Glow{Rgb{9, 9, 9}, 200, 10}, Glow{Rgb{9, 9, 9}, 150, 10}},
      {Glow{Rgb{9, 9, 9}, NaN, 10}, Glow{Rgb{9, 9, 9}, 0, 10}},
      {Glow{Rgb{9, 9, 9}, 5, INF}, Glow{Rgb{9, 9, 9}, 5, 60}},
      {Glow{Rgb{9, 9, 9}, -3, -3}, Glow{Rgb{9, 9, 9}, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.in.sanitized(), c.out) << debug_text(c.in);
}

// A glow or soft edge that cleans to zero would draw nothing, so the optional is emptied. A shadow
// stays even with zero blur and distance.
TEST(ShapeEffectsSanitized, DropsWhatHasNoSizeKeepsEveryShadow) {
  for (float size : {-1.0f, 0.0f, NaN}) {
    ShapeEffects fx;
    fx.glow = Glow{Rgb{}, size, 60};
    EXPECT_TRUE(fx.sanitized().is_empty()) << size;
  }
  // Infinity is dropped here too: it falls back to 0 rather than being cut to the upper bound of
  // 100, as the finite 250 is further down.
  for (float edge : {0.0f, -4.0f, NaN, INF}) {
    ShapeEffects fx;
    fx.soft_edge = edge;
    EXPECT_TRUE(fx.sanitized().is_empty()) << edge;
  }
  ShapeEffects fx;
  fx.shadow = shadow_with(NaN, NaN, NaN, NaN);
  fx.glow = Glow{Rgb{}, 200, 60};
  fx.soft_edge = 250;
  ShapeEffects clean = fx.sanitized();
  ASSERT_TRUE(clean.shadow);
  EXPECT_EQ(*clean.shadow, shadow_with(60, 0, 0, 45));
  EXPECT_EQ(clean.glow, (Glow{Rgb{}, 150, 60}));
  EXPECT_EQ(clean.soft_edge, 100.0f);
  // The input is left as it was.
  EXPECT_EQ(fx.soft_edge, 250.0f);
}

TEST(ShadowPreset, NineNamesExactlyAsSpelled) {
  struct Case {
    const char* name;
    float blur;
    float distance;
    float angle;
  };
  // The directions go round in steps of 45 degrees from the right, with 90 pointing down because y
  // grows downwards. offsetCenter is the exception, with no distance and a blur of 5.
  const Case cases[] = {
      {"offsetRight", 4, 3, 0},        {"offsetBottomRight", 4, 3, 45}, {"offsetBottom", 4, 3, 90},
      {"offsetBottomLeft", 4, 3, 135}, {"offsetLeft", 4, 3, 180},       {"offsetTopLeft", 4, 3, 225},
      {"offsetTop", 4, 3, 270},        {"offsetTopRight", 4, 3, 315},   {"offsetCenter", 5, 0, 45},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shadow::preset(c.name), (Shadow{Rgb{0, 0, 0}, 60, c.blur, c.distance, c.angle, false})) << c.name;
  }
  // Matching is exact: a capital, a shortened name, an empty one or a trailing space finds no
  // preset.
  for (const char* name : {"OffsetBottomRight", "offset", "", "offsetRight "}) {
    EXPECT_FALSE(Shadow::preset(name)) << name;
  }
}

TEST(ShadowOffsetAndOpacity, SinglePrecisionGeometry) {
  // The offset is distance times cosine and sine of the angle, after cleaning. A distance of -7 or
  // NaN therefore becomes 0 and gives no offset at all.
  auto offset = [](float distance, float angle) { return shadow_with(60, 4, distance, angle).offset(); };
  EXPECT_EQ(offset(3, 0), std::make_pair(3.0f, 0.0f));
  auto down = offset(3, 90);
  // In single precision a quarter turn is not exact, so the cosine leaves about -1.3e-7 instead of
  // zero. The test pins this tiny remainder, so computing in double would fail it.
  EXPECT_NEAR(down.first, -1.3e-7f, 1e-8f);
  EXPECT_EQ(down.second, 3.0f);
  auto diagonal = offset(3, 45);
  EXPECT_FLOAT_EQ(diagonal.first, 2.1213202f);
  EXPECT_FLOAT_EQ(diagonal.second, 2.1213202f);
  EXPECT_EQ(offset(-7, 30), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(offset(NaN, 30), std::make_pair(0.0f, 0.0f));

  EXPECT_EQ(shadow_with(25, 4, 3, 45).opacity(), 0.75f);
  // NaN falls back to 60, and 1 - 0.6 in single precision is 0.39999998. The comparison is exact,
  // so rearranging the formula can break it.
  EXPECT_EQ(shadow_with(NaN, 4, 3, 45).opacity(), 0.39999998f);
  EXPECT_EQ(shadow_with(500, 4, 3, 45).opacity(), 0.0f);
  EXPECT_EQ((Glow{Rgb{}, 5, -10}).opacity(), 1.0f);
}

TEST(ShapeEffectsExtent, LargerReachOfShadowAndGlowPerSide) {
  using Sides = std::array<float, 4>;
  ShapeEffects shadow_only;
  shadow_only.shadow = Shadow{};
  // Half the blur reaches out on each side, shifted by the offset. On the third and fourth sides
  // that is 2 + 2.1213 = 4.1213, kept to hundredths as 4.12; on the first two, 2 - 2.1213 is
  // negative and counts as 0.
  EXPECT_EQ(shadow_only.extent(), (Sides{0, 0, 4.12f, 4.12f}));

  ShapeEffects glow_only;
  glow_only.glow = Glow{};
  EXPECT_EQ(glow_only.extent(), (Sides{5, 5, 5, 5}));

  ShapeEffects both = shadow_only;
  both.glow = Glow{};
  // The larger reach wins on each side, and the two are not added: 5 against 0 and 5 against 4.12.
  EXPECT_EQ(both.extent(), (Sides{5, 5, 5, 5}));

  ShapeEffects centred;
  centred.shadow = shadow_with(60, 10, 0, 45);
  EXPECT_EQ(centred.extent(), (Sides{5, 5, 5, 5}));

  ShapeEffects edge;
  edge.soft_edge = 6;
  // A soft edge fades the shape within its box, so it adds no reach beyond it.
  EXPECT_EQ(edge.extent(), (Sides{0, 0, 0, 0}));
  EXPECT_EQ(ShapeEffects{}.extent(), (Sides{0, 0, 0, 0}));

  // Sanitized first: a glow of NaN size reaches nothing, a huge blur is cut.
  ShapeEffects wild;
  wild.glow = Glow{Rgb{}, NaN, 60};
  wild.shadow = shadow_with(60, 1e9f, 0, 0);
  // The blur is cut to 100 before it is halved, which gives 50 on each side.
  EXPECT_EQ(wild.extent(), (Sides{50, 50, 50, 50}));
}

TEST(EffectsBands, EqualStepsOfCombinedOpacity) {
  using effects::Band;
  // ASSERT_EQ returns from the lambda alone, which keeps the loop from indexing past a shorter
  // list while the rest of the test goes on.
  auto near = [](const std::vector<Band>& got, const std::vector<Band>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_FLOAT_EQ(got[k].offset, want[k].offset) << k;
      EXPECT_NEAR(got[k].alpha, want[k].alpha, 1e-6f) << k;
    }
  };
  // Three bands of width 1, listed from the far end by their centres. Painted in turn they cover
  // 1/3, then 1 - 2/3 * 1/2 = 2/3, then 1, so the combined opacity rises evenly although the
  // single alphas do not. In the next row four bands reach 0.1, 0.2, 0.3 and 0.4.
  near(effects::bands(-3, 0, 1), {{-0.5f, 1.0f / 3}, {-1.5f, 0.5f}, {-2.5f, 1}});
  near(effects::bands(0, 5, 0.4f), {{4.375f, 0.1f}, {3.125f, 1.0f / 9}, {1.875f, 0.125f}, {0.625f, 1.0f / 7}});
  // The counts fit one band per 1.5 of width, rounded up and held between 3 and 12: a width of 4.5
  // gives 3, 5 gives 4, 16.5 gives 11, and 30 would give 20 but stops at 12.
  EXPECT_EQ(effects::bands(0, 30, 1).size(), 12u);
  EXPECT_EQ(effects::bands(0, 4.5f, 1).size(), 3u);
  EXPECT_EQ(effects::bands(0, 16.5f, 1).size(), 11u);
  // An empty or reversed range gives a single band at its middle with the whole opacity.
  EXPECT_EQ(effects::bands(1, 1, 0.5f), (std::vector<Band>{{1, 0.5f}}));
  EXPECT_EQ(effects::bands(2, -2, 1), (std::vector<Band>{{0, 1}}));
  for (float p : {0.0f, -1.0f, NaN}) EXPECT_TRUE(effects::bands(0, 5, p).empty()) << p;
  near(effects::bands(0, 5, 2), effects::bands(0, 5, 1));
  // Offsets beyond the limit are cut to +-1000.
  EXPECT_EQ(effects::bands(-INF, -INF, 1), (std::vector<Band>{{0, 1}}));
  EXPECT_EQ(effects::bands(5000, 5000, 1), (std::vector<Band>{{1000, 1}}));

  // Painted over one another the bands reach the opacity exactly.
  for (float p : {0.3f, 0.6f, 1.0f}) {
    float transparent = 1;
    // What stays transparent is the product of what each band lets through, so one minus that
    // product is the opacity reached.
    for (const Band& b : effects::bands(0, 9, p)) transparent *= 1 - b.alpha;
    EXPECT_NEAR(1 - transparent, p, 1e-5f) << p;
  }
}

using source_cases::expect_outcomes;
using source_cases::SourceCase;

TEST(ShapeEffectsJson, WrittenAndReadFromEverySource) {
  // Null is accepted for a whole effect and means absent, but not for a number inside one. In the
  // array form the order is shadow, glow, soft edge, and missing trailing values count as absent.
  // Unknown keys are skipped. Reading does not clean: -4 stays, and 1e300 becomes the largest
  // float.
  const SourceCase cases[] = {
      {"{}", "{}"},
      {R"({"glow": null})", "{}"},
      {R"({"shadow": {}, "softEdge": 2})",
       R"({"shadow":{"color":[0,0,0],"transparency":60.0,"blur":4.0,"distance":3.0,"angle":45.0,"rotWithShape":false},"softEdge":2.0})"},
      {R"({"shadow": {"angle": 90, "size": 7}})",
       R"({"shadow":{"color":[0,0,0],"transparency":60.0,"blur":4.0,"distance":3.0,"angle":90.0,"rotWithShape":false}})"},
      {R"([null, {}])", R"({"glow":{"color":[21,96,130],"size":5.0,"transparency":60.0}})"},
      {R"({"softEdge": null, "other": [1, {"x": 2}]})", "{}"},
      // Out-of-range values stay as read.
      {R"({"glow": {"size": -4, "transparency": 1e300}})",
       R"({"glow":{"color":[21,96,130],"size":-4.0,"transparency":3.4028235e+38}})"},
      {R"({"shadow": {"blur": 1}, "shadow": null})", "duplicate field `shadow`", nullptr, "{}"},
      {R"({"shadow": {"blur": null}})", "invalid type: null, expected f32"},
      {R"({"shadow": {"rotWithShape": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"shadow": {"color": [0, 0]}})", "invalid length 2, expected tuple struct Rgb with 3 elements"},
      {R"({"glow": "soft"})", R"(invalid type: string "soft", expected struct Glow)"},
      {R"({"shadow": 3})", "invalid type: integer `3`, expected struct Shadow"},
      {"null", "invalid type: null, expected struct ShapeEffects"},
  };
  expect_outcomes<ShapeEffects>(cases);
  // More values than fields.
  EXPECT_EQ(json_test::without_place(json_test::text_result<ShapeEffects>("[null, null, 1, 2]")),
            "trailing characters");
  EXPECT_EQ(json_test::content_result<ShapeEffects>("[null, null, 1, 2]"),
            "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(json_test::value_result<ShapeEffects>("[null, null, 1, 2]"),
            "invalid length 4, expected fewer elements in array");
}

TEST(ShapeEffectsJson, NonFiniteNumbersStillReadBack) {
  // A shadow or glow refuses null for its numbers, so a value without a JSON
  // number is written as the nearest finite one and the file stays readable.
  ShapeEffects fx;
  fx.shadow = shadow_with(NaN, INF, -INF, -0.0f);
  fx.glow = Glow{Rgb{}, NaN, 60};
  fx.soft_edge = NaN;
  const std::string text = json::to_pretty(fx);
  auto back = json::from_text<ShapeEffects>(text);
  ASSERT_TRUE(back) << back.error().to_string() << "\n" << text;
  // The NaN transparency comes back as 0, not as the 60 that cleaning would give, so call
  // sanitized before writing if the fallback is wanted.
  EXPECT_EQ(back->shadow, shadow_with(0, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0));
  EXPECT_EQ(back->glow, (Glow{Rgb{}, 0, 60}));
  // The soft edge is optional, so it needs no substitute number: its NaN reads back as unset.
  EXPECT_FALSE(back->soft_edge);
  EXPECT_EQ(json::to_compact(*back->shadow),
            R"({"color":[1,2,3],"transparency":0.0,"blur":3.4028235e+38,"distance":-3.4028235e+38,"angle":0.0,"rotWithShape":true})");
  // The value tree has to replace non-finite numbers just as the text does, or the two routes
  // would give different effects.
  auto from_tree = json::from_value<ShapeEffects>(json::to_value(fx));
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, *back);
}

TEST(ShapeEffectsEquality, NumbersByValue) {
  EXPECT_EQ(shadow_with(60, 4, 3, 0), shadow_with(60, 4, 3, -0.0f));
  // A shadow holding NaN is unequal even to one built the same way, so comparing effects to detect
  // a change reports one until they are cleaned.
  EXPECT_NE(shadow_with(NaN, 4, 3, 0), shadow_with(NaN, 4, 3, 0));
  ShapeEffects a;
  ShapeEffects b;
  b.glow = Glow{};
  EXPECT_NE(a, b);
  a.glow = Glow{};
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace brivel::doc
