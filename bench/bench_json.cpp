// Reading and writing a large JSON text (about 12 MB) through the record
// codec: a list of small formatting records, and the same volume of tagged
// records that are buffered before they are read.
#include "json/codec.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

namespace bench {

// Times the JSON record codec and the value tree, mostly on one generated document. Field tables
// describe the records, the IMPL lines bind them to their types and so must come after them, and a
// handwritten codec adds the tag for Block. Most benchmarks build their input with make_doc before
// the loop, then write it, read it back or walk it as a tree. The two that build objects make
// small ones of their own inside the loop.
struct Props {
  std::optional<std::string> font;
  std::optional<float> size;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<uint32_t> ins;
  std::optional<std::string> link;
};

struct Run {
  uint32_t len = 0;
  Props props;
};

struct Para {
  std::string text;
  std::vector<Run> runs;
};

// Wraps a paragraph in a type of its own, so that it can have a codec that writes a "kind" tag
// beside the paragraph's fields.
struct Block {
  Para para;
};

// make_doc fills one of the two lists and leaves the other empty, so a benchmark measures either
// plain or tagged records.
struct Doc {
  std::vector<Para> body;
  std::vector<Block> tagged;
};

}  // namespace bench

// Block is absent from this list because its codec is specialised by hand below.
BRIVEL_JSON_RECORD(bench::Props)
BRIVEL_JSON_RECORD(bench::Run)
BRIVEL_JSON_RECORD(bench::Para)
BRIVEL_JSON_RECORD(bench::Doc)

namespace bench {
using namespace brivel::json;
const FieldDesc PROPS_FIELDS[] = {
    field<&Props::font>("font"), field<&Props::size>("size"), field<&Props::bold>("bold"),
    field<&Props::italic>("italic"), field<&Props::ins>("ins"), field<&Props::link>("link"),
};
// The element count is part of a plain string, so adding or removing a field means changing the
// text by hand as well as the table.
const RecordDesc PROPS{"struct Props", "struct Props with 6 elements", PROPS_FIELDS};
const FieldDesc RUN_FIELDS[] = {field<&Run::len>("len"), field<&Run::props>("props", FIELD_DEFAULT)};
const RecordDesc RUN{"struct Run", "struct Run with 2 elements", RUN_FIELDS};
const FieldDesc PARA_FIELDS[] = {field<&Para::text>("text"), field<&Para::runs>("runs", FIELD_DEFAULT)};
const RecordDesc PARA{"struct Para", "struct Para with 2 elements", PARA_FIELDS};
const FieldDesc DOC_FIELDS[] = {field<&Doc::body>("body", FIELD_DEFAULT), field<&Doc::tagged>("tagged", FIELD_DEFAULT)};
const RecordDesc DOC{"struct Doc", "struct Doc with 2 elements", DOC_FIELDS};
// The tag names that read accepts. There is one, so the callback in read has no need of its size_t
// argument.
constexpr std::array<std::string_view, 1> KINDS = {"para"};
}  // namespace bench

BRIVEL_JSON_RECORD_IMPL(bench::Props, bench::PROPS)
BRIVEL_JSON_RECORD_IMPL(bench::Run, bench::RUN)
BRIVEL_JSON_RECORD_IMPL(bench::Para, bench::PARA)
BRIVEL_JSON_RECORD_IMPL(bench::Doc, bench::DOC)

template <>
struct brivel::json::Codec<bench::Block> {
  // The paragraph's fields go into the same object as the tag, not into a nested one: {"kind":
  // "para", "text": ..., "runs": [...]}. The tag written here has to match the entry in KINDS, or
  // the text could not be read back.
  static void write(Writer& w, const bench::Block& b) {
    w.begin_object();
    w.key("kind");
    w.string("para");
    write_fields(w, &b.para, bench::PARA);
    w.end_object();
  }
  static Value to_value(const bench::Block& b) { return Codec<bench::Para>::to_value(b.para); }
  // The callback gets a reader for the body and fills out.para in place through the ordinary Para
  // codec, so tagged and plain paragraphs share one set of field rules.
  static Result<void> read(De& de, bench::Block& out) {
    return read_internally_tagged(de, "kind", bench::KINDS, "internally tagged enum Block",
                                  [&](size_t, De& body) { return Codec<bench::Para>::read(body, out.para); });
  }
};

