// The document's watermark in a saved Word package: the standard text
// watermark shape in each section's default header, which the reader maps
// back onto the document's watermark.

#include "base/try.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"
#include "docx/docx.h"
#include "docx/write/write.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace {

using test::part_text;

constexpr std::string_view SHAPE = "PowerPlusWaterMarkObject";

size_t count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Saved {
  write::PartList parts;
  std::vector<std::string> warnings;
  doc::Document back;
};

Saved save(const doc::Document& doc) {
  Saved out;
  write::WriteReport report;
  auto parts = write::write_parts(doc, Flavor::Document, &report);
  EXPECT_TRUE(parts);
  if (parts) out.parts = std::move(*parts);
  out.warnings = report.warnings;
  auto bytes = write::write_as(doc, Flavor::Document, nullptr);
  EXPECT_TRUE(bytes);
  if (bytes) {
    auto back = read::read(*bytes);
    EXPECT_TRUE(back) << (back ? "" : back.error().to_string());
    if (back) out.back = std::move(*back);
  }
  return out;
}

// Every part begins with a declaration and holds no other (parts kept from
// the file read keep their own); and the headers together hold `shapes`
// watermark shapes.
void expect_clean(const Saved& s, size_t shapes) {
  size_t found = 0;
  for (const auto& [name, bytes] : s.parts) {
    if (!name.ends_with(".xml")) continue;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_TRUE(text.starts_with("<?xml ")) << name;
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << name;
    if (name.starts_with("word/header")) found += count(text, SHAPE);
  }
  EXPECT_EQ(found, shapes);
  for (const std::string& w : s.warnings) EXPECT_EQ(w.find("watermark"), std::string::npos) << w;
}

doc::Paragraph para(std::string_view text) {
  doc::Paragraph p;
  EXPECT_TRUE(p.insert_text(0, text, doc::CharPropsRef()));
  return p;
}

doc::Watermark mark(std::string_view text) {
  doc::Watermark wm;
  wm.text = std::string(text);
  return wm;
}

// A new document has no header at all: the save makes one holding only the
// watermark, names it as the section's default header, and the reader
// finds the watermark there again; text that needs escaping stays intact.
TEST(WriteWatermark, NewHeaderWhereTheDocumentHasNone) {
  doc::Document doc = doc::Document::from_text("body");
  doc::Watermark wm = mark("A & <B> \"C\"");
  wm.color = doc::Rgb{255, 0, 0};
  wm.diagonal = false;
  doc.settings.watermark = wm;
  const Saved s = save(doc);
  expect_clean(s, 1);
  const std::string main = part_text(s.parts, "word/document.xml");
  EXPECT_NE(main.find("<w:headerReference w:type=\"default\""), std::string::npos) << main;
  EXPECT_TRUE(test::has_part(s.parts, "word/header1.xml"));
  EXPECT_EQ(s.back.settings.watermark, wm);
  EXPECT_EQ(s.back.plain_text(doc::StoryRef::body()), "body");

  // Saving what was read keeps one shape, not a second one beside it.
  expect_clean(save(s.back), 1);
}

// A header the document has keeps its text and gets the watermark; the
// sections that share it (an unset reference carries the previous
// section's on) are served by that one header; a later section with a
// header of its own gets the watermark there as well.
TEST(WriteWatermark, ExistingHeadersKeepTheirContent) {
  doc::Document doc = doc::Document::from_text("one");
  doc::BlockList first;
  first.emplace_back(doc::Block(para("Running head")));
  const uint32_t head = MUST(doc.add_part(doc::PartKind::Header, std::move(first)));
  doc::BlockList second;
  second.emplace_back(doc::Block(para("Second head")));
  const uint32_t other = MUST(doc.add_part(doc::PartKind::Header, std::move(second)));
  // Three sections: the first names `head`, the second inherits it, the
  // last names `other`.
  doc::Paragraph a = para("one");
  a.section = doc::SectionProps{};
  a.section->headers.default_ = head;
  doc::Paragraph b = para("two");
  b.section = doc::SectionProps{};
  doc.body = doc::BlockList{};
  doc.body.emplace_back(doc::Block(std::move(a)));
  doc.body.emplace_back(doc::Block(std::move(b)));
  doc.body.emplace_back(doc::Block(para("three")));
  doc.last_section.headers.default_ = other;
  doc.settings.watermark = mark("SHARED");

  const Saved s = save(doc);
  expect_clean(s, 2);
  EXPECT_FALSE(test::has_part(s.parts, "word/header3.xml"));
  EXPECT_EQ(s.back.settings.watermark, mark("SHARED"));
  std::vector<std::string> heads;
  for (const auto& [id, part] : s.back.parts)
    if (part.kind == doc::PartKind::Header) heads.push_back(s.back.plain_text(doc::StoryRef::part(id)));
  EXPECT_EQ(heads, (std::vector<std::string>{"Running head", "Second head"}));
  // The caller's document is left as it was.
  EXPECT_EQ(doc.parts.at(head).blocks.size(), 1u);
  EXPECT_TRUE(doc.parts.at(head).blocks[0]->para()->objects.empty());
}

// A file that held a watermark: changing it (text, colour, direction)
// writes the new one in its place as a run inside the header's paragraph;
// removing it removes the shape; leaving it alone keeps it.
TEST(WriteWatermark, ChangedAndRemovedInTheHeaderThatHeldIt) {
  const auto bytes = test::read_file(test::data_path("repro/watermark.docx"));
  auto read = read::read(bytes);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->settings.watermark);
  EXPECT_EQ(read->settings.watermark->text, "DRAFT");

  expect_clean(save(*read), 1);

  doc::Document changed = *read;
  changed.settings.watermark->text = "CHANGED";
  changed.settings.watermark->color = doc::Rgb{0, 0, 255};
  changed.settings.watermark->diagonal = false;
  const Saved s = save(changed);
  expect_clean(s, 1);
  EXPECT_EQ(s.back.settings.watermark, changed.settings.watermark);
  const std::string header = part_text(s.parts, "word/header1.xml");
  EXPECT_NE(header.find("<w:r><w:pict>"), std::string::npos) << header;
  EXPECT_NE(header.find("string=\"CHANGED\""), std::string::npos) << header;

  doc::Document removed = *read;
  removed.settings.watermark.reset();
  const Saved r = save(removed);
  expect_clean(r, 0);
  EXPECT_FALSE(r.back.settings.watermark);
}

}  // namespace
}  // namespace brivel::docx
