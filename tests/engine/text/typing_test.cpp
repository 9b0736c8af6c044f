// Typing, breaks and deletion through Session::run with the whole command
// table: overtype, selection replacement, the breaks and symbols, and
// Backspace and Delete at paragraph edges, lists, indents and tables.

#include "engine/cmd/text/text.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace text_test;

// Runs the text commands by id against small documents and compares the drawn body and the caret
// with expected strings. Most tests are tables of cases: a session is built for the case,
// preferences and selection are set, one command runs, and the state is read back. The list test
// instead repeats Backspace on one session, where each press depends on what the last one removed.
// Offsets are UTF-8 bytes throughout. The first test compares the command table by index, so
// adding or moving a command means changing its rows in the same order.
TEST(TextTable, TwentyRowsInTheModuleOrderAllChangingTheDocument) {
  const char* rows[][3] = {
      {"text.insert", "Type Text", ""},
      {"text.newParagraph", "New Paragraph", "Enter"},
      {"text.lineBreak", "Line Break", "Shift+Enter"},
      {"text.pageBreak", "Page Break", "Mod+Enter"},
      {"text.columnBreak", "Column Break", "Mod+Shift+Enter"},
      {"text.tab", "Tab", "Tab"},
      {"text.backTab", "Shift+Tab", "Shift+Tab"},
      {"text.backspace", "Backspace", "Backspace"},
      {"text.delete", "Delete", "Delete"},
      {"text.deleteWordBack", "Delete Previous Word", "Mod+Backspace / Alt+Backspace"},
      {"text.deleteWordForward", "Delete Next Word", "Mod+Delete / Alt+Delete"},
      {"text.nbsp", "Nonbreaking Space", "Mod+Shift+Space"},
      {"text.nbHyphen", "Nonbreaking Hyphen", "Mod+Shift+-"},
      {"text.optionalHyphen", "Optional Hyphen", "Mod+-"},
      {"text.toggleUnicode", "Toggle Unicode Character", "Alt+X"},
      {"text.emDash", "Em Dash", "Mod+Alt+-"},
      {"text.copyright", "Copyright Sign", "Mod+Alt+C"},
      {"text.registered", "Registered Sign", "Mod+Alt+R"},
      {"text.trademark", "Trademark Sign", "Mod+Alt+T"},
      {"text.ellipsis", "Ellipsis", "Mod+Alt+."},
  };
  const auto specs = cmd::text::specs();
  ASSERT_EQ(specs.size(), std::size(rows));
  for (size_t k = 0; k < specs.size(); ++k) {
    EXPECT_EQ(specs[k].id, rows[k][0]);
    EXPECT_EQ(specs[k].label, rows[k][1]);
    EXPECT_EQ(specs[k].shortcut, rows[k][2]);
    EXPECT_TRUE(specs[k].mutates) << rows[k][0];
  }
  EXPECT_EQ(specs[3].location, "Insert \u203a Pages");
  EXPECT_EQ(specs[0].params, R"({"text": string})");
  // The text module comes first in the whole table.
  EXPECT_EQ(cmd::registry().specs()[0].id, "text.insert");
}

// One run of one command: the texts become the paragraphs, and body and caret are the expected
// results in the notation of body() and sel_text().
struct TypingCase {
  const char* name;
  std::initializer_list<std::string_view> texts;
  // Anchor and focus, each as block and byte offset. Equal pairs are a caret, and the focus may
  // lie before the anchor, as in the case that selects from 7 back to 4.
  uint32_t a_block, a_off, f_block, f_off;
  bool overtype;
  // When false, text.insert keeps the selected text and types before it: "X" with "two" selected
  // gives "one Xtwo". The line break, trademark and Enter cases set it to false as well and still
  // replace their selection.
  bool replaces;
  const char* id;
  const char* params;
  const char* body;
  const char* caret;
};

