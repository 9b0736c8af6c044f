#pragma once
// Writing Markdown.
//
// The document becomes a flow (model::from_doc) and the flow's blocks are
// printed: "#" headings, "-" and "1." list markers four spaces a level,
// "> " quotes, backtick fences, pipe tables with an alignment row, "**",
// "*" and "~~", inline links and images, and a backslash before a line
// feed for a line break inside a paragraph. What Markdown cannot carry
// (underline, fonts, sizes, colours, alignment outside tables, page
// breaks, the document's properties) is not written; picture bytes never
// are, only "image." and their format.

#include "doc/fwd.h"
#include "formats/model/flow.h"

#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::markdown {

/// The document as Markdown text (UTF-8) ending with exactly one line
/// feed; the document is only read.
std::string export_doc(const doc::Document& document);

/// The blocks as Markdown, ending with one line feed.
std::string write_flow(const std::vector<model::FBlock>& blocks);

/// One paragraph's content, without block markup; a line break inside it
/// is a backslash and a line feed.
std::string inlines_md(const std::vector<model::Inline>& inlines);

/// The text with Markdown's special characters protected: a backslash
/// before each of & * < > [ \ ] _ ` | ~, page and column breaks (U+000C,
/// U+000E) dropped, everything else, line feeds and tabs included, as it is.
std::string escape(std::string_view text);

/// The line without leading white space, protected against being read as
/// the start of a block ("# x", "1. x", "- x", "---", …).
std::string escape_line_start(std::string line);

/// A code span holding the text.
std::string code_span(std::string_view text);

/// A link destination as written between a link's parentheses.
std::string link_target(std::string_view target);

}  // namespace brivel::formats::markdown
