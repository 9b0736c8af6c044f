/*
 * Pins down what the DOCX writer puts into a package: part names and their order, exact XML, media
 * file names, the macro project and the warnings it reports. Documents are built in memory and
 * passed through parts_of, which gives a list of name and bytes pairs; the tests look parts up by
 * name and compare text, and a WriteReport passed by pointer collects the warnings. The expected
 * values lean on one another: a further fixed part would shift the rId numbers, the index 5 for
 * numbering and the part counts of 9 and 10. One test near the end instead writes a real ZIP file
 * and lets command-line tools judge it.
 */
#include "docx/write/write.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brivel::docx {
namespace {

using test::DECL;
using test::part_text;
using test::parts_of;
using test::shared_bytes;

// Ends in a dot so that callers add only the tail, such as "styles+xml".
const std::string CT_WML = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
const std::string REL_OD = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Expected content types of a document with no media, lists or macros. Only the main part's type
// varies, so the flavor test can reuse it. The result is compared byte for byte, so the order of
// the Override elements counts as much as their content.
std::string content_types_of_new(std::string_view main_type) {
  return DECL + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" +
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" +
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
         "<Override PartName=\"/word/document.xml\" ContentType=\"" + std::string(main_type) + "\"/>" +
         "<Override PartName=\"/word/styles.xml\" ContentType=\"" + CT_WML + "styles+xml\"/>" +
         "<Override PartName=\"/word/settings.xml\" ContentType=\"" + CT_WML + "settings+xml\"/>" +
         "<Override PartName=\"/word/theme/theme1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>" +
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>" +
         "<Override PartName=\"/docProps/app.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>" +
         "</Types>";
}

TEST(WritePackage, NewDocumentHasTheFixedPartsInOrder) {
  const doc::Document doc;
  const write::PartList parts = parts_of(doc);
  // Comparing the whole vector fixes both the order and the count, so a part that is added, lost
  // or moved fails here first.
  EXPECT_EQ(test::names_of(parts),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                      "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml",
                                      "word/theme/theme1.xml", "docProps/core.xml", "docProps/app.xml"}));
  EXPECT_EQ(part_text(parts, "[Content_Types].xml"), content_types_of_new(uri::CT_DOCUMENT_MAIN));
  // Targets are relative to the folder of the part that owns the relationships, here word/, hence
  // plain "styles.xml". In _rels/.rels below, the owner is the package root, so the same kind of
  // target has to spell out "word/document.xml".
  EXPECT_EQ(part_text(parts, "word/_rels/document.xml.rels"),
            DECL + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                "<Relationship Id=\"rId1\" Type=\"" + REL_OD + "styles\" Target=\"styles.xml\"/>" +
                "<Relationship Id=\"rId2\" Type=\"" + REL_OD + "settings\" Target=\"settings.xml\"/>" +
                "<Relationship Id=\"rId3\" Type=\"" + REL_OD + "theme\" Target=\"theme/theme1.xml\"/>" +
                "</Relationships>");
  EXPECT_EQ(part_text(parts, "_rels/.rels"),
            DECL + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                "<Relationship Id=\"rId1\" Type=\"" + REL_OD + "officeDocument\" Target=\"word/document.xml\"/>" +
                "<Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                "Target=\"docProps/core.xml\"/>" +
                "<Relationship Id=\"rId3\" Type=\"" + REL_OD + "extended-properties\" Target=\"docProps/app.xml\"/>" +
                "</Relationships>");
  const std::string main = part_text(parts, "word/document.xml");
  // Only the start and the end of the main part are compared; the namespace declarations between
  // them may change without breaking this test.
  EXPECT_TRUE(main.starts_with(DECL + "<w:document xmlns:w=\"" + std::string(uri::NS_W) + "\" xmlns:r="));
  // An empty document still gets one empty paragraph and a section. Lengths are in twentieths of a
  // point, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, with margins of one inch and
  // header and footer at half an inch.
  EXPECT_TRUE(main.ends_with(" mc:Ignorable=\"w14 w15 wp14\"><w:body><w:p></w:p><w:sectPr>"
                             "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                             "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
                             "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\" w:num=\"1\"/>"
                             "</w:sectPr></w:body></w:document>"))
      << main;
}

