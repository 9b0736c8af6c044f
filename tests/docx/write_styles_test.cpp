// The styles and numbering parts, element by element, and a document's
// sheet and lists written and read back.

#include "doc/document/document.h"
#include "doc/style/numbering.h"
#include "doc/style/style_sheet.h"
#include "docx/docx.h"
#include "docx/write/parts.h"
#include "docx/xml/writer.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::docx {
namespace {

// What a part holds between its root's start and end tags.
std::string root_inner(const std::string& part, std::string_view root) {
  // The search leaves out the closing bracket because the root's start tag carries namespace
  // attributes. The next ">" ends that tag, which relies on no attribute value holding a bare ">".
  // The end tag is searched from the back, so the result is everything the root encloses, child
  // tags included.
  const size_t open = part.find("<" + std::string(root));
  const size_t start = part.find('>', open) + 1;
  const size_t end = part.rfind("</" + std::string(root) + ">");
  return part.substr(start, end - start);
}

// A new W already holds the XML declaration in its buffer, so the markup starts after DECL's
// length. The declaration is cut off by length and not compared here; DocumentDefaults checks its
// text.
std::string style_markup(const doc::Style& style) {
  W w;
  write::style_xml(w, style);
  return w.buf.substr(test::DECL.size());
}

// Works like style_markup, for one list level. The index ends up in w:ilvl, and Definitions also
// uses this helper to build the level XML it expects inside larger parts.
std::string level_markup(uint32_t index, const doc::Level& level) {
  W w;
  write::write_level(w, index, level);
  return w.buf.substr(test::DECL.size());
}

// Styles made here count as built in, so they are written without w:customStyle. A test that wants
// a custom style has to clear the flag itself. Fields not named here keep the defaults of
// doc::Style, which add no elements to the written style.
doc::Style named_style(std::string id, std::string name, doc::StyleKind kind = doc::StyleKind::Paragraph) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.kind = kind;
  s.builtin = true;
  return s;
}

TEST(WriteStyles, DocumentDefaults) {
  doc::StyleSheet sheet = doc::StyleSheet::empty();
  // The flag decides whether an empty w:pPrDefault is written. The character defaults have no such
  // flag in these cases: w:rPrDefault appears with an empty w:rPr even when nothing is set.
  sheet.default_para_present = false;
  const std::string bare = write::styles_xml(sheet);
  EXPECT_TRUE(bare.starts_with(test::DECL + "<w:styles xmlns:")) << bare;
  EXPECT_EQ(root_inner(bare, "w:styles"), "<w:docDefaults><w:rPrDefault><w:rPr></w:rPr></w:rPrDefault></w:docDefaults>");

  // With the flag on and no paragraph default set, the element is still written, empty. That keeps
  // "present but empty" apart from "absent" in the file.
  sheet.default_para_present = true;
  EXPECT_EQ(root_inner(write::styles_xml(sheet), "w:styles"),
            "<w:docDefaults><w:rPrDefault><w:rPr></w:rPr></w:rPrDefault>"
            "<w:pPrDefault><w:pPr></w:pPr></w:pPrDefault></w:docDefaults>");

  // Paragraph defaults that set something are written even when not marked
  // present.
  sheet.default_para_present = false;
  // keep_next alone must be enough to bring w:pPrDefault back while the flag is false; otherwise a
  // default that was set would be lost on saving.
  sheet.default_para.keep_next = true;
  sheet.default_chr.bold = true;
  EXPECT_EQ(root_inner(write::styles_xml(sheet), "w:styles"),
            "<w:docDefaults><w:rPrDefault><w:rPr><w:b/></w:rPr></w:rPrDefault>"
            "<w:pPrDefault><w:pPr><w:keepNext/></w:pPr></w:pPrDefault></w:docDefaults>");
}

