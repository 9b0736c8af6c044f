/*
 * Cuts HTML text into tokens by moving one cursor, m_pos, forward over a view of the input, so the
 * text must outlive the lexer. next_into decides by the byte at the cursor and, after a "<", by
 * the one behind it; next wraps it with fresh slots. Each call before the end advances the cursor,
 * and a construct left open runs to the end of the text. skip_raw moves the same cursor, so it
 * belongs right after the start tag whose content is to be skipped.
 */
#include "formats/html/lexer.h"

#include "base/ascii.h"
#include "formats/html/entities.h"

namespace brivel::formats::html {
namespace {

// Other characters end a tag name: "<a_b>" gives the name "a" and an attribute "_b".
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':';
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

size_t name_end(std::string_view text, size_t from) {
  while (from < text.size() && is_name_char(text[from])) ++from;
  return from;
}

}  // namespace

// The view points into `attrs` and lasts only while that is unchanged. An attribute without a
// value gives an empty view, an absent one nothing.
std::optional<std::string_view> attr(const Attrs& attrs, std::string_view name) {
  for (const Attr& a : attrs) {
    if (a.name == name) return std::string_view(a.value);
  }
  return std::nullopt;
}

std::optional<Token> Lexer::next() {
  TokenSlots slots;
  switch (next_into(slots)) {
    case TokenKind::Text:
      return Token{std::move(slots.text)};
    case TokenKind::Start:
      return Token{std::move(slots.start)};
    case TokenKind::End:
      return Token{std::move(slots.end)};
    case TokenKind::None:
      break;
  }
  return std::nullopt;
}

namespace {

// `text` lower-cased (A-Z only) into `out`, replacing what it held.
void assign_lower(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) c = ascii::to_lower(c);
}

}  // namespace

// Only the slot of the returned kind is current; the others may hold earlier tokens.
TokenKind Lexer::next_into(TokenSlots& slots) {
  const std::string_view t = m_text;
  if (m_pos >= t.size()) return TokenKind::None;
  if (t[m_pos] != '<') {
    size_t end = t.find('<', m_pos);
    if (end == std::string_view::npos) end = t.size();
    unescape_into(t.substr(m_pos, end - m_pos), slots.text.text);
    m_pos = end;
    return TokenKind::Text;
  }
  // What follows "<", looked at byte by byte.
  const char second = m_pos + 1 < t.size() ? t[m_pos + 1] : '\0';
  // The size test guards the two reads after it; a shorter "<!-" is taken as a declaration.
  const bool comment = second == '!' && t.size() - m_pos >= 4 && t[m_pos + 2] == '-' && t[m_pos + 3] == '-';
  if (comment) {
    // The closing "-->" may not overlap the opening, so "<!-->" stays open.
    const size_t close = t.find("-->", m_pos + 4);
    m_pos = close == std::string_view::npos ? t.size() : close + 3;
    slots.text.text.clear();
    return TokenKind::Text;
  }
  if (second == '!' || second == '?') {
    const size_t close = t.find('>', m_pos + 2);
    m_pos = close == std::string_view::npos ? t.size() : close + 1;
    slots.text.text.clear();
    return TokenKind::Text;
  }
  if (second == '/') {
    const size_t end = name_end(t, m_pos + 2);
    // No name follows, so only "</" is consumed: "</ p>" gives the texts "</" and " p>".
    if (end == m_pos + 2) {
      m_pos += 2;
      slots.text.text.assign("</");
      return TokenKind::Text;
    }
    assign_lower(slots.end.name, t.substr(m_pos + 2, end - m_pos - 2));
    const size_t close = t.find('>', end);
    m_pos = close == std::string_view::npos ? t.size() : close + 1;
    return TokenKind::End;
  }
  if (m_pos + 1 < t.size() && is_letter(second)) {
    start_tag(slots.start, slots.spare);
    return TokenKind::Start;
  }
  // One byte only, so in "<<p>" the second "<" still opens a tag. One run of text can thus arrive
  // as several tokens: "a < b" gives "a ", "<" and " b".
  m_pos += 1;
  slots.text.text.assign("<");
  return TokenKind::Text;
}

void Lexer::start_tag(Token::Start& start, Attrs& spare) {
  const std::string_view t = m_text;
  const size_t name_from = m_pos + 1;
  size_t at = name_end(t, name_from);
  assign_lower(start.name, t.substr(name_from, at - name_from));
  start.self_closing = false;
  // Attributes fill slots kept from earlier tags before new ones are made.
  while (!start.attrs.empty()) {
    spare.push_back(std::move(start.attrs.back()));
    start.attrs.pop_back();
  }
  while (at < t.size()) {
    const char c = t[at];
    if (is_space(c)) {
      ++at;
      continue;
    }
    if (c == '/') {
      if (at + 1 < t.size() && t[at + 1] == '>') {
        start.self_closing = true;
        at += 2;
        break;
      }
      ++at;
      continue;
    }
    if (c == '>') {
      ++at;
      break;
    }
    // With "=" skipped here, the name read below has at least one byte, which keeps the loop
    // moving.
    if (c == '=') {
      ++at;
      continue;
    }
    // An attribute name runs to white space, "/", "=" or ">".
    const size_t from = at;
    while (at < t.size() && !is_space(t[at]) && t[at] != '/' && t[at] != '=' && t[at] != '>') ++at;
    const std::string_view name = t.substr(from, at - from);
    std::string_view raw_value;
    size_t look = at;
    while (look < t.size() && is_space(t[look])) ++look;
    if (look < t.size() && t[look] == '=') {
      at = look + 1;
      while (at < t.size() && is_space(t[at])) ++at;
      if (at < t.size() && (t[at] == '"' || t[at] == '\'')) {
        const char quote = t[at];
        const size_t close = t.find(quote, at + 1);
        const size_t end = close == std::string_view::npos ? t.size() : close;
        raw_value = t.substr(at + 1, end - at - 1);
        at = close == std::string_view::npos ? t.size() : close + 1;
      } else {
        // "/" belongs to an unquoted value: "<a href=x/>" gives "x/" and is not self-closing.
        const size_t from_value = at;
        while (at < t.size() && !is_space(t[at]) && t[at] != '>') ++at;
        raw_value = t.substr(from_value, at - from_value);
      }
    } else {
      at = look;
    }
    // Tested only after the attribute is read, so a ">" inside a dropped quoted value does not end
    // the tag.
    if (start.attrs.size() >= MAX_ATTRS) continue;
    if (spare.empty()) {
      start.attrs.emplace_back();
    } else {
      start.attrs.push_back(std::move(spare.back()));
      spare.pop_back();
    }
    Attr& a = start.attrs.back();
    assign_lower(a.name, name);
    unescape_into(raw_value, a.value);
  }
  m_pos = std::min(at, t.size());
}

// The end tag is consumed too, so no End token follows for it.
void Lexer::skip_raw(std::string_view name) {
  const std::string_view t = m_text;
  size_t at = m_pos;
  while (true) {
    const size_t open = t.find("</", at);
    if (open == std::string_view::npos) {
      m_pos = t.size();
      return;
    }
    if (ascii::iequals(t.substr(open + 2, name.size()), name)) {
      const size_t close = t.find('>', open);
      m_pos = close == std::string_view::npos ? t.size() : close + 1;
      return;
    }
    // Other end tags count as content: for "script", "</b></script>" is passed whole.
    at = open + 2;
  }
}

}  // namespace brivel::formats::html
