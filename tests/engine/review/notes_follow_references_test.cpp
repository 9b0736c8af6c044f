// A note goes with its reference: whatever deletes the reference deletes
// the note (at once untracked or when the reference was the user's own
// tracked insertion, once accepted when the deletion is tracked), undo
// brings it back as it was, and a reference cut or copied takes its note
// along, each paste giving the pasted reference a new note of its own.

#include "harness.h"

#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

namespace brivel::engine {
namespace notes_follow_test {

using namespace answers;

// "Hello world" with a footnote after "Hello" (its reference the bytes
// 5..8), then a line, then a table of two rows whose first cell holds an
// endnote after "Cell" (bytes 4..7).
const Steps SETUP = {
    caret(0, 5),
    R"(references.footnote={"text":"The note."})",
    caret(1, 13),
    R"(text.newParagraph)",
    R"(insert.table={"rows":2,"cols":2})",
    caret("2,0,0,0", 0),
    R"(text.insert={"text":"Cell"})",
    R"(references.endnote={"text":"In a cell."})",
};

doc::Document lines() { return doc::Document::from_text("Hello world\nA second line"); }

// The notes of the document by the text they hold, each with the
// references that name it from outside it.
struct NoteSeen {
  std::string text;
  size_t references = 0;
  friend bool operator==(const NoteSeen&, const NoteSeen&) = default;
};

std::map<uint32_t, NoteSeen> notes_of(const doc::Document& d) {
  std::map<uint32_t, NoteSeen> out;
  for (const auto& [id, part] : d.parts) {
    if (part.kind == doc::PartKind::Footnote || part.kind == doc::PartKind::Endnote) {
      out[id].text = d.plain_text(doc::StoryRef::part(id));
    }
  }
  for (const doc::StoryRef story : d.story_refs()) {
    for (const doc::Path& path : d.para_paths(story)) {
      const doc::Paragraph* p = d.para(story, path);
      if (!p) continue;
      for (const doc::InlineObject& o : p->objects) {
        const auto* ref = o.as<doc::InlineObject::NoteRef>();
        if (ref && (story.is_body() || story.id != ref->id)) out[ref->id].references += 1;
      }
    }
  }
  return out;
}

std::string texts_of(const doc::Document& d) {
  std::string out;
  for (const auto& [id, seen] : notes_of(d)) out += fmt::format("{}: {:?} x{}; ", id, seen.text, seen.references);
  return out;
}

// Each way a command deletes the footnote's reference (or the table row
// holding the endnote's): the note that is left, by its text.
struct Deletion {
  const char* what;
  Steps steps;
  const char* gone;  // the text of the note that goes
};

const std::vector<Deletion> DELETIONS = {
    {"Delete before it", {caret(0, 5), "text.delete"}, " The note."},
    {"Backspace after it", {caret(0, 8), "text.backspace"}, " The note."},
    {"a selection deleted", {range(0, 3, 0, 10), "text.delete"}, " The note."},
    {"Delete Previous Word", {caret(0, 8), "text.deleteWordBack"}, " The note."},
    {"typing over a selection", {range(0, 3, 0, 10), R"(text.insert={"text":"X"})"}, " The note."},
    {"a cut", {range(0, 3, 0, 10), "edit.cut"}, " The note."},
    {"a paste over a selection", {range(1, 0, 1, 1), "edit.copy", range(0, 3, 0, 10), "edit.paste"}, " The note."},
    {"a replacement", {caret(0, 0), R"(edit.replaceAll={"text":"lo. w","with":"X","regex":true})"}, " The note."},
    {"paragraphs deleted whole", {range(0, 0, 1, 0), "text.delete"}, " The note."},
    {"a row deleted", {caret("2,0,0,0", 2), "table.deleteRow"}, " In a cell."},
    {"a table deleted", {caret("2,1,1,0", 0), "table.deleteTable"}, " In a cell."},
};

// The notes of `before` but the one whose text is `gone`.
std::map<std::string, size_t> left_of(const doc::Document& before, const std::string& gone) {
  std::map<std::string, size_t> out;
  for (const auto& [id, seen] : notes_of(before)) {
    if (seen.text != gone) out[seen.text] += seen.references;
  }
  return out;
}

std::map<std::string, size_t> by_text(const doc::Document& d) {
  std::map<std::string, size_t> out;
  for (const auto& [id, seen] : notes_of(d)) out[seen.text] += seen.references;
  return out;
}

TEST(NotesFollowReferences, DeletingAReferenceDeletesItsNoteAndUndoBringsItBack) {
  for (const Deletion& c : DELETIONS) {
    SCOPED_TRACE(c.what);
    Session s = session_over(lines());
    run_steps(s, SETUP, "setup");
    const doc::Document before = s.doc;
    ASSERT_EQ(notes_of(before).size(), 2u) << texts_of(before);
    run_steps(s, c.steps, c.what);
    const doc::Document after = s.doc;
    EXPECT_EQ(by_text(after), left_of(before, c.gone)) << texts_of(after);
    // Saved and read again, the document holds what it held.
    EXPECT_EQ(by_text(docx_round_trip(after)), by_text(after));

    // Undo gives the note back as it was, redo takes it again.
    while (s.doc != before && s.run("edit.undo", params("{}"))->get("undone")->bool_value()) {
    }
    EXPECT_TRUE(s.doc == before) << whole_difference(s.doc, before);
    while (s.doc != after && s.run("edit.redo", params("{}"))->get("redone")->bool_value()) {
    }
    EXPECT_TRUE(s.doc == after) << whole_difference(s.doc, after);
  }
}

TEST(NotesFollowReferences, ATrackedDeletionKeepsTheNoteUntilItIsAnswered) {
  // The notes are someone's own text before tracking starts: a tracked
  // deletion of a reference leaves the note, which accepting takes away as
  // the untracked deletion does, and rejecting keeps.
  Session base = session_over(lines());
  run_steps(base, SETUP, "setup");
  for (const Deletion& c : DELETIONS) {
    Session u = session_over(base.doc);
    Session t = session_over(base.doc);
    t.doc.settings.track_changes = true;
    run_steps(t, c.steps, c.what);
    run_steps(u, c.steps, c.what);
    EXPECT_EQ(by_text(t.doc), by_text(base.doc)) << c.what << ": " << texts_of(t.doc);
    for (const Answering how : {Answering::All, Answering::OneByOne, Answering::SelectedWhole}) {
      SCOPED_TRACE(testing::Message() << c.what << ", answered " << answering_name(how));
      EXPECT_EQ(rule_broken(t.doc, u.doc, base.doc, how), "");
    }
    EXPECT_EQ(rule_broken(t.doc, u.doc, base.doc, Answering::All, Saved::AsWord), "") << c.what;
  }
}

TEST(NotesFollowReferences, DeletingAReferenceMadeUnderTrackingDeletesItsNoteAtOnce) {
  // Made under tracking, the reference is the user's own insertion: its
  // deletion removes it outright, and its note with it, so no answer has
  // an empty note left to find.
  for (const Deletion& c : DELETIONS) {
    Session u = session_over(lines());
    Session t = session_over(lines());
    t.doc.settings.track_changes = true;
    Steps steps = SETUP;
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    run_steps(t, steps, c.what);
    run_steps(u, steps, c.what);
    EXPECT_EQ(by_text(t.doc), by_text(u.doc)) << c.what << ": " << texts_of(t.doc);
    for (const Answering how : {Answering::All, Answering::OneByOne, Answering::SelectedWhole}) {
      SCOPED_TRACE(testing::Message() << c.what << ", answered " << answering_name(how));
      EXPECT_EQ(rule_broken(t.doc, u.doc, lines(), how), "");
    }
    EXPECT_EQ(rule_broken(t.doc, u.doc, lines(), Answering::All, Saved::AsWord), "") << c.what;
  }
}

TEST(NotesFollowReferences, APastedReferenceGetsANoteOfItsOwn) {
  struct Case {
    const char* what;
    Steps steps;
    std::map<std::string, size_t> notes;  // by text: how many references
  };
  const std::vector<Case> cases = {
      {"cut and pasted", {range(0, 3, 0, 10), "edit.cut", caret(1, 0), "edit.paste"}, {{" The note.", 1}, {" In a cell.", 1}}},
      {"cut and pasted twice",
       {range(0, 3, 0, 10), "edit.cut", caret(1, 0), "edit.paste", "edit.paste"},
       {{" The note.", 2}, {" In a cell.", 1}}},
      {"copied and pasted", {range(0, 3, 0, 10), "edit.copy", caret(1, 0), "edit.paste"}, {{" The note.", 2}, {" In a cell.", 1}}},
      {"copied from the table into the text",
       {range("2,0,0,0", 0, "2,0,0,0", 7), "edit.copy", caret(0, 0), "edit.paste"},
       {{" The note.", 1}, {" In a cell.", 2}}},
      {"pasted from the Clipboard pane",
       {range(0, 3, 0, 10), "edit.cut", caret(1, 0), R"(edit.pasteClipboardItem={"index":0})"},
       {{" The note.", 1}, {" In a cell.", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s = session_over(lines());
    run_steps(s, SETUP, "setup");
    const doc::Document before = s.doc;
    run_steps(s, c.steps, c.what);
    // Every note is named by exactly one reference, its own mark by its id.
    for (const auto& [id, seen] : notes_of(s.doc)) {
      EXPECT_EQ(seen.references, 1u) << texts_of(s.doc);
      const doc::Paragraph* first = s.doc.para(doc::StoryRef::part(id), doc::Path({0}));
      ASSERT_NE(first, nullptr);
      ASSERT_FALSE(first->objects.empty());
      const auto* own = first->objects.front().as<doc::InlineObject::NoteRef>();
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->id, id);
    }
    EXPECT_EQ(by_text(s.doc), c.notes) << texts_of(s.doc);
    EXPECT_EQ(by_text(docx_round_trip(s.doc)), c.notes);
    while (s.doc != before && s.run("edit.undo", params("{}"))->get("undone")->bool_value()) {
    }
    EXPECT_TRUE(s.doc == before) << whole_difference(s.doc, before);

    // Under tracking the same steps answer as their untracked twin.
    Session u = session_over(before);
    Session t = session_over(before);
    t.doc.settings.track_changes = true;
    run_steps(u, c.steps, c.what);
    run_steps(t, c.steps, c.what);
    for (const Answering how : {Answering::All, Answering::OneByOne}) {
      SCOPED_TRACE(answering_name(how));
      EXPECT_EQ(rule_broken(t.doc, u.doc, before, how), "");
    }
    EXPECT_EQ(rule_broken(t.doc, u.doc, before, Answering::All, Saved::AsWord), "");
  }
}

TEST(NotesFollowReferences, ANoteNothingReferredToStays) {
  // A file may hold a note no reference names (a Word file's notes part
  // read whole); an edit elsewhere leaves it, and a save as Word, which
  // has no place for it, says that it leaves it out.
  Session s = session_over(lines());
  run_steps(s, SETUP, "setup");
  doc::Document loose = s.doc;
  auto para = loose.para_mut(doc::StoryRef::body(), doc::Path({0}));
  ASSERT_TRUE(para);
  ASSERT_TRUE((*para)->delete_range(5, 8));
  Session edited = session_over(loose);
  run_steps(edited, {caret(1, 0), R"(text.insert={"text":"More "})", range(1, 0, 1, 4), "text.delete"}, "edits");
  EXPECT_EQ(by_text(edited.doc), by_text(loose)) << texts_of(edited.doc);
  EXPECT_EQ(by_text(edited.doc).count(" The note."), 1u);
  docx::write::WriteReport report;
  ASSERT_TRUE(docx::write::write_as(edited.doc, docx::Flavor::Document, &report));
  EXPECT_EQ(report.warnings, std::vector<std::string>{"docx: left out 1 note that no reference names"});
  docx::write::WriteReport named;
  ASSERT_TRUE(docx::write::write_as(s.doc, docx::Flavor::Document, &named));
  EXPECT_TRUE(named.warnings.empty()) << named.warnings.front();
}

}  // namespace notes_follow_test
}  // namespace brivel::engine
