// Which content-control anchors a range deletion keeps: an anchor inside
// the range whose partner lies outside it, so that deleting part of a
// control never leaves half of it behind.
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/document/fields.h"
#include "doc/edit/kept_anchors.h"

#include <algorithm>
#include <optional>
#include <string>

namespace brivel::doc {

namespace {

bool is_control_marker(const InlineObject& o) {
  return o.is<InlineObject::ControlStart>() || o.is<InlineObject::ControlEnd>();
}

// The anchor at p lies inside [s, e): the whole character is in the range.
bool inside(const Pos& p, const Pos& s, const Pos& e) {
  if (p < s || p.off > UINT64_MAX - 3) return false;
  Pos after{p.story, p.path, p.off + 3};
  return !(e < after);
}

}  // namespace

// Every control of the story paired, then each anchor inside the range
// checked against the pairs.
std::vector<std::pair<Path, uint64_t>> kept_control_anchors_of_story(const Document& doc, const Pos& s, const Pos& e) {
  std::vector<std::pair<Path, uint64_t>> kept;
  const std::vector<Path> paths = doc.paths_between(s, e);
  bool any = false;
  for (const Path& path : paths) {
    const Paragraph* p = doc.para(s.story, path);
    if (p && std::any_of(p->objects.begin(), p->objects.end(), is_control_marker)) any = true;
  }
  if (!any) return kept;

  // Inline controls with one anchor inside and the other outside.
  const std::vector<ControlRange> ranges = doc.control_ranges(s.story);
  for (const ControlRange& r : ranges) {
    bool start_in = inside(r.start, s, e);
    bool end_in = inside(r.end, s, e);
    if (start_in && !end_in) kept.emplace_back(r.start.path, r.start.off);
    if (end_in && !start_in) kept.emplace_back(r.end.path, r.end.off);
  }

  // Other markers inside the range that pair with a table's block-level
  // control in their own block list.
  for (const Path& path : paths) {
    const Paragraph* p = doc.para(s.story, path);
    if (!p) continue;
    const std::vector<uint64_t> anchors = p->object_offsets();
    for (size_t n = 0; n < anchors.size() && n < p->objects.size(); ++n) {
      if (!is_control_marker(p->objects[n])) continue;
      Pos at{s.story, path, anchors[n]};
      if (!inside(at, s, e)) continue;
      bool in_range = std::any_of(ranges.begin(), ranges.end(),
                                  [&](const ControlRange& r) { return r.start == at || r.end == at; });
      if (in_range) continue;
      const BlockList* list = doc.container(s.story, path);
      if (!list) continue;
      const std::vector<ControlEvent> events = control::control_events(*list);
      const control::Pairing pairing = control::pair_events(events);
      const size_t block = path.last();
      for (const control::ControlPair& pair : pairing.pairs) {
        const ControlEvent& open = events[pair.open];
        const ControlEvent& close = events[pair.close];
        const auto* start = open.as<ControlEvent::InlineStart>();
        const auto* end = close.as<ControlEvent::Close>();
        bool mine_start = start && start->block == block && start->off == anchors[n];
        bool mine_end = end && end->off && end->block == block && *end->off == anchors[n];
        if ((mine_start && !end->off) || (mine_end && open.is<ControlEvent::BlockOpen>())) {
          kept.emplace_back(path, anchors[n]);
        }
      }
    }
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

// A range inside one paragraph: its markers pair among themselves as they
// do in the whole list (pairs nest), so only those left over can have a
// partner outside. The closes left over pair, from the first, with the
// opens still unclosed where the range starts; the opens left over, from
// the last, with the closes after the range that nothing there opens.
// Both counts come from walks that step over checked chunks, so deleting
// inside a control costs about the distance to its anchors rather than a
// pairing of the whole story.
namespace {

std::optional<std::vector<std::pair<Path, uint64_t>>> kept_control_anchors_in_para(const Document& doc, const Pos& s,
                                                                                  const Pos& e) {
  std::vector<std::pair<Path, uint64_t>> kept;
  const Paragraph* p = doc.para(s.story, s.path);
  if (!p || std::none_of(p->objects.begin(), p->objects.end(), is_control_marker)) return kept;
  // Lists below the deepest level paired keep nothing; left to the
  // general rule.
  if (s.path.empty() || (s.path.size() - 1) / 3 > control::MAX_LEVEL) return std::nullopt;
  const BlockList* list = doc.container(s.story, s.path);
  if (!list || s.path.last() >= list->size()) return std::nullopt;
  const std::vector<uint64_t> anchors = p->object_offsets();
  const size_t n = std::min(anchors.size(), p->objects.size());
  size_t first = 0;
  while (first < n && anchors[first] < s.off) ++first;
  size_t past = first;
  std::vector<uint64_t> open;
  std::vector<uint64_t> closes;
  for (; past < n && inside(Pos{s.story, s.path, anchors[past]}, s, e); ++past) {
    const InlineObject& o = p->objects[past];
    if (o.is<InlineObject::ControlStart>()) {
      open.push_back(anchors[past]);
    } else if (o.is<InlineObject::ControlEnd>()) {
      if (open.empty()) {
        closes.push_back(anchors[past]);
      } else {
        open.pop_back();
      }
    }
  }
  if (open.empty() && closes.empty()) return kept;
  const size_t block = s.path.last();
  if (!closes.empty()) {
    const size_t unclosed = control::opens_at(*list, {block, first});
    for (size_t k = 0; k < closes.size() && k < unclosed; ++k) kept.emplace_back(s.path, closes[k]);
  }
  if (!open.empty()) {
    const size_t unmatched = control::closes_from(*list, {block, past});
    for (size_t k = open.size() - std::min(open.size(), unmatched); k < open.size(); ++k) {
      kept.emplace_back(s.path, open[k]);
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

std::vector<std::pair<Path, uint64_t>> kept_control_anchors(const Document& doc, const Pos& s, const Pos& e) {
  if (s.story == e.story && s.path == e.path) {
    if (auto kept = kept_control_anchors_in_para(doc, s, e)) return std::move(*kept);
  }
  return kept_control_anchors_of_story(doc, s, e);
}

// A comment's start and end each stand once in the story, and so do a
// bookmark's: one whose partner is not among the anchors inside the range
// has it outside.
std::vector<std::pair<Path, uint64_t>> kept_comment_anchors(const Document& doc, const Pos& s, const Pos& e,
                                                            bool live_only) {
  struct Seen {
    Path path;
    uint64_t off = 0;
    std::string key;
    bool start = false;
  };
  std::vector<Seen> seen;
  if (s.story != e.story) return {};
  for (const Path& path : doc.paths_between(s, e)) {
    const Paragraph* p = doc.para(s.story, path);
    if (!p || p->objects.empty()) continue;
    const std::vector<uint64_t> anchors = p->object_offsets();
    for (size_t n = 0; n < anchors.size() && n < p->objects.size(); ++n) {
      const InlineObject& o = p->objects[n];
      std::string key;
      bool start = false;
      if (const auto* c = o.as<InlineObject::CommentStart>()) {
        key = "c" + std::to_string(c->id);
        start = true;
      } else if (const auto* c = o.as<InlineObject::CommentEnd>()) {
        key = "c" + std::to_string(c->id);
      } else if (const auto* b = o.as<InlineObject::BookmarkStart>()) {
        key = "b" + b->name;
        start = true;
      } else if (const auto* b = o.as<InlineObject::BookmarkEnd>()) {
        key = "b" + b->name;
      } else {
        continue;
      }
      if (!inside(Pos{s.story, path, anchors[n]}, s, e)) continue;
      if (live_only && p->props_at(anchors[n] + 3).del) continue;
      seen.push_back(Seen{path, anchors[n], std::move(key), start});
    }
  }
  std::vector<std::pair<Path, uint64_t>> kept;
  for (const Seen& a : seen) {
    const bool paired =
        std::any_of(seen.begin(), seen.end(), [&](const Seen& b) { return b.key == a.key && b.start != a.start; });
    if (!paired) kept.emplace_back(a.path, a.off);
  }
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

std::vector<std::pair<Path, uint64_t>> kept_field_anchors(const Document& doc, const Pos& s, const Pos& e) {
  if (s.story != e.story) return {};
  const auto is_field_marker = [](const InlineObject& o) {
    return o.is<InlineObject::FieldStart>() || o.is<InlineObject::FieldEnd>();
  };
  bool any = false;
  for (const Path& path : doc.paths_between(s, e)) {
    const Paragraph* p = doc.para(s.story, path);
    if (p && std::any_of(p->objects.begin(), p->objects.end(), is_field_marker)) {
      any = true;
      break;
    }
  }
  if (!any) return {};
  std::vector<std::pair<Path, uint64_t>> kept;
  for (const FieldRange& r : doc.field_ranges(s.story)) {
    const bool start_in = inside(r.start, s, e);
    const bool end_in = inside(r.end, s, e);
    if (start_in && !end_in) kept.emplace_back(r.start.path, r.start.off);
    if (end_in && !start_in) kept.emplace_back(r.end.path, r.end.off);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace brivel::doc
