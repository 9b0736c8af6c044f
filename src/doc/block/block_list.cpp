#include "doc/block/block_list.h"

#include "doc/block/block.h"
#include "doc/text/anchors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>

namespace brivel::doc {

namespace {

// Chunks are filled to CHUNK when a list is built by appending; a chunk
// that grows past twice that is split, and neighbours that fit in one
// chunk after a removal are joined, so every edit moves or copies at most
// a few hundred blocks whatever the length of the list.
constexpr size_t CHUNK = 256;

// Content stamps for checked chunks, shared by every list so that one
// stamp never names two contents; the first is 1 (0 means unchecked).
std::atomic<uint64_t> STAMPS{1};

uint64_t next_stamp() { return STAMPS.fetch_add(1, std::memory_order_relaxed); }

// The marks are made lazily: a chunk past the end of the list's marks has
// not been checked since it was added, as if its mark were empty. Most
// lists (a table cell's, a note's) are never checked, and so never pay
// for a mark at all; mark_checked gives every chunk one.
template <typename Marks>
const typename Marks::value_type& mark_at(const Marks& marks, size_t k) {
  static const typename Marks::value_type NONE{};
  return k < marks.size() ? marks[k] : NONE;
}

bool ends_section(const Block& b) {
  const Paragraph* p = b.para();
  return p && p->section;
}

// The unpaired content-control markers of a run of blocks: closes met
// while nothing is open, then opens still open at the end.
struct Unpaired {
  uint32_t closes = 0;
  uint32_t opens = 0;
  void open() { ++opens; }
  void close() {
    if (opens > 0) {
      --opens;
    } else {
      ++closes;
    }
  }
};

void add_markers(const Block& b, Unpaired& u) {
  if (const Paragraph* p = b.para()) {
    const auto marker = [](const InlineObject& o) {
      return o.is<InlineObject::ControlStart>() || o.is<InlineObject::ControlEnd>();
    };
    if (std::none_of(p->objects.begin(), p->objects.end(), marker)) return;
    const size_t anchored = anchored_objects(*p);
    for (size_t k = 0; k < anchored; ++k) {
      const InlineObject& o = p->objects[k];
      if (o.is<InlineObject::ControlStart>()) {
        u.open();
      } else if (o.is<InlineObject::ControlEnd>()) {
        u.close();
      }
    }
  } else if (const Table* t = b.table()) {
    for (size_t k = 0; k < t->controls.open.size(); ++k) u.open();
    const uint32_t closes = std::min(t->controls.close, control::MAX_WRAP_CLOSES);
    for (uint32_t k = 0; k < closes; ++k) u.close();
  }
}

// Notes the comment anchors of a paragraph, in text order: the n-th
// anchor of the text anchors the n-th object.
void add_comments(const Block& b, uint16_t block, std::vector<BlockList::CommentAnchor>& out) {
  const Paragraph* p = b.para();
  if (!p) return;
  const auto comment = [](const InlineObject& o) {
    return o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>();
  };
  if (std::none_of(p->objects.begin(), p->objects.end(), comment)) return;
  const std::string_view text(p->text);
  size_t n = 0;
  for (size_t off = text.find(OBJECT_ANCHOR); off != std::string_view::npos && n < p->objects.size();
       off = text.find(OBJECT_ANCHOR, off + OBJECT_ANCHOR.size()), ++n) {
    const InlineObject& o = p->objects[n];
    if (const auto* start = o.as<InlineObject::CommentStart>()) {
      out.push_back(BlockList::CommentAnchor{off, start->id, block, true});
    } else if (const auto* end = o.as<InlineObject::CommentEnd>()) {
      out.push_back(BlockList::CommentAnchor{off, end->id, block, false});
    }
  }
}

bool is_comment_anchor(const InlineObject& o) {
  return o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>();
}

// Tables nested deeper than this are taken to hold comment anchors
// without being read, which is always safe for a reader of the notes.
constexpr size_t COMMENT_SEARCH_DEPTH = 32;

// Whether a comment anchor lies in the table's cells, at any depth.
bool holds_comment_anchor(const Table& t, size_t depth) {
  if (depth >= COMMENT_SEARCH_DEPTH) return true;
  for (const Row& row : t.rows) {
    for (const Cell& cell : row.cells) {
      for (const Arc<Block>& b : cell.blocks) {
        if (const Paragraph* p = b->para()) {
          if (std::any_of(p->objects.begin(), p->objects.end(), is_comment_anchor)) return true;
        } else if (const Table* inner = b->table(); inner && holds_comment_anchor(*inner, depth + 1)) {
          return true;
        }
      }
    }
  }
  return false;
}

bool may_hold_objects(const Block& b) {
  const Paragraph* p = b.para();
  return p ? !p->objects.empty() : b.is_table();
}

// How far ahead of the block it visits a walk asks for blocks' records,
// and for the text and runs of paragraphs (whose addresses it reads from
// records asked for earlier).
constexpr size_t RECORD_AHEAD = 4;
constexpr size_t CONTENTS_AHEAD = 2;
// How far ahead a copy of a shared chunk asks for the use counts of the
// blocks it retains.
constexpr size_t RETAIN_AHEAD = 8;

// The blocks of a long list lie all over memory, and reading one block's
// text needs its record first: without asking ahead, a walk that copies
// every block waits on memory several times per block.
void ask_for_record(const Arc<Block>& b) {
  const char* at = reinterpret_cast<const char*>(b.get());
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
}

void ask_for_contents(const Arc<Block>& b) {
  if (const Paragraph* p = b->para()) {
    __builtin_prefetch(p->text.data());
    __builtin_prefetch(p->runs.data());
  }
}

}  // namespace

BlockList::BlockList(std::initializer_list<Arc<Block>> blocks) {
  for (const Arc<Block>& b : blocks) push_back(b);
}
BlockList::BlockList(const BlockList&) = default;
BlockList::BlockList(BlockList&& other) noexcept
    : m_chunks(std::move(other.m_chunks)),
      m_starts(std::move(other.m_starts)),
      m_marks(std::move(other.m_marks)),
      m_size(std::exchange(other.m_size, 0)) {
  other.m_chunks.clear();
  other.m_starts.clear();
  other.m_marks.clear();
}
BlockList& BlockList::operator=(const BlockList&) = default;
BlockList& BlockList::operator=(BlockList&& other) noexcept {
  if (this != &other) {
    m_chunks = std::move(other.m_chunks);
    m_starts = std::move(other.m_starts);
    m_marks = std::move(other.m_marks);
    m_size = std::exchange(other.m_size, 0);
    other.m_chunks.clear();
    other.m_starts.clear();
    other.m_marks.clear();
  }
  return *this;
}
BlockList& BlockList::operator=(std::initializer_list<Arc<Block>> blocks) {
  clear();
  for (const Arc<Block>& b : blocks) push_back(b);
  return *this;
}
BlockList::~BlockList() = default;

size_t BlockList::chunk_of(size_t i) const {
  // The last chunk whose start is not after i.
  auto it = std::upper_bound(m_starts.begin(), m_starts.end(), i);
  return static_cast<size_t>(it - m_starts.begin()) - 1;
}

BlockList::Items& BlockList::items_mut(size_t k) {
  // Every change to a chunk's blocks comes through here, and the mark goes
  // before the reference is handed out.
  if (k < m_marks.size()) m_marks[k] = Mark{};
  return m_chunks[k].make_mut();
}

size_t BlockList::next_unchecked(size_t from) const {
  if (from >= m_size) return m_size;
  for (size_t k = chunk_of(from); k < m_chunks.size(); ++k) {
    if (mark_at(m_marks, k).stamp == 0) return std::max(from, m_starts[k]);
  }
  return m_size;
}

void BlockList::mark_checked() {
  m_marks.resize(m_chunks.size());
  for (size_t k = 0; k < m_chunks.size(); ++k) {
    Mark& mark = m_marks[k];
    if (mark.stamp != 0) continue;
    const Items& items = *m_chunks[k];
    uint16_t breaks = 0;
    uint16_t tables = 0;
    Unpaired markers;
    Notes notes;
    // Of a partial mark: the candidates, where a table not replaced keeps
    // what was found in its cells before.
    std::shared_ptr<const Notes> candidates;
    const auto commented = [&](size_t off, const Table& t) {
      if (candidates) {
        const std::vector<uint16_t>& replaced = candidates->replaced;
        if (!std::binary_search(replaced.begin(), replaced.end(), off)) {
          const std::vector<uint16_t>& kept = candidates->commented_tables;
          return std::binary_search(kept.begin(), kept.end(), off);
        }
      }
      return holds_comment_anchor(t, 0);
    };
    const auto look_at = [&](size_t off) {
      const Block& b = *items[off];
      const bool ends = ends_section(b);
      if (!ends && !may_hold_objects(b)) return;
      breaks += ends ? 1 : 0;
      tables += b.is_table() ? 1 : 0;
      add_markers(b, markers);
      add_comments(b, static_cast<uint16_t>(off), notes.comments);
      notes.notable.push_back(static_cast<uint16_t>(off));
      if (const Table* t = b.table()) {
        notes.tables.push_back(static_cast<uint16_t>(off));
        if (commented(off, *t)) notes.commented_tables.push_back(static_cast<uint16_t>(off));
      }
    };
    if (mark.partial) {
      // Only the blocks replaced and those noted before can qualify.
      candidates = std::move(mark.notes);
      for (uint16_t off : candidates->notable) look_at(off);
    } else {
      for (size_t off = 0; off < items.size(); ++off) look_at(off);
    }
    mark = Mark{next_stamp(), markers.closes, markers.opens, breaks, tables, false, nullptr};
    if (!notes.notable.empty()) mark.notes = std::make_shared<const Notes>(std::move(notes));
  }
}

template <typename Is, typename MayHave>
size_t BlockList::next_where(size_t from, Is is, MayHave may_have) const {
  if (from >= m_size) return m_size;
  for (size_t k = chunk_of(from); k < m_chunks.size(); ++k) {
    const Items& items = *m_chunks[k];
    const size_t first = from > m_starts[k] ? from - m_starts[k] : 0;
    const Mark& mark = mark_at(m_marks, k);
    if (mark.stamp != 0) {
      // Checked: only the noted blocks can qualify, and none when the
      // counts say so.
      if (!mark.notes || !may_have(mark)) continue;
      // The noted offsets ascend: a walk that asks again from the block
      // after each one it found starts where it stopped, not at the
      // chunk's first noted block.
      const std::vector<uint16_t>& notable = mark.notes->notable;
      for (auto it = std::lower_bound(notable.begin(), notable.end(), first); it != notable.end(); ++it) {
        if (is(*items[*it])) return m_starts[k] + *it;
      }
      continue;
    }
    for (size_t off = first; off < items.size(); ++off) {
      if (is(*items[off])) return m_starts[k] + off;
    }
  }
  return m_size;
}

size_t BlockList::next_section_break(size_t from) const {
  return next_where(from, [](const Block& b) { return ends_section(b); }, [](const Mark& m) { return m.breaks > 0; });
}

namespace {

// The first table at or after `from` that a chunk's notes list in `listed`
// (a checked chunk's notes say where its tables are, so that no block is
// read to find one); in a chunk not checked since it changed, any table.
template <typename Starts, typename Marks, typename Chunks, typename Listed>
size_t next_listed_table(size_t from, size_t size, size_t first_chunk, const Starts& starts, const Marks& marks,
                         const Chunks& chunks, Listed listed) {
  if (from >= size) return size;
  for (size_t k = first_chunk; k < chunks.size(); ++k) {
    const size_t first = from > starts[k] ? from - starts[k] : 0;
    const auto& mark = mark_at(marks, k);
    if (mark.stamp != 0) {
      if (!mark.notes || mark.tables == 0) continue;
      const std::vector<uint16_t>& tables = (*mark.notes).*listed;
      const auto it = std::lower_bound(tables.begin(), tables.end(), first);
      if (it != tables.end()) return starts[k] + *it;
      continue;
    }
    const auto& items = *chunks[k];
    for (size_t off = first; off < items.size(); ++off) {
      if (items[off]->is_table()) return starts[k] + off;
    }
  }
  return size;
}

}  // namespace

size_t BlockList::next_table(size_t from) const {
  // Its other noted blocks are the paragraphs holding objects, a comment
  // anchor in every tenth paragraph, say, of a long body with a table in
  // nearly every chunk: none of them is read.
  if (from >= m_size) return m_size;
  return next_listed_table(from, m_size, chunk_of(from), m_starts, m_marks, m_chunks, &Notes::tables);
}

size_t BlockList::next_commented_table(size_t from) const {
  if (from >= m_size) return m_size;
  return next_listed_table(from, m_size, chunk_of(from), m_starts, m_marks, m_chunks, &Notes::commented_tables);
}

size_t BlockList::next_with_objects(size_t from) const {
  return next_where(from, [](const Block& b) { return may_hold_objects(b); }, [](const Mark&) { return true; });
}

size_t BlockList::section_breaks_before(size_t i) const {
  i = std::min(i, m_size);
  size_t count = 0;
  for (size_t k = 0; k < m_chunks.size() && m_starts[k] < i; ++k) {
    const Items& items = *m_chunks[k];
    const size_t end = std::min(items.size(), i - m_starts[k]);
    const Mark& mark = mark_at(m_marks, k);
    if (mark.stamp == 0) {
      for (size_t off = 0; off < end; ++off) count += ends_section(*items[off]) ? 1 : 0;
    } else if (end == items.size()) {
      count += mark.breaks;
    } else if (mark.breaks > 0) {
      for (uint16_t off : mark.notes->notable) count += off < end && ends_section(*items[off]) ? 1 : 0;
    }
  }
  return count;
}

BlockList::ChunkView BlockList::chunk(size_t k) const {
  const Items& items = *m_chunks[k];
  const Mark& mark = mark_at(m_marks, k);
  ChunkView view{m_starts[k], items.data(), items.size(), mark.stamp, mark.control_closes, mark.control_opens, {}};
  if (mark.stamp != 0 && mark.notes) view.comments = mark.notes->comments;
  return view;
}

Arc<Block>& BlockList::item_mut(size_t k, size_t off) { return items_mut(k)[off]; }

size_t BlockList::append_cost(size_t index) {
  // Each allocation rounded up as the allocator does (16 bytes of
  // bookkeeping, at least 32 in all). A chunk is the shared list record
  // and its first slots, plus its entries in the three per-chunk lists,
  // each of which is an allocation of its own while the list has one chunk.
  //
  // The mark is charged at 40 bytes, its counts and its notes' handle:
  // readers refuse a file at a fixed point of what it would build, and
  // that point must not move with what the list notes about its chunks.
  constexpr auto alloc = [](size_t bytes) { return std::max<size_t>(32, (bytes + 8 + 15) / 16 * 16); };
  constexpr size_t SLOT = sizeof(Arc<Block>);
  constexpr size_t MARK_CHARGED = 40;
  constexpr size_t NEW_CHUNK = alloc(16 + sizeof(Items)) + alloc(SLOT) + alloc(sizeof(Arc<Items>)) +
                               alloc(sizeof(size_t)) + alloc(MARK_CHARGED);
  return index % CHUNK == 0 ? NEW_CHUNK : SLOT;
}

Arc<Block>& BlockList::at(size_t i) {
  if (i >= m_size) throw std::out_of_range("BlockList::at");
  return (*this)[i];
}

const Arc<Block>& BlockList::at(size_t i) const {
  if (i >= m_size) throw std::out_of_range("BlockList::at");
  return (*this)[i];
}

void BlockList::renumber(size_t from_chunk) {
  size_t start = from_chunk == 0 ? 0 : m_starts[from_chunk - 1] + m_chunks[from_chunk - 1]->size();
  for (size_t k = from_chunk; k < m_chunks.size(); ++k) {
    m_starts[k] = start;
    start += m_chunks[k]->size();
  }
  m_size = start;
}

void BlockList::push_back(const Arc<Block>& b) { push_back(Arc<Block>(b)); }

void BlockList::push_back(Arc<Block>&& b) {
  if (m_chunks.empty() || m_chunks.back()->size() >= CHUNK) {
    Items items;
    items.reserve(m_chunks.empty() ? 1 : CHUNK);
    m_chunks.push_back(Arc<Items>(std::move(items)));
    m_starts.push_back(m_size);
  }
  items_mut(m_chunks.size() - 1).push_back(std::move(b));
  ++m_size;
}

void BlockList::pop_back() {
  items_mut(m_chunks.size() - 1).pop_back();
  if (m_chunks.back()->empty()) {
    m_chunks.pop_back();
    m_starts.pop_back();
    if (m_marks.size() > m_chunks.size()) m_marks.pop_back();
  }
  --m_size;
}

BlockList::iterator BlockList::insert(const_iterator pos, const Arc<Block>& b) {
  Items items;
  items.push_back(b);
  return insert_items(pos.index(), std::move(items));
}

BlockList::iterator BlockList::insert(const_iterator pos, Arc<Block>&& b) {
  Items items;
  items.push_back(std::move(b));
  return insert_items(pos.index(), std::move(items));
}

BlockList::iterator BlockList::insert(const_iterator pos, std::initializer_list<Arc<Block>> blocks) {
  return insert_items(pos.index(), Items(blocks));
}

BlockList::iterator BlockList::insert_items(size_t at, std::vector<Arc<Block>> items) {
  if (items.empty()) return at_index<false>(at);
  if (m_chunks.empty()) {
    m_chunks.push_back(Arc<Items>());
    m_starts.push_back(0);
  }
  // The chunk that holds the block now at `at`, or the last one at the end.
  const size_t k = at >= m_size ? m_chunks.size() - 1 : chunk_of(at);
  const size_t off = at - m_starts[k];
  Items& chunk = items_mut(k);
  chunk.insert(chunk.begin() + static_cast<difference_type>(off), std::make_move_iterator(items.begin()),
               std::make_move_iterator(items.end()));
  if (chunk.size() > 2 * CHUNK) {
    // Split into pieces of CHUNK (the last may be shorter).
    Items all = std::move(chunk);
    std::vector<Arc<Items>> pieces;
    for (size_t p = 0; p < all.size(); p += CHUNK) {
      const size_t n = std::min(CHUNK, all.size() - p);
      Items piece;
      piece.reserve(n);
      std::move(all.begin() + static_cast<difference_type>(p), all.begin() + static_cast<difference_type>(p + n),
                std::back_inserter(piece));
      pieces.push_back(Arc<Items>(std::move(piece)));
    }
    const auto kk = static_cast<difference_type>(k);
    m_chunks.erase(m_chunks.begin() + kk);
    m_chunks.insert(m_chunks.begin() + kk, std::make_move_iterator(pieces.begin()),
                    std::make_move_iterator(pieces.end()));
    m_starts.insert(m_starts.begin() + kk, pieces.size() - 1, 0);
    if (k < m_marks.size()) m_marks.insert(m_marks.begin() + kk, pieces.size() - 1, Mark{});
  }
  renumber(k);
  return at_index<false>(at);
}

BlockList::iterator BlockList::erase(const_iterator pos) { return erase(pos, std::next(pos)); }

BlockList::iterator BlockList::erase(const_iterator first, const_iterator last) {
  const size_t from = first.index();
  const size_t to = last.index();
  if (from >= to) return at_index<false>(from);
  const size_t first_chunk = chunk_of(from);
  size_t k = first_chunk;
  size_t off = from - m_starts[k];
  for (size_t left = to - from; left > 0;) {
    const size_t n = std::min(m_chunks[k]->size() - off, left);
    left -= n;
    if (off == 0 && n == m_chunks[k]->size()) {
      // The whole chunk goes: no need to make it this list's own first.
      m_chunks.erase(m_chunks.begin() + static_cast<difference_type>(k));
      m_starts.erase(m_starts.begin() + static_cast<difference_type>(k));
      if (k < m_marks.size()) m_marks.erase(m_marks.begin() + static_cast<difference_type>(k));
    } else {
      Items& items = items_mut(k);
      items.erase(items.begin() + static_cast<difference_type>(off),
                  items.begin() + static_cast<difference_type>(off + n));
      ++k;
    }
    off = 0;
  }
  // Join the chunks around the gap when two neighbours fit in one.
  for (size_t j = first_chunk > 0 ? first_chunk - 1 : 0; j + 1 < m_chunks.size() && j <= first_chunk;) {
    if (m_chunks[j]->size() + m_chunks[j + 1]->size() > CHUNK) {
      ++j;
      continue;
    }
    const Items& next = *m_chunks[j + 1];
    Items& into = items_mut(j);
    into.insert(into.end(), next.begin(), next.end());
    m_chunks.erase(m_chunks.begin() + static_cast<difference_type>(j) + 1);
    m_starts.erase(m_starts.begin() + static_cast<difference_type>(j) + 1);
    if (j + 1 < m_marks.size()) m_marks.erase(m_marks.begin() + static_cast<difference_type>(j) + 1);
  }
  renumber(first_chunk > 0 ? first_chunk - 1 : 0);
  return at_index<false>(from);
}

void BlockList::clear() {
  m_chunks.clear();
  m_starts.clear();
  m_marks.clear();
  m_size = 0;
}

void BlockList::swap(BlockList& other) noexcept {
  m_chunks.swap(other.m_chunks);
  m_starts.swap(other.m_starts);
  m_marks.swap(other.m_marks);
  std::swap(m_size, other.m_size);
}

void BlockList::replace_impl(size_t from, Visit visit, void* ctx) {
  // The block `ahead` places after offset `off` of chunk k, when there is
  // one in this chunk or the next.
  const auto ahead = [&](size_t k, size_t off, size_t by) -> const Arc<Block>* {
    const Items& items = *m_chunks[k];
    if (off + by < items.size()) return &items[off + by];
    if (k + 1 == m_chunks.size()) return nullptr;
    const Items& next = *m_chunks[k + 1];
    const size_t at = off + by - items.size();
    return at < next.size() ? &next[at] : nullptr;
  };
  std::vector<std::pair<size_t, Arc<Block>>> made;
  for (size_t k = from < m_size ? chunk_of(from) : m_chunks.size(); k < m_chunks.size(); ++k) {
    const Items& items = *m_chunks[k];
    const size_t first = from > m_starts[k] ? from - m_starts[k] : 0;
    for (size_t by = 0; by < RECORD_AHEAD; ++by) {
      if (const Arc<Block>* b = ahead(k, first, by)) ask_for_record(*b);
    }
    for (size_t by = 0; by < CONTENTS_AHEAD; ++by) {
      if (const Arc<Block>* b = ahead(k, first, by)) ask_for_contents(*b);
    }
    Walk walk = Walk::Next;
    made.clear();
    for (size_t off = first; off < items.size() && walk == Walk::Next; ++off) {
      if (const Arc<Block>* b = ahead(k, off, RECORD_AHEAD)) ask_for_record(*b);
      if (const Arc<Block>* b = ahead(k, off, CONTENTS_AHEAD)) ask_for_contents(*b);
      std::optional<Arc<Block>> replacement;
      walk = visit(ctx, m_starts[k] + off, items[off], replacement);
      if (replacement) made.emplace_back(off, std::move(*replacement));
    }
    if (!made.empty()) install(k, made);
    if (walk == Walk::Stop) return;
  }
}

void BlockList::install(size_t k, std::vector<std::pair<size_t, Arc<Block>>>& made) {
  if (k < m_marks.size()) m_marks[k] = Mark{};
  Arc<Items>& chunk = m_chunks[k];
  if (chunk.use_count() == 1) {
    Items& items = chunk.make_mut();
    for (auto& [off, b] : made) items[off] = std::move(b);
    return;
  }
  // Shared (with an undo snapshot, say): a new chunk that takes the new
  // blocks and retains only the old ones that stay.
  const Items& old = *chunk;
  Items items;
  items.reserve(old.capacity());
  auto next = made.begin();
  // Each block kept is retained, which writes to its record: asked for a
  // few blocks ahead, those records arrive while earlier ones are retained
  // instead of one after the other.
  for (size_t off = 0; off < std::min(RETAIN_AHEAD, old.size()); ++off) old[off].prefetch_count();
  for (size_t off = 0; off < old.size(); ++off) {
    if (off + RETAIN_AHEAD < old.size()) old[off + RETAIN_AHEAD].prefetch_count();
    if (next != made.end() && next->first == off) {
      items.push_back(std::move(next->second));
      ++next;
    } else {
      items.push_back(old[off]);
    }
  }
  chunk = Arc<Items>(std::move(items));
}

void BlockList::replace_at(std::vector<std::pair<size_t, Arc<Block>>> blocks) {
  std::vector<std::pair<size_t, Arc<Block>>> made;
  for (size_t i = 0; i < blocks.size();) {
    const size_t k = chunk_of(blocks[i].first);
    const size_t end = m_starts[k] + m_chunks[k]->size();
    made.clear();
    for (; i < blocks.size() && blocks[i].first < end; ++i) {
      made.emplace_back(blocks[i].first - m_starts[k], std::move(blocks[i].second));
    }
    mark_replaced(k, made);
    if (k >= m_marks.size()) {
      install(k, made);
      continue;
    }
    Mark mark = std::move(m_marks[k]);
    install(k, made);
    m_marks[k] = std::move(mark);
  }
}

void BlockList::mark_replaced(size_t k, const std::vector<std::pair<size_t, Arc<Block>>>& made) {
  if (k >= m_marks.size()) return;  // never checked: looked at whole anyway
  Mark& mark = m_marks[k];
  if (mark.stamp == 0 && !mark.partial) return;  // looked at whole anyway
  // What mark_checked must look at: the blocks noted before and the new ones.
  Notes candidates;
  const std::vector<uint16_t>* noted = mark.notes ? &mark.notes->notable : nullptr;
  candidates.notable.reserve((noted ? noted->size() : 0) + made.size());
  auto it = made.begin();
  const auto take_made_before = [&](size_t limit) {
    for (; it != made.end() && it->first < limit; ++it) candidates.notable.push_back(static_cast<uint16_t>(it->first));
  };
  if (noted) {
    for (uint16_t off : *noted) {
      take_made_before(off);
      if (it != made.end() && it->first == off) ++it;
      candidates.notable.push_back(off);
    }
  }
  take_made_before(SIZE_MAX);
  // The tables not replaced, now or by an earlier replacement since the
  // chunk was checked, keep what their cells were found to hold.
  if (mark.notes) {
    candidates.replaced = mark.notes->replaced;
    candidates.commented_tables = mark.notes->commented_tables;
  }
  for (const auto& entry : made) candidates.replaced.push_back(static_cast<uint16_t>(entry.first));
  std::sort(candidates.replaced.begin(), candidates.replaced.end());
  candidates.replaced.erase(std::unique(candidates.replaced.begin(), candidates.replaced.end()),
                            candidates.replaced.end());
  mark = Mark{};
  mark.partial = true;
  mark.notes = std::make_shared<const Notes>(std::move(candidates));
}

void BlockList::front_blocks(std::span<const BlockList* const> lists, std::span<const Block*> out) {
  // Asks for the line holding `at`: an instruction of its own, as g++ 12
  // drops __builtin_prefetch as dead code where it sits under a branch.
  const auto fetch = [](const void* at) {
#if defined(__GNUC__) && defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
    __builtin_prefetch(at);
#endif
  };
  // Each step reads what the one before asked for: the lists' tables of
  // chunks, their first chunks, those chunks' handles and then the blocks;
  // `at` holds each list's progress, 64 lists at a time.
  constexpr size_t SLICE = 64;
  std::array<const void*, SLICE> at{};
  const size_t count = std::min(lists.size(), out.size());
  for (size_t from = 0; from < count; from += SLICE) {
    const size_t n = std::min(SLICE, count - from);
    for (size_t i = 0; i < n; ++i) {
      const BlockList* list = lists[from + i];
      at[i] = list && !list->m_chunks.empty() ? list->m_chunks.data() : nullptr;
      if (at[i]) fetch(at[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (!at[i]) continue;
      at[i] = static_cast<const Arc<Items>*>(at[i])->get();
      fetch(at[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (!at[i]) continue;
      const Items* items = static_cast<const Items*>(at[i]);
      at[i] = items->empty() ? nullptr : items->data();
      if (at[i]) fetch(at[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      const Block* block = at[i] ? static_cast<const Arc<Block>*>(at[i])->get() : nullptr;
      if (block) {
        fetch(block);
        fetch(reinterpret_cast<const char*>(block) + 64);
      }
      out[from + i] = block;
    }
  }
}

bool operator==(const BlockList& a, const BlockList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace brivel::doc
