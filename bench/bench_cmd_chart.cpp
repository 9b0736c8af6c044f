// Charts and SmartArt diagrams at their largest, in milliseconds:
// reading and cleaning the data of an "Edit Data" of 25 series × 4000
// values, numbers and numeric strings mixed, without drawing
// (BM_ChartData/100000); changing the type of a chart of 100,000 values
// (BM_Cmd/chart.type/100000) and promoting an item of a 100-item diagram
// (BM_Cmd/smartArt.promote/100) through Session::run, beside the drawing
// alone of the same data and kinds (BM_Draw/chart/100000, BM_Draw/smartArt/100): a
// command should cost little more than its drawing.
#include "doc_generator.h"

#include "doc/graphics/chart.h"
#include "doc/graphics/smart_art.h"
#include "docx/chart_spec/chart_spec.h"
#include "docx/smart_art/smart_art.h"
#include "engine/cmd/chart/chart.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t SERIES = 25;
constexpr size_t POINTS = 4000;

// {"categories": [...], "series": [...]} with every other value a string.
std::string chart_data() {
  std::string out = R"({"categories": [)";
  for (size_t k = 0; k < POINTS; ++k) out += (k ? ",\"c" : "\"c") + std::to_string(k) + "\"";
  out += R"(], "series": [)";
  for (size_t i = 0; i < SERIES; ++i) {
    out += (i ? "," : "") + std::string(R"({"name": "s)") + std::to_string(i) + R"(", "values": [)";
    for (size_t k = 0; k < POINTS; ++k) {
      if (k) out += ",";
      const std::string v = std::to_string(k % 97) + "." + std::to_string(i % 10);
      out += k % 2 ? "\" " + v + "\"" : v;
    }
    out += "]}";
  }
  return out + "]}";
}

std::string diagram_items() {
  std::string out = "[";
  for (size_t i = 0; i < doc::SmartArtSpec::MAX_ITEMS; ++i) {
    out += (i ? ",\"" : "\"") + std::string(i % 2 ? "\\t" : "") + "Item " + std::to_string(i) + "\"";
  }
  return out + "]";
}

Session session() {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  return Session(bench::build_document(10), table);
}

void BM_ChartData(benchmark::State& state) {
  const json::Value data = json::parse(chart_data()).value();
  for (auto _ : state) {
    doc::ChartSpec spec;
    spec.categories = cmd::chart::categories_of(*data.get("categories")).value();
    spec.series = cmd::chart::series_list(*data.get("series")).value();
    spec.sanitize();
    benchmark::DoNotOptimize(spec);
  }
}
BENCHMARK(BM_ChartData)->Arg(SERIES * POINTS)->Unit(benchmark::kMillisecond);

void BM_CmdChartType(benchmark::State& state) {
  Session s = session();
  const json::Value params = json::parse(R"({"type": "column", "data": )" + chart_data() + "}").value();
  if (auto r = s.run("insert.chart", params); !r) state.SkipWithError(r.error().to_string().c_str());
  const json::Value line = json::parse(R"({"type": "line"})").value();
  const json::Value bar = json::parse(R"({"type": "bar"})").value();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    auto r = s.run("chart.type", flip ? line : bar);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CmdChartType)->Name("BM_Cmd/chart.type")->Arg(SERIES * POINTS)->Unit(benchmark::kMillisecond);

void BM_CmdPromote(benchmark::State& state) {
  Session s = session();
  const json::Value params = json::parse(R"({"layout": "hierarchy", "items": )" + diagram_items() + "}").value();
  if (auto r = s.run("insert.smartArt", params); !r) state.SkipWithError(r.error().to_string().c_str());
  const json::Value item = json::parse(R"({"index": 1})").value();
  for (auto _ : state) {
    auto r = s.run("smartArt.promote", item);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    (void)s.run("smartArt.demote", item);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CmdPromote)->Name("BM_Cmd/smartArt.promote")->Arg(100)->Unit(benchmark::kMillisecond);

// The same kinds as BM_Cmd/chart.type switches between, line and bar in
// turn: the kinds differ in what they draw.
void BM_DrawChart(benchmark::State& state) {
  const json::Value data = json::parse(chart_data()).value();
  doc::ChartSpec spec;
  spec.categories = cmd::chart::categories_of(*data.get("categories")).value();
  spec.series = cmd::chart::series_list(*data.get("series")).value();
  spec.sanitize();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    spec.type = flip ? doc::ChartType::Line : doc::ChartType::Bar;
    auto items = docx::chart_spec::chart_items(spec, {}, 425.19684F, 212.59842F);
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_DrawChart)->Name("BM_Draw/chart")->Arg(SERIES * POINTS)->Unit(benchmark::kMillisecond);

void BM_DrawDiagram(benchmark::State& state) {
  doc::SmartArtSpec spec = doc::SmartArtSpec::sample(doc::SmartArtLayout::Hierarchy);
  spec.items.clear();
  for (size_t i = 0; i < doc::SmartArtSpec::MAX_ITEMS; ++i) {
    spec.items.push_back({"Item " + std::to_string(i), static_cast<uint8_t>(i % 2)});
  }
  // The diagram BM_Cmd/smartArt.promote draws: item 1 promoted.
  spec.items[1].level = 0;
  spec.sanitize();
  for (auto _ : state) {
    auto items = docx::smart_art::smart_art_items(spec, {}, 432, 252);
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_DrawDiagram)->Name("BM_Draw/smartArt")->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
