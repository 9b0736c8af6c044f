// Text boxes: collecting the boxes a piece of content needs, linked chains,
// the sizes and anchors of the objects that show boxes, and removing boxes
// that nothing shows any more.
#include "doc/document/document.h"

#include "doc/document/lookup.h"

#include <algorithm>
#include <set>

namespace brivel::doc {

namespace {

/// The longest chain of linked boxes that is followed.
constexpr size_t MAX_CHAIN = 256;

// False for an id without a part as well as for a part of another kind, so after true
// `parts.at(id)` cannot throw.
bool is_text_box(const Document& doc, uint32_t id) {
  auto it = doc.parts.find(id);
  return it != doc.parts.end() && it->second.kind == PartKind::TextBox;
}

// Appends ids unchecked and with repeats; collect_boxes sorts out both.
void push_refs(const Block& block, std::vector<uint32_t>& work) {
  edit::each_para(block, 0, [&](const Paragraph& p) {
    for (const InlineObject& o : p.objects) {
      for (uint32_t id : o.text_boxes()) work.push_back(id);
    }
  });
}

// Follows the references in `work` depth first; every box is copied once,
// which also ends a path that comes back to a box already taken.
std::map<uint32_t, Part> collect_boxes(const Document& doc, std::vector<uint32_t> work) {
  std::map<uint32_t, Part> out;
  while (!work.empty()) {
    uint32_t id = work.back();
    work.pop_back();
    // If box 3 shows 5 and 5 shows 3, the second 3 is dropped here and the result holds 3 and 5.
    // The work list stands in for recursion, so deep nesting does not use up the call stack.
    if (out.contains(id) || !is_text_box(doc, id)) continue;
    const Part& part = doc.parts.at(id);
    for (const Arc<Block>& b : part.blocks) push_refs(*b, work);
    out.emplace(id, part);
  }
  return out;
}

}  // namespace

// Copies of the boxes the blocks show, and of the boxes inside those, under their ids in this
// document. References to missing boxes are left out.
std::map<uint32_t, Part> Document::text_box_parts(const BlockList& blocks) const {
  std::vector<uint32_t> work;
  for (const Arc<Block>& b : blocks) push_refs(*b, work);
  return collect_boxes(*this, std::move(work));
}

std::map<uint32_t, Part> Document::text_box_parts(std::span<const Block> blocks) const {
  std::vector<uint32_t> work;
  for (const Block& b : blocks) push_refs(b, work);
  return collect_boxes(*this, std::move(work));
}

// Gives chains of at least two boxes, each from its first box on. A box outside any chain appears
// in none of them.
std::vector<std::vector<uint32_t>> Document::text_box_chains() const {
  // From a box to the box linking to it; of several, the lowest id wins.
  std::map<uint32_t, uint32_t> linked_from;
  for (const auto& [id, part] : parts) {
    if (part.kind != PartKind::TextBox || !part.body.next) continue;
    uint32_t x = *part.body.next;
    // `emplace` keeps the entry already there, so each box has one predecessor at most. If 2 and 4
    // both link to 7, the chain is 2, 7 and the link from 4 counts for nothing.
    if (x != id && is_text_box(*this, x)) linked_from.emplace(x, id);
  }
  auto links_to = [&](uint32_t from, uint32_t to) {
    auto it = linked_from.find(to);
    return it != linked_from.end() && it->second == from;
  };

  std::vector<std::vector<uint32_t>> chains;
  for (const auto& [id, part] : parts) {
    // Only a box that nothing links to can start a chain, so boxes linked in a ring give none.
    if (part.kind != PartKind::TextBox || linked_from.contains(id)) continue;
    if (!part.body.next || !links_to(id, *part.body.next)) continue;
    std::vector<uint32_t> chain{id};
    // The limit counts the first box too. Boxes past it are in no chain, as each still has a
    // predecessor and cannot start one.
    while (chain.size() < MAX_CHAIN) {
      uint32_t c = chain.back();
      const std::optional<uint32_t>& next = parts.at(c).body.next;
      if (!next || !links_to(c, *next) || std::ranges::find(chain, *next) != chain.end()) break;
      chain.push_back(*next);
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

// Works out all chains on each call, so a caller asking about many boxes does better with
// text_box_chains.
std::optional<std::vector<uint32_t>> Document::text_box_chain(uint32_t id) const {
  for (std::vector<uint32_t>& chain : text_box_chains()) {
    if (std::ranges::find(chain, id) != chain.end()) return std::move(chain);
  }
  return std::nullopt;
}

// Ids that no shape shows are absent from the result. When several shapes show one box, the first
// found gives the size, with the body searched before the parts.
std::map<uint32_t, BoxSize> Document::text_box_sizes(const std::set<uint32_t>& ids) const {
  std::map<uint32_t, BoxSize> out;
  auto record = [&](const InlineObject::Shape& shape, float w, float h) {
    if (shape.story && ids.contains(*shape.story)) out.emplace(*shape.story, BoxSize{w, h});
  };
  auto visit = [&](const Paragraph& p) {
    for (const InlineObject& o : p.objects) {
      if (auto* shape = o.as<InlineObject::Shape>()) {
        record(*shape, shape->w, shape->h);
      } else if (auto* group = o.as<InlineObject::Group>()) {
        // A group member's size comes from the rectangle it gets in the group at the group's
        // present size, not from its own `w` and `h`. Only sizes are read, so the origin can be 0,
        // 0.
        for (const auto& [rect, member] : o.group_rects(0, 0, group->w, group->h)) {
          if (auto* shape = member->as<InlineObject::Shape>()) record(*shape, rect.w, rect.h);
        }
      }
    }
  };
  for (const Arc<Block>& b : body) edit::each_para(*b, 0, visit);
  for (const auto& [id, part] : parts) {
    for (const Arc<Block>& b : part.blocks) edit::each_para(*b, 0, visit);
  }
  return out;
}

// The position just after the first object that shows the box, or nothing when no object does.
std::optional<Pos> Document::text_box_anchor(uint32_t id) const {
  for (StoryRef story : story_refs()) {
    // A box's own text is passed over, so a box that shows itself is not anchored inside itself.
    if (!story.is_body() && story.id == id) continue;
    for (const Path& path : para_paths(story)) {
      const Paragraph* p = para(story, path);
      if (!p) continue;
      for (uint64_t off : p->object_offsets()) {
        auto found = p->object_at(off);
        if (!found) continue;
        std::vector<uint32_t> boxes = found->first->text_boxes();
        if (std::ranges::find(boxes, id) != boxes.end()) return Pos{story, path, off + OBJECT_ANCHOR.size()};
      }
    }
  }
  return std::nullopt;
}

size_t Document::prune_text_boxes() {
  // Runs after every changing command: a document without text boxes costs
  // one pass over the parts.
  if (std::ranges::none_of(parts, [](const auto& entry) { return entry.second.kind == PartKind::TextBox; }))
    return 0;
  // The search starts from the body and every part that is not a text box, whether or not anything
  // refers to that part. Boxes that show only each other are not reached and go.
  std::vector<StoryRef> from{StoryRef::body()};
  for (const auto& [id, part] : parts) {
    if (part.kind != PartKind::TextBox) from.push_back(StoryRef::part(id));
  }
  const std::vector<StoryRef> found = reachable(from, [](const InlineObject& o) {
    std::vector<std::pair<uint32_t, std::vector<PartKind>>> out;
    for (uint32_t id : o.text_boxes()) out.push_back({id, {PartKind::TextBox}});
    return out;
  });
  const std::set<StoryRef> kept(found.begin(), found.end());
  const size_t removed = parts.erase_if([&](const auto& entry) {
    return entry.second.kind == PartKind::TextBox && !kept.contains(StoryRef::part(entry.first));
  });
  if (removed > 0) {
    for (auto& [id, part] : parts.mut()) {
      // Clears links to boxes that are gone without joining up the rest: with 2 linked to 3 and 3
      // to 4, removing 3 leaves 2 without a next box, and 4 is not linked to it.
      if (part.body.next && !parts.contains(*part.body.next)) part.body.next.reset();
    }
  }
  return removed;
}

}  // namespace brivel::doc
