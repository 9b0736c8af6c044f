#include "doc/document/lookup.h"

#include "base/try.h"
#include "doc/document/document.h"

#include <algorithm>
#include <cstdint>

namespace brivel::doc {

void walk(const BlockList& blocks, Path& prefix, std::vector<Path>& out, uint32_t depth) {
  if (depth > MAX_WALK_DEPTH) return;
  for (size_t i = 0; i < blocks.size(); ++i) {
    prefix.push(static_cast<uint32_t>(i));
    const Block& b = *blocks[i];
    if (b.is_para()) {
      out.push_back(prefix);
    } else if (const Table* t = b.table()) {
      for (size_t r = 0; r < t->rows.size(); ++r) {
        for (size_t c = 0; c < t->rows[r].cells.size(); ++c) {
          prefix.push(static_cast<uint32_t>(r));
          prefix.push(static_cast<uint32_t>(c));
          walk(t->rows[r].cells[c].blocks, prefix, out, depth + 1);
          prefix.pop();
          prefix.pop();
        }
      }
    }
    prefix.pop();
  }
}

std::vector<Path> Document::para_paths(StoryRef story) const {
  const Document& doc = *this;
  std::vector<Path> out;
  const BlockList* blocks = doc.story(story);
  if (!blocks) return out;
  Path prefix;
  walk(*blocks, prefix, out, 0);
  return out;
}

namespace {

// The walk above, counting instead of listing.
size_t count_paras(const BlockList& blocks, uint32_t depth) {
  if (depth > MAX_WALK_DEPTH) return 0;
  size_t n = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = *blocks[i];
    if (b.is_para()) {
      ++n;
    } else if (const Table* t = b.table()) {
      for (const Row& row : t->rows)
        for (const Cell& cell : row.cells) n += count_paras(cell.blocks, depth + 1);
    }
  }
  return n;
}

}  // namespace

size_t Document::para_count(StoryRef story) const {
  const BlockList* blocks = this->story(story);
  return blocks ? count_paras(*blocks, 0) : 0;
}

const BlockList* Document::container(StoryRef story, const Path& path) const {
  return container(story, std::span<const uint32_t>(path.indices));
}

const BlockList* Document::container(StoryRef story, std::span<const uint32_t> path) const {
  const Document& doc = *this;
  size_t prefix = path.empty() ? 0 : path.size() - 1;
  if (prefix % 3 != 0) return nullptr;
  const BlockList* list = doc.story(story);
  if (!list) return nullptr;
  for (size_t k = 0; k < prefix; k += 3) {
    uint32_t b = path[k], r = path[k + 1], c = path[k + 2];
    if (b >= list->size()) return nullptr;
    const Table* t = (*list)[b]->table();
    if (!t || r >= t->rows.size() || c >= t->rows[r].cells.size()) return nullptr;
    list = &t->rows[r].cells[c].blocks;
  }
  return list;
}

std::expected<BlockList*, DocError> Document::container_mut(StoryRef story, const Path& path) {
  Document& doc = *this;
  size_t prefix = path.empty() ? 0 : path.size() - 1;
  if (prefix % 3 != 0) return std::unexpected(DocError::no_paragraph(path.to_string()));
  BlockList* list = doc.story_mut(story);
  if (!list) return std::unexpected(DocError::no_story(story));
  for (size_t k = 0; k < prefix; k += 3) {
    uint32_t b = path[k], r = path[k + 1], c = path[k + 2];
    if (b >= list->size()) return std::unexpected(DocError::no_paragraph(path.to_string()));
    Table* t = (*list)[b].make_mut().table();
    if (!t || r >= t->rows.size() || c >= t->rows[r].cells.size())
      return std::unexpected(DocError::no_paragraph(path.to_string()));
    list = &t->rows[r].cells[c].blocks;
  }
  return list;
}

const Block* Document::block(StoryRef story, const Path& path) const {
  return block(story, std::span<const uint32_t>(path.indices));
}

const Block* Document::block(StoryRef story, std::span<const uint32_t> path) const {
  const BlockList* list = container(story, path);
  if (!list) return nullptr;
  uint32_t i = path.empty() ? 0 : path.back();
  return i < list->size() ? (*list)[i].get() : nullptr;
}

