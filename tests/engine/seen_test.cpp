// What a reader sees of a tracked document, on small hand-made bodies.
#include "engine/cmd/seen.h"

#include "doc/document/document.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {
namespace seen_test {

using doc::Path;
using doc::Pos;
using doc::StoryRef;

// Stands in the `del` field of deleted text, breaks and rows. Zero is a set mark, not the lack of
// one: the field starts out unset, and a `del` of 0 already counts as deleted.
constexpr uint32_t DELETION = 0;

doc::CharProps deleted() {
  doc::CharProps p;
  p.del = DELETION;
  return p;
}

// A paragraph written as its text with deleted text in brackets and, as a
// trailing '|', a deleted break.
doc::Paragraph para_of(std::string_view spec) {
  // For example "Fo[x]o|" gives the text "Foxo", four bytes with the "x" at offset 2 marked
  // deleted, and a deleted mark. Offsets in the tests count deleted bytes too, but not the
  // brackets or the bar.
  doc::Paragraph p;
  bool gone = false;
  // The bar comes off before the loop, which would otherwise take it as text. A '|' elsewhere in
  // the spec stays an ordinary character.
  if (spec.ends_with('|')) {
    spec.remove_suffix(1);
    p.mark.make_mut().del = DELETION;
  }
  std::string piece;
  // Appends the gathered piece at the end of the text with the properties `gone` asks for. An
  // empty piece is skipped, as when a spec opens with '['.
  const auto flush = [&] {
    if (!piece.empty()) {
      EXPECT_TRUE(p.insert_text(p.text.size(), piece, gone ? deleted() : doc::CharProps{}));
    }
    piece.clear();
  };
  for (const char c : spec) {
    if (c == '[' || c == ']') {
      // The piece gathered so far belongs to the state before the bracket, so it must be flushed
      // before `gone` changes.
      flush();
      gone = c == '[';
    } else {
      piece += c;
    }
  }
  // Text after the last bracket, or a spec without brackets, is still waiting here.
  flush();
  return p;
}

// A body of blocks: paragraphs as para_of reads them, "T" a table of one
// cell holding "cell", "T~" the same deleted whole, row and text.
doc::Document body_of(const std::vector<std::string_view>& blocks) {
  doc::Document d;
  // Cleared so that block i of the body is blocks[i]; the paths in the tests count on that.
  d.body.clear();
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"));
  for (const std::string_view spec : blocks) {
    if (spec == "T" || spec == "T~") {
      const bool gone = spec == "T~";
      doc::Table t = doc::Table::make(1, 1, 100);
      // The row mark and the bracketed cell text go together: the table is deleted as a row and in
      // its content.
      if (gone) t.rows[0].props.del = DELETION;
      doc::BlockList& cell = t.rows[0].cells[0].blocks;
      cell.clear();
      cell.push_back(doc::para_block(para_of(gone ? "[cell]" : "cell")));
      // `cell` refers into `t`, so the move has to come after the cell is filled.
      d.body.push_back(doc::make_block(doc::Block(std::move(t))));
    } else {
      d.body.push_back(doc::para_block(para_of(spec)));
    }
  }
  return d;
}

const StoryRef BODY = StoryRef::body();

// An empty path is how seen_neighbour answers that there is no neighbour; it gets a word of its
// own so the cases can name it.
std::string path_text(const Path& p) { return p.empty() ? "none" : p.to_string(); }

TEST(Seen, NeighboursPassTablesAndParagraphsDeletedWhole) {
  const doc::Document d = body_of({"a|", "T~", "T~", "[x]|", "b", "T", "c"});
  struct Case {
    uint32_t from;
    cmd::Toward side;
    cmd::Past past;
    std::string want;
  };
  // From 0 going after, the deleted tables 1 and 2 are passed and the walk stops at 3, "[x]|".
  // With TablesAndParas that paragraph, deleted with its break, is passed as well, giving 4. Table
  // 5 is not deleted, so it stops the walk from either side.
  const std::vector<Case> cases = {
      {0, cmd::Toward::After, cmd::Past::Tables, Path{3}.to_string()},
      {0, cmd::Toward::After, cmd::Past::TablesAndParas, Path{4}.to_string()},
      {4, cmd::Toward::Before, cmd::Past::Tables, Path{3}.to_string()},
      {4, cmd::Toward::Before, cmd::Past::TablesAndParas, Path{0}.to_string()},
      {6, cmd::Toward::Before, cmd::Past::Tables, Path{5}.to_string()},
      {4, cmd::Toward::After, cmd::Past::Tables, Path{5}.to_string()},
      {0, cmd::Toward::Before, cmd::Past::Tables, "none"},
      {6, cmd::Toward::After, cmd::Past::TablesAndParas, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << (c.side == cmd::Toward::After ? " after" : " before")
                                    << (c.past == cmd::Past::Tables ? " past tables" : " past tables and paragraphs"));
    EXPECT_EQ(path_text(cmd::seen_neighbour(d, BODY, Path{c.from}, c.side, c.past)), c.want);
  }
  // Inside a cell the walk stays in the cell's list.
  EXPECT_TRUE(cmd::seen_neighbour(d, BODY, Path{5, 0, 0, 0}, cmd::Toward::Before).empty());
}

TEST(Seen, TheParagraphAReaderSeesRunsAcrossDeletedBreaksAndTablesDeletedWhole) {
  doc::Document d = body_of({"x", "a|", "T~", "T~", "[y]|", "b", "T", "c|", "d"});
  // The style sits on the first paragraph of the run 1, 4, 5, so asking for the properties at 5
  // has to reach back over the two tables to find it.
  d.para_mut(BODY, Path{1}).value()->props.make_mut().style = "Heading1";
  struct Case {
    uint32_t at;
    uint32_t first;
    uint32_t last;
  };
  // Paragraphs 1, 4 and 5 read as one, since the breaks of 1 and 4 are deleted and so are the
  // tables between. Each of them must give the same first and last. Table 6 stays and parts 5 from
  // 7.
  const std::vector<Case> cases = {
      {0, 0, 0},  // no deleted break touches it
      {1, 1, 5}, {4, 1, 5}, {5, 1, 5},
      {7, 7, 8},  // a deleted break right after a table that stays
      {8, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paragraph " << c.at);
    EXPECT_EQ(cmd::seen_first(d, BODY, Path{c.at}), Path{c.first});
    EXPECT_EQ(cmd::seen_last(d, BODY, Path{c.at}), Path{c.last});
  }
  // The first one's properties show.
  EXPECT_EQ(cmd::seen_props(d, BODY, Path{5})->style, std::optional<std::string>("Heading1"));
  // Paragraph 8 takes its properties from 7, which has no style; the heading must not carry over
  // table 6.
  EXPECT_FALSE(cmd::seen_props(d, BODY, Path{8})->style);
  EXPECT_TRUE(cmd::seen_props(d, BODY, Path{9}).is_shared_empty()) << "no paragraph there";
  EXPECT_TRUE(cmd::joined_to_next(d, BODY, Path{1}));
  // Paragraph 5 is the last of its run: its own break is not deleted.
  EXPECT_FALSE(cmd::joined_to_next(d, BODY, Path{5}));
  // A deleted break before a table that stays joins nothing.
  const doc::Document before_table = body_of({"a|", "T", "b"});
  EXPECT_FALSE(cmd::joined_to_next(before_table, BODY, Path{0}));
}

TEST(Seen, EmptyAndAtTheEndAsTheReaderSees) {
  struct Case {
    std::vector<std::string_view> body;
    Pos at;
    bool empty;
    bool end;
  };
  // Emptiness is asked of the whole joined run, the end of one offset. In "ab[cd]|", "T~", "[x]"
  // offset 2 is an end, as what follows is deleted; offset 1 still has "b" after it. In "ab|",
  // "T~", "x" offset 2 is no end, because the deleted break leads on to "x", while in "ab", "c"
  // the break stays and ends the paragraph.
  const std::vector<Case> cases = {
      {{"[Item]|", "T~", ""}, Pos::body(2, 0), true, true},
      {{"[Item]|", "T~", ""}, Pos::body(0, 0), true, true},
      {{"[a]|", "b"}, Pos::body(1, 0), false, false},
      {{"ab[cd]|", "T~", "[x]"}, Pos::body(0, 2), false, true},
      {{"ab[cd]|", "T~", "[x]"}, Pos::body(0, 1), false, false},
      {{"ab|", "T~", "x"}, Pos::body(0, 2), false, false},
      {{"ab", "c"}, Pos::body(0, 2), false, true},
      {{""}, Pos::body(0, 0), true, true},
  };
  for (const Case& c : cases) {
    const doc::Document d = body_of(c.body);
    SCOPED_TRACE(testing::Message() << c.body.front() << " at " << c.at.path.to_string() << ":" << c.at.off);
    EXPECT_EQ(cmd::seen_empty(d, BODY, c.at.path), c.empty);
    EXPECT_EQ(cmd::seen_end(d, c.at), c.end);
  }
}

TEST(Seen, TextAroundAPositionMapsBackToParagraphOffsets) {
  const doc::Document d = body_of({"Zero", "Fo[x]o|", "T~", "b[y]ar"});
  const cmd::SeenText seen(d, Pos::body(3, 0));
  EXPECT_EQ(seen.text(), "Foobar");
  EXPECT_EQ(seen.paths(), (std::vector<Path>{Path{1}, Path{3}}));
  // Offsets given to seen_of are bytes of paragraph 3, where the position is, while its answers
  // count in the joined text: the "Foo" before it adds 3.
  EXPECT_EQ(seen.seen_of(0), 3u);
  EXPECT_EQ(seen.seen_of(2), 4u);  // past the deleted "y"
  // Offset 5 is beyond the paragraph's four bytes, and the answer stops at the text's length, 6.
  EXPECT_EQ(seen.seen_of(5), 6u);
  // "Foo" is the first paragraph's bytes 0..4, the deleted "x" inside.
  const auto foo = seen.range(0, 3);
  ASSERT_TRUE(foo);
  EXPECT_EQ(foo->where, Pos::body(1, 0));
  EXPECT_EQ(foo->from, 0u);
  EXPECT_EQ(foo->to, 4u);
  // The range lies in paragraph 1, but the text was read from a position in paragraph 3.
  EXPECT_FALSE(foo->own_para);
  const auto ar = seen.range(4, 6);
  ASSERT_TRUE(ar);
  EXPECT_EQ(ar->where, Pos::body(3, 0));
  // Seen offset 4 falls on either side of the deleted "y"; a start is taken after it, at byte 2,
  // so that the range leaves the "y" out.
  EXPECT_EQ(ar->from, 2u);
  EXPECT_EQ(ar->to, 4u);
  EXPECT_TRUE(ar->own_para);
  // Seen bytes 2 to 4 are the last "o" of paragraph 1 and the "b" of paragraph 3, which no single
  // pair of offsets can cover.
  EXPECT_FALSE(seen.range(2, 4)) << "across two paragraphs";
  // Without a paragraph there is nothing to read.
  const cmd::SeenText none(d, Pos::body(9, 0));
  EXPECT_EQ(none.text(), "");
  EXPECT_EQ(none.seen_of(0), 0u);
}

TEST(Seen, PositionsPassUnseenTextAndBreaks) {
  const doc::Document d = body_of({"ab|", "T~", "[cd]ef", "g[h]"});
  struct Case {
    Pos from;
    cmd::Toward side;
    Pos want;
  };
  // From the end of "ab" going after, the deleted break, the table and "[cd]" are passed in one
  // step, landing before "e" at byte 2; the way back ends where it began. At 2:3 the "e" before
  // the position is seen, so it does not move.
  const std::vector<Case> cases = {
      {Pos::body(0, 2), cmd::Toward::After, Pos::body(2, 2)},
      {Pos::body(2, 2), cmd::Toward::Before, Pos::body(0, 2)},
      {Pos::body(2, 0), cmd::Toward::Before, Pos::body(0, 2)},
      {Pos::body(2, 3), cmd::Toward::Before, Pos::body(2, 3)},
      {Pos::body(3, 1), cmd::Toward::After, Pos::body(3, 2)},
      {Pos::body(3, 2), cmd::Toward::Before, Pos::body(3, 1)},
      {Pos::body(2, 4), cmd::Toward::After, Pos::body(2, 4)},  // a break that stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.path.to_string() << ":" << c.from.off);
    EXPECT_EQ(cmd::past_unseen(d, c.from, c.side), c.want);
  }
}

TEST(Seen, TheWordAtACaretIsTheOneAReaderSees) {
  const doc::Document d = body_of({"[Gone words]|", "Closing words", "one [two ]three", "a[b]c d", "[all gone]", ""});
  struct Case {
    Pos caret;
    bool with_space;
    Pos from;
    Pos to;
  };
  const std::vector<Case> cases = {
      // A paragraph deleted whole reads on into the one its break joins.
      {Pos::body(0, 0), false, Pos::body(1, 0), Pos::body(1, 7)},
      {Pos::body(0, 5), true, Pos::body(1, 0), Pos::body(1, 8)},
      {Pos::body(1, 9), false, Pos::body(1, 8), Pos::body(1, 13)},
      // Deleted words are passed over, and a word they cut reads whole.
      {Pos::body(2, 8), false, Pos::body(2, 8), Pos::body(2, 13)},
      {Pos::body(2, 0), true, Pos::body(2, 0), Pos::body(2, 4)},
      {Pos::body(3, 0), false, Pos::body(3, 0), Pos::body(3, 3)},
      {Pos::body(3, 4), false, Pos::body(3, 4), Pos::body(3, 5)},
      // No text to read: the caret stays.
      {Pos::body(4, 2), false, Pos::body(4, 2), Pos::body(4, 2)},
      {Pos::body(5, 0), true, Pos::body(5, 0), Pos::body(5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.caret.path.to_string() << ":" << c.caret.off);
    const auto [from, to] = cmd::seen_word(d, c.caret, c.with_space);
    EXPECT_EQ(from, c.from);
    EXPECT_EQ(to, c.to);
  }

  // Bookmark anchors in a paragraph a deleted break joins on are bytes of
  // the text read: the word after them is found where it stands, never
  // inside an anchor.
  doc::Document marked = body_of({"one |", "two three"});
  for (const char* name : {"b", "a"}) {
    ASSERT_TRUE(marked.body[1].make_mut().para()->insert_object(0, doc::InlineObject(doc::obj::BookmarkStart{name}), {}));
  }
  // The two anchors take the first six bytes of paragraph 1, so "two" is bytes 6 to 9 and offset 7
  // is inside it.
  const auto [from, to] = cmd::seen_word(marked, Pos::body(1, 7), false);
  EXPECT_EQ(from, Pos::body(1, 6));
  EXPECT_EQ(to, Pos::body(1, 9));
  // The sentence starts in paragraph 0 because its break is deleted, and ends at 15: six anchor
  // bytes and the nine of "two three".
  const auto [start, end] = cmd::seen_sentence(marked, Pos::body(1, 7));
  EXPECT_EQ(start, Pos::body(0, 0));
  EXPECT_EQ(end, Pos::body(1, 15));
}

TEST(Seen, RangesWidenToWholeSeenParagraphs) {
  const doc::Document d = body_of({"a|", "T~", "b", "c|", "d", "e"});
  // Paragraph 2 is the tail of a run starting at 0, and the deleted break of 3 joins it to 4, so
  // the range grows at both ends.
  const auto [start, end] = cmd::seen_range(d, Pos::body(2, 0), Pos::body(3, 1));
  EXPECT_EQ(start, Pos::body(0, 0));
  EXPECT_EQ(end, Pos::body(4, 1));
  // Nothing is joined to paragraph 5, so a range that already covers it comes back unchanged.
  const auto [s2, e2] = cmd::seen_range(d, Pos::body(5, 0), Pos::body(5, 1));
  EXPECT_EQ(s2, Pos::body(5, 0));
  EXPECT_EQ(e2, Pos::body(5, 1));
  // One path for each paragraph as read, none in the deleted table.
  EXPECT_EQ(cmd::seen_paths(d, Pos::body(0, 0), Pos::body(5, 1)), (std::vector<Path>{Path{0}, Path{3}, Path{5}}));
  EXPECT_TRUE(cmd::in_unseen_table(d, BODY, Path{1, 0, 0, 0}));
  EXPECT_FALSE(cmd::in_unseen_table(d, BODY, Path{2}));
}

TEST(Seen, WhatAnAnswerRemoves) {
  struct Case {
    bool ins;
    bool del;
    bool on_accept;
    bool on_reject;
  };
  // Accepting carries out a deletion and rejecting undoes an insertion, so text with both marks
  // goes either way and text with neither stays.
  const std::vector<Case> cases = {
      {false, false, false, false},
      {true, false, false, true},
      {false, true, true, false},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ins " << c.ins << " del " << c.del);
    doc::CharProps marks;
    if (c.ins) marks.ins = 1;
    if (c.del) marks.del = 0;
    // Rows get the same marks as the text, as both overloads must give the same answers.
    doc::RowProps row;
    row.ins = marks.ins;
    row.del = marks.del;
    EXPECT_EQ(cmd::removed_by(marks, true), c.on_accept);
    EXPECT_EQ(cmd::removed_by(marks, false), c.on_reject);
    EXPECT_EQ(cmd::removed_by(row, true), c.on_accept);
    EXPECT_EQ(cmd::removed_by(row, false), c.on_reject);
  }
  // A table goes with the last of its rows.
  doc::Table t = doc::Table::make(2, 1, 100);
  EXPECT_FALSE(cmd::removed_by(t, true));
  t.rows[0].props.del = 0;
  EXPECT_FALSE(cmd::removed_by(t, true));
  // An inserted row is kept on accept, so the table still has a row and stays.
  t.rows[1].props.ins = 1;
  EXPECT_FALSE(cmd::removed_by(t, true));
  t.rows[1].props.del = 0;
  EXPECT_TRUE(cmd::removed_by(t, true));
  // Row 0 carries no insertion, so rejecting leaves it, and the table with it.
  EXPECT_FALSE(cmd::removed_by(t, false));
  // The block gets a copy of the table, as `t` is changed again below.
  EXPECT_TRUE(cmd::unseen_table(doc::Block(t)));
  // With no rows there is none left unmarked, yet a table without rows must not count as removed
  // or unseen.
  t.rows.clear();
  EXPECT_FALSE(cmd::removed_by(t, true));
  EXPECT_FALSE(cmd::unseen_table(doc::Block(t)));
}

}  // namespace seen_test
}  // namespace brivel::engine
