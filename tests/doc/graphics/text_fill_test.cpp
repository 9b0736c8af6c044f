// WordArt text fill: cleaning, the colour that stands for a fill, and the
// JSON form from every source.
#include "doc/graphics/text_fill.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <vector>

#include "doc/core/debug_text.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// Checks the three forms of a fill (none, solid and gradient) through cleaning, the choice of a
// main colour, equality and JSON. sanitized() and main_color() return optional results: cleaning
// gives nothing for a gradient without stops, and the main colour is absent where a fill has no
// colour to offer. Reading JSON neither cleans nor sorts, so a fill taken from a document holds
// raw numbers until it is sanitized.
constexpr Rgb RED{255, 0, 0};
constexpr Rgb GREEN{0, 255, 0};
constexpr Rgb BLUE{0, 0, 255};

// The tag goes into the red channel and is not touched by cleaning, so a test can tell which stop
// is which after they have been sorted.
GradStop stop(float pos, uint8_t tag, float transparency = 0) { return GradStop{pos, Rgb{tag, 0, 0}, transparency}; }

TEST(TextFillSanitized, SolidTransparencyCleanedColourKept) {
  struct Case {
    float in;
    float out;
  };
  // Infinity counts as invalid and falls back to 0, which here means fully opaque, whereas a
  // finite 250 is cut to 100.
  for (const Case& c : {Case{NaN, 0}, Case{-5, 0}, Case{250, 100}, Case{INF, 0}, Case{40, 40}}) {
    EXPECT_EQ(TextFill::solid(RED, c.in).sanitized(), TextFill::solid(RED, c.out)) << c.in;
  }
  // The none form is a fill in its own right and survives cleaning; it is not the same as the
  // empty result given for a gradient without stops.
  EXPECT_EQ(TextFill::none().sanitized(), TextFill::none());
}

TEST(TextFillSanitized, GradientKeepsFirstTenThenSorts) {
  std::vector<GradStop> twelve;
  // Tags 0 to 9 get positions 90 down to 0, the reverse of sorted order. Sorting therefore puts
  // tag 9 first, and index k must hold tag 9 - k.
  for (int k = 0; k < 10; ++k) twelve.push_back(stop(static_cast<float>(90 - k * 10), static_cast<uint8_t>(k)));
  // These two have the lowest positions, so sorting before the cut would keep them and push out
  // two of the first ten.
  twelve.push_back(stop(-50, 10));
  twelve.push_back(stop(-60, 11));
  auto clean = TextFill::gradient(twelve, 0).sanitized();
  ASSERT_TRUE(clean);
  const auto& stops = std::get<TextFill::Gradient>(clean->value).stops;
  ASSERT_EQ(stops.size(), 10u);
  // The 11th and 12th are gone though their positions were lowest.
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(stops[k].color.r, 9 - k) << k;

  // Positions are cleaned before sorting, since NaN has no place in an order: -3 and NaN both
  // become 0. Stops at equal positions keep their given order, so tag 4 stays before 5 and tag 2
  // before 3.
  auto sorted = TextFill::gradient({stop(80, 1), stop(20, 2), stop(20, 3), stop(-3, 4, NaN), stop(NaN, 5, 300)}, 0)
                    .sanitized();
  EXPECT_EQ(sorted, TextFill::gradient({stop(0, 4), stop(0, 5, 100), stop(20, 2), stop(20, 3), stop(80, 1)}, 0));

  // -0 sorts before +0, both kept in their given order otherwise.
  auto zeros = TextFill::gradient({stop(0, 1), stop(-0.0f, 2)}, 0).sanitized();
  // The two zeros compare equal, so the tag and the sign bit are needed to see that the second
  // stop moved to the front and kept its sign.
  const auto& z = std::get<TextFill::Gradient>(zeros->value).stops;
  EXPECT_EQ(z[0].color.r, 2);
  EXPECT_TRUE(std::signbit(z[0].pos));

  EXPECT_FALSE(TextFill::gradient({}, 45).sanitized());
}

