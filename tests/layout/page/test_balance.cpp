// Columns of a section's last page balanced before a continuous section,
// and left alone where they must not be.

#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/object/markers.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

const bool BALANCE_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

constexpr float LINE = 20;

// One line 20 points high, no space around it.
doc::Paragraph balance_line(std::string_view text = "a line") {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, LINE};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  return p;
}

struct Columned {
  size_t lines = 10;
  uint32_t columns = 2;
  doc::SectionStart next = doc::SectionStart::Continuous;
  doc::VAlign valign = doc::VAlign::Top;
  // The line (of the columned section) that ends with a column break.
  std::optional<size_t> column_break;
};

Columned of_lines(size_t lines) {
  Columned c;
  c.lines = lines;
  return c;
}

// `lines` one-line paragraphs in a section of `columns` columns, then two
// lines in a one-column section that starts as `next` says.
doc::Document columned(const Columned& s) {
  doc::Document d;
  d.body.clear();
  for (size_t i = 0; i < s.lines + 2; ++i)
    d.body.push_back(doc::para_block(balance_line(s.column_break == i ? "a line\x0E" : "a line")));
  doc::SectionProps props;
  props.columns.count = s.columns;
  props.columns.space = 36;
  props.valign = s.valign;
  d.body[s.lines - 1].make_mut().para()->section = props;
  d.last_section.start = s.next;
  return d;
}

struct Columns {
  // Lines per column of the last page holding the columned section, in
  // column order (an empty end after a break counts as a line).
  std::vector<size_t> counts;
  // The bottom of each column's lowest line.
  std::vector<float> bottoms;
  // The top of the first line after the columned section when it is on
  // the same page, else 0.
  float after = 0;
};

Columns columns_of(const DocLayout& l, size_t columned_lines) {
  Columns out;
  const auto body_piece = [](const Placed& item) {
    const auto* piece = std::get_if<Lines>(&item.item);
    return piece != nullptr && piece->story.is_body() && piece->path.size() == 1 ? piece : nullptr;
  };
  // The last page showing lines of the columned section.
  size_t page = 0;
  for (size_t p = 0; p < l.pages.size(); ++p)
    for (const Placed& item : l.pages[p].items)
      if (const Lines* piece = body_piece(item); piece && piece->path[0] < columned_lines) page = p;
  std::map<float, std::pair<size_t, float>> by_x;
  for (const Placed& item : l.pages[page].items) {
    const Lines* piece = body_piece(item);
    if (piece == nullptr) continue;
    if (piece->path[0] >= columned_lines) {
      if (piece->path[0] == columned_lines) out.after = piece->origin.y;
      continue;
    }
    auto& [count, bottom] = by_x[piece->origin.x];
    count += piece->end_line - piece->first_line;
    bottom = std::max(bottom, v_span(item).second);
  }
  for (const auto& [x, column] : by_x) {
    out.counts.push_back(column.first);
    out.bottoms.push_back(column.second);
  }
  return out;
}

DocLayout lay_out(const doc::Document& d) {
  LayoutCache cache;
  return layout(d, cache, {});
}

TEST(ColumnBalancing, OnlyBeforeAContinuousSectionOfTopAlignedColumns) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  using Start = doc::SectionStart;
  using VAlign = doc::VAlign;
  struct Case {
    const char* name;
    Columned setup;
    size_t pages;
    std::vector<size_t> counts;
  };
  const Case cases[] = {
      {"before a continuous section", {10, 2, Start::Continuous, VAlign::Top, {}}, 1, {5, 5}},
      {"an odd number of lines", {11, 2, Start::Continuous, VAlign::Top, {}}, 1, {6, 5}},
      // The lowest height that holds ten lines in three columns holds four.
      {"three columns", {10, 3, Start::Continuous, VAlign::Top, {}}, 1, {4, 4, 2}},
      {"before a nextPage section", {10, 2, Start::NextPage, VAlign::Top, {}}, 2, {10}},
      {"before an oddPage section", {10, 2, Start::OddPage, VAlign::Top, {}}, 3, {10}},
      {"vertically centred", {10, 2, Start::Continuous, VAlign::Center, {}}, 1, {10}},
      {"aligned at the bottom", {10, 2, Start::Continuous, VAlign::Bottom, {}}, 1, {10}},
      // Three columns, so that balancing would move lines: 3, 5, 5.
      {"a column break on the page", {12, 3, Start::Continuous, VAlign::Top, 1}, 1, {3, 10}},
      {"one column", {10, 1, Start::Continuous, VAlign::Top, {}}, 1, {10}},
      // The first page is full; only the last one is balanced.
      {"over two pages", {80, 2, Start::Continuous, VAlign::Top, {}}, 2, {8, 8}},
      // Nothing lower keeps the content on the page: it stays as laid out.
      {"a full page", {64, 2, Start::Continuous, VAlign::Top, {}}, 2, {32, 32}},
  };
  for (const Case& c : cases) {
    const DocLayout l = lay_out(columned(c.setup));
    ASSERT_EQ(l.pages.size(), c.pages) << c.name;
    const Columns cols = columns_of(l, c.setup.lines);
    EXPECT_EQ(cols.counts, c.counts) << c.name;
    // Every paragraph is shown once: nothing is left behind by the trials.
    EXPECT_EQ(l.index.size(), c.setup.lines + 2) << c.name;
    for (const auto& [key, pieces] : l.index.all()) EXPECT_EQ(pieces.size(), 1u) << c.name;
    if (c.setup.next != doc::SectionStart::Continuous) continue;
    // The next section starts below the deepest column (on the next page
    // when the columns fill theirs).
    if (cols.after > 0) {
      EXPECT_EQ(cols.after, *std::max_element(cols.bottoms.begin(), cols.bottoms.end())) << c.name;
    }
  }
}

