#pragma once
// NumChange: a tracked change of a paragraph's numbering, keeping the
// numbering as it was before, as text.

#include "json/fwd.h"
#include <cstdint>
#include <string>

namespace brivel::doc {

struct NumChange {
  /// Index of the change's revision in the document's revision list.
  uint32_t rev = 0;
  /// The earlier numbering as the source document recorded it; may be empty.
  std::string original;

  friend bool operator==(const NumChange&, const NumChange&) = default;
};

void append_debug(std::string& out, const NumChange& change);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::NumChange)
