// Linear-format text to LaTeX math: one pass over the characters.
#include "formats/latex/latex_math.h"

#include "formats/latex/latex_chars.h"
#include "formats/model/flow.h"
#include "doc/math/math_linear.h"

#include "unicode/normalize.h"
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

// Combining marks over (or under) the character before them, as the LaTeX
// commands that set that accent over a base. "\not" is the one written
// before its base. The bar accents (the macron, the overline and the
// spacing overline and macron written after a base) are "\bar" over one
// character and "\overline" over more.
struct MathAccent {
  char32_t mark;
  std::string_view command;
};
constexpr std::array<MathAccent, 18> MATH_ACCENTS = {{
    {U'\u0300', "grave"},      {U'\u0301', "acute"},         {U'\u0302', "hat"},
    {U'\u0303', "tilde"},      {U'\u0304', "bar"},           {U'\u0305', "bar"},
    {U'\u0306', "breve"},      {U'\u0307', "dot"},           {U'\u0308', "ddot"},
    {U'\u030A', "mathring"},   {U'\u030C', "check"},         {U'\u0332', "underline"},
    {U'\u0338', "not"},        {U'\u20D6', "overleftarrow"}, {U'\u20D7', "vec"},
    {U'\u20DB', "dddot"},      {U'\u20DC', "ddddot"},        {U'\u20E1', "overleftrightarrow"},
}};

bool is_combining_mark(char32_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x20D0 && c <= 0x20FF); }

// The spacing overline and macron: written after a base, they are its bar
// accent (the macron written before an operand is an overbar instead).
bool is_spacing_bar(char32_t c) { return c == U'\u203E' || c == U'\u00AF'; }

std::optional<std::string_view> accent_command(char32_t mark) {
  if (is_spacing_bar(mark)) return "bar";
  for (const MathAccent& row : MATH_ACCENTS)
    if (row.mark == mark) return row.command;
  return std::nullopt;
}

// Whether a base written as `latex` is one character ("x", "\alpha",
// "\mathbf{x}", "\text{ø}"), which takes "\bar" rather than "\overline".
bool is_one_character(std::string_view latex) {
  if (latex.empty()) return true;
  if (latex.front() != '\\') return unicode::decode_utf8(latex, 0).len == latex.size();
  size_t name = 1;
  while (name < latex.size() && ((latex[name] >= 'a' && latex[name] <= 'z') || (latex[name] >= 'A' && latex[name] <= 'Z')))
    ++name;
  if (name == 1) return latex.size() == 2;
  const std::string_view rest = latex.substr(name);
  if (rest.empty()) return true;
  if (rest.size() < 3 || rest.front() != '{' || rest.back() != '}') return false;
  const std::string_view inner = rest.substr(1, rest.size() - 2);
  return !inner.empty() && inner.front() != '\\' && unicode::decode_utf8(inner, 0).len == inner.size();
}

