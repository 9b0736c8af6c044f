// The reader's sections with their headers and footers, notes with their
// separators, comments with their threads, and bibliography sources.
// Fixtures are hand-written WordprocessingML packaged with our own ZIP
// writer.

#include "doc/document/document.h"
#include "docx/read/sections.h"
#include "docx/write/source_type.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::docx::read {
namespace {

using doc::InlineObject;
using test::part;
using test::rel_od;

// Wraps the inner markup in a w:sectPr and hands it straight to props::sectpr, with no package
// behind it. Taking .first drops the header and footer references collected beside the properties,
// so their slots stay unset here. Tests about references call props::sectpr themselves or go
// through read_doc().
doc::SectionProps sect(std::string_view inner) { return props::sectpr(test::wml("<w:sectPr>" + std::string(inner) + "</w:sectPr>")).first; }

// The w15 prefix is added to whatever test::ns_decls() declares, so that helper must not declare
// it too: XML does not allow the same attribute twice on one element, and the fixtures would stop
// parsing.
std::string doc_xml(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + test::ns_decls() +
         " xmlns:w15=\"" + std::string(uri::NS_W15) + "\"><w:body>" + std::string(body) + "</w:body></w:document>";
}

// Builds a whole package around the body and reads it back. Each pair in main_rels is a
// relationship id and "type target", parted by one space, with the target relative to word/:
// "header1.xml" means word/header1.xml. The ids in external mark targets outside the package.
// Parts in extra go in under the names given, so a part with references of its own needs its own
// .rels entry there.
doc::Document read_doc(std::string_view body, std::vector<std::pair<std::string, std::string>> main_rels,
                       std::vector<std::pair<std::string, std::string>> extra, std::vector<std::string> external = {}) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", doc_xml(body)},
      {"word/_rels/document.xml.rels", test::rels(std::move(main_rels), std::move(external))},
  };
  for (auto& p : extra) parts.push_back(std::move(p));
  auto d = read(test::package_of(parts));
  // A googletest ASSERT returns without a value, so it cannot stand in a function that returns a
  // Document. The failure is recorded here instead, and the caller goes on with an empty document.
  EXPECT_TRUE(d) << (d ? "" : d.error().to_string());
  return d ? std::move(*d) : doc::Document{};
}

// Joins the paragraphs' texts with a bar, so paragraphs "a" and "b" give "a|b". The bar goes in
// only once there is text before it, so an empty first paragraph leaves no trace. A block that is
// not a paragraph adds no text of its own, just the bar when something precedes it.
std::string text_of(const doc::BlockList& blocks) {
  std::string out;
  for (const auto& b : blocks) {
    if (!out.empty()) out += "|";
    if (const doc::Paragraph* p = b->para()) out += p->text;
  }
  return out;
}

std::string story_text(const doc::Document& d, std::optional<uint32_t> id) {
  if (!id) return "<none>";
  const auto it = d.parts.find(*id);
  return it == d.parts.end() ? "<missing>" : text_of(it->second.blocks);
}

// U+FFFC, the object replacement character, in UTF-8. The reader puts one in a paragraph's text
// for an inline object, so expected texts below use it to show where a note mark or comment marker
// stands.
const std::string FFFC = "\xEF\xBF\xBC";

// --------------------------------------------------------------- sections

TEST(ReadSection, EmptySectPrGivesTheDefaults) {
  const doc::SectionProps s = sect("");
  EXPECT_EQ(s, doc::SectionProps{});
  // The literal numbers pin the defaults themselves; the comparison with SectionProps{} above
  // would still pass if both sides changed together. Lengths are in points, 72 to the inch, so the
  // page is 8.5 by 11 inches with one-inch margins.
  EXPECT_EQ(s.page_w, 612);
  EXPECT_EQ(s.page_h, 792);
  EXPECT_EQ(s.margin_top, 72);
  EXPECT_EQ(s.header, 36);
  EXPECT_EQ(s.columns.count, 1u);
  EXPECT_EQ(s.columns.space, 36);
  EXPECT_EQ(s.start, doc::SectionStart::NextPage);
  EXPECT_FALSE(s.headers.default_);
}

TEST(ReadSection, PageSizeAndMargins) {
  // The fields after the markup are the expected results. A margin that the row's markup does not
  // mention is expected at its default of 72, and the gutter at 0.
  struct Case {
    std::string_view xml;
    float w, h;
    bool landscape;
    float top, left, right, gutter;
  };
  // Bare numbers are twentieths of a point: 15840 / 20 = 792 and 12240 / 20 = 612. Without
  // w:orient the page is landscape when it is wider than high; a given w:orient decides whatever
  // the sides are, as the second and third rows show. A side of 500 is 25 points and is refused,
  // while 1000, or 50 points, is accepted. A margin of 40000 is 2000 points, cut to 792 on the
  // default page but to 100 on the page of 100 by 50.
  const Case cases[] = {
      {R"(<w:pgSz w:w="15840" w:h="12240"/>)", 792, 612, true, 72, 72, 72, 0},
      {R"(<w:pgSz w:w="15840" w:h="12240" w:orient="portrait"/>)", 792, 612, false, 72, 72, 72, 0},
      {R"(<w:pgSz w:w="12240" w:h="15840" w:orient="landscape"/>)", 612, 792, true, 72, 72, 72, 0},
      // Too small a side is ignored; the other side is taken.
      {R"(<w:pgSz w:w="500" w:h="16838"/>)", 612, 841.9f, false, 72, 72, 72, 0},
      {R"(<w:pgSz w:w="x" w:h="-20000"/>)", 612, 792, false, 72, 72, 72, 0},
      // Negative margins count by their size; a margin is capped at the
      // larger page side as it stands when the margins are read.
      {R"(<w:pgMar w:top="-1440" w:left="40000" w:right="720" w:gutter="360"/>)", 612, 792, false, 72, 792, 36, 18},
      {R"(<w:pgSz w:w="2000" w:h="1000"/><w:pgMar w:top="40000"/>)", 100, 50, true, 100, 72, 72, 0},
      // A page size after the margins does not re-cap them.
      {R"(<w:pgMar w:top="40000"/><w:pgSz w:w="2000" w:h="1000"/>)", 100, 50, true, 792, 72, 72, 0},
      {R"(<w:pgMar w:top="1in" w:left="2cm"/>)", 612, 792, false, 72, 56.692913f, 72, 0},
  };
  for (const Case& c : cases) {
    const doc::SectionProps s = sect(c.xml);
    // The float comparisons allow for rounding, since values such as 16838 / 20 = 841.9 have no
    // exact binary form. Streaming the markup names the failing row, which the line number alone
    // cannot do inside a loop.
    EXPECT_FLOAT_EQ(s.page_w, c.w) << c.xml;
    EXPECT_FLOAT_EQ(s.page_h, c.h) << c.xml;
    EXPECT_EQ(s.landscape, c.landscape) << c.xml;
    EXPECT_FLOAT_EQ(s.margin_top, c.top) << c.xml;
    EXPECT_FLOAT_EQ(s.margin_left, c.left) << c.xml;
    EXPECT_FLOAT_EQ(s.margin_right, c.right) << c.xml;
    EXPECT_FLOAT_EQ(s.gutter, c.gutter) << c.xml;
  }
  // Header and footer distances follow the margins' rules: 708 / 20 = 35.4, and -709 counts by its
  // size, giving 35.45. The bottom margin is 1417 / 20 = 70.85.
  const doc::SectionProps hf = sect(R"(<w:pgMar w:header="708" w:footer="-709" w:bottom="1417"/>)");
  EXPECT_FLOAT_EQ(hf.header, 35.4f);
  EXPECT_FLOAT_EQ(hf.footer, 35.45f);
  EXPECT_FLOAT_EQ(hf.margin_bottom, 70.85f);
}

