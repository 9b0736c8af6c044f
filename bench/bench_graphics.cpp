// Graphics model: bounding hostile records and the per-pointer queries.
//   - ChartSpec::sanitize of a chart past every limit (300 series
//     of 10,000 values) against one at them (25 series of 4,000);
//   - SmartArtSpec::parents of 100,000 unsanitized items at level 255;
//   - Freeform::distance of a freeform at its limits (256 paths of 5,000
//     points) and of a stroke of 200 points, as hit testing asks;
//   - writing and reading back a chart graphic of 4,000 points.
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "json/codec.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace brivel;
using namespace brivel::doc;

ChartSpec big_chart(size_t series, size_t values) {
  ChartSpec c;
  c.categories.assign(std::min<size_t>(values, 10), "category");
  ChartSeries s;
  s.name = "  a series name  ";
  for (size_t k = 0; k < values; ++k) s.values.emplace_back(static_cast<double>(k) * 0.5);
  c.series.assign(series, s);
  return c;
}

void BM_ChartSanitizeHostile(benchmark::State& state) {
  const ChartSpec hostile = big_chart(300, 10'000);
  for (auto _ : state) {
    state.PauseTiming();
    ChartSpec c = hostile;
    state.ResumeTiming();
    c.sanitize();
    benchmark::DoNotOptimize(c.series.size());
  }
}
BENCHMARK(BM_ChartSanitizeHostile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChartSanitizeAtLimits(benchmark::State& state) {
  const ChartSpec full = big_chart(25, 4'000);
  for (auto _ : state) {
    ChartSpec c = ChartSpec::sanitized(full);
    benchmark::DoNotOptimize(c.series.size());
  }
}
BENCHMARK(BM_ChartSanitizeAtLimits)->Unit(benchmark::kMillisecond);

void BM_SmartArtParentsDeep(benchmark::State& state) {
  SmartArtSpec s;
  s.items.assign(100'000, SmartArtItem{"x", 255});
  for (auto _ : state) benchmark::DoNotOptimize(s.parents());
}
BENCHMARK(BM_SmartArtParentsDeep)->Unit(benchmark::kMillisecond);

Freeform freeform(size_t paths, size_t points) {
  Freeform f;
  f.w = 1000;
  f.h = 1000;
  for (size_t p = 0; p < paths; ++p) {
    FreePath path;
    for (size_t k = 0; k < points; ++k)
      path.pts.push_back({static_cast<float>(k % 1000), static_cast<float>((p * 7 + k) % 1000)});
    f.paths.push_back(std::move(path));
  }
  return f;
}

void BM_FreeformDistance(benchmark::State& state) {
  const Freeform f = freeform(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(f.distance(10, 10, 500, 500, 123.5f, 321.25f));
}
BENCHMARK(BM_FreeformDistance)->Args({1, 200})->Args({256, 5'000})->Unit(benchmark::kMicrosecond);

void BM_ChartGraphicJsonRoundTrip(benchmark::State& state) {
  Graphic g;
  g.chart = Arc<ChartSpec>(ChartSpec::sanitized(big_chart(25, 4'000)));
  for (int k = 0; k < 1000; ++k) g.items.push_back(item::Shape{{float(k), 0, 1, 1}, ShapeKind::Rectangle, Rgb{1, 2, 3}, {}, 0});
  for (auto _ : state) {
    std::string text = json::to_pretty(g);
    auto back = json::from_text<Graphic>(text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_ChartGraphicJsonRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
