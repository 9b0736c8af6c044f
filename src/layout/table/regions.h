#pragma once
// Where a table cell stands in its table style's regions, and what that
// gives it: the extra paragraph and character layers of its text, its fill
// and its four border lines.
//
// How this works. A table style formats regions of a table differently:
// the header row, the total row, odd row bands, the first and last column
// and odd column bands. `region_flags` places a cell in those regions from
// its row, its starting grid column and its span. The regions then lay
// their properties over each other in one fixed order (column band, row
// band, first column, last column, header, total), later ones winning; the
// cell's own properties beat all of them. Border sets of a row region give
// a cell its top and bottom as they are and its inner sides from
// `inside_v`; those of a column region give its left and right as they are
// and its inner top and bottom from `between`. Inner vertical lines never
// come from a region: they are the table's `inside_v` unless the cell
// draws its own.
//
// Everything here is a pure function of the table model; the table layout
// and the column measurement call it per cell. The text layers are the same
// for every table of one style, so a layout cache keeps them for a pass and
// numbers them for its keys.

#include "base/arc.h"

#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/style/table_style.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
struct CellProps;
struct Table;
struct TableLook;
struct TableProps;
struct StyleSheet;
}  // namespace brivel::doc

namespace brivel::layout::page {
class LayoutCache;
}  // namespace brivel::layout::page

namespace brivel::layout::table {

/// The deepest band a row band may be; larger sizes count as this.
inline constexpr uint32_t MAX_BAND_SIZE = 1000;
/// The most a border's width counts for in row and cell heights.
inline constexpr float MAX_BORDER_EXTENT = 12;

/// Where a cell stands in its table: its row r of n rows, its starting grid
/// column c, its clamped span s and the table's column count.
struct CellPlace {
  uint64_t row = 0;
  uint64_t rows = 1;
  uint64_t col = 0;
  uint64_t span = 1;
  uint64_t cols = 1;

  friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

/// The style regions a cell belongs to.
struct RegionFlags {
  bool header = false;
  bool total = false;
  /// An odd row band.
  bool band_row = false;
  bool first_col = false;
  bool last_col = false;
  /// An odd column band.
  bool band_col = false;

  /// The six flags as bits in the order above (header is bit 0), so that a
  /// table can keep one set of region properties per combination.
  uint8_t bits() const;

  friend bool operator==(const RegionFlags&, const RegionFlags&) = default;
};

/// The paragraph and character layers a table style gives the content of
/// one cell region, handed with the cell's blocks to their layout.
struct CellText {
  /// `para` and `chr` are the layers; `parts` stays empty (paragraph
  /// layout reads only the two layers, in the shape it reads a style in).
  doc::TableStyleProps layers;
  /// The number the layout cache gives these layers in its keys
  /// (`LayoutCache::cell_key`: equal numbers, equal layers); 0 until
  /// numbered, and outside a layout cache.
  uint64_t key = 0;
};

/// The text layers of one table by region combination (`RegionFlags::bits`),
/// each found when first asked for.
struct CellTexts {
  std::array<const CellText*, 64> slots{};
  /// The region bits whose layers the style sets (`cell_text` leaves the
  /// others out); worked out when first asked for, -1 before.
  int16_t used_bits = -1;
  /// Layers made without a layout cache to keep them.
  std::vector<std::unique_ptr<CellText>> own;
};

/// The text layers of the region combination `flags` of the table style
/// named `id` (resolved from `sheet` as `style`), from `texts` or else found
/// and noted there. With a cache, layers are made once per pass and style
/// sheet for each style and combination, and numbered there; without one
/// they are made for `texts` alone and stay unnumbered.
const CellText& cell_text_in(CellTexts& texts, page::LayoutCache* cache, const Arc<doc::StyleSheet>& sheet,
                             std::string_view id, const doc::TableStyleProps& style, const RegionFlags& flags);

/// The resolved table style of a table: the style its `style` names, when
/// that is a table style; none otherwise.
std::optional<doc::TableStyleProps> table_style_of(const doc::Document& document, const doc::Table& table);

/// The style's `bandSize` clamped to 1..1000; 1 without a style or a size.
uint32_t band_size(const doc::TableStyleProps* style);

/// The regions of a cell at `place` of a table with the look `look`.
RegionFlags region_flags(const doc::TableLook& look, const doc::TableStyleProps* style, const CellPlace& place);

/// The text layers of a cell in the regions `flags`: the style's character
/// layer with the regions' character properties laid over it (column band,
/// row band, first column, last column, then header or total), and the
/// style's paragraph layer; not numbered.
CellText cell_text(const doc::TableStyleProps& style, const RegionFlags& flags);

/// The fill of a cell: its own shading, else the header or total fill,
/// else the first or last column fill, else the row band fill, else the
/// column band fill, else the style's whole-table fill; none when no source
/// has a colour.
std::optional<doc::Rgb> cell_fill(const doc::CellProps& cell, const doc::TableStyleProps* style,
                                  const RegionFlags& flags);

/// The table-level borders: side by side the table's own, else the style's;
/// the style's set whole when the table has none.
doc::Borders table_borders(const doc::TableProps& props, const doc::TableStyleProps* style);

/// The four border lines one cell resolves to.
struct CellBorders {
  std::optional<doc::Border> top;
  std::optional<doc::Border> left;
  std::optional<doc::Border> bottom;
  std::optional<doc::Border> right;

  friend bool operator==(const CellBorders&, const CellBorders&) = default;
};

/// The four borders of a cell: its own sides first, then the regions'
/// (outer sides only for left and right), then the table-level lines
/// `table` (from `table_borders`); in the total row the style's
/// `totalBorderTop` replaces the top when the total region's borders give
/// no top.
CellBorders cell_borders(const doc::CellProps& cell, const doc::Borders& table, const doc::TableStyleProps* style,
                         const RegionFlags& flags, const CellPlace& place);

/// A border draws a line: present, of a style other than none and wider
/// than 0.
bool draws(const std::optional<doc::Border>& border);

/// What a border adds to a height: min(width, 12) when it draws, else 0.
float border_extent(const std::optional<doc::Border>& border);

}  // namespace brivel::layout::table
