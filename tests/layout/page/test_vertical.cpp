// Sections of vertical text: the turned page setup they are laid out on,
// and finished pages turned back onto the real page.
//
// This source compiles alone: vertical.h's namespace `page::vertical` and
// caret.h's function `page::vertical` cannot be seen together, and other
// sources of this folder include caret.h.

#include "layout/page/vertical.h"

#include "box_fixture.h"

#include "doc/section/section_props.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brivel::layout::page {
namespace {

doc::Border border_of(float width) {
  doc::Border b;
  b.style = doc::BorderStyle::Single;
  b.width = width;
  return b;
}

TEST(TurnedSetup, MarginsAndPageBordersComeFromTheSidesTheyLandOn) {
  doc::SectionProps s;
  s.page_w = 600;
  s.page_h = 800;
  s.margin_top = 10;
  s.margin_left = 20;
  s.margin_bottom = 30;
  s.margin_right = 40;
  s.gutter = 5;
  s.page_borders = doc::Borders{border_of(1), border_of(2), border_of(3), border_of(4)};
  struct Case {
    doc::TextDirection direction;
    float top, left, bottom, right;
    // Widths of the turned top, left, bottom and right borders.
    float borders[4];
  };
  const Case cases[] = {
      // The turned top edge is the real right edge, the turned left edge
      // the real top (the text top below the header: 50).
      {doc::TextDirection::Down, 40, 50, 25, 30, {4, 1, 2, 3}},
      {doc::TextDirection::Up, 25, 30, 40, 50, {2, 3, 4, 1}},
      {doc::TextDirection::Horizontal, 10, 20, 30, 40, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    s.text_direction = c.direction;
    const doc::SectionProps t = vertical::unturned_sect(s, 50);
    const int d = static_cast<int>(c.direction);
    EXPECT_EQ(t.page_w, 800) << d;
    EXPECT_EQ(t.page_h, 600) << d;
    EXPECT_EQ(t.gutter, 0) << d;
    EXPECT_EQ(t.margin_top, c.top) << d;
    EXPECT_EQ(t.margin_left, c.left) << d;
    EXPECT_EQ(t.margin_bottom, c.bottom) << d;
    EXPECT_EQ(t.margin_right, c.right) << d;
    ASSERT_TRUE(t.page_borders) << d;
    EXPECT_EQ(t.page_borders->top->width, c.borders[0]) << d;
    EXPECT_EQ(t.page_borders->left->width, c.borders[1]) << d;
    EXPECT_EQ(t.page_borders->bottom->width, c.borders[2]) << d;
    EXPECT_EQ(t.page_borders->right->width, c.borders[3]) << d;
  }
}

std::shared_ptr<para::ParaLayout> two_lines() {
  auto laid = std::make_shared<para::ParaLayout>();
  for (int i = 0; i < 2; ++i) {
    para::Line line;
    line.top = 20.0f * static_cast<float>(i);
    line.height = 20;
    line.set_xs({0, 80});
    laid->lines.push_back(line);
  }
  return laid;
}

Placed piece_at(doc::StoryRef story, float x, float y) {
  return Placed{Lines{doc::Path{0}, story, two_lines(), 0, 2, {x, y}, 0}};
}

Placed text_box_at(uint32_t story, const geom::Rect& rect) {
  Object o;
  o.rect = rect;
  o.text_box = true;
  o.text_box_story = story;
  o.wrap = ObjectWrap::InFront;
  return Placed{o};
}

// A 600 × 800 page laid out turned (800 × 600) with one item of each kind.
Page turned_page() {
  Page page;
  page.w = 800;
  page.h = 600;
  page.body = {72, 72, 656, 456};
  page.items.push_back(piece_at(doc::StoryRef::body(), 72, 72));
  page.items.push_back(Placed{Picture{"p.png", doc::Path{0}, doc::StoryRef::body(), {}, {250, 175, 100, 50}, {}, 0}});
  page.items.push_back(Placed{Fill{{10, 20, 30, 40}, {}}});
  page.items.push_back(Placed{Rule{{}, 72, 72, 728, 72}});
  // Two linked boxes showing story 7, each with its share of the text.
  page.items.push_back(text_box_at(7, {100, 300, 200, 100}));
  page.items.push_back(piece_at(doc::StoryRef::part(7), 107.2f, 303.6f));
  page.items.push_back(text_box_at(7, {400, 300, 200, 100}));
  page.items.push_back(piece_at(doc::StoryRef::part(7), 407.2f, 303.6f));
  return page;
}

TEST(TurnPage, TextTurnsObjectsMoveUprightAndBoxesCarryTheirText) {
  doc::SectionProps real;
  real.page_w = 600;
  real.page_h = 800;
  Page page = turned_page();
  vertical::turn_page(page, 1, real);
  EXPECT_EQ(page.w, 600);
  EXPECT_EQ(page.h, 800);
  EXPECT_EQ(page.body, (geom::Rect{72, 72, 456, 656}));
  const auto& items = page.items;
  // A line starting at (72, 72) of the turned frame.
  const Lines& line = std::get<Lines>(items[0].item);
  EXPECT_EQ(line.origin, (geom::Point{528, 72}));
  EXPECT_EQ(line.turn, 1);
  // A 100 × 50 picture centred at (300, 200): centred at (400, 300), upright.
  const Picture& picture = *item_as<Picture>(items[1]);
  EXPECT_EQ(picture.rect, (geom::Rect{350, 275, 100, 50}));
  EXPECT_EQ(std::get<Fill>(items[2].item).rect, (geom::Rect{540, 10, 40, 30}));
  const Rule& rule = std::get<Rule>(items[3].item);
  EXPECT_EQ((geom::Point{rule.x0, rule.y0}), (geom::Point{528, 72}));
  EXPECT_EQ((geom::Point{rule.x1, rule.y1}), (geom::Point{528, 728}));
  // The boxes keep their size; each one's text moves with it, upright.
  const Object& first = *item_as<Object>(items[4]);
  EXPECT_EQ(first.rect, (geom::Rect{150, 150, 200, 100}));
  const Lines& first_text = std::get<Lines>(items[5].item);
  EXPECT_FLOAT_EQ(first_text.origin.x, 157.2f);
  EXPECT_FLOAT_EQ(first_text.origin.y, 153.6f);
  EXPECT_EQ(first_text.turn, 0);
  const Object& second = *item_as<Object>(items[6]);
  EXPECT_EQ(second.rect, (geom::Rect{150, 450, 200, 100}));
  const Lines& second_text = std::get<Lines>(items[7].item);
  EXPECT_FLOAT_EQ(second_text.origin.x, 157.2f);
  EXPECT_FLOAT_EQ(second_text.origin.y, 453.6f);

  // Upwards: (x, y) lands on (y, H − x).
  Page up = turned_page();
  vertical::turn_page(up, 2, real);
  EXPECT_EQ(std::get<Lines>(up.items[0].item).origin, (geom::Point{72, 728}));
  EXPECT_EQ(std::get<Lines>(up.items[0].item).turn, 2);
  EXPECT_EQ(item_as<Picture>(up.items[1])->rect, (geom::Rect{150, 475, 100, 50}));
  EXPECT_EQ(up.body, (geom::Rect{72, 72, 456, 656}));

  // Upright sections are left as they are.
  Page upright = turned_page();
  vertical::turn_page(upright, 0, real);
  EXPECT_EQ(upright.w, 800);
  EXPECT_EQ(std::get<Lines>(upright.items[0].item).origin, (geom::Point{72, 72}));
  EXPECT_EQ(std::get<Lines>(upright.items[0].item).turn, 0);
}

doc::Document sections_doc(std::vector<doc::TextDirection> directions, doc::SectionStart start) {
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < directions.size(); ++i) {
    doc::SectionProps s;
    s.page_w = 600;
    s.page_h = 800;
    s.text_direction = directions[i];
    s.start = start;
    d.body.push_back(doc::para_block(test::line("first")));
    doc::Paragraph last = test::line("second");
    if (i + 1 < directions.size()) last.section = s;
    else d.last_section = s;
    d.body.push_back(doc::para_block(std::move(last)));
  }
  return d;
}

TEST(VerticalSections, AreLaidOutOnTurnedPages) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  using TD = doc::TextDirection;
  const DocLayout laid = test::lay_out(sections_doc({TD::Down, TD::Up, TD::Horizontal}, doc::SectionStart::NextPage));
  ASSERT_EQ(laid.pages.size(), 3u);
  struct Expected {
    uint8_t turn;
    geom::Point first, second;
  };
  // Lines follow each other leftwards (down) or rightwards (up) from the
  // text top; the upright section is untouched.
  const Expected expected[] = {{1, {528, 72}, {508, 72}}, {2, {72, 728}, {92, 728}}, {0, {72, 72}, {72, 92}}};
  for (size_t p = 0; p < 3; ++p) {
    const Page& page = laid.pages[p];
    EXPECT_EQ(page.w, 600) << p;
    EXPECT_EQ(page.h, 800) << p;
    EXPECT_EQ(page.body, (geom::Rect{72, 72, 456, 656})) << p;
    std::vector<const Lines*> lines;
    for (const Placed& item : page.items)
      if (const auto* l = std::get_if<Lines>(&item.item)) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u) << p;
    EXPECT_EQ(lines[0]->turn, expected[p].turn) << p;
    EXPECT_EQ(lines[0]->origin, expected[p].first) << p;
    EXPECT_EQ(lines[1]->origin, expected[p].second) << p;
  }
  // A continuous section of another direction still starts a page; of the
  // same direction it goes on on the page.
  EXPECT_EQ(test::lay_out(sections_doc({TD::Down, TD::Horizontal}, doc::SectionStart::Continuous)).pages.size(), 2u);
  EXPECT_EQ(test::lay_out(sections_doc({TD::Down, TD::Down}, doc::SectionStart::Continuous)).pages.size(), 1u);
}

}  // namespace
}  // namespace brivel::layout::page