TEST(TextTyping, OvertypeSelectionAndBreaks) {
  const TypingCase cases[] = {
      {"overtype one letter", {"abc"}, 0, 1, 0, 1, true, true, "text.insert", R"({"text":"X"})", "aXc", "0@2"},
      {"overtype at the end appends", {"abc"}, 0, 3, 0, 3, true, true, "text.insert", R"({"text":"X"})", "abcX",
       "0@4"},
      {"overtype stops at the paragraph end", {"abc"}, 0, 2, 0, 2, true, true, "text.insert", R"({"text":"xy"})",
       "abxy", "0@4"},
      {"overtype counts characters, not bytes", {"a\xC3\xA9z"}, 0, 1, 0, 1, true, true, "text.insert",
       R"({"text":"XY"})", "aXY", "0@3"},
      {"overtype replaces a tab and a break", {"a\t\x0C" "b"}, 0, 1, 0, 1, true, true, "text.insert",
       R"({"text":"XY"})", "aXYb", "0@3"},
      {"overtype text holding a break overwrites nothing", {"abc"}, 0, 1, 0, 1, true, true, "text.insert",
       "{\"text\":\"X\\nY\"}", "aX\nYbc", "0@4"},
      {"typing replaces the selection", {"one two"}, 0, 4, 0, 7, false, true, "text.insert", R"({"text":"2"})",
       "one 2", "0@5"},
      {"typing before a kept selection", {"one two"}, 0, 7, 0, 4, false, false, "text.insert", R"({"text":"X"})",
       "one Xtwo", "0@5"},
      {"several paragraphs typed", {"ab"}, 0, 1, 0, 1, false, true, "text.insert", "{\"text\":\"1\\r2\\u2029" "3\"}",
       "a1|2|3b", "2@1"},
      {"raw straight quote", {"a"}, 0, 1, 0, 1, false, true, "text.insert", R"({"text":"\"","raw":true})", "a\"",
       "0@2"},
      {"line break replaces the selection", {"one two"}, 0, 7, 0, 3, false, false, "text.lineBreak", "{}",
       "one\n", "0@4"},
      {"page break in the paragraph", {"ab"}, 0, 1, 0, 1, false, true, "text.pageBreak", "{}", "a\x0C" "b", "0@2"},
      {"column break in overtype inserts", {"ab"}, 0, 1, 0, 1, true, true, "text.columnBreak", "{}",
       "a\x0E" "b", "0@2"},
      {"symbols replace the selection", {"abc"}, 0, 0, 0, 3, false, false, "text.trademark", "{}", "\u2122",
       "0@3"},
      {"nbsp", {""}, 0, 0, 0, 0, false, true, "text.nbsp", "{}", "\u00A0", "0@2"},
      {"nonbreaking hyphen", {""}, 0, 0, 0, 0, false, true, "text.nbHyphen", "{}", "\u2011", "0@3"},
      {"optional hyphen", {""}, 0, 0, 0, 0, false, true, "text.optionalHyphen", "{}", "\u00AD", "0@2"},
      {"em dash", {""}, 0, 0, 0, 0, false, true, "text.emDash", "{}", "\u2014", "0@3"},
      {"copyright", {""}, 0, 0, 0, 0, false, true, "text.copyright", "{}", "\u00A9", "0@2"},
      {"registered", {""}, 0, 0, 0, 0, false, true, "text.registered", "{}", "\u00AE", "0@2"},
      {"ellipsis", {""}, 0, 0, 0, 0, false, true, "text.ellipsis", "{}", "\u2026", "0@3"},
      // Enter ends the word before the caret, which AutoCorrect capitalises.
      {"Enter splits", {"abcd"}, 0, 2, 0, 2, false, true, "text.newParagraph", "{}", "Ab|cd", "1@0"},
      {"Enter replaces a selection", {"abcd"}, 0, 1, 0, 3, false, false, "text.newParagraph", "{}", "A|d", "1@0"},
      {"Backspace one character", {"ab\xC3\xA9"}, 0, 4, 0, 4, false, true, "text.backspace", "{}", "ab", "0@2"},
      {"Backspace joins", {"ab", "cd"}, 1, 0, 1, 0, false, true, "text.backspace", "{}", "abcd", "0@2"},
      {"Backspace at the very start", {"ab"}, 0, 0, 0, 0, false, true, "text.backspace", "{}", "ab", "0@0"},
      {"Backspace deletes a selection", {"abcd"}, 0, 1, 0, 3, false, true, "text.backspace", "{}", "ad", "0@1"},
      {"Delete one character", {"abc"}, 0, 1, 0, 1, false, true, "text.delete", "{}", "ac", "0@1"},
      {"Delete joins the next", {"ab", "cd"}, 0, 2, 0, 2, false, true, "text.delete", "{}", "abcd", "0@2"},
      {"Delete at the very end", {"ab"}, 0, 2, 0, 2, false, true, "text.delete", "{}", "ab", "0@2"},
      {"word back", {"one two  "}, 0, 9, 0, 9, false, true, "text.deleteWordBack", "{}", "one ", "0@4"},
      {"word back at 0 is Backspace", {"ab", "cd"}, 1, 0, 1, 0, false, true, "text.deleteWordBack", "{}", "abcd",
       "0@2"},
      {"word forward", {"one two"}, 0, 0, 0, 0, false, true, "text.deleteWordForward", "{}", "two", "0@0"},
      {"word forward at the end is Delete", {"ab", "cd"}, 0, 2, 0, 2, false, true, "text.deleteWordForward", "{}",
       "abcd", "0@2"},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case keeps preferences, undo steps and pending formatting from
    // carrying over to the next one.
    Session s = real_session(c.texts);
    s.prefs.overtype = c.overtype;
    s.prefs.typing_replaces_selection = c.replaces;
    select(s, c.a_block, c.a_off, c.f_block, c.f_off);
    // A failed assertion inside run_ok ends only that helper, so the two checks below still run;
    // the trace tells which case they belong to.
    run_ok(s, c.id, c.params);
    EXPECT_EQ(body(s), c.body);
    EXPECT_EQ(sel_text(s), c.caret);
  }
}

