// Tracked sequences over documents the other review tests never open:
// Word files written by other programs, with headings, lists, tables,
// notes, bookmarks and comment ranges, read through the DOCX reader. Each
// sequence of random edits (typing, deletions inside, across and over a
// table, the key the user presses next, Enter, pasted lines, formatting,
// styles) is made twice, with tracking on and off, and held to the one
// rule after every edit, comparing whole documents: Accept All gives the
// untracked edit, Reject All the original.
//
// A few sequences per document run by default over the files kept with
// the tests; BRIVEL_REVIEW_OTHER_SEQUENCES=n runs n per document;
// BRIVEL_REVIEW_OTHER_DOCS=folder reads every .docx of a folder instead;
// BRIVEL_REVIEW_OTHER_SEED=s replays one seed; BRIVEL_REVIEW_OTHER_FIRST
// moves where the seeds start, so that a run with new seeds is easy;
// BRIVEL_REVIEW_DUMP=file writes the tracked document of the failure shown.

#include "harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

struct Named {
  std::string name;
  doc::Document doc;
};

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return {s.begin(), s.end()};
}

// The documents of the run: a folder's Word files when one is named, else
// those kept with the tests for this check.
std::vector<Named> documents() {
  std::vector<Named> out;
  const std::string folder = env_text("BRIVEL_REVIEW_OTHER_DOCS");
  if (folder.empty()) {
    for (const char* name : {"other_lists_notes.docx", "other_table_comment.docx"}) {
      out.push_back({name, read_docx(data_bytes(name))});
    }
    return out;
  }
  std::vector<std::filesystem::path> files;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(folder, failed)) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    auto read = docx::read::read(file_bytes(file));
    if (!read) {
      ADD_FAILURE() << file << " can't be read: " << read.error().to_string();
      continue;
    }
    out.push_back({file.filename().string(), std::move(*read)});
  }
  return out;
}

// The edits of a sequence: a deletion over a table more often than the
// rest, as that is what documents with tables between paragraphs are for.
constexpr EditKind KINDS[] = {
    EditKind::Type,        EditKind::DeleteInside,      EditKind::DeleteAcross,      EditKind::DeleteAroundTable,
    EditKind::DeleteAroundTable, EditKind::DeleteAroundTable, EditKind::Backspace, EditKind::DeleteKey,
    EditKind::Enter,       EditKind::PasteLines,        EditKind::Bold,              EditKind::Style,
};

std::vector<RandomEdit> sequence(uint64_t seed) { return random_edits(seed, KINDS, 5); }

// Runs the edits, holding the answers to the rule after each. Empty when
// all is right, else the edits made and what broke.
std::string check(const doc::Document& original, const std::vector<RandomEdit>& edits) {
  Session untracked = session_over(original);
  Session tracked = session_over(original);
  tracked.doc.settings.track_changes = true;
  Pair pair{untracked, tracked};
  std::string steps;
  for (const RandomEdit& edit : edits) {
    std::string line;
    const std::string fail = make_edit(pair, edit, line);
    if (!line.empty()) steps += "  " + line + "\n";
    if (!fail.empty()) return steps + "  -> " + fail;
    if (const std::string broken = rule_broken(tracked.doc, untracked.doc, original); !broken.empty()) {
      if (const std::string dump = env_text("BRIVEL_REVIEW_DUMP"); !dump.empty()) {
        std::ofstream(dump) << doc::write_document_file(tracked.doc);
      }
      return steps + "  -> " + broken + "    changes" + listed_positions(tracked.doc);
    }
  }
  return "";
}

TEST(ReviewOtherDocuments, TrackedSequencesAnswerAsTheUntrackedEditAndTheOriginal) {
  const SeedRun seeds("BRIVEL_REVIEW_OTHER_SEQUENCES", 15, "BRIVEL_REVIEW_OTHER_SEED");
  const uint64_t first = env_number("BRIVEL_REVIEW_OTHER_FIRST", 1);
  size_t failures = 0;
  size_t run = 0;
  for (const Named& named : documents()) {
    for (uint64_t n = first; n < first + seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 7919 + named.name.size() * 31; });
      const std::vector<RandomEdit> edits = sequence(seed);
      ++run;
      if (check(named.doc, edits).empty()) continue;
      if (++failures > (env_on("BRIVEL_REVIEW_SHOW_ALL") ? 1000u : 5u)) continue;
      const std::vector<RandomEdit> shortest = shrink<RandomEdit>(
          edits, [&](const std::vector<RandomEdit>& fewer) { return !check(named.doc, fewer).empty(); });
      ADD_FAILURE() << named.name << ", seed " << seed << " " << seeds.replay(seed) << ", shortest failing sequence:\n"
                    << check(named.doc, shortest);
    }
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
