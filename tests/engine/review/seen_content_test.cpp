// What a command takes from tracked text is what a reader sees there: the
// content a copy, a cut, the Clipboard pane or a Quick Part carries, the
// formatting a replacement takes, the word a spelling suggestion replaces,
// the runs a note reference converts with, the paragraph a paragraph
// command changes and the formatting the painter picks. Made with tracking on, Accept
// All must give what the same edit gives on the document with its changes
// accepted first, and Reject All the document as it was.

#include "harness.h"

#include "doc/table/table.h"
#include "engine/p.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brivel::engine {
namespace seen_content {

using namespace answers;

/// One step: a command with the selection first put from `from` to `to`
/// of the paragraphs a reader sees (kept where it stands when none).
struct Step {
  std::string id;
  std::string params = "{}";
  std::optional<Target> from = std::nullopt;
  std::optional<Target> to = std::nullopt;
  /// Where the tracked caret stands instead of at `from`: a place the
  /// reader sees as `from` but stored elsewhere (in deleted text).
  std::optional<doc::Pos> stored = std::nullopt;
};

Step at(std::string id, std::string p, size_t para, uint64_t from, uint64_t to) {
  return Step{std::move(id), std::move(p), Target{para, from}, Target{para, to}};
}
Step at(std::string id, size_t para, uint64_t from, uint64_t to) { return at(std::move(id), "{}", para, from, to); }
/// A caret the reader sees at `off` of paragraph `para`, and the tracked
/// one at `stored`.
Step stored_at(std::string id, size_t para, uint64_t off, doc::Pos stored) {
  return Step{std::move(id), "{}", Target{para, off}, Target{para, off}, std::move(stored)};
}

struct Case {
  std::string name;
  std::vector<Step> steps;
  /// Whether Reject All must give the document back: not where the edit
  /// changes what tracking records nothing of (the notes' kind).
  bool rejects = true;
};

/// The two sessions of a case: `d` tracked, and `d` accepted untracked.
struct Sessions {
  Session untracked;
  Session tracked;
  Pair pair{untracked, tracked};

  explicit Sessions(const doc::Document& d)
      : untracked(session_over(cmd::review::changes(d).empty() ? d : resolved(d, true))), tracked(session_over(d)) {
    untracked.doc.settings.track_changes = false;
    tracked.doc.settings.track_changes = true;
  }
  Sessions(const Sessions&) = delete;
  Sessions& operator=(const Sessions&) = delete;

