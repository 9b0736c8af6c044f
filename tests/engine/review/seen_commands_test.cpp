// Commands that read what a reader sees of a tracked document: AutoFormat's
// lists and lines, selecting a sentence or a paragraph that a deleted break
// joins, and comparing documents that hold notes. Each tracked edit is held
// to the untracked one and to the original, compared whole.
#include "harness.h"

#include "doc/object/inline_object.h"
#include "engine/io/io.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

constexpr std::string_view TRACK = R"(review.trackChanges={"value":true})";

// The list definition and the list style AutoFormat adds: the edit itself
// is told by a paragraph's list and style.
constexpr std::string_view LIST_DEFINITIONS[] = {"numbering", "styles"};

struct Case {
  std::string name;
  Steps before;  // made untracked: the original
  Steps edit;    // made once tracked, once untracked
};

TEST(SeenCommands, AutoFormatUnderTrackingResolvesToTheUntrackedEdit) {
  const Steps intro = {R"(text.insert={"text":"Intro"})", "text.newParagraph"};
  const Steps table = {R"(text.insert={"text":"Above"})", "text.newParagraph", R"(insert.table={"rows":1,"cols":1})"};
  const std::vector<Case> cases = {
      {"a numbered list typed", intro,
       {R"(text.insert={"text":"1."})", R"(text.insert={"text":" "})", R"(text.insert={"text":"item"})"}},
      {"a bulleted list typed after untracked text", {R"(text.insert={"text":"Intro"})", "text.newParagraph",
                                                      R"(text.insert={"text":"*"})"},
       {R"(text.insert={"text":" "})", R"(text.insert={"text":"item"})"}},
      {"a list typed after a deleted break", {R"(text.insert={"text":"Intro"})"},
       {"text.newParagraph", caret(0, 5), "text.delete", caret(1, 0), R"(text.insert={"text":"1."})",
        R"(text.insert={"text":" "})"}},
      {"a line typed", {R"(text.insert={"text":"Above"})", "text.newParagraph"},
       {R"(text.insert={"text":"---"})", "text.newParagraph"}},
      {"a line typed after a table deleted whole", table,
       {caret("1,0,0,0", 0), "table.deleteTable", caret(2, 0), R"(text.insert={"text":"---"})", "text.newParagraph"}},
      {"a line typed first in the document", {}, {R"(text.insert={"text":"==="})", "text.newParagraph"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session original = session_over(test::document({""}));
    run_steps(original, c.before, "before");
    Session untracked = session_over(original.doc);
    untracked.sel = original.sel;
    run_steps(untracked, c.edit, "untracked");
    Session tracked = session_over(original.doc);
    tracked.sel = original.sel;
    run_steps(tracked, {std::string(TRACK)}, "tracking");
    run_steps(tracked, c.edit, "tracked");
    ASSERT_NE(whole_difference(untracked.doc, original.doc, LIST_DEFINITIONS), "") << "the edit changes nothing";
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original.doc), "");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original.doc, Answering::OneByOne), "");
  }
}

// A REF or PAGEREF field reads the bookmark a reader sees: one whose text
// the selection it replaces takes whole, break and all, is deleted with
// it, and the field keeps the result it was given, as untracked; one
// deleted earlier is no bookmark either.
TEST(SeenCommands, ReferenceFieldsReadOnlyBookmarksAReaderSees) {
  const Steps bookmarked = {R"(text.insert={"text":"Title"})", "text.newParagraph",
                            R"(text.insert={"text":"Introduction"})", "text.newParagraph",
                            R"(text.insert={"text":"Body words."})", R"(select.text={"text":"Introduction"})",
                            R"(insert.bookmark={"name":"intro"})"};
  const std::string ref = R"(insert.field={"instr":"REF intro \\h","result":"1"})";
  const std::string pageref = R"(insert.field={"instr":"PAGEREF intro","result":"9"})";
  const std::vector<Case> cases = {
      {"over the bookmark into the next paragraph", bookmarked, {range(1, 0, 2, 0), ref}},
      {"from the paragraph before over the bookmark", bookmarked, {range(0, 2, 2, 4), ref}},
      {"a page reference over the bookmark", bookmarked, {range(1, 0, 2, 0), pageref}},
      {"after the bookmark's paragraph was deleted", bookmarked,
       {range(1, 0, 2, 0), "text.delete", caret(0, 5), ref}},
      {"beside a bookmark left whole", bookmarked, {range(2, 2, 2, 6), ref}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session original = session_over(test::document({""}));
    run_steps(original, c.before, "before");
    Session untracked = session_over(original.doc);
    untracked.sel = original.sel;
    run_steps(untracked, c.edit, "untracked");
    Session tracked = session_over(original.doc);
    tracked.sel = original.sel;
    run_steps(tracked, {std::string(TRACK)}, "tracking");
    run_steps(tracked, c.edit, "tracked");
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original.doc), "");
  }
}

