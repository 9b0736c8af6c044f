// WordArt text effects: cleaning, overlay, emptiness and equality, the
// named styles with their theme colours, and the JSON form.
#include "doc/graphics/text_effects.h"

#include <gtest/gtest.h>

#include "float_values.h"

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

// Covers WordArt effects from the single-number clamp up to whole records, named styles and JSON.
// A record is a set of optional parts, so the tests set just the parts they need, pass the record
// through cleaning, overlay, style lookup or JSON, and compare the whole result, which also shows
// that untouched parts stayed absent. Cleaning is a separate step from reading: JSON keeps
// out-of-range numbers, and sanitized() limits them later. Equality compares floats by value, so a
// NaN left behind by cleaning makes a comparison fail.
TEST(WordArtClamp, FallbackForNonFiniteElseClamped) {
  // The finite check comes before the limits: INF gives the fallback 60, not the upper limit 100,
  // while a finite 1000 is cut to 100.
  EXPECT_EQ(wordart::clamp(NaN, 0, 100, 60), 60);
  EXPECT_EQ(wordart::clamp(INF, 0, 100, 60), 60);
  EXPECT_EQ(wordart::clamp(-5, 0, 100, 60), 0);
  EXPECT_EQ(wordart::clamp(1000, 0, 100, 60), 100);
  EXPECT_EQ(wordart::clamp(42, 0, 100, 60), 42);
}

