// Headers and footers: where the body starts and ends, which story each
// page shows, their page fields, mirrored pages and page borders.

#include "layout/page/headers.h"

#include "box_fixture.h"

#include "layout/page/box.h"
#include "layout/page/decor.h"

#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {


float first_body_line(const Page& page) {
  for (const Placed& p : page.items)
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->story.is_body()) return l->origin.y;
  return -1;
}

TEST(Headers, BodyTopAndFootTop) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  const uint32_t header = *d.add_part(doc::PartKind::Header, test::line_blocks(2));
  const uint32_t footer = *d.add_part(doc::PartKind::Footer, test::line_blocks(3));
  test::CtxFor c(d);
  doc::SectionProps p;  // top margin 72, header and footer distances 36
  EXPECT_FLOAT_EQ(body_top_for(c.ctx, p, std::nullopt), 72);
  EXPECT_FLOAT_EQ(body_top_for(c.ctx, p, header), 76);  // 36 + 40
  EXPECT_FLOAT_EQ(body_top_for(c.ctx, p, 999), 72);     // names no part
  EXPECT_FLOAT_EQ(foot_top_for(c.ctx, p, footer), 792 - 36 - 60);
  EXPECT_EQ(foot_top_for(c.ctx, p, std::nullopt), std::numeric_limits<float>::max());

  // In a whole layout the body starts there and the header stands at 36.
  d.last_section.headers.default_ = header;
  d.body = test::line_blocks(1);
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  EXPECT_FLOAT_EQ(first_body_line(l.pages[0]), 76);
  ASSERT_FALSE(l.pages[0].header_items.empty());
  EXPECT_FLOAT_EQ(std::get<Lines>(l.pages[0].header_items.front().item).origin.y, 36);
  EXPECT_FLOAT_EQ(std::get<Lines>(l.pages[0].header_items.front().item).origin.x, 72);
}

