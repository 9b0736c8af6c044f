// Addressing in a document: the paragraph walk, path resolution, clamping,
// neighbours and ranges; block walks and position order.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

Arc<Block> lookup_text(const char* t) { return para_block(Paragraph::with_text(t, CharProps{})); }

// Table::make already puts one empty paragraph in each of the four cells, so the table adds four
// paragraph paths to a story.
Arc<Block> table_2x2() {
  Table t = Table::make(2, 2, 100);
  return make_block(Block(std::move(t)));
}

// [paragraph, 2×2 table with one paragraph per cell, paragraph]
Document sample() {
  // Offsets count bytes: the euro sign takes three, so the last paragraph is 4 long, and offsets 2
  // and 3 lie inside a character.
  Document d;
  d.body = {lookup_text("abcd"), table_2x2(), lookup_text("z\xE2\x82\xAC")};
  return d;
}

// Assigning the cell's block list replaces the paragraph that Table::make put there, so the result
// holds only the paragraphs of `inner`. Zero levels give `inner` back unchanged.
Arc<Block> nest(int levels, Arc<Block> inner) {
  for (int k = 0; k < levels; ++k) {
    Table t = Table::make(1, 1, 10);
    t.rows[0].cells[0].blocks = {inner};
    inner = make_block(Block(std::move(t)));
  }
  return inner;
}

TEST(Lookup, ParaPaths) {
  Document d = sample();
  // A path is a block index, followed by row, cell and block index for each table entered. Path{1,
  // 0, 1, 0} is block 1, row 0, cell 1, block 0. The list is in document order, and the table
  // itself has no entry.
  std::vector<Path> expected = {Path{0}, Path{1, 0, 0, 0}, Path{1, 0, 1, 0}, Path{1, 1, 0, 0}, Path{1, 1, 1, 0}, Path{2}};
  EXPECT_EQ(d.para_paths(StoryRef::body()), expected);
  EXPECT_TRUE(d.para_paths(StoryRef::part(3)).empty());
  Document deep;
  // Sixteen nested tables are still walked; with a seventeenth the paragraph inside is no longer
  // listed, and the story has no paths at all.
  deep.body = {nest(16, lookup_text("in"))};
  EXPECT_EQ(deep.para_paths(StoryRef::body()).size(), 1u);
  deep.body = {nest(17, lookup_text("in"))};
  EXPECT_TRUE(deep.para_paths(StoryRef::body()).empty());
}

TEST(Lookup, Resolving) {
  Document d = sample();
  EXPECT_EQ(d.para(StoryRef::body(), Path{})->text, "abcd");  // the empty path is block 0
  EXPECT_TRUE(d.table(StoryRef::body(), Path{1}));
  EXPECT_FALSE(d.para(StoryRef::body(), Path{1}));
  EXPECT_TRUE(d.para(StoryRef::body(), Path{1, 1, 0, 0}));
  // The table has rows 0 and 1 only, so row 2 finds nothing.
  EXPECT_FALSE(d.para(StoryRef::body(), Path{1, 2, 0, 0}));
  // A path has to end on a block; this one stops after a row index, and block 0 is no table
  // anyway.
  EXPECT_FALSE(d.para(StoryRef::body(), Path{0, 0}));

  auto bad = d.container_mut(StoryRef::body(), Path{0, 0});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "no paragraph at 0/0");
  EXPECT_EQ(d.container_mut(StoryRef::part(9), Path{0}).error().to_string(), "no story Part(9)");
  EXPECT_EQ(d.para_mut(StoryRef::body(), Path{1}).error().to_string(), "no paragraph at 1");
  EXPECT_EQ(d.table_mut(StoryRef::body(), Path{0}).error().to_string(), "no paragraph at 0");

  // Changing through a path unshares only the blocks on the way.
  Document copy = d;
  // Going down to row 0, cell 1 copies the table block and the paragraph. The copied table still
  // points to the same blocks in its other cells, which the check on row 1 shows.
  Paragraph* cell = d.para_mut(StoryRef::body(), Path{1, 0, 1, 0}).value();
  cell->text = "changed";
  EXPECT_TRUE(copy.para(StoryRef::body(), Path{1, 0, 1, 0})->text.empty());
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[0], copy.body[0]));
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.body[1], copy.body[1]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[1]->table()->rows[1].cells[0].blocks[0],
                                 copy.body[1]->table()->rows[1].cells[0].blocks[0]));
}

