// Document-wide walks over inline objects: changing selected objects,
// reading order through text boxes, shape ids and reachable stories.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <set>

namespace brivel::doc {

// Opens a text box for a walk, or refuses and leaves the budget unchanged: when the box is already
// open (it shows itself, directly or through others), or when a depth or nesting limit is reached.
// After true, the box stays on `stack` until the caller pops it, as walk_objects does.
bool BoxBudget::enter(uint32_t id) {
  for (uint32_t open : stack) {
    if (open == id) return false;
  }
  if (stack.size() >= MAX_OPEN) return false;
  // The nested allowance belongs to one outermost box. If box A shows B and then C, `nested` goes
  // 0, 1, 2, as popping B does not lower it; the next box entered with an empty stack starts again
  // at 0.
  if (stack.empty()) {
    nested = 0;
  } else {
    if (nested >= MAX_NESTED) return false;
    ++nested;
  }
  ++total;
  stack.push_back(id);
  return true;
}

namespace {

bool any_selected(const Paragraph& p, const std::function<bool(const InlineObject&)>& select) {
  for (const InlineObject& o : p.objects) {
    if (select(o)) return true;
  }
  return false;
}

// Looks through each block read-only first, so that blocks without a selected object stay shared.
// `select` is asked several times about the same object and must give the same answer until that
// object is changed.
void change_selected(BlockList& blocks, const std::function<bool(const InlineObject&)>& select,
                     const std::function<void(InlineObject&)>& change) {
  for (Arc<Block>& block : blocks) {
    bool hit = false;
    edit::each_para(*block, 0, [&](const Paragraph& p) { hit = hit || any_selected(p, select); });
    if (!hit) continue;
    edit::each_para_mut(block.make_mut(), 0, [&](Paragraph& p) {
      // A block such as a table can hold many paragraphs; those without a selected object keep
      // their `rev`.
      if (!any_selected(p, select)) return;
      for (InlineObject& o : p.objects) {
        if (select(o)) change(o);
      }
      p.rev = para::next_rev();
    });
  }
}

}  // namespace

void Document::objects_mut(const std::function<bool(const InlineObject&)>& select,
                           const std::function<void(InlineObject&)>& change) {
  change_selected(body, select, change);
  for (auto& [id, part] : parts.mut()) change_selected(part.blocks, select, change);
}

// Visits an object before the contents of its boxes. A false from `visit` skips the boxes of that
// object but does not end the walk. A box shown by two objects is walked twice, since the budget
// refuses only boxes that are still open.
void Document::walk_objects(const Block& block, const std::function<bool(const Paragraph&, size_t)>& visit,
                            BoxBudget& budget) const {
  edit::each_para(block, 0, [&](const Paragraph& p) {
    for (size_t j = 0; j < p.objects.size(); ++j) {
      if (!visit(p, j)) continue;
      for (uint32_t box : p.objects[j].text_boxes()) {
        auto part = parts.find(box);
        if (part == parts.end() || part->second.kind != PartKind::TextBox) continue;
        if (!budget.enter(box)) continue;
        for (const Arc<Block>& inner : part->second.blocks) walk_objects(*inner, visit, budget);
        budget.stack.pop_back();
      }
    }
  });
}

// The index given to `visit` is that of the body block, also for objects found inside text boxes
// shown from that block.
void Document::objects_in_reading_order_by_block(
    const std::function<bool(size_t, const Paragraph&, size_t)>& visit) const {
  BoxBudget budget;
  for (size_t b = 0; b < body.size(); ++b) {
    // Most blocks are paragraphs without objects: passed over without the
    // general walk, which a long document would otherwise pay for block by
    // block whenever notes are numbered.
    if (const Paragraph* p = body[b]->para(); p != nullptr && p->objects.empty()) continue;
    walk_objects(*body[b], [&](const Paragraph& p, size_t j) { return visit(b, p, j); }, budget);
  }
}

// One above the highest id found in the body and all parts: 7 gives 8, and no shapes at all gives
// 1. The id is not reserved, so a second call gives the same one until a shape carrying it is in
// the document.
std::expected<uint32_t, DocError> Document::next_shape_id() const {
  uint32_t highest = 0;
  auto note = [&](const InlineObject& o) {
    if (const auto* shape = o.as<InlineObject::Shape>()) highest = std::max(highest, shape->extra.id);
  };
  auto scan = [&](const BlockList& blocks) {
    for (const Arc<Block>& block : blocks) {
      edit::each_para(*block, 0, [&](const Paragraph& p) {
        for (const InlineObject& o : p.objects) {
          note(o);
          if (const auto* group = o.as<InlineObject::Group>()) {
            for (const GroupChild& child : group->children) note(*child.obj);
          }
        }
      });
    }
  };
  scan(body);
  for (const auto& [id, part] : parts) scan(part.blocks);
  // Nothing lies above the largest id, and handing it out again would give
  // two shapes the same id.
  if (highest == UINT32_MAX) return std::unexpected(DocError::other("no shape id is left"));
  return highest + 1;
}

// `out` is both result and queue: stories found are appended and later searched themselves, which
// is why the loop goes by index and reads the size anew. With counted_stories, a body naming note
// 5 whose text shows box 9 gives body, 5, 9. Stories in `from` stay in front as given.
std::vector<StoryRef> Document::reachable(const std::vector<StoryRef>& from, const Follow& follow) const {
  std::vector<StoryRef> out = from;
  std::set<StoryRef> seen(from.begin(), from.end());
  for (size_t k = 0; k < out.size(); ++k) {
    const BlockList* blocks = story(out[k]);
    if (!blocks) continue;
    std::vector<std::pair<uint32_t, std::vector<PartKind>>> candidates;
    // Runs after every change: a long story is walked through the blocks
    // that can hold objects only, the rest of its checked chunks skipped.
    const size_t n = blocks->size();
    for (size_t i = blocks->next_with_objects(0); i < n; i = blocks->next_with_objects(i + 1)) {
      edit::each_para(*(*blocks)[i], 0, [&](const Paragraph& p) {
        for (const InlineObject& o : p.objects) {
          for (auto& c : follow(o)) candidates.push_back(std::move(c));
        }
      });
    }
    for (const auto& [id, kinds] : candidates) {
      auto part = parts.find(id);
      if (part == parts.end()) continue;
      // `follow` names the kinds it accepts for an id; a part of another kind under that id is
      // passed over.
      if (std::find(kinds.begin(), kinds.end(), part->second.kind) == kinds.end()) continue;
      if (seen.insert(StoryRef::part(id)).second) out.push_back(StoryRef::part(id));
    }
  }
  return out;
}

// The body with the notes and text boxes reached from it, directly or through one another. A note
// reference is followed to either kind of note, whatever kind the reference itself states.
std::vector<StoryRef> Document::counted_stories() const {
  return reachable({StoryRef::body()}, [](const InlineObject& o) {
    std::vector<std::pair<uint32_t, std::vector<PartKind>>> out;
    if (const auto* note = o.as<InlineObject::NoteRef>()) {
      out.push_back({note->id, {PartKind::Footnote, PartKind::Endnote}});
    } else if (o.is<InlineObject::Shape>() || o.is<InlineObject::Group>()) {
      for (uint32_t box : o.text_boxes()) out.push_back({box, {PartKind::TextBox}});
    }
    return out;
  });
}

}  // namespace brivel::doc