TEST(TextEffectsSanitized, EveryPartCleaned) {
  struct Case {
    const char* what;
    TextEffects in;
    TextEffects out;
  };
  // These helpers set one part and leave the others absent, so a case also fails if cleaning adds
  // or drops a different part.
  auto outline = [](std::optional<Rgb> c, float w, float t) {
    TextEffects fx;
    fx.outline = TextOutline{c, w, t};
    return fx;
  };
  auto glow = [](float size, float t) {
    TextEffects fx;
    fx.glow = Glow{Rgb{1, 1, 1}, size, t};
    return fx;
  };
  // The fallbacks used by cleaning differ from the defaults for missing JSON fields: a NaN blur is
  // cleaned to 0 here, while a reflection read from an empty object gets blur 0.5.
  auto reflection = [](float t, float s, float d, float b) {
    TextEffects fx;
    fx.reflection = Reflection{t, s, d, b};
    return fx;
  };
  // The last argument is the angle, which is wrapped rather than cut: -90 becomes 270. The rotate
  // flag is fixed at false, so no case here covers it.
  auto shadow = [](float t, float b, float d, float a) {
    TextEffects fx;
    fx.shadow = Shadow{Rgb{}, t, b, d, a, false};
    return fx;
  };
  auto fill = [](TextFill f) {
    TextEffects fx;
    fx.fill = std::move(f);
    return fx;
  };
  // A glow without a positive finite size is dropped as a whole, but an outline of width 0 stays,
  // because its presence has a meaning of its own. Otherwise numbers are repaired in place:
  // outline width 25 becomes 20, glow size 200 becomes 150, and a NaN takes the fallback of its
  // own field, such as 0.75 for the outline width. A gradient without stops cleans to no fill at
  // all, which leaves the record empty.
  const Case cases[] = {
      {"outline NaN width, 250 transparency", outline(Rgb{1, 2, 3}, NaN, 250), outline(Rgb{1, 2, 3}, 0.75f, 100)},
      {"outline width below and above", outline(std::nullopt, -3, 0), outline(std::nullopt, 0, 0)},
      {"outline width 25", outline(std::nullopt, 25, INF), outline(std::nullopt, 20, 0)},
      {"outline of width 0 stays", outline(std::nullopt, 0, 0), outline(std::nullopt, 0, 0)},
      {"glow of size 0 dropped", glow(0, 10), TextEffects{}},
      {"glow of NaN size dropped", glow(NaN, 10), TextEffects{}},
      {"glow of size -4 dropped", glow(-4, 10), TextEffects{}},
      {"glow of size 200", glow(200, NaN), glow(150, 60)},
      {"reflection of NaNs", reflection(NaN, NaN, NaN, NaN), reflection(50, 50, 0, 0)},
      {"reflection out of range", reflection(-1, 101, 150, INF), reflection(0, 100, 100, 0)},
      {"shadow kept with angle -90", shadow(60, 0, 0, -90), shadow(60, 0, 0, 270)},
      {"shadow of NaNs", shadow(NaN, NaN, NaN, NaN), shadow(60, 0, 0, 45)},
      {"gradient without stops", fill(TextFill::gradient({}, 0)), TextEffects{}},
      {"solid transparency", fill(TextFill::solid(Rgb{}, 300)), fill(TextFill::solid(Rgb{}, 100))},
      {"empty", TextEffects{}, TextEffects{}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.in.sanitized(), c.out) << c.what << "\n" << debug_text(c.in.sanitized());
}

// The two records share the outline, while the fill is in the lower one alone and the glow in the
// upper one alone, so a single overlay covers replacing, keeping and adding.
TEST(TextEffectsOverlay, WholePartsReplacedAbsentPartsKept) {
  const TextFill f = TextFill::solid(Rgb{1, 0, 0});
  const TextOutline x{Rgb{2, 0, 0}, 1, 0};
  const TextOutline y{std::nullopt, 3, 50};
  const Glow g{Rgb{3, 0, 0}, 4, 10};

  TextEffects lower;
  lower.fill = f;
  lower.outline = x;
  TextEffects upper;
  upper.outline = y;
  upper.glow = g;
  TextEffects expected;
  expected.fill = f;
  expected.outline = y;  // its absent colour too: parts are never merged field by field
  expected.glow = g;

  TextEffects merged = lower;
  // overlay() changes the record it is called on, so it works on a copy and lower stays intact for
  // the second check.
  merged.overlay(upper);
  EXPECT_EQ(merged, expected);

  TextEffects same = lower;
  // An empty upper record has no part to hand over, so overlaying it must change nothing.
  same.overlay(TextEffects{});
  EXPECT_EQ(same, lower);
}

TEST(TextEffectsRecord, EmptinessAndEquality) {
  EXPECT_TRUE(TextEffects{}.is_empty());
  EXPECT_TRUE(TextEffects::empty().is_empty());
  // Emptiness is about which parts are present, not about what would be visible: an outline of
  // width 0 without a colour still counts.
  TextEffects thin;
  thin.outline = TextOutline{std::nullopt, 0, 0};
  EXPECT_FALSE(thin.is_empty());

  // NaN is unequal to itself, so a record holding one differs even from its own copy. Cleaning
  // turns both widths into 0.75, after which the two compare equal. Code that looks for changes
  // should therefore compare cleaned records.
  TextEffects nan;
  nan.outline = TextOutline{Rgb{}, NaN, 0};
  TextEffects copy = nan;
  EXPECT_NE(nan, copy);
  EXPECT_EQ(nan.sanitized(), copy.sanitized());

  TextEffects reflect;
  // A present part with default values differs from an absent one, and changing a single number
  // inside it must show both in equality and in the debug text. The default blur is 0.5, so 0.25
  // is a real change.
  reflect.reflection = Reflection{};
  TextEffects other = reflect;
  other.reflection->blur = 0.25f;
  EXPECT_NE(reflect, other);
  // The debug text names absent parts as unset, unlike the JSON form, which leaves them out.
  EXPECT_EQ(debug_text(TextEffects{}),
            "TextEffects { fill: unset, outline: unset, shadow: unset, glow: unset, reflection: unset }");
  EXPECT_NE(debug_text(reflect), debug_text(other));
}

TEST(WordArtStyles, EveryStyleWithTheDefaultTheme) {
  const std::vector<Rgb> theme(wordart::DEFAULT_THEME_COLORS.begin(), wordart::DEFAULT_THEME_COLORS.end());
  struct Case {
    const char* name;
    const char* json;
  };
  // The JSON is compared character by character, so these strings also fix the order of the keys
  // and the way whole numbers are written, such as 1.0. The rows must stand in the order of
  // ART_STYLE_NAMES, since the loop pairs them by index.
  const Case cases[] = {
      {"solid", R"({"fill":{"type":"solid","color":[21,96,130],"transparency":0.0}})"},
      {"outlined", R"({"fill":{"type":"solid","color":[255,255,255],"transparency":0.0},)"
                   R"("outline":{"color":[21,96,130],"width":1.0,"transparency":0.0}})"},
      {"hollow", R"({"fill":{"type":"none"},"outline":{"color":[14,40,65],"width":1.0,"transparency":0.0}})"},
      {"gradient", R"({"fill":{"type":"gradient","stops":[{"pos":0.0,"color":[21,96,130],"transparency":0.0},)"
                   R"({"pos":100.0,"color":[15,158,213],"transparency":0.0}],"angle":90.0}})"},
      {"shadowed", R"({"fill":{"type":"solid","color":[14,40,65],"transparency":0.0},"shadow":{"color":[0,0,0],)"
                   R"("transparency":55.0,"blur":3.0,"distance":3.0,"angle":45.0,"rotWithShape":false}})"},
      {"glowing", R"({"fill":{"type":"solid","color":[255,255,255],"transparency":0.0},)"
                  R"("outline":{"color":[21,96,130],"width":0.5,"transparency":0.0},)"
                  R"("glow":{"color":[21,96,130],"size":6.0,"transparency":55.0}})"},
      {"reflected", R"({"fill":{"type":"solid","color":[21,96,130],"transparency":0.0},)"
                    R"("reflection":{"transparency":50.0,"size":50.0,"distance":0.0,"blur":0.5}})"},
      {"sunset", R"({"fill":{"type":"gradient","stops":[{"pos":0.0,"color":[233,113,50],"transparency":0.0},)"
                 R"({"pos":100.0,"color":[160,43,147],"transparency":0.0}],"angle":90.0},)"
                 R"("outline":{"color":[14,40,65],"width":0.5,"transparency":0.0}})"},
  };
  // This must stop the test on a mismatch, because the loop indexes the name list with positions
  // taken from the cases.
  ASSERT_EQ(std::size(cases), wordart::ART_STYLE_NAMES.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(cases[k].name, wordart::ART_STYLE_NAMES[k]);
    auto fx = wordart::art_style(cases[k].name, theme);
    ASSERT_TRUE(fx) << cases[k].name;
    EXPECT_EQ(json::to_compact(*fx), cases[k].json) << cases[k].name;
    // The styles are clean already.
    EXPECT_EQ(fx->sanitized(), *fx) << cases[k].name;
    // An empty theme list gives the default colours slot by slot.
    EXPECT_EQ(wordart::art_style(cases[k].name, {}), fx) << cases[k].name;
  }
}

TEST(WordArtStyles, ShortThemeListsFallBackSlotBySlot) {
  // The red value of an entry is its slot number plus one, so a colour in the result tells which
  // slot it was taken from.
  const Rgb mine[] = {Rgb{1, 1, 1}, Rgb{2, 2, 2}, Rgb{3, 3, 3}};
  const Rgb accent1{0x15, 0x60, 0x82};

  // The solid style takes its fill from slot 4. With no list at all, that is the default 0x15,
  // 0x60, 0x82, written as 21, 96, 130 in the JSON above.
  auto solid = wordart::art_style("solid", {});
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->fill, TextFill::solid(accent1));

  // Three colours: slot 1 from the list, slot 4 from the defaults.
  auto glowing = wordart::art_style("glowing", mine);
  ASSERT_TRUE(glowing);
  EXPECT_EQ(glowing->fill, TextFill::solid(Rgb{2, 2, 2}));
  EXPECT_EQ(glowing->outline->color, accent1);
  EXPECT_EQ(glowing->glow->color, accent1);
  // The hollow outline uses slot 2, the last one a three-colour list covers, so this checks the
  // edge just before the defaults take over.
  auto hollow = wordart::art_style("hollow", mine);
  EXPECT_EQ(hollow->outline->color, (Rgb{3, 3, 3}));

  // Five colours: the gradient's first stop from the list, its last (slot 7)
  // from the defaults.
  const Rgb five[] = {Rgb{}, Rgb{}, Rgb{}, Rgb{}, Rgb{4, 4, 4}};
  auto gradient = wordart::art_style("gradient", five);
  const auto& stops = std::get<TextFill::Gradient>(gradient->fill->value).stops;
  EXPECT_EQ(stops[0].color, (Rgb{4, 4, 4}));
  EXPECT_EQ(stops[1].color, (Rgb{0x0F, 0x9E, 0xD5}));

  // A longer list than twelve is fine.
  std::vector<Rgb> long_theme(20, Rgb{7, 7, 7});
  EXPECT_EQ(wordart::art_style("sunset", long_theme)->outline->color, (Rgb{7, 7, 7}));

  // Names match exactly: a capital letter, a trailing space or an empty name gives no style rather
  // than a default one.
  for (const char* name : {"Solid", "", "solid ", "rainbow"}) EXPECT_FALSE(wordart::art_style(name, mine)) << name;
}

