// The pieces of a comparison: keys, tokens, block texts, marked copies
// and the edit script.
#include "engine/cmd/compare/compare.h"

#include "doc/block/block_list.h"
#include "doc/document/document.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>

namespace brivel::engine::cmd::compare {

std::string CompareOptions::key(std::string_view text) const {
  std::string out;
  if (white_space) {
    out = text;
  } else {
    bool pending = false;
    for (size_t k = 0; k < text.size();) {
      const unicode::Decoded d = unicode::decode_utf8(text, k);
      if (unicode::is_white_space(d.cp)) {
        pending = !out.empty();
      } else {
        if (pending) out += ' ';
        pending = false;
        out.append(text.substr(k, d.len));
      }
      k += d.len;
    }
  }
  if (!case_changes) out = unicode::to_lower(out);
  return out;
}

std::vector<std::string> tokens(std::string_view text, bool characters) {
  std::vector<std::string> out;
  if (characters) {
    for (size_t k = 0; k < text.size();) {
      const unicode::Decoded d = unicode::decode_utf8(text, k);
      out.emplace_back(text.substr(k, d.len));
      k += d.len;
    }
    return out;
  }
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == ' ') {
      out.emplace_back(text.substr(start, k + 1 - start));
      start = k + 1;
    }
  }
  if (start < text.size()) out.emplace_back(text.substr(start));
  return out;
}

std::string block_text(const doc::Block& block, uint32_t depth) {
  return block_text(block, depth, [](const doc::Paragraph& para) { return para.plain_text(); });
}

std::string block_text(const doc::Block& block, uint32_t depth,
                       const std::function<std::string(const doc::Paragraph&)>& para_text) {
  if (const doc::Paragraph* para = block.para()) return para_text(*para);
  const doc::Table* table = block.table();
  if (!table || depth >= MAX_DEPTH) return {};
  std::string out;
  bool first = true;
  for (const doc::Row& row : table->rows) {
    for (const doc::Cell& cell : row.cells) {
      for (const Arc<doc::Block>& inner : cell.blocks) {
        if (!first) out += '\t';
        first = false;
        out += block_text(*inner, depth + 1, para_text);
      }
    }
  }
  return out;
}

doc::Block mark_block(const doc::Block& block, const std::function<void(doc::CharProps&)>& change, uint32_t depth) {
  if (const doc::Paragraph* para = block.para()) {
    doc::Paragraph copy = *para;
    // A failed formatting leaves the copy as far as it got.
    (void)copy.format(0, copy.text.size(), [&](doc::CharProps& props) { change(props); });
    // The paragraph break belongs to the block too: a paragraph inserted or
    // deleted whole goes with its break, or accepting or rejecting it
    // would leave an empty paragraph behind.
    change(copy.mark.make_mut());
    return doc::Block(std::move(copy));
  }
  doc::Table copy = *block.table();
  // The rows take the revision marks the change sets: a table inserted or
  // deleted whole is its rows inserted or deleted, so that resolving it
  // removes the table itself and not only its text.
  doc::CharProps marks;
  change(marks);
  if (depth < MAX_DEPTH) {
    for (doc::Row& row : copy.rows) {
      if (marks.ins) row.props.ins = marks.ins;
      if (marks.del) row.props.del = marks.del;
      for (doc::Cell& cell : row.cells) {
        doc::BlockList marked;
        for (const Arc<doc::Block>& inner : std::as_const(cell.blocks)) {
          marked.push_back(doc::make_block(mark_block(*inner, change, depth + 1)));
        }
        cell.blocks = std::move(marked);
      }
    }
  }
  return doc::Block(std::move(copy));
}

namespace {

// The edit script of id lists, built region by region into `ops`.
//
// A region small enough is aligned exactly: a quadratic fill of the
// longest common subsequence, one bit per cell. A larger one would cost
// too much that way, and cutting it at a window would leave everything
// beyond the window unaligned (two long documents that differ in a few
// places would come out as thousands of changes). So a larger region is
// first cut at anchors, elements found exactly once on each side, kept in
// the order both sides have them (the longest increasing run of their
// places); the stretches between anchors are aligned the same way, each on
// its own. A large region with no anchor at all is aligned through a
// window of SLIDE elements a side that slides along it, half a window at a
// time. The work stays near linear in the sizes for lists that differ in
// few places and is bounded by the size times the window otherwise.
class Aligner {
  // The largest region aligned exactly in one fill.
  static constexpr size_t EXACT_CELLS = size_t{1} << 20;
  // The window that slides along a long region without anchors.
  static constexpr size_t SLIDE = std::min<size_t>(WINDOW, 1024);

