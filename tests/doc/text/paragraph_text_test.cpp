// Caret stops, Backspace, words and sentences on a paragraph's text.
#include "doc/text/paragraph.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc {
namespace {

std::string para_utf8(std::u32string_view cps) {
  std::string s;
  for (char32_t c : cps) unicode::append_utf8(s, c);
  return s;
}

Paragraph para(std::string text) {
  Paragraph p;
  p.text = std::move(text);
  return p;
}

TEST(ParagraphText, CaretStopsFollowClusters) {
  struct Case {
    std::u32string text;
    uint64_t off, next, prev;
  };
  const Case cases[] = {
      {U"", 0, 0, 0},
      {U"ab", 1, 2, 0},
      {U"ab", 7, 2, 1},                               // past the end
      {U"a\u00E9b", 2, 3, 0},                         // inside é
      {U"e\u0301x", 0, 3, 0},                         // a base and its mark are one stop
      {U"\u1000\u1039\u1000\u102C!", 0, 12, 0},       // a stacked Myanmar syllable is one stop
      {U"\u1000\u1039\u1000\u102C!", 12, 13, 0},
  };
  for (const Case& c : cases) {
    const Paragraph p = para(para_utf8(c.text));
    EXPECT_EQ(p.next_boundary(c.off), c.next) << ::testing::PrintToString(p.text) << " @" << c.off;
    EXPECT_EQ(p.prev_boundary(c.off), c.prev) << ::testing::PrintToString(p.text) << " @" << c.off;
  }
}

TEST(ParagraphText, BackspaceFrom) {
  struct Case {
    std::u32string text;
    uint64_t off, start;
  };
  const Case cases[] = {
      {U"", 0, 0},
      {U"ab", 0, 0},
      {U"ab", 2, 1},
      {U"ab", 99, 1},                                 // from the end
      {U"a\u00E9", 2, 0},                             // inside é: from its start, so 'a' goes
      {U"\u0915\u093F", 6, 3},                        // only the vowel sign
      {U"\u0915\u093F", 3, 0},
      {U"\u0915\u094D\u0937", 9, 6},                  // one code point of a conjunct
      {U"e\u0301", 3, 0},                             // the letter with its accent
      {U"x\U0001F44D\U0001F3FD", 9, 1},               // emoji with its skin tone
      {U"x\U0001F1E6\U0001F1E7", 9, 1},               // a flag
      {U"a\r\n", 3, 1},                               // CR LF together
      {U"\u1000\u1039\u1000", 9, 6},                  // Myanmar: one code point
      {U"\u0E01\u0E34", 6, 3},                        // Thai
      {U"\u0F40\u0F72", 6, 3},                        // Tibetan
      {U"\u1780\u17D2\u1780", 9, 6},                  // Khmer
      {U"\u1A20\u1A60\u1A20", 9, 6},                  // Tai Tham
      {U"\u1B13\u1B36", 6, 3},                        // Balinese
      {U"\uA98F\uA9B6", 6, 3},                        // Javanese
      {U"\uAA60\uAA7B", 6, 3},                        // Myanmar Extended-A
      {U"\u05E9\u05C1", 4, 0},                        // Hebrew shin with its dot: whole cluster
      {U"\u1780\u17B6x", 7, 6},                       // the Latin letter after Khmer
  };
  for (const Case& c : cases) {
    const Paragraph p = para(para_utf8(c.text));
    EXPECT_EQ(p.backspace_from(c.off), c.start) << ::testing::PrintToString(p.text) << " @" << c.off;
  }
}

TEST(ParagraphText, WordAt) {
  struct Case {
    std::string text;
    uint64_t off;
    ByteRange word;
  };
  const Case cases[] = {
      {"hello world", 0, {0, 6}},
      {"hello world", 3, {0, 6}},
      {"hello world", 5, {0, 6}},
      {"hello world", 6, {6, 11}},
      {"hello world", 11, {6, 11}},
      {"hello world", 99, {6, 11}},
      {"a, b", 1, {0, 1}},          // the word just before the comma
      {"a, b", 2, {2, 3}},          // a space after punctuation is a unit of its own
      {", ,", 1, {1, 2}},           // a space between punctuation is a unit of its own
      {", ,", 0, {0, 2}},           // so is the comma, with the space after it
      {"a   b", 0, {0, 4}},         // every following space
      {"a\tb", 0, {0, 1}},          // not tabs
      {"a\xC2\xA0" "b", 0, {0, 1}},  // nor no-break spaces
      {"don't stop", 2, {0, 6}},    // the apostrophe is part of the word
      {"don\xE2\x80\x99t", 1, {0, 3}},  // the typographic one is not
      {"h\xC3\xA9llo x", 2, {0, 7}},    // inside é
      {"snake_case x", 7, {0, 11}},
      {"", 0, {0, 0}},
      {"!", 1, {1, 1}},             // at the end after punctuation: nothing
  };
  for (const Case& c : cases) {
    const ByteRange got = para(c.text).word_at(c.off);
    EXPECT_EQ(got, c.word) << ::testing::PrintToString(c.text) << " @" << c.off << " gave (" << got.start << ", "
                           << got.end << ")";
  }
}

TEST(ParagraphText, WordStartAndEnd) {
  struct Case {
    std::string text;
    uint64_t off, start, end;
  };
  const Case cases[] = {
      {"one two", 7, 4, 7},
      {"one two", 4, 0, 7},
      {"one two", 0, 0, 4},
      {"one two", 3, 0, 4},          // from the space
      {"one two", 5, 4, 7},
      {"one two", 99, 4, 7},
      {"one  , two", 7, 0, 10},      // back over spaces and punctuation to "one"
      {"one  , two", 5, 0, 7},       // forward from the comma: it and the space after it
      {"don't stop", 0, 0, 6},       // an apostrophe inside a word does not end it
      {"'tis so", 0, 0, 1},          // a leading apostrophe is passed alone
      {"a, b", 1, 0, 3},             // punctuation: that one character and the spaces after it
      {"a,b", 0, 0, 1},              // a word ends at punctuation
      {",,x", 0, 0, 1},              // one punctuation character at a time
      {"  x", 0, 0, 2},              // from spaces: past them
      {"a\xC2\xA0" "b", 0, 0, 3},    // no-break spaces are passed like spaces
      {"a\tb", 0, 0, 1},             // a tab is not
      {"word", 0, 0, 4},
      {"", 0, 0, 0},
      {"x \xC3\xA9t\xC3\xA9", 5, 2, 7},  // inside the last é: from its start
  };
  for (const Case& c : cases) {
    const Paragraph p = para(c.text);
    EXPECT_EQ(p.word_start(c.off), c.start) << ::testing::PrintToString(c.text) << " @" << c.off;
    EXPECT_EQ(p.word_end(c.off), c.end) << ::testing::PrintToString(c.text) << " @" << c.off;
  }
}

TEST(ParagraphText, SentenceAt) {
  struct Case {
    std::string text;
    uint64_t off;
    ByteRange sentence;
  };
  const Case cases[] = {
      {"One. Two.", 0, {0, 5}},
      {"One. Two.", 1, {0, 5}},
      {"One. Two.", 6, {5, 9}},
      {"One. Two.", 5, {0, 9}},   // on the first character of the second sentence
      {"One. Two.", 9, {5, 9}},
      {"One. Two.", 99, {5, 9}},
      {"Hi!? Yes", 1, {0, 3}},    // two terminators: the second starts the next unit
      {"Hi!? Yes", 4, {3, 8}},
      {"A.  Bc", 1, {0, 4}},      // every space after the terminator
      {"A.  Bc", 5, {4, 6}},
      {"A.\tB", 3, {2, 4}},       // a tab is no sentence space: it starts the next sentence
      {"A\xE3\x80\x82" "B", 1, {0, 5}},  // only ASCII terminators count
      {"Why? Go!", 6, {5, 8}},
      {"No end", 2, {0, 6}},
      {"", 0, {0, 0}},
  };
  for (const Case& c : cases) {
    const ByteRange got = para(c.text).sentence_at(c.off);
    EXPECT_EQ(got, c.sentence) << ::testing::PrintToString(c.text) << " @" << c.off << " gave (" << got.start << ", "
                               << got.end << ")";
  }
}

TEST(ParagraphText, IllFormedTextStaysInBounds) {
  const std::string texts[] = {"\x80", "a\x80\x80 b. c", "\xE2\x97.", "x\xF0\x9F\x98", "\xC3\xA9\xFF. \xE1\x80\xB9\xE1"};
  for (const std::string& text : texts) {
    const Paragraph p = para(text);
    for (uint64_t off = 0; off <= text.size() + 1; ++off) {
      for (uint64_t got : {p.next_boundary(off), p.prev_boundary(off), p.backspace_from(off), p.word_start(off),
                           p.word_end(off)})
        EXPECT_LE(got, text.size()) << ::testing::PrintToString(text) << " @" << off;
      for (ByteRange got : {p.word_at(off), p.sentence_at(off)}) {
        EXPECT_LE(got.start, got.end) << ::testing::PrintToString(text) << " @" << off;
        EXPECT_LE(got.end, text.size()) << ::testing::PrintToString(text) << " @" << off;
      }
    }
  }
}

}  // namespace
}  // namespace brivel::doc
