// Items taller than any page: a line, a character, a picture, a shape, a
// text box, a table row, a footnote or an equation that no column can hold
// goes into a column of its own and runs past its bottom, and layout goes
// on. Whatever the page, margins, borders and columns, the loops that fill
// the pages take a bounded number of rounds: each places something or
// moves on to an empty column, which then takes the next item.

#include "layout/page/layout_pass.h"
#include "layout/page/page_builder.h"

#include "box_fixture.h"

#include "doc/document/document.h"
#include "doc/object/drawing.h"
#include "doc/object/equation.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

using test::line;

// What the section around the item does.
enum class Around : uint8_t { Bordered, Shaded, Framed, Columns, SmallPage };
// The item no column can hold.
enum class Item : uint8_t { Line, Character, Picture, Shape, TextBox, FloatingTextBox, TableRow, Footnote, Equation };

const char* name_of(Around a) {
  switch (a) {
    case Around::Bordered: return "bordered";
    case Around::Shaded: return "shaded";
    case Around::Framed: return "framed";
    case Around::Columns: return "two columns";
    case Around::SmallPage: return "small page";
  }
  return "";
}

const char* name_of(Item i) {
  switch (i) {
    case Item::Line: return "line";
    case Item::Character: return "character";
    case Item::Picture: return "picture";
    case Item::Shape: return "shape";
    case Item::TextBox: return "text box";
    case Item::FloatingTextBox: return "floating text box";
    case Item::TableRow: return "table row";
    case Item::Footnote: return "footnote";
    case Item::Equation: return "equation";
  }
  return "";
}

doc::Border rule(float width, float space) {
  doc::Border b;
  b.style = doc::BorderStyle::Single;
  b.width = width;
  b.space = space;
  return b;
}

// A paragraph of one line of exactly `height` points.
doc::Paragraph exact_line(float height, std::string_view text = "tall") {
  doc::Paragraph p = line(text);
  p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, height};
  return p;
}

doc::Paragraph holding(doc::InlineObject object, doc::CharProps props = {}) {
  doc::Paragraph p = doc::Paragraph::with_text("", {});
  p.props.make_mut().space_before = 0;
  p.props.make_mut().space_after = 0;
  EXPECT_TRUE(p.insert_object(0, std::move(object), props));
  return p;
}

doc::BlockList text_box_story() {
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(line("inside the box")));
  return blocks;
}

// "before", the item, "after" (blocks 0, 1 and 2) in a section of `around`;
// the item is `tall` points high where its height is set.
doc::Document document_of(Around around, Item item) {
  doc::Document d;
  d.body.clear();
  doc::SectionProps& s = d.last_section;
  if (around == Around::SmallPage) {
    s.page_w = s.page_h = 144;
    s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 18;
  }
  if (around == Around::Columns) s.columns.count = 2;
  if (around == Around::Framed) {
    doc::Borders frame;
    frame.top = frame.left = frame.bottom = frame.right = rule(1, 24);
    s.page_borders = frame;
  }
  const float tall = s.page_h * 1.4f;

  doc::Block block;
  switch (item) {
    case Item::Line: block = doc::Block(exact_line(tall)); break;
    case Item::Character: {
      doc::CharProps big;
      big.size = 1638;
      block = doc::Block(doc::Paragraph::with_text("W", big));
      break;
    }
    case Item::Picture: {
      doc::obj::Image picture;
      picture.media = "p.png";
      picture.w = 50;
      picture.h = tall;
      block = doc::Block(holding(doc::InlineObject(std::move(picture))));
      break;
    }
    case Item::Shape:
    case Item::TextBox:
    case Item::FloatingTextBox: {
      doc::obj::Shape shape;
      shape.w = 50;
      shape.h = tall;
      shape.fill = doc::Rgb{20, 90, 130};
      if (item != Item::Shape) {
        shape.kind = doc::ShapeKind::TextBox;
        shape.story = *d.add_part(doc::PartKind::TextBox, text_box_story());
      }
      if (item == Item::FloatingTextBox) {
        shape.float_.wrap = doc::Wrap::TopAndBottom;
        shape.float_.h_rel = doc::Anchor::Column;
        shape.float_.v_rel = doc::Anchor::Paragraph;
      }
      if (item == Item::FloatingTextBox) {
        doc::Paragraph anchored = line("anchor");
        EXPECT_TRUE(anchored.insert_object(0, doc::InlineObject(std::move(shape)), {}));
        block = doc::Block(std::move(anchored));
      } else {
        block = doc::Block(holding(doc::InlineObject(std::move(shape))));
      }
      break;
    }
    case Item::TableRow: {
      doc::Table t;
      t.grid = {100};
      t.props.fixed = true;
      t.props.cell_margins = doc::CellMargins{0.0f, 0.0f, 0.0f, 0.0f};
      doc::Row row;
      row.props.cant_split = true;
      doc::Cell cell;
      cell.props.span = 1;
      cell.blocks.push_back(doc::para_block(exact_line(tall)));
      row.cells.push_back(std::move(cell));
      t.rows.push_back(std::move(row));
      block = doc::Block(std::move(t));
      break;
    }
    case Item::Footnote: {
      doc::BlockList note;
      note.push_back(doc::para_block(exact_line(tall, "note")));
      block = doc::Block(test::citing(*d.add_part(doc::PartKind::Footnote, std::move(note))));
      break;
    }
    case Item::Equation: {
      doc::obj::Equation eq;
      eq.linear = "a/b";
      eq.display = true;
      doc::CharProps big;
      big.size = 1000;
      block = doc::Block(holding(doc::InlineObject(std::move(eq)), big));
      break;
    }
  }
  doc::Block before(line("before"));
  doc::Block after(line("after"));
  for (doc::Block* b : {&before, &block, &after}) {
    doc::Paragraph* p = b->para();
    if (p == nullptr) continue;
    // Only the item's own box: one shared with "before" would leave no
    // border room above it.
    if (around == Around::Bordered && b == &block) {
      doc::Borders box;
      box.top = rule(0.5f, 1);
      box.bottom = rule(0.5f, 1);
      box.left = rule(0.5f, 4);
      p->props.make_mut().borders = box;
    }
    if (around == Around::Shaded) p->props.make_mut().shading = doc::Rgb{230, 230, 230};
  }
  d.body.push_back(doc::make_block(std::move(before)));
  d.body.push_back(doc::make_block(std::move(block)));
  d.body.push_back(doc::make_block(std::move(after)));
  return d;
}

