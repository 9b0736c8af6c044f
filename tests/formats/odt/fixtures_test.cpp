// Packages other programs wrote (data/peers, see make_peers.py), and the
// faults they once showed.
#include "formats/odt/odt.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/object/drawing.h"
#include "docx/zip/zip_reader.h"
#include "docx/zip/zip_writer.h"
#include "formats/model/to_doc.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace odt = brivel::formats::odt;
namespace model = brivel::formats::model;

namespace {

// Parses ODT packages and checks the result: two tests read stored files into a model::Flow and
// compare its paragraphs, lists, tables and runs with fixed values. The other two make their
// package in memory, one by exporting a doc::Document and parsing the result, the other by zipping
// a hand-written content.xml and importing it. fixture() loads a stored file from the peers
// directory under BRIVEL_TEST_DATA, and find_para() then picks a paragraph of the parsed flow by
// its text.
std::vector<uint8_t> fixture(const std::string& name) {
  return brivel::test::read_bytes(std::string(BRIVEL_TEST_DATA) + "/peers/" + name);
}

// Compares the whole text of top-level paragraphs and returns the first match; text inside table
// cells is not searched. The pointer leads into the given blocks, so it holds only while the flow
// lives unchanged, and it is null when nothing matches.
const model::Para* find_para(const std::vector<model::FBlock>& blocks, std::string_view text) {
  for (const model::FBlock& block : blocks) {
    if (const model::Para* p = block.para(); p && p->text() == text) return p;
  }
  return nullptr;
}

TEST(OdtFixtures, HandMadeEdgeCases) {
  const auto flow = odt::parse(fixture("edge.odt"));
  ASSERT_TRUE(flow) << flow.error();
  EXPECT_EQ(flow->meta.title, "Edge cases");
  EXPECT_EQ(flow->meta.author, "Witness");
  // A negative zone offset stays as written: "Z" after it would make the
  // date unreadable.
  EXPECT_EQ(flow->meta.created, "2024-05-01T10:00:00.25-05:00");

  // Only top-level paragraphs go into texts, so cell text such as "Spans two" must be absent from
  // the list compared below; table keeps the last table met.
  std::vector<std::string> texts;
  const model::FTable* table = nullptr;
  for (const model::FBlock& block : flow->blocks) {
    if (const model::Para* p = block.para()) texts.push_back(p->text());
    if (block.table()) table = block.table();
  }
  // The covered cell's own text was merged away; it must not appear
  // before the table.
  EXPECT_EQ(texts, (std::vector<std::string>{"Edge cases", "Before the table.", "first step", "a bullet",
                                             "After an automatic break.", "After a named break."}));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows.size(), 2u);
  // The row holds one cell although it covers two columns: the covered cell leaves no entry of its
  // own, only the colspan of 2 on its neighbour.
  ASSERT_EQ(table->rows[0].size(), 1u);
  EXPECT_EQ(table->rows[0][0].colspan, 2u);
  EXPECT_EQ(table->rows[0][0].text(), "Spans two");

  // Both items take their labels from the one list style.
  const model::ListInfo first_step{true, 0, 1u, brivel::doc::NumFormat::Decimal, 1};
  // Both infos end in the same 1 because the items share a list style; the bullet has empty
  // optionals where the numbered item has a value and a Decimal format.
  EXPECT_EQ(find_para(flow->blocks, "first step")->list, first_step);
  EXPECT_EQ(flow->level_text(first_step), "%1.");
  EXPECT_EQ(find_para(flow->blocks, "a bullet")->list, (model::ListInfo{false, 1, std::nullopt, std::nullopt, 1}));
  EXPECT_TRUE(find_para(flow->blocks, "After an automatic break.")->page_break);
  EXPECT_FALSE(find_para(flow->blocks, "After a named break.")->page_break);
}

