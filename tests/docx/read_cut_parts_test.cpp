// A part cut short is said, whichever part it is and wherever the cut
// falls (between two elements, inside text, inside a tag), with the part
// named; the rest of the document is read. A document type declaration is
// said once for the read, and a loss only where one happens.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace brivel::docx::read {
namespace {

using test::part;
using test::rel_od;
using test::rels;

// Spoils parts of a docx package and checks how the reader answers, in the document it returns and
// in the warnings it adds to a ReadReport. One test cuts the parts of real fixtures at a place
// searched for and reads the altered Package in memory. The others zip small hand-written parts
// and read the bytes with no password, so that wording, counts and kept text can be compared
// closely. A cut is expected to give a document plus a warning, while markup that cannot be read
// in the main document gives an error instead.
enum class Cut { BetweenElements, InsideText, InsideTag };

// Where to cut `text` the `cut` way, looking from its middle on (then from
// the start of the root's content); none when the part has no such place
// (no text at all).
std::optional<size_t> cut_place(std::string_view text, Cut cut) {
  // The search for the root starts behind the XML declaration, or at 0 when there is none, so that
  // the declaration's own `<` is not taken for the root.
  const size_t root = text.find('<', text.find("?>") == std::string_view::npos ? 0 : text.find("?>") + 2);
  // End of the root's start tag. Cuts are looked for only after it, so the root is open whenever
  // one is found; an empty `<a/>` leaves nothing to scan and gives none.
  const size_t content = text.find('>', root);
  if (root == std::string_view::npos || content == std::string_view::npos) return std::nullopt;
  // Two passes: from the middle, so that a fair share of the part comes before the cut, then from
  // the start of the content, for a place that only the first half has.
  for (const size_t from : {std::max(text.size() / 2, content + 1), content + 1}) {
    for (size_t i = from; i + 1 < text.size(); ++i) {
      const char c = text[i], next = text[i + 1];
      switch (cut) {
        case Cut::BetweenElements:
          // The result is the number of bytes to keep. Here the kept text ends with `>`, and the
          // tag cut off may be a start or an end tag.
          if (c == '>' && next == '<') return i + 1;
          break;
        case Cut::InsideText:
          // Keeps one byte of the text: `<w:t>Note` becomes `<w:t>N`. A space or line break after
          // `>` is passed over, since it may be mere indentation between tags.
          if (c == '>' && next != '<' && next != ' ' && next != '\n' && next != '\r') return i + 2;
          break;
        case Cut::InsideTag:
          // Keeps `<` and two bytes of the name, so `<w:p>` becomes `<w:`. End tags, declarations
          // and comments are passed over.
          if (c == '<' && next != '/' && next != '?' && next != '!') return i + 3;
          break;
      }
    }
  }
  return std::nullopt;
}

// Parts whose content no step reads nor keeps: the writer makes them anew,
// so a cut in them loses nothing.
bool never_read(std::string_view name) {
  // Names are matched whole, so a fixture with a second custom XML item would have its
  // itemProps2.xml cut and a warning expected for it.
  return name == "docProps/app.xml" || name == "customXml/itemProps1.xml" || name == "customXml/_rels/item1.xml.rels";
}

TEST(ReadCutParts, EveryPartCutShortIsSaidWhereverTheCutFalls) {
  for (const char* fixture : {"stories.docx", "styled.docx", "tables.docx", "minimal.docx"}) {
    const auto bytes = test::read_file(test::data_path(fixture));
    const auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg) << fixture;
    for (const auto& [name, part_bytes] : pkg->parts) {
      const std::string lower = name;
      // Parts of other kinds, such as images, have no markup to cut.
      if (!(lower.ends_with(".xml") || lower.ends_with(".rels")) || never_read(name)) continue;
      const std::string text(part_bytes.begin(), part_bytes.end());
      for (const Cut cut : {Cut::BetweenElements, Cut::InsideText, Cut::InsideTag}) {
        const auto at = cut_place(text, cut);
        // A part made of elements and attributes alone has no place inside text, so that way of
        // cutting is skipped for it.
        if (!at) continue;
        SCOPED_TRACE(std::string(fixture) + " " + name + " cut at " + std::to_string(*at) + " way " +
                     std::to_string(static_cast<int>(cut)));
        // A fresh copy for each cut keeps the damage to one part at a time; `pkg` stays whole for
        // the next round.
        Package damaged = *pkg;
        damaged.parts[name] = test::bytes_of(std::string_view(text).substr(0, *at));
        ReadReport report;
        const auto doc = read_opened(damaged, &report);
        if (!doc) {
          // Only the main document can stop the read.
          EXPECT_EQ(name, "word/document.xml") << doc.error().to_string();
          // A refused read has no document to go with its warnings, so the error, with the name
          // checked above, is all that is tested.
          continue;
        }
        // The spaces around the name make it match as a whole, so a warning about a longer path
        // that merely contains it does not count.
        const bool said = std::any_of(report.warnings.begin(), report.warnings.end(), [&](const std::string& w) {
          return w.starts_with("docx: " + name + " ") || w.find(" " + name + " ") != std::string::npos;
        });
        // One warning naming the part is enough. Others may stand beside it, as the fixtures can
        // have things of their own to report.
        EXPECT_TRUE(said) << ::testing::PrintToString(report.warnings);
      }
    }
  }
}

