// The reader's tables: grids, spans and merges, widths, table, row and cell
// properties, floating tables, nesting, content controls around rows and
// cells, and hostile grids that must end in the model's limits. Fixtures
// are hand-written WordprocessingML packaged with our own ZIP writer.

#include "doc/document/document.h"
#include "doc/table/table.h"
#include "docx/docx.h"
#include "docx/read/story.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace brivel::docx::read {
namespace {

using doc::Table;

// Wraps the body in a document element that declares the namespaces, so that snippets can use
// prefixes such as `w:` undeclared. The body goes in as it is, without escaping, and must be
// well-formed.
std::string table_document_xml(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + test::ns_decls() +
         "><w:body>" + std::string(body) + "</w:body></w:document>";
}

// Runs the whole reader, from the package's bytes to the document, instead of a single property
// function. A failed read is reported as a failure but does not stop the test: the caller goes on
// with an empty document, and `table_at` then reports the missing block as well.
doc::Document table_read_body(std::string_view body) {
  auto d = read(test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                  {"word/document.xml", table_document_xml(body)},
                                  {"word/_rels/document.xml.rels", test::rels({})}}));
  EXPECT_TRUE(d) << (d ? "" : d.error().to_string());
  return d ? std::move(*d) : doc::Document{};
}

// Gives a reference into `d`, so the document must outlive it; callers keep the document in a
// named variable. The index counts blocks of the body, not tables: in a body of paragraph, table,
// paragraph the table is at 1.
const Table& table_at(const doc::Document& d, size_t i) {
  // Static because a reference is returned: the stand-by table has to live on after the call. It
  // has no rows, so a test should assert the number of rows before it indexes them.
  static const Table empty;
  if (i >= d.body.size() || !d.body[i]->table()) {
    // ADD_FAILURE records the failure without returning, which a function that gives back a value
    // needs; the fatal macros work only in functions returning void.
    ADD_FAILURE() << "no table at block " << i;
    return empty;
  }
  return *d.body[i]->table();
}

// The one table of a body holding just it.
Table read_table_xml(std::string_view tbl) {
  const doc::Document d = table_read_body(tbl);
  // The return type is a value, so the table is copied out here before the local document is
  // destroyed.
  return table_at(d, 0);
}

// Joins the cell's paragraphs without a separator, so paragraphs "c" and "d" give "cd". A nested
// table adds nothing, as its block has no paragraph.
std::string cell_text(const doc::Cell& c) {
  std::string out;
  for (const auto& b : c.blocks)
    if (const doc::Paragraph* p = b->para()) out += p->plain_text();
  return out;
}

// One cell holding one paragraph with one run. `tc_pr` is the inside of `w:tcPr`; when it is empty
// the element is left out altogether, so plain cells also cover reading without cell properties.
std::string tc(std::string_view text, std::string_view tc_pr = "") {
  std::string pr = tc_pr.empty() ? "" : "<w:tcPr>" + std::string(tc_pr) + "</w:tcPr>";
  return "<w:tc>" + pr + "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p></w:tc>";
}

std::string span(int n) { return "<w:gridSpan w:val=\"" + std::to_string(n) + "\"/>"; }

// Reads table properties alone, without a package. The context is new for each call, so no style
// ids are mapped and a style comes back as written; a test that needs the mapping makes its own
// context.
doc::TableProps tblpr(std::string_view inner) {
  PropCtx ctx;
  return ctx.tblpr(test::wml("<w:tblPr>" + std::string(inner) + "</w:tblPr>"));
}

doc::RowProps trpr(std::string_view inner) { return props::trpr(test::wml("<w:trPr>" + std::string(inner) + "</w:trPr>")); }

// The second value tells whether the cell continues a horizontal merge. It stands beside the
// properties because such a cell normally disappears into the one before it, and the row reader
// has to know that.
std::pair<doc::CellProps, bool> tcpr(std::string_view inner) {
  PropCtx ctx;
  return props::tcpr(ctx, test::wml("<w:tcPr>" + std::string(inner) + "</w:tcPr>"));
}

// ---------------------------------------------------------------- grids

