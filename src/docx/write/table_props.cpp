// The table, row and cell property writers, and cell margins.

#include "docx/write/props.h"

#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "docx/write/props_support.h"
#include "docx/xml/writer.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace brivel::docx::write::props {

using detail::Attrs;
using detail::scaled;

namespace {

// Where a floating table is measured from; Word knows only these three.
std::string_view anchor_name(doc::Anchor anchor) {
  // The default branch also takes in a value outside the enumeration, so the result is never
  // empty.
  switch (anchor) {
    case doc::Anchor::Margin:
      return "margin";
    case doc::Anchor::Page:
      return "page";
    default:
      return "text";
  }
}

// Both tables are indexed by the same FloatAlign value: an entry's position is its meaning, and
// "left" and "top" share index 0.
constexpr std::array<std::string_view, 5> X_SPEC_NAMES = {"left", "center", "right", "inside", "outside"};
constexpr std::array<std::string_view, 5> Y_SPEC_NAMES = {"top", "center", "bottom", "inside", "outside"};

std::string_view spec_name(const std::array<std::string_view, 5>& table, doc::FloatAlign align) {
  const auto i = static_cast<size_t>(align);
  // A value beyond the five names falls back to the first, "left" or "top", instead of reading
  // past the table.
  return i < table.size() ? table[i] : table[0];
}

// An offset of a floating table; a broken one counts as no offset.
std::string offset(float value) { return std::isfinite(value) ? scaled(value, -14400, 14400, 20) : std::string("0"); }

// Writes the position of a floating table: its distances from the surrounding text, what it is
// measured from, and one placement per axis. The distances arrive as left, top, right, bottom but
// are written left, right, top, bottom, hence the indexes 0, 2, 1, 3.
void float_pos(W& w, const doc::TableFloat& f) {
  const std::array<float, 4> dist = f.dist_from_text();  // left, top, right, bottom
  Attrs a;
  a.add("w:leftFromText", scaled(dist[0], 0, 1584, 20));
  a.add("w:rightFromText", scaled(dist[2], 0, 1584, 20));
  a.add("w:topFromText", scaled(dist[1], 0, 1584, 20));
  a.add("w:bottomFromText", scaled(dist[3], 0, 1584, 20));
  a.add("w:vertAnchor", std::string(anchor_name(f.v_rel)));
  a.add("w:horzAnchor", std::string(anchor_name(f.h_rel)));
  // Each axis gets either a named alignment or an offset, not both; the alignment wins when it is
  // set and the offset is then left out.
  if (f.h_align) a.add("w:tblpXSpec", std::string(spec_name(X_SPEC_NAMES, *f.h_align)));
  else a.add("w:tblpX", offset(f.x));
  if (f.v_align) a.add("w:tblpYSpec", std::string(spec_name(Y_SPEC_NAMES, *f.v_align)));
  else a.add("w:tblpY", offset(f.y));
  w.empty("w:tblpPr", a.view());
}

// Writes the same six switches twice, as one hexadecimal mask and as separate attributes, so that
// consumers that read either form see the same look. A change to one form has to be made in the
// other.
void look(W& w, const doc::TableLook& l) {
  unsigned bits = 0;
  if (l.header_row) bits |= 0x0020;
  if (l.total_row) bits |= 0x0040;
  if (l.first_column) bits |= 0x0080;
  if (l.last_column) bits |= 0x0100;
  // The two banding bits say "no banding", so they are set when banding is off. With header row,
  // first column and banded rows on and the rest off, the mask is 0020 + 0080 + 0400, written
  // "04A0".
  if (!l.banded_rows) bits |= 0x0200;
  if (!l.banded_columns) bits |= 0x0400;
  // All six bits together give 07E0, so four digits and the terminator fit.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", bits);
  const auto flag = [](bool on) { return std::string_view(on ? "1" : "0"); };
  w.empty("w:tblLook", {{"w:val", hex},
                        {"w:firstRow", flag(l.header_row)},
                        {"w:lastRow", flag(l.total_row)},
                        {"w:firstColumn", flag(l.first_column)},
                        {"w:lastColumn", flag(l.last_column)},
                        {"w:noHBand", flag(!l.banded_rows)},
                        {"w:noVBand", flag(!l.banded_columns)}});
}

// A preferred width element: `w:w` and `w:type`.
void width_el(W& w, std::string_view name, const std::string& value, std::string_view type) {
  w.empty(name, {{"w:w", value}, {"w:type", type}});
}

}  // namespace

