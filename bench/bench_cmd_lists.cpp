// The list, list-definition, sorting, design and added-font commands on
// long documents (5,000 and 50,000 body paragraphs of the model's benchmark
// document), each through Session::run (BM_Cmd/<id>/<paragraphs>, in
// microseconds). The selection is three numbered paragraphs in the middle
// of the body with the caret in the second. Each round is undone outside
// the timing, so every round does the same work.
//
// BM_Scan/<id>/<paragraphs> times the commands that walk the whole
// document: a list definition changed in place (every tenth paragraph is
// an item of that list) and page borders for every section; "per_1000" is
// the time per 1,000 paragraphs.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"
#include "json/value.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

struct Call {
  const char* id;
  const char* params;
};

const std::string FONT = std::string(BRIVEL_FIXTURE_FONTS) + "/NotoSansHebrew-Subset.ttf";

const Call CALLS[] = {
    {"para.bullets", "{}"},
    {"para.numbering", R"({"kind":"lowerLetter"})"},
    {"para.multilevel", "{}"},
    {"para.listLevel", R"({"level":2})"},
    {"para.restartNumbering", "{}"},
    {"para.sort", R"({"descending":true})"},
    {"list.define", R"({"levels":[{"format":"upperRoman","text":"%1."},null,{"start":5}]})"},
    {"list.get", "{}"},
    {"design.theme", R"({"name":"Darkroom"})"},
    {"design.themeFonts", R"({"heading":"Georgia","body":"Palatino"})"},
    {"design.themeColors", "{}"},
    {"design.styleSet", R"({"name":"lines"})"},
    {"design.paragraphSpacing", R"({"value":"relaxed"})"},
    {"design.watermark", R"({"text":"COPY"})"},
    {"design.pageColor", R"({"color":"FFF8E7"})"},
    {"design.pageBorders", R"({"kind":"box","width":2})"},
    {"design.setDefault", "{}"},
    {"design.themes", "{}"},
    {"font.list", "{}"},
    {"font.add", ""},
    {"font.remove", R"({"family":"Noto Sans Hebrew"})"},
};

const std::shared_ptr<const Registry>& table() {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  return registry;
}

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

json::Value font_params() {
  json::Value p = json::Value::object();
  p.set("path", FONT);
  return p;
}

// The benchmark document with three numbered paragraphs in the middle,
// selected, the caret in the second.
Session listed_session(size_t paragraphs) {
  // Added fonts are looked up among these folders only: no machine fonts.
  ::setenv("BRIVEL_FONT_DIRS", BRIVEL_FIXTURE_FONTS, 1);
  Session s(bench::build_document(paragraphs), table());
  uint32_t first = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[first]->is_para() || !s.doc.body[first + 2]->is_para() || !s.doc.body[first + 1]->is_para()) {
    ++first;
  }
  s.sel = Selection{doc::Pos::body(first, 0), doc::Pos::body(first + 2, 3)};
  (void)s.run("para.numbering", json::Value::object());
  s.sel = Selection{doc::Pos::body(first, 0), doc::Pos::body(first + 1, 3)};
  s.undo_stack.clear();
  return s;
}

void BM_Cmd(benchmark::State& state, const Call& call) {
  Session s = listed_session(static_cast<size_t>(state.range(0)));
  const Selection sel = s.sel;
  const std::string_view id = call.id;
  const json::Value params = id == "font.add" ? font_params() : parsed(call.params);
  const bool mutates = table()->get(id)->mutates;
  // The font commands pair up: each round's add is removed again, and a
  // remove needs the font added first.
  const bool add_first = id == "font.remove";
  const bool remove_after = id == "font.add";
  for (auto _ : state) {
    if (add_first) {
      state.PauseTiming();
      (void)s.run("font.add", font_params());
      state.ResumeTiming();
    }
    s.sel = sel;
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (mutates && r) (void)s.run("edit.undo", json::Value::object());
    if (remove_after && r) (void)s.run("font.remove", parsed(R"({"family":"Noto Sans Hebrew"})"));
    s.ui_requests.clear();
    state.ResumeTiming();
  }
}

void BM_Scan(benchmark::State& state, const Call& call) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  Session s = listed_session(paragraphs);
  // Every tenth paragraph joins the list the changed definition belongs to,
  // and a section break every 1,000 paragraphs gives the borders sections.
  const doc::NumRef item = *s.doc.para(s.sel.focus.story, s.sel.focus.path)->props->numbering;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (!s.doc.body[k]->is_para()) continue;
    if (k % 10 == 0) s.doc.body[k].make_mut().para()->props.make_mut().numbering = item;
    if (k % 1000 == 999) s.doc.body[k].make_mut().para()->section = s.doc.last_section;
  }
  // The checkpoint every command ends with: undo gives back this state, as
  // it gives back what the command before it left.
  s.doc.ensure_nonempty();
  const Selection sel = s.sel;
  const json::Value params = parsed(call.params);
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(call.id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (r) (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
  state.counters["per_1000"] = benchmark::Counter(static_cast<double>(paragraphs) / 1000.0,
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

const Call SCANS[] = {
    {"list.define", R"({"num":1,"apply":false,"levels":[{"format":"upperRoman"}]})"},
    {"design.pageBorders", R"({"kind":"box","applyTo":"document"})"},
};

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    benchmark::RegisterBenchmark((std::string("BM_Cmd/") + call.id).c_str(), BM_Cmd, call)
        ->Arg(5000)
        ->Arg(50000)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const Call& call : SCANS) {
    benchmark::RegisterBenchmark((std::string("BM_Scan/") + call.id).c_str(), BM_Scan, call)
        ->Arg(5000)
        ->Arg(50000)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
