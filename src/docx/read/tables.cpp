// Tables: a `w:tbl` read into the model's Table with its grid, rows and
// cells, the table, row and cell property readers, and the collector that
// finds rows and cells through row- and cell-level content controls and
// custom XML wrappers.
//
// Cell content is read with the story context of the story holding the
// table, so markers waiting before a table land in its first cell and open
// fields stay the story's. Everything is bounded by the model's limits (63
// grid columns and cells per row, 32,767 rows); what lies past them is
// dropped silently, never read.

#include "docx/read/reader.h"

#include "base/ascii.h"
#include "doc/table/table.h"
#include "docx/units.h"
#include "docx/xml/flat.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace brivel::docx::read {

namespace {

constexpr float MAX_GRID_COL_WIDTH = 14'400.0f;
// Floating positions and distances are limited to 31,680 twips.
constexpr float MAX_FLOAT_POINTS = 31'680.0f / 20.0f;
constexpr float MAX_TEXT_DIST = 1'584.0f;
constexpr size_t MAX_ALT_CHARS = 10'000;
// The look a table has when `w:tblLook` gives no readable value.
constexpr uint32_t DEFAULT_LOOK = 0x04A0;
// How deep `collect` searches through content controls and custom XML.
constexpr uint32_t MAX_COLLECT_DEPTH = 8;

std::optional<float> measure_attr(const El& el, std::string_view name, float divisor) {
  const auto text = el.attr(name);
  if (!text) return std::nullopt;
  return units::measure(*text, divisor);
}

// A twips attribute clamped to the floating range; 0 when unreadable.
float float_twips(const El& el, std::string_view name) {
  return std::clamp(measure_attr(el, name, 20.0f).value_or(0.0f), -MAX_FLOAT_POINTS, MAX_FLOAT_POINTS);
}

uint32_t effective_span(uint32_t span) { return std::clamp<uint32_t>(span, 1, doc::MAX_GRID_COLS); }

// The grid of a table that stores none: n columns, each as wide as the
// preferred width (in points) of the first cell covering it alone, the
// columns a row skips before its cells as wide as its `w:wBefore` shares;
// 72 points where no row says. A fixed-layout table is drawn with exactly
// these widths, so a file that keeps its widths only in its cells keeps
// them.
std::vector<float> grid_of_cells(const doc::Table& table, uint64_t n) {
  std::vector<std::optional<float>> known(n);
  const auto give = [&](uint64_t col, std::optional<float> width) {
    if (col < n && !known[col] && width && std::isfinite(*width) && *width > 0)
      known[col] = std::min(*width, MAX_GRID_COL_WIDTH);
  };
  for (const doc::Row& row : table.rows) {
    uint64_t col = std::min<uint64_t>(row.props.grid_before.value_or(0), doc::MAX_GRID_COLS);
    if (col > 0 && row.props.width_before)
      for (uint64_t c = 0; c < col; ++c) give(c, *row.props.width_before / static_cast<float>(col));
    for (const doc::Cell& cell : row.cells) {
      const uint32_t span = effective_span(cell.props.span);
      if (span == 1) give(col, cell.props.width);
      col += span;
    }
  }
  std::vector<float> grid;
  grid.reserve(n);
  for (const std::optional<float>& w : known) grid.push_back(w.value_or(doc::DEFAULT_COL_WIDTH));
  return grid;
}

// A percentage width: "50%" is percent, a bare number fiftieths of a percent.
std::optional<float> pct_width(const El& el, float max) {
  std::string_view w = el.attr("w:w").value_or("0");
  std::optional<float> v;
  if (w.ends_with('%')) {
    w.remove_suffix(1);
    v = units::measure(w, 1.0f);
  } else {
    v = units::measure(w, 50.0f);
  }
  if (!v) return std::nullopt;
  const float pct = std::clamp(*v, 0.0f, max);
  if (!(pct > 0.0f)) return std::nullopt;
  return pct;
}

// A hexadecimal look value: an optional "+" and at most 32 bits of digits.
std::optional<uint32_t> hex_u32(std::string_view text) {
  text = unicode::trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const auto d = ascii::hex_value(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

doc::TableLook table_look(const El& el) {
  const uint32_t bits = el.attr("w:val").and_then(hex_u32).value_or(DEFAULT_LOOK);
  doc::TableLook look;
  look.header_row = bits & 0x0020;
  look.total_row = bits & 0x0040;
  look.first_column = bits & 0x0080;
  look.last_column = bits & 0x0100;
  look.banded_rows = !(bits & 0x0200);
  look.banded_columns = !(bits & 0x0400);
  const auto flag = [&](std::string_view name, bool& field, bool inverted) {
    const auto v = el.attr(name);
    if (!v) return;
    const bool on = !(*v == "0" || *v == "off" || *v == "false");
    field = inverted ? !on : on;
  };
  flag("w:firstRow", look.header_row, false);
  flag("w:lastRow", look.total_row, false);
  flag("w:firstColumn", look.first_column, false);
  flag("w:lastColumn", look.last_column, false);
  flag("w:noHBand", look.banded_rows, true);
  flag("w:noVBand", look.banded_columns, true);
  return look;
}

doc::TableFloat table_float(const El& el) {
  doc::TableFloat f;
  const std::string_view h = el.attr("w:horzAnchor").value_or("");
  f.h_rel = h == "page" ? doc::Anchor::Page : h == "margin" ? doc::Anchor::Margin : doc::Anchor::Column;
  const std::string_view v = el.attr("w:vertAnchor").value_or("");
  f.v_rel = v == "page" ? doc::Anchor::Page : v == "margin" ? doc::Anchor::Margin : doc::Anchor::Paragraph;
  f.x = float_twips(el, "w:tblpX");
  f.y = float_twips(el, "w:tblpY");
  if (const auto spec = el.attr("w:tblpXSpec")) f.h_align = doc::float_align_from_ooxml(*spec);
  if (const auto spec = el.attr("w:tblpYSpec")) f.v_align = doc::float_align_from_ooxml(*spec);
  const std::string_view sides[4] = {"w:leftFromText", "w:topFromText", "w:rightFromText", "w:bottomFromText"};
  for (size_t i = 0; i < 4; ++i) f.dist[i] = std::clamp(float_twips(el, sides[i]), 0.0f, MAX_TEXT_DIST);
  f.overlap = true;
  return f;
}

std::optional<std::string> alt_text(const El& el) {
  const auto v = el.attr("w:val");
  if (!v) return std::nullopt;
  return std::string(story::first_chars(*v, MAX_ALT_CHARS));
}

}  // namespace

// ------------------------------------------------------------ properties

doc::TableProps PropCtx::tblpr(const El& el) const {
  doc::TableProps p;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (n == "w:tblStyle") {
      const auto v = c.attr("w:val");
      if (v && !v->empty()) p.style = style_id(*v);
      else p.style.reset();
    } else if (n == "w:tblW") {
      const std::string_view type = c.attr("w:type").value_or("dxa");
      if (type == "auto" || type == "nil") continue;
      if (type == "pct") {
        p.width_pct = pct_width(c, 1000.0f);
      } else {
        const auto w = units::measure(c.attr("w:w").value_or(""), 20.0f);
        p.width = w && *w > 0.0f ? w : std::nullopt;
      }
    } else if (n == "w:jc") {
      const auto v = c.attr("w:val");
      p.align = v ? std::optional(props::align(*v)) : std::nullopt;
    } else if (n == "w:tblInd") {
      p.indent = measure_attr(c, "w:w", 20.0f);
    } else if (n == "w:tblBorders") {
      p.borders = props::borders(c);
    } else if (n == "w:shd") {
      p.shading = shd_fill(c);
    } else if (n == "w:tblLayout") {
      p.fixed = c.attr("w:type") == std::optional<std::string_view>("fixed");
    } else if (n == "w:tblCellMar") {
      p.cell_margins = props::margins(c);
    } else if (n == "w:tblLook") {
      p.look = table_look(c);
    } else if (n == "w:tblpPr") {
      p.float_ = table_float(c);
    } else if (n == "w:tblOverlap") {
      if (p.float_) p.float_->overlap = c.attr("w:val") != std::optional<std::string_view>("never");
    } else if (n == "w:bidiVisual") {
      p.bidi_visual = units::on_off(c);
    } else if (n == "w:tblCaption") {
      p.caption = alt_text(c);
    } else if (n == "w:tblDescription") {
      p.description = alt_text(c);
    }
  }
  return p;
}

doc::RowProps props::trpr(const El& el) {
  doc::RowProps p;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (n == "w:trHeight") {
      const auto h = measure_attr(c, "w:val", 20.0f);
      p.height = h ? std::optional(std::fabs(*h)) : std::nullopt;
      const std::string rule = ascii::to_lower(c.attr("w:hRule").value_or(""));
      p.height_rule = rule == "auto" ? doc::HeightRule::Auto
                      : rule == "exact" ? doc::HeightRule::Exact
                                        : doc::HeightRule::AtLeast;
    } else if (n == "w:tblHeader") {
      p.header = units::on_off(c);
    } else if (n == "w:cantSplit") {
      p.cant_split = units::on_off(c);
    } else if (n == "w:gridBefore" || n == "w:gridAfter") {
      const auto v = c.attr("w:val").and_then(units::int_of);
      std::optional<uint32_t> columns;
      if (v && *v > 0) columns = static_cast<uint32_t>(std::min<int64_t>(*v, doc::MAX_GRID_COLS));
      (n == "w:gridBefore" ? p.grid_before : p.grid_after) = columns;
    } else if (n == "w:wBefore" || n == "w:wAfter") {
      // Only a width in twentieths of a point is kept; "auto" and "nil" say
      // none.
      std::optional<float> width;
      if (c.attr("w:type").value_or("dxa") == "dxa")
        if (const auto w = measure_attr(c, "w:w", 20.0f)) width = std::clamp(*w, 0.0f, MAX_GRID_COL_WIDTH);
      (n == "w:wBefore" ? p.width_before : p.width_after) = width;
    }
  }
  return p;
}

