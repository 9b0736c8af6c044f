// The body laid out in Outline view: indents by level, hidden blocks,
// first lines only, list numbers counted through hidden paragraphs, the
// least text width and the symbols.

#include "layout/outline/outline.h"
#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

const bool OUTLINE_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// The text starts after the view's margin of 18 and the symbol's gutter.
constexpr float TEXT_X = 18 + 16;

// A paragraph of lines 20 high; `heading` 1 to 9 gives it that outline
// level, 0 leaves it body text.
doc::Paragraph outline_line(std::string_view text, uint8_t heading = 0) {
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 20};
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  if (heading != 0) p.props.make_mut().outline_level = static_cast<uint8_t>(heading - 1);
  return p;
}

doc::Document outline_doc(std::vector<doc::Paragraph> paras) {
  doc::Document d;
  d.body.clear();
  for (doc::Paragraph& p : paras) d.body.push_back(doc::para_block(std::move(p)));
  return d;
}

DocLayout outline_layout(const doc::Document& d, outline::OutlineView view = {{}, 0, false, false},
                         float width = 400) {
  LayoutOptions options;
  options.mode = ViewMode::Outline;
  options.outline = std::move(view);
  options.width = width;
  LayoutCache cache;
  return layout(d, cache, options);
}

// The first piece of each shown body block, by block index.
std::map<uint32_t, Lines> pieces(const DocLayout& l) {
  std::map<uint32_t, Lines> out;
  for (const Placed& item : l.pages.at(0).items)
    if (const auto* piece = std::get_if<Lines>(&item.item); piece && piece->path.size() == 1)
      out.try_emplace(piece->path[0], *piece);
  return out;
}

size_t count_rules(const DocLayout& l, doc::BorderStyle style) {
  size_t n = 0;
  for (const Placed& item : l.pages.at(0).items)
    if (const auto* r = std::get_if<Rule>(&item.item)) n += r->border.style == style;
  return n;
}

TEST(OutlineViewLayout, IndentsByLevelOnOneLongPage) {
  ASSERT_TRUE(OUTLINE_WITHOUT_SYSTEM_FONTS);
  const doc::Document d = outline_doc({outline_line("before"), outline_line("One", 1), outline_line("under one"),
                                       outline_line("Three", 3), outline_line("under three")});
  const DocLayout l = outline_layout(d);
  ASSERT_EQ(l.pages.size(), 1u);
  const auto shown = pieces(l);
  ASSERT_EQ(shown.size(), 5u);
  const float want[] = {0, 0, 21.6f, 43.2f, 64.8f};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(shown.at(i).origin.x, TEXT_X + want[i]) << i;
    EXPECT_FLOAT_EQ(shown.at(i).origin.y, 18 + 20.0f * static_cast<float>(i)) << i;
  }
  // The page is as tall as its content and 36 more.
  EXPECT_FLOAT_EQ(l.pages[0].h, 18 + 100 + 36);
  EXPECT_EQ(l.pages[0].w, 400);
  // Two headings with children: two discs with plus signs (two white rules
  // each), three dots; nothing collapsed, so no wavy line.
  size_t discs = 0;
  for (const Placed& item : l.pages[0].items) discs += (item_as<Shape>(item) != nullptr);
  EXPECT_EQ(discs, 5u);
  EXPECT_EQ(count_rules(l, doc::BorderStyle::Single), 4u);
  EXPECT_EQ(count_rules(l, doc::BorderStyle::Wave), 0u);
}

