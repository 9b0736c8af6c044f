#include "layout/table/column_widths.h"

#include "layout/page/layout_cache.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace brivel::layout::table {
namespace {

// Paragraphs are measured unbroken: wider than any page.
constexpr float MEASURE_WIDTH = 100000;
// The standalone measurement lays paragraphs out at 220 inches.
constexpr float STANDALONE_WIDTH = 15840;
// What a cell holds at least in the standalone measurement.
constexpr float STANDALONE_CELL = 12;
// Tables nested deeper than this are measured as empty.
constexpr uint64_t MAX_MEASURED_DEPTH = 7;
// Below this, sums count as equal.
constexpr float TOLERANCE = 0.01f;

float clamp_finite(float x, float lo, float hi) { return std::isfinite(x) ? std::clamp(x, lo, hi) : 0.0f; }

// Raises `into` to at least `by`, element by element.
void raise(ColumnMeasure& into, const ColumnMeasure& by) {
  into.min = std::max(into.min, by.min);
  into.max = std::max(into.max, by.max);
}

// A cell margin side: the cell's own, else the default.
float side(const doc::Cell& cell, size_t index, float fallback) {
  if (cell.props.margins && (*cell.props.margins)[index]) return *(*cell.props.margins)[index];
  return fallback;
}

// The sum of the indents line layout gave the paragraph, negative ones
// counting as none.
float indents(const para::ParaLayout& laid) {
  return std::max(laid.para->indent_first, 0.0f) + std::max(laid.para->indent_left, 0.0f) +
         std::max(laid.para->indent_right, 0.0f);
}

// The label a list paragraph shows while measured: its level's own text,
// numbered by no counter, so that measuring moves no list on.
std::optional<std::pair<std::string, doc::Level>> measuring_label(const doc::Document& document,
                                                                  const doc::Paragraph& para,
                                                                  page::Ctx* ctx = nullptr) {
  std::optional<doc::NumRef> numbering = para.props->numbering;
  if (!numbering)
    numbering = ctx != nullptr ? ctx->resolve_para(para.props).numbering
                               : document.styles->resolve_para_in(para.props, nullptr).numbering;
  if (!numbering || numbering->num == 0) return std::nullopt;
  const doc::Level* level = document.numbering.level(numbering->num, numbering->level);
  if (level == nullptr) return std::nullopt;
  return std::pair{level->text, *level};
}

// A paragraph laid out unbroken: the longest unbreakable run and the widest
// line, indents included.
ColumnMeasure paragraph_measure(const para::ParaLayout& laid) {
  float longest = 0, widest = 0, run = 0, line = 0, space = 0;
  for (const para::Cluster& cluster : laid.clusters) {
    const float advance = clamp_finite(cluster.width, 0, MEASURE_WIDTH);
    switch (cluster.kind) {
      case para::ClusterKind::Space:
        longest = std::max(longest, run);
        run = 0;
        // Trailing spaces take no room: they count once text follows.
        space += advance;
        break;
      case para::ClusterKind::LineBreak:
      case para::ClusterKind::PageBreak:
      case para::ClusterKind::ColumnBreak:
        widest = std::max(widest, line);
        longest = std::max(longest, run);
        line = run = space = 0;
        break;
      default:
        run += advance;
        line += space + advance;
        space = 0;
        if (cluster.brk) {
          longest = std::max(longest, run);
          run = 0;
        }
        break;
    }
  }
  longest = std::max(longest, run);
  widest = std::max(widest, line);
  const float extra = indents(laid);
  return {longest + extra, widest + extra};
}

std::pair<float, float> measure_pair(const para::ParaLayout& laid) {
  const ColumnMeasure m = paragraph_measure(laid);
  return {m.min, m.max};
}

// A cell spanning several columns, kept until every single column is known.
struct Spanning {
  uint64_t start = 0;
  uint64_t span = 1;
  ColumnMeasure measure;
};

// Spreads what each spanning cell needs beyond its columns evenly over
// them; `keep_order` keeps every maximum at least its minimum.
void spread(std::vector<ColumnMeasure>& columns, const std::vector<Spanning>& spanning, bool keep_order) {
  for (const Spanning& s : spanning) {
    const uint64_t end = std::min<uint64_t>(s.start + s.span, columns.size());
    if (s.start >= end) continue;
    ColumnMeasure sum;
    for (uint64_t c = s.start; c < end; ++c) {
      sum.min += columns[c].min;
      sum.max += columns[c].max;
    }
    const float count = static_cast<float>(end - s.start);
    const float extra_min = std::max(s.measure.min - sum.min, 0.0f);
    const float extra_max = std::max(s.measure.max - sum.max, 0.0f);
    for (uint64_t c = s.start; c < end; ++c) {
      columns[c].min += extra_min / count;
      columns[c].max += extra_max / count;
      if (keep_order) columns[c].max = std::max(columns[c].max, columns[c].min);
    }
  }
}

// The preferred width of a nested table for measuring: its `width` when
// set (the grid's sum when that is not finite), the grid's sum when only a
// percentage or a cell's preferred width is set, else 0.
float nested_preferred(const doc::Table& nested) {
  auto grid_sum = [&] {
    float sum = 0;
    for (float w : nested.grid) {
      if (std::isfinite(w)) sum += std::max(w, 0.0f);
    }
    return sum;
  };
  float q = 0;
  if (nested.props.width) {
    q = std::isfinite(*nested.props.width) ? *nested.props.width : grid_sum();
  } else {
    bool cells = nested.props.width_pct.has_value();
    for (const doc::Row& row : nested.rows) {
      for (const doc::Cell& cell : row.cells) cells = cells || cell.props.width || cell.props.width_pct;
    }
    if (cells) q = grid_sum();
  }
  return clamp_finite(q, 0, MEASURE_WIDTH);
}

// Some preferred width is set on the table or one of its cells.
bool has_preferred(const doc::Table& table) {
  if (table.props.width || table.props.width_pct) return true;
  for (const doc::Row& row : table.rows) {
    for (const doc::Cell& cell : row.cells) {
      if (cell.props.width || cell.props.width_pct) return true;
    }
  }
  return false;
}

float sum_of(const std::vector<float>& widths) {
  float sum = 0;
  for (float w : widths) sum += w;
  return sum;
}

void scale(std::vector<float>& widths, float factor) {
  for (float& w : widths) w *= factor;
}

// The text layers of the cell at `place`, when the table has a style.
std::optional<CellText> text_of(const doc::Table& table, const doc::TableStyleProps* style, const CellPlace& place) {
  if (style == nullptr) return std::nullopt;
  return cell_text(*style, region_flags(table.props.look, style, place));
}

// The widths fitted to content: between minima and maxima by the same
// share, each at least 4 pt.
void fit_to_content(std::vector<float>& widths, const std::vector<ColumnMeasure>& measures, float available) {
  float total = 0, least = 0;
  for (const ColumnMeasure& m : measures) {
    total += std::max(m.max, m.min);
    least += m.min;
  }
  float t = 0;
  if (available >= total) t = 1;
  else if (least >= available || total - least < TOLERANCE) t = 0;
  else t = (available - least) / (total - least);
  for (size_t c = 0; c < widths.size(); ++c) {
    const ColumnMeasure& m = measures[c];
    widths[c] = std::max(m.min + (std::max(m.max, m.min) - m.min) * t, MIN_COLUMN_WIDTH);
  }
}

// Preferred widths stand; only columns narrower than their content widen,
// at the cost of the others' room beyond their own content.
void widen_to_minima(std::vector<float>& widths, const std::vector<ColumnMeasure>& measures) {
  float shortfall = 0;
  for (size_t c = 0; c < widths.size(); ++c) shortfall += std::max(measures[c].min - widths[c], 0.0f);
  if (!(shortfall >= TOLERANCE)) return;
  float slack = 0;
  for (size_t c = 0; c < widths.size(); ++c) slack += std::max(widths[c] - measures[c].min, 0.0f);
  const float k = std::min(shortfall / std::max(slack, TOLERANCE), 1.0f);
  for (size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] < measures[c].min) widths[c] = measures[c].min;
    else widths[c] -= (widths[c] - measures[c].min) * k;
  }
}

}  // namespace

