// Comments through Session::run: ids, anchors on a word, a space and a
// selection, answers and edits with their error order, deletion with its
// replies and in every story, resolving, the walk and the listing.

#include "comments_support.h"
#include "doc/table/table.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "engine/cmd/review/rules.h"

namespace brivel::engine {
namespace {

using namespace comments_test;

TEST(Comments, IdsStartAtZeroAndFollowTheHighest) {
  Session s = real_session({"alpha beta", "gamma"});
  EXPECT_EQ(outcome(s, "review.newComment", R"({"text":"one"})"), R"({"id":0,"story":1})");
  EXPECT_EQ(outcome(s, "review.reply", R"({"id":0,"text":"two"})"), R"({"id":1})");
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  EXPECT_EQ(outcome(s, "review.newComment", R"({"text":"three"})"), R"({"id":2,"story":3})");
  // The highest id deleted: the next comment takes it again.
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"id":2})"), R"({"deleted":[2]})");
  EXPECT_EQ(outcome(s, "review.reply", R"({"id":0,"text":"four"})"), R"({"id":2})");
}

TEST(Comments, TheLargestIdInUseGivesTheLowestFreeOne) {
  Session s = real_session({"alpha beta"});
  s.doc.comments[0] = doc::Comment{"A", "A", "2024-01-01T00:00:00Z", std::nullopt, false, 90};
  s.doc.comments[1] = doc::Comment{"A", "A", "2024-01-01T00:00:00Z", std::nullopt, false, 91};
  s.doc.comments[4294967295u] = doc::Comment{"A", "A", "2024-01-01T00:00:00Z", std::nullopt, false, 92};
  EXPECT_EQ(outcome(s, "review.reply", R"({"id":0,"text":"x"})"), R"({"id":2})");
  EXPECT_EQ(outcome(s, "review.newComment", R"({"text":"y"})"), R"({"id":3,"story":2})");
  // Comment 0 is still the one it was.
  EXPECT_EQ(s.doc.comments.at(0).author, "A");
  EXPECT_EQ(s.doc.comments.size(), 5u);
}

TEST(Comments, AnchorsOnAWordASpaceAndASelection) {
  struct Case {
    std::string_view name;
    uint64_t anchor;
    uint64_t focus;
    std::string_view text;  // the paragraph with [ and ] for the anchors
  };
  const Case cases[] = {
      {"first letter of the second word", 6, 6, "alpha [beta]"},
      {"inside the first word", 2, 2, "[alpha] beta"},
      {"the word's trailing space is cut", 0, 0, "[alpha] beta"},
      // The model's word at the end of a word is that word.
      {"just after a word", 5, 5, "[alpha] beta"},
      {"a selection backwards", 8, 3, "alp[ha be]ta"},
      {"at the end of the text", 10, 10, "alpha [beta]"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha beta"});
    select(s, 0, c.anchor, 0, c.focus);
    ok(s, "review.newComment");
    EXPECT_EQ(marked_text(s.doc, doc::StoryRef::body(), doc::Path{0}), c.text) << c.name;
  }
  // On a space between spaces the word is that space, which the trimming
  // empties: both anchors at the caret, the start first.
  Session spaced = real_session({"alpha   beta"});
  select(spaced, 0, 6, 0, 6);
  ok(spaced, "review.newComment");
  EXPECT_EQ(marked_text(spaced.doc, doc::StoryRef::body(), doc::Path{0}), "alpha []  beta");
  // An empty paragraph: both anchors at the caret.
  Session s = real_session({""});
  ok(s, "review.newComment");
  EXPECT_EQ(marked_text(s.doc, doc::StoryRef::body(), doc::Path{0}), "[]");
}

TEST(Comments, NewCommentKeepsItsTextAndSwitchesThePaneOn) {
  Session s = real_session({"alpha beta"});
  EXPECT_FALSE(s.view.comments_pane);
  s.user_name = "Ada  von Lovelace";
  ok(s, "review.newComment");
  EXPECT_TRUE(s.view.comments_pane);
  const doc::Comment& c = s.doc.comments.at(0);
  EXPECT_EQ(c.author, "Ada  von Lovelace");
  EXPECT_EQ(c.initials, "AvL");
  EXPECT_EQ(c.date, "2024-03-05T09:07:02Z");
  EXPECT_FALSE(c.parent);
  EXPECT_FALSE(c.resolved);
  // Without "text" the part holds one empty paragraph.
  const doc::BlockList* part = s.doc.story(doc::StoryRef::part(c.part));
  ASSERT_TRUE(part);
  ASSERT_EQ(part->size(), 1u);
  EXPECT_EQ((*part)[0]->para()->text, "");
  // The session's own initials win, trimmed.
  s.initials = "  QX ";
  ok(s, "review.newComment", R"({"text":"a\nb\uFFFCc"})");
  EXPECT_EQ(s.doc.comments.at(1).initials, "QX");
  const doc::BlockList* second = s.doc.story(doc::StoryRef::part(s.doc.comments.at(1).part));
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ(listed(s, 1, "text"), "\"a\\nbc\"");
}

TEST(Comments, ReplyAndEditReadTheirParametersInOrder) {
  struct Case {
    std::string_view id;
    std::string_view params;
    std::string_view expected;
  };
  const Case cases[] = {
      {"review.reply", R"({"id":7})", "bad parameters: no such comment"},
      {"review.reply", R"({"id":7,"text":"x"})", "bad parameters: no such comment"},
      {"review.reply", R"({"id":0})", "bad parameters: `text` (string) is required"},
      {"review.reply", R"({"text":"x"})", "bad parameters: `id` required"},
      {"review.reply", R"({"id":"0","text":"x"})", "bad parameters: `id` required"},
      {"review.editComment", R"({"id":7})", "bad parameters: `text` (string) is required"},
      {"review.editComment", R"({"id":7,"text":"x"})", "bad parameters: no such comment"},
      {"review.editComment", R"({"text":"x"})", "bad parameters: `id` required"},
      {"review.editComment", R"({"id":0,"text":5})", "bad parameters: `text` (string) is required"},
      {"review.resolveComment", R"({"id":7})", "bad parameters: no such comment"},
      // A fraction is cut off.
      {"review.reply", R"({"id":0.9,"text":"x"})", R"({"id":1})"},
      {"review.editComment", R"({"id":0.5,"text":"x"})", R"({"id":0})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha beta"});
    ok(s, "review.newComment", R"({"text":"first"})");
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    const std::string before = doc_json(s);
    const std::string got = outcome(s, c.id, c.params);
    EXPECT_EQ(got, c.expected) << c.id << " " << c.params;
    if (got.starts_with("bad")) {
      EXPECT_EQ(doc_json(s), before) << c.id << " " << c.params;
    }
  }
}

