// Content-control events of a block list, bracket matching, ranges and
// containment, unpaired markers and the visit of every control.
#include "doc/document/control.h"

#include "control_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using namespace ctltest;
using control::BlockOrphan;
using control::ControlPair;
using control::InlineOrphan;

constexpr uint64_t A = 3;  // bytes of one anchor

// One letter per event: s InlineStart, o BlockOpen, c Close with offset,
// C Close without.
std::vector<ControlEvent> events_of(std::string_view forms) {
  static const ContentControl some = ctl("e");
  std::vector<ControlEvent> out;
  for (size_t k = 0; k < forms.size(); ++k) {
    switch (forms[k]) {
      case 's': out.push_back(ControlEvent::InlineStart{k, &some, k}); break;
      case 'o': out.push_back(ControlEvent::BlockOpen{&some, k}); break;
      case 'c': out.push_back(ControlEvent::Close{k, k}); break;
      default: out.push_back(ControlEvent::Close{std::nullopt, k}); break;
    }
  }
  return out;
}

TEST(ControlPairing, MatchesLikeBracketsWhateverTheForms) {
  struct Case {
    const char* forms;
    std::vector<ControlPair> pairs;
    std::vector<size_t> unmatched;
  } cases[] = {
      {"", {}, {}},
      {"sscc", {{1, 2, 1}, {0, 3, 0}}, {}},
      {"cs", {}, {0, 1}},
      {"ssc", {{1, 2, 1}}, {0}},
      // A block-level open closed by an inline end and the other way round.
      {"oscC", {{1, 2, 1}, {0, 3, 0}}, {}},
      {"sC", {{0, 1, 0}}, {}},
      // Unmatched closes and opens are merged in ascending order.
      {"cossCcc", {{3, 4, 2}, {2, 5, 1}, {1, 6, 0}}, {0}},
      {"ccsCs", {{2, 3, 0}}, {0, 1, 4}},
      {"scsc", {{0, 1, 0}, {2, 3, 0}}, {}},
  };
  for (const Case& c : cases) {
    control::Pairing got = control::pair_events(events_of(c.forms));
    EXPECT_EQ(got.pairs, c.pairs) << c.forms;
    EXPECT_EQ(got.unmatched, c.unmatched) << c.forms;
  }
}

TEST(ControlEvents, OneSequenceOfTableWrapsAndInlineMarkersInBlockOrder) {
  Table t = table({{{P("<i>")}}}, around({"A", "B"}, 2));
  t.rows[0].controls = around({"R"}, 1);
  t.rows[0].cells[0].controls = around({"C"}, 1);
  BlockList blocks = {
      P("plain text @ # no markers"),
      P("a<xb@c>d]"),
      make_block(Block(std::move(t))),
      P("$[y"),
  };
  std::vector<ControlEvent> ev = control::control_events(blocks);
  ASSERT_EQ(ev.size(), 8u);

  const Paragraph& p1 = *blocks[1]->para();
  EXPECT_EQ(ev[0], (ControlEvent::InlineStart{1, p1.objects[0].as<obj::ControlStart>()->control.get(), 1}));
  EXPECT_EQ(ev[1], (ControlEvent::Close{1 + A + 1 + A + 1, 1}));
  EXPECT_EQ(ev[2], (ControlEvent::Close{1 + A + 1 + A + 1 + A + 1, 1}));

  // The table's own wrap only; its rows, cells and cell contents are not
  // part of this list.
  const Table& tt = *blocks[2]->table();
  EXPECT_EQ(ev[3], (ControlEvent::BlockOpen{&tt.controls.open[0], 2}));
  EXPECT_EQ(ev[4], (ControlEvent::BlockOpen{&tt.controls.open[1], 2}));
  EXPECT_EQ(ev[5], (ControlEvent::Close{std::nullopt, 2}));
  EXPECT_EQ(ev[6], (ControlEvent::Close{std::nullopt, 2}));

  const Paragraph& p3 = *blocks[3]->para();
  EXPECT_EQ(ev[7], (ControlEvent::InlineStart{A, p3.objects[1].as<obj::ControlStart>()->control.get(), 3}));
  EXPECT_TRUE(ev[7].opens());
  EXPECT_EQ(tag_of(*ev[7].control()), "y");
  EXPECT_EQ(ev[4].block(), 2u);
  EXPECT_EQ(tag_of(*ev[4].control()), "B");
  EXPECT_FALSE(ev[5].opens());
  EXPECT_EQ(ev[5].control(), nullptr);
}

