/*
 * Opens a workbook's ZIP archive, decides whether it is XLSX or ODS, and supplies the helpers that
 * keep text, numbers and rows within the limits. `Package::open` indexes the entries by name;
 * `kind` and `workbook_path` then look at names and go through `read`, so detection draws on the
 * same byte total as the content read later. `Grid::push` turns parsed rows into stored ones and
 * counts what it leaves out. `dropped_notes` turns such counts, gathered in a `Dropped`, into
 * lines for the user.
 */
#include "formats/sheet/package.h"

#include "base/ascii.h"
#include "docx/zip/zip_reader.h"
#include "formats/sheet/number_format.h"
#include "formats/sheet/ods.h"
#include "formats/sheet/walk.h"
#include "formats/sheet/xlsx.h"

#include "docx/xml/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brivel::formats::sheet {

namespace zip = docx::zip;

namespace {

// Compared as a prefix in `kind`, so the "-template" variant of this type is accepted as well.
constexpr std::string_view ODS_MIMETYPE = "application/vnd.oasis.opendocument.spreadsheet";

// The length of the scalar value whose UTF-8 encoding starts with `lead`.
size_t sequence_length(unsigned char lead) {
  // A continuation byte (0x80 to 0xBF) also falls through to 2, so a match on length alone does
  // not prove that a character starts here; `space_at_end` therefore checks with `space_at_start`
  // too.
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

// The Unicode White_Space character at the start of `text`, as its length in bytes; 0 for none.
size_t space_at_start(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (text.size() >= 2 && c == 0xC2) {
    const auto d = static_cast<unsigned char>(text[1]);
    // U+0085 (next line) and U+00A0 (no-break space).
    return d == 0x85 || d == 0xA0 ? 2 : 0;
  }
  if (text.size() >= 3 && (c == 0xE1 || c == 0xE2 || c == 0xE3)) {
    const auto d = static_cast<unsigned char>(text[1]);
    const auto e = static_cast<unsigned char>(text[2]);
    if (c == 0xE1) return d == 0x9A && e == 0x80 ? 3 : 0;  // U+1680
    if (c == 0xE3) return d == 0x80 && e == 0x80 ? 3 : 0;  // U+3000
    // U+2000 to U+200A, U+2028, U+2029 and U+202F; the zero-width space U+200B is not White_Space
    // and stays.
    if (d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF)) return 3;
    if (d == 0x81 && e == 0x9F) return 3;  // U+205F
  }
  return 0;
}

// The same at the end of `text`.
size_t space_at_end(std::string_view text) {
  // Tries the last one, two and three bytes, since no white space character is longer. For text
  // ending in C2 A0, the tail A0 claims length 2 and fails at length 1; the tail C2 A0 then
  // matches and gives 2.
  for (size_t length = 1; length <= std::min<size_t>(3, text.size()); ++length) {
    const std::string_view tail = text.substr(text.size() - length);
    if (sequence_length(static_cast<unsigned char>(tail[0])) == length && space_at_start(tail) == length) {
      return length;
    }
    // An ASCII or lead byte is where the last character starts, so a longer tail would reach into
    // the character before it.
    if (static_cast<unsigned char>(tail[0]) < 0x80 || static_cast<unsigned char>(tail[0]) >= 0xC0) break;
  }
  return 0;
}

}  // namespace

// The result is a view into the caller's bytes and is valid only as long as they are.
std::string_view trim_space(std::string_view text) {
  while (const size_t n = space_at_start(text)) text.remove_prefix(n);
  while (const size_t n = space_at_end(text)) text.remove_suffix(n);
  return text;
}

