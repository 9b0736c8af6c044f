#pragma once
// TextWarp: the warp of a WordArt shape: one of the 41 preset text-warp
// shapes, tuned by named integer adjust values.
//
// The model stores the adjust values without interpreting them (they are in
// the units of the guide they stand for, angles in 60,000ths of a degree).
// A warp built through `make` and `set_adj`, or returned by `sanitized`,
// has a known preset, at most 8 adjust values with unique ASCII
// alphanumeric names of 1 to 16 bytes, and values within +-100,000,000; a
// warp read from JSON may hold anything until sanitized.
//
// JSON: {"preset": name, "adj": [[name, integer], ...]}, "adj" written only
// when not empty; also read from [preset] or [preset, adj].

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

/// One named adjust value of a warp.
struct WarpAdj {
  std::string name;
  int64_t value = 0;
  friend bool operator==(const WarpAdj&, const WarpAdj&) = default;
};

struct TextWarp {
  std::string preset;
  /// In the order the names were first set.
  std::vector<WarpAdj> adj;

  /// A warp of a preset (exact name, case included) without adjust values,
  /// or nothing when the name is not a preset.
  static std::optional<TextWarp> make(std::string_view preset);
  /// Sets an adjust value, clamped to +-100,000,000; a known name keeps its
  /// place. A name that is empty, longer than 16 bytes or not all ASCII
  /// letters and digits is ignored, and so is a new name once 8 are set.
  void set_adj(std::string_view name, int64_t value);
  /// The value of the first entry of that name.
  std::optional<int64_t> adj_value(std::string_view name) const;
  /// A cleaned copy (the entries applied in order through set_adj), or
  /// nothing when the preset is not known.
  std::optional<TextWarp> sanitized() const;

  /// Presets byte for byte, entries in order.
  friend bool operator==(const TextWarp&, const TextWarp&) = default;
};

/// The preset names, in the order lookups try them.
extern const std::array<std::string_view, 41> TEXT_WARP_PRESETS;

void append_debug(std::string& out, const WarpAdj& adj);
void append_debug(std::string& out, const TextWarp& warp);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::WarpAdj)
BRIVEL_JSON_DECLARE(brivel::doc::TextWarp)
