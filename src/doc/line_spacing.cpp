/*
 * Writes a spacing as its rule's name with the value in parentheses; the names stand in the rule's
 * numeric order.
 */
#include "doc/line_spacing.h"

#include "doc/debug_text.h"

namespace brivel::doc {

void append_debug(std::string& out, const LineSpacing& spacing) {
  constexpr std::array<std::string_view, 3> names = {"Multiple", "AtLeast", "Exactly"};
  out += names[static_cast<size_t>(spacing.rule)];
  out += '(';
  append_debug(out, spacing.value);
  out += ')';
}

}  // namespace brivel::doc
