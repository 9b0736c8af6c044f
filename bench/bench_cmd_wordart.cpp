// WordArt on long documents (5,000 and 50,000 body paragraphs of the
// model's benchmark document), through Session::run, in microseconds:
// inserting WordArt of a 1000-character text at a caret
// (BM_Cmd/insert.wordArt/<paragraphs>) and a WordArt style given to 100
// selected paragraphs (BM_Cmd100/format.textEffects/<paragraphs>), as the
// Font group's commands are timed. Each round is undone outside the timing,
// so every round does the same work.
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

void BM_WordArt(benchmark::State& state, const char* id, const std::string& params_text, uint32_t span) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  uint32_t first = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[first]->is_para()) ++first;
  // A caret, or whole paragraphs from the middle of the document.
  uint32_t last = first + (span == 0 ? 0 : span - 1);
  while (last < s.doc.body.size() && !s.doc.body[last]->is_para()) ++last;
  const Selection sel = span == 0 ? Selection::caret(doc::Pos::body(first, 0))
                                  : Selection{doc::Pos::body(first, 0),
                                              doc::Pos::body(last, s.doc.body[last]->para()->text.size())};
  const json::Value params = json::parse(params_text).value();
  // Once before timing: the first font lookup loads the font catalogue.
  s.sel = sel;
  (void)s.run(id, params);
  (void)s.run("edit.undo", json::Value::object());
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(id, params);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
}

std::string thousand_characters() {
  std::string text;
  while (text.size() < 1000) text += "WordArt on a page ";
  text.resize(1000);
  return R"({"text":")" + text + R"(","style":"gradient","transform":"textArchUp"})";
}

const bool REGISTERED = [] {
  benchmark::RegisterBenchmark("BM_Cmd/insert.wordArt", BM_WordArt, "insert.wordArt", thousand_characters(), 0u)
      ->Arg(5000)
      ->Arg(50000)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_Cmd100/format.textEffects", BM_WordArt, "format.textEffects",
                               std::string(R"({"style":"glowing"})"), 100u)
      ->Arg(5000)
      ->Arg(50000)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