TEST(ReadSection, Columns) {
  // The widths pair each explicit column's width with the space after it. The list stays empty
  // when the columns are equal, and then count alone describes them.
  struct Case {
    std::string_view xml;
    uint32_t count;
    float space;
    bool sep;
    std::vector<std::pair<float, float>> widths;
  };
  // The count is held between 1 and 45: 0 and -3 become 1, and 100 becomes 45. A negative space
  // becomes 0 rather than counting by its size as a margin does. The separator accepts "1" and
  // "yes" as on and "off" as off. In the row with explicit columns, 2880 / 20 = 144 and 720 / 20 =
  // 36, while "-5", "x" and an absent space each give 0; the three w:col children overrule
  // w:num="7".
  const Case cases[] = {
      {R"(<w:cols/>)", 1, 36, false, {}},
      {R"(<w:cols w:num="0"/>)", 1, 36, false, {}},
      {R"(<w:cols w:num="-3"/>)", 1, 36, false, {}},
      {R"(<w:cols w:num="100" w:space="-20"/>)", 45, 0, false, {}},
      {R"(<w:cols w:num="2" w:space="708" w:sep="1"/>)", 2, 35.4f, true, {}},
      {R"(<w:cols w:num="2" w:sep="off"/>)", 2, 36, false, {}},
      {R"(<w:cols w:num="2" w:sep="yes"/>)", 2, 36, true, {}},
      // Explicit columns count only with equalWidth off, and then give the count.
      {R"(<w:cols w:num="7" w:equalWidth="0"><w:col w:w="2880" w:space="720"/><w:col w:w="-5" w:space="x"/><w:col w:w="1440"/></w:cols>)",
       3, 36, false, {{144, 36}, {0, 0}, {72, 0}}},
      {R"(<w:cols w:num="2"><w:col w:w="2880" w:space="720"/></w:cols>)", 2, 36, false, {}},
      {R"(<w:cols w:num="2" w:equalWidth="1"><w:col w:w="2880"/></w:cols>)", 2, 36, false, {}},
      {R"(<w:cols w:num="4" w:equalWidth="false"/>)", 4, 36, false, {}},
  };
  for (const Case& c : cases) {
    const doc::Columns cols = sect(c.xml).columns;
    EXPECT_EQ(cols.count, c.count) << c.xml;
    EXPECT_FLOAT_EQ(cols.space, c.space) << c.xml;
    EXPECT_EQ(cols.separator, c.sep) << c.xml;
    EXPECT_EQ(cols.widths, c.widths) << c.xml;
  }
  // Explicit columns have the same ceiling of 45 as w:num. The count must be taken from the list
  // after it is cut: 60 columns give 45 widths and a count of 45, so the two still agree.
  std::string many = R"(<w:cols w:equalWidth="0">)";
  for (int i = 0; i < 60; ++i) many += R"(<w:col w:w="200"/>)";
  const doc::Columns capped = sect(many + "</w:cols>").columns;
  EXPECT_EQ(capped.widths.size(), 45u);
  EXPECT_EQ(capped.count, 45u);
}

TEST(ReadSection, PageAndLineNumbering) {
  // An absent start must stay unset rather than become 0 or 1, because an explicit start is a
  // separate thing from no start. A format can be given without one.
  doc::SectionProps s = sect(R"(<w:pgNumType w:fmt="lowerRoman"/>)");
  EXPECT_FALSE(s.page_num_start);
  EXPECT_EQ(s.page_num_format, doc::NumFormat::LowerRoman);
  s = sect(R"(<w:pgNumType w:start="-4" w:fmt="nonsense"/>)");
  // A negative start is raised to 0, which is still a set value, and an unknown format falls back
  // to Decimal. A start too large for 32 bits stops at 4294967295 instead of wrapping round to a
  // small number.
  EXPECT_EQ(s.page_num_start, 0u);
  EXPECT_EQ(s.page_num_format, doc::NumFormat::Decimal);
  EXPECT_EQ(sect(R"(<w:pgNumType w:start="99999999999"/>)").page_num_start, 4294967295u);
  EXPECT_EQ(sect(R"(<w:pgNumType w:start="5"/>)").page_num_start, 5u);
  // A later element replaces the start number, and keeps the format when it has none.
  s = sect(R"(<w:pgNumType w:start="5" w:fmt="upperLetter"/><w:pgNumType/>)");
  EXPECT_FALSE(s.page_num_start);
  EXPECT_EQ(s.page_num_format, doc::NumFormat::UpperLetter);

  struct Case {
    std::string_view xml;
    doc::LineNumbering want;
  };
  // The second number is one more than the file's w:start: 9 gives 10, and an absent start gives
  // 1. With clamping, -2 also gives 1, and 40000 is first held to 32767 and then gives 32768. The
  // interval lies between 1 and 100, so 0 becomes 1 and 500 becomes 100, and an unreadable one is
  // 1. A distance of 360 is 18 points; a negative one is 0.
  const Case cases[] = {
      {R"(<w:lnNumType w:countBy="5"/>)", {5, 1, 0, doc::LineNumberRestart::Page}},
      {R"(<w:lnNumType w:start="9"/>)", {1, 10, 0, doc::LineNumberRestart::Page}},
      {R"(<w:lnNumType w:countBy="0" w:start="-2" w:distance="-100" w:restart="newSection"/>)",
       {1, 1, 0, doc::LineNumberRestart::Section}},
      {R"(<w:lnNumType w:countBy="500" w:start="40000" w:distance="360" w:restart="continuous"/>)",
       {100, 32768, 18, doc::LineNumberRestart::Continuous}},
      {R"(<w:lnNumType w:countBy="x" w:restart="newPage"/>)", {1, 1, 0, doc::LineNumberRestart::Page}},
  };
  for (const Case& c : cases) EXPECT_EQ(sect(c.xml).line_numbers, c.want) << c.xml;
}

TEST(ReadSection, PageBorderPlacementIsKept) {
  // Borders measured from the page's edges must not move to the text on a
  // round trip; a value the reader does not know stays unset.
  struct Case {
    std::string_view attrs;
    std::optional<doc::PageBorderOffset> offset;
    std::optional<doc::PageBorderDisplay> display;
    std::optional<doc::PageBorderZOrder> z_order;
  };
  // The three attributes are independent, so one unknown value leaves its own field unset without
  // disturbing the others. Matching is by exact case: "Page" in the last row is not "page", yet
  // the display setting beside it is still read.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, std::nullopt},
      {R"(w:offsetFrom="page")", doc::PageBorderOffset::Page, std::nullopt, std::nullopt},
      {R"(w:offsetFrom="text" w:display="firstPage" w:zOrder="back")", doc::PageBorderOffset::Text,
       doc::PageBorderDisplay::FirstPage, doc::PageBorderZOrder::Back},
      {R"(w:display="notFirstPage" w:zOrder="front")", std::nullopt, doc::PageBorderDisplay::NotFirstPage,
       doc::PageBorderZOrder::Front},
      {R"(w:display="allPages" w:offsetFrom="Page" w:zOrder="middle")", std::nullopt, doc::PageBorderDisplay::AllPages,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const doc::SectionProps s =
        sect("<w:pgBorders " + std::string(c.attrs) + R"(><w:top w:val="single" w:sz="8"/></w:pgBorders>)");
    // The top border in the markup makes page_borders present even in the row without attributes,
    // so an unset placement cannot be explained by the whole element having been passed over.
    ASSERT_TRUE(s.page_borders) << c.attrs;
    EXPECT_EQ(s.page_border_offset, c.offset) << c.attrs;
    EXPECT_EQ(s.page_border_display, c.display) << c.attrs;
    EXPECT_EQ(s.page_border_z_order, c.z_order) << c.attrs;
  }
}

TEST(ReadSection, GridAndOtherSettings) {
  struct Case {
    std::string_view xml;
    doc::DocGrid want;
  };
  // The line pitch is in twentieths of a point: 312 / 20 = 15.6. A pitch of zero or below falls
  // back to the default 18, and 100000, which would be 5000 points, is held to 1584. The character
  // space is kept as the file's own number and held to 6488064 on either side of zero. An unknown
  // type becomes Default but does not stop the other attributes from being read.
  const Case cases[] = {
      {R"(<w:docGrid/>)", {doc::DocGridType::Default, 18, 0}},
      {R"(<w:docGrid w:type="lines" w:linePitch="360"/>)", {doc::DocGridType::Lines, 18, 0}},
      {R"(<w:docGrid w:type="linesAndChars" w:linePitch="312" w:charSpace="4096"/>)",
       {doc::DocGridType::LinesAndChars, 15.6f, 4096}},
      {R"(<w:docGrid w:type="bogus" w:linePitch="0"/>)", {doc::DocGridType::Default, 18, 0}},
      {R"(<w:docGrid w:linePitch="100000" w:charSpace="-99999999"/>)", {doc::DocGridType::Default, 1584, -6488064}},
      {R"(<w:docGrid w:type="snapToChars" w:linePitch="-10" w:charSpace="99999999"/>)",
       {doc::DocGridType::SnapToChars, 18, 6488064}},
  };
  // The grid is optional in the section, and an empty optional is unequal to a value. The first
  // row therefore also proves that a bare w:docGrid sets the grid, although its contents are the
  // defaults.
  for (const Case& c : cases) EXPECT_EQ(sect(c.xml).doc_grid, c.want) << c.xml;

  // The settings stand together in one section so that reading one cannot hide another. The value
  // "both" for w:vAlign has no counterpart of its own here and comes out as Center.
  const doc::SectionProps s = sect(R"(<w:type w:val="evenPage"/><w:titlePg/><w:vAlign w:val="both"/><w:bidi/>
      <w:textDirection w:val="tbRl"/><w:pgBorders w:offsetFrom="page"><w:top w:val="single" w:sz="8"/></w:pgBorders>)");
  EXPECT_EQ(s.start, doc::SectionStart::EvenPage);
  EXPECT_TRUE(s.title_page);
  EXPECT_EQ(s.valign, doc::VAlign::Center);
  EXPECT_TRUE(s.rtl);
  EXPECT_EQ(s.text_direction, doc::text_direction_from_ooxml("tbRl"));
  ASSERT_TRUE(s.page_borders);
  // The expected borders are read from the same markup without w:offsetFrom. Equality shows that
  // the placement attribute goes into its own field and does not alter the borders.
  EXPECT_EQ(*s.page_borders, props::borders(test::wml(R"(<w:pgBorders><w:top w:val="single" w:sz="8"/></w:pgBorders>)")));
  EXPECT_EQ(sect(R"(<w:type w:val="continuous"/>)").start, doc::SectionStart::Continuous);
  EXPECT_EQ(sect(R"(<w:type w:val="oddPage"/>)").start, doc::SectionStart::OddPage);
  EXPECT_EQ(sect(R"(<w:type w:val="nextColumn"/>)").start, doc::SectionStart::NextColumn);
  // Section types match by exact case, so "Continuous" is unknown and gives NextPage, the default.
  // In the same way the unknown alignment "middle" gives Top.
  EXPECT_EQ(sect(R"(<w:type w:val="Continuous"/>)").start, doc::SectionStart::NextPage);
  EXPECT_EQ(sect(R"(<w:vAlign w:val="bottom"/>)").valign, doc::VAlign::Bottom);
  EXPECT_EQ(sect(R"(<w:vAlign w:val="middle"/>)").valign, doc::VAlign::Top);
  // A switch element is on when it has no value, as w:titlePg is in the larger section above, so
  // an explicit "0" must be honoured and not just the element's presence.
  EXPECT_FALSE(sect(R"(<w:titlePg w:val="0"/>)").title_page);
}

