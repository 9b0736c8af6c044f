// What answers reach beyond the change list: a note made under tracking is
// answered with its reference (its text is no change the list walks), a
// citation or index entry marked over tracked text takes the text a reader
// sees, and what a Word file adds on its own (the note separators every
// file has, a control's markup, the numbers its parts are read under) does
// not stand between a tracked document and its answers once saved.

#include "harness.h"

#include "doc/object/inline_object.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace inserted_note_test {

using namespace answers;

doc::Document note_test_lines() { return doc::Document::from_text("Hello world\nA second line"); }

// The same steps made untracked and tracked over the same document.
struct NoteTestMade {
  doc::Document original;
  doc::Document untracked;
  doc::Document tracked;
};

NoteTestMade made_both_ways(const doc::Document& d, const Steps& steps) {
  Session u = session_over(d);
  Session t = session_over(d);
  t.doc.settings.track_changes = true;
  const std::string label = steps.empty() ? "" : steps.back();
  run_steps(u, steps, "untracked: " + label);
  run_steps(t, steps, "tracked: " + label);
  return {d, std::move(u.doc), std::move(t.doc)};
}

TEST(InsertedNoteAnswers, ANoteMadeUnderTrackingIsAnsweredWithItsReference) {
  struct Case {
    const char* what;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"a footnote", {caret(0, 5), R"(references.footnote={"text":"A note."})"}},
      {"an endnote", {caret(0, 5), R"(references.endnote={"text":"An end note."})"}},
      {"an empty footnote", {caret(1, 0), R"(references.footnote={"text":""})"}},
      {"a footnote and typing after it",
       {caret(0, 11), R"(references.footnote={"text":"One."})", caret(1, 2), R"(text.insert={"text":"new "})"}},
      {"a footnote in a table's cell",
       {caret(1, 0), R"(insert.table={"rows":1,"cols":2})",
        R"(caret.set={"pos":{"story":"body","path":[1,0,1,0],"off":0}})", R"(text.insert={"text":"Cell"})",
        R"(references.footnote={"text":"In a cell."})"}},
  };
  for (const Case& c : cases) {
    const NoteTestMade m = made_both_ways(note_test_lines(), c.steps);
    for (const Answering how : {Answering::All, Answering::OneByOne, Answering::SelectedWhole}) {
      for (const Saved saved : {Saved::No, Saved::AsWord}) {
        SCOPED_TRACE(testing::Message() << c.what << ", answered " << answering_name(how)
                                        << (saved == Saved::AsWord ? ", saved as Word" : ""));
        EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original, how, saved), "");
      }
    }
  }
}

TEST(InsertedNoteAnswers, ANoteWhoseInsertedReferenceIsDeletedGoesWithItWhenAllIsAnswered) {
  // The reference, inserted under tracking, is gone at once when deleted,
  // and its note with it: answering all finds no note left behind.
  for (const char* note : {"references.footnote", "references.endnote"}) {
    const Steps steps = {caret(0, 5), fmt::format(R"({}={{"text":"Gone."}})", note), caret(0, 5), "text.delete"};
    const NoteTestMade m = made_both_ways(note_test_lines(), steps);
    for (const Saved saved : {Saved::No, Saved::AsWord}) {
      SCOPED_TRACE(testing::Message() << note << (saved == Saved::AsWord ? ", saved as Word" : ""));
      EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original, Answering::All, saved), "");
    }
  }
}

TEST(InsertedNoteAnswers, ANoteOfItsOwnStaysWhenAReferenceIsRejected) {
  // The note was there untracked; its reference pasted under tracking and
  // rejected goes, the note stays, as deleting a reference leaves its note.
  Session s = session_over(note_test_lines());
  run_steps(s, {caret(0, 5), R"(references.footnote={"text":"Kept."})"}, "note");
  const size_t notes = s.doc.parts.size();
  run_steps(s, {"review.trackChanges={\"value\":true}", caret(1, 0), R"(text.insert={"text":"x"})", "review.rejectAll"},
            "reject");
  EXPECT_EQ(s.doc.parts.size(), notes);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::part(s.doc.parts.begin()->first)).find("Kept."), 1u);
}

TEST(InsertedNoteAnswers, MarksTakeTheTextAReaderSees) {
  // "world" deleted under tracking inside the selection: the mark names
  // only what is left to read.
  for (const std::string id : {"references.markCitation", "references.markEntry"}) {
    SCOPED_TRACE(id);
    const doc::Document d = doc::Document::from_text("Smith v. Jones world case");
    const Steps steps = {range(0, 15, 0, 21), "text.delete", range(0, 0, 0, 25), id};
    const NoteTestMade m = made_both_ways(d, steps);
    EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original), "");
    EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original, Answering::All, Saved::AsWord), "");
  }
}

