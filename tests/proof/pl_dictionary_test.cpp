// The process-wide Polish dictionary: found and read once per process, so
// every case runs in a child process of its own.

#include "proof/hunspell.h"
#include "proof/pl.h"
#include "proof/proof.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace brivel::proof::pl {
namespace {

namespace fs = std::filesystem;

// Exercises the one Polish dictionary a process holds, from the folder search through spelling
// verdicts, suggestions and mixed-language text to use from several threads. Each test body
// prepares its folders, calls set_search_environment, and only then makes the first call that
// needs the dictionary. That order matters because the first such call fixes the outcome, even
// when nothing was found. LogCapture, where used, is also created before that call so that it sees
// the messages of the search.
void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// Runs `body` in a fresh process and fails when any check in it fails.
void in_own_process(const std::function<void()>& body) {
  // Failures recorded in the child do not reach the parent, so they are turned into exit code 1. A
  // failed ASSERT leaves just the body, and HasFailure is still asked afterwards. The body has
  // returned by then, so its TempDir is cleaned up before std::exit.
  EXPECT_EXIT(
      {
        body();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Every variable but BRIVEL_DICTIONARIES reads as unset, which keeps HOME and the like on the test
// machine out of the search.
hunspell::Environment env_of(std::string dictionaries, std::vector<std::string> system) {
  return hunspell::Environment{[dictionaries](std::string_view name) -> std::optional<std::string> {
                                 if (name == "BRIVEL_DICTIONARIES") return dictionaries;
                                 return std::nullopt;
                               },
                               std::move(system)};
}

void write_good_pair(const fs::path& dir, std::string_view name) {
  fs::create_directories(dir);
  // Suffix A replaces a final "a" with EA, "ę" in ISO 8859-2, so "matka/A" also accepts "matkę".
  write(dir / (std::string(name) + ".aff"), "SET ISO8859-2\nSFX A Y 1\nSFX A a \xEA a\n");
  // Five stems: matka, kot, właśnie, wiem, że. The literal is split after B3 and BF because the
  // following "a" or "e" would be read as one more hex digit.
  write(dir / (std::string(name) + ".dic"), "5\nmatka/A\nkot\nw\xB3" "a\xB6" "nie\nwiem\n\xBF" "e\n");
}

TEST(PolishDictionary, NoneInstalledAcceptsEverythingAndLogsOnce) {
  // The threadsafe style starts the test program anew for the child instead of merely forking it,
  // so no dictionary loaded earlier in the parent is inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  in_own_process([] {
    test::TempDir dir("pl-none");
    // The folder "empty" does not exist yet, so the search comes up with nothing.
    set_search_environment(env_of("", {(dir / "empty").string()}));
    test::LogCapture log;
    EXPECT_TRUE(is_correct("kotx"));
    EXPECT_EQ(dictionary()->stem_count(), 0u);
    EXPECT_EQ(log.messages(log::Level::Info, "brivel_proof::pl"),
              std::vector<std::string>{"Polish spelling: no Hunspell pl_PL dictionary installed"});
    // Counts the records of all levels, so the several lookups above must have logged the one
    // message between them.
    EXPECT_EQ(log.records().size(), 1u);
    const std::string text = "Mam ksiazke";
    EXPECT_FALSE(spelling_issue(text, 4, text.size(), ProofLang::Polish, {}));
    EXPECT_TRUE(suggest_in("ksiazke", 6, ProofLang::Polish).empty());
    // A dictionary installed later is not picked up.
    write_good_pair(dir / "empty", "pl_PL");
    EXPECT_EQ(dictionary()->stem_count(), 0u);
    EXPECT_TRUE(is_correct("kotx"));
    EXPECT_EQ(log.records().size(), 1u);
  });
}

TEST(PolishDictionary, ABrokenFirstPairWinsOverALaterGoodOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  in_own_process([] {
    test::TempDir dir("pl-broken");
    fs::create_directories(dir / "first");
    write(dir / "first" / "pl.aff", "TRY a\nFLAG long\n");
    write(dir / "first" / "pl.dic", "kot\n");
    write_good_pair(dir / "later", "pl_PL");
    // The variable's folder is searched before the system ones, so the broken pair comes first.
    // Existing files are enough to end the search; whether they parse is learned too late to try
    // "later".
    set_search_environment(env_of((dir / "first").string(), {(dir / "later").string()}));
    test::LogCapture log;
    EXPECT_EQ(dictionary()->stem_count(), 0u);
    EXPECT_EQ(log.messages(log::Level::Warn, "brivel_proof::pl"),
              std::vector<std::string>{"Polish spelling: line 2: FLAG long is not supported (one-character flags only)"});
    // An empty dictionary accepts every word. With the later pair loaded, "kotx" would be
    // rejected.
    EXPECT_TRUE(is_correct("kotx"));
  });
}

TEST(PolishDictionary, AFoundDictionaryJudgesPolishText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  in_own_process([] {
    test::TempDir dir("pl-good");
    write_good_pair(dir / "dicts", "pl-PL");
    set_search_environment(env_of("", {(dir / "nothing").string(), (dir / "dicts").string()}));
    test::LogCapture log;
    // Stems are counted, not forms: "matka/A" counts once although it also yields "matkę".
    EXPECT_EQ(dictionary()->stem_count(), 5u);
    EXPECT_TRUE(log.records().empty());
    EXPECT_TRUE(is_correct("właśnie"));
    EXPECT_TRUE(is_correct("Matkę"));
    EXPECT_FALSE(is_correct("matkax"));

    const std::string text = "Wiem że matkax. It was the the end";
    // Offsets are bytes: "ż" takes two, so "matkax" covers 9 to 15 and the Polish range used below
    // ends at 17, where "It" begins.
    const auto issue = spelling_issue(text, 9, 15, ProofLang::Polish, {});
    ASSERT_TRUE(issue.has_value());
    EXPECT_EQ(*issue, (Issue{"Możliwy błąd pisowni", {}, 9, 15, IssueKind::Spelling, ProofLang::Polish}));
    // The options pass what they cover before any lookup.
    const std::string caps = "MATKAXX";
    EXPECT_FALSE(spelling_issue(caps, 0, caps.size(), ProofLang::Polish, {true, false, false}));
    EXPECT_TRUE(spelling_issue(caps, 0, caps.size(), ProofLang::Polish, {}));

    // Polish spelling and grammar in the Polish range, English after it.
    const LangRange ranges[] = {{0, 17, ProofLang::Polish}};
    const std::vector<Issue> found = check_text_with(text, ranges, {}, true);
    // The three are the comma missing before "że", the unknown "matkax" and the doubled "the" in
    // the English part.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].message, "Brak przecinka przed „że”");
    EXPECT_EQ(found[0].lang, ProofLang::Polish);
    EXPECT_EQ(found[1].message, "Możliwy błąd pisowni");
    EXPECT_EQ(found[2].lang, ProofLang::English);
    EXPECT_EQ(found[2].kind, IssueKind::Grammar);

    EXPECT_EQ(suggest_in("matke", 3, ProofLang::Polish), (std::vector<std::string>{"matka", "matkę"}));
    // The second argument caps the number of suggestions, and the capital of the misspelt word is
    // carried over to the result.
    EXPECT_EQ(suggest::suggest("Matke", 1), std::vector<std::string>{"Matka"});
  });
}

TEST(PolishDictionary, ThreadsShareOneDictionary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  in_own_process([] {
    test::TempDir dir("pl-threads");
    write_good_pair(dir.path(), "pl");
    set_search_environment(env_of(dir.path().string(), {}));
    std::vector<std::shared_ptr<const affix::AffixDict>> got(8);
    std::vector<std::thread> threads;
    // The vector has its full size beforehand and each thread writes its own slot, so no lock is
    // needed. The index is captured by value because the loop changes it while threads run.
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = dictionary(); });
    for (std::thread& t : threads) t.join();
    // Compares addresses, not contents: two equal dictionaries loaded by racing threads would fail
    // here.
    for (const auto& d : got) EXPECT_EQ(d.get(), got[0].get());
    EXPECT_EQ(dictionary().get(), got[0].get());
    EXPECT_EQ(got[0]->stem_count(), 5u);
  });
}

}  // namespace
}  // namespace brivel::proof::pl