// A header or footer taller than its share of the page leaves the body a
// fifth of the height between the header's distance from the top edge and
// the footer's from the bottom edge (the margins standing in for a story
// the page does not show); the header reaches at most four fifths down and
// is cut off there.
TEST(Headers, TallStoriesLeaveTheBodyRoom) {
  constexpr float MAX = std::numeric_limits<float>::max();
  struct Case {
    const char* name;
    float margin_top;
    bool header;
    float reach;
    bool footer;
    float foot_top;
    float top, foot, least;  // expected
  };
  constexpr float LOWEST = std::numeric_limits<float>::lowest();
  // The body reaches at least a fifth of the height below its top, bottom
  // margin or not, but never below the footer's distance (or the bottom
  // margin without a footer).
  const Case cases[] = {
      {"no header or footer", 72, false, 72, false, MAX, 72, MAX, LOWEST},
      {"a short header and footer", 72, true, 76, true, 700, 76, 700, 220},
      // 36 down to 720: at most 36 + 0.8 × 684.
      {"a tall header", 72, true, 2000, false, MAX, 583.2f, MAX, 720},
      // 72 down to 756: the body keeps 0.2 × 684 below the top margin.
      {"a tall footer", 72, false, 72, true, -500, 72, 208.8f, 208.8f},
      // 36 down to 756: four fifths for the header, a fifth for the body,
      // which runs past the bottom margin to the footer's distance.
      {"both tall", 72, true, 2000, true, -500, 612, 756, 756},
      {"a 400 pt header over a tall footer", 72, true, 436, true, -500, 436, 580, 580},
      {"a top margin deeper than the header's share stays", 650, true, 2000, false, MAX, 650, MAX, 720},
  };
  for (const Case& c : cases) {
    doc::SectionProps p;  // 612 × 792, margins 72, header and footer distances 36
    p.margin_top = c.margin_top;
    const BodyRoom room = bounded_room(p, c.header, c.reach, c.footer, c.foot_top);
    EXPECT_NEAR(room.top, c.top, 0.01f) << c.name;
    EXPECT_NEAR(room.foot_top, c.foot, 0.01f) << c.name;
    EXPECT_NEAR(room.least_bottom, c.least, 0.01f) << c.name;
  }

  // A tall header over a footer at distance 0: the body runs from the
  // header's four fifths down to the page's foot, past the bottom margin
  // (7 lines a page, not the 3 the margin would leave).
  {
    doc::Document d;
    d.body = test::line_blocks(30);
    d.last_section.footer = 0;
    d.last_section.headers.default_ = *d.add_part(doc::PartKind::Header, test::line_blocks(80, "header"));
    d.last_section.footers.default_ = *d.add_part(doc::PartKind::Footer, test::line_blocks(3, "footer"));
    const DocLayout l = test::lay_out(d);
    ASSERT_EQ(l.pages.size(), 5u);
    // 36 down to 792: the header takes 36 + 0.8 × 756.
    EXPECT_NEAR(l.pages[0].body.y, 640.8f, 0.01f);
    EXPECT_NEAR(l.pages[0].body.y + l.pages[0].body.h, 792, 0.01f);
  }

  // In a whole layout: 80 header lines (1600 pt) and 40 body lines; the
  // body starts at 583.2 and every page shows 6 of its lines.
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.body = test::line_blocks(40);
  d.last_section.headers.default_ = *d.add_part(doc::PartKind::Header, test::line_blocks(80, "header"));
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 7u);
  for (const Page& page : l.pages) {
    size_t lines = 0;
    for (const Placed& p : page.items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story.is_body()) {
        EXPECT_GE(piece->origin.y, 583.2f - 0.01f);
        EXPECT_LE(piece->origin.y + 20, 720 + 0.01f);
        ++lines;
      }
    EXPECT_EQ(lines, &page == &l.pages.back() ? 4u : 6u);
    // The header stops where the body's room begins: 27 of its lines.
    EXPECT_EQ(page.header_items.size(), 27u);
    for (const Placed& p : page.header_items) EXPECT_LE(v_span(p).second, 583.2f + 0.01f);
  }
  // The footer stands from its bounded top down.
  d.last_section.headers = {};
  d.last_section.footers.default_ = *d.add_part(doc::PartKind::Footer, test::line_blocks(80, "footer"));
  const DocLayout f = test::lay_out(d);
  ASSERT_FALSE(f.pages.empty());
  ASSERT_FALSE(f.pages[0].footer_items.empty());
  EXPECT_NEAR(std::get<Lines>(f.pages[0].footer_items.front().item).origin.y, 208.8f, 0.01f);
  EXPECT_NEAR(first_body_line(f.pages[0]), 72, 0.01f);
}

// With different odd and even pages, every page's body runs between its
// own header and footer: a taller even-page header or footer, a title page
// (whose own stories hold whatever its number), a first page numbered 2.
TEST(Headers, EveryPageHasTheRoomOfItsOwnHeaderAndFooter) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    size_t even_header, even_footer;  // lines; 0: none
    bool title_page;
    uint32_t first_number;
  };
  const Case cases[] = {
      {"a taller even footer", 0, 10, false, 1},
      {"a taller even header", 10, 0, false, 1},
      {"both, from a first page numbered 2", 8, 10, false, 2},
      {"both, with a title page numbered 2", 8, 10, true, 2},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.settings.even_odd_headers = true;
    d.body = test::line_blocks(150);
    doc::SectionProps& s = d.last_section;
    s.headers.default_ = *d.add_part(doc::PartKind::Header, test::line_blocks(1, "header"));
    s.footers.default_ = *d.add_part(doc::PartKind::Footer, test::line_blocks(1, "footer"));
    if (c.even_header > 0) s.headers.even = *d.add_part(doc::PartKind::Header, test::line_blocks(c.even_header, "even"));
    if (c.even_footer > 0) s.footers.even = *d.add_part(doc::PartKind::Footer, test::line_blocks(c.even_footer, "even"));
    s.title_page = c.title_page;
    if (c.title_page) s.headers.first = *d.add_part(doc::PartKind::Header, test::line_blocks(12, "first"));
    s.page_num_start = c.first_number;
    const DocLayout l = test::lay_out(d);
    ASSERT_GE(l.pages.size(), 4u) << c.name;
    for (const Page& page : l.pages) {
      float header = 0, footer = page.h;
      for (const Placed& p : page.header_items) header = std::max(header, v_span(p).second);
      for (const Placed& p : page.footer_items) footer = std::min(footer, v_span(p).first);
      EXPECT_GE(page.body.y, header - 0.01f) << c.name << ", page " << page.number;
      for (const Placed& p : page.items) {
        if (!std::holds_alternative<Lines>(p.item)) continue;
        EXPECT_GE(v_span(p).first, header - 0.01f) << c.name << ", page " << page.number;
        EXPECT_LE(v_span(p).second, footer + 0.01f) << c.name << ", page " << page.number;
      }
      // Odd pages keep the room of their own one-line stories.
      if (page.number % 2 == 1 && !(c.title_page && &page == &l.pages.front())) {
        EXPECT_NEAR(page.body.y + page.body.h, 720, 0.01f) << c.name << ", page " << page.number;
      }
    }
  }
}

