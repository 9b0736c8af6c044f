// The pieces of a comparison: keys, tokens, block texts, marked copies
// and the edit script.
#include "engine/cmd/compare/compare.h"

#include "doc/block/block_list.h"
#include "doc/document/document.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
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
  if (const doc::Paragraph* para = block.para()) return para->plain_text();
  const doc::Table* table = block.table();
  if (!table || depth >= MAX_DEPTH) return {};
  std::string out;
  bool first = true;
  for (const doc::Row& row : table->rows) {
    for (const doc::Cell& cell : row.cells) {
      for (const Arc<doc::Block>& inner : cell.blocks) {
        if (!first) out += '\t';
        first = false;
        out += block_text(*inner, depth + 1);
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

std::optional<std::vector<Op>> lcs_ops(std::span<const std::string> first, std::span<const std::string> second) {
  const size_t x_size = first.size();
  const size_t y_size = second.size();
  size_t prefix = 0;
  while (prefix < x_size && prefix < y_size && first[prefix] == second[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < x_size - prefix && suffix < y_size - prefix &&
         first[x_size - 1 - suffix] == second[y_size - 1 - suffix]) {
    ++suffix;
  }
  const size_t middle_x = x_size - prefix - suffix;
  const size_t middle_y = y_size - prefix - suffix;

  std::vector<Op> ops;
  ops.reserve(x_size + y_size);
  ops.insert(ops.end(), prefix, Op::Keep);
  size_t i = 0;
  size_t j = 0;
  if (middle_x > 0 && middle_y > 0) {
    const size_t m = std::min(middle_x, WINDOW);
    const size_t n = std::min(middle_y, WINDOW);
    // Keys become small numbers first, so the quadratic fill compares
    // integers, not texts.
    std::unordered_map<std::string_view, uint32_t> ids;
    std::vector<uint32_t> xs(m);
    std::vector<uint32_t> ys(n);
    for (size_t k = 0; k < m; ++k) xs[k] = ids.try_emplace(first[prefix + k], ids.size()).first->second;
    for (size_t k = 0; k < n; ++k) ys[k] = ids.try_emplace(second[prefix + k], ids.size()).first->second;

    // The longest common subsequence of the suffixes X[a..] and Y[b..],
    // filled from the bottom-right corner row by row. Two rows of counts
    // suffice for the fill; the walk back needs only, for each cell whose
    // elements differ, which neighbour is longer, so that choice is kept
    // as one bit per cell (2 MiB at most, where the counts would take 64).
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
    for (size_t a = m; a-- > 0;) {
      uint64_t* bits = deletes_first.data() + a * words;
      const uint32_t key = xs[a];
      row[n] = 0;
      for (size_t b = n; b-- > 0;) {
        if (key == ys[b]) {
          row[b] = below[b + 1] + 1;
        } else if (below[b] >= row[b + 1]) {
          // A tie deletes before it inserts.
          row[b] = below[b];
          bits[b / 64] |= uint64_t{1} << (b % 64);
        } else {
          row[b] = row[b + 1];
        }
      }
      std::swap(row, below);
    }
    while (i < m && j < n) {
      if (xs[i] == ys[j]) {
        ops.push_back(Op::Keep);
        ++i;
        ++j;
      } else if ((deletes_first[i * words + j / 64] >> (j % 64)) & 1) {
        ops.push_back(Op::Delete);
        ++i;
      } else {
        ops.push_back(Op::Insert);
        ++j;
      }
    }
  }
  ops.insert(ops.end(), middle_x - i, Op::Delete);
  ops.insert(ops.end(), middle_y - j, Op::Insert);
  ops.insert(ops.end(), suffix, Op::Keep);
  return ops;
}

}  // namespace brivel::engine::cmd::compare
