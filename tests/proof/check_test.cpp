// The proofing entry: language ranges, word segmentation, address tokens,
// the order of findings and language tags.

#include "proof/proof.h"

#include "proof/hunspell.h"
#include "proof/pl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace p = brivel::proof;

namespace {

// This program judges Polish without a dictionary, whatever the machine
// has installed: every Polish word passes.
class WithoutPolishDictionary : public ::testing::Environment {
 public:
  // googletest calls this once the tests are started and before the first of them, so the setting
  // already holds when any test body runs. The rows below that expect Polish to report no spelling
  // finding rely on it.
  void SetUp() override { p::pl::set_search_environment(p::hunspell::Environment{}); }
};
// The initializer does the work: it registers the environment while globals are set up, before the
// tests are run. googletest takes ownership of the object and deletes it, so nothing here may do
// so, and the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const WITHOUT_POLISH_DICTIONARY =
    ::testing::AddGlobalTestEnvironment(new WithoutPolishDictionary);

using Span = std::pair<uint64_t, uint64_t>;

// Turns the half-open byte ranges from words() into their text, so a table can list words instead
// of offsets. An end offset is exclusive, hence the length e - s.
std::vector<std::string> word_texts(std::string_view text) {
  std::vector<std::string> out;
  for (auto [s, e] : p::words(text)) out.emplace_back(text.substr(s, e - s));
  return out;
}

// Keeps the findings of one kind in the order they were reported. Comparing the result with a list
// therefore checks their order as well as their ranges.
std::vector<Span> spans(const std::vector<p::Issue>& issues, p::IssueKind kind) {
  std::vector<Span> out;
  for (const p::Issue& i : issues)
    if (i.kind == kind) out.emplace_back(i.start, i.end);
  return out;
}

TEST(ProofWords, RunsTrimmedOfApostrophesAndHyphens) {
  struct Case {
    std::string_view text;
    std::vector<std::string> want;
  };
  // Apostrophes and hyphens count inside a word but not at its edges, so a run made only of them
  // yields no word. A full stop or a control character splits: "3.14" gives "3" and "14". The sign
  // "½" stands as a word of its own.
  const Case cases[] = {
      {"--'rock-'n'-roll'--", {"rock-'n'-roll"}},
      {"it\u2019s", {"it\u2019s"}},
      {"a - b", {"a", "b"}},
      {"don't well-known", {"don't", "well-known"}},
      {"", {}},
      {"-- ' \u2019", {}},
      {"1990s, 3.14 ½", {"1990s", "3", "14", "½"}},
      {"Zażółć gęślą", {"Zażółć", "gęślą"}},
      {"x\x01y", {"x", "y"}},
      {"'quoted'", {"quoted"}},
  };
  for (const Case& c : cases) EXPECT_EQ(word_texts(c.text), c.want) << c.text;
  // Offsets are bytes with an exclusive end: the two spaces fill bytes 2 and 3, so the second word
  // runs from 4 to 6.
  EXPECT_EQ(p::words("ab  cd"), (std::vector<Span>{{0, 2}, {4, 6}}));
}

TEST(ProofCheck, RangesMergeOnlyWhenTouchingInOneLanguage) {
  // "zzq" is misspelt; where it lies decides whether it is checked.
  const std::string text = "zzqa zzqb zzqc";  // words at 0, 5, 10
  struct Case {
    const char* name;
    std::vector<p::LangRange> ranges;
    std::vector<Span> want;
  };
  // Bytes that no range covers are English. In the gap row bytes 4 and 5 are uncovered; the middle
  // word starts at 5, so it is reported whole as 5..9 even though its bytes 6 to 8 are marked
  // Other.
  const Case cases[] = {
      {"no ranges: English", {}, {{0, 4}, {5, 9}, {10, 14}}},
      {"empty and reversed ranges count for nothing",
       {{3, 3, p::ProofLang::Other}, {9, 2, p::ProofLang::Other}},
       {{0, 4}, {5, 9}, {10, 14}}},
      {"Other covers the middle word", {{5, 9, p::ProofLang::Other}}, {{0, 4}, {10, 14}}},
      {"touching Other ranges in any order", {{9, 14, p::ProofLang::Other}, {5, 9, p::ProofLang::Other}}, {{0, 4}}},
      {"a gap between ranges is English", {{0, 4, p::ProofLang::Other}, {6, 14, p::ProofLang::Other}}, {{5, 9}}},
      {"Polish passes without a dictionary", {{0, 14, p::ProofLang::Polish}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(spans(p::check_text_with(text, c.ranges, {}, false), p::IssueKind::Spelling), c.want) << c.name;

  // [0..5 English] and [5..9 English] merge; with a gap at 5 the byte at 5
  // is English by default. Grammar shows the merging: an English range
  // covering everything runs English grammar once.
  const std::string spaced = "Wait ,now";
  // The border at 5 falls between the space at byte 4 and the comma at byte 5, in the middle of
  // the expected finding 4..6. Checking each range as a separate piece of text would lose it.
  const p::LangRange merged[] = {{0, 5, p::ProofLang::English}, {5, 9, p::ProofLang::English}};
  EXPECT_EQ(spans(p::check_text_with(spaced, merged, {}, true), p::IssueKind::Grammar), (std::vector<Span>{{4, 6}}));
  // Only byte 4, the space, is left uncovered. The finding starts there and is reported to its end
  // at 6, although the comma belongs to an Other range.
  const p::LangRange gap[] = {{0, 4, p::ProofLang::Other}, {5, 9, p::ProofLang::Other}};
  EXPECT_EQ(spans(p::check_text_with(spaced, gap, {}, true), p::IssueKind::Grammar), (std::vector<Span>{{4, 6}}));
  // With the whole text marked Other, neither spelling nor grammar reports anything, so the full
  // list is checked and not one kind alone.
  const p::LangRange covered[] = {{0, 9, p::ProofLang::Other}};
  EXPECT_TRUE(p::check_text_with(spaced, covered, {}, true).empty());
}

TEST(ProofCheck, GrammarRunsPerLanguageAndKeepsItsOwnText) {
  // An empty text still runs English grammar (it reports nothing).
  EXPECT_TRUE(p::check_text_with("", {}, {}, true).empty());
  // The first sentence with its following space takes bytes 0 to 11 and the second starts at 12.
  // Each has a lower-case first word and a double space, so each language has two findings to
  // report.
  const std::string text = "bad  start. bad  end";
  // Polish over the first half: Polish findings there, English ones only
  // in the second half.
  const p::LangRange half[] = {{0, 12, p::ProofLang::Polish}};
  const auto both = p::check_text_with(text, half, {}, true);
  EXPECT_EQ(spans(both, p::IssueKind::Grammar), (std::vector<Span>{{0, 3}, {3, 5}, {12, 15}, {15, 17}}));
  // This stops the test before the indexing below if the count is off. It also shows that no
  // spelling finding was mixed in.
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[0].lang, p::ProofLang::Polish);
  // The message is worded in the language whose rules made the finding, so the same double space
  // reads differently in the two halves.
  EXPECT_EQ(both[1].message, "Podwójna spacja");
  EXPECT_EQ(both[2].lang, p::ProofLang::English);
  EXPECT_EQ(both[3].message, "Extra space");
  // Polish over all of it: no English grammar at all.
  const p::LangRange all[] = {{0, text.size(), p::ProofLang::Polish}};
  for (const p::Issue& issue : p::check_text_with(text, all, {}, true)) EXPECT_EQ(issue.lang, p::ProofLang::Polish);
  // The loop above would also pass on an empty list; the count proves that the Polish rules did
  // report both sentences.
  EXPECT_EQ(p::check_text_with(text, all, {}, true).size(), 4u);
  // Without the flag, spelling alone.
  EXPECT_TRUE(spans(p::check_text_with(text, {}, {}, false), p::IssueKind::Grammar).empty());
}

TEST(ProofCheck, SpellingBeforeGrammarAtTheSameRange) {
  // "zzqx" is both unknown and a lower-case sentence start, so two findings share the range 0..4
  // and only their kind can decide which comes first.
  const auto issues = p::check_text_with("zzqx went", {}, {}, true);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].kind, p::IssueKind::Spelling);
  EXPECT_EQ(issues[0].message, "Possible spelling mistake");
  EXPECT_TRUE(issues[0].suggestions.empty());
  EXPECT_EQ(issues[0].lang, p::ProofLang::English);
  EXPECT_EQ(issues[1].kind, p::IssueKind::Grammar);
  EXPECT_EQ(issues[1].message, "Capitalize the first word of a sentence");
  // Both sides must be the same pair type, which is why the numbers are spelled as uint64_t.
  EXPECT_EQ(std::pair(issues[1].start, issues[1].end), std::pair(uint64_t{0}, uint64_t{4}));
}

TEST(ProofCheck, AddressTokensWithTheOption) {
  struct Case {
    std::string_view text;
    size_t off;   // findings with ignore_internet off
    size_t on;    // and on
  };
  const Case cases[] = {
      {"see https://zzqx.example/qqzv now", 2, 0},
      {"mail zzqx@qqzv.example now", 2, 0},
      {"at www.zzqx.example now", 1, 0},
      {"at WWW.zzqx.example now", 1, 1},
      {"at zzqx.www.example now", 1, 1},
      {"at zzqx.example now", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p::check_text_with(c.text, {}, {}, false).size(), c.off) << c.text;
    // The third field is ignore_internet; the other two options stay off, so they cannot excuse a
    // word.
    EXPECT_EQ(p::check_text_with(c.text, {}, {false, false, true}, false).size(), c.on) << c.text;
  }
}

TEST(ProofCheck, SpellingIssueOfAWordRange) {
  // "ï" takes bytes 2 and 3, so "zzqx" lies at 7..11 and the text is 11 bytes long. An end of 11
  // is therefore still valid, while 12 is not.
  const std::string text = "naïve zzqx";
  EXPECT_FALSE(p::spelling_issue(text, 7, 3, p::ProofLang::English, {}));     // reversed
  EXPECT_FALSE(p::spelling_issue(text, 7, 12, p::ProofLang::English, {}));    // past the end
  EXPECT_FALSE(p::spelling_issue(text, 3, 6, p::ProofLang::English, {}));     // inside "ï"
  EXPECT_FALSE(p::spelling_issue(text, 7, 11, p::ProofLang::Other, {}));
  EXPECT_FALSE(p::spelling_issue(text, 7, 11, p::ProofLang::Polish, {}));
  // The same range that gave nothing for Other and Polish gives a finding in English, with offsets
  // counted in the whole text and not in the word.
  const auto issue = p::spelling_issue(text, 7, 11, p::ProofLang::English, {});
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->start, 7u);
  EXPECT_EQ(issue->end, 11u);
  EXPECT_EQ(issue->kind, p::IssueKind::Spelling);
}

