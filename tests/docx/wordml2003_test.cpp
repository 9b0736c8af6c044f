// Word 2003 XML converted into the parts of a Word package.

#include "docx/wordml2003/wordml2003.h"

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/flat/flat.h"

#include "base/base64.h"
#include "docx/package/content_type.h"
#include "docx/xml/parse.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace {

using test::bytes_of;
using test::text_of;

// The root declares w, wx, aml, v, o and u, so the snippets below can use those prefixes bare. r
// is not among them: a snippet that carries r:id has to declare it on its own element, as the
// picture cases do. u is bound to a namespace the converter does not know, which gives the
// dropping cases something to drop.
const std::string ROOT_OPEN =
    R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" )"
    R"(xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint" )"
    R"(xmlns:aml="http://schemas.microsoft.com/aml/2001/core" xmlns:v="urn:schemas-microsoft-com:vml" )"
    R"(xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:u="urn:unknown">)";
const std::string ROOT_CLOSE = "</w:wordDocument>";

// A failed conversion is recorded with its message but does not stop the test. The caller then
// gets an empty map, so its lookups read "(missing)" rather than touching a value that is not
// there.
wordml2003::PartMap convert_ok(const std::string& inner) {
  auto parts = wordml2003::convert(bytes_of(ROOT_OPEN + inner + ROOT_CLOSE));
  EXPECT_TRUE(parts) << (parts ? "" : parts.error().to_string());
  return parts ? std::move(*parts) : wordml2003::PartMap{};
}

// The text given for an absent part differs from an empty string, so a comparison can tell a part
// that was not made from one that was made empty.
std::string part(const wordml2003::PartMap& parts, const std::string& name) {
  const auto it = parts.find(name);
  return it == parts.end() ? std::string("(missing)") : text_of(it->second);
}

// The children of the converted body as XML, without the section properties.
std::string body_of(const wordml2003::PartMap& parts) {
  const auto root = xml::parse(bytes_of(part(parts, "word/document.xml")));
  EXPECT_TRUE(root);
  // EXPECT_TRUE lets the function run on, so root has to be tested again before it is
  // dereferenced.
  if (!root) return {};
  std::string out;
  // The children of w:body are joined in document order, w:sectPr among them, so an expected
  // string has to include the section properties wherever the converter writes them.
  for (const El& el : root->child("w:body")->els()) out += el.to_xml();
  return out;
}

// The first element of a part named `name`, as XML.
std::string first_of(const wordml2003::PartMap& parts, const std::string& part_name, std::string_view name) {
  // The two bracketed results keep a part that did not parse apart from a part that parsed but
  // lacks the element, which makes a failed comparison say which of them happened.
  const auto root = xml::parse(bytes_of(part(parts, part_name)));
  if (!root) return "(unparsed)";
  const El* el = root->find(name);
  return el ? el->to_xml() : "(none)";
}

// The body is wrapped apart from the root so that a test can place siblings such as w:styles or
// w:lists in front of it.
std::string body(const std::string& content) { return "<w:body>" + content + "</w:body>"; }

TEST(Wordml2003Rewrite, Names) {
  struct Case {
    std::string_view in;
    std::string out;
  };
  // In a w: name a hyphen goes and the letter after it is raised, so w:h-ansi gives w:hAnsi. Two
  // hyphens act as one (w:a--b gives w:aB) and a trailing one just goes. Raising a letter can
  // lengthen the name, as ß becomes SS. Names such as w:vmerge have no hyphen to go by and are
  // mapped as whole words. The v: name keeps its hyphen, and a bare "w" or "w:" comes back as it
  // was.
  const std::vector<Case> cases = {
      {"w:vmerge", "w:vMerge"}, {"w:hmerge", "w:hMerge"},   {"w:fareast", "w:eastAsia"}, {"w:tcPr", "w:tcPr"},
      {"w:h-ansi", "w:hAnsi"},  {"w:a--b", "w:aB"},         {"w:end-", "w:end"},         {"w:x-ß", "w:xSS"},
      {"v:fill-x", "v:fill-x"}, {"w", "w"},                 {"w:", "w:"},
  };
  for (const Case& c : cases) EXPECT_EQ(wordml2003::rename(c.in), c.out) << c.in;
  // The prefix is judged whole and not by its first letters: wp14 and w10 stay here, while wx and
  // wpx go in the next loop. A name without a prefix is kept, which is what lets plain VML
  // attributes such as style through.
  for (const std::string_view kept : {"w:p", "v:shape", "o:title", "wp14:x", "w10:wrap", "xml:space", "style"})
    EXPECT_TRUE(wordml2003::keep(kept)) << kept;
  for (const std::string_view dropped : {"wx:font", "aml:content", "?:x", "dt:dt", "wpx:y"})
    EXPECT_FALSE(wordml2003::keep(dropped)) << dropped;
}

