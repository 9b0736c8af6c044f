// Placing paragraphs: spacing, page break before, keep rules, widow and
// orphan control, page-break lines, the items of a piece (shading and
// borders) and line numbers. Lines are 20 pt (exact spacing) on pages
// whose body holds five of them.

#include "layout/page/layout_pass.h"
#include "layout/page/place.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

const bool PLACE_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

doc::Paragraph one_para(std::string_view text = "a line") {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  p.props.make_mut().widow_control = false;
  return p;
}

// `n` lines joined by line breaks.
doc::Paragraph lines_para(size_t n) {
  std::string text = "one";
  for (size_t i = 1; i < n; ++i) text += "\nline";
  return one_para(text);
}

// A document whose pages hold five 20 pt lines, with `filler` one-line
// paragraphs first.
doc::Document five_line_pages(size_t filler) {
  doc::Document d;
  d.body.clear();
  d.last_section.page_h = 72 + 100 + 72;
  for (size_t i = 0; i < filler; ++i) d.body.push_back(doc::para_block(one_para()));
  return d;
}

DocLayout place_out(const doc::Document& d, LayoutOptions options = {}) {
  LayoutCache cache;
  return layout(d, cache, options);
}

// Lines of body paragraph `block` on each page.
std::vector<uint64_t> lines_by_page(const DocLayout& l, uint32_t block) {
  std::vector<uint64_t> out;
  for (const Page& page : l.pages) {
    uint64_t n = 0;
    for (const Placed& p : page.items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story.is_body() && piece->path[0] == block)
        n += piece->end_line - piece->first_line;
    out.push_back(n);
  }
  return out;
}

const Lines* piece_of(const DocLayout& l, uint32_t block, size_t page = 0) {
  for (const Placed& p : l.pages.at(page).items)
    if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story.is_body() && piece->path[0] == block)
      return piece;
  return nullptr;
}

TEST(PlacePara, WidowAndOrphanControl) {
  struct Case {
    const char* name;
    size_t filler;
    size_t lines;
    bool widow_control;
    std::vector<uint64_t> by_page;
  };
  const Case cases[] = {
      {"three lines, two fit: 2 + 1", 3, 3, true, {2, 1}},
      {"four lines, three fit: 2 + 2", 2, 4, true, {2, 2}},
      {"only the first line fits: moves whole", 4, 3, true, {0, 3}},
      {"without widow control: 1 + rest", 4, 3, false, {1, 2}},
      {"all fit", 1, 4, true, {4}},
  };
  for (const Case& c : cases) {
    doc::Document d = five_line_pages(c.filler);
    doc::Paragraph p = lines_para(c.lines);
    p.props.make_mut().widow_control = c.widow_control;
    d.body.push_back(doc::para_block(std::move(p)));
    const DocLayout l = place_out(d);
    EXPECT_EQ(lines_by_page(l, static_cast<uint32_t>(c.filler)), c.by_page) << c.name;
  }
}

// A paragraph keeps the height its drop cap gives it: the next one starts
// below the cap's last line, not under the letter.
TEST(PlacePara, DropCapTallerThanItsParagraph) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t drop;
    float next_top;  // below the first paragraph's top
  };
  const Case cases[] = {
      {"one line, three-line cap", "Drop", 3, 60},
      {"two lines, three-line cap", "Drop\nline", 3, 60},
      {"four lines, three-line cap", "Drop\nline\nline\nline", 3, 80},
      {"no cap", "Drop", 0, 20},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    doc::Paragraph first = one_para(c.text);
    first.props.make_mut().drop_cap = c.drop;
    d.body.push_back(doc::para_block(std::move(first)));
    d.body.push_back(doc::para_block(one_para("next")));
    const DocLayout l = place_out(d);
    const Lines* a = piece_of(l, 0);
    const Lines* b = piece_of(l, 1);
    ASSERT_TRUE(a && b) << c.name;
    EXPECT_FLOAT_EQ(b->origin.y - a->origin.y, c.next_top) << c.name;
  }
}

TEST(PlacePara, PageBreakBefore) {
  struct Case {
    const char* name;
    size_t filler;
    ViewMode mode;
    size_t pages;
  };
  const Case cases[] = {
      {"at the top of the first page: no empty page", 0, ViewMode::Print, 1},
      {"below other content: a new page", 2, ViewMode::Print, 2},
      {"ignored in the web view", 2, ViewMode::Web, 1},
  };
  for (const Case& c : cases) {
    doc::Document d = five_line_pages(c.filler);
    doc::Paragraph p = one_para();
    p.props.make_mut().page_break_before = true;
    d.body.push_back(doc::para_block(std::move(p)));
    LayoutOptions options;
    options.mode = c.mode;
    options.width = 600;
    EXPECT_EQ(place_out(d, options).pages.size(), c.pages) << c.name;
  }
}

