// Parts the reader passes over because they cannot be read reach the read's
// report, each once, naming the part, what is wrong with it and what the
// document goes without; the rest of the document is read.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/flat/flat.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brivel::docx::read {
namespace {

using test::part;
using test::rel_od;
using test::rels;

// One row of the first test's table. The package is built from default parts with `parts` laid
// over them, so a row lists just what differs. The expected warnings are compared as a whole list,
// so their order, wording and number all count: a warning given twice fails the row.
struct Case {
  std::string label;
  // The main part's relationships and the parts (name, text); the part
  // named `damaged` is stored with a wrong checksum.
  std::vector<std::pair<std::string, std::string>> main_rels;
  // A name that equals a default part's, such as word/document.xml, replaces that part's text; any
  // other name adds an entry after the defaults.
  std::vector<std::pair<std::string, std::string>> parts;
  // Matched against the finished package, defaults included: the last row damages _rels/.rels
  // without listing it in `parts`. A name that matches no entry leaves every checksum right, which
  // is what the rows on malformed XML need, since their fault lies in the text itself.
  std::string damaged;
  std::vector<std::string> warnings;
};

// The section refers to its header and footer by the ids rIdH and rIdF. A row that wants them read
// has to map both ids in `main_rels` and supply the two parts; the tests on missing relationships
// use the same body with neither id mapped.
const std::string HEADER_BODY =
    part("w:document", R"(<w:body><w:p><w:r><w:t>Body</w:t></w:r></w:p>)"
                       R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>)"
                       R"(<w:footerReference w:type="default" r:id="rIdF"/></w:sectPr></w:body>)");
const std::string HEADER = part("w:hdr", R"(<w:p><w:r><w:t>Head</w:t></w:r></w:p>)");
const std::string BROKEN = "<?xml version=\"1.0\"?>\n<w:root>\n<w:p a=\"1\"></w:root";

