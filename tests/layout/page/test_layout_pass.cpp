#include "layout/page/layout_pass.h"

#include "layout/math/math_layout.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/equation.h"
#include "doc/object/markers.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <tuple>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

const bool PAGES_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// A paragraph of one line 20 points high, with no space around it.
doc::Paragraph line(std::string_view text = "a line") {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

doc::Document lines(size_t count) {
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < count; ++i) d.body.push_back(doc::para_block(line()));
  return d;
}

// Ends the section at block `block` with `props`.
void end_section(doc::Document& d, size_t block, const doc::SectionProps& props) {
  d.body[block].make_mut().para()->section = props;
}

DocLayout lay_out(const doc::Document& d, LayoutOptions options = {}) {
  LayoutCache cache;
  return layout(d, cache, options);
}

size_t lines_on(const Page& page) {
  size_t n = 0;
  for (const Placed& p : page.items) n += std::holds_alternative<Lines>(p.item);
  return n;
}

float first_line_y(const Page& page) {
  for (const Placed& p : page.items)
    if (const auto* l = std::get_if<Lines>(&p.item)) return l->origin.y;
  return -1;
}

TEST(LayoutPass, SectionStartsAndPageNumbers) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  // 648 points of text area: 32 lines of 20 on a page; 70 lines take three.
  struct Case {
    const char* name;
    size_t first_lines;
    doc::SectionStart start;
    std::optional<uint32_t> num_start;
    std::vector<uint32_t> numbers;  // page numbers in order
    std::vector<size_t> sections;   // section of each page
    std::vector<size_t> texts;      // lines on each page
  };
  const Case cases[] = {
      {"oddPage after page 3 leaves page 4 blank", 70, doc::SectionStart::OddPage, {}, {1, 2, 3, 4, 5},
       {0, 0, 0, 1, 1}, {32, 32, 6, 0, 1}},
      {"evenPage after page 4 leaves page 5 blank", 100, doc::SectionStart::EvenPage, {}, {1, 2, 3, 4, 5, 6},
       {0, 0, 0, 0, 1, 1}, {32, 32, 32, 4, 0, 1}},
      {"evenPage after page 3 adds none", 70, doc::SectionStart::EvenPage, {}, {1, 2, 3, 4}, {0, 0, 0, 1},
       {32, 32, 6, 1}},
      {"nextPage never adds a page", 70, doc::SectionStart::NextPage, {}, {1, 2, 3, 4}, {0, 0, 0, 1}, {32, 32, 6, 1}},
      {"pageNumStart numbers the section's first page", 40, doc::SectionStart::NextPage, 10, {1, 2, 10},
       {0, 0, 1}, {32, 8, 1}},
      {"pageNumStart 0 numbers it 1", 1, doc::SectionStart::NextPage, 0, {1, 1}, {0, 1}, {1, 1}},
      {"continuous stays on the page", 3, doc::SectionStart::Continuous, {}, {1}, {0}, {4}},
  };
  for (const Case& c : cases) {
    doc::Document d = lines(c.first_lines + 1);
    end_section(d, c.first_lines - 1, doc::SectionProps{});
    d.last_section.start = c.start;
    d.last_section.page_num_start = c.num_start;
    const DocLayout l = lay_out(d);
    ASSERT_EQ(l.pages.size(), c.numbers.size()) << c.name;
    for (size_t i = 0; i < l.pages.size(); ++i) {
      EXPECT_EQ(l.pages[i].number, c.numbers[i]) << c.name << " page " << i;
      EXPECT_EQ(l.pages[i].section, c.sections[i]) << c.name << " page " << i;
      EXPECT_EQ(lines_on(l.pages[i]), c.texts[i]) << c.name << " page " << i;
    }
  }
}

