#pragma once
// The Western ways of writing a count that the number formats use: English
// cardinal and ordinal words, lower-case roman numerals, footnote symbols,
// letter sequences, and a word capitalizer.
//
// Every routine takes an unsigned 32-bit number, returns new text and
// never fails; each has a fixed range beyond which it caps:
//   - words stop at 999,999 (there is no word for a million);
//   - roman numerals stop at 50,000 (thousands as repeated "m", no overline);
//   - footnote symbols stop at ten copies of the symbol (it keeps cycling);
//   - letters stop at 780 (thirty z letters).
// 0 gives the empty text for roman numerals, symbols and letters.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc::section {

/// The lower-case cardinal words of n: "twenty-one", "one hundred one",
/// "one thousand one"; never "and" or a comma. n must be below 1,000,000.
std::string cardinal_words(uint32_t n);

/// The cardinal words of min(n, 999999), every word capitalized:
/// "Twenty-One", "Zero".
std::string cardinal_text(uint32_t n);

/// The ordinal words of min(n, 999999), capitalized: "Twenty-First",
/// "One Hundredth", "Zeroth".
std::string ordinal_text(uint32_t n);

/// The lower-case roman numeral of min(n, 50000); empty for 0.
std::string roman(uint32_t n);

/// The footnote-symbol label: *, dagger, double dagger, section sign in
/// turn, one copy for 1 to 4, two for 5 to 8, at most ten; empty for 0.
std::string chicago(uint32_t n);

/// The lower-case letter label: a to z, then aa to zz and so on, at most
/// thirty letters (780 and above); empty for 0.
std::string letters(uint32_t n);

/// The text with its first character and every character after a space or
/// a hyphen-minus in upper case (the full mapping: a sharp s becomes SS);
/// nothing is lower-cased.
std::string capitalize(std::string_view text);

}  // namespace brivel::doc::section