TEST(Comments, IdsBeyondThirtyTwoBitsAreRefusedEverywhere) {
  // 4294967296 would name comment 0 by its low bits.
  for (std::string_view id : {"4294967296", "4294967296.5", "-1", "-0.5", "18446744073709551615", "1e300"}) {
    for (std::string_view command : {"review.reply", "review.editComment", "review.resolveComment",
                                     "review.deleteComment"}) {
      Session s = real_session({"alpha beta"});
      ok(s, "review.newComment", R"({"text":"first"})");
      // The caret in the comment: deletion must not fall back to it.
      s.sel = Selection::caret(doc::Pos::body(0, 4));
      const std::string before = doc_json(s);
      const std::string params = "{\"id\":" + std::string(id) + ",\"text\":\"x\"}";
      EXPECT_EQ(outcome(s, command, params), "bad parameters: `id` required") << command << " " << id;
      EXPECT_EQ(doc_json(s), before) << command << " " << id;
    }
  }
  // The largest 32-bit id is an id.
  Session s = real_session({"alpha beta"});
  s.doc.comments[4294967295u] = doc::Comment{"A", "A", "d", std::nullopt, false, 0};
  EXPECT_TRUE(outcome(s, "review.resolveComment", R"({"id":4294967295,"value":true})").starts_with(R"({"anchor")"));
  EXPECT_TRUE(s.doc.comments.at(4294967295u).resolved);
  // An id of another type is absent: deletion takes the comment at the caret.
  ok(s, "review.newComment");
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"id":"4294967295"})"), R"({"deleted":[0]})");
}

TEST(Comments, EditSplitsLinesAndDropsCarriageReturns) {
  Session s = real_session({"alpha beta"});
  ok(s, "review.newComment", R"({"text":"old"})");
  ok(s, "review.editComment", R"({"id":0,"text":"one\r\ntwo\r\r"})");
  const doc::BlockList* part = s.doc.story(doc::StoryRef::part(s.doc.comments.at(0).part));
  ASSERT_EQ(part->size(), 2u);
  EXPECT_EQ((*part)[0]->para()->text, "one");
  EXPECT_EQ((*part)[1]->para()->text, "two");
  EXPECT_EQ(listed(s, 0, "text"), "\"one\\ntwo\"");
  // Author, date and the resolved flag stay.
  EXPECT_EQ(s.doc.comments.at(0).date, "2024-03-05T09:07:02Z");
  // At most 10,000 paragraphs.
  std::string many;
  for (int k = 0; k < 10'005; ++k) many += "l\\n";
  ok(s, "review.editComment", "{\"id\":0,\"text\":\"" + many + "\"}");
  EXPECT_EQ(s.doc.story(doc::StoryRef::part(s.doc.comments.at(0).part))->size(), 10'000u);
  // An empty text leaves one empty paragraph.
  ok(s, "review.editComment", R"({"id":0,"text":""})");
  EXPECT_EQ(s.doc.story(doc::StoryRef::part(s.doc.comments.at(0).part))->size(), 1u);
}

TEST(Comments, DeletionTakesDirectRepliesOnly) {
  Session s = real_session({"alpha beta gamma"});
  select(s, 0, 0, 0, 5);
  ok(s, "review.newComment", R"({"text":"top"})");         // 0
  ok(s, "review.reply", R"({"id":0,"text":"answer"})");     // 1
  ok(s, "review.reply", R"({"id":1,"text":"deeper"})");     // 2
  ok(s, "review.reply", R"({"id":0,"text":"another"})");    // 3
  select(s, 0, 17, 0, 22);
  ok(s, "review.newComment", R"({"text":"second"})");       // 4
  const size_t parts = s.doc.parts.size();
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  EXPECT_EQ(outcome(s, "review.deleteComment"), R"({"deleted":[0,1,3]})");
  EXPECT_EQ(s.doc.parts.size(), parts - 3);
  EXPECT_EQ(marked_text(s.doc, doc::StoryRef::body(), doc::Path{0}), "alpha beta [gamma]");
  // The answer to an answer stays, listed after the anchored comment with
  // a null anchor.
  EXPECT_EQ(listing(s),
            "4@0:11 parent=null second; 2@null parent=1 deeper");
  // Nothing at the caret.
  s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("plain", {})));
  s.sel = Selection::caret(doc::Pos::body(1, 2));
  EXPECT_EQ(outcome(s, "review.deleteComment"), "bad parameters: no comment here");
  // A missing id is listed all the same.
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"id":40})"), R"({"deleted":[40]})");
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"all":true})"), R"({"deleted":[2,4]})");
  EXPECT_TRUE(s.doc.comments.empty());
  EXPECT_EQ(marked_text(s.doc, doc::StoryRef::body(), doc::Path{0}), "alpha beta gamma");
  // Again on a document without comments: nothing.
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"all":true})"), R"({"deleted":[]})");
}

