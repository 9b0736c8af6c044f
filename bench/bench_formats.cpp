// Reading workbooks as merge data: a generated XLSX of shared strings,
// numbers, dates and booleans read into rows of cell texts.
#include "docx/zip/zip_writer.h"
#include "formats/sheet/sheet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace sheet = brivel::formats::sheet;
namespace zip = brivel::docx::zip;

constexpr std::string_view REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void add(zip::ZipWriter& writer, std::string_view name, const std::string& text) {
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!writer.add(name, data, zip::Compression::Deflated)) std::abort();
}

std::string column(int index) { return std::string(1, static_cast<char>('A' + index)); }

// A header row and `rows` rows of ten columns: two shared strings, a date,
// a date and time, a boolean, an integer, a fraction, a large number, a
// shared string again and an inline string, written as spreadsheets write them.
std::vector<uint8_t> workbook(int rows) {
  std::string shared = "<sst>";
  for (int i = 0; i < 1000; ++i) shared += "<si><t>Name " + std::to_string(i) + "</t></si>";
  shared += "<si><t>Header</t></si></sst>";
  std::string sheet = "<worksheet><sheetData><row r=\"1\">";
  for (int c = 0; c < 10; ++c) sheet += "<c r=\"" + column(c) + "1\" t=\"s\"><v>1000</v></c>";
  sheet += "</row>";
  for (int r = 2; r <= rows + 1; ++r) {
    const std::string n = std::to_string(r);
    sheet += "<row r=\"" + n + "\">";
    sheet += "<c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 1000) + "</v></c>";
    sheet += "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string((r * 7) % 1000) + "</v></c>";
    sheet += "<c r=\"C" + n + "\" s=\"1\"><v>" + std::to_string(30000 + r % 20000) + "</v></c>";
    sheet += "<c r=\"D" + n + "\" s=\"2\"><v>" + std::to_string(45000 + r % 1000) + ".604166666666664</v></c>";
    sheet += "<c r=\"E" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
    sheet += "<c r=\"F" + n + "\"><v>" + n + "</v></c>";
    sheet += "<c r=\"G" + n + "\"><v>0.3333333333333333</v></c>";
    sheet += "<c r=\"H" + n + "\"><v>1.2345678901234568E+17</v></c>";
    sheet += "<c r=\"I" + n + "\" t=\"s\"><v>" + std::to_string((r * 13) % 1000) + "</v></c>";
    sheet += "<c r=\"J" + n + "\" t=\"inlineStr\"><is><t>note " + n + "</t></is></c>";
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";
  zip::ZipWriter writer;
  add(writer, "_rels/.rels",
      "<Relationships><Relationship Id=\"r\" Type=\"" + std::string(REL_NS) +
          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  add(writer, "xl/workbook.xml",
      "<workbook xmlns:r=\"" + std::string(REL_NS) + "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>"
                                                      "</sheets></workbook>");
  add(writer, "xl/_rels/workbook.xml.rels",
      "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(REL_NS) +
          "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + std::string(REL_NS) +
          "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + std::string(REL_NS) +
          "/styles\" Target=\"styles.xml\"/></Relationships>");
  add(writer, "xl/sharedStrings.xml", shared);
  add(writer, "xl/styles.xml", styles);
  add(writer, "xl/worksheets/sheet1.xml", sheet);
  return std::move(writer).finish();
}

// Rows of data after the header: 10,000 and 100,000. The workbook of
// 100,001 rows passes the reader's limit, which keeps its first 100,000.
void BM_ReadXlsx(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  const std::vector<uint8_t> bytes = workbook(rows);
  const size_t kept = std::min<size_t>(static_cast<size_t>(rows) + 1, sheet::MAX_ROWS);
  for (auto _ : state) {
    auto read = sheet::read_rows(bytes, sheet::SheetChoice::by_index(0));
    if (!read || read->rows.size() != kept) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kept) * 10);
  state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadXlsx)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