TEST(ReadSection, NoteOptions) {
  struct Case {
    std::string_view xml;
    doc::NoteProps want;
  };
  using doc::NotePos, doc::NoteRestart, doc::NumFormat;
  // The values stand in the order position, format, start, restart. A start is held between 1 and
  // 32767, so 0 gives 1 and 40000 gives 32767, while the unreadable "x" leaves it unset. Unknown
  // positions and restarts stay unset too, and case matters: "EachSect" is not "eachSect".
  const Case cases[] = {
      {R"(<w:footnotePr/>)", {}},
      {R"(<w:footnotePr><w:numStart w:val="0"/></w:footnotePr>)", {std::nullopt, std::nullopt, 1, std::nullopt}},
      {R"(<w:footnotePr><w:numStart w:val="40000"/><w:numRestart w:val="eachPage"/></w:footnotePr>)",
       {std::nullopt, std::nullopt, 32767, NoteRestart::EachPage}},
      {R"(<w:footnotePr><w:pos w:val="sectEnd"/><w:numFmt w:val="chicago"/></w:footnotePr>)",
       {NotePos::SectEnd, NumFormat::Chicago, std::nullopt, std::nullopt}},
      // An unknown format is decimal; a format without a value stays unset.
      {R"(<w:footnotePr><w:numFmt w:val="Chicago"/><w:pos w:val="bottom"/></w:footnotePr>)",
       {std::nullopt, NumFormat::Decimal, std::nullopt, std::nullopt}},
      {R"(<w:footnotePr><w:numFmt/><w:numStart w:val="x"/><w:numRestart w:val="EachSect"/></w:footnotePr>)", {}},
      // The first child of a name counts.
      {R"(<w:footnotePr><w:numStart w:val="3"/><w:numStart w:val="7"/></w:footnotePr>)",
       {std::nullopt, std::nullopt, 3, std::nullopt}},
  };
  for (const Case& c : cases) {
    // Each row is read twice, directly and inside a section, to hold the section reader to the
    // same rules as props::note_pr. The second argument, true here, asks for the number format to
    // be read as well.
    EXPECT_EQ(props::note_pr(test::wml(c.xml), true), c.want) << c.xml;
    EXPECT_EQ(sect(c.xml).footnote_pr, c.want) << c.xml;
  }
  // Without the format, as the settings part reads them.
  EXPECT_EQ(props::note_pr(test::wml(R"(<w:endnotePr><w:numFmt w:val="lowerRoman"/></w:endnotePr>)"), false),
            doc::NoteProps{});
  const doc::SectionProps s =
      sect(R"(<w:endnotePr><w:pos w:val="docEnd"/><w:numFmt w:val="upperRoman"/><w:numRestart w:val="eachSect"/></w:endnotePr>)");
  EXPECT_EQ(s.endnote_pr, (doc::NoteProps{NotePos::DocEnd, NumFormat::UpperRoman, std::nullopt, NoteRestart::EachSect}));
  // Footnote and endnote options are separate fields of the section: setting the endnotes' must
  // leave the footnotes' empty.
  EXPECT_TRUE(s.footnote_pr.is_empty());
}

TEST(ReadSection, ReferencesAreCollectedInOrder) {
  // Only collecting is tested here: no package exists, so the ids are not looked up. The list
  // keeps the file's order across headers and footers, which matters because a later reference can
  // take over a slot from an earlier one.
  const auto [s, refs] = props::sectpr(test::wml(R"(<w:sectPr>
      <w:headerReference w:type="even" r:id="rA"/><w:footerReference r:id="rB"/>
      <w:headerReference w:type="first"/><w:footerReference w:type="odd" r:id="rC"/></w:sectPr>)"));
  // The last field is true for a footer. A reference without a type counts as "default", the
  // header reference without an id is dropped, and the type "odd" is passed on as written and
  // given its slot later.
  const std::vector<HfRef> want = {{"even", "rA", false}, {"default", "rB", true}, {"odd", "rC", true}};
  EXPECT_EQ(refs, want);
}

std::string hdr(std::string_view text) {
  return part("w:hdr", "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>");
}
std::string ftr(std::string_view text) {
  return part("w:ftr", "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>");
}

TEST(ReadSection, HeadersAndFootersAreReadOncePerPart) {
  // The first section fills all three header slots, then names a relationship that does not exist
  // (rNone) and one that is external (rExt). The second reuses rH1 and rF1, names a header part
  // from a footer reference (rH2), a footer that is not in the package (rMissing) and a header
  // that is cut short (rBad). It gives its default footer three times over, as "odd", rF1 and
  // rSelf, to show that the last one stays.
  const std::string body = R"(
    <w:p><w:pPr><w:sectPr>
      <w:headerReference w:type="default" r:id="rH1"/><w:footerReference w:type="default" r:id="rF1"/>
      <w:headerReference w:type="even" r:id="rH2"/><w:headerReference w:type="first" r:id="rH3"/>
      <w:footerReference w:type="even" r:id="rNone"/><w:footerReference w:type="first" r:id="rExt"/>
      <w:pgSz w:w="11906" w:h="16838"/><w:titlePg/></w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p>
    <w:p><w:r><w:t>Two</w:t></w:r></w:p>
    <w:sectPr>
      <w:headerReference w:type="default" r:id="rH1"/><w:footerReference w:type="odd" r:id="rH2"/>
      <w:footerReference w:type="first" r:id="rMissing"/><w:headerReference w:type="first" r:id="rBad"/>
      <w:footerReference w:type="default" r:id="rF1"/><w:footerReference w:type="default" r:id="rSelf"/>
      <w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/><w:cols w:num="2"/></w:sectPr>)";
  // The capture must exist before the read, since it collects the messages logged while the
  // document is being read. The whole list is then compared, so any additional warning fails the
  // test too.
  test::LogCapture log;
  const doc::Document d = read_doc(
      body,
      {{"rH1", rel_od("header") + " header1.xml"}, {"rH2", rel_od("header") + " header2.xml"},
       {"rH3", rel_od("header") + " header3.xml"}, {"rF1", rel_od("footer") + " footer1.xml"},
       {"rExt", rel_od("footer") + " http://example.com/footer.xml"}, {"rMissing", rel_od("footer") + " footer9.xml"},
       {"rBad", rel_od("header") + " header4.xml"}, {"rSelf", rel_od("footer") + " footer2.xml"}},
      {{"word/header1.xml", hdr("Header one")},
       {"word/header2.xml", hdr("Even header")},
       {"word/header3.xml", part("w:hdr", "")},
       {"word/header4.xml", "<w:hdr><w:p"},
       {"word/footer1.xml", ftr("Footer one")},
       // A footer whose own section break names itself through its own relationships.
       {"word/footer2.xml", part("w:ftr", R"(<w:p><w:pPr><w:sectPr><w:footerReference r:id="rMe"/></w:sectPr></w:pPr>
           <w:r><w:t>Self</w:t></w:r></w:p>)")},
       {"word/_rels/footer2.xml.rels", test::rels({{"rMe", rel_od("footer") + " footer2.xml"}})}},
      {"rExt"});
  // The footer named and not in the package is said, and the header cut
  // short; the rest reads without a word.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "docx: word/footer9.xml is missing: a footer left out",
                                "docx: word/header4.xml is malformed XML (the part ends with the element hdr open at "
                                "line 1, column 8): header read up to the fault; what follows it is left out"}));
  // The checks that follow index into the body, so a wrong size must end the test here instead of
  // letting it read past the end.
  ASSERT_EQ(d.body.size(), 2u);
  const doc::Paragraph& first = *d.body[0]->para();
  ASSERT_TRUE(first.section);
  const doc::SectionProps& s1 = *first.section;
  EXPECT_FLOAT_EQ(s1.page_w, 595.3f);
  EXPECT_TRUE(s1.title_page);
  EXPECT_EQ(story_text(d, s1.headers.default_), "Header one");
  EXPECT_EQ(story_text(d, s1.headers.even), "Even header");
  // An empty part keeps the one empty paragraph it was made with.
  EXPECT_EQ(story_text(d, s1.headers.first), "");
  EXPECT_EQ(story_text(d, s1.footers.default_), "Footer one");
  // No such relationship, and an external one: nothing.
  EXPECT_FALSE(s1.footers.even);
  EXPECT_FALSE(s1.footers.first);

  const doc::SectionProps& s2 = d.last_section;
  EXPECT_TRUE(s2.landscape);
  EXPECT_EQ(s2.columns.count, 2u);
  // Parts are made in the order of the references: header1 1, footer1 2,
  // header2 3, header3 4; then the missing footer 5, the malformed header 6
  // and the self-naming footer 7. The same part gives the same id.
  EXPECT_EQ(s1.headers, (doc::HeaderSet{1, 4, 3}));
  EXPECT_EQ(s1.footers, (doc::HeaderSet{2, std::nullopt, std::nullopt}));
  EXPECT_EQ(s2.headers, (doc::HeaderSet{1, 6, std::nullopt}));
  // The "odd" footer fills the default slot, which the later default
  // references take over.
  EXPECT_EQ(s2.footers, (doc::HeaderSet{7, 5, std::nullopt}));
  // A missing or malformed part is one empty paragraph.
  EXPECT_EQ(d.parts.at(5).kind, doc::PartKind::Footer);
  EXPECT_EQ(story_text(d, 5), "");
  EXPECT_EQ(d.parts.at(6).kind, doc::PartKind::Header);
  EXPECT_EQ(story_text(d, 6), "");
  EXPECT_EQ(story_text(d, 7), "Self");

  // Every part once: header1, header2, header3, footer1, then the
  // missing footer, the malformed header and the self-naming footer.
  size_t headers = 0, footers = 0;
  // The conditional yields one of the two counters itself, not a copy, so the addition goes into
  // the counter picked. Ids 1, 3, 4 and 6 are headers and 2, 5 and 7 are footers.
  for (const auto& [id, p] : d.parts) (p.kind == doc::PartKind::Header ? headers : footers) += 1;
  EXPECT_EQ(headers, 4u);
  EXPECT_EQ(footers, 3u);
  EXPECT_EQ(d.parts.at(*s1.headers.even).kind, doc::PartKind::Header);
  // The self-naming footer's own section break points at itself.
  const doc::Paragraph& self = *d.parts.at(*s2.footers.default_).blocks[0]->para();
  ASSERT_TRUE(self.section);
  EXPECT_EQ(self.section->footers.default_, s2.footers.default_);
}

