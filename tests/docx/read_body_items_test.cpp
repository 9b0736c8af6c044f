// The body's paragraphs, and those of its tables, are read straight from
// the parser's items; the same paragraphs inside a block-level custom XML
// element are read from element trees. Both roads must give the same document, for hand-made paragraphs
// that stress what the items reader does itself and for real files.

#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "json/codec.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace brivel::docx::test {
namespace {

constexpr std::string_view BODY_WRAP_OPEN = "<w:customXml w:element=\"wrap\">";
constexpr std::string_view BODY_WRAP_CLOSE = "</w:customXml>";

// The document.xml with the body's blocks (all but a final sectPr) inside
// one custom XML element; empty when the body is not found.
std::string body_wrapped(std::string xml) {
  const size_t body = xml.find("<w:body>");
  const size_t body_end = xml.rfind("</w:body>");
  if (body == std::string::npos || body_end == std::string::npos || body_end < body) return {};
  size_t close_at = body_end;
  const size_t sect = xml.rfind("<w:sectPr", body_end);
  if (sect != std::string::npos && sect > body && xml.find("</w:p>", sect) > body_end) close_at = sect;
  xml.insert(close_at, BODY_WRAP_CLOSE);
  xml.insert(body + 8, BODY_WRAP_OPEN);
  return xml;
}

// The JSON of a package read as it is and with its body wrapped.
std::pair<std::string, std::string> read_both_ways(Package package) {
  const auto direct = read::read_opened(package);
  auto it = package.parts.find("word/document.xml");
  if (it == package.parts.end() || !direct) return {};
  const auto bytes = it->second.span();
  const std::string other = body_wrapped(std::string(bytes.begin(), bytes.end()));
  if (other.empty()) return {};
  it->second = package::PartBytes(std::vector<uint8_t>(other.begin(), other.end()));
  const auto through_trees = read::read_opened(package);
  if (!through_trees) return {};
  return {doc::write_document_file(*direct), doc::write_document_file(*through_trees)};
}

// A package of the body given, with a hyperlink relationship and one footnote.
Package package_with_body(const std::string& body) {
  Package p;
  const std::string doc = part("w:document", "<w:body>" + body + "<w:sectPr/></w:body>");
  const std::string notes = part("w:footnotes", "<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>");
  p.parts.emplace("word/document.xml", package::PartBytes(bytes_of(doc)));
  p.parts.emplace("word/footnotes.xml", package::PartBytes(bytes_of(notes)));
  p.parts.emplace("word/_rels/document.xml.rels",
                  package::PartBytes(bytes_of(rels({{"rId9", rel_od("hyperlink") + " https://example.com/x"},
                                                    {"rId8", rel_od("footnotes") + " footnotes.xml"}},
                                                   {"rId9"}))));
  return p;
}

TEST(ReadBodyItems, ParagraphsComeOutAsTheElementReaderMakesThem) {
  const std::string_view cases[] = {
      // Plain runs, properties, text needing cleaning, empty and odd texts.
      "<w:p><w:r><w:t>plain</w:t></w:r><w:r><w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr><w:t>bold</w:t></w:r></w:p>",
      "<w:p><w:r><w:t xml:space=\"preserve\"> a &amp; b &#x9;tab&#10;line\u00e9 </w:t><w:t/><w:t>x<![CDATA[<y>]]></w:t>"
      "</w:r></w:p>",
      "<w:p><w:r><w:t>bad \x01 control \xEF\xBF\xBC anchor</w:t><w:delText>gone</w:delText><w:tab/>"
      "<w:lastRenderedPageBreak/><w:br w:type=\"page\"/><w:cr/><w:noBreakHyphen/><w:sym w:char=\"F0E0\" "
      "w:font=\"Wingdings\"/></w:r></w:p>",
      // A text element with an element inside, run properties after content,
      // twice, and a paragraph's properties after content.
      "<w:p><w:r><w:t>a<w:x/>b</w:t></w:r></w:p>",
      "<w:p><w:r><w:t>before</w:t><w:rPr><w:i/></w:rPr><w:t>after</w:t><w:rPr><w:b/></w:rPr></w:r></w:p>",
      "<w:p><w:r><w:t>text</w:t></w:r><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:pPr><w:jc w:val=\"right\"/></w:pPr>"
      "</w:p>",
      // Paragraph properties with a tracked mark, changes and a section.
      "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:rPr><w:ins w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/>"
      "<w:rPrChange w:author=\"B\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr><w:pPrChange w:author=\"C\">"
      "<w:pPr><w:jc w:val=\"left\"/></w:pPr></w:pPrChange><w:sectPr/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
      // Formats repeated in other contexts (links, insertions, a formatting
      // change each time), read once and shared.
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r>"
      "<w:hyperlink w:anchor=\"x\"><w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r></w:hyperlink><w:ins w:author=\"A\">"
      "<w:r><w:rPr><w:b/><w:rPrChange w:author=\"B\"><w:rPr/></w:rPrChange></w:rPr><w:t>c</w:t></w:r></w:ins></w:p>"
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>d</w:t></w:r><w:r><w:rPr>"
      "<w:b w:val=\"0\"/></w:rPr><w:t>e</w:t></w:r><w:r><w:rPr><w:b/><w:rPrChange w:author=\"C\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>f</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>g</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/><w:numberingChange w:author=\"D\" "
      "w:original=\"1.\"/></w:numPr></w:pPr><w:r><w:t>h</w:t></w:r></w:p>",
      // One format, and none, in links to other places and insertions by
      // other authors one after another: each context its own record.
      "<w:p><w:hyperlink w:anchor=\"one\"><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>"
      "</w:hyperlink><w:hyperlink w:anchor=\"two\"><w:r><w:rPr><w:b/></w:rPr><w:t>c</w:t></w:r><w:r><w:t>d</w:t>"
      "</w:r></w:hyperlink><w:ins w:author=\"A\"><w:r><w:rPr><w:b/></w:rPr><w:t>e</w:t></w:r></w:ins>"
      "<w:ins w:author=\"B\"><w:r><w:rPr><w:b/></w:rPr><w:t>f</w:t></w:r><w:r><w:t>g</w:t></w:r></w:ins>"
      "<w:hyperlink w:anchor=\"one\"><w:r><w:t>h</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>i</w:t></w:r>"
      "</w:hyperlink><w:r><w:rPr><w:b/></w:rPr><w:t>j</w:t></w:r></w:p>",
      // Containers: links, tracked changes and moves, nested in each other.
      "<w:p><w:hyperlink r:id=\"rId9\" w:anchor=\"frag\"><w:ins w:author=\"A\"><w:r><w:t>link</w:t></w:r></w:ins>"
      "</w:hyperlink><w:hyperlink w:anchor=\"here\"><w:r><w:t>anchor</w:t></w:r></w:hyperlink>"
      "<w:del w:author=\"B\" w:date=\"d\"><w:r><w:delText>old</w:delText></w:r></w:del>"
      "<w:smartTag><w:customXml><w:dir><w:bdo><w:r><w:t>deep</w:t></w:r></w:bdo></w:dir></w:customXml></w:smartTag>"
      "</w:p>",
      "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"m\"/><w:moveFrom w:author=\"A\"><w:r><w:t>moved</w:t></w:r>"
      "</w:moveFrom><w:moveFromRangeEnd w:id=\"1\"/></w:p><w:p><w:moveToRangeStart w:id=\"2\" w:name=\"m\"/>"
      "<w:moveTo w:author=\"A\"><w:r><w:t>moved</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id=\"2\"/></w:p>",
      // Complex and simple fields, nested, locked, across paragraphs.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/></w:r><w:r><w:instrText> PAGE </w:instrText>"
      "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>3</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\" REF x \"><w:r><w:rPr><w:i/></w:rPr>"
      "<w:t>ref</w:t></w:r></w:fldSimple></w:p>",
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> TOC \\o </w:instrText>"
      "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>entry</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>more</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
      // Markers between and in paragraphs, and elements left to the trees.
      "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:p><w:proofErr w:type=\"spellStart\"/><w:r><w:t>x</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"0\"/><w:r><w:ruby><w:rubyPr><w:hps w:val=\"10\"/></w:rubyPr><w:rt><w:r><w:t>a</w:t>"
      "</w:r></w:rt><w:rubyBase><w:r><w:t>b</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>",
      // A note reference waiting for its custom mark.
      "<w:p><w:r><w:footnoteReference w:id=\"1\" w:customMarkFollows=\"1\"/><w:t>*</w:t><w:tab/></w:r>"
      "<w:r><w:footnoteReference w:id=\"1\"/><w:lastRenderedPageBreak/><w:t>after</w:t></w:r></w:p>",
      // A prefix of its own declared on the paragraph.
      "<x:p xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:r><x:t>x</x:t></x:r></x:p>",
      // A dropped capital's frame joins the paragraph after it.
      "<w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>rop cap</w:t></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>",
  };
  for (const std::string_view body : cases) {
    const auto [direct, through_trees] = read_both_ways(package_with_body(std::string(body)));
    ASSERT_FALSE(direct.empty()) << body;
    EXPECT_EQ(direct, through_trees) << body;
  }
}

// The paragraphs of a body's table are read from the items too, found in
// them by their place in the table's tree: each must come out as from the
// tree, in its own cell, with its own formats, nested tables included.
TEST(ReadBodyItems, TableParagraphsComeOutAsTheElementReaderMakesThem) {
  const std::string_view cases[] = {
      // Cells of one and of several paragraphs, formats repeated across
      // cells and changed between them, and an empty cell paragraph.
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/>"
      "</w:rPr><w:t>a1</w:t></w:r></w:p><w:p><w:r><w:t>a2</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:pPr><w:jc w:val=\"right\"/><w:spacing w:after=\"0\"/></w:pPr><w:r><w:t>b1</w:t></w:r></w:p>"
      "</w:tc></w:tr><w:tr><w:tc><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:i/></w:rPr>"
      "<w:t>c1</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>",
      // A table in a cell, a paragraph after it, and a content control
      // around a cell's paragraph.
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>outer</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:pPr>"
      "<w:ind w:left=\"360\"/></w:pPr><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r>"
      "<w:t>after</w:t></w:r></w:p></w:tc><w:tc><w:sdt><w:sdtPr><w:alias w:val=\"c\"/></w:sdtPr><w:sdtContent>"
      "<w:p><w:r><w:t>controlled</w:t></w:r></w:p></w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>",
      // Marks, changes and sections of cell paragraphs, links, a field
      // across two cells, markers before the table and in a cell.
      "<w:bookmarkStart w:id=\"0\" w:name=\"t\"/><w:tbl><w:tr><w:tc><w:p><w:pPr><w:rPr><w:ins w:author=\"A\"/>"
      "</w:rPr><w:pPrChange w:author=\"B\"><w:pPr/></w:pPrChange></w:pPr><w:hyperlink w:anchor=\"t\"><w:r>"
      "<w:t>link</w:t></w:r></w:hyperlink><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> PAGE "
      "</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r>"
      "<w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:footnoteReference "
      "w:id=\"1\"/></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>body</w:t></w:r></w:p>",
      // A dropped capital's frame in a cell joins the paragraph after it.
      "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\"/></w:pPr><w:r><w:t>D</w:t>"
      "</w:r></w:p><w:p><w:r><w:t>rop</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
  };
  for (const std::string_view body : cases) {
    const auto [direct, through_trees] = read_both_ways(package_with_body(std::string(body)));
    ASSERT_FALSE(direct.empty()) << body;
    EXPECT_EQ(direct, through_trees) << body;
  }
}

// A body table without wrappers around its rows and cells is read from
// the items as a whole, its properties through the element readers: its
// structure must come out as from the tree, and a table with such wrappers
// must still be read from its tree.
TEST(ReadBodyItems, TablesComeOutAsTheElementReaderMakesThem) {
  const std::string_view cases[] = {
      // Table, row and cell properties with tracked changes; grid widths
      // odd, too wide and unreadable; properties after the content.
      "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"2500\" w:type=\"pct\"/><w:tblPrChange "
      "w:author=\"A\"><w:tblPr><w:jc w:val=\"center\"/></w:tblPr></w:tblPrChange></w:tblPr><w:tblGrid>"
      "<w:gridCol w:w=\"-5\"/><w:gridCol w:w=\"99999999\"/><w:gridCol w:w=\"x\"/><w:gridCol/></w:tblGrid>"
      "<w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:gridAfter w:val=\"1\"/><w:trPrChange "
      "w:author=\"B\"><w:trPr><w:cantSplit/></w:trPr></w:trPrChange></w:trPr><w:tc><w:p><w:r><w:t>a</w:t></w:r>"
      "</w:p><w:tcPr><w:shd w:fill=\"FF0000\"/></w:tcPr></w:tc><w:tc><w:tcPr><w:tcW w:w=\"900\"/><w:tcBorders>"
      "<w:top w:val=\"single\" w:sz=\"8\"/></w:tcBorders><w:tcPrChange w:author=\"C\"><w:tcPr><w:vAlign "
      "w:val=\"center\"/></w:tcPr></w:tcPrChange></w:tcPr><w:p/></w:tc></w:tr></w:tbl>",
      // Horizontal merges (a first cell that continues has nothing to join),
      // vertical merges, spans, a row without cells, and no grid: the grid
      // comes from the cells and the widths before rows.
      "<w:tbl><w:tr><w:tc><w:tcPr><w:hMerge/></w:tcPr><w:p><w:r><w:t>alone</w:t></w:r></w:p></w:tc><w:tc>"
      "<w:tcPr><w:hMerge w:val=\"restart\"/><w:tcW w:w=\"1440\"/></w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p>"
      "</w:tc><w:tc><w:tcPr><w:hMerge/><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>lost</w:t></w:r></w:p>"
      "</w:tc></w:tr><w:tr><w:trPr><w:gridBefore w:val=\"1\"/><w:wBefore w:w=\"720\" w:type=\"dxa\"/>"
      "</w:trPr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/><w:gridSpan w:val=\"3\"/></w:tcPr><w:p/></w:tc>"
      "</w:tr><w:tr><w:trPr/></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr></w:tc></w:tr></w:tbl>",
      // Rows in a content control and in custom XML, cells in a content
      // control: the wrappers are kept, so the tree reads the table.
      "<w:tbl><w:sdt><w:sdtPr><w:alias w:val=\"rows\"/></w:sdtPr><w:sdtContent><w:tr><w:tc><w:p><w:r>"
      "<w:t>r1</w:t></w:r></w:p></w:tc></w:tr></w:sdtContent></w:sdt><w:customXml w:element=\"x\"><w:tr><w:tc>"
      "<w:p/></w:tc></w:tr></w:customXml></w:tbl><w:tbl><w:tr><w:sdt><w:sdtContent><w:tc><w:p><w:r><w:t>c</w:t>"
      "</w:r></w:p></w:tc></w:sdtContent></w:sdt></w:tr></w:tbl>",
      // A plain table nested in a wrapped cell and a wrapped table nested in a
      // plain cell; markers in cells, before a table's first cell and after it.
      "<w:tbl><w:tr><w:tc><w:sdt><w:sdtContent><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc>"
      "</w:tr></w:tbl><w:p/></w:sdtContent></w:sdt></w:tc><w:tc><w:tbl><w:customXml><w:tr><w:tc><w:p/></w:tc>"
      "</w:tr></w:customXml></w:tbl><w:bookmarkStart w:id=\"3\" w:name=\"c\"/><w:p/><w:bookmarkEnd "
      "w:id=\"3\"/></w:tc></w:tr></w:tbl><w:bookmarkStart w:id=\"4\" w:name=\"d\"/><w:tbl><w:tr><w:tc><w:p>"
      "<w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:bookmarkEnd w:id=\"4\"/>",
  };
  for (const std::string_view body : cases) {
    const auto [direct, through_trees] = read_both_ways(package_with_body(std::string(body)));
    ASSERT_FALSE(direct.empty()) << body;
    EXPECT_EQ(direct, through_trees) << body;
  }
}

// A note's blocks are read from the items of the notes part, a header's
// from the part's tree: the same content in both must give the same blocks.
TEST(ReadBodyItems, NotesComeOutAsAHeaderOfTheSameContent) {
  const std::string_view cases[] = {
      // Paragraphs of repeated and changed formats, links and insertions.
      "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:hyperlink "
      "w:anchor=\"x\"><w:r><w:t>b</w:t></w:r></w:hyperlink></w:p><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
      "<w:ins w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\"><w:r><w:rPr><w:b/></w:rPr><w:t>c</w:t></w:r>"
      "</w:ins></w:p>",
      // A field across paragraphs, markers between them, and a block
      // content control around paragraphs.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> REF r </w:instrText><w:fldChar "
      "w:fldCharType=\"separate\"/><w:t>1</w:t></w:r></w:p><w:bookmarkStart w:id=\"9\" w:name=\"n\"/><w:sdt>"
      "<w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr><w:sdtContent><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr><w:r>"
      "<w:t>in control</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:sdtContent></w:sdt>"
      "<w:bookmarkEnd w:id=\"9\"/>",
      // A plain table, and one whose rows are wrapped.
      "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\"/>"
      "</w:tcPr><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:tbl><w:customXml><w:tr><w:tc><w:p>"
      "<w:r><w:t>wrapped</w:t></w:r></w:p></w:tc></w:tr></w:customXml></w:tbl><w:p/>",
  };
  for (const std::string_view content : cases) {
    Package p;
    const std::string doc = part("w:document",
                                 "<w:body><w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p><w:sectPr>"
                                 "<w:headerReference w:type=\"default\" r:id=\"rId7\"/></w:sectPr></w:body>");
    p.parts.emplace("word/document.xml", package::PartBytes(bytes_of(doc)));
    p.parts.emplace("word/footnotes.xml", package::PartBytes(bytes_of(part(
                                              "w:footnotes", "<w:footnote w:id=\"1\">" + std::string(content) +
                                                                 "</w:footnote>"))));
    p.parts.emplace("word/header1.xml", package::PartBytes(bytes_of(part("w:hdr", content))));
    p.parts.emplace("word/_rels/document.xml.rels",
                    package::PartBytes(bytes_of(rels({{"rId8", rel_od("footnotes") + " footnotes.xml"},
                                                      {"rId7", rel_od("header") + " header1.xml"}}))));
    const auto d = read::read_opened(p);
    ASSERT_TRUE(d) << content;
    const doc::Part* note = nullptr;
    const doc::Part* header = nullptr;
    for (const auto& [id, story] : d->parts) {
      if (story.kind == doc::PartKind::Footnote) note = &story;
      if (story.kind == doc::PartKind::Header) header = &story;
    }
    ASSERT_TRUE(note && header) << content;
    // The note opens with its own mark, which its file did not show and a
    // header has no use for: the rest is the same.
    doc::Document without_mark;
    without_mark.parts.emplace(1, *note);
    const doc::StoryRef story = doc::StoryRef::part(1);
    const std::vector<doc::Path> paths = without_mark.para_paths(story);
    ASSERT_FALSE(paths.empty());
    doc::Paragraph* first = *without_mark.para_mut(story, paths.front());
    ASSERT_TRUE(!first->objects.empty() && first->objects[0].is<doc::InlineObject::NoteRef>()) << content;
    ASSERT_TRUE(first->delete_range(0, doc::OBJECT_ANCHOR.size()));
    EXPECT_EQ(json::to_pretty(without_mark.parts.at(1).blocks), json::to_pretty(header->blocks)) << content;
  }
}

TEST(ReadBodyItems, FilesComeOutAsTheElementReaderMakesThem) {
  const char* files[] = {
      "styled.docx",          "tables.docx",           "stories.docx",          "minimal.docx",
      "hostile-values.docx",  "math/lo_math.docx",     "math/pandoc_math.docx", "peers/lo_tracked.docx",
      "peers/pandoc_tracked.docx", "peers/lo_drawing.docx", "peers/pandoc_pictures.docx", "fidelity/link.docx",
      "fidelity/emoji.docx",  "fidelity/deep-table.docx", "wordart/wordart.docx", "kept/vml-textbox.docx",
      "../../layout/data/lo/footnotes.docx", "../../layout/data/lo/lists.docx", "../../layout/data/lo/sections.docx",
      "../../layout/data/comments.docx", "../../cli/data/pandoc_picture_note.docx",
  };
  for (const char* name : files) {
    const auto package = Package::open(read_file(data_path(name)));
    ASSERT_TRUE(package) << name;
    const auto [direct, through_trees] = read_both_ways(*package);
    ASSERT_FALSE(direct.empty()) << name;
    EXPECT_EQ(direct, through_trees) << name;
  }
}

// Fields and the containers around them, read both ways, give the bodies
// and revisions committed in data/fields (BRIVEL_REGENERATE=1 writes them
// anew): results
// of several formats, page numbers, nesting in instructions and results,
// fields across links and paragraphs, simple fields in links and tracked
// changes, enclosed characters, instructions edged with white space that is
// not ASCII, ranges, and markers and revisions in every context.
TEST(ReadBodyItems, FieldsReadAsBefore) {
  const std::string_view cases[] = {
      // A result of two formats other than the begin's becomes a range.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>one</w:t></w:r>"
      "<w:r><w:rPr><w:i/></w:rPr><w:t>two</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
      // A page number with a bold result, in lower case with switches, stays one object.
      "<w:p><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
      "<w:instrText xml:space=\"preserve\"> page \\* roman </w:instrText></w:r><w:r>"
      "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>iv</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
      // A field in another's instruction gives it its result; a field in a result.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> IF </w:instrText>"
      "<w:fldChar w:fldCharType=\"begin\"/><w:instrText> PAGE </w:instrText><w:fldChar w:fldCharType=\"separate\"/>"
      "<w:t>2</w:t><w:fldChar w:fldCharType=\"end\"/><w:instrText xml:space=\"preserve\"> = 2 \"y\" \"n\" "
      "</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>y </w:t><w:fldChar w:fldCharType=\"begin\"/>"
      "<w:instrText> SEQ x </w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>7</w:t>"
      "<w:fldChar w:fldCharType=\"end\"/><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
      // A field whose result lies in a link, and one that begins in a link and ends outside.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> REF b \\h </w:instrText>"
      "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:hyperlink w:anchor=\"b\"><w:r><w:t>see b</w:t></w:r>"
      "</w:hyperlink><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:hyperlink w:anchor=\"c\"><w:r>"
      "<w:fldChar w:fldCharType=\"begin\"/><w:instrText> NOTEREF c </w:instrText><w:fldChar "
      "w:fldCharType=\"separate\"/><w:t>3</w:t></w:r></w:hyperlink><w:r><w:t>4</w:t><w:fldChar "
      "w:fldCharType=\"end\"/></w:r></w:p>",
      // Simple fields: plain, locked, in a link, in an insertion, with a
      // formatting change, without runs, and holding a complex field.
      "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:rPr><w:b/></w:rPr><w:t>Ann</w:t></w:r><w:r><w:t> B</w:t>"
      "</w:r></w:fldSimple><w:fldSimple w:instr=\"DATE\" w:fldLock=\"true\"><w:r><w:t>today</w:t></w:r>"
      "</w:fldSimple><w:hyperlink r:id=\"rId9\"><w:fldSimple w:instr=\" HYPERLINK x \"><w:r><w:rPr>"
      "<w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>x</w:t></w:r></w:fldSimple></w:hyperlink>"
      "<w:ins w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\"><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>5</w:t>"
      "</w:r></w:fldSimple></w:ins><w:fldSimple w:instr=\" TITLE \"><w:r><w:rPr><w:i/><w:rPrChange "
      "w:author=\"C\"><w:rPr/></w:rPrChange></w:rPr><w:t>T</w:t></w:r></w:fldSimple>"
      "<w:fldSimple w:instr=\" NUMPAGES \"/><w:fldSimple w:instr=\" QUOTE \"><w:r><w:fldChar "
      "w:fldCharType=\"begin\"/><w:instrText> PAGE </w:instrText><w:fldChar w:fldCharType=\"separate\"/>"
      "<w:t>1</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:fldSimple></w:p>",
      // An enclosed character, and instructions edged with ideographic and
      // no-break spaces.
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> eq \\o\\ac(\u25cb,"
      "5) </w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:t>x</w:t><w:fldChar w:fldCharType=\"end\"/>"
      "</w:r><w:fldSimple w:instr=\"\u3000PAGE\u00a0\"><w:r><w:t>1</w:t></w:r></w:fldSimple>"
      "<w:fldSimple w:instr=\"\u3000TOC \\o\u3000\"><w:r><w:t>c</w:t></w:r></w:fldSimple></w:p>",
      // Ranges: contents and add-in fields, led by a tab, with and without
      // a result, and one left open across paragraphs and at the story's end.
      "<w:p><w:fldSimple w:instr=\"\ttoc \\h\"><w:r><w:t>entry</w:t></w:r></w:fldSimple><w:r><w:fldChar "
      "w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\"> ADDIN ZOTERO_ITEM </w:instrText>"
      "<w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> REF "
      "</w:instrText></w:r></w:p><w:p><w:r><w:instrText>z</w:instrText><w:fldChar w:fldCharType=\"separate\"/>"
      "<w:t>open</w:t></w:r></w:p>",
      // Markers and revisions in links, insertions and deletions: one
      // author's changes again and again, another date between, and moves.
      "<w:p><w:hyperlink w:anchor=\"m\"><w:bookmarkStart w:id=\"5\" w:name=\"m\"/><w:r><w:t>a</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"5\"/></w:hyperlink><w:ins w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\">"
      "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>b</w:t></w:r><w:permEnd w:id=\"1\"/></w:ins>"
      "<w:ins w:author=\"A\" w:date=\"2025-01-02T00:00:00Z\"><w:r><w:t>c</w:t></w:r></w:ins>"
      "<w:ins w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\"><w:r><w:t>d</w:t></w:r></w:ins>"
      "<w:del w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\"><w:r><w:delText>e</w:delText></w:r></w:del>"
      "<w:moveFromRangeStart w:id=\"7\" w:name=\"mv\"/><w:moveFrom w:author=\"A\" "
      "w:date=\"2025-01-01T00:00:00Z\"><w:r><w:t>f</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id=\"7\"/>"
      "<w:moveToRangeStart w:id=\"8\" w:name=\"mv\"/><w:moveTo w:author=\"A\" w:date=\"2025-01-01T00:00:00Z\">"
      "<w:r><w:t>f</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id=\"8\"/></w:p>",
  };
  const bool regenerate = std::getenv("BRIVEL_REGENERATE") != nullptr;
  for (size_t k = 0; k < std::size(cases); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "fields/%02zu.json", k);
    const auto [direct, through_trees] = read_both_ways(package_with_body(std::string(cases[k])));
    ASSERT_FALSE(direct.empty()) << cases[k];
    EXPECT_EQ(direct, through_trees) << cases[k];
    const auto doc = read::read_opened(package_with_body(std::string(cases[k])));
    ASSERT_TRUE(doc) << cases[k];
    const std::string got = json::to_pretty(doc->body) + "\n" + json::to_pretty(doc->revisions) + "\n";
    const std::string path = data_path(name);
    if (regenerate) std::ofstream(path, std::ios::binary) << got;
    const auto expected = read_file(path);
    EXPECT_EQ(got, std::string(expected.begin(), expected.end())) << name << ": " << cases[k];
  }
}

}  // namespace
}  // namespace brivel::docx::test
