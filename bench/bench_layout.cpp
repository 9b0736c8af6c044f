// Paragraph layout over the story benchmark's document (about 12
// paragraphs a page, with fields, links and tracked insertions): every body
// paragraph laid out on a 6.5 inch column, at 50 and 500 pages. Items are
// paragraphs. Fonts: the compiled-in faces only, so that the figure does
// not depend on the machine's font folders.

#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"
#include "story_package.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace brivel;

void BM_LayoutParagraphs(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  const auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  layout::para::ParaEnv env;
  env.doc = &*doc;
  env.width = 468;
  size_t paragraphs = 0;
  for (auto _ : state) {
    paragraphs = 0;
    for (const auto& block : doc->body) {
      if (const doc::Paragraph* p = block->para()) {
        benchmark::DoNotOptimize(layout::para::layout_para(*p, env));
        ++paragraphs;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paragraphs));
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_LayoutParagraphs)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
