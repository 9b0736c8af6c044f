// The Draw tab, in milliseconds:
// - BM_Recognise/5000: shape recognition of a closed hand-drawn square of
//   5000 points (a wavering outline, so simplification has work to do);
// - BM_Lasso/2000: "draw.lasso" with a 512-point loop over a page holding
//   2000 ink strokes of 100 points, the layout kept;
// - BM_InkAt/2000: the eraser's hit test at a point of that page that hits
//   nothing, so every stroke is measured, the layout kept;
// - BM_Cmd/draw.stroke/50: a 100-point stroke on page 25 of the layout
//   benchmark's 50-page story document (story_package.h), through
//   Session::run (both layouts it asks for and the connector after-step
//   included), undone between rounds outside the timing.

#include "story_package.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "engine/cmd/draw/ink.h"
#include "engine/cmd/ink_shape/ink_shape.h"
#include "engine/cmd/registry.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using namespace brivel::engine;
using cmd::ink_shape::InkPoint;

// A square of side 100 walked in `n` steps with a small tremor.
std::vector<InkPoint> hand_drawn_square(int n) {
  std::vector<InkPoint> out;
  for (int k = 0; k <= n; ++k) {
    const float t = 4.0F * static_cast<float>(k % n) / static_cast<float>(n);
    const float tremor = 0.8F * std::sin(static_cast<float>(k) * 0.7F);
    const int side = static_cast<int>(t);
    const float u = (t - static_cast<float>(side)) * 100;
    switch (side) {
      case 0: out.push_back({u, tremor}); break;
      case 1: out.push_back({100 + tremor, u}); break;
      case 2: out.push_back({100 - u, 100 + tremor}); break;
      default: out.push_back({tremor, 100 - u}); break;
    }
  }
  return out;
}

void BM_Recognise(benchmark::State& state) {
  const std::vector<InkPoint> square = hand_drawn_square(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto shape = cmd::ink_shape::recognise(square);
    if (!shape) {
      state.SkipWithError("not recognised");
      break;
    }
    benchmark::DoNotOptimize(shape);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One page of 20 short paragraphs holding `strokes` page-anchored ink
// strokes of 100 points each, spread over the page, laid out once.
std::unique_ptr<Session> inked_page(int strokes) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  doc::Document d;
  for (int k = 1; k < 20; ++k) MUST(d.split_paragraph(doc::Pos::body(0, 0)));
  for (int k = 0; k < strokes; ++k) {
    std::vector<doc::FreePoint> pts;
    for (int i = 0; i < 100; ++i) {
      const float a = static_cast<float>(i) * 0.0628F;
      pts.push_back({10 + 8 * std::cos(a + static_cast<float>(k)), 10 + 8 * std::sin(a)});
    }
    doc::obj::Shape shape;
    shape.kind = doc::ShapeKind::Freeform;
    shape.w = 20;
    shape.h = 20;
    shape.stroke = doc::Rgb{0, 0, 0};
    shape.stroke_width = 1.5F;
    shape.float_.wrap = doc::Wrap::InFrontOfText;
    shape.float_.h_rel = doc::Anchor::Page;
    shape.float_.v_rel = doc::Anchor::Page;
    shape.float_.x = 80 + static_cast<float>(k % 40) * 11;
    shape.float_.y = 80 + static_cast<float>(k / 40) * 12;
    doc::Freeform ink = doc::Freeform::ink_stroke(doc::InkTool::Pen, 20, 20, std::move(pts));
    ink.order = static_cast<uint32_t>(k + 1);
    shape.freeform = Arc<doc::Freeform>(std::move(ink));
    MUST(d.insert_object(doc::Pos::body(static_cast<uint32_t>(k % 20), 0), std::move(shape), doc::CharProps{}));
  }
  auto s = std::make_unique<Session>(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s->layouter = std::make_shared<PageLayouter>();
  (void)s->layout();
  return s;
}

void BM_Lasso(benchmark::State& state) {
  auto s = inked_page(static_cast<int>(state.range(0)));
  // A 512-point loop round the left half of the strokes.
  json::Value loop = json::Value::array();
  for (int k = 0; k < 512; ++k) {
    const double a = 2 * 3.14159265358979 * k / 512;
    loop.push(json::Value::array({json::Value(300 + 230 * std::cos(a)), json::Value(400 + 330 * std::sin(a))}));
  }
  const json::Value params = json::Value::object({{"page", json::Value(0)}, {"points", std::move(loop)}});
  for (auto _ : state) {
    auto r = s->run("draw.lasso", params);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

void BM_InkAt(benchmark::State& state) {
  auto s = inked_page(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto hit = cmd::draw::ink_at(*s, 0, 40, 40);
    benchmark::DoNotOptimize(hit);
  }
}

void BM_Stroke(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, size] = bench::story_package(static_cast<int>(state.range(0)));
  auto s = std::make_unique<Session>(MUST(docx::read::read(bytes)), std::make_shared<const Registry>(cmd::registry()));
  s->layouter = std::make_shared<PageLayouter>();
  (void)s->layout();
  json::Value points = json::Value::array();
  for (int k = 0; k < 100; ++k)
    points.push(json::Value::array({json::Value(100 + 3 * k), json::Value(300 + 20 * std::sin(k * 0.2))}));
  const json::Value params = json::Value::object({{"page", json::Value(25)}, {"points", std::move(points)}});
  for (auto _ : state) {
    auto r = s->run("draw.stroke", params);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    (void)s->undo();
    (void)s->layout();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_Recognise)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lasso)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InkAt)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stroke)->Name("BM_Cmd/draw.stroke")->Arg(50)->Unit(benchmark::kMillisecond);