TEST(WritePackage, FlavorsDifferOnlyInTheMainContentType) {
  const doc::Document doc;
  const write::PartList docx = parts_of(doc, Flavor::Document);
  for (const Flavor flavor : {Flavor::MacroDocument, Flavor::Template, Flavor::MacroTemplate}) {
    const write::PartList other = parts_of(doc, flavor);
    // Has to be an ASSERT, because the loop below indexes both lists with the same i.
    ASSERT_EQ(other.size(), docx.size());
    // Starts at 1 because part 0 is [Content_Types].xml, the one part that carries the flavor; it
    // is compared on its own below.
    for (size_t i = 1; i < docx.size(); ++i) EXPECT_EQ(other[i], docx[i]) << docx[i].first;
    EXPECT_EQ(part_text(other, "[Content_Types].xml"), content_types_of_new(flavor.main_content_type()));
  }
}

TEST(WritePackage, PageColourWritesTheBackgroundBeforeTheBody) {
  doc::Document doc;
  doc.settings.page_color = doc::Rgb{255, 0, 0};
  const std::string main = part_text(parts_of(doc), "word/document.xml");
  // The leading "\">" is the end of the document start tag, so the match proves that the
  // background comes straight after it and straight before the body.
  EXPECT_NE(main.find("\"><w:background w:color=\"FF0000\"/><w:body>"), std::string::npos);
  // The colour needs a second part to agree: Word shows a page background in its page view only
  // when the settings hold this element.
  EXPECT_NE(part_text(parts_of(doc), "word/settings.xml").find("<w:displayBackgroundShape/>"), std::string::npos);
}

TEST(WritePackage, BodyTextIsWrittenAsPlainRuns) {
  // One string covers three conversions: the newline starts a second paragraph, the tab becomes a
  // w:tab element inside the same run, and the ampersand is escaped.
  doc::Document doc = doc::Document::from_text("Fish & chips\tnow\nsecond");
  const std::string main = part_text(parts_of(doc), "word/document.xml");
  EXPECT_NE(main.find("<w:body><w:p><w:r><w:t xml:space=\"preserve\">Fish &amp; chips</w:t><w:tab/>"
                      "<w:t xml:space=\"preserve\">now</w:t></w:r></w:p>"
                      "<w:p><w:r><w:t xml:space=\"preserve\">second</w:t></w:r></w:p><w:sectPr>"),
            std::string::npos)
      << main;
}

TEST(WritePackage, NumberingPartOnlyForListsWithItsRelationshipBeforeSettings) {
  doc::Document doc;
  // A single default entry is enough to make the writer add the numbering part.
  doc.numbering.nums.emplace_back();
  const write::PartList parts = parts_of(doc);
  // Index 5 is the place right after word/styles.xml, which a new document gives to
  // word/settings.xml.
  EXPECT_EQ(test::names_of(parts)[5], "word/numbering.xml");
  const std::string rels = part_text(parts, "word/_rels/document.xml.rels");
  // Numbering takes rId2, which settings has in a new document. Theme therefore moves from rId3 to
  // rId4, and checking it shows that the later ids shift instead of numbering being added at the
  // end.
  EXPECT_NE(rels.find("Id=\"rId2\" Type=\"" + REL_OD + "numbering\" Target=\"numbering.xml\""), std::string::npos);
  EXPECT_NE(rels.find("Id=\"rId4\" Type=\"" + REL_OD + "theme\""), std::string::npos);
}

