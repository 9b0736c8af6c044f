#pragma once
// Table styles: creating, changing and deleting the table styles of the
// style sheet (Table Design › Table Styles).
//
// How it works
// ------------
// A table style is a Style of kind table. Its whole-table character and
// paragraph formatting sit in the style's own chr and para; its borders,
// fills and conditional parts (header row, total row, first and last
// column, row and column bands) in its TableStyleParts. The commands
// describe those by regions ({"fill", "color", "bold", "italic", "size",
// "font", "borders", "borderWidth", "borderColor"}); a region writes one
// fill, one character formatting and one border set of the style. Nothing
// here resolves a style for a cell: the style sheet and layout do.
//
// Deleting a style folds it into the styles based on it and moves every
// table that names it, in every story and at every nesting level (up to 32
// below the story), to the built-in "TableGrid".

#include "doc/style/style_sheet.h"
#include "engine/command.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brivel::engine::cmd::table_style {

/// The module's rows in their fixed order: new, modify, delete.
std::span<const CommandSpec> specs();

/// The id of the table style a user's text names: the first table style
/// whose id is exactly the text, else the first whose name equals it
/// ignoring ASCII case; nothing when no table style matches.
std::optional<std::string> table_style_id(const Session& session, std::string_view text);

/// Whether the style counts as a built-in table style: its builtin flag,
/// the id "TableNormal" or "TableGrid", or the name "Table Normal",
/// "Normal Table" or "Table Grid" (ASCII case ignored). The kind is not
/// looked at.
bool is_builtin_table_style(const doc::Style& style);

/// Deletes the table style with exactly this id (`delete` being a keyword,
/// the name says what is deleted): folds it into the styles
/// based on it, removes it and moves the tables that use it to
/// "TableGrid" (or to no style when the sheet has no such table style).
/// Returns {"deleted": id, "rebased": [ids], "tables": count}. Fails with
/// "no such style", "`{name}` isn't a table style" (bad parameters) or
/// "`{name}` is a built-in table style and can't be deleted".
[[nodiscard]] CmdResult<json::Value> delete_style(Session& session, std::string_view id);

}  // namespace brivel::engine::cmd::table_style
