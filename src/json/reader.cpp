/*
 * Reads JSON text through a cursor, m_pos. An array is read by enter, then seq_next before each
 * element until it returns false, then leave and end_seq; objects go the same way with
 * map_next_key, parse_colon and end_map. parse_node follows that order recursively to build a
 * Value or Content tree, while skip_value passes over a value without building it. Strings come
 * back as views into the text or into the shared m_scratch buffer, so a later string read can
 * overwrite them. Line and column are worked out when an error is made.
 */
#include "json/reader.h"

#include "base/ascii.h"
#include "json/build_budget.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace brivel::json {
namespace {

constexpr std::string_view EOF_VALUE = "EOF while parsing a value";
constexpr std::string_view EOF_LIST = "EOF while parsing a list";
constexpr std::string_view EOF_OBJECT = "EOF while parsing an object";
constexpr std::string_view EOF_STRING = "EOF while parsing a string";
constexpr std::string_view EXPECTED_COLON = "expected `:`";
constexpr std::string_view EXPECTED_LIST_COMMA = "expected `,` or `]`";
constexpr std::string_view EXPECTED_OBJECT_COMMA = "expected `,` or `}`";
constexpr std::string_view EXPECTED_IDENT = "expected ident";
constexpr std::string_view EXPECTED_VALUE = "expected value";
constexpr std::string_view INVALID_ESCAPE = "invalid escape";
constexpr std::string_view INVALID_NUMBER = "invalid number";
constexpr std::string_view NUMBER_OUT_OF_RANGE = "number out of range";
constexpr std::string_view INVALID_CODE_POINT = "invalid unicode code point";
constexpr std::string_view CONTROL_CHARACTER = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view KEY_MUST_BE_STRING = "key must be a string";
constexpr std::string_view LONE_SURROGATE = "lone leading surrogate in hex escape";
constexpr std::string_view TRAILING_COMMA = "trailing comma";
constexpr std::string_view TRAILING_CHARACTERS = "trailing characters";
constexpr std::string_view END_OF_HEX_ESCAPE = "unexpected end of hex escape";
constexpr std::string_view RECURSION_LIMIT = "recursion limit exceeded";

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

// Eight bytes with the first in the lowest byte, on any machine.
uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  // Both callers use countr_zero to find the earliest byte of interest, which works only if the
  // first byte in the text is the lowest in the word.
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;
}

// The high bit of every byte of `w` that ends a plain stretch of string:
// a quote, a backslash, a control character or a non-ASCII byte. Bytes are
// in memory order (little-endian), and the lowest flagged byte is always a
// true one: the borrow that can flag a byte in error only runs upwards from
// a true match below it.
uint64_t string_stops(uint64_t w) {
  const uint64_t quote = w ^ (ONES * '"');
  const uint64_t backslash = w ^ (ONES * '\\');
  // A byte equal to the quote is 0 after the xor, and subtracting 1 borrows into its high bit; `&
  // ~` drops bytes whose high bit was set beforehand. The control test subtracts 0x20 instead, so
  // 0x1f is flagged and 0x20 is not.
  const uint64_t is_quote = (quote - ONES) & ~quote;
  const uint64_t is_backslash = (backslash - ONES) & ~backslash;
  const uint64_t is_control = (w - ONES * 0x20) & ~w;
  return (is_quote | is_backslash | is_control | w) & HIGHS;
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    uint32_t cp;
    // The lead byte gives the count of continuation bytes, n, and the first payload bits. A stray
    // continuation byte such as 0x80 fits no pattern and fails.
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
    else return false;
    if (end - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms are refused: C0 80 would decode to 0, which fits in one byte. The next test
    // refuses surrogates and values past U+10FFFF.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

// Expects a code point up to 0x10FFFF and does not look for surrogates; parse_escape sorts those
// out before calling. 0x20AC takes the three-byte branch and gives E2 82 AC.
void push_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

Reader::Place Reader::place_of(size_t index) const {
  Place p{1, 0};
  size_t line_start = 0;
  for (size_t k = 0; k < index && k < m_text.size(); ++k) {
    if (m_text[k] == '\n') {
      ++p.line;
      line_start = k + 1;
    }
  }
  p.column = static_cast<uint32_t>(index - line_start);
  return p;
}

// Names the last byte consumed, so callers step over an offending byte before calling this.
// peek_error is for a byte still unread and counts one further, capped at the end of the text.
Error Reader::error(std::string_view message) const {
  Place p = place_of(m_pos);
  return Error(std::string(message), p.line, p.column);
}

Error Reader::peek_error(std::string_view message) const {
  Place p = place_of(std::min(m_pos + 1, m_text.size()));
  return Error(std::string(message), p.line, p.column);
}

// Leaves an existing place alone, since it was set nearer to the fault. When the cursor rests on a
// closing bracket found by seq_next or map_next_key_start, the place counts that bracket as read.
Error Reader::fix(Error e) const {
  if (!e.has_position()) {
    Place p = place_of(m_pos == m_closing ? m_pos + 1 : m_pos);
    e.set_position(p.line, p.column);
  }
  return e;
}

// A successful call must be matched by leave(). On failure the count is restored here, so the
// caller returns without leaving. The limit is hit when the count reaches 0: a budget of 3 allows
// two open levels.
Result<void> Reader::enter() {
  if (--m_remaining_depth == 0) {
    ++m_remaining_depth;
    return std::unexpected(peek_error(RECURSION_LIMIT));
  }
  return {};
}

// The caller has consumed the first letter and passes the rest, "ull" for null. Each byte is
// consumed before it is compared, so the error falls on the mismatch: `nulx` fails at column 4.
Result<void> Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (m_pos >= m_text.size()) return std::unexpected(error(EOF_VALUE));
    char c = m_text[m_pos++];
    if (c != expected) return std::unexpected(error(EXPECTED_IDENT));
  }
  return {};
}

