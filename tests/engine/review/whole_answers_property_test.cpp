// Answers compared whole, as the document file holds them. Random tracked
// edits over documents with headings, tables between paragraphs, and
// bookmark and comment ranges that run over a table are made twice, with
// tracking on and off; then:
//
// - Accept All must give the untracked edit and Reject All the original,
//   every paragraph with its runs and markers, every style and setting;
// - answering part of the changes first, in any way a user can (the caret
//   anywhere, ranges forwards and backwards with ends inside changes, one
//   change at a time in a random order, a mix of these), then all the rest
//   the same way, must give what answering all at once gives;
// - a range answers every change inside it and none outside;
// - walking the list with Next Change and answering each change must reach
//   every change and end, in every view: Print, Web, Draft, Read Mode, and
//   Outline with headings collapsed, with a shown level and with first
//   lines only.
//
// A few sequences per fixture run by default;
// BRIVEL_REVIEW_WHOLE_SEQUENCES=n runs n per fixture,
// BRIVEL_REVIEW_WHOLE_SEED=s only that seed, and BRIVEL_REVIEW_WHOLE_FIRST
// where the run starts, so that a long run can be shared out.
// BRIVEL_REVIEW_DUMP=file writes the tracked document of the last shortest
// failing sequence there, as the document file holds it.

#include "harness.h"
#include "outline/outline_support.h"
#include "whole_document.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// ------------------------------------------------------------ fixtures

void style_at(Session& s, uint32_t block, const char* id) {
  select(s, block, 0, block, 0);
  ok(s, "para.style", fmt::format(R"({{"style":"{}"}})", id));
}

void fill_cells(Session& s, uint32_t table, uint32_t rows, uint32_t cols) {
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      doc::Path cell = doc::Path::top(table);
      cell.push(r);
      cell.push(c);
      cell.push(0);
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), cell, 0});
      ok(s, "text.insert", fmt::format(R"({{"text":"cell {}{}"}})", r, c));
    }
  }
}

// Headings over body text, a table between two paragraphs, and a bookmark
// and a comment that start before the table and end in the paragraph
// after it: the markers an edit around the table must keep.
doc::Document marks_fixture() {
  Session s = session_over(test::document({"First heading", "Before the table, with some text.",
                                           "After the table, with more text here.", "Second heading",
                                           "Text under the second heading.", "A sub heading", "Its own text.",
                                           "Last words."}));
  style_at(s, 0, "Heading1");
  style_at(s, 3, "Heading1");
  style_at(s, 5, "Heading2");
  s.sel = Selection::caret(doc::Pos::body(2, 0));
  ok(s, "insert.table", R"({"rows": 2, "cols": 2})");
  fill_cells(s, 2, 2, 2);
  // Now: 0 heading, 1 before, 2 table, 3 after, 4 heading, 5 text, 6 sub
  // heading, 7 its text, 8 last.
  select(s, 1, 7, 3, 9);
  ok(s, "insert.bookmark", R"({"name":"around"})");
  select(s, 1, 18, 3, 20);
  ok(s, "review.newComment", R"({"text":"Over the table."})");
  select(s, 5, 0, 5, 4);
  ok(s, "insert.bookmark", R"({"name":"inside"})");
  return std::move(s.doc);
}

// Two tables under headings, one right after a heading, and a list.
doc::Document tables_fixture() {
  Session s = session_over(test::document({"Report", "Opening text before anything.", "Part one", "Text of part one.",
                                           "Item one", "Item two", "Part two", "Closing text.", "The end."}));
  style_at(s, 0, "Title");
  style_at(s, 2, "Heading1");
  style_at(s, 6, "Heading1");
  select(s, 4, 0, 5, 2);
  ok(s, "para.numbering");
  s.sel = Selection::caret(doc::Pos::body(7, 0));
  ok(s, "insert.table", R"({"rows": 2, "cols": 2})");
  fill_cells(s, 7, 2, 2);
  s.sel = Selection::caret(doc::Pos::body(3, 0));
  ok(s, "insert.table", R"({"rows": 1, "cols": 2})");
  fill_cells(s, 3, 1, 2);
  select(s, 2, 2, 4, 6);
  ok(s, "review.newComment", R"({"text":"Part one."})");
  return std::move(s.doc);
}

struct Fixture {
  std::string name;
  doc::Document doc;
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> out;
    out.push_back({"marks", marks_fixture()});
    out.push_back({"tables", tables_fixture()});
    for (const char* file : {"headings.docx", "table.docx"}) out.push_back({file, read_docx(data_bytes(file))});
    return out;
  }();
  return all;
}