struct Shown {
  size_t page = 0;
  float x = 0;
  float height = 0;
};

// Where the item shows first: its paragraph piece, its table cell or, for
// the footnote, the note's lines.
std::optional<Shown> item_on(const DocLayout& l, Item item, const doc::Document& d) {
  for (size_t p = 0; p < l.pages.size(); ++p) {
    for (const Placed& placed : l.pages[p].items) {
      // The floating box stands where its paragraph was anchored; the
      // paragraph's text, which no room is left for beside or below it,
      // goes on with the text after it.
      if (const Shape* shape = item_as<Shape>(placed); shape && item == Item::FloatingTextBox)
        return Shown{p, shape->rect.x, shape->rect.h};
      if (const auto* c = std::get_if<Cell>(&placed.item); c && item == Item::TableRow && c->story.is_body())
        return Shown{p, c->rect.x, c->rect.h};
      const auto* lines = std::get_if<Lines>(&placed.item);
      if (lines == nullptr || !lines->layout) continue;
      const bool body_item = lines->story.is_body() && lines->path.size() == 1 && lines->path[0] == 1;
      const bool note = item == Item::Footnote && !lines->story.is_body() && d.parts.contains(lines->story.id) &&
                        d.parts.at(lines->story.id).kind == doc::PartKind::Footnote;
      if (item == Item::Footnote ? !note : !body_item) continue;
      float h = 0;
      for (uint32_t i = lines->first_line; i < lines->end_line; ++i) h += lines->layout->lines[i].height;
      return Shown{p, lines->origin.x, h};
    }
  }
  return std::nullopt;
}

// Top-level body paragraph pieces and body table cells: what the loops
// that fill pages place.
uint64_t placed_of(const DocLayout& l) {
  uint64_t n = 0;
  for (const Page& page : l.pages)
    for (const Placed& p : page.items) {
      if (const auto* c = std::get_if<Cell>(&p.item); c && c->story.is_body()) ++n;
      if (const auto* s = std::get_if<Lines>(&p.item); s && s->story.is_body() && s->path.size() == 1) ++n;
    }
  return n;
}

