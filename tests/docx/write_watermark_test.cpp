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

#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// The header of each kind each section shows, following references on
// from earlier sections as Word does: (section, kind, part), the part
// none where the section has no header of that kind.
struct Shown {
  size_t section;
  std::string_view kind;
  std::optional<uint32_t> part;
};

std::vector<Shown> shown_headers(const doc::Document& d) {
  std::vector<Shown> out;
  doc::HeaderSet carried;
  size_t n = 0;
  for (const auto& [end, props] : d.sections()) {
    if (props->headers.default_) carried.default_ = props->headers.default_;
    if (props->headers.first) carried.first = props->headers.first;
    if (props->headers.even) carried.even = props->headers.even;
    out.push_back({n, "default", carried.default_});
    if (props->title_page) out.push_back({n, "first", carried.first});
    if (d.settings.even_odd_headers) out.push_back({n, "even", carried.even});
    ++n;
  }
  return out;
}

bool holds_watermark(const doc::Document& d, uint32_t part) {
  const doc::StoryRef story = doc::StoryRef::part(part);
  for (const doc::Path& path : d.para_paths(story))
    if (const doc::Paragraph* p = d.para(story, path))
      for (const doc::InlineObject& object : p->objects)
        if (const auto* opaque = std::get_if<doc::obj::Opaque>(&object.value); opaque && opaque->format == "docx-watermark")
          return true;
  return false;
}

// Whether no two watermark shapes of the saved headers share an id or a
// shape number (o:spid).
bool ids_distinct(const write::PartList& parts) {
  std::set<std::string> ids;
  std::set<std::string> spids;
  size_t shapes = 0;
  auto value = [](const std::string& text, size_t from) { return text.substr(from, text.find('"', from) - from); };
  for (const auto& [name, bytes] : parts) {
    if (!name.starts_with("word/header")) continue;
    const std::string text(bytes.begin(), bytes.end());
    constexpr std::string_view ID = "<v:shape id=\"";
    constexpr std::string_view SPID = "o:spid=\"";
    for (size_t at = text.find(ID); at != std::string::npos; at = text.find(ID, at + 1)) {
      ++shapes;
      ids.insert(value(text, at + ID.size()));
      if (const size_t spid = text.find(SPID, at); spid != std::string::npos) spids.insert(value(text, spid + SPID.size()));
    }
  }
  return ids.size() == shapes && spids.size() == shapes;
}

// Every header kind a section shows (first page with a title page, even
// pages with odd and even headers) carries the watermark in the saved
// file: those it has get it, a missing one is made holding only the
// watermark (an even page without an even header shows no header text).
// Changing and removing it reach them all, and no two shapes share an id.
TEST(WriteWatermark, EveryHeaderAPageShowsCarriesIt) {
  doc::Document d = doc::Document::from_text("one");
  d.settings.even_odd_headers = true;
  auto header = [&](std::string_view text) {
    doc::BlockList blocks;
    blocks.emplace_back(doc::Block(para(text)));
    return MUST(d.add_part(doc::PartKind::Header, std::move(blocks)));
  };
  const uint32_t odd_one = header("Odd one");
  const uint32_t odd_two = header("Odd two");
  const uint32_t even_two = header("Even two");
  // Section one: a title page, a default header only. Section two: a
  // title page, its own default and even headers, the first-page header
  // carried on from section one (which has none to carry).
  doc::Paragraph a = para("one");
  a.section = doc::SectionProps{};
  a.section->title_page = true;
  a.section->headers.default_ = odd_one;
  d.body = doc::BlockList{};
  d.body.emplace_back(doc::Block(std::move(a)));
  d.body.emplace_back(doc::Block(para("two")));
  d.last_section.title_page = true;
  d.last_section.headers.default_ = odd_two;
  d.last_section.headers.even = even_two;
  d.settings.watermark = mark("EVERYWHERE");

  const Saved s = save(d);
  // Default and new first and even of section one; default and even of
  // section two (its first page shows section one's new first header).
  expect_clean(s, 5);
  EXPECT_TRUE(ids_distinct(s.parts));
  EXPECT_EQ(s.back.settings.watermark, mark("EVERYWHERE"));
  const std::vector<Shown> shown = shown_headers(s.back);
  ASSERT_EQ(shown.size(), 6u);
  std::vector<std::string> texts;
  for (const Shown& h : shown) {
    SCOPED_TRACE(std::to_string(h.section) + " " + std::string(h.kind));
    ASSERT_TRUE(h.part);
    EXPECT_TRUE(holds_watermark(s.back, *h.part));
    texts.push_back(s.back.plain_text(doc::StoryRef::part(*h.part)));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Odd one", "", "", "Odd two", "", "Even two"}));

  // Read back and saved again: the same shapes, renumbered apart.
  const Saved again = save(s.back);
  expect_clean(again, 5);
  EXPECT_TRUE(ids_distinct(again.parts));

  doc::Document changed = s.back;
  changed.settings.watermark = mark("CHANGED");
  const Saved c = save(changed);
  expect_clean(c, 5);
  EXPECT_TRUE(ids_distinct(c.parts));
  for (const auto& [name, bytes] : c.parts) {
    if (name.starts_with("word/header")) {
      EXPECT_EQ(count(std::string(bytes.begin(), bytes.end()), "string=\"EVERYWHERE\""), 0u) << name;
    }
  }
  EXPECT_EQ(c.back.settings.watermark, mark("CHANGED"));

  doc::Document removed = s.back;
  removed.settings.watermark.reset();
  const Saved r = save(removed);
  expect_clean(r, 0);
  EXPECT_FALSE(r.back.settings.watermark);
}

// Without a header at all, a document with a title page and odd and even
// headers gets three, each holding only the watermark.
TEST(WriteWatermark, NewHeadersOfEveryKindWhereThereAreNone) {
  doc::Document d = doc::Document::from_text("body");
  d.settings.even_odd_headers = true;
  d.last_section.title_page = true;
  d.settings.watermark = mark("NEW");
  const Saved s = save(d);
  expect_clean(s, 3);
  EXPECT_TRUE(ids_distinct(s.parts));
  for (const Shown& h : shown_headers(s.back)) {
    SCOPED_TRACE(h.kind);
    ASSERT_TRUE(h.part);
    EXPECT_TRUE(holds_watermark(s.back, *h.part));
  }
  // The caller's document is left as it was.
  EXPECT_TRUE(d.parts.empty());
  EXPECT_EQ(d.last_section.headers, doc::HeaderSet{});
}

}  // namespace
}  // namespace brivel::docx
