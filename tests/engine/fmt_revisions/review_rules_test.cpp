// The rules the review and move commands share.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/review/rules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::engine {
namespace {

using namespace cmd_test;
namespace review = cmd::review;
using doc::InlineObject;
using doc::Pos;

// A paragraph from a pattern: "{n" starts comment n, "}n" ends it.
doc::Paragraph commented(std::string_view pattern) {
  // Each marker enters the text as a three-byte placeholder, so in "a{1b" the "b" stands at offset
  // 4. The offsets in the tests count those bytes.
  doc::Paragraph p;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A brace with nothing after it stays ordinary text; otherwise ++i below consumes the digit,
    // so ids have one digit.
    if ((c == '{' || c == '}') && i + 1 < pattern.size()) {
      const auto id = static_cast<uint32_t>(pattern[++i] - '0');
      InlineObject o = c == '{' ? InlineObject(InlineObject::CommentStart{id}) : InlineObject(InlineObject::CommentEnd{id});
      // EXPECT is needed here: ASSERT returns without a value, which a function with a result
      // cannot do.
      EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), doc::CharProps{}));
    } else {
      EXPECT_TRUE(p.insert_text(p.text.size(), std::string(1, c), doc::CharProps{}));
    }
  }
  return p;
}

Session session_of(std::initializer_list<std::string_view> patterns) {
  doc::Document d;
  // Emptied first, so block k is exactly pattern k.
  d.body.clear();
  for (std::string_view p : patterns) d.body.push_back(doc::para_block(commented(p)));
  return Session(std::move(d), std::make_shared<const Registry>(cmd::registry()));
}

TEST(ReviewRules, CommentAtTheCaret) {
  // "a" 0, {1 1-3, "b" 4, {2 5-7, "c" 8, }2 9-11, "d" 12, }1 13-15, "e" 16.
  struct Case {
    uint32_t block;
    uint64_t caret;
    std::optional<uint32_t> want;
  };
  // A start marker opens its comment at its own offset and an end marker closes it at its own:
  // comment 2 holds carets 5 and 8 but not 9. The innermost open comment wins. Block 4 is "x" 0,
  // }3 1-3, "y" 4, {4 5-7, "z" 8, so caret 0 falls back to 3 while 8 is inside 4.
  const std::vector<Case> cases = {
      {0, 8, 2},   // inside comment 2, itself inside 1
      {0, 4, 1},   // inside 1 only
      {0, 5, 2},   // a comment starting at the caret is open
      {0, 9, 1},   // one ending at the caret is closed
      {0, 16, 1},  // nothing open: the paragraph's first marker
      {0, 0, 1},
      {1, 1, std::nullopt},  // wholly inside a comment of other paragraphs
      {3, 0, std::nullopt},  // no markers
      {4, 0, 3},             // the first marker may be an end
      {4, 8, 4},
  };
  Session s = session_of({"a{1b{2c}2d}1e", "inside", "}9x", "plain", "x}3y{4z"});
  for (const Case& c : cases) {
    s.sel = Selection::caret(Pos::body(c.block, c.caret));
    EXPECT_EQ(review::comment_at_caret(s), c.want) << c.block << ":" << c.caret;
  }
}

