// A tracked document saved as Word and read again must resolve as the
// document in memory does: comment, bookmark and permission markers and
// fields inside inserted, deleted or moved text, formatting changes over
// fields, and the marks of paragraphs a paste or a move touched. Each side
// passes through the file, so what the format keeps or loses apart from the
// tracking is the same on both: Accept All (or Reject All) and then a save
// must read as a save, Accept All (or Reject All) and a save again.

#include "harness.h"

#include "doc/object/inline_object.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// Runs the steps; a step that fails is reported when `strict`, else left
// (the command rolled itself back).
void run_steps(Session& s, const Steps& steps, bool strict, const std::string& label) {
  const std::string failed = try_steps(s, steps, strict);
  ASSERT_EQ(failed, "") << label;
}

// ----------------------------------------------------------- what is compared

void picture_of(const doc::BlockList& blocks, std::string& out, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (size_t k = 0; k < blocks.size(); ++k) {
    const doc::Block& block = *blocks[k];
    if (const doc::Paragraph* p = block.para()) {
      // Runs split where a change once stood read the same once joined.
      doc::Paragraph plain = *p;
      plain.normalize();
      // A control's markers show their looks in the runs; the markup a file
      // said them in depends on the text beside them when it was saved.
      for (doc::InlineObject& o : plain.objects) {
        if (auto* start = o.as<doc::InlineObject::ControlStart>()) {
          start->control->rpr_xml.clear();
          start->control->end_pr_xml.clear();
        }
      }
      std::string json;
      json::Writer w(json, json::Writer::Style::Compact);
      w.begin_object();
      doc::write_paragraph_members(w, plain);
      w.end_object();
      out += indent + json + "\n";
    } else if (const doc::Table* t = block.table()) {
      out += indent + "table " + std::to_string(t->rows.size()) + " rows\n";
      for (const doc::Row& row : t->rows) {
        for (const doc::Cell& cell : row.cells) {
          out += indent + " cell\n";
          picture_of(cell.blocks, out, depth + 1);
        }
      }
    }
  }
}

/// The body paragraph by paragraph as the model writes it (text, runs and
/// their formatting, paragraph and mark properties, objects, section
/// breaks), and the comments with where they are anchored.
std::string picture(const doc::Document& d) {
  std::string out;
  picture_of(d.body, out, 0);
  for (const auto& [id, comment] : d.comments) out += "comment " + std::to_string(id) + " by " + comment.author + "\n";
  return out;
}

doc::Document saved(const doc::Document& d) { return docx_round_trip(d); }

/// Accepting (or rejecting) everything in memory and then saving reads as
/// saving and then accepting (rejecting) everything.
void expect_saved_resolves_alike(const doc::Document& tracked, const std::string& label) {
  const doc::Document reopened = saved(tracked);
  for (const bool accept : {true, false}) {
    const std::string in_memory = picture(saved(resolved(tracked, accept)));
    // Saved again, as the side resolved in memory is: what the format
    // cannot hold (a bookmark's end without its start) goes from both.
    const std::string from_file = picture(saved(resolved(reopened, accept)));
    EXPECT_EQ(in_memory, from_file) << label << (accept ? ": Accept All" : ": Reject All")
                                    << " differs after a save and reopen";
  }
}

// Every comment of the body anchored by both its start and its end, or by
// neither.
void expect_comments_whole(const doc::Document& d, const std::string& label) {
  std::map<uint32_t, int> starts;
  std::map<uint32_t, int> ends;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
    if (!p) continue;
    for (const doc::InlineObject& o : p->objects) {
      if (const auto* s = o.as<doc::InlineObject::CommentStart>()) ++starts[s->id];
      if (const auto* e = o.as<doc::InlineObject::CommentEnd>()) ++ends[e->id];
    }
  }
  for (const auto& [id, comment] : d.comments) {
    if (comment.parent) continue;
    EXPECT_EQ(starts[id], ends[id]) << label << ": comment " << id << " has " << starts[id] << " start(s) and "
                                    << ends[id] << " end(s)";
  }
}