TEST(Wordml2003Rewrite, NumberFormats) {
  struct Case {
    std::optional<std::string_view> nfc;
    std::string_view out;
  };
  // Blanks around the number and a leading plus are accepted, so " 1 " and "+4" are read as 1 and
  // 4. What gives no usable number falls back to decimal: a missing value, a lone "+", a negative,
  // and 4294967296, which is one past the largest 32-bit unsigned value.
  const std::vector<Case> cases = {
      {"23", "bullet"},      {" 1 ", "upperRoman"},      {"+4", "lowerLetter"}, {"8", "decimal"},
      {"-1", "decimal"},     {std::nullopt, "decimal"},  {"+", "decimal"},      {"4294967296", "decimal"},
      {"255", "none"},       {"19", "decimalFullWidth"}, {"27", "decimalEnclosedParen"}, {"0", "decimal"},
  };
  for (const Case& c : cases) EXPECT_EQ(wordml2003::number_format(c.nfc), c.out) << c.nfc.value_or("(none)");
}

TEST(Wordml2003Rewrite, ElementsOfTheBody) {
  struct Case {
    std::string label;
    std::string in;
    std::string out;
  };
  // Footnotes and endnotes draw on one counter: the footnote takes 1, the endnote 2, and the next
  // footnote 3, since the separator between them takes no number and leaves an empty run.
  // Annotation ids keep their text when they parse, so "+7" stays "+7", while "x1", an absent id
  // and one of twenty digits become 0. An annotation of an unknown type, or of none, goes together
  // with its content, whereas an insertion or a deletion keeps its content inside w:ins or w:del.
  const std::vector<Case> cases = {
      {"fonts", R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="A" w:fareast="B" wx:font="C"/></w:rPr></w:r></w:p>)",
       R"(<w:p><w:r><w:rPr><w:rFonts w:ascii="A" w:eastAsia="B"/></w:rPr></w:r></w:p>)"},
      {"hyphenated attribute", R"(<w:p><w:pPr><w:x w:h-ansi="1"/></w:pPr></w:p>)",
       R"(<w:p><w:pPr><w:x w:hAnsi="1"/></w:pPr></w:p>)"},
      {"unknown namespace and hints dropped with their text",
       R"(<w:p><u:x>gone</u:x><wx:font>gone</wx:font><aml:other>gone</aml:other><w:r><w:t>kept</w:t></w:r></w:p>)",
       R"(<w:p><w:r><w:t>kept</w:t></w:r></w:p>)"},
      {"wrappers dissolve", R"(<wx:sect><w:p/><wx:sub-section><w:p><w:r/></w:p></wx:sub-section></wx:sect>)",
       R"(<w:p/><w:p><w:r/></w:p>)"},
      {"list reference", R"(<w:p><w:pPr><w:listPr><w:ilvl w:val="0"/><w:ilfo w:val="3"/><wx:t/></w:listPr></w:pPr></w:p>)",
       R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/></w:numPr></w:pPr></w:p>)"},
      {"list reference of hints only", R"(<w:p><w:pPr><w:listPr><wx:t/></w:listPr></w:pPr></w:p>)",
       R"(<w:p><w:pPr><w:numPr/></w:pPr></w:p>)"},
      {"notes share one sequence",
       R"(<w:p><w:r><w:footnote><w:p/></w:footnote></w:r><w:r><w:endnote><w:p/></w:endnote></w:r>)"
       R"(<w:r><w:footnote w:type="separator"/></w:r><w:r><w:footnote><w:p/></w:footnote></w:r></w:p>)",
       R"(<w:p><w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:endnoteReference w:id="2"/></w:r>)"
       R"(<w:r/><w:r><w:footnoteReference w:id="3"/></w:r></w:p>)"},
      {"hyperlinks", R"(<w:p><w:hlink w:dest="http://a/" w:bookmark="b" w:screenTip="t" w:target="_blank" w:x="y">)"
                     R"(<w:r/></w:hlink><w:hlink w:dest="http://a/"/><w:hlink w:dest=""/></w:p>)",
       R"(<w:p><w:hyperlink r:id="rId1" w:anchor="b" w:tooltip="t" w:tgtFrame="_blank"><w:r/></w:hyperlink>)"
       R"(<w:hyperlink r:id="rId1"/><w:hyperlink/></w:p>)"},
      {"annotation kinds",
       R"(<w:p><aml:annotation aml:id="1" w:type="Word.Comment.Start"/><aml:annotation aml:id="+7" w:type="Word.Comment.End"/>)"
       R"(<aml:annotation aml:id="x1" w:type="Word.Bookmark.Start" w:name="bm"/><aml:annotation w:type="Word.Bookmark.End"/>)"
       R"(<aml:annotation aml:id="2" aml:author="Ann" aml:createdate="2026-01-01" w:type="Word.Insertion">)"
       R"(<aml:content><w:r><w:t>new</w:t></w:r></aml:content></aml:annotation>)"
       R"(<aml:annotation aml:id="3" w:type="Word.Deletion"><aml:content><w:r/></aml:content></aml:annotation>)"
       R"(<aml:annotation aml:id="99999999999999999999" w:type="Word.Comment"/>)"
       R"(<aml:annotation aml:id="4" w:type="Word.Other"><aml:content><w:r/></aml:content></aml:annotation>)"
       R"(<aml:annotation aml:id="5"/></w:p>)",
       R"(<w:p><w:commentRangeStart w:id="1"/><w:commentRangeEnd w:id="+7"/><w:bookmarkStart w:id="0" w:name="bm"/>)"
       R"(<w:bookmarkEnd w:id="0"/><w:ins w:id="2" w:author="Ann" w:date="2026-01-01"><w:r><w:t>new</w:t></w:r></w:ins>)"
       R"(<w:del w:id="3"><w:r/></w:del><w:commentReference w:id="0"/></w:p>)"},
      {"header and footer references first",
       R"(<w:sectPr><w:pgSz w:w="1"/><w:hdr><w:p/></w:hdr><w:ftr w:type="first"><w:p/></w:ftr><w:hdr w:type="odd"/></w:sectPr>)",
       R"(<w:sectPr><w:headerReference w:type="default" r:id="rId1"/><w:footerReference w:type="first" r:id="rId2"/>)"
       R"(<w:headerReference w:type="default" r:id="rId3"/><w:pgSz w:w="1"/></w:sectPr>)"},
      {"one section properties, the last, at the end",
       R"(<w:sectPr><w:pgSz w:w="1"/></w:sectPr><w:p/><wx:sect><w:sectPr><w:pgSz w:w="2"/></w:sectPr></wx:sect><w:p/>)",
       R"(<w:p/><w:p/><w:sectPr><w:pgSz w:w="2"/></w:sectPr>)"},
      {"settings dropped where they stand", R"(<w:p/><w:docPr/><w:fonts/><w:binData w:name="x">AAAA</w:binData>)",
       R"(<w:p/>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(body_of(convert_ok(body(c.in))), c.out) << c.label;
}

TEST(Wordml2003Convert, StoriesAndTheirParts) {
  // The hyperlink sits inside the footnote on purpose: its relationship has to land beside the
  // footnotes part and not beside the document. The footer and the second header are empty, and
  // each still has to get a part of its own.
  const auto parts = convert_ok(body(
      R"(<w:p><w:r><w:footnote><w:p><w:hlink w:dest="http://n/"/></w:p></w:footnote></w:r>)"
      R"(<aml:annotation aml:id="1" aml:author="Ann" w:initials="A" w:type="Word.Comment"><aml:content><w:p/></aml:content></aml:annotation></w:p>)"
      R"(<w:sectPr><w:hdr><w:p><w:r><w:t>H</w:t></w:r></w:p></w:hdr><w:ftr/><w:hdr w:type="even"/></w:sectPr>)"));
  std::vector<std::string> names;
  for (const auto& [name, bytes] : parts) names.push_back(name);
  // The map is walked in name order, so this list is sorted by name and is not the order of
  // creation. The numbers in the header and footer names come from one count over both kinds:
  // header1, footer2, header3.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                             "word/_rels/footnotes.xml.rels", "word/comments.xml",
                                             "word/document.xml", "word/footer2.xml", "word/footnotes.xml",
                                             "word/header1.xml", "word/header3.xml", "word/styles.xml"}));
  // The headers and the footer take rId1 to rId3 as the body is converted; styles, footnotes and
  // comments follow with rId4 to rId6. The footnote's hyperlink must not show up here.
  EXPECT_EQ(part(parts, "word/_rels/document.xml.rels"),
            test::DECL +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>)"
                R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer2.xml"/>)"
                R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header3.xml"/>)"
                R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
                R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>)"
                R"(<Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/>)"
                R"(</Relationships>)");
  // Ids start again at rId1 for each part that has relationships. A link target lies outside the
  // package, hence TargetMode="External".
  EXPECT_EQ(part(parts, "word/_rels/footnotes.xml.rels"),
            test::DECL +
                R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="http://n/" TargetMode="External"/>)"
                R"(</Relationships>)");
  // The id and the author come from aml: attributes and are written as w: ones, while w:initials
  // is already in the right namespace. The content of aml:content becomes the direct content of
  // the comment.
  EXPECT_EQ(first_of(parts, "word/comments.xml", "w:comment"),
            R"(<w:comment w:id="1" w:author="Ann" w:initials="A"><w:p/></w:comment>)");
  EXPECT_EQ(first_of(parts, "word/header1.xml", "w:p"), R"(<w:p><w:r><w:t>H</w:t></w:r></w:p>)");
  const std::string types = part(parts, "[Content_Types].xml");
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  const std::vector<std::string> order = {"/word/document.xml", "/word/styles.xml", "/word/footnotes.xml",
                                          "/word/comments.xml", "/word/header1.xml", "/word/footer2.xml",
                                          "/word/header3.xml"};
  // Each search starts where the last name was found, so the loop proves the order of the entries
  // as well as their presence. A missing name leaves the position alone, so the names after it are
  // still checked.
  size_t at = 0;
  for (const std::string& name : order) {
    const size_t found = types.find("PartName=\"" + name + "\"", at);
    EXPECT_NE(found, std::string::npos) << name;
    at = found == std::string::npos ? at : found;
  }
  EXPECT_NE(types.find(R"(PartName="/word/footer2.xml" ContentType=")" + wml + "footer+xml\""), std::string::npos);
  // No document properties were given, so the root relationships hold no second entry. The next
  // test gives some and expects rId2.
  EXPECT_EQ(part(parts, "_rels/.rels").find("rId2"), std::string::npos);
}