// Checks the number grammar byte by byte and keeps an exact integer while it fits 64 bits; a
// fraction, an exponent or an overflow sends the whole text to the float conversion. out may be
// null when convert is false, and is not written on failure.
Result<void> Reader::scan_number(bool convert, Number* out) {
  const size_t start = m_pos;
  bool negative = false;
  if (m_pos < m_text.size() && m_text[m_pos] == '-') {
    negative = true;
    ++m_pos;
  }
  if (m_pos >= m_text.size()) return std::unexpected(error(EOF_VALUE));
  char first = m_text[m_pos++];
  uint64_t significand = 0;
  bool overflow = false;
  // A leading zero must stand alone: 0 and 0.5 pass, 01 fails at the 1.
  if (first == '0') {
    if (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
      return std::unexpected(peek_error(INVALID_NUMBER));
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<uint64_t>(first - '0');
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
      uint64_t digit = static_cast<uint64_t>(m_text[m_pos] - '0');
      // Tests before multiplying whether significand * 10 + digit would pass UINT64_MAX:
      // 1844674407370955161 can still take a 5 but not a 6. After an overflow the digits are just
      // stepped over, since the text itself is converted below.
      if (!overflow && (significand > (UINT64_MAX - digit) / 10)) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++m_pos;
    }
  } else {
    return std::unexpected(error(INVALID_NUMBER));
  }
  bool is_float = overflow;
  if (m_pos < m_text.size() && m_text[m_pos] == '.') {
    ++m_pos;
    size_t digits = 0;
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos, ++digits;
    // At least one digit must follow the point: `1.x` is an invalid number, while `1.` at the end
    // of the text is an early end.
    if (digits == 0) {
      if (m_pos < m_text.size()) return std::unexpected(peek_error(INVALID_NUMBER));
      return std::unexpected(peek_error(EOF_VALUE));
    }
    is_float = true;
  }
  if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
    ++m_pos;
    if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
    if (m_pos >= m_text.size()) return std::unexpected(error(EOF_VALUE));
    char c = m_text[m_pos++];
    if (c < '0' || c > '9') return std::unexpected(error(INVALID_NUMBER));
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
    is_float = true;
  }
  // Without conversion the grammar alone is checked, so 1e999 passes here although converting it
  // would fail.
  if (!convert) return {};
  if (!is_float) {
    if (!negative) {
      out->kind = Number::Kind::Unsigned;
      out->u = significand;
      return {};
    }
    // -0 and magnitudes beyond the signed range become floats.
    if (significand != 0 && significand <= static_cast<uint64_t>(INT64_MAX) + 1) {
      out->kind = Number::Kind::Signed;
      // The magnitude 2^63 has no positive int64_t, so INT64_MIN is chosen directly; smaller
      // magnitudes are cast and then negated.
      out->i = significand == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(significand);
      return {};
    }
    if (significand == 0) {
      out->kind = Number::Kind::Float;
      out->f = -0.0;
      return {};
    }
  }
  // Correctly rounded conversion of the whole text.
  double value = 0;
  // The minus sign is left out of the converted range and put back on the result at the end.
  const char* b = m_text.data() + start + (negative ? 1 : 0);
  const char* e = m_text.data() + m_pos;
  auto res = std::from_chars(b, e, value);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the magnitude of the text.
    double approx = std::strtod(std::string(b, e).c_str(), nullptr);
    // from_chars reports both cases alike and leaves value untouched, hence the second conversion:
    // 1e400 becomes infinite and is refused, 1e-400 becomes 0 and is accepted.
    if (std::isinf(approx)) return std::unexpected(error(NUMBER_OUT_OF_RANGE));
    value = approx;
  } else if (std::isinf(value)) {
    return std::unexpected(error(NUMBER_OUT_OF_RANGE));
  }
  out->kind = Number::Kind::Float;
  out->f = negative ? -value : value;
  return {};
}