// ------------------------------------------------------------------ the cases

// Five paragraphs: a comment on "beta" of the second, a bookmark round the
// third's first word, a PAGE field in the fourth, and a link at the start
// of the fifth.
const Steps FIXTURE = {
    "text.insert={\"text\":\"Alpha one two three.\\rBravo beta gamma delta.\\rCharlie echo fox golf.\\rDelta page "
    "here.\\rEcho link and more words.\"}",
    range(1, 6, 1, 10),
    "review.newComment={\"text\":\"on beta\"}",
    range(2, 0, 2, 7),
    "insert.bookmark={\"name\":\"third\"}",
    caret(3, 11),
    "insert.field={\"instr\":\"PAGE\",\"result\":\"1\"}",
    range(4, 0, 4, 4),
    "insert.link={\"url\":\"https://example.invalid/x\"}",
};

doc::Document fixture() {
  Session s = session_over(doc::Document{});
  run_steps(s, FIXTURE, true, "fixture");
  return std::move(s.doc);
}

struct Case {
  const char* name;
  Steps tracked;
  /// Whether Reject All gives the file back as it was: a bookmark or a
  /// comment added over typed text is no tracked change, and stays.
  bool restores = true;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // The comment's anchors and reference lie inside the deletion.
      {"delete the commented paragraph", {caret(1, 0), "select.paragraph={}", "text.delete={}"}},
      {"delete the commented words", {range(1, 0, 1, 18), "text.delete={}"}},
      // The bookmark's markers lie inside the move, on both sides.
      {"move the bookmarked paragraph up", {caret(2, 0), "select.paragraph={}", "edit.cut={}", caret(0, 0), "edit.paste={}"}},
      {"move the bookmarked paragraph down", {caret(2, 0), "para.moveDown={}", "para.moveDown={}"}},
      // A move to before the linked paragraph: its break must come back
      // without the link's formatting.
      {"move before the linked paragraph", {caret(0, 0), "select.paragraph={}", "edit.cut={}", caret(4, 0), "edit.paste={}"}},
      // The comment's markers stand twice while the move is pending.
      {"move the commented paragraph", {caret(1, 0), "select.paragraph={}", "edit.cut={}", caret(4, 0), "edit.paste={}"}},
      {"move the linked paragraph", {caret(4, 0), "select.paragraph={}", "edit.cut={}", caret(0, 0), "edit.paste={}"}},
      // A formatting change over a field.
      {"bold over the field", {range(3, 6, 3, 14), "format.bold={\"value\":true}"}},
      {"italic over the whole field paragraph", {caret(3, 0), "select.paragraph={}", "format.italic={\"value\":true}"}},
      {"delete the field", {range(3, 4, 3, 16), "text.delete={}"}},
      // Markers made inside an insertion.
      {"a bookmark in typed text", {caret(0, 6), "text.insert={\"text\":\"new words \"}", range(0, 6, 0, 15),
                                    "insert.bookmark={\"name\":\"fresh\"}"},
       false},
      {"a comment on typed text", {caret(0, 6), "text.insert={\"text\":\"new words \"}", range(0, 6, 0, 15),
                                   "review.newComment={\"text\":\"new\"}"},
       false},
      // One end of the comment deleted, the other kept.
      {"delete the comment's end", {range(1, 8, 1, 20), "text.delete={}"}},
      {"delete the comment's start", {range(1, 0, 1, 9), "text.delete={}"}},
      {"delete the comment's end across paragraphs", {range(1, 9, 2, 4), "text.delete={}"}},
  };
  return table;
}

TEST(SavedAnswers, EachCaseResolvesAfterASaveAsInMemory) {
  const doc::Document original = fixture();
  for (const Case& c : cases()) {
    Session s = session_over(original);
    ASSERT_TRUE(s.run("review.trackChanges", params("{\"value\":true}")));
    run_steps(s, c.tracked, true, c.name);
    ASSERT_FALSE(cmd::review::changes(s.doc).empty()) << c.name << ": nothing recorded";
    expect_saved_resolves_alike(s.doc, c.name);
    // Rejecting everything gives the file as it was, after the save too.
    if (c.restores) {
      EXPECT_EQ(picture(saved(original)), picture(resolved(saved(s.doc), false))) << c.name << ": Reject All";
    }
    for (const bool accept : {true, false}) {
      expect_comments_whole(resolved(s.doc, accept), std::string(c.name) + (accept ? " accepted" : " rejected"));
    }
  }
}

