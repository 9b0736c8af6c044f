// Tab and Shift+Tab through cells, list levels and indents; the toggle
// between a character and its code.

#include "engine/cmd/text/text.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace text_test;

// Runs the tab, back-tab and code-toggle commands on small sessions and compares the drawn body,
// the caret and the paragraph properties they leave. A test places the selection, runs a command
// by id and reads the result; the later steps of the Tab tests often start from the caret the step
// before left. Caret offsets count UTF-8 bytes, so one accented letter moves a caret by two.
// Positions in cells are paths of block, row, cell and paragraph, here with paragraph 0.
doc::Pos in_cell(uint32_t table, uint32_t row, uint32_t cell, uint64_t off) {
  return doc::Pos{doc::StoryRef::body(), doc::Path{table, row, cell, 0}, off};
}

// The table follows one paragraph, so it is body block 1 and the cell paths in the test begin with
// 1.
Session table_session() {
  doc::Document d = test::document({"before"});
  d.body.push_back(doc::make_block(table_of({{"a", "bb"}, {"c", "dd"}})));
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("after", {})));
  return session_of(std::move(d));
}

TEST(TextTab, MovesThroughCellsAndAddsARowAfterTheLast) {
  Session s = table_session();
  s.sel = Selection::caret(in_cell(1, 0, 0, 1));
  run_ok(s, "text.tab");
  // Tab selects the whole text of the cell it enters: "bb" is two bytes long, hence 0 to 2.
  EXPECT_EQ(sel_text(s), "1/0/1/0@0-1/0/1/0@2");
  run_ok(s, "text.tab");
  EXPECT_EQ(sel_text(s), "1/1/0/0@0-1/1/0/0@1");
  // Row 1, cell 1 is the last cell, so Tab has to append a row; its two empty cells are drawn as
  // ";,".
  s.sel = Selection::caret(in_cell(1, 1, 1, 0));
  run_ok(s, "text.tab");
  EXPECT_EQ(body(s), "before|[a,bb;c,dd;,]|after");
  EXPECT_EQ(sel_text(s), "1/2/0/0@0");
  EXPECT_EQ(s.undo_stack.back()->label, "Tab");

  // Shift+Tab: back along the row, up to the last cell of the row above,
  // and nothing in the very first cell.
  run_ok(s, "text.backTab");
  // Shift+Tab leaves a collapsed caret at the start of the cell, although "dd" has text that Tab
  // would have selected.
  EXPECT_EQ(sel_text(s), "1/1/1/0@0");
  run_ok(s, "text.backTab");
  EXPECT_EQ(sel_text(s), "1/1/0/0@0");
  // The undo depth is compared afterwards, since a Shift+Tab with nowhere to go must not record a
  // step.
  const size_t steps = s.undo_stack.size();
  s.sel = Selection::caret(in_cell(1, 0, 0, 1));
  run_ok(s, "text.backTab");
  EXPECT_EQ(sel_text(s), "1/0/0/0@1");
  EXPECT_EQ(s.undo_stack.size(), steps);
}

TEST(TextTab, ListLevelsTabsAndIndents) {
  Session s = real_session({"item", "two"});
  // The second number is the list level. Tab at offset 0 raises 7 to 8, and a second Tab stays at
  // 8, the deepest level.
  para_mut(s, 0).props.make_mut().numbering = doc::NumRef{1, 7};
  select(s, 0, 0, 0, 0);
  run_ok(s, "text.tab");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 8}));
  run_ok(s, "text.tab");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 8}));
  // Away from the start of the item, Tab types a tab character and leaves the level alone.
  select(s, 0, 3, 0, 3);
  run_ok(s, "text.tab");
  EXPECT_EQ(body(s), "ite\tm|two");
  // Shift+Tab anywhere in a list item goes one level up.
  para_mut(s, 0).props.make_mut().numbering = doc::NumRef{1, 2};
  select(s, 0, 2, 0, 2);
  run_ok(s, "text.backTab");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 1}));
  para_mut(s, 0).props.make_mut().numbering = doc::NumRef{1, 0};
  // Level 0 has nothing above it, so the numbering stays as it is and the item remains in its
  // list.
  run_ok(s, "text.backTab");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 0}));

  // A selection across paragraphs is indented; within one it becomes a tab.
  Session t = real_session({"one", "two"});
  select(t, 0, 1, 1, 1);
  run_ok(t, "text.tab");
  EXPECT_GT(t.doc.body[0]->para()->props->indent_left.value_or(0), 0.0f);
  EXPECT_GT(t.doc.body[1]->para()->props->indent_left.value_or(0), 0.0f);
  run_ok(t, "text.backTab");
  EXPECT_EQ(t.doc.body[1]->para()->props->indent_left.value_or(0), 0.0f);
  // Offsets 1 to 3 select "ne" inside one paragraph, and the tab replaces it.
  select(t, 0, 1, 0, 3);
  run_ok(t, "text.tab");
  EXPECT_EQ(body(t), "o\t|two");
}

