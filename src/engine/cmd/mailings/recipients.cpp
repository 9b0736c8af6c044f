// The recipient list: choosing the merge kind, loading the list from
// delimited text, text files, workbooks, Base64 data or JSON rows, editing
// it, and the lookups the fields make in it.

#include "base/ascii.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/mailings/mailings.h"
#include "engine/cmd/mailings/text.h"
#include "engine/io/file_access.h"
#include "engine/p.h"
#include "engine/session.h"
#include "formats/sheet/sheet.h"
#include "formats/txt.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace brivel::engine::cmd::mailings {
namespace {

constexpr size_t MAX_FIELDS = 1000;
constexpr size_t MAX_RECORDS = 100'000;
// A recipient list is read whole into memory; a file this large is no
// list anyone merges, and reading it would only fill memory.
constexpr uint64_t MAX_FILE_MB = 64;
// The shift turns megabytes into bytes: 64 << 20 is 67,108,864. A file of just this size is still
// accepted.
constexpr uint64_t MAX_FILE_BYTES = MAX_FILE_MB << 20;

constexpr std::string_view SELECT_FIRST = "select recipients first";
// These are in lower case because start() lowers the given kind before it compares. finish() tests
// for "directory" by this same spelling.
constexpr std::array<std::string_view, 6> KINDS = {"letters", "emails", "envelopes", "labels", "directory", "normal"};

// `key` is the name address_map() reports. Synonyms must be written without spaces or underscores,
// because those are removed from the field names before the comparison; letter case doesn't
// matter.
struct Role {
  std::string_view key;
  std::vector<std::string_view> synonyms;
};

const std::vector<Role>& roles() {
  static const std::vector<Role> ROLES = {
      {"firstName", {"FirstName", "First", "GivenName"}},
      {"lastName", {"LastName", "Last", "Surname", "FamilyName"}},
      {"company", {"Company", "Organization", "CompanyName"}},
      {"address", {"Address", "AddressLine1", "Address1", "Street"}},
      {"city", {"City", "Town"}},
      {"state", {"State", "Province", "Region"}},
      {"postal", {"PostalCode", "ZIP", "ZipCode", "Postcode"}},
      {"country", {"Country"}},
      {"title", {"Title", "CourtesyTitle"}},
  };
  return ROLES;
}

// A recipient list ready to be stored.
struct Table {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
  // Set for workbooks, where it tells the user which sheet was read.
  std::optional<std::string> sheet;
  /// What the load passed over, for the user.
  std::vector<std::string> warnings;
};

std::string plural(size_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The rows of delimited text; `stopped` tells whether rows were left unread.
std::vector<std::vector<std::string>> read_delimited(std::string_view text, bool* stopped);

// `stopped` carries the reader's early stop to header_split(), which can't always tell from the
// row count: with a header, the rows kept are exactly the header and the allowed records.
struct Parsed {
  std::vector<std::vector<std::string>> rows;
  bool stopped = false;
};

Parsed parse_text(std::string_view text) {
  Parsed out;
  out.rows = read_delimited(text, &out.stopped);
  return out;
}

// A workbook with several sheets and no choice: the names to choose from.
struct ChooseSheet {
  std::vector<std::string> names;
};

using Loaded = std::variant<Table, ChooseSheet>;

CmdError no_source() { return CmdError::bad_params("`csv`, `path`, `data` or `rows` required"); }

// Field names and records from parsed rows: the first row names the fields
// unless "headers" is false.
[[nodiscard]] CmdResult<Table> header_split(std::vector<std::vector<std::string>> parsed, bool headers,
                                           bool stopped = false) {
  // read_delimited() drops blank rows, so a text of nothing but empty lines also ends here. A
  // header row alone is accepted and gives a list with fields and no records.
  if (parsed.empty()) return std::unexpected(CmdError::failed("the recipient list is empty"));
  Table table;
  size_t first = 0;
  if (!headers) {
    size_t widest = 0;
    // Without a header the widest row sets the number of fields, so rows of 2, 5 and 3 cells give
    // "Column 1" to "Column 5".
    for (const auto& row : parsed) widest = std::max(widest, row.size());
    widest = std::min(widest, MAX_FIELDS);
    for (size_t i = 1; i <= widest; ++i) table.fields.push_back(fmt::format("Column {}", i));
  } else {
    const std::vector<std::string>& header = parsed.front();
    const size_t n = std::min(header.size(), MAX_FIELDS);
    table.fields = formats::sheet::field_names(std::span<const std::string>(header.data(), n));
    first = 1;
  }
  // `parsed` has at least one row and `first` is at most 1, so the subtraction can't wrap.
  const size_t count = std::min(parsed.size() - first, MAX_RECORDS);
  table.rows.reserve(count);
  size_t cut = 0;
  for (size_t i = first; i < first + count; ++i) {
    std::vector<std::string>& row = parsed[i];
    // Only cells with text count as lost. With three fields, a row of a, b, c, d and an empty cell
    // adds 1. The resize that follows cuts long rows and pads short ones with empty cells, so each
    // record is as wide as the field list.
    for (size_t k = table.fields.size(); k < row.size(); ++k) cut += row[k].empty() ? 0 : 1;
    row.resize(table.fields.size());
    table.rows.push_back(std::move(row));
  }
  // The header row is still whole at this point, because the loop above moved rows from index 1
  // on.
  if (headers && parsed.front().size() > MAX_FIELDS) {
    table.warnings.push_back(fmt::format("only the first {} columns are read", MAX_FIELDS));
  }
  if (cut > 0) {
    table.warnings.push_back(fmt::format("{} beyond the {} passed over", plural(cut, "cell", "cells"),
                                         plural(table.fields.size(), "field", "fields")));
  }
  // Text that ran past the limit is reported through `stopped`; workbook rows, and text without a
  // header, show it by their count.
  if (stopped || parsed.size() - first > MAX_RECORDS) {
    table.warnings.push_back(fmt::format("only the first {} records are read", MAX_RECORDS));
  }
  return table;
}

// The list from JSON rows: objects by field name, arrays by position.
[[nodiscard]] CmdResult<Table> table_from_rows(const json::Array& rows, const json::Value* fields) {
  Table table;
  // Anything but an array counts as no field list, including the JSON null that edit_recipients()
  // passes when the caller gave none.
  if (fields && fields->is_array()) {
    for (const json::Value& name : *fields->as_array()) {
      if (table.fields.size() == MAX_FIELDS) break;
      table.fields.emplace_back(trim_white(cell(name)));
    }
  } else {
    for (const json::Value& row : rows) {
      // Cells in an array have no names of their own, so a single array among the rows is enough
      // to need `fields`.
      if (row.is_array()) return std::unexpected(CmdError::bad_params("`fields` is required when `rows` are arrays"));
    }
    for (const json::Value& row : rows) {
      const json::Object* object = row.as_object();
      if (!object) continue;
      for (const auto& [key, v] : *object) {
        if (table.fields.size() == MAX_FIELDS) break;
        // The fields are the union of the keys of all objects, in the order they are met. Rows {a,
        // b} and {b, c} give a, b, c, and each record then has an empty cell where its object
        // lacks the key. Keys that differ in case become separate fields.
        if (std::find(table.fields.begin(), table.fields.end(), key) == table.fields.end()) table.fields.push_back(key);
      }
    }
  }
  // The limit is applied to the entries of `rows` before any are passed over, so skipped entries
  // use up part of it.
  const size_t count = std::min(rows.size(), MAX_RECORDS);
  size_t skipped = 0;
  size_t unread = 0;
  for (size_t i = 0; i < count; ++i) {
    const json::Value& row = rows[i];
    if (const json::Array* cells = row.as_array()) {
      // The sizes are unsigned, so they are compared before they are subtracted. Five cells
      // against three fields add 2.
      unread += cells->size() > table.fields.size() ? cells->size() - table.fields.size() : 0;
      std::vector<std::string> record;
      record.reserve(table.fields.size());
      // A short array is filled up with empty cells.
      for (size_t k = 0; k < table.fields.size(); ++k) record.push_back(k < cells->size() ? cell((*cells)[k]) : "");
      table.rows.push_back(std::move(record));
    } else if (const json::Object* object = row.as_object()) {
      std::vector<std::string> record;
      record.reserve(table.fields.size());
      size_t used = 0;
      for (const std::string& name : table.fields) {
        const auto found = object->find(name);
        used += found == object->end() ? 0 : 1;
        record.push_back(found == object->end() ? "" : cell(found->second));
      }
      unread += object->size() - used;
      table.rows.push_back(std::move(record));
    } else {
      ++skipped;
    }
  }
  if (skipped > 0) {
    table.warnings.push_back(
        fmt::format("{} of `rows` neither an object nor an array passed over", plural(skipped, "entry", "entries")));
  }
  if (unread > 0) table.warnings.push_back(fmt::format("{} outside the fields passed over", plural(unread, "value", "values")));
  if (rows.size() > MAX_RECORDS) table.warnings.push_back(fmt::format("only the first {} records are read", MAX_RECORDS));
  return table;
}

// The bytes of a recipient file: judged by kind and size before a byte is
// read, through the session's file access.
[[nodiscard]] CmdResult<std::vector<uint8_t>> read_list_file(const Session& session, const std::string& path) {
  auto opened = session.files.open_regular(path);
  if (!opened) return std::unexpected(CmdError::failed(std::move(opened).error().text));
  const auto too_large = [&] {
    return std::unexpected(
        CmdError::failed(fmt::format("{}: recipient lists larger than {} MB are not read", path, MAX_FILE_MB)));
  };
  // The size known from opening turns away a large file before it is read. The read below has the
  // same limit, for a file that yields more than that size promised.
  if (opened->size > MAX_FILE_BYTES) return too_large();
  auto bytes = io::read_all(*opened, MAX_FILE_BYTES);
  if (!bytes) {
    // EFBIG gets the same message as the check above, so the user sees one wording for both cases.
    if (bytes.error() == EFBIG) return too_large();
    const std::error_code failed(bytes.error(), std::generic_category());
    return std::unexpected(CmdError::failed(fmt::format("{}: {}", path, failed.message())));
  }
  return std::move(*bytes);
}

CmdError bad_sheet() { return CmdError::bad_params("`sheet` must be a sheet name or number"); }

[[nodiscard]] CmdResult<Loaded> read_workbook(std::span<const uint8_t> bytes, const json::Value* sheet, bool headers) {
  namespace sh = formats::sheet;
  std::optional<sh::SheetChoice> choice;
  // With no sheet named, a workbook of two or more sheets isn't read at all; its sheet names go
  // back so that the caller can repeat the command with a choice. Otherwise the first sheet is
  // taken.
  if (!sheet || sheet->is_null()) {
    auto names = sh::sheet_names(bytes);
    if (!names) return std::unexpected(CmdError::failed(std::move(names).error().text));
    if (names->size() >= 2) return ChooseSheet{std::move(*names)};
    choice = sh::SheetChoice::by_index(0);
  } else if (const std::string* name = sheet->as_string()) {
    choice = sh::SheetChoice::by_name(*name);
  } else if (sheet->is_integer() && sheet->as_u64() && *sheet->as_u64() >= 1) {
    choice = sh::SheetChoice::by_index(static_cast<size_t>(*sheet->as_u64() - 1));
  } else {
    return std::unexpected(bad_sheet());
  }
  auto read = sh::read_rows(bytes, *choice);
  if (!read) return std::unexpected(CmdError::failed(std::move(read).error().text));
  std::optional<std::string> shown;
  // The name is looked up in the workbook, so a sheet chosen by number is also reported by name.
  if (const auto at = sh::resolve(read->names, *choice)) shown = read->names[*at];
  auto table = header_split(std::move(read->rows), headers);
  if (!table) return std::unexpected(std::move(table).error());
  table->sheet = std::move(shown);
  return Loaded{std::move(*table)};
}

// Sources are tried in a fixed order: `rows`, `csv`, `data`, then `path`. The first one present is
// used and the others are not merged with it. A `rows` value that isn't an array is passed over,
// and the next source is tried.
[[nodiscard]] CmdResult<Loaded> load(const Session& session, const json::Value& params) {
  if (!params.is_object() || params.as_object()->empty()) return std::unexpected(no_source());
  if (const json::Value* rows = p::get(params, "rows"); rows && rows->is_array()) {
    auto table = table_from_rows(*rows->as_array(), p::get(params, "fields"));
    if (!table) return std::unexpected(std::move(table).error());
    return Loaded{std::move(*table)};
  }
  // Read after the JSON branch, because JSON rows take their names from `fields` or their keys and
  // have no header row.
  const bool headers = p::boolean(params, "headers").value_or(true);
  if (const auto csv = p::str(params, "csv")) {
    Parsed parsed = parse_text(*csv);
    auto table = header_split(std::move(parsed.rows), headers, parsed.stopped);
    if (!table) return std::unexpected(std::move(table).error());
    return Loaded{std::move(*table)};
  }
  std::vector<uint8_t> bytes;
  std::optional<std::string> ext;
  if (const auto data = p::str(params, "data")) {
    auto decoded = insert::base64_decode(trim_white(*data));
    if (!decoded) return std::unexpected(CmdError::bad_params("`data` isn't valid base64"));
    bytes = std::move(*decoded);
    // Next to `data`, a path isn't opened. It lends its extension, which helps to tell a workbook
    // from text.
    if (const auto path = p::str(params, "path")) ext = extension(*path);
  } else if (const auto path = p::str(params, "path")) {
    auto read = read_list_file(session, std::string(*path));
    if (!read) return std::unexpected(std::move(read).error());
    bytes = std::move(*read);
    ext = extension(*path);
  } else {
    return std::unexpected(no_source());
  }
  // Either sign is enough: a workbook's extension, or content that looks like one. A workbook
  // saved under another extension can thus still be recognised by its bytes.
  if ((ext && formats::sheet::is_extension(*ext)) || formats::sheet::detect(bytes)) {
    return read_workbook(bytes, p::get(params, "sheet"), headers);
  }
  // The reader copies each cell into its own string, so the rows don't depend on the decoded text
  // after this call.
  Parsed parsed = parse_text(formats::txt::decode(bytes));
  auto table = header_split(std::move(parsed.rows), headers, parsed.stopped);
  if (!table) return std::unexpected(std::move(table).error());
  return Loaded{std::move(*table)};
}

json::Value strings(const std::vector<std::string>& list) {
  json::Value out = json::Value::array();
  for (const std::string& s : list) out.push(json::Value(s));
  return out;
}

[[nodiscard]] CmdResult<json::Value> load_and_store(Session& session, const json::Value& params) {
  auto loaded = load(session, params);
  if (!loaded) return std::unexpected(std::move(loaded).error());
  // The choice of sheets is an answer, not an error, and the stored list stays as it was.
  if (auto* choose = std::get_if<ChooseSheet>(&*loaded)) {
    return json::Value::object({{"sheets", strings(choose->names)}, {"chooseSheet", json::Value(true)}});
  }
  Table& table = std::get<Table>(*loaded);
  MergeState& state = session.merge;
  // Fields and rows are replaced together, since each row's cells are matched to fields by
  // position.
  state.fields = std::move(table.fields);
  state.rows = std::move(table.rows);
  // The old index may lie past the end of the new list, so the preview goes back to the first
  // record. This has to come before refresh(), which starts from `current`.
  state.current = 0;
  refresh(session);
  json::Value result = json::Value::object(
      {{"fields", strings(state.fields)}, {"records", json::Value(static_cast<uint64_t>(state.rows.size()))}});
  if (table.sheet) result.set("sheet", json::Value(*table.sheet));
  if (!table.warnings.empty()) result.set("warnings", strings(table.warnings));
  return result;
}

}  // namespace

// Returns the message to show when there are no records, and nothing when the list can be used, so
// a result that holds a value means the check failed.
std::optional<std::string_view> has_recipients(const Session& session) {
  if (session.merge.rows.empty()) return SELECT_FIRST;
  return std::nullopt;
}

// Looser than has_recipients(): a list with field names but no records passes.
std::optional<std::string_view> has_list(const Session& session) {
  if (session.merge.rows.empty() && session.merge.fields.empty()) return SELECT_FIRST;
  return std::nullopt;
}

std::string value(const Session& session, size_t row, std::string_view name) {
  const MergeState& state = session.merge;
  // An index past the last row is an expected input. The merge uses the row count itself as the
  // index when a next-record field has run out of records, and gets empty text.
  if (row >= state.rows.size()) return {};
  for (size_t k = 0; k < state.fields.size(); ++k) {
    // If two fields have the same name apart from case, the first column wins.
    if (!ascii::iequals(state.fields[k], name)) continue;
    const std::vector<std::string>& cells = state.rows[row];
    return k < cells.size() ? cells[k] : std::string();
  }
  return {};
}

// Maps each address role to the first field, in column order, whose name fits one of its synonyms.
// "Zip_Code" and "zip code" both squeeze to a form of ZipCode and fill "postal". A role without a
// match still gets its key in the result.
json::Value address_map(std::span<const std::string> fields) {
  json::Value map = json::Value::object();
  for (const Role& role : roles()) {
    json::Value found;
    for (const std::string& field : fields) {
      std::string squeezed;
      for (char c : field) {
        if (c != ' ' && c != '_') squeezed += c;
      }
      const bool matches = std::any_of(role.synonyms.begin(), role.synonyms.end(),
                                       [&](std::string_view s) { return ascii::iequals(squeezed, s); });
      if (matches) {
        found = json::Value(field);
        break;
      }
    }
    map.set(role.key, std::move(found));
  }
  return map;
}

// Null becomes empty text and a string is taken as it is, without quotes. Other values are written
// as compact JSON, so the number 42 gives 42 and an array gives its JSON text.
std::string cell(const json::Value& value) {
  if (value.is_null()) return {};
  if (const std::string* s = value.as_string()) return *s;
  return value.to_compact();
}

// The record limit holds here too, but the caller isn't told whether rows were left unread.
std::vector<std::vector<std::string>> parse_csv(std::string_view text) { return read_delimited(text, nullptr); }

namespace {

// Splits text into rows in one pass, with quoted cells and a delimiter chosen from the first line.
// Rows whose cells are all empty are dropped, and rows may differ in length; header_split() evens
// them out.
std::vector<std::vector<std::string>> read_delimited(std::string_view text, bool* stopped) {
  std::vector<std::vector<std::string>> rows;
  const size_t line_end = std::min(text.find('\n'), text.size());
  std::string_view first = text.substr(0, line_end);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  const auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
  char delim = ',';
  auto best = count(',');
  // Ties go to the later candidate, so the order is tab, semicolon, comma. "Name;City,State" has
  // one of each mark and splits at the semicolon. A first line with none of the three gives tab,
  // so a one-column list may hold "Smith, John" in a single cell.
  if (const auto n = count(';'); n >= best) {
    delim = ';';
    best = n;
  }
  if (count('\t') >= best) delim = '\t';

  std::string cell_text;
  std::vector<std::string> row;
  size_t width = 0;
  const auto end_row = [&] {
    row.push_back(std::move(cell_text));
    // A string that was moved from has an unspecified value, so it is cleared before the next cell
    // is built in it.
    cell_text.clear();
    const bool blank = std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
    if (!blank) {
      // The width of the last row kept is used to reserve room for the next one; it doesn't limit
      // the number of cells.
      width = row.size();
      rows.push_back(std::move(row));
    }
    row.clear();
    row.reserve(width);
  };
  const auto special = [delim](char c) { return c == '"' || c == delim || c == '\n' || c == '\r'; };
  bool quoted = false;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Inside quotes, delimiters and line ends are ordinary text, so everything up to the next
    // quote is taken as it stands.
    if (quoted) {
      const size_t q = std::min(text.find('"', i), n);
      cell_text.append(text.substr(i, q - i));
      // A quote that isn't closed takes in the rest of the text, and the end_row() after the loop
      // stores that cell.
      if (q == n) break;
      // Two quotes in a row stand for one. The cell "5"" pipe" reads as 5, then a quote, then "
      // pipe", and the single quote at the end closes it.
      if (q + 1 < n && text[q + 1] == '"') {
        cell_text += '"';
        i = q + 2;
      } else {
        quoted = false;
        i = q + 1;
      }
      continue;
    }
    const char c = text[i];
    if (!special(c)) {
      // Ordinary characters are copied as a whole stretch instead of one by one.
      size_t j = i + 1;
      while (j < n && !special(text[j])) ++j;
      cell_text.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    ++i;
    if (c == '"') {
      quoted = true;
    } else if (c == delim) {
      row.push_back(std::move(cell_text));
      cell_text.clear();
    } else {
      // A carriage return with a line feed counts as one line end; a carriage return alone ends
      // the row too.
      if (c == '\r' && i < n && text[i] == '\n') ++i;
      end_row();
      // One row more than the record limit is kept, because the first may be the header: 100,001
      // rows are a header and 100,000 records.
      if (rows.size() > MAX_RECORDS) {
        // Only what is left after the row ends counts as unread.
        if (stopped) *stopped = text.find_first_not_of("\r\n", i) != std::string_view::npos;
        return rows;
      }
    }
  }
  // Stores a last row that has no line end. After a closing line end the row here is a single
  // empty cell, which end_row() drops as blank.
  end_row();
  return rows;
}

}  // namespace

// Gives the extension in lower case without its dot, so "lists/People.CSV" gives "csv". Both kinds
// of slash end a folder name, so a dot in a folder doesn't count. A name whose only dot comes
// first, such as ".csv", has no extension, while "list." has an empty one.
std::optional<std::string> extension(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return ascii::to_lower(name.substr(dot + 1));
}

CmdResult<json::Value> start(Session& session, const json::Value& params) {
  // A missing kind means "letters". Spaces around the name and its letter case are ignored, and an
  // unknown kind leaves the stored one unchanged.
  const std::string kind = ascii::to_lower(trim_white(p::str(params, "kind").value_or("letters")));
  if (std::find(KINDS.begin(), KINDS.end(), kind) == KINDS.end()) {
    std::string list;
    for (std::string_view k : KINDS) list += (list.empty() ? "" : ", ") + std::string(k);
    return std::unexpected(CmdError::bad_params(fmt::format("`kind` must be one of {}", list)));
  }
  session.merge.kind = kind;
  return json::Value::object({{"kind", json::Value(kind)}});
}

CmdResult<json::Value> recipients(Session& session, const json::Value& params) {
  return load_and_store(session, params);
}

CmdResult<json::Value> edit_recipients(Session& session, const json::Value& params) {
  // With a `rows` array the command replaces the whole list; without one it just returns the
  // current list.
  if (const json::Value* rows = p::get(params, "rows"); rows && rows->is_array()) {
    const json::Value* fields = p::get(params, "fields");
    const json::Value load_params =
        json::Value::object({{"rows", *rows}, {"fields", fields ? *fields : json::Value(nullptr)}});
    return load_and_store(session, load_params);
  }
  json::Value rows = json::Value::array();
  // Rows go out as arrays of cells in field order. To send them back in this shape, the caller
  // must add `fields`, as table_from_rows() refuses arrays without it.
  for (const auto& row : session.merge.rows) rows.push(strings(row));
  return json::Value::object({{"headers", strings(session.merge.fields)}, {"rows", std::move(rows)}});
}

CmdResult<json::Value> match_fields(Session& session, const json::Value&) {
  return json::Value::object({{"fields", strings(session.merge.fields)}, {"address", address_map(session.merge.fields)}});
}

}  // namespace brivel::engine::cmd::mailings