// Deleting around one end of a comment keeps the comment whole on what is
// left, untracked as tracked and accepted; deleting both ends removes both.
TEST(SavedAnswers, DeletingOneEndOfACommentKeepsItWhole) {
  const doc::Document original = fixture();
  const std::vector<Steps> edits = {
      {range(1, 8, 1, 20), "text.delete={}"},
      {range(1, 0, 1, 9), "text.delete={}"},
      {range(0, 5, 1, 9), "text.delete={}"},
      {range(1, 9, 3, 2), "text.delete={}"},
  };
  for (const Steps& edit : edits) {
    Session plain = session_over(original);
    run_steps(plain, edit, true, edit.front());
    expect_comments_whole(plain.doc, "untracked " + edit.front());
    EXPECT_EQ(plain.doc.comments.size(), 1u);

    Session tracked = session_over(original);
    ASSERT_TRUE(tracked.run("review.trackChanges", params("{\"value\":true}")));
    run_steps(tracked, edit, true, edit.front());
    const doc::Document accepted = resolved(tracked.doc, true);
    expect_comments_whole(accepted, "accepted " + edit.front());
    EXPECT_EQ(whole_difference(accepted, plain.doc), "") << edit.front();
  }
  // Both ends inside: the anchors go with the text.
  Session both = session_over(original);
  run_steps(both, {range(1, 0, 1, 24), "text.delete={}"}, true, "both ends");
  expect_comments_whole(both.doc, "both ends");
  EXPECT_EQ(both.doc.body[1]->para()->objects.size(), 0u);
}

// ------------------------------------------- anchors moved with their text

// Headings whose bookmarks, comments and fields reach past one paragraph:
// a bookmark from the second heading into the body after it, a comment
// from that body into the third heading, and a PAGE field in the body.
const Steps HEADINGS = {
    "text.insert={\"text\":\"Top heading\\rBody one words here.\\rSecond heading\\rBody two with a "
    "field.\\rThird heading\\rBody three.\"}",
    caret(0, 0), "para.style={\"style\":\"Heading1\"}",
    caret(2, 0), "para.style={\"style\":\"Heading2\"}",
    caret(4, 0), "para.style={\"style\":\"Heading2\"}",
    range(2, 0, 3, 4), "insert.bookmark={\"name\":\"second\"}",
    range(3, 5, 4, 5), "review.newComment={\"text\":\"spans\"}",
    caret(3, 16), "insert.field={\"instr\":\"PAGE\",\"result\":\"1\"}",
};

