// The kept comment listing and deleting every comment on a long body: the
// listing a session gives again must be the one made afresh after any
// change, through commands or not; deletion must leave each paragraph as
// removing its anchors one by one does, whatever other objects it holds.

#include "comments_support.h"
#include "doc/table/table.h"
#include "engine/cmd/review/rules.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace comments_test;

// The listing made from the document alone, with nothing kept.
std::string fresh_listing(const doc::Document& d) {
  return cmd::review::list_comments(d, cmd::review::comment_list(d)).to_compact();
}

std::string session_listing(Session& s) { return MUST(s.run("review.comments", json::Value::object())).to_compact(); }

// 600 paragraphs (three chunks of the block list) with a table at 300;
// comments on paragraphs 2, 299 and 500, in the table's cell and in a
// header, and one answer.
Session commented_body() {
  Session s = real_session({"x"});
  s.doc.body.clear();
  for (int k = 0; k < 600; ++k) {
    s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("line number " + std::to_string(k), {})));
  }
  doc::Table table = doc::Table::make(1, 2, 100);
  table.rows[0].cells[1].blocks = {doc::para_block(doc::Paragraph::with_text("cell text", {}))};
  s.doc.body[300] = doc::make_block(doc::Block(std::move(table)));
  doc::Part header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head text", {})));
  s.doc.parts.emplace(9, std::move(header));
  s.doc.ensure_nonempty();
  const doc::StoryRef body = doc::StoryRef::body();
  const doc::Pos at[] = {doc::Pos::body(2, 5),  doc::Pos::body(299, 0), doc::Pos::body(500, 12),
                         doc::Pos{body, doc::Path{300, 0, 1, 0}, 5}, doc::Pos{doc::StoryRef::part(9), doc::Path{0}, 0}};
  for (const doc::Pos& caret : at) {
    s.sel = Selection::caret(caret);
    ok(s, "review.newComment", R"({"text":"remark"})");
  }
  ok(s, "review.reply", R"({"id":1,"text":"answer"})");
  s.reset_history();
  return s;
}

TEST(CommentListingMemo, GivesWhatAFreshListingGivesAfterEveryChange) {
  Session s = commented_body();
  const auto caret = [&](doc::Pos at) { s.sel = Selection::caret(at); };
  struct Step {
    std::string_view what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"nothing", [] {}},
      {"typing before an anchor",
       [&] {
         caret(doc::Pos::body(2, 0));
         ok(s, "text.insert", R"({"text":"abc"})");
       }},
      {"a paragraph split before the anchors",
       [&] {
         caret(doc::Pos::body(1, 2));
         ok(s, "text.newParagraph");
       }},
      {"typing in the cell",
       [&] {
         caret(doc::Pos{doc::StoryRef::body(), doc::Path{301, 0, 1, 0}, 0});
         ok(s, "text.insert", R"({"text":"z"})");
       }},
      {"an edited text", [&] { ok(s, "review.editComment", R"({"id":0,"text":"changed"})"); }},
      {"resolved", [&] { ok(s, "review.resolveComment", R"({"id":2})"); }},
      {"an answer", [&] { ok(s, "review.reply", R"({"id":3,"text":"more"})"); }},
      {"a new comment",
       [&] {
         caret(doc::Pos::body(450, 3));
         ok(s, "review.newComment", R"({"text":"new"})");
       }},
      {"one deleted", [&] { ok(s, "review.deleteComment", R"({"id":1})"); }},
      {"undo", [&] { ASSERT_TRUE(s.undo()); }},
      {"redo", [&] { ASSERT_TRUE(s.redo()); }},
      {"undo twice",
       [&] {
         ASSERT_TRUE(s.undo());
         ASSERT_TRUE(s.undo());
       }},
      {"all deleted", [&] { ok(s, "review.deleteComment", R"({"all":true})"); }},
      {"all back", [&] { ASSERT_TRUE(s.undo()); }},
      // Changes made to the model directly, outside any command.
      {"a paragraph changed in place",
       [&] { (*MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path{3}))).text.insert(0, "xy"); }},
      {"a record changed in place", [&] { s.doc.comments.mut().at(2).author = "Bob"; }},
      {"a part changed in place",
       [&] {
         const uint32_t part = s.doc.comments.at(2).part;
         s.doc.parts.mut().at(part).blocks = {doc::para_block(doc::Paragraph::with_text("rewritten", {}))};
       }},
      {"a record removed", [&] { s.doc.comments.erase(0); }},
      {"another document", [&] { s.set_document(commented_body().doc); }},
  };
  for (const Step& step : steps) {
    // Listed first, so that the step starts from a kept listing.
    (void)session_listing(s);
    step.act();
    EXPECT_EQ(session_listing(s), fresh_listing(s.doc)) << step.what;
    // And again, from what the call just kept.
    EXPECT_EQ(session_listing(s), fresh_listing(s.doc)) << step.what;
  }
}

