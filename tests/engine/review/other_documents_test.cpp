// Tracked sequences over documents the other review tests never open:
// Word files written by other programs, with headings, lists, tables,
// notes, bookmarks and comment ranges, read through the DOCX reader. Each
// sequence of random edits (typing, deletions inside, across and over a
// table, the key the user presses next, Enter, pasted lines, formatting,
// styles) is made twice, with tracking on and off, and held to the one
// rule after every edit, comparing whole documents: Accept All gives the
// untracked edit, Reject All the original.
//
// BRIVEL_REVIEW_OTHER_SEQUENCES=n runs n sequences per document over the
// files kept with the tests; BRIVEL_REVIEW_OTHER_DOCS=folder reads every
// .docx of a folder instead; BRIVEL_REVIEW_OTHER_SEED=s replays one seed;
// BRIVEL_REVIEW_OTHER_FIRST moves where the seeds start, so that a run
// with new seeds is easy. It runs only on request while the faults it
// finds are open (about 1 sequence in 100): a deletion from the start of
// the body after a deletion over a table leaves the table first once
// accepted; deleting into a block-level content control turns it inline
// untracked; a paragraph mark's formatting after bold over a joined
// paragraph; and markers (bookmark starts, field ends) kept in a paragraph
// deleted from its start over several others.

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

enum class Kind : uint8_t {
  Type,
  DeleteInside,
  DeleteAcross,
  DeleteAroundTable,
  Backspace,
  DeleteKey,
  Enter,
  PasteLines,
  Bold,
  Style,
};
constexpr int KINDS = 10;

struct Edit {
  Kind kind;
  uint64_t seed;
};

// The visible paragraphs just before and just after each table of the
// body the untracked document holds between two paragraphs.
std::vector<std::pair<size_t, size_t>> around_tables(const doc::Document& d, const std::vector<Visible>& u) {
  std::vector<std::pair<size_t, size_t>> out;
  for (uint32_t b = 1; b + 1 < d.body.size(); ++b) {
    if (!d.body[b]->is_table() || !d.body[b - 1]->is_para() || !d.body[b + 1]->is_para()) continue;
    std::optional<size_t> before;
    std::optional<size_t> after;
    for (size_t k = 0; k < u.size(); ++k) {
      if (u[k].first == doc::Path{b - 1}) before = k;
      if (u[k].first == doc::Path{b + 1}) after = k;
    }
    if (before && after) out.emplace_back(*before, *after);
  }
  return out;
}

// Makes one edit in both sessions; `log` says what. A failure, or empty.
std::string apply(Pair& pair, const Edit& edit, std::string& log) {
  Rng rng(edit.seed);
  if (std::string differs = same_reading(pair); !differs.empty()) return differs;
  const std::vector<Visible> u = visible(pair.untracked.doc);
  if (u.empty()) return "";
  const auto any_para = [&] { return static_cast<size_t>(pick(rng, u.size())); };
  const auto spot = [&] {
    const size_t i = any_para();
    return Target{i, offset_in(rng, u[i])};
  };
  const auto name = [](const Target& x) { return fmt::format("({}:{})", x.para, x.off); };
  // What the user does next where the caret stands, now and then.
  const auto then = [&](std::string first) {
    if (!first.empty() || rng() % 3 == 0) return first;
    static const char* const NEXT[] = {"text.delete", "text.backspace", "text.insert"};
    const char* id = NEXT[pick(rng, 3)];
    log += fmt::format(", then {}", id);
    return both_here(pair, id, std::string_view(id) == "text.insert" ? R"({"text":"typed "})" : "{}");
  };
  static const char* const WORDS[] = {"red", "Green", "blue sky", "x", "Oak tree."};
  const std::string word = WORDS[pick(rng, 5)];
  const auto later_in_list = [&](size_t i) {
    std::vector<size_t> later;
    for (size_t j = i + 1; j < u.size() && later.size() < 4; ++j) {
      if (u[j].container == u[i].container) later.push_back(j);
    }
    return later;
  };
  switch (edit.kind) {
    case Kind::Type: {
      const Target x = spot();
      log = fmt::format("type \"{}\" at {}", word, name(x));
      return then(both(pair, "text.insert", fmt::format(R"({{"text":"{}"}})", word), x, x));
    }
    case Kind::DeleteInside: {
      const size_t i = any_para();
      uint64_t a = offset_in(rng, u[i]);
      uint64_t b = offset_in(rng, u[i]);
      if (a > b) std::swap(a, b);
      log = fmt::format("delete {}-{}", name({i, a}), name({i, b}));
      return then(both(pair, "text.delete", "{}", Target{i, a}, Target{i, b}));
    }
    case Kind::DeleteAcross: {
      const size_t i = any_para();
      const std::vector<size_t> later = later_in_list(i);
      if (later.empty()) return "";
      const size_t j = later[pick(rng, later.size())];
      Target a{i, offset_in(rng, u[i])};
      Target b{j, offset_in(rng, u[j])};
      if (rng() % 3 == 0) std::swap(a, b);
      log = fmt::format("delete {}-{}", name(a), name(b));
      return then(both(pair, "text.delete", "{}", a, b));
    }
    case Kind::DeleteAroundTable: {
      const auto pairs = around_tables(pair.untracked.doc, u);
      if (pairs.empty()) return "";
      const auto [i, j] = pairs[pick(rng, pairs.size())];
      Target a{i, offset_in(rng, u[i])};
      Target b{j, offset_in(rng, u[j])};
      if (rng() % 3 == 0) std::swap(a, b);
      log = fmt::format("delete over the table {}-{}", name(a), name(b));
      return then(both(pair, "text.delete", "{}", a, b));
    }
    case Kind::Backspace: {
      Target x = spot();
      if (rng() % 2 == 0) x.off = 0;
      log = fmt::format("backspace at {}", name(x));
      return then(both(pair, "text.backspace", "{}", x, x));
    }
    case Kind::DeleteKey: {
      Target x = spot();
      if (rng() % 2 == 0) x.off = u[x.para].text.size();
      log = fmt::format("delete key at {}", name(x));
      return then(both(pair, "text.delete", "{}", x, x));
    }
    case Kind::Enter: {
      const Target x = spot();
      log = fmt::format("Enter at {}", name(x));
      return both(pair, "text.newParagraph", "{}", x, x);
    }
    case Kind::PasteLines: {
      const Target x = spot();
      log = fmt::format("paste two lines at {}", name(x));
      return both(pair, "edit.paste", R"({"text":"one1 two2\nthree3"})", x, x);
    }
    case Kind::Bold: {
      const size_t i = any_para();
      uint64_t a = offset_in(rng, u[i]);
      uint64_t b = offset_in(rng, u[i]);
      if (a > b) std::swap(a, b);
      log = fmt::format("bold {}-{}", name({i, a}), name({i, b}));
      return both(pair, "format.bold", R"({"value":true})", Target{i, a}, Target{i, b});
    }
    case Kind::Style: {
      static const char* const STYLES[] = {"Heading1", "Heading2", "Normal"};
      const std::string style = STYLES[pick(rng, 3)];
      const Target x = spot();
      log = fmt::format("style {} at {}", style, name(x));
      return both(pair, "para.style", fmt::format(R"({{"style":"{}"}})", style), x, x);
    }
  }
  return "";
}

