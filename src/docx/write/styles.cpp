// The styles part: the document defaults and every style of the sheet, as
// the model records them (nothing resolved, nothing added or dropped).

#include "docx/write/parts.h"

#include "base/ascii.h"

#include "doc/style/style_sheet.h"
#include "docx/write/props.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <string>

namespace brivel::docx::write {

namespace {

// One row per style kind. The type is written as w:type and is also the key looked up in the
// defaults text; default_id applies when that text has no line for the kind.
struct KindInfo {
  std::string_view type;
  std::string_view default_id;
};

// A style's kind is cast straight to an index into this table without a bounds check, so the rows
// must stay in the order of the StyleKind enumerators, and a new kind needs a row here.
constexpr std::array<KindInfo, 4> KINDS = {{
    {"paragraph", "Normal"},
    {"character", "DefaultParagraphFont"},
    {"table", "TableNormal"},
    {"numbering", "NoList"},
}};

// The display name is matched ignoring ASCII case; the written name goes into the file exactly as
// it stands here.
struct NameRow {
  std::string_view display;
  std::string_view written;
};

// Built-in styles whose names consumers expect in lower case.
constexpr std::array<NameRow, 19> BUILTIN_NAMES = {{
    {"Caption", "caption"},
    {"Header", "header"},
    {"Footer", "footer"},
    {"Footnote Text", "footnote text"},
    {"Footnote Reference", "footnote reference"},
    {"Endnote Text", "endnote text"},
    {"Endnote Reference", "endnote reference"},
    {"Annotation Text", "annotation text"},
    {"Annotation Reference", "annotation reference"},
    {"Annotation Subject", "annotation subject"},
    {"Table of Figures", "table of figures"},
    {"Normal Indent", "normal indent"},
    {"Line Number", "line number"},
    {"Page Number", "page number"},
    {"Index Heading", "index heading"},
    {"Envelope Address", "envelope address"},
    {"Envelope Return", "envelope return"},
    {"TOA Heading", "toa heading"},
    {"Table of Authorities", "table of authorities"},
}};

bool iequals(std::string_view a, std::string_view b) { return ascii::iequals(a, b); }

// A prefix (compared with case) and exactly one ASCII digit after it.
// The numbered built-in families run from 1 to 9: "Heading 0" is a name of
// the user's own and keeps its letter case.
bool prefix_and_digit(std::string_view name, std::string_view prefix) {
  // The size test comes first, so back() is never called on an empty name and longer numbers fail:
  // "Heading 1" has 9 characters against a prefix of 8 and passes, "Heading 10" has 10 and does
  // not.
  return name.size() == prefix.size() + 1 && name.starts_with(prefix) && name.back() >= '1' && name.back() <= '9';
}

// Writes the formatting of one region of the table, such as its first row, as character properties
// followed by cell properties. A region with nothing set leaves no element behind.
void table_style_part(W& w, std::string_view type, const doc::CharProps& chr, const std::optional<doc::Rgb>& fill,
                      const std::optional<doc::Borders>& borders) {
  const bool has_chr = props::has_rpr(chr);
  if (!has_chr && !borders && !fill) return;
  w.open("w:tblStylePr", {{"w:type", type}});
  if (has_chr) props::rpr(w, chr);
  if (borders || fill) {
    w.open("w:tcPr");
    // The schema puts the borders of a cell before its shading, so these two lines can't be
    // swapped.
    if (borders) props::borders(w, "w:tcBorders", *borders, "w:insideH");
    // With the pattern "clear" no pattern is drawn over the cell, and the fill colour alone is
    // seen.
    if (fill) w.empty("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", fill->hex()}});
    w.close("w:tcPr");
  }
  w.close("w:tblStylePr");
}

// Writes the table-only end of a style: first the properties of the table as a whole, then one
// conditional part per region. The schema wants them in that order, after the style's pPr and rPr.
void table_section(W& w, const doc::TableStyleParts& t) {
  if (t.borders || t.band_size || t.cell_margins) {
    w.open("w:tblPr");
    // A band has at least one row, so a size of 0 is written as 1; sizes above 1000 are written as
    // 1000.
    if (t.band_size) w.val("w:tblStyleRowBandSize", std::to_string(std::clamp<uint32_t>(*t.band_size, 1, 1000)));
    if (t.borders) props::borders(w, "w:tblBorders", *t.borders, "w:insideH");
    if (t.cell_margins) props::margins(w, "w:tblCellMar", *t.cell_margins);
    w.close("w:tblPr");
  }
  // The total row's top border can come from two fields. A top inside total_borders wins;
  // otherwise total_border_top fills it, creating the border set when there is none. The work is
  // done on a copy because the style is read-only here.
  std::optional<doc::Borders> total = t.total_borders;
  if (total && !total->top) {
    total->top = t.total_border_top;
  } else if (!total && t.total_border_top) {
    total.emplace();
    total->top = t.total_border_top;
  }
  // The table's overall fill is written as cell shading of the whole-table part. Its borders are
  // passed as none because they were already written in the tblPr above.
  table_style_part(w, "wholeTable", doc::CharProps{}, t.fill, std::nullopt);
  table_style_part(w, "firstRow", t.header_chr, t.header_fill, t.header_borders);
  table_style_part(w, "lastRow", t.total_chr, t.total_fill, total);
  table_style_part(w, "firstCol", t.first_col_chr, t.first_col_fill, t.first_col_borders);
  table_style_part(w, "lastCol", t.last_col_chr, t.last_col_fill, t.last_col_borders);
  // Only the first band of each direction is written; the bands between get no part of their own.
  table_style_part(w, "band1Vert", t.col_band_chr, t.col_band_fill, t.col_band_borders);
  table_style_part(w, "band1Horz", t.band_chr, t.band_fill, t.band_borders);
}

}  // namespace

