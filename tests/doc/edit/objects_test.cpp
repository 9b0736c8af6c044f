// Document-wide object walks: the box budget, changing selected objects,
// reading order through text boxes, shape ids and reachable stories.
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "object_builders.h"

#include <gtest/gtest.h>

#include <climits>

namespace brivel::doc {
namespace {

using testing::group;
using testing::image;
using testing::note_ref;
using testing::objects_para;
using testing::P;
using testing::shape;
using testing::table_of;

// --- BoxBudget

struct BudgetStep {
  enum Op { Enter, Leave } op;
  uint32_t id;
  bool accepted;
  size_t open;
  size_t nested;
  size_t total;
};

TEST(BoxBudget, EnterAndLeave) {
  const BudgetStep steps[] = {
      {BudgetStep::Enter, 1, true, 1, 0, 1},   // an empty budget accepts
      {BudgetStep::Enter, 1, false, 1, 0, 1},  // the same box while open
      {BudgetStep::Enter, 2, true, 2, 1, 2},
      {BudgetStep::Enter, 3, true, 3, 2, 3},
      {BudgetStep::Enter, 4, true, 4, 3, 4},
      {BudgetStep::Enter, 5, false, 4, 3, 4},  // a fifth open box
      {BudgetStep::Enter, 2, false, 4, 3, 4},  // open further out
      {BudgetStep::Leave, 0, true, 3, 3, 4},
      {BudgetStep::Enter, 4, true, 4, 4, 5},   // left, so it may come back
      {BudgetStep::Leave, 0, true, 3, 4, 5},
      {BudgetStep::Leave, 0, true, 2, 4, 5},
      {BudgetStep::Leave, 0, true, 1, 4, 5},
      {BudgetStep::Leave, 0, true, 0, 4, 5},
      {BudgetStep::Enter, 1, true, 1, 0, 6},  // a new outermost box resets nested
  };
  BoxBudget budget;
  for (size_t k = 0; k < std::size(steps); ++k) {
    const BudgetStep& s = steps[k];
    if (s.op == BudgetStep::Enter) {
      EXPECT_EQ(budget.enter(s.id), s.accepted) << "step " << k;
    } else {
      budget.stack.pop_back();
    }
    EXPECT_EQ(budget.stack.size(), s.open) << "step " << k;
    EXPECT_EQ(budget.nested, s.nested) << "step " << k;
    EXPECT_EQ(budget.total, s.total) << "step " << k;
  }
}

TEST(BoxBudget, SixtyFourNestedEntriesPerOutermostBox) {
  BoxBudget budget;
  ASSERT_TRUE(budget.enter(1000));
  for (uint32_t k = 0; k < 64; ++k) {
    ASSERT_TRUE(budget.enter(k)) << k;
    budget.stack.pop_back();
  }
  EXPECT_EQ(budget.nested, 64u);
  // Refused at any depth, whatever the id.
  EXPECT_FALSE(budget.enter(64));
  EXPECT_FALSE(budget.enter(1));
  EXPECT_EQ(budget.total, 65u);
  EXPECT_EQ(budget.stack, std::vector<uint32_t>{1000});

  budget.stack.pop_back();
  EXPECT_TRUE(budget.enter(2000));
  EXPECT_EQ(budget.nested, 0u);
  EXPECT_TRUE(budget.enter(1));
  EXPECT_EQ(budget.nested, 1u);
}

// --- Document::objects_mut

// Body: [paragraph with an image, a table whose cell holds a plain
// paragraph and a paragraph with a group holding an image, a plain
// paragraph]; part 1 (header) holds an image.
Document objects_sample() {
  Document d;
  d.body = {objects_para({image("a"), shape(std::nullopt)}),
            table_of({P().t("plain").block(), objects_para({group({image("in group")})})}),
            P().t("no objects").block()};
  EXPECT_TRUE(d.add_part(PartKind::Header, {objects_para({image("h")})}));
  return d;
}

std::vector<const Paragraph*> all_paras(const Document& d) {
  std::vector<const Paragraph*> out;
  for (StoryRef s : d.story_refs()) {
    for (const Path& p : d.para_paths(s)) out.push_back(d.para(s, p));
  }
  return out;
}

std::vector<uint64_t> stamps(const Document& d) {
  std::vector<uint64_t> out;
  for (const Paragraph* p : all_paras(d)) out.push_back(p->rev);
  return out;
}

TEST(ObjectsMut, SelectingNothingChangesNothing) {
  Document d = objects_sample();
  const Document before = d;
  std::vector<uint64_t> revs = stamps(d);
  int changes = 0;
  d.objects_mut([](const InlineObject&) { return false; }, [&](InlineObject&) { ++changes; });
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(d, before);
  EXPECT_EQ(stamps(d), revs);
  for (size_t k = 0; k < d.body.size(); ++k) EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[k], before.body[k])) << k;
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.parts.at(1).blocks[0], before.parts.at(1).blocks[0]));
}

