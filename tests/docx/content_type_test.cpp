// The one table of package parts: every part of a fixed name is written
// under that name, with the row's content type and named by the row's
// relationship; a kept part takes the type its relationship implies unless
// the relationship says nothing certain of it.

#include "docx/package/content_type.h"

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx {
namespace {

TEST(PartTable, EveryFixedPartIsWrittenAsItsRowSays) {
  const auto bytes = test::read_file(test::data_path("stories.docx"));
  auto doc = read::read(bytes);
  ASSERT_TRUE(doc) << doc.error().to_string();
  doc->custom_props.push_back(doc::CustomProp{"Client", "lpwstr", "Acme"});
  const write::PartList parts = test::parts_of(*doc, Flavor::Document);
  Package written;
  for (const auto& [name, part] : parts) written.parts.emplace(name, part);
  const ContentTypes types = ContentTypes::read(written);
  const Rels package_rels = written.rels("");
  const Rels main_rels = written.rels("word/document.xml");
  size_t seen = 0;
  for (const package::PartKind& kind : package::part_kinds()) {
    if (kind.fixed_name.empty() || !written.get(kind.fixed_name)) continue;
    SCOPED_TRACE(std::string(kind.fixed_name));
    ++seen;
    if (kind.word != "officeDocument") {
      EXPECT_EQ(types.of(kind.fixed_name).value_or("none"), kind.content_type);
    }
    const bool from_package = kind.fixed_name.starts_with("docProps/") || kind.word == "officeDocument";
    const Rel* rel = (from_package ? package_rels : main_rels).by_type(kind.rel_type);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->rel_type, kind.rel_type);
    EXPECT_EQ(rel->target, kind.fixed_name);
  }
  // Main part, styles, settings, theme, notes, comments and their replies,
  // the three property parts.
  EXPECT_EQ(seen, 11u);
}

TEST(PartTable, RelationshipsMatchByTheirLastSegment) {
  const package::PartKind* strict = package::kind_of("http://purl.oclc.org/ooxml/officeDocument/relationships/styles");
  ASSERT_NE(strict, nullptr);
  EXPECT_EQ(strict, &package::part_kind(package::Kind::Styles));
  EXPECT_EQ(package::kind_of("urn:unknown/relationships/nothing"), nullptr);
  EXPECT_EQ(package::fixed_target(package::Kind::Theme), "theme/theme1.xml");
  EXPECT_EQ(package::fixed_target(package::Kind::CoreProperties, ""), "docProps/core.xml");
}

TEST(PartTable, AKeptPartTakesWhatItsRelationshipImplies) {
  ContentTypes types;
  types.defaults["xml"] = "application/xml";
  const std::string od = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  struct Row {
    std::string rel;
    std::string name;
    std::string type;
  };
  for (const Row& row : std::vector<Row>{
           {od + "fontTable", "word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"},
           // A custom XML item may be of any XML type: its package's types decide.
           {od + "customXml", "customXml/item2.xml", "application/xml"},
           {od + "image", "word/media/a.webp", "image/webp"},
           {"urn:unknown", "word/odd.bin", "application/octet-stream"},
       }) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(package::kept_content_type(types, row.rel, row.name), row.type);
  }
}

}  // namespace
}  // namespace brivel::docx