 public:
  Aligner(std::span<const uint32_t> xs, std::span<const uint32_t> ys, size_t ids, std::vector<Op>& ops)
      : m_xs(xs), m_ys(ys), m_ops(ops), m_count_x(ids, 0), m_count_y(ids, 0), m_place_y(ids, 0) {}

  // Aligns xs[x0, x1) with ys[y0, y1). False when memory runs out.
  bool align(size_t x0, size_t x1, size_t y0, size_t y1) {
    size_t prefix = 0;
    while (x0 + prefix < x1 && y0 + prefix < y1 && m_xs[x0 + prefix] == m_ys[y0 + prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < x1 - x0 - prefix && suffix < y1 - y0 - prefix && m_xs[x1 - 1 - suffix] == m_ys[y1 - 1 - suffix]) {
      ++suffix;
    }
    m_ops.insert(m_ops.end(), prefix, Op::Keep);
    x0 += prefix;
    y0 += prefix;
    x1 -= suffix;
    y1 -= suffix;
    if (!middle(x0, x1, y0, y1)) return false;
    m_ops.insert(m_ops.end(), suffix, Op::Keep);
    return true;
  }

 private:
  bool middle(size_t x0, size_t x1, size_t y0, size_t y1) {
    if (x0 == x1 || y0 == y1) {
      m_ops.insert(m_ops.end(), x1 - x0, Op::Delete);
      m_ops.insert(m_ops.end(), y1 - y0, Op::Insert);
      return true;
    }
    const size_t m = x1 - x0;
    const size_t n = y1 - y0;
    if (m <= WINDOW && n <= WINDOW && m * n <= EXACT_CELLS) return exact(x0, m, y0, n);
    const std::vector<std::pair<size_t, size_t>> marks = anchors(x0, x1, y0, y1);
    if (marks.empty()) return sliding(x0, x1, y0, y1);
    size_t x = x0;
    size_t y = y0;
    for (const auto& [ax, ay] : marks) {
      if (!align(x, ax, y, ay)) return false;
      m_ops.push_back(Op::Keep);
      x = ax + 1;
      y = ay + 1;
    }
    return align(x, x1, y, y1);
  }

  // The elements found once on each side of the region, in the longest
  // run whose places increase on both sides.
  std::vector<std::pair<size_t, size_t>> anchors(size_t x0, size_t x1, size_t y0, size_t y1) {
    for (size_t k = x0; k < x1; ++k) ++m_count_x[m_xs[k]];
    for (size_t k = y0; k < y1; ++k) {
      ++m_count_y[m_ys[k]];
      m_place_y[m_ys[k]] = k;
    }
    // Places on the second side, in the order of the first.
    std::vector<std::pair<size_t, size_t>> unique;
    for (size_t k = x0; k < x1; ++k) {
      const uint32_t id = m_xs[k];
      if (m_count_x[id] == 1 && m_count_y[id] == 1) unique.emplace_back(k, m_place_y[id]);
    }
    for (size_t k = x0; k < x1; ++k) m_count_x[m_xs[k]] = 0;
    for (size_t k = y0; k < y1; ++k) m_count_y[m_ys[k]] = 0;
    // Patience: tails[l] is the entry ending the best run of length l + 1
    // found so far; each entry remembers the one before it.
    std::vector<size_t> tails;
    std::vector<size_t> before(unique.size(), SIZE_MAX);
    for (size_t k = 0; k < unique.size(); ++k) {
      const size_t y = unique[k].second;
      const auto at = std::lower_bound(tails.begin(), tails.end(), y,
                                       [&](size_t entry, size_t value) { return unique[entry].second < value; });
      if (at != tails.begin()) before[k] = *(at - 1);
      if (at == tails.end()) {
        tails.push_back(k);
      } else {
        *at = k;
      }
    }
    std::vector<std::pair<size_t, size_t>> out(tails.size());
    size_t k = tails.empty() ? SIZE_MAX : tails.back();
    for (size_t n = out.size(); n-- > 0; k = before[k]) out[n] = unique[k];
    return out;
  }

  // A region with no anchors, aligned a window at a time: the script of
  // each window is kept up to half of it on a side the window cuts short,
  // and the next window starts there.
  bool sliding(size_t x0, size_t x1, size_t y0, size_t y1) {
    while (x0 < x1 && y0 < y1) {
      const size_t m = std::min(x1 - x0, SLIDE);
      const size_t n = std::min(y1 - y0, SLIDE);
      const size_t stop_x = m < x1 - x0 ? std::max<size_t>(m / 2, 1) : SIZE_MAX;
      const size_t stop_y = n < y1 - y0 ? std::max<size_t>(n / 2, 1) : SIZE_MAX;
      const std::optional<std::pair<size_t, size_t>> used = exact_until(x0, m, y0, n, stop_x, stop_y);
      if (!used) return false;
      x0 += used->first;
      y0 += used->second;
    }
    m_ops.insert(m_ops.end(), x1 - x0, Op::Delete);
    m_ops.insert(m_ops.end(), y1 - y0, Op::Insert);
    return true;
  }

  // The exact script of xs[x0, x0 + m) and ys[y0, y0 + n), both wholly.
  bool exact(size_t x0, size_t m, size_t y0, size_t n) {
    const auto used = exact_until(x0, m, y0, n, SIZE_MAX, SIZE_MAX);
    if (!used) return false;
    m_ops.insert(m_ops.end(), m - used->first, Op::Delete);
    m_ops.insert(m_ops.end(), n - used->second, Op::Insert);
    return true;
  }

  // The longest common subsequence of xs[x0, x0 + m) and ys[y0, y0 + n),
  // walked from the start until either side is used up or has reached its
  // stop; ties delete before they insert. The elements used on each side.
  std::optional<std::pair<size_t, size_t>> exact_until(size_t x0, size_t m, size_t y0, size_t n, size_t stop_x,
                                                       size_t stop_y) {
    // The fill runs from the bottom-right corner row by row. Two rows of
    // counts suffice; the walk needs only, for each cell whose elements
    // differ, which neighbour is longer, kept as one bit per cell.
    const size_t words = (n + 63) / 64;
    std::vector<uint64_t> deletes_first;
    std::vector<uint32_t> below;
    std::vector<uint32_t> row;
    try {
      deletes_first.assign(m * words, 0);
      below.assign(n + 1, 0);
      row.assign(n + 1, 0);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    const uint32_t* ys = m_ys.data() + y0;
    for (size_t a = m; a-- > 0;) {
      uint64_t* bits = deletes_first.data() + a * words;
      const uint32_t key = m_xs[x0 + a];
      row[n] = 0;
      for (size_t b = n; b-- > 0;) {
        if (key == ys[b]) {
          row[b] = below[b + 1] + 1;
        } else if (below[b] >= row[b + 1]) {
          row[b] = below[b];
          bits[b / 64] |= uint64_t{1} << (b % 64);
        } else {
          row[b] = row[b + 1];
        }
      }
      std::swap(row, below);
    }
    size_t i = 0;
    size_t j = 0;
    while (i < m && j < n && i < stop_x && j < stop_y) {
      if (m_xs[x0 + i] == ys[j]) {
        m_ops.push_back(Op::Keep);
        ++i;
        ++j;
      } else if ((deletes_first[i * words + j / 64] >> (j % 64)) & 1) {
        m_ops.push_back(Op::Delete);
        ++i;
      } else {
        m_ops.push_back(Op::Insert);
        ++j;
      }
    }
    return std::pair{i, j};
  }

  std::span<const uint32_t> m_xs;
  std::span<const uint32_t> m_ys;
  std::vector<Op>& m_ops;
  // Per id, for finding anchors; all zero between uses.
  std::vector<uint32_t> m_count_x;
  std::vector<uint32_t> m_count_y;
  std::vector<size_t> m_place_y;
};

}  // namespace

std::optional<std::vector<Op>> lcs_ops(std::span<const std::string> first, std::span<const std::string> second) {
  // Keys become small numbers first, so the alignment compares integers,
  // not texts.
  std::unordered_map<std::string_view, uint32_t> ids;
  std::vector<uint32_t> xs(first.size());
  std::vector<uint32_t> ys(second.size());
  for (size_t k = 0; k < xs.size(); ++k) xs[k] = ids.try_emplace(first[k], ids.size()).first->second;
  for (size_t k = 0; k < ys.size(); ++k) ys[k] = ids.try_emplace(second[k], ids.size()).first->second;
  std::vector<Op> ops;
  try {
    ops.reserve(xs.size() + ys.size());
    Aligner aligner(xs, ys, ids.size(), ops);
    if (!aligner.align(0, xs.size(), 0, ys.size())) return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return ops;
}

}  // namespace brivel::engine::cmd::compare
