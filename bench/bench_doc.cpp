// A large document (50,400 body paragraphs with mixed run formatting, some
// paragraph formatting, and a 4 x 3 table every 300 paragraphs): writing and
// reading its JSON document file (and one made of two sizes of a long list
// of empty runs), a whole-document copy (an undo snapshot),
// the first edit after such a copy, and its plain text and word count.
// Reading and writing also report the thread's CPU time per call (the wall
// time suffers when other work shares the machine) and the peak of the
// process's resident memory during one call above what it held before.
#include "doc_generator.h"

#include "doc/document/document.h"
#include "doc/document/plain_text.h"
#include "json/error.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace brivel::doc;

constexpr size_t PARAS = 50400;

const Document& document() {
  static const Document doc = bench::build_document(PARAS);
  return doc;
}

const std::string& document_file() {
  static const std::string text = write_document_file(document());
  return text;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A line "<name>: <n> kB" of /proc/self/status, in MB.
double status_mb(const std::string& name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1e3;
  }
  return 0;
}

// The peak resident memory while `f` runs, above the memory resident
// before: the heap first gives its free pages back (else `f` could reuse
// pages an earlier benchmark left and show no peak), then the kernel's
// high-water mark is reset to the current size.
template <typename F>
double peak_mb_of(F&& f) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status_mb("VmRSS");
  f();
  return status_mb("VmHWM") - before;
}

void BM_WriteDocumentFile(benchmark::State& state) {
  const Document& doc = document();
  state.counters["peak_MB"] = peak_mb_of([&] { benchmark::DoNotOptimize(write_document_file(doc)); });
  size_t bytes = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double c0 = thread_cpu_seconds();
    std::string text = write_document_file(doc);
    cpu += thread_cpu_seconds() - c0;
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["blocks"] = static_cast<double>(doc.body.size());
}
BENCHMARK(BM_WriteDocumentFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Reading only: freeing the document read is left out of the time.
void BM_ReadDocumentFile(benchmark::State& state) {
  const std::string& text = document_file();
  state.counters["peak_MB"] = peak_mb_of([&] { benchmark::DoNotOptimize(read_document_file(text)); });
  {
    auto check = read_document_file(text);
    if (!check || *check != document()) {
      state.SkipWithError("the document file does not read back to the document");
      return;
    }
  }
  double cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_seconds();
    auto doc = read_document_file(text);
    cpu += thread_cpu_seconds() - c0;
    benchmark::DoNotOptimize(doc);
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadDocumentFile)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// One paragraph of `n` empty runs in compact form ({"len":0}, ten bytes a
// run): the most a text of its size may ask for, read as one long list.
void BM_ReadEmptyRuns(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::string text = R"({"body":[{"kind":"para","text":"","runs":[)";
  for (size_t k = 0; k < n; ++k) text += k ? R"(,{"len":0})" : R"({"len":0})";
  text += "]}]}";
  state.counters["peak_MB"] = peak_mb_of([&] { benchmark::DoNotOptimize(read_document_file(text)); });
  double cpu = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_seconds();
    auto doc = read_document_file(text);
    cpu += thread_cpu_seconds() - c0;
    if (!doc || doc->body[0]->para()->runs.size() != n) {
      state.SkipWithError("the runs do not read");
      return;
    }
    benchmark::DoNotOptimize(doc);
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadEmptyRuns)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The copy an undo snapshot takes; dropping it again is timed separately.
void BM_CopyDocument(benchmark::State& state) {
  const Document& doc = document();
  double drop = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      Document copy = doc;
      benchmark::DoNotOptimize(copy);
      state.SetIterationTime(seconds_since(t0));
      const auto t1 = std::chrono::steady_clock::now();
      copy.body.clear();
      drop += seconds_since(t1);
    }
  }
  state.counters["drop_us"] = benchmark::Counter(drop * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The first edit after a copy: one body paragraph in the middle is
// unshared (copied) and gets text inserted; the copy itself is not timed.
void BM_EditAfterCopy(benchmark::State& state) {
  const Document& doc = document();
  size_t at = doc.body.size() / 2;
  while (!doc.body[at]->is_para()) ++at;
  const CharProps props = [] {
    CharProps c;
    c.bold = true;
    return c;
  }();
  for (auto _ : state) {
    Document copy = doc;
    const auto t0 = std::chrono::steady_clock::now();
    Paragraph* p = copy.body[at].make_mut().para();
    auto inserted = p->insert_text(p->clamp(p->text.size() / 2), "inserted ", props);
    benchmark::DoNotOptimize(inserted);
    state.SetIterationTime(seconds_since(t0));
  }
}
// Each iteration also copies and drops the whole document untimed, so the
// count is fixed to keep the run short.
BENCHMARK(BM_EditAfterCopy)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3000);

void BM_BodyPlainText(benchmark::State& state) {
  const Document& doc = document();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = doc.plain_text(StoryRef::body());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_BodyPlainText)->Unit(benchmark::kMillisecond);

void BM_WordCount(benchmark::State& state) {
  const Document& doc = document();
  uint64_t words = 0;
  for (auto _ : state) {
    words = doc.word_count();
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

}  // namespace
