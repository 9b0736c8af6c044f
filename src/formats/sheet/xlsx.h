#pragma once
// XLSX and XLSM workbooks: the workbook part, its relationships, shared
// strings and worksheets, each read in one forward walk without a tree.
//
// Only worksheet relationships make sheets, so chart sheets and dangling
// ids never show. Cells land in their columns and rows are sorted by
// number at the end, since neither need be in order in the file. Every
// cell comes out as the text a merge field shows (see `xlsx_value`).

#include "formats/sheet/number_format.h"
#include "formats/sheet/package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::sheet {

/// Relationships and shared strings kept at most.
inline constexpr size_t MAX_RELATIONSHIPS = 8'192;
inline constexpr size_t MAX_SHARED_STRINGS = 2'000'000;
/// The last column kept ("ALL").
inline constexpr uint64_t MAX_COLUMN = 999;

/// One relationship, its target resolved to a package path.
struct Rel {
  std::string id;
  std::string rel_type;
  std::string target;
};

/// One worksheet: its display name and the path of its part.
struct SheetRef {
  std::string name;
  std::string target;
};

struct Workbook {
  std::vector<SheetRef> sheets;
  std::optional<std::string> shared_strings_part;
  std::optional<std::string> styles_part;
  bool date1904 = false;
};

/// A cell while its worksheet is walked.
struct OCell {
  std::string cell_type;
  CappedText value;
  CappedText inline_text;
  uint64_t col = 0;
  uint64_t style = 0;
};

struct WalkEnd;

/// `target` resolved against `base` (a directory without trailing "/"):
/// "/" starts at the root, "." is skipped, ".." goes up.
std::string join(std::string_view base, std::string_view target);
/// The internal relationships of a relationships part, targets resolved
/// against `base`; with `dropped`, those past the limit counted and the
/// part named `part` noted when damaged; with `walked`, how the walk ended.
std::vector<Rel> relationships(std::string_view xml, std::string_view base, Dropped* dropped = nullptr,
                               std::string_view part = {}, WalkEnd* walked = nullptr);
/// The workbook's sheets, shared-string and styles parts and date system.
/// Fails with "the workbook part is missing", a read error, or "the
/// workbook is unreadable: " and why when the workbook part or its
/// relationships are damaged and no sheet is left. What the
/// limits leave out is counted in `dropped` when given.
[[nodiscard]] Result<Workbook> workbook(Package& package, Dropped* dropped = nullptr);
/// The shared-string table of a shared-string part: runs joined, phonetic
/// runs left out. With `cut`, the positions of texts cut at their cap, in
/// order; with `dropped`, strings past the limit counted and the part
/// named `part` noted when damaged.
std::vector<std::string> shared_strings(std::string_view xml, std::vector<size_t>* cut = nullptr,
                                        Dropped* dropped = nullptr, std::string_view part = {});
/// The rows of the worksheet part at `path`, as cell texts; what the
/// limits leave out is counted in `dropped` when given.
[[nodiscard]] Result<Grid> xlsx_rows(Package& package, std::string_view path, Dropped* dropped = nullptr);
/// The same with the workbook already read from `package` (by `workbook`),
/// so that a caller who listed the sheets does not read the workbook part
/// and its relationships again.
[[nodiscard]] Result<Grid> xlsx_rows(Package& package, const Workbook& book, std::string_view path,
                                     Dropped* dropped = nullptr);
/// The text of one finished cell.
std::string xlsx_value(const OCell& cell, const std::vector<std::string>& shared,
                       const std::vector<std::optional<DateKind>>& kinds, bool date1904);
/// The 0-based column of an A1-style reference (at most three letters).
std::optional<uint64_t> ref_col(std::string_view reference);

}  // namespace brivel::formats::sheet
