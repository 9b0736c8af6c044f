#pragma once
// Content controls: the guards that keep typing, pasting and deleting within
// a control's locks and kind, and the Developer tab's control commands.
//
// A control lives in the text as two U+FFFC anchors, a controlStart that
// owns the ContentControl and a controlEnd. The guards keep no state: they
// read the controls of the document and move the session's selection.
// Every refusal goes through `locked`, so its text is also the session's
// last error. What a control may hold (no table in one that holds text
// only, one paragraph in a single-line one) is checked once, after every
// command, against the document before it (check_still_holds), so that no
// command that brings a table, a break or paragraphs needs a check of its
// own.

#include "doc/core/position.h"
#include "doc/props/char_props.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
class Document;
struct ControlRange;
struct ControlKind;
struct ListItem;
}  // namespace brivel::doc

namespace brivel::engine::cmd::controls {

// ------------------------------------------------------------------ guards

/// Called before typed or pasted text goes in: moves a collapsed caret to
/// the typing position and out of the edges of controls that refuse
/// typing, refuses text in a control that can't take it, and selects a
/// control's placeholder text, giving the properties text typed into that
/// control takes.
[[nodiscard]] CmdResult<std::optional<doc::CharProps>> prepare_edit(Session& session);

/// With change tracking on, the refusal of an edit that replaces a
/// control's placeholder: that the control shows it is no tracked change,
/// and Reject All could bring the placeholder's text back but not that.
[[nodiscard]] CmdResult<void> refuse_placeholder_untracked(const Session& session);

/// Refuses a deletion from start to end (in order) that removes a control
/// locked against deletion or cuts into locked contents; changes nothing
/// but the last error.
[[nodiscard]] CmdResult<void> check_delete(Session& session, const doc::Pos& start, const doc::Pos& end);

/// After a deletion: puts back the placeholder text of the control around
/// the caret when the deletion left it empty, the caret in front of it.
[[nodiscard]] CmdResult<void> restore_placeholder(Session& session);

/// The control around the caret takes no paragraph break: a single-line
/// plain-text control, a check box or a drop-down list.
bool refuses_paragraph(const Session& session);

/// After a command that changed the document from `before`: refuses the
/// change when a control that holds only text or a value now holds a
/// table, or a single-line control (refuses_paragraph) or a picture
/// control more paragraphs, where it held fewer before. Controls the command brought in are taken
/// as they came. Every command that puts a table, a break or paragraphs
/// at the caret passes here, so none of them needs a check of its own.
[[nodiscard]] CmdResult<void> check_still_holds(Session& session, const doc::Document& before);

/// Records the message as the session's last error and returns it as a
/// bare-message failure.
CmdError locked(Session& session, std::string message);

/// The formatting typed text takes inside the control: that of its first
/// character (of its start anchor when it is empty), without the
/// placeholder style.
doc::CharProps content_base(const Session& session, const doc::ControlRange& range);

/// The formatting of placeholder text on `base`; adds the placeholder
/// style to the document when it has none.
doc::CharProps placeholder_props(Session& session, const doc::CharProps& base);

/// The control a command acts on: by "control" (tag or title), else at
/// "at", else at the caret; a caret right before or after a control
/// targets it.
[[nodiscard]] CmdResult<doc::ControlRange> target(const Session& session, const json::Value& params);

/// Where something inserted at `pos` goes: a check box holds only its
/// symbol, so a position anywhere in one (or in a control a file nested in
/// one) gives the position just after the outermost check box around it;
/// any other position is returned as it is.
doc::Pos past_check_boxes(const Session& session, const doc::Pos& pos);
/// Where a new control inserted at `pos` goes: only rich-text controls,
/// building-block galleries and repeating sections hold other controls; a
/// position in any other control (a check box, a list, a date, a plain
/// text or a picture control, which hold only their value) gives the
/// position just after the outermost such control around it.
doc::Pos past_value_controls(const Session& session, const doc::Pos& pos);
/// The range start..end (in document order) that something inserted over
/// it, or marking it, may take: an end inside a check box (or in a control
/// a file nested in one) leaves the outermost such box, the start to just
/// after it, the end to just before it, so the range never cuts into a box
/// and what is inserted never lands in one. Both ends in one box give the
/// place just after it. A whole box in the range stays in it.
std::pair<doc::Pos, doc::Pos> beside_check_boxes(const Session& session, const doc::Pos& start, const doc::Pos& end);
/// The selection moved as beside_check_boxes moves its ends, keeping its
/// direction; a selection within one box becomes a caret just after it.
void leave_check_boxes(Session& session);
/// The control around a position (the innermost), looked up first in the
/// position's own paragraph so that typing inside an inline control needs
/// no walk of the story.
std::optional<doc::ControlRange> control_around(const Session& session, const doc::Pos& pos);

// ---------------------------------------------------------------- commands

/// The 16 rows of Developer › Controls in their fixed order.
std::span<const CommandSpec> specs();

/// The insert commands' handler: a new control of the kind, around
/// paragraphs, around the selected text or at the caret.
[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params, doc::ControlKind kind);

/// "developer.control": the description of the target control.
[[nodiscard]] CmdResult<json::Value> info(Session& session, const json::Value& params);
/// "developer.properties": changes the settings of the target control
/// (locks included: no lock is checked) and describes it.
[[nodiscard]] CmdResult<json::Value> properties(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> toggle_check_box(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> choose_item(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set_date(Session& session, const json::Value& params);
/// Removes the anchors of the target control, keeping its contents (not a
/// shown placeholder).
[[nodiscard]] CmdResult<json::Value> remove_control(Session& session, const json::Value& params);
/// Switches the view's design mode; the document doesn't change.
[[nodiscard]] CmdResult<json::Value> design_mode(Session& session, const json::Value& params);

/// The JSON description of a control.
json::Value describe(const Session& session, const doc::ControlRange& range);

/// Replaces the control's contents by text in props; returns the position
/// after the text, where the end anchor now stands.
[[nodiscard]] CmdResult<doc::Pos> set_content(Session& session, const doc::ControlRange& range, std::string_view text,
                                              const doc::CharProps& props);

// ----------------------------------------------------------------- helpers

/// An id that no content control of the document uses: from 1,000,000 plus
/// the number of ids in use upward, past the taken ones. `also_taken` counts
/// as used too.
int64_t new_id(const Session& session, std::optional<int64_t> also_taken = std::nullopt);

/// A parameter text without U+FFFC, C0 and C1 controls and DEL, cut to 1024
/// characters.
std::string clean_text(std::string_view text);

/// The list items of an "items" value: its first 1000 elements, strings or
/// {"display", "value"?}; items without a display text are skipped.
std::vector<doc::ListItem> items_param(const json::Value& value);

struct Ymd {
  int32_t year = 0;
  uint32_t month = 0;
  uint32_t day = 0;
  friend bool operator==(const Ymd&, const Ymd&) = default;
};

/// "YYYY-MM-DD" at fixed byte positions (white space around it and
/// anything after the tenth byte ignored), a valid Gregorian date of the
/// years 1 to 9999; nothing otherwise.
std::optional<Ymd> parse_date(std::string_view text);

/// The date shown through a date picture ("M/d/yyyy" gives "2/29/2024").
std::string format_date_value(std::string_view picture, const Ymd& date);

}  // namespace brivel::engine::cmd::controls
