// The document's content-control queries and the removal of unpaired
// markers.
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace brivel::doc {
namespace {

const InlineObject* object_at(const Paragraph& p, uint64_t off) {
  auto found = p.object_at(off);
  return found ? found->first : nullptr;
}

bool holds_markers(const Paragraph& p) {
  return std::any_of(p.objects.begin(), p.objects.end(), [](const InlineObject& o) {
    return o.is<InlineObject::ControlStart>() || o.is<InlineObject::ControlEnd>();
  });
}

// The anchor at `off` is that of a controlStart whose control is block-level.
bool block_start_at(const Paragraph& p, uint64_t off) {
  const InlineObject* o = object_at(p, off);
  const auto* s = o ? o->as<InlineObject::ControlStart>() : nullptr;
  return s && s->control->block;
}

bool end_at(const Paragraph& p, uint64_t off) {
  const InlineObject* o = object_at(p, off);
  return o && o->is<InlineObject::ControlEnd>();
}

// Appends the characters of text[from, to), anchors replaced by the plain
// text of their objects.
void append_portion(const Paragraph& p, uint64_t from, uint64_t to, std::string& out) {
  std::string_view text(p.text);
  uint64_t k = from;
  while (k < to) {
    size_t anchor = text.substr(0, static_cast<size_t>(to)).find(OBJECT_ANCHOR, static_cast<size_t>(k));
    if (anchor == std::string_view::npos) {
      out.append(text.substr(static_cast<size_t>(k), static_cast<size_t>(to - k)));
      return;
    }
    out.append(text.substr(static_cast<size_t>(k), anchor - static_cast<size_t>(k)));
    if (const InlineObject* o = object_at(p, anchor)) out.append(o->plain_text());
    k = anchor + OBJECT_ANCHOR.size();
  }
}

}  // namespace

std::vector<ControlRange> Document::control_ranges(StoryRef story) const {
  std::vector<ControlRange> out;
  const BlockList* blocks = this->story(story);
  if (!blocks) return out;
  Path prefix;
  control::scan(story, *blocks, prefix, 0, out);
  return out;
}

bool Document::story_has_controls(StoryRef story) const {
  // With no controlStart object alive anywhere, no story can hold one: the
  // common case (a document without content controls) needs no walk.
  if (obj::live_control_starts() == 0) return false;
  const BlockList* blocks = this->story(story);
  if (!blocks) return false;
  bool found = false;
  for (const Arc<Block>& b : *blocks) {
    edit::each_para(*b, 0, [&](const Paragraph& p) {
      if (!found) {
        found = std::any_of(p.objects.begin(), p.objects.end(),
                            [](const InlineObject& o) { return o.is<InlineObject::ControlStart>(); });
      }
    });
    if (found) return true;
  }
  return false;
}

std::optional<ControlRange> Document::control_at(const Pos& pos) const {
  const Paragraph* p = para_at(pos);
  if (!p) return std::nullopt;
  // A story without any controlStart has no ranges; its own paragraph
  // settles that cheaply before the story is searched.
  if (!holds_markers(*p) && !story_has_controls(pos.story)) return std::nullopt;
  std::optional<ControlRange> best;
  for (ControlRange& r : control_ranges(pos.story)) {
    if (!r.contains(pos)) continue;
    if (!best || best->start <= r.start) best = std::move(r);
  }
  return best;
}

Pos Document::typing_pos(const Pos& pos) const {
  const Paragraph* p = para_at(pos);
  if (!p) return pos;
  uint64_t o = pos.off;

  // At the start of a paragraph that begins with block-level starts (the
  // caret on or among them): past all of them.
  if (o % 3 == 0 && block_start_at(*p, o)) {
    bool leading = true;
    for (uint64_t k = 0; k < o; k += 3) {
      if (!block_start_at(*p, k)) {
        leading = false;
        break;
      }
    }
    if (leading) {
      while (block_start_at(*p, o)) o += 3;
      return Pos{pos.story, pos.path, o};
    }
  }

  // At the end of a paragraph that ends with the ends of block-level
  // ranges: before all of them.
  if (o == p->text.size() && o >= 3 && end_at(*p, o - 3)) {
    std::vector<ControlRange> ranges = control_ranges(pos.story);
    while (o >= 3 && end_at(*p, o - 3)) {
      bool ends_block_range = std::any_of(ranges.begin(), ranges.end(), [&](const ControlRange& r) {
        return r.end.path == pos.path && r.end.off == o - 3 && r.control.block;
      });
      if (!ends_block_range) break;
      o -= 3;
    }
    return Pos{pos.story, pos.path, o};
  }
  return pos;
}

ContentControl* Document::control_mut(const Pos& pos) {
  auto p = para_mut(pos.story, pos.path);
  if (!p) return nullptr;
  Paragraph& para = **p;
  // The caller is about to change the control, which is part of the
  // paragraph's content.
  para.rev = para::next_rev();
  auto found = para.object_at_mut(pos.off);
  if (!found) return nullptr;
  auto* s = found->first->as<InlineObject::ControlStart>();
  return s ? s->control.get() : nullptr;
}

std::string Document::control_text(const ControlRange& range) const {
  const Pos from = range.content_start();
  const Pos& to = range.end;
  std::string out;
  for (const Path& path : paths_between(from, to)) {
    const Paragraph* p = para(range.start.story, path);
    if (!p) continue;
    uint64_t a = path == from.path ? from.off : 0;
    uint64_t b = path == to.path ? to.off : p->text.size();
    if (!out.empty()) out += '\n';
    if (a < b && b <= p->text.size() && p->is_boundary(a) && p->is_boundary(b)) append_portion(*p, a, b, out);
  }
  return out;
}

size_t Document::remove_orphans(StoryRef story, std::vector<control::InlineOrphan> inline_orphans,
                                std::vector<control::BlockOrphan> block_orphans) {
  size_t removed = 0;

  // From the last marker to the first, so that the offsets of those still
  // to go stay valid.
  std::sort(inline_orphans.begin(), inline_orphans.end(),
            [](const auto& a, const auto& b) { return std::tie(a.path, a.off) < std::tie(b.path, b.off); });
  for (auto it = inline_orphans.rbegin(); it != inline_orphans.rend(); ++it) {
    auto p = para_mut(story, it->path);
    if (!p) continue;
    if (it->off > std::numeric_limits<uint64_t>::max() - 3) continue;
    if ((*p)->delete_range(it->off, it->off + 3)) ++removed;
  }

  // Within one table the open entries go from the highest index down, so
  // that the indexes of those still to go stay valid.
  std::stable_sort(block_orphans.begin(), block_orphans.end(), [](const auto& a, const auto& b) {
    if (a.path != b.path) return a.path < b.path;
    return a.index > b.index;
  });
  for (const control::BlockOrphan& o : block_orphans) {
    auto t = table_mut(story, o.path);
    if (!t) continue;
    ControlWrap& wrap = (*t)->controls;
    if (o.opens) {
      if (o.index < wrap.open.size()) {
        wrap.open.erase(wrap.open.begin() + static_cast<ptrdiff_t>(o.index));
        ++removed;
      }
    } else if (wrap.close > 0) {
      --wrap.close;
      ++removed;
    }
  }
  return removed;
}

}  // namespace brivel::doc
