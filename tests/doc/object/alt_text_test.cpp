/*
 * Checks that cap_alt keeps at most 10000 characters of a UTF-8 string, and when AltText values
 * are empty or equal. Long inputs repeat a unit of one, two or four bytes, so a limit counted in
 * bytes, or a cut inside a character, would show. For AltText a text, a title or the decorative
 * flag alone is enough to make it non-empty.
 */
#include "doc/object/alt_text.h"

#include <gtest/gtest.h>

#include <string>

using brivel::doc::para::AltText;
using brivel::doc::para::cap_alt;

namespace {

std::string repeat(std::string_view unit, size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(CapAlt, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string e_acute = "\xC3\xA9";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"", ""},
      {"short", "short"},
      {repeat(e_acute, 10001), repeat(e_acute, 10000)},
      {repeat(e_acute, 10000), repeat(e_acute, 10000)},
      {repeat("a", 9999), repeat("a", 9999)},
      {repeat("a", 10000), repeat("a", 10000)},
      {repeat("a", 10001), repeat("a", 10000)},
      {repeat(emoji, 10005), repeat(emoji, 10000)},
      {repeat("a", 9999) + emoji + "b", repeat("a", 9999) + emoji},
  };
  for (const Case& c : cases) {
    const std::string got = cap_alt(c.in);
    EXPECT_EQ(got.size(), c.out.size()) << "input of " << c.in.size() << " bytes";
    // Compared as a boolean, so a failure prints the input's size and not tens of thousands of
    // bytes.
    EXPECT_TRUE(got == c.out) << "input of " << c.in.size() << " bytes";
  }
  // The limit counts code points: 10000 of two bytes are 20000 bytes, and 10000 of four bytes are
  // 40000.
  EXPECT_EQ(cap_alt(repeat(e_acute, 10001)).size(), 20000u);
  EXPECT_EQ(cap_alt(repeat(emoji, 10001)).size(), 40000u);
}

TEST(AltText, DefaultIsEmptyAndEqualityIsExact) {
  const AltText def;
  EXPECT_TRUE(def.is_empty());
  EXPECT_EQ(def, AltText{});
  EXPECT_FALSE((AltText{"", "", true}).is_empty());
  EXPECT_FALSE((AltText{"", "T", false}).is_empty());
  EXPECT_FALSE((AltText{"d", "", false}).is_empty());

  struct Case {
    AltText a, b;
    bool equal;
  };
  const Case cases[] = {
      {{"a", "t", true}, {"a", "t", true}, true},
      {{"a", "t", true}, {"a", "t", false}, false},
      {{"a", "t", false}, {"A", "t", false}, false},                   // no case folding
      {{"a", "t", false}, {"a", "T", false}, false},
      {{"\xC3\xA9", "", false}, {"e\xCC\x81", "", false}, false},      // no normalisation
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.a.text << "/" << c.b.text;

  AltText copy = cases[0].a;
  copy.text += "x";
  EXPECT_EQ(cases[0].a.text, "a");  // copies own their strings
}

}  // namespace
