// Table style regions: which cells are in which region, the text layers,
// fills and border lines a cell gets, and how they settle conflicts.

#include "layout/table/regions.h"
#include "layout/page/layout_cache.h"

#include "table_fixture.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace brivel::layout::table {
namespace {

// The six flags are positional and stand in the same order as the members of RegionFlags: header,
// total, row bands, first column, last column, column bands. A `true` in one place of a case's
// look therefore asks for the region in the same place of its wanted flags.
doc::TableLook look(bool header, bool total, bool band_rows, bool first_col, bool last_col, bool band_cols) {
  return doc::TableLook{header, total, band_rows, first_col, last_col, band_cols};
}

// Only width and style vary between test borders; the other two members stay fixed, so two borders
// compare equal exactly when these two do.
doc::Border line(float width, doc::BorderStyle style = doc::BorderStyle::Single) {
  return doc::Border{style, width, std::nullopt, 0};
}

// A border set whose every side is `width` wide, so a side's origin shows in
// its width.
doc::Borders all_sides(float width) {
  return doc::Borders{line(width), line(width), line(width), line(width), line(width), line(width)};
}

// An absent side reads as -1, a width no test gives, so a missing line cannot pass for one of
// width 0.
float width_of(const std::optional<doc::Border>& b) { return b ? b->width : -1.0f; }

TEST(TableRegions, RowsAndColumns) {
  // Used by the last case alone: a style with a band size makes no region when the look asks for
  // none.
  doc::TableStyleProps banded2;
  banded2.parts.band_size = 2;
  struct Case {
    const char* name;
    doc::TableLook look;
    // Null where the style does not matter; the band size is then 1, so every other row or column
    // is banded.
    const doc::TableStyleProps* style;
    // Row, number of rows, column, columns spanned, number of columns. {2, 5, 1, 2, 3} is row 2 of
    // 5 in a cell starting at column 1 and spanning two of three columns: 1 + 2 = 3 reaches the
    // edge, so it counts as the last column.
    CellPlace place;
    RegionFlags want;
  };
  const doc::TableLook none = look(false, false, false, false, false, false);
  // Bands count from the first row or column not taken by a header or first column, and even
  // counts are banded. With a first column, column 1 counts as 0 and is banded, column 2 counts as
  // 1 and is not. Without a header, row 4 of 5 counts as 4, so a total row there is banded as
  // well. Where one row or column would be both first and last, it is never the last: a one-row
  // table keeps its header and gets no total row.
  const Case cases[] = {
      {"header is the first row only", look(true, false, false, false, false, false), nullptr, {0, 5, 0, 1, 3},
       {true, false, false, false, false, false}},
      {"second row is no header", look(true, false, false, false, false, false), nullptr, {1, 5, 0, 1, 3}, {}},
      {"total row is the last", look(false, true, false, false, false, false), nullptr, {4, 5, 0, 1, 3},
       {false, true, false, false, false, false}},
      {"a one-row table has no total row", look(true, true, false, false, false, false), nullptr, {0, 1, 0, 1, 3},
       {true, false, false, false, false, false}},
      {"bands start after the header", look(true, false, true, false, false, false), nullptr, {1, 5, 0, 1, 3},
       {false, false, true, false, false, false}},
      {"the header is never banded", look(true, false, true, false, false, false), nullptr, {0, 5, 0, 1, 3},
       {true, false, false, false, false, false}},
      {"every other row without a header", look(false, false, true, false, false, false), nullptr, {2, 5, 0, 1, 3},
       {false, false, true, false, false, false}},
      {"the total row may be banded", look(false, true, true, false, false, false), nullptr, {4, 5, 0, 1, 3},
       {false, true, true, false, false, false}},
      {"first column", look(false, false, false, true, false, false), nullptr, {2, 5, 0, 1, 3},
       {false, false, false, true, false, false}},
      {"last column by a span reaching it", look(false, false, false, false, true, false), nullptr, {2, 5, 1, 2, 3},
       {false, false, false, false, true, false}},
      {"a one-column table has no last column", look(false, false, false, false, true, false), nullptr,
       {2, 5, 0, 1, 1}, {}},
      {"column bands count after the first column", look(false, false, false, true, false, true), nullptr,
       {2, 5, 1, 1, 6}, {false, false, false, false, false, true}},
      {"column 2 after a first column is not banded", look(false, false, false, true, false, true), nullptr,
       {2, 5, 2, 1, 6}, {}},
      {"column 0 without a first column is banded", look(false, false, false, false, false, true), nullptr,
       {2, 5, 0, 1, 6}, {false, false, false, false, false, true}},
      {"nothing asked", none, &banded2, {1, 5, 0, 1, 3}, {}},
  };
  // The whole flag set is compared, so a region too many fails just as a missing one does.
  for (const Case& c : cases) EXPECT_EQ(region_flags(c.look, c.style, c.place), c.want) << c.name;
}

// bandSize 2 with a header: rows 1-2 banded, 3-4 not, 5-6 banded.
TEST(TableRegions, BandSize) {
  doc::TableStyleProps style;
  style.parts.band_size = 2;
  const doc::TableLook banded = look(true, false, true, false, false, false);
  std::vector<bool> got;
  // Row 0 is the header, so a row's band is (r - 1) / 2, banded when even: row 2 gives 0, row 4
  // gives 1, row 5 gives 2.
  for (uint64_t r = 0; r < 7; ++r) got.push_back(region_flags(banded, &style, {r, 7, 0, 1, 1}).band_row);
  EXPECT_EQ(got, (std::vector<bool>{false, true, true, false, false, true, true}));

  struct Size {
    std::optional<uint32_t> size;
    uint32_t want;
  };
  // A missing size and a size of 0 both count as 1, so a band always has at least one row; sizes
  // are capped, 5000 becoming 1000.
  for (const Size& s : {Size{std::nullopt, 1}, Size{0, 1}, Size{3, 3}, Size{5000, 1000}}) {
    style.parts.band_size = s.size;
    EXPECT_EQ(band_size(&style), s.want);
  }
  EXPECT_EQ(band_size(nullptr), 1u);
}

// Every layer sets a different size, so the size that comes out names the layer that won. Italic
// and the paragraph spacing are set in the style's own layer only, which shows that regions
// overlay single properties and do not replace the whole layer.
TEST(TableRegions, TextLayersOverlayInOrder) {
  doc::TableStyleProps style;
  style.chr.size = 9;
  style.chr.italic = true;
  style.para.space_after = 3;
  style.parts.col_band_chr.size = 10;
  style.parts.band_chr.size = 11;
  style.parts.first_col_chr.size = 12;
  style.parts.last_col_chr.size = 13;
  style.parts.header_chr.size = 14;
  style.parts.header_chr.bold = true;
  style.parts.total_chr.size = 15;
  struct Case {
    const char* name;
    RegionFlags flags;
    float size;
  };
  // Going down the list, each case adds a stronger region and leaves weaker ones on. The header
  // case drops the row band, since a header row is never banded. For text the last column beats
  // the first; for fills it is the other way round.
  const Case cases[] = {
      {"no region", {}, 9},
      {"column band", {false, false, false, false, false, true}, 10},
      {"row band beats column band", {false, false, true, false, false, true}, 11},
      {"first column beats bands", {false, false, true, true, false, true}, 12},
      {"last column beats first", {false, false, true, true, true, true}, 13},
      {"header beats all columns", {true, false, false, true, true, true}, 14},
      {"total row last", {false, true, true, true, true, true}, 15},
  };
  for (const Case& c : cases) {
    const CellText text = cell_text(style, c.flags);
    EXPECT_EQ(text.layers.chr.size, c.size) << c.name;
    EXPECT_EQ(text.layers.chr.italic, true) << c.name;  // the style's layer stays under
    EXPECT_EQ(text.layers.para.space_after, 3.0f) << c.name;
  }
  // Equal layers share a number in a layout cache's keys; different ones
  // do not.
  page::LayoutCache cache;
  // Each call builds its layers anew, so equal keys here mean the cache goes by content and not by
  // the object's address.
  EXPECT_EQ(cache.cell_key(cell_text(style, {}).layers), cache.cell_key(cell_text(style, {}).layers));
  EXPECT_NE(cache.cell_key(cell_text(style, {}).layers),
            cache.cell_key(cell_text(style, {true, false, false, false, false, false}).layers));
}

// A table keeps one set of text layers per region combination; regions
// whose layers the style leaves empty overlay nothing, so combinations
// differing only in those share one set. Every combination, with and
// without a layout cache, must still give the layers its own flags make.
TEST(TableRegions, CombinationsShareLayersOnlyWhereTheyCannotDiffer) {
  doc::TableStyleProps none;
  none.chr.size = 9;
  doc::TableStyleProps header = none;
  header.parts.header_chr.bold = true;
  doc::TableStyleProps total = none;
  total.parts.total_chr.italic = true;
  doc::TableStyleProps bands = none;
  bands.parts.band_chr.size = 11;
  bands.parts.col_band_chr.size = 10;
  doc::TableStyleProps all = bands;
  all.parts.first_col_chr.size = 12;
  all.parts.last_col_chr.size = 13;
  all.parts.header_chr.size = 14;
  all.parts.total_chr.size = 15;
  struct Case {
    const char* name;
    const doc::TableStyleProps* style;
    size_t distinct;
  };
  // The counts follow from which layers are set. One layer gives 2 sets, with and without it; both
  // bands give 2 x 2 = 4. With every layer set, the 16 of 64 combinations that have header and
  // total together equal those with the header alone, which leaves 48.
  const Case cases[] = {
      {"nothing set", &none, 1}, {"a header layer", &header, 2}, {"a total layer", &total, 2},
      {"both bands", &bands, 4},  {"every layer", &all, 64 - 16},
  };
  const doc::Document d;
  for (const Case& c : cases) {
    for (const bool cached : {false, true}) {
      page::LayoutCache cache;
      // Made anew for each style and pass, because all cases go under the name "Grid" with
      // different contents, and a set kept from one style must not answer for the next.
      CellTexts texts;
      // Sharing is told by address, so the references cell_text_in returns must stay valid and in
      // place while `texts` takes in further sets.
      std::vector<const CellText*> seen;
      // Runs through all 2^6 combinations, one bit a flag in member order, including pairs such as
      // header with total that region_flags does not give a one-row table.
      for (uint8_t bits = 0; bits < 64; ++bits) {
        const RegionFlags flags{(bits & 1) != 0, (bits & 2) != 0,  (bits & 4) != 0,
                                (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
        const CellText& got = cell_text_in(texts, cached ? &cache : nullptr, d.styles, "Grid", *c.style, flags);
        // Checked against layers worked out directly from the flags, so combinations merged by
        // mistake fail here even if the number of sets comes out right.
        EXPECT_EQ(got.layers, cell_text(*c.style, flags).layers) << c.name << ", combination " << int(bits);
        if (std::find(seen.begin(), seen.end(), &got) == seen.end()) seen.push_back(&got);
      }
      // Header and total together take the header's layer alone.
      EXPECT_EQ(seen.size(), c.distinct) << c.name << (cached ? ", cached" : "");
    }
  }
}

TEST(TableRegions, Fill) {
  const doc::Rgb own{1, 1, 1}, header{2, 2, 2}, total{3, 3, 3}, first{4, 4, 4}, last{5, 5, 5}, band{6, 6, 6},
      col_band{7, 7, 7}, whole{8, 8, 8};
  doc::TableStyleProps style;
  style.parts.header_fill = header;
  style.parts.total_fill = total;
  style.parts.first_col_fill = first;
  style.parts.last_col_fill = last;
  style.parts.band_fill = band;
  style.parts.col_band_fill = col_band;
  style.parts.fill = whole;
  doc::CellProps shaded;
  shaded.shading = own;
  const doc::CellProps plain;
  struct Case {
    const char* name;
    const doc::CellProps* cell;
    RegionFlags flags;
    std::optional<doc::Rgb> want;
  };
  // Total is left off because the header would hide it; the total case below turns it on with the
  // header off.
  const RegionFlags everything{true, false, true, true, true, true};
  // Fills take the first source that has one, from the cell's own shading down to the whole table.
  // Each case removes the source that won before it, so the next in order must show.
  const Case cases[] = {
      {"the cell's own shading first", &shaded, everything, own},
      {"header", &plain, everything, header},
      {"total", &plain, {false, true, true, true, true, true}, total},
      {"first column before last", &plain, {false, false, true, true, true, true}, first},
      {"last column", &plain, {false, false, true, false, true, true}, last},
      {"row band before column band", &plain, {false, false, true, false, false, true}, band},
      {"column band", &plain, {false, false, false, false, false, true}, col_band},
      {"whole table", &plain, {}, whole},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_fill(*c.cell, &style, c.flags), c.want) << c.name;

  // A region without a fill of its own leaves the next source.
  doc::TableStyleProps sparse;
  // Header and both column regions are on in `everything` but have no fill here, so the search
  // passes them and ends at the row band.
  sparse.parts.band_fill = band;
  EXPECT_EQ(cell_fill(plain, &sparse, everything), band);
  // Without a style only the cell's own shading counts.
  EXPECT_EQ(cell_fill(shaded, nullptr, everything), own);
  EXPECT_EQ(cell_fill(plain, nullptr, everything), std::nullopt);
}

TEST(TableRegions, TableLevelBorders) {
  doc::TableStyleProps style;
  style.parts.borders = all_sides(1);
  doc::TableProps props;
  EXPECT_EQ(table_borders(props, &style), all_sides(1));
  EXPECT_EQ(table_borders(props, nullptr), doc::Borders{});
  // A set that is present but has no sides. The sides are settled one by one, so this set does not
  // hide the style's: top and inside_v come from the table, left and between still from the style.
  props.borders = doc::Borders{};
  props.borders->top = line(2);
  props.borders->inside_v = line(3);
  const doc::Borders mixed = table_borders(props, &style);
  EXPECT_EQ(width_of(mixed.top), 2);
  EXPECT_EQ(width_of(mixed.inside_v), 3);
  EXPECT_EQ(width_of(mixed.left), 1);
  EXPECT_EQ(width_of(mixed.between), 1);
  // With no style to fill the gaps, sides the table leaves unset stay unset.
  EXPECT_EQ(table_borders(props, nullptr), *props.borders);
}

// The four lines of a cell: own sides, then regions, then the table's.
TEST(TableRegions, CellBorders) {
  // Each width names its source: 1 the table, 2 the row band, 3 the first column, 4 the header, 5
  // the column band. The 40 and 50 mark inner lines of a region's set.
  const doc::Borders table = all_sides(1);
  doc::TableStyleProps style;
  style.parts.band_borders = all_sides(2);
  style.parts.first_col_borders = all_sides(3);
  style.parts.header_borders = all_sides(4);
  // No case wants 40: upright lines between cells come from the table's inside_v, not from a
  // region's set, so the header cell in column 0 has 1 at its right.
  style.parts.header_borders->inside_v = line(40);
  style.parts.col_band_borders = all_sides(5);
  style.parts.col_band_borders->between = line(50);
  const doc::CellProps plain;
  struct Case {
    const char* name;
    RegionFlags flags;
    CellPlace place;
    std::vector<float> want;  // top, left, bottom, right
  };
  // A region's left counts only at the table's left edge. For a column band the place in the table
  // decides top and bottom too: row 0 takes the set's top, 5, while lines between rows take its
  // between, 50. A row band's top and bottom are used at any row and go before the column band's.
  const Case cases[] = {
      {"no region, inner cell", {}, {2, 5, 1, 1, 3}, {1, 1, 1, 1}},
      {"no region, corner cell", {}, {0, 5, 0, 1, 3}, {1, 1, 1, 1}},
      {"row band, inner cell: only top and bottom", {false, false, true, false, false, false}, {2, 5, 1, 1, 3},
       {2, 1, 2, 1}},
      {"row band at the left edge takes its left", {false, false, true, false, false, false}, {2, 5, 0, 1, 3},
       {2, 2, 2, 1}},
      {"header over first column", {true, false, false, true, false, false}, {0, 5, 0, 1, 3}, {4, 4, 4, 1}},
      {"column band, inner row: top and bottom from between", {false, false, false, false, false, true},
       {2, 5, 1, 1, 3}, {50, 1, 50, 1}},
      {"column band in the first row takes its top", {false, false, false, false, false, true}, {0, 5, 1, 1, 3},
       {5, 1, 50, 1}},
      {"row band over column band", {false, false, true, false, false, true}, {2, 5, 1, 1, 3}, {2, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    const CellBorders got = cell_borders(plain, table, &style, c.flags, c.place);
    EXPECT_EQ((std::vector<float>{width_of(got.top), width_of(got.left), width_of(got.bottom), width_of(got.right)}),
              c.want)
        << c.name;
  }

  // A cell's own left in column 2 draws; without it the line is the
  // table's inside_v even in a region whose set has a left.
  doc::CellProps own;
  own.borders = doc::Borders{};
  own.borders->left = line(7);
  const RegionFlags banded{false, false, true, false, false, false};
  EXPECT_EQ(width_of(cell_borders(own, table, &style, banded, {2, 5, 2, 1, 4}).left), 7);
  doc::Borders inner = table;
  // Given a width unlike the table's other sides, so that 0.5 can only have come from inside_v and
  // not from the table's left.
  inner.inside_v = line(0.5f);
  EXPECT_EQ(width_of(cell_borders(plain, inner, &style, banded, {2, 5, 2, 1, 4}).left), 0.5f);
  // Without a style: the table's lines and the cell's own only.
  const CellBorders bare = cell_borders(own, inner, nullptr, banded, {2, 5, 2, 1, 4});
  // The row band flag is still set but has no set to draw on without a style. The top of this
  // inner row is the table's line of 1.
  EXPECT_EQ(width_of(bare.left), 7);
  EXPECT_EQ(width_of(bare.right), 0.5f);
  EXPECT_EQ(width_of(bare.top), 1);
}

// The style's totalBorderTop tops every cell of the total row, a cell's own
// top included, when the total region's set gives no top.
TEST(TableRegions, TotalBorderTop) {
  const doc::Borders table = all_sides(1);
  doc::TableStyleProps style;
  style.parts.total_border_top = line(6, doc::BorderStyle::Double);
  doc::CellProps own;
  own.borders = doc::Borders{};
  own.borders->top = line(7);
  const RegionFlags total{false, true, false, false, false, false};
  const CellPlace place{4, 5, 1, 1, 3};
  // The one line that goes before a cell's own: 6 wins over the cell's 7.
  EXPECT_EQ(width_of(cell_borders(own, table, &style, total, place).top), 6);
  EXPECT_EQ(width_of(cell_borders(doc::CellProps{}, table, &style, total, place).top), 6);
  // Not in the total row: nothing changes.
  EXPECT_EQ(width_of(cell_borders(own, table, &style, {}, place).top), 7);
  // Total borders without a top: still the single border.
  style.parts.total_borders = doc::Borders{};
  style.parts.total_borders->bottom = line(9);
  EXPECT_EQ(width_of(cell_borders(doc::CellProps{}, table, &style, total, place).top), 6);
  // With a top of their own, that one stands.
  style.parts.total_borders->top = line(8);
  // So the order for the top is the total region's own top, here 8, and only then
  // total_border_top.
  EXPECT_EQ(width_of(cell_borders(doc::CellProps{}, table, &style, total, place).top), 8);
}

TEST(TableRegions, DrawingAndExtent) {
  struct Case {
    const char* name;
    std::optional<doc::Border> border;
    bool draws;
    float extent;
  };
  // Extent is the room a line takes up, and it is 0 whenever nothing is drawn. A width that is not
  // a number must give 0 as well, since it would otherwise spread into every sum it enters. The
  // cap touches the extent alone: a line of 30 still draws and counts as 12.
  const Case cases[] = {
      {"absent", std::nullopt, false, 0},
      {"style none", line(3, doc::BorderStyle::None), false, 0},
      {"width 0", line(0), false, 0},
      {"a plain line", line(3), true, 3},
      {"wider than 12 counts as 12", line(30), true, 12},
      {"not a number draws nothing", line(std::numeric_limits<float>::quiet_NaN()), false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draws(c.border), c.draws) << c.name;
    EXPECT_EQ(border_extent(c.border), c.extent) << c.name;
  }
}

TEST(TableRegions, StyleOfTable) {
  doc::Document d;
  doc::TableStyleParts parts;
  // Serves as a mark: finding 4 again below shows that the parts came from this style.
  parts.band_size = 4;
  test::add_table_style(d, "Grid", parts);
  doc::Table t;
  // A table that names no style has none, even though the document holds a table style.
  EXPECT_FALSE(table_style_of(d, t).has_value());
  t.props.style = "Grid";
  const auto got = table_style_of(d, t);
  // Stops the test here if nothing was found, as the next line reads through `got`.
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->parts.band_size, 4u);
  t.props.style = "Normal";  // a paragraph style is no table style
  EXPECT_FALSE(table_style_of(d, t).has_value());
}

}  // namespace
}  // namespace brivel::layout::table
