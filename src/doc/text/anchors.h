#pragma once
// How many of a paragraph's inline objects are anchored in its text. A
// paragraph read from a file may hold more objects than U+FFFC anchors;
// the objects past the last anchor have no place in the text, so walks
// that pair content-control markers by position pass over them.

#include "doc/text/paragraph.h"

#include <cstddef>
#include <string_view>

namespace brivel::doc {

inline size_t anchored_objects(const Paragraph& p) {
  if (p.objects.empty()) return 0;
  const std::string_view t(p.text);
  size_t n = 0;
  for (size_t at = t.find(OBJECT_ANCHOR); at != std::string_view::npos && n < p.objects.size();
       at = t.find(OBJECT_ANCHOR, at + OBJECT_ANCHOR.size())) {
    ++n;
  }
  return n;
}

}  // namespace brivel::doc
