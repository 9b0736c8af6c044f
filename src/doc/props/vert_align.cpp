/*
 * Gives VertAlign its debug and JSON names.
 */
#include "doc/props/vert_align.h"

#include "json/codec.h"

namespace brivel::doc {

void append_debug(std::string& out, VertAlign value) {
  constexpr std::array<std::string_view, 3> names = {"Baseline", "Superscript", "Subscript"};
  // The value is the index, so 2 appends "Subscript".
  out += names[static_cast<size_t>(value)];
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::VertAlign, brivel::doc::VERT_ALIGN_NAMES, "enum VertAlign")