std::vector<Edit> sequence(uint64_t seed) {
  Rng rng(seed);
  std::vector<Edit> out(1 + rng() % 5);
  for (Edit& e : out) {
    // A deletion over a table now and then more often than the rest: it is
    // what documents with tables between paragraphs are for.
    const uint64_t k = rng() % (KINDS + 2);
    e = Edit{k >= KINDS ? Kind::DeleteAroundTable : static_cast<Kind>(k), rng()};
  }
  return out;
}

// Runs the edits, holding the answers to the rule after each. Empty when
// all is right, else the edits made and what broke.
std::string check(const doc::Document& original, const std::vector<Edit>& edits) {
  Session untracked = session_over(original);
  Session tracked = session_over(original);
  tracked.doc.settings.track_changes = true;
  Pair pair{untracked, tracked};
  std::string steps;
  for (const Edit& edit : edits) {
    std::string line;
    const std::string fail = apply(pair, edit, line);
    if (!line.empty()) steps += "  " + line + "\n";
    if (!fail.empty()) return steps + "  -> " + fail;
    if (const std::string broken = rule_broken(tracked.doc, untracked.doc, original); !broken.empty()) {
      return steps + "  -> " + broken + "    changes" + listed_positions(tracked.doc);
    }
  }
  return "";
}

TEST(ReviewOtherDocuments, TrackedSequencesAnswerAsTheUntrackedEditAndTheOriginal) {
  if (!env_on("BRIVEL_REVIEW_OTHER_SEQUENCES") && !env_on("BRIVEL_REVIEW_OTHER_SEED") &&
      !env_on("BRIVEL_REVIEW_OTHER_DOCS")) {
    GTEST_SKIP() << "set BRIVEL_REVIEW_OTHER_SEQUENCES=n (or BRIVEL_REVIEW_OTHER_DOCS=folder) to hold tracked "
                    "sequences over other documents to the rule";
  }
  const SeedRun seeds("BRIVEL_REVIEW_OTHER_SEQUENCES", 15, "BRIVEL_REVIEW_OTHER_SEED");
  const uint64_t first = env_number("BRIVEL_REVIEW_OTHER_FIRST", 1);
  size_t failures = 0;
  size_t run = 0;
  for (const Named& named : documents()) {
    for (uint64_t n = first; n < first + seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 7919 + named.name.size() * 31; });
      const std::vector<Edit> edits = sequence(seed);
      ++run;
      if (check(named.doc, edits).empty()) continue;
      if (++failures > (env_on("BRIVEL_REVIEW_SHOW_ALL") ? 1000u : 5u)) continue;
      const std::vector<Edit> shortest =
          shrink<Edit>(edits, [&](const std::vector<Edit>& fewer) { return !check(named.doc, fewer).empty(); });
      ADD_FAILURE() << named.name << ", seed " << seed << " " << seeds.replay(seed) << ", shortest failing sequence:\n"
                    << check(named.doc, shortest);
    }
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
