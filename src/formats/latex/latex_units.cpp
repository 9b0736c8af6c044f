/*
 * Turns TeX lengths, size names and colours into numbers, mainly by looking names up in constant
 * tables. Lengths and the numeric colour models other than HTML share one strict float parse,
 * which fails unless it uses up the whole text. That parse lets infinity and NaN through, so each
 * caller must refuse or clamp them before converting to bytes or returning points.
 */
#include "formats/latex/latex_units.h"

#include "formats/model/encoding.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace brivel::formats::latex {
namespace {

struct Unit {
  std::string_view name;
  float factor;
};

// Points per unit. The relative lengths keep their backslash because the lookup compares what
// follows the number as written; em and ex are fixed, whatever the font size.
constexpr std::array<Unit, 12> UNITS = {{
    {"pt", 1.0f},
    {"bp", 1.00375f},
    {"in", 72.27f},
    {"cm", 28.45f},
    {"mm", 2.845f},
    {"em", 10.0f},
    {"ex", 4.3f},
    {"pc", 12.0f},
    {"\\hsize", LINE_WIDTH_PT},
    {"\\linewidth", LINE_WIDTH_PT},
    {"\\textwidth", LINE_WIDTH_PT},
    {"\\columnwidth", LINE_WIDTH_PT},
}};

struct Size {
  std::string_view name;
  float points;
};

constexpr std::array<Size, 10> SIZES = {{
    {"tiny", 5.0f},
    {"scriptsize", 7.0f},
    {"footnotesize", 8.0f},
    {"small", 9.0f},
    {"normalsize", 0.0f},
    {"large", 12.0f},
    {"Large", 14.4f},
    {"LARGE", 17.28f},
    {"huge", 20.74f},
    {"Huge", 24.88f},
}};

struct Named {
  std::string_view name;
  doc::Rgb rgb;
};

// xcolor's base names with the values its documentation gives.
constexpr std::array<Named, 19> NAMES = {{
    {"red", {255, 0, 0}},       {"green", {0, 255, 0}},      {"blue", {0, 0, 255}},     {"cyan", {0, 255, 255}},
    {"magenta", {255, 0, 255}}, {"yellow", {255, 255, 0}},   {"black", {0, 0, 0}},      {"white", {255, 255, 255}},
    {"gray", {128, 128, 128}},  {"darkgray", {64, 64, 64}},  {"lightgray", {191, 191, 191}},
    {"orange", {255, 128, 0}},  {"purple", {191, 0, 64}},    {"violet", {128, 0, 128}}, {"brown", {191, 128, 64}},
    {"olive", {128, 128, 0}},   {"lime", {191, 255, 0}},     {"pink", {255, 191, 191}}, {"teal", {0, 128, 128}},
}};

// The whole text as a float: an optional sign, digits with a fraction and
// an exponent, or "inf" and "nan" (which callers check).
std::optional<float> parse_float(std::string_view text) {
  // `from_chars` takes no leading plus, so it is removed here. A second sign is refused, or "+-5"
  // would read as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping early is a failure too: "1.2.3" is read up to the second dot and gives nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value must not be NaN, which the clamp would pass on to the cast; both callers rule it out.
// 0.5 becomes 127.5 and rounds to 128.
uint8_t scaled_unit(float value) {
  // 0-1 to 0-255, halves away from zero.
  return static_cast<uint8_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// The comma-separated values of an RGB or rgb specification, each trimmed;
// values that can't be read are skipped, and so are infinite ones and NaN
// when `finite_only`.
std::vector<float> values(std::string_view text, bool finite_only) {
  std::vector<float> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view piece =
        unicode::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Skipped pieces shorten the list, so callers check its size: "10,x,20" gives two values and
    // thus no colour.
    if (const auto value = parse_float(piece); value && (!finite_only || std::isfinite(*value))) out.push_back(*value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

std::optional<float> length_pt(std::string_view text) {
  text = unicode::trim(text);
  // Without a unit the search finds no end, so the minimum makes the number the whole text and the
  // empty unit then matches nothing.
  const size_t digits = std::min(text.find_first_not_of("0123456789.-"), text.size());
  float number = 1;
  if (digits > 0) {
    const auto parsed = parse_float(text.substr(0, digits));
    if (!parsed) return std::nullopt;
    number = *parsed;
  }
  const std::string_view unit = unicode::trim(text.substr(digits));
  for (const Unit& known : UNITS) {
    if (known.name != unit) continue;
    // "0.5\linewidth" gives 0.5 * 345 = 172.5 points; a bare "\linewidth" keeps the number 1 and
    // gives 345.
    const float points = number * known.factor;
    if (!std::isfinite(points) || points <= 0 || points >= 10000) return std::nullopt;
    return points;
  }
  return std::nullopt;
}

std::optional<float> size_of(std::string_view name) {
  for (const Size& size : SIZES) {
    if (size.name == name) return size.points;
  }
  return std::nullopt;
}

std::optional<doc::Rgb> parse_color(std::optional<std::string_view> color_model, std::string_view text) {
  text = unicode::trim(text);
  if (color_model) {
    const std::string_view name = unicode::trim(*color_model);
    // The qualifier matters: the plain name would mean this function.
    if (name == "HTML") return model::parse_color("#" + std::string(text));
    if (name == "gray") {
      const auto value = parse_float(text);
      if (!value || !std::isfinite(*value)) return std::nullopt;
      const uint8_t g = scaled_unit(*value);
      return doc::Rgb{g, g, g};
    }
    if (name == "RGB") {
      // Infinity is kept, as the clamp below can place it: "inf,-5,12.9" gives 255, 0 and 12.
      const std::vector<float> read = values(text, false);
      if (read.size() != 3) return std::nullopt;
      std::array<uint8_t, 3> rgb{};
      for (size_t k = 0; k < 3; ++k) {
        // NaN reads as 0; the fraction is cut off.
        rgb[k] = std::isnan(read[k]) ? 0 : static_cast<uint8_t>(std::clamp(read[k], 0.0f, 255.0f));
      }
      return doc::Rgb{rgb[0], rgb[1], rgb[2]};
    }
    if (name == "rgb") {
      // Values that are not finite are dropped here, so "nan,0,1" leaves two and gives no colour.
      const std::vector<float> read = values(text, true);
      if (read.size() != 3) return std::nullopt;
      return doc::Rgb{scaled_unit(read[0]), scaled_unit(read[1]), scaled_unit(read[2])};
    }
  }
  // Also reached with a model not handled above. "red!50" is cut to "red" and gives full red;
  // without a "!" the whole text is the name.
  const std::string_view name = unicode::trim(text.substr(0, text.find('!')));
  for (const Named& named : NAMES) {
    if (named.name == name) return named.rgb;
  }
  return std::nullopt;
}

}  // namespace brivel::formats::latex