// A tracked Outline move or paragraph move whose paragraphs hold one end of
// a bookmark or a comment (the other end stays), or a field: Accept All
// gives the untracked move and Reject All the original, in memory and
// after a save and reopen. The lone marker goes where its text goes.
TEST(SavedAnswers, AnchorsTravelWithMovedParagraphs) {
  Session made = session_over(doc::Document{});
  run_steps(made, HEADINGS, true, "headings");
  const doc::Document original = std::move(made.doc);
  const std::string outline = "view.outline={}";
  const std::vector<std::pair<const char*, Steps>> moves = {
      {"outline: heading with a bookmark's start up", {outline, caret(2, 0), "outline.moveUp={}"}},
      {"outline: heading with a comment's end up", {outline, caret(4, 0), "outline.moveUp={}"}},
      {"outline: heading with a bookmark's start down", {outline, caret(2, 0), "outline.moveDown={}"}},
      {"paragraph: heading with a bookmark's start down", {caret(2, 0), "para.moveDown={}"}},
      {"paragraph: bookmark's end, comment's start and field up", {caret(3, 0), "para.moveUp={}"}},
      {"paragraph: bookmark's end, comment's start and field down", {caret(3, 0), "para.moveDown={}"}},
      {"paragraph: two paragraphs holding both bookmark ends down", {range(2, 0, 3, 3), "para.moveDown={}"}},
      {"paragraph: heading with a comment's end up twice", {caret(4, 0), "para.moveUp={}", "para.moveUp={}"}},
  };
  for (const auto& [name, steps] : moves) {
    Session plain = session_over(original);
    run_steps(plain, steps, true, name);
    Session tracked = session_over(original);
    ASSERT_TRUE(tracked.run("review.trackChanges", params("{\"value\":true}")));
    run_steps(tracked, steps, true, name);
    ASSERT_FALSE(cmd::review::changes(tracked.doc).empty()) << name << ": nothing recorded";
    const doc::Document reopened = saved(tracked.doc);
    for (const bool accept : {true, false}) {
      const doc::Document& want = accept ? plain.doc : original;
      const std::string label = std::string(name) + (accept ? ": Accept All" : ": Reject All");
      EXPECT_EQ(picture(resolved(tracked.doc, accept)), picture(want)) << label;
      EXPECT_EQ(picture(saved(resolved(reopened, accept))), picture(saved(want))) << label << " after a reopen";
      expect_comments_whole(resolved(reopened, accept), label + " after a reopen");
    }
  }
}

// ------------------------------------------ content controls in changes

// Five paragraphs: a rich-text control round "a control" in the second, a
// date picker showing its placeholder at the end of the third, the fourth
// wrapped whole in a rich-text control, and a check box in the fifth.
const Steps CONTROLS = {
    "text.insert={\"text\":\"Alpha one two three.\\rBravo has a control here.\\rCharlie picks a date: \\rDelta "
    "whole paragraph.\\rEcho ticks \"}",
    "select.text={\"text\":\"a control\"}", "developer.richText={}",
    caret(2, 22), "developer.datePicker={}",
    range(3, 0, 3, 22), "developer.richText={}",
    caret(4, 11), "developer.checkBox={}",
};

