#include "proof/hyphen.h"
#include "proof/dictionary.h"
#include "proof/patterns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using brivel::proof::HyphenLimits;
using brivel::proof::ProofLang;
using brivel::proof::patterns::FxHasher;
using brivel::proof::patterns::Key;
using brivel::proof::patterns::Patterns;
namespace hyphen = brivel::proof::hyphen;

using Points = std::vector<uint32_t>;
using Positions = std::vector<uint64_t>;

std::u32string u32(std::string_view s) {
  std::u32string out;
  for (size_t at = 0; at < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[at]);
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[at + k]) & 0x3F);
    out.push_back(cp);
    at += len;
  }
  return out;
}

std::optional<std::vector<uint8_t>> values(const Patterns& p, std::string_view word) { return p.values(u32(word)); }
std::optional<Points> points(const Patterns& p, std::string_view word) { return p.points(u32(word)); }

TEST(FxHasher, HashesWordsThenBytesAndKeysLowHalfFirst) {
  EXPECT_EQ(FxHasher()(Key{1, 0}), 0x0d4569ee47d3c0f2u);
  FxHasher h;
  const uint8_t bytes[] = {8, 7, 6, 5, 4, 3, 2, 1, 9};
  h.write(bytes);
  EXPECT_EQ(h.finish(), 0x6a12ced2c35f4ce5u);
}

TEST(PatternParse, GroupsExceptionsAndComments) {
  const Patterns p = Patterns::parse(
      "% header comment x9y\r\n"
      "# a skipped line a1b\n"
      "\\patterns{ .a4ba. }\n"
      "\\hyphenation{ta-ble} xy1z\n"
      "  \\hyphenation\n"
      "Foo bar-baz % gone9\n"
      "\\patterns{ q1r\xC2\xA0s2t }\n");
  // Patterns: .a4ba., xy1z (read after the group closed), q1r, s2t (split
  // at a no-break space).
  EXPECT_EQ(p.pattern_count(), 4u);
  EXPECT_EQ(p.exception("table"), Points{2});
  EXPECT_EQ(p.exception("foo"), Points{});
  EXPECT_EQ(p.exception("barbaz"), Points{3});
  EXPECT_EQ(p.exception_count(), 3u);
  EXPECT_EQ(points(p, "xyz"), Points{2});
  EXPECT_EQ(values(p, "aba"), (std::vector<uint8_t>{0, 4, 0, 0}));  // .a4ba. matches the whole word
  EXPECT_EQ(values(p, "qrst"), (std::vector<uint8_t>{0, 1, 0, 2, 0}));
  EXPECT_EQ(p.code(U'9'), 0);  // comments and skipped lines give no letters
  EXPECT_EQ(p.code(U'.'), 1);
}

