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
// keeps the suite quick); BRIVEL_REVIEW_SEED=s runs only that seed;
// BRIVEL_REVIEW_FIXTURE=name only that fixture; BRIVEL_REVIEW_DUMP=file
// writes the tracked document of a failure there, in the JSON form.

#include "answers.h"
#include "full_shape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <fmt/format.h>
#include <random>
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

using Rng = std::mt19937_64;

uint64_t pick(Rng& rng, uint64_t n) { return n == 0 ? 0 : rng() % n; }

// An offset of a visible paragraph on a character boundary.
uint64_t offset_in(Rng& rng, const Visible& v) {
  uint64_t off = pick(rng, v.text.size() + 1);
  // Now and then the very ends, where breaks and joins happen.
  if (rng() % 3 == 0) off = rng() % 2 == 0 ? 0 : v.text.size();
  while (off > 0 && off < v.text.size() && (static_cast<unsigned char>(v.text[off]) & 0xC0) == 0x80) --off;
  return off;
}

std::string pos_name(const Visible& v, uint64_t off, size_t index) {
  return fmt::format("({}:{})", index, off) + (v.container.empty() ? "" : " in a cell");
}

// Where one edit is to act, chosen on the untracked document's paragraphs
// and found again in the tracked one by the visible text.
struct Target {
  size_t para = 0;
  uint64_t off = 0;
};

struct Pair {
  Session& untracked;
  Session& tracked;
  /// Whether both documents have been saved as Word and read again.
  bool saved = false;
};

// A session over the document, as the sequences run, AutoCorrect on:
// under tracking it reads only what the reader sees.
Session sequence_session(doc::Document d) { return session_over(std::move(d)); }

// Runs a command in both sessions where their selections stand.
std::string both_here(Pair& pair, std::string_view id, std::string_view p) {
  const bool untracked_ok = pair.untracked.run(id, params(p)).has_value();
  auto r = pair.tracked.run(id, params(p));
  if (untracked_ok && !r) return fmt::format("{} failed with tracking on: {}", id, r.error().to_string());
  if (!untracked_ok && r) return fmt::format("{} worked only with tracking on", id);
  return "";
}

doc::Pos at(const Session& s, const Target& t) {
  const std::vector<Visible> v = visible(s.doc);
  return tracked_pos(v.at(t.para), t.off);
}

// Runs a command in both sessions with the selection given in visible
// terms. Empty when both agree (a refusal of both is no edit); else what
// went wrong.
std::string both(Pair& pair, std::string_view id, std::string_view p, const Target& a, const Target& f) {
  std::string fail;
  bool untracked_ok = false;
  {
    Session& s = pair.untracked;
    s.sel = Selection{at(s, a), at(s, f)};
    auto r = s.run(id, params(p));
    untracked_ok = r.has_value();
  }
  Session& t = pair.tracked;
  t.sel = Selection{at(t, a), at(t, f)};
  auto r = t.run(id, params(p));
  if (untracked_ok && !r) return fmt::format("{} failed with tracking on: {}", id, r.error().to_string());
  if (!untracked_ok && r) return fmt::format("{} worked only with tracking on", id);
  return "";
}

// Applies one edit to both sessions; `log` gets a line saying what was
// done. Returns a failure text, or empty.
std::string apply(Pair& pair, const Edit& edit, std::string& log) {
  Rng rng(edit.seed);
  const std::vector<Visible> u = visible(pair.untracked.doc);
  const std::vector<Visible> t = visible(pair.tracked.doc);
  if (u.size() != t.size()) return "the tracked document shows another number of paragraphs";
  for (size_t k = 0; k < u.size(); ++k) {
    if (u[k].text != t[k].text) return fmt::format("paragraph {} reads otherwise with tracking on", k);
  }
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
      pair.untracked = sequence_session(docx_round_trip(pair.untracked.doc));
      pair.tracked = sequence_session(docx_round_trip(pair.tracked.doc));
      pair.saved = true;
      if (!pair.tracked.doc.settings.track_changes) return "tracking is off after saving and opening again";
      return "";
    }
  }
  return "";
}