// A continuous section break into paper of another size or orientation
// starts a new page of that paper (lines laid out for a landscape page
// would be cut at a portrait page's edge), and two columns above it are not
// balanced; on paper of the same size the section goes on on the page.
TEST(LayoutPass, ContinuousIntoOtherPaperStartsAPage) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    float w, h;
    std::vector<size_t> texts;  // lines on each page
  };
  const Case cases[] = {
      {"same paper", 612, 792, {4}},
      {"landscape", 792, 612, {3, 1}},
      {"another size", 612, 1008, {3, 1}},
  };
  for (const Case& c : cases) {
    doc::Document d = lines(4);
    doc::SectionProps two;
    two.columns.count = 2;
    end_section(d, 2, two);
    d.last_section.start = doc::SectionStart::Continuous;
    d.last_section.page_w = c.w;
    d.last_section.page_h = c.h;
    const DocLayout l = lay_out(d);
    ASSERT_EQ(l.pages.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < l.pages.size(); ++i) EXPECT_EQ(lines_on(l.pages[i]), c.texts[i]) << c.name << " page " << i;
    EXPECT_EQ(l.pages.back().w, c.w) << c.name;
    EXPECT_EQ(l.pages.back().h, c.h) << c.name;
    // Balanced above a continuous section on the same paper (two lines
    // beside one), else the three lines fill the first column.
    std::vector<float> xs;
    for (const Placed& p : l.pages[0].items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && piece->path[0] < 3) xs.push_back(piece->origin.x);
    ASSERT_EQ(xs.size(), 3u) << c.name;
    EXPECT_EQ(xs[2] != xs[0], c.texts.size() == 1) << c.name;
  }
}

// The page a continuous break into other paper starts is one the text
// flows on to: the first paragraph there leaves its space before behind,
// as a paragraph moving on to a new page does (however large it is), while
// after a page break it keeps it.
TEST(LayoutPass, TextFlowingOnToOtherPaperLeavesItsSpaceBehind) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    doc::SectionStart start;
    float space_before;
    float top;  // of the first line on page 2
  };
  const Case cases[] = {
      {"continuous, more space than the page", doc::SectionStart::Continuous, 1000, 72},
      {"continuous", doc::SectionStart::Continuous, 30, 72},
      {"next page", doc::SectionStart::NextPage, 30, 102},
  };
  for (const Case& c : cases) {
    doc::Document d = lines(5);
    end_section(d, 2, doc::SectionProps{});
    d.body[3].make_mut().para()->props.make_mut().space_before = c.space_before;
    d.last_section.start = c.start;
    d.last_section.page_w = 792;
    d.last_section.page_h = 612;
    d.last_section.columns.count = 3;
    const DocLayout l = lay_out(d);
    ASSERT_EQ(l.pages.size(), 2u) << c.name;
    EXPECT_FLOAT_EQ(first_line_y(l.pages[1]), c.top) << c.name;
    EXPECT_EQ(lines_on(l.pages[1]), 2u) << c.name;
  }
}

// A paragraph going on into a column of another width is broken at that
// column's width from where it goes on: no line runs into the next column
// or leaves this one half empty, and the text goes on exactly where it
// stopped.
TEST(LayoutPass, ParagraphGoingOnIntoAnotherColumnWidthIsBrokenAtIt) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  const std::vector<std::vector<float>> cases = {{300, 100}, {100, 300}, {300, 100, 30}, {60, 200, 120}};
  std::string text;
  for (int i = 0; i < 150; ++i) text += (i == 0 ? "w" : " w") + std::to_string(i);
  for (const std::vector<float>& widths : cases) {
    const std::string name = "columns " + std::to_string(widths.size()) + ", first " + std::to_string(widths[0]);
    doc::Document d;
    d.body.clear();
    d.body.push_back(doc::para_block(line(text)));
    doc::SectionProps& s = d.last_section;
    s.page_h = 72 + 72 + 100;  // five lines a column
    s.columns.count = static_cast<uint32_t>(widths.size());
    for (float w : widths) s.columns.widths.emplace_back(w, 12.0f);
    const std::vector<doc::ColumnBox> boxes = s.column_boxes();
    const DocLayout l = lay_out(d);
    uint32_t next = 0;
    for (const Page& page : l.pages) {
      for (const Placed& p : page.items) {
        const auto* piece = std::get_if<Lines>(&p.item);
        if (piece == nullptr) continue;
        size_t column = boxes.size();
        for (size_t k = 0; k < boxes.size(); ++k)
          if (std::abs(piece->origin.x - (72 + boxes[k].x)) < 0.01f) column = k;
        ASSERT_LT(column, boxes.size()) << name;
        const auto& lines = piece->layout->lines;
        EXPECT_EQ(lines[piece->first_line].start, next) << name;
        for (uint32_t i = piece->first_line; i < piece->end_line; ++i) {
          EXPECT_LE(lines[i].right, std::max(boxes[column].width, 12.0f) + 0.01f) << name << ", line " << i;
        }
        next = lines[piece->end_line - 1].end;
        // Each line is as full as the column allows: the next word would
        // not have fitted on it.
        if (boxes[column].width >= 100 && piece->end_line - piece->first_line > 1) {
          EXPECT_GT(lines[piece->first_line].back_x(), boxes[column].width - 40) << name;
        }
      }
    }
    EXPECT_EQ(next, text.size()) << name;
  }
}

