#pragma once
// Finding things in a document by story and path, the paragraph walk, and
// the block walks that most range operations are built on.
//
// Read-only lookups report a miss as nothing. Changing lookups unshare the
// blocks on their way down (copy on write) and report a miss as a DocError.

#include "doc/core/position.h"
#include "doc/fwd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {

/// Tables nested deeper than this are not walked.
inline constexpr uint32_t MAX_WALK_DEPTH = 16;

/// Appends the paths of all paragraphs of `blocks` (under `prefix`, which
/// is restored) in reading order.
void walk(const BlockList& blocks, Path& prefix, std::vector<Path>& out, uint32_t depth);

namespace edit {

/// The two positions, the earlier first (equal ones in the order given),
/// an empty path spelt out as block 0. Every operation over a range starts
/// here, so that the two spellings of block 0 count as one paragraph.
std::pair<Pos, Pos> order(const Pos& a, const Pos& b);
/// Visits the paragraphs of a block (tables at depth 16 or more are not entered).
void each_para(const Block& block, uint32_t depth, const std::function<void(const Paragraph&)>& visit);
/// The same for change; every cell block it descends into is unshared first.
void each_para_mut(Block& block, uint32_t depth, const std::function<void(Paragraph&)>& visit);

/// Whether a paragraph of the block refers to the style id (its props, its
/// mark or a run); tables at depth 16 or more are not searched.
bool uses_style(const Block& block, std::string_view id, uint32_t depth);
/// Renames or removes the style id in the block; returns the paragraphs changed.
size_t restyle_block(Block& block, std::string_view id, const std::optional<std::string>& replacement, uint32_t depth);

}  // namespace edit
}  // namespace brivel::doc