TEST(PatternParse, TokenCases) {
  struct Case {
    const char* text;
    const char* word;
    std::optional<std::vector<uint8_t>> values;
  };
  const Case cases[] = {
      {"a1b a3b", "ab", std::vector<uint8_t>{0, 3, 0}},  // the later pattern wins
      {"a3b a1b", "ab", std::vector<uint8_t>{0, 1, 0}},
      {"a12b", "ab", std::vector<uint8_t>{0, 2, 0}},  // a later digit in a gap replaces
      {"1a b2", "ab", std::vector<uint8_t>{1, 0, 2}},
      {"a\xD9\xA1" "b", "a\xD9\xA1" "b", std::vector<uint8_t>{0, 0, 0, 0}},  // Arabic-Indic one is a letter
      {"a1b", "ac", std::nullopt},  // "c" is outside the alphabet
      {"\\patterns{a1b}}} b1c", "abc", std::vector<uint8_t>{0, 1, 1, 0}},
      {"\\patterns{ 5\xC3\xA9t }", "\xC3\xA9t", std::vector<uint8_t>{5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(values(Patterns::parse(c.text), c.word), c.values);
  }
}

TEST(PatternInsert, LengthAndLetterLimits) {
  Patterns p;
  EXPECT_TRUE(p.insert(std::string(20, 'a')));
  EXPECT_EQ(p.max_len(), 20u);
  Patterns q;
  EXPECT_TRUE(q.insert("ab"));
  EXPECT_FALSE(q.insert(std::string(21, 'a')));  // 21 letters: dropped
  EXPECT_EQ(q.max_len(), 2u);
  EXPECT_EQ(q.pattern_count(), 1u);
  EXPECT_FALSE(q.insert("123"));  // no letters
  // 61 letters take the codes 2 to 62; the 62nd new letter is refused and so
  // is every pattern holding it, while codes handed out before stay.
  Patterns r;
  std::u32string letters;
  for (char32_t c = 0x100; letters.size() < 61; ++c) letters.push_back(c);
  std::string text;
  for (char32_t c : letters) {
    std::string one;
    one += static_cast<char>(0xC0 | (c >> 6));
    one += static_cast<char>(0x80 | (c & 0x3F));
    EXPECT_TRUE(r.insert(one + "1"));
  }
  EXPECT_EQ(r.code(letters.back()), 62);
  EXPECT_FALSE(r.insert("z1"));
  EXPECT_FALSE(r.insert("1z"));
  EXPECT_EQ(r.code(U'z'), 0);
  EXPECT_EQ(r.pattern_count(), 61u);
  Patterns s;
  for (char32_t c : letters.substr(0, 60)) {
    std::string one;
    one += static_cast<char>(0xC0 | (c >> 6));
    one += static_cast<char>(0x80 | (c & 0x3F));
    s.insert(one);
  }
  EXPECT_FALSE(s.insert("yz"));  // "y" gets 62, "z" has none left
  EXPECT_EQ(s.code(U'y'), 62);
}

TEST(PatternInsert, Exceptions) {
  struct Case {
    const char* token;
    const char* word;
    Points points;
  };
  const Case cases[] = {
      {"Ex-Am-ple", "example", {2, 4}},
      {"-ab--c-", "abc", {2}},
      {"GDZIE-nie-GDZIE", "gdzienie" "gdzie", {5, 8}},
      {"\xC3\x89t\xC3\xA9-t\xC3\xA9", "\xC3\xA9t\xC3\xA9t\xC3\xA9", {3}},  // from U+00C0 on by the full mapping
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    Patterns p;
    p.insert_exception(c.token);
    EXPECT_EQ(p.exception(c.word), c.points);
  }
  Patterns p;
  p.insert_exception("---");
  EXPECT_EQ(p.exception_count(), 0u);
  p.insert_exception("ta-ble");
  p.insert_exception("tab-le");
  EXPECT_EQ(p.exception("table"), Points{3});  // the later entry replaces
}

TEST(BuiltInPatterns, HoldTheShippedSets) {
  const Patterns& en = Patterns::en_us();
  // 11,107 lines, of which ten patterns are over 20 letters.
  EXPECT_EQ(en.pattern_count(), 11097u);
  EXPECT_EQ(en.exception_count(), 0u);
  EXPECT_EQ(en.max_len(), 20u);
  EXPECT_EQ(values(en, "hyphenation")->size(), 12u);
  EXPECT_EQ(points(en, "hyphenation"), (Points{2, 6}));
  EXPECT_FALSE(values(en, "jalape\xC3\xB1o"));   // "ñ" is outside the English alphabet
  EXPECT_TRUE(values(en, "caf\xC3\xA9"));        // "é" is inside it
  const Patterns& pl = Patterns::pl();
  EXPECT_EQ(pl.pattern_count(), 4053u);
  EXPECT_EQ(pl.exception_count(), 20u);
  EXPECT_EQ(pl.max_len(), 14u);
  EXPECT_EQ(pl.exception("ni\xC5\xBC" "ej"), std::nullopt);
  EXPECT_EQ(pl.exception("gdzieniegdzie"), (Points{5, 8}));
  EXPECT_EQ(points(pl, "nigdy"), Points{3});  // the exception says 2
  EXPECT_FALSE(values(pl, "quiz"));
  EXPECT_EQ(&Patterns::en_us(), &en);
}

TEST(BuiltInPatterns, FirstUseFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<Positions> got(8);
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&got, t] {
      got[t] = hyphen::hyphen_points_in("szko\xC5\x82" "a", HyphenLimits{}, ProofLang::Polish);
    });
  for (std::thread& t : threads) t.join();
  for (const Positions& p : got) EXPECT_EQ(p, Positions{4});
}