uint64_t first_column(const doc::Row& row) {
  return std::min<uint64_t>(row.props.grid_before.value_or(0), doc::MAX_GRID_COLS);
}

uint64_t column_count(const doc::Table& table) {
  uint64_t widest = table.grid.size();
  for (const doc::Row& row : table.rows) {
    uint64_t w = first_column(row) + std::min<uint64_t>(row.props.grid_after.value_or(0), doc::MAX_GRID_COLS);
    for (const doc::Cell& cell : row.cells) w += cell.span();
    widest = std::max(widest, w);
  }
  return std::max<uint64_t>(widest, 1);
}

std::pair<float, float> default_side_margins(const doc::Table& table, const doc::TableStyleProps* style) {
  auto margin = [&](size_t index) {
    if (table.props.cell_margins && (*table.props.cell_margins)[index]) return *(*table.props.cell_margins)[index];
    if (style != nullptr && style->parts.cell_margins && (*style->parts.cell_margins)[index])
      return *(*style->parts.cell_margins)[index];
    return DEFAULT_SIDE_MARGIN;
  };
  return {margin(1), margin(3)};
}

std::optional<std::vector<ColumnMeasure>> column_content(page::Ctx& ctx, const doc::Table& table,
                                                         const doc::TableStyleProps* style, uint64_t depth,
                                                         CellTexts* texts) {
  const doc::Document& document = *ctx.document;
  const uint64_t ncols = column_count(table);
  const auto [default_left, default_right] = default_side_margins(table, style);
  std::vector<ColumnMeasure> columns(ncols);
  std::vector<Spanning> spanning;
  // The text layers of each region combination, made once per table.
  CellTexts own_texts;
  CellTexts& region_texts = texts != nullptr ? *texts : own_texts;
  const auto text_of_cell = [&](size_t r, uint64_t start, uint64_t span) -> const CellText* {
    if (style == nullptr) return nullptr;
    const RegionFlags flags = region_flags(table.props.look, style, {r, table.rows.size(), start, span, ncols});
    return &cell_text_in(region_texts, ctx.cache, document.styles, *table.props.style, *style, flags);
  };
  // The cells' own paragraphs are all shaped first and then measured (see
  // `Ctx::shape_ahead`), with their labels worked out once for both.
  std::vector<std::optional<std::pair<std::string, doc::Level>>> labels;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    uint64_t col = first_column(table.rows[r]);
    for (const doc::Cell& cell : table.rows[r].cells) {
      const uint64_t span = cell.span();
      const uint64_t start = col;
      col += span;
      if (cell.props.vmerge == doc::VMerge::Continue) continue;
      const CellText* text = text_of_cell(r, start, span);
      for (const auto& block : cell.blocks) {
        if (const doc::Paragraph* para = block->para()) {
          labels.push_back(measuring_label(document, *para, &ctx));
          ctx.shape_ahead(*para, MEASURE_WIDTH, text, labels.back());
        }
      }
    }
  }
  size_t next_label = 0;
  bool any = false;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    uint64_t col = first_column(table.rows[r]);
    for (const doc::Cell& cell : table.rows[r].cells) {
      const uint64_t span = cell.span();
      const uint64_t start = col;
      col += span;
      if (cell.props.vmerge == doc::VMerge::Continue) continue;
      const CellText* text = text_of_cell(r, start, span);
      ColumnMeasure content;
      for (const auto& block : cell.blocks) {
        if (const doc::Paragraph* para = block->para()) {
          // Only the widths are kept: the cell is laid out again in its
          // column, and a whole layout kept for each measure would double
          // what a table's cells hold in the cache.
          const auto [min, max] =
              ctx.para_measured(*para, MEASURE_WIDTH, text, std::move(labels[next_label++]), &measure_pair);
          raise(content, ColumnMeasure{min, max});
        } else if (const doc::Table* nested = block->table()) {
          if (depth > MAX_MEASURED_DEPTH) continue;
          const float q = nested_preferred(*nested);
          ColumnMeasure pair{q, q};
          if (!(q > 0 && nested->props.fixed)) {
            const auto nested_style = table_style_of(document, *nested);
            ColumnMeasure sums;
            if (auto inner = column_content(ctx, *nested, nested_style ? &*nested_style : nullptr, depth + 1)) {
              for (const ColumnMeasure& m : *inner) {
                sums.min += m.min;
                sums.max += m.max;
              }
            }
            raise(pair, sums);
          }
          raise(content, pair);
        }
      }
      if (content.max > 0) any = true;
      const float margins = side(cell, 1, default_left) + side(cell, 3, default_right);
      const ColumnMeasure measure{content.min + margins, content.max + margins};
      if (span == 1) raise(columns[start], measure);
      else spanning.push_back({start, span, measure});
    }
  }
  if (!any) return std::nullopt;
  spread(columns, spanning, false);
  return columns;
}