TEST(InsertedNoteAnswers, AFileWithThePlainSeparatorsReadsAsADocumentWithoutItsOwn) {
  Session s = session_over(note_test_lines());
  run_steps(s, {caret(0, 5), R"(references.footnote={"text":"A."})", caret(1, 0), R"(references.endnote={"text":"B."})"},
            "notes");
  const doc::Document read = docx_round_trip(s.doc);
  EXPECT_FALSE(read.footnote_separators.separator);
  EXPECT_FALSE(read.footnote_separators.continuation_separator);
  EXPECT_FALSE(read.endnote_separators.separator);
  EXPECT_FALSE(read.endnote_separators.continuation_separator);
  // A separator of the document's own still goes through.
  doc::Document own = s.doc;
  own.footnote_separators.separator = doc::Document::from_text("***").body;
  const doc::Document kept = docx_round_trip(own);
  ASSERT_TRUE(kept.footnote_separators.separator);
  EXPECT_EQ(kept.footnote_separators.separator->size(), 1u);
}

TEST(InsertedNoteAnswers, AControlsMarkerMarkupWithATrackedChangeIsNotKept) {
  // Bold over a control and its markers under tracking, saved: markup kept
  // from the file would show a change that answering leaves behind.
  Session base = session_over(note_test_lines());
  run_steps(base, {range(0, 0, 0, 5), "developer.richText"}, "control");
  const NoteTestMade m = made_both_ways(base.doc, {range(0, 0, 0, 17), "format.bold"});
  const doc::Document read = docx_round_trip(m.tracked);
  bool found = false;
  for (const doc::InlineObject& o : read.body[0]->para()->objects) {
    if (const auto* start = o.as<doc::InlineObject::ControlStart>()) {
      found = true;
      EXPECT_EQ(start->control->end_pr_xml.find("rPrChange"), std::string::npos) << start->control->end_pr_xml;
      EXPECT_EQ(start->control->rpr_xml.find("rPrChange"), std::string::npos) << start->control->rpr_xml;
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original, Answering::All, Saved::AsWord), "");
}

TEST(InsertedNoteAnswers, ACrossReferenceShowsTheBookmarkAsAReaderSeesIt) {
  Session base = session_over(doc::Document::from_text("Smith v. Jones world case"));
  run_steps(base, {range(0, 0, 0, 20), R"(insert.bookmark={"name":"intro"})"}, "bookmark");
  // "world" (after the bookmark's start marker) deleted under tracking,
  // then a reference to the bookmark at the paragraph's end.
  const NoteTestMade m = made_both_ways(
      base.doc, {range(0, 18, 0, 23), "text.delete", caret(0, 31),
                 R"(insert.crossReference={"to":"bookmark","target":"intro"})"});
  EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original), "");
  EXPECT_EQ(rule_broken(m.tracked, m.untracked, m.original, Answering::All, Saved::AsWord), "");
}

TEST(InsertedNoteAnswers, PartsAreComparedByTheOrderOfTheirNumbers) {
  // A comment added outside tracking and kept by Reject All takes a part
  // number when read back; the text box after it is numbered one on.
  Session s = session_over(note_test_lines());
  run_steps(s, {caret(1, 2), R"(insert.textBox={})"}, "box");
  const doc::Document original = s.doc;
  run_steps(s, {"review.trackChanges={\"value\":true}", range(0, 0, 0, 5), R"(review.newComment={"text":"a remark"})",
                caret(0, 11), R"(text.insert={"text":"!"})"},
            "comment");
  doc::Document rejected = resolved(docx_round_trip(s.doc), false);
  rejected.comments = doc::CommentMap{};
  std::vector<uint32_t> comment_parts;
  for (const auto& [number, part] : rejected.parts) {
    if (part.kind == doc::PartKind::Comment) comment_parts.push_back(number);
  }
  for (const uint32_t number : comment_parts) rejected.parts.mut().erase(number);
  EXPECT_EQ(whole_difference(docx_round_trip(rejected), docx_round_trip(original)), "");
  // A reference to another part still shows.
  doc::Document wrong = docx_round_trip(original);
  wrong.objects_mut([](const doc::InlineObject& o) { return !o.text_boxes().empty(); },
                    [](doc::InlineObject& o) {
                      for (std::optional<uint32_t>* slot : o.text_box_slots()) *slot = 999;
                    });
  EXPECT_NE(whole_difference(wrong, docx_round_trip(original)), "");
}

}  // namespace inserted_note_test
}  // namespace brivel::engine