TEST(Comments, DeletionRemovesAnchorsOutsideTheBody) {
  Session s = real_session({"alpha beta"});
  doc::BlockList header;
  header.push_back(doc::para_block(doc::Paragraph::with_text("head line", {})));
  const uint32_t part = MUST(s.doc.add_part(doc::PartKind::Header, std::move(header)));
  const doc::StoryRef story = doc::StoryRef::part(part);
  s.sel = Selection{doc::Pos{story, doc::Path{0}, 0}, doc::Pos{story, doc::Path{0}, 4}};
  ok(s, "review.newComment", R"({"text":"in the header"})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "review.newComment", R"({"text":"in the body"})");
  EXPECT_EQ(marked_text(s.doc, story, doc::Path{0}), "[head] line");
  // Listed without an anchor; the walk passes it by.
  EXPECT_EQ(listing(s), "1@0:0 parent=null in the body; 0@null parent=null in the header");
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"id":0})"), R"({"deleted":[0]})");
  EXPECT_EQ(marked_text(s.doc, story, doc::Path{0}), "head line");
  EXPECT_EQ(outcome(s, "review.deleteComment", R"({"all":true})"), R"({"deleted":[1]})");
  for (const doc::StoryRef each : s.doc.story_refs()) {
    for (const doc::Path& path : s.doc.para_paths(each)) {
      EXPECT_EQ(s.doc.para(each, path)->text.find(doc::OBJECT_ANCHOR), std::string::npos);
    }
  }
}

// Deleting everything takes the comments that have a record, whether
// their ids lie close together, with gaps, across word edges or far
// apart, and leaves the anchors of ids without one where they are.
TEST(Comments, DeletingAllTakesRecordedIdsOnly) {
  struct Case {
    std::vector<uint32_t> recorded;
    std::vector<uint32_t> unrecorded;
  };
  const Case cases[] = {
      {{0, 1, 2}, {3}},
      {{0, 2}, {1}},
      {{63, 64, 127, 128}, {0, 62, 65, 129}},
      {{5, 4294967295u}, {6, 4294967294u}},
      {{7}, {8, 6}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> all = c.recorded;
    all.insert(all.end(), c.unrecorded.begin(), c.unrecorded.end());
    Session s = real_session({"words here"});
    while (s.doc.body.size() < all.size()) {
      s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("words here", {})));
    }
    for (size_t k = 0; k < all.size(); ++k) {
      const uint32_t id = all[k];
      if (std::ranges::find(c.recorded, id) != c.recorded.end()) {
        doc::BlockList text;
        text.push_back(doc::para_block(doc::Paragraph::with_text("remark", {})));
        doc::Comment comment;
        comment.author = "Ann";
        comment.part = MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
        s.doc.comments[id] = comment;
      }
      const auto at = static_cast<uint32_t>(k);
      ASSERT_TRUE(s.doc.insert_object(doc::Pos::body(at, 5), doc::InlineObject(doc::InlineObject::CommentEnd{id}), {}));
      ASSERT_TRUE(s.doc.insert_object(doc::Pos::body(at, 0), doc::InlineObject(doc::InlineObject::CommentStart{id}), {}));
    }
    s.doc.ensure_nonempty();
    const size_t parts = s.doc.parts.size();
    std::string deleted = R"({"deleted":[)";
    for (size_t k = 0; k < c.recorded.size(); ++k) deleted += (k ? "," : "") + std::to_string(c.recorded[k]);
    deleted += "]}";
    const std::string where = "first recorded " + std::to_string(c.recorded.front());
    EXPECT_EQ(outcome(s, "review.deleteComment", R"({"all":true})"), deleted) << where;
    EXPECT_TRUE(s.doc.comments.empty()) << where;
    EXPECT_EQ(s.doc.parts.size(), parts - c.recorded.size()) << where;
    for (size_t k = 0; k < all.size(); ++k) {
      const bool kept = k >= c.recorded.size();
      EXPECT_EQ(marked_text(s.doc, doc::StoryRef::body(), doc::Path{static_cast<uint32_t>(k)}),
                kept ? "[words] here" : "words here")
          << where << ", id " << all[k];
    }
  }
}

