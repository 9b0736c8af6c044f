// Random sequences of ordinary edits, each made twice: with tracking on
// and without. Accepting every change must give the untracked result,
// rejecting every change the document as it was; so must walking the list
// and answering one change at a time, answering one change and then all
// the rest, and the tracked document saved as Word and read again. Saving
// and reading again also comes in the middle of a sequence, as one of its
// edits. Documents are compared block by block: text, paragraph style,
// list and list level, every direct paragraph property, section breaks
// and the shape of tables. A failure names the seed and the shortest
// sequence that still fails, with the changes listed; the whole list and
// selecting the document and answering it must give the same.
//
// Moves in Outline view, column edits (refused under tracking) and a
// second author are the edits of kinds_property_test.cpp.
//
// BRIVEL_REVIEW_SEQUENCES=n runs n sequences per fixture (the default
// keeps the suite quick), BRIVEL_REVIEW_FIRST=k from the k-th seed on (1
// by default; a long run from past the seeds already run takes new ones);
// BRIVEL_REVIEW_SEED=s runs only that seed;
// BRIVEL_REVIEW_FIXTURE=name only that fixture; BRIVEL_REVIEW_DUMP=file
// writes the tracked document of a failure there, in the JSON form.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

enum class Kind {
  Type,
  DeleteInside,
  DeleteAcross,
  DeleteWhole,
  Backspace,
  DeleteKey,
  Enter,
  PasteLines,
  CutPaste,
  CopyPaste,
  Bold,
  RowInsert,
  RowDelete,
  MoveUp,
  MoveDown,
  Style,
  ListLevel,
  ListToggle,
  Align,
  Indent,
  PasteTable,
  Undo,
  SaveReopen,
};
constexpr int KINDS = 23;

struct Edit {
  Kind kind;
  uint64_t seed;
};

std::string pos_name(const Visible& v, uint64_t off, size_t index) {
  return fmt::format("({}:{})", index, off) + (v.container.empty() ? "" : " in a cell");
}

