// Outline view through Session::run: levels and hidden blocks, expanding,
// collapsing and toggling, shown levels, selecting a heading with its
// content, setting levels, the view switches and the state report.

#include "outline_support.h"

#include "json/value.h"

#include <gtest/gtest.h>

namespace brivel::engine::outline_test {
namespace {

// Drives Outline view with commands on small sessions and compares what they answer, or leave in
// the view state, with exact JSON and error text. The first two tests call the layout functions
// for levels and hidden blocks directly. The later ones run commands in sequence, each building on
// the state the last one left, and enter Outline view first where they expand or collapse, because
// those commands are refused outside it. The helper here runs the state command and returns one
// member of its report as compact JSON, so whole arrays compare as strings.
std::string state_key(Session& s, std::string_view key) {
  auto r = s.run("outline.state", json::Value::object());
  EXPECT_TRUE(r.has_value());
  return r->get(key)->to_compact();
}

TEST(OutlineHidden, WalksCollapsedRegionsAndShownLevel) {
  struct Case {
    std::vector<uint8_t> levels;
    std::set<size_t> collapsed;
    // 0 sets no limit; otherwise blocks of a deeper level are hidden, body text (10) included.
    uint8_t show_level;
    std::vector<uint8_t> hidden;
  };
  // A collapsed heading hides what follows until a block of its own level or a smaller number: in
  // the third row block 0, level 1, hides blocks 1 to 3 and stops at block 4, which is level 1
  // again.
  const Case cases[] = {
      {{1, 10, 2, 10, 3}, {}, 0, {0, 0, 0, 0, 0}},
      {{1, 10, 2, 10, 3}, {2}, 0, {0, 0, 0, 1, 1}},
      {{1, 10, 2, 10, 1, 10}, {0}, 0, {0, 1, 1, 1, 0, 0}},
      // A collapsed heading inside a collapsed one opens nothing.
      {{1, 2, 10, 1}, {0, 1}, 0, {0, 1, 1, 0}},
      {{1, 10, 2, 10, 3}, {}, 2, {0, 1, 0, 1, 1}},
      // Shown level 10 or more counts as all; a hidden heading collapses nothing.
      {{1, 2, 10, 2, 10}, {1}, 1, {0, 1, 1, 1, 1}},
      {{1, 10}, {}, 12, {0, 0}},
      // Body text collapses nothing.
      {{10, 10}, {0}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    layout::outline::OutlineView view;
    view.collapsed = c.collapsed;
    view.show_level = c.show_level;
    EXPECT_EQ(layout::outline::hidden(c.levels, view), c.hidden);
    // Asked block by block, the same answers; nothing is hidden past the end.
    const layout::outline::HiddenBlocks each(c.levels, view);
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(each[i], c.hidden[i] != 0) << i;
    EXPECT_FALSE(each[c.levels.size()]);
  }
}

// The stored outline level counts from zero while the reported one counts from one, so a stored 1
// comes out as 2 and a stored 9 as 10, body text. A paragraph with no style is body text too.
TEST(OutlineLevels, HeadingsFromResolvedOutlineLevel) {
  Session s = outline_session({"1:A", "B", "9:C", "D", "E"});
  doc::Paragraph& direct = *s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(3)).value();
  direct.props.make_mut().outline_level = 1;  // a direct level over "Normal": level 2
  doc::Paragraph& nine = *s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(4)).value();
  nine.props.make_mut().style = "Heading3";
  nine.props.make_mut().outline_level = 9;  // a direct body-text level wins over the style
  // A table has no outline level of its own and counts as body text, the last 10 in the expected
  // list.
  s.doc.body.push_back(doc::make_block(doc::Block(doc::Table::make(1, 1, 100))));
  EXPECT_EQ(layout::outline::levels(s.doc.body, *s.doc.styles), (std::vector<uint8_t>{1, 10, 9, 2, 10, 10}));
  // The command must report the same levels as the direct call, here without Outline view having
  // been entered.
  EXPECT_EQ(state_key(s, "levels"), "[1,10,9,2,10,10]");
}

TEST(OutlineView, ViewCommandsOnlyInOutlineView) {
  Session s = outline_session({"1:A", "B"});
  EXPECT_EQ(outcome(s, "outline.expand"), "not available: outline.expand: only in Outline view");
  EXPECT_EQ(outcome(s, "outline.close"), "not available: outline.close: only in Outline view");
  // The state report and the level commands run anywhere.
  EXPECT_EQ(outcome(s, "outline.state"),
            R"({"collapsed":[],"firstLineOnly":false,"levels":[1,10],"showFormatting":true,"showLevel":0,"shown":[0,1]})");
  ASSERT_EQ(outcome(s, "view.outline"), R"({"mode":"outline","readMode":false})");
  EXPECT_EQ(outcome(s, "outline.close"), R"({"mode":"print","readMode":false})");
}

// The caret stays in A, so each command works on A and everything under it. Collapsing takes the
// deepest heading still open, C, then B, then A; expanding opens them in the opposite order, one
// level per command.
TEST(OutlineView, CollapseDeepestFirstExpandFromTop) {
  Session s = outline_session({"1:A", "2:B", "3:C", "D"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  const char* collapsed_after[] = {"[2]", "[1,2]", "[0,1,2]"};
  for (const char* expected : collapsed_after) {
    ASSERT_TRUE(s.run("outline.collapse", json::Value::object()).has_value());
    EXPECT_EQ(state_key(s, "collapsed"), expected);
  }
  EXPECT_EQ(state_key(s, "shown"), "[0]");
  const char* expanded_after[] = {"[1,2]", "[2]", "[]"};
  for (const char* expected : expanded_after) {
    ASSERT_TRUE(s.run("outline.expand", json::Value::object()).has_value());
    EXPECT_EQ(state_key(s, "collapsed"), expected);
  }
  // The hash stored with each entry is the heading's text hash.
  ASSERT_TRUE(s.run("outline.collapse", json::Value::object()).has_value());
  // The state report gives block indices only, so the stored pairs are read here. The upkeep after
  // later commands needs the hash to find the heading again when its index has moved.
  EXPECT_EQ(s.view.outline.collapsed, (std::vector<std::pair<size_t, uint64_t>>{{2, text_hash("C")}}));
}

// The caret is in D, which is body text, so the command acts on C. Collapsing C hides D and also
// E, whose level 3 is deeper than C's 2.
TEST(OutlineView, TargetsFallBackToHeadingBeforeCaret) {
  Session s = outline_session({"1:A", "B", "2:C", "D", "3:E"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  select(s, 3, 0, 3, 0);
  ASSERT_TRUE(s.run("outline.collapse", json::Value::object()).has_value());
  EXPECT_EQ(state_key(s, "collapsed"), "[2]");
  EXPECT_EQ(state_key(s, "shown"), "[0,1,2]");
}

// A is the first target and is open, so the toggle collapses A itself and leaves the entry for C;
// a plain collapse would have taken B next. The second toggle finds A collapsed and opens it with
// everything under it, which removes C's entry as well.
TEST(OutlineView, ToggleDecidesByFirstTarget) {
  Session s = outline_session({"1:A", "2:B", "3:C", "D"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":2})")).has_value());
  ASSERT_TRUE(s.run("outline.toggle", json::Value::object()).has_value());
  EXPECT_EQ(state_key(s, "collapsed"), "[0,2]");
  ASSERT_TRUE(s.run("outline.toggle", json::Value::object()).has_value());
  EXPECT_EQ(state_key(s, "collapsed"), "[]");
}

TEST(OutlineView, SettlingShownLevel) {
  Session s = outline_session({"1:A", "2:B", "C", "1:D", "E"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  ASSERT_EQ(outcome(s, "outline.showLevel1"), R"({"showLevel":1})");
  // Expanding under a shown level replaces that level with collapsed entries, so showLevel goes
  // back to 0. A is opened down to the body text C, while D was not a target and keeps hiding E
  // through its own entry.
  ASSERT_TRUE(s.run("outline.expand", json::Value::object()).has_value());
  EXPECT_EQ(state_key(s, "showLevel"), "0");
  EXPECT_EQ(state_key(s, "collapsed"), "[3]");
  EXPECT_EQ(state_key(s, "shown"), "[0,1,2,3]");

  Session t = outline_session({"1:A", "B", "2:C", "D"});
  ASSERT_TRUE(t.run("view.outline", {}).has_value());
  ASSERT_TRUE(t.run("outline.showLevel", params(R"({"level":2})")).has_value());
  EXPECT_EQ(state_key(t, "shown"), "[0,2]");
  // Block 3 is body text and so no target, yet the shown level is still turned into entries. C
  // gets one because its text D was hidden. A gets none, as that would hide C, which was shown; B
  // therefore comes back into view.
  ASSERT_TRUE(t.run("outline.collapse", params(R"({"block":3})")).has_value());
  EXPECT_EQ(state_key(t, "collapsed"), "[2]");
  EXPECT_EQ(state_key(t, "shown"), "[0,1,2]");
}

TEST(OutlineView, ParameterErrorsAndNonTargets) {
  Session s = outline_session({"1:A", "B", "2:C"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  struct Case {
    const char* id;
    const char* params;
    const char* expected;
  };
  // The rows share one session, so their order matters: a flag given no boolean value is flipped
  // from what the earlier rows left. "yes" turns firstLineOnly on from false, and the empty
  // parameters turn showFormatting off from true. Level words match in any case, but a digit in
  // quotes or a fraction is refused.
  const Case cases[] = {
      {"outline.showLevel", R"({"level":"ALL"})", R"({"showLevel":0})"},
      {"outline.showLevel", R"({"level":3})", R"({"showLevel":3})"},
      {"outline.showLevel", R"({"level":0})", "bad parameters: `level` must be 1\u20139 or \"all\""},
      {"outline.showLevel", R"({"level":"2"})", "bad parameters: `level` must be 1\u20139 or \"all\""},
      {"outline.showLevel", "{}", "bad parameters: `level` is required: 1\u20139 or \"all\""},
      {"outline.showLevel", "[]", "bad parameters: `level` is required: 1\u20139 or \"all\""},
      {"outline.showAll", "{}", R"({"showLevel":0})"},
      {"outline.level", "{}", "bad parameters: `level` is required: {\"level\": 1-9 | \"body\"}"},
      {"outline.level", R"({"level":10})",
       "bad parameters: `level` must be 1\u20139 or \"body\": {\"level\": 1-9 | \"body\"}"},
      {"outline.level", R"({"level":2.5})",
       "bad parameters: `level` must be 1\u20139 or \"body\": {\"level\": 1-9 | \"body\"}"},
      {"outline.selectSubtree", R"({"block":3})", "bad parameters: `block` is past the end of the document"},
      {"outline.selectSubtree", R"({"block":0})",
       R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":1,"path":[2],"story":"body"}})"},
      {"outline.selectSubtree", R"({"block":2})",
       R"({"anchor":{"off":0,"path":[2],"story":"body"},"focus":{"off":1,"path":[2],"story":"body"}})"},
      {"outline.selectSubtree", R"({"block":1})",
       R"({"anchor":{"off":0,"path":[1],"story":"body"},"focus":{"off":1,"path":[1],"story":"body"}})"},
      {"outline.firstLineOnly", R"({"value":"yes"})", R"({"value":true})"},
      {"outline.firstLineOnly", R"({"value":false})", R"({"value":false})"},
      {"outline.showFormatting", "{}", R"({"value":false})"},
      {"outline.showFormatting", R"({"value":true})", R"({"value":true})"},
  };
  for (const Case& c : cases) {
    // selectSubtree moves the selection, so the caret is put back before each row.
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    EXPECT_EQ(outcome(s, c.id, c.params), c.expected) << c.id << " " << c.params;
  }
  // Body text, a table or an index past the end are no target.
  for (const char* p : {R"({"block":1})", R"({"block":9})"}) {
    // These two commands succeed without doing anything for block 9, unlike selectSubtree above,
    // which reports an index past the end as an error.
    ASSERT_TRUE(s.run("outline.expand", params(p)).has_value());
    ASSERT_TRUE(s.run("outline.collapse", params(p)).has_value());
    EXPECT_EQ(state_key(s, "collapsed"), "[]");
  }
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(1), doc::Path::top(0), 0});
  EXPECT_EQ(outcome(s, "outline.selectSubtree"), "put the caret in the body text");
}

// The selection ends at offset 0 of the last paragraph, and that paragraph is still changed.
TEST(OutlineLevelsCommands, SetLevelsAcrossTheSelection) {
  Session s = outline_session({"A", "2:B", "C"});
  select(s, 0, 0, 2, 0);
  ASSERT_TRUE(s.run("outline.level", params(R"({"level":9})")).has_value());
  EXPECT_EQ(style_of(s, 0) + style_of(s, 1) + style_of(s, 2), "Heading9Heading9Heading9");
  ASSERT_TRUE(s.run("outline.level", params(R"({"level":"Body"})")).has_value());
  // The joined string is empty only if all three styles are gone, so "Body" removes the style
  // instead of setting another.
  EXPECT_EQ(style_of(s, 0) + style_of(s, 1) + style_of(s, 2), "");
  ASSERT_TRUE(s.run("outline.promoteToHeading1", json::Value::object()).has_value());
  EXPECT_EQ(style_of(s, 1), "Heading1");
  ASSERT_TRUE(s.run("outline.demoteToBody", json::Value::object()).has_value());
  EXPECT_EQ(state_key(s, "levels"), "[10,10,10]");
  // The anchor is in the body and the focus in another story, so there is no run of paragraphs to
  // change and the command is refused.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos{doc::StoryRef::part(7), doc::Path::top(0), 0}};
  EXPECT_EQ(outcome(s, "outline.promoteToHeading1"), "select paragraphs to change their level");
}

}  // namespace
}  // namespace brivel::engine::outline_test