// ------------------------------------------------------------ answers

const char* answer_id(bool accept) { return accept ? "review.accept" : "review.reject"; }
const char* all_id(bool accept) { return accept ? "review.acceptAll" : "review.rejectAll"; }

// Every paragraph path of the body, table cells included.
std::vector<doc::Path> all_paths(const doc::Document& d) {
  return d.para_paths(doc::StoryRef::body());
}

// A position of the body: often an end of, or a place inside, a listed
// change; otherwise anywhere in any paragraph.
doc::Pos any_pos(const doc::Document& d, Rng& rng) {
  const std::vector<cmd::review::Change> listed = cmd::review::changes(d);
  if (!listed.empty() && rng() % 3 != 0) {
    const cmd::review::Change& c = listed[pick(rng, listed.size())];
    switch (rng() % 3) {
      case 0: return c.start;
      case 1: return c.end;
      default: break;
    }
    if (c.start.path == c.end.path && c.end.off > c.start.off) {
      doc::Pos inside = c.start;
      inside.off += 1 + pick(rng, c.end.off - c.start.off - 1);
      return d.clamp(inside);
    }
    return c.start;
  }
  const std::vector<doc::Path> paths = all_paths(d);
  const doc::Path& path = paths[pick(rng, paths.size())];
  const doc::Paragraph* para = d.para(doc::StoryRef::body(), path);
  const uint64_t len = para ? para->text.size() : 0;
  return d.clamp(doc::Pos{doc::StoryRef::body(), path, pick(rng, len + 1)});
}

std::string change_text(const cmd::review::Change& c) {
  return fmt::format("{} {}-{}", c.kind, pos_text(c.start), pos_text(c.end));
}

