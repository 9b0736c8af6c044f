// The Table Properties dialog as one command (a report, or a change of the
// table, the caret's row, column and cell), the table's border lines, and
// AutoFit.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/table/handlers.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/table/column_widths.h"
#include "base/try.h"
#include "json/codec.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::table {
namespace {

// Points, the lower limit for table, column and cell widths set here.
constexpr float MIN_WIDTH = 6;
// AutoFit to contents never leaves the columns less room than an inch.
constexpr float MIN_AVAILABLE = 72;

// Decides between reading and changing: a key that properties handles but that is missing here
// would, sent alone, only return the report.
constexpr std::array<std::string_view, 12> SETTINGS = {
    "align",    "rtl",       "width",      "widthPct",    "indent",    "rowHeight",
    "rowHeightRule", "allowBreak", "headerRow", "columnWidth", "cellWidth", "valign",
};

// A number key: absent (or of another type, or not finite) gives nothing,
// null gives a set optional holding nothing.
struct Length {
  bool present = false;
  std::optional<float> value;
};
// Keeps three cases apart: no usable value leaves the setting alone, null clears it, and a number
// is clamped and set. With limits 6 and 1584, a width of 2 becomes 6.
Length length(const json::Value& params, std::string_view key, float lo, float hi) {
  const json::Value* v = p::get(params, key);
  if (!v) return {};
  if (v->is_null()) return Length{true, std::nullopt};
  if (auto x = p::f32(params, key)) return Length{true, std::clamp(*x, lo, hi)};
  return {};
}

json::Value report(const Session& session, const Caret& at) {
  // Stands in when the path finds no table, so the code below reads default properties instead of
  // following a null pointer.
  static const doc::Table EMPTY;
  const doc::Table* found = session.doc.table(at.story, at.table);
  const doc::Table& t = found ? *found : EMPTY;
  json::Value out = json::to_value(t.props);
  const bool has_row = at.row < t.rows.size();
  out.set("row", has_row ? json::to_value(t.rows[at.row].props) : json::Value());
  // The width belongs to a grid column, so the cell index is translated first; the result may lie
  // past the grid and is checked before use.
  const uint64_t col = t.grid_col(at.row, at.cell);
  json::Value width;
  // JSON has no form for NaN or infinity, so such a width is reported as an empty value.
  if (col < t.grid.size() && std::isfinite(t.grid[col])) width = json::Value(t.grid[col]);
  out.set("columnWidth", std::move(width));
  const bool has_cell = has_row && at.cell < t.rows[at.row].cells.size();
  out.set("cell", has_cell ? json::to_value(t.rows[at.row].cells[at.cell].props) : json::Value());
  return out;
}

doc::Border line(float width, std::optional<doc::Rgb> colour) {
  return doc::Border{doc::BorderStyle::Single, width, colour, 0};
}

}  // namespace

