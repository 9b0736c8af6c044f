// Text boxes: collecting, chains, sizes, anchors and pruning.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace brivel::doc {
namespace {

using Ids = std::vector<uint32_t>;

// `story` is the id of the part that holds the box's text; nullopt gives a shape that shows no
// box. The default size of 10 by 10 serves the tests that don't look at sizes.
InlineObject box_shape(std::optional<uint32_t> story, float w = 10, float h = 10) {
  InlineObject::Shape s;
  s.story = story;
  s.w = w;
  s.h = h;
  return InlineObject(std::move(s));
}

// The frame is `w` by `h`, the members' own coordinate space `ch_w` by `ch_h`, so a member is
// scaled by w / ch_w across and h / ch_h down. Each member sits at offset 0, 0.
InlineObject box_group(float w, float ch_w, float h, float ch_h, std::vector<InlineObject> members) {
  InlineObject::Group g;
  g.w = w;
  g.ch_w = ch_w;
  g.h = h;
  g.ch_h = ch_h;
  for (InlineObject& m : members) g.children.emplace_back(0.0f, 0.0f, std::move(m));
  return InlineObject(std::move(g));
}

// A paragraph of `text` with the objects anchored at its end.
Arc<Block> para_with(const std::string& text, std::vector<InlineObject> objects = {}) {
  Paragraph p = Paragraph::with_text(text, CharProps{});
  // The end is read again for each object because every insertion adds an anchor to the text; this
  // keeps the objects in the order given.
  for (InlineObject& o : objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), CharProps{}));
  return para_block(std::move(p));
}

// The cell's initial blocks are replaced, so `inner` is the only block at Path{0} of the single
// cell.
Arc<Block> table_with(Arc<Block> inner) {
  Table t = Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks = {std::move(inner)};
  return make_block(Block(std::move(t)));
}

// Writes straight into the map under an id the test picks, so ids may have gaps and a second call
// with the same id replaces the part. `next` is stored unchecked and may name a missing part.
void put_part(Document& d, uint32_t id, PartKind kind, BlockList blocks = {}, std::optional<uint32_t> next = {}) {
  // An empty list stands for one empty paragraph, so a part made here has at least one block.
  if (blocks.empty()) blocks.push_back(para_with(""));
  Part part{kind, std::move(blocks), TextBody{}};
  part.body.next = next;
  d.parts[id] = std::move(part);
}

// The map iterates by ascending id, so expected lists are written in that order, whatever the
// order of the put_part calls.
Ids keys(const std::map<uint32_t, Part>& m) {
  Ids out;
  for (const auto& [id, part] : m) out.push_back(id);
  return out;
}

// The body shows 3 and 3 shows 5; nothing shows 6, so it is left out although it is a text box in
// the document.
TEST(TextBoxParts, FollowsBoxesInsideBoxesOnce) {
  Document d;
  d.body = {para_with("x", {box_shape(3)})};
  put_part(d, 3, PartKind::TextBox, {para_with("in 3", {box_shape(5)})});
  put_part(d, 5, PartKind::TextBox, {para_with("in 5")});
  put_part(d, 6, PartKind::TextBox, {para_with("unused")});
  EXPECT_EQ(keys(d.text_box_parts(d.body)), (Ids{3, 5}));

  // A box that shows a box already taken ends the search there.
  put_part(d, 5, PartKind::TextBox, {para_with("in 5", {box_shape(3)})});
  // Now 3 shows 5 and 5 shows 3. The walk has to remember the boxes it took, or it would never
  // end.
  auto found = d.text_box_parts(d.body);
  EXPECT_EQ(keys(found), (Ids{3, 5}));
  // The copies share the blocks of the document's parts.
  EXPECT_TRUE(Arc<Block>::ptr_eq(found.at(3).blocks[0], d.parts.at(3).blocks[0]));
  EXPECT_EQ(found.at(5), d.parts.at(5));
}

