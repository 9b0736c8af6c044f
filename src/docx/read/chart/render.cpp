// A chart part drawn as graphic items: the chart area, the title, the
// legend, then the plot: pie and doughnut slices here, everything with
// axes through `cartesian`.

#include "docx/read/chart/chart.h"

#include "docx/read/drawing_color.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brivel::docx::read::chart {

namespace {

constexpr Rgb TEXT_COLOUR{0x59, 0x59, 0x59};
constexpr Rgb WHITE{0xFF, 0xFF, 0xFF};
constexpr float INSET = 6;
constexpr float TITLE_SIZE = 14;
// 1.3 times TITLE_SIZE, the same line height the legend and the data labels use: 1.3 × 14 = 18.2.
constexpr float TITLE_BOX = 18.2f;
// The title's box plus one INSET of space below it: 18.2 + 6. Change it together with TITLE_SIZE
// and TITLE_BOX, since none of the three is computed from another.
constexpr float TITLE_TAKES = 24.2f;
constexpr float SWATCH = 7;
// Measured from the swatch's left edge, not its right, so the gap before the text is 11 - 7 = 4.
constexpr float SWATCH_TEXT = 11;
constexpr float ENTRY_GAP = 10;
constexpr size_t MAX_LEGEND_ROWS = 3;
constexpr size_t MAX_ARC_PIECES = 16;

doc::item::Shape rectangle(Rect r, std::optional<Rgb> fill, std::optional<Rgb> stroke, float stroke_width) {
  doc::item::Shape s;
  s.rect = {r.x, r.y, r.w, r.h};
  s.kind = doc::ShapeKind::Rectangle;
  s.fill = fill;
  s.stroke = stroke;
  s.stroke_width = stroke_width;
  return s;
}

// `x` is the swatch's left edge and `y` the top of the row; the swatch is centred in the row
// height `rh`.
void legend_entry(std::vector<GraphicItem>& items, const LegendEntry& e, float x, float y, float rh, float text_w,
                  float fs) {
  items.emplace_back(rectangle({x, y + (rh - SWATCH) / 2, SWATCH, SWATCH}, e.second, std::nullopt, 0));
  text(items, {x + SWATCH_TEXT, y, text_w, rh}, e.first, fs, doc::TextAlign::Left, false);
}

// The legend at the side or at the top or bottom; shrinks the plot by the
// room it takes.
void draw_legend(std::vector<GraphicItem>& items, const Chart& chart, Rect& plot) {
  std::vector<LegendEntry> entries = chart.legend_entries();
  if (entries.empty()) return;
  const float fs = chart.font_size;
  entries = legend(std::move(entries), plot.w, fs);
  const float rh = 1.3f * fs;
  if (chart.legend_pos == 0 || chart.legend_pos == 1) {
    // Rows that fit beside the plot: at size 10 a row is 13 high, so a plot 100 high takes 7 and
    // later entries are left out. The cap at 1e9 keeps the cast to size_t in range, and a NaN
    // fails `fit > 0` and gives no rows.
    const float fit = std::floor(plot.h / rh);
    const size_t n = fit > 0 ? std::min(entries.size(), static_cast<size_t>(std::min(fit, 1e9f))) : 0;
    // Leaves before the plot is touched, so a legend that is not drawn takes no room.
    if (n == 0) return;
    float mw = 0;
    for (size_t i = 0; i < n; ++i) mw = std::max(mw, text_w(entries[i].first, fs));
    const float lw = mw + SWATCH_TEXT;
    // Position 1 puts the legend at the left edge, 0 at the right; below, 2 is the top and any
    // other value the bottom.
    const float lx = chart.legend_pos == 1 ? plot.x : plot.x + plot.w - lw;
    const float y0 = plot.y + std::max((plot.h - static_cast<float>(n) * rh) / 2, 0.0f);
    for (size_t i = 0; i < n; ++i)
      legend_entry(items, entries[i], lx, y0 + static_cast<float>(i) * rh, rh, mw + 2, fs);
    // Done after the entries are placed, as their positions come from the full plot. A legend on
    // the right only narrows the plot; one on the left also moves its start.
    plot.w = std::max(plot.w - (lw + INSET), 1.0f);
    if (chart.legend_pos == 1) plot.x += lw + INSET;
    return;
  }
  // Rows may take up to half the plot's height, but at least one and at most MAX_LEGEND_ROWS are
  // allowed. At size 10, a plot 40 high gives floor(20 / 13) = 1 row, and one 100 high gives 3.
  const size_t max_rows =
      std::min(std::max(static_cast<size_t>(std::max(std::floor(0.5f * plot.h / rh), 0.0f)), size_t{1}),
               MAX_LEGEND_ROWS);
  struct Row {
    size_t first = 0;
    size_t end = 0;
    float width = 0;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < entries.size(); ++i) {
    const float ew = text_w(entries[i].first, fs) + SWATCH_TEXT;
    // Only a row that already has an entry is tested for width, so an entry wider than the plot
    // still gets a row of its own.
    if (!rows.empty() && rows.back().end > rows.back().first && rows.back().width + ENTRY_GAP + ew <= plot.w) {
      rows.back().width += ENTRY_GAP + ew;
      rows.back().end = i + 1;
      continue;
    }
    // The first entry that needs one row too many ends the legend; the entries after it are left
    // out too, even if they are short.
    if (rows.size() == max_rows) break;
    rows.push_back({i, i + 1, ew});
  }
  const float band_rows = static_cast<float>(rows.size()) * rh;
  const float first_y = chart.legend_pos == 2 ? plot.y : plot.y + plot.h - band_rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    const float yr = first_y + static_cast<float>(r) * rh;
    float content = 0;
    for (size_t i = rows[r].first; i < rows[r].end; ++i)
      content += SWATCH_TEXT + text_w(entries[i].first, fs) + (i > rows[r].first ? ENTRY_GAP : 0);
    // The row is centred in the plot; one that is too wide starts at the plot's left edge instead
    // of before it.
    float x = plot.x + std::max((plot.w - content) / 2, 0.0f);
    for (size_t i = rows[r].first; i < rows[r].end; ++i) {
      const float tw = text_w(entries[i].first, fs);
      legend_entry(items, entries[i], x, yr, rh, tw + 2, fs);
      x += SWATCH_TEXT + tw + ENTRY_GAP;
    }
  }
  const float band = band_rows + INSET;
  if (chart.legend_pos == 2) plot.y += band;
  plot.h = std::max(plot.h - band, 1.0f);
}

