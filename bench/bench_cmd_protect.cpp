// Protection and tracked formatting on long documents: the model's
// benchmark document with its middle paragraph made an editable region for
// everyone. Through Session::run, undone outside the timing:
// BM_GuardedKeystroke types one character in the region under "readOnly"
// (the command is guarded: everything outside the region is compared),
// BM_Keystroke the same without protection; BM_RecordFormat makes one word
// of the middle paragraph bold with change tracking on (the recording
// pass), BM_Format the same without tracking. Microseconds.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t SMALL = 5000;
constexpr size_t LARGE = 50000;

// The benchmark document with the text of its middle paragraph inside a
// region for everyone; `middle` is that paragraph's path.
doc::Document with_region(size_t paras, doc::Path& middle) {
  doc::Document d = bench::build_document(paras);
  for (size_t k = d.body.size() / 2; k < d.body.size(); ++k) {
    if (!d.body[k]->para() || d.body[k]->para()->text.size() < 12) continue;
    doc::Paragraph& p = *d.body[k].make_mut().para();
    (void)p.insert_object(p.text.size(), doc::InlineObject(doc::InlineObject::PermEnd{0}), doc::CharProps{});
    (void)p.insert_object(0, doc::InlineObject(doc::InlineObject::PermStart{0, "everyone", ""}), doc::CharProps{});
    middle = doc::Path::top(static_cast<uint32_t>(k));
    break;
  }
  d.ensure_nonempty();
  return d;
}

enum class Setup { Plain, ReadOnly, Tracked };

void run_rounds(benchmark::State& state, Session& s, const Selection& sel, const char* id, const json::Value& params) {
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

void BM_Typing(benchmark::State& state, Setup setup) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Path middle;
  Session s(with_region(static_cast<size_t>(state.range(0)), middle), registry);
  if (setup == Setup::ReadOnly) s.doc.settings.protection = "readOnly";
  s.reset_history();
  // Just after the region's start anchor and two characters.
  const Selection sel = Selection::caret(doc::Pos{doc::StoryRef::body(), middle, 5});
  run_rounds(state, s, sel, "text.insert", json::parse(R"({"text":"x"})").value());
}
BENCHMARK_CAPTURE(BM_Typing, guarded, Setup::ReadOnly)
    ->Name("BM_GuardedKeystroke")
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Typing, plain, Setup::Plain)
    ->Name("BM_Keystroke")
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMicrosecond);

void BM_Bold(benchmark::State& state, Setup setup) {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  doc::Path middle;
  Session s(with_region(static_cast<size_t>(state.range(0)), middle), registry);
  if (setup == Setup::Tracked) s.doc.settings.track_changes = true;
  s.reset_history();
  // A word-long stretch after the region's start anchor.
  const Selection sel{doc::Pos{doc::StoryRef::body(), middle, 3}, doc::Pos{doc::StoryRef::body(), middle, 9}};
  run_rounds(state, s, sel, "format.bold", json::parse("{}").value());
}
BENCHMARK_CAPTURE(BM_Bold, tracked, Setup::Tracked)
    ->Name("BM_RecordFormat")
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bold, plain, Setup::Plain)
    ->Name("BM_Format")
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
