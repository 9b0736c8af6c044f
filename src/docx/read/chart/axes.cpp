// The numbers behind a chart's axes: the options of an axis element, data
// ranges rounded to readable scales and their ticks, and the room the
// axis labels take around the plot.

#include "docx/read/chart/chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::docx::read::chart {

namespace {

// ticks() takes at most MAX_TICKS - 1 steps, because the tick at lo counts as one of the 21.
constexpr size_t MAX_TICKS = 21;
// Stands in whenever nice_scale cannot promise hi > lo and a positive finite step, since ticks()
// and the plot divide by both.
constexpr Scale FALLBACK{0, 1, 0.2};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A missing scaling element, child or "val", or a text that is no number, gives nothing, and
// nice_scale then works out that end from the data.
std::optional<double> limit_of(const El* scaling, std::string_view name) {
  const El* el = scaling ? scaling->child(name) : nullptr;
  const auto v = el ? el->attr("val") : std::nullopt;
  return v ? read_trimmed(*v) : std::nullopt;
}

bool horizontal_bars(const Chart& c) { return c.kind == Kind::Bar && c.horizontal; }

// Smallest and largest of the entered numbers; both 0 when none entered.
struct Extent {
  // The reversed infinities let the first entered number replace both ends, and they tell ends()
  // when nothing was entered.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void enter(double v) {
    if (std::isnan(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The caller says what an empty extent means: Axes::of asks for 0 to 0 for values and 0 to 1 for
  // X. An infinite end also yields that pair.
  std::pair<double, double> ends(double empty_lo, double empty_hi) const {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {empty_lo, empty_hi};
    return {lo, hi};
  }
};

}  // namespace

AxisOpts axis(const El* el) {
  AxisOpts o;
  if (!el) {
    o.deleted = true;
    o.line = false;
    return o;
  }
  // An element without children keeps the defaults: a shown axis with its line and no gridlines.
  if (el->els().empty()) return o;
  if (const El* d = el->child("c:delete"))
    if (const auto v = d->attr("val")) {
      const std::string_view t = trim(*v);
      o.deleted = t == "1" || t == "true";
    }
  o.gridlines = el->child("c:majorGridlines") != nullptr;
  // Only an explicit a:noFill hides the line; without c:spPr or a:ln it stays visible.
  if (const El* sp = el->child("c:spPr"))
    if (const El* ln = sp->child("a:ln")) o.line = ln->child("a:noFill") == nullptr;
  if (const El* cb = el->child("c:crossBetween")) o.mid_cat = cb->attr("val") == "midCat";
  const El* scaling = el->child("c:scaling");
  o.min = limit_of(scaling, "c:min");
  o.max = limit_of(scaling, "c:max");
  // A format linked to the source is left unset, so Axes::of can fall back to the format of a
  // scatter series' X values.
  if (const El* nf = el->child("c:numFmt"))
    if (nf->attr("sourceLinked") != "1")
      if (const auto code = nf->attr("formatCode")) o.format = std::string(*code);
  return o;
}

// Picks a step of 1, 2, 2.5, 5 or 10 times a power of ten and rounds the free ends outwards to
// multiples of it. For 0 to 10, padding gives 10.5, the raw step is 1.4, the step becomes 2 and
// the scale runs from 0 to 12.
Scale nice_scale(double lo, double hi, bool include_zero, std::optional<double> fixed_lo,
                 std::optional<double> fixed_hi) {
  // Equal ends are widened by one unit, so the range is not zero for a single value or no data.
  if (!(hi > lo)) hi = lo + 1;
  // Measured before zero is included, so the padding follows the spread of the data: 90 to 100 is
  // padded by 0.5 even when the axis starts at 0.
  const double range = hi - lo;
  if (include_zero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  }
  const double pad = 0.05 * range;
  // Only a negative low end and a positive high end are padded; an end at exactly 0 stays there,
  // keeping the baseline on the plot's edge.
  const double plo = lo < 0 ? lo - pad : lo;
  const double phi = hi > 0 ? hi + pad : hi;
  const double a = fixed_lo.value_or(plo);
  const double b = fixed_hi.value_or(phi);
  if (!std::isfinite(a) || !std::isfinite(b) || !(b > a)) return FALLBACK;
  const double raw = (b - a) / 7.5;
  const double m = std::pow(10.0, std::floor(std::log10(raw)));
  // Used when even 5 * m is too small: a raw step of 7 has m = 1 and ends up as 10.
  double step = 10 * m;
  for (double f : {1.0, 2.0, 2.5, 5.0})
    if (f * m >= raw) {
      step = f * m;
      break;
    }
  // The 1e-9 keeps rounding noise in a quotient that is really whole from adding a further step.
  // Fixed ends are taken as they are and need not be multiples of the step.
  const double lo2 = fixed_lo ? *fixed_lo : std::floor(plo / step + 1e-9) * step;
  const double hi2 = fixed_hi ? *fixed_hi : std::ceil(phi / step - 1e-9) * step;
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(lo2) || !std::isfinite(hi2) || !(hi2 > lo2))
    return FALLBACK;
  return {lo2, hi2, step};
}

std::vector<double> Scale::ticks() const {
  const double q = std::floor((hi - lo) / step + 1e-9);
  size_t count = 0;
  // The comparison is made in double before the cast, because converting a value too large for
  // size_t is undefined.
  if (q > 0) count = q >= static_cast<double>(MAX_TICKS - 1) ? MAX_TICKS - 1 : static_cast<size_t>(q);
  std::vector<double> out;
  for (size_t i = 0; i <= count; ++i) {
    const double v = lo + static_cast<double>(i) * step;
    if (v <= hi + 1e-9) out.push_back(v);
  }
  return out;
}

Axes Axes::of(const Chart& chart) {
  const size_t n = chart.category_count;
  Extent ext;
  // Stacked values are summed by category with positives and negatives apart, the way Plot::bars
  // piles them: 3, -2 and 4 enter 7 and -2.
  if (chart.grouping != 0) {
    for (size_t k = 0; k < n; ++k) {
      double pos = 0, neg = 0;
      for (const Series& s : chart.series)
        if (k < s.values.size() && s.values[k]) (*s.values[k] >= 0 ? pos : neg) += *s.values[k];
      ext.enter(pos);
      ext.enter(neg);
    }
  } else {
    for (const Series& s : chart.series)
      for (const auto& v : s.values)
        if (v) ext.enter(*v);
  }
  const auto [lo, hi] = ext.ends(0, 0);
  std::optional<double> fixed_lo = chart.value_axis.min, fixed_hi = chart.value_axis.max;
  // Percent-stacked values are fractions, so the axis is fixed at 0 to 1 whatever limits the axis
  // element gives.
  if (chart.grouping == 2) fixed_lo = 0, fixed_hi = 1;
  bool include_zero = true;
  if (chart.kind == Kind::Line || chart.kind == Kind::Scatter) {
    // Zero is dropped when the spread is under a sixth of the end farthest from it. A line from 90
    // to 100 (0.1) gets a scale of 90 to 102, while 50 to 100 (0.5) keeps zero.
    if ((lo > 0 && (hi - lo) / hi < 1.0 / 6) || (hi < 0 && (hi - lo) / std::fabs(lo) < 1.0 / 6)) include_zero = false;
  }
  Axes a;
  a.value_scale = nice_scale(lo, hi, include_zero, fixed_lo, fixed_hi);
  for (double v : a.value_scale.ticks())
    a.value_ticks.emplace_back(v, format_value(v, chart.value_format, a.value_scale.step));

  if (chart.kind == Kind::Scatter) {
    Extent xe;
    for (const Series& s : chart.series)
      for (const auto& x : s.xs)
        if (x) xe.enter(*x);
    const auto [xlo, xhi] = xe.ends(0, 1);
    a.x_scale = nice_scale(xlo, xhi, false, chart.category_axis.min, chart.category_axis.max);
    std::string format = "General";
    // The axis' own format wins, then the first series that has one, then "General".
    if (chart.category_axis.format) {
      format = *chart.category_axis.format;
    } else {
      for (const Series& s : chart.series)
        if (s.x_format) {
          format = *s.x_format;
          break;
        }
    }
    for (double x : a.x_scale->ticks())
      a.x_ticks.emplace_back(x, category_text(x, format, a.x_scale->step, chart.date1904));
  }
  return a;
}

Margins axis_margins(const Chart& chart, const Axes& axes, Rect plot) {
  const float fs = chart.font_size;
  const float lh = 1.3f * fs;
  const float w = plot.w;
  const size_t n = chart.category_count;
  const bool hbars = horizontal_bars(chart);
  Margins m;
  if (hbars) {
    if (!chart.category_axis.deleted) {
      float widest = 0;
      for (const std::string& c : chart.categories) widest = std::max(widest, text_w(c, fs));
      // Labels beside horizontal bars may take at most 40% of the width; longer ones are wrapped
      // to that room below. The extra 4 is the gap to the plot, which cartesian subtracts again
      // when placing them.
      m.left = std::min(widest, 0.4f * w) + 4;
    }
  } else if (!chart.value_axis.deleted) {
    float widest = 0;
    for (const auto& [v, t] : axes.value_ticks) widest = std::max(widest, text_w(t, fs));
    m.left = widest + 4;
  }
  // Both lower bounds keep the slot positive, as `widest / slot` divides by it further down.
  const float slot = std::max(w - m.left, 1.0f) / static_cast<float>(std::max<size_t>(n, 1));
  if (chart.kind != Kind::Scatter && !chart.category_axis.deleted) {
    const float room = hbars ? m.left - 4 : slot;
    m.lines.reserve(chart.categories.size());
    for (const std::string& c : chart.categories) m.lines.push_back(wrap(c, room, fs));
  }
  float widest = 0;
  size_t most = 0;
  for (const auto& lines : m.lines) {
    most = std::max(most, lines.size());
    for (const std::string& l : lines) widest = std::max(widest, text_w(l, fs));
  }
  const float tallest = m.lines.empty() ? lh : static_cast<float>(most) * lh;
  if (hbars)
    m.bottom = chart.value_axis.deleted ? 0 : lh + 4;
  else if (chart.category_axis.deleted)
    m.bottom = 0;
  else
    m.bottom = chart.kind == Kind::Scatter ? lh + 4 : tallest + 4;
  // Value labels are centred on their ticks, so the topmost one needs half a line above the plot.
  m.top = !hbars && !chart.value_axis.deleted ? 0.5f * lh : 0;
  // Labels wider than their slot are thinned out: a widest line of 70 in slots of 30 gives 3, so
  // every third label is drawn.
  const float every = std::ceil(widest / slot);
  // Just below 2^64, where the cast to a 64-bit size_t would no longer be defined.
  if (every >= 1.8e19f)
    m.every = SIZE_MAX;
  else if (every > 1)
    m.every = static_cast<size_t>(every);
  return m;
}

}  // namespace brivel::docx::read::chart
