// The DOCX writer: a whole package from a document with plain paragraphs
// (1,000 and 10,000), properties and bibliography sources, reported in
// package bytes per second.
#include "doc/core/document.h"
#include "docx/write/write.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace brivel;

doc::Document sample(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i)
    text += "Paragraph " + std::to_string(i) + " holds a sentence of ordinary words & a tab\there.\n";
  doc::Document d = doc::Document::from_text(text);
  d.core.title = "Benchmark";
  d.core.creator = "Brivel";
  for (int i = 0; i < 50; ++i) {
    doc::Source s;
    s.tag = "S" + std::to_string(i);
    s.kind = "article";
    s.author = "Smith, John Paul; Doe, Jane";
    s.title = "A title";
    s.accessed = "2024-05-06";
    d.sources.push_back(std::move(s));
  }
  d.custom_props.push_back({"Client", "lpwstr", "Acme"});
  return d;
}

void BM_WriteAs(benchmark::State& state) {
  const doc::Document d = sample(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = docx::write::write_as(d, docx::Flavor::Document);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteAs)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The parts alone, without the ZIP writer's deflating.
void BM_WriteParts(benchmark::State& state) {
  const doc::Document d = sample(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    auto parts = docx::write::write_parts(d, docx::Flavor::Document);
    bytes = 0;
    for (const auto& part : *parts) bytes += part.second.size();
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteParts)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
