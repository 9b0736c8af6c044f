/*
 * Pins the exact XML the writer produces for the property parts of a package: core, extended and
 * custom properties, and the bibliography with its item properties. Most tests compare a whole
 * string with what one write function returns, so element order, escaping and left-out fields are
 * checked together. Tests of a single source go through source_xml, which cuts the source out of a
 * complete bibliography part. The last two tests build packages from a document: one checks part
 * order, relationships and content types, the other saves and reads back to follow the citation
 * style.
 */
#include "docx/write/custom_props.h"
#include "docx/write/parts.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"

#include "doc/document/document.h"
#include "doc/table/table.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::docx {
namespace {

using test::DECL;
using test::part_text;
using test::parts_of;

// The root element carries this full set of namespaces even when no property is set, so the same
// prefix fits the empty and the full case.
const std::string CORE_OPEN =
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

TEST(WriteProps, CorePropertiesEmptyAndFull) {
  // Unset fields are left out rather than written as empty elements, so default properties give a
  // root with no children.
  EXPECT_EQ(write::core_part(doc::CoreProps()), DECL + CORE_OPEN + "</cp:coreProperties>");
  doc::CoreProps core;
  core.title = "T <1>";
  core.subject = "S";
  core.creator = "C";
  core.keywords = "K";
  core.description = "D";
  // The assignments here don't follow the order of the output: the category is set before
  // lastModifiedBy but written after it. The order expected below belongs to the writer.
  core.category = "G";
  core.last_modified_by = "L";
  core.created = "2026-01-02T03:04:05Z";
  // Dates are passed through as text without being checked or reformatted, so even this value
  // comes out unchanged under the W3CDTF type.
  core.modified = "not a date";
  core.revision = 7;
  EXPECT_EQ(write::core_part(core),
            DECL + CORE_OPEN +
                "<dc:title>T &lt;1&gt;</dc:title><dc:subject>S</dc:subject><dc:creator>C</dc:creator>"
                "<cp:keywords>K</cp:keywords><dc:description>D</dc:description>"
                "<cp:lastModifiedBy>L</cp:lastModifiedBy><cp:category>G</cp:category><cp:revision>7</cp:revision>"
                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2026-01-02T03:04:05Z</dcterms:created>"
                "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">not a date</dcterms:modified>"
                "</cp:coreProperties>");
  // Read back through our parser, every field is where it was put.
  const auto root = xml::parse(write::core_part(core));
  // An assertion and not an expectation, because the lines below dereference the parsed root.
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->find("dc:title")->text(), "T <1>");
  EXPECT_EQ(root->find("cp:revision")->text(), "7");
  EXPECT_EQ(root->find("dcterms:modified")->text(), "not a date");
}

// Words and paragraphs are counted through the whole body, table cells included.
TEST(WriteProps, ExtendedPropertiesCountTheBody) {
  const std::string app_open =
      DECL + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
             "<Application>Brivel</Application>";
  // A new document already holds one empty paragraph, hence 0 words but 1 paragraph.
  EXPECT_EQ(write::app_part(doc::Document()),
            app_open + "<Words>0</Words><Paragraphs>1</Paragraphs><DocSecurity>0</DocSecurity></Properties>");
  // The newline splits the text into two paragraphs with three words between them. The table cell
  // adds a third paragraph and, once filled, two more words, which gives the 5 and 3 expected
  // below.
  doc::Document doc = doc::Document::from_text("one two\nthree");
  doc::Table table = doc::Table::make(1, 1, 100);
  doc.body.push_back(doc::make_block(doc::Block(std::move(table))));
  // The table was appended last, so the last paragraph path in the body is the one inside its only
  // cell. Adding a block after the table would make this point elsewhere.
  const doc::Path cell_para = doc.para_paths(doc::StoryRef::body()).back();
  ASSERT_TRUE(doc.insert_text(doc::Pos{doc::StoryRef::body(), cell_para, 0}, "four five", doc::CharProps{}));
  EXPECT_EQ(write::app_part(doc),
            app_open + "<Words>5</Words><Paragraphs>3</Paragraphs><DocSecurity>0</DocSecurity></Properties>");
}

