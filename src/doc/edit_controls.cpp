// Which content-control anchors a range deletion keeps.
// FIXME: keeps none until the content-control queries are in.
#include "doc/document.h"

namespace brivel::doc {

std::vector<std::pair<Path, uint64_t>> kept_control_anchors(const Document& doc, const Pos& s, const Pos& e) {
  (void)doc;
  (void)s;
  (void)e;
  return {};
}

}  // namespace brivel::doc
