/*
 * Writes tab stops as debug text, with alignment and leader names looked up by enumerator value.
 */
#include "doc/tab_stop.h"

#include "doc/debug_text.h"

namespace brivel::doc {

void append_debug(std::string& out, TabAlign value) {
  constexpr std::array<std::string_view, 6> names = {"Left", "Center", "Right", "Decimal", "Bar", "Clear"};
  // The names must follow the declaration order of TabAlign; a value of 6 or more would index past
  // the array.
  out += names[static_cast<size_t>(value)];
}

void append_debug(std::string& out, TabLeader value) {
  constexpr std::array<std::string_view, 5> names = {"None", "Dot", "Hyphen", "Underscore", "MiddleDot"};
  out += names[static_cast<size_t>(value)];
}

void append_debug(std::string& out, const TabStop& stop) {
  DebugStruct(out, "TabStop").field("pos", stop.pos).field("align", stop.align).field("leader", stop.leader).finish();
}

}  // namespace brivel::doc
