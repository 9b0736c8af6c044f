/*
 * Decodes the table modifiers of a paragraph into a RowInfo and groups a story's flat list of
 * paragraphs into tables. `decode` handles one modifier list at a time and keeps per-cell values
 * as lists of (cell index, value), because the number of cells is not known there. `assemble` then
 * feeds the paragraphs in story order to an Assembler, which collects pending paragraphs into
 * cells, cells into rows and rows into a table. The paragraph that ends a row supplies that row's
 * properties, so they are applied only once its cells exist. The first paragraph outside a table,
 * or the end of the story, closes the open table.
 */
#include "docbin/table.h"

#include "docbin/sprm.h"
#include "doc/block/block.h"
#include "doc/table/table.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::docbin::table {
namespace {

constexpr uint16_t SPRM_IN_TABLE = 0x2416;
constexpr uint16_t SPRM_ROW_END = 0x2417;
constexpr uint16_t SPRM_CANT_SPLIT_90 = 0x3403;
constexpr uint16_t SPRM_CANT_SPLIT = 0x3466;
constexpr uint16_t SPRM_HEADER = 0x3404;
constexpr uint16_t SPRM_JC_90 = 0x5400;
constexpr uint16_t SPRM_JC = 0x548A;
constexpr uint16_t SPRM_MERGE = 0x5624;
constexpr uint16_t SPRM_ITAP = 0x6649;
constexpr uint16_t SPRM_ROW_HEIGHT = 0x9407;
constexpr uint16_t SPRM_DXA_LEFT = 0x9601;
constexpr uint16_t SPRM_GAP_HALF = 0x9602;
constexpr uint16_t SPRM_BORDERS_80 = 0xD605;
constexpr uint16_t SPRM_SHD_80 = 0xD609;
constexpr uint16_t SPRM_VMERGE = 0xD62B;
constexpr uint16_t SPRM_VALIGN = 0xD62C;
constexpr uint16_t SPRM_SET_SHD = 0xD62D;
constexpr uint16_t SPRM_CELL_WIDTH = 0xD635;

// The caller must have checked that two bytes exist at `at`.
int16_t i16_at(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

// The 16 colours of a colour index; 0 (automatic) and anything above 16 are none.
std::optional<doc::Rgb> ico_color(uint32_t ico) {
  static constexpr std::array<uint32_t, 16> PALETTE = {
      0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0xFFFF00, 0xFFFFFF,
      0x000080, 0x008080, 0x008000, 0x800080, 0x800000, 0x808000, 0x808080, 0xC0C0C0,
  };
  if (ico < 1 || ico > 16) return std::nullopt;
  // Palette entries are 0xRRGGBB and the index counts from 1: index 2 gives 0x0000FF, blue.
  const uint32_t v = PALETTE[ico - 1];
  return doc::Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// The reader's own mapping of stored line types; every value not named is single.
doc::BorderStyle border_style(uint8_t type) {
  switch (type) {
    case 0: return doc::BorderStyle::None;
    case 2:
    case 21: return doc::BorderStyle::Thick;
    case 3: return doc::BorderStyle::Double;
    case 4:
    case 5: return doc::BorderStyle::Dotted;
    case 6:
    case 7: return doc::BorderStyle::Dashed;
    case 8:
    case 9: return doc::BorderStyle::DotDash;
    case 10:
    case 24: return doc::BorderStyle::Wave;
    case 17: return doc::BorderStyle::Triple;
    default: return doc::BorderStyle::Single;
  }
}

std::optional<doc::Border> brc80(std::span<const uint8_t> b) {
  const uint8_t width = b[0];
  const uint8_t type = b[1];
  // Only an all-zero width and type means "no border stated"; type 0 with a width gives an
  // explicit border of style None.
  if (type == 0 && width == 0) return std::nullopt;
  doc::Border border;
  border.style = border_style(type);
  // Widths are in eighths of a point: 6 gives 0.75 pt, and 1 is raised from 0.125 to 0.25 pt.
  border.width = std::clamp(static_cast<float>(width) / 8.0f, 0.25f, 12.0f);
  border.color = ico_color(b[2]);
  border.space = static_cast<float>(b[3] & 0x1F);
  return border;
}

doc::Borders borders_80(std::span<const uint8_t> operand) {
  doc::Borders out;
  std::optional<doc::Border>* sides[6] = {&out.top, &out.left, &out.bottom, &out.right, &out.between, &out.inside_v};
  for (size_t k = 0; k < 6; ++k) {
    // Byte 0 is the operand's own size, followed by four bytes a side. Sides that are cut off stay
    // unset.
    const size_t at = 1 + 4 * k;
    if (at + 4 > operand.size()) break;
    *sides[k] = brc80(operand.subspan(at, 4));
  }
  return out;
}

// The merge flags of a row definition's cell descriptors: the first two
// bits merge a cell into the one before it (the older way of writing a
// horizontal merge), the next ones continue or restart a vertical merge.
struct CellFlags {
  // Half-open cell ranges: (first, one past the last).
  std::vector<std::pair<uint8_t, uint8_t>> merges;
  std::vector<std::pair<uint8_t, doc::VMerge>> vmerges;
};

constexpr size_t CELL_DESCRIPTOR_BYTES = 20;
constexpr uint16_t TC_FIRST_MERGED = 0x0001;
constexpr uint16_t TC_MERGED = 0x0002;
constexpr uint16_t TC_VERT_MERGE = 0x0020;
constexpr uint16_t TC_VERT_RESTART = 0x0040;

// Reads a row definition: two size bytes, the cell count, count + 1 boundaries of two bytes, then
// 20 bytes for each cell. For two cells the boundaries lie at 3, 5 and 7 and the descriptors at 9
// and 29. A later definition replaces the grid and flags of an earlier one, even when it turns out
// to be unusable.
void def_table(RowInfo& row, CellFlags& flags, std::span<const uint8_t> operand) {
  row.grid.clear();
  row.grid_left = 0;
  flags = {};
  if (operand.size() < 3) return;
  const size_t count = operand[2];
  if (count == 0 || count > MAX_ROW_CELLS) return;
  std::vector<float> boundaries;
  for (size_t k = 0; k <= count && 3 + 2 * k + 2 <= operand.size(); ++k)
    boundaries.push_back(static_cast<float>(i16_at(operand, 3 + 2 * k)) / 20.0f);
  row.grid = def_table_grid(boundaries);
  if (!boundaries.empty()) row.grid_left = boundaries.front();
  // The cell descriptors follow the boundaries; those cut off say nothing.
  const size_t descriptors = 3 + 2 * (count + 1);
  // The first cell of the horizontal merge being read, or none.
  constexpr size_t NO_MERGE = SIZE_MAX;
  size_t merge_first = NO_MERGE;
  size_t read = 0;
  for (size_t k = 0; k < count && descriptors + CELL_DESCRIPTOR_BYTES * (k + 1) <= operand.size(); ++k) {
    const uint16_t tcgrf = static_cast<uint16_t>(i16_at(operand, descriptors + CELL_DESCRIPTOR_BYTES * k));
    read = k + 1;
    if (tcgrf & TC_VERT_MERGE)
      flags.vmerges.emplace_back(static_cast<uint8_t>(k),
                                 (tcgrf & TC_VERT_RESTART) ? doc::VMerge::Restart : doc::VMerge::Continue);
    // A cell with both bits set starts a new merge instead of continuing the previous one.
    const bool continues = (tcgrf & TC_MERGED) && !(tcgrf & TC_FIRST_MERGED);
    if (merge_first != NO_MERGE && !continues) {
      // Flags of first, merged, none for cells 0 to 2 close the merge at k = 2 and store (0, 2). A
      // first cell with nothing merged into it is no merge.
      if (k - merge_first >= 2) flags.merges.emplace_back(static_cast<uint8_t>(merge_first), static_cast<uint8_t>(k));
      merge_first = NO_MERGE;
    }
    if (tcgrf & TC_FIRST_MERGED) merge_first = k;
  }
  // Closes a merge that runs to the last descriptor. `read` is used rather than `count`, so
  // descriptors that were cut off are not taken in.
  if (merge_first != NO_MERGE && read >= merge_first + 2)
    flags.merges.emplace_back(static_cast<uint8_t>(merge_first), static_cast<uint8_t>(read));
}

void shd_80(RowInfo& row, std::span<const uint8_t> operand) {
  const size_t count = std::min(MAX_ROW_CELLS, (operand.size() - 1) / 2);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t shd = static_cast<uint16_t>(operand[1 + 2 * i] | (operand[2 + 2 * i] << 8));
    const uint32_t fore = shd & 0x1F;
    const uint32_t back = (shd >> 5) & 0x1F;
    const uint32_t pattern = shd >> 10;
    if (pattern == 0 || (fore == 31 && back == 31)) continue;
    // Pattern 1 is solid and shows the foreground; the other patterns that get here are reduced to
    // their background. For example, 0x0402 is pattern 1 with foreground index 2, blue.
    if (auto color = ico_color(pattern == 1 ? fore : back))
      row.shading.emplace_back(static_cast<uint8_t>(i), *color);
  }
}

void set_shd(RowInfo& row, std::span<const uint8_t> operand) {
  if (operand.size() < 13) return;
  const uint16_t pattern = static_cast<uint16_t>(operand[11] | (operand[12] << 8));
  if (pattern == 0 || pattern == 0xFFFF) return;
  // The foreground colour starts at byte 3 and the background at byte 7, each as red, green, blue
  // and a fourth byte that marks automatic when it is 0xFF.
  const size_t at = pattern == 1 ? 3 : 7;
  if (operand[at + 3] == 0xFF) return;  // automatic
  const doc::Rgb color{operand[at], operand[at + 1], operand[at + 2]};
  for (uint32_t i = operand[1]; i < operand[2]; ++i) row.shading.emplace_back(static_cast<uint8_t>(i), color);
}

}  // namespace

const RowInfo& ParaOut::row() const {
  // One shared default row lets paragraphs without table data be asked like the others; being
  // static, it outlives the returned reference.
  static const RowInfo NONE;
  return table ? *table : NONE;
}

std::vector<float> def_table_grid(std::span<const float> boundaries) {
  std::vector<float> widths;
  // Boundaries 0, 72 and 180 give widths 72 and 108. A boundary that runs backwards gives width 0,
  // which keeps the number of columns.
  for (size_t k = 0; k + 1 < boundaries.size(); ++k) widths.push_back(std::max(0.0f, boundaries[k + 1] - boundaries[k]));
  return widths;
}

// Single values follow the last modifier that sets them, while per-cell lists are only appended to
// and the first entry for a cell wins later in `first_of`. Operands have at least the size their
// opcode implies, so only the variable-size ones need length checks here.
RowInfo decode(std::span<const uint8_t> grpprl) {
  RowInfo row;
  std::optional<int16_t> dxa_left;
  int16_t gap_half = 0;
  CellFlags flags;
  SprmCursor cursor(grpprl);
  for (Sprm sprm; cursor.next(sprm);) {
    const std::span<const uint8_t> o = sprm.operand;
    switch (sprm.op) {
      case SPRM_IN_TABLE: row.in_table = o[0] != 0; break;
      case SPRM_ROW_END: row.row_end = o[0] != 0; break;
      case SPRM_CANT_SPLIT_90:
      case SPRM_CANT_SPLIT: row.cant_split = o[0] != 0; break;
      case SPRM_HEADER: row.header = o[0] != 0; break;
      case SPRM_JC_90:
      case SPRM_JC: {
        const uint16_t jc = static_cast<uint16_t>(o[0] | (o[1] << 8));
        row.align = jc == 1 ? doc::Align::Center : jc == 2 ? doc::Align::Right : doc::Align::Left;
        break;
      }
      case SPRM_MERGE:
        // An empty or reversed range is dropped, so stored merges satisfy first < end.
        if (o[1] > o[0]) row.merges.emplace_back(o[0], o[1]);
        break;
      case SPRM_ITAP: {
        const int32_t itap = static_cast<int32_t>(o[0] | (o[1] << 8) | (o[2] << 16) | (uint32_t{o[3]} << 24));
        // A negative depth counts as 0, as it would otherwise turn into a huge unsigned one and
        // make the table look nested.
        row.itap = itap < 0 ? 0 : static_cast<uint32_t>(itap);
        break;
      }
      case SPRM_ROW_HEIGHT: {
        // Widened before negation, since -32768 has no positive 16-bit counterpart. The sign picks
        // the rule: -480 is exactly 24 pt, 480 at least 24 pt.
        const int32_t value = i16_at(o, 0);
        row.height = std::min(static_cast<float>(value < 0 ? -value : value) / 20.0f, MAX_LENGTH);
        row.height_rule = value < 0 ? doc::HeightRule::Exact : doc::HeightRule::AtLeast;
        break;
      }
      case SPRM_DXA_LEFT: dxa_left = i16_at(o, 0); break;
      case SPRM_GAP_HALF: gap_half = i16_at(o, 0); break;
      case SPRM_BORDERS_80: row.borders = borders_80(o); break;
      case SPRM_TDEF_TABLE: def_table(row, flags, o); break;
      case SPRM_SHD_80: shd_80(row, o); break;
      case SPRM_VMERGE:
        // Only 1 (continue) and 3 (restart) are recorded, so another value leaves the cell to the
        // descriptor flags added after the loop.
        if (o.size() >= 3 && (o[2] == 3 || o[2] == 1))
          row.vmerges.emplace_back(o[1], o[2] == 3 ? doc::VMerge::Restart : doc::VMerge::Continue);
        break;
      case SPRM_VALIGN:
        if (o.size() >= 4) {
          const doc::VAlign v = o[3] == 1 ? doc::VAlign::Center : o[3] == 2 ? doc::VAlign::Bottom : doc::VAlign::Top;
          for (uint32_t i = o[1]; i < o[2]; ++i) row.valigns.emplace_back(static_cast<uint8_t>(i), v);
        }
        break;
      case SPRM_SET_SHD: set_shd(row, o); break;
      case SPRM_CELL_WIDTH:
        // Widths are taken only for unit code 3, where the value is in twips; other units leave
        // the cell without an explicit width.
        if (o.size() >= 6 && o[3] == 3) {
          const float width = std::clamp(static_cast<float>(i16_at(o, 4)) / 20.0f, 0.0f, MAX_LENGTH);
          const uint32_t limit = std::min<uint32_t>(o[2], MAX_ROW_CELLS);
          for (uint32_t i = o[1]; i < limit; ++i) row.widths.emplace_back(static_cast<uint8_t>(i), width);
        }
        break;
      default: break;
    }
  }
  // The descriptors' flags come after the merge modifiers: an explicit
  // vertical merge of a cell wins (the first entry of a cell counts), and
  // the older horizontal flags count only where no merge modifier says more.
  row.vmerges.insert(row.vmerges.end(), flags.vmerges.begin(), flags.vmerges.end());
  if (row.merges.empty()) row.merges = std::move(flags.merges);
  // Worked out after the loop because the half gap may come after the left offset. With both at
  // 108 the indent is 0. Without a left offset it stays unset, so `take` can use a later row's
  // value.
  if (dxa_left)
    row.indent = std::clamp(static_cast<float>(int32_t{*dxa_left} - gap_half) / 20.0f, -MAX_LENGTH, MAX_LENGTH);
  return row;
}

namespace {

using Blocks = std::vector<Arc<doc::Block>>;

Arc<doc::Block> paragraph_block(doc::Paragraph p) { return doc::make_block(doc::Block(std::move(p))); }

bool is_empty_paragraph(const Arc<doc::Block>& block) {
  const doc::Paragraph* p = block->para();
  return p && p->text.empty();
}

// A cell while its row can still change: merging moves and erases entries here before the final
// `doc::Cell` is made.
struct CellBuild {
  doc::CellProps props;
  Blocks blocks;
};

// The state of one story's assembly: the table being built and the output.
class Assembler {
 public:
  explicit Assembler(AssembleTally* tally) : m_tally(tally) {}