TEST(WritePackage, ContentTypeOfMediaNames) {
  // The extension is matched without regard to case. A name with no dot counts as an extension
  // itself, so "png" gives image/png. An unknown extension, an empty one ("a.") and an empty name
  // fall back to application/octet-stream.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.png", "image/png"},     {"a.JPG", "image/jpeg"},      {"a.jpeg", "image/jpeg"},  {"a.jpe", "image/jpeg"},
      {"a.gif", "image/gif"},     {"a.bmp", "image/bmp"},       {"a.tif", "image/tiff"},   {"a.TIFF", "image/tiff"},
      {"a.webp", "image/webp"},   {"a.svg", "image/svg+xml"},   {"a.emf", "image/x-emf"},  {"a.wmf", "image/x-wmf"},
      {"a.ico", "image/x-icon"},  {"a.bin", "application/octet-stream"}, {"png", "image/png"},
      {"a.", "application/octet-stream"}, {"", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(write::content_type_for(name), type) << name;
}

TEST(WritePackage, SniffingPictureBytes) {
  // Copies by the string's length, so zero bytes survive. For the same reason the literals with \0
  // below are built with an explicit length; without it the string would stop at the first zero.
  auto b = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  // An EMF file has its " EMF" signature at byte 40, so 44 bytes is the shortest input that can
  // hold it. The filler before it must not look like any other format.
  std::string emf(44, 'x');
  emf.replace(40, 4, " EMF");
  // The short inputs mark how many bytes each format needs: FF D8 alone is already a jpeg, while
  // three of the four PNG bytes give "bin". RIFF is not enough for webp, since the tag at byte 8
  // decides and WAVE gives "bin". Text that opens with an XML declaration is taken as svg.
  const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
      {{}, "bin"},
      {{0xFF}, "bin"},
      {{0xFF, 0xD8}, "jpeg"},
      {b("BM!"), "bmp"},
      {b("ab"), "bin"},
      {{0x89, 0x50, 0x4E, 0x47}, "png"},
      {{0x89, 0x50, 0x4E}, "bin"},
      {{0xFF, 0xD8, 0xFF, 0xE0}, "jpeg"},
      {b("GIF89a"), "gif"},
      {b(std::string("BM\0\0", 4)), "bmp"},
      {b(std::string("RIFF\1\0\0\0WEBP", 12)), "webp"},
      {b(std::string("RIFF\1\0\0\0WAVE", 12)), "bin"},
      {{0x49, 0x49, 0x2A, 0x00}, "tiff"},
      {{0x4D, 0x4D, 0x00, 0x2A}, "tiff"},
      {{0xD7, 0xCD, 0xC6, 0x9A}, "wmf"},
      {b(emf), "emf"},
      {b("<svg xmlns"), "svg"},
      {b("<?xml"), "svg"},
      {b("hello"), "bin"},
  };
  for (const auto& [bytes, ext] : cases) EXPECT_EQ(write::sniff_ext(bytes), ext) << ext;
}

TEST(WritePackage, MediaFileNames) {
  const std::string png = "\x89PNG....";
  // The map is sorted by byte value, so "Photo.PNG" comes before "photo.png". That decides which
  // of the two keeps its name when they clash.
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>> media;
  media["photo.png"] = shared_bytes(png);
  media["Photo.PNG"] = shared_bytes(png);
  media["scan"] = shared_bytes("\xFF\xD8\xFF\xE0");
  media["a.xyz"] = shared_bytes(png);
  // The name and the bytes disagree on purpose: the bytes are a GIF.
  media[".png"] = shared_bytes("GIF89a");
  media["\xC3\xA9\xC3\xA9"] = shared_bytes("????");
  // The single byte "x" matches no picture format, so this name and the next can keep their
  // extensions only if a known extension is accepted without looking at the bytes.
  media["a.JPG"] = shared_bytes("x");
  media["b.jpeg"] = shared_bytes("x");
  media["../../evil\\name.png"] = shared_bytes(png);
  media[std::string(100, 'z') + ".png"] = shared_bytes(png);
  const auto files = write::media_file_names(media);
  EXPECT_EQ(files.at("Photo.PNG"), "Photo.PNG");
  // Names that differ only in case count as equal, as part names do in a package, so the second
  // one gets "_2" before its extension.
  EXPECT_EQ(files.at("photo.png"), "photo_2.png");
  // With no extension in the name, the bytes supply one: FF D8 gives "jpeg".
  EXPECT_EQ(files.at("scan"), "scan.jpeg");
  // An unknown extension stays as part of the name, and the sniffed one is added after it.
  EXPECT_EQ(files.at("a.xyz"), "a.xyz.png");
  // The leading dot is dropped, which leaves "png" as a bare name; the extension then comes from
  // the GIF bytes.
  EXPECT_EQ(files.at(".png"), "png.gif");
  // Neither character is ASCII, so nothing of the name is left and "image" stands in; bytes that
  // match no format give "bin".
  EXPECT_EQ(files.at("\xC3\xA9\xC3\xA9"), "image.bin");
  EXPECT_EQ(files.at("a.JPG"), "a.JPG");
  EXPECT_EQ(files.at("b.jpeg"), "b.jpeg");
  // Slashes, the backslash and the leading dots are gone, so the name can't leave word/media/.
  EXPECT_EQ(files.at("../../evil\\name.png"), "evilname.png.png");
  // The part before the extension is cut from 100 to 80 characters and the extension is kept
  // whole.
  EXPECT_EQ(files.at(std::string(100, 'z') + ".png"), std::string(80, 'z') + ".png");
  for (const auto& [name, file] : files) EXPECT_TRUE(package::part_name_ok("word/media/" + file)) << file;
}

