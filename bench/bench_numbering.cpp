// List labels and number formats, which page layout computes for every list
// paragraph and every page, note and line number at every layout.
//
// BM_ListLabels: the labels of a walk over N list paragraphs spread over
// nine levels of a few lists (numbered, legal, outline, bullets) and fifty
// nums (as documents read from files have), at two sizes; "per_label" is the
// time per label. BM_Format: one number format over the numbers 1 to
// 10,000.
#include "doc/style/list_labels.h"
#include "doc/style/num_format.h"
#include "doc/style/numbering.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace brivel::doc;

struct ListPara {
  uint32_t num;
  uint8_t level;
};

// Four lists of each kind below, each with a restarted num, padded with
// further nums on the same lists to fifty nums in all.
Numbering numbering() {
  Numbering n;
  for (ListKind kind : {ListKind(ListKind::Number), ListKind(ListKind::Legal), ListKind(ListKind::Outline),
                        ListKind(ListKind::Bullet)}) {
    const uint32_t id = n.add_list(kind);
    n.restart(id);
  }
  while (n.nums.size() < 50) n.nums.push_back(Num{n.nums.back().id + 1, static_cast<uint32_t>(n.nums.size() % 4), {}, {}});
  return n;
}

// Paragraphs in runs of the same num, the level walking up and down
// between 0 and 8 the way outlines do.
std::vector<ListPara> paragraphs(size_t count, const Numbering& n) {
  std::vector<ListPara> out;
  out.reserve(count);
  uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  uint8_t level = 0;
  uint32_t num = n.nums[0].id;
  for (size_t k = 0; k < count; ++k) {
    if (k % 40 == 0) num = n.nums[next() % n.nums.size()].id;
    const uint32_t step = next() % 4;
    if (step == 0 && level > 0) --level;
    else if (step == 1 && level < 8) ++level;
    else if (step == 2) level = 0;
    out.push_back({num, level});
  }
  return out;
}

void BM_ListLabels(benchmark::State& state) {
  const Numbering n = numbering();
  const std::vector<ListPara> paras = paragraphs(static_cast<size_t>(state.range(0)), n);
  size_t chars = 0;
  for (auto _ : state) {
    Counters counters;
    for (const ListPara& p : paras) {
      auto label = counters.next_label(n, p.num, p.level);
      if (label) chars += label->text.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["per_label"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_ListLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Format(benchmark::State& state) {
  const auto f = static_cast<NumFormat>(state.range(0));
  size_t chars = 0;
  for (auto _ : state) {
    for (uint32_t v = 1; v <= 10000; ++v) chars += format(f, v).size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetLabel(std::string(ooxml(f)));
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Format)
    ->Arg(static_cast<int>(NumFormat::Decimal))
    ->Arg(static_cast<int>(NumFormat::LowerRoman))
    ->Arg(static_cast<int>(NumFormat::UpperLetter))
    ->Arg(static_cast<int>(NumFormat::CardinalText))
    ->Arg(static_cast<int>(NumFormat::OrdinalText))
    ->Arg(static_cast<int>(NumFormat::JapaneseCounting))
    ->Arg(static_cast<int>(NumFormat::ChineseCountingThousand))
    ->Arg(static_cast<int>(NumFormat::JapaneseDigitalTenThousand))
    ->Arg(static_cast<int>(NumFormat::Iroha))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
