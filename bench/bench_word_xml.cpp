// Word XML files: unpacking and reading Flat OPC files, and converting and
// reading Word 2003 XML documents.

#include "doc_generator.h"

#include "doc/document/document.h"
#include "docx/flat/flat.h"
#include "docx/wordml2003/wordml2003.h"

#include <benchmark/benchmark.h>

#include <map>
#include <span>
#include <string>

namespace {

using namespace brivel;

// About twelve paragraphs a page.
constexpr size_t PARAS_PER_PAGE = 12;

// The span only borrows the string's bytes, so the string must outlive every use of it. The
// benchmarks pass strings kept in the static maps below, which live until the process ends.
std::span<const uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A Flat OPC file of about `mb` megabytes: the benchmark document, sized
// by its paragraphs, written by our writer.
const std::string& flat_file(size_t mb) {
  // Files are kept by size for the whole process, so a benchmark that the library calls again
  // while settling its iteration count does not rebuild them. Adding to a std::map leaves its
  // other elements in place, so references handed out earlier stay valid.
  static std::map<size_t, std::string> built;
  auto it = built.find(mb);
  if (it != built.end()) return it->second;
  // About 390 bytes of Flat OPC per paragraph.
  const doc::Document d = bench::build_document(mb * 1'000'000 / 390);
  // For 2 MB the division asks for 5,128 paragraphs, for 20 MB 51,282. The size is therefore an
  // estimate, and the file_mb counter gives the real one.
  return built.emplace(mb, *docx::flat::write(d)).first->second;
}

// Times unpacking alone. Set against BM_ReadFlat for the same argument, it shows how much of a
// read goes on the package and how much on the reader. The file is fetched before the loop, so
// building it is not timed, but freeing each result is.
void BM_FlatUnpack(benchmark::State& state) {
  const std::string& file = flat_file(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto package = docx::flat::unpack(span_of(file));
    benchmark::DoNotOptimize(package);
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size()) * state.iterations());
  // Decimal megabytes, the same unit that flat_file takes.
  state.counters["file_mb"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_FlatUnpack)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

// The whole read: unpacking and the DOCX reader.
void BM_ReadFlat(benchmark::State& state) {
  const std::string& file = flat_file(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The same call reads the Word 2003 files further down; it gets only the bytes, with nothing
    // to say which format they are in.
    auto document = docx::read_xml(span_of(file));
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size()) * state.iterations());
  state.counters["file_mb"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReadFlat)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

// A Word 2003 XML document of `pages` pages: a heading and a list on each
// page, a footnote and a comment on each page, a table every 25 pages,
// one header and footer.
const std::string& word2003_file(size_t pages) {
  static std::map<size_t, std::string> built;
  auto it = built.find(pages);
  if (it != built.end()) return it->second;
  // The list takes two steps to resolve: a paragraph names w:ilfo 1, the w:list with that number
  // points to w:listDef 0, and the level's format is there. Change these numbers together.
  std::string x = R"(<?xml version="1.0"?><w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" )"
                  R"(xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint" )"
                  R"(xmlns:aml="http://schemas.microsoft.com/aml/2001/core">)"
                  R"(<w:lists><w:listDef w:listDefId="0"><w:plt w:val="HybridMultilevel"/><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
                  R"(<w:nfc w:val="0"/><w:lvlText w:val="%1."/></w:lvl></w:listDef><w:list w:ilfo="1"><w:ilst w:val="0"/></w:list></w:lists>)"
                  R"(<w:styles><w:style w:type="paragraph" w:default="on" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                  R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:rPr><w:b/></w:rPr></w:style></w:styles>)"
                  R"(<w:body><wx:sect>)";
  // Runs on across pages instead of restarting, so each call of bench::sentence gets a new number
  // and no body text repeats.
  size_t k = 0;
  for (size_t page = 0; page < pages; ++page) {
    x += R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Page )" + std::to_string(page) + "</w:t></w:r></w:p>";
    // Eleven paragraphs and the heading make the twelve of a page; 50 pages give 600, not counting
    // notes, comments and table cells.
    for (size_t p = 0; p < PARAS_PER_PAGE - 1; ++p, ++k) {
      x += "<w:p>";
      // Every page names the same w:ilfo, so the list items of all pages belong to one list.
      if (p < 3) x += R"(<w:pPr><w:listPr><w:ilvl w:val="0"/><w:ilfo w:val="1"/></w:listPr></w:pPr>)";
      // Every run names its fonts, and those with k divisible by 3 are bold too, so neighbouring
      // paragraphs differ in formatting.
      x += "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:fareast=\"Arial\"/>" + std::string(k % 3 ? "" : "<w:b/>") +
           "</w:rPr><w:t>" + bench::sentence(k) + "</w:t></w:r>";
      if (p == 5) x += "<w:r><w:footnote><w:p><w:r><w:t>A note.</w:t></w:r></w:p></w:footnote></w:r>";
      // With one comment a page, the page number serves as a unique annotation id.
      if (p == 7)
        x += R"(<aml:annotation aml:id=")" + std::to_string(page) +
             R"(" aml:author="Ann" w:type="Word.Comment"><aml:content><w:p><w:r><w:t>A remark.</w:t></w:r></w:p></aml:content></aml:annotation>)";
      x += "</w:p>";
    }
    // Page 0 counts as well: 50 pages hold two tables, after pages 0 and 25, and 500 pages hold
    // 20.
    if (page % 25 == 0) {
      x += "<w:tbl>";
      for (int r = 0; r < 4; ++r) {
        x += "<w:tr>";
        for (int c = 0; c < 3; ++c) x += "<w:tc><w:tcPr><w:vmerge/></w:tcPr><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc>";
        x += "</w:tr>";
      }
      x += "</w:tbl>";
    }
  }
  // The section properties come last in the section, after all its content. Sizes are in
  // twentieths of a point, so 12240 by 15840 is 8.5 by 11 inches.
  x += R"(<w:sectPr><w:hdr w:type="odd"><w:p><w:r><w:t>Header</w:t></w:r></w:p></w:hdr>)"
       R"(<w:ftr w:type="odd"><w:p><w:r><w:t>Footer</w:t></w:r></w:p></w:ftr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)"
       R"(</wx:sect></w:body></w:wordDocument>)";
  return built.emplace(pages, std::move(x)).first->second;
}

// The conversion without the reader, to be compared with BM_ReadWord2003 for the same page count.
void BM_ConvertWord2003(benchmark::State& state) {
  const std::string& file = word2003_file(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto parts = docx::wordml2003::convert(span_of(file));
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size()) * state.iterations());
  state.counters["file_mb"] = static_cast<double>(file.size()) / 1e6;
}
// The arguments are pages here, not megabytes as for the Flat OPC benchmarks.
BENCHMARK(BM_ConvertWord2003)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// Opening: the conversion and the DOCX reader.
void BM_ReadWord2003(benchmark::State& state) {
  const std::string& file = word2003_file(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto document = docx::read_xml(span_of(file));
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size()) * state.iterations());
  state.counters["file_mb"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_ReadWord2003)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
