#pragma once
// LaTeX math and the model's linear equation format, both ways.
//
// How it works
// ------------
// The LaTeX reader keeps equations as equations: it hands the source of
// each formula (without its "$" or "\[" delimiters) to `latex_to_linear`,
// which rebuilds the structures the linear format writes with operators
// (fractions "a/b", scripts "^" and "_", roots "√(n&x)", binomials "(a¦b)",
// accents after their base) and reduces everything else (alignment,
// matrices, delimiters, fonts, labels) to its content. The LaTeX writer
// goes the other way with `linear_to_latex_at`: one left-to-right pass that
// turns the linear constructs with a direct LaTeX form into LaTeX,
// mathematical characters into commands, and escapes what LaTeX would
// misread. Both read the one symbol table (`MATH_SYMBOLS`, the writer from
// the top, so a character met twice takes its first name) and the operator
// names (`MATH_FUNCTIONS`). Neither fails; both bound their nesting at 32
// levels. (The math model's own LaTeX reader and writer build and print
// equation trees; these convert texts for the interchange format.)

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::latex {

/// How deep groups and arguments nest before they are no longer entered.
inline constexpr size_t MAX_MATH_DEPTH = 32;

struct MathSymbol {
  std::string_view name;
  char32_t ch;
};

/// Math command names and their characters, in lookup order.
extern const std::array<MathSymbol, 118> MATH_SYMBOLS;
/// The operator names written upright ("sin", "lim", …).
extern const std::array<std::string_view, 32> MATH_FUNCTIONS;

/// The character of a math command name: the first row of MATH_SYMBOLS
/// with that name, else one of the further names only read (le, ge, ne,
/// implies, lbrace, …); nothing for an unknown name.
std::optional<char32_t> math_symbol(std::string_view name);

/// One token of LaTeX math.
struct MTok {
  enum class Kind : uint8_t { Cmd, Open, Close, LBracket, RBracket, Char };
  Kind kind = Kind::Char;
  /// The command's name (Cmd) or the character's bytes (Char; a space for
  /// any white space); views into the source, or a literal.
  std::string_view text;
  friend bool operator==(const MTok&, const MTok&) = default;
};

/// The tokens of a math source: commands, braces, brackets and characters;
/// "%" comments dropped.
std::vector<MTok> math_tokens(std::string_view source);

/// A script's or fraction part's text as the linear format needs it: one
/// character or a run of ASCII digits bare, anything else (nothing too) in
/// parentheses. White space around is trimmed first.
std::string wrap_part(std::string_view text);

/// LaTeX math source as linear-format text, white space collapsed to
/// single spaces and trimmed. Never fails.
std::string latex_to_linear(std::string_view source);

/// For each opening character of `chars`, the position of its matching
/// closing character (when it has one); nothing at every other position.
std::vector<std::optional<size_t>> closers(std::u32string_view chars, char32_t open, char32_t close);

/// The text with "#", "$", "%", "&", backslashes, braces and control
/// characters removed and runs of "^" made one.
std::string escape_math_text(std::string_view text);

/// Linear-format text as LaTeX math (without delimiters), trimmed; nested
/// parts below `depth` 31 are converted, deeper ones escaped as text.
std::string linear_to_latex_at(std::string_view text, size_t depth);

/// `linear_to_latex_at`, adding to `left_out` (when given) each character
/// it leaves out.
std::string linear_to_latex_at(std::string_view text, size_t depth, std::vector<char32_t>* left_out);

/// The same for an equation's marked linear text (model::Inline::Equation::
/// marked): the marks of normal-text run k become `normal[k]`, that run as
/// LaTeX (a "\\text{…}" group). Marks of a run `normal` does not hold are
/// left out.
std::string linear_to_latex_at(std::string_view text, size_t depth, std::vector<char32_t>* left_out,
                               const std::vector<std::string>& normal);

/// A character as LaTeX math: its command ("\\alpha"), the LaTeX of its
/// letter in a math alphabet ("\\mathbb{N}"), or its decomposition as math
/// accents over its base ("\\dot{x}"); nothing when math has no form for it.
std::optional<std::string> math_form(char32_t c);

/// The characters of a linear-format text that `linear_to_latex_at` leaves
/// out because pdflatex cannot set them in math (no command, no glyph in
/// its fonts), each once, ascending.
std::vector<char32_t> math_left_out(std::string_view linear);

}  // namespace brivel::formats::latex