// A paragraph "a", an object, "b".
Session with_object() {
  doc::Document d = test::document({"ab"});
  // The object stands in the text as U+FFFC, three bytes long. The paragraph is therefore "a" at
  // 0, the object from 1 to 4 and "b" at 4.
  EXPECT_TRUE(d.insert_object(doc::Pos::body(0, 1), doc::InlineObject(doc::obj::BookmarkStart{"here"}), {}));
  return session_of(std::move(d));
}

TEST(TextTyping, ObjectAnchorsStopOvertypeAndAreNoCharacterToToggle) {
  Session s = with_object();
  s.prefs.overtype = true;
  select(s, 0, 1, 0, 1);
  run_ok(s, "text.insert", R"({"text":"X"})");
  // Overtype stops at the object: X goes in before it, and both the object and "b" survive.
  EXPECT_EQ(body(s), "aX\xEF\xBF\xBC" "b");
  // After the insertion "a" and "X" take two bytes and the object three, so offset 5 is right
  // behind the object and 2 to 5 selects exactly it.
  select(s, 0, 5, 0, 5);
  EXPECT_EQ(outcome(s, "text.toggleUnicode"), "no character or code before the caret");
  select(s, 0, 2, 0, 5);
  EXPECT_EQ(outcome(s, "text.toggleUnicode"), "select a character code (like 00E9) or one character");
}

TEST(TextTyping, InsertNeedsAStringText) {
  // A missing key, a value of the wrong type and parameters that are no object at all give the
  // same message, and the body stays untouched.
  for (const char* p : {"{}", R"({"text":3})", "[]", "null"}) {
    Session s = real_session({"a"});
    EXPECT_EQ(outcome(s, "text.insert", p), "bad parameters: `text` (string) is required") << p;
    EXPECT_EQ(body(s), "a");
  }
}

TEST(TextTyping, TypingMergesIntoOneStepAndBackspaceClearsPendingFormatting) {
  Session s = real_session({""});
  type(s, "abc");
  // type() runs text.insert once for each letter, so three commands have to end up in a single
  // undo step. This is an assertion because back() below needs a step to exist.
  ASSERT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.undo_stack.back()->label, "Typing");
  // Both fields are filled by hand, so finding them empty afterwards can only be the work of
  // Backspace.
  s.typing = doc::CharProps{};
  s.goal_x = 5.0f;
  run_ok(s, "text.backspace");
  EXPECT_FALSE(s.typing);
  EXPECT_FALSE(s.goal_x);
  EXPECT_EQ(s.undo_stack.back()->label, "Backspace");
  // The word deletions keep both.
  s.typing = doc::CharProps{};
  s.goal_x = 5.0f;
  // Backspace left "ab", which the word deletion now takes in one go.
  run_ok(s, "text.deleteWordBack");
  EXPECT_TRUE(s.typing);
  EXPECT_TRUE(s.goal_x);
  EXPECT_EQ(body(s), "");
}