CmdResult<json::Value> properties(Session& session, const json::Value& params) {
  const Caret at = TRY(caret(session));
  // A key counts when it is present, even holding null, since null is a request to clear.
  // Parameters that are not an object lead to the report.
  const bool any = params.is_object() && std::any_of(SETTINGS.begin(), SETTINGS.end(),
                                                     [&](std::string_view key) { return p::get(params, key) != nullptr; });
  if (!any) {
    // Reading the settings changes nothing: no undo step, no dirty flag.
    session.unchanged = true;
    return report(session, at);
  }

  // The three texts are checked before anything changes.
  std::optional<doc::Align> align;
  if (auto text = p::str(params, "align")) {
    if (*text == "left") {
      align = doc::Align::Left;
    } else if (*text == "center") {
      align = doc::Align::Center;
    } else if (*text == "right") {
      align = doc::Align::Right;
    } else {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown table alignment `{}`", *text)));
    }
  }
  std::optional<doc::HeightRule> rule;
  if (auto text = p::str(params, "rowHeightRule")) {
    if (*text == "atLeast") {
      rule = doc::HeightRule::AtLeast;
    } else if (*text == "exact") {
      rule = doc::HeightRule::Exact;
    } else {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown height rule `{}`", *text)));
    }
  }
  std::optional<doc::VAlign> valign;
  if (auto text = p::str(params, "valign")) {
    if (*text == "top") {
      valign = doc::VAlign::Top;
    } else if (*text == "center") {
      valign = doc::VAlign::Center;
    } else if (*text == "bottom") {
      valign = doc::VAlign::Bottom;
    } else {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown vertical alignment `{}`", *text)));
    }
  }
  // All numbers are read and clamped before the table is opened for change, so the edits below
  // work only with values in range.
  const Length width = length(params, "width", MIN_WIDTH, MAX_LENGTH);
  const std::optional<float> width_pct = p::f32(params, "widthPct").transform([](float x) {
    return std::clamp(x, 1.0f, 100.0f);
  });
  const std::optional<float> indent = p::f32(params, "indent").transform([](float x) {
    return std::clamp(x, -MAX_LENGTH, MAX_LENGTH);
  });
  const Length row_height = length(params, "rowHeight", 1, MAX_LENGTH);
  const std::optional<bool> allow_break = p::boolean(params, "allowBreak");
  const std::optional<bool> header_row = p::boolean(params, "headerRow");
  const std::optional<float> column_width = p::f32(params, "columnWidth").transform([](float x) {
    return std::clamp(x, MIN_WIDTH, MAX_LENGTH);
  });
  const Length cell_width = length(params, "cellWidth", MIN_WIDTH, MAX_LENGTH);
  const std::optional<bool> rtl = p::boolean(params, "rtl");
  // Both checks come before table_mut, so a refusal leaves the table exactly as it was.
  if (column_width) TRY(refuse_untracked(session, "changing a column's width"));
  if (cell_width.present) TRY(refuse_untracked(session, "changing a cell's width"));

  auto found = session.doc.table_mut(at.story, at.table);
  if (!found) return std::unexpected(CmdError::from(found.error()));
  doc::Table& t = **found;
  doc::TableProps& props = t.props;
  if (align) props.align = align;
  if (rtl) props.bidi_visual = *rtl;
  if (indent) props.indent = indent;
  // The column comes before the table width: it clears width and width_pct, and a `width` or
  // `widthPct` in the same call must still be able to set them afterwards.
  if (column_width) {
    const uint64_t col = t.grid_col(at.row, at.cell);
    if (col < t.grid.size()) {
      t.grid[col] = *column_width;
      props.width.reset();
      props.width_pct.reset();
      // Runs once the grid holds the new value, so the cells are brought in line with it.
      sync_cell_widths(t);
    }
  }
  if (width.present) {
    props.width = width.value;
    // Setting or clearing the width in points also drops the percentage. `widthPct` is applied
    // after this, so a percentage in the same call survives.
    props.width_pct.reset();
  }
  if (width_pct) props.width_pct = width_pct;
  if (at.row < t.rows.size()) {
    doc::Row& row = t.rows[at.row];
    if (row_height.present && row_height.value) {
      row.props.height = row_height.value;
      // A height without a rule compares unequal to Exact and so becomes AtLeast, even if the row
      // was Exact before.
      row.props.height_rule = rule == doc::HeightRule::Exact ? doc::HeightRule::Exact : doc::HeightRule::AtLeast;
    } else if (row_height.present) {
      row.props.height.reset();
      // Clearing the height puts the rule back to Auto, and a `rowHeightRule` sent with it has no
      // effect.
      row.props.height_rule = doc::HeightRule::Auto;
    } else if (rule && row.props.height) {
      // A rule alone applies only to a row that already has a height to go with it.
      row.props.height_rule = *rule;
    }
    // The property is stored the other way round: allowBreak true means cant_split false.
    if (allow_break) row.props.cant_split = !*allow_break;
    if (header_row) row.props.header = *header_row;
    if (at.cell < row.cells.size()) {
      doc::Cell& cell = row.cells[at.cell];
      // Null arrives as a present Length with no value, so this line also clears the cell's width.
      if (cell_width.present) cell.props.width = cell_width.value;
      if (valign) cell.props.valign = *valign;
    }
  }
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

CmdResult<json::Value> borders(Session& session, const json::Value& params) {
  const std::string_view kind = p::str(params, "kind").value_or("all");
  float width = 0.5f;
  // Points, held between a quarter point and 6; without a number the line is half a point.
  if (auto w = p::f32(params, "width")) width = std::clamp(*w, 0.25f, 6.0f);
  std::optional<doc::Rgb> colour;
  if (auto text = p::str(params, "color")) colour = doc::Rgb::parse(*text);

  const Caret at = TRY(caret(session));
  auto found = session.doc.table_mut(at.story, at.table);
  if (!found) return std::unexpected(CmdError::from(found.error()));
  doc::Table& t = **found;
  // Starting from the table's present lines lets `top`, `bottom`, `left` and `right` change one
  // side and keep the others. Edits go to this copy and reach the table only at the assignment
  // below.
  doc::Borders b = t.props.borders.value_or(doc::Borders{});
  const doc::Border set = line(width, colour);
  const doc::Border cleared{};
  auto outer = [&](const doc::Border& v) { b.top = b.left = b.bottom = b.right = v; };
  auto inner = [&](const doc::Border& v) { b.between = b.inside_v = v; };
  if (kind == "all") {
    outer(set);
    inner(set);
  } else if (kind == "outside") {
    outer(set);
    // `outside` and `inside` each clear the other group, unlike the single-side kinds, which leave
    // everything else alone.
    inner(cleared);
  } else if (kind == "inside") {
    outer(cleared);
    inner(set);
  } else if (kind == "none") {
    outer(cleared);
    inner(cleared);
  } else if (kind == "top") {
    b.top = set;
  } else if (kind == "bottom") {
    b.bottom = set;
  } else if (kind == "left") {
    b.left = set;
  } else if (kind == "right") {
    b.right = set;
  }
  t.props.borders = b;
  // The table's lines replace whatever the cells drew themselves.
  for (doc::Row& row : t.rows) {
    for (doc::Cell& cell : row.cells) cell.props.borders.reset();
  }
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

CmdResult<json::Value> autofit(Session& session, const json::Value& params) {
  const std::string_view mode = p::str(params, "mode").value_or("window");
  const Caret at = TRY(caret(session));
  const float w = text_width(session);
  // Fitting sets every column's width anew; a table's grid has no tracked
  // earlier state to reject back to.
  if (mode != "fixed") TRY(refuse_untracked(session, "fitting a table's columns"));
  if (mode == "contents") {
    // Measuring and arithmetic use the read-only table, so a failure in either ends the command
    // with nothing changed.
    const doc::Table* seen = session.doc.table(at.story, at.table);
    if (!seen) return std::unexpected(CmdError::not_available("the cursor isn't in a table"));
    std::optional<std::vector<ColumnExtent>> measured;
    if (session.layouter) measured = session.layouter->measure_table_columns(session.doc, *seen);
    // Reached both without a layouter and when the layouter returns no measurement.
    if (!measured) return std::unexpected(CmdError::not_available(std::string(NO_PAGE_LAYOUT)));
    float indent = 0;
    // Only a finite, positive indent takes room away; a negative one does not widen the space for
    // the columns.
    if (seen->props.indent && std::isfinite(*seen->props.indent) && *seen->props.indent > 0) {
      indent = *seen->props.indent;
    }
    // With 468 points of text width and an indent of 36, the columns get 432. With 90 and 40 the
    // remaining 50 is raised to 72.
    const std::vector<float> widths = autofit_widths(*measured, std::max(w - indent, MIN_AVAILABLE));
    auto found = session.doc.table_mut(at.story, at.table);
    if (!found) return std::unexpected(CmdError::from(found.error()));
    doc::Table& t = **found;
    t.props.fixed = false;
    t.props.width.reset();
    t.props.width_pct.reset();
    // The grid is rebuilt rather than patched, so it ends with exactly one entry for each width
    // returned.
    t.grid.clear();
    // The floor is applied after fitting, so many very narrow columns can together exceed the
    // available width.
    for (float x : widths) t.grid.push_back(std::max(x, MIN_WIDTH));
    sync_cell_widths(t);
  } else if (mode == "fixed") {
    auto found = session.doc.table_mut(at.story, at.table);
    if (!found) return std::unexpected(CmdError::from(found.error()));
    (*found)->props.fixed = true;
  } else {
    auto found = session.doc.table_mut(at.story, at.table);
    if (!found) return std::unexpected(CmdError::from(found.error()));
    doc::Table& t = **found;
    t.props.fixed = false;
    t.props.width_pct = 100.0f;
    // An empty grid has no columns to share the width and would make the division below a division
    // by zero.
    if (!t.grid.empty()) {
      // Equal shares: 468 points over three columns gives 156 each.
      const float each = w / static_cast<float>(t.grid.size());
      std::fill(t.grid.begin(), t.grid.end(), each);
    }
    sync_cell_widths(t);
  }
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

// Copies each extent into the layout module's own measure type, in the same order, and leaves the
// fitting to that module's function of the same name.
std::vector<float> autofit_widths(std::span<const ColumnExtent> columns, float available) {
  std::vector<layout::table::ColumnMeasure> measures;
  measures.reserve(columns.size());
  for (const ColumnExtent& c : columns) measures.push_back({c.min, c.max});
  return layout::table::autofit_widths(measures, available);
}

}  // namespace brivel::engine::cmd::table