TEST(ReadSection, AFooterReferenceToAHeaderPartKeepsTheHeaderKind) {
  const doc::Document d = read_doc(
      R"(<w:p/><w:sectPr><w:headerReference r:id="rH"/><w:footerReference r:id="rH"/></w:sectPr>)",
      {{"rH", rel_od("header") + " header1.xml"}}, {{"word/header1.xml", hdr("Both")}});
  ASSERT_TRUE(d.last_section.headers.default_);
  // The header reference comes first and makes the part; the footer reference then finds the same
  // part by name and shares its id. A part has one kind, so the later use does not turn it into a
  // footer or make a second copy.
  EXPECT_EQ(d.last_section.headers.default_, d.last_section.footers.default_);
  EXPECT_EQ(d.parts.size(), 1u);
  EXPECT_EQ(d.parts.at(*d.last_section.headers.default_).kind, doc::PartKind::Header);
}

TEST(ReadSection, ATrackedSectionChangeKeepsTheOldSetup) {
  // The current setup is landscape and the old one portrait, so a mix-up of the two shows at once.
  // The header reference stands only in the old setup, which makes d.parts a direct test of
  // whether it was followed.
  const doc::Document d = read_doc(R"(<w:p/><w:sectPr><w:pgSz w:w="15840" w:h="12240"/>
      <w:sectPrChange w:id="1" w:author="Ann" w:date="2024-05-01T10:00:00Z"><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>
      <w:headerReference r:id="rH"/></w:sectPr></w:sectPrChange></w:sectPr>)",
                                   {{"rH", rel_od("header") + " header1.xml"}}, {{"word/header1.xml", hdr("x")}});
  const auto& change = d.last_section.fmt_change;
  ASSERT_TRUE(change);
  EXPECT_FLOAT_EQ(change->old->page_w, 612);
  EXPECT_FALSE(change->old->landscape);
  // The old setup's references are not followed.
  EXPECT_FALSE(change->old->headers.default_);
  EXPECT_TRUE(d.parts.empty());
  // The change holds an index into d.revisions rather than the author itself, so the index has to
  // be checked against the size before it is used.
  ASSERT_LT(change->rev, d.revisions.size());
  EXPECT_EQ(d.revisions[change->rev].kind, doc::RevisionKind::Format);
  EXPECT_EQ(d.revisions[change->rev].author, "Ann");

  // The change has no inner w:sectPr here. The old setup must then be the defaults and not a copy
  // of the current one, whose top margin is 0.
  const doc::Document empty = read_doc(R"(<w:p/><w:sectPr><w:pgMar w:top="0"/><w:sectPrChange w:author="B"/></w:sectPr>)", {}, {});
  ASSERT_TRUE(empty.last_section.fmt_change);
  EXPECT_EQ(*empty.last_section.fmt_change->old, doc::SectionProps{});
}

TEST(ReadSection, ABodyWithoutSectPrKeepsTheDefaults) {
  const doc::Document d = read_doc("<w:p/>", {}, {});
  EXPECT_EQ(d.last_section, doc::SectionProps{});
}

TEST(ReadSection, AChainOfHeadersNamingTheNextStopsReadingDeepDown) {
  // header1's section break names header2, which names header3, and so on:
  // the reader follows a bounded number of them, making every part.
  constexpr int N = 40;
  // Each header names the next through its own relationships, always under the id rN. The last one
  // names header41.xml, for which no part is written. The chain must stay longer than the nesting
  // limit, so that the part left empty at the end is one that does have text in the package.
  std::vector<std::pair<std::string, std::string>> extra;
  for (int i = 1; i <= N; ++i) {
    const std::string name = "header" + std::to_string(i) + ".xml";
    extra.emplace_back("word/" + name,
                       part("w:hdr", "<w:p><w:pPr><w:sectPr><w:headerReference r:id=\"rN\"/></w:sectPr></w:pPr><w:r><w:t>H" +
                                         std::to_string(i) + "</w:t></w:r></w:p>"));
    extra.emplace_back("word/_rels/" + name + ".rels",
                       test::rels({{"rN", rel_od("header") + " header" + std::to_string(i + 1) + ".xml"}}));
  }
  const doc::Document d = read_doc(R"(<w:p/><w:sectPr><w:headerReference r:id="rH"/></w:sectPr>)",
                                   {{"rH", rel_od("header") + " header1.xml"}}, extra);
  ASSERT_TRUE(d.last_section.headers.default_);
  EXPECT_EQ(story_text(d, d.last_section.headers.default_), "H1");
  // Reading stops after the nesting limit; the parts below it are made
  // empty, and no further part is made.
  const uint32_t read_parts = Reader::MAX_STORY_PART_NESTING;
  EXPECT_EQ(d.parts.size(), read_parts + 1);
  EXPECT_EQ(story_text(d, read_parts), "H" + std::to_string(read_parts));
  EXPECT_EQ(story_text(d, read_parts + 1), "");
}

// ------------------------------------------------------------------ notes

const std::string FOOTNOTES = part("w:footnotes", R"(
    <w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
    <w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>
    <w:footnote w:type="separator" w:id="7"><w:p><w:r><w:t>second separator</w:t></w:r></w:p></w:footnote>
    <w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> First note.</w:t></w:r></w:p></w:footnote>
    <w:footnote w:id="2" w:type="normal"/>
    <w:footnote w:id="x"><w:p><w:r><w:t>bad id</w:t></w:r></w:p></w:footnote>
    <w:footnote w:id="3" w:type="weird"><w:p><w:r><w:t>unknown type</w:t></w:r></w:p></w:footnote>
    <w:footnote w:id="4"><w:p><w:r><w:separator/><w:t>sep in note</w:t></w:r></w:p></w:footnote>)");

