#pragma once
// Canonical decomposition and composition of characters (Unicode
// normalization, from ICU), and the nonspacing marks they involve.

#include <optional>
#include <string>

namespace brivel::unicode {

/// Whether the character is a nonspacing mark (general category Mn), the
/// kind a text sets over or under the character before it.
bool is_nonspacing_mark(char32_t c);
/// The full canonical decomposition of `c` (its NFD form): "ệ" gives "e",
/// U+0323, U+0302. A character without one gives itself.
std::u32string canonical_decomposition(char32_t c);
/// The character that `first` and `second` compose to canonically (NFC):
/// "e" with U+0302 gives "ê"; nothing when they do not compose.
std::optional<char32_t> compose_pair(char32_t first, char32_t second);

}  // namespace brivel::unicode