// What a range answer must leave: every change of the body lying wholly
// before the range as it was, and after it the same changes in the same
// order (their places may shift); none inside. Changes that answer with
// others wherever they are (a move's halves, a row's or a table's changes
// when the range reaches into a table) are not judged, nor is a range with
// a change that reaches out of it.
std::string range_answer_fault(const doc::Document& before, const doc::Document& after, const doc::Pos& s,
                               const doc::Pos& e, bool accept) {
  const std::vector<cmd::review::Change> was = cmd::review::changes(before);
  const std::vector<cmd::review::Change> now = cmd::review::changes(after);
  if (s.path.size() != 1 || e.path.size() != 1) return "";
  // Text taken away between two pieces of one formatting change (an
  // insertion typed into it, rejected) leaves them one change again,
  // reaching over the range from before it: where they may be one, the
  // range is not judged.
  if (s.path == e.path && s.off > 0) {
    const doc::Paragraph* para = before.para(s.story, s.path);
    if (para && e.off < para->text.size()) {
      doc::CharProps left = para->props_at(s.off);
      doc::CharProps right = para->props_at(e.off + 1);
      left.ins.reset();
      left.del.reset();
      right.ins.reset();
      right.del.reset();
      if (left.fmt_change && left == right) return "";
    }
  }
  // A paragraph joined into the one before by a change the range answers
  // (one reaching into it from a paragraph before, with the break between
  // and any of its text) shows that one's properties and ends with that
  // one's break from then on: a change of its own properties or of its
  // break goes with it, inside the range or not.
  const auto joined_away = [&](const cmd::review::Change& c) {
    if (c.kind != "format" || c.start.path != c.end.path) return false;
    const doc::Paragraph* para = before.para(c.start.story, c.start.path);
    const bool own = c.start.off == 0 || (c.start == c.end && para && c.start.off == para->text.size());
    return own && std::ranges::any_of(was, [&](const cmd::review::Change& o) {
             return (o.kind == "insert" || o.kind == "delete") && o.end.path == c.start.path &&
                    o.start.path < o.end.path && s <= o.start && o.end <= e;
           });
  };
  // Accepted, the formatting change of a break whose paragraph's text is
  // all deleted keeps its look only with that text gone: the deletion goes
  // with it, inside the range or not.
  const auto emptied_with_break = [&](const cmd::review::Change& c) {
    if (!accept || c.kind != "delete" || c.end.off == 0) return false;
    const doc::Paragraph* para = before.para(c.end.story, c.end.path);
    if (!para || c.end.off != para->text.size() || !para->mark->fmt_change) return false;
    return std::ranges::any_of(was, [&](const cmd::review::Change& o) {
      return o.kind == "format" && o.start == c.end && o.end == c.end && s <= o.start && o.start < e;
    });
  };
  const auto judged = [&](const cmd::review::Change& c) {
    if (c.kind == "moveFrom" || c.kind == "moveTo" || joined_away(c) || emptied_with_break(c)) return false;
    const bool in_table = c.start.path.size() > 1 || c.end.path.size() > 1;
    return !in_table || c.start.path[0] < s.path[0] || c.start.path[0] > e.path[0];
  };
  // A change covering no text at the start is answered with the range; one
  // at its end is not.
  // A paragraph's own formatting belongs to its mark: a range answers it
  // when it takes in any of the paragraph but for the place before its
  // first character (a range ending at the start of the paragraph), even
  // when the range holds none of its text. It is listed first among the
  // paragraph's formatting changes, over the whole paragraph.
  // A range that spans one change exactly, as the walk selects it, answers
  // that change and what lies inside it, by place alone.
  // That holds only with no other change inside the range (a change
  // covering no text at the range's start counts, one at its end does
  // not): the range is then answered as any other.
  // A range reaching the end of the body holds the last paragraph whole,
  // its break and its own formatting with it.
  const bool to_end = e == before.end_of(doc::StoryRef::body());
  const auto within = [&](const cmd::review::Change& c) {
    return s <= c.start && c.end <= e && (c.start != c.end || c.start < e || to_end);
  };
  const bool spans_one = std::ranges::any_of(was, [&](const cmd::review::Change& c) {
    return c.start == s && c.end == e &&
           std::ranges::none_of(was, [&](const cmd::review::Change& o) { return &o != &c && within(o); });
  });
  const auto para_format = [&](const cmd::review::Change& c) {
    if (spans_one) return false;
    if (c.kind != "format" || c.start.path != c.end.path || c.start.off != 0) return false;
    const doc::Paragraph* para = before.para(c.start.story, c.start.path);
    if (!para || !para->props->fmt_change || c.end.off != para->text.size()) return false;
    const auto first = std::ranges::find_if(was, [&](const cmd::review::Change& o) {
      return o.kind == "format" && o.start == c.start && o.end == c.end;
    });
    return first != was.end() && &*first == &c;
  };
  const auto para_answered = [&](const cmd::review::Change& c) {
    const doc::Path& p = c.start.path;
    return !(p < s.path) && !(e.path < p) && !(p == e.path && e.off == 0 && p != s.path && !to_end);
  };
  const auto before_range = [&](const cmd::review::Change& c) {
    if (para_format(c)) return !para_answered(c) && !(s.path < c.start.path);
    return c.end < s || (c.end == s && c.start < s);
  };
  const auto after_range = [&](const cmd::review::Change& c) {
    if (para_format(c)) return !para_answered(c) && s.path < c.start.path;
    return c.start > e || (c.start == e && c.end >= e && !to_end);
  };
  const auto inside = [&](const cmd::review::Change& c) {
    if (para_format(c)) return para_answered(c);
    return s <= c.start && c.end <= e && !after_range(c);
  };
  if (std::ranges::any_of(was, [&](const cmd::review::Change& c) {
        return !judged(c) || (!before_range(c) && !after_range(c) && !inside(c));
      })) {
    return "";
  }
  // Insertions (or deletions) of one author at one time that touch are
  // one change: with all between them answered, the last change before
  // the range and the first after it are listed as one from then on,
  // starting where the first did and reaching over the range. Such a
  // range is not judged by place.
  const auto last_before = std::ranges::find_if(was.rbegin(), was.rend(), before_range);
  const auto first_after = std::ranges::find_if(was, after_range);
  if (last_before != was.rend() && first_after != was.end() && last_before->kind == first_after->kind &&
      (first_after->kind == "insert" || first_after->kind == "delete") && last_before->rev && first_after->rev &&
      *last_before->rev < before.revisions.size() && *first_after->rev < before.revisions.size()) {
    const doc::Revision& a = before.revisions[*last_before->rev];
    const doc::Revision& b = before.revisions[*first_after->rev];
    const bool one = std::ranges::any_of(now, [&](const cmd::review::Change& c) {
      return c.kind == last_before->kind && c.start == last_before->start && c.end > last_before->end;
    });
    if (a.author == b.author && a.date == b.date && one) return "";
  }
  const auto text_of = [](const doc::Document& d, const cmd::review::Change& c) {
    return c.kind + " " + cmd::review::change_json(d, c).get("text")->to_compact();
  };
  std::vector<std::string> want_before;
  std::vector<std::string> want_after;
  for (const cmd::review::Change& c : was) {
    if (before_range(c)) want_before.push_back(change_text(c));
    if (after_range(c)) want_after.push_back(text_of(before, c));
  }
  std::vector<std::string> got_before;
  std::vector<std::string> got_after;
  for (const cmd::review::Change& c : now) {
    if (before_range(c)) {
      got_before.push_back(change_text(c));
    } else {
      got_after.push_back(text_of(after, c));
    }
  }
  if (got_before != want_before) {
    return fmt::format("{} changes before the range are left of {}", got_before.size(), want_before.size());
  }
  if (got_after.size() < want_after.size()) {
    return fmt::format("it answered a change after it: {} are left of {}", got_after.size(), want_after.size());
  }
  if (got_after.size() > want_after.size()) return "it left a change inside it: " + got_after.front();
  if (got_after != want_after) return "the changes after it are not those that were there";
  return "";
}

