#include "docx/effect_extent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace brivel::docx {

namespace {

constexpr float MAX_EFFECT = 1'584.0f;
constexpr float MAX_SPIN_SIDE = 4'000.0f;
constexpr float MAX_POINTS = 14'400.0f;
constexpr double EMU_PER_POINT = 12'700.0;

float normalized_rot(float rot) {
  if (!std::isfinite(rot)) return 0.0f;
  float r = std::fmod(rot, 360.0f);
  if (r < 0) r += 360.0f;
  return r >= 0.0f && r < 360.0f ? r : 0.0f;
}

// The room a frame turned `rot` degrees needs on each side, in points:
// (left and right, top and bottom).
std::array<double, 4> spin_pads(float rot, float width, float height) {
  const double theta = static_cast<double>(normalized_rot(rot)) * 0.017453292;
  const auto side = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, MAX_SPIN_SIDE) : 0.0f; };
  const double w = side(width), h = side(height);
  const double s = std::abs(std::sin(theta)), c = std::abs(std::cos(theta));
  const double pad_x = (h * s + w * c - w) / 2.0, pad_y = (w * s + h * c - h) / 2.0;
  return {pad_x, pad_y, pad_x, pad_y};
}

// One extent as written: the effect made safe, plus the pad, in EMU
// (the arithmetic of `units::emu`).
int64_t written(float effect, double pad) {
  const float e = std::isfinite(effect) ? std::clamp(effect, 0.0f, MAX_EFFECT) : 0.0f;
  const float points = std::clamp(static_cast<float>(static_cast<double>(e) + pad), -MAX_POINTS, MAX_POINTS);
  if (std::isnan(points)) return 0;
  return static_cast<int64_t>(std::round(static_cast<double>(points) * EMU_PER_POINT));
}

}  // namespace

std::array<int64_t, 4> effect_extent_emu(const std::array<float, 4>& effects, float rot, float width, float height) {
  const std::array<double, 4> pads = spin_pads(rot, width, height);
  std::array<int64_t, 4> out{};
  for (size_t k = 0; k < 4; ++k) out[k] = written(effects[k], pads[k]);
  return out;
}

std::array<float, 4> effects_from_extent(const std::array<int64_t, 4>& emu, float rot, float width, float height) {
  const std::array<double, 4> pads = spin_pads(rot, width, height);
  constexpr int64_t MAX_EFFECT_EMU = static_cast<int64_t>(MAX_EFFECT * EMU_PER_POINT);
  std::array<float, 4> out{};
  for (size_t k = 0; k < 4; ++k) {
    // What the pad leaves, in EMU. Single precision may write a whole
    // number of EMU one off, and where the pad ends near half an EMU no
    // whole number writes some extents at all: whole numbers near it are
    // tried first, then steps of a sixteenth of an EMU around it, and the
    // first written back exactly wins (else the nearest).
    const double left = static_cast<double>(emu[k]) - pads[k] * EMU_PER_POINT;
    float best = 0.0f;
    int64_t best_miss = -1;
    const auto consider = [&](double units) {
      const auto effect = static_cast<float>(std::clamp(units, 0.0, static_cast<double>(MAX_EFFECT_EMU)) / EMU_PER_POINT);
      const int64_t miss = std::abs(written(effect, pads[k]) - emu[k]);
      if (best_miss < 0 || miss < best_miss) {
        best = effect;
        best_miss = miss;
      }
      return miss == 0;
    };
    bool found = false;
    for (const int step : {0, -1, 1, -2, 2})
      if ((found = consider(std::round(left) + step))) break;
    for (int step = 1; !found && step <= 24; ++step)
      found = consider(left + step / 16.0) || consider(left - step / 16.0);
    // Adding 0 turns a negative zero into 0.
    out[k] = best + 0.0f;
  }
  return out;
}

}  // namespace brivel::docx
