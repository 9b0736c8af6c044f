// Proofing: checking 100,000 bytes of English prose with a few misspellings
// (spelling and grammar, as line layout asks for one paragraph), and English
// suggestions for a misspelt word, and the hyphenation points of words.
// Polish: finding and reading the installed pl_PL Hunspell dictionary,
// checking dictionary words and their forms, and suggestions for a
// misspelt word (each skips when no pl_PL dictionary is found).

#include "proof/hunspell.h"
#include "proof/hyphen.h"
#include "proof/pl.h"
#include "proof/proof.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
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

constexpr std::string_view PL_NAMES[] = {"pl_PL", "pl-PL", "pl"};

std::optional<p::hunspell::FilePair> polish_pair() {
  for (const std::string& dir : p::hunspell::search_dirs())
    if (auto pair = p::hunspell::find_in(dir, PL_NAMES)) return pair;
  return std::nullopt;
}

// The whole of what the first Polish lookup of a process does: the search
// and the read.
void BM_PolishLoad(benchmark::State& state) {
  if (!polish_pair()) {
    state.SkipWithError("no pl_PL Hunspell dictionary installed (Debian's hunspell-pl)");
    return;
  }
  size_t stems = 0;
  for (auto _ : state) {
    const auto pair = polish_pair();
    auto dict = p::hunspell::load(pair->aff, pair->dic);
    if (!dict) {
      state.SkipWithError(dict.error().message.c_str());
      return;
    }
    stems = dict->stem_count();
    benchmark::DoNotOptimize(dict->stem_table.data());
  }
  state.counters["stems"] = static_cast<double>(stems);
}
BENCHMARK(BM_PolishLoad)->Unit(benchmark::kMillisecond);

// Every 50th stem and its forms, shuffled, through the spelling entry as
// line layout calls it; items are words.
void BM_PolishCheck(benchmark::State& state) {
  const auto dict = p::pl::dictionary();
  if (dict->stem_count() == 0) {
    state.SkipWithError("no pl_PL Hunspell dictionary installed (Debian's hunspell-pl)");
    return;
  }
  std::vector<std::string> words;
  for (size_t i = 0; i < dict->stem_count(); i += 50)
    for (std::string& form : dict->forms(*dict->word(i))) words.push_back(std::move(form));
  std::shuffle(words.begin(), words.end(), std::mt19937(89));
  size_t wrong = 0;
  for (auto _ : state) {
    wrong = 0;
    for (const std::string& w : words) wrong += p::spelling_issue(w, 0, w.size(), p::ProofLang::Polish, {}) ? 1 : 0;
    benchmark::DoNotOptimize(wrong);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
  state.counters["words"] = static_cast<double>(words.size());
  state.counters["rejected"] = static_cast<double>(wrong);
}
BENCHMARK(BM_PolishCheck)->Unit(benchmark::kMillisecond);

// One misspelt word per iteration: the time per iteration is the time per word.
void BM_PolishSuggest(benchmark::State& state) {
  if (p::pl::dictionary()->stem_count() == 0) {
    state.SkipWithError("no pl_PL Hunspell dictionary installed (Debian's hunspell-pl)");
    return;
  }
  const std::vector<std::string> wrong = {"zolw",    "ksiazka", "pszyjaciel", "wogóle",   "historja",
                                          "krulowa", "wziasc",  "samochud",   "jabko",    "wiewiurka",
                                          "niewiem", "żeczy",   "cwiczenie",  "napewno",  "gzegzolka"};
  size_t i = 0;
  for (auto _ : state) {
    const auto found = p::suggest_in(wrong[i++ % wrong.size()], 6, p::ProofLang::Polish);
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PolishSuggest)->Unit(benchmark::kMillisecond);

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
