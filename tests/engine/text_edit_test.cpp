/*
 * Calls the editing functions directly, without command ids, and checks paragraph texts, run
 * properties, revisions and the selection. Typing, pasting and delete_selection work from the
 * session's selection, so the tests set it first; tracked deletion, splitting and joining take
 * positions instead. With track_changes on, an edit adds an entry to doc.revisions or reuses one,
 * and runs and paragraph marks refer to it by index in ins and del. Many expected numbers are such
 * indexes and depend on how many revisions were made before.
 */
#include "engine/cmd/text_edit.h"

#include "engine/session.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using doc::CharProps;
using doc::Path;
using doc::Pos;
using doc::RevisionKind;
using doc::StoryRef;

// Tables are skipped, so an index into the result matches the body block only while the body holds
// nothing but paragraphs.
std::vector<std::string> texts(const Session& s) {
  std::vector<std::string> out;
  for (const auto& block : s.doc.body) {
    if (const doc::Paragraph* p = block->para()) out.push_back(p->text);
  }
  return out;
}

// The path must name an existing paragraph, because the result is dereferenced without a check.
const doc::Paragraph& para(const Session& s, uint32_t k) { return *s.doc.para(StoryRef::body(), Path{k}); }

// (text, ins, del) of each run of a paragraph.
struct RunView {
  std::string text;
  // An index into doc.revisions; empty when the run is not a tracked insertion. `del` works the
  // same way for deletions.
  std::optional<uint32_t> ins;
  std::optional<uint32_t> del;
  friend bool operator==(const RunView&, const RunView&) = default;
};
std::vector<RunView> runs(const doc::Paragraph& p) {
  std::vector<RunView> out;
  for (const doc::RunRange& r : p.run_ranges()) {
    out.push_back({p.text.substr(r.range.start, r.range.end - r.range.start), r.props->ins, r.props->del});
  }
  return out;
}

// The first position is the anchor and the second the focus; the focus may come earlier in the
// text.
void select(Session& s, Pos a, Pos b) { s.sel = Selection{std::move(a), std::move(b)}; }

TEST(InsertText, SeparatorsAndLineBreaks) {
  struct Case {
    std::string text;
    std::vector<std::string> paras;
  };
  // "\r" and U+2029 split paragraphs, while "\n" stays in the text as a line break and "\x0B"
  // turns into one. "\r\n" is not treated as a pair: the "\r" splits and the "\n" opens the second
  // paragraph.
  const std::vector<Case> cases = {
      {"a\u2029b", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb", {"a\nb"}},
      {"a\r\nb", {"a", "\nb"}},
      {"x\x0By", {"x\ny"}},
      {"\r", {"", ""}},
  };
  for (const Case& c : cases) {
    Session s = test::session({""});
    ASSERT_TRUE(cmd::type_text(s, c.text)) << c.text;
    EXPECT_EQ(texts(s), c.paras) << c.text;
    const uint32_t last = static_cast<uint32_t>(c.paras.size() - 1);
    // The caret ends up behind the last typed byte, in the last paragraph made.
    EXPECT_EQ(s.sel, Selection::caret(Pos::body(last, c.paras.back().size()))) << c.text;
  }
}

TEST(InsertText, EmptyTextDeletesTheSelectionAndCollapses) {
  Session s = test::session({"hello world"});
  // The selection runs backwards, from 11 to 5, and the caret still collapses to its start.
  select(s, Pos::body(0, 11), Pos::body(0, 5));
  s.goal_x = 12.0f;
  ASSERT_TRUE(cmd::insert_text(s, "", true));
  EXPECT_EQ(texts(s), std::vector<std::string>{"hello"});
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 5)));
  EXPECT_FALSE(s.goal_x);
}

TEST(InsertText, ReplacesASelectionAcrossParagraphs) {
  Session s = test::session({"one", "two", "three"});
  // The selection leaves "o" of the first paragraph and "ree" of the third. "X" is added to the
  // one and "Y" goes before the other, so three paragraphs become two.
  select(s, Pos::body(0, 1), Pos::body(2, 2));
  ASSERT_TRUE(cmd::paste_text(s, "X\rY"));
  EXPECT_EQ(texts(s), (std::vector<std::string>{"oX", "Yree"}));
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(1, 1)));
  EXPECT_TRUE(s.doc.revisions.empty());
}