enum class Part { Caret, Forwards, Backwards, OneByOne, Mixed };
constexpr int PARTS = 5;
const char* part_name(Part p) {
  switch (p) {
    case Part::Caret: return "answers at carets";
    case Part::Forwards: return "answers over ranges made forwards";
    case Part::Backwards: return "answers over ranges made backwards";
    case Part::OneByOne: return "answers one by one in a random order";
    case Part::Mixed: return "answers of every sort";
  }
  return "";
}

// Answers part of the changes of `s` the way `part` says, then all the
// rest. Empty when every step worked and what the ranges answered is
// right, else what went wrong; `trail` gets the steps.
std::string answer_part_then_all(Session& s, Part part, bool accept, Rng& rng, std::string& trail) {
  const int steps = 1 + static_cast<int>(pick(rng, 4));
  for (int k = 0; k < steps && !cmd::review::changes(s.doc).empty(); ++k) {
    Part now = part;
    if (part == Part::Mixed) now = static_cast<Part>(pick(rng, 4));
    switch (now) {
      case Part::Caret: {
        const doc::Pos at = any_pos(s.doc, rng);
        s.sel = Selection::caret(at);
        trail += fmt::format(" caret {}", pos_text(at));
        break;
      }
      case Part::Forwards:
      case Part::Backwards: {
        doc::Pos a = any_pos(s.doc, rng);
        doc::Pos b = any_pos(s.doc, rng);
        if (b < a) std::swap(a, b);
        if (a == b) continue;
        s.sel = now == Part::Forwards ? Selection{a, b} : Selection{b, a};
        trail += fmt::format(" range {}{}{}", pos_text(a), now == Part::Forwards ? " > " : " < ", pos_text(b));
        const doc::Document before = s.doc;
        auto r = s.run(answer_id(accept), params("{}"));
        if (!r) return trail + ": " + r.error().to_string();
        if (std::string fault = range_answer_fault(before, s.doc, a, b, accept); !fault.empty()) {
          return trail + ": " + fault + "\n    before" + listed_positions(before) + "\n    after" +
                 listed_positions(s.doc);
        }
        continue;
      }
      case Part::OneByOne:
      case Part::Mixed: {
        const size_t listed = cmd::review::changes(s.doc).size();
        const size_t i = pick(rng, listed);
        s.sel = Selection::caret(doc::Pos::body(0, 0));
        for (size_t n = 0; n <= i; ++n) {
          if (!s.run("review.nextChange", params("{}"))) return trail + ": review.nextChange failed";
        }
        trail += fmt::format(" change {} of {}", i + 1, listed);
        break;
      }
    }
    auto r = s.run(answer_id(accept), params("{}"));
    if (!r) return trail + ": " + r.error().to_string();
  }
  trail += accept ? ", then accept all" : ", then reject all";
  auto r = s.run(all_id(accept), params("{}"));
  if (!r) return trail + ": " + r.error().to_string();
  return "";
}

// The views a walk is tried in, set up on the session.
enum class View { Print, Web, Draft, Read, OutlineCollapsed, OutlineLevel, OutlineFirstLines };
constexpr View VIEWS[] = {View::Print,           View::Web,          View::Draft,
                          View::Read,            View::OutlineCollapsed, View::OutlineLevel,
                          View::OutlineFirstLines};
const char* view_name(View v) {
  switch (v) {
    case View::Print: return "Print Layout";
    case View::Web: return "Web Layout";
    case View::Draft: return "Draft";
    case View::Read: return "Read Mode";
    case View::OutlineCollapsed: return "Outline with every heading collapsed";
    case View::OutlineLevel: return "Outline showing level 1";
    case View::OutlineFirstLines: return "Outline, first lines only";
  }
  return "";
}

