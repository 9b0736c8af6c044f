/*
 * Takes over the markup that `next_common` leaves unread: references, comments, CDATA, processing
 * instructions, document types, the end of the input and tags that are wrong. `next` yields one
 * event per call and moves `m_pos` past it; the strings in these events are views into `m_in`,
 * still undecoded. An error leaves `m_pos` where it was, and one caused by input that stops too
 * early also records its start in `m_cut_at`. `AttrReader` then splits a tag's text into raw name
 * and value pairs, and `normalize_attr_value` decodes such a value, with `resolve_reference` for
 * its references.
 */
#include "docx/xml/pull.h"

#include "base/ascii.h"
#include "docx/xml/pull_common.h"
#include "docx/xml/utf8.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace brivel::docx::xml {

using namespace tokens;

namespace {

size_t find_in(std::string_view in, std::string_view what, size_t from) { return in.find(what, from); }

// The characters a document may hold (the Char production of XML 1.0).
constexpr bool is_xml_char(char32_t c) {
  // The gaps shut out NUL and the other control characters below 0x20, the surrogates D800 to
  // DFFF, and FFFE and FFFF, so a numeric reference cannot bring them in.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// `at` is an offset into `m_in`, from which the place in the message is worked out.
DocxError PullParser::fail(std::string_view what, size_t at) const {
  return DocxError::xml(std::string(what) + text_place(m_in, at));
}

std::expected<Event, DocxError> PullParser::next() {
  Event ev;
  // Must come first: `markup` treats any start or end tag that reaches it as an error.
  if (next_common(ev)) return ev;
  if (m_pos >= m_in.size()) {
    m_pos = m_in.size();
    return Event{EventKind::Eof, {}, {}};
  }
  if (m_in[m_pos] == '&') return reference();
  return markup();
}

// Finds where the reference ends without resolving it: for "&lt;" the event carries "lt". A space,
// '<' or another '&' before the ';' means a bare ampersand, which is an error.
std::expected<Event, DocxError> PullParser::reference() {
  const size_t start = m_pos;  // at '&'
  size_t i = start + 1;
  while (i < m_in.size()) {
    const char c = m_in[i];
    if (c == ';' || c == '<' || c == '&' || is_space(c)) break;
    ++i;
  }
  // Only running out of input counts as a cut; the errors below leave `m_cut_at` alone because the
  // text goes on after them.
  if (i >= m_in.size()) {
    m_cut_at = start;
    return std::unexpected(fail("unterminated reference", start));
  }
  if (m_in[i] != ';') return std::unexpected(fail("unterminated reference", start));
  if (i == start + 1) return std::unexpected(fail("empty reference", start));
  m_pos = i + 1;
  return Event{EventKind::Ref, m_in.substr(start + 1, i - start - 1), {}};
}

std::expected<Event, DocxError> PullParser::markup() {
  const size_t start = m_pos;  // at '<'
  const std::string_view rest = m_in.substr(start);
  // Markup that runs to the end of the input: the input was cut inside it.
  const auto cut = [&](std::string_view what) {
    m_cut_at = start;
    return std::unexpected(fail(what, start));
  };
  if (rest.size() < 2) return cut("unclosed tag");
  const char c = rest[1];

  if (c == '?') {
    const size_t end = find_in(m_in, "?>", start + 2);
    if (end == std::string_view::npos) return cut("unclosed processing instruction");
    const std::string_view content = m_in.substr(start + 2, end - start - 2);
    m_pos = end + 2;
    // The target must be exactly "xml": content starting with "xml-stylesheet" has '-' as its
    // fourth character and stays an ordinary PI.
    const bool decl = content.starts_with("xml") && (content.size() == 3 || is_space(content[3]));
    return Event{decl ? EventKind::Decl : EventKind::PI, {}, content};
  }

  if (c == '!') {
    if (rest.starts_with("<!--")) {
      // Searching from after the four opening characters keeps "<!-->" from closing itself with
      // its own dashes.
      const size_t end = find_in(m_in, "-->", start + 4);
      if (end == std::string_view::npos) return cut("unclosed comment");
      m_pos = end + 3;
      return Event{EventKind::Comment, {}, m_in.substr(start + 4, end - start - 4)};
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = find_in(m_in, "]]>", start + 9);
      if (end == std::string_view::npos) return cut("unclosed CDATA section");
      m_pos = end + 3;
      return Event{EventKind::CData, {}, m_in.substr(start + 9, end - start - 9)};
    }
    if (rest.starts_with("<!DOCTYPE")) {
      // The internal subset may hold '>' inside brackets, quotes and comments.
      int brackets = 0;
      char quote = 0;
      for (size_t i = start + 9; i < m_in.size(); ++i) {
        const char d = m_in[i];
        // Inside quotes only the matching quote counts, so brackets, '>' and the other kind of
        // quote are plain text there.
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '"' || d == '\'') {
          quote = d;
        } else if (d == '<' && m_in.substr(i, 4) == "<!--") {
          // Comments are jumped over whole, since an apostrophe in one would otherwise open a
          // quote and hide the real end. `end + 2` is the comment's '>', which the loop's
          // increment then passes.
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
      return cut("unclosed document type declaration");
    }
    return std::unexpected(fail("unknown markup declaration", start));
  }

  // A tag `next_common` could not read: say what is wrong with it.
  if (c == '/') {
    // Every path from here fails; the scan only chooses the message, telling a cut tag from one
    // with text after its name and from one that matches nothing open.
    const void* gt = std::memchr(m_in.data() + start + 2, '>', m_in.size() - start - 2);
    if (!gt) return cut("unclosed end tag");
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
  // Catches "<>" and "< a>", where the name ends before it starts.
  if (name_end == start + 1 && name_end < m_in.size()) return std::unexpected(fail("empty tag name", start));
  // No '>' outside quoted values up to the end.
  return cut("unclosed tag");
}

// Gives the next quoted attribute, its value still raw, and passes over what it cannot use: in `a
// b=1 c="2"` only c comes out. False means the text is used up.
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
    // `m_pos` still stands at the end of the name, so the next round starts with whatever follows
    // it. With an empty name nothing has been consumed, and the extra step is what keeps the loop
    // from running forever.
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
    // Without a closing quote the rest of the text belongs to no attribute, so the reader moves to
    // the end and later calls return false too.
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

// Appends to `out` and leaves it untouched when returning false. `body` comes without '&' and ';':
// "#x41" gives 4, then 4 * 16 + 1 = 65, the letter A.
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
      // Hex digits are looked up for both bases, so this comparison is what refuses "#1a" as
      // decimal.
      if (!v || *v >= base) return false;
      value = value * static_cast<uint32_t>(base) + *v;
      // Tested after each digit, so the value never exceeds 0x10FFFF before the next
      // multiplication and cannot overflow 32 bits however many digits follow.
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

namespace {

// Whether a reference body is a name (and so the reference well-formed,
// whatever it stands for).
bool reference_name(std::string_view body) {
  if (body.empty()) return false;
  return std::none_of(body.begin(), body.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '&' || c == '<' || c == '"' || c == '\'';
  });
}

}  // namespace

// `raw` must not view into `out`, which is cleared before `raw` is read. On false, `out` may hold
// part of the value. Passing null for `unknown_entities` makes any unresolved reference a failure.
bool normalize_attr_value(std::string_view raw, std::string& out, size_t* unknown_entities) {
  if (!valid_utf8(raw)) return false;
  out.clear();
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\t' || c == '\n') {
      // Only literal white space is turned into a space; a tab written as "&#9;" goes through
      // `resolve_reference` and stays a tab.
      out.push_back(' ');
    } else if (c == '\r') {
      out.push_back(' ');
      // CR LF is one line end and gives one space, not two.
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    } else if (c == '&') {
      const size_t semi = raw.find(';', i + 1);
      if (semi == std::string_view::npos) return false;
      const std::string_view body = raw.substr(i + 1, semi - i - 1);
      if (!resolve_reference(body, out)) {
        // With a counter given, a well-formed reference that does not resolve is read as nothing:
        // "a&foo;b" becomes "ab" and counts one. A numeric one such as "&#0;" is dropped as well
        // but not counted, as it names no entity.
        if (!unknown_entities || !reference_name(body)) return false;
        if (!body.starts_with('#')) ++*unknown_entities;
      }
      i = semi;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

}  // namespace brivel::docx::xml