// Returns what stands between the opening of the bibliography root and its end tag. Tests can then
// compare one source without repeating the root and its style attributes.
std::string source_xml(const doc::Source& src) {
  const std::string part = write::sources_part({src}, std::nullopt);
  // The closing bracket in the search text matters: without it the search would stop at the root
  // element, whose name begins with the same letters. Were no source written, start would be npos
  // and substr would throw, which fails the test.
  const size_t start = part.find("<b:Source>");
  return part.substr(start, part.rfind("</b:Sources>") - start);
}

TEST(WriteProps, SourceKinds) {
  // Covers the mapping from a source's kind to the type written. Case is ignored (WEBSITE gives
  // InternetSite), several words may share a type (misc and other, chapter and booksection), and
  // an empty or unknown kind such as poster falls back to Book.
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"book", "Book"},
      {"", "Book"},
      {"poster", "Book"},
      {"Journal", "JournalArticle"},
      {"WEBSITE", "InternetSite"},
      {"misc", "Misc"},
      {"other", "Misc"},
      {"conferenceProceedings", "ConferenceProceedings"},
      {"chapter", "BookSection"},
      {"booksection", "BookSection"},
      {"periodical", "ArticleInAPeriodical"},
      {"documentFromInternetSite", "DocumentFromInternetSite"},
      {"soundrecording", "SoundRecording"},
  };
  for (const auto& [kind, type] : kinds) {
    doc::Source src;
    src.kind = kind;
    // The tag element is written even when the tag is empty, unlike the other unset fields, which
    // leave no trace here.
    EXPECT_EQ(source_xml(src), "<b:Source><b:Tag></b:Tag><b:SourceType>" + type + "</b:SourceType></b:Source>")
        << kind;
  }
}

TEST(WriteProps, SourceWithEveryField) {
  doc::Source src;
  src.tag = "Smi20";
  src.kind = "article";
  // A semicolon separates people and a comma separates the last name from the given names. The
  // first given name becomes First and the rest stays together as Middle, so "John Paul Jr" gives
  // John and "Paul Jr".
  src.author = "Smith, John Paul Jr; Doe, Jane";
  // A name without a comma becomes a last name alone. The editor list goes inside the same outer
  // Author element as the author list, not beside it.
  src.editor = "Editor";
  src.title = "On & off";
  src.year = "2020";
  src.month = "May";
  src.day = "4";
  src.city = "Bern";
  src.publisher = "P";
  src.journal = "J";
  src.edition = "2";
  src.volume = "3";
  src.issue = "4";
  src.pages = "5-6";
  src.url = "http://x.test/?a&b";
  // Written twice over: split into year, month and day, and then once more as the whole string.
  src.accessed = "2021-02-03";
  // One DOI fills two elements, DOI and StandardNumber.
  src.doi = "10.1/x";
  EXPECT_EQ(source_xml(src),
            "<b:Source><b:Tag>Smi20</b:Tag><b:SourceType>JournalArticle</b:SourceType>"
            "<b:Author><b:Author><b:NameList>"
            "<b:Person><b:Last>Smith</b:Last><b:First>John</b:First><b:Middle>Paul Jr</b:Middle></b:Person>"
            "<b:Person><b:Last>Doe</b:Last><b:First>Jane</b:First></b:Person>"
            "</b:NameList></b:Author>"
            "<b:Editor><b:NameList><b:Person><b:Last>Editor</b:Last></b:Person></b:NameList></b:Editor></b:Author>"
            "<b:Title>On &amp; off</b:Title><b:Year>2020</b:Year><b:Month>May</b:Month><b:Day>4</b:Day>"
            "<b:City>Bern</b:City><b:Publisher>P</b:Publisher><b:JournalName>J</b:JournalName>"
            "<b:Edition>2</b:Edition><b:Volume>3</b:Volume><b:Issue>4</b:Issue><b:Pages>5-6</b:Pages>"
            "<b:URL>http://x.test/?a&amp;b</b:URL>"
            "<b:YearAccessed>2021</b:YearAccessed><b:MonthAccessed>02</b:MonthAccessed>"
            "<b:DayAccessed>03</b:DayAccessed><b:Accessed>2021-02-03</b:Accessed>"
            "<b:DOI>10.1/x</b:DOI><b:StandardNumber>10.1/x</b:StandardNumber></b:Source>");
}

