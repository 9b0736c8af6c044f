// A block-level content control holds whole paragraphs, and an edit at its
// edge leaves it so, with tracking on or off: a deletion that runs out of
// the control or into it keeps the break at its edge, Delete and
// Backspace do not join a paragraph across it, a paste over such a range
// keeps the control around whole paragraphs, paragraphs pasted in front
// of it go before it, and what a paste or an inserted table would leave
// in front of its start goes inside it. Under tracking the
// edits are recorded, so that Accept All gives the untracked edit and
// Reject All the original.

#include "harness.h"

#include "doc/document/control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// "Before text." | a rich-text control around "Inside the control." |
// "After text.". The control's paragraph is its start anchor, 19 bytes of
// text and its end anchor: 25 bytes.
// With `last`, "Last words." follows.
doc::Document fixture(bool last = false) {
  Session s = session_over(last ? test::document({"Before text.", "Inside the control.", "After text.", "Last words."})
                                : test::document({"Before text.", "Inside the control.", "After text."}));
  select(s, 1, 0, 1, 19);
  ok(s, "developer.richText");
  return std::move(s.doc);
}

// Empty when every block-level control of the body starts a paragraph
// and ends one, else the first that does not.
std::string blocks_whole(const doc::Document& d) {
  size_t blocks = 0;
  for (const doc::ControlRange& range : d.control_ranges(doc::StoryRef::body())) {
    if (!range.control.block) continue;
    ++blocks;
    const doc::Paragraph* last = d.para(range.end.story, range.end.path);
    if (range.start.off != 0 || !last || range.end.off + doc::OBJECT_ANCHOR.size() != last->text.size()) {
      return "a block-level control starts or ends inside a paragraph at " + pos_text(range.start);
    }
  }
  return blocks == 1 ? "" : "the control is no longer block-level";
}

TEST(BlockControlEdges, EditsAtTheEdgeKeepTheControlAroundWholeParagraphs) {
  struct Case {
    const char* what;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"a deletion out of the control", {range(1, 10, 2, 5), "text.delete"}},
      {"a deletion out of the control, made backwards", {range(2, 5, 1, 10), "text.delete"}},
      {"a deletion into the control", {range(0, 6, 1, 9), "text.delete"}},
      {"a deletion out of the control, then typing",
       {range(1, 10, 2, 5), "text.delete", R"(text.insert={"text":"typed"})"}},
      {"Delete at the end of the control's paragraph", {caret(1, 25), "text.delete"}},
      {"Backspace after the control", {caret(2, 0), "text.backspace"}},
      {"Backspace before the control", {caret(1, 0), "text.backspace"}},
      {"a copy out of the control pasted over itself", {range(1, 10, 2, 5), "edit.copy", "edit.paste"}},
  };
  const doc::Document original = fixture();
  ASSERT_EQ(blocks_whole(original), "");
  for (const Case& c : cases) {
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, c.steps, c.what);
    run_steps(tracked, c.steps, c.what);
    EXPECT_EQ(blocks_whole(untracked.doc), "") << c.what;
    EXPECT_EQ(blocks_whole(resolved(tracked.doc, true)), "") << c.what << ", tracked and accepted";
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "") << c.what;
  }
}

// A paragraph cut from after the control and pasted with the caret in
// front of it goes before the control, which keeps what it held; tracked,
// that holds once saved as Word and read again too, where a paragraph
// inserted inside the control would read as one inserted with it.
TEST(BlockControlEdges, ParagraphsPastedInFrontOfTheControlGoBeforeIt) {
  const Steps steps = {caret(2, 0), "select.paragraph", "edit.cut", caret(1, 0), "edit.paste"};
  const doc::Document original = fixture(true);
  Session untracked = session_over(original);
  Session tracked = session_over(original);
  tracked.doc.settings.track_changes = true;
  run_steps(untracked, steps, "untracked");
  run_steps(tracked, steps, "tracked");
  ASSERT_GE(untracked.doc.body.size(), 3u);
  EXPECT_EQ(untracked.doc.body[1]->para()->plain_text(), "After text.");
  EXPECT_EQ(blocks_whole(untracked.doc), "");
  EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "");
}