TEST(ControlEvents, CloseCountOfAWrapIsCappedAt10000) {
  for (uint32_t close : {0u, 1u, 10000u, 10001u, 25000u, UINT32_MAX}) {
    BlockList blocks = {T({{{P("")}}}, around({}, close))};
    std::vector<ControlEvent> ev = control::control_events(blocks);
    EXPECT_EQ(ev.size(), std::min(close, 10000u)) << close;
    for (const ControlEvent& e : ev) ASSERT_EQ(e, (ControlEvent::Close{std::nullopt, 0})) << close;
  }
}

TEST(ControlEvents, AnchorsWithoutObjectsGiveNoEvents) {
  // Text: anchor, "a", anchor, anchor, "b", anchor; only two objects: a
  // controlStart (first anchor) and a controlEnd (second anchor).
  Paragraph p = paragraph("<xa>");
  p.text += std::string(OBJECT_ANCHOR) + "b" + std::string(OBJECT_ANCHOR);
  BlockList blocks = {make_block(Block(std::move(p)))};
  std::vector<ControlEvent> ev = control::control_events(blocks);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_TRUE(ev[0].is<ControlEvent::InlineStart>());
  EXPECT_EQ(ev[1], (ControlEvent::Close{A + 1, 0}));

  // Objects beyond the anchors give nothing either.
  Paragraph q = paragraph("<x");
  q.objects.push_back(InlineObject(obj::ControlEnd{}));
  EXPECT_EQ(control::control_events({make_block(Block(std::move(q)))}).size(), 1u);
}

std::vector<std::string> range_tags(const std::vector<ControlRange>& ranges) {
  std::vector<std::string> out;
  for (const ControlRange& r : ranges) out.push_back(tag_of(r.control));
  return out;
}

TEST(ControlScan, InlinePairsBecomeRangesInPairOrderThenTablesCellByCell) {
  BlockList blocks = {
      P("<a<b>"),                                   // 0
      T({{{P("<c>")}, {P("<d>")}}, {{P("<e>")}}}),  // 1
      P("x>"),                                      // 2
      T({{{P("<f")}}}, around({"W"}, 0)),             // 3: W is never closed
      P("]"),                                       // 4: closes f? no: closes W
  };
  std::vector<ControlRange> out;
  Path prefix{9};
  control::scan(StoryRef::part(4), blocks, prefix, 0, out);
  EXPECT_EQ(prefix, (Path{9}));
  EXPECT_EQ(range_tags(out), (std::vector<std::string>{"b", "a", "c", "d", "e"}));

  EXPECT_EQ(out[0].start, (Pos{StoryRef::part(4), Path{9, 0}, A}));
  EXPECT_EQ(out[0].end, (Pos{StoryRef::part(4), Path{9, 0}, 2 * A}));
  EXPECT_EQ(out[0].depth, 1u);
  EXPECT_EQ(out[1].start, (Pos{StoryRef::part(4), Path{9, 0}, 0}));
  EXPECT_EQ(out[1].end, (Pos{StoryRef::part(4), Path{9, 2}, 1}));
  EXPECT_EQ(out[1].depth, 0u);
  // Depth counts only the pairs of the cell's own list, although `a`
  // encloses the table.
  EXPECT_EQ(out[2].start.path, (Path{9, 1, 0, 0, 0}));
  EXPECT_EQ(out[2].depth, 0u);
  EXPECT_EQ(out[3].start.path, (Path{9, 1, 0, 1, 0}));
  EXPECT_EQ(out[4].end.path, (Path{9, 1, 1, 0, 0}));
  EXPECT_EQ(out[4].control, ctl("e"));
}

