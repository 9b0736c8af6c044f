/*
 * Finds blocks by path and lists a story's paragraphs in document order. A path is a run of block,
 * row and cell triples that lead down through nested tables, ended by one block index. container
 * and container_mut follow the triples to the list that the last index points into, and the block,
 * paragraph and table getters build on them. Clamping, neighbours and ranges work instead on the
 * list of paths that walk collects, which is built anew on each call.
 */
#include "doc/core/lookup.h"

#include "base/try.h"

#include <algorithm>

namespace brivel::doc {

// Collects paragraph paths depth first. Tables are entered but not listed themselves: the first
// paragraph in row 1, cell 0 of the table at block 2 gets the path 2, 1, 0, 0. Every push is
// matched by a pop, so prefix is unchanged on return. The binary searches below rely on the order
// produced here.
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

const BlockList* Document::container(StoryRef story, const Path& path) const {
  const Document& doc = *this;
  // Everything but the last index must form whole triples. A path of four indexes leaves three,
  // one table level; a path of two leaves one and is refused. The last index isn't checked here,
  // and an empty path gives the story's top list.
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
  // The shape of the path is checked before story_mut is called, so a malformed path fails without
  // asking for a mutable story.
  if (prefix % 3 != 0) return std::unexpected(DocError::no_paragraph(path.to_string()));
  BlockList* list = doc.story_mut(story);
  if (!list) return std::unexpected(DocError::no_story(story));
  for (size_t k = 0; k < prefix; k += 3) {
    uint32_t b = path[k], r = path[k + 1], c = path[k + 2];
    if (b >= list->size()) return std::unexpected(DocError::no_paragraph(path.to_string()));
    // Each table on the way down is taken through make_mut, so a path that fails further in has
    // already done this for the outer tables.
    Table* t = (*list)[b].make_mut().table();
    if (!t || r >= t->rows.size() || c >= t->rows[r].cells.size())
      return std::unexpected(DocError::no_paragraph(path.to_string()));
    list = &t->rows[r].cells[c].blocks;
  }
  return list;
}

const Block* Document::block(StoryRef story, const Path& path) const {
  const BlockList* list = container(story, path);
  if (!list) return nullptr;
  uint32_t i = path.last();
  return i < list->size() ? (*list)[i].get() : nullptr;
}

const Paragraph* Document::para(StoryRef story, const Path& path) const {
  const Block* b = block(story, path);
  return b ? b->para() : nullptr;
}

const Paragraph* Document::para_at(const Pos& pos) const { return para(pos.story, pos.path); }

const Table* Document::table(StoryRef story, const Path& path) const {
  const Block* b = block(story, path);
  return b ? b->table() : nullptr;
}

namespace {

// Get picks the accessor and so the kind wanted. An index past the end and a block of the other
// kind both give the no_paragraph error, for table_mut as well.
template <typename T, T* (Block::*Get)()>
std::expected<T*, DocError> kind_mut(Document& doc, StoryRef story, const Path& path) {
  BlockList* list = TRY(doc.container_mut(story, path));
  uint32_t i = path.last();
  if (i < list->size()) {
    Block& b = (*list)[i].make_mut();
    if (T* found = (b.*Get)()) return found;
  }
  return std::unexpected(DocError::no_paragraph(path.to_string()));
}

uint64_t clamp_offset(const Paragraph* p, uint64_t off) { return p ? p->clamp(off) : 0; }

}  // namespace

std::expected<Paragraph*, DocError> Document::para_mut(StoryRef story, const Path& path) {
  return kind_mut<Paragraph, &Block::para>(*this, story, path);
}

std::expected<Table*, DocError> Document::table_mut(StoryRef story, const Path& path) {
  return kind_mut<Table, &Block::table>(*this, story, path);
}

// Moves a position to an existing paragraph. If its path already names one, only the offset is
// clamped. Otherwise a story that can't be found becomes the body, and the last paragraph at or
// before the path is taken: with paragraphs at 0, 1 and 3, path 2 goes to 1. A path before them
// all goes to the first. The old offset is then clamped to the paragraph found.
Pos Document::clamp(const Pos& pos) const {
  const Document& doc = *this;
  if (const Paragraph* p = para_at(pos)) return Pos{pos.story, pos.path, p->clamp(pos.off)};
  StoryRef story = (!pos.story.is_body() && doc.story(pos.story)) ? pos.story : StoryRef::body();
  std::vector<Path> paths = para_paths(story);
  Path path = Path{0};
  if (!paths.empty()) {
    auto it = std::upper_bound(paths.begin(), paths.end(), pos.path);
    path = it == paths.begin() ? paths.front() : *std::prev(it);
  }
  return Pos{story, path, clamp_offset(para(story, path), pos.off)};
}

Pos Document::start_of(StoryRef story) const {
  std::vector<Path> paths = para_paths(story);
  // A story without paragraphs still yields a position, at path 0 and offset 0; end_of does the
  // same.
  return Pos{story, paths.empty() ? Path{0} : paths.front(), 0};
}

Pos Document::end_of(StoryRef story) const {
  std::vector<Path> paths = para_paths(story);
  Path path = paths.empty() ? Path{0} : paths.back();
  const Paragraph* p = para(story, path);
  return Pos{story, path, p ? p->text.size() : 0};
}

// The path must itself name a paragraph; one that lies between paragraphs gives nothing, not the
// nearest. The step follows document order, so it leads from the last paragraph of a cell into the
// next cell or out of the table.
std::optional<Path> Document::next_para(StoryRef story, const Path& path) const {
  std::vector<Path> paths = para_paths(story);
  auto it = std::lower_bound(paths.begin(), paths.end(), path);
  if (it == paths.end() || *it != path || std::next(it) == paths.end()) return std::nullopt;
  return *std::next(it);
}

std::optional<Path> Document::prev_para(StoryRef story, const Path& path) const {
  std::vector<Path> paths = para_paths(story);
  auto it = std::lower_bound(paths.begin(), paths.end(), path);
  if (it == paths.end() || *it != path || it == paths.begin()) return std::nullopt;
  return *std::prev(it);
}

// The ends may come in either order, and both end paragraphs are included. Positions in different
// stories give an empty list.
std::vector<Path> Document::paths_between(const Pos& a, const Pos& b) const {
  auto [lo, hi] = edit::order(a, b);
  std::vector<Path> out;
  if (lo.story != hi.story) return out;
  for (Path& p : para_paths(lo.story)) {
    if (p >= lo.path && p <= hi.path) out.push_back(std::move(p));
  }
  return out;
}

std::vector<Path> Document::para_paths_in(const Pos& a, const Pos& b) const {
  std::vector<Path> out = paths_between(a, b);
  auto [lo, hi] = edit::order(a, b);
  // A range that ends at offset 0 of a later paragraph covers none of its text, so that paragraph
  // is dropped: from path 0, offset 3 to path 2, offset 0 leaves paths 0 and 1. A range within one
  // paragraph keeps it, even when empty.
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

// Visits the paragraphs of one block in document order. Started with depth 0 on a top-level block,
// it stops at the same nesting level as walk. A paragraph is visited before the depth test, so the
// limit only keeps tables from being entered.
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
      // Every nested block goes through make_mut, even if visit changes nothing; each_para is the
      // one for reading.
      for (Arc<Block>& b : cell.blocks) each_para_mut(b.make_mut(), depth + 1, visit);
    }
  }
}

}  // namespace edit
}  // namespace brivel::doc
