// Rendering one page of the story benchmark's 500-page document at 96 dpi
// (scale 96/72): display list, recording and the banded rasterisation on
// the default worker threads (BM_RenderPage96dpi), and the same page's PNG
// encoding (BM_EncodePng). Items are pages; bytes are pixel bytes. Fonts:
// the compiled-in faces only.

#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "layout/page/layout_pass.h"
#include "render/render.h"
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

// The document and its layout, made once for every benchmark of the run.
const Laid* laid_out() {
  static std::optional<Laid> laid = [] {
    setenv("BRIVEL_FONT_DIRS", "", 0);
    const auto [bytes, size] = bench::story_package(500);
    auto doc = docx::read::read(bytes);
    if (!doc) return std::optional<Laid>{};
    layout::page::LayoutCache cache;
    auto pages = layout::page::layout(*doc, cache, {});
    return std::optional<Laid>{Laid{std::move(*doc), std::move(pages)}};
  }();
  return laid ? &*laid : nullptr;
}

void BM_RenderPage96dpi(benchmark::State& state) {
  const Laid* laid = laid_out();
  if (!laid || laid->layout.pages.size() < 2) {
    state.SkipWithError("the benchmark document does not lay out");
    return;
  }
  // A page from the middle: full of text, links and marked insertions.
  const layout::page::Page& page = laid->layout.pages[laid->layout.pages.size() / 2];
  size_t bytes = 0;
  for (auto _ : state) {
    const render::Rendered r = render::render_page(laid->doc, page, 96.0f / 72.0f, render::RenderOptions{});
    bytes = r.pixels.size();
    benchmark::DoNotOptimize(r.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["threads"] = render::default_threads();
}
BENCHMARK(BM_RenderPage96dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePng(benchmark::State& state) {
  const Laid* laid = laid_out();
  if (!laid || laid->layout.pages.empty()) {
    state.SkipWithError("the benchmark document does not lay out");
    return;
  }
  const render::Rendered r =
      render::render_page(laid->doc, laid->layout.pages.front(), 96.0f / 72.0f, render::RenderOptions{});
  for (auto _ : state) benchmark::DoNotOptimize(r.to_png());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.pixels.size()));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

