// The text module's commands on long documents (5,000 and 50,000 body
// paragraphs of the model's benchmark document), each through Session::run
// on a paragraph in the middle (BM_Cmd/<id>/<paragraphs>, or
// BM_Cmd/<id>:<case>/<paragraphs> for the AutoFormat rules and Tab in a
// 10 × 10 table), in microseconds. Each round is undone outside the
// timing, so every round does the same work.
#include "doc_generator.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

// Times editing commands from a table of cases: a registrar run at program start turns each row of
// CALLS into a benchmark, and BM_Text runs it at both document sizes. BM_Text builds the document,
// puts the row's paragraph in the middle, with a table before it if the row asks for one, and
// fixes the selection. The history is then cleared, and each round sets the selection, runs the
// command and undoes it with the clock stopped. The setup must come before that clearing, since
// every round returns to the state it leaves.
enum class Where { Body, LastCell, ListItem };

struct Call {
  // Label in the benchmark's name, while `id` is what the session runs. Rows may share an id but
  // need distinct names, as "text.insert" and "text.insert:bullet" do.
  const char* name;
  const char* id;
  const char* params;
  // The middle paragraph's text; the caret at `caret` (its end when
  // negative), the anchor at `anchor` (the caret when negative).
  const char* text;
  int caret;
  int anchor;
  // LastCell ignores `caret` and `anchor`: the selection goes into the table instead.
  Where where;
};

const Call CALLS[] = {
    {"text.insert", "text.insert", R"({"text":"x"})", "some words here", 4, -1, Where::Body},
    {"text.newParagraph", "text.newParagraph", "{}", "some words here", 4, -1, Where::Body},
    {"text.lineBreak", "text.lineBreak", "{}", "some words here", 4, -1, Where::Body},
    {"text.pageBreak", "text.pageBreak", "{}", "some words here", 4, -1, Where::Body},
    {"text.columnBreak", "text.columnBreak", "{}", "some words here", 4, -1, Where::Body},
    {"text.tab", "text.tab", "{}", "some words here", 4, -1, Where::Body},
    {"text.tab:table10x10", "text.tab", "{}", "", 0, -1, Where::LastCell},
    {"text.backTab", "text.backTab", "{}", "some words here", 4, -1, Where::ListItem},
    {"text.backspace", "text.backspace", "{}", "some words here", 4, -1, Where::Body},
    {"text.backspace:join", "text.backspace", "{}", "some words here", 0, -1, Where::Body},
    {"text.delete", "text.delete", "{}", "some words here", 4, -1, Where::Body},
    {"text.deleteWordBack", "text.deleteWordBack", "{}", "some words here", 10, -1, Where::Body},
    {"text.deleteWordForward", "text.deleteWordForward", "{}", "some words here", 5, -1, Where::Body},
    {"text.nbsp", "text.nbsp", "{}", "some words here", 4, -1, Where::Body},
    {"text.nbHyphen", "text.nbHyphen", "{}", "some words here", 4, -1, Where::Body},
    {"text.optionalHyphen", "text.optionalHyphen", "{}", "some words here", 4, -1, Where::Body},
    {"text.toggleUnicode", "text.toggleUnicode", "{}", "code 00e9", -1, -1, Where::Body},
    {"text.emDash", "text.emDash", "{}", "some words here", 4, -1, Where::Body},
    {"text.copyright", "text.copyright", "{}", "some words here", 4, -1, Where::Body},
    {"text.registered", "text.registered", "{}", "some words here", 4, -1, Where::Body},
    {"text.trademark", "text.trademark", "{}", "some words here", 4, -1, Where::Body},
    {"text.ellipsis", "text.ellipsis", "{}", "some words here", 4, -1, Where::Body},
    {"text.insert:smartQuote", "text.insert", R"({"text":"\""})", "some words", -1, -1, Where::Body},
    {"text.insert:bullet", "text.insert", R"({"text":" "})", "*", -1, -1, Where::Body},
    {"text.insert:number", "text.insert", R"({"text":" "})", "1.", -1, -1, Where::Body},
    {"text.insert:enDash", "text.insert", R"({"text":" "})", "a -- b", -1, -1, Where::Body},
    {"text.insert:emDash", "text.insert", R"({"text":" "})", "a--b", -1, -1, Where::Body},
    {"text.newParagraph:borderLine", "text.newParagraph", "{}", "---", -1, -1, Where::Body},
    {"text.newParagraph:table", "text.newParagraph", "{}", "+---+--+", -1, -1, Where::Body},
};

doc::Table table_10x10() {
  doc::Table t = doc::Table::make(10, 10, 468);
  return t;
}

void BM_Text(benchmark::State& state, const Call& call) {
  // Built on the first call and shared by later ones, so its cost stays out of the loop.
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry);
  // Taken before the insertions, so `mid` is the index the new paragraph gets; the old middle
  // block moves to mid + 1.
  const uint32_t mid = static_cast<uint32_t>(s.doc.body.size() / 2);
  doc::Paragraph para = doc::Paragraph::with_text(call.text, {});
  if (call.where == Where::ListItem) para.props.make_mut().numbering = doc::NumRef{1, 2};
  s.doc.body.insert(s.doc.body.begin() + mid, doc::para_block(para));
  // A negative caret becomes the text's length: "code 00e9" with -1 gives 9, just after the
  // digits.
  const uint64_t caret = call.caret < 0 ? para.text.size() : static_cast<uint64_t>(call.caret);
  const uint64_t anchor = call.anchor < 0 ? caret : static_cast<uint64_t>(call.anchor);
  Selection sel{doc::Pos::body(mid, anchor), doc::Pos::body(mid, caret)};
  if (call.where == Where::LastCell) {
    // Inserted at the same index, so the table takes `mid` and the row's paragraph moves to mid +
    // 1.
    s.doc.body.insert(s.doc.body.begin() + mid, doc::make_block(doc::Block(table_10x10())));
    // Indices count from zero: row 9, cell 9, block 0 is the start of the last cell of the 10 × 10
    // table.
    sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{mid, 9, 9, 0}, 0});
  }
  s.reset_history();
  const json::Value params = json::parse(call.params).value();
  for (auto _ : state) {
    // Set again each round, because a command may leave the selection elsewhere.
    s.sel = sel;
    auto r = s.run(call.id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    while (!s.undo_stack.empty()) (void)s.undo();
    // Emptied so that undone steps don't pile up from round to round.
    s.redo_stack.clear();
    state.ResumeTiming();
  }
}

// The value is unused; initialising it registers the benchmarks before main starts.
const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    const std::string name = std::string("BM_Cmd/") + call.name;
    // The library appends the argument to the name, giving for example "BM_Cmd/text.tab/5000".
    benchmark::RegisterBenchmark(name.c_str(), BM_Text, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