TEST(PlacePara, ContextualSpacing) {
  // After 10, before 6: the gap between the two lines.
  struct Case {
    const char* name;
    bool first;
    bool second;
    const char* second_style;
    float gap;
  };
  const Case cases[] = {
      {"off", false, false, "Normal", 16},
      {"on both: neither space stays", true, true, "Normal", 0},
      {"on the second only: its space before goes", false, true, "Normal", 10},
      {"on the first only: its space after is taken back", true, false, "Normal", 6},
      {"other styles: both stay", true, true, "Heading1", 16},
  };
  for (const Case& c : cases) {
    doc::Document d = five_line_pages(0);
    d.last_section.page_h = 792;
    doc::Paragraph a = one_para();
    a.props.make_mut().space_after = 10;
    a.props.make_mut().contextual_spacing = c.first;
    doc::Paragraph b = one_para();
    b.props.make_mut().space_before = 6;
    b.props.make_mut().contextual_spacing = c.second;
    if (std::string(c.second_style) != "Normal") b.props.make_mut().style = c.second_style;
    d.body.push_back(doc::para_block(std::move(a)));
    d.body.push_back(doc::para_block(std::move(b)));
    const DocLayout l = place_out(d);
    const Lines* first = piece_of(l, 0);
    const Lines* second = piece_of(l, 1);
    ASSERT_TRUE(first && second) << c.name;
    EXPECT_FLOAT_EQ(second->origin.y - (first->origin.y + 20), c.gap) << c.name;
  }
}

TEST(PlacePara, KeepRules) {
  // Keep with next before a table counts 24 pt for it: four lines and the
  // kept one fill the page, so the table's 24 pt move the kept line on.
  {
    doc::Document d = five_line_pages(4);
    doc::Paragraph p = one_para();
    p.props.make_mut().keep_next = true;
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::make_block(doc::Block(doc::Table::make(1, 1, 400))));
    const DocLayout l = place_out(d);
    ASSERT_GE(l.pages.size(), 2u);
    EXPECT_EQ(lines_by_page(l, 4)[0], 0u);
    ASSERT_NE(piece_of(l, 4, 1), nullptr);
    EXPECT_EQ(piece_of(l, 4, 1)->origin.y, 72);
  }
  // With a paragraph next only its first line counts: 3 + 1 + 1 fit.
  {
    doc::Document d = five_line_pages(3);
    doc::Paragraph p = one_para();
    p.props.make_mut().keep_next = true;
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::para_block(lines_para(3)));
    EXPECT_EQ(lines_by_page(place_out(d), 3), (std::vector<uint64_t>{1, 0}));
  }
  // The kept paragraph's space after stands between it and the next one's
  // first line: with 10 pt of it they no longer fit, and both move on
  // together (a picture with its caption).
  {
    doc::Document d = five_line_pages(3);
    doc::Paragraph p = one_para();
    p.props.make_mut().keep_next = true;
    p.props.make_mut().space_after = 10;
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::para_block(one_para()));
    const DocLayout l = place_out(d);
    EXPECT_EQ(lines_by_page(l, 3), (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(lines_by_page(l, 4), (std::vector<uint64_t>{0, 1}));
  }
  // Kept together but taller than an empty page: stays and is split.
  {
    doc::Document d = five_line_pages(1);
    doc::Paragraph p = lines_para(7);
    p.props.make_mut().keep_lines = true;
    d.body.push_back(doc::para_block(std::move(p)));
    EXPECT_EQ(lines_by_page(place_out(d), 1), (std::vector<uint64_t>{4, 3}));
  }
  // Kept together and fitting an empty page: moves on, its space before
  // dropped.
  {
    doc::Document d = five_line_pages(2);
    doc::Paragraph p = lines_para(4);
    p.props.make_mut().keep_lines = true;
    p.props.make_mut().space_before = 5;
    d.body.push_back(doc::para_block(std::move(p)));
    const DocLayout l = place_out(d);
    EXPECT_EQ(lines_by_page(l, 2), (std::vector<uint64_t>{0, 4}));
    EXPECT_EQ(piece_of(l, 2, 1)->origin.y, 72);
  }
}

