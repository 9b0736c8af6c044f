// Reading DOCX at growing sizes, so that growth faster than the input shows:
// bodies of 10k, 100k and 1M paragraphs (about 250 bytes of XML each), text
// full of references, and paragraphs of hyperlinks each with its own
// relationship. Bytes per second are those of document.xml; "peak_mb" is
// the resident memory the read added at its peak (the process's peak is
// reset before the runs), "peak_per_xml" that over document.xml's size.
//
// The floor: a 1,000-page file turned into text, beside what no reader can
// avoid, our inflate of document.xml and a bare pass of the XML tokenizer
// over it.

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/xml/pull.h"
#include "docx/zip/zip_reader.h"
#include "story_package.h"

#include <benchmark/benchmark.h>
#ifdef BRIVEL_BENCH_EXPAT
#include <expat.h>
#endif

#include <cstdio>
#include <malloc.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace brivel;

constexpr std::string_view NS = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                                " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A package of document.xml (the body given) and its relationships.
std::vector<uint8_t> package_of(const std::string& body, const std::string& rels_body, size_t& document_size) {
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document" + std::string(NS) +
                         "><w:body>" + body + "<w:sectPr/></w:body></w:document>";
  document_size = document.size();
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                           rels_body + "</Relationships>";
  std::vector<docx::package::Entry> entries;
  entries.emplace_back("word/document.xml", std::vector<uint8_t>(document.begin(), document.end()));
  document = std::string();
  entries.emplace_back("word/_rels/document.xml.rels", std::vector<uint8_t>(rels.begin(), rels.end()));
  return *docx::package::zip_entries(entries);
}

// A line of /proc/self/status in kB.
double status_mb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, n) == 0) kb = std::strtod(line + n, nullptr);
  }
  std::fclose(f);
  return kb / 1024.0;
}

// Resets the process's peak resident size to its current one.
void reset_peak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Reads the package once per iteration, keeping the figures of the last.
void read_loop(benchmark::State& state, const std::vector<uint8_t>& bytes, size_t document_size) {
  size_t blocks = 0;
  // What building the package freed must not count as the read's.
  malloc_trim(0);
  const double before = status_mb("VmRSS:");
  reset_peak();
  for (auto _ : state) {
    auto doc = docx::read::read(bytes);
    if (!doc) return state.SkipWithError(doc.error().to_string().c_str());
    blocks = doc->body.size();
    benchmark::DoNotOptimize(doc);
    state.PauseTiming();
    doc = std::unexpected(docx::DocxError::xml("done"));
    malloc_trim(0);
    state.ResumeTiming();
  }
  const double peak = status_mb("VmHWM:") - before;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
  state.counters["document_mb"] = static_cast<double>(document_size) / 1e6;
  state.counters["peak_mb"] = peak;
  state.counters["peak_per_xml"] = peak * 1024 * 1024 / static_cast<double>(document_size);
  state.counters["blocks"] = static_cast<double>(blocks);
}

