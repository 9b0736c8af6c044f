// The Insert commands on long documents (5,000 and 50,000 body paragraphs
// of the model's benchmark document, with a bookmark every 50 paragraphs),
// each through Session::run with the caret in the middle of the body
// (BM_Cmd/<id>/<paragraphs>, microseconds; each round is undone outside the
// timing, so every round does the same work). BM_Scan/<id>/<paragraphs>
// gives the time per 1,000 body paragraphs of the commands that look at
// the whole body: the bookmark command (every bookmark) and removing
// headers or footers (every paragraph, for section breaks).
// BM_InsertPicture/10MiB puts a 10 MiB PNG given as Base64 into the
// 50,000-paragraph document; BM_InsertIcon draws a 72 pt icon at 300
// pixels and inserts it. BM_Base64Decode and BM_Base64Encode read and
// write 16 MiB.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/reader.h"
#include "render/render.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t BOOKMARK_EVERY = 50;

struct Call {
  const char* id;
  const char* params;
  // The caret's word selected first.
  bool select_word = false;
};

// A small text file for insert.textFromFile, removed at exit.
struct TextFile {
  std::string path = (std::filesystem::temp_directory_path() / ("bench-insert-" + std::to_string(::getpid()) + ".txt"))
                         .string();
  TextFile() { std::ofstream(path) << "A first line of inserted text.\nA second line.\n"; }
  ~TextFile() { std::remove(path.c_str()); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
};

const std::string& text_file() {
  static const TextFile file;
  return file.path;
}

const Call CALLS[] = {
    {"insert.pageBreak", "{}"},
    {"insert.blankPage", "{}"},
    {"insert.table", R"({"rows":3,"cols":4})"},
    {"insert.link", R"({"url":"https://example.org/guide","text":"the guide"})"},
    {"insert.link", R"({"url":"https://example.org/guide"})", true},
    {"insert.removeLink", "{}", true},
    {"insert.bookmark", R"({"name":"mark"})"},
    {"insert.dateTime", R"({"format":"dddd, MMMM d, yyyy"})"},
    {"insert.dateTime", R"({"update":true})"},
    {"insert.symbol", R"({"char":"Ω","font":"Symbol"})"},
    {"insert.field", R"({"instr":"NUMPAGES","result":"1"})"},
    {"insert.dateField", "{}"},
    {"insert.timeField", "{}"},
    {"insert.pageField", "{}"},
    {"insert.dropCap", R"({"lines":2})"},
    {"insert.horizontalLine", "{}"},
    {"insert.textFromFile", nullptr},
    {"insert.header", R"({"preset":"title"})"},
    {"insert.footer", R"({"text":"Left\tCentre\tRight"})"},
    {"insert.pageNumber", R"({"format":"x of y","align":"right"})"},
    {"insert.editHeader", "{}"},
    {"insert.closeHeader", "{}"},
    {"insert.coverPage", R"({"title":"Field Guide","subtitle":"Second edition"})"},
};

// The commands that visit every body paragraph, per 1,000 paragraphs.
const Call SCANS[] = {
    {"insert.bookmark", R"({"name":"mark"})"},
    {"insert.removeHeader", "{}"},
    {"insert.removeFooter", "{}"},
};

// The document has this many sections, each naming a header and a footer.
constexpr size_t SECTIONS = 10;

doc::Document document(size_t paragraphs) {
  doc::Document d = bench::build_document(paragraphs);
  // Bookmarks to look at, one of them named as the one the command inserts.
  size_t n = 0;
  for (size_t k = 0; k < d.body.size(); k += BOOKMARK_EVERY) {
    doc::Paragraph* para = d.body[k].make_mut().para();
    if (!para) continue;
    const std::string name = n == 1 ? "mark" : "b" + std::to_string(n);
    ++n;
    (void)para->insert_object(0, doc::InlineObject::BookmarkEnd{name}, doc::CharProps{});
    (void)para->insert_object(0, doc::InlineObject::BookmarkStart{name}, doc::CharProps{});
  }
  // Sections with headers and footers for the removing commands to clear.
  const size_t every = std::max<size_t>(d.body.size() / SECTIONS, 1);
  for (size_t k = every - 1; k + 1 < d.body.size(); k += every) {
    doc::Paragraph* para = d.body[k].make_mut().para();
    if (!para) continue;
    para->section = d.last_section;
    para->section->headers.default_ = 1;
    para->section->footers.default_ = 2;
  }
  d.last_section.headers.default_ = 1;
  d.last_section.footers.first = 2;
  // As a reader leaves a document it opens: checked once, so that a command
  // looks again only at what it changed.
  d.ensure_nonempty();
  return d;
}

// A session over the document with the caret in a word of a middle paragraph.
Session session(size_t paragraphs) {
  static const auto table = std::make_shared<const Registry>(cmd::registry());
  Session s(document(paragraphs), table);
  s.clock = [] { return int64_t{1709629622}; };
  uint32_t middle = static_cast<uint32_t>(s.doc.body.size() / 2);
  while (!s.doc.body[middle]->is_para()) ++middle;
  s.sel = Selection::caret(doc::Pos::body(middle, s.doc.body[middle]->para()->text.size() / 2 + 1));
  s.sel.anchor = s.sel.focus = s.doc.clamp(s.sel.focus);
  return s;
}

json::Value params_of(const Call& call) {
  if (!call.params) return json::Value::object({{"path", json::Value(text_file())}});
  return json::parse(call.params).value();
}

Selection start_selection(Session& s, const Call& call) {
  Selection sel = s.sel;
  if (call.select_word) {
    const doc::Paragraph* para = s.doc.para(sel.focus.story, sel.focus.path);
    const doc::ByteRange word = para->word_at(sel.focus.off);
    sel.anchor.off = word.start;
    sel.focus.off = word.end;
  }
  return sel;
}

void BM_Cmd(benchmark::State& state, const Call& call) {
  Session s = session(static_cast<size_t>(state.range(0)));
  const Selection sel = start_selection(s, call);
  const json::Value params = params_of(call);
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(call.id, params);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    (void)s.run("edit.undo", json::Value::object());
    s.typing.reset();
    s.ui_requests.clear();
    state.ResumeTiming();
  }
}

// A command that looks at the whole body, reported per 1,000 body
// paragraphs.
void BM_Scan(benchmark::State& state, const Call& call) {
  const size_t paragraphs = static_cast<size_t>(state.range(0));
  Session s = session(paragraphs);
  const Selection sel = s.sel;
  const json::Value params = json::parse(call.params).value();
  const double per = static_cast<double>(paragraphs) / 1000.0;
  for (auto _ : state) {
    s.sel = sel;
    const auto start = std::chrono::steady_clock::now();
    auto r = s.run(call.id, params);
    const auto end = std::chrono::steady_clock::now();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count() / per);
    (void)s.run("edit.undo", json::Value::object());
  }
}

constexpr size_t SIXTEEN_MIB = size_t{16} << 20;
constexpr size_t TEN_MIB = size_t{10} << 20;
constexpr size_t LONG_DOCUMENT = 50000;
constexpr size_t SHORT_DOCUMENT = 5000;

std::vector<uint8_t> random_bytes(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t state = 12345;
  for (uint8_t& b : out) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return out;
}

// A PNG of noise, which does not compress: its file is about as large as
// its pixels.
std::vector<uint8_t> noise_png(size_t bytes) {
  render::Rendered picture;
  picture.width = 1600;
  picture.height = static_cast<uint32_t>(bytes / 4 / picture.width);
  picture.pixels = random_bytes(size_t{picture.width} * picture.height * 4);
  for (size_t k = 3; k < picture.pixels.size(); k += 4) picture.pixels[k] = 0xFF;
  return picture.to_png();
}

// One insert per round, undone outside the timing.
void run_undone(benchmark::State& state, Session& s, std::string_view id, const json::Value& params) {
  const Selection sel = s.sel;
  for (auto _ : state) {
    s.sel = sel;
    auto r = s.run(id, params);
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    (void)s.run("edit.undo", json::Value::object());
    state.ResumeTiming();
  }
}

void BM_InsertPicture(benchmark::State& state) {
  const std::vector<uint8_t> png = noise_png(TEN_MIB);
  const json::Value params = json::Value::object({{"data", json::Value(cmd::insert::base64_encode(png))}});
  Session s = session(LONG_DOCUMENT);
  run_undone(state, s, "insert.picture", params);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(png.size()));
}