namespace {

// Builds the same paragraphs for either list, so plain and tagged runs differ by the tag alone.
// The content depends only on the index, which keeps the size equal from run to run.
bench::Doc make_doc(size_t paras, bool tagged) {
  bench::Doc d;
  for (size_t k = 0; k < paras; ++k) {
    bench::Para p;
    p.text = "The quick brown fox jumps over the lazy dog, paragraph " + std::to_string(k) + ".";
    // Three runs with different sets of optional fields: lengths 20, 21, 22 and sizes 10.5, 11.5,
    // 12.5, with bold on the second and a link on the third. The italic and ins fields stay empty
    // throughout. BM_ObjectLookup relies on the count of three for its item total.
    for (uint32_t r = 0; r < 3; ++r) {
      bench::Run run;
      run.len = 20 + r;
      run.props.font = r == 0 ? "Source Serif 4" : "Inter";
      run.props.size = 10.5f + static_cast<float>(r);
      if (r == 1) run.props.bold = true;
      if (r == 2) run.props.link = "https://example.invalid/page";
      p.runs.push_back(run);
    }
    if (tagged) d.tagged.push_back(bench::Block{std::move(p)});
    else d.body.push_back(std::move(p));
  }
  return d;
}

constexpr size_t PARAS = 24000;  // about 12 MB of pretty text

void BM_WritePretty(benchmark::State& state) {
  bench::Doc doc = make_doc(PARAS, false);
  size_t bytes = 0;
  for (auto _ : state) {
    // The string is new on each pass, so its allocation and growth are part of the time.
    // BM_WritePrettyReusedBuffer leaves them out.
    std::string text = brivel::json::to_pretty(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  // Decimal megabytes of one document, not MiB and not the total over all passes.
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WritePretty)->Unit(benchmark::kMillisecond);

// The same into a buffer that is reused: no growth, no fresh pages.
void BM_WritePrettyReusedBuffer(benchmark::State& state) {
  bench::Doc doc = make_doc(PARAS, false);
  std::string text;
  for (auto _ : state) {
    // append_pretty adds to the end, so without the clear the text would grow by a document per
    // pass. The first pass still has to grow the buffer.
    text.clear();
    brivel::json::append_pretty(text, doc);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_WritePrettyReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_WriteCompact(benchmark::State& state) {
  bench::Doc doc = make_doc(PARAS, false);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = brivel::json::to_compact(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // The rate is over the compact text, which is shorter than the pretty one, so compare times
  // rather than bytes per second with BM_WritePretty.
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_WriteCompact)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state) {
  std::string text = brivel::json::to_pretty(make_doc(PARAS, false));
  for (auto _ : state) {
    // The document is also destroyed inside the loop, so freeing its strings and vectors counts
    // towards the time.
    auto doc = brivel::json::from_text<bench::Doc>(text);
    if (!doc) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

void BM_ReadTaggedText(benchmark::State& state) {
  // Holds the same paragraphs as BM_ReadText plus a "kind" member in each, so the gap between the
  // two is roughly the cost of the tagged path.
  std::string text = brivel::json::to_pretty(make_doc(PARAS, true));
  for (auto _ : state) {
    auto doc = brivel::json::from_text<bench::Doc>(text);
    if (!doc) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ReadTaggedText)->Unit(benchmark::kMillisecond);

void BM_ParseValueTree(benchmark::State& state) {
  std::string text = brivel::json::to_pretty(make_doc(PARAS, false));
  for (auto _ : state) {
    // Reads the text of BM_ReadText into a generic tree with no record types involved, which
    // separates parsing from filling the structs.
    auto v = brivel::json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_ParseValueTree)->Unit(benchmark::kMillisecond);

}  // namespace

// The value tree itself: objects built from member lists and by setting
// members one at a time, looked up by key, and written out.
namespace {

constexpr size_t OBJECTS = 100000;

// Six members given in key order, the shape of most results.
void BM_ObjectBuildFromMembers(benchmark::State& state) {
  using brivel::json::Value;
  for (auto _ : state) {
    brivel::json::Array out;
    // Reserving first keeps the array's own growth out of the figure, here and in
    // BM_ObjectBuildBySet.
    out.reserve(OBJECTS);
    for (size_t k = 0; k < OBJECTS; ++k) {
      out.push_back(Value::object({{"author", "Ann"},
                                   {"date", nullptr},
                                   {"end", k + 1},
                                   {"kind", "insert"},
                                   {"start", k},
                                   {"text", "ab"}}));
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(OBJECTS * state.iterations()));
}
BENCHMARK(BM_ObjectBuildFromMembers)->Unit(benchmark::kMillisecond);

// The same members set one at a time, out of key order.
void BM_ObjectBuildBySet(benchmark::State& state) {
  using brivel::json::Value;
  for (auto _ : state) {
    brivel::json::Array out;
    out.reserve(OBJECTS);
    for (size_t k = 0; k < OBJECTS; ++k) {
      // Starts from a default value and becomes an object through set. The order text, kind,
      // start, end, author, date differs from key order, unlike the member list above.
      Value v;
      v.set("text", "ab").set("kind", "insert").set("start", k).set("end", k + 1).set("author", "Ann");
      v.set("date", nullptr);
      out.push_back(std::move(v));
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(OBJECTS * state.iterations()));
}
BENCHMARK(BM_ObjectBuildBySet)->Unit(benchmark::kMillisecond);

// Records made into value trees through the codec (each field set in turn).
void BM_RecordsToValue(benchmark::State& state) {
  const bench::Doc doc = make_doc(PARAS, false);
  for (auto _ : state) {
    auto v = brivel::json::to_value(doc);
    benchmark::DoNotOptimize(v);
  }
  // Items are paragraphs, each of which also brings three runs with their props.
  state.SetItemsProcessed(static_cast<int64_t>(PARAS * state.iterations()));
}
BENCHMARK(BM_RecordsToValue)->Unit(benchmark::kMillisecond);

// Every member of every run's props looked up by key, and one missing key.
void BM_ObjectLookup(benchmark::State& state) {
  const brivel::json::Value v = brivel::json::to_value(make_doc(PARAS, false));
  static constexpr std::string_view KEYS[] = {"bold", "font", "ins", "italic", "link", "size", "missing"};
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& para : *v.get("body")->as_array()) {
      for (const auto& run : *para.get("runs")->as_array()) {
        const brivel::json::Value* props = run.get("props");
        // The comparison adds 1 for a key that is found and 0 for one that is not. Using the sum
        // keeps the lookups from being optimised away.
        for (std::string_view key : KEYS) found += props->get(key) != nullptr;
      }
    }
    benchmark::DoNotOptimize(found);
  }
  // Counts the props lookups alone: 24,000 paragraphs times 3 runs times 7 keys is 504,000 a pass.
  // The 3 has to follow the run count in make_doc.
  state.SetItemsProcessed(static_cast<int64_t>(PARAS * 3 * std::size(KEYS) * state.iterations()));
}
BENCHMARK(BM_ObjectLookup)->Unit(benchmark::kMillisecond);

// A value tree written as pretty text.
void BM_WriteValueTree(benchmark::State& state) {
  // The tree is built once, before the loop, so the time is for writing alone and can be set
  // against BM_WritePretty, which writes the same records straight from the structs.
  const brivel::json::Value v = brivel::json::to_value(make_doc(PARAS, false));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = v.to_pretty();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_WriteValueTree)->Unit(benchmark::kMillisecond);

}  // namespace