TEST(InsertText, BadOffsetIsTheModelsMessage) {
  Session s = test::session({"\xC3\xA9"});
  // The letter is two bytes long, so offset 1 lies inside it.
  s.sel = Selection::caret(Pos::body(0, 1));
  const auto result = cmd::type_text(s, "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "offset 1 is not a character boundary in the paragraph");
}

TEST(NewRevision, OnePerKindAuthorAndSecond) {
  Session s = test::session({""});
  int64_t now = 1709629622;
  // The clock reads `now` by reference, so raising the variable later moves the session's time on.
  s.clock = [&now] { return now; };
  s.doc.settings.track_changes = true;
  ASSERT_TRUE(cmd::type_text(s, "a"));
  ASSERT_TRUE(cmd::type_text(s, "b"));
  // Both letters were typed by the same author in the same second, so the second one reuses the
  // first revision.
  ASSERT_EQ(s.doc.revisions.size(), 1u);
  EXPECT_EQ(s.doc.revisions[0], doc::Revision::make(RevisionKind::Insert, "Brivel User", "2024-03-05T09:07:02Z"));
  // Same author and second but another kind, so a new entry is made at index 1.
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Delete), 1u);
  now += 1;
  // One second later revision 0 no longer fits and index 2 is added; the next call, in the same
  // second, gets 2 again.
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Insert), 2u);
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Insert), 2u);
  // Another author, a move and the pending move's revision are never reused.
  s.user_name = "Other";
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Insert), 3u);
  // A move name on revision 3 rules it out for reuse, so the same request yields 4. Naming 4 as
  // the pending move's source rules that out too, and the next one is 5.
  s.doc.revisions[3].move_name = "move1";
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Insert), 4u);
  s.pending_move = cmd::review::PendingMove{.from_revision = 4, .text = {}, .author = {}};
  EXPECT_EQ(cmd::new_revision(s, RevisionKind::Insert), 5u);
  // "a" and "b" share revision 0 and therefore show up as one run.
  EXPECT_EQ(runs(para(s, 0)), (std::vector<RunView>{{"ab", 0, std::nullopt}}));
}

TEST(DeleteSelection, UntrackedAndCollapsed) {
  Session s = test::session({"abc", "def"});
  s.sel = Selection::caret(Pos::body(1, 1));
  // With a caret nothing is deleted and the caret itself is returned.
  EXPECT_EQ(cmd::delete_selection(s), Pos::body(1, 1));
  EXPECT_EQ(texts(s), (std::vector<std::string>{"abc", "def"}));
  select(s, Pos::body(1, 1), Pos::body(0, 2));
  // The result is the earlier end of the selection, although the anchor was the later one. "ab"
  // and "ef" are what remains of the two paragraphs.
  EXPECT_EQ(cmd::delete_selection(s), Pos::body(0, 2));
  EXPECT_EQ(texts(s), std::vector<std::string>{"abef"});
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 2)));
}

// A body of "mine" (the user's own tracked insertion), "theirs" (another
// author's) and "plain" text, in two paragraphs.
Session tracked_session() {
  Session s = test::session({"", ""});
  s.doc.settings.track_changes = true;
  // The author equals the session's user name, which makes this insertion the user's own; the next
  // one belongs to somebody else.
  s.doc.revisions.push_back(doc::Revision::make(RevisionKind::Insert, "Brivel User", "2020-01-01T00:00:00Z"));
  s.doc.revisions.push_back(doc::Revision::make(RevisionKind::Insert, "Someone", "2020-01-01T00:00:00Z"));
  CharProps mine;
  mine.ins = 0;
  CharProps theirs;
  theirs.ins = 1;
  // Each text goes in at offset 0 and pushes the earlier ones back, so the paragraph reads
  // "minetheirsplain": "mine" from 0 to 4, "theirs" to 10 and "plain" to 15.
  MUST(s.doc.insert_text(Pos::body(0, 0), "plain", {}));
  MUST(s.doc.insert_text(Pos::body(0, 0), "theirs", theirs));
  MUST(s.doc.insert_text(Pos::body(0, 0), "mine", mine));
  MUST(s.doc.insert_text(Pos::body(1, 0), "next", {}));
  return s;
}

