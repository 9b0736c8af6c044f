#include "unicode/normalize.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include "grapheme_break_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

TEST(Properties, AlphabeticAndNumeric) {
  struct Case {
    char32_t c;
    bool alphabetic, numeric;
  };
  const Case cases[] = {
      {U'a', true, false},     {U'Z', true, false},     {U'1', false, true},      {U'_', false, false},
      {U' ', false, false},    {U'\'', false, false},   {0x00B2, false, true},    // superscript two (No)
      {0x0665, false, true},   // Arabic-Indic digit five (Nd)
      {0x2167, true, true},    // Roman numeral eight (Nl)
      {0x0915, true, false},   // Devanagari ka
      {0x093F, true, false},   // Devanagari vowel sign i
      {0x0301, false, false},  // combining acute accent
      {0x0640, true, false},   // Arabic tatweel
      {0x4E00, true, false},   {0x2019, false, false},  {0x1F600, false, false}, {0x110000, false, false},
      {0xFFFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(u::is_alphabetic(c.c), c.alphabetic) << std::hex << uint32_t(c.c);
    EXPECT_EQ(u::is_numeric(c.c), c.numeric) << std::hex << uint32_t(c.c);
  }
}

// Values from the Lowercase lines of DerivedCoreProperties.txt.
TEST(Properties, Lowercase) {
  struct Case {
    char32_t c;
    bool lower;
  };
  const Case cases[] = {
      {U'a', true},    {U'z', true},    {U'A', false},    {U'1', false},     {0x00AA, true},  // feminine ordinal
      {0x00DF, true},  {0x0345, true},  {0x0301, false},  {0x02B0, true},    {0x017F, true},
      {0x4E00, false}, {0x05D0, false}, {0x110000, false}, {0xFFFFFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(u::is_lowercase(c.c), c.lower) << std::hex << uint32_t(c.c);
}

// Values from GraphemeBreakProperty.txt: Other is every character without a
// listed value.
TEST(Properties, PlainGrapheme) {
  struct Case {
    char32_t c;
    bool plain;
  };
  const Case cases[] = {
      {U'a', true},     {U' ', true},     {0x0628, true},   {0x4E00, true},   {0xAC00, false},  // Hangul LV
      {0x0301, false},  {0x064E, false},  {0x0E31, false},  {0x0E33, false},  {0x200D, false},  // ZWJ
      {0x1F1E6, false}, {0x000D, false},  {0x000A, false},  {0x00AD, false},  {0x0600, false},  // Prepend
      {0x1100, false},  {0x110000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(u::is_plain_grapheme(c.c), c.plain) << std::hex << uint32_t(c.c);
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

TEST(Utf8, DecodesBackwardsAsForwards) {
  // Walking back from the end must meet the same characters, ill-formed
  // pieces included, as walking forward from the start.
  const std::string texts[] = {
      "",
      "a\xC3\xA9\xE2\x97\x8B\xF0\x9F\x98\x80",
      "\x80\x80\x80\x80\x80",
      "a\xC3\xA9\x80",
      "\xE2\x97",
      "x\xE2\x97" "a",
      "\xF0\x9F\x98",
      "\xF0\x9F\x98\x80\x80\x80",
      "\xE0\x80\x80",
      "\xED\xA0\x80z",
      "\xF4\x90\x80\x80",
      "\xC3\xC3\xA9\xFF\xC3",
  };
  for (const std::string& s : texts) {
    std::vector<u::Decoded> forward, backward;
    for (size_t pos = 0; pos < s.size();) {
      forward.push_back(u::decode_utf8(s, pos));
      pos += forward.back().len;
    }
    for (size_t pos = s.size(); pos > 0;) {
      backward.push_back(u::decode_utf8_before(s, pos));
      pos -= backward.back().len;
    }
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(forward.size(), backward.size()) << testing::PrintToString(s);
    for (size_t i = 0; i < forward.size(); ++i) {
      EXPECT_EQ(forward[i].cp, backward[i].cp) << testing::PrintToString(s) << " #" << i;
      EXPECT_EQ(forward[i].len, backward[i].len) << testing::PrintToString(s) << " #" << i;
    }
  }
}

TEST(Graphemes, BoundariesAndQueries) {
  struct Case {
    std::string text;
    std::vector<size_t> boundaries;
  };
  const Case cases[] = {
      {"", {0}},
      {"ab", {0, 1, 2}},
      {"e\xCC\x81x", {0, 3, 4}},                                      // e + combining acute, x
      {"\r\n\n", {0, 2, 3}},                                          // CR LF stays together
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", {0, 8, 9}},            // thumbs up + skin tone
      {"\xF0\x9F\x87\xA6\xF0\x9F\x87\xA7\xF0\x9F\x87\xA8", {0, 8, 12}},  // three regional indicators
      {"\xE0\xA4\x95\xE0\xA4\xBF", {0, 6}},                          // Devanagari ka + vowel sign i
      {"a\x80\xE2\x97" "b", {0, 1, 2, 4, 5}},                          // ill-formed bytes: one U+FFFD each piece
  };
  for (const Case& c : cases) {
    const u::GraphemeBoundaries g(c.text);
    EXPECT_EQ(g.offsets(), c.boundaries) << testing::PrintToString(c.text);
    for (size_t off = 0; off <= c.text.size() + 1; ++off) {
      const auto& b = c.boundaries;
      const bool is = std::find(b.begin(), b.end(), off) != b.end();
      EXPECT_EQ(g.is_boundary(off), is) << testing::PrintToString(c.text) << " @" << off;
      const auto up = std::upper_bound(b.begin(), b.end(), off);
      EXPECT_EQ(g.next_after(off), up == b.end() ? std::nullopt : std::optional<size_t>(*up))
          << testing::PrintToString(c.text) << " @" << off;
      const auto low = std::lower_bound(b.begin(), b.end(), off);
      EXPECT_EQ(g.prev_before(off), low == b.begin() ? std::nullopt : std::optional<size_t>(*(low - 1)))
          << testing::PrintToString(c.text) << " @" << off;
    }
  }
}

TEST(Graphemes, AgreeWithTheUnicodeTestFile) {
  const auto cases = brivel::test_files::read_grapheme_break_file();
  if (!cases) GTEST_SKIP() << brivel::test_files::GRAPHEME_BREAK_FILE << " is missing (install unicode-data)";
  ASSERT_FALSE(cases->empty());
  for (const auto& c : *cases) {
    const u::GraphemeBoundaries g(c.text);
    EXPECT_EQ(g.offsets(), c.breaks) << "line " << c.line;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      const size_t off = c.offsets[i];
      const auto at = std::find(c.breaks.begin(), c.breaks.end(), off);
      EXPECT_EQ(g.is_boundary(off), at != c.breaks.end()) << "line " << c.line << " @" << off;
      const auto up = std::upper_bound(c.breaks.begin(), c.breaks.end(), off);
      EXPECT_EQ(g.next_after(off), up == c.breaks.end() ? std::nullopt : std::optional<size_t>(*up))
          << "line " << c.line << " @" << off;
    }
  }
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

// Trimming the end must cut where a walk from the start would: every
// mixture of ASCII, white space beyond ASCII and ill-formed bytes.
TEST(Trim, EndCutsWhereAForwardWalkWould) {
  const auto forward = [](std::string_view s) {
    size_t keep = 0;
    for (size_t pos = 0; pos < s.size();) {
      const u::Decoded d = u::decode_utf8(s, pos);
      pos += d.len;
      if (!u::is_white_space(d.cp)) keep = pos;
    }
    return s.substr(0, keep);
  };
  // Pieces: ASCII letter and space, NBSP and U+3000 (white space), U+00E9,
  // a lead byte alone, a lone continuation byte, a truncated 3-byte lead
  // pair, a surrogate's encoding and a 4-byte character.
  const std::vector<std::string> pieces = {"a",        " ",    "\xC2\xA0", "\xE3\x80\x80", "\xC3\xA9",
                                           "\xE3",     "\x80", "\xE3\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80"};
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = 0; b < pieces.size(); ++b)
      for (size_t c = 0; c < pieces.size(); ++c)
        for (size_t d = 0; d < pieces.size(); ++d) {
          const std::string s = pieces[a] + pieces[b] + pieces[c] + pieces[d];
          ASSERT_EQ(u::trim_end(s), forward(s)) << testing::PrintToString(s);
        }
}

TEST(DebugQuoted, EscapesWhatATerminalWouldActOn) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"pl-PL", "\"pl-PL\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\0\t\r\n", 4), "\"\\0\\t\\r\\n\""},
      {"\x1b[31m\x7f\x01", "\"\\u{1b}[31m\\u{7f}\\u{1}\""},
      {"\xC2\x85 \xC2\xA0\xC3\xA9", "\"\\u{85} \xC2\xA0\xC3\xA9\""},  // C1 escaped, NBSP and é kept
  };
  for (const auto& c : cases) EXPECT_EQ(u::debug_quoted(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(UpperCase, FullMappingOfOneCharacter) {
  const struct {
    char32_t c;
    std::string upper;
  } cases[] = {
      {U'a', "A"},
      {U'A', "A"},
      {U'1', "1"},
      {0x00DF, "SS"},                     // sharp s
      {0x0149, "\u02BCN"},               // n preceded by apostrophe
      {0x01C6, "\u01C4"},                // dz with caron
      {0xFB03, "FFI"},                    // ffi ligature
      {0x03C2, "\u03A3"},                // final sigma
      {0x10428, "\U00010400"},           // Deseret, beyond the BMP
      {0x4E00, "\u4E00"},                // no case
      {0xD800, "\uFFFD"},                // a surrogate is no character
  };
  for (const auto& c : cases) {
    std::string out = "x";
    u::append_upper(out, c.c);
    EXPECT_EQ(out, "x" + c.upper) << static_cast<uint32_t>(c.c);
  }
}

// Canonical decomposition is full (nested mappings expanded, marks in
// canonical order); composition pairs only what NFC composes.
TEST(Normalization, DecomposesAndComposes) {
  const struct {
    char32_t c;
    std::u32string nfd;
  } decompositions[] = {
      {U'x', U"x"},
      {0x00E2, U"a\u0302"},
      {0x1E8B, U"x\u0307"},
      {0x1EC7, U"e\u0323\u0302"},  // e with circumflex and dot below
      {0x01D6, U"u\u0308\u0304"},
      {0x2260, U"=\u0338"},
      {0xAC00, U"\u1100\u1161"},  // Hangul, algorithmic
      {0x00B5, U"\u00B5"},         // only a compatibility mapping
      {0x0302, U"\u0302"},
      {0x110000, std::u32string(1, char32_t{0x110000})},
  };
  for (const auto& c : decompositions) EXPECT_EQ(u::canonical_decomposition(c.c), c.nfd) << std::hex << uint32_t(c.c);
  EXPECT_EQ(u::compose_pair(U'e', 0x0302), std::optional<char32_t>(0x00EA));
  EXPECT_EQ(u::compose_pair(0x00EA, 0x0323), std::nullopt);  // NFC composes the dot below first
  EXPECT_EQ(u::compose_pair(U'x', 0x0302), std::nullopt);
  EXPECT_EQ(u::compose_pair(U'x', 0x110000), std::nullopt);
  for (const char32_t mark : {0x0302, 0x0323, 0x20D7, 0x0E31}) EXPECT_TRUE(u::is_nonspacing_mark(mark)) << std::hex << uint32_t(mark);
  for (const char32_t other : {U'a', U'\u00AF', U'\u203E', U'\u0903', char32_t{0x110000}}) {
    EXPECT_FALSE(u::is_nonspacing_mark(other)) << std::hex << uint32_t(other);
  }
}

TEST(Properties, LowerCaseOfAText) {
  const struct {
    std::string_view text;
    std::string lower;
  } cases[] = {
      {"", ""},
      {"plain words 12", "plain words 12"},
      {"Smith, JOHN", "smith, john"},
      {"\u0130stanbul", "i\u0307stanbul"},                 // dotted capital I, no Turkish rule
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // final sigma at the word's end
      {"\u03A3\u039F", "\u03C3\u03BF"},                  // a sigma that starts a word
      {"\u03A3", "\u03C3"},                                // a lone sigma is no final one
      {"STRA\u1E9EE", "stra\u00DFe"},                     // capital sharp s
      {"\U00010400x", "\U00010428x"},                      // beyond the BMP
      {"A\xFF" "b", "a\uFFFDb"},                           // ill-formed bytes
  };
  for (const auto& c : cases) EXPECT_EQ(u::to_lower(c.text), c.lower) << c.text;
}

TEST(NumberRules, IcuRuleSets) {
  const auto twenty_one = u::rule_based_number(u::NumberRules::SpellOut, "en", "%spellout-cardinal", 21);
  if (!twenty_one) GTEST_SKIP() << "no English rules in ICU";
  EXPECT_EQ(*twenty_one, "twenty-one");
  EXPECT_EQ(u::rule_based_number(u::NumberRules::NumberingSystem, "root", "%roman-upper", 1994), "MCMXCIV");
  EXPECT_EQ(u::rule_based_number(u::NumberRules::SpellOut, "en", "%no-such-rules", 1), std::nullopt);
  EXPECT_EQ(u::rule_based_number(u::NumberRules::SpellOut, "en", "", 1), std::nullopt);
  // Asked again, a rule set gives the same text (it is kept, not remade).
  EXPECT_EQ(u::rule_based_number(u::NumberRules::SpellOut, "en", "%spellout-cardinal", 21), twenty_one);
}

}  // namespace
