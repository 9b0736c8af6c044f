#pragma once
// LaTeX math notation read into an equation tree and written back.
//
// The reader (math_latex::parse_latex) is a forgiving recursive descent
// over tokens: it never fails, keeps what it does not know as text, reads
// at most MAX_CHARS characters and nests at most MAX_DEPTH groups and
// arguments (deeper input is dropped), so any text gives a tree of bounded
// size and depth in time linear in the input. An argument never takes a
// token that ends a group, cell, row or delimiter ("}", "&", "\\",
// "\end", "\right", "\middle"): "\left(\sin\right)" keeps its closer.
//
// The writer (math_latex::to_latex) writes the LaTeX math of a node list
// (no math-mode delimiters): symbols as the control words of the symbol
// table, every structure as its command, a function whose name is no known
// function name as "\operatorname{name}" (read back as that function).
// Characters whose names are the linear format's structure characters or
// accents (U+3016 "begin", U+2524 "right", U+0305 "bar", …) are written as
// they are, never as a command of that name. Arguments below MAX_DEPTH
// levels come out empty.

#include "doc/math/math.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::doc::math_latex {

/// The most characters read; the rest is ignored.
inline constexpr size_t MAX_CHARS = 20000;
/// The deepest nesting of groups and arguments the reader follows and the
/// writer writes.
inline constexpr size_t MAX_DEPTH = 64;

/// The function names the reader and the writer know ("sin", "lim", …).
extern const std::array<std::string_view, 38> FUNCTION_NAMES;
/// Whether the text is one of FUNCTION_NAMES.
bool is_function_name(std::string_view text);

/// Reads LaTeX math into a node list; never fails.
NodeList parse_latex(std::string_view text);

/// The LaTeX math of the list, trimmed of white space at both ends.
std::string to_latex(const NodeList& nodes);

/// The form of one delimiter after \left or \right ("." for none).
std::string delim_tex(std::optional<char32_t> c);

}  // namespace brivel::doc::math_latex
