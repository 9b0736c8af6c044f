// Boxes of blocks: stacking, spacing inside a box, floating objects that
// do not push the flow, and cutting a finished box to a height.

#include "layout/page/box.h"

#include "box_fixture.h"

#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivel::layout::page {
namespace {


std::vector<float> piece_tops(const BoxLayout& box) {
  std::vector<float> out;
  for (const Placed& p : box.items)
    if (const auto* l = std::get_if<Lines>(&p.item)) out.push_back(l->origin.y);
  return out;
}

TEST(LayoutBox, EmptyBlockList) {
  doc::Document d;
  test::CtxFor c(d);
  const BoxLayout box = layout_box(c.ctx, doc::StoryRef::part(3), {}, doc::Path{}, 200);
  EXPECT_TRUE(box.items.empty());
  EXPECT_EQ(box.height, 0.0f);
  EXPECT_EQ(box.float_bottom, 0.0f);
}

// Spacing in a box: only the later paragraph's contextual spacing counts.
TEST(LayoutBox, SpacingBetweenParagraphs) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    float before1, after1, before2;
    bool contextual1, contextual2;
    std::vector<float> tops;
    float height;
  };
  const Case cases[] = {
      {"plain", 0, 10, 6, false, false, {0, 36}, 56},
      {"second contextual takes both spaces away", 0, 10, 6, false, true, {0, 20}, 40},
      {"first contextual only keeps both", 0, 10, 6, true, false, {0, 36}, 56},
      {"space before of the first block stays", 8, 0, 0, false, false, {8, 28}, 48},
  };
  for (const Case& c : cases) {
    doc::Document d;
    doc::Paragraph a = test::line(), b = test::line();
    a.props.make_mut().space_before = c.before1;
    a.props.make_mut().space_after = c.after1;
    b.props.make_mut().space_before = c.before2;
    a.props.make_mut().contextual_spacing = c.contextual1;
    b.props.make_mut().contextual_spacing = c.contextual2;
    doc::BlockList blocks;
    blocks.push_back(doc::para_block(a));
    blocks.push_back(doc::para_block(b));
    test::CtxFor ctx(d);
    const BoxLayout box = layout_box(ctx.ctx, doc::StoryRef::part(3), blocks, doc::Path{5}, 300);
    EXPECT_EQ(piece_tops(box), c.tops) << c.name;
    EXPECT_FLOAT_EQ(box.height, c.height) << c.name;
    // Paths carry the prefix.
    const auto* first = std::get_if<Lines>(&box.items.front().item);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->path, (doc::Path{5, 0})) << c.name;
  }
}

// A floating picture in a box takes no part in the flow's height; a
// following paragraph stays where it would be without it and keeps clear
// of the picture's wrap area.
TEST(LayoutBox, FloatingObjectsDoNotPushTheFlow) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  doc::obj::Image pic;
  pic.w = 100;
  pic.h = 60;
  pic.float_.wrap = doc::Wrap::Square;
  pic.float_.h_rel = doc::Anchor::Column;
  pic.float_.v_rel = doc::Anchor::Paragraph;
  doc::Paragraph a = test::line("anchor");
  ASSERT_TRUE(a.insert_object(0, doc::InlineObject(pic), {}));
  doc::Paragraph b = test::line("following text that wraps beside the picture");
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(a));
  blocks.push_back(doc::para_block(b));
  test::CtxFor c(d);
  const BoxLayout box = layout_box(c.ctx, doc::StoryRef::part(3), blocks, doc::Path{}, 300);
  EXPECT_EQ(piece_tops(box), (std::vector<float>{0, 20}));
  const Lines* second = nullptr;
  for (const Placed& p : box.items)
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->path == doc::Path{1}) second = l;
  ASSERT_NE(second, nullptr);
  ASSERT_FALSE(second->layout->lines.empty());
  EXPECT_GE(second->layout->lines.front().left, 100.0f);
  bool has_picture = false;
  for (const Placed& p : box.items) has_picture = has_picture || (item_as<Picture>(p) != nullptr);
  EXPECT_TRUE(has_picture);
}

// A piece of `count` lines of `h` points from y = 0.
Placed piece(int count, float h) {
  auto laid = std::make_shared<para::ParaLayout>();
  for (int i = 0; i < count; ++i) {
    para::Line l;
    l.top = h * static_cast<float>(i);
    l.height = h;
    laid->lines.push_back(l);
  }
  return Placed{Lines{doc::Path{0}, doc::StoryRef::part(1), laid, 0, static_cast<uint32_t>(count), {0, 0}, 0}};
}

TEST(LayoutBox, FitBoxCutsToTheLimit) {
  doc::Border border;
  border.width = 1;
  border.style = doc::BorderStyle::Single;
  std::vector<Placed> items;
  items.push_back(piece(5, 20));                                      // lines end at 20, 40, ...
  items.push_back(Placed{Fill{{0, 10, 50, 100}, {}}});                // shortened
  items.push_back(Placed{Rule{border, 0, 30, 0, 90}});                // shortened
  items.push_back(Placed{Picture{"m", {}, {}, {}, {0, 70, 5, 5}, {}, 0}});  // starts below: dropped
  Placed later = piece(2, 20);
  later.translate(0, 60);
  items.push_back(std::move(later));                                  // first line ends at 80: dropped
  const std::vector<Placed> fit = fit_box(std::move(items), 50);
  ASSERT_EQ(fit.size(), 3u);
  EXPECT_EQ(std::get<Lines>(fit[0].item).end_line, 2u);  // 20 and 40 ≤ 50.5
  EXPECT_FLOAT_EQ(std::get<Fill>(fit[1].item).rect.h, 40.5f);
  EXPECT_FLOAT_EQ(std::get<Rule>(fit[2].item).y1, 50.5f);

  // A first line taller than the limit is kept.
  std::vector<Placed> tall;
  tall.push_back(piece(3, 80));
  const std::vector<Placed> kept = fit_box(std::move(tall), 50);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::get<Lines>(kept[0].item).end_line, 1u);
}

}  // namespace
}  // namespace brivel::layout::page
