/*
 * Turns HTML character references into UTF-8 text and the bytes of an HTML file into a string.
 * `unescape` and `unescape_into` look for each "&" and pass the name after it to `decode_entity`,
 * which reads a number or searches the sorted table of names. `decode` stands apart from them: it
 * settles whether the bytes can be taken as UTF-8 or must go through `txt::decode`. The functions
 * share just constant tables, so they may be called in any order.
 */
#include "formats/html/entities.h"

#include "base/ascii.h"
#include "formats/txt.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>

namespace brivel::formats::html {
namespace {

// The name is stored without "&" and ";", and one code point per entry is why a named reference
// yields a single character.
struct Named {
  std::string_view name;
  char32_t cp;
};

// Sorted by byte order for a binary search. Generated once from Python's
// html.entities.html5, where each of these names is one character.
constexpr std::array<Named, 95> NAMED = {{
    {"AElig", 0x00C6},
    {"AMP", 0x0026},
    {"Aring", 0x00C5},
    {"Auml", 0x00C4},
    {"Ccedil", 0x00C7},
    {"Dagger", 0x2021},
    {"Eacute", 0x00C9},
    {"GT", 0x003E},
    {"LT", 0x003C},
    {"Ntilde", 0x00D1},
    {"Omega", 0x03A9},
    {"Oslash", 0x00D8},
    {"Ouml", 0x00D6},
    {"QUOT", 0x0022},
    {"Uuml", 0x00DC},
    {"aacute", 0x00E1},
    {"acirc", 0x00E2},
    {"aelig", 0x00E6},
    {"agrave", 0x00E0},
    {"alpha", 0x03B1},
    {"amp", 0x0026},
    {"apos", 0x0027},
    {"aring", 0x00E5},
    {"auml", 0x00E4},
    {"bdquo", 0x201E},
    {"beta", 0x03B2},
    {"bull", 0x2022},
    {"ccedil", 0x00E7},
    {"cent", 0x00A2},
    {"check", 0x2713},
    {"copy", 0x00A9},
    {"dagger", 0x2020},
    {"darr", 0x2193},
    {"deg", 0x00B0},
    {"delta", 0x03B4},
    {"divide", 0x00F7},
    {"eacute", 0x00E9},
    {"ecirc", 0x00EA},
    {"egrave", 0x00E8},
    {"emsp", 0x2003},
    {"ensp", 0x2002},
    {"euro", 0x20AC},
    {"frac12", 0x00BD},
    {"frac14", 0x00BC},
    {"frac34", 0x00BE},
    {"gamma", 0x03B3},
    {"ge", 0x2265},
    {"gt", 0x003E},
    {"harr", 0x2194},
    {"hellip", 0x2026},
    {"iacute", 0x00ED},
    {"iexcl", 0x00A1},
    {"infin", 0x221E},
    {"iquest", 0x00BF},
    {"laquo", 0x00AB},
    {"larr", 0x2190},
    {"ldquo", 0x201C},
    {"le", 0x2264},
    {"lsquo", 0x2018},
    {"lt", 0x003C},
    {"mdash", 0x2014},
    {"middot", 0x00B7},
    {"mu", 0x03BC},
    {"nbsp", 0x00A0},
    {"ndash", 0x2013},
    {"ne", 0x2260},
    {"ntilde", 0x00F1},
    {"oacute", 0x00F3},
    {"omega", 0x03C9},
    {"oslash", 0x00F8},
    {"ouml", 0x00F6},
    {"para", 0x00B6},
    {"pi", 0x03C0},
    {"plusmn", 0x00B1},
    {"pound", 0x00A3},
    {"quot", 0x0022},
    {"raquo", 0x00BB},
    {"rarr", 0x2192},
    {"rdquo", 0x201D},
    {"reg", 0x00AE},
    {"rsquo", 0x2019},
    {"sbquo", 0x201A},
    {"sect", 0x00A7},
    {"shy", 0x00AD},
    {"sigma", 0x03C3},
    {"szlig", 0x00DF},
    {"thinsp", 0x2009},
    {"times", 0x00D7},
    {"trade", 0x2122},
    {"uacute", 0x00FA},
    {"uarr", 0x2191},
    {"uuml", 0x00FC},
    {"yen", 0x00A5},
    {"zwj", 0x200D},
    {"zwnj", 0x200C},
}};

// Windows-1252 for the bytes 0x80-0x9F; 0 where the code page leaves the
// byte undefined and the value stays as it is.
constexpr std::array<char32_t, 32> C1_1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// How far after an "&" a ";" may end a reference's name.
constexpr size_t NAME_WINDOW = 33;
// How much of a file is searched for a declared charset.
constexpr size_t CHARSET_HEAD = 2048;

// The value of a digit in the chosen base, or -1. Letters are refused before `ascii::hex_value` is
// asked when the base is ten, so "#4A" is no reference while "#x4A" is.
int digit_value(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  const std::optional<uint8_t> value = ascii::hex_value(c);
  return value ? *value : -1;
}

// Takes what follows the "#". "x41" drops the "x", then counts 4 * 16 + 1 = 65, an "A". The prefix
// is removed before the plus sign, so "x+41" is read but "+x41" is not. With no digits left ("",
// "x" or "+") there is no result.
std::optional<char32_t> numeric(std::string_view digits) {
  const bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
  if (hex) digits.remove_prefix(1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  const uint64_t base = hex ? 16 : 10;
  uint64_t value = 0;
  for (const char c : digits) {
    const int d = digit_value(c, hex);
    if (d < 0) return std::nullopt;
    value = value * base + static_cast<uint64_t>(d);
    // Tested inside the loop so that a long run of digits cannot wrap: the value stays below 2^32
    // before each step, and 16 times that plus 15 fits easily in 64 bits.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (value == 0) return unicode::REPLACEMENT_CHARACTER;
  // "#128" is 0x80, entry 0 of the table, and gives U+20AC. "#129" finds a 0 there and stays
  // U+0081.
  if (value >= 0x80 && value <= 0x9F) {
    const char32_t mapped = C1_1252[value - 0x80];
    return mapped != 0 ? mapped : static_cast<char32_t>(value);
  }
  if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return unicode::REPLACEMENT_CHARACTER;
  return static_cast<char32_t>(value);
}

// Whether the bytes are UTF-8 without an invalid sequence (a real U+FFFD
// is its own three bytes).
bool valid_utf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    // ASCII bytes are valid by themselves, so they skip the decoder.
    if (b < 0x80) {
      ++at;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    if (d.cp == unicode::REPLACEMENT_CHARACTER && text.substr(at, 3) != "\xEF\xBF\xBD") return false;
    at += d.len;
  }
  return true;
}

// A plain text search, not a parse: a match anywhere in the head counts, inside a comment too, and
// a declaration cut off by the end of the head does not.
bool declares_single_byte(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), CHARSET_HEAD);
  // Only A-Z are lowered; an invalid sequence becomes U+FFFD, which never
  // adds or removes an ASCII byte, so the raw bytes serve for the search.
  const std::string head = ascii::to_lower(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
  return head.find("charset=windows-1252") != std::string::npos ||
         head.find("charset=iso-8859-1") != std::string::npos ||
         head.find("charset=\"windows-1252\"") != std::string::npos;
}

}  // namespace

std::optional<std::string> decode_entity(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::optional<char32_t> cp;
  if (name.front() == '#') {
    cp = numeric(name.substr(1));
  } else {
    // `lower_bound` gives the first entry not less than the name, which need not be equal: "amq"
    // lands on "apos". Hence the comparison that follows.
    const auto it = std::ranges::lower_bound(NAMED, name, {}, &Named::name);
    if (it != NAMED.end() && it->name == name) cp = it->cp;
  }
  if (!cp) return std::nullopt;
  std::string out;
  unicode::append_utf8(out, *cp);
  return out;
}

// `out` is emptied before `text` is read, so `text` must not be a view of `out`.
void unescape_into(std::string_view text, std::string& out) {
  out.clear();
  size_t amp = text.find('&');
  if (amp == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.reserve(text.size());
  size_t at = 0;
  while (amp != std::string_view::npos) {
    out.append(text, at, amp - at);
    // An "&" as the last byte gives an empty window, because a start equal to the size is allowed.
    // The ";" must lie inside the window, so a name has at most 32 bytes.
    const std::string_view window = text.substr(amp + 1, NAME_WINDOW);
    const size_t semi = window.find(';');
    std::optional<std::string> replaced;
    if (semi != std::string_view::npos) replaced = decode_entity(window.substr(0, semi));
    if (replaced) {
      out += *replaced;
      // Steps over the "&", the name and the ";". In "a&lt;b" the "&" is at 1 and `semi` is 2, so
      // reading goes on at 5, the "b".
      at = amp + 1 + semi + 1;
    } else {
      out += '&';
      // Just the "&" is consumed, so a reference inside the rejected name is still found: "&x&lt;"
      // becomes "&x<".
      at = amp + 1;
    }
    amp = text.find('&', at);
  }
  out.append(text, at, std::string_view::npos);
}

std::string unescape(std::string_view text) {
  std::string out;
  unescape_into(text, out);
  return out;
}

std::string decode(std::span<const uint8_t> bytes) {
  const auto starts = [&](std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  // Marks are tested first because a file with the UTF-8 mark is itself valid UTF-8 and would
  // otherwise be returned with the mark in its text.
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF}) || starts({0xEF, 0xBB, 0xBF})) return txt::decode(bytes);
  // A declared charset is honoured before the validity test, so such a page goes to `txt::decode`
  // even when its bytes would pass as UTF-8.
  if (declares_single_byte(bytes)) return txt::decode(bytes);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (valid_utf8(text)) return std::string(text);
  return txt::decode(bytes);
}

}  // namespace brivel::formats::html
