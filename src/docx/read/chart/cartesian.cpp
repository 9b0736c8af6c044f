// The plot of every chart with axes: gridlines, then the series (bars,
// lines, areas or scatter points), the axis lines and plot border, the
// data labels, and the tick and category labels, in that drawing order.

#include "docx/read/chart/chart.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::read::chart {

namespace {

constexpr Rgb GRID{0xD9, 0xD9, 0xD9};
constexpr Rgb AXIS{0xBF, 0xBF, 0xBF};
constexpr Rgb BLACK{0, 0, 0};
constexpr float RULE_WIDTH = 0.75f;
// Both width and height of a scatter dot; half of it is subtracted to centre the dot on its point.
constexpr float MARKER = 6;
constexpr float LABEL_GAP = 2;

using doc::PathSeg;

float f(double v) { return static_cast<float>(v); }

void stroke(std::vector<GraphicItem>& items, std::vector<PathSeg> segs, Rgb colour, float width) {
  doc::item::Path p;
  p.segs = std::move(segs);
  p.stroke = colour;
  p.stroke_width = width;
  items.emplace_back(std::move(p));
}

void rule(std::vector<GraphicItem>& items, double x0, double y0, double x1, double y1, Rgb colour) {
  stroke(items, {PathSeg::move(f(x0), f(y0)), PathSeg::line(f(x1), f(y1))}, colour, RULE_WIDTH);
}

bool any_present(const Series& s) {
  return std::any_of(s.values.begin(), s.values.end(), [](const auto& v) { return v.has_value(); });
}

// Without a colour of its own a series takes one by index, wrapping round: with six entries the
// seventh series gets the first colour again.
Rgb line_colour(const Chart& chart, const Series& s, size_t index) {
  // The palette always has six entries, so black is never reached here.
  return s.colour ? *s.colour : chart.palette.empty() ? BLACK : chart.palette[index % chart.palette.size()];
}

// A stroke through the points, a gap (no point) starting a new subpath.
std::vector<PathSeg> polyline(std::span<const std::optional<std::pair<double, double>>> points) {
  std::vector<PathSeg> segs;
  bool drawing = false;
  for (const auto& p : points) {
    if (!p) {
      drawing = false;
      continue;
    }
    segs.push_back(drawing ? PathSeg::line(f(p->first), f(p->second)) : PathSeg::move(f(p->first), f(p->second)));
    drawing = true;
  }
  return segs;
}

// The plot area in double precision, with R and B its right and bottom edges. As y runs down,
// values are measured upwards from B. The drawing methods only collect data labels here; cartesian
// draws them once the series and axis lines are in place.
struct Plot {
  const Chart& chart;
  Frame frame;
  double X0, Y0, W, H, R, B;
  bool hbars;
  std::vector<DataLabel> labels;

  // The share of the axis range at `v`, clamped so that values beyond fixed limits stop at the
  // plot's edge: on a scale of 0 to 12, 3 gives 0.25 and 15 gives 1. It needs hi > lo, which
  // nice_scale ensures.
  double t(double v) const { return std::clamp((v - frame.lo) / (frame.hi - frame.lo), 0.0, 1.0); }

