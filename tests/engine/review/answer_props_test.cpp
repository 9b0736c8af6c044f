// Tracked edits that used to resolve to another paragraph than the same
// edits untracked: a style, list level, alignment, indent or section break
// lost or taken from the wrong neighbour. Each row is made with tracking
// on and without; Accept All must give the untracked document and Reject
// All the original, property for property, and so must walking the list
// and the tracked document saved as Word and read again. Then rows
// answered by a selection, and a pasted table answered step by step.

#include "harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// A title, two headings with body text under them, a list of two levels,
// a paragraph ending the first section, an indented quote and an empty
// indented paragraph before the last one.
doc::Document report() {
  Session s = session_over(test::document({"Title line", "Fifth level", "Body after the heading.", "Sixth level",
                                           "Body after that.", "First item", "Second item", "Third item",
                                           "Ends the first part.", "Second part", "Quoted and indented.", "",
                                           "Last words."}));
  run_steps(s,
            {caret(0, 0), R"(para.style={"style":"Title"})", caret(1, 0), R"(para.style={"style":"Heading1"})",
             caret(3, 0), R"(para.style={"style":"Heading2"})", range(5, 0, 7, 1), "para.numbering", caret(6, 0),
             R"(para.listLevel={"level":1})", caret(9, 0), R"(para.style={"style":"Heading2"})", range(10, 0, 11, 0),
             R"(para.indents={"left":72})", caret(12, 0)},
            "report");
  doc::SectionProps section = s.doc.last_section;
  section.start = doc::SectionStart::NextPage;
  s.doc.body[8].make_mut().para()->section = section;
  return std::move(s.doc);
}

struct Case {
  const char* name;
  Steps tracked;
  /// The same edits made untracked; empty: the same steps.
  Steps untracked = {};
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"two whole-paragraph deletions leave the next heading its style",
       {caret(1, 0), "select.paragraph", "text.delete", range(2, 0, 3, 0), "text.delete"},
       {caret(1, 0), "select.paragraph", "text.delete", range(1, 0, 2, 0), "text.delete"}},
      {"a deletion across a section's last paragraph takes its break", {range(7, 3, 9, 2), "text.delete"}},
      {"a deletion from a section's last paragraph takes its break", {range(8, 4, 9, 0), "text.delete"}},
      {"a style applied after deleting list items",
       {range(5, 0, 8, 0), "text.delete", range(8, 0, 9, 3), R"(para.style={"style":"Title"})"},
       {range(5, 0, 8, 0), "text.delete", range(5, 0, 6, 3), R"(para.style={"style":"Title"})"}},
      {"an alignment set after a whole-paragraph deletion",
       {caret(4, 0), "select.paragraph", "text.delete", caret(5, 3), R"(para.align={"value":"right"})"},
       {caret(4, 0), "select.paragraph", "text.delete", caret(4, 3), R"(para.align={"value":"right"})"}},
      {"an indent after a whole-paragraph deletion",
       {caret(2, 0), "select.paragraph", "text.delete", caret(3, 3), "para.indent"},
       {caret(2, 0), "select.paragraph", "text.delete", caret(2, 3), "para.indent"}},
      {"a list level after deleting a list item",
       {range(5, 0, 6, 0), "text.delete", caret(6, 2), R"(para.listLevel={"level":2})"},
       {range(5, 0, 6, 0), "text.delete", caret(5, 2), R"(para.listLevel={"level":2})"}},
      {"a deletion from an item's middle keeps its level, one from its start takes the next",
       {range(5, 4, 6, 3), "text.delete", range(7, 0, 8, 2), "text.delete"},
       {range(5, 4, 6, 3), "text.delete", range(6, 0, 7, 2), "text.delete"}},
      {"moving a paragraph up to a section's end", {caret(10, 2), "para.moveUp"}},
      {"moving the last paragraph up past an empty indented one", {caret(12, 0), "para.moveUp"}},
      {"cutting a heading and pasting it above",
       {caret(3, 0), "select.paragraph", "edit.cut", caret(1, 0), "edit.paste"}},
      {"Enter where only deleted text follows gives the next style",
       {range(1, 0, 1, 11), "text.delete", caret(1, 0), "text.newParagraph"}},
      {"Enter in a list item whose text is deleted steps it out a level",
       {range(6, 0, 6, 11), "text.delete", caret(6, 0), "text.newParagraph"}},
      {"Enter in a list item joined by deleted breaks to deleted items before it steps it out a level",
       {range(5, 0, 6, 0), "text.delete", range(4, 0, 6, 11), "text.delete", caret(4, 0), "text.newParagraph"},
       {range(5, 0, 6, 0), "text.delete", range(4, 0, 5, 11), "text.delete", caret(4, 0), "text.newParagraph"}},
      {"deleting a whole paragraph with Delete at an empty paragraph's end",
       {caret(11, 0), "text.delete", caret(11, 0), "para.indent"}},
  };
  return all;
}