// Applies one edit to both sessions; `log` gets a line saying what was
// done. Returns a failure text, or empty.
std::string apply(Pair& pair, const Edit& edit, std::string& log) {
  Rng rng(edit.seed);
  if (std::string differs = same_reading(pair); !differs.empty()) return differs;
  const std::vector<Visible> u = visible(pair.untracked.doc);
  const auto any_para = [&] { return static_cast<size_t>(pick(rng, u.size())); };
  const auto spot = [&] {
    const size_t i = any_para();
    return Target{i, offset_in(rng, u[i])};
  };
  const auto same_list = [&](size_t i, size_t j) { return u[i].container == u[j].container; };
  // A range inside one paragraph, or across paragraphs of one block list.
  const auto span = [&](bool across) -> std::pair<Target, Target> {
    const size_t i = any_para();
    if (across) {
      std::vector<size_t> later;
      for (size_t j = i + 1; j < u.size(); ++j) {
        if (same_list(i, j)) later.push_back(j);
      }
      if (!later.empty()) {
        const size_t j = later[pick(rng, std::min<size_t>(later.size(), 3))];
        return {Target{i, offset_in(rng, u[i])}, Target{j, offset_in(rng, u[j])}};
      }
    }
    uint64_t a = offset_in(rng, u[i]);
    uint64_t b = offset_in(rng, u[i]);
    if (a > b) std::swap(a, b);
    return {Target{i, a}, Target{i, b}};
  };
  const auto whole = [&]() -> std::pair<Target, Target> {
    const size_t i = any_para();
    if (i + 1 < u.size() && same_list(i, i + 1)) return {Target{i, 0}, Target{i + 1, 0}};
    return {Target{i, 0}, Target{i, u[i].text.size()}};
  };
  const auto name = [&](const Target& x) { return pos_name(u[x.para], x.off, x.para); };
  static const char* const WORDS[] = {"red", "Green", "blue sky", "x", "Oak tree.", "Two words here."};
  const std::string word = WORDS[pick(rng, 6)];

  switch (edit.kind) {
    case Kind::Type: {
      const Target x = spot();
      log = fmt::format("type \"{}\" at {}", word, name(x));
      return both(pair, "text.insert", fmt::format(R"({{"text":"{}"}})", word), x, x);
    }
    case Kind::DeleteInside:
    case Kind::DeleteAcross: {
      const auto [a, b] = span(edit.kind == Kind::DeleteAcross);
      log = fmt::format("delete {}-{}", name(a), name(b));
      return both(pair, "text.delete", "{}", a, b);
    }
    case Kind::DeleteWhole: {
      const auto [a, b] = whole();
      log = fmt::format("delete the paragraph {}-{}", name(a), name(b));
      return both(pair, "text.delete", "{}", a, b);
    }
    case Kind::Backspace: {
      Target x = spot();
      if (rng() % 2 == 0) x.off = 0;
      log = fmt::format("backspace at {}", name(x));
      return both(pair, "text.backspace", "{}", x, x);
    }
    case Kind::DeleteKey: {
      Target x = spot();
      if (rng() % 2 == 0) x.off = u[x.para].text.size();
      log = fmt::format("delete key at {}", name(x));
      return both(pair, "text.delete", "{}", x, x);
    }
    case Kind::Enter: {
      const Target x = spot();
      log = fmt::format("Enter at {}", name(x));
      return both(pair, "text.newParagraph", "{}", x, x);
    }
    case Kind::PasteLines: {
      const Target x = spot();
      const std::string text = rng() % 2 == 0 ? "one1 two2\\nthree3" : "P1\\nP2\\n";
      log = fmt::format("paste \"{}\" at {}", text, name(x));
      return both(pair, "edit.paste", fmt::format(R"({{"text":"{}"}})", text), x, x);
    }
    case Kind::CutPaste:
    case Kind::CopyPaste: {
      const bool cut = edit.kind == Kind::CutPaste;
      const auto [a, b] = rng() % 2 == 0 ? whole() : span(rng() % 2 == 0);
      if (a.para == b.para && a.off == b.off) return "";
      const std::string first = both(pair, cut ? "edit.cut" : "edit.copy", "{}", a, b);
      if (!first.empty()) return first;
      const std::vector<Visible> after = visible(pair.untracked.doc);
      const size_t i = static_cast<size_t>(pick(rng, after.size()));
      const Target x{i, offset_in(rng, after[i])};
      log = fmt::format("{} {}-{}, paste at ({}:{})", cut ? "cut" : "copy", name(a), name(b), x.para, x.off);
      const std::vector<Visible> tracked_after = visible(pair.tracked.doc);
      if (tracked_after.size() != after.size()) return "the cut shows another number of paragraphs with tracking on";
      return both(pair, "edit.paste", "{}", x, x);
    }
    case Kind::Bold: {
      const auto [a, b] = span(rng() % 2 == 0);
      log = fmt::format("bold {}-{}", name(a), name(b));
      return both(pair, "format.bold", "{}", a, b);
    }
    case Kind::RowInsert:
    case Kind::RowDelete: {
      std::vector<size_t> cells;
      for (size_t k = 0; k < u.size(); ++k) {
        if (!u[k].container.empty()) cells.push_back(k);
      }
      if (cells.empty()) return "";
      const size_t i = cells[pick(rng, cells.size())];
      const Target x{i, 0};
      const char* id = edit.kind == Kind::RowDelete ? "table.deleteRow"
                       : rng() % 2 == 0             ? "table.insertRowAbove"
                                                    : "table.insertRowBelow";
      log = fmt::format("{} at {}", id, name(x));
      return both(pair, id, "{}", x, x);
    }
    case Kind::MoveUp:
    case Kind::MoveDown: {
      const Target x = spot();
      const char* id = edit.kind == Kind::MoveUp ? "para.moveUp" : "para.moveDown";
      log = fmt::format("{} at {}", id, name(x));
      return both(pair, id, "{}", x, x);
    }
    case Kind::Style: {
      static const char* const STYLES[] = {"Heading1", "Heading2", "Title", "Normal", "Quote", "ListParagraph"};
      const std::string style = STYLES[pick(rng, 6)];
      const auto [a, b] = span(rng() % 2 == 0);
      log = fmt::format("style {} over {}-{}", style, name(a), name(b));
      return both(pair, "para.style", fmt::format(R"({{"style":"{}"}})", style), a, b);
    }
    case Kind::ListLevel: {
      const auto [a, b] = span(rng() % 3 == 0);
      const uint64_t level = pick(rng, 3);
      log = fmt::format("list level {} over {}-{}", level, name(a), name(b));
      return both(pair, "para.listLevel", fmt::format(R"({{"level":{}}})", level), a, b);
    }
    case Kind::ListToggle: {
      static const char* const IDS[] = {"para.numbering", "para.bullets", "para.promote", "para.demote"};
      const char* id = IDS[pick(rng, 4)];
      const auto [a, b] = span(rng() % 3 == 0);
      log = fmt::format("{} over {}-{}", id, name(a), name(b));
      return both(pair, id, "{}", a, b);
    }
    case Kind::Align: {
      static const char* const VALUES[] = {"left", "center", "right", "justify"};
      const std::string value = VALUES[pick(rng, 4)];
      const auto [a, b] = span(rng() % 3 == 0);
      log = fmt::format("align {} over {}-{}", value, name(a), name(b));
      return both(pair, "para.align", fmt::format(R"({{"value":"{}"}})", value), a, b);
    }
    case Kind::Indent: {
      static const char* const IDS[] = {"para.indent", "para.outdent", "para.hangingIndent"};
      const char* id = IDS[pick(rng, 3)];
      const auto [a, b] = span(rng() % 3 == 0);
      log = fmt::format("{} over {}-{}", id, name(a), name(b));
      return both(pair, id, "{}", a, b);
    }
    case Kind::PasteTable: {
      std::vector<size_t> cells;
      for (size_t k = 0; k < u.size(); ++k) {
        if (!u[k].container.empty()) cells.push_back(k);
      }
      if (cells.empty()) return "";
      const Target in_table{cells[pick(rng, cells.size())], 0};
      if (std::string fail = both(pair, "table.selectTable", "{}", in_table, in_table); !fail.empty()) return fail;
      if (std::string fail = both_here(pair, "edit.copy", "{}"); !fail.empty()) return fail;
      const Target x = spot();
      log = fmt::format("copy the table at {}, paste at {}", name(in_table), name(x));
      return both(pair, "edit.paste", "{}", x, x);
    }
    case Kind::Undo: {
      log = "undo";
      return both_here(pair, "edit.undo", "{}");
    }
    case Kind::SaveReopen: {
      log = "save both as Word and open them again";
      return save_and_reopen(pair);
    }
  }
  return "";
}

