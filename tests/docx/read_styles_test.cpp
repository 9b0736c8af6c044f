// The styles and numbering parts read into the style sheet and the lists.

#include "doc/document/document.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::docx::read {
namespace {

using test::part;
using test::rel_od;

// Builds a Word package in memory, reads it through the real reader and hands back the document.
// The styles part is always written, even for an empty string, while the numbering part and its
// relationship exist only when the caller passes numbering markup.
doc::Document read_with(std::string_view styles, std::string_view numbering = {}) {
  // Each relationship string holds the type and the target, parted by one space. The target is
  // relative to the word folder, so "styles.xml" here meets the part stored as "word/styles.xml"
  // below.
  std::vector<std::pair<std::string, std::string>> main_rels = {{"rId1", rel_od("styles") + " styles.xml"}};
  std::vector<std::pair<std::string, std::string>> extra = {{"word/styles.xml", part("w:styles", styles)}};
  if (!numbering.empty()) {
    main_rels.push_back({"rId2", rel_od("numbering") + " numbering.xml"});
    extra.push_back({"word/numbering.xml", part("w:numbering", numbering)});
  }
  auto doc = read(test::word_package(main_rels, extra));
  // A failed read is recorded without stopping the test, since a fatal assertion cannot be used in
  // a function that returns a value. The caller then gets a default document and goes on with its
  // own checks.
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().to_string());
  return doc ? std::move(*doc) : doc::Document{};
}

// The id of the default paragraph style turns from "Standard" into "Normal", and every reference
// checked here has to follow it: basedOn in the second style and pStyle in the third. The display
// name stays "Standard", and ids that do not name the default, such as "Body" and "BodyChar", pass
// through unchanged.
TEST(ReadStyles, DefaultParagraphStyleBecomesNormal) {
  const auto doc = read_with(R"(
    <w:style w:type="paragraph" w:default="1" w:styleId="Standard"><w:name w:val="Standard"/></w:style>
    <w:style w:type="paragraph" w:styleId="Body"><w:name w:val="Body"/><w:basedOn w:val="Standard"/><w:next w:val="Body"/><w:link w:val="BodyChar"/></w:style>
    <w:style w:type="paragraph" w:styleId="List"><w:pPr><w:pStyle w:val="Standard"/></w:pPr></w:style>)");
  const auto& sheet = *doc.styles;
  ASSERT_EQ(sheet.styles.size(), 3u);
  EXPECT_EQ(sheet.styles[0].id, "Normal");
  EXPECT_EQ(sheet.styles[0].name, "Standard");
  EXPECT_EQ(sheet.styles[1].based_on, "Normal");
  EXPECT_EQ(sheet.styles[1].next, "Body");
  EXPECT_EQ(sheet.styles[1].linked, "BodyChar");
  EXPECT_EQ(sheet.styles[2].para.style, "Normal");
  EXPECT_EQ(sheet.styles[2].name, "List");
}

// Each case looks at the id of the first style only. The renaming needs a paragraph style, a
// default mark of "1" or "true", and no other style already called "Normal"; without the last
// condition two styles would share one id.
TEST(ReadStyles, NormalMappingOnlyForTheTrueDefault) {
  struct Case {
    std::string_view xml;
    std::string_view first_id;
  };
  const Case cases[] = {
      // A "Normal" exists: no mapping even though another style is the default.
      {R"(<w:style w:type="paragraph" w:default="1" w:styleId="Std"/><w:style w:type="paragraph" w:styleId="Normal"/>)", "Std"},
      // "on" is not a value that marks the default here.
      {R"(<w:style w:type="paragraph" w:default="on" w:styleId="Std"/>)", "Std"},
      {R"(<w:style w:type="character" w:default="1" w:styleId="Std"/>)", "Std"},
      {R"(<w:style w:type="paragraph" w:default="true" w:styleId="Std"/>)", "Normal"},
  };
  for (const Case& c : cases) {
    const auto doc = read_with(c.xml);
    // This has to be fatal, because the next line indexes the first style.
    ASSERT_FALSE(doc.styles->styles.empty()) << c.xml;
    EXPECT_EQ(doc.styles->styles[0].id, c.first_id) << c.xml;
  }
}