TEST(ReviewProps, TrackedEditsResolveWithTheirParagraphProperties) {
  const doc::Document original = report();
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(tracked, c.tracked, "tracked");
    Session untracked = session_over(original);
    run_steps(untracked, c.untracked.empty() ? c.tracked : c.untracked, "untracked");
    ASSERT_FALSE(cmd::review::changes(tracked.doc).empty()) << "nothing recorded";
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original, Answering::OneByOne), "");
  }
}

// A paragraph break split off or filled under tracking, with the formatting
// of runs and breaks compared too: Accept All gives the untracked edit and
// Reject All the break as it was.
TEST(ReviewProps, TrackedEditsResolveWithTheirBreaksFormatting) {
  const Case marks[] = {
      {"a blank page put in after formatting set at the caret",
       {caret(2, 0), R"(format.spacing={"points":2})", "insert.blankPage"}},
      {"a blank page put in before text formatted under tracking",
       {range(2, 0, 2, 4), R"(format.textEffects={"style":"outlined"})", caret(2, 0), "insert.blankPage"}},
      {"Enter inside text made bold under tracking",
       {range(4, 0, 4, 9), "format.bold", caret(4, 4), "text.newParagraph"}},
      {"a break typed into a paragraph whose text is deleted, then sized",
       {range(8, 0, 8, 20), "text.delete", caret(8, 0), "text.columnBreak", range(8, 0, 8, 1),
        R"(format.size={"size":17})"}},
      {"bold set on the text a deleted break joins to deleted text",
       {range(8, 0, 9, 0), "text.delete", range(9, 0, 9, 11), "format.bold"},
       {range(8, 0, 9, 0), "text.delete", range(8, 0, 8, 11), "format.bold"}},
  };
  const doc::Document original = report();
  for (const Case& c : marks) {
    SCOPED_TRACE(c.name);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(tracked, c.tracked, "tracked");
    Session untracked = session_over(original);
    run_steps(untracked, c.untracked.empty() ? c.tracked : c.untracked, "untracked");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "");
  }
}

// A list item at the top level, its break deleted into a paragraph of
// body text: the reader sees one list item, which Promote can't raise, as
// without tracking; the paragraph joined to it is not made a heading.
TEST(ReviewProps, PromoteTakesAParagraphJoinedByADeletedBreakAsPartOfTheOneBefore) {
  for (const bool tracked : {false, true}) {
    SCOPED_TRACE(tracked ? "tracked" : "untracked");
    Session s = session_over(report());
    s.doc.settings.track_changes = tracked;
    run_steps(s, {range(7, 5, 8, 4), "text.delete", caret(7, 2)}, "setup");
    const std::string before = full_shape(s.doc);
    EXPECT_FALSE(s.run("para.promote", params("{}")));
    EXPECT_EQ(full_shape(s.doc), before);
  }
}

// An empty paragraph before a table deleted, and the table's only row:
// in either order, what is left is the paragraph after the table, with
// its properties.
TEST(ReviewProps, AnEmptyParagraphAndTheTableAfterItLeaveTheParagraphAfterBoth) {
  const doc::Document original = read_docx(data_bytes("empty_around_table.docx"));
  ASSERT_TRUE(original.body.size() > 4 && original.body[2]->is_table() && original.body[3]->is_para());
  const Steps delete_para = {caret(1, 0), "text.delete"};
  const std::string in_table = R"(select.text={"text":"t1a"})";
  for (const bool paragraph_first : {true, false}) {
    SCOPED_TRACE(paragraph_first ? "the paragraph first" : "the row first");
    Steps steps = {caret(3, 0), R"(para.align={"value":"justify"})"};
    if (paragraph_first) steps.insert(steps.end(), delete_para.begin(), delete_para.end());
    steps.push_back(in_table);
    steps.push_back("table.deleteRow");
    if (!paragraph_first) steps.insert(steps.end(), delete_para.begin(), delete_para.end());
    Session untracked = session_over(original);
    run_steps(untracked, steps, "untracked");
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(tracked, steps, "tracked");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "");
  }
}

