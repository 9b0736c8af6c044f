// Mail merge at size: reading a delimited list of 100,000 rows of 8 cells
// (BM_ParseCsv), merging 1,000 records into a 20-paragraph letter with six
// MERGEFIELDs, an address block and a greeting line without saving
// (BM_Finish), and one preview step over the benchmark document of 50,000
// paragraphs holding 500 merge fields (BM_Refresh). Milliseconds.
#include "doc_generator.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

// Times three mail-merge steps on generated input: parsing the list, finishing the merge and
// moving to the next record. The two session benchmarks insert merge fields into a document, open
// a session on it and load a generated list before timing starts. Both sessions share one
// registry, built on first use. State changed by an iteration is put back while the timer is
// paused, so that passes start from comparable conditions.
const auto& shared_registry() {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  return registry;
}

constexpr const char* FIELDS[8] = {"Title", "FirstName", "LastName", "Company", "Address", "City", "PostalCode", "Amount"};

// Builds a header and `rows` data rows, so the text holds rows + 1 lines. The quotes around the
// company keep its comma inside one cell; without them a row would split into 9 cells instead of
// 8.
std::string list_text(size_t rows) {
  std::string csv;
  for (size_t k = 0; k < 8; ++k) csv += std::string(k ? "," : "") + FIELDS[k];
  csv += "\r\n";
  for (size_t r = 0; r < rows; ++r) {
    csv += "Dr,Ann" + std::to_string(r) + ",Lee,\"Acme, Inc.\",1 Main St,Oslo,0150," + std::to_string(r % 500) + "\r\n";
  }
  return csv;
}

void load(Session& s, size_t rows) {
  const json::Value params = json::Value::object({{"csv", json::Value(list_text(rows))}});
  if (!s.run("mailings.recipients", params)) std::abort();
}

// Inserts at offset 0 of the block and aborts on failure, so no figure comes from a document
// lacking a field.
void field(doc::Document& d, size_t block, std::string instr) {
  const doc::Pos at = doc::Pos::body(static_cast<uint32_t>(block), 0);
  if (!d.insert_object(at, doc::obj::Field{std::move(instr), "", false, false}, doc::CharProps())) std::abort();
}

void BM_ParseCsv(benchmark::State& state) {
  // One less for the header: 100,000 gives 99,999 data rows plus the header line.
  const std::string csv = list_text(static_cast<size_t>(state.range(0)) - 1);
  for (auto _ : state) {
    auto rows = cmd::mailings::parse_csv(csv);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ParseCsv)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Finish(benchmark::State& state) {
  doc::Document letter = bench::build_document(20);
  field(letter, 0, "ADDRESSBLOCK");
  field(letter, 2, "GREETINGLINE");
  // Blocks 3, 5, 7, 9, 11 and 13 receive FirstName to PostalCode, which fits the 20 paragraphs.
  for (size_t k = 0; k < 6; ++k) field(letter, 3 + 2 * k, std::string("MERGEFIELD ") + FIELDS[k + 1]);
  Session s(letter, shared_registry());
  load(s, static_cast<size_t>(state.range(0)));
  const doc::Document main = s.doc;
  const json::Value params = json::Value::object();
  for (auto _ : state) {
    auto r = s.run("mailings.finish", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    // Puts the unmerged letter back, so the next pass doesn't merge the previous result.
    s.set_document(main);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Finish)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Refresh(benchmark::State& state) {
  const size_t paras = static_cast<size_t>(state.range(0));
  doc::Document d = bench::build_document(paras);
  // 50,000 / 500 puts a field at blocks 0, 100, up to 49,900. Below 500 paragraphs the step would
  // be 0 and every field would land in block 0.
  const size_t every = paras / 500;
  for (size_t k = 0; k < 500; ++k) {
    const size_t block = k * every;
    // Blocks that aren't paragraphs are passed over, so fewer than 500 fields may be inserted.
    if (!d.body[block]->para()) continue;
    field(d, block, std::string("MERGEFIELD ") + FIELDS[k % 8]);
  }
  Session s(d, shared_registry());
  load(s, 1000);
  s.reset_history();
  const json::Value params = json::Value::object();
  for (auto _ : state) {
    auto r = s.run("mailings.next", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    s.reset_history();
    // Going back to 0 at 900 keeps the position well inside the 1,000 loaded records, however many
    // iterations run.
    if (s.merge.current >= 900) s.merge.current = 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Refresh)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace
