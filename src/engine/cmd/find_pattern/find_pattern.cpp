/*
 * Translates the text of the Find what and Replace with boxes, the first into a regular expression
 * and the second into pieces that are filled in for a match. Both are decoded to code points
 * before their codes are read, so indexes count characters, and the result is encoded back to
 * UTF-8. compile picks one of four routes from the options: the user's expression as typed,
 * escaped text, wildcards, or plain text with ^-codes. The routes report through out-parameters
 * whether a paragraph mark can match and whether only one text can. After a "^" the named codes
 * are tried first, then the numeric ones, and otherwise the "^" is ordinary text. No state is kept
 * between calls; parse_replace must run before expand, which takes its pieces.
 */
#include "engine/cmd/find_pattern/find_pattern.h"

#include "unicode/unicode.h"

#include <fmt/format.h>

namespace brivel::engine::cmd::find_pattern {
namespace {

// The marks that end a paragraph in the search text: "?", "*" and "^?"
// never cross them.
constexpr std::string_view NOT_MARK = "[^\\r\\x{1D}]";

std::u32string decode(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte of UTF-8, so the byte count is enough room and the string
  // does not grow in the loop.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto d = unicode::decode_utf8(text, i);
    out += d.cp;
    i += d.len;
  }
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) unicode::append_utf8(out, c);
  return out;
}

// The four ASCII ranges cover the printable characters other than letters, digits and the space.
// lit escapes by this test too, so narrowing a range here would also leave that character
// unescaped in patterns.
bool is_punct(char32_t c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E) || (c >= 0x2010 && c <= 0x2027) || c == 0xA1 || c == 0xAB || c == 0xBB ||
         c == 0xBF;
}

// The same three characters as in the separators of plain; a line break is not among them and so
// is not dropped by ignore_space.
bool is_space(char32_t c) { return c == 0x09 || c == 0x20 || c == 0xA0; }

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::string escape_all(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += lit(c);
  return out;
}

// The codes whose pattern can match a paragraph or section mark.
bool code_spans(char32_t c) { return c == U'p' || c == U'b'; }

// The character a Find box code stands for, when it stands for exactly one.
std::optional<char32_t> code_char(char32_t c) {
  // Must agree with find_code. The codes #, $, ? and w are left out because they match more than
  // one text, which is how plain learns that it has no literal to offer.
  switch (c) {
    case U'%': return 0xA7;
    case U'+': return 0x2014;
    case U'-': return 0xAD;
    case U'=': return 0x2013;
    case U'^': return U'^';
    case U'b': return 0x1D;
    case U'g': return 0xFFFC;
    case U'l': return 0x0A;
    case U'm': return 0x0C;
    case U'n': return 0x0E;
    case U'p': return 0x0D;
    case U's': return 0xA0;
    case U't': return 0x09;
    case U'v': return 0xB6;
    case U'~': return 0x2011;
    default: return std::nullopt;
  }
}

// `literal` receives the text the pattern matches when it matches exactly
// one text.
[[nodiscard]] std::expected<std::string, std::string> plain(std::u32string_view text, const Options& options,
                                                            bool& spans, std::optional<std::u32string>& literal) {
  // One entry for each item that must match, kept apart so that a separator can go between them
  // afterwards.
  std::vector<std::string> pieces;
  std::u32string chars;
  bool single = true;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text[i];
    // A "^" that ends the text has nothing to name and falls through to be matched as itself, as
    // does one before an unknown code: "^z" searches for those two characters.
    if (c == U'^' && i + 1 < text.size()) {
      if (auto code = find_code(text[i + 1])) {
        spans = spans || code_spans(text[i + 1]);
        pieces.emplace_back(*code);
        if (auto ch = code_char(text[i + 1])) chars += *ch;
        else single = false;
        i += 2;
        continue;
      }
      if (auto num = numeric_code(text, i + 1)) {
        // Only the paragraph mark needs a test here: numeric_code refuses 29, so the section mark
        // U+001D cannot come from a number.
        spans = spans || num->ch == 0x0D;
        pieces.push_back(lit(num->ch));
        chars += num->ch;
        i += 1 + num->used;
        continue;
      }
    }
    ++i;
    // Only typed characters are dropped. Codes were handled above, so "^s" still demands its space
    // when ignore_space is set.
    if (options.ignore_punct && is_punct(c)) continue;
    if (options.ignore_space && is_space(c)) continue;
    pieces.push_back(lit(c));
    chars += c;
  }
  std::string_view separator;
  if (options.ignore_punct && options.ignore_space) separator = "[\\p{P} \\t\\x{A0}]*";
  else if (options.ignore_space) separator = "[ \\t\\x{A0}]*";
  else if (options.ignore_punct) separator = "\\p{P}*";
  std::string out;
  for (size_t k = 0; k < pieces.size(); ++k) {
    // Separators go between items and not around them, so a match begins and ends on something
    // that was asked for. With ignore_punct, "a-b" loses its hyphen and becomes "a\p{P}*b", which
    // finds "ab" as well as "a-b".
    if (k > 0) out += separator;
    out += pieces[k];
  }
  // A separator lets one pattern match several texts, so a literal is offered only when none was
  // inserted; with a single item there is no gap to put one in.
  if (single && (separator.empty() || pieces.size() <= 1)) literal = std::move(chars);
  return out;
}

