#include "layout/table/table_layout.h"

#include "layout/page/box.h"
#include "layout/page/textbox.h"
#include "layout/table/column_widths.h"
#include "layout/table/regions.h"

#include "doc/document/document.h"
#include "doc/table/table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace brivel::layout::table {

namespace {

using page::Placed;

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }

// Rotated text runs along at most this length when measured freely, and
// along at most the larger limit when the row fixes its height.
constexpr float FREE_TURNED_LENGTH = 648;
constexpr float MAX_TURNED_LENGTH = 1584;

// The running values that cell content advances: list counters and the
// equation number. Measuring layouts put them back.
struct Running {
  doc::Counters counters;
  uint32_t equation_number = 1;
  // A chain of text boxes anchored in the cell counts its story where it
  // is laid out; the chains placed go back with the counters, or a layout
  // only to measure would leave its chain counted and the final one would
  // skip it.
  page::textbox::Chains chains;

  static Running of(const page::Ctx& ctx) { return Running{ctx.counters, ctx.equation_number, ctx.chains}; }
  void put(page::Ctx& ctx) const {
    ctx.counters = counters;
    ctx.equation_number = equation_number;
    ctx.chains = chains;
  }
};

// Top, left, bottom, right.
using Margins = std::array<float, 4>;

Margins default_margins(const doc::Table& table, const doc::TableStyleProps* style) {
  Margins out = {0, DEFAULT_SIDE_MARGIN, 0, DEFAULT_SIDE_MARGIN};
  for (size_t i = 0; i < 4; ++i) {
    if (table.props.cell_margins && (*table.props.cell_margins)[i]) out[i] = *(*table.props.cell_margins)[i];
    else if (style && style->parts.cell_margins && (*style->parts.cell_margins)[i])
      out[i] = *(*style->parts.cell_margins)[i];
    out[i] = fin(out[i]);
  }
  return out;
}

Margins cell_margins(const doc::Cell& cell, const Margins& defaults) {
  Margins out = defaults;
  if (cell.props.margins)
    for (size_t i = 0; i < 4; ++i)
      if ((*cell.props.margins)[i]) out[i] = fin(*(*cell.props.margins)[i]);
  return out;
}

// Rotated content between its two layouts.
struct Turned {
  float length = 0;
  float thickness = 0;
  Running before;
};

// What the first pass keeps of a cell for the second.
struct CellBox {
  std::vector<Placed> items;
  float x0 = 0;
  float x1 = 0;
  float lead = 0;
  float trail = 0;
  Margins margins{};
  std::optional<doc::Rgb> fill;
  CellBorders borders;
  /// Content height plus the overhead of margins and borders.
  float height = 0;
  /// The counted top border and top margin: where content starts.
  float content_top = 0;
  doc::VMerge vmerge = doc::VMerge::None;
  doc::VAlign valign = doc::VAlign::Top;
  doc::TextDirection direction = doc::TextDirection::Horizontal;
  /// The text layers of the cell's region; none without a table style.
  const CellText* text = nullptr;
  uint64_t col = 0;
  uint64_t span = 1;
  std::optional<Turned> turned;
};

// The length of the longest line of a box laid out to be turned: content
// edges, the piece's offset when positive and the paragraph's indents.
float longest_line(const std::vector<Placed>& items) {
  float longest = 0;
  for (const Placed& p : items) {
    const auto* l = std::get_if<page::Lines>(&p.item);
    if (l == nullptr || !l->layout) continue;
    const para::ParaLayout& laid = *l->layout;
    const float indents = laid.para->indent_left + laid.para->indent_right + laid.para->indent_first;
    for (uint64_t i = l->first_line; i < l->end_line && i < laid.lines.size(); ++i) {
      const para::LineXs xs = laid.xs(laid.lines[i]);
      if (xs.empty()) continue;
      const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
      const float length = (*hi - *lo) + std::max(l->origin.x, 0.0f) + indents;
      if (std::isfinite(length)) longest = std::max(longest, length);
    }
  }
  return longest;
}

float box_height(const page::BoxLayout& box) { return std::max(box.height, box.float_bottom); }

// The grid columns at which the cells of each row continuing a vertical
// merge start.
std::vector<std::vector<uint64_t>> continue_columns(const doc::Table& table) {
  std::vector<std::vector<uint64_t>> out(table.rows.size());
  for (size_t r = 0; r < table.rows.size(); ++r) {
    uint64_t c = first_column(table.rows[r]);
    for (const doc::Cell& cell : table.rows[r].cells) {
      if (cell.props.vmerge == doc::VMerge::Continue) out[r].push_back(c);
      c += cell.span();
    }
  }
  return out;
}

bool continues_at(const std::vector<std::vector<uint64_t>>& cont, size_t row, uint64_t col) {
  return row < cont.size() && std::find(cont[row].begin(), cont[row].end(), col) != cont[row].end();
}

