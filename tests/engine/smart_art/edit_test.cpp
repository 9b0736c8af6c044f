// Editing the selected diagram: replacing, adding, promoting and demoting
// items, changing the layout and colours and resetting them. Each change
// builds a new graphic at the diagram's own size.

#include "engine/cmd/smart_art/smart_art.h"
#include "graphic_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;
using graphic_test::first_graphic;
using graphic_test::levels_of;
using graphic_test::texts_of;

// The refusal text of demote, compared whole by the tests below. It also answers when the item has
// a sibling before it but the move would push a child past level 7.
const std::string DOWN = "this item can't go down a level (it needs an item before it at its level)";

// A session whose selected diagram has items "i0", "i1", … at the levels.
Session with_levels(const std::vector<int>& levels) {
  Session s = real_session({"one"});
  std::string items = "[";
  // The levels should start at 0 and rise by at most one from item to item. Insertion pulls larger
  // jumps back, so a case would then start from other levels than it lists.
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i) items += ",";
    // For index 1 at level 2 this appends {"text": "i1", "level": 2}. The texts are never empty,
    // which lets a test tell an added item from these.
    items += R"({"text": "i)" + std::to_string(i) + R"(", "level": )" + std::to_string(levels[i]) + "}";
  }
  // Insertion leaves the new diagram selected, and the smartArt commands need that selection to
  // act on.
  MUST(s.run("insert.smartArt", params(R"({"items": )" + items + "]}")));
  return s;
}

// Levels after the command, or the error's display text.
std::string levels_after(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  if (!r) return r.error().to_string();
  std::string out;
  // Levels lie between 0 and 7, so one digit each is unambiguous: {0, 1, 2, 0} reads "0120".
  for (int level : levels_of(*r)) out += std::to_string(level);
  return out;
}

// Without an index, or with null, the last item moves; a fraction is cut, so 2.9 means item 2.
// Promoting item 1 of 0121 takes its child along and gives 0011, while the last item, a sibling,
// stays. Demoting needs an earlier sibling to become the parent: in {0, 1} the item before is
// already the parent, so the move is refused.
TEST(SmartArtEdit, PromoteAndDemoteMoveTheSubtree) {
  struct Case {
    std::vector<int> levels;
    std::string_view id;
    std::string params;
    std::string expect;
  };
  const Case cases[] = {
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": 1})", "0011"},
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": 2.9})", "0111"},
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": null})", "0120"},
      {{0, 1, 2, 1}, "smartArt.promote", "{}", "0120"},
      {{0, 1, 0}, "smartArt.promote", "{}", "this item is already at the top level"},
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": 9})", "bad parameters: no item 9: the graphic has 4 items"},
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": -1})", "bad parameters: `index`: an item index (0 is the first)"},
      {{0, 1, 2, 1}, "smartArt.promote", R"({"index": "1"})", "bad parameters: `index`: an item index (0 is the first)"},
      {{0, 1, 1, 2}, "smartArt.demote", R"({"index": 2})", "0123"},
      {{0, 0, 1, 0}, "smartArt.demote", R"({"index": 1})", "0120"},
      {{0, 0}, "smartArt.demote", R"({"index": 0})", DOWN},
      {{0, 1}, "smartArt.demote", R"({"index": 1})", DOWN},
      {{0, 1, 2, 3, 4, 5, 6, 6, 7}, "smartArt.demote", R"({"index": 7})", DOWN},
      {{0, 1, 2, 3, 4, 5, 6, 6}, "smartArt.demote", R"({"index": 7})", "01234567"},
      {{0, 1}, "smartArt.demote", R"({"index": 5})", "bad parameters: no item 5: the graphic has 2 items"},
  };
  for (const Case& c : cases) {
    // A fresh session for each case, since a successful command changes the diagram and would
    // shift the levels the next case starts from.
    Session s = with_levels(c.levels);
    EXPECT_EQ(levels_after(s, c.id, c.params), c.expect) << c.id << " " << c.params;
  }
}

