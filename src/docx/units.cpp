/*
 * Turns attribute text into points, integers and switches, and writes points back as whole EMUs or
 * twentieths of a point. Numeric text first goes through bounded, which trims it and refuses empty
 * or overlong text, and then through parse_decimal or an exact integer parse. An empty result from
 * a numeric reader means that the attribute is missing or its text was refused. The functions
 * share no state and can be called in any order.
 */
#include "docx/units.h"

#include "unicode/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brivel::docx::units {

namespace {

constexpr size_t MAX_NUMBER_TEXT = 40;

constexpr bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// White space trimmed at both ends (all of Unicode's, ASCII first and fast).
std::string_view trim(std::string_view s) {
  while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
  // A byte from 0x80 up may belong to a multi-byte space such as U+00A0, which the loops above
  // cannot see. The cast matters where char is signed: such bytes would compare as negative.
  if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
    return unicode::trim(s);
  return s;
}

constexpr bool number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// A decimal floating-point number making up all of `s`: an optional sign,
// digits with an optional point, an optional exponent. Overflow gives an
// infinity, underflow zero.
std::optional<double> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars accepts a minus itself, so without this check +-5 would be read as -5.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  const char* end = s.data() + s.size();
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), end, value, std::chars_format::general);
  if (ptr != end) return std::nullopt;
  // This error covers both overflow and underflow and leaves value untouched. A wider type is
  // tried first, and if that fails too the exponent's sign decides: 1e9999 becomes infinity and
  // 1e-9999 zero.
  if (ec == std::errc::result_out_of_range) {
    long double wide = 0;
    auto [wptr, wec] = std::from_chars(s.data(), end, wide, std::chars_format::general);
    if (wptr != end) return std::nullopt;
    if (wec == std::errc()) {
      value = static_cast<double>(wide);
    } else {
      const size_t e = s.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
      value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::string_view> bounded(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.size() > MAX_NUMBER_TEXT) return std::nullopt;
  return text;
}

float clamp_points(float p) {
  // std::clamp would keep NaN too, but spell it out: NaN stays NaN here.
  if (p > MAX_POINTS) return MAX_POINTS;
  if (p < -MAX_POINTS) return -MAX_POINTS;
  return p;
}

}  // namespace

// The leading run of number characters is the value and the rest, trimmed, the unit. The divisor
// counts only when there is no unit: with 20, 720 gives 36 points, while 1in gives 72 whatever the
// divisor.
std::optional<float> measure(std::string_view text, float divisor) {
  const auto body = bounded(text);
  if (!body) return std::nullopt;
  size_t run = 0;
  while (run < body->size() && number_char((*body)[run])) ++run;
  const auto number = parse_decimal(body->substr(0, run));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const std::string_view unit = trim(body->substr(run));
  const double v = *number;
  double points;
  if (unit.empty()) points = v / static_cast<double>(divisor);
  else if (unit == "pt") points = v;
  else if (unit == "in") points = v * 72.0;
  else if (unit == "cm") points = v * 72.0 / 2.54;
  else if (unit == "mm") points = v * 72.0 / 25.4;
  else if (unit == "pc" || unit == "pi") points = v * 12.0;
  else if (unit == "px") points = v * 0.75;
  else if (unit == "emu") points = v / 12'700.0;
  else return std::nullopt;
  // A finite double can still become infinite as a float; such a value is refused, not clamped.
  const auto single = static_cast<float>(points);
  if (!std::isfinite(single)) return std::nullopt;
  return clamp_points(single);
}

std::optional<float> tw(const El& el, std::string_view name) {
  const auto value = el.attr(name);
  if (!value) return std::nullopt;
  return measure(*value, 20.0f);
}

// Plain digits are read exactly; other decimals go through double and round half away from zero,
// so 2.5 gives 3 and -2.5 gives -3. Digits beyond 64 bits take that route too and end at the
// limits.
std::optional<int64_t> int_of(std::string_view text) {
  const auto body = bounded(text);
  if (!body) return std::nullopt;
  std::string_view digits = *body;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (all_digits) {
    // Parse with the sign so that -9223372036854775808 fits.
    std::string_view signed_text = negative ? *body : digits;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (ec == std::errc() && ptr == signed_text.data() + signed_text.size()) return value;
  }
  const auto number = parse_decimal(*body);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const double r = std::round(*number);
  // The largest int64_t has no exact double, so the test is against 2^63; casting a double at or
  // above it would be undefined.
  constexpr double LIMIT = 9'223'372'036'854'775'808.0;  // 2^63
  if (r >= LIMIT) return std::numeric_limits<int64_t>::max();
  if (r <= -LIMIT) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

std::optional<uint32_t> u32_of(std::string_view text) {
  const auto value = int_of(text);
  if (!value) return std::nullopt;
  if (*value < 0) return 0u;
  if (*value > int64_t{std::numeric_limits<uint32_t>::max()}) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(*value);
}

// A missing w:val and any value but these five spellings, an empty one included, mean on.
bool on_off(const El& el) {
  const auto value = el.attr("w:val");
  if (!value) return true;
  const std::string_view v = trim(*value);
  return !(v == "0" || v == "off" || v == "false" || v == "False" || v == "FALSE");
}

// A missing child gives nothing, so callers can tell a switch that is not set from one turned off.
std::optional<bool> flag(const El& el, std::string_view name) {
  const El* child = el.child(name);
  if (!child) return std::nullopt;
  return on_off(*child);
}

// The clamp holds infinity to the limit, but NaN passes it and has no defined integer cast, hence
// the check. 1.5 points give 19050.
std::string emu(float points) {
  const float p = clamp_points(points);
  if (std::isnan(p)) return "0";
  return n(static_cast<int64_t>(std::round(static_cast<double>(p) * 12'700.0)));
}

std::string twips(float points) {
  const float t = std::round(clamp_points(points) * 20.0f);
  if (std::isnan(t)) return "0";
  return n(static_cast<int64_t>(t));
}

std::string n(int64_t value) { return std::to_string(value); }

}  // namespace brivel::docx::units
