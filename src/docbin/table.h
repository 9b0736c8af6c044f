#pragma once
// Tables of a Word 97-2003 file.
//
// A table has no record of its own: its cells are ordinary paragraphs that
// carry the "in table" modifier, each cell ends with a cell mark (0x07), and
// every row closes with one more such paragraph, the row-end mark, whose
// modifiers describe the row (cell boundaries, merges, borders, shading,
// height). `decode` reads what one paragraph's modifiers say about tables;
// the walk keeps it beside the paragraph, and `assemble` turns a story's
// paragraphs into its blocks: plain paragraphs and one table per run of
// table paragraphs. Only one level of tables is built: a table that holds a
// nested one is dissolved into its paragraphs (and counted, so the caller
// can say so).

#include "doc/block/block.h"
#include "doc/block/block_list.h"
#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/valign.h"
#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/text/paragraph.h"
#include "base/opt_box.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::docbin::table {

/// The most cells a row definition, and the most merges a row, may give.
inline constexpr size_t MAX_ROW_CELLS = 63;
inline constexpr size_t MAX_ROW_MERGES = 63;
/// The largest row height, cell width and table indent taken, points.
inline constexpr float MAX_LENGTH = 1584.0f;

/// What one paragraph's modifiers say about tables.
struct RowInfo {
  /// Column widths from the row definition, points.
  std::vector<float> grid;
  /// Where the row definition's first cell begins, points.
  float grid_left = 0;
  /// Horizontal merges (first cell, limit), in modifier order.
  std::vector<std::pair<uint8_t, uint8_t>> merges;
  std::vector<std::pair<uint8_t, doc::VMerge>> vmerges;
  std::vector<std::pair<uint8_t, doc::Rgb>> shading;
  std::vector<std::pair<uint8_t, float>> widths;
  std::vector<std::pair<uint8_t, doc::VAlign>> valigns;
  std::optional<float> height;
  doc::HeightRule height_rule = doc::HeightRule::Auto;
  std::optional<float> indent;
  std::optional<doc::Borders> borders;
  /// Table nesting depth, 0 outside tables.
  uint32_t itap = 0;
  bool in_table = false;
  /// The paragraph is a row-end mark.
  bool row_end = false;
  /// The paragraph ended with a cell mark (set by the walk, not by decode).
  bool cell_end = false;
  bool header = false;
  bool cant_split = false;
  std::optional<doc::Align> align;

  friend bool operator==(const RowInfo&, const RowInfo&) = default;
};

/// One paragraph of a story as the walk made it.
struct ParaOut {
  doc::Paragraph paragraph;
  /// What its modifiers say about tables; kept out of line and only when
  /// they say anything, as most paragraphs are not in a table.
  OptBox<RowInfo> table;
  /// The CP just after its mark (the range end for a last paragraph without one).
  uint32_t end_cp = 0;

  /// The row info, a default one when none is kept.
  const RowInfo& row() const;
};

/// What one paragraph's modifier list (the grpprl of its PAPX) says about
/// tables; `cell_end` false. A modifier cut short ends the reading.
RowInfo decode(std::span<const uint8_t> grpprl);

/// Widths from cell boundaries (points): boundary i + 1 - boundary i, a
/// negative difference giving 0.
std::vector<float> def_table_grid(std::span<const float> boundaries);

/// What assembly made besides the blocks.
struct AssembleTally {
  /// Tables holding a nested table, read as their paragraphs.
  uint64_t nested_tables = 0;
};

/// A story's paragraphs (used up) into its blocks.
doc::BlockList assemble(std::vector<ParaOut>&& paras, AssembleTally* tally = nullptr);

}  // namespace brivel::docbin::table
