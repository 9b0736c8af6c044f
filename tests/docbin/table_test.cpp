// Tables: what a paragraph's modifiers say about its row, and a story's
// paragraphs assembled into paragraphs and tables (cells, merges, nesting,
// a story ending inside a table), and a table read from a whole file.
#include "docbin/read.h"
#include "docbin/table.h"

#include "doc_builder.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;
using table::ParaOut;
using table::RowInfo;

// One modifier: the opcode and its operand as stored.
Bytes sprm(uint16_t op, Bytes operand) {
  // The operand bytes are written as given, so a 16-bit value goes low byte first: {1, 0} is 1.
  Bytes b;
  add16(b, op);
  b.insert(b.end(), operand.begin(), operand.end());
  return b;
}
// A modifier of variable size: its length byte, then the bytes.
Bytes var(uint16_t op, Bytes content) {
  // The length byte counts the content without itself, and the content must stay within 255 bytes
  // for it to fit.
  content.insert(content.begin(), static_cast<uint8_t>(content.size()));
  return sprm(op, std::move(content));
}
// Low byte first. The shift works on the unsigned form, so -400, which is 0xFE70, becomes 0x70,
// 0xFE.
Bytes i16(int16_t v) { return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)}; }
// The row definition: a cell count and cell boundaries in twips.
Bytes def_table(uint8_t count, std::vector<int16_t> bounds) {
  // The count is passed apart from the boundaries so that a test can make them disagree, such as
  // three cells with only two boundaries.
  Bytes content{count};
  for (int16_t v : bounds) {
    const Bytes b = i16(v);
    content.insert(content.end(), b.begin(), b.end());
  }
  Bytes b;
  add16(b, 0xD608);
  // This modifier has a two-byte length, and it stores one more than the bytes that follow. Three
  // cells with four boundaries have 1 + 8 = 9 bytes of content, stored as 10. That is why it
  // cannot go through var.
  add16(b, static_cast<uint16_t>(content.size() + 1));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}
