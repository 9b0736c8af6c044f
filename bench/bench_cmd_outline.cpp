// The outline commands on long documents (5,000 and 50,000 body paragraphs
// of the model's benchmark document, a level-2 heading every tenth) in
// Outline view with ten headings collapsed, each through Session::run with
// the outline upkeep after it (BM_Cmd/<id>/<paragraphs>), and typing one
// character there (BM_Cmd/text.insert/<paragraphs>), in microseconds. Each
// round's change is undone, and the view record restored, outside the
// timing, so that every round does the same work.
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
  // Where the caret stands: on a heading or in body text.
  bool on_heading;
};

const Call CALLS[] = {
    {"outline.promoteToHeading1", "{}", false},
    {"outline.promote", "{}", true},
    {"outline.demote", "{}", true},
    {"outline.demoteToBody", "{}", true},
    {"outline.level", R"({"level":3})", false},
    {"outline.moveUp", "{}", true},
    {"outline.moveDown", "{}", true},
    {"outline.expand", "{}", true},
    {"outline.collapse", "{}", true},
    {"outline.toggle", "{}", true},
    {"outline.selectSubtree", "{}", true},
    {"outline.showLevel", R"({"level":2})", true},
    {"outline.showLevel1", "{}", true},
    {"outline.showAll", "{}", true},
    {"outline.firstLineOnly", "{}", true},
    {"outline.showFormatting", "{}", true},
    {"outline.close", "{}", true},
    {"outline.state", "{}", true},
    {"para.moveUp", "{}", false},
    {"para.moveDown", "{}", false},
    {"para.promote", "{}", false},
    {"para.demote", "{}", true},
    {"text.insert", R"({"text":"x"})", false},
};

void BM_Outline(benchmark::State& state, const Call& call) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), table);
  (void)s.run("view.outline", json::Value::object());
  // Ten headings collapsed, spread over the document; the caret is placed
  // near the middle, away from them.
  const size_t n = s.doc.body.size();
  size_t collapsed = 0;
  for (size_t i = 0; i < n && collapsed < 10; i += n / 10) {
    size_t h = i;
    while (h < n && !(s.doc.body[h]->para() && s.doc.body[h]->para()->props->style)) ++h;
    if (h >= n) break;
    (void)s.run("outline.collapse", json::parse(R"({"block":)" + std::to_string(h) + "}").value());
    ++collapsed;
  }
  if (collapsed != 10 || s.view.outline.collapsed.size() != 10) state.SkipWithError("ten headings not collapsed");
  size_t at = n / 2 + 5;
  while (at < n && !s.doc.body[at]->para()) ++at;
  while (at < n && (s.doc.body[at]->para()->props->style.has_value() != call.on_heading)) ++at;
  const Selection sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(at), 0));
  const ViewState view = s.view;
  const json::Value params = json::parse(call.params).value();
  const bool mutates = table->get(call.id)->mutates;
  // Warm the memo as an editing session would have.
  s.sel = sel;
  (void)s.run("outline.state", json::Value::object());
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(call.id, params);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (mutates) (void)s.run("edit.undo", json::Value::object());
    s.view = view;
    state.ResumeTiming();
  }
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    const std::string name = std::string("BM_Cmd/") + call.id;
    benchmark::RegisterBenchmark(name.c_str(), BM_Outline, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
