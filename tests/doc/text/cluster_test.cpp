// Caret stops over clusters, Myanmar line breaks, and the word, complex-script
// and right-to-left character tests.
#include "doc/core/bidi.h"
#include "doc/text/cluster.h"
#include "unicode/unicode.h"

#include "../../unicode/grapheme_break_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

std::string utf8(std::u32string_view cps) {
  std::string s;
  for (char32_t c : cps) unicode::append_utf8(s, c);
  return s;
}

using Offsets = std::vector<uint64_t>;

// ka, stacker, ka, vowel sign aa (a joiner the grapheme rules would split
// off), medial ya: one stacked syllable.
const std::u32string MYANMAR_STACK = U"\u1000\u1039\u1000\u102C\u103B";

TEST(Cluster, IsClusterBoundary) {
  struct Case {
    std::u32string text;
    uint64_t off;
    bool stop;
  };
  const Case cases[] = {
      {U"", 0, true},
      {U"", 1, true},
      {U"", 1000, true},
      {U"a\u00E9", 1, true},
      {U"a\u00E9", 2, false},  // inside the two bytes of é
      {U"a\u00E9", 3, true},
      {U"a\u00E9", 4, true},
      {U"e\u0301", 1, false},  // combining mark: no grapheme boundary
      {U"\r\n", 1, false},
      {U"\U0001F1E6\U0001F1E7\U0001F1E8", 4, false},
      {U"\U0001F1E6\U0001F1E7\U0001F1E8", 8, true},
      {MYANMAR_STACK, 3, false},   // before the stacker
      {MYANMAR_STACK, 6, false},   // before the stacked consonant
      {MYANMAR_STACK, 9, false},   // before U+102C
      {MYANMAR_STACK, 12, false},  // before U+103B
      {U"\u1000\u102C", 3, false},
      {U"\u1000\u103B", 3, false},
      {U"\u1000\u1000", 3, true},
      {U"\u1780\u17D2\u1780", 6, false},  // Khmer coeng
      {U"\u1780\u17B6", 3, false},        // Khmer vowel sign aa
      {U"\u1A20\u1A60\u1A20", 6, false},  // Tai Tham sakot
      {U"\u1A20\u1A63", 3, false},        // Tai Tham vowel sign aa
      {U"\u1A20\u1A20", 3, true},
      {U"a\uAA7B", 1, false},  // a joiner holds even after a Latin letter
  };
  for (const Case& c : cases) {
    const std::string text = utf8(c.text);
    EXPECT_EQ(cluster::is_cluster_boundary(text, c.off), c.stop) << ::testing::PrintToString(text) << " @" << c.off;
  }
}

TEST(Cluster, NextAndPreviousStops) {
  struct Case {
    std::u32string text;
    uint64_t off, next, prev;
  };
  const Case cases[] = {
      {U"", 0, 0, 0},
      {U"", 5, 0, 0},
      {U"ab", 0, 1, 0},
      {U"ab", 1, 2, 0},
      {U"ab", 2, 2, 1},
      {U"ab", 99, 2, 1},                                      // past the end: from the end
      {U"a\u00E9b", 2, 3, 0},                                 // inside é: from its start
      {U"a\U0001F44D\U0001F3FDb", 1, 9, 0},                   // thumbs up + skin tone is one stop
      {U"a\U0001F44D\U0001F3FDb", 5, 9, 1},                   // from the modifier's start
      {U"a\U0001F44D\U0001F3FDb", 9, 10, 1},
      {MYANMAR_STACK + U"a", 0, 15, 0},
      {MYANMAR_STACK + U"a", 6, 15, 0},
      {MYANMAR_STACK + U"a", 15, 16, 0},
      {U"\u1780\u17D2\u1780x", 9, 10, 0},
      {U"x\u1780\u17D2\u1780", 10, 10, 1},
  };
  for (const Case& c : cases) {
    const std::string text = utf8(c.text);
    EXPECT_EQ(cluster::next_cluster(text, c.off), c.next) << ::testing::PrintToString(text) << " @" << c.off;
    EXPECT_EQ(cluster::prev_cluster(text, c.off), c.prev) << ::testing::PrintToString(text) << " @" << c.off;
  }
}

