// LaTeX lengths, size commands and xcolor colours.
#include "formats/latex/latex_units.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace latex = brivel::formats::latex;
using brivel::doc::Rgb;

namespace latex_units_test {

// Checks the factor of each unit, the share of the line width, and which inputs give no length.
TEST(LatexUnits, LengthPt) {
  struct Case {
    std::string_view text;
    std::optional<float> points;
  };
  // The width commands all stand for 345 points, so "0.5\linewidth" is 0.5 * 345 = 172.5. A
  // missing number counts as 1, which makes "pt" one point. Zero and negative values are refused,
  // as is 20000pt, while 9999pt passes. Units are case-sensitive.
  const Case cases[] = {
      {"12pt", 12.0f},          {" 1.5 in ", 1.5f * 72.27f}, {"2cm", 2 * 28.45f},   {"10mm", 28.45f},
      {"3bp", 3 * 1.00375f},    {"2em", 20.0f},              {"2ex", 8.6f},         {"1pc", 12.0f},
      {"0.5\\linewidth", 172.5f}, {"\\textwidth", 345.0f},   {"\\columnwidth", 345.0f}, {"0.2\\hsize", 69.0f},
      {".5pt", 0.5f},
      // No unit, an unknown one, or a value out of range gives nothing.
      {"12", std::nullopt},     {"12 px", std::nullopt},      {"-3pt", std::nullopt}, {"0pt", std::nullopt},
      {"20000pt", std::nullopt}, {"9999pt", 9999.0f},         {"1.2.3pt", std::nullopt}, {"-pt", std::nullopt},
      {"", std::nullopt},       {"pt", 1.0f},                  {"12PT", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = latex::length_pt(c.text);
    // Once both sides agree on having a value, c.points can be read safely whenever got is set.
    ASSERT_EQ(got.has_value(), c.points.has_value()) << c.text;
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.points) << c.text;
    }
  }
}

// Names are matched exactly, by case and without a backslash: "Large" and "LARGE" are different
// sizes. "normalsize" is known and gives 0, which is not the same as nullopt for an unknown name.
TEST(LatexUnits, SizeOf) {
  EXPECT_EQ(latex::size_of("tiny"), 5.0f);
  EXPECT_EQ(latex::size_of("small"), 9.0f);
  EXPECT_EQ(latex::size_of("normalsize"), 0.0f);
  EXPECT_EQ(latex::size_of("Large"), 14.4f);
  EXPECT_EQ(latex::size_of("LARGE"), 17.28f);
  EXPECT_EQ(latex::size_of("Huge"), 24.88f);
  EXPECT_EQ(latex::size_of("HUGE"), std::nullopt);
  EXPECT_EQ(latex::size_of("Small"), std::nullopt);
  EXPECT_EQ(latex::size_of("\\small"), std::nullopt);
}

TEST(LatexUnits, ParseColor) {
  struct Case {
    // nullopt stands for a colour command without a model in brackets; the text is then a colour
    // name.
    std::optional<std::string_view> model;
    std::string_view text;
    std::optional<Rgb> rgb;
  };
  // "rgb" and "gray" values are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5, so
  // 128. "RGB" values are clamped to 0..255 and lose their fraction, 7.9 becoming 7. Parts that
  // are not finite numbers are skipped before counting, so "10,x,20,30" still has its three. A
  // name ends at the first "!".
  const Case cases[] = {
      {"rgb", "1, 0.5, 0", Rgb{255, 128, 0}},
      {"rgb", "2,-1,0.2", Rgb{255, 0, 51}},
      {"rgb", "1,0.5", std::nullopt},
      {"rgb", "1,inf,0,0", Rgb{255, 0, 0}},
      {"RGB", "300,-5,7.9", Rgb{255, 0, 7}},
      {"RGB", "10,x,20,30", Rgb{10, 20, 30}},
      {"RGB", "1,2,3,4", std::nullopt},
      {"gray", "0.5", Rgb{128, 128, 128}},
      {"gray", "7", Rgb{255, 255, 255}},
      {"gray", "inf", std::nullopt},
      {"gray", "dark", std::nullopt},
      {" HTML ", " ff8000 ", Rgb{255, 128, 0}},
      {"HTML", "GG0000", std::nullopt},
      // The model is compared exactly: lower-case "html" is unknown, and
      // the text is then read as a name.
      {"html", "FF0000", std::nullopt},
      {"cmyk", "red", Rgb{255, 0, 0}},
      {std::nullopt, "red", Rgb{255, 0, 0}},
      {std::nullopt, "red!30", Rgb{255, 0, 0}},
      {std::nullopt, " teal !50!black", Rgb{0, 128, 128}},
      {std::nullopt, "Red", std::nullopt},
      {std::nullopt, "purple", Rgb{191, 0, 64}},
      {std::nullopt, "lightgray", Rgb{191, 191, 191}},
      {std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latex::parse_color(c.model, c.text), c.rgb) << c.model.value_or("(none)") << " " << c.text;
  }
}

}  // namespace latex_units_test
