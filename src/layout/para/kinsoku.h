#pragma once
// East Asian line-breaking rules applied to a paragraph's break
// opportunities: with kinsoku on, closing punctuation never begins a line
// and opening brackets and currency signs never end one; with it off, any
// two East Asian characters may part; with word wrap off, Latin words may
// break between any two characters.

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::layout::kinsoku {

/// Whether the two East Asian switches of a paragraph are on.
enum class Kinsoku : uint8_t { Off, On };
enum class WordWrap : uint8_t { Off, On };

/// True for the characters that may not begin a line under kinsoku.
bool cannot_begin_line(char32_t c);
/// True for the characters that may not end a line under kinsoku.
bool cannot_end_line(char32_t c);
/// The wide (East Asian) characters both switches look at.
bool is_wide(char32_t c);

/// Rewrites `opportunities` (byte offsets into `text`, on character
/// boundaries; an offset b lets a line end before the character at b) by
/// the switches, and leaves them ascending without duplicates.
void apply(std::string_view text, std::vector<uint64_t>& opportunities, Kinsoku kinsoku, WordWrap word_wrap);

}  // namespace brivel::layout::kinsoku