TEST(Wordml2003Convert, StylesListsAndProperties) {
  // The input puts the odd cases beside the regular ones: a title with blanks and a line break
  // around it, a subject holding an element instead of text, a list definition without an id, and
  // a list that names no definition.
  const auto parts = convert_ok(
      R"(<o:DocumentProperties><o:Title>  Title
 </o:Title><o:Subject><o:x>inner</o:x></o:Subject><o:Author>Ann</o:Author><o:Created>2026-01-02T03:04:05Z</o:Created></o:DocumentProperties>)"
      R"(<w:fonts><w:defaultFonts w:ascii="A" w:fareast="B" w:h-ansi="C"/></w:fonts>)"
      R"(<w:styles><w:versionOfBuiltInStyleNames/><w:style w:type="paragraph" w:default="on" w:styleId="N"/>)"
      R"(<w:style w:default="off"/></w:styles>)"
      R"(<w:lists><w:listDef w:listDefId="5"><w:plt w:val="HybridMultilevel"/><w:lsid w:val="AB"/>)"
      R"(<w:listStyleLink w:val="L"/><w:lvl w:ilvl="0"><w:nfc w:val="23"/></w:lvl></w:listDef>)"
      R"(<w:listDef w:listDefId="6"><w:plt w:val="hybridMultilevel"/></w:listDef><w:listDef><w:plt/></w:listDef>)"
      R"(<w:list w:ilfo="1"><w:ilst w:val="5"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="3"/></w:lvlOverride><w:x/></w:list>)"
      R"(<w:list w:ilfo="2"/></w:lists>)" + body("<w:p/>"));
  EXPECT_EQ(first_of(parts, "word/styles.xml", "w:docDefaults"),
            R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="A" w:eastAsia="B" w:hAnsi="C"/></w:rPr></w:rPrDefault></w:docDefaults>)");
  const auto styles = xml::parse(bytes_of(part(parts, "word/styles.xml")));
  ASSERT_TRUE(styles);
  std::string style_xml;
  for (const El& s : styles->children("w:style")) style_xml += s.to_xml();
  // w:default="on" is rewritten to "1", while "off" is passed through as it is. Only w:style
  // elements were collected above, so the other children of the styles part do not count here.
  EXPECT_EQ(style_xml, R"(<w:style w:type="paragraph" w:default="1" w:styleId="N"/><w:style w:default="off"/>)");

  const auto numbering = xml::parse(bytes_of(part(parts, "word/numbering.xml")));
  ASSERT_TRUE(numbering);
  std::string numbering_xml;
  for (const El& el : numbering->els()) numbering_xml += el.to_xml();
  // The list type is matched by exact case: "HybridMultilevel" gives hybridMultilevel, whereas
  // "hybridMultilevel" is not recognised and gives multilevel. The definition without w:listDefId
  // and the list without w:ilst are left out, and the unknown w:x is gone from w:num. The level's
  // w:nfc of 23 becomes a w:numFmt of bullet, as in the number format cases.
  EXPECT_EQ(numbering_xml,
            R"(<w:abstractNum w:abstractNumId="5"><w:multiLevelType w:val="hybridMultilevel"/><w:nsid w:val="AB"/>)"
            R"(<w:numStyleLink w:val="L"/><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
            R"(<w:abstractNum w:abstractNumId="6"><w:multiLevelType w:val="multilevel"/></w:abstractNum>)"
            R"(<w:num w:numId="1"><w:abstractNumId w:val="5"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="3"/></w:lvlOverride></w:num>)");

  // The title is trimmed, and the subject is absent because it held no text of its own. The whole
  // part is compared, so a new property or another order shows up here.
  EXPECT_EQ(part(parts, "docProps/core.xml"),
            test::DECL +
                R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
                R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/">)"
                R"(<dc:title>Title</dc:title><dc:creator>Ann</dc:creator><dcterms:created>2026-01-02T03:04:05Z</dcterms:created>)"
                R"(</cp:coreProperties>)");
  EXPECT_NE(part(parts, "_rels/.rels").find(R"(Id="rId2")"), std::string::npos);
  EXPECT_NE(part(parts, "[Content_Types].xml").find(R"(PartName="/docProps/core.xml")"), std::string::npos);
}