TEST(WriteProps, PersonLists) {
  // Blanks around names are trimmed and runs of blanks between given names don't count, while a
  // blank inside a last name stays ("Le Guin"). Entries with nothing in them are skipped, but the
  // list element itself is still written. With ", B" the person is kept with an empty Last,
  // whereas "A, " simply has no First.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Plato", "<b:NameList><b:Person><b:Last>Plato</b:Last></b:Person></b:NameList>"},
      {" ; ;  ", "<b:NameList></b:NameList>"},
      {"Le Guin ,  Ursula   K. ",
       "<b:NameList><b:Person><b:Last>Le Guin</b:Last><b:First>Ursula</b:First><b:Middle>K.</b:Middle></b:Person>"
       "</b:NameList>"},
      {"A, ", "<b:NameList><b:Person><b:Last>A</b:Last></b:Person></b:NameList>"},
      {", B", "<b:NameList><b:Person><b:Last></b:Last><b:First>B</b:First></b:Person></b:NameList>"},
  };
  for (const auto& [names, expected] : cases) {
    W w;
    // Start from an empty buffer, so that the comparison sees just what write_name_list appends.
    w.buf.clear();
    write::write_name_list(w, names);
    EXPECT_EQ(w.buf, expected) << names;
  }
  doc::Source src;
  // An author string that isn't empty but names nobody still gets its Author elements around an
  // empty list. An empty string, as in SourceKinds, leaves the whole block out.
  src.author = " ; ";
  EXPECT_EQ(source_xml(src), "<b:Source><b:Tag></b:Tag><b:SourceType>Book</b:SourceType>"
                             "<b:Author><b:Author><b:NameList></b:NameList></b:Author></b:Author></b:Source>");
}

TEST(WriteProps, AccessedDates) {
  // Dashes and slashes both split the date, and the trimmed pieces go to year, month and day by
  // position, not by size: "03/02/2021" puts 03 in the year. An empty piece is skipped but keeps
  // its place, so "2021--3" has a day and no month. Four pieces, or text without a separator, go
  // whole into the year. The Accessed element keeps the string exactly as given, blanks included.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2021-02-03", "<b:YearAccessed>2021</b:YearAccessed><b:MonthAccessed>02</b:MonthAccessed>"
                     "<b:DayAccessed>03</b:DayAccessed><b:Accessed>2021-02-03</b:Accessed>"},
      {"03/02/2021", "<b:YearAccessed>03</b:YearAccessed><b:MonthAccessed>02</b:MonthAccessed>"
                     "<b:DayAccessed>2021</b:DayAccessed><b:Accessed>03/02/2021</b:Accessed>"},
      {"May 2021", "<b:YearAccessed>May 2021</b:YearAccessed><b:Accessed>May 2021</b:Accessed>"},
      {"1-2-3-4", "<b:YearAccessed>1-2-3-4</b:YearAccessed><b:Accessed>1-2-3-4</b:Accessed>"},
      {" 2021 - 5 ", "<b:YearAccessed>2021</b:YearAccessed><b:MonthAccessed>5</b:MonthAccessed>"
                     "<b:Accessed> 2021 - 5 </b:Accessed>"},
      {"2021--3", "<b:YearAccessed>2021</b:YearAccessed><b:DayAccessed>3</b:DayAccessed>"
                  "<b:Accessed>2021--3</b:Accessed>"},
      {"   ", "<b:Accessed>   </b:Accessed>"},
  };
  for (const auto& [accessed, expected] : cases) {
    doc::Source src;
    src.accessed = accessed;
    EXPECT_EQ(source_xml(src), "<b:Source><b:Tag></b:Tag><b:SourceType>Book</b:SourceType>" + expected +
                                   "</b:Source>")
        << accessed;
  }
}

