#pragma once
// The LaTeX writer: a document as one complete article that pdflatex
// compiles, printed from the document's flow. The preamble loads only the
// packages the body needs (ulem for underlined and struck text, xcolor for
// colours, multirow for cells spanning rows, amsmath and amssymb for
// equations); headings are unnumbered; tables are ruled, with paragraph
// columns of the document's widths fitted to the text width; equations are
// converted from their linear text; pictures become an italic placeholder.

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::latex {

/// The LaTeX source of a document. Never fails.
std::string export_doc(const doc::Document& document);
/// The LaTeX source of a flow.
std::string export_flow(const model::Flow& flow);
/// What the LaTeX source of the document leaves out for the user: the
/// equation characters that pdflatex cannot set in math ("2 equation
/// characters that LaTeX math cannot set (U+0361, U+4E2D)") and the
/// characters it cannot set in text ("1 text character that LaTeX cannot
/// set (U+05D0)"); empty when nothing.
std::vector<std::string> left_out(const doc::Document& document);
/// What the LaTeX source of a flow leaves out, as `left_out` of a document.
std::vector<std::string> left_out(const model::Flow& flow);

/// How escape_text writes a line break: "\\" in running text; "\newline"
/// in a table cell, where "\\" would end the table's row.
enum class LineBreak : uint8_t { Text, Cell };

/// What escape_text wrote besides text: the characters it left out, and
/// whether it set a character through math (which needs amsmath and
/// amssymb).
struct TextNotes {
  std::vector<char32_t> left_out;
  bool math = false;
};

/// Text as LaTeX: special characters escaped, tabs as "\quad{}", no-break
/// spaces as "~", line breaks as `line_break` says (after "\mbox{}" when
/// nothing visible comes before on the line), "--" and "''" kept apart,
/// control characters dropped. A character the T1 fonts lack is written
/// with accent commands over a letter they have ("\.{x}"), else as math
/// ("\ensuremath{\alpha}"), else left out and added to `notes`.
std::string escape_text(std::string_view text, LineBreak line_break = LineBreak::Text, TextNotes* notes = nullptr);
/// A link target or anchor name for \href, \hyperlink and \hypertarget:
/// "#", "%", "\", "{" and "}" escaped, runs of "^" made one, control
/// characters dropped.
std::string escape_url(std::string_view text);
/// A length or size: rounded to hundredths, in its shortest form ("100",
/// "57.5", "40.15").
std::string num(float value);

}  // namespace brivel::formats::latex
