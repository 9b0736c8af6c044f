#include "formats/sheet/xlsx.h"

#include "base/ascii.h"
#include "base/try.h"
#include "formats/sheet/walk.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace brivel::formats::sheet {

namespace {

std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// Counts what a walk of `part` passed over.
void note_walk(const WalkEnd& end, std::string_view part, Dropped* dropped) {
  if (!dropped) return;
  count(dropped->deep_elements, end.deep_elements);
  if (end.broken) dropped->broken_parts.emplace_back(part);
}

// A part named by a relationship, else the fixed name when the package has
// it; read with the package's limits.
[[nodiscard]] Result<std::optional<std::vector<uint8_t>>> read_optional_part(Package& package,
                                                               const std::optional<std::string>& named,
                                                               std::string_view fallback) {
  std::string path;
  if (named) {
    path = *named;
  } else if (package.has(fallback)) {
    path = fallback;
  } else {
    return std::optional<std::vector<uint8_t>>();
  }
  auto bytes = package.read(path);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return std::optional<std::vector<uint8_t>>(std::move(*bytes));
}

}  // namespace

std::string join(std::string_view base, std::string_view target) {
  // Built in place: ".." cuts the output back to its last "/", so no list
  // of segments is needed (this runs once for every relationship).
  std::string out;
  out.reserve(base.size() + target.size() + 1);
  const auto append = [&](std::string_view path, bool resolve) {
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = std::min(path.find('/', start), path.size());
      const std::string_view piece = path.substr(start, slash - start);
      start = slash + 1;
      if (piece.empty()) continue;
      if (resolve && piece == ".") continue;
      if (resolve && piece == "..") {
        const size_t last = out.rfind('/');
        out.resize(last == std::string::npos ? 0 : last);
        continue;
      }
      if (!out.empty()) out.push_back('/');
      out.append(piece);
    }
  };
  if (!target.starts_with('/')) append(base, false);
  append(target, true);
  return out;
}

std::vector<Rel> relationships(std::string_view xml, std::string_view base, Dropped* dropped,
                               std::string_view part, WalkEnd* walked) {
  std::vector<Rel> rels;
  auto handler = [&](const Ev& ev) {
    if (ev.kind != Ev::Kind::Start || local_name(ev.name) != "Relationship") return;
    // One pass over the attributes for all four.
    static constexpr std::string_view NAMES[] = {"TargetMode", "Target", "Id", "Type"};
    std::optional<std::string> values[4];
    attrs(ev, NAMES, values);
    if (values[0] && ascii::iequals(*values[0], "external")) return;
    if (rels.size() >= MAX_RELATIONSHIPS) {
      if (dropped) count(dropped->relationships);
      return;
    }
    rels.push_back(Rel{std::move(values[2]).value_or(std::string()), std::move(values[3]).value_or(std::string()),
                       join(base, values[1].value_or(std::string()))});
  };
  const WalkEnd end = walk(xml, handler);
  note_walk(end, part, dropped);
  if (walked) *walked = end;
  return rels;
}

