// The tools commands on long documents, each through Session::run, in
// milliseconds:
//
// BM_AutoCorrect/<paragraphs>: "teh" and a space typed at the end of the
//   benchmark document (5,000 and 50,000 paragraphs); the space corrects
//   the word. Undone outside the timing.
// BM_Compare/blocks/5000: the 5,000-paragraph benchmark document compared
//   with a copy of it in which every tenth paragraph has one more word,
//   read from a document file, word by word.
// BM_Compare/spread/<paragraphs>: a document of 2,000 to 50,000 distinct
//   paragraphs of ten words compared with a copy in which about 7 % of the
//   paragraphs changed, spread over the whole document (2 % deleted, 2 %
//   with a new paragraph after them, 3 % with a word put in front), given as
//   text. Counters: "changes", the count the comparison reports, and
//   "listed", the changes "review.changes" lists afterwards (untimed); both
//   grow with the paragraphs that changed.
// BM_Compare/alike/20000: 20,000 paragraphs, each one of eight short
//   texts, against another 20,000 drawn the same way: no paragraph is found
//   once on each side, so the alignment goes a window at a time.
// BM_Compare/window: one paragraph of 4,000 words compared with the same
//   words in the reverse order.
// BM_Accessibility/<paragraphs>: "file.accessibility" over the benchmark
//   document (5,000 and 50,000 paragraphs: headings, coloured runs, links,
//   a table every 300 paragraphs).
// BM_CopyStyles/300: "styles.copyFrom" with every style of a template of
//   300 custom styles (linked pairs, chains of parents, 20 lists) into the
//   benchmark document of 5,000 paragraphs, the template given as data.
// BM_Inspect/<paragraphs>: "file.inspect" reporting only, over the
//   benchmark document with a hidden run every 100 paragraphs.
//
// BM_Cmd/<id>/<paragraphs>: one call of a command on the benchmark document
// of 5,000 and 50,000 paragraphs, which none of these may cost more on:
//   file.versions: {"save": …}, a copy of the document kept (the list full
//     at 50 after the first iterations, so the oldest is dropped each time);
//   insert.quickParts: a saved part of 100 paragraphs inserted in the middle
//     (undone outside the timing);
//   edit.repeat: Bold repeated on one word (undone outside the timing);
//   tools.customizeKeyboard: {"key": …}, the command a key runs.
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
#include "base/base64.h"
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