// A sibling goes in after the whole subtree of the `after` item, so in 0110 adding after item 0
// lands at index 3, not 1. A child becomes the first one, directly below its parent. An index past
// the end means the last item, as does a missing one, and a child of a level 7 item stays at level
// 7.
TEST(SmartArtEdit, AddShapeAsSiblingOrChild) {
  struct Case {
    std::vector<int> levels;
    std::string params;
    std::string expect;  // levels, then the new item's index
  };
  const Case cases[] = {
      {{0, 1, 1}, R"({"after": 0, "below": true})", "0111@1"},
      {{0, 1, 1}, R"({"after": 0, "below": false})", "0110@3"},
      {{0, 1, 1, 0}, R"({"after": 0})", "01100@3"},
      {{0, 1, 0, 0}, R"({"after": 99})", "01000@4"},
      {{0, 1, 2}, "{}", "0122@3"},
      {{0, 1, 2, 3, 4, 5, 6, 7}, R"({"below": true})", "012345677@8"},
      {{0, 1}, R"({"after": -3})", "bad parameters: `after`: an item index (0 is the first)"},
  };
  for (const Case& c : cases) {
    Session s = with_levels(c.levels);
    auto r = s.run("smartArt.addShape", params(c.params));
    std::string got;
    if (r) {
      for (int level : levels_of(*r)) got += std::to_string(level);
      const auto texts = texts_of(*r);
      for (size_t i = 0; i < texts.size(); ++i) {
        // The new item is recognised by its text, because the answer does not say where it went.
        if (texts[i] == "new" || texts[i].empty()) got += "@" + std::to_string(i);
      }
    } else {
      got = r.error().to_string();
    }
    EXPECT_EQ(got, c.expect) << c.params;
  }
}

TEST(SmartArtEdit, AddShapeTextAndLimit) {
  Session s = with_levels({0, 0});
  // The given text is trimmed: the tab before "Review" does not become a level here, and the
  // trailing space goes too.
  EXPECT_EQ(texts_of(MUST(s.run("smartArt.addShape", params(R"({"text": "\tReview "})")))).back(), "Review");
  // A text that is no string is not refused; the item is added empty.
  EXPECT_EQ(texts_of(MUST(s.run("smartArt.addShape", params(R"({"text": 7})")))).back(), "");
  Session full = with_levels(std::vector<int>(100, 0));
  EXPECT_EQ(outcome(full, "smartArt.addShape"), "a SmartArt graphic holds at most 100 items");
  // Read from the document rather than an answer, to show that the refused command added nothing.
  EXPECT_EQ(first_graphic(full)->graphic->smart_art->get()->items.size(), 100U);
}