TEST(Overflow, AnItemNoPageHoldsGetsAColumnOfItsOwn) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  const Around arounds[] = {Around::Bordered, Around::Shaded, Around::Framed, Around::Columns, Around::SmallPage};
  const Item items[] = {Item::Line,    Item::Character,       Item::Picture,  Item::Shape,
                        Item::TextBox, Item::FloatingTextBox, Item::TableRow, Item::Footnote,
                        Item::Equation};
  for (Around around : arounds) {
    for (Item item : items) {
      const std::string name = std::string(name_of(item)) + " in a " + name_of(around) + " section";
      const doc::Document d = document_of(around, item);
      const DocLayout l = test::lay_out(d);
      const doc::SectionProps& s = d.last_section;
      const float body = s.page_h - s.margin_top - s.margin_bottom;

      // "before", the item and "after" each on pages of their own (in two
      // columns: columns of their own), and no page more.
      ASSERT_LE(l.pages.size(), around == Around::Columns ? 2u : 3u) << name;
      EXPECT_LE(l.steps, 2 * placed_of(l)) << name;
      std::optional<Shown> shown = item_on(l, item, d);
      ASSERT_TRUE(shown) << name;
      if (item != Item::FloatingTextBox) {
        EXPECT_GT(shown->height, body) << name;
      }
      if (item == Item::Footnote) {
        // The note runs across all columns at the foot of its page: the
        // line citing it has the column of its own.
        const std::optional<Shown> citing = item_on(l, Item::Line, d);
        ASSERT_TRUE(citing) << name;
        EXPECT_EQ(citing->page, shown->page) << name;
        shown = citing;
      }
      for (const Placed& p : l.pages[shown->page].items) {
        const auto* other = std::get_if<Lines>(&p.item);
        if (other == nullptr || !other->story.is_body() || other->path.size() != 1 || other->path[0] == 1) continue;
        EXPECT_GT(std::abs(other->origin.x - shown->x), 100.0f)
            << name << ": block " << other->path[0] << " shares page " << shown->page << " with the item";
      }
      // The item comes after "before" and before "after".
      for (const Placed& p : l.pages.back().items) {
        const auto* other = std::get_if<Lines>(&p.item);
        if (other != nullptr && other->story.is_body() && other->path[0] == 0)
          ADD_FAILURE() << name << ": \"before\" on the last page";
      }
    }
  }
}

// The first paragraph of a page with a top border: the border's room is
// above a line as tall as the page's body, which then runs 1.5 pt past the
// bottom on page 1 (as LibreOffice shows it); with space before too, and
// kept with the next paragraph, it still takes the page it starts on.
TEST(Overflow, FirstOnThePageTakesItWhateverComesAbove) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    float space_before;
    bool keep_next;
    bool widow_control;
    size_t lines;
  };
  const Case cases[] = {
      {"border only", 0, false, false, 1},
      {"space before", 12, false, false, 1},
      {"kept with the next", 12, true, false, 1},
      // The first line alone on the page: no orphan rule moves it on.
      {"two lines, widow control", 0, false, true, 2},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    doc::Paragraph p = exact_line(648, c.lines == 1 ? "tall" : "tall\nmore");
    p.props.make_mut().space_before = c.space_before;
    p.props.make_mut().keep_next = c.keep_next;
    p.props.make_mut().widow_control = c.widow_control;
    doc::Borders top;
    top.top = rule(0.5f, 1);
    p.props.make_mut().borders = top;
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::para_block(line("next")));
    const DocLayout l = test::lay_out(d);
    ASSERT_FALSE(l.pages.empty()) << c.name;
    const Lines* first = nullptr;
    for (const Placed& placed : l.pages[0].items)
      if (const auto* s = std::get_if<Lines>(&placed.item); s && s->story.is_body() && s->path[0] == 0) first = s;
    ASSERT_NE(first, nullptr) << c.name << ": page 1 left empty";
    EXPECT_EQ(first->first_line, 0u) << c.name;
    EXPECT_FLOAT_EQ(first->origin.y, 72 + c.space_before + 1.5f) << c.name;
    EXPECT_LE(l.pages.size(), 1 + c.lines) << c.name;
  }
}

