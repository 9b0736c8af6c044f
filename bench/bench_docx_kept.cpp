// Kept objects through the DOCX writer: a package with 200 charts, each
// chart part with its own embedded workbook (30 KB that do not compress),
// read and written again, against the floor of that work: copying the same
// chart and workbook parts into a new ZIP archive. Target: the rewrite's
// write takes at most twice the copy (compare BM_WriteKeptCharts with
// BM_CopyKeptParts); BM_RewriteKeptCharts adds the read for reference.
#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace brivel;

// CHARTS sizes the package and also sets the guard in BM_WriteKeptCharts, so both move together
// when it changes.
constexpr size_t CHARTS = 200;
constexpr size_t WORKBOOK_BYTES = 30 * 1000;
// Ends in a slash so that a relationship type is made by appending its last word, as in REL +
// "chart". Where the same text serves as the r: namespace the slash must go, hence the substr
// calls that drop one character.
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string CHART_NS = "http://schemas.openxmlformats.org/drawingml/2006/chart";

std::vector<uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Fills the book from a 32-bit xorshift, whose output has no repeats for deflate to find. The seed
// is spread by a multiplier, so each chart gets different bytes; seed 1 starts at 2654435768. The
// added 7 also keeps seed 0 from starting at zero, a state xorshift never leaves.
std::vector<uint8_t> workbook(uint32_t seed) {
  std::vector<uint8_t> b(WORKBOOK_BYTES);
  // Only these two bytes resemble a ZIP file. The rest is noise, so the book can be carried as
  // bytes but not opened.
  b[0] = 'P', b[1] = 'K';
  uint32_t x = seed * 2654435761u + 7;
  for (size_t i = 2; i < b.size(); ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b[i] = static_cast<uint8_t>(x);
  }
  return b;
}

// Values differ from chart to chart: for k = 1 the first point is 31 and the eleventh (31 + 70) %
// 100 = 1.
std::string chart_part(size_t k) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><c:chartSpace xmlns:c=\"" + CHART_NS +
                  "\" xmlns:r=\"" + REL.substr(0, REL.size() - 1) + "\"><c:chart><c:plotArea><c:barChart><c:ser>";
  for (int v = 0; v < 40; ++v)
    s += "<c:pt idx=\"" + std::to_string(v) + "\"><c:v>" + std::to_string((k * 31 + v * 7) % 100) + "</c:v></c:pt>";
  // rId1 is looked up in the chart's own relationships part, so all the charts can use the same
  // id. It must match the Id that fixture() writes there.
  return s + "</c:ser></c:barChart></c:plotArea></c:chart><c:externalData r:id=\"rId1\"/></c:chartSpace>";
}

// `kept` holds the parts uncompressed, under the names they have inside `package`;
// BM_CopyKeptParts uses those names to fetch them again.
struct Fixture {
  std::vector<uint8_t> package;
  std::vector<docx::package::Entry> kept;
};

