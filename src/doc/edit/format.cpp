// Formatting over ranges and restyling throughout a document.
#include "doc/document/document.h"

#include "base/try.h"
#include "doc/document/lookup.h"

namespace brivel::doc {

std::expected<void, DocError> Document::format_range(const Pos& a, const Pos& b,
                                                     const std::function<void(CharProps&)>& change) {
  auto [start, end] = edit::order(a, b);
  for (const Path& path : paths_between(start, end)) {
    Paragraph* p = TRY(para_mut(start.story, path));
    uint64_t from = path == start.path ? start.off : 0;
    uint64_t to = path == end.path ? end.off : p->text.size();
    TRY(p->format(from, to, change));
    if (from == 0 && to == p->text.size()) {
      OptString style = p->mark->style;
      change(p->mark.make_mut());
      // A paragraph mark never carries a hyperlink.
      if (p->mark->link) {
        p->mark.make_mut().link.reset();
        p->mark.make_mut().style = style == std::optional<std::string>("Hyperlink") ? std::nullopt : style;
      }
      p->rev = para::next_rev();
    }
  }
  return {};
}

std::expected<void, DocError> Document::format_paragraphs(const Pos& a, const Pos& b,
                                                          const std::function<void(ParaProps&)>& change) {
  for (const Path& path : para_paths_in(a, b)) {
    Paragraph* p = TRY(para_mut(a.story, path));
    change(p->props.make_mut());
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
