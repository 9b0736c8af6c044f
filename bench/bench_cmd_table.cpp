// The table commands on long documents (5,000 and 50,000 body paragraphs of
// the model's benchmark document, with a 10 × 10 table in the middle), each
// through Session::run with the caret in the table
// (BM_Cmd/<id>/<paragraphs>), in microseconds. Each round is undone outside
// the timing, so every round does the same work.
#include "doc_generator.h"

#include "doc/block/block.h"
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
  // The selection: from (row, cell) to (row, cell) of the table.
  uint32_t r0, c0, r1, c1;
};

const Call CALLS[] = {
    {"table.insertRowAbove", "{}", 5, 5, 5, 5},      {"table.insertRowBelow", "{}", 5, 5, 5, 5},
    {"table.insertColumnLeft", "{}", 5, 5, 5, 5},    {"table.insertColumnRight", "{}", 5, 5, 5, 5},
    {"table.deleteRow", "{}", 4, 5, 5, 5},           {"table.deleteColumn", "{}", 5, 4, 5, 5},
    {"table.deleteTable", "{}", 5, 5, 5, 5},         {"table.deleteCells", "{}", 5, 5, 5, 5},
    {"table.merge", "{}", 4, 4, 5, 5},               {"table.split", R"({"columns":3})", 5, 5, 5, 5},
    {"table.splitTable", "{}", 5, 5, 5, 5},          {"table.sort", R"({"descending":true})", 5, 5, 5, 5},
    {"table.formula", "{}", 9, 5, 9, 5},
};

doc::Table number_table() {
  doc::Table t = doc::Table::make(10, 10, 500);
  for (uint32_t r = 0; r < 10; ++r) {
    for (uint32_t c = 0; c < 10; ++c) {
      t.rows[r].cells[c].blocks[0] =
          Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(std::to_string((r * 37 + c * 11) % 97), {})));
    }
  }
  return t;
}

void BM_Table(benchmark::State& state, const Call& call) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  const uint32_t at = static_cast<uint32_t>(s.doc.body.size() / 2);
  if (!s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(at), doc::Block(number_table()))) {
    state.SkipWithError("no table");
    return;
  }
  auto pos = [&](uint32_t r, uint32_t c) { return doc::Pos{doc::StoryRef::body(), doc::Path{at, r, c, 0}, 0}; };
  const Selection sel{pos(call.r0, call.c0), pos(call.r1, call.c1)};
  const json::Value params = json::parse(call.params).value();
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(call.id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    const std::string name = std::string("BM_Cmd/") + call.id;
    benchmark::RegisterBenchmark(name.c_str(), BM_Table, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
