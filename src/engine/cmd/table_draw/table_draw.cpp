// The table pen's command rows, the stroke's classification, drawing a new
// table, and the two steps the line and eraser edits share.

#include "engine/cmd/table_draw/table_draw.h"
#include "engine/cmd/text_edit.h"

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table_draw/handlers.h"
#include "engine/p.h"
#include "engine/session.h"
#include "layout/page/placed.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::engine::cmd::table_draw {
namespace {

// Carries a pen stroke from its parameters to a table edit. draw reads the page and the two
// points, stroke decides among the page's cell boxes whether they mean a box or a line, and
// draw_table or one of the two splits makes the change. Because cells can span several grid
// columns, start_col, covering and vgroup translate between cell indices and grid columns. The
// splits leave caret and restamping to finish, while draw_table sets the caret itself.
const std::array<CommandSpec, 2> SPECS = {{
    {"table.draw", "Draw Table", "Insert › Tables", "",
     R"~({"page": n, "x0": pt, "y0": pt, "x1": pt, "y1": pt, "story"?: StoryRef} (a pen stroke in page points, 0-based page: a rectangle at least 12 pt each way outside any table inserts a one-cell table of that size at the paragraph under its start; a straight vertical or horizontal line inside a table splits the cells it crosses there. In the app the button turns the pen on.))~",
     always, draw, true, RECORDED},
    {"table.eraser", "Eraser", "Table Layout › Draw", "",
     R"~({"page": n, "x": pt, "y": pt} (removes the border between two cells within 4 pt of the point by merging them. In the app the button turns the eraser on.))~",
     always, eraser, true, refused("erasing a table border")},
}};

constexpr std::string_view NO_STROKE =
    "draw a rectangle (at least 12 pt each way) outside a table, or a straight horizontal or vertical line across "
    "table cells";

// A cell counts as continuing the merge only if it starts exactly at col. One that merely reaches
// over col from further left belongs to another column of cells.
bool continues_at(const doc::Row& row, uint64_t col) {
  const auto k = covering(row, col);
  return k && start_col(row, *k) == col && row.cells[*k].props.vmerge == doc::VMerge::Continue;
}

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }


// Adds up the spans before the cell: with spans 2, 1, 3, cell 2 starts at column 3. An index past
// the end gives the row's full width, here 6.
uint64_t start_col(const doc::Row& row, size_t cell) {
  uint64_t col = 0;
  for (size_t k = 0; k < row.cells.size() && k < cell; ++k) col += table::eff_span(row.cells[k]);
  return col;
}

// The end of a cell is exclusive: with spans 2, 1, 3, column 2 belongs to cell 1, and column 6
// lies past the row and gives nothing.
std::optional<size_t> covering(const doc::Row& row, uint64_t col) {
  uint64_t start = 0;
  for (size_t k = 0; k < row.cells.size(); ++k) {
    const uint64_t end = start + table::eff_span(row.cells[k]);
    if (end > col) return k;
    start = end;
  }
  return std::nullopt;
}

CmdError fail(std::string_view text) { return CmdError::failed(std::string(text)); }

CmdResult<uint64_t> page_param(const json::Value& params) {
  const std::optional<float> v = p::f32(params, "page");
  // The sign is tested before the fraction is cut, so -0.5 is refused rather than read as page 0.
  if (!v || *v < 0) return std::unexpected(CmdError::bad_params("`page` (number) is required"));
  // The cap stays below 2^64, since converting a larger float to uint64_t is undefined. A page
  // that large is then turned away by the caller's page count.
  return static_cast<uint64_t>(std::min(std::trunc(*v), 1.8e19f));
}

std::optional<CellBox> table_at(std::span<const CellBox> boxes, float x, float y) {
  const CellBox* best = nullptr;
  for (const CellBox& b : boxes) {
    const bool inside = b.rect.x <= x && x <= b.rect.x + b.rect.w && b.rect.y <= y && y <= b.rect.y + b.rect.h;
    // A nested table has a longer path than the table around it, so the longest path is the
    // innermost table. Neighbouring cells share their edges, and there the later box wins.
    if (inside && (!best || b.path.size() >= best->path.size())) best = &b;
  }
  if (!best) return std::nullopt;
  return *best;
}

// Takes every box on the page, with no regard to change tracking. draw calls the other form with
// the boxes from pen_boxes instead.
std::optional<PenStroke> stroke(const layout::page::PageList& pages, uint64_t page, float x0, float y0, float x1,
                                float y1) {
  return stroke(table::page_cell_boxes(pages, page), x0, y0, x1, y1);
}

