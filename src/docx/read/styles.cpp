// The styles part: document defaults, styles and the formatting of table
// styles.

#include "docx/read/reader.h"
#include "docx/units.h"
#include "docx/xml/parse.h"

#include <algorithm>
#include <array>
#include <set>

namespace brivel::docx::read {

namespace {

/// The most `w:style` elements read from one part.
constexpr size_t MAX_STYLES = 10'000;
/// The most conditional formats read from one table style.
constexpr size_t MAX_TABLE_CONDITIONS = 64;

// Names that the file writes in lower case for built-in styles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> BUILTIN_NAMES = {{
    {"caption", "Caption"},
    {"header", "Header"},
    {"footer", "Footer"},
    {"footnote text", "Footnote Text"},
    {"footnote reference", "Footnote Reference"},
    {"endnote text", "Endnote Text"},
    {"endnote reference", "Endnote Reference"},
    {"annotation text", "Annotation Text"},
    {"annotation reference", "Annotation Reference"},
    {"annotation subject", "Annotation Subject"},
    {"table of figures", "Table of Figures"},
    {"normal indent", "Normal Indent"},
    {"line number", "Line Number"},
    {"page number", "Page Number"},
    {"index heading", "Index Heading"},
    {"envelope address", "Envelope Address"},
    {"envelope return", "Envelope Return"},
    {"toa heading", "TOA Heading"},
    {"table of authorities", "Table of Authorities"},
}};

// Each prefix keeps its trailing space, so that the digit is the one character left over: "heading
// 1" has 9 characters against the prefix's 8.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> NUMBERED_NAMES = {{
    {"heading ", "Heading "},
    {"toc ", "TOC "},
    {"index ", "Index "},
}};

// Matching is exact and case-sensitive: whole names are tried first, then the numbered families,
// and a name that fits neither comes back unchanged.
std::string style_name(std::string_view name) {
  for (const auto& [from, to] : BUILTIN_NAMES)
    if (name == from) return std::string(to);
  // "toc 3" fits, with 5 characters against 4 + 1, and becomes "TOC 3"; "toc 10" is one character
  // too long and stays as written.
  for (const auto& [prefix, to] : NUMBERED_NAMES) {
    // The built-in families run from 1 to 9; "heading 0" is the user's own.
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && name.back() >= '1' && name.back() <= '9')
      return std::string(to) + name.back();
  }
  return std::string(name);
}

// A missing or empty value gives no reference. Others pass through the same id mapping as the
// styles' own ids, so both sides of a reference agree; whether the target exists is not checked
// here.
std::optional<std::string> style_ref(const PropCtx& ctx, const El& style, std::string_view child) {
  const auto val = style.child_val(child);
  if (!val || val->empty()) return std::nullopt;
  return ctx.style_id(*val);
}

bool on(const El& style, std::string_view child) { return units::flag(style, child).value_or(false); }

