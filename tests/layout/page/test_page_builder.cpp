#include "layout/page/page_builder.h"

#include "layout/page/layout_cache.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <utility>
#include <vector>

namespace brivel::layout::page {
namespace {

// A note of `count` lines of 12 pt in story part `id`.
NoteBox note_of(uint32_t id, int count) {
  auto laid = std::make_shared<para::ParaLayout>();
  for (int i = 0; i < count; ++i) {
    para::Line line;
    line.top = 12.0f * static_cast<float>(i);
    line.height = 12;
    laid->lines.push_back(line);
  }
  NoteBox box;
  box.note = id;
  box.height = 12.0f * static_cast<float>(count);
  box.items.push_back(Placed{Lines{doc::Path{0}, doc::StoryRef::part(id), laid, 0, static_cast<uint32_t>(count), {0, 0}, 0}});
  return box;
}

TEST(PageBuilder, NewPageGeometryCountersAndSeparators) {
  doc::SectionProps props;
  props.columns.count = 2;
  props.columns.separator = true;
  PageBuilder b(props);
  b.page_counter = MAX_PAGE_NUMBER - 1;
  b.new_page(0, 72);
  b.new_page(3, 72);
  ASSERT_EQ(b.pages.size(), 2u);
  EXPECT_EQ(b.pages[1].number, MAX_PAGE_NUMBER);
  EXPECT_EQ(b.page_counter, MAX_PAGE_NUMBER);
  const Page& page = b.pages[1];
  EXPECT_EQ(page.first_block, 3u);
  EXPECT_EQ(page.body, (geom::Rect{72, 72, 468, 648}));
  EXPECT_EQ(b.flow_bottom, b.bottom);
  ASSERT_EQ(b.first_flow, 1u);
  const Rule& r = std::get<Rule>(page.items[0].item);
  EXPECT_EQ(r.x0, 306);
  EXPECT_EQ(r.y0, 72);
  EXPECT_EQ(r.y1, 720);
  EXPECT_EQ(r.border.width, 0.5f);

  PageBuilder web(props);
  web.endless = true;
  web.new_page(0, 18);
  EXPECT_TRUE(web.pages[0].items.empty());
  EXPECT_EQ(std::bit_cast<uint32_t>(web.pages[0].h), 0x7E7FFFFFu);
  EXPECT_EQ(web.bottom, ENDLESS_BOTTOM);
}

// Columns wider than the text area shrink into it with the spaces
// between them in proportion: three 200 pt columns 200 pt apart on A4 are
// as wide as their spaces; columns that fit stay as they are.
TEST(PageBuilder, ColumnsAndSpacesShrinkTogether) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> columns;  // (width, space after)
    std::vector<doc::ColumnBox> want;
  };
  const float body = 595.3f - 144;
  const float third = body / 5;
  const float half = body / 718 * 350;
  const Case cases[] = {
      {"gaps as wide as columns", {{200, 200}, {200, 200}, {200, 0}},
       {{0, third}, {2 * third, third}, {4 * third, third}}},
      {"wide columns, narrow gap", {{350, 18}, {350, 0}}, {{0, half}, {half + body / 718 * 18, half}}},
      {"columns that fit", {{100, 20}, {100, 0}}, {{0, 100}, {120, 100}}},
  };
  for (const Case& c : cases) {
    doc::SectionProps s;
    s.page_w = 595.3f;
    s.columns.count = static_cast<uint32_t>(c.columns.size());
    s.columns.widths = c.columns;
    const std::vector<doc::ColumnBox> boxes = page_columns(s);
    ASSERT_EQ(boxes.size(), c.want.size()) << c.name;
    for (size_t k = 0; k < boxes.size(); ++k) {
      EXPECT_NEAR(boxes[k].x, c.want[k].x, 0.01f) << c.name << ", column " << k;
      EXPECT_NEAR(boxes[k].width, c.want[k].width, 0.01f) << c.name << ", column " << k;
    }
  }
}

TEST(PageBuilder, VerticalAlignmentMovesContentOnly) {
  doc::SectionProps props;
  props.valign = doc::VAlign::Center;
  props.columns.count = 2;
  props.columns.separator = true;
  PageBuilder b(props);
  b.new_page(0, 72);
  b.pages.edit(0).items.push_back(Placed{Fill{{72, 72, 10, 10}, {}}});
  b.cursor = b.bottom - 100;  // 100 pt free
  b.apply_valign();
  EXPECT_EQ(std::get<Fill>(b.pages[0].items[1].item).rect.y, 122);
  EXPECT_EQ(std::get<Rule>(b.pages[0].items[0].item).y0, 72);
}

TEST(PageBuilder, NotesThatFitStackAboveTheBottom) {
  doc::SectionProps props;
  PageBuilder b(props);
  b.new_page(0, 72);
  for (uint32_t id : {1, 2, 3}) b.notes.push_back(note_of(id, 1));
  b.flow_bottom = b.bottom - b.note_area_height();
  b.flush_notes();
  const auto& items = b.pages[0].items;
  ASSERT_EQ(items.size(), 4u);
  const float area_top = 720 - 48;
  const Rule& sep = std::get<Rule>(items[0].item);
  EXPECT_EQ(sep.y0, area_top + 6);
  EXPECT_EQ(sep.x1 - sep.x0, 144);
  EXPECT_EQ(std::get<Lines>(items[1].item).origin.y, area_top + 12);
  EXPECT_EQ(std::get<Lines>(items[3].item).origin.y, 708);
  EXPECT_TRUE(b.carry.empty());
}