TEST(Comments, ResolvingTogglesOrSets) {
  Session s = real_session({"alpha beta"});
  ok(s, "review.newComment");
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  ok(s, "review.resolveComment");
  EXPECT_TRUE(s.doc.comments.at(0).resolved);
  ok(s, "review.resolveComment");
  EXPECT_FALSE(s.doc.comments.at(0).resolved);
  ok(s, "review.resolveComment", R"({"value":false})");
  EXPECT_FALSE(s.doc.comments.at(0).resolved);
  ok(s, "review.resolveComment", R"({"id":0,"value":true})");
  EXPECT_TRUE(s.doc.comments.at(0).resolved);
  s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("plain", {})));
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  EXPECT_EQ(outcome(s, "review.resolveComment"), "bad parameters: `id` required");
}

TEST(Comments, ListingAndWalkInReadingOrderWithTables) {
  Session s = real_session({"one two", "a\tb", "c\td", "three four"});
  select(s, 1, 0, 2, 3);
  ok(s, "table.fromText");
  // Comments in reading order: the last paragraph first, then two cells.
  select(s, 2, 0, 2, 5);
  ok(s, "review.newComment", R"({"text":"last"})");
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 0});
  ok(s, "review.newComment", R"({"text":"cell d"})");
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  ok(s, "review.newComment", R"({"text":"cell a"})");
  EXPECT_EQ(listing(s), "2@1/0/0/0:0 parent=null cell a; 1@1/1/1/0:0 parent=null cell d; 0@2:0 parent=null last");
  EXPECT_TRUE(outcome(s, "review.comments")
                  .starts_with(R"([{"anchor":{"off":0,"path":[1,0,0,0],"story":"body"},"author":"Brivel User",)"));
  // The walk: forward from the start, on, wrapping round; backward wrapping.
  struct Step {
    std::string_view id;
    std::string_view at;
  };
  s.sel = Selection::caret(doc::Pos::body(0, 1));
  const Step steps[] = {
      {"review.nextComment", "1/0/0/0@0"},     {"review.nextComment", "1/1/1/0@0"},
      {"review.nextComment", "2@0"},           {"review.nextComment", "1/0/0/0@0"},
      {"review.previousComment", "2@0"},       {"review.previousComment", "1/1/1/0@0"},
  };
  for (const Step& step : steps) {
    ok(s, step.id);
    EXPECT_EQ(pos_text(s.sel.focus), step.at) << step.id;
    EXPECT_EQ(s.sel.anchor, s.sel.focus);
  }
  // Past the last one forward, and before the first backward.
  s.sel = Selection::caret(doc::Pos::body(2, 12));
  ok(s, "review.nextComment");
  EXPECT_EQ(pos_text(s.sel.focus), "1/0/0/0@0");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "review.previousComment");
  EXPECT_EQ(pos_text(s.sel.focus), "2@0");
  // Without anchored comments the selection stays.
  Session none = real_session({"alpha"});
  select(none, 0, 1, 0, 3);
  EXPECT_EQ(outcome(none, "review.nextComment"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":3,"path":[0],"story":"body"}})");
}

// A body of 1200 paragraphs (several chunks of the block list) with
// comment starts far apart: two in paragraph 3, one at the start of the
// second chunk, in a cell of a table at
// block 600 and in a table nested in another cell, one at paragraph 1100,
// and one more in a header.
Session long_commented() {
  std::vector<std::string> texts;
  for (int k = 0; k < 1200; ++k) texts.push_back("line " + std::to_string(k));
  Session s = real_session({"x"});
  s.doc.body.clear();
  for (const std::string& t : texts) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(t, {})));
  doc::Table inner = doc::Table::make(1, 2, 100);
  inner.rows[0].cells[1].blocks = {doc::para_block(doc::Paragraph::with_text("deep", {}))};
  doc::Table table = doc::Table::make(2, 2, 200);
  table.rows[0].cells[1].blocks = {doc::para_block(doc::Paragraph::with_text("cell", {})),
                                   doc::make_block(doc::Block(std::move(inner)))};
  s.doc.body[600] = doc::make_block(doc::Block(std::move(table)));
  doc::Part header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head", {})));
  s.doc.parts.emplace(9, std::move(header));
  const doc::StoryRef body = doc::StoryRef::body();
  const std::pair<doc::Pos, uint32_t> starts[] = {
      {doc::Pos::body(3, 4), 0},
      {doc::Pos::body(3, 0), 1},
      {doc::Pos{body, doc::Path{600, 0, 1, 0}, 2}, 2},
      {doc::Pos{body, doc::Path{600, 0, 1, 1, 0, 1, 0}, 0}, 3},
      {doc::Pos::body(256, 0), 6},
      {doc::Pos::body(1100, 6), 4},
      {doc::Pos{doc::StoryRef::part(9), doc::Path{0}, 1}, 5},
  };
  for (const auto& [at, id] : starts) {
    EXPECT_TRUE(s.doc.insert_object(at, doc::InlineObject(doc::InlineObject::CommentStart{id}), {}));
  }
  return s;
}