// A wildcard class from the "[" at `i`; moves `i` past the "]".
[[nodiscard]] std::expected<std::string, std::string> wildcard_class(std::u32string_view text, size_t& i) {
  const size_t close = text.find(U']', i + 1);
  if (close == std::u32string_view::npos) return std::unexpected(std::string("a [ needs a closing ]"));
  std::u32string_view body = text.substr(i + 1, close - i - 1);
  i = close + 1;
  std::string out;
  if (!body.empty() && body[0] == U'!') {
    body.remove_prefix(1);
    // A negated class would otherwise match the marks between paragraphs. "[!a]" becomes
    // "[^\r\x{1D}a]" and stays inside its paragraph.
    out = "[^\\r\\x{1D}";
  } else {
    out = "[";
  }
  // Tested after the "!" is removed, so "[!]" is refused as well as "[]".
  if (body.empty()) return std::unexpected(std::string("[ ] needs at least one character"));
  for (size_t k = 0; k < body.size();) {
    char32_t c = body[k];
    // The character after a backslash stands for itself: "[a\-z]" holds a, a hyphen and z, not a
    // range. A backslash at the end of the class is an ordinary member.
    if (c == U'\\') {
      if (k + 1 < body.size()) {
        out += lit(body[k + 1]);
        k += 2;
      } else {
        out += lit(U'\\');
        k += 1;
      }
      continue;
    }
    // A range needs a character on both sides of the hyphen. In "[a-]" nothing follows it, so a
    // and the hyphen are added as two members below.
    if (k + 2 < body.size() && body[k + 1] == U'-') {
      const char32_t to = body[k + 2];
      if (to < c) {
        std::u32string from_to{c};
        return std::unexpected(fmt::format("[{}-{}] is not in ascending order", encode(from_to),
                                           encode(std::u32string_view(&to, 1))));
      }
      out += lit(c);
      out += '-';
      out += lit(to);
      k += 3;
      continue;
    }
    out += lit(c);
    k += 1;
  }
  out += ']';
  return out;
}

std::u32string_view trim(std::u32string_view s) {
  while (!s.empty() && unicode::is_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && unicode::is_white_space(s.back())) s.remove_suffix(1);
  return s;
}

// A wildcard count from the "{" at `i`; moves `i` past the "}".
[[nodiscard]] std::expected<std::string, std::string> wildcard_count(std::u32string_view text, size_t& i) {
  const size_t close = text.find(U'}', i + 1);
  if (close == std::u32string_view::npos) return std::unexpected(std::string("a { needs a closing }"));
  const std::u32string_view body = text.substr(i + 1, close - i - 1);
  i = close + 1;
  const std::string invalid = fmt::format("{{{}}} is not a valid count", encode(body));
  // Must stay word for word the message that count builds, since side compares the two to tell a
  // number over the limit from a malformed one.
  const std::string over = fmt::format("counts go up to {}", COUNT_LIMIT);
  auto side = [&](std::u32string_view s) -> std::expected<std::optional<uint32_t>, std::string> {
    auto n = count(s);
    // A number over the limit keeps its own message; other errors are replaced by one that quotes
    // the whole braces instead of a single side.
    if (!n) return std::unexpected(n.error() == over ? over : invalid);
    return *n;
  };
  // Either separator works, so "{2;5}" gives "{2,5}". A second separator ends up in the upper
  // side, where count rejects it as a non-digit.
  const size_t sep = body.find_first_of(U",;");
  if (sep == std::u32string_view::npos) {
    auto n = side(body);
    if (!n) return std::unexpected(n.error());
    // A blank is allowed only next to a separator, so "{}" is an error.
    if (!*n) return std::unexpected(invalid);
    return fmt::format("{{{}}}", **n);
  }
  auto lower = side(body.substr(0, sep));
  if (!lower) return std::unexpected(lower.error());
  auto upper = side(body.substr(sep + 1));
  if (!upper) return std::unexpected(upper.error());
  // A blank lower side means zero and a blank upper side means no upper bound: "{,5}" gives
  // "{0,5}" and "{2,}" stays as it is.
  const uint32_t low = lower->value_or(0);
  if (!*upper) return fmt::format("{{{},}}", low);
  if (**upper < low) return std::unexpected(invalid);
  return fmt::format("{{{},{}}}", low, **upper);
}

