/*
 * Reads an OpenDocument spreadsheet's content XML in one pass, listing the sheet names and
 * collecting the rows of one wanted sheet. The walk feeds events to a reader that tracks depths of
 * tables, paragraphs and skipped content, gathers text into the open cell, and adds finished cells
 * to the open row and finished rows to the grid. A cell's text comes from its typed value where
 * that can be read, otherwise from its paragraphs. Repeat counts come from the document and may be
 * huge, so sums saturate and copies are capped.
 */
#include "formats/sheet/ods.h"

#include "base/ascii.h"
#include "formats/sheet/number_format.h"
#include "formats/sheet/walk.h"

#include <cmath>

namespace brivel::formats::sheet {

namespace {

// Caps the run of spaces that a single element can ask for, whatever its count says.
constexpr uint64_t MAX_SPACES = 1'000;
// Bytes of one pending number in a duration.
constexpr size_t MAX_DURATION_PIECE = 20;

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// A repeat count: 0, absent or unreadable counts as 1; no cap here.
uint64_t repeat_count(const std::optional<std::string>& text) {
  if (!text) return 1;
  const auto value = parse_u64(trim_space(*text));
  return value && *value != 0 ? *value : 1;
}

// "PT…H…M…S" as hours:minutes[:seconds]; nothing for any other form.
std::optional<std::string> duration(std::string_view value) {
  // "PT1H30M5S" gives "01:30:05". Forms with a sign or days before the "T" are refused, and
  // ods_value then falls back to the cell's own text.
  if (value.size() < 2 || !value.starts_with("PT")) return std::nullopt;
  uint64_t hours = 0;
  uint64_t minutes = 0;
  double seconds = 0;
  std::string pending;
  for (const char c : value.substr(2)) {
    if (c == 'H' || c == 'M') {
      const auto number = parse_u64(pending);
      if (!number) return std::nullopt;
      (c == 'H' ? hours : minutes) = *number;
      pending.clear();
    } else if (c == 'S') {
      const auto number = parse_double(pending);
      if (!number) return std::nullopt;
      seconds = *number;
      pending.clear();
    } else {
      // Twenty characters are enough for the largest 64-bit number.
      if (pending.size() >= MAX_DURATION_PIECE) return std::nullopt;
      pending.push_back(c);
    }
  }
  const double rounded = std::round(seconds);
  uint64_t whole = 0;
  // Converting a double of 2^64 or more to uint64_t is undefined, so such values are pinned to the
  // maximum first.
  if (rounded > 0) whole = rounded >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(rounded);
  std::string out;
  const auto append = [&out](uint64_t n) {
    if (n < 10) out.push_back('0');
    out += std::to_string(n);
  };
  // Hours are not wrapped into days: "PT100H0M0S" gives "100:00".
  append(hours);
  out.push_back(':');
  append(minutes);
  if (whole != 0) {
    out.push_back(':');
    append(whole);
  }
  return out;
}

struct Row {
  std::vector<std::string> cells;
  // Empty cells seen since the last filled one. They are written only when another filled cell
  // follows, so blanks at the end of a row take no memory.
  uint64_t pending = 0;
  uint64_t repeat = 1;
};

struct ContentReader {
  // Position of the sheet whose rows are read; when empty, only names are collected.
  std::optional<size_t> wanted;
  std::vector<std::string> names;
  uint64_t table_depth = 0;
  bool in_sheet = false;
  uint64_t paragraph_depth = 0;
  // Above zero inside annotations and covered cells, whose text must not reach the cell.
  uint64_t skip_depth = 0;
  std::optional<Row> row;
  std::optional<OdsCell> cell;
  Grid rows;
  Dropped* dropped = nullptr;

  void operator()(const Ev& ev) {
    switch (ev.kind) {
      case Ev::Kind::Start:
        start(ev);
        break;
      case Ev::Kind::End:
        end(ev.name);
        break;
      case Ev::Kind::Text:
        if (paragraph_depth > 0 && skip_depth == 0 && cell) push_capped(cell->text, ev.text);
        break;
    }
  }

  // Rows and cells of a table nested in a cell are at depth 2 or more and are passed over.
  bool reading() const { return in_sheet && table_depth == 1; }
  bool in_text() const { return paragraph_depth > 0 && skip_depth == 0 && cell; }