std::pair<doc::CellProps, bool> props::tcpr(const PropCtx& ctx, const El& el) {
  doc::CellProps p;
  p.span = 1;
  bool continues = false;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (n == "w:tcW") {
      const std::string_view type = c.attr("w:type").value_or("dxa");
      if (type == "dxa") {
        const auto w = measure_attr(c, "w:w", 20.0f);
        p.width = w && *w > 0.0f ? w : std::nullopt;
      } else if (type == "pct") {
        p.width_pct = pct_width(c, 100.0f);
      }
    } else if (n == "w:gridSpan") {
      const auto v = c.attr("w:val").and_then(units::int_of);
      p.span = v ? effective_span(static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, doc::MAX_GRID_COLS))) : 1;
    } else if (n == "w:vMerge") {
      p.vmerge = c.attr("w:val") == std::optional<std::string_view>("restart") ? doc::VMerge::Restart
                                                                                : doc::VMerge::Continue;
    } else if (n == "w:hMerge") {
      continues = c.attr("w:val") != std::optional<std::string_view>("restart");
    } else if (n == "w:vAlign") {
      const std::string_view v = c.attr("w:val").value_or("");
      p.valign = v == "center" ? doc::VAlign::Center : v == "bottom" ? doc::VAlign::Bottom : doc::VAlign::Top;
    } else if (n == "w:tcBorders") {
      p.borders = props::borders(c);
    } else if (n == "w:shd") {
      p.shading = ctx.shd_fill(c);
    } else if (n == "w:tcMar") {
      p.margins = props::margins(c);
    } else if (n == "w:textDirection") {
      p.text_direction = doc::text_direction_from_ooxml(c.attr("w:val").value_or(""));
    } else if (n == "w:noWrap") {
      p.no_wrap = units::on_off(c);
    }
  }
  return {std::move(p), continues};
}

