#pragma once
// The change-tracking commands of the Review tab: the tracking switch, the
// markup display and the tracking options; the list of tracked changes and
// its walk; accepting and rejecting changes.
//
// How the list is made
// --------------------
// Tracked changes are not stored as a list: they are the insertion and
// deletion marks of runs and paragraph marks (indices into the document's
// revision list) and the recorded earlier states of properties. `changes`
// turns the body's marks into one list in reading order, afresh on every
// call: table, row and cell changes at the first paragraph of their cell,
// then the paragraph's own, its runs', its mark's and its section break's.
// Insertions and deletions are listed run by run; adjacent runs formatted
// under one revision with the same differences form one change.
//
// Resolving works paragraph by paragraph from the last to the first, and
// within a paragraph from the last run piece to the first, so that text
// removed never shifts what is still to come. A move's halves are resolved
// together wherever they are.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/cmd_error.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brivel::engine::cmd::review {

/// One tracked change of the body.
struct Change {
  doc::Pos start;
  doc::Pos end;
  /// For "format": the differing properties ({"prop", "value"} items).
  std::vector<json::Value> props;
  std::optional<uint32_t> rev;
  /// "insert", "delete", "format", "moveFrom" or "moveTo".
  std::string kind;
};

/// The review commands' rows.
std::span<const CommandSpec> specs();

// ------------------------------------------------------------ the list

/// Every tracked change of the body, in reading order. Never fails.
std::vector<Change> changes(const doc::Document& doc);
/// The insertion or deletion of the paragraph mark at (story, path).
std::optional<Change> mark_change(const doc::Document& doc, doc::StoryRef story, const doc::Path& path);
/// A change as the Reviewing Pane lists it.
json::Value change_json(const doc::Document& doc, const Change& change);

/// "review.changes".
[[nodiscard]] CmdResult<json::Value> list_changes(Session& session, const json::Value& params);
/// "review.nextChange" (direction 1) and "review.previousChange" (below 1).
[[nodiscard]] CmdResult<json::Value> nav_change(Session& session, int direction);

// ------------------------------------------------------------ resolving

/// Resolves the changes of one paragraph in [from, to); with `include_mark`
/// also its mark's and section break's, with `include_para` its own
/// property changes.
[[nodiscard]] CmdResult<void> resolve_para(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                           uint64_t from, uint64_t to, bool include_mark, bool include_para,
                                           bool accept);
/// Resolves the table, row and cell changes around the paragraph; true
/// when one of them had one.
[[nodiscard]] CmdResult<bool> resolve_cell(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                           bool accept);
/// "review.accept" and "review.reject".
[[nodiscard]] CmdResult<json::Value> resolve_sel(Session& session, bool accept);
/// "review.acceptAll" and "review.rejectAll": every change of every story,
/// tables nested at any depth included; the revision list ends empty.
[[nodiscard]] CmdResult<json::Value> resolve_all(Session& session, bool accept);
/// Resolves the table, row, cell and section-break changes of a block list
/// and of every table nested in it, at any depth.
void resolve_containers_deep(doc::BlockList& blocks, bool accept);

// ------------------------------------------------------------ tracking

/// "review.trackChanges": sets the document's switch, or turns it over.
[[nodiscard]] CmdResult<json::Value> track_changes(Session& session, const json::Value& params);
/// "review.markup": shows or hides the markup.
[[nodiscard]] CmdResult<json::Value> markup(Session& session, const json::Value& params);
/// "review.trackingOptions".
[[nodiscard]] CmdResult<json::Value> tracking_options(Session& session, const json::Value& params);
/// The session's tracking options as JSON.
json::Value tracking_json(const Session& session);

}  // namespace brivel::engine::cmd::review
