#pragma once
// The control words of the equation editor ("alpha" → α, "sum" → ∑,
// "over" → "/") and the mathematical alphanumeric forms of letters and
// digits. Both are fixed lookups: no state, no allocation, no failure.

#include "doc/math/math.h"

#include <optional>
#include <span>
#include <string_view>

namespace brivel::doc {

namespace math_symbols {

/// One control word and the character it stands for.
struct Symbol {
  std::string_view name;
  char32_t chr;
};

/// The whole table, in its fixed order (name_of returns the first name).
std::span<const Symbol> table();

/// The character of a control word (given without the backslash): an exact,
/// case-sensitive table name, or an alphabet prefix ("double", "script",
/// "fraktur") followed by one ASCII letter or digit that the alphabet has a
/// form for ("doubleR" → ℝ). Nothing otherwise.
std::optional<char32_t> symbol(std::string_view name);

/// The first name of the character in the table, or nothing.
std::optional<std::string_view> name_of(char32_t c);

}  // namespace math_symbols

namespace math {

/// The Mathematical Alphanumeric Symbols form of a Latin letter, digit or
/// Greek letter in the alphabet, bold and/or italic (Letterlike Symbols
/// where the block has holes); `c` itself when there is no such form.
char32_t math_alnum(char32_t c, bool bold, bool italic, MScr alphabet);

}  // namespace math
}  // namespace brivel::doc
