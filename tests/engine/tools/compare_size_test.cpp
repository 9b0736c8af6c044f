// Comparisons at any size: two documents that differ in a few places come
// out as about as many changes as there are differences, however long the
// documents are, and the edit script under them keeps every element the
// lists have in common.
//
// The seeds are fixed and the sizes small enough for the suite;
// BRIVEL_COMPARE_PARAGRAPHS=n compares documents of n paragraphs as well
// (a seed from the clock, printed), and BRIVEL_COMPARE_LISTS=n runs n more
// random edit scripts.

#include "compare_resolve_support.h"
#include "engine/cmd/compare/compare.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace brivel::engine {
namespace {

using namespace tools_test;
namespace compare = cmd::compare;

uint64_t clock_seed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// A pair of documents of `n` distinct paragraphs of ten words, the second
// with about 7 % of the paragraphs deleted, followed by a new one, or with
// one word replaced; `edits` is how many places differ.
struct Pair {
  std::string original;
  std::string revised;
  size_t edits = 0;
};

Pair spread(size_t n, uint64_t seed) {
  static const char* const WORDS[] = {"alpha", "bravo", "cedar", "delta", "ember", "fjord", "gamut", "harbor",
                                      "ivory", "jolt",  "karma", "lumen", "mosaic", "nectar", "orbit", "pixel"};
  std::mt19937_64 rng(seed);
  const auto below = [&](size_t m) { return std::uniform_int_distribution<size_t>(0, m - 1)(rng); };
  Pair out;
  for (size_t k = 0; k < n; ++k) {
    std::vector<std::string> words;
    for (size_t w = 0; w < 10; ++w) words.emplace_back(WORDS[below(16)]);
    words.push_back(std::to_string(k));
    std::string para;
    for (const std::string& w : words) para += (para.empty() ? "" : " ") + w;
    out.original += para + "\n";
    const size_t roll = below(100);
    if (roll < 2) {
      ++out.edits;
    } else if (roll < 4) {
      out.revised += para + "\nfresh " + std::string(WORDS[below(16)]) + " " + WORDS[below(16)] + "\n";
      ++out.edits;
    } else if (roll < 7) {
      words[below(10)] = "CHANGED";
      std::string changed;
      for (const std::string& w : words) changed += (changed.empty() ? "" : " ") + w;
      out.revised += changed + "\n";
      ++out.edits;
    } else {
      out.revised += para + "\n";
    }
  }
  return out;
}

std::string texts(const doc::Document& d) {
  std::string out;
  for (const Arc<doc::Block>& b : d.body) {
    if (const doc::Paragraph* p = b->para()) out += p->plain_text() + "\n";
  }
  return out;
}

// What went wrong comparing documents of `n` paragraphs, or nothing.
std::string failure(size_t n, uint64_t seed) {
  const Pair pair = spread(n, seed);
  Session s = real_session({"x"});
  s.doc = doc::Document::from_text(pair.original);
  s.clamp_selection();
  const doc::Document original = s.doc;
  auto r = s.run("review.compare", json::Value::object({{"text", json::Value(pair.revised)}}));
  if (!r) return "compare failed: " + r.error().to_string();
  const uint64_t changes = r->get("changes")->u64_value();
  const std::string where = std::to_string(n) + " paragraphs, " + std::to_string(pair.edits) + " places differ: ";
  // A place counts one change, or less when places touch; never more.
  if (changes > pair.edits || changes < pair.edits / 2) {
    return where + std::to_string(changes) + " changes counted";
  }
  // A replaced word is a deletion and an insertion; the rest one each.
  const size_t listed = cmd::review::changes(s.doc).size();
  if (listed > 2 * pair.edits || listed < pair.edits / 2) return where + std::to_string(listed) + " changes listed";
  const doc::Document revised = doc::Document::from_text(pair.revised);
  if (texts(resolved_all(s.doc, true)) != texts(revised)) return where + "Accept All is not the revised text";
  if (texts(resolved_all(s.doc, false)) != texts(original)) return where + "Reject All is not the original";
  return {};
}

TEST(CompareSize, ChangesFollowTheDifferencesAtEverySize) {
  for (const size_t n : {200, 4500, 6000}) {
    for (const uint64_t seed : {1, 2}) {
      const std::string why = failure(n, seed);
      EXPECT_EQ(why, "") << "seed " << seed;
    }
  }
}

TEST(CompareSize, LargerOnRequest) {
  const char* more = std::getenv("BRIVEL_COMPARE_PARAGRAPHS");
  if (!more) GTEST_SKIP() << "set BRIVEL_COMPARE_PARAGRAPHS=n to compare documents of n paragraphs";
  const uint64_t seed = clock_seed();
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  const std::string why = failure(static_cast<size_t>(std::strtoull(more, nullptr, 10)), seed);
  EXPECT_EQ(why, "") << "seed " << seed;
}

// The script of two lists: valid (each Keep pairs equal elements, each
// side used up exactly) and keeping at least `common` elements.
std::string script_failure(const std::vector<std::string>& x, const std::vector<std::string>& y, size_t common) {
  const auto ops = compare::lcs_ops(x, y);
  if (!ops) return "no script";
  size_t i = 0;
  size_t j = 0;
  size_t kept = 0;
  for (const compare::Op op : *ops) {
    if (op == compare::Op::Keep) {
      if (i >= x.size() || j >= y.size() || x[i] != y[j]) return "a kept element differs";
      ++i;
      ++j;
      ++kept;
    } else if (op == compare::Op::Delete) {
      ++i;
    } else {
      ++j;
    }
  }
  if (i != x.size() || j != y.size()) return "the script does not cover both lists";
  if (kept < common) return std::to_string(kept) + " kept, at least " + std::to_string(common) + " in common";
  return {};
}

// A random list of `n` elements (distinct, or from a few values) and a copy
// with `edits` random deletions, insertions and replacements; what both
// keep is a common subsequence, which the script must match at least.
void check_lists(uint64_t first, size_t count) {
  for (uint64_t seed = first; seed < first + count; ++seed) {
    std::mt19937_64 rng(seed);
    const auto below = [&](size_t m) { return std::uniform_int_distribution<size_t>(0, m - 1)(rng); };
    const size_t n = 1 + below(below(2) ? 12000 : 300);
    const bool distinct = below(3) != 0;
    std::vector<std::string> x;
    for (size_t k = 0; k < n; ++k) x.push_back(distinct ? "e" + std::to_string(k) : std::string(1, 'a' + below(4)));
    std::vector<std::string> y;
    size_t common = 0;
    const size_t rate = 1 + below(50);
    for (const std::string& e : x) {
      const size_t roll = below(100);
      if (roll < rate) continue;
      if (roll < 2 * rate) {
        y.push_back("new" + std::to_string(below(1000)));
        continue;
      }
      y.push_back(e);
      ++common;
      if (roll < 3 * rate) y.push_back("added");
    }
    const std::string why = script_failure(x, y, distinct ? common : 0);
    if (!why.empty()) {
      ADD_FAILURE() << "seed " << seed << " (" << n << " elements): " << why;
      return;
    }
  }
}

TEST(CompareSize, ScriptsKeepWhatBothListsKeep) { check_lists(1, 40); }

TEST(CompareSize, MoreScriptsOnRequest) {
  const char* more = std::getenv("BRIVEL_COMPARE_LISTS");
  if (!more) GTEST_SKIP() << "set BRIVEL_COMPARE_LISTS=n to check n more random edit scripts";
  const uint64_t first = clock_seed();
  std::printf("first seed %llu\n", static_cast<unsigned long long>(first));
  check_lists(first, static_cast<size_t>(std::strtoull(more, nullptr, 10)));
}

}  // namespace
}  // namespace brivel::engine
