// What a save makes of the package it was read from: picture parts keep
// their names from save to save and a picture used several times is one
// part; every written part carries the type its relationship or name
// implies, whatever the content-types part said; a part or relationships
// part that is missing or misnamed is said; and kept markup that is not
// well-formed is never written back.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/write/write.h"
#include "docx/xml/well_formed.h"
#include "read_support.h"
#include "support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace brivel::docx::package_saves {
namespace {

using test::part;
using test::rel_od;
using test::rels;

using Parts = std::vector<std::pair<std::string, std::string>>;

// Both prefixes end in a dot, so a type is made by appending its tail: WML + "styles+xml" gives
// application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml. WML is built from CT,
// and WORD_TYPES further down from both. Constants at namespace scope in one source file are
// initialised in the order they are defined, so these two must stay above their users.
const std::string CT = "application/vnd.openxmlformats-officedocument.";
const std::string WML = CT + "wordprocessingml.";

// A 1 × 1 PNG.
const std::string PNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00"
    "\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\x21\x27\x07\x00\x02\xb6\x01\x05\x34\xa6\x75\xaa\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// Builds a content-types part from fixed defaults for rels, xml and png followed by one override
// per pair. A part without an override therefore falls back to its extension, so
// customXml/item1.xml is application/xml with nothing said about it. The defaults must come before
// the overrides: tests cut the text at the first "<Override" to get a truncated part that still
// holds the defaults but lacks its closing tag.
std::string content_types(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>";
  // Part names are passed as the ZIP entries spell them, and the slash a PartName must start with
  // is added here: word/document.xml becomes /word/document.xml. Nothing is escaped, so names and
  // types must hold no XML special characters.
  for (const auto& [name, type] : overrides) out += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
  return out + "</Types>";
}

// An inline picture of the relationship `id`, with what the model does not
// hold (its locks, its outline) so that its markup is kept.
std::string drawing(const std::string& id, int n) {
  // The number goes into both id attributes and the picture's name, so several drawings of one
  // relationship still differ in their own ids. The drawing's ids and the relationship id are
  // unrelated: drawing("rId9", 2) is picture 2 showing whatever rId9 points at.
  const std::string num = std::to_string(n);
  // The fragment declares wp and pic itself but uses w, a and r undeclared, so it must sit inside
  // a part whose root declares those. The extent and the shape's own size agree: 127000 EMU at
  // 12700 to the point is 10 pt each way.
  return "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<wp:extent cx=\"127000\" cy=\"127000\"/><wp:docPr id=\"" + num + "\" name=\"Picture " + num +
         "\" descr=\"dot\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"" + num + "\" name=\"dot.png\"/><pic:cNvPicPr><a:picLocks noChangeArrowheads=\"1\" "
         "noChangeAspect=\"1\"/></pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
         id + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr bwMode=\"auto\"><a:xfrm><a:off x=\"0\" y=\"0\"/>"
         "<a:ext cx=\"127000\" cy=\"127000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln w=\"9525\"><a:noFill/>"
         "<a:headEnd/><a:tailEnd/></a:ln></pic:spPr>"
         "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// A document showing one picture, named as an earlier save of ours names
// it, `uses` times.
std::vector<uint8_t> picture_package(int uses) {
  // The word "Pictures" is what the LibreOffice test looks for in the converted text of this
  // package, so changing it here means changing it there.
  std::string body = "<w:body><w:p><w:r><w:t>Pictures</w:t></w:r>";
  // Each use has its own drawing number but the same relationship: with uses = 4 the body holds
  // drawings 1 to 4, all embedding rId21, and the package still carries a single image part.
  for (int i = 1; i <= uses; ++i) body += drawing("rId21", i);
  body += "</w:p></w:body>";
  return test::package_of({
      {"[Content_Types].xml", content_types({{"word/document.xml", WML + "document.main+xml"}})},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", body)},
      {"word/_rels/document.xml.rels", rels({{"rId21", rel_od("image") + " media/rId21.png"}})},
      {"word/media/rId21.png", PNG},
  });
}

// Reads the package and writes it back as a document, the round trip the tests are built on. The
// report collects what the read says; the write is given none. A failure is recorded with EXPECT
// and yields empty bytes, because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
std::vector<uint8_t> saved(const std::vector<uint8_t>& input, ReadReport* report = nullptr) {
  auto document = read_with_password(input, std::nullopt, report);
  // The streamed message is evaluated only when the expectation fails, so error() is not called on
  // a document that was read.
  EXPECT_TRUE(document) << document.error().to_string();
  if (!document) return {};
  auto bytes = write::write_as(*document, Flavor::Document);
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// Lists part names in the order the opened package holds them, so comparing two lists compares the
// order too. A package that does not open gives an empty list, and two such lists would be equal;
// the recorded failure is what keeps that from passing unnoticed.
std::vector<std::string> names_of(const std::vector<uint8_t>& package) {
  std::vector<std::string> names;
  const auto opened = Package::open(package);
  EXPECT_TRUE(opened);
  if (opened)
    for (const auto& [name, bytes] : opened->parts) names.push_back(name);
  return names;
}

std::vector<std::string> media_of(const std::vector<uint8_t>& package) {
  std::vector<std::string> names = names_of(package);
  // Erases whatever is not under word/media/, leaving the picture parts in their original order.
  std::erase_if(names, [](const std::string& n) { return !n.starts_with("word/media/"); });
  return names;
}

// Returns an empty string both for a part that is not there and for a package that does not open,
// and records no failure for either. Its callers check that the package opens by other means,
// through names_of, media_of or an ASSERT of their own.
std::string text_part(const std::vector<uint8_t>& package, std::string_view name) {
  const auto opened = Package::open(package);
  if (!opened) return {};
  const auto bytes = opened->get(name);
  return bytes ? test::text_of(*bytes) : std::string();
}

// The content type the written package gives a part.
std::string type_in(const std::vector<uint8_t>& package, const std::string& name) {
  // The two fallback strings are no content types, so comparing the result with an expected type
  // fails and the message tells which happened: the bytes did not open, or the part has no type at
  // all.
  const auto opened = Package::open(package);
  if (!opened) return "not a package";
  const ContentTypes types = ContentTypes::read(*opened);
  const auto type = types.of(name);
  return type ? std::string(*type) : std::string("none");
}

// ------------------------------------------------------- picture names

TEST(PackageSaves, PictureNamesStayFromSaveToSave) {
  // One use covers the plain case and four the shared one, where writing a part per use would show
  // up as extra names under word/media/.
  for (const int uses : {1, 4}) {
    SCOPED_TRACE(std::to_string(uses) + " uses");
    std::vector<uint8_t> package = picture_package(uses);
    // Each save reads the output of the one before, so a name that changed or grew a little with
    // every save is caught at the round where it first moves. The expected list has one element,
    // which also rules out a second copy of the picture.
    for (int round = 1; round <= 4; ++round) {
      package = saved(package);
      EXPECT_EQ(media_of(package), std::vector<std::string>{"word/media/rId21.png"}) << "save " << round;
    }
    // Every use still shows the picture.
    const std::string main = text_part(package, "word/document.xml");
    size_t blips = 0;
    // Counts opening tags by searching again from one character past the last hit. The space after
    // the name keeps longer element names that begin the same way out of the count.
    for (size_t at = main.find("<a:blip "); at != std::string::npos; at = main.find("<a:blip ", at + 1)) ++blips;
    EXPECT_EQ(blips, static_cast<size_t>(uses));
  }
}

// A package with the parts Word files carry beside the story parts.
Parts word_file_parts() {
  // The list leaves [Content_Types].xml out on purpose: callers put their own at the front, or
  // none. Two parts can be reached only through a second step: glossary/styles.xml by the
  // glossary's relationships and itemProps1.xml by those of item1.xml. Targets are relative to the
  // folder of the source part, so ../customXml/item1.xml seen from word/ is customXml/item1.xml.
  // The body shows rId9 twice, for the check that a shared picture stays one part.
  return {
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r><w:t>Body text</w:t></w:r></w:p>"
                                               "<w:p>" + drawing("rId9", 1) + drawing("rId9", 2) + "</w:p></w:body>")},
      {"word/_rels/document.xml.rels",
       rels({{"rId1", rel_od("fontTable") + " fontTable.xml"},
             {"rId2", rel_od("webSettings") + " webSettings.xml"},
             {"rId3", rel_od("glossaryDocument") + " glossary/document.xml"},
             {"rId4", rel_od("customXml") + " ../customXml/item1.xml"},
             {"rId9", rel_od("image") + " media/image9.png"}})},
      {"word/fontTable.xml", part("w:fonts", R"(<w:font w:name="Calibri"><w:charset w:val="00"/></w:font>)")},
      {"word/webSettings.xml", part("w:webSettings", "<w:optimizeForBrowser/>")},
      {"word/glossary/document.xml", part("w:glossaryDocument", "<w:docParts/>")},
      {"word/glossary/_rels/document.xml.rels", rels({{"rId1", rel_od("styles") + " styles.xml"}})},
      {"word/glossary/styles.xml", part("w:styles", "")},
      {"word/media/image9.png", PNG},
      {"customXml/item1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data xmlns=\"urn:example\"/>"},
      {"customXml/_rels/item1.xml.rels", rels({{"rId1", rel_od("customXmlProps") + " itemProps1.xml"}})},
      {"customXml/itemProps1.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<ds:datastoreItem ds:itemID=\"{6E0C1D7A-3F3B-4F7C-"
       "9A57-0A1B2C3D4E5F}\" xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"/>"},
  };
}

// The types Word gives those parts.
const std::map<std::string, std::string> WORD_TYPES = {
    {"word/fontTable.xml", WML + "fontTable+xml"},
    {"word/webSettings.xml", WML + "webSettings+xml"},
    {"word/glossary/document.xml", WML + "document.glossary+xml"},
    {"word/glossary/styles.xml", WML + "styles+xml"},
    {"customXml/itemProps1.xml", CT + "customXmlProperties+xml"},
    {"customXml/item1.xml", "application/xml"},
    {"word/media/image9.png", "image/png"},
};

// The complete content-types part for word_file_parts, derived from WORD_TYPES so that the input
// and the expected types cannot drift apart.
std::string whole_content_types() {
  std::vector<std::pair<std::string, std::string>> overrides = {{"word/document.xml", WML + "document.main+xml"}};
  // The picture and item1.xml are passed over because the png and xml defaults already give them
  // the types in the table. Of its seven entries five become overrides, six with the main
  // document.
  for (const auto& [name, type] : WORD_TYPES)
    if (!name.ends_with(".png") && name != "customXml/item1.xml") overrides.emplace_back(name, type);
  return content_types(overrides);
}

// No value and an empty string are different inputs here: std::nullopt leaves the part out of the
// package, while "" writes a part with no content. The tests expect a different warning for each.
std::vector<uint8_t> word_file(const std::optional<std::string>& types) {
  Parts parts = word_file_parts();
  // Inserted at the beginning so that the content types are the first entry, ahead of the root
  // relationships.
  if (types) parts.emplace(parts.begin(), "[Content_Types].xml", *types);
  return test::package_of(parts);
}

// Compares a first save with a second, not with the input: the first may add or rename parts, as
// it must when the input has no content types, but saving its result again has to give the same
// names, types and main relationships.
TEST(PackageSaves, ADocxConvertedAgainHasTheSameParts) {
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
      {"one picture", picture_package(1)},
      {"one picture four times", picture_package(4)},
      {"a Word file's parts", word_file(whole_content_types())},
      {"no content types", word_file(std::nullopt)},
  };
  for (const auto& [label, input] : inputs) {
    SCOPED_TRACE(label);
    // Declarators are initialised from left to right, so once is complete when twice is made from
    // it.
    const std::vector<uint8_t> once = saved(input), twice = saved(once);
    EXPECT_EQ(names_of(once), names_of(twice));
    EXPECT_EQ(text_part(once, "[Content_Types].xml"), text_part(twice, "[Content_Types].xml"));
    EXPECT_EQ(text_part(once, "word/_rels/document.xml.rels"), text_part(twice, "word/_rels/document.xml.rels"));
  }
  // The picture shown twice is one part.
  EXPECT_EQ(media_of(saved(word_file(whole_content_types()))), std::vector<std::string>{"word/media/image9.png"});
}

// Every part of two packages that differs, by name.
std::vector<std::string> differing_parts(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<std::string> out;
  const auto pa = Package::open(a), pb = Package::open(b);
  // Returns a non-empty list when either side does not open, so that a caller expecting no
  // differences fails instead of seeing two unreadable packages as equal.
  if (!pa || !pb) return {"not a package"};
  // The first pass finds parts of a that b lacks or holds with other content; the second adds
  // those that only b has. A name common to both is looked at in the first pass alone, so it is
  // never listed twice.
  for (const auto& [name, bytes] : pa->parts) {
    const auto other = pb->get(name);
    if (!other || test::text_of(*other) != test::text_of(bytes.span())) out.push_back(name);
  }
  for (const auto& [name, bytes] : pb->parts)
    if (!pa->get(name)) out.push_back(name);
  return out;
}

TEST(PackageSaves, TheFirstSaveIsTheStableOne) {
  // A footer's text box without a fill of its own, and a picture that only
  // VML describes.
  const std::string footer_box =
      "<w:p><w:r><w:drawing><wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "distT=\"0\" distB=\"0\" distL=\"63500\" distR=\"63500\" simplePos=\"0\" relativeHeight=\"251658240\" "
      "behindDoc=\"1\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
      "<wp:positionH relativeFrom=\"page\"><wp:posOffset>3828415</wp:posOffset></wp:positionH><wp:positionV "
      "relativeFrom=\"page\"><wp:posOffset>9059545</wp:posOffset></wp:positionV><wp:extent cx=\"118745\" cy=\"76200\"/>"
      "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"1\" name=\"\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp "
      "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:cNvSpPr txBox=\"1\"/><wps:spPr>"
      "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"118745\" cy=\"76200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
      "</a:prstGeom></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>-2</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
      "<wps:bodyPr lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"t\"><a:noAutofit/></wps:bodyPr></wps:wsp>"
      "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
  const std::string vml_picture =
      "<w:r><w:pict><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" id=\"shape_0\" stroked=\"f\" "
      "style=\"position:absolute;margin-left:164.15pt;margin-top:19.8pt;width:126.25pt;height:187.35pt\">"
      "<v:imagedata r:id=\"rId2\"/></v:rect></w:pict></w:r>";
  // Both relationships belong to the main document: rId1 leads to the footer and rId2 to the image
  // that the VML rectangle refers to. The footer needs no relationships part, as its text box
  // refers to nothing outside itself.
  const std::vector<uint8_t> input = test::package_of({
      {"[Content_Types].xml", content_types({{"word/document.xml", WML + "document.main+xml"}})},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r><w:t>Body text</w:t></w:r>" + vml_picture +
                                               "</w:p><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId1\"/>"
                                               "</w:sectPr></w:body>")},
      {"word/_rels/document.xml.rels",
       rels({{"rId1", rel_od("footer") + " footer1.xml"}, {"rId2", rel_od("image") + " media/image4.png"}})},
      {"word/footer1.xml", part("w:ftr", footer_box)},
      {"word/media/image4.png", PNG},
  });
  // Only saves are compared with each other, so the first may still normalise what it read. The
  // second comparison catches a change that does not appear until the output of a second save is
  // read again.
  const std::vector<uint8_t> once = saved(input), twice = saved(once), thrice = saved(twice);
  EXPECT_EQ(differing_parts(once, twice), std::vector<std::string>{});
  EXPECT_EQ(differing_parts(twice, thrice), std::vector<std::string>{});
}

