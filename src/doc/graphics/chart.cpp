/*
 * Prepares chart data for use and ties it to its JSON form. `sanitize` first settles how many
 * points and series stay, then passes each remaining label, series name and the title through
 * `clean_label`. An id is parsed by finding its index in an id array and casting that index to the
 * enum, so array and enum must keep the same order. The JSON tables at the end only map fields;
 * they do not call `sanitize`, so code that reads a spec has to do that itself.
 */
#include "doc/graphics/chart.h"

#include "base/ascii.h"
#include "json/codec.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::doc {

namespace graphics_text {

namespace {

constexpr size_t LOOKED_AT = 1020;
constexpr size_t KEPT = 255;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string clean_label(std::string_view text) {
  // Only the first 1,020 characters are looked at, however long the text.
  std::string head;
  // Counts code points, not bytes: a text of 1,020 two-byte letters is still looked at whole.
  size_t count = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    if (count == LOOKED_AT) break;
    unicode::append_utf8(head, is_control(cp) ? U' ' : cp);
    ++count;
  }
  // Control characters are already spaces here, so a leading tab or line break is trimmed like any
  // blank. The view points into `head`, which is why the result is copied into a new string on
  // return.
  std::string_view trimmed = unicode::trim(head);
  trimmed = trimmed.substr(0, unicode::char_offset(trimmed, KEPT));
  return std::string(unicode::trim_end(trimmed));
}

// Only `text` is trimmed; the ids are compared as they stand, and the first match wins.
std::optional<size_t> match_id(std::string_view text, const std::string_view* ids, size_t count) {
  const std::string_view t = unicode::trim(text);
  for (size_t k = 0; k < count; ++k) {
    if (ascii::iequals(ids[k], t)) return k;
  }
  return std::nullopt;
}

}  // namespace graphics_text

std::optional<ChartType> chart_type_from_id(std::string_view id) {
  auto k = graphics_text::match_id(id, CHART_TYPE_IDS.data(), CHART_TYPE_IDS.size());
  if (!k) return std::nullopt;
  return static_cast<ChartType>(*k);
}

std::optional<LegendPos> legend_pos_from_id(std::string_view id) {
  auto k = graphics_text::match_id(id, LEGEND_POS_IDS.data(), LEGEND_POS_IDS.size());
  if (!k) return std::nullopt;
  return static_cast<LegendPos>(*k);
}

std::string chart::clean_text(std::string_view text) { return graphics_text::clean_label(text); }

namespace {

ChartSeries make_series(std::string name, std::initializer_list<double> values) {
  ChartSeries s;
  s.name = std::move(name);
  for (double v : values) s.values.emplace_back(v);
  return s;
}

}  // namespace

// Each sample has four categories and four values in every series, so it already keeps the
// equal-length rule of `sanitize`. The title stays absent and data labels stay off.
ChartSpec ChartSpec::sample(ChartType type) {
  ChartSpec spec;
  spec.type = type;
  spec.legend = LegendPos::Bottom;
  switch (type) {
    case ChartType::Pie:
    case ChartType::Doughnut:
      spec.categories = {"North", "East", "South", "West"};
      spec.series = {make_series("Share", {38, 24, 21, 17})};
      break;
    case ChartType::Scatter:
      spec.categories = {"1", "2", "3", "4"};
      spec.series = {make_series("Series 1", {2.1, 3.4, 3, 4.6}), make_series("Series 2", {1.2, 1.9, 2.8, 3.1})};
      break;
    default:
      spec.categories = {"Q1", "Q2", "Q3", "Q4"};
      spec.series = {make_series("Series 1", {3.2, 4.1, 3.6, 5}), make_series("Series 2", {2, 2.7, 3.9, 3.3}),
                     make_series("Series 3", {1.5, 2.2, 2.4, 3.8})};
      break;
  }
  return spec;
}

void ChartSpec::sanitize() {
  // Series past the limit go before the longest is measured, so their lengths do not raise the
  // point count.
  if (series.size() > MAX_SERIES) series.resize(MAX_SERIES);
  size_t longest = 0;
  // The longer of the two sides sets the point count: 3 categories and a series of 5 values give n
  // = 5, so two empty labels are added and shorter series are filled with missing points.
  for (const ChartSeries& s : series) longest = std::max(longest, s.values.size());
  // Series dropped below still count towards the points: they were read.
  const size_t n = std::min(std::max(categories.size(), longest), MAX_POINTS);
  // Keeps series times points within `MAX_VALUES`: 4,000 points leave room for 25 series, while
  // 100 points would allow 1,000 and so fall back to 255. The test for zero avoids a division by
  // zero.
  const size_t series_limit = n == 0 ? MAX_SERIES : std::min(MAX_SERIES, MAX_VALUES / n);
  if (series.size() > series_limit) series.resize(series_limit);
  if (categories.size() > n) categories.resize(n);
  for (std::string& c : categories) c = chart::clean_text(c);
  // Padding comes after the cleaning loop, since the added labels are empty and need none.
  categories.resize(n);
  for (ChartSeries& s : series) {
    s.name = chart::clean_text(s.name);
    if (s.values.size() > n) s.values.resize(n);
    for (std::optional<double>& v : s.values) {
      if (v && !std::isfinite(*v)) v.reset();
    }
    s.values.resize(n);
  }
  // A title that cleans to nothing becomes absent, whereas an empty category or series name stays,
  // because its position matters.
  if (title) {
    std::string cleaned = chart::clean_text(*title);
    if (cleaned.empty())
      title.reset();
    else
      title = std::move(cleaned);
  }
}

ChartSpec ChartSpec::sanitized(ChartSpec spec) {
  spec.sanitize();
  return spec;
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::ChartType, brivel::doc::CHART_TYPE_IDS, "variant identifier")
BRIVEL_JSON_ENUM_IMPL(brivel::doc::LegendPos, brivel::doc::LEGEND_POS_IDS, "variant identifier")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;

const json::FieldDesc CHART_SERIES_FIELDS[] = {
    json::field<&ChartSeries::name>("name"),
    json::field<&ChartSeries::values>("values", FIELD_DEFAULT),
};
// Every key is written; an absent title or legend as null.
const json::FieldDesc CHART_SPEC_FIELDS[] = {
    json::field<&ChartSpec::type>("type"),
    json::field<&ChartSpec::categories>("categories", FIELD_DEFAULT),
    json::field<&ChartSpec::series>("series", FIELD_DEFAULT),
    json::field<&ChartSpec::title>("title", FIELD_NULL_WHEN_UNSET),
    json::field<&ChartSpec::legend>("legend", FIELD_NULL_WHEN_UNSET),
    json::field<&ChartSpec::data_labels>("dataLabels", FIELD_DEFAULT),
};

}  // namespace

const json::RecordDesc CHART_SERIES_DESC{"struct ChartSeries", "struct ChartSeries with 2 elements",
                                         CHART_SERIES_FIELDS};
const json::RecordDesc CHART_SPEC_DESC{"struct ChartSpec", "struct ChartSpec with 6 elements", CHART_SPEC_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::ChartSeries, brivel::doc::CHART_SERIES_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::ChartSpec, brivel::doc::CHART_SPEC_DESC)
