// The equation commands through Session::run in a document of 5,000 body
// paragraphs (the model's benchmark document), in microseconds:
//   BM_EquationType/<chars>: one character typed at the end of a built-up
//     equation read from <chars> characters of linear text, the formula of
//     bench_math's BM_TypeAndBuildUp (whose figure it is set against)
//     repeated; the counter gives the nodes of its tree;
//   BM_EquationMove/<chars>: one caret move left in that equation, with the
//     check for text to build up that every move makes first;
//   BM_ConvertAll/<equations>: every equation of the document converted to
//     linear form, one equation every fifth paragraph;
//   BM_Gallery: the gallery listing.
// Changes are undone outside the timing, so every round does the same work.
#include "doc_generator.h"

#include "doc/math/math_edit.h"
#include "doc/math/math_linear.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t PARAGRAPHS = 5000;

// The formula that bench_math's equation benchmarks repeat.
constexpr std::string_view UNIT = "∑_(i=1)^n▒(a_i^2)/√(3&x+1) + sin x·■(a&b@c&d) - lim_(x→0) ├[a)┤ + ";

std::shared_ptr<const Registry> commands() {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  return table;
}

// Every node of the tree, structures and runs.
size_t count_nodes(const doc::NodeList& list) {
  size_t n = list.size();
  for (const doc::MNode& node : list) {
    doc::math::for_each_list(node, [&](const doc::NodeList& inner) { n += count_nodes(inner); });
  }
  return n;
}

// A session editing an equation of `chars` characters of linear text (the
// formula repeated) in the middle of the document, the caret at its end.
Session editing(size_t chars, benchmark::State& state, size_t* nodes) {
  Session s(bench::build_document(PARAGRAPHS), commands());
  s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(PARAGRAPHS / 2), 0));
  std::string text;
  while (text.size() < chars) text += UNIT;
  json::Value params = json::Value::object({{"linear", text}});
  if (!s.run("insert.equation", params)) state.SkipWithError("no equation");
  const doc::Paragraph* para = s.doc.para_at(s.math_edit->pos);
  *nodes = 0;
  if (para) *nodes = count_nodes(para->object_at(s.math_edit->pos.off)->first->as<doc::obj::Equation>()->math.nodes);
  return s;
}

void BM_EquationType(benchmark::State& state) {
  size_t nodes = 0;
  Session s = editing(static_cast<size_t>(state.range(0)), state, &nodes);
  const std::optional<MathEdit> start = s.math_edit;
  const json::Value params = json::Value::object({{"text", "x"}});
  for (auto _ : state) {
    auto r = s.run("equation.type", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    (void)s.run("edit.undo", json::Value::object());
    s.math_edit = start;
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_EquationType)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_EquationMove(benchmark::State& state) {
  size_t nodes = 0;
  Session s = editing(static_cast<size_t>(state.range(0)), state, &nodes);
  const std::optional<MathEdit> start = s.math_edit;
  const json::Value params = json::Value::object({{"dir", "left"}});
  for (auto _ : state) {
    auto r = s.run("equation.move", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r || !s.math_edit) state.SkipWithError("the move failed or left the equation");
    s.math_edit = start;
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_EquationMove)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ConvertAll(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  Session s(bench::build_document(PARAGRAPHS), commands());
  const std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::body());
  const size_t every = paths.size() / count;
  const json::Value insert = json::parse(R"({"builtin": "quadratic", "edit": false})").value();
  for (size_t k = 0; k < count; ++k) {
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), paths[k * every], 0});
    if (!s.run("insert.equation", insert)) {
      state.SkipWithError("no equation");
      return;
    }
  }
  s.reset_history();
  const json::Value params = json::parse(R"({"to": "linear", "all": true})").value();
  for (auto _ : state) {
    auto r = s.run("equation.convert", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConvertAll)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Gallery(benchmark::State& state) {
  Session s(bench::build_document(PARAGRAPHS), commands());
  const json::Value params = json::Value::object();
  for (auto _ : state) benchmark::DoNotOptimize(s.run("equation.gallery", params));
}
BENCHMARK(BM_Gallery)->Unit(benchmark::kMicrosecond);

}  // namespace