// ------------------------------------------------------- content types

TEST(PackageSaves, EveryKeptPartTakesTheTypeItsRelationshipImplies) {
  const std::string whole = whole_content_types();
  // The types member goes straight to word_file, so no value means no such part. An empty said has
  // a meaning of its own: then no warning of the read may mention the content types at all.
  struct Case {
    std::string label;
    std::optional<std::string> types;
    std::string said;  // a warning that must be among those of the read
  };
  // The cut case ends just before the first override, so it has the declaration, the opening tag
  // and the defaults but no closing tag. The last case is well-formed and so raises no warning,
  // yet its binary types must not survive the save; item1.xml has no override there and takes the
  // xml default.
  const std::vector<Case> cases = {
      {"whole", whole, ""},
      {"absent", std::nullopt,
       "docx: [Content_Types].xml is missing: the parts kept for the save take the types their relationships and "
       "names imply"},
      {"empty", "", "docx: [Content_Types].xml is malformed XML"},
      {"cut", whole.substr(0, whole.find("<Override")), "docx: [Content_Types].xml is malformed XML"},
      // What a save with the types lost wrote: a binary type for each part.
      {"every part a binary",
       content_types({{"word/document.xml", WML + "document.main+xml"},
                      {"word/fontTable.xml", "application/octet-stream"},
                      {"word/webSettings.xml", "application/octet-stream"},
                      {"word/glossary/document.xml", "application/octet-stream"},
                      {"word/glossary/styles.xml", "application/octet-stream"},
                      {"customXml/itemProps1.xml", "application/octet-stream"}}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ReadReport report;
    const std::vector<uint8_t> out = saved(word_file(c.types), &report);
    // The same table is expected in each case, whatever state the input's content types were in: a
    // relationship or an extension is enough to arrive at the type.
    for (const auto& [name, type] : WORD_TYPES) EXPECT_EQ(type_in(out, name), type) << name;
    if (c.said.empty()) {
      for (const std::string& w : report.warnings) EXPECT_EQ(w.find("Content_Types"), std::string::npos) << w;
    } else {
      // Matches the start of a warning, which leaves room for detail after it, such as the reason
      // a part is malformed.
      EXPECT_TRUE(std::any_of(report.warnings.begin(), report.warnings.end(),
                              [&](const std::string& w) { return w.starts_with(c.said); }))
          << ::testing::PrintToString(report.warnings);
    }
  }
}

// ------------------------------------------------- missing or misnamed

std::vector<std::string> warnings_of(const Parts& parts) {
  // Built by hand: our ZIP writer refuses the misnamed entries.
  test::RawZip zip;
  // Entries are written in the order of the list, and a warning about a skipped entry quotes its
  // position, so the order of the parts is part of what the tests check.
  for (const auto& [name, text] : parts) zip.stored(name, text);
  ReadReport report;
  auto document = read_with_password(zip.build(), std::nullopt, &report);
  // A missing or misnamed part is a warning and not an error, so the read has to succeed for all
  // the packages passed in.
  EXPECT_TRUE(document);
  return report.warnings;
}

// The link's rId1 is looked up in the footnotes part's own relationships, not in the main
// document's, where rId1 is the styles part. Without word/_rels/footnotes.xml.rels the link has no
// target.
const std::string FOOTNOTES = part(
    "w:footnotes",
    "<w:footnote w:id=\"1\"><w:p><w:r><w:t xml:space=\"preserve\">See </w:t></w:r><w:hyperlink r:id=\"rId1\">"
    "<w:r><w:t>the site</w:t></w:r></w:hyperlink></w:p></w:footnote>");
// Two kinds of reference meet here: the note is found by its w:id of 1 inside the footnotes part,
// the header by rId5 in the document's relationships. Both must match the constants and the
// package below.
const std::string BODY_WITH_NOTE = part(
    "w:document", "<w:body><w:p><w:r><w:t>Noted</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
                  "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\"/></w:sectPr></w:body>");
const std::string HEADER = part("w:hdr", "<w:p>" + drawing("rId1", 7) + "</w:p>");

// A complete package that the cases below damage one part at a time. The id rId1 occurs in three
// relationships parts with three meanings: styles for the document, the link for the footnotes and
// the picture for the header. The order counts as well: styles.xml is the fifth entry, which a
// count from zero makes entry 4, the number one of the expected warnings quotes.
Parts note_and_header_parts() {
  return {
      {"[Content_Types].xml", content_types({{"word/document.xml", WML + "document.main+xml"}})},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", BODY_WITH_NOTE},
      {"word/_rels/document.xml.rels",
       rels({{"rId1", rel_od("styles") + " styles.xml"},
             {"rId2", rel_od("numbering") + " numbering.xml"},
             {"rId3", rel_od("footnotes") + " footnotes.xml"},
             {"rId5", rel_od("header") + " header1.xml"}})},
      {"word/styles.xml", part("w:styles", "<w:style w:type=\"paragraph\" w:styleId=\"Kept\"><w:name w:val=\"Kept\"/></w:style>")},
      {"word/numbering.xml", part("w:numbering", "")},
      {"word/footnotes.xml", FOOTNOTES},
      {"word/_rels/footnotes.xml.rels",
       rels({{"rId1", rel_od("hyperlink") + " https://example.org/"}}, {"rId1"})},
      {"word/header1.xml", HEADER},
      {"word/_rels/header1.xml.rels", rels({{"rId1", rel_od("image") + " media/image1.png"}})},
      {"word/media/image1.png", PNG},
  };
}

// The parts with one renamed (an empty new name: left out) or replaced.
Parts changed(const std::string& name, const std::string& new_name, std::optional<std::string> text = std::nullopt) {
  // Starts from a fresh copy each time, so cases do not affect each other. A name that is not in
  // the list leaves the package whole.
  Parts parts = note_and_header_parts();
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    if (it->first != name) continue;
    // The text is replaced before the name is touched, so passing the old name again together with
    // a text changes the content alone; the case with cut footnotes does this.
    if (text) it->second = *text;
    if (new_name.empty()) parts.erase(it);
    else it->first = new_name;
    // Leaving the loop is required after an erase, which invalidates the iterator that the loop
    // would go on to increment.
    break;
  }
  return parts;
}

TEST(PackageSaves, AMissingOrMisnamedPartIsSaid) {
  struct Case {
    std::string label;
    Parts parts;
    std::string said;
  };
  // The seven characters kept from the match are r:id="r, so the part ends in the middle of a
  // quoted value, with the hyperlink tag and all its parents still open.
  const std::string cut_in_attribute = FOOTNOTES.substr(0, FOOTNOTES.find("r:id=\"rId1\"") + 7);
  // The misnamed entries differ from the real names in different ways: a dropped letter, a changed
  // letter, a suffix, a doubled slash. Where the expected text ends in a parenthesis, the entry
  // that resembles the missing name must be quoted too. The package with word//styles.xml appears
  // twice because it has to raise two warnings, one for the missing part and one for the skipped
  // entry.
  const std::vector<Case> cases = {
      {"footnotes' relationships absent", changed("word/_rels/footnotes.xml.rels", ""),
       "docx: word/_rels/footnotes.xml.rels is missing: the links, pictures and other parts word/footnotes.xml refers "
       "to are left out"},
      {"header's relationships misnamed", changed("word/_rels/header1.xml.rels", "word/_rels/heade1.xml.rels"),
       "docx: word/_rels/header1.xml.rels is missing: the links, pictures and other parts word/header1.xml refers to "
       "are left out (the package holds word/_rels/heade1.xml.rels, which is not its name)"},
      {"styles entry with a doubled slash", changed("word/styles.xml", "word//styles.xml"),
       "docx: word/styles.xml is missing: styles not read: text keeps its direct formatting"},
      {"styles entry with a doubled slash, the entry", changed("word/styles.xml", "word//styles.xml"),
       "docx: skipping zip entry 4 with the unsafe part name \"word//styles.xml\""},
      {"numbering entry with a suffix", changed("word/numbering.xml", "word/numbering.xml.bak"),
       "docx: word/numbering.xml is missing: list numbering not read: lists lose their labels (the package holds "
       "word/numbering.xml.bak, which is not its name)"},
      {"footnotes entry with a doubled slash", changed("word/footnotes.xml", "word//footnotes.xml"),
       "docx: word/footnotes.xml is missing: footnotes not read: their marks and text are left out"},
      {"footnotes entry with a letter changed", changed("word/footnotes.xml", "word/footnotez.xml"),
       "docx: word/footnotes.xml is missing: footnotes not read: their marks and text are left out (the package "
       "holds word/footnotez.xml, which is not its name)"},
      {"header absent", changed("word/header1.xml", ""), "docx: word/header1.xml is missing: a header left out"},
      {"footnotes cut inside an attribute", changed("word/footnotes.xml", "word/footnotes.xml", cut_in_attribute),
       "docx: word/footnotes.xml is malformed XML ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> said = warnings_of(c.parts);
    // One matching warning is enough, since a single damaged part may lead to several. The full
    // list is printed on failure.
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& w) { return w.starts_with(c.said); }))
        << ::testing::PrintToString(said);
  }
  // The whole package says nothing of the kind.
  for (const std::string& w : warnings_of(note_and_header_parts())) EXPECT_EQ(w.find("missing"), std::string::npos) << w;
}