// Random pages, margins, columns (balanced or not), borders, spacing and
// keep rules around lines, objects, table rows and footnotes of random
// heights: every layout ends, with at most two rounds of the page loops for
// each piece placed (and a few for each paragraph whose floating picture
// leaves its text no room on the page, or that moves on through columns
// starting below other text) and no more pages than pieces placed and
// blocks.
TEST(Overflow, RandomPagesAndHeightsAlwaysFinish) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  std::mt19937 random(160);
  const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int round = 0; round < 1000; ++round) {
    doc::Document d;
    d.body.clear();
    doc::SectionProps& s = d.last_section;
    s.page_w = uniform(36, 900);
    s.page_h = uniform(36, 1200);
    s.margin_top = uniform(0, s.page_h * 0.6f);
    s.margin_bottom = uniform(0, s.page_h * 0.6f);
    s.margin_left = uniform(0, s.page_w * 0.4f);
    s.margin_right = uniform(0, s.page_w * 0.4f);
    s.columns.count = static_cast<uint32_t>(1 + pick(3));
    s.columns.space = uniform(0, 40);
    if (chance(0.2)) {
      doc::Borders frame;
      frame.top = frame.left = frame.bottom = frame.right = rule(uniform(0.5f, 6), uniform(0, 31));
      s.page_borders = frame;
    }
    const float page = s.page_h;
    const int blocks = 1 + pick(6);
    // Paragraphs with a floating picture: one that leaves its text no room
    // on the page moves it on through the page's columns to the next page.
    uint64_t floating = 0;
    for (int k = 0; k < blocks; ++k) {
      const int kind = pick(5);
      if (kind == 3) {
        doc::Table t;
        t.grid = {uniform(10, 200)};
        t.props.fixed = true;
        for (int r = 0, rows = 1 + pick(3); r < rows; ++r) {
          doc::Row row;
          row.props.cant_split = chance(0.5);
          row.props.header = r == 0 && chance(0.3);
          doc::Cell cell;
          cell.props.span = 1;
          cell.blocks.push_back(doc::para_block(exact_line(uniform(1, page * 2), "cell\nmore")));
          row.cells.push_back(std::move(cell));
          t.rows.push_back(std::move(row));
        }
        d.body.push_back(doc::make_block(doc::Block(std::move(t))));
        continue;
      }
      doc::Paragraph p;
      if (kind == 0) {
        p = exact_line(uniform(1, page * 2), "one\ntwo\nthree");
      } else if (kind == 1) {
        doc::obj::Image picture;
        picture.media = "p.png";
        picture.w = uniform(1, 300);
        picture.h = uniform(1, page * 2);
        if (chance(0.3)) {
          picture.float_.wrap = doc::Wrap::TopAndBottom;
          picture.float_.v_rel = doc::Anchor::Paragraph;
          ++floating;
        }
        p = line("pictured");
        EXPECT_TRUE(p.insert_object(0, doc::InlineObject(std::move(picture)), {}));
      } else if (kind == 2) {
        doc::BlockList note;
        note.push_back(doc::para_block(exact_line(uniform(1, page * 2), "note\nmore")));
        p = test::citing(*d.add_part(doc::PartKind::Footnote, std::move(note)));
      } else {
        doc::CharProps size;
        size.size = uniform(1, 1638);
        p = doc::Paragraph::with_text("W w", size);
      }
      doc::ParaProps& props = p.props.make_mut();
      props.space_before = chance(0.5) ? uniform(0, 100) : 0.0f;
      props.space_after = chance(0.5) ? uniform(0, 100) : 0.0f;
      props.keep_next = chance(0.3);
      props.keep_lines = chance(0.3);
      props.widow_control = chance(0.5);
      props.page_break_before = chance(0.1);
      if (chance(0.5)) {
        doc::Borders box;
        box.top = rule(uniform(0.5f, 6), uniform(0, 31));
        if (chance(0.5)) box.bottom = rule(uniform(0.5f, 6), uniform(0, 31));
        props.borders = box;
      }
      d.body.push_back(doc::para_block(std::move(p)));
    }
    // Columns balanced above a continuous section, sometimes. The
    // continuous section's columns start below the text above them: what
    // does not fit in them moves through them to a page of its own.
    uint64_t below_text = 0;
    if (chance(0.3) && blocks > 1) {
      const size_t k = static_cast<size_t>(pick(blocks - 1));
      if (doc::Paragraph* p = d.body[k].make_mut().para()) {
        p->section = d.last_section;
        d.last_section.start = doc::SectionStart::Continuous;
        below_text = static_cast<uint64_t>(blocks) * s.columns.count;
      }
    }
    const DocLayout l = test::lay_out(d);
    const uint64_t placed = placed_of(l);
    EXPECT_LE(l.steps, 2 * placed + floating * (s.columns.count + 2) + below_text) << "round " << round;
    EXPECT_LE(l.pages.size(), placed + static_cast<uint64_t>(blocks) + 1) << "round " << round;
  }
}

// Where a body paragraph's words are found: the byte ranges of the lines
// placed within their page's box, and the first line found outside it.
struct Found {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  std::string outside;
};