// ------------------------------------------------------------ collecting

void story::collect(const El& parent, std::string_view name, std::vector<Collected>& out,
                    std::vector<doc::ContentControl>& open, uint32_t depth) {
  if (depth > MAX_COLLECT_DEPTH) return;
  for (const El& c : parent.els()) {
    if (c.name == name) {
      doc::ControlWrap wrap;
      wrap.open = std::move(open);
      open.clear();
      out.emplace_back(&c, std::move(wrap));
    } else if (c.name == "w:sdt") {
      const El* content = c.child("w:sdtContent");
      if (!content) continue;
      doc::ContentControl control = sdt::sdt_pr(c.child("w:sdtPr"), true);
      control.end_pr_xml = sdt::sdt_end_pr(c.child("w:sdtEndPr"));
      open.push_back(std::move(control));
      const size_t before = out.size();
      collect(*content, name, out, open, depth + 1);
      if (out.size() > before) {
        uint32_t& close = out.back().second.close;
        if (close < std::numeric_limits<uint32_t>::max()) ++close;
      } else if (!open.empty()) {
        open.pop_back();
      }
    } else if (c.name == "w:customXml") {
      collect(c, name, out, open, depth + 1);
    }
  }
}

// ------------------------------------------------------------ the table

namespace {

// The element children of an element of the items, in order.
template <typename Visit>
void for_each_child(const xml::Flat& f, uint32_t el, Visit&& visit) {
  for (uint32_t c = f.content(el); c < f.items[el].end; c = f.next(c))
    if (f.is_start(c)) visit(c);
}

// A cell continuing a horizontal merge widens the cell before it; its own
// content is not read. False when there is no cell before to widen.
bool merge_into_last(doc::Row& row, const doc::CellProps& cell_props) {
  if (row.cells.empty()) return false;
  doc::CellProps& prev = row.cells.back().props;
  prev.span = std::min<uint32_t>(effective_span(prev.span) + effective_span(cell_props.span), doc::MAX_GRID_COLS);
  return true;
}

// The grid columns a row covers, its skipped columns included.
uint64_t row_width(const doc::Row& row) {
  uint64_t sum = uint64_t{row.props.grid_before.value_or(0)} + row.props.grid_after.value_or(0);
  for (const doc::Cell& c : row.cells) sum += c.span();
  return sum;
}

// The table with a grid made from its cells when it stores none; none
// when no row keeps a cell.
std::optional<doc::Table> finish_table(doc::Table table, uint64_t widest) {
  if (table.rows.empty()) return std::nullopt;
  if (table.grid.empty()) {
    const uint64_t n = std::clamp<uint64_t>(widest, 1, doc::MAX_GRID_COLS);
    table.grid = grid_of_cells(table, n);
  }
  return table;
}

}  // namespace