  /// Runs the steps in both, empty when each step agrees.
  std::string run(const Case& c) {
    for (const Step& step : c.steps) {
      std::string fail;
      if (step.stored) {
        untracked.sel = Selection::caret(answers::at(untracked, *step.from));
        tracked.sel = Selection::caret(*step.stored);
        fail = both_here(pair, step.id, step.params);
      } else {
        fail = step.from ? both(pair, step.id, step.params, *step.from, *step.to)
                         : both_here(pair, step.id, step.params);
      }
      if (!fail.empty()) return fail;
      if (std::string differs = same_reading(pair); !differs.empty()) return "after " + step.id + ": " + differs;
    }
    return "";
  }
};

/// The steps made over `d` with tracking on and over it accepted with
/// tracking off; then the answers compared by their pictures (text, runs'
/// formatting, anchors).
void expect_same(const doc::Document& d, const Case& c) {
  SCOPED_TRACE(c.name);
  Sessions s(d);
  ASSERT_EQ(s.run(c), "");
  if (c.rejects) {
    EXPECT_EQ(rule_broken(s.tracked.doc, s.untracked.doc, resolved(d, false)), "");
  } else {
    EXPECT_EQ(whole_difference(resolved(s.tracked.doc, true), s.untracked.doc), "");
  }
}

/// expect_same, and the same answers once both documents are saved as
/// Word and opened again.
void expect_same_saved(const doc::Document& d, const Case& c) {
  expect_same(d, c);
  SCOPED_TRACE(c.name + ", saved as Word");
  Sessions s(d);
  ASSERT_EQ(s.run(c), "");
  ASSERT_EQ(save_and_reopen(s.pair), "");
  if (c.rejects) {
    EXPECT_EQ(rule_broken(s.tracked.doc, s.untracked.doc, resolved(docx_round_trip(d), false)), "");
  } else {
    EXPECT_EQ(whole_difference(resolved(s.tracked.doc, true), s.untracked.doc), "");
  }
}

doc::Document doc_of(std::vector<doc::Paragraph> paras) {
  doc::Document d;
  d.body.clear();
  for (doc::Paragraph& p : paras) d.body.push_back(doc::para_block(std::move(p)));
  d.revisions = review_test::revisions();
  return d;
}

doc::CharProps bold() {
  doc::CharProps p;
  p.bold = true;
  return p;
}

// "The body of the text." with "body " deleted: a reader sees "The of the
// text.", and a copy of "The of" must not bring "body " back.
TEST(SeenContent, WhatACopyTakesLeavesDeletedTextOut) {
  const doc::Document d =
      doc_of({para({{"The "}, {"body ", del(1)}, {"of the text."}}), para({{"The end."}})});
  const std::vector<Case> cases = {
      {"copy and paste", {at("edit.copy", 0, 0, 6), at("edit.paste", 1, 4, 4)}},
      {"cut and paste", {at("edit.cut", 0, 0, 6), at("edit.paste", 1, 4, 4)}},
      {"the Clipboard pane",
       {at("edit.copy", 0, 0, 6), at("edit.pasteClipboardItem", R"({"index":0})", 1, 4, 4)}},
      {"paste all of the Clipboard pane", {at("edit.copy", 0, 0, 6), at("edit.pasteAllClipboard", 1, 0, 3)}},
      {"a Quick Part",
       {at("insert.quickParts", R"({"save":"Part"})", 0, 0, 6),
        at("insert.quickParts", R"({"insert":"Part"})", 1, 4, 4)}},
      {"a Quick Part over the range it was saved from",
       {at("insert.quickParts", R"({"save":"Part"})", 0, 0, 5),
        at("insert.quickParts", R"({"insert":"Part"})", 0, 0, 5)}},
      {"AutoText",
       {at("insert.autoText", R"({"save":"Auto"})", 0, 0, 6), at("insert.autoText", R"({"insert":"Auto"})", 1, 4, 4)}},
  };
  for (const Case& c : cases) expect_same(d, c);
}

// A paragraph moved under tracking stands twice, deleted where it was: a
// Quick Part saved from the paragraph that took its place is that one's
// text alone.
TEST(SeenContent, AQuickPartFromBesideMovedTextIsWhatAReaderSees) {
  const doc::Document d = doc_of({para({{"Heading"}}), para({{"Body of section two."}}),
                                  para({{"More body of section two."}}), para({{"Last."}})});
  expect_same(d, {"moved down, then a part of the paragraph now before it",
                  {at("para.moveDown", 1, 5, 5), at("insert.quickParts", R"({"save":"Part"})", 1, 0, 5),
                   at("insert.quickParts", R"({"insert":"Part"})", 1, 0, 5)}});
}

// Untracked, a replacement takes the formatting of the first character it
// replaces; tracked, the inserted text must too, whatever stands before it.
TEST(SeenContent, AReplacementTakesTheFormattingOfWhatItReplaces) {
  const std::string the_to_a = R"({"text":"the","with":"a"})";
  const std::vector<std::pair<doc::Document, Case>> cases = {
      {doc_of({para({{"The very end of it all."}})}),
       {"bolded first, at the paragraph's start",
        {at("format.bold", 0, 0, 1), at("edit.replaceAll", the_to_a, 0, 0, 0)}}},
      {doc_of({para({{"In "}, {"the", bold()}, {" end."}})}),
       {"a bold match in the middle", {at("edit.replaceAll", the_to_a, 0, 0, 0)}}},
      {doc_of({para({{"In "}, {"old ", del(1)}, {"the", bold()}, {" end."}})}),
       {"a bold match after deleted text", {at("edit.replaceAll", the_to_a, 0, 0, 0)}}},
      {doc_of({para({{"Then "}, {"t", bold()}, {"he end."}})}),
       {"a bold first character after plain text", {at("edit.replaceAll", the_to_a, 0, 0, 0)}}},
  };
  for (const auto& [d, c] : cases) expect_same(d, c);
}

// A suggestion replaces the finding a reader sees at the selection: a word
// whose deleted part is left out, not the word the stored text spells.
TEST(SeenContent, ASuggestionReplacesTheWordAReaderSees) {
  const std::vector<std::pair<doc::Document, Case>> cases = {
      // "suggested" inserted and "Body " deleted: a reader sees the one
      // word "suggestedof".
      {doc_of({para({{"suggested", ins(0)}, {"Body ", del(1)}, {"of section two."}})}),
       {"a word run together over deleted text",
        {at("review.applySuggestion", R"({"text":"suggested"})", 0, 0, 1)}}},
      // The stored text spells "Teh end" whole, a reader "Tehend".
      {doc_of({para({{"Teh"}, {" ", del(1)}, {"end of it."}})}),
       {"a deleted space between two words", {at("review.applySuggestion", R"({"text":"The"})", 0, 0, 1)}}},
      // The misspelt word ends where deleted text starts.
      {doc_of({para({{"A wrod"}, {" gone", del(1)}, {" here."}})}),
       {"deleted text after the word", {at("review.applySuggestion", R"({"text":"word"})", 0, 3, 4)}}},
  };
  for (const auto& [d, c] : cases) expect_same(d, c);
}

// What the proofing commands show of a finding is its text as a reader
// sees it, and the range they select holds it whole.
TEST(SeenContent, AFindingShowsTheTextAReaderSees) {
  Session s = session_over(doc_of({para({{"suggested", ins(0)}, {"Body ", del(1)}, {"of section two."}})}));
  s.sel = Selection::caret(doc::Pos::body(0, 1));
  auto found = s.run("review.suggestions", params("{}"));
  ASSERT_TRUE(found) << found.error().to_string();
  ASSERT_TRUE(found->is_object());
  EXPECT_EQ(p::str(*found, "text").value_or(""), "suggestedof");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ASSERT_TRUE(s.run("review.spelling", params("{}")));
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 0));
  EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 16));
}

