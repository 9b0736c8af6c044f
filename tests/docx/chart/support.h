#pragma once
// Helpers of the chart drawing tests: chart parts from snippets of their
// plot area, series and number caches, and item lookups.

#include "doc/document/settings.h"
#include "docx/read/chart/chart.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::test {

namespace ch = read::chart;
using Opt = std::optional<double>;
using Values = std::vector<std::optional<double>>;

/// A chart space holding `chart` (the inside of "c:chart") and `extra`
/// after it.
inline El chart_space(std::string_view chart, std::string_view extra = "") {
  const std::string text = std::string("<c:chartSpace xmlns:c=\"") + std::string(uri::NS_C) + "\" xmlns:a=\"" +
                           std::string(uri::NS_A) + "\"><c:chart>" + std::string(chart) + "</c:chart>" +
                           std::string(extra) + "</c:chartSpace>";
  auto root = xml::parse(text);
  EXPECT_TRUE(root) << chart;
  return root ? std::move(*root) : El{};
}

/// A chart space whose plot area holds `plot`; `chart_rest` follows the
/// plot area inside "c:chart".
inline El plot_space(std::string_view plot, std::string_view chart_rest = "", std::string_view extra = "") {
  return chart_space("<c:plotArea>" + std::string(plot) + "</c:plotArea>" + std::string(chart_rest), extra);
}

/// A number cache of optional values ("" for a missing point).
inline std::string num_cache(const std::vector<std::string>& values, std::string_view format = "") {
  std::string s = "<c:numRef><c:f>Sheet1!$B$2</c:f><c:numCache>";
  if (!format.empty()) s += "<c:formatCode>" + std::string(format) + "</c:formatCode>";
  s += "<c:ptCount val=\"" + std::to_string(values.size()) + "\"/>";
  for (size_t i = 0; i < values.size(); ++i)
    if (!values[i].empty()) s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + values[i] + "</c:v></c:pt>";
  return s + "</c:numCache></c:numRef>";
}

inline std::string str_cache(const std::vector<std::string>& labels) {
  std::string s = "<c:strRef><c:strCache><c:ptCount val=\"" + std::to_string(labels.size()) + "\"/>";
  for (size_t i = 0; i < labels.size(); ++i)
    s += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + labels[i] + "</c:v></c:pt>";
  return s + "</c:strCache></c:strRef>";
}

/// One "c:ser" with a name, values and more children.
inline std::string ser(std::string_view name, const std::vector<std::string>& values, std::string_view rest = "",
                       const std::vector<std::string>& cats = {}) {
  std::string s = "<c:ser><c:idx val=\"0\"/>";
  if (!name.empty()) s += "<c:tx><c:strRef><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>" +
                          std::string(name) + "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
  s += std::string(rest);
  if (!cats.empty()) s += "<c:cat>" + str_cache(cats) + "</c:cat>";
  return s + "<c:val>" + num_cache(values) + "</c:val></c:ser>";
}

/// Upright category and value axes with gridlines.
inline std::string axes(std::string_view val_extra = "", std::string_view cat_extra = "") {
  return "<c:catAx><c:axId val=\"1\"/><c:delete val=\"0\"/><c:axPos val=\"b\"/>" + std::string(cat_extra) +
         "</c:catAx><c:valAx><c:axId val=\"2\"/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:majorGridlines/>" +
         std::string(val_extra) + "</c:valAx>";
}

inline const std::vector<doc::Rgb>& theme() {
  static const std::vector<doc::Rgb> t = doc::default_theme_colors();
  return t;
}

inline std::optional<ch::Chart> parse(const El& root) { return ch::Chart::parse(root, theme()); }

template <typename T>
std::vector<T> of_kind(const std::vector<doc::GraphicItem>& items) {
  std::vector<T> out;
  for (const auto& i : items)
    if (const auto* x = std::get_if<T>(&i.value)) out.push_back(*x);
  return out;
}

inline std::vector<std::string> texts(const std::vector<doc::GraphicItem>& items) {
  std::vector<std::string> out;
  for (const auto& t : of_kind<doc::item::Text>(items)) out.push_back(t.text);
  return out;
}

inline constexpr doc::Rgb rgb(uint32_t v) {
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace brivel::docx::test