// The last row of the merge a restart cell at grid column `col` of row `r`
// begins.
size_t merge_end(const std::vector<std::vector<uint64_t>>& cont, size_t r, uint64_t col) {
  size_t e = r;
  while (continues_at(cont, e + 1, col)) ++e;
  return e;
}

Placed rule(const doc::Border& border, float x0, float y0, float x1, float y1) {
  return Placed{page::Rule{border, fin(x0), fin(y0), fin(x1), fin(y1)}};
}

}  // namespace

float first_cell_left_margin(const page::Ctx& ctx, const doc::Table& table) {
  if (!table.rows.empty() && !table.rows.front().cells.empty()) {
    const doc::Cell& cell = table.rows.front().cells.front();
    if (cell.props.margins && (*cell.props.margins)[1]) return fin(*(*cell.props.margins)[1]);
  }
  if (table.props.cell_margins && (*table.props.cell_margins)[1]) return fin(*(*table.props.cell_margins)[1]);
  if (table.props.style) {
    const std::optional<doc::TableStyleProps> style = table_style_of(*ctx.document, table);
    if (style && style->parts.cell_margins && (*style->parts.cell_margins)[1])
      return fin(*(*style->parts.cell_margins)[1]);
  }
  return DEFAULT_SIDE_MARGIN;
}

