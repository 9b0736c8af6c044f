#pragma once
// Chart parts drawn as graphic items.
//
// How this works: a DrawingML chart part (root "c:chartSpace") is read into
// a `Chart` (the kind, series with their numbers, category labels, axis
// options, colours, title and legend), and `chart_items` draws it at a given
// size as the shapes, paths and texts of a Graphic: chart area, title,
// legend, then the plot (pie and doughnut slices here, bars, lines, areas
// and scatter points through `cartesian`). The model lives for one call.
//
// Texts are laid out without fonts: every width is characters × size ×
// 0.55, so what draws and what measures always agree. Numbers and dates
// under spreadsheet format codes go through `format_value` and
// `category_text`; every number text is read and written with <charconv>
// (never the locale).
//
// The part may come from any package, so every list is bounded: 256
// series, 10,000 points a series, 100,000 points in all, 10,000 category
// labels, texts of 200 characters, 21 ticks, 16 pieces an arc. Nothing here
// fails or reports: what cannot be read draws less.

#include "doc/graphics/graphic_item.h"
#include "doc/props/color.h"
#include "docx/xml/element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx::read::chart {

using doc::GraphicItem;
using doc::Rgb;

/// Most series read from one chart-type element.
inline constexpr size_t MAX_SERIES = 256;
/// Most points of one series.
inline constexpr size_t MAX_POINTS = 10'000;
/// Most points over all series.
inline constexpr size_t POINT_BUDGET = 100'000;
/// Most category labels.
inline constexpr size_t MAX_CATEGORIES = 10'000;
/// Longest name, title or label, in characters.
inline constexpr size_t MAX_TEXT = 200;

// ------------------------------------------------------------ text measures

/// The estimated width of `text` at `size` points: characters (Unicode
/// scalar values) × size × 0.55.
float text_w(std::string_view text, float size);
/// `text` broken at white space into at most 3 lines of at most `width`
/// (a word wider than that keeps a line of its own); one empty line for a
/// text without words.
std::vector<std::string> wrap(std::string_view text, float width, float size);
/// `text` shortened to `width` with a closing "…" when it is longer.
std::string clip_text(std::string_view text, float width, float size);
/// The first `max` characters of `text`.
std::string first_chars(std::string_view text, size_t max);

// ----------------------------------------------------------- number formats

/// One token of a number section.
struct Tok {
  enum class Kind : uint8_t { Text, Digit, Exponent };
  Kind kind = Kind::Text;
  /// Text: the literal; Digit: one of "#", "0", ",", ".".
  std::string text;
  /// Exponent: the "E+" form.
  bool show_plus = false;
  friend bool operator==(const Tok&, const Tok&) = default;
};

/// The sections of a format code, split at ";" outside quotes and escapes
/// (at least one, possibly empty).
std::vector<std::string> sections(std::string_view code);
/// The decimals a digit pattern asks for: "#" and "0" after its first ".",
/// at most 12.
unsigned decimals(std::string_view pattern);
std::vector<Tok> format_toks(std::string_view section);
/// `value` under `code`; `scale` (the tick step, or 1) decides what counts
/// as zero and how many decimals a code without placeholders shows.
std::string format_value(double value, std::string_view code, double scale);
std::string format_section(double v, std::string_view section, double scale);

/// One token of a date section.
struct DTok {
  enum class Kind : uint8_t { Text, Field, AmPm };
  Kind kind = Kind::Text;
  std::string text;
  /// Field: d, h, m, s, y, or n for minutes.
  char letter = 0;
  unsigned count = 0;
  /// AmPm: "AM/PM" rather than "A/P".
  bool full = false;
  friend bool operator==(const DTok&, const DTok&) = default;
};

std::vector<DTok> date_toks(std::string_view section);
/// Turns "m" and "mm" fields into minutes after an hour or before a
/// seconds field.
void mark_minutes(std::vector<DTok>& toks);
/// A category or X value: a date or time when the code's first section
/// asks for one and `value` is a serial day (1900 system, or 1904 with
/// `date1904`), else `format_value`.
std::string category_text(double value, std::string_view code, double scale, bool date1904);

// -------------------------------------------------------- value collections

/// A number text read as it is: optional sign, digits, point, exponent,
/// nothing around; nothing for anything else or a non-finite number.
std::optional<double> read_plain(std::string_view text);
/// `read_plain` after trimming white space at both ends.
std::optional<double> read_trimmed(std::string_view text);
/// Scatter X texts as numbers: an empty text a missing point, any other
/// read plainly; nothing at all when one text does not read.
std::optional<std::vector<std::optional<double>>> scatter_xs(std::span<const std::string> texts);
/// Series value texts read plainly, an unreadable one a missing point.
std::vector<std::optional<double>> plain_values(std::span<const std::string> texts);

// -------------------------------------------------------------- the model

/// The options of one axis element.
struct AxisOpts {
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::string> format;
  bool deleted = false;
  bool gridlines = false;
  bool line = true;
  bool mid_cat = false;
  friend bool operator==(const AxisOpts&, const AxisOpts&) = default;
};

/// The options of an axis element; `axis(nullptr)` is a deleted axis.
AxisOpts axis(const El* el);

struct Series {
  std::string name;
  std::vector<std::optional<double>> values;
  std::vector<std::optional<double>> xs;
  std::vector<std::optional<Rgb>> point_colours;
  /// The values before percent stacking, only when the series shows them.
  std::vector<std::optional<double>> label_values;
  std::optional<std::string> format;
  std::optional<std::string> x_format;
  std::optional<Rgb> colour;
  float line_width = 2.25f;
  bool line_visible = true;
  bool show_values = false;

