// The style commands and the style inspector on long documents (5,000 and
// 50,000 body paragraphs of the model's benchmark document) with 500
// custom styles in the sheet beside the built-in ones, each through
// Session::run on one paragraph (BM_Cmd/<id>/<paragraphs>, in
// microseconds). The caret stands in a word of a paragraph in the middle
// of the body that has one of the custom styles. Each round of a command
// that changes the document is undone outside the timing, so every round
// does the same work.
//
// BM_Scan/<id>/<paragraphs> times deleting a style, which looks for the
// style's references in every paragraph of every story (every tenth body
// paragraph uses it); "per_1000" is the time per 1,000 paragraphs.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"
#include "json/value.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

struct Call {
  const char* id;
  const char* params;
};

constexpr size_t CUSTOM_STYLES = 500;

const Call CALLS[] = {
    {"para.style", R"({"style":"custom style 250"})"},
    {"para.normal", "{}"},
    {"para.heading1", "{}"},
    {"para.heading2", "{}"},
    {"para.heading3", "{}"},
    {"styles.create", R"({"name":"Bench Fresh"})"},
    {"styles.modify", R"({"style":"Custom250","chr":{"bold":true},"para":{"spaceAfter":6}})"},
    {"styles.updateToMatch", "{}"},
    {"styles.manage", "{}"},
    {"styles.setVisibility", R"({"style":"Custom250","hidden":true})"},
    {"styles.list", "{}"},
    {"styles.pane", "{}"},
    {"styles.apply", R"({"style":"Custom251"})"},
    {"styles.addToGallery", R"({"style":"Custom250","value":false})"},
    {"styles.inspector", "{}"},
    {"styles.inspect", "{}"},
    {"styles.inspectorClear", R"({"level":"characterFormatting"})"},
};

const std::shared_ptr<const Registry>& table() {
  static const auto registry = std::make_shared<const Registry>(cmd::registry());
  return registry;
}

// The benchmark document with the custom styles ("Custom0" …, each based on
// the one before, every other one linked to a character style), the caret
// inside a word of a "Custom250" paragraph in the middle of the body.
Session styled_session(size_t paragraphs) {
  Session s(bench::build_document(paragraphs), table());
  for (size_t k = 0; k < CUSTOM_STYLES; ++k) {
    doc::Style style;
    style.id = "Custom" + std::to_string(k);
    style.name = "custom style " + std::to_string(k);
    style.based_on = k == 0 ? std::string("Normal") : "Custom" + std::to_string(k - 1);
    style.priority = static_cast<uint32_t>(k % 120);
    style.quick = k % 3 == 0;
    style.chr.size = 10.0f + static_cast<float>(k % 7);
    style.para.space_after = static_cast<float>(k % 11);
    if (k % 2 == 0) {
      doc::Style chars;
      chars.id = style.id + "Char";
      chars.name = style.name + " char";
      chars.kind = doc::StyleKind::Character;
      chars.linked = style.id;
      style.linked = chars.id;
      s.doc.styles.make_mut().styles.push_back(std::move(chars));
    }
    s.doc.styles.make_mut().styles.push_back(std::move(style));
  }
  uint32_t middle = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[middle]->is_para()) ++middle;
  s.doc.body[middle].make_mut().para()->props.make_mut().style = "Custom250";
  s.sel = Selection::caret(doc::Pos::body(middle, 2));
  return s;
}

void BM_Cmd(benchmark::State& state, const Call& call) {
  Session s = styled_session(static_cast<size_t>(state.range(0)));
  const Selection sel = s.sel;
  const json::Value params = json::parse(call.params).value();
  const std::string_view id = call.id;
  // "styles.apply" runs "para.style", which takes its own undo step.
  const bool undo = table()->get(id)->mutates || id == "styles.apply";
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(id, params);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (undo && r) (void)s.run("edit.undo", json::Value::object());
    s.ui_requests.clear();
    state.ResumeTiming();
  }
}

void BM_Scan(benchmark::State& state, const Call& call) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  Session s = styled_session(paragraphs);
  for (size_t k = 0; k < s.doc.body.size(); k += 10) {
    if (s.doc.body[k]->is_para()) s.doc.body[k].make_mut().para()->props.make_mut().style = "Custom400";
  }
  const Selection sel = s.sel;
  const json::Value params = json::parse(call.params).value();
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
    {"styles.delete", R"({"style":"Custom400"})"},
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