// The table of damaged and malformed parts. The rows differ in how much is lost: a part with a bad
// checksum is dropped whole, while a malformed one keeps what was read before the fault, and the
// warning's wording follows that difference.
std::vector<Case> cases() {
  // Each relationship is an id and one string that holds the type and the target, parted by a
  // space. Targets are relative to the main part's folder, so header1.xml here is the entry
  // word/header1.xml in the package.
  const std::vector<std::pair<std::string, std::string>> header_rels = {{"rIdH", rel_od("header") + " header1.xml"},
                                                                       {"rIdF", rel_od("footer") + " footer1.xml"}};
  return {
      {"a header's relationships damaged",
       header_rels,
       {{"word/document.xml", HEADER_BODY},
        {"word/header1.xml", HEADER},
        {"word/footer1.xml", part("w:ftr", "<w:p/>")},
        {"word/_rels/header1.xml.rels", rels({{"rId1", rel_od("image") + " media/a.png"}})}},
       "word/_rels/header1.xml.rels",
       {"docx: word/_rels/header1.xml.rels is damaged (CRC mismatch): the pictures and links of word/header1.xml "
        "are left out"}},
      {"a footer not well-formed",
       header_rels,
       {{"word/document.xml", HEADER_BODY}, {"word/header1.xml", HEADER}, {"word/footer1.xml", BROKEN}},
       "",
       // Cut inside its last tag: read up to the cut, as a part cut anywhere.
       {"docx: word/footer1.xml is malformed XML (the part ends with the element p open at line 3, column 12): footer "
        "read up to the fault; what follows it is left out"}},
      {"the theme damaged",
       {{"rId1", rel_od("theme") + " theme/theme1.xml"}},
       {{"word/theme/theme1.xml", part("a:theme", "")}},
       "word/theme/theme1.xml",
       {"docx: word/theme/theme1.xml is damaged (CRC mismatch): theme not read: its colours and fonts take their "
        "defaults"}},
      {"the core properties not well-formed",
       {},
       {{"docProps/core.xml", BROKEN}},
       "",
       {"docx: docProps/core.xml is malformed XML (the part ends with the element p open at line 3, column 12): "
        "document properties (title, author, dates) read up to the fault; what follows it is left out"}},
      {"the comments' extension not well-formed",
       {{"rId1", rel_od("comments") + " comments.xml"},
        {"rId2", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended commentsExtended.xml"}},
       {{"word/comments.xml", part("w:comments", R"(<w:comment w:id="0"><w:p/></w:comment>)")},
        {"word/commentsExtended.xml", BROKEN}},
       "",
       {"docx: word/commentsExtended.xml is malformed XML (the part ends with the element p open at line 3, column "
        "12): comment replies and done marks read up to the fault; what follows it is left out"}},
      {"a part no step reads, damaged",
       {{"rId1", rel_od("fontTable") + " fontTable.xml"}},
       {{"word/fontTable.xml", part("w:fonts", "")}},
       "word/fontTable.xml",
       {"docx: word/fontTable.xml is damaged (CRC mismatch): left out"}},
      {"the package's relationships damaged: the main part is found by its usual name",
       {},
       {},
       "_rels/.rels",
       {"docx: _rels/.rels is damaged (CRC mismatch): what the package names besides the main document (custom "
        "properties, custom XML) is left out"}},
  };
}

// Reads one package per row. Damage costs the reader a part but not the document, so each read has
// to succeed and the loss has to show up in the report alone.
TEST(ReadUnreadableParts, EachIsSaidOnceWithWhatIsLost) {
  // The vector returned by cases() lives until the loop ends, so holding a reference to its
  // element is sound.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
    // The main part's relationships are written even when the row has none. Leaving the part out
    // would bring in the separate warning about missing relationships and upset the expected list.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels", test::ROOT_RELS},
        {"word/document.xml", test::DOCUMENT_BODY},
        {"word/_rels/document.xml.rels", rels(c.main_rels)},
    };
    // The overlay is finished before anything is zipped. Writing defaults and row parts straight
    // to the archive would store two entries under one name wherever a row brings its own
    // word/document.xml.
    for (const auto& [name, text] : c.parts) {
      bool replaced = false;
      for (auto& [known, known_text] : parts)
        if (known == name) known_text = text, replaced = true;
      if (!replaced) parts.emplace_back(name, text);
    }
    test::RawZip zip;
    for (const auto& [name, text] : parts) {
      zip.stored(name, text);
      // Flipping one bit of the recorded checksum guarantees a mismatch while the stored bytes
      // stay intact. It has to happen right after the entry is added, because last() refers to the
      // newest one.
      if (name == c.damaged) zip.last().crc ^= 1;
    }
    // A new report for each row, so that warnings from one read cannot turn up in the next row's
    // comparison.
    ReadReport report;
    auto document = read_with_password(zip.build(), std::nullopt, &report);
    // A failed assertion leaves the test function, so later rows are not run; the EXPECT checks
    // below let the loop go on. error() is evaluated only when the assertion fails, which is when
    // there is an error to print.
    ASSERT_TRUE(document) << document.error().to_string();
    EXPECT_EQ(report.warnings, c.warnings);
    EXPECT_EQ(report.missing_pictures, 0u);
  }
}

