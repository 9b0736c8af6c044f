// Custom geometry read from parsed markup at its limits: 256 paths of
// 5,000 points each, half of them with cubic Bézier segments that are
// flattened into 8 points apiece; reported in points read per second.
#include "docx/read/shape_style.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace brivel;

std::string geometry(bool curves) {
  std::string s = "<wps:spPr xmlns:wps=\"" + std::string(docx::uri::NS_WPS) + "\" xmlns:a=\"" +
                  std::string(docx::uri::NS_A) + "\"><a:custGeom><a:pathLst>";
  for (int p = 0; p < 256; ++p) {
    s += "<a:path w=\"1000000\" h=\"1000000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>";
    // 4,999 more points: single lines, or cubic curves of 8 flattened points.
    if (curves) {
      for (int i = 0; i < 624; ++i)
        s += "<a:cubicBezTo><a:pt x=\"" + std::to_string(i * 100) + "\" y=\"500\"/><a:pt x=\"" +
             std::to_string(i * 100 + 50) + "\" y=\"900\"/><a:pt x=\"" + std::to_string(i * 100 + 99) +
             "\" y=\"" + std::to_string(p * 10) + "\"/></a:cubicBezTo>";
      for (int i = 0; i < 7; ++i) s += "<a:lnTo><a:pt x=\"" + std::to_string(i) + "\" y=\"1\"/></a:lnTo>";
    } else {
      for (int i = 1; i < 5000; ++i)
        s += "<a:lnTo><a:pt x=\"" + std::to_string(i * 13) + "\" y=\"" + std::to_string((i * 7919) % 1000000) +
             "\"/></a:lnTo>";
    }
    s += "<a:close/></a:path>";
  }
  return s + "</a:pathLst></a:custGeom></wps:spPr>";
}

void BM_CustomGeometry(benchmark::State& state) {
  auto root = docx::xml::parse(geometry(state.range(0) != 0));
  if (!root) {
    state.SkipWithError("markup did not parse");
    return;
  }
  size_t points = 0;
  for (auto _ : state) {
    auto f = docx::read::freeform::cust_geom(*root, 720, 720);
    benchmark::DoNotOptimize(f);
    points = 0;
    if (f)
      for (const auto& p : f->paths) points += p.pts.size();
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}
BENCHMARK(BM_CustomGeometry)->Arg(0)->Arg(1)->ArgName("curves")->Unit(benchmark::kMillisecond);

}  // namespace