// Ten styles go in and eight come out: the second "H3" is dropped because the first one with an id
// wins, and the style without an id is dropped too. The indexes below therefore count the
// survivors in document order, so "H12" is 1 and "T" is 5.
TEST(ReadStyles, FieldsNamesAndDuplicates) {
  std::string xml = R"(
    <w:style w:type="paragraph" w:styleId="H3"><w:name w:val="heading 3"/><w:basedOn w:val="H3"/>
      <w:uiPriority w:val="-4"/><w:qFormat/><w:semiHidden/><w:locked/><w:unhideWhenUsed/>
      <w:pPr><w:keepNext/><w:rPr><w:i/></w:rPr></w:pPr><w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:style>
    <w:style w:type="paragraph" w:styleId="H3"><w:name w:val="second"/></w:style>
    <w:style w:type="paragraph" w:styleId="H12"><w:name w:val="heading 12"/><w:uiPriority w:val="x"/></w:style>
    <w:style w:type="character" w:customStyle="1" w:styleId="Strong"><w:name w:val="Heading 4"/><w:hidden w:val="0"/></w:style>
    <w:style w:type="weird" w:styleId="Cap"><w:name w:val="caption"/></w:style>
    <w:style w:type="numbering" w:styleId="NoName"/>
    <w:style w:type="paragraph"><w:name w:val="no id"/></w:style>
    <w:style w:type="paragraph" w:styleId="T"><w:name w:val="toc 1"/></w:style>
    <w:style w:type="paragraph" w:styleId="I"><w:name w:val="index 9"/></w:style>
    <w:style w:type="paragraph" w:styleId="N"><w:name w:val="normal"/></w:style>)";
  const auto doc = read_with(xml);
  const auto& s = doc.styles->styles;
  ASSERT_EQ(s.size(), 8u);
  // Known built-in names get their display spelling, as "heading 3" becomes "Heading 3". "heading
  // 12" further down is no such name and keeps its lower case, and so does "normal".
  EXPECT_EQ(s[0].name, "Heading 3");
  // A style based on itself loses its parent, which keeps a walk up the basedOn chain from looping
  // on it.
  EXPECT_EQ(s[0].based_on, std::nullopt);
  // A negative priority is raised to 0, whereas one that is no number, the "x" of "H12", leaves
  // the priority unset.
  EXPECT_EQ(s[0].priority, 0u);
  EXPECT_TRUE(s[0].quick && s[0].hidden && s[0].locked && s[0].builtin);
  EXPECT_EQ(s[0].para.keep_next, true);
  EXPECT_EQ(s[0].chr.bold, true);
  EXPECT_EQ(s[0].chr.italic, std::nullopt);  // the mark's properties are not the style's
  // w:sz counts half points, so 28 gives 14 points.
  EXPECT_EQ(s[0].chr.size, 14.0f);
  EXPECT_EQ(s[1].id, "H12");
  EXPECT_EQ(s[1].name, "heading 12");
  EXPECT_EQ(s[1].priority, std::nullopt);
  EXPECT_EQ(s[2].kind, doc::StyleKind::Character);
  EXPECT_EQ(s[2].name, "Heading 4");
  // The customStyle mark decides this, not the name: "Heading 4" looks built in but the style is
  // marked as custom.
  EXPECT_FALSE(s[2].builtin);
  EXPECT_FALSE(s[2].hidden);
  // The unknown type "weird" falls back to a paragraph style instead of losing the style.
  EXPECT_EQ(s[3].kind, doc::StyleKind::Paragraph);
  EXPECT_EQ(s[3].name, "Caption");
  EXPECT_EQ(s[4].kind, doc::StyleKind::Numbering);
  // Without a w:name the id serves as the name.
  EXPECT_EQ(s[4].name, "NoName");
  EXPECT_EQ(s[5].name, "TOC 1");
  EXPECT_EQ(s[6].name, "Index 9");
  EXPECT_EQ(s[7].name, "normal");
}

