// The LaTeX lexer: source text to tokens.
#include "formats/latex/latex_reader.h"

#include "unicode/unicode.h"

#include <array>
#include <algorithm>

namespace brivel::formats::latex {
namespace {

// Longest environment name, in bytes, that env_name() accepts between its braces. Without a
// closing brace in reach, "\begin" or "\end" becomes a plain command token.
constexpr size_t MAX_ENV_NAME = 64;

constexpr std::array<std::string_view, 7> VERBATIM_ENVS = {"verbatim", "Verbatim", "verbatim*", "alltt",
                                                           "minted",   "lstlisting", "comment"};
constexpr std::array<std::string_view, 16> MATH_ENVS = {
    "equation", "equation*", "align",    "align*",    "alignat",  "alignat*",  "gather", "gather*",
    "multline", "multline*", "flalign",  "flalign*",  "eqnarray", "eqnarray*", "math",   "displaymath"};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// This set has to match the branches of run(). A character missing here would be swallowed by a
// text run, and one added here without its own branch would make the text branch advance by
// nothing and loop forever.
bool ends_text(char c) {
  return is_blank(c) || c == '$' || c == '%' || c == '&' || c == '\\' || c == '{' || c == '}' || c == '~';
}

struct Lexer {
  std::vector<Tok> toks;
  std::string_view src;
  size_t pos = 0;

  void push(Tok::Kind kind, std::string text = {}, bool display = false) {
    toks.push_back(Tok{kind, std::move(text), display});
  }

  // Joins neighbouring text into one token, so the lexer never emits two Text tokens in a row. A
  // bracketed argument and the words after it therefore usually arrive together.
  void text(std::string_view text) {
    if (!toks.empty() && toks.back().kind == Tok::Kind::Text) toks.back().text += text;
    else push(Tok::Kind::Text, std::string(text));
  }

  // Returns everything before the pattern and moves past it. When the pattern is absent, the rest
  // of the source is taken, so an unclosed formula or verbatim block runs to the end.
  std::string until(std::string_view pattern) {
    const size_t hit = src.find(pattern, pos);
    if (hit == std::string_view::npos) {
      std::string rest(src.substr(pos));
      pos = src.size();
      return rest;
    }
    std::string body(src.substr(pos, hit - pos));
    pos = hit + pattern.size();
    return body;
  }

