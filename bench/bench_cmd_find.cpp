// Find and replace over long documents (5,000 and 50,000 body paragraphs
// of the model's benchmark document): every search covers the whole story,
// so BM_Scan/<id>/<paragraphs> in milliseconds must grow linearly. Also
// the compilation of a 1,024-character wildcard pattern.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/find_pattern/find_pattern.h"
#include "engine/cmd/find_pattern/regex.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

// One timed search. Two entries share the id edit.find, so name, not id, tells them apart in the
// benchmark's title; params is JSON text.
struct Call {
  const char* name;
  const char* id;
  const char* params;
};

const Call CALLS[] = {
    {"plain", "edit.find", R"({"text":"the"})"},
    {"marks", "edit.find", R"({"text":"e^p","matchCase":true})"},
    {"wildcards", "edit.findNext", R"({"text":"<(s*)>","wildcards":true})"},
    {"regex", "edit.advancedFind", R"({"text":"[a-z]+ing\\b","regex":true})"},
    {"replaceAll", "edit.replaceAll", R"({"text":"the","with":"THE","matchCase":true})"},
};

void BM_Scan(benchmark::State& state, const Call& call) {
  // Built on the first call and shared by every later run, so each session reuses one command
  // table.
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  // Parsed once ahead of the loop, so reading the JSON is not part of the measured time.
  const json::Value params = json::parse(call.params).value();
  const std::string_view id = call.id;
  for (auto _ : state) {
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    // Matching is case-sensitive here, so once "the" has become "THE" a second round would find
    // nothing to replace. Undoing restores the text, with the clock stopped.
    if (id == "edit.replaceAll") {
      state.PauseTiming();
      (void)s.run("edit.undo", json::Value::object());
      state.ResumeTiming();
    }
  }
}

void BM_CompileWildcard(benchmark::State& state) {
  // 1,024 characters: 64 times a 16-character piece.
  std::string text;
  while (text.size() < 1024) text += "<(s*)>[!a-c]{2,}";
  cmd::find_pattern::Options options;
  options.wildcards = true;
  for (auto _ : state) {
    auto compiled = cmd::find_pattern::compile(text, options);
    if (!compiled) {
      state.SkipWithError(compiled.error().c_str());
      return;
    }
    // Both steps are timed: the wildcard text becomes a regex pattern, then that pattern is built
    // into a Regex. A failure in either ends the run with its message.
    auto regex = cmd::find_pattern::Regex::build(compiled->pattern, false);
    if (!regex) {
      state.SkipWithError(regex.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(regex);
  }
}
BENCHMARK(BM_CompileWildcard)->Unit(benchmark::kMillisecond);

// Initialising this constant runs the lambda before main, which registers each search at both
// sizes, as in BM_Scan/plain/5000.
const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    benchmark::RegisterBenchmark((std::string("BM_Scan/") + call.name).c_str(), BM_Scan, call)
        ->Arg(5000)
        ->Arg(50000)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