// Deletion reads the records and parts from what the session kept of the
// maps: after any change to them it must do what a new session does.
TEST(CommentListingMemo, DeletionAfterChangesToTheMapsDoesWhatANewSessionDoes) {
  struct Case {
    std::string_view what;
    std::function<void(Session&)> change;
  };
  const Case cases[] = {
      {"nothing", [](Session&) {}},
      {"an answer added", [](Session& s) { ok(s, "review.reply", R"({"id":1,"text":"late"})"); }},
      {"a record's parent changed in place", [](Session& s) { s.doc.comments.mut().at(3).parent = 1; }},
      {"a record removed in place", [](Session& s) { s.doc.comments.erase(2); }},
      {"a comment part turned into a header",
       [](Session& s) { s.doc.parts.mut().at(s.doc.comments.at(3).part).kind = doc::PartKind::Header; }},
      {"a comment part removed in place", [](Session& s) { s.doc.parts.erase(s.doc.comments.at(0).part); }},
  };
  for (const Case& c : cases) {
    for (const std::string_view params : {R"({"all":true})", R"({"id":1})"}) {
      Session s = commented_body();
      // The maps as they were read by a deletion, then given back.
      ok(s, "review.deleteComment", R"({"all":true})");
      ASSERT_TRUE(s.undo());
      c.change(s);
      Session fresh = real_session({"x"});
      fresh.set_document(doc::Document(s.doc));
      EXPECT_EQ(outcome(s, "review.deleteComment", params), outcome(fresh, "review.deleteComment", params))
          << c.what << " " << params;
      EXPECT_EQ(doc_json(s), doc_json(fresh)) << c.what << " " << params;
    }
  }
}

// Paragraphs given as text where "[" and "]" are the starts and ends of
// comment 0, "(" and ")" of comment 1, "*" a bookmark and "#" an anchor
// without an object (only after every other anchor); letters are bold and
// anchors plain, and the mark italic.
doc::Paragraph drawn(std::string_view drawing, size_t extra_objects) {
  doc::CharProps bold;
  bold.bold = true;
  doc::CharProps italic;
  italic.italic = true;
  doc::Paragraph p;
  p.mark = italic;
  for (const char c : drawing) {
    std::optional<doc::InlineObject> object;
    switch (c) {
      case '[': object = doc::InlineObject(doc::InlineObject::CommentStart{0}); break;
      case ']': object = doc::InlineObject(doc::InlineObject::CommentEnd{0}); break;
      case '(': object = doc::InlineObject(doc::InlineObject::CommentStart{1}); break;
      case ')': object = doc::InlineObject(doc::InlineObject::CommentEnd{1}); break;
      case '*': object = doc::InlineObject(doc::InlineObject::BookmarkStart{"b"}); break;
      default: break;
    }
    const bool anchor = object || c == '#';
    p.text += anchor ? std::string(doc::OBJECT_ANCHOR) : std::string(1, c);
    p.runs.push_back(doc::Run{anchor ? doc::OBJECT_ANCHOR.size() : 1, anchor ? doc::CharProps{} : bold});
    if (object) p.objects.push_back(std::move(*object));
  }
  for (size_t k = 0; k < extra_objects; ++k) {
    p.objects.push_back(doc::InlineObject(doc::InlineObject::BookmarkEnd{"x" + std::to_string(k)}));
  }
  p.normalize();
  return p;
}

// What removing each comment anchor from the last to the first gives.
doc::Paragraph anchors_removed_one_by_one(doc::Paragraph p) {
  std::vector<uint64_t> offsets;
  size_t n = 0;
  for (const uint64_t off : p.object_offsets()) {
    if (n < p.objects.size() && (p.objects[n].is<doc::InlineObject::CommentStart>() ||
                                 p.objects[n].is<doc::InlineObject::CommentEnd>())) {
      offsets.push_back(off);
    }
    ++n;
  }
  for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
    EXPECT_TRUE(p.delete_range(*it, *it + doc::OBJECT_ANCHOR.size()));
  }
  return p;
}

TEST(CommentListingMemo, DeletingAllLeavesParagraphsAsRemovingEachAnchorDoes) {
  struct Case {
    std::string_view drawing;
    size_t extra_objects;
  };
  const Case cases[] = {
      {"ab[cd]ef", 0},       // the runs around the anchors join
      {"[ab*c]d*", 0},       // bookmarks inside and after a comment stay
      {"[]", 0},             // nothing left: the mark takes the anchors' format
      {"[(a])", 0},          // two comments overlapping
      {"ab[c]#", 0},         // more anchors than objects
      {"a[b]c", 2},          // more objects than anchors
      {"*[x*]#", 1},         // both at once
      {"plain*text", 0},     // nothing to remove
  };
  Session s = real_session({"x"});
  s.doc.body.clear();
  // Each case twice: in the first chunk and far into the third.
  for (size_t k = 0; k < 600; ++k) {
    const Case& c = cases[k % std::size(cases)];
    s.doc.body.push_back(doc::para_block(k % 97 < std::size(cases) || k > 520 ? drawn(c.drawing, c.extra_objects)
                                                                               : doc::Paragraph::with_text("filler", {})));
  }
  for (const uint32_t id : {0u, 1u}) {
    doc::BlockList text;
    text.push_back(doc::para_block(doc::Paragraph::with_text("remark", {})));
    doc::Comment comment;
    comment.part = MUST(s.doc.add_part(doc::PartKind::Comment, std::move(text)));
    s.doc.comments[id] = comment;
  }
  s.doc.ensure_nonempty();
  const doc::Document before = s.doc;
  ok(s, "review.deleteComment", R"({"all":true})");
  ASSERT_EQ(s.doc.body.size(), before.body.size());
  for (size_t k = 0; k < before.body.size(); ++k) {
    const doc::Paragraph want = anchors_removed_one_by_one(*before.body[k]->para());
    const doc::Paragraph& got = *s.doc.body[k]->para();
    EXPECT_EQ(got, want) << k << " " << cases[k % std::size(cases)].drawing;
  }
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(doc::write_document_file(s.doc), doc::write_document_file(before));
}

}  // namespace
}  // namespace brivel::engine
