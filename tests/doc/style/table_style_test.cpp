// Table style formatting: the overlay of table parts (borders side by side),
// their equality, and folding a table style with its table-style ancestors.
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <limits>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;

// Width, colour and the last value are fixed, so two lines made here are equal exactly when their
// styles are.
Border line(BorderStyle style) { return Border{style, 0.5f, std::nullopt, 0}; }

// The parts stay unset here, which lets a test have a table style without any; parts_of adds them
// on demand.
Style table(std::string id, std::optional<std::string> based_on = std::nullopt) {
  Style s;
  s.id = std::move(id);
  s.kind = StyleKind::Table;
  s.based_on = std::move(based_on);
  return s;
}

// Creates empty parts on first use and returns a reference into the style, so further calls go on
// filling the same parts. Call it before push_back: the sheet receives a copy, and later changes
// to the local style do not reach it.
TableStyleParts& parts_of(Style& s) {
  if (!s.table) s.table = Box<TableStyleParts>();
  return **s.table;
}

TEST(TableStyleParts, OverlayFieldByField) {
  TableStyleParts base;
  base.borders = Borders{};
  base.borders->top = line(BorderStyle::Single);
  base.borders->bottom = line(BorderStyle::Single);
  base.fill = Rgb{1, 1, 1};
  base.cell_margins = brivel::doc::CellMargins{1, 2, 3, 4};
  base.header_chr.bold = true;
  base.band_size = 2;
  base.total_borders = Borders{};
  base.total_borders->left = line(BorderStyle::Wave);

  TableStyleParts over;
  over.borders = Borders{};
  over.borders->bottom = line(BorderStyle::Double);
  over.cell_margins = brivel::doc::CellMargins{9, 9, 9, 9};
  over.header_chr.italic = true;
  over.header_borders = Borders{};
  over.header_borders->right = line(BorderStyle::Thick);
  over.total_border_top = line(BorderStyle::Dotted);

  // The overlay changes the object it is called on, so it runs on a copy and base stays available
  // for comparison.
  TableStyleParts merged = base;
  merged.overlay(over);
  // Border sets merge side by side.
  EXPECT_EQ(merged.borders->top, line(BorderStyle::Single));
  // Both records set the bottom, and the upper one wins: Single becomes Double. The top is set
  // only in base and stays Single, and the left is set in neither.
  EXPECT_EQ(merged.borders->bottom, line(BorderStyle::Double));
  EXPECT_FALSE(merged.borders->left);
  // A set that only the upper record has is copied; one it lacks stays.
  EXPECT_EQ(merged.header_borders, over.header_borders);
  EXPECT_EQ(merged.total_borders, base.total_borders);
  // Plain values are replaced when set, the four margins together.
  EXPECT_EQ(merged.fill, (Rgb{1, 1, 1}));
  EXPECT_EQ(merged.cell_margins, (brivel::doc::CellMargins{9, 9, 9, 9}));
  // The upper record leaves band_size unset, so the 2 from base stays.
  EXPECT_EQ(merged.band_size, 2u);
  EXPECT_EQ(merged.total_border_top, line(BorderStyle::Dotted));
  // Character formatting overlays.
  EXPECT_EQ(merged.header_chr.bold, true);
  // Bold comes from base and italic from the upper record, so the header formatting is merged
  // property by property and not replaced as a whole.
  EXPECT_EQ(merged.header_chr.italic, true);

  TableStyleParts same = base;
  // Laying empty parts over a record changes nothing, because unset fields never clear what is
  // below them.
  same.overlay(TableStyleParts{});
  EXPECT_EQ(same, base);
}

TEST(TableStyleParts, Equality) {
  TableStyleParts a;
  TableStyleParts b;
  EXPECT_EQ(a, b);
  b.band_size = 1;
  EXPECT_NE(a, b);
  a.band_size = 1;
  EXPECT_EQ(a, b);
  a.cell_margins = brivel::doc::CellMargins{NaN, 0, 0, 0};
  TableStyleParts c = a;
  EXPECT_NE(a, c);  // a margin that is not a number is unequal even to itself
  a.cell_margins = brivel::doc::CellMargins{0, 0, 0, 0};
  // Negative zero equals zero, so margins are compared as numbers and not by their bytes.
  c.cell_margins = brivel::doc::CellMargins{-0.0f, 0, 0, 0};
  EXPECT_EQ(a, c);
  // An explicit false is not the same as unset, even though neither turns caps on.
  c.col_band_chr.caps = false;
  EXPECT_NE(a, c);
  EXPECT_NE(debug_text(a), debug_text(c));
}

TEST(StyleSheetTableStyle, NoneForNonTableStyles) {
  StyleSheet sheet = StyleSheet::empty();
  Style para;
  para.id = "P";
  sheet.styles.push_back(para);
  Style chr;
  chr.id = "C";
  chr.kind = StyleKind::Character;
  sheet.styles.push_back(chr);
  // The kind of the named style decides, not that of its ancestors: T gives a result although its
  // parent P is a paragraph style.
  Style tbl_on_para = table("T", "P");
  sheet.styles.push_back(tbl_on_para);
  EXPECT_FALSE(sheet.table_style("P"));
  EXPECT_FALSE(sheet.table_style("C"));
  EXPECT_FALSE(sheet.table_style("Missing"));
  EXPECT_TRUE(sheet.table_style("T"));
}

