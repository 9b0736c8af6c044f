#include "formats/latex/latex_chars.h"

#include "unicode/normalize.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace brivel::formats::latex {
namespace {

// The characters from U+00A0 on that pdflatex sets in T1 text, as ranges:
// those the kernel's UTF-8 tables declare (utf8enc.dfu, t1enc.dfu,
// ts1enc.dfu, omsenc.dfu, ot1enc.dfu of TeX Live 2022) and that compile
// with the writer's preamble. Remade and checked by
// tests/formats/latex/data/t1/make_t1_table.py.
constexpr std::array<std::pair<char32_t, char32_t>, 69> T1_TEXT = {{
    {0x00A0, 0x0125}, {0x0128, 0x0137}, {0x0139, 0x013E}, {0x0141, 0x0148}, {0x014A, 0x0165}, {0x0168, 0x017E},
    {0x0192, 0x0192}, {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01EB}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5},
    {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x02C6, 0x02C7}, {0x02D8, 0x02D9}, {0x02DB, 0x02DD},
    {0x0E3F, 0x0E3F}, {0x1E02, 0x1E03}, {0x1E0D, 0x1E0D}, {0x1E1E, 0x1E21}, {0x1E25, 0x1E25}, {0x1E30, 0x1E31},
    {0x1E37, 0x1E37}, {0x1E43, 0x1E43}, {0x1E45, 0x1E45}, {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B}, {0x1E63, 0x1E63},
    {0x1E6D, 0x1E6D}, {0x1E8E, 0x1E91}, {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x200C, 0x200C}, {0x2010, 0x2016},
    {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2031}, {0x2039, 0x203B},
    {0x203D, 0x203D}, {0x2044, 0x2044}, {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1}, {0x20A4, 0x20A4},
    {0x20A6, 0x20A6}, {0x20A9, 0x20A9}, {0x20AB, 0x20AC}, {0x20B1, 0x20B1}, {0x2103, 0x2103}, {0x2116, 0x2117},
    {0x211E, 0x211E}, {0x2120, 0x2120}, {0x2122, 0x2122}, {0x2126, 0x2127}, {0x212E, 0x212E}, {0x2190, 0x2193},
    {0x2329, 0x232A}, {0x2422, 0x2423}, {0x25E6, 0x25E6}, {0x25EF, 0x25EF}, {0x266A, 0x266A}, {0x27E8, 0x27E9},
    {0x3008, 0x3009}, {0xFB00, 0xFB06}, {0xFEFF, 0xFEFF},
}};

static_assert(std::ranges::is_sorted(T1_TEXT));

// LaTeX's text accents, by the combining mark they set; sorted by mark.
struct TextAccent {
  char32_t mark;
  std::string_view command;
  bool above;
};
constexpr std::array<TextAccent, 16> TEXT_ACCENTS = {{
    {U'\u0300', "`", true},
    {U'\u0301', "'", true},
    {U'\u0302', "^", true},
    {U'\u0303', "~", true},
    {U'\u0304', "=", true},
    {U'\u0306', "u", true},
    {U'\u0307', ".", true},
    {U'\u0308', "\"", true},
    {U'\u030A', "r", true},
    {U'\u030B', "H", true},
    {U'\u030C', "v", true},
    {U'\u0323', "d", false},
    {U'\u0326', "textcommabelow", false},
    {U'\u0327', "c", false},
    {U'\u0328', "k", false},
    {U'\u0331', "b", false},
}};

static_assert(std::ranges::is_sorted(TEXT_ACCENTS, {}, &TextAccent::mark));

const TextAccent* accent_of(char32_t mark) {
  const auto* at = std::ranges::lower_bound(TEXT_ACCENTS, mark, {}, &TextAccent::mark);
  return at != TEXT_ACCENTS.end() && at->mark == mark ? at : nullptr;
}

