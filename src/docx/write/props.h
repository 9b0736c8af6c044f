#pragma once
// brivel::docx::write::props: the model's property records as
// WordprocessingML property elements (w:rPr, w:pPr, w:tblPr, w:trPr, w:tcPr
// and their shared border and margin elements).
//
// The writers are stateless: each appends to the XML writer exactly the
// fields the record sets, in the schema's child order, and never fails,
// never looks at styles and never resolves inheritance.

#include "doc/props/cell_margins.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct CharProps;
struct ParaProps;
struct Border;
struct Borders;
struct TableProps;
struct RowProps;
struct CellProps;
}  // namespace brivel::doc

namespace brivel::docx {
class W;
}

namespace brivel::docx::write::props {

/// The attributes of one revision, in order (w:id, w:author and, when the
/// revision has a date, w:date), copied onto change elements.
using ChangeAttrs = std::vector<std::pair<std::string, std::string>>;

// ------------------------------------------------ character and paragraph

/// `w:rPr` around `rpr_inner`, only when the props carry formatting.
void rpr(W& w, const doc::CharProps& props);
/// Whether `rpr` would write an element.
bool has_rpr(const doc::CharProps& props);
/// The children of `w:rPr`, without the wrapper.
void rpr_inner(W& w, const doc::CharProps& props);
/// The children of `w:pPr`, without the wrapper. `drop_cap` is true only for
/// the one-letter paragraph split off a paragraph with a drop cap;
/// `num_change` is the attribute list of the paragraph's numbering change.
void ppr_inner(W& w, const doc::ParaProps& props, bool drop_cap, const ChangeAttrs* num_change);
/// Opens `name` carrying a copy of the change attributes; the caller closes it.
void open_change(W& w, std::string_view name, const ChangeAttrs& attrs);
/// The element `name` holding the set sides of `set`; `fifth` names the
/// between slot (and, when it is "w:insideH", adds "w:insideV").
void borders(W& w, std::string_view name, const doc::Borders& set, std::optional<std::string_view> fifth,
             const ChangeAttrs& attrs = {});
/// One border element.
void border_el(W& w, std::string_view name, const doc::Border& border);

// ------------------------------------------------------------------ tables

/// `w:tblPr` (always), with `w:tblPrChange` when `change` is given and the
/// props record an earlier state.
void tblpr(W& w, const doc::TableProps& props, const ChangeAttrs* change);
/// The attributes of a row's tracked insertion and deletion, when the row
/// has them (the writer of the story makes them, with their ids).
struct RowMarks {
  const ChangeAttrs* ins = nullptr;
  const ChangeAttrs* del = nullptr;
};
/// `w:trPr`, only when there is something to write; `w:ins` and `w:del`
/// for the row's own insertion and deletion as `marks` gives them.
void trpr(W& w, const doc::RowProps& props, const ChangeAttrs* change, RowMarks marks = {});
/// `w:tcPr` (always), with `w:tcPrChange` as for tables.
void tcpr(W& w, const doc::CellProps& props, const ChangeAttrs* change);
void tblpr_inner(W& w, const doc::TableProps& props);
void trpr_inner(W& w, const doc::RowProps& props);
void tcpr_inner(W& w, const doc::CellProps& props);
/// The element `name` holding top, left, bottom and right widths in twips.
void margins(W& w, std::string_view name, const doc::CellMargins& values);

}  // namespace brivel::docx::write::props