TEST(ObjectsMut, ChangesSelectedObjectsAndStampsTheirParagraphs) {
  Document d = objects_sample();
  const Document before = d;
  std::vector<uint64_t> revs = stamps(d);
  std::vector<std::string> seen;
  d.objects_mut(
      [](const InlineObject& o) { return o.is<InlineObject::Image>() || o.is<InlineObject::Group>(); },
      [&](InlineObject& o) {
        if (auto* i = o.as<InlineObject::Image>()) {
          seen.push_back(i->media);
          i->media += "!";
        } else {
          seen.push_back("group");
        }
      });
  // Body first, then parts; a group's members are not offered.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "group", "h"}));
  EXPECT_EQ(d.body[0]->para()->objects[0].as<InlineObject::Image>()->media, "a!");
  EXPECT_EQ(d.parts.at(1).blocks[0]->para()->objects[0].as<InlineObject::Image>()->media, "h!");
  const auto& inner = d.body[1]->table()->rows[0].cells[0].blocks[1]->para()->objects[0];
  EXPECT_EQ(inner.as<InlineObject::Group>()->children[0].obj->as<InlineObject::Image>()->media, "in group");

  // Stamps: new for the three paragraphs that held a selected object only.
  std::vector<uint64_t> now = stamps(d);
  ASSERT_EQ(now.size(), revs.size());
  const bool renewed[] = {true, false, true, false, true};  // a, plain, group, no objects, header
  for (size_t k = 0; k < now.size(); ++k) EXPECT_EQ(now[k] != revs[k], renewed[k]) << k;

  // The block without a selected object stays shared; the cell's plain
  // paragraph is unshared on the way but keeps its content.
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.body[0], before.body[0]));
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.body[1], before.body[1]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[2], before.body[2]));
  EXPECT_EQ(d.body[1]->table()->rows[0].cells[0].blocks[0]->para()->text, "plain");
  // The snapshot taken before never sees the change.
  EXPECT_EQ(before.body[0]->para()->objects[0].as<InlineObject::Image>()->media, "a");
}

// --- walks in reading order

// A label for each visited object: an image's name, "shape", "group" or "note".
std::string label(const InlineObject& o) {
  if (auto* i = o.as<InlineObject::Image>()) return i->media;
  if (o.is<InlineObject::Shape>()) return "shape";
  if (o.is<InlineObject::Group>()) return "group";
  return "note";
}

std::vector<std::pair<size_t, std::string>> reading_order(const Document& d, bool enter = true) {
  std::vector<std::pair<size_t, std::string>> out;
  d.objects_in_reading_order_by_block([&](size_t b, const Paragraph& p, size_t j) {
    out.emplace_back(b, label(p.objects[j]));
    return enter;
  });
  return out;
}

using Visits = std::vector<std::pair<size_t, std::string>>;