TEST(ReadNotes, FootnotesWithTheirSeparators) {
  // One reference is to a note in the file and one, 9, is to none, so a single paragraph covers
  // both outcomes.
  const doc::Document d = read_doc(R"(<w:p><w:r><w:t>Text</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r>
      <w:r><w:footnoteReference w:id="9"/></w:r></w:p>)",
                                   {{"rF", rel_od("footnotes") + " footnotes.xml"}}, {{"word/footnotes.xml", FOOTNOTES}});
  // Notes 1, 2 and 4, in file order.
  ASSERT_EQ(d.parts.size(), 3u);
  for (const auto& [id, p] : d.parts) EXPECT_EQ(p.kind, doc::PartKind::Footnote);
  // Part ids count the notes kept, not the file's ids: note 4 becomes part 3. The w:footnoteRef in
  // note 1 is read as the note's mark, which is why the text opens with the object character.
  EXPECT_EQ(text_of(d.parts.at(1).blocks), FFFC + " First note.");
  const auto* mark = d.parts.at(1).blocks[0]->para()->objects[0].as<InlineObject::NoteRef>();
  ASSERT_NE(mark, nullptr);
  // The mark inside a note refers to the part it stands in, so it carries the same id as the
  // reference in the body does.
  EXPECT_EQ(mark->id, 1u);
  // A note whose file shows no mark of its own gets one.
  EXPECT_EQ(text_of(d.parts.at(2).blocks), FFFC);
  // A separator run inside an ordinary note is not a separator.
  EXPECT_EQ(text_of(d.parts.at(3).blocks), FFFC + "sep in note");

  const doc::NoteSeparators& seps = d.footnote_separators;
  ASSERT_TRUE(seps.separator);
  ASSERT_TRUE(seps.continuation_separator);
  EXPECT_FALSE(seps.continuation_notice);
  // The first separator note wins.
  ASSERT_EQ(seps.separator->size(), 1u);
  const doc::Paragraph& sep = *(*seps.separator)[0]->para();
  ASSERT_EQ(sep.objects.size(), 1u);
  // The argument tells the two marks apart: false is the plain separator and true the continuation
  // separator. They are kept outside d.parts, which is why the count above leaves them out.
  EXPECT_EQ(sep.objects[0], InlineObject::note_separator(false));
  EXPECT_EQ((*seps.continuation_separator)[0]->para()->objects.at(0), InlineObject::note_separator(true));
  EXPECT_FALSE(d.endnote_separators.any());

  // The body's reference finds note 1; an unknown id makes nothing.
  const doc::Paragraph& p = *d.body[0]->para();
  // Reference 9 leaves no object behind, not even an empty one, so nothing in the document points
  // at a note that does not exist.
  ASSERT_EQ(p.objects.size(), 1u);
  const auto* ref = p.objects[0].as<InlineObject::NoteRef>();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->kind, doc::NoteKind::Footnote);
  EXPECT_EQ(ref->id, 1u);
}

TEST(ReadNotes, EndnotesSpecialNotesAndDuplicates) {
  // The special note shares id 1 with two ordinary ones. It goes to the separators by its type and
  // must not take part in the lookup by id.
  const std::string endnotes = part("w:endnotes", R"(
      <w:endnote w:type="continuationNotice" w:id="1"/>
      <w:endnote w:id="1"><w:p><w:r><w:t>first</w:t></w:r></w:p></w:endnote>
      <w:endnote w:id="1"><w:p><w:r><w:t>second</w:t></w:r></w:p></w:endnote>)");
  const doc::Document d = read_doc(R"(<w:p><w:r><w:endnoteReference w:id="1"/></w:r></w:p>)",
                                   {{"rE", rel_od("endnotes") + " endnotes.xml"}}, {{"word/endnotes.xml", endnotes}});
  // An empty special note gets one empty paragraph.
  ASSERT_TRUE(d.endnote_separators.continuation_notice);
  EXPECT_EQ(text_of(*d.endnote_separators.continuation_notice), "");
  EXPECT_EQ(d.endnote_separators.continuation_notice->size(), 1u);
  // Two notes with one id: both are parts, the reference finds the later.
  ASSERT_EQ(d.parts.size(), 2u);
  EXPECT_EQ(d.parts.at(1).kind, doc::PartKind::Endnote);
  const auto* ref = d.body[0]->para()->objects.at(0).as<InlineObject::NoteRef>();
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->kind, doc::NoteKind::Endnote);
  // Both notes are read, "first" as part 1 and "second" as part 2, and the second entry for id 1
  // replaces the first in the lookup. Comments go the other way: there the first of two equal ids
  // is kept.
  EXPECT_EQ(text_of(d.parts.at(ref->id).blocks), FFFC + "second");
}

TEST(ReadNotes, DirectCallsAndFailures) {
  // A bare ampersand is not allowed in XML text, so bad.xml opens as a package part and fails only
  // when it is parsed.
  const auto bytes = test::word_package({}, {{"word/footnotes.xml", FOOTNOTES}, {"word/bad.xml", "<w:footnotes>a & b</w:footnotes>"}});
  const auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  Reader r(*pkg, "word/document.xml");
  // An endnotes read of a footnotes part finds nothing; an absent part is fine.
  EXPECT_TRUE(r.read_notes("word/footnotes.xml", false));
  EXPECT_TRUE(r.read_notes("word/none.xml", true));
  EXPECT_TRUE(r.doc.parts.empty());
  EXPECT_FALSE(r.doc.endnote_separators.any());
  // Called directly, read_notes returns the error to its caller. Turning it into a warning and
  // reading on is left to the full read, which the next test covers.
  const auto bad = r.read_notes("word/bad.xml", true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), DocxError::Kind::Xml);

  // The memory budget of stories: with room for one more, notes stop after
  // it, those read stay and the rest are counted for the warning.
  r.story_bytes = Reader::MAX_STORY_BYTES - Reader::STORY_PART_COST;
  ASSERT_TRUE(r.read_notes("word/footnotes.xml", true));
  EXPECT_EQ(r.doc.parts.size(), 1u);
  EXPECT_EQ(r.footnote_ids.size(), 1u);
  // The map goes from the file's note id to the part's id. A note left out must have no entry, or
  // a reference to it would lead to a part that was not made.
  EXPECT_EQ(r.footnote_ids.at(1), r.doc.parts.begin()->first);
  EXPECT_TRUE(r.stories_left_out.contains("footnotes"));
  // The separators are not stories and are still read.
  EXPECT_TRUE(r.doc.footnote_separators.separator);
}

TEST(ReadNotes, AnUnreadableNotesPartIsWarnedAbout) {
  test::LogCapture log;
  const doc::Document d = read_doc("<w:p/>", {{"rF", rel_od("footnotes") + " footnotes.xml"}},
                                   {{"word/footnotes.xml", "<w:footnotes>a & b</w:footnotes>"}});
  // The document itself is still read: read_doc() has already checked that the read succeeded, so
  // an unreadable notes part costs just the notes and one warning.
  EXPECT_TRUE(d.parts.empty());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable footnotes: ")) << log.messages()[0];
}

// --------------------------------------------------------------- comments

std::string comment(std::string_view attrs, std::string_view text, std::string_view para_id = "") {
  std::string p = "<w:p";
  if (!para_id.empty()) p += " w14:paraId=\"" + std::string(para_id) + "\"";
  return "<w:comment " + std::string(attrs) + ">" + p + "><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p></w:comment>";
}

std::string comments_ext(std::string_view inner) {
  return "<?xml version=\"1.0\"?><w15:commentsEx xmlns:w15=\"" + std::string(uri::NS_W15) + "\">" + std::string(inner) +
         "</w15:commentsEx>";
}

