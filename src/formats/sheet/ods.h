#pragma once
// OpenDocument spreadsheets: the "content.xml" part read in one walk.
//
// Top-level tables are the sheets; rows are read only at table depth 1, so
// tables nested in cells are neither listed nor read. Repeated rows and
// cells are expanded within the grid's limits and 1,000 cells a row, and
// empty cells are written only when a non-empty cell follows them, so a
// row that repeats an empty cell 16,384 times to the sheet's edge costs
// nothing.

#include "formats/sheet/package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::sheet {

/// Cells kept in one row at most, pending empty cells included.
inline constexpr size_t MAX_ODS_ROW_CELLS = 1'000;

/// A cell of an ODS sheet once read.
struct OdsCell {
  /// The "value-type" attribute; empty when absent and for covered cells.
  std::string value_type;
  /// The displayed text: paragraphs joined by line feeds.
  CappedText text;
  /// The stored value the value type names ("value", "date-value", …).
  std::optional<std::string> value;
  uint64_t repeat = 1;
  uint64_t paragraphs = 0;
};

struct OdsSheets {
  std::vector<std::string> names;
  Grid rows;
};

/// The sheet names and, when `sheet` is given, that sheet's rows (empty
/// for an index that matches no sheet). Fails with "the spreadsheet has no
/// sheets". What the limits leave out is counted in `dropped` when given.
[[nodiscard]] Result<OdsSheets> ods_read(std::string_view content_xml, std::optional<size_t> sheet,
                                         Dropped* dropped = nullptr);
/// The text a merge field shows for a cell.
std::string ods_value(const OdsCell& cell);

}  // namespace brivel::formats::sheet
