/*
 * Exercises the items placed on a page and the records built from them: how items move, turn and
 * report their extent, how their paths compare and share storage, and how pages are indexed,
 * searched and trimmed. Most cases build items by hand at small round coordinates, so each
 * expected value can be worked out on paper. The line pieces share one fixed three-line layout,
 * which means no text is shaped or broken here. Index results are checked against a plain walk
 * over the same items, and the copy tests change one holder and then read the other.
 */
#include "layout/page/placed.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace brivel::layout::page {
namespace {

// Three 12 pt lines with tops at 0, 12 and 24 and widths of 50, 60 and 70. The widths differ so
// that a bound taken over some of the lines shows which ones were counted.
std::shared_ptr<para::ParaLayout> placed_three_lines() {
  auto laid = std::make_shared<para::ParaLayout>();
  for (int i = 0; i < 3; ++i) {
    para::Line line;
    line.top = 12.0f * static_cast<float>(i);
    line.height = 12;
    line.set_xs({0, 50.0f + 10.0f * static_cast<float>(i)});
    laid->lines.push_back(line);
  }
  return laid;
}

// A body piece holding lines `first` up to but not including `end`, with its origin at (x, y).
// Equal numbers give a piece without lines.
Placed piece_of(uint64_t first, uint64_t end, float x, float y) {
  return Placed{Lines{doc::Path{0}, doc::StoryRef::body(), placed_three_lines(), static_cast<uint32_t>(first),
                      static_cast<uint32_t>(end), {x, y}, 0}};
}

TEST(PlacedGeometry, TurnsRectanglesPointsAndPieces) {
  struct Case {
    uint8_t dir;
    float ax, ay;
    geom::Rect in, out;
  };
  // Rectangles are x, y, width, height. Dir 1 maps a rectangle to (ax - y - h, ay + x) and dir 2
  // to (ax + y, ay - x - w), both swapping width and height: the first case gives 100 - 20 - 40 =
  // 40 and 0 + 10 = 10. Dir 0 does not turn; it only adds (ax, ay).
  const Case cases[] = {
      {1, 100, 0, {10, 20, 30, 40}, {40, 10, 40, 30}},
      {2, 0, 100, {10, 20, 30, 40}, {20, 60, 40, 30}},
      {0, 5, 6, {10, 20, 30, 40}, {15, 26, 30, 40}},
      // A negative size becomes 0.
      {1, 0, 0, {0, 0, -5, 10}, {-10, 0, 10, 0}},
  };
  for (const Case& c : cases) {
    Placed fill{Fill{c.in, {}}};
    fill.turn(c.dir, c.ax, c.ay);
    // The cast makes a failure print the direction as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(std::get<Fill>(fill.item).rect, c.out) << int(c.dir);
  }
  // A point turned by dir 2 about (0, 100).
  Placed rule{Rule{{}, 10, 20, 10, 20}};
  // The start point (10, 20) goes to (0 + 20, 100 - 10). A point has no size, so nothing more is
  // subtracted, unlike for a rectangle.
  rule.turn(2, 0, 100);
  const Rule& r = std::get<Rule>(rule.item);
  EXPECT_EQ(r.x0, 20);
  EXPECT_EQ(r.y0, 90);
  // A piece turned twice keeps its first direction.
  Placed piece = piece_of(0, 3, 0, 0);
  piece.turn(2, 0, 0);
  piece.turn(1, 0, 0);
  EXPECT_EQ(std::get<Lines>(piece.item).turn, 2);
}

// Bounds exist only for a piece that is turned and has lines; v_span has an answer for every item
// tried here, turned or not.
TEST(PlacedGeometry, TurnedBoundsAndVerticalSpans) {
  Placed upright = piece_of(0, 3, 10, 100);
  EXPECT_FALSE(upright.turned_bounds());
  // Three lines of 12 from y 100 end at 136.
  EXPECT_EQ(v_span(upright), (std::pair<float, float>{100, 136}));
  EXPECT_FALSE((Placed{Fill{{1, 2, 3, 4}, {}}}.turned_bounds()));

  Placed one = piece_of(1, 3, 200, 50);
  std::get<Lines>(one.item).turn = 1;
  // With dir 1 the lines stack leftwards from the origin, so x is 200 - 24 = 176, and the text
  // runs down for 70 from y 50.
  EXPECT_EQ(one.turned_bounds(), (geom::Rect{176, 50, 24, 70}));
  EXPECT_EQ(v_span(one), (std::pair<float, float>{50, 120}));
  std::get<Lines>(one.item).turn = 2;
  // With dir 2 the lines stack rightwards from x 200 and the text runs upwards, so the top is 50 -
  // 70 = -20.
  EXPECT_EQ(one.turned_bounds(), (geom::Rect{200, -20, 24, 70}));

  // A piece without lines has no turned bounds even with a direction set, and its span shrinks to
  // its origin's y.
  Placed empty = piece_of(0, 0, 0, 30);
  std::get<Lines>(empty.item).turn = 1;
  EXPECT_FALSE(empty.turned_bounds());
  EXPECT_EQ(v_span(empty), (std::pair<float, float>{30, 30}));

  // The rule runs upwards, from y 40 to y 10; the span still comes back with the smaller value
  // first.
  EXPECT_EQ(v_span(Placed{Rule{{}, 0, 40, 0, 10}}), (std::pair<float, float>{10, 40}));
  EXPECT_EQ(v_span(Placed{Cell{{}, {}, {0, 5, 10, 20}, 0, 0, false}}), (std::pair<float, float>{5, 25}));
}

// Children hold page coordinates, not offsets from their group, so moving a group has to move each
// child by the same amount as the group's own rectangle.
TEST(PlacedGeometry, TranslateMovesGroupsAndObjectAnchors) {
  Group group;
  group.rect = {0, 0, 10, 10};
  group.children.push_back(Placed{Fill{{1, 1, 2, 2}, {}}});
  group.children.push_back(piece_of(0, 1, 3, 3));
  Placed g{group};
  g.translate(5, 5);
  const Group& moved = std::get<Group>(g.item);
  EXPECT_EQ(moved.rect, (geom::Rect{5, 5, 10, 10}));
  EXPECT_EQ(std::get<Fill>(moved.children[0].item).rect, (geom::Rect{6, 6, 2, 2}));
  EXPECT_EQ(std::get<Lines>(moved.children[1].item).origin, (geom::Point{8, 8}));

  // The anchor is a point separate from the rectangle. Moving only the rectangle would leave it
  // behind at (7, 8).
  Object o;
  o.rect = {1, 2, 3, 4};
  o.anchor = {7, 8};
  Placed obj{o};
  obj.translate(-1, 2);
  EXPECT_EQ(item_as<Object>(obj)->rect, (geom::Rect{0, 4, 3, 4}));
  EXPECT_EQ(item_as<Object>(obj)->anchor, (geom::Point{6, 10}));
}

// Pictures and shapes are kept boxed: moving, turning, copying and reading
// an item reaches the boxed record as it reaches the others.
TEST(PlacedGeometry, BoxedRecordsMoveTurnAndCopyLikeTheOthers) {
  Picture picture{"p.png", doc::Path{0}, doc::StoryRef::body(), {}, {10, 20, 30, 40}, {}, 0};
  Shape shape;
  shape.rect = {10, 20, 30, 40};
  Graphic chart;
  chart.path = doc::Path{2, 0, 1, 0};
  chart.rect = {10, 20, 30, 40};
  Object object;
  object.path = doc::Path{4};
  object.rect = {10, 20, 30, 40};
  // All five start from the same rectangle, so one set of expected numbers serves every kind. The
  // fill stands for the unboxed ones.
  const Placed items[] = {Placed{picture}, Placed{shape}, Placed{Fill{{10, 20, 30, 40}, {}}}, Placed{chart},
                          Placed{object}};
  for (const Placed& item : items) {
    Placed moved = item;
    moved.translate(5, -5);
    ASSERT_NE(rect_of(moved), nullptr) << item.item.index();
    EXPECT_EQ(*rect_of(moved), (geom::Rect{15, 15, 30, 40})) << item.item.index();
    // The copy was moved, not the item it was copied from.
    EXPECT_EQ(*rect_of(item), (geom::Rect{10, 20, 30, 40})) << item.item.index();
    Placed turned = item;
    turned.turn(1, 100, 0);
    EXPECT_EQ(*rect_of(turned), (geom::Rect{40, 10, 40, 30})) << item.item.index();
    // The visitor must be handed the record itself, not its box: a box has no `rect` member, so
    // the lambda would return null. Comparing addresses also shows that no temporary copy was
    // visited.
    const geom::Rect* seen = visit_item([](const auto& v) -> const geom::Rect* {
      if constexpr (requires { v.rect; }) return &v.rect;
      else return nullptr;
    }, item);
    EXPECT_EQ(seen, rect_of(item)) << item.item.index();
  }
  // Asking for another kind than the one held gives null, for boxed and unboxed records alike.
  ASSERT_NE(item_as<Picture>(items[0]), nullptr);
  EXPECT_EQ(item_as<Picture>(items[0])->media, "p.png");
  EXPECT_EQ(item_as<Shape>(items[0]), nullptr);
  EXPECT_NE(item_as<Shape>(items[1]), nullptr);
  EXPECT_EQ(item_as<Picture>(items[2]), nullptr);
  EXPECT_NE(item_as<Fill>(items[2]), nullptr);
  ASSERT_NE(item_as<Graphic>(items[3]), nullptr);
  EXPECT_EQ(item_as<Graphic>(items[3])->path, (doc::Path{2, 0, 1, 0}));
  EXPECT_EQ(item_as<Object>(items[3]), nullptr);
  ASSERT_NE(item_as<Object>(items[4]), nullptr);
  EXPECT_EQ(item_as<Object>(items[4])->path, doc::Path{4});
  // A copy's record is its own.
  Placed copy = items[4];
  item_as<Object>(copy)->offset = 9;
  EXPECT_EQ(item_as<Object>(items[4])->offset, 0u);
  // A group's boxed children move with it.
  Group group;
  group.children.push_back(Placed{picture});
  Placed g{group};
  g.translate(1, 1);
  EXPECT_EQ(item_as<Picture>(std::get<Group>(g.item).children[0])->rect, (geom::Rect{11, 21, 30, 40}));
}

TEST(ItemPaths, ReadCompareAndOrderAsTheModelsPathsAndCopiesShareTheirIndices) {
  // Chosen for the edges of comparison: the empty path, siblings differing in the last index, a
  // path that extends another, and the largest 32-bit index, which would sort first if compared as
  // signed.
  const std::vector<doc::Path> paths = {
      doc::Path{}, doc::Path{0}, doc::Path{3}, doc::Path{3, 1, 2, 0}, doc::Path{3, 1, 2, 1},
      doc::Path{3, 1, 2, 0, 0, 0, 5}, doc::Path{4}, doc::Path{0xFFFFFFFFu}};
  for (const doc::Path& a : paths) {
    const ItemPath held(a);
    EXPECT_EQ(held.path(), a) << a.to_string();
    EXPECT_EQ(static_cast<doc::Path>(held), a) << a.to_string();
    EXPECT_EQ(held.size(), a.size()) << a.to_string();
    EXPECT_EQ(held.empty(), a.empty()) << a.to_string();
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(held[k], a[k]) << a.to_string();
    // Every pair is compared, each path with itself included, both between two held paths and
    // between a held path and a plain one.
    for (const doc::Path& b : paths) {
      const ItemPath other(b);
      EXPECT_EQ(held == other, a == b) << a.to_string() << " " << b.to_string();
      EXPECT_EQ(held == b, a == b) << a.to_string() << " " << b.to_string();
      EXPECT_EQ(held <=> other, a <=> b) << a.to_string() << " " << b.to_string();
      EXPECT_EQ(held <=> b, a <=> b) << a.to_string() << " " << b.to_string();
    }
  }
  // Copies, assignments and moves share the block and outlive the item they
  // came from.
  auto first = std::make_unique<ItemPath>(doc::Path{3, 1, 2, 0});
  ItemPath copy = *first;
  // The same address, not just equal values: copying must not allocate a second block.
  EXPECT_EQ(copy.indices().data(), first->indices().data());
  ItemPath assigned(doc::Path{7});
  assigned = copy;
  // Assigning a path to itself must not release the block before taking it again.
  assigned = assigned;
  ItemPath moved = std::move(*first);
  // The source is destroyed before the others are read, so they must hold the block themselves.
  first.reset();
  for (const ItemPath* p : {&copy, &assigned, &moved}) EXPECT_EQ(p->path(), (doc::Path{3, 1, 2, 0}));
  // Giving one holder a new path replaces its block and must not write into the shared one.
  moved = ItemPath(doc::Path{5});
  EXPECT_EQ(copy, (doc::Path{3, 1, 2, 0}));
  EXPECT_EQ(moved, doc::Path{5});
  // Items of one table share its path; changing one item's path leaves the
  // others alone.
  Placed cells[] = {Placed{Cell{copy, doc::StoryRef::body(), {}, 0, 0, false}},
                    Placed{Cell{copy, doc::StoryRef::body(), {}, 0, 1, false}}};
  item_as<Cell>(cells[0])->path = doc::Path{9};
  EXPECT_EQ(item_as<Cell>(cells[0])->path, doc::Path{9});
  EXPECT_EQ(item_as<Cell>(cells[1])->path, (doc::Path{3, 1, 2, 0}));
}

TEST(DocLayoutRecords, IndexAndObjectLookup) {
  auto shared = placed_three_lines();
  DocLayout layout;
  layout.pages.resize(3);
  // The rule takes item position 0, so the first piece is entry (0, 1): entries count all of a
  // page's items, not only its pieces.
  layout.pages.edit(0).items.push_back(Placed{Rule{}});
  layout.pages.edit(0).items.push_back(Placed{Lines{doc::Path{4}, doc::StoryRef::body(), shared, 0, 2, {}, 0}});
  layout.pages.edit(1).items.push_back(Placed{Lines{doc::Path{4}, doc::StoryRef::body(), shared, 2, 3, {}, 0}});
  build_index(layout);
  const auto& entries = layout.index.at({doc::StoryRef::body(), doc::Path{4}});
  EXPECT_EQ(entries, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {1, 0}}));
  EXPECT_EQ(layout.pages[0].line_count(), 2u);

  // Both objects have the same path and offset, so only their rectangles tell which one was found.
  // They are added after build_index and the index is not built again, so the lookup cannot depend
  // on their being in it.
  Object first;
  first.path = doc::Path{2};
  first.offset = 3;
  first.rect = {1, 1, 1, 1};
  Object second = first;
  second.rect = {2, 2, 2, 2};
  layout.pages.edit(0).items.push_back(Placed{first});
  layout.pages.edit(0).items.push_back(Placed{second});
  layout.pages.edit(2).header_items.push_back(Placed{first});
  const doc::Pos pos{doc::StoryRef::body(), doc::Path{2}, 3};
  // The preferred page holds none: the first page with one answers, and
  // of two matches the one drawn last.
  auto hit = layout.object(pos, 1);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->page, 0u);
  EXPECT_EQ(hit->rect, (geom::Rect{2, 2, 2, 2}));
  // Page 2 holds the object among its header items only, so those are searched as well, and the
  // preferred page wins over the earlier page 0.
  EXPECT_EQ(layout.object(pos, 2)->page, 2u);
  // The path matches but offset 4 does not, so there is no hit.
  EXPECT_FALSE(layout.object(doc::Pos{doc::StoryRef::body(), doc::Path{2}, 4}, 0));
}