// With different odd and even pages, a page whose kind has no story shows
// none, never the default one, and its body has the room of no story: even
// pages without even stories, a title page without first-page stories.
TEST(Headers, PagesWithoutStoriesOfTheirKindShowNone) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.settings.even_odd_headers = true;
  d.body = test::line_blocks(100);
  doc::SectionProps& s = d.last_section;
  s.title_page = true;
  s.headers.default_ = *d.add_part(doc::PartKind::Header, test::line_blocks(4, "header"));
  s.footers.default_ = *d.add_part(doc::PartKind::Footer, test::line_blocks(4, "footer"));
  const DocLayout l = test::lay_out(d);
  ASSERT_GE(l.pages.size(), 4u);
  for (const Page& page : l.pages) {
    const bool plain = page.number % 2 == 1 && &page != &l.pages.front();
    EXPECT_EQ(page.header.has_value(), plain) << "page " << page.number;
    EXPECT_EQ(page.footer.has_value(), plain) << "page " << page.number;
    EXPECT_EQ(page.header_items.empty(), !plain) << "page " << page.number;
    // Below a 4-line header at 36, above a 4-line footer at 36 from the
    // foot; the margins alone elsewhere.
    EXPECT_NEAR(page.body.y, plain ? 116 : 72, 0.01f) << "page " << page.number;
    EXPECT_NEAR(page.body.y + page.body.h, plain ? 676 : 720, 0.01f) << "page " << page.number;
  }
}

// No body line runs over a footer line: where the footer leaves the body
// less than two lines, the second goes on to the next page; a line taller
// than all the room takes the top of the page anyway, and the footer's
// lines above its foot are not drawn.
TEST(Headers, BodyTextNeverRunsOverTheFooter) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    float line;  // exact line height; 0: the usual 20 pt
    size_t lines_a_page;
  };
  const Case cases[] = {{"room for one line and a half", 0, 1}, {"a line taller than the room", 150, 1}};
  for (const Case& c : cases) {
    doc::Document d;
    d.body = test::line_blocks(4, "body");
    if (c.line > 0)
      for (auto& block : d.body)
        block.make_mut().para()->props.make_mut().line_spacing =
            doc::LineSpacing{doc::LineSpacing::Rule::Exactly, c.line};
    doc::SectionProps& s = d.last_section;
    // The footer takes four fifths of the 166 pt between the top margin and
    // its distance from the foot: the body keeps 33.2 pt.
    s.page_h = 220;
    s.margin_top = s.margin_bottom = 36;
    s.footer = 18;
    s.footers.default_ = *d.add_part(doc::PartKind::Footer, test::line_blocks(10, "footer"));
    const DocLayout l = test::lay_out(d);
    EXPECT_EQ(l.pages.size(), 4 / c.lines_a_page) << c.name;
    for (const Page& page : l.pages) {
      float body = 0;
      size_t pieces = 0;
      for (const Placed& p : page.items)
        if (const auto* lines = std::get_if<Lines>(&p.item); lines && lines->story.is_body()) {
          body = std::max(body, v_span(p).second);
          pieces += lines->end_line - lines->first_line;
        }
      EXPECT_EQ(pieces, c.lines_a_page) << c.name << ", page " << page.number;
      EXPECT_FALSE(page.footer_items.empty()) << c.name << ", page " << page.number;
      for (const Placed& p : page.footer_items) {
        EXPECT_GE(v_span(p).first, body - 0.5f) << c.name << ", page " << page.number;
      }
    }
  }
}

