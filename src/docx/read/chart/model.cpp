// A chart part's element tree read into the Chart model: the first
// supported chart-type element of the plot area, its series within the
// point budget, the category labels, options, title, legend and colours.

#include "docx/read/chart/chart.h"

#include "base/ascii.h"
#include "docx/read/drawing_color.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace brivel::docx::read::chart {

namespace {

// The theme's twelve colours as a theme without its own would have them.
constexpr std::array<Rgb, 12> DEFAULT_COLOURS = {
    Rgb{0x00, 0x00, 0x00}, Rgb{0xFF, 0xFF, 0xFF}, Rgb{0x0E, 0x28, 0x41}, Rgb{0xE8, 0xE8, 0xE8},
    Rgb{0x15, 0x60, 0x82}, Rgb{0xE9, 0x71, 0x32}, Rgb{0x19, 0x6B, 0x24}, Rgb{0x0F, 0x9E, 0xD5},
    Rgb{0xA0, 0x2B, 0x93}, Rgb{0x4E, 0xA7, 0x2E}, Rgb{0x46, 0x78, 0x86}, Rgb{0x96, 0x60, 0x7D}};

// Matched against the full prefixed element name. A type not listed, such as "c:radarChart", is
// passed over.
constexpr std::array<std::pair<std::string_view, Kind>, 6> KINDS = {{{"c:barChart", Kind::Bar},
                                                                     {"c:lineChart", Kind::Line},
                                                                     {"c:areaChart", Kind::Area},
                                                                     {"c:pieChart", Kind::Pie},
                                                                     {"c:doughnutChart", Kind::Doughnut},
                                                                     {"c:scatterChart", Kind::Scatter}}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result points into `s`, so the text behind it must outlive the result.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A missing element and a missing attribute look the same to the caller, so child lookups can be
// passed in unchecked.
std::optional<std::string_view> val_of(const El* el) { return el ? el->attr("val") : std::nullopt; }

// An integer option of the chart-type element, clamped; nothing when absent
// or unreadable.
std::optional<int64_t> int_option(const El& type, std::string_view name, int64_t lo, int64_t hi) {
  const auto v = val_of(type.child(name));
  const auto n = v ? units::int_of(*v) : std::nullopt;
  if (!n) return std::nullopt;
  // A readable but extreme number is kept at the nearest bound: a gap width of 900 counts as 500.
  return std::clamp(*n, lo, hi);
}

// Adds gaps at the end and never shortens the list.
void pad(std::vector<std::optional<double>>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

bool truthy(std::string_view text) {
  const std::string_view t = trim(text);
  return t == "true" || t == "1";
}

std::string label(std::string_view text) { return first_chars(text, MAX_TEXT); }

// Appends to `out` in document order with nothing between the pieces, so the runs "Sa" and "les"
// read "Sales".
void rich_into(const El& el, std::string& out) {
  // Depth-bounded like El::find: a deeper "a:t" is not read.
  const auto walk = [&](const auto& self, const El& e, unsigned depth) -> void {
    if (depth > 256) return;
    for (const El& c : e.els()) {
      if (c.name == "a:t")
        out += c.text();
      else
        self(self, c, depth + 1);
    }
  };
  walk(walk, el, 0);
}

// Places each point by its index, not its position, so missing points remain as gaps. With a count
// of 3 and points 0 and 4 the result has five entries, of which 1 to 3 are empty.
std::vector<std::optional<std::string>> pts(const El& data, size_t limit) {
  // The declared count is cut to `limit` before anything is allocated, so a huge count in the
  // document costs no memory.
  size_t count = 0;
  if (const auto v = val_of(data.child("c:ptCount")))
    if (const auto n = units::int_of(*v); n && *n > 0) count = std::min(static_cast<size_t>(*n), limit);
  std::vector<std::optional<std::string>> out(count);
  for (const El& pt : data.children("c:pt")) {
    const auto idx_text = pt.attr("idx");
    const auto idx = idx_text ? units::int_of(*idx_text) : std::nullopt;
    // A negative index names no point.
    if (!idx || *idx < 0 || static_cast<uint64_t>(*idx) >= limit) continue;
    const auto i = static_cast<size_t>(*idx);
    // The declared count may be too low; the list then grows, and the index test above keeps it
    // within `limit`. For a repeated index the last point wins, even when it has no value.
    if (i >= out.size()) out.resize(i + 1);
    if (const El* v = pt.child("c:v"))
      out[i] = v->text();
    else
      out[i].reset();
  }
  return out;
}

std::pair<std::vector<std::optional<double>>, std::optional<std::string>> numbers(const El* el, size_t limit) {
  if (!el) return {};
  // Cached values from a sheet reference come before literal ones. With neither, the result is an
  // empty list and no format.
  const El* data = el->find("c:numCache");
  if (!data) data = el->find("c:numLit");
  if (!data) return {};
  std::optional<std::string> format;
  if (const El* f = data->child("c:formatCode"))
    if (std::string t = f->text(); !t.empty()) format = std::move(t);
  const auto texts = pts(*data, limit);
  std::vector<std::optional<double>> values;
  values.reserve(texts.size());
  // Unreadable text becomes a gap instead of being dropped, so later values keep their index.
  for (const auto& t : texts) values.push_back(t ? read_trimmed(*t) : std::nullopt);
  return {std::move(values), std::move(format)};
}

// Gives one label per point, empty for a gap, so that label k stays with category k.
std::vector<std::string> labels(std::span<const std::optional<std::string>> points,
                                const std::optional<std::string>& format, bool date1904) {
  std::vector<std::string> out;
  out.reserve(points.size());
  for (const auto& p : points) {
    if (!p) {
      out.emplace_back();
      continue;
    }
    // Text that reads as a number goes through the format: "45292" with "yyyy-mm-dd" gives
    // "2024-01-01". Other text is used as it stands.
    if (format)
      if (const auto v = read_trimmed(*p)) {
        out.push_back(label(category_text(*v, *format, 1.0, date1904)));
        continue;
      }
    out.push_back(label(*p));
  }
  return out;
}

// Has three answers: on, off, or nothing when the element does not say. Nothing lets
// `Chart::parse` fall back from the series to the whole chart.
std::optional<bool> show_values(const El* dlbls) {
  if (!dlbls) return std::nullopt;
  // A deleted label block is off, whatever "c:showVal" says.
  if (const auto del = val_of(dlbls->child("c:delete")))
    if (const std::string_view t = trim(*del); t == "true" || t == "1") return false;
  const El* show = dlbls->child("c:showVal");
  if (!show) return std::nullopt;
  const auto v = show->attr("val");
  // "c:showVal" without a value counts as on.
  return !v || *v == "true" || *v == "1";
}

// Gaps and negative values become slices of size 0 instead of being removed, so slice numbers
// still match points and their colours.
std::vector<double> pie(const Series& series) {
  std::vector<double> out;
  out.reserve(series.values.size());
  for (const auto& v : series.values) out.push_back(v && *v > 0 ? *v : 0.0);
  return out;
}

// Each name may take up to 40% of `width`; the colours pass through unchanged.
std::vector<LegendEntry> legend(std::vector<LegendEntry> entries, float width, float size) {
  for (auto& e : entries) e.first = clip_text(e.first, 0.4f * width, size);
  return entries;
}

Series Series::parse(const El& ser, bool scatter, size_t limit, std::span<const Rgb> theme) {
  using drawing_color::fill_colour;
  Series s;
  if (const El* tx = ser.child("c:tx"))
    if (const El* v = tx->find("c:v")) s.name = label(trim(v->text()));

  const El* sp = ser.child("c:spPr");
  const El* ln = sp ? sp->child("a:ln") : nullptr;
  std::optional<Rgb> marker;
  if (const El* m = ser.child("c:marker"))
    if (const El* msp = m->child("c:spPr")) marker = fill_colour(*msp, theme);
  if (sp) {
    // The colour is taken from the fill, then the line, then the marker. A line series often has
    // no fill of its own, so its line colour counts.
    s.colour = fill_colour(*sp, theme);
    if (!s.colour && ln) s.colour = fill_colour(*ln, theme);
    if (!s.colour) s.colour = marker;
  } else {
    s.colour = marker;
  }
  if (ln) {
    // Line widths are given in EMU, 12,700 to the point, and held between 0 and 20 points.
    if (const auto w = ln->attr("w"))
      if (const auto pt = units::measure(*w, 12'700.0f)) s.line_width = std::clamp(*pt, 0.0f, 20.0f);
    // Hides the line without clearing the colour, which may still come from the marker.
    if (ln->child("a:noFill")) s.line_visible = false;
  }

  std::tie(s.values, s.format) = numbers(ser.child(scatter ? "c:yVal" : "c:val"), limit);
  if (scatter) {
    std::tie(s.xs, s.x_format) = numbers(ser.child("c:xVal"), limit);
    // Also true for an empty list. Without one usable x the points are numbered 1, 2, 3 and so on;
    // with at least one, the missing ones stay gaps.
    if (std::none_of(s.xs.begin(), s.xs.end(), [](const auto& x) { return x.has_value(); })) {
      s.xs.clear();
      for (size_t i = 0; i < s.values.size(); ++i) s.xs.emplace_back(static_cast<double>(i + 1));
    }
  }

  // Sized to the values just read, so an override for a point beyond them is ignored below. An
  // entry left empty falls back in `point_colour`.
  s.point_colours.assign(s.values.size(), std::nullopt);
  for (const El& dpt : ser.children("c:dPt")) {
    const auto idx_text = val_of(dpt.child("c:idx"));
    const auto idx = idx_text ? units::int_of(*idx_text) : std::nullopt;
    if (!idx || *idx < 0 || static_cast<uint64_t>(*idx) >= s.values.size()) continue;
    if (const El* dsp = dpt.child("c:spPr")) s.point_colours[static_cast<size_t>(*idx)] = fill_colour(*dsp, theme);
  }
  // A first answer from the series alone; `Chart::parse` sets it again once the setting for the
  // whole chart is known.
  s.show_values = chart::show_values(ser.child("c:dLbls")).value_or(false);
  return s;
}

std::optional<Chart> Chart::parse(const El& root, std::span<const Rgb> theme) {
  const El* chart_el = root.child("c:chart");
  const El* plot = chart_el ? chart_el->child("c:plotArea") : nullptr;
  if (!plot) return std::nullopt;

  const El* type = nullptr;
  Chart c;
  // Document order decides: in a combined chart the first supported type is used and the search
  // ends there.
  for (const El& e : plot->els()) {
    for (const auto& [name, kind] : KINDS)
      if (e.name == name) {
        type = &e;
        c.kind = kind;
        break;
      }
    if (type) break;
  }
  if (!type) return std::nullopt;
  const bool scatter = c.kind == Kind::Scatter;
  const bool round = c.kind == Kind::Pie || c.kind == Kind::Doughnut;

  // The element without a value switches the 1904 dates on; without the element the model's
  // default stays.
  if (const El* d = root.child("c:date1904")) {
    const auto v = d->attr("val");
    c.date1904 = !v || truthy(*v);
  }

  // Shared by all series: with 100 points left and a series of 60, the next may read 40. When it
  // reaches 0, later series are still added, but without points.
  size_t budget = POINT_BUDGET;
  for (const El& ser : type->children("c:ser")) {
    if (c.series.size() == MAX_SERIES) break;
    Series s = Series::parse(ser, scatter, std::min(budget, MAX_POINTS), theme);
    // A scatter series may have more x than y values, so the longer list is charged. The inner
    // minimum keeps the unsigned budget from wrapping.
    budget -= std::min(budget, std::max(s.values.size(), s.xs.size()));
    c.series.push_back(std::move(s));
  }
  if (c.series.empty()) return std::nullopt;

  // The first series that has "c:cat" supplies the categories, and the loop ends there even if no
  // data is found in it.
  for (const El& ser : type->children("c:ser")) {
    const El* cat = ser.child("c:cat");
    if (!cat) continue;
    const El* data = nullptr;
    for (std::string_view name : {"c:strCache", "c:numCache", "c:strLit", "c:numLit"})
      if ((data = cat->find(name))) break;
    if (data) {
      std::optional<std::string> format;
      // "General" is dropped so that the labels keep the stored text of a number.
      if (const El* f = data->child("c:formatCode"))
        if (std::string t = f->text(); !t.empty() && !ascii::iequals(t, "General")) format = std::move(t);
      c.categories = labels(pts(*data, MAX_CATEGORIES), format, c.date1904);
    }
    break;
  }

  // Pies and doughnuts count the points of their first series; other kinds take the longest
  // series.
  if (round || c.series.size() == 1) {
    c.category_count = c.series.front().values.size();
  } else {
    for (const Series& s : c.series) c.category_count = std::max(c.category_count, s.values.size());
  }
  c.category_count = std::max(c.category_count, c.categories.size());
  if (c.category_count > 0) {
    // The padding below gives each series `category_count` entries, so the number of series is
    // limited again. With a budget of 1000 and 300 categories three series remain; one is kept in
    // any case.
    const size_t max_series = POINT_BUDGET / c.category_count;
    if (c.series.size() >= max_series) c.series.resize(std::max<size_t>(max_series, 1));
  }

  if (c.kind == Kind::Bar || c.kind == Kind::Line || c.kind == Kind::Area) {
    const auto g = val_of(type->child("c:grouping"));
    if (g == "stacked")
      c.grouping = 1;
    else if (g == "percentStacked")
      c.grouping = 2;
  }
  // From here on there are exactly `category_count` categories, with empty text for those that
  // have no label.
  c.categories.resize(std::max(c.categories.size(), c.category_count));

  const std::optional<bool> chart_labels = show_values(type->child("c:dLbls"));
  for (Series& s : c.series) {
    pad(s.values, c.category_count);
    pad(s.xs, c.category_count);
  }
  // The series' own setting wins over the chart's: read it again per series.
  {
    // Series i belongs to the i-th "c:ser" element, because they were added in that order and cuts
    // were made at the end.
    size_t i = 0;
    for (const El& ser : type->children("c:ser")) {
      if (i == c.series.size()) break;
      Series& s = c.series[i++];
      s.show_values = show_values(ser.child("c:dLbls")).value_or(chart_labels.value_or(false));
      // The copy has to be made before percent stacking below, so that a label shows 30 and not
      // 0.3.
      if (s.show_values) s.label_values = s.values;
    }
  }

  // Values become shares of the sum of magnitudes in their category, and keep their sign: -1 and 3
  // become -0.25 and 0.75. A category that sums to 0 gives zeros, which avoids a division by zero.
  if (c.grouping == 2) {
    for (size_t k = 0; k < c.category_count; ++k) {
      double sum = 0;
      for (const Series& s : c.series)
        if (k < s.values.size() && s.values[k]) sum += std::fabs(*s.values[k]);
      for (Series& s : c.series)
        if (k < s.values.size() && s.values[k]) s.values[k] = sum > 0 ? *s.values[k] / sum : 0.0;
    }
  }

  // Axes.
  std::vector<const El*> val_axes;
  for (const El& a : plot->children("c:valAx")) val_axes.push_back(&a);
  const El* cat_axis = nullptr;
  const El* val_axis = nullptr;
  // Both axes of a scatter chart are value axes, so the position tells them apart: bottom or top
  // is the x axis, another one the y axis.
  if (scatter) {
    const auto pos_of = [](const El* a) { return val_of(a->child("c:axPos")); };
    const auto horizontal_pos = [&](const El* a) {
      const auto p = pos_of(a);
      return p && (*p == "b" || *p == "t");
    };
    for (const El* a : val_axes)
      if (horizontal_pos(a)) {
        cat_axis = a;
        break;
      }
    // If no position says so, the first axis serves as the x axis.
    if (!cat_axis && !val_axes.empty()) cat_axis = val_axes.front();
    for (const El* a : val_axes)
      if (!horizontal_pos(a)) {
        val_axis = a;
        break;
      }
    // When all axes claim a horizontal position, one that differs from the x axis is taken.
    // `cat_axis` is set whenever the list has an entry, so it can be dereferenced in this loop.
    if (!val_axis)
      for (const El* a : val_axes)
        if (!(*a == *cat_axis)) {
          val_axis = a;
          break;
        }
  } else {
    val_axis = val_axes.empty() ? nullptr : val_axes.front();
    for (const El& e : plot->els())
      if (e.name == "c:catAx" || e.name == "c:dateAx") {
        cat_axis = &e;
        break;
      }
  }
  c.category_axis = axis(cat_axis);
  c.value_axis = axis(val_axis);

  // Percent stacking comes first because the values are now fractions, which would read wrongly in
  // the original format. After that come the axis format and the first series that has one.
  if (c.grouping == 2) {
    c.value_format = "0%";
  } else if (c.value_axis.format) {
    c.value_format = *c.value_axis.format;
  } else {
    for (const Series& s : c.series)
      if (s.format) {
        c.value_format = *s.format;
        break;
      }
  }

  if (c.kind == Kind::Bar) c.horizontal = val_of(type->child("c:barDir")) == "bar";
  // These options are whole percentages kept as fractions: 150 gives a gap of 1.5. An absent or
  // unreadable one leaves the model's default.
  if (const auto v = int_option(*type, "c:gapWidth", 0, 500)) c.gap = static_cast<float>(*v) / 100.0f;
  if (const auto v = int_option(*type, "c:overlap", -100, 100)) c.overlap = static_cast<float>(*v) / 100.0f;
  if (const auto v = int_option(*type, "c:holeSize", 10, 90)) c.hole = static_cast<float>(*v) / 100.0f;
  if (const auto v = int_option(*type, "c:firstSliceAng", 0, 360)) c.first_slice_angle = static_cast<double>(*v);

  // Round charts vary the colours by slice unless told not to, even when the element is missing.
  if (round) {
    const El* vary = type->child("c:varyColors");
    const auto v = val_of(vary);
    c.vary_colours = !v || truthy(*v);
  }

  // The name of a lone series can serve as the title, unless the chart marks its automatic title
  // as deleted.
  std::optional<std::string> auto_title;
  if (c.series.size() == 1 && !c.series.front().name.empty()) {
    const auto deleted = val_of(chart_el->child("c:autoTitleDeleted"));
    if (!deleted || !truthy(*deleted)) auto_title = c.series.front().name;
  }
  if (const El* title = chart_el->child("c:title")) {
    std::string t;
    if (const El* tx = title->child("c:tx")) {
      if (const El* rich = tx->child("c:rich"))
        rich_into(*rich, t);
      else if (const El* v = tx->find("c:v"))
        t = v->text();
    }
    // White space alone counts as no title text, and the automatic title takes its place. Without
    // a "c:title" element neither is used.
    std::string cut = label(trim(t));
    if (!cut.empty())
      c.title = std::move(cut);
    else
      c.title = std::move(auto_title);
  }

  // The six accent colours follow four base colours in a theme. A theme that is too short is
  // filled up entry by entry from the defaults.
  for (size_t k = 0; k < 6; ++k) c.palette[k] = 4 + k < theme.size() ? theme[4 + k] : DEFAULT_COLOURS[4 + k];

  if (const El* leg = chart_el->child("c:legend")) {
    // A legend without a position goes to the right, code 0, and so does one with an unknown
    // position. Top right is treated as top.
    const auto pos = val_of(leg->child("c:legendPos")).value_or("r");
    c.legend_pos = 0;
    if (pos == "l")
      c.legend_pos = 1;
    else if (pos == "t" || pos == "tr")
      c.legend_pos = 2;
    else if (pos == "b")
      c.legend_pos = 3;
  }

  // Sizes are in hundredths of a point, so 1800 gives 18; the result is held between 6 and 24.
  if (const El* tx_pr = root.child("c:txPr"))
    if (const El* def = tx_pr->find("a:defRPr"))
      if (const auto sz = def->attr("sz"))
        if (const auto n = units::int_of(*sz))
          c.font_size = std::clamp(static_cast<float>(static_cast<double>(*n) / 100.0), 6.0f, 24.0f);

  if (const El* sp = plot->child("c:spPr"))
    if (const El* ln = sp->child("a:ln")) c.plot_border = drawing_color::fill_colour(*ln, theme);
  return c;
}

// A colour set for the point wins, then the palette by point if colours vary, then the series
// colour, then the palette by series. The palette repeats after six, so point 7 has the colour of
// point 1.
Rgb Chart::point_colour(size_t s, size_t p) const {
  if (s < series.size()) {
    const Series& ser = series[s];
    if (p < ser.point_colours.size() && ser.point_colours[p]) return *ser.point_colours[p];
    if (vary_colours) return palette[p % 6];
    if (ser.colour) return *ser.colour;
    return palette[s % 6];
  }
  return vary_colours ? palette[p % 6] : palette[s % 6];
}

std::vector<LegendEntry> Chart::legend_entries() const {
  std::vector<LegendEntry> out;
  // Round charts list their categories, with the colours of the first series' points; a category
  // without text shows its number, counted from 1.
  if (kind == Kind::Pie || kind == Kind::Doughnut) {
    for (size_t j = 0; j < categories.size(); ++j)
      out.emplace_back(categories[j].empty() ? std::to_string(j + 1) : categories[j], point_colour(0, j));
    return out;
  }
  for (size_t i = 0; i < series.size(); ++i) {
    const Series& s = series[i];
    out.emplace_back(s.name.empty() ? "Series " + std::to_string(i + 1) : s.name,
                     s.colour ? *s.colour : palette[i % 6]);
  }
  // Upright stacked bars with the legend at the side, and unstacked horizontal bars, are listed
  // backwards, since both are built from the bottom up and the legend reads from the top down.
  const bool reversed =
      kind == Kind::Bar && ((grouping != 0 && !horizontal && (legend_pos == 0 || legend_pos == 1)) ||
                            (horizontal && grouping == 0));
  // Done after names and colours are set, so "Series 1" still means the first series.
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// Values outside the range stick to the edge of the frame. Vertical positions grow downward, so
// `hi` lies at `y`: with `lo` 0, `hi` 10, `y` 20 and `h` 100, the value 2.5 gives 95. `hi` and
// `lo` must differ.
double Frame::val(double v) const {
  const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
  return horizontal ? x + t * w : y + h - t * h;
}

// With `edges` the first and last categories lie on the frame's sides: five over a width of 100
// stand at 0, 25, 50, 75 and 100. Otherwise each is centred in its slot, at 10, 30 and so on. A
// single one is centred either way.
double Frame::cat_x(size_t i) const {
  if (edges) return count < 2 ? x + w / 2.0 : x + w * static_cast<double>(i) / static_cast<double>(count - 1);
  return x + (static_cast<double>(i) + 0.5) * w / static_cast<double>(std::max<size_t>(count, 1));
}

// Without an x scale all points fall on the left edge; with one, values outside it are held at the
// sides.
double Frame::scat_x(double v) const {
  if (!x_scale) return x;
  return x + std::clamp((v - x_scale->first) / (x_scale->second - x_scale->first), 0.0, 1.0) * w;
}

}  // namespace brivel::docx::read::chart