TEST(SeenCommands, SentenceAndParagraphTakeWhatADeletedBreakJoins) {
  // "first bullet" runs on into "second bullet. Third." once its break is
  // deleted: the reader sees one paragraph, whose first sentence starts in
  // the first paragraph and ends in the second.
  Session s = session_over(test::document({"first bullet", "second bullet. Third."}));
  run_steps(s, {std::string(TRACK), caret(0, 12), "text.delete"}, "deleting the break");
  struct Selects {
    std::string id;
    std::string from;
    std::string want;
  };
  const Selects selects[] = {
      {"select.paragraph", caret(1, 2), "0@0-1@21"},
      {"select.paragraph", caret(0, 3), "0@0-1@21"},
      {"select.sentence", caret(1, 2), "0@0-1@15"},
      {"select.sentence", caret(0, 3), "0@0-1@15"},
      {"select.sentence", caret(1, 17), "1@15-1@21"},
  };
  for (const Selects& c : selects) {
    SCOPED_TRACE(c.id + " from " + c.from);
    run_steps(s, {c.from, c.id}, "selecting");
    EXPECT_EQ(sel_text(s), c.want);
  }
  // Without the deleted break each paragraph is its own.
  Session plain = session_over(test::document({"first bullet", "second bullet. Third."}));
  run_steps(plain, {caret(1, 2), "select.paragraph"}, "selecting");
  EXPECT_EQ(sel_text(plain), "1@0-1@21");
}

// The text of the note a note reference names, or "?" when it names none.
std::string note_of(const doc::Document& d, const doc::InlineObject& o) {
  const auto* ref = o.as<doc::InlineObject::NoteRef>();
  if (!ref) return "";
  const auto part = d.parts.find(ref->id);
  if (part == d.parts.end() || part->second.blocks.empty()) return "?";
  const doc::Paragraph* p = part->second.blocks[part->second.blocks.size() - 1]->para();
  if (!p) return "?";
  // The note's text after its own mark and the space behind it.
  const std::string text = p->plain_text();
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

// The notes the body's references name, in reading order, joined by "|".
std::string notes_named(const doc::Document& d) {
  std::string out;
  for (const auto& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (!p) continue;
    for (const doc::InlineObject& o : p->objects) {
      if (!o.as<doc::InlineObject::NoteRef>()) continue;
      if (!out.empty()) out += "|";
      out += note_of(d, o);
    }
  }
  return out;
}

TEST(SeenCommands, CompareKeepsTheNotesEachReferenceNames) {
  const ::brivel::test::TempDir dir("brivel-compare-notes");
  Session a = session_over(test::document({"One here.", "Two here.", "Three here."}));
  run_steps(a,
            {caret(0, 3), R"(references.footnote={"text":"first note"})", caret(2, 5),
             R"(references.footnote={"text":"second note"})"},
            "notes");
  ASSERT_EQ(notes_named(a.doc), "first note|second note");
  // The revised document lacks the paragraph with the first note.
  Session b = session_over(a.doc);
  run_steps(b, {range(0, 0, 1, 0), "text.delete"}, "revising");
  ASSERT_EQ(notes_named(b.doc), "second note");
  const std::string revised = (dir.path() / "revised.json").string();
  ASSERT_TRUE(io::save_path(revised, b.doc));

  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    Session s = session_over(a.doc);
    run_steps(s, {R"(review.compare={"path":")" + revised + R"("})", accept ? "review.acceptAll" : "review.rejectAll"},
              "comparing");
    EXPECT_EQ(notes_named(s.doc), accept ? "second note" : "first note|second note");
  }
}

}  // namespace
}  // namespace brivel::engine