Result<Number> Reader::parse_number() {
  Number n;
  if (auto r = scan_number(true, &n); !r) return std::unexpected(std::move(r).error());
  return n;
}

// Reads exactly four hex digits. All four are consumed before a bad one is reported, so the error
// stands after the group; with fewer than four bytes left, the cursor moves to the end of the text
// and the string counts as cut off.
Result<uint16_t> Reader::decode_hex() {
  if (m_text.size() - m_pos < 4) {
    m_pos = m_text.size();
    return std::unexpected(error(EOF_STRING));
  }
  int v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const auto d = ascii::hex_value(m_text[m_pos + static_cast<size_t>(k)]);
    if (!d) ok = false;
    v = v * 16 + d.value_or(0);
  }
  m_pos += 4;
  if (!ok) return std::unexpected(error(INVALID_ESCAPE));
  return static_cast<uint16_t>(v);
}

// Entered with the cursor just past the backslash. The decoded character is appended to m_scratch,
// so parse_string has to copy the plain stretch before it there first.
Result<void> Reader::parse_escape() {
  if (m_pos >= m_text.size()) return std::unexpected(error(EOF_STRING));
  char c = m_text[m_pos++];
  switch (c) {
    case '"': m_scratch += '"'; return {};
    case '\\': m_scratch += '\\'; return {};
    case '/': m_scratch += '/'; return {};
    case 'b': m_scratch += '\b'; return {};
    case 'f': m_scratch += '\f'; return {};
    case 'n': m_scratch += '\n'; return {};
    case 'r': m_scratch += '\r'; return {};
    case 't': m_scratch += '\t'; return {};
    case 'u': break;
    default: return std::unexpected(error(INVALID_ESCAPE));
  }
  auto first = decode_hex();
  if (!first) return std::unexpected(std::move(first).error());
  uint32_t n = *first;
  // A trailing surrogate cannot come first; what lies outside both surrogate ranges is already a
  // whole code point.
  if (n >= 0xDC00 && n <= 0xDFFF) return std::unexpected(error(LONE_SURROGATE));
  if (n < 0xD800 || n > 0xDBFF) {
    push_utf8(m_scratch, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (m_pos >= m_text.size()) return std::unexpected(error(EOF_STRING));
  if (m_text[m_pos] != '\\') {
    // Stepping over the unexpected byte makes error() count it.
    ++m_pos;
    return std::unexpected(error(END_OF_HEX_ESCAPE));
  }
  ++m_pos;
  if (m_pos >= m_text.size()) return std::unexpected(error(EOF_STRING));
  if (m_text[m_pos] != 'u') {
    ++m_pos;
    return std::unexpected(error(END_OF_HEX_ESCAPE));
  }
  ++m_pos;
  auto second = decode_hex();
  if (!second) return std::unexpected(std::move(second).error());
  uint32_t n2 = *second;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error(LONE_SURROGATE));
  // Each half carries ten bits: D83D and DE00 give 0x3D << 10 | 0x200 = 0xF600, and adding 0x10000
  // makes 0x1F600.
  push_utf8(m_scratch, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return {};
}

// Expects the cursor on the opening quote. Without escapes the result is a view into the text;
// with them it points into m_scratch, which the next call clears, so a caller that reads on must
// copy it first.
Result<std::string_view> Reader::parse_string() {
  ++m_pos;  // the opening quote
  size_t start = m_pos;
  bool escaped = false;
  bool ascii = true;  // no byte at or above 0x80 so far
  m_scratch.clear();
  const char* data = m_text.data();
  const size_t size = m_text.size();
  for (;;) {
    // Fast scan to the next byte of interest, a word at a time where
    // eight bytes remain.
    while (m_pos < size) {
      if (m_pos + 8 <= size) {
        const uint64_t stops = string_stops(load8(data + m_pos));
        if (stops == 0) {
          m_pos += 8;
          continue;
        }
        // The lowest flagged bit is the high bit of the first stop byte, so a shift by 3 turns it
        // into a byte offset: bit 23 means byte 2.
        m_pos += static_cast<size_t>(std::countr_zero(stops)) >> 3;
      }
      unsigned char c = static_cast<unsigned char>(data[m_pos]);
      // A non-ASCII byte does not end the string; it marks the string for the UTF-8 check, and the
      // scan goes on behind it.
      if (c >= 0x80) {
        ascii = false;
        ++m_pos;
        continue;
      }
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++m_pos;
    }
    if (m_pos >= size) return std::unexpected(error(EOF_STRING));
    unsigned char c = static_cast<unsigned char>(data[m_pos]);
    if (c == '"') {
      std::string_view result;
      if (!escaped) {
        result = m_text.substr(start, m_pos - start);
      } else {
        m_scratch.append(data + start, m_pos - start);
        result = m_scratch;
      }
      ++m_pos;
      // Plain ASCII needs no check; escapes may have made any code point.
      if ((escaped || !ascii) && !valid_utf8(result)) return std::unexpected(error(INVALID_CODE_POINT));
      return result;
    }
    if (c == '\\') {
      escaped = true;
      // For `ab\ncd` this copies ab, parse_escape adds the newline, and start then moves to the c,
      // so the bytes of the escape itself are never copied.
      m_scratch.append(data + start, m_pos - start);
      ++m_pos;
      if (auto r = parse_escape(); !r) return std::unexpected(std::move(r).error());
      start = m_pos;
      continue;
    }
    ++m_pos;
    return std::unexpected(error(CONTROL_CHARACTER));
  }
}

// A shortcut for runs of spaces, not a full whitespace skip: it stops at tabs and newlines and
// does nothing once fewer than eight bytes remain, so whitespace may still lie ahead afterwards.
void Reader::skip_spaces() {
  constexpr uint64_t SPACES = ONES * ' ';
  const char* data = m_text.data();
  const size_t size = m_text.size();
  while (m_pos + 8 <= size) {
    const uint64_t other = load8(data + m_pos) ^ SPACES;
    if (other != 0) {
      // The xor turns spaces into zero bytes, so the lowest set bit lies in the first byte that is
      // not a space.
      m_pos += static_cast<size_t>(std::countr_zero(other)) >> 3;
      return;
    }
    m_pos += 8;
  }
}

// Reads the value that stands in the way so that the message can show it; a malformed one yields
// its own syntax error instead. Arrays and objects are named from their opening bracket, which is
// not consumed.
Error Reader::peek_invalid_type(std::string_view expected) {
  auto c = peek();
  if (!c) return peek_error(EOF_VALUE);
  Unexpected found;
  std::string owned;
  switch (*c) {
    case 'n': {
      ++m_pos;
      if (auto r = parse_ident("ull"); !r) return std::move(r).error();
      found = Unexpected::null();
      break;
    }
    case 't': {
      ++m_pos;
      if (auto r = parse_ident("rue"); !r) return std::move(r).error();
      found = Unexpected::boolean(true);
      break;
    }
    case 'f': {
      ++m_pos;
      if (auto r = parse_ident("alse"); !r) return std::move(r).error();
      found = Unexpected::boolean(false);
      break;
    }
    case '"': {
      auto s = parse_string();
      if (!s) return std::move(s).error();
      // found holds just a view, so owned has to live until invalid_type has formatted the
      // message.
      owned = *s;
      found = Unexpected::str(owned);
      break;
    }
    case '[': found = Unexpected::seq(); break;
    case '{': found = Unexpected::map(); break;
    default:
      if (*c == '-' || (*c >= '0' && *c <= '9')) {
        auto n = parse_number();
        if (!n) return std::move(n).error();
        found = n->unexpected();
        break;
      }
      return peek_error(EXPECTED_VALUE);
  }
  return fix(Error::invalid_type(found, expected));
}

Result<void> Reader::skip_value() {
  // An explicit stack of open brackets: skipped values are not counted
  // against the depth budget, however deep they nest.
  std::vector<char> stack;
  // The innermost open bracket around the value about to be read; stack holds the brackets outside
  // it. In `[1,[2]]` the inner bracket pushes the outer one, and closing the inner one pops it
  // back into current.
  std::optional<char> enclosing;
  for (;;) {
    auto c = peek_ws();
    if (!c) return std::unexpected(peek_error(EOF_VALUE));
    std::optional<char> frame;
    switch (*c) {
      case 'n': ++m_pos; if (auto r = parse_ident("ull"); !r) return r; break;
      case 't': ++m_pos; if (auto r = parse_ident("rue"); !r) return r; break;
      case 'f': ++m_pos; if (auto r = parse_ident("alse"); !r) return r; break;
      case '"': {
        auto s = parse_string();
        if (!s) return std::unexpected(std::move(s).error());
        break;
      }
      case '[':
      case '{':
        if (enclosing) stack.push_back(*enclosing);
        enclosing.reset();
        ++m_pos;
        frame = static_cast<char>(*c);
        break;
      default:
        if (*c == '-' || (*c >= '0' && *c <= '9')) {
          if (auto r = scan_number(false, nullptr); !r) return r;
          break;
        }
        return std::unexpected(peek_error(EXPECTED_VALUE));
    }
    // False right after an opening bracket, true once an element at this level is complete.
    bool accept_comma;
    char current;
    if (frame) {
      accept_comma = false;
      current = *frame;
    } else if (enclosing) {
      accept_comma = true;
      current = *enclosing;
      enclosing.reset();
    } else if (!stack.empty()) {
      accept_comma = true;
      current = stack.back();
      stack.pop_back();
    } else {
      return {};
    }
    // Closes as many levels as end here and breaks out when another element is due. After a closer
    // the parent becomes current; it has just completed an element, so a comma may follow.
    for (;;) {
      auto n = peek_ws();
      if (n && *n == ',' && accept_comma) {
        ++m_pos;
        break;
      }
      if (n && ((*n == ']' && current == '[') || (*n == '}' && current == '{'))) {
        ++m_pos;
        if (stack.empty()) return {};
        current = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (n) {
        // Behind a complete element, a comma or the matching closer must come. Behind an opening
        // bracket, anything else is taken as the first element and checked by the next round.
        if (accept_comma) return std::unexpected(peek_error(current == '[' ? EXPECTED_LIST_COMMA : EXPECTED_OBJECT_COMMA));
        break;
      }
      return std::unexpected(peek_error(current == '[' ? EOF_LIST : EOF_OBJECT));
    }
    // An object's key and colon are passed before its value. A closer right after a comma fails
    // here for not being a quote; in a list it fails in the next round as a missing value.
    if (current == '{') {
      auto n = peek_ws();
      if (!n) return std::unexpected(peek_error(EOF_OBJECT));
      if (*n != '"') return std::unexpected(peek_error(KEY_MUST_BE_STRING));
      auto s = parse_string();
      if (!s) return std::unexpected(std::move(s).error());
      n = peek_ws();
      if (!n) return std::unexpected(peek_error(EOF_OBJECT));
      if (*n != ':') return std::unexpected(peek_error(EXPECTED_COLON));
      ++m_pos;
    }
    enclosing = current;
  }
}

// Consumes the bracket at which seq_next stopped. If the caller stopped early instead, the
// leftovers are reported: after one element, `[1,2]` gives trailing characters and `[1,]` a
// trailing comma.
Result<void> Reader::end_seq() {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(EOF_LIST));
  if (*c == ']') {
    ++m_pos;
    return {};
  }
  if (*c == ',') {
    ++m_pos;
    auto n = peek_ws();
    if (n && *n == ']') return std::unexpected(peek_error(TRAILING_COMMA));
    return std::unexpected(peek_error(TRAILING_CHARACTERS));
  }
  return std::unexpected(peek_error(TRAILING_CHARACTERS));
}

Result<void> Reader::end_map() {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(EOF_OBJECT));
  if (*c == '}') {
    ++m_pos;
    return {};
  }
  // Unlike end_seq, this calls any comma a trailing one without looking at what follows.
  if (*c == ',') return std::unexpected(peek_error(TRAILING_COMMA));
  return std::unexpected(peek_error(TRAILING_CHARACTERS));
}

// first must be true at the start of each array; the first element clears it. At the end the
// bracket stays unread, for end_seq to consume, and its position goes to m_closing for fix. A
// comma before the first element is not caught here: `[,1]` returns true, and the value parser
// then refuses the comma.
Result<bool> Reader::seq_next(bool& first) {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(EOF_LIST));
  if (*c == ']') {
    m_closing = m_pos;
    return false;
  }
  if (*c == ',' && !first) {
    ++m_pos;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(EXPECTED_LIST_COMMA));
  }
  if (!c) return std::unexpected(peek_error(EOF_VALUE));
  if (*c == ']') return std::unexpected(peek_error(TRAILING_COMMA));
  return true;
}

