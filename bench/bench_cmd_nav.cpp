// The caret, selection, Go To, Go Back and view commands through
// Session::run on the benchmark document at 5,000 and 50,000 body
// paragraphs (a table every 300): BM_Cmd/<id>/<paragraphs> times one
// command from the middle of the body, in microseconds. A command costs
// what it touches (the caret's path, its paragraph), so the two sizes
// should give about the same figure.
//
// The two scans the commands may make report their time per 1,000 body
// paragraphs ("per_1000_paras"): BM_Scan/select.text finds text past its
// last match (every paragraph is searched) and BM_Scan/edit.goto goes to
// the last paragraph (every paragraph is stepped over).
//
// The commands that need pages (caret.up, caret.down, caret.home,
// caret.end, caret.pageUp, caret.pageDown, select.line, select.column) are
// refused until page layout is part of the build and are not timed.
#include "doc_generator.h"

#include "base/allocator.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;
using namespace brivel::engine;

const doc::Document& document(size_t paras) {
  static std::map<size_t, std::unique_ptr<doc::Document>> cache;
  auto& slot = cache[paras];
  if (!slot) slot = std::make_unique<doc::Document>(bench::build_document(paras));
  return *slot;
}

json::Value params(const std::string& text) { return json::parse(text).value(); }

// A body block in the middle that is a paragraph, and its position.
doc::Pos middle(const doc::Document& d) {
  uint32_t block = static_cast<uint32_t>(d.body.size() / 2);
  while (!d.body[block]->is_para()) ++block;
  return doc::Pos::body(block, 7);
}

struct Command {
  std::string id;
  std::string params;
};

std::vector<Command> commands(uint32_t mid) {
  const std::string at = R"({"block": )" + std::to_string(mid) + R"(, "off": 3})";
  const std::string near = R"({"block": )" + std::to_string(mid + 1) + R"(, "off": 2})";
  std::vector<Command> list = {
      {"caret.left", "{}"},
      {"caret.right", R"({"extend": true})"},
      {"caret.wordLeft", "{}"},
      {"caret.wordRight", "{}"},
      {"caret.paraUp", "{}"},
      {"caret.paraDown", "{}"},
      {"caret.docStart", "{}"},
      {"caret.docEnd", "{}"},
      {"caret.set", R"({"pos": )" + at + "}"},
      {"select.all", "{}"},
      {"select.range", R"({"anchor": )" + at + R"(, "focus": )" + near + "}"},
      {"select.word", "{}"},
      {"select.sentence", "{}"},
      {"select.paragraph", "{}"},
      {"select.dragUnit", R"({"unit": "word", "start": )" + at + R"(, "end": )" + at + R"(, "pos": )" + near + "}"},
      {"select.text", R"({"text": "quick"})"},
      {"select.collapse", R"({"end": true})"},
      {"edit.goto", R"({"paragraph": 2})"},
      {"edit.goBack", "{}"},
  };
  const char* const views[] = {"view.marks",      "view.printLayout",  "view.webLayout",     "view.draft",
                               "view.outline",    "view.readMode",     "view.hideWhiteSpace", "view.focus",
                               "view.ruler",      "view.gridlines",    "table.viewGridlines", "view.navigationPane",
                               "view.zoom100",    "view.zoomIn",       "view.zoomOut",        "view.onePage",
                               "view.multiplePages", "view.pageWidth", "view.darkMode",       "view.stylesPane",
                               "view.commentsPane", "view.accessibilityPane", "view.altTextPane", "view.newWindow",
                               "view.split",      "view.state"};
  list.push_back({"view.zoom", R"({"value": 120})"});
  for (const char* id : views) list.push_back({id, "{}"});
  return list;
}

void run_command(benchmark::State& state, const Command& command, size_t paras) {
  Session session{document(paras)};
  const doc::Pos start = middle(session.doc);
  const json::Value given = params(command.params);
  // Go Back needs places to go back to: two recent edits.
  const std::vector<doc::Pos> places = {doc::Pos::body(start.path[0], 2), doc::Pos::body(start.path[0] + 2, 1)};
  for (auto _ : state) {
    session.sel = Selection{start, start};
    session.back_history = places;
    // The requests pile up otherwise; a host takes them as they come.
    session.ui_requests.clear();
    auto result = session.run(command.id, given);
    if (!result) {
      state.SkipWithError(result.error().to_string().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

void scan(benchmark::State& state, const std::string& id, size_t paras) {
  Session session{document(paras)};
  const size_t count = session.doc.para_paths(doc::StoryRef::body()).size();
  const json::Value given = id == "select.text" ? params(R"({"text": "no such words"})")
                                                : params(R"({"paragraph": )" + std::to_string(count) + "}");
  for (auto _ : state) {
    session.sel = Selection::caret(doc::Pos::body(0, 0));
    auto result = session.run(id, given);
    benchmark::DoNotOptimize(result);
  }
  state.counters["per_1000_paras"] = benchmark::Counter(static_cast<double>(count) / 1000.0,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  brivel::tune_allocator();
  benchmark::Initialize(&argc, argv);
  const size_t sizes[] = {5'000, 50'000};
  // The same commands at each size, their positions in that size's middle.
  std::vector<std::vector<Command>> per_size;
  for (size_t paras : sizes) per_size.push_back(commands(middle(document(paras)).path[0]));
  for (size_t k = 0; k < per_size[0].size(); ++k) {
    for (size_t n = 0; n < std::size(sizes); ++n) {
      const Command command = per_size[n][k];
      const size_t paras = sizes[n];
      benchmark::RegisterBenchmark(("BM_Cmd/" + command.id + "/" + std::to_string(paras)).c_str(),
                                   [command, paras](benchmark::State& state) { run_command(state, command, paras); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const std::string id : {"select.text", "edit.goto"}) {
    for (size_t paras : sizes) {
      benchmark::RegisterBenchmark(("BM_Scan/" + id + "/" + std::to_string(paras)).c_str(),
                                   [id, paras](benchmark::State& state) { scan(state, id, paras); })
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