TEST(ReadingOrder, BoxesAreWalkedWhereTheirShapeStands) {
  Document d;
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image("box 1")})}));
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image("box 2")})}));
  ASSERT_TRUE(d.add_part(PartKind::Header, {objects_para({image("header 3")})}));
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image("box 4")})}));
  d.body = {
      objects_para({shape(1), note_ref(9)}),
      table_of({objects_para({group({shape(4), image("member"), shape(2)})})}),
      objects_para({shape(3), shape(77), image("last")}),  // a header and a missing part
  };
  EXPECT_EQ(reading_order(d), (Visits{{0, "shape"},
                                      {0, "box 1"},
                                      {0, "note"},
                                      {1, "group"},
                                      {1, "box 4"},
                                      {1, "box 2"},
                                      {2, "shape"},
                                      {2, "shape"},
                                      {2, "last"}}));
  // Declining to enter leaves the boxes out.
  EXPECT_EQ(reading_order(d, false), (Visits{{0, "shape"},
                                             {0, "note"},
                                             {1, "group"},
                                             {2, "shape"},
                                             {2, "shape"},
                                             {2, "last"}}));
}

TEST(ReadingOrder, ABoxHoldingItselfIsEnteredOnce) {
  Document d;
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image("inside"), shape(1)})}));
  d.body = {objects_para({shape(1)})};
  EXPECT_EQ(reading_order(d), (Visits{{0, "shape"}, {0, "inside"}, {0, "shape"}}));
}

TEST(ReadingOrder, FiveNestedBoxesAreWalkedFourDeep) {
  Document d;
  // Box k holds its label and a shape leading to box k + 1.
  for (uint32_t k = 1; k <= 5; ++k) {
    ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image("box " + std::to_string(k)), shape(k + 1)})}));
  }
  d.body = {objects_para({shape(1)}), objects_para({shape(5)})};
  EXPECT_EQ(reading_order(d), (Visits{{0, "shape"},
                                      {0, "box 1"},
                                      {0, "shape"},
                                      {0, "box 2"},
                                      {0, "shape"},
                                      {0, "box 3"},
                                      {0, "shape"},
                                      {0, "box 4"},
                                      {0, "shape"},
                                      // the same budget lets a new outermost box in
                                      {1, "shape"},
                                      {1, "box 5"},
                                      {1, "shape"}}));
}

TEST(ReadingOrder, SixtyFourBoxesInsideOneOutermostBox) {
  Document d;
  // Part 1 holds 65 shapes, each leading to a box of its own (parts 2..66).
  std::vector<InlineObject> shapes;
  for (uint32_t k = 2; k <= 66; ++k) shapes.push_back(shape(k));
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para(std::move(shapes))}));
  for (uint32_t k = 2; k <= 66; ++k) {
    ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({image(std::to_string(k))})}));
  }
  d.body = {objects_para({shape(1)}), objects_para({shape(66)})};
  std::vector<std::string> boxes;
  d.objects_in_reading_order_by_block([&](size_t b, const Paragraph& p, size_t j) {
    if (auto* i = p.objects[j].as<InlineObject::Image>()) boxes.push_back(std::to_string(b) + ":" + i->media);
    return true;
  });
  ASSERT_EQ(boxes.size(), 65u);
  EXPECT_EQ(boxes[63], "0:65");
  EXPECT_EQ(boxes[64], "1:66");  // the 65th box, reached again from a new outermost box
}

// --- Document::next_shape_id