// Word stores some built-in names in lower case, and written_style_name maps the model's names to
// that form. Names it does not recognise must pass through unchanged, down to their spaces.
TEST(WriteStyles, WrittenNames) {
  struct Case {
    const char* id;
    const char* name;
    const char* written;
  };
  // An empty name falls back to the id, so id "Caption" gives "caption". Caption, TOA Heading and
  // Table of Authorities match in any letter case. Heading, TOC and Index match only in this
  // spelling, with one space and one digit: "Heading 1" becomes "heading 1", while "HEADING 1",
  // "Heading  1" and "Heading 10" stay as they are.
  const Case cases[] = {
      {"Caption", "", "caption"},
      {"X", "CAPTION", "caption"},
      {"X", "caption", "caption"},
      {"X", "Caption ", "Caption "},
      {"X", "toa HEADING", "toa heading"},
      {"X", "Table of Authorities", "table of authorities"},
      {"X", "Heading 1", "heading 1"},
      {"X", "TOC 9", "toc 9"},
      {"X", "Index 1", "index 1"},
      {"X", "Index 12", "Index 12"},
      {"X", "Heading 10", "Heading 10"},
      {"X", "HEADING 1", "HEADING 1"},
      {"X", "Heading1", "Heading1"},
      {"X", "Heading  1", "Heading  1"},
      {"X", "Title", "Title"},
  };
  for (const Case& c : cases) EXPECT_EQ(write::written_style_name(named_style(c.id, c.name)), c.written) << c.name;
}

// Each case compares the complete w:style element, so an extra, missing or misplaced child fails
// it. Attributes and children are compared in written order.
TEST(WriteStyles, OneStyle) {
  struct Case {
    const char* what;
    doc::Style style;
    const char* xml;
  };
  // Sets every optional element at once, so the expected string also fixes their order: name,
  // basedOn, next, link, uiPriority, the flags, then paragraph and character properties.
  auto full = named_style("Heading1", "Heading 1");
  full.based_on = "Normal";
  full.next = "Normal";
  full.linked = "Heading1Char";
  full.priority = 9;
  // One flag in the model gives two elements in the file, w:semiHidden and w:unhideWhenUsed.
  full.hidden = true;
  full.quick = true;
  full.locked = true;
  full.para.keep_next = true;
  full.chr.bold = true;
  auto custom = named_style("Mine", "Mine");
  custom.builtin = false;
  // Paragraph properties are set on a character style on purpose. The writer has to drop them by
  // the style's kind and still write the bold.
  auto char_with_para = named_style("Strong", "Strong", doc::StyleKind::Character);
  char_with_para.para.keep_next = true;
  char_with_para.chr.bold = true;
  // A numbering style loses its character properties in the same way. Its id NoList also makes it
  // the default of its kind, so this case expects w:default as well.
  auto num_with_chr = named_style("NoList", "No List", doc::StyleKind::Numbering);
  num_with_chr.chr.bold = true;
  auto link_only = named_style("Link", "Link", doc::StyleKind::Character);
  // The link target sits among the character properties but has no form in a style. With nothing
  // else set, even the empty w:rPr must be left out.
  link_only.chr.link = "https://example.org/";
  // A dropped capital is a frame paragraph of its own in the file, which a
  // style cannot hold.
  auto drop_cap_only = named_style("Capped", "Capped");
  // With the drop cap as the sole paragraph property, a writer that tests merely whether any
  // property is set would leave an empty w:pPr behind.
  drop_cap_only.para.drop_cap = 3;
  // The copy adds an alignment, so w:pPr is needed again, and it must hold w:jc with no trace of
  // the drop cap.
  auto drop_cap_aligned = drop_cap_only;
  drop_cap_aligned.para.align = doc::Align::Left;
  // w:default depends on kind and id together. The ids Normal, DefaultParagraphFont, TableNormal
  // and NoList get it on a paragraph, character, table and numbering style in turn. The id is
  // matched by case, so "normal" is no default, and neither is a character style with the id
  // Normal.
  const Case cases[] = {
      {"every field", full,
       "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
       "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/>"
       "<w:uiPriority w:val=\"9\"/><w:semiHidden/><w:unhideWhenUsed/><w:qFormat/><w:locked/>"
       "<w:pPr><w:keepNext/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"},
      {"default paragraph style", named_style("Normal", "Normal"),
       "<w:style w:type=\"paragraph\" w:styleId=\"Normal\" w:default=\"1\"><w:name w:val=\"Normal\"/></w:style>"},
      {"lower-case id is no default", named_style("normal", "Normal"),
       "<w:style w:type=\"paragraph\" w:styleId=\"normal\"><w:name w:val=\"Normal\"/></w:style>"},
      {"character style named Normal", named_style("Normal", "Normal", doc::StyleKind::Character),
       "<w:style w:type=\"character\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"},
      {"default character style", named_style("DefaultParagraphFont", "Default Paragraph Font", doc::StyleKind::Character),
       "<w:style w:type=\"character\" w:styleId=\"DefaultParagraphFont\" w:default=\"1\">"
       "<w:name w:val=\"Default Paragraph Font\"/></w:style>"},
      {"default table style", named_style("TableNormal", "Normal Table", doc::StyleKind::Table),
       "<w:style w:type=\"table\" w:styleId=\"TableNormal\" w:default=\"1\"><w:name w:val=\"Normal Table\"/>"
       "</w:style>"},
      {"custom style", custom,
       "<w:style w:type=\"paragraph\" w:styleId=\"Mine\" w:customStyle=\"1\"><w:name w:val=\"Mine\"/></w:style>"},
      {"character style keeps no paragraph properties", char_with_para,
       "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr>"
       "</w:style>"},
      {"numbering style keeps no character properties", num_with_chr,
       "<w:style w:type=\"numbering\" w:styleId=\"NoList\" w:default=\"1\"><w:name w:val=\"No List\"/></w:style>"},
      {"a hyperlink is no formatting", link_only,
       "<w:style w:type=\"character\" w:styleId=\"Link\"><w:name w:val=\"Link\"/></w:style>"},
      {"a drop cap alone writes no paragraph properties", drop_cap_only,
       "<w:style w:type=\"paragraph\" w:styleId=\"Capped\"><w:name w:val=\"Capped\"/></w:style>"},
      {"a drop cap beside other paragraph properties", drop_cap_aligned,
       "<w:style w:type=\"paragraph\" w:styleId=\"Capped\"><w:name w:val=\"Capped\"/>"
       "<w:pPr><w:jc w:val=\"left\"/></w:pPr></w:style>"},
  };
  for (const Case& c : cases) EXPECT_EQ(style_markup(c.style), c.xml) << c.what;
}