struct Fixture {
  std::string name;
  doc::Document doc;
};

doc::Document list_fixture() {
  Session s = session_over(test::document({"Groceries to buy", "Apples and pears", "Fresh bread", "Milk",
                                           "Two sorts of cheese", "After the list."}));
  select(s, 1, 0, 4, 3);
  ok(s, "para.numbering");
  select(s, 2, 0, 3, 1);
  ok(s, "para.listLevel", R"({"level": 1})");
  return std::move(s.doc);
}

doc::Document footnote_fixture() {
  Session s = session_over(test::document({"First paragraph of text.", "A note is here in the middle.",
                                           "Third and last paragraph."}));
  s.sel = Selection::caret(doc::Pos::body(1, 9));
  ok(s, "references.footnote", R"({"text": "The note."})");
  return std::move(s.doc);
}

// Headings, a title, aligned and indented paragraphs, two lists (one of
// two levels), a section break and a table: what the paragraph commands
// and the answers' properties act on.
doc::Document rich_fixture() {
  Session s = session_over(test::document(
      {"Report on the year", "Introduction", "The body of the introduction, set to the right.", "First point",
       "Second point, a level down", "Third point", "Between the lists, indented.", "A bullet item",
       "Another bullet item", "End of the first part.", "Second part", "Its text, centred and indented.",
       "Closing words.", "The very end."}));
  const auto style = [&](size_t k, const char* id) {
    select(s, k, 0, k, 0);
    ok(s, "para.style", fmt::format(R"({{"style":"{}"}})", id));
  };
  style(0, "Title");
  style(1, "Heading1");
  style(10, "Heading2");
  select(s, 2, 0, 2, 3);
  ok(s, "para.align", R"({"value":"right"})");
  select(s, 3, 0, 5, 1);
  ok(s, "para.numbering");
  select(s, 4, 0, 4, 1);
  ok(s, "para.listLevel", R"({"level": 1})");
  select(s, 6, 0, 6, 0);
  ok(s, "para.indents", R"({"left": 36, "firstLine": -18})");
  select(s, 7, 0, 8, 1);
  ok(s, "para.bullets");
  select(s, 11, 0, 11, 0);
  ok(s, "para.align", R"({"value":"center"})");
  ok(s, "para.indent");
  // The first part ends with its last paragraph.
  doc::SectionProps section = s.doc.last_section;
  section.start = doc::SectionStart::NextPage;
  s.doc.body[9].make_mut().para()->section = section;
  // A table between the closing words and the end.
  s.sel = Selection::caret(doc::Pos::body(13, 0));
  ok(s, "insert.table", R"({"rows": 2, "cols": 2})");
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t c = 0; c < 2; ++c) {
      doc::Path cell = doc::Path::top(13);
      cell.push(r);
      cell.push(c);
      cell.push(0);
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), cell, 0});
      ok(s, "text.insert", fmt::format(R"({{"text":"cell {}{}"}})", r, c));
    }
  }
  return std::move(s.doc);
}

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> out;
    for (const char* file : {"paras.docx", "headings.docx", "table.docx", "empty_around_table.docx"}) {
      out.push_back({file, read_docx(data_bytes(file))});
    }
    out.push_back({"list", list_fixture()});
    out.push_back({"footnote", footnote_fixture()});
    out.push_back({"rich", rich_fixture()});
    return out;
  }();
  return all;
}