TEST(PageBuilder, LongNoteSplitsWithNoticeAndContinues) {
  doc::SectionProps props;
  PageBuilder b(props);
  b.seps.notice = std::make_shared<const NoteSep>(NoteSep{{Placed{Fill{{0, 0, 50, 10}, {}}}}, 10});
  b.new_page(0, 72);
  b.cursor = 600;
  // A body line ending at 600.
  const auto body_layout = std::get<Lines>(note_of(9, 1).items[0].item).layout;
  b.pages.edit(0).items.push_back(Placed{Lines{doc::Path{0}, doc::StoryRef::body(), body_layout, 0, 1, {72, 588}, 0}});
  b.flow_bottom = 600;
  b.notes.push_back(note_of(7, 20));  // 240 pt, the room is 120
  b.flush_notes();
  ASSERT_EQ(b.carry.size(), 1u);
  const NoteBox& tail = b.carry[0];
  EXPECT_EQ(tail.cont, 1);
  // Room 720 − 612 = 108, less the 10 pt notice: 8 lines stay (96 pt).
  EXPECT_EQ(tail.height, 240 - 96);
  EXPECT_EQ(std::get<Lines>(tail.items[0].item).first_line, 8u);
  EXPECT_EQ(std::get<Lines>(tail.items[0].item).origin.y, 0);
  const auto& items = b.pages[0].items;
  // Body line, separator rule, head, notice.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(std::get<Fill>(items[3].item).rect.y, 612 + 96);

  b.new_page(1, 72);
  ASSERT_EQ(b.notes.size(), 1u);
  EXPECT_EQ(b.flow_bottom, 720 - (12 + 144));
  b.flush_notes();
  const Rule& cont = std::get<Rule>(b.pages[1].items[0].item);
  EXPECT_EQ(cont.x1 - cont.x0, 468);  // the full-width continuation separator
}

TEST(NoteBox, CutsAndSplits) {
  NoteBox one = note_of(4, 1);
  EXPECT_TRUE(one.cuts().empty());
  NoteBox three = note_of(4, 3);
  EXPECT_EQ(three.cuts(), (std::vector<float>{12, 24}));
  // A table cell across the second line bottom blocks that cut.
  three.items.push_back(Placed{Cell{{}, doc::StoryRef::part(4), {0, 20, 10, 10}, 0, 0, false}});
  EXPECT_EQ(three.cuts(), (std::vector<float>{12}));
  auto [head, tail] = std::move(three).split(12);
  EXPECT_EQ(head.height, 12);
  EXPECT_EQ(tail.height, 24);
  EXPECT_EQ(std::get<Cell>(tail.items[1].item).rect.y, 8);
}

TEST(PageBuilder, SnapshotCopiesNoPages) {
  doc::SectionProps props;
  PageBuilder b(props);
  b.new_page(0, 72);
  b.pages.edit(0).items.push_back(Placed{Fill{}});
  Ctx ctx;
  const Snap snap = Snap::take(b, ctx);
  EXPECT_TRUE(snap.builder.pages.empty());
  EXPECT_EQ(snap.pages, 1u);
  EXPECT_EQ(snap.items, 1u);
  EXPECT_EQ(b.pages.size(), 1u);
}

// Rewinding drops the pages added since the snapshot and, on the page it
// was taken on, the items added at either end; the builder's fields and
// the context's running values (the text-box chains split since among
// them) come back, nothing else changes.
TEST(PageBuilder, RewindCutsPagesItemsAndFrontCounts) {
  doc::SectionProps props;
  PageBuilder b(props);
  b.new_page(0, 72);
  const auto fill = [](float x) { return Placed{Fill{{x, 0, 1, 1}, {}}}; };
  b.pages.edit(0).items.push_back(fill(1));
  b.pages.edit(0).items.insert(b.pages.edit(0).items.begin(), fill(0));
  b.page_marks.back() = 1;
  b.cursor = 100;
  Ctx ctx;
  ctx.fields.page = 1;
  ctx.equation_number = 3;
  // A text-box chain split before the snapshot.
  ctx.chains.built = true;
  ctx.chains.laid[0] = {{fill(7)}};
  const Snap snap = Snap::take(b, ctx);
  const std::vector<Placed> before = b.pages[0].items;

  // A paragraph's behind-text item goes in front, its piece at the end; it
  // runs onto a second page.
  b.pages.edit(0).items.insert(b.pages.edit(0).items.begin(), fill(-1));
  b.page_marks.back() += 1;
  b.pages.edit(0).items.push_back(fill(2));
  b.cursor = 700;
  b.new_page(5, 72);
  b.pages.edit(1).items.push_back(fill(3));
  ctx.fields.page = 2;
  ctx.equation_number = 9;
  ctx.laid_out = 4;
  // And one split since: placed again, it must be split again.
  ctx.chains.laid[1] = {{fill(8)}, {}};

  snap.rewind(b, ctx);
  ASSERT_EQ(b.pages.size(), 1u);
  ASSERT_EQ(b.page_marks, (std::vector<size_t>{1}));
  ASSERT_EQ(b.pages[0].items.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(std::get<Fill>(b.pages[0].items[i].item).rect, std::get<Fill>(before[i].item).rect) << i;
  EXPECT_EQ(b.cursor, 100);
  EXPECT_EQ(b.page_counter, 1u);
  EXPECT_EQ(ctx.fields.page, 1u);
  EXPECT_EQ(ctx.equation_number, 3u);
  ASSERT_EQ(ctx.chains.laid.size(), 1u);
  ASSERT_TRUE(ctx.chains.laid.contains(0));
  EXPECT_EQ(std::get<Fill>(ctx.chains.laid.at(0).at(0).at(0).item).rect.x, 7);
  EXPECT_TRUE(ctx.chains.built);
  // The count of layouts made is not a value of the page being rewound.
  EXPECT_EQ(ctx.laid_out, 4u);
}

}  // namespace
}  // namespace brivel::layout::page