// Text typed after a note reference takes its style and, untracked, runs
// on in the reference's run; converting the notes converts it with the
// reference, whatever revision marks set the two runs apart.
TEST(SeenContent, ConvertingNotesTakesTheTextThatReadsAsTheReferencesRun) {
  Session maker = session_over(doc_of({para({{"A note here."}}), para({{"After."}})}));
  maker.sel = Selection::caret(doc::Pos::body(0, 6));
  ok(maker, "references.footnote", R"({"text":"The note."})");
  const doc::Document d = maker.doc;
  // The reference stands at 6..9 of the first paragraph.
  const std::vector<Case> cases = {
      {"typed after the reference",
       {at("text.insert", R"({"text":"x"})", 0, 9, 9), at("references.convertNotes", R"({"to":"endnote"})", 1, 0, 0)},
       false},
      {"typed before the reference",
       {at("text.insert", R"({"text":"x"})", 0, 6, 6), at("references.convertNotes", R"({"to":"endnote"})", 1, 0, 0)},
       false},
      {"typed after it and bolded",
       {at("text.insert", R"({"text":"xy"})", 0, 9, 9), at("format.bold", 0, 9, 10),
        at("references.convertNotes", R"({"to":"endnote"})", 1, 0, 0)},
       false},
      {"converted there and back",
       {at("text.insert", R"({"text":"x"})", 0, 9, 9), at("references.convertNotes", R"({"to":"endnote"})", 1, 0, 0),
        at("references.convertNotes", R"({"to":"footnote"})", 1, 0, 0)},
       false},
  };
  for (const Case& c : cases) expect_same(d, c);
}