using source_cases::expect_outcomes;
using source_cases::SourceCase;

TEST(TextEffectsJson, WrittenAndReadFromEverySource) {
  // Records may be written as objects or as lists in field order. In the list case, null skips a
  // part, [[1, 2, 3], 2] gives the outline its colour and width, and [10] gives the reflection its
  // transparency; the fields left over take their defaults. Null is accepted for an optional value
  // such as the colour but is an error for a number. Width 99 is kept as read, although cleaning
  // would cut it to 20.
  const SourceCase cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"outline": null})", "{}"},
      {R"({"outline": {}})", R"({"outline":{"color":null,"width":0.75,"transparency":0.0}})"},
      {R"({"reflection": {}})", R"({"reflection":{"transparency":50.0,"size":50.0,"distance":0.0,"blur":0.5}})"},
      {R"({"softEdge": 3})", "{}"},
      {R"([null, [[1, 2, 3], 2], null, null, [10]])",
       R"({"outline":{"color":[1,2,3],"width":2.0,"transparency":0.0},)"
       R"("reflection":{"transparency":10.0,"size":50.0,"distance":0.0,"blur":0.5}})"},
      {R"({"outline": {"color": null, "width": 99}})",
       R"({"outline":{"color":null,"width":99.0,"transparency":0.0}})"},
      {R"({"fill": {"type": "none"}, "fill": {"type": "none"}})", "duplicate field `fill`", nullptr,
       R"({"fill":{"type":"none"}})"},
      {R"({"outline": {"width": null}})", "invalid type: null, expected f32"},
      {R"({"outline": {"width": "1"}})", R"(invalid type: string "1", expected f32)"},
      {R"({"glow": []})", R"({"glow":{"color":[21,96,130],"size":5.0,"transparency":60.0}})"},
      {R"({"outline": 1})", "invalid type: integer `1`, expected struct TextOutline"},
      {R"({"reflection": true})", "invalid type: boolean `true`, expected struct Reflection"},
      {R"("glow")", R"(invalid type: string "glow", expected struct TextEffects)"},
  };
  expect_outcomes<TextEffects>(cases);
  // More values than fields, as each source reports it.
  const char* five = R"({"reflection": [1, 2, 3, 4, 5]})";
  // A reflection has four fields. The text reader takes four values and stops at the fifth, the
  // digit 5 in column 29; the other two sources know the length of the list and report it.
  EXPECT_EQ(json_test::text_result<TextEffects>(five), "trailing characters at line 1 column 29");
  EXPECT_EQ(json_test::content_result<TextEffects>(five), "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(json_test::value_result<TextEffects>(five), "invalid length 5, expected fewer elements in array");
}

