#pragma once
// Character tests shared by word movement, shaping and layout direction.

#include <string_view>

namespace brivel::doc::bidi {

/// A character that belongs to a word: letters and digits of any script
/// (Alphabetic or a numeric category), the apostrophe U+0027, the low line,
/// Arabic tatweel and superscript alef, the zero-width (non-)joiners, the
/// combining diacritics and the Arabic marks.
bool is_word_char(char32_t c);
/// A character of a script that needs complex shaping: the right-to-left
/// blocks, Devanagari through Lao, and the presentation forms.
bool is_complex_script(char32_t c);
/// Whether any character of the text is of a right-to-left script.
bool has_rtl(std::string_view text);

}  // namespace brivel::doc::bidi