size_t count_chars(std::string_view text) {
  size_t count = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the others counts characters: C3 A9
  // adds one.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::optional<uint64_t> parse_u64(std::string_view text) {
  // `from_chars` takes no leading "+", so one is removed here; "+7" gives 7, while "++7" and "-0"
  // are refused below.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the end of the text refuses trailing characters, as in "12a" or "12 "; the error
  // code catches overflow.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> parse_u32(std::string_view text) {
  const auto value = parse_u64(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::optional<double> parse_double(std::string_view text) {
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  // from_chars takes no "+" and no second sign; a NaN payload in
  // parentheses is not ours to accept either.
  if (body.empty() || body[0] == '+' || body[0] == '-' || body.find('(') != std::string_view::npos) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Checked before the range error, so "1e999x" is refused instead of becoming an infinity. Where
  // nothing parses, `end` is the start of the non-empty body, which fails here too.
  if (end != body.data() + body.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range: an infinity when the decimal exponent is large,
    // else zero. The exponent is the written one plus where the first
    // significant digit stands.
    int64_t position = 0;
    // `position` ends as one more than the power of ten of the first significant digit. "123e400"
    // gives 3, hence 3 - 1 + 400 = 402 and an infinity; "0.001e-400" gives -2, hence -2 - 1 - 400
    // = -403 and zero.
    int64_t written = 0;
    bool point = false;
    bool found = false;
    for (size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c == 'e' || c == 'E') {
        // Steps over a "+" in the exponent, which `from_chars` would not take; a "-" is left for
        // it to read.
        const size_t from = i + 1 + (i + 1 < body.size() && body[i + 1] == '+');
        if (std::from_chars(body.data() + from, body.data() + body.size(), written).ec != std::errc()) {
          // An exponent too long to hold is as good as an endless one.
          written = body[from] == '-' ? -(int64_t{1} << 40) : int64_t{1} << 40;
        }
        break;
      }
      if (c == '.') {
        point = true;
      } else if (!found) {
        if (c != '0') {
          found = true;
          if (!point) position = 1;
        } else if (point) {
          --position;
        }
      } else if (!point) {
        ++position;
      }
    }
    value = position - 1 + written > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // The sign goes on last, so it also reaches range results: "-1e999" gives minus infinity and
  // "-1e-999" gives negative zero.
  return negative ? -value : value;
}

void push_capped(CappedText& out, std::string_view piece) {
  // Must come before the test for a full text: an empty piece loses nothing and may not set `cut`.
  if (piece.empty()) return;
  if (out.chars >= MAX_CELL_CHARS) {
    out.cut = true;
    return;
  }
  const size_t room = MAX_CELL_CHARS - out.chars;
  // Bytes never number fewer than characters, so a short piece fits whole.
  if (piece.size() <= room) {
    out.text.append(piece);
    out.chars += count_chars(piece);
    return;
  }
  size_t taken = 0;
  size_t chars = 0;
  // Advances by whole characters so that the cut never splits one. With room for 2 and the piece
  // "aéb" (4 bytes), it takes 1 + 2 bytes, leaves "b" and sets `cut`. A piece with more bytes than
  // room but few enough characters is taken whole, and `cut` is left alone.
  while (taken < piece.size() && chars < room) {
    taken += sequence_length(static_cast<unsigned char>(piece[taken]));
    ++chars;
  }
  taken = std::min(taken, piece.size());
  out.text.append(piece.substr(0, taken));
  out.chars += chars;
  if (taken < piece.size()) out.cut = true;
}

void Grid::push(std::vector<std::string> row, uint64_t repeat) {
  while (!row.empty() && row.back().empty()) row.pop_back();
  // A blank row uses no slot and is not counted as dropped, so an index into `rows` does not
  // follow the sheet's own row numbers.
  if (row.empty()) return;
  uint64_t pushed = 0;
  while (pushed < repeat && rows.size() < MAX_ROWS && slots < MAX_SLOTS) {
    const uint64_t free = MAX_SLOTS - slots;
    // With 1,999,997 slots used and a row of 5 cells, 3 are kept and fill the last slots; the loop
    // then stops and the remaining copies count as dropped rows.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(row.size(), free));
    uint64_t bytes = 0;
    for (size_t i = 0; i < kept; ++i) bytes += row[i].size();
    // Every further copy is as large, so none of them fits either.
    if (bytes > MAX_TEXT_BYTES - text_bytes) {
      // Only this row is given up: a later row with less text may still fit, because nothing marks
      // the grid as full.
      count(text_rows_dropped, repeat - pushed);
      return;
    }
    // The final copy takes over the row's strings, which saves one duplication; `row` is not read
    // again after it.
    const bool last = pushed + 1 == repeat;
    std::vector<std::string> copy = last ? std::move(row) : row;
    if (copy.size() > kept) {
      const auto kept_end = copy.begin() + static_cast<std::ptrdiff_t>(kept);
      // Only cells with text count as lost; cutting an empty one takes nothing from the user.
      count(cells_dropped, static_cast<uint64_t>(std::count_if(kept_end, copy.end(), [](const std::string& text) {
              return !text.empty();
            })));
      copy.resize(kept);
    }
    slots += copy.size();
    text_bytes += bytes;
    rows.push_back(std::move(copy));
    ++pushed;
  }
  // With 99,998 rows held and a repeat of 10, two copies are stored and 8 are counted here.
  count(rows_dropped, repeat - pushed);
}

namespace {

// "1 row", "3 rows".
std::string counted(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> dropped_notes(const Dropped& dropped) {
  std::vector<std::string> notes;
  const auto note = [&](uint64_t n, std::string_view one, std::string_view many, const std::string& rest) {
    // A zero count gives no line, so an untouched `Dropped` yields an empty list.
    if (n > 0) notes.push_back(counted(n, one, many) + rest);
  };
  const std::string sheet_limits =
      " (a sheet gives at most " + std::to_string(MAX_ROWS) + " rows and " + std::to_string(MAX_SLOTS) + " cells)";
  note(dropped.rows, "row", "rows", " left out" + sheet_limits);
  note(dropped.cells, "cell", "cells", " of the last row left out" + sheet_limits);
  // ALL is the letter name of column 1,000 (1 × 676 + 12 × 26 + 12). It is spelled out here, not
  // built from a constant like the limits around it, so a changed column limit needs a change in
  // this text.
  note(dropped.columns, "cell", "cells", " past column ALL left out");
  note(dropped.row_cells, "cell", "cells", " past the first " + std::to_string(MAX_ODS_ROW_CELLS) + " of a row left out");
  const std::string text_limit = " (a sheet holds at most " + std::to_string(MAX_TEXT_BYTES >> 20) + " MiB of cell text)";
  note(dropped.text_rows, "row", "rows", " left out" + text_limit);
  note(dropped.text_cells, "cell", "cells", " left out" + text_limit);
  note(dropped.long_texts, "cell text", "cell texts", " cut at " + std::to_string(MAX_CELL_CHARS) + " characters");
  note(dropped.sheets, "sheet", "sheets", " past the first " + std::to_string(MAX_SHEETS) + " left out");
  note(dropped.shared_strings, "shared string", "shared strings",
       " past the first " + std::to_string(MAX_SHARED_STRINGS) + " left out (cells using them are empty)");
  note(dropped.relationships, "relationship", "relationships",
       " past the first " + std::to_string(MAX_RELATIONSHIPS) + " left out");
  note(dropped.cell_formats, "cell format", "cell formats",
       " past the first " + std::to_string(MAX_CELL_FORMATS) + " left out (numbers using them show as numbers)");
  note(dropped.deep_elements, "element", "elements",
       " nested deeper than " + std::to_string(MAX_DEPTH) + " levels left out with their content");
  for (const std::string& part : dropped.broken_parts) {
    notes.push_back(part + " is damaged; what follows the fault is left out");
  }
  return notes;
}

// Defaulted here because the header only forward-declares `ZipReader`, and destroying a
// `unique_ptr` needs the complete type.
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

Result<Package> Package::open(std::span<const uint8_t> bytes) {
  auto reader = zip::ZipReader::open(bytes);
  if (!reader) return std::unexpected(SheetError{"not a valid spreadsheet package (" + reader.error().detail() + ")"});
  Package package;
  package.m_zip = std::make_unique<zip::ZipReader>(std::move(*reader));
  const auto& entries = package.m_zip->entries();
  package.m_index.reserve(entries.size());
  // `emplace` keeps the first of several entries with the same name; later ones cannot be reached
  // through `has` or `read`.
  for (size_t i = 0; i < entries.size(); ++i) package.m_index.emplace(entries[i].name, i);
  return package;
}

bool Package::has(std::string_view name) const { return m_index.contains(std::string(name)); }

Result<std::vector<uint8_t>> Package::read(std::string_view name) {
  const auto found = m_index.find(std::string(name));
  if (found == m_index.end()) return std::unexpected(SheetError{std::string(name) + " is missing"});
  const auto located = m_zip->locate(found->second);
  // An entry that is there but will not open is damaged, not missing.
  if (!located) return std::unexpected(SheetError{std::string(name) + ": " + located.error().detail()});
  if (m_zip->entries()[found->second].size > MAX_ENTRY_BYTES) {
    return std::unexpected(SheetError{std::string(name) + " is too large"});
  }
  // The limit passed is one byte over the maximum, so an entry of exactly 64 MiB can be told from
  // a longer one below.
  auto bytes = zip::ZipReader::read(*located, MAX_ENTRY_BYTES + 1, std::min<uint64_t>(located->size, MAX_ENTRY_BYTES));
  if (!bytes) return std::unexpected(SheetError{std::string(name) + ": " + bytes.error().detail()});
  const uint64_t got = bytes->size();
  // Charged before the test, so a refused entry counts too, and reading one entry twice charges it
  // twice. Once the total passes 160 MiB, later reads fail here as well.
  m_total = got > UINT64_MAX - m_total ? UINT64_MAX : m_total + got;
  if (got > MAX_ENTRY_BYTES || m_total > MAX_PACKAGE_BYTES) {
    return std::unexpected(SheetError{std::string(name) + " is too large"});
  }
  return std::move(*bytes);
}

std::optional<std::string> Package::workbook_path() {
  if (auto rels = read("_rels/.rels")) {
    const std::string_view xml(reinterpret_cast<const char*>(rels->data()), rels->size());
    for (const Rel& rel : relationships(xml, "")) {
      if (!rel.rel_type.ends_with("/officeDocument")) continue;
      // Word documents use the same relationship type for their main part, so the target must also
      // mention "workbook".
      if (!ascii::to_lower(rel.target).contains("workbook")) continue;
      // A relationship to an absent entry is passed over; the search goes on and may end at the
      // usual path below.
      if (has(rel.target)) return rel.target;
    }
  }
  if (has("xl/workbook.xml")) return std::string("xl/workbook.xml");
  return std::nullopt;
}

std::optional<PackageKind> Package::kind() {
  // Tested first, so a package holding both a workbook part and "content.xml" counts as XLSX.
  if (workbook_path()) return PackageKind::Xlsx;
  if (!has("content.xml")) return std::nullopt;
  // A readable mimetype settles the matter either way. Only without one does the absence of a Word
  // body decide.
  if (auto mimetype = read("mimetype")) {
    const std::string text =
        docx::xml::lossy(std::string_view(reinterpret_cast<const char*>(mimetype->data()), mimetype->size()));
    if (trim_space(text).starts_with(ODS_MIMETYPE)) return PackageKind::Ods;
    return std::nullopt;
  }
  if (has("word/document.xml")) return std::nullopt;
  return PackageKind::Ods;
}

}  // namespace brivel::formats::sheet
