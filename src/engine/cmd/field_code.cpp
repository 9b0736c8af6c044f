/*
 * Splits a field instruction into tokens and sorts them into a name, plain arguments and switches.
 * Parsing runs in two passes: the tokenizer settles quoting and escapes, then the parser tells
 * switches from arguments by each token's text and quoted flag. The date picture lookup bypasses
 * both and scans the raw instruction, so its quoting rules differ from the parser's.
 */
#include "engine/cmd/field_code.h"

#include "base/ascii.h"
#include "unicode/unicode.h"

namespace brivel::engine::cmd {
namespace {

// The quoted flag must travel with the text: once the quotation marks are gone, a quoted \x and a
// plain \x hold the same bytes, yet only the plain one may become a switch.
struct Token {
  std::string text;
  bool quoted = false;
};

// A quoted token is pushed even when empty, so "" still counts as an argument. A plain token
// always holds at least one character, since its first one was already found to be neither white
// space nor a quotation mark.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < s.size()) {
    const unicode::Decoded d = unicode::decode_utf8(s, at);
    if (is_field_space(d.cp)) {
      at += d.len;
      continue;
    }
    Token token;
    if (d.cp == '"') {
      token.quoted = true;
      ++at;
      while (at < s.size()) {
        const char c = s[at];
        if (c == '"') {
          ++at;
          break;
        }
        // The bounds check makes a backslash at the very end an ordinary character. Copying byte
        // by byte is sound because neither a backslash nor a quotation mark can occur inside a
        // multi-byte UTF-8 sequence.
        if (c == '\\' && at + 1 < s.size() && (s[at + 1] == '\\' || s[at + 1] == '"')) {
          token.text += s[at + 1];
          at += 2;
          continue;
        }
        token.text += c;
        ++at;
      }
    } else {
      // A plain token stops at white space or at a quotation mark, which
      // then opens the next token.
      while (at < s.size()) {
        const unicode::Decoded e = unicode::decode_utf8(s, at);
        if (e.cp == '"' || is_field_space(e.cp)) break;
        token.text.append(s.substr(at, e.len));
        at += e.len;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool is_switch(const Token& token) { return !token.quoted && token.text.size() >= 2 && token.text[0] == '\\'; }

}  // namespace

bool is_field_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_field_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const unicode::Decoded d = unicode::decode_utf8(text, start);
    if (!is_field_space(d.cp)) break;
    start += d.len;
  }
  size_t end = text.size();
  while (end > start) {
    const unicode::Decoded d = unicode::decode_utf8_before(text, end);
    if (!is_field_space(d.cp)) break;
    end -= d.len;
  }
  return text.substr(start, end - start);
}

// For =page \* Upper "x" the name is PAGE, the switch * takes Upper, and x becomes the one plain
// argument.
FieldCode FieldCode::parse(std::string_view instr) {
  FieldCode code;
  std::vector<Token> tokens = tokenize(instr);
  if (tokens.empty()) return code;
  std::string_view first = tokens[0].text;
  while (!first.empty() && first.front() == '=') first.remove_prefix(1);
  code.name.reserve(first.size());
  for (char c : first) code.name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (size_t k = 1; k < tokens.size(); ++k) {
    Token& token = tokens[k];
    if (!is_switch(token)) {
      code.args.push_back(std::move(token.text));
      continue;
    }
    char32_t letter = unicode::decode_utf8(token.text, 1).cp;
    // The test keeps the narrowing cast to char within ASCII; a larger code point would be cut to
    // a different letter.
    if (letter < 0x80) letter = static_cast<unsigned char>(ascii::to_lower(static_cast<char>(letter)));
    std::optional<std::string> argument;
    if (k + 1 < tokens.size()) {
      const Token& next = tokens[k + 1];
      if (next.quoted || next.text.empty() || next.text[0] != '\\') {
        argument = std::move(tokens[k + 1].text);
        ++k;
      }
    }
    code.switches.emplace_back(letter, std::move(argument));
  }
  return code;
}

std::optional<std::string> FieldCode::arg(char32_t letter) const {
  for (const auto& [l, argument] : switches) {
    if (l == letter) return argument;
  }
  return std::nullopt;
}

bool FieldCode::has(char32_t letter) const {
  for (const auto& entry : switches) {
    if (entry.first == letter) return true;
  }
  return false;
}

// Only white space ends an unquoted picture, so \@ d"x" yields d"x" whole, where the tokenizer
// would split it. Inside quotes a backslash escapes nothing.
std::optional<std::string> date_picture(std::string_view instr) {
  const size_t found = instr.find("\\@");
  if (found == std::string_view::npos) return std::nullopt;
  std::string_view rest = instr.substr(found + 2);
  while (!rest.empty()) {
    const unicode::Decoded d = unicode::decode_utf8(rest, 0);
    if (!is_field_space(d.cp)) break;
    rest.remove_prefix(d.len);
  }
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    const size_t close = rest.find('"');
    const std::string_view picture = close == std::string_view::npos ? rest : rest.substr(0, close);
    if (picture.empty()) return std::nullopt;
    return std::string(picture);
  }
  size_t end = 0;
  while (end < rest.size()) {
    const unicode::Decoded d = unicode::decode_utf8(rest, end);
    if (is_field_space(d.cp)) break;
    end += d.len;
  }
  if (end == 0) return std::nullopt;
  return std::string(rest.substr(0, end));
}

}  // namespace brivel::engine::cmd