TEST(TrackDelete, OwnInsertionGoesOthersAreMarked) {
  Session s = tracked_session();
  select(s, Pos::body(0, 2), Pos::body(0, 13));  // "ne" + "theirs" + "pla"
  ASSERT_EQ(cmd::delete_selection(s), Pos::body(0, 2));
  // The deletion revision is new (index 2); "ne" is gone for real.
  ASSERT_EQ(s.doc.revisions.size(), 3u);
  EXPECT_EQ(s.doc.revisions[2].kind, RevisionKind::Delete);
  // Only "ne" leaves the text. "theirs" keeps its insertion 1 and gains deletion 2, and "plain" is
  // divided because the selection covers just its first three letters.
  EXPECT_EQ(runs(para(s, 0)), (std::vector<RunView>{{"mi", 0, std::nullopt},
                                                     {"theirs", 1, 2},
                                                     {"pla", std::nullopt, 2},
                                                     {"in", std::nullopt, std::nullopt}}));
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 2)));

  // Deleting again over text already deleted keeps its earlier revision.
  s.doc.revisions.push_back(doc::Revision::make(RevisionKind::Delete, "Brivel User", "2020-01-01T00:00:00Z"));
  // The range covers "mi", "theirs" and "pla". "mi" is the user's own and disappears, which makes
  // "theirs" the first run, still with deletion 2 and not 3.
  ASSERT_TRUE(cmd::track_delete_as(s, Pos::body(0, 0), Pos::body(0, 11), 3));
  EXPECT_EQ(runs(para(s, 0))[0], (RunView{"theirs", 1, 2}));
}

TEST(TrackDelete, ParagraphMarks) {
  struct Case {
    const char* name;
    // Makes the first paragraph's mark the user's own insertion, so that deleting across it really
    // joins the paragraphs.
    bool own_mark;
    Pos start;
    Pos end;
    std::vector<std::string> paras;
    bool first_mark_deleted;
  };
  // From offset 2 the user's own "ne" is removed and the rest is only marked, so "mitheirsplain"
  // and "next" keep their text. In the joined case the range holds nothing but the mark.
  const std::vector<Case> cases = {
      // Across another's paragraph end: the mark is only marked.
      {"marked", false, Pos::body(0, 2), Pos::body(1, 2), {"mitheirsplain", "next"}, true},
      // Across the user's own paragraph end: the paragraphs join.
      {"joined", true, Pos::body(0, 15), Pos::body(1, 0), {"minetheirsplainnext"}, false},
      // From the middle of one paragraph to offset 0 of the next: its tail
      // and its mark, and nothing of the next.
      {"to start of next", false, Pos::body(0, 10), Pos::body(1, 0), {"minetheirsplain", "next"}, true},
  };
  for (const Case& c : cases) {
    Session s = tracked_session();
    // Revision 0 is the user's own insertion in tracked_session.
    if (c.own_mark) MUST(s.doc.para_mut(StoryRef::body(), Path{0}))->mark.make_mut().ins = 0;
    ASSERT_TRUE(cmd::track_delete(s, c.start, c.end)) << c.name;
    EXPECT_EQ(texts(s), c.paras) << c.name;
    EXPECT_EQ(para(s, 0).mark->del.has_value(), c.first_mark_deleted) << c.name;
  }
  // The tail "plain" is marked, the next paragraph untouched.
  Session s = tracked_session();
  // Offset 10 is where "plain" begins, after four and six bytes.
  ASSERT_TRUE(cmd::track_delete(s, Pos::body(0, 10), Pos::body(1, 0)));
  EXPECT_EQ(runs(para(s, 0)).back(), (RunView{"plain", std::nullopt, 2}));
  EXPECT_EQ(runs(para(s, 1)), (std::vector<RunView>{{"next", std::nullopt, std::nullopt}}));
  EXPECT_FALSE(para(s, 1).mark->del);
}

TEST(TrackDelete, AcrossStoriesFailsLikeTheUntrackedDelete) {
  Session s = tracked_session();
  // A footnote part is a story of its own, so a range from the body into it has no continuous text
  // to delete.
  const uint32_t part = MUST(s.doc.add_part(doc::PartKind::Footnote, {}));
  const Pos in_part{StoryRef::part(part), Path{0}, 0};
  const size_t revisions = s.doc.revisions.size();
  const auto tracked = cmd::track_delete(s, Pos::body(0, 0), in_part);
  ASSERT_FALSE(tracked);
  EXPECT_EQ(tracked.error().to_string(), "range spans stories");
  // The range is checked before a revision is made; otherwise each refusal would leave an unused
  // entry behind.
  EXPECT_EQ(s.doc.revisions.size(), revisions);
  EXPECT_FALSE(cmd::track_delete_as(s, Pos::body(0, 0), in_part, 0));
  select(s, Pos::body(0, 0), in_part);
  EXPECT_EQ(cmd::delete_selection(s).error().to_string(), "range spans stories");
  // A failed deletion leaves the selection as it was and does not collapse it.
  EXPECT_EQ(s.sel, (Selection{Pos::body(0, 0), in_part}));
  s.doc.settings.track_changes = false;
  EXPECT_EQ(cmd::delete_selection(s).error().to_string(), "range spans stories");
}