// Two pictures that fail in different ways: rIdA leads to an entry with a wrong checksum, rIdB to
// a target that is not in the package. The first has to give a warning and the second a count,
// with neither reported both ways.
TEST(ReadUnreadableParts, APictureWhoseBytesAreDamagedIsNotCalledMissing) {
  const std::string body = part(
      "w:document",
      R"(<w:body><w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
      R"(<wp:extent cx="9525" cy="9525"/><wp:docPr id="1" name="p"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
      R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill><a:blip r:embed="rIdA"/></pic:blipFill></pic:pic>)"
      R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)"
      R"(<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
      R"(<wp:extent cx="9525" cy="9525"/><wp:docPr id="2" name="q"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
      R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill><a:blip r:embed="rIdB"/></pic:blipFill></pic:pic>)"
      R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body>)");
  test::RawZip zip;
  zip.stored("_rels/.rels", test::ROOT_RELS);
  zip.stored("word/document.xml", body);
  // Both ids are mapped, so what goes wrong is the lookup or reading of the target, not the
  // relationship. media/absent.png is named here and never stored.
  zip.stored("word/_rels/document.xml.rels", rels({{"rIdA", rel_od("image") + " media/a.png"},
                                                    {"rIdB", rel_od("image") + " media/absent.png"}}));
  zip.stored("word/media/a.png", "not really a picture");
  // Applies to word/media/a.png because that entry was stored last; adding another part between
  // the two lines would damage the wrong one.
  zip.last().crc ^= 1;
  ReadReport report;
  auto document = read_with_password(zip.build(), std::nullopt, &report);
  ASSERT_TRUE(document) << document.error().to_string();
  // The damaged one is named; only the absent one counts as missing.
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{"docx: word/media/a.png is damaged (CRC mismatch): picture left out"});
  EXPECT_EQ(report.missing_pictures, 1u);
}

// The same reporting for a package held in a single XML file. There are no checksums here, so the
// damage is binary data that cannot be decoded, and the warning gives that reason with the loss
// that goes with styles.
TEST(ReadUnreadableParts, AFlatOpcPartThatDoesNotDecodeIsSaidByWhatIsLost) {
  std::string main = part("w:document", "<w:body/>");
  // An XML declaration may stand only at the very start of a file, and this text is placed inside
  // pkg:xmlData. The erase drops everything up to and including the first line break. Were there
  // none, find would give npos, npos + 1 wraps to 0, and nothing would be erased.
  main.erase(0, main.find('\n') + 1);  // no declaration inside the file
  // Part names carry a leading slash in this form, yet the expected warning says word/styles.xml,
  // the same form as for a zip package. The styles data `AA*A` has the length of a base64 group,
  // but `*` is not in the base64 alphabet, so decoding fails.
  const std::string flat =
      R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)"
      R"(<pkg:part pkg:name="/_rels/.rels" pkg:contentType="application/vnd.openxmlformats-package.relationships+xml"><pkg:xmlData>)" +
      test::ROOT_RELS + R"(</pkg:xmlData></pkg:part>)" +
      R"(<pkg:part pkg:name="/word/_rels/document.xml.rels" pkg:contentType="application/vnd.openxmlformats-package.relationships+xml"><pkg:xmlData>)" +
      rels({{"rId1", rel_od("styles") + " styles.xml"}}) + R"(</pkg:xmlData></pkg:part>)" +
      R"(<pkg:part pkg:name="/word/document.xml" pkg:contentType="application/xml"><pkg:xmlData>)" +
      main +
      R"(</pkg:xmlData></pkg:part>)"
      R"(<pkg:part pkg:name="/word/styles.xml" pkg:contentType="application/xml"><pkg:binaryData>AA*A</pkg:binaryData></pkg:part>)"
      R"(</pkg:package>)";
  ReadReport report;
  auto document = read_xml(test::bytes_of(flat), &report);
  ASSERT_TRUE(document) << document.error().to_string();
  EXPECT_EQ(report.warnings, std::vector<std::string>{"docx: word/styles.xml is damaged (invalid base64 data): styles "
                                                      "not read: text keeps its direct formatting"});
}


// ------------------------------------------------------------ too large

// A part that declares more than a part may hold is passed over unread, like
// a damaged one, and said with its size and what is lost; only the main
// document too large refuses the file. The ZIP headers' declared size is
// all it takes, so the test packages stay small.
constexpr uint64_t DECLARED = 300ull << 20;

// One row of the tests on size. Unlike Case it expects a single warning, and `large` plays the
// part of `damaged`: it picks the entry whose header is altered.
struct LargeCase {
  std::string label;
  std::vector<std::pair<std::string, std::string>> main_rels;
  std::vector<std::pair<std::string, std::string>> parts;
  // The part that declares DECLARED bytes.
  std::string large;
  std::string warning;
};

