// Caret movement and selection through Session::run: the model-only moves
// and selections, the moves that need pages (on the stand-in layout), and
// the caret state each command keeps or changes.

#include "engine/cmd/caret/caret.h"
#include "nav_support.h"
#include "stand_in_layout.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using nav_test::at;
using nav_test::run;
using nav_test::show;

struct Case {
  Selection start;
  const char* id;
  const char* params;
  // The selection afterwards, or the error's display text (the selection
  // then stays as it was).
  const char* expected;
};

Selection sel(doc::Pos anchor, doc::Pos focus) { return Selection{std::move(anchor), std::move(focus)}; }
Selection caret(doc::Pos pos) { return Selection::caret(std::move(pos)); }

void run_cases(Session& s, std::span<const Case> cases) {
  for (const Case& c : cases) {
    s.sel = c.start;
    const std::string error = run(s, c.id, c.params);
    const std::string where = std::string(c.id) + " " + c.params + " from " + show(c.start);
    if (!error.empty()) {
      EXPECT_EQ(error, c.expected) << where;
      EXPECT_EQ(s.sel, c.start) << where;
    } else {
      EXPECT_EQ(show(s.sel), c.expected) << where;
    }
  }
}

// "Hello world. Second one." is 24 bytes; paragraph 2 is empty.
doc::Document sample() { return nav_test::paras({"Hello world. Second one.", "abc", "", "last para"}); }

TEST(CaretMoves, ByCharactersWordsParagraphsAndStoryEnds) {
  Session s{sample()};
  const Case cases[] = {
      // An arrow key only collapses a selection, to the side it points at.
      {sel(at(0, 2), at(0, 8)), "caret.left", "{}", "0:2"},
      {sel(at(0, 8), at(0, 2)), "caret.left", "{}", "0:2"},
      {sel(at(0, 2), at(0, 8)), "caret.right", "{}", "0:8"},
      {sel(at(0, 8), at(0, 2)), "caret.right", "{}", "0:8"},
      {sel(at(0, 2), at(0, 8)), "caret.left", R"({"extend": true})", "0:2..0:7"},
      // Across paragraph ends, and staying at the story's ends.
      {caret(at(1, 0)), "caret.left", "{}", "0:24"},
      {caret(at(0, 0)), "caret.left", "{}", "0:0"},
      {caret(at(3, 0)), "caret.left", "{}", "2:0"},
      {caret(at(2, 0)), "caret.left", "{}", "1:3"},
      {caret(at(0, 24)), "caret.right", "{}", "1:0"},
      {caret(at(3, 9)), "caret.right", "{}", "3:9"},
      // "extend" is JSON true or nothing.
      {caret(at(0, 3)), "caret.right", R"({"extend": true})", "0:3..0:4"},
      {caret(at(0, 3)), "caret.right", R"({"extend": 1})", "0:4"},
      {caret(at(0, 3)), "caret.right", R"({"extend": "true"})", "0:4"},
      {caret(at(0, 3)), "caret.right", "[true]", "0:4"},
      {caret(at(0, 3)), "caret.docEnd", R"({"extend": false})", "3:9"},
      // Words: back over what is not a word, then over the word.
      {caret(at(0, 8)), "caret.wordLeft", "{}", "0:6"},
      {caret(at(0, 13)), "caret.wordLeft", "{}", "0:6"},
      {caret(at(0, 3)), "caret.wordLeft", "{}", "0:0"},
      {caret(at(1, 0)), "caret.wordLeft", "{}", "0:24"},
      {caret(at(0, 0)), "caret.wordRight", "{}", "0:6"},
      {caret(at(0, 6)), "caret.wordRight", "{}", "0:11"},
      {caret(at(0, 24)), "caret.wordRight", "{}", "1:0"},
      {caret(at(1, 1)), "caret.wordLeft", R"({"extend": true})", "1:1..1:0"},
      // Paragraphs.
      {caret(at(0, 5)), "caret.paraUp", "{}", "0:0"},
      {caret(at(1, 0)), "caret.paraUp", "{}", "0:0"},
      {caret(at(0, 0)), "caret.paraUp", "{}", "0:0"},
      {caret(at(1, 2)), "caret.paraUp", R"({"extend": true})", "1:2..1:0"},
      {caret(at(0, 5)), "caret.paraDown", "{}", "1:0"},
      {caret(at(3, 2)), "caret.paraDown", "{}", "3:9"},
      // Story ends.
      {caret(at(1, 1)), "caret.docStart", "{}", "0:0"},
      {caret(at(1, 1)), "caret.docEnd", "{}", "3:9"},
      {caret(at(1, 1)), "caret.docEnd", R"({"extend": true})", "1:1..3:9"},
  };
  run_cases(s, cases);
}