  void take(ParaOut&& para) {
    const RowInfo& row = para.row();
    if (!(row.in_table || row.row_end || row.cell_end)) {
      if (m_in_table) flush_table();
      m_out.push_back(paragraph_block(std::move(para.paragraph)));
      return;
    }
    m_in_table = true;
    // The deepest level seen anywhere in the table decides in `flush_table` whether it counts as
    // nested.
    m_depth = std::max(m_depth, row.itap);
    // Table-wide values come from the first paragraph that states them; later rows do not override
    // them.
    if (m_grid.empty() && !row.grid.empty()) m_grid = row.grid;
    if (!m_props.borders && row.borders) m_props.borders = row.borders;
    if (!m_props.align && row.align) m_props.align = row.align;
    if (!m_props.indent && row.indent) m_props.indent = row.indent;
    const bool empty = para.paragraph.text.empty();
    // A paragraph that does not end a cell just waits for the mark that does, so one cell can hold
    // several paragraphs.
    if (!row.cell_end) {
      m_pending.push_back(paragraph_block(std::move(para.paragraph)));
    } else if (!row.row_end) {
      // An empty paragraph here is only the cell mark, and adding it would put a blank line after
      // the cell's text. If the cell has nothing else, `flush_cell` supplies an empty paragraph.
      if (!empty) m_pending.push_back(paragraph_block(std::move(para.paragraph)));
      flush_cell();
    } else {
      if (!empty) m_pending.push_back(paragraph_block(std::move(para.paragraph)));
      // The row mark normally follows the last cell's own mark and adds no cell. Leftover text
      // becomes one more cell, and a row without cells gets one, so no row is built empty.
      if (!m_pending.empty() || m_cells.empty()) flush_cell();
      m_rows.push_back(build_row(row));
      m_cells.clear();
    }
  }