  void bars(std::vector<GraphicItem>& items) {
    const size_t n = chart.category_count;
    const bool stacked = chart.grouping != 0;
    // Bars side by side in one category; a stack counts as one.
    const double S = stacked ? 1.0 : static_cast<double>(std::max<size_t>(chart.series.size(), 1));
    const double o = stacked ? 0.0 : chart.overlap;
    // Width of the cluster, measured in bars. Three series with overlap 0.25 give E = 2.5, and a
    // gap of 1.5 makes D = 4. A band of 80 then has bars 20 wide and a lead of 15, the bars
    // starting at 15, 30 and 45 and the last ending at 65.
    const double E = S - o * (S - 1);
    const double D = E + chart.gap;
    const double band = (hbars ? H : W) / static_cast<double>(std::max<size_t>(n, 1));
    const double b = band / D;
    const double lead = (band - E * b) / 2;
    std::vector<double> pos(n, 0.0), neg(n, 0.0);
    for (size_t s = 0; s < chart.series.size(); ++s) {
      const Series& ser = chart.series[s];
      // A series without values draws nothing, but its slot stays empty rather than closing up,
      // since S and q count every series.
      if (!any_present(ser)) continue;
      double q = stacked ? 0 : static_cast<double>(s);
      // Horizontal charts run upwards from the bottom edge, so the order is turned round to put
      // the first series lowest in its band.
      if (hbars) q = std::max(S - 1 - q, 0.0);
      for (size_t k = 0; k < n && k < ser.values.size(); ++k) {
        if (!ser.values[k]) continue;
        const double v = *ser.values[k];
        double base = 0, end = v;
        if (stacked) {
          // Positive and negative values pile up separately from zero: 3, -2 and 4 give bars from
          // 0 to 3, 0 to -2 and 3 to 7.
          double& total = v >= 0 ? pos[k] : neg[k];
          base = total;
          end = base + v;
          total = end;
        }
        const double start = hbars ? B - static_cast<double>(k + 1) * band : X0 + static_cast<double>(k) * band;
        const double a = start + lead + q * b * (1 - o);
        double left, right, top, bottom;
        if (hbars) {
          // The ends are sorted because a negative value puts `end` on the other side of `base`.
          const double e0 = X0 + t(base) * W, e1 = X0 + t(end) * W;
          left = std::min(e0, e1), right = std::max(e0, e1), top = a, bottom = a + b;
        } else {
          const double y1 = B - t(end) * H, y0 = B - t(base) * H;
          top = std::min(y0, y1), bottom = std::max(y0, y1), left = a, right = a + b;
        }
        fill(items,
             {PathSeg::move(f(left), f(top)), PathSeg::line(f(right), f(top)), PathSeg::line(f(right), f(bottom)),
              PathSeg::line(f(left), f(bottom)), PathSeg::close()},
             chart.point_colour(s, k));
        if (auto text = label_of(ser, k)) {
          // `along` is the bar's middle across the categories and `at` the place on the value
          // axis. Stacked labels sit in the middle of their piece, others at the end away from the
          // base; horizontal bars swap the two coordinates.
          const double along = a + b / 2;
          double at;
          if (stacked)
            at = hbars ? (left + right) / 2 : (top + bottom) / 2;
          else if (v >= 0)
            at = hbars ? right : top;
          else
            at = hbars ? left : bottom;
          labels.push_back({std::move(*text), f(hbars ? at : along), f(hbars ? along : at), stacked});
        }
      }
    }
  }

  void lines(std::vector<GraphicItem>& items) {
    const size_t n = chart.category_count;
    std::vector<double> total(n, 0.0);
    std::vector<std::optional<std::pair<double, double>>> points;
    for (size_t s = 0; s < chart.series.size(); ++s) {
      const Series& ser = chart.series[s];
      if (!any_present(ser)) continue;
      // Resets the whole list for each series, so points missing here cannot keep positions from
      // the series before.
      points.assign(n, std::nullopt);
      for (size_t k = 0; k < n && k < ser.values.size(); ++k) {
        if (!ser.values[k]) continue;
        double v = *ser.values[k];
        // Stacked lines add to a running total by category. A missing value leaves the total
        // alone, so the next series builds on the last one that had a value.
        if (chart.grouping != 0) {
          v += total[k];
          total[k] = v;
        }
        points[k] = {frame.cat_x(k), frame.val(v)};
        if (auto text = label_of(ser, k)) labels.push_back({std::move(*text), f(points[k]->first), f(points[k]->second), false});
      }
      std::vector<PathSeg> segs = polyline(points);
      if (!segs.empty()) stroke(items, std::move(segs), line_colour(chart, ser, s), ser.line_width);
    }
  }