TEST(LayoutPass, PageGeometryByView) {
  // No blocks: one empty page of the default setup.
  doc::Document empty;
  empty.body.clear();
  const DocLayout none = lay_out(empty);
  ASSERT_EQ(none.pages.size(), 1u);
  EXPECT_EQ(none.pages[0].w, 612);
  EXPECT_EQ(none.pages[0].h, 792);
  EXPECT_EQ(none.pages[0].number, 1u);
  EXPECT_EQ(none.pages[0].body, (geom::Rect{72, 72, 468, 648}));

  // The continuous views flow every section on one endless page, then
  // cut it to the content plus 36.
  struct Case {
    ViewMode mode;
    float width;
    float page_w;
  };
  for (const Case& c : {Case{ViewMode::Web, 500, 500}, Case{ViewMode::Web, 100, 144}, Case{ViewMode::Draft, 300, 300},
                        Case{ViewMode::Outline, 0, 144}}) {
    doc::Document d = lines(50);
    end_section(d, 9, doc::SectionProps{});
    LayoutOptions options;
    options.mode = c.mode;
    options.width = c.width;
    const DocLayout l = lay_out(d, options);
    ASSERT_EQ(l.pages.size(), 1u);
    EXPECT_EQ(l.pages[0].w, c.page_w);
    // 50 lines from the view page's top margin of 18.
    EXPECT_FLOAT_EQ(l.pages[0].h, 18 + 50 * 20 + 36);
    EXPECT_EQ(first_line_y(l.pages[0]), 18);
  }
  // Before it is cut, a continuous view's page is endless.
  doc::SectionProps props;
  PageBuilder b(props);
  b.endless = true;
  b.new_page(0, 18);
  EXPECT_EQ(std::bit_cast<uint32_t>(b.pages[0].h), 0x7E7FFFFFu);
}

TEST(LayoutPass, ColumnsAndContinuousSections) {
  // Three lines in the first column (the third ends with a column break),
  // two in the second; then a continuous one-column section.
  doc::SectionProps two;
  two.columns.count = 2;
  doc::Document d = lines(7);
  *d.body[2].make_mut().para() = line("a line\x0E");
  end_section(d, 4, two);
  d.last_section.start = doc::SectionStart::Continuous;
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  std::vector<geom::Point> origins;
  for (const Placed& p : l.pages[0].items)
    if (const auto* piece = std::get_if<Lines>(&p.item)) origins.push_back(piece->origin);
  ASSERT_EQ(origins.size(), 7u);
  EXPECT_EQ(origins[2].y, 72 + 40);
  EXPECT_GT(origins[3].x, origins[2].x);  // the second column
  EXPECT_EQ(origins[3].y, 72);
  // The continuous section starts below the deeper (first) column.
  EXPECT_EQ(origins[5].y, 72 + 60);
  EXPECT_EQ(origins[5].x, 72);
  EXPECT_EQ(origins[6].y, 72 + 80);
  EXPECT_EQ(l.index.size(), 7u);
}