std::map<uint32_t, Found> body_lines_on_pages(const DocLayout& l) {
  constexpr float SLACK = 0.5f;
  std::map<uint32_t, Found> out;
  for (size_t p = 0; p < l.pages.size(); ++p) {
    const Page& page = l.pages[p];
    for (const Placed& placed : page.items) {
      const auto* piece = std::get_if<Lines>(&placed.item);
      if (piece == nullptr || !piece->story.is_body() || piece->path.size() != 1 || !piece->layout) continue;
      const auto& lines = piece->layout->lines;
      if (piece->first_line >= lines.size()) continue;
      const float first_top = lines[piece->first_line].top;
      Found& found = out[piece->path[0]];
      for (uint32_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
        const para::Line& line = lines[i];
        const float top = piece->origin.y + line.top - first_top;
        const float left = piece->origin.x + (line.has_xs() ? line.front_x() : 0.0f);
        const float right = piece->origin.x + (line.has_xs() ? line.back_x() : 0.0f);
        // A line taller than the page below its header runs off it
        // wherever it stands, and shows what fits.
        const bool taller = line.height > page.h - page.body.y + SLACK;
        if ((top >= -SLACK && (top + line.height <= page.h + SLACK || taller)) && left >= -SLACK &&
            right <= page.w + SLACK) {
          found.ranges.emplace_back(line.start, line.end);
        } else if (found.outside.empty()) {
          found.outside = "page " + std::to_string(p + 1) + " (" + std::to_string(page.w) + " x " +
                          std::to_string(page.h) + "): a line at x " + std::to_string(left) + " to " +
                          std::to_string(right) + ", y " + std::to_string(top) + " to " +
                          std::to_string(top + line.height);
        }
      }
    }
  }
  return out;
}

// Every word of every body paragraph on a page, within the page's box (a
// word wider than the room beside a float may be broken over lines).
void expect_every_word_on_a_page(const doc::Document& d, const DocLayout& l) {
  const std::map<uint32_t, Found> found = body_lines_on_pages(l);
  for (size_t k = 0; k < d.body.size(); ++k) {
    const doc::Paragraph* p = d.body[k]->para();
    if (p == nullptr) continue;
    const auto it = found.find(static_cast<uint32_t>(k));
    if (it != found.end() && !it->second.outside.empty())
      ADD_FAILURE() << "paragraph " << k << ": " << it->second.outside;
    std::vector<bool> covered(p->text.size(), false);
    if (it != found.end())
      for (const auto& [from, to] : it->second.ranges)
        for (size_t b = from; b < to && b < covered.size(); ++b) covered[b] = true;
    for (size_t at = 0; at < p->text.size();) {
      if (p->text[at] == ' ') {
        ++at;
        continue;
      }
      if (p->text.compare(at, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0) {
        at += doc::OBJECT_ANCHOR.size();
        continue;
      }
      size_t end = at;
      while (end < p->text.size() && p->text[end] != ' ' &&
             p->text.compare(end, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) != 0)
        ++end;
      bool shown = true;
      for (size_t b = at; b < end; ++b) shown = shown && covered[b];
      if (!shown) {
        ADD_FAILURE() << "paragraph " << k << ": \"" << p->text.substr(at, end - at) << "\" is on no page";
        return;
      }
      at = end;
    }
  }
}

// Every line of every body paragraph stands at one of its section's
// columns on its page, within that column's width, and clear of the
// lines of the page's own header and footer.
void expect_body_within_columns_and_stories(const doc::Document& d, const DocLayout& l) {
  constexpr float SLACK = 0.5f;
  // The line breaker gives a line at least this much room, however narrow
  // the column.
  constexpr float NARROWEST_LINE = 12;
  for (size_t p = 0; p < l.pages.size(); ++p) {
    const Page& page = l.pages[p];
    const auto lines_of = [](const std::vector<Placed>& items, bool low) {
      std::optional<float> edge;
      for (const Placed& item : items) {
        if (!std::holds_alternative<Lines>(item.item)) continue;
        const auto [top, bottom] = v_span(item);
        const float at = low ? bottom : top;
        edge = edge ? (low ? std::max(*edge, at) : std::min(*edge, at)) : at;
      }
      return edge;
    };
    const std::optional<float> header_bottom = lines_of(page.header_items, true);
    const std::optional<float> footer_top = lines_of(page.footer_items, false);
    for (const Placed& placed : page.items) {
      const auto* piece = std::get_if<Lines>(&placed.item);
      if (piece == nullptr || !piece->story.is_body() || piece->path.size() != 1 || !piece->layout) continue;
      const doc::SectionProps& s = d.section_at(piece->path[0]);
      const std::vector<doc::ColumnBox> boxes = page_columns(s);
      const float x0 = s.margin_left + s.gutter;
      std::optional<doc::ColumnBox> column;
      for (const doc::ColumnBox& box : boxes)
        if (std::abs(piece->origin.x - (x0 + box.x)) <= SLACK) column = box;
      const std::string where = "page " + std::to_string(p + 1) + ", paragraph " + std::to_string(piece->path[0]);
      if (!column && !boxes.empty()) {
        ADD_FAILURE() << where << ": a piece at x " << piece->origin.x << " stands at none of its columns";
        return;
      }
      const float width = column ? std::max(column->width, NARROWEST_LINE) : 1e9f;
      const auto& lines = piece->layout->lines;
      for (uint32_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
        const para::Line& line = lines[i];
        if (line.start == line.end) continue;
        const float top = piece->origin.y + line.top - lines[piece->first_line].top;
        const float bottom = top + line.height;
        // Broken at the column's own width.
        if (line.left < -SLACK || line.right > width + SLACK) {
          ADD_FAILURE() << where << ": a line laid out from " << line.left << " to " << line.right
                        << " in a column " << width << " wide";
          return;
        }
        if (header_bottom && top < *header_bottom - SLACK) {
          ADD_FAILURE() << where << ": a line at " << top << " over the header, which ends at " << *header_bottom;
          return;
        }
        // A line taller than the body's room takes the top of an empty
        // column anyway, and the footer gives way to it.
        if (footer_top && bottom > *footer_top + SLACK) {
          ADD_FAILURE() << where << ": a line down to " << bottom << " over the footer, which starts at "
                        << *footer_top;
          return;
        }
      }
    }
  }
}

std::string words(int from, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i == 0 ? "w" : " w") + std::to_string(from + i);
  return out;
}

