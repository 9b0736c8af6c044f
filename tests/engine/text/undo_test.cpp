// Every command of the text module that changes the document, undone, gives
// back the document file byte for byte and the selection.

#include "text_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace text_test;

// Runs the text commands on one fixed document, undoes them, and compares the serialized file and
// the selection with those taken before. Each case gives a command, its parameters and the two
// ends of the selection, caret first, although Selection takes the anchor first. The positions are
// tied to the blocks that rich_session builds, so changing its texts or their order means checking
// the cases again. A last test shows that a refused command leaves neither a change nor an undo
// step.
struct UndoCase {
  const char* id;
  const char* params;
  doc::Pos caret;
  doc::Pos anchor;
};

// Blocks 0 and 1 are text, 2 is the table, 3 and 4 hold dashes and plus signs, and 5 is empty.
// Block 1 is numbered at level 1, so that both Tab and Shift+Tab have a level to move to.
Session rich_session() {
  doc::Document d = test::document({"one -- two", "00e9 \u00E9"});
  d.body.push_back(doc::make_block(table_of({{"a", "b"}})));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("---", {})));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("+--+-+", {})));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("", {})));
  Session s = session_of(std::move(d));
  para_mut(s, 1).props.make_mut().numbering = doc::NumRef{1, 1};
  return s;
}

TEST(TextUndo, EveryChangeUndoneGivesTheDocumentBackByteForByte) {
  // The end of "one -- two", which is ten bytes long.
  const doc::Pos end0 = doc::Pos::body(0, 10);
  // The last cell of the only row, so Tab adds a row; moving to another cell would not change the
  // document.
  const doc::Pos cell = doc::Pos{doc::StoryRef::body(), doc::Path{2, 0, 1, 0}, 1};
  // In block 1 the toggle runs in both directions: offset 4 follows the code "00e9", and offset 7
  // follows the letter itself, after four digits, a space and two bytes.
  const UndoCase cases[] = {
      {"text.insert", R"({"text":"x"})", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.insert", R"({"text":" "})", end0, end0},
      {"text.insert", R"({"text":"\""})", end0, end0},
      {"text.insert", R"({"text":"a\rb"})", doc::Pos::body(0, 1), doc::Pos::body(1, 2)},
      {"text.newParagraph", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.newParagraph", "{}", doc::Pos::body(3, 3), doc::Pos::body(3, 3)},
      {"text.newParagraph", "{}", doc::Pos::body(4, 6), doc::Pos::body(4, 6)},
      {"text.lineBreak", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 1)},
      {"text.pageBreak", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.columnBreak", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.tab", "{}", cell, cell},
      {"text.tab", "{}", doc::Pos::body(1, 0), doc::Pos::body(1, 0)},
      {"text.tab", "{}", doc::Pos::body(1, 2), doc::Pos::body(0, 2)},
      {"text.backTab", "{}", doc::Pos::body(1, 0), doc::Pos::body(1, 0)},
      {"text.backspace", "{}", doc::Pos::body(1, 0), doc::Pos::body(1, 0)},
      {"text.backspace", "{}", doc::Pos::body(5, 0), doc::Pos::body(5, 0)},
      {"text.backspace", "{}", doc::Pos::body(0, 4), doc::Pos::body(0, 4)},
      {"text.delete", "{}", end0, end0},
      {"text.delete", "{}", doc::Pos::body(0, 0), doc::Pos::body(1, 2)},
      {"text.deleteWordBack", "{}", end0, end0},
      {"text.deleteWordForward", "{}", doc::Pos::body(0, 0), doc::Pos::body(0, 0)},
      {"text.nbsp", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.nbHyphen", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.optionalHyphen", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.toggleUnicode", "{}", doc::Pos::body(1, 4), doc::Pos::body(1, 4)},
      {"text.toggleUnicode", "{}", doc::Pos::body(1, 7), doc::Pos::body(1, 7)},
      {"text.emDash", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.copyright", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.registered", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.trademark", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
      {"text.ellipsis", "{}", doc::Pos::body(0, 3), doc::Pos::body(0, 3)},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " at " + pos_text(c.caret));
    Session s = rich_session();
    s.sel = Selection{c.anchor, c.caret};
    const std::string before = doc::write_document_file(s.doc);
    const Selection sel = s.sel;
    run_ok(s, c.id, c.params);
    // Without this check a command that did nothing would pass, since there would be nothing to
    // undo.
    ASSERT_TRUE(doc::write_document_file(s.doc) != before) << "changed nothing";
    while (!s.undo_stack.empty()) run_ok(s, "edit.undo");
    // The undo stack was emptied first, so the file has to match however many steps the command
    // recorded.
    EXPECT_EQ(doc::write_document_file(s.doc), before);
    EXPECT_EQ(s.sel, sel);
  }
}

TEST(TextUndo, AFailedCommandLeavesNothing) {
  Session s = rich_session();
  // The toggle is refused because the ends of the selection lie in different paragraphs.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(1, 0)};
  const std::string before = doc::write_document_file(s.doc);
  EXPECT_FALSE(s.run("text.toggleUnicode", params("{}")));
  EXPECT_EQ(doc::write_document_file(s.doc), before);
  EXPECT_TRUE(s.undo_stack.empty());
}

}  // namespace
}  // namespace brivel::engine