TEST(TextDelete, ListsIndentsAndParagraphsAtTheStart) {
  // At offset 0 Backspace takes away one layer of formatting at a time, and joins the paragraphs
  // only when none is left. Four presses are needed here: numbering, then style with left indent,
  // then first-line indent, then the join.
  Session s = real_session({"before", "item"});
  para_mut(s, 1).props.make_mut().numbering = doc::NumRef{3, 1};
  para_mut(s, 1).props.make_mut().style = std::string("ListParagraph");
  para_mut(s, 1).props.make_mut().indent_left = 36.0f;
  select(s, 1, 0, 1, 0);
  // The first Backspace takes the list membership, keeping the style.
  run_ok(s, "text.backspace");
  // The numbering is set to NumRef{0, 0} instead of being cleared, so the paragraph explicitly has
  // no list while its style is still there.
  EXPECT_EQ(s.doc.body[1]->para()->props->numbering, (doc::NumRef{0, 0}));
  EXPECT_EQ(s.doc.body[1]->para()->props->style, std::optional<std::string>("ListParagraph"));
  // The second leaves the list as "ListParagraph".
  run_ok(s, "text.backspace");
  EXPECT_FALSE(s.doc.body[1]->para()->props->style);
  EXPECT_FALSE(s.doc.body[1]->para()->props->indent_left);
  // A first-line indent goes before anything is joined.
  para_mut(s, 1).props.make_mut().indent_first = 18.0f;
  run_ok(s, "text.backspace");
  // The first-line indent is stored as an explicit 0, whereas the left indent above was cleared.
  EXPECT_EQ(s.doc.body[1]->para()->props->indent_first, std::optional<float>(0.0f));
  EXPECT_EQ(body(s), "before|item");
  run_ok(s, "text.backspace");
  EXPECT_EQ(body(s), "beforeitem");
  // The caret lands at the seam: "before" is six bytes long.
  EXPECT_EQ(sel_text(s), "0@6");
}

// The table's block index equals the number of texts in `before`, and the texts in `after` follow
// it. The caret paths in the cases rely on this.
doc::Document with_table(std::initializer_list<std::string_view> before, std::vector<std::vector<std::string>> rows,
                         std::initializer_list<std::string_view> after) {
  doc::Document d = test::document(before);
  d.body.push_back(doc::make_block(table_of(std::move(rows))));
  for (std::string_view text : after) d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  return d;
}

TEST(TextDelete, BackspaceAndDeleteBesideATable) {
  struct Case {
    const char* name;
    // Held by value and moved into the session when the case runs, so a case can be run only once.
    doc::Document doc;
    doc::Pos caret;
    const char* id;
    const char* body;
    const char* sel;
  };
  const doc::Pos cell0{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0};
  // Next to a table only an empty paragraph can be removed, and the caret then moves into the
  // nearest cell: Backspace goes to the end of the last one (1/1/1/0@1 after "w"), Delete to the
  // start of the first. In the Delete case the table moves up from block 2 to 1, which is why the
  // caret path begins with 1. An empty paragraph that is the first or last block stays; Backspace
  // still moves the caret into the table, while Delete leaves it where it was.
  Case cases[] = {
      {"Backspace removes an empty paragraph after a table", with_table({"a"}, {{"x", "y"}, {"z", "w"}}, {"", "b"}),
       doc::Pos::body(2, 0), "text.backspace", "a|[x,y;z,w]|b", "1/1/1/0@1"},
      {"Backspace keeps the last paragraph", with_table({"a"}, {{"x", "yy"}}, {""}), doc::Pos::body(2, 0),
       "text.backspace", "a|[x,yy]|", "1/0/1/0@2"},
      {"Backspace at the start of a cell", with_table({"a"}, {{"x", "y"}}, {"b"}), cell0, "text.backspace",
       "a|[x,y]|b", "1/0/0/0@0"},
      {"Delete removes an empty paragraph before a table", with_table({"a", ""}, {{"x"}}, {"b"}),
       doc::Pos::body(1, 0), "text.delete", "a|[x]|b", "1/0/0/0@0"},
      {"Delete keeps the first block", with_table({""}, {{"x"}}, {"b"}), doc::Pos::body(0, 0), "text.delete",
       "|[x]|b", "0@0"},
      {"Delete beside a table with text does nothing", with_table({"a"}, {{"x"}}, {}), doc::Pos::body(0, 1),
       "text.delete", "a|[x]", "0@1"},
  };
  // The reference is not const because the document is moved out of the case below.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = session_of(std::move(c.doc));
    s.sel = Selection::caret(c.caret);
    run_ok(s, c.id);
    EXPECT_EQ(body(s), c.body);
    EXPECT_EQ(sel_text(s), c.sel);
  }
}

TEST(TextDelete, TrackedDeleteMarksTheParagraphMark) {
  Session s = real_session({"ab", "cd"});
  // With tracking on, Delete at the end of a paragraph cannot join at once. It records the
  // deletion on the paragraph mark, keeps both paragraphs and steps the caret over the mark to
  // 1@0, so that another Delete would go on from there.
  s.doc.settings.track_changes = true;
  select(s, 0, 2, 0, 2);
  run_ok(s, "text.delete");
  EXPECT_EQ(body(s), "ab|cd");
  EXPECT_TRUE(s.doc.body[0]->para()->mark->del);
  EXPECT_EQ(sel_text(s), "1@0");
}

}  // namespace
}  // namespace brivel::engine