// A paragraph that does not fit below the text above the columns of a
// continuous section, with space before it larger than the page or a line
// taller than the room left, anchoring a box with tight wrap or not: the
// columns it starts in hold text above them, so it goes on to the next
// column or page where it fits, at its top, every word shown, never below
// the page's foot.
TEST(Overflow, ParagraphBelowTextAboveColumnsGoesOnToTheNextPage) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  struct Case {
    const char* name;
    uint32_t columns;
    float space_before;
    float line;  // exact line height; 0: the usual
    bool box;
    size_t page;  // where it stands
  };
  const Case cases[] = {
      {"space before, one column", 1, 1000, 0, false, 1},
      // In the second column, its space before left behind.
      {"space before, three columns, a box", 3, 1000, 0, true, 0},
      {"a tall line, three columns", 3, 0, 600, false, 1},
      {"a tall line, two columns, a box", 2, 0, 600, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d;
    d.body.clear();
    doc::Paragraph before = test::line(words(0, 40));
    doc::SectionProps first;
    before.section = first;
    d.body.push_back(doc::para_block(std::move(before)));
    doc::Paragraph p = test::line(words(100, 30));
    p.props.make_mut().space_before = c.space_before;
    if (c.line > 0) p.props.make_mut().line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Exactly, c.line};
    if (c.box) {
      doc::obj::Shape box;
      box.w = box.h = 72;
      box.fill = doc::Rgb{120, 200, 250};
      box.float_.wrap = doc::Wrap::Tight;
      box.float_.h_rel = doc::Anchor::Character;
      box.float_.v_rel = doc::Anchor::Margin;
      box.float_.y = 150;
      EXPECT_TRUE(p.insert_object(0, doc::InlineObject(std::move(box)), {}));
    }
    d.body.push_back(doc::para_block(std::move(p)));
    d.body.push_back(doc::para_block(test::line(words(200, 40))));
    d.last_section.start = doc::SectionStart::Continuous;
    d.last_section.columns.count = c.columns;
    const DocLayout l = test::lay_out(d);
    expect_every_word_on_a_page(d, l);
    ASSERT_GT(l.pages.size(), c.page);
    // The top of its column: of the page, or where the section's columns
    // begin below the paragraph before.
    std::optional<float> column_top = l.pages[c.page].body.y;
    std::optional<float> top;
    for (const Placed& placed : l.pages[c.page].items) {
      const auto* piece = std::get_if<Lines>(&placed.item);
      if (piece == nullptr || !piece->story.is_body()) continue;
      if (piece->path[0] == 0 && c.page == 0) column_top = v_span(placed).second;
      if (piece->path[0] == 1) {
        top = top ? std::min(*top, piece->origin.y) : piece->origin.y;
        if (c.page == 0) {
          EXPECT_GT(piece->origin.x, 73.0f) << "in the first column";
        }
      }
    }
    ASSERT_TRUE(top) << "not on page " << c.page + 1;
    EXPECT_NEAR(*top, *column_top, 0.5f);
  }
}

