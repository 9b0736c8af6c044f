#pragma once
// The objects module: selecting pictures, charts, shapes, text boxes and
// groups, the Selection Pane, alternative text, and shape fill, outline,
// effects and kind.
//
// How it works
// ------------
// An object is an InlineObject of kind image, graphic, shape or group,
// anchored in its paragraph by one U+FFFC (three bytes). Objects are handed
// out as (position of the anchor, copy of the object); a copy is a
// snapshot, and a handler changes an object only through edit_obj at its
// position. The selection operations below re-read the session each time:
// nothing is cached, and the further objects of a multiple selection
// (Session::selected_objects) are filtered afresh because edits leave them
// stale. The Selection Pane index of an object is its place among the
// body's objects in reading order (all_objects).
//
// The picture, arrange, text-box, WordArt, drawing, SmartArt and chart
// commands share this header: the selection, the availability tests and
// the edit step.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "doc/object/inline_object.h"
#include "engine/command.h"
#include "geom/geom.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TextBody;
}  // namespace brivel::doc

namespace brivel::layout::page {
class PageList;
}

namespace brivel::engine::cmd::objects {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// An object's anchor and a copy of the object.
using ObjRef = std::pair<doc::Pos, doc::InlineObject>;

/// A picture, graphic, shape or group.
bool is_object(const doc::InlineObject& object);

/// The objects inside the selection, in document order, at most `limit`.
/// A caret examines its own paragraph only, the anchor just before it
/// first, and takes one object at most; a range takes the anchors from its
/// start (included) to its end (excluded); ends in different stories take
/// none.
std::vector<ObjRef> selected_all(const Session& session, size_t limit);
/// The first of selected_all.
std::optional<ObjRef> selected(const Session& session);
/// The object when the selection covers exactly its anchor character.
std::optional<std::pair<doc::Pos, const doc::InlineObject*>> object_selection(const Session& session);
/// The objects a multi-object command acts on: object_selection's, then the
/// further selected ones that still hold an object, each once. Empty
/// without object_selection.
std::vector<doc::Pos> picked_objects(const Session& session);
/// Every object anchored in the body in reading order; the position in this
/// list is the object's Selection Pane index.
std::vector<ObjRef> all_objects(const doc::Document& document);
/// The anchor of the object at Selection Pane index `index` (as
/// all_objects()[index].first), found without walking past it or copying
/// any object; nothing past the last.
std::optional<doc::Pos> object_at_index(const doc::Document& document, size_t index);
/// (w, h) of a picture, graphic, shape or group; (0, 0) for other kinds.
std::pair<float, float> obj_size(const doc::InlineObject& object);
/// The text box the text-box commands act on: the anchor of the object
/// carrying it and the id of its story.
std::optional<std::pair<doc::Pos, uint32_t>> text_box_target(const Session& session);

// Availability tests: nothing when the command can run, else the reason.
std::optional<std::string_view> has_object(const Session& session);
std::optional<std::string_view> has_picture(const Session& session);
std::optional<std::string_view> has_movable(const Session& session);
std::optional<std::string_view> has_sizable(const Session& session);
std::optional<std::string_view> has_floating(const Session& session);
std::optional<std::string_view> has_shape(const Session& session);
std::optional<std::string_view> has_shape_or_canvas(const Session& session);
std::optional<std::string_view> has_group(const Session& session);
std::optional<std::string_view> can_group(const Session& session);
std::optional<std::string_view> has_text_box(const Session& session);
std::optional<std::string_view> can_link(const Session& session);
std::optional<std::string_view> has_linked_text_box(const Session& session);

/// Applies `edit` to the body settings (direction, alignment, link) of the
/// text box text_box_target finds, and gives the paragraph anchoring its
/// object a fresh stamp. Answers {"textBox": id, "body": the settings}.
/// Fails as not available without a text box, with "text box vanished"
/// when its story is gone and with "object vanished" when its anchor is.
[[nodiscard]] CmdResult<json::Value> set_text_body(Session& session, const std::function<void(doc::TextBody&)>& edit);

/// Changes the object anchored at `pos` in place: "object vanished" when
/// none is there. The paragraph takes a fresh stamp even when the edit
/// changes nothing. Returns a copy of the object as it now is.
[[nodiscard]] CmdResult<doc::InlineObject> edit_obj(Session& session, const doc::Pos& pos,
                                                    const std::function<void(doc::InlineObject&)>& edit);

/// Changes the placement of the object anchored at `pos` as edit_obj does
/// (pictures, graphics, shapes and groups; other kinds stay as they are).
[[nodiscard]] CmdResult<doc::InlineObject> edit_float(Session& session, const doc::Pos& pos,
                                                      const std::function<void(doc::Float&)>& edit);

/// Puts the object anchored at `pos` with its top-left corner at (x, y) of
/// page `page` (none: the page it is laid out on), keeping at least 12 pt
/// of its w × h box on the page, and anchors it in the paragraph beginning
/// nearest above that point (offsets from the paragraph) or, failing one,
/// at the start of the nearest line (offsets from the page). The object
/// ends up floating, without alignment. Returns its anchor afterwards; the
/// selection is not changed.
[[nodiscard]] CmdResult<doc::Pos> move_object(Session& session, const doc::Pos& pos, std::optional<size_t> page,
                                              float x, float y, float w, float h);
/// The paragraph of `story` that an object with its top-left corner at
/// page point (x, y) of page `page` belongs to: of the paragraphs beginning
/// on that page (tables left out), the last that begins at most 0.5 pt past
/// the point the way lines follow each other (down the page; in text
/// turned a quarter clockwise leftwards, in text turned the other way
/// rightwards), else the first; taken as the paragraph a reader sees there
/// (the first of those joined by deleted breaks, as seen_first), so that
/// accepting the changes leaves the object where the same edit untracked
/// puts it.
std::optional<doc::Path> anchor_paragraph(const doc::Document& document, const layout::page::PageList& pages,
                                          size_t page, float x, float y, doc::StoryRef story);
/// The start of the line of `story` on page `page` nearest to page y
/// (tables left out); the earlier line on equal distances.
std::optional<doc::Pos> nearest_line(const layout::page::PageList& pages, size_t page, float y, doc::StoryRef story);
/// Gives the first selected object plain offsets from its paragraph on each
/// axis it is aligned on, keeping it where it is drawn; nothing changes
/// (and nothing is laid out) without an alignment.
[[nodiscard]] CmdResult<void> unalign(Session& session);

/// Where a member of a group shows on the page: its box, its turn and flips
/// with the group's folded in, and the member itself.
struct ShownMember {
  geom::Rect box;
  geom::Spin spin;
  doc::InlineObject object;
};
/// The members of a group shown at `box`: pictures, graphics and shapes
/// among its first 1000 members, scaled into the box and turned about its
/// centre with the group. Empty for anything but a group.
std::vector<ShownMember> shown_members(const doc::InlineObject& object, const geom::Rect& box);

}  // namespace brivel::engine::cmd::objects