// A paragraph deleted whole under tracking reads as part of the one after
// it, whose properties it takes for the reader while keeping its own for
// rejecting; accepting leaves the deleted one's record in place of both.
// A paragraph command at the heading after it, or the painter over the
// two, must change that record too, and leave each paragraph's recorded
// change its own.
TEST(SeenContent, AParagraphCommandAfterAParagraphDeletedWholeChangesWhatAcceptingLeaves) {
  Session maker = session_over(doc_of({para({{"Intro"}}), para({{"Gone"}}), para({{"Closing"}}), para({{"Item"}})}));
  run_steps(maker,
            {caret(2, 0), R"(para.style={"style":"Heading1"})", range(2, 0, 3, 2), "para.numbering",
             R"(review.trackChanges={"value":true})", caret(1, 1), "select.paragraph", "text.delete"},
            "set-up");
  const doc::Document d = maker.doc;
  ASSERT_EQ(visible(d).size(), 3u);
  // The reader sees "Intro", the heading "Closing" (1) and "Item".
  const std::vector<Case> cases = {
      {"demoted to body text", {at("outline.demoteToBody", 1, 3, 3)}},
      {"given another level", {at("outline.level", R"({"level":2})", 1, 3, 3)}},
      {"demoted a step", {at("para.demote", 1, 3, 3)}},
      {"numbering restarted", {at("para.restartNumbering", 1, 3, 3)}},
      {"a numbering value set", {at("para.setNumberingValue", R"({"value":5})", 1, 3, 3)}},
      {"a list level up with Shift+Tab",
       {at("para.listLevel", R"({"level":2})", 1, 3, 3), at("text.backTab", 1, 3, 3)}},
      {"formatting cleared", {at("format.clear", 1, 3, 3)}},
      {"indented", {at("para.indent", 1, 3, 3)}},
      {"outdented after indenting", {at("para.indent", 1, 3, 3), at("para.outdent", 1, 3, 3)}},
      {"indented from the intro over the heading, then outdented",
       {Step{"para.indent", "{}", Target{0, 2}, Target{1, 3}}, Step{"para.outdent"}}},
      {"the painter over the heading's start",
       {at("format.bold", 1, 0, 5), at("edit.copyFormat", 1, 0, 5), at("edit.pasteFormat", 1, 0, 5)}},
      {"the painter from the intro onto the heading",
       {at("edit.copyFormat", 0, 0, 0), at("edit.pasteFormat", 1, 3, 3)}},
  };
  for (const Case& c : cases) expect_same_saved(d, c);
}

// The word at a caret is the word a reader sees there: not a deleted
// word, nor the stored word that deleted text cuts short. A caret in a
// paragraph deleted whole reads on into the paragraph its break joins.
TEST(SeenContent, TheWordAtACaretIsTheWordAReaderSees) {
  const doc::Pos in_gone = doc::Pos::body(0, 5);  // in "and", deleted
  const doc::Document gone = doc_of({para({{"Math and more.", del(1)}}, del(1)), para({{"Closing words"}}),
                                     para({{"Bold", bold()}})});
  // "ab", a deleted " x", then "yz": a reader sees the word "abyz".
  const doc::Document cut = doc_of({para({{"ab"}, {" x", del(1)}, {"yz and more."}}), para({{"Bold", bold()}})});
  const std::vector<std::pair<const doc::Document*, Case>> cases = {
      {&gone, {"a word selected in a paragraph deleted whole, then bolded",
               {stored_at("select.word", 0, 0, in_gone), Step{"format.bold"}}}},
      {&gone, {"a word selected in a paragraph deleted whole, then typed over",
               {stored_at("select.word", 0, 0, in_gone), Step{"text.insert", R"({"text":"x"})"}}}},
      {&gone, {"the painter onto the word at a caret in a paragraph deleted whole",
               {at("edit.copyFormat", 1, 1, 1), stored_at("edit.pasteFormat", 0, 0, in_gone)}}},
      {&cut, {"bolded at a caret before deleted text inside a word", {at("format.bold", 0, 2, 2)}}},
      {&cut, {"a word selected before deleted text, then bolded", {at("select.word", 0, 2, 2), Step{"format.bold"}}}},
      {&cut, {"the painter onto a word cut by deleted text",
              {at("edit.copyFormat", 1, 1, 1), at("edit.pasteFormat", 0, 2, 2)}}},
      {&cut, {"the word before the caret deleted, deleted text inside it", {at("text.deleteWordBack", 0, 4, 4)}}},
      {&cut, {"the word after the caret deleted, deleted text inside it", {at("text.deleteWordForward", 0, 0, 0)}}},
      {&cut, {"the word after the caret deleted from its middle", {at("text.deleteWordForward", 0, 1, 1)}}},
  };
  for (const auto& [d, c] : cases) expect_same_saved(*d, c);
}