// A header that shows the same on every page is laid out once for every
// place it stands at; one with a page number, once per page.
TEST(Headers, SameHeaderLaidOutOncePerPlace) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  const uint32_t plain = *d.add_part(doc::PartKind::Header, test::line_blocks(3, "plain"));
  doc::Paragraph numbered = test::line("page ");
  ASSERT_TRUE(numbered.insert_object(5, doc::InlineObject(doc::obj::Field{"PAGE", "1", false, false}), {}));
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(numbered)));
  const uint32_t paged = *d.add_part(doc::PartKind::Header, std::move(blocks));
  test::CtxFor c(d);
  const doc::SectionProps p;
  HeaderMemo memo;
  const BoxLayout a = memo.box(c.ctx, plain, d.parts.at(plain), 468, 0, BoxOrigin{&p, 72, 36});
  const BoxLayout b = memo.box(c.ctx, plain, d.parts.at(plain), 468, 0, BoxOrigin{&p, 72, 36});
  EXPECT_EQ(memo.laid(), 1u);
  EXPECT_EQ(a.items.size(), 3u);
  EXPECT_EQ(b.items.size(), a.items.size());
  EXPECT_FLOAT_EQ(b.height, 60);
  memo.box(c.ctx, plain, d.parts.at(plain), 468, 0, BoxOrigin{&p, 72, 500});  // another place
  memo.box(c.ctx, plain, d.parts.at(plain), 468, 1, BoxOrigin{&p, 72, 36});   // another section
  EXPECT_EQ(memo.laid(), 3u);
  for (uint32_t page = 1; page <= 2; ++page) {
    c.ctx.fields.page = page;
    memo.box(c.ctx, paged, d.parts.at(paged), 468, 0, BoxOrigin{&p, 72, 36});
  }
  EXPECT_EQ(memo.laid(), 5u);

  // In a whole layout every page shows the plain header alike, and the
  // numbered one with its own number.
  d.body = test::line_blocks(100);
  d.last_section.headers.default_ = plain;
  const DocLayout l = test::lay_out(d);
  ASSERT_GT(l.pages.size(), 2u);
  for (const Page& page : l.pages) {
    ASSERT_EQ(page.header_items.size(), 3u);
    EXPECT_FLOAT_EQ(std::get<Lines>(page.header_items[2].item).origin.y, 76);
  }
  d.last_section.headers.default_ = paged;
  const DocLayout n = test::lay_out(d);
  ASSERT_GT(n.pages.size(), 2u);
  for (size_t i = 0; i < n.pages.size(); ++i) {
    ASSERT_EQ(n.pages[i].header_items.size(), 1u);
    std::string shown;
    for (const para::Atomic& atom : std::get<Lines>(n.pages[i].header_items[0].item).layout->sides().atomics)
      shown += atom.text;
    EXPECT_EQ(shown, std::to_string(i + 1));
  }
}