doc::Document walked(const doc::Document& d, bool accept) {
  Session s = session_over(d);
  for (int k = 0; k < 300 && !cmd::review::changes(s.doc).empty(); ++k) {
    if (!s.run("review.nextChange", params("{}"))) break;
    if (!s.run(accept ? "review.accept" : "review.reject", params("{}"))) break;
  }
  return std::move(s.doc);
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

// Answers one change, the `index`-th the walk from the start meets, then
// all the rest the same way.
doc::Document one_then_all(const doc::Document& d, size_t index, bool accept) {
  Session s = session_over(d);
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  for (size_t k = 0; k <= index; ++k) {
    if (!s.run("review.nextChange", params("{}"))) break;
  }
  EXPECT_TRUE(s.run(accept ? "review.accept" : "review.reject", params("{}")));
  EXPECT_TRUE(s.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}")));
  return std::move(s.doc);
}

// Answers every change of the document selected whole.
doc::Document selected_whole(const doc::Document& d, bool accept) {
  Session s = session_over(d);
  EXPECT_TRUE(s.run("select.all", params("{}")));
  auto r = s.run(accept ? "review.accept" : "review.reject", params("{}"));
  EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
  return std::move(s.doc);
}

// Runs one sequence; empty when every answer is right, else what failed,
// with the edits made.
std::string check(const doc::Document& original, const std::vector<Edit>& edits, bool final_checks) {
  Session untracked = sequence_session(original);
  Session tracked = sequence_session(original);
  // Switched on in the document, not by a command, so that an undo in the
  // sequence undoes the same edit in both.
  tracked.doc.settings.track_changes = true;
  Pair pair{untracked, tracked};
  std::string before = full_shape(original);
  std::string steps;
  const auto differs = [&](const char* what, const std::string& got, const std::string& want) {
    if (const char* dump = std::getenv("BRIVEL_REVIEW_DUMP")) {
      std::ofstream(dump) << doc::write_document_file(tracked.doc);
    }
    std::string listed;
    for (const cmd::review::Change& c : cmd::review::changes(tracked.doc)) {
      listed += "; " + c.kind + " " + pos_text(c.start) + "-" + pos_text(c.end);
    }
    return steps + "  -> " + what + ":\n" + first_difference(got, want) + "    changes" +
           (listed.empty() ? ": none" : ":" + listed.substr(1)) + "\n";
  };
  for (const Edit& edit : edits) {
    std::string line;
    std::string fail = apply(pair, edit, line);
    if (!line.empty()) steps += "  " + line + "\n";
    if (!fail.empty()) return steps + "  -> " + fail;
    // Once saved as Word, the original to come back is the original as
    // Word keeps it.
    if (pair.saved) before = full_shape(docx_round_trip(original));
    const std::string want = full_shape(untracked.doc);
    if (const std::string got = full_shape(resolved(tracked.doc, true)); got != want) {
      return differs("accept all differs from the untracked edit", got, want);
    }
    if (const std::string got = full_shape(resolved(tracked.doc, false)); got != before) {
      return differs("reject all differs from the original", got, before);
    }
  }
  if (!final_checks) return "";
  const std::string want = full_shape(untracked.doc);
  if (const std::string got = full_shape(walked(tracked.doc, true)); got != want) {
    return differs("accepting change by change differs", got, want);
  }
  if (const std::string got = full_shape(walked(tracked.doc, false)); got != before) {
    return differs("rejecting change by change differs", got, before);
  }
  if (const std::string got = full_shape(selected_whole(tracked.doc, true)); got != want) {
    return differs("accepting the document selected whole differs", got, want);
  }
  if (const std::string got = full_shape(selected_whole(tracked.doc, false)); got != before) {
    return differs("rejecting the document selected whole differs", got, before);
  }
  const size_t listed = cmd::review::changes(tracked.doc).size();
  for (const size_t index : {size_t{0}, listed / 2, listed > 0 ? listed - 1 : 0}) {
    if (index >= listed) break;
    if (const std::string got = full_shape(one_then_all(tracked.doc, index, true)); got != want) {
      return differs(fmt::format("accepting change {} of {}, then all, differs", index + 1, listed).c_str(), got, want);
    }
    if (const std::string got = full_shape(one_then_all(tracked.doc, index, false)); got != before) {
      return differs(fmt::format("rejecting change {} of {}, then all, differs", index + 1, listed).c_str(), got,
                     before);
    }
  }
  const doc::Document reread = docx_round_trip(tracked.doc);
  const std::string want_saved = full_shape(docx_round_trip(untracked.doc));
  if (const std::string got = full_shape(resolved(reread, true)); got != want_saved) {
    return differs("accept all after saving as Word differs", got, want_saved);
  }
  const std::string before_saved = full_shape(docx_round_trip(original));
  if (const std::string got = full_shape(resolved(reread, false)); got != before_saved) {
    return differs("reject all after saving as Word differs", got, before_saved);
  }
  return "";
}

std::vector<Edit> sequence(uint64_t seed) {
  Rng rng(seed);
  std::vector<Edit> out(1 + rng() % 8);
  for (Edit& e : out) e = Edit{static_cast<Kind>(rng() % KINDS), rng()};
  return out;
}

// The shortest sequence found that still fails: edits dropped one at a
// time while the failure stays.
std::vector<Edit> shrink(const doc::Document& original, std::vector<Edit> edits) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (size_t k = 0; k < edits.size() && edits.size() > 1; ++k) {
      std::vector<Edit> fewer = edits;
      fewer.erase(fewer.begin() + static_cast<ptrdiff_t>(k));
      if (!check(original, fewer, true).empty()) {
        edits = std::move(fewer);
        smaller = true;
        --k;
      }
    }
  }
  return edits;
}

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return std::strtoull(text, nullptr, 10);
}

TEST(ReviewAnswers, RandomEditsResolveToTheEditAndToTheOriginal) {
  const uint64_t count = env_number("BRIVEL_REVIEW_SEQUENCES", 40);
  const uint64_t only = env_number("BRIVEL_REVIEW_SEED", 0);
  size_t failures = 0;
  size_t run = 0;
  const char* only_fixture = std::getenv("BRIVEL_REVIEW_FIXTURE");
  for (const Fixture& fixture : fixtures()) {
    if (only_fixture && *only_fixture && fixture.name != only_fixture) continue;
    for (uint64_t n = 1; n <= count; ++n) {
      const uint64_t seed = only ? only : n * 7919 + fixture.name.size();
      const std::vector<Edit> edits = sequence(seed);
      ++run;
      if (check(fixture.doc, edits, true).empty()) continue;
      // The first few failures are shrunk and shown; the rest are counted.
      if (++failures > (std::getenv("BRIVEL_REVIEW_SHOW_ALL") ? 1000u : 5u)) continue;
      const std::vector<Edit> shortest = shrink(fixture.doc, edits);
      ADD_FAILURE() << "fixture " << fixture.name << ", seed " << seed << " (BRIVEL_REVIEW_SEED=" << seed
                    << "), shortest failing sequence:\n"
                    << check(fixture.doc, shortest, true);
      if (only) break;
    }
    if (only) break;
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