// The picture is reached through rIdA, so a row using this body has to map that id to an image.
const std::string PICTURE_BODY = part(
    "w:document",
    R"(<w:body><w:p><w:r><w:t>Body</w:t></w:r><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
    R"(<wp:extent cx="9525" cy="9525"/><wp:docPr id="1" name="p"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
    R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill><a:blip r:embed="rIdA"/></pic:blipFill></pic:pic>)"
    R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body>)");

// One row for each kind of part with its own description of the loss, and a last one for a part
// that no relationship names, which is still reported but with no more than "left out".
std::vector<LargeCase> large_cases() {
  // One neutral root element serves for several kinds of part, because a part passed over for its
  // size is never parsed and its content cannot affect the result.
  const std::string some = part("w:root", "");
  return {
      {"numbering", {{"rId1", rel_od("numbering") + " numbering.xml"}}, {{"word/numbering.xml", some}},
       "word/numbering.xml", "docx: word/numbering.xml is too large (300 MiB): list numbering not read: lists lose their labels"},
      {"styles", {{"rId1", rel_od("styles") + " styles.xml"}}, {{"word/styles.xml", some}}, "word/styles.xml",
       "docx: word/styles.xml is too large (300 MiB): styles not read: text keeps its direct formatting"},
      {"settings", {{"rId1", rel_od("settings") + " settings.xml"}}, {{"word/settings.xml", some}},
       "word/settings.xml",
       "docx: word/settings.xml is too large (300 MiB): settings not read: the document's options take their "
       "defaults"},
      {"theme", {{"rId1", rel_od("theme") + " theme/theme1.xml"}}, {{"word/theme/theme1.xml", some}},
       "word/theme/theme1.xml",
       "docx: word/theme/theme1.xml is too large (300 MiB): theme not read: its colours and fonts take their "
       "defaults"},
      {"footnotes", {{"rId1", rel_od("footnotes") + " footnotes.xml"}}, {{"word/footnotes.xml", some}},
       "word/footnotes.xml", "docx: word/footnotes.xml is too large (300 MiB): footnotes not read: their marks and text are left "
       "out"},
      {"endnotes", {{"rId1", rel_od("endnotes") + " endnotes.xml"}}, {{"word/endnotes.xml", some}},
       "word/endnotes.xml", "docx: word/endnotes.xml is too large (300 MiB): endnotes not read: their marks and text are left out"},
      {"comments", {{"rId1", rel_od("comments") + " comments.xml"}}, {{"word/comments.xml", some}},
       "word/comments.xml", "docx: word/comments.xml is too large (300 MiB): comments not read"},
      {"a header",
       {{"rIdH", rel_od("header") + " header1.xml"}, {"rIdF", rel_od("footer") + " footer1.xml"}},
       {{"word/document.xml", HEADER_BODY}, {"word/header1.xml", HEADER}, {"word/footer1.xml", part("w:ftr", "<w:p/>")}},
       "word/header1.xml", "docx: word/header1.xml is too large (300 MiB): header not read"},
      {"a picture", {{"rIdA", rel_od("image") + " media/a.png"}},
       {{"word/document.xml", PICTURE_BODY}, {"word/media/a.png", "png"}}, "word/media/a.png",
       "docx: word/media/a.png is too large (300 MiB): picture left out"},
      {"a part nothing names", {}, {{"word/big.bin", "bin"}}, "word/big.bin",
       "docx: word/big.bin is too large (300 MiB): left out"},
  };
}

// Builds the package for a row the way the first test does, defaults first and the row's parts
// over them, but alters a declared size instead of a checksum. With no parts in the row, `large`
// can still name a default such as word/document.xml.
std::vector<uint8_t> large_package(const LargeCase& c) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", test::DOCUMENT_BODY},
      {"word/_rels/document.xml.rels", rels(c.main_rels)},
  };
  for (const auto& [name, text] : c.parts) {
    bool replaced = false;
    for (auto& [known, known_text] : parts)
      if (known == name) known_text = text, replaced = true;
    if (!replaced) parts.emplace_back(name, text);
  }
  test::RawZip zip;
  for (const auto& [name, text] : parts) {
    // Deflated, so the entry's data is found before its size is judged.
    zip.deflated(name, text);
    // Only the declared size changes; the compressed data stays as small as the text given. last()
    // is the entry just added, so this has to stay directly behind deflated().
    if (name == c.large) zip.last().size = DECLARED;
  }
  return zip.build();
}