void enter_view(Session& s, View v) {
  const auto run = [&](std::string_view id, std::string_view p = "{}") {
    auto r = s.run(id, params(p));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
  };
  switch (v) {
    case View::Print: run("view.printLayout"); return;
    case View::Web: run("view.webLayout"); return;
    case View::Draft: run("view.draft"); return;
    case View::Read: run("view.readMode"); return;
    case View::OutlineCollapsed: {
      run("view.outline");
      for (uint32_t b = 0; b < s.doc.body.size(); ++b) {
        if (!s.doc.body[b]->is_para()) continue;
        run("outline.collapse", fmt::format(R"({{"block":{}}})", b));
      }
      // Every heading folded to the top.
      for (int k = 0; k < 8; ++k) run("outline.collapse", R"({})");
      return;
    }
    case View::OutlineLevel:
      run("view.outline");
      run("outline.showLevel1");
      return;
    case View::OutlineFirstLines:
      run("view.outline");
      run("outline.firstLineOnly", R"({"value":true})");
      return;
  }
}

// Walks the list in the view, answering each change reached, until none
// is left. Empty when it ended, else where it stuck.
std::string walk_in(Session& s, View view, bool accept) {
  // Pages laid out as the view shows them: the upkeep after each command
  // moves a caret out of what Outline view hides.
  s.layouter = std::make_shared<outline_test::OutlineLayouter>();
  enter_view(s, view);
  const size_t first = cmd::review::changes(s.doc).size();
  // Each answer takes at least one change away; a walk may pass over a
  // few it cannot answer yet only by wrapping round.
  const size_t limit = 2 * first + 4;
  std::vector<size_t> counts{first};
  for (size_t k = 0; k < limit && counts.back() > 0; ++k) {
    auto next = s.run("review.nextChange", params("{}"));
    if (!next) return "review.nextChange: " + next.error().to_string();
    auto r = s.run(answer_id(accept), params("{}"));
    if (!r) return std::string(answer_id(accept)) + ": " + r.error().to_string();
    counts.push_back(cmd::review::changes(s.doc).size());
  }
  if (counts.back() == 0) return "";
  std::string shown;
  for (size_t c : counts) shown += fmt::format(" {}", c);
  return fmt::format("changes left after {} steps; the count after each:{}; left{}", limit, shown,
                     listed_positions(s.doc));
}

// ------------------------------------------------------------ a sequence

std::string rejected_difference(const doc::Document& got, const doc::Document& original);

// Where answering in parts, then all, parts from answering all at once.
std::string agrees_with_all(const doc::Document& got, const doc::Document& all, bool accept) {
  if (accept) return whole_difference(got, all);
  return rejected_difference(got, all);
}

// Where Reject All parts from the original. Giving a paragraph a style
// the document did not define brings the definition in, as it does
// untracked, and rejecting leaves it (no change records a definition):
// the styles are held to the original's, each as it was, others allowed.
std::string rejected_difference(const doc::Document& got, const doc::Document& original) {
  static constexpr std::string_view STYLES[] = {"styles"};
  if (std::string d = whole_difference(got, original, STYLES); !d.empty()) return d;
  const json::Value a = json::Codec<doc::StyleSheet>::to_value(*got.styles);
  const json::Value b = json::Codec<doc::StyleSheet>::to_value(*original.styles);
  for (const char* key : {"defaultChr", "defaultPara", "defaultParaPresent"}) {
    if (!(*a.get(key) == *b.get(key))) return fmt::format(".styles.{} differs", key);
  }
  const json::Array& now = *a.get("styles")->as_array();
  for (const json::Value& style : *b.get("styles")->as_array()) {
    const auto same = std::ranges::find_if(now, [&](const json::Value& s) { return *s.get("id") == *style.get("id"); });
    if (same == now.end()) return ".styles: " + style.get("id")->to_compact() + " is gone";
    if (!(*same == style)) return ".styles: " + style.get("id")->to_compact() + " differs: " + same->to_compact();
  }
  return "";
}

constexpr EditKind KINDS[] = {
    EditKind::Type,      EditKind::DeleteInside, EditKind::DeleteAcross, EditKind::DeleteWhole, EditKind::DeleteAroundTable,
    EditKind::Backspace, EditKind::DeleteKey,    EditKind::Enter,        EditKind::PasteLines,  EditKind::Bold,
    EditKind::Italic,    EditKind::Style,        EditKind::RowInsert,    EditKind::RowDelete,
};

