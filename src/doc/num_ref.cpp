/*
 * Appends a numbering reference to a string as debug text, number before level.
 */
#include "doc/num_ref.h"

#include "doc/debug_text.h"

namespace brivel::doc {

void append_debug(std::string& out, const NumRef& ref) {
  DebugStruct(out, "NumRef").field("num", ref.num).field("level", ref.level).finish();
}

}  // namespace brivel::doc