TEST(LayoutPass, ParagraphSplitOverPagesSharesItsLayout) {
  doc::Document d;
  d.body.clear();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line\n";
  d.body.push_back(doc::para_block(line(text)));
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  const auto& where = l.index.at({doc::StoryRef::body(), doc::Path{0}});
  ASSERT_EQ(where.size(), 2u);
  EXPECT_EQ(where[0].first, 0u);
  EXPECT_EQ(where[1].first, 1u);
  const Lines& a = std::get<Lines>(l.pages[0].items[where[0].second].item);
  const Lines& b = std::get<Lines>(l.pages[1].items[where[1].second].item);
  EXPECT_EQ(a.layout, b.layout);
  EXPECT_EQ(a.end_line, 32u);
  EXPECT_EQ(b.first_line, 32u);
  EXPECT_EQ(b.origin.y, 72);
}

TEST(LayoutPass, TableCellsSideBySide) {
  doc::Document d = lines(1);
  doc::Table t = doc::Table::make(1, 2, 400);
  auto& cells = t.rows[0].cells;
  cells[0].blocks.clear();
  cells[0].blocks.push_back(doc::para_block(line("one")));
  cells[1].blocks.clear();
  cells[1].blocks.push_back(doc::para_block(line("two")));
  cells[1].blocks.push_back(doc::para_block(line("three")));
  d.body.push_back(doc::make_block(doc::Block(std::move(t))));
  d.body.push_back(doc::para_block(line()));
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  std::vector<Cell> boxes;
  for (const Placed& p : l.pages[0].items)
    if (const auto* c = std::get_if<Cell>(&p.item)) boxes.push_back(*c);
  ASSERT_EQ(boxes.size(), 2u);
  // The taller cell, with the half-point top and bottom lines of the
  // table's "TableGrid" style.
  EXPECT_EQ(boxes[0].rect.h, 41);
  EXPECT_EQ(boxes[1].rect.x, boxes[0].rect.x + boxes[0].rect.w);
  const Lines& after = std::get<Lines>(l.pages[0].items.back().item);
  EXPECT_EQ(after.origin.y, 72 + 20 + 41);
  EXPECT_TRUE(l.index.contains({doc::StoryRef::body(), doc::Path{1, 0, 1, 1}}));
}

TEST(LayoutPass, VerticalCenteringMovesContent) {
  // One line of 20 in a text area of 120: 100 free, 50 above the line.
  doc::Document d = lines(1);
  d.last_section.page_h = 72 + 120 + 72;
  d.last_section.valign = doc::VAlign::Center;
  EXPECT_EQ(first_line_y(lay_out(d).pages[0]), 72 + 50);
  d.last_section.valign = doc::VAlign::Bottom;
  EXPECT_EQ(first_line_y(lay_out(d).pages[0]), 72 + 100);
}

void add_field(doc::Paragraph& p, std::string instr) {
  ASSERT_TRUE(p.insert_object(0, doc::InlineObject(doc::obj::Field{std::move(instr), "1", false, false}), {}));
}

TEST(LayoutDriver, PageCountFieldsRestart) {
  doc::Document d = lines(70);  // three pages
  add_field(*d.body[0].make_mut().para(), " NUMPAGES ");
  LayoutCache cache;
  const PassResult first = layout_pass(d, cache, {}, {}, PageCounts{{1}, 1}, true);
  ASSERT_TRUE(std::holds_alternative<Restart>(first));
  EXPECT_EQ(std::get<Restart>(first).counts, (PageCounts{{3}, 3}));
  const PassResult second = layout_pass(d, cache, {}, {}, PageCounts{{3}, 3}, true);
  ASSERT_TRUE(std::holds_alternative<DocLayout>(second));
  // Told not to restart, a pass finishes with wrong counts.
  EXPECT_TRUE(std::holds_alternative<DocLayout>(layout_pass(d, cache, {}, {}, PageCounts{{1}, 1}, false)));

  // layout: one restart, so the field's paragraph is laid out twice (its
  // key holds the counts) and the others once.
  LayoutCache fresh;
  EXPECT_EQ(layout(d, fresh, {}).pages.size(), 3u);
  EXPECT_EQ(fresh.misses, 71u);

  // A total-pages field only in a header never restarts.
  doc::Document header = lines(70);
  doc::BlockList blocks;
  doc::Paragraph field = line();
  add_field(field, "NUMPAGES");
  blocks.push_back(doc::para_block(std::move(field)));
  const auto id = header.add_part(doc::PartKind::Header, std::move(blocks));
  ASSERT_TRUE(id);
  header.last_section.headers.default_ = *id;
  LayoutCache other;
  EXPECT_TRUE(std::holds_alternative<DocLayout>(layout_pass(header, other, {}, {}, PageCounts{{1}, 1}, true)));
}