// The document and styles parts are made even when the input has nothing for them. Numbering and
// core properties appear only when their source elements do.
TEST(Wordml2003Convert, ADocumentWithoutBody) {
  const auto parts = convert_ok("");
  EXPECT_EQ(body_of(parts), "");
  EXPECT_EQ(part(parts, "word/_rels/document.xml.rels").find("styles.xml") != std::string::npos, true);
  EXPECT_FALSE(parts.contains("word/numbering.xml"));
  EXPECT_FALSE(parts.contains("docProps/core.xml"));
  // The table is compared whole, so an entry for a part that was not made would fail the test just
  // as a missing one would.
  EXPECT_EQ(part(parts, "[Content_Types].xml"),
            test::DECL +
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                R"(<Default Extension="xml" ContentType="application/xml"/>)"
                R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
                R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
                R"(</Types>)");
  // The presence of w:lists is what brings the numbering part about; the element may be empty.
  const auto empty_lists = convert_ok("<w:lists/>");
  EXPECT_NE(part(empty_lists, "word/numbering.xml"), "(missing)");
}

TEST(Wordml2003Convert, Failures) {
  // The name alone is right here but has no prefix and no namespace, and that is refused. The
  // message quotes the root as it was written.
  const auto other = wordml2003::convert(bytes_of("<wordDocument/>"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().to_string(), "not a Word document: root element is wordDocument");
  // A document in the later WordprocessingML namespace is well-formed XML and is still refused,
  // because its root is not the 2003 one. The error is compared as a value, so both kind and text
  // have to agree.
  const auto modern = wordml2003::convert(
      bytes_of(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)"));
  ASSERT_FALSE(modern);
  EXPECT_EQ(modern.error(), DocxError::not_word("root element is w:document"));
  // Input that breaks off inside the root's own tag leaves nothing to convert and is an error.
  // Input cut short after the root has opened is converted up to the fault with a warning, as a
  // later test shows.
  EXPECT_EQ(wordml2003::convert(bytes_of("<a")).error().kind(), DocxError::Kind::Xml);
}

TEST(Wordml2003Convert, SixtyThousandNotesAreAllKept) {
  // Notes and comments go into one part each, so they have no count of
  // their own: every one of 60,000 notes reaches the document.
  constexpr uint32_t COUNT = 60'000;
  // 60,000 is more than the 50,000 headers and footers a document may have, so applying that limit
  // to notes would make this test fail.
  std::string notes = "<w:p>";
  for (uint32_t k = 0; k < COUNT; ++k) notes += "<w:r><w:footnote><w:p><w:r><w:t>n</w:t></w:r></w:p></w:footnote></w:r>";
  // One endnote and one comment are added to show that the kinds are told apart when so many
  // footnotes stand before them.
  notes += R"(<w:endnote/><aml:annotation aml:id="1" w:type="Word.Comment"/></w:p>)";
  ReadReport report;
  // This goes through read_xml and not convert alone, so the notes have to survive both the
  // conversion and the reading of the converted parts.
  const auto doc = read_xml(bytes_of(ROOT_OPEN + body(notes) + ROOT_CLOSE), &report);
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_TRUE(report.warnings.empty());
  size_t footnotes = 0, endnotes = 0, comments = 0;
  for (const auto& [id, p] : doc->parts) {
    // Each comparison adds 0 or 1, so a part of another kind changes none of the three counts.
    footnotes += p.kind == doc::PartKind::Footnote;
    endnotes += p.kind == doc::PartKind::Endnote;
    comments += p.kind == doc::PartKind::Comment;
  }
  EXPECT_EQ(footnotes, COUNT);
  EXPECT_EQ(endnotes, 1u);
  EXPECT_EQ(comments, 1u);
}

TEST(Wordml2003Convert, HeadersPastTheLimitAreNamed) {
  std::string sections;
  // The loop runs to MAX_STORIES inclusive and so makes one header too many. Each w:sectPr stands
  // in a paragraph's properties, because of those directly in the body only the last would be
  // kept.
  for (uint32_t k = 0; k <= wordml2003::MAX_STORIES; ++k) sections += "<w:p><w:pPr><w:sectPr><w:hdr/></w:sectPr></w:pPr></w:p>";
  std::vector<std::string> warnings;
  const auto parts = wordml2003::convert(bytes_of(ROOT_OPEN + body(sections) + ROOT_CLOSE), warnings);
  ASSERT_TRUE(parts);
  EXPECT_TRUE(parts->contains("word/header50000.xml"));
  EXPECT_FALSE(parts->contains("word/header50001.xml"));
  // A header past the limit does not fail the conversion. What is left out is counted into one
  // warning, here 1 of 50,001.
  EXPECT_EQ(warnings, std::vector<std::string>{"wordml2003: left out 1 headers and footers past the 50000 a "
                                               "document may have"});
}

TEST(Wordml2003Read, LibreOfficeLinksKeepTheirText) {
  // LibreOffice writes each hyperlink's text as a run inside a run; the
  // text reads as LibreOffice reads it back (links.txt), and the link text
  // carries the link.
  ReadReport report;
  const auto doc = read_xml(test::read_file(test::data_path("wordxml/links.xml")), &report);
  ASSERT_TRUE(doc) << doc.error().to_string();
  std::string want = text_of(test::read_file(test::data_path("wordxml/links.txt")));
  // The three bytes are the UTF-8 byte order mark, which the expected text file may begin with and
  // the document text does not.
  if (want.starts_with("\xEF\xBB\xBF")) want.erase(0, 3);
  std::string got;
  for (const auto& block : doc->body)
    if (const doc::Paragraph* p = block->para()) got += p->text + "\n";
  EXPECT_EQ(got, want);
  const doc::Paragraph& first = *doc->body[0]->para();
  // The properties are looked up one byte into the word, so the answer does not hang on which run
  // owns the boundary. The start of the paragraph is checked as well, to show that the link does
  // not spread over the text before it.
  const size_t at = first.text.find("LINKTEXT");
  ASSERT_NE(at, std::string::npos);
  ASSERT_TRUE(first.props_at(at + 1).link);
  EXPECT_EQ(*first.props_at(at + 1).link, "https://example.com/x");
  EXPECT_FALSE(first.props_at(0).link);
}

TEST(Wordml2003Convert, NestedRunsBecomeFlatRuns) {
  // The inner run's properties come after the outer's, so they win; the
  // outer run's own text around the inner run keeps only its own.
  const auto parts = convert_ok(body(
      R"(<w:p><w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>a</w:t><w:r><w:rPr><w:b w:val="off"/></w:rPr><w:t>b</w:t>)"
      R"(<w:r><w:t>c</w:t></w:r></w:r><w:t>d</w:t></w:r></w:p>)"));
  // The run "b" ends up with w:b twice, and the later one, "off", decides. "c" has no properties
  // of its own and takes those of both runs around it. "d" follows the inner run and goes back to
  // the outer properties alone.
  EXPECT_EQ(body_of(parts),
            R"(<w:p><w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>a</w:t></w:r>)"
            R"(<w:r><w:rPr><w:b/><w:i/><w:b w:val="off"/></w:rPr><w:t>b</w:t></w:r>)"
            R"(<w:r><w:rPr><w:b/><w:i/><w:b w:val="off"/></w:rPr><w:t>c</w:t></w:r>)"
            R"(<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>d</w:t></w:r></w:p>)");
}

TEST(Wordml2003Pictures, ExtensionBySignatureThenName) {
  struct Case {
    std::string bytes;
    std::string_view name;
    std::string_view ext;
  };
  // The EMF signature stands at byte 40, so 44 bytes is the shortest input that can hold it.
  std::string emf(44, '\0');
  emf.replace(40, 4, " EMF");
  // A known signature outranks the name, so PNG bytes called a.jpg give png. Without one the
  // name's extension is used in lower case if it is a known picture type, and anything else gives
  // bin. xml and rels must give bin, since the content types table already ties those extensions
  // to other types. The WMF entry states its length of 4 because its zero bytes would otherwise
  // end the string early.
  const std::vector<Case> cases = {
      {"\x89PNGrest", "a.jpg", "png"},
      {"\xFF\xD8", "x", "jpeg"},
      {"GIF89a", "x", "gif"},
      {"BMxx", "x", "bmp"},
      {emf, "x", "emf"},
      {"\xD7\xCD\xC6\x9A", "x", "wmf"},
      {std::string("\x01\x00\x09\x00", 4), "x", "wmf"},
      {"data", "pic.PNG", "png"},
      {"data", "pic.jpeg2000", "bin"},
      {"data", "pic.xml", "bin"},
      {"data", "pic.RELS", "bin"},
      {"data", "pic", "bin"},
      {"data", "wordml://a.b-c", "bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(wordml2003::picture_ext(bytes_of(c.bytes), c.name), c.ext) << c.name;
}

TEST(Wordml2003Pictures, MediaPartsAndTheirRelationships) {
  const std::string png = base64::encode(bytes_of("\x89PNG-one"));
  const std::string jpeg = base64::encode(bytes_of("\xFF\xD8-two"));
  // The capture has to exist before the conversion, or the warning about the bad picture would not
  // be in it.
  test::LogCapture log;
  // The first picture's base64 is broken by a newline, a space and a tab, which have to be
  // ignored. The name "a" is given data twice, and the first data stand. "bad" holds a character
  // base64 lacks, and "none" has no data at all.
  const auto parts = convert_ok(body(
      R"(<w:p><w:r><w:pict><w:binData w:name="a">)" + png.substr(0, 4) + "\n \t" + png.substr(4) +
      R"(</w:binData><v:shape><v:imagedata src="a" r:id="old" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/></v:shape></w:pict></w:r></w:p>)"
      R"(<w:p><w:r><w:pict><w:binData w:name="b">)" + jpeg + R"(</w:binData><w:binData w:name="a">AAAA</w:binData>)"
      R"(<w:binData w:name="bad">AA*A</w:binData><v:imagedata src="b"/><v:imagedata src="a"/><v:imagedata src="bad"/>)"
      R"(<v:imagedata src="none" r:id="kept" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/></w:pict></w:r></w:p>)"
      R"(<w:sectPr><w:hdr><w:p><w:r><w:pict><v:imagedata src="b"/></w:pict></w:r></w:p></w:hdr></w:sectPr>)"));
  EXPECT_EQ(part(parts, "word/media/image1.png"), "\x89PNG-one");
  EXPECT_EQ(part(parts, "word/media/image2.jpeg"), "\xFF\xD8-two");
  EXPECT_FALSE(parts.contains("word/media/image3.bin"));
  // The w:binData elements are gone, and both uses of "a" share rId1. The old r:id is replaced
  // where a picture was found. "bad" gets none, while the reference without data keeps the r:id it
  // came with. The header's relationship follows the two pictures as rId3.
  EXPECT_EQ(body_of(parts),
            R"(<w:p><w:r><w:pict><v:shape><v:imagedata src="a" r:id="rId1"/></v:shape></w:pict></w:r></w:p>)"
            R"(<w:p><w:r><w:pict><v:imagedata src="b" r:id="rId2"/><v:imagedata src="a" r:id="rId1"/>)"
            R"(<v:imagedata src="bad"/><v:imagedata src="none" r:id="kept"/></w:pict></w:r></w:p>)"
            R"(<w:sectPr><w:headerReference w:type="default" r:id="rId3"/></w:sectPr>)");
  // The header refers to the second picture from its own relationships, where the ids begin at
  // rId1 again; the media file is shared and not written twice.
  EXPECT_NE(part(parts, "word/_rels/header1.xml.rels").find(R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image2.jpeg")"),
            std::string::npos);
  const std::string types = part(parts, "[Content_Types].xml");
  EXPECT_NE(types.find(R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="jpeg" ContentType="image/jpeg"/><Default Extension="png" ContentType="image/png"/>)"),
            std::string::npos);
  EXPECT_EQ(log.messages(log::Level::Warn, wordml2003::LOG_TARGET),
            (std::vector<std::string>{"wordml2003: skipping picture bad: invalid base64"}));
}

// Every picture a package may hold gets the type the writer gives it, and
// the parts the conversion makes are named and typed as the writer names
// and types them.
TEST(Wordml2003Pictures, EveryPictureAndPartTakesTheWritersType) {
  std::string pictures;
  // The bytes "data" match no signature, so the type has to come from the extension in each name.
  for (const std::string name : {"a.tif", "b.webp", "c.svg", "d.ico", "e.tiff"})
    pictures += "<w:binData w:name=\"" + name + "\">" + base64::encode(bytes_of("data")) + "</w:binData><v:imagedata src=\"" +
                name + "\"/>";
  // The list is there so that a numbering part is made and can be checked beside the document and
  // the styles.
  const auto parts = convert_ok(R"(<w:lists><w:listDef w:listDefId="0"/><w:list w:ilfo="1"><w:ilst w:val="0"/></w:list></w:lists>)" +
                                body("<w:p><w:r><w:pict>" + pictures + "</w:pict></w:r></w:p>"));
  const std::string types = part(parts, "[Content_Types].xml");
  for (const std::string row : {R"(<Default Extension="ico" ContentType="image/x-icon"/>)",
                                R"(<Default Extension="svg" ContentType="image/svg+xml"/>)",
                                R"(<Default Extension="tif" ContentType="image/tiff"/>)",
                                R"(<Default Extension="tiff" ContentType="image/tiff"/>)",
                                R"(<Default Extension="webp" ContentType="image/webp"/>)"})
    EXPECT_NE(types.find(row), std::string::npos) << row << "\n" << types;
  // The parts of fixed names, as the writer makes them.
  for (const auto& [name, kind] : {std::pair{"word/document.xml", package::Kind::MainDocument},
                                   std::pair{"word/styles.xml", package::Kind::Styles},
                                   std::pair{"word/numbering.xml", package::Kind::Numbering}}) {
    SCOPED_TRACE(name);
    // The name in the loop is first held against the package's own table, so the content type
    // looked up next belongs to the same part.
    ASSERT_EQ(package::part_kind(kind).fixed_name, name);
    EXPECT_NE(types.find("<Override PartName=\"/" + std::string(name) + "\" ContentType=\"" +
                         std::string(package::part_kind(kind).content_type) + "\"/>"),
              std::string::npos)
        << types;
  }
  EXPECT_NE(part(parts, "word/_rels/document.xml.rels")
                .find(R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml")"),
            std::string::npos);
}

TEST(Wordml2003Convert, AFileCutShortOrDeclaringATypeIsSaid) {
  struct Row {
    std::string input;
    std::string said;
  };
  const std::string whole = ROOT_OPEN + body("<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>") +
                            ROOT_CLOSE;
  for (const Row& row : {
           // The column counts from 1 and the offset from 0. The opening w:p takes 5 characters,
           // so the unfinished tag after it stands at offset + 5, which is column offset + 6. The
           // line is 1 because the input has no line break.
           Row{whole.substr(0, whole.find("<w:p><w:r><w:t>Two")) + "<w:p><w:",
               "wordml2003: the file is malformed XML (the part ends with the element w:p open at line 1, column " +
                   std::to_string(whole.find("<w:p><w:r><w:t>Two") + 6) +
                   "): it is read up to the fault; what follows it is left out"},
           Row{"<!DOCTYPE w:wordDocument>" + whole, "wordml2003: the document type declaration is passed over: nothing is lost"},
       }) {
    std::vector<std::string> warnings;
    const auto parts = wordml2003::convert(bytes_of(row.input), warnings);
    ASSERT_TRUE(parts) << parts.error().to_string();
    EXPECT_EQ(warnings, std::vector<std::string>{row.said});
    // Both inputs still have to yield the first paragraph, whatever the warning says.
    EXPECT_NE(part(*parts, "word/document.xml").find("One"), std::string::npos);
  }
}

TEST(Wordml2003Pictures, CountAndSizeLimits) {
  std::string many = "<w:body><w:p>";
  // The loop makes pictures p0 to pMAX_PICTURES, one more than allowed. "AA==" is a single zero
  // byte without a signature, and the names have no extension, so the files end in bin.
  for (size_t k = 0; k <= wordml2003::MAX_PICTURES; ++k)
    many += "<w:binData w:name=\"p" + std::to_string(k) + "\">AA==</w:binData>";
  many += R"(<v:imagedata src="p4095"/><v:imagedata src="p4096"/></w:p></w:body>)";
  const auto parts = convert_ok(many);
  EXPECT_TRUE(parts.contains("word/media/image4096.bin"));
  EXPECT_FALSE(parts.contains("word/media/image4097.bin"));
  // Files are numbered from 1, so p4095 is image4096 and p4096 falls past the limit and keeps no
  // r:id. p4095 gets rId1 although thousands of pictures stand before it: relationship ids are
  // drawn when a picture is referred to, not when its data are stored.
  EXPECT_EQ(body_of(parts), R"(<w:p><v:imagedata src="p4095" r:id="rId1"/><v:imagedata src="p4096"/></w:p>)");

}

}  // namespace
}  // namespace brivel::docx
