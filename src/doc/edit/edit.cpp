// Text and block edits of a document: the primitives that typing, deleting,
// pasting and the structural commands are built from.
#include "doc/document/document.h"
#include "doc/edit/kept_anchors.h"

#include "base/try.h"
#include "doc/document/lookup.h"

#include <algorithm>

namespace brivel::doc {

namespace {

// Both paths lie in the same block list: equal but for their last index.
bool same_container(const Path& a, const Path& b) {
  if (a.size() != b.size() || a.empty()) return false;
  return std::equal(a.indices.begin(), a.indices.end() - 1, b.indices.begin());
}

using KeptAnchors = std::vector<std::pair<Path, uint64_t>>;

std::vector<uint64_t> kept_in(const KeptAnchors& kept, const Path& path) {
  std::vector<uint64_t> out;
  for (const auto& [p, off] : kept) {
    if (p == path) out.push_back(off);
  }
  return out;
}

}  // namespace


std::expected<Pos, DocError> Document::insert_text(const Pos& pos, std::string_view text, const CharProps& props) {
  Paragraph* p = TRY(para_mut(pos.story, pos.path));
  uint64_t n = TRY(p->insert_text(pos.off, text, props));
  return Pos{pos.story, pos.path, pos.off + n};
}

std::expected<Pos, DocError> Document::insert_object(const Pos& pos, InlineObject object, const CharProps& props) {
  Paragraph* p = TRY(para_mut(pos.story, pos.path));
  TRY(p->insert_object(pos.off, std::move(object), props));
  return Pos{pos.story, pos.path, pos.off + 3};
}

std::expected<Pos, DocError> Document::split_paragraph(const Pos& pos) {
  uint32_t i = pos.path.last();
  Paragraph* p = TRY(para_mut(pos.story, pos.path));
  Paragraph tail = TRY(p->split_off(pos.off));
  BlockList* list = TRY(container_mut(pos.story, pos.path));
  size_t at = std::min<size_t>(size_t{i} + 1, list->size());
  list->insert(list->begin() + static_cast<ptrdiff_t>(at), para_block(std::move(tail)));
  Path path = pos.path.empty() ? Path{i + 1} : pos.path.with_last(i + 1);
  return Pos{pos.story, std::move(path), 0};
}

std::expected<void, DocError> Document::insert_block(StoryRef story, const Path& path, Block block) {
  uint32_t i = path.last();
  BlockList* list = TRY(container_mut(story, path));
  if (i > list->size()) return std::unexpected(DocError::no_paragraph(path.to_string()));
  list->insert(list->begin() + i, make_block(std::move(block)));
  return {};
}

std::expected<Block, DocError> Document::remove_block(StoryRef story, const Path& path) {
  uint32_t i = path.last();
  BlockList* list = TRY(container_mut(story, path));
  if (i >= list->size()) return std::unexpected(DocError::no_paragraph(path.to_string()));
  Arc<Block> taken = std::move((*list)[i]);
  list->erase(list->begin() + i);
  if (list->empty() || list->back()->is_table()) list->push_back(para_block(Paragraph()));
  // Moved out when no one else holds it, copied otherwise.
  return std::move(taken.make_mut());
}

std::expected<void, DocError> Document::set_story(StoryRef story, BlockList blocks) {
  BlockList* list = story_mut(story);
  if (!list) return std::unexpected(DocError::no_story(story));
  *list = std::move(blocks);
  if (list->empty()) list->push_back(para_block(Paragraph()));
  return {};
}

std::expected<Pos, DocError> Document::delete_range(const Pos& a, const Pos& b) {
  auto [s, e] = edit::order(a, b);
  if (s.story != e.story) return std::unexpected(DocError::other("range spans stories"));
  if (s == e) return s;
  KeptAnchors kept = kept_control_anchors(*this, s, e);
  // A field cut into across paragraphs keeps its markers: the paragraphs
  // joined would otherwise leave a field start or end alone.
  for (const KeptAnchors& more :
       {kept_comment_anchors(*this, s, e), s.path == e.path ? KeptAnchors() : kept_field_anchors(*this, s, e)}) {
    if (more.empty()) continue;
    kept.insert(kept.end(), more.begin(), more.end());
    std::sort(kept.begin(), kept.end());
  }

  if (s.path == e.path) {
    Paragraph* p = TRY(para_mut(s.story, s.path));
    TRY(p->delete_except(s.off, e.off, kept_in(kept, s.path)));
    return s;
  }

  if (!same_container(s.path, e.path)) {
    std::vector<Path> paths = paths_between(s, e);
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
      if (!para(s.story, *it)) continue;
      Paragraph* p = TRY(para_mut(s.story, *it));
      uint64_t from = *it == s.path ? s.off : 0;
      uint64_t to = *it == e.path ? e.off : p->text.size();
      TRY(p->delete_except(from, to, kept_in(kept, *it)));
    }
    if (s.path.size() <= 3 && e.path.size() > 3) {
      BlockList* list = TRY(container_mut(s.story, s.path));
      const size_t from = s.path.last();
      for (size_t k = std::min<size_t>(e.path[0], list->size()); k-- > from + 1;) {
        if ((*list)[k]->is_table()) list->erase(list->begin() + static_cast<ptrdiff_t>(k));
      }
    }
    return s;
  }