TEST(StyleSheetTableStyle, FoldsTheTableStylesOfTheChainRootFirst) {
  StyleSheet sheet = StyleSheet::empty();

  Style root = table("Root");
  parts_of(root).borders = Borders{};
  parts_of(root).borders->top = line(BorderStyle::Single);
  parts_of(root).borders->bottom = line(BorderStyle::Single);
  parts_of(root).fill = Rgb{9, 9, 9};
  parts_of(root).header_chr.bold = true;
  // An explicit zero is a set value. It has to reach the folded result, where the 99 from the
  // paragraph style in the middle would show up if that style took part.
  root.para.space_after = 0;
  // The style names set here and in root.chr must not appear in the folded result, which carries
  // formatting only.
  root.para.style = "Normal";
  root.chr.size = 9;
  root.chr.style = "Strong";
  sheet.styles.push_back(root);

  // A paragraph style in the middle of the chain contributes nothing, but
  // the chain goes on through it.
  Style middle;
  middle.id = "Middle";
  middle.based_on = "Root";
  middle.para.space_after = 99;
  middle.chr.size = 99;
  sheet.styles.push_back(middle);

  Style derived = table("Derived", "Middle");
  parts_of(derived).borders = Borders{};
  parts_of(derived).borders->bottom = line(BorderStyle::Double);
  parts_of(derived).cell_margins = brivel::doc::CellMargins{5, 6, 7, 8};
  parts_of(derived).header_chr.italic = true;
  derived.chr.size = 10;
  sheet.styles.push_back(derived);

  Style plain = table("Plain", "Root");  // no parts of its own
  sheet.styles.push_back(plain);

  // The chain is Root, Middle, Derived. Root gives both borders, the fill and the bold header;
  // Middle is passed over; Derived then replaces the bottom border and adds the margins and the
  // italic header.
  auto folded = sheet.table_style("Derived");
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->parts.borders->top, line(BorderStyle::Single));
  EXPECT_EQ(folded->parts.borders->bottom, line(BorderStyle::Double));
  EXPECT_EQ(folded->parts.fill, (Rgb{9, 9, 9}));
  EXPECT_EQ(folded->parts.cell_margins, (brivel::doc::CellMargins{5, 6, 7, 8}));
  EXPECT_EQ(folded->parts.header_chr.bold, true);
  EXPECT_EQ(folded->parts.header_chr.italic, true);
  EXPECT_EQ(folded->para.space_after, 0);
  // Root sets 9 and Derived replaces it with 10; the 99 from Middle never counts.
  EXPECT_EQ(folded->chr.size, 10);
  EXPECT_FALSE(folded->para.style);
  EXPECT_FALSE(folded->chr.style);

  auto inherited = sheet.table_style("Plain");
  ASSERT_TRUE(inherited);
  // Plain has no parts, so it inherits those of Root unchanged. The local root still serves as the
  // expected value because the sheet holds its own copy.
  EXPECT_EQ(inherited->parts, **root.table);

  // A table style without parts gives its formatting with empty parts.
  StyleSheet bare = StyleSheet::empty();
  Style lone = table("Lone");
  lone.chr.bold = true;
  bare.styles.push_back(lone);
  auto lone_props = bare.table_style("Lone");
  ASSERT_TRUE(lone_props);
  EXPECT_EQ(lone_props->parts, TableStyleParts{});
  EXPECT_EQ(lone_props->chr.bold, true);
  EXPECT_TRUE(lone_props->para.is_empty());
}

TEST(StyleSheetTableStyle, BuiltInStylesFoldOverTableNormal) {
  const StyleSheet sheet = StyleSheet::builtin();
  auto normal = sheet.table_style("TableNormal");
  ASSERT_TRUE(normal);
  // TableNormal folds to nothing set, so a style based on it inherits no formatting from it.
  EXPECT_EQ(*normal, TableStyleProps{});

  auto grid = sheet.table_style("GridTable4AccentGreen");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->parts.header_fill, (Rgb{0x19, 0x6B, 0x24}));
  EXPECT_EQ(grid->parts.band_fill, (Rgb{0xC1, 0xF0, 0xC8}));
  EXPECT_EQ(grid->para.space_after, 0);
  // Used as the extra layer of a cell paragraph it sits below Normal.
  ResolvedPara cell = sheet.resolve_para_in(ParaProps{}, &grid->para);
  EXPECT_EQ(cell.space_after, 0);
  EXPECT_EQ(cell.line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 1}));
  // Only the header part is passed as the extra layer, not the character formatting of the whole
  // table style. The run itself sets nothing, so it does not supply the bold or the white.
  ResolvedChar header = sheet.resolve_char_in(std::nullopt, &grid->parts.header_chr, CharProps{});
  EXPECT_TRUE(header.bold);
  EXPECT_EQ(header.color, TextColor::of(Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace brivel::doc
