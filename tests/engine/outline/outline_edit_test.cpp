// Moving, promoting and demoting paragraphs through Session::run, plain and
// in Outline view, with their undo steps.

#include "outline_support.h"

#include "doc/section/section_props.h"
#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::engine::outline_test {
namespace {

// Runs the commands over a fresh four-paragraph body for each case, so no move depends on an
// earlier one. A case passes either by the refusal's text or by both the new paragraph order and
// the new selection.
TEST(ParaMove, PlainMovesAndRefusals) {
  struct Case {
    const char* id;
    // The first pair is the anchor and the second the focus. They may run backwards, as in the 3:1
    // to 3:0 case, and the move keeps that direction: the result is 2:1-2:0.
    uint32_t a_block, a_off, f_block, f_off;
    const char* expected;  // the texts after, or the error
    // Anchor and focus after the move, written block:offset-block:offset. Left empty for refusals,
    // where it is not compared.
    const char* selection;
  };
  // In the first successful case a and b jump over c, so both ends go one block down with their
  // offsets kept: 0:1-1:1 becomes 1:1-2:1. In the 2:0-3:0 case just c moves and ends up last. No
  // block follows it to take the focus, which therefore goes to the end of c, 3:1.
  const Case cases[] = {
      {"para.moveUp", 0, 0, 0, 0, "already at the top", ""},
      {"para.moveDown", 3, 0, 3, 0, "already at the bottom", ""},
      {"para.moveDown", 0, 1, 1, 1, "c|a|b|d", "1:1-2:1"},
      // Ending at offset 0 of the next paragraph leaves it out; that end
      // goes to the start of the block after the moved ones.
      {"para.moveDown", 0, 0, 2, 0, "c|a|b|d", "1:0-3:0"},
      {"para.moveUp", 1, 0, 3, 0, "b|c|a|d", "0:0-2:0"},
      {"para.moveDown", 2, 0, 3, 0, "a|b|d|c", "3:0-3:1"},
      {"para.moveUp", 3, 1, 3, 0, "a|b|d|c", "2:1-2:0"},
  };
  for (const Case& c : cases) {
    Session s = outline_session({"a", "b", "c", "d"});
    select(s, c.a_block, c.a_off, c.f_block, c.f_off);
    auto r = s.run(c.id, json::Value::object());
    // On a refusal the expected column holds the error, so the text and selection checks below
    // must be skipped.
    if (!r) {
      EXPECT_EQ(r.error().to_string(), c.expected) << c.id;
      continue;
    }
    EXPECT_EQ(texts(s), c.expected) << c.id << " " << c.a_block;
    // The first path step is enough here because the body holds top-level paragraphs and no
    // tables.
    const std::string sel = std::to_string(s.sel.anchor.path[0]) + ":" + std::to_string(s.sel.anchor.off) + "-" +
                            std::to_string(s.sel.focus.path[0]) + ":" + std::to_string(s.sel.focus.off);
    EXPECT_EQ(sel, c.selection) << c.id << " " << c.a_block;
  }
}

// Covers what stops a paragraph: a table as the neighbour to be jumped over, ends in different
// containers, and a section break. It also shows the two moves around tables that are allowed,
// with the table inside the selection and within a single cell.
TEST(ParaMove, TablesCellsAndSections) {
  Session s = outline_session({"a", "b", "c"});
  doc::Table table = doc::Table::make(1, 2, 100);
  // Two paragraphs in the first cell give the later move inside that cell a neighbour to change
  // places with.
  table.rows[0].cells[0].blocks = {doc::para_block(doc::Paragraph::with_text("x", {})),
                                   doc::para_block(doc::Paragraph::with_text("y", {}))};
  s.doc.body.insert(s.doc.body.begin() + 1, doc::make_block(doc::Block(std::move(table))));
  select(s, 0, 0, 0, 0);
  EXPECT_EQ(outcome(s, "para.moveDown"), "a table is in the way");
  select(s, 2, 0, 2, 0);
  EXPECT_EQ(outcome(s, "para.moveUp"), "a table is in the way");
  // A selection holding the table moves it along.
  select(s, 0, 0, 2, 1);
  // The selection spans a, the table and b, so c is the neighbour that gets jumped over and the
  // table is no longer an obstacle.
  ASSERT_TRUE(s.run("para.moveDown", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "c|a|<table>|b");
  // Puts the table back at block 1, which the cell paths below depend on.
  ASSERT_TRUE(s.run("edit.undo", json::Value::object()).has_value());
  // A cell path reads block, row, cell, block within the cell. Here the anchor is a body paragraph
  // and the focus is inside the table, so the two ends share no list of blocks to move in.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0}};
  EXPECT_EQ(outcome(s, "para.moveDown"), "select paragraphs in one place (not across table cells) to move them");
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  ASSERT_TRUE(s.run("para.moveDown", json::Value::object()).has_value());
  // The table itself stays at block 1; x and y swap inside the cell, and the caret follows x to
  // the cell's block 1.
  const doc::Table& moved = *s.doc.body[1]->table();
  EXPECT_EQ(moved.rows[0].cells[0].blocks[0]->para()->text, "y");
  EXPECT_EQ(s.sel.focus.path, (doc::Path{1, 0, 0, 1}));
  // Both ends are in the same table and row but in cells 0 and 1, which is refused just like a
  // selection reaching in from the body.
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0},
                    doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0}};
  EXPECT_EQ(outcome(s, "para.moveDown"), "select paragraphs in one place (not across table cells) to move them");

  Session t = outline_session({"a", "b", "c"});
  // Section properties on b make it the last paragraph of its section. Moving a down or c up would
  // cross that break, and moving b down would carry it along.
  t.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)).value()->section = doc::SectionProps{};
  for (uint32_t block : {0u, 1u, 2u}) {
    select(t, block, 0, block, 0);
    EXPECT_EQ(outcome(t, block == 2 ? "para.moveUp" : "para.moveDown"), "paragraphs don't move across a section break");
  }
}