// Characters outside the symbol table that pdflatex still sets in math
// (LaTeX's own commands, amsmath and amssymb), as the LaTeX that sets them;
// sorted by character. Invisible operators only tell the equation's
// structure and write nothing; the empty-argument box writes an empty group.
struct MathFallback {
  char32_t ch;
  std::string_view latex;
};
constexpr std::array<MathFallback, 167> MATH_FALLBACKS = {{
    {U'\u00A0', "~"}, {U'\u00B2', "^{2}"}, {U'\u00B3', "^{3}"}, {U'\u00B5', "\\mu"}, {U'\u00B9', "^{1}"},
    {U'\u0131', "\\imath"}, {U'\u0237', "\\jmath"},
    {U'\u0391', "A"}, {U'\u0392', "B"}, {U'\u0395', "E"}, {U'\u0396', "Z"}, {U'\u0397', "H"}, {U'\u0399', "I"},
    {U'\u039A', "K"}, {U'\u039C', "M"}, {U'\u039D', "N"}, {U'\u039F', "O"}, {U'\u03A1', "P"}, {U'\u03A4', "T"},
    {U'\u03A7', "X"}, {U'\u03BF', "o"}, {U'\u2002', "\\enspace"}, {U'\u2003', "\\quad"}, {U'\u2004', "\\;"},
    {U'\u2005', "\\:"}, {U'\u2006', "\\,"}, {U'\u2009', "\\,"}, {U'\u200A', "\\,"}, {U'\u200B', ""},
    {U'\u2016', "\\|"}, {U'\u2020', "\\dagger"}, {U'\u2021', "\\ddagger"}, {U'\u2022', "\\bullet"},
    {U'\u2033', "\\prime\\prime"}, {U'\u2034', "\\prime\\prime\\prime"}, {U'\u205F', "\\:"}, {U'\u2060', ""},
    {U'\u2062', ""}, {U'\u2063', ""}, {U'\u2064', ""}, {U'\u2102', "\\mathbb{C}"}, {U'\u210A', "g"},
    {U'\u210B', "\\mathcal{H}"}, {U'\u210C', "\\mathfrak{H}"}, {U'\u210D', "\\mathbb{H}"}, {U'\u210E', "h"},
    {U'\u2110', "\\mathcal{I}"}, {U'\u2112', "\\mathcal{L}"}, {U'\u2115', "\\mathbb{N}"}, {U'\u2118', "\\wp"},
    {U'\u2119', "\\mathbb{P}"}, {U'\u211A', "\\mathbb{Q}"}, {U'\u211B', "\\mathcal{R}"}, {U'\u211D', "\\mathbb{R}"},
    {U'\u2124', "\\mathbb{Z}"}, {U'\u2128', "\\mathfrak{Z}"}, {U'\u212C', "\\mathcal{B}"},
    {U'\u212D', "\\mathfrak{C}"}, {U'\u212F', "e"}, {U'\u2130', "\\mathcal{E}"}, {U'\u2131', "\\mathcal{F}"},
    {U'\u2133', "\\mathcal{M}"}, {U'\u2134', "o"}, {U'\u2136', "\\beth"}, {U'\u2137', "\\gimel"},
    {U'\u2138', "\\daleth"}, {U'\u2145', "D"}, {U'\u2146', "d"}, {U'\u2147', "e"}, {U'\u2148', "i"},
    {U'\u2195', "\\updownarrow"}, {U'\u2196', "\\nwarrow"}, {U'\u2197', "\\nearrow"}, {U'\u2198', "\\searrow"},
    {U'\u2199', "\\swarrow"}, {U'\u21A9', "\\hookleftarrow"}, {U'\u21AA', "\\hookrightarrow"},
    {U'\u21BC', "\\leftharpoonup"}, {U'\u21BD', "\\leftharpoondown"}, {U'\u21C0', "\\rightharpoonup"},
    {U'\u21C1', "\\rightharpoondown"}, {U'\u21CC', "\\rightleftharpoons"}, {U'\u21D1', "\\Uparrow"},
    {U'\u21D3', "\\Downarrow"}, {U'\u21D5', "\\Updownarrow"}, {U'\u2201', "\\complement"}, {U'\u2204', "\\nexists"},
    {U'\u2206', "\\Delta"}, {U'\u220C', "\\not\\ni"}, {U'\u220E', "\\blacksquare"}, {U'\u2212', "-"},
    {U'\u2214', "\\dotplus"}, {U'\u2215', "/"}, {U'\u2219', "\\bullet"}, {U'\u221F', "\\llcorner"},
    {U'\u2221', "\\measuredangle"}, {U'\u2222', "\\sphericalangle"}, {U'\u2223', "\\mid"}, {U'\u2224', "\\nmid"},
    {U'\u2226', "\\nparallel"}, {U'\u2234', "\\therefore"}, {U'\u2235', "\\because"}, {U'\u2236', ":"},
    {U'\u2237', "::"}, {U'\u2240', "\\wr"}, {U'\u2241', "\\nsim"}, {U'\u2244', "\\not\\simeq"},
    {U'\u2247', "\\ncong"}, {U'\u2249', "\\not\\approx"}, {U'\u224D', "\\asymp"}, {U'\u2250', "\\doteq"},
    {U'\u225C', "\\triangleq"}, {U'\u2262', "\\not\\equiv"}, {U'\u226E', "\\nless"}, {U'\u226F', "\\ngtr"},
    {U'\u2270', "\\nleq"}, {U'\u2271', "\\ngeq"}, {U'\u227A', "\\prec"}, {U'\u227B', "\\succ"},
    {U'\u227C', "\\preccurlyeq"}, {U'\u227D', "\\succcurlyeq"}, {U'\u2284', "\\not\\subset"},
    {U'\u2285', "\\not\\supset"}, {U'\u2288', "\\nsubseteq"}, {U'\u2289', "\\nsupseteq"}, {U'\u228A', "\\subsetneq"},
    {U'\u228B', "\\supsetneq"}, {U'\u228E', "\\uplus"}, {U'\u228F', "\\sqsubset"}, {U'\u2290', "\\sqsupset"},
    {U'\u2291', "\\sqsubseteq"}, {U'\u2292', "\\sqsupseteq"}, {U'\u2293', "\\sqcap"}, {U'\u2294', "\\sqcup"},
    {U'\u2296', "\\ominus"}, {U'\u2298', "\\oslash"}, {U'\u2299', "\\odot"}, {U'\u22A2', "\\vdash"},
    {U'\u22A3', "\\dashv"}, {U'\u22A4', "\\top"}, {U'\u22A8', "\\models"}, {U'\u22C0', "\\bigwedge"},
    {U'\u22C1', "\\bigvee"}, {U'\u22C4', "\\diamond"}, {U'\u22C6', "\\star"}, {U'\u22C8', "\\bowtie"},
    {U'\u22C9', "\\ltimes"}, {U'\u22CA', "\\rtimes"}, {U'\u25A1', "\\square"}, {U'\u25B3', "\\triangle"},
    {U'\u27F5', "\\longleftarrow"}, {U'\u27F6', "\\longrightarrow"}, {U'\u27F7', "\\longleftrightarrow"},
    {U'\u27F8', "\\Longleftarrow"}, {U'\u27F9', "\\Longrightarrow"}, {U'\u27FA', "\\Longleftrightarrow"},
    {U'\u27FC', "\\longmapsto"}, {U'\u2A00', "\\bigodot"}, {U'\u2A01', "\\bigoplus"}, {U'\u2A02', "\\bigotimes"},
    {U'\u2A04', "\\biguplus"}, {U'\u2A06', "\\bigsqcup"}, {U'\u2A7D', "\\leqslant"}, {U'\u2A7E', "\\geqslant"},
    {U'\u2AAF', "\\preceq"}, {U'\u2AB0', "\\succeq"}, {U'\u2B1A', "{}"},
}};