  // Same block list, different blocks: merge into s's paragraph.
  const uint32_t i = s.path.last();
  const uint32_t j = e.path.last();
  struct Carried {
    InlineObject object;
    CharProps props;
  };
  std::vector<Carried> carried;
  for (const auto& [path, off] : kept) {
    if (path == s.path || path == e.path) continue;
    const Paragraph* p = para(s.story, path);
    if (!p) continue;
    auto found = p->object_at(off);
    if (!found) continue;
    const CharProps& props = off < UINT64_MAX ? p->props_at(off + 1) : *p->mark;
    carried.push_back(Carried{*found->first, props});
  }
  {
    Paragraph* head = TRY(para_mut(s.story, s.path));
    TRY(head->delete_except(s.off, head->text.size(), kept_in(kept, s.path)));
    for (Carried& c : carried) TRY(head->insert_object(head->text.size(), std::move(c.object), c.props));
  }
  Paragraph tail;
  {
    Paragraph* last = TRY(para_mut(e.story, e.path));
    TRY(last->delete_except(0, e.off, kept_in(kept, e.path)));
    tail = *last;
  }
  BlockList* list = TRY(container_mut(s.story, s.path));
  size_t end = std::min<size_t>(size_t{j} + 1, list->size());
  if (size_t{i} + 1 < end) list->erase(list->begin() + i + 1, list->begin() + static_cast<ptrdiff_t>(end));
  Paragraph* head = TRY(para_mut(s.story, s.path));
  // Deleting from the start of a paragraph removes that paragraph whole:
  // what remains is the end paragraph, with its own properties and mark.
  // A paragraph that keeps some of its text keeps its own instead.
  const bool head_whole = s.off == 0;
  ParaPropsRef tail_props = tail.props;
  CharPropsRef tail_mark = tail.mark;
  // A section break belongs to the paragraph mark it ends with: the marks
  // deleted here take theirs along, and the merged paragraph ends with the
  // last paragraph's mark, so with its section break or none.
  OptBox<SectionProps> tail_section = tail.section;
  head->append(std::move(tail));
  head->section = std::move(tail_section);
  if (head_whole) {
    head->props = std::move(tail_props);
    head->mark = std::move(tail_mark);
  } else if (head->mark->ins != tail_mark->ins || head->mark->del != tail_mark->del) {
    // The break left is the last paragraph's: whether it is a tracked
    // insertion or deletion is its own, not that of the break deleted (a
    // deleted break kept would join the paragraph to the next one).
    CharProps& mark = head->mark.make_mut();
    mark.ins = tail_mark->ins;
    mark.del = tail_mark->del;
  }
  return s;
}

}  // namespace brivel::doc
