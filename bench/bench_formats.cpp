// The text formats on a generated document of about `pages` pages: 20
// paragraphs a page with mixed run formats, a bulleted and a numbered list
// of three levels every page, a 4 × 3 table every other page and a 64 × 64
// PNG picture every fifth page. Measured: the document's flow, a document
// from that flow, and the HTML and plain-text exports (flow included).
//
// Reading workbooks as merge data: a generated XLSX of shared strings,
// numbers, dates and booleans read into rows of cell texts (BM_ReadXlsx).
#include "doc_generator.h"

#include "docx/zip/zip_writer.h"
#include "formats/html/html_writer.h"
#include "formats/model/from_doc.h"
#include "formats/model/to_doc.h"
#include "formats/sheet/sheet.h"
#include "formats/txt.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench;
namespace model = brivel::formats::model;

constexpr size_t PARAS_PER_PAGE = 20;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_u32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGB PNG of pseudo-random pixels (so it does not compress away), a
// few tens of kilobytes like a small photograph.
std::vector<uint8_t> picture(uint32_t seed) {
  constexpr uint32_t SIDE = 64;
  std::vector<uint8_t> raw;
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < SIDE; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < SIDE * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      raw.push_back(static_cast<uint8_t>(state >> 24));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(size);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, SIDE);
  put_u32(header, SIDE);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

Document build_formats_document(size_t pages) {
  Document d = build_document(pages * PARAS_PER_PAGE);
  const uint32_t bullets = d.numbering.add_list(ListKind::Bullet);
  const uint32_t numbers = d.numbering.add_list(ListKind::Number);
  BlockList body;
  size_t page = 0;
  for (size_t k = 0; k < d.body.size(); ++k) {
    body.push_back(d.body[k]);
    if (k % PARAS_PER_PAGE != 0) continue;
    for (size_t item = 0; item < 6; ++item) {
      Paragraph p = formatted_para(k + item);
      p.props.make_mut().style = "ListParagraph";
      p.props.make_mut().numbering = NumRef{item < 3 ? bullets : numbers, static_cast<uint8_t>(item % 3)};
      body.push_back(para_block(std::move(p)));
    }
    if (page % 2 == 0) body.push_back(make_block(Block(make_table(k))));
    if (page % 5 == 0) {
      Paragraph p = Paragraph::with_text("Figure ", CharProps{});
      obj::Image image;
      image.media = d.add_media(picture(static_cast<uint32_t>(page)), "png");
      image.w = 144;
      image.h = 144;
      image.alt = "figure";
      (void)p.insert_object(p.text.size(), InlineObject(std::move(image)), CharPropsRef());
      body.push_back(para_block(std::move(p)));
    }
    ++page;
  }
  d.body = std::move(body);
  return d;
}

void BM_FromDoc(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    model::Flow flow = model::from_doc(d);
    benchmark::DoNotOptimize(flow);
  }
  state.SetItemsProcessed(static_cast<int64_t>(d.body.size()) * state.iterations());
}

