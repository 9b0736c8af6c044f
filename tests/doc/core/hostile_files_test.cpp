// Damaged document files: mutations of valid files either fail to read with
// a message, or read into a document that survives the usual operations and
// is written into a file that reads back.
#include "doc/document/document.h"
#include "json/error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace brivel::doc {
namespace {

// The body must be repaired before it is written or deleted, so the order of calls on an accepted
// document matters: ensure_nonempty first, then a write and reread, then the text walks, and last
// the deletion, which empties what the others need.
TEST(HostileFiles, MutatedDocumentsFailCleanlyOrReadBack) {
  std::vector<std::string> seeds = {
      test_support::read_file(test_support::data_path("core/data/documents/members.json")),
      "{\"body\": " + test_support::read_file(test_support::data_path("table/data/blocks_full.json")) + "}",
  };
  // The undamaged seeds have to read, or the loop below would only ever test refusals.
  for (const std::string& s : seeds) ASSERT_TRUE(read_document_file(s).has_value());
  const char* tokens[] = {"{",  "}",    "[",          "]",      ",",          ":",           "null",
                          "0",  "-1",   "4294967296", "1e999",  "\"\\ud800\"", "\"kind\"",    "\"para\"",
                          "\"table\"", "\"type\"", "1.5", "\"\"", "true", "\"controlStart\"", "\"fieldEnd\""};
  // A fixed seed makes the run repeatable, so the iteration number in a failure message leads back
  // to the same text.
  std::mt19937 rng(20261213);
  int accepted = 0;
  for (int iter = 0; iter < 3000; ++iter) {
    std::string text = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    // Erasing can use up the whole text; the check keeps rng() % text.size() from dividing by
    // zero.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t pos = rng() % text.size();
      switch (rng() % 3) {
        case 0: text.erase(pos, 1 + rng() % 8); break;
        case 1: text.insert(pos, tokens[rng() % std::size(tokens)]); break;
        // The byte can take any value, so the text may stop being well-formed UTF-8.
        default: text[pos] = static_cast<char>(rng()); break;
      }
    }
    auto doc = read_document_file(text);
    if (!doc) {
      EXPECT_FALSE(doc.error().message().empty());
      continue;
    }
    ++accepted;
    doc->ensure_nonempty();
    auto again = read_document_file(write_document_file(*doc));
    ASSERT_TRUE(again) << "iteration " << iter << ": " << again.error().to_string();
    (void)doc->plain_text(StoryRef::body());
    (void)doc->word_count();
    EXPECT_TRUE(doc->delete_range(Pos::body(0, 0), doc->end_of(StoryRef::body())).has_value()) << iter;
  }
  // Without this the test would pass even if the reader refused all the mutated texts.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace brivel::doc
