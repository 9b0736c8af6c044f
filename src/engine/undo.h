#pragma once
// Undo: one step of the undo or redo history: a whole-document snapshot
// with the selection and the pending typing properties. The stacks hold
// steps shared (Arc), and a document copy shares every block with the live
// document until the block changes, so a step costs one copy of the block
// lists, not of their content.

#include "doc/document/document.h"
#include "engine/selection.h"

#include <optional>
#include <string>

namespace brivel::engine {

struct Undo {
  /// The command's label, or "Typing".
  std::string label;
  doc::Document doc;
  Selection sel;
  std::optional<doc::CharProps> typing;

  Undo();
  Undo(std::string label, doc::Document doc, Selection sel, std::optional<doc::CharProps> typing);
  Undo(const Undo&);
  Undo(Undo&&) noexcept;
  Undo& operator=(const Undo&);
  Undo& operator=(Undo&&) noexcept;
  ~Undo();
};

/// The undo stack holds at most this many steps.
inline constexpr size_t UNDO_LIMIT = 500;

}  // namespace brivel::engine
