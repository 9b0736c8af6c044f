#pragma once
// The paragraph module: alignment, direction, indents and spacing, tab
// stops, borders and shading, pagination flags, outline level, East Asian
// line breaking and the reset of the selected paragraphs' formatting.
//
// Every command edits the direct properties of the target paragraphs (the
// paragraphs from the selection's start to its end; a selection that ends
// at offset 0 of a later paragraph leaves that paragraph out) and decides
// its toggles by the current paragraph (the caret's, or the last target
// when the caret stands at offset 0 past it).

#include "doc/props/border.h"
#include "doc/props/para_props.h"
#include "doc/style/resolved.h"
#include "engine/command.h"

#include <functional>
#include <span>

namespace brivel::engine::cmd::para {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Applies `edit` to the direct properties of every target paragraph (each
/// taken for change and stamped, even when the edit leaves it alone);
/// returns the selection.
[[nodiscard]] CmdResult<json::Value> fmt(Session& session, const std::function<void(doc::ParaProps&)>& edit);

/// The resolved formatting of the current paragraph.
doc::ResolvedPara cur(const Session& session);

/// Tab and Shift+Tab at a paragraph's start: a list item moves one level,
/// any other paragraph's left indent moves to the next or previous multiple
/// of the default tab stop.
[[nodiscard]] CmdResult<json::Value> indent(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> outdent(Session& session, const json::Value& params);

/// A whole border set from {"top"|"left"|"bottom"|"right"|"between": {…} |
/// null}: the sides given as objects, every other side absent. Fails when
/// `sides` is not an object.
[[nodiscard]] CmdResult<doc::Borders> border_sides(const json::Value& sides, float space_tb, float space_lr);

}  // namespace brivel::engine::cmd::para