// Besides the parts it returns, this lays the "wholeTable" paragraph and character formatting over
// `style` itself. The caller must therefore have set the style's own `para` and `chr` first, or
// its assignments would wipe that out.
doc::TableStyleParts table_parts(const PropCtx& ctx, const El& el, doc::Style& style) {
  doc::TableStyleParts t;
  if (const El* tbl = el.child("w:tblPr")) {
    if (const El* b = tbl->child("w:tblBorders")) t.borders = props::borders(*b);
    if (const El* shd = tbl->child("w:shd")) t.fill = ctx.shd_fill(*shd);
    if (const El* mar = tbl->child("w:tblCellMar")) t.cell_margins = props::margins(*mar);
    // Only a positive band size is taken, capped at 1000: 5000 becomes 1000, while 0, a negative
    // or an unreadable value leaves the field as it was.
    if (const auto band = tbl->child_val("w:tblStyleRowBandSize"))
      if (const auto v = units::int_of(*band); v && *v > 0)
        t.band_size = static_cast<uint32_t>(std::min<int64_t>(*v, 1000));
  }
  size_t seen = 0;
  for (const El& cond : el.children("w:tblStylePr")) {
    // Conditions of unknown type count towards the limit too; the 65th ends the loop.
    if (seen++ == MAX_TABLE_CONDITIONS) break;
    std::optional<doc::Rgb> fill;
    std::optional<doc::Borders> borders;
    doc::CharProps chr;
    if (const El* tc = cond.child("w:tcPr")) {
      if (const El* shd = tc->child("w:shd")) fill = ctx.shd_fill(*shd);
      if (const El* b = tc->child("w:tcBorders")) borders = props::borders(*b);
    }
    if (const El* r = cond.child("w:rPr")) chr = ctx.rpr(*r);
    const std::string_view type = cond.attr("w:type").value_or("");
    // Unlike the other conditions, this one adds to what is already there: a fill or border set
    // from the style's own `w:tblPr` survives unless the condition brings its own.
    if (type == "wholeTable") {
      if (const El* p = cond.child("w:pPr")) style.para.overlay(ctx.ppr(*p).first);
      style.chr.overlay(chr);
      if (fill) t.fill = fill;
      if (const El* tbl = cond.child("w:tblPr"))
        if (const El* b = tbl->child("w:tblBorders")) t.borders = props::borders(*b);
    } else if (type == "firstRow") {
      // The three fields are assigned even when empty, so a repeated condition replaces the
      // earlier one entirely instead of mixing with it. The column and band branches below work
      // the same way.
      t.header_fill = fill, t.header_chr = std::move(chr), t.header_borders = borders;
    } else if (type == "lastRow") {
      t.total_fill = fill;
      t.total_chr = std::move(chr);
      // Cleared first, because the assignments below run only when this condition has borders;
      // otherwise those of an earlier "lastRow" would remain.
      t.total_border_top.reset();
      t.total_borders.reset();
      if (borders) {
        t.total_border_top = borders->top;
        // The top border is kept apart from the others. With a top and a bottom border,
        // `total_borders` holds just the bottom one; with a top border alone it stays empty.
        doc::Borders rest = *borders;
        rest.top.reset();
        if (rest != doc::Borders{}) t.total_borders = rest;
      }
    } else if (type == "firstCol") {
      t.first_col_fill = fill, t.first_col_chr = std::move(chr), t.first_col_borders = borders;
    } else if (type == "lastCol") {
      t.last_col_fill = fill, t.last_col_chr = std::move(chr), t.last_col_borders = borders;
    } else if (type == "band1Horz") {
      t.band_fill = fill, t.band_chr = std::move(chr), t.band_borders = borders;
    } else if (type == "band1Vert") {
      t.col_band_fill = fill, t.col_band_chr = std::move(chr), t.col_band_borders = borders;
    }
  }
  return t;
}

}  // namespace

