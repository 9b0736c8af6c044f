#pragma once
// The spreadsheet package and the row collector.
//
// `Package` opens a workbook's ZIP archive over the caller's bytes without
// copying them and reads entries by exact name within a budget: 64 MiB an
// entry (its recorded size is refused before reading, and what was read is
// checked again, since a recorded size can lie) and 160 MiB in all for one
// package, counted across reads. `Grid` collects the rows of one sheet
// within its limits, and `push_capped` keeps each cell text within its cap.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brivel::docx::zip {
class ZipReader;
}

namespace brivel::formats::sheet {

/// A failure of the spreadsheet reader: the exact text the user sees.
struct SheetError {
  std::string text;
  friend bool operator==(const SheetError&, const SheetError&) = default;
};

template <typename T>
using Result = std::expected<T, SheetError>;

/// The bytes of one entry, and all entries of one package, at most.
inline constexpr uint64_t MAX_ENTRY_BYTES = 64ULL << 20;
inline constexpr uint64_t MAX_PACKAGE_BYTES = 160ULL << 20;
/// The rows and cell slots one sheet gives at most.
inline constexpr size_t MAX_ROWS = 100'000;
inline constexpr uint64_t MAX_SLOTS = 2'000'000;
/// The bytes of cell text one sheet holds at most. Repeats (ODS) and
/// shared strings (XLSX) let a small file name far more text than it holds:
/// a 600-byte ODS can repeat a 32,767-character cell into every slot.
inline constexpr uint64_t MAX_TEXT_BYTES = 256ULL << 20;
/// The sheets of one workbook listed at most.
inline constexpr size_t MAX_SHEETS = 4'096;
/// The characters (Unicode scalar values) of one cell text at most.
inline constexpr size_t MAX_CELL_CHARS = 32'767;

enum class PackageKind : uint8_t { Xlsx, Ods };

/// A text being built within the cell-text cap, with its character count.
struct CappedText {
  std::string text;
  size_t chars = 0;
  /// Characters were left out at the cap.
  bool cut = false;
};

/// Appends `piece` (valid UTF-8) as far as the text stays within
/// MAX_CELL_CHARS characters; nothing once the text is full, and `cut`
/// set whenever a character is left out.
void push_capped(CappedText& out, std::string_view piece);

/// What a read left out at its limits, counted so the caller can say so.
/// Every count saturates.
struct Dropped {
  /// Non-empty rows past MAX_ROWS or once every cell slot was used.
  uint64_t rows = 0;
  /// Cells cut from the last row at MAX_SLOTS.
  uint64_t cells = 0;
  /// XLSX cells past the last column kept, or with an unreadable column.
  uint64_t columns = 0;
  /// ODS cells past the cells one row keeps.
  uint64_t row_cells = 0;
  /// Rows (ODS) and cells (XLSX) left out once the sheet's text reached
  /// MAX_TEXT_BYTES.
  uint64_t text_rows = 0;
  uint64_t text_cells = 0;
  /// Cell texts cut at MAX_CELL_CHARS characters.
  uint64_t long_texts = 0;
  /// Sheets past MAX_SHEETS.
  uint64_t sheets = 0;
  /// Shared strings past the table's limit.
  uint64_t shared_strings = 0;
  /// Relationships past their limit.
  uint64_t relationships = 0;
  /// Cell and number formats past their limit.
  uint64_t cell_formats = 0;
  /// Elements nested too deep to be read, with their content.
  uint64_t deep_elements = 0;
  /// Parts whose XML broke off at a fault: what follows was not read.
  std::vector<std::string> broken_parts;
};

/// Adds `n` to a count without overflowing.
inline void count(uint64_t& counter, uint64_t n = 1) { counter = n > UINT64_MAX - counter ? UINT64_MAX : counter + n; }

/// One line for the user per kind of thing left out ("3 rows past the
/// first 100000 left out"); empty when nothing was.
std::vector<std::string> dropped_notes(const Dropped& dropped);

/// The rows of one sheet, each a list of cell texts from column 0.
struct Grid {
  std::vector<std::vector<std::string>> rows;
  /// Cell slots used by all rows (saturating).
  uint64_t slots = 0;
  /// Bytes of cell text held by all rows.
  uint64_t text_bytes = 0;
  /// Rows and cells `push` left out at the limits.
  uint64_t rows_dropped = 0;
  uint64_t cells_dropped = 0;
  /// Rows left out because their text would pass MAX_TEXT_BYTES.
  uint64_t text_rows_dropped = 0;

  /// Drops the row's trailing empty texts (a row left empty is dropped),
  /// then appends it `repeat` times while fewer than MAX_ROWS rows and
  /// MAX_SLOTS slots are used, the last copy cut to the slots still free,
  /// and while the text stays within MAX_TEXT_BYTES; copies and cells left
  /// out are counted.
  void push(std::vector<std::string> row, uint64_t repeat);
};

class Package {
 public:
  /// Opens the archive in `bytes`, which must outlive the package. Fails
  /// with "not a valid spreadsheet package (…)".
  [[nodiscard]] static Result<Package> open(std::span<const uint8_t> bytes);

  Package(Package&&) noexcept;
  Package& operator=(Package&&) noexcept;
  ~Package();

  /// XLSX when a workbook part is found, ODS for "content.xml" with a
  /// spreadsheet mimetype (or an unreadable mimetype and no Word body),
  /// else nothing. Reads entries, so it counts against the budget.
  std::optional<PackageKind> kind();
  /// The path of the XLSX workbook part: the package relationship to it,
  /// else "xl/workbook.xml" when present.
  std::optional<std::string> workbook_path();
  /// The bytes of the entry named exactly `name`. Fails with "{name} is
  /// missing", "{name} is too large" or "{name}: {why}".
  [[nodiscard]] Result<std::vector<uint8_t>> read(std::string_view name);
  /// Whether an entry of exactly that name exists (nothing is read).
  bool has(std::string_view name) const;
  /// Bytes read from entries so far (saturating).
  uint64_t total_read() const { return m_total; }

 private:
  Package() = default;

  std::unique_ptr<docx::zip::ZipReader> m_zip;
  std::unordered_map<std::string, size_t> m_index;
  uint64_t m_total = 0;
};

/// `text` without leading and trailing white space (Unicode White_Space).
std::string_view trim_space(std::string_view text);
/// `text` read as an unsigned decimal number: an optional leading "+",
/// then digits only, without overflow. Callers trim where they must.
std::optional<uint64_t> parse_u64(std::string_view text);
std::optional<uint32_t> parse_u32(std::string_view text);
/// `text` read as a decimal floating-point number (an optional sign, or the
/// words inf, infinity and nan in any case), the whole text and nothing
/// else; values beyond the range become infinities or zeros.
std::optional<double> parse_double(std::string_view text);
/// Counts scalar values of valid UTF-8.
size_t count_chars(std::string_view text);

}  // namespace brivel::formats::sheet