// A collapsed heading moves with its hidden text and jumps over the whole neighbouring unit. From
// the caret in A, blocks 0-2 pass blocks 3-4, so A lands at block 2 and not at 1.
TEST(ParaMove, OutlineViewMovesUnits) {
  Session s = outline_session({"1:A", "a1", "a2", "1:B", "b1", "1:C"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":0})")).has_value());
  ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":3})")).has_value());
  select(s, 0, 0, 0, 0);
  ASSERT_TRUE(s.run("outline.moveDown", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "B|b1|A|a1|a2|C");
  // B has gone from block 3 to 0 and A from 0 to 2. The entries are expected in block order, so
  // B's now comes first although A was collapsed first.
  EXPECT_EQ(s.sel.focus, doc::Pos::body(2, 0));
  // The collapsed entries followed their headings.
  EXPECT_EQ(s.view.outline.collapsed.front().first, 0u);
  EXPECT_EQ(s.view.outline.collapsed.back().first, 2u);
  ASSERT_TRUE(s.run("outline.moveDown", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "B|b1|C|A|a1|a2");
  EXPECT_EQ(outcome(s, "outline.moveDown"), "already at the bottom");
}

TEST(ParaMove, OutlineViewEndOutsideUnit) {
  Session s = outline_session({"1:A", "1:B", "b1"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":1})")).has_value());
  s.sel = Selection{doc::Pos::body(1, 0), doc::Pos::body(1, 1)};
  ASSERT_TRUE(s.run("outline.moveUp", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "B|b1|A");
  EXPECT_EQ(s.sel, (Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 1)}));
  // A now stands at block 2 below the collapsed B. Moving it up once must pass both b1 and B,
  // since stopping between them would split the unit.
  s.sel = Selection::caret(doc::Pos::body(2, 1));
  ASSERT_TRUE(s.run("outline.moveUp", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "A|B|b1");
  EXPECT_EQ(outcome(s, "outline.moveUp"), "already at the top");

  // An end outside the moved unit lands at the start of the block after it,
  // or at the end of the unit's last block when that ends the body.
  Session t = outline_session({"1:A", "1:B", "b1", "1:C"});
  ASSERT_TRUE(t.run("view.outline", {}).has_value());
  ASSERT_TRUE(t.run("outline.collapse", params(R"({"block":1})")).has_value());
  // The focus at offset 0 of C leaves C out of the move, so just B and b1 go up.
  t.sel = Selection{doc::Pos::body(1, 0), doc::Pos::body(3, 0)};
  ASSERT_TRUE(t.run("outline.moveUp", json::Value::object()).has_value());
  EXPECT_EQ(texts(t), "B|b1|A|C");
  // The unit now fills blocks 0-1, and the focus goes to the start of block 2, which is A.
  EXPECT_EQ(t.sel, (Selection{doc::Pos::body(0, 0), doc::Pos::body(2, 0)}));
  Session u = outline_session({"1:A", "1:B", "b1"});
  ASSERT_TRUE(u.run("view.outline", {}).has_value());
  ASSERT_TRUE(u.run("outline.collapse", params(R"({"block":1})")).has_value());
  u.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(1, 0)};
  ASSERT_TRUE(u.run("outline.moveDown", json::Value::object()).has_value());
  EXPECT_EQ(texts(u), "B|b1|A");
  // A becomes the last block, so there is no following block for the focus; it goes to offset 1,
  // the end of A's one-letter text.
  EXPECT_EQ(u.sel, (Selection{doc::Pos::body(2, 0), doc::Pos::body(2, 1)}));
}