void BM_InsertIcon(benchmark::State& state) {
  Session s = session(SHORT_DOCUMENT);
  run_undone(state, s, "insert.icon", json::parse(R"({"id":"star","color":"C00000","size":72})").value());
}

void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = random_bytes(SIXTEEN_MIB);
  for (auto _ : state) {
    std::string text = cmd::insert::base64_encode(bytes);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = cmd::insert::base64_encode(random_bytes(SIXTEEN_MIB / 4 * 3));
  for (auto _ : state) {
    auto bytes = cmd::insert::base64_decode(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

const bool REGISTERED = [] {
  for (const Call& call : CALLS) {
    std::string name = std::string("BM_Cmd/") + call.id;
    if (call.select_word) name += "+selection";
    if (call.params && std::string_view(call.params).find("\"update\"") != std::string_view::npos) name += "+update";
    benchmark::RegisterBenchmark(name.c_str(), BM_Cmd, call)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
  }
  for (const Call& call : SCANS) {
    benchmark::RegisterBenchmark((std::string("BM_Scan/") + call.id).c_str(), BM_Scan, call)
        ->Arg(5000)
        ->Arg(50000)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_InsertPicture/10MiB", BM_InsertPicture)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_InsertIcon", BM_InsertIcon)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Base64Encode/16MiB", BM_Base64Encode)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_Base64Decode/16MiB", BM_Base64Decode)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