// A section of columns with lines between them that begins below another
// section on the page: the lines run from its top to its deepest column,
// and a page it begins on its own has them from the top as well.
TEST(ColumnBalancing, LinesBetweenColumnsOfASectionBegunMidPage) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  const auto rules_of = [](const Page& page) {
    std::vector<Rule> rules;
    for (const Placed& item : page.items)
      if (const auto* rule = std::get_if<Rule>(&item.item)) rules.push_back(*rule);
    return rules;
  };
  struct Case {
    const char* name;
    size_t intro_lines;
    size_t columned_lines;
    bool separator;
    // Per page: (x, top, bottom) of each rule.
    std::vector<std::vector<std::array<float, 3>>> rules;
  };
  // The page's text area is 72..720; the two columns meet at x 306.
  const Case cases[] = {
      {"below two lines, balanced to three", 2, 6, true, {{{306, 112, 172}}}},
      {"not asked for", 2, 6, false, {{}}},
      // The first page runs to the foot of its text area (30 lines a
      // column); the page the section goes on to has its lines from the
      // top of its text area, as every page a section begins has, down to
      // its balanced columns: 20 lines each.
      {"running onto the next page", 2, 100, true, {{{306, 112, 720}}, {{306, 72, 472}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d;
    d.body.clear();
    for (size_t i = 0; i < c.intro_lines + c.columned_lines + 2; ++i) d.body.push_back(doc::para_block(balance_line()));
    doc::SectionProps intro;
    d.body[c.intro_lines - 1].make_mut().para()->section = intro;
    doc::SectionProps columned;
    columned.columns.count = 2;
    columned.columns.space = 36;
    columned.columns.separator = c.separator;
    columned.start = doc::SectionStart::Continuous;
    d.body[c.intro_lines + c.columned_lines - 1].make_mut().para()->section = columned;
    d.last_section.start = doc::SectionStart::Continuous;
    const DocLayout l = lay_out(d);
    ASSERT_GE(l.pages.size(), c.rules.size());
    for (size_t p = 0; p < c.rules.size(); ++p) {
      const std::vector<Rule> rules = rules_of(l.pages[p]);
      ASSERT_EQ(rules.size(), c.rules[p].size()) << "page " << p;
      for (size_t k = 0; k < rules.size(); ++k) {
        EXPECT_EQ(rules[k].x0, c.rules[p][k][0]);
        EXPECT_EQ(rules[k].x1, c.rules[p][k][0]);
        EXPECT_NEAR(rules[k].y0, c.rules[p][k][1], 0.01f) << "page " << p;
        EXPECT_NEAR(rules[k].y1, c.rules[p][k][2], 0.01f) << "page " << p;
      }
    }
  }
}

TEST(ColumnBalancing, ColumnsEndWithinAPointOfTheBestHeight) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  for (const size_t lines : {2u, 7u, 10u, 23u, 41u, 63u}) {
    const DocLayout l = lay_out(columned(of_lines(lines)));
    const Columns cols = columns_of(l, lines);
    const float best = 72 + LINE * std::ceil(static_cast<float>(lines) / 2);
    ASSERT_EQ(cols.bottoms.size(), 2u) << lines;
    EXPECT_NEAR(cols.bottoms[0], best, 1) << lines;
    EXPECT_LE(cols.bottoms[1], cols.bottoms[0] + 0.01f) << lines;
    EXPECT_GE(cols.bottoms[1], cols.bottoms[0] - LINE - 0.01f) << lines;
  }
}

// A footnote on the balanced page takes its area (the note and a
// separator of 12) from the columns: 50 lines with a note of four lines
// balance as 25 and 25, and the note stays below both.
TEST(ColumnBalancing, FootnotesTakeTheirAreaFromTheColumns) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  doc::Document d = columned(of_lines(50));
  doc::BlockList note;
  note.push_back(doc::para_block(balance_line("one\ntwo\nthree\nfour")));
  const auto id = d.add_part(doc::PartKind::Footnote, std::move(note));
  ASSERT_TRUE(id);
  doc::Paragraph& cites = *d.body[3].make_mut().para();
  ASSERT_TRUE(cites.insert_object(cites.text.size(),
                                  doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, *id, {}}), {}));
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  const Columns cols = columns_of(l, 50);
  EXPECT_EQ(cols.counts, (std::vector<size_t>{25, 25}));
  float note_top = 1e9f;
  for (const Placed& item : l.pages[0].items)
    if (const auto* piece = std::get_if<Lines>(&item.item); piece && piece->story == doc::StoryRef::part(*id))
      note_top = std::min(note_top, piece->origin.y);
  EXPECT_GE(note_top, cols.after + 2 * LINE);
  EXPECT_EQ(note_top, 72 + 648 - 4 * LINE);
}