  /// One "c:ser"; its lists are not yet padded to the category count.
  static Series parse(const El& ser, bool scatter, size_t limit, std::span<const Rgb> theme);
};

enum class Kind : uint8_t { Bar, Line, Area, Pie, Doughnut, Scatter };

inline constexpr uint8_t NO_LEGEND = 255;

/// A (name, colour) entry of the legend.
using LegendEntry = std::pair<std::string, Rgb>;

struct Chart {
  AxisOpts category_axis;
  AxisOpts value_axis;
  std::vector<std::string> categories;
  std::vector<Series> series;
  std::array<Rgb, 6> palette{};
  std::string value_format = "General";
  std::optional<std::string> title;
  double first_slice_angle = 0;
  size_t category_count = 0;
  std::optional<Rgb> plot_border;
  float gap = 1.5f;
  float overlap = 0;
  float hole = 0.5f;
  float font_size = 9;
  bool horizontal = false;
  bool vary_colours = false;
  bool date1904 = false;
  /// 0 clustered, 1 stacked, 2 percent-stacked (values then fractions).
  uint8_t grouping = 0;
  /// 0 right, 1 left, 2 top, 3 bottom, NO_LEGEND.
  uint8_t legend_pos = NO_LEGEND;
  Kind kind = Kind::Bar;

  /// The chart of a "c:chartSpace", or nothing when it has no drawable one.
  static std::optional<Chart> parse(const El& root, std::span<const Rgb> theme);
  /// The fill of point `p` of series `s`.
  Rgb point_colour(size_t s, size_t p) const;
  /// By category for pie and doughnut charts, else by series; in the order
  /// the legend lists them.
  std::vector<LegendEntry> legend_entries() const;
};

/// The numbers of a "c:val", "c:xVal" or "c:yVal" and their format code.
std::pair<std::vector<std::optional<double>>, std::optional<std::string>> numbers(const El* data, size_t limit);
/// The point texts of a cache or literal, indexed by "idx", at most `limit`.
std::vector<std::optional<std::string>> pts(const El& data, size_t limit);
/// Category labels of point texts, numbers formatted by `format`.
std::vector<std::string> labels(std::span<const std::optional<std::string>> points,
                                const std::optional<std::string>& format, bool date1904);
/// Whether a "c:dLbls" shows values; nothing when it does not say.
std::optional<bool> show_values(const El* dlbls);
/// "true" or "1" after trimming.
bool truthy(std::string_view text);
/// The first 200 characters.
std::string label(std::string_view text);
/// Appends the text of every "a:t" below `el`.
void rich_into(const El& el, std::string& out);
/// Entries with names clipped to 0.4 × `width` at `size`.
std::vector<LegendEntry> legend(std::vector<LegendEntry> entries, float width, float size);
/// The data label of point `index`, or nothing.
std::optional<std::string> label_of(const Series& series, size_t index);
/// Slice weights: the first series' present positive values, else 0.
std::vector<double> pie(const Series& series);

/// A rectangle: x, y, width, height (points, y down).
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

struct DataLabel {
  std::string text;
  float x = 0;
  float y = 0;
  bool centred = false;
};

/// The plot frame of a cartesian chart and its position mappings.
struct Frame {
  std::optional<std::pair<double, double>> x_scale;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  size_t count = 0;
  double lo = 0;
  double hi = 1;
  bool horizontal = false;
  bool edges = false;

  double val(double v) const;
  double cat_x(size_t i) const;
  double scat_x(double v) const;
};

// -------------------------------------------------------------- axes

/// An axis range with hi > lo and a positive finite step.
struct Scale {
  double lo = 0;
  double hi = 1;
  double step = 0.2;
  /// lo, lo + step, ... up to hi, at most 21.
  std::vector<double> ticks() const;
};

Scale nice_scale(double lo, double hi, bool include_zero, std::optional<double> fixed_lo,
                 std::optional<double> fixed_hi);

struct Axes {
  std::vector<std::pair<double, std::string>> value_ticks;
  Scale value_scale;
  std::optional<Scale> x_scale;
  std::vector<std::pair<double, std::string>> x_ticks;

  static Axes of(const Chart& chart);
};

struct Margins {
  std::vector<std::vector<std::string>> lines;
  size_t every = 1;
  float left = 0;
  float top = 0;
  float bottom = 0;
};

Margins axis_margins(const Chart& chart, const Axes& axes, Rect plot);

// ------------------------------------------------------------- drawing

/// The items of a chart part drawn at `w` × `h` points; `theme` in the
/// theme's slot order, possibly short or empty. Empty for a size that is
/// not finite and positive or a part without a drawable chart.
std::vector<GraphicItem> chart_items(const El& root, std::span<const Rgb> theme, float w, float h);
/// Appends the plot of a bar, line, area or scatter chart.
void cartesian(std::vector<GraphicItem>& items, const Chart& chart, Rect plot);
void draw_data_labels(std::vector<GraphicItem>& items, std::span<const DataLabel> labels, float size,
                      bool horizontal);
/// Appends a chart text (colour 595959, default font).
void text(std::vector<GraphicItem>& items, Rect rect, std::string_view s, float size, doc::TextAlign align,
          bool bold);
/// Appends a filled path; nothing for no segments.
void fill(std::vector<GraphicItem>& items, std::vector<doc::PathSeg> segs, Rgb colour);
/// Appends at most 16 cubic pieces along a circle from angle `a0` to `a1`
/// (radians, 0 straight up, clockwise).
void arc(std::vector<doc::PathSeg>& segs, double cx, double cy, double r, double a0, double a1);

}  // namespace brivel::docx::read::chart
