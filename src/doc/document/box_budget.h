#pragma once
// BoxBudget: the nesting guard of a walk that enters shapes' text boxes
// where the shapes stand.
//
// A text box may hold a shape whose box holds another shape, and so on,
// possibly in a circle. A walk keeps one budget from its start to its end;
// before walking a box it asks enter(), and after walking it takes the id
// off `stack` again, so the stack is always the chain of boxes from the
// outermost to the current one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brivel::doc {

struct BoxBudget {
  /// Boxes open at once, at most.
  static constexpr size_t MAX_OPEN = 4;
  /// Boxes entered inside one outermost box (at any depth), at most.
  static constexpr size_t MAX_NESTED = 64;

  /// The boxes being walked, the innermost last.
  std::vector<uint32_t> stack;
  /// Boxes entered while another was open, since the last outermost entry.
  size_t nested = 0;
  /// Every entry accepted.
  size_t total = 0;

  /// Whether the box may be walked now; on yes its id is pushed on the
  /// stack. A box already open, a fifth open box and a 65th box inside one
  /// outermost box are refused, and a refusal changes nothing.
  bool enter(uint32_t id);
};

}  // namespace brivel::doc
