// The built-in style sheet: its defaults, the 54 styles in their order, and
// the values the data gives them.
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

// Expected ids by position, which matters beyond this list: the tests below reach Heading1 to
// Heading9 at indexes 3 to 11 and TableNormal at 43, so inserting a style in the middle means
// shifting those offsets too.
const char* const ORDER[] = {
    "Normal", "DefaultParagraphFont", "NoSpacing", "Heading1", "Heading2", "Heading3", "Heading4", "Heading5",
    "Heading6", "Heading7", "Heading8", "Heading9", "Title", "Subtitle", "SubtleEmphasis", "Emphasis",
    "IntenseEmphasis", "Strong", "Quote", "IntenseQuote", "SubtleReference", "IntenseReference", "BookTitle",
    "ListParagraph", "Hyperlink", "Caption", "Header", "Footer", "FootnoteText", "FootnoteReference", "EndnoteText",
    "EndnoteReference", "TOCHeading", "TOC1", "TOC2", "TOC3", "TOC4", "TOC5", "TOC6", "TOC7", "TOC8", "TOC9",
    "TableGrid", "TableNormal", "PlainTable1", "GridTable1Light", "GridTable4AccentBlue", "ListTable3AccentBlue",
    "GridTable4AccentOrange", "ListTable3AccentOrange", "GridTable4AccentGreen", "ListTable3AccentGreen",
    "GridTable4AccentPurple", "ListTable3AccentPurple",
};

// Splits 0xRRGGBB into bytes, each cast keeping only the low eight bits: 0x0F4761 gives 0x0F, then
// 0x47 (from 0x0F47), then 0x61. Bits above the lowest 24 are dropped.
Rgb rgb(uint32_t hex) {
  return Rgb{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

TEST(BuiltinSheet, DefaultsAndOrder) {
  const StyleSheet sheet = StyleSheet::builtin();
  EXPECT_EQ(sheet.default_chr.font, "Aptos");
  EXPECT_EQ(sheet.default_chr.lang, "en-US");
  EXPECT_EQ(sheet.default_chr.size, 12.0f);
  // Set to 0, not unset.
  EXPECT_EQ(sheet.default_chr.kern, 0.0f);
  // Clearing the four checked fields on a copy leaves an empty value only if the defaults set
  // nothing else. A new character default therefore needs its own check above and a reset here.
  CharProps chr = sheet.default_chr;
  chr.font.reset();
  chr.lang.reset();
  chr.size.reset();
  chr.kern.reset();
  EXPECT_TRUE(chr.is_empty());

  EXPECT_EQ(sheet.default_para.space_before, 0.0f);
  EXPECT_EQ(sheet.default_para.space_after, 8.0f);
  EXPECT_EQ(sheet.default_para.line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 1.15f}));
  EXPECT_EQ(sheet.default_para.widow_control, true);
  EXPECT_TRUE(sheet.default_para_present);

  // Stops the test on a wrong count, since the loop below indexes both the sheet and ORDER up to
  // 53.
  ASSERT_EQ(sheet.styles.size(), 54u);
  std::set<std::string> ids;
  for (size_t k = 0; k < 54; ++k) {
    EXPECT_EQ(sheet.styles[k].id, ORDER[k]) << k;
    ids.insert(sheet.styles[k].id);
    EXPECT_TRUE(sheet.styles[k].builtin) << ORDER[k];
    EXPECT_FALSE(sheet.styles[k].locked) << ORDER[k];
    EXPECT_NE(sheet.styles[k].kind, StyleKind::Numbering) << ORDER[k];
    // No style names another style inside its own paragraph or character properties; relations
    // between styles go through based_on, next and linked.
    EXPECT_FALSE(sheet.styles[k].para.style || sheet.styles[k].chr.style) << ORDER[k];
  }
  // The set drops repeats, so a full count means that no id occurs twice.
  EXPECT_EQ(ids.size(), 54u);
  // Two calls give equal sheets that share nothing.
  StyleSheet other = StyleSheet::builtin();
  EXPECT_TRUE(other == sheet);
  // Index 3 is Heading1, whose size is 20. If the sheets shared storage, writing 1 here would show
  // up in the fresh sheet on the next line.
  other.styles[3].chr.size = 1;
  EXPECT_EQ(StyleSheet::builtin().styles[3].chr.size, 20.0f);
  // A default-constructed sheet already holds the built-in styles; it is not an empty one.
  EXPECT_TRUE(StyleSheet() == sheet);
}