TEST(CaretMoves, ArrowKeysStepOverWholeClusters) {
  // "e" with a combining acute accent is one caret stop of three bytes.
  Session s{nav_test::paras({"e\u0301x"})};
  const Case cases[] = {
      {caret(at(0, 0)), "caret.right", R"({"extend": true})", "0:0..0:3"},
      {caret(at(0, 4)), "caret.left", "{}", "0:3"},
      {caret(at(0, 3)), "caret.left", "{}", "0:0"},
  };
  run_cases(s, cases);
}

TEST(CaretSet, PositionsAndRefusals) {
  Session s{sample()};
  const Case cases[] = {
      {caret(at(0, 1)), "caret.set", R"({"pos": {"block": 1, "off": 2}})", "1:2"},
      {caret(at(0, 1)), "caret.set", R"({"pos": {"story": "body", "path": [3], "off": 4}})", "3:4"},
      {caret(at(0, 1)), "caret.set", R"({"pos": {"block": 1, "off": 99}})", "1:3"},
      {caret(at(0, 1)), "caret.set", R"({"pos": {"block": 1, "off": 2}, "extend": true})", "0:1..1:2"},
      // "pos" wins over a page point.
      {caret(at(0, 1)), "caret.set", R"({"pos": {"block": 1}, "page": 0, "x": 1, "y": 1})", "1:0"},
      {caret(at(0, 1)), "caret.set", "[]", "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", "{}", "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", R"({"page": -1, "x": 1, "y": 1})",
       "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", R"({"page": 0, "x": "1", "y": 1})",
       "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", R"({"page": 0, "x": 1})", "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", R"({"page": 0, "x": 1e300, "y": 1})",
       "bad parameters: `pos` or `page`/`x`/`y` required"},
      {caret(at(0, 1)), "caret.set", R"({"pos": 5})", "bad parameters: bad `pos`: a position is an object or an array"},
      {caret(at(0, 1)), "caret.set", R"({"pos": null})", "bad parameters: bad `pos`: a position is an object or an array"},
      // Without pages the page form cannot be answered.
      {caret(at(0, 1)), "caret.set", R"({"page": 0, "x": 72, "y": 73})",
       "not available: caret.set: page layout isn't available yet"},
  };
  run_cases(s, cases);
}

// A position past the end goes to the nearest one there is, and the
// result says that it is not the one asked for.
TEST(CaretSet, PastTheEndIsTheNearestPositionAndSaysSo) {
  Session s{sample()};
  struct Clamp {
    const char* params;
    const char* caret;
    bool clamped;
  };
  const Clamp cases[] = {
      {R"({"pos": {"block": 1, "off": 2}})", "1:2", false},
      {R"({"pos": {"block": 1, "off": 99}})", "1:3", true},
      {R"({"pos": {"block": 999}})", "3:0", true},
      {R"({"pos": {"story": "body", "path": [999], "off": 4}})", "3:4", true},
      {R"({"pos": {"story": "body", "path": [3], "off": 9}})", "3:9", false},
  };
  for (const Clamp& c : cases) {
    s.sel = Selection::caret(at(0, 1));
    const std::string result = nav_test::result_of(s, "caret.set", c.params);
    EXPECT_EQ(show(s.sel), c.caret) << c.params;
    EXPECT_EQ(result.find(R"("clamped":true)") != std::string::npos, c.clamped) << result;
  }
}

