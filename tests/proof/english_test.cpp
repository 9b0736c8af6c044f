// The English spelling test with its supplement, common words, inflection
// and prefix rules and options; the user's words as the test sees them;
// English suggestions with their ranking and letter case.

#include "proof/english.h"

#include "proof/dictionary.h"
#include "proof/proof_lang.h"
#include "proof/user_words.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace p = brivel::proof;

namespace {

// Asks the compiled-in list alone, with no supplement, rules or user's words. The tests use it to
// show why a word passes.
bool listed(std::string_view word) { return p::dict::Dictionary::en_us().contains(word); }

TEST(EnglishSpelling, WordsAndRules) {
  struct Case {
    std::string_view word;
    bool correct;
    const char* why;
  };
  // The rules take a word back to a known stem: "vlogged" loses "ed" and one "g" to reach "vlog",
  // while "upcycled" loses "ed" and gains "e". "unvlogged" would need a prefix rule and an ending
  // rule at once, so it fails. With hyphens, each part has to pass by itself.
  const Case cases[] = {
      {"Internet", true, "lower-cased"},
      {"INTERNET", true, "all capitals, looked up in lower case"},
      {"internet's", true, "the 's rule"},
      {"internet\u2019s", true, "U+2019 as an apostrophe"},
      {"brivel", true, "supplement"},
      {"Brivel's", true, "the 's rule over the supplement"},
      {"the", true, "list"},
      {"vlogged", true, "doubled consonant, supplement stem"},
      {"vlogging", true, "doubled consonant, supplement stem"},
      {"hashtagged", true, "doubled consonant, list stem"},
      {"upcycled", true, "\"ed\" with the ending \"e\""},
      {"upskilled", true, "\"ed\" with the empty ending"},
      {"vlogs", true, "\"s\""},
      {"reupload", true, "prefix \"re\""},
      {"unvlog", true, "prefix \"un\" over the supplement"},
      {"unvlogged", false, "rules do not combine"},
      {"well-known", true, "part by part"},
      {"re-enter", true, "part by part"},
      {"well-zzqx", false, "a part is unknown"},
      {"x", true, "one character"},
      {"7", true, "one character"},
      {"1990", true, "no letter"},
      {"3.14", true, "no letter"},
      {"1990s", false, "has a letter"},
      {"NASA", true, "nasa is listed"},
      {"XQZW", false, "unknown capitals"},
      {"\u2018quote\u2019", true, "quotation marks trimmed"},
      {"'quote'", true, "apostrophes trimmed"},
      {"rock\u2019n\u2019roll", false, "looked up as rock'n'roll"},
      {"\u043f\u0440\u0438\u0432\u0435\u0442", true, "Cyrillic is not judged"},
      {"na\u00efve", false, "has ASCII letters, so it is looked up"},
      {"teh", false, "unknown"},
      {"etc", true, "common word"},
      {"zzs", false, "stem of two bytes, not listed"},
  };
  // Empty options leave every exemption off, so a word passes here on the spelling test alone.
  for (const Case& c : cases) EXPECT_EQ(p::is_correct_with(c.word, {}), c.correct) << c.word << ": " << c.why;
  // The rule examples above reach their words through the rules only.
  for (std::string_view w : {"vlogged", "hashtagged", "upcycled", "upskilled", "reupload", "unvlog", "brivel"})
    EXPECT_FALSE(listed(w)) << w;
  // These two back up the reasons given in the table: the stem of "hashtagged" and the lower-case
  // form of "NASA" really are in the list.
  EXPECT_TRUE(listed("hashtag"));
  EXPECT_TRUE(listed("nasa"));
}

TEST(EnglishSpelling, Options) {
  struct Case {
    std::string_view word;
    p::ProofOptions options;
    bool correct;
  };
  // The first flag excuses words in capitals and the second words with a digit. "ZZQ9" passes
  // under the first because its letters are all capitals, while "zzq9" needs the second.
  const Case cases[] = {
      {"XQZW", {true, false, false}, true},
      {"XQZW", {false, false, false}, false},
      {"1990s", {false, true, false}, true},
      {"zzq9", {false, true, false}, true},
      {"zzq9", {true, false, false}, false},
      {"ZZQ9", {true, false, false}, true},
      {"\u0131\u0131zzq", {true, false, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(p::is_correct_with(c.word, c.options), c.correct) << c.word;
  // These pass with both flags off, because trimming the punctuation leaves one character of "(x)"
  // and nothing of "--".
  EXPECT_TRUE(p::accepted_by_options("(x)", false, false));
  EXPECT_TRUE(p::accepted_by_options("--", false, false));
  EXPECT_FALSE(p::accepted_by_options("ab", true, true));
  EXPECT_TRUE(p::accepted_by_options("AB", true, false));
  // Case is judged beyond ASCII: "É" counts as a capital, and "é" spoils the run.
  EXPECT_TRUE(p::accepted_by_options("A\u00c9", true, false));
  EXPECT_FALSE(p::accepted_by_options("A\u00e9", true, false));
}

TEST(EnglishSpelling, StemsComeFromTheListAndSupplementOnly) {
  // A user word is no stem for the rules. (Every common word is a list
  // word too, so only the user's words show it.)
  p::add_word("Frobnix");
  // The word itself is known, but the "es" ending and the "un" prefix do not reach it, although
  // both rules work on list and supplement words.
  EXPECT_TRUE(p::known_core("frobnix"));
  EXPECT_FALSE(p::known_core("frobnixes"));
  EXPECT_FALSE(p::known_core("unfrobnix"));
  // The user's list is shared by the whole program, so each test takes out what it put in.
  p::remove_word("frobnix");
  EXPECT_TRUE(p::base_known(p::dict::Dictionary::en_us(), "brivel"));
  EXPECT_FALSE(p::base_known(p::dict::Dictionary::en_us(), "frobnix"));
  // Fixes the size of the supplement; adding or removing a word there means changing this number.
  EXPECT_EQ(p::extra_words().size(), 220u);
}

TEST(UserWords, AddRemoveAndOrder) {
  // The counter is shared and other tests raise it too, so the checks below compare with its value
  // at the start.
  const uint64_t start = p::dictionary_generation();
  p::add_word("Frobnix");
  // Words are stored in lower case and this lookup is exact, so the capitalised form is not found.
  // The spelling test two lines on does accept it, as it lower-cases first.
  EXPECT_FALSE(p::in_user_dictionary("Frobnix"));
  EXPECT_TRUE(p::in_user_dictionary("frobnix"));
  EXPECT_TRUE(p::is_correct_with("Frobnix", {}));
  EXPECT_EQ(p::dictionary_generation(), start + 1);
  // Adding a word that is already there, like removing one that is not, changes nothing and leaves
  // the counter alone.
  p::add_word("frobnix");
  EXPECT_EQ(p::dictionary_generation(), start + 1);
  p::remove_word("FROBNIX");
  EXPECT_EQ(p::dictionary_generation(), start + 2);
  EXPECT_FALSE(p::is_correct_with("Frobnix", {}));
  p::remove_word("frobnix");
  EXPECT_EQ(p::dictionary_generation(), start + 2);

  for (std::string_view w : {"zebra", "apple", "\u00c9mile"}) p::add_word(w);
  // The order is by bytes, so "é", which starts with 0xC3, comes after "z". "Émile" was stored in
  // lower case.
  EXPECT_EQ(p::user_dictionary(), (std::vector<std::string>{"apple", "zebra", "\u00e9mile"}));
  for (std::string_view w : {"zebra", "apple", "\u00e9mile"}) p::remove_word(w);
  EXPECT_TRUE(p::user_dictionary().empty());
}

// Checks on several threads while the user's list changes: every check of
// a list word passes, and the user's word is seen or not, never half.
TEST(EnglishSpelling, ChecksRunOnAnyThread) {
  std::vector<std::thread> threads;
  // The threads only count wrong answers, and the main thread checks the total after joining them.
  std::atomic<size_t> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Neither word is touched by the changes below, so "receive" must pass and "zzqx" must
        // fail in every round.
        if (!p::is_correct_with("receive", {}) || p::is_correct_with("zzqx", {})) ++wrong;
        // The answer is ignored because it may be either one, depending on whether the word is in
        // the list at that moment. The call is there to read the list while it changes.
        p::is_correct_with("Blorptastic", {});
      }
    });
  for (int i = 0; i < 200; ++i) {
    p::add_word("blorptastic");
    p::remove_word("blorptastic");
  }
  // Joining comes before the checks and before "wrong" goes out of scope, since the threads hold a
  // reference to it.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_FALSE(p::is_correct_with("Blorptastic", {}));
}

TEST(EnglishSuggestions, RankingAndCase) {
  struct Case {
    std::string_view word;
    size_t limit;
    std::vector<std::string> want;
  };
  // Fewer edits come first, so "recurve", two letters away from "recieve", follows the two words
  // at distance 1. Next comes equal length, which puts "spewing" ahead of "spelling", and then
  // byte order. The letter case of the input is carried over to the results, and an empty word, an
  // overlong one or a limit of 0 gives none.
  const Case cases[] = {
      // One transposition; "receive" sorts before "relieve" by bytes.
      {"recieve", 3, {"receive", "relieve", "recurve"}},
      // Same-length candidates at distance 1 come before "spelling".
      {"speling", 4, {"seeling", "spewing", "spelling", "spieling"}},
      {"NASAA", 2, {"NASAL", "NASA"}},
      {"Recieve", 2, {"Receive", "Relieve"}},
      // A one-letter capital is capitalised, not upper-cased in full.
      {"Q", 3, {"Q", "Qa", "Qb"}},
      // A list word is its own first suggestion.
      {"house", 1, {"house"}},
      {"\u00dcbermensch", 1, {"\u00dcbermensch"}},
      {"", 6, {}},
      {std::string_view("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), 6, {}},
      {"recieve", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(p::suggest(c.word, c.limit), c.want) << c.word;
  EXPECT_EQ(p::suggest_in("recieve", 1, p::ProofLang::English), (std::vector<std::string>{"receive"}));
  EXPECT_TRUE(p::suggest_in("recieve", 6, p::ProofLang::Other).empty());
  EXPECT_TRUE(p::suggest_in("recieve", 6, p::ProofLang::Polish).empty());
  // Supplement words are candidates, each once.
  const auto vlog = p::suggest("vlgo", 6);
  // "vlog" is in the supplement. The test asks only that it is offered, not at which place.
  EXPECT_NE(std::find(vlog.begin(), vlog.end(), "vlog"), vlog.end());
  const auto internet = p::suggest("internat", 6);
  // Candidates come from both the list and the supplement, and a word must not be offered twice.
  EXPECT_EQ(std::count(internet.begin(), internet.end(), "internet"), 1);
}

}  // namespace