TEST(BuiltinSheet, RelationsAndFlags) {
  const StyleSheet sheet = StyleSheet::builtin();
  // Every basedOn and next names a style of the sheet; the headings' links don't.
  for (const Style& s : sheet.styles) {
    if (s.based_on) {
      EXPECT_NE(sheet.get(*s.based_on), nullptr) << s.id;
    }
    if (s.next) {
      EXPECT_NE(sheet.get(*s.next), nullptr) << s.id;
    }
  }
  for (int n = 1; n <= 9; ++n) {
    // Heading n stands at index 2 + n, after Normal, DefaultParagraphFont and NoSpacing.
    const Style& h = sheet.styles[2 + n];
    EXPECT_EQ(h.linked, "Heading" + std::to_string(n) + "Char");
    // The link names an id such as Heading1Char for which get() returns null, so code that follows
    // a link has to allow for a missing style.
    EXPECT_EQ(sheet.get(*h.linked), nullptr);
    // Priorities run from 10 for Heading 1 to 18 for Heading 9, and only the first three headings
    // are quick.
    EXPECT_EQ(h.priority, static_cast<uint32_t>(9 + n));
    EXPECT_EQ(h.quick, n <= 3) << h.id;
    EXPECT_EQ(h.name, "Heading " + std::to_string(n));
  }
  EXPECT_FALSE(sheet.get("TableGrid")->based_on);
  EXPECT_EQ(sheet.get("TOCHeading")->based_on, "Heading1");
  // Heading1, its base, has outline level 0 and the nine headings use 0 to 8. The 9 set here
  // replaces the inherited level with one outside that range.
  EXPECT_EQ(sheet.get("TOCHeading")->para.outline_level, 9);
  const Style* table_normal = sheet.get("TableNormal");
  // Absent, which is different from the priority 0 that Normal carries.
  EXPECT_FALSE(table_normal->priority);
  EXPECT_FALSE(table_normal->table);
  EXPECT_TRUE(table_normal->para.is_empty());
  EXPECT_TRUE(table_normal->hidden);
  EXPECT_EQ(table_normal->name, "Normal Table");

  const std::vector<Style> tables = table_styles();
  ASSERT_EQ(tables.size(), 11u);
  // The separate table list equals the tail of the sheet, indexes 43 to 53, starting at
  // TableNormal. TableGrid, at 42, is not part of it.
  for (size_t k = 0; k < tables.size(); ++k) EXPECT_TRUE(tables[k] == sheet.styles[43 + k]) << k;
  // Rows count from 1, so these are indexes 44 to 53: the ten styles from PlainTable1 to
  // ListTable3AccentPurple, all based on TableNormal.
  for (size_t row = 45; row <= 54; ++row) {
    const Style& s = sheet.styles[row - 1];
    EXPECT_EQ(s.kind, StyleKind::Table);
    EXPECT_EQ(s.based_on, "TableNormal") << s.id;
    EXPECT_EQ(s.priority, 60u) << s.id;
    EXPECT_FALSE(s.quick || s.hidden) << s.id;
    // Must hold before the next line, which dereferences the table parts.
    ASSERT_TRUE(s.table) << s.id;
    EXPECT_FALSE((*s.table)->cell_margins || (*s.table)->band_size) << s.id;
    // An explicit 0, because an absent value would not compare equal; the sheet's paragraph
    // default is 8.
    EXPECT_EQ(s.para.space_after, 0.0f) << s.id;
    EXPECT_TRUE(s.chr.is_empty()) << s.id;
  }

  struct Priority {
    const char* id;
    // Optional so that the comparison tells a priority of 0, as for Normal, from none at all.
    std::optional<uint32_t> priority;
    bool quick;
  };
  const Priority priorities[] = {
      {"Normal", 0, true},      {"DefaultParagraphFont", 1, false}, {"NoSpacing", 1, true},
      {"Title", 10, true},      {"Subtitle", 11, true},             {"Strong", 22, true},
      {"Hyperlink", 99, false}, {"Caption", 35, false},             {"Header", 99, false},
      {"Footer", 99, false},    {"FootnoteText", 99, false},        {"FootnoteReference", 99, false},
      {"EndnoteText", 99, false}, {"EndnoteReference", 99, false},  {"TOC1", 39, false},
      {"TableGrid", 59, false}, {"ListParagraph", 34, true},        {"BookTitle", 33, true},
  };
  for (const Priority& p : priorities) {
    const Style* s = sheet.get(p.id);
    ASSERT_NE(s, nullptr) << p.id;
    EXPECT_EQ(s->priority, p.priority) << p.id;
    EXPECT_EQ(s->quick, p.quick) << p.id;
  }
  EXPECT_TRUE(sheet.get("DefaultParagraphFont")->hidden);
}

