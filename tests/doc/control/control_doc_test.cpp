// Content controls in a document: ranges of a story, the control around a
// position, where typing goes, write access to a control, the text inside
// one, and the removal of unpaired markers from a story or a copy.
#include "doc/document/control.h"
#include "doc/document/document.h"

#include "control_builders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using namespace ctltest;

Pos at(Path path, uint64_t off) { return Pos{StoryRef::body(), std::move(path), off}; }

std::string where(const Pos& p) {
  return p.story.to_string() + " " + p.path.to_string() + " @" + std::to_string(p.off);
}

TEST(ControlRanges, OfTheBodyOrAPartAndWhetherAStoryHasControls) {
  Document doc;
  doc.body = {P("a<xb>"), T({{{P("")}, {T({{{P("<y>")}}})}}})};
  doc.parts[3] = Part{PartKind::Header, {P("<h"), P(">")}, {}};
  doc.parts[4] = Part{PartKind::Footer, {P("only ends >"), T({{{P("")}}}, around({"W"}, 1))}, {}};
  doc.parts[5] = Part{PartKind::Footnote, {P("plain @ #")}, {}};
  doc.parts[6] = Part{PartKind::Comment, {nest(16, {P("<d")})}, {}};
  doc.parts[7] = Part{PartKind::TextBox, {nest(17, {P("<d")})}, {}};

  std::vector<ControlRange> body = doc.control_ranges(StoryRef::body());
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(tag_of(body[0].control), "x");
  EXPECT_EQ(body[1].start, at(Path{1, 0, 1, 0, 0, 0, 0}, 0));
  std::vector<ControlRange> header = doc.control_ranges(StoryRef::part(3));
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(header[0].start, (Pos{StoryRef::part(3), Path{0}, 0}));
  EXPECT_EQ(header[0].end, (Pos{StoryRef::part(3), Path{1}, 0}));
  EXPECT_TRUE(doc.control_ranges(StoryRef::part(4)).empty());
  EXPECT_TRUE(doc.control_ranges(StoryRef::part(99)).empty());

  struct Case {
    StoryRef story;
    bool has;
  } cases[] = {
      {StoryRef::body(), true},      {StoryRef::part(3), true},
      {StoryRef::part(4), false},  // controlEnd objects and wraps do not count
      {StoryRef::part(5), false},    {StoryRef::part(6), true},
      {StoryRef::part(7), false},  // below the walk's depth
      {StoryRef::part(99), false},
  };
  for (const Case& c : cases) EXPECT_EQ(doc.story_has_controls(c.story), c.has) << c.story.to_string();
}