TEST(Lookup, Clamp) {
  Document d = sample();
  EXPECT_EQ(d.clamp(Pos::body(0, 10)).off, 4u);
  EXPECT_EQ(d.clamp(Pos::body(2, 2)).off, 1u);  // inside the euro sign
  // Path{1} names the table, not a paragraph. The last paragraph before it is block 0, and offset
  // 3 fits into "abcd", so it is kept.
  Pos on_table = d.clamp(Pos::body(1, 3));
  EXPECT_EQ(on_table.path, Path{0});
  EXPECT_EQ(on_table.off, 3u);
  Document t;
  t.body = {table_2x2(), lookup_text("x")};
  // Here no paragraph comes before the table, so the first one of the story is taken, which is in
  // the table's first cell.
  EXPECT_EQ(t.clamp(Pos::body(0, 0)).path, (Path{0, 0, 0, 0}));
  // A position in a missing part moves to the body and is clamped there. start_of and end_of
  // behave differently: they keep the missing story and answer block 0, offset 0.
  Pos missing = d.clamp(Pos{StoryRef::part(5), Path{0}, 2});
  EXPECT_EQ(missing.story, StoryRef::body());
  EXPECT_EQ(missing.off, 2u);
  EXPECT_EQ(d.start_of(StoryRef::part(5)), (Pos{StoryRef::part(5), Path{0}, 0}));
  EXPECT_EQ(d.end_of(StoryRef::part(5)), (Pos{StoryRef::part(5), Path{0}, 0}));
  EXPECT_EQ(d.end_of(StoryRef::body()), (Pos{StoryRef::body(), Path{2}, 4}));
}

TEST(Lookup, Neighbours) {
  Document d = sample();
  EXPECT_EQ(d.next_para(StoryRef::body(), Path{0}), std::optional<Path>(Path{1, 0, 0, 0}));
  EXPECT_EQ(d.prev_para(StoryRef::body(), Path{2}), std::optional<Path>(Path{1, 1, 1, 0}));
  EXPECT_FALSE(d.next_para(StoryRef::body(), Path{2}));
  EXPECT_FALSE(d.prev_para(StoryRef::body(), Path{0}));
  // A path that does not name a paragraph has no neighbours, whether it names a table or lies past
  // the end.
  EXPECT_FALSE(d.next_para(StoryRef::body(), Path{1}));
  EXPECT_FALSE(d.next_para(StoryRef::body(), Path{7}));
}