// A tracked edit whose deleted, inserted or moved text holds the markers
// of a control, inline or around a paragraph: Accept All gives the
// untracked edit and Reject All the original, in memory and after a save
// and reopen.
TEST(SavedAnswers, ControlsInTrackedTextResolveAfterASaveAsInMemory) {
  Session made = session_over(doc::Document{});
  run_steps(made, CONTROLS, true, "controls");
  const doc::Document original = std::move(made.doc);
  const std::vector<std::pair<const char*, Steps>> edits = {
      {"delete the paragraph with an inline control", {caret(1, 0), "select.paragraph={}", "text.delete={}"}},
      {"delete the words round an inline control", {range(1, 6, 1, 25), "text.delete={}"}},
      {"delete the inline control's start with some of its text", {range(1, 6, 1, 15), "text.delete={}"}},
      {"delete the paragraph wrapped in a control", {caret(3, 0), "select.paragraph={}", "text.delete={}"}},
      {"delete the paragraphs with the date and the wrapped one", {range(2, 0, 4, 0), "text.delete={}"}},
      {"delete the check box", {range(4, 5, 4, 20), "text.delete={}"}},
      {"move the paragraph with an inline control down", {caret(1, 0), "para.moveDown={}"}},
      {"move the paragraph with an inline control down twice", {caret(1, 0), "para.moveDown={}", "para.moveDown={}"}},
      {"move the paragraph wrapped in a control up", {caret(3, 0), "para.moveUp={}"}},
      {"move the check box paragraph up", {caret(4, 0), "para.moveUp={}"}},
      {"cut and paste the paragraph with an inline control",
       {caret(1, 0), "select.paragraph={}", "edit.cut={}", caret(4, 0), "edit.paste={}"}},
      {"cut and paste the paragraph wrapped in a control",
       {caret(3, 0), "select.paragraph={}", "edit.cut={}", caret(0, 0), "edit.paste={}"}},
      {"paste a copy of the inline control", {range(1, 6, 1, 25), "edit.copy={}", caret(0, 5), "edit.paste={}"}},
      {"paste a copy of the wrapped paragraph",
       {caret(3, 0), "select.paragraph={}", "edit.copy={}", caret(0, 0), "edit.paste={}"}},
      {"type in the inline control", {caret(1, 15), "text.insert={\"text\":\"new \"}"}},
      {"type at the start of the wrapped paragraph", {caret(3, 3), "text.insert={\"text\":\"New \"}"}},
      // A break inside the inline control splits the paragraph at its
      // edges too, each split an insertion.
      {"break the paragraph in the inline control", {caret(1, 15), "text.insert={\"text\":\"\\r\"}"}},
      {"a blank page in the inline control", {caret(1, 15), "insert.blankPage={}"}},
      {"a table in the inline control", {caret(1, 15), "insert.table={\"rows\":2,\"cols\":2}"}},
      {"paste paragraphs in the inline control",
       {range(0, 6, 1, 5), "edit.copy={}", caret(1, 15), "edit.paste={}"}},
      // Text of another look pasted just before a control's end marker: the
      // end keeps its own look, which the text before it no longer shows.
      {"paste over the inline control's end",
       {range(2, 25, 2, 37), "edit.copy={}", range(1, 22, 1, 28), "edit.paste={}"}},
      {"paste placeholder text at the end of the inline control",
       {range(2, 25, 2, 37), "edit.copy={}", caret(1, 22), "edit.paste={}"}},
      {"paste placeholder text at the end of the wrapped paragraph",
       {range(2, 25, 2, 37), "edit.copy={}", caret(3, 25), "edit.paste={}"}},
      {"paste placeholder text at the start of the inline control",
       {range(2, 25, 2, 37), "edit.copy={}", caret(1, 13), "edit.paste={}"}},
  };
  for (const auto& [name, steps] : edits) {
    Session plain = session_over(original);
    run_steps(plain, steps, true, name);
    Session tracked = session_over(original);
    ASSERT_TRUE(tracked.run("review.trackChanges", params("{\"value\":true}")));
    run_steps(tracked, steps, true, name);
    ASSERT_FALSE(cmd::review::changes(tracked.doc).empty()) << name << ": nothing recorded";
    const doc::Document reopened = saved(tracked.doc);
    for (const bool accept : {true, false}) {
      const doc::Document& want = accept ? plain.doc : original;
      const std::string label = std::string(name) + (accept ? ": Accept All" : ": Reject All");
      EXPECT_EQ(picture(resolved(tracked.doc, accept)), picture(want)) << label;
      // Not saved again: a marker whose partner is lost would go then.
      EXPECT_EQ(picture(resolved(reopened, accept)), picture(saved(want))) << label << " after a reopen";
    }
  }
  // That a control shows its placeholder is no tracked change: putting
  // text or a note over the placeholder, or deleting all of a control's
  // text (which puts the placeholder back), is refused and leaves the
  // document as it was.
  const std::vector<std::tuple<const char*, std::string, std::string>> refused = {
      {"type over the date's placeholder", caret(2, 25), "text.insert={\"text\":\"today\"}"},
      {"a footnote in place of the date's placeholder", caret(2, 25), "references.footnote={\"text\":\"n\"}"},
      {"delete all the inline control's text", range(1, 13, 1, 22), "text.delete={}"},
      {"backspace over all the inline control's text", range(1, 13, 1, 22), "text.backspace={}"},
      {"cut all the wrapped paragraph's text", range(3, 3, 3, 25), "edit.cut={}"},
  };
  for (const auto& [name, place, step] : refused) {
    Session tracked = session_over(original);
    ASSERT_TRUE(tracked.run("review.trackChanges", params("{\"value\":true}")));
    const std::string failed = try_steps(tracked, {place, step});
    EXPECT_TRUE(failed.starts_with(step + ": ") && failed.ends_with(
                    "can't be tracked: turn off Track Changes to make this change")) << name << ": " << failed;
    EXPECT_EQ(picture(tracked.doc), picture(original)) << name;
  }
}

// ------------------------------------------------------------ random edits