  doc::BlockList finish() {
    if (m_in_table) flush_table();
    return std::move(m_out);
  }

 private:
  void flush_cell() {
    CellBuild cell;
    cell.props.span = 1;
    if (m_pending.empty()) {
      // A cell holds at least one block; `build_row` relies on this when it looks at a cell's
      // first block.
      cell.blocks.push_back(paragraph_block(doc::Paragraph()));
    } else {
      cell.blocks = std::move(m_pending);
    }
    m_pending.clear();
    m_cells.push_back(std::move(cell));
  }

  // The first entry of each cell index (indexes are single bytes), so that
  // a row of many cells and long lists costs their sum, not their product.
  template <typename T>
  static std::array<std::optional<T>, 256> first_of(const std::vector<std::pair<uint8_t, T>>& list) {
    std::array<std::optional<T>, 256> first{};
    for (const auto& [index, value] : list) {
      if (!first[index]) first[index] = value;
    }
    return first;
  }

  void cell_props(const RowInfo& info) {
    const auto vmerges = first_of(info.vmerges);
    const auto widths = first_of(info.widths);
    const auto shading = first_of(info.shading);
    const auto valigns = first_of(info.valigns);
    for (size_t i = 0; i < std::min<size_t>(m_cells.size(), 256); ++i) {
      doc::CellProps& p = m_cells[i].props;
      if (vmerges[i]) p.vmerge = *vmerges[i];
      if (widths[i]) p.width = *widths[i];
      if (shading[i]) p.shading = *shading[i];
      if (valigns[i]) p.valign = *valigns[i];
    }
  }