TEST(ParaPromote, LevelsListsAndBodyText) {
  struct Case {
    const char* id;
    uint32_t block;
    const char* expected;  // the block's style after, or the error
  };
  // Promoted body text takes the level of the nearest heading before it: "body" follows B and
  // becomes Heading2, "after nine" becomes Heading9. Demoting is refused for body text and at
  // level 9, promoting at level 1.
  const Case cases[] = {
      {"para.promote", 1, "Heading1"},      {"para.promote", 0, "nothing to promote"},
      {"para.demote", 3, "nothing to demote"}, {"para.demote", 2, "nothing to demote"},
      {"para.promote", 2, "Heading2"},      {"para.demote", 1, "Heading3"},
      {"para.promote", 4, "Heading9"},
  };
  for (const Case& c : cases) {
    Session s = outline_session({"1:A", "2:B", "body", "9:C", "after nine"});
    select(s, c.block, 0, c.block, 0);
    auto r = s.run(c.id, json::Value::object());
    EXPECT_EQ(r ? style_of(s, c.block) : r.error().to_string(), c.expected) << c.id << " " << c.block;
  }
  // With no heading before it, body text becomes a level-1 heading.
  Session first = outline_session({"body"});
  ASSERT_TRUE(first.run("para.promote", json::Value::object()).has_value());
  EXPECT_EQ(style_of(first, 0), "Heading1");

  // A list item changes its list level, whatever its style.
  Session list = outline_session({"2:item"});
  doc::Paragraph& item = *list.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)).value();
  // The second number is the list level, so promoting takes 2 to 1 while the Heading2 style stays.
  item.props.make_mut().numbering = doc::NumRef{1, 2};
  ASSERT_TRUE(list.run("para.promote", json::Value::object()).has_value());
  EXPECT_EQ(list.doc.body[0]->para()->props->numbering->level, 1);
  EXPECT_EQ(style_of(list, 0), "Heading2");
  // At list level 0 the promotion is refused, even though the Heading2 style alone could still go
  // up a level.
  list.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)).value()->props.make_mut().numbering->level = 0;
  EXPECT_EQ(outcome(list, "para.promote"), "nothing to promote");

  // A direct outline level over "Normal" is a level-2 heading.
  Session direct = outline_session({"x"});
  // Direct outline levels count from 0, so 1 stands for a level-2 heading. Promoting sets Heading1
  // and clears the direct value, leaving the style to give the level.
  direct.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)).value()->props.make_mut().outline_level = 1;
  ASSERT_TRUE(direct.run("para.promote", json::Value::object()).has_value());
  EXPECT_EQ(style_of(direct, 0), "Heading1");
  EXPECT_FALSE(direct.doc.body[0]->para()->props->outline_level.has_value());
}