// Works like seq_next but stops on the opening quote of the key, leaving the key itself to the
// caller.
Result<bool> Reader::map_next_key_start(bool& first) {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(EOF_OBJECT));
  if (*c == '}') {
    m_closing = m_pos;
    return false;
  }
  if (*c == ',' && !first) {
    ++m_pos;
    c = peek_ws();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(peek_error(EXPECTED_OBJECT_COMMA));
  }
  if (!c) return std::unexpected(peek_error(EOF_VALUE));
  if (*c == '"') return true;
  if (*c == '}') return std::unexpected(peek_error(TRAILING_COMMA));
  return std::unexpected(peek_error(KEY_MUST_BE_STRING));
}

// An empty optional means the object is closing. The key is a view with the short life described
// at parse_string.
Result<std::optional<std::string_view>> Reader::map_next_key(bool& first) {
  auto more = map_next_key_start(first);
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::optional<std::string_view>{};
  auto s = parse_string();
  if (!s) return std::unexpected(std::move(s).error());
  return std::optional<std::string_view>(*s);
}

Result<void> Reader::parse_colon() {
  auto c = peek_ws();
  if (!c) return std::unexpected(peek_error(EOF_OBJECT));
  if (*c != ':') return std::unexpected(peek_error(EXPECTED_COLON));
  ++m_pos;
  return {};
}

