#pragma once
// The linear format: the one-line text form of an equation that users type
// ("a/b", "x^2", "√(3&x)", "■(a&b@c&d)"), written from a node list and read
// back into one.
//
// The writer (math::to_linear) writes every structure in the characters
// the reader recognises, each operand in a form the reader reads back
// whole: a script bare only as one character or a number, a structured
// script base in the invisible brackets 〖〗 (which the reader unwraps
// there), other operands parenthesised unless one character, a word or a
// delimiter the reader keeps; a fraction after letters, digits or a
// structure is set apart by a space. It writes nothing below MAX_DEPTH
// levels. The reader (math_linear::parse) never fails: it reads at most
// MAX_CHARS characters, takes no more than MAX_STEPS steps and nests at
// most MAX_DEPTH levels (past the step or depth limit the rest of the text
// becomes one run; an operator that would nest a structure deeper than the
// limit is read as text), and what it does not recognise becomes runs.

#include "doc/math/math.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brivel::doc {

namespace math {

/// The linear text of the list.
std::string to_linear(const NodeList& list);
/// Appends the linear text of each node of the list; nothing at a depth
/// above MAX_DEPTH. Arguments are written at depth + 1.
void lin_arg(const NodeList& list, std::string& out, size_t depth);
/// Appends the list as the operand after a prefix (a denominator, a
/// radicand, an argument): parenthesised unless it is one delimiter that the
/// reader does not unwrap (not round with one element, not invisible), one
/// character that is no operator, space, '^' or '_', or a run of two or more
/// letters, digits and '.'.
void lin_operand(const NodeList& list, std::string& out, size_t depth);
/// Reads linear text (math_linear::parse).
NodeList parse_linear(std::string_view text);

}  // namespace math

namespace math_linear {

/// The most characters read; the rest of a longer text is ignored.
inline constexpr size_t MAX_CHARS = 20000;
/// The most parsing steps of one text.
inline constexpr size_t MAX_STEPS = 400000;

/// Reads linear text into a node list.
NodeList parse(std::string_view text);
/// The same within a smaller step budget (a text of MAX_CHARS characters
/// takes far fewer than MAX_STEPS steps; a caller wanting less work sets it).
NodeList parse(std::string_view text, size_t max_steps);
/// Drops runs of one space and empty or placeholder (⬚) runs, at every
/// level, then joins runs (math::merge_runs).
NodeList clean(NodeList list);
/// The node with f applied to each of its node lists.
MNode map_args(MNode node, const std::function<NodeList(NodeList)>& f);
/// Scripts `s` onto `base`: a subscript joins a superscript node (and the
/// other way round) as subSup; otherwise a new script node around the base.
MNode attach_script(std::optional<MNode> base, bool is_sup, NodeList s);
/// A matrix (rows split at "@" runs, cells at "&" runs) or an equation
/// array (rows only) of the items.
MNode grid(bool is_matrix, NodeList items);
/// Characters that end an operand: operators, relations, arrows, closers.
bool is_boundary(char32_t c);
/// A run of the characters (MRun::make).
MNode text(std::u32string_view chars);

}  // namespace math_linear
}  // namespace brivel::doc
