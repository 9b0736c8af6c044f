#pragma once
// Tracked moves: a cut made while changes are tracked stays in place as a
// move-from deletion, and the next formatted paste becomes its move-to.

#include "engine/cmd_error.h"
#include "engine/fwd.h"

#include "doc/core/position.h"
#include "doc/core/revision.h"
#include "doc/fwd.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::moves {

/// Decides whether a cut becomes a tracked move; when it does, marks the
/// selection deleted under a move-from revision, keeps the pending move and
/// answers true. False: the caller deletes the selection itself. Reads the
/// cut's text from the session's clipboard text.
[[nodiscard]] CmdResult<bool> cut_tracked(Session& session);

/// The move-to revision for a paste of `fragment` that completes the
/// pending move, or nothing when the paste is no move. Always consumes the
/// pending move.
std::optional<uint32_t> take_paste(Session& session, const doc::Fragment& fragment);

/// Whether a cut is large enough to be a move: it spans a line, or it is a
/// whole sentence of at least two words.
bool move_sized(std::string_view text);

/// The move names of the revisions marking content between two positions
/// of one story; the mark of the paragraph at `mark_path` counts as inside.
std::set<std::string, std::less<>> names_in(const doc::Document& doc, const doc::Pos& start, const doc::Pos& end,
                                            const std::optional<doc::Path>& mark_path);

/// The paths of every paragraph of a story in reading order, tables nested
/// at any depth included.
std::vector<doc::Path> all_para_paths(const doc::Document& doc, doc::StoryRef story);

/// Appends the paths of the paragraphs of `blocks`, which sit at `prefix`,
/// in reading order, tables nested at any depth included.
void para_paths_in(const doc::BlockList& blocks, const doc::Path& prefix, std::vector<doc::Path>& out);

/// Accepts or rejects every piece of the named moves in every story.
[[nodiscard]] CmdResult<void> resolve(doc::Document& doc, const std::set<std::string, std::less<>>& names,
                                      bool accept);

/// Removes a paragraph mark that resolving a change takes away: the
/// paragraph is joined with the next one; where the next block is a table,
/// or nothing follows a paragraph in its list, a paragraph left empty goes
/// whole (one without a section break, that leaves a paragraph before it
/// or something after it), since only the change made it; one with text
/// left that is all due to go the same way keeps the mark, marked to go
/// with the last of that text (defer_removed_break). False when the mark
/// stays: the caller clears its marks. The joined paragraph keeps this
/// paragraph's properties, and its break unless this paragraph is left
/// with only text the same answer removes: then it ends with the next
/// paragraph's break. Tables that the same answer (`accept`) removes
/// row by row, standing between this paragraph and the next, are passed
/// over: the paragraph is put past them and joined there.
[[nodiscard]] CmdResult<bool> remove_mark(doc::Document& doc, doc::StoryRef story, const doc::Path& path,
                                          bool accept);

/// One run of a paragraph that a move being resolved touches.
struct MoveSegment {
  uint64_t start = 0;
  uint64_t end = 0;
  /// The run's insertion, or deletion, belongs to one of the moves.
  bool inserted = false;
  bool deleted = false;
  friend bool operator==(const MoveSegment&, const MoveSegment&) = default;
};

/// Whether a paragraph mark or a run of any story is inserted or deleted
/// under the revision; recorded formatting changes don't count.
bool in_use(const doc::Document& doc, uint32_t revision);

/// The runs of a paragraph whose insertion or deletion belongs to a move of
/// the given names, in run order.
std::vector<MoveSegment> move_segments(const doc::Paragraph& para, std::span<const doc::Revision> revisions,
                                       const std::set<std::string, std::less<>>& names);

/// "move{n}" with the smallest n from 1 that no revision's move uses.
std::string new_move_name(std::span<const doc::Revision> revisions);

}  // namespace brivel::engine::cmd::moves
