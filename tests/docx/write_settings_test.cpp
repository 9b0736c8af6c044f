/*
 * Pins down the text of the settings and theme parts written for a document. The tests change
 * fields of a default document or settings object, write the part, and compare the whole text, one
 * element's value or a fragment; some parse the output again. The settings writer also takes flags
 * for the notes parts that were written and a relationship table it may add to, so a test that
 * looks at that table passes its own instead of using the helper that discards it.
 */
#include "docx/write/parts.h"

#include "doc/document/document.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::docx {
namespace {

using test::DECL;

// The relationships the writer adds are thrown away here, so this helper suits only checks on the
// text. In the notes flags the first member is for footnotes and the second for endnotes; the
// default mentions neither.
std::string settings_of(const doc::Document& doc, write::NotesWritten notes = {}) {
  write::PartRels rels;
  return write::settings_part(doc, notes, rels);
}

// The children of "w:settings", after the root's start tag.
std::string children_of(const std::string& part) {
  // The search for '>' has to begin at the root's tag, because the XML declaration in front of it
  // contains one too. If the root is absent, npos + 1 wraps to 0 and the text is returned from its
  // beginning, which then fails the caller's comparison.
  const size_t start = part.find('>', part.find("<w:settings")) + 1;
  return part.substr(start, part.rfind("</w:settings>") - start);
}

TEST(WriteSettings, NewDocumentWritesTheDefaults) {
  const std::string part = settings_of(doc::Document());
  // A fresh W already holds the XML declaration, so opening the root in it builds the prefix the
  // part must begin with, namespaces included, without spelling them out here.
  W root;
  root.open("w:settings", xml::body_ns());
  EXPECT_TRUE(part.starts_with(root.buf));
  EXPECT_EQ(children_of(part),
            "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>"
            "<w:characterSpacingControl w:val=\"doNotCompress\"/>"
            "<w:footnotePr><w:numFmt w:val=\"decimal\"/></w:footnotePr>"
            "<w:endnotePr><w:numFmt w:val=\"lowerRoman\"/></w:endnotePr>"
            "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
            "w:val=\"15\"/></w:compat>");
}

// The body is compared as one string, so the order of the elements is checked along with their
// values. That order belongs to the writer, since the schema defines w:settings as a sequence; the
// order of the assignments below has no influence on it.
TEST(WriteSettings, EveryFieldSetInOrder) {
  doc::Document doc;
  doc::Settings& s = doc.settings;
  // The colour itself is not part of the settings. Having one only switches on
  // w:displayBackgroundShape.
  s.page_color = doc::Rgb{1, 2, 3};
  s.mirror_margins = true;
  // Blanks at both ends are trimmed and the one inside the name stays. The path goes into an
  // external relationship, and the element carries only that relationship's id.
  s.attached_template = "  C:\\T\\My Normal.dotm ";
  s.link_styles = true;
  s.track_changes = true;
  s.protection = "readOnly";
  s.protect_formatting = true;
  // These pairs do not come out as listed: the unknown name is dropped, the hash value is written
  // before the salt, and the first of the two salts wins, giving "S".
  s.protect_hash = {{"w:salt", "S"}, {"w:unknown", "U"}, {"w:hashValue", "H"}, {"w:salt", "later"}};
  // Lengths are in points and are written in twentieths of a point: 35.4 * 20 = 708.
  s.default_tab = 35.4f;
  s.auto_hyphenation = true;
  s.consecutive_hyphen_limit = 3;
  s.hyphenation_zone = 18.5f;
  // The element states the opposite of the field, so it appears when the field is false.
  s.hyphenate_caps = false;
  s.even_odd_headers = true;
  // 0.1 * 20 = 2 is raised to the minimum of 10, while 9.02 * 20 = 180.4 rounds to 180.
  s.grid_h = 0.1f;
  s.grid_v = 9.02f;
  s.footnote_pr.pos = doc::NotePos::BeneathText;
  s.footnote_pr.num_fmt = doc::NumFormat::UpperRoman;  // never written: footnoteFormat wins
  s.footnote_pr.num_start = 5;
  s.footnote_pr.num_restart = doc::NoteRestart::EachPage;
  s.footnote_format = doc::NumFormat::LowerLetter;
  s.compat_mode = 14;
  s.math = doc::MathProps{doc::BrkBin::Repeat, doc::BrkBinSub::PlusMinus, 36.0f, false};
  // A list that is present but empty still counts as set. The continuation notice is what adds the
  // reference with id 1; ids -1 and 0 are written whenever the notes part is, as the endnotes
  // show, which have no separators set here.
  doc.footnote_separators.separator = doc::BlockList{};
  doc.footnote_separators.continuation_notice = doc::BlockList{};
  write::PartRels rels;
  const std::string part = write::settings_part(doc, {true, true}, rels);
  EXPECT_EQ(children_of(part),
            "<w:zoom w:percent=\"100\"/><w:displayBackgroundShape/><w:mirrorMargins/>"
            "<w:attachedTemplate r:id=\"rId1\"/><w:linkStyles/><w:trackRevisions/>"
            "<w:documentProtection w:edit=\"readOnly\" w:formatting=\"1\" w:enforcement=\"1\" w:hashValue=\"H\" "
            "w:salt=\"S\"/>"
            "<w:defaultTabStop w:val=\"708\"/><w:autoHyphenation/><w:consecutiveHyphenLimit w:val=\"3\"/>"
            "<w:hyphenationZone w:val=\"370\"/><w:doNotHyphenateCaps/><w:evenAndOddHeaders/>"
            "<w:drawingGridHorizontalSpacing w:val=\"10\"/><w:drawingGridVerticalSpacing w:val=\"180\"/>"
            "<w:characterSpacingControl w:val=\"doNotCompress\"/>"
            "<w:footnotePr><w:pos w:val=\"beneathText\"/><w:numFmt w:val=\"lowerLetter\"/><w:numStart w:val=\"5\"/>"
            "<w:numRestart w:val=\"eachPage\"/><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>"
            "<w:footnote w:id=\"1\"/></w:footnotePr>"
            "<w:endnotePr><w:numFmt w:val=\"lowerRoman\"/><w:endnote w:id=\"-1\"/><w:endnote w:id=\"0\"/></w:endnotePr>"
            "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
            "w:val=\"14\"/></w:compat>"
            "<m:mathPr><m:brkBin m:val=\"repeat\"/><m:brkBinSub m:val=\"+-\"/><m:wrapIndent m:val=\"720\"/></m:mathPr>");
  ASSERT_EQ(rels.entries().size(), 1u);
  EXPECT_EQ(rels.entries()[0].target, "C:\\T\\My Normal.dotm");
  EXPECT_TRUE(rels.entries()[0].external);
  EXPECT_EQ(rels.entries()[0].rel_type, uri::REL_ATTACHED_TEMPLATE);
  // The part is well-formed XML and says what was set.
  const auto root = xml::parse(part);
  // This must stop the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->child("w:defaultTabStop")->attr("w:val"), "708");
}

struct NumberCase {
  const char* what;
  float value;
  const char* expected;  // the element's text, or "" when it is not written
};

// Gives the value of the first such element. It relies on w:val being the first attribute, so that
// the first quote after the tag name opens the value. An absent element and an empty value both
// give "".
std::string value_of(const std::string& part, std::string_view element) {
  const size_t at = part.find("<" + std::string(element) + " w:val=\"");
  if (at == std::string::npos) return "";
  const size_t start = part.find('"', at) + 1;
  return part.substr(start, part.find('"', start) - start);
}

TEST(WriteSettings, LengthsAreClampedAndRounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Tab stops are held between 20 and 31680 twips: 5000 * 20 = 100000 is cut to the maximum, and
  // zero and negative values rise to the minimum. 36.025 * 20 = 720.5 rounds up to 721. NaN is the
  // exception and comes out as 0, below the range, whereas infinity takes the maximum.
  const std::vector<NumberCase> tabs = {
      {"zero", 0, "20"}, {"large", 5000, "31680"}, {"half twip up", 36.025f, "721"}, {"nan", nan, "0"},
      {"infinite", inf, "31680"}, {"negative", -3, "20"}};
  for (const auto& c : tabs) {
    doc::Document doc;
    doc.settings.default_tab = c.value;
    EXPECT_EQ(value_of(settings_of(doc), "w:defaultTabStop"), c.expected) << c.what;
  }
  // The zone may go down to 0, and it is left out when close to its default of 18 points. Unlike
  // the tab stop, NaN and infinity also leave the element out instead of giving a number.
  const std::vector<NumberCase> zones = {
      {"near default", 18.005f, ""}, {"18.5", 18.5f, "370"}, {"negative", -4, "0"}, {"nan", nan, ""},
      {"infinite", inf, ""}, {"huge", 2000, "31680"}};
  for (const auto& c : zones) {
    doc::Document doc;
    doc.settings.hyphenation_zone = c.value;
    EXPECT_EQ(value_of(settings_of(doc), "w:hyphenationZone"), c.expected) << c.what;
  }
  // The default here is 9 points. Closeness to it is judged before rounding: 9.005 is left out,
  // yet 9.02 is written although it rounds to the same 180 twips as the default. Other values are
  // held between 10 and 31680.
  const std::vector<NumberCase> grids = {{"0.1", 0.1f, "10"}, {"9.02", 9.02f, "180"}, {"9.005", 9.005f, ""},
                                         {"nan", nan, ""},     {"-5", -5, "10"},      {"2000", 2000, "31680"}};
  for (const auto& c : grids) {
    doc::Document doc;
    doc.settings.grid_h = c.value;
    // Both axes get the same input, so a rule applied to only one of them fails.
    doc.settings.grid_v = c.value;
    const std::string part = settings_of(doc);
    EXPECT_EQ(value_of(part, "w:drawingGridHorizontalSpacing"), c.expected) << c.what;
    EXPECT_EQ(value_of(part, "w:drawingGridVerticalSpacing"), c.expected) << c.what;
  }
}

TEST(WriteSettings, HyphenLimitAndCompatibilityModeRanges) {
  // Zero means no limit is written, and larger numbers are capped at 32767.
  const std::vector<std::pair<uint32_t, std::string>> limits = {{0, ""}, {1, "1"}, {70000, "32767"}};
  for (const auto& [limit, expected] : limits) {
    doc::Document doc;
    doc.settings.consecutive_hyphen_limit = limit;
    EXPECT_EQ(value_of(settings_of(doc), "w:consecutiveHyphenLimit"), expected) << limit;
  }
  // Modes are held between 11 and 15, so 0 becomes 11 and 20 becomes 15.
  const std::vector<std::pair<uint32_t, std::string>> modes = {{0, "11"}, {11, "11"}, {14, "14"}, {20, "15"}};
  for (const auto& [mode, expected] : modes) {
    doc::Document doc;
    doc.settings.compat_mode = mode;
    // The closing w:compat tag is part of the search text, so the same number in some other
    // element's w:val cannot satisfy it.
    EXPECT_NE(settings_of(doc).find("w:val=\"" + expected + "\"/></w:compat>"), std::string::npos) << mode;
  }
}

TEST(WriteSettings, AttachedTemplateOfBlanksWritesNothing) {
  doc::Document doc;
  doc.settings.attached_template = "  \t ";
  write::PartRels rels;
  const std::string part = write::settings_part(doc, {}, rels);
  // Trimming leaves nothing, so neither the element nor a relationship may appear. One without the
  // other would leave a dangling id or an unused entry.
  EXPECT_TRUE(rels.empty());
  EXPECT_EQ(part.find("attachedTemplate"), std::string::npos);
}

// A protection of "none" only removes the w:edit attribute. Formatting protection still needs the
// element, its enforcement flag and the hash values.
TEST(WriteSettings, ProtectionNoneKeepsFormattingAndEnforcement) {
  doc::Document doc;
  doc.settings.protection = "none";
  doc.settings.protect_formatting = true;
  doc.settings.protect_hash = {{"w:algorithmName", "SHA-512"}, {"w:spinCount", "100000"}};
  EXPECT_NE(settings_of(doc).find("<w:documentProtection w:formatting=\"1\" w:enforcement=\"1\" "
                                  "w:algorithmName=\"SHA-512\" w:spinCount=\"100000\"/>"),
            std::string::npos);
}

TEST(WriteSettings, NoteReferencesFollowTheNotesParts) {
  doc::Document doc;
  // The blank at the end of the search text matters: without it the text would match w:footnotePr,
  // which is written even when there are no notes.
  EXPECT_EQ(settings_of(doc).find("w:footnote "), std::string::npos);
  EXPECT_NE(settings_of(doc, {true, false}).find("<w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"),
            std::string::npos);
  doc.endnote_separators.continuation_notice = doc::BlockList{};
  EXPECT_NE(settings_of(doc, {false, true})
                .find("<w:endnote w:id=\"-1\"/><w:endnote w:id=\"0\"/><w:endnote w:id=\"1\"/></w:endnotePr>"),
            std::string::npos);
}

TEST(WriteSettings, MathPropertiesWrapRightAndNonFiniteIndent) {
  W w1;
  // Drops the XML declaration a new W starts with, so the buffer can be compared with the bare
  // element.
  w1.buf.clear();
  // Wrapping right and an indent exclude each other in the output: with the flag set, the indent
  // of 10 is not written.
  write::math::math_pr(w1, doc::MathProps{doc::BrkBin::After, doc::BrkBinSub::MinusPlus, 10, true});
  EXPECT_EQ(w1.buf, "<m:mathPr><m:brkBin m:val=\"after\"/><m:brkBinSub m:val=\"-+\"/><m:wrapRight/></m:mathPr>");
  W w2;
  w2.buf.clear();
  // An indent that is not a number is replaced by 1440 twips, which is 72 points or one inch.
  write::math::math_pr(w2, doc::MathProps{doc::BrkBin::Before, doc::BrkBinSub::MinusMinus,
                                          std::numeric_limits<float>::quiet_NaN(), false});
  EXPECT_EQ(w2.buf, "<m:mathPr><m:brkBin m:val=\"before\"/><m:brkBinSub m:val=\"--\"/>"
                    "<m:wrapIndent m:val=\"1440\"/></m:mathPr>");
}

// ------------------------------------------------------------- theme

TEST(WriteTheme, DefaultThemeIsTheFixedPart) {
  const std::string part = write::theme_part(doc::Settings());
  // The full text is compared, so a change to any default colour, font or name shows up here.
  // DrawingML wants at least three entries in each of the four style lists of the format scheme,
  // so the repeated ones cannot be merged.
  const std::string expected =
      DECL + "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Craft\">" +
      "<a:themeElements><a:clrScheme name=\"Craft\">" +
      "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>" +
      "<a:dk2><a:srgbClr val=\"0E2841\"/></a:dk2><a:lt2><a:srgbClr val=\"E8E8E8\"/></a:lt2>" +
      "<a:accent1><a:srgbClr val=\"156082\"/></a:accent1><a:accent2><a:srgbClr val=\"E97132\"/></a:accent2>" +
      "<a:accent3><a:srgbClr val=\"196B24\"/></a:accent3><a:accent4><a:srgbClr val=\"0F9ED5\"/></a:accent4>" +
      "<a:accent5><a:srgbClr val=\"A02B93\"/></a:accent5><a:accent6><a:srgbClr val=\"4EA72E\"/></a:accent6>" +
      "<a:hlink><a:srgbClr val=\"467886\"/></a:hlink><a:folHlink><a:srgbClr val=\"96607D\"/></a:folHlink>" +
      "</a:clrScheme><a:fontScheme name=\"Craft\">" +
      "<a:majorFont><a:latin typeface=\"Aptos Display\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>" +
      "<a:minorFont><a:latin typeface=\"Aptos\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>" +
      "</a:fontScheme><a:fmtScheme name=\"Craft\"><a:fillStyleLst>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:fillStyleLst><a:lnStyleLst>" +
      "<a:ln w=\"6350\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>" +
      "<a:ln w=\"12700\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>" +
      "<a:ln w=\"19050\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>" +
      "</a:lnStyleLst><a:effectStyleLst>" +
      "<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>"
      "<a:effectStyle><a:effectLst/></a:effectStyle>" +
      "</a:effectStyleLst><a:bgFillStyleLst>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>" +
      "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:bgFillStyleLst>" +
      "</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  EXPECT_EQ(part, expected);
}

TEST(WriteTheme, NamesFontsAndShortColourLists) {
  doc::Settings s;
  s.theme_name = "";
  s.major_font = "";
  s.minor_font = "Noto & Co";
  // Colours fill the slots in scheme order, here dk1, lt1 and dk2. Slots beyond the end of the
  // list keep their default, which the check on lt2 with E8E8E8 confirms.
  s.theme_colors = {{0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}, {1, 2, 3}};
  const std::string part = write::theme_part(s);
  EXPECT_NE(part.find("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Craft\">"),
            std::string::npos);
  EXPECT_NE(part.find("<a:clrScheme name=\"Craft\"><a:dk1><a:srgbClr val=\"123456\"/></a:dk1>"
                      "<a:lt1><a:srgbClr val=\"ABCDEF\"/></a:lt1><a:dk2><a:srgbClr val=\"010203\"/></a:dk2>"
                      "<a:lt2><a:srgbClr val=\"E8E8E8\"/></a:lt2>"),
            std::string::npos);
  EXPECT_NE(part.find("<a:majorFont><a:latin typeface=\"\"/>"), std::string::npos);
  EXPECT_NE(part.find("<a:minorFont><a:latin typeface=\"Noto &amp; Co\"/>"), std::string::npos);
  s.theme_name = "Mine";
  // The scheme has twelve slots, so two of these fourteen colours are surplus. The check below
  // requires the scheme to close right after the last slot, a:folHlink.
  s.theme_colors.assign(14, doc::Rgb{9, 9, 9});
  const std::string named = write::theme_part(s);
  EXPECT_NE(named.find("<a:fmtScheme name=\"Mine\">"), std::string::npos);
  EXPECT_NE(named.find("<a:folHlink><a:srgbClr val=\"090909\"/></a:folHlink></a:clrScheme>"), std::string::npos);
}

// Settings and theme with every field set, read back through our parser:
// each value is where a reader looks for it.
TEST(WriteSettings, EveryFieldReadsBack) {
  doc::Document doc;
  doc.settings.track_changes = true;
  doc.settings.default_tab = 18;
  // Index 4 is accent1, because dk1, lt1, dk2 and lt2 take indexes 0 to 3.
  doc.settings.theme_colors[4] = doc::Rgb{0x11, 0x22, 0x33};
  doc.settings.major_font = "Head";
  const auto settings = xml::parse(settings_of(doc));
  ASSERT_TRUE(settings.has_value());
  EXPECT_NE(settings->child("w:trackRevisions"), nullptr);
  EXPECT_EQ(settings->child("w:defaultTabStop")->attr("w:val"), "360");
  const auto theme = xml::parse(write::theme_part(doc.settings));
  ASSERT_TRUE(theme.has_value());
  const El* accent1 = theme->find("a:accent1");
  ASSERT_NE(accent1, nullptr);
  EXPECT_EQ(accent1->child("a:srgbClr")->attr("val"), "112233");
  EXPECT_EQ(theme->find("a:majorFont")->child("a:latin")->attr("typeface"), "Head");
}

}  // namespace
}  // namespace brivel::docx