// Part 2 exists but is a comment and part 9 does not exist; both references are skipped without an
// error.
TEST(TextBoxParts, PassesOverOtherKindsAndMissingIds) {
  Document d;
  // References in a table cell and from a group member are found as well.
  d.body = {para_with("", {box_shape(2), box_shape(9)}), table_with(para_with("", {box_group(1, 1, 1, 1, {box_shape(4)})}))};
  put_part(d, 2, PartKind::Comment);
  put_part(d, 4, PartKind::TextBox);
  EXPECT_EQ(keys(d.text_box_parts(d.body)), (Ids{4}));
  // The search starts from the blocks passed in, not from the body. This copy of the first block
  // refers only to 2 and 9, so box 4, shown by the table, is not found.
  std::vector<Block> own = {Block(*d.body[0])};
  EXPECT_TRUE(d.text_box_parts(own).empty());
}

// `chains` lists the expected chains, each from its first box to its last.
struct ChainCase {
  const char* name;
  std::vector<std::pair<uint32_t, std::optional<uint32_t>>> boxes;  // id, next
  std::vector<Ids> chains;
};

TEST(TextBoxChains, Cases) {
  // A chain starts at a box no other box links to and needs at least two boxes. In a self link or
  // a closed loop every box is linked to, so none can start. Where 1 and 2 both link to 3, the
  // lower id takes it and 2 is left alone. With 1 to 2 to 3 and back to 2, the chain stops before
  // the repeat.
  const std::vector<ChainCase> cases = {
      {"straight", {{1, 2}, {2, 3}, {3, {}}, {4, {}}}, {{1, 2, 3}}},
      {"two link to one", {{1, 3}, {2, 3}, {3, {}}}, {{1, 3}}},
      {"self link", {{1, 1}}, {}},
      {"closed loop", {{1, 2}, {2, 1}}, {}},
      {"link to missing", {{1, 7}}, {}},
      {"two chains", {{1, 3}, {2, 4}, {3, {}}, {4, {}}}, {{1, 3}, {2, 4}}},
      {"tail loops back", {{1, 2}, {2, 3}, {3, 2}}, {{1, 2, 3}}},
  };
  for (const ChainCase& c : cases) {
    Document d;
    // No shape shows these boxes: chains come from the `next` links alone.
    for (const auto& [id, next] : c.boxes) put_part(d, id, PartKind::TextBox, {}, next);
    EXPECT_EQ(d.text_box_chains(), c.chains) << c.name;
  }
}

// The link from 1 ends at a header, which leaves 1 alone, and the header's own link to 3 starts
// nothing.
TEST(TextBoxChains, OnlyTextBoxesLink) {
  Document d;
  put_part(d, 1, PartKind::TextBox, {}, 2);
  put_part(d, 2, PartKind::Header, {}, 3);
  put_part(d, 3, PartKind::TextBox);
  EXPECT_TRUE(d.text_box_chains().empty());
}

// Any member gives the whole chain, from its first box on. A box without links and an id without a
// part both give nullopt.
TEST(TextBoxChains, ChainOfOneBox) {
  Document d;
  put_part(d, 1, PartKind::TextBox, {}, 2);
  put_part(d, 2, PartKind::TextBox, {}, 3);
  put_part(d, 3, PartKind::TextBox);
  put_part(d, 4, PartKind::TextBox);
  EXPECT_EQ(d.text_box_chain(2), (Ids{1, 2, 3}));
  EXPECT_EQ(d.text_box_chain(1), (Ids{1, 2, 3}));
  EXPECT_EQ(d.text_box_chain(4), std::nullopt);
  EXPECT_EQ(d.text_box_chain(99), std::nullopt);
}

