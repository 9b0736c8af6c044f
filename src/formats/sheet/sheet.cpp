/*
 * Turns the bytes of a workbook into sheet names, rows and merge field names. Each call that takes
 * bytes opens its own `Package`, asks for its kind and branches to the XLSX or the ODS reader, so
 * no state passes from one call to the next. `read_rows` has to collect the names first, because
 * `resolve` needs them to turn the choice into a position, and only then reads that sheet.
 * `field_names` works separately, on a header row the caller supplies.
 */
#include "formats/sheet/sheet.h"

#include "base/ascii.h"
#include "base/try.h"
#include "formats/sheet/ods.h"
#include "formats/sheet/xlsx.h"

#include <unordered_map>
#include <unordered_set>

namespace brivel::formats::sheet {

namespace {

constexpr std::string_view NOT_A_SPREADSHEET = "not an Excel or OpenDocument spreadsheet";

// The view borrows from `bytes`, so the vector must be a named object that outlives its use.
std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] Result<PackageKind> open_kind(Package& package) {
  const auto kind = package.kind();
  if (!kind) return std::unexpected(SheetError{std::string(NOT_A_SPREADSHEET)});
  return *kind;
}

// The 1-based number of a 0-based position, even for the largest one.
std::string ordinal(size_t position) {
  // Adding 1 to SIZE_MAX would wrap to 0; the literal is 2^64, the right number for a 64-bit
  // `size_t`.
  return position == SIZE_MAX ? "18446744073709551616" : std::to_string(position + 1);
}

}  // namespace

bool is_extension(std::string_view extension) {
  while (extension.starts_with('.')) extension.remove_prefix(1);
  return ascii::iequals(extension, "xlsx") || ascii::iequals(extension, "xlsm") || ascii::iequals(extension, "ods");
}

std::optional<PackageKind> detect(std::span<const uint8_t> bytes) {
  // A ZIP archive begins with "PK", so other data is turned away before an archive is opened.
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K') return std::nullopt;
  auto package = Package::open(bytes);
  if (!package) return std::nullopt;
  // Errors and unknown kinds both end as nothing here; callers who need the reason get it from
  // `sheet_names` or `read_rows`.
  return package->kind();
}

Result<std::vector<std::string>> sheet_names(std::span<const uint8_t> bytes) {
  Package package = TRY(Package::open(bytes));
  if (TRY(open_kind(package)) == PackageKind::Xlsx) {
    Workbook book = TRY(workbook(package));
    std::vector<std::string> names;
    names.reserve(book.sheets.size());
    for (SheetRef& sheet : book.sheets) names.push_back(std::move(sheet.name));
    return names;
  }
  const std::vector<uint8_t> content = TRY(package.read("content.xml"));
  // Without a sheet index the reader gives names only.
  return TRY(ods_read(as_text(content), std::nullopt)).names;
}

Result<SheetRows> read_rows(std::span<const uint8_t> bytes, const SheetChoice& choice) {
  Package package = TRY(Package::open(bytes));
  SheetRows out;
  Dropped dropped;
  if (TRY(open_kind(package)) == PackageKind::Xlsx) {
    // The workbook is read once, for the names and for the sheet.
    const Workbook book = TRY(workbook(package, &dropped));
    for (const SheetRef& sheet : book.sheets) out.names.push_back(sheet.name);
    const size_t position = TRY(resolve(out.names, choice));
    // `resolve` returns only positions below the number of names, which equals the number of
    // sheets, so this merely guards the indexing below should the two lists ever diverge.
    if (position >= book.sheets.size()) return std::unexpected(SheetError{"no such sheet"});
    out.rows = TRY(xlsx_rows(package, book, book.sheets[position].target, &dropped)).rows;
  } else {
    const std::vector<uint8_t> content = TRY(package.read("content.xml"));
    // The entry is read once and walked twice, so it is charged to the budget once. `dropped` goes
    // only to the second walk, which keeps losses from being counted twice.
    out.names = TRY(ods_read(as_text(content), std::nullopt)).names;
    const size_t position = TRY(resolve(out.names, choice));
    out.rows = TRY(ods_read(as_text(content), position, &dropped)).rows.rows;
  }
  out.notes = dropped_notes(dropped);
  return out;
}

Result<size_t> resolve(std::span<const std::string> names, const SheetChoice& choice) {
  if (names.empty()) return std::unexpected(SheetError{"the workbook has no sheets"});
  if (const auto* name = std::get_if<std::string>(&choice.which)) {
    for (size_t i = 0; i < names.size(); ++i) {
      // Exact matches are tried over the whole list first: with sheets "data" and "Data", choosing
      // "Data" gives position 1, not 0.
      if (names[i] == *name) return i;
    }
    const std::string_view trimmed = trim_space(*name);
    for (size_t i = 0; i < names.size(); ++i) {
      // Only the requested name is trimmed; a sheet whose own name has outer spaces is found by
      // the exact pass alone.
      if (ascii::iequals(names[i], trimmed)) return i;
    }
    return std::unexpected(SheetError{"no sheet named \"" + *name + "\""});
  }
  const size_t position = std::get<size_t>(choice.which);
  if (position < names.size()) return position;
  // The message counts from 1: position 5 among 3 sheets reports that there is no sheet 6.
  return std::unexpected(SheetError{"the workbook has " + std::to_string(names.size()) +
                                    " sheets; there is no sheet " + ordinal(position)});
}

std::vector<std::string> field_names(std::span<const std::string> header) {
  std::vector<std::string> names;
  names.reserve(header.size());
  std::unordered_set<std::string> taken;  // the names so far, lower-cased
  // For each lower-cased base, the number its last name was made with (1
  // for the base itself). Names are only ever added, so a number found
  // taken stays taken and the next cell with that base goes on from there:
  // a thousand equal headers would otherwise try 2, 3, … again each time.
  std::unordered_map<std::string, uint64_t> last_number;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string_view trimmed = trim_space(header[i]);
    // A blank header is named after its place in the row, so one in the third cell becomes "Column
    // 3", and "Column 3 2" if an earlier cell already took that name.
    const std::string base = trimmed.empty() ? "Column " + std::to_string(i + 1) : std::string(trimmed);
    const std::string lower_base = ascii::to_lower(base);
    uint64_t& k = last_number.try_emplace(lower_base, 1).first->second;
    std::string lower = k == 1 ? lower_base : lower_base + " " + std::to_string(k);
    // Generated names can collide with written ones, so every candidate is checked. "Name",
    // "name", "Name 2" become "Name", "name 2", "Name 2 2": the second cell takes "name 2", which
    // pushes the third to a number of its own.
    while (taken.contains(lower)) {
      k = k == UINT64_MAX ? k : k + 1;
      lower = lower_base + " " + std::to_string(k);
    }
    // The output keeps the cell's own capitals; only the comparison uses lower case.
    names.push_back(k == 1 ? base : base + " " + std::to_string(k));
    taken.insert(std::move(lower));
  }
  return names;
}

}  // namespace brivel::formats::sheet