  doc::Row build_row(const RowInfo& info) {
    // Must come before the merges: the lists index cells as the row was stored, and merging shifts
    // the later ones. A merged cell therefore keeps the properties of its first cell.
    if (!info.vmerges.empty() || !info.widths.empty() || !info.shading.empty() || !info.valigns.empty())
      cell_props(info);
    // Each merge reads the row as the merges before it left it.
    const size_t merges = std::min(info.merges.size(), MAX_ROW_MERGES);
    for (size_t m = 0; m < merges; ++m) {
      // With four cells, (0, 2) leaves three, so a following (1, 3) joins the cells first stored
      // at 2 and 3.
      const size_t first = info.merges[m].first;
      const size_t end = std::min<size_t>(info.merges[m].second, m_cells.size());
      if (first >= end || end - first < 2) continue;
      CellBuild& target = m_cells[first];
      for (size_t k = first + 1; k < end; ++k) {
        for (Arc<doc::Block>& block : m_cells[k].blocks) {
          if (!is_empty_paragraph(block)) target.blocks.push_back(std::move(block));
        }
      }
      // Erasing starts after `first`, so the reference `target` stays valid.
      m_cells.erase(m_cells.begin() + static_cast<ptrdiff_t>(first + 1), m_cells.begin() + static_cast<ptrdiff_t>(end));
      target.props.span = static_cast<uint32_t>(std::min(end - first, MAX_ROW_CELLS));
      // Drops the blank placeholder of a first cell that was empty once blocks from the other
      // cells stand behind it.
      if (target.blocks.size() > 1 && is_empty_paragraph(target.blocks.front())) target.blocks.erase(target.blocks.begin());
    }
    // Has to run after the merges, which set the spans it reads, and before the loop below moves
    // the cells away. It adds one entry for each built row, which keeps m_edges parallel to
    // m_rows.
    m_edges.push_back(row_edges(info, m_cells));
    doc::Row out;
    out.props.height = info.height;
    out.props.height_rule = info.height_rule;
    out.props.header = info.header;
    out.props.cant_split = info.cant_split;
    out.cells.reserve(m_cells.size());
    for (CellBuild& cell : m_cells) {
      doc::Cell c;
      c.props = std::move(cell.props);
      c.blocks = doc::BlockList(cell.blocks.begin(), cell.blocks.end());
      out.cells.push_back(std::move(c));
    }
    return out;
  }

