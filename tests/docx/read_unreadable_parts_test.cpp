// Parts the reader passes over because they cannot be read reach the read's
// report, each once, naming the part, what is wrong with it and what the
// document goes without; the rest of the document is read.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/flat/flat.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx::read {
namespace {

using test::part;
using test::rel_od;
using test::rels;

struct Case {
  std::string label;
  // The main part's relationships and the parts (name, text); the part
  // named `damaged` is stored with a wrong checksum.
  std::vector<std::pair<std::string, std::string>> main_rels;
  std::vector<std::pair<std::string, std::string>> parts;
  std::string damaged;
  std::vector<std::string> warnings;
};

const std::string HEADER_BODY =
    part("w:document", R"(<w:body><w:p><w:r><w:t>Body</w:t></w:r></w:p>)"
                       R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>)"
                       R"(<w:footerReference w:type="default" r:id="rIdF"/></w:sectPr></w:body>)");
const std::string HEADER = part("w:hdr", R"(<w:p><w:r><w:t>Head</w:t></w:r></w:p>)");
const std::string BROKEN = "<?xml version=\"1.0\"?>\n<w:root>\n<w:p a=\"1\"></w:root";

std::vector<Case> cases() {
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
       {"docx: word/footer1.xml is malformed XML (unclosed end tag at line 3, column 12): footer not read"}},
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
       {"docx: docProps/core.xml is malformed XML (unclosed end tag at line 3, column 12): document properties "
        "(title, author, dates) not read"}},
      {"the comments' extension not well-formed",
       {{"rId1", rel_od("comments") + " comments.xml"},
        {"rId2", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended commentsExtended.xml"}},
       {{"word/comments.xml", part("w:comments", R"(<w:comment w:id="0"><w:p/></w:comment>)")},
        {"word/commentsExtended.xml", BROKEN}},
       "",
       {"docx: word/commentsExtended.xml is malformed XML (unclosed end tag at line 3, column 12): comment replies "
        "and done marks not read"}},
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

TEST(ReadUnreadableParts, EachIsSaidOnceWithWhatIsLost) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.label);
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
      zip.stored(name, text);
      if (name == c.damaged) zip.last().crc ^= 1;
    }
    ReadReport report;
    auto document = read_with_password(zip.build(), std::nullopt, &report);
    ASSERT_TRUE(document) << document.error().to_string();
    EXPECT_EQ(report.warnings, c.warnings);
    EXPECT_EQ(report.missing_pictures, 0u);
  }
}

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
  zip.stored("word/_rels/document.xml.rels", rels({{"rIdA", rel_od("image") + " media/a.png"},
                                                    {"rIdB", rel_od("image") + " media/absent.png"}}));
  zip.stored("word/media/a.png", "not really a picture");
  zip.last().crc ^= 1;
  ReadReport report;
  auto document = read_with_password(zip.build(), std::nullopt, &report);
  ASSERT_TRUE(document) << document.error().to_string();
  // The damaged one is named; only the absent one counts as missing.
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{"docx: word/media/a.png is damaged (CRC mismatch): picture left out"});
  EXPECT_EQ(report.missing_pictures, 1u);
}

TEST(ReadUnreadableParts, AFlatOpcPartThatDoesNotDecodeIsSaidByWhatIsLost) {
  std::string main = part("w:document", "<w:body/>");
  main.erase(0, main.find('\n') + 1);  // no declaration inside the file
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

}  // namespace
}  // namespace brivel::docx::read