TEST(WritePackage, PicturesNoStoryUsesAreLeftOut) {
  doc::Document doc;
  doc.media["image1.png"] = shared_bytes("\x89PNG....");
  const write::PartList parts = parts_of(doc);
  // Nine is the count for a new document, so the picture added no part; the next check shows that
  // it added no content type either.
  EXPECT_EQ(parts.size(), 9u);
  EXPECT_EQ(part_text(parts, "[Content_Types].xml").find("Extension=\"png\""), std::string::npos);
}

TEST(WritePackage, UnbalancedFieldMarkersAreDroppedFromACopyOnly) {
  doc::Document doc = doc::Document::from_text("ab");
  // Inserts a field start with no matching end, which makes the document unbalanced. The ASSERT
  // below confirms that state, since without it the rest would prove nothing.
  ASSERT_TRUE(doc.insert_object(doc.start_of(doc::StoryRef::body()),
                                doc::InlineObject(doc::obj::FieldStart{"PAGE", false}), doc::CharProps{}));
  ASSERT_TRUE(doc.has_unbalanced_field_ranges());
  // A snapshot taken before writing. The equality check below shows that the writer changed
  // nothing in the caller's document, markers included.
  const doc::Document before = doc;
  const write::PartList parts = parts_of(doc);
  EXPECT_TRUE(doc.has_unbalanced_field_ranges());
  EXPECT_TRUE(doc == before);
  EXPECT_NE(part_text(parts, "word/document.xml").find(">ab</w:t>"), std::string::npos);
}

// ------------------------------------------------------------- VBA project

struct VbaDoc {
  doc::Document doc;
  // Fills the kept parts with good and bad names alike; the lines in related decide which of them
  // the writer tries to use. A line holds a relationship type, a part name and a content type,
  // separated by tabs. The list itself is stored under a "brivel:" key, which is not the name of a
  // package part.
  VbaDoc(std::string_view related) {
    doc.kept_parts["word/vbaProject.bin"] = shared_bytes("VBA!");
    doc.kept_parts["word/vbaData.xml"] = shared_bytes("<data/>");
    doc.kept_parts["word/a:b.bin"] = shared_bytes("ab");
    doc.kept_parts["word/sub/a:b.bin"] = shared_bytes("sub");
    doc.kept_parts["word/../evil.bin"] = shared_bytes("evil");
    // Differs from the main part only in case, and part names are compared without case, so
    // writing it would put the same part into the package twice.
    doc.kept_parts["word/DOCUMENT.xml"] = shared_bytes("doc");
    doc.kept_parts["word/x.rels"] = shared_bytes("rels");
    doc.kept_parts["brivel:vbaProject.related"] = shared_bytes(related);
  }
};

TEST(WritePackageVba, NonMacroFlavorsLeaveTheProjectOutAndSaySo) {
  const VbaDoc v("t/data\tword/vbaData.xml\tapplication/x-data\n");
  for (const Flavor flavor : {Flavor::Document, Flavor::Template}) {
    // Has to exist before parts_of runs in order to catch its messages. Being declared inside the
    // loop, it starts empty for each flavor, as the report does.
    test::LogCapture log;
    write::WriteReport report;
    const write::PartList parts = parts_of(v.doc, flavor, &report);
    EXPECT_FALSE(test::has_part(parts, "word/vbaProject.bin"));
    EXPECT_FALSE(test::has_part(parts, "word/vbaData.xml"));
    const std::string message = "docx: " + std::string(flavor.name()) + " can't hold macros; the VBA project is left out";
    // The same text must reach both the caller's report and the log.
    EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(), message), report.warnings.end());
    EXPECT_NE(std::find(log.messages().begin(), log.messages().end(), message), log.messages().end());
  }
}

