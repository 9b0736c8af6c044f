// The property writers. Until each table of elements is filled in, a writer
// writes only its wrapper where the schema requires one.

#include "docx/write/props.h"

#include "docx/xml/writer.h"

namespace brivel::docx::write::props {

void rpr(W&, const doc::CharProps&) {}
bool has_rpr(const doc::CharProps&) { return false; }
void rpr_inner(W&, const doc::CharProps&) {}
void ppr_inner(W&, const doc::ParaProps&, bool, const ChangeAttrs*) {}

void open_change(W& w, std::string_view name, const ChangeAttrs& attrs) {
  std::vector<xml::AttrPair> list;
  list.reserve(attrs.size());
  for (const auto& [k, v] : attrs) list.emplace_back(k, v);
  w.open(name, list);
}

void borders(W& w, std::string_view name, const doc::Borders&, std::optional<std::string_view>,
             const ChangeAttrs& attrs) {
  open_change(w, name, attrs);
  w.close(name);
}
void border_el(W&, std::string_view, const doc::Border&) {}

void tblpr(W& w, const doc::TableProps&, const ChangeAttrs*) { w.empty("w:tblPr"); }
void trpr(W&, const doc::RowProps&, const ChangeAttrs*) {}
void tcpr(W& w, const doc::CellProps&, const ChangeAttrs*) { w.empty("w:tcPr"); }
void tblpr_inner(W&, const doc::TableProps&) {}
void trpr_inner(W&, const doc::RowProps&) {}
void tcpr_inner(W&, const doc::CellProps&) {}
void margins(W&, std::string_view, const std::array<float, 4>&) {}

}  // namespace brivel::docx::write::props