TEST(LayoutDriver, FootnotePassesOnlyWhenPageNumberedAndPrinted) {
  struct Case {
    doc::NoteRestart restart;
    ViewMode mode;
    uint64_t hits;  // of a fresh cache: (passes − 1) × paragraphs
  };
  for (const Case& c : {Case{doc::NoteRestart::EachPage, ViewMode::Print, 0},
                        Case{doc::NoteRestart::Continuous, ViewMode::Print, 0},
                        Case{doc::NoteRestart::EachPage, ViewMode::Web, 0}}) {
    doc::Document d = lines(5);
    d.last_section.footnote_pr.num_restart = c.restart;
    LayoutCache cache;
    LayoutOptions options;
    options.mode = c.mode;
    (void)layout(d, cache, options);
    EXPECT_EQ(cache.misses, 5u);
    EXPECT_EQ(cache.hits, c.hits);
  }
}

// A body line citing footnote `id`.
doc::Paragraph citing(uint32_t id) {
  doc::Paragraph p = line("cited");
  EXPECT_TRUE(p.insert_object(5, doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, id, {}}), {}));
  return p;
}

TEST(LayoutDriver, LongFootnoteContinuesOnTheNextPage) {
  doc::Document d = lines(0);
  std::string text;
  for (int i = 0; i < 44; ++i) text += "note\n";
  doc::BlockList note;
  note.push_back(doc::para_block(line(text)));
  const auto id = d.add_part(doc::PartKind::Footnote, std::move(note));
  ASSERT_TRUE(id);
  d.body.push_back(doc::para_block(citing(*id)));
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  size_t shown = 0;
  for (const Page& page : l.pages)
    for (const Placed& p : page.items)
      if (const auto* piece = std::get_if<Lines>(&p.item); piece && !piece->story.is_body())
        shown += piece->end_line - piece->first_line;
  EXPECT_EQ(shown, 45u);  // 44 lines and the empty last one
  EXPECT_EQ(footnote_pages_of(d, l), (FootnotePages{{*id, 0}}));
}

// A note of `count` lines of 12 pt in story part `id`.
NoteBox note_lines(uint32_t id, int count) {
  auto laid = std::make_shared<para::ParaLayout>();
  for (int i = 0; i < count; ++i) {
    para::Line l;
    l.top = 12.0f * static_cast<float>(i);
    l.height = 12;
    laid->lines.push_back(l);
  }
  NoteBox box;
  box.note = id;
  box.height = 12.0f * static_cast<float>(count);
  box.items.push_back(Placed{Lines{doc::Path{0}, doc::StoryRef::part(id), laid, 0, static_cast<uint32_t>(count), {0, 0}, 0}});
  return box;
}

TEST(LayoutDriver, NotesPastThePageLimitAreKeptWhole) {
  doc::SectionProps props;
  PageBuilder b(props);
  b.seps.notice = std::make_shared<const NoteSep>(NoteSep{{Placed{Fill{{0, 0, 50, 10}, {}}}}, 10});
  b.new_page(0, 72);
  b.carry.push_back(note_lines(7, 300));  // about six pages of note
  finish_notes(b, 0, 72, 2);
  EXPECT_TRUE(b.carry.empty());
  ASSERT_EQ(b.pages.size(), 3u);
  // Every line of the note is on some page, the rest on the last one.
  uint64_t shown = 0;
  for (const Page& page : b.pages)
    for (const Placed& p : page.items)
      if (const auto* piece = std::get_if<Lines>(&p.item)) shown += piece->end_line - piece->first_line;
  EXPECT_EQ(shown, 300u);
  // The split pages show the continuation notice.
  size_t notices = 0;
  for (const Placed& p : b.pages[1].items) notices += std::holds_alternative<Fill>(p.item);
  EXPECT_EQ(notices, 1u);

  // Within the limit nothing is set past a page.
  PageBuilder small(props);
  small.new_page(0, 72);
  small.carry.push_back(note_lines(7, 30));
  finish_notes(small, 0, 72);
  EXPECT_EQ(small.pages.size(), 2u);
}


