// Tracked moves: which cuts become moves, their names, and the pastes that
// complete them or not.

#include "review_support.h"

#include "engine/cmd/moves/moves.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace review_test;

TEST(ReviewMoves, WhichCutsAreMoveSized) {
  const std::pair<std::string_view, bool> cases[] = {
      {"Two words.", true},
      {"Two words.  \xC2\xA0 ", true},       // trailing spaces and no-break spaces trimmed
      {"He said \"go now.\"", true},         // closing quote skipped
      {"(Two words.)", true},                // closing parenthesis skipped
      {"It ends\xE2\x80\xA6\xE2\x80\x9D", true},  // ellipsis, then a closing curly quote
      {"Why not?", true},
      {"one\nline", true},                   // a line feed is always enough
      {"Word.", false},                      // one word
      {"two words", false},                  // no sentence end
      {"   ", false},
      {"\"')", false},                       // nothing but closing marks
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(cmd::moves::move_sized(text), want) << text;
}

// A session tracking changes by Ann over two paragraphs.
Session tracked() {
  Session s = real_session({"Keep this. Move me now.", "Tail"});
  s.user_name = "Ann";
  s.doc.settings.track_changes = true;
  return s;
}

void cut(Session& s, uint32_t block, uint64_t from, uint64_t to) {
  select(s, block, from, block, to);
  ok(s, "edit.cut");
}

void paste_at(Session& s, uint32_t block, uint64_t off) {
  s.sel = Selection::caret(doc::Pos::body(block, off));
  ok(s, "edit.paste");
}

std::string kinds(const Session& s) {
  std::string out;
  for (const cmd::review::Change& c : cmd::review::changes(s.doc)) {
    if (!out.empty()) out += " ";
    out += c.kind;
    if (c.rev && *c.rev < s.doc.revisions.size() && s.doc.revisions[*c.rev].move_name) {
      out += "(" + *s.doc.revisions[*c.rev].move_name + ")";
    }
  }
  return out;
}

TEST(ReviewMoves, CutAndPasteOfASentenceIsAMove) {
  Session s = tracked();
  cut(s, 0, 11, 23);  // "Move me now."
  ASSERT_TRUE(s.pending_move.has_value());
  EXPECT_EQ(s.pending_move->text, "Move me now.");
  paste_at(s, 1, 4);
  EXPECT_FALSE(s.pending_move.has_value());
  EXPECT_EQ(kinds(s), "moveFrom(move1) moveTo(move1)");
  // Both halves carry the cut's time, the session clock's; the insertion
  // is Ann's.
  const auto& revs = s.doc.revisions;
  const doc::Revision& to = revs.back();
  EXPECT_EQ(to.kind, doc::RevisionKind::Insert);
  EXPECT_EQ(to.author, "Ann");
  EXPECT_EQ(to.date, revs[s.doc.body[0]->para()->run_ranges().back().props->del.value()].date);
  EXPECT_EQ(to.date, s.now_iso());

  // A second move in the same document takes the next name.
  cut(s, 0, 0, 10);  // "Keep this."
  paste_at(s, 1, 0);
  EXPECT_EQ(kinds(s), "moveFrom(move2) moveFrom(move1) moveTo(move2) moveTo(move1)");
}

TEST(ReviewMoves, NamesFillTheFirstGap) {
  Session s = tracked();
  s.doc.revisions = revisions();  // move1 in use
  s.doc.revisions[3].move_name = "move2";
  s.doc.revisions[4].move_name = "move3";
  EXPECT_EQ(cmd::moves::new_move_name(s.doc.revisions), "move1");
  cut(s, 0, 11, 23);
  paste_at(s, 1, 4);
  EXPECT_EQ(kinds(s), "moveFrom(move1) moveTo(move1)");
}

TEST(ReviewMoves, PastesThatAreNoMove) {
  struct Case {
    const char* name;
    std::function<void(Session&)> between;
    std::string want;
  };
  const Case cases[] = {
      {"another author pastes", [](Session& s) { s.user_name = "Bob"; }, "delete insert"},
      {"an edit between cut and paste", [](Session& s) { ok(s, "text.insert", R"({"text": "x"})"); },
       "delete insert insert"},
      {"another text is pasted",
       [](Session& s) {
         select(s, 1, 0, 1, 4);
         ok(s, "edit.copy");
       },
       "delete insert"},
  };
  for (const Case& c : cases) {
    Session s = tracked();
    cut(s, 0, 11, 23);
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    c.between(s);
    paste_at(s, 1, 4);
    EXPECT_FALSE(s.pending_move.has_value()) << c.name;
    EXPECT_EQ(kinds(s), c.want) << c.name;
  }
}

TEST(ReviewMoves, APasteOfAnotherTextConsumesTheMove) {
  Session s = tracked();
  cut(s, 0, 11, 23);
  const std::optional<doc::Fragment> cut_text = s.clipboard;
  select(s, 1, 0, 1, 4);
  ok(s, "edit.copy");
  paste_at(s, 1, 4);
  // The cut text pasted afterwards is no move either.
  s.clipboard = cut_text;
  s.clipboard_text = "Move me now.";
  paste_at(s, 1, 0);
  EXPECT_EQ(kinds(s), "delete insert insert");
}

TEST(ReviewMoves, SmallCutsAndOwnInsertionsAreNoMove) {
  Session s = tracked();
  cut(s, 0, 11, 15);  // "Move": one word
  EXPECT_FALSE(s.pending_move.has_value());
  paste_at(s, 1, 4);
  EXPECT_EQ(kinds(s), "delete insert");

  // Cutting a sentence Ann typed herself under tracking removes it.
  Session t = tracked();
  t.sel = Selection::caret(doc::Pos::body(1, 4));
  ok(t, "text.insert", R"({"text": " New words here."})");
  cut(t, 1, 4, 20);
  EXPECT_FALSE(t.pending_move.has_value());
  EXPECT_EQ(body_text(t), "Keep this. Move me now.|Tail");
  EXPECT_EQ(kinds(t), "");
}

TEST(ReviewMoves, UntrackedCutIsNoMove) {
  Session s = tracked();
  s.doc.settings.track_changes = false;
  cut(s, 0, 11, 23);
  EXPECT_FALSE(s.pending_move.has_value());
  EXPECT_EQ(body_text(s), "Keep this. |Tail");
}

}  // namespace
}  // namespace brivel::engine
