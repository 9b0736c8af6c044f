// The table commands on long documents (5,000 and 50,000 body paragraphs of
// the model's benchmark document, with a 10 × 10 table in the middle), each
// through Session::run with the caret in the table
// (BM_Cmd/<id>/<paragraphs>), in microseconds. Each round is undone outside
// the timing, so every round does the same work. The commands that insert
// a table (from text, quick tables) run with the caret in the paragraph
// before the table.
//
// Deleting a table style walks every story for tables that use it:
// BM_Scan/table.deleteStyle/<paragraphs> reports its time per 1,000 body
// paragraphs ("per_1000_paras"), which must stay flat.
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
  // The caret in the paragraph before the table instead.
  bool before = false;
  // The name's suffix when one id is measured twice.
  const char* variant = "";
};

const Call CALLS[] = {
    {"table.insertRowAbove", "{}", 5, 5, 5, 5},      {"table.insertRowBelow", "{}", 5, 5, 5, 5},
    {"table.insertColumnLeft", "{}", 5, 5, 5, 5},    {"table.insertColumnRight", "{}", 5, 5, 5, 5},
    {"table.deleteRow", "{}", 4, 5, 5, 5},           {"table.deleteColumn", "{}", 5, 4, 5, 5},
    {"table.deleteTable", "{}", 5, 5, 5, 5},         {"table.deleteCells", "{}", 5, 5, 5, 5},
    {"table.merge", "{}", 4, 4, 5, 5},               {"table.split", R"({"columns":3})", 5, 5, 5, 5},
    {"table.splitTable", "{}", 5, 5, 5, 5},          {"table.sort", R"({"descending":true})", 5, 5, 5, 5},
    {"table.formula", "{}", 9, 5, 9, 5},
    {"table.style", R"({"style":"Grid Table 1 Light"})", 5, 5, 5, 5},
    {"table.look", R"({"totalRow":true})", 5, 5, 5, 5},
    {"table.shading", R"({"color":"FFEE00"})", 2, 2, 7, 7},
    {"table.borders", R"({"kind":"outside","width":3})", 5, 5, 5, 5},
    {"table.cellAlign", R"({"value":"center"})", 2, 2, 7, 7},
    {"table.textDirection", "{}", 2, 2, 7, 7},
    {"table.autofit", R"({"mode":"window"})", 5, 5, 5, 5},
    {"table.distributeColumns", "{}", 5, 5, 5, 5},
    {"table.distributeRows", "{}", 5, 5, 5, 5},
    {"table.columnWidth", R"({"width":40})", 5, 5, 5, 5},
    {"table.rowHeight", R"({"height":30,"rule":"exact"})", 5, 5, 5, 5},
    {"table.repeatHeader", "{}", 0, 0, 0, 0},
    {"table.altText", R"({"title":"Numbers","text":"A 10 by 10 table"})", 5, 5, 5, 5},
    {"table.toText", "{}", 5, 5, 5, 5},
    {"table.selectTable", "{}", 5, 5, 5, 5},
    {"table.selectRow", "{}", 5, 5, 5, 5},
    {"table.selectCell", "{}", 5, 5, 5, 5},
    {"table.rtl", "{}", 5, 5, 5, 5},
    {"table.properties", R"({"align":"center","rowHeight":30,"columnWidth":60,"valign":"bottom"})", 5, 5, 5, 5},
    {"table.properties", "{}", 5, 5, 5, 5, false, "/report"},
    {"table.fromText", "{}", 0, 0, 0, 0, true},
    {"table.quick", R"({"kind":"calendar"})", 0, 0, 0, 0, true},
    {"table.newStyle", R"({"name":"Ledger","headerRow":{"fill":"1F4E79","bold":true},"wholeTable":{"borders":true}})",
     5, 5, 5, 5},
    {"table.modifyStyle", R"({"style":"TableGrid","bandedRows":{"fill":"EEEEEE"},"apply":true})", 5, 5, 5, 5},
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
  const Selection sel = call.before ? Selection::caret(doc::Pos::body(at - 1, 0))
                                    : Selection{pos(call.r0, call.c0), pos(call.r1, call.c1)};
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

// table.deleteStyle on a style that the middle table uses: every story is
// walked for the tables to move.
void BM_DeleteStyle(benchmark::State& state) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  const size_t paras = static_cast<size_t>(state.range(0));
  Session s(bench::build_document(paras), table);
  const uint32_t at = static_cast<uint32_t>(s.doc.body.size() / 2);
  if (!s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(at), doc::Block(number_table()))) {
    state.SkipWithError("no table");
    return;
  }
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{at, 5, 5, 0}, 0});
  if (!s.run("table.newStyle", json::parse(R"({"name":"Ledger"})").value())) {
    state.SkipWithError("no style");
    return;
  }
  const json::Value params = json::parse(R"({"style":"Ledger"})").value();
  for (auto _ : state) {
    auto r = s.run("table.deleteStyle", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
  state.counters["per_1000_paras"] = benchmark::Counter(static_cast<double>(paras) / 1000.0,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeleteStyle)->Name("BM_Scan/table.deleteStyle")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    const std::string name = std::string("BM_Cmd/") + call.id + call.variant;
    benchmark::RegisterBenchmark(name.c_str(), BM_Table, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
