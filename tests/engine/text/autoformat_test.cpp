// AutoFormat as you type: smart quotes, list markers, dashes, and border
// lines and tables at Enter, each with its own undo step.

#include "doc/json/char_json.h"
#include "engine/cmd/text/text.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace text_test;

std::string typed_into(std::string_view start, std::string_view typed, bool smart = true) {
  Session s = real_session({start});
  s.prefs.autocorrect.smart_quotes = smart;
  select(s, 0, start.size(), 0, start.size());
  type(s, typed);
  return body(s);
}

TEST(TextAutoFormat, SmartQuotes) {
  const char* cases[][3] = {
      {"", "\"", "\u201C"},
      {"a", "\"", "a\u201D"},
      {"(", "\"", "(\u201C"},
      {"a \u2013", "\"", "a \u2013\u201C"},
      {"a\u00A0", "\"", "a\u00A0\u201C"},
      {"a", "'", "a\u2019"},
      {"x ", "'", "x \u2018"},
      {"[", "'", "[\u2018"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_into(c[0], c[1]), c[2]) << c[0] << c[1];
  EXPECT_EQ(typed_into("a", "\"", false), "a\"");
  Session s = real_session({""});
  run_ok(s, "text.insert", R"({"text":"\"","raw":true})");
  EXPECT_EQ(body(s), "\"");
  // A smart quote takes no step of its own.
  EXPECT_EQ(s.undo_stack.size(), 1u);
}

TEST(TextAutoFormat, ListMarkersMakeListItemsWithTheirOwnUndoStep) {
  Session s = real_session({""});
  type(s, "* ");
  const doc::Paragraph& item = *s.doc.body[0]->para();
  EXPECT_EQ(item.text, "");
  EXPECT_EQ(item.props->style, std::optional<std::string>("ListParagraph"));
  ASSERT_TRUE(item.props->numbering);
  const uint32_t bullets = item.props->numbering->num;
  EXPECT_EQ(s.doc.numbering.find_kind(doc::ListKind(doc::ListKind::Bullet)), bullets);
  ASSERT_EQ(s.undo_stack.size(), 2u);
  EXPECT_EQ(s.undo_stack.back()->label, "AutoFormat");
  // One Undo gives the typed marker back, a second takes it away.
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "* ");
  EXPECT_FALSE(s.doc.body[0]->para()->props->numbering);
  EXPECT_EQ(sel_text(s), "0@2");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "");
}

// A document opened from a file may define no list paragraph style: the
// list item brings the built-in one along.
TEST(TextAutoFormat, ListMarkersAddTheListParagraphStyleWhenMissing) {
  Session s = real_session({""});
  std::erase_if(s.doc.styles.make_mut().styles, [](const doc::Style& style) { return style.id == "ListParagraph"; });
  type(s, "* ");
  ASSERT_EQ(s.doc.body[0]->para()->props->style, std::optional<std::string>("ListParagraph"));
  const doc::Style* style = s.doc.styles->get("ListParagraph");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(*style, *doc::StyleSheet::builtin().get("ListParagraph"));
}

TEST(TextAutoFormat, BulletsShareAListNumbersStartAfresh) {
  Session s = real_session({""});
  type(s, "* ");
  run_ok(s, "text.insert", R"({"text":"a"})");
  run_ok(s, "text.newParagraph");
  run_ok(s, "text.backspace");  // out of the list
  run_ok(s, "text.backspace");
  type(s, "* ");
  const auto num = [&](uint32_t b) { return s.doc.body[b]->para()->props->numbering->num; };
  ASSERT_EQ(s.doc.body.size(), 2u);
  EXPECT_EQ(num(0), num(1));

  Session n = real_session({"", ""});
  type(n, "1. ");
  select(n, 1, 0, 1, 0);
  type(n, "1. ");
  EXPECT_NE(n.doc.body[0]->para()->props->numbering->num, n.doc.body[1]->para()->props->numbering->num);
}

TEST(TextAutoFormat, MarkersMustBeTheWholeTextOfAParagraphOutsideLists) {
  EXPECT_EQ(typed_into("x", "1. "), "x1. ");
  Session s = real_session({""});
  para_mut(s, 0).props.make_mut().numbering = doc::NumRef{5, 0};
  type(s, "- ");
  EXPECT_EQ(body(s), "- ");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{5, 0}));
  Session off = real_session({""});
  off.prefs.autocorrect.bullets = false;
  type(off, "> ");
  EXPECT_EQ(body(off), "> ");
  EXPECT_EQ(off.undo_stack.size(), 1u);
  // Every marker of the table.
  for (const char* marker : {"* ", "- ", "> ", "-> ", "=> ", "1. ", "1) ", "I. ", "A. ", "a) ", "a. ", "i. "}) {
    EXPECT_EQ(typed_into("", marker), "") << marker;
  }
}