// What a streamed layout hands over: every page in order, as the whole
// layout has it, and a restart before each pass.
class Taken final : public PageSink {
 public:
  void restart() override {
    ++restarts;
    pages.clear();
  }
  void take(size_t index, Page&& page) override {
    EXPECT_EQ(index, pages.size());
    pages.push_back(std::move(page));
  }
  std::vector<Page> pages;
  int restarts = 0;
};

// Filler lengths that make "x…x page 1 of N" fit on one line of a
// header for N of one digit fewer and wrap it at N of this many digits.
constexpr size_t WRAP_AT_TWO_DIGITS = 76;
constexpr size_t WRAP_AT_THREE_DIGITS = 75;

// The page as text: its numbers, every item's kind and extent, and the
// lines, places and texts of its paragraph pieces, body, header and footer.
std::string page_text(const Page& page) {
  std::string out = std::to_string(page.number) + " s" + std::to_string(page.section) + " " +
                    std::to_string(page.w) + "x" + std::to_string(page.h) + " h" +
                    std::to_string(page.header.value_or(0)) + " f" + std::to_string(page.footer.value_or(0)) + "\n";
  for (const auto* list : {&page.items, &page.header_items, &page.footer_items}) {
    for (const Placed& p : *list) {
      const auto [top, bottom] = v_span(p);
      out += std::to_string(p.item.index()) + " " + std::to_string(top) + "-" + std::to_string(bottom);
      if (const auto* l = std::get_if<Lines>(&p.item)) {
        out += " [" + std::to_string(l->first_line) + "," + std::to_string(l->end_line) + ") at " +
               std::to_string(l->origin.x) + "," + std::to_string(l->origin.y) + " turn " + std::to_string(l->turn);
        for (const para::Atomic& a : l->layout->sides().atomics) out += " " + a.text;
        if (l->layout->label)
          for (const para::LabelRun& run : l->layout->label->runs) out += " label " + run.text;
        // Equations by their glyphs: their numbers among them.
        for (const auto& [at, eq] : l->layout->sides().equations) {
          out += " eq";
          for (const math::MItem& item : eq->items)
            if (const auto* glyphs = std::get_if<math::Glyphs>(&item.value))
              for (const math::GlyphPos& g : glyphs->glyphs) out += " " + std::to_string(g.id);
        }
      }
      out += "\n";
    }
    out += "--\n";
  }
  return out;
}

doc::BlockList field_story(const std::string& instr) {
  doc::Paragraph p = line("page ");
  add_field(p, instr);
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(p)));
  return blocks;
}

// "`before`PAGE of `count`" as a story of one paragraph.
doc::BlockList page_of_story(const std::string& before, const std::string& count) {
  doc::Paragraph p = line(before + " of ");
  EXPECT_TRUE(p.insert_object(before.size() + 4, doc::InlineObject(doc::obj::Field{count, "1", false, false}), {}));
  EXPECT_TRUE(p.insert_object(before.size(), doc::InlineObject(doc::obj::Field{"PAGE", "1", false, false}), {}));
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(p)));
  return blocks;
}

// A paragraph holding only a display equation of two numbered rows.
doc::Paragraph numbered_equation() {
  doc::Paragraph p = line("");
  doc::obj::Equation eq;
  eq.linear = "█(x&=a+b#@y&=c-d#)";
  eq.display = true;
  EXPECT_TRUE(p.insert_object(0, doc::InlineObject(std::move(eq)), {}));
  return p;
}

// The lines of the header shown on a page.
uint64_t header_lines(const Page& page) {
  uint64_t n = 0;
  for (const Placed& p : page.header_items)
    if (const auto* l = std::get_if<Lines>(&p.item)) n += l->end_line - l->first_line;
  return n;
}

// Takes pages as a page counter does: unfinished, in order.
class Counted final : public PageSink {
 public:
  void restart() override { taken = 0; }
  void take(size_t index, Page&&) override { EXPECT_EQ(index, taken++); }
  bool wants_finished() const override { return false; }
  size_t taken = 0;
};