TEST(WriteProps, BibliographyStyleNameAndKey) {
  // The style gives two attributes. StyleName is the trimmed name; SelectedStyle is a file name
  // built from it without characters such as slash and blank, so "GB/T 7714" becomes GBT7714.XSL.
  // A missing or blank style means APA for both. For "--" nothing is left to build a file name
  // from, so that falls back to APA while the name stays.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "SelectedStyle=\"\\APA.XSL\" StyleName=\"APA\""},
      {"  ", "SelectedStyle=\"\\APA.XSL\" StyleName=\"APA\""},
      {" GB/T 7714 ", "SelectedStyle=\"\\GBT7714.XSL\" StyleName=\"GB/T 7714\""},
      {"--", "SelectedStyle=\"\\APA.XSL\" StyleName=\"--\""},
      {"Chicago", "SelectedStyle=\"\\Chicago.XSL\" StyleName=\"Chicago\""},
  };
  for (const auto& [style, expected] : cases) {
    const std::string part = write::sources_part({doc::Source{}}, style);
    // Only the opening is compared, up to the end of the root tag, since the sources that follow
    // are covered by the tests above.
    EXPECT_TRUE(part.starts_with(DECL + "<b:Sources " + expected +
                                 " xmlns:b=\"http://schemas.openxmlformats.org/officeDocument/2006/bibliography\" "
                                 "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/bibliography\">"))
        << part;
  }
}

TEST(WriteProps, ItemProperties) {
  // The part takes no input, so its item ID is the same in every document. The schema reference
  // has to name the same namespace as the root of the sources part.
  EXPECT_EQ(write::item_props_part(),
            DECL + "<ds:datastoreItem xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\" "
                   "ds:itemID=\"{3315B9A8-2323-4554-B8B2-1234567890AB}\"><ds:schemaRefs>"
                   "<ds:schemaRef ds:uri=\"http://schemas.openxmlformats.org/officeDocument/2006/bibliography\"/>"
                   "</ds:schemaRefs></ds:datastoreItem>");
}

TEST(WriteProps, CustomPropertiesPart) {
  const std::string open =
      DECL + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  const std::string fmtid = "fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\"";
  // Property ids start at 2. The nameless entry is dropped without using an id, so Done gets 3. An
  // unknown type is written as lpwstr. Raw values go in unescaped, but those that aren't complete
  // XML by themselves, such as an unclosed element, a stray end tag or an open comment, drop their
  // property. These three do use up ids 6, 7 and 8, which is why Last has 9.
  const std::vector<doc::CustomProp> props = {
      {"Client", "lpwstr", "Acme & Co"},
      {"", "lpwstr", "nameless"},
      {"Done", "bool", "true"},
      {"Odd", "weird", "x"},
      {"List", "raw", "<vt:vector size=\"1\" baseType=\"lpwstr\"><vt:lpwstr>a</vt:lpwstr></vt:vector>"},
      {"Broken", "raw", "<vt:lpwstr>"},
      {"Escape", "raw", "</property><property name=\"x\">"},
      {"Open comment", "raw", "<!--"},
      {"Last", "i4", "5"},
  };
  EXPECT_EQ(custom::write(props),
            open + "<property " + fmtid + " pid=\"2\" name=\"Client\"><vt:lpwstr>Acme &amp; Co</vt:lpwstr></property>" +
                "<property " + fmtid + " pid=\"3\" name=\"Done\"><vt:bool>true</vt:bool></property>" +
                "<property " + fmtid + " pid=\"4\" name=\"Odd\"><vt:lpwstr>x</vt:lpwstr></property>" +
                "<property " + fmtid + " pid=\"5\" name=\"List\">" +
                "<vt:vector size=\"1\" baseType=\"lpwstr\"><vt:lpwstr>a</vt:lpwstr></vt:vector></property>" +
                "<property " + fmtid + " pid=\"9\" name=\"Last\"><vt:i4>5</vt:i4></property></Properties>");
}