// Serves tables, table styles and cells, with the caller naming the element. The values are read
// by position as top, left, bottom, right, which is also the order the schema wants. With no side
// set, the element is still written, but empty.
void margins(W& w, std::string_view name, const doc::CellMargins& values) {
  static constexpr std::array<std::string_view, 4> SIDES = {"w:top", "w:left", "w:bottom", "w:right"};
  w.open(name);
  // Only the sides set: an unset side is inherited, and writing it as 0
  // would hide the table's (or style's) margin.
  for (size_t i = 0; i < SIDES.size(); ++i)
    if (values[i]) width_el(w, SIDES[i], scaled(*values[i], 0, 1584, 20), "dxa");
  w.close(name);
}

// ------------------------------------------------------------------ tables

void tblpr_inner(W& w, const doc::TableProps& p) {
  // Writes the properties without the enclosing element, so that tblpr can use it for both the
  // current and the earlier state. The statements follow the schema's sequence and should not be
  // reordered.
  if (p.style) w.val("w:tblStyle", *p.style);
  if (p.float_) {
    float_pos(w, *p.float_);
    // Overlapping is what the format assumes when the element is absent, so only the refusal is
    // written.
    if (!p.float_->overlap) w.val("w:tblOverlap", "never");
  }
  if (p.bidi_visual) w.empty("w:bidiVisual");
  // A table prefers its share of the page over a fixed width.
  if (p.width_pct) width_el(w, "w:tblW", scaled(*p.width_pct, 0, 1000, 50), "pct");
  else if (p.width) width_el(w, "w:tblW", scaled(*p.width, 0, 14400, 20), "dxa");
  else width_el(w, "w:tblW", "0", "auto");
  if (p.align) {
    // A table is placed left, centred or right; the paragraph-only
    // alignments place it left.
    const std::string_view jc =
        *p.align == doc::Align::Center ? "center" : *p.align == doc::Align::Right ? "right" : "left";
    w.val("w:jc", jc);
  }
  // Unlike the widths, an indent may be negative, which moves the table out into the margin.
  if (p.indent) width_el(w, "w:tblInd", scaled(*p.indent, -14400, 14400, 20), "dxa");
  if (p.borders) borders(w, "w:tblBorders", *p.borders, "w:insideH");
  if (p.shading) detail::shd(w, *p.shading);
  // Absence means that columns adjust to their content, so only the fixed layout is written.
  if (p.fixed) w.empty("w:tblLayout", {{"w:type", "fixed"}});
  if (p.cell_margins) margins(w, "w:tblCellMar", *p.cell_margins);
  look(w, p.look);
  if (p.caption) w.val("w:tblCaption", *p.caption);
  if (p.description) w.val("w:tblDescription", *p.description);
}

// Writes the current properties and, for a tracked format change, the earlier ones in a nested
// tblPr. That happens only when the caller gives change attributes and the table records a change;
// its old state must then exist, as it is dereferenced unchecked. The schema puts the change
// element last.
void tblpr(W& w, const doc::TableProps& props, const ChangeAttrs* change) {
  w.open("w:tblPr");
  tblpr_inner(w, props);
  if (change && props.fmt_change) {
    open_change(w, "w:tblPrChange", *change);
    w.open("w:tblPr");
    tblpr_inner(w, *props.fmt_change->old);
    w.close("w:tblPr");
    w.close("w:tblPrChange");
  }
  w.close("w:tblPr");
}

// -------------------------------------------------------------------- rows

void trpr_inner(W& w, const doc::RowProps& p) {
  // Word tables have at most 63 columns, so a count of 70 is written as 63.
  const auto columns = [](uint32_t n) { return std::to_string(std::min<uint32_t>(n, 63)); };
  if (p.grid_before) w.val("w:gridBefore", columns(*p.grid_before));
  if (p.grid_after) w.val("w:gridAfter", columns(*p.grid_after));
  if (p.width_before) width_el(w, "w:wBefore", scaled(*p.width_before, 0, 14400, 20), "dxa");
  if (p.width_after) width_el(w, "w:wAfter", scaled(*p.width_after, 0, 14400, 20), "dxa");
  if (p.cant_split) w.empty("w:cantSplit");
  // The sign of a height is dropped and a value that is not finite is written as 0, so -12 and 12
  // give the same height. The rule comes from height_rule alone and is written only along with a
  // height.
  if (p.height) {
    static constexpr std::array<std::string_view, 3> RULES = {"auto", "atLeast", "exact"};
    // The rule indexes RULES, whose order must match the enumeration; a value beyond the three is
    // written as "auto".
    const auto rule = static_cast<size_t>(p.height_rule);
    const std::string val = std::isfinite(*p.height) ? scaled(std::fabs(*p.height), 0, 14400, 20) : std::string("0");
    w.empty("w:trHeight", {{"w:val", val}, {"w:hRule", rule < RULES.size() ? RULES[rule] : RULES[0]}});
  }
  if (p.header) w.empty("w:tblHeader");
}

