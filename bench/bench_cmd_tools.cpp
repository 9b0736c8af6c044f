// The tools commands on long documents, each through Session::run, in
// milliseconds:
//
// BM_AutoCorrect/<paragraphs>: "teh" and a space typed at the end of the
//   benchmark document (5,000 and 50,000 paragraphs); the space corrects
//   the word. Undone outside the timing.
// BM_Compare/blocks/5000: the 5,000-paragraph benchmark document compared
//   with a copy of it in which every tenth paragraph has one more word,
//   read from a document file, word by word.
// BM_Compare/window: one paragraph of 4,000 words compared with the same
//   words in the reverse order, so that the whole table of the edit script
//   is filled.
// BM_Cmd/<id>/<paragraphs>: one tools command on the benchmark document
//   (5,000 and 50,000 paragraphs), each call from the same state (a
//   changing command is undone outside the timing):
//   - select.similar with the caret in the first paragraph's bold run,
//     which every paragraph has;
//   - para.setNumberingValue at the first item of a list spanning the
//     body (its table cells too), which moves every item;
//   - hf.next with the caret in the header, the body's section showing the
//     header and the footer;
//   - select.extend with the caret inside a word of a middle paragraph;
//   - table.cellMargins in a cell of the first 4 x 3 table.
#include "doc_generator.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/numbering.h"
#include "engine/cmd/registry.h"
#include "engine/io/io.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace brivel;
using namespace brivel::engine;

std::shared_ptr<const Registry> registry() {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  return table;
}

void BM_AutoCorrect(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  uint32_t last = static_cast<uint32_t>(s.doc.body.size() - 1);
  while (!s.doc.body[last]->para()) --last;
  const doc::Pos end = doc::Pos::body(last, s.doc.body[last]->para()->text.size());
  s.reset_history();
  const json::Value word = json::parse(R"({"text": " teh"})").value();
  const json::Value space = json::parse(R"({"text": " "})").value();
  for (auto _ : state) {
    s.sel = Selection::caret(end);
    auto typed = s.run("text.insert", word);
    auto spaced = s.run("text.insert", space);
    benchmark::DoNotOptimize(spaced);
    state.PauseTiming();
    if (!typed || !spaced) state.SkipWithError("typing failed");
    if (s.doc.body[last]->para()->text.ends_with("teh ")) state.SkipWithError("nothing corrected");
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutoCorrect)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CompareBlocks(benchmark::State& state) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  const doc::Document original = bench::build_document(paragraphs);
  doc::Document revised = original;
  for (size_t k = 0; k < revised.body.size(); k += 10) {
    doc::Paragraph* p = revised.body[k].make_mut().para();
    if (p) (void)p->insert_text(p->text.size(), " more", p->props_at(p->text.size()));
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brivel-bench-compare-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "revised.json").string();
  if (!io::save_path(path, revised)) state.SkipWithError("saving the revised document failed");
  json::Value params = json::Value::object({{"path", json::Value(path)}});
  for (auto _ : state) {
    state.PauseTiming();
    Session s(original, registry());
    state.ResumeTiming();
    auto r = s.run("review.compare", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CompareBlocks)->Name("BM_Compare/blocks")->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CompareWindow(benchmark::State& state) {
  std::string forward;
  std::string backward;
  for (size_t k = 0; k < 4000; ++k) {
    if (k > 0) forward += ' ';
    forward += "w" + std::to_string(k);
  }
  for (size_t k = 4000; k-- > 0;) {
    backward += "w" + std::to_string(k);
    if (k > 0) backward += ' ';
  }
  const json::Value params = json::Value::object({{"text", json::Value(backward)}});
  for (auto _ : state) {
    state.PauseTiming();
    Session s(doc::Document::from_text(forward), registry());
    state.ResumeTiming();
    auto r = s.run("review.compare", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompareWindow)->Name("BM_Compare/window")->Unit(benchmark::kMillisecond);

// The benchmark document with what the tools commands below need: the
// header and footer shown by the body's section, and every paragraph an
// item of one numbered list.
Session tools_session(size_t paragraphs) {
  doc::Document d = bench::build_document(paragraphs);
  d.last_section.headers.default_ = 1;
  d.last_section.footers.default_ = 2;
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    if (auto para = d.para_mut(doc::StoryRef::body(), path)) (*para)->props.make_mut().numbering = doc::NumRef{num, 0};
  }
  // Read back from its document file, as a document comes to a session:
  // equal formats then share one record, as a reader makes them.
  doc::Document read = doc::read_document_file(doc::write_document_file(d)).value();
  read.ensure_nonempty();
  Session s(std::move(read), registry());
  s.reset_history();
  return s;
}

// One command from one selection, again and again; a command that changes
// the document is undone outside the timing.
void run_tools_cmd(benchmark::State& state, std::string_view id, const char* params, const Selection& from) {
  Session s = tools_session(static_cast<size_t>(state.range(0)));
  const json::Value p = json::parse(params).value();
  for (auto _ : state) {
    s.sel = from;
    auto r = s.run(id, p);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    // Undoing frees every paragraph the call copied. A request of a large
    // block makes the allocator sort those freed blocks here, so that the
    // next call does not pay for this loop's frees on top of its own work.
    std::free(std::malloc(size_t{64} << 10));
    state.ResumeTiming();
  }
}

void BM_CmdSelectSimilar(benchmark::State& state) {
  // The first paragraph's second fifth is bold.
  run_tools_cmd(state, "select.similar", "{}", Selection::caret(doc::Pos::body(0, 15)));
}
BENCHMARK(BM_CmdSelectSimilar)->Name("BM_Cmd/select.similar")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdSetNumberingValue(benchmark::State& state) {
  run_tools_cmd(state, "para.setNumberingValue", R"({"value": 5})", Selection::caret(doc::Pos::body(0, 0)));
}
BENCHMARK(BM_CmdSetNumberingValue)
    ->Name("BM_Cmd/para.setNumberingValue")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

void BM_CmdHfNext(benchmark::State& state) {
  run_tools_cmd(state, "hf.next", "{}", Selection::caret(doc::Pos{doc::StoryRef::part(1), doc::Path{0}, 3}));
}
BENCHMARK(BM_CmdHfNext)->Name("BM_Cmd/hf.next")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdSelectExtend(benchmark::State& state) {
  const uint32_t middle = static_cast<uint32_t>(state.range(0) / 2 + 1);
  run_tools_cmd(state, "select.extend", "{}", Selection::caret(doc::Pos::body(middle, 5)));
}
BENCHMARK(BM_CmdSelectExtend)->Name("BM_Cmd/select.extend")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdCellMargins(benchmark::State& state) {
  // The first table stands before the 300th paragraph.
  const doc::Pos cell{doc::StoryRef::body(), doc::Path{bench::TABLE_EVERY, 1, 1, 0}, 0};
  run_tools_cmd(state, "table.cellMargins", R"({"top": 2})", Selection::caret(cell));
}
BENCHMARK(BM_CmdCellMargins)->Name("BM_Cmd/table.cellMargins")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
