// The paragraph commands on long documents (5,000 and 50,000 body
// paragraphs of the model's benchmark document), each through
// Session::run on one paragraph (BM_Cmd/<id>/<paragraphs>) and on 100
// (BM_Cmd100/<id>/<paragraphs>), in microseconds, and on everything of
// 56,000 paragraphs (BM_CmdAll/<id>/56000), in milliseconds. Each round is undone
// outside the timing, so every round does the same work.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

struct Call {
  const char* id;
  const char* params;
};

const Call CALLS[] = {
    {"para.alignCenter", "{}"},
    {"para.align", R"({"value":"right"})"},
    {"para.rtl", "{}"},
    {"para.indent", "{}"},
    {"para.hangingIndent", "{}"},
    {"para.indents", R"({"left":20,"firstLine":-10})"},
    {"para.lineSpacing", R"({"value":1.5})"},
    {"para.spacing", R"({"before":6,"after":6})"},
    {"para.addSpaceBefore", "{}"},
    {"para.reset", "{}"},
    {"para.shading", R"({"color":"EEEEEE"})"},
    {"para.borders", R"({"kind":"outside"})"},
    {"para.keepNext", "{}"},
    {"para.asianTypography", R"({"kinsoku":false})"},
    {"para.tabs", R"({"set":[{"pos":72,"align":"decimal"}],"clear":[36]})"},
    {"para.outlineLevel", R"({"level":2})"},
    {"para.set", R"({"props":{"align":"justify","keepLines":true}})"},
    {"para.dialog", "{}"},
};

void BM_Para(benchmark::State& state, const Call& call, uint32_t span) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  uint32_t first = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[first]->is_para()) ++first;
  // span 0: everything selected, as Select All leaves it.
  const Selection sel = span == 0 ? Selection{s.doc.start_of(doc::StoryRef::body()), s.doc.end_of(doc::StoryRef::body())}
                                  : Selection{doc::Pos::body(first, 0), doc::Pos::body(first + span - 1, 0)};
  const json::Value params = json::parse(call.params).value();
  const bool undo = std::string_view(call.id) != "para.dialog";
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(call.id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (undo) (void)s.run("edit.undo", json::Value::object());
    s.ui_requests.clear();
    state.ResumeTiming();
  }
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    // The whole of a 56,000-paragraph document selected.
    benchmark::RegisterBenchmark((std::string("BM_CmdAll/") + call.id).c_str(), BM_Para, call, 0u)
        ->Arg(56000)
        ->Unit(benchmark::kMillisecond);
    for (uint32_t span : {1u, 100u}) {
      const std::string name = std::string(span == 1 ? "BM_Cmd/" : "BM_Cmd100/") + call.id;
      benchmark::RegisterBenchmark(name.c_str(), BM_Para, call, span)
          ->Arg(5000)
          ->Arg(50000)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
