/*
 * Turns enclosed characters into EQ overstrike instructions and back. Writing escapes the text and
 * puts it after the shape's symbol. Reading takes two stages: parse_overstrike splits the
 * arguments at the outer level with their escapes intact, and arg_text reduces each one to visible
 * text. Enclosure::parse builds on that result and needs two arguments, one of them a known
 * symbol. No state is kept between calls.
 */
#include "doc/text/eq.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

#include <array>
#include <utility>

namespace brivel::doc::eq {

namespace {

using unicode::Decoded;
using unicode::decode_utf8;

// word_instr escapes this set and arg_text resolves it, so both must keep using the same one:
// "a,b" is written as "a\,b" and reads back as "a,b".
bool is_escapable(char c) { return c == '(' || c == ')' || c == ',' || c == ';' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

struct SymbolShape {
  char32_t symbol;
  EncloseShape shape;
};
// Several symbols share a shape, so reading U+25EF and writing it again gives U+25CB. The array
// size must match the list: spare entries would be zero and map U+0000 to Circle.
constexpr std::array<SymbolShape, 17> SYMBOLS = {{
    {0x25CB, EncloseShape::Circle},   {0x25E6, EncloseShape::Circle},   {0x25EF, EncloseShape::Circle},
    {0x2B58, EncloseShape::Circle},   {0x3007, EncloseShape::Circle},   {0x25A1, EncloseShape::Square},
    {0x25A2, EncloseShape::Square},   {0x25FB, EncloseShape::Square},   {0x25FD, EncloseShape::Square},
    {0x2B1C, EncloseShape::Square},   {0x22BF, EncloseShape::Triangle}, {0x25B3, EncloseShape::Triangle},
    {0x25B5, EncloseShape::Triangle}, {0x22C4, EncloseShape::Diamond},  {0x25C7, EncloseShape::Diamond},
    {0x25CA, EncloseShape::Diamond},  {0x2B26, EncloseShape::Diamond},
}};

constexpr std::array<std::pair<char32_t, char32_t>, 12> WIDE = {{
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
}};

bool is_wide(char32_t c) {
  for (const auto& [lo, hi] : WIDE)
    if (c >= lo && c <= hi) return true;
  return false;
}

}  // namespace

char32_t shape_symbol(EncloseShape shape) {
  switch (shape) {
    case EncloseShape::Circle: return 0x25CB;
    case EncloseShape::Square: return 0x25A1;
    case EncloseShape::Triangle: return 0x25B3;
    case EncloseShape::Diamond: return 0x25C7;
  }
  return 0x25CB;
}

std::optional<EncloseShape> shape_from_symbol(std::string_view text) {
  const std::string_view t = unicode::trim(text);
  if (t.empty()) return std::nullopt;
  const Decoded d = decode_utf8(t, 0);
  // Exactly one character may remain: U+25CB is 3 bytes and passes, but with an "x" after it the
  // text is 4 bytes and fails.
  if (d.len != t.size()) return std::nullopt;
  for (const auto& s : SYMBOLS)
    if (s.symbol == d.cp) return s.shape;
  return std::nullopt;
}

std::optional<EncloseShape> parse_shape(std::string_view name) {
  const std::string_view t = unicode::trim(name);
  if (ascii::iequals(t, "circle")) return EncloseShape::Circle;
  if (ascii::iequals(t, "square")) return EncloseShape::Square;
  if (ascii::iequals(t, "triangle")) return EncloseShape::Triangle;
  if (ascii::iequals(t, "diamond")) return EncloseShape::Diamond;
  return std::nullopt;
}

std::optional<EncloseStyle> parse_style(std::string_view name) {
  const std::string_view t = unicode::trim(name);
  if (ascii::iequals(t, "shrink")) return EncloseStyle::Shrink;
  if (ascii::iequals(t, "enlarge")) return EncloseStyle::Enlarge;
  return std::nullopt;
}

std::string Enclosure::word_instr() const {
  std::string out = "eq \\o\\ac(";
  unicode::append_utf8(out, shape_symbol(shape));
  out += ',';
  // Going byte by byte is enough, since no byte of a multi-byte UTF-8 character equals an ASCII
  // one. A circled "(1)" gets the argument "\(1\)".
  for (char c : text) {
    if (is_escapable(c)) out += '\\';
    out += c;
  }
  out += ')';
  return out;
}

std::string Enclosure::instr() const {
  std::string out = word_instr();
  if (style == EncloseStyle::Enlarge) out += " \\* enlarge";
  return out;
}

std::optional<Enclosure> Enclosure::parse(std::string_view instruction) {
  std::optional<Overstrike> o = parse_overstrike(instruction);
  if (!o || o->args.size() != 2) return std::nullopt;
  Enclosure e;
  // The symbol may come first or second. If both arguments are symbols, the first is the shape and
  // the second the text.
  if (auto s = shape_from_symbol(o->args[0])) {
    e.shape = *s;
    e.text = std::move(o->args[1]);
  } else if (auto s2 = shape_from_symbol(o->args[1])) {
    e.shape = *s2;
    e.text = std::move(o->args[0]);
  } else {
    return std::nullopt;
  }
  if (unicode::trim(e.text).empty()) return std::nullopt;
  // parse_overstrike found a ")", so rfind cannot fail here.
  const std::string_view tail = unicode::trim(instruction.substr(instruction.rfind(')') + 1));
  // Any other tail, even one with two spaces before "enlarge", gives Shrink rather than failing
  // the parse.
  e.style = ascii::iequals(tail, "\\* enlarge") ? EncloseStyle::Enlarge : EncloseStyle::Shrink;
  return e;
}

std::optional<Overstrike> parse_overstrike(std::string_view instruction) {
  std::string_view s = unicode::trim_start(instruction);

  // 1. The first word, up to white space or a backslash, must be "eq".
  size_t word_end = 0;
  while (word_end < s.size()) {
    if (s[word_end] == '\\') break;
    const Decoded d = decode_utf8(s, word_end);
    if (unicode::is_white_space(d.cp)) break;
    word_end += d.len;
  }
  // The word may also end at a backslash, so "eq\o(" needs no space.
  if (word_end != 2 || !ascii::iequals(s.substr(0, 2), "eq")) return std::nullopt;

  // 2. Then "\o" or "\O".
  s = unicode::trim_start(s.substr(2));
  if (s.size() < 2 || s[0] != '\\' || (s[1] != 'o' && s[1] != 'O')) return std::nullopt;
  s.remove_prefix(2);

  // 3. Alignment switches up to the "(".
  Overstrike result;
  for (;;) {
    s = unicode::trim_start(s);
    if (s.empty()) return std::nullopt;
    if (s[0] == '(') break;
    // The length test guards the reads of s[1] and s[2] below. Switches may repeat and the last
    // wins, so "\al\ar" gives Right; with none, Center stays.
    if (s[0] != '\\' || s.size() < 3) return std::nullopt;
    const char a = ascii::to_lower(s[1]);
    const char b = ascii::to_lower(s[2]);
    if (a != 'a') return std::nullopt;
    if (b == 'l') result.align = Align::Left;
    else if (b == 'c') result.align = Align::Center;
    else if (b == 'r') result.align = Align::Right;
    else return std::nullopt;
    s.remove_prefix(3);
  }
  s.remove_prefix(1);  // the "("

  // 4. The argument list. Delimiters are ASCII, so a byte walk splits exactly
  // as a character walk would; an escape keeps the first byte of the next
  // character and the rest follow as ordinary bytes.
  int depth = 0;
  std::string buffer;
  auto finish_arg = [&] {
    // Arguments past the sixteenth are dropped but still scanned, so the closing ")" is found and
    // the parse succeeds.
    if (result.args.size() < Overstrike::MAX_ARGS) result.args.push_back(arg_text(buffer));
    buffer.clear();
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '(') {
      buffer += c;
      ++depth;
    } else if (c == ')') {
      // The last argument has no separator after it, so it is finished here; "()" therefore gives
      // one empty argument.
      if (depth == 0) {
        finish_arg();
        return result;
      }
      buffer += c;
      --depth;
    } else if (c == ',' || c == ';') {
      if (depth > 0) buffer += c;
      else finish_arg();
    } else if (c == '\\') {
      buffer += c;
      // Taking the next byte along keeps an escaped ")" or "," from acting as a delimiter; the
      // backslash stays for arg_text to resolve.
      if (i + 1 < s.size()) buffer += s[++i];
    } else {
      buffer += c;
    }
  }
  return std::nullopt;  // no closing ")"
}

std::string arg_text(std::string_view raw) {
  std::string out;
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '(' || c == ')') {
      ++i;
    } else if (c == '\\') {
      ++i;
      if (i >= raw.size()) break;  // a backslash at the end is dropped
      if (is_escapable(raw[i])) {
        out += raw[i++];
        continue;
      }
      // A nested switch: letters, then spaces, then digits, "-" and ".".
      while (i < raw.size() && is_ascii_letter(raw[i])) ++i;
      while (i < raw.size() && raw[i] == ' ') ++i;
      while (i < raw.size() && (is_ascii_digit(raw[i]) || raw[i] == '-' || raw[i] == '.')) ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Counts code points, not clusters, so a letter with a separate combining accent counts as two.
// Empty text fails. "10" fits; a wide character fits alone but not beside a digit.
bool fits_enclosure(std::string_view text) {
  size_t count = 0;
  bool any_wide = false;
  for (const auto& ch : unicode::Utf8Chars(text)) {
    const char32_t c = ch.cp;
    if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xFFFC) return false;
    any_wide = any_wide || is_wide(c);
    ++count;
  }
  if (count == 1) return true;
  if (count == 2) return !any_wide;
  return false;
}

}  // namespace brivel::doc::eq
