// The caret moves that need pages, with the program's layouter, on the
// benchmark document at 56,000 body paragraphs (a table every 300), in
// milliseconds:
// - BM_FirstCaretMove: `caret.down` near the start of a document just
//   opened (nothing laid out yet);
// - BM_FirstGotoPage: `edit.goto {"page": 2}` in the same state;
// - BM_CaretMoveAfterTyping: `caret.down` after one character typed where
//   the caret was (the pages before laid out already);
// - BM_CaretMoveAfterNewParagraph: `caret.up` after Enter;
// - BM_CaretMoveAfterStyleChange: `caret.down` after `styles.modify` of
//   the body text's style.
// Each of the three last runs at the start (arg 0) and in the middle
// (arg 1) of the body. The edits are made and undone outside the timing.
#include "doc_generator.h"

#include "base/allocator.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t PARAGRAPHS = 56'000;

const doc::Document& document() {
  static const doc::Document d = bench::build_document(PARAGRAPHS);
  return d;
}

json::Value params(const std::string& text) { return json::parse(text).value(); }

// A body paragraph at about `fraction` of the body, with an offset inside.
doc::Pos place(const doc::Document& d, double fraction) {
  auto block = static_cast<uint32_t>(static_cast<double>(d.body.size()) * fraction);
  while (!d.body[block]->is_para()) ++block;
  return doc::Pos::body(block, 3);
}

std::unique_ptr<Session> fresh_session() {
  auto session = std::make_unique<Session>(document());
  session->layouter = std::make_shared<PageLayouter>();
  return session;
}

void run_or_fail(benchmark::State& state, Session& session, const std::string& id, const json::Value& given) {
  if (auto result = session.run(id, given); !result) state.SkipWithError(result.error().to_string().c_str());
}

// A command on a document that nothing has been laid out of.
void BM_First(benchmark::State& state, const std::string& id, const std::string& given_text) {
  const json::Value given = params(given_text);
  for (auto _ : state) {
    state.PauseTiming();
    auto session = fresh_session();
    session->sel = Selection::caret(place(session->doc, 0.0001));
    state.ResumeTiming();
    run_or_fail(state, *session, id, given);
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
}

// A caret move after an edit at the caret, each round's edit undone.
void BM_AfterEdit(benchmark::State& state, const std::string& edit, const std::string& edit_params,
                  const std::string& move) {
  auto session = fresh_session();
  const doc::Pos at = place(session->doc, state.range(0) == 0 ? 0.0001 : 0.5);
  const json::Value edit_given = params(edit_params);
  const json::Value none = json::Value::object();
  session->sel = Selection::caret(at);
  // The pages up to the caret, as a session that got there has them.
  run_or_fail(state, *session, move, none);
  for (auto _ : state) {
    state.PauseTiming();
    session->sel = Selection::caret(at);
    run_or_fail(state, *session, edit, edit_given);
    state.ResumeTiming();
    run_or_fail(state, *session, move, none);
    state.PauseTiming();
    run_or_fail(state, *session, "edit.undo", none);
    session->ui_requests.clear();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  brivel::tune_allocator();
  benchmark::Initialize(&argc, argv);
  const std::string size = "/" + std::to_string(PARAGRAPHS);
  benchmark::RegisterBenchmark(("BM_FirstCaretMove" + size).c_str(),
                               [](benchmark::State& s) { BM_First(s, "caret.down", "{}"); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark(("BM_FirstGotoPage" + size).c_str(),
                               [](benchmark::State& s) { BM_First(s, "edit.goto", R"({"page": 2})"); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  struct Case {
    const char* name;
    const char* edit;
    const char* params;
    const char* move;
  };
  const Case cases[] = {
      {"BM_CaretMoveAfterTyping", "text.insert", R"({"text": "x"})", "caret.down"},
      {"BM_CaretMoveAfterNewParagraph", "text.newParagraph", "{}", "caret.up"},
      {"BM_CaretMoveAfterStyleChange", "styles.modify", R"({"style": "Normal", "chr": {"size": 11.5}})",
       "caret.down"},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((c.name + size).c_str(),
                                 [c](benchmark::State& s) { BM_AfterEdit(s, c.edit, c.params, c.move); })
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