TEST(SplitPara, EmptyListItems) {
  struct Case {
    const char* name;
    std::optional<std::string> style;
    uint8_t level;
    // True for Enter typed by the user, false for a separator in pasted text. Only the typed one
    // steps an empty item out of its list.
    bool typed;
    size_t paras;
    std::optional<std::string> style_after;
    std::optional<doc::NumRef> numbering_after;
  };
  // Typed in an empty item, Enter adds no paragraph: level 2 becomes 1, and at level 0 the item
  // leaves the list. "ListParagraph" loses both style and numbering, while another style stays and
  // gets NumRef{0, 0}. An untyped separator splits even an empty item and keeps its numbering.
  const std::vector<Case> cases = {
      {"level 2 steps out one level", std::nullopt, 2, true, 1, std::nullopt, doc::NumRef{3, 1}},
      {"ListParagraph leaves the list", "ListParagraph", 0, true, 1, std::nullopt, std::nullopt},
      {"other style is not numbered", "Heading1", 0, true, 1, "Heading1", doc::NumRef{0, 0}},
      {"pasted text splits", std::nullopt, 0, false, 2, std::nullopt, doc::NumRef{3, 0}},
  };
  for (const Case& c : cases) {
    Session s = test::session({""});
    doc::Paragraph& p = *MUST(s.doc.para_mut(StoryRef::body(), Path{0}));
    p.props.make_mut().style = c.style;
    p.props.make_mut().numbering = doc::NumRef{3, c.level};
    p.props.make_mut().indent_left = 36;
    p.props.make_mut().indent_first = -18;
    // The stamp must differ afterwards in each case, also where only the properties change and no
    // paragraph is added.
    const uint64_t stamp = p.rev;
    const auto at = cmd::split_para_as(s, Pos::body(0, 0), c.typed);
    ASSERT_TRUE(at) << c.name;
    EXPECT_EQ(s.doc.body.size(), c.paras) << c.name;
    const doc::Paragraph& after = para(s, 0);
    EXPECT_EQ(after.props->style, c.style_after) << c.name;
    EXPECT_EQ(after.props->numbering, c.numbering_after) << c.name;
    EXPECT_NE(after.rev, stamp) << c.name;
    if (c.paras == 1) {
      EXPECT_EQ(*at, Pos::body(0, 0)) << c.name;
      // Stepping from level 2 to 1 keeps the indent; leaving the list from level 0 drops it.
      EXPECT_EQ(after.props->indent_left.has_value(), c.level > 0) << c.name;
    } else {
      EXPECT_EQ(*at, Pos::body(1, 0)) << c.name;
    }
  }
}

TEST(SplitPara, NextStyleAtTheEndOnly) {
  Session s = test::session({"Title text"});
  doc::Style head;
  head.id = "Head";
  head.name = "Head";
  head.next = "Body";
  s.doc.styles.make_mut().styles.push_back(head);
  doc::Paragraph& p = *MUST(s.doc.para_mut(StoryRef::body(), Path{0}));
  p.props.make_mut().style = "Head";
  p.props.make_mut().numbering = doc::NumRef{2, 0};
  // A bold mark lets the last check show that the new paragraph starts with a plain one.
  p.mark.make_mut().bold = true;

  // Offset 5 is in the middle of the text, so the second half keeps style and numbering.
  EXPECT_EQ(cmd::split_para(s, Pos::body(0, 5)), Pos::body(1, 0));
  EXPECT_EQ(para(s, 1).props->style, "Head");
  EXPECT_EQ(para(s, 1).props->numbering, (doc::NumRef{2, 0}));

  // " text" is five bytes long, so this split is at the end. There the new paragraph takes the
  // style named by `next` and drops the numbering.
  EXPECT_EQ(cmd::split_para(s, Pos::body(1, 5)), Pos::body(2, 0));
  EXPECT_EQ(texts(s), (std::vector<std::string>{"Title", " text", ""}));
  EXPECT_EQ(para(s, 2).props->style, "Body");
  EXPECT_FALSE(para(s, 2).props->numbering);
  EXPECT_EQ(para(s, 2).mark, CharProps{});

  EXPECT_EQ(cmd::split_para(s, Pos{StoryRef::body(), Path{9}, 0}).error().to_string(), "no paragraph at caret");
}