// Angle 0 is at the top and angles grow clockwise, because y grows downwards: a quarter turn gives
// (cx + d, cy).
std::pair<double, double> on_circle(double cx, double cy, double d, double a) {
  return {cx + d * std::sin(a), cy - d * std::cos(a)};
}

// Draws the first series only, so the chart must have at least one. Slices are added in point
// order, each starting where the last one ended, and the labels are gathered on the way and added
// after all slices.
void draw_round(std::vector<GraphicItem>& items, const Chart& chart, Rect plot) {
  const Series& first = chart.series.front();
  const std::vector<double> weights = pie(first);
  double total = 0;
  for (double w : weights) total += w;
  // With no positive, finite total there are no shares to divide by, so nothing is drawn.
  if (!std::isfinite(total) || !(total > 0)) return;
  const double r = std::min(plot.w, plot.h) * 0.5 - 2;
  if (r < 1) return;
  const double cx = plot.x + plot.w / 2.0, cy = plot.y + plot.h / 2.0;
  const double hr = chart.kind == Kind::Doughnut ? r * chart.hole : 0;
  // Labels sit in the middle of a doughnut's ring, or at 0.65 of a pie's radius. With r = 100 and
  // a hole of 0.5, the ring runs from 50 to 100 and its labels sit at 75.
  const double lr = hr > 0 ? (r + hr) / 2 : 0.65 * r;
  double a0 = chart.first_slice_angle * std::numbers::pi / 180;
  std::vector<DataLabel> labels;
  const auto pt = [](std::pair<double, double> p) {
    return std::pair<float, float>(static_cast<float>(p.first), static_cast<float>(p.second));
  };
  for (size_t i = 0; i < weights.size(); ++i) {
    // A skipped point takes no angle, but `i` still counts it, so the other points keep their own
    // colours and labels.
    if (!(weights[i] > 0)) continue;
    // A slice's share of the full turn: weights 1 and 3 give a quarter turn, then three quarters.
    const double a1 = a0 + weights[i] / total * 2 * std::numbers::pi;
    std::vector<doc::PathSeg> segs;
    // A ring slice is one outline: the outer arc forwards, a line in to the hole, then the inner
    // arc backwards to the starting angle, where closing the path draws the last side.
    if (hr > 0) {
      const auto [sx, sy] = pt(on_circle(cx, cy, r, a0));
      segs.push_back(doc::PathSeg::move(sx, sy));
      arc(segs, cx, cy, r, a0, a1);
      const auto [ix, iy] = pt(on_circle(cx, cy, hr, a1));
      segs.push_back(doc::PathSeg::line(ix, iy));
      arc(segs, cx, cy, hr, a1, a0);
    } else {
      segs.push_back(doc::PathSeg::move(static_cast<float>(cx), static_cast<float>(cy)));
      const auto [sx, sy] = pt(on_circle(cx, cy, r, a0));
      segs.push_back(doc::PathSeg::line(sx, sy));
      arc(segs, cx, cy, r, a0, a1);
    }
    segs.push_back(doc::PathSeg::close());
    fill(items, std::move(segs), chart.point_colour(0, i));
    if (auto t = label_of(first, i)) {
      const auto [lx, ly] = pt(on_circle(cx, cy, lr, (a0 + a1) / 2));
      labels.push_back({std::move(*t), lx, ly, true});
    }
    a0 = a1;
  }
  draw_data_labels(items, labels, chart.font_size, false);
}

}  // namespace

