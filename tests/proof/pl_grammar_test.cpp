// The Polish grammar rules, case by case, with exact ranges, messages and
// suggestions.

#include "proof/pl.h"

#include <gtest/gtest.h>

namespace brivel::proof::pl::grammar {
namespace {

// Runs the Polish grammar check on short texts and compares everything it reports with a
// written-out list. Each Issue is reduced to a Found, which holds what differs between findings,
// and the tables of Case go through one loop. Because whole lists are compared, an unexpected
// extra finding fails a case just like a missing one, and an empty list demands silence. Positions
// are byte offsets into UTF-8 text, end exclusive, so a letter such as "ż" counts as two.
struct Found {
  uint64_t start;
  uint64_t end;
  std::string message;
  std::vector<std::string> suggestions;
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest prints values through this operator, so a failed comparison shows a range and message
// such as "3..5 Podwójna spacja [ ;]" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  os << f.start << ".." << f.end << " " << f.message << " [";
  for (const std::string& s : f.suggestions) os << s << ";";
  return os << "]";
}

// Kind and language are the same for every grammar finding, so they are checked here once and left
// out of Found.
std::vector<Found> found(std::string_view text) {
  std::vector<Found> out;
  for (const Issue& issue : check(text)) {
    EXPECT_EQ(issue.kind, IssueKind::Grammar);
    EXPECT_EQ(issue.lang, ProofLang::Polish);
    out.push_back({issue.start, issue.end, issue.message, issue.suggestions});
  }
  return out;
}

struct Case {
  std::string text;
  std::vector<Found> want;
};

// EXPECT_EQ lets the remaining cases run after a failure, and the text is printed to tell which
// one it was.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.want) << c.text;
}

const std::string SPACE_MSG = "Zbędna spacja przed znakiem interpunkcyjnym";
const std::string START_MSG = "Wielka litera na początku zdania";
const std::string PUNCT_MSG = "Powtórzony znak interpunkcyjny";

// The range spans both words and the gap, and the suggestion keeps the first word as written while
// the message shows it in lower case. In "Ma ŻÓŁW żółw" each word takes 7 bytes, giving 3 to 3 + 7
// + 1 + 7 = 18. Words that Polish doubles on purpose, such as "nie nie", numbers, and words parted
// by a comma stay silent.
TEST(PolishGrammar, RepeatedWords) {
  run({
      {"Mam dom dom", {{4, 11, "Powtórzone słowo: „dom”", {"dom"}}}},
      {"Dom dom", {{0, 7, "Powtórzone słowo: „dom”", {"Dom"}}}},
      {"Ma ŻÓŁW żółw", {{3, 18, "Powtórzone słowo: „żółw”", {"ŻÓŁW"}}}},
      {"Mama mama", {{0, 9, "Powtórzone słowo: „mama”", {"Mama"}}}},
      {"Jest\tdom\ndom", {{5, 12, "Powtórzone słowo: „dom”", {"dom"}}}},
      {"To to", {}},
      {"Nie nie", {}},
      {"Bardzo bardzo", {}},
      {"Dawno dawno", {}},
      {"Dom,dom", {}},
      {"Jest 12 12", {}},
  });
  // Two words written together are one word.
  EXPECT_TRUE(found("Jest domdom").empty());
}

// The range is the space plus one mark, and the mark alone replaces it, so "Hej !!" gives 3 to 5
// and leaves the second "!" outside. Ellipses, decimals like ".5" and smileys are exempt. A letter
// right after the mark silences "?" but not "," or ";".
TEST(PolishGrammar, SpaceBeforePunctuation) {
  run({
      {"Ala ,kot", {{3, 5, SPACE_MSG, {","}}}},
      {"Tak .", {{3, 5, SPACE_MSG, {"."}}}},
      {"Co ?", {{2, 4, SPACE_MSG, {"?"}}}},
      {"Czekaj ...", {}},
      {"Wynik .5", {}},
      {"Super ;)", {}},
      {"Super ;-)", {}},
      {"Super ;D", {}},
      {"Super ;P", {}},
      {"Super ;x", {{5, 7, SPACE_MSG, {";"}}}},
      {"Uśmiech :)", {}},
      {"Uśmiech :D", {}},
      {"Pytanie ? Tak", {{7, 9, SPACE_MSG, {"?"}}}},
      {"Hej !!", {{3, 5, SPACE_MSG, {"!"}}}},
      {"Tak :”", {{3, 5, SPACE_MSG, {":"}}}},
      {"Tak ?x", {}},
      {"Tak -", {}},
  });
}

// However long the run, the range covers its first two spaces. Applying the suggestion to four
// spaces therefore leaves three.
TEST(PolishGrammar, DoubleSpaces) {
  run({
      {"Ala  ma", {{3, 5, "Podwójna spacja", {" "}}}},
      {"Ala    ma", {{3, 5, "Podwójna spacja", {" "}}}},
      {"  Ala", {{0, 2, "Podwójna spacja", {" "}}}},
  });
}

// Opening quotes and brackets before the first word are skipped, a hyphen is not. A full stop
// after an abbreviation, an initial, a number or a Roman numeral does not end a sentence. A text
// that ends in a comma or semicolon is not judged at its start, even with spaces behind. "ß" has
// no single capital in the full case mapping, hence "SSuper".
TEST(PolishGrammar, SentenceStarts) {
  const std::string two = "ala ma kota. ten kot";
  run({
      {two, {{0, 3, START_MSG, {"Ala"}}, {13, 16, START_MSG, {"Ten"}}}},
      {"ala ma kota,", {}},
      {"ala ma kota;  ", {{12, 14, "Podwójna spacja", {" "}}}},
      {"„ala ma", {{3, 6, START_MSG, {"Ala"}}}},
      {"(ala ma", {{1, 4, START_MSG, {"Ala"}}}},
      {"- ala", {}},
      {"Przyszedł np. kolega", {}},
      {"Był to XX. wiek", {}},
      {"Dnia 3. maja", {}},
      {"J. kowalski", {}},
      {"Czekaj... dalej", {}},
      {"Koniec!potem", {}},
      {"Wrócił do domu. potem", {{18, 23, START_MSG, {"Potem"}}}},
      {"Koniec.” potem", {{11, 16, START_MSG, {"Potem"}}}},
      {"Koniec. „potem", {{11, 16, START_MSG, {"Potem"}}}},
      {"Koniec! potem", {{8, 13, START_MSG, {"Potem"}}}},
      {"Koniec?! potem", {{9, 14, START_MSG, {"Potem"}}}},
      {"Koniec\x01. potem", {{9, 14, START_MSG, {"Potem"}}}},
      {"Koniec. -potem", {}},
      {"Koniec. żółw", {{8, 15, START_MSG, {"Żółw"}}}},
      {"Koniec. ßuper", {{8, 14, START_MSG, {"SSuper"}}}},
      {"Koniec. e-mail", {}},
      {"Koniec. x2", {}},
  });
}

// The range begins at the whitespace before the conjunction, so replacing it with ", że" puts the
// comma in the right place. A no-break space takes two bytes, which moves the end for "który" from
// 10 to 11. A preposition, another conjunction, a dash or a number in front keeps the rule silent.
TEST(PolishGrammar, MissingComma) {
  const std::string text = "Wiem że przyjdzie";
  const std::vector<Found> want = {{4, 8, "Brak przecinka przed „że”", {", że"}}};
  EXPECT_EQ(found(text), want);
  run({
      {"Wiem, że", {}},
      {"Wiem i że", {}},
      {"Wiem Że", {}},
      {"Dom w którym", {}},
      {"To który", {}},
      {"Dom który", {{3, 10, "Brak przecinka przed „który”", {", który"}}}},
      {"Dom\u00A0który", {{3, 11, "Brak przecinka przed „który”", {", który"}}}},
      {"Przed którym", {}},
      {"Wiem – że", {}},
      {"Wiem  że", {{4, 6, "Podwójna spacja", {" "}}, {4, 9, "Brak przecinka przed „że”", {", że"}}}},
      {"Dom 12 który", {}},
      {"Poszedł gdyż", {{8, 14, "Brak przecinka przed „gdyż”", {", gdyż"}}}},
  });
}

// Only the one-letter preposition is marked, and its case is kept: "W" becomes "We". What counts
// is the start of the next word: "szkoły" has a consonant after "sz" and needs "ze", "szafy" has a
// vowel and does not. So "sz" must be taken as one sound, since "z" by itself is a consonant.
// Forms like "mnie" and "mną" need the longer preposition too.
TEST(PolishGrammar, WeAndZe) {
  run({
      {"Przyjdę w wtorek", {{9, 10, "Przed tym słowem piszemy „we”", {"we"}}}},
      {"W Wrocławiu", {{0, 1, "Przed tym słowem piszemy „we”", {"We"}}}},
      {"Jest w mnie", {{5, 6, "Przed tym słowem piszemy „we”", {"we"}}}},
      {"Wracam z szkoły", {{7, 8, "Przed tym słowem piszemy „ze”", {"ze"}}}},
      {"Idzie z mną", {{6, 7, "Przed tym słowem piszemy „ze”", {"ze"}}}},
      {"Jest z snem", {{5, 6, "Przed tym słowem piszemy „ze”", {"ze"}}}},
      {"Jest z zdjęciem", {{5, 6, "Przed tym słowem piszemy „ze”", {"ze"}}}},
      {"Woda z źródła", {{5, 6, "Przed tym słowem piszemy „ze”", {"ze"}}}},
      {"Z Szczecina", {{0, 1, "Przed tym słowem piszemy „ze”", {"Ze"}}}},
      {"Jestem w domu", {}},
      {"Wyjął z szafy", {}},
      {"Idę z nim", {}},
      {"Jest z sobą", {}},
      {"Jest w wodzie", {}},
      {"Jest w  wtorek", {{6, 8, "Podwójna spacja", {" "}}}},
  });
}

// Two commas before a word at the start or after a space stand for an opening quote, so „ is
// suggested; right after a letter they shrink to one. "Mówi ,,tak" yields two overlapping
// findings, 5 to 7 for the space and 6 to 8 for the commas. Two dots may mean a full stop or an
// ellipsis, so both are offered.
TEST(PolishGrammar, RepeatedPunctuation) {
  run({
      {"Tak,, dalej", {{3, 5, PUNCT_MSG, {","}}}},
      {",,Tak", {{0, 2, PUNCT_MSG, {"„"}}}},
      {"Mówi ,,tak", {{5, 7, SPACE_MSG, {","}}, {6, 8, PUNCT_MSG, {"„"}}}},
      {"Mówi,,tak", {{5, 7, PUNCT_MSG, {","}}}},
      {"Koniec..", {{6, 8, PUNCT_MSG, {".", "…"}}}},
      {"Koniec...", {}},
      {"Koniec....", {}},
      {";;;", {{0, 3, PUNCT_MSG, {";"}}}},
  });
}

TEST(PolishGrammar, OrderAndEdges) {
  // Sorted by start, then end; within a position in the order of the rules.
  EXPECT_EQ(found("dom dom"), (std::vector<Found>{{0, 3, START_MSG, {"Dom"}}, {0, 7, "Powtórzone słowo: „dom”", {"dom"}}}));
  EXPECT_TRUE(found("").empty());
  // The one finding is the double space; a text without words has no sentence start to judge.
  EXPECT_EQ(found("   ").size(), 1u);
  EXPECT_TRUE(found("12, 13").empty());
}

// "y" counts as a vowel here, and foreign letters are sorted too. Digits, spaces and hyphens are
// not consonants, so false does not imply a vowel.
TEST(PolishGrammar, Consonants) {
  for (char32_t c : std::u32string(U"bcdfghjklłmnńprsśtwzźżBŁŻßç")) EXPECT_TRUE(is_consonant(c)) << static_cast<uint32_t>(c);
  for (char32_t c : std::u32string(U"aeiouyAEIOUYąęóĄĘÓáéíöúüÁÖ1 -")) EXPECT_FALSE(is_consonant(c)) << static_cast<uint32_t>(c);
}

}  // namespace
}  // namespace brivel::proof::pl::grammar
