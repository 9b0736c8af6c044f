/*
 * Checks that case folding and hex reading act on ASCII alone, with inputs placed at the edges of
 * the letter and digit ranges and UTF-8 bytes that must pass through unfolded.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brivel::ascii {
namespace {

TEST(Ascii, ToLowerChangesOnlyAToZ) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"Word/Document.XML", "word/document.xml"},
      {"already lower 123", "already lower 123"},
      {"@[`{", "@[`{"},  // the bytes around A–Z and a–z
      {"AZaz", "azaz"},
      {"\xC3\x84pfel \xC3\x96L", "\xC3\x84pfel \xC3\x96l"},  // UTF-8 bytes pass unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.out) << c.in;
  }
  EXPECT_EQ(to_lower('Q'), 'q');
  EXPECT_EQ(to_lower('\xC3'), '\xC3');
  // Checked while compiling, so to_lower for a single character must stay constexpr or the build
  // fails.
  static_assert(to_lower('A') == 'a' && to_lower('Z') == 'z' && to_lower('[') == '[' && to_lower('@') == '@');
}

TEST(Ascii, IequalsIgnoresOnlyAsciiCase) {
  const struct {
    std::string_view a;
    std::string_view b;
    bool same;
  } cases[] = {
      {"", "", true},
      {"Auto", "auto", true},
      {"AUTO", "auto", true},
      {"auto", "autos", false},
      {"autos", "auto", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by 0x20 but are not letters
      {"@", "`", false},
      {"\xC3\x84", "\xC3\xA4", false},  // Ä and ä: not ASCII, so not folded
      {"word/", "WORD/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iequals(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(Ascii, HexValueReadsOneDigit) {
  // The refused characters include the neighbours of each range: '/' and ':' around the digits,
  // '@' and 'G' around A–F, '`' and 'g' around a–f. An empty value is not zero: '0' gives 0, while
  // '\0' gives nothing.
  const struct {
    char c;
    std::optional<uint8_t> value;
  } cases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10},   {'F', 15},
      {'g', {}}, {'G', {}}, {'/', {}}, {':', {}}, {'@', {}},   {'`', {}},
      {' ', {}}, {'x', {}}, {'+', {}}, {'\0', {}}, {'\xC3', {}},
  };
  for (const auto& c : cases) {
    // Going through unsigned char prints 0xC3 as 195, even where char is signed.
    EXPECT_EQ(hex_value(c.c), c.value) << "byte " << static_cast<int>(static_cast<unsigned char>(c.c));
  }
}

}  // namespace
}  // namespace brivel::ascii