  // Moves `pos` just on success. After a failure the brace is still unread and comes out as
  // ordinary tokens.
  std::optional<std::string> env_name() {
    size_t at = pos;
    while (at < src.size() && (src[at] == ' ' || src[at] == '\t')) ++at;
    if (at >= src.size() || src[at] != '{') return std::nullopt;
    const size_t open = at;
    // The window holds the brace, 64 name bytes and the closing brace. With `open` at 10 it ends
    // before 76, so a brace at 75 is still found.
    const size_t limit = std::min(src.size(), open + 1 + MAX_ENV_NAME + 1);
    const size_t close = src.substr(0, limit).find('}', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    pos = close + 1;
    return trim_unicode(src.substr(open + 1, close - open - 1));
  }

  void control() {
    ++pos;  // the backslash
    const size_t start = pos;
    while (pos < src.size() && is_letter(src[pos])) ++pos;
    if (pos == start) {
      if (pos >= src.size()) return;
      const char c = src[pos];
      if (c == '(') {
        ++pos;
        push(Tok::Kind::Math, until("\\)"), false);
      } else if (c == '[') {
        ++pos;
        push(Tok::Kind::Math, until("\\]"), true);
      } else {
        // A non-letter command is one whole character, so a multi-byte one is not split.
        const auto d = unicode::decode_utf8(src, pos);
        push(Tok::Kind::Cmd, std::string(src.substr(pos, d.len)));
        pos += d.len;
      }
      return;
    }
    // The star becomes part of the name, which is why the parser's tables list "section*" beside
    // "section".
    if (pos < src.size() && src[pos] == '*') ++pos;
    const std::string name(src.substr(start, pos - start));
    if (name == "end") {
      if (auto env = env_name()) push(Tok::Kind::End, std::move(*env));
      else push(Tok::Kind::Cmd, name);
      return;
    }
    if (name == "verb" || name == "verb*") {
      if (pos >= src.size()) return;
      // The first character after the name is the delimiter: "\verb|a%b|" gives "a%b", with "%"
      // not starting a comment.
      const auto d = unicode::decode_utf8(src, pos);
      const std::string delim(src.substr(pos, d.len));
      pos += d.len;
      if (unicode::is_white_space(d.cp) || unicode::is_alphabetic(d.cp)) return;
      push(Tok::Kind::Verb, until(delim));
      return;
    }
    if (name == "begin") {
      auto env = env_name();
      if (!env) {
        push(Tok::Kind::Cmd, name);
        return;
      }
      const std::string end = "\\end{" + *env + "}";
      // The rest of the "\begin" line is dropped before the body is taken, options included. The
      // body is copied raw up to the literal end marker, and "comment" yields no token.
      if (std::ranges::find(VERBATIM_ENVS, *env) != VERBATIM_ENVS.end()) {
        (void)until("\n");
        std::string body = until(end);
        if (*env != "comment") push(Tok::Kind::Raw, std::move(body));
      } else if (std::ranges::find(MATH_ENVS, *env) != MATH_ENVS.end()) {
        // "math" is the one inline environment among these; the others are display formulas.
        push(Tok::Kind::Math, until(end), *env != "math");
      } else {
        push(Tok::Kind::Begin, std::move(*env));
      }
      return;
    }
    push(Tok::Kind::Cmd, name);
    while (pos < src.size() && (src[pos] == ' ' || src[pos] == '\t')) ++pos;
    if (pos < src.size() && src[pos] == '\n') {
      ++pos;
      while (pos < src.size() && (src[pos] == ' ' || src[pos] == '\t')) ++pos;
    }
  }

  void run() {
    while (pos < src.size()) {
      const char c = src[pos];
      if (is_blank(c)) {
        size_t feeds = 0;
        while (pos < src.size() && is_blank(src[pos])) {
          if (src[pos] == '\n') ++feeds;
          ++pos;
        }
        // A blank run with two or more line feeds is a paragraph break; any other run shrinks to
        // one space.
        if (feeds >= 2) push(Tok::Kind::Par);
        else text(" ");
      } else if (c == '%') {
        // The line feed and the indentation after it go with the comment, so "foo%", a new line
        // and "  bar" join to "foobar".
        const size_t feed = src.find('\n', pos);
        pos = feed == std::string_view::npos ? src.size() : feed + 1;
        while (pos < src.size() && (src[pos] == ' ' || src[pos] == '\t')) ++pos;
      } else if (c == '$') {
        // "$$" has to be tested before "$", or it would read as an empty inline formula.
        if (pos + 1 < src.size() && src[pos + 1] == '$') {
          pos += 2;
          push(Tok::Kind::Math, until("$$"), true);
        } else {
          ++pos;
          push(Tok::Kind::Math, until("$"), false);
        }
      } else if (c == '&' || c == '{' || c == '}' || c == '~') {
        push(c == '&' ? Tok::Kind::Amp : c == '{' ? Tok::Kind::Open : c == '}' ? Tok::Kind::Close : Tok::Kind::Tilde);
        ++pos;
      } else if (c == '\\') {
        control();
      } else {
        const size_t start = pos;
        while (pos < src.size() && !ends_text(src[pos])) ++pos;
        text(src.substr(start, pos - start));
      }
    }
  }
};

}  // namespace

// Tokens own their text, so they may outlive `source`. The explicit move is needed because a
// member of a local is not moved implicitly on return.
std::vector<Tok> tokenize(std::string_view source) {
  Lexer lexer;
  lexer.src = source;
  lexer.run();
  return std::move(lexer.toks);
}

}  // namespace brivel::formats::latex