TEST(SmartArtEdit, ItemsLayoutColoursAndReset) {
  Session s = with_levels({0, 1});
  const std::string required_items =
      R"~(bad parameters: `items` is required: [string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~";
  // A missing `items` is reported as required, while null counts as present but of the wrong type
  // and gets the shorter message. For `layout` and `variant` below, null is the same as missing.
  EXPECT_EQ(outcome(s, "smartArt.items"), required_items);
  EXPECT_EQ(outcome(s, "smartArt.items", R"({"items": "A"})"),
            R"~(bad parameters: `items`: [string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~");
  EXPECT_EQ(outcome(s, "smartArt.items", R"({"items": null})"),
            R"~(bad parameters: `items`: [string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~");
  std::string many = "[";
  for (int i = 0; i < 120; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
  // The list is cut to its first 100 items without an error, unlike addShape, which refuses to go
  // past the limit.
  EXPECT_EQ(texts_of(MUST(s.run("smartArt.items", params(R"({"items": )" + many + "]}")))).size(), 100U);
  const auto replaced = MUST(s.run("smartArt.items", params(R"({"items": ["x", "\t\ty"]})")));
  // Two tabs ask for level 2, but an item can lie only one level below the item before it, so "y"
  // ends at 1.
  EXPECT_EQ(levels_of(replaced), (std::vector<int>{0, 1}));

  const std::string layouts = "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn";
  EXPECT_EQ(outcome(s, "smartArt.layout", R"({"layout": null})"), "bad parameters: `layout` is required: " + layouts);
  EXPECT_EQ(outcome(s, "smartArt.layout", R"({"layout": "pyramid"})"),
            R"({"smartArt":{"colors":"accent1","items":[{"level":0,"text":"x"},{"level":1,"text":"y"}],"layout":"pyramid"}})");
  // Setting the layout the diagram already has is accepted and gives the same answer.
  EXPECT_EQ(outcome(s, "smartArt.layout", R"({"layout": "pyramid"})"),
            R"({"smartArt":{"colors":"accent1","items":[{"level":0,"text":"x"},{"level":1,"text":"y"}],"layout":"pyramid"}})");

  const std::string colours = "accent1|accent2|accent3|accent4|accent5|accent6|colorful";
  // A `variant` that is present wins even when it is null, so `colors` is not consulted. Only
  // without `variant` does `colors` take its place, as the next check shows.
  EXPECT_EQ(outcome(s, "smartArt.colors", R"({"variant": null, "colors": "colorful"})"),
            "bad parameters: `variant` is required: " + colours);
  EXPECT_EQ(outcome(s, "smartArt.colors", R"({"colors": "colorful"})"),
            R"({"smartArt":{"colors":"colorful","items":[{"level":0,"text":"x"},{"level":1,"text":"y"}],"layout":"pyramid"}})");
  // Reset brings back the accent1 colours but keeps the items and the layout, and ignores the
  // `colors` parameter.
  EXPECT_EQ(outcome(s, "smartArt.reset", R"({"colors": "accent5"})"),
            R"({"smartArt":{"colors":"accent1","items":[{"level":0,"text":"x"},{"level":1,"text":"y"}],"layout":"pyramid"}})");
}

TEST(SmartArtEdit, KeepsSizePlacementAndTheOldGraphic) {
  Session s = with_levels({0, 1});
  // A size other than the 432 by 252 of a default insertion, so that a diagram rebuilt at the
  // default size would fail the checks below.
  MUST(s.run("picture.size", params(R"({"width": 300, "height": 200})")));
  // This shared handle keeps the old graphic alive after the command has put another in its place.
  const Arc<doc::Graphic> before = first_graphic(s)->graphic;
  const auto sel = s.sel;
  MUST(s.run("smartArt.layout", params(R"({"layout": "radial"})")));
  const auto* g = first_graphic(s);
  EXPECT_EQ(g->w, 300);
  EXPECT_EQ(g->h, 200);
  // The object's size in the text and the size the graphic was drawn at are stored apart, and both
  // have to follow.
  EXPECT_EQ(g->graphic->w, 300);
  EXPECT_EQ(g->graphic->h, 200);
  EXPECT_EQ(s.sel.anchor, sel.anchor);
  EXPECT_EQ(s.sel.focus, sel.focus);
  // The earlier graphic is not changed in place: undo brings it back.
  EXPECT_EQ(before->smart_art->get()->layout, doc::SmartArtLayout::BasicList);
  MUST(s.run("edit.undo", json::Value::object()));
  EXPECT_EQ(first_graphic(s)->graphic->smart_art->get()->layout, doc::SmartArtLayout::BasicList);
  // A refused change leaves the diagram as it was, with no undo step.
  const size_t steps = s.undo_stack.size();
  // Item 0 has no item before it, so it can never be demoted.
  EXPECT_EQ(outcome(s, "smartArt.demote", R"({"index": 0})"), DOWN);
  EXPECT_EQ(s.undo_stack.size(), steps);
}

}  // namespace
}  // namespace brivel::engine