// Bookmark and permission marks take no room: an arrow key passes them and
// always moves the caret by one character that shows.
TEST(CaretMoves, ArrowKeysPassInvisibleMarks) {
  doc::Document d = nav_test::paras({"Heading", "next"});
  ASSERT_TRUE(d.insert_object(at(0, 0), doc::InlineObject(doc::obj::BookmarkStart{"h"}), {}));
  ASSERT_TRUE(d.insert_object(at(0, 10), doc::InlineObject(doc::obj::BookmarkEnd{}), {}));
  // "<start>Heading<end>": the marks at 0..3 and 10..13.
  Session s{std::move(d)};
  const Case cases[] = {
      {caret(at(0, 0)), "caret.right", "{}", "0:4"},
      {caret(at(0, 3)), "caret.right", "{}", "0:4"},
      {caret(at(0, 9)), "caret.right", "{}", "0:10"},
      {caret(at(0, 10)), "caret.right", "{}", "1:0"},
      {caret(at(1, 0)), "caret.left", "{}", "0:13"},
      {caret(at(0, 13)), "caret.left", "{}", "0:9"},
      {caret(at(0, 4)), "caret.left", "{}", "0:3"},
      {caret(at(0, 3)), "caret.left", "{}", "0:3"},
      {caret(at(0, 0)), "caret.right", R"({"extend": true})", "0:0..0:4"},
  };
  run_cases(s, cases);
}

TEST(Selections, WholeStoryRangesAndUnits) {
  Session s{sample()};
  const Case cases[] = {
      {caret(at(1, 1)), "select.all", "{}", "0:0..3:9"},
      // The anchor may lie after the focus; both are clamped.
      {caret(at(1, 1)), "select.range", R"({"anchor": {"block": 2}, "focus": {"block": 0, "off": 3}})", "2:0..0:3"},
      {caret(at(1, 1)), "select.range", R"({"anchor": {"block": 1, "off": 50}, "focus": {"block": 9}})",
       "1:3..3:0"},
      {caret(at(1, 1)), "select.range", R"({"focus": {"block": 0}})", "bad parameters: bad `anchor`"},
      {caret(at(1, 1)), "select.range", R"({"anchor": {"block": 0}, "focus": "x"})",
       "bad parameters: bad `focus`: a position is an object or an array"},
      {caret(at(0, 8)), "select.word", "{}", "0:6..0:11"},
      {caret(at(0, 2)), "select.word", "{}", "0:0..0:6"},
      {caret(at(2, 0)), "select.word", "{}", "2:0"},
      {caret(at(0, 15)), "select.sentence", "{}", "0:13..0:24"},
      {caret(at(0, 3)), "select.sentence", "{}", "0:0..0:13"},
      // A top-level paragraph followed by another: up to the next one's start.
      {caret(at(0, 3)), "select.paragraph", "{}", "0:0..1:0"},
      {caret(at(2, 0)), "select.paragraph", "{}", "2:0..3:0"},
      {caret(at(3, 2)), "select.paragraph", "{}", "3:0..3:9"},
      {sel(at(0, 8), at(0, 2)), "select.collapse", R"({"end": true})", "0:8"},
      {sel(at(0, 8), at(0, 2)), "select.collapse", "{}", "0:2"},
      {sel(at(0, 2), at(0, 8)), "select.collapse", R"({"end": 1})", "0:2"},
  };
  run_cases(s, cases);
}

TEST(Selections, ParagraphsInTableCells) {
  doc::Document d = nav_test::paras({"Intro"});
  d.body.push_back(nav_test::table({{"one", "two"}, {"three"}}));
  d.body.push_back(nav_test::para("After"));
  Session s{std::move(d)};
  const Case cases[] = {
      // The next paragraph in the same cell; the cell's last ends at its text.
      {caret(at({1, 0, 0, 0}, 1)), "select.paragraph", "{}", "1/0/0/0:0..1/0/0/1:0"},
      {caret(at({1, 0, 0, 1}, 1)), "select.paragraph", "{}", "1/0/0/1:0..1/0/0/1:3"},
      {caret(at({1, 0, 1, 0}, 0)), "select.paragraph", "{}", "1/0/1/0:0..1/0/1/0:5"},
      // Before a table the next paragraph is in a cell: the text's end.
      {caret(at(0, 1)), "select.paragraph", "{}", "0:0..0:5"},
      {caret(at(0, 5)), "caret.right", "{}", "1/0/0/0:0"},
      {caret(at({1, 0, 1, 0}, 5)), "caret.right", "{}", "2:0"},
      {caret(at(2, 0)), "caret.left", "{}", "1/0/1/0:5"},
      {caret(at({1, 0, 0, 1}, 0)), "caret.paraUp", "{}", "1/0/0/0:0"},
      {caret(at(1, 0)), "caret.docEnd", "{}", "2:5"},
  };
  run_cases(s, cases);
}