// Checks the difference between defaults that are absent, present but empty, and filled in.
TEST(ReadStyles, DocumentDefaults) {
  const auto doc = read_with(R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Calibri"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>)");
  EXPECT_EQ(doc.styles->default_chr.font, "Calibri");
  // Run defaults that name no size get 10 points. The second document below gives w:sz 22 in half
  // points, hence 11.
  EXPECT_EQ(doc.styles->default_chr.size, 10.0f);
  // An empty w:pPrDefault still counts as present, though it sets nothing. With no such element,
  // as in the last check of this test, the flag is false.
  EXPECT_TRUE(doc.styles->default_para_present);
  EXPECT_TRUE(doc.styles->default_para.is_empty());
  EXPECT_TRUE(doc.styles->styles.empty());  // nothing of the built-in sheet is kept

  const auto sized = read_with(R"(<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160"/></w:pPr></w:pPrDefault></w:docDefaults>)");
  EXPECT_EQ(sized.styles->default_chr.size, 11.0f);
  // Spacing is in twentieths of a point: 160 / 20 = 8.
  EXPECT_EQ(sized.styles->default_para.space_after, 8.0f);
  EXPECT_FALSE(read_with("").styles->default_para_present);
}

// Spreads one table style over the fields of the model: wholeTable feeds the style's own paragraph
// and character properties, firstRow the header, lastRow the total row and band1Vert the column
// bands.
TEST(ReadStyles, TableStyles) {
  const auto doc = read_with(R"(
    <w:style w:type="table" w:styleId="Grid">
      <w:tblPr><w:tblStyleRowBandSize w:val="5000"/><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders>
        <w:tblCellMar><w:left w:w="108"/></w:tblCellMar><w:shd w:val="clear" w:fill="EEEEEE"/></w:tblPr>
      <w:tblStylePr w:type="wholeTable"><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/></w:rPr>
        <w:tcPr><w:shd w:val="clear" w:fill="111111"/></w:tcPr></w:tblStylePr>
      <w:tblStylePr w:type="firstRow"><w:rPr><w:i/></w:rPr><w:tcPr><w:shd w:val="clear" w:fill="222222"/></w:tcPr></w:tblStylePr>
      <w:tblStylePr w:type="lastRow"><w:tcPr><w:tcBorders><w:top w:val="double"/></w:tcBorders></w:tcPr></w:tblStylePr>
      <w:tblStylePr w:type="band1Vert"><w:tcPr><w:tcBorders><w:left w:val="single"/></w:tcBorders></w:tcPr></w:tblStylePr>
      <w:tblStylePr w:type="nwCell"><w:rPr><w:strike/></w:rPr></w:tblStylePr>
    </w:style>
    <w:style w:type="table" w:styleId="Plain"><w:pPr><w:spacing w:after="0"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>)");
  const auto& s = doc.styles->styles;
  ASSERT_EQ(s.size(), 2u);
  ASSERT_TRUE(s[0].table);
  // The first star opens the optional, which the assertion above has checked; the second reaches
  // the parts it holds.
  const doc::TableStyleParts& t = **s[0].table;
  // The band size is capped, so 5000 comes out as 1000.
  EXPECT_EQ(t.band_size, 1000u);
  ASSERT_TRUE(t.borders && t.borders->top);
  // Only the left margin was given, 108 twentieths of a point or 5.4 points; the other sides stay
  // unset rather than zero.
  EXPECT_EQ(t.cell_margins, (brivel::doc::CellMargins{std::nullopt, 5.4f, std::nullopt, std::nullopt}));
  // Both the table properties and wholeTable give a fill; the 111111 of wholeTable prevails over
  // EEEEEE.
  EXPECT_EQ(t.fill, (doc::Rgb{0x11, 0x11, 0x11}));
  EXPECT_EQ(s[0].para.align, doc::Align::Center);
  EXPECT_EQ(s[0].chr.bold, true);
  EXPECT_EQ(t.header_fill, (doc::Rgb{0x22, 0x22, 0x22}));
  EXPECT_EQ(t.header_chr.italic, true);
  ASSERT_TRUE(t.total_border_top);
  EXPECT_EQ(t.total_border_top->style, doc::BorderStyle::Double);
  // A last row with nothing but a top border fills total_border_top alone and leaves the general
  // total borders unset.
  EXPECT_EQ(t.total_borders, std::nullopt);
  ASSERT_TRUE(t.col_band_borders);
  EXPECT_TRUE(t.col_band_borders->left);
  // A table style with neither table properties nor conditional parts has no table data at all,
  // but its paragraph and run properties are still read.
  EXPECT_EQ(s[1].table, std::nullopt);
  EXPECT_EQ(s[1].chr.bold, true);
}

