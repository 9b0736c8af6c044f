// What a save writes back as it was read, though the model does not hold
// it: the font table with its embedded fonts, the web settings, the
// glossary document and the comment authors, with their relationships and
// content types; the theme while its colours and fonts are unchanged; a
// kind's default style under the file's own id. What no save writes back is
// named in the save's warnings.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/embedded_fonts.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"
#include "read_support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::docx {
namespace kept_document_parts {

// Prefix of the relationship types that are Microsoft's own rather than the standard's. The year
// and the kind are appended at each use, as in "2011/relationships/people".
const std::string MS_REL = "http://schemas.microsoft.com/office/";
// Serves both to scramble the font in scrambled_font() and as the w:fontKey in FONT_TABLE. The two
// have to agree, or embedded_fonts() could not give the original bytes back.
const std::string FONT_KEY = "{099EE91F-1B9A-4E36-803C-03CBCC6CC185}";

// Builds [Content_Types].xml from fixed defaults by extension plus one Override for each pair of
// part name and type. Names are passed without the leading slash, which is added here. A part with
// no Override takes its extension's type, so word/webSettings.xml counts as plain application/xml.
std::string content_types(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::string out = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Default Extension=\"odttf\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>"
                    "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>";
  for (const auto& [name, type] : overrides)
    out += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
  return out + "</Types>";
}

// A font file's first bytes as the embedding stores them.
std::string scrambled_font() {
  // Scrambling touches the first 32 bytes, so 64 give the tests a changed stretch and an untouched
  // one.
  std::vector<uint8_t> font(64);
  // EmbeddedFontsAreGivenBackUnscrambled recomputes this pattern, so both must change together.
  // The cast wraps at 256: byte 36 is 253, and byte 37 is 260 - 256 = 4.
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 7 + 1);
  // Unscrambling is an XOR with the key and so its own inverse: run on plain bytes, it scrambles
  // them. EXPECT is used because a failing ASSERT returns no value, which does not compile in a
  // function returning a string.
  EXPECT_TRUE(unscramble_font(font, FONT_KEY));
  // The string is a byte container here. Built from two iterators it takes the whole range, zero
  // bytes included.
  return {font.begin(), font.end()};
}

// The r:id has to match the relationship id in word/_rels/fontTable.xml.rels below. FONT_KEY must
// stay defined above this line, since globals of one source file are initialised in the order they
// are written.
const std::string FONT_TABLE = test::part(
    "w:fonts", "<w:font w:name=\"Audit Mono\"><w:embedRegular r:id=\"rIdF1\" w:fontKey=\"" + FONT_KEY +
                   "\"/></w:font>");
// One building block named "Placeholder" whose body reads "Click here". The first control of
// filled_controls() refers to it by that name, and its text is what the reader should find as that
// control's prompt.
const std::string GLOSSARY = test::part(
    "w:glossaryDocument", "<w:docParts><w:docPart><w:docPartPr><w:name w:val=\"Placeholder\"/></w:docPartPr>"
                          "<w:docPartBody><w:p><w:r><w:t>Click here</w:t></w:r></w:p></w:docPartBody></w:docPart>"
                          "</w:docParts>");
// Written out by hand with its own w15 declaration, as the root is not in the w namespace.
const std::string PEOPLE = "<w15:people xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
                           "<w15:person w15:author=\"Ann\"/></w15:people>";