// A Word style has no drop-cap form: a style's drop cap is left out of the
// styles part, and the save says so; a paragraph's own drop cap is no
// style's.
TEST(WriteStyles, ADropCapOfAStyleIsLeftOutAndSaid) {
  // Writes all parts of the document for the sake of the report and keeps the warnings that
  // mention a drop cap. Filtering lets a case state its full expected list without depending on
  // warnings about other things.
  const auto warnings_of = [](const doc::Document& doc) {
    write::WriteReport report;
    (void)test::parts_of(doc, Flavor::Document, &report);
    std::vector<std::string> said;
    for (const std::string& w : report.warnings)
      if (w.find("drop cap") != std::string::npos) said.push_back(w);
    return said;
  };
  // Each change is a plain function pointer, so the lambdas capture nothing and work only on the
  // document handed to them. The expected list is compared whole: a warning repeated per style
  // would fail just like a missing one.
  const struct {
    const char* what;
    void (*change)(doc::Document&);
    std::vector<std::string> said;
  } cases[] = {
      {"no drop cap", [](doc::Document&) {}, {}},
      {"a paragraph's own drop cap", [](doc::Document& d) { d.body[0].make_mut().para()->props.make_mut().drop_cap = 3; }, {}},
      {"a drop cap of zero lines", [](doc::Document& d) { d.styles.make_mut().styles[0].para.drop_cap = 0; }, {}},
      {"one style",
       [](doc::Document& d) {
         // One style with a drop cap gives the singular wording, "1 style". The case above, with a
         // drop cap of zero lines, expects no warning, so a value that is merely present does not
         // count.
         auto capped = named_style("Capped", "Capped");
         capped.para.drop_cap = 3;
         d.styles.make_mut().styles.push_back(capped);
       },
       {"docx: left out the drop cap of 1 style: a Word style cannot hold one"}},
      {"two styles and the paragraph defaults",
       [](doc::Document& d) {
         // Three places hold a drop cap here: the new style, the first style of the sheet and the
         // paragraph defaults. They add up to one warning that says 3 styles. The line counts 2, 1
         // and 4 play no part, and a drop cap in the margin counts like any other.
         auto capped = named_style("Capped", "Capped");
         capped.para.drop_cap = 2;
         capped.para.drop_cap_kind = doc::DropCapKind::Margin;
         d.styles.make_mut().styles.push_back(capped);
         d.styles.make_mut().styles[0].para.drop_cap = 1;
         d.styles.make_mut().default_para.drop_cap = 4;
       },
       {"docx: left out the drop cap of 3 styles: a Word style cannot hold one"}},
  };
  for (const auto& c : cases) {
    // Every case gets a new document, because the changes alter the body or the sheet in place.
    // The built-in sheet makes styles[0] exist, which two of the changes rely on.
    doc::Document doc = doc::Document::from_text("Drop here");
    doc.styles = Arc<doc::StyleSheet>(doc::StyleSheet::builtin());
    c.change(doc);
    EXPECT_EQ(warnings_of(doc), c.said) << c.what;
  }
}

