// Pairing complex field markers within each block list of a story.
#include "doc/block/block.h"
#include "doc/document/fields.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

// The anchor is three bytes of UTF-8, so the offsets expected below move in steps of 3.
const std::string ANCHOR = std::string(OBJECT_ANCHOR);

InlineObject start(const char* instr) {
  InlineObject::FieldStart s;
  s.instr = instr;
  return InlineObject(s);
}
InlineObject end() { return InlineObject(InlineObject::FieldEnd{}); }

// Puts the anchors first and the text after them, so object k sits at byte 3 * k. The anchors must
// be counted before the objects are moved into the paragraph.
Arc<Block> para(std::vector<InlineObject> objects, std::string text = {}) {
  Paragraph p;
  for (size_t k = 0; k < objects.size(); ++k) p.text += ANCHOR;
  p.text += text;
  p.objects = std::move(objects);
  return make_block(Block(std::move(p)));
}

// Wraps the blocks in a table of one cell. Block n of that cell then has the path table/0/0/n.
Arc<Block> table_with(BlockList cell_blocks) {
  Table t = Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks = std::move(cell_blocks);
  return make_block(Block(std::move(t)));
}

TEST(Fields, NoMarkers) {
  auto s = fields::scan_story(StoryRef::body(), {para({}, "text")});
  EXPECT_TRUE(s.ranges.empty());
  EXPECT_TRUE(s.unmatched.empty());
}

TEST(Fields, NestedInOneParagraph) {
  // The markers sit at bytes 0, 3, 6 and 9. An end closes the innermost open start, so the one at
  // 6 belongs to B and the one at 9 to A. Ranges are listed by their start, and the depth counts
  // the fields around them.
  auto s = fields::scan_story(StoryRef::body(), {para({start("A"), start("B"), end(), end()})});
  ASSERT_EQ(s.ranges.size(), 2u);
  EXPECT_EQ(s.ranges[0].instr, "A");
  EXPECT_EQ(s.ranges[0].depth, 0u);
  EXPECT_EQ(s.ranges[0].end.off, 9u);
  EXPECT_EQ(s.ranges[1].instr, "B");
  EXPECT_EQ(s.ranges[1].depth, 1u);
  EXPECT_EQ(s.ranges[1].start.off, 3u);
}

TEST(Fields, AcrossParagraphsAndPastATable) {
  // A table between two markers of the same list does not disturb the pairing. The end lies in
  // block 2 because the table takes index 1, and both positions carry the story reference that was
  // passed in.
  auto s = fields::scan_story(StoryRef::part(4), {para({start("X")}), table_with({para({})}), para({end()})});
  ASSERT_EQ(s.ranges.size(), 1u);
  EXPECT_EQ(s.ranges[0].start, (Pos{StoryRef::part(4), Path{0}, 0}));
  EXPECT_EQ(s.ranges[0].end, (Pos{StoryRef::part(4), Path{2}, 0}));
}

TEST(Fields, Unmatched) {
  auto lone = fields::scan_story(StoryRef::body(), {para({end()}), para({start("open")})});
  EXPECT_TRUE(lone.ranges.empty());
  ASSERT_EQ(lone.unmatched.size(), 2u);
  // Entries hold the block path and the byte offset of the marker. A stray end and a start left
  // open go into the same list.
  EXPECT_EQ(lone.unmatched[0], (std::pair<Path, uint64_t>{Path{0}, 0}));
  EXPECT_EQ(lone.unmatched[1], (std::pair<Path, uint64_t>{Path{1}, 0}));

  // Starting inside a cell and ending after the table: both unmatched, the
  // start first (listed when the cell's list ends).
  auto cross = fields::scan_story(StoryRef::body(), {table_with({para({start("c")})}), para({end()})});
  EXPECT_TRUE(cross.ranges.empty());
  ASSERT_EQ(cross.unmatched.size(), 2u);
  // The path reads block 0, row 0, cell 0, block 0 of the cell.
  EXPECT_EQ(cross.unmatched[0].first, (Path{0, 0, 0, 0}));
  EXPECT_EQ(cross.unmatched[1].first, (Path{1}));

  // An anchor without an object contributes nothing.
  Paragraph p;
  // Two anchors but one object: the first anchor takes it and is left open, the second is passed
  // over, so the count is 1 and not 2.
  p.text = ANCHOR + ANCHOR;
  p.objects = {start("only")};
  auto missing = fields::scan_story(StoryRef::body(), {make_block(Block(std::move(p)))});
  EXPECT_EQ(missing.unmatched.size(), 1u);
}

TEST(Fields, DeeperThanSixteenTablesIsNotLookedAt) {
  // Wraps a complete field in the given number of tables. At 16 it is still found; at 17 its
  // markers are not even reported as unmatched, so an empty result does not prove that a story has
  // no fields.
  auto nest = [](int levels) {
    Arc<Block> inner = para({start("deep"), end()});
    for (int k = 0; k < levels; ++k) inner = table_with({inner});
    return BlockList{inner};
  };
  EXPECT_EQ(fields::scan_story(StoryRef::body(), nest(16)).ranges.size(), 1u);
  auto s = fields::scan_story(StoryRef::body(), nest(17));
  EXPECT_TRUE(s.ranges.empty());
  EXPECT_TRUE(s.unmatched.empty());
}

TEST(Path, FormsAndOrder) {
  EXPECT_EQ((Path{2, 0, 1, 0}).to_string(), "2/0/1/0");
  EXPECT_EQ(Path().to_string(), "");
  // A path sorts before its own extensions, so a table comes ahead of its content, and after that
  // the first differing index decides.
  EXPECT_LT((Path{1}), (Path{1, 0, 0, 0}));
  EXPECT_LT((Path{1, 0, 0, 5}), (Path{2}));
  // The four numbers are table block, row, cell and block within the cell. The three-part path
  // below stops at a cell without naming a block, and so yields nothing.
  auto c = (Path{3, 1, 2, 0}).cell();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->table, Path{3});
  EXPECT_EQ(c->row, 1u);
  EXPECT_EQ(c->cell, 2u);
  EXPECT_FALSE((Path{1, 2, 3}).cell());
  EXPECT_EQ((Path{1, 2}).with_last(9), (Path{1, 9}));
  // The story is compared before the path: block 9 of the body still precedes block 0 of part 0.
  EXPECT_LT((Pos{StoryRef::body(), Path{9}, 0}), (Pos{StoryRef::part(0), Path{0}, 0}));
}

}  // namespace
}  // namespace brivel::doc
