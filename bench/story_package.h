/*
 * Builds a synthetic Word document in memory, with output that depends only on the page count, so
 * repeated runs read the same XML. One function writes the repeated body as a bare fragment; the
 * other wraps it in the root element that declares the `w` prefix, adds matching styles, numbering
 * and relationships, and zips the four parts. The ids are spelled out separately in each part, so
 * a style, list or relationship renamed in one place must be renamed in the others.
 */
#pragma once
// The story-reading benchmark's package: a body of `pages` pages (about 12
// paragraphs each) with styles, list paragraphs, complex and simple fields,
// hyperlinks, bookmarks and tracked insertions, as a zipped package and the
// size of its document.xml.

#include "docx/package/package.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline std::string body_xml(int pages) {
  std::string b;
  // A page here is a unit of text: no page break is written, so layout decides where real pages
  // fall. Each pass adds 1 heading, 8 body and 3 list paragraphs, so 100 pages give 1,200
  // paragraphs. Zero or a negative count gives an empty string.
  for (int page = 0; page < pages; ++page) {
    const std::string n = std::to_string(page);
    // The page number makes both bookmark id and name unique; page 2 gets `h2`, the target of that
    // page's hyperlinks and REF fields.
    b += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"" + n + "\" w:name=\"h" + n +
         "\"/><w:r><w:t>Chapter " + n + "</w:t></w:r><w:bookmarkEnd w:id=\"" + n + "\"/></w:p>";
    for (int i = 0; i < 8; ++i) {
      b += "<w:p><w:pPr><w:pStyle w:val=\"Body\"/><w:spacing w:after=\"120\"/></w:pPr>"
           "<w:r><w:rPr><w:rFonts w:ascii=\"Georgia\"/><w:sz w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">"
           "The quick brown fox jumps over the lazy dog, and the report goes on for a while. </w:t></w:r>"
           "<w:r><w:rPr><w:b/></w:rPr><w:t>Bold words</w:t></w:r><w:r><w:t xml:space=\"preserve\"> on page </w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + n + "</w:t></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
           "<w:hyperlink w:anchor=\"h" + n + "\"><w:r><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>see</w:t></w:r></w:hyperlink>"
           "<w:ins w:author=\"Ann\" w:date=\"2025-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\"> added</w:t></w:r></w:ins></w:p>";
    }
    // All items share `numId` 1, so the list continues across pages: page 1 starts at the fourth
    // item.
    for (int i = 0; i < 3; ++i)
      b += "<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
           "<w:r><w:t>A list item with </w:t></w:r><w:fldSimple w:instr=\" REF h" + n + " \"><w:r><w:t>Chapter " + n +
           "</w:t></w:r></w:fldSimple></w:p>";
  }
  return b;
}

inline std::pair<std::vector<uint8_t>, size_t> story_package(int pages) {
  const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // `sectPr` has to be the last child of the body, so it follows the generated paragraphs.
  const std::string document = "<w:document" + ns + "><w:body>" + body_xml(pages) + "<w:sectPr/></w:body></w:document>";
  std::string styles = "<w:styles" + ns + ">";
  for (const char* id : {"Heading1", "Body", "ListParagraph"})
    styles += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + id +
              "\"/><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:style>";
  styles += "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/></w:style></w:styles>";
  // `numId` 1 leads to abstract list 0, whose level 0 matches the items' `ilvl`.
  const std::string numbering = "<w:numbering" + ns +
                                "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                                "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
                                "w:val=\"0\"/></w:num></w:numbering>";
  // Targets are relative to `word/`, the folder of the document part.
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>"
      "</Relationships>";
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", rels},
      {"word/styles.xml", styles},
      {"word/numbering.xml", numbering},
  };
  std::vector<brivel::docx::package::Entry> entries;
  for (const auto& [name, text] : parts) entries.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  // The size is that of the XML before compression, not of the zipped bytes beside it.
  return {*brivel::docx::package::zip_entries(entries), document.size()};
}

}  // namespace bench