// One package: the main document with `body`, and the named parts.
std::vector<uint8_t> package_of(const std::string& document,
                                const std::vector<std::pair<std::string, std::string>>& main_rels,
                                const std::vector<std::pair<std::string, std::string>>& parts) {
  test::RawZip zip;
  zip.stored("_rels/.rels", test::ROOT_RELS);
  zip.stored("word/document.xml", document);
  // Each pair is a relationship id, then the type and the target in one string with a space
  // between. A part given in `parts` needs a pair here for the main document to point to it.
  zip.stored("word/_rels/document.xml.rels", rels(main_rels));
  for (const auto& [name, text] : parts) zip.stored(name, text);
  return zip.build();
}

std::string paragraphs(int count) {
  std::string out;
  // Numbers start at 1, so the text of a paragraph tells its place in the body, and "Paragraph 7"
  // stands in the seventh.
  for (int i = 1; i <= count; ++i) out += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  return out;
}

TEST(ReadCutParts, TheMainDocumentSaysHowMuchWasReadAndKeepsIt) {
  const std::string whole = part("w:document", "<w:body>" + paragraphs(12) + "</w:body>");
  // The first `<w:p>` after the text of paragraph 7 opens paragraph 8, so a cut here leaves seven
  // whole paragraphs.
  const size_t eighth = whole.find("<w:p>", whole.find("Paragraph 7"));
  struct Row {
    std::string label;
    size_t at;
    std::string open;
  };
  // `open` is the innermost element still open at the cut. Four bytes into "Paragraph 8" leaves
  // "Para" inside w:t, while three bytes into the tag leaves `<w:`, which opens nothing, so w:body
  // is still the innermost.
  const std::vector<Row> rows = {
      {"between elements", eighth, "w:body"},
      {"inside text", whole.find("Paragraph 8") + 4, "w:t"},
      {"inside a tag", eighth + 3, "w:body"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadReport report;
    const auto doc = read_with_password(package_of(whole.substr(0, row.at), {}, {}), std::nullopt, &report);
    ASSERT_TRUE(doc) << doc.error().to_string();
    // The paragraph cut inside its text counts as read, with "Para" as its text, which makes 8.
    // The other two cuts fall before paragraph 8 exists.
    const size_t read = row.label == "inside text" ? 8 : 7;
    ASSERT_EQ(report.warnings.size(), 1u) << ::testing::PrintToString(report.warnings);
    const std::string& w = report.warnings[0];
    // The column is left out of the comparison because it differs with the element that is open.
    EXPECT_TRUE(w.starts_with("docx: word/document.xml is malformed XML (the part ends with the element " + row.open +
                              " open at line 2, column "))
        << w;
    EXPECT_TRUE(w.ends_with("): the document read up to the fault (" + std::to_string(read) +
                            " paragraphs); what follows it is left out"))
        << w;
    EXPECT_EQ(doc->body.size(), read);
  }
}

// A cut inside a character (most byte offsets in CJK text are) is a cut
// like any other: the text up to the last whole character is read and the
// cut said; in the notes too, which keep the notes before it.
TEST(ReadCutParts, ACutInsideACharacterKeepsTheTextBeforeIt) {
  // Holds characters of two, three and four bytes, so the cut is tried after each possible number
  // of leading bytes. The literal is split before "e" because a hex escape takes in all the hex
  // digits that follow it, and `\x9Fe` would be one escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80!";
  const std::string document = part("w:document", "<w:body><w:p><w:r><w:t>Start</w:t></w:r></w:p><w:p><w:r><w:t>" +
                                                       text + "</w:t></w:r></w:p></w:body>");
  const std::string notes = part("w:footnotes", R"(<w:footnote w:id="1"><w:p><w:r><w:t>first</w:t></w:r></w:p></w:footnote>)"
                                                R"(<w:footnote w:id="2"><w:p><w:r><w:t>)" + text +
                                                    "</w:t></w:r></w:p></w:footnote>");
  for (const bool in_notes : {false, true}) {
    const std::string& whole = in_notes ? notes : document;
    const size_t at = whole.find(text);
    // `k` is the number of bytes of `text` that are kept. When byte `k` is a continuation byte
    // (10xxxxxx), the character it belongs to is split.
    for (size_t k = 1; k < text.size(); ++k) {
      // Only offsets inside a character.
      if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) continue;
      // Steps back to the first byte of the split character, which is also the length of the text
      // that must survive. With `k` at 10, bytes 10 and 9 are continuation bytes and byte 8 is the
      // lead, so 8 bytes are expected.
      size_t lead = k;
      while ((static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
      SCOPED_TRACE(std::string(in_notes ? "notes" : "document") + " cut after byte " + std::to_string(k));
      const std::string cut = whole.substr(0, at + k);
      ReadReport report;
      // Only one of the two parts is cut and the other is passed whole, which is why exactly one
      // warning is expected below.
      const auto doc = read_with_password(
          package_of(in_notes ? document : cut, {{"rId1", rel_od("footnotes") + " footnotes.xml"}},
                     {{"word/footnotes.xml", in_notes ? cut : notes}}),
          std::nullopt, &report);
      ASSERT_TRUE(doc) << doc.error().to_string();
      const std::string part_name = in_notes ? "word/footnotes.xml" : "word/document.xml";
      ASSERT_EQ(report.warnings.size(), 1u) << ::testing::PrintToString(report.warnings);
      EXPECT_TRUE(report.warnings[0].starts_with("docx: " + part_name +
                                                 " is malformed XML (the part ends with the element w:t open at line 2"))
          << report.warnings[0];
      if (!in_notes) {
        ASSERT_EQ(doc->body.size(), 2u);
        EXPECT_EQ(doc->body[1]->para()->text, text.substr(0, lead));
      } else {
        // Notes are held apart from the body, in the document's parts, so their texts are gathered
        // first and then searched without relying on their order.
        std::vector<std::string> texts;
        for (const auto& [id, p] : doc->parts)
          if (p.kind == doc::PartKind::Footnote && !p.blocks.empty() && p.blocks[0]->para())
            texts.push_back(p.blocks[0]->para()->text);
        // The note before the cut must survive whole. Only the end of the text is compared, which
        // allows for something ahead of the note's own words.
        EXPECT_NE(std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.ends_with("first"); }),
                  texts.end())
            << ::testing::PrintToString(texts);
        // The note that was cut is kept as well, up to its last whole character.
        EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.ends_with(text.substr(0, lead)); }),
                  texts.end())
            << ::testing::PrintToString(texts);
      }
    }
  }
}

