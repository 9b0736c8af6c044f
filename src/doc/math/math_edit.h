#pragma once
// Editing inside one equation: the caret (MathPos), its movement, typing
// and deleting, the structure actions and build-up.
//
// How the caret works
// -------------------
// A MathPos is a path of (node index, argument index) steps from the
// equation's top-level list to the argument list that holds the caret, and
// an offset in units inside that list: a run counts one unit per character
// (Unicode scalar value) of its text, every other node one unit. Argument
// numbering per kind: frac num 0, den 1; script base 0, sub 1, sup 2; rad
// deg 0, e 1; nary sub 0, sup 1, e 2; delim element i; func name 0, e 1;
// lim e 0, lim 1; the one-argument kinds e 0; eqArr row i; matrix cell i,
// counted row by row. Arguments a kind does not show (a hidden degree, a
// hidden limit, the script a kind leaves out) exist but are not visited by
// movement or the placeholder search (nav_children gives the visiting
// order).
//
// Every operation first repairs its caret with clamp, so a stale caret is
// never an error; operations that do not apply return nothing and leave the
// nodes alone. Walks stop at MAX_PATH levels.

#include "doc/math/math.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

/// One step of a caret path: {node index, argument index}.
using MathStep = std::array<size_t, 2>;

/// The caret inside one equation.
struct MathPos {
  /// From the top-level list to the list holding the caret; empty: the top level.
  std::vector<MathStep> path;
  /// Offset in units in that list.
  size_t off = 0;

  friend bool operator==(const MathPos&, const MathPos&) = default;
};

namespace math_edit {

/// The most steps a caret path keeps and the deepest any walk here goes.
inline constexpr size_t MAX_PATH = 64;
/// The most argument paths the placeholder search collects (plus the top).
inline constexpr size_t MAX_ARG_PATHS = 10000;
/// What structure actions grow a matrix or an equation array to.
inline constexpr size_t MAX_ROWS = 1000;
inline constexpr size_t MAX_COLUMNS = 64;

// ------------------------------------------------------------ caret (reading)

/// The units of the list.
size_t units(const NodeList& list);
/// The units of one node (its characters for a run, else 1).
size_t node_units(const MNode& node);
/// The units of the nodes before index min(i, length).
size_t node_start(const NodeList& list, size_t i);
/// The byte offset just after the first n characters of the text (its
/// length when it has no more).
size_t byte_at(std::string_view text, size_t n);
/// The argument list with that index, or nothing.
const NodeList* child(const MNode& node, size_t arg);
NodeList* child_mut(MNode& node, size_t arg);
/// The argument indices the caret visits, in order.
std::vector<size_t> nav_children(const MNode& node);
/// Whether every argument in the navigation order is empty (true for runs).
bool all_empty(const MNode& node);
/// The path, relative to the node (first step's node index 0), of its first
/// empty navigable argument.
std::optional<std::vector<MathStep>> first_empty(const MNode& node, size_t depth = 0);
/// Appends `current` and then the paths of every navigable argument below
/// it, in document order (at most MAX_ARG_PATHS + 1 paths, MAX_PATH levels).
void arg_paths(const NodeList& list, std::vector<MathStep>& current, std::vector<std::vector<MathStep>>& out,
               size_t depth = 0);
/// The list the path leads to, or nothing when a step does not resolve.
const NodeList* resolve(const NodeList& nodes, const std::vector<MathStep>& path);
NodeList* resolve_mut(NodeList& nodes, const std::vector<MathStep>& path);

/// The caret repaired against the nodes (see the top).
MathPos clamp(const NodeList& nodes, const MathPos& pos);
/// One unit left / right, entering and leaving structures; nothing at the
/// start / end of the equation.
std::optional<MathPos> move_left(const NodeList& nodes, const MathPos& pos);
std::optional<MathPos> move_right(const NodeList& nodes, const MathPos& pos);
/// Into the argument above (up) or below of the nearest structure that has
/// one; nothing when none has.
std::optional<MathPos> move_vertical(const NodeList& nodes, const MathPos& pos, bool up);
/// The start (end) of the caret's argument; from there, of the equation.
MathPos home_end(const NodeList& nodes, const MathPos& pos, bool end);
/// Offset 0 of the next (previous) empty argument, wrapping round; nothing
/// when there is none.
std::optional<MathPos> next_placeholder(const NodeList& nodes, const MathPos& pos, bool backward);

// ------------------------------------------------------------ text editing

/// The index at which to insert nodes at the unit offset, splitting a run
/// that the offset falls inside.
size_t split_at(NodeList& list, size_t offset);
/// The contents of a structure's navigable arguments, in navigation order.
NodeList dissolve(MNode node);
/// Drops empty runs and joins neighbouring runs of equal formatting, at
/// every level down to MAX_PATH; never removes a structure or argument.
void tidy(NodeList& list, size_t depth = 0);

/// Types the text at the caret (nor: normal text rather than math).
MathPos insert_text(NodeList& nodes, const MathPos& pos, std::string_view text, bool nor);
/// Inserts the nodes at the caret; the caret goes to the first empty
/// argument among them, else just after them.
MathPos insert_nodes(NodeList& nodes, const MathPos& pos, NodeList inserted);
/// Backspace and Delete.
MathPos delete_back(NodeList& nodes, const MathPos& pos);
MathPos delete_forward(NodeList& nodes, const MathPos& pos);

// ------------------------------------------------------------ structure actions

/// One action on an enclosing structure.
struct Action {
  std::string_view id;
  /// The index of the structure's step in the caret path (0: outermost).
  size_t level = 0;
  std::string_view label;

  friend bool operator==(const Action&, const Action&) = default;
};

/// The actions of every structure around the caret, innermost first.
std::vector<Action> structure_actions(const NodeList& nodes, const MathPos& pos);
/// Applies an action to the structure at the level; nothing when it does
/// not apply (the nodes are then unchanged).
std::optional<MathPos> apply_structure(NodeList& nodes, const MathPos& pos, size_t level, std::string_view id);

// ------------------------------------------------------------ build-up

/// Replaces the control word (backslash and name) just before the caret by
/// its symbol; nothing when there is none.
std::optional<MathPos> autocorrect(NodeList& nodes, const MathPos& pos);
/// Builds the linear (or LaTeX) text just before the caret up into
/// structures; nothing when there was nothing to build.
std::optional<MathPos> build_up(NodeList& nodes, const MathPos& pos, bool latex);
/// Wraps an equation that carries a number mark ('#') into a one-row
/// equation array; whether it did.
bool number_equation(NodeList& nodes);

}  // namespace math_edit
}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::MathPos)