// 300 boxes linked in a row: the chain is cut after 256.
TEST(TextBoxChains, LongChainEndsAt256) {
  Document d;
  for (uint32_t id = 1; id <= 300; ++id)
    put_part(d, id, PartKind::TextBox, {}, id < 300 ? std::optional<uint32_t>(id + 1) : std::nullopt);
  auto chains = d.text_box_chains();
  ASSERT_EQ(chains.size(), 1u);
  ASSERT_EQ(chains[0].size(), 256u);
  EXPECT_EQ(chains[0].front(), 1u);
  EXPECT_EQ(chains[0].back(), 256u);
  // Box 257 is still linked to by 256, so it cannot start a second chain, and boxes past the cut
  // belong to none.
  EXPECT_EQ(d.text_box_chain(257), std::nullopt);
}

TEST(TextBoxSizes, Cases) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    InlineObject object;
    std::optional<BoxSize> size;
  };
  std::vector<Case> cases;
  cases.push_back({"shape", box_shape(7, 144, 72), BoxSize{144, 72}});
  // Width 50 * 200 / 100 = 100; height 30 * 100 / 100 = 30.
  cases.push_back({"scaled member", box_group(200, 100, 100, 100, {box_shape(7, 50, 30)}), BoxSize{100, 30}});
  // A child width of 0 cannot be divided by, so the member's own width of 50 is used.
  cases.push_back({"no child width", box_group(200, 0, 100, 100, {box_shape(7, 50, 30)}), BoxSize{50, 30}});
  // 50 * 200 / 1 = 10000, which is capped at 4000.
  cases.push_back({"beyond 4000", box_group(200, 1, 100, 100, {box_shape(7, 50, 30)}), BoxSize{4000, 30}});
  // A width that is not finite becomes 0 rather than the cap, and the height is unaffected.
  cases.push_back({"infinite frame", box_group(inf, 100, 100, 100, {box_shape(7, 50, 30)}), BoxSize{0, 30}});
  cases.push_back({"infinite member", box_group(100, 100, 100, 100, {box_shape(7, inf, 30)}), BoxSize{0, 30}});
  // Only direct members of a group are measured. The collecting, anchoring and pruning tests use
  // direct members as well.
  cases.push_back({"nested group", box_group(100, 100, 100, 100, {box_group(1, 1, 1, 1, {box_shape(7)})}), std::nullopt});
  cases.push_back({"other box", box_shape(8, 1, 1), std::nullopt});
  for (Case& c : cases) {
    Document d;
    d.body = {para_with("", {std::move(c.object)})};
    // There is no part 7 in the document: the size is read from the showing object alone.
    auto sizes = d.text_box_sizes({7});
    if (c.size) {
      ASSERT_TRUE(sizes.contains(7)) << c.name;
      EXPECT_EQ(sizes.at(7), *c.size) << c.name;
    } else {
      EXPECT_TRUE(sizes.empty()) << c.name;
    }
  }
}

// The body comes before the parts, and the parts go by id. Box 7 takes its size from the table
// cell, the first of its three shapes; box 9 takes it from part 1, though part 2 was put in first.
// Nothing shows 11, so it has no entry.
TEST(TextBoxSizes, FirstShowingObjectDecides) {
  Document d;
  put_part(d, 2, PartKind::Header, {para_with("", {box_shape(7, 1, 1), box_shape(9, 5, 5)})});
  put_part(d, 1, PartKind::Footer, {para_with("", {box_shape(9, 3, 3)})});
  d.body = {table_with(para_with("", {box_shape(7, 144, 72)})), para_with("", {box_shape(7, 2, 2)})};
  auto sizes = d.text_box_sizes({7, 9, 11});
  EXPECT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes.at(7), (BoxSize{144, 72}));
  EXPECT_EQ(sizes.at(9), (BoxSize{3, 3}));
}