// The row definition with one cell descriptor per cell: its merge flags,
// then a width and four borders left zero.
Bytes def_table_flags(std::vector<int16_t> bounds, std::vector<uint16_t> flags) {
  // The cell count comes from the boundaries, not from the flags, so passing fewer flags than
  // cells gives a definition whose descriptors are cut short.
  Bytes content{static_cast<uint8_t>(bounds.size() - 1)};
  for (int16_t v : bounds) {
    const Bytes b = i16(v);
    content.insert(content.end(), b.begin(), b.end());
  }
  for (uint16_t f : flags) {
    // The flags are the first two bytes of the 20; the rest stays zero.
    Bytes tc(20, 0);
    put16(tc, 0, f);
    content.insert(content.end(), tc.begin(), tc.end());
  }
  Bytes b;
  add16(b, 0xD608);
  add16(b, static_cast<uint16_t>(content.size() + 1));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Width is in eighths of a point, so 8 is one point. The colour is an index, with 0 giving no
// colour and 6 red.
Bytes brc(uint8_t width, uint8_t type, uint8_t ico = 0, uint8_t space = 0) { return Bytes{width, type, ico, space}; }

constexpr doc::Rgb RED{0xFF, 0, 0};

TEST(DocbinTable, DecodeRowModifiers) {
  struct Case {
    const char* what;
    Bytes grpprl;
    void (*check)(const RowInfo&);
  };
  // Lengths are in twips, 20 to a point. The indent is the left position less the gap: (-108 -
  // 108) / 20 = -10.8, and the gap alone sets none. Grid widths are differences of neighbouring
  // boundaries: 0, 1440, 2880, 4320 give 72 three times, and 2880 followed by 1440 gives 0 rather
  // than a negative width. A definition of 0 or 64 cells gives no grid, and boundaries cut short
  // give the columns that are whole.
  const std::vector<Case> cases = {
      {"flags", cat({sprm(0x2416, {1}), sprm(0x2417, {1}), sprm(0x3404, {1}), sprm(0x3466, {1})}),
       [](const RowInfo& r) {
         EXPECT_TRUE(r.in_table && r.row_end && r.header && r.cant_split);
         // None of these modifiers marks the end of a cell, which is why in_cell below sets
         // cell_end by hand.
         EXPECT_FALSE(r.cell_end);
       }},
      {"older cant-split, flags off", cat({sprm(0x3403, {1}), sprm(0x2416, {1}), sprm(0x2416, {0})}),
       [](const RowInfo& r) { EXPECT_TRUE(r.cant_split && !r.in_table); }},
      {"alignment", sprm(0x5400, {1, 0}), [](const RowInfo& r) { EXPECT_EQ(r.align, doc::Align::Center); }},
      {"alignment, newer", sprm(0x548A, {2, 0}), [](const RowInfo& r) { EXPECT_EQ(r.align, doc::Align::Right); }},
      {"alignment, other", sprm(0x548A, {7, 0}), [](const RowInfo& r) { EXPECT_EQ(r.align, doc::Align::Left); }},
      {"merges", cat({sprm(0x5624, {0, 3}), sprm(0x5624, {3, 3}), sprm(0x5624, {1, 2})}),
       [](const RowInfo& r) {
         // A pair is the first cell and the one past the last, so {0, 3} covers cells 0, 1 and 2.
         // {3, 3} covers nothing and is dropped.
         EXPECT_EQ(r.merges, (std::vector<std::pair<uint8_t, uint8_t>>{{0, 3}, {1, 2}}));
       }},
      {"nesting", sprm(0x6649, {2, 0, 0, 0}), [](const RowInfo& r) { EXPECT_EQ(r.itap, 2u); }},
      {"negative nesting", sprm(0x6649, {0xFF, 0xFF, 0xFF, 0xFF}), [](const RowInfo& r) { EXPECT_EQ(r.itap, 0u); }},
      {"height -400: exact", sprm(0x9407, i16(-400)),
       [](const RowInfo& r) {
         // The sign picks the rule and the magnitude gives the height: -400 is exactly 400 / 20 =
         // 20 points, while +400 in the next case is at least 20.
         EXPECT_EQ(r.height, 20.0f);
         EXPECT_EQ(r.height_rule, doc::HeightRule::Exact);
       }},
      {"height 400: at least", sprm(0x9407, i16(400)),
       [](const RowInfo& r) {
         EXPECT_EQ(r.height, 20.0f);
         EXPECT_EQ(r.height_rule, doc::HeightRule::AtLeast);
       }},
      {"height 32000: capped", sprm(0x9407, i16(32000)), [](const RowInfo& r) { EXPECT_EQ(r.height, 1584.0f); }},
      {"indent -10.8", cat({sprm(0x9601, i16(-108)), sprm(0x9602, i16(108))}),
       [](const RowInfo& r) { EXPECT_FLOAT_EQ(*r.indent, -10.8f); }},
      {"indent without gap", sprm(0x9601, i16(1440)), [](const RowInfo& r) { EXPECT_EQ(r.indent, 72.0f); }},
      {"gap alone: no indent", sprm(0x9602, i16(108)), [](const RowInfo& r) { EXPECT_FALSE(r.indent); }},
      {"grid of three", def_table(3, {0, 1440, 2880, 4320}),
       [](const RowInfo& r) { EXPECT_EQ(r.grid, (std::vector<float>{72, 72, 72})); }},
      {"grid of 64 cells: none", def_table(64, std::vector<int16_t>(65, 100)),
       [](const RowInfo& r) { EXPECT_TRUE(r.grid.empty()); }},
      {"grid of 0 cells: none", def_table(0, {0}), [](const RowInfo& r) { EXPECT_TRUE(r.grid.empty()); }},
      {"a later grid replaces", cat({def_table(1, {0, 1440}), def_table(2, {0, 2880, 1440})}),
       [](const RowInfo& r) { EXPECT_EQ(r.grid, (std::vector<float>{144, 0})); }},
      {"boundaries cut short", def_table(3, {0, 1440}),
       [](const RowInfo& r) { EXPECT_EQ(r.grid, (std::vector<float>{72})); }},
      {"Shd80: 0xFFFF none, ipat 1 fore 6 red, pattern takes back",
       var(0xD609, cat({Bytes{0xFF, 0xFF}, Bytes{0x06, 0x04}, Bytes{0x06 | (2 << 5), 0x08}, Bytes{0x06, 0x00}})),
       [](const RowInfo& r) {
         // Each cell has a 16-bit value: fore colour in the low five bits, back colour in the next
         // five, pattern above. Cell 0 is 0xFFFF, no shading. Cell 1 is 0x0406, pattern 1, which
         // takes fore 6, red. Cell 2 is 0x0846, pattern 2, which takes back 2, blue. Cell 3 has
         // pattern 0 with back 0 and adds nothing.
         ASSERT_EQ(r.shading.size(), 2u);
         EXPECT_EQ(r.shading[0], (std::pair<uint8_t, doc::Rgb>{1, RED}));
         EXPECT_EQ(r.shading[1], (std::pair<uint8_t, doc::Rgb>{2, doc::Rgb{0, 0, 0xFF}}));
       }},
      {"SetShd red on cells 1 and 2", var(0xD62D, Bytes{1, 3, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
       [](const RowInfo& r) {
         // The operand is a first cell, a limit one past the last, four bytes of fore colour, four
         // of back colour and a two-byte pattern. First 1 with limit 3 therefore shades cells 1
         // and 2.
         EXPECT_EQ(r.shading, (std::vector<std::pair<uint8_t, doc::Rgb>>{{1, RED}, {2, RED}}));
       }},
      {"SetShd automatic, clear, short", cat({var(0xD62D, Bytes{0, 1, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 1, 0}),
                                              var(0xD62D, Bytes{0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
                                              var(0xD62D, Bytes{0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1})}),
       [](const RowInfo& r) { EXPECT_TRUE(r.shading.empty()); }},
      {"SetShd pattern takes the back colour", var(0xD62D, Bytes{0, 1, 0xFF, 0, 0, 0, 0, 0x80, 0, 0, 2, 0}),
       [](const RowInfo& r) {
         // Pattern 2 skips the red fore colour and takes the back colour, as in the 16-bit form
         // above. In the case before it nothing is shaded: the fore colour's fourth byte 0xFF
         // makes it automatic, the pattern 0xFFFF means none, and the third operand is one byte
         // short.
         EXPECT_EQ(r.shading, (std::vector<std::pair<uint8_t, doc::Rgb>>{{0, doc::Rgb{0, 0x80, 0}}}));
       }},
      {"cell widths in twips only", cat({var(0xD635, cat({Bytes{0, 2, 3}, i16(1440)})), var(0xD635, cat({Bytes{2, 3, 2}, i16(50)}))}),
       [](const RowInfo& r) {
         // The third byte is the unit of the width. 3 is twips, so 1440 gives 72 points for cells
         // 0 and 1; the width for cell 2 has unit 2 and is ignored.
         EXPECT_EQ(r.widths, (std::vector<std::pair<uint8_t, float>>{{0, 72}, {1, 72}}));
       }},
      {"vertical merges", cat({var(0xD62B, {0, 3}), var(0xD62B, {1, 1}), var(0xD62B, {2, 2}), var(0xD62B, {3})}),
       [](const RowInfo& r) {
         // The second byte is the state: 3 restarts a merge and 1 continues it. The value 2 adds
         // no entry, and neither does an operand with only the cell number.
         EXPECT_EQ(r.vmerges, (std::vector<std::pair<uint8_t, doc::VMerge>>{{0, doc::VMerge::Restart},
                                                                             {1, doc::VMerge::Continue}}));
       }},
      {"vertical alignment", cat({var(0xD62C, {0, 2, 1}), var(0xD62C, {2, 3, 2}), var(0xD62C, {3, 4, 9})}),
       [](const RowInfo& r) {
         using V = doc::VAlign;
         // Ranges are again first and one past the last, so {0, 2, 1} centres cells 0 and 1. The
         // unknown value 9 still makes an entry, set to Top.
         EXPECT_EQ(r.valigns, (std::vector<std::pair<uint8_t, V>>{{0, V::Center}, {1, V::Center}, {2, V::Bottom},
                                                                  {3, V::Top}}));
       }},
      {"descriptors: a vertical merge restarts, then continues",
       def_table_flags({-108, 2772, 5652, 8532}, {0x60, 0x00, 0x20}),
       [](const RowInfo& r) {
         // In the descriptor flags 0x20 marks a cell as vertically merged and 0x40 added to it
         // makes it the start, so 0x60 restarts and 0x20 alone continues. Cell 1 has neither and
         // gets no entry.
         EXPECT_EQ(r.vmerges, (std::vector<std::pair<uint8_t, doc::VMerge>>{{0, doc::VMerge::Restart},
                                                                             {2, doc::VMerge::Continue}}));
         // The first boundary is kept as the row's left edge: -108 / 20 = -5.4. The assembler
         // needs it to compare rows that start at different places.
         EXPECT_FLOAT_EQ(r.grid_left, -5.4f);
         EXPECT_TRUE(r.merges.empty());
       }},
      {"descriptors: an explicit vertical merge of the same cell wins",
       cat({def_table_flags({0, 1440}, {0x20}), var(0xD62B, {0, 3})}),
       [](const RowInfo& r) { EXPECT_EQ(r.vmerges.front(), (std::pair<uint8_t, doc::VMerge>{0, doc::VMerge::Restart})); }},
      {"descriptors: older horizontal merges, one running to the row's end",
       def_table_flags({0, 100, 200, 300, 400, 500, 600}, {0x01, 0x02, 0x02, 0x00, 0x01, 0x02}),
       [](const RowInfo& r) {
         // 0x01 opens a merge and each 0x02 after it extends it. Cells 0 to 2 give {0, 3}, closed
         // by the plain cell 3; cells 4 and 5 give {4, 6}, closed by the end of the row.
         EXPECT_EQ(r.merges, (std::vector<std::pair<uint8_t, uint8_t>>{{0, 3}, {4, 6}}));
       }},
      {"descriptors: a first-merged cell alone merges nothing", def_table_flags({0, 100, 200}, {0x01, 0x01}),
       [](const RowInfo& r) { EXPECT_TRUE(r.merges.empty()); }},
      {"descriptors: a merge modifier outweighs the older flags",
       cat({def_table_flags({0, 100, 200, 300}, {0x01, 0x02, 0x00}), sprm(0x5624, {1, 3})}),
       [](const RowInfo& r) { EXPECT_EQ(r.merges, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 3}})); }},
      {"descriptors cut short say nothing", cat({def_table_flags({0, 100, 200}, {0x60}), sprm(0x2416, {1})}),
       [](const RowInfo& r) {
         // Two cells but one descriptor: the descriptor that is there still counts. in_table shows
         // that the reader also steps correctly to the modifier after the short definition.
         EXPECT_EQ(r.vmerges, (std::vector<std::pair<uint8_t, doc::VMerge>>{{0, doc::VMerge::Restart}}));
         EXPECT_TRUE(r.in_table);
       }},
      {"a modifier cut short keeps what came before", cat({sprm(0x2416, {1}), Bytes{0x07, 0x94, 0x01}}),
       [](const RowInfo& r) {
         // 0x9407 needs two operand bytes and has one, so the height stays unset.
         EXPECT_TRUE(r.in_table);
         EXPECT_FALSE(r.height);
       }},
  };
  for (const Case& c : cases) {
    // The checks are plain functions that cannot see the case, so the trace is what names it in a
    // failure.
    SCOPED_TRACE(c.what);
    c.check(table::decode(c.grpprl));
  }
}

TEST(DocbinTable, DecodeBorders) {
  // Top: none but width 8; left: unset; bottom: dashed red, clamped to 12;
  // right: wave, thinnest; between: triple; inside: an unknown type.
  const Bytes operand = cat({brc(8, 0), brc(0, 0), brc(200, 6, 6, 0xE3), brc(1, 10), brc(16, 17), brc(8, 99)});
  // The operand holds six borders of four bytes in the order top, left, bottom, right, between,
  // inside. Widths are limited to 0.25 to 12 points: 200 / 8 = 25 is cut to 12, and 1 / 8 = 0.125
  // is raised to 0.25. Only the low bits of the last byte are the space, so 0xE3 gives 3.
  const RowInfo r = table::decode(var(0xD605, operand));
  ASSERT_TRUE(r.borders);
  const doc::Borders& b = *r.borders;
  // Type 0 with a width is an explicit None, whereas four zero bytes leave the side unset, as on
  // the left. The two must stay distinct, since None is a set value and an unset side is not.
  EXPECT_EQ(b.top, (doc::Border{doc::BorderStyle::None, 1.0f, std::nullopt, 0}));
  EXPECT_FALSE(b.left);
  EXPECT_EQ(b.bottom, (doc::Border{doc::BorderStyle::Dashed, 12.0f, RED, 3}));
  EXPECT_EQ(b.right, (doc::Border{doc::BorderStyle::Wave, 0.25f, std::nullopt, 0}));
  EXPECT_EQ(b.between, (doc::Border{doc::BorderStyle::Triple, 2.0f, std::nullopt, 0}));
  EXPECT_EQ(b.inside_v, (doc::Border{doc::BorderStyle::Single, 1.0f, std::nullopt, 0}));

  // Every stored type by the reader's own table.
  const std::vector<std::pair<uint8_t, doc::BorderStyle>> styles = {
      {1, doc::BorderStyle::Single},  {2, doc::BorderStyle::Thick},   {21, doc::BorderStyle::Thick},
      {3, doc::BorderStyle::Double},  {4, doc::BorderStyle::Dotted},  {5, doc::BorderStyle::Dotted},
      {6, doc::BorderStyle::Dashed},  {7, doc::BorderStyle::Dashed},  {8, doc::BorderStyle::DotDash},
      {9, doc::BorderStyle::DotDash}, {10, doc::BorderStyle::Wave},   {24, doc::BorderStyle::Wave},
      {17, doc::BorderStyle::Triple}, {11, doc::BorderStyle::Single}, {200, doc::BorderStyle::Single},
  };
  for (const auto& [type, style] : styles) {
    // Four bytes hold the top border alone; the decoder has to accept them without the other five.
    const RowInfo one = table::decode(var(0xD605, brc(8, type)));
    EXPECT_EQ(one.borders->top->style, style) << int(type);
  }
  // Borders cut short: the sprm still sets them, all unset.
  const RowInfo cut = table::decode(var(0xD605, Bytes{8, 1}));
  ASSERT_TRUE(cut.borders);
  EXPECT_EQ(*cut.borders, doc::Borders{});
}

// A paragraph of the walk.
ParaOut para(std::string text, RowInfo row = {}) {
  ParaOut p;
  p.paragraph.text = std::move(text);
  // A default RowInfo leaves the table field unset, which makes the paragraph ordinary text
  // outside a table.
  if (row != RowInfo{}) p.table = std::move(row);
  return p;
}
// Passing false makes a paragraph that has more of the same cell after it, or one where the story
// stops before the cell is closed.
RowInfo in_cell(bool ends = true) {
  RowInfo r;
  r.in_table = true;
  r.cell_end = ends;
  return r;
}
RowInfo row_end(std::vector<float> grid = {}) {
  // A row-end mark is itself in the table and ends a cell; row_end is what sets it apart from a
  // cell's last paragraph.
  RowInfo r = in_cell();
  r.row_end = true;
  r.grid = std::move(grid);
  return r;
}

// The blocks as text: a paragraph's text, a table as [row|row] with cells
// separated by "," and their paragraphs by "/".
std::string shape(const doc::BlockList& blocks);
// An empty paragraph is written as "-", so a cell that holds one can be told from a cell with no
// blocks. A nested table goes back through shape, which is why that function is declared first.
std::string cell_shape(const doc::Cell& cell) {
  std::string out;
  for (const auto& block : cell.blocks) {
    if (!out.empty()) out += "/";
    if (const doc::Paragraph* p = block->para()) {
      out += p->text.empty() ? "-" : p->text;
    } else {
      out += "<" + shape(doc::BlockList{block}) + ">";
    }
  }
  return out;
}
std::string shape(const doc::BlockList& blocks) {
  std::string out;
  for (const auto& block : blocks) {
    if (!out.empty()) out += " ";
    if (const doc::Paragraph* p = block->para()) {
      out += p->text.empty() ? "-" : p->text;
      continue;
    }
    out += "[";
    const doc::Table& t = *block->table();
    // Rows and cells are separated before all but the first, so an empty cell still leaves its
    // comma and the number of cells can be read from the text.
    for (size_t r = 0; r < t.rows.size(); ++r) {
      if (r) out += "|";
      for (size_t c = 0; c < t.rows[r].cells.size(); ++c) out += (c ? "," : "") + cell_shape(t.rows[r].cells[c]);
    }
    out += "]";
  }
  return out;
}

doc::BlockList assembled(std::vector<ParaOut> paras, table::AssembleTally* tally = nullptr) {
  return table::assemble(std::move(paras), tally);
}

TEST(DocbinTable, AssembleStories) {
  // The range reaches one past the two cells of the row it is used on, so the merge has to stop at
  // the row's end.
  RowInfo merge = row_end();
  merge.merges = {{0, 3}};
  // Nesting depth 2 is a table within a table, which the assembler does not build.
  RowInfo nested = in_cell();
  nested.itap = 2;
  RowInfo mid = in_cell(false);
  struct Case {
    const char* what;
    std::vector<ParaOut> paras;
    std::string shape;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::vector<ParaOut> paras, const char* expected) {
    cases.push_back(Case{what, std::move(paras), expected});
  };
  // The empty row-end mark closes the row without adding a cell. Text on that mark is not lost,
  // though: a later case expects it as a last cell.
  add("two cells and the row-end mark", {para("before"), para("A", in_cell()), para("B", in_cell()), para("", row_end()), para("after")},
      "before [A,B] after");
  // A lone empty paragraph is kept so that the cell is not left without blocks. The next case
  // drops the empty one because "A" comes before it, and an empty paragraph that is not the last
  // stays.
  add("an empty cell keeps one empty paragraph", {para("", in_cell()), para("B", in_cell()), para("", row_end())}, "[-,B]");
  add("a cell whose last paragraph is empty", {para("A", mid), para("", in_cell()), para("", row_end())}, "[A]");
  add("a cell of two paragraphs", {para("A", mid), para("B", in_cell()), para("", row_end())}, "[A/B]");
  add("an empty paragraph inside a cell stays", {para("", mid), para("B", in_cell()), para("", row_end())}, "[-/B]");
  add("text on the row-end mark is a last cell", {para("A", in_cell()), para("B", row_end())}, "[A,B]");
  add("a row-end mark alone is a row of one empty cell", {para("", row_end())}, "[-]");
  add("merge (0, 3) on two cells", {para("A", in_cell()), para("B", in_cell()), para("", merge)}, "[A/B]");
  add("two tables with no paragraph between are one",
      {para("A", in_cell()), para("", row_end()), para("B", in_cell()), para("", row_end())}, "[A|B]");
  // One nested paragraph turns the whole table into plain paragraphs, including the row after it,
  // and the empty row-end marks disappear.
  add("nesting dissolves the table",
      {para("A", in_cell()), para("N", nested), para("", row_end()), para("B", in_cell()), para("", row_end()), para("x")},
      "A N B x");
  add("a story ending inside a table", {para("A", in_cell()), para("", row_end()), para("C", in_cell()), para("D", mid)},
      "[A|C,D]");
  // The paragraphs are moved out, so a case can be assembled only once.
  for (Case& c : cases) EXPECT_EQ(shape(assembled(std::move(c.paras))), c.shape) << c.what;

  table::AssembleTally tally;
  (void)assembled({para("A", nested), para("", row_end())}, &tally);
  // The tally counts the dissolved table.
  EXPECT_EQ(tally.nested_tables, 1u);
}

TEST(DocbinTable, RowsTakeTheirProperties) {
  // Three widths for three cells, so no cell has to span.
  RowInfo end = row_end({72, 144, 36});
  end.height = 20;
  end.height_rule = doc::HeightRule::Exact;
  end.header = true;
  end.cant_split = true;
  // Two entries for one cell: the first is the one expected below, Restart here and red in the
  // shading. Should the order of precedence change, the descriptor merges and the explicit ones in
  // decode would be affected too.
  end.vmerges = {{1, doc::VMerge::Restart}, {1, doc::VMerge::Continue}};
  end.widths = {{0, 50}};
  end.shading = {{2, RED}, {2, doc::Rgb{0, 0, 0}}};
  end.valigns = {{0, doc::VAlign::Bottom}};
  end.align = doc::Align::Center;
  end.indent = -5;
  end.borders = doc::Borders{};
  end.borders->top = doc::Border{doc::BorderStyle::Single, 1, std::nullopt, 0};
  const doc::BlockList blocks = assembled({para("A", in_cell()), para("B", in_cell()), para("C", in_cell()), para("", end)});
  ASSERT_EQ(blocks.size(), 1u);
  const doc::Table& t = *blocks[0]->table();
  EXPECT_EQ(t.grid, (std::vector<float>{72, 144, 36}));
  EXPECT_EQ(t.props.align, doc::Align::Center);
  EXPECT_EQ(t.props.indent, -5.0f);
  EXPECT_EQ(t.props.borders, end.borders);
  // These look flags are not in the row's data; a table gets them by default.
  EXPECT_TRUE(t.props.look.header_row && t.props.look.banded_rows && t.props.look.first_column);
  const doc::Row& row = t.rows.at(0);
  EXPECT_EQ(row.props.height, 20.0f);
  EXPECT_EQ(row.props.height_rule, doc::HeightRule::Exact);
  EXPECT_TRUE(row.props.header && row.props.cant_split);
  ASSERT_EQ(row.cells.size(), 3u);
  EXPECT_EQ(row.cells[0].props.width, 50.0f);
  EXPECT_EQ(row.cells[0].props.valign, doc::VAlign::Bottom);
  EXPECT_EQ(row.cells[1].props.vmerge, doc::VMerge::Restart);
  EXPECT_FALSE(row.cells[1].props.width);  // rows with a row-end mark keep their widths unset
  EXPECT_EQ(row.cells[2].props.shading, RED);
  for (const doc::Cell& cell : row.cells) EXPECT_EQ(cell.props.span, 1u);
}

TEST(DocbinTable, MergesReadTheRowAsEarlierMergesLeftIt) {
  RowInfo end = row_end();
  // (1, 3) merges B with the empty cell after it; then (0, 2) merges A
  // with that merged cell; the third merge's cells are gone.
  end.merges = {{1, 3}, {0, 2}, {2, 4}};
  const doc::BlockList blocks =
      assembled({para("A", in_cell()), para("B", in_cell()), para("", in_cell()), para("C", in_cell()), para("", end)});
  // The row goes from A, B, empty, C to A, B, C after the first merge and to A/B, C after the
  // second. The third starts at index 2, where no cell is left, and does nothing.
  EXPECT_EQ(shape(blocks), "[A/B,C]");
  const doc::Row& row = blocks[0]->table()->rows[0];
  // The span is that of the last merge, (0, 2), counted in the cells as they then stood, although
  // three stored cells went into it.
  EXPECT_EQ(row.cells[0].props.span, 2u);
  EXPECT_EQ(row.cells[1].props.span, 1u);
  // An empty first cell gives way to the merged content.
  RowInfo first = row_end();
  first.merges = {{0, 2}};
  EXPECT_EQ(shape(assembled({para("", in_cell()), para("B", in_cell()), para("", first)})), "[B]");
  // At most 63 merges apply.
  RowInfo many = row_end();
  // The 63 merges of (5, 7) lie outside a row of two cells and change nothing, yet they use up the
  // limit. The 64th, which would join A and B, is not reached.
  many.merges.assign(63, {5, 7});
  many.merges.push_back({0, 2});
  EXPECT_EQ(shape(assembled({para("A", in_cell()), para("B", in_cell()), para("", many)})), "[A,B]");
}

TEST(DocbinTable, WiderCellsSpanTheGridColumnsTheyCover) {
  struct Case {
    const char* what;
    std::vector<float> row_grid;
    std::vector<uint32_t> spans;
  };
  // The first row puts boundaries at 72, 144 and 216. Widths of 144 and 72 end at 144 and 216, so
  // the cells cover two columns and one. Widths of 100 and 116 end at 100, which is no boundary,
  // so the whole row keeps spans of 1. Widths of 72 and 72 end at 144, short of the grid, and fit
  // one column each.
  const std::vector<Case> cases = {
      {"two columns then one", {144, 72}, {2, 1}},
      {"one then two", {72, 144}, {1, 2}},
      {"boundaries off the grid stay as built", {100, 116}, {1, 1}},
      {"the row ends short of the grid", {72, 72}, {1, 1}},
  };
  for (const Case& c : cases) {
    const doc::BlockList blocks = assembled({para("A", in_cell()), para("B", in_cell()), para("C", in_cell()),
                                             para("", row_end({72, 72, 72})), para("D", in_cell()), para("E", in_cell()),
                                             para("", row_end(c.row_grid))});
    const doc::Row& row = blocks[0]->table()->rows.at(1);
    std::vector<uint32_t> spans;
    for (const doc::Cell& cell : row.cells) spans.push_back(cell.props.span);
    EXPECT_EQ(spans, c.spans) << c.what;
    // The second row is coarser or does not fit, so the grid of the first row stands.
    EXPECT_EQ(blocks[0]->table()->grid, (std::vector<float>{72, 72, 72})) << c.what;
  }
}

TEST(DocbinTable, AFinerLaterRowGivesTheGrid) {
  // The table as LibreOffice writes a cell merged across the first two
  // columns of its first row: that row defines two cells, the rows below
  // three; the first column's cells are merged down.
  const auto row_of = [](std::vector<float> grid, float left, std::vector<std::pair<uint8_t, doc::VMerge>> vmerges) {
    RowInfo r = row_end(std::move(grid));
    // The left edge is in points here, as decode gives it, not in twips.
    r.grid_left = left;
    r.vmerges = std::move(vmerges);
    return r;
  };
  struct Case {
    const char* what;
    std::vector<ParaOut> paras;
    std::vector<float> grid;
    std::string spans;  // per row, the cells' spans
  };
  std::vector<Case> cases;
  // With the left edge at -5 the first row ends its cells at 139 and 211, and the rows below at
  // 67, 139 and 211. The finer rows contain all the boundaries of the first, so their grid becomes
  // the table's and the wide cell spans two columns.
  cases.push_back({"the wide cell comes first",
                   {para("wide", in_cell()), para("c02", in_cell()), para("", row_of({144, 72}, -5, {})),
                    para("tall", in_cell()), para("c11", in_cell()), para("c12", in_cell()),
                    para("", row_of({72, 72, 72}, -5, {{0, doc::VMerge::Restart}})), para("", in_cell()),
                    para("c21", in_cell()), para("c22", in_cell()),
                    para("", row_of({72, 72, 72}, -5, {{0, doc::VMerge::Continue}}))},
                   {72, 72, 72},
                   "2,1|1,1,1|1,1,1"});
  // The boundary at 100 is missing from 72, 144 and 216, so the later row is no refinement. The
  // first row's grid stays and no spans are set.
  cases.push_back({"rows whose boundaries cross stay as built",
                   {para("A", in_cell()), para("B", in_cell()), para("", row_of({100, 116}, 0, {})),
                    para("C", in_cell()), para("D", in_cell()), para("E", in_cell()),
                    para("", row_of({72, 72, 72}, 0, {}))},
                   {100, 116},
                   "1,1|1,1,1"});
  // The lone cell runs from 72 to 144, which is the second column, so it spans 1. Measured from
  // the table's left edge, its end at 144 would wrongly give 2.
  cases.push_back({"a row set further in spans from its own start",
                   {para("A", in_cell()), para("", row_of({72}, 72, {})), para("B", in_cell()), para("C", in_cell()),
                    para("D", in_cell()), para("", row_of({72, 72, 72}, 0, {}))},
                   {72, 72, 72},
                   "1|1,1,1"});
  // 144.3 against 144 is a difference of 0.3, so the cell still spans both columns.
  cases.push_back({"within half a point is on the boundary",
                   {para("A", in_cell()), para("", row_of({144.3f}, 0, {})), para("B", in_cell()),
                    para("C", in_cell()), para("", row_of({72, 72}, 0, {}))},
                   {72, 72},
                   "2|1,1"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const doc::BlockList blocks = assembled(std::move(c.paras));
    ASSERT_EQ(blocks.size(), 1u);
    const doc::Table& t = *blocks[0]->table();
    // The sizes have to match before the loop uses the expected size to index the table's grid.
    ASSERT_EQ(t.grid.size(), c.grid.size());
    for (size_t k = 0; k < c.grid.size(); ++k) EXPECT_NEAR(t.grid[k], c.grid[k], 0.5f);
    std::string spans;
    for (const doc::Row& row : t.rows) {
      if (!spans.empty()) spans += "|";
      for (size_t i = 0; i < row.cells.size(); ++i) spans += (i ? "," : "") + std::to_string(row.cells[i].props.span);
    }
    EXPECT_EQ(spans, c.spans);
  }
}

TEST(DocbinTable, LastRowWithoutMarkTakesGridWidths) {
  const doc::BlockList blocks = assembled({para("A", in_cell()), para("B", in_cell()), para("", row_end({72, 144})),
                                           para("C", in_cell()), para("D", in_cell(false))});
  const doc::Table& t = *blocks[0]->table();
  ASSERT_EQ(t.rows.size(), 2u);
  // The second row has no row-end mark and so no grid of its own. Its cells take their widths from
  // the table's grid, 72 and 144, while the first row, which has its mark, leaves them unset.
  EXPECT_FALSE(t.rows[0].cells[0].props.width);
  EXPECT_EQ(t.rows[1].cells[0].props.width, 72.0f);
  EXPECT_EQ(t.rows[1].cells[1].props.width, 144.0f);
}

TEST(DocbinTable, TwoTablesTakeTheirOwnRows) {
  RowInfo first = row_end({72});
  first.align = doc::Align::Right;
  first.indent = 3;
  // Borders that are set but empty differ from borders never set; the checks below look only at
  // whether they are present.
  first.borders = doc::Borders{};
  RowInfo second = row_end({144, 144});
  second.indent = 7;
  const doc::BlockList blocks =
      assembled({para("A", in_cell()), para("", first), para("between"), para("B", in_cell()), para("C", in_cell()), para("", second)});
  // The order is asserted first, because the next lines take blocks 0 and 2 as tables.
  ASSERT_EQ(shape(blocks), "[A] between [B,C]");
  const doc::Table& a = *blocks[0]->table();
  const doc::Table& b = *blocks[2]->table();
  EXPECT_EQ(a.grid, (std::vector<float>{72}));
  EXPECT_EQ(a.props.align, doc::Align::Right);
  EXPECT_EQ(a.props.indent, 3.0f);
  EXPECT_TRUE(a.props.borders);
  EXPECT_EQ(b.grid, (std::vector<float>{144, 144}));
  // The second row-end mark sets no alignment and no borders, so these two checks fail if the
  // first table's properties carry over.
  EXPECT_FALSE(b.props.align);
  EXPECT_EQ(b.props.indent, 7.0f);
  EXPECT_FALSE(b.props.borders);
}

TEST(DocbinTable, TableFromAWholeFile) {
  // "A" cell, "B" cell, row-end mark with a grid and a height, then a paragraph.
  DocPlan plan{"A\x07" "B\x07\x07" "after\r"};
  const Bytes cell = sprm(0x2416, {1});
  // The row-end mark needs the in-table flag as well as its own, and it carries the row's grid and
  // height.
  const Bytes end = cat({cell, sprm(0x2417, {1}), def_table(2, {0, 1440, 4320}), sprm(0x9407, i16(-400))});
  // Five positions bound four paragraphs: "A" and its mark end at 2, "B" and its mark at 4, the
  // row-end mark at 5, and "after" with its mark at 11. The positions must follow the text if it
  // changes. In the text the literals are split because B and a would otherwise be read as hex
  // digits of the escape.
  plan.papx = papx_page({TEXT_AT, TEXT_AT + 2, TEXT_AT + 4, TEXT_AT + 5, TEXT_AT + 11},
                        {PapxRun{0, cell}, PapxRun{0, cell}, PapxRun{0, end}, PapxRun{0, {}}});
  ReadReport report;
  auto read = read_with(doc_file(plan), ReadLimits{}, &report);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(shape(read->body), "[A,B] after");
  const doc::Table& t = *read->body[0]->table();
  // 1440 / 20 = 72 and (4320 - 1440) / 20 = 144.
  EXPECT_EQ(t.grid, (std::vector<float>{72, 144}));
  EXPECT_EQ(t.rows[0].props.height, 20.0f);
  EXPECT_TRUE(report.lines().empty());
}

}  // namespace
}  // namespace brivel::docbin