TEST(PackageSaves, AGlossaryWithoutItsRelationshipsSaysThePartsItLoses) {
  Parts parts = word_file_parts();
  parts.emplace(parts.begin(), "[Content_Types].xml", whole_content_types());
  // Takes away only the relationships; glossary/styles.xml stays in the package with nothing left
  // that points to it, and that is the part the warning has to name.
  std::erase_if(parts, [](const auto& p) { return p.first == "word/glossary/_rels/document.xml.rels"; });
  const std::vector<std::string> said = warnings_of(parts);
  // Compared as a whole and not by its start, so the count and the list of unread parts at the end
  // are checked too.
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& w) {
    return w == "docx: word/glossary/_rels/document.xml.rels is missing: the links, pictures and other parts "
                "word/glossary/document.xml refers to are left out (1 part not read: word/glossary/styles.xml)";
  })) << ::testing::PrintToString(said);
}

// ------------------------------------------------------- kept markup

TEST(PackageSaves, KeptMarkupThatIsNotWellFormedIsNeverWritten) {
  // A VML text box in a footer with flipped bytes, which the lenient
  // parser reads past.
  const std::string vml =
      "<w:p><w:r><w:pict><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"width:100pt;height:40pt\">"
      "<v:textbox><w:txbxCont%nt><w:p><w:r><w:t>Boxed</w:t></w:r></w:p></w:txbxCont%nt></v:textbox></v:rect>"
      "</w:pict></w:r></w:p>";
  // The percent sign stands in both the start and the end tag of the text box content, so the tags
  // still pair up for a lenient parser, but it is not a character an XML name may contain. The
  // footer is an ordinary one in all other respects, reached through rId1.
  const std::vector<uint8_t> input = test::package_of({
      {"[Content_Types].xml", content_types({{"word/document.xml", WML + "document.main+xml"}})},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr>"
                                               "<w:footerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr></w:body>")},
      {"word/_rels/document.xml.rels", rels({{"rId1", rel_od("footer") + " footer1.xml"}})},
      {"word/footer1.xml", part("w:ftr", vml)},
  });
  ReadReport report;
  const std::vector<uint8_t> out = saved(input, &report);
  const auto opened = Package::open(out);
  ASSERT_TRUE(opened);
  // Checks all the XML the save wrote, not just the footer, since kept markup could end up in
  // another part. The content types are covered as well, because that name also ends in .xml.
  for (const auto& [name, bytes] : opened->parts) {
    if (name.ends_with(".xml") || name.ends_with(".rels")) {
      EXPECT_EQ(xml::well_formed_error(bytes.span()), std::nullopt) << name;
    }
  }
  // The sizes in the footer are given in points, so the damaged tag names are the only source of
  // percent signs in it.
  EXPECT_EQ(text_part(out, "word/footer1.xml").find("%"), std::string::npos);
  EXPECT_TRUE(std::any_of(report.warnings.begin(), report.warnings.end(), [](const std::string& w) {
    return w.starts_with("docx: the markup of a VML drawing is not well-formed XML (");
  })) << ::testing::PrintToString(report.warnings);
}