const Fixture& fixture() {
  // Built on the first call and shared by the benchmarks from then on. The reference stays valid
  // until the program ends, and nobody may change what it refers to.
  static const Fixture f = [] {
    Fixture out;
    std::string body, rels, types;
    std::vector<docx::package::Entry> entries;
    for (size_t k = 1; k <= CHARTS; ++k) {
      const std::string n = std::to_string(k);
      // The number n ties the pieces together: the drawing's r:id, the relationship's Id and
      // Target, the content type override and the entry's name must all agree, or the paragraph no
      // longer leads to its chart.
      body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"3000000\" cy=\"2000000\"/><wp:docPr id=\"" + n +
              "\" name=\"Chart " + n + "\"/><a:graphic><a:graphicData uri=\"" + CHART_NS + "\"><c:chart r:id=\"rId" +
              n + "\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
      rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + REL + "chart\" Target=\"charts/chart" + n + ".xml\"/>";
      types += "<Override PartName=\"/word/charts/chart" + n +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>";
      const docx::package::Entry chart{"word/charts/chart" + n + ".xml", text_bytes(chart_part(k))};
      // Targets are relative to the folder of the part that owns them: document.xml reaches
      // "charts/chart1.xml" from word/, while a chart in word/charts/ has to step up with
      // "../embeddings/book1.xlsx".
      const docx::package::Entry chart_rels{
          "word/charts/_rels/chart" + n + ".xml.rels",
          text_bytes("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" + REL + "package\" Target=\"../embeddings/book" + n +
                     ".xlsx\"/></Relationships>")};
      const docx::package::Entry book{"word/embeddings/book" + n + ".xlsx", workbook(static_cast<uint32_t>(k))};
      // Each part goes both into the package and into the list to copy, so the floor covers 3 ×
      // 200 = 600 parts.
      for (const auto* e : {&chart, &chart_rels, &book}) {
        entries.push_back(*e);
        out.kept.push_back(*e);
      }
    }
    // Written after the loop because `types`, `rels` and `body` are complete only then. One
    // Default covers the workbooks by extension, while charts share the xml extension with other
    // parts and need an Override each.
    entries.push_back({"[Content_Types].xml",
                       text_bytes("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"xlsx\" ContentType=\"application/vnd.openxmlformats-"
                                  "officedocument.spreadsheetml.sheet\"/>" + types + "</Types>")});
    entries.push_back({"_rels/.rels",
                       text_bytes("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" Type=\"" + REL +
                                  "officeDocument\" Target=\"word/document.xml\"/></Relationships>")});
    entries.push_back({"word/document.xml",
                       text_bytes("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                  "xmlns:r=\"" + REL.substr(0, REL.size() - 1) +
                                  "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:c=\"" + CHART_NS +
                                  "\"><w:body>" + body + "</w:body></w:document>")});
    entries.push_back({"word/_rels/document.xml.rels",
                       text_bytes("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                  rels + "</Relationships>")});
    out.package = *docx::package::zip_entries(entries);
    return out;
  }();
  return f;
}

// The floor: the kept parts (charts, their relationships, workbooks)
// copied out of the opened package into a new archive.
void BM_CopyKeptParts(benchmark::State& state) {
  // The fixture and the opening of the package stay outside the timing. Fetching each part,
  // copying its bytes and zipping them are inside.
  const Fixture& f = fixture();
  auto pkg = docx::Package::open(f.package);
  for (auto _ : state) {
    std::vector<docx::package::Entry> copy;
    // Reserved so that the floor does not include growing the vector.
    copy.reserve(f.kept.size());
    for (const auto& [name, bytes] : f.kept) {
      const auto part = pkg->get(name);
      copy.emplace_back(name, std::vector<uint8_t>(part->begin(), part->end()));
    }
    auto zip = docx::package::zip_entries(copy);
    benchmark::DoNotOptimize(zip);
  }
}
BENCHMARK(BM_CopyKeptParts)->Unit(benchmark::kMillisecond);

// The rewrite's write: the read document with its 200 kept charts written
// as a new package.
void BM_WriteKeptCharts(benchmark::State& state) {
  // Read once, before the loop, so that only writing is timed; each iteration writes the same
  // document.
  const auto doc = docx::read::read(fixture().package);
  // Asks for two parts per chart, 400 in all. Had the reader dropped the charts, the writer would
  // have little to do and the figure would look far too good.
  if (!doc || doc->kept_parts.size() < 2 * CHARTS) {
    state.SkipWithError("the charts were not kept");
    return;
  }
  for (auto _ : state) {
    auto out = docx::write::write_as(*doc, docx::Flavor::Document);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteKeptCharts)->Unit(benchmark::kMillisecond);

// Read and write together, for reference.
void BM_RewriteKeptCharts(benchmark::State& state) {
  // The read is repeated inside the loop, so this figure less that of BM_WriteKeptCharts is
  // roughly the cost of reading.
  for (auto _ : state) {
    auto doc = docx::read::read(fixture().package);
    auto out = docx::write::write_as(*doc, docx::Flavor::Document);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RewriteKeptCharts)->Unit(benchmark::kMillisecond);

}  // namespace