// The offset is in bytes and lies just after the anchor: "hello" is 5 bytes and the anchor 3,
// hence 8. A group has one anchor for all its members, so box 6 gives 2 + 3 = 5.
TEST(TextBoxAnchor, Cases) {
  Document d;
  d.body = {para_with("hello", {box_shape(3)}), para_with("ab", {box_group(1, 1, 1, 1, {box_shape(6)})})};
  put_part(d, 2, PartKind::Header, {para_with(""), para_with("h", {box_shape(4)})});
  put_part(d, 3, PartKind::TextBox);
  put_part(d, 4, PartKind::TextBox);
  // Box 5 is shown only from inside itself, which does not count.
  put_part(d, 5, PartKind::TextBox, {para_with("", {box_shape(5)})});
  put_part(d, 6, PartKind::TextBox);
  put_part(d, 7, PartKind::TextBox);
  const std::vector<std::pair<uint32_t, std::optional<Pos>>> cases = {
      {3, Pos::body(0, 8)},
      {6, Pos::body(1, 5)},
      {4, Pos{StoryRef::part(2), Path{1}, 4}},
      {5, std::nullopt},
      {7, std::nullopt},
  };
  for (const auto& [id, want] : cases) EXPECT_EQ(d.text_box_anchor(id), want) << id;
}

// A `next` link does not keep a box: 7 links to 4 but nothing shows 7. Box 6 stays because 4,
// which shows it, is itself shown.
TEST(PruneTextBoxes, RemovesBoxesNothingShows) {
  Document d;
  d.body = {para_with("a", {box_shape(4)}), para_with("b", {box_shape(5)})};
  put_part(d, 4, PartKind::TextBox, {para_with("four", {box_shape(6)})});
  put_part(d, 5, PartKind::TextBox, {}, 4);
  put_part(d, 6, PartKind::TextBox);
  put_part(d, 7, PartKind::TextBox, {}, 4);  // only linked, never shown
  put_part(d, 8, PartKind::Header, {}, 4);
  EXPECT_EQ(d.prune_text_boxes(), 1u);
  EXPECT_EQ(keys(d.parts), (Ids{4, 5, 6, 8}));
  EXPECT_EQ(d.parts.at(5).body.next, 4u);

  // Deleting the paragraph that showed box 4 takes the box inside it too.
  ASSERT_TRUE(d.remove_block(StoryRef::body(), Path{0}));
  // Boxes 4 and 6 go in one call, so the count covers boxes that were shown only from a removed
  // box.
  EXPECT_EQ(d.prune_text_boxes(), 2u);
  EXPECT_EQ(keys(d.parts), (Ids{5, 8}));
  // Links to a removed box are cleared in the parts that stay, the header included, so no link is
  // left pointing at 4.
  EXPECT_EQ(d.parts.at(5).body.next, std::nullopt);
  EXPECT_EQ(d.parts.at(8).body.next, std::nullopt);
  EXPECT_EQ(d.prune_text_boxes(), 0u);
}

// Nothing in the body refers to part 1, yet its contents count as showing: 1 leads to 2 and 2 to
// 3. Boxes 4 and 5 form a ring that no other story leads into.
TEST(PruneTextBoxes, KeepsBoxesShownFromAnyOtherStory) {
  for (PartKind holder : {PartKind::Footnote, PartKind::Comment, PartKind::Header, PartKind::Footer}) {
    Document d;
    put_part(d, 1, holder, {table_with(para_with("", {box_group(1, 1, 1, 1, {box_shape(2)})}))});
    put_part(d, 2, PartKind::TextBox, {para_with("", {box_shape(3)})});
    put_part(d, 3, PartKind::TextBox);
    // Boxes that only show each other are unreachable.
    put_part(d, 4, PartKind::TextBox, {para_with("", {box_shape(5)})});
    put_part(d, 5, PartKind::TextBox, {para_with("", {box_shape(4)})});
    EXPECT_EQ(d.prune_text_boxes(), 2u);
    EXPECT_EQ(keys(d.parts), (Ids{1, 2, 3}));
  }
}

