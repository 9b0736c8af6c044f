// Proofing: checking 100,000 bytes of English prose with a few misspellings
// (spelling and grammar, as line layout asks for one paragraph), and English
// suggestions for a misspelt word.

#include "proof/proof.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace p = brivel::proof;

// The public-domain prose of the peer tests, with a few misspellings,
// repeated to 100,000 bytes on one line.
std::string prose() {
  std::ifstream in(BRIVEL_PROOF_PROSE);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text)
    if (c == '\n') c = ' ';
  text += " The commitee will recieve the documants tommorow, so we beleive the goverment is definately wierd. ";
  std::string out;
  while (out.size() + text.size() <= 100000) out += text;
  out.append(text, 0, 100000 - out.size());
  return out;
}

void BM_CheckEnglish(benchmark::State& state) {
  const std::string text = prose();
  const size_t words = p::words(text).size();
  p::check_text_with("warm up", {}, {}, true);  // the word list is read once per process
  size_t found = 0;
  for (auto _ : state) {
    const auto issues = p::check_text_with(text, {}, {}, true);
    found = issues.size();
    benchmark::DoNotOptimize(issues.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words));
  state.counters["words"] = static_cast<double>(words);
  state.counters["issues"] = static_cast<double>(found);
}
BENCHMARK(BM_CheckEnglish)->Unit(benchmark::kMillisecond);

// One misspelt word per iteration: the time per iteration is the time per word.
void BM_SuggestEnglish(benchmark::State& state) {
  const std::vector<std::string> wrong = {"recieve", "seperate", "definately", "goverment", "tommorow",
                                          "enviroment", "independant", "acheive", "foriegn", "noticable"};
  p::suggest_in("warm", 1, p::ProofLang::English);
  size_t i = 0;
  for (auto _ : state) {
    const auto found = p::suggest_in(wrong[i++ % wrong.size()], 6, p::ProofLang::English);
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SuggestEnglish)->Unit(benchmark::kMillisecond);

}  // namespace