TEST(WriteStyles, TableStyleParts) {
  // Border widths are points in the model and eighths of a point in the file, so 0.5 becomes w:sz
  // 4. The colour becomes six hex digits, 0000FF.
  const doc::Border line{doc::BorderStyle::Single, 0.5f, doc::Rgb{0, 0, 255}, 0};
  // The tail of a border element without its name, so one string serves top, bottom, insideH and
  // insideV. It closes the element itself.
  const std::string line_xml = "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"0000FF\"/>";
  struct Case {
    const char* what;
    // The border comes in as a parameter because a lambda that captured it could not turn into a
    // function pointer.
    void (*fill)(doc::TableStyleParts&, const doc::Border&);
    std::string xml;
  };
  // The row band size is held between 1 and 1000, so 0 is written as 1 and 5000 as 1000.
  // Whole-table fill goes into a wholeTable part as cell shading, while whole-table borders and
  // margins go into w:tblPr. Margins are in twentieths of a point: 5.4 becomes 108.
  const Case cases[] = {
      {"nothing set", [](doc::TableStyleParts&, const doc::Border&) {}, ""},
      {"whole-table fill only", [](doc::TableStyleParts& t, const doc::Border&) { t.fill = doc::Rgb{255, 0, 0}; },
       "<w:tblStylePr w:type=\"wholeTable\"><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FF0000\"/>"
       "</w:tcPr></w:tblStylePr>"},
      {"band size 0", [](doc::TableStyleParts& t, const doc::Border&) { t.band_size = 0; },
       "<w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/></w:tblPr>"},
      {"band size 5000", [](doc::TableStyleParts& t, const doc::Border&) { t.band_size = 5000; },
       "<w:tblPr><w:tblStyleRowBandSize w:val=\"1000\"/></w:tblPr>"},
      {"whole-table borders and margins",
       [](doc::TableStyleParts& t, const doc::Border& b) {
         // The borders are optional, so an empty set has to be put in place before a side can be
         // assigned. The model's "between" is the line between rows, written as w:insideH.
         t.borders = doc::Borders{};
         t.borders->between = b;
         t.borders->inside_v = b;
         t.cell_margins = doc::CellMargins{1.0f, 5.4f, 0.0f, 5.4f};
       },
       "<w:tblPr><w:tblBorders><w:insideH " + line_xml + "<w:insideV " + line_xml +
           "</w:tblBorders><w:tblCellMar><w:top w:w=\"20\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
           "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"},
      {"total border top alone",
       [](doc::TableStyleParts& t, const doc::Border& b) { t.total_border_top = b; },
       "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:tcBorders><w:top " + line_xml +
           "</w:tcBorders></w:tcPr></w:tblStylePr>"},
      {"total border top fills a missing top",
       [](doc::TableStyleParts& t, const doc::Border& b) {
         // The total row's own borders have a bottom and no top here, so the separate top border
         // fills the gap. The result is one w:tcBorders with both sides, not two elements.
         t.total_border_top = b;
         t.total_borders = doc::Borders{};
         t.total_borders->bottom = b;
       },
       "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:tcBorders><w:top " + line_xml + "<w:bottom " + line_xml +
           "</w:tcBorders></w:tcPr></w:tblStylePr>"},
      {"an own top wins",
       [](doc::TableStyleParts& t, const doc::Border& b) {
         // Both sources give a top border here, and the one inside total_borders must be taken.
         // The separate value is a fallback for a missing top and never replaces one.
         t.total_border_top = doc::Border{};
         t.total_borders = doc::Borders{};
         t.total_borders->top = b;
       },
       "<w:tblStylePr w:type=\"lastRow\"><w:tcPr><w:tcBorders><w:top " + line_xml +
           "</w:tcBorders></w:tcPr></w:tblStylePr>"},
      {"seven parts in order",
       [](doc::TableStyleParts& t, const doc::Border&) {
         // The parts are filled from last to first, while the expected XML runs from wholeTable to
         // band1Horz, so the order comes from the writer. Within firstRow the character properties
         // stand before the cell shading.
         t.band_chr.italic = true;
         t.col_band_chr.italic = true;
         t.last_col_chr.italic = true;
         t.first_col_chr.italic = true;
         t.total_chr.italic = true;
         t.header_chr.bold = true;
         t.header_fill = doc::Rgb{1, 2, 3};
         t.fill = doc::Rgb{0xAB, 0xCD, 0xEF};
       },
       "<w:tblStylePr w:type=\"wholeTable\"><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"ABCDEF\"/>"
       "</w:tcPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" "
       "w:fill=\"010203\"/></w:tcPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"lastCol\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"band1Vert\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"
       "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"},
  };
  for (const Case& c : cases) {
    // The id Grid is no default table style, so w:default stays out of the fixed beginning. Each
    // case then supplies just what follows the name element.
    doc::Style s = named_style("Grid", "Grid", doc::StyleKind::Table);
    doc::TableStyleParts parts;
    c.fill(parts, line);
    s.table = Box<doc::TableStyleParts>(parts);
    EXPECT_EQ(style_markup(s), "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/>" + c.xml +
                                "</w:style>")
        << c.what;
  }
}

