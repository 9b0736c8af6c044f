/*
 * Appends an alignment's name by using its value as an index, which must be below 5.
 */
#include "doc/align.h"

namespace brivel::doc {

void append_debug(std::string& out, Align value) {
  constexpr std::array<std::string_view, 5> names = {"Left", "Center", "Right", "Justify", "Distribute"};
  out += names[static_cast<size_t>(value)];
}

}  // namespace brivel::doc