TEST(ReadTable, CellsTextAndGridAsWritten) {
  const Table t = read_table_xml(
      R"(<w:tbl><w:tblGrid><w:gridCol w:w="2880"/><w:gridCol w:w="1440"/></w:tblGrid>
         <w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>
         <w:tr><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
  // Widths are in twips, 20 to a point: 2880 / 20 = 144 and 1440 / 20 = 72.
  EXPECT_EQ(t.grid, (std::vector<float>{144, 72}));
  ASSERT_EQ(t.rows.size(), 2u);
  ASSERT_EQ(t.rows[0].cells.size(), 2u);
  EXPECT_EQ(cell_text(t.rows[0].cells[0]), "a");
  EXPECT_EQ(cell_text(t.rows[0].cells[1]), "b");
  // A grid that was read stays, even when a row does not fill it.
  ASSERT_EQ(t.rows[1].cells.size(), 1u);
  // Both paragraphs stay blocks of their own in the one cell.
  EXPECT_EQ(t.rows[1].cells[0].blocks.size(), 2u);
  EXPECT_EQ(t.rows[1].cells[0].props.span, 1u);
  EXPECT_EQ(t.rows[1].cells[0].props.vmerge, doc::VMerge::None);
  // Default table look; no float, nothing else set.
  EXPECT_EQ(t.props, doc::TableProps{});
}

TEST(ReadTable, GridWithoutColumnsComesFromTheWidestRow) {
  // The first row covers 2 + 1 + 3 = 6 columns and the second 1, so the grid gets six columns of
  // the default 72 points.
  const Table t = read_table_xml("<w:tbl><w:tr>" + tc("a", span(2)) + tc("b") + tc("c", span(3)) + "</w:tr><w:tr>" +
                                 tc("d") + "</w:tr></w:tbl>");
  EXPECT_EQ(t.grid, std::vector<float>(6, 72.0f));
  // Columns left empty before or after a row's cells count too.
  const Table shifted = read_table_xml(R"(<w:tbl><w:tr><w:trPr><w:gridBefore w:val="2"/><w:gridAfter w:val="1"/></w:trPr>)" +
                                       tc("a") + "</w:tr><w:tr>" + tc("b") + "</w:tr></w:tbl>");
  // The first row counts 2 skipped columns, 1 cell and 1 column after it, 4 in all, though it
  // holds a single cell.
  EXPECT_EQ(shifted.grid, std::vector<float>(4, 72.0f));
  EXPECT_EQ(shifted.rows[0].props.grid_before, 2u);

  // A grid element without readable columns counts as no grid; columns
  // without a width are 0 wide; huge widths stop at 14,400 points.
  EXPECT_EQ(read_table_xml("<w:tbl><w:tblGrid/><w:tr>" + tc("a") + tc("b") + "</w:tr></w:tbl>").grid,
            std::vector<float>(2, 72.0f));
  // One column for each way a width can fail: missing, not a number, too large (20,000,000 twips
  // would be 1,000,000 points) and negative. All four columns stay in the grid, so later cells
  // keep their column positions.
  EXPECT_EQ(read_table_xml(R"(<w:tbl><w:tblGrid><w:gridCol/><w:gridCol w:w="x"/><w:gridCol w:w="20000000"/>
                              <w:gridCol w:w="-40"/></w:tblGrid><w:tr>)" + tc("a") + "</w:tr></w:tbl>")
                .grid,
            (std::vector<float>{0, 0, 14400, 0}));
}

TEST(ReadTable, GridWithoutColumnsTakesTheCellsWidths) {
  // Each column as wide as the first cell alone in it says; the columns a
  // row skips share its `w:wBefore`; spanning cells, percentages and
  // columns no row sizes leave 72 points.
  const auto w = [](int twips) { return "<w:tcW w:w=\"" + std::to_string(twips) + "\" w:type=\"dxa\"/>"; };
  // The first row sizes columns 0 and 1 at 2000 / 20 = 100 and 4000 / 20 = 200 points. Its
  // percentage leaves column 2 open, which the second row then fills with 600 / 20 = 30. The
  // second row's 1000 and 3000 come too late to change anything.
  const Table t = read_table_xml("<w:tbl><w:tblPr><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tr>" + tc("a", w(2000)) +
                                 tc("b", w(4000)) + tc("c", "<w:tcW w:w=\"50%\" w:type=\"pct\"/>") + "</w:tr><w:tr>" +
                                 tc("d", w(1000)) + tc("e", w(3000)) + tc("f", w(600)) + "</w:tr></w:tbl>");
  EXPECT_EQ(t.grid, (std::vector<float>{100, 200, 30}));
  // The skipped columns share 2880 / 20 = 144 points, 72 each, and "a" gives column 2 another 72.
  // In the second row "b" spans two columns and sizes neither, "c" has no width, and "d" gives
  // column 3 its 400 / 20 = 20.
  const Table skipped = read_table_xml(
      R"(<w:tbl><w:tr><w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="2880" w:type="dxa"/></w:trPr>)" +
      tc("a", w(1440)) + "</w:tr><w:tr>" + tc("b", w(720) + span(2)) + tc("c") + tc("d", w(400)) + "</w:tr></w:tbl>");
  EXPECT_EQ(skipped.grid, (std::vector<float>{72, 72, 72, 20}));
  // In the table above the shares equal the 72-point default, so they could not be told from
  // columns without a size. Here 4000 / 20 = 200 points over two columns gives 100 each, which can
  // only come from `w:wBefore`.
  const Table shares = read_table_xml(
      R"(<w:tbl><w:tr><w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="4000" w:type="dxa"/></w:trPr>)" +
      tc("a", w(1440)) + "</w:tr></w:tbl>");
  EXPECT_EQ(shares.grid, (std::vector<float>{100, 100, 72}));
}

TEST(ReadTable, HostileGridEndsInTheLimits) {
  // 5,000 grid columns, 5,000 cells each spanning 100 columns, and a row of
  // 70 plain cells.
  std::string xml = "<w:tbl><w:tblGrid>";
  // 100 twips make 5 points, a width that differs from the default of 72, so the check below also
  // shows that the 63 columns left are the ones written.
  for (int i = 0; i < 5000; ++i) xml += "<w:gridCol w:w=\"100\"/>";
  xml += "</w:tblGrid><w:tr>";
  // Numbered texts show which cells survive the cut: the first ones, up to "62".
  for (int i = 0; i < 5000; ++i) xml += tc(std::to_string(i), span(100));
  xml += "</w:tr><w:tr>";
  for (int i = 0; i < 70; ++i) xml += tc("c" + std::to_string(i));
  xml += "</w:tr></w:tbl>";
  const Table t = read_table_xml(xml);
  EXPECT_EQ(t.grid, std::vector<float>(63, 5.0f));
  ASSERT_EQ(t.rows.size(), 2u);
  ASSERT_EQ(t.rows[0].cells.size(), 63u);
  // The limit of 63 applies to the span of a cell and to the number of cells in a row separately.
  // Spans are not cut further to make the row fit its grid: 63 cells of 63 columns stay as they
  // are.
  for (const auto& c : t.rows[0].cells) EXPECT_EQ(c.props.span, 63u);
  EXPECT_EQ(cell_text(t.rows[0].cells[62]), "62");
  ASSERT_EQ(t.rows[1].cells.size(), 63u);
  EXPECT_EQ(cell_text(t.rows[1].cells[62]), "c62");

  // Without a grid: 63 columns of 72 points.
  std::string no_grid = "<w:tbl><w:tr>";
  // 70 cells of 5 columns would need 350 columns, so the derived grid has to stop at the limit
  // just as a written one does.
  for (int i = 0; i < 70; ++i) no_grid += tc("c", span(5));
  no_grid += "</w:tr></w:tbl>";
  EXPECT_EQ(read_table_xml(no_grid).grid, std::vector<float>(63, 72.0f));
}

TEST(ReadTable, RowsPastTheLimitAreNotRead) {
  std::string xml = "<w:tbl>";
  // 33 rows more than the limit, so the reader must stop by itself. The cells are left empty to
  // keep the input small.
  for (int i = 0; i < 32'800; ++i) xml += "<w:tr><w:tc/></w:tr>";
  xml += "</w:tbl>";
  const Table t = read_table_xml(xml);
  EXPECT_EQ(t.rows.size(), 32'767u);
  // A cell without paragraphs gets the empty paragraph every story ends with.
  ASSERT_EQ(t.rows[0].cells[0].blocks.size(), 1u);
  EXPECT_EQ(t.rows[0].cells[0].blocks[0]->para()->plain_text(), "");
}

// ---------------------------------------------------------------- merges

TEST(ReadTable, HorizontalMerges) {
  // A continuation as the row's first cell stays an ordinary cell; the next
  // one widens the cell before it and its content is dropped.
  Table t = read_table_xml("<w:tbl><w:tr>" + tc("a", "<w:hMerge/>") + tc("b", "<w:hMerge w:val=\"restart\"/>") +
                           tc("gone", "<w:hMerge/>") + tc("also gone", "<w:hMerge w:val=\"continue\"/>" + span(2)) +
                           tc("c") + "</w:tr></w:tbl>");
  // Five cells were written and three stay: "gone" and "also gone" are absorbed by "b".
  ASSERT_EQ(t.rows[0].cells.size(), 3u);
  EXPECT_EQ(cell_text(t.rows[0].cells[0]), "a");
  EXPECT_EQ(t.rows[0].cells[0].props.span, 1u);
  EXPECT_EQ(cell_text(t.rows[0].cells[1]), "b");
  // The cell's own column, 1 for "gone" and 2 for "also gone": an absorbed cell adds its whole
  // span, not just one column.
  EXPECT_EQ(t.rows[0].cells[1].props.span, 4u);
  EXPECT_EQ(cell_text(t.rows[0].cells[2]), "c");
  // 1 + 4 + 1 = 6. The derived grid counts the columns of absorbed cells too, because they live on
  // in the span of the cell before them.
  EXPECT_EQ(t.grid, std::vector<float>(6, 72.0f));

  // A merge that would pass 63 columns stops there.
  std::string xml = "<w:tbl><w:tr>" + tc("first", span(40));
  // 40 columns and 30 continuations of one column each would come to 70.
  for (int i = 0; i < 30; ++i) xml += tc("x", "<w:hMerge/>");
  xml += "</w:tr></w:tbl>";
  t = read_table_xml(xml);
  // The continuations past the limit are still absorbed; they do not turn into cells of their own
  // once the span is full.
  ASSERT_EQ(t.rows[0].cells.size(), 1u);
  EXPECT_EQ(t.rows[0].cells[0].props.span, 63u);
}

TEST(ReadTable, VerticalMergesStayCellsWithTheirContent) {
  // `w:vMerge` without a value means a continuation, just like "continue"; both spellings are used
  // here. Unlike horizontal merges, the continuing cells keep their place in the row and their
  // text, so rows keep their number of cells.
  const Table t = read_table_xml("<w:tbl><w:tr>" + tc("top", "<w:vMerge w:val=\"restart\"/>") + tc("b") +
                                 "</w:tr><w:tr>" + tc("kept", "<w:vMerge/>") + tc("d") + "</w:tr><w:tr>" +
                                 "<w:tc><w:tcPr><w:vMerge w:val=\"continue\"/></w:tcPr><w:p/></w:tc>" + tc("f") +
                                 "</w:tr></w:tbl>");
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].cells[0].props.vmerge, doc::VMerge::Restart);
  EXPECT_EQ(t.rows[1].cells[0].props.vmerge, doc::VMerge::Continue);
  EXPECT_EQ(cell_text(t.rows[1].cells[0]), "kept");
  EXPECT_EQ(t.rows[2].cells[0].props.vmerge, doc::VMerge::Continue);
  EXPECT_EQ(t.rows[2].cells[0].blocks.size(), 1u);
}

TEST(ReadTable, RowsWithoutCellsAndTablesWithoutRows) {
  // The first and last rows have no cells and are dropped. Only the row with "a" stays.
  doc::Document d = table_read_body("<w:p/><w:tbl><w:tr><w:trPr><w:cantSplit/></w:trPr></w:tr><w:tr>" + tc("a") +
                              "</w:tr><w:tr/></w:tbl><w:p/>");
  ASSERT_EQ(d.body.size(), 3u);
  EXPECT_EQ(table_at(d, 1).rows.size(), 1u);
  // The dropped first row had `w:cantSplit`; its absence here shows that the row left is the
  // second one and that it took over nothing from its neighbour.
  EXPECT_FALSE(table_at(d, 1).rows[0].props.cant_split);

  // Every row dropped: no table, no block, no warning.
  test::LogCapture log;
  // The log is captured from after the first read on, so an empty log speaks for this read. The
  // grid column does not save the table: without rows no block is made, and the two paragraphs
  // become neighbours.
  d = table_read_body("<w:p/><w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:trPr/></w:tr></w:tbl><w:p/>");
  ASSERT_EQ(d.body.size(), 2u);
  EXPECT_TRUE(d.body[0]->para() && d.body[1]->para());
  EXPECT_TRUE(log.messages().empty());
}

// ---------------------------------------------------------------- widths

TEST(ReadTableProps, WidthsInEveryUnit) {
  // `width` is in points and `pct` in percent. An empty optional means that the reader must leave
  // the value unset, which is not the same as 0.
  struct Case {
    std::string el;
    std::optional<float> width, pct;
  };
  // Plain percentages are in fiftieths of a percent: 5000 / 50 = 100, and 60000 / 50 = 1200 stops
  // at 1000. With a "%" sign the number is the percentage itself. Zero, negative and unreadable
  // widths leave the value unset, and an unknown type is read as twips.
  const Case table_cases[] = {
      {R"(<w:tblW w:w="2880" w:type="dxa"/>)", 144, {}},
      {R"(<w:tblW w:w="2880"/>)", 144, {}},
      {R"(<w:tblW w:w="2in" w:type="dxa"/>)", 144, {}},
      {R"(<w:tblW w:w="5cm"/>)", 5 / 2.54f * 72, {}},
      {R"(<w:tblW w:w="0" w:type="dxa"/>)", {}, {}},
      {R"(<w:tblW w:w="-20"/>)", {}, {}},
      {R"(<w:tblW w:w="wide"/>)", {}, {}},
      {R"(<w:tblW w:w="2880" w:type="other"/>)", 144, {}},
      {R"(<w:tblW w:w="5000" w:type="pct"/>)", {}, 100},
      {R"(<w:tblW w:w="60000" w:type="pct"/>)", {}, 1000},
      {R"(<w:tblW w:w="150%" w:type="pct"/>)", {}, 150},
      {R"(<w:tblW w:w="0" w:type="pct"/>)", {}, {}},
      {R"(<w:tblW w:type="pct"/>)", {}, {}},
      {R"(<w:tblW w:w="2880" w:type="auto"/>)", {}, {}},
      {R"(<w:tblW w:w="2880" w:type="nil"/>)", {}, {}},
      // "auto" and "nil" leave what an earlier element set.
      {R"(<w:tblW w:w="1440"/><w:tblW w:w="0" w:type="auto"/>)", 72, {}},
      {R"(<w:tblW w:w="1440"/><w:tblW w:w="100" w:type="pct"/>)", 72, 2},
  };
  for (const Case& c : table_cases) {
    const doc::TableProps p = tblpr(c.el);
    // Presence is compared first, so that a missing width fails here instead of skipping the
    // comparison below unnoticed.
    EXPECT_EQ(p.width.has_value(), c.width.has_value()) << c.el;
    if (p.width && c.width) {
      // A tolerance is needed because the centimetre case is a conversion with rounding: 5 / 2.54
      // * 72 is about 141.73.
      EXPECT_NEAR(*p.width, *c.width, 0.01) << c.el;
    }
    // The percentage is checked in the twips cases too, which shows that reading one unit does not
    // set the other.
    EXPECT_EQ(p.width_pct, c.pct) << c.el;
  }

  // Cells follow the same rules with a lower ceiling: 150% and 60000 (1200%) both stop at 100,
  // where a table may go up to 1000.
  const Case cell_cases[] = {
      {R"(<w:tcW w:w="2500" w:type="pct"/>)", {}, 50},
      {R"(<w:tcW w:w="50%" w:type="pct"/>)", {}, 50},
      {R"(<w:tcW w:w="150%" w:type="pct"/>)", {}, 100},
      {R"(<w:tcW w:w="60000" w:type="pct"/>)", {}, 100},
      {R"(<w:tcW w:w="1440" w:type="dxa"/>)", 72, {}},
      {R"(<w:tcW w:w="1440"/>)", 72, {}},
      {R"(<w:tcW w:w="1in"/>)", 72, {}},
      {R"(<w:tcW w:w="0" w:type="dxa"/>)", {}, {}},
      {R"(<w:tcW w:type="dxa"/>)", {}, {}},
      {R"(<w:tcW w:w="1440" w:type="auto"/>)", {}, {}},
      {R"(<w:tcW w:w="1440" w:type="nil"/>)", {}, {}},
      {R"(<w:tcW w:w="1440"/><w:tcW w:w="0" w:type="auto"/>)", 72, {}},
  };
  for (const Case& c : cell_cases) {
    const doc::CellProps p = tcpr(c.el).first;
    EXPECT_EQ(p.width, c.width) << c.el;
    EXPECT_EQ(p.width_pct, c.pct) << c.el;
  }

  // The indent is read in twips without a clamp of its own; its type is not read.
  EXPECT_EQ(tblpr(R"(<w:tblInd w:w="-720" w:type="pct"/>)").indent, -36.0f);
  // The exponent form is accepted as a number; 1e9 / 20 would be 50,000,000 points and ends at
  // 14,400.
  EXPECT_EQ(tblpr(R"(<w:tblInd w:w="1e9"/>)").indent, 14400.0f);
  EXPECT_EQ(tblpr(R"(<w:tblInd w:type="dxa"/>)").indent, std::nullopt);
}

// ---------------------------------------------------------------- table properties

TEST(ReadTableProps, EveryTableProperty) {
  PropCtx ctx;
  // Maps the id written in the file to the id used in the model, so `w:tblStyle` "Grille" has to
  // come out as "TableGrid".
  ctx.style_ids["Grille"] = "TableGrid";
  // Margins in the record run top, left, bottom, right: 20, 40, 60 and 80 twips make 1, 2, 3 and 4
  // points. The "nil" type on the bottom margin has no effect on its value, and the unknown
  // element at the end must not disturb the rest.
  const doc::TableProps p = ctx.tblpr(test::wml(R"(<w:tblPr>
      <w:tblStyle w:val="Grille"/><w:jc w:val="center"/><w:bidiVisual/>
      <w:tblBorders><w:top w:val="single" w:sz="8" w:color="FF0000"/><w:insideV w:val="double" w:sz="4"/></w:tblBorders>
      <w:shd w:val="clear" w:color="auto" w:fill="00FF00"/><w:tblLayout w:type="fixed"/>
      <w:tblCellMar><w:top w:w="20"/><w:start w:w="40"/><w:bottom w:w="60" w:type="nil"/><w:end w:w="99999"/>
        <w:right w:w="80"/></w:tblCellMar>
      <w:tblCaption w:val="Sales"/><w:tblDescription w:val="Sales by month"/>
      <w:unknown w:val="1"/></w:tblPr>)"));
  EXPECT_EQ(p.style, "TableGrid");
  EXPECT_EQ(p.align, doc::Align::Center);
  EXPECT_TRUE(p.bidi_visual);
  ASSERT_TRUE(p.borders);
  ASSERT_TRUE(p.borders->top);
  // Border sizes are in eighths of a point: 8 / 8 = 1.
  EXPECT_EQ(p.borders->top->width, 1.0f);
  EXPECT_EQ(p.borders->top->color, doc::Rgb(0xFF, 0, 0));
  ASSERT_TRUE(p.borders->inside_v);
  EXPECT_EQ(p.shading, doc::Rgb(0, 0xFF, 0));
  EXPECT_TRUE(p.fixed);
  // Right from "w:right" before "w:end": the first of the name counts.
  EXPECT_EQ(p.cell_margins, (brivel::doc::CellMargins{1, 2, 3, 4}));
  EXPECT_EQ(p.caption, "Sales");
  EXPECT_EQ(p.description, "Sales by month");
  EXPECT_FALSE(p.float_);

  // Margins from "w:start" and "w:end" when "w:left" and "w:right" are
  // missing; each side within 0..1584.
  EXPECT_EQ(tblpr(R"(<w:tblCellMar><w:start w:w="-40"/><w:end w:w="99999"/></w:tblCellMar>)").cell_margins,
            (brivel::doc::CellMargins{std::nullopt, 0, std::nullopt, 1584}));

  // Later children replace earlier ones; an empty or absent value unsets.
  const doc::TableProps q = tblpr(R"(<w:tblStyle w:val="A"/><w:tblStyle w:val=""/><w:jc w:val="right"/><w:jc/>
      <w:tblLayout w:type="fixed"/><w:tblLayout w:type="autofit"/><w:bidiVisual w:val="off"/>
      <w:tblCaption w:val="x"/><w:tblCaption/>)");
  // The empty second `w:tblStyle` clears "A" instead of being passed over, so the last element of
  // a kind decides even when it carries nothing.
  EXPECT_EQ(q.style, std::nullopt);
  EXPECT_EQ(q.align, std::nullopt);
  EXPECT_FALSE(q.fixed);
  EXPECT_FALSE(q.bidi_visual);
  EXPECT_EQ(q.caption, std::nullopt);
  // An id missing from the map is kept as written, not dropped, so the reference to the style
  // survives.
  EXPECT_EQ(tblpr(R"(<w:tblStyle w:val="Unmapped"/>)").style, "Unmapped");

  // Captions and descriptions keep their first 10,000 characters.
  std::string long_text;
  // One accented letter of two bytes in UTF-8, repeated 10,005 times, which is five characters
  // past the limit.
  for (int i = 0; i < 10'005; ++i) long_text += "\xC3\xA9";
  const doc::TableProps l = tblpr("<w:tblCaption w:val=\"" + long_text + "\"/><w:tblDescription w:val=\"" +
                                  long_text + "\"/>");
  // 10,000 characters of two bytes each. The limit counts characters; a cut at 10,000 bytes would
  // leave half the text.
  EXPECT_EQ(l.caption->size(), 20'000u);
  EXPECT_EQ(l.description->size(), 20'000u);
}

TEST(ReadTableProps, LookFlagsFromValueAndAttributes) {
  struct Case {
    std::string el;
    doc::TableLook look;
  };
  // header, total, bandedRows, firstColumn, lastColumn, bandedColumns.
  const auto look = [](bool h, bool t, bool br, bool fc, bool lc, bool bc) {
    // Six flags of the same type in a row are easy to swap, and the compiler would not notice;
    // keep them in the order given above.
    return doc::TableLook{h, t, br, fc, lc, bc};
  };
  // In the hexadecimal value 0020 is the first row, 0040 the last row, 0080 the first column, 0100
  // the last column, and 0200 and 0400 switch row and column bands off. So 0620 gives a header
  // without bands, and 0000 gives both bands and nothing else. A missing, unreadable or oversized
  // value counts as 04A0. Single attributes then override their own bit; "yes" turns a flag on,
  // while "False" with a capital does not turn it off.
  const Case cases[] = {
      {R"(<w:tblLook w:val="0620"/>)", look(true, false, false, false, false, false)},
      {R"(<w:tblLook w:val="0620" w:noHBand="0"/>)", look(true, false, true, false, false, false)},
      {R"(<w:tblLook/>)", look(true, false, true, true, false, false)},
      {R"(<w:tblLook w:val="zz"/>)", look(true, false, true, true, false, false)},
      {R"(<w:tblLook w:val="100000000"/>)", look(true, false, true, true, false, false)},
      {R"(<w:tblLook w:val=" +01E0 "/>)", look(true, true, true, true, true, true)},
      {R"(<w:tblLook w:val="0000"/>)", look(false, false, true, false, false, true)},
      {R"(<w:tblLook w:val="07E0"/>)", look(true, true, false, true, true, false)},
      {R"(<w:tblLook w:firstRow="0" w:lastRow="1" w:firstColumn="off" w:lastColumn="yes" w:noHBand="1" w:noVBand="false"/>)",
       look(false, true, false, false, true, true)},
      {R"(<w:tblLook w:val="04A0" w:firstRow="False"/>)", look(true, false, true, true, false, false)},
  };
  for (const Case& c : cases) EXPECT_EQ(tblpr(c.el).look, c.look) << c.el;
}

TEST(ReadTableProps, FloatingTables) {
  doc::TableProps p = tblpr(R"(<w:tblpPr w:leftFromText="180" w:rightFromText="-100" w:topFromText="99999"
      w:vertAnchor="page" w:horzAnchor="margin" w:tblpX="1440" w:tblpY="-2000" w:tblpXSpec="center"/>
      <w:tblOverlap w:val="never"/>)");
  ASSERT_TRUE(p.float_);
  const doc::TableFloat& f = *p.float_;
  EXPECT_EQ(f.h_rel, doc::Anchor::Margin);
  EXPECT_EQ(f.v_rel, doc::Anchor::Page);
  // Offsets are in twips as well, 1440 / 20 = 72, and unlike the distances to the text they may be
  // negative, as the next check shows.
  EXPECT_EQ(f.x, 72.0f);
  EXPECT_EQ(f.y, -100.0f);
  EXPECT_EQ(f.h_align, doc::FloatAlign::Center);
  EXPECT_EQ(f.v_align, std::nullopt);
  // 180 / 20 = 9 on the left; the top distance would be about 5000 points and stops at 1584. The
  // negative right distance and the missing bottom one are both 0.
  EXPECT_EQ(f.dist, (std::array<float, 4>{9, 1584, 0, 0}));
  EXPECT_FALSE(f.overlap);

  // Defaults: column and paragraph, zero offsets, overlap allowed; unknown
  // anchors and alignments fall back; offsets stop at 31,680 twips.
  p = tblpr(R"(<w:tblpPr w:horzAnchor="text" w:vertAnchor="text" w:tblpYSpec="top" w:tblpXSpec="middle"
      w:tblpX="99999999" w:tblpY="junk"/><w:tblOverlap w:val="overlap"/>)");
  ASSERT_TRUE(p.float_);
  // The same word "text" means the column horizontally and the paragraph vertically.
  EXPECT_EQ(p.float_->h_rel, doc::Anchor::Column);
  EXPECT_EQ(p.float_->v_rel, doc::Anchor::Paragraph);
  // 31,680 / 20 = 1584 points.
  EXPECT_EQ(p.float_->x, 1584.0f);
  EXPECT_EQ(p.float_->y, 0.0f);
  EXPECT_EQ(p.float_->h_align, std::nullopt);
  // Alignments are stored without a direction, so "top" on the vertical axis becomes the start.
  EXPECT_EQ(p.float_->v_align, doc::FloatAlign::Start);
  EXPECT_TRUE(p.float_->overlap);

  // An overlap before the placement is ignored.
  p = tblpr(R"(<w:tblOverlap w:val="never"/><w:tblpPr/>)");
  ASSERT_TRUE(p.float_);
  EXPECT_TRUE(p.float_->overlap);
  // The overlap element alone must not make a table floating; only `w:tblpPr` does that.
  EXPECT_FALSE(tblpr(R"(<w:tblOverlap w:val="never"/>)").float_);
}

// ---------------------------------------------------------------- rows and cells

TEST(ReadTableProps, RowProperties) {
  struct Case {
    std::string el;
    std::optional<float> height;
    doc::HeightRule rule;
  };
  // 400 twips make 20 points, and the sign of a height is dropped. The rule is matched without
  // regard to case; a missing or unknown one means "at least" once `w:trHeight` is there, even if
  // its height is unreadable. Without the element the rule stays automatic, as the last case
  // shows.
  const Case cases[] = {
      {R"(<w:trHeight w:val="-400"/>)", 20, doc::HeightRule::AtLeast},
      {R"(<w:trHeight w:val="400" w:hRule="EXACT"/>)", 20, doc::HeightRule::Exact},
      {R"(<w:trHeight w:val="400" w:hRule="Auto"/>)", 20, doc::HeightRule::Auto},
      {R"(<w:trHeight w:val="400" w:hRule="atLeast"/>)", 20, doc::HeightRule::AtLeast},
      {R"(<w:trHeight w:hRule="exact"/>)", {}, doc::HeightRule::Exact},
      {R"(<w:trHeight w:val="tall" w:hRule="odd"/>)", {}, doc::HeightRule::AtLeast},
      {R"(<w:gridBefore w:val="2"/><w:ins w:id="1"/>)", {}, doc::HeightRule::Auto},
  };
  for (const Case& c : cases) {
    const doc::RowProps p = trpr(c.el);
    EXPECT_EQ(p.height, c.height) << c.el;
    EXPECT_EQ(p.height_rule, c.rule) << c.el;
  }
  // Columns left empty before and after the cells, and their widths, so
  // that a row starting inside the grid does not move to its first column.
  struct Stretch {
    std::string el;
    std::optional<uint32_t> before, after;
    std::optional<float> width_before, width_after;
  };
  // Counts stop at 63, and a count of 0 or an unreadable one stays unset. Widths are read as
  // twips, also without a type (200 / 20 = 10), but a percentage is ignored. A negative width
  // becomes 0 and is still set, unlike a negative table width, which is left unset.
  const Stretch stretches[] = {
      {"", {}, {}, {}, {}},
      {R"(<w:gridBefore w:val="2"/><w:wBefore w:w="1440" w:type="dxa"/>)", 2, {}, 72, {}},
      {R"(<w:gridAfter w:val="1"/><w:wAfter w:w="200"/>)", {}, 1, {}, 10},
      {R"(<w:gridBefore w:val="500"/><w:gridAfter w:val="0"/><w:wBefore w:w="50" w:type="pct"/>)", 63, {}, {}, {}},
      {R"(<w:gridBefore w:val="x"/><w:wAfter w:w="-20" w:type="dxa"/>)", {}, {}, {}, 0},
  };
  for (const Stretch& c : stretches) {
    const doc::RowProps p = trpr(c.el);
    EXPECT_EQ(p.grid_before, c.before) << c.el;
    EXPECT_EQ(p.grid_after, c.after) << c.el;
    EXPECT_EQ(p.width_before, c.width_before) << c.el;
    EXPECT_EQ(p.width_after, c.width_after) << c.el;
  }

  const doc::RowProps p = trpr(R"(<w:tblHeader/><w:cantSplit w:val="true"/>)");
  // An on/off element without a value counts as on.
  EXPECT_TRUE(p.header);
  EXPECT_TRUE(p.cant_split);
  EXPECT_FALSE(trpr(R"(<w:tblHeader w:val="0"/><w:cantSplit w:val="off"/>)").header);
}

TEST(ReadTableProps, CellProperties) {
  struct SpanCase {
    std::string val;
    uint32_t span;
  };
  // A span ends within 1 to 63, and missing or unreadable values give 1. The last number is too
  // large for 64 bits; it has to end at the upper limit instead of wrapping round to a small value
  // or counting as unreadable.
  const SpanCase spans[] = {{"w:val=\"0\"", 1}, {"w:val=\"100\"", 63}, {"w:val=\"-5\"", 1}, {"w:val=\"3\"", 3},
                            {"w:val=\"x\"", 1}, {"", 1},               {"w:val=\"99999999999999999999\"", 63}};
  for (const SpanCase& c : spans)
    EXPECT_EQ(tcpr("<w:gridSpan " + c.val + "/>").first.span, c.span) << c.val;
  EXPECT_EQ(tcpr("").first.span, 1u);

  // Bindings for the properties and the merge flag. The fixture sets many properties at once, to
  // show that they do not disturb each other.
  const auto [p, continues] = tcpr(R"(<w:vMerge w:val="restart"/><w:vAlign w:val="center"/>
      <w:tcBorders><w:bottom w:val="single" w:sz="16"/></w:tcBorders><w:shd w:fill="0000FF"/>
      <w:tcMar><w:left w:w="100"/></w:tcMar><w:textDirection w:val="tbRl"/><w:noWrap/><w:hMerge w:val="restart"/>)");
  // "restart" begins a merge, so this cell stays a cell of its own.
  EXPECT_FALSE(continues);
  EXPECT_EQ(p.vmerge, doc::VMerge::Restart);
  EXPECT_EQ(p.valign, doc::VAlign::Center);
  ASSERT_TRUE(p.borders && p.borders->bottom);
  // 16 eighths of a point.
  EXPECT_EQ(p.borders->bottom->width, 2.0f);
  EXPECT_EQ(p.shading, doc::Rgb(0, 0, 0xFF));
  EXPECT_EQ(p.margins, (brivel::doc::CellMargins{std::nullopt, 5, std::nullopt, std::nullopt}));
  EXPECT_EQ(p.text_direction, doc::TextDirection::Down);
  EXPECT_TRUE(p.no_wrap);

  // Whatever is not "restart" continues the merge, also a word that the format does not know.
  EXPECT_EQ(tcpr(R"(<w:vMerge w:val="other"/>)").first.vmerge, doc::VMerge::Continue);
  EXPECT_EQ(tcpr(R"(<w:vAlign w:val="bottom"/>)").first.valign, doc::VAlign::Bottom);
  // An alignment without a counterpart in the model falls back to the top.
  EXPECT_EQ(tcpr(R"(<w:vAlign w:val="both"/>)").first.valign, doc::VAlign::Top);
  EXPECT_EQ(tcpr(R"(<w:textDirection w:val="btLr"/>)").first.text_direction, doc::TextDirection::Up);
  EXPECT_EQ(tcpr(R"(<w:textDirection/>)").first.text_direction, doc::TextDirection::Horizontal);
  EXPECT_TRUE(tcpr(R"(<w:hMerge/>)").second);
  EXPECT_TRUE(tcpr(R"(<w:hMerge w:val="continue"/>)").second);
  // The last `w:hMerge` decides: the restart takes back the continuation before it.
  EXPECT_FALSE(tcpr(R"(<w:hMerge/><w:hMerge w:val="restart"/>)").second);

  // Conditional-formatting references are the style's business, not read here.
  doc::CellProps plain;
  // Reading cell properties yields a span of 1 even when none is written, so the expected record
  // states it.
  plain.span = 1;
  EXPECT_EQ(tcpr(R"(<w:cnfStyle w:val="101000000000" w:firstRow="1"/>)").first, plain);
  EXPECT_EQ(trpr(R"(<w:cnfStyle w:val="100000000000"/>)"), doc::RowProps{});
}

TEST(ReadTable, ConditionalFormattingAndTrackedChanges) {
  // Each kind of properties (table, row, cell) carries a change record with its earlier state,
  // once with content and, for a row and a cell, once empty. Authors and dates are chosen so that
  // some changes belong together.
  doc::Document d = table_read_body(R"(<w:tbl>
      <w:tblPr><w:tblStyle w:val="LightList"/><w:tblW w:w="5000" w:type="pct"/>
        <w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" w:noVBand="1"/>
        <w:tblPrChange w:id="7" w:author="Ann" w:date="2024-01-01T00:00:00Z">
          <w:tblPr><w:tblStyle w:val="Plain"/><w:jc w:val="right"/></w:tblPr></w:tblPrChange></w:tblPr>
      <w:tr><w:trPr><w:cnfStyle w:val="100000000000"/><w:tblHeader/>
          <w:trPrChange w:id="8" w:author="Ben"><w:trPr><w:cantSplit/></w:trPr></w:trPrChange></w:trPr>
        <w:tc><w:tcPr><w:cnfStyle w:val="101000000000"/><w:tcW w:w="2000" w:type="dxa"/>
          <w:tcPrChange w:id="9" w:author="Ann" w:date="2024-01-01T00:00:00Z"><w:tcPr><w:tcW w:w="1000"/></w:tcPr></w:tcPrChange>
          </w:tcPr><w:p/></w:tc>
        <w:tc><w:tcPr><w:tcPrChange w:id="10" w:author="Cy"/></w:tcPr><w:p/></w:tc></w:tr>
      <w:tr><w:trPr><w:trPrChange w:id="11" w:author="Cy"/></w:trPr><w:tc><w:p/></w:tc></w:tr></w:tbl>)");
  const Table& t = table_at(d, 0);
  EXPECT_EQ(t.props.style, "LightList");
  EXPECT_EQ(t.props.width_pct, 100.0f);
  EXPECT_EQ(t.props.look, (doc::TableLook{true, false, true, true, false, false}));
  ASSERT_TRUE(t.props.fmt_change);
  // The earlier state is a record of its own, so "Plain" must not replace the current "LightList".
  EXPECT_EQ(t.props.fmt_change->old->style, "Plain");
  EXPECT_EQ(t.props.fmt_change->old->align, doc::Align::Right);

  ASSERT_EQ(t.rows.size(), 2u);
  const doc::RowProps& r0 = t.rows[0].props;
  EXPECT_TRUE(r0.header);
  ASSERT_TRUE(r0.fmt_change);
  EXPECT_TRUE(r0.fmt_change->old->cant_split);
  // The earlier state is a full record, not a difference: the current row repeats as a header, but
  // the inner `w:trPr` does not say so.
  EXPECT_FALSE(r0.fmt_change->old->header);
  ASSERT_TRUE(t.rows[1].props.fmt_change);
  // A change without inner properties still counts as a change, one from the default state.
  EXPECT_EQ(*t.rows[1].props.fmt_change->old, doc::RowProps{});

  const doc::CellProps& c0 = t.rows[0].cells[0].props;
  EXPECT_EQ(c0.width, 100.0f);
  ASSERT_TRUE(c0.fmt_change);
  // 1000 / 20 = 50 before the change against 2000 / 20 = 100 now.
  EXPECT_EQ(c0.fmt_change->old->width, 50.0f);
  EXPECT_EQ(c0.fmt_change->old->span, 1u);
  // Without earlier cell properties the earlier state is the empty record.
  const doc::CellProps& c1 = t.rows[0].cells[1].props;
  ASSERT_TRUE(c1.fmt_change);
  EXPECT_EQ(*c1.fmt_change->old, doc::CellProps{});
  EXPECT_EQ(c1.span, 1u);

  // The same author and date make one revision.
  EXPECT_EQ(t.props.fmt_change->rev, c0.fmt_change->rev);
  // `rev` is an index into the document's revisions, so its range is asserted before it is used.
  ASSERT_LT(r0.fmt_change->rev, d.revisions.size());
  EXPECT_EQ(d.revisions[r0.fmt_change->rev].kind, doc::RevisionKind::Format);
  EXPECT_EQ(d.revisions[r0.fmt_change->rev].author, "Ben");
  EXPECT_EQ(d.revisions[t.props.fmt_change->rev].date, "2024-01-01T00:00:00Z");
  // A change of a cell and one of a row, both by Cy and both undated, share one revision: a
  // missing date compares equal to a missing date.
  EXPECT_EQ(c1.fmt_change->rev, t.rows[1].props.fmt_change->rev);
}

// ---------------------------------------------------------------- nesting and controls

// `levels` tables, each in the only cell of the one before, the innermost
// holding the text "deep".
// With `controls`, each table stands in a block-level content control.
std::string nested(int levels, bool controls = false) {
  // The control closes after its table, so `close` has to stand behind the table's end tags below.
  const std::string open = controls ? "<w:sdt><w:sdtContent>" : "", close = controls ? "</w:sdtContent></w:sdt>" : "";
  std::string xml;
  // Opens the tables from outside in and leaves each cell open, so that the next table lands
  // behind the label "L0", "L1" and so on. The labels tell later at which level the reader stopped
  // nesting.
  for (int i = 0; i < levels; ++i)
    xml += open + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>L" + std::to_string(i) + "</w:t></w:r></w:p>";
  xml += "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  for (int i = 0; i < levels; ++i) xml += "</w:tc></w:tr></w:tbl>" + close;
  return xml;
}

// Follows the first table of a block list into its first cell until no table is left, and counts
// the steps. `innermost` is set to the last list reached, or to `body` itself when it has no
// table; it points into the document, which must outlive it.
int table_levels(const doc::BlockList& body, const doc::BlockList** innermost) {
  const doc::BlockList* blocks = &body;
  int tables = 0;
  while (true) {
    const Table* t = nullptr;
    for (const auto& b : *blocks)
      if (!t) t = b->table();
    if (!t || t->rows.empty() || t->rows[0].cells.empty()) break;
    ++tables;
    blocks = &t->rows[0].cells[0].blocks;
  }
  *innermost = blocks;
  return tables;
}

TEST(ReadTable, TablesNestTwentyFourLevels) {
  // One document exactly at the limit, one just past it and one well past it.
  for (const int levels : {24, 25, 30}) {
    const doc::Document d = table_read_body(nested(levels));
    const doc::BlockList* blocks = nullptr;
    // The count stays at 24 however deep the input goes; the rest is not lost but becomes text.
    EXPECT_EQ(table_levels(d.body, &blocks), 24) << levels;
    // Below the limit a table becomes one paragraph of its text.
    ASSERT_EQ(blocks->size(), 2u);
    const std::string text = (*blocks)[1]->para()->plain_text();
    if (levels == 24) {
      // At the limit nothing is flattened: the innermost cell holds its label and the paragraph
      // "deep".
      EXPECT_EQ(text, "deep");
    } else {
      // Labels count from 0, so "L24" belongs to the 25th table. The text runs from there to
      // "deep", which shows that the flattened tables keep their inner text too.
      EXPECT_TRUE(text.starts_with("L24")) << text;
      EXPECT_TRUE(text.ends_with("deep")) << text;
    }
  }
  // A content control around each table counts one level more: the 20th
  // table is the first that becomes a paragraph.
  const doc::Document d = table_read_body(nested(30, true));
  const doc::BlockList* blocks = nullptr;
  // 19 tables remain, labelled L0 to L18, which is why the flattened text below begins with "L19".
  EXPECT_EQ(table_levels(d.body, &blocks), 19);
  ASSERT_EQ(blocks->size(), 2u);
  EXPECT_TRUE((*blocks)[1]->para()->plain_text().starts_with("L19"));
}

TEST(ReadTable, MarkersBeforeATableGoIntoItsFirstCell) {
  const doc::Document d = table_read_body(R"(<w:bookmarkStart w:id="0" w:name="here"/><w:tbl><w:tr>
      <w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:bookmarkEnd w:id="0"/>)");
  const Table& t = table_at(d, 0);
  // The table has a single cell with a single paragraph, so this is both the first paragraph,
  // which takes the start marker, and the last one, which takes the end.
  const doc::Paragraph& p = *t.rows[0].cells[0].blocks[0]->para();
  ASSERT_EQ(p.objects.size(), 2u);
  EXPECT_TRUE(p.objects[0].is<doc::InlineObject::BookmarkStart>());
  // The end after the table lands in the last paragraph of its last cell.
  EXPECT_TRUE(p.objects[1].is<doc::InlineObject::BookmarkEnd>());
}

TEST(ReadTable, ContentControlsAroundRowsAndCells) {
  const doc::Document d = table_read_body(R"(<w:tbl>
      <w:sdt><w:sdtPr><w:tag w:val="rows"/></w:sdtPr><w:sdtContent>
        <w:sdt><w:sdtPr><w:tag w:val="inner"/></w:sdtPr><w:sdtContent>
          <w:tr><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p/></w:tc></w:tr>
        </w:sdtContent></w:sdt></w:sdtContent></w:sdt>
      <w:sdt><w:sdtPr><w:tag w:val="empty"/></w:sdtPr><w:sdtContent/></w:sdt>
      <w:sdt><w:sdtPr><w:tag w:val="no content"/></w:sdtPr><w:tr><w:tc><w:p/></w:tc></w:tr></w:sdt>
      <w:customXml w:element="x"><w:tr>
        <w:sdt><w:sdtPr><w:tag w:val="cell"/></w:sdtPr><w:sdtEndPr><w:rPr><w:b/></w:rPr></w:sdtEndPr>
          <w:sdtContent><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc></w:sdtContent></w:sdt>
        <w:customXml w:element="y"><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:customXml>
      </w:tr></w:customXml></w:tbl>)");
  const Table& t = table_at(d, 0);
  // Two rows from the nested controls and one from the custom XML element, whose wrapper leaves no
  // trace.
  ASSERT_EQ(t.rows.size(), 3u);
  // Controls are listed from the outermost to the innermost.
  ASSERT_EQ(t.rows[0].controls.open.size(), 2u);
  EXPECT_EQ(t.rows[0].controls.open[0].tag, "rows");
  EXPECT_EQ(t.rows[0].controls.open[1].tag, "inner");
  EXPECT_EQ(t.rows[0].controls.close, 0u);
  EXPECT_TRUE(t.rows[1].controls.open.empty());
  // A row states which controls open before it and how many close after it. The two opened at the
  // first row close here, so openings and closings balance over the table.
  EXPECT_EQ(t.rows[1].controls.close, 2u);
  // The empty control is dropped; the one without content is skipped whole.
  EXPECT_TRUE(t.rows[2].controls.is_empty());
  ASSERT_EQ(t.rows[2].cells.size(), 2u);
  const doc::ControlWrap& cw = t.rows[2].cells[0].controls;
  ASSERT_EQ(cw.open.size(), 1u);
  EXPECT_EQ(cw.open[0].tag, "cell");
  // The end properties are kept as XML text, not interpreted.
  EXPECT_NE(cw.open[0].end_pr_xml.find("w:b"), std::string::npos);
  // Opened and closed at the same cell, as the control holds just that one.
  EXPECT_EQ(cw.close, 1u);
  EXPECT_EQ(cell_text(t.rows[2].cells[1]), "b");
  EXPECT_TRUE(t.rows[2].cells[1].controls.is_empty());
}

TEST(ReadTable, CollectSearchesEightLevels) {
  // Rows wrapped in 8 custom XML elements are found; in 9 they are not.
  const auto wrapped = [](int levels) {
    std::string xml = "<w:tbl>";
    for (int i = 0; i < levels; ++i) xml += "<w:customXml>";
    xml += "<w:tr><w:tc><w:p/></w:tc></w:tr>";
    for (int i = 0; i < levels; ++i) xml += "</w:customXml>";
    return test::wml(xml + "</w:tbl>");
  };
  for (const auto& [levels, found] : {std::pair{8, 1u}, std::pair{9, 0u}}) {
    std::vector<story::Collected> out;
    std::vector<doc::ContentControl> open;
    // Called directly with a starting depth of 0, because the depth limit shows most plainly in
    // what is collected. The two cases sit on either side of the limit, so a shift by one fails.
    story::collect(wrapped(levels), "w:tr", out, open, 0);
    EXPECT_EQ(out.size(), found) << levels;
  }
}

// ---------------------------------------------------------------- a Word-like package

TEST(ReadTable, WordLikePackage) {
  test::LogCapture log;
  auto d = read(test::read_file(test::data_path("tables.docx")));
  ASSERT_TRUE(d) << d.error().to_string();
  // A clean fixture must be read without a single message; a new warning in the reader shows up
  // here.
  EXPECT_TRUE(log.messages().empty());
  ASSERT_EQ(d->body.size(), 4u);
  const Table& t = table_at(*d, 1);
  EXPECT_EQ(t.props.style, "TableGrid");
  EXPECT_EQ(t.props.width_pct, 100.0f);
  EXPECT_EQ(t.grid, (std::vector<float>{144, 108, 108}));
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_TRUE(t.rows[0].props.header);
  ASSERT_EQ(t.rows[0].cells.size(), 3u);
  EXPECT_EQ(cell_text(t.rows[0].cells[0]), "Region");
  EXPECT_EQ(t.rows[0].cells[0].props.shading, doc::Rgb(0xD9, 0xE2, 0xF3));
  EXPECT_EQ(t.rows[1].cells[0].props.vmerge, doc::VMerge::Restart);
  EXPECT_EQ(t.rows[2].cells[0].props.vmerge, doc::VMerge::Continue);
  // Two cells fill the three grid columns: a span of 2 and one plain cell.
  ASSERT_EQ(t.rows[3].cells.size(), 2u);
  EXPECT_EQ(t.rows[3].cells[0].props.span, 2u);
  EXPECT_EQ(cell_text(t.rows[3].cells[0]), "Total");
  // The nested table in the last cell.
  const doc::BlockList& last = t.rows[3].cells[1].blocks;
  // The nested table stands between two other blocks of the cell, hence index 1 below.
  ASSERT_EQ(last.size(), 3u);
  ASSERT_TRUE(last[1]->table());
  EXPECT_EQ(cell_text(last[1]->table()->rows[0].cells[1]), "net");
  // The floating table after it.
  const Table& f = table_at(*d, 2);
  ASSERT_TRUE(f.props.float_);
  EXPECT_EQ(f.props.float_->v_rel, doc::Anchor::Paragraph);
  EXPECT_EQ(f.props.float_->h_align, doc::FloatAlign::End);
  EXPECT_EQ(f.props.caption, "Notes");
}

// Cells marked inserted or deleted under tracking are read as they stand,
// their text with its own marks; the marks on the cells are said to be left
// out, once for the file.
TEST(ReadTable, TrackedCellInsertionsAndDeletionsAreSaidToBeLeftOut) {
  // An empty mark still writes an empty `w:tcPr`, so the plain and the marked cells differ in the
  // mark alone.
  const auto cell = [](std::string_view mark, std::string_view text) {
    return "<w:tc><w:tcPr>" + std::string(mark) + "</w:tcPr><w:p><w:r><w:t>" + std::string(text) +
           "</w:t></w:r></w:p></w:tc>";
  };
  const std::string del = R"(<w:cellDel w:id="1" w:author="Bob" w:date="2024-01-01T00:00:00Z"/>)";
  const std::string ins = R"(<w:cellIns w:id="2" w:author="Bob" w:date="2024-01-01T00:00:00Z"/>)";
  struct Case {
    const char* name;
    std::string rows;
    bool said;
  };
  // The first case marks two cells in different rows and still expects one warning, which checks
  // "once for the file". The plain case makes sure that the warning does not come with just any
  // table.
  const Case cases[] = {
      {"deleted cells", "<w:tr>" + cell("", "a") + cell(del, "b") + "</w:tr><w:tr>" + cell("", "c") + cell(del, "d") +
                            "</w:tr>",
       true},
      {"an inserted cell", "<w:tr>" + cell(ins, "a") + cell("", "b") + "</w:tr>", true},
      {"plain cells", "<w:tr>" + cell("", "a") + cell("", "b") + "</w:tr>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = test::package_of(
        {{"_rels/.rels", test::ROOT_RELS},
         {"word/document.xml", table_document_xml("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol "
                                                  "w:w=\"2000\"/></w:tblGrid>" +
                                                  c.rows + "</w:tbl><w:p/>")},
         {"word/_rels/document.xml.rels", test::rels({})}});
    ReadReport report;
    // Reads without a password; this call is used instead of `read` because it fills a report with
    // the warnings.
    auto d = read_with_password(bytes, std::nullopt, &report);
    ASSERT_TRUE(d) << d.error().to_string();
    const Table& t = table_at(*d, 0);
    // Marked cells stay in the row, deleted ones included.
    EXPECT_EQ(t.rows.front().cells.size(), 2u);
    const auto said = std::count_if(report.warnings.begin(), report.warnings.end(), [](const std::string& w) {
      // Matches a fixed piece of the warning, so rewording that message in the reader means
      // changing it here too.
      return w.find("(w:cellIns, w:cellDel, w:cellMerge) are read as they stand") != std::string::npos;
    });
    // An exact count: a second copy of the warning fails just as a missing one does. The printed
    // list shows what was reported instead.
    EXPECT_EQ(said, c.said ? 1 : 0) << ::testing::PrintToString(report.warnings);
  }
}

}  // namespace
}  // namespace brivel::docx::read