TEST(ReadUnreadableParts, APartOtherThanTheMainDocumentTooLargeIsPassedOverAndSaid) {
  for (const LargeCase& c : large_cases()) {
    SCOPED_TRACE(c.label);
    ReadReport report;
    auto document = read_with_password(large_package(c), std::nullopt, &report);
    ASSERT_TRUE(document) << document.error().to_string();
    EXPECT_EQ(report.warnings, std::vector<std::string>{c.warning});
    // A picture that is present but too large is not a missing one, so the count stays at zero in
    // the picture row too.
    EXPECT_EQ(report.missing_pictures, 0u);
  }
}

TEST(ReadUnreadableParts, TheMainDocumentTooLargeRefusesTheFile) {
  // No relationships or extra parts are needed: the default main document is the one made too
  // large. The warning field goes unused, since the read fails and no report is asked for.
  const LargeCase main{"main", {}, {}, "word/document.xml", ""};
  const auto document = read_with_password(large_package(main), std::nullopt, nullptr);
  ASSERT_FALSE(document);
  // The error is checked as a value and then as text, so both its kind and the "limit exceeded: "
  // prefix that to_string() adds are fixed.
  EXPECT_EQ(document.error(), DocxError::limit("part word/document.xml declares 314572800 bytes"));
  EXPECT_EQ(document.error().to_string(), "limit exceeded: part word/document.xml declares 314572800 bytes");
}

// ------------------------------------------------ the main relationships

// The parts the main document's relationships would have named.
const std::vector<std::pair<std::string, std::string>> NAMED_PARTS = {
    {"word/styles.xml", part("w:styles", "")},
    {"word/numbering.xml", part("w:numbering", "")},
    {"word/footer1.xml", part("w:ftr", "<w:p/>")},
};

// The count and the names come from NAMED_PARTS, listed in alphabetical order and not in the order
// stored. Adding or removing a part there means changing both here. The header that the body
// refers to is not listed, as no such part is in the package.
const std::string MISSING_RELS =
    "docx: word/_rels/document.xml.rels is missing: the document's styles, list numbering, settings, notes, "
    "comments, headers, footers, pictures and links are left out (3 parts not read: word/footer1.xml, "
    "word/numbering.xml, word/styles.xml)";

