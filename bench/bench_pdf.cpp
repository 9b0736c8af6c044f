// PDF export of the story benchmark's 500-page document, laid out once:
// every page's display items painted, text with embedded subset fonts,
// tags, outline and links, then the file serialised (BM_ExportPdf/500).
// Items are pages; bytes are PDF bytes. Fonts: the compiled-in faces only.
//
// The report document (doc_generator.h) opened from its Word package, laid
// out and written as a PDF in memory, as `convert` does
// (BM_ConvertPdfRealistic; items are pages, "peak_mib" the peak resident
// size during the runs).

#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "layout/page/layout_pass.h"
#include "pdf/export.h"
#include "doc_generator.h"
#include "docx/write/write.h"
#include "peak_memory.h"
#include "report_package.h"
#include "story_package.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace brivel;

struct Laid {
  doc::Document doc;
  layout::page::DocLayout layout;
};

const Laid* laid_out(size_t pages) {
  static std::optional<Laid> laid = [pages] {
    setenv("BRIVEL_FONT_DIRS", "", 0);
    const auto [bytes, size] = bench::story_package(pages);
    auto doc = docx::read::read(bytes);
    if (!doc) return std::optional<Laid>{};
    layout::page::LayoutCache cache;
    auto laid_pages = layout::page::layout(*doc, cache, {});
    return std::optional<Laid>{Laid{std::move(*doc), std::move(laid_pages)}};
  }();
  return laid ? &*laid : nullptr;
}

void BM_ExportPdf(benchmark::State& state) {
  const Laid* laid = laid_out(static_cast<size_t>(state.range(0)));
  if (!laid || laid->layout.pages.empty()) {
    state.SkipWithError("the benchmark document does not lay out");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = pdf::export_layout(laid->doc, laid->layout, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError(pdf.error().text().c_str());
      return;
    }
    bytes = pdf->bytes.size();
    benchmark::DoNotOptimize(pdf->bytes.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * laid->layout.pages.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["pages"] = static_cast<double>(laid->layout.pages.size());
}
BENCHMARK(BM_ExportPdf)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertPdfRealistic(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto package = bench::report_package(state, static_cast<size_t>(state.range(0)));
  if (!package) return;
  const std::vector<uint8_t>& bytes = *package;
  bench::reset_peak_memory();
  size_t pdf_bytes = 0;
  for (auto _ : state) {
    const auto doc = docx::read::read(bytes);
    if (!doc) {
      state.SkipWithError("the report document does not read");
      return;
    }
    auto pdf = pdf::export_document(*doc, pdf::PdfOptions{});
    if (!pdf) {
      state.SkipWithError(pdf.error().text().c_str());
      return;
    }
    pdf_bytes = pdf->bytes.size();
    benchmark::DoNotOptimize(pdf->bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pdf_bytes));
  state.counters["peak_mib"] = bench::peak_memory_mib();
}
BENCHMARK(BM_ConvertPdfRealistic)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