TEST(WritePackageVba, MacroFlavorWritesTheProjectWithItsRelatedParts) {
  // The first line ends in \r\n and the others in \n; the content type checked further down shows
  // that the \r is not kept as part of the last field. The first four lines are usable and the
  // other seven are not.
  const VbaDoc v(
      "t/data\tword/vbaData.xml\tapplication/x-data\r\n"
      "t/data2\tword/vbaData.xml\tapplication/x-data\n"  // the same part again: one more relationship only
      "t/ab\tword/a:b.bin\tapplication/x-ab\n"
      "t/sub\tword/sub/a:b.bin\tapplication/x-ab\n"
      "t/two\tword/a:b.bin\n"                          // two fields
      "t/four\tword/a:b.bin\tx\ty\n"                   // four fields
      "t/out\tcustomXml/item9.xml\tapplication/xml\n"  // outside word/
      "t/missing\tword/missing.bin\tx\n"               // not kept
      "t/doc\tword/DOCUMENT.xml\tx\n"                  // the main part
      "t/rels\tword/x.rels\tx\n"                       // a relationships part
      "t/evil\tword/../evil.bin\tx\n");                // climbs out
  write::WriteReport report;
  const write::PartList parts = parts_of(v.doc, Flavor::MacroDocument, &report);
  const std::vector<std::string> names = test::names_of(parts);
  // Gives the part's index, or the size of the list when it is absent. The first check below would
  // pass for a missing vbaData.xml, but the "+ 1" check after it could not, as no index is larger
  // than the size.
  const auto at = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(at("word/theme/theme1.xml"), at("word/vbaData.xml"));
  EXPECT_EQ(at("word/a:b.bin"), at("word/vbaData.xml") + 1);
  EXPECT_EQ(at("word/sub/a:b.bin"), at("word/vbaData.xml") + 2);
  // The project's relationships part comes just before the project itself, and the whole group
  // sits between the theme and docProps.
  EXPECT_EQ(at("word/_rels/vbaProject.bin.rels"), at("word/vbaData.xml") + 3);
  EXPECT_EQ(at("word/vbaProject.bin"), at("word/vbaData.xml") + 4);
  EXPECT_EQ(at("docProps/core.xml"), at("word/vbaProject.bin") + 1);
  EXPECT_FALSE(test::has_part(parts, "word/../evil.bin"));
  EXPECT_FALSE(test::has_part(parts, "word/DOCUMENT.xml"));
  EXPECT_FALSE(test::has_part(parts, "word/x.rels"));

  // Four relationships for three parts, because two lines name vbaData.xml with different types.
  // "a:b.bin" needs the "./" in front: in a relative reference a colon in the first segment would
  // be read as the end of a URI scheme. In "sub/a:b.bin" the colon comes after a slash, so nothing
  // is added.
  EXPECT_EQ(part_text(parts, "word/_rels/vbaProject.bin.rels"),
            DECL + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                "<Relationship Id=\"rId1\" Type=\"t/data\" Target=\"vbaData.xml\"/>" +
                "<Relationship Id=\"rId2\" Type=\"t/data2\" Target=\"vbaData.xml\"/>" +
                "<Relationship Id=\"rId3\" Type=\"t/ab\" Target=\"./a:b.bin\"/>" +
                "<Relationship Id=\"rId4\" Type=\"t/sub\" Target=\"sub/a:b.bin\"/>" + "</Relationships>");
  const std::string main_rels = part_text(parts, "word/_rels/document.xml.rels");
  // The project hangs on the main document and takes the first id after the three fixed ones.
  EXPECT_TRUE(main_rels.ends_with("<Relationship Id=\"rId4\" "
                                  "Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
                                  "Target=\"vbaProject.bin\"/></Relationships>"));
  const std::string types = part_text(parts, "[Content_Types].xml");
  // One Override per part, even for vbaData.xml, which has two relationships; a part may have only
  // one content type.
  EXPECT_NE(types.find("<Override PartName=\"/word/vbaData.xml\" ContentType=\"application/x-data\"/>"
                       "<Override PartName=\"/word/a:b.bin\" ContentType=\"application/x-ab\"/>"
                       "<Override PartName=\"/word/sub/a:b.bin\" ContentType=\"application/x-ab\"/>"
                       "<Override PartName=\"/word/vbaProject.bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"),
            std::string::npos);
  // Every line that could not be written is reported; the climbing name as unsafe.
  EXPECT_EQ(report.warnings.size(), 5u);
  EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(),
                      "docx: the part \"word/../evil.bin\" that belongs with the VBA project has an unsafe name; left out"),
            report.warnings.end());
  // The whole package passes the ZIP writer's own name check.
  EXPECT_TRUE(write::write_as(v.doc, Flavor::MacroDocument).has_value());
}

