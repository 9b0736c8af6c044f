// Storing pictures in a large document (20,000 paragraphs, each showing a
// stored picture of its own): one picture at a time with add_media, which
// looks up the names in use on every call, against a MediaBatch, which
// looks them up once for all the pictures it stores.
#include "doc/document/document.h"
#include "doc/document/media.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel::doc;

constexpr size_t PARAS = 20000;
constexpr size_t ADDED = 200;

std::vector<uint8_t> picture(size_t k) {
  // Lengths differ, so that the store's comparison stops at the length.
  return std::vector<uint8_t>(64 + k, static_cast<uint8_t>(k));
}

const Document& document() {
  static const Document doc = [] {
    Document d;
    d.body.clear();
    for (size_t k = 0; k < PARAS; ++k) {
      Paragraph p = Paragraph::with_text("Figure " + std::to_string(k) + " ", CharProps{});
      InlineObject::Image image;
      image.media = "image" + std::to_string(k + 1) + ".png";
      d.media.emplace(image.media, std::make_shared<const std::vector<uint8_t>>(picture(k)));
      (void)p.insert_object(p.text.size(), InlineObject(std::move(image)), CharProps{});
      d.body.push_back(para_block(std::move(p)));
    }
    return d;
  }();
  return doc;
}

template <typename Add>
void run(benchmark::State& state, Add add) {
  const Document& base = document();
  for (auto _ : state) {
    Document d = base;
    auto t0 = std::chrono::steady_clock::now();
    add(d);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(d.media.size());
  }
  state.counters["pictures"] = static_cast<double>(ADDED);
}

void BM_AddMediaOneByOne(benchmark::State& state) {
  run(state, [](Document& d) {
    for (size_t k = 0; k < ADDED; ++k) benchmark::DoNotOptimize(d.add_media(picture(PARAS + k), "png"));
  });
}
BENCHMARK(BM_AddMediaOneByOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_AddMediaBatch(benchmark::State& state) {
  run(state, [](Document& d) {
    MediaBatch batch(d);
    for (size_t k = 0; k < ADDED; ++k) benchmark::DoNotOptimize(batch.add(picture(PARAS + k), "png"));
  });
}
BENCHMARK(BM_AddMediaBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
