#pragma once
// The equation kind of inline objects: an equation tree with its text in the
// linear format and a display flag. Nothing checks that the text matches the
// tree.

#include "doc/math/math.h"

#include <string>

namespace brivel::doc::obj {

struct Equation {
  /// The equation in the linear format; its plain text.
  std::string linear;
  /// True for an equation in a paragraph of its own, false inline in text.
  bool display = false;
  /// The tree; with no nodes the equation is given by `linear` alone.
  Math math;

  friend bool operator==(const Equation&, const Equation&) = default;
};

}  // namespace brivel::doc::obj