[[nodiscard]] std::expected<std::string, std::string> wildcard(std::u32string_view text, bool& spans) {
  // Translates one construct at a time from left to right: "<b?t>" becomes
  // "\b{start}b[^\r\x{1D}]t\b{end}".
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text[i];
    switch (c) {
      case U'(':
      case U')':
        // Brackets pass through as capture groups, which "\1" in the replacement refers to. Their
        // balance is not checked here; an unbalanced one is reported when the expression is
        // compiled.
        out += static_cast<char>(c);
        ++i;
        continue;
      case U'*':
        out += NOT_MARK;
        // The lazy form takes the shortest run that lets the rest match, and that run may be
        // empty.
        out += "*?";
        ++i;
        continue;
      case U'?':
        out += NOT_MARK;
        ++i;
        continue;
      case U'@':
        out += '+';
        ++i;
        continue;
      case U'<':
        // These edges are not syntax the engine knows; rewrite_word_edges in regex.cpp turns them
        // into "\b" with a lookaround before compiling.
        out += "\\b{start}";
        ++i;
        continue;
      case U'>':
        out += "\\b{end}";
        ++i;
        continue;
      case U'[': {
        // The helper moves i past the closing bracket itself, so there is no step forward here;
        // the count below works the same way.
        auto cls = wildcard_class(text, i);
        if (!cls) return std::unexpected(cls.error());
        out += *cls;
        continue;
      }
      case U'{': {
        auto n = wildcard_count(text, i);
        if (!n) return std::unexpected(n.error());
        out += *n;
        continue;
      }
      case U'\\':
        if (i + 1 >= text.size()) {
          out += "\\\\";
          ++i;
          continue;
        }
        if (is_digit(text[i + 1]))
          return std::unexpected(std::string("back-references (\\1) work in Replace with, not in Find what"));
        // Escaping makes an operator ordinary: "\*" searches for an asterisk.
        out += lit(text[i + 1]);
        i += 2;
        continue;
      case U'^':
        if (i + 1 < text.size()) {
          if (auto code = find_code(text[i + 1])) {
            spans = spans || code_spans(text[i + 1]);
            out += *code;
            i += 2;
            continue;
          }
          if (auto num = numeric_code(text, i + 1)) {
            spans = spans || num->ch == 0x0D;
            out += lit(num->ch);
            i += 1 + num->used;
            continue;
          }
        }
        // Only the "^" is consumed, and the next character keeps its wildcard meaning: "^*" is a
        // caret followed by any run of text.
        out += "\\^";
        ++i;
        continue;
      default:
        out += lit(c);
        ++i;
    }
  }
  return out;
}

// Brings line ends to the single U+000D that means a paragraph break in a replacement: "a\r\nb\nc"
// becomes "a\rb\rc". A pair must be taken as one, or it would give two breaks; a lone "\r" is
// kept.
std::string crlf_to_cr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else if (text[i] == '\n') {
      out += '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Text that is put back may include a section mark from a match that ran across one; it returns as
// a paragraph break. Working on bytes is sound because a byte below 0x80 is never part of a longer
// UTF-8 sequence.
std::string marks_as_breaks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\x1D') c = '\r';
  return out;
}

}  // namespace

std::optional<std::string_view> find_code(char32_t c) {
  // The views point at string literals or a constant, so callers may keep them. A code added here
  // also needs an entry in code_char if it stands for one character, and in code_spans if it can
  // match a mark.
  switch (c) {
    case U'#': return "[0-9]";
    case U'$': return "\\p{L}";
    case U'%': return "§";
    case U'+': return "\\x{2014}";
    case U'-': return "\\x{AD}";
    case U'=': return "\\x{2013}";
    case U'?': return NOT_MARK;
    case U'^': return "\\^";
    case U'b': return "\\x{1D}";
    case U'g': return "\\x{FFFC}";
    case U'l': return "\\n";
    case U'm': return "\\x{0C}";
    case U'n': return "\\x{0E}";
    case U'p': return "\\r";
    case U's': return "\\x{A0}";
    case U't': return "\\t";
    case U'v': return "¶";
    case U'w': return "[ \\t\\x{A0}]+";
    case U'~': return "\\x{2011}";
    default: return std::nullopt;
  }
}