TEST(Comments, WalkFromAnyCaretFindsWhatTheListingGives) {
  Session s = long_commented();
  ASSERT_GT(s.doc.body.chunk_count(), 3u);
  const doc::StoryRef body = doc::StoryRef::body();
  const auto anchors_of = [&] {
    return cmd::review::comment_anchors(cmd::review::comment_list(s.doc));
  };
  ASSERT_EQ(anchors_of().size(), 6u);
  std::vector<doc::Pos> carets;
  for (uint32_t b : {0u, 2u, 3u, 4u, 255u, 256u, 257u, 599u, 601u, 1099u, 1100u, 1101u, 1199u}) {
    for (uint64_t off : {0, 3, 6, 7}) carets.push_back(doc::Pos::body(b, off));
  }
  for (const doc::Pos& anchor : anchors_of()) {
    carets.push_back(anchor);
    doc::Pos after = anchor;
    after.off += 3;
    carets.push_back(after);
  }
  for (const doc::Path& path : {doc::Path{600, 0, 0, 0}, doc::Path{600, 0, 1, 1, 0, 0, 0}, doc::Path{600, 1, 1, 0}}) {
    carets.push_back(doc::Pos{body, path, 0});
  }
  carets.push_back(doc::Pos{doc::StoryRef::part(9), doc::Path{0}, 0});
  // As built (the list's notes of its blocks out of date), and as a
  // session keeps it after a command.
  for (const bool noted : {false, true}) {
    if (noted) s.doc.ensure_nonempty();
    const std::vector<doc::Pos> anchors = anchors_of();
    for (const doc::Pos& caret : carets) {
      for (const bool forward : {true, false}) {
        s.sel = Selection::caret(caret);
        ok(s, forward ? "review.nextComment" : "review.previousComment");
        const auto want = cmd::review::next_anchor(anchors, caret, forward);
        ASSERT_TRUE(want);
        EXPECT_EQ(pos_text(s.sel.focus), pos_text(*want))
            << (forward ? "next" : "previous") << " from " << pos_text(caret) << (noted ? " noted" : "");
      }
    }
  }
}

// The comment starts as "id@path:off" items, from the body's notes of its
// own paragraphs' anchors where a chunk is checked.
std::string starts_text(const doc::Document& d) {
  std::string out;
  for (const cmd::review::CommentEntry& e : cmd::review::comment_list(d)) {
    if (!e.anchor) continue;
    out += std::to_string(e.id) + "@" + pos_text(*e.anchor) + " ";
  }
  return out;
}

// The same read from every paragraph: the body rebuilt without notes.
std::string walked_starts_text(const doc::Document& d) {
  doc::Document copy = d;
  copy.body = doc::BlockList(d.body.begin(), d.body.end());
  EXPECT_EQ(copy.body.next_unchecked(0), 0u);
  return starts_text(copy);
}

// The comment starts and ends of every paragraph of a list, cells included.
size_t comment_marks(const doc::BlockList& blocks) {
  size_t n = 0;
  for (const Arc<doc::Block>& b : blocks) {
    if (const doc::Paragraph* p = b->para()) {
      for (const doc::InlineObject& o : p->objects) {
        n += o.is<doc::InlineObject::CommentStart>() || o.is<doc::InlineObject::CommentEnd>() ? 1 : 0;
      }
    } else if (const doc::Table* t = b->table()) {
      for (const doc::Row& row : t->rows) {
        for (const doc::Cell& cell : row.cells) n += comment_marks(cell.blocks);
      }
    }
  }
  return n;
}

// The listing, the walk and deletion read the anchors of the body's own
// paragraphs from the block list's notes: after every kind of change
// (typing, comments added and deleted, anchored text pasted, a paragraph
// split, undo, redo, a document read back from DOCX) they must give what
// reading every paragraph gives.
TEST(Comments, NotedAnchorsFollowEveryChange) {
  Session s = long_commented();
  for (uint32_t id = 0; id < 7; ++id) {
    doc::BlockList text;
    text.push_back(doc::para_block(doc::Paragraph::with_text("remark " + std::to_string(id), {})));
    doc::Comment comment;
    comment.author = "Ann";
    comment.part = MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
    s.doc.comments[id] = comment;
  }
  s.set_document(doc::Document(s.doc));
  const auto agree = [&](std::string_view step) {
    const std::string noted = starts_text(s.doc);
    EXPECT_EQ(noted, walked_starts_text(s.doc)) << step;
    return noted;
  };
  const std::string built = agree("built");
  const auto run = [&](std::string_view id, std::string_view params = "{}") {
    ok(s, id, params);
    return agree(std::string(id) + " " + std::string(params));
  };
  // A comment across a chunk border, and typing in front of two anchors.
  select(s, 255, 2, 257, 3);
  const std::string commented = run("review.newComment", R"({"text":"across"})");
  EXPECT_NE(commented, built);
  s.sel = Selection::caret(doc::Pos::body(3, 0));
  run("text.insert", R"({"text":"abc"})");
  // Anchored text copied into another chunk; a paragraph split between a
  // comment's start and end.
  select(s, 2, 0, 5, 2);
  ok(s, "edit.copy");
  s.sel = Selection::caret(doc::Pos::body(700, 0));
  const std::string pasted = run("edit.paste");
  EXPECT_GT(pasted.size(), commented.size());
  s.sel = Selection::caret(doc::Pos::body(256, 3));
  run("text.newParagraph");
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(agree("undo"), pasted);
  ASSERT_TRUE(s.redo());
  agree("redo");
  // Deleting one comment, then every one: no anchor is left anywhere, and
  // undo brings back exactly what was listed.
  const std::string before_delete = run("review.deleteComment", R"({"id":7})");
  EXPECT_EQ(before_delete.find("7@"), std::string::npos);
  EXPECT_EQ(run("review.deleteComment", R"({"all":true})"), "");
  EXPECT_EQ(comment_marks(s.doc.body), 0u);
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(agree("undo of delete all"), before_delete);
  // Read back from DOCX.
  const std::vector<uint8_t> saved = MUST(docx::write::write_as(s.doc, docx::Flavor::Document));
  s.set_document(MUST(docx::read::read(saved)));
  EXPECT_NE(agree("read back"), "");
}

