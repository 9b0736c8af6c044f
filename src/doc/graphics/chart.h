#pragma once
// ChartSpec: the editable data behind a chart: its type, category labels,
// data series, optional title and legend, and whether data labels show.
//
// A record read from JSON may hold anything; `sanitize` bounds it before it
// is drawn or stored by a command or a reader: at most 4,000 points and
// 100,000 values, every series exactly as long as the categories, every
// text clean (`chart::clean_text`), every value finite or missing.
//
// JSON: {"type", "categories", "series", "title", "legend", "dataLabels"},
// every key written (an absent title or legend as null); a series is
// {"name", "values"}, a missing value null. Ids are read exactly, case
// included; `from_id` is the lenient parser for command parameters.

#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

enum class ChartType : uint8_t { Column, ColumnStacked, Bar, BarStacked, Line, Area, Pie, Doughnut, Scatter };

constexpr std::array<std::string_view, 9> CHART_TYPE_IDS = {"column", "columnStacked", "bar",
                                                             "barStacked", "line", "area",
                                                             "pie", "doughnut", "scatter"};

enum class LegendPos : uint8_t { Right, Left, Top, Bottom };

constexpr std::array<std::string_view, 4> LEGEND_POS_IDS = {"right", "left", "top", "bottom"};

/// The id of a chart type or a legend position, trimmed of white space and
/// compared without regard to ASCII case; nothing for any other text.
std::optional<ChartType> chart_type_from_id(std::string_view id);
std::optional<LegendPos> legend_pos_from_id(std::string_view id);

struct ChartSeries {
  std::string name;
  /// One per category; absent: a missing point. Compared as numbers.
  std::vector<std::optional<double>> values;

  friend bool operator==(const ChartSeries&, const ChartSeries&) = default;
};

struct ChartSpec {
  /// Most points a sanitized chart keeps ...
  static constexpr size_t MAX_POINTS = 4'000;
  /// ... most series ...
  static constexpr size_t MAX_SERIES = 255;
  /// ... and most values over all series.
  static constexpr size_t MAX_VALUES = 100'000;

  ChartType type = ChartType::Column;
  std::vector<std::string> categories;
  std::vector<ChartSeries> series;
  /// Absent: no title.
  std::optional<std::string> title;
  /// Absent: no legend.
  std::optional<LegendPos> legend;
  bool data_labels = false;

  /// Sample data for a new chart of the type.
  static ChartSpec sample(ChartType type);
  /// Bounds the record in place (see the header comment); never fails.
  void sanitize();
  static ChartSpec sanitized(ChartSpec spec);

  friend bool operator==(const ChartSpec&, const ChartSpec&) = default;
};

namespace chart {

/// A label cleaned for a chart: control characters become spaces, white
/// space is trimmed from both ends, and at most 255 characters are kept
/// (trailing white space left by the cut removed); only the first 1,020
/// characters are ever looked at.
std::string clean_text(std::string_view text);

}  // namespace chart

namespace graphics_text {

/// The cleaning that charts and SmartArt share (see chart::clean_text).
std::string clean_label(std::string_view text);
/// Trimmed of Unicode white space, then equal to one of `ids` ignoring the
/// case of ASCII letters: its index.
std::optional<size_t> match_id(std::string_view text, const std::string_view* ids, size_t count);

}  // namespace graphics_text

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ChartType)
BRIVEL_JSON_DECLARE(brivel::doc::LegendPos)
BRIVEL_JSON_DECLARE(brivel::doc::ChartSeries)
BRIVEL_JSON_DECLARE(brivel::doc::ChartSpec)