// A Word file whose font table declares an encoding no reader knows.
std::vector<uint8_t> unknown_encoding_file() {
  Parts parts = word_file_parts();
  // Changes the string inside the list through the reference. The first "UTF-8" must be the one in
  // the XML declaration, and it must exist: replace throws std::out_of_range when given the
  // position of a failed search. Both spellings are five characters long.
  for (auto& [name, text] : parts)
    if (name == "word/fontTable.xml") text.replace(text.find("UTF-8"), 5, "UTF-0");
  parts.emplace(parts.begin(), "[Content_Types].xml", whole_content_types());
  return test::package_of(parts);
}

// A Word file whose text box carries a VML fallback with a prefix the part
// never declares.
std::vector<uint8_t> undeclared_prefix_file() {
  // The zz prefix is used on an element and on an attribute of the fallback and is declared
  // nowhere, which plain XML syntax allows but namespace rules do not. The choice and the fallback
  // describe the same box: 1270000 by 635000 EMU is 100 by 50 pt. "Body text" stands outside the
  // box, where the LibreOffice test looks for it.
  const std::string box =
      "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"wps\"><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"3\" name=\"Box\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp "
      "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:cNvSpPr txBox=\"1\"/>"
      "<wps:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r>"
      "<w:t>Boxed</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "style=\"width:100pt;height:50pt\"><zz:odd zz:a=\"1\"/><v:textbox><w:txbxContent><w:p><w:r><w:t>Boxed</w:t>"
      "</w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
  return test::package_of({
      {"[Content_Types].xml", content_types({{"word/document.xml", WML + "document.main+xml"}})},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r><w:t>Body text</w:t></w:r>" + box + "</w:p></w:body>")},
  });
}