std::optional<PenStroke> stroke(std::span<const CellBox> boxes, float x0, float y0, float x1, float y1) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  const float dx = std::fabs(x1 - x0);
  const float dy = std::fabs(y1 - y0);
  // The middle counts as well as the start, so a line begun slightly outside the table and drawn
  // into it is still read as a line.
  const bool in_table =
      table_at(boxes, x0, y0).has_value() || table_at(boxes, (x0 + x1) / 2, (y0 + y1) / 2).has_value();
  if (in_table) {
    // The line must be at least 6 pt long and may drift sideways by 12 pt or a fifth of its
    // length, whichever is more: 20 pt for a length of 100, 12 for a length of 30. Equal width and
    // height count as vertical. The result runs straight through the middle of the drift.
    if (dy >= dx && dy >= 6 && dx <= std::max(0.2f * dy, 12.0f)) {
      return VerticalStroke{(x0 + x1) / 2, std::min(y0, y1), std::max(y0, y1)};
    }
    if (dx >= 6 && dx > dy && dy <= std::max(0.2f * dx, 12.0f)) {
      return HorizontalStroke{(y0 + y1) / 2, std::min(x0, x1), std::max(x0, x1)};
    }
    return std::nullopt;
  }
  // Outside tables both sides need 12 pt, so a click or a thin line there means nothing.
  if (dx >= 12 && dy >= 12) return BoxStroke{geom::Rect{std::min(x0, x1), std::min(y0, y1), dx, dy}};
  return std::nullopt;
}

std::vector<CellBox> pen_boxes(const Session& session, const layout::page::PageList& pages, uint64_t page) {
  std::vector<CellBox> boxes = table::page_cell_boxes(pages, page);
  if (!session.doc.settings.track_changes) return boxes;
  std::erase_if(boxes, [&](const CellBox& b) {
    // The box's path names the table itself. A row index is added to get a path that lies inside
    // the table, which is what is asked about.
    doc::Path in_it = b.path;
    in_it.push(0);
    return in_unseen_table(session.doc, b.story, in_it);
  });
  return boxes;
}

// Follows the merge by grid column rather than cell index, as the same column can have another
// index in each row. A row or cell out of range, or an unmerged cell, gives just the row itself.
std::pair<uint32_t, uint32_t> vgroup(std::span<const doc::Row> rows, uint32_t row, uint32_t cell) {
  if (row >= rows.size()) return {row, row};
  const doc::Row& here = rows[row];
  const uint64_t col = start_col(here, cell);
  const auto k = covering(here, col);
  if (!k || start_col(here, *k) != col || here.cells[*k].props.vmerge == doc::VMerge::None) return {row, row};
  // Goes up as long as the current row continues a merge, so it stops on the row that starts it.
  // With a start in row 2 and continuations in rows 3 and 4, any of the three gives 2 and 4.
  uint32_t first = row;
  while (first > 0 && continues_at(rows[first], col)) --first;
  uint32_t last = row;
  while (last + 1 < rows.size() && continues_at(rows[last + 1], col)) ++last;
  return {first, last};
}