TEST(OdtFixtures, LibreOfficeAndPandoc) {
  // An ASSERT_ returns from the whole test, so a failure on lo.odt leaves pd.odt unchecked; the
  // name streamed into the messages tells which package failed.
  for (const char* name : {"lo.odt", "pd.odt"}) {
    odt::ReadReport report;
    const auto flow = odt::parse(fixture(name), &report);
    ASSERT_TRUE(flow) << name << ": " << flow.error();
    const model::Para* first = find_para(flow->blocks, "First heading");
    ASSERT_NE(first, nullptr) << name;
    EXPECT_EQ(first->kind, model::ParaKind::Heading) << name;
    EXPECT_EQ(first->level, 1) << name;
    const model::Para* second = find_para(flow->blocks, "Second heading");
    ASSERT_NE(second, nullptr) << name;
    EXPECT_EQ(second->level, 2) << name;
    ASSERT_NE(find_para(flow->blocks, "inner item"), nullptr) << name;
    // The bulleted list and the numbered one have list styles of their own.
    EXPECT_EQ(find_para(flow->blocks, "inner item")->list, (model::ListInfo{false, 1, std::nullopt, std::nullopt, 2}))
        << name;
    ASSERT_NE(find_para(flow->blocks, "first step"), nullptr) << name;
    const model::ListInfo first_step{true, 0, 1u, brivel::doc::NumFormat::Decimal, 3};
    EXPECT_EQ(find_para(flow->blocks, "first step")->list, first_step) << name;
    EXPECT_EQ(flow->level_text(first_step), "%1.") << name;

    size_t images = 0;
    bool bold = false;
    bool link = false;
    const model::FTable* table = nullptr;
    for (const model::FBlock& block : flow->blocks) {
      if (block.table()) table = block.table();
      const model::Para* p = block.para();
      if (!p) continue;
      for (const model::Inline& in : p->inlines) {
        // The comparison adds 1 for an image and 0 for anything else.
        images += in.as<model::Inline::Image>() != nullptr;
        if (const auto* run = in.as<model::Inline::Text>()) {
          // The text must be one whole run: "bold words" split over two runs would leave bold
          // false even if both were bold.
          bold = bold || (run->text == "bold words" && run->fmt.bold);
          link = link || run->fmt.link == "https://example.org/page";
        }
      }
    }
    EXPECT_EQ(images, 1u) << name;
    EXPECT_TRUE(bold) << name;
    EXPECT_TRUE(link) << name;
    ASSERT_NE(table, nullptr) << name;
    ASSERT_EQ(table->rows.size(), 3u) << name;
    EXPECT_EQ(table->rows[1][0].text(), "alpha") << name;
    EXPECT_EQ(report.pictures, 0u) << name;
  }
}

TEST(OdtFixtures, PictureOfAnUnknownKindKeepsTheXmlWellFormed) {
  // A picture whose kind is told only by its media name's extension: that
  // extension, "a&b", ends the path written into the content.
  brivel::doc::Document document;
  const std::vector<uint8_t> bytes = {'I', 'I', '*', 0, 1, 2, 3, 4};
  brivel::doc::obj::Image image;
  image.media = document.add_media(bytes, "a&b");
  image.w = 10;
  image.h = 10;
  image.alt = "odd";
  brivel::doc::Paragraph paragraph = brivel::doc::Paragraph::with_text("x", brivel::doc::CharProps{});
  // The offset is the end of the text, so the picture follows the "x". The paragraph is moved into
  // the body only after this has succeeded.
  ASSERT_TRUE(paragraph.insert_object(paragraph.text.size(), brivel::doc::InlineObject(std::move(image)),
                                      brivel::doc::CharPropsRef()));
  document.body = {brivel::doc::para_block(std::move(paragraph))};
  const auto written = odt::export_doc(document);
  ASSERT_TRUE(written) << written.error();
  auto reader = brivel::docx::zip::ZipReader::open(*written);
  ASSERT_TRUE(reader);
  std::string path;
  for (const auto& entry : reader->entries()) {
    if (entry.name.starts_with("Pictures/")) path = entry.name;
  }
  EXPECT_EQ(path, "Pictures/image1.a&b");
  // The whole content reads back: a raw "&" would end it at the picture.
  odt::ReadReport report;
  const auto back = odt::parse(*written, &report);
  ASSERT_TRUE(back);
  EXPECT_FALSE(report.cut_off);
  EXPECT_EQ(report.pictures, 1u) << "its bytes are no picture the reader knows, but it was found";
}

}  // namespace

namespace {

TEST(OdtFixtures, HostileLinksStayText) {
  // The content declares no namespaces and the package has no mimetype entry; the reader accepts
  // both, since it matches prefixes as written.
  const std::string content =
      "<office:document-content><office:body><office:text><text:p><text:a xlink:href=\"https://example.org/\">safe"
      "</text:a> <text:a xlink:href=\"javascript:alert(1)\">hostile</text:a></text:p></office:text></office:body>"
      "</office:document-content>";
  brivel::docx::zip::ZipWriter writer;
  ASSERT_TRUE(writer.add("content.xml", std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
                         brivel::docx::zip::Compression::Deflated));
  // import goes on to a doc::Document, where parse stops at the Flow, so the links are checked on
  // the runs of the finished paragraph.
  const auto document = odt::import(std::move(writer).finish());
  ASSERT_TRUE(document) << document.error();
  const brivel::doc::Paragraph& para = *document->body.at(0)->para();
  EXPECT_EQ(para.text, "safe hostile");
  std::vector<std::string> links;
  for (const brivel::doc::Run& run : para.runs) {
    // Runs without a link are passed over, so the comparison below demands exactly one linked run,
    // the https one.
    if (run.props->link) links.push_back(*run.props->link);
  }
  EXPECT_EQ(links, std::vector<std::string>{"https://example.org/"}) << "a javascript: target keeps its text, unlinked";
}

}  // namespace