TEST(PackageSaves, AKeptPartDeclaringAnEncodingNoReaderKnowsIsSaidAndNotCopied) {
  ReadReport report;
  const std::vector<uint8_t> out = saved(unknown_encoding_file(), &report);
  // Either wording will do: the declaration may be reported as malformed, or the encoding as one
  // that is not known.
  EXPECT_TRUE(std::any_of(report.warnings.begin(), report.warnings.end(), [](const std::string& w) {
    return w.starts_with("docx: word/fontTable.xml is malformed XML (a malformed XML declaration") ||
           w.starts_with("docx: word/fontTable.xml is malformed XML (a declared encoding (UTF-0) that XML readers do "
                         "not know");
  })) << ::testing::PrintToString(report.warnings);
  const auto opened = Package::open(out);
  ASSERT_TRUE(opened);
  // Searches each written part for the bad encoding name, so a copy of the font table under a
  // different name would be found as well.
  for (const auto& [name, bytes] : opened->parts) {
    const std::string text = test::text_of(bytes.span());
    EXPECT_EQ(text.find("UTF-0"), std::string::npos) << name;
    if (name.ends_with(".xml") || name.ends_with(".rels")) {
      EXPECT_EQ(xml::well_formed_error(bytes.span()), std::nullopt) << name;
    }
  }
}

