// Reading a body of generated tables into the model: `tables` tables of 20
// rows by 5 cells, each with table, row and cell properties, a horizontal
// and a vertical merge, and a nested table in every fifth row. Bytes per
// second are those of document.xml, items per second cells read.

#include "doc/document/document.h"
#include "doc/table/table.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int ROWS = 20;
constexpr int COLS = 5;

// Both arguments are pasted into the markup unescaped, so `text` must hold no XML specials and
// `props` must be whole elements that may stand between the width and the shading.
std::string cell(const std::string& text, const std::string& props) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"1800\" w:type=\"dxa\"/>" + props +
         "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F2F2F2\"/></w:tcPr><w:p><w:r><w:t>" + text +
         "</w:t></w:r></w:p></w:tc>";
}

// `index` reaches only the cell texts, such as T3R0C2, so the tables differ in text but not in
// structure.
std::string table_xml(int index) {
  std::string t = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/>"
                  "<w:tblCellMar><w:left w:w=\"108\"/><w:right w:w=\"108\"/></w:tblCellMar>"
                  "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
  for (int c = 0; c < COLS; ++c) t += "<w:gridCol w:w=\"1800\"/>";
  t += "</w:tblGrid>";
  for (int r = 0; r < ROWS; ++r) {
    t += "<w:tr><w:trPr><w:trHeight w:val=\"360\"/>" + std::string(r == 0 ? "<w:tblHeader/>" : "") + "</w:trPr>";
    for (int c = 0; c < COLS; ++c) {
      const std::string text = "T" + std::to_string(index) + "R" + std::to_string(r) + "C" + std::to_string(c);
      std::string props;
      // The first column restarts its merge at rows 0, 4, 8, 12 and 16 and continues it between
      // them, giving five merged blocks of four rows.
      if (c == 0) props = r % 4 == 0 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
      if (c == 3 && r % 2 == 1) props = "<w:hMerge/>";
      // Rows 4, 9, 14 and 19 end in a cell holding a one-row table. The empty paragraph after it
      // is needed because a cell's content must end with a paragraph.
      if (c == COLS - 1 && r % 5 == 4) {
        t += "<w:tc><w:tcPr><w:tcW w:w=\"1800\"/></w:tcPr><w:tbl><w:tr>" + cell("in", "") + cell("side", "") +
             "</w:tr></w:tbl><w:p/></w:tc>";
        // The nesting cell has taken the last column's place, so the row still has five cells.
        continue;
      }
      t += cell(text, props);
    }
    t += "</w:tr>";
  }
  return t + "</w:tbl>";
}

std::pair<std::vector<uint8_t>, size_t> tables_package(int tables) {
  const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  std::string body;
  // The paragraph before each table keeps neighbouring tables from standing directly next to each
  // other.
  for (int i = 0; i < tables; ++i) body += "<w:p><w:r><w:t>Table " + std::to_string(i) + "</w:t></w:r></w:p>" + table_xml(i);
  const std::string document = "<w:document" + ns + "><w:body>" + body + "<w:p/><w:sectPr/></w:body></w:document>";
  std::vector<brivel::docx::package::Entry> entries;
  entries.emplace_back("word/document.xml", std::vector<uint8_t>(document.begin(), document.end()));
  // The size returned is that of the uncompressed document.xml, not of the ZIP.
  return {*brivel::docx::package::zip_entries(entries), document.size()};
}

void BM_ReadTables(benchmark::State& state) {
  const auto [bytes, document_size] = tables_package(static_cast<int>(state.range(0)));
  size_t cells = 0;
  for (auto _ : state) {
    auto doc = brivel::docx::read::read(bytes);
    // Reset on each pass, so the count is that of one read and not a running sum.
    cells = 0;
    // Only tables directly in the body are walked, so the cells of nested tables are not counted.
    if (doc)
      for (const auto& b : doc->body)
        if (const auto* t = b->table())
          for (const auto& row : t->rows) cells += row.cells.size();
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cells));
  state.counters["document_mb"] = static_cast<double>(document_size) / 1e6;
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ReadTables)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