std::optional<NumericCode> numeric_code(std::u32string_view text, size_t at) {
  size_t i = at;
  // At most four digits, or five after "u", which also keeps the value far from overflowing.
  // "^00651" reads 0065, the letter A, and leaves the 1 as text.
  size_t limit = 4;
  if (i < text.size() && text[i] == U'u') {
    ++i;
    limit = 5;
  }
  uint32_t value = 0;
  size_t digits = 0;
  while (i < text.size() && digits < limit && is_digit(text[i])) {
    value = value * 10 + static_cast<uint32_t>(text[i] - U'0');
    ++digits;
    ++i;
  }
  if (digits == 0) return std::nullopt;
  char32_t ch;
  // 12, 13 and 14 map to themselves but need their own cases, because the default branch refuses
  // values below 32 other than 9.
  switch (value) {
    case 11: ch = 0x0A; break;
    case 12: ch = 0x0C; break;
    case 13: ch = 0x0D; break;
    case 14: ch = 0x0E; break;
    case 30: ch = 0x2011; break;
    case 31: ch = 0xAD; break;
    default:
      if (value != 9 && value < 32) return std::nullopt;
      if (value >= 127 && value <= 159) return std::nullopt;
      // Surrogates are not characters and have no valid UTF-8 form, so a number naming one is not
      // a code.
      if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
      ch = value;
  }
  // The length includes the "u" but not the "^", so callers advance by one more. For "^u8211" it
  // is 5 and the character is U+2013.
  return NumericCode{ch, i - at};
}

std::string lit(char32_t c) {
  // The result has to work both inside and outside a class, since wildcard_class builds its
  // members and range ends with it.
  if (c == 0x0D) return "\\r";
  if (c == 0x09) return "\\t";
  if (c == 0x0A) return "\\n";
  if (c < 0x20 || c == 0x7F) return fmt::format("\\x{{{:X}}}", static_cast<uint32_t>(c));
  // Every ASCII punctuation character may take a backslash and stays
  // itself; "-" and "]" need one inside a class.
  if (c < 0x80 && is_punct(c)) return std::string{'\\', static_cast<char>(c)};
  std::string out;
  unicode::append_utf8(out, c);
  return out;
}

std::expected<std::optional<uint32_t>, std::string> count(std::u32string_view side) {
  side = trim(side);
  // Blank is a valid answer at this point; wildcard_count decides whether a missing side is
  // acceptable.
  if (side.empty()) return std::optional<uint32_t>{};
  std::u32string_view digits = side;
  if (digits.front() == U'+') digits.remove_prefix(1);
  if (digits.empty()) return std::unexpected(fmt::format("{} is not a valid count", encode(side)));
  uint64_t value = 0;
  for (char32_t c : digits) {
    if (!is_digit(c)) return std::unexpected(fmt::format("{} is not a valid count", encode(side)));
    // Holding the value at one over the limit keeps a long row of digits from overflowing, while
    // the loop still reaches a later non-digit and reports that instead.
    value = std::min<uint64_t>(value * 10 + (c - U'0'), uint64_t{COUNT_LIMIT} + 1);
  }
  if (value > COUNT_LIMIT) return std::unexpected(fmt::format("counts go up to {}", COUNT_LIMIT));
  return std::optional<uint32_t>{static_cast<uint32_t>(value)};
}

std::expected<Compiled, std::string> compile(std::string_view text, const Options& options) {
  const std::u32string chars = decode(text);
  // Counted in decoded characters, not bytes, and applied on every route, including the user's own
  // expression.
  if (chars.size() > TEXT_LIMIT)
    return std::unexpected(fmt::format("the Find what text is longer than {} characters", TEXT_LIMIT));
  Compiled out;
  bool word_options = true;
  std::optional<std::u32string> literal;
  // The order of these tests is the precedence: regex wins over the other two modes, and without
  // special the text is escaped even when wildcards is set.
  if (options.regex) {
    out.pattern = std::string(text);
    out.case_insensitive = !options.match_case;
  } else if (!options.special) {
    out.pattern = escape_all(chars);
    literal = chars;
    // With wildcards set, the word options are off and case matters, here as on the wildcard route
    // below.
    word_options = !options.wildcards;
    out.case_insensitive = !options.wildcards && !options.match_case;
  } else if (options.wildcards) {
    auto pattern = wildcard(chars, out.spans_paragraphs);
    if (!pattern) return std::unexpected(pattern.error());
    out.pattern = std::move(*pattern);
    word_options = false;
  } else {
    auto pattern = plain(chars, options, out.spans_paragraphs, literal);
    if (!pattern) return std::unexpected(pattern.error());
    out.pattern = std::move(*pattern);
    out.case_insensitive = !options.match_case;
  }
  if (literal) out.literal = encode(*literal);
  if (word_options) {
    const bool prefix = options.whole_word || options.match_prefix;
    const bool suffix = options.whole_word || options.match_suffix;
    // The group keeps both edges around the whole pattern. For "cat|dog" as a whole word it gives
    // "\b(?:cat|dog)\b"; without it each edge would bind to one alternative only.
    if (prefix || suffix)
      out.pattern = fmt::format("{}(?:{}){}", prefix ? "\\b" : "", out.pattern, suffix ? "\\b" : "");
    out.word_start = prefix;
    out.word_end = suffix;
  }
  return out;
}