TEST(ProofLangTag, NormalizeTag) {
  struct Case {
    std::string_view tag;
    std::optional<std::string> want;
  };
  // Outer spaces go and "_" becomes "-". The first part is lower-cased, later parts of two letters
  // are upper-cased and those of four get a capital first letter. After a one-letter part all
  // stays lower case, so "en-a-bbb-CC" ends in "cc". A part may have at most 8 characters and a
  // whole tag 35 bytes.
  const Case cases[] = {
      {" EN_us ", "en-US"},
      {"zh-hant-tw", "zh-Hant-TW"},
      {"sr_latn", "sr-Latn"},
      {"en-a-bbb-CC", "en-a-bbb-cc"},
      {"X-Private", "x-private"},
      {"x-ab", "x-ab"},
      {"i-klingon", "i-klingon"},
      {"de-CH-1996", "de-CH-1996"},
      {"ENG", "eng"},
      {"pl", "pl"},
      {std::string_view("abcdefgh-ABCD-ef-gh-ijklmnop-qrstu", 34), "abcdefgh-Abcd-EF-GH-ijklmnop-qrstu"},
      {"abcdefgh-ABCD-ef-gh-ijklmnop-qrstuv", "abcdefgh-Abcd-EF-GH-ijklmnop-qrstuv"},  // 35 bytes
      {"abcdefgh-ABCD-ef-gh-ijklmnop-qrstuvw", std::nullopt},                          // 36 bytes
      {"e", std::nullopt},
      {"en--us", std::nullopt},
      {"en-", std::nullopt},
      {"en us", std::nullopt},
      {"", std::nullopt},
      {"1a", std::nullopt},
      {"en-abcdefghi", std::nullopt},
      {"abcdefghi", std::nullopt},
      {"en-ü", std::nullopt},
  };
  // An empty optional stands for a rejected tag.
  for (const Case& c : cases) EXPECT_EQ(p::lang::normalize_tag(c.tag), c.want) << c.tag;
}

}  // namespace