TEST(Comments, ListingLeavesOutAnchorsWithoutARecord) {
  Session s = real_session({"alpha beta"});
  ok(s, "review.newComment", R"({"text":"kept"})");
  s.sel = Selection::caret(doc::Pos::body(0, 9));
  ok(s, "review.newComment", R"({"text":"gone"})");
  s.doc.comments.erase(1);
  EXPECT_EQ(listing(s), "0@0:0 parent=null kept");
  // A comment whose part is missing lists an empty text.
  s.doc.parts.erase(s.doc.comments.at(0).part);
  EXPECT_EQ(listing(s), "0@0:0 parent=null ");
}

// The listing reads records, parts and first blocks a few dozen comments
// at a time: on 75 comments (several such batches) with a missing record,
// a missing part, a part with no blocks, a reply, comments anchored in a
// table cell and in a header, multi-paragraph and long texts, each
// listed object must be the one the model's own records give.
// The listing built directly from the model's records as a tree: the
// comments in the order comment_list gives, those without a record left
// out.
json::Value listing_from_records(const doc::Document& d) {
  json::Array want;
  for (const cmd::review::CommentEntry& entry : cmd::review::comment_list(d)) {
    const auto record = d.comments.find(entry.id);
    if (record == d.comments.end()) continue;
    const doc::Comment& c = record->second;
    std::string text = d.parts.contains(c.part) ? d.plain_text(doc::StoryRef::part(c.part)) : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    want.push_back(json::Value::object({{"anchor", entry.anchor ? doc::pos_to_value(*entry.anchor) : json::Value()},
                                        {"author", c.author},
                                        {"date", c.date},
                                        {"id", entry.id},
                                        {"parent", c.parent ? json::Value(*c.parent) : json::Value()},
                                        {"resolved", c.resolved},
                                        {"text", text}}));
  }
  return json::Value(std::move(want));
}

TEST(Comments, ListingInBatchesGivesEachCommentsOwnRecord) {
  Session s = long_commented();
  s.doc.comments.clear();
  const doc::StoryRef body = doc::StoryRef::body();
  for (uint32_t id = 0; id < 75; ++id) {
    doc::BlockList text;
    text.push_back(doc::para_block(doc::Paragraph::with_text("remark number " + std::to_string(id), {})));
    if (id % 9 == 4) text.push_back(doc::para_block(doc::Paragraph::with_text("second line", {})));
    doc::Comment comment;
    comment.author = id % 2 == 0 ? "Ann" : "An author with a longer name";
    comment.date = "2024-01-" + std::to_string(10 + id % 20) + "T00:00:00Z";
    comment.resolved = id % 5 == 0;
    if (id % 11 == 3) comment.parent = id - 1;
    comment.part = id == 40 ? 1000 : MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
    if (id == 41) s.doc.parts.mut().at(comment.part).blocks.clear();
    if (id == 20) continue;  // anchored, without a record
    s.doc.comments[id] = comment;
  }
  // Anchors backwards through the body, so that reading order differs
  // from id order; some in a cell, one in the header, some with none.
  for (uint32_t id = 0; id < 75; ++id) {
    if (id % 13 == 9) continue;
    doc::Pos at = doc::Pos::body(1190 - id * 15, 0);
    if (id % 17 == 2) at = doc::Pos{body, doc::Path{600, 0, 1, 0}, 0};
    if (id == 60) at = doc::Pos{doc::StoryRef::part(9), doc::Path{0}, 0};
    ASSERT_TRUE(s.doc.insert_object(at, doc::InlineObject(doc::InlineObject::CommentStart{id}), {})) << id;
  }
  for (const bool noted : {false, true}) {
    if (noted) s.doc.ensure_nonempty();
    const json::Value want = listing_from_records(s.doc);
    // 74 records, and the ones among them that the six anchors of
    // long_commented() name are listed there too.
    ASSERT_EQ(want.as_array()->size(), 80u);
    const json::Value got = MUST(s.run("review.comments", json::Value::object()));
    EXPECT_EQ(got.to_compact(), want.to_compact()) << noted;
    EXPECT_EQ(got, want);
    EXPECT_EQ(cmd::review::list_comments(s.doc, cmd::review::comment_list(s.doc)), got);
  }
}

