// Reading a large generated DOCX into the model: a body of `pages` pages
// (about 12 paragraphs each) with styles, list paragraphs, complex and
// simple fields, hyperlinks, bookmarks and tracked insertions. Bytes per
// second are those of document.xml; "peak_rss_mb" is the process's peak
// resident memory after the runs.

#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "story_package.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

namespace {

void BM_ReadStories(benchmark::State& state) {
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  size_t blocks = 0;
  for (auto _ : state) {
    auto doc = brivel::docx::read::read(bytes);
    if (doc) blocks = doc->body.size();
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document_size));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["document_mb"] = static_cast<double>(document_size) / 1e6;
  state.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_ReadStories)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