// In a long body only the blocks that can hold objects are looked at once
// its chunks are checked: boxes must be found there as in a changed chunk,
// whether or not a checkpoint came after each change.
TEST(PruneTextBoxes, LongBodyWithAndWithoutCheckpoints) {
  for (const bool checkpoint : {false, true}) {
    SCOPED_TRACE(checkpoint ? "checked after each change" : "never checked after the start");
    Document d;
    d.body.clear();
    for (size_t k = 0; k < 2000; ++k) d.body.push_back(para_with("p" + std::to_string(k)));
    d.body[1500] = para_with("deep", {box_shape(3)});
    // Inserted after the paragraph at 1500 was set, so that paragraph moves to 1501.
    d.body.insert(d.body.begin() + 700, table_with(para_with("", {box_group(1, 1, 1, 1, {box_shape(4)})})));
    put_part(d, 3, PartKind::TextBox, {para_with("", {box_shape(6)})});
    put_part(d, 4, PartKind::TextBox);
    put_part(d, 5, PartKind::TextBox);
    put_part(d, 6, PartKind::TextBox);
    put_part(d, 7, PartKind::TextBox);
    put_part(d, 9, PartKind::Header, {para_with("", {box_shape(5)})});
    // This check runs in both rounds; the later ones depend on `checkpoint`.
    d.ensure_nonempty();
    const size_t holder = 1501;  // the paragraph showing box 3, after the table
    ASSERT_EQ(d.body[holder]->para()->text, "deep" + std::string(OBJECT_ANCHOR));

    struct Step {
      const char* what;
      std::function<void(Document&)> change;
      Ids kept;
    };
    // The steps run on one document and add up. Erasing blocks 200 to 649 removes 450, which moves
    // the table from 700 to 250. Box 7 is shown nowhere and goes in the first step.
    const Step steps[] = {
        {"nothing changed", [](Document&) {}, {3, 4, 5, 6, 9}},
        {"box 8 anchored in a checked chunk",
         [](Document& doc) {
           put_part(doc, 8, PartKind::TextBox);
           ASSERT_TRUE(doc.insert_object(Pos::body(100, 0), box_shape(8), CharProps{}));
         },
         {3, 4, 5, 6, 8, 9}},
        {"blocks before the holders deleted",
         [](Document& doc) { doc.body.erase(doc.body.begin() + 200, doc.body.begin() + 650); },
         {3, 4, 5, 6, 8, 9}},
        {"the table deleted",
         [](Document& doc) { ASSERT_TRUE(doc.remove_block(StoryRef::body(), Path{250})); },
         {3, 5, 6, 8, 9}},
        {"the anchor of box 3 deleted through its paragraph",
         [](Document& doc) {
           // 1501 less the 450 erased blocks and the table is 1050.
           Paragraph* p = *doc.para_mut(StoryRef::body(), Path{static_cast<uint32_t>(holder - 451)});
           ASSERT_EQ(p->objects.size(), 1u);
           // The anchor follows the 4 bytes of "deep". Deleting it drops the object, and with box
           // 3 goes box 6, which only 3 shows.
           ASSERT_TRUE(p->delete_range(4, 4 + OBJECT_ANCHOR.size()));
         },
         {5, 8, 9}},
    };
    for (const Step& step : steps) {
      step.change(d);
      // A failed ASSERT inside a step's lambda returns from the lambda only, so the test has to
      // stop here itself.
      if (HasFatalFailure()) return;
      if (checkpoint) d.ensure_nonempty();
      d.prune_text_boxes();
      EXPECT_EQ(keys(d.parts), step.kept) << step.what;
    }
  }
}

// The header's link names a part that never existed. With no box to remove, even this link is left
// as it is.
TEST(PruneTextBoxes, NoTextBoxesChangesNothing) {
  Document d;
  put_part(d, 1, PartKind::Header, {}, 9);
  const Document before = d;
  EXPECT_EQ(d.prune_text_boxes(), 0u);
  EXPECT_EQ(d, before);
  EXPECT_EQ(d.parts.at(1).body.next, 9u);
}

}  // namespace
}  // namespace brivel::doc
