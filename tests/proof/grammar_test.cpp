// The five English grammar rules with their exact ranges, messages and
// suggestions, and the order of their findings.

#include "proof/proof.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p = brivel::proof;

namespace {

// The parts of a finding that the tables compare. The defaulted operator checks all four, so a
// wrong message or suggestion fails just as a wrong range does.
struct Found {
  uint64_t start;
  uint64_t end;
  std::string message;
  std::string suggestion;
  friend bool operator==(const Found&, const Found&) = default;
};

// googletest uses this to print a finding when a comparison fails; without it the output would be
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.start << ".." << f.end << " " << f.message << " -> \"" << f.suggestion << "\"";
}

// Runs the grammar rules and also checks what holds for every finding here: kind, language and
// exactly one suggestion.
std::vector<Found> found(std::string_view text) {
  std::vector<Found> out;
  for (const p::Issue& i : p::check_grammar(text)) {
    EXPECT_EQ(i.kind, p::IssueKind::Grammar);
    EXPECT_EQ(i.lang, p::ProofLang::English);
    EXPECT_EQ(i.suggestions.size(), 1u);
    // A failed EXPECT does not stop the function, so the empty case is handled before taking the
    // first suggestion.
    out.push_back({i.start, i.end, i.message, i.suggestions.empty() ? "" : i.suggestions[0]});
  }
  return out;
}

// Ends with an open quotation mark; the tables add the word and the closing mark.
const std::string REPEATED = "Repeated word: \"";
const std::string USE_A = "Use \"a\" before a consonant sound";
const std::string USE_AN = "Use \"an\" before a vowel sound";
const std::string SPACE_BEFORE = "Remove the space before the punctuation";
const std::string EXTRA = "Extra space";
const std::string CAPITAL = "Capitalize the first word of a sentence";

struct Case {
  std::string_view text;
  std::vector<Found> want;
};

void run(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.want) << c.text;
}

TEST(EnglishGrammar, RepeatedWords) {
  // The range covers both words and the gap, and the suggestion is the first word as written, so
  // "The the" becomes "The". A comma between them, a digit or an apostrophe in the word, or one of
  // the words that may be doubled, such as "had", gives no finding.
  const Case cases[] = {
      {"It was the the end", {{7, 14, REPEATED + "the\"", "the"}}},
      {"The the end", {{0, 7, REPEATED + "the\"", "The"}}},
      {"It was the\tthe end", {{7, 14, REPEATED + "the\"", "the"}}},
      {"It was the\nthe end", {{7, 14, REPEATED + "the\"", "the"}}},
      {"It was the, the end", {}},
      {"It had had that that so so bye bye", {}},
      {"It was That that", {}},
      {"It is 1 1", {}},
      {"It is don't don't", {}},
      {"It is \u00e9t\u00e9 \u00c9t\u00e9", {}},  // not equal by ASCII case
      {"It is \u00e9t\u00e9 \u00e9t\u00e9", {{6, 17, REPEATED + "\u00e9t\u00e9\"", "\u00e9t\u00e9"}}},
      // The repeated-word finding comes before the sentence start of the same word.
      {"the the end", {{0, 7, REPEATED + "the\"", "the"}, {0, 3, CAPITAL, "The"}}},
  };
  run(cases);
}

TEST(EnglishGrammar, Articles) {
  // Only the article is marked and replaced, keeping its capital: "An" becomes "A". "AN" is left
  // alone, and with two spaces after the article only the extra space is reported. "uranium" is
  // flagged after "a" while "urologist" and "unicorn" are not.
  const Case cases[] = {
      {"Eat an banana", {{4, 6, USE_A, "a"}}},
      {"An banana", {{0, 2, USE_A, "A"}}},
      {"Eat an hour, an apple, an FBI agent.", {}},
      {"AN banana", {}},
      {"Eat an  banana", {{6, 8, EXTRA, " "}}},
      {"Eat an \u00e9clair", {{4, 6, USE_A, "a"}}},
      {"Eat a apple", {{4, 5, USE_AN, "an"}}},
      {"A apple", {{0, 1, USE_AN, "An"}}},
      {"See a user, a unicorn, a once-only deal, a \u00c9clair, a eu, a European, a one-off, a urologist.", {}},
      {"See a uranium bar", {{4, 5, USE_AN, "an"}}},
      {"See a I", {{4, 5, USE_AN, "an"}}},
      {"See a once", {}},
      {"See a onc", {{4, 5, USE_AN, "an"}}},
  };
  run(cases);
}

TEST(EnglishGrammar, SpacesAndPunctuation) {
  // The space and the mark are replaced by the mark alone. A mark followed by another one is left
  // alone, as are "!" and "?". In a longer run of spaces only the first two are marked: four
  // spaces after "Hello" still give 5..7.
  const Case cases[] = {
      {"Hello ,world", {{5, 7, SPACE_BEFORE, ","}}},
      {"Wait ...", {}},
      {"It ends .", {{7, 9, SPACE_BEFORE, "."}}},
      {"Wait ; go", {{4, 6, SPACE_BEFORE, ";"}}},
      {"Wait ! Go ?", {}},
      {"Wait ., go ,,", {}},
      // " ," first, then " .", then " ;", each sorted into place by start.
      {"A ; b . c , d", {{1, 3, SPACE_BEFORE, ";"}, {5, 7, SPACE_BEFORE, "."}, {9, 11, SPACE_BEFORE, ","}}},
      {"Hello  world", {{5, 7, EXTRA, " "}}},
      {"Hello    world", {{5, 7, EXTRA, " "}}},
      {"  Hello", {{0, 2, EXTRA, " "}}},
      {"One  two   three", {{3, 5, EXTRA, " "}, {8, 10, EXTRA, " "}}},
  };
  run(cases);
}

TEST(EnglishGrammar, SentenceStarts) {
  // A space must follow the end mark, though a closing bracket or double quotation mark may stand
  // between them. A single quotation mark there stops the rule. A first word with an apostrophe,
  // hyphen or digit is not reported. "ß" takes two bytes and becomes "SS", so "ßig" has the range
  // 0..4.
  const Case cases[] = {
      {"hello world. this is", {{0, 5, CAPITAL, "Hello"}, {13, 17, CAPITAL, "This"}}},
      {"Hello world.this", {}},
      {"(That is all.) then", {{15, 19, CAPITAL, "Then"}}},
      {"He said 'stop.' then", {}},
      {"Why? because. Really! yes", {{5, 12, CAPITAL, "Because"}, {22, 25, CAPITAL, "Yes"}}},
      {"Wait... then", {{8, 12, CAPITAL, "Then"}}},
      {"He said \"stop.\" then", {{16, 20, CAPITAL, "Then"}}},
      {"\u00dfig", {{0, 4, CAPITAL, "SSig"}}},
      {"don't go", {}},
      {"well-known fact", {}},
      {"x2 is it", {}},
      {"It ends.", {}},
      {"", {}},
      {"...", {}},
  };
  run(cases);
}

}  // namespace