TEST(Lookup, Ranges) {
  Document d = sample();
  d.add_part(PartKind::Header, {}).value();
  // Positions in different stories span no range.
  EXPECT_TRUE(d.paths_between(Pos::body(0, 0), Pos{StoryRef::part(1), Path{0}, 0}).empty());
  auto forward = d.paths_between(Pos::body(0, 1), Pos{StoryRef::body(), Path{1, 0, 1, 0}, 0});
  auto backward = d.paths_between(Pos{StoryRef::body(), Path{1, 0, 1, 0}, 0}, Pos::body(0, 1));
  EXPECT_EQ(forward, backward);
  // Both ends count: block 0, then row 0's cells 0 and 1. Swapping the ends gives the same list.
  EXPECT_EQ(forward.size(), 3u);

  Document two;
  two.body = {lookup_text("ab"), lookup_text("cd")};
  // A range that ends at offset 0 of a paragraph covers none of its text, so para_paths_in leaves
  // that paragraph out. An empty range, as in the next check, still gives the paragraph it stands
  // in.
  EXPECT_EQ(two.para_paths_in(Pos::body(0, 2), Pos::body(1, 0)), std::vector<Path>{Path{0}});
  EXPECT_EQ(two.para_paths_in(Pos::body(1, 0), Pos::body(1, 0)), std::vector<Path>{Path{1}});
  // The empty path is block 0 at either end.
  const Pos empty{StoryRef::body(), Path{}, 1};
  EXPECT_EQ(two.paths_between(empty, empty), std::vector<Path>{Path{0}});
  EXPECT_EQ(two.paths_between(Pos::body(1, 0), empty), (std::vector<Path>{Path{0}, Path{1}}));
  EXPECT_EQ(two.para_paths_in(empty, Pos{StoryRef::body(), Path{}, 2}), std::vector<Path>{Path{0}});
}

TEST(Walks, OrderAndVisits) {
  Pos a = Pos::body(1, 9);
  Pos b = Pos::body(1, 9);
  auto [first, second] = edit::order(a, b);
  EXPECT_EQ(first, a);
  // The story is compared before the path: the body comes before parts, although block 5 is
  // greater than block 0.
  EXPECT_EQ(edit::order(Pos{StoryRef::part(1), Path{0}, 0}, Pos::body(5, 5)).first.story, StoryRef::body());
  // Path{1} is a prefix of Path{1, 0, 0, 0} and sorts before it. The offset 7 has no say, because
  // offsets only decide between equal paths.
  EXPECT_EQ(edit::order(Pos{StoryRef::body(), Path{1, 0, 0, 0}, 0}, Pos::body(1, 7)).first.path, Path{1});
  // An empty path is spelt out as block 0 before the two are compared.
  auto [lo, hi] = edit::order(Pos{StoryRef::part(2), Path{}, 3}, Pos{StoryRef::part(2), Path{0}, 1});
  EXPECT_EQ(lo, (Pos{StoryRef::part(2), Path{0}, 1}));
  EXPECT_EQ(hi, (Pos{StoryRef::part(2), Path{0}, 3}));

  int visits = 0;
  // The depth limit stops the walk from entering tables; a paragraph handed in directly is visited
  // even at depth 40.
  edit::each_para(*lookup_text("x"), 40, [&](const Paragraph&) { ++visits; });
  EXPECT_EQ(visits, 1);
  visits = 0;
  edit::each_para(*nest(16, lookup_text("in")), 0, [&](const Paragraph&) { ++visits; });
  EXPECT_EQ(visits, 1);
  // The counter is not reset here: it stays at 1 because the walk never reaches the paragraph
  // under 17 tables.
  edit::each_para(*nest(17, lookup_text("in")), 0, [&](const Paragraph&) { ++visits; });
  EXPECT_EQ(visits, 1);
  Table empty = Table::make(1, 1, 10);
  // A cell without blocks must be passed over without a visit.
  empty.rows[0].cells[0].blocks.clear();
  edit::each_para(Block(empty), 0, [&](const Paragraph&) { ++visits; });
  EXPECT_EQ(visits, 1);

  // The changing walk unshares what it enters: a copy keeps its blocks.
  Document d = sample();
  Document copy = d;
  // make_mut unshares the table block, and the walk then has to unshare the cell paragraphs.
  // Otherwise the "x" would show up in `copy` too.
  edit::each_para_mut(d.body[1].make_mut(), 0, [](Paragraph& p) { p.text = "x"; });
  EXPECT_TRUE(copy.para(StoryRef::body(), Path{1, 0, 0, 0})->text.empty());
  EXPECT_EQ(d.para(StoryRef::body(), Path{1, 0, 0, 0})->text, "x");
}

}  // namespace
}  // namespace brivel::doc