// The main document refuses the whole file when its markup cannot be
// read; the message names the part, as those of the other parts do, and
// places a fault by its offset in the part.
TEST(ReadCutParts, RefusalsOfTheMainDocumentNameIt) {
  struct Row {
    std::string document;
    std::string message;
  };
  // Messages are compared by their start, since some go on with a position. The byte FF cannot
  // occur in UTF-8 and more text follows it, so it is a fault and not a cut, and the read is
  // refused. The literal is split because "b" is a hex digit too.
  const std::vector<Row> rows = {
      {"", "malformed XML: word/document.xml: no root element"},
      {"<?xml version=\"1.0\"?>\n<!-- nothing -->", "malformed XML: word/document.xml: no root element"},
      {part("w:document", "<w:body><w:p><w:r><w:t>a\xFF" "b</w:t></w:r></w:p></w:body>"),
       "malformed XML: word/document.xml: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index "},
      {part("w:document", "<w:body><w:p>a & b</w:p></w:body>"), "malformed XML: word/document.xml: unterminated reference at line "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    // No report is asked for here: a refusal comes back as the error of the result.
    const auto doc = read_with_password(package_of(row.document, {}, {}), std::nullopt, nullptr);
    ASSERT_FALSE(doc);
    EXPECT_TRUE(doc.error().to_string().starts_with(row.message)) << doc.error().to_string();
  }
  // The offset is the byte's in the part.
  const std::string bad = part("w:document", "<w:body><w:p><w:r><w:t>a\xFF" "b</w:t></w:r></w:p></w:body>");
  const auto doc = read_with_password(package_of(bad, {}, {}), std::nullopt, nullptr);
  ASSERT_FALSE(doc);
  // `bad` is the whole part, so the index counts from its first byte, XML declaration included.
  // Matching "from index " along with the number keeps 45 from passing for 145.
  EXPECT_TRUE(doc.error().to_string().ends_with("from index " + std::to_string(bad.find('\xFF'))))
      << doc.error().to_string();
}

// A reference in an attribute value reads as one in text: an entity XML
// does not define, or one a document type declares, stands for nothing
// and is said as left out; it is never written back as text.
TEST(ReadCutParts, ReferencesInAttributeValuesReadAsInText) {
  const std::string doctype = "<!DOCTYPE w:document [<!ENTITY s \"Heading1\">]>";
  const auto with_doctype = [&](const std::string& text) {
    // The declaration goes right after `?>`, ahead of the root, where XML allows it. `text` must
    // begin with an XML declaration, or the place found would be wrong.
    const size_t decl_end = text.find("?>") + 2;
    return text.substr(0, decl_end) + doctype + text.substr(decl_end);
  };
  // `value` and `text` are put in unescaped, so that `&foo;` reaches the reader as a reference.
  const auto styled = [](const std::string& value, const std::string& text) {
    return part("w:document", R"(<w:body><w:p><w:pPr><w:pStyle w:val=")" + value +
                                  R"("/></w:pPr><w:r><w:t>)" + text + "</w:t></w:r></w:p></w:body>");
  };
  struct Row {
    std::string label;
    std::string document;
    std::string said;
  };
  // References in values and in text share one count: `&foo;` in the style and `&bar;` in the text
  // make 2. Those the document type declares are said in a message of their own. All rows leave
  // "Text", as "Te&bar;xt" closes up.
  const std::vector<Row> rows = {
      {"undefined", styled("&foo;", "Text"),
       "docx: word/document.xml refers to 1 entity that XML does not define; it is left out"},
      {"undefined, in a value and in text", styled("&foo;", "Te&bar;xt"),
       "docx: word/document.xml refers to 2 entities that XML does not define; they are left out"},
      {"declared", with_doctype(styled("&s;", "Text")),
       "docx: the document type declaration of word/document.xml is passed over: 1 reference to the entities declared "
       "is left out, since entities are never expanded"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadReport report;
    const auto doc = read_with_password(package_of(row.document, {}, {}), std::nullopt, &report);
    ASSERT_TRUE(doc) << doc.error().to_string();
    // The whole list is compared, so a further warning, say about the style value left without its
    // reference, would fail the test.
    EXPECT_EQ(report.warnings, std::vector<std::string>{row.said});
    EXPECT_EQ(doc->body[0]->para()->text, "Text");
    const auto written = write::write_as(*doc, Flavor::Document);
    ASSERT_TRUE(written) << written.error().to_string();
    const auto out = Package::open(*written);
    ASSERT_TRUE(out);
    const std::string main = test::text_of(*out->get("word/document.xml"));
    // A reference kept as plain text would be written with its ampersand escaped, as `&amp;foo;`.
    // The samples have no other ampersand, so finding none shows that nothing was kept.
    EXPECT_EQ(main.find("&amp;"), std::string::npos) << main;
  }
}

TEST(ReadCutParts, EachReadPartIsSaidTheSameWayWithWhatItGives) {
  const std::string comments = part("w:comments", R"(<w:comment w:id="1" w:author="A"><w:p><w:r><w:t>one</w:t></w:r></w:p></w:comment>)"
                                                  R"(<w:comment w:id="2" w:author="A"><w:p><w:r><w:t>two</w:t></w:r></w:p></w:comment>)");
  const std::string styles =
      part("w:styles", R"(<w:style w:type="paragraph" w:styleId="A"><w:name w:val="A"/></w:style>)"
                       R"(<w:style w:type="paragraph" w:styleId="B"><w:name w:val="B"/></w:style>)");
  const std::string core =
      R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
      R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Ada Lovelace</dc:creator><dc:title>T</dc:title></cp:coreProperties>)";
  struct Row {
    std::string part;
    std::string text;
    std::string cut_before;  // the text is cut just before this
    std::string said;
  };
  // The comments are cut between two elements, leaving one whole comment to count. The properties
  // are cut inside the creator's text, after "Ada ". Only the comments message gives a number.
  const std::vector<Row> rows = {
      {"word/comments.xml", comments, "<w:comment w:id=\"2\"",
       "comments read up to the fault (1 comment); what follows it is left out"},
      {"word/styles.xml", styles, "<w:style w:type=\"paragraph\" w:styleId=\"B\"",
       "styles read up to the fault; what follows it is left out"},
      {"docProps/core.xml", core, "Lovelace",
       "document properties (title, author, dates) read up to the fault; what follows it is left out"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.part);
    const std::string cut = row.text.substr(0, row.text.find(row.cut_before));
    std::vector<std::pair<std::string, std::string>> main_rels = {{"rId1", rel_od("comments") + " comments.xml"},
                                                                  {"rId2", rel_od("styles") + " styles.xml"}};
    test::RawZip zip;
    zip.stored("_rels/.rels", std::string(test::ROOT_RELS));
    zip.stored("word/document.xml", std::string(test::DOCUMENT_BODY));
    zip.stored("word/_rels/document.xml.rels", rels(main_rels));
    // All three parts are present in each round and just the one under test is cut, so the single
    // warning expected must be about that part.
    zip.stored("word/comments.xml", row.part == "word/comments.xml" ? cut : comments);
    zip.stored("word/styles.xml", row.part == "word/styles.xml" ? cut : styles);
    zip.stored("docProps/core.xml", row.part == "docProps/core.xml" ? cut : core);
    ReadReport report;
    const auto doc = read_with_password(zip.build(), std::nullopt, &report);
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_EQ(report.warnings.size(), 1u) << ::testing::PrintToString(report.warnings);
    EXPECT_TRUE(report.warnings[0].starts_with("docx: " + row.part + " is malformed XML (the part ends with the element "))
        << report.warnings[0];
    EXPECT_TRUE(report.warnings[0].ends_with(row.said)) << report.warnings[0];
  }
}

