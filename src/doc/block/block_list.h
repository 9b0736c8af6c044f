#pragma once
// BlockList: the blocks of a story or of a table cell, each shared (Arc)
// until it is changed.
//
// A sequence with the interface of std::vector that keeps its blocks in
// chunks of a few hundred, each chunk itself shared (Arc) until it is
// changed:
// - copying a list (every undo snapshot copies the whole document) copies
//   one handle per chunk, not one per block;
// - inserting or removing a block in a long story (splitting or joining
//   paragraphs) moves the blocks of one chunk and the small table of chunk
//   starts, not every block after it.
// Indexing finds the chunk by a binary search; iterators step through the
// chunks directly. Mutable access (a non-const operator[], front, back or
// iterator) first makes the chunk it reaches this list's own, as make_mut
// does for a block; a reference obtained that way must not be kept across
// a copy of the list, just as a block's make_mut reference must not, nor
// across a call of mark_checked.
//
// A caller that keeps some rule true of every block after each change
// (Document::ensure_nonempty does, after every command) can look again at
// only what changed: the list marks each chunk when the caller says all
// blocks are checked, and any change within a chunk (mutable access to a
// block, a block inserted or removed) clears that chunk's mark. The marks
// are the list's own, not the shared chunk's, so a copy keeps them and
// changes to one list never clear the other's.
//
// What the list knows of a checked chunk: how many tables and paragraphs
// that end a section it holds, where they and the paragraphs that anchor
// inline objects are, the comment anchors of its paragraphs, and a stamp
// that names its content (a fresh one each time the chunk is checked after
// a change; copies of the list share it, because they share the content).
// All of it is taken at mark_checked and trusted only while the chunk's
// mark stands. Mutable access clears the mark when the reference is handed
// out, and only mark_checked sets it again, never a
// query: code that holds a mutable block, asks where its section ends and
// then changes the block through what it holds still finds the chunk
// unchecked, so queries read that chunk's blocks themselves. This is why a
// mutable reference must not be kept across mark_checked.
//
// The blocks themselves are only referred to: Block may be incomplete where
// this header is used, so everything that copies or releases a block is
// defined in block_list.cpp.

#include "base/arc.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace brivel::doc {

struct Block;

class BlockList {
  using Items = std::vector<Arc<Block>>;
  template <typename T, typename>
  struct Dependent {
    using type = T;
  };

 public:
  using value_type = Arc<Block>;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Arc<Block>&;
  using const_reference = const Arc<Block>&;

  template <bool Const>
  class Iter {
    using List = std::conditional_t<Const, const BlockList, BlockList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Arc<Block>;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const Arc<Block>&, Arc<Block>&>;
    using pointer = std::conditional_t<Const, const Arc<Block>*, Arc<Block>*>;

    Iter() = default;
    Iter(List* list, size_t chunk, size_t off) : m_list(list), m_chunk(chunk), m_off(off) {}
    operator Iter<true>() const { return Iter<true>(m_list, m_chunk, m_off); }  // NOLINT: as with std::vector

    reference operator*() const {
      if constexpr (Const) {
        return (*m_list->m_chunks[m_chunk])[m_off];
      } else {
        return m_list->item_mut(m_chunk, m_off);
      }
    }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }

    Iter& operator++() {
      if (++m_off == m_list->m_chunks[m_chunk]->size()) {
        ++m_chunk;
        m_off = 0;
      }
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    Iter& operator--() {
      if (m_off == 0) {
        --m_chunk;
        m_off = m_list->m_chunks[m_chunk]->size() - 1;
      } else {
        --m_off;
      }
      return *this;
    }
    Iter operator--(int) {
      Iter old = *this;
      --*this;
      return old;
    }
    Iter& operator+=(difference_type n) {
      *this = m_list->template at_index<Const>(index() + static_cast<size_t>(n));
      return *this;
    }
    Iter& operator-=(difference_type n) { return *this += -n; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) {
      return static_cast<difference_type>(a.index()) - static_cast<difference_type>(b.index());
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.m_chunk == b.m_chunk && a.m_off == b.m_off; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.index() <=> b.index(); }

    /// The position in the list.
    size_t index() const {
      return m_chunk < m_list->m_chunks.size() ? m_list->m_starts[m_chunk] + m_off : m_list->m_size;
    }

   private:
    friend class BlockList;
    List* m_list = nullptr;
    size_t m_chunk = 0;
    size_t m_off = 0;
  };

  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  BlockList() = default;
  BlockList(std::initializer_list<Arc<Block>> blocks);
  template <typename It>
  BlockList(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  BlockList(const BlockList&);
  BlockList(BlockList&&) noexcept;
  BlockList& operator=(const BlockList&);
  BlockList& operator=(BlockList&&) noexcept;
  BlockList& operator=(std::initializer_list<Arc<Block>> blocks);
  ~BlockList();

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  Arc<Block>& operator[](size_t i) {
    const size_t k = chunk_of(i);
    return item_mut(k, i - m_starts[k]);
  }
  const Arc<Block>& operator[](size_t i) const {
    const size_t k = chunk_of(i);
    return (*m_chunks[k])[i - m_starts[k]];
  }
  Arc<Block>& at(size_t i);
  const Arc<Block>& at(size_t i) const;
  Arc<Block>& front() { return item_mut(0, 0); }
  const Arc<Block>& front() const { return m_chunks.front()->front(); }
  Arc<Block>& back() { return item_mut(m_chunks.size() - 1, m_chunks.back()->size() - 1); }
  const Arc<Block>& back() const { return m_chunks.back()->back(); }

  iterator begin() { return iterator(this, 0, 0); }
  iterator end() { return iterator(this, m_chunks.size(), 0); }
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, m_chunks.size(), 0); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  void push_back(const Arc<Block>& b);
  void push_back(Arc<Block>&& b);
  template <typename... Args>
  Arc<Block>& emplace_back(Args&&... args) {
    push_back(Arc<Block>(std::forward<Args>(args)...));
    return back();
  }
  void pop_back();
  iterator insert(const_iterator pos, const Arc<Block>& b);
  iterator insert(const_iterator pos, Arc<Block>&& b);
  iterator insert(const_iterator pos, std::initializer_list<Arc<Block>> blocks);
  template <typename It>
  iterator insert(const_iterator pos, It first, It last) {
    // The blocks' vector is named through It: clang instantiates the
    // destructor of a local whose type does not depend on the template
    // where the template is defined, and Block may be incomplete there.
    typename Dependent<Items, It>::type items(first, last);
    return insert_items(pos.index(), std::move(items));
  }
  iterator erase(const_iterator pos);
  iterator erase(const_iterator first, const_iterator last);
  void clear();
  /// Capacity is kept per chunk; nothing to reserve ahead.
  void reserve(size_t) {}
  void swap(BlockList& other) noexcept;

  /// What a walk of replace_from does after a block.
  enum class Walk { Next, Stop };
  /// Walks the blocks from index `from` on, in order, calling
  /// `visit(index, block, replacement)` on each until it returns
  /// Walk::Stop or the list ends. A block for which `visit` sets
  /// `replacement` (the one it stops at too) takes that block's place; the
  /// chunks holding such blocks become this list's own and lose their
  /// marks, as with mutable access. `visit` must not change this list.
  ///
  /// Unlike mutable access block by block, no block that is replaced is
  /// first retained by a copy of its chunk, and the walk reads the blocks
  /// ahead of the one visited, so that replacing most blocks of a long
  /// list (a change to every item of a long list, say, where an undo
  /// snapshot shares the old blocks) costs little besides making the new
  /// blocks.
  template <typename F>
  void replace_from(size_t from, F&& visit) {
    using Fn = std::remove_reference_t<F>;
    replace_impl(
        from,
        [](void* ctx, size_t i, const Arc<Block>& b, std::optional<Arc<Block>>& replacement) {
          return (*static_cast<Fn*>(ctx))(i, b, replacement);
        },
        const_cast<void*>(static_cast<const void*>(&visit)));
  }