TEST(HyphenPoints, EnglishAndPolishWords) {
  struct Case {
    const char* text;
    ProofLang lang;
    HyphenLimits limits;
    Positions want;
  };
  const HyphenLimits std_limits{5, 2, 2, true};
  const HyphenLimits no_caps{5, 2, 2, false};
  const Case cases[] = {
      // From the word list, which overrides the patterns.
      {"hyphenation", ProofLang::English, std_limits, {2, 6}},
      {"Hyphenation", ProofLang::English, std_limits, {2, 6}},
      {"Hyphenation", ProofLang::English, no_caps, {}},
      {"HYPHENATION", ProofLang::English, std_limits, {}},
      {"hyphenation", ProofLang::English, no_caps, {2, 6}},
      {"tables", ProofLang::English, std_limits, {2}},
      // Found through its stem "walk", which has no breaks: the patterns
      // are not asked.
      {"walked", ProofLang::English, std_limits, {}},
      // Listed without breaks.
      {"blockchain", ProofLang::English, std_limits, {}},
      // Not listed, nor any stripped form: the patterns answer.
      {"chatbots", ProofLang::English, std_limits, {4}},
      {"deplatforming", ProofLang::English, std_limits, {2, 6, 10}},
      // Outside the pattern alphabet: the vowel heuristic.
      {"na\xC3\xAFvet\xC3\xA9", ProofLang::English, std_limits, {3, 5}},
      // Each part of a hyphenated compound is a word of its own.
      {"re-enter", ProofLang::English, std_limits, {5}},
      // One word; no break next to the apostrophe.
      {"shouldn't've", ProofLang::English, std_limits, {6}},
      {"hyphenation's", ProofLang::English, std_limits, {2, 6}},
      // Several words, counted from the start of the text.
      {"hyphenation tables", ProofLang::English, std_limits, {2, 6, 14}},
      {"\xE2\x80\x99hyphenation\xE2\x80\x99", ProofLang::English, std_limits, {3, 7}},
      // Limits count letters.
      {"tables", ProofLang::English, HyphenLimits{7, 2, 2, true}, {}},
      {"hyphenation", ProofLang::English, HyphenLimits{5, 3, 2, true}, {6}},
      {"hyphenation", ProofLang::English, HyphenLimits{5, 2, 6, true}, {2}},
      {"hyphenation", ProofLang::English, HyphenLimits{0, 0, 0, true}, {2, 6}},
      {"abet", ProofLang::English, HyphenLimits{0, 0, 0, true}, {1}},
      {"abet", ProofLang::English, std_limits, {}},
      // English rules are not applied to other languages.
      {"hyphenation", ProofLang::Other, std_limits, {}},
      {"Donaudampfschiff", ProofLang::Other, std_limits, {}},
      // Polish: the exception, then the patterns, then the heuristic.
      {"nigdy", ProofLang::Polish, std_limits, {2}},
      {"szko\xC5\x82" "a", ProofLang::Polish, std_limits, {4}},
      {"kwadrat", ProofLang::Polish, std_limits, {3}},
      {"Przyjaciel", ProofLang::Polish, std_limits, {4, 6}},
      {"NIGDY", ProofLang::Polish, std_limits, {}},
      {"quizowy", ProofLang::Polish, std_limits, {3, 5}},
      {"aquarium", ProofLang::Polish, std_limits, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hyphen::hyphen_points_in(c.text, c.limits, c.lang), c.want);
  }
  EXPECT_EQ(hyphen::hyphen_points("tables", std_limits), Positions{2});
}

// Words in capitals are left alone unless the limits ask for them; then
// they take the breaks of their lower-case form, whatever source gives
// those.
TEST(HyphenPoints, WordsInCapitals) {
  struct Case {
    const char* text;
    ProofLang lang;
    Positions without;  // all_capitals off
    Positions with;     // all_capitals on
  };
  const Case cases[] = {
      {"INTERNATIONALIZATION", ProofLang::English, {}, {2, 5, 7, 11, 13, 16}},
      {"internationalization", ProofLang::English, {2, 5, 7, 11, 13, 16}, {2, 5, 7, 11, 13, 16}},
      {"HYPHENATION tables", ProofLang::English, {14}, {2, 6, 14}},
      {"CHATBOTS", ProofLang::English, {}, {4}},               // from the patterns
      {"JALAPE\xC3\x91O", ProofLang::English, {}, {2, 4, 6}},  // from the vowel heuristic
      {"NIGDY", ProofLang::Polish, {}, {2}},
      {"NATO", ProofLang::English, {}, {}},  // too short either way
      {"Hyphenation", ProofLang::English, {2, 6}, {2, 6}},
      {"HYPHENATION", ProofLang::Other, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hyphen::hyphen_points_in(c.text, HyphenLimits{5, 2, 2, true, false}, c.lang), c.without);
    EXPECT_EQ(hyphen::hyphen_points_in(c.text, HyphenLimits{5, 2, 2, true, true}, c.lang), c.with);
  }
  // A capitalised word stays subject to `capitalized`, a capitals word too.
  EXPECT_EQ(hyphen::hyphen_points_in("HYPHENATION", HyphenLimits{5, 2, 2, false, true}, ProofLang::English),
            Positions{});
  EXPECT_FALSE(HyphenLimits{}.all_capitals);
}