void BM_ToDoc(benchmark::State& state) {
  const model::Flow flow = model::from_doc(build_formats_document(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    Document d = model::to_doc(flow);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(static_cast<int64_t>(flow.blocks.size()) * state.iterations());
}

void BM_ExportHtml(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = brivel::formats::html::export_doc(d);
    bytes = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_ExportText(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> text = brivel::formats::txt::export_doc(d);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

BENCHMARK(BM_FromDoc)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDoc)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHtml)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// Workbooks.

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

// ODT: LibreOffice's ODT of a 480-page report (bench/make_odt_fixture.py
// makes it; the path in BRIVEL_BENCH_ODT, by default
// /tmp/brivel-bench-480.odt) read into a document, and the generated
// document above written as ODT.
#include "formats/odt/odt.h"

#include <fstream>
#include <iterator>

namespace {

void BM_ReadOdt(benchmark::State& state) {
  const char* env = std::getenv("BRIVEL_BENCH_ODT");
  const std::string path = env ? env : "/tmp/brivel-bench-480.odt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError(("no file at " + path + " (bench/make_odt_fixture.py makes it)").c_str());
    return;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t blocks = 0;
  for (auto _ : state) {
    auto document = brivel::formats::odt::import(bytes);
    if (!document) std::abort();
    blocks = document->body.size();
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ReadOdt)->Unit(benchmark::kMillisecond);

void BM_ExportOdt(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto written = brivel::formats::odt::export_doc(d);
    if (!written) std::abort();
    bytes = written->size();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ExportOdt)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

// LaTeX: the export of the generated document (flow included) and the
// reading of LaTeX math into linear text, over formulas of the kinds
// articles hold (fractions, scripts, roots, sums, limits, environments).
#include "formats/latex/latex_math.h"
#include "formats/latex/latex_writer.h"

#include <array>

namespace {

void BM_ExportLatex(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string source = brivel::formats::latex::export_doc(d);
    bytes = source.size();
    benchmark::DoNotOptimize(source);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ExportLatex)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

std::vector<std::string> formulas(size_t count) {
  static constexpr std::array<std::string_view, 8> SHAPES = {
      "\\frac{a+b}{#}",
      "x^{n+#} + y_{i#}",
      "\\sum_{i=1}^{#} i^2 = \\frac{n(n+1)(2n+1)}{6}",
      "\\sqrt[3]{x#} \\le \\alpha\\beta",
      "\\lim_{x\\to 0} \\frac{\\sin x}{x} = #",
      "\\begin{pmatrix} a & b \\\\ c & # \\end{pmatrix}",
      "\\left( \\int_0^\\infty e^{-#t} \\, dt \\right)",
      "\\text{if } \\overline{ab} \\neq \\binom{n}{#} % note",
  };
  std::vector<std::string> out;
  out.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    std::string formula(SHAPES[k % SHAPES.size()]);
    formula.replace(formula.find('#'), 1, std::to_string(k));
    out.push_back(std::move(formula));
  }
  return out;
}

void BM_LatexToLinear(benchmark::State& state) {
  const std::vector<std::string> sources = formulas(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& source : sources) total += brivel::formats::latex::latex_to_linear(source).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(sources.size()) * state.iterations());
}
BENCHMARK(BM_LatexToLinear)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

// Reading Markdown: a list nested one level deeper at every line, its
// indentation growing with the square of the lines; the items past the
// reader's nesting limit are kept as one plain paragraph.

#include "formats/markdown/markdown_reader.h"

namespace {

void BM_ReadMarkdownNestedList(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += std::string(static_cast<size_t>(i) * 2, ' ') + "- item\n";
  for (auto _ : state) {
    auto flow = brivel::formats::markdown::parse(text);
    benchmark::DoNotOptimize(flow);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadMarkdownNestedList)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

// Reading HTML: the page the writer makes of the generated document (about
// 2 MB at 480 pages, pictures inline) read back into a document.

#include "formats/html/html_reader.h"

namespace {

void BM_ReadHtml(benchmark::State& state) {
  const std::string page = brivel::formats::html::export_doc(build_formats_document(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    Document d = brivel::formats::html::import(page);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(page.size()) * state.iterations());
  state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_ReadHtml)->Arg(100)->Arg(480)->Unit(benchmark::kMillisecond);

}  // namespace

// RTF: reading LibreOffice's RTF of the 480-page report of
// make_docbin_fixture.py (made by bench/make_rtf_fixture.py; the path in
// BRIVEL_BENCH_RTF, by default /tmp/brivel-bench-480.rtf; skipped when it
// is missing) into a document; reading our own RTF of the generated
// document at two sizes; and the export of that document.
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_writer.h"

#include <fstream>
#include <iterator>

namespace {

void read_rtf(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    auto document = brivel::formats::rtf::import(bytes);
    if (!document) {
      state.SkipWithError(document.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(document->body.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ReadRtf(benchmark::State& state) {
  const char* env = std::getenv("BRIVEL_BENCH_RTF");
  const std::string path = env ? env : "/tmp/brivel-bench-480.rtf";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError(("no file at " + path + " (bench/make_rtf_fixture.py makes it)").c_str());
    return;
  }
  read_rtf(state, bytes);
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_ReadRtfOwn(benchmark::State& state) {
  read_rtf(state, brivel::formats::rtf::export_doc(build_formats_document(static_cast<size_t>(state.range(0)))));
}
BENCHMARK(BM_ReadRtfOwn)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ExportRtf(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = brivel::formats::rtf::export_doc(d);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ExportRtf)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

// LaTeX reading: pandoc's standalone LaTeX of a 480-page report
// (bench/make_latex_fixture.py makes it, about 1.5 MB; the path in
// BRIVEL_BENCH_LATEX, by default /tmp/brivel-bench-480.tex) read into a
// document.
#include "formats/latex/latex_reader.h"

namespace {

void BM_ReadLatex(benchmark::State& state) {
  const char* env = std::getenv("BRIVEL_BENCH_LATEX");
  const std::string path = env ? env : "/tmp/brivel-bench-480.tex";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    state.SkipWithError(("no file at " + path + " (bench/make_latex_fixture.py makes it)").c_str());
    return;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t blocks = 0;
  for (auto _ : state) {
    auto document = brivel::formats::latex::import(bytes);
    blocks = document.body.size();
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ReadLatex)->Unit(benchmark::kMillisecond);

}  // namespace

// Markdown: the writer's text of the generated document (pictures as their
// names only) read back into a document, and the export itself.
#include "formats/markdown/markdown_reader.h"
#include "formats/markdown/markdown_writer.h"

namespace {

void BM_ReadMarkdown(benchmark::State& state) {
  const std::string text =
      brivel::formats::markdown::export_doc(build_formats_document(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    Document d = brivel::formats::markdown::import(text);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadMarkdown)->Arg(100)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_ExportMarkdown(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = brivel::formats::markdown::export_doc(d);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ExportMarkdown)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
