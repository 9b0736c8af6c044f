// A SmartArt drawing part of 2,000 shapes drawn as graphic items: each
// shape a box with a two-line text, a tenth of them rotated (drawn as
// outline paths). A column chart part of 10 series drawn the same way,
// with its title, legend and data labels. Each part is parsed once,
// outside the timing. Then the parts written from data: a chart part of 25
// series read back as data (written again and compared inside), and the
// drawing part of a SmartArt diagram of each layout laid out and written.
#include "doc/document/settings.h"
#include "docx/chart_spec/chart_spec.h"
#include "docx/smart_art/smart_art.h"
#include "docx/read/chart/chart.h"
#include "docx/read/diagram/diagram.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace brivel;

std::string drawing_part(int shapes) {
  std::string s = std::string("<dsp:drawing xmlns:dsp=\"") + std::string(docx::uri::NS_DSP) + "\" xmlns:a=\"" +
                  std::string(docx::uri::NS_A) + "\"><dsp:spTree>";
  for (int k = 0; k < shapes; ++k) {
    const int x = (k % 40) * 1'300'000, y = (k / 40) * 700'000;
    s += "<dsp:sp><dsp:spPr><a:xfrm" + std::string(k % 10 == 0 ? " rot=\"1800000\"" : "") + "><a:off x=\"" +
         std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\"/><a:ext cx=\"1200000\" cy=\"600000\"/></a:xfrm><a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom>"
         "</dsp:spPr><dsp:style><a:lnRef idx=\"2\"><a:schemeClr val=\"lt1\"/></a:lnRef><a:fillRef idx=\"1\">"
         "<a:schemeClr val=\"accent1\"/></a:fillRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef>"
         "</dsp:style><dsp:txBody><a:bodyPr/><a:p><a:r><a:rPr sz=\"1200\"/><a:t>Step " +
         std::to_string(k) + "</a:t></a:r></a:p><a:p><a:r><a:t>second line</a:t></a:r></a:p></dsp:txBody></dsp:sp>";
  }
  return s + "</dsp:spTree></dsp:drawing>";
}

void BM_DiagramItems(benchmark::State& state) {
  const auto root = docx::xml::parse(drawing_part(static_cast<int>(state.range(0))));
  if (!root) {
    state.SkipWithError("the drawing part does not parse");
    return;
  }
  const std::vector<doc::Rgb> theme = doc::default_theme_colors();
  const docx::read::diagram::ImageResolver none = [](std::string_view) { return std::optional<std::string>{}; };
  size_t items = 0;
  for (auto _ : state) {
    auto out = docx::read::diagram::diagram_items(*root, theme, 468, 648, none);
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DiagramItems)->Arg(2000)->Unit(benchmark::kMillisecond);

// A clustered column chart of `points` values in 10 series with cached
// categories, values and data labels.
std::string chart_part(int points) {
  const int series = 10, categories = points / series;
  std::string cats = "<c:cat><c:strRef><c:strCache><c:ptCount val=\"" + std::to_string(categories) + "\"/>";
  for (int k = 0; k < categories; ++k)
    cats += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>Item " + std::to_string(k) + "</c:v></c:pt>";
  cats += "</c:strCache></c:strRef></c:cat>";
  std::string s = std::string("<c:chartSpace xmlns:c=\"") + std::string(docx::uri::NS_C) + "\" xmlns:a=\"" +
                  std::string(docx::uri::NS_A) +
                  "\"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Sales by item</a:t></a:r></a:p></c:rich></c:tx>"
                  "</c:title><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>";
  for (int i = 0; i < series; ++i) {
    s += "<c:ser><c:idx val=\"" + std::to_string(i) + "\"/><c:tx><c:v>Series " + std::to_string(i) + "</c:v></c:tx>" + cats +
         "<c:val><c:numRef><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" +
         std::to_string(categories) + "\"/>";
    for (int k = 0; k < categories; ++k)
      s += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + std::to_string((k * 37 + i * 11) % 100 + 0.5) + "</c:v></c:pt>";
    s += "</c:numCache></c:numRef></c:val></c:ser>";
  }
  return s + "<c:dLbls><c:showVal val=\"1\"/></c:dLbls><c:gapWidth val=\"150\"/></c:barChart>"
             "<c:catAx><c:delete val=\"0\"/></c:catAx><c:valAx><c:delete val=\"0\"/><c:majorGridlines/></c:valAx>"
             "</c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend></c:chart></c:chartSpace>";
}

void BM_ChartItems(benchmark::State& state) {
  const auto root = docx::xml::parse(chart_part(static_cast<int>(state.range(0))));
  if (!root) {
    state.SkipWithError("the chart part does not parse");
    return;
  }
  const std::vector<doc::Rgb> theme = doc::default_theme_colors();
  size_t items = 0;
  for (auto _ : state) {
    auto out = docx::read::chart::chart_items(*root, theme, 468, 300);
    items = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["items"] = static_cast<double>(items);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ChartItems)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// `values` values in 25 series of a line chart, with a title and a legend.
doc::ChartSpec chart_spec_of(int values) {
  doc::ChartSpec spec;
  spec.type = doc::ChartType::Line;
  spec.title = "Readings";
  spec.legend = doc::LegendPos::Right;
  const int points = values / 25;
  for (int k = 0; k < points; ++k) spec.categories.push_back("Day " + std::to_string(k));
  for (int s = 0; s < 25; ++s) {
    doc::ChartSeries series{"Sensor " + std::to_string(s), {}};
    for (int k = 0; k < points; ++k) series.values.emplace_back((k * 37 + s * 11) % 1000 / 8.0);
    spec.series.push_back(std::move(series));
  }
  return spec;
}

void BM_ChartSpecOf(benchmark::State& state) {
  const auto root = docx::xml::parse(docx::chart_spec::chart_xml(chart_spec_of(static_cast<int>(state.range(0)))));
  if (!root) {
    state.SkipWithError("the chart part does not parse");
    return;
  }
  for (auto _ : state) {
    auto spec = docx::chart_spec::spec_of(*root);
    if (!spec) state.SkipWithError("the chart part gives no data");
    benchmark::DoNotOptimize(spec);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ChartSpecOf)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// `items` items at levels 0, 1, 2, 1, 0, … in the layout numbered by the
// second argument, in a 468 × 300 pt drawing.
void BM_SmartArtDrawingXml(benchmark::State& state) {
  doc::SmartArtSpec spec;
  spec.layout = static_cast<doc::SmartArtLayout>(state.range(1));
  spec.colors = doc::SmartArtColors::Colorful;
  static constexpr uint8_t LEVELS[] = {0, 1, 2, 1};
  for (int k = 0; k < state.range(0); ++k) spec.items.push_back({"Item number " + std::to_string(k), LEVELS[k % 4]});
  size_t bytes = 0;
  for (auto _ : state) {
    auto xml = docx::smart_art::drawing_xml(spec, 468, 300);
    bytes = xml.size();
    benchmark::DoNotOptimize(xml);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SmartArtDrawingXml)
    ->ArgsProduct({{10, 100}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
