// The dispatch by extension: normalising, the formats it claims, and the
// round of import and export through it.
#include "formats/formats.h"

#include "doc/document/document.h"
#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats = brivel::formats;

namespace dispatch_test {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Dispatch, Extensions) {
  struct Case {
    std::string ext;
    bool imports;
    bool exports;
    std::string_view starts;  // start of the exported bytes
  };
  // All leading dots are dropped and ASCII case is ignored, so "..text" works. A trailing dot
  // stays part of the name, which makes "Txt." unknown. The non-ASCII row shows that a near match
  // is not accepted either.
  const std::vector<Case> cases = {
      {"txt", true, true, "x"},
      {".TXT", true, true, "x"},
      {"..text", true, true, "x"},
      {"Txt.", false, false, ""},
      {"html", true, true, "<!DOCTYPE html>"},
      {"HTM", true, true, "<!DOCTYPE html>"},
      {"XHTML", true, true, "<!DOCTYPE html>"},
      {"htmls", false, false, ""},
      {"odt", true, true, "PK\x03\x04"},
      {".ODT", true, true, "PK\x03\x04"},
      {"RTF", true, true, "{\\rtf1\\ansi"},
      {"md", true, true, "x"},
      {".MARKDOWN", true, true, "x"},
      {"Md.", false, false, ""},
      {".", false, false, ""},
      {"", false, false, ""},
      {"T\xC3\x8BXT", false, false, ""},
      {"json", false, false, ""},
      {"docx", false, false, ""},
      {"pdf", false, false, ""},
  };
  const brivel::doc::Document document = brivel::doc::Document::from_text("x");
  for (const Case& c : cases) {
    const auto imported = formats::import(c.ext, bytes_of("a\nb"));
    // The results have two layers: the outer one tells whether the extension is claimed, the inner
    // one whether the work succeeded. Only the outer is checked here, because "a\nb" is no valid
    // ODT package and that import may well fail inside.
    EXPECT_EQ(imported.has_value(), c.imports) << c.ext;
    const auto exported = formats::export_doc(c.ext, document);
    // Fatal, because the lines below look inside the result.
    ASSERT_EQ(exported.has_value(), c.exports) << c.ext;
    if (!exported) continue;
    ASSERT_TRUE(*exported) << c.ext;
    // Built from the byte range, not from a C string, so zero bytes in the ODT package do not cut
    // the text short.
    const std::string text((*exported)->begin(), (*exported)->end());
    EXPECT_TRUE(text.starts_with(c.starts)) << c.ext << ": " << text;
  }
  EXPECT_EQ(formats::normalize_extension("..Md"), "md");
  // Only ASCII letters are lowered; the two UTF-8 bytes of a capital letter with diaeresis come
  // back unchanged.
  EXPECT_EQ(formats::normalize_extension("\xC3\x8B"), "\xC3\x8B");
}

TEST(Dispatch, ImportAndExportWith) {
  // No bytes at all is valid text input, and the document still gets one empty paragraph instead
  // of an empty body.
  auto empty = formats::import("txt", {});
  ASSERT_TRUE(empty && *empty);
  ASSERT_EQ((*empty)->body.size(), 1u);
  EXPECT_EQ((*empty)->body[0]->para()->text, "");

  const brivel::doc::Document document = brivel::doc::Document::from_text("one\ntwo");
  // The markup option must make no difference to a document that has no comments or tracked
  // changes to show.
  for (const bool markup : {false, true}) {
    const auto plain = formats::export_doc("html", document);
    const auto with = formats::export_with("html", document, formats::ExportOptions{markup});
    ASSERT_TRUE(plain && with && *plain && *with);
    EXPECT_EQ(**plain, **with);
  }
  EXPECT_FALSE(formats::export_with("docx", document, formats::ExportOptions{true}));
}