void BM_CompareSpread(benchmark::State& state) {
  static const char* const WORDS[] = {"alpha", "bravo", "cedar", "delta", "ember", "fjord", "gamut", "harbor",
                                      "ivory", "jolt",  "karma", "lumen", "mosaic", "nectar", "orbit", "pixel"};
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  uint64_t seed = 50003;
  const auto next = [&seed](size_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((seed >> 33) % n);
  };
  const auto words = [&](size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += std::string(k > 0 ? " " : "") + WORDS[next(16)];
    return out;
  };
  std::string original;
  std::string revised;
  for (size_t k = 0; k < paragraphs; ++k) {
    const std::string para = words(10) + " " + std::to_string(k) + "\n";
    original += para;
    const size_t roll = next(100);
    if (roll < 2) continue;
    if (roll < 4) {
      revised += para + "fresh " + words(6) + "\n";
    } else if (roll < 7) {
      revised += "CHANGED " + para;
    } else {
      revised += para;
    }
  }
  const doc::Document first = doc::Document::from_text(original);
  const json::Value params = json::Value::object({{"text", json::Value(revised)}});
  uint64_t changes = 0;
  size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Session s(first, registry());
    state.ResumeTiming();
    auto r = s.run("review.compare", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
    } else {
      changes = r->get("changes")->as_u64().value_or(0);
      auto list = s.run("review.changes", json::Value::object());
      listed = list && list->as_array() ? list->as_array()->size() : 0;
    }
    state.ResumeTiming();
  }
  state.counters["changes"] = static_cast<double>(changes);
  state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_CompareSpread)
    ->Name("BM_Compare/spread")
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(5000)
    ->Arg(8000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

void BM_CompareAlike(benchmark::State& state) {
  static const char* const TEXTS[] = {"One", "Two words", "", "Three words here", "Four", "Five and more",
                                      "Six", "Seven ends it"};
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  uint64_t seed = 7;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<size_t>((seed >> 33) % 8);
  };
  std::string original;
  std::string revised;
  for (size_t k = 0; k < paragraphs; ++k) original += std::string(TEXTS[next()]) + "\n";
  for (size_t k = 0; k < paragraphs; ++k) revised += std::string(TEXTS[next()]) + "\n";
  const doc::Document first = doc::Document::from_text(original);
  const json::Value params = json::Value::object({{"text", json::Value(revised)}});
  for (auto _ : state) {
    state.PauseTiming();
    Session s(first, registry());
    state.ResumeTiming();
    auto r = s.run("review.compare", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompareAlike)->Name("BM_Compare/alike")->Arg(20000)->Unit(benchmark::kMillisecond);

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

void BM_Accessibility(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  const json::Value params = json::Value::object();
  for (auto _ : state) {
    auto r = s.run("file.accessibility", params);
    benchmark::DoNotOptimize(r);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Accessibility)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// 300 custom paragraph and character styles: every third paragraph style
// linked to a character style that links back, each based on the one
// before, and every fifth using one of 20 lists.
doc::Document style_template() {
  doc::Document t;
  doc::StyleSheet& sheet = t.styles.make_mut();
  sheet = doc::StyleSheet::empty();
  sheet.styles.reserve(300);
  std::vector<uint32_t> lists;
  for (int k = 0; k < 20; ++k) lists.push_back(t.numbering.add_list(doc::ListKind{doc::ListKind::Number}));
  for (size_t k = 0; k < 300; ++k) {
    doc::Style style;
    const bool character = k % 3 == 1;
    style.kind = character ? doc::StyleKind::Character : doc::StyleKind::Paragraph;
    style.id = "House" + std::to_string(k);
    style.name = "House style " + std::to_string(k);
    if (character) {
      style.linked = "House" + std::to_string(k - 1);
    } else {
      if (k % 3 == 0) style.linked = "House" + std::to_string(k + 1);
      if (k >= 3) style.based_on = "House" + std::to_string(k - 3);
      style.next = "House" + std::to_string(k);
      if (k % 5 == 0) style.para.numbering = doc::NumRef{lists[(k / 5) % lists.size()], 0};
    }
    style.chr.size = 10.0f + static_cast<float>(k % 8);
    sheet.styles.push_back(std::move(style));
  }
  return t;
}

void BM_CopyStyles(benchmark::State& state) {
  const doc::Document templ = style_template();
  auto bytes = io::save_bytes_opts("house.json", templ, std::nullopt);
  if (!bytes) {
    state.SkipWithError(bytes.error().c_str());
    return;
  }
  json::Value names = json::Value::array();
  for (const doc::Style& style : templ.styles->styles) names.push(json::Value(style.name));
  const json::Value params = json::Value::object({{"path", json::Value("house.json")},
                                                   {"data", json::Value(base64::encode(bytes->bytes))},
                                                   {"styles", std::move(names)}});
  const doc::Document original = bench::build_document(5000);
  for (auto _ : state) {
    state.PauseTiming();
    Session s(original, registry());
    state.ResumeTiming();
    auto r = s.run("styles.copyFrom", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    if (s.doc.styles->styles.size() < 300) state.SkipWithError("styles not copied");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyStyles)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_Inspect(benchmark::State& state) {
  doc::Document d = bench::build_document(static_cast<size_t>(state.range(0)));
  for (size_t k = 0; k < d.body.size(); k += 100) {
    doc::Paragraph* p = d.body[k].make_mut().para();
    if (p && p->text.size() > 4) (void)p->format(0, p->clamp(4), [](doc::CharProps& c) { c.hidden = true; });
  }
  Session s(std::move(d), registry());
  const json::Value params = json::Value::object();
  for (auto _ : state) {
    auto r = s.run("file.inspect", params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    s.reset_history();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Inspect)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The first paragraph at or after block `from`.
uint32_t para_block(const doc::Document& document, uint32_t from) {
  while (from < document.body.size() && !document.body[from]->para()) ++from;
  return from;
}

json::Value bench_params(std::string_view text) { return json::parse(text).value(); }

// Times `id` from the selection `from`, again and again; what a call changes
// is undone outside the timing. With `settle`, a large block is asked for
// after the undo: undoing frees every paragraph the call copied, and the
// request makes the allocator sort those freed blocks there, so that the
// next call does not pay for this loop's frees on top of its own work (the
// pointer escapes, or the compiler drops the pair as unused).
void time_undone(benchmark::State& state, Session& s, std::string_view id, const json::Value& params,
                 const Selection& from, bool settle) {
  for (auto _ : state) {
    s.sel = from;
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    if (settle) {
      void* block = std::malloc(size_t{64} << 10);
      benchmark::DoNotOptimize(block);
      std::free(block);
    }
    state.ResumeTiming();
  }
}

void BM_CmdVersionsSave(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  const json::Value params = bench_params(R"({"save": "kept"})");
  for (auto _ : state) {
    auto r = s.run("file.versions", params);
    benchmark::DoNotOptimize(r);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
  }
}
BENCHMARK(BM_CmdVersionsSave)->Name("BM_Cmd/file.versions")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdQuickParts(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  // 100 paragraphs from the start (no table among them).
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(100, 0)};
  if (!s.run("insert.quickParts", bench_params(R"({"save": "part"})"))) state.SkipWithError("saving failed");
  s.reset_history();
  const uint32_t middle = para_block(s.doc, static_cast<uint32_t>(s.doc.body.size() / 2));
  time_undone(state, s, "insert.quickParts", bench_params(R"({"insert": "part"})"),
              Selection::caret(doc::Pos::body(middle, 3)), false);
}
BENCHMARK(BM_CmdQuickParts)->Name("BM_Cmd/insert.quickParts")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdRepeat(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  const uint32_t middle = para_block(s.doc, static_cast<uint32_t>(s.doc.body.size() / 2));
  s.sel = Selection{doc::Pos::body(middle, 0), doc::Pos::body(middle, 3)};
  if (!s.run("format.bold", json::Value::object())) state.SkipWithError("bold failed");
  s.reset_history();
  time_undone(state, s, "edit.repeat", json::Value::object(),
              Selection{doc::Pos::body(middle, 4), doc::Pos::body(middle, 9)}, false);
}
BENCHMARK(BM_CmdRepeat)->Name("BM_Cmd/edit.repeat")->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_CmdKeyboardKey(benchmark::State& state) {
  Session s(bench::build_document(static_cast<size_t>(state.range(0))), registry());
  const json::Value params = bench_params(R"({"key": "mod+shift+e"})");
  for (auto _ : state) {
    auto r = s.run("tools.customizeKeyboard", params);
    benchmark::DoNotOptimize(r);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
  }
}
BENCHMARK(BM_CmdKeyboardKey)
    ->Name("BM_Cmd/tools.customizeKeyboard")
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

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
  time_undone(state, s, id, json::parse(params).value(), from, true);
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