void trpr(W& w, const doc::RowProps& props, const ChangeAttrs* change, RowMarks marks) {
  const bool with_change = change && props.fmt_change;
  // A row with nothing to say gets no trPr at all. This test has to name every property that
  // trpr_inner writes: one added there but not here would be lost on rows that set nothing else.
  if (!props.height && !props.header && !props.cant_split && !props.grid_before && !props.grid_after &&
      !props.width_before && !props.width_after && !with_change && !marks.ins && !marks.del)
    return;
  w.open("w:trPr");
  trpr_inner(w, props);
  // After the row's formatting and before its earlier state, as the schema
  // orders them.
  for (const auto& [tag, attrs] : {std::pair{"w:ins", marks.ins}, std::pair{"w:del", marks.del}}) {
    // A null pointer means that the row has no such mark; a list without attributes would still
    // write the element.
    if (!attrs) continue;
    std::vector<xml::AttrPair> list;
    list.reserve(attrs->size());
    for (const auto& [k, v] : *attrs) list.emplace_back(k, v);
    w.empty(tag, list);
  }
  // Decided above and used twice: a row whose only content is a tracked change must pass the early
  // return to get here.
  if (with_change) {
    open_change(w, "w:trPrChange", *change);
    w.open("w:trPr");
    trpr_inner(w, *props.fmt_change->old);
    w.close("w:trPr");
    w.close("w:trPrChange");
  }
  w.close("w:trPr");
}

// ------------------------------------------------------------------- cells

void tcpr_inner(W& w, const doc::CellProps& p) {
  // A cell prefers its fixed width over its share of the table.
  if (p.width) width_el(w, "w:tcW", scaled(*p.width, 0, 14400, 20), "dxa");
  else if (p.width_pct) width_el(w, "w:tcW", scaled(*p.width_pct, 0, 100, 50), "pct");
  else width_el(w, "w:tcW", "0", "auto");
  // One column is the format's default, so a span of 0 or 1 is left out; larger spans stop at 63.
  if (p.span > 1) w.val("w:gridSpan", std::to_string(std::min<uint32_t>(p.span, 63)));
  // The first cell of a vertical merge says "restart". A vMerge without a value means "continue",
  // so the cells below it need only the empty element.
  if (p.vmerge == doc::VMerge::Restart) w.val("w:vMerge", "restart");
  else if (p.vmerge == doc::VMerge::Continue) w.empty("w:vMerge");
  if (p.borders) borders(w, "w:tcBorders", *p.borders, "w:insideH");
  if (p.shading) detail::shd(w, *p.shading);
  if (p.no_wrap) w.empty("w:noWrap");
  if (p.margins) margins(w, "w:tcMar", *p.margins);
  // Only the two turned directions are written; any other value leaves the element out, and the
  // text runs horizontally.
  if (p.text_direction == doc::TextDirection::Down) w.val("w:textDirection", "tbRl");
  else if (p.text_direction == doc::TextDirection::Up) w.val("w:textDirection", "btLr");
  // Top is the format's default and is left out.
  if (p.valign == doc::VAlign::Center) w.val("w:vAlign", "center");
  else if (p.valign == doc::VAlign::Bottom) w.val("w:vAlign", "bottom");
}

// The tcPr is written for every cell and is never empty, because tcpr_inner starts with a width in
// each case. An earlier state is nested last, under the same two conditions as for a table.
void tcpr(W& w, const doc::CellProps& props, const ChangeAttrs* change) {
  w.open("w:tcPr");
  tcpr_inner(w, props);
  if (change && props.fmt_change) {
    open_change(w, "w:tcPrChange", *change);
    w.open("w:tcPr");
    tcpr_inner(w, *props.fmt_change->old);
    w.close("w:tcPr");
    w.close("w:tcPrChange");
  }
  w.close("w:tcPr");
}

}  // namespace brivel::docx::write::props
