#pragma once
// Reading LaTeX sources into documents.
//
// How it works
// ------------
// A forgiving reader for the LaTeX of ordinary articles, not a TeX engine:
// macros are never expanded, nothing fails, and the text of whatever is not
// understood stays. The lexer cuts the source into tokens, setting aside
// comments, verbatim bodies, \verb bodies and math; the parser
// (latex_parser.h) walks the tokens and builds a flow (paragraphs, lists,
// tables, bookmarks, equations), which `model::to_doc` turns into a
// document. Every nesting (groups, arguments, environments, column
// specifications) stops at 32 levels and the input is read to 32 MiB.
#include "formats/model/flow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::formats::latex {

/// How much of a source is read, in bytes.
inline constexpr size_t MAX_SOURCE_BYTES = 33'554'432;
/// How deep groups, arguments and environments nest before they are no
/// longer entered.
inline constexpr uint32_t MAX_DEPTH = 32;

/// One token of a LaTeX source.
struct Tok {
  enum class Kind : uint8_t { Cmd, Open, Close, Text, Par, Amp, Tilde, Math, Raw, Verb, Begin, End };
  Kind kind = Kind::Text;
  /// The command's name (without the backslash), the text, the math
  /// source, the verbatim body or the environment's name.
  std::string text;
  /// Display math (Math only).
  bool display = false;
  friend bool operator==(const Tok&, const Tok&) = default;
};

/// What a read passed over, for the user: the reader keeps going past it.
struct ReadReport {
  /// The source was longer than `MAX_SOURCE_BYTES`; the rest is not read.
  bool cut = false;
  /// Text after \end{document}.
  bool after_end = false;
  /// Other files the source names for its text (\input, \include,
  /// \bibliography): the reader never opens a file.
  uint64_t files = 0;
  /// \includegraphics, left as a placeholder naming the picture.
  uint64_t pictures = 0;

  /// The lines to show, each without the file name; empty when nothing was
  /// passed over.
  std::vector<std::string> lines() const;
};

/// The tokens of a source.
std::vector<Tok> tokenize(std::string_view source);
/// The source read into a flow; `report`, when given, learns what was
/// passed over.
model::Flow parse(std::string_view source, ReadReport* report = nullptr);
/// The bytes (of any encoding the text decoder knows) as a document; never
/// fails.
doc::Document import(std::span<const uint8_t> bytes, ReadReport* report = nullptr);

/// The text of a text command ("S", "ss", "LaTeX", …): an empty text makes
/// the command vanish; nothing for a name that is not a text command.
std::optional<std::string_view> text_symbol(std::string_view name);
/// Running text with TeX's input ligatures (dashes, quotes, guillemets)
/// made characters.
std::string ligatures(std::string_view text);
/// The plain text of tokens, trimmed: text as it is, symbols as their text,
/// "\\" and "~" as spaces, other commands as backslash and name, math and
/// \verb bodies as their source; braces and the rest give nothing.
std::string raw_text(std::span<const Tok> toks);

/// The text without Unicode white space at either end.
std::string trim_unicode(std::string_view text);

/// A table's column count (saturating) and its widths in points, one per
/// column, or none when any column has no width.
struct SpecWidths {
  size_t count = 0;
  std::vector<float> widths;
};
/// Reads a column specification ("|l|p{2cm}|*{3}{c}"); nested repeats are
/// read below `depth` 32.
SpecWidths spec_widths_at(std::u32string_view spec, uint32_t depth);
/// Whether the token is dropped at the ends of a table cell (white space,
/// \hline and the other rules).
bool trim_cell(const Tok& tok);

}  // namespace brivel::formats::latex