TEST(ControlAt, InnermostControlAroundAPosition) {
  Document doc;
  doc.body = {
      // a0 b1 <x2 c5 d6 <y7 e10 f11 >12 g15 h16 >17 i20 j21
      P("ab<xcd<yef>gh>ij"),
      P("<o"),
      T({{{P("k<cl>m")}, {P("plain")}}}),
      P("z>"),
  };
  struct Case {
    Pos pos;
    const char* tag;  // nullptr: none
  } cases[] = {
      {at(Path{0}, 0), nullptr},
      {at(Path{0}, 2), nullptr},  // just before x's start anchor
      {at(Path{0}, 5), "x"},      // just after it
      {at(Path{0}, 7), "x"},
      {at(Path{0}, 10), "y"},
      {at(Path{0}, 12), "y"},  // just before y's end anchor
      {at(Path{0}, 15), "x"},
      {at(Path{0}, 17), "x"},
      {at(Path{0}, 20), nullptr},
      {at(Path{1}, 3), "o"},
      // In a cell of a table that `o` encloses: the cell's own control wins.
      {at(Path{2, 0, 0, 0}, 1), "o"},
      {at(Path{2, 0, 0, 0}, 4), "c"},
      {at(Path{2, 0, 0, 0}, 5), "c"},
      {at(Path{2, 0, 0, 0}, 8), "o"},
      {at(Path{2, 0, 1, 0}, 2), "o"},  // a paragraph without markers
      {at(Path{3}, 1), "o"},
      {at(Path{3}, 4), nullptr},
      // No paragraph there.
      {at(Path{2}, 0), nullptr},
      {at(Path{9}, 0), nullptr},
      {at(Path{2, 0, 5, 0}, 0), nullptr},
      {Pos{StoryRef::part(1), Path{0}, 5}, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<ControlRange> found = doc.control_at(c.pos);
    EXPECT_EQ(found ? tag_of(found->control) : "(none)", c.tag ? c.tag : "(none)") << where(c.pos);
    if (found) {
      EXPECT_TRUE(found->contains(c.pos)) << where(c.pos);
    }
  }
  EXPECT_EQ(doc.control_at(at(Path{0}, 10))->depth, 1u);
  EXPECT_EQ(doc.control_at(at(Path{0}, 10))->start, at(Path{0}, 7));
}

TEST(ControlAt, EmptyControlAndStoriesWithoutStarts) {
  Document doc;
  doc.body = {P("ab<x>cd")};
  for (uint64_t off = 0; off <= 10; ++off) EXPECT_EQ(doc.control_at(at(Path{0}, off)).has_value(), off == 5) << off;
  EXPECT_EQ(doc.control_text(*doc.control_at(at(Path{0}, 5))), "");

  // Only end markers: nothing is around any position.
  doc.body = {P("a>b"), P("plain"), T({{{P("")}}}, around({"W"}, 0))};
  EXPECT_FALSE(doc.story_has_controls(StoryRef::body()));
  EXPECT_FALSE(doc.control_at(at(Path{1}, 2)));
  EXPECT_FALSE(doc.control_at(at(Path{0}, 3)));
}

TEST(TypingPos, StepsOffTheMarkersOfBlockLevelControls) {
  Document doc;
  doc.body = {
      P("[a[btext"),   // 0: two block-level starts
      P("more]]"),     // 1: m0 o1 r2 e3 ]4 ]7, length 10: closes b, then a
      P("[c<dx"),      // 2
      P("y>]"),        // 3: > closes d (inline), ] closes c (block); length 7
      P("<ez>"),       // 4: an inline control; length 7
      P("<f[gw]>"),    // 5: length 13
      T({{{P("")}}}, around({"W"}, 0)),  // 6
      P("r]"),         // 7: the end closes W: no range; length 4
      P("é[h"),        // 8: a block-level start not at the start; closed below
      P("]"),          // 9: length 3
  };
  struct Case {
    Pos pos;
    uint64_t off;
  } cases[] = {
      {at(Path{0}, 0), 6},
      {at(Path{0}, 3), 6},
      {at(Path{0}, 6), 6},
      {at(Path{0}, 1), 1},
      {at(Path{0}, 10), 10},
      {at(Path{1}, 10), 4},
      {at(Path{1}, 7), 7},
      {at(Path{1}, 4), 4},
      {at(Path{3}, 7), 4},  // only the last end is that of a block-level range
      {at(Path{2}, 0), 3},
      {at(Path{4}, 0), 0},  // the control at the start is not block-level
      {at(Path{4}, 7), 7},  // nor the one at the end
      {at(Path{5}, 3), 3},  // the start before the offset is not block-level
      {at(Path{5}, 13), 13},  // the end at the end is not block-level
      {at(Path{7}, 4), 4},  // the end pairs with a table's open: no range
      {at(Path{8}, 2), 2},  // not a multiple of 3 before a block-level start
      {at(Path{9}, 3), 0},
      {at(Path{0}, UINT64_MAX), UINT64_MAX},
  };
  for (const Case& c : cases) {
    Pos got = doc.typing_pos(c.pos);
    EXPECT_EQ(got, (Pos{c.pos.story, c.pos.path, c.off})) << where(c.pos) << " gave " << where(got);
  }

  // No paragraph there: the position as given.
  for (Pos p : {at(Path{6}, 0), at(Path{42}, 3), Pos{StoryRef::part(2), Path{0}, 0}, at(Path{0, 1}, 0)}) {
    EXPECT_EQ(doc.typing_pos(p), p) << where(p);
  }
}

TEST(ControlMut, WritesTheControlAtAStartAnchorAndRenewsTheStamp) {
  Document doc;
  doc.body = {P("ab<xcd>"), T({{{P("<y>")}}})};
  const Document before = doc;

  uint64_t rev = doc.body[0]->para()->rev;
  ContentControl* c = doc.control_mut(at(Path{0}, 2));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tag_of(*c), "x");
  *c = ctl("changed");
  EXPECT_EQ(tag_of(doc.control_ranges(StoryRef::body())[0].control), "changed");
  EXPECT_GT(doc.body[0]->para()->rev, rev);
  // Copy on write: the earlier document still holds the old control.
  EXPECT_EQ(tag_of(before.control_ranges(StoryRef::body())[0].control), "x");

  // In a cell, through the table.
  ContentControl* y = doc.control_mut(at(Path{1, 0, 0, 0}, 0));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(tag_of(*y), "y");
  EXPECT_EQ(before.body[1], T({{{P("<y>")}}}));

  // Not a controlStart anchor: none, but the stamp is renewed all the same.
  for (uint64_t off : {0ull, 1ull, 3ull, 7ull, 10ull, 100ull}) {
    rev = doc.body[0]->para()->rev;
    EXPECT_EQ(doc.control_mut(at(Path{0}, off)), nullptr) << off;
    EXPECT_GT(doc.body[0]->para()->rev, rev) << off;
  }
  EXPECT_EQ(doc.control_mut(at(Path{1}, 0)), nullptr);
  EXPECT_EQ(doc.control_mut(at(Path{5}, 0)), nullptr);
  EXPECT_EQ(doc.control_mut(Pos{StoryRef::part(1), Path{0}, 2}), nullptr);
}

