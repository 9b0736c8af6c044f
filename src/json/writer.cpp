/*
 * Turns a series of begin, key, value and end calls, or a whole Value tree, into JSON text
 * appended to the caller's string. The stack of open levels decides where separators go: array
 * elements get theirs from before_value, object members from key, so a member's key must be
 * written before its value and each end must match its begin. Strings and keys share
 * append_escaped, with shortcuts for plain ASCII. Input that has to be written in another form
 * clears m_exact, and writing goes on.
 */
#include "json/writer.h"

#include "json/number_text.h"
#include "json/value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace brivel::json {
namespace {

// Bytes that need escaping: the quotation mark, the backslash and controls.
constexpr bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Length of the valid UTF-8 sequence starting at s[k], or 0 when the bytes
// there are not one.
size_t utf8_sequence(std::string_view s, size_t k) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + k;
  // The caller must pass k < s.size(): the first byte is read without a check.
  size_t left = s.size() - k;
  unsigned char c = p[0];
  size_t n;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
  else return 0;
  // Tested before the loop, so that a sequence cut off by the end of the string is never read past
  // it.
  if (left < n) return 0;
  for (size_t j = 1; j < n; ++j) {
    if ((p[j] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[j] & 0x3F);
  }
  // Refuses overlong forms: C0 80 decodes to 0, which fits in one byte, so two bytes for it are
  // not valid UTF-8.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
  // Refuses surrogates and values past the last code point: F4 90 80 80 decodes to 0x110000.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Bytes written as they are inside a string: printable ASCII but the
// quotation mark and the backslash.
constexpr auto PLAIN = [] {
  std::array<bool, 256> plain{};
  // 0x7F counts as plain, in line with needs_escape, so the quick paths and the scanning loop give
  // the same text.
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

bool plain_ascii(std::string_view s) {
  for (char c : s) {
    // Where char is signed, bytes from 0x80 up would be negative indexes without the cast.
    if (!PLAIN[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

}  // namespace

bool append_escaped(std::string& out, std::string_view s) {
  // Most strings need no escape: the common case in one piece.
  if (s.size() <= 62 && plain_ascii(s)) {
    // 62 bytes of text and two quotation marks fill the buffer exactly.
    char line[64];
    line[0] = '"';
    std::memcpy(line + 1, s.data(), s.size());
    line[s.size() + 1] = '"';
    out.append(line, s.size() + 2);
    return true;
  }
  static const char HEX[] = "0123456789abcdef";
  bool kept = true;
  out += '"';
  // Bytes from start up to k are accepted but not yet copied. They are appended as one run
  // whenever a replacement or an escape interrupts them, and start then moves past the byte just
  // handled.
  size_t start = 0;
  size_t k = 0;
  while (k < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    if (c >= 0x80) {
      // Text that is not UTF-8 would make the written JSON unreadable:
      // each bad byte becomes U+FFFD.
      size_t n = utf8_sequence(s, k);
      if (n != 0) {
        k += n;
        continue;
      }
      out.append(s.data() + start, k - start);
      out += "\xEF\xBF\xBD";
      kept = false;
      // Steps over one byte only, so what follows is examined afresh: E2 82 41 gives two U+FFFD
      // and then a kept "A".
      start = ++k;
      continue;
    }
    if (!needs_escape(c)) {
      ++k;
      continue;
    }
    out.append(s.data() + start, k - start);
    start = ++k;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 15];
    }
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
  return kept;
}

void Writer::newline_indent() {
  if (m_style == Style::Compact) return;
  // A line break and the indentation, copied from one constant run.
  static constexpr char SPACES[] = "\n                                                                ";
  // Leaves out the line break and the terminating NUL.
  constexpr size_t MAX_SPACES = sizeof SPACES - 2;
  size_t spaces = m_levels.size() * 2;
  size_t first = spaces < MAX_SPACES ? spaces : MAX_SPACES;
  m_out.append(SPACES, first + 1);
  // Deeper indentation is added in further pieces, which start at SPACES + 1 to skip the line
  // break.
  for (spaces -= first; spaces > 0;) {
    size_t n = spaces < MAX_SPACES ? spaces : MAX_SPACES;
    m_out.append(SPACES + 1, n);
    spaces -= n;
  }
}

void Writer::before_value() {
  // Nothing separates top-level values, so a caller writing several must put its own separators
  // between them.
  if (m_levels.empty()) return;
  Level& top = m_levels.back();
  if (!top.is_array) return;  // an object member's value follows its key
  if (!top.empty) m_out += ',';
  top.empty = false;
  newline_indent();
}

void Writer::key(std::string_view k) {
  // Needs an open level: back() on an empty stack is undefined.
  Level& top = m_levels.back();
  const bool first = top.empty;
  top.empty = false;
  // The common case in one piece: a plain key (the field names of records)
  // at a moderate depth, with its comma, line break, indentation and colon.
  const size_t spaces = m_style == Style::Pretty ? m_levels.size() * 2 : 0;
  char line[192];
  // The fixed characters are at most six (comma, line break, two quotation marks, colon, space),
  // so the 8 leaves a little room.
  if (spaces + k.size() + 8 <= sizeof line && plain_ascii(k)) {
    char* p = line;
    if (!first) *p++ = ',';
    if (m_style == Style::Pretty) {
      *p++ = '\n';
      std::memset(p, ' ', spaces);
      p += spaces;
    }
    *p++ = '"';
    std::memcpy(p, k.data(), k.size());
    p += k.size();
    *p++ = '"';
    *p++ = ':';
    if (m_style == Style::Pretty) *p++ = ' ';
    m_out.append(line, static_cast<size_t>(p - line));
    return;
  }
  if (!first) m_out += ',';
  newline_indent();
  if (!append_escaped(m_out, k)) m_exact = false;
  m_out += m_style == Style::Pretty ? ": " : ":";
}

void Writer::begin_object() {
  // Must run before the push, because the comma and line break belong to the parent level.
  before_value();
  m_out += '{';
  m_levels.push_back({false, true});
  m_deepest = std::max(m_deepest, m_levels.size());
}

void Writer::end_object() {
  bool empty = m_levels.back().empty;
  // Popped before the line break, so the closing brace lines up with the parent's indentation. An
  // empty object skips the break and ends as "{}".
  m_levels.pop_back();
  if (!empty) newline_indent();
  m_out += '}';
}

void Writer::begin_array() {
  before_value();
  m_out += '[';
  m_levels.push_back({true, true});
  m_deepest = std::max(m_deepest, m_levels.size());
}

void Writer::end_array() {
  bool empty = m_levels.back().empty;
  m_levels.pop_back();
  if (!empty) newline_indent();
  m_out += ']';
}

void Writer::null() {
  before_value();
  m_out += "null";
}

void Writer::boolean(bool v) {
  before_value();
  m_out += v ? "true" : "false";
}

void Writer::u64(uint64_t v) {
  before_value();
  append_u64(m_out, v);
}

void Writer::i64(int64_t v) {
  before_value();
  append_i64(m_out, v);
}

void Writer::f64(double v) {
  before_value();
  // JSON has no form for NaN or infinity, hence null and the cleared flag.
  if (std::isfinite(v)) {
    append_f64(m_out, v);
    return;
  }
  m_out += "null";
  m_exact = false;
}

void Writer::f32(float v) {
  before_value();
  if (std::isfinite(v)) {
    // Not widened to double first: 0.1f would then need the digits 0.10000000149011612.
    append_f32(m_out, v);
    return;
  }
  m_out += "null";
  m_exact = false;
}

void Writer::string(std::string_view s) {
  before_value();
  if (!append_escaped(m_out, s)) m_exact = false;
}

void Writer::value(const Value& v) {
  // Iterative over an explicit stack: values built from hostile input may
  // nest deeply.
  struct Frame {
    // Points into the tree being written, which must not change during the call. Arrays advance by
    // index, objects by it.
    const Value* node;
    size_t index;
    Object::const_iterator it;
  };
  std::vector<Frame> stack;
  auto open = [&](const Value& node) {
    if (const std::string* text = node.written_text(); text && m_style == Style::Compact) {
      before_value();
      m_out += *text;
      // The copied text opens no levels here, so its own depth is added to those already open.
      m_deepest = std::max(m_deepest, m_levels.size() + node.written_depth());
      return;
    }
    switch (node.kind()) {
      case Value::Kind::Null: null(); return;
      case Value::Kind::Bool: boolean(node.bool_value()); return;
      case Value::Kind::Unsigned: u64(node.u64_value()); return;
      case Value::Kind::Signed: i64(node.i64_value()); return;
      case Value::Kind::Float: f64(node.f64_value()); return;
      case Value::Kind::String: string(node.string_value()); return;
      case Value::Kind::Array:
        begin_array();
        stack.push_back({&node, 0, {}});
        return;
      case Value::Kind::Object:
        begin_object();
        stack.push_back({&node, 0, node.as_object()->begin()});
        return;
    }
  };
  open(v);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.node->is_array()) {
      const Array& arr = *f.node->as_array();
      if (f.index == arr.size()) {
        stack.pop_back();
        end_array();
        continue;
      }
      // The index advances before open runs, because open may push onto the stack and leave f
      // dangling.
      open(arr[f.index++]);
    } else {
      const Object& obj = *f.node->as_object();
      if (f.it == obj.end()) {
        stack.pop_back();
        end_object();
        continue;
      }
      // Copied out for the same reason: f may not be used once open has pushed a frame.
      auto it = f.it++;
      key(it->first);
      open(it->second);
    }
  }
}

}  // namespace brivel::json