doc::TableProps Reader::table_props(const El& pr) {
  doc::TableProps out = props.tblpr(pr);
  if (const El* change = pr.child("w:tblPrChange")) {
    const El* before = change->child("w:tblPr");
    doc::TableProps old = before ? props.tblpr(*before) : doc::TableProps{};
    out.fmt_change = doc::PropChange<doc::TableProps>{
        revision_named(doc::RevisionKind::Format, *change, std::nullopt), Box<doc::TableProps>(std::move(old))};
  }
  return out;
}

doc::RowProps Reader::row_props(const El& pr) {
  doc::RowProps out = props::trpr(pr);
  // The row itself inserted or deleted under tracking.
  if (const El* ins = pr.child("w:ins")) out.ins = revision_named(doc::RevisionKind::Insert, *ins, std::nullopt);
  if (const El* del = pr.child("w:del")) out.del = revision_named(doc::RevisionKind::Delete, *del, std::nullopt);
  if (const El* change = pr.child("w:trPrChange")) {
    const El* before = change->child("w:trPr");
    doc::RowProps old = before ? props::trpr(*before) : doc::RowProps{};
    out.fmt_change = doc::PropChange<doc::RowProps>{
        revision_named(doc::RevisionKind::Format, *change, std::nullopt), Box<doc::RowProps>(std::move(old))};
  }
  return out;
}