Result<Workbook> workbook(Package& package, Dropped* dropped) {
  const auto path = package.workbook_path();
  if (!path) return std::unexpected(SheetError{"the workbook part is missing"});
  const std::vector<uint8_t> bytes = TRY(package.read(*path));

  const size_t slash = path->rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path->substr(0, slash);
  const std::string rels_path = slash == std::string::npos
                                    ? "_rels/" + *path + ".rels"
                                    : directory + "/_rels/" + path->substr(slash + 1) + ".rels";
  std::vector<Rel> rels;
  // Without its relationships the workbook has no sheets, which is an
  // answer, not a failure; relationships that are there but cannot be read
  // or broke off are a damaged workbook, if no sheet is left to show.
  std::optional<std::string> damage;
  if (package.has(rels_path)) {
    if (const auto rels_bytes = package.read(rels_path)) {
      WalkEnd end;
      rels = relationships(as_text(*rels_bytes), directory, dropped, rels_path, &end);
      if (end.broken) damage = rels_path + " is malformed";
    } else {
      damage = rels_bytes.error().text;
    }
  }

  Workbook book;
  std::vector<std::pair<std::string, std::string>> entries;  // name, relationship id
  auto handler = [&](const Ev& ev) {
    if (ev.kind != Ev::Kind::Start) return;
    const std::string_view name = local_name(ev.name);
    if (name == "workbookPr") {
      const auto flag = attr(ev, "date1904");
      book.date1904 = flag && (*flag == "1" || ascii::iequals(*flag, "true"));
    } else if (name == "sheet") {
      if (entries.size() < MAX_SHEETS) {
        static constexpr std::string_view NAMES[] = {"name", "id"};
        std::optional<std::string> values[2];
        attrs(ev, NAMES, values);
        entries.emplace_back(std::move(values[0]).value_or(std::string()), std::move(values[1]).value_or(std::string()));
      } else if (dropped) {
        count(dropped->sheets);
      }
    }
  };
  const WalkEnd book_end = walk(as_text(bytes), handler);
  note_walk(book_end, *path, dropped);
  if (book_end.broken) damage = *path + " is malformed";

  // Each sheet takes the first worksheet relationship with its id. The ids
  // are looked up in a table, since thousands of sheets against thousands
  // of long ids would otherwise compare every pair.
  std::unordered_map<std::string_view, const Rel*> worksheets;
  worksheets.reserve(rels.size());
  for (const Rel& rel : rels) {
    if (rel.rel_type.ends_with("/worksheet")) worksheets.try_emplace(rel.id, &rel);
  }
  for (auto& [name, id] : entries) {
    if (const auto found = worksheets.find(id); found != worksheets.end()) {
      book.sheets.push_back(SheetRef{std::move(name), found->second->target});
    }
  }
  for (const Rel& rel : rels) {
    if (!book.shared_strings_part && rel.rel_type.ends_with("/sharedStrings")) book.shared_strings_part = rel.target;
    if (!book.styles_part && rel.rel_type.ends_with("/styles")) book.styles_part = rel.target;
  }
  if (book.sheets.empty() && damage) return std::unexpected(SheetError{"the workbook is unreadable: " + *damage});
  return book;
}

std::vector<std::string> shared_strings(std::string_view xml, std::vector<size_t>* cut, Dropped* dropped,
                                        std::string_view part) {
  std::vector<std::string> table;
  std::optional<CappedText> current;
  bool in_text = false;
  uint64_t phonetic = 0;
  auto handler = [&](const Ev& ev) {
    if (ev.kind == Ev::Kind::Text) {
      if (in_text && phonetic == 0 && current) push_capped(*current, ev.text);
      return;
    }
    const std::string_view name = ev.kind == Ev::Kind::Start ? local_name(ev.name) : ev.name;
    const bool start = ev.kind == Ev::Kind::Start;
    if (name == "si") {
      if (start) {
        current.emplace();
      } else if (current) {
        if (table.size() < MAX_SHARED_STRINGS) {
          if (current->cut && cut) cut->push_back(table.size());
          table.push_back(std::move(current->text));
        } else if (dropped) {
          count(dropped->shared_strings);
        }
        current.reset();
      }
    } else if (name == "rPh") {
      if (start) {
        phonetic = saturating_add(phonetic, 1);
      } else if (phonetic > 0) {
        --phonetic;
      }
    } else if (name == "t") {
      in_text = start;
    }
  };
  note_walk(walk(xml, handler), part, dropped);
  return table;
}

std::optional<uint64_t> ref_col(std::string_view reference) {
  uint64_t number = 0;
  size_t letters = 0;
  for (const char c : reference) {
    const char lower = ascii::to_lower(c);
    if (lower < 'a' || lower > 'z') break;
    if (letters == 3) return std::nullopt;
    number = number * 26 + static_cast<uint64_t>(lower - 'a' + 1);
    ++letters;
  }
  if (letters == 0) return std::nullopt;
  return number - 1;
}

std::string xlsx_value(const OCell& cell, const std::vector<std::string>& shared,
                       const std::vector<std::optional<DateKind>>& kinds, bool date1904) {
  const std::string_view v = trim_space(cell.value.text);
  const std::string_view type = cell.cell_type;
  if (type == "inlineStr") return cell.inline_text.text;
  if (type == "str" || type == "e") return cell.value.text;
  if (type == "b") return v == "1" || ascii::iequals(v, "true") ? "TRUE" : "FALSE";
  if (type == "d") {
    if (auto text = iso_datetime(v)) return std::move(*text);
    return std::string(v);
  }
  if (type == "s") {
    const auto index = parse_u64(v);
    if (!index || *index >= shared.size()) return std::string();
    return shared[static_cast<size_t>(*index)];
  }
  if (v.empty()) return cell.inline_text.text;
  const auto x = parse_double(v);
  if (!x) return std::string(v);
  if (cell.style < kinds.size() && kinds[static_cast<size_t>(cell.style)] && std::isfinite(*x) && *x >= 0 &&
      *x < 2'958'466) {
    return serial_datetime(*x, *kinds[static_cast<size_t>(cell.style)], date1904);
  }
  return number(*x);
}