CmdResult<json::Value> finish(Session& session, doc::StoryRef story, const doc::Path& table_path, uint32_t row,
                              uint32_t cell) {
  const doc::Table* t = session.doc.table(story, table_path);
  // Without the table there is no cell to go to, so the selection is answered as it stands.
  if (!t) return sel_result(session);
  // Callers pass the position they aimed at, which may lie past the end of the table or row. It is
  // drawn back to the last row and the last cell.
  const uint32_t r = t->rows.empty() ? 0 : std::min<uint32_t>(row, static_cast<uint32_t>(t->rows.size() - 1));
  uint32_t c = 0;
  if (r < t->rows.size() && !t->rows[r].cells.empty()) {
    c = std::min<uint32_t>(cell, static_cast<uint32_t>(t->rows[r].cells.size() - 1));
  }
  // A position in a cell is the table's path followed by row, cell and block; block 0 is the first
  // in the cell.
  doc::Path path = table_path;
  path.push(r);
  path.push(c);
  path.push(0);
  const doc::Pos pos = session.doc.clamp(doc::Pos{story, path, 0});
  session.sel = Selection::caret(pos);
  if (auto done = table::touch_cells(session, table_path); !done) return std::unexpected(done.error());
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> draw_table(Session& session, const json::Value& params,
                                                const layout::page::DocLayout& layout, const PageLayout& pages,
                                                uint64_t page, float x0, float y0, const geom::Rect& rect) {
  const doc::StoryRef story = story_param(session, params);
  const std::optional<doc::Pos> hit = pages.hit(page, x0, y0, story);
  if (!hit) return std::unexpected(CmdError::failed("there's no text to put a table at there"));
  doc::Pos pos = session.doc.clamp(*hit);
  // With tracking on, a table deleted whole, which the page shows, is not
  // there for the reader: a stroke over it draws where the reader's text
  // stands, at the end of the paragraph before it (else the start of the
  // one after).
  const bool tracked = session.doc.settings.track_changes;
  const Seen seen(session);
  if (tracked) pos = seen.place(pos);
  // A paragraph in a cell has a path of at least four parts: table, row, cell and block.
  if (pos.path.size() >= 4) {
    return std::unexpected(CmdError::failed("draw new tables outside a table; inside one, draw a line to split cells"));
  }
  const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
  if (!para) return std::unexpected(CmdError::failed("there's no paragraph there"));

  // The width of the text on the page the stroke is drawn on: in a document
  // whose sections differ, the caret's section may be another page's.
  const layout::page::Page& on = layout.pages[page];
  const auto sections = session.doc.sections();
  // If the page's section index isn't in the document's list, the caret's section stands in.
  const doc::SectionProps sp = on.section < sections.size() ? *sections[on.section].second : sect(session);
  const float text_w = sp.page_w - sp.margin_left - sp.margin_right - sp.gutter;
  // The width is held between 18 pt and the text width: with 468 pt of text, a box 500 wide
  // becomes 468 and one 12 wide becomes 18. The 18 pt floor on W also covers margins that leave no
  // room.
  const float W = std::max(std::isfinite(text_w) ? text_w : 0.0f, 18.0f);
  const float w = std::min(W, std::max(18.0f, rect.w));

  doc::Table table = doc::Table::make(1, 1, w);
  table.props.width = w;
  const float d = rect.x - on.body.x;
  // The indent follows the box's left side but stops where the table would pass the text's right
  // edge: with 468 pt of text and a table of 200, at most 268. An offset of 1 pt or less is taken
  // as none.
  if (d > 1) table.props.indent = std::min(d, std::max(W - w, 0.0f));
  table.rows[0].props.height = std::clamp(rect.h, 4.0f, 1584.0f);
  table.rows[0].props.height_rule = doc::HeightRule::AtLeast;

  // Must run before the table is moved into the document. The revision is kept so that a paragraph
  // break made for the table can be marked with the same one.
  const std::optional<uint32_t> revision = track_new_table(session, table);
  // A table inside a control keeps the text beside the control outside it.
  const doc::Pos place = TRY(split_at_control_edges(session, pos));
  // Without a split the table goes in at the paragraph's own place, which puts it before that
  // paragraph.
  doc::Path at = place.path;
  const doc::Paragraph& there = *session.doc.para(place.story, place.path);
  // Split where text the reader sees stands before the caret: text all
  // deleted there leaves the paragraph whole after the table, as at its
  // start untracked.
  const bool split = tracked ? !seen.text(doc::Pos{place.story, place.path, 0}, place.off).empty()
                             : !there.text.empty() && place.off > 0;
  if (split) {
    auto second = session.doc.split_paragraph(place);
    if (!second) return std::unexpected(CmdError::from(second.error()));
    // The table takes the place of the second half and so lands between the two: if paragraph 3 is
    // split into 3 and 4, the table goes in at 4.
    at = second->path;
  }
  // The grid style the table names may be missing from a document opened
  // from a file; without it the table would have no borders at all.
  const std::string style = table.props.style.value_or(std::string());
  if (!style.empty()) use_builtin_style(session.doc, style);
  if (auto put = session.doc.insert_block(pos.story, at, doc::Block(std::move(table))); !put) {
    return std::unexpected(CmdError::from(put.error()));
  }
  // The table has pushed the second half one place on, hence last + 1. The break between the
  // halves is recorded too, since it came about only through the table.
  if (revision && split) {
    if (auto marked = track_table_break(session.doc, pos.story, place.path, at.with_last(at.last() + 1), *revision);
        !marked) {
      return std::unexpected(std::move(marked).error());
    }
  }
  doc::Path cell = at;
  cell.push(0);
  cell.push(0);
  cell.push(0);
  session.sel = Selection::caret(doc::Pos{pos.story, cell, 0});
  return sel_result(session);
}

CmdResult<json::Value> draw(Session& session, const json::Value& params) {
  const uint64_t page = TRY(page_param(params));
  const float x0 = TRY(p::req_f32(params, "x0"));
  const float y0 = TRY(p::req_f32(params, "y0"));
  const float x1 = TRY(p::req_f32(params, "x1"));
  const float y1 = TRY(p::req_f32(params, "y1"));
  // Held until the end of the function, because the pages passed on below belong to this layout.
  const std::shared_ptr<const PageLayout> laid = session.layout();
  const layout::page::DocLayout* layout = laid ? laid->doc_layout() : nullptr;
  if (!layout || page >= layout->pages.size()) {
    return std::unexpected(CmdError::bad_params(fmt::format("no page {}", page)));
  }
  // Uses the same filtered boxes as the splits do, so the stroke's meaning and the cells it
  // changes are judged on the same tables.
  const std::optional<PenStroke> s = stroke(pen_boxes(session, layout->pages, page), x0, y0, x1, y1);
  if (!s) return std::unexpected(CmdError::failed(std::string(NO_STROKE)));
  if (const auto* box = std::get_if<BoxStroke>(&*s)) {
    return draw_table(session, params, *layout, *laid, page, x0, y0, box->rect);
  }
  // A line splits cells: the grid, merges and row heights it changes have
  // no tracked form, so under tracking it is refused, never made unseen by
  // a reviewer. A new table is recorded as inserted.
  TRY(refuse_untracked(session, "splitting cells"));
  if (const auto* v = std::get_if<VerticalStroke>(&*s)) return split_columns(session, layout->pages, page, *v);
  return split_rows(session, layout->pages, page, std::get<HorizontalStroke>(*s));
}

}  // namespace brivel::engine::cmd::table_draw