// The listing is written as text by the writer's rules: whatever its
// strings and numbers hold, it must read, compare and print as the tree
// made from the records; a string that is not UTF-8 keeps its bytes as the
// tree keeps them.
TEST(Comments, ListingReadsAsTheRecordsWhateverTheirTexts) {
  struct Case {
    std::string_view what;
    std::string author;
    std::string date;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "Ann", "2024-01-01T00:00:00Z", "A remark"},
      {"empty", "", "", ""},
      {"quotes and escapes", "O\"Brien \\ co", "\t\x01\x1f", "line one\nline \"two\"\r"},
      {"UTF-8", "Zo\xc3\xab \xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\xa0"},
      {"long", std::string(300, 'a'), std::string(70, '"'), std::string(5000, 'x') + "\\"},
      {"author not UTF-8", "An\xff\xfen", "2024", "text"},
      {"text not UTF-8", "Ann", "2024", "bad \xc3 byte"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha beta gamma", "delta", "epsilon"});
    ok(s, "review.newComment", R"({"text":"first"})");
    s.sel = Selection::caret(doc::Pos::body(2, 1));
    ok(s, "review.newComment", R"({"text":"second"})");
    ok(s, "review.reply", R"({"id":0,"text":"answer"})");
    // The largest id, resolved, answering comment 1, with no anchor.
    doc::BlockList text;
    for (size_t from = 0;;) {
      const size_t stop = c.text.find('\n', from);
      text.push_back(doc::para_block(doc::Paragraph::with_text(c.text.substr(from, stop - from), {})));
      if (stop == std::string::npos) break;
      from = stop + 1;
    }
    doc::Comment odd;
    odd.author = c.author;
    odd.date = c.date;
    odd.parent = 1;
    odd.resolved = true;
    odd.part = MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
    s.doc.comments[UINT32_MAX] = odd;
    // Comment 1 anchored in a table cell too, so that one anchor is a
    // longer path.
    doc::Table table = doc::Table::make(1, 2, 100);
    table.rows[0].cells[1].blocks = {doc::para_block(doc::Paragraph::with_text("cell", {}))};
    s.doc.body.insert(s.doc.body.begin() + 1, doc::make_block(doc::Block(std::move(table))));
    ASSERT_TRUE(s.doc.insert_object(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 2},
                                    doc::InlineObject(doc::InlineObject::CommentStart{1}), {}));
    const json::Value want = listing_from_records(s.doc);
    ASSERT_EQ(want.as_array()->size(), 5u) << c.what;
    const json::Value got = MUST(s.run("review.comments", json::Value::object()));
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(want, got) << c.what;
    EXPECT_EQ(got.to_compact(), want.to_compact()) << c.what;
    EXPECT_EQ(got.to_pretty(), want.to_pretty()) << c.what;
    const json::Value& last = got.as_array()->back();
    EXPECT_EQ(*last.get("author")->as_string(), c.author) << c.what;
    EXPECT_EQ(last.get("id")->u64_value(), uint64_t{UINT32_MAX}) << c.what;
    EXPECT_EQ(last.get("parent")->u64_value(), 1u) << c.what;
  }
}

// Tables in several chunks of a long body, with comments in their cells
// and between them, and chunks without a table between chunks with them:
// the listing and deletion find every anchor, with the body's notes up to
// date and with one chunk changed since.
TEST(Comments, TablesInManyChunksAreListedAndCleared) {
  std::vector<std::string> texts;
  for (int k = 0; k < 1400; ++k) texts.push_back("line " + std::to_string(k));
  for (const bool stale : {false, true}) {
    Session s = real_session({"x"});
    s.doc.body.clear();
    for (const std::string& t : texts) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(t, {})));
    const uint32_t at_tables[] = {10, 300, 310, 900, 1300};
    for (uint32_t at : at_tables) {
      doc::Table table = doc::Table::make(2, 2, 100);
      table.rows[1].cells[0].blocks = {doc::para_block(doc::Paragraph::with_text("cell", {}))};
      s.doc.body[at] = doc::make_block(doc::Block(std::move(table)));
    }
    // Tables without comments beside them, in the same chunks and in one
    // of their own: passed over without being read.
    for (uint32_t at : {20u, 306u, 700u}) s.doc.body[at] = doc::make_block(doc::Block(doc::Table::make(2, 2, 100)));
    ASSERT_GT(s.doc.body.chunk_count(), 4u);
    uint32_t id = 0;
    const auto comment_at = [&](const doc::Pos& at) {
      doc::BlockList text;
      text.push_back(doc::para_block(doc::Paragraph::with_text("remark " + std::to_string(id), {})));
      doc::Comment comment;
      comment.author = "Ann";
      comment.part = MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
      s.doc.comments[id] = comment;
      doc::Pos end = at;
      end.off += 2;
      ASSERT_TRUE(s.doc.insert_object(end, doc::InlineObject(doc::InlineObject::CommentEnd{id}), {}));
      ASSERT_TRUE(s.doc.insert_object(at, doc::InlineObject(doc::InlineObject::CommentStart{id}), {}));
      ++id;
    };
    for (uint32_t k = 0; k < 1400; k += 37) {
      if (std::find(std::begin(at_tables), std::end(at_tables), k) == std::end(at_tables) && k != 20 && k != 306 &&
          k != 700) {
        comment_at(doc::Pos::body(k, 0));
      }
    }
    for (uint32_t at : at_tables) comment_at(doc::Pos{doc::StoryRef::body(), doc::Path{at, 1, 0, 0}, 0});
    s.doc.ensure_nonempty();
    if (stale) {
      // A change in the chunk of the second and third tables: that chunk
      // is read whole, the others from their notes.
      (*MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path{305}))).text += "!";
      ASSERT_LT(s.doc.body.next_unchecked(0), 512u);
    }
    const std::string where = stale ? "stale" : "noted";
    EXPECT_EQ(starts_text(s.doc), walked_starts_text(s.doc)) << where;
    std::vector<uint32_t> in_cells;
    for (const cmd::review::CommentEntry& e : cmd::review::comment_list(s.doc)) {
      if (e.anchor && e.anchor->path.size() == 4) in_cells.push_back(e.anchor->path[0]);
    }
    EXPECT_TRUE(std::ranges::equal(in_cells, at_tables)) << where;
    const json::Value want = listing_from_records(s.doc);
    ASSERT_EQ(want.as_array()->size(), size_t{id}) << where;
    EXPECT_EQ(cmd::review::list_comments(s.doc, cmd::review::comment_list(s.doc)), want) << where;
    ok(s, "review.deleteComment", R"({"all":true})");
    EXPECT_EQ(comment_marks(s.doc.body), 0u) << where;
    EXPECT_TRUE(s.doc.comments.empty()) << where;
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(comment_marks(s.doc.body), 2u * id) << where;
    EXPECT_EQ(MUST(s.run("review.comments", json::Value::object())), want) << where;
  }
}