TEST(Cluster, StartsAreTheStopsBeforeTheEnd) {
  struct Case {
    std::u32string text;
    Offsets starts;
  };
  const Case cases[] = {
      {U"", {}},
      {U"ab", {0, 1}},
      {U"e\u0301x", {0, 3}},
      {U"\r\n\r", {0, 2}},
      {MYANMAR_STACK + U"a", {0, 15}},
      {U"a" + MYANMAR_STACK + MYANMAR_STACK, {0, 1, 16}},
      {U"\u1780\u17D2\u1780\u17B6\u1781", {0, 12}},
      {U"\u0915\u093F \u05E9\u05C1", {0, 6, 7}},
      {U"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {0, 18}},  // a ZWJ family is one cluster
  };
  for (const Case& c : cases) {
    const std::string text = utf8(c.text);
    EXPECT_EQ(cluster::cluster_starts(text), c.starts) << ::testing::PrintToString(text);
    // The same stops, one step at a time, both ways.
    Offsets forward, backward;
    for (uint64_t off = 0; off < text.size(); off = cluster::next_cluster(text, off)) forward.push_back(off);
    for (uint64_t off = text.size(); off > 0;) backward.insert(backward.begin(), off = cluster::prev_cluster(text, off));
    EXPECT_EQ(forward, c.starts) << ::testing::PrintToString(text);
    EXPECT_EQ(backward, c.starts) << ::testing::PrintToString(text);
    for (uint64_t off = 0; off < text.size(); ++off) {
      const bool listed = std::find(c.starts.begin(), c.starts.end(), off) != c.starts.end();
      EXPECT_EQ(cluster::is_cluster_boundary(text, off), listed) << ::testing::PrintToString(text) << " @" << off;
    }
  }
}

TEST(Cluster, AgreesWithTheUnicodeTestFileOutsideTheJoinedScripts) {
  const auto cases = test_files::read_grapheme_break_file();
  if (!cases) GTEST_SKIP() << test_files::GRAPHEME_BREAK_FILE << " is missing (install unicode-data)";
  ASSERT_FALSE(cases->empty());
  auto joined_script = [](char32_t c) {
    return (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) || (c >= 0x1A20 && c <= 0x1AAF) ||
           (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F);
  };
  for (const auto& c : *cases) {
    if (std::any_of(c.cps.begin(), c.cps.end(), joined_script)) continue;
    Offsets starts(c.breaks.begin(), c.breaks.end() - 1);
    EXPECT_EQ(cluster::cluster_starts(c.text), starts) << "line " << c.line;
    for (size_t i = 0; i + 1 < c.offsets.size(); ++i) {
      const uint64_t off = c.offsets[i];
      const auto next = std::upper_bound(c.breaks.begin(), c.breaks.end(), off);
      EXPECT_EQ(cluster::next_cluster(c.text, off), *next) << "line " << c.line << " @" << off;
      const auto prev = std::lower_bound(c.breaks.begin(), c.breaks.end(), c.offsets[i + 1]) - 1;
      EXPECT_EQ(cluster::prev_cluster(c.text, c.offsets[i + 1]), *prev) << "line " << c.line << " @" << off;
    }
  }
}

TEST(Cluster, MyanmarBreaks) {
  struct Case {
    std::u32string text;
    Offsets breaks;
  };
  const Case cases[] = {
      {U"", {}},
      {U"\u1000", {}},
      {U"\u1000\u1001", {3}},
      {U"\u1000\u1001\u1002", {3, 6}},
      {U"\u1000\u1001\u103A", {}},        // asat holds the consonant back
      {U"\u1000\u1001\u1037", {}},        // dot below
      {U"\u1000\u1001\u1039", {}},        // stacker
      {U"\u1000\u1001\u103B\u103A", {}},  // looked up past a medial ya
      {U"\u1000\u1001\u103E\u1037", {}},  // and past a medial ha
      {U"\u1000\u1001\u103B", {3}},       // a medial alone does not hold back
      {U"\u1000\u1001\u103Bx", {3}},
      {U"\u1000\u1001\u103C\u103A", {3}},  // only U+103B and U+103E are looked past
      {U"\u1000\u1039\u1001", {}},         // stacked: no break
      {U"a\u1000", {}},                    // after a Latin letter
      {U"\u1000a", {}},
      {U"\u1000\u103F", {3}},
      {U"\u1000\u102C\u1001", {6}},        // after a vowel sign
      {U"\uAA60\u1000", {3}},              // after Myanmar Extended-A
      {U"\uA9E0\u1075", {3}},              // after Myanmar Extended-B
      {U"\u1000\u1056", {}},               // a dependent sign is no break-before letter
  };
  for (const Case& c : cases) {
    const std::string text = utf8(c.text);
    EXPECT_EQ(cluster::myanmar_breaks(text), c.breaks) << ::testing::PrintToString(text);
  }
}

TEST(Cluster, IllFormedTextStaysInBounds) {
  // The model keeps well-formed text, but nothing here may step outside a
  // text or stop inside a sequence when it is not.
  const std::string texts[] = {"\x80", "a\x80\x80" "b", "\xE2\x97", "x\xF0\x9F\x98", "\xC3\xA9\xFF\xE1\x80\xB9\xE1"};
  for (const std::string& text : texts) {
    for (uint64_t off = 0; off <= text.size() + 1; ++off) {
      const uint64_t next = cluster::next_cluster(text, off), prev = cluster::prev_cluster(text, off);
      EXPECT_LE(next, text.size());
      EXPECT_LE(prev, text.size());
      EXPECT_TRUE(cluster::is_cluster_boundary(text, next)) << ::testing::PrintToString(text) << " @" << off;
      EXPECT_TRUE(cluster::is_cluster_boundary(text, prev)) << ::testing::PrintToString(text) << " @" << off;
    }
    for (uint64_t off : cluster::cluster_starts(text)) EXPECT_LT(off, text.size());
    for (uint64_t off : cluster::myanmar_breaks(text)) EXPECT_LT(off, text.size());
  }
}

TEST(Bidi, IsWordChar) {
  struct Case {
    char32_t c;
    bool word;
  };
  const Case cases[] = {
      {U'a', true},     {U'Z', true},     {U'7', true},      {U'\'', true},    {U'_', true},
      {0x0640, true},   {0x0670, true},   {0x200C, true},    {0x200D, true},   {0x0301, true},
      {0x036F, true},   {0x0610, true},   {0x064B, true},    {0x06D6, true},   {0x06DF, true},
      {0x06EA, true},   {0x08D3, true},   {0x0660, true},    {0x00B2, true},   {0x2167, true},
      {0x0915, true},   {0x05D0, true},   {0x4E00, true},    {0x00E9, true},
      {0x2019, false},  {U'-', false},    {U' ', false},     {U'.', false},    {U',', false},
      {U'\t', false},   {0x00A0, false},  {0x061B, false},   {0x06DD, false},  {0x06E9, false},
      {0x20AC, false},  {0xFFFC, false},  {0x1F600, false},  {0x110000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(bidi::is_word_char(c.c), c.word) << std::hex << uint32_t(c.c);
}

TEST(Bidi, ComplexScriptAndRightToLeft) {
  struct Case {
    char32_t c;
    bool complex, rtl;
  };
  const Case cases[] = {
      {U'a', false, false},      {0x058F, false, false},  {0x0590, true, true},     {0x05D0, true, true},
      {0x08FF, true, true},      {0x0900, true, false},   {0x0E01, true, false},    {0x0EFF, true, false},
      {0x0F00, false, false},    {0xFB1C, false, false},  {0xFB1D, true, true},     {0xFDFF, true, true},
      {0xFE00, false, false},    {0xFE6F, false, false},  {0xFE70, true, true},     {0xFEFF, true, true},
      {0xFF00, false, false},    {0x107FF, false, false}, {0x10800, true, true},    {0x10FFF, true, true},
      {0x11000, false, false},   {0x1E7FF, false, false}, {0x1E800, true, true},    {0x1EFFF, true, true},
      {0x1F000, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bidi::is_complex_script(c.c), c.complex) << std::hex << uint32_t(c.c);
    const std::string alone = utf8(std::u32string(1, c.c));
    EXPECT_EQ(bidi::has_rtl(alone), c.rtl) << std::hex << uint32_t(c.c);
    EXPECT_EQ(bidi::has_rtl("abc " + alone + " def"), c.rtl) << std::hex << uint32_t(c.c);
  }
  EXPECT_FALSE(bidi::has_rtl(""));
}

}  // namespace
}  // namespace brivel::doc
