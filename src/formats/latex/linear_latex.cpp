// Linear-format text to LaTeX math: one pass over the characters.
#include "formats/latex/latex_math.h"

#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::formats::latex {
namespace {

// The operators and structural commands kept when the linear text names
// them with a backslash.
constexpr std::array<std::string_view, 18> STRUCTURAL = {
    "not",     "left",    "right",   "quad",     "qquad",  "mathbb",   "mathbf",    "mathit",       "mathrm",
    "mathsf",  "mathtt",  "mathcal", "mathfrak", "limits", "nolimits", "textstyle", "displaystyle", "boldsymbol",
};

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return unicode::is_white_space(c);
}

std::string_view trim(std::string_view text) {
  const auto ascii_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  // Most results are plain ASCII at both ends; the Unicode trim only when not.
  while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
  if (!text.empty() && (static_cast<uint8_t>(text.front()) >= 0x80 || static_cast<uint8_t>(text.back()) >= 0x80)) {
    return unicode::trim(text);
  }
  return text;
}

// The first name of a character in the symbol table.
std::optional<std::string_view> symbol_name(char32_t c) {
  if (c < 0xA0) return std::nullopt;
  for (const MathSymbol& row : MATH_SYMBOLS) {
    if (row.ch == c) return row.name;
  }
  return std::nullopt;
}

bool is_known_command(std::string_view name) {
  return math_symbol(name).has_value() || std::ranges::find(MATH_FUNCTIONS, name) != MATH_FUNCTIONS.end() ||
         std::ranges::find(STRUCTURAL, name) != STRUCTURAL.end();
}

class LinearWriter {
 public:
  LinearWriter(std::string_view text, size_t depth) : m_text(text), m_depth(depth) {
    m_chars.reserve(text.size());
    m_offsets.reserve(text.size() + 1);
    for (size_t k = 0; k < text.size();) {
      const unicode::Decoded d = unicode::decode_utf8(text, k);
      m_chars.push_back(d.cp);
      m_offsets.push_back(k);
      k += d.len;
    }
    m_offsets.push_back(text.size());
    m_parens = closers(m_chars, U'(', U')');
    m_invisible = closers(m_chars, U'\u3016', U'\u3017');
  }

