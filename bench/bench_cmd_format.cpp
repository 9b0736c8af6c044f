// The Font group commands on long documents (5,000 and 50,000 body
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

#include <cstdint>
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
    {"format.bold", "{}"},
    {"format.underline", "{}"},
    {"format.subscript", "{}"},
    {"format.font", R"({"name":"Georgia"})"},
    {"format.size", R"({"size":14})"},
    {"format.growFont", "{}"},
    {"format.color", R"({"color":"C00000"})"},
    {"format.highlight", R"({"color":"Gray 50"})"},
    {"format.shading", R"({"color":"EEEEEE"})"},
    {"format.changeCase", R"({"mode":"upper"})"},
    {"format.clear", "{}"},
    {"format.resetChar", "{}"},
    {"format.spacing", R"({"points":1})"},
    {"format.charStyle", R"({"style":"Strong"})"},
    {"format.set", R"({"props":{"italic":true}})"},
    {"format.state", "{}"},
    {"format.fontDialog", "{}"},
};

constexpr uint32_t ALL = UINT32_MAX;

void BM_Format(benchmark::State& state, const Call& call, uint32_t span) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  uint32_t first = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[first]->is_para()) ++first;
  // A word: the first five bytes of a paragraph; else whole paragraphs;
  // ALL: everything, as Select All leaves it.
  uint32_t last = first + (span == 0 || span == ALL ? 0 : span - 1);
  while (last < s.doc.body.size() && !s.doc.body[last]->is_para()) ++last;
  const uint64_t end = span == 0 ? 5 : s.doc.body[last]->para()->text.size();
  const Selection sel = span == ALL
                            ? Selection{s.doc.start_of(doc::StoryRef::body()), s.doc.end_of(doc::StoryRef::body())}
                            : Selection{doc::Pos::body(first, 0), doc::Pos::body(last, end)};
  const json::Value params = json::parse(call.params).value();
  const std::string_view id = call.id;
  const bool undo = id != "format.state" && id != "format.fontDialog";
  // Once before timing: the first font lookup loads the font catalogue.
  s.sel = sel;
  (void)s.run(call.id, params);
  if (undo) (void)s.run("edit.undo", json::Value::object());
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
    benchmark::RegisterBenchmark((std::string("BM_CmdAll/") + call.id).c_str(), BM_Format, call, ALL)
        ->Arg(56000)
        ->Unit(benchmark::kMillisecond);
    for (uint32_t span : {0u, 1u, 100u}) {
      const std::string name = std::string(span == 0 ? "BM_CmdWord/" : span == 1 ? "BM_Cmd/" : "BM_Cmd100/") + call.id;
      benchmark::RegisterBenchmark(name.c_str(), BM_Format, call, span)
          ->Arg(5000)
          ->Arg(50000)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