static_assert(std::ranges::is_sorted(MATH_FALLBACKS, {}, &MathFallback::ch));

std::optional<std::string_view> fallback_of(char32_t c) {
  const auto* at = std::ranges::lower_bound(MATH_FALLBACKS, c, {}, &MathFallback::ch);
  if (at == MATH_FALLBACKS.end() || at->ch != c) return std::nullopt;
  return at->latex;
}

// The letters and digits of the Mathematical Alphanumeric Symbols block as
// a plain letter in the matching math alphabet: "𝐱" as "\mathbf{x}", "𝑥" as
// "x", "𝔤" as "\mathfrak{g}". Styles LaTeX has no alphabet for (script or
// double-struck small letters) keep the letter.
std::optional<std::string> math_alphanumeric(char32_t c) {
  struct Alphabet {
    char32_t first;
    std::string_view capitals;
    std::string_view smalls;
  };
  // 52 letters each (A to Z, then a to z), in block order.
  static constexpr std::array<Alphabet, 13> LETTERS = {{
      {0x1D400, "mathbf", "mathbf"},       {0x1D434, "", ""},
      {0x1D468, "boldsymbol", "boldsymbol"}, {0x1D49C, "mathcal", ""},
      {0x1D4D0, "mathcal", ""},            {0x1D504, "mathfrak", "mathfrak"},
      {0x1D538, "mathbb", ""},             {0x1D56C, "mathfrak", "mathfrak"},
      {0x1D5A0, "mathsf", "mathsf"},       {0x1D5D4, "mathsf", "mathsf"},
      {0x1D608, "mathsf", "mathsf"},       {0x1D63C, "mathsf", "mathsf"},
      {0x1D670, "mathtt", "mathtt"},
  }};
  // 10 digits each.
  static constexpr std::array<std::pair<char32_t, std::string_view>, 5> DIGITS = {{
      {0x1D7CE, "mathbf"}, {0x1D7D8, ""}, {0x1D7E2, "mathsf"}, {0x1D7EC, "mathsf"}, {0x1D7F6, "mathtt"},
  }};
  auto styled = [](std::string_view command, char ch) {
    std::string out;
    if (!command.empty()) out = "\\" + std::string(command) + "{";
    out += ch;
    if (!command.empty()) out += '}';
    return out;
  };
  for (const Alphabet& a : LETTERS) {
    if (c < a.first || c >= a.first + 52) continue;
    const auto k = static_cast<char>(c - a.first);
    return k < 26 ? styled(a.capitals, static_cast<char>('A' + k)) : styled(a.smalls, static_cast<char>('a' + k - 26));
  }
  for (const auto& [first, command] : DIGITS)
    if (c >= first && c < first + 10) return styled(command, static_cast<char>('0' + (c - first)));
  return std::nullopt;
}

