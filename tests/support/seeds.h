#pragma once
// Seeded property tests read their run from the environment: how many
// sequences, the one seed to replay, switches that bring in steps known to
// fail. One reading for all of them, so that a replay line printed by one
// test works as the others' do.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace brivel::test {

/// The number in the environment variable, or `fallback` when it is unset
/// or empty.
inline uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return std::strtoull(text, nullptr, 10);
}

/// The variable's text; empty when unset.
inline std::string env_text(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::string(text) : std::string();
}

/// Whether a switch is on: set, not empty and not "0".
inline bool env_on(const char* name) {
  const char* text = std::getenv(name);
  return text && *text && std::string_view(text) != "0";
}

/// A seeded run: `count` seeds from `first`, or the one seed given in the
/// environment. `replay` prints how to run one seed alone.
struct SeedRun {
  const char* seed_var;
  uint64_t count = 0;
  uint64_t only = 0;

  /// `count_var` holds the number of seeds (else `fallback`); `seed_var`
  /// one seed to run alone.
  SeedRun(const char* count_var, uint64_t fallback, const char* seed_var_)
      : seed_var(seed_var_), count(env_number(count_var, fallback)), only(env_number(seed_var_, 0)) {
    if (only) count = 1;
  }

  /// The k-th seed (k from 0) of a run whose seeds are `base(k)`.
  template <typename Base>
  uint64_t seed(uint64_t k, Base base) const {
    return only ? only : base(k);
  }

  /// "(VAR=seed)", the line that replays one seed.
  std::string replay(uint64_t seed) const { return "(" + std::string(seed_var) + "=" + std::to_string(seed) + ")"; }
};

}  // namespace brivel::test
