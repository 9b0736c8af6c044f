/*
 * Gives Align its debug and JSON names; both lists follow declaration order, so a new value must
 * join each.
 */
#include "doc/props/align.h"

#include "json/codec.h"

namespace brivel::doc {

void append_debug(std::string& out, Align value) {
  constexpr std::array<std::string_view, 5> names = {"Left", "Center", "Right", "Justify", "Distribute"};
  out += names[static_cast<size_t>(value)];
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::Align, brivel::doc::ALIGN_NAMES, "enum Align")