TEST(ReadStyles, LimitsAndBrokenParts) {
  std::string many;
  // The loop includes its upper bound, so it writes 10,001 styles, one more than the reader keeps.
  // The last one, "s10000", is cut off and "s9999" ends the sheet.
  for (int i = 0; i <= 10'000; ++i) many += "<w:style w:styleId=\"s" + std::to_string(i) + "\"/>";
  const auto doc = read_with(many);
  EXPECT_EQ(doc.styles->styles.size(), 10'000u);
  EXPECT_EQ(doc.styles->styles.back().id, "s9999");

  test::LogCapture log;
  // The part breaks off inside its first tag. The read as a whole still succeeds, with the
  // built-in sheet in place and one log message.
  auto broken = read(test::word_package({{"rId1", rel_od("styles") + " styles.xml"}}, {{"word/styles.xml", "<w:styles"}}));
  ASSERT_TRUE(broken);
  EXPECT_EQ(*broken->styles, doc::StyleSheet::builtin());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable styles: malformed XML: ")) << log.messages()[0];

  // A relationship to an absent part keeps the built-in sheet, and says so.
  test::LogCapture said;
  auto absent = read(test::word_package({{"rId1", rel_od("styles") + " missing.xml"}}, {}));
  ASSERT_TRUE(absent);
  EXPECT_EQ(*absent->styles, doc::StyleSheet::builtin());
  EXPECT_EQ(said.messages(),
            std::vector<std::string>{"docx: word/missing.xml is missing: styles not read: text keeps its direct formatting"});
}

// ------------------------------------------------------------- numbering

TEST(ReadNumbering, LevelsAndDefaults) {
  // The levels arrive as 0, 2, 9 and one without an index. Level 9 is out of range and ignored,
  // not moved to 8, as the default check on level 8 shows. The second abstract list has no id and
  // is dropped.
  const auto doc = read_with("", R"(
    <w:abstractNum w:abstractNumId="7"><w:name w:val="Outline"/><w:nsid w:val="1234"/>
      <w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/><w:lvlJc w:val="right"/>
        <w:pPr><w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="num" w:pos="720"/></w:tabs><w:ind w:left="720" w:hanging="360"/></w:pPr>
        <w:rPr><w:b/></w:rPr><w:suff w:val="space"/><w:isLgl/><w:lvlRestart w:val="0"/><w:pStyle w:val="Heading1"/></w:lvl>
      <w:lvl w:ilvl="2"><w:numFmt w:val="Bullet"/><w:lvlText w:val=")" + std::string(100, 'x') + R"("/><w:lvlRestart w:val="3"/>
        <w:pPr><w:ind w:start="100" w:firstLine="360"/></w:pPr><w:lvlPicBulletId w:val="0"/></w:lvl>
      <w:lvl w:ilvl="9"><w:start w:val="99"/></w:lvl>
      <w:lvl><w:lvlRestart w:val="12"/><w:start w:val="-5"/></w:lvl>
    </w:abstractNum>
    <w:abstractNum><w:lvl w:ilvl="0"/></w:abstractNum>)");
  const auto& abs = doc.numbering.abstracts;
  ASSERT_EQ(abs.size(), 1u);
  EXPECT_EQ(abs[0].id, 7u);
  EXPECT_EQ(abs[0].name, "Outline");
  // An abstract list has nine levels however few the markup defines, so a level index from 0 to 8
  // can be used on it directly.
  ASSERT_EQ(abs[0].levels.size(), 9u);
  // The level without w:ilvl replaced level 0 again.
  const doc::Level& l0 = abs[0].levels[0];
  // The replacing level has a start of -5, which is raised to 0, and a restart level of 12, which
  // is out of range and leaves restart_after unset while restarting stays on. Nothing of the
  // earlier level 0 is merged in, so its text is gone.
  EXPECT_EQ(l0.start, 0u);
  EXPECT_TRUE(l0.restart);
  EXPECT_EQ(l0.restart_after, std::nullopt);
  EXPECT_EQ(l0.text, "");
  const doc::Level& l2 = abs[0].levels[2];
  EXPECT_EQ(l2.format, doc::NumFormat::Decimal);  // names compare exactly
  // The markup holds 100 characters of level text; the reader keeps the first 64.
  EXPECT_EQ(l2.text, std::string(64, 'x'));
  EXPECT_TRUE(l2.restart);
  EXPECT_EQ(l2.restart_after, 3);
  // w:start is read like w:left: 100 / 20 = 5 points. A first-line indent is stored as a negative
  // hanging indent, so 360 becomes -18.
  EXPECT_EQ(l2.indent, 5.0f);
  EXPECT_EQ(l2.hanging, -18.0f);
  for (const size_t i : {1u, 3u, 8u}) EXPECT_EQ(abs[0].levels[i], default_level(i));
  EXPECT_EQ(default_level(0).text, "");
  EXPECT_EQ(default_level(0).indent, 0.0f);
}

// Reads the same rich level as the test above, where a later level replaced it, so that its values
// can be checked here.
TEST(ReadNumbering, FullLevel) {
  const auto doc = read_with("", R"(
    <w:abstractNum w:abstractNumId="1">
      <w:lvl w:ilvl="0"><w:start w:val="3"/><w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/><w:lvlJc w:val="right"/>
        <w:pPr><w:tabs><w:tab w:val="left" w:pos="100"/><w:tab w:val="num" w:pos="720"/></w:tabs><w:ind w:left="720" w:hanging="360"/></w:pPr>
        <w:rPr><w:b/></w:rPr><w:suff w:val="space"/><w:isLgl/><w:lvlRestart w:val="0"/><w:pStyle w:val="Heading1"/></w:lvl>
    </w:abstractNum>)");
  const doc::Level& l = doc.numbering.abstracts.at(0).levels.at(0);
  EXPECT_EQ(l.start, 3u);
  EXPECT_EQ(l.format, doc::NumFormat::UpperRoman);
  EXPECT_EQ(l.text, "%1.");
  EXPECT_EQ(l.align, doc::Align::Right);
  EXPECT_EQ(l.indent, 36.0f);
  EXPECT_EQ(l.hanging, 18.0f);
  // The tab comes from the "num" stop at 720, which is 36 points, and not from the ordinary left
  // stop at 100 listed before it.
  EXPECT_EQ(l.tab, 36.0f);
  EXPECT_EQ(l.chr.bold, true);
  EXPECT_EQ(l.suffix, doc::LevelSuffix::Space);
  EXPECT_TRUE(l.legal);
  // A w:lvlRestart of 0 turns restarting off; other values leave it on.
  EXPECT_FALSE(l.restart);
  EXPECT_EQ(l.style, "Heading1");
}

// Unlike styles, instances with a repeated id are both kept, and so is one that points to the
// absent abstract list 42. The instance whose id is no number and the one without an abstract list
// are dropped, which leaves three of five.
TEST(ReadNumbering, InstancesAndOverrides) {
  std::string overrides;
  // Writes start overrides for levels 0 to 9 with the values 10 to 19, one level more than a list
  // has.
  for (int i = 0; i < 10; ++i) overrides += "<w:lvlOverride w:ilvl=\"" + std::to_string(i) + "\"><w:startOverride w:val=\"" + std::to_string(i + 10) + "\"/></w:lvlOverride>";
  const auto doc = read_with("", R"(
    <w:abstractNum w:abstractNumId="1"/>
    <w:num w:numId="1"><w:abstractNumId w:val="1"/>
      <w:lvlOverride w:ilvl="12"><w:startOverride w:val="5"/><w:lvl w:ilvl="12"><w:start w:val="3"/></w:lvl></w:lvlOverride>
      <w:lvlOverride w:ilvl="1"><w:lvl><w:start w:val="4"/></w:lvl></w:lvlOverride>
      <w:lvlOverride w:ilvl="2"><w:startOverride w:val="x"/></w:lvlOverride>
      <w:lvlOverride w:ilvl="3"><w:startOverride w:val="x"/><w:lvl><w:start w:val="6"/></w:lvl></w:lvlOverride></w:num>
    <w:num w:numId="2"><w:abstractNumId w:val="42"/></w:num>
    <w:num w:numId="2"><w:abstractNumId w:val="1"/>)" + overrides + R"(</w:num>
    <w:num w:numId="x"><w:abstractNumId w:val="1"/></w:num>
    <w:num w:numId="3"/>)");
  const auto& nums = doc.numbering.nums;
  ASSERT_EQ(nums.size(), 3u);
  // A start override that is no number gives way to the level's own start.
  EXPECT_EQ(nums[0].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{8, 5}, {1, 4}, {3, 6}}));
  ASSERT_EQ(nums[0].level_overrides.size(), 3u);
  // Here an index that is too high is clamped, so 12 becomes 8. The replaced level keeps its own
  // start of 3, while the separate start override of 5 takes precedence in the list above.
  EXPECT_EQ(nums[0].level_overrides[0].first, 8);
  EXPECT_EQ(nums[0].level_overrides[0].second.start, 3u);
  EXPECT_EQ(nums[0].level_overrides[1].second.start, 4u);
  EXPECT_EQ(nums[1].abstract_id, 42u);
  // The tenth override, level 9 with 19, neither adds an entry nor overwrites level 8, which keeps
  // 18.
  EXPECT_EQ(nums[2].start_overrides.size(), 9u);
  EXPECT_EQ(nums[2].start_overrides.back(), (std::pair<uint8_t, uint32_t>{8, 18}));
}

