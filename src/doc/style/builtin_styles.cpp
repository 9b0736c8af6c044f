// The built-in style sheet: the document defaults and 54 styles in a fixed
// order. Pure data: no theme, settings or locale is consulted, and every
// call builds a new, equal sheet.
#include "doc/style/style_sheet.h"

#include <string>

namespace brivel::doc {
namespace {

// Takes the colour as 0xRRGGBB; each cast keeps the low eight bits, so 0x0F4761 splits into 0x0F,
// 0x47 and 0x61, and bits above the lowest 24 are dropped.
constexpr Rgb rgb(uint32_t hex) {
  return Rgb{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

LineSpacing multiple(float factor) { return LineSpacing{LineSpacing::Rule::Multiple, factor}; }

// Common start of the styles in this sheet. The base style, next style and properties stay at
// their defaults, so callers fill in what differs.
Style style(std::string id, std::string name, StyleKind kind, std::optional<uint32_t> priority) {
  Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind = kind;
  s.priority = priority;
  s.builtin = true;
  return s;
}

// A paragraph style based on Normal.
Style paragraph(std::string id, std::string name, uint32_t priority, bool quick, bool next_normal) {
  // The next style stays unset when next_normal is false, as for Header, Footer and ListParagraph.
  Style s = style(std::move(id), std::move(name), StyleKind::Paragraph, priority);
  s.based_on = "Normal";
  if (next_normal) s.next = "Normal";
  s.quick = quick;
  return s;
}

// The rule of the ten character styles after DefaultParagraphFont.
Style character(std::string id, std::string name, uint32_t priority, CharProps chr) {
  Style s = style(std::move(id), std::move(name), StyleKind::Character, priority);
  s.based_on = "DefaultParagraphFont";
  s.chr = std::move(chr);
  // Callers that do not want this, Hyperlink and the two note references, reset it afterwards.
  s.quick = true;
  return s;
}

// Space after 0 and single line spacing: notes, headers, footers, captions.
ParaProps tight(float space_after = 0) {
  // Both members are set explicitly because the document defaults are 8 after and a factor of
  // 1.15, which would otherwise apply. Callers assign the result to the whole of a style's para,
  // so it must come before any other paragraph setting, which it would erase.
  ParaProps p;
  p.space_after = space_after;
  p.line_spacing = multiple(1);
  return p;
}

// Returns a complete CharProps, so a caller that also wants a size, such as Caption, has to set it
// after assigning this.
CharProps colored_italic(uint32_t color) {
  CharProps c;
  c.color = TextColor::of(rgb(color));
  c.italic = true;
  return c;
}

// What differs between the heading levels; the settings they have in common are in heading().
struct HeadingRow {
  float size;
  float space_before;
  float space_after;
  bool italic;
  uint32_t color;
  const char* font;
};

// One row per level, in order: heading(n) reads row n - 1, so moving a row changes which level
// gets its look.
constexpr HeadingRow HEADINGS[9] = {
    {20, 18, 4, false, 0x0F4761, "Aptos Display"}, {16, 8, 4, false, 0x0F4761, "Aptos Display"},
    {14, 8, 4, false, 0x0F4761, "Aptos"},          {12, 4, 2, true, 0x0F4761, "Aptos"},
    {12, 4, 2, false, 0x0F4761, "Aptos"},          {12, 2, 0, true, 0x595959, "Aptos"},
    {12, 2, 0, false, 0x595959, "Aptos"},          {12, 0, 0, true, 0x272727, "Aptos"},
    {12, 0, 0, false, 0x272727, "Aptos"},
};

// n must be 1..9, as it indexes the table without a check. For n = 3 the id is "Heading3", the
// priority 12, the outline level 2, and the style is still a quick one; from 4 on it is not.
Style heading(int n) {
  const HeadingRow& row = HEADINGS[n - 1];
  const std::string num = std::to_string(n);
  Style s = paragraph("Heading" + num, "Heading " + num, static_cast<uint32_t>(9 + n), n <= 3, true);
  s.linked = "Heading" + num + "Char";
  s.para.space_before = row.space_before;
  s.para.space_after = row.space_after;
  s.para.keep_next = true;
  s.para.keep_lines = true;
  s.para.outline_level = static_cast<uint8_t>(n - 1);
  s.chr.font = row.font;
  s.chr.size = row.size;
  s.chr.color = TextColor::of(rgb(row.color));
  // Left unset, not false, where the row has no italic: a lower layer's
  // italic stays.
  if (row.italic) s.chr.italic = true;
  return s;
}

// An empty colour is kept as unset and not turned into black here; TableGrid relies on this.
Border line(std::optional<Rgb> color) { return Border{BorderStyle::Single, 0.5f, color, 0}; }

Borders all_six(std::optional<Rgb> color) {
  const Border b = line(color);
  return Borders{b, b, b, b, b, b};
}

// Fills the first four members of Borders and leaves the last two unset, so it depends on their
// declared order. The list tables use it to go without inner lines.
Borders outer_four(Rgb color) {
  const Border b = line(color);
  return Borders{b, b, b, b, std::nullopt, std::nullopt};
}

CharProps bold() {
  CharProps c;
  c.bold = true;
  return c;
}

CharProps white_bold() {
  CharProps c = bold();
  c.color = TextColor::of(rgb(0xFFFFFF));
  return c;
}

// The rule of the table styles after TableNormal.
Style table_style(std::string id, std::string name, TableStyleParts parts) {
  // The shared priority of 60 puts these styles after TableGrid with 59. The tight paragraph
  // settings keep the document's default space of 8 out of the table cells.
  Style s = style(std::move(id), std::move(name), StyleKind::Table, 60);
  s.based_on = "TableNormal";
  s.para = tight();
  s.table = Box<TableStyleParts>(std::move(parts));
  return s;
}

// The name ends both the style id and the display name, so changing it changes the id that
// documents refer to. The accent colour fills header rows; the light one serves the grid tables
// for lines and bands.
struct Accent {
  const char* name;
  uint32_t accent;
  uint32_t light;
};

constexpr Accent ACCENTS[] = {
    {"Blue", 0x156082, 0xC1E4F5},
    {"Orange", 0xE97132, 0xFBE2D5},
    {"Green", 0x196B24, 0xC1F0C8},
    {"Purple", 0x712E8D, 0xE5D2EE},
};

// The names of the accent table styles: "Grid Table 4 – Blue", the dash
// being U+2013 with a space on each side.
constexpr std::string_view EN_DASH = " \u2013 ";

}  // namespace

std::vector<Style> table_styles() {
  std::vector<Style> out;
  // TableNormal, PlainTable1 and GridTable1Light, then two styles for each of the four accents: 3
  // + 8 = 11. Another accent would raise this to 13 and the total in builtin() to 56.
  out.reserve(11);

  // Made with style() and not table_style(), which would base TableNormal on itself.
  Style normal = style("TableNormal", "Normal Table", StyleKind::Table, std::nullopt);
  normal.hidden = true;
  out.push_back(std::move(normal));

  TableStyleParts plain;
  plain.borders = all_six(rgb(0xBFBFBF));
  plain.header_chr = bold();
  plain.first_col_chr = bold();
  plain.band_fill = rgb(0xF2F2F2);
  out.push_back(table_style("PlainTable1", "Plain Table 1", std::move(plain)));

  // Differs from PlainTable1 in its darker lines and in having no band fill.
  TableStyleParts light;
  light.borders = all_six(rgb(0x999999));
  light.header_chr = bold();
  light.first_col_chr = bold();
  out.push_back(table_style("GridTable1Light", "Grid Table 1 Light", std::move(light)));

  // The two families alternate in the output: the grid and list styles for Blue come first, then
  // both for Orange, and so on.
  for (const Accent& a : ACCENTS) {
    TableStyleParts grid;
    grid.borders = all_six(rgb(a.light));
    grid.header_fill = rgb(a.accent);
    grid.header_chr = white_bold();
    grid.first_col_chr = bold();
    grid.band_fill = rgb(a.light);
    out.push_back(table_style(std::string("GridTable4Accent") + a.name,
                              std::string("Grid Table 4") + std::string(EN_DASH) + a.name, std::move(grid)));

    // Unlike the grid style, this one has no bands and no bold first column; a line in the accent
    // colour above the total row sets that row apart.
    TableStyleParts list;
    list.borders = outer_four(rgb(a.accent));
    list.header_fill = rgb(a.accent);
    list.header_chr = white_bold();
    list.total_border_top = line(rgb(a.accent));
    out.push_back(table_style(std::string("ListTable3Accent") + a.name,
                              std::string("List Table 3") + std::string(EN_DASH) + a.name, std::move(list)));
  }
  return out;
}

// Fills the document defaults first and then appends the styles. Style members left unset below
// are meant to fall through to their base style and these defaults, so a change to a default shows
// in many styles at once.
StyleSheet StyleSheet::builtin() {
  StyleSheet sheet = empty();
  sheet.default_chr.font = "Aptos";
  sheet.default_chr.lang = "en-US";
  sheet.default_chr.size = 12;
  sheet.default_chr.kern = 0;
  sheet.default_para.space_before = 0;
  sheet.default_para.space_after = 8;
  sheet.default_para.line_spacing = multiple(1.15f);
  sheet.default_para.widow_control = true;
  sheet.default_para_present = true;

  // A reference into the sheet, so that each push_back below fills the result that is returned.
  std::vector<Style>& s = sheet.styles;
  // 43 styles are built here and 11 come from table_styles().
  s.reserve(54);

  // Normal and DefaultParagraphFont are the roots that paragraph() and character() name as base,
  // so both are made with style() and keep no base of their own.
  Style normal = style("Normal", "Normal", StyleKind::Paragraph, 0);
  normal.quick = true;
  s.push_back(std::move(normal));

  Style dpf = style("DefaultParagraphFont", "Default Paragraph Font", StyleKind::Character, 1);
  dpf.hidden = true;
  s.push_back(std::move(dpf));

  Style no_spacing = paragraph("NoSpacing", "No Spacing", 1, true, false);
  no_spacing.para = tight();
  s.push_back(std::move(no_spacing));

  // Gives priorities 10 to 18. Title and Subtitle below use 10 and 11 again, so a priority does
  // not identify a style.
  for (int n = 1; n <= 9; ++n) s.push_back(heading(n));

  Style title = paragraph("Title", "Title", 10, true, true);
  // Replaces the whole paragraph record, so contextual spacing has to be set after it.
  title.para = tight(4);
  title.para.contextual_spacing = true;
  title.chr.font = "Aptos Display";
  title.chr.size = 28;
  title.chr.spacing = -0.5f;
  title.chr.kern = 14;
  s.push_back(std::move(title));

  // No paragraph settings are given, so the default space of 8 after and the factor of 1.15 remain
  // in effect.
  Style subtitle = paragraph("Subtitle", "Subtitle", 11, true, true);
  subtitle.chr.size = 14;
  subtitle.chr.spacing = 0.75f;
  subtitle.chr.color = TextColor::of(rgb(0x595959));
  s.push_back(std::move(subtitle));

  s.push_back(character("SubtleEmphasis", "Subtle Emphasis", 19, colored_italic(0x404040)));
  // No colour is set, so emphasised text keeps the colour around it, unlike the subtle and intense
  // forms on either side.
  CharProps italic;
  italic.italic = true;
  s.push_back(character("Emphasis", "Emphasis", 20, italic));
  s.push_back(character("IntenseEmphasis", "Intense Emphasis", 21, colored_italic(0x0F4761)));
  s.push_back(character("Strong", "Strong", 22, bold()));

  Style quote = paragraph("Quote", "Quote", 29, true, true);
  quote.para.space_before = 8;
  quote.para.align = Align::Center;
  quote.chr = colored_italic(0x404040);
  s.push_back(std::move(quote));

  Style intense_quote = paragraph("IntenseQuote", "Intense Quote", 30, true, true);
  intense_quote.para.indent_left = 43.2f;
  intense_quote.para.indent_right = 43.2f;
  intense_quote.para.space_before = 18;
  intense_quote.para.space_after = 18;
  intense_quote.para.align = Align::Center;
  const Border rule{BorderStyle::Single, 0.5f, rgb(0x0F4761), 10};
  // The same rule fills the first and third members of Borders, and the other four stay unset.
  intense_quote.para.borders = Borders{rule, std::nullopt, rule, std::nullopt, std::nullopt, std::nullopt};
  intense_quote.chr = colored_italic(0x0F4761);
  s.push_back(std::move(intense_quote));

  CharProps subtle_ref;
  subtle_ref.color = TextColor::of(rgb(0x5A5A5A));
  subtle_ref.small_caps = true;
  s.push_back(character("SubtleReference", "Subtle Reference", 31, subtle_ref));
  CharProps intense_ref;
  intense_ref.spacing = 0.25f;
  intense_ref.color = TextColor::of(rgb(0x0F4761));
  intense_ref.bold = true;
  intense_ref.small_caps = true;
  s.push_back(character("IntenseReference", "Intense Reference", 32, intense_ref));
  CharProps book_title;
  book_title.spacing = 0.25f;
  book_title.bold = true;
  book_title.italic = true;
  s.push_back(character("BookTitle", "Book Title", 33, book_title));

  Style list_paragraph = paragraph("ListParagraph", "List Paragraph", 34, true, false);
  list_paragraph.para.indent_left = 36;
  list_paragraph.para.contextual_spacing = true;
  s.push_back(std::move(list_paragraph));

  CharProps link;
  link.color = TextColor::of(rgb(0x467886));
  link.underline = Underline::Single;
  Style hyperlink = character("Hyperlink", "Hyperlink", 99, link);
  hyperlink.quick = false;
  s.push_back(std::move(hyperlink));

  Style caption = paragraph("Caption", "Caption", 35, false, true);
  caption.para = tight(10);
  caption.chr = colored_italic(0x0E2841);
  // Has to follow the assignment of chr above, which would otherwise clear the size.
  caption.chr.size = 9;
  s.push_back(std::move(caption));

  ParaProps header_para = tight();
  // The stops match the default section: its text width is 612 - 72 - 72 = 468, so the right stop
  // sits at the right margin and the centre stop at half of that, 234. They do not follow a page
  // with other margins.
  header_para.tabs = std::vector<TabStop>{{234, TabAlign::Center, TabLeader::None},
                                          {468, TabAlign::Right, TabLeader::None}};
  Style header = paragraph("Header", "Header", 99, false, false);
  header.para = header_para;
  s.push_back(std::move(header));
  Style footer = paragraph("Footer", "Footer", 99, false, false);
  footer.para = header_para;
  s.push_back(std::move(footer));

  CharProps note_text;
  note_text.size = 10;
  CharProps superscript;
  superscript.vert_align = VertAlign::Superscript;
  // Adds four styles in the order FootnoteText, FootnoteReference, EndnoteText, EndnoteReference.
  for (const char* kind : {"Footnote", "Endnote"}) {
    Style text = paragraph(std::string(kind) + "Text", std::string(kind) + " Text", 99, false, false);
    text.para = tight();
    text.chr = note_text;
    s.push_back(std::move(text));
    Style reference = character(std::string(kind) + "Reference", std::string(kind) + " Reference", 99, superscript);
    reference.quick = false;
    s.push_back(std::move(reference));
  }

  Style toc_heading = paragraph("TOCHeading", "TOC Heading", 39, false, true);
  // Replaces the "Normal" that paragraph() has set, so font, size and colour come from Heading1.
  toc_heading.based_on = "Heading1";
  toc_heading.para.space_before = 12;
  // The headings use levels 0 to 8. Without this value the style would take level 0 from Heading1.
  toc_heading.para.outline_level = 9;
  s.push_back(std::move(toc_heading));

  // Each level is indented 12 further than the one before: TOC1 gets 0, TOC3 24 and TOC9 96.
  for (int n = 1; n <= 9; ++n) {
    const std::string num = std::to_string(n);
    Style toc = paragraph("TOC" + num, "TOC " + num, 39, false, true);
    // Set even for TOC1, where it is 0.
    toc.para.indent_left = 12.0f * static_cast<float>(n - 1);
    toc.para.space_after = 5;
    s.push_back(std::move(toc));
  }

  // Built with style() directly, so it has no base style, while table_style() would base it on
  // TableNormal and give it priority 60.
  Style grid = style("TableGrid", "Table Grid", StyleKind::Table, 59);
  grid.para = tight();
  TableStyleParts grid_parts;
  grid_parts.borders = all_six(std::nullopt);
  grid.table = Box<TableStyleParts>(std::move(grid_parts));
  s.push_back(std::move(grid));

  // The temporary vector lives until the loop ends, so its elements can be moved out one by one.
  for (Style& t : table_styles()) s.push_back(std::move(t));
  return sheet;
}

}  // namespace brivel::doc