ColumnWidths column_widths(page::Ctx& ctx, const doc::Table& table, float available,
                           const doc::TableStyleProps* style, uint64_t depth, CellTexts* texts) {
  const uint64_t ncols = column_count(table);
  std::vector<float> widths(ncols);
  if (table.grid.size() == ncols) {
    for (size_t c = 0; c < ncols; ++c) {
      const float g = table.grid[c];
      widths[c] = std::isfinite(g) ? std::max(g, MIN_COLUMN_WIDTH) : FALLBACK_COLUMN_WIDTH;
    }
  } else {
    // Some row needs more columns than the grid lists: the grid says
    // nothing reliable about any of them.
    std::fill(widths.begin(), widths.end(), available / static_cast<float>(ncols));
  }
  float s = sum_of(widths);

  // A preferred width that is not a finite number is no preference: it
  // would make every column infinite, and the guard below NaN.
  std::optional<float> preferred;
  if (table.props.width_pct && *table.props.width_pct > 0) {
    preferred = std::min(*table.props.width_pct / 100.0f, 1.0f) * available;
  } else if (table.props.width && *table.props.width > 0) {
    preferred = *table.props.width;
  }
  if (preferred && std::isfinite(*preferred)) {
    scale(widths, *preferred / std::max(s, 1.0f));
    s = *preferred;
  }
  if (!table.props.fixed && s > 1.5f * available) {
    scale(widths, available / std::max(s, 1.0f));
    s = available;
  }

  if (!table.props.fixed) {
    // Measuring lays paragraphs out once more; the equations it numbers
    // must not count twice.
    const uint32_t equations = ctx.equation_number;
    const auto measures = column_content(ctx, table, style, depth, texts);
    ctx.equation_number = equations;
    if (measures) {
      if (std::isfinite(available) && measures->size() == ncols) {
        if (!has_preferred(table)) fit_to_content(widths, *measures, available);
        else widen_to_minima(widths, *measures);
      }
      // The cap uses the width from before measuring, so content never
      // makes a table wider than it was asked to be or than the room.
      const float limit = std::isnan(s) ? available : std::max(s, available);
      const float sum = sum_of(widths);
      if (sum > limit) scale(widths, limit / sum);
    }
  }

  ColumnWidths out;
  out.edges.reserve(ncols + 1);
  out.edges.push_back(0);
  for (float w : widths) {
    out.width += w;
    out.edges.push_back(out.width);
  }
  out.widths = std::move(widths);
  return out;
}