void text(std::vector<GraphicItem>& items, Rect rect, std::string_view s, float size, doc::TextAlign align,
          bool bold) {
  doc::item::Text t;
  t.rect = {rect.x, rect.y, rect.w, rect.h};
  t.text = std::string(s);
  t.size = size;
  t.color = TEXT_COLOUR;
  t.bold = bold;
  t.align = align;
  items.emplace_back(std::move(t));
}

void fill(std::vector<GraphicItem>& items, std::vector<doc::PathSeg> segs, Rgb colour) {
  if (segs.empty()) return;
  doc::item::Path p;
  p.segs = std::move(segs);
  p.fill = colour;
  items.emplace_back(std::move(p));
}

// Appends only curves, so the path must already stand at the point for `a0`. The sweep is cut into
// equal pieces of at most a quarter turn, as long as MAX_ARC_PIECES allows: 2 radians become two
// pieces of 1. An `a1` below `a0` runs the arc backwards.
void arc(std::vector<doc::PathSeg>& segs, double cx, double cy, double r, double a0, double a1) {
  const double sweep = std::fabs(a1 - a0);
  const double pieces = std::ceil(sweep / (std::numbers::pi / 2));
  // Also bounds a sweep that is not a number.
  const size_t n = pieces >= 1 ? static_cast<size_t>(std::min(pieces, static_cast<double>(MAX_ARC_PIECES))) : 1;
  const double step = (a1 - a0) / static_cast<double>(n);
  // The distance from an end point to its control point along the tangent, about 0.552 × r for a
  // quarter turn. It takes the sign of `step`, which turns the control points round for a backward
  // arc.
  const double k = 4.0 / 3.0 * std::tan(step / 4) * r;
  const auto at = [&](double t) { return on_circle(cx, cy, r, t); };
  for (size_t j = 0; j < n; ++j) {
    const double t0 = a0 + static_cast<double>(j) * step;
    const double t1 = t0 + step;
    const auto [x0, y0] = at(t0);
    const auto [x1, y1] = at(t1);
    segs.push_back(doc::PathSeg::cubic(
        static_cast<float>(x0 + k * std::cos(t0)), static_cast<float>(y0 + k * std::sin(t0)),
        static_cast<float>(x1 - k * std::cos(t1)), static_cast<float>(y1 - k * std::sin(t1)), static_cast<float>(x1),
        static_cast<float>(y1)));
  }
}

