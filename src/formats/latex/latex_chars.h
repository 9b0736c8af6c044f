#pragma once
// Which characters pdflatex sets in running text, and how the writer sets
// the Latin letters its fonts lack.
//
// The writer's preamble selects the T1 font encoding; the LaTeX kernel then
// reads UTF-8 and knows a fixed set of characters (those of the T1 and TS1
// fonts and a few of their neighbours). Any other character stops pdflatex
// with "Unicode character … not set up for use with LaTeX". A Latin letter
// with diacritics that the fonts lack ("ẋ", "ạ", "ǐ") can still be built
// with LaTeX's accent commands over its base ("\.{x}", "\d{a}", "\v{\i}");
// what has no such form is left for the caller to leave out and name.

#include <optional>
#include <string>
#include <string_view>

namespace brivel::formats::latex {

/// Whether pdflatex sets the character as it is in running text with the
/// T1 encoding: printable ASCII and the characters the kernel declares
/// for the fonts it loads.
bool text_sets(char32_t c);

/// The text accent command ("." for U+0307, "d" for U+0323) that sets a
/// combining mark over or under the letter it follows; nothing for a mark
/// LaTeX has no text accent for.
std::optional<std::string_view> text_accent(char32_t mark);

/// A base character followed by combining marks, as LaTeX text for the T1
/// encoding: the composed character when the fonts have it ("e" with
/// U+0302 gives "ê"), else the letter's canonical decomposition as nested
/// accent commands over a letter the fonts have ("ẋ" gives "\.{x}", "ệ"
/// "\d{\^{e}}", "ǘ" "\'{\"{u}}", a dotless "\i" or "\j" under marks
/// above): a mark below outermost, and a second mark above only over a
/// letter the fonts hold with the first. Nothing when the whole cannot be
/// written so ("ṓ", a letter with a mark LaTeX has no text accent for).
std::optional<std::string> accented_text(std::u32string_view cluster);

}  // namespace brivel::formats::latex