TEST(PlacePara, BreakLines) {
  // A lone page-break line below a full page is placed there, not moved.
  doc::Document d = five_line_pages(5);
  d.body.push_back(doc::para_block(one_para("\x0C")));
  d.body.push_back(doc::para_block(one_para("after")));
  const DocLayout l = place_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_NE(piece_of(l, 5, 0), nullptr);
  EXPECT_EQ(piece_of(l, 6, 1)->origin.y, 72);

  // A column break in the last column starts a new page.
  doc::Document c = five_line_pages(1);
  c.body.push_back(doc::para_block(one_para("text\x0E")));
  c.body.push_back(doc::para_block(one_para("next")));
  EXPECT_EQ(place_out(c).pages.size(), 2u);
}

TEST(PlacePara, MirroredIndentsShiftEvenPages) {
  doc::Document d = five_line_pages(5);
  doc::Paragraph p = one_para();
  p.props.make_mut().indent_left = 10;
  p.props.make_mut().indent_right = 40;
  p.props.make_mut().mirror_indents = true;
  d.body.push_back(doc::para_block(p));
  d.body.insert(d.body.begin(), doc::para_block(std::move(p)));
  const DocLayout l = place_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_EQ(piece_of(l, 0, 0)->origin.x, 72);
  EXPECT_EQ(piece_of(l, 6, 1)->origin.x, 72 + 30);
}

// A laid-out paragraph of `n` lines 20 pt high with the given format.
std::shared_ptr<const para::ParaLayout> piece_layout(size_t n, const doc::ResolvedPara& format) {
  auto laid = std::make_shared<para::ParaLayout>();
  for (size_t i = 0; i < n; ++i) {
    para::Line line;
    line.top = 20.0f * float(i);
    line.height = 20;
    line.baseline = line.top + 16;
    laid->lines.push_back(line);
  }
  laid->para = format;
  return laid;
}

doc::Border side(float width, float space, doc::BorderStyle style = doc::BorderStyle::Single) {
  doc::Border b;
  b.style = style;
  b.width = width;
  b.space = space;
  return b;
}

TEST(PushPara, ShadingAndBorders) {
  doc::ResolvedPara shaded;
  shaded.indent_left = 20;
  shaded.indent_first = -15;
  shaded.indent_right = 30;
  shaded.shading = doc::Rgb{200, 200, 200};
  {
    std::vector<Placed> items;
    push_para(items, doc::StoryRef::body(), doc::Path::top(0), piece_layout(3, shaded), 0, 3, 100, 50, 400);
    ASSERT_EQ(items.size(), 2u);
    const Fill& fill = std::get<Fill>(items[0].item);
    // From the hanging first line (5) to the right indent (370).
    EXPECT_FLOAT_EQ(fill.rect.x, 105);
    EXPECT_FLOAT_EQ(fill.rect.w, 365);
    EXPECT_FLOAT_EQ(fill.rect.h, 60);
    EXPECT_TRUE(std::holds_alternative<Lines>(items[1].item));
  }
  doc::ResolvedPara boxed = shaded;
  boxed.borders = doc::Borders{};
  boxed.borders->top = side(1, 2);
  boxed.borders->bottom = side(1, 3);
  boxed.borders->left = side(0, 4);  // not drawn, but its space counts
  boxed.borders->right = side(1, 5, doc::BorderStyle::None);
  struct Case {
    const char* name;
    uint64_t start, end;
    std::vector<std::pair<float, float>> rules;  // (y0, y1) of the drawn rules
  };
  const Case cases[] = {
      {"whole: top and bottom", 0, 4, {{48, 48}, {133, 133}}},
      {"first piece: top only", 0, 2, {{48, 48}}},
      {"last piece: bottom only", 2, 4, {{93, 93}}},
  };
  for (const Case& c : cases) {
    std::vector<Placed> items;
    push_para(items, doc::StoryRef::body(), doc::Path::top(0), piece_layout(4, boxed), c.start, c.end, 100, 50, 400);
    const Fill& fill = std::get<Fill>(items.at(0).item);
    EXPECT_FLOAT_EQ(fill.rect.x, 105 - 4) << c.name;  // padded by the left border's space
    EXPECT_FLOAT_EQ(fill.rect.w, 365 + 8) << c.name;
    std::vector<std::pair<float, float>> rules;
    for (const Placed& p : items)
      if (const auto* r = std::get_if<Rule>(&p.item)) {
        EXPECT_FLOAT_EQ(r->x0, 105 - 4) << c.name;
        EXPECT_FLOAT_EQ(r->x1, 370 + 100 + 5) << c.name;
        rules.emplace_back(r->y0, r->y1);
      }
    EXPECT_EQ(rules, c.rules) << c.name;
  }
  std::vector<Placed> none;
  push_para(none, doc::StoryRef::body(), doc::Path::top(0), piece_layout(2, shaded), 2, 3, 0, 0, 100);
  EXPECT_TRUE(none.empty());
}