// Everything selected and deleted under tracking: one deletion, and the
// paragraph properties it records for the paragraph left. The document
// selected whole again is answered whole, those records with the
// deletion, as Accept All and Reject All answer it; so is the deletion
// alone, walked to, with what it recorded inside its range.
TEST(ReviewProps, TheDocumentSelectedWholeAnswersWhatItsDeletionRecorded) {
  const doc::Document original = report();
  Session untracked = session_over(original);
  run_steps(untracked, {"select.all", "text.delete"}, "untracked");
  Session tracked = session_over(original);
  tracked.doc.settings.track_changes = true;
  run_steps(tracked, {"select.all", "text.delete"}, "tracked");
  ASSERT_NE(changes_text(tracked).find("format"), std::string::npos) << changes_text(tracked);
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    Session whole = session_over(tracked.doc);
    run_steps(whole, {"select.all", accept ? "review.accept" : "review.reject"}, "answer");
    EXPECT_EQ(changes_text(whole), "");
  }
  for (const Answering how : {Answering::All, Answering::OneByOne, Answering::SelectedWhole}) {
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original, how), "");
  }
}

// ------------------------------------------------------------ rows

size_t rows_of_first_table(const doc::Document& d) {
  for (const auto& block : d.body) {
    if (const doc::Table* t = block->table()) return t->rows.size();
  }
  return 0;
}

TEST(ReviewRows, ASelectionAnswersTheRowsItReaches) {
  const doc::Document original = read_docx(data_bytes("table.docx"));
  const size_t rows = rows_of_first_table(original);
  ASSERT_EQ(rows, 3u);
  struct Row {
    const char* name;
    const char* edit;
    Steps answer;
    /// The table's rows once the selection is answered and every change
    /// left accepted.
    size_t after;
  };
  const std::vector<Row> table = {
      {"deleted row, the document rejected", "table.deleteRow", {"select.all", "review.reject"}, 3},
      {"deleted row, the document accepted", "table.deleteRow", {"select.all", "review.accept"}, 2},
      {"deleted row, a word in it rejected", "table.deleteRow", {R"(select.text={"text":"r1c1"})", "review.reject"}, 3},
      {"deleted row, a word in it accepted", "table.deleteRow", {R"(select.text={"text":"r1c1"})", "review.accept"}, 2},
      {"inserted row, the document rejected", "table.insertRowBelow", {"select.all", "review.reject"}, 3},
      {"inserted row, the document accepted", "table.insertRowBelow", {"select.all", "review.accept"}, 4},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    Session s = session_over(original);
    s.doc.settings.track_changes = true;
    run_steps(s, {R"(select.text={"text":"r1c1"})", row.edit}, "edit");
    run_steps(s, row.answer, "answer");
    // Nothing of the row's change is left for a later answer to undo.
    EXPECT_EQ(changes_text(s), "");
    EXPECT_EQ(rows_of_first_table(resolved(s.doc, true)), row.after);
    EXPECT_EQ(rows_of_first_table(resolved(s.doc, false)), row.after);
  }
}

// ------------------------------------------------------------ walking

// A table holding a table, pasted under tracking into the middle of a
// paragraph: one change, which walking answers as Accept All and Reject
// All do; the paragraph it split is whole again once rejected.
TEST(ReviewWalk, APastedTableHoldingATableIsOneChange) {
  Session setup = session_over(read_docx(data_bytes("table.docx")));
  // A copy of the table pasted into one of its cells, untracked.
  run_steps(setup,
            {R"(select.text={"text":"r1c1"})", "table.selectTable", "edit.copy", R"(select.text={"text":"r2c1"})",
             "edit.paste"},
            "setup");
  const doc::Document original = std::move(setup.doc);
  Session s = session_over(original);
  s.doc.settings.track_changes = true;
  run_steps(s, {R"(select.text={"text":"r0c0"})", "table.selectTable", "edit.copy", caret(1, 6), "edit.paste"},
            "paste");
  EXPECT_EQ(cmd::review::changes(s.doc).size(), 1u) << changes_text(s);
  Session untracked = session_over(original);
  run_steps(untracked, {R"(select.text={"text":"r0c0"})", "table.selectTable", "edit.copy", caret(1, 6), "edit.paste"},
            "untracked paste");
  EXPECT_EQ(rule_broken(s.doc, untracked.doc, original), "");
  EXPECT_EQ(rule_broken(s.doc, untracked.doc, original, Answering::OneByOne), "");
}

}  // namespace
}  // namespace brivel::engine