TEST(Dispatch, WhatTextExportsLeaveOut) {
  namespace doc = brivel::doc;
  doc::Document document = doc::Document::from_text("body\nmore");
  EXPECT_TRUE(formats::left_out("html", document).empty());
  (void)document.add_part(doc::PartKind::Header, {doc::para_block(doc::Paragraph::with_text("head", {}))});
  (void)document.add_part(doc::PartKind::Footer, {doc::para_block(doc::Paragraph::with_text("foot", {}))});
  (void)document.add_part(doc::PartKind::Footnote, {doc::para_block(doc::Paragraph::with_text("note", {}))});
  // A default comment is enough, since the report counts entries and not their text.
  document.comments[1] = doc::Comment{};
  doc::Paragraph para = doc::Paragraph::with_text("seen gone", {});
  // Covers "gone", characters 5 up to but not including 9. It has to come before the insertions at
  // 0, which shift the text and would leave the range on other characters.
  ASSERT_TRUE(para.format(5, 9, [](doc::CharProps& p) { p.hidden = true; }));
  ASSERT_TRUE(para.insert_object(0, doc::obj::Graphic{}, doc::CharPropsRef()));
  doc::obj::Graphic described;
  // The description decides how a drawing is reported: without one it is left out of both lists
  // below, while this one is missing only from the ODT export.
  described.alt = "Sales chart";
  ASSERT_TRUE(para.insert_object(0, described, doc::CharPropsRef()));
  doc::obj::Image lost;
  // No media of this name was added to the document, which is what makes the picture count as one
  // whose image is missing.
  lost.media = "gone.png";
  ASSERT_TRUE(para.insert_object(0, lost, doc::CharPropsRef()));
  // In a table cell, so the walk reaches cells too.
  doc::Table table = doc::Table::make(1, 1, 100);
  table.rows[0].cells[0].blocks = {doc::para_block(std::move(para))};
  document.body.push_back(doc::make_block(doc::Block(std::move(table))));
  // The extension is normalised here as well. Header and footer share one count, hence 2.
  EXPECT_EQ(formats::left_out(".TXT", document),
            (std::vector<std::string>{"2 headers and footers", "1 footnote or endnote", "1 comment",
                                      "1 shape or drawing without a description", "1 picture whose image is missing",
                                      "hidden and deleted text"}));
  // ODT has no place for a drawing's description either.
  EXPECT_EQ(formats::left_out("odt", document),
            (std::vector<std::string>{"2 headers and footers", "1 footnote or endnote", "1 comment",
                                      "1 shape or drawing without a description", "1 drawing with a description",
                                      "1 picture whose image is missing", "hidden and deleted text"}));
  // An empty list for an extension that is not claimed here does not mean that nothing would be
  // lost.
  EXPECT_TRUE(formats::left_out("pdf", document).empty());
  // Equal for this document only: with a picture whose file exists, the two lists differ, as the
  // next test shows.
  EXPECT_EQ(formats::left_out("md", document), formats::left_out("txt", document));
  // No text format draws a watermark.
  doc::Document marked = doc::Document::from_text("x");
  marked.settings.watermark = doc::Watermark{};
  for (const char* ext : {"odt", "rtf", "html", "md", "txt", "tex"}) {
    EXPECT_EQ(formats::left_out(ext, marked), std::vector<std::string>{"the watermark"}) << ext;
  }
  EXPECT_TRUE(formats::left_out("pdf", marked).empty());
}