TEST(ControlScan, BlockLevelPairsTakePartButGiveNoRange) {
  // A wrap opening A and B, closed by two controlEnd anchors: B pairs with
  // the first anchor, A with the second.
  BlockList blocks = {T({{{P("")}}}, around({"A", "B"}, 0)), P("x]]")};
  std::vector<ControlEvent> ev = control::control_events(blocks);
  control::Pairing pairing = control::pair_events(ev);
  EXPECT_EQ(pairing.pairs, (std::vector<ControlPair>{{1, 2, 1}, {0, 3, 0}}));
  EXPECT_EQ(tag_of(*ev[1].control()), "B");
  EXPECT_EQ(ev[2], (ControlEvent::Close{1, 1}));
  EXPECT_TRUE(pairing.unmatched.empty());

  std::vector<ControlRange> out;
  Path prefix;
  control::scan(StoryRef::body(), blocks, prefix, 0, out);
  EXPECT_TRUE(out.empty());

  // An inline control inside a block-level one has the depth it nests at;
  // one closed by a table's close count gives no range.
  BlockList mixed = {T({{{P("")}}}, around({"A"}, 0)), P("<i>"), P("<j"), T({{{P("")}}}, around({}, 2))};
  control::scan(StoryRef::body(), mixed, prefix, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(tag_of(out[0].control), "i");
  EXPECT_EQ(out[0].depth, 1u);
}

TEST(ControlScan, RangeAcrossParagraphsContainsTheTablesBetween) {
  BlockList blocks = {P("ab<xcd"), T({{{P("in cell")}}}), P("ef>gh")};
  std::vector<ControlRange> out;
  Path prefix;
  control::scan(StoryRef::body(), blocks, prefix, 0, out);
  ASSERT_EQ(out.size(), 1u);
  const ControlRange& r = out[0];
  EXPECT_EQ(r.start, Pos::body(0, 2));
  EXPECT_EQ(r.end, Pos::body(2, 2));
  EXPECT_EQ(r.content_start(), Pos::body(0, 2 + A));

  struct Case {
    Pos pos;
    bool inside;
  } cases[] = {
      {Pos::body(0, 0), false},
      {Pos::body(0, 2), false},  // just before the start anchor
      {Pos::body(0, 5), true},   // just after it
      {Pos::body(0, 1000), true},
      {Pos{StoryRef::body(), Path{1, 0, 0, 0}, 3}, true},
      {Pos{StoryRef::body(), Path{1}, 0}, true},
      {Pos::body(2, 0), true},
      {Pos::body(2, 2), true},  // just before the end anchor
      {Pos::body(2, 3), false},
      {Pos::body(2, 5), false},
      {Pos::body(3, 0), false},
      {Pos{StoryRef::body(), Path{2, 0, 0, 0}, 0}, false},
      // Same path and offset in another story.
      {Pos{StoryRef::part(1), Path{0}, 5}, false},
      {Pos{StoryRef::part(0), Path{1}, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.contains(c.pos), c.inside) << c.pos.story.to_string() << " " << c.pos.path.to_string() << " @"
                                           << c.pos.off;
  }
}

TEST(ControlScan, EmptyControlContainsOnlyThePlaceBetweenItsAnchors) {
  BlockList blocks = {P("ab<x>cd")};
  std::vector<ControlRange> out;
  Path prefix;
  control::scan(StoryRef::body(), blocks, prefix, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].content_start(), out[0].end);
  EXPECT_EQ(out[0].content_start(), Pos::body(0, 5));
  for (uint64_t off = 0; off <= 10; ++off) EXPECT_EQ(out[0].contains(Pos::body(0, off)), off == 5) << off;
}

TEST(ControlScan, MarkersInDifferentBlockListsNeverPair) {
  BlockList blocks = {P("<x body"), T({{{P("cell>")}}})};
  std::vector<ControlRange> out;
  Path prefix;
  control::scan(StoryRef::body(), blocks, prefix, 0, out);
  EXPECT_TRUE(out.empty());

  std::vector<InlineOrphan> inl;
  std::vector<BlockOrphan> blk;
  control::orphans(blocks, prefix, 0, inl, blk);
  EXPECT_EQ(inl, (std::vector<InlineOrphan>{{Path{0}, 0}, {Path{1, 0, 0, 0}, 4}}));
  EXPECT_TRUE(blk.empty());
  EXPECT_TRUE(prefix.empty());
}

TEST(ControlOrphans, EveryUnpairedMarkerWithItsPlace) {
  BlockList blocks = {
      P("a>b"),                                  // 0: unmatched end
      T({{{P("")}}}, around({"A", "B", "C"}, 1)),  // 1: C closed by its own close count
      P("<x"),                                   // 2: x closed below
      P("]"),                                    // 3
      T({{{P("")}, {P("<y]<z")}}}, around({}, 3)), // 4: closes B, A; one left over
  };
  std::vector<InlineOrphan> inl;
  std::vector<BlockOrphan> blk;
  Path prefix{7, 0, 0};
  control::orphans(blocks, prefix, 0, inl, blk);
  EXPECT_EQ(prefix, (Path{7, 0, 0}));
  EXPECT_EQ(inl, (std::vector<InlineOrphan>{{Path{7, 0, 0, 0}, 1}, {Path{7, 0, 0, 4, 0, 1, 0}, 2 * A}}));
  EXPECT_EQ(blk, (std::vector<BlockOrphan>{{Path{7, 0, 0, 4}, 0, false}}));

  // Opens that are never closed, by their place in their table's list.
  BlockList open = {T({{{P("")}}}, around({"A"}, 0)), T({{{P("")}}}, around({"B", "C", "D"}, 1)), P("<x")};
  inl.clear();
  blk.clear();
  Path empty;
  control::orphans(open, empty, 0, inl, blk);
  EXPECT_EQ(inl, (std::vector<InlineOrphan>{{Path{2}, 0}}));
  EXPECT_EQ(blk, (std::vector<BlockOrphan>{{Path{0}, 0, true}, {Path{1}, 0, true}, {Path{1}, 1, true}}));
}

std::vector<std::string> visited(const BlockList& blocks) {
  std::vector<std::string> out;
  control::walk_controls(blocks, [&](const ContentControl& c) { out.push_back(tag_of(c)); });
  return out;
}

TEST(ControlWalk, VisitsEveryControlInReadingOrder) {
  Table t = table({{{P("<c>")}, {P("<d>"), T({{{P("<n>")}}}, around({"N"}, 1))}}, {{P("")}}}, around({"T1", "T2"}, 2));
  t.rows[0].controls = around({"R0"}, 1);
  t.rows[0].cells[1].controls = around({"K1"}, 1);
  t.rows[1].controls = around({"R1"}, 0);
  BlockList blocks = {P("<a<b>>"), make_block(Block(std::move(t))), P("]>[z")};
  EXPECT_EQ(visited(blocks),
            (std::vector<std::string>{"a", "b", "T1", "T2", "R0", "c", "K1", "d", "N", "n", "R1", "z"}));
}

TEST(ControlLevels, ListsBelowSixteenNestedTablesAreLeftOut) {
  // The innermost list of `levels` nested tables is at that level.
  for (int levels : {15, 16, 17}) {
    bool seen = levels <= 16;
    BlockList blocks = {nest(levels, {P("<in>"), P("<orphan")})};
    std::vector<ControlRange> ranges;
    Path prefix;
    control::scan(StoryRef::body(), blocks, prefix, 0, ranges);
    ASSERT_EQ(ranges.size(), seen ? 1u : 0u) << levels;
    if (seen) {
      EXPECT_EQ(ranges[0].start.path.size(), 1u + 3u * static_cast<size_t>(levels));
    }

    std::vector<InlineOrphan> inl;
    std::vector<BlockOrphan> blk;
    control::orphans(blocks, prefix, 0, inl, blk);
    EXPECT_EQ(inl.size(), seen ? 1u : 0u) << levels;
    std::vector<std::string> want;
    if (seen) want = {"i", "o"};
    EXPECT_EQ(visited(blocks), want) << levels;
  }

  // The wraps of the tables of a level-16 list still take part there, and
  // their row and cell wraps are visited; the lists in their cells are not.
  Table deep = table({{{P("<hidden>"), P("<gone")}}}, around({"W", "U"}, 0));
  deep.rows[0].controls = around({"R"}, 0);
  deep.rows[0].cells[0].controls = around({"C"}, 0);
  BlockList blocks = {nest(16, {make_block(Block(std::move(deep))), P("x]")})};
  std::vector<ControlRange> ranges;
  std::vector<InlineOrphan> inl;
  std::vector<BlockOrphan> blk;
  Path prefix;
  control::scan(StoryRef::body(), blocks, prefix, 0, ranges);
  control::orphans(blocks, prefix, 0, inl, blk);
  EXPECT_TRUE(ranges.empty());
  EXPECT_TRUE(inl.empty());
  Path at16;
  for (int k = 0; k < 16; ++k) at16.indices.insert(at16.indices.end(), {0, 0, 0});
  Path table_path = at16;
  table_path.push(0);
  EXPECT_EQ(blk, (std::vector<BlockOrphan>{{table_path, 0, true}}));
  EXPECT_EQ(visited(blocks), (std::vector<std::string>{"W", "U", "R", "C"}));
}

}  // namespace
}  // namespace brivel::doc