// Works in passes over the same elements: the id mapping for "Normal" must be in place before the
// first `style_id` call, since styles may refer to ones that come later. The document's sheet is
// replaced only at the end, so a failure leaves it untouched.
std::expected<void, DocxError> Reader::read_styles(std::string_view part) {
  const auto bytes = pkg().get(part);
  if (!bytes) {
    // An absent part is no error and leaves the document's styles as they are; a damaged one is
    // reported to the caller.
    if (auto damage = pkg().damage(part)) return std::unexpected(std::move(*damage));
    return {};
  }
  xml::Leniency noted;
  auto parsed = xml::parse_noting(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), noted);
  if (!parsed) return std::unexpected(parsed.error());
  say_read_past(part, noted, "styles");
  const El& root = *parsed;

  // When no style is called "Normal", the default paragraph style takes
  // that id, so that whatever asks for "Normal" finds it.
  bool has_normal = false;
  for (const El& s : root.children("w:style"))
    if (s.attr("w:styleId") == std::optional<std::string_view>("Normal")) has_normal = true;
  if (!has_normal) {
    // Only the first default paragraph style counts. If its id is "Standard", that id now maps to
    // "Normal", both for the style and for references to it.
    for (const El& s : root.children("w:style")) {
      const auto def = s.attr("w:default");
      if (s.attr("w:type") != std::optional<std::string_view>("paragraph") || !def || (*def != "1" && *def != "true"))
        continue;
      if (const auto id = s.attr("w:styleId")) props.style_ids.insert_or_assign(std::string(*id), "Normal");
      break;
    }
  }

  // A kind's default style under an id of the file's own (pandoc's "Table")
  // stays the default when written back.
  std::string defaults;
  for (const El& s : root.children("w:style")) {
    const auto def = s.attr("w:default");
    const auto type = s.attr("w:type");
    const auto id = s.attr("w:styleId");
    if (!def || (*def != "1" && *def != "true") || !type || !id || id->empty()) continue;
    // The record below uses a tab and a line break as separators, so an id containing one could
    // not be told apart from them.
    if (id->find_first_of("\t\n\r") != std::string_view::npos) continue;
    const std::string_view usual = *type == "paragraph" ? "Normal"
                                   : *type == "character" ? "DefaultParagraphFont"
                                   : *type == "table"     ? "TableNormal"
                                   : *type == "numbering" ? "NoList"
                                                          : "";
    // An unknown kind or the usual id needs no record, and the first one recorded for a kind wins.
    // A default table style "Table" adds "table", a tab, "Table" and a line break.
    if (usual.empty() || *id == usual || defaults.find(std::string(*type) + "\t") != std::string::npos) continue;
    // The paragraph default takes the id "Normal" when none has it (above).
    if (*type == "paragraph" && !has_normal) continue;
    defaults += std::string(*type) + "\t" + std::string(*id) + "\n";
  }
  if (!defaults.empty())
    doc.kept_parts.insert_or_assign("brivel:styles.defaults",
                                    std::make_shared<const std::vector<uint8_t>>(defaults.begin(), defaults.end()));

  doc::StyleSheet sheet = doc::StyleSheet::empty();
  sheet.default_para_present = false;
  if (const El* defaults = root.child("w:docDefaults")) {
    if (const El* pd = defaults->child("w:pPrDefault")) {
      // Set even when `w:pPrDefault` has no `w:pPr` inside: its presence alone counts.
      sheet.default_para_present = true;
      if (const El* p = pd->child("w:pPr")) sheet.default_para = props.ppr(*p).first;
    }
    if (const El* rd = defaults->child("w:rPrDefault"))
      if (const El* r = rd->child("w:rPr")) sheet.default_chr = props.rpr(*r);
  }
  // Must follow the reading of `w:rPrDefault`, which assigns `default_chr` as a whole and would
  // discard a size set earlier.
  if (!sheet.default_chr.size) sheet.default_chr.size = 10.0f;

  std::set<std::string, std::less<>> ids;
  size_t seen = 0;
  for (const El& el : root.children("w:style")) {
    if (seen++ == MAX_STYLES) break;
    const auto file_id = el.attr("w:styleId");
    if (!file_id || file_id->empty()) continue;
    doc::Style style;
    style.id = props.style_id(*file_id);
    // Compared after mapping, so two file ids that map to the same id are duplicates as well; the
    // first style wins.
    if (ids.contains(style.id)) continue;
    const std::string_view type = el.attr("w:type").value_or("paragraph");
    // A missing or unknown type makes a paragraph style.
    style.kind = type == "character" ? doc::StyleKind::Character
                 : type == "table"   ? doc::StyleKind::Table
                 : type == "numbering" ? doc::StyleKind::Numbering
                                       : doc::StyleKind::Paragraph;
    const auto name = el.child_val("w:name");
    style.name = name ? style_name(*name) : style.id;
    style.based_on = style_ref(props, el, "w:basedOn");
    // A style based on itself would send a walk up the chain round in circles. Both ids are
    // already mapped here, so the comparison holds for renamed styles too.
    if (style.based_on == style.id) style.based_on.reset();
    style.next = style_ref(props, el, "w:next");
    style.linked = style_ref(props, el, "w:link");
    // A negative priority becomes 0 and an oversized one the 32-bit maximum; an unreadable one
    // leaves the field unset by this step.
    if (const auto prio = el.child_val("w:uiPriority"))
      if (const auto v = units::int_of(*prio)) style.priority = static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, UINT32_MAX));
    style.quick = on(el, "w:qFormat");
    style.hidden = on(el, "w:semiHidden") || on(el, "w:hidden");
    const auto custom = el.attr("w:customStyle");
    style.builtin = !(custom && (*custom == "1" || *custom == "true"));
    style.locked = on(el, "w:locked");
    if (const El* p = el.child("w:pPr")) style.para = props.ppr(*p).first;
    if (const El* r = el.child("w:rPr")) style.chr = props.rpr(*r);
    if (style.kind == doc::StyleKind::Table) {
      // Runs after `para` and `chr` are filled, because it overlays them. Parts equal to a
      // default-made value are not stored, so `style.table` is set only when there is something to
      // keep.
      doc::TableStyleParts parts = table_parts(props, el, style);
      if (!(parts == doc::TableStyleParts{})) style.table = Box<doc::TableStyleParts>(std::move(parts));
    }
    // The id is copied into the set before the next line moves the style away.
    ids.insert(style.id);
    sheet.styles.push_back(std::move(style));
  }
  doc.styles = Arc<doc::StyleSheet>(std::move(sheet));
  return {};
}

}  // namespace brivel::docx::read