namespace {

// Reads cells into rows by number; the rows go to the grid in order at the end.
struct SheetReader {
  SheetReader(const std::vector<std::string>& shared_strings, const std::vector<size_t>& cut_strings,
              const std::vector<std::optional<DateKind>>& date_kinds, bool date1904_system, Dropped* counts)
      : shared(shared_strings), shared_cut(cut_strings), kinds(date_kinds), date1904(date1904_system),
        dropped(counts) {}

  const std::vector<std::string>& shared;
  const std::vector<size_t>& shared_cut;
  const std::vector<std::optional<DateKind>>& kinds;
  bool date1904 = false;
  Dropped* dropped = nullptr;

  bool in_sheet_data = false;
  uint64_t row_number = 0;
  uint64_t next_col = 0;
  // The cell being read, reused from cell to cell so its buffers keep
  // their room.
  OCell cell;
  bool in_cell = false;
  bool in_value = false;
  bool in_text = false;
  uint64_t phonetic = 0;

  struct NumberedRow {
    uint64_t number = 0;
    std::vector<std::string> cells;
  };
  // Rows in the order they were first met: by number while the sheet
  // keeps its rows in order, as sheets almost always do.
  std::vector<NumberedRow> rows;
  bool in_order = true;
  // Row number to position in `rows`, made once a row comes out of order.
  std::unordered_map<uint64_t, size_t> positions;
  uint64_t slots = 0;
  // Bytes of the cell texts held, kept within MAX_TEXT_BYTES: shared
  // strings let each small cell name up to 32,767 characters.
  uint64_t text_bytes = 0;
  // The row the last cell went into.
  size_t current = SIZE_MAX;
  // The last row left out at the row limit, so its cells count it once.
  std::optional<uint64_t> last_dropped_row;

  void operator()(const Ev& ev) {
    if (ev.kind == Ev::Kind::Text) {
      if (!in_cell) return;
      if (in_value) {
        push_capped(cell.value, ev.text);
      } else if (in_text && phonetic == 0) {
        push_capped(cell.inline_text, ev.text);
      }
      return;
    }
    if (ev.kind == Ev::Kind::Start) {
      start(ev);
    } else {
      end(ev.name);
    }
  }

  static void clear(CappedText& text) {
    text.text.clear();
    text.chars = 0;
    text.cut = false;
  }

  void start(const Ev& ev) {
    const std::string_view name = local_name(ev.name);
    if (name == "c") {
      if (!in_sheet_data) return;
      static constexpr std::string_view NAMES[] = {"r", "s", "t"};
      std::optional<std::string> values[3];
      attrs(ev, NAMES, values);
      cell.col = values[0] ? ref_col(trim_space(*values[0])).value_or(UINT64_MAX) : next_col;
      next_col = saturating_add(cell.col, 1);
      cell.style = values[1] ? parse_u64(trim_space(*values[1])).value_or(0) : 0;
      if (values[2]) {
        cell.cell_type = std::move(*values[2]);
      } else {
        cell.cell_type.clear();
      }
      clear(cell.value);
      clear(cell.inline_text);
      in_cell = true;
    } else if (name == "v") {
      if (in_cell) in_value = true;
    } else if (name == "t") {
      if (in_cell) in_text = true;
    } else if (name == "row") {
      if (!in_sheet_data) return;
      const auto number = attr(ev, "r");
      const auto parsed = number ? parse_u64(trim_space(*number)) : std::nullopt;
      row_number = parsed ? *parsed : saturating_add(row_number, 1);
      next_col = 0;
    } else if (name == "rPh") {
      phonetic = saturating_add(phonetic, 1);
    } else if (name == "sheetData") {
      in_sheet_data = true;
    }
  }

  void end(std::string_view name) {
    if (name == "c") {
      finish_cell();
    } else if (name == "v") {
      in_value = false;
    } else if (name == "t") {
      in_text = false;
    } else if (name == "rPh") {
      if (phonetic > 0) --phonetic;
    } else if (name == "sheetData") {
      in_sheet_data = false;
    }
  }