  /// Puts each block given (index, block; indices strictly ascending, each
  /// below size()) in place of the one at its index. The chunks that get
  /// one become this list's own and lose their marks, as with mutable
  /// access; but since only the given blocks changed, the next
  /// mark_checked looks again at those and at the ones the mark had noted,
  /// not at every block of the chunk. A shared chunk is copied without
  /// first retaining the blocks replaced.
  void replace_at(std::vector<std::pair<size_t, Arc<Block>>> blocks);

  /// Same blocks in the same order (Arc equality: the same block, or equal ones).
  friend bool operator==(const BlockList& a, const BlockList& b);

  /// The first index at or after `from` whose chunk has changed since the
  /// last mark_checked (or was never marked), or size() when there is none.
  size_t next_unchecked(size_t from) const;
  /// Marks every block as checked; notes where the tables, section breaks,
  /// paragraphs with inline objects and comment anchors are, with a fresh
  /// stamp, in every chunk that was not.
  void mark_checked();

  /// The first index at or after `from` holding a paragraph that ends a
  /// section, or size() when there is none. Checked chunks without a break
  /// are stepped over whole.
  size_t next_section_break(size_t from) const;
  /// How many paragraphs before index i end a section.
  size_t section_breaks_before(size_t i) const;
  /// The first index at or after `from` holding a table, or size().
  size_t next_table(size_t from) const;
  /// The same, leaving out the tables of checked chunks that hold no
  /// comment anchor in any cell at any depth: a walk over a long story's
  /// comments reads only the tables that can have some.
  size_t next_commented_table(size_t from) const;
  /// The first index at or after `from` that can hold inline objects: a
  /// paragraph with objects, or a table (whose cells may hold some), or
  /// size(). A walk over the objects of a long story visits only these;
  /// checked chunks without any are stepped over whole.
  size_t next_with_objects(size_t from) const;

  /// One chunk of blocks as a reader sees it: where it starts, its blocks,
  /// and the stamp naming its content, 0 when the chunk has changed since
  /// the last mark_checked. Two chunks with one nonzero stamp hold the very
  /// same blocks.
  ///
  /// Content-control markers (a paragraph's controlStart and controlEnd
  /// anchors, a table wrap's opens and then its closes) pair as brackets;
  /// what stays unpaired in a checked chunk is some closes followed by some
  /// opens, so a walk pairing markers outward steps over a whole chunk by
  /// these two counts (valid only while the stamp is nonzero).
  ///
  /// `comments` holds the comment start and end anchors of the chunk's own
  /// paragraphs (not of tables' cells) in reading order, so that a walk
  /// over the comments of a long story reads no paragraph; it is empty
  /// while the stamp is 0.
  struct CommentAnchor {
    /// The anchor's byte offset in its paragraph.
    uint64_t off = 0;
    uint32_t id = 0;
    /// The paragraph's offset in the chunk.
    uint16_t block = 0;
    /// A comment start (else a comment end).
    bool start = false;
    friend bool operator==(const CommentAnchor&, const CommentAnchor&) = default;
  };
  struct ChunkView {
    size_t start = 0;
    const Arc<Block>* blocks = nullptr;
    size_t size = 0;
    uint64_t stamp = 0;
    uint32_t control_closes = 0;
    uint32_t control_opens = 0;
    std::span<const CommentAnchor> comments;
  };
  size_t chunk_count() const { return m_chunks.size(); }
  ChunkView chunk(size_t k) const;
  /// The chunk holding index i (i < size()).
  size_t chunk_holding(size_t i) const { return chunk_of(i); }