TEST(Selections, FoundText) {
  Session s{nav_test::paras({"aaaa", "bab", "xa"})};
  const Case cases[] = {
      // Non-overlapping byte matches: "aa" twice in "aaaa".
      {caret(at(2, 0)), "select.text", R"({"text": "aa"})", "0:0..0:2"},
      {caret(at(2, 0)), "select.text", R"({"text": "aa", "occurrence": 2})", "0:2..0:4"},
      {caret(at(2, 0)), "select.text", R"({"text": "aa", "occurrence": 3})", "`aa` not found"},
      // Counted through the paragraphs, never across their ends.
      {caret(at(0, 0)), "select.text", R"({"text": "a", "occurrence": 5})", "1:1..1:2"},
      {caret(at(0, 0)), "select.text", R"({"text": "a", "occurrence": 6})", "2:1..2:2"},
      {caret(at(0, 0)), "select.text", R"({"text": "ab"})", "1:1..1:3"},
      {caret(at(0, 0)), "select.text", R"({"text": "ax"})", "`ax` not found"},
      {caret(at(0, 0)), "select.text", R"({"text": "A"})", "`A` not found"},
      // Unusable occurrences count as 1; a fraction is cut.
      {caret(at(2, 0)), "select.text", R"({"text": "b", "occurrence": 0})", "1:0..1:1"},
      {caret(at(2, 0)), "select.text", R"({"text": "b", "occurrence": -2})", "1:0..1:1"},
      {caret(at(2, 0)), "select.text", R"({"text": "b", "occurrence": "2"})", "1:0..1:1"},
      {caret(at(2, 0)), "select.text", R"({"text": "b", "occurrence": 2.9})", "1:2..1:3"},
      {caret(at(2, 0)), "select.text", R"({"text": "b", "occurrence": 1e300})", "`b` not found"},
      {caret(at(2, 0)), "select.text", R"({"text": ""})", "bad parameters: `text` is empty"},
      {caret(at(2, 0)), "select.text", "{}", "bad parameters: `text` (string) is required"},
      {caret(at(2, 0)), "select.text", R"({"text": 5})", "bad parameters: `text` (string) is required"},
      {caret(at(2, 0)), "select.text", R"({"text": "a", "story": {"part": 7}})", "`a` not found"},
  };
  run_cases(s, cases);
}

TEST(Selections, DragByUnits) {
  Session s{sample()};
  const Case cases[] = {
      // Around "world", back into "Hello": the anchor at the later end.
      {caret(at(1, 0)), "select.dragUnit",
       R"({"unit": "word", "start": {"block": 0, "off": 6}, "end": {"block": 0, "off": 11}, "pos": {"block": 0, "off": 2}})",
       "0:11..0:0"},
      {caret(at(1, 0)), "select.dragUnit",
       R"({"unit": "word", "start": {"block": 0, "off": 11}, "end": {"block": 0, "off": 6}, "pos": {"block": 0, "off": 15}})",
       "0:6..0:20"},
      // The unit never shrinks the range first selected.
      {caret(at(1, 0)), "select.dragUnit",
       R"({"unit": "sentence", "start": {"block": 0, "off": 0}, "end": {"block": 1, "off": 1}, "pos": {"block": 0, "off": 15}})",
       "0:0..1:1"},
      {caret(at(1, 0)), "select.dragUnit",
       R"({"unit": "paragraph", "start": {"block": 1, "off": 1}, "end": {"block": 1, "off": 2}, "pos": {"block": 3, "off": 1}})",
       "1:1..3:9"},
      {caret(at(1, 0)), "select.dragUnit", R"({"unit": "line", "start": {"block": 0}, "end": {"block": 0}, "pos": {"block": 0}})",
       "bad parameters: `unit` must be word, sentence or paragraph"},
      {caret(at(1, 0)), "select.dragUnit", R"({"start": {"block": 0}, "end": {"block": 0}, "pos": {"block": 0}})",
       "bad parameters: `unit` must be word, sentence or paragraph"},
      {caret(at(1, 0)), "select.dragUnit", R"({"unit": "word", "start": {"block": 0}, "end": {"block": 0}})",
       "bad parameters: bad `pos`"},
      {caret(at(1, 0)), "select.dragUnit", R"({"unit": "word", "pos": {"block": 0}, "end": {"block": 0}})",
       "bad parameters: bad `start`"},
      {caret(at(1, 0)), "select.dragUnit", R"({"unit": "word", "pos": {"block": 0}, "start": {"block": 0}})",
       "bad parameters: bad `end`"},
  };
  run_cases(s, cases);
}

