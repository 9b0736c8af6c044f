// A part cut short is said, whichever part it is and wherever the cut
// falls (between two elements, inside text, inside a tag), with the part
// named; the rest of the document is read. A document type declaration is
// said once for the read, and a loss only where one happens.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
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

enum class Cut { BetweenElements, InsideText, InsideTag };

// Where to cut `text` the `cut` way, looking from its middle on (then from
// the start of the root's content); none when the part has no such place
// (no text at all).
std::optional<size_t> cut_place(std::string_view text, Cut cut) {
  const size_t root = text.find('<', text.find("?>") == std::string_view::npos ? 0 : text.find("?>") + 2);
  const size_t content = text.find('>', root);
  if (root == std::string_view::npos || content == std::string_view::npos) return std::nullopt;
  for (const size_t from : {std::max(text.size() / 2, content + 1), content + 1}) {
    for (size_t i = from; i + 1 < text.size(); ++i) {
      const char c = text[i], next = text[i + 1];
      switch (cut) {
        case Cut::BetweenElements:
          if (c == '>' && next == '<') return i + 1;
          break;
        case Cut::InsideText:
          if (c == '>' && next != '<' && next != ' ' && next != '\n' && next != '\r') return i + 2;
          break;
        case Cut::InsideTag:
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
  return name == "docProps/app.xml" || name == "customXml/itemProps1.xml" || name == "customXml/_rels/item1.xml.rels";
}

TEST(ReadCutParts, EveryPartCutShortIsSaidWhereverTheCutFalls) {
  for (const char* fixture : {"stories.docx", "styled.docx", "tables.docx", "minimal.docx"}) {
    const auto bytes = test::read_file(test::data_path(fixture));
    const auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg) << fixture;
    for (const auto& [name, part_bytes] : pkg->parts) {
      const std::string lower = name;
      if (!(lower.ends_with(".xml") || lower.ends_with(".rels")) || never_read(name)) continue;
      const std::string text(part_bytes.begin(), part_bytes.end());
      for (const Cut cut : {Cut::BetweenElements, Cut::InsideText, Cut::InsideTag}) {
        const auto at = cut_place(text, cut);
        if (!at) continue;
        SCOPED_TRACE(std::string(fixture) + " " + name + " cut at " + std::to_string(*at) + " way " +
                     std::to_string(static_cast<int>(cut)));
        Package damaged = *pkg;
        damaged.parts[name] = test::bytes_of(std::string_view(text).substr(0, *at));
        ReadReport report;
        const auto doc = read_opened(damaged, &report);
        if (!doc) {
          // Only the main document can stop the read.
          EXPECT_EQ(name, "word/document.xml") << doc.error().to_string();
          continue;
        }
        const bool said = std::any_of(report.warnings.begin(), report.warnings.end(), [&](const std::string& w) {
          return w.starts_with("docx: " + name + " ") || w.find(" " + name + " ") != std::string::npos;
        });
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
  zip.stored("word/_rels/document.xml.rels", rels(main_rels));
  for (const auto& [name, text] : parts) zip.stored(name, text);
  return zip.build();
}

std::string paragraphs(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  return out;
}

TEST(ReadCutParts, TheMainDocumentSaysHowMuchWasReadAndKeepsIt) {
  const std::string whole = part("w:document", "<w:body>" + paragraphs(12) + "</w:body>");
  const size_t eighth = whole.find("<w:p>", whole.find("Paragraph 7"));
  struct Row {
    std::string label;
    size_t at;
    std::string open;
  };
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
    const size_t read = row.label == "inside text" ? 8 : 7;
    ASSERT_EQ(report.warnings.size(), 1u) << ::testing::PrintToString(report.warnings);
    const std::string& w = report.warnings[0];
    EXPECT_TRUE(w.starts_with("docx: word/document.xml is malformed XML (the part ends with the element " + row.open +
                              " open at line 2, column "))
        << w;
    EXPECT_TRUE(w.ends_with("): the document read up to the fault (" + std::to_string(read) +
                            " paragraphs); what follows it is left out"))
        << w;
    EXPECT_EQ(doc->body.size(), read);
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
    EXPECT_EQ(report.warnings, std::vector<std::string>{row.said});
    EXPECT_EQ(doc->body[0]->para()->text, row.text);
  }
}

}  // namespace
}  // namespace brivel::docx::read