TEST(Comments, EveryChangingRowIsOneUndoStep) {
  struct Case {
    std::string_view id;
    std::string_view params;
    std::string_view label;
  };
  const Case cases[] = {
      {"review.newComment", R"({"text":"x"})", "New Comment"},
      {"review.reply", R"({"id":0,"text":"x"})", "Reply"},
      {"review.editComment", R"({"id":0,"text":"x\ny"})", "Edit Comment"},
      {"review.deleteComment", R"({"id":0})", "Delete"},
      {"review.deleteComment", R"({"all":true})", "Delete"},
      {"review.resolveComment", R"({"id":0})", "Resolve"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha beta", "gamma"});
    ok(s, "review.newComment", R"({"text":"first"})");
    s.reset_history();
    const std::string before = doc_json(s);
    ok(s, c.id, c.params);
    ASSERT_EQ(s.undo_stack.size(), 1u) << c.id;
    EXPECT_EQ(s.undo_stack.back()->label, c.label) << c.id;
    EXPECT_NE(doc_json(s), before) << c.id;
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_json(s), before) << c.id;
  }
  for (std::string_view id : {"review.nextComment", "review.previousComment", "review.comments"}) {
    Session s = real_session({"alpha beta"});
    ok(s, "review.newComment");
    s.reset_history();
    ok(s, id);
    EXPECT_TRUE(s.undo_stack.empty()) << id;
  }
}

// The comment and part maps are shared between the session's document and
// its undo steps until a command changes them: undo and redo must give back
// each state exactly, and a change made after an undo must not show in the
// step that undo left behind.
TEST(Comments, UndoRedoAndLaterEditsKeepEachStepApart) {
  struct Case {
    std::string_view id;
    std::string_view params;
  };
  const Case cases[] = {
      {"review.newComment", R"({"text":"x"})"},
      {"review.reply", R"({"id":0,"text":"x"})"},
      {"review.editComment", R"({"id":0,"text":"x\ny"})"},
      {"review.deleteComment", R"({"id":0})"},
      {"review.deleteComment", R"({"all":true})"},
      {"review.resolveComment", R"({"id":0})"},
      {"review.resolveComment", R"({"id":1,"value":true})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha beta", "gamma"});
    ok(s, "review.newComment", R"({"text":"first"})");
    ok(s, "review.reply", R"({"id":0,"text":"answer"})");
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    ok(s, "review.newComment", R"({"text":"second"})");
    s.reset_history();
    const std::string before = doc_json(s);
    ok(s, c.id, c.params);
    const std::string after = doc_json(s);
    ASSERT_NE(after, before) << c.id << c.params;
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc_json(s), before) << c.id << c.params;
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(doc_json(s), after) << c.id << c.params;
    ASSERT_TRUE(s.undo());
    // Later changes to records, parts and anchors after the undo.
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    ok(s, "review.resolveComment", R"({"id":0})");
    ok(s, "review.editComment", R"({"id":0,"text":"changed"})");
    ok(s, "review.newComment", R"({"text":"later"})");
    ok(s, "review.deleteComment", R"({"id":2})");
    ASSERT_EQ(s.undo_stack.size(), 4u) << c.id << c.params;
    EXPECT_EQ(doc::write_document_file(s.undo_stack.front()->doc), before) << c.id << c.params;
    while (s.undo()) {
    }
    EXPECT_EQ(doc_json(s), before) << c.id << c.params;
  }
}

}  // namespace
}  // namespace brivel::engine
