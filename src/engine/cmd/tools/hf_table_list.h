#pragma once
// Header and footer settings of the caret's section, the caret table's
// cell margins and borders, and starting lists at a chosen number or in a
// chosen form.

#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <string_view>

namespace brivel::engine::cmd::tools {

/// The highest start number a list takes from these commands.
inline constexpr uint32_t MAX_START_NUMBER = 100'000;

/// A start number parameter: a non-negative number, fractions cut, at most
/// MAX_START_NUMBER; 1 for a negative, non-finite or non-numeric value and
/// for a missing key.
uint32_t start_number(const json::Value& params, std::string_view key);

/// "layout.linkToPrevious": clears the caret section's header (or, with
/// "footer" true, footer) references; {"linked": true}.
[[nodiscard]] CmdResult<json::Value> link_to_previous(Session& session, const json::Value& params);
/// "hf.position": the caret section's header and footer distances, each
/// given one limited to 0–300 points; {"footer": pt, "header": pt}, null
/// for a stored distance that is not finite.
[[nodiscard]] CmdResult<json::Value> hf_position(Session& session, const json::Value& params);
/// "table.cellMargins": the caret table's default cell margins, each the
/// given value or its default (top 0, left 5.4, bottom 0, right 5.4),
/// limited to 0–144 points. "not in a table" (not available) outside one.
[[nodiscard]] CmdResult<json::Value> cell_margins(Session& session, const json::Value& params);
/// "table.borderPainter": "table.borders" with the given (or default)
/// kind, width and colour.
[[nodiscard]] CmdResult<json::Value> border_painter(Session& session, const json::Value& params);
/// "para.setNumberingValue": the caret's list item and the items of its
/// list that follow it without a break continue, on a new list instance,
/// from "value". Fails with "not in a numbered list" or "bad list".
[[nodiscard]] CmdResult<json::Value> set_numbering_value(Session& session, const json::Value& params);
/// "para.defineBullet": "para.bullets" with the given character (default ★).
[[nodiscard]] CmdResult<json::Value> define_bullet(Session& session, const json::Value& params);
/// "para.defineNumber": the selected paragraphs start a new numbered list
/// whose first level has the given format, label and start number.
[[nodiscard]] CmdResult<json::Value> define_number(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::tools
