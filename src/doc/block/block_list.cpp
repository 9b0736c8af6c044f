#include "doc/block/block_list.h"

#include "doc/block/block.h"

#include <algorithm>
#include <stdexcept>

namespace brivel::doc {

namespace {

// Chunks are filled to CHUNK when a list is built by appending; a chunk
// that grows past twice that is split, and neighbours that fit in one
// chunk after a removal are joined, so every edit moves or copies at most
// a few hundred blocks whatever the length of the list.
constexpr size_t CHUNK = 256;

}  // namespace

BlockList::BlockList(std::initializer_list<Arc<Block>> blocks) {
  for (const Arc<Block>& b : blocks) push_back(b);
}
BlockList::BlockList(const BlockList&) = default;
BlockList::BlockList(BlockList&& other) noexcept
    : m_chunks(std::move(other.m_chunks)),
      m_starts(std::move(other.m_starts)),
      m_checked(std::move(other.m_checked)),
      m_size(std::exchange(other.m_size, 0)) {
  other.m_chunks.clear();
  other.m_starts.clear();
  other.m_checked.clear();
}
BlockList& BlockList::operator=(const BlockList&) = default;
BlockList& BlockList::operator=(BlockList&& other) noexcept {
  if (this != &other) {
    m_chunks = std::move(other.m_chunks);
    m_starts = std::move(other.m_starts);
    m_checked = std::move(other.m_checked);
    m_size = std::exchange(other.m_size, 0);
    other.m_chunks.clear();
    other.m_starts.clear();
    other.m_checked.clear();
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
  // Every change to a chunk's blocks comes through here.
  m_checked[k] = false;
  return m_chunks[k].make_mut();
}

size_t BlockList::next_unchecked(size_t from) const {
  if (from >= m_size) return m_size;
  for (size_t k = chunk_of(from); k < m_chunks.size(); ++k) {
    if (!m_checked[k]) return std::max(from, m_starts[k]);
  }
  return m_size;
}

void BlockList::mark_checked() { m_checked.assign(m_chunks.size(), true); }

Arc<Block>& BlockList::item_mut(size_t k, size_t off) { return items_mut(k)[off]; }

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
    m_checked.push_back(false);
  }
  items_mut(m_chunks.size() - 1).push_back(std::move(b));
  ++m_size;
}

void BlockList::pop_back() {
  items_mut(m_chunks.size() - 1).pop_back();
  if (m_chunks.back()->empty()) {
    m_chunks.pop_back();
    m_starts.pop_back();
    m_checked.pop_back();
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
    m_checked.push_back(false);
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
    m_checked.insert(m_checked.begin() + kk, pieces.size() - 1, false);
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
      m_checked.erase(m_checked.begin() + static_cast<difference_type>(k));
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
    m_checked.erase(m_checked.begin() + static_cast<difference_type>(j) + 1);
  }
  renumber(first_chunk > 0 ? first_chunk - 1 : 0);
  return at_index<false>(from);
}

void BlockList::clear() {
  m_chunks.clear();
  m_starts.clear();
  m_checked.clear();
  m_size = 0;
}

void BlockList::swap(BlockList& other) noexcept {
  m_chunks.swap(other.m_chunks);
  m_starts.swap(other.m_starts);
  m_checked.swap(other.m_checked);
  std::swap(m_size, other.m_size);
}

bool operator==(const BlockList& a, const BlockList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace brivel::doc
