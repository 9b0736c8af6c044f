/*
 * Reads colours, Base64, percent escapes and data URIs from text, and writes Base64. parse_color
 * lower-cases its input once and chooses by prefix: "#" forms are read as hexadecimal, "rgb(" and
 * "rgba(" go through functional, component and parse_number, and the rest is looked up in
 * COLOR_NAMES. data_uri only splits its text and hands the payload to base64_decode or
 * percent_decode. Failure is an empty optional, so an empty byte vector is a successful result and
 * callers must tell the two apart.
 */
#include "formats/model/encoding.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace brivel::formats::model {
namespace {

struct Named {
  std::string_view name;
  doc::Rgb rgb;
};

// Names must stay lower case, because parse_color compares them with lower-cased text, and the
// array size must follow the number of entries.
constexpr std::array<Named, 20> COLOR_NAMES = {{
    {"red", {0xFF, 0x00, 0x00}},     {"lime", {0x00, 0xFF, 0x00}},    {"blue", {0x00, 0x00, 0xFF}},
    {"cyan", {0x00, 0xFF, 0xFF}},    {"aqua", {0x00, 0xFF, 0xFF}},    {"gray", {0x80, 0x80, 0x80}},
    {"grey", {0x80, 0x80, 0x80}},    {"navy", {0x00, 0x00, 0x80}},    {"teal", {0x00, 0x80, 0x80}},
    {"black", {0x00, 0x00, 0x00}},   {"white", {0xFF, 0xFF, 0xFF}},   {"green", {0x00, 0x80, 0x00}},
    {"olive", {0x80, 0x80, 0x00}},   {"yellow", {0xFF, 0xFF, 0x00}},  {"silver", {0xC0, 0xC0, 0xC0}},
    {"maroon", {0x80, 0x00, 0x00}},  {"purple", {0x80, 0x00, 0x80}},  {"orange", {0xFF, 0xA5, 0x00}},
    {"magenta", {0xFF, 0x00, 0xFF}}, {"fuchsia", {0xFF, 0x00, 0xFF}},
}};

// A decimal number with an optional sign, fraction and exponent, the whole
// text and nothing else.
std::optional<float> parse_number(std::string_view text) {
  // std::from_chars takes a leading "-" but no "+", so the plus is removed here; the second test
  // keeps "+-5" from passing as -5.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters fail ("12px"), and so does a value outside float's range: "1e99" gives
  // nothing instead of being clamped to 255 later.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One component of rgb(): a number 0-255 or a percentage, rounded with
// halves away from zero. The percentage is scaled in single precision on
// purpose: 50% is 127.5 there and becomes 128.
std::optional<uint8_t> component(std::string_view piece) {
  piece = unicode::trim(piece);
  const bool percent = piece.ends_with('%');
  if (percent) piece.remove_suffix(1);
  const std::optional<float> number = parse_number(piece);
  if (!number) return std::nullopt;
  float value = *number;
  // from_chars also accepts "nan" and "inf". Infinity is handled by the clamp, but NaN passes
  // through a clamp unchanged and converting it to an integer is undefined, so it becomes 0 here.
  if (std::isnan(value)) return uint8_t{0};
  if (percent) {
    value = std::clamp(value, 0.0f, 100.0f);
    value = value * 2.55f;
  } else {
    value = std::clamp(value, 0.0f, 255.0f);
  }
  return static_cast<uint8_t>(std::min(std::round(value), 255.0f));
}

// Reads what follows "rgb(" or "rgba(". The closing parenthesis is optional, and only the first
// three pieces are looked at, so an alpha or anything after the third comma is ignored unchecked.
// A piece that can't be read leaves the count short: "255,x,0" ends with 2 values and gives
// nothing.
std::optional<doc::Rgb> functional(std::string_view args) {
  while (args.ends_with(')')) args.remove_suffix(1);
  std::array<uint8_t, 3> read{};
  size_t count = 0;
  size_t start = 0;
  for (size_t piece = 0; piece < 3; ++piece) {
    const size_t comma = args.find(',', start);
    const std::string_view text = args.substr(start, comma == std::string_view::npos ? args.size() - start : comma - start);
    if (const auto value = component(text)) read[count++] = *value;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (count != 3) return std::nullopt;
  return doc::Rgb{read[0], read[1], read[2]};
}

constexpr std::string_view BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The ranges follow the order of BASE64, so encoder and decoder agree; "-" and "_" are the
// URL-safe spellings of 62 and 63. -1 marks a byte that is no digit.
constexpr int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// base64_value of every byte.
constexpr std::array<int8_t, 256> BASE64_VALUES = [] {
  std::array<int8_t, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<size_t>(b)] = static_cast<int8_t>(base64_value(static_cast<char>(b)));
  return table;
}();

}  // namespace

std::optional<doc::Rgb> parse_color(std::string_view text) {
  const std::string lower = ascii::to_lower(unicode::trim(text));
  if (lower.empty()) return std::nullopt;
  // A view into `lower`, which has to outlive it.
  const std::string_view t = lower;
  if (t.starts_with('#')) {
    // "#" and three ASCII characters. The size counts bytes, so the checks keep a multi-byte
    // character from being taken for digits; other lengths go to doc::Rgb::parse.
    const bool short_form =
        t.size() == 4 && static_cast<uint8_t>(t[1]) < 0x80 && static_cast<uint8_t>(t[2]) < 0x80 &&
        static_cast<uint8_t>(t[3]) < 0x80;
    if (!short_form) return doc::Rgb::parse(t.substr(1));
    std::array<uint8_t, 3> parts{};
    for (size_t k = 0; k < 3; ++k) {
      const auto digit = ascii::hex_value(t[k + 1]);
      if (!digit) return std::nullopt;
      // Multiplying by 17 doubles the digit: "a" is 10, and 10 * 17 = 170 = 0xAA.
      parts[k] = static_cast<uint8_t>(*digit * 17);
    }
    return doc::Rgb{parts[0], parts[1], parts[2]};
  }
  if (t.starts_with("rgb(")) return functional(t.substr(4));
  if (t.starts_with("rgba(")) return functional(t.substr(5));
  for (const Named& named : COLOR_NAMES) {
    if (named.name == t) return named.rgb;
  }
  return std::nullopt;
}

std::string base64_encode(std::span<const uint8_t> bytes) {
  // Four characters for each started group of three bytes, filled with "=" beforehand, so the
  // padding is whatever the code below leaves unwritten. The single byte 0x4D becomes 19 and 16,
  // "T" and "Q", and the result is "TQ==".
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  size_t at = 0;
  size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    const uint32_t v = uint32_t{bytes[k]} << 16 | uint32_t{bytes[k + 1]} << 8 | bytes[k + 2];
    out[at++] = BASE64[v >> 18];
    out[at++] = BASE64[(v >> 12) & 63];
    out[at++] = BASE64[(v >> 6) & 63];
    out[at++] = BASE64[v & 63];
  }
  const size_t rest = bytes.size() - k;
  if (rest > 0) {
    const uint32_t v = uint32_t{bytes[k]} << 16 | (rest == 2 ? uint32_t{bytes[k + 1]} << 8 : 0);
    out[at++] = BASE64[v >> 18];
    out[at++] = BASE64[(v >> 12) & 63];
    if (rest == 2) out[at] = BASE64[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  // Whole groups of four digits go at once; white space, the end and
  // anything else take the byte-by-byte road, with the same results.
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  // `bits` holds the `held` low bits not yet written out. The buffer is sized for the most bytes
  // the text can give and cut to `at` at the end.
  size_t at = 0;
  uint32_t bits = 0;
  int held = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t k = 0;
  while (k < n) {
    // Only on a byte boundary: with bits still held, as after white space inside a group, four
    // digits would not line up with three bytes.
    if (held == 0 && k + 4 <= n) {
      const int a = BASE64_VALUES[p[k]];
      const int b = BASE64_VALUES[p[k + 1]];
      const int c = BASE64_VALUES[p[k + 2]];
      const int d = BASE64_VALUES[p[k + 3]];
      // A single -1 makes the combined value negative, so one test covers four digits.
      if ((a | b | c | d) >= 0) {
        const uint32_t v = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                           static_cast<uint32_t>(c) << 6 | static_cast<uint32_t>(d);
        out[at] = static_cast<uint8_t>(v >> 16);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
        out[at + 2] = static_cast<uint8_t>(v);
        at += 3;
        k += 4;
        continue;
      }
    }
    const char ch = text[k++];
    if (ch == '=') break;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r') continue;
    const int value = BASE64_VALUES[static_cast<unsigned char>(ch)];
    if (value < 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(value);
    held += 6;
    // For "TQ==", 19 and 16 give bits = 19 * 64 + 16 = 1232 with 12 held; 1232 >> 4 = 77 = 0x4D is
    // written and 4 bits stay. Bits left over at the end are dropped, so a lone last digit adds no
    // byte.
    if (held >= 8) {
      held -= 8;
      out[at++] = static_cast<uint8_t>(bits >> held);
      bits &= (1u << held) - 1;
    }
  }
  out.resize(at);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    // Both digits must lie inside the text: "%41" becomes "A", while "%4" at the end is copied.
    // Decoded bytes are not read again, so "%2541" gives "%41".
    if (text[k] == '%' && k + 2 < text.size()) {
      const auto high = ascii::hex_value(text[k + 1]);
      const auto low = ascii::hex_value(text[k + 2]);
      if (high && low) {
        out += static_cast<char>(*high << 4 | *low);
        k += 2;
        continue;
      }
    }
    out += text[k];
  }
  return out;
}

std::optional<std::vector<uint8_t>> data_uri(std::string_view text) {
  text = unicode::trim(text);
  if (!text.starts_with("data:")) return std::nullopt;
  const size_t comma = text.find(',', 5);
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view header = text.substr(5, comma - 5);
  const std::string_view payload = text.substr(comma + 1);
  // The media type is not checked and may be missing: "data:,a%20b" has an empty header and gives
  // the bytes of "a b".
  if (header.ends_with(";base64")) return base64_decode(payload);
  const std::string decoded = percent_decode(payload);
  return std::vector<uint8_t>(decoded.begin(), decoded.end());
}

}  // namespace brivel::formats::model
