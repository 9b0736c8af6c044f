#pragma once
// CellMargins: the inner margins of table cells, side by side.

#include <array>
#include <optional>

namespace brivel::doc {

/// Inner margins of cells: top, left, bottom, right, points. A side left
/// unset is not given here and comes from what stands below (a cell's from
/// its table, a table's from its style), so that a cell may set its top
/// margin alone and keep the table's left and right ones.
using CellMargins = std::array<std::optional<float>, 4>;

}  // namespace brivel::doc
