// Proofing: checking 100,000 bytes of English prose with a few misspellings
// (spelling and grammar, as line layout asks for one paragraph), and English
// suggestions for a misspelt word, and the hyphenation points of words.

#include "proof/hyphen.h"
#include "proof/proof.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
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

// Words of the built-in list and words it does not know (3,000 each, the
// peer test's words), shuffled; one word per iteration, as line layout asks.
void BM_HyphenPoints(benchmark::State& state) {
  std::ifstream in(BRIVEL_HYPHEN_WORDS);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) words.push_back(line);
  if (words.empty()) {
    state.SkipWithError("no words");
    return;
  }
  std::shuffle(words.begin(), words.end(), std::mt19937(88));
  const p::HyphenLimits limits{5, 2, 2, true};
  p::hyphen::hyphen_points_in("warm", limits, p::ProofLang::English);  // tables are read once per process
  size_t i = 0, points = 0;
  for (auto _ : state) {
    const auto found = p::hyphen::hyphen_points_in(words[i++ % words.size()], limits, p::ProofLang::English);
    points += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_HyphenPoints);
