#pragma once
// Comparing and combining documents: the body of the session's document
// (the original) against a revised one, written back as tracked changes.
//
// How it works
// ------------
// Two levels share one edit script (lcs_ops, a longest common subsequence
// over keys). First the body's blocks are matched by a key of their whole
// text (a table's key starts with NUL, "table", NUL, so it never matches a
// paragraph). Blocks that match are taken from the revised document, with
// their formatting differences recorded as tracked formatting changes. In a
// run of differing blocks, an original paragraph is paired with the revised
// paragraph it shares most words with (at least half of them) and the two
// are merged token by token (words cut after each space, or characters);
// every other block is written whole, the original marked deleted and the
// revised marked inserted. A paragraph that ends a section is matched and
// merged only with one that ends a section too, and two such in a run are
// merged before any other pair. A paragraph that anchors
// an object (a picture, a field) is never merged, so nothing but text is
// ever rebuilt; merged tokens keep the run formatting of their own
// paragraph.
//
// What the answers give back: accepting every change gives the revised
// body, rejecting every change the original, paragraph styles and list
// levels included. A merged paragraph has the revised paragraph's
// properties, with the original's (and the original formatting of the
// words both keep) recorded as tracked formatting changes; tables of the
// same text are compared paragraph by paragraph for formatting. Resolving
// removes a paragraph break by joining its paragraph with the next, the
// joined one keeping the first one's properties, so the breaks of
// paragraphs removed or added whole are marked on the paragraph before
// them (see Shifts in compare.cpp), the look of an empty paragraph's mark
// moving with it, except next to a section break, which goes with its own
// mark where a paragraph follows, past the tables that go with it; before
// a table that stays the section breaks move up with the marks, or the
// paragraphs that end none are left empty before the table and go there;
// after a table, where the first paragraphs that go are joined forward,
// each section break moves to the break that ends its paragraph's text on
// its side. The styles and lists the
// revised paragraphs use come along when the original lacks them or means
// something else by a list's id; so do the pictures, notes and text
// boxes they show, each under the name of one alike in the original or as
// a new one there, so that a paragraph whose note or box differs is a
// paragraph changed.
//
// The script's work stays near linear: after the common prefix and suffix
// are trimmed, short lists are aligned exactly (a quadratic fill, keeping
// one bit per cell); longer ones are first cut at elements found once on
// each side, and a long stretch without any is aligned a window at a
// time.

#include "doc/block/block.h"
#include "doc/fwd.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::compare {

/// One step of an edit script from a first list (the original) to a
/// second (the revised).
enum class Op : uint8_t { Keep = 0, Delete = 1, Insert = 2 };

/// The most elements of each side aligned in one quadratic fill.
inline constexpr size_t WINDOW = 4000;
/// Tables nested this deep contribute no text and are copied unmarked.
inline constexpr uint32_t MAX_DEPTH = 16;
/// Paragraphs longer than this (in characters) are compared by words even
/// when characters are asked for.
inline constexpr size_t MAX_CHAR_LEVEL = 2000;

struct CompareOptions {
  bool case_changes = true;
  bool white_space = true;
  bool formatting = true;
  bool characters = false;

  /// The comparison key of a text: white space runs made one space and the
  /// ends trimmed unless white space counts, lower-cased unless case does.
  std::string key(std::string_view text) const;
};

/// The script from `first` to `second`: the common prefix kept, the middle
/// aligned (exactly when short, through anchors when long),
/// the common suffix kept; ties delete before they insert. Nothing when the
/// memory of the alignment cannot be allocated.
std::optional<std::vector<Op>> lcs_ops(std::span<const std::string> first, std::span<const std::string> second);

/// A block's text: a paragraph's plain text, a table's block texts row by
/// row, cell by cell, joined by tabs (nothing from depth MAX_DEPTH on).
std::string block_text(const doc::Block& block, uint32_t depth);
/// The same, with each paragraph's text, at any depth, as `para_text`
/// gives it.
std::string block_text(const doc::Block& block, uint32_t depth,
                       const std::function<std::string(const doc::Paragraph&)>& para_text);
/// A copy of the block with `change` applied to all its text and its
/// paragraph marks (every cell block of a table, down to MAX_DEPTH); the
/// insertion and deletion marks `change` sets also go on every row.
doc::Block mark_block(const doc::Block& block, const std::function<void(doc::CharProps&)>& change, uint32_t depth);
/// The text cut after every U+0020 (kept at the end of its token), or into
/// characters; the tokens join to the text.
std::vector<std::string> tokens(std::string_view text, bool characters);

/// "review.compare" and "review.combine".
[[nodiscard]] CmdResult<json::Value> compare(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::compare