const Paragraph* Document::para(StoryRef story, const Path& path) const {
  return para(story, std::span<const uint32_t>(path.indices));
}

const Paragraph* Document::para(StoryRef story, std::span<const uint32_t> path) const {
  const Block* b = block(story, path);
  return b ? b->para() : nullptr;
}

const Paragraph* Document::para_at(const Pos& pos) const { return para(pos.story, pos.path); }

const Table* Document::table(StoryRef story, const Path& path) const {
  const Block* b = block(story, path);
  return b ? b->table() : nullptr;
}

namespace {

template <typename T, T* (Block::*Get)()>
[[nodiscard]] std::expected<T*, DocError> kind_mut(Document& doc, StoryRef story, const Path& path) {
  BlockList* list = TRY(doc.container_mut(story, path));
  uint32_t i = path.last();
  if (i < list->size()) {
    Block& b = (*list)[i].make_mut();
    if (T* found = (b.*Get)()) return found;
  }
  return std::unexpected(DocError::no_paragraph(path.to_string()));
}

uint64_t clamp_offset(const Paragraph* p, uint64_t off) { return p ? p->clamp(off) : 0; }

// The searches below find the paragraph paths that para_paths would list
// (the same walk, the same depth limit) around a given path without
// listing the story: they go down the path and look only at the blocks
// between it and the answer. A list is walked at a depth (0 for the story's
// own list, n + 1 for the cells of a table in a list walked at n), and a
// list deeper than MAX_WALK_DEPTH holds no listed paragraph.

bool first_in_list(const BlockList& list, size_t from, uint32_t depth, Path& out);
bool last_in_list(const BlockList& list, size_t end, uint32_t depth, Path& out);

// The first paragraph of a table's cells from (row, cell) on; `depth` is
// that of the list holding the table.
bool first_in_table(const Table& t, size_t row, size_t cell, uint32_t depth, Path& out) {
  if (depth + 1 > MAX_WALK_DEPTH) return false;
  for (size_t r = row; r < t.rows.size(); ++r) {
    const std::vector<Cell>& cells = t.rows[r].cells;
    for (size_t c = r == row ? cell : 0; c < cells.size(); ++c) {
      out.push(static_cast<uint32_t>(r));
      out.push(static_cast<uint32_t>(c));
      if (first_in_list(cells[c].blocks, 0, depth + 1, out)) return true;
      out.pop();
      out.pop();
    }
  }
  return false;
}

// The last paragraph of a table's cells before (row, cell), in reading
// order; a row beyond the table stands for its end, a cell beyond its row
// for the row's end.
bool last_in_table(const Table& t, size_t row, size_t cell, uint32_t depth, Path& out) {
  if (depth + 1 > MAX_WALK_DEPTH) return false;
  if (row >= t.rows.size()) {
    row = t.rows.size();
    cell = 0;
  }
  for (size_t r = row + 1; r-- > 0;) {
    if (r == t.rows.size()) continue;
    const std::vector<Cell>& cells = t.rows[r].cells;
    for (size_t c = r == row ? std::min(cell, cells.size()) : cells.size(); c-- > 0;) {
      out.push(static_cast<uint32_t>(r));
      out.push(static_cast<uint32_t>(c));
      if (last_in_list(cells[c].blocks, cells[c].blocks.size(), depth + 1, out)) return true;
      out.pop();
      out.pop();
    }
  }
  return false;
}

// The first paragraph of blocks from..end of a list, entering tables.
bool first_in_list(const BlockList& list, size_t from, uint32_t depth, Path& out) {
  if (depth > MAX_WALK_DEPTH) return false;
  for (size_t i = from; i < list.size(); ++i) {
    out.push(static_cast<uint32_t>(i));
    const Block& b = *list[i];
    if (b.is_para()) return true;
    if (first_in_table(*b.table(), 0, 0, depth, out)) return true;
    out.pop();
  }
  return false;
}

// The last paragraph of blocks 0..end (exclusive) of a list.
bool last_in_list(const BlockList& list, size_t end, uint32_t depth, Path& out) {
  if (depth > MAX_WALK_DEPTH) return false;
  for (size_t i = std::min(end, list.size()); i-- > 0;) {
    out.push(static_cast<uint32_t>(i));
    const Block& b = *list[i];
    if (b.is_para()) return true;
    if (last_in_table(*b.table(), SIZE_MAX, 0, depth, out)) return true;
    out.pop();
  }
  return false;
}

// The last listed paragraph path that is not after `path` (path order),
// looking in a list walked at `depth` whose own index stands at path[k].
bool last_at_or_before(const BlockList& list, const Path& path, size_t k, uint32_t depth, Path& out) {
  if (depth > MAX_WALK_DEPTH) return false;
  // The path ends where this list's paths begin: every one of them is after it.
  if (k >= path.size()) return false;
  const size_t b = path[k];
  if (b >= list.size()) return last_in_list(list, list.size(), depth, out);
  out.push(static_cast<uint32_t>(b));
  const Block& block = *list[b];
  if (block.is_para()) return true;
  const Table& t = *block.table();
  if (k + 1 < path.size()) {
    const size_t r = path[k + 1];
    size_t c = 0;
    if (k + 2 < path.size()) {
      c = path[k + 2];
      if (r < t.rows.size() && c < t.rows[r].cells.size() && depth + 1 <= MAX_WALK_DEPTH) {
        out.push(static_cast<uint32_t>(r));
        out.push(static_cast<uint32_t>(c));
        if (last_at_or_before(t.rows[r].cells[c].blocks, path, k + 3, depth + 1, out)) return true;
        out.pop();
        out.pop();
      }
    }
    // Every cell before (r, c); with the path ending at the row, every row before it.
    if (last_in_table(t, r, c, depth, out)) return true;
  }
  out.pop();
  return last_in_list(list, b, depth, out);
}

// The block lists on the way to a paragraph path that para_paths lists,
// outermost first; empty when the path is not one of them.
std::vector<const BlockList*> lists_on_path(const Document& doc, StoryRef story, const Path& path) {
  std::vector<const BlockList*> lists;
  if (path.empty() || (path.size() - 1) % 3 != 0 || (path.size() - 1) / 3 > MAX_WALK_DEPTH) return lists;
  const BlockList* list = doc.story(story);
  if (!list) return lists;
  for (size_t k = 0;; k += 3) {
    lists.push_back(list);
    if (path[k] >= list->size()) break;
    const Block& b = *(*list)[path[k]];
    if (k + 1 == path.size()) {
      if (b.is_para()) return lists;
      break;
    }
    const Table* t = b.table();
    const uint32_t r = path[k + 1], c = path[k + 2];
    if (!t || r >= t->rows.size() || c >= t->rows[r].cells.size()) break;
    list = &t->rows[r].cells[c].blocks;
  }
  lists.clear();
  return lists;
}

Path prefix_of(const Path& path, size_t n) {
  return Path(std::vector<uint32_t>(path.indices.begin(), path.indices.begin() + static_cast<ptrdiff_t>(n)));
}

// The listed paragraph after (or before) a listed one: the rest of its own
// list, then the rest of each enclosing cell, row and list on the way out.
std::optional<Path> step(const Document& doc, StoryRef story, const Path& path, bool forward) {
  const std::vector<const BlockList*> lists = lists_on_path(doc, story, path);
  if (lists.empty()) return std::nullopt;
  for (size_t level = lists.size(); level-- > 0;) {
    const size_t k = level * 3;
    Path out = prefix_of(path, k);
    const size_t i = path[k];
    if (forward ? first_in_list(*lists[level], i + 1, static_cast<uint32_t>(level), out)
                : last_in_list(*lists[level], i, static_cast<uint32_t>(level), out)) {
      return out;
    }
    if (level == 0) break;
    // Out of this cell: the cells after (before) it in the table.
    const Table& t = *(*lists[level - 1])[path[k - 3]]->table();
    const size_t r = path[k - 2], c = path[k - 1];
    out = prefix_of(path, k - 2);
    if (forward ? first_in_table(t, r, c + 1, static_cast<uint32_t>(level - 1), out)
                : last_in_table(t, r, c, static_cast<uint32_t>(level - 1), out)) {
      return out;
    }
  }
  return std::nullopt;
}

// The first listed paragraph path not before `path`.
std::optional<Path> first_at_or_after(const Document& doc, StoryRef story, const Path& path) {
  const BlockList* list = doc.story(story);
  if (!list) return std::nullopt;
  Path before;
  if (!last_at_or_before(*list, path, 0, 0, before)) {
    Path first;
    if (first_in_list(*list, 0, 0, first)) return first;
    return std::nullopt;
  }
  if (before == path) return before;
  return step(doc, story, before, true);
}

}  // namespace