TEST(ParaPromote, MissingHeadingStyleComesFromBuiltinSheet) {
  Session s = outline_session({"3:C"});
  s.doc.styles.make_mut().remove("Heading4");
  s.doc.styles.make_mut().remove("Heading4Char");
  // Also the index where the first added style must appear, since additions go at the end.
  const size_t styles = s.doc.styles->styles.size();
  ASSERT_TRUE(s.run("para.demote", json::Value::object()).has_value());
  // The paragraph style, then its linked character style when the built-in
  // sheet has one, at the end of the sheet.
  const bool has_char = doc::StyleSheet::builtin().get("Heading4Char") != nullptr;
  const size_t added = has_char ? 2 : 1;
  ASSERT_EQ(s.doc.styles->styles.size(), styles + added);
  EXPECT_EQ(s.doc.styles->styles[styles].id, "Heading4");
  if (has_char) {
    EXPECT_EQ(s.doc.styles->styles[styles + 1].id, "Heading4Char");
  }
  EXPECT_EQ(style_of(s, 0), "Heading4");
  // An existing style is used as it stands.
  s.doc.styles.make_mut().styles[styles].name = "Mine";
  // The changed name would be lost if the built-in style were copied in again, so it shows that
  // the existing one is reused.
  EXPECT_EQ(cmd::para::ensure_heading_style(s, 4), "Heading4");
  EXPECT_EQ(s.doc.styles->styles[styles].name, "Mine");
  EXPECT_EQ(s.doc.styles->styles.size(), styles + added);
  // Level 0 counts as 1, above 9 as 9, none removes the style.
  for (const auto& [level, style] : std::vector<std::pair<std::optional<uint8_t>, std::string>>{
           {uint8_t{0}, "Heading1"}, {uint8_t{12}, "Heading9"}, {std::nullopt, ""}}) {
    ASSERT_TRUE(cmd::para::set_heading(s, doc::StoryRef::body(), doc::Path::top(0), level).has_value());
    EXPECT_EQ(style_of(s, 0), style);
  }
  EXPECT_EQ(cmd::para::set_heading(s, doc::StoryRef::body(), doc::Path::top(5), 1).error().to_string(), "no paragraph at 5");
}

// B is collapsed over C and c, so promoting it lifts C from level 3 to 2 as well. D is outside B's
// unit and stays at level 2.
TEST(ParaPromote, OutlineViewCarriesHiddenSubHeadings) {
  Session s = outline_session({"1:A", "2:B", "3:C", "c", "2:D"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  ASSERT_TRUE(s.run("outline.toggle", params(R"({"block":1})")).has_value());
  select(s, 1, 0, 1, 0);
  ASSERT_TRUE(s.run("outline.promote", json::Value::object()).has_value());
  EXPECT_EQ(style_of(s, 1), "Heading1");
  EXPECT_EQ(style_of(s, 2), "Heading2");
  EXPECT_EQ(style_of(s, 4), "Heading2");
}

TEST(OutlineUndo, EveryMutatingCommandUndoesByteForByte) {
  struct Case {
    const char* id;
    const char* params;
    uint32_t block;
  };
  const Case cases[] = {
      {"outline.promoteToHeading1", "{}", 2}, {"outline.promote", "{}", 1},  {"outline.demote", "{}", 1},
      {"outline.demoteToBody", "{}", 0},      {"outline.level", R"({"level":4})", 2},
      {"outline.moveUp", "{}", 2},            {"outline.moveDown", "{}", 0}, {"para.moveUp", "{}", 1},
      {"para.moveDown", "{}", 1},             {"para.promote", "{}", 2},     {"para.demote", "{}", 1},
  };
  for (bool outline_view : {false, true}) {
    for (const Case& c : cases) {
      Session s = outline_session({"1:A", "2:B", "text", "1:D", "more"});
      // Demoting B from level 2 to 3 then has to bring the style back, so undo must remove it
      // again for the texts to match.
      s.doc.styles.make_mut().remove("Heading3");  // promote and demote may add styles
      if (outline_view) {
        ASSERT_TRUE(s.run("view.outline", {}).has_value());
        ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":3})")).has_value());
      }
      const std::string before = json::to_pretty(s.doc);
      // Counted after the view commands, so the check below measures the tested command alone.
      const size_t steps = s.undo_stack.size();
      select(s, c.block, 0, c.block, 0);
      ASSERT_TRUE(s.run(c.id, params(c.params)).has_value()) << c.id;
      // Without a real change, the comparison after undo would pass trivially.
      EXPECT_NE(json::to_pretty(s.doc), before) << c.id;
      EXPECT_EQ(s.undo_stack.size(), steps + 1) << c.id;
      ASSERT_TRUE(s.run("edit.undo", json::Value::object()).has_value());
      EXPECT_EQ(json::to_pretty(s.doc), before) << c.id;
    }
  }
}

TEST(OutlineUndo, FailedInnerCommandLeavesNoStep) {
  Session s = outline_session({"1:A"});
  const size_t steps = s.undo_stack.size();
  EXPECT_EQ(outcome(s, "outline.promote"), "nothing to promote");
  EXPECT_EQ(outcome(s, "outline.moveUp"), "already at the top");
  EXPECT_EQ(s.undo_stack.size(), steps);
  // A flag left set by the refused command would not show in the stack's size, so it is checked
  // separately.
  EXPECT_FALSE(s.join_next);
}

}  // namespace
}  // namespace brivel::engine::outline_test