// Runs one sequence; empty when every answer is right, else what failed,
// with the edits made.
std::string check(const doc::Document& original, const std::vector<Edit>& edits, bool final_checks) {
  Session untracked = session_over(original);
  Session tracked = session_over(original);
  // Switched on in the document, not by a command, so that an undo in the
  // sequence undoes the same edit in both.
  tracked.doc.settings.track_changes = true;
  Pair pair{untracked, tracked};
  std::string steps;
  const auto differs = [&](const std::string& what) {
    if (const std::string dump = env_text("BRIVEL_REVIEW_DUMP"); !dump.empty()) {
      std::ofstream(dump) << doc::write_document_file(tracked.doc);
    }
    const std::string listed = listed_positions(tracked.doc);
    return steps + "  -> " + what + "    changes" + (listed.empty() ? ": none" : ":" + listed.substr(1)) + "\n";
  };
  // Once saved as Word, the original to come back is the original as Word
  // keeps it.
  std::optional<doc::Document> saved_original;
  for (const Edit& edit : edits) {
    std::string line;
    std::string fail = apply(pair, edit, line);
    if (!line.empty()) steps += "  " + line + "\n";
    if (!fail.empty()) return steps + "  -> " + fail;
    if (pair.saved && !saved_original) saved_original = docx_round_trip(original);
    const doc::Document& before = saved_original ? *saved_original : original;
    if (std::string broken = rule_broken(tracked.doc, untracked.doc, before); !broken.empty()) return differs(broken);
  }
  if (!final_checks) return "";
  const doc::Document& before = saved_original ? *saved_original : original;
  // Answered with the document selected whole: the whole document
  // answering all at once gives.
  for (const bool accept : {true, false}) {
    const doc::Document got = selected_whole(tracked.doc, accept);
    if (const std::string d = answer_difference(got, accept ? untracked.doc : before, accept); !d.empty()) {
      return differs(fmt::format("{} {} differs at {}\n", accept ? "accepting" : "rejecting",
                                 answering_name(Answering::SelectedWhole), d));
    }
  }
  // Answered one by one, and one change first and then all the rest: the
  // same whole documents.
  for (const bool accept : {true, false}) {
    const doc::Document got = walked(tracked.doc, accept);
    if (const std::string d = answer_difference(got, accept ? untracked.doc : before, accept); !d.empty()) {
      return differs(fmt::format("{} {} differs at {}\n", accept ? "accepting" : "rejecting",
                                 answering_name(Answering::OneByOne), d));
    }
  }
  const size_t listed = cmd::review::changes(tracked.doc).size();
  for (const size_t index : {size_t{0}, listed / 2, listed > 0 ? listed - 1 : 0}) {
    if (index >= listed) break;
    for (const bool accept : {true, false}) {
      const doc::Document got = one_then_all(tracked.doc, index, accept);
      if (const std::string d = answer_difference(got, accept ? untracked.doc : before, accept); !d.empty()) {
        return differs(fmt::format("{} change {} of {}, then all, differs at {}\n", accept ? "accepting" : "rejecting",
                                   index + 1, listed, d));
      }
    }
  }
  // Saved as Word and read again, answering all and saving gives what the
  // answer saved gives, whole: a note's story goes with a save once the
  // answer took its reference away. The notes' separators a file with
  // notes brought stay in the document, as a file may hold them without
  // notes; the edit saved without notes never had them.
  static constexpr std::string_view SEPARATORS[] = {"footnoteSeparators", "endnoteSeparators"};
  const doc::Document reread = docx_round_trip(tracked.doc);
  for (const bool accept : {true, false}) {
    const doc::Document want = docx_round_trip(accept ? untracked.doc : before);
    const doc::Document got = docx_round_trip(resolved(reread, accept));
    if (const std::string d = answer_difference(got, want, accept, SEPARATORS); !d.empty()) {
      return differs(fmt::format("{} all after saving as Word differs at {}\n", accept ? "accepting" : "rejecting", d));
    }
  }
  return "";
}

