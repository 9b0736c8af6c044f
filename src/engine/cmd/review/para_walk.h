#pragma once
// A walk over the paragraphs of a block list in reading order, or against
// it, that starts where a position lies instead of at the first paragraph.
//
// The review commands list and visit what the paragraphs carry (tracked
// changes, comment anchors) afresh on every call. The walk goes through the
// blocks themselves with one path it extends and shortens as it goes, so a
// paragraph costs no allocation, and a walk from a position skips what lies
// before it (after it, backwards) by its indices instead of visiting it.
// Tables are entered to the depth the model's list of paragraph paths
// reaches, so what is visited is what that list holds.

#include "doc/block/block.h"
#include "doc/block/block_list.h"
#include "doc/core/position.h"
#include "doc/document/lookup.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace brivel::engine::cmd::review {

/// One paragraph met on a walk.
struct ParaVisit {
  const doc::Path& path;
  const doc::Paragraph& para;
  /// The list holding the paragraph, and its index there.
  const doc::BlockList& list;
  size_t index;
  /// The innermost table around the paragraph, with the row and cell that
  /// hold it; null at the top level.
  const doc::Table* table;
  uint32_t row;
  uint32_t cell;

  /// True when the next block of the same list is a paragraph.
  bool next_is_para() const { return index + 1 < list.size() && list[index + 1]->is_para(); }
};

namespace detail {

template <typename Visit>
class ParaWalker {
 public:
  ParaWalker(const doc::Path* from, bool forward, Visit& visit) : m_from(from), m_forward(forward), m_visit(visit) {}

  // False when the visitor stopped the walk.
  bool list(const doc::BlockList& blocks, uint32_t depth, bool bounded) {
    if (depth > doc::MAX_WALK_DEPTH || blocks.empty()) return true;
    const size_t k = m_path.size();
    // While the path so far is the start's own prefix, the start's index
    // at this level bounds the list; anything else lies wholly on one side.
    bounded = bounded && m_from && m_from->size() > k;
    const size_t n = blocks.size();
    if (m_forward) {
      for (size_t i = bounded ? (*m_from)[k] : 0; i < n; ++i) {
        if (!block(blocks, i, depth, bounded && i == (*m_from)[k])) return false;
      }
    } else {
      for (size_t i = bounded ? std::min<size_t>((*m_from)[k], n - 1) + 1 : n; i-- > 0;) {
        if (!block(blocks, i, depth, bounded && i == (*m_from)[k])) return false;
      }
    }
    return true;
  }

 private:
  bool block(const doc::BlockList& blocks, size_t i, uint32_t depth, bool on_start) {
    m_path.push(static_cast<uint32_t>(i));
    bool go = true;
    const doc::Block& block = *blocks[i];
    if (const doc::Paragraph* para = block.para()) {
      if (!m_from || (m_forward ? m_path >= *m_from : m_path <= *m_from)) {
        go = m_visit(ParaVisit{m_path, *para, blocks, i, m_table, m_row, m_cell});
      }
    } else if (const doc::Table* table = block.table()) {
      go = this->table(*table, depth, on_start && m_from->size() > m_path.size());
    }
    m_path.pop();
    return go;
  }

  // `bounded`: the start lies inside this table, its row and cell next.
  bool table(const doc::Table& t, uint32_t depth, bool bounded) {
    const size_t k = m_path.size();
    const size_t rows = t.rows.size();
    if (rows == 0) return true;
    const doc::Table* outer = m_table;
    const uint32_t outer_row = m_row;
    const uint32_t outer_cell = m_cell;
    m_table = &t;
    bool go = true;
    const auto cell = [&](size_t r, size_t c, bool on_row) {
      const bool on_cell = on_row && m_from->size() > k + 1 && c == (*m_from)[k + 1];
      m_row = static_cast<uint32_t>(r);
      m_cell = static_cast<uint32_t>(c);
      m_path.push(static_cast<uint32_t>(r));
      m_path.push(static_cast<uint32_t>(c));
      const bool more = list(t.rows[r].cells[c].blocks, depth + 1, on_cell);
      m_path.pop();
      m_path.pop();
      return more;
    };
    if (m_forward) {
      for (size_t r = bounded ? (*m_from)[k] : 0; go && r < rows; ++r) {
        const bool on_row = bounded && r == (*m_from)[k];
        const size_t cells = t.rows[r].cells.size();
        for (size_t c = on_row && m_from->size() > k + 1 ? (*m_from)[k + 1] : 0; go && c < cells; ++c) {
          go = cell(r, c, on_row);
        }
      }
    } else {
      for (size_t r = bounded ? std::min<size_t>((*m_from)[k], rows - 1) + 1 : rows; go && r-- > 0;) {
        const bool on_row = bounded && r == (*m_from)[k];
        const size_t cells = t.rows[r].cells.size();
        if (cells == 0) continue;
        size_t c = cells;
        if (on_row && m_from->size() > k + 1) c = std::min<size_t>((*m_from)[k + 1], cells - 1) + 1;
        while (go && c-- > 0) go = cell(r, c, on_row);
      }
    }
    m_table = outer;
    m_row = outer_row;
    m_cell = outer_cell;
    return go;
  }

  const doc::Path* m_from;
  bool m_forward;
  Visit& m_visit;
  doc::Path m_path;
  const doc::Table* m_table = nullptr;
  uint32_t m_row = 0;
  uint32_t m_cell = 0;
};

}  // namespace detail

/// Visits the paragraphs of `blocks` in reading order (`forward`) or
/// against it, from the first one whose path is not before `from` (not
/// after it, backwards; every one when `from` is null). The visitor returns
/// false to stop; the walk then returns false.
template <typename Visit>
bool walk_paras(const doc::BlockList& blocks, const doc::Path* from, bool forward, Visit&& visit) {
  detail::ParaWalker<std::remove_reference_t<Visit>> walker(from, forward, visit);
  return walker.list(blocks, 0, true);
}

}  // namespace brivel::engine::cmd::review
