// English number words, roman numerals, footnote symbols and letters: the
// documented values and caps, and the words and numerals checked against
// ICU's rule-based number formatting as an independent source.
#include "doc/style/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unicode/unicode.h"

namespace brivel::doc {
namespace {

// Shared by the table tests below. The expected text is an owned string because the capped cases
// are built at run time by words_repeated().
struct WordsCase {
  uint32_t n;
  std::string expected;
};

// Works on whole strings rather than single characters, as the dagger and section signs take more
// than one byte in UTF-8.
std::string words_repeated(std::string_view s, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) out += s;
  return out;
}

const std::string MAX_CARDINAL = "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Nine";

// Every number above 999,999 must give the text of 999,999, up to the largest uint32_t. No "and"
// is placed after the hundreds: 101 is "One Hundred One".
TEST(NumberWords, CardinalText) {
  const WordsCase cases[] = {
      {0, "Zero"},
      {7, "Seven"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {21, "Twenty-One"},
      {45, "Forty-Five"},
      {100, "One Hundred"},
      {101, "One Hundred One"},
      {115, "One Hundred Fifteen"},
      {999, "Nine Hundred Ninety-Nine"},
      {1000, "One Thousand"},
      {1001, "One Thousand One"},
      {12345, "Twelve Thousand Three Hundred Forty-Five"},
      {120000, "One Hundred Twenty Thousand"},
      {999999, MAX_CARDINAL},
      {1000000, MAX_CARDINAL},
      {5000000, MAX_CARDINAL},
      {4294967295u, MAX_CARDINAL},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(section::cardinal_text(c.n), c.expected) << c.n;
  // cardinal_words gives the same words in lower case; the hyphen of 21 stays, and cardinal_text
  // has a capital on both sides of it.
  EXPECT_EQ(section::cardinal_words(21), "twenty-one");
  EXPECT_EQ(section::cardinal_words(1001), "one thousand one");
}

// Only the last word takes the ordinal form: 21 is "Twenty-First" and 1012 "One Thousand Twelfth".
// Where the number ends in a round unit, that unit takes it, as in "Two Hundredth".
TEST(NumberWords, OrdinalText) {
  const std::string max_ordinal = "Nine Hundred Ninety-Nine Thousand Nine Hundred Ninety-Ninth";
  const WordsCase cases[] = {
      {0, "Zeroth"},
      {1, "First"},
      {2, "Second"},
      {3, "Third"},
      {4, "Fourth"},
      {5, "Fifth"},
      {8, "Eighth"},
      {9, "Ninth"},
      {11, "Eleventh"},
      {12, "Twelfth"},
      {13, "Thirteenth"},
      {20, "Twentieth"},
      {21, "Twenty-First"},
      {30, "Thirtieth"},
      {42, "Forty-Second"},
      {90, "Ninetieth"},
      {100, "One Hundredth"},
      {101, "One Hundred First"},
      {200, "Two Hundredth"},
      {1000, "One Thousandth"},
      {1012, "One Thousand Twelfth"},
      {999999, max_ordinal},
      {1000000, max_ordinal},
      {4294967295u, max_ordinal},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(section::ordinal_text(c.n), c.expected) << c.n;
}

// Zero has no numeral and gives an empty string. From 4000 on the thousands are repeated m, so
// 49999 is 49 times m plus "cmxcix", and 50000 is the longest run.
TEST(NumberWords, Roman) {
  const WordsCase cases[] = {
      {0, ""},
      {1, "i"},
      {4, "iv"},
      {9, "ix"},
      {14, "xiv"},
      {40, "xl"},
      {90, "xc"},
      {400, "cd"},
      {1994, "mcmxciv"},
      {3999, "mmmcmxcix"},
      {4000, "mmmm"},
      {49999, words_repeated("m", 49) + "cmxcix"},
      {50000, words_repeated("m", 50)},
      {50001, words_repeated("m", 50)},
      {60000, words_repeated("m", 50)},
      {4294967295u, words_repeated("m", 50)},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(section::roman(c.n), c.expected) << c.n;
}

// For n above 0 the symbol follows (n - 1) % 4 and the repeat count (n - 1) / 4 + 1, at most 10.
// So 8 gives 7 % 4 = 3 and 7 / 4 + 1 = 2, two section signs; 42 would need 11 daggers and gets 10.
TEST(NumberWords, FootnoteSymbols) {
  const std::string dagger = "\u2020", double_dagger = "\u2021", section_sign = "\u00A7";
  const WordsCase cases[] = {
      {0, ""},
      {1, "*"},
      {2, dagger},
      {3, double_dagger},
      {4, section_sign},
      {5, "**"},
      {8, words_repeated(section_sign, 2)},
      {36, words_repeated(section_sign, 9)},
      {37, words_repeated("*", 10)},
      {40, words_repeated(section_sign, 10)},
      {41, words_repeated("*", 10)},
      {42, words_repeated(dagger, 10)},
      {4294967295u, words_repeated(double_dagger, 10)},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(section::chicago(c.n), c.expected) << c.n;
}

// The letter restarts after z with one more repeat: 53 has two full rounds behind it and gives
// "aaa". Past 780 the letter no longer cycles, unlike the footnote symbols, so 781 stays at z.
TEST(NumberWords, Letters) {
  const WordsCase cases[] = {
      {0, ""},
      {1, "a"},
      {26, "z"},
      {27, "aa"},
      {28, "bb"},
      {52, "zz"},
      {53, "aaa"},
      {779, words_repeated("y", 30)},
      {780, words_repeated("z", 30)},
      {781, words_repeated("z", 30)},
      {1000, words_repeated("z", 30)},
      {4294967295u, words_repeated("z", 30)},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(section::letters(c.n), c.expected) << c.n;
}

// Only the first character of a word changes, so "mIXed" keeps its inner capitals. The result can
// differ in length in characters, as the sharp s becomes two letters.
TEST(NumberWords, Capitalize) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"a-b c", "A-B C"},
      {"", ""},
      {"mIXed words", "MIXed Words"},
      {"\u00DFtrasse", "SStrasse"},     // the full mapping of a sharp s
      {"x \u00E9t\u00E9", "X \u00C9t\u00E9"},
      {"two  spaces", "Two  Spaces"},
      {"tab\tkeeps", "Tab\tkeeps"},     // only spaces and hyphen-minus start a word
      {"-dash", "-Dash"},
  };
  for (const auto& c : cases) EXPECT_EQ(section::capitalize(c.in), c.out) << c.in;
}

// ----------------------------------------------------------------- against ICU

// Numbers to compare: every one up to 2,000, then a spread up to the cap.
std::vector<uint32_t> sample(uint32_t cap) {
  // The cap must stay more than 997 below the uint32_t maximum, or the stepping loop could wrap
  // around and not end.
  std::vector<uint32_t> out;
  for (uint32_t n = 0; n <= std::min<uint32_t>(cap, 2000); ++n) out.push_back(n);
  // A step of 997 moves the last three digits by 3 each time (2001, 2998, 3995), so the spread
  // does not keep hitting the same endings.
  for (uint32_t n = 2001; n <= cap; n += 997) out.push_back(n);
  // The steps can miss the cap: for 999999 the last one lands on 2001 + 1001 * 997 = 999998. A cap
  // of 2000 or less appears twice, which only repeats a check.
  out.push_back(cap);
  return out;
}

std::optional<std::string> icu_text(unicode::NumberRules rules, std::string_view locale, std::string_view rule_set,
                                    uint32_t n) {
  return unicode::rule_based_number(rules, locale, rule_set, n);
}

TEST(NumberWordsAgainstIcu, EnglishCardinalAndOrdinalWords) {
  using unicode::NumberRules;
  // One probe decides whether the rules exist; without them the test is skipped rather than
  // failed.
  if (!icu_text(NumberRules::SpellOut, "en", "%spellout-cardinal", 1)) GTEST_SKIP() << "no English rules in ICU";
  for (uint32_t n : sample(999999)) {
    const auto cardinal = icu_text(NumberRules::SpellOut, "en", "%spellout-cardinal", n);
    const auto ordinal = icu_text(NumberRules::SpellOut, "en", "%spellout-ordinal", n);
    // Both results are dereferenced below, so an empty one has to stop the test here.
    ASSERT_TRUE(cardinal && ordinal);
    EXPECT_EQ(section::cardinal_words(n), *cardinal) << n;
    // ICU's words are in lower case, so they pass through section::capitalize first; a mistake
    // there would show here as well as in the Capitalize test.
    EXPECT_EQ(section::cardinal_text(n), section::capitalize(*cardinal)) << n;
    EXPECT_EQ(section::ordinal_text(n), section::capitalize(*ordinal)) << n;
  }
}

TEST(NumberWordsAgainstIcu, RomanNumerals) {
  using unicode::NumberRules;
  if (!icu_text(NumberRules::NumberingSystem, "root", "%roman-lower", 1)) GTEST_SKIP() << "no roman rules in ICU";
  // ICU writes roman numerals up to 4,999 (and 0 as "n"); beyond that it
  // falls back to digits, while ours go on with repeated "m" to 50,000.
  for (uint32_t n = 1; n <= 4999; ++n) {
    // The optional is compared directly: an empty one is unequal to any string, so a missing ICU
    // result fails without being dereferenced.
    EXPECT_EQ(section::roman(n), icu_text(NumberRules::NumberingSystem, "root", "%roman-lower", n)) << n;
  }
}

}  // namespace
}  // namespace brivel::doc