// Update Style to Match Selection redefines the style of the paragraph a
// reader sees at the selection, after the look a reader sees there.
TEST(SeenContent, UpdatingAStyleToMatchTakesTheParagraphAReaderSees) {
  Session maker = session_over(doc_of({para({{"Intro"}}), para({{"Heading"}}), para({{"joined"}})}));
  run_steps(maker,
            {caret(1, 0), R"(para.style={"style":"Heading1"})", R"(review.trackChanges={"value":true})",
             range(1, 7, 2, 0), "text.delete"},
            "set-up");
  const doc::Document d = maker.doc;
  ASSERT_EQ(visible(d).size(), 2u);
  // The reader sees the heading "Headingjoined"; the caret stands in "joined".
  const Case c{"bolded, then its style updated", {at("format.bold", 1, 7, 13), at("styles.updateToMatch", 1, 9, 9)}};
  Sessions s(d);
  ASSERT_EQ(s.run(c), "");
  for (const char* id : {"Heading1", "Normal"}) {
    const doc::Style* u = s.untracked.doc.styles->get(id);
    const doc::Style* t = s.tracked.doc.styles->get(id);
    ASSERT_TRUE(u && t) << id;
    EXPECT_EQ(json::to_compact(t->chr), json::to_compact(u->chr)) << id;
    EXPECT_EQ(json::to_compact(t->para), json::to_compact(u->para)) << id;
  }
  EXPECT_EQ(whole_difference(resolved(s.tracked.doc, true), s.untracked.doc), "");
}

// The thesaurus looks up the word a reader sees at the caret.
TEST(SeenContent, TheThesaurusLooksUpTheWordAReaderSees) {
  Session s = session_over(doc_of({para({{"Math", del(1)}}, del(1)), para({{"old", del(1)}, {"big day"}})}));
  for (const doc::Pos& caret : {doc::Pos::body(1, 3), doc::Pos::body(1, 5), doc::Pos::body(0, 2)}) {
    s.sel = Selection::caret(caret);
    auto found = s.run("review.thesaurus", params("{}"));
    ASSERT_TRUE(found) << found.error().to_string();
    EXPECT_EQ(p::str(*found, "word").value_or(""), "big") << caret.off;
  }
}

// A list the reader sees: "Intro", then the items "A" and "X" joined by
// A's deleted break (the item shows A's properties), "B" and "C"; X is
// no item of its own. Or the items "A", "B" and "C" with a table deleted
// whole between A and B. A command that goes by list membership or by a
// paragraph's own properties must go by the paragraph the reader sees.
TEST(SeenContent, AListCommandGoesByTheItemsAReaderSees) {
  const auto made = [](const Steps& tracked) {
    Session maker = session_over(doc_of({para({{"Intro"}}), para({{"A"}}), para({{"X"}}), para({{"B"}}), para({{"C"}})}));
    run_steps(maker, {range(1, 0, 4, 1), "para.numbering", caret(2, 0), "para.numbering"}, "the list");
    run_steps(maker, tracked, "the tracked edit");
    return maker.doc;
  };
  const doc::Document joined = made({R"(review.trackChanges={"value":true})", range(1, 1, 2, 0), "text.delete"});
  ASSERT_EQ(visible(joined).size(), 4u);
  // X put back in the list, and a table deleted whole put between A and X.
  doc::Document tabled = made({caret(2, 0), "para.numbering"});
  {
    doc::Table t = doc::Table::make(1, 1, 100);
    t.rows[0].props.del = 1;
    doc::BlockList& cell = t.rows[0].cells[0].blocks;
    cell.clear();
    cell.push_back(doc::para_block(para({{"cell", del(1)}})));
    tabled.body.insert(tabled.body.begin() + 2, doc::make_block(doc::Block(std::move(t))));
  }
  ASSERT_EQ(visible(tabled).size(), 5u);
  const std::vector<std::pair<const doc::Document*, Case>> cases = {
      {&joined, {"a numbering value set at the joined item", {at("para.setNumberingValue", R"({"value":5})", 1, 1, 1)}}},
      {&joined, {"indented", {at("para.indent", 1, 1, 1)}}},
      {&joined, {"outdented after indenting", {at("para.indent", 1, 1, 1), at("para.outdent", 1, 1, 1)}}},
      {&joined, {"the definition of the list at the caret read in the joined paragraph", {at("list.get", 1, 2, 2)}}},
      {&tabled, {"a numbering value set before a table deleted whole",
                 {at("para.setNumberingValue", R"({"value":5})", 1, 1, 1)}}},
      {&tabled, {"numbering restarted before a table deleted whole", {at("para.restartNumbering", 1, 1, 1)}}},
  };
  for (const auto& [d, c] : cases) expect_same_saved(*d, c);
}

}  // namespace seen_content
}  // namespace brivel::engine