TEST(WritePackageVba, OnlyTheFirst64LinesAreRead) {
  doc::Document doc;
  doc.kept_parts["word/vbaProject.bin"] = shared_bytes("VBA!");
  std::string related;
  // Seventy lines, p0 to p69. The first 64 are p0 to p63, so p64 is the first one left out and p64
  // to p69 make the 6 in the message.
  for (int i = 0; i < 70; ++i) {
    const std::string name = "word/p" + std::to_string(i) + ".bin";
    doc.kept_parts[name] = shared_bytes("x");
    related += "t/p\t" + name + "\tapplication/x\n";
  }
  doc.kept_parts["brivel:vbaProject.related"] = shared_bytes(related);
  write::WriteReport report;
  const write::PartList parts = parts_of(doc, Flavor::MacroTemplate, &report);
  EXPECT_TRUE(test::has_part(parts, "word/p63.bin"));
  EXPECT_FALSE(test::has_part(parts, "word/p64.bin"));
  // A single summary is expected for all the lines past the limit, not one warning for each.
  ASSERT_EQ(report.warnings.size(), 1u) << report.warnings.front();
  EXPECT_EQ(report.warnings[0],
            "docx: only the first 64 parts that belong with the VBA project are written; 6 are left out");
}

TEST(WritePackageVba, MacroFlavorWithoutAProjectWritesNone) {
  // The flavor alone adds nothing: still the nine parts of a new document.
  const write::PartList parts = parts_of(doc::Document(), Flavor::MacroDocument);
  EXPECT_EQ(parts.size(), 9u);
}

// Kept parts travel with the objects and custom XML roots that name them:
// a root is written with its relationship, a part nothing names any more
// (its object was deleted) is not.
TEST(WritePackage, KeptPartsTravelWithWhatNamesThem) {
  doc::Document doc;
  doc.kept_parts["word/embeddings/oleObject1.bin"] = shared_bytes("ole");
  doc.kept_parts["customXml/item2.xml"] = shared_bytes("<x/>");
  // Lists both parts with their content types, so each of them is known to the writer. What
  // separates them is the entry below, which names only item2.xml as a root; no object in the
  // document names the OLE part.
  doc.kept_parts["brivel:embedded.parts"] =
      shared_bytes("P\tword/embeddings/oleObject1.bin\tapplication/x\nP\tcustomXml/item2.xml\tapplication/xml\n");
  doc.kept_parts["brivel:customXml.roots"] = shared_bytes(
      "D\thttp://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml\tcustomXml/item2.xml\n");
  test::LogCapture log;
  write::WriteReport report;
  const write::PartList parts = parts_of(doc, Flavor::Document, &report);
  // The nine fixed parts plus customXml/item2.xml.
  EXPECT_EQ(parts.size(), 10u);
  EXPECT_TRUE(test::has_part(parts, "customXml/item2.xml"));
  EXPECT_FALSE(test::has_part(parts, "word/embeddings/oleObject1.bin"));
  // The target has to climb out of word/, because the relationship belongs to word/document.xml.
  EXPECT_NE(test::part_text(parts, "word/_rels/document.xml.rels").find("Target=\"../customXml/item2.xml\""),
            std::string::npos);
  // Leaving out a part that nothing names is normal cleanup, so neither the report nor the log
  // mentions it.
  EXPECT_TRUE(report.warnings.empty());
  EXPECT_TRUE(log.messages().empty());
}

