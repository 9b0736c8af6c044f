/*
 * Formats a numbering change as debug text, appending its fields to the caller's string.
 */
#include "doc/num_change.h"

#include "doc/debug_text.h"

namespace brivel::doc {

void append_debug(std::string& out, const NumChange& change) {
  DebugStruct(out, "NumChange").field("rev", change.rev).field("original", change.original).finish();
}

}  // namespace brivel::doc