std::vector<Edit> sequence(uint64_t seed) {
  Rng rng(seed);
  std::vector<Edit> out(1 + rng() % 8);
  for (Edit& e : out) e = Edit{static_cast<Kind>(rng() % KINDS), rng()};
  return out;
}

TEST(ReviewAnswers, RandomEditsResolveToTheEditAndToTheOriginal) {
  const SeedRun seeds("BRIVEL_REVIEW_SEQUENCES", 40, "BRIVEL_REVIEW_SEED");
  size_t failures = 0;
  size_t run = 0;
  const std::string only_fixture = env_text("BRIVEL_REVIEW_FIXTURE");
  const uint64_t first = seeds.only ? 1 : std::max<uint64_t>(1, env_number("BRIVEL_REVIEW_FIRST", 1));
  for (const Fixture& fixture : fixtures()) {
    if (!only_fixture.empty() && fixture.name != only_fixture) continue;
    for (uint64_t n = first; n < first + seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 7919 + fixture.name.size(); });
      const std::vector<Edit> edits = sequence(seed);
      ++run;
      if (check(fixture.doc, edits, true).empty()) continue;
      // The first few failures are shrunk and shown; the rest are counted.
      if (++failures > (env_on("BRIVEL_REVIEW_SHOW_ALL") ? 1000u : 5u)) continue;
      const std::vector<Edit> shortest = shrink<Edit>(
          edits, [&](const std::vector<Edit>& fewer) { return !check(fixture.doc, fewer, true).empty(); });
      ADD_FAILURE() << "fixture " << fixture.name << ", seed " << seed << " " << seeds.replay(seed)
                    << ", shortest failing sequence:\n"
                    << check(fixture.doc, shortest, true);
      if (seeds.only) break;
    }
    if (seeds.only) break;
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
