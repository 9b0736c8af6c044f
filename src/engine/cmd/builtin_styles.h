#pragma once
// Built-in styles in documents that lack them: a document opened from a file
// holds only the styles its writer put there, while commands give paragraphs,
// runs and tables the ids of built-in styles ("ListParagraph",
// "GridTable4AccentBlue"), and users name built-in styles ("Quote", "Table
// Grid") as they would in a new document. Either way the style is copied
// into the document from the built-in sheet, so that what refers to it has
// its formatting and a saved file defines every style it names.

#include "doc/fwd.h"

#include <string_view>

namespace brivel::doc {
struct Style;
}  // namespace brivel::doc

namespace brivel::engine::cmd {

/// The document's first style with exactly this id. When it has none but
/// the built-in sheet has, a copy of the built-in style is appended first,
/// together with the built-in styles it is based on, continues with or is
/// linked to that the document lacks as well. Nothing when neither has it.
const doc::Style* use_builtin_style(doc::Document& document, std::string_view id);

/// Whether the document's style with this id is the built-in one as the
/// built-in sheet defines it, as use_builtin_style copies it.
bool builtin_copy(const doc::Document& document, std::string_view id);

/// A style named by a user: by exact id, else by display name ignoring
/// ASCII case, in the document; else the same lookup in the built-in sheet,
/// whose style is then added as use_builtin_style adds it. Nothing when
/// neither has one.
const doc::Style* find_style(doc::Document& document, std::string_view text);

}  // namespace brivel::engine::cmd
