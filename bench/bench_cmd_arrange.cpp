// The arrange commands on the layout benchmark's story document (50 and
// 500 pages, story_package.h) with a floating rectangle anchored in its
// middle paragraph, each through Session::run with the program's layouter
// and that rectangle selected (BM_Cmd/<id>/<pages>), in milliseconds:
// turning and nudging (no layout; the connector after-step's walk of the
// body is included) and bounds, which moves the rectangle between two
// places of its page (a relayout to find it and one after re-anchoring).
//
// The connector reroute: the same rectangle on the 50-page document with
// 0 or 200 floating connectors glued to it, nudged to and fro
// (BM_Reroute/<connectors>): one layout of the changed document and the
// routing of every connector against it.

#include "story_package.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "docx/read/reader.h"
#include "engine/cmd/registry.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

doc::InlineObject rectangle(uint32_t id) {
  doc::obj::Shape shape;
  shape.w = 80;
  shape.h = 40;
  shape.float_.wrap = doc::Wrap::InFrontOfText;
  shape.float_.h_rel = doc::Anchor::Page;
  shape.float_.v_rel = doc::Anchor::Page;
  shape.float_.x = 300;
  shape.float_.y = 300;
  shape.extra.id = id;
  return shape;
}

doc::InlineObject connector(uint32_t glued_to, uint32_t k) {
  doc::obj::Shape shape;
  shape.kind = doc::ShapeKind::StraightConnector;
  shape.w = 50;
  shape.h = 50;
  shape.float_.wrap = doc::Wrap::InFrontOfText;
  shape.float_.h_rel = doc::Anchor::Page;
  shape.float_.v_rel = doc::Anchor::Page;
  shape.float_.x = 80 + static_cast<float>(k % 20) * 20;
  shape.float_.y = 100 + static_cast<float>(k / 20) * 20;
  shape.extra.end = doc::ConnEnd{glued_to, k % 4};
  return shape;
}

// The story document with the rectangle (and `connectors` connectors glued
// to it) anchored at the start of its middle paragraph, laid out once,
// the rectangle selected.
std::unique_ptr<Session> make_session(int pages, uint32_t connectors) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, size] = bench::story_package(pages);
  doc::Document d = MUST(docx::read::read(bytes));
  size_t middle = d.body.size() / 2;
  while (middle < d.body.size() && d.body[middle]->para() == nullptr) ++middle;
  const auto block = static_cast<uint32_t>(middle);
  for (uint32_t k = 0; k < connectors; ++k)
    MUST(d.insert_object(doc::Pos::body(block, 0), connector(1, k), doc::CharProps{}));
  MUST(d.insert_object(doc::Pos::body(block, 0), rectangle(1), doc::CharProps{}));
  auto s = std::make_unique<Session>(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s->layouter = std::make_shared<PageLayouter>();
  s->sel = Selection{doc::Pos::body(block, 0), doc::Pos::body(block, 3)};
  (void)s->layout();
  return s;
}

// Runs the two parameter texts by turns.
void alternate(benchmark::State& state, Session& s, const char* id, const char* first, const char* second) {
  const json::Value a = MUST(json::parse(first));
  const json::Value b = MUST(json::parse(second));
  bool turn = false;
  for (auto _ : state) {
    auto r = s.run(id, turn ? b : a);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
    turn = !turn;
  }
}

void BM_Rotation(benchmark::State& state) {
  auto s = make_session(static_cast<int>(state.range(0)), 0);
  alternate(state, *s, "arrange.rotation", R"({"degrees":30})", R"({"degrees":-45})");
}

void BM_Nudge(benchmark::State& state) {
  auto s = make_session(static_cast<int>(state.range(0)), 0);
  alternate(state, *s, "arrange.nudge", R"({"dx":5,"dy":-3})", R"({"dx":-5,"dy":3})");
}

void BM_Bounds(benchmark::State& state) {
  auto s = make_session(static_cast<int>(state.range(0)), 0);
  alternate(state, *s, "arrange.bounds", R"({"x":100,"y":200})", R"({"x":300,"y":500})");
}

void BM_Reroute(benchmark::State& state) {
  auto s = make_session(50, static_cast<uint32_t>(state.range(0)));
  alternate(state, *s, "arrange.nudge", R"({"dx":5})", R"({"dx":-5})");
}

}  // namespace

BENCHMARK(BM_Rotation)->Name("BM_Cmd/arrange.rotation")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nudge)->Name("BM_Cmd/arrange.nudge")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bounds)->Name("BM_Cmd/arrange.bounds")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reroute)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);
