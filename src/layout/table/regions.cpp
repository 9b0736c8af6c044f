/*
 * Works out how a table style applies to one cell: its text layers, fill and borders. A caller
 * resolves the style, turns the cell's place and the table's look switches into region flags, and
 * passes those flags to the text, fill and border functions, so all three agree on which regions a
 * cell is in. Borders need one step more: the table's own set is first merged with the style's,
 * and the result serves as the fallback for each cell. Text layers are shared through a table of
 * slots indexed by the flags' bits, while fills and borders are worked out anew on each call.
 */
#include "layout/table/regions.h"

#include "layout/page/layout_cache.h"

#include "doc/document/document.h"
#include "doc/table/table.h"

#include <algorithm>
#include <string>

namespace brivel::layout::table {
namespace {

// The sides a region border set gives one cell.
using Side = std::optional<doc::Border> doc::Borders::*;

// A row region's set: top and bottom as they are, the inner sides from
// `inside_v`.
CellBorders row_region(const doc::Borders& set, const CellPlace& place) {
  CellBorders out;
  out.top = set.top;
  out.bottom = set.bottom;
  out.left = place.col == 0 ? set.left : set.inside_v;
  // The sum covers spans: in a grid of 4, a cell at column 2 with span 2 reaches 4 and takes the
  // outer side. Using >= also treats a span running past the grid as reaching the edge.
  out.right = place.col + place.span >= place.cols ? set.right : set.inside_v;
  return out;
}

// A column region's set: left and right as they are, the inner top and
// bottom from `between`.
CellBorders col_region(const doc::Borders& set, const CellPlace& place) {
  CellBorders out;
  out.left = set.left;
  out.right = set.right;
  out.top = place.row == 0 ? set.top : set.between;
  out.bottom = place.row + 1 >= place.rows ? set.bottom : set.between;
  return out;
}

// Later regions win side by side; an absent side leaves the earlier one.
void lay_over(CellBorders& under, const CellBorders& over) {
  // The tests ask whether a side is set, not whether it draws, so a side set to the None style
  // still replaces an earlier visible line.
  if (over.top) under.top = over.top;
  if (over.left) under.left = over.left;
  if (over.bottom) under.bottom = over.bottom;
  if (over.right) under.right = over.right;
}

}  // namespace

uint8_t RegionFlags::bits() const {
  // The bit order must match the field order used where cell_text_in rebuilds flags from bits.
  // With six flags the value stays within 0 to 63 and serves as slot index and cache key.
  return static_cast<uint8_t>((header ? 1u : 0u) | (total ? 2u : 0u) | (band_row ? 4u : 0u) |
                              (first_col ? 8u : 0u) | (last_col ? 16u : 0u) | (band_col ? 32u : 0u));
}

std::optional<doc::TableStyleProps> table_style_of(const doc::Document& document, const doc::Table& table) {
  if (!table.props.style) return std::nullopt;
  return document.styles->table_style(*table.props.style);
}

uint32_t band_size(const doc::TableStyleProps* style) {
  if (style == nullptr || !style->parts.band_size) return 1;
  // The lower bound of 1 matters because region_flags divides by this; a stored 0 becomes 1.
  return std::clamp<uint32_t>(*style->parts.band_size, 1, MAX_BAND_SIZE);
}

RegionFlags region_flags(const doc::TableLook& look, const doc::TableStyleProps* style, const CellPlace& place) {
  RegionFlags flags;
  flags.header = look.header_row && place.row == 0;
  // A table of one row has no total row: its only row is the header (or a
  // body row), never both ends at once.
  flags.total = look.total_row && place.rows > 1 && place.row + 1 == place.rows;
  if (look.banded_rows && !flags.header) {
    // Bands count from the first row after the header.
    const uint64_t h = look.header_row ? 1 : 0;
    const uint64_t from = place.row > h ? place.row - h : 0;
    // With a header and a band size of 2, rows 1 and 2 give 0 / 2 and 1 / 2, both 0, and are
    // banded; rows 3 and 4 give 1 and are not.
    flags.band_row = (from / band_size(style)) % 2 == 0;
  }
  flags.first_col = look.first_column && place.col == 0;
  // In a one-column table the cell can be a first column but not a last one. In wider tables a
  // cell spanning the whole grid can be both.
  flags.last_col = look.last_column && place.cols > 1 && place.col + place.span >= place.cols;
  if (look.banded_columns && !flags.first_col) {
    // Column bands are one grid column wide, counted after the first column.
    const uint64_t f = look.first_column ? 1 : 0;
    const uint64_t from = place.col > f ? place.col - f : 0;
    // Only the column where the cell starts counts, whatever its span. With a first column set
    // apart, column 1 is banded, column 2 is not, column 3 is again.
    flags.band_col = from % 2 == 0;
  }
  return flags;
}

CellText cell_text(const doc::TableStyleProps& style, const RegionFlags& flags) {
  CellText out;
  const doc::TableStyleParts& parts = style.parts;
  // Worked on as a copy, so the style stays unchanged. The overlay order sets the precedence:
  // column bands lie lowest and the header or total row on top.
  doc::CharProps chr = style.chr;
  if (flags.band_col) chr.overlay(parts.col_band_chr);
  if (flags.band_row) chr.overlay(parts.band_chr);
  if (flags.first_col) chr.overlay(parts.first_col_chr);
  if (flags.last_col) chr.overlay(parts.last_col_chr);
  if (flags.header) chr.overlay(parts.header_chr);
  else if (flags.total) chr.overlay(parts.total_chr);
  out.layers.chr = std::move(chr);
  out.layers.para = style.para;
  return out;
}

const CellText& cell_text_in(CellTexts& texts, page::LayoutCache* cache, const Arc<doc::StyleSheet>& sheet,
                             std::string_view id, const doc::TableStyleProps& style, const RegionFlags& flags) {
  // Regions whose layers set nothing overlay nothing: the combinations that
  // differ only in those share their layers, made once. A header row never
  // takes the total row's layer, set or not.
  if (texts.used_bits < 0) {
    // Computed on first use and kept, with a negative value meaning not yet known. One CellTexts
    // must therefore serve a single style, or mask and slots would describe another one.
    const doc::TableStyleParts& parts = style.parts;
    texts.used_bits = static_cast<int16_t>(
        RegionFlags{!parts.header_chr.is_empty(), !parts.total_chr.is_empty(), !parts.band_chr.is_empty(),
                    !parts.first_col_chr.is_empty(), !parts.last_col_chr.is_empty(), !parts.col_band_chr.is_empty()}
            .bits());
  }
  RegionFlags used = flags;
  used.total = flags.total && !flags.header;
  // If only the header sets character properties, the mask is 1: a header cell in the first column
  // has bits 1 + 8 = 9, which reduce to 1, the same slot as the other header cells.
  const uint8_t bits = used.bits() & static_cast<uint8_t>(texts.used_bits);
  used = RegionFlags{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
  const CellText*& slot = texts.slots[bits];
  if (slot != nullptr) return *slot;
  if (cache == nullptr) {
    // Each entry is allocated separately, so the pointers in the slots and the references handed
    // out stay valid when the vector grows.
    texts.own.push_back(std::make_unique<CellText>(cell_text(style, used)));
    slot = texts.own.back().get();
    return *slot;
  }
  // The key is sheet, id and reduced bits, without the style's content, so `style` must be the one
  // that `id` names in `sheet`.
  slot = cache->cell_text(sheet, id, bits);
  if (slot == nullptr) slot = &cache->keep_cell_text(sheet, id, bits, cell_text(style, used));
  return *slot;
}

std::optional<doc::Rgb> cell_fill(const doc::CellProps& cell, const doc::TableStyleProps* style,
                                  const RegionFlags& flags) {
  // Direct shading beats the style. After it the first region with a fill wins: header, total,
  // edge columns, row band, column band, then the whole table's fill.
  if (cell.shading) return cell.shading;
  if (style == nullptr) return std::nullopt;
  const doc::TableStyleParts& parts = style->parts;
  if (flags.header && parts.header_fill) return parts.header_fill;
  if (flags.total && parts.total_fill) return parts.total_fill;
  if (flags.first_col) {
    if (parts.first_col_fill) return parts.first_col_fill;
  } else if (flags.last_col && parts.last_col_fill) {
    return parts.last_col_fill;
  }
  if (flags.band_row && parts.band_fill) return parts.band_fill;
  if (flags.band_col && parts.col_band_fill) return parts.col_band_fill;
  return parts.fill;
}

doc::Borders table_borders(const doc::TableProps& props, const doc::TableStyleProps* style) {
  const doc::Borders* from_style = style != nullptr && style->parts.borders ? &*style->parts.borders : nullptr;
  if (!props.borders) return from_style != nullptr ? *from_style : doc::Borders{};
  doc::Borders out = *props.borders;
  if (from_style == nullptr) return out;
  for (Side side : {&doc::Borders::top, &doc::Borders::left, &doc::Borders::bottom, &doc::Borders::right,
                    &doc::Borders::between, &doc::Borders::inside_v}) {
    // Merged side by side: a table that sets only its top line keeps the style's other five.
    if (!(out.*side)) out.*side = from_style->*side;
  }
  return out;
}

CellBorders cell_borders(const doc::CellProps& cell, const doc::Borders& table, const doc::TableStyleProps* style,
                         const RegionFlags& flags, const CellPlace& place) {
  CellBorders regional;
  if (style != nullptr) {
    const doc::TableStyleParts& parts = style->parts;
    auto column = [&](bool in, const std::optional<doc::Borders>& set) {
      if (in && set) lay_over(regional, col_region(*set, place));
    };
    auto row = [&](bool in, const std::optional<doc::Borders>& set) {
      if (in && set) lay_over(regional, row_region(*set, place));
    };
    // Laid from weakest to strongest, so where regions meet, the row bands beat the column bands,
    // and the header and total rows beat the edge columns.
    column(flags.band_col, parts.col_band_borders);
    row(flags.band_row, parts.band_borders);
    column(flags.first_col, parts.first_col_borders);
    column(flags.last_col, parts.last_col_borders);
    row(flags.header, parts.header_borders);
    row(flags.total, parts.total_borders);
  }
  const doc::Borders own = cell.borders.value_or(doc::Borders{});
  const bool first_row = place.row == 0;
  const bool last_row = place.row + 1 >= place.rows;
  const bool first_col = place.col == 0;
  const bool last_col = place.col + place.span >= place.cols;

  CellBorders out;
  if (own.top) out.top = own.top;
  else if (regional.top) out.top = regional.top;
  else out.top = first_row ? table.top : table.between;

  if (own.bottom) out.bottom = own.bottom;
  else if (regional.bottom) out.bottom = regional.bottom;
  else out.bottom = last_row ? table.bottom : table.between;

  // Inner vertical lines are the table's own: a region's sides reach only
  // the table's outer edges.
  if (own.left) out.left = own.left;
  else if (first_col) out.left = regional.left ? regional.left : table.left;
  else out.left = table.inside_v;

  if (own.right) out.right = own.right;
  else if (last_col) out.right = regional.right ? regional.right : table.right;
  else out.right = table.inside_v;

  if (flags.total && style != nullptr && style->parts.total_border_top) {
    const auto& total = style->parts.total_borders;
    // The separate total line steps in only when the total region's border set gives no top.
    if (!total || !total->top) out.top = style->parts.total_border_top;
  }
  return out;
}

bool draws(const std::optional<doc::Border>& border) {
  return border && border->style != doc::BorderStyle::None && border->width > 0;
}

float border_extent(const std::optional<doc::Border>& border) {
  // Borders that draw nothing take no room, and wide ones count only up to the cap.
  return draws(border) ? std::min(border->width, MAX_BORDER_EXTENT) : 0.0f;
}

}  // namespace brivel::layout::table
