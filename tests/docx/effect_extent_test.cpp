// A turned frame's effect extents read and written again give the same
// numbers at every save: reading takes off exactly the room the writer
// adds for the rotation. Seeded: BRIVEL_EFFECT_SEED=s replays one seed,
// BRIVEL_EFFECT_RUNS=n runs n seeds.

#include "docx/effect_extent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace brivel::docx {
namespace {

uint64_t env_number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

struct Frame {
  std::array<float, 4> effects;
  float rot, w, h;
};

Frame frame_of(uint64_t seed) {
  std::mt19937_64 rng(seed);
  const auto pick = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  Frame f{};
  // Whole and odd angles, small and large boxes, effects of none to many.
  f.rot = rng() % 3 == 0 ? static_cast<float>(rng() % 360) : pick(-720.0f, 720.0f);
  f.w = rng() % 4 == 0 ? pick(0.0f, 5'000.0f) : pick(1.0f, 600.0f);
  f.h = rng() % 4 == 0 ? pick(0.0f, 5'000.0f) : pick(1.0f, 600.0f);
  for (float& e : f.effects) e = rng() % 2 ? 0.0f : pick(0.0f, 40.0f);
  return f;
}

TEST(EffectExtent, WritingWhatWasReadGivesTheSameNumbers) {
  const uint64_t only = env_number("BRIVEL_EFFECT_SEED", 0);
  const uint64_t runs = only ? 1 : env_number("BRIVEL_EFFECT_RUNS", 20'000);
  size_t failures = 0;
  for (uint64_t n = 1; n <= runs; ++n) {
    const uint64_t seed = only ? only : n;
    const Frame f = frame_of(seed);
    const std::array<int64_t, 4> first = effect_extent_emu(f.effects, f.rot, f.w, f.h);
    const std::array<float, 4> read = effects_from_extent(first, f.rot, f.w, f.h);
    const std::array<int64_t, 4> second = effect_extent_emu(read, f.rot, f.w, f.h);
    if (second == first) continue;
    if (++failures > 5) continue;
    ADD_FAILURE() << "seed " << seed << " (BRIVEL_EFFECT_SEED=" << seed << "): rot " << f.rot << ", " << f.w << " x "
                  << f.h << " wrote l=" << first[0] << " t=" << first[1] << " r=" << first[2] << " b=" << first[3]
                  << " and then l=" << second[0] << " t=" << second[1] << " r=" << second[2] << " b=" << second[3];
  }
  EXPECT_EQ(failures, 0u);
}

TEST(EffectExtent, ReadingTakesOffTheRotationsRoom) {
  // 100 x 50 points turned a quarter: the box is 25 points narrower on each
  // side and 25 points taller, and no effect of its own is read.
  const std::array<int64_t, 4> quarter = effect_extent_emu({0, 0, 0, 0}, 90.0f, 100.0f, 50.0f);
  EXPECT_EQ(quarter, (std::array<int64_t, 4>{-317'500, 317'500, -317'500, 317'500}));
  EXPECT_EQ(effects_from_extent(quarter, 90.0f, 100.0f, 50.0f), (std::array<float, 4>{0, 0, 0, 0}));
  // A picture turned 175 degrees with a shadow's room below it.
  const std::array<float, 4> shadow = {0, 0, 0, 6.0f};
  const auto written = effect_extent_emu(shadow, 175.0f, 241.5f, 160.3f);
  const auto read = effects_from_extent(written, 175.0f, 241.5f, 160.3f);
  EXPECT_EQ(effect_extent_emu(read, 175.0f, 241.5f, 160.3f), written);
  EXPECT_NEAR(read[3], 6.0f, 1.0f / 12'700.0f);
}

}  // namespace
}  // namespace brivel::docx