  // Where a row's cells end, by its own definition: its first boundary,
  // then each cell's right edge (a merged cell's is that of the last cell
  // it took in). None when the definition does not describe these cells.
  static std::optional<std::vector<float>> row_edges(const RowInfo& info, const std::vector<CellBuild>& cells) {
    if (info.grid.empty() || cells.empty()) return std::nullopt;
    std::vector<float> edges{info.grid_left};
    size_t column = 0;
    for (const CellBuild& cell : cells) {
      float edge = edges.back();
      for (uint32_t k = 0; k < cell.props.span; ++k) {
        if (column >= info.grid.size()) return std::nullopt;
        edge += info.grid[column++];
      }
      edges.push_back(edge);
    }
    if (column != info.grid.size()) return std::nullopt;
    return edges;
  }

  // Rows may divide the table differently: a cell merged across columns is
  // often written as one wider cell of its row. When one row has every
  // boundary that any row has, those boundaries are the table's grid, and
  // each cell spans the grid columns between its own boundaries, as it
  // shows on the page.
  void spans_from_boundaries() {
    constexpr float TOLERANCE = 0.5f;
    std::vector<float> all;
    for (const auto& edges : m_edges) {
      if (edges) all.insert(all.end(), edges->begin(), edges->end());
    }
    if (all.empty()) return;
    std::ranges::sort(all);
    std::vector<float> grid_edges{all.front()};
    for (float edge : all) {
      // Compares with the last edge kept, not the previous value, so close edges cannot chain: 0,
      // 0.4 and 0.8 keep 0 and 0.8.
      if (edge - grid_edges.back() > TOLERANCE) grid_edges.push_back(edge);
    }
    const size_t columns = grid_edges.size() - 1;
    if (columns == 0 || columns > MAX_ROW_CELLS) return;
    // Where every row already divides the table alike, nothing changes; and
    // only a row that has every boundary makes the grid: rows whose
    // boundaries cross each other stay as built.
    bool differ = false;
    bool finest = false;
    for (const auto& edges : m_edges) {
      // Edge counts stand in for comparing edges: a row with as many as the combined grid is taken
      // to have every boundary.
      if (edges && edges->size() != grid_edges.size()) differ = true;
      if (edges && edges->size() == grid_edges.size()) finest = true;
    }
    if (!differ || !finest) return;
    // Gives the first grid edge that is not more than the tolerance left of `edge`, or the number
    // of grid edges when there is none, which the `to > columns` test rejects.
    const auto column_of = [&](float edge) {
      size_t k = 0;
      while (k < grid_edges.size() && grid_edges[k] + TOLERANCE < edge) ++k;
      return k;
    };
    for (size_t r = 0; r < m_rows.size() && r < m_edges.size(); ++r) {
      if (!m_edges[r]) continue;
      const std::vector<float>& edges = *m_edges[r];
      std::vector<uint32_t> spans;
      for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const size_t from = column_of(edges[i]);
        const size_t to = column_of(edges[i + 1]);
        // Stopping early leaves fewer spans than cells, and the size check below then keeps the
        // whole row as built instead of changing part of it.
        if (to <= from || to > columns) break;
        spans.push_back(static_cast<uint32_t>(to - from));
      }
      if (spans.size() != m_rows[r].cells.size()) continue;
      // With rows at 0, 72, 144 and at 0, 144, the second row's only cell runs from column 0 to 2
      // and gets span 2.
      for (size_t i = 0; i < spans.size(); ++i) m_rows[r].cells[i].props.span = spans[i];
    }
    m_grid.clear();
    for (size_t k = 0; k < columns; ++k) m_grid.push_back(grid_edges[k + 1] - grid_edges[k]);
  }