std::pair<doc::CellProps, bool> Reader::cell_props(const El& pr) {
  auto out = props::tcpr(props, pr);
  // Cells inserted, deleted or merged under tracking have no tracked form
  // here: the cells are read as they stand (their text keeps its own
  // insertion and deletion marks), and the loss is said once.
  if (pr.child("w:cellIns") || pr.child("w:cellDel") || pr.child("w:cellMerge")) {
    static const std::string said =
        "docx: cells marked inserted, deleted or merged under tracking (w:cellIns, w:cellDel, w:cellMerge) are "
        "read as they stand: those marks are left out";
    if (std::find(warnings.begin(), warnings.end(), said) == warnings.end()) warn_report(said);
  }
  if (const El* change = pr.child("w:tcPrChange")) {
    const El* before = change->child("w:tcPr");
    doc::CellProps old = before ? props::tcpr(props, *before).first : doc::CellProps{};
    out.first.fmt_change = doc::PropChange<doc::CellProps>{
        revision_named(doc::RevisionKind::Format, *change, std::nullopt), Box<doc::CellProps>(std::move(old))};
  }
  return out;
}

std::optional<doc::Table> Reader::read_table(StoryCtx& ctx, const El& tbl, const Rels& rels, uint32_t depth) {
  doc::Table table;
  if (const El* pr = tbl.child("w:tblPr")) table.props = table_props(*pr);

  if (const El* grid = tbl.child("w:tblGrid")) {
    for (const El& col : grid->children("w:gridCol")) {
      if (table.grid.size() >= doc::MAX_GRID_COLS) break;
      table.grid.push_back(std::clamp(measure_attr(col, "w:w", 20.0f).value_or(0.0f), 0.0f, MAX_GRID_COL_WIDTH));
    }
  }

  std::vector<story::Collected> rows;
  {
    std::vector<doc::ContentControl> open;
    story::collect(tbl, "w:tr", rows, open, 0);
  }
  if (rows.size() > doc::MAX_TABLE_ROWS) rows.resize(doc::MAX_TABLE_ROWS);
  // The rows and cells found are what the table keeps (fewer only when rows
  // stay empty or cells continue a merge): room for them all at once, so a
  // long table's records are not moved and freed again as they grow.
  table.rows.reserve(rows.size());

  uint64_t widest = 0;
  // One list of cells serves every row (a nested table has its own).
  std::vector<story::Collected> cells;
  std::vector<doc::ContentControl> open_cells;
  for (auto& [tr, row_wrap] : rows) {
    doc::Row row;
    if (const El* pr = tr->child("w:trPr")) row.props = row_props(*pr);
    row.controls = std::move(row_wrap);

    cells.clear();
    open_cells.clear();
    story::collect(*tr, "w:tc", cells, open_cells, 0);
    if (cells.size() > doc::MAX_GRID_COLS) cells.resize(doc::MAX_GRID_COLS);
    row.cells.reserve(cells.size());

    for (auto& [tc, cell_wrap] : cells) {
      doc::CellProps cell_props;
      cell_props.span = 1;
      bool continues = false;
      if (const El* pr = tc->child("w:tcPr")) std::tie(cell_props, continues) = this->cell_props(*pr);
      if (continues && merge_into_last(row, cell_props)) continue;
      doc::Cell cell;
      cell.props = std::move(cell_props);
      cell.controls = std::move(cell_wrap);
      read_blocks(ctx, *tc, rels, cell.blocks, depth + 4);
      flush_pending(ctx, cell.blocks);
      row.cells.push_back(std::move(cell));
    }
    if (row.cells.empty()) continue;
    widest = std::max(widest, row_width(row));
    table.rows.push_back(std::move(row));
  }
  return finish_table(std::move(table), widest);
}