TEST(ControlText, TextBetweenTheAnchorsParagraphsJoinedByLineFeeds) {
  struct Case {
    const char* name;
    BlockList blocks;
    const char* text;
  } cases[] = {
      {"one paragraph", {P("ab<xcd>ef")}, "cd"},
      {"middle to middle", {P("ab<xcd"), P("ef>gh")}, "cd\nef"},
      {"empty tail", {P("ab<x"), P("ef>gh")}, "ef"},
      {"empty head", {P("ab<xcd"), P(">gh")}, "cd\n"},
      {"empty paragraphs between", {P("<xa"), P(""), P("b>")}, "a\n\nb"},
      {"a table between", {P("a<x"), T({{{P("c1")}, {P("c2")}}}), P("b>")}, "c1\nc2\nb"},
      {"objects", {P("<xA#B$C@D<yE>F>")}, "AFLDBx^2CDEF"},
      {"empty", {P("<x>")}, ""},
  };
  for (const Case& c : cases) {
    Document doc;
    doc.body = c.blocks;
    std::vector<ControlRange> ranges = doc.control_ranges(StoryRef::body());
    ASSERT_FALSE(ranges.empty()) << c.name;
    const ControlRange* x = nullptr;
    for (const ControlRange& r : ranges) {
      if (tag_of(r.control) == "x") x = &r;
    }
    ASSERT_NE(x, nullptr) << c.name;
    EXPECT_EQ(doc.control_text(*x), c.text) << c.name;
  }

  // Bounds that are not character boundaries, or lie beyond the text,
  // leave the paragraph's portion out.
  Document doc;
  doc.body = {P("<x\xC3\xA9>"), P("tail")};
  ControlRange r{ctl("x"), at(Path{0}, 0), at(Path{0}, 4), 0};
  EXPECT_EQ(doc.control_text(r), "");
  r.end = at(Path{0}, 100);
  EXPECT_EQ(doc.control_text(r), "");
  r.end = at(Path{1}, 2);
  EXPECT_EQ(doc.control_text(r), "\xC3\xA9\nta");
  r.start = at(Path{0}, 4);  // content from offset 7, inside the end anchor
  EXPECT_EQ(doc.control_text(r), "ta");
  r.start = at(Path{0}, 0);
  r.end = at(Path{7}, 0);  // beyond the last paragraph
  EXPECT_EQ(doc.control_text(r), "\xC3\xA9\ntail");
}

TEST(RemoveOrphans, DeletesWhatItCanAndCountsIt) {
  Document doc;
  doc.body = {P("a>b@c>d"), T({{{P("")}}}, around({"A", "B", "C"}, 2)), P("x")};
  using control::BlockOrphan;
  using control::InlineOrphan;
  size_t removed = doc.remove_orphans(StoryRef::body(),
                                      {
                                          {Path{0}, 1},
                                          {Path{0}, 1 + 3 + 1 + 3 + 1},
                                          {Path{9}, 0},           // no paragraph
                                          {Path{1}, 0},           // a table
                                          {Path{2}, 7},           // beyond the text
                                          {Path{0}, UINT64_MAX},  // beyond anything
                                      },
                                      {
                                          {Path{1}, 0, true},
                                          {Path{1}, 2, true},
                                          {Path{1}, 7, true},  // no such entry
                                          {Path{1}, 0, false},
                                          {Path{1}, 0, false},
                                          {Path{1}, 0, false},  // the count is 0 by now
                                          {Path{0}, 0, false},  // not a table
                                          {Path{5}, 0, true},
                                      });
  EXPECT_EQ(removed, 6u);
  // Both anchors are gone with their objects, the picture between stays.
  const Paragraph& p = *doc.body[0]->para();
  EXPECT_EQ(p.text, "ab" + std::string(OBJECT_ANCHOR) + "cd");
  ASSERT_EQ(p.objects.size(), 1u);
  EXPECT_TRUE(p.objects[0].is<obj::Image>());
  EXPECT_EQ(doc.body[1]->table()->controls, around({"B"}, 0));
  EXPECT_EQ(doc.body[2]->para()->text, "x");

  Document other;
  EXPECT_EQ(other.remove_orphans(StoryRef::part(3), {{Path{0}, 0}}, {{Path{0}, 0, true}}), 0u);
}