TEST(ReadComments, IdsThreadsAndResolvedFlags) {
  // Duplicates are judged by the id's text, not by its number. The second "5" is dropped, but "03"
  // differs from "3" and is kept, although both read as 3. The two comments without an id have the
  // same empty text, so the second of them is dropped as well.
  const std::string comments = part(
      "w:comments",
      comment(R"(w:id="5" w:author="Ann" w:initials="A" w:date="2024-01-02T03:04:05Z")", "first five", "P5") +
          comment(R"(w:id="5" w:author="Bob")", "second five", "P5b") +
          comment(R"(w:id="3" w:author="Cy")", "three", "P3") + comment(R"(w:id="03")", "oh three", "P03") +
          comment(R"(w:id="-1")", "minus one", "PM") + comment("", "no id one", "PN") + comment("", "no id two") +
          comment(R"(w:id="+7")", "plus seven", "P7") +
          // Only the last paragraph's id counts.
          R"(<w:comment w:id="8"><w:p w14:paraId="P8a"><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p></w:comment>)" +
          comment(R"(w:id="99999999999")", "too big", "PB"));
  // Threads are tied by paragraph ids. P3 answers P5 and P7 answers P3, and each keeps its direct
  // parent: comment 7 has parent 3, not 5. P03 names itself and PM an unknown paragraph, so
  // neither gets a parent. "1" and "true" mark a comment resolved, "on" does not. The last entry
  // is no w15:commentEx, so comment 5 stays unresolved.
  const std::string ext = comments_ext(R"(
      <w15:commentEx w15:paraId="P3" w15:paraIdParent="P5" w15:done="1"/>
      <w15:commentEx w15:paraId="P03" w15:paraIdParent="P03" w15:done="true"/>
      <w15:commentEx w15:paraId="P7" w15:paraIdParent="P3" w15:done="on"/>
      <w15:commentEx w15:paraId="PM" w15:paraIdParent="unknown"/>
      <w15:commentEx w15:paraId="P8a" w15:done="1"/>
      <w15:commentEx w15:paraId="nobody" w15:done="1"/>
      <w15:other w15:paraId="P5" w15:done="1"/>)");
  const doc::Document d = read_doc(
      R"(<w:p><w:commentRangeStart w:id="5"/><w:r><w:t>x</w:t></w:r><w:commentRangeEnd w:id="03"/>
          <w:r><w:commentReference w:id="3"/></w:r><w:commentRangeStart w:id="42"/></w:p>)",
      {{"rC", rel_od("comments") + " comments.xml"},
       {"rX", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended commentsExtended.xml"}},
      {{"word/comments.xml", comments}, {"word/commentsExtended.xml", ext}});

  struct Case {
    uint32_t id;
    std::string text, author;
    std::optional<uint32_t> parent;
    bool resolved;
  };
  // 5 and 3 read; "03" reads as 3, taken: fallback 0; "-1": fallback 1;
  // no id: fallback 2 (the second without id is dropped); "+7" is 7; 8;
  // too big: fallback 4 (3 is taken).
  const Case cases[] = {
      {5, "first five", "Ann", std::nullopt, false}, {3, "three", "Cy", 5, true},
      {0, "oh three", "", std::nullopt, true},       {1, "minus one", "", std::nullopt, false},
      {2, "no id one", "", std::nullopt, false},     {7, "plus seven", "", 3, false},
      {8, "a|b", "", std::nullopt, false},           {4, "too big", "", std::nullopt, false},
  };
  // Eleven comments go in and eight come out: the second "5" and the second one without an id are
  // dropped... and the rest each have a row here. A matching size together with a hit for each row
  // rules out additional ones.
  ASSERT_EQ(d.comments.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_TRUE(d.comments.contains(c.id)) << c.id;
    const doc::Comment& m = d.comments.at(c.id);
    EXPECT_EQ(text_of(d.parts.at(m.part).blocks), c.text) << c.id;
    EXPECT_EQ(d.parts.at(m.part).kind, doc::PartKind::Comment) << c.id;
    EXPECT_EQ(m.author, c.author) << c.id;
    EXPECT_EQ(m.parent, c.parent) << c.id;
    EXPECT_EQ(m.resolved, c.resolved) << c.id;
  }
  EXPECT_EQ(d.comments.at(5).initials, "A");
  EXPECT_EQ(d.comments.at(5).date, "2024-01-02T03:04:05Z");
  // A dropped comment must not leave its text behind as a part that nothing refers to, so there
  // are exactly as many parts as comments.
  EXPECT_EQ(d.parts.size(), std::size(cases));

  // The markers resolve through the file's id texts: "5" the first comment
  // 5, "03" the fallback comment 0, "3" comment 3; "42" is no comment. 3
  // answers 5: a reply's markers only repeat its thread's range, and a
  // reply is no anchor of its own, so its reference is passed over.
  const doc::Paragraph& p = *d.body[0]->para();
  // Four markers stand in the paragraph and two remain. Each marker's id is looked up by its text,
  // so "03" ends at comment 0 and not at comment 3.
  ASSERT_EQ(p.objects.size(), 2u);
  EXPECT_EQ(p.objects[0], InlineObject(InlineObject::CommentStart{5}));
  EXPECT_EQ(p.objects[1], InlineObject(InlineObject::CommentEnd{0}));
}

// Comment markers stand in notes and in the text of other comments too
// (the writer puts them where the range is): the comments get their ids
// before any story is read, so those markers keep their anchors, whichever
// order the parts and the comments come in.
TEST(ReadComments, MarkersInNotesAndCommentsKeepTheirAnchors) {
  // The same start, end and reference that a body would hold. The range around the text already
  // anchors the comment, so the reference after it adds no object, and two objects are expected
  // from three markers.
  const std::string ranged = R"(<w:commentRangeStart w:id="7"/><w:r><w:t>in</w:t></w:r><w:commentRangeEnd w:id="7"/>)"
                             R"(<w:r><w:commentReference w:id="7"/></w:r>)";
  const std::string comments =
      part("w:comments", R"(<w:comment w:id="6"><w:p>)" + ranged + R"(</w:p></w:comment>)" +
                             comment(R"(w:id="7")", "on a comment") + comment(R"(w:id="9")", "on a note"));
  const std::string footnotes = part(
      "w:footnotes", R"(<w:footnote w:id="1"><w:p><w:commentRangeStart w:id="9"/><w:r><w:t>note</w:t></w:r>)"
                     R"(<w:commentRangeEnd w:id="9"/><w:r><w:commentReference w:id="9"/></w:r></w:p></w:footnote>)");
  const doc::Document d = read_doc(R"(<w:p><w:r><w:footnoteReference w:id="1"/></w:r></w:p>)",
                                   {{"rF", rel_od("footnotes") + " footnotes.xml"},
                                    {"rC", rel_od("comments") + " comments.xml"}},
                                   {{"word/comments.xml", comments}, {"word/footnotes.xml", footnotes}});
  ASSERT_EQ(d.comments.size(), 3u);
  struct Case {
    const char* where;
    uint32_t part;
    uint32_t comment;
  };
  const uint32_t note = d.body[0]->para()->objects.at(0).as<InlineObject::NoteRef>()->id;
  const Case cases[] = {{"a footnote", note, 9}, {"a comment", d.comments.at(6).part, 7}};
  for (const Case& c : cases) {
    const doc::Paragraph& p = *d.parts.at(c.part).blocks.at(0)->para();
    // A note opens with its own mark, which its file did not show.
    const size_t first = c.part == note ? 1 : 0;
    ASSERT_EQ(p.objects.size(), first + 2) << c.where;
    EXPECT_EQ(p.objects[first], InlineObject(InlineObject::CommentStart{c.comment})) << c.where;
    EXPECT_EQ(p.objects[first + 1], InlineObject(InlineObject::CommentEnd{c.comment})) << c.where;
  }
}

TEST(ReadComments, MissingOrBrokenPartsLeaveNoThreads) {
  const std::string comments = part("w:comments", comment(R"(w:id="1")", "one", "A") + comment(R"(w:id="2")", "two", "B"));
  const std::string ext_rel = "http://schemas.microsoft.com/office/2011/relationships/commentsExtended commentsExtended.xml";
  test::LogCapture log;
  // A broken extension part: the comments stand alone, without a word.
  doc::Document d = read_doc("<w:p/>", {{"rC", rel_od("comments") + " comments.xml"}, {"rX", ext_rel}},
                             {{"word/comments.xml", comments},
                              {"word/commentsExtended.xml", "<w15:commentsEx>a & b</w15:commentsEx>"}});
  ASSERT_EQ(d.comments.size(), 2u);
  EXPECT_FALSE(d.comments.at(2).parent);
  // The log capture spans both reads below and above. It must be empty here for the count of one
  // after the second read to belong to that read alone.
  EXPECT_TRUE(log.messages().empty());
  // A broken comments part: a warning, no comments, markers refer to none.
  d = read_doc(R"(<w:p><w:commentRangeStart w:id="1"/></w:p>)", {{"rC", rel_od("comments") + " comments.xml"}},
               {{"word/comments.xml", "<w:comments>a & b</w:comments>"}});
  EXPECT_TRUE(d.comments.empty());
  EXPECT_TRUE(d.body[0]->para()->objects.empty());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable comments: ")) << log.messages()[0];

  // The memory budget of stories drops the remaining comments, counted.
  const auto bytes = test::word_package({}, {{"word/comments.xml", comments}});
  const auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  Reader r(*pkg, "word/document.xml");
  r.story_bytes = Reader::MAX_STORY_BYTES - Reader::STORY_PART_COST;
  // Comments are read in two steps: plan_comments hands out the ids, and read_comments then reads
  // the texts. Notes can be read between the two, with the ids already known. The null argument
  // means that there is no extension part.
  ASSERT_TRUE(r.plan_comments("word/comments.xml", nullptr));
  r.read_comments();
  EXPECT_EQ(r.doc.comments.size(), 1u);
  // The plan had given ids to both comments. Once the budget drops the second, its id must go as
  // well, so that later markers for it find nothing.
  EXPECT_EQ(r.comment_ids.size(), 1u);
  EXPECT_TRUE(r.stories_left_out.contains("comments"));

  // A comment left out takes its markers out of the notes read before it.
  const std::string note = part("w:footnotes", R"(<w:footnote w:id="1"><w:p><w:commentRangeStart w:id="2"/>)"
                                               R"(<w:r><w:t>note</w:t></w:r><w:commentRangeEnd w:id="1"/></w:p></w:footnote>)");
  const auto with_note = test::word_package({}, {{"word/comments.xml", comments}, {"word/footnotes.xml", note}});
  const auto noted = Package::open(with_note);
  ASSERT_TRUE(noted);
  Reader full(*noted, "word/document.xml");
  ASSERT_TRUE(full.plan_comments("word/comments.xml", nullptr));
  ASSERT_TRUE(full.read_notes("word/footnotes.xml", true));
  // The budget is cut only after the notes are read, so the note is complete, with markers for
  // both planned comments, and the cut falls on comment 2 alone.
  full.story_bytes = Reader::MAX_STORY_BYTES - Reader::STORY_PART_COST;
  full.read_comments();
  ASSERT_EQ(full.doc.comments.size(), 1u);
  ASSERT_TRUE(full.doc.comments.contains(1));
  const doc::Paragraph& in_note = *full.doc.parts.at(full.footnote_ids.at(1)).blocks.at(0)->para();
  // After the note's own mark, which its file did not show.
  EXPECT_EQ(in_note.text, FFFC + "note" + FFFC);
  ASSERT_EQ(in_note.objects.size(), 2u);
  EXPECT_EQ(in_note.objects[1], InlineObject(InlineObject::CommentEnd{1}));
}

// ---------------------------------------------------------------- sources

TEST(ReadSources, SourceTypes) {
  // Spaces around the name are ignored, and an empty or blank name is a book. Some names are known
  // in two spellings, such as "JournalArticle" and "journalarticle". A name that is not known is
  // put in lower case and not looked up again: "JOURNALARTICLE" becomes "journalarticle", not
  // "article".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"JournalArticle", "article"}, {"journalarticle", "article"}, {"JOURNALARTICLE", "journalarticle"},
      {" Book ", "book"},            {"", "book"},                  {"  ", "book"},
      {"Misc", "other"},             {"DocumentFromInternetSite", "website"},
      {"BookSection", "bookSection"}, {"booksection", "bookSection"}, {"Art", "art"},
      {"Article", "article"},        {"Standard", "standard"},      {"ElectronicSource", "electronicsource"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(write::from_source_type(in), want) << in;
}

std::string sources_part(std::string_view attrs, std::string_view inner) {
  return "<?xml version=\"1.0\"?><b:Sources xmlns:b=\"http://schemas.openxmlformats.org/officeDocument/2006/bibliography\" " +
         std::string(attrs) + ">" + std::string(inner) + "</b:Sources>";
}

// Empty arguments leave their element out altogether, so a person with just a first or just a last
// name can be built to test how the name is joined.
std::string person(std::string_view last, std::string_view first, std::string_view middle = "") {
  std::string p = "<b:Person>";
  if (!last.empty()) p += "<b:Last>" + std::string(last) + "</b:Last>";
  if (!first.empty()) p += "<b:First>" + std::string(first) + "</b:First>";
  if (!middle.empty()) p += "<b:Middle>" + std::string(middle) + "</b:Middle>";
  return p + "</b:Person>";
}

TEST(ReadSources, FieldsNamesDuplicatesAndStyle) {
  // The list holds seven sources, and four are kept: the second Smi20, the repeated untagged title
  // with the same author, and the source with neither tag nor title are dropped. The comparison by
  // title and author serves where there is no tag to compare.
  const std::string item1 = sources_part(
      R"(StyleName="  APA Sixth Edition  " SelectedStyle="\APASixthEditionOfficeOnline.xsl")",
      "<b:Source><b:Tag>Smi20</b:Tag><b:SourceType>JournalArticle</b:SourceType>"
      "<b:Author><b:Author><b:NameList>" +
          person("Smith", "Jane") + person("Doe", "John", "Q") +
          "</b:NameList></b:Author><b:Editor><b:NameList>" + person("", "Eve") +
          "</b:NameList></b:Editor></b:Author>"
          "<b:Title>On Things</b:Title><b:Year>2020</b:Year><b:JournalName>J. Things</b:JournalName>"
          "<b:Volume>3</b:Volume><b:Issue>2</b:Issue><b:Pages>1-9</b:Pages><b:URL>http://x.example/</b:URL>"
          "<b:YearAccessed>2024</b:YearAccessed><b:MonthAccessed>May</b:MonthAccessed>"
          "<b:StandardNumber>ISBN 1</b:StandardNumber></b:Source>"
          // Same tag: dropped.
          "<b:Source><b:Tag>Smi20</b:Tag><b:Title>Other</b:Title></b:Source>"
          // Persons right in the role element; accessed given whole; a DOI.
          "<b:Source><b:Author><b:Author>" +
          person("Lone", "") + "</b:Author></b:Author><b:Title>Alone</b:Title>"
          "<b:Accessed>yesterday</b:Accessed><b:YearAccessed>2024</b:YearAccessed><b:DOI>10.1/x</b:DOI>"
          "<b:DayAccessed>3</b:DayAccessed></b:Source>"
          // Untagged with the same title and author: dropped; a different author: kept.
          "<b:Source><b:Author><b:Author>" +
          person("Lone", "") + "</b:Author></b:Author><b:Title>Alone</b:Title></b:Source>"
          "<b:Source><b:Author><b:Author>" +
          person("Other", "") + "</b:Author></b:Author><b:Title>Alone</b:Title>"
          "<b:YearAccessed>2024</b:YearAccessed><b:MonthAccessed>5</b:MonthAccessed><b:DayAccessed>6</b:DayAccessed></b:Source>"
          // Nothing to name it: dropped.
          "<b:Source><b:Year>1999</b:Year><b:URL>http://y.example/</b:URL></b:Source>"
          // An editor of the source itself, no type.
          "<b:Source><b:Tag>Ed</b:Tag><b:Editor>" +
          person("Ward", "Ed") + "</b:Editor><b:Publisher>P</b:Publisher><b:City>C</b:City></b:Source>");
  // A second list repeating a tag, with another style name that does not win.
  const std::string item2 = sources_part(R"(StyleName="MLA")",
                                         "<b:Source><b:Tag>Ed</b:Tag></b:Source><b:Source><b:Tag>New</b:Tag>"
                                         "<b:SourceType>Report</b:SourceType></b:Source>");
  test::LogCapture log;
  // The relationships name item1 alone; the other items are found by their part names. Of those,
  // item3 is cut short and gives the one warning, while item4 is well-formed XML of another kind
  // and is passed over silently.
  const doc::Document d = read_doc("<w:p/>", {{"rX", rel_od("customXml") + " ../customXml/item1.xml"}},
                                   {{"customXml/item1.xml", item1},
                                    {"customXml/item2.xml", item2},
                                    {"customXml/item3.xml", "<b:Sources"},
                                    {"customXml/item4.xml", "<root/>"}});
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable customXml bibliography: ")) << log.messages()[0];
  EXPECT_EQ(d.settings.bib_style, "APA Sixth Edition");
  // Four sources come from the first list and one from the second, whose "Ed" repeats a tag
  // already read. Tags are therefore compared across lists, not just within one.
  ASSERT_EQ(d.sources.size(), 5u);
  const doc::Source& a = d.sources[0];
  EXPECT_EQ(a.tag, "Smi20");
  EXPECT_EQ(a.kind, "article");
  // A name is written as last name, comma, then first and middle names, and persons are joined
  // with a semicolon. The comma stays when the last name is absent, as the editor shows.
  EXPECT_EQ(a.author, "Smith, Jane; Doe, John Q");
  EXPECT_EQ(a.editor, ", Eve");
  EXPECT_EQ(a.title, "On Things");
  EXPECT_EQ(a.journal, "J. Things");
  EXPECT_EQ(a.volume, "3");
  EXPECT_EQ(a.issue, "2");
  EXPECT_EQ(a.pages, "1-9");
  EXPECT_EQ(a.url, "http://x.example/");
  // The access date joins year, month and day with hyphens and leaves out what is not given: 2024
  // and May give "2024-May". The month is taken as written, without turning a name into a number.
  EXPECT_EQ(a.accessed, "2024-May");
  // The standard number fills this field when the source has no b:DOI.
  EXPECT_EQ(a.doi, "ISBN 1");
  const doc::Source& b = d.sources[1];
  EXPECT_EQ(b.author, "Lone");
  // A source without a type is a book, by the same rule as an empty type name. Its access date
  // shows that a whole b:Accessed takes precedence over the separate year and day beside it.
  EXPECT_EQ(b.kind, "book");
  EXPECT_EQ(b.accessed, "yesterday");
  EXPECT_EQ(b.doi, "10.1/x");
  EXPECT_EQ(d.sources[2].author, "Other");
  EXPECT_EQ(d.sources[2].accessed, "2024-5-6");
  EXPECT_EQ(d.sources[3].tag, "Ed");
  EXPECT_EQ(d.sources[3].editor, "Ward, Ed");
  EXPECT_EQ(d.sources[3].publisher, "P");
  EXPECT_EQ(d.sources[3].city, "C");
  EXPECT_EQ(d.sources[4].tag, "New");
  EXPECT_EQ(d.sources[4].kind, "report");
}

TEST(ReadSources, TheStyleNameComesFromTheFirstListThatGivesOne) {
  const std::string tagged = "<b:Source><b:Tag>t</b:Tag></b:Source>";
  // The four parts cover a name of nothing but white space, a name whose attribute carries a
  // namespace prefix, a plain name, and one of 70 characters, beyond the length that is kept.
  const auto bytes = test::package_of({{"blank.xml", sources_part(R"(StyleName=" 	 ")", tagged)},
                                       {"mla.xml", sources_part(R"(x:StyleName="MLA" xmlns:x="urn:x")", "")},
                                       {"apa.xml", sources_part(R"(StyleName="APA")", "")},
                                       {"long.xml", sources_part("StyleName=\"" + std::string(70, 'x') + "\"", "")}});
  const auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> before, want;
  };
  // A blank name does not count as given, so the search goes on to the next list and takes "MLA"
  // despite the prefix. A style already in the settings stays, and a long name is cut to 64
  // characters.
  const Case cases[] = {
      {{"blank.xml", "mla.xml", "apa.xml"}, std::nullopt, "MLA"},
      {{"apa.xml", "mla.xml"}, std::nullopt, "APA"},
      {{"apa.xml"}, "Mine", "Mine"},
      {{"blank.xml"}, std::nullopt, std::nullopt},
      {{"long.xml"}, std::nullopt, std::string(64, 'x')},
  };
  for (const Case& c : cases) {
    // A new reader for each row: a style once found stays in its settings, and would decide the
    // rows after it.
    Reader r(*pkg, "word/document.xml");
    r.doc.settings.bib_style = c.before;
    r.read_bibliography(c.names);
    EXPECT_EQ(r.doc.settings.bib_style, c.want) << c.names[0];
  }
}

TEST(ReadSources, CandidatesAndTheSourceLimit) {
  const auto bytes = test::package_of({
      {"_rels/.rels", test::rels({{"r1", rel_od("officeDocument") + " word/document.xml"},
                                  {"r2", rel_od("customXml") + " customXml/item9.xml"}})},
      {"word/document.xml", test::DOCUMENT_BODY},
      {"word/_rels/document.xml.rels",
       test::rels({{"a", rel_od("customXml") + " ../customXml/item2.xml"}, {"b", rel_od("customXml") + " http://e/x.xml"},
                   {"c", rel_od("customXml") + " ../customXml/item9.xml"}},
                  {"b"})},
      {"customXml/item1.xml", "<x/>"},
      {"customXml/item2.xml", "<x/>"},
      {"customXml/item17.xml", "<x/>"},
  });
  const auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  // Candidates come in a fixed order: first those named by the package's relationships, then those
  // named by the document's, then parts found by their numbered names. A part named twice, like
  // item9, is listed once, and it is listed although the package does not hold it. The external
  // target is left out, and so is item17, which no relationship names.
  const auto names = Reader::custom_xml_names(*pkg, pkg->rels(""), pkg->rels("word/document.xml"));
  EXPECT_EQ(names, (std::vector<std::string>{"customXml/item9.xml", "customXml/item2.xml", "customXml/item1.xml"}));

  // 10,000 sources are kept; the next one is dropped with one warning, and
  // later parts are not read.
  std::string many;
  // Two sources beyond the limit, so that the test also shows that the warning is given once and
  // not for each source dropped.
  for (int i = 0; i < 10'002; ++i) many += "<b:Source><b:Tag>t" + std::to_string(i) + "</b:Tag></b:Source>";
  const auto big = test::package_of({{"a.xml", sources_part("", many)},
                                     {"b.xml", sources_part("", "<b:Source><b:Tag>z</b:Tag></b:Source>")}});
  const auto bpkg = Package::open(big);
  ASSERT_TRUE(bpkg);
  test::LogCapture log;
  Reader r(*bpkg, "word/document.xml");
  r.read_bibliography({"a.xml", "b.xml"});
  // The second list's source would be new by its tag, so a count of exactly 10,000 also shows that
  // the limit holds across lists.
  EXPECT_EQ(r.doc.sources.size(), 10'000u);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"docx: more than 10000 bibliography sources; the rest are dropped"});
  EXPECT_FALSE(r.doc.settings.bib_style);
}

}  // namespace
}  // namespace brivel::docx::read

namespace brivel::docx::read {
namespace {

// A package made by hand the way Word lays one out: three sections (a title
// section with first, even and odd headers; a landscape section in two
// columns with line numbers; an appendix with its own footer), footnotes
// and endnotes with separators, a resolved comment thread with a reply, and
// a bibliography.
TEST(ReadStoriesFixture, SectionsNotesCommentsAndSources) {
  test::LogCapture log;
  // This goes through read() as a caller would, without the helpers that build packages, so
  // relationships, part names and content come from the file itself.
  const auto d = read(test::read_file(test::data_path("stories.docx")));
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_TRUE(log.messages().empty());
  ASSERT_EQ(d->body.size(), 7u);
  // A section's properties sit on the last paragraph of that section, here the third and fifth
  // blocks. The third section has no such paragraph and is found in last_section.
  const auto& s1 = d->body[2]->para()->section;
  const auto& s2 = d->body[4]->para()->section;
  ASSERT_TRUE(s1);
  ASSERT_TRUE(s2);
  EXPECT_TRUE(s1->title_page);
  EXPECT_EQ(s1->page_num_format, doc::NumFormat::LowerRoman);
  EXPECT_EQ(story_text(*d, s1->headers.first), "Field Report - title page");
  EXPECT_EQ(story_text(*d, s1->headers.even), "Field Report - even pages");
  EXPECT_EQ(story_text(*d, s1->headers.default_), "Field Report - odd pages");
  EXPECT_EQ(story_text(*d, s1->footers.default_), "Page " + FFFC);
  EXPECT_TRUE(s2->landscape);
  EXPECT_FLOAT_EQ(s2->page_w, 841.9f);
  EXPECT_EQ(s2->columns.count, 2u);
  EXPECT_TRUE(s2->columns.separator);
  EXPECT_EQ(s2->line_numbers, (doc::LineNumbering{5, 1, 0, doc::LineNumberRestart::Section}));
  // The second section names the same header and footer parts: no new ones.
  EXPECT_EQ(s2->headers.default_, s1->headers.default_);
  EXPECT_EQ(s2->footers.default_, s1->footers.default_);
  const doc::SectionProps& last = d->last_section;
  EXPECT_EQ(last.start, doc::SectionStart::OddPage);
  EXPECT_EQ(story_text(*d, last.footers.default_), "Appendix page " + FFFC);
  EXPECT_EQ(last.footnote_pr.pos, doc::NotePos::BeneathText);
  ASSERT_TRUE(last.doc_grid);
  EXPECT_EQ(last.doc_grid->type, doc::DocGridType::Lines);

  // The kind's numeric value is the index, so the array must have a place for each value of
  // PartKind. A new kind with a value of 6 or more needs a larger array, or the loop writes past
  // its end.
  size_t counts[6] = {};
  for (const auto& [id, p] : d->parts) ++counts[static_cast<size_t>(p.kind)];
  EXPECT_EQ(counts[static_cast<size_t>(doc::PartKind::Header)], 3u);
  EXPECT_EQ(counts[static_cast<size_t>(doc::PartKind::Footer)], 2u);
  EXPECT_EQ(counts[static_cast<size_t>(doc::PartKind::Footnote)], 2u);
  EXPECT_EQ(counts[static_cast<size_t>(doc::PartKind::Endnote)], 1u);
  EXPECT_EQ(counts[static_cast<size_t>(doc::PartKind::Comment)], 3u);
  // The footnotes' separators are the plain ones every file has: not the
  // document's own, so nothing of them is kept (a save puts the same
  // back). The endnotes' have no spacing of their own: they are kept.
  EXPECT_FALSE(d->footnote_separators.separator || d->footnote_separators.continuation_separator);
  EXPECT_TRUE(d->endnote_separators.separator && d->endnote_separators.continuation_separator);

  ASSERT_EQ(d->comments.size(), 3u);
  EXPECT_TRUE(d->comments.at(0).resolved);
  // Comment 1 answers comment 0, and each is marked resolved on its own; comment 2 stands outside
  // the thread and is open.
  EXPECT_EQ(d->comments.at(1).parent, 0u);
  EXPECT_TRUE(d->comments.at(1).resolved);
  EXPECT_FALSE(d->comments.at(2).resolved);
  EXPECT_EQ(text_of(d->parts.at(d->comments.at(1).part).blocks), "Checked against the log: yes.");
  // The body's comment markers and note references found their stories.
  const doc::Paragraph& p = *d->body[1]->para();
  // The marks are counted rather than compared in order, since the paragraph may hold other inline
  // objects beside the markers and the note reference.
  size_t comment_marks = 0, notes = 0;
  for (const auto& o : p.objects) {
    if (o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>()) ++comment_marks;
    if (const auto* n = o.as<InlineObject::NoteRef>()) {
      ++notes;
      EXPECT_EQ(text_of(d->parts.at(n->id).blocks), FFFC + " Measured at dawn, before the wind rose.");
    }
  }
  // The reply's own range markers are passed over: replies anchor nothing.
  EXPECT_EQ(comment_marks, 2u);
  EXPECT_EQ(notes, 1u);

  EXPECT_EQ(d->settings.bib_style, "APA");
  ASSERT_EQ(d->sources.size(), 2u);
  EXPECT_EQ(d->sources[0].author, "Smith, Jane; Doe, John Q");
  EXPECT_EQ(d->sources[1].kind, "book");
  EXPECT_EQ(d->sources[1].publisher, "Moor Press");
  // The writer rebuilds the bibliography part from the sources, so the
  // part itself is not carried; its item properties are not kept either.
  EXPECT_FALSE(d->kept_parts.contains("customXml/item1.xml"));
}

}  // namespace
}  // namespace brivel::docx::read