// Content pasted or inserted at the start of the control, over its start
// or just before it (and pasted at its end) leaves the control around
// whole paragraphs, with tracking on or off: a last pasted line that
// would stand in front of the control's start goes in where typing does,
// inside it. Tracked, Accept All gives the untracked edit and Reject All
// the original, also once all three are saved as Word and read again,
// where nothing would record that a control made inline had been around
// whole paragraphs.
TEST(BlockControlEdges, ContentPutAtTheControlsStartKeepsItAroundWholeParagraphs) {
  const std::string lines = R"(edit.paste={"text":"one\ntwo"})";
  const std::string word = R"(edit.paste={"text":"word"})";
  const std::string table = R"(insert.table={"rows":1,"cols":2})";
  struct Case {
    const char* what;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"two lines pasted in front of the control's start", {caret(1, 0), lines}},
      {"two lines pasted just after the control's start", {caret(1, 3), lines}},
      {"two lines pasted over the control's start", {range(0, 6, 1, 9), lines}},
      {"two lines pasted over the start of the control's paragraph", {range(1, 0, 1, 9), lines}},
      {"two lines pasted at the end of the paragraph before", {caret(0, 12), lines}},
      {"two lines pasted after the control's end", {caret(1, 25), lines}},
      {"two lines pasted over the control's end", {range(1, 9, 2, 5), lines}},
      {"a word pasted over the start of the control's paragraph", {range(1, 0, 1, 9), word}},
      {"paragraphs copied and pasted in front of the control's start",
       {range(0, 0, 1, 0), "edit.copy", caret(1, 0), "edit.paste"}},
      {"a table in front of the control's start", {caret(1, 0), table}},
      {"a table just after the control's start", {caret(1, 3), table}},
      {"a table over the control's start", {range(0, 6, 1, 9), table}},
      {"a table over the start of the control's paragraph", {range(1, 0, 1, 9), table}},
      {"a table at the end of the paragraph before", {caret(0, 12), table}},
      {"a blank page in front of the control's start", {caret(1, 0), "insert.blankPage"}},
      {"a quick table in front of the control's start", {caret(1, 0), R"(table.quick={"kind":"matrix"})"}},
  };
  const doc::Document original = fixture();
  for (const Case& c : cases) {
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, c.steps, c.what);
    run_steps(tracked, c.steps, c.what);
    EXPECT_EQ(blocks_whole(untracked.doc), "") << c.what;
    EXPECT_EQ(blocks_whole(docx_round_trip(untracked.doc)), "") << c.what << ", saved as Word and read again";
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "") << c.what;
  }
}

// Under tracking the edge is where a reader sees it: a control whose
// anchors a deletion marked is gone for the reader, and paragraphs deleted
// whole in front of a control leave its start right after the paragraph
// before them.
TEST(BlockControlEdges, DeleteAndBackspaceMeetTheEdgeAReaderSees) {
  Session made = session_over(test::document({"Before text.", "Middle text.", "Inside the control.", "After text."}));
  select(made, 2, 0, 2, 19);
  ok(made, "developer.richText");
  const doc::Document original = std::move(made.doc);
  struct Case {
    const char* what;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"Backspace at the control after deleting the paragraph before it whole",
       {range(1, 0, 2, 0), "text.delete", "text.backspace"}},
      {"Delete before the control after deleting the paragraph before it whole",
       {range(1, 0, 2, 0), "text.delete", caret(0, 12), "text.delete"}},
      {"Backspace where a deleted control stood", {range(2, 0, 2, 25), "text.delete", "text.backspace"}},
      {"Delete before a deleted control", {range(2, 0, 2, 25), "text.delete", caret(1, 12), "text.delete"}},
  };
  for (const Case& c : cases) {
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, c.steps, c.what);
    run_steps(tracked, c.steps, c.what);
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "") << c.what;
  }
}

}  // namespace
}  // namespace brivel::engine