std::vector<Block> blocks_of(const BlockList& list) {
  std::vector<Block> out;
  for (const Arc<Block>& b : list) out.push_back(*b);
  return out;
}

TEST(BalanceBlocks, RemovesMarkersWhosePartnerIsOutsideTheCopy) {
  struct Case {
    const char* name;
    BlockList copy;
    BlockList want;
  } cases[] = {
      {"an end without its start", {P("text>more")}, {P("textmore")}},
      {"a start without its end", {P("ab<xcd"), P("ef")}, {P("abcd"), P("ef")}},
      {"two ends in one paragraph", {P("a>b@c]d")}, {P("ab@cd")}},
      {"pairs stay", {P("]<x>[z"), P("<y"), P("y>")}, {P("<x>"), P("<y"), P("y>")}},
      {"two opens never closed",
       {T({{{P("")}}}, around({"A", "B"}, 0)), P("z")},
       {T({{{P("")}}}, around({}, 0)), P("z")}},
      {"three closes without opens", {T({{{P("")}}}, around({}, 3))}, {T({{{P("")}}}, around({}, 0))}},
      // Events show at most 10000 closes of one table; a copy keeps no
      // more than that, so none can be left without a partner.
      {"closes beyond the cap", {T({{{P("")}}}, around({}, 25000))}, {T({{{P("")}}}, around({}, 0))}},
      {"closes beyond the cap in a cell",
       {T({{{T({{{P("")}}}, around({}, 10001))}}})},
       {T({{{T({{{P("")}}}, around({}, 0))}}})}},
      {"closes beyond the cap after as many opens",
       {T({{{P("")}}}, around(std::vector<std::string>(10002, "A"), 0)), T({{{P("")}}}, around({}, 10002))},
       {T({{{P("")}}}, around(std::vector<std::string>(10000, "A"), 0)), T({{{P("")}}}, around({}, 10000))}},
      {"one open closed inline, one not", {T({{{P("")}}}, around({"A", "B"}, 0)), P("x]")},
       {T({{{P("")}}}, around({"B"}, 0)), P("x]")}},
      {"a start closed by a wrap", {P("<x"), T({{{P("")}}}, around({}, 2))}, {P("<x"), T({{{P("")}}}, around({}, 1))}},
      {"inside cells", {T({{{P("a<x")}, {P("<y>")}}})}, {T({{{P("a")}, {P("<y>")}}})}},
  };
  for (Case& c : cases) {
    std::vector<Block> blocks = blocks_of(c.copy);
    control::balance_blocks(blocks);
    EXPECT_EQ(blocks, blocks_of(c.want)) << c.name;

    // Afterwards every marker has its partner in the list.
    BlockList after;
    for (Block& b : blocks) after.push_back(make_block(std::move(b)));
    std::vector<control::InlineOrphan> inl;
    std::vector<control::BlockOrphan> blk;
    Path prefix;
    control::orphans(after, prefix, 0, inl, blk);
    EXPECT_TRUE(inl.empty()) << c.name;
    EXPECT_TRUE(blk.empty()) << c.name;
  }
}

TEST(BalanceBlocks, LeavesTheSourceAndABalancedCopyUntouched) {
  // A copied table shares its cells' blocks with the document it came
  // from; balancing the copy must not show through.
  Document src;
  src.body = {T({{{P("a<x")}}}), P("b>")};
  const Document before = src;
  std::vector<Block> copy = {*src.body[0]};
  control::balance_blocks(copy);
  EXPECT_EQ(copy[0], *T({{{P("a")}}}));
  EXPECT_EQ(src, before);
  EXPECT_EQ(src.body[0]->table()->rows[0].cells[0].blocks[0]->para()->text, "a" + std::string(OBJECT_ANCHOR));

  // Nothing unpaired: every block stays as it was, stamps and shared cell
  // blocks included. Row and cell wraps are not looked at.
  Table t = table({{{P("<y>")}}}, around({"W"}, 1));
  t.rows[0].controls = around({"R"}, 0);
  t.rows[0].cells[0].controls = around({}, 4);
  std::vector<Block> balanced = {Block(paragraph("a<xb")), Block(std::move(t)), Block(paragraph("c>"))};
  const std::vector<Block> original = balanced;
  Arc<Block> cell_block = original[1].table()->rows[0].cells[0].blocks[0];
  control::balance_blocks(balanced);
  EXPECT_EQ(balanced, original);
  EXPECT_EQ(balanced[0].para()->rev, original[0].para()->rev);
  EXPECT_EQ(balanced[2].para()->rev, original[2].para()->rev);
  EXPECT_TRUE(Arc<Block>::ptr_eq(balanced[1].table()->rows[0].cells[0].blocks[0], cell_block));

  std::vector<Block> none;
  control::balance_blocks(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace brivel::doc