TEST(ReadUnreadableParts, MissingOrMisnamedMainRelationshipsAreSaidWithWhatIsLost) {
  struct NameCase {
    std::string label;
    // The relationships part's name in the directory and in its local
    // header (none: no such entry); the UTF-8 flag.
    std::optional<std::string> directory_name;
    // Set where the two names are to differ. The entry itself is added only when `directory_name`
    // has a value, so in the row "absent" this field and the flags are not used.
    std::optional<std::string> local_name;
    uint16_t flags = 0;
    std::vector<std::string> warnings;
  };
  // The relationships entry follows two fixed parts and three named ones, so it is number 5
  // counting from zero. A misnamed entry gives two warnings, the loss first and the damaged name
  // second. The invalid byte 0xFF is shown as the replacement character, bytes EF BF BD. The
  // literals are split after the escapes because the following `e` would otherwise be read as
  // another hex digit.
  const std::vector<NameCase> cases = {
      {"absent", std::nullopt, std::nullopt, 0, {MISSING_RELS}},
      {"a byte changed in the directory's name", "word/_rels/docuoent.xml.rels", "word/_rels/document.xml.rels", 0,
       {MISSING_RELS + " (the package holds word/_rels/docuoent.xml.rels, which is not its name)",
        "docx: zip entry 5 has a damaged name: the archive's directory calls it "
        "\"word/_rels/docuoent.xml.rels\", its local header \"word/_rels/document.xml.rels\""}},
      {"a name that is not UTF-8", "word/_rels/docu\xFF" "ent.xml.rels", std::nullopt, 0x800,
       {MISSING_RELS,
        "docx: zip entry 5 has a damaged name: \"word/_rels/docu\xEF\xBF\xBD" "ent.xml.rels\" is not valid UTF-8"}},
  };
  // Valid relationships, which the misnamed rows must still not apply: the expected text counts
  // styles and numbering among the parts not read.
  const std::string rels_text = rels({{"rId1", rel_od("styles") + " styles.xml"},
                                      {"rId2", rel_od("numbering") + " numbering.xml"}});
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    test::RawZip zip;
    zip.stored("_rels/.rels", test::ROOT_RELS);
    zip.stored("word/document.xml", HEADER_BODY);
    for (const auto& [name, text] : NAMED_PARTS) zip.stored(name, text);
    if (c.directory_name) {
      zip.stored(*c.directory_name, rels_text);
      zip.last().local_name = c.local_name;
      zip.last().flags = c.flags;
    }
    ReadReport report;
    auto document = read_with_password(zip.build(), std::nullopt, &report);
    ASSERT_TRUE(document) << document.error().to_string();
    EXPECT_EQ(report.warnings, c.warnings);
  }
}

// The counterpart to the test above: the relationships are just as absent, but the package holds
// no part they would have brought in. docProps/app.xml does not count as one, so there is nothing
// to warn about.
TEST(ReadUnreadableParts, APackageOfTheMainDocumentAloneLosesNothingWithoutRelationships) {
  test::RawZip zip;
  zip.stored("_rels/.rels", test::ROOT_RELS);
  zip.stored("word/document.xml", test::DOCUMENT_BODY);
  zip.stored("docProps/app.xml", "<Properties/>");
  ReadReport report;
  ASSERT_TRUE(read_with_password(zip.build(), std::nullopt, &report));
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
}

// ------------------------------------------------------ content types

TEST(ReadUnreadableParts, ADamagedContentTypesPartIsSaid) {
  const std::string whole =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
      "wordprocessingml.document.main+xml\"/></Types>";
  const std::string lost = ": content types not read: the parts kept for the save take the types their relationships and names imply";
  struct TypesCase {
    std::string label;
    std::string text;
    std::string warning;
  };
  // The invalid row swaps the `m` of "main+xml", at byte 297 counting from zero, for 0xC3. That
  // byte opens a two-byte sequence, but the `a` after it cannot continue one, so a single byte is
  // reported as invalid. Any edit to `whole` ahead of that point shifts the index.
  const std::vector<TypesCase> cases = {
      {"whole", whole, ""},
      {"cut", whole.substr(0, whole.find("<Override")),
       "docx: [Content_Types].xml is malformed XML (the part ends with the element Types open at line 3, column "
       "1)" + lost},
      {"empty", "", "docx: [Content_Types].xml is malformed XML (no root element at line 1, column 1)" + lost},
      {"not UTF-8", std::string(whole).replace(whole.find("main+xml"), 1, "\xC3"),
       "docx: [Content_Types].xml is malformed XML (text that is not UTF-8 (invalid utf-8 sequence of 1 bytes "
       "from index 297))" + lost},
  };
  for (const TypesCase& c : cases) {
    SCOPED_TRACE(c.label);
    test::RawZip zip;
    zip.stored("[Content_Types].xml", c.text);
    zip.stored("_rels/.rels", test::ROOT_RELS);
    zip.stored("word/document.xml", test::DOCUMENT_BODY);
    ReadReport report;
    ASSERT_TRUE(read_with_password(zip.build(), std::nullopt, &report));
    // An empty `warning` stands for no warnings at all; turned into a list as it is, it would
    // demand one blank warning.
    EXPECT_EQ(report.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

}  // namespace
}  // namespace brivel::docx::read