TEST(BuiltinSheet, HeadingAndOtherProperties) {
  const StyleSheet sheet = StyleSheet::builtin();
  struct Heading {
    float size;
    float before;
    float after;
    bool italic;
    uint32_t color;
    const char* font;
  };
  const Heading headings[9] = {
      {20, 18, 4, false, 0x0F4761, "Aptos Display"}, {16, 8, 4, false, 0x0F4761, "Aptos Display"},
      {14, 8, 4, false, 0x0F4761, "Aptos"},          {12, 4, 2, true, 0x0F4761, "Aptos"},
      {12, 4, 2, false, 0x0F4761, "Aptos"},          {12, 2, 0, true, 0x595959, "Aptos"},
      {12, 2, 0, false, 0x595959, "Aptos"},          {12, 0, 0, true, 0x272727, "Aptos"},
      {12, 0, 0, false, 0x272727, "Aptos"},
  };
  for (int n = 1; n <= 9; ++n) {
    const Style& h = *sheet.get("Heading" + std::to_string(n));
    const Heading& row = headings[n - 1];
    // The expected properties are built from empty and compared whole, so a heading that sets
    // anything not listed here fails as well.
    ParaProps para;
    para.space_before = row.before;
    para.space_after = row.after;
    para.keep_next = true;
    para.keep_lines = true;
    // Outline levels count from 0: Heading1 has 0 and Heading9 has 8.
    para.outline_level = static_cast<uint8_t>(n - 1);
    EXPECT_EQ(h.para, para) << n;
    CharProps chr;
    chr.font = row.font;
    chr.size = row.size;
    chr.color = TextColor::of(rgb(row.color));
    // Unset where the row has no italic, never false.
    if (row.italic) chr.italic = true;
    EXPECT_EQ(h.chr, chr) << n;
  }

  EXPECT_EQ(sheet.get("TOC1")->para.indent_left, 0.0f);  // set, not absent
  for (int n = 1; n <= 9; ++n) {
    const Style& toc = *sheet.get("TOC" + std::to_string(n));
    // Each level indents 12 more than the one before: TOC1 at 0, TOC2 at 12, TOC9 at 96.
    EXPECT_EQ(toc.para.indent_left, 12.0f * static_cast<float>(n - 1)) << n;
    EXPECT_EQ(toc.para.space_after, 5.0f) << n;
    EXPECT_EQ(toc.name, "TOC " + std::to_string(n));
  }

  const Style& title = *sheet.get("Title");
  EXPECT_EQ(title.chr.spacing, -0.5f);
  // Title sets its own kern of 14 over the sheet default of 0.
  EXPECT_EQ(title.chr.kern, 14.0f);
  EXPECT_EQ(title.para.contextual_spacing, true);
  const Style& quote = *sheet.get("IntenseQuote");
  EXPECT_EQ(quote.para.indent_left, 43.2f);
  ASSERT_TRUE(quote.para.borders);
  const Border rule{BorderStyle::Single, 0.5f, rgb(0x0F4761), 10};
  // The borders are given by position: the same rule first and third, and the other four must be
  // absent.
  EXPECT_EQ(*quote.para.borders, (Borders{rule, std::nullopt, rule, std::nullopt, std::nullopt, std::nullopt}));
  const Style& header = *sheet.get("Header");
  EXPECT_EQ(header.para.tabs, (std::vector<TabStop>{{234, TabAlign::Center, TabLeader::None},
                                                    {468, TabAlign::Right, TabLeader::None}}));
  // Footer has to match Header in every paragraph property, including both tab stops, so the two
  // change together.
  EXPECT_EQ(sheet.get("Footer")->para, header.para);
  EXPECT_EQ(sheet.get("FootnoteReference")->chr.vert_align, VertAlign::Superscript);
  EXPECT_EQ(sheet.get("Hyperlink")->chr.underline, Underline::Single);
  EXPECT_EQ(sheet.get("SubtleReference")->chr.small_caps, true);
}