  std::string run() {
    std::string out;
    out.reserve(m_text.size() + 16);
    const size_t n = m_chars.size();
    size_t i = 0;
    while (i < n) {
      const char32_t c = m_chars[i];
      switch (c) {
        case U'#':
        case U'$':
        case U'%':
        case U'&':
          out += '\\';
          out += static_cast<char>(c);
          ++i;
          continue;
        case U'{':
          out += "\\{";
          ++i;
          continue;
        case U'}':
          out += "\\}";
          ++i;
          continue;
        case U'~':
          out += "\\sim ";
          ++i;
          continue;
        case U'(':
          if (const auto m = m_parens[i]; m && *m + 2 < n && m_chars[*m + 1] == U'/' && m_chars[*m + 2] == U'(') {
            if (const auto d = m_parens[*m + 2]) {
              out += "\\frac{";
              out += nested(i + 1, *m);
              out += "}{";
              out += nested(*m + 3, *d);
              out += '}';
              i = *d + 1;
              continue;
            }
          }
          break;
        case U'^':
        case U'_': {
          // A second script mark in a row would be a double script: an
          // empty group takes the first one's place and an empty atom
          // carries the second.
          if (!out.empty() && (out.back() == '^' || out.back() == '_')) out += "{}{}";
          out += static_cast<char>(c);
          if (i + 1 < n && m_chars[i + 1] == U'(') {
            if (const auto m = m_parens[i + 1]) {
              out += '{';
              out += nested(i + 2, *m);
              out += '}';
              i = *m + 1;
              continue;
            }
          }
          // A script with nothing after it would stop LaTeX, and so would
          // a bare "'" (a prime, itself a superscript) as the script.
          if (rest_is_blank(i + 1)) out += "{}";
          if (i + 1 < n && m_chars[i + 1] == U'\'') {
            out += "{'}";
            ++i;
          }
          ++i;
          continue;
        }
        // The linear format's invisible marks, which LaTeX cannot set:
        // the brackets 〖〗 group (as braces, when matched), the n-ary
        // operator's body mark and the function application space.
        case U'\u3016':
          if (const auto m = m_invisible[i]) {
            out += '{';
            out += nested(i + 1, *m);
            out += '}';
            i = *m + 1;
            continue;
          }
          ++i;
          continue;
        case U'\u3017':
          ++i;
          continue;
        case U'\u2592':
        case U'\u2061':
          out += ' ';
          ++i;
          continue;
        case U'\u221A':
          if (i + 1 < n && m_chars[i + 1] == U'(') {
            if (const auto m = m_parens[i + 1]) {
              const size_t from = i + 2;
              const auto amp = std::find(m_chars.begin() + static_cast<std::ptrdiff_t>(from),
                                         m_chars.begin() + static_cast<std::ptrdiff_t>(*m), U'&');
              const auto at = static_cast<size_t>(amp - m_chars.begin());
              if (at < *m) {
                out += "\\sqrt[";
                out += nested(from, at);
                out += "]{";
                out += nested(at + 1, *m);
                out += '}';
              } else {
                out += "\\sqrt{";
                out += nested(from, *m);
                out += '}';
              }
              i = *m + 1;
              continue;
            }
          }
          out += "\\surd ";
          ++i;
          continue;
        case U'\\': {
          size_t stop = i + 1;
          while (stop < n && is_ascii_letter(m_chars[stop])) ++stop;
          if (stop == i + 1) {
            out += "\\backslash ";
            ++i;
            continue;
          }
          const std::string_view name = slice(i + 1, stop);
          out += is_known_command(name) ? "\\" : "\\backslash ";
          out += name;
          i = stop;
          continue;
        }
        default:
          break;
      }
      if (const auto name = symbol_name(c)) {
        out += '\\';
        out += *name;
        if (i + 1 < n && is_ascii_letter(m_chars[i + 1])) out += ' ';
      } else if (!is_control(c)) {
        out += slice(i, i + 1);
      }
      ++i;
    }
    return std::string(trim(out));
  }

 private:
  std::string_view slice(size_t from, size_t to) const { return m_text.substr(m_offsets[from], m_offsets[to] - m_offsets[from]); }

  bool rest_is_blank(size_t from) const {
    return std::all_of(m_chars.begin() + static_cast<std::ptrdiff_t>(from), m_chars.end(), is_space);
  }

  std::string nested(size_t from, size_t to) const {
    const std::string_view part = slice(from, to);
    if (m_depth > MAX_MATH_DEPTH - 1) return escape_math_text(part);
    return linear_to_latex_at(part, m_depth + 1);
  }

  std::string_view m_text;
  size_t m_depth;
  std::u32string m_chars;
  std::vector<size_t> m_offsets;
  std::vector<std::optional<size_t>> m_parens;
  std::vector<std::optional<size_t>> m_invisible;
};

}  // namespace

std::vector<std::optional<size_t>> closers(std::u32string_view chars, char32_t open, char32_t close) {
  std::vector<std::optional<size_t>> out(chars.size());
  std::vector<size_t> stack;
  for (size_t k = 0; k < chars.size(); ++k) {
    if (chars[k] == open) {
      stack.push_back(k);
    } else if (chars[k] == close && !stack.empty()) {
      out[stack.back()] = k;
      stack.pop_back();
    }
  }
  return out;
}

std::string escape_math_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, k);
    const char32_t c = d.cp;
    const bool dropped = c == U'#' || c == U'$' || c == U'%' || c == U'&' || c == U'\\' || c == U'{' || c == U'}' ||
                         is_control(c) || (c == U'^' && out.ends_with('^'));
    if (!dropped) out.append(text, k, d.len);
    k += d.len;
  }
  return out;
}

std::string linear_to_latex_at(std::string_view text, size_t depth) { return LinearWriter(text, depth).run(); }

}  // namespace brivel::formats::latex