// The numbers shown beside the body, by their y.
std::vector<float> number_rows(const DocLayout& l, size_t page = 0) {
  std::vector<float> out;
  for (const Placed& p : l.pages.at(page).items)
    if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story == doc::StoryRef::part(LINE_NUMBER_STORY))
      out.push_back(piece->origin.y);
  return out;
}

TEST(LineNumbers, CountByAndStart) {
  struct Case {
    const char* name;
    uint32_t count_by;
    uint32_t start;
    size_t shown;
  };
  const Case cases[] = {
      {"every fifth: 5, 10, 15", 5, 1, 3},
      {"start 0 counts as 1", 5, 0, 3},
      {"start 3: 5, 10, 15 are lines 3, 8, 13", 5, 3, 3},
      {"every line", 1, 1, 16},
  };
  for (const Case& c : cases) {
    doc::Document d = five_line_pages(0);
    d.last_section.page_h = 792;
    d.last_section.line_numbers = doc::LineNumbering{c.count_by, c.start, 0, doc::LineNumberRestart::Continuous};
    d.body.push_back(doc::para_block(lines_para(16)));
    const DocLayout l = place_out(d);
    const std::vector<float> rows = number_rows(l);
    EXPECT_EQ(rows.size(), c.shown) << c.name;
  }
  // Numbers 5, 10 and 15 stand on the baselines of lines 5, 10 and 15, right
  // aligned 18 pt left of the text.
  doc::Document d = five_line_pages(0);
  d.last_section.page_h = 792;
  d.last_section.line_numbers = doc::LineNumbering{5, 1, 0, doc::LineNumberRestart::Continuous};
  d.body.push_back(doc::para_block(lines_para(16)));
  doc::Paragraph header = lines_para(3);
  header.props.make_mut().style = "Header";
  d.body.push_back(doc::para_block(std::move(header)));
  const DocLayout l = place_out(d);
  std::vector<const Lines*> numbers;
  for (const Placed& p : l.pages[0].items)
    if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->story == doc::StoryRef::part(LINE_NUMBER_STORY))
      numbers.push_back(piece);
  ASSERT_EQ(numbers.size(), 3u);  // the "Header" lines are neither numbered nor counted
  const Lines* body = piece_of(l, 0);
  for (size_t i = 0; i < numbers.size(); ++i) {
    const para::Line& own = numbers[i]->layout->lines[0];
    const para::Line& at = body->layout->lines[5 * (i + 1) - 1];
    EXPECT_FLOAT_EQ(numbers[i]->origin.y + own.baseline, body->origin.y + at.baseline) << i;
    EXPECT_FLOAT_EQ(numbers[i]->origin.x + own.back_x(), 72 - 18) << i;
  }
}

// In columns each column's numbers stand the distance left of that column,
// not all in the page's margin where they would overprint the first
// column's.
TEST(LineNumbers, EachColumnHasItsOwn) {
  struct Case {
    const char* name;
    uint32_t columns;
    float distance;
    std::vector<float> right_edges;  // of the numbers, column by column
  };
  // A 612 pt page with 72 pt margins: 468 pt of text; columns 36 pt apart.
  const Case cases[] = {
      {"one column", 1, 10, {62}},
      {"two columns", 2, 10, {62, 72 + 216 + 36 - 10}},
      {"three columns, distance 0 is 18", 3, 0, {54, 72 + 132 + 36 - 18, 72 + 2 * (132 + 36) - 18}},
  };
  for (const Case& c : cases) {
    doc::Document d = five_line_pages(0);
    d.last_section.line_numbers = doc::LineNumbering{1, 1, c.distance, doc::LineNumberRestart::Continuous};
    d.last_section.columns.count = c.columns;
    d.last_section.columns.space = 36;
    d.body.push_back(doc::para_block(lines_para(5 * c.columns)));
    const DocLayout l = place_out(d);
    ASSERT_FALSE(l.pages.empty()) << c.name;
    std::vector<float> edges;
    for (const Placed& p : l.pages[0].items) {
      const auto* piece = std::get_if<Lines>(&p.item);
      if (piece == nullptr || piece->story != doc::StoryRef::part(LINE_NUMBER_STORY)) continue;
      const float right = piece->origin.x + piece->layout->lines[0].back_x();
      if (edges.empty() || std::abs(edges.back() - right) > 0.01f) edges.push_back(right);
    }
    ASSERT_EQ(edges.size(), c.right_edges.size()) << c.name;
    for (size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(edges[i], c.right_edges[i], 0.01f) << c.name << " " << i;
  }
}

}  // namespace
}  // namespace brivel::layout::page
