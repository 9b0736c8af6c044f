#pragma once
// MathProps: the document-wide equation settings: where a broken equation
// breaks at binary operators, how a subtraction sign is repeated at a break,
// and the indent and alignment of continuation lines.
//
// JSON: {"brkBin", "brkBinSub", "wrapIndent", "wrapRight"}, all four always
// written; each may be missing on reading (before, minusMinus, 72, false),
// or an array of at most the four values in order.

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace brivel::doc {

/// Where a line break goes at a binary operator.
enum class BrkBin : uint8_t { Before, After, Repeat };
constexpr std::array<std::string_view, 3> BRK_BIN_NAMES = {"before", "after", "repeat"};

/// How a subtraction sign is repeated at a break.
enum class BrkBinSub : uint8_t { MinusMinus, MinusPlus, PlusMinus };
constexpr std::array<std::string_view, 3> BRK_BIN_SUB_NAMES = {"minusMinus", "minusPlus", "plusMinus"};

struct MathProps {
  BrkBin brk_bin = BrkBin::Before;
  BrkBinSub brk_bin_sub = BrkBinSub::MinusMinus;
  /// Indentation of the continuation lines, points.
  float wrap_indent = 72.0f;
  /// Continuation lines are aligned to the right.
  bool wrap_right = false;

  friend bool operator==(const MathProps&, const MathProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::BrkBin)
BRIVEL_JSON_DECLARE(brivel::doc::BrkBinSub)
BRIVEL_JSON_DECLARE(brivel::doc::MathProps)