TEST(Headers, ChoiceAndInheritance) {
  doc::HeaderSet all{1, 2, 3};
  doc::HeaderSet no_even{1, 2, std::nullopt};
  struct Case {
    const char* name;
    doc::HeaderSet refs;
    bool title_page, first, even_odd;
    uint32_t number;
    std::optional<uint32_t> want;
  };
  const Case cases[] = {
      {"title page's first page", all, true, true, true, 2, 2},
      {"first page without a title page", all, false, true, false, 1, 1},
      {"even page", all, true, false, true, 4, 3},
      {"even page without even headers", all, true, false, false, 4, 1},
      // As Word and LibreOffice show it: no even header, not the default.
      {"even page, no even header anywhere", no_even, false, false, true, 4, std::nullopt},
      {"title page, no first header anywhere", doc::HeaderSet{1, std::nullopt, 3}, true, true, false, 1, std::nullopt},
      {"odd page", all, true, false, true, 5, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chosen_story(c.refs, c.title_page, c.first, c.even_odd, c.number), c.want) << c.name;

  doc::SectionProps a, b, e;
  a.footers.default_ = 7;
  a.headers.even = 8;
  b.footers.first = 9;
  doc::SectionProps none;
  const auto refs = inherited_refs({&none, &a, &b, &e});
  EXPECT_FALSE(refs[0].footers.default_);  // a first section without any uses none
  EXPECT_EQ(refs[2].footers.default_, 7u);
  EXPECT_EQ(refs[2].footers.first, 9u);
  EXPECT_EQ(refs[3].footers.first, 9u);
  EXPECT_EQ(refs[3].headers.even, 8u);
}

// Each page gets its story as the section chooses it, laid out with its own
// page values; a total-pages field in a footer shows the final count and
// restarts nothing.
TEST(Headers, PerPageStoriesAndFields) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  d.body = test::line_blocks(40);  // 32 lines a page
  d.settings.even_odd_headers = true;
  const uint32_t odd = *d.add_part(doc::PartKind::Header, test::line_blocks(1, "odd"));
  const uint32_t first = *d.add_part(doc::PartKind::Header, test::line_blocks(1, "first"));
  doc::Paragraph count = test::line("of ");
  ASSERT_TRUE(count.insert_object(0, doc::InlineObject(doc::obj::Field{"PAGE \\* roman", "1", false, false}), {}));
  ASSERT_TRUE(count.insert_object(count.text.size(),
                                  doc::InlineObject(doc::obj::Field{"NUMPAGES", "1", false, false}), {}));
  doc::BlockList footer_blocks;
  footer_blocks.push_back(doc::para_block(std::move(count)));
  const uint32_t footer = *d.add_part(doc::PartKind::Footer, std::move(footer_blocks));
  // The second section starts on an odd page: page 2 is a blank page that
  // still shows the section's first-page header.
  doc::SectionProps s1;
  s1.headers.default_ = odd;
  s1.footers.default_ = footer;
  d.body[19].make_mut().para()->section = s1;
  d.last_section.start = doc::SectionStart::OddPage;
  d.last_section.title_page = true;
  d.last_section.headers.first = first;

  LayoutCache cache;
  const PassResult pass = layout_pass(d, cache, {}, {}, PageCounts{{1, 1}, 1}, true);
  ASSERT_TRUE(std::holds_alternative<DocLayout>(pass));  // the footer's count restarts nothing
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 3u);
  const std::vector<std::optional<uint32_t>> headers{odd, first, odd};
  for (size_t i = 0; i < l.pages.size(); ++i) {
    EXPECT_EQ(l.pages[i].header, headers[i]) << "page " << i + 1;
    // Inherited, except on the title page, which has no first-page footer.
    EXPECT_EQ(l.pages[i].footer, i == 1 ? std::nullopt : std::optional<uint32_t>(footer)) << "page " << i + 1;
    if (i == 1) continue;
    std::string shown;
    for (const Placed& p : l.pages[i].footer_items)
      if (const auto* piece = std::get_if<Lines>(&p.item))
        for (const para::Atomic& a : piece->layout->sides().atomics) shown += a.text + "|";
    const char* roman[] = {"i", "ii", "iii"};
    EXPECT_EQ(shown, std::string(roman[i]) + "|3|") << "page " << i + 1;
  }
  // The blank page's body is empty; the footer stands above the bottom
  // distance.
  EXPECT_EQ(first_body_line(l.pages[1]), -1);
  const auto& footer_piece = std::get<Lines>(l.pages[0].footer_items.front().item);
  EXPECT_FLOAT_EQ(footer_piece.origin.y, 792 - 36 - 20);
}