TEST(TextAutoFormat, Dashes) {
  const char* cases[][2] = {
      {"a -- b", "a \u2013 b "},
      {"a - b", "a \u2013 b "},
      // AutoCorrect capitalises the sentence's first word before the dash.
      {"a--b", "A\u2014b "},
      {"a -- b c", "a -- b c "},
      {"--b", "--b "},
  };
  for (const auto& c : cases) {
    Session s = real_session({c[0]});
    const uint64_t end = std::string_view(c[0]).size();
    select(s, 0, end, 0, end);
    type(s, " ");
    EXPECT_EQ(body(s), c[1]) << c[0];
    // The caret stays after the typed space.
    EXPECT_EQ(s.sel.focus.off, std::string_view(c[1]).size()) << c[0];
  }
  // A full stop runs no dash rule.
  EXPECT_EQ(typed_into("a -- b", "."), "a -- b.");
  // The dash takes the formatting of the text it replaces.
  Session s = real_session({""});
  s.typing = doc::CharProps{};
  s.typing->bold = true;
  type(s, "a--b ");
  EXPECT_EQ(body(s), "A\u2014b ");
  for (const doc::Run& run : s.doc.body[0]->para()->runs) EXPECT_EQ(run.props->bold, std::optional<bool>(true));
}

TEST(TextAutoFormat, BorderLinesAtEnter) {
  Session s = real_session({"above", "---"});
  select(s, 1, 3, 1, 3);
  run_ok(s, "text.newParagraph");
  EXPECT_EQ(body(s), "above|");
  const auto& borders = s.doc.body[0]->para()->props->borders;
  ASSERT_TRUE(borders && borders->bottom);
  EXPECT_EQ(*borders->bottom, (doc::Border{doc::BorderStyle::Single, 0.75f, std::nullopt, 1.0f}));
  EXPECT_FALSE(borders->top);
  EXPECT_EQ(sel_text(s), "1@0");
  // Undo gives the typed row with a new paragraph after it, then the row.
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "above|---|");
  EXPECT_EQ(sel_text(s), "2@0");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "above|---");

  // As the first paragraph: the emptied paragraph gets the border.
  Session first = real_session({"~~~~"});
  select(first, 0, 4, 0, 4);
  run_ok(first, "text.newParagraph");
  EXPECT_EQ(body(first), "|");
  EXPECT_EQ(first.doc.body[0]->para()->props->borders->bottom->style, doc::BorderStyle::Wave);
  EXPECT_FALSE(first.doc.body[1]->para()->props->borders);
  EXPECT_EQ(sel_text(first), "1@0");

  // Rows that make no line; AutoCorrect still capitalises a word.
  for (const auto& [plain, kept] : {std::pair<const char*, const char*>{"--", "--"}, {"---=", "---="}, {"abc", "Abc"}}) {
    Session p = real_session({"x", plain});
    const uint64_t end = std::string_view(plain).size();
    select(p, 1, end, 1, end);
    run_ok(p, "text.newParagraph");
    EXPECT_EQ(body(p), std::string("x|") + kept + "|") << plain;
    EXPECT_EQ(p.undo_stack.size(), 1u) << plain;
  }
}

TEST(TextAutoFormat, TablesFromTypedRows) {
  Session s = real_session({"+---+--+", "after"});
  select(s, 0, 8, 0, 8);
  run_ok(s, "text.newParagraph");
  EXPECT_EQ(body(s), "[,]||after");
  const doc::Table* t = s.doc.body[0]->table();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->grid.size(), 2u);
  EXPECT_FLOAT_EQ(t->grid[0], 280.8f);
  EXPECT_FLOAT_EQ(t->grid[1], 187.2f);
  EXPECT_EQ(t->rows[0].cells[1].props.width, std::optional<float>(t->grid[1]));
  EXPECT_EQ(sel_text(s), "0/0/0/0@0");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "+---+--+||after");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "+---+--+|after");

  std::string sixty_four = "+";
  for (int k = 0; k < 64; ++k) sixty_four += "-+";
  for (const std::string& plain : {std::string("++-+"), std::string("+-x-+"), std::string("+"), sixty_four}) {
    Session p = real_session({plain});
    select(p, 0, plain.size(), 0, plain.size());
    run_ok(p, "text.newParagraph");
    EXPECT_EQ(body(p), plain + "|") << plain;
  }
  // Sixty-three pieces still make a table.
  std::string sixty_three = "+";
  for (int k = 0; k < 63; ++k) sixty_three += "-+";
  Session wide = real_session({sixty_three});
  select(wide, 0, sixty_three.size(), 0, sixty_three.size());
  run_ok(wide, "text.newParagraph");
  ASSERT_TRUE(wide.doc.body[0]->table());
  EXPECT_EQ(wide.doc.body[0]->table()->grid.size(), 63u);
  EXPECT_FLOAT_EQ(wide.doc.body[0]->table()->grid[0], 468.0f / 63);

  // Only directly in the body: a row typed in a cell splits normally.
  doc::Document d = test::document({"x"});
  d.body.push_back(doc::make_block(table_of({{"+--+"}})));
  Session cell = session_of(std::move(d));
  cell.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 4});
  run_ok(cell, "text.newParagraph");
  EXPECT_EQ(body(cell), "x|[+--+/]|");
}

}  // namespace
}  // namespace brivel::engine