// The index answers for every paragraph what a walk of the pages' items
// finds: pieces of body paragraphs, table cells (paths that extend others)
// and notes of several stories interleaved on the pages in any order, one
// paragraph's pieces on pages far apart, and paragraphs that are on no page.
TEST(DocLayoutRecords, IndexFindsEveryPieceAsAWalkOfThePages) {
  const auto laid = placed_three_lines();
  const std::vector<IndexKey> keys = {
      {doc::StoryRef::body(), doc::Path{3}},          {doc::StoryRef::body(), doc::Path{3, 0, 1, 0}},
      {doc::StoryRef::body(), doc::Path{3, 0, 0, 0}}, {doc::StoryRef::body(), doc::Path{12}},
      {doc::StoryRef::body(), doc::Path{}},           {doc::StoryRef::part(2), doc::Path{0}},
      {doc::StoryRef::part(40), doc::Path{0}},        {doc::StoryRef::part(40), doc::Path{1}},
      {doc::StoryRef::part(7), doc::Path{0, 2, 5, 1}}};
  // Near misses: paths that are only the beginning of a present one, a story number lying between
  // present ones, and paths next to present ones in the same story.
  const std::vector<IndexKey> absent = {{doc::StoryRef::body(), doc::Path{3, 0}},
                                        {doc::StoryRef::body(), doc::Path{3, 0, 1}},
                                        {doc::StoryRef::part(3), doc::Path{0}},
                                        {doc::StoryRef::part(40), doc::Path{2}},
                                        {doc::StoryRef::body(), doc::Path{0}}};
  // A fixed seed gives the same pages on every run, so the round number in a message is enough to
  // repeat a failure.
  std::mt19937 rng(86);
  for (int round = 0; round < 40; ++round) {
    DocLayout layout;
    layout.pages.resize(1 + rng() % 12);
    PageIndex::Map walked;
    for (size_t p = 0; p < layout.pages.size(); ++p) {
      Page& page = layout.pages.edit(p);
      const size_t n = rng() % 9;
      for (size_t k = 0; k < n; ++k) {
        if (rng() % 4 == 0) {
          page.items.push_back(Placed{Rule{}});
          continue;
        }
        const IndexKey& key = keys[rng() % keys.size()];
        // Recorded before the push, while the list's size is still the position the new item will
        // take. Swapping the two lines would make every entry one too high.
        walked[key].emplace_back(p, page.items.size());
        page.items.push_back(Placed{Lines{key.second, key.first, laid, 0, 1, {}, 0}});
      }
    }
    build_index(layout);
    ASSERT_EQ(layout.index.all(), walked) << "round " << round;
    for (const IndexKey& key : keys) {
      // A key that was not drawn in this round is missing from the map, and the index must then
      // answer with an empty list.
      const auto found = walked.find(key);
      EXPECT_EQ(layout.index.find(key), found == walked.end() ? IndexEntries{} : found->second)
          << "round " << round << " " << key.first.to_string() << " " << key.second.to_string();
    }
    for (const IndexKey& key : absent) EXPECT_TRUE(layout.index.find(key).empty()) << key.second.to_string();
  }
}

