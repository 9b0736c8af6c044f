#pragma once
// Plain text of block lists and stories, word counting, and the decoding of
// single Windows-1252 bytes.
//
// Plain text is UTF-8: every paragraph is followed by "\n"; a table row is
// its cells' texts joined by "\t" and followed by "\n"; tabs, line, page and
// column breaks of the paragraph text stay as they are; an object anchor
// becomes the object's own text (a field's result, an equation's linear
// text, a ruby's base, an opaque object's text) or nothing.
//
// Inside a cell, paragraph ends and line breaks become single spaces and the
// cell's trailing line feeds are dropped, so that a row stays on one line.
// The Document members that build on these (plain_text, word_count,
// paragraph_count, from_text) are declared in document.h.

#include "doc/fwd.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// Tables nested deeper than this many levels read as empty cells (their
/// rows still give their tabs and line feeds).
inline constexpr uint32_t MAX_TEXT_DEPTH = 16;

/// Appends the plain text of a block list to `out`. `depth` is the table
/// nesting level of the list (0 for a story's own list); above
/// MAX_TEXT_DEPTH nothing is appended.
void text_of(const BlockList& blocks, std::string& out, uint32_t depth);
/// The same for one block of such a list: a list's text is its blocks'
/// texts one after the other, each empty or ending in "\n".
void text_of(const Block& block, std::string& out, uint32_t depth);

/// The number of words in a UTF-8 text: the pieces between White_Space
/// characters and U+FFFC that hold at least one letter or digit
/// (Alphabetic, or general category Nd, Nl or No). There is no further
/// segmentation: "e-mail", "3.14" and a run of ideographs are one word each.
uint64_t count_words(std::string_view text);

namespace encoding {
/// The character of one Windows-1252 byte. The five bytes the code page
/// leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of
/// the same number, as web browsers decode them.
char32_t cp1252(uint8_t byte);
}  // namespace encoding

}  // namespace brivel::doc
