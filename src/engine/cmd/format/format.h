#pragma once
// The Font group: the one road by which every command changes character
// formatting, the text it acts on, and the resolved formatting of that text.
//
// A formatting command acts on the rows of a live column selection, else on
// the selection, else on the word around a caret; with nothing to format
// (a caret outside a word) it changes the typing properties that the next
// typed text takes. Styles, the inspector and the insert commands go the
// same road through apply().

#include "doc/core/position.h"
#include "doc/props/char_props.h"
#include "doc/style/resolved.h"
#include "engine/command.h"

#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::format {

/// One change of character properties, built once from a command's
/// parameters and called on every run piece it reaches.
using Change = std::function<void(doc::CharProps&)>;

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// What a formatting command acts on: start then end, in one story.
struct Target {
  doc::Pos start;
  doc::Pos end;
};

/// The selection, or the word around a caret that stands between two word
/// characters (letters, digits, "'" and "_"); nothing for any other caret.
std::optional<Target> target(const Session& session);

/// The row pieces of a live column selection: ends clamped and ordered,
/// pieces that are empty or cross paragraphs left out.
std::vector<std::pair<doc::Pos, doc::Pos>> column_rows(const Session& session);

/// Applies the change to the column rows, the target or the typing
/// properties (and an empty caret paragraph's mark); returns the selection.
[[nodiscard]] CmdResult<json::Value> apply(Session& session, const Change& change);

/// The resolved formatting of every run of the text concerned, in document
/// order (at least one entry: the typing properties when no run is
/// concerned). Stops past 10,000 entries, after a whole paragraph or row.
std::vector<doc::ResolvedChar> resolved(const Session& session);

/// A 32-bit value as the JSON number of its shortest text (11.3, not
/// 11.300000190734863), as the document file writes it.
json::Value f32_value(float value);

}  // namespace brivel::engine::cmd::format
