#pragma once
// The equation commands: inserting equations, editing inside one with a
// caret of its own, its structures, converting between built-up and linear
// form, display, justification, numbering, and the gallery.
//
// How editing works
// -----------------
// While an equation is edited, the document selection stays collapsed on
// its anchor (U+FFFC) and the session's MathEdit holds the anchor's
// position and a second caret inside the equation's node tree, which the
// editing commands move and type at. Every command that changes an
// equation ends with the same write-back: the object's linear text made
// again from the nodes, the kept OMML dropped (writers build it from the
// nodes) and the paragraph given a fresh stamp. An equation known only by
// its linear text is parsed (as linear format) before anything reads or
// changes its nodes.

#include "doc/core/position.h"
#include "doc/math/math.h"
#include "doc/math/math_edit.h"
#include "engine/command.h"

#include <memory>
#include <optional>
#include <span>

namespace brivel::engine {
struct MathEdit;
}

namespace brivel::engine::cmd::equation {

/// The module's rows, in listing order.
std::span<const CommandSpec> specs();

/// The equation commands without an explicit target act on: the one being
/// edited, else the equation anchored at the caret, just before it, or
/// exactly selected.
std::optional<doc::Pos> equation_at_caret(const Session& session);

/// The answer of the equation commands: {"editing": true, "linear",
/// "display", "pos"} while editing, else the selection.
json::Value result(const Session& session);

/// The caret of the pending edit as a MathPos, and back.
doc::MathPos caret_of(const MathEdit& edit);
void set_caret(MathEdit& edit, const doc::MathPos& pos);
/// {"path": [[node, child], …], "off": n}.
json::Value pos_json(const doc::MathPos& pos);

/// The nodes that "id", "builtin", "latex" or "linear" (in that order)
/// give; nothing when none is usable or an id names nothing.
std::optional<doc::NodeList> nodes_from(const json::Value& params);

/// Switches one equation record between built-up (professional) and
/// linear form; the linear form holds LaTeX when `latex`.
void convert_math(doc::Math& math, bool professional, bool latex);

/// One row of an equation array without its number: the nodes before the
/// first number mark ('#' in a run that is not literal), with that run's
/// text before the '#'.
doc::NodeList without_number(doc::NodeList row);

/// A build-up committed by a move as an undo step of its own, which a
/// failure later in the same command takes back.
class BuildUpCommit {
 public:
  /// Builds up the text before the caret of the pending edit when there is
  /// any (built-up form, normal text off), as the undo step "Build Up".
  /// Whether it committed anything.
  [[nodiscard]] CmdResult<bool> run(Session& session);
  /// Restores everything the commit changed; nothing when it made none.
  void take_back(Session& session);

 private:
  struct Saved;
  std::shared_ptr<Saved> m_saved;
};

}  // namespace brivel::engine::cmd::equation
