#pragma once
// Table, Row and Cell: a grid of column widths and rows of cells, each cell
// covering one or more grid columns and holding its own shared block list.
//
// Every grid edit is total: an index out of range, a part count below 2, a
// full grid (63 columns) or a full table (32767 rows) makes it do nothing.
// Widths are 32-bit floats in points.

#include "base/arc.h"
#include "doc/block/block_list.h"
#include "doc/table/cell_props.h"
#include "doc/control/control_wrap.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::doc {


inline constexpr uint32_t MAX_TABLE_ROWS = 32767;
inline constexpr uint32_t MAX_GRID_COLS = 63;
/// Levels of tables that documents keep: a table in a story's own list is
/// at level 1, a table in one of its cells at level 2. The Word reader and
/// writer keep as many; the document file reads no deeper, and a document
/// nested deeper is not saved to one.
inline constexpr uint32_t MAX_TABLE_NESTING = 24;
inline constexpr float MIN_NEW_COL_WIDTH = 6.0f;
inline constexpr float DEFAULT_COL_WIDTH = 72.0f;
inline constexpr float GRID_LINE_SNAP = 0.01f;

struct Cell {
  CellProps props;
  BlockList blocks;
  ControlWrap controls;

  /// Default properties with span 1, one empty paragraph, no markers.
  static Cell empty();
  /// The effective span: the stored span, 0 counting as 1, capped at 63.
  uint32_t span() const;

  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Row {
  RowProps props;
  std::vector<Cell> cells;
  ControlWrap controls;

  Row() = default;
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  Row(const Row&);
  Row(Row&&) noexcept;
  Row& operator=(const Row&);
  Row& operator=(Row&&) noexcept;
  ~Row();

  friend bool operator==(const Row&, const Row&);
};

struct Table {
  TableProps props;
  std::vector<float> grid;
  std::vector<Row> rows;
  ControlWrap controls;

  Table() = default;
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  Table(const Table&);
  Table(Table&&) noexcept;
  Table& operator=(const Table&);
  Table& operator=(Table&&) noexcept;
  ~Table();

  /// A rows × cols table (each clamped to its limit, 0 counting as 1) with
  /// equal columns of width/cols points, at least 6; style "TableGrid".
  static Table make(uint32_t rows, uint32_t cols, float width);

  /// Inserts a row modelled on row `model` at index `at`.
  void insert_row(size_t at, size_t model);
  void delete_row(size_t row);
  /// Inserts a grid column before grid column `at` (the grid length appends).
  void insert_col(size_t at);
  void delete_col(size_t col);
  /// Divides a cell into up to `parts` cells side by side.
  void split_cell(size_t row, size_t cell, uint32_t parts);
  /// Merges cells first..last of a row into the first.
  void merge_right(size_t row, size_t first, size_t last);
  /// Merges the rectangle of rows r0..r1 and grid columns c0..c1 (inclusive).
  void merge(size_t r0, size_t r1, size_t c0, size_t c1);

  /// The cell of a row that covers grid column `col`.
  std::optional<size_t> cell_at_grid(size_t row, size_t col) const;
  /// The grid column where a cell starts (a row's total span past its end).
  uint64_t grid_col(size_t row, size_t cell) const;
  /// The larger of the grid length and the widest row.
  uint64_t cols() const;

  friend bool operator==(const Table&, const Table&);
};

}  // namespace brivel::doc
