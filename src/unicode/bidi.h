#pragma once
// The Unicode bidirectional algorithm, resolved by ICU (which only bidi.cpp
// sees), with byte offsets in UTF-8 text.

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::unicode {

/// The resolved embedding level of every byte of `text` (one entry per byte;
/// all bytes of a character share its level), the text resolved with the
/// given paragraph level (0 left-to-right, 1 right-to-left; never detected
/// from the text). Odd levels are right-to-left. White space at the end of
/// the text and before segment and paragraph separators takes the paragraph
/// level (rule L1); reordering lines is the caller's. Ill-formed bytes
/// resolve as the U+FFFD characters they decode to. When the resolution
/// fails (a text beyond ICU's 32-bit lengths), every byte gets the paragraph
/// level.
std::vector<uint8_t> bidi_levels_of_bytes(std::string_view text, uint8_t para_level);

}  // namespace brivel::unicode
