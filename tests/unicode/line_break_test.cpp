#include "unicode/line_break.h"

#include "grapheme_break_file.h"

#include <gtest/gtest.h>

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

// Every line of the Unicode line-break test file (a copy of the one
// unicode-data installs, for the Unicode version of the ICU we build with).
TEST(LineBreak, EveryLineOfTheUnicodeTestFile) {
  const std::string path = std::string(BRIVEL_TEST_DATA) + "/LineBreakTest.txt";
  const auto cases = brivel::test_files::read_grapheme_break_file(path.c_str());
  ASSERT_TRUE(cases) << path << " is missing";
  ASSERT_GT(cases->size(), 7000u);
  size_t failures = 0;
  for (const auto& c : *cases) {
    std::vector<size_t> got;
    for (const auto& op : u::line_break_opportunities(c.text)) got.push_back(op.offset);
    std::vector<size_t> want = c.breaks;
    if (!want.empty() && want.front() == 0) want.erase(want.begin());  // nothing breaks before the first character
    if (got != want && ++failures <= 20) ADD_FAILURE() << "line " << c.line;
  }
  EXPECT_EQ(failures, 0u);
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

}  // namespace
