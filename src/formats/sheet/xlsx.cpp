#include "formats/sheet/xlsx.h"

#include "base/ascii.h"
#include "base/try.h"
#include "formats/sheet/walk.h"

#include <cmath>
#include <map>

namespace brivel::formats::sheet {

namespace {

std::string_view as_text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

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
  std::vector<std::string_view> segments;
  const auto split_into = [&](std::string_view path, bool resolve) {
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = std::min(path.find('/', start), path.size());
      const std::string_view piece = path.substr(start, slash - start);
      start = slash + 1;
      if (piece.empty()) continue;
      if (resolve && piece == ".") continue;
      if (resolve && piece == "..") {
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(piece);
    }
  };
  if (!target.starts_with('/')) split_into(base, false);
  split_into(target, true);
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty()) out.push_back('/');
    out.append(segment);
  }
  return out;
}

std::vector<Rel> relationships(std::string_view xml, std::string_view base) {
  std::vector<Rel> rels;
  auto handler = [&](const Ev& ev) {
    if (ev.kind != Ev::Kind::Start || rels.size() >= MAX_RELATIONSHIPS) return;
    if (local_name(ev.name) != "Relationship") return;
    if (const auto mode = attr(ev, "TargetMode"); mode && ascii::iequals(*mode, "external")) return;
    const std::string target = attr(ev, "Target").value_or(std::string());
    rels.push_back(Rel{attr(ev, "Id").value_or(std::string()), attr(ev, "Type").value_or(std::string()),
                       join(base, target)});
  };
  walk(xml, handler);
  return rels;
}

Result<Workbook> workbook(Package& package) {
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
  // answer, not a failure.
  if (const auto rels_bytes = package.read(rels_path)) rels = relationships(as_text(*rels_bytes), directory);

  Workbook book;
  std::vector<std::pair<std::string, std::string>> entries;  // name, relationship id
  auto handler = [&](const Ev& ev) {
    if (ev.kind != Ev::Kind::Start) return;
    const std::string_view name = local_name(ev.name);
    if (name == "workbookPr") {
      const auto flag = attr(ev, "date1904");
      book.date1904 = flag && (*flag == "1" || ascii::iequals(*flag, "true"));
    } else if (name == "sheet" && entries.size() < MAX_SHEETS) {
      entries.emplace_back(attr(ev, "name").value_or(std::string()), attr(ev, "id").value_or(std::string()));
    }
  };
  walk(as_text(bytes), handler);

  for (auto& [name, id] : entries) {
    for (const Rel& rel : rels) {
      if (rel.id == id && rel.rel_type.ends_with("/worksheet")) {
        book.sheets.push_back(SheetRef{std::move(name), rel.target});
        break;
      }
    }
  }
  for (const Rel& rel : rels) {
    if (!book.shared_strings_part && rel.rel_type.ends_with("/sharedStrings")) book.shared_strings_part = rel.target;
    if (!book.styles_part && rel.rel_type.ends_with("/styles")) book.styles_part = rel.target;
  }
  return book;
}

std::vector<std::string> shared_strings(std::string_view xml) {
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
      } else {
        if (current && table.size() < MAX_SHARED_STRINGS) table.push_back(std::move(current->text));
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
  walk(xml, handler);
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
  SheetReader(const std::vector<std::string>& shared_strings, const std::vector<std::optional<DateKind>>& date_kinds,
              bool date1904_system)
      : shared(shared_strings), kinds(date_kinds), date1904(date1904_system) {}

  const std::vector<std::string>& shared;
  const std::vector<std::optional<DateKind>>& kinds;
  bool date1904 = false;

  bool in_sheet_data = false;
  uint64_t row_number = 0;
  uint64_t next_col = 0;
  std::optional<OCell> cell;
  bool in_value = false;
  bool in_text = false;
  uint64_t phonetic = 0;
  std::map<uint64_t, std::vector<std::string>> rows;
  uint64_t slots = 0;
  // The row created last: a new row makes room for as many cells as it
  // holds, since rows of a sheet are mostly alike. Each row serves as the
  // hint once, so the room made never passes the cell slots used.
  const std::vector<std::string>* last_created = nullptr;
  // The row the last cell went into (map iterators stay valid as rows are
  // added).
  std::map<uint64_t, std::vector<std::string>>::iterator current;
  uint64_t current_number = 0;
  bool have_current = false;

  void operator()(const Ev& ev) {
    if (ev.kind == Ev::Kind::Text) {
      if (!cell) return;
      if (in_value) {
        push_capped(cell->value, ev.text);
      } else if (in_text && phonetic == 0) {
        push_capped(cell->inline_text, ev.text);
      }
      return;
    }
    if (ev.kind == Ev::Kind::Start) {
      start(ev);
    } else {
      end(ev.name);
    }
  }

  void start(const Ev& ev) {
    const std::string_view name = local_name(ev.name);
    if (name == "c") {
      if (!in_sheet_data) return;
      static constexpr std::string_view NAMES[] = {"r", "s", "t"};
      std::optional<std::string> values[3];
      attrs(ev, NAMES, values);
      OCell fresh;
      fresh.col = values[0] ? ref_col(trim_space(*values[0])).value_or(UINT64_MAX) : next_col;
      next_col = saturating_add(fresh.col, 1);
      if (values[1]) fresh.style = parse_u64(trim_space(*values[1])).value_or(0);
      if (values[2]) fresh.cell_type = std::move(*values[2]);
      cell = std::move(fresh);
    } else if (name == "v") {
      if (cell) in_value = true;
    } else if (name == "t") {
      if (cell) in_text = true;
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

  void finish_cell() {
    if (!cell) return;
    OCell done = std::move(*cell);
    cell.reset();
    std::string text = xlsx_value(done, shared, kinds, date1904);
    if (done.col > MAX_COLUMN || text.empty()) return;
    // Cells come row by row: the row of the cell before is looked up once.
    auto found = have_current && current_number == row_number ? current : rows.find(row_number);
    if (found == rows.end()) {
      if (rows.size() >= MAX_ROWS) return;
      found = rows.emplace_hint(rows.end(), row_number, std::vector<std::string>());
      if (last_created) found->second.reserve(last_created->size());
      last_created = &found->second;
    }
    current = found;
    current_number = row_number;
    have_current = true;
    std::vector<std::string>& row = found->second;
    const auto col = static_cast<size_t>(done.col);
    if (col >= row.size()) {
      const uint64_t more = col + 1 - row.size();
      if (slots + more > MAX_SLOTS) return;
      slots += more;
      row.resize(col + 1);
    }
    row[col] = std::move(text);
  }
};

}  // namespace

Result<Grid> xlsx_rows(Package& package, std::string_view path) {
  const Workbook book = TRY(workbook(package));
  std::vector<std::string> shared;
  if (const auto bytes = TRY(read_optional_part(package, book.shared_strings_part, "xl/sharedStrings.xml"))) {
    shared = shared_strings(as_text(*bytes));
  }
  std::vector<std::optional<DateKind>> kinds;
  if (const auto bytes = TRY(read_optional_part(package, book.styles_part, "xl/styles.xml"))) {
    kinds = cell_formats(as_text(*bytes));
  }
  const std::vector<uint8_t> sheet = TRY(package.read(path));
  SheetReader reader(shared, kinds, book.date1904);
  walk(as_text(sheet), reader);
  Grid grid;
  for (auto& [number, row] : reader.rows) grid.push(std::move(row), 1);
  return grid;
}

}  // namespace brivel::formats::sheet
