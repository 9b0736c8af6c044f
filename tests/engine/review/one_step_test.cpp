// What one step of tracked editing did is one change: deleting a whole
// paragraph, typing whole paragraphs, moving a whole paragraph. The list
// names it once, the walk selects all of it, and one accept or reject, at
// the caret or after the walk, resolves text and paragraph marks together:
// nothing is left in the list and no empty paragraph stays behind. The
// same after a round through Word, where every piece carries a revision of
// its own.

#include "docx/docx.h"
#include "docx/write/write.h"
#include "review_support.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace review_test;

Session tracked() {
  Session s = real_session({"First.", "Second para.", "Third."});
  s.user_name = "Ann";
  s.doc.settings.track_changes = true;
  return s;
}

void caret(Session& s, uint32_t block, uint64_t off) { s.sel = Selection::caret(doc::Pos::body(block, off)); }

struct Edit {
  const char* name;
  std::function<void(Session&)> make;
  /// The changes listed: one per edit, two for a move's halves.
  size_t listed;
  /// Where a caret inside the change is.
  doc::Pos inside;
  const char* accepted;
  const char* rejected;
};

std::vector<Edit> edits() {
  return {
      {"a whole paragraph deleted",
       [](Session& s) {
         ok(s, "select.text", R"({"text": "Second"})");
         ok(s, "select.paragraph");
         ok(s, "text.delete");
       },
       1, doc::Pos::body(1, 3), "First.|Third.", "First.|Second para.|Third."},
      {"two whole paragraphs deleted",
       [](Session& s) {
         select(s, 0, 0, 2, 0);
         ok(s, "text.delete");
       },
       1, doc::Pos::body(1, 3), "Third.", "First.|Second para.|Third."},
      {"whole paragraphs typed",
       [](Session& s) {
         caret(s, 0, 6);
         ok(s, "text.newParagraph");
         ok(s, "text.insert", R"({"text": "New one."})");
         ok(s, "text.newParagraph");
         ok(s, "text.insert", R"({"text": "New two."})");
       },
       1, doc::Pos::body(2, 3), "First.|New one.|New two.|Second para.|Third.", "First.|Second para.|Third."},
      {"a whole paragraph moved",
       [](Session& s) {
         ok(s, "select.text", R"({"text": "Second"})");
         ok(s, "select.paragraph");
         ok(s, "edit.cut");
         caret(s, 0, 0);
         ok(s, "edit.paste");
       },
       2, doc::Pos::body(2, 3), "Second para.|First.|Third.", "First.|Second para.|Third."},
  };
}

std::string listed_kinds(const Session& s) {
  std::string out;
  for (const cmd::review::Change& c : cmd::review::changes(s.doc)) out += c.kind + " ";
  return out;
}

// Through Word and back: each marked piece is read with a revision of its
// own, alike in author and time.
Session through_word(const Session& s) {
  Session back = tracked();
  back.doc = MUST(docx::read::read(MUST(docx::write::write_as(s.doc, docx::Flavor::Document))));
  back.user_name = s.user_name;
  back.clamp_selection();
  return back;
}

TEST(ReviewOneStep, OneEditIsOneChangeResolvedInOneStep) {
  for (const Edit& e : edits()) {
    for (const bool word : {false, true}) {
      for (const bool accept : {true, false}) {
        for (const bool walk : {false, true}) {
          SCOPED_TRACE(std::string(e.name) + (word ? ", through Word" : "") + (accept ? ", accepted" : ", rejected") +
                       (walk ? " after the walk" : " at the caret"));
          Session made = tracked();
          e.make(made);
          Session s = word ? through_word(made) : std::move(made);
          const std::vector<cmd::review::Change> list = cmd::review::changes(s.doc);
          ASSERT_EQ(list.size(), e.listed) << changes_text(s);
          if (walk) {
            caret(s, 0, 0);
            ok(s, "review.nextChange");
            // The walk selects the whole of the first change.
            EXPECT_EQ(sel_text(s), pos_text(list.front().start) + "-" + pos_text(list.front().end));
          } else {
            s.sel = Selection::caret(e.inside);
          }
          ok(s, accept ? "review.accept" : "review.reject");
          EXPECT_EQ(outcome(s, "review.changes"), "[]") << listed_kinds(s);
          EXPECT_EQ(body_text(s), accept ? e.accepted : e.rejected);
        }
      }
    }
  }
}

// The list, the walk and the caret agree on what one change is: the
// pieces of one edit that touch each other, from one author at one time.
TEST(ReviewOneStep, PiecesJoinOnlyWhenTheyTouchAndComeFromOneEdit) {
  std::vector<doc::Revision> revisions = {
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-02T00:00:00Z"),
  };
  doc::CharProps bold_del = del(1);
  bold_del.bold = true;
  struct Case {
    const char* name;
    std::vector<doc::Paragraph> paras;
    std::string want;
  };
  const Case cases[] = {
      {"text and its mark", {para({{"gone", del(0)}}, del(0)), para({{"next"}})}, "delete 0@0-1@0"},
      {"runs of two revisions alike", {para({{"a", del(0)}, {"b", bold_del}}, del(1)), para({{"n"}})},
       "delete 0@0-1@0"},
      {"through two paragraphs", {para({{"a", del(0)}}, del(0)), para({{"b", del(1)}}, del(1)), para({{"n"}})},
       "delete 0@0-2@0"},
      {"another author", {para({{"a", del(0)}}, del(2)), para({{"n"}})}, "delete 0@0-0@1; delete 0@1-1@0"},
      {"another time", {para({{"a", del(0)}}, del(3)), para({{"n"}})}, "delete 0@0-0@1; delete 0@1-1@0"},
      {"a gap between", {para({{"a", del(0)}, {"x"}, {"b", del(0)}})}, "delete 0@0-0@1; delete 0@2-0@3"},
      {"an insertion beside a deletion", {para({{"a", del(0)}, {"b", ins(0)}})}, "delete 0@0-0@1; insert 0@1-0@2"},
      {"the last paragraph's text and mark", {para({{"keep"}}), para({{"gone", del(0)}}, del(0))},
       "delete 1@0-1@4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = session_of(c.paras);
    s.doc.revisions = revisions;
    EXPECT_EQ(changes_text(s), c.want);
  }
}

// A table row inserted whole takes its cells' text with it: one change,
// resolved by one step at any caret in the row.
TEST(ReviewOneStep, ARowInsertedWholeIsOneChange) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    Session s = session_of({para({{"before"}})});
    doc::Table t = doc::Table::make(2, 2, 100);
    t.rows[1].props.ins = 0;
    for (uint32_t c = 0; c < 2; ++c) {
      t.rows[1].cells[c].blocks.clear();
      t.rows[1].cells[c].blocks.push_back(doc::para_block(para({{c == 0 ? "x" : "y", ins(0)}}, ins(0))));
    }
    s.doc.body.push_back(doc::make_block(doc::Block(std::move(t))));
    s.doc.body.push_back(doc::para_block(para({{"after"}})));
    EXPECT_EQ(changes_text(s), "insert 1/1/0/0@0-1/1/1/0@1");
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 1});
    ok(s, accept ? "review.accept" : "review.reject");
    EXPECT_EQ(outcome(s, "review.changes"), "[]");
    ASSERT_TRUE(s.doc.body[1]->table());
    EXPECT_EQ(s.doc.body[1]->table()->rows.size(), accept ? 2u : 1u);
  }
}

}  // namespace
}  // namespace brivel::engine
