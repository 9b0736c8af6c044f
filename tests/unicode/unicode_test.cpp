#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace u = brivel::unicode;

namespace {

TEST(WhiteSpace, MatchesTheProperty) {
  struct Case {
    char32_t c;
    bool ws;
  };
  const Case cases[] = {
      {U' ', true},      {U'\t', true},     {U'\n', true},      {0x0B, true},       {0x0C, true},
      {U'\r', true},     {0x85, true},      {0xA0, true},       {0x1680, true},     {0x2000, true},
      {0x200A, true},    {0x2028, true},    {0x2029, true},     {0x202F, true},     {0x205F, true},
      {0x3000, true},    {U'a', false},     {0x00, false},      {0x1F, false},      {0x180E, false},
      {0x200B, false},   {0xFEFF, false},   {0xFFFC, false},    {0x10FFFF, false},  {0x110000, false},
      {0xFFFFFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(u::is_white_space(c.c), c.ws) << std::hex << uint32_t(c.c);
}

TEST(Utf8, DecodesWellFormed) {
  struct Case {
    std::string bytes;
    char32_t cp;
    uint32_t len;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xA9", 0xE9, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x97\x8B", 0x25CB, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEF\xBF\xBC", 0xFFFC, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
  };
  for (const Case& c : cases) {
    const u::Decoded d = u::decode_utf8(c.bytes, 0);
    EXPECT_EQ(d.cp, c.cp) << c.bytes;
    EXPECT_EQ(d.len, c.len) << c.bytes;
  }
}

TEST(Utf8, IllFormedBytesBecomeReplacementsByMaximalSubpart) {
  struct Case {
    std::string bytes;
    uint32_t len;  // bytes taken by the first U+FFFD
  };
  const Case cases[] = {
      {"\x80", 1},                  // lone continuation
      {"\xC0\x80", 1},              // overlong lead
      {"\xC1\xBF", 1},
      {"\xC3", 1},                  // truncated
      {"\xC3" "a", 1},
      {"\xE0\x80\x80", 1},          // overlong 3-byte
      {"\xE2\x97", 2},              // truncated 3-byte
      {"\xE2\x97" "a", 2},
      {"\xED\xA0\x80", 1},          // surrogate
      {"\xF0\x80\x80\x80", 1},      // overlong 4-byte
      {"\xF0\x9F\x98", 3},          // truncated 4-byte
      {"\xF4\x90\x80\x80", 1},      // above U+10FFFF
      {"\xF5\x80", 1},
      {"\xFF", 1},
  };
  for (const Case& c : cases) {
    const u::Decoded d = u::decode_utf8(c.bytes, 0);
    EXPECT_EQ(d.cp, u::REPLACEMENT_CHARACTER) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.len, c.len) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, EncodesAndRoundTrips) {
  const char32_t cps[] = {0, U'a', 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
  for (char32_t c : cps) {
    std::string s;
    u::append_utf8(s, c);
    const u::Decoded d = u::decode_utf8(s, 0);
    EXPECT_EQ(d.cp, c);
    EXPECT_EQ(d.len, s.size());
  }
  for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string s;
    u::append_utf8(s, bad);
    EXPECT_EQ(s, "\xEF\xBF\xBD");
  }
}

TEST(Utf8, CountsAndIterates) {
  const std::string s = "a\xC3\xA9\xE2\x97\x8B\xF0\x9F\x98\x80\x80";  // a é ○ 😀 then a stray byte
  EXPECT_EQ(u::count_chars(s), 5u);
  EXPECT_EQ(u::count_chars(""), 0u);
  std::vector<char32_t> cps;
  std::vector<size_t> offs;
  for (auto [cp, off, len] : u::Utf8Chars(s)) {
    cps.push_back(cp);
    offs.push_back(off);
    (void)len;
  }
  EXPECT_EQ(cps, (std::vector<char32_t>{U'a', 0xE9, 0x25CB, 0x1F600, 0xFFFD}));
  EXPECT_EQ(offs, (std::vector<size_t>{0, 1, 3, 6, 10}));
  EXPECT_EQ(u::char_offset(s, 0), 0u);
  EXPECT_EQ(u::char_offset(s, 2), 3u);
  EXPECT_EQ(u::char_offset(s, 4), 10u);
  EXPECT_EQ(u::char_offset(s, 5), s.size());
  EXPECT_EQ(u::char_offset(s, 99), s.size());
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, start, end, both;
  };
  const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80", zwsp = "\xE2\x80\x8B";
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n", "", "", ""},
      {" a b ", "a b ", " a b", "a b"},
      {nbsp + "x" + ideo, "x" + ideo, nbsp + "x", "x"},
      {zwsp + "x" + zwsp, zwsp + "x" + zwsp, zwsp + "x" + zwsp, zwsp + "x" + zwsp},
      {"\x01", "\x01", "\x01", "\x01"},
      {" \xE2\x80 ", "\xE2\x80 ", " \xE2\x80", "\xE2\x80"},  // an ill-formed byte pair is kept
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u::trim_start(c.in), c.start) << testing::PrintToString(c.in);
    EXPECT_EQ(u::trim_end(c.in), c.end) << testing::PrintToString(c.in);
    EXPECT_EQ(u::trim(c.in), c.both) << testing::PrintToString(c.in);
  }
}

}  // namespace