  void areas(std::vector<GraphicItem>& items) {
    const size_t n = chart.category_count;
    std::vector<double> base(n, 0.0), tops(n, 0.0);
    for (size_t s = 0; s < chart.series.size(); ++s) {
      const Series& ser = chart.series[s];
      if (!any_present(ser)) continue;
      // A missing value counts as 0, so the outline runs across all categories without the gaps a
      // line would have.
      for (size_t k = 0; k < n; ++k) tops[k] = base[k] + (k < ser.values.size() && ser.values[k] ? *ser.values[k] : 0.0);
      std::vector<PathSeg> segs;
      segs.reserve(2 * n + 1);
      // Needs at least one category, which cartesian ensures by returning early when there are
      // none. The outline follows the tops from left to right.
      segs.push_back(PathSeg::move(f(frame.cat_x(0)), f(frame.val(tops[0]))));
      for (size_t k = 1; k < n; ++k) segs.push_back(PathSeg::line(f(frame.cat_x(k)), f(frame.val(tops[k]))));
      // Returns along the base from right to left to close the shape. The test before the
      // decrement visits n - 1 down to 0 without trouble from the unsigned index.
      for (size_t k = n; k-- > 0;) segs.push_back(PathSeg::line(f(frame.cat_x(k)), f(frame.val(base[k]))));
      segs.push_back(PathSeg::close());
      fill(items, std::move(segs), line_colour(chart, ser, s));
      for (size_t k = 0; k < n; ++k)
        if (auto text = label_of(ser, k))
          labels.push_back({std::move(*text), f(frame.cat_x(k)), f(frame.val((tops[k] + base[k]) / 2)), true});
      // Stacked areas rest on the tops of the previous one; otherwise the base stays 0 for every
      // series.
      if (chart.grouping != 0) base = tops;
    }
  }

  void scatter(std::vector<GraphicItem>& items) {
    std::vector<std::optional<std::pair<double, double>>> points;
    for (size_t s = 0; s < chart.series.size(); ++s) {
      const Series& ser = chart.series[s];
      // X and Y are paired by index up to the shorter list, and a pair missing either number is a
      // gap.
      const size_t m = std::min(ser.xs.size(), ser.values.size());
      points.assign(m, std::nullopt);
      for (size_t i = 0; i < m; ++i) {
        if (!ser.xs[i] || !ser.values[i]) continue;
        points[i] = {frame.scat_x(*ser.xs[i]), frame.val(*ser.values[i])};
        if (auto text = label_of(ser, i))
          labels.push_back({std::move(*text), f(points[i]->first), f(points[i]->second - 3), false});
      }
      const Rgb colour = line_colour(chart, ser, s);
      // A series with a visible line gets no dots; the markers below are for series without one.
      if (ser.line_visible) {
        std::vector<PathSeg> segs = polyline(points);
        if (!segs.empty()) stroke(items, std::move(segs), colour, ser.line_width);
        continue;
      }
      for (const auto& p : points) {
        if (!p) continue;
        doc::item::Shape dot;
        dot.rect = {f(p->first) - MARKER / 2, f(p->second) - MARKER / 2, MARKER, MARKER};
        dot.kind = doc::ShapeKind::Ellipse;
        dot.fill = colour;
        items.emplace_back(std::move(dot));
      }
    }
  }
};

}  // namespace