TableLayout layout_table(page::Ctx& ctx, const doc::StoryRef& story, const doc::Table& table, const doc::Path& path,
                         float width, uint64_t depth) {
  const doc::Document& document = *ctx.document;
  const std::optional<doc::TableStyleProps> resolved = table_style_of(document, table);
  const doc::TableStyleProps* style = resolved ? &*resolved : nullptr;
  const doc::TableProps& props = table.props;
  const bool bidi = props.bidi_visual;

  // The cells' text layers, made once for measuring and laying out.
  CellTexts texts;
  const ColumnWidths columns = column_widths(ctx, table, width, style, depth, &texts);
  const uint64_t ncols = columns.widths.size();
  const float tw = columns.width;
  const auto edge = [&](uint64_t k) { return k < columns.edges.size() ? columns.edges[k] : tw; };
  const Margins defaults = default_margins(table, style);
  const doc::Borders table_lines = table_borders(props, style);

  TableLayout out;
  out.width = tw;
  {
    float indent = props.indent ? fin(*props.indent) : 0.0f;
    const doc::Cell* first =
        !table.rows.empty() && !table.rows.front().cells.empty() ? &table.rows.front().cells.front() : nullptr;
    if (document.settings.compat_mode >= 15) {
      // The first cell's left border stands half outside the text.
      std::optional<doc::Border> left = table_lines.left;
      if (first && first->props.borders && first->props.borders->left) left = first->props.borders->left;
      if (draws(left)) indent += border_extent(left) * 0.5f;
    } else {
      // Older documents put the first cell's text, not its edge, at the
      // indent.
      indent -= first ? cell_margins(*first, defaults)[1] : defaults[1];
    }
    const float free = width - tw;
    const doc::Align align = props.align.value_or(doc::Align::Left);
    if (align == doc::Align::Center) out.x = free * 0.5f;
    else if (align == doc::Align::Right) out.x = bidi ? 0.0f : free;
    else out.x = bidi ? free - indent : indent;
    out.x = fin(out.x);
  }

  const size_t nrows = table.rows.size();
  const auto cont = continue_columns(table);
  std::vector<std::vector<CellBox>> boxes(nrows);
  std::vector<float> heights(nrows, 0);

  // Every cell's place, lines and fill.
  for (size_t r = 0; r < nrows; ++r) {
    const doc::Row& row = table.rows[r];
    boxes[r].reserve(row.cells.size());
    uint64_t c = first_column(row);
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const doc::Cell& cell = row.cells[i];
      CellBox box;
      box.col = c;
      box.span = cell.span();
      c += box.span;
      box.x0 = edge(box.col);
      box.x1 = edge(std::min(box.col + box.span, ncols));
      if (bidi) {
        const float x0 = box.x0;
        box.x0 = std::max(tw - box.x1, 0.0f);
        box.x1 = std::max(tw - x0, 0.0f);
      }
      box.margins = cell_margins(cell, defaults);
      box.lead = bidi ? box.margins[3] : box.margins[1];
      box.trail = bidi ? box.margins[1] : box.margins[3];
      box.vmerge = cell.props.vmerge;
      box.valign = cell.props.valign;
      box.direction = cell.props.text_direction;

      const CellPlace place{r, nrows, box.col, box.span, ncols};
      const RegionFlags flags = region_flags(props.look, style, place);
      if (style) box.text = &cell_text_in(texts, ctx.cache, document.styles, *props.style, *style, flags);
      box.fill = cell_fill(cell.props, style, flags);
      box.borders = cell_borders(cell.props, table_lines, style, flags, place);
      boxes[r].push_back(std::move(box));
    }
  }

  // The cells' paragraphs shaped while measuring are broken into lines one
  // after another before the cells are laid out (see `Ctx::break_ahead`).
  // That serves paragraphs without a list label: their measuring shaped
  // them with their level's text, so a labelled one finds no shaping here.
  if (ctx.cache != nullptr && !ctx.cache->shaped.empty()) {
    const bool deleted_before = ctx.deleted_hidden;
    // As the cells' layout sets it.
    ctx.deleted_hidden = ctx.options->hide_deleted || (story.is_body() && ctx.options->hide_deleted_body);
    for (size_t r = 0; r < nrows; ++r) {
      for (size_t i = 0; i < boxes[r].size(); ++i) {
        const CellBox& box = boxes[r][i];
        if (box.vmerge == doc::VMerge::Continue || box.direction != doc::TextDirection::Horizontal) continue;
        const float w = std::max(box.x1 - box.x0 - box.lead - box.trail, MIN_COLUMN_WIDTH);
        for (const auto& block : table.rows[r].cells[i].blocks) {
          if (const doc::Paragraph* para = block->para()) ctx.break_ahead(*para, w, box.text);
        }
      }
    }
    ctx.deleted_hidden = deleted_before;
  }

  // First pass: every cell's content, and each row's height. One path,
  // its last two indices set for each cell.
  doc::Path cell_path;
  cell_path.indices.reserve(path.size() + 2);
  for (size_t r = 0; r < nrows; ++r) {
    const doc::Row& row = table.rows[r];
    float content = 0;
    float overhead = 0;
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const doc::Cell& cell = row.cells[i];
      CellBox& box = boxes[r][i];
      const float w = box.x1 - box.x0;
      const CellText* text = box.text;
      const float top_line = border_extent(box.borders.top);
      const float bottom_line = r + 1 == nrows ? border_extent(box.borders.bottom) : 0.0f;
      const float o = box.margins[0] + box.margins[2] + top_line + bottom_line;
      box.content_top = top_line + box.margins[0];

      cell_path.indices.assign(path.indices.begin(), path.indices.end());
      cell_path.push(static_cast<uint32_t>(r));
      cell_path.push(static_cast<uint32_t>(i));
      float content_height = 0;
      if (box.vmerge == doc::VMerge::Continue) {
        // Continuing a merge: the content stands in the restart cell.
      } else if (box.direction == doc::TextDirection::Horizontal) {
        page::BoxLayout laid = page::layout_box(ctx, story, cell.blocks, cell_path,
                                                std::max(w - box.lead - box.trail, MIN_COLUMN_WIDTH), depth, {}, text);
        content_height = box_height(laid);
        for (Placed& p : laid.items) p.translate(box.x0 + box.lead, box.content_top);
        box.items = std::move(laid.items);
      } else {
        Turned turned;
        turned.before = Running::of(ctx);
        if (row.props.height_rule == doc::HeightRule::Exact && row.props.height && *row.props.height > 0) {
          turned.length = std::clamp(fin(*row.props.height - o), MIN_ROW_HEIGHT, MAX_TURNED_LENGTH);
        } else {
          const page::BoxLayout free =
              page::layout_box(ctx, story, cell.blocks, cell_path, FREE_TURNED_LENGTH, depth, {}, text);
          turned.length = std::clamp(longest_line(free.items) + 0.5f, MIN_ROW_HEIGHT, FREE_TURNED_LENGTH);
          turned.before.put(ctx);
        }
        page::BoxLayout laid = page::layout_box(ctx, story, cell.blocks, cell_path, turned.length, depth, {}, text);
        turned.thickness = box_height(laid);
        content_height = turned.length;
        box.items = std::move(laid.items);
        box.turned = std::move(turned);
      }
      box.height = content_height + o;
      if (box.vmerge != doc::VMerge::Restart) content = std::max(content, box.height);
      overhead = std::max(overhead, o);
    }
    float h = content;
    if (row.props.height && std::isfinite(*row.props.height) && *row.props.height > 0) {
      const float want = *row.props.height;
      h = row.props.height_rule == doc::HeightRule::Exact ? want : std::max(content, want + overhead);
    }
    heights[r] = std::max(fin(h), MIN_ROW_HEIGHT);
  }

  // A merged cell taller than the rows it spans grows the last of them.
  for (size_t r = 0; r < nrows; ++r) {
    for (const CellBox& box : boxes[r]) {
      if (box.vmerge != doc::VMerge::Restart) continue;
      const size_t e = merge_end(cont, r, box.col);
      float sum = 0;
      for (size_t k = r; k <= e; ++k) sum += heights[k];
      if (sum < box.height) heights[e] += box.height - sum;
    }
  }

  // Second pass: fills, content in place, border lines and cell markers.
  out.rows.resize(nrows);
  // The cell markers share one copy of the table's path.
  const page::ItemPath table_path(path);
  for (size_t r = 0; r < nrows; ++r) {
    const float hr = heights[r];
    std::vector<Placed>& items = out.rows[r].items;
    out.rows[r].height = hr;
    // Room for what the cells put below, counted as it is put: a fill, the
    // content, four border lines and the cell marker at most.
    {
      size_t count = 0;
      for (const CellBox& box : boxes[r]) {
        const bool continues = box.vmerge == doc::VMerge::Continue;
        count += box.items.size() + 1 + ((!continues && box.fill) ? 1 : 0);
        count += ((!continues && draws(box.borders.top)) ? 1 : 0) + (draws(box.borders.bottom) ? 1 : 0) +
                 (draws(box.borders.left) ? 1 : 0) + (draws(box.borders.right) ? 1 : 0);
      }
      items.reserve(count);
    }
    for (size_t i = 0; i < boxes[r].size(); ++i) {
      CellBox& box = boxes[r][i];
      const float w = box.x1 - box.x0;
      const bool continues = box.vmerge == doc::VMerge::Continue;
      float m = hr;
      if (box.vmerge == doc::VMerge::Restart) {
        const size_t e = merge_end(cont, r, box.col);
        m = 0;
        for (size_t k = r; k <= e; ++k) m += heights[k];
      }
      if (!continues && box.fill) items.push_back(Placed{page::Fill{{fin(box.x0), 0, fin(w), fin(m)}, *box.fill}});

      if (!box.turned) {
        float dy = 0;
        if (box.valign == doc::VAlign::Center) dy = std::max((m - box.height) * 0.5f, 0.0f);
        else if (box.valign == doc::VAlign::Bottom) dy = std::max(m - box.height, 0.0f);
        for (Placed& p : box.items) {
          p.translate(0, dy);
          items.push_back(std::move(p));
        }
      } else {
        Turned& turned = *box.turned;
        const float length = std::clamp(fin(m - (box.height - turned.length)), MIN_ROW_HEIGHT, MAX_TURNED_LENGTH);
        if (std::fabs(length - turned.length) > 0.01f) {
          // The cell runs longer (or shorter) than first measured: lay it
          // out again from the values it started with.
          const doc::Cell& cell = table.rows[r].cells[i];
          const Running now = Running::of(ctx);
          turned.before.put(ctx);
          doc::Path cell_path = path;
          cell_path.push(static_cast<uint32_t>(r));
          cell_path.push(static_cast<uint32_t>(i));
          page::BoxLayout laid = page::layout_box(ctx, story, cell.blocks, cell_path, length, depth, {}, box.text);
          now.put(ctx);
          turned.thickness = box_height(laid);
          box.items = std::move(laid.items);
        }
        const float across = std::max(w - box.lead - box.trail, 0.0f);
        float a = 0;
        if (box.valign == doc::VAlign::Center) a = std::max((across - turned.thickness) * 0.5f, 0.0f);
        else if (box.valign == doc::VAlign::Bottom) a = std::max(across - turned.thickness, 0.0f);
        const bool up = box.direction == doc::TextDirection::Up;
        const float ax = up ? box.x0 + box.lead + a : box.x0 + box.lead + across - a;
        const float ay = up ? box.content_top + length : box.content_top;
        for (Placed& p : box.items) {
          p.turn(up ? 2 : 1, ax, ay);
          items.push_back(std::move(p));
        }
      }

      const CellBorders& lines = box.borders;
      if (!continues && draws(lines.top)) items.push_back(rule(*lines.top, box.x0, 0, box.x1, 0));
      const bool merge_goes_on = box.vmerge != doc::VMerge::None && continues_at(cont, r + 1, box.col);
      if (!merge_goes_on && draws(lines.bottom)) items.push_back(rule(*lines.bottom, box.x0, hr, box.x1, hr));
      if (draws(lines.left)) items.push_back(rule(*lines.left, box.x0, 0, box.x0, hr));
      if (draws(lines.right)) items.push_back(rule(*lines.right, box.x1, 0, box.x1, hr));

      const float mark_h = continues ? hr : m;
      const auto size = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
      items.push_back(Placed{page::Cell{table_path, story, {fin(box.x0), 0, size(w), size(mark_h)}, static_cast<uint32_t>(r),
                                        static_cast<uint32_t>(i), continues}});
    }
  }
  // Shapings kept from measuring that no cell took (nested tables'
  // paragraphs are taken within this table's layout).
  if (depth <= 1 && ctx.cache != nullptr) {
    ctx.cache->shaped.clear();
    ctx.cache->broken.clear();
  }
  return out;
}

}  // namespace brivel::layout::table