// A random place in a random top-level paragraph, on a character boundary.
struct Picker {
  std::mt19937_64& rng;
  const doc::Document& d;

  uint32_t para() const {
    std::vector<uint32_t> paras;
    for (uint32_t k = 0; k < d.body.size(); ++k) {
      if (d.body[k]->is_para()) paras.push_back(k);
    }
    return paras[rng() % paras.size()];
  }
  uint64_t off(uint32_t k) const {
    const doc::Paragraph& p = *d.body[k]->para();
    uint64_t o = p.text.empty() ? 0 : rng() % (p.text.size() + 1);
    while (o > 0 && !p.is_boundary(o)) --o;
    return o;
  }
};

// One random tracked edit of the kinds a reviewer's file holds: text,
// breaks, formatting, bookmarks, comments, fields, links and moves.
Steps random_edit(std::mt19937_64& rng, const doc::Document& d, int n) {
  const Picker pick{rng, d};
  const uint32_t a = pick.para();
  const uint64_t a_off = pick.off(a);
  uint32_t b = rng() % 3 == 0 ? pick.para() : a;
  uint64_t b_off = pick.off(b);
  if (b < a || (b == a && b_off < a_off)) {
    b = a;
    b_off = a_off;
  }
  const uint32_t c = pick.para();
  const uint64_t c_off = pick.off(c);
  const std::string sel = range(a, a_off, b, b_off);
  const std::string name = std::to_string(n);
  switch (rng() % 12) {
    case 0: return {caret(a, a_off), "text.insert={\"text\":\"typed words \"}"};
    case 1: return {sel, "text.delete={}"};
    case 2: return {caret(a, a_off), "text.newParagraph={}"};
    case 3: return {sel, "format.bold={\"value\":true}"};
    case 4: return {sel, "insert.bookmark={\"name\":\"mark" + name + "\"}"};
    case 5: return {sel, "review.newComment={\"text\":\"comment " + name + "\"}"};
    case 6: return {caret(a, a_off), "insert.field={\"instr\":\"PAGE\",\"result\":\"" + name + "\"}"};
    case 7: return {sel, "insert.link={\"url\":\"https://example.invalid/" + name + "\",\"text\":\"link\"}"};
    case 8: return {caret(a, 0), "select.paragraph={}", "edit.cut={}", caret(c, 0), "edit.paste={}"};
    case 9: return {sel, "edit.cut={}", caret(c, c_off), "edit.paste={}"};
    case 10: return {caret(a, a_off), rng() % 2 ? "para.moveDown={}" : "para.moveUp={}"};
    default: return {sel, "format.italic={\"value\":true}"};
  }
}

TEST(SavedAnswers, RandomTrackedEditsResolveAfterASaveAsInMemory) {
  // Seeds run from BRIVEL_SAVED_REVIEW_SEED on.
  const uint64_t count = env_number("BRIVEL_SAVED_REVIEW_SEQUENCES", 60);
  const uint64_t first = env_number("BRIVEL_SAVED_REVIEW_SEED", 16400);
  const doc::Document original = fixture();
  for (uint64_t seed = first; seed < first + count; ++seed) {
    std::mt19937_64 rng(seed);
    Session s = session_over(original);
    ASSERT_TRUE(s.run("review.trackChanges", params("{\"value\":true}")));
    const int edits = 1 + static_cast<int>(rng() % 6);
    std::string done;
    for (int n = 0; n < edits; ++n) {
      const Steps steps = random_edit(rng, s.doc, n);
      for (const std::string& step : steps) done += "\n  " + step;
      run_steps(s, steps, false, "");
    }
    const std::string label = "seed " + std::to_string(seed) + " (BRIVEL_SAVED_REVIEW_SEED=" + std::to_string(seed) +
                              " BRIVEL_SAVED_REVIEW_SEQUENCES=1), steps:" + done + "\n";
    expect_saved_resolves_alike(s.doc, label);
    for (const bool accept : {true, false}) {
      expect_comments_whole(resolved(s.doc, accept), label + (accept ? " accepted" : " rejected"));
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace brivel::engine