  void flush_table() {
    // The story left the table without a row mark: what was collected becomes a last row with
    // default properties.
    if (!m_cells.empty() || !m_pending.empty()) {
      flush_cell();
      doc::Row last = build_row(RowInfo{});
      for (size_t i = 0; i < last.cells.size(); ++i) {
        doc::Cell& cell = last.cells[i];
        // That row has no definition of its own, so its cells borrow the table grid's widths by
        // position.
        if (!cell.props.width && cell.props.span == 1 && i < m_grid.size()) cell.props.width = m_grid[i];
      }
      m_rows.push_back(std::move(last));
    }
    // May replace m_grid, so it has to run before the grid is copied into the table.
    spans_from_boundaries();
    if (!m_rows.empty() && m_depth >= 2) {
      // A nested table is not built: its paragraphs stand in the story.
      if (m_tally) ++m_tally->nested_tables;
      for (doc::Row& row : m_rows) {
        for (doc::Cell& cell : row.cells) {
          // Blocks go out row by row and cell by cell, which keeps the reading order of the text.
          for (const Arc<doc::Block>& block : cell.blocks) m_out.push_back(block);
        }
      }
    } else if (!m_rows.empty()) {
      doc::Table t;
      t.props = m_props;
      t.grid = m_grid;
      t.rows = std::move(m_rows);
      m_out.push_back(doc::make_block(doc::Block(std::move(t))));
    }
    // Everything but the output and the tally is reset, because the same Assembler goes on to the
    // story's next table and takes the first grid and properties it sees.
    m_rows.clear();
    m_edges.clear();
    m_cells.clear();
    m_pending.clear();
    m_grid.clear();
    m_props = doc::TableProps{};
    m_depth = 0;
    m_in_table = false;
  }

  AssembleTally* m_tally;
  doc::BlockList m_out;
  std::vector<doc::Row> m_rows;
  // Each built row's cell boundaries, beside m_rows.
  std::vector<std::optional<std::vector<float>>> m_edges;
  std::vector<CellBuild> m_cells;
  Blocks m_pending;
  std::vector<float> m_grid;
  doc::TableProps m_props;
  uint32_t m_depth = 0;
  bool m_in_table = false;
};

}  // namespace

doc::BlockList assemble(std::vector<ParaOut>&& paras, AssembleTally* tally) {
  Assembler assembler(tally);
  // Order matters, since cells and rows are recognised only by the marks that follow their text.
  // The paragraphs are moved from, and the caller's vector ends up empty.
  for (ParaOut& para : paras) assembler.take(std::move(para));
  paras.clear();
  return assembler.finish();
}

}  // namespace brivel::docbin::table