TEST(NextShapeId, AboveTheHighestInUse) {
  struct Case {
    const char* name;
    std::function<void(Document&)> build;
    uint32_t expected;
  };
  const Case cases[] = {
      {"no shapes", [](Document&) {}, 1},
      {"shapes without ids", [](Document& d) { d.body = {objects_para({shape(std::nullopt), group({shape(1)})})}; },
       1},
      {"group member in a table cell of a header",
       [](Document& d) {
         d.body = {objects_para({shape(std::nullopt, 3)})};
         ASSERT_TRUE(d.add_part(PartKind::Header,
                                {table_of({objects_para({group({image("x"), shape(std::nullopt, 7)})})})}));
       },
       8},
      {"the highest of several",
       [](Document& d) {
         d.body = {objects_para({shape(std::nullopt, 12), shape(std::nullopt, 5)})};
         ASSERT_TRUE(d.add_part(PartKind::Footnote, {objects_para({shape(std::nullopt, 9)})}));
       },
       13},
      {"a member of a member group is not looked at",
       [](Document& d) {
         d.body = {objects_para({group({group({shape(std::nullopt, 40)}), shape(std::nullopt, 2)})})};
       },
       3},
      {"one below the largest id",
       [](Document& d) { d.body = {objects_para({shape(std::nullopt, UINT32_MAX - 1)})}; }, UINT32_MAX},
  };
  for (const Case& c : cases) {
    Document d;
    c.build(d);
    auto id = d.next_shape_id();
    ASSERT_TRUE(id) << c.name;
    EXPECT_EQ(*id, c.expected) << c.name;
  }
}

TEST(NextShapeId, FailsWhenTheLargestIdIsInUse) {
  Document d;
  d.body = {objects_para({group({shape(std::nullopt, UINT32_MAX)})})};
  auto id = d.next_shape_id();
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().to_string(), "no shape id is left");
}

// --- Document::reachable and counted_stories

Document::Follow boxes_only() {
  return [](const InlineObject& o) {
    std::vector<std::pair<uint32_t, std::vector<PartKind>>> out;
    for (uint32_t box : o.text_boxes()) out.push_back({box, {PartKind::TextBox}});
    if (auto* n = o.as<InlineObject::NoteRef>()) out.push_back({n->id, {PartKind::TextBox}});
    return out;
  };
}

TEST(Reachable, FollowsOnlyTheKindsAllowed) {
  Document d;
  ASSERT_TRUE(d.add_part(PartKind::Footnote, {objects_para({shape(3)})}));  // 1
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({shape(4), shape(2)})}));  // 2
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {P().t("from the note").block()}));      // 3
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({shape(2)})}));           // 4, back to 2
  d.body = {objects_para({note_ref(1), shape(2), shape(99)})};
  // The note is a footnote, which the follow function does not allow.
  EXPECT_EQ(d.reachable({StoryRef::body()}, boxes_only()),
            (std::vector<StoryRef>{StoryRef::body(), StoryRef::part(2), StoryRef::part(4)}));
  // Breadth first from several starts, each story once.
  EXPECT_EQ(d.reachable({StoryRef::part(1), StoryRef::part(4)}, boxes_only()),
            (std::vector<StoryRef>{StoryRef::part(1), StoryRef::part(4), StoryRef::part(3), StoryRef::part(2)}));
  // A start that does not exist is kept and leads nowhere.
  EXPECT_EQ(d.reachable({StoryRef::part(50)}, boxes_only()), (std::vector<StoryRef>{StoryRef::part(50)}));
}

TEST(CountedStories, BodyNotesAndBoxesReachedFromIt) {
  Document d;
  ASSERT_TRUE(d.add_part(PartKind::Header, {objects_para({note_ref(4), shape(6)})}));  // 1
  ASSERT_TRUE(d.add_part(PartKind::Comment, {objects_para({note_ref(4)})}));           // 2
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {objects_para({note_ref(4)})}));           // 3
  ASSERT_TRUE(d.add_part(PartKind::Footnote, {P().t("in a box").block()}));            // 4
  ASSERT_TRUE(d.add_part(PartKind::Endnote, {objects_para({shape(3)})}));              // 5
  ASSERT_TRUE(d.add_part(PartKind::TextBox, {P().t("only in the header").block()}));   // 6
  d.body = {objects_para({group({shape(3)}), note_ref(5, NoteKind::Endnote), note_ref(1)})};
  // The note inside the box comes after the box; the header, the comment,
  // the box only the header refers to and a noteRef to a header are left out.
  EXPECT_EQ(d.counted_stories(),
            (std::vector<StoryRef>{StoryRef::body(), StoryRef::part(3), StoryRef::part(5), StoryRef::part(4)}));
}

}  // namespace
}  // namespace brivel::doc
