/*
 * Checks colour values: reading RGB from hexadecimal text, writing it back, the automatic text
 * colour, and the debug texts. Parsing reports a refusal as an empty optional, and text written by
 * hex must parse back to the same colour.
 */
#include "doc/props/color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

TEST(RgbParse, AcceptsAndRefusesTexts) {
  struct Case {
    std::string input;
    std::optional<Rgb> expected;
  };
  // White space is trimmed first, then leading # signs, and exactly six bytes must remain, read as
  // three pairs. "##ff8000" gives ff, 80 and 00, so 255, 128, 0. A pair may be a plus sign and one
  // digit, hence 15 for "+F", but "F+" and "++" are refused. A blank after the # is not trimmed.
  const Case cases[] = {
      {"FF0000", Rgb{255, 0, 0}},
      {"ff0000", Rgb{255, 0, 0}},
      {"#FF0000", Rgb{255, 0, 0}},
      {"##ff8000", Rgb{255, 128, 0}},
      {"  00ff7F  ", Rgb{0, 255, 127}},
      {"#FF0000 ", Rgb{255, 0, 0}},
      {"1a2B3c", Rgb{26, 43, 60}},
      {"+F+F+F", Rgb{15, 15, 15}},
      // Unicode white space (no-break space, ideographic space, line
      // separator) is trimmed like ASCII blanks.
      {"\u00A0FF0000\u3000", Rgb{255, 0, 0}},
      {"\t\n\u2028#0000ff\r", Rgb{0, 0, 255}},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"FF000", std::nullopt},
      {"FF00000", std::nullopt},
      {"FF 000", std::nullopt},
      {"# FF0000", std::nullopt},
      {"GG0000", std::nullopt},
      {"FF00\u00E9", std::nullopt},   // six bytes, one character not ASCII
      {"FF000\u00E9", std::nullopt},  // seven bytes
      {"auto", std::nullopt},
      {"-F0000", std::nullopt},
      {"++0000", std::nullopt},
      {"F+0000", std::nullopt},
      {"0x00FF", std::nullopt},
      {"\u200BFF0000", std::nullopt},  // zero-width space is not white space
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rgb::parse(c.input), c.expected) << "input: [" << c.input << "]";
  }
}

TEST(RgbHex, WritesSixUpperCaseDigitsThatParseBack) {
  struct Case {
    Rgb rgb;
    std::string hex;
  };
  // Small components are padded to two digits: 0, 10, 171 becomes 00, 0A, AB.
  const Case cases[] = {
      {{255, 128, 0}, "FF8000"},   {{0, 10, 171}, "000AAB"},    {{0, 0, 0}, "000000"},
      {{255, 255, 255}, "FFFFFF"}, {{171, 205, 239}, "ABCDEF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rgb.hex(), c.hex);
    EXPECT_EQ(Rgb::parse(c.hex), c.rgb);
  }
}

TEST(TextColor, AutoDiffersFromEveryRgbIncludingBlack) {
  EXPECT_EQ(TextColor::automatic(), TextColor::automatic());
  EXPECT_NE(TextColor::automatic(), TextColor::of(Rgb{0, 0, 0}));
  EXPECT_EQ(TextColor::of(Rgb{1, 2, 3}), TextColor::of(Rgb{1, 2, 3}));
  EXPECT_NE(TextColor::of(Rgb{1, 2, 3}), TextColor::of(Rgb{1, 2, 4}));
  EXPECT_TRUE(TextColor::automatic().is_auto());
  // An automatic colour has no components to give, so callers must handle the empty result.
  EXPECT_EQ(TextColor::automatic().rgb(), std::nullopt);
  // The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(TextColor::of(Rgb{9, 8, 7}).rgb(), (Rgb{9, 8, 7}));
}

TEST(ColorDebugText, NamesTypeAndComponents) {
  EXPECT_EQ(debug_text(Rgb{255, 0, 10}), "Rgb(255, 0, 10)");
  EXPECT_EQ(debug_text(TextColor::automatic()), "Auto");
  // The outer Rgb names the variant, the inner one the type it holds.
  EXPECT_EQ(debug_text(TextColor::of(Rgb{0, 0, 0})), "Rgb(Rgb(0, 0, 0))");
}

}  // namespace
}  // namespace brivel::doc