// Random pages with what once pushed body text off them or under a header
// or footer: headers and footers of every height, different on first, even
// and odd pages (or none on them), a footer at distance 0, a continuous
// section break into another page size or orientation or on the same
// paper, a floating box larger than the page in a section of columns, a
// small box with tight wrap in the columns after a continuous break (its
// paragraph with space before larger than the page), lines taller than the
// room between header and footer, and columns of unequal widths wider than
// the body or as far apart as they are wide. Every word of the body is on
// a page (a line taller than the page below its header shows what fits),
// within the page's box, at one of its columns and within its width, and
// clear of the lines of the page's own header and footer; every page shows
// the header and footer of its kind. BRIVEL_LAYOUT_ROUNDS=n lays out n documents
// (from the seed BRIVEL_LAYOUT_SEED, else a random one) instead of the
// usual; BRIVEL_LAYOUT_DUMP prints the pieces of a failing layout.
TEST(Overflow, RandomHeadersBreaksAndFloatsKeepEveryWordOnAPage) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  int rounds = 120;
  uint64_t seed = 167;
  if (const char* more = std::getenv("BRIVEL_LAYOUT_ROUNDS")) {
    rounds = std::atoi(more);
    const char* given = std::getenv("BRIVEL_LAYOUT_SEED");
    seed = given != nullptr ? std::strtoull(given, nullptr, 10) : static_cast<uint64_t>(std::random_device{}());
  }
  std::printf("seed %llu, %d rounds\n", static_cast<unsigned long long>(seed), rounds);
  std::mt19937_64 random(seed);
  const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  const auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto page_setup = [&](doc::SectionProps& s) {
    s.page_w = uniform(300, 900);
    s.page_h = uniform(250, 1200);
    s.margin_top = uniform(18, s.page_h * 0.15f);
    s.margin_bottom = uniform(18, s.page_h * 0.15f);
    s.margin_left = uniform(18, s.page_w * 0.15f);
    s.margin_right = uniform(18, s.page_w * 0.15f);
    s.header = uniform(0, s.margin_top);
    s.footer = chance(0.2) ? 0.0f : uniform(0, s.margin_bottom);
    s.columns.count = static_cast<uint32_t>(1 + pick(3));
    s.columns.space = uniform(0, 36);
    if (s.columns.count > 1 && chance(0.4)) {
      // Explicit widths, each narrower or wider than the body, mostly
      // adding up to more than it; sometimes as far apart as they are
      // wide.
      const float body = s.page_w - s.margin_left - s.margin_right;
      const bool gaps_as_wide = chance(0.3);
      for (uint32_t c = 0; c < s.columns.count; ++c) {
        const float width = uniform(0.05f, 2.5f) * body;
        s.columns.widths.emplace_back(width, gaps_as_wide ? width : uniform(0, 36));
      }
    }
  };
  const auto tall_story = [&](doc::Document& d, doc::PartKind kind, float page_h) {
    const auto count = static_cast<size_t>(uniform(1, 2.2f * page_h / 20));
    return *d.add_part(kind, test::line_blocks(count, "tall story line"));
  };
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    doc::Document d;
    d.body.clear();
    doc::SectionProps first;
    page_setup(first);
    const int blocks = 2 + pick(6);
    int word = 0;
    for (int k = 0; k < blocks; ++k) {
      const int count = 1 + pick(60);
      doc::Paragraph p = test::line(words(word, count));
      word += count;
      if (chance(0.15)) {
        // Lines taller than the room between header and footer, or
        // nearly.
        const float height = uniform(0.1f, 1.3f) * first.page_h;
        p.props.make_mut().line_spacing = doc::LineSpacing{
            chance(0.5) ? doc::LineSpacing::Rule::Exactly : doc::LineSpacing::Rule::AtLeast, height};
      }
      if (chance(0.25)) {
        // A floating box larger than the page (or nearly), beside or
        // above the text.
        doc::obj::Shape box;
        box.w = uniform(0.5f, 3) * first.page_w;
        box.h = uniform(0.8f, 3) * first.page_h;
        box.fill = doc::Rgb{250, 230, 120};
        box.float_.wrap = chance(0.5) ? doc::Wrap::Square : doc::Wrap::TopAndBottom;
        box.float_.h_rel = chance(0.5) ? doc::Anchor::Column : doc::Anchor::Page;
        box.float_.v_rel = chance(0.5) ? doc::Anchor::Paragraph : doc::Anchor::Page;
        box.float_.x = uniform(-100, 50);
        box.float_.y = uniform(-50, 50);
        EXPECT_TRUE(p.insert_object(0, doc::InlineObject(std::move(box)), {}));
      }
      d.body.push_back(doc::para_block(std::move(p)));
    }
    // Headers and footers of every height, different on the first page
    // and on even pages.
    d.settings.even_odd_headers = chance(0.5);
    first.title_page = chance(0.3);
    for (doc::HeaderSet* set : {&first.headers, &first.footers}) {
      const doc::PartKind kind = set == &first.headers ? doc::PartKind::Header : doc::PartKind::Footer;
      for (std::optional<uint32_t>* ref : {&set->default_, &set->first, &set->even})
        if (chance(0.45)) *ref = tall_story(d, kind, first.page_h);
    }
    d.last_section = first;
    // A continuous break into another page size or orientation.
    if (chance(0.4)) {
      const size_t k = static_cast<size_t>(pick(blocks - 1));
      doc::Paragraph* p = d.body[k].make_mut().para();
      ASSERT_NE(p, nullptr);
      p->section = first;
      // Other paper, turned or of another size, or the same paper, where
      // the new section's columns start below the text above them.
      doc::SectionProps second = first;
      if (const int paper = pick(3); paper == 0) std::swap(second.page_w, second.page_h);
      else if (paper == 1) page_setup(second);
      second.start = doc::SectionStart::Continuous;
      second.title_page = chance(0.3);
      second.headers = {};
      second.footers = {};
      if (chance(0.5)) second.headers.default_ = tall_story(d, doc::PartKind::Header, second.page_h);
      if (chance(0.3)) second.headers.even = tall_story(d, doc::PartKind::Header, second.page_h);
      if (chance(0.3)) second.footers.default_ = tall_story(d, doc::PartKind::Footer, second.page_h);
      if (chance(0.3)) second.footers.even = tall_story(d, doc::PartKind::Footer, second.page_h);
      if (chance(0.5)) {
        // A paragraph after the break (most often the first) anchors a
        // one-inch box with tight wrap in the new section's columns; the
        // first may have space before it larger than the page, which text
        // flowing on to the new paper leaves behind.
        second.columns = {};
        second.columns.count = 3;
        second.columns.space = 18;
        doc::obj::Shape box;
        box.w = box.h = 72;
        box.fill = doc::Rgb{120, 200, 250};
        box.float_.wrap = doc::Wrap::Tight;
        box.float_.h_rel = chance(0.5) ? doc::Anchor::Character : doc::Anchor::Column;
        box.float_.v_rel = chance(0.5) ? doc::Anchor::Margin : doc::Anchor::Paragraph;
        box.float_.y = uniform(0, 200);
        const size_t at = k + 1 + (chance(0.3) ? static_cast<size_t>(pick(static_cast<int>(blocks - k - 1))) : 0);
        doc::Paragraph* after = d.body[at].make_mut().para();
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->insert_object(0, doc::InlineObject(std::move(box)), {}));
        if (at == k + 1 && chance(0.5)) after->props.make_mut().space_before = uniform(0, 1.5f * second.page_h);
      }
      d.last_section = second;
    }
    const DocLayout l = test::lay_out(d);
    expect_every_word_on_a_page(d, l);
    expect_body_within_columns_and_stories(d, l);
    // Each page shows the stories of its kind: a section without an even
    // (or first-page) story of its own shows the one the section before
    // had, or none, never its default one.
    std::vector<bool> started(2, false);
    for (const Page& page : l.pages) {
      ASSERT_LT(page.section, 2u);
      const doc::SectionProps& own = page.section == 0 ? first : d.last_section;
      const bool first_page = !started[page.section];
      started[page.section] = true;
      for (const bool header : {true, false}) {
        const auto kind = [&](const doc::SectionProps& p) { return header ? p.headers : p.footers; };
        doc::HeaderSet refs = kind(own);
        if (page.section == 1) {
          const doc::HeaderSet before = kind(first);
          if (!refs.default_) refs.default_ = before.default_;
          if (!refs.first) refs.first = before.first;
          if (!refs.even) refs.even = before.even;
        }
        std::optional<uint32_t> want = refs.default_;
        if (own.title_page && first_page) want = refs.first;
        else if (d.settings.even_odd_headers && page.number % 2 == 0) want = refs.even;
        EXPECT_EQ(header ? page.header : page.footer, want)
            << "page " << page.number << (header ? " header" : " footer");
      }
    }
    if (HasFailure()) {
      if (std::getenv("BRIVEL_LAYOUT_DUMP")) {
        for (size_t p = 0; p < l.pages.size(); ++p)
          for (const Placed& placed : l.pages[p].items)
            if (const auto* piece = std::get_if<Lines>(&placed.item); piece && piece->story.is_body())
              std::printf("page %zu %gx%g block %u lines %u-%u of %zu at %g,%g bytes %u-%u\n", p, l.pages[p].w,
                          l.pages[p].h, piece->path[0], piece->first_line, piece->end_line,
                          piece->layout->lines.size(), piece->origin.x, piece->origin.y,
                          piece->layout->lines[piece->first_line].start,
                          piece->layout->lines[piece->end_line - 1].end);
        for (size_t k = 0; k < d.body.size(); ++k)
          std::printf("block %zu: %zu bytes, %zu objects, section %d\n", k, d.body[k]->para()->text.size(),
                      d.body[k]->para()->objects.size(), d.body[k]->para()->section ? 1 : 0);
      }
      break;
    }
  }
}

}  // namespace
}  // namespace brivel::layout::page
