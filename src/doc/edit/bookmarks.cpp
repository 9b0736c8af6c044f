// Bookmarks of the body and the editing-permission ranges of every story.
#include "doc/document/document.h"

#include "base/ascii.h"

namespace brivel::doc {
namespace {

// Calls visit(object, anchor offset) for each anchor that has an object.
template <typename F>
void each_anchored(const Paragraph& p, F&& visit) {
  std::vector<uint64_t> anchors = p.object_offsets();
  // An anchor without an object, or an object without an anchor, is skipped, so the two lists may
  // differ in length.
  for (size_t n = 0; n < anchors.size() && n < p.objects.size(); ++n) visit(p.objects[n], anchors[n]);
}

}  // namespace

bool PermRange::everyone() const {
  return ascii::iequals(group, "everyone");
}

// Gives one entry per start marker, duplicate names included, at the marker's own anchor rather
// than past it.
std::vector<std::pair<std::string, Pos>> Document::bookmarks() const {
  std::vector<std::pair<std::string, Pos>> out;
  for (const Path& path : para_paths(StoryRef::body())) {
    each_anchored(*para(StoryRef::body(), path), [&](const InlineObject& o, uint64_t off) {
      if (const auto* start = o.as<InlineObject::BookmarkStart>())
        out.emplace_back(start->name, Pos{StoryRef::body(), path, off});
    });
  }
  return out;
}

std::vector<PermRange> Document::perm_ranges() const {
  std::vector<PermRange> out;
  for (StoryRef s : story_refs()) {
    // Indexes into `out` of the ranges still open, the latest last.
    std::vector<size_t> open;
    for (const Path& path : para_paths(s)) {
      each_anchored(*para(s, path), [&](const InlineObject& o, uint64_t off) {
        if (const auto* start = o.as<InlineObject::PermStart>()) {
          // The range excludes both markers: with a 3-byte anchor, a start at 4 and an end at 10
          // give 7 to 10.
          Pos after{s, path, off + OBJECT_ANCHOR.size()};
          out.push_back(PermRange{start->id, start->group, start->editor, after, after});
          // An index stays valid when `out` grows; a pointer might not.
          open.push_back(out.size() - 1);
        } else if (const auto* end = o.as<InlineObject::PermEnd>()) {
          // Searching from the latest makes nested ranges with the same id close innermost first;
          // an end matching no open range is ignored.
          for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (out[*it].id != end->id) continue;
            out[*it].end = Pos{s, path, off};
            // Converts the reverse iterator to a forward one for the same element; the erase
            // invalidates `it`, so the loop must stop here.
            open.erase(std::next(it).base());
            break;
          }
        }
      });
    }
    // Ranges never closed run to the end of their own story.
    if (open.empty()) continue;
    Pos story_end = end_of(s);
    for (size_t k : open) out[k].end = story_end;
  }
  return out;
}

}  // namespace brivel::doc
