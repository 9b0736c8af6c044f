// Equation arrays and matrices: rows split into columns (at "&" marks, or
// into cells), columns sized to their widest entry, and the rows stacked
// one under the other with the whole stack centred on the math axis.

#include "layout/math/ctx.h"

#include <algorithm>

namespace brivel::layout::math {

namespace {

// Caret extents of the stops of one row argument that have none yet.
void fill_row_slots(Bx& box, const std::vector<doc::MathStep>& row_path, float em) {
  for (Slot& slot : box.slots) {
    if (slot.up > 0 || slot.down > 0 || slot.path != row_path) continue;
    slot.up = std::max(box.ascent, 0.72f * em) - slot.y;
    slot.down = std::max(box.descent, 0.22f * em) + slot.y;
  }
}

}  // namespace

Stack Ctx::stack_rows(std::vector<StackRow> rows, MathStyle style, float gap, float min_distance) const {
  Stack out;
  if (rows.empty()) return out;
  out.baselines.reserve(rows.size());
  float baseline = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      const float needed = rows[i - 1].first.descent + gap + rows[i].first.ascent;
      baseline -= std::max(needed, min_distance);
    }
    out.baselines.push_back(baseline);
  }
  // The middle of the stack, from the first row's top to the last row's
  // bottom, goes on the math axis.
  const float axis = k(constant::AXIS_HEIGHT, 0.25f, style);
  const float shift = (rows.back().first.descent - out.baselines.back() - rows.front().first.ascent) / 2 + axis;
  float width = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    auto& [row_box, x] = rows[i];
    width = std::max(width, x + row_box.width);
    out.baselines[i] += shift;
    out.box.put(std::move(row_box), x, out.baselines[i]);
  }
  out.box.width = width;
  return out;
}

Stack Ctx::eq_rows(std::span<const doc::NodeList> rows, MathStyle style, size_t depth) {
  const float em = level_size(style);
  const size_t node_index = indices.empty() ? 0 : indices.back();
  const size_t count = std::min(rows.size(), MAX_ARRAY_ROWS);

  // Each row as its cells (one per alignment group) and its caret path.
  std::vector<std::vector<Bx>> cells(count);
  std::vector<std::vector<doc::MathStep>> paths(count);
  for (size_t r = 0; r < count; ++r) {
    path.push_back({node_index, r});
    paths[r] = path;
    std::vector<RowAtom> atoms = row(rows[r], style, depth, 0);
    if (atoms.empty()) atoms.emplace_back(placeholder(style), 0);
    path.pop_back();

    uint32_t last_group = 0;
    for (const RowAtom& a : atoms) last_group = std::max(last_group, a.second);
    const size_t groups = std::min<size_t>(size_t{last_group} + 1, MAX_ALIGN_COLUMNS);

    std::vector<Bx> boxes;
    boxes.reserve(atoms.size());
    for (RowAtom& a : atoms) boxes.push_back(std::move(a.first));
    // Spaces come from the whole row, across the marks, so that an aligned
    // operator keeps the space before it.
    const std::vector<float> gaps = gaps_between(boxes, style, em);
    std::vector<std::vector<Bx>> grouped(groups);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const size_t g = std::min<size_t>(atoms[i].second, groups - 1);
      if (gaps[i] > 0) {
        // The space stays right of the alignment point, with the operator.
        Bx spaced;
        spaced.width = gaps[i] + boxes[i].width;
        spaced.left = boxes[i].left;
        spaced.right = boxes[i].right;
        spaced.put(std::move(boxes[i]), gaps[i], 0);
        grouped[g].push_back(std::move(spaced));
      } else {
        grouped[g].push_back(std::move(boxes[i]));
      }
    }
    cells[r].reserve(groups);
    for (std::vector<Bx>& g : grouped) cells[r].push_back(hcat(std::move(g)));
  }

  size_t columns = 0;
  for (const auto& row_cells : cells) columns = std::max(columns, row_cells.size());
  std::vector<float> column_width(columns, 0.0f);
  for (const auto& row_cells : cells)
    for (size_t j = 0; j < row_cells.size(); ++j) column_width[j] = std::max(column_width[j], row_cells[j].width);
  float array_width = 0;
  for (float w : column_width) array_width += w;

  std::vector<StackRow> stacked;
  stacked.reserve(count);
  for (size_t r = 0; r < count; ++r) {
    Bx row_box;
    float x = 0;
    float reached = 0;
    for (size_t j = 0; j < cells[r].size(); ++j) {
      Bx& cell = cells[r][j];
      const float cell_width = cell.width;
      if (columns == 1) {
        // A single column is centred below: the row is as wide as its cell.
        row_box.put(std::move(cell), x, 0);
        reached = std::max(reached, x + cell_width);
      } else {
        // Columns pair up around the alignment points: right-aligned, then
        // left-aligned.
        const float dx = j % 2 == 0 ? column_width[j] - cell_width : 0.0f;
        row_box.put(std::move(cell), x + dx, 0);
        reached = std::max(reached, x + column_width[j]);
      }
      x += column_width[j];
    }
    row_box.width = reached;
    const float offset = columns == 1 ? std::max((array_width - row_box.width) / 2, 0.0f) : 0.0f;
    fill_row_slots(row_box, paths[r], em);
    stacked.emplace_back(std::move(row_box), offset);
  }

  Stack out = stack_rows(std::move(stacked), style, 0.1f * em, 1.1f * em);
  out.box.width = std::max(out.box.width, array_width);
  return out;
}

