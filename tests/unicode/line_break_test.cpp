#include "unicode/line_break.h"

#include "grapheme_break_file.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace u = brivel::unicode;

namespace {

// The break offsets of a text, the mandatory ones marked with '!'.
std::string describe(const std::vector<u::LineBreakOpportunity>& ops) {
  std::string out;
  for (const auto& op : ops) {
    if (!out.empty()) out += ' ';
    out += std::to_string(op.offset);
    if (op.mandatory) out += '!';
  }
  return out;
}

// The witness: the offsets (in bytes) at which ICU's own line-break
// iterator, for the root locale, lets a line end.
std::vector<size_t> icu_breaks(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  static const std::unique_ptr<icu::BreakIterator> iterator(
      icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (!iterator || U_FAILURE(status)) return {};
  const icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(text);
  iterator->setText(u16);
  std::vector<size_t> out;
  for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
    std::string before;
    u16.tempSubString(0, at).toUTF8String(before);
    out.push_back(before.size());
  }
  return out;
}

std::vector<size_t> offsets_of(const std::vector<u::LineBreakOpportunity>& ops) {
  std::vector<size_t> out;
  for (const auto& op : ops) out.push_back(op.offset);
  return out;
}

// Every line of the Unicode line-break test file (a copy of the one
// unicode-data installs, for the Unicode version of the ICU we build with).
TEST(LineBreak, EveryLineOfTheUnicodeTestFile) {
  const std::string path = std::string(BRIVEL_TEST_DATA) + "/LineBreakTest.txt";
  const auto cases = brivel::test_files::read_grapheme_break_file(path.c_str());
  ASSERT_TRUE(cases) << path << " is missing";
  ASSERT_GT(cases->size(), 7000u);
  size_t failures = 0;
  for (const auto& c : *cases) {
    const std::vector<size_t> got = offsets_of(u::line_break_opportunities(c.text));
    std::vector<size_t> want = c.breaks;
    if (!want.empty() && want.front() == 0) want.erase(want.begin());  // nothing breaks before the first character
    // Where the file's rules for numbers and word-initial hyphens are older
    // than ICU's (".5" and "-x" kept whole, a break allowed in " .5"),
    // ICU's iterator is the reference.
    const std::vector<size_t> icu = icu_breaks(c.text);
    if (icu != want) want = icu;
    if (got != want && ++failures <= 20) ADD_FAILURE() << "line " << c.line;
  }
  EXPECT_EQ(failures, 0u);
}

// Numbers, punctuation and marks glued to words: what ICU's iterator gives
// (the committed values), so that a note number or a superscript after
// "word." never starts a line of its own.
TEST(LineBreak, NumbersPunctuationAndMarksBreakAsIcuDoes) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"value.12 x", "9 10!"},                       // a full stop, then a number
      {"determination.3 x", "16 17!"},
      {"determination.\xC2\xB3 x", "17 18!"},         // a superscript digit after the stop
      {"value.\xC2\xB9\xC2\xB2 then", "11 15!"},
      {"e.g.12", "6!"},
      {"a:12 a;12 a,12", "5 10 14!"},               // colon, semicolon, comma before digits
      {"a!12", "2 4!"},                              // but after an exclamation mark a line may end
      {"a/12", "2 4!"},                              // and after a slash
      {",0", "2!"},                                  // a comma that starts a number
      {"a .5", "2 4!"},                              // after a space, a number may start with its point
      {"a  .5", "3 5!"},
      {"a ,b", "4!"},                                // any other comma stays with what it follows
      {"x .5.", "2 5!"},
      {"$.5 \xE2\x82\xAC-.5", "4 10!"},              // prefixes before a point or a sign
      {"1,234.56\xE2\x82\xAC (12)%", "12 17!"},
      {"x.\xCC\x81" "2", "5!"},                       // a mark on the point
      {"a .\xCC\x81" "5", "2 6!"},
      {"-b a -b (-b", "3 5 8 10 11!"},  // a hyphen that starts a word keeps its letters (not after a bracket)
      {"a-b", "2 3!"},                               // one inside a word does not
      {"a \xE2\x80\x90" "b a\xE2\x80\x90" "b", "2 7 11 12!"},  // the Unicode hyphen alike
      {"a -$", "2 3 4!"},
      {"p.3\xE2\x80\x93" "4 note.[12] v1.2.3-rc", "6 8 13 18 25 27!"},
      {"word.\xE2\x80\x9D 12 a.\"1\"", "9 12 17!"},
  };
  for (const Case& c : cases) {
    const auto ours = u::line_break_opportunities(c.text);
    EXPECT_EQ(describe(ours), c.want) << c.text;
    EXPECT_EQ(offsets_of(ours), icu_breaks(c.text)) << c.text;
  }
}