// A precomposed letter as math accents over its base: "ẋ" as "\\dot{x}",
// "ǖ" as "\\bar{\\ddot{u}}", "ά" as "\\acute{\\alpha}"; nothing when one of
// its marks has no math accent.
std::optional<std::string> math_accented(char32_t c) {
  const std::u32string parts = unicode::canonical_decomposition(c);
  if (parts.size() < 2) return std::nullopt;
  bool above = false;
  for (size_t k = 1; k < parts.size(); ++k) {
    const std::optional<std::string_view> command = accent_command(parts[k]);
    if (!command || *command == "not") return std::nullopt;
    above = above || *command != "underline";
  }
  const char32_t base = parts.front();
  std::string out;
  if (above && (base == U'i' || base == U'j')) {
    out = base == U'i' ? "\\imath" : "\\jmath";
  } else if (is_ascii_letter(base)) {
    out = static_cast<char>(base);
  } else if (const auto name = symbol_name(base)) {
    out = "\\" + std::string(*name);
  } else {
    return std::nullopt;
  }
  for (size_t k = 1; k < parts.size(); ++k) out = "\\" + std::string(*accent_command(parts[k])) + "{" + out + "}";
  return out;
}

bool is_known_command(std::string_view name) {
  return math_symbol(name).has_value() || std::ranges::find(MATH_FUNCTIONS, name) != MATH_FUNCTIONS.end() ||
         std::ranges::find(STRUCTURAL, name) != STRUCTURAL.end();
}

// Bytes the accents of a text may copy from their bases, per byte of the
// text.
constexpr size_t ACCENT_COPY_PER_BYTE = 64;

