#pragma once
// Numbers and dates as a merge field shows them.
//
// A workbook stores dates as serial numbers; only a cell's number format
// says that a number is a date. `cell_formats` reads the styles part into
// one date kind per cell format (custom codes classified by `custom_date`,
// built-in ids by a fixed table); `serial_datetime` writes a serial as a
// date, a time or both, year first; `number` writes every other number;
// `iso_datetime` rewrites stored ISO 8601 dates in the same shape. No other
// part of a number format (decimals, separators, currency, colours) is
// applied. Numbers are written and read with to_chars and from_chars, never
// with anything that follows the locale.

#include "formats/sheet/package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::sheet {

enum class DateKind : uint8_t { Date = 0, Time = 1, DateTime = 2 };

/// Cell formats and custom number formats read at most.
inline constexpr size_t MAX_CELL_FORMATS = 65'536;

/// The date kind of each cell format of a styles part, by its position in
/// "cellXfs" (the index a cell's "s" gives). A custom "numFmt" overrides a
/// built-in id of the same number. With `dropped`, formats past the limit
/// are counted and the part named `part` noted when damaged.
std::vector<std::optional<DateKind>> cell_formats(std::string_view styles_xml, Dropped* dropped = nullptr,
                                                  std::string_view part = {});
/// The date kind a format code's first section asks for, if any.
std::optional<DateKind> custom_date(std::string_view code);
/// The date kind of a built-in number format id, if any.
std::optional<DateKind> builtin_date_kind(uint32_t id);
/// A serial date in the 1900 or 1904 system as text. `x` must be finite,
/// 0 ≤ x < 2,958,466.
std::string serial_datetime(double x, DateKind kind, bool date1904);
/// A number as text: integers below 10^15 plainly, everything else rounded
/// to 15 significant digits and written shortest, in "E" notation from
/// 10^15 and below 10^-9.
std::string number(double value);
/// An ISO 8601 date or date-time as "yyyy-mm-dd[ hh:mm[:ss]]", or nothing
/// when the date cannot be read.
std::optional<std::string> iso_datetime(std::string_view text);

}  // namespace brivel::formats::sheet