// `count` paragraphs of about 250 bytes and seven elements each.
void BM_ReadParagraphs(benchmark::State& state) {
  size_t document_size = 0;
  std::vector<uint8_t> bytes;
  {
    std::string body;
    const auto count = static_cast<size_t>(state.range(0));
    body.reserve(count * 250);
    char number[24];
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(number, sizeof number, "%07zu", i);
      body += "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">The quick brown fox jumps over the lazy "
              "dog. </w:t></w:r><w:r><w:t>Plain words ";
      body += number;
      body += " that follow the bold ones in this paragraph, and a few more of them.</w:t></w:r></w:p>";
    }
    bytes = package_of(body, "", document_size);
  }
  read_loop(state, bytes, document_size);
}
BENCHMARK(BM_ReadParagraphs)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One paragraph of `mb` megabytes of text with a reference every 60 bytes.
void BM_ReadTextWithReferences(benchmark::State& state) {
  size_t document_size = 0;
  std::string text;
  const auto target = static_cast<size_t>(state.range(0)) << 20;
  while (text.size() < target) text += "Tom &amp; Jerry said &quot;hello&quot; to the world &lt;again&gt;. ";
  const auto bytes = package_of("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>", "", document_size);
  read_loop(state, bytes, document_size);
}
BENCHMARK(BM_ReadTextWithReferences)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// `count` hyperlinks, each with its own relationship.
void BM_ReadHyperlinks(benchmark::State& state) {
  size_t document_size = 0;
  std::string body = "<w:p>", rels;
  const auto count = static_cast<size_t>(state.range(0));
  for (size_t i = 0; i < count; ++i) {
    const std::string id = "rId" + std::to_string(i + 10);
    body += "<w:hyperlink r:id=\"" + id + "\"><w:r><w:t>l</w:t></w:r></w:hyperlink>";
    rels += "<Relationship Id=\"" + id +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
            "Target=\"https://example.com/" + std::to_string(i) + "\" TargetMode=\"External\"/>";
  }
  const auto bytes = package_of(body + "</w:p>", rels, document_size);
  read_loop(state, bytes, document_size);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ReadHyperlinks)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// document.xml of a package, inflated.
std::vector<uint8_t> inflated_document(const std::vector<uint8_t>& bytes) {
  auto archive = docx::zip::ZipReader::open(bytes);
  if (!archive) return {};
  for (size_t i = 0; i < archive->entries().size(); ++i) {
    if (archive->entries()[i].name != "word/document.xml") continue;
    const auto data = archive->locate(i);
    if (auto xml = docx::zip::ZipReader::read(*data, 1ull << 30, data->size + 1)) return std::move(*xml);
  }
  return {};
}

// The floor of a 1,000-page file: inflating document.xml and one pass of
// the tokenizer over it.
void BM_FloorInflateAndTokens(benchmark::State& state) {
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  size_t events = 0;
  for (auto _ : state) {
    const auto xml = inflated_document(bytes);
    if (xml.empty()) return state.SkipWithError("inflate failed");
    docx::xml::PullParser parser(std::string_view(reinterpret_cast<const char*>(xml.data()), xml.size()));
    for (;;) {
      const auto ev = parser.next();
      if (!ev || ev->kind == docx::xml::EventKind::Eof) break;
      ++events;
    }
  }
  benchmark::DoNotOptimize(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
}
BENCHMARK(BM_FloorInflateAndTokens)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef BRIVEL_BENCH_EXPAT
// The usual floor: inflating document.xml and a plain expat pass over it
// (handlers that only count, no namespace processing).
void BM_FloorInflateAndExpat(benchmark::State& state) {
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  size_t events = 0;
  for (auto _ : state) {
    const auto xml = inflated_document(bytes);
    if (xml.empty()) return state.SkipWithError("inflate failed");
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(
        parser, [](void* n, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(n); },
        [](void* n, const XML_Char*) { ++*static_cast<size_t*>(n); });
    XML_SetCharacterDataHandler(parser, [](void* n, const XML_Char*, int) { ++*static_cast<size_t*>(n); });
    const bool ok = XML_Parse(parser, reinterpret_cast<const char*>(xml.data()), static_cast<int>(xml.size()), 1) ==
                    XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!ok) return state.SkipWithError("expat failed");
  }
  benchmark::DoNotOptimize(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
}
BENCHMARK(BM_FloorInflateAndExpat)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

// The same file read into a document and written out as plain text.
void BM_DocxToText(benchmark::State& state) {
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  size_t text_size = 0;
  for (auto _ : state) {
    auto doc = docx::read::read(bytes);
    if (!doc) return state.SkipWithError("read failed");
    std::string out;
    doc::text_of(doc->body, out, 0);
    text_size = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
  state.counters["text_mb"] = static_cast<double>(text_size) / 1e6;
}
BENCHMARK(BM_DocxToText)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
