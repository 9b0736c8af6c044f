#pragma once
// The outline module: Outline view's commands (heading levels, moving and
// promoting through the paragraph commands, expanding, collapsing and
// selecting headings, shown levels, the view switches and the state
// report) and the upkeep that keeps the collapsed headings true to the
// document after every command.
//
// How it works
// ------------
// Only the top-level blocks of the body take part: each has an outline
// level (1 to 9 a heading, 10 body text and tables), and a heading's
// content runs to the next block of its level or higher. The session's
// OutlineState names the collapsed headings by block index and by the text
// hash that finds them again after edits moved them; the levels and hashes
// come from the session's OutlineMemo, which looks again only at blocks
// that changed. Which blocks are hidden is the page layout's own rule
// (layout/outline/outline.h) over OutlineState::view.

#include "doc/core/position.h"
#include "engine/command.h"
#include "engine/fwd.h"
#include "layout/outline/outline.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
class Document;
}  // namespace brivel::doc

namespace brivel::engine::cmd::outline {

/// The module's 26 commands in their fixed order.
std::span<const CommandSpec> specs();

/// Runs after every successful command with the selection from before the
/// handler: re-identifies the collapsed headings by their text hashes and,
/// in Outline view, moves a caret out of text the view hides. Never fails.
void after_command(Session& session, const Selection& before);

/// The availability test of the view commands: "only in Outline view"
/// outside it.
std::optional<std::string_view> in_outline(const Session& session);

/// The first and last top-level body blocks of the selection (a selection
/// ending at offset 0 of a later top-level paragraph leaves it out); none
/// when an end is outside the body or has an empty path.
std::optional<std::pair<size_t, size_t>> selected_blocks(const Session& session);

/// The end of block i's text for a paragraph; for a table or an index past
/// the end, the clamped offset 0 of block i + 1.
doc::Pos block_end(const doc::Document& document, size_t i);

/// The text hash of body block i; none for a table or past the end.
std::optional<uint64_t> text_hash(Session& session, size_t i);

/// Every body block's outline level (memoised; valid until the next call).
const std::vector<uint8_t>& levels(Session& session);

/// The hidden flags (1 = hidden) of every body block under the session's
/// outline record.
std::vector<uint8_t> hidden(Session& session, std::span<const uint8_t> levels);

/// The same answers block by block, at the cost of the collapsed regions
/// rather than the body's length; `levels` must outlive the result.
layout::outline::HiddenBlocks hidden_blocks(const Session& session, std::span<const uint8_t> levels);

/// Stores the collapsed set: (index, hash now) for every index naming a
/// paragraph, ascending; tables and indices past the end dropped.
void set_collapsed(Session& session, const std::set<size_t>& indices);

/// In Outline view, shows what the view hides at `at` in the body: the
/// collapsed headings over its block open (a shown level that hides it is
/// first turned into collapsed headings, as expanding does), and a caret
/// there (`as_caret`) that still has no place on the page, on a line that
/// first-line-only mode leaves out, turns that mode off. What a command
/// does that selects something for the reader to act on next: the upkeep
/// would move a caret out of hidden text, and the act would miss it.
/// Nothing happens in other views.
void reveal(Session& session, const doc::Pos& at, bool as_caret);

}  // namespace brivel::engine::cmd::outline
