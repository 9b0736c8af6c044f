// The page setup commands on long documents (5,000 and 50,000 body
// paragraphs of the model's benchmark document, a section break every 500
// paragraphs), each through Session::run with the selection across three
// sections (BM_Cmd/<id>/<paragraphs>), in microseconds. Each round is
// undone outside the timing, so every round does the same work. The
// commands find their sections through the model's section index, so no
// figure should grow with the document. Columns for the whole document
// change every section: BM_Scan/layout.columns/document/<paragraphs>
// reports its time per section ("per_section"), which must stay flat.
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

constexpr size_t SECTION_EVERY = 500;

struct Call {
  const char* id;
  const char* params;
  // The name's suffix when one id is measured twice.
  const char* variant = "";
  // Changes every section of the document, so its time grows with their
  // number: reported as BM_Scan/<id><variant> with the time per section.
  bool scan = false;
};

const Call CALLS[] = {
    {"layout.margins", R"({"preset":"moderate"})"},
    {"layout.orientation", "{}"},
    {"layout.size", R"({"name":"A4"})"},
    {"layout.columns", R"({"count":2,"separator":true})"},
    {"layout.columns", R"({"preset":"left","apply":"document"})", "/document", true},
    {"layout.columns", R"({"count":3,"apply":"forward"})", "/forward"},
    {"layout.break", "{}"},
    {"layout.break", R"({"kind":"nextPage"})", "/nextPage"},
    {"layout.lineNumbers", R"({"value":"restartPage","countBy":5})"},
    {"layout.pageSetup", R"({"section":{"pageW":500,"marginTop":50}})"},
    {"layout.verticalAlign", R"({"value":"center"})"},
    {"layout.sectionRtl", "{}"},
    {"layout.differentFirstPage", "{}"},
    {"layout.differentOddEven", "{}"},
    {"layout.pageNumberFormat", R"({"format":"upperRoman","start":1})"},
    {"layout.documentGrid", R"({"type":"lines","linesPerPage":40,"charsPerLine":40})"},
    {"layout.section", "{}"},
};

doc::Document sectioned_document(size_t paras) {
  doc::Document d = bench::build_document(paras);
  for (size_t k = SECTION_EVERY - 1; k < d.body.size(); k += SECTION_EVERY) {
    // The benchmark document has tables here and there: the break goes on
    // the next paragraph.
    size_t at = k;
    while (at < d.body.size() && !d.body[at]->para()) ++at;
    if (at + 1 >= d.body.size()) break;
    d.body[at].make_mut().para()->section = doc::SectionProps();
  }
  d.ensure_nonempty();
  return d;
}

void BM_Page(benchmark::State& state, const Call& call) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(sectioned_document(static_cast<size_t>(state.range(0))), table);
  // From the middle of one section to the middle of the section after the next.
  const uint32_t from = static_cast<uint32_t>((s.doc.body.size() / 2 / SECTION_EVERY) * SECTION_EVERY + 250);
  uint32_t to = from + 2 * SECTION_EVERY;
  while (from < to && !s.doc.body[from]->para()) --to;
  while (!s.doc.body[to]->para()) ++to;
  const Selection sel{doc::Pos::body(from, 0), doc::Pos::body(to, 1)};
  if (s.doc.section_index_of(to) != s.doc.section_index_of(from) + 2) {
    state.SkipWithError("the selection does not span three sections");
    return;
  }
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
  if (call.scan) {
    state.counters["per_section"] = benchmark::Counter(static_cast<double>(s.doc.sections().size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
  }
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    const std::string name = std::string(call.scan ? "BM_Scan/" : "BM_Cmd/") + call.id + call.variant;
    benchmark::RegisterBenchmark(name.c_str(), BM_Page, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