// Listed words with a letter the English patterns cannot spell carry no
// usable breaks in the list (it was made with those patterns): they go on
// to the vowel heuristic, as words the list does not know do. Where pyphen
// over the same patterns (left and right 2) answers at all, it agrees:
// asun-ción, düs-sel-dorf; it gives nothing for jalapeño and buñuel.
TEST(HyphenPoints, ListedWordsOutsideThePatternAlphabet) {
  struct Case {
    const char* text;
    Positions want;
  };
  const HyphenLimits std_limits{5, 2, 2, true};
  const Case cases[] = {
      {"jalape\xC3\xB1o", {2, 4, 6}},                 // ja-la-pe-ño; listed without breaks
      {"jalape\xC3\xB1os", {2, 4, 6}},
      {"Jalape\xC3\xB1o", {2, 4, 6}},
      {"asunci\xC3\xB3n", {4}},                       // asun-ción
      {"d\xC3\xBCsseldorf", {3, 6}},                   // düs-sel-dorf; the list had a 9
      {"bu\xC3\xB1uel", {2}},                         // bu-ñuel
      {"the jalape\xC3\xB1o sauce", {6, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hyphen::hyphen_points_in(c.text, std_limits, ProofLang::English), c.want);
  }
}

TEST(HyphenPoints, CandidatesBeforeTheLimits) {
  EXPECT_EQ(hyphen::word_breaks_in("abet HYPHENATION", ProofLang::English), (Positions{1, 7, 11}));
  EXPECT_EQ(hyphen::word_breaks_in("a b", ProofLang::English), Positions{});
  EXPECT_EQ(hyphen::word_breaks_in("walked", ProofLang::English), Positions{});
  EXPECT_EQ(hyphen::word_breaks_in("nigdy", ProofLang::Other), Positions{});
}

TEST(CoreBreaks, ListedWordsAndStrippedEndings) {
  using brivel::proof::core_breaks;
  EXPECT_EQ(core_breaks("tables"), Points{2});
  EXPECT_EQ(core_breaks("walked"), Points{});
  EXPECT_EQ(core_breaks("hyphenation's"), (Points{2, 6}));
  EXPECT_EQ(core_breaks("hyphenations"), (Points{2, 6, 11}));  // listed itself
  EXPECT_EQ(core_breaks("chatbots"), std::nullopt);
  EXPECT_EQ(core_breaks("hyphenated"), (Points{2, 6, 8}));
  EXPECT_EQ(core_breaks("smartphone"), (Points{1, 5}));
  EXPECT_EQ(core_breaks("qs"), std::nullopt);  // the stem "q" is too short
  // A listed word with a letter outside the English pattern alphabet counts
  // as not listed; "é" is inside it.
  EXPECT_TRUE(brivel::proof::dict::Dictionary::en_us().contains("jalape\xC3\xB1o"));
  EXPECT_EQ(core_breaks("jalape\xC3\xB1o"), std::nullopt);
  EXPECT_EQ(core_breaks("jalape\xC3\xB1os"), std::nullopt);
  EXPECT_EQ(core_breaks("d\xC3\xBCsseldorf"), std::nullopt);
  EXPECT_EQ(core_breaks("asunci\xC3\xB3n"), std::nullopt);
  EXPECT_EQ(core_breaks("ab" "b\xC3\xA9"), Points{2});
}

TEST(VowelHeuristics, English) {
  struct Case {
    const char* word;
    Points want;
  };
  const Case cases[] = {
      {"jalape\xC3\xB1o", {2, 4, 6}},
      {"\xC3\xA9" "clair", {1}},  // "é" is a vowel; the limits remove 1 later
      {"cr\xC3\xA8me", {}},       // the final "e" leaves no vowel behind the candidate
      {"walked", {}},
      {"butter", {3}},            // a doubled consonant splits
      {"teacher", {3}},           // "ch" stays together
      {"cat", {}},
      {"don't", {}},
      {"ab1cd", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(hyphen::heuristic_points(u32(c.word)), c.want);
  }
}

TEST(VowelHeuristics, Polish) {
  struct Case {
    const char* word;
    Points want;
  };
  const Case cases[] = {
      {"kwadrat", {3}},
      {"karta", {3}},
      {"panna", {3}},
      {"morze", {2}},
      {"przyjaciel", {4, 6}},
      {"czterdzie\xC5\x9B" "ci", {5, 9}},
      {"nie", {}},
      {"ko't", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(hyphen::heuristic_points_pl(u32(c.word)), c.want);
  }
}

TEST(VowelHeuristics, Vowels) {
  struct Case {
    char32_t c;
    bool vowel;
  };
  const Case cases[] = {
      {U'Y', true},  {U'a', true},  {U'É', true},  {U'ü', true},  {U'ą', true}, {U'ó', true},
      {U'æ', true},  {U'Ł', false}, {U'ł', false}, {U'ñ', false}, {U'ß', false}, {U'7', false},
      {U'b', false}, {U'ª', true},  {U'Ж', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(hyphen::is_vowel(c.c), c.vowel);
  }
}

}  // namespace