// A body paragraph and a footnote part holding two paragraphs.
doc::Document with_footnote(uint32_t& part) {
  doc::Document d = nav_test::paras({"Body text"});
  part = MUST(d.add_part(doc::PartKind::Footnote, {nav_test::para("Note one"), nav_test::para("two")}));
  return d;
}

TEST(Selections, OtherStories) {
  uint32_t part = 0;
  Session s{with_footnote(part)};
  const doc::Pos in_note{doc::StoryRef::part(part), doc::Path{0}, 2};
  s.sel = Selection::caret(in_note);
  ASSERT_EQ(run(s, "select.all"), "");
  EXPECT_EQ(show(s.sel), show(Selection{doc::Pos{in_note.story, doc::Path{0}, 0}, doc::Pos{in_note.story, doc::Path{1}, 3}}));

  // A position in another story leaves the selection as it was.
  s.sel = Selection::caret(in_note);
  ASSERT_EQ(run(s, "select.dragUnit",
                R"({"unit": "word", "start": {"block": 0}, "end": {"block": 0, "off": 4}, "pos": {"story": {"part": )" +
                    std::to_string(part) + R"(}, "path": [0], "off": 1}})"),
            "");
  EXPECT_EQ(s.sel, Selection::caret(in_note));

  ASSERT_EQ(run(s, "select.text", R"({"text": "t"})"), "");
  EXPECT_EQ(s.sel, (Selection{doc::Pos{in_note.story, doc::Path{0}, 2}, doc::Pos{in_note.story, doc::Path{0}, 3}}));
  ASSERT_EQ(run(s, "select.text", R"({"text": "t", "story": "body"})"), "");
  EXPECT_EQ(show(s.sel), "0:5..0:6");
}

TEST(RightToLeft, WithoutPagesArrowKeysStepByCaretStops) {
  // Hebrew letters are two bytes each; the second paragraph runs right to
  // left by its properties.
  doc::Document d = nav_test::paras({"\u05D0\u05D1\u05D2"});
  d.body.push_back(nav_test::rtl_para("abc def"));
  Session s{std::move(d)};
  const Case cases[] = {
      {caret(at(0, 2)), "caret.left", "{}", "0:0"},
      {caret(at(0, 2)), "caret.right", "{}", "0:4"},
      {caret(at(0, 0)), "caret.left", "{}", "0:0"},
      {caret(at(1, 0)), "caret.left", "{}", "0:6"},
      // Collapsing goes to the side the key points at on the page.
      {sel(at(1, 1), at(1, 5)), "caret.left", "{}", "1:5"},
      {sel(at(1, 1), at(1, 5)), "caret.right", "{}", "1:1"},
      // Right-to-left text alone does not make a paragraph right to left.
      {sel(at(0, 0), at(0, 4)), "caret.left", "{}", "0:0"},
      // Word moves follow the paragraph's direction.
      {caret(at(1, 0)), "caret.wordLeft", "{}", "1:4"},
      {caret(at(1, 5)), "caret.wordRight", "{}", "1:4"},
  };
  run_cases(s, cases);
}