// A centred label has its middle on its point, whatever `horizontal` says. Otherwise the label
// starts 2 to the right of the point when `horizontal` is set, or stands on top of it.
void draw_data_labels(std::vector<GraphicItem>& items, std::span<const DataLabel> labels, float size,
                      bool horizontal) {
  for (const DataLabel& l : labels) {
    const float lw = text_w(l.text, size) + 4;
    const float lh = 1.3f * size;
    doc::item::Text t;
    t.text = l.text;
    t.size = size;
    if (l.centred) {
      t.rect = {l.x - lw / 2, l.y - lh / 2, lw, lh};
      t.color = WHITE;
      t.align = doc::TextAlign::Center;
    } else if (horizontal) {
      t.rect = {l.x + 2, l.y - lh / 2, lw, lh};
      t.color = TEXT_COLOUR;
      t.align = doc::TextAlign::Left;
    } else {
      t.rect = {l.x - lw / 2, l.y - lh, lw, lh};
      t.color = TEXT_COLOUR;
      t.align = doc::TextAlign::Center;
    }
    items.emplace_back(std::move(t));
  }
}

// Returns an empty list for a size that is not positive and finite, or for a chart that does not
// parse. The title and then the legend each cut their room from `plot`, so both must come before
// the plot itself is drawn.
std::vector<GraphicItem> chart_items(const El& root, std::span<const Rgb> theme, float w, float h) {
  std::vector<GraphicItem> items;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return items;
  const std::optional<Chart> parsed = Chart::parse(root, theme);
  if (!parsed) return items;
  const Chart& chart = *parsed;

  if (const El* sp = root.child("c:spPr")) {
    std::optional<Rgb> fill_c;
    // An explicit a:noFill leaves the area unfilled, while a fill that gives no colour falls back
    // to white.
    if (!sp->child("a:noFill")) fill_c = drawing_color::fill_colour(*sp, theme).value_or(WHITE);
    std::optional<Rgb> stroke;
    float width = 0.75f;
    if (const El* ln = sp->child("a:ln")) {
      stroke = drawing_color::fill_colour(*ln, theme);
      if (const auto wt = ln->attr("w"))
        if (const auto pt = units::measure(*wt, 12'700.0f)) width = *pt;
      // A missing or unreadable width keeps the default 0.75. The outline itself is drawn only
      // when a:ln gives a colour.
      width = std::clamp(width, 0.0f, 20.0f);
    }
    if (fill_c || stroke) items.emplace_back(rectangle({0, 0, w, h}, fill_c, stroke, width));
  } else {
    items.emplace_back(rectangle({0, 0, w, h}, WHITE, std::nullopt, 0.75f));
  }

  // A chart of 200 × 150 leaves a plot of 188 × 138; a title then moves its top to 30.2 and cuts
  // its height to 113.8. The lower bound of 1 keeps the sizes positive in a tiny chart.
  Rect plot{INSET, INSET, std::max(w - 2 * INSET, 1.0f), std::max(h - 2 * INSET, 1.0f)};
  if (chart.title) {
    text(items, {INSET, INSET, plot.w, TITLE_BOX}, *chart.title, TITLE_SIZE, doc::TextAlign::Center, true);
    plot.y += TITLE_TAKES;
    plot.h = std::max(plot.h - TITLE_TAKES, 1.0f);
  }
  if (chart.legend_pos != NO_LEGEND) draw_legend(items, chart, plot);

  if (chart.kind == Kind::Pie || chart.kind == Kind::Doughnut)
    draw_round(items, chart, plot);
  else
    cartesian(items, chart, plot);
  return items;
}

}  // namespace brivel::docx::read::chart
