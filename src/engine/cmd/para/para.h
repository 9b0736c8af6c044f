#pragma once
// The paragraph module: alignment, direction, indents and spacing, tab
// stops, borders and shading, pagination flags, outline level, East Asian
// line breaking and the reset of the selected paragraphs' formatting; and
// the named styles: applying, creating, changing, updating and deleting
// them, their lists and their place in the Styles gallery.
//
// Every command edits the direct properties of the target paragraphs (the
// paragraphs from the selection's start to its end; a selection that ends
// at offset 0 of a later paragraph leaves that paragraph out) and decides
// its toggles by the current paragraph (the caret's, or the last target
// when the caret stands at offset 0 past it).

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/props/border.h"
#include "doc/props/para_props.h"
#include "doc/style/numbering.h"
#include "doc/style/resolved.h"
#include "doc/style/style_sheet.h"
#include "engine/command.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <functional>
#include <string_view>
#include <span>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::para {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// Applies `edit` to the direct properties of every target paragraph (each
/// taken for change and stamped, even when the edit leaves it alone);
/// returns the selection.
[[nodiscard]] CmdResult<json::Value> fmt(Session& session, const std::function<void(doc::ParaProps&)>& edit);

/// The selection, ordered and widened to whole paragraphs as a reader sees
/// them (cmd::seen_range): paragraphs joined by deleted paragraph marks
/// count as one, from the first of them to the last, the first showing its
/// properties. So a paragraph command given the widened range acts on what
/// the reader sees.
std::pair<doc::Pos, doc::Pos> seen_selection(const Session& session);

/// The paragraphs of seen_selection that a reader sees as paragraphs of
/// their own (cmd::seen_paths): what toggles and decisions go by.
std::vector<doc::Path> seen_selected_paths(const Session& session);

/// Every paragraph of seen_selection outside tables deleted whole
/// (cmd::seen_range_paths): what a paragraph command changes.
std::vector<doc::Path> seen_changed_paths(const Session& session);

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
/// Puts the selected paragraphs into a list of `fallback` kind (or the
/// "kind" given), continuing the list just before them or reusing a bullet
/// list; takes them out again when "off" is true or when every one is
/// already in a list of that kind. Returns the selection.
[[nodiscard]] CmdResult<json::Value> list(Session& session, const json::Value& params, doc::ListKind fallback);

/// Joins one paragraph to list `num`: keeps the level of a list item (else
/// 0), clears the left and first-line indents and gives an unstyled or
/// "Normal" paragraph the style "ListParagraph".
void join_list(doc::ParaProps& props, uint32_t num);

/// Orders two sort keys: by their leading numbers when both have different
/// ones, else byte by byte.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

/// The heading level (1 to 9) of a paragraph with these properties: its
/// resolved outline level + 1 when that is below 9; none for body text.
std::optional<uint8_t> heading_level(const doc::Document& document, const doc::ParaProps& props);

/// The id of the built-in heading style of `level` ("Heading" and the
/// number). When the document lacks it, that style and its linked
/// character style are copied from the built-in sheet (those missing, in
/// that order) and the document is marked modified; an existing style is
/// used as it is.
std::string ensure_heading_style(Session& session, uint8_t level);

/// Gives the paragraph the heading style of `level` (0 counts as 1, above
/// 9 as 9), or removes its style for none (body text); its direct outline
/// level goes either way. Fails when the path leads to no paragraph.
[[nodiscard]] CmdResult<void> set_heading(Session& session, doc::StoryRef story, const doc::Path& path,
                                          std::optional<uint8_t> level);

enum class Move : uint8_t { Up, Down };
enum class Step : uint8_t { Promote, Demote };

/// Moves the selected paragraphs past their neighbour in their block list
/// (in Outline view, a shown unit with the blocks hidden under it past the
/// next one); the selection moves with them. Returns the selection.
[[nodiscard]] CmdResult<json::Value> move_paras(Session& session, Move direction);

/// Raises or lowers the selected paragraphs one outline step: a list item
/// changes its list level, a heading its heading style, and promoted body
/// text becomes a heading of the level above it. In Outline view the
/// hidden sub-headings of collapsed selected headings go along. Returns the
/// selection.
[[nodiscard]] CmdResult<json::Value> outline_step(Session& session, Step step);

[[nodiscard]] CmdResult<doc::Borders> border_sides(const json::Value& sides, float space_tb, float space_lr);

// ---------------------------------------------------------------- styles

/// Applies the style that {"style": name or id} names to the selection: a
/// character style through format::apply; any other style to every target
/// paragraph, where "Normal", "Title" and the "Heading…" styles also take
/// the paragraph out of its list (a reference to list 0 stays). Within one
/// paragraph the runs and the mark lose their fonts, sizes and colour. The
/// typing properties are cleared. Returns the selection.
[[nodiscard]] CmdResult<json::Value> apply_style(Session& session, const json::Value& params);

/// The ids of the styles, in their order, as a JSON list of strings.
json::Value style_ids(std::span<const doc::Style> styles);

/// The properties without every field, outside the skip list, whose JSON
/// value equals the reference's (the character list: style, link, ins,
/// del, fmtChange; the paragraph list: style, outlineLevel, numbering,
/// numChange, fmtChange). An unchanged copy when the result doesn't read
/// back.
doc::CharProps strip_matching(const doc::CharProps& props, const doc::CharProps& reference);
doc::ParaProps strip_matching(const doc::ParaProps& props, const doc::ParaProps& reference);

/// The formatting of a style itself (nothing inherited) as the style lists
/// show it: "font", "size", "bold", "italic", "caps", "smallCaps", an RGB
/// "color"; "align", "spaceBefore", "spaceAfter", "indentLeft" and a
/// multiple "lineSpacing"; only the keys the style sets.
json::Value own_format(const doc::Style& style);

/// The styles ordered by their lower-cased display names, byte by byte;
/// equal names keep their order.
std::vector<const doc::Style*> sort_styles_by_name(std::span<const doc::Style* const> styles);

/// The rows of the Manage Styles list in order ("recommended": priority,
/// unset as 99, then name; or alphabetical): every style but numbering
/// styles and the character halves of linked pairs.
json::Value manage_list(const Session& session, bool alphabetical);

/// The character properties at `off` as a run decides them: the first run
/// ending past the offset, else the paragraph mark's.
const doc::CharProps& run_props_after(const doc::Paragraph& para, uint64_t off);

}  // namespace brivel::engine::cmd::para
