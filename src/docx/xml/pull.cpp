#include "docx/xml/pull.h"

#include "base/ascii.h"
#include "docx/xml/utf8.h"
#include "unicode/unicode.h"

#include <array>
#include <bit>
#include <cstring>

namespace brivel::docx::xml {

namespace {

// Character classes by table: the tokenizer asks these of nearly every
// byte of a tag.
enum : uint8_t { SPACE = 1, ENDS_NAME = 2, ENDS_ATTR_NAME = 4, GT = 8 };
constexpr std::array<uint8_t, 256> CLASSES = [] {
  std::array<uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = SPACE | ENDS_NAME | ENDS_ATTR_NAME;
  t['/'] = ENDS_NAME;
  t['>'] = ENDS_NAME | GT;
  t['='] = ENDS_NAME | ENDS_ATTR_NAME;
  return t;
}();

constexpr bool has_class(char c, uint8_t cls) { return (CLASSES[static_cast<unsigned char>(c)] & cls) != 0; }

constexpr bool is_space(char c) { return has_class(c, SPACE); }

// Where an unquoted name ends inside a tag.
constexpr bool ends_name(char c) { return has_class(c, ENDS_NAME); }

size_t find_in(std::string_view in, std::string_view what, size_t from) { return in.find(what, from); }

// Eight bytes at a time: the bits of `word` (read little-endian) set at the
// high bit of each byte equal to `c`. Bits above the first match may be
// set wrongly (a borrow runs on), so only the lowest set bit is to be used.
constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGHS = 0x8080808080808080ULL;
constexpr uint64_t bytes_equal(uint64_t word, char c) {
  const uint64_t x = word ^ (ONES * static_cast<uint8_t>(c));
  return (x - ONES) & ~x & HIGHS;
}

// The first '>' or quote in [p, limit), or `limit`: what ends the walk
// through a tag's attributes. Tags are mostly names and values, so the
// bytes are taken a word at a time.
const char* find_tag_stop(const char* p, const char* const limit) {
  if constexpr (std::endian::native == std::endian::little) {
    while (limit - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t hits = bytes_equal(word, '>') | bytes_equal(word, '"') | bytes_equal(word, '\'');
      if (hits) return p + (std::countr_zero(hits) >> 3);
      p += 8;
    }
  }
  while (p < limit && *p != '>' && *p != '"' && *p != '\'') ++p;
  return p;
}

// The characters a document may hold (the Char production of XML 1.0).
constexpr bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

DocxError PullParser::fail(std::string_view what, size_t at) const {
  return DocxError::xml(std::string(what) + " at byte " + std::to_string(at));
}

bool PullParser::next_common(Event& ev) {
  const size_t size = m_in.size();
  const size_t pos = m_pos;
  if (pos >= size) return false;
  const char* const data = m_in.data();
  const char c = data[pos];
  if (c == '&') return false;
  if (c != '<') {
    // Character data up to the next markup or reference. The next "<" is
    // remembered: text with many references would otherwise search to the
    // same "<" once per reference.
    const char* begin = data + pos;
    if (m_next_lt <= pos) {
      const void* lt = std::memchr(begin, '<', size - pos);
      m_next_lt = lt ? static_cast<size_t>(static_cast<const char*>(lt) - data) : size;
    }
    const size_t until = m_next_lt - pos;
    const void* amp = std::memchr(begin, '&', until);
    const size_t len = amp ? static_cast<size_t>(static_cast<const char*>(amp) - begin) : until;
    m_pos = pos + len;
    ev = Event{EventKind::Text, {}, std::string_view(begin, len)};
    return true;
  }
  if (size - pos < 2) return false;
  const char* const limit = data + size;
  const char second = data[pos + 1];
  if (second == '/') {
    // An end tag: its name, then nothing but white space up to '>'.
    const char* const name = data + pos + 2;
    const auto* gt = static_cast<const char*>(std::memchr(name, '>', static_cast<size_t>(limit - name)));
    if (!gt || m_open == 0) return false;
    const char* p = name;
    while (!has_class(*p, SPACE | GT)) ++p;  // the '>' stops it at the latest
    const auto name_len = static_cast<size_t>(p - name);
    for (; p < gt; ++p)
      if (!is_space(*p)) return false;
    --m_open;
    m_pos = static_cast<size_t>(gt - data) + 1;
    ev = Event{EventKind::End, std::string_view(name, name_len), {}};
    return true;
  }
  if (second == '?' || second == '!') return false;
  // A start or empty-element tag: its name, then its '>' outside quoted
  // values (a quoted value is jumped over whole).
  const char* const name = data + pos + 1;
  const char* p = name;
  while (p < limit && !ends_name(*p)) ++p;
  if (p == name || p == limit) return false;
  const char* const name_end = p;
  for (;;) {
    p = find_tag_stop(p, limit);
    if (p == limit) return false;
    if (*p == '>') break;
    const void* close = std::memchr(p + 1, *p, static_cast<size_t>(limit - p - 1));
    if (!close) return false;
    p = static_cast<const char*>(close) + 1;
  }
  std::string_view attrs(name_end, static_cast<size_t>(p - name_end));
  m_pos = static_cast<size_t>(p - data) + 1;
  const std::string_view tag_name(name, static_cast<size_t>(name_end - name));
  if (!attrs.empty() && attrs.back() == '/') {
    attrs.remove_suffix(1);
    ev = Event{EventKind::Empty, tag_name, attrs};
    return true;
  }
  ++m_open;
  ev = Event{EventKind::Start, tag_name, attrs};
  return true;
}

std::expected<Event, DocxError> PullParser::next() {
  Event ev;
  if (next_common(ev)) return ev;
  if (m_pos >= m_in.size()) {
    m_pos = m_in.size();
    return Event{EventKind::Eof, {}, {}};
  }
  if (m_in[m_pos] == '&') return reference();
  return markup();
}

std::expected<Event, DocxError> PullParser::reference() {
  const size_t start = m_pos;  // at '&'
  size_t i = start + 1;
  while (i < m_in.size()) {
    const char c = m_in[i];
    if (c == ';' || c == '<' || c == '&' || is_space(c)) break;
    ++i;
  }
  if (i >= m_in.size() || m_in[i] != ';') return std::unexpected(fail("unterminated reference", start));
  if (i == start + 1) return std::unexpected(fail("empty reference", start));
  m_pos = i + 1;
  return Event{EventKind::Ref, m_in.substr(start + 1, i - start - 1), {}};
}

std::expected<Event, DocxError> PullParser::markup() {
  const size_t start = m_pos;  // at '<'
  const std::string_view rest = m_in.substr(start);
  if (rest.size() < 2) return std::unexpected(fail("unclosed tag", start));
  const char c = rest[1];

  if (c == '?') {
    const size_t end = find_in(m_in, "?>", start + 2);
    if (end == std::string_view::npos) return std::unexpected(fail("unclosed processing instruction", start));
    const std::string_view content = m_in.substr(start + 2, end - start - 2);
    m_pos = end + 2;
    const bool decl = content.starts_with("xml") && (content.size() == 3 || is_space(content[3]));
    return Event{decl ? EventKind::Decl : EventKind::PI, {}, content};
  }

  if (c == '!') {
    if (rest.starts_with("<!--")) {
      const size_t end = find_in(m_in, "-->", start + 4);
      if (end == std::string_view::npos) return std::unexpected(fail("unclosed comment", start));
      m_pos = end + 3;
      return Event{EventKind::Comment, {}, m_in.substr(start + 4, end - start - 4)};
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = find_in(m_in, "]]>", start + 9);
      if (end == std::string_view::npos) return std::unexpected(fail("unclosed CDATA section", start));
      m_pos = end + 3;
      return Event{EventKind::CData, {}, m_in.substr(start + 9, end - start - 9)};
    }
    if (rest.starts_with("<!DOCTYPE")) {
      // The internal subset may hold '>' inside brackets, quotes and comments.
      int brackets = 0;
      char quote = 0;
      for (size_t i = start + 9; i < m_in.size(); ++i) {
        const char d = m_in[i];
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '"' || d == '\'') {
          quote = d;
        } else if (d == '<' && m_in.substr(i, 4) == "<!--") {
          const size_t end = find_in(m_in, "-->", i + 4);
          if (end == std::string_view::npos) break;
          i = end + 2;
        } else if (d == '[') {
          ++brackets;
        } else if (d == ']') {
          if (brackets > 0) --brackets;
        } else if (d == '>' && brackets == 0) {
          m_pos = i + 1;
          return Event{EventKind::DocType, {}, m_in.substr(start + 9, i - start - 9)};
        }
      }
      return std::unexpected(fail("unclosed document type declaration", start));
    }
    return std::unexpected(fail("unknown markup declaration", start));
  }