TEST(WritePackage, WhatTheStoriesCannotHoldYetIsReported) {
  const std::string message =
      "docx: left out 1 picture or drawing that can't be written (a picture without its bytes, a chart or diagram, "
      "a nested group)";
  doc::Document bold = doc::Document::from_text("bold");
  ASSERT_TRUE(bold.format_range(bold.start_of(doc::StoryRef::body()), bold.end_of(doc::StoryRef::body()),
                                [](doc::CharProps& p) { p.bold = true; }));
  doc::Document with_table;
  doc::Table table = doc::Table::make(1, 1, 100);
  table.props.style.reset();
  with_table.body.insert(with_table.body.begin(), doc::make_block(doc::Block(std::move(table))));
  doc::Document with_comment = doc::Document::from_text("x");
  with_comment.comments[1] = doc::Comment{};
  // Builds a document whose whole body is one paragraph with the object in front of "x". The
  // insert is checked with EXPECT, since a gtest ASSERT returns without a value and so can't be
  // used in a function that returns one.
  const auto with_object = [](doc::InlineObject object) {
    doc::Document d;
    doc::Paragraph p = doc::Paragraph::with_text("x", {});
    EXPECT_TRUE(p.insert_object(0, std::move(object), doc::CharProps{}));
    d.body = doc::BlockList{doc::para_block(std::move(p))};
    return d;
  };
  doc::Document with_equation = with_object(doc::InlineObject::Equation{});
  // Formatting, a table, a comment and an equation are content the writer can hold, so none of
  // them may cause a warning.
  for (const doc::Document* d : {&bold, &with_table, &with_comment, &with_equation}) {
    write::WriteReport report;
    parts_of(*d, Flavor::Document, &report);
    EXPECT_TRUE(report.warnings.empty());
  }

  write::WriteReport report;
  // A default image refers to no picture bytes, which is the first of the cases that the message
  // lists.
  parts_of(with_object(doc::InlineObject::Image{}), Flavor::Document, &report);
  EXPECT_EQ(report.warnings, std::vector<std::string>{message});
}

// ------------------------------------------------------------- outside checks

std::string temp_path(std::string_view name) {
  // The process id in the name keeps test runs that go on at the same time from overwriting each
  // other's files.
  return (std::filesystem::temp_directory_path() / (std::string("brivel-write-") + std::to_string(::getpid()) + "-" +
                                                   std::string(name)))
      .string();
}

bool tool_present(std::string_view tool) {
  // The shell's "command -v" exits with 0 when it finds the tool. The name goes into the command
  // unquoted, so pass plain names only.
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns what the command prints to standard output; a caller that wants error messages too has
// to add 2>&1.
std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    // Turns a failing exit status into text, so that a test comparing the output exactly also
    // fails when the tool printed nothing.
    if (::pclose(pipe) != 0) out += "\n<exit status not 0>";
  }
  return out;
}

// Fills in properties, a source and settings beyond the body text. Some values hold "&" or "<" on
// purpose: if one were written unescaped, xmllint would reject the part.
doc::Document full_document() {
  doc::Document doc = doc::Document::from_text("Title & more\nSecond paragraph");
  doc.core.title = "A <title>";
  doc.core.creator = "Ann";
  doc.core.revision = 3;
  doc.core.created = "2026-01-02T03:04:05Z";
  doc.custom_props.push_back({"Client", "lpwstr", "Acme & Co"});
  doc.sources.push_back({});
  doc.sources.back().tag = "Smi20";
  doc.sources.back().author = "Smith, John Paul";
  doc.settings.attached_template = "C:\\Templates\\Normal.dotm";
  doc.settings.protection = "readOnly";
  doc.settings.math = doc::MathProps{};
  return doc;
}