std::expected<Paragraph*, DocError> Document::para_mut(StoryRef story, const Path& path) {
  return kind_mut<Paragraph, &Block::para>(*this, story, path);
}

std::expected<Table*, DocError> Document::table_mut(StoryRef story, const Path& path) {
  return kind_mut<Table, &Block::table>(*this, story, path);
}

Pos Document::clamp(const Pos& pos) const {
  const Document& doc = *this;
  if (const Paragraph* p = para_at(pos)) return Pos{pos.story, pos.path, p->clamp(pos.off)};
  StoryRef story = (!pos.story.is_body() && doc.story(pos.story)) ? pos.story : StoryRef::body();
  Path path;
  const BlockList* list = doc.story(story);
  if (!last_at_or_before(*list, pos.path, 0, 0, path)) {
    path = Path();
    if (!first_in_list(*list, 0, 0, path)) path = Path{0};
  }
  return Pos{story, path, clamp_offset(para(story, path), pos.off)};
}

Pos Document::start_of(StoryRef story) const {
  Path path;
  const BlockList* list = this->story(story);
  if (!list || !first_in_list(*list, 0, 0, path)) path = Path{0};
  return Pos{story, std::move(path), 0};
}

Pos Document::end_of(StoryRef story) const {
  Path path;
  const BlockList* list = this->story(story);
  if (!list || !last_in_list(*list, list->size(), 0, path)) path = Path{0};
  const Paragraph* p = para(story, path);
  return Pos{story, path, p ? p->text.size() : 0};
}