TEST(WriteNumbering, OneLevel) {
  const std::string nan = "n";
  struct Case {
    const char* what;
    void (*change)(doc::Level&);
    const char* xml;
  };
  // Lengths are points in the model and twentieths of a point in the file: the default level's 720
  // and 360 mean 36 and 18 points. Number, text, alignment and indent are written even for an
  // untouched level; restart, suffix and tab are not.
  const Case cases[] = {
      {"default level", [](doc::Level&) {},
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
       "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"},
      {"every field",
       [](doc::Level& l) {
         // Every optional element is present, which fixes their order inside w:lvl. Justify is
         // written as "both", and the tab at 54 points becomes 1080.
         l.start = 3;
         l.format = doc::NumFormat::LowerRoman;
         l.restart_after = 2;
         l.style = "Heading2";
         l.legal = true;
         l.suffix = doc::LevelSuffix::Space;
         l.text = "%1.%2";
         l.align = doc::Align::Justify;
         l.tab = 54;
         l.chr.bold = true;
       },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"3\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlRestart w:val=\"2\"/>"
       "<w:pStyle w:val=\"Heading2\"/><w:isLgl/><w:suff w:val=\"space\"/><w:lvlText w:val=\"%1.%2\"/>"
       "<w:lvlJc w:val=\"both\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"1080\"/></w:tabs>"
       "<w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr><w:rPr><w:b/></w:rPr></w:lvl>"},
      {"no restart, no suffix, empty text",
       [](doc::Level& l) {
         // Turning restart off is written as w:lvlRestart 0. An empty text still writes w:lvlText
         // with an empty value, so a level without a label differs from one whose text is not
         // stated.
         l.restart = false;
         l.suffix = doc::LevelSuffix::Nothing;
         l.text.clear();
         l.align = doc::Align::Distribute;
       },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlRestart w:val=\"0\"/>"
       "<w:suff w:val=\"nothing\"/><w:lvlText w:val=\"\"/><w:lvlJc w:val=\"distribute\"/><w:pPr>"
       "<w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"},
      {"restart after 0 and 10 write nothing, first-line indent",
       [](doc::Level& l) {
         // A restart level of 10 is out of range and is left out. A negative hanging indent
         // changes its attribute rather than its sign: -18 becomes w:firstLine 360.
         l.restart_after = 10;
         l.hanging = -18;
       },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
       "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:firstLine=\"360\"/></w:pPr></w:lvl>"},
      {"hanging 0, tab clamped, bullet",
       [](doc::Level& l) {
         // A hanging indent of exactly 0 keeps the hanging form. Tab and indent have different
         // limits: 2000 points would be 40000 and stops at 31680, while 20000 points would be
         // 400000 and stops at 288000. A restart_after of 0 must write nothing, since w:lvlRestart
         // 0 is how turning restart off is stored.
         l.hanging = 0;
         l.tab = 2000;
         l.format = doc::NumFormat::Bullet;
         l.text = "\xE2\x80\xA2";
         l.indent = 20000;
         l.restart_after = 0;
       },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xE2\x80\xA2\"/>"
       "<w:lvlJc w:val=\"left\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"31680\"/></w:tabs>"
       "<w:ind w:left=\"288000\" w:hanging=\"0\"/></w:pPr></w:lvl>"},
      {"numbers that are not finite",
       [](doc::Level& l) {
         // An infinite tab is dropped altogether, but the indents are still written, as 0. A
         // hanging indent that is not a number comes out as w:firstLine 0, unlike the exact 0
         // above.
         l.tab = std::numeric_limits<float>::infinity();
         l.hanging = std::numeric_limits<float>::quiet_NaN();
         l.indent = std::numeric_limits<float>::quiet_NaN();
       },
       "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
       "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"0\" w:firstLine=\"0\"/></w:pPr></w:lvl>"},
  };
  for (const Case& c : cases) {
    doc::Level level;
    c.change(level);
    EXPECT_EQ(level_markup(0, level), c.xml) << c.what;
  }
}

