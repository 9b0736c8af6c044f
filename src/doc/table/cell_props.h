#pragma once
// CellProps: the formatting of one table cell, and VMerge, its part in a
// vertical merge.
//
// A plain value: a copy is deep (earlier states to any depth), equality is
// field by field with floats compared as numbers (0 equals -0, a NaN equals
// nothing) and the span as stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/prop_change.h"
#include "doc/props/text_direction.h"
#include "doc/props/valign.h"
#include "doc/props/cell_margins.h"
#include "json/fwd.h"

namespace brivel::doc {

/// Vertical merging of cells in one grid column.
enum class VMerge : uint8_t {
  None,
  /// The top cell of a merged cell; it holds the content.
  Restart,
  /// Continues the merged cell begun in a row above.
  Continue,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 3> VMERGE_NAMES = {"none", "restart", "continue"};

struct CellProps {
  /// Preferred width, points.
  std::optional<float> width;
  /// Preferred width as a percentage (held in percent).
  std::optional<float> width_pct;
  /// Grid columns covered, as stored: the grid arithmetic counts 0 as 1 and
  /// caps it at 63, but equality compares the stored number.
  uint32_t span = 0;
  VMerge vmerge = VMerge::None;
  /// Background colour.
  std::optional<Rgb> shading;
  std::optional<Borders> borders;
  VAlign valign = VAlign::Top;
  /// Inner margins: top, left, bottom, right, points; a side left unset is
  /// the table's.
  std::optional<CellMargins> margins;
  TextDirection text_direction = TextDirection::Horizontal;
  /// The cell's text is not wrapped.
  bool no_wrap = false;
  /// Tracked formatting change: the properties before it.
  std::optional<PropChange<CellProps>> fmt_change;

  friend bool operator==(const CellProps&, const CellProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::VMerge)
BRIVEL_JSON_DECLARE(brivel::doc::CellProps)