TEST(WritePackageTools, ZipinfoListsThePartsInOrderAndEveryPartIsWellFormed) {
  for (const std::string_view tool : {"unzip", "zipinfo", "xmllint"}) {
    // GTEST_SKIP returns from the test, so no file has been created when a tool is missing.
    if (!tool_present(tool)) GTEST_SKIP() << tool << " is not installed; outside check skipped";
  }
  const doc::Document doc = full_document();
  const auto bytes = write::write_as(doc, Flavor::Document);
  ASSERT_TRUE(bytes.has_value());
  const std::string path = temp_path("full.docx");
  // The stream is a temporary and is destroyed at the end of this statement, which flushes and
  // closes the file before unzip opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                              static_cast<std::streamsize>(bytes->size()));
  EXPECT_NE(run_command("unzip -t '" + path + "' 2>&1").find("No errors detected"), std::string::npos);

  const write::PartList parts = parts_of(doc);
  std::string listed;
  for (const auto& name : test::names_of(parts)) listed += name + "\n";
  // zipinfo -1 prints one entry name per line in archive order, so this compares the order inside
  // the ZIP with that of the part list.
  EXPECT_EQ(run_command("zipinfo -1 '" + path + "'"), listed);

  // Used as a prefix for file names, not as a folder. Parts are stored by index, as in
  // "parts0.xml", because their own names contain slashes.
  const std::string dir = temp_path("parts");
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string part = dir + std::to_string(i) + ".xml";
    std::ofstream(part, std::ios::binary)
        .write(reinterpret_cast<const char*>(parts[i].second.data()), static_cast<std::streamsize>(parts[i].second.size()));
    // xmllint --noout prints nothing for well-formed input. Every part goes through it, so
    // full_document must not gain a picture or another binary part unless this loop skips it.
    EXPECT_EQ(run_command("xmllint --noout '" + part + "' 2>&1"), "") << parts[i].first;
    std::remove(part.c_str());
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace brivel::docx

namespace brivel::docx {
namespace {

TEST(WritePackage, TextEffectsStylesAndListsSayNothing) {
  // Text effects, styles and list definitions are written whole and read
  // back, so a save that holds them reports nothing.
  const auto body = [](doc::Document& d) -> doc::Paragraph& { return *d.body.front().make_mut().para(); };
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture anything; they work on
    // the document and its first paragraph, which are passed in.
    void (*change)(doc::Document&, doc::Paragraph&);
    std::vector<std::string> warnings;
  };
  // Each row makes one change to a fresh document and expects no warnings. The list item refers to
  // list 1 although its row defines no list, and the last row puts its effects on the paragraph
  // mark instead of a run.
  const Case cases[] = {
      {"plain", [](doc::Document&, doc::Paragraph&) {}, {}},
      {"paragraph style", [](doc::Document&, doc::Paragraph& p) { p.props.make_mut().style = "Heading1"; }, {}},
      {"character style", [](doc::Document&, doc::Paragraph& p) { p.runs.front().props.make_mut().style = "Strong"; }, {}},
      {"list item", [](doc::Document&, doc::Paragraph& p) { p.props.make_mut().numbering = doc::NumRef{1, 0}; }, {}},
      {"own style sheet", [](doc::Document& d, doc::Paragraph&) { d.styles.make_mut().default_chr.size = 13.0f; }, {}},
      {"text effects",
       [](doc::Document&, doc::Paragraph& p) {
         brivel::Box<doc::TextEffects> fx;
         fx->reflection = doc::Reflection{};
         p.runs.front().props.make_mut().text_effects = std::move(fx);
       },
       {}},
      {"empty text effects",
       [](doc::Document&, doc::Paragraph& p) {
         // The property is set here but holds no effect, which is a different state from the plain
         // row, where it is not touched.
         p.runs.front().props.make_mut().text_effects = brivel::Box<doc::TextEffects>(doc::TextEffects::empty());
       },
       {}},
      {"both",
       [](doc::Document&, doc::Paragraph& p) {
         doc::TextEffects fx;
         fx.outline = doc::TextOutline{};
         p.mark.make_mut().text_effects = std::move(fx);
         p.props.make_mut().style = "Title";
       },
       {}},
  };
  for (const Case& c : cases) {
    doc::Document d = doc::Document::from_text("text");
    // body returns a reference into d, so the change lands in the document that is written below.
    c.change(d, body(d));
    write::WriteReport report;
    parts_of(d, Flavor::Document, &report);
    EXPECT_EQ(report.warnings, c.warnings) << c.what;
  }
}

}  // namespace
}  // namespace brivel::docx
