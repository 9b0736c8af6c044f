#pragma once
// Equations written as Office Math (OMML) inside a paragraph.
//
// An equation goes out as an "m:oMath", a display equation wrapped in its
// own "m:oMathPara". Markup kept from the file it was read from is written
// back when it is one "m:oMath" element that reads back to exactly the same
// text inside a root declaring the part's prefixes; anything else (a second
// element, trailing text, an undeclared prefix, markup the forgiving parser
// had to repair) is ignored and the tree is written. The tree is written
// one level deeper per argument, and argument lists more than MAX_DEPTH
// levels below the equation come out empty (start and end tag).

#include "doc/math/math.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx {
class W;
}

namespace brivel::docx::write::math {

/// Argument lists deeper than this are written empty.
inline constexpr size_t MAX_DEPTH = 64;

/// Numbers the rows of a display equation that is one equation array: every
/// row holding a number mark counts one up on `counter` (stopping at its
/// maximum), and a row whose first '#' ends the row gets "(n)" appended.
/// Returns the changed equation (without kept markup), or nothing when no
/// row changed. `auto_rows`, when given, gets one flag per row of the
/// changed equation: true where "(n)" was appended (empty when nothing
/// changed).
std::optional<doc::Math> resolve_numbers(const doc::Math& math, bool display, uint32_t& counter,
                                         std::vector<bool>* auto_rows = nullptr);

/// Writes the equation: its kept markup when usable, else its nodes, else
/// the tree of its linear text. The rows of a one-array equation flagged in
/// `auto_rows` (from resolve_numbers) end in an automatic number, written
/// as a sequence field inside its delimiter so that it reads back as
/// automatic.
void write_equation(W& w, std::string_view linear, bool display, const doc::Math& math,
                    const std::vector<bool>& auto_rows = {});

/// Writes the nodes of one argument at the nesting depth; nothing above
/// MAX_DEPTH.
void arg_inner(W& w, const doc::NodeList& nodes, size_t depth);

/// An empty element whose "m:val" is the character in UTF-8, or empty for
/// no character.
void char_prop(W& w, std::string_view name, std::optional<char32_t> c);

/// The namespace declarations of a WordprocessingML part root as attribute
/// text (` xmlns:w="…"` and so on).
std::string wrap_ns();

/// Kept markup as written: the text itself when it is one "m:oMath"
/// element that parses back to the same text; nothing otherwise.
std::optional<std::string_view> usable_omml(std::string_view omml);

}  // namespace brivel::docx::write::math