// ------------------------------------------------------------ peers

bool have(const std::string& probe) { return std::system((probe + " >/dev/null 2>&1").c_str()) == 0; }

// Returns what the command writes to standard output; a caller that wants the error output too
// adds 2>&1 to the command. The exit status from pclose is dropped, so a caller that needs it has
// the shell print it. An empty string is also what comes back if the command cannot be started.
std::string capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    // Appends just the n bytes of each read, as the last block is usually shorter than the buffer,
    // and stops at the first read that gives none.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  // Part names contain folders, such as word/glossary/_rels, which have to exist before the file
  // can be opened.
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary that is closed at the end of the statement, so the bytes are in the
  // file before an outside tool is started on it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The packages above, saved: what xmllint and LibreOffice make of them.
std::vector<std::pair<std::string, std::vector<uint8_t>>> saved_cases() {
  // Each package goes through saved, so a save that fails is reported here before a tool sees the
  // result. All the inputs contain "Body text" or "Pictures" in the main document, and a new case
  // must too, or the LibreOffice test will fail for it.
  const std::string whole = whole_content_types();
  return {
      {"picture four times, saved twice", saved(saved(picture_package(4)))},
      {"no content types", saved(word_file(std::nullopt))},
      {"cut content types", saved(word_file(whole.substr(0, whole.find("<Override"))))},
      {"a font table in an encoding no reader knows", saved(unknown_encoding_file())},
      {"a VML fallback with an undeclared prefix", saved(undeclared_prefix_file())},
      {"every part a binary",
       saved(word_file(content_types({{"word/document.xml", WML + "document.main+xml"},
                                      {"word/fontTable.xml", "application/octet-stream"},
                                      {"word/glossary/document.xml", "application/octet-stream"}})))},
  };
}