TEST(WriteNumbering, Definitions) {
  // The expected level XML comes from the writer itself, so this test covers what surrounds the
  // levels: wrappers, counts and order. OneLevel checks the content of a level against literal
  // text.
  const std::string lvl0 = level_markup(0, doc::Level{});
  const std::string lvl1 = level_markup(1, doc::Level{});
  doc::Level restarting;
  restarting.start = 4;
  struct Case {
    const char* what;
    doc::Numbering numbering;
    std::string xml;
  };
  doc::Numbering none;
  doc::Numbering lone_num;
  // List 7 points to abstract list 99, which this numbering does not hold. The reference is still
  // written as it stands.
  lone_num.nums.push_back(doc::Num{7, 99, {}, {}});
  doc::Numbering sizes;
  // Three abstract lists with no, one and twelve levels. The first two are marked singleLevel and
  // the third multilevel. An absent name writes no w:name.
  sizes.abstracts.push_back(doc::AbstractNum{0, std::nullopt, {}});
  sizes.abstracts.push_back(doc::AbstractNum{1, "One", {doc::Level{}}});
  sizes.abstracts.push_back(doc::AbstractNum{2, std::nullopt, std::vector<doc::Level>(12)});
  std::string twelve;
  // Nine levels are expected although twelve are given, because w:ilvl runs from 0 to 8. The last
  // three must not be written.
  for (uint32_t i = 0; i < 9; ++i) twelve += level_markup(i, doc::Level{});
  doc::Numbering overrides;
  // The third member pairs a level with a start number, the fourth a level with a whole
  // replacement. They are merged per level and sorted. Level 2 is given twice and keeps 5, level
  // 12 is written as 8, and level 0 has both kinds: w:startOverride 9, then a level whose own
  // start is 4.
  overrides.nums.push_back(doc::Num{1, 0, {{2, 5}, {2, 7}, {12, 3}, {0, 9}}, {{1, doc::Level{}}, {0, restarting}}});
  const Case cases[] = {
      {"lists of another kind only", lone_num, "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"99\"/></w:num>"},
      {"level counts", sizes,
       "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"singleLevel\"/></w:abstractNum>"
       "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"singleLevel\"/><w:name w:val=\"One\"/>" +
           lvl0 + "</w:abstractNum><w:abstractNum w:abstractNumId=\"2\"><w:multiLevelType w:val=\"multilevel\"/>" +
           twelve + "</w:abstractNum>"},
      {"overrides in level order, first one wins, level 12 as 8", overrides,
       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/>"
       "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"9\"/>" +
           level_markup(0, restarting) + "</w:lvlOverride><w:lvlOverride w:ilvl=\"1\">" + lvl1 +
           "</w:lvlOverride><w:lvlOverride w:ilvl=\"2\"><w:startOverride w:val=\"5\"/></w:lvlOverride>"
           "<w:lvlOverride w:ilvl=\"8\"><w:startOverride w:val=\"3\"/></w:lvlOverride></w:num>"},
  };
  for (const Case& c : cases) EXPECT_EQ(root_inner(write::numbering_part(c.numbering), "w:numbering"), c.xml) << c.what;

  // Abstract lists come before list instances, whatever else.
  doc::Numbering both = sizes;
  both.nums = overrides.nums;
  const std::string part = write::numbering_part(both);
  // Compares the last end of an abstract list with the first list instance. The space after
  // "<w:num" keeps the search from stopping at w:numbering or w:numFmt.
  EXPECT_LT(part.rfind("</w:abstractNum>"), part.find("<w:num "));

  // Without definitions there is no part and no relationship.
  doc::Document plain;
  // An empty numbering must leave no part in the package and no mention in the document's
  // relationships, as a relationship to a part that is not there would dangle.
  plain.numbering = none;
  const auto parts = test::parts_of(plain);
  EXPECT_FALSE(test::has_part(parts, "word/numbering.xml"));
  EXPECT_EQ(test::part_text(parts, "word/_rels/document.xml.rels").find("numbering"), std::string::npos);
}