TEST(TextFillSanitized, GradientAngles) {
  struct Case {
    float in;
    float out;
  };
  // Angles are wrapped into one turn: 725 is two turns plus 5. The large case shows a limit
  // applied before wrapping: 2,000,000 itself would leave 200, but 280 is what 1,000,000 leaves
  // after 2777 turns, or 999,720 degrees.
  const Case cases[] = {{-90, 270}, {725, 5}, {360, 0}, {2'000'000, 280}, {INF, 0}, {NaN, 0}, {12.5f, 12.5f}};
  for (const Case& c : cases) {
    auto clean = TextFill::gradient({stop(0, 1)}, c.in).sanitized();
    EXPECT_EQ(std::get<TextFill::Gradient>(clean->value).angle, c.out) << c.in;
  }
  // A tiny negative angle rounds up to 360, which the fill keeps.
  auto tiny = TextFill::gradient({stop(0, 1)}, -0.000001f).sanitized();
  // Floats near 360 lie about 0.00003 apart, so 360 less 0.000001 rounds to 360 itself. A cleaned
  // angle can thus equal 360, although an input of exactly 360 becomes 0.
  EXPECT_EQ(std::get<TextFill::Gradient>(tiny->value).angle, 360.0f);
}

TEST(TextFillMainColor, SolidOrMiddleStop) {
  EXPECT_EQ(TextFill::solid(BLUE, 50).main_color(), BLUE);
  EXPECT_FALSE(TextFill::none().main_color());
  EXPECT_FALSE(TextFill::gradient({}, 0).main_color());
  // The stops all sit at position 0, so the choice can rest on nothing but the index, which is the
  // count divided by two and rounded down: 3 stops give index 1, 2 give 1, 4 give 2 and 1 gives 0.
  auto colors = [](std::vector<Rgb> list) {
    std::vector<GradStop> stops;
    for (Rgb c : list) stops.push_back(GradStop{0, c, 0});
    return TextFill::gradient(stops, 0).main_color();
  };
  EXPECT_EQ(colors({RED, GREEN, BLUE}), GREEN);
  EXPECT_EQ(colors({RED, GREEN}), GREEN);
  EXPECT_EQ(colors({RED, GREEN, BLUE, RED}), BLUE);
  EXPECT_EQ(colors({RED}), RED);
}

TEST(TextFillEquality, FormAndFieldsByValue) {
  EXPECT_EQ(TextFill::none(), TextFill::none());
  EXPECT_NE(TextFill::none(), TextFill::solid(RED));
  // Floats compare by value, so 0 equals -0, while NaN makes a fill unequal to an identical one.
  // For gradients, the order and the number of stops count too.
  EXPECT_EQ(TextFill::solid(RED, 0), TextFill::solid(RED, -0.0f));
  EXPECT_NE(TextFill::solid(RED, NaN), TextFill::solid(RED, NaN));
  EXPECT_NE(TextFill::gradient({stop(0, 1), stop(1, 2)}, 0), TextFill::gradient({stop(1, 2), stop(0, 1)}, 0));
  EXPECT_NE(TextFill::gradient({stop(0, 1)}, 0), TextFill::gradient({stop(0, 1), stop(0, 1)}, 0));
}

using source_cases::expect_outcomes;
using source_cases::SourceCase;