TEST(TextToggleUnicode, CodesAndCharacters) {
  struct Case {
    const char* text;
    // Anchor and focus as byte offsets in paragraph 0; equal values make a caret.
    uint64_t a, f;
    const char* result;
  };
  // With a caret, the longest usable code before it is taken: "110000" is above 10FFFF, so its
  // last five digits become U+10000 and the first "1" stays. In "zz" no digit is found, so the
  // last letter turns into its code, 007A.
  const Case cases[] = {
      {"00e9", 4, 4, "\u00E9"},
      {"xU+00E9", 7, 7, "x\u00E9"},
      {"u+41", 4, 4, "A"},
      {"\u00E9", 2, 2, "00E9"},
      {"1F600", 5, 5, "\U0001F600"},
      {"\U0001F600", 4, 4, "1F600"},
      {"110000", 6, 6, "1\U00010000"},
      {"41", 2, 2, "A"},
      {"A", 1, 1, "0041"},
      {"zz", 2, 2, "z007A"},
      {"abc 00e9", 4, 8, "abc \u00E9"},
      {"U+263A!", 0, 6, "\u263A!"},
      {"x\u00E9y", 1, 3, "x00E9y"},
      {"xy", 2, 1, "x0079"},
  };
  for (const Case& c : cases) {
    Session s = real_session({c.text});
    select(s, 0, c.a, 0, c.f);
    run_ok(s, "text.toggleUnicode");
    EXPECT_EQ(body(s), c.result) << c.text;
    EXPECT_TRUE(s.sel.is_collapsed());
  }
  Session s = real_session({"41"});
  s.typing = doc::CharProps{};
  select(s, 0, 2, 0, 2);
  run_ok(s, "text.toggleUnicode");
  EXPECT_FALSE(s.typing);
  EXPECT_EQ(sel_text(s), "0@1");
}

TEST(TextToggleUnicode, FailuresSayWhy) {
  struct Case {
    std::initializer_list<std::string_view> texts;
    uint32_t ab;
    uint64_t a;
    uint32_t fb;
    uint64_t f;
    const char* message;
  };
  // U+00E9 takes two bytes, so offset 1 falls inside it, and offset 5 lies beyond the end of "ab".
  // A tab is refused both when selected and when it stands before the caret.
  const Case cases[] = {
      {{"ab", "cd"}, 0, 1, 1, 1, "select a character code in one paragraph"},
      {{"\u00E9"}, 0, 1, 0, 1, "the caret isn't on a character boundary"},
      {{"\u00E9x"}, 0, 1, 0, 3, "the caret isn't on a character boundary"},
      {{"ab"}, 0, 0, 0, 5, "the caret isn't on a character boundary"},
      {{"zz"}, 0, 0, 0, 2, "select a character code (like 00E9) or one character"},
      {{"a\tb"}, 0, 1, 0, 2, "select a character code (like 00E9) or one character"},
      {{""}, 0, 0, 0, 0, "no character or code before the caret"},
      {{"a\t"}, 0, 2, 0, 2, "no character or code before the caret"},
  };
  for (const Case& c : cases) {
    Session s = real_session(c.texts);
    select(s, c.ab, c.a, c.fb, c.f);
    const std::string before = doc::write_document_file(s.doc);
    EXPECT_EQ(outcome(s, "text.toggleUnicode"), c.message);
    EXPECT_EQ(doc::write_document_file(s.doc), before);
  }
  Session s = real_session({"a"});
  // The document has one paragraph, so block 4 does not exist.
  s.sel = Selection::caret(doc::Pos::body(4, 0));
  EXPECT_EQ(outcome(s, "text.toggleUnicode"), "no paragraph at the caret");
}

TEST(TextToggleUnicode, HexChar) {
  using cmd::text::hex_char;
  EXPECT_EQ(hex_char("e9"), U'\u00E9');
  EXPECT_EQ(hex_char("10FFFF"), U'\U0010FFFF');
  // Seven digits are refused even though their value is 41. The others are empty, above 10FFFF,
  // control characters, a surrogate, the object replacement character, or not purely hex digits.
  for (const char* no : {"", "110000", "0000041", "1F", "7f", "9F", "D800", "FFFC", "g1", "+41"}) {
    EXPECT_FALSE(hex_char(no)) << no;
  }
  EXPECT_EQ(hex_char("A0"), U'\u00A0');
}

}  // namespace
}  // namespace brivel::engine
