#pragma once
// The HTML tokenizer: text, start tags and end tags, one forward pass with
// no element tree. Comments, declarations ("<!doctype …") and processing
// instructions come out as empty text; a "<" that starts no tag is text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::formats::html {

/// One attribute as written; the name lower-cased (A-Z only), the value
/// unescaped, empty when written without "=".
struct Attr {
  std::string name;
  std::string value;
};
using Attrs = std::vector<Attr>;

/// Attributes kept per tag; further ones are read and dropped.
inline constexpr size_t MAX_ATTRS = 64;

/// The value of the first attribute with exactly that name.
std::optional<std::string_view> attr(const Attrs& attrs, std::string_view name);

struct Token {
  /// Unescaped text; empty for comments and declarations.
  struct Text {
    std::string text;
  };
  struct Start {
    std::string name;
    Attrs attrs;
    /// The tag ended with "/>".
    bool self_closing = false;
  };
  struct End {
    std::string name;
  };
  std::variant<Text, Start, End> value;
};

/// The kind of token `Lexer::next_into` gave.
enum class TokenKind : uint8_t { None, Text, Start, End };

/// One slot per kind of token, reused from token to token so that reading a
/// page does not allocate for every tag and text.
struct TokenSlots {
  Token::Text text;
  Token::Start start;
  Token::End end;
  /// Attributes of earlier tags kept for their storage.
  Attrs spare;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : m_text(text) {}

  /// The next token, or nothing at the end of the text.
  std::optional<Token> next();
  /// The next token into its slot of `slots`, which then holds exactly
  /// what `next` would give; None at the end of the text.
  TokenKind next_into(TokenSlots& slots);
  /// Skips a raw-text element's content: past the first ">" after the first
  /// "</" + name (ASCII letters in any case, the character after the name
  /// not examined), or to the end when either is missing.
  void skip_raw(std::string_view name);

 private:
  std::string_view m_text;
  size_t m_pos = 0;

  void start_tag(Token::Start& start, Attrs& spare);
};

}  // namespace brivel::formats::html
