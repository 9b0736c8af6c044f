#pragma once
// LineSpacing: how the lines of a paragraph are spaced, a rule with its
// value. The value is stored as given; limits apply only when styles are
// resolved for layout.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

struct LineSpacing {
  enum class Rule : uint8_t {
    /// Factor of single spacing (1 single, 2 double).
    Multiple,
    /// Least line height, points.
    AtLeast,
    /// Fixed line height, points.
    Exactly,
  };

  Rule rule = Rule::Multiple;
  float value = 1;

  /// Same rule and values equal as numbers.
  friend bool operator==(const LineSpacing&, const LineSpacing&) = default;
};

/// JSON names of the rules, in declaration order.
constexpr std::array<std::string_view, 3> LINE_SPACING_RULE_NAMES = {"multiple", "atLeast", "exactly"};

/// "AtLeast(14.0)".
void append_debug(std::string& out, const LineSpacing& spacing);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::LineSpacing)