TEST(PageBorders, RulesFromThePageEdge) {
  doc::Border on;
  on.style = doc::BorderStyle::Single;
  on.width = 1;
  on.space = 10;
  doc::Border zero = on;
  zero.width = 0;
  zero.space = 40;
  struct Case {
    const char* name;
    std::optional<doc::Borders> borders;
    std::vector<std::array<float, 4>> want;
  };
  const Case cases[] = {
      {"none", std::nullopt, {}},
      {"only a top member", doc::Borders{on, {}, {}, {}, {}, {}}, {{24, 10, 612 - 24, 10}}},
      {"a side of width 0 still sets the ends", doc::Borders{on, zero, {}, {}, {}, {}}, {{40, 10, 612 - 24, 10}}},
      {"all four", doc::Borders{on, on, on, on, {}, {}},
       {{10, 10, 602, 10}, {10, 782, 602, 782}, {10, 10, 10, 782}, {602, 10, 602, 782}}},
  };
  for (const Case& c : cases) {
    doc::SectionProps p;
    p.page_borders = c.borders;
    p.page_border_offset = doc::PageBorderOffset::Page;
    p.margin_left = 200;  // margins play no part
    std::vector<std::array<float, 4>> got;
    for (const Placed& r : page_border_rules(p)) {
      const Rule& rule = std::get<Rule>(r.item);
      got.push_back({rule.x0, rule.y0, rule.x1, rule.y1});
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// Measured from the text (also when unset, as in the file format), each
// side stands its space outside the text area, the gutter included.
TEST(PageBorders, RulesFromTheText) {
  doc::Border on;
  on.style = doc::BorderStyle::Single;
  on.width = 1;
  on.space = 10;
  struct Case {
    const char* name;
    std::optional<doc::PageBorderOffset> offset;
    float gutter;
    std::vector<std::array<float, 4>> want;
  };
  // Margins: left 200, right 50, top 100, bottom 60 on a 612 × 792 page.
  const Case cases[] = {
      {"from the text", doc::PageBorderOffset::Text, 0,
       {{190, 90, 572, 90}, {190, 742, 572, 742}, {190, 90, 190, 742}, {572, 90, 572, 742}}},
      {"unset", std::nullopt, 0,
       {{190, 90, 572, 90}, {190, 742, 572, 742}, {190, 90, 190, 742}, {572, 90, 572, 742}}},
      {"with a gutter", doc::PageBorderOffset::Text, 20,
       {{210, 90, 572, 90}, {210, 742, 572, 742}, {210, 90, 210, 742}, {572, 90, 572, 742}}},
  };
  for (const Case& c : cases) {
    doc::SectionProps p;
    p.page_borders = doc::Borders{on, on, on, on, {}, {}};
    p.page_border_offset = c.offset;
    p.margin_left = 200;
    p.margin_right = 50;
    p.margin_top = 100;
    p.margin_bottom = 60;
    p.gutter = c.gutter;
    std::vector<std::array<float, 4>> got;
    for (const Placed& r : page_border_rules(p)) {
      const Rule& rule = std::get<Rule>(r.item);
      got.push_back({rule.x0, rule.y0, rule.x1, rule.y1});
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// Mirrored margins move even pages' content but not border rules measured
// from the page edge; those measured from the text move with it.
TEST(Headers, MirroredPages) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  for (const auto& [left, right, shift] : {std::tuple{72.0f, 36.0f, -36.0f}, std::tuple{72.0f, 72.0f, 0.0f}}) {
    doc::Document d;
    d.body = test::line_blocks(40);
    d.settings.mirror_margins = true;
    d.last_section.margin_left = left;
    d.last_section.margin_right = right;
    doc::Border top;
    top.style = doc::BorderStyle::Single;
    top.width = 1;
    d.last_section.page_borders = doc::Borders{top, {}, {}, {}, {}, {}};
    d.last_section.page_border_offset = doc::PageBorderOffset::Page;
    d.last_section.headers.default_ = *d.add_part(doc::PartKind::Header, test::line_blocks(1));
    const DocLayout l = test::lay_out(d);
    ASSERT_EQ(l.pages.size(), 2u);
    d.last_section.page_border_offset = doc::PageBorderOffset::Text;
    const DocLayout from_text = test::lay_out(d);
    ASSERT_EQ(from_text.pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const float d_x = i == 1 ? shift : 0.0f;
      const Page& page = l.pages[i];
      EXPECT_FLOAT_EQ(std::get<Rule>(page.items[0].item).x0, 24) << i;
      // An absent left member counts 24 outside the text.
      EXPECT_FLOAT_EQ(std::get<Rule>(from_text.pages[i].items[0].item).x0, left - 24 + d_x) << i;
      EXPECT_FLOAT_EQ(std::get<Lines>(page.items[1].item).origin.x, left + d_x) << i;
      EXPECT_FLOAT_EQ(std::get<Lines>(page.header_items[0].item).origin.x, left + d_x) << i;
      EXPECT_FLOAT_EQ(page.body.x, left + d_x) << i;
    }
  }
}

}  // namespace
}  // namespace brivel::layout::page