TEST(TextFillJson, WrittenAndReadFromEverySource) {
  // The type may come after the fields it governs, so the reader has to hold those fields until it
  // knows the form. In a list the type comes first and is taken off before counting, which is why
  // a lone "solid" reports length 0. Fields foreign to the form are ignored, even for none. The
  // angle -90 is kept unwrapped, as reading does not clean.
  const SourceCase cases[] = {
      {R"({"type": "solid", "color": [255, 0, 0]})", R"({"type":"solid","color":[255,0,0],"transparency":0.0})"},
      {R"({"color": [1, 2, 3], "transparency": 25, "type": "solid"})",
       R"({"type":"solid","color":[1,2,3],"transparency":25.0})"},
      {R"({"type": "gradient", "stops": []})", R"({"type":"gradient","stops":[],"angle":0.0})"},
      {R"({"type": "gradient", "stops": [{"pos": 50, "color": [0, 0, 9]}, [100, [1, 1, 1], 30]], "angle": -90})",
       R"({"type":"gradient","stops":[{"pos":50.0,"color":[0,0,9],"transparency":0.0},)"
       R"({"pos":100.0,"color":[1,1,1],"transparency":30.0}],"angle":-90.0})"},
      {R"({"type": "none", "color": [1, 2, 3]})", R"({"type":"none"})"},
      {R"(["solid", [4, 5, 6]])", R"({"type":"solid","color":[4,5,6],"transparency":0.0})"},
      {R"(["none", 1, 2])", R"({"type":"none"})"},
      {R"({"type": "solid", "color": [1, 2, 3], "extra": {"a": 1}})",
       R"({"type":"solid","color":[1,2,3],"transparency":0.0})"},
      {R"({"color": [1, 2, 3]})", "missing field `type`"},
      {R"({"type": "solid"})", "missing field `color`"},
      {R"({"type": "gradient"})", "missing field `stops`"},
      {R"({"type": "gradient", "stops": [{"color": [1, 1, 1]}]})", "missing field `pos`"},
      {R"({"type": "pattern"})", "unknown variant `pattern`, expected one of `none`, `solid`, `gradient`"},
      {R"({"type": "solid", "type": "none"})", "duplicate field `type`", nullptr, R"({"type":"none"})"},
      {R"({"type": "solid", "color": [1, 2, 3], "color": [4, 5, 6]})", "duplicate field `color`", nullptr,
       R"({"type":"solid","color":[4,5,6],"transparency":0.0})"},
      {R"({"type": "solid", "color": [1, 2, 3], "transparency": null})", "invalid type: null, expected f32"},
      {R"({"type": "gradient", "stops": [[1]]})", "invalid length 1, expected struct GradStop with 3 elements"},
      {R"(["solid"])", "invalid length 0, expected struct variant TextFill::Solid with 2 elements"},
      {R"({"type": "gradient", "stops": {}})", "invalid type: map, expected a sequence"},
      {"7", "invalid type: integer `7`, expected internally tagged enum TextFill"},
  };
  expect_outcomes<TextFill>(cases);
}

TEST(TextFillJson, FormIndexInPlaceOfTheNameFromBufferedContent) {
  // Inside a document every record is read from buffered content, where the
  // tag may also be the form's index.
  EXPECT_EQ(source_messages::from_content<TextFill>(R"({"type": 1, "color": [9, 9, 9]})"),
            R"({"type":"solid","color":[9,9,9],"transparency":0.0})");
  // The indexes follow the order none, solid, gradient, so 0 to 2 are valid and 3 is the first one
  // refused.
  EXPECT_EQ(source_messages::from_content<TextFill>(R"({"type": 0})"), R"({"type":"none"})");
  EXPECT_EQ(source_messages::from_content<TextFill>(R"({"type": 3})"),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
}

TEST(TextFillJson, NonFiniteNumbersStillReadBack) {
  TextFill fill = TextFill::gradient({GradStop{NaN, RED, INF}}, -INF);
  const std::string text = json::to_compact(fill);
  // NaN is written as 0.0 and the infinities as the largest finite float with their sign, so the
  // text stays valid JSON and the numbers still fit a float when read.
  EXPECT_EQ(text, R"({"type":"gradient","stops":[{"pos":0.0,"color":[255,0,0],"transparency":3.4028235e+38}],)"
                  R"("angle":-3.4028235e+38})");
  auto back = json::from_text<TextFill>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(json::from_value<TextFill>(json::to_value(fill)));
  // A gradient without stops writes and reads back as itself.
  auto empty = json::from_text<TextFill>(json::to_pretty(TextFill::gradient({}, 0)));
  ASSERT_TRUE(empty);
  // Cleaning would turn this gradient into nothing, but writing and reading keep it.
  EXPECT_EQ(*empty, TextFill::gradient({}, 0));
}

}  // namespace
}  // namespace brivel::doc