  // Whether the text `xlsx_value` gives for the cell was cut at its cap.
  bool text_cut() const {
    const std::string_view type = cell.cell_type;
    if (type == "s") {
      const auto index = parse_u64(trim_space(cell.value.text));
      return index && std::binary_search(shared_cut.begin(), shared_cut.end(), *index);
    }
    if (type == "inlineStr") return cell.inline_text.cut;
    if (trim_space(cell.value.text).empty()) return cell.inline_text.cut;
    return cell.value.cut;
  }

  // The position of the row numbered `number`, made when new; SIZE_MAX when
  // the row limit leaves it out.
  size_t row_at(uint64_t number) {
    if (in_order && !rows.empty() && number <= rows.back().number) {
      // Out of order from here on: rows are found by number.
      in_order = false;
      positions.reserve(rows.size() * 2);
      for (size_t i = 0; i < rows.size(); ++i) positions.emplace(rows[i].number, i);
    }
    if (!in_order) {
      if (const auto found = positions.find(number); found != positions.end()) return found->second;
    }
    if (rows.size() >= MAX_ROWS) return SIZE_MAX;
    // A new row makes room for as many cells as the row made before it,
    // since rows of a sheet are mostly alike; each row serves as the hint
    // once, so the room made never passes the cell slots used.
    const size_t hint = rows.empty() ? 0 : rows.back().cells.size();
    rows.push_back(NumberedRow{number, {}});
    rows.back().cells.reserve(hint);
    if (!in_order) positions.emplace(number, rows.size() - 1);
    return rows.size() - 1;
  }

  void finish_cell() {
    if (!in_cell) return;
    in_cell = false;
    std::string text = xlsx_value(cell, shared, kinds, date1904);
    if (text.empty()) return;
    if (cell.col > MAX_COLUMN) {
      if (dropped) count(dropped->columns);
      return;
    }
    // Cells come row by row: the row of the cell before is looked up once.
    size_t at = current;
    if (at == SIZE_MAX || rows[at].number != row_number) {
      at = row_at(row_number);
      if (at == SIZE_MAX) {
        if (dropped && last_dropped_row != row_number) count(dropped->rows);
        last_dropped_row = row_number;
        return;
      }
      current = at;
    }
    std::vector<std::string>& row = rows[at].cells;
    const auto col = static_cast<size_t>(cell.col);
    if (col >= row.size()) {
      const uint64_t more = col + 1 - row.size();
      if (slots + more > MAX_SLOTS) {
        if (dropped) count(dropped->cells);
        return;
      }
      slots += more;
      row.resize(col + 1);
    }
    // The text replaces what the cell held before.
    const uint64_t held = text_bytes - row[col].size();
    if (text.size() > MAX_TEXT_BYTES - held) {
      if (dropped) count(dropped->text_cells);
      return;
    }
    text_bytes = held + text.size();
    if (dropped && text_cut()) count(dropped->long_texts);
    row[col] = std::move(text);
  }
};

}  // namespace

Result<Grid> xlsx_rows(Package& package, std::string_view path, Dropped* dropped) {
  const Workbook book = TRY(workbook(package, dropped));
  return xlsx_rows(package, book, path, dropped);
}

Result<Grid> xlsx_rows(Package& package, const Workbook& book, std::string_view path, Dropped* dropped) {
  std::vector<std::string> shared;
  std::vector<size_t> shared_cut;
  if (const auto bytes = TRY(read_optional_part(package, book.shared_strings_part, "xl/sharedStrings.xml"))) {
    shared = shared_strings(as_text(*bytes), &shared_cut, dropped,
                            book.shared_strings_part.value_or("xl/sharedStrings.xml"));
  }
  std::vector<std::optional<DateKind>> kinds;
  if (const auto bytes = TRY(read_optional_part(package, book.styles_part, "xl/styles.xml"))) {
    kinds = cell_formats(as_text(*bytes), dropped, book.styles_part.value_or("xl/styles.xml"));
  }
  const std::vector<uint8_t> sheet = TRY(package.read(path));
  SheetReader reader(shared, shared_cut, kinds, book.date1904, dropped);
  note_walk(walk(as_text(sheet), reader), path, dropped);
  if (!reader.in_order) {
    std::ranges::sort(reader.rows, {}, &SheetReader::NumberedRow::number);
  }
  Grid grid;
  grid.rows.reserve(reader.rows.size());
  for (auto& row : reader.rows) grid.push(std::move(row.cells), 1);
  if (dropped) {
    count(dropped->rows, grid.rows_dropped);
    count(dropped->cells, grid.cells_dropped);
    count(dropped->text_rows, grid.text_rows_dropped);
  }
  return grid;
}

}  // namespace brivel::formats::sheet
