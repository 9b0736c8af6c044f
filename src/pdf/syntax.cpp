#include "pdf/syntax.h"

#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivel::pdf {

void append_number(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  // Six decimals are finer than any device; what would round to zero is
  // written as zero so "-0" never appears.
  const double rounded = std::round(v * 1e6) / 1e6;
  if (rounded == 0) {
    out += '0';
    return;
  }
  if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(rounded)).ptr;
    out.append(buf, static_cast<size_t>(end - buf));
    return;
  }
  // The value is the double nearest a whole number of millionths. Below a
  // billion that double lies within 1.2e-7 of the number, so the number's
  // digits are its six decimals, written here from the whole millionths.
  const double millionths = std::round(v * 1e6);
  if (std::fabs(millionths) < 1e15) {
    const auto m = static_cast<uint64_t>(std::fabs(millionths));
    if (millionths < 0) out += '-';
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf, m / 1'000'000).ptr;
    *end++ = '.';
    uint64_t fraction = m % 1'000'000;
    int digits = 6;
    while (digits > 0 && fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    for (int k = digits; k-- > 0; fraction /= 10) end[k] = static_cast<char>('0' + fraction % 10);
    out.append(buf, static_cast<size_t>(end + digits - buf));
    return;
  }
  // Room for the longest double with six decimals (over 300 digits). The
  // value is the double nearest a whole number of millionths, so its six
  // decimals are that number whatever way a tie would be rounded.
  char buf[384];
  const auto written = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 6);
  size_t n = written.ec == std::errc() ? static_cast<size_t>(written.ptr - buf) : 0;
  while (n > 0 && buf[n - 1] == '0') --n;
  if (n > 0 && buf[n - 1] == '.') --n;
  out.append(buf, n);
}

void append_uint(std::string& out, uint64_t v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, static_cast<size_t>(end - buf));
}

std::string number(double v) {
  std::string out;
  append_number(out, v);
  return out;
}

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, uint8_t b) {
  out += HEX[b >> 4];
  out += HEX[b & 15];
}

void append_unit(std::string& out, uint16_t u) {
  append_hex_byte(out, static_cast<uint8_t>(u >> 8));
  append_hex_byte(out, static_cast<uint8_t>(u & 0xFF));
}

}  // namespace

std::string utf16_hex(std::string_view utf8) {
  std::string out;
  out.reserve(4 * utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unicode::Decoded d = unicode::decode_utf8(utf8, i);
    i += d.len;
    const char32_t c = d.cp;
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      append_unit(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
      append_unit(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      append_unit(out, static_cast<uint16_t>(c));
    }
  }
  return out;
}

std::string text_string(std::string_view utf8) {
  // Printable ASCII, tab and line breaks mean the same in PDFDocEncoding,
  // and some readers show only that form of a title correctly.
  const bool plain = std::ranges::all_of(utf8, [](char ch) {
    const auto c = static_cast<uint8_t>(ch);
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
  });
  if (plain) return hex_string(utf8);
  return "<FEFF" + utf16_hex(utf8) + ">";
}

std::string hex_string(std::string_view bytes) {
  std::string out = "<";
  out.reserve(2 + 2 * bytes.size());
  for (const char c : bytes) append_hex_byte(out, static_cast<uint8_t>(c));
  out += '>';
  return out;
}

namespace {

bool regular_in_name(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  switch (ch) {
    case '#': case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return false;
    default: return c > 0x20 && c < 0x7F;
  }
}

}  // namespace

void append_name(std::string& out, std::string_view raw) {
  out += '/';
  // Names are mostly plain words, appended whole.
  if (std::ranges::all_of(raw, regular_in_name)) {
    out += raw;
    return;
  }
  for (const char ch : raw) {
    if (regular_in_name(ch)) {
      out += ch;
    } else {
      out += '#';
      append_hex_byte(out, static_cast<uint8_t>(ch));
    }
  }
}

std::string name(std::string_view raw) {
  std::string out;
  append_name(out, raw);
  return out;
}

std::string pdf_date(const DateTime& d) {
  return fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}+00'00'", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

std::string xmp_date(const DateTime& d) {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}+00:00", d.year, d.month, d.day, d.hour, d.minute,
                     d.second);
}

std::string xml_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unicode::Decoded d = unicode::decode_utf8(utf8, i);
    const std::string_view bytes = utf8.substr(i, d.len);
    i += d.len;
    switch (d.cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // XML 1.0 has no form for the other control characters, and an
        // ill-formed byte becomes U+FFFD so the packet stays well-formed.
        if (d.cp < 0x20 && d.cp != '\t' && d.cp != '\n') break;
        if (d.cp == 0xFFFD || d.cp == 0xFFFE || d.cp == 0xFFFF) {
          out += "\xEF\xBF\xBD";
          break;
        }
        out += bytes;
    }
  }
  return out;
}

}  // namespace brivel::pdf
