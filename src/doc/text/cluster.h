#pragma once
// Caret stops over a UTF-8 text.
//
// The caret steps over clusters: extended grapheme clusters, further joined
// across the stacking signs and dependent vowel signs of Myanmar, Khmer and
// Tai Tham, so that a stacked consonant and the signs that attach to it are
// one stop. Offsets are UTF-8 byte offsets. Every operation that takes an
// offset, except is_cluster_boundary, first limits it to the text's length
// and moves it back to the start of the character holding it; none fails.

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::doc::cluster {

/// Whether a caret stop lies at `off` (taken as given): always at 0 and at
/// or past the end, never inside a UTF-8 sequence.
bool is_cluster_boundary(std::string_view text, uint64_t off);
/// The next caret stop after `off` (the text's length at the end).
uint64_t next_cluster(std::string_view text, uint64_t off);
/// The previous caret stop before `off` (0 at the start).
uint64_t prev_cluster(std::string_view text, uint64_t off);
/// The start of every cluster, ascending: 0 first (for a non-empty text),
/// never the text's length.
std::vector<uint64_t> cluster_starts(std::string_view text);
/// The offsets before which a line may break inside Myanmar text, ascending.
std::vector<uint64_t> myanmar_breaks(std::string_view text);

}  // namespace brivel::doc::cluster