TEST(SplitPara, TrackedSeparatorIsAnInsertion) {
  Session s = test::session({"abcd"});
  s.doc.settings.track_changes = true;
  // The 7 is only a tag by which the old paragraph mark can be followed; the revision list has no
  // such entry.
  MUST(s.doc.para_mut(StoryRef::body(), Path{0}))->mark.make_mut().del = 7;
  ASSERT_EQ(cmd::split_para(s, Pos::body(0, 2)), Pos::body(1, 0));
  ASSERT_EQ(s.doc.revisions.size(), 1u);
  // The new separator ends the first half, so it carries insertion 0, while the original mark
  // moves along with the second half and keeps its deletion.
  EXPECT_EQ(para(s, 0).mark->ins, 0u);
  EXPECT_EQ(para(s, 1).mark->ins, std::nullopt);
  EXPECT_EQ(para(s, 1).mark->del, 7u);
}

TEST(JoinNextPara, JoinsAndTakesTheNextMark) {
  Session s = test::session({"ab", "cd", "ef"});
  // Tags the mark of "cd". After the join it is this mark that ends "abcd", since the separator
  // between the two paragraphs is the one that went.
  MUST(s.doc.para_mut(StoryRef::body(), Path{1}))->mark.make_mut().ins = 4;
  EXPECT_TRUE(cmd::has_next_para(s.doc, StoryRef::body(), Path{0}));
  ASSERT_EQ(cmd::join_next_para(s.doc, StoryRef::body(), Path{0}), true);
  EXPECT_EQ(texts(s), (std::vector<std::string>{"abcd", "ef"}));
  EXPECT_EQ(para(s, 0).mark->ins, 4u);
  // The last paragraph, an empty path and a paragraph before a table.
  EXPECT_EQ(cmd::join_next_para(s.doc, StoryRef::body(), Path{1}), false);
  EXPECT_FALSE(cmd::has_next_para(s.doc, StoryRef::body(), Path{}));
  doc::Table table;
  table.rows.emplace_back();
  table.rows[0].cells.push_back(doc::Cell::empty());
  // The table goes in at index 1, between "abcd" and "ef". Paragraph 0 is now followed by a table,
  // which it cannot be joined with, and all three blocks stay.
  MUST(s.doc.insert_block(StoryRef::body(), Path{1}, doc::Block(std::move(table))));
  EXPECT_EQ(cmd::join_next_para(s.doc, StoryRef::body(), Path{0}), false);
  EXPECT_EQ(s.doc.body.size(), 3u);
}

TEST(LeaveList, StyleNumberingAndIndents) {
  doc::Paragraph list;
  list.props.make_mut().style = "ListParagraph";
  list.props.make_mut().numbering = doc::NumRef{1, 0};
  list.props.make_mut().indent_left = 36;
  list.props.make_mut().indent_left_chars = 2;
  list.props.make_mut().indent_first_chars = 1;
  list.props.make_mut().indent_right = 10;
  // The left and first-line indents go, including those counted in characters; the right indent is
  // not part of the list and stays.
  cmd::leave_list(list);
  EXPECT_FALSE(list.props->style);
  EXPECT_FALSE(list.props->numbering);
  EXPECT_FALSE(list.props->indent_left || list.props->indent_left_chars || list.props->indent_first_chars);
  EXPECT_EQ(list.props->indent_right, 10.0f);

  doc::Paragraph styled;
  styled.props.make_mut().style = "MyList";
  styled.props.make_mut().indent_first = -18;
  cmd::leave_list(styled);
  EXPECT_EQ(styled.props->style, "MyList");
  // This paragraph had no numbering of its own, yet NumRef{0, 0} is written, because the style is
  // kept and the paragraph has to say for itself that it is in no list.
  EXPECT_EQ(styled.props->numbering, (doc::NumRef{0, 0}));
  EXPECT_FALSE(styled.props->indent_first);
}

}  // namespace
}  // namespace brivel::engine