// Items drawn behind the text go in at the front of the page's list; the
// trials must take them out again, so each stands on the page once, and
// keep what the page held before the section.
TEST(ColumnBalancing, ObjectsBehindTheTextAreNotRepeated) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  doc::Document d = columned(of_lines(12));
  // A one-column section of one line before, on the same page.
  d.body.insert(d.body.begin(), doc::para_block(balance_line("before")));
  d.body[0].make_mut().para()->section = doc::SectionProps{};
  d.body[12].make_mut().para()->section->start = doc::SectionStart::Continuous;
  doc::obj::Image img;
  img.media = "p.png";
  img.w = 40;
  img.h = 20;
  img.float_.wrap = doc::Wrap::BehindText;
  doc::Paragraph& p = *d.body[10].make_mut().para();
  ASSERT_TRUE(p.insert_object(0, doc::InlineObject(std::move(img)), {}));
  const DocLayout l = lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  size_t pictures = 0;
  for (const Placed& item : l.pages[0].items) pictures += (item_as<Picture>(item) != nullptr);
  EXPECT_EQ(pictures, 1u);
  EXPECT_TRUE(item_as<Picture>(l.pages[0].items.front()) != nullptr);
  // Every paragraph once, the one before the section included; the
  // columns balanced below it.
  EXPECT_EQ(l.index.size(), 15u);
  for (const auto& [key, pieces] : l.index.all()) EXPECT_EQ(pieces.size(), 1u) << key.second.to_string();
  std::map<float, size_t> columns;
  for (const Placed& item : l.pages[0].items)
    if (const auto* piece = std::get_if<Lines>(&item.item); piece && piece->path[0] >= 1 && piece->path[0] <= 12)
      columns[piece->origin.x] += 1;
  EXPECT_EQ(columns.size(), 2u);
  for (const auto& [x, n] : columns) EXPECT_EQ(n, 6u) << x;
}

}  // namespace
}  // namespace brivel::layout::page

namespace brivel::layout::page {
namespace {

// Where every piece of every page stands.
std::vector<std::string> piece_places(const DocLayout& l) {
  std::vector<std::string> out;
  for (size_t p = 0; p < l.pages.size(); ++p)
    for (const Placed& item : l.pages[p].items)
      if (const auto* piece = std::get_if<Lines>(&item.item))
        out.push_back(std::to_string(p) + " " + piece->path.path().to_string() + " " + std::to_string(piece->first_line) +
                      "-" + std::to_string(piece->end_line) + " " + std::to_string(piece->origin.x) + "," +
                      std::to_string(piece->origin.y));
  return out;
}

// A relayout that takes pages over from the pass before must not begin
// inside a section the pass before did not balance and this one does:
// here a one-paragraph section after the columns turns continuous, so the
// columns of the last of three pages are balanced as in a fresh layout.
TEST(ColumnBalancing, RelayoutBalancesLikeAFreshLayout) {
  ASSERT_TRUE(BALANCE_WITHOUT_SYSTEM_FONTS);
  doc::Document d = columned(of_lines(150));
  doc::SectionProps one_paragraph;
  one_paragraph.start = doc::SectionStart::NextPage;
  d.body[150].make_mut().para()->section = one_paragraph;
  LayoutCache cache;
  const DocLayout before = layout(d, cache, {});
  ASSERT_EQ(columns_of(before, 150).counts, (std::vector<size_t>{22}));
  d.body[150].make_mut().para()->section->start = doc::SectionStart::Continuous;
  const DocLayout again = layout(d, cache, {});
  LayoutCache fresh;
  const DocLayout expected = layout(d, fresh, {});
  EXPECT_EQ(columns_of(expected, 150).counts, (std::vector<size_t>{11, 11}));
  EXPECT_EQ(piece_places(again), piece_places(expected));
}

}  // namespace
}  // namespace brivel::layout::page
