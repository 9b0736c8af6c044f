#pragma once
// Selection: the anchor (where the selection started) and the focus (the
// caret, the end that moves). Collapsed when both are equal.

#include "doc/core/position.h"

#include <utility>

namespace brivel::engine {

struct Selection {
  doc::Pos anchor;
  doc::Pos focus;

  /// A collapsed selection at `pos`.
  static Selection caret(const doc::Pos& pos) { return Selection{pos, pos}; }
  bool is_collapsed() const { return anchor == focus; }
  /// (start, end) in document order: by story (the body first, parts by
  /// id), then path (a prefix first), then offset; the anchor first when
  /// both are equal.
  std::pair<doc::Pos, doc::Pos> ordered() const {
    if (focus < anchor) return {focus, anchor};
    return {anchor, focus};
  }

  friend bool operator==(const Selection&, const Selection&) = default;
};

}  // namespace brivel::engine
