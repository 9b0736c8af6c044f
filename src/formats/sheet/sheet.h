#pragma once
// Spreadsheets as merge data: XLSX, XLSM and ODS workbooks read, never
// written, into their sheet names and the rows of one sheet as cell texts.
//
// How this works: `Package` (package.h) opens the ZIP archive over the
// caller's bytes and reads entries within a budget; its kind says which
// reader applies. The XLSX reader (xlsx.h) walks the workbook part, its
// relationships, the shared strings, the styles part (number_format.h, for
// which numbers are dates) and one worksheet; the ODS reader (ods.h) walks
// "content.xml" once for the names and once more for the chosen sheet.
// Every part is read through one XML event walk (walk.h) that bounds
// nesting; every collection is bounded by a named limit, so a hostile
// workbook costs at most those limits. Each cell becomes the text that a
// merge field shows: numbers to 15 significant digits, dates year first.
// Nothing is kept between calls.

#include "formats/sheet/package.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::formats::sheet {

/// Which sheet to read: by name or by 0-based position.
struct SheetChoice {
  std::variant<std::string, size_t> which;

  static SheetChoice by_name(std::string name) { return {std::move(name)}; }
  static SheetChoice by_index(size_t index) { return {index}; }
};

struct SheetRows {
  /// Every sheet's name, in workbook order.
  std::vector<std::string> names;
  /// The chosen sheet's rows, each a list of cell texts from column 0.
  std::vector<std::vector<std::string>> rows;
  /// What the reader's limits left out, one line each for the user
  /// ("3 rows left out …"); empty when nothing was.
  std::vector<std::string> notes;
};

/// Whether a file-name extension (leading dots ignored, any ASCII case)
/// is xlsx, xlsm or ods.
bool is_extension(std::string_view extension);
/// The kind of workbook the bytes hold, or nothing.
std::optional<PackageKind> detect(std::span<const uint8_t> bytes);
/// The workbook's sheet names (possibly none), or the reader's message.
[[nodiscard]] Result<std::vector<std::string>> sheet_names(std::span<const uint8_t> bytes);
/// All sheet names and the rows of the chosen sheet with notes of what was
/// left out, or the reader's message.
[[nodiscard]] Result<SheetRows> read_rows(std::span<const uint8_t> bytes, const SheetChoice& choice);
/// Merge field names for a header row: trimmed, "Column n" for blanks,
/// repeats (ASCII case-insensitive) numbered from 2.
std::vector<std::string> field_names(std::span<const std::string> header);
/// The position of the chosen sheet: an exact name first, then the trimmed
/// name in any ASCII case; or the message saying why there is none.
[[nodiscard]] Result<size_t> resolve(std::span<const std::string> names, const SheetChoice& choice);

}  // namespace brivel::formats::sheet
