// Reading aloud and print planning: BM_Sentences/<paragraphs> turns the
// model's benchmark document's body into utterances (at most 20,000, the
// list's cap, so the larger document reads only as far as that), citations
// skipped as by default; BM_PageRange parses a 500-character page range
// over 10,000 pages; BM_Plan/<pages> plans a collated print of that many
// output pages (5 chosen pages × copies).
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/print/print_plan.h"
#include "engine/speech/sentences.h"
#include "base/try.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brivel;

void BM_Sentences(benchmark::State& state) {
  const doc::Document d = bench::build_document(size_t(state.range(0)));
  const doc::Pos from = d.start_of(doc::StoryRef::body());
  size_t count = 0;
  for (auto _ : state) {
    auto list = engine::speech::sentences(d, from, std::nullopt, true);
    count = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["utterances"] = double(count);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_Sentences)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_PageRange(benchmark::State& state) {
  // "1-3, 17, 40-52, ..." up to 500 characters.
  std::string text;
  for (size_t k = 0; text.size() < 490; ++k) {
    const size_t first = 1 + k * 97;
    text += (text.empty() ? "" : ", ") + std::to_string(first) + "-" + std::to_string(first + 40);
  }
  text.resize(500, ' ');
  for (auto _ : state) {
    auto pages = engine::print::parse_page_range(text, 10000);
    benchmark::DoNotOptimize(pages);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PageRange)->Unit(benchmark::kMicrosecond);

void BM_Plan(benchmark::State& state) {
  const size_t copies = size_t(state.range(0)) / 5;
  json::Value settings = MUST(json::parse(R"({"pages":"1-5","collate":true})"));
  settings.set("copies", json::Value(static_cast<uint64_t>(copies)));
  for (auto _ : state) {
    auto plan = engine::print::plan(settings, 10000, 0, 0);
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Plan)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
