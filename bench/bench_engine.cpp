// Session::run on large documents (5,000 and 50,000 body paragraphs of
// mixed text): typing one character (each command takes a snapshot; the
// typing merges into one undo step), typing characters in different places
// (each command its own undo step, the stack at its 500-step limit), and
// the scenario: 1,000 typed characters and then 1,000 undos, with
// the memory that 500 undo steps hold. Typing one character is also timed
// on long documents (up to 400,000 paragraphs), plain and with the mixed
// formatting and the tables of the model's benchmark document, to show
// that a command costs what it touches and not the length of the story.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using namespace brivel::engine;

const char* const WORDS[] = {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "while",
                             "seven", "zebras", "quietly", "graze", "near", "a", "river", "bank"};

std::string sentence(size_t k) {
  std::string s;
  const size_t n = 8 + k % 12;
  for (size_t w = 0; w < n; ++w) {
    if (w > 0) s += ' ';
    s += WORDS[(k * 7 + w * 3) % std::size(WORDS)];
  }
  return s;
}

doc::Document build_document(size_t paragraphs) {
  doc::Document d;
  d.body.clear();
  d.body.reserve(paragraphs);
  for (size_t k = 0; k < paragraphs; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text(sentence(k), doc::CharProps{});
    if (k % 3 == 0) (void)p.format(0, 3, [](doc::CharProps& c) { c.bold = true; });
    d.body.push_back(doc::para_block(std::move(p)));
  }
  return d;
}

// The commands the benchmarks run: typing at the caret, placing the caret,
// and undo, under their real ids.
CmdResult<json::Value> insert_text(Session& s, const json::Value& params) {
  auto text = p::req_str(params, "text");
  if (!text) return std::unexpected(text.error());
  auto after = s.doc.insert_text(s.sel.focus, *text, s.typing_props());
  if (!after) return std::unexpected(CmdError::from(after.error()));
  s.sel = Selection::caret(*after);
  return cmd::sel_result(s);
}

CmdResult<json::Value> caret_set(Session& s, const json::Value& params) {
  const json::Value* at = params.get("at");
  auto pos = at ? cmd::parse_pos(*at) : std::nullopt;
  if (!pos) return std::unexpected(CmdError::bad_params("`at` (position) is required"));
  s.sel = Selection::caret(*pos);
  return cmd::sel_result(s);
}

CmdResult<json::Value> undo(Session& s, const json::Value&) { return json::Value(s.undo()); }

std::shared_ptr<const Registry> bench_registry() {
  static const std::vector<CommandSpec> specs = {
      {"text.insert", "Type Text", "Editing", "", "{\"text\": string}", always, insert_text, true},
      {"caret.set", "Place Caret", "Navigation", "", "{\"at\": Pos}", always, caret_set, false},
      {"edit.undo", "Undo", "Quick Access Toolbar", "Mod+Z", "{}", always, undo, false},
  };
  return std::make_shared<const Registry>(specs);
}

json::Value at_block(size_t block) {
  return json::Value::object({{"at", json::Value::object({{"block", json::Value(static_cast<uint64_t>(block))}})}});
}

size_t heap_in_use() { return mallinfo2().uordblks; }

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One character per command at the same caret: the snapshot of every
// command, one "Typing" step for all of them.
void BM_TypeCharacter(benchmark::State& state) {
  Session s(build_document(static_cast<size_t>(state.range(0))), bench_registry());
  const json::Value params = json::Value::object({{"text", json::Value("x")}});
  for (auto _ : state) {
    auto r = s.run("text.insert", params);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["undo_steps"] = static_cast<double>(s.undo_stack.size());
}
BENCHMARK(BM_TypeCharacter)->Arg(5000)->Arg(50000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// The same on the model's benchmark document: formatted runs, and a table
// every 300 paragraphs (each of which the check after a command visits).
void BM_TypeCharacterWithTables(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), bench_registry());
  const doc::BlockList& body = s.doc.body;
  size_t at = body.size() / 2;
  while (!body[at]->is_para()) ++at;
  (void)s.run("caret.set", at_block(at));
  const json::Value params = json::Value::object({{"text", json::Value("x")}});
  for (auto _ : state) {
    auto r = s.run("text.insert", params);
    if (!r) state.SkipWithError("typing failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["blocks"] = static_cast<double>(s.doc.body.size());
}
BENCHMARK(BM_TypeCharacterWithTables)->Arg(50000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMicrosecond);

// One character per command, each in another paragraph after a caret
// command, so that each is its own undo step; the stack stays at its limit.
void BM_TypeCharacterStep(benchmark::State& state) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  Session s(build_document(paragraphs), bench_registry());
  const json::Value params = json::Value::object({{"text", json::Value("x")}});
  for (size_t k = 0; k < UNDO_LIMIT; ++k) {
    (void)s.run("caret.set", at_block(k * 7 % paragraphs));
    (void)s.run("text.insert", params);
  }
  size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    (void)s.run("caret.set", at_block(k++ * 7 % paragraphs));
    state.ResumeTiming();
    auto r = s.run("text.insert", params);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["undo_steps"] = static_cast<double>(s.undo_stack.size());
}
BENCHMARK(BM_TypeCharacterStep)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// 1,000 typed characters, each its own undo step (the first 500 steps are
// dropped at the limit), then 1,000 undos through Session::run (500 of
// them find nothing left). Reports the time per typing command and per
// undo command, and the heap that the 500 undo steps hold.
void BM_TypeThenUndo(benchmark::State& state) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  constexpr size_t COMMANDS = 1000;
  const json::Value params = json::Value::object({{"text", json::Value("x")}});
  const json::Value no_params = json::Value::object();
  double type_seconds = 0;
  double undo_seconds = 0;
  double undo_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Session s(build_document(paragraphs), bench_registry());
    const size_t heap_before = heap_in_use();
    state.ResumeTiming();
    for (size_t k = 0; k < COMMANDS; ++k) {
      (void)s.run("caret.set", at_block(k * 37 % paragraphs));
      const auto t0 = std::chrono::steady_clock::now();
      auto r = s.run("text.insert", params);
      type_seconds += seconds_since(t0);
      benchmark::DoNotOptimize(r);
    }
    state.PauseTiming();
    undo_bytes = static_cast<double>(heap_in_use()) - static_cast<double>(heap_before);
    state.ResumeTiming();
    for (size_t k = 0; k < COMMANDS; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      auto r = s.run("edit.undo", no_params);
      undo_seconds += seconds_since(t0);
      benchmark::DoNotOptimize(r);
    }
    state.PauseTiming();
    { Session dropped = std::move(s); }
    state.ResumeTiming();
  }
  const double runs = static_cast<double>(state.iterations()) * COMMANDS;
  state.counters["type_us"] = type_seconds * 1e6 / runs;
  state.counters["undo_us"] = undo_seconds * 1e6 / runs;
  state.counters["undo500_MB"] = undo_bytes / 1e6;
}
BENCHMARK(BM_TypeThenUndo)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