std::vector<RandomEdit> sequence(uint64_t seed) { return random_edits(seed, KINDS, 6); }

// Runs the edits, checking Accept All and Reject All whole after each;
// then, with `answers`, partial answers and walks. Empty when all is
// right, else what failed with the edits made.
std::string check(const doc::Document& original, const std::vector<RandomEdit>& edits, uint64_t seed, bool answers) {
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
    if (const std::string d = whole_difference(resolved(tracked.doc, true), untracked.doc); !d.empty()) {
      return steps + "  -> accept all differs from the untracked edit at " + d + "\n    changes" +
             listed_positions(tracked.doc);
    }
    if (const std::string d = rejected_difference(resolved(tracked.doc, false), original); !d.empty()) {
      return steps + "  -> reject all differs from the original at " + d + "\n    changes" +
             listed_positions(tracked.doc);
    }
  }
  if (!answers || cmd::review::changes(tracked.doc).empty()) return "";
  for (const bool accept : {true, false}) {
    const doc::Document all = resolved(tracked.doc, accept);
    Rng rng(seed * 31 + (accept ? 1 : 2));
    for (int p = 0; p < PARTS; ++p) {
      Session s = session_over(tracked.doc);
      std::string trail;
      if (std::string fail = answer_part_then_all(s, static_cast<Part>(p), accept, rng, trail); !fail.empty()) {
        return steps + "  -> " + part_name(static_cast<Part>(p)) + ":" + fail + "\n    changes" +
               listed_positions(tracked.doc);
      }
      if (const std::string d = agrees_with_all(s.doc, all, accept); !d.empty()) {
        return steps + "  -> " + part_name(static_cast<Part>(p)) + ", then all, differ from all at once at " + d +
               "\n    steps:" + trail + "\n    changes" + listed_positions(tracked.doc);
      }
    }
    for (const View view : VIEWS) {
      Session s = session_over(tracked.doc);
      s.sel = Selection::caret(doc::Pos::body(0, 0));
      if (std::string fail = walk_in(s, view, accept); !fail.empty()) {
        return steps + fmt::format("  -> {} change by change in {}: {}\n    changes{}", accept ? "accepting" : "rejecting",
                                   view_name(view), fail, listed_positions(tracked.doc));
      }
      if (const std::string d = agrees_with_all(s.doc, all, accept); !d.empty()) {
        return steps + fmt::format("  -> {} change by change in {} differs from all at once at {}\n    changes{}",
                                   accept ? "accepting" : "rejecting", view_name(view), d,
                                   listed_positions(tracked.doc));
      }
    }
  }
  return "";
}

TEST(ReviewWholeAnswers, PartialAnswersWalksAndAllAgreeWhole) {
  const SeedRun seeds("BRIVEL_REVIEW_WHOLE_SEQUENCES", 3, "BRIVEL_REVIEW_WHOLE_SEED");
  const uint64_t first = env_number("BRIVEL_REVIEW_WHOLE_FIRST", 1);
  size_t failures = 0;
  size_t run = 0;
  for (const Fixture& fixture : fixtures()) {
    for (uint64_t n = first; n < first + seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 104729 + fixture.name.size(); });
      const std::vector<RandomEdit> edits = sequence(seed);
      ++run;
      if (check(fixture.doc, edits, seed, true).empty()) continue;
      if (++failures > (env_on("BRIVEL_REVIEW_SHOW_ALL") ? 1000u : 5u)) continue;
      const std::vector<RandomEdit> shortest = shrink<RandomEdit>(
          edits, [&](const std::vector<RandomEdit>& fewer) { return !check(fixture.doc, fewer, seed, true).empty(); });
      if (const std::string dump = env_text("BRIVEL_REVIEW_DUMP"); !dump.empty()) {
        Session untracked = session_over(fixture.doc);
        Session tracked = session_over(fixture.doc);
        tracked.doc.settings.track_changes = true;
        Pair pair{untracked, tracked};
        std::string log;
        for (const RandomEdit& edit : shortest) {
          if (!make_edit(pair, edit, log).empty()) break;
        }
        std::ofstream(dump) << doc::write_document_file(tracked.doc);
      }
      ADD_FAILURE() << "fixture " << fixture.name << ", seed " << seed << " " << seeds.replay(seed)
                    << ", shortest failing sequence:\n"
                    << check(fixture.doc, shortest, seed, true);
    }
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