// The sheet and lists a document reads back are the ones it was saved with.
TEST(WriteStyles, SheetAndListsReadBackEqual) {
  // The line break gives two paragraphs, which the lists below need: the first refers to list 1
  // and the second to list 2.
  doc::Document doc = doc::Document::from_text("one\ntwo");
  doc.styles = Arc<doc::StyleSheet>(doc::StyleSheet::builtin());
  auto table = named_style("Grid", "Grid Table", doc::StyleKind::Table);
  doc::TableStyleParts parts;
  parts.fill = doc::Rgb{255, 0, 0};
  parts.band_size = 2;
  parts.header_chr.bold = true;
  parts.total_border_top = doc::Border{doc::BorderStyle::Single, 1, doc::Rgb{0, 0, 0}, 0};
  parts.borders = doc::Borders{};
  // The same border is used three times, so the total row's top and the whole table's lines must
  // each find the way back to their own field.
  parts.borders->top = parts.total_border_top;
  parts.borders->between = parts.total_border_top;
  table.table = Box<doc::TableStyleParts>(parts);
  table.based_on = "TableNormal";
  doc.styles.make_mut().styles.push_back(table);
  auto list_style = named_style("ListX", "List X", doc::StyleKind::Numbering);
  list_style.builtin = false;
  doc.styles.make_mut().styles.push_back(list_style);
  // This name is written as "caption", yet the styles are compared with the model's "Caption".
  // Equality therefore also needs the reader to undo the writer's change of case.
  auto caption = named_style("MyCaption", "Caption");
  caption.hidden = true;
  caption.locked = true;
  caption.priority = 35;
  doc.styles.make_mut().styles.push_back(caption);

  doc::AbstractNum abstract{3, "Outline", doc::levels_for(doc::ListKind::Outline)};
  // One unusual setting per level, so a failure names the setting by its level. The negative
  // hanging indent goes through w:firstLine, and the style links level 5 to a paragraph style.
  abstract.levels[1].restart = false;
  abstract.levels[2].restart_after = 1;
  abstract.levels[3].hanging = -9;
  abstract.levels[4].tab = 100;
  abstract.levels[5].style = "Heading6";
  doc.numbering.abstracts.push_back(abstract);
  doc.numbering.abstracts.push_back(doc::AbstractNum{4, std::nullopt, doc::levels_for(doc::ListKind::Bullet)});
  // The override starts as a copy of level 1, with its restart turned off, and then gets its own
  // start and text. Its start of 7 has to match the pair {1, 7} in the list instance below.
  doc::Level over = abstract.levels[1];
  over.start = 7;
  over.text = "(%2)";
  // A whole-level override carries its start: the reader takes it as the
  // level's start override too, so the model states both.
  doc.numbering.nums.push_back(doc::Num{1, 3, {{0, 4}, {1, 7}}, {{1, over}}});
  doc.numbering.nums.push_back(doc::Num{2, 4, {}, {}});
  doc.body[0].make_mut().para()->props.make_mut().numbering = doc::NumRef{1, 0};
  doc.body[1].make_mut().para()->props.make_mut().numbering = doc::NumRef{2, 1};

  write::WriteReport report;
  auto bytes = write::write_as(doc, Flavor::Document, &report);
  ASSERT_TRUE(bytes);
  // Everything in this model has a form in the file, so a save that warns about leaving something
  // out is already a failure.
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->styles->styles.size(), doc.styles->styles.size());
  // The shorter of the two lengths bounds the loop, so a wrong count is reported above and the
  // styles both sides have are still compared, without running past an end.
  for (size_t i = 0; i < std::min(back->styles->styles.size(), doc.styles->styles.size()); ++i)
    EXPECT_EQ(back->styles->styles[i], doc.styles->styles[i]) << doc.styles->styles[i].id;
  EXPECT_EQ(back->styles->default_chr, doc.styles->default_chr);
  EXPECT_EQ(back->styles->default_para, doc.styles->default_para);
  // This one stops the test on a mismatch, because the loop indexes the lists read back by the
  // count of the original. The level counts inside the loop are guarded for the same reason.
  ASSERT_EQ(back->numbering.abstracts.size(), doc.numbering.abstracts.size());
  for (size_t a = 0; a < doc.numbering.abstracts.size(); ++a) {
    const doc::AbstractNum& want = doc.numbering.abstracts[a];
    const doc::AbstractNum& got = back->numbering.abstracts[a];
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.name, want.name);
    ASSERT_EQ(got.levels.size(), want.levels.size());
    for (size_t l = 0; l < want.levels.size(); ++l) EXPECT_EQ(got.levels[l], want.levels[l]) << a << " " << l;
  }
  // Compares the list instances whole, so the start overrides and the replaced level must come
  // back under the same levels and in the same order.
  EXPECT_EQ(back->numbering.nums, doc.numbering.nums);
  EXPECT_EQ(back->body[0]->para()->props->numbering, doc.body[0]->para()->props->numbering);
}

}  // namespace
}  // namespace brivel::docx