class LinearWriter {
 public:
  LinearWriter(std::string_view text, size_t depth, std::vector<char32_t>* left_out,
               const std::vector<std::string>* normal = nullptr)
      : m_text(text),
        m_depth(depth),
        m_left_out(left_out),
        m_normal(normal),
        m_accent_budget(ACCENT_COPY_PER_BYTE * (text.size() + 1)) {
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
    m_openers.assign(m_chars.size(), std::nullopt);
    for (size_t k = 0; k < m_parens.size(); ++k)
      if (m_parens[k]) m_openers[*m_parens[k]] = k;
  }

  std::string run() {
    std::string out;
    out.reserve(m_text.size() + 16);
    const size_t n = m_chars.size();
    // Where the output of the last step began: a combining mark puts its
    // accent over that output. `m_group` tells that it is one whole group
    // ("(a+b)" written as it is, or "{a+b}" from 〖a+b〗) whose brackets
    // only delimit the base.
    constexpr size_t NOT_WRITTEN = SIZE_MAX;
    std::vector<size_t> paren_out(n, NOT_WRITTEN);
    size_t step_start = 0;
    bool step_group = false;
    // Where the last superscript written ends.
    size_t superscript_end = NOT_WRITTEN;
    size_t bare_superscript = NOT_WRITTEN;
    size_t i = 0;
    while (i < n) {
      const char32_t c = m_chars[i];
      if (bare_superscript != NOT_WRITTEN && i > bare_superscript) {
        superscript_end = out.size();
        bare_superscript = NOT_WRITTEN;
      }
      if (is_postfix_accent(i)) {
        accent(out, c, step_start, step_group);
        // The accent's braces now close the base: a second mark goes over
        // the whole, none of it taken for a group's brackets.
        step_group = false;
        ++i;
        continue;
      }
      const size_t previous_start = step_start;
      const bool previous_group = step_group;
      step_start = out.size();
      step_group = false;
      if (c == U'(') paren_out[i] = out.size();
      if (c == U')' && m_openers[i] && paren_out[*m_openers[i]] != NOT_WRITTEN) {
        step_start = paren_out[*m_openers[i]];
        step_group = true;
      }
      // A script with its group belongs to its base: an accent after
      // "x^(2n)" goes over the whole.
      if ((c == U'^' || c == U'_' || c == U'\u252C' || c == U'\u2534') && i + 1 < n && m_chars[i + 1] == U'(' && m_parens[i + 1])
        step_start = previous_start;
      if (c == U'\u3016' && m_invisible[i]) step_group = true;
      if (m_normal && c >= model::Inline::NORMAL_MARK && c <= model::Inline::NORMAL_END) {
        // A normal-text run is text among the math: written as it is, one
        // group (a script takes it whole), its marks never left over.
        const size_t k = c - model::Inline::NORMAL_MARK;
        if (c != model::Inline::NORMAL_END && k < m_normal->size() && i + 1 < n &&
            m_chars[i + 1] == model::Inline::NORMAL_END) {
          const bool script = out.ends_with('^') || out.ends_with('_');
          if (script) out += '{';
          out += (*m_normal)[k];
          if (script) out += '}';
          i += 2;
        } else {
          ++i;
        }
        continue;
      }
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
          // "(n¦k)", a stacked pair without a bar in brackets: a binomial.
          if (const auto m = m_parens[i]) {
            if (const auto bar = top_level(i + 1, *m, U'\u00A6')) {
              out += "\\binom{";
              out += nested(i + 1, *bar);
              out += "}{";
              out += nested(*bar + 1, *m);
              out += '}';
              i = *m + 1;
              continue;
            }
          }
          break;
        case U'^':
        case U'_':
        // The limit marks put what follows under (┬) or over (┴) the base,
        // as LaTeX's scripts do for "\lim".
        case U'\u252C':
        case U'\u2534': {
          // A limit that is only a low line under its base is how Word
          // (and pandoc) writes an underline: "z┬(_)" is "\\underline{z}".
          if (c == U'\u252C' && previous_start < out.size()) {
            if (const std::optional<size_t> next = line_limit(i + 1)) {
              accent(out, U'\u0332', previous_start, previous_group);
              step_start = previous_start;
              i = *next;
              continue;
            }
          }
          const char mark = c == U'\u252C' ? '_' : c == U'\u2534' ? '^' : static_cast<char>(c);
          // A second script mark in a row would be a double script: an
          // empty group takes the first one's place and an empty atom
          // carries the second.
          if (!out.empty() && (out.back() == '^' || out.back() == '_')) out += "{}{}";
          out += mark;
          // A combining mark as the whole script (an accent set over or
          // under by a limit) gets an empty base to sit on.
          if (i + 1 < n && is_postfix_accent(i + 1)) {
            accent(out, m_chars[i + 1], out.size(), false);
            if (out.ends_with(mark)) out += "{}";
            i += 2;
            continue;
          }
          if (i + 1 < n && m_chars[i + 1] == U'(') {
            if (const auto m = m_parens[i + 1]) {
              out += '{';
              out += nested(i + 2, *m);
              out += '}';
              i = *m + 1;
              if (mark == '^') superscript_end = out.size();
              continue;
            }
          }
          // A script with nothing after it would stop LaTeX, and so would
          // a bare "'" (a prime, itself a superscript) as the script.
          if (rest_is_blank(i + 1)) out += "{}";
          if (i + 1 < n && m_chars[i + 1] == U'\'') {
            out += "{'}";
            ++i;
          } else if (mark == '^') {
            // A bare script is the one step after the mark.
            bare_superscript = i + 1;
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
          // Nothing for a script mark right before: an empty group.
          if (out.ends_with('^') || out.ends_with('_')) out += "{}";
          out += ' ';
          ++i;
          continue;
        // An overbar or underbar over its operand: a bracketed group, or
        // what runs up to the next operator.
        case U'\u00AF':
        case U'\u2581': {
          size_t from = i + 1;
          size_t to = operand_end(from);
          size_t next = to;
          if (from < n && m_chars[from] == U'(' && m_parens[from]) {
            to = *m_parens[from];
            next = to + 1;
            ++from;
          } else if (from < n && m_chars[from] == U'\u3016' && m_invisible[from]) {
            to = *m_invisible[from];
            next = to + 1;
            ++from;
          }
          // A script's argument must be one group.
          const bool script = out.ends_with('^') || out.ends_with('_');
          if (script) out += '{';
          out += c == U'\u00AF' ? "\\overline{" : "\\underline{";
          out += nested(from, to);
          out += '}';
          if (script) out += '}';
          i = next;
          continue;
        }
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
      // A prime after a base is LaTeX's "'" (a superscript prime); one
      // right after a superscript goes on an empty atom, as a second
      // superscript would stop LaTeX.
      if ((c == U'\u2032' || c == U'\u2033' || c == U'\u2034') && ends_in_base(out)) {
        if (out.size() == superscript_end) out += "{}";
        out.append(c == U'\u2032' ? 1 : c == U'\u2033' ? 2 : 3, '\'');
        ++i;
        continue;
      }
      if (const auto name = symbol_name(c)) {
        // A script takes one group: some commands ("\\notin", "\\ldots")
        // are built of several atoms and would stop LaTeX bare.
        const bool group = out.ends_with('^') || out.ends_with('_');
        out += group ? "{\\" : "\\";
        out += *name;
        if (group) out += '}';
        else if (i + 1 < n && is_ascii_letter(m_chars[i + 1])) out += ' ';
      } else if (c >= 0x80) {
        std::string piece;
        if (const auto fallback = fallback_of(c)) {
          piece = *fallback;
        } else if (auto letter = math_alphanumeric(c)) {
          piece = std::move(*letter);
        } else if (auto accented = math_accented(c)) {
          piece = std::move(*accented);
        } else if (text_sets(c)) {
          piece = "\\text{" + std::string(slice(i, i + 1)) + "}";
        } else if (auto letter_text = accented_text(std::u32string(1, c))) {
          piece = "\\text{" + *letter_text + "}";
        } else if (m_left_out) {
          // pdflatex stops at a character it has no glyph for.
          m_left_out->push_back(c);
        }
        // A script takes one group: "x^{\mathbb{N}}"; and one left out
        // there leaves an empty group, not a dangling "^".
        if (out.ends_with('^') || out.ends_with('_')) {
          if ((piece.size() != 1 || piece == "~") && piece != "{}") piece = "{" + piece + "}";
        } else if (!piece.empty() && is_ascii_letter(static_cast<unsigned char>(piece.back())) && i + 1 < n &&
                   is_ascii_letter(m_chars[i + 1])) {
          piece += ' ';
        }
        out += piece;
      } else if (!is_control(c)) {
        out += slice(i, i + 1);
      }
      ++i;
    }
    return std::string(trim(out));
  }

 private:
  std::string_view slice(size_t from, size_t to) const { return m_text.substr(m_offsets[from], m_offsets[to] - m_offsets[from]); }

  // The first `wanted` from `from` to `to` outside any inner bracket pair.
  std::optional<size_t> top_level(size_t from, size_t to, char32_t wanted) const {
    size_t depth = 0;
    for (size_t k = from; k < to; ++k) {
      const char32_t c = m_chars[k];
      if (c == U'(' || c == U'\u3016') ++depth;
      else if ((c == U')' || c == U'\u3017') && depth > 0) --depth;
      else if (c == wanted && depth == 0) return k;
    }
    return std::nullopt;
  }

  // Where the operand of an overbar that starts at `from` ends: at the
  // first space, operator, script, bracket or structure mark.
  size_t operand_end(size_t from) const {
    static constexpr std::u32string_view STOPS = U"^_(\\\u00AF\u2581\u203E\u221A\u252C\u2534\u2592\u2061\u3016";
    size_t k = from;
    while (k < m_chars.size()) {
      const char32_t c = m_chars[k];
      // A backslash starts a command that belongs to the operand.
      if (c == U'\\' && k == from) {
        ++k;
        while (k < m_chars.size() && is_ascii_letter(m_chars[k])) ++k;
        continue;
      }
      if (is_control(c) || is_space(c) || doc::math_linear::is_boundary(c) || STOPS.find(c) != std::u32string_view::npos) break;
      ++k;
    }
    return k;
  }

  // Whether the character at `at` is an accent over what was written
  // before it: a combining mark, the spacing overline, or a macron with no
  // operand after it (a macron before one is an overbar).
  bool is_postfix_accent(size_t at) const {
    const char32_t c = m_chars[at];
    if (is_combining_mark(c) || c == U'\u203E') return true;
    if (c != U'\u00AF') return false;
    const size_t next = at + 1;
    if (next >= m_chars.size()) return true;
    if ((m_chars[next] == U'(' && m_parens[next]) || (m_chars[next] == U'\u3016' && m_invisible[next])) return false;
    return operand_end(next) == next;
  }

  // After a limit mark at `from`: when the limit is only a low line ("_"
  // bare at the end or before an operator, or "(_)"), where the walk goes
  // on after it.
  std::optional<size_t> line_limit(size_t from) const {
    const size_t n = m_chars.size();
    if (from + 2 < n && m_chars[from] == U'(' && m_parens[from] == from + 2 && is_line(m_chars[from + 1])) return from + 3;
    if (from < n && is_line(m_chars[from]) &&
        (from + 1 == n || is_space(m_chars[from + 1]) || doc::math_linear::is_boundary(m_chars[from + 1])))
      return from + 1;
    return std::nullopt;
  }

  static bool is_line(char32_t c) { return c == U'_' || c == U'\u0332' || c == U'\u2581'; }

  // Whether the output ends in something a prime can follow: a letter, a
  // digit, a group, a bracket or another prime.
  static bool ends_in_base(std::string_view out) {
    if (out.empty()) return false;
    const char last = out.back();
    return is_ascii_letter(static_cast<unsigned char>(last)) || (last >= '0' && last <= '9') ||
           std::string_view("})]|'").find(last) != std::string_view::npos || static_cast<unsigned char>(last) >= 0x80;
  }

  bool rest_is_blank(size_t from) const {
    return std::all_of(m_chars.begin() + static_cast<std::ptrdiff_t>(from), m_chars.end(), is_space);
  }

  std::string nested(size_t from, size_t to) const {
    const std::string_view part = slice(from, to);
    if (m_depth > MAX_MATH_DEPTH - 1) return escape_math_text(part);
    return LinearWriter(part, m_depth + 1, m_left_out, m_normal).run();
  }

  // Puts the accent of `mark` over the output from `base` on; a group's
  // own brackets are dropped ("(a+b)" + U+0302 gives "\hat{a+b}").
  void accent(std::string& out, char32_t mark, size_t base, bool group) {
    const std::optional<std::string_view> command = accent_command(mark);
    // Each accent copies its base; past a budget in proportion to the text
    // (marks stacked by the thousand, groups nested as deep) the marks are
    // left out, which keeps the work linear in the text.
    if (!command || out.size() - base > m_accent_budget) {
      if (m_left_out) m_left_out->push_back(mark);
      return;
    }
    m_accent_budget -= out.size() - base;
    std::string inner = out.substr(base);
    out.resize(base);
    if (group && inner.size() >= 2) inner = inner.substr(1, inner.size() - 2);
    std::string_view name = *command;
    if (name == "bar" && !is_one_character(inner)) name = "overline";
    // A script's argument must be one group: "x^{\hat{2}}", not "x^\hat{2}".
    const bool script = out.ends_with('^') || out.ends_with('_');
    if (script) out += '{';
    out += '\\';
    out += name;
    if (name == "not") {
      // "\not" negates the relation written right after it; a letter
      // after the relation's name must not run into it.
      out += inner.empty() || inner.front() == '\\' ? "" : " ";
      out += inner;
      if (!script && !inner.empty() && is_ascii_letter(static_cast<unsigned char>(inner.back()))) out += ' ';
    } else {
      out += '{';
      out += inner;
      out += '}';
    }
    if (script) out += '}';
  }

  std::string_view m_text;
  size_t m_depth;
  std::vector<char32_t>* m_left_out;
  // The LaTeX of the normal-text runs the marks stand for.
  const std::vector<std::string>* m_normal;
  // Bytes the accents may still copy from their bases.
  size_t m_accent_budget = 0;
  std::u32string m_chars;
  std::vector<size_t> m_offsets;
  std::vector<std::optional<size_t>> m_parens;
  std::vector<std::optional<size_t>> m_invisible;
  /// For each ")" with a match, the position of its "(".
  std::vector<std::optional<size_t>> m_openers;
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

std::string linear_to_latex_at(std::string_view text, size_t depth) {
  return LinearWriter(text, depth, nullptr).run();
}

std::string linear_to_latex_at(std::string_view text, size_t depth, std::vector<char32_t>* left_out) {
  return LinearWriter(text, depth, left_out).run();
}

std::string linear_to_latex_at(std::string_view text, size_t depth, std::vector<char32_t>* left_out,
                               const std::vector<std::string>& normal) {
  return LinearWriter(text, depth, left_out, &normal).run();
}

std::optional<std::string> math_form(char32_t c) {
  if (const auto name = symbol_name(c)) return "\\" + std::string(*name);
  if (const auto fallback = fallback_of(c)) return std::string(*fallback);
  if (auto letter = math_alphanumeric(c)) return letter;
  return math_accented(c);
}

std::vector<char32_t> math_left_out(std::string_view linear) {
  std::vector<char32_t> out;
  (void)LinearWriter(linear, 0, &out).run();
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace brivel::formats::latex