bool Reader::plain_table(const xml::Flat& f, uint32_t tbl) {
  const auto wrapper = [&](uint32_t c) {
    const std::string_view n = f.name(c);
    return n == "w:sdt" || n == "w:customXml";
  };
  bool plain = true;
  for_each_child(f, tbl, [&](uint32_t c) {
    if (wrapper(c)) plain = false;
    else if (f.name(c) == "w:tr") for_each_child(f, c, [&](uint32_t d) { plain = plain && !wrapper(d); });
  });
  return plain;
}

std::optional<doc::Table> Reader::read_table(StoryCtx& ctx, const xml::Flat& f, uint32_t tbl, const Rels& rels,
                                             uint32_t depth) {
  // What the tree reader above makes of the same table, step by step: with
  // no wrappers (see plain_table) the rows and cells it collects are the
  // direct children, each with an empty wrap.
  doc::Table table;
  if (const auto pr = f.child(tbl, "w:tblPr"))
    table.props = with_tree(f, *pr, [&](const El& el) { return table_props(el); });

  if (const auto grid = f.child(tbl, "w:tblGrid")) {
    for_each_child(f, *grid, [&](uint32_t col) {
      if (f.name(col) != "w:gridCol" || table.grid.size() >= doc::MAX_GRID_COLS) return;
      const auto width = f.attr(col, "w:w");
      const std::optional<float> w = width ? units::measure(*width, 20.0f) : std::nullopt;
      table.grid.push_back(std::clamp(w.value_or(0.0f), 0.0f, MAX_GRID_COL_WIDTH));
    });
  }

  size_t row_count = 0;
  for_each_child(f, tbl, [&](uint32_t c) { row_count += f.name(c) == "w:tr"; });
  row_count = std::min<size_t>(row_count, doc::MAX_TABLE_ROWS);
  table.rows.reserve(row_count);

  uint64_t widest = 0;
  size_t rows_seen = 0;
  for_each_child(f, tbl, [&](uint32_t tr) {
    if (f.name(tr) != "w:tr" || rows_seen == row_count) return;
    ++rows_seen;
    doc::Row row;
    if (const auto pr = f.child(tr, "w:trPr"))
      row.props = with_tree(f, *pr, [&](const El& el) { return row_props(el); });

    size_t cell_count = 0;
    for_each_child(f, tr, [&](uint32_t c) { cell_count += f.name(c) == "w:tc"; });
    cell_count = std::min<size_t>(cell_count, doc::MAX_GRID_COLS);
    row.cells.reserve(cell_count);

    size_t cells_seen = 0;
    for_each_child(f, tr, [&](uint32_t tc) {
      if (f.name(tc) != "w:tc" || cells_seen == cell_count) return;
      ++cells_seen;
      doc::CellProps cell_props;
      cell_props.span = 1;
      bool continues = false;
      if (const auto pr = f.child(tc, "w:tcPr"))
        std::tie(cell_props, continues) = with_tree(f, *pr, [&](const El& el) { return this->cell_props(el); });
      if (continues && merge_into_last(row, cell_props)) return;
      doc::Cell cell;
      cell.props = std::move(cell_props);
      read_blocks(ctx, f, tc, rels, cell.blocks, depth + 4);
      flush_pending(ctx, cell.blocks);
      row.cells.push_back(std::move(cell));
    });
    if (row.cells.empty()) return;
    widest = std::max(widest, row_width(row));
    table.rows.push_back(std::move(row));
  });
  return finish_table(std::move(table), widest);
}

}  // namespace brivel::docx::read
