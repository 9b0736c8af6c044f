// Complex fields of the document's stories: listing them, and removing the
// markers that have no partner so that a writer can emit well-formed fields.
#include "doc/document/document.h"

#include <algorithm>

namespace brivel::doc {

std::vector<FieldRange> Document::field_ranges(StoryRef s) const {
  const BlockList* blocks = story(s);
  if (!blocks) return {};
  return fields::scan_story(s, *blocks).ranges;
}

bool Document::has_unbalanced_field_ranges() const {
  for (StoryRef s : story_refs()) {
    if (!fields::scan_story(s, *story(s)).unmatched.empty()) return true;
  }
  return false;
}

size_t Document::balance_field_ranges() {
  size_t removed = 0;
  for (StoryRef s : story_refs()) {
    std::vector<std::pair<Path, uint64_t>> lone = fields::scan_story(s, *story(s)).unmatched;
    std::sort(lone.begin(), lone.end());
    // Last first, so that the offsets still to come stay valid.
    for (auto it = lone.rbegin(); it != lone.rend(); ++it) {
      auto p = para_mut(s, it->first);
      if (!p) continue;
      if ((*p)->delete_range(it->second, it->second + OBJECT_ANCHOR.size())) ++removed;
    }
  }
  return removed;
}

}  // namespace brivel::doc