TEST(LayoutStreamed, HandsOverThePagesOfTheWholeLayout) {
  ASSERT_TRUE(PAGES_WITHOUT_SYSTEM_FONTS);
  // The text area holds 32 lines of 20 points: `lines` lines of body text
  // take lines / 32 pages, rounded up.
  struct Case {
    const char* name;
    size_t lines;
    std::function<void(doc::Document&)> make;
    // Passes begun: each restart of a streamed pass begins one more; a
    // layout that cannot stream is made whole and handed over once; one
    // whose headers wait for the end of the body is handed over in one
    // pass after a run that hands nothing over.
    int restarts;
  };
  const auto header = [](doc::Document& d, doc::BlockList story) {
    const auto id = d.add_part(doc::PartKind::Header, std::move(story));
    ASSERT_TRUE(id);
    d.last_section.headers.default_ = *id;
  };
  const auto footer = [](doc::Document& d, doc::BlockList story) {
    const auto id = d.add_part(doc::PartKind::Footer, std::move(story));
    ASSERT_TRUE(id);
    d.last_section.footers.default_ = *id;
  };
  // A header too wide for one line once the page count has `digits`
  // digits, so that the count moves its line breaks.
  const auto wrapping = [&](size_t digits) {
    return [&header, digits](doc::Document& d) {
      const std::string filler(digits == 2 ? WRAP_AT_TWO_DIGITS : WRAP_AT_THREE_DIGITS, 'x');
      header(d, page_of_story(filler + " page ", "NUMPAGES"));
    };
  };
  // Three sections of 40, 100 and 60 lines (2, 4 and 2 pages), the second
  // numbering its pages from 1; the first section's footer is inherited.
  const auto sections = [&](doc::Document& d) {
    const auto id = d.add_part(doc::PartKind::Footer, page_of_story("page ", "SECTIONPAGES"));
    ASSERT_TRUE(id);
    doc::SectionProps first;
    first.footers.default_ = *id;
    end_section(d, 39, first);
    doc::SectionProps second;
    second.page_num_start = 1;
    end_section(d, 139, second);
    header(d, page_of_story("page ", "NUMPAGES"));
  };
  // A list the body numbers every 20 lines and each page's header goes on.
  const auto header_list = [&](doc::Document& d) {
    const uint32_t list = d.numbering.add_list(doc::ListKind::Number);
    for (size_t i = 0; i < d.body.size(); i += 20) d.body[i].make_mut().para()->props.make_mut().numbering = doc::NumRef{list, 0};
    doc::Paragraph numbered = line("item");
    numbered.props.make_mut().numbering = doc::NumRef{list, 0};
    doc::BlockList story;
    story.push_back(doc::para_block(std::move(numbered)));
    header(d, std::move(story));
  };
  const auto header_equation = [&](doc::Document& d) {
    for (size_t i = 10; i < d.body.size(); i += 50) d.body[i] = doc::para_block(numbered_equation());
    doc::BlockList story;
    story.push_back(doc::para_block(numbered_equation()));
    footer(d, std::move(story));
  };
  const std::vector<Case> cases = {
      {"plain", 200, [](doc::Document&) {}, 1},
      {"body page count", 200, [](doc::Document& d) { add_field(*d.body[5].make_mut().para(), " NUMPAGES "); }, 2},
      {"header page number", 200, [&](doc::Document& d) { header(d, field_story("PAGE")); }, 1},
      {"header page count", 200, [&](doc::Document& d) { header(d, field_story("NUMPAGES")); }, 1},
      {"footer page X of Y", 200, [&](doc::Document& d) { footer(d, page_of_story("page ", "NUMPAGES")); }, 1},
      {"header and body page counts", 200,
       [&](doc::Document& d) {
         add_field(*d.body[150].make_mut().para(), " NUMPAGES ");
         header(d, page_of_story("page ", "NUMPAGES"));
       },
       1},
      {"section page counts", 200, sections, 1},
      {"9 pages, the count on one header line", 288, wrapping(2), 1},
      {"10 pages, the count wraps the header", 289, wrapping(2), 1},
      {"99 pages, the count on one header line", 3168, wrapping(3), 1},
      {"100 pages, the count wraps the header", 3169, wrapping(3), 1},
      {"header list numbers", 200, header_list, 1},
      {"footer equation numbers", 300, header_equation, 1},
      {"footnotes numbered per page, a page count",
       200,
       [&](doc::Document& d) {
         for (size_t i = 3; i < d.body.size(); i += 25) {
           doc::BlockList note;
           note.push_back(doc::para_block(line("a note")));
           const auto id = d.add_part(doc::PartKind::Footnote, std::move(note));
           ASSERT_TRUE(id);
           d.body[i] = doc::para_block(citing(*id));
         }
         d.last_section.footnote_pr.num_restart = doc::NoteRestart::EachPage;
         header(d, page_of_story("page ", "NUMPAGES"));
       },
       1},
      {"two sections, mirrored", 200,
       [](doc::Document& d) {
         doc::SectionProps first;
         first.columns.count = 2;
         end_section(d, 90, first);
         d.last_section.start = doc::SectionStart::OddPage;
         d.settings.mirror_margins = true;
         d.last_section.margin_left = 100;
       },
       1},
      {"balanced columns", 200,
       [](doc::Document& d) {
         doc::SectionProps first;
         first.columns.count = 2;
         end_section(d, 150, first);
         d.last_section.start = doc::SectionStart::Continuous;
       },
       1},
      {"vertical section, a page count", 200,
       [&](doc::Document& d) {
         doc::SectionProps first;
         end_section(d, 60, first);
         d.last_section.text_direction = doc::TextDirection::Down;
         footer(d, page_of_story("page ", "NUMPAGES"));
       },
       1},
  };
  for (const Case& c : cases) {
    doc::Document d = lines(c.lines);
    c.make(d);
    const DocLayout whole = lay_out(d);
    Taken taken;
    const Streamed streamed = layout_streamed(d, {}, taken);
    EXPECT_FALSE(streamed.whole) << c.name;
    EXPECT_EQ(taken.restarts, c.restarts) << c.name;
    EXPECT_EQ(streamed.pages, whole.pages.size()) << c.name;
    ASSERT_EQ(taken.pages.size(), whole.pages.size()) << c.name;
    for (size_t i = 0; i < whole.pages.size(); ++i)
      EXPECT_EQ(page_text(taken.pages[i]), page_text(whole.pages[i])) << c.name << ", page " << i + 1;
    // Counting pages needs none finished, and never the whole layout.
    for (const bool balloons : {false, true}) {
      LayoutOptions options;
      options.balloons = balloons;
      Counted counted;
      const Streamed count = layout_streamed(d, options, counted);
      EXPECT_FALSE(count.whole) << c.name;
      EXPECT_EQ(count.pages, whole.pages.size()) << c.name;
      EXPECT_EQ(counted.taken, whole.pages.size()) << c.name;
    }
  }
  // The wrapping headers wrap where their names say.
  for (const auto& [pages, digits, wrapped] : {std::tuple{9, 2, false}, std::tuple{10, 2, true},
                                               std::tuple{99, 3, false}, std::tuple{100, 3, true}}) {
    doc::Document d = lines(static_cast<size_t>(pages) * 32);
    wrapping(static_cast<size_t>(digits))(d);
    const DocLayout whole = lay_out(d);
    ASSERT_EQ(whole.pages.size(), static_cast<size_t>(pages));
    EXPECT_EQ(header_lines(whole.pages[0]), wrapped ? 2u : 1u) << pages;
  }
}

TEST(LayoutStreamed, ViewsWithoutPagesAreHandedOverWhole) {
  doc::Document d = lines(50);
  LayoutOptions web;
  web.mode = ViewMode::Web;
  web.width = 400;
  Taken taken;
  EXPECT_EQ(layout_streamed(d, web, taken).pages, 1u);
  ASSERT_EQ(taken.pages.size(), 1u);
  EXPECT_EQ(page_text(taken.pages[0]), page_text(lay_out(d, web).pages[0]));
}

}  // namespace
}  // namespace brivel::layout::page