TEST(RightToLeft, OnPagesArrowKeysFollowTheDisplay) {
  // Twelve letters: the first line holds ten (bytes 0 to 20), the last two.
  doc::Document d = nav_test::paras({"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB", "next"});
  d.body.insert(d.body.begin(), nav_test::para("before"));
  Session s{std::move(d)};
  test::lay_out_with_stand_in(s);
  const Case cases[] = {
      // Left moves towards the line's logical end in right-to-left text.
      {caret(at(1, 4)), "caret.left", "{}", "1:6"},
      {caret(at(1, 4)), "caret.right", "{}", "1:2"},
      {caret(at(1, 4)), "caret.left", R"({"extend": true})", "1:4..1:6"},
      // At the visual left edge of a line that is not the last: its end.
      {caret(at(1, 18)), "caret.left", "{}", "1:20"},
      // At the last line's edge: on to the next paragraph.
      {caret(at(1, 24)), "caret.left", "{}", "2:0"},
      // At the right edge of the first line: back to the previous paragraph.
      {caret(at(1, 0)), "caret.right", "{}", "0:6"},
      // At the right edge of the second line: the stop before its start.
      {caret(at(1, 20)), "caret.right", "{}", "1:18"},
  };
  run_cases(s, cases);
}

// Lines of the stand-in layout: ten characters a line, four lines a page.
// Paragraph 0 (15 characters) is lines 0 and 1; paragraph 1 (12) lines 2
// and 3; paragraph 2 (5) line 4, on the second page.
doc::Document lines() { return nav_test::paras({"aaaaaaaaaaaaaaa", "bbbbbbbbbbbb", "ccccc"}); }

TEST(LineMoves, UpDownKeepTheGoalAcrossShortLines) {
  Session s{lines()};
  auto layouter = test::lay_out_with_stand_in(s);
  s.sel = Selection::caret(at(0, 8));
  s.typing = doc::CharProps{};

  ASSERT_EQ(run(s, "caret.down"), "");
  EXPECT_EQ(show(s.sel), "0:15");  // the short line's end
  ASSERT_TRUE(s.goal_x);
  EXPECT_EQ(*s.goal_x, 72 + 8 * 6);
  EXPECT_FALSE(s.typing);
  ASSERT_EQ(run(s, "caret.down"), "");
  EXPECT_EQ(show(s.sel), "1:8");  // back at the starting x
  ASSERT_EQ(run(s, "caret.down", R"({"extend": true})"), "");
  EXPECT_EQ(show(s.sel), "1:8..1:12");
  ASSERT_EQ(run(s, "caret.down"), "");
  EXPECT_EQ(show(s.sel), "2:5");
  EXPECT_EQ(s.caret_page, 1u);
  // No line below: the story's end, and the goal stays.
  ASSERT_EQ(run(s, "caret.down"), "");
  EXPECT_EQ(show(s.sel), "2:5");
  EXPECT_EQ(*s.goal_x, 72 + 8 * 6);
  // A horizontal move forgets the goal.
  ASSERT_EQ(run(s, "caret.left"), "");
  EXPECT_FALSE(s.goal_x);
  ASSERT_EQ(run(s, "caret.up"), "");
  EXPECT_EQ(show(s.sel), "1:12");
  EXPECT_EQ(s.caret_page, 0u);
  s.sel = Selection::caret(at(0, 3));
  ASSERT_EQ(run(s, "caret.up"), "");
  EXPECT_EQ(show(s.sel), "0:0");
  // One layout served every move: nothing changed in between.
  EXPECT_EQ(layouter->layouts, 1u);
}

TEST(LineMoves, HomeEndPagesAndLines) {
  uint32_t part = 0;
  doc::Document d = lines();
  part = MUST(d.add_part(doc::PartKind::Footnote, {nav_test::para("note")}));
  Session s{std::move(d)};
  test::lay_out_with_stand_in(s);
  const Case cases[] = {
      {caret(at(0, 12)), "caret.home", "{}", "0:10"},
      {caret(at(0, 12)), "caret.end", "{}", "0:15"},
      {caret(at(0, 3)), "caret.end", R"({"extend": true})", "0:3..0:10"},
      {caret(at(1, 11)), "select.line", "{}", "1:10..1:12"},
      // Down a page at the same height: line 0 to line 4.
      {caret(at(0, 3)), "caret.pageDown", "{}", "2:3"},
      {caret(at(2, 3)), "caret.pageUp", "{}", "0:3"},
      // On the last page, the point below the caret is on its own line.
      {caret(at(2, 4)), "caret.pageDown", "{}", "2:4"},
      {caret(at(0, 4)), "caret.pageUp", "{}", "0:4"},
  };
  run_cases(s, cases);

  // The page keys set the caret's page; a position not laid out stays.
  s.sel = Selection::caret(at(0, 3));
  ASSERT_EQ(run(s, "caret.pageDown"), "");
  EXPECT_EQ(s.caret_page, 1u);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(part), doc::Path{0}, 2});
  const Selection outside = s.sel;
  ASSERT_EQ(run(s, "caret.pageUp"), "");
  EXPECT_EQ(s.sel, outside);
  EXPECT_EQ(s.caret_page, 1u);
}