TEST(WriteProps, PackageWithSourcesAndCustomProperties) {
  doc::Document doc;
  // A default source is enough to bring in the bibliography part, its item properties and its
  // relationships.
  doc.sources.push_back(doc::Source{});
  write::PartList parts = parts_of(doc);
  std::vector<std::string> names = test::names_of(parts);
  EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
            (std::vector<std::string>{"docProps/core.xml", "docProps/app.xml", "customXml/_rels/item1.xml.rels",
                                      "customXml/item1.xml", "customXml/itemProps1.xml"}));
  EXPECT_FALSE(test::has_part(parts, "docProps/custom.xml"));
  EXPECT_EQ(part_text(parts, "customXml/_rels/item1.xml.rels"),
            DECL + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" "
                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps\" "
                   "Target=\"itemProps1.xml\"/></Relationships>");

  doc.custom_props.push_back({"A", "lpwstr", "1"});
  parts = parts_of(doc);
  names = test::names_of(parts);
  // The custom properties part goes between app.xml and the three customXml parts, which makes it
  // fourth from the end.
  EXPECT_EQ(names[names.size() - 4], "docProps/custom.xml");
  // The closing tag in the search text pins these two as the last relationships, with custom
  // properties before the bibliography. Their ids follow from that order.
  const std::string rels = part_text(parts, "_rels/.rels");
  EXPECT_NE(rels.find("<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"
                      "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/customXml\" Target=\"customXml/item1.xml\"/></Relationships>"),
            std::string::npos);
  // Again the end tag is part of the search, so the four overrides must stand together, in this
  // order, at the end of the list.
  const std::string types = part_text(parts, "[Content_Types].xml");
  EXPECT_NE(types.find("<Override PartName=\"/docProps/app.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                       "<Override PartName=\"/docProps/custom.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>"
                       "<Override PartName=\"/customXml/item1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.customXml+xml\"/>"
                       "<Override PartName=\"/customXml/itemProps1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.customXmlProperties+xml\"/>"
                       "</Types>"),
            std::string::npos);
}

// The citation style lives in the bibliography part, as Word keeps it: it
// is written also without sources, and a file's own bibliography part is
// not copied back beside ours (it would bring the old style back).
TEST(WriteProps, CitationStyleSurvivesASave) {
  struct Case {
    const char* what;
    bool sources;
    bool file_part;
  };
  const Case cases[] = {
      {"no sources, no part in the file", false, false},
      {"sources, no part in the file", true, false},
      {"no sources, the file's own part", false, true},
      {"sources, the file's own part", true, true},
  };
  // None of these is APA, the style of the earlier file part, so an old style that came back would
  // show.
  for (const char* style : {"Chicago", "MLA", "IEEE"}) {
    for (const Case& c : cases) {
      doc::Document doc;
      if (c.sources) {
        doc::Source source;
        source.tag = "Doe01";
        source.title = "A book";
        doc.sources.push_back(source);
      }
      if (c.file_part) {
        // A file read with its bibliography part in APA.
        const auto bytes = write::write_as(doc, Flavor::Document);
        ASSERT_TRUE(bytes);
        auto read_back = read::read(*bytes);
        ASSERT_TRUE(read_back);
        doc = std::move(*read_back);
        // With sources the writer adds the bibliography part and falls back to APA. Without them
        // no part is written, so the style reads back as unset.
        ASSERT_EQ(doc.settings.bib_style, c.sources ? std::optional<std::string>("APA") : std::nullopt) << c.what;
        if (!c.sources) {
          // With no sources, it takes a style to get a bibliography part into the file, hence a
          // second save and read.
          doc.settings.bib_style = "APA";
          auto with_style = read::read(*write::write_as(doc, Flavor::Document));
          ASSERT_TRUE(with_style);
          doc = std::move(*with_style);
          ASSERT_EQ(doc.settings.bib_style, std::optional<std::string>("APA")) << c.what;
        }
      }
      doc.settings.bib_style = style;
      const write::PartList parts = parts_of(doc);
      // The two are item1.xml and itemProps1.xml. The relationships part sits under
      // customXml/_rels/ and doesn't match the prefix, so a higher count means that the file's own
      // part was copied in as well.
      EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                              [](const auto& part) { return part.first.starts_with("customXml/item"); }),
                2)
          << style << ", " << c.what << ": " << ::testing::PrintToString(test::names_of(parts));
      const auto back = read::read(*write::write_as(doc, Flavor::Document));
      ASSERT_TRUE(back);
      EXPECT_EQ(back->settings.bib_style, std::optional<std::string>(style)) << style << ", " << c.what;
      // Sources must come back once: neither lost with the old part nor doubled by it.
      EXPECT_EQ(back->sources.size(), c.sources ? 1u : 0u) << style << ", " << c.what;
    }
  }
  // Without sources or a style there is no bibliography part.
  EXPECT_FALSE(test::has_part(parts_of(doc::Document{}), "customXml/item1.xml"));
}

}  // namespace
}  // namespace brivel::docx
