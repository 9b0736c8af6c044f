// The upkeep after every command: collapsed headings found again by their
// text hashes, the caret kept out of hidden text, and the memoised levels
// and hashes against fresh ones over random edits.

#include "outline_support.h"

#include "base/siphash.h"
#include "engine/cmd/positions.h"

#include <gtest/gtest.h>

#include <random>

namespace brivel::engine::outline_test {
namespace {

using cmd::pos_json;

std::vector<size_t> collapsed(const Session& s) {
  std::vector<size_t> out;
  for (const auto& item : s.view.outline.collapsed) out.push_back(item.first);
  return out;
}

void collapse_at(Session& s, size_t block) {
  ASSERT_TRUE(s.run("outline.collapse", params(R"({"block":)" + std::to_string(block) + "}")).has_value());
}

TEST(OutlineUpkeep, EntriesFollowTheirHeadings) {
  Session s = outline_session({"a", "b", "c", "1:H", "h"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  collapse_at(s, 3);
  select(s, 0, 0, 0, 0);
  ASSERT_TRUE(s.run("text.newParagraph", json::Value::object()).has_value());
  EXPECT_EQ(collapsed(s), std::vector<size_t>{4});
  select(s, 0, 0, 2, 0);
  ASSERT_TRUE(s.run("text.delete", json::Value::object()).has_value());
  EXPECT_EQ(texts(s), "b|c|H|h");
  EXPECT_EQ(collapsed(s), std::vector<size_t>{2});
  // The upkeep runs in every view mode.
  ASSERT_TRUE(s.run("view.printLayout", {}).has_value());
  select(s, 0, 0, 0, 0);
  ASSERT_TRUE(s.run("text.newParagraph", json::Value::object()).has_value());
  EXPECT_EQ(collapsed(s), std::vector<size_t>{3});
}

TEST(OutlineUpkeep, EqualTextsNearestFirst) {
  Session s = outline_session({"x", "y", "1:Same", "z", "w", "v", "1:Same", "u"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  collapse_at(s, 6);
  select(s, 0, 0, 1, 0);
  ASSERT_TRUE(s.run("text.delete", json::Value::object()).has_value());
  EXPECT_EQ(collapsed(s), std::vector<size_t>{5});

  // Both collapsed, a paragraph inserted above both: each claims the nearer.
  Session t = outline_session({"x", "1:Same", "y", "1:Same", "z"});
  ASSERT_TRUE(t.run("view.outline", {}).has_value());
  collapse_at(t, 1);
  collapse_at(t, 3);
  select(t, 0, 0, 0, 0);
  ASSERT_TRUE(t.run("text.newParagraph", json::Value::object()).has_value());
  EXPECT_EQ(collapsed(t), (std::vector<size_t>{2, 4}));

  // Equal distance on both sides: the lower index wins.
  Session u = outline_session({"1:Same", "p", "1:Other", "q", "1:Same"});
  u.view.outline.collapsed = {{2, text_hash("Same")}};
  ASSERT_TRUE(u.run("caret.set", params(R"({"pos":{"block":1}})")).has_value());
  EXPECT_EQ(collapsed(u), std::vector<size_t>{0});
}

TEST(OutlineUpkeep, EditedHeadings) {
  // Typing into a collapsed heading: it stays, under its new hash.
  Session s = outline_session({"1:Head", "body"});
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  collapse_at(s, 0);
  select(s, 0, 4, 0, 4);
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"er"})")).has_value());
  EXPECT_EQ(s.view.outline.collapsed, (std::vector<std::pair<size_t, uint64_t>>{{0, text_hash("Header")}}));

  // Another unclaimed heading still has the old text: the entry moves there.
  Session t = outline_session({"1:Head", "body", "1:Head", "more"});
  ASSERT_TRUE(t.run("view.outline", {}).has_value());
  collapse_at(t, 0);
  select(t, 0, 4, 0, 4);
  ASSERT_TRUE(t.run("text.insert", params(R"({"text":"er"})")).has_value());
  EXPECT_EQ(collapsed(t), std::vector<size_t>{2});

  // Made body text, the entry goes; another heading level keeps it.
  Session u = outline_session({"1:Head", "body"});
  ASSERT_TRUE(u.run("view.outline", {}).has_value());
  collapse_at(u, 0);
  ASSERT_TRUE(u.run("outline.level", params(R"({"level":3})")).has_value());
  EXPECT_EQ(collapsed(u), std::vector<size_t>{0});
  ASSERT_TRUE(u.run("outline.demoteToBody", json::Value::object()).has_value());
  EXPECT_EQ(collapsed(u), std::vector<size_t>{});
}

TEST(OutlineUpkeep, CaretLeavesHiddenText) {
  struct Case {
    uint32_t from_block;
    uint32_t to_block;
    uint64_t to_off;
    bool first_line_only;
    doc::Pos expected;
  };
  // H(0) a(1) b(2) Two(3) c(4), H collapsed: 1 and 2 hidden.
  const Case cases[] = {
      {0, 1, 0, false, doc::Pos::body(3, 0)},  // forwards: the next shown paragraph
      {3, 2, 0, false, doc::Pos::body(0, 4)},  // backwards: the end of H's text
      {4, 4, 0, false, doc::Pos::body(4, 0)},  // shown: stays
      // First line only: c's second line is hidden; forwards there is no
      // shown paragraph after, so the caret goes to the start of c.
      {3, 4, 6, true, doc::Pos::body(4, 0)},
  };
  for (const Case& c : cases) {
    Session s = outline_session({"1:Head", "aaaaaaaa", "bbbbbbbb", "1:Two", "cccccccc"});
    s.layouter = std::make_shared<OutlineLayouter>();
    ASSERT_TRUE(s.run("view.outline", {}).has_value());
    collapse_at(s, 0);
    s.view.outline.first_line_only = c.first_line_only;
    s.sel = Selection::caret(doc::Pos::body(c.from_block, 0));
    ASSERT_TRUE(s.run("caret.set", params(R"({"pos":{"block":)" + std::to_string(c.to_block) + R"(,"off":)" +
                                                std::to_string(c.to_off) + "}}"))
                    .has_value());
    EXPECT_EQ(pos_json(s.sel.focus).to_compact(), pos_json(c.expected).to_compact())
        << c.from_block << "->" << c.to_block;
  }
  // Backwards onto a hidden second line: the start of that paragraph.
  Session f = outline_session({"1:Head", "cccccccc", "dddddddd"});
  f.layouter = std::make_shared<OutlineLayouter>();
  ASSERT_TRUE(f.run("view.outline", {}).has_value());
  f.view.outline.first_line_only = true;
  f.sel = Selection::caret(doc::Pos::body(2, 0));
  ASSERT_TRUE(f.run("caret.set", params(R"({"pos":{"block":1,"off":6}})")).has_value());
  EXPECT_EQ(f.sel, Selection::caret(doc::Pos::body(1, 0)));

  // Collapsing over the caret: it goes to the next shown paragraph, or to
  // the end of the collapsed heading when there is none.
  Session s = outline_session({"1:Head", "body", "1:Next"});
  s.layouter = std::make_shared<OutlineLayouter>();
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  select(s, 1, 2, 1, 2);
  ASSERT_TRUE(s.run("outline.collapse", json::Value::object()).has_value());
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(2, 0)));
  Session t = outline_session({"1:Head", "body"});
  t.layouter = std::make_shared<OutlineLayouter>();
  ASSERT_TRUE(t.run("view.outline", {}).has_value());
  select(t, 1, 2, 1, 2);
  ASSERT_TRUE(t.run("outline.collapse", json::Value::object()).has_value());
  EXPECT_EQ(t.sel, Selection::caret(doc::Pos::body(0, 4)));

  // Not a caret, or not Outline view: never moved.
  select(t, 1, 0, 1, 2);
  ASSERT_TRUE(t.run("outline.state", json::Value::object()).has_value());
  EXPECT_EQ(t.sel, (Selection{doc::Pos::body(1, 0), doc::Pos::body(1, 2)}));
  ASSERT_TRUE(t.run("view.printLayout", {}).has_value());
  select(t, 1, 1, 1, 1);
  ASSERT_TRUE(t.run("outline.state", json::Value::object()).has_value());
  EXPECT_EQ(t.sel, Selection::caret(doc::Pos::body(1, 1)));
}

// Random edits at random places, each checked against levels and hashes
// made afresh; the shown blocks asked one at a time must agree with the
// whole-body answer.
void expect_memo_matches_over_random_edits(Session& s, int rounds) {
  std::mt19937 random(20261214);
  ASSERT_TRUE(s.run("view.outline", {}).has_value());
  const char* styles[] = {"Heading1", "Heading2", "Heading3", "Normal", "Title"};
  for (int round = 0; round < rounds; ++round) {
    const uint32_t n = static_cast<uint32_t>(s.doc.body.size());
    const uint32_t i = random() % n;
    s.sel = Selection::caret(doc::Pos::body(i, 0));
    switch (random() % 9) {
      case 0: (void)s.run("text.insert", params(R"({"text":"x"})")); break;
      case 1: (void)s.run("text.newParagraph", json::Value::object()); break;
      case 2: (void)s.run("text.backspace", json::Value::object()); break;
      case 3: (void)s.run("para.promote", json::Value::object()); break;
      case 4: (void)s.run("para.demote", json::Value::object()); break;
      case 5: (void)s.run(random() % 2 ? "para.moveUp" : "para.moveDown", json::Value::object()); break;
      case 6: (void)s.run("edit.undo", json::Value::object()); break;
      case 7: {
        // A style change under the paragraphs: its outline level moves.
        doc::Style* style = nullptr;
        for (doc::Style& candidate : s.doc.styles.make_mut().styles) {
          if (candidate.id == styles[random() % 5]) style = &candidate;
        }
        if (style) style->para.outline_level = static_cast<uint8_t>(random() % 10);
        break;
      }
      default: (void)s.run("para.style", params(std::string(R"({"style":")") + styles[random() % 5] + "\"}")); break;
    }
    if (random() % 3 == 0) (void)s.run("outline.collapse", json::Value::object());
    // Mutable access unchecks a chunk until the next command: its blocks
    // are then compared one by one.
    if (random() % 2 == 0) (void)s.doc.body[random() % s.doc.body.size()];
    const std::vector<uint8_t> fresh = layout::outline::levels(s.doc.body, *s.doc.styles);
    ASSERT_EQ(cmd::outline::levels(s), fresh) << "round " << round;
    const std::vector<uint8_t> hid = cmd::outline::hidden(s, fresh);
    const layout::outline::HiddenBlocks each = cmd::outline::hidden_blocks(s, fresh);
    for (size_t k = 0; k < s.doc.body.size(); ++k) {
      ASSERT_EQ(s.outline_memo.level(s.doc, k), fresh[k]);
      ASSERT_EQ(cmd::outline::text_hash(s, k), text_hash(std::as_const(s.doc).body[k]->para()->text))
          << "round " << round;
      ASSERT_EQ(each[k], hid[k] != 0) << "round " << round << ", block " << k;
    }
    for (const auto& [index, hash] : s.view.outline.collapsed) {
      ASSERT_LT(index, s.doc.body.size());
      ASSERT_EQ(hash, text_hash(std::as_const(s.doc).body[index]->para()->text));
    }
  }
}

TEST(OutlineMemo, MatchesFreshLevelsAndHashesOverRandomEdits) {
  Session s = outline_session({"1:A", "b", "2:C", "d", "3:E", "f"});
  expect_memo_matches_over_random_edits(s, 400);
}

TEST(OutlineMemo, MatchesFreshLevelsOverRandomEditsOfALongBody) {
  // Long enough for the body's block list to keep several chunks, which
  // the memo reuses by their stamps.
  Session s = outline_session({});
  for (size_t k = 0; k < 1500; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text("text " + std::to_string(k), {});
    if (k % 10 == 0) p.props.make_mut().style = "Heading" + std::to_string(1 + k / 10 % 3);
    s.doc.body.push_back(doc::para_block(std::move(p)));
  }
  s.doc.ensure_nonempty();
  expect_memo_matches_over_random_edits(s, 150);
}

}  // namespace
}  // namespace brivel::engine::outline_test
