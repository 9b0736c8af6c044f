// Content controls on a long document: 50,000 body paragraphs of the
// model's benchmark document, every fifth wrapped in an inline rich-text
// control (10,000 controls). Through Session::run, undone outside the
// timing: BM_Cmd/text.insert/50000 types one character inside a control in
// the middle and BM_Cmd/text.backspace/50000 deletes one there; the
// ":outside" cases do the same in a paragraph near the end that holds no
// control. BM_NewId/10000 chooses the id of a new control. Microseconds.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t PARAS = 50000;
constexpr size_t EVERY = 5;

// The benchmark document with every EVERY-th paragraph's text wrapped in a
// control; returns the path of the middle wrapped paragraph.
doc::Document with_controls(size_t paras, doc::Path& middle) {
  doc::Document d = bench::build_document(paras);
  int64_t id = 1;
  size_t seen = 0;
  for (size_t k = 0; k < d.body.size(); ++k) {
    if (!d.body[k]->para()) continue;
    if (seen++ % EVERY != 0) continue;
    doc::Paragraph& p = *d.body[k].make_mut().para();
    doc::ContentControl c = doc::ContentControl::make(doc::ControlKind::RichText{});
    c.id = id++;
    (void)p.insert_object(p.text.size(), doc::InlineObject(doc::InlineObject::ControlEnd{}), doc::CharProps{});
    (void)p.insert_object(0, doc::InlineObject(doc::InlineObject::ControlStart{Box<doc::ContentControl>(std::move(c))}),
                          doc::CharProps{});
    if (seen - 1 == paras / 2 / EVERY * EVERY) middle = doc::Path::top(static_cast<uint32_t>(k));
  }
  // Marks the changed blocks checked, as opening a file does, so that the
  // rounds don't check all of them again.
  d.ensure_nonempty();
  return d;
}

// `outside`: in the paragraph before the last, which holds no control, so
// that nothing near the caret answers and the whole body is passed over.
void BM_InControl(benchmark::State& state, const char* id, const char* text, bool outside) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Path middle;
  Session s(with_controls(static_cast<size_t>(state.range(0)), middle), registry);
  if (outside) middle = doc::Path::top(static_cast<uint32_t>(s.doc.body.size() - 2));
  const Selection sel = Selection::caret(doc::Pos{doc::StoryRef::body(), middle, 5});
  s.reset_history();
  const json::Value params = json::parse(text).value();
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_InControl, insert, "text.insert", R"({"text":"x"})", false)
    ->Name("BM_Cmd/text.insert")
    ->Arg(PARAS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InControl, backspace, "text.backspace", "{}", false)
    ->Name("BM_Cmd/text.backspace")
    ->Arg(PARAS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InControl, outside, "text.insert", R"({"text":"x"})", true)
    ->Name("BM_Cmd/text.insert:outside")
    ->Arg(PARAS)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InControl, backspaceOutside, "text.backspace", "{}", true)
    ->Name("BM_Cmd/text.backspace:outside")
    ->Arg(PARAS)
    ->Unit(benchmark::kMicrosecond);

void BM_NewId(benchmark::State& state) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Path middle;
  Session s(with_controls(static_cast<size_t>(state.range(0)) * EVERY, middle), registry);
  for (auto _ : state) benchmark::DoNotOptimize(cmd::controls::new_id(s));
}
BENCHMARK(BM_NewId)->Arg(PARAS / EVERY)->Unit(benchmark::kMicrosecond);

}  // namespace