  void start(const Ev& ev) {
    const std::string_view name = local_name(ev.name);
    if (name == "table") {
      if (table_depth == 0 && names.size() < MAX_SHEETS) {
        // The number of names so far is this table's position, so the comparison must come before
        // the name is added.
        in_sheet = wanted && *wanted == names.size();
        auto table_name = attr(ev, "name");
        // An unnamed third table becomes "Sheet3".
        names.push_back(table_name ? std::move(*table_name) : "Sheet" + std::to_string(names.size() + 1));
      } else if (table_depth == 0 && dropped) {
        count(dropped->sheets);
      }
      // Counted for tables past the sheet limit as well, so that each closing tag finds its
      // opening one.
      table_depth = saturating_add(table_depth, 1);
      return;
    }
    if (!reading()) return;
    if (name == "table-row") {
      row = Row{{}, 0, repeat_count(attr(ev, "number-rows-repeated"))};
    } else if (name == "table-cell" || name == "covered-table-cell") {
      if (!row) return;
      OdsCell fresh;
      fresh.repeat = repeat_count(attr(ev, "number-columns-repeated"));
      if (name == "covered-table-cell") {
        // A covered cell yields empty text but still holds its column, so the cells after it stay
        // in place.
        skip_depth = saturating_add(skip_depth, 1);
      } else {
        fresh.value_type = attr(ev, "value-type").value_or(std::string());
        const std::string_view type = fresh.value_type;
        const char* value_name = type == "float"     ? "value"
                                 : type == "date"    ? "date-value"
                                 : type == "time"    ? "time-value"
                                 : type == "boolean" ? "boolean-value"
                                                     : nullptr;
        // Other types, such as strings, get no value and show their paragraphs.
        if (value_name) fresh.value = attr(ev, value_name);
      }
      cell = std::move(fresh);
    } else if (name == "p" || name == "h") {
      if (cell) {
        if (skip_depth == 0) {
          // The break goes before the second and later paragraphs, so the text never ends in an
          // extra one.
          if (cell->paragraphs > 0) push_capped(cell->text, "\n");
          cell->paragraphs = saturating_add(cell->paragraphs, 1);
        }
        // Raised even inside skipped content, because the closing tag lowers it regardless.
        paragraph_depth = saturating_add(paragraph_depth, 1);
      }
    } else if (name == "s") {
      if (!in_text()) return;
      const uint64_t count = std::min(repeat_count(attr(ev, "c")), MAX_SPACES);
      push_capped(cell->text, std::string(static_cast<size_t>(count), ' '));
    } else if (name == "tab") {
      if (in_text()) push_capped(cell->text, "\t");
    } else if (name == "line-break") {
      if (in_text()) push_capped(cell->text, "\n");
    } else if (name == "annotation") {
      if (cell) skip_depth = saturating_add(skip_depth, 1);
    }
  }

  void end(std::string_view name) {
    if (name == "table") {
      if (table_depth > 0) --table_depth;
      if (table_depth == 0) in_sheet = false;
      return;
    }
    if (!reading()) return;
    if (name == "p" || name == "h") {
      if (paragraph_depth > 0) --paragraph_depth;
    } else if (name == "annotation") {
      if (skip_depth > 0) --skip_depth;
    } else if (name == "table-cell") {
      finish_cell();
    } else if (name == "covered-table-cell") {
      if (skip_depth > 0) --skip_depth;
      finish_cell();
    } else if (name == "table-row") {
      // A row without filled cells is passed on too, with its repeat count.
      if (row) rows.push(std::move(row->cells), row->repeat);
      row.reset();
    }
  }

  void finish_cell() {
    if (!cell) return;
    const OdsCell done = std::move(*cell);
    cell.reset();
    if (!row) return;
    std::string text = ods_value(done);
    if (text.empty()) {
      row->pending = saturating_add(row->pending, done.repeat);
      return;
    }
    std::vector<std::string>& cells = row->cells;
    const uint64_t room = MAX_ODS_ROW_CELLS - std::min<uint64_t>(cells.size(), MAX_ODS_ROW_CELLS);
    // Writes the waiting blanks first: after one filled cell and two blanks the row grows to 3,
    // and the new text lands at index 3. Blanks beyond the cell limit are cut here.
    cells.resize(cells.size() + static_cast<size_t>(std::min(row->pending, room)));
    row->pending = 0;
    // The resize above keeps the row within the limit, so this subtraction cannot wrap.
    const uint64_t copies = std::min<uint64_t>(done.repeat, MAX_ODS_ROW_CELLS - cells.size());
    if (dropped) {
      count(dropped->row_cells, done.repeat - copies);
      // A cut paragraph text counts as a loss only where it is what the cell shows, not where a
      // typed value replaced it.
      if (done.text.cut && copies > 0 && text == done.text.text) count(dropped->long_texts, copies);
    }
    for (uint64_t i = 0; i < copies; ++i) cells.push_back(text);
  }
};

}  // namespace

std::string ods_value(const OdsCell& cell) {
  const std::string_view type = cell.value_type;
  const std::optional<std::string_view> value =
      cell.value ? std::optional<std::string_view>(trim_space(*cell.value)) : std::nullopt;
  if (type == "float") {
    if (value) {
      if (const auto x = parse_double(*value)) return number(*x);
    }
  } else if (type == "boolean") {
    // Any value other than these two is FALSE; the paragraphs are used only when the value is
    // absent.
    if (value) return *value == "1" || ascii::iequals(*value, "true") ? "TRUE" : "FALSE";
  } else if (type == "date") {
    if (value) {
      if (auto text = iso_datetime(*value)) return std::move(*text);
    }
  } else if (type == "time") {
    if (value) {
      if (auto text = duration(*value)) return std::move(*text);
    }
  }
  return cell.text.text;
}

Result<OdsSheets> ods_read(std::string_view content_xml, std::optional<size_t> sheet, Dropped* dropped) {
  ContentReader reader;
  reader.wanted = sheet;
  reader.dropped = dropped;
  const WalkEnd end = walk(content_xml, reader);
  if (dropped) {
    count(dropped->deep_elements, end.deep_elements);
    // Damage is only noted; the names and rows collected by the walk are still returned.
    if (end.broken) dropped->broken_parts.emplace_back("content.xml");
    count(dropped->rows, reader.rows.rows_dropped);
    count(dropped->cells, reader.rows.cells_dropped);
    count(dropped->text_rows, reader.rows.text_rows_dropped);
  }
  // Finding no table is the only failure here. A wanted position past the last sheet gives the
  // names with no rows.
  if (reader.names.empty()) return std::unexpected(SheetError{"the spreadsheet has no sheets"});
  return OdsSheets{std::move(reader.names), std::move(reader.rows)};
}

}  // namespace brivel::formats::sheet
