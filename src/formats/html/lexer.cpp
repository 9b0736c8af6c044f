#include "formats/html/lexer.h"

#include "base/ascii.h"
#include "formats/html/entities.h"

namespace brivel::formats::html {
namespace {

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

std::optional<std::string_view> attr(const Attrs& attrs, std::string_view name) {
  for (const Attr& a : attrs) {
    if (a.name == name) return std::string_view(a.value);
  }
  return std::nullopt;
}

std::optional<Token> Lexer::next() {
  const std::string_view t = m_text;
  if (m_pos >= t.size()) return std::nullopt;
  if (t[m_pos] != '<') {
    size_t end = t.find('<', m_pos);
    if (end == std::string_view::npos) end = t.size();
    Token token{Token::Text{unescape(t.substr(m_pos, end - m_pos))}};
    m_pos = end;
    return token;
  }
  const std::string_view rest = t.substr(m_pos);
  if (rest.starts_with("<!--")) {
    // The closing "-->" may not overlap the opening, so "<!-->" stays open.
    const size_t close = t.find("-->", m_pos + 4);
    m_pos = close == std::string_view::npos ? t.size() : close + 3;
    return Token{Token::Text{}};
  }
  if (rest.starts_with("<!") || rest.starts_with("<?")) {
    const size_t close = t.find('>', m_pos + 2);
    m_pos = close == std::string_view::npos ? t.size() : close + 1;
    return Token{Token::Text{}};
  }
  if (rest.starts_with("</")) {
    const size_t end = name_end(t, m_pos + 2);
    if (end == m_pos + 2) {
      m_pos += 2;
      return Token{Token::Text{"</"}};
    }
    std::string name = ascii::to_lower(t.substr(m_pos + 2, end - m_pos - 2));
    const size_t close = t.find('>', end);
    m_pos = close == std::string_view::npos ? t.size() : close + 1;
    return Token{Token::End{std::move(name)}};
  }
  if (rest.size() >= 2 && is_letter(rest[1])) return start_tag();
  m_pos += 1;
  return Token{Token::Text{"<"}};
}

Token Lexer::start_tag() {
  const std::string_view t = m_text;
  const size_t name_from = m_pos + 1;
  size_t at = name_end(t, name_from);
  Token::Start start;
  start.name = ascii::to_lower(t.substr(name_from, at - name_from));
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
    if (c == '=') {
      ++at;
      continue;
    }
    // An attribute name runs to white space, "/", "=" or ">".
    const size_t from = at;
    while (at < t.size() && !is_space(t[at]) && t[at] != '/' && t[at] != '=' && t[at] != '>') ++at;
    Attr a;
    a.name = ascii::to_lower(t.substr(from, at - from));
    size_t look = at;
    while (look < t.size() && is_space(t[look])) ++look;
    if (look < t.size() && t[look] == '=') {
      at = look + 1;
      while (at < t.size() && is_space(t[at])) ++at;
      if (at < t.size() && (t[at] == '"' || t[at] == '\'')) {
        const char quote = t[at];
        const size_t close = t.find(quote, at + 1);
        const size_t end = close == std::string_view::npos ? t.size() : close;
        a.value = unescape(t.substr(at + 1, end - at - 1));
        at = close == std::string_view::npos ? t.size() : close + 1;
      } else {
        const size_t from_value = at;
        while (at < t.size() && !is_space(t[at]) && t[at] != '>') ++at;
        a.value = unescape(t.substr(from_value, at - from_value));
      }
    } else {
      at = look;
    }
    if (start.attrs.size() < MAX_ATTRS) start.attrs.push_back(std::move(a));
  }
  m_pos = std::min(at, t.size());
  return Token{std::move(start)};
}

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
    at = open + 2;
  }
}

}  // namespace brivel::formats::html