TEST(BuiltinSheet, TableStyles) {
  const StyleSheet sheet = StyleSheet::builtin();
  const TableStyleParts& grid = **sheet.get("TableGrid")->table;
  // The border has no color of its own, unlike those of the accent styles below.
  const Border plain{BorderStyle::Single, 0.5f, std::nullopt, 0};
  EXPECT_EQ(grid.borders, (Borders{plain, plain, plain, plain, plain, plain}));
  // The borders were checked just above, so copying them into empty parts makes this comparison
  // prove that TableGrid sets nothing else.
  TableStyleParts only_borders;
  only_borders.borders = grid.borders;
  EXPECT_EQ(grid, only_borders);

  struct Accent {
    const char* name;
    uint32_t accent;
    uint32_t light;
  };
  const Accent accents[] = {
      {"Blue", 0x156082, 0xC1E4F5},
      {"Orange", 0xE97132, 0xFBE2D5},
      {"Green", 0x196B24, 0xC1F0C8},
      {"Purple", 0x712E8D, 0xE5D2EE},
  };
  CharProps bold;
  bold.bold = true;
  // Copied from bold, so header text is both bold and white, while the first column is bold with
  // no color set.
  CharProps white_bold = bold;
  white_bold.color = TextColor::of(rgb(0xFFFFFF));
  for (const Accent& a : accents) {
    const Style& g = *sheet.get(std::string("GridTable4Accent") + a.name);
    EXPECT_EQ(g.name, std::string("Grid Table 4 \u2013 ") + a.name);
    const Border light{BorderStyle::Single, 0.5f, rgb(a.light), 0};
    TableStyleParts gp;
    // Grid tables draw all six borders in the light shade, which also fills the bands; the full
    // accent color is kept for the header.
    gp.borders = Borders{light, light, light, light, light, light};
    gp.header_fill = rgb(a.accent);
    gp.header_chr = white_bold;
    gp.first_col_chr = bold;
    gp.band_fill = rgb(a.light);
    EXPECT_EQ(**g.table, gp) << a.name;

    const Style& l = *sheet.get(std::string("ListTable3Accent") + a.name);
    EXPECT_EQ(l.name, std::string("List Table 3 \u2013 ") + a.name);
    const Border accent{BorderStyle::Single, 0.5f, rgb(a.accent), 0};
    TableStyleParts lp;
    // List tables use the accent color itself and leave the last two borders absent. They also
    // have no band fill or first-column format, which the whole comparison below enforces.
    lp.borders = Borders{accent, accent, accent, accent, std::nullopt, std::nullopt};
    lp.header_fill = rgb(a.accent);
    lp.header_chr = white_bold;
    lp.total_border_top = accent;
    EXPECT_EQ(**l.table, lp) << a.name;
  }
  const TableStyleParts& plain1 = **sheet.get("PlainTable1")->table;
  EXPECT_EQ(plain1.band_fill, rgb(0xF2F2F2));
  EXPECT_EQ(plain1.borders->inside_v->color, rgb(0xBFBFBF));
  const TableStyleParts& light1 = **sheet.get("GridTable1Light")->table;
  // No fill at all for the bands, where PlainTable1 has a gray one; the bold first column is the
  // same as in the grid tables above.
  EXPECT_FALSE(light1.band_fill);
  EXPECT_EQ(light1.first_col_chr, bold);
}

}  // namespace
}  // namespace brivel::doc