std::vector<Piece> parse_replace(std::string_view with, const Options& options) {
  std::vector<Piece> pieces;
  // No codes are read on these routes, so "^p" or "\1" goes in as typed. An empty text gives no
  // pieces, and expand then returns an empty string.
  if (options.regex || !options.special) {
    if (!with.empty()) pieces.push_back(Piece{Piece::Kind::Text, std::string(with), 0});
    return pieces;
  }
  const std::u32string chars = decode(with);
  std::u32string current;
  // Text gathers in current and must be flushed before another kind of piece is added, or the
  // order would change: "a^&b" gives the text a, the match, then the text b.
  auto flush = [&] {
    if (!current.empty()) pieces.push_back(Piece{Piece::Kind::Text, encode(current), 0});
    current.clear();
  };
  for (size_t i = 0; i < chars.size();) {
    const char32_t c = chars[i];
    if (c == U'^' && i + 1 < chars.size()) {
      const char32_t code = chars[i + 1];
      std::optional<char32_t> ch;
      // A Find code with no entry here, such as "^#", falls through and is inserted as typed.
      switch (code) {
        case U'&': flush(); pieces.push_back(Piece{Piece::Kind::Matched, {}, 0}); i += 2; continue;
        case U'c': flush(); pieces.push_back(Piece{Piece::Kind::Clipboard, {}, 0}); i += 2; continue;
        case U'%': ch = 0xA7; break;
        case U'+': ch = 0x2014; break;
        case U'-': ch = 0xAD; break;
        case U'=': ch = 0x2013; break;
        case U'^': ch = U'^'; break;
        case U'l': ch = 0x0A; break;
        case U'm': ch = 0x0C; break;
        case U'n': ch = 0x0E; break;
        case U'p': ch = 0x0D; break;
        case U's': ch = 0xA0; break;
        case U't': ch = 0x09; break;
        case U'v': ch = 0xB6; break;
        case U'~': ch = 0x2011; break;
        default: break;
      }
      if (ch) {
        current += *ch;
        i += 2;
        continue;
      }
      if (auto num = numeric_code(chars, i + 1)) {
        current += num->ch;
        i += 1 + num->used;
        continue;
      }
    }
    if (c == U'\\' && options.wildcards && i + 1 < chars.size()) {
      const char32_t next = chars[i + 1];
      // One digit makes a group number, so "\10" is group 1 followed by the text 0. After a
      // backslash, other characters stand for themselves, "\0" and a second backslash included.
      if (next >= U'1' && next <= U'9') {
        flush();
        pieces.push_back(Piece{Piece::Kind::Group, {}, static_cast<uint32_t>(next - U'0')});
      } else {
        current += next;
      }
      i += 2;
      continue;
    }
    current += c;
    ++i;
  }
  flush();
  return pieces;
}

std::string expand(std::span<const Piece> pieces, std::string_view matched,
                   std::span<const std::optional<std::string_view>> groups, std::string_view clipboard) {
  std::string out;
  for (const Piece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Kind::Text: out += piece.text; break;
      case Piece::Kind::Matched: out += marks_as_breaks(matched); break;
      case Piece::Kind::Group:
        // Groups count from 1 but the span from 0. A number beyond the groups of the pattern, or a
        // group that took no part in the match, adds nothing.
        if (piece.group >= 1 && piece.group <= groups.size() && groups[piece.group - 1])
          out += marks_as_breaks(*groups[piece.group - 1]);
        break;
      case Piece::Kind::Clipboard: out += crlf_to_cr(clipboard); break;
    }
  }
  return out;
}

}  // namespace brivel::engine::cmd::find_pattern