TEST(OutlineViewLayout, HiddenBlocksShownLevelAndCollapsedHeadings) {
  ASSERT_TRUE(OUTLINE_WITHOUT_SYSTEM_FONTS);
  // Levels 1, 10, 2, 10 (a table), 1.
  doc::Document d = outline_doc({outline_line("One", 1), outline_line("text"), outline_line("Two", 2)});
  d.body.push_back(doc::make_block(doc::Block(doc::Table::make(1, 2, 200))));
  d.body.push_back(doc::para_block(outline_line("Again", 1)));
  struct Case {
    const char* name;
    std::set<size_t> collapsed;
    uint8_t show_level;
    std::vector<uint32_t> shown;
    size_t cells;
    size_t waves;
  };
  const Case cases[] = {
      {"everything", {}, 0, {0, 1, 2, 4}, 2, 0},
      {"level 1 shown", {}, 1, {0, 4}, 0, 1},
      {"block 0 collapsed", {0}, 0, {0, 4}, 0, 1},
      {"block 2 collapsed", {2}, 0, {0, 1, 2, 4}, 0, 1},
  };
  for (const Case& c : cases) {
    outline::OutlineView view;
    view.collapsed = c.collapsed;
    view.show_level = c.show_level;
    const DocLayout l = outline_layout(d, view);
    std::vector<uint32_t> shown;
    for (const auto& [block, piece] : pieces(l)) shown.push_back(block);
    EXPECT_EQ(shown, c.shown) << c.name;
    size_t cells = 0;
    for (const Placed& item : l.pages[0].items) cells += std::holds_alternative<Cell>(item.item);
    EXPECT_EQ(cells, c.cells) << c.name;
    EXPECT_EQ(count_rules(l, doc::BorderStyle::Wave), c.waves) << c.name;
    // Shown blocks follow each other without gaps for the hidden ones.
    if (c.cells == 0) {
      EXPECT_FLOAT_EQ(pieces(l).at(4).origin.y, 18 + 20.0f * static_cast<float>(c.shown.size() - 1)) << c.name;
    }
  }
}

TEST(OutlineViewLayout, FirstLinesOnlyOfBodyText) {
  ASSERT_TRUE(OUTLINE_WITHOUT_SYSTEM_FONTS);
  doc::Paragraph three = outline_line("one\ntwo\nthree");
  three.props.make_mut().space_after = 6;
  const doc::Document d =
      outline_doc({outline_line("Head\nline", 1), std::move(three), outline_line("next")});
  const DocLayout l = outline_layout(d, {{}, 0, true, false});
  const auto shown = pieces(l);
  // Headings keep all their lines; body text shows one, and the next
  // paragraph follows right below it (and its space after).
  EXPECT_EQ(shown.at(0).end_line - shown.at(0).first_line, 2u);
  EXPECT_EQ(shown.at(1).end_line - shown.at(1).first_line, 1u);
  EXPECT_FLOAT_EQ(shown.at(2).origin.y, shown.at(1).origin.y + 20 + 6);
}

TEST(OutlineViewLayout, HiddenParagraphsStillCountInTheirList) {
  ASSERT_TRUE(OUTLINE_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  const uint32_t list = d.numbering.add_list(doc::ListKind(doc::ListKind::Number));
  auto numbered = [&](std::string_view text) {
    doc::Paragraph p = outline_line(text);
    p.props.make_mut().numbering = doc::NumRef{list, 0};
    return p;
  };
  d.body.clear();
  for (doc::Paragraph p : {outline_line("One", 1), numbered("first"), numbered("second"), outline_line("Two", 1),
                           numbered("third")})
    d.body.push_back(doc::para_block(std::move(p)));
  const DocLayout l = outline_layout(d, {{0}, 0, false, false});
  const auto shown = pieces(l);
  ASSERT_EQ(shown.size(), 3u);
  const auto& label = shown.at(4).layout->label;
  ASSERT_TRUE(label);
  std::string text;
  for (const auto& run : label->runs) text += run.text;
  EXPECT_EQ(text, "3.");
}

TEST(OutlineViewLayout, AtLeast72PointsOfText) {
  ASSERT_TRUE(OUTLINE_WITHOUT_SYSTEM_FONTS);
  // Page 144 wide (the least), text 108: a body paragraph under a level-3
  // heading would keep 108 − 64.8 − 16.
  const doc::Document d = outline_doc({outline_line("Three", 3), outline_line("deep text")});
  const DocLayout l = outline_layout(d, {{}, 0, false, false}, 50);
  EXPECT_EQ(l.pages[0].w, 144);
  const auto shown = pieces(l);
  const para::Line& line = shown.at(1).layout->lines.at(0);
  EXPECT_FLOAT_EQ(line.right - line.left, outline::MIN_TEXT_WIDTH);
}

}  // namespace
}  // namespace brivel::layout::page