// The axes come first because the margins measure their tick texts, and the margins then leave the
// rectangle that the frame and every position are based on. Items are appended back to front, so
// moving a block changes what covers what.
void cartesian(std::vector<GraphicItem>& items, const Chart& chart, Rect plot) {
  const size_t n = chart.category_count;
  if (n == 0) return;
  const Axes axes = Axes::of(chart);
  const Margins m = axis_margins(chart, axes, plot);
  const double W = static_cast<double>(plot.w) - m.left;
  const double H = static_cast<double>(plot.h) - m.top - m.bottom;
  // Written as negations so that a NaN size also stops here, along with a plot less than a point
  // wide or high.
  if (!(W >= 1) || !(H >= 1)) return;
  const bool hbars = chart.kind == Kind::Bar && chart.horizontal;
  const double X0 = static_cast<double>(plot.x) + m.left, Y0 = static_cast<double>(plot.y) + m.top;
  Frame frame;
  frame.x = f(X0);
  frame.y = f(Y0);
  frame.w = f(W);
  frame.h = f(H);
  frame.count = n;
  frame.lo = axes.value_scale.lo;
  frame.hi = axes.value_scale.hi;
  frame.horizontal = hbars;
  frame.edges = chart.value_axis.mid_cat;
  // Set for scatter charts only; the other kinds place their points by category index.
  if (axes.x_scale) frame.x_scale = std::pair{axes.x_scale->lo, axes.x_scale->hi};
  Plot p{chart, frame, X0, Y0, W, H, X0 + W, Y0 + H, hbars, {}};
  const double R = p.R, B = p.B;

  // Gridlines go in before the series, so bars and areas cover them. They use the same t() as bars
  // and value labels, which keeps all three aligned.
  if (chart.value_axis.gridlines)
    for (const auto& [v, label] : axes.value_ticks) {
      if (hbars)
        rule(items, X0 + p.t(v) * W, Y0, X0 + p.t(v) * W, B, GRID);
      else
        rule(items, X0, B - p.t(v) * H, R, B - p.t(v) * H, GRID);
    }

  switch (chart.kind) {
    case Kind::Bar: p.bars(items); break;
    case Kind::Line: p.lines(items); break;
    case Kind::Area: p.areas(items); break;
    case Kind::Scatter: p.scatter(items); break;
    default: break;
  }

  // This line lies on the edge at the low end of the value scale, even when the scale reaches
  // below zero.
  if (!chart.category_axis.deleted && chart.category_axis.line) {
    if (hbars)
      rule(items, X0, Y0, X0, B, AXIS);
    else
      rule(items, X0, B, R, B, AXIS);
  }
  if (chart.plot_border)
    stroke(items,
           {PathSeg::move(f(X0), f(Y0)), PathSeg::line(f(R), f(Y0)), PathSeg::line(f(R), f(B)),
            PathSeg::line(f(X0), f(B)), PathSeg::close()},
           *chart.plot_border, RULE_WIDTH);
  if (!chart.value_axis.deleted && chart.value_axis.line) {
    if (hbars)
      rule(items, X0, B, R, B, AXIS);
    else
      rule(items, X0, Y0, X0, B, AXIS);
  }

  const float fs = chart.font_size;
  // Drawn after all series, so a later bar or area cannot hide the label of an earlier one.
  draw_data_labels(items, p.labels, fs, hbars);

  // The same 1.3 line height as in axis_margins; the two must change together or labels no longer
  // fit the room kept for them.
  const double lh = 1.3 * fs;
  if (!chart.value_axis.deleted)
    for (const auto& [v, label] : axes.value_ticks) {
      if (hbars) {
        const double width = text_w(label, fs) + 4;
        text(items, {f(X0 + p.t(v) * W - width / 2), f(B + LABEL_GAP), f(width), f(lh)}, label, fs,
             doc::TextAlign::Center, false);
      } else {
        // Right-aligned in the left margin less its gap of 4, with the middle of the line level
        // with the tick.
        text(items, {plot.x, f(B - p.t(v) * H - lh / 2), m.left - 4, f(lh)}, label, fs, doc::TextAlign::Right, false);
      }
    }

  if (chart.category_axis.deleted) return;
  if (chart.kind == Kind::Scatter) {
    for (const auto& [x, label] : axes.x_ticks) {
      const double width = text_w(label, fs) + 4;
      text(items, {f(frame.scat_x(x) - width / 2), f(B + LABEL_GAP), f(width), f(lh)}, label, fs,
           doc::TextAlign::Center, false);
    }
    return;
  }
  if (hbars) {
    const double band = H / static_cast<double>(std::max<size_t>(n, 1));
    for (size_t k = 0; k < m.lines.size() && k < n; ++k) {
      const auto& lines = m.lines[k];
      if (lines.empty()) continue;
      // Centres the block of wrapped lines on its band, counting bands from the bottom as
      // Plot::bars does.
      const double top =
          B - static_cast<double>(k + 1) * band + band / 2 - static_cast<double>(lines.size()) * lh / 2;
      for (size_t i = 0; i < lines.size(); ++i)
        text(items, {plot.x, f(top + static_cast<double>(i) * lh), m.left - 4, f(lh)}, lines[i], fs,
             doc::TextAlign::Right, false);
    }
    return;
  }
  const double slot = W / static_cast<double>(std::max<size_t>(n, 1));
  const size_t count = std::min(m.lines.size(), n);
  // Draws every m.every-th label. Comparing the remaining count first avoids overflow when m.every
  // is SIZE_MAX, which draws just the first label. With 10 labels and a step of 3 it visits 0, 3,
  // 6 and 9.
  for (size_t k = 0; k < count; k = count - k > m.every ? k + m.every : count) {
    const auto& lines = m.lines[k];
    if (lines.empty()) continue;
    // Each line gets a box one slot wide, centred on the category's own x position.
    const double u = frame.cat_x(k) - X0;
    for (size_t i = 0; i < lines.size(); ++i)
      text(items, {f(X0 + u - slot / 2), f(B + LABEL_GAP + static_cast<double>(i) * lh), f(slot), f(lh)}, lines[i],
           fs, doc::TextAlign::Center, false);
  }
}

}  // namespace brivel::docx::read::chart
