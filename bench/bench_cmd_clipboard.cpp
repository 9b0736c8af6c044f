// The clipboard commands on long documents (5,000 and 50,000 body
// paragraphs of the model's benchmark document): copy, cut, paste and
// Paste Special of one paragraph, undo, redo and the format painter, each
// through Session::run, as BM_Cmd/<id>/<paragraphs> in microseconds. A
// command must cost what it touches, not the length of the story.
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
    {"edit.copy", "{}"},
    {"edit.cut", "{}"},
    {"edit.paste", "{}"},
    {"edit.pasteSpecial", R"({"as":"formatted"})"},
    {"edit.undo", "{}"},
    {"edit.redo", "{}"},
    {"edit.pasteFormat", "{}"},
};

// A paragraph in the middle of the body; tables are passed over.
uint32_t middle_para(const doc::Document& d) {
  for (uint32_t k = static_cast<uint32_t>(d.body.size() / 2); k < d.body.size(); ++k) {
    if (d.body[k]->is_para() && !d.body[k]->para()->text.empty()) return k;
  }
  return 0;
}

void BM_Cmd(benchmark::State& state, const Call& call) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  const uint32_t k = middle_para(s.doc);
  const uint64_t len = s.doc.body[k]->para()->text.size();
  const json::Value params = json::parse(call.params).value();
  const std::string_view id = call.id;
  auto select_para = [&] { s.sel = Selection{doc::Pos::body(k, 0), doc::Pos::body(k, len)}; };
  select_para();
  (void)s.run("edit.copy", json::Value::object());
  (void)s.run("edit.formatPainter", json::Value::object({{"sticky", json::Value(true)}}));
  if (id == "edit.undo" || id == "edit.redo") {
    for (int n = 0; n < 500; ++n) {
      s.sel = Selection::caret(doc::Pos::body(k, 0));
      (void)s.run("edit.paste", json::Value::object());
    }
  }
  for (auto _ : state) {
    if (id == "edit.redo") {
      state.PauseTiming();
      (void)s.run("edit.undo", json::Value::object());
      state.ResumeTiming();
    } else if (id != "edit.undo") {
      state.PauseTiming();
      select_para();
      state.ResumeTiming();
    }
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    if (id == "edit.undo") {
      state.PauseTiming();
      (void)s.run("edit.redo", json::Value::object());
      state.ResumeTiming();
    } else if (id != "edit.copy" && id != "edit.redo") {
      // Back to the same document, so every round measures the same work.
      state.PauseTiming();
      (void)s.run("edit.undo", json::Value::object());
      state.ResumeTiming();
    }
  }
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    benchmark::RegisterBenchmark((std::string("BM_Cmd/") + call.id).c_str(), BM_Cmd, call)
        ->Arg(5000)
        ->Arg(50000)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
