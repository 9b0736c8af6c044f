// Tables on pages: rows split and moved over pages with their header rows,
// rows that must not split, floating tables kept apart and moved on, the
// flow kept below floating objects, footnotes of floating tables, and
// tables inside boxes.

#include "layout/page/box.h"
#include "layout/page/layout_pass.h"

#include "box_fixture.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <vector>

namespace brivel::layout::page {
namespace {

using test::line;

// A table over `grid` without style, lines or cell margins, `rows` rows of
// one 20 pt line per cell.
doc::Table plain(std::vector<float> grid, size_t rows, size_t lines_per_cell = 1) {
  doc::Table t;
  t.grid = grid;
  t.props.fixed = true;
  t.props.cell_margins = doc::CellMargins{0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t r = 0; r < rows; ++r) {
    doc::Row row;
    for (size_t c = 0; c < grid.size(); ++c) {
      doc::Cell cell;
      cell.props.span = 1;
      cell.blocks = test::line_blocks(lines_per_cell, "row");
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

doc::Document body_of(size_t lines) {
  doc::Document d;
  d.body = test::line_blocks(lines);
  return d;
}

void add(doc::Document& d, doc::Table t) { d.body.push_back(doc::make_block(doc::Block(std::move(t)))); }

std::vector<Cell> cells_on(const Page& page) {
  std::vector<Cell> out;
  for (const Placed& p : page.items)
    if (const auto* c = std::get_if<Cell>(&p.item)) out.push_back(*c);
  return out;
}

// Lines of table cells on a page.
size_t cell_lines_on(const Page& page) {
  size_t n = 0;
  for (const Placed& p : page.items)
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->path.size() > 1) n += l->end_line - l->first_line;
  return n;
}

// The text area is 648 pt from y = 72: 32 rows of 20 pt to a page.
TEST(TablesOnPages, HeaderRowsRepeatOnEveryPage) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d = body_of(0);
  doc::Table t = plain({200}, 72);
  t.rows[0].props.header = t.rows[1].props.header = true;
  add(d, std::move(t));
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 3u);
  EXPECT_EQ(cells_on(l.pages[0]).size(), 32u);
  for (size_t p = 1; p < 3; ++p) {
    const auto cells = cells_on(l.pages[p]);
    ASSERT_GE(cells.size(), 3u) << p;
    EXPECT_EQ(cells[0].row, 0u) << p;
    EXPECT_EQ(cells[1].row, 1u) << p;
    EXPECT_FLOAT_EQ(cells[0].rect.y, 72) << p;
    EXPECT_FLOAT_EQ(cells[1].rect.y, 92) << p;
  }
  EXPECT_EQ(cells_on(l.pages[1])[2].row, 32u);
  EXPECT_EQ(cells_on(l.pages[2])[2].row, 62u);
  EXPECT_EQ(cells_on(l.pages[2]).size(), 2u + 10u);

  // A header row that has to move itself does not bring the others along:
  // the second header row opens page 2 alone.
  doc::Document late = body_of(31);
  doc::Table h = plain({200}, 4);
  h.rows[0].props.header = h.rows[1].props.header = true;
  add(late, std::move(h));
  const DocLayout ll = test::lay_out(late);
  ASSERT_EQ(ll.pages.size(), 2u);
  ASSERT_EQ(cells_on(ll.pages[0]).size(), 1u);
  const auto moved = cells_on(ll.pages[1]);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].row, 1u);
  EXPECT_EQ(moved[1].row, 2u);
}