// A package with parts a save keeps and two it drops: stylesWithEffects.xml and the thumbnail.
// Each relationship is given as its type, a space and its target. Targets are relative to the
// folder of the part that owns them, so "styles.xml" in the glossary's relationships means
// word/glossary/styles.xml.
std::vector<uint8_t> package() {
  return test::package_of({
      {"[Content_Types].xml",
       content_types({{"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
                      {"word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
                      {"word/glossary/document.xml",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml"},
                      {"word/people.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml"}})},
      {"_rels/.rels", test::rels({{"rId1", test::rel_od("officeDocument") + " word/document.xml"},
                                  {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                           "thumbnail docProps/thumbnail.jpeg"}})},
      {"docProps/thumbnail.jpeg", "\xFF\xD8 not really a picture"},
      {"word/document.xml", test::part("w:document", "<w:body><w:p><w:r><w:t>Body</w:t></w:r></w:p></w:body>")},
      {"word/_rels/document.xml.rels",
       test::rels({{"rId1", test::rel_od("fontTable") + " fontTable.xml"},
                   {"rId2", test::rel_od("glossaryDocument") + " glossary/document.xml"},
                   {"rId3", MS_REL + "2011/relationships/people people.xml"},
                   {"rId4", test::rel_od("webSettings") + " webSettings.xml"},
                   {"rId5", MS_REL + "2007/relationships/stylesWithEffects stylesWithEffects.xml"}})},
      {"word/fontTable.xml", FONT_TABLE},
      {"word/_rels/fontTable.xml.rels", test::rels({{"rIdF1", test::rel_od("font") + " fonts/font1.odttf"}})},
      {"word/fonts/font1.odttf", scrambled_font()},
      {"word/glossary/document.xml", GLOSSARY},
      {"word/glossary/_rels/document.xml.rels", test::rels({{"rId1", test::rel_od("styles") + " styles.xml"}})},
      {"word/glossary/styles.xml", test::part("w:styles", "")},
      {"word/people.xml", PEOPLE},
      {"word/webSettings.xml", test::part("w:webSettings", "<w:optimizeForBrowser/>")},
      {"word/stylesWithEffects.xml", test::part("w:styles", "")},
  });
}

// What one save gave: the parts as they would go into the zip, and the warnings raised while
// making them.
struct Saved {
  write::PartList parts;
  std::vector<std::string> warnings;
};

// Saves to a list of parts in memory, without zipping. The braces evaluate their items from left
// to right, so parts_of() fills the report before its warnings are copied. With the two members of
// Saved swapped, the warnings would be copied while still empty.
Saved saved(const doc::Document& doc) {
  write::WriteReport report;
  Saved out{test::parts_of(doc, Flavor::Document, &report), report.warnings};
  return out;
}

// Looks for the words anywhere inside a warning, so a test pins the phrase that matters and leaves
// the rest of the sentence free to change.
bool said(const Saved& s, std::string_view words) {
  return std::any_of(s.warnings.begin(), s.warnings.end(),
                     [&](const std::string& w) { return w.find(words) != std::string::npos; });
}

// The bytes are kept in a variable because they are used twice: read into a document that is
// saved, and opened again as a bare package to supply the originals for comparison.
TEST(KeptDocumentParts, ComeBackByteForByteWithTheirRelationshipsAndTypes) {
  const std::vector<uint8_t> bytes = package();
  auto doc = read::read(bytes);
  ASSERT_TRUE(doc);
  const Saved out = saved(*doc);
  const auto opened = Package::open(bytes);
  ASSERT_TRUE(opened);
  // Besides the parts the main document points to, the list holds two reached at second hand: the
  // font through the font table, and the glossary's styles through the glossary.
  for (const char* name : {"word/fontTable.xml", "word/fonts/font1.odttf", "word/glossary/document.xml",
                           "word/glossary/styles.xml", "word/people.xml", "word/webSettings.xml"}) {
    // Names the part in a failure message, which would otherwise look the same for each turn of
    // the loop.
    SCOPED_TRACE(name);
    ASSERT_TRUE(test::has_part(out.parts, name));
    const auto original = opened->get(name);
    ASSERT_TRUE(original);
    EXPECT_EQ(test::part_text(out.parts, name), std::string(original->begin(), original->end()));
  }
  // The main relationships are checked by type and target, not by id, so the save is free to
  // number them anew. Each search string runs from the end of the Type value into Target, which
  // ties the two to the same relationship.
  const std::string main_rels = test::part_text(out.parts, "word/_rels/document.xml.rels");
  for (const std::string& rel : {test::rel_od("fontTable") + "\" Target=\"fontTable.xml\"",
                                 test::rel_od("glossaryDocument") + "\" Target=\"glossary/document.xml\"",
                                 MS_REL + "2011/relationships/people\" Target=\"people.xml\"",
                                 test::rel_od("webSettings") + "\" Target=\"webSettings.xml\""})
    EXPECT_NE(main_rels.find(rel), std::string::npos) << rel << "\n" << main_rels;
  // Here the id itself matters. The font table goes back byte for byte and still says
  // r:id="rIdF1", so a renumbered relationship would cut it off from its font.
  EXPECT_NE(test::part_text(out.parts, "word/_rels/fontTable.xml.rels").find("Id=\"rIdF1\""), std::string::npos);
  // The kept glossary also has a part of its own to point to; without this relationship its styles
  // would be in the package with nothing leading to them.
  EXPECT_NE(test::part_text(out.parts, "word/glossary/_rels/document.xml.rels").find("styles.xml"), std::string::npos);
  const std::string types = test::part_text(out.parts, "[Content_Types].xml");
  // The package gave the font's type through the odttf default. The save is expected to state it
  // in an entry for the part itself.
  EXPECT_NE(types.find("PartName=\"/word/fonts/font1.odttf\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\""),
            std::string::npos)
      << types;
  EXPECT_NE(types.find("PartName=\"/word/glossary/document.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml\""),
            std::string::npos);
}

// The counterpart of the test above: a dropped part must be absent from the output and also named
// in a warning, so that a loss is not silent.
TEST(KeptDocumentParts, WhatIsNotWrittenBackIsNamed) {
  auto doc = read::read(package());
  ASSERT_TRUE(doc);
  const Saved out = saved(*doc);
  EXPECT_FALSE(test::has_part(out.parts, "word/stylesWithEffects.xml"));
  EXPECT_FALSE(test::has_part(out.parts, "docProps/thumbnail.jpeg"));
  // The full part name is searched for, so the user can tell which part is gone.
  EXPECT_TRUE(said(out, "left out word/stylesWithEffects.xml")) << ::testing::PrintToString(out.warnings);
  EXPECT_TRUE(said(out, "left out docProps/thumbnail.jpeg")) << ::testing::PrintToString(out.warnings);
  // Parts that come back are not named.
  EXPECT_FALSE(said(out, "fontTable")) << ::testing::PrintToString(out.warnings);
  EXPECT_FALSE(said(out, "people")) << ::testing::PrintToString(out.warnings);
}

// A body of two filled controls, the first naming the glossary's block;
// with or without that glossary, and with or without a part kept as read.
std::vector<uint8_t> filled_controls(bool with_glossary, bool with_web_settings = false) {
  // The first control names a building block, which has to carry the same name as the one in
  // GLOSSARY; the second names none. Neither has w:showingPlcHdr, so "Ann" and "Bo" count as
  // content the user filled in, and the prompt has to come from somewhere else.
  const std::string sdt = "<w:sdt><w:sdtPr><w:tag w:val=\"named\"/><w:placeholder><w:docPart w:val=\"Placeholder\"/>"
                          "</w:placeholder></w:sdtPr><w:sdtContent><w:r><w:t>Ann</w:t></w:r></w:sdtContent></w:sdt>"
                          "<w:sdt><w:sdtPr><w:tag w:val=\"plain\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>Bo</w:t>"
                          "</w:r></w:sdtContent></w:sdt>";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", test::rels({{"rId1", test::rel_od("officeDocument") + " word/document.xml"}})},
      {"word/document.xml", test::part("w:document", "<w:body><w:p>" + sdt + "</w:p></w:body>")},
  };
  // The glossary wins when both flags are set. Each branch adds the main part's relationships as a
  // part of its own, so running both would put the same part name into the package twice.
  if (with_glossary) {
    parts.emplace_back("word/_rels/document.xml.rels",
                       test::rels({{"rId2", test::rel_od("glossaryDocument") + " glossary/document.xml"}}));
    parts.emplace_back("word/glossary/document.xml", GLOSSARY);
  } else if (with_web_settings) {
    parts.emplace_back("word/_rels/document.xml.rels",
                       test::rels({{"rId4", test::rel_od("webSettings") + " webSettings.xml"}}));
    parts.emplace_back("word/webSettings.xml", test::part("w:webSettings", "<w:optimizeForBrowser/>"));
  }
  return test::package_of(parts);
}

// Gives the first control in the body with this tag, ready to be changed, or null when there is
// none. The ranges serve to find the control, and its start position is then used to fetch it for
// editing. The tests look it up anew for each use instead of holding on to the pointer.
doc::ContentControl* control_tagged(doc::Document& d, std::string_view tag) {
  for (const doc::ControlRange& r : d.control_ranges(doc::StoryRef::body())) {
    if (r.control.tag == tag) return d.control_mut(r.start);
  }
  return nullptr;
}

// A filled control keeps its prompt in the building block it names: read
// from there, written there, and said when the file's own glossary, which
// goes back as read, cannot hold a new one.
TEST(KeptDocumentParts, FilledControlsKeepTheirPlaceholdersInTheGlossary) {
  {
    // First case: the file has a glossary of its own, and it is kept as read.
    auto doc = read::read(filled_controls(true));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(control_tagged(*doc, "named") && control_tagged(*doc, "plain"));
    // "Click here" stands only in the glossary's block, so finding it here proves the name was
    // followed.
    EXPECT_EQ(control_tagged(*doc, "named")->placeholder_text, "Click here");
    // A control that names no block gets the stock prompt of its kind.
    EXPECT_EQ(control_tagged(*doc, "plain")->placeholder_text, "Type here.");
    // The stock prompt is not worth a warning although no block holds it: nothing of the user's is
    // lost, and reading the file again gives the same text.
    EXPECT_FALSE(said(saved(*doc), "placeholder")) << ::testing::PrintToString(saved(*doc).warnings);
    // Now the prompt is the user's own and would need a new block, which the kept glossary cannot
    // take in.
    control_tagged(*doc, "plain")->placeholder_text = "Your words";
    const Saved out = saved(*doc);
    // The glossary is still the original to the byte, and the warning counts one control: the
    // "named" one keeps its prompt in the block that is already there.
    EXPECT_EQ(test::part_text(out.parts, "word/glossary/document.xml"), GLOSSARY);
    EXPECT_TRUE(said(out, "left out the placeholder text of 1 content control")) << ::testing::PrintToString(out.warnings);
  }
  // Without a glossary of the file's own, one is written for the controls'
  // own prompts, and read back.
  auto doc = read::read(filled_controls(false));
  ASSERT_TRUE(doc);
  // The angle brackets test the escaping on the way out and its reversal on the way in.
  control_tagged(*doc, "plain")->placeholder_text = "Your <words>";
  const Saved out = saved(*doc);
  // This time there is room for the prompts, so nothing is left out and no warning is due.
  EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);
  const std::string glossary = test::part_text(out.parts, "word/glossary/document.xml");
  EXPECT_NE(glossary.find("<w:t xml:space=\"preserve\">Your &lt;words&gt;</w:t>"), std::string::npos) << glossary;
  // The control the file named keeps its name; its block, which the file
  // lacked, holds its kind's prompt.
  EXPECT_NE(glossary.find("<w:name w:val=\"Placeholder\"/>"), std::string::npos) << glossary;
  const std::string main_rels = test::part_text(out.parts, "word/_rels/document.xml.rels");
  EXPECT_NE(main_rels.find(test::rel_od("glossaryDocument") + "\" Target=\"glossary/document.xml\""), std::string::npos);
  // Zipping the parts and reading them again shows that the glossary made here can be followed by
  // the reader as well, not just that its text looks right.
  const auto zipped = package::zip_entries(out.parts);
  ASSERT_TRUE(zipped);
  auto back = read::read(*zipped);
  ASSERT_TRUE(back);
  ASSERT_TRUE(control_tagged(*back, "plain"));
  EXPECT_EQ(control_tagged(*back, "plain")->placeholder_text, "Your <words>");
  // The file had no block called "Placeholder", so this prompt is the stock one, not the "Click
  // here" of the first case.
  EXPECT_EQ(control_tagged(*back, "named")->placeholder_text, "Type here.");
}

// The glossary made for the controls' own prompts comes back as read at
// the next save, among the parts kept as read: made, it is listed where
// that copy will be, so saving the file again changes nothing.
TEST(KeptDocumentParts, AMadeGlossaryComesBackWhereItWasListed) {
  // A kept part beside the glossary brings the order into play: the made glossary must take the
  // place among the kept parts that it will have once it is kept itself.
  for (const bool web_settings : {false, true}) {
    SCOPED_TRACE(web_settings ? "with a kept part" : "alone");
    auto doc = read::read(filled_controls(false, web_settings));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(control_tagged(*doc, "plain"));
    control_tagged(*doc, "plain")->placeholder_text = "Your words";
    // In this first save the glossary is made from the prompts. In the second one below, the same
    // glossary has been read from the file and is copied.
    const Saved first = saved(*doc);
    const auto zipped = package::zip_entries(first.parts);
    ASSERT_TRUE(zipped);
    auto back = read::read(*zipped);
    ASSERT_TRUE(back);
    const Saved second = saved(*back);
    // Equal part names rule out a second glossary being made beside the copied one. The texts
    // compared below then show that listing, relationships and content are unchanged too.
    EXPECT_EQ(test::names_of(second.parts), test::names_of(first.parts));
    for (const char* name : {"[Content_Types].xml", "word/_rels/document.xml.rels", "word/glossary/document.xml"})
      EXPECT_EQ(test::part_text(second.parts, name), test::part_text(first.parts, name)) << name;
  }
}

TEST(KeptDocumentParts, EmbeddedFontsAreGivenBackUnscrambled) {
  auto doc = read::read(package());
  ASSERT_TRUE(doc);
  std::vector<std::string> warnings;
  const std::vector<EmbeddedFont> fonts = embedded_fonts(*doc, warnings);
  // Problems with single fonts would be reported through this list, so it has to stay empty for a
  // good package.
  EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  // ASSERT, because the lines below index into the list.
  ASSERT_EQ(fonts.size(), 1u);
  // The family comes from the font table's entry, and the part from following that entry's
  // relationship.
  EXPECT_EQ(fonts[0].family, "Audit Mono");
  EXPECT_EQ(fonts[0].part, "word/fonts/font1.odttf");
  ASSERT_EQ(fonts[0].bytes.size(), 64u);
  // Runs over all 64 bytes, so it also catches bytes after the 32nd being altered.
  for (size_t i = 0; i < fonts[0].bytes.size(); ++i) EXPECT_EQ(fonts[0].bytes[i], static_cast<uint8_t>(i * 7 + 1)) << i;
}

TEST(KeptDocumentParts, FontKeyIsTheGuidBytesFromTheLast) {
  // Key bytes: the GUID's hexadecimal pairs from the last (85) to the first (09).
  std::vector<uint8_t> font(40, 0);
  // XOR with zero leaves the key itself, so a font of zeros shows the key bytes in the order they
  // are applied.
  ASSERT_TRUE(unscramble_font(font, FONT_KEY));
  const uint8_t expected[16] = {0x85, 0xC1, 0x6C, 0xCC, 0xCB, 0x03, 0x3C, 0x80,
                                0x36, 0x4E, 0x9A, 0x1B, 0x1F, 0xE9, 0x9E, 0x09};
  // The 16 key bytes are used twice over: font[16] is 0x85 again, like font[0].
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(font[i], expected[i % 16]) << i;
  for (size_t i = 32; i < 40; ++i) EXPECT_EQ(font[i], 0) << "only the first 32 bytes are scrambled";
  // Braces are optional; a key that is not a GUID, or a font shorter than
  // 32 bytes, changes nothing.
  std::vector<uint8_t> same(32, 0);
  EXPECT_TRUE(unscramble_font(same, "099EE91F-1B9A-4E36-803C-03CBCC6CC185"));
  EXPECT_EQ(same[0], 0x85);
  std::vector<uint8_t> untouched(32, 0);
  // The first key lacks its last group. The second has the right shape but ends in Z, which is no
  // hexadecimal digit.
  EXPECT_FALSE(unscramble_font(untouched, "{099EE91F-1B9A-4E36-803C}"));
  EXPECT_FALSE(unscramble_font(untouched, "{099EE91F-1B9A-4E36-803C-03CBCC6CC18Z}"));
  // One byte below the least length of 32.
  std::vector<uint8_t> short_font(31, 0);
  EXPECT_FALSE(unscramble_font(short_font, FONT_KEY));
  // The same buffer went through both refused keys, so this one check covers both: a key is judged
  // before any byte is changed.
  EXPECT_EQ(untouched, std::vector<uint8_t>(32, 0));
  EXPECT_EQ(short_font, std::vector<uint8_t>(31, 0));
}

// Holds more than colours and two fonts: a typeface for one script and an effect scheme. These
// show whether the theme was copied or built again from the settings.
const std::string THEME = test::part(
    "a:theme name=\"Mine\"",
    "<a:themeElements><a:clrScheme name=\"c\"><a:dk1><a:srgbClr val=\"111111\"/></a:dk1></a:clrScheme>"
    "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Cambria\"/><a:font script=\"Jpan\" "
    "typeface=\"MS Mincho\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"e\"><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>"
    "</a:fmtScheme></a:themeElements>");

TEST(KeptTheme, WrittenAsReadUntilItsSettingsChange) {
  const auto bytes = test::word_package({{"rId1", test::rel_od("theme") + " theme/theme1.xml"}},
                                        {{"word/theme/theme1.xml", THEME}});
  auto doc = read::read(bytes);
  ASSERT_TRUE(doc);
  // Nothing was touched, so the theme must come back to the byte and no warning may mention it.
  const Saved same = saved(*doc);
  EXPECT_EQ(test::part_text(same.parts, "word/theme/theme1.xml"), THEME);
  EXPECT_FALSE(said(same, "theme"));

  // One changed font is enough to stop the copy, since the old markup would still name Calibri.
  doc->settings.minor_font = "Georgia";
  const Saved changed = saved(*doc);
  const std::string theme = test::part_text(changed.parts, "word/theme/theme1.xml");
  // The new typeface has to be in the file, and the warning has to say that the theme was written
  // from the settings.
  EXPECT_NE(theme.find("typeface=\"Georgia\""), std::string::npos);
  EXPECT_TRUE(said(changed, "theme is written from its changed colours and fonts"))
      << ::testing::PrintToString(changed.warnings);
}

TEST(KeptStyles, DefaultTableStyleOfItsOwnIdAndAHeadingZeroName) {
  // Two cases in one sheet. The default table style has the id "Table" where Word's own is
  // "TableNormal", and "Heading 0" looks like a built-in heading though those run from 1 to 9.
  const std::string styles = test::part(
      "w:styles",
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading0\"><w:name w:val=\"Heading 0\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/></w:style>"
      "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Table\"><w:name w:val=\"Table\"/></w:style>");
  const auto bytes =
      test::word_package({{"rId1", test::rel_od("styles") + " styles.xml"}}, {{"word/styles.xml", styles}});
  auto doc = read::read(bytes);
  ASSERT_TRUE(doc);
  const doc::Style* zero = doc->styles->find("Heading0");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->name, "Heading 0");
  const std::string out = test::part_text(test::parts_of(*doc), "word/styles.xml");
  // The attributes are in the writer's order, with the id before w:default, unlike in the input
  // above. The style must keep both its own id and its role as the default.
  EXPECT_NE(out.find("<w:style w:type=\"table\" w:styleId=\"Table\" w:default=\"1\""), std::string::npos) << out;
  // A stock TableNormal marked as default would give the table kind two defaults.
  EXPECT_EQ(out.find("w:styleId=\"TableNormal\" w:default=\"1\""), std::string::npos) << out;
  // Both names keep their case: capital H for the file's own style, small h for the built-in one.
  EXPECT_NE(out.find("<w:name w:val=\"Heading 0\"/>"), std::string::npos) << out;
  EXPECT_NE(out.find("<w:name w:val=\"heading 1\"/>"), std::string::npos) << out;
}

}  // namespace kept_document_parts
}  // namespace brivel::docx