// Picks the name to write: the id stands in for an empty name, then the fixed table is tried, then
// the numbered families, and any other name is returned unchanged. "FOOTNOTE TEXT" becomes
// "footnote text" and "TOC 3" becomes "toc 3", but "HEADING 1" stays, as the family prefixes are
// compared with case.
std::string written_style_name(const doc::Style& style) {
  const std::string_view name = style.name.empty() ? std::string_view(style.id) : std::string_view(style.name);
  for (const NameRow& row : BUILTIN_NAMES)
    if (iequals(row.display, name)) return std::string(row.written);
  if (prefix_and_digit(name, "Heading ")) return "heading " + std::string(1, name.back());
  if (prefix_and_digit(name, "TOC ")) return "toc " + std::string(1, name.back());
  if (prefix_and_digit(name, "Index ")) return "index " + std::string(1, name.back());
  return std::string(name);
}

namespace {

// The id of a kind's default style: the file's own when it named one.
std::string_view default_id_of(const KindInfo& kind, std::string_view defaults) {
  // The text holds one "type, tab, id" entry per line, and the first line for the kind wins. Lines
  // without a tab are skipped. The result may be a view into this text, which must outlive it.
  size_t start = 0;
  while (start < defaults.size()) {
    size_t end = defaults.find('\n', start);
    if (end == std::string_view::npos) end = defaults.size();
    const std::string_view line = defaults.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos && line.substr(0, tab) == kind.type) return line.substr(tab + 1);
    // When the last line has no newline, this moves start past the end of the text and the loop
    // stops.
    start = end + 1;
  }
  return kind.default_id;
}

}  // namespace

// Writes one style. The child elements follow the schema's sequence, so a new one has to go in at
// its proper place rather than at the end.
void style_xml(W& w, const doc::Style& style, std::string_view defaults) {
  const KindInfo& kind = KINDS[static_cast<size_t>(style.kind)];
  std::vector<xml::AttrPair> attrs = {{"w:type", kind.type}, {"w:styleId", style.id}};
  // The default mark depends on the id alone, compared with case.
  if (style.id == default_id_of(kind, defaults)) attrs.emplace_back("w:default", "1");
  if (!style.builtin) attrs.emplace_back("w:customStyle", "1");
  w.open("w:style", attrs);
  w.val("w:name", written_style_name(style));
  if (style.based_on) w.val("w:basedOn", *style.based_on);
  if (style.next) w.val("w:next", *style.next);
  if (style.linked) w.val("w:link", *style.linked);
  if (style.priority) w.val("w:uiPriority", std::to_string(*style.priority));
  // The pair hides the style from the lists until a document uses it, and then lets it appear.
  if (style.hidden) {
    w.empty("w:semiHidden");
    w.empty("w:unhideWhenUsed");
  }
  if (style.quick) w.empty("w:qFormat");
  if (style.locked) w.empty("w:locked");
  // A dropped capital is written as a frame paragraph of its own before
  // the paragraph it starts, which a style cannot hold: a style's pPr goes
  // without it, and is not written at all when nothing else is left.
  doc::ParaProps para = style.para;
  para.drop_cap.reset();
  para.drop_cap_kind.reset();
  if (style.kind != doc::StyleKind::Character && !(para == doc::ParaProps{})) {
    w.open("w:pPr");
    props::ppr_inner(w, para, false, nullptr);
    w.close("w:pPr");
  }
  if (style.kind != doc::StyleKind::Numbering) props::rpr(w, style.chr);
  if (style.table) table_section(w, **style.table);
  w.close("w:style");
}

// With no defaults text, each kind falls back to the built-in id from KINDS.
void style_xml(W& w, const doc::Style& style) { style_xml(w, style, {}); }

std::string styles_xml(const doc::StyleSheet& sheet) { return styles_xml(sheet, {}); }

std::string styles_xml(const doc::StyleSheet& sheet, std::string_view defaults) {
  W w;
  w.open("w:styles", xml::body_ns());
  w.open("w:docDefaults");
  w.open("w:rPrDefault");
  w.open("w:rPr");
  props::rpr_inner(w, sheet.default_chr);
  w.close("w:rPr");
  w.close("w:rPrDefault");
  // The flag alone is enough to write the element, so defaults that were present but empty are
  // kept as an empty pPr.
  if (sheet.default_para_present || !(sheet.default_para == doc::ParaProps{})) {
    w.open("w:pPrDefault");
    w.open("w:pPr");
    props::ppr_inner(w, sheet.default_para, false, nullptr);
    w.close("w:pPr");
    w.close("w:pPrDefault");
  }
  w.close("w:docDefaults");
  for (const doc::Style& style : sheet.styles) style_xml(w, style, defaults);
  w.close("w:styles");
  // buf is a member of a local object, which a plain return would copy; the move hands over the
  // whole text without copying it.
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