  /// The first block of each list given (nullptr for a missing or empty
  /// list) into `out`, of the same length. Reaching a list's first block
  /// takes several reads, each waiting on the one before, and the lists of
  /// a long document lie all over memory: this takes each step for all the
  /// lists before the next, so that the reads for different lists are
  /// under way at once, and asks for the first two lines of every block
  /// found. Meant for a few dozen lists at a time, whose blocks the caller
  /// then reads while they are in cache.
  static void front_blocks(std::span<const BlockList* const> lists, std::span<const Block*> out);

  /// About what appending a block at `index` costs the list itself in
  /// memory, the block aside: its handle's place, and the records of a new
  /// chunk when it starts one. Readers that bound what a text may build
  /// pay it.
  static size_t append_cost(size_t index);

 private:
  size_t chunk_of(size_t i) const;
  // The first index at or after `from` whose block the test accepts, among
  // the noted blocks only in checked chunks, and only in those of them
  // whose mark `may_have` allows.
  template <typename Is, typename MayHave>
  size_t next_where(size_t from, Is is, MayHave may_have) const;
  // The block at `off` in chunk `k`, the chunk first made this list's own.
  Arc<Block>& item_mut(size_t k, size_t off);
  Items& items_mut(size_t k);
  template <bool Const>
  Iter<Const> at_index(size_t i) const;
  iterator insert_items(size_t at, std::vector<Arc<Block>> items);
  using Visit = Walk (*)(void*, size_t, const Arc<Block>&, std::optional<Arc<Block>>&);
  void replace_impl(size_t from, Visit visit, void* ctx);
  // Puts the blocks made for chunk k (offset, block; offsets ascending) in
  // place of the ones they replace.
  void install(size_t k, std::vector<std::pair<size_t, Arc<Block>>>& made);
  // The mark chunk k gets when the blocks `made` lists were replaced and
  // no others changed.
  void mark_replaced(size_t k, const std::vector<std::pair<size_t, Arc<Block>>>& made);
  void renumber(size_t from_chunk);

  std::vector<Arc<Items>> m_chunks;  // none empty
  std::vector<size_t> m_starts;      // the index of each chunk's first block
  // Per chunk, taken at mark_checked: the content stamp (0: changed since,
  // unchecked), the numbers of section breaks and tables, the unpaired
  // content-control markers, and the notes: the offsets of the blocks that
  // are tables, end a section or anchor inline objects, and the comment
  // anchors (no notes when there are neither; shared between copies of
  // the list, never changed). An unchecked chunk whose only changes were
  // blocks replaced whole keeps in `notable` the offsets that
  // mark_checked must look at (`partial`); every other block of it is
  // the one it was when last checked, and was not noted then. A chunk
  // holds at most a few hundred blocks, so its counts of breaks and tables
  // fit in 16 bits.
  struct Notes {
    std::vector<uint16_t> notable;
    std::vector<CommentAnchor> comments;
    // The offsets of the tables among `notable` (none in the candidates
    // of a partial mark).
    std::vector<uint16_t> tables;
    // The offsets of the tables among `tables` with a comment anchor in
    // their cells; in the candidates of a partial mark, those of the
    // tables kept as they were, whose cells need not be read again.
    std::vector<uint16_t> commented_tables;
    // In the candidates of a partial mark: the offsets replaced, ascending.
    std::vector<uint16_t> replaced;
  };
  struct Mark {
    uint64_t stamp = 0;
    uint32_t control_closes = 0;
    uint32_t control_opens = 0;
    uint16_t breaks = 0;
    uint16_t tables = 0;
    bool partial = false;
    std::shared_ptr<const Notes> notes;
  };
  std::vector<Mark> m_marks;
  size_t m_size = 0;
};

template <bool Const>
BlockList::Iter<Const> BlockList::at_index(size_t i) const {
  using List = std::conditional_t<Const, const BlockList, BlockList>;
  List* self = const_cast<List*>(this);
  if (i >= m_size) return Iter<Const>(self, m_chunks.size(), 0);
  const size_t k = chunk_of(i);
  return Iter<Const>(self, k, i - m_starts[k]);
}

}  // namespace brivel::doc