Bx Ctx::matrix(const doc::mnode::Matrix& m, MathStyle style, size_t depth) {
  const float s = level_size(style);
  const size_t count = std::min(m.rows.size(), MAX_ARRAY_ROWS);

  // Cells are numbered over the whole matrix, the dropped ones included, so
  // that a caret path names the same cell whatever is shown.
  std::vector<std::vector<Bx>> cells(count);
  size_t argument = 0;
  for (size_t r = 0; r < count; ++r) {
    const auto& row_cells = m.rows[r];
    const size_t shown = std::min(row_cells.size(), MAX_MATRIX_CELLS);
    cells[r].reserve(shown);
    for (size_t j = 0; j < shown; ++j) cells[r].push_back(sub(argument + j, row_cells[j], style, depth));
    argument += row_cells.size();
  }

  size_t columns = 0;
  for (const auto& row_cells : cells) columns = std::max(columns, row_cells.size());
  std::vector<float> column_width(columns, 0.0f);
  for (const auto& row_cells : cells)
    for (size_t j = 0; j < row_cells.size(); ++j) column_width[j] = std::max(column_width[j], row_cells[j].width);

  const float gap = 0.8f * s;
  std::vector<StackRow> stacked;
  stacked.reserve(count);
  for (auto& row_cells : cells) {
    Bx row_box;
    float x = 0;
    for (size_t j = 0; j < row_cells.size(); ++j) {
      const float w = column_width[j];
      const float cell_width = row_cells[j].width;
      const doc::ColJc jc = j < m.col_jc.size() ? m.col_jc[j] : doc::ColJc::Center;
      const float dx = jc == doc::ColJc::Right ? w - cell_width : jc == doc::ColJc::Left ? 0.0f : (w - cell_width) / 2;
      row_box.put(std::move(row_cells[j]), x + dx, 0);
      x += w + gap;
    }
    row_box.width = std::max(x - gap, 0.0f);
    stacked.emplace_back(std::move(row_box), 0.0f);
  }

  Stack out = stack_rows(std::move(stacked), style, 0.25f * s, 1.2f * s);
  float width = 0;
  for (float w : column_width) width += w;
  if (columns > 0) width += gap * static_cast<float>(columns - 1);
  out.box.width = width;
  return std::move(out.box);
}

}  // namespace brivel::layout::math
