// Formula fields computed from the table's cells, and sorting the rows of a
// table by one cell's text.

#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/table/formula.h"
#include "engine/cmd/table/handlers.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "base/try.h"
#include "unicode/properties.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <numeric>

namespace brivel::engine::cmd::table {
namespace {

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::string format_value(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return fmt::format("{}", static_cast<int64_t>(v));
  return fmt::format("{:.2f}", v);
}

// A row's sort key: its text and, when it reads as one, its number.
struct Key {
  std::string lower;
  std::optional<double> number;
};

// Negative before positive zero; no NaN reaches here (read_number refuses it).
int compare(const Key& a, const Key& b) {
  if (a.number && b.number) {
    if (*a.number < *b.number) return -1;
    if (*a.number > *b.number) return 1;
    return static_cast<int>(std::signbit(*b.number)) - static_cast<int>(std::signbit(*a.number));
  }
  const int c = a.lower.compare(b.lower);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

CmdResult<json::Value> formula(Session& session, const json::Value& params) {
  const std::string text = upper_ascii(p::str(params, "formula").value_or("=SUM(ABOVE)"));
  const Caret at = TRY(caret(session));
  const doc::Table* t = session.doc.table(at.story, at.table);
  if (!t) return std::unexpected(CmdError::failed("no table"));
  double value = -0.0;
  if (text.starts_with('=')) {
    auto evaluated = evaluate_formula(text, *t, at.row, at.cell);
    if (!evaluated) {
      return std::unexpected(CmdError::bad_params(fmt::format("formula `{}`: {}", text, evaluated.error())));
    }
    value = *evaluated;
  } else {
    // Without "=" (or empty) the text is no formula: the sum of the numbers
    // to the left when it says LEFT, else of those above.
    auto take = [&](const doc::Cell& cell) {
      if (auto n = read_number(cell_text(cell), "$,")) value += *n;
    };
    if (text.find("LEFT") != std::string::npos) {
      if (at.row < t->rows.size()) {
        const auto& cells = t->rows[at.row].cells;
        for (size_t k = 0; k < std::min<size_t>(at.cell, cells.size()); ++k) take(cells[k]);
      }
    } else {
      for (size_t r = 0; r < std::min<size_t>(at.row, t->rows.size()); ++r) {
        const auto& cells = t->rows[r].cells;
        if (at.cell < cells.size()) take(cells[at.cell]);
      }
    }
  }
  const std::string result = format_value(value);
  doc::InlineObject field{doc::InlineObject::Field{text, result, false, false}};
  auto after = session.doc.insert_object(session.sel.focus, std::move(field), session.typing_props());
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection::caret(*after);
  return json::Value::object({{"result", json::Value(result)}});
}

CmdResult<json::Value> sort_table(Session& session, const json::Value& params) {
  size_t column = 0;
  if (const json::Value* v = p::get(params, "column")) {
    if (auto x = v->as_f64(); x && std::isfinite(*x) && *x >= 0) {
      column = *x >= 4294967296.0 ? SIZE_MAX : static_cast<size_t>(std::floor(*x));
    }
  }
  const bool descending = p::boolean(params, "descending").value_or(false);
  const std::optional<bool> header = p::boolean(params, "header");
  const Caret at = TRY(caret(session));
  auto found = session.doc.table_mut(at.story, at.table);
  if (!found) return std::unexpected(CmdError::from(found.error()));
  doc::Table& t = **found;
  const bool has_header = header.value_or(!t.rows.empty() && t.rows.front().props.header);
  const size_t kept = has_header ? 1 : 0;
  if (t.rows.size() >= kept && t.rows.size() - kept > 1) {
    std::vector<Key> keys;
    keys.reserve(t.rows.size() - kept);
    for (size_t r = kept; r < t.rows.size(); ++r) {
      const auto& cells = t.rows[r].cells;
      const std::string key = column < cells.size() ? cell_text(cells[column]) : std::string();
      keys.push_back(Key{unicode::to_lower(key), read_number(key, ",")});
    }
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return descending ? compare(keys[b], keys[a]) < 0 : compare(keys[a], keys[b]) < 0;
    });
    std::vector<doc::Row> sorted;
    sorted.reserve(order.size());
    for (size_t k : order) sorted.push_back(std::move(t.rows[kept + k]));
    std::move(sorted.begin(), sorted.end(), t.rows.begin() + static_cast<ptrdiff_t>(kept));
    repair_vmerge(t);
  }
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::table