TEST(TextEffectsJson, PrettyFormAndNonFiniteNumbers) {
  TextEffects fx;
  // Both numbers have exact float values, so the round trip can be compared with plain equality.
  fx.outline = TextOutline{std::nullopt, 0.5f, 0};
  EXPECT_EQ(json::to_pretty(fx),
            "{\n"
            "  \"outline\": {\n"
            "    \"color\": null,\n"
            "    \"width\": 0.5,\n"
            "    \"transparency\": 0.0\n"
            "  }\n"
            "}");
  auto back = json::from_text<TextEffects>(json::to_pretty(fx));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, fx);

  // Whatever the numbers, what is written reads back.
  TextEffects wild;
  // JSON has no form for NaN or infinity, so the writer has to put finite numbers in their place.
  // The values change on the way, which is why the checks below look at success and at which parts
  // are present, not at equality.
  wild.fill = TextFill::solid(Rgb{}, NaN);
  wild.outline = TextOutline{Rgb{}, INF, NaN};
  wild.shadow = Shadow{Rgb{}, NaN, NaN, NaN, NaN, false};
  wild.glow = Glow{Rgb{}, -INF, NaN};
  wild.reflection = Reflection{NaN, NaN, INF, -INF};
  for (const std::string& text : {json::to_pretty(wild), json::to_compact(wild)}) {
    auto read = json::from_text<TextEffects>(text);
    ASSERT_TRUE(read) << read.error().to_string() << "\n" << text;
    EXPECT_TRUE(read->glow && read->reflection && read->shadow) << text;
  }
  // A value tree is built and read without going through text, so it needs its own check.
  auto tree = json::from_value<TextEffects>(json::to_value(wild));
  ASSERT_TRUE(tree) << tree.error().to_string();
}

}  // namespace
}  // namespace brivel::doc