// A style link is followed from the abstract list to the numbering style, on to the instance that
// style names, and from there to that instance's abstract list, whose levels are taken over.
TEST(ReadNumbering, StyleLinks) {
  const std::string styles = R"(
    <w:style w:type="numbering" w:styleId="ListStyle"><w:pPr><w:numPr><w:numId w:val="10"/></w:numPr></w:pPr></w:style>
    <w:style w:type="numbering" w:styleId="SelfStyle"><w:pPr><w:numPr><w:numId w:val="11"/></w:numPr></w:pPr></w:style>)";
  const auto doc = read_with(styles, R"(
    <w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="7"/></w:lvl></w:abstractNum>
    <w:abstractNum w:abstractNumId="2"><w:numStyleLink w:val="ListStyle"/></w:abstractNum>
    <w:abstractNum w:abstractNumId="3"><w:numStyleLink w:val="SelfStyle"/></w:abstractNum>
    <w:abstractNum w:abstractNumId="4"><w:numStyleLink w:val="Missing"/></w:abstractNum>
    <w:num w:numId="10"><w:abstractNumId w:val="1"/></w:num>
    <w:num w:numId="11"><w:abstractNumId w:val="3"/></w:num>)");
  const auto& abs = doc.numbering.abstracts;
  ASSERT_EQ(abs.size(), 4u);
  // List 2 goes through "ListStyle" and instance 10 to list 1, and so starts at 7.
  EXPECT_EQ(abs[1].levels[0].start, 7u);
  // List 3 leads through "SelfStyle" and instance 11 back to itself. The circle ends in default
  // levels, as does the link to a style that does not exist.
  EXPECT_EQ(abs[2].levels[0], default_level(0));
  EXPECT_EQ(abs[3].levels[0], default_level(0));
}

// A bare ampersand makes the numbering malformed, yet the document still opens, only without
// lists. The package has no styles relationship either, and the single message shows that this
// alone is not logged.
TEST(ReadNumbering, UnreadablePart) {
  test::LogCapture log;
  auto doc = read(test::word_package({{"rId2", rel_od("numbering") + " numbering.xml"}}, {{"word/numbering.xml", "<w:numbering>a & b</w:numbering>"}}));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->numbering.abstracts.empty());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with("docx: ignoring unreadable numbering: ")) << log.messages()[0];
}

}  // namespace
}  // namespace brivel::docx::read