// A page's spare room is freed only when no other list shares the page,
// and its items stay as they were.
TEST(DocLayoutRecords, FittingAPageKeepsItsItemsAndLeavesSharedPagesAlone) {
  PageList pages;
  pages.resize(2);
  for (size_t p = 0; p < 2; ++p) {
    Page& page = pages.edit(p);
    // Far more room than the five items need, so that trimming shows in the capacity. The x of
    // each piece is its number, which lets the order be checked afterwards.
    page.items.reserve(64);
    for (int k = 0; k < 5; ++k) page.items.push_back(piece_of(0, 1, float(k), float(p)));
    page.footer_items.reserve(16);
    page.footer_items.push_back(Placed{Rule{{}, 1, 2, 3, 4}});
  }
  PageList other;
  // Takes page 1 alone, the end being excluded. `other` is not read again, but it has to stay
  // alive through both fit calls, as it is what makes the page shared.
  other.append(pages, 1, 2);
  const Page* shared = &pages[1];
  pages.fit(0);
  pages.fit(1);
  EXPECT_EQ(pages[0].items.capacity(), 5u);
  EXPECT_EQ(pages[0].footer_items.capacity(), 1u);
  ASSERT_EQ(pages[0].items.size(), 5u);
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(std::get<Lines>(pages[0].items[k].item).origin.x, float(k));
  EXPECT_EQ(std::get<Rule>(pages[0].footer_items[0].item).y1, 4.0f);
  // The same address shows that page 1 was not replaced by a trimmed copy either, which would have
  // ended the sharing.
  EXPECT_EQ(&pages[1], shared);
  EXPECT_EQ(pages[1].items.capacity(), 64u);
}

}  // namespace
}  // namespace brivel::layout::page