TEST(PackageSaves, XmllintReadsEveryXmlPartWeWrite) {
  if (!have("command -v xmllint")) GTEST_SKIP() << "xmllint is not installed: the written parts are not checked by it";
  ::brivel::test::TempDir dir("brivel-package-saves-xmllint");
  size_t n = 0;
  for (const auto& [label, package] : saved_cases()) {
    SCOPED_TRACE(label);
    const auto opened = Package::open(package);
    ASSERT_TRUE(opened);
    // A numbered folder for each package, because they share part names and would otherwise
    // overwrite each other's files.
    const std::filesystem::path root = dir / std::to_string(n++);
    std::string files;
    for (const auto& [name, bytes] : opened->parts) {
      if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
      write_file(root / name, bytes.span());
      // The single quotes keep the shell from reading the brackets in [Content_Types].xml as a
      // pattern.
      files += " '" + (root / name).string() + "'";
    }
    // All the parts of a package go to one run. The shell adds the exit status as the last line,
    // since capture does not return it; a clean run ends in rc=0, and otherwise the messages
    // before it are shown.
    const std::string said = capture("xmllint --noout" + files + " 2>&1; echo rc=$?");
    EXPECT_TRUE(said.ends_with("rc=0\n")) << said;
  }
}

TEST(PackageSaves, LibreOfficeOpensWhatWeWrite) {
  if (!have("command -v soffice")) GTEST_SKIP() << "soffice is not installed: LibreOffice's reading is not checked";
  ::brivel::test::TempDir dir("brivel-package-saves-lo");
  // Kept in a variable because the index ties things together: cases[2] is written as case2.docx,
  // converted to case2.txt and reported under its label.
  const auto cases = saved_cases();
  std::string files;
  for (size_t i = 0; i < cases.size(); ++i) {
    write_file(dir / ("case" + std::to_string(i) + ".docx"), cases[i].second);
    files += " '" + (dir / ("case" + std::to_string(i) + ".docx")).string() + "'";
  }
  // A profile of its own keeps this run apart from a LibreOffice the user may have open, which
  // would otherwise take over the request through the shared profile.
  const std::string profile = "file://" + (dir / "lo-profile").string();
  const std::string said = capture("soffice -env:UserInstallation=" + profile + " --headless --convert-to txt:Text --outdir '" +
                                   dir.path().string() + "'" + files + " 2>&1");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    std::ifstream text(dir / ("case" + std::to_string(i) + ".txt"));
    // The missing text file is the sign that a document was not opened; the exit status of the
    // conversion is not looked at. What soffice printed covers all the files, as they are
    // converted in one run.
    ASSERT_TRUE(text) << "LibreOffice did not open it: " << said;
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string got((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(got.find("Body text") != std::string::npos || got.find("Pictures") != std::string::npos) << got;
  }
}

}  // namespace
}  // namespace brivel::docx::package_saves