Result<void> Reader::finish() {
  if (peek_ws()) return std::unexpected(peek_error(TRAILING_CHARACTERS));
  return {};
}

namespace {

// One generic walk builds both value trees and buffered content; the
// builder decides how members are stored.
// What a buffered node costs in its parent: itself, and a member's key.
// Costs are gathered and paid to the build budget a chunk at a time.
constexpr uint64_t NODE_COST = 48;
constexpr uint64_t MEMBER_COST = 80;
constexpr uint64_t COST_CHUNK = 65536;

// Gathers costs so that charge_build runs once per chunk rather than once per node. With list
// elements at 48 each, the 1366th brings the sum to 65568 and triggers a payment; what is left
// after the walk is paid by parse_value or parse_content.
struct Costs {
  uint64_t unpaid = 0;
  Result<void> add(uint64_t cost) {
    unpaid += cost;
    if (unpaid < COST_CHUNK) [[likely]] return {};
    return pay();
  }
  [[nodiscard]] Result<void> pay() {
    const uint64_t cost = unpaid;
    unpaid = 0;
    return charge_build(cost);
  }
};

// Builds one value, recursing for elements and members. build supplies the containers and carries
// the costs shared by the whole tree. The recursion is bounded by enter(), which each opening
// bracket must pass before anything nested is read. A default Node stands for null.
template <typename Node, typename Build>
[[nodiscard]] Result<Node> parse_node(Reader& r, Build& build) {
  auto c = r.peek_ws();
  if (!c) return std::unexpected(r.peek_error(EOF_VALUE));
  switch (*c) {
    case 'n':
      r.eat();
      if (auto x = r.parse_ident("ull"); !x) return std::unexpected(std::move(x).error());
      return Node();
    case 't':
      r.eat();
      if (auto x = r.parse_ident("rue"); !x) return std::unexpected(std::move(x).error());
      return Node(true);
    case 'f':
      r.eat();
      if (auto x = r.parse_ident("alse"); !x) return std::unexpected(std::move(x).error());
      return Node(false);
    case '"': {
      auto s = r.parse_string();
      if (!s) return std::unexpected(std::move(s).error());
      return Node(std::string(*s));
    }
    case '[': {
      if (auto x = r.enter(); !x) return std::unexpected(std::move(x).error());
      r.eat();
      auto items = build.new_seq();
      bool first = true;
      // Errors inside the loop are kept here rather than returned, so that leave() runs on each
      // way out once enter() has succeeded.
      Result<void> status;
      for (;;) {
        auto more = r.seq_next(first);
        if (!more) { status = std::unexpected(std::move(more).error()); break; }
        if (!*more) break;
        // Charged before the element is parsed, so a refusal comes before the element is built;
        // fix adds a place if the error has none.
        if (auto x = build.costs.add(NODE_COST); !x) { status = std::unexpected(r.fix(std::move(x).error())); break; }
        auto item = parse_node<Node>(r, build);
        if (!item) { status = std::unexpected(std::move(item).error()); break; }
        items.push_back(std::move(*item));
      }
      r.leave();
      if (!status) return std::unexpected(std::move(status).error());
      if (auto x = r.end_seq(); !x) return std::unexpected(std::move(x).error());
      return Node(std::move(items));
    }
    case '{': {
      if (auto x = r.enter(); !x) return std::unexpected(std::move(x).error());
      r.eat();
      auto members = build.new_map();
      bool first = true;
      Result<void> status;
      for (;;) {
        auto key = r.map_next_key(first);
        if (!key) { status = std::unexpected(std::move(key).error()); break; }
        if (!*key) break;
        if (auto x = build.costs.add(MEMBER_COST); !x) { status = std::unexpected(r.fix(std::move(x).error())); break; }
        // Copied before the value is read: the key may lie in m_scratch, which strings inside the
        // value would overwrite.
        std::string name(**key);
        if (auto x = r.parse_colon(); !x) { status = std::unexpected(std::move(x).error()); break; }
        auto value = parse_node<Node>(r, build);
        if (!value) { status = std::unexpected(std::move(value).error()); break; }
        build.put(members, std::move(name), std::move(*value));
      }
      r.leave();
      if (!status) return std::unexpected(std::move(status).error());
      if (auto x = r.end_map(); !x) return std::unexpected(std::move(x).error());
      return build.make_map(std::move(members));
    }
    default:
      if (*c == '-' || (*c >= '0' && *c <= '9')) {
        auto n = r.parse_number();
        if (!n) return std::unexpected(std::move(n).error());
        switch (n->kind) {
          case Number::Kind::Unsigned: return Node(n->u);
          case Number::Kind::Signed: return Node(n->i);
          case Number::Kind::Float: return Node(n->f);
        }
      }
      return std::unexpected(r.peek_error(EXPECTED_VALUE));
  }
}

struct ValueBuild {
  Costs costs;
  using Members = std::vector<Object::value_type>;
  Array new_seq() { return {}; }
  Members new_map() { return {}; }
  void put(Members& m, std::string key, Value v) { m.emplace_back(std::move(key), std::move(v)); }
  // Sorted once at the end: members in any order cost n log n, and of a
  // repeated key the later one is kept.
  Value make_map(Members&& m) { return Value(Object(std::move(m))); }
};

// Members are appended in the order read, with no search for an earlier member of the same key.
struct ContentBuild {
  Costs costs;
  ContentSeq new_seq() { return {}; }
  ContentMap new_map() {
    ContentMap m;
    m.reserve(4);
    return m;
  }
  void put(ContentMap& m, std::string key, Content v) { m.emplace_back(std::move(key), std::move(v)); }
  Content make_map(ContentMap&& m) { return Content(std::move(m)); }
};

}  // namespace

// A tree whose costs never filled a chunk is charged for the first time here. If that payment is
// refused, the finished tree is dropped and the error returned. Text after the value is not
// examined.
Result<Value> Reader::parse_value() {
  ValueBuild b;
  auto v = parse_node<Value>(*this, b);
  if (v) {
    if (auto paid = b.costs.pay(); !paid) return std::unexpected(fix(std::move(paid).error()));
  }
  return v;
}

Result<Content> Reader::parse_content() {
  ContentBuild b;
  auto c = parse_node<Content>(*this, b);
  if (c) {
    // Settles the unpaid rest as parse_value does.
    if (auto paid = b.costs.pay(); !paid) return std::unexpected(fix(std::move(paid).error()));
  }
  return c;
}

// The text must hold one value and otherwise just whitespace: `1 2` yields the 1 and then fails in
// finish with trailing characters.
Result<Value> parse(std::string_view text) {
  Reader r(text);
  auto v = r.parse_value();
  if (!v) return v;
  if (auto f = r.finish(); !f) return std::unexpected(std::move(f).error());
  return v;
}

}  // namespace brivel::json
