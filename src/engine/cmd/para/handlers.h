/*
 * Lets the paragraph module's source files call and register each other's handlers. The handlers
 * share one signature, session and JSON parameters in, JSON value or error out, so a table can
 * hold them all alike. Two helpers serve the commands that work on a style: style_param turns the
 * request into an id, and style_mut then gives the style to change, in that order. Results are
 * marked nodiscard so that a dropped error draws a warning.
 */
#pragma once
// The paragraph module's handlers, shared between its files and its table.

#include "doc/style/style_sheet.h"
#include "engine/command.h"

#include <string>
#include <string_view>

namespace brivel::engine::cmd::para {

[[nodiscard]] CmdResult<json::Value> align_left(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> align_center(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> align_right(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> justify(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> distribute(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> align(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> rtl(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> ltr(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> hanging_indent(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_hanging(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> indents(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> line_spacing(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> single(Session& session, const json::Value& params);
// `double` is a reserved word in C++, so this name cannot be shortened to match `single`.
[[nodiscard]] CmdResult<json::Value> double_spacing(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> one_and_half(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> spacing(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> add_space_before(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> remove_space_after(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> reset(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> shading(Session& session, const json::Value& params);
// Reads `sides` first and looks at `kind` only when `sides` is absent; with neither, it toggles
// the bottom border.
[[nodiscard]] CmdResult<json::Value> borders(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> keep_next(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> keep_lines(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> page_break_before(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> widow_control(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> asian_typography(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> tabs(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> outline_level(Session& session, const json::Value& params);
// A local variable named `set`, as in the borders handler, hides this function inside its block.
[[nodiscard]] CmdResult<json::Value> set(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> dialog(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> bullets(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> numbering(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> multilevel(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> list_level(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> restart_numbering(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> move_up(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> move_down(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> promote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> demote(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> sort(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> normal(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> heading1(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> heading2(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> heading3(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> create_style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> modify_style(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> update_to_match(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_style(Session& session, const json::Value& params);
// Checks `sort` before anything else, so an unknown order opens no dialog. The recommended order
// goes by priority, then by lower-cased name; a style without a priority counts as 99, so it
// follows one with 10 and ties with one set to 99. Numbering styles and the character halves of
// linked pairs are left out.
[[nodiscard]] CmdResult<json::Value> manage_styles(Session& session, const json::Value& params);
// Needs `gallery`, `hidden` or both. `hidden` is applied first, so giving both as true leaves the
// style shown; taking a style out of the gallery does not hide it.
[[nodiscard]] CmdResult<json::Value> set_visibility(Session& session, const json::Value& params);
// Keeps the order of the style sheet and leaves no kind out. `basedOn` is the parent's id here,
// whereas manage_styles gives the parent's name.
[[nodiscard]] CmdResult<json::Value> list_styles(Session& session, const json::Value& params);
// Flips the pane on each call, while apply_styles without a style only ever switches it on.
[[nodiscard]] CmdResult<json::Value> styles_pane(Session& session, const json::Value& params);
// Hands a given style to the "para.style" command and returns that command's result. A blank text
// is refused, but the check trims only for itself: " Title" is passed on with its space.
[[nodiscard]] CmdResult<json::Value> apply_styles(Session& session, const json::Value& params);
// Writes only the quick flag, true unless `value` says otherwise; unlike set_visibility it does
// not touch `hidden`.
[[nodiscard]] CmdResult<json::Value> add_to_gallery(Session& session, const json::Value& params);

/// The style that the required "style" parameter names (by id, else by
/// display name ignoring ASCII case), by its id; a built-in style that the
/// document lacks is added to it first. "no style `{}`" otherwise.
[[nodiscard]] CmdResult<std::string> style_param(Session& session, const json::Value& params);

/// The first style with exactly this id, for change; the caller has found it.
doc::Style& style_mut(Session& session, std::string_view id);

}  // namespace brivel::engine::cmd::para