std::optional<Path> Document::next_para(StoryRef story, const Path& path) const {
  return step(*this, story, path, true);
}

std::optional<Path> Document::prev_para(StoryRef story, const Path& path) const {
  return step(*this, story, path, false);
}

std::vector<Path> Document::paths_between(const Pos& a, const Pos& b) const {
  auto [lo, hi] = edit::order(a, b);
  std::vector<Path> out;
  if (lo.story != hi.story) return out;
  for (std::optional<Path> p = first_at_or_after(*this, lo.story, lo.path); p && *p <= hi.path;
       p = step(*this, lo.story, *p, true)) {
    out.push_back(*p);
  }
  return out;
}

std::vector<Path> Document::para_paths_in(const Pos& a, const Pos& b) const {
  std::vector<Path> out = paths_between(a, b);
  auto [lo, hi] = edit::order(a, b);
  if (hi.off == 0 && hi.path != lo.path && out.size() > 1 && out.back() == hi.path) out.pop_back();
  return out;
}

namespace edit {

std::pair<Pos, Pos> order(const Pos& a, const Pos& b) {
  // The empty path addresses block 0; spelt out, it compares and matches
  // as the path of that block does.
  auto full = [](const Pos& p) { return p.path.empty() ? Pos{p.story, Path{0}, p.off} : p; };
  Pos x = full(a);
  Pos y = full(b);
  if (y < x) return {std::move(y), std::move(x)};
  return {std::move(x), std::move(y)};
}

void each_para(const Block& block, uint32_t depth, const std::function<void(const Paragraph&)>& visit) {
  if (const Paragraph* p = block.para()) {
    visit(*p);
    return;
  }
  if (depth >= MAX_WALK_DEPTH) return;
  for (const Row& row : block.table()->rows) {
    for (const Cell& cell : row.cells) {
      for (const Arc<Block>& b : cell.blocks) each_para(*b, depth + 1, visit);
    }
  }
}

void each_para_mut(Block& block, uint32_t depth, const std::function<void(Paragraph&)>& visit) {
  if (Paragraph* p = block.para()) {
    visit(*p);
    return;
  }
  if (depth >= MAX_WALK_DEPTH) return;
  for (Row& row : block.table()->rows) {
    for (Cell& cell : row.cells) {
      for (Arc<Block>& b : cell.blocks) each_para_mut(b.make_mut(), depth + 1, visit);
    }
  }
}

}  // namespace edit
}  // namespace brivel::doc
