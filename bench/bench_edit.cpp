// One edit in a long document, at 50,000, 200,000 and 400,000 body
// paragraphs (the generator of bench_doc): typing and deleting a
// character, deleting a range over three paragraphs, splitting a
// paragraph, the content control at a position and the paragraph after the
// last. Each edit is made in the middle of the body; what it changed is put
// back untimed, so every iteration meets the same document. An edit that
// costs what it touches takes the same time at every size.
#include "doc_generator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace brivel::doc;
using brivel::Arc;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One document at a time: the largest alone takes a good share of memory.
Document& document(size_t paras) {
  static size_t built = 0;
  static std::unique_ptr<Document> doc;
  if (built != paras) {
    doc.reset();
    doc = std::make_unique<Document>(bench::build_document(paras));
    built = paras;
  }
  return *doc;
}

// The first body index from the middle on where three paragraphs follow
// one another.
uint32_t middle(const Document& doc) {
  size_t i = doc.body.size() / 2;
  while (!(doc.body[i]->is_para() && doc.body[i + 1]->is_para() && doc.body[i + 2]->is_para())) ++i;
  return static_cast<uint32_t>(i);
}

// A private copy of a block, so the next edit does not copy it first.
Arc<Block> fresh(const Arc<Block>& b) { return make_block(Block(*b)); }

uint64_t mid_offset(const Document& doc, uint32_t i) {
  const Paragraph& p = *doc.body[i]->para();
  return p.clamp(p.text.size() / 2);
}

const CharProps& typing_props() {
  static const CharProps props = [] {
    CharProps c;
    c.bold = true;
    return c;
  }();
  return props;
}

void finish(benchmark::State& state, const Document& doc) {
  state.counters["paragraphs"] = static_cast<double>(doc.body.size());
}

void BM_InsertChar(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const uint32_t i = middle(doc);
  const Pos at = Pos::body(i, mid_offset(doc, i));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = doc.insert_text(at, "x", typing_props());
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(r);
    (void)doc.delete_range(at, *r);
  }
  finish(state, doc);
}

void BM_DeleteChar(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const uint32_t i = middle(doc);
  const Pos at = Pos::body(i, mid_offset(doc, i));
  for (auto _ : state) {
    (void)doc.insert_text(at, "x", typing_props());
    const auto t0 = std::chrono::steady_clock::now();
    auto r = doc.delete_range(at, Pos::body(i, at.off + 1));
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(r);
  }
  finish(state, doc);
}

// From the middle of one paragraph to the middle of the one after next:
// the three become one.
void BM_DeleteThreeParagraphs(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const uint32_t i = middle(doc);
  const Arc<Block> saved[3] = {fresh(doc.body[i]), fresh(doc.body[i + 1]), fresh(doc.body[i + 2])};
  const Pos from = Pos::body(i, mid_offset(doc, i));
  const Pos to = Pos::body(i + 2, mid_offset(doc, i + 2));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = doc.delete_range(from, to);
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(r);
    doc.body[i] = fresh(saved[0]);
    doc.body.insert(doc.body.begin() + i + 1, {fresh(saved[1]), fresh(saved[2])});
  }
  finish(state, doc);
}

void BM_SplitParagraph(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const uint32_t i = middle(doc);
  const Arc<Block> saved = fresh(doc.body[i]);
  const Pos at = Pos::body(i, mid_offset(doc, i));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = doc.split_paragraph(at);
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(r);
    doc.body.erase(doc.body.begin() + i + 1);
    doc.body[i] = fresh(saved);
  }
  finish(state, doc);
}

// In a document without content controls, as most are.
void BM_ControlAt(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const uint32_t i = middle(doc);
  const Pos at = Pos::body(i, mid_offset(doc, i));
  for (auto _ : state) {
    auto r = doc.control_at(at);
    benchmark::DoNotOptimize(r);
  }
  finish(state, doc);
}

void BM_NextParaAtEnd(benchmark::State& state) {
  Document& doc = document(static_cast<size_t>(state.range(0)));
  const Path last = doc.end_of(StoryRef::body()).path;
  const Path before = *doc.prev_para(StoryRef::body(), last);
  for (auto _ : state) {
    auto r = doc.next_para(StoryRef::body(), before);
    benchmark::DoNotOptimize(r);
    auto none = doc.next_para(StoryRef::body(), last);
    benchmark::DoNotOptimize(none);
  }
  finish(state, doc);
}

// Size by size, so that only one document is alive at a time.
[[maybe_unused]] const bool REGISTERED = [] {
  for (int64_t paras : {50000, 200000, 400000}) {
    benchmark::RegisterBenchmark("InsertChar", BM_InsertChar)->Arg(paras)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DeleteChar", BM_DeleteChar)->Arg(paras)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DeleteThreeParagraphs", BM_DeleteThreeParagraphs)
        ->Arg(paras)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SplitParagraph", BM_SplitParagraph)
        ->Arg(paras)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ControlAt", BM_ControlAt)->Arg(paras)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NextParaAtEnd", BM_NextParaAtEnd)->Arg(paras)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
