/*
 * Pins down the text debug_text gives for floats, strings, integers, optionals and vectors, so
 * that values which differ, even 0.0 and -0.0 that compare equal, get different texts.
 */
#include "doc/core/debug_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

TEST(DebugTextFloat, ShortestRoundTripAndDistinctSpecialValues) {
  struct Case {
    float value;
    std::string text;
  };
  // The NaNs are built from their bits because the expected text spells those bits out, sign and
  // payload included.
  const Case cases[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {11.0f, "11.0"},
      {10.5f, "10.5"},
      {0.1f, "0.1"},
      {1e13f, "1e+13"},
      {1e-7f, "1e-7"},
      {-3.25f, "-3.25"},
      {16777217.0f, "16777216.0"},  // nearest float, printed exactly
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::bit_cast<float>(uint32_t{0x7FC00000}), "NaN(0x7FC00000)"},
      {std::bit_cast<float>(uint32_t{0xFFC00001}), "NaN(0xFFC00001)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_text(c.value), c.text);
  }
  // Neighbouring floats never share a text.
  float a = 0.1f;
  // The adjacent float above 0.1f, so printing too few digits would give 0.1 for both.
  float b = std::nextafter(a, 1.0f);
  EXPECT_NE(debug_text(a), debug_text(b));
}

TEST(DebugTextPlainValues, QuotesStringsAndMarksUnset) {
  EXPECT_EQ(debug_text(std::string("a\"b\\c")), R"("a\"b\\c")");
  EXPECT_EQ(debug_text(std::optional<std::string>()), "unset");
  // The quotes keep a string that reads unset apart from an empty optional, which prints the bare
  // word.
  EXPECT_EQ(debug_text(std::optional<std::string>("unset")), "\"unset\"");
  EXPECT_EQ(debug_text(std::optional<std::string>("")), "\"\"");
  EXPECT_EQ(debug_text(std::optional<bool>(false)), "false");
  // A uint8_t is usually a character type, yet it has to print as digits, not as one raw byte.
  EXPECT_EQ(debug_text(uint8_t{200}), "200");
  EXPECT_EQ(debug_text(uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(debug_text(std::vector<float>{}), "[]");
  EXPECT_EQ(debug_text(std::vector<float>{1, 2.5f}), "[1.0, 2.5]");
}

}  // namespace
}  // namespace brivel::doc
