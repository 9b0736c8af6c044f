#pragma once
// RowProps: the formatting of one table row, and HeightRule, how its
// height applies.
//
// A plain value: a copy is deep (earlier states to any depth), equality is
// field by field with the height compared as a number (0 equals -0, a NaN
// equals nothing).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/props/prop_change.h"
#include "json/fwd.h"

namespace brivel::doc {

enum class HeightRule : uint8_t {
  /// No rule: the row is as tall as its content.
  Auto,
  /// `height` is the least height of the row.
  AtLeast,
  /// `height` is the height of the row.
  Exact,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 3> HEIGHT_RULE_NAMES = {"auto", "atLeast", "exact"};

struct RowProps {
  /// Height in points, applied as `height_rule` says.
  std::optional<float> height;
  HeightRule height_rule = HeightRule::Auto;
  /// A header row, repeated at the top of each page the table spans.
  bool header = false;
  /// The row must not be broken across pages.
  bool cant_split = false;
  /// Tracked formatting change: the properties before it.
  std::optional<PropChange<RowProps>> fmt_change;
  /// Grid columns left empty before the row's first cell and after its
  /// last, so that a row may start or end inside the grid.
  std::optional<uint32_t> grid_before;
  std::optional<uint32_t> grid_after;
  /// Preferred widths of those empty stretches, points.
  std::optional<float> width_before;
  std::optional<float> width_after;
  /// Tracked insertion and deletion of the whole row: indices into the
  /// document's revision list, as a run's `ins` and `del` are.
  std::optional<uint32_t> ins;
  std::optional<uint32_t> del;

  friend bool operator==(const RowProps&, const RowProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::HeightRule)
BRIVEL_JSON_DECLARE(brivel::doc::RowProps)