TEST(TablesOnPages, RowsSplitUnlessTheyMayNot) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  // One row of 40 lines after a line of text: 31 lines fit on page 1, the
  // other 9 open page 2 below the repeated header row.
  doc::Document d = body_of(1);
  doc::Table t = plain({200}, 2);
  t.rows[0].props.header = true;
  t.rows[1].cells[0].blocks = test::line_blocks(40, "row");
  add(d, t);
  DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_EQ(cell_lines_on(l.pages[0]), 1u + 30u);
  EXPECT_EQ(cell_lines_on(l.pages[1]), 1u + 10u);
  const auto second = cells_on(l.pages[1]);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].row, 0u);
  EXPECT_EQ(second[1].row, 1u);
  EXPECT_FLOAT_EQ(second[1].rect.y, 92);

  // Marked cantSplit and taller than a page: it moves to page 2 once and
  // runs past its bottom.
  d.body.pop_back();
  t.rows[1].props.cant_split = true;
  add(d, t);
  l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_EQ(cell_lines_on(l.pages[0]), 1u);
  const auto whole = cells_on(l.pages[1]);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_FLOAT_EQ(whole[1].rect.y, 92);
  EXPECT_FLOAT_EQ(whole[1].rect.h, 800);
  EXPECT_EQ(cell_lines_on(l.pages[1]), 41u);

  // A row that does not fit even at the top of a page is placed anyway;
  // the table after it goes on below.
  doc::Document tall = body_of(0);
  doc::Table one = plain({200}, 2);
  one.rows[0].cells[0].blocks = test::line_blocks(1, "x");
  one.rows[0].cells[0].blocks[0].make_mut().para()->props.make_mut().line_spacing =
      doc::LineSpacing{doc::LineSpacing::Rule::Exactly, 700};
  add(tall, one);
  l = test::lay_out(tall);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_EQ(cells_on(l.pages[0]).size(), 1u);
  EXPECT_FLOAT_EQ(cells_on(l.pages[1])[0].rect.y, 72);
}

// A row taller than two pages is split again and again: every line of it
// is placed once, and a footnote cited in a later piece goes to that
// piece's page.
TEST(TablesOnPages, RowSplitOverThreePagesKeepsItsLinesAndNotes) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d = body_of(1);
  const uint32_t second = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "second"));
  const uint32_t third = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "third"));
  doc::Table t = plain({200}, 1);
  doc::BlockList& blocks = t.rows[0].cells[0].blocks;
  blocks = test::line_blocks(80, "row");
  blocks[40] = doc::para_block(test::citing(second));
  blocks[75] = doc::para_block(test::citing(third));
  add(d, t);
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 3u);
  size_t lines = 0;
  // The page of each cell paragraph, by its index in the cell.
  std::vector<size_t> page_of(blocks.size(), l.pages.size());
  for (size_t p = 0; p < l.pages.size(); ++p) {
    lines += cell_lines_on(l.pages[p]);
    for (const Placed& item : l.pages[p].items)
      if (const auto* piece = std::get_if<Lines>(&item.item); piece && piece->path.size() == 4) {
        ASSERT_EQ(page_of[piece->path[3]], l.pages.size()) << "placed twice: " << piece->path[3];
        page_of[piece->path[3]] = p;
      }
  }
  EXPECT_EQ(lines, 80u);
  EXPECT_EQ(page_of[0], 0u);
  EXPECT_EQ(page_of[40], 1u);
  EXPECT_EQ(page_of[75], 2u);
  for (const auto& [id, page] : {std::pair{second, size_t{1}}, std::pair{third, size_t{2}}}) {
    size_t shown_on = l.pages.size();
    for (size_t p = 0; p < l.pages.size(); ++p)
      for (const Placed& item : l.pages[p].items)
        if (const auto* piece = std::get_if<Lines>(&item.item); piece && piece->story == doc::StoryRef::part(id))
          shown_on = p;
    EXPECT_EQ(shown_on, page) << id;
  }
}

doc::TableFloat at_margin(float x, float y) {
  doc::TableFloat f;
  f.h_rel = doc::Anchor::Margin;
  f.v_rel = doc::Anchor::Margin;
  f.x = x;
  f.y = y;
  f.dist = {0, 5, 0, 10};
  return f;
}

TEST(TablesOnPages, FloatingTablesKeepApart) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  for (const bool overlap : {false, true}) {
    doc::Document d = body_of(1);
    doc::Table t = plain({100}, 1);
    t.props.float_ = at_margin(0, 0);
    add(d, t);
    t.props.float_->overlap = overlap;
    add(d, t);
    d.body.push_back(doc::para_block(line()));
    const DocLayout l = test::lay_out(d);
    ASSERT_EQ(l.pages.size(), 1u);
    const auto cells = cells_on(l.pages[0]);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_FLOAT_EQ(cells[0].rect.y, 72);
    EXPECT_FLOAT_EQ(cells[0].rect.x, 72);
    // Without overlap: below the first's room (its bottom distance 10) and
    // the second's top distance 5.
    EXPECT_FLOAT_EQ(cells[1].rect.y, overlap ? 72 : 72 + 20 + 10 + 5) << overlap;
  }
}