// The letters that T1 fonts hold with a mark above, by the mark: an
// accent over one of them is set as one glyph (LaTeX's text composites for
// T1), so a second accent can still sit over it.
struct Composites {
  char32_t mark;
  std::string_view letters;
};
constexpr std::array<Composites, 10> T1_COMPOSITES = {{
    {U'\u0300', "AEIOUaeiou"},
    {U'\u0301', "ACEILNORSUYZaceilnorsuyz"},
    {U'\u0302', "AEIOUaeiou"},
    {U'\u0303', "ANOano"},
    {U'\u0306', "AGag"},
    {U'\u0307', "IZz"},
    {U'\u0308', "AEIOUYaeiouy"},
    {U'\u030A', "AUau"},
    {U'\u030B', "OUou"},
    {U'\u030C', "CDELNRSTZcdelnrstz"},
}};

bool t1_composes(char32_t mark, char32_t letter) {
  if (letter >= 0x80) return false;
  for (const Composites& row : T1_COMPOSITES) {
    if (row.mark == mark) return row.letters.find(static_cast<char>(letter)) != std::string_view::npos;
  }
  return false;
}

std::string wrap_accent(std::string_view command, std::string_view inner) {
  std::string out = "\\";
  out += command;
  out += '{';
  out += inner;
  out += '}';
  return out;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool text_sets(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  const auto* at = std::ranges::upper_bound(T1_TEXT, c, {}, &std::pair<char32_t, char32_t>::first);
  if (at == T1_TEXT.begin()) return false;
  --at;
  return c <= at->second;
}

std::optional<std::string_view> text_accent(char32_t mark) {
  if (const TextAccent* accent = accent_of(mark)) return accent->command;
  return std::nullopt;
}

std::optional<std::string> accented_text(std::u32string_view cluster) {
  if (cluster.empty()) return std::nullopt;
  // Compose what composes, as NFC would: a letter the fonts hold is set
  // as it is.
  char32_t composed = cluster.front();
  std::u32string marks;
  for (const char32_t mark : cluster.substr(1)) {
    const std::optional<char32_t> pair = marks.empty() ? unicode::compose_pair(composed, mark) : std::nullopt;
    if (pair) composed = *pair;
    else marks.push_back(mark);
  }
  if (marks.empty() && text_sets(composed)) {
    std::string out;
    unicode::append_utf8(out, composed);
    return out;
  }
  // Otherwise the decomposed letter, its marks as accent commands. The
  // marks above are TeX accents, which sit over a single glyph: a second
  // one lands beside the letter unless the first forms a letter the fonts
  // hold ("\'{\"{u}}" for "ǘ" is set over "ü"); "ṓ" has no such form. The
  // marks below are built as boxes around whatever they are given, so they
  // go outermost ("\d{\^{e}}" for "ệ").
  std::u32string parts = unicode::canonical_decomposition(cluster.front());
  parts.append(cluster.substr(1));
  const char32_t base = parts.front();
  if (!is_ascii_letter(base) && !(text_sets(base) && unicode::is_alphabetic(base))) return std::nullopt;
  std::vector<const TextAccent*> above;
  std::vector<const TextAccent*> below;
  for (const char32_t mark : std::u32string_view(parts).substr(1)) {
    const TextAccent* accent = accent_of(mark);
    if (!accent) return std::nullopt;
    (accent->above ? above : below).push_back(accent);
  }
  if (above.size() > 2 || below.size() > 1) return std::nullopt;
  if (above.size() == 2 && !t1_composes(above[0]->mark, base)) return std::nullopt;
  std::string out;
  // An accent over "i" or "j" replaces its dot; a second one goes over the
  // fonts' "ï", "í", … which the first makes of a plain "i".
  if (above.size() == 1 && (base == U'i' || base == U'j')) out = base == U'i' ? "\\i" : "\\j";
  else unicode::append_utf8(out, base);
  for (const TextAccent* accent : above) out = wrap_accent(accent->command, out);
  for (const TextAccent* accent : below) out = wrap_accent(accent->command, out);
  return out;
}

}  // namespace brivel::formats::latex