TEST(ReviewRules, RepliesAnchorsAndCommentText) {
  doc::CommentMap comments;
  comments[1] = doc::Comment{};
  comments[2].parent = 1;
  comments[3].parent = 1;
  comments[4].parent = 2;
  // One level only: 4 answers 2, so it is not among the replies to 1.
  EXPECT_EQ(review::direct_replies(comments, 1), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(review::direct_replies(comments, 4), std::vector<uint32_t>{});

  const doc::Paragraph p = commented("a{1b{2c}2d}1e");
  const std::vector<uint32_t> two = {2};
  // These are ascending offsets in p, which stays unchanged. Markers must be deleted from the last
  // back: taking three bytes at 5 first would move the one at 9 to 6.
  EXPECT_EQ(review::remove_anchors(p, two), (std::vector<uint64_t>{5, 9}));
  const std::vector<uint32_t> both = {1, 2};
  EXPECT_EQ(review::remove_anchors(p, both), (std::vector<uint64_t>{1, 5, 9, 13}));

  struct Case {
    std::string text;
    std::vector<std::string> paras;
  };
  // Text splits at "\n", then carriage returns at the end of each line are dropped, however many;
  // a leading one stays. A final "\n" opens one more, empty paragraph, and empty text still gives
  // one.
  const std::vector<Case> cases = {
      {"a\r\nb\n", {"a", "b", ""}},
      {"", {""}},
      {"x\r\r", {"x"}},
      {"\r a \r", {"\r a "}},
  };
  for (const Case& c : cases) {
    const doc::BlockList blocks = review::comment_blocks(c.text);
    std::vector<std::string> got;
    for (const auto& b : blocks) got.push_back(b->para()->text);
    EXPECT_EQ(got, c.paras);
  }
  // These lines would split into 10,006 paragraphs, the last one empty; the surplus is cut without
  // an error.
  std::string many;
  for (int i = 0; i < 10'005; ++i) many += "line\n";
  EXPECT_EQ(review::comment_blocks(many).size(), review::MAX_COMMENT_PARAGRAPHS);
}

TEST(ReviewRules, CommentListingAndNavigation) {
  doc::Document d;
  const uint32_t part = MUST(d.add_part(doc::PartKind::Comment, {}));
  ASSERT_TRUE(d.set_story(doc::StoryRef::part(part), review::comment_blocks("first\nsecond")));
  d.comments[1] = doc::Comment{"Ann", "A", "2024-01-01T00:00:00Z", std::nullopt, false, part};
  d.comments[2] = doc::Comment{"Bo", "B", "2024-01-02T00:00:00Z", 1, true, 999};
  // Entry 7 has no comment in the map and is left out. Entry 2 is listed although it has no anchor
  // and its part, 999, does not exist: the anchor becomes null and the text empty.
  const std::vector<review::CommentEntry> entries = {{1, Pos::body(0, 3)}, {2, std::nullopt}, {7, std::nullopt}};
  const json::Value listed = review::list_comments(d, entries);
  EXPECT_EQ(listed.to_compact(),
            R"([{"anchor":)" + cmd::pos_json(Pos::body(0, 3)).to_compact() +
                R"(,"author":"Ann","date":"2024-01-01T00:00:00Z","id":1,"parent":null,"resolved":false,"text":"first\nsecond"},)"
                R"({"anchor":null,"author":"Bo","date":"2024-01-02T00:00:00Z","id":2,"parent":1,"resolved":true,"text":""}])");

  const std::vector<Pos> anchors = review::comment_anchors(std::vector<review::CommentEntry>{
      {1, Pos::body(0, 2)}, {2, std::nullopt}, {3, Pos::body(1, 0)}, {4, Pos::body(2, 5)}});
  ASSERT_EQ(anchors.size(), 3u);
  struct Case {
    Pos caret;
    bool forward;
    Pos want;
  };
  // The search is strict, so a caret on an anchor moves on: (0,2) forward gives (1,0). Beyond
  // either end it wraps: (3,0) forward gives the first anchor, (0,2) backward the last.
  const std::vector<Case> cases = {
      {Pos::body(0, 0), true, Pos::body(0, 2)},
      {Pos::body(0, 2), true, Pos::body(1, 0)},
      {Pos::body(3, 0), true, Pos::body(0, 2)},
      {Pos::body(1, 0), false, Pos::body(0, 2)},
      {Pos::body(0, 1), false, Pos::body(2, 5)},
      {Pos::body(0, 2), false, Pos::body(2, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(review::next_anchor(anchors, c.caret, c.forward), c.want) << c.caret.off << c.forward;
  }
  EXPECT_EQ(review::next_anchor({}, Pos::body(0, 0), true), std::nullopt);
  EXPECT_EQ(review::list_changes(std::vector<json::Value>{1, "two"}).to_compact(), R"([1,"two"])");
}

TEST(ReviewRules, ChangeSegmentsAndStoryTexts) {
  doc::Paragraph p;
  doc::CharProps inserted;
  // Revision 0 is a real index: a change is told by the field holding a value, not by that value
  // being nonzero.
  inserted.ins = 0;
  doc::CharProps formatted;
  formatted.bold = true;
  formatted.fmt_change = doc::PropChange<doc::CharProps>{1, doc::CharProps{}};
  ASSERT_TRUE(p.insert_text(0, "abcd", inserted));
  ASSERT_TRUE(p.insert_text(4, "efgh", formatted));
  // Runs are clipped to the range asked for: the insertion at 0-4 becomes 2-4 and the formatting
  // change at 4-8 becomes 4-6.
  EXPECT_EQ(review::change_segments(p, 2, 6),
            (std::vector<review::ChangeSegment>{{2, 4, true, false, false}, {4, 6, false, false, true}}));
  EXPECT_EQ(review::change_segments(p, 4, 4), std::vector<review::ChangeSegment>{});
  EXPECT_EQ(review::change_segments(p, 0, 2), (std::vector<review::ChangeSegment>{{0, 2, true, false, false}}));

  doc::Document d = doc::Document::from_text("one\ntwo");
  // A story that does not exist yields an empty string instead of being skipped, so result k still
  // belongs to stories[k].
  const std::vector<doc::StoryRef> stories = {doc::StoryRef::body(), doc::StoryRef::part(42)};
  EXPECT_EQ(review::story_texts(d, stories), (std::vector<std::string>{"one\ntwo", ""}));
}

TEST(ReviewRules, ProofingIssuesPlaced) {
  Session s = real_session({"one two three"});
  // The issues arrive out of order; para_issues sorts them by start and turns their offsets into
  // document positions.
  const review::Checker checker = [](const doc::Paragraph&) {
    return std::vector<proof::Issue>{{"late", {}, 8, 13}, {"early", {}, 0, 3}, {"twice", {}, 0, 7}};
  };
  const auto issues = review::para_issues(s, doc::StoryRef::body(), doc::Path({0}), checker);
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0].issue.message, "early");
  EXPECT_EQ(issues[1].issue.message, "twice");
  EXPECT_EQ(issues[2].start, Pos::body(0, 8));
  EXPECT_EQ(issues[2].end, Pos::body(0, 13));
  // There is no paragraph 5, and the result is empty although this checker reports three issues
  // for whatever it is given.
  EXPECT_TRUE(review::para_issues(s, doc::StoryRef::body(), doc::Path({5}), checker).empty());
  struct Case {
    uint64_t off;
    std::optional<std::string> want;
  };
  // The end offset still belongs to an issue, and the first match in sorted order wins: 3 touches
  // "early" (0-3) and "twice" (0-7) and gives "early".
  const std::vector<Case> cases = {{3, "early"}, {5, "twice"}, {7, "twice"}, {8, "late"}, {13, "late"}};
  for (const Case& c : cases) {
    const auto found = review::issue_at(s, Pos::body(0, c.off), checker);
    EXPECT_EQ(found ? std::optional<std::string>(found->issue.message) : std::nullopt, c.want) << c.off;
  }
  // The session's own checker finds a misspelt word.
  Session spelt = real_session({"a wrod here"});
  // With no checker passed, the session's own runs. It may report other things too, so only the
  // presence of 2-6, "wrod", is asked for.
  const auto own = review::para_issues(spelt, doc::StoryRef::body(), doc::Path({0}));
  EXPECT_TRUE(std::any_of(own.begin(), own.end(), [](const review::IssueEntry& e) {
    return e.start.off == 2 && e.end.off == 6;
  }));
}

TEST(MoveRules, RevisionsInUseSegmentsAndNames) {
  doc::Document d = doc::Document::from_text("abc\ndef");
  // This deletion sits on the paragraph mark, so in_use must look at marks as well as text to find
  // 4.
  d.body[1].make_mut().para()->mark.make_mut().del = 4;
  ASSERT_TRUE(d.format_range(Pos::body(0, 0), Pos::body(0, 1), [](doc::CharProps& c) { c.ins = 2; }));
  ASSERT_TRUE(d.format_range(Pos::body(0, 1), Pos::body(0, 2), [](doc::CharProps& c) {
    c.fmt_change = doc::PropChange<doc::CharProps>{7, doc::CharProps{}};
  }));
  EXPECT_TRUE(cmd::moves::in_use(d, 2));
  EXPECT_TRUE(cmd::moves::in_use(d, 4));
  // Revision 7 occurs only as a formatting change, which in_use does not count.
  EXPECT_FALSE(cmd::moves::in_use(d, 7));
  EXPECT_FALSE(cmd::moves::in_use(d, 0));

  // ins and del are indexes into this list: "ab" leads to move1, "cd" to move3, "ef" to entry 0
  // without a name, and 99 lies past the end, which must give no segment.
  std::vector<doc::Revision> revisions(4);
  revisions[1].move_name = "move1";
  revisions[2].move_name = "move3";
  revisions[3].move_name = "move1";
  doc::Paragraph p;
  doc::CharProps in_move;
  in_move.ins = 1;
  doc::CharProps out_of_move;
  out_of_move.del = 2;
  doc::CharProps plain_insert;
  plain_insert.ins = 0;
  doc::CharProps bad;
  bad.ins = 99;
  ASSERT_TRUE(p.insert_text(0, "ab", in_move));
  ASSERT_TRUE(p.insert_text(2, "cd", out_of_move));
  ASSERT_TRUE(p.insert_text(4, "ef", plain_insert));
  ASSERT_TRUE(p.insert_text(6, "gh", bad));
  const std::set<std::string, std::less<>> names = {"move1"};
  EXPECT_EQ(cmd::moves::move_segments(p, revisions, names),
            (std::vector<cmd::moves::MoveSegment>{{0, 2, true, false}}));
  const std::set<std::string, std::less<>> both = {"move1", "move3"};
  EXPECT_EQ(cmd::moves::move_segments(p, revisions, both),
            (std::vector<cmd::moves::MoveSegment>{{0, 2, true, false}, {2, 4, false, true}}));

  // The lowest free number is taken, not one past the highest: 1 and 3 are used, so 2 comes next,
  // and 4 once entry 0 holds "move2".
  EXPECT_EQ(cmd::moves::new_move_name(revisions), "move2");
  EXPECT_EQ(cmd::moves::new_move_name({}), "move1");
  revisions[0].move_name = "move2";
  EXPECT_EQ(cmd::moves::new_move_name(revisions), "move4");
}

}  // namespace
}  // namespace brivel::engine
