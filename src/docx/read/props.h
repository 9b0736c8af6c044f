#pragma once
// The property readers of the DOCX reader: run, paragraph, border, shading
// and tab elements read into the model's property records, against the
// context (`PropCtx`) that the theme, the settings part and the styles part
// give a read.
//
// Every reader starts from an empty record, visits the children in document
// order so that a later child replaces an earlier one, ignores what it does
// not know, and never fails or logs. Lengths are clamped where they are
// read, so hostile values (huge, negative, not a number) end in range.

#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/char_props.h"
#include "doc/props/color.h"
#include "doc/props/para_props.h"
#include "doc/props/tab_stop.h"
#include "doc/section/note_props.h"
#include "doc/props/cell_margins.h"
#include "docx/xml/element.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TableProps;
struct RowProps;
struct CellProps;
}  // namespace brivel::doc

namespace brivel::docx::read {

/// The number of theme colours: dk1, lt1, dk2, lt2, accent1 to accent6,
/// hlink, folHlink.
inline constexpr size_t THEME_COLOR_COUNT = 12;

struct PropCtx {
  /// The settings part's colour-scheme mapping: for t1, bg1, t2, bg2,
  /// accent1 to accent6, hyperlink and followedHyperlink, the index of the
  /// theme colour the name stands for.
  std::optional<std::array<uint8_t, THEME_COLOR_COUNT>> color_map;
  /// The theme's heading and body Latin typefaces.
  std::string major_font;
  std::string minor_font;
  /// The theme's colour scheme (12 entries), empty when the theme has none.
  std::vector<doc::Rgb> theme_colors;
  /// The document's theme colours after the theme was read, for WordArt.
  std::vector<doc::Rgb> scheme_colors;
  /// File style id to model style id.
  std::map<std::string, std::string, std::less<>> style_ids;

  /// A theme colour named by the attribute `color`, lightened by the tint
  /// and darkened by the shade attributes; nothing for an unknown name or a
  /// theme without colours.
  std::optional<doc::Rgb> theme_color(const El& el, std::string_view color, std::string_view tint,
                                      std::string_view shade) const;
  /// The fill of a `w:shd` element; the pattern itself is not kept.
  std::optional<doc::Rgb> shd_fill(const El& shd) const;
  /// The model's id for a style id of the file.
  std::string style_id(std::string_view id) const;

  /// A run-properties element (`w:rPr` or any element with such children).
  doc::CharProps rpr(const El& el) const;
  /// A paragraph-properties element: the paragraph's properties and those
  /// of its mark.
  std::pair<doc::ParaProps, doc::CharProps> ppr(const El& el) const;

  // ---------------------------------------------------------- tables
  // (tables.cpp)

  /// A `w:tblPr` element. Its tracked change is left to the table reader.
  doc::TableProps tblpr(const El& el) const;
};

namespace props {

/// One border element (`w:bdr`, `w:top`, ...).
doc::Border border(const El& el);
/// A set of border sides (`w:pBdr`, `w:tblBorders`, `w:tcBorders`, ...),
/// matched by local name.
doc::Borders borders(const El& el);
/// The alignment a `w:jc` value names.
doc::Align align(std::string_view value);
/// One `w:tab`; nothing without a readable position.
std::optional<doc::TabStop> tab_stop(const El& el);
/// Cell margins (`w:tblCellMar`, `w:tcMar`): top, left, bottom, right,
/// points; the sides the element does not name are unset.
doc::CellMargins margins(const El& el);

// ---------------------------------------------------------- tables
// (tables.cpp)

/// A `w:trPr` element. Its tracked change is left to the table reader.
doc::RowProps trpr(const El& el);
/// A `w:tcPr` element, and whether the cell continues a horizontal merge
/// (`w:hMerge` other than "restart"). Its tracked change is left to the
/// table reader.
std::pair<doc::CellProps, bool> tcpr(const PropCtx& ctx, const El& el);
// ---------------------------------------------------------- end of tables

/// Footnote or endnote options; `with_num_fmt` reads `w:numFmt` too.
doc::NoteProps note_pr(const El& el, bool with_num_fmt);

}  // namespace props

}  // namespace brivel::docx::read