TEST(ReadCutParts, ADocumentTypeDeclarationIsSaidOnceAndALossOnlyWhereOneHappens) {
  const std::string doctype = "<!DOCTYPE w:document [<!ENTITY big \"expanded text\">]>";
  const auto with_doctype = [&](const std::string& text) {
    const size_t decl_end = text.find("?>") + 2;
    return text.substr(0, decl_end) + doctype + text.substr(decl_end);
  };
  const std::string notes = part("w:footnotes", R"(<w:footnote w:id="1"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>)");
  const std::string body = part("w:document", "<w:body><w:p><w:r><w:t>Text</w:t></w:r></w:p></w:body>");
  const std::string body_with_entity =
      part("w:document", "<w:body><w:p><w:r><w:t>Text &big; and &big;</w:t></w:r></w:p></w:body>");
  struct Row {
    std::string label;
    std::string document;
    std::string footnotes;
    std::string said;
    std::string text;
  };
  // Two parts with a declaration share one warning, and the order of their names in it is fixed.
  // In the second row both references vanish but the spaces around them stay, so "Text &big; and
  // &big;" reads as "Text  and ", with two spaces inside and one at the end.
  const std::vector<Row> rows = {
      {"in the main document and the notes, nothing lost", with_doctype(body), with_doctype(notes),
       "docx: the document type declarations of word/footnotes.xml and word/document.xml are passed over: nothing "
       "is lost",
       "Text"},
      {"its entities referred to: never expanded, and said as lost", with_doctype(body_with_entity), notes,
       "docx: the document type declaration of word/document.xml is passed over: 2 references to the entities "
       "declared are left out, since entities are never expanded",
       "Text  and "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReadReport report;
    const auto doc = read_with_password(
        package_of(row.document, {{"rId1", rel_od("footnotes") + " footnotes.xml"}}, {{"word/footnotes.xml", row.footnotes}}),
        std::nullopt, &report);
    ASSERT_TRUE(doc) << doc.error().to_string();
    // Comparing with a list of one entry checks both the wording and that the declaration is said
    // once for the whole read.
    EXPECT_EQ(report.warnings, std::vector<std::string>{row.said});
    EXPECT_EQ(doc->body[0]->para()->text, row.text);
  }
}

}  // namespace
}  // namespace brivel::docx::read