TEST(CaretSet, PagePointsOnTheLayout) {
  Session s{lines()};
  test::lay_out_with_stand_in(s);
  s.goal_x = 5.0f;
  ASSERT_EQ(run(s, "caret.set", R"({"page": 1, "x": 84, "y": 73})"), "");
  EXPECT_EQ(show(s.sel), "2:2");
  EXPECT_EQ(s.caret_page, 1u);
  EXPECT_FALSE(s.goal_x);
  ASSERT_EQ(run(s, "caret.set", R"({"page": 0.9, "x": 84, "y": 97, "extend": true})"), "");
  EXPECT_EQ(show(s.sel), "2:2..1:2");
  EXPECT_EQ(s.caret_page, 0u);

  // A blank point fails, but the page is taken first.
  s.goal_x = 5.0f;
  s.sel = Selection::caret(at(0, 1));
  EXPECT_EQ(run(s, "caret.set", R"({"page": 1, "x": 84, "y": 500})"), "bad parameters: no text on that page");
  EXPECT_EQ(s.caret_page, 1u);
  EXPECT_EQ(show(s.sel), "0:1");
  EXPECT_EQ(s.goal_x, 5.0f);
  EXPECT_EQ(run(s, "caret.set", R"({"page": 0, "x": 84, "y": 97, "story": {"part": 3}})"),
            "bad parameters: no text on that page");
  EXPECT_EQ(s.caret_page, 0u);
}

TEST(CaretState, WhatEachCommandKeeps) {
  // goal_x, typing properties and caret page before and after each command.
  struct StateCase {
    const char* id;
    const char* params;
    bool goal_kept;
    bool typing_kept;
  };
  const StateCase cases[] = {
      {"caret.left", "{}", false, false},       {"caret.right", "{}", false, false},
      {"caret.wordLeft", "{}", false, false},   {"caret.wordRight", "{}", false, false},
      {"caret.paraUp", "{}", false, false},     {"caret.paraDown", "{}", false, false},
      {"caret.home", "{}", false, false},       {"caret.end", "{}", false, false},
      {"caret.docStart", "{}", false, false},   {"caret.docEnd", "{}", false, false},
      {"caret.pageUp", "{}", true, false},      {"caret.pageDown", "{}", true, false},
      {"caret.set", R"({"pos": {"block": 1}})", false, false},
      {"select.all", "{}", true, true},         {"select.word", "{}", true, true},
      {"select.sentence", "{}", true, true},    {"select.paragraph", "{}", true, true},
      {"select.line", "{}", true, true},        {"select.collapse", "{}", true, true},
      {"select.range", R"({"anchor": {"block": 0}, "focus": {"block": 1}})", true, true},
      {"select.text", R"({"text": "b"})", true, true},
      {"select.dragUnit", R"({"unit": "word", "start": {"block": 0}, "end": {"block": 0}, "pos": {"block": 1}})", false,
       false},
  };
  Session s{lines()};
  test::lay_out_with_stand_in(s);
  for (const StateCase& c : cases) {
    s.sel = Selection::caret(at(0, 12));
    s.goal_x = 7.0f;
    s.typing = doc::CharProps{};
    s.caret_page = 0;
    ASSERT_EQ(run(s, c.id, c.params), "") << c.id;
    EXPECT_EQ(s.goal_x.has_value(), c.goal_kept) << c.id;
    EXPECT_EQ(s.typing.has_value(), c.typing_kept) << c.id;
  }
  // Collapsing with an arrow key leaves the typing properties.
  s.sel = Selection{at(0, 1), at(0, 4)};
  s.typing = doc::CharProps{};
  ASSERT_EQ(run(s, "caret.left"), "");
  EXPECT_TRUE(s.typing);
}

}  // namespace
}  // namespace brivel::engine