TEST(TablesOnPages, FloatingTablesTryTheNextPageOnceAndFlowWhenTooTall) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  // Anchored at the text 30 lines down, 60 pt tall: its bottom falls below
  // the column, so it goes to the next page, at the top.
  doc::Document d = body_of(30);
  doc::Table t = plain({100}, 3);
  doc::TableFloat f;
  f.v_rel = doc::Anchor::Paragraph;
  t.props.float_ = f;
  add(d, t);
  DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_TRUE(cells_on(l.pages[0]).empty());
  ASSERT_EQ(cells_on(l.pages[1]).size(), 3u);
  EXPECT_FLOAT_EQ(cells_on(l.pages[1])[0].rect.y, 72);

  // Taller than a page's body: it flows over two pages but keeps its x.
  doc::Document tall = body_of(0);
  doc::Table big = plain({100}, 40);
  big.props.float_ = at_margin(50, 0);
  add(tall, big);
  l = test::lay_out(tall);
  ASSERT_EQ(l.pages.size(), 2u);
  EXPECT_EQ(cells_on(l.pages[0]).size(), 32u);
  for (const Page& page : l.pages)
    for (const Cell& c : cells_on(page)) EXPECT_FLOAT_EQ(c.rect.x, 72 + 50);
}

TEST(TablesOnPages, FlowingTableStartsBelowASquareFloat) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d = body_of(0);
  doc::Paragraph p = line("beside");
  doc::obj::Image img;
  img.media = "p.png";
  img.w = 200;
  img.h = 100;
  img.float_.wrap = doc::Wrap::Square;
  img.float_.h_rel = doc::Anchor::Margin;
  img.float_.v_rel = doc::Anchor::Paragraph;
  ASSERT_TRUE(p.insert_object(0, doc::InlineObject(std::move(img)), {}));
  d.body.push_back(doc::para_block(std::move(p)));
  add(d, plain({300}, 2));
  const DocLayout l = test::lay_out(d);
  const auto cells = cells_on(l.pages[0]);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_FLOAT_EQ(cells[0].rect.y, 72 + 100);

  // A table right of the picture's room stays at the cursor.
  d.body.pop_back();
  doc::Table narrow = plain({100}, 1);
  narrow.props.indent = 300;
  add(d, narrow);
  EXPECT_FLOAT_EQ(cells_on(test::lay_out(d).pages[0])[0].rect.y, 72 + 20);
}

// A floating table's footnotes are reserved on its page like those of a
// table in the flow.
TEST(TablesOnPages, FloatingTableFootnotesAreShown) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d = body_of(2);
  const uint32_t id = *d.add_part(doc::PartKind::Footnote, test::line_blocks(1, "floating note"));
  doc::Table t = plain({200}, 1);
  t.rows[0].cells[0].blocks = {doc::para_block(test::citing(id))};
  t.props.float_ = at_margin(0, 200);
  add(d, t);
  const DocLayout l = test::lay_out(d);
  ASSERT_EQ(l.pages.size(), 1u);
  const auto shown = test::part_lines(l);
  ASSERT_TRUE(shown.contains(id));
  EXPECT_EQ(shown.at(id), 1u);
}

