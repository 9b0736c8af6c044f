// The story writer's block level: block lists, tables, the frame of each
// paragraph (w:p, w:pPr with the mark's properties and the section break)
// and the drop-cap split.

#include "docx/write/story.h"

#include "base/ascii.h"
#include "doc/document/document.h"
#include "docx/write/sdt.h"
#include "docx/write/parts.h"
#include "docx/write/rels.h"
#include "docx/xml/writer.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace brivel::docx::write {

namespace {

constexpr std::string_view EMPTY_PARA = "<w:p/>";
constexpr std::string_view SDT_END = "</w:sdtContent></w:sdt>";
constexpr std::string_view TOC_SDT_START =
    "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/>"
    "</w:docPartObj></w:sdtPr><w:sdtContent>";
// The widest grid a table can have, and the width of a column the grid
// does not name.
constexpr size_t MAX_GRID = 63;
constexpr double DEFAULT_GRID_COL = 72;
constexpr double MAX_GRID_COL = 14400;

// Characters that never begin a drop cap.
bool drop_cap_refused(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\f' || c == 0x0E || c == 0xFFFC;
}

// The longest frame paragraph a reader joins back to its paragraph.
constexpr size_t MAX_DROP_CAP_HEAD = 16;

// Markers that take no room in the text: a paragraph that starts with them
// (a comment or bookmark on its first word) still drops its first letter,
// and they go with the letter into the frame paragraph.
bool is_marker(const doc::InlineObject& o) {
  using IO = doc::InlineObject;
  return o.as<IO::BookmarkStart>() || o.as<IO::BookmarkEnd>() || o.as<IO::CommentStart>() ||
         o.as<IO::CommentEnd>() || o.as<IO::PermStart>() || o.as<IO::PermEnd>();
}

// The markers of the content controls written around whole blocks: the
// w:sdt stands outside the paragraph, and a reader puts them back at its
// edges, so they take no room in it either.
bool is_block_control_marker(const doc::InlineObject& o, uint64_t off, std::span<const uint64_t> inline_controls) {
  using IO = doc::InlineObject;
  return (o.as<IO::ControlStart>() || o.as<IO::ControlEnd>()) &&
         !std::binary_search(inline_controls.begin(), inline_controls.end(), off);
}

// The byte length of the frame paragraph of a drop cap: the leading markers
// and the first letter; nothing when the paragraph cannot be split.
// `inline_controls`: the offsets of the control markers written inside the
// paragraph, ascending.
std::optional<size_t> drop_cap_head(const doc::Paragraph& p, std::span<const uint64_t> inline_controls) {
  if (!p.props->drop_cap || *p.props->drop_cap == 0 || p.text.empty()) return std::nullopt;
  size_t head = 0;
  size_t markers = 0;
  while (std::string_view(p.text).substr(head).starts_with(doc::OBJECT_ANCHOR) && markers < p.objects.size() &&
         (is_marker(p.objects[markers]) || is_block_control_marker(p.objects[markers], head, inline_controls))) {
    head += doc::OBJECT_ANCHOR.size();
    ++markers;
  }
  if (head >= p.text.size()) return std::nullopt;
  // A paragraph whose text is all deleted, and which keeps its break (it
  // runs on into no other), drops no letter once accepted, as an empty one
  // drops none: a drop cap a recorded change gave it, which rejecting takes
  // away, is left out. One it had before keeps the deleted letter, for
  // rejecting.
  const bool all_deleted = !p.mark->del && std::ranges::all_of(p.run_ranges(), [](const doc::RunRange& run) {
    return run.props->del.has_value() || run.range.start == run.range.end;
  });
  const auto& change = p.props->fmt_change;
  if (all_deleted && change && change->old->drop_cap != p.props->drop_cap) return std::nullopt;
  const unicode::Decoded first = unicode::decode_utf8(p.text, head);
  head += first.len;
  if (drop_cap_refused(first.cp) || head > MAX_DROP_CAP_HEAD) return std::nullopt;
  // The rest must hold more than markers written outside the paragraph, or
  // the letter would be all there is to it.
  size_t object = markers;
  for (size_t at = head; at < p.text.size(); at += doc::OBJECT_ANCHOR.size(), ++object) {
    if (!std::string_view(p.text).substr(at).starts_with(doc::OBJECT_ANCHOR) || object >= p.objects.size() ||
        !is_block_control_marker(p.objects[object], at, inline_controls))
      return head;
  }
  return std::nullopt;
}

bool is_toc_entry(const doc::Paragraph& p) {
  if (p.section || !p.props->style) return false;
  const std::string& s = *p.props->style;
  return s.size() >= 3 && s.starts_with("TOC") && s != "TOCHeading";
}

// The heading Word and pandoc ("TOCHeading") or LibreOffice
// ("ContentsHeading") put inside the table of contents' wrapper.
bool is_toc_heading(const doc::Paragraph& p) {
  if (p.section || !p.props->style) return false;
  return *p.props->style == "TOCHeading" || *p.props->style == "ContentsHeading";
}

// Whether a wrapper written before block `first` and closed after block
// `last` nests with the controls' w:sdt elements: a control opened before
// `first` (at it too: those open ahead of the wrapper) closes after `last`,
// and one opened inside closes inside.
bool nests_with(const sdt::Plan& controls, size_t first, size_t last) {
  if (controls.opens.empty()) return true;
  int64_t depth = 0;
  for (size_t u = first; u <= last; ++u) {
    if (u > first) depth += static_cast<int64_t>(controls.opens[u].size());
    if (u < last) depth -= controls.closes[u];
    if (depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace

namespace story {

bool is_toc(std::string_view instr) {
  size_t i = 0;
  while (i < instr.size()) {
    const unicode::Decoded d = unicode::decode_utf8(instr, i);
    if (!unicode::is_white_space(d.cp)) break;
    i += d.len;
  }
  size_t end = i;
  while (end < instr.size()) {
    const unicode::Decoded d = unicode::decode_utf8(instr, end);
    if (unicode::is_white_space(d.cp)) break;
    end += d.len;
  }
  const std::string_view word = instr.substr(i, end - i);
  return ascii::iequals(word, "toc");
}

bool is_range_field(std::string_view instr) {
  if (is_toc(instr)) return true;
  const std::string_view rest = unicode::trim_start(instr);
  return rest.size() >= 5 && ascii::iequals(rest.substr(0, 5), "addin");
}

std::optional<TocSpan> toc_span(const doc::BlockList& list) {
  std::optional<size_t> first;
  bool range = false, with_result = false;
  for (size_t i = 0; i < list.size() && !first; ++i) {
    const doc::Paragraph* p = list[i]->para();
    if (!p || p->section) continue;
    for (const doc::InlineObject& o : p->objects) {
      const auto* f = o.as<doc::InlineObject::Field>();
      const auto* s = o.as<doc::InlineObject::FieldStart>();
      if ((f && is_toc(f->instr)) || (s && is_toc(s->instr))) {
        first = i;
        range = s != nullptr;
        with_result = f && !f->result.empty();
        break;
      }
    }
  }
  if (!first) return std::nullopt;
  const doc::Paragraph* before = *first > 0 ? list[*first - 1]->para() : nullptr;
  const size_t start = before && is_toc_heading(*before) ? *first - 1 : *first;
  // A field holding its own result reads back as a range within its
  // paragraph, and is wrapped as that range is.
  if (with_result) return TocSpan{start, *first, *first, true};
  if (range) {
    // A filled-in table: the wrapper ends with the paragraph that ends the
    // field, which runs over the entries; none found, no wrapper.
    int64_t depth = 0;
    bool begun = false;
    for (size_t i = *first; i < list.size(); ++i) {
      const doc::Paragraph* p = list[i]->para();
      if (!p) return std::nullopt;
      for (const doc::InlineObject& o : p->objects) {
        if (o.as<doc::InlineObject::FieldStart>()) {
          ++depth;
          begun = true;
        } else if (o.as<doc::InlineObject::FieldEnd>() && begun && --depth == 0) {
          return TocSpan{start, *first, i, true};
        }
      }
    }
    return std::nullopt;
  }
  size_t count = 0;
  for (size_t i = *first + 1; i < list.size(); ++i) {
    const doc::Paragraph* p = list[i]->para();
    if (!p || !is_toc_entry(*p)) break;
    ++count;
  }
  // A table of contents not yet filled in (as pandoc and LibreOffice write
  // one) is wrapped as well, with the heading that introduces it.
  return TocSpan{start, *first, *first + count, false};
}

}  // namespace story

void Writer::blocks(W& w, const doc::BlockList& list, PartRels& rels, bool body, uint32_t depth) {
  if (depth > MAX_STORY_DEPTH) {
    w.raw(EMPTY_PARA);
    return;
  }
  // A story inside a paragraph (a text box) stands in none of the changes
  // around that paragraph's controls.
  const std::vector<std::pair<uint32_t, bool>> outer_changes = std::exchange(around_sdt, {});
  const sdt::Plan controls = sdt::plan(list);
  std::optional<story::TocSpan> span = body ? story::toc_span(list) : std::nullopt;
  // Elements cannot overlap: a wrapper that a control's edge would cut
  // leaves out the heading before the field, else the entries after a
  // field of its own paragraph, else both, or is not written at all.
  if (span && !nests_with(controls, span->start, span->last)) {
    if (nests_with(controls, span->field, span->last))
      span->start = span->field;
    else if (!span->range && nests_with(controls, span->start, span->field))
      span->last = span->field;
    else if (!span->range && nests_with(controls, span->field, span->field))
      span->start = span->last = span->field;
    else
      span.reset();
  }
  // Plain indexes: the optional itself upsets g++'s flow analysis.
  const bool toc = span.has_value();
  const size_t toc_start = toc ? span->start : 0;
  const size_t toc_first = toc ? span->field : 0;
  const size_t toc_last = toc ? span->last : 0;
  // Only entries written after the field paragraph take its field over.
  const bool toc_entries = toc && !span->range && toc_last > toc_first;
  bool captured = false;
  for (size_t u = 0; u < list.size(); ++u) {
    const doc::Block& block = *list[u];
    for (const doc::ContentControl* control : controls.opens[u]) {
      const auto at = controls.block_markers.find(control);
      sdt::open(w, *control, warnings,
                at == controls.block_markers.end() ? sdt::Replaced{} : block_looks(list, *control, controls, at->second));
    }
    if (toc) {
      if (u == toc_start) w.raw(TOC_SDT_START);
      if (u == toc_first && toc_entries) toc_capture = true;
      toc_first_entry = toc_entries && u == toc_first + 1 && captured;
      toc_last_entry = toc_entries && u == toc_last && captured;
    }
    if (const doc::Paragraph* p = block.para()) {
      inline_controls = controls.inline_in(u);
      para(w, *p, rels, body, depth);
    } else if (const doc::Table* t = block.table()) {
      table(w, *t, rels, depth);
    }
    if (toc) {
      if (u == toc_first && toc_entries) {
        toc_capture = false;
        captured = toc_field != nullptr;
      }
      if (u == toc_last) w.raw(SDT_END);
    }
    for (uint32_t k = 0; k < controls.closes[u]; ++k) sdt::close(w);
  }
  if (depth == 0) move_ranges(w, {});
  if (list.empty() || list[list.size() - 1]->is_table()) w.raw(EMPTY_PARA);
  around_sdt = outer_changes;
}

void Writer::table(W& w, const doc::Table& t, PartRels& rels, uint32_t depth) {
  const bool any_cells = std::any_of(t.rows.begin(), t.rows.end(), [](const doc::Row& r) { return !r.cells.empty(); });
  if (!any_cells) return;

  w.open("w:tbl");
  if (t.props.fmt_change) {
    const props::ChangeAttrs change = change_attrs(t.props.fmt_change->rev);
    props::tblpr(w, t.props, &change);
  } else {
    props::tblpr(w, t.props, nullptr);
  }

  uint64_t widest = 0;
  for (const doc::Row& r : t.rows) {
    // Columns left empty before and after the cells are part of the row.
    uint64_t sum = uint64_t{r.props.grid_before.value_or(0)} + r.props.grid_after.value_or(0);
    for (const doc::Cell& c : r.cells) sum += c.span();
    widest = std::max(widest, sum);
  }
  const size_t cols = static_cast<size_t>(std::clamp<uint64_t>(std::max<uint64_t>(t.grid.size(), widest), 1, MAX_GRID));
  w.open("w:tblGrid");
  for (size_t i = 0; i < cols; ++i) {
    double width = DEFAULT_GRID_COL;
    if (i < t.grid.size()) width = std::isnan(t.grid[i]) || t.grid[i] < 0 ? 0 : t.grid[i];
    w.empty("w:gridCol", {{"w:w", twips(std::min(width, MAX_GRID_COL), 0, MAX_GRID_COL)}});
  }
  w.close("w:tblGrid");

  // Row and cell controls open before their element and close after it,
  // never more than were opened in this table or row; what is still open
  // closes at the end of the row or table.
  uint32_t open_rows = 0;
  for (const doc::Row& row : t.rows) {
    if (row.cells.empty()) continue;
    for (const doc::ContentControl& control : row.controls.open) sdt::open(w, control, warnings);
    open_rows += static_cast<uint32_t>(row.controls.open.size());
    w.open("w:tr");
    // Ids in the order of writing: the row's insertion, its deletion, then
    // its earlier formatting.
    std::optional<props::ChangeAttrs> row_ins;
    std::optional<props::ChangeAttrs> row_del;
    if (row.props.ins) row_ins = change_attrs(*row.props.ins);
    if (row.props.del) row_del = change_attrs(*row.props.del);
    const props::RowMarks marks{row_ins ? &*row_ins : nullptr, row_del ? &*row_del : nullptr};
    if (row.props.fmt_change) {
      const props::ChangeAttrs change = change_attrs(row.props.fmt_change->rev);
      props::trpr(w, row.props, &change, marks);
    } else {
      props::trpr(w, row.props, nullptr, marks);
    }
    uint32_t open_cells = 0;
    for (const doc::Cell& cell : row.cells) {
      for (const doc::ContentControl& control : cell.controls.open) sdt::open(w, control, warnings);
      open_cells += static_cast<uint32_t>(cell.controls.open.size());
      w.open("w:tc");
      w.open("w:tcPr");
      props::tcpr_inner(w, cell.props);
      if (cell.props.fmt_change) {
        props::open_change(w, "w:tcPrChange", change_attrs(cell.props.fmt_change->rev));
        w.open("w:tcPr");
        props::tcpr_inner(w, *cell.props.fmt_change->old);
        w.close("w:tcPr");
        w.close("w:tcPrChange");
      }
      w.close("w:tcPr");
      blocks(w, cell.blocks, rels, false, depth + 1);
      w.close("w:tc");
      const uint32_t cell_closes = std::min(cell.controls.close, open_cells);
      for (uint32_t k = 0; k < cell_closes; ++k) sdt::close(w);
      open_cells -= cell_closes;
    }
    for (; open_cells > 0; --open_cells) sdt::close(w);
    w.close("w:tr");
    const uint32_t row_closes = std::min(row.controls.close, open_rows);
    for (uint32_t k = 0; k < row_closes; ++k) sdt::close(w);
    open_rows -= row_closes;
  }
  for (; open_rows > 0; --open_rows) sdt::close(w);
  w.close("w:tbl");
}

void Writer::para(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth) {
  const auto found = para_ids.find(&p);
  const std::string* para_id = found == para_ids.end() ? nullptr : &found->second;
  if (const auto head_len = drop_cap_head(p, inline_controls)) {
    doc::Paragraph head = p;
    auto tail = head.split_off(*head_len);
    if (tail) {
      std::vector<uint64_t> offsets = std::move(inline_controls);
      head.section.reset();
      inline_controls.clear();
      para_frame(w, head, rels, false, depth, true, nullptr);
      tail->section = p.section;
      for (const uint64_t off : offsets)
        if (off >= *head_len) inline_controls.push_back(off - *head_len);
      // The paragraph id goes with the part written last, so a comment
      // that ends in this paragraph still finds its thread.
      para_frame(w, *tail, rels, body, depth, false, para_id);
      return;
    }
  }
  if (p.props->drop_cap && *p.props->drop_cap != 0) ++drop_caps_left_out;
  para_frame(w, p, rels, body, depth, false, para_id);
}

void Writer::para_inner(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth,
                        bool drop_cap_frame) {
  const auto found = para_ids.find(&p);
  para_frame(w, p, rels, body, depth, drop_cap_frame, found == para_ids.end() ? nullptr : &found->second);
}

void Writer::para_frame(W& w, const doc::Paragraph& p, PartRels& rels, bool body, uint32_t depth,
                        bool drop_cap_frame, const std::string* para_id) {
  if (para_id)
    w.open("w:p", {{"w14:paraId", *para_id}, {"w14:textId", "77777777"}});
  else
    w.open("w:p");

  // The drop-cap setting belongs to the frame paragraph only; copy the
  // properties only when it has to go.
  std::optional<doc::ParaProps> trimmed;
  if (!drop_cap_frame && (p.props->drop_cap || p.props->drop_cap_kind)) {
    trimmed = p.props;
    trimmed->drop_cap.reset();
    trimmed->drop_cap_kind.reset();
  }
  const doc::ParaProps& pp = trimmed ? *trimmed : *p.props;

  std::vector<std::pair<uint32_t, std::string_view>> mark_revs;
  for (const auto& [index, tag] : {std::pair{p.mark->ins, "w:ins"}, std::pair{p.mark->del, "w:del"}}) {
    if (!index || !usable(*index) || doc.revisions[*index].kind == doc::RevisionKind::Format) continue;
    mark_revs.emplace_back(*index, rev_tag(*index, tag));
  }
  const bool mark_rpr =
      !mark_revs.empty() || p.mark->fmt_change || (!p.mark->is_empty() && !p.mark->formatting().is_empty());
  const bool section = body && p.section;

  if (!pp.is_empty() || mark_rpr || section) {
    w.open("w:pPr");
    if (pp.num_change) {
      props::ChangeAttrs change = change_attrs((*pp.num_change)->rev);
      change.emplace_back("w:original", (*pp.num_change)->original);
      props::ppr_inner(w, pp, drop_cap_frame, &change);
    } else {
      props::ppr_inner(w, pp, drop_cap_frame, nullptr);
    }
    if (mark_rpr) {
      w.open("w:rPr");
      for (const auto& [index, name] : mark_revs) {
        const RevAttrs a = rev_attrs(index);
        std::vector<xml::AttrPair> attrs = {{"w:id", a.id}, {"w:author", a.author}};
        if (!a.date.empty()) attrs.emplace_back("w:date", a.date);
        w.empty(name, attrs);
      }
      props::rpr_inner(w, p.mark);
      if (p.mark->fmt_change) rpr_change(w, *p.mark->fmt_change);
      w.close("w:rPr");
    }
    if (section) sectpr(w, *p.section, rels);
    if (pp.fmt_change) {
      props::open_change(w, "w:pPrChange", change_attrs(pp.fmt_change->rev));
      w.open("w:pPr");
      props::ppr_inner(w, *pp.fmt_change->old, false, nullptr);
      w.close("w:pPr");
      w.close("w:pPrChange");
    }
    w.close("w:pPr");
  }

  content(w, p, rels, depth);
  move_ranges(w, moves_of(p.mark));
  w.close("w:p");
}

}  // namespace brivel::docx::write
