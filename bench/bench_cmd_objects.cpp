// The object commands on long documents (5,000 and 50,000 body paragraphs,
// a shape anchored in every tenth), each through Session::run with the last
// object selected (BM_Cmd/<id>/<paragraphs>), in microseconds. The Selection
// Pane lists every object of the body.
#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

// Builds paragraphs 0 to paragraphs - 1 first, then anchors one shape at offset 4 of paragraphs 0,
// 10, 20 and so on, so 5,000 paragraphs carry 500 shapes, the last in paragraph 4990.
Session make_session(uint32_t paragraphs) {
  doc::Document d;
  // The body must start empty so that paragraph i sits at body index i, which the insertion
  // positions below rely on.
  d.body.clear();
  for (uint32_t i = 0; i < paragraphs; ++i)
    d.body.push_back(doc::para_block(doc::Paragraph::with_text("Some text of a paragraph.", {})));
  for (uint32_t i = 0; i < paragraphs; i += 10) {
    doc::obj::Shape shape;
    shape.w = 50;
    shape.h = 20;
    MUST(d.insert_object(doc::Pos::body(i, 4), doc::InlineObject(shape), doc::CharProps{}));
  }
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  return s;
}

void run(benchmark::State& state, const char* id, const char* params_text) {
  const auto paragraphs = static_cast<uint32_t>(state.range(0));
  Session s = make_session(paragraphs);
  const json::Value params = MUST(json::parse(params_text));
  // Integer division rounds down to the last paragraph with a shape: for 5,000, 4999 / 10 * 10 =
  // 4990. The count must be at least 1, as 0 would wrap around.
  const uint32_t last = (paragraphs - 1) / 10 * 10;
  for (auto _ : state) {
    state.PauseTiming();
    // An anchor takes three offsets of the text, so 4 to 7 covers the shape alone. Only the
    // selection is put back each round; edits stay in the document.
    s.sel = Selection{doc::Pos::body(last, 4), doc::Pos::body(last, 7)};
    // Keeps objects selected by one round from piling up in the next.
    s.selected_objects.clear();
    state.ResumeTiming();
    auto r = s.run(id, params);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
  }
}

void BM_SelectObjects(benchmark::State& state) {
  // The index counts shapes from zero, not paragraphs: 5,000 gives 5000 / 10 - 1 = 499, the last
  // of 500.
  const std::string p = "{\"index\":" + std::to_string(static_cast<uint64_t>(state.range(0)) / 10 - 1) + "}";
  run(state, "select.objects", p.c_str());
}

}  // namespace

BENCHMARK(BM_SelectObjects)->Name("BM_Cmd/select.objects")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
// Index 0 is the first shape, at the far end of the document from the selected one.
BENCHMARK_CAPTURE(run, "select.addObject", "select.addObject", R"({"index":0})")
    ->Name("BM_Cmd/select.addObject")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, "arrange.selectionPane", "arrange.selectionPane", "{}")
    ->Name("BM_Cmd/arrange.selectionPane")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, "object.altText", "object.altText", R"({"text":"A box"})")
    ->Name("BM_Cmd/object.altText")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, "shape.fill", "shape.fill", R"({"color":"00FF00"})")
    ->Name("BM_Cmd/shape.fill")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, "shape.effects", "shape.effects", R"({"shadow":"offsetTop"})")
    ->Name("BM_Cmd/shape.effects")->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