TEST(TablesInBoxes, FlowAndFloatingTables) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  doc::Document d;
  test::CtxFor c(d);
  // A table of two rows pushes the paragraph after it down by 40.
  doc::BlockList blocks;
  blocks.push_back(doc::make_block(doc::Block(plain({100}, 2))));
  blocks.push_back(doc::para_block(line()));
  BoxLayout box = layout_box(c.ctx, doc::StoryRef::body(), blocks, {}, 300);
  EXPECT_FLOAT_EQ(box.height, 60);
  EXPECT_FLOAT_EQ(std::get<Lines>(box.items.back().item).origin.y, 40);
  EXPECT_FLOAT_EQ(box.float_bottom, 0);

  // A floating table takes no height; the paragraph beside it flows
  // around its room, and a table in the flow after it moves below it.
  doc::Table floating = plain({100}, 2);
  doc::TableFloat f;
  f.dist = {0, 0, 8, 4};
  floating.props.float_ = f;
  blocks.clear();
  blocks.push_back(doc::make_block(doc::Block(floating)));
  blocks.push_back(doc::para_block(line()));
  blocks.push_back(doc::make_block(doc::Block(plain({150}, 1))));
  box = layout_box(c.ctx, doc::StoryRef::body(), blocks, {}, 300);
  EXPECT_FLOAT_EQ(box.float_bottom, 44);
  std::vector<Cell> cells;
  const Lines* beside = nullptr;
  for (const Placed& p : box.items) {
    if (const auto* cell = std::get_if<Cell>(&p.item)) cells.push_back(*cell);
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->path.size() == 1) beside = l;
  }
  ASSERT_NE(beside, nullptr);
  EXPECT_FLOAT_EQ(beside->origin.y, 0);
  EXPECT_GE(beside->layout->lines[0].left, 108);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_FLOAT_EQ(cells[2].rect.y, 44);
  EXPECT_FLOAT_EQ(box.height, 44 + 20);

  // Tables in a footnote are shown with it.
  doc::Document n = body_of(0);
  doc::BlockList note;
  note.push_back(doc::make_block(doc::Block(plain({100}, 3))));
  const uint32_t id = *n.add_part(doc::PartKind::Footnote, std::move(note));
  n.body.push_back(doc::para_block(test::citing(id)));
  const DocLayout l = test::lay_out(n);
  size_t note_cells = 0;
  for (const Cell& cell : cells_on(l.pages[0])) note_cells += cell.story.id == id;
  EXPECT_EQ(note_cells, 3u);
}

// A table nested `levels` deep (the outermost holding the next in its one
// cell, and so on), each cell's paragraph naming its level; the innermost
// cell holds two paragraphs.
doc::Table nested(size_t levels) {
  doc::Table inner = plain({100}, 1);
  inner.rows[0].cells[0].blocks = doc::BlockList();
  inner.rows[0].cells[0].blocks.push_back(doc::para_block(line("level" + std::to_string(levels))));
  inner.rows[0].cells[0].blocks.push_back(doc::para_block(line("innermost")));
  for (size_t level = levels - 1; level >= 1; --level) {
    doc::Table outer = plain({100}, 1);
    doc::BlockList& blocks = outer.rows[0].cells[0].blocks;
    blocks = doc::BlockList();
    blocks.push_back(doc::para_block(line("level" + std::to_string(level))));
    blocks.push_back(doc::make_block(doc::Block(std::move(inner))));
    inner = std::move(outer);
  }
  return inner;
}

// Tables nested past the levels laid out as tables keep their text: it is
// set in the cell of the deepest level laid out, one paragraph after another.
TEST(TablesInBoxes, EveryLevelOfADeepNestingIsLaidOut) {
  ASSERT_TRUE(test::BOXES_WITHOUT_SYSTEM_FONTS);
  for (const size_t levels : {size_t(3), size_t(9), size_t(12), size_t(30)}) {
    doc::Document d = body_of(0);
    add(d, nested(levels));
    const DocLayout laid = test::lay_out(d);
    std::vector<std::string> texts;
    size_t deepest_path = 0;
    for (const Page& page : laid.pages) {
      for (const Placed& p : page.items) {
        const auto* l = std::get_if<Lines>(&p.item);
        if (!l || l->path.size() < 2) continue;
        const doc::Paragraph* para = d.para(doc::StoryRef::body(), l->path);
        ASSERT_NE(para, nullptr) << levels;
        texts.push_back(para->text);
        deepest_path = std::max(deepest_path, l->path.size());
      }
    }
    std::vector<std::string> want;
    for (size_t level = 1; level <= levels; ++level) want.push_back("level" + std::to_string(level));
    want.push_back("innermost");
    EXPECT_EQ(texts, want) << levels;
    // Each level adds row, cell and block to the path.
    EXPECT_EQ(deepest_path, 1 + 3 * levels) << levels;
  }
}

}  // namespace
}  // namespace brivel::layout::page