namespace {

// The standalone measurement of one table, with its paragraph budget.
class Standalone {
 public:
  explicit Standalone(const doc::Document& document) : m_document(document) {}

  std::vector<ColumnMeasure> measure(const doc::Table& table);

 private:
  ColumnMeasure paragraph(const doc::Paragraph& para, const CellText* text);

  const doc::Document& m_document;
  uint64_t m_laid_out = 0;
  bool m_spent = false;
};

bool ends_run(para::ClusterKind kind) {
  return kind == para::ClusterKind::Space || kind == para::ClusterKind::Tab ||
         kind == para::ClusterKind::LineBreak || kind == para::ClusterKind::PageBreak ||
         kind == para::ClusterKind::ColumnBreak;
}

// Clusters that end no line's extent: spaces, breaks and zero-width marks.
bool blank(para::ClusterKind kind) {
  return kind == para::ClusterKind::Space || kind == para::ClusterKind::LineBreak ||
         kind == para::ClusterKind::PageBreak || kind == para::ClusterKind::ColumnBreak ||
         kind == para::ClusterKind::Invisible;
}

// The laid-out extent of a line: from the leftmost edge of its clusters to
// the rightmost edge of one that shows something, plus its hyphen.
float line_extent(const para::ParaLayout& laid, const para::Line& line) {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
  const std::vector<para::VisCl>& vis = line.sides().vis;
  const para::LineXs xs = laid.xs(line);
  for (uint64_t c = line.cl_start; c < line.cl_end && c < laid.clusters.size(); ++c) {
    const uint64_t i = c - line.cl_start;
    float x0 = 0, x1 = 0;
    if (!vis.empty()) {
      if (i >= vis.size()) break;
      x0 = vis[i].x;
      x1 = vis[i].x + vis[i].w;
    } else {
      if (i + 1 >= xs.size()) break;
      x0 = xs[i];
      x1 = xs[i + 1];
    }
    left = std::min({left, x0, x1});
    if (!blank(laid.clusters[c].kind)) right = std::max({right, x0, x1});
  }
  const float extra = line.sides().hyphen ? line.sides().hyphen->advance : 0.0f;
  if (!(right > left)) return extra;
  return right - left + extra;
}

ColumnMeasure Standalone::paragraph(const doc::Paragraph& para, const CellText* text) {
  para::ParaEnv env;
  env.doc = &m_document;
  env.width = STANDALONE_WIDTH;
  env.table_style = text != nullptr ? &text->layers : nullptr;
  env.label = measuring_label(m_document, para);
  const para::ParaLayout laid = para::layout_para(para, env);
  float longest = 0, run = 0;
  for (const para::Cluster& cluster : laid.clusters) {
    if (ends_run(cluster.kind)) {
      longest = std::max(longest, run);
      run = 0;
      continue;
    }
    if (cluster.kind == para::ClusterKind::Invisible) continue;
    run += cluster.width;
    if (cluster.brk) {
      longest = std::max(longest, run);
      run = 0;
    }
  }
  longest = std::max(longest, run);
  float widest = 0;
  for (const para::Line& line : laid.lines) widest = std::max(widest, line_extent(laid, line));
  float least = std::isfinite(longest) ? longest : 0.0f;
  float most = std::isfinite(widest) ? std::max(widest, least) : least;
  const float extra = indents(laid);
  return {least + extra, most + extra};
}

std::vector<ColumnMeasure> Standalone::measure(const doc::Table& table) {
  const std::optional<doc::TableStyleProps> style = table_style_of(m_document, table);
  const doc::TableStyleProps* styled = style ? &*style : nullptr;
  const uint64_t ncols = std::min(column_count(table), MAX_MEASURED_COLUMNS);
  const auto [default_left, default_right] = default_side_margins(table, styled);
  std::vector<ColumnMeasure> columns(ncols);
  std::vector<Spanning> spanning;
  for (size_t r = 0; r < table.rows.size() && !m_spent; ++r) {
    uint64_t col = first_column(table.rows[r]);
    for (const doc::Cell& cell : table.rows[r].cells) {
      const uint64_t span = cell.span();
      const uint64_t start = col;
      col += span;
      if (start >= ncols) break;
      ColumnMeasure content{STANDALONE_CELL, STANDALONE_CELL};
      const bool vertical = cell.props.text_direction != doc::TextDirection::Horizontal;
      if (cell.props.vmerge != doc::VMerge::Continue && !vertical) {
        const auto text = text_of(table, styled, {r, table.rows.size(), start, span, ncols});
        for (const auto& block : cell.blocks) {
          if (const doc::Paragraph* para = block->para()) {
            if (m_laid_out >= MAX_MEASURED_PARAGRAPHS) {
              m_spent = true;
              break;
            }
            ++m_laid_out;
            raise(content, paragraph(*para, text ? &*text : nullptr));
          } else if (const doc::Table* nested = block->table()) {
            float g = 0;
            for (float w : nested->grid) {
              if (std::isfinite(w)) g += std::clamp(w, 0.0f, MAX_AUTOFIT_WIDTH);
            }
            raise(content, {g, g});
          }
        }
        if (m_spent) break;
      }
      const float margins =
          std::max(side(cell, 1, default_left), 0.0f) + std::max(side(cell, 3, default_right), 0.0f);
      const ColumnMeasure measure{std::min(content.min + margins, MAX_AUTOFIT_WIDTH),
                                  std::min(content.max + margins, MAX_AUTOFIT_WIDTH)};
      if (span == 1) raise(columns[start], measure);
      else spanning.push_back({start, span, measure});
    }
  }
  spread(columns, spanning, true);
  const float floor = std::max(default_right, 0.0f) + std::max(default_left, 0.0f) + STANDALONE_CELL;
  for (ColumnMeasure& m : columns) {
    m.min = std::max(m.min, floor);
    m.max = std::max(m.max, m.min);
  }
  return columns;
}

}  // namespace

std::vector<ColumnMeasure> measure_table_columns(const doc::Document& document, const doc::Table& table) {
  return Standalone(document).measure(table);
}

std::vector<float> autofit_widths(std::span<const ColumnMeasure> columns, float available) {
  const float room = clamp_finite(available, 0, MAX_AUTOFIT_WIDTH);
  std::vector<float> least, most;
  least.reserve(columns.size());
  most.reserve(columns.size());
  float sum_least = 0, sum_most = 0;
  for (const ColumnMeasure& c : columns) {
    const float lo = clamp_finite(c.min, 0, MAX_AUTOFIT_WIDTH);
    const float hi = std::max(clamp_finite(c.max, 0, MAX_AUTOFIT_WIDTH), lo);
    least.push_back(lo);
    most.push_back(hi);
    sum_least += lo;
    sum_most += hi;
  }
  if (sum_most <= room) return most;
  if (sum_least >= room || sum_most <= sum_least) return least;
  const float t = (room - sum_least) / (sum_most - sum_least);
  std::vector<float> out(least.size());
  for (size_t c = 0; c < least.size(); ++c) out[c] = least[c] + (most[c] - least[c]) * t;
  return out;
}

}  // namespace brivel::layout::table
