// Formatting over ranges and restyling throughout a document.
#include "doc/document/document.h"

#include "base/try.h"
#include "doc/document/lookup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace brivel::doc {

namespace {

// The records one change makes over a range. A long range meets the same
// few records again and again (every run of a format shares one), so each
// result is remembered by the record it came from, in a small table indexed
// by the record's address, and equal results share one record (a pool of the
// last few): formatting a whole document then makes a handful of records
// instead of one per run. The change must depend on the record alone.
template <typename T>
class Remapper {
 public:
  explicit Remapper(const std::function<void(T&)>& change) : m_change(change) {}

  PropsRef<T> operator()(const PropsRef<T>& old) {
    Slot& slot = m_slots[(reinterpret_cast<uintptr_t>(old.get()) >> 4) % SLOTS];
    if (slot && PropsRef<T>::ptr_eq(slot->first, old)) return slot->second;
    // A record of its own with the value of one met lately (a document
    // built by edits rather than read has many): its result is that one's,
    // unless the record was left as it was.
    for (size_t k = 0; k < m_recent_used; ++k) {
      const auto& [source, result] = *m_slots[m_recent[k]];
      if (*source == *old) {
        PropsRef<T> same = PropsRef<T>::ptr_eq(source, result) ? old : result;
        slot.emplace(old, same);
        return same;
      }
    }
    T value = *old;
    m_change(value);
    // An unchanged record stays, so that the caller sees nothing changed.
    PropsRef<T> result = value == *old ? old : m_pool.intern(std::move(value));
    slot.emplace(old, result);
    m_recent[m_recent_next] = static_cast<size_t>(&slot - m_slots.data());
    m_recent_next = (m_recent_next + 1) % RECENT;
    m_recent_used = std::min(m_recent_used + 1, RECENT);
    return result;
  }

 private:
  static constexpr size_t SLOTS = 64;
  static constexpr size_t RECENT = 8;
  // The source is held too, so that its address names it while the slot
  // lives.
  using Slot = std::optional<std::pair<PropsRef<T>, PropsRef<T>>>;
  const std::function<void(T&)>& m_change;
  std::array<Slot, SLOTS> m_slots;
  // The slots of the last records whose result was worked out.
  std::array<size_t, RECENT> m_recent{};
  size_t m_recent_used = 0;
  size_t m_recent_next = 0;
  PropsPool<T> m_pool;
};

}  // namespace

std::expected<void, DocError> Document::format_range(const Pos& a, const Pos& b,
                                                     const std::function<void(CharProps&)>& change) {
  auto [start, end] = edit::order(a, b);
  Remapper<CharProps> runs(change);
  // A paragraph mark never carries a hyperlink.
  const std::function<void(CharProps&)> mark_change = [&](CharProps& c) {
    OptString style = c.style;
    change(c);
    if (c.link) {
      c.link.reset();
      c.style = style == std::optional<std::string>("Hyperlink") ? std::nullopt : style;
    }
  };
  Remapper<CharProps> marks(mark_change);
  for (const Path& path : paths_between(start, end)) {
    Paragraph* p = TRY(para_mut(start.story, path));
    uint64_t from = path == start.path ? start.off : 0;
    uint64_t to = path == end.path ? end.off : p->text.size();
    TRY(p->remap(from, to, runs));
    if (from == 0 && to == p->text.size()) {
      p->mark = marks(p->mark);
      p->rev = para::next_rev();
    }
  }
  return {};
}

std::expected<void, DocError> Document::format_paragraphs(const Pos& a, const Pos& b,
                                                          const std::function<void(ParaProps&)>& change) {
  return format_paragraphs(a.story, para_paths_in(a, b), change);
}

std::expected<void, DocError> Document::format_paragraphs(StoryRef story, std::span<const Path> paths,
                                                          const std::function<void(ParaProps&)>& change) {
  Remapper<ParaProps> remap(change);
  for (const Path& path : paths) {
    Paragraph* p = TRY(para_mut(story, path));
    p->props = remap(p->props);
    p->rev = para::next_rev();
  }
  return {};
}

size_t Document::restyle(std::string_view id, const std::optional<std::string>& replacement) {
  size_t total = 0;
  for (StoryRef story : story_refs()) {
    BlockList* list = story_mut(story);
    for (Arc<Block>& block : *list) {
      if (edit::uses_style(*block, id, 0)) total += edit::restyle_block(block.make_mut(), id, replacement, 0);
    }
  }
  return total;
}

namespace edit {

namespace {

bool para_uses(const Paragraph& p, std::string_view id) {
  if (p.props->style == id || p.mark->style == id) return true;
  for (const Run& r : p.runs) {
    if (r.props->style == id) return true;
  }
  return false;
}

bool replace_style(OptString& style, std::string_view id, const std::optional<std::string>& replacement) {
  if (style != id) return false;
  style = replacement;
  return true;
}

}  // namespace

bool uses_style(const Block& block, std::string_view id, uint32_t depth) {
  if (const Paragraph* p = block.para()) return para_uses(*p, id);
  if (depth >= MAX_WALK_DEPTH) return false;
  for (const Row& row : block.table()->rows) {
    for (const Cell& cell : row.cells) {
      for (const Arc<Block>& b : cell.blocks) {
        if (uses_style(*b, id, depth + 1)) return true;
      }
    }
  }
  return false;
}

size_t restyle_block(Block& block, std::string_view id, const std::optional<std::string>& replacement, uint32_t depth) {
  if (Paragraph* p = block.para()) {
    bool changed = p->props->style == id && replace_style(p->props.make_mut().style, id, replacement);
    if (p->mark->style == id) changed = replace_style(p->mark.make_mut().style, id, replacement) || changed;
    for (Run& r : p->runs) {
      if (r.props->style == id) changed = replace_style(r.props.make_mut().style, id, replacement) || changed;
    }
    if (!changed) return 0;
    p->normalize();
    p->rev = para::next_rev();
    return 1;
  }
  if (depth >= MAX_WALK_DEPTH) return 0;
  size_t count = 0;
  for (Row& row : block.table()->rows) {
    for (Cell& cell : row.cells) {
      for (Arc<Block>& b : cell.blocks) {
        // A nested table is tested at its own depth, as the search that
        // selected this block did; one level deeper would skip paragraphs
        // the search found and leave them unchanged.
        bool refers = b->para() ? para_uses(*b->para(), id) : uses_style(*b, id, depth + 1);
        if (refers) count += restyle_block(b.make_mut(), id, replacement, depth + 1);
      }
    }
  }
  return count;
}

}  // namespace edit
}  // namespace brivel::doc