TEST(LineBreak, OpportunitiesAndHardBreaks) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "1!"},
      {"ab cd", "3 5!"},
      {"ab  cd ", "4 7!"},
      {"a\nb", "2! 3!"},
      {"a\r\nb", "3! 4!"},
      {"a-b", "2 3!"},
      {"a/b", "2 3!"},                  // the slash (SY) allows a break after it
      {"$(12.5)%", "8!"},               // a number with its prefix, brackets and suffix stays whole
      {"\xE6\x97\xA5\xE6\x9C\xAC", "3 6!"},  // two ideographs
      {"\xE0\xB8\x81\xE0\xB8\xB2\xE0\xB8\xA3", "9!"},  // Thai: no dictionary, no break inside
      {"a\xC2\xA0" "b", "4!"},          // no-break space
      {"\xFF" "a", "2!"},               // an ill-formed byte is U+FFFD (ambiguous, taken as a letter)
  };
  for (const Case& c : cases) EXPECT_EQ(describe(u::line_break_opportunities(c.text)), c.want) << c.text;
}

// Runs of ASCII letters next to the classes whose rules look at the units
// around a pair: marks, Hebrew letters before a hyphen, numbers, brackets,
// emoji modifiers, non-ASCII letters and spaces.
TEST(LineBreak, LetterRunsBreakAsTheirLettersOneByOne) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"ab\xCC\x81" "cd ef", "7 9!"},                // a mark after letters, then more letters
      {"\xCC\x81" "ab cd", "5 7!"},                  // a mark with nothing before it, then letters
      {"ab\xE2\x80\x8D" "cd", "7!"},                // a joiner inside a word
      {"\xC3\xA9" "ab cd", "5 7!"},                  // letters after a non-ASCII letter
      {"\xD7\x90" "ab-cd", "5 7!"},                  // a Hebrew letter, then letters before a hyphen
      {"ab\xD7\x90-cd", "7!"},                       // letters, then a Hebrew letter before a hyphen
      {"abc12 de3", "6 9!"},                          // letters into digits and back
      {"ab(cd) ef[gh]", "7 13!"},                     // brackets around and after letters
      {"ab\xF0\x9F\x8F\xBB cd", "2 7 9!"},           // an emoji modifier after letters
      {"\xF0\x9F\x91\x8D" "ab\xF0\x9F\x8F\xBB", "4 6 10!"},  // letters between an emoji and a modifier
      {"ab  cd\tef-gh", "4 7 10 12!"},               // spaces, a tab and a hyphen between words
      {"$ab 12%cd", "4 9!"},                          // prefix and postfix signs beside letters
      {"ab\xE3\x80\x8C" "cd", "2 7!"},               // a wide opening bracket after letters
  };
  for (const Case& c : cases) EXPECT_EQ(describe(u::line_break_opportunities(c.text)), c.want) << c.text;
}

TEST(LineBreak, EachTextIsAnalysedAloneWhateverCameBefore) {
  // Texts one after another, the long ones past what the analysis keeps
  // from call to call: each gives what it gives on its own.
  const auto words = [](size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += i % 7 == 6 ? "a\n" : "ab ";
    return text;
  };
  const std::string long_text = words(20000), longer_text = words(70000);
  const auto long_want = describe(u::line_break_opportunities(long_text));
  const auto longer_want = describe(u::line_break_opportunities(longer_text));
  std::vector<u::LineBreakOpportunity> reused;
  for (const std::string& text : {std::string("ab cd"), long_text, std::string("a\nb"), longer_text,
                                  std::string("\xE6\x97\xA5\xE6\x9C\xAC"), long_text, std::string(""),
                                  std::string("ab cd")}) {
    const std::string got = describe(u::line_break_opportunities(text));
    // Into a list kept from text to text, as a caller reusing its room.
    u::line_break_opportunities(text, reused);
    EXPECT_EQ(describe(reused), got);
    if (text == long_text) EXPECT_EQ(got, long_want);
    else if (text == longer_text) EXPECT_EQ(got, longer_want);
    else if (text == "ab cd") EXPECT_EQ(got, "3 5!");
    else if (text == "a\nb") EXPECT_EQ(got, "2! 3!");
    else if (text.empty()) EXPECT_EQ(got, "");
    else EXPECT_EQ(got, "3 6!");
  }
  // The long texts' own breaks: after each space and each line end.
  EXPECT_EQ(long_want.substr(0, 16), "3 6 9 12 15 18 2");
  EXPECT_EQ(std::count(longer_want.begin(), longer_want.end(), '!'), 10000);  // the break after the last line end is the end
}

}  // namespace