// What the text writers write in a simpler form, and the section breaks and
// pictures they leave out, said with counts.
TEST(Dispatch, WhatTextExportsSimplifyOrDropInTheBody) {
  namespace doc = brivel::doc;
  doc::Document document = doc::Document::from_text("body");
  doc::Paragraph first = doc::Paragraph::with_text("landscape section ends here", {});
  // A section set on a paragraph ends that section there. With this paragraph placed first, the
  // document has one break and a last section after it.
  first.section.emplace();
  document.body.insert(document.body.begin(), doc::make_block(std::move(first)));
  doc::Paragraph para = doc::Paragraph::with_text("x", {});
  doc::obj::Image picture;
  // Registering the media gives the picture a name that resolves, so it is reported as a picture
  // and not as one with a missing image. The eight bytes are just the PNG signature.
  picture.media = document.add_media({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png");
  ASSERT_TRUE(para.insert_object(0, picture, doc::CharPropsRef()));
  ASSERT_TRUE(para.insert_object(0, doc::obj::Equation{}, doc::CharPropsRef()));
  doc::obj::Field page;
  page.instr = " PAGE ";
  ASSERT_TRUE(para.insert_object(0, page, doc::CharPropsRef()));
  // This start and the end inserted below form one field. Together with PAGE that makes the 2
  // fields expected later, and the HYPERLINK one is counted a second time as a link.
  ASSERT_TRUE(para.insert_object(0, doc::obj::FieldStart{" HYPERLINK \"https://example.com\" ", false},
                                 doc::CharPropsRef()));
  ASSERT_TRUE(para.insert_object(3, doc::obj::FieldEnd{}, doc::CharPropsRef()));
  document.body.push_back(doc::make_block(std::move(para)));
  // A merged cell holding a list paragraph.
  const uint32_t list = document.numbering.add_list(doc::ListKind::Number);
  doc::Table table = doc::Table::make(1, 2, 100);
  table.rows[0].cells[0].props.span = 2;
  // The first cell now spans both columns, so the second must go for the row to keep its width of
  // two.
  table.rows[0].cells.pop_back();
  doc::Paragraph item = doc::Paragraph::with_text("item", {});
  item.props.make_mut().numbering = doc::NumRef{list, 0};
  table.rows[0].cells[0].blocks = {doc::para_block(std::move(item))};
  document.body.push_back(doc::make_block(doc::Block(std::move(table))));

  // The same picture and section break are reported differently by format: Markdown links to the
  // picture file, plain text drops the picture, and RTF still keeps the page setup of the last
  // section.
  EXPECT_EQ(formats::left_out("md", document),
            (std::vector<std::string>{"1 picture file (the text links to it by name)",
                                      "1 section break and its page setup"}));
  EXPECT_EQ(formats::left_out("txt", document),
            (std::vector<std::string>{"1 picture", "1 section break and its page setup"}));
  EXPECT_EQ(formats::left_out("rtf", document),
            (std::vector<std::string>{"1 section break and the page setup of the sections before the last"}));
  EXPECT_EQ(formats::left_out("html", document), (std::vector<std::string>{"1 section break and its page setup"}));
  EXPECT_EQ(formats::simplified("md", document),
            (std::vector<std::string>{"1 equation as linear text", "2 fields as their results",
                                      "1 link made by a HYPERLINK field as plain text", "1 merged cell as single cells",
                                      "1 list paragraph in a table cell as plain text"}));
  // Shorter than the Markdown list because ODT can hold merged cells and lists inside cells. The
  // TeX list below also loses the equation entry.
  EXPECT_EQ(formats::simplified("odt", document),
            (std::vector<std::string>{"1 equation as linear text", "2 fields as their results",
                                      "1 link made by a HYPERLINK field as plain text"}));
  EXPECT_EQ(formats::simplified("tex", document),
            (std::vector<std::string>{"2 fields as their results", "1 link made by a HYPERLINK field as plain text"}));
  EXPECT_TRUE(formats::simplified("docx", document).empty());

  // Numbers past what a Markdown or RTF list can count to.
  doc::Document big;
  const uint32_t num = big.numbering.add_list(doc::ListKind::Number);
  // One value that passes both limits tested below, 999999999 and 2147483647, while still fitting
  // the 32-bit unsigned field.
  big.numbering.abstracts.back().levels[0].start = 3'000'000'000u;
  doc::Paragraph numbered = doc::Paragraph::with_text("big", {});
  numbered.props.make_mut().numbering = doc::NumRef{num, 0};
  big.body = {doc::para_block(std::move(numbered))};
  EXPECT_EQ(formats::left_out("md", big),
            std::vector<std::string>{"1 list number above 999999999 (a Markdown list cannot count there)"});
  EXPECT_EQ(formats::left_out("rtf", big),
            std::vector<std::string>{"1 list number above 2147483647 (an RTF list cannot count there)"});
  EXPECT_TRUE(formats::left_out("odt", big).empty());

  // Numbering styles a format lacks are written in digits, said as a
  // simpler form.
  big.numbering.abstracts.back().levels[0].start = 1;
  big.numbering.abstracts.back().levels[0].format = doc::NumFormat::LowerRoman;
  // A numbering style the format lacks changes how the label looks but loses nothing, so it
  // belongs in simplified() and not here.
  EXPECT_TRUE(formats::left_out("md", big).empty());
  EXPECT_EQ(formats::simplified("md", big),
            std::vector<std::string>{"1 list label in digits (a numbering style the format lacks)"});
  // HTML has a lower Roman list style, so the same list needs no simpler form there.
  EXPECT_TRUE(formats::simplified("html", big).empty());
  // ODT names ordinals as LibreOffice does; neither ODT nor RTF names the
  // Chicago symbols.
  big.numbering.abstracts.back().levels[0].format = doc::NumFormat::Ordinal;
  EXPECT_TRUE(formats::simplified("odt", big).empty());
  EXPECT_TRUE(formats::simplified("rtf", big).empty());
  big.numbering.abstracts.back().levels[0].format = doc::NumFormat::Chicago;
  EXPECT_EQ(formats::simplified("odt", big),
            std::vector<std::string>{"1 list label in digits (a numbering style the format lacks)"});
  // ODF has no legal numbering.
  big.numbering.abstracts.back().levels[0].format = doc::NumFormat::UpperRoman;
  // Upper Roman is a style ODT can name, so the legal flag alone causes the entry expected below,
  // with no second one about digits.
  big.numbering.abstracts.back().levels[0].legal = true;
  EXPECT_EQ(formats::simplified("odt", big),
            std::vector<std::string>{"1 legal list label with the numbers of the levels above in their own styles "
                                     "(ODF has no legal numbering)"});
  EXPECT_TRUE(formats::simplified("rtf", big).empty());
  // Cleared before the format changes, so that the plain text check sees an ordinal label without
  // legal numbering.
  big.numbering.abstracts.back().levels[0].legal = false;
  big.numbering.abstracts.back().levels[0].format = doc::NumFormat::Ordinal;
  EXPECT_TRUE(formats::simplified("txt", big).empty());
  EXPECT_TRUE(formats::simplified("html", doc::Document::from_text("plain")).empty());
}

}  // namespace dispatch_test