  // A tag `next_common` could not read: say what is wrong with it.
  if (c == '/') {
    const void* gt = std::memchr(m_in.data() + start + 2, '>', m_in.size() - start - 2);
    if (!gt) return std::unexpected(fail("unclosed end tag", start));
    const size_t end = static_cast<size_t>(static_cast<const char*>(gt) - m_in.data());
    std::string_view inner = m_in.substr(start + 2, end - start - 2);
    size_t name_len = 0;
    while (name_len < inner.size() && !is_space(inner[name_len])) ++name_len;
    for (size_t i = name_len; i < inner.size(); ++i)
      if (!is_space(inner[i])) return std::unexpected(fail("malformed end tag", start));
    return std::unexpected(fail("end tag </" + lossy(inner.substr(0, name_len)) + "> closes no open element", start));
  }
  size_t name_end = start + 1;
  while (name_end < m_in.size() && !ends_name(m_in[name_end])) ++name_end;
  if (name_end == start + 1 && name_end < m_in.size()) return std::unexpected(fail("empty tag name", start));
  // No '>' outside quoted values.
  return std::unexpected(fail("unclosed tag", start));
}

bool AttrReader::next(RawAttr& out) {
  const std::string_view t = m_text;
  while (m_pos < t.size()) {
    while (m_pos < t.size() && is_space(t[m_pos])) ++m_pos;
    if (m_pos >= t.size()) return false;
    const size_t name_start = m_pos;
    while (m_pos < t.size() && !has_class(t[m_pos], ENDS_ATTR_NAME)) ++m_pos;
    const std::string_view name = t.substr(name_start, m_pos - name_start);
    size_t j = m_pos;
    while (j < t.size() && is_space(t[j])) ++j;
    if (j >= t.size() || t[j] != '=' || name.empty()) {
      // No value (or a stray "="): skip this one.
      if (name.empty()) ++m_pos;
      continue;
    }
    ++j;
    while (j < t.size() && is_space(t[j])) ++j;
    if (j >= t.size()) {
      m_pos = j;
      return false;
    }
    const char quote = t[j];
    if (quote != '"' && quote != '\'') {
      // An unquoted value: skip it.
      while (j < t.size() && !is_space(t[j])) ++j;
      m_pos = j;
      continue;
    }
    const void* found = std::memchr(t.data() + j + 1, quote, t.size() - j - 1);
    if (!found) {
      m_pos = t.size();
      return false;
    }
    const auto close = static_cast<size_t>(static_cast<const char*>(found) - t.data());
    out.name = name;
    out.value = std::string_view(t.data() + j + 1, close - j - 1);
    m_pos = close + 1;
    return true;
  }
  return false;
}

bool resolve_reference(std::string_view body, std::string& out) {
  if (body.empty()) return false;
  if (body[0] == '#') {
    std::string_view digits = body.substr(1);
    int base = 10;
    if (!digits.empty() && digits[0] == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    uint32_t value = 0;
    for (const char d : digits) {
      const auto v = ascii::hex_value(d);
      if (!v || *v >= base) return false;
      value = value * static_cast<uint32_t>(base) + *v;
      if (value > 0x10FFFF) return false;
    }
    if (!is_xml_char(value)) return false;
    unicode::append_utf8(out, value);
    return true;
  }
  if (body == "lt") out.push_back('<');
  else if (body == "gt") out.push_back('>');
  else if (body == "amp") out.push_back('&');
  else if (body == "apos") out.push_back('\'');
  else if (body == "quot") out.push_back('"');
  else return false;
  return true;
}

bool normalize_attr_value(std::string_view raw, std::string& out) {
  if (!valid_utf8(raw)) return false;
  out.clear();
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\t' || c == '\n') {
      out.push_back(' ');
    } else if (c == '\r') {
      out.push_back(' ');
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '&') {
      const size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return false;
      if (!resolve_reference(raw.substr(i + 1, semi - i - 1), out)) return false;
      i = semi;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

}  // namespace brivel::docx::xml
