// Whole exports: the pages chosen, the outline from headings, bookmark
// links, metadata and its dates, the tag tree, the page fit beside comment
// balloons; read back with libqpdf.

#include "pdf_support.h"

#include "pdf/export.h"
#include "pdf/exporter.h"

#include "doc/document/document.h"
#include "layout/page/layout_pass.h"
#include "docx/docx.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brivel::pdf {
namespace {

namespace lp = layout::page;

doc::Paragraph para(std::string text, std::optional<uint8_t> level = std::nullopt, bool new_page = false) {
  doc::Paragraph p = doc::Paragraph::with_text(text, doc::CharProps{});
  p.props.make_mut().outline_level = level;
  if (new_page) p.props.make_mut().page_break_before = true;
  return p;
}

/// Three pages: "First" (a heading), "Second", "Third" (a heading whose
/// paragraph holds the bookmark "there"), and a link to it on page 1.
doc::Document three_pages() {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(para("First heading", 0)));
  doc::CharProps linked;
  linked.link = "#there";
  d.body.push_back(doc::para_block(doc::Paragraph::with_text("Go to the third page", linked)));
  d.body.push_back(doc::para_block(para("Second page", std::nullopt, true)));
  doc::Paragraph third = para("Third heading", 1, true);
  EXPECT_TRUE(third.insert_object(0, doc::InlineObject(doc::InlineObject::BookmarkStart{"there"}), {}));
  d.body.push_back(doc::para_block(std::move(third)));
  return d;
}

int64_t fixed_clock() { return 1'700'000'000; }  // 2023-11-14 22:13:20

lp::DocLayout laid(const doc::Document& d) {
  lp::LayoutCache cache;
  return lp::layout(d, cache, {});
}

TEST(PdfExport, PageListsAndTheirErrors) {
  const doc::Document d = three_pages();
  const lp::DocLayout layout = laid(d);
  ASSERT_EQ(layout.pages.size(), 3u);
  PdfOptions o;
  o.pages = std::vector<uint32_t>{2, 0, 2};
  auto r = export_layout(d, layout, o, fixed_clock);
  ASSERT_TRUE(r) << r.error().text();
  auto pdf = test::read_pdf(r->bytes);
  EXPECT_EQ(pdf->getAllPages().size(), 3u);
  // The third heading is on layout page 2, listed twice: two outline entries.
  QPDFObjectHandle outlines = pdf->getRoot().getKey("/Outlines");
  EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 3);

  o.pages = std::vector<uint32_t>{5};
  EXPECT_EQ(export_layout(d, layout, o, fixed_clock).error().text(), "page 6 does not exist");
  o.pages = std::vector<uint32_t>{};
  EXPECT_EQ(export_layout(d, layout, o, fixed_clock).error().text(), "the document has no pages to export");
}

TEST(PdfExport, BookmarkLinksAndOutlineFollowThePageList) {
  const doc::Document d = three_pages();
  const lp::DocLayout layout = laid(d);
  PdfOptions o;
  o.pages = std::vector<uint32_t>{2, 0, 2};
  auto r = export_layout(d, layout, o, fixed_clock);
  ASSERT_TRUE(r);
  auto pdf = test::read_pdf(r->bytes);
  std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 3u);
  // The link on layout page 0 (the second PDF page) goes to the bookmark
  // on layout page 2, whose last listing is the third PDF page.
  QPDFObjectHandle annots = pages[1].getKey("/Annots");
  ASSERT_TRUE(annots.isArray());
  ASSERT_EQ(annots.getArrayNItems(), 1);
  QPDFObjectHandle link = annots.getArrayItem(0);
  EXPECT_EQ(link.getKey("/Dest").getArrayItem(0).getObjGen(), pages[2].getObjGen());
  EXPECT_EQ(link.getKey("/Contents").getUTF8Value(), "#there");

  QPDFObjectHandle first = pdf->getRoot().getKey("/Outlines").getKey("/First");
  std::vector<std::string> titles;
  std::vector<QPDFObjGen> dests;
  for (QPDFObjectHandle n = first; n.isDictionary();) {
    titles.push_back(n.getKey("/Title").getUTF8Value());
    dests.push_back(n.getKey("/Dest").getArrayItem(0).getObjGen());
    if (!n.hasKey("/Next")) break;
    n = n.getKey("/Next");
  }
  // The level-1 heading after the level-0 one nests under it.
  EXPECT_EQ(titles, (std::vector<std::string>{"Third heading", "First heading"}));
  ASSERT_EQ(dests.size(), 2u);
  EXPECT_EQ(dests[0], pages[0].getObjGen());
  EXPECT_EQ(dests[1], pages[1].getObjGen());
  QPDFObjectHandle nested = first.getKey("/Next").getKey("/First");
  EXPECT_EQ(nested.getKey("/Title").getUTF8Value(), "Third heading");
  EXPECT_EQ(nested.getKey("/Dest").getArrayItem(0).getObjGen(), pages[2].getObjGen());
}

TEST(PdfExport, OutlineTitlesAndNesting) {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(para("   ", 0)));
  d.body.push_back(doc::para_block(para(std::string(300, 'x'), 0)));
  // Level 9 is body text in the model (levels stop at 8): the deepest
  // heading is level 8.
  d.body.push_back(doc::para_block(para("Deep   inner  space", 9)));
  d.body.push_back(doc::para_block(para("Deepest", 8)));
  auto r = export_document(d, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r);
  auto pdf = test::read_pdf(r->bytes);
  QPDFObjectHandle top = pdf->getRoot().getKey("/Outlines").getKey("/First");
  EXPECT_EQ(top.getKey("/Title").getUTF8Value(), std::string(200, 'x'));
  EXPECT_EQ(top.getKey("/First").getKey("/Title").getUTF8Value(), "Deepest");
  EXPECT_EQ(top.getKey("/Count").getIntValue(), 1);
  EXPECT_FALSE(top.hasKey("/Next"));

  // Levels 1, 3, 2 after each other: 3 and 2 nest under 1.
  const std::vector<OutlineEntry> entries{{1, "a", 0, 0, 0}, {3, "b", 0, 0, 0}, {2, "c", 0, 0, 0}};
  const auto tree = outline::tree(entries);
  ASSERT_EQ(tree.size(), 1u);
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].title, "b");
  EXPECT_EQ(tree[0].children[1].title, "c");
}

TEST(PdfExport, TitlesOutsideAsciiReadBackWhole) {
  // Accents, a ligature, CJK, a character outside the BMP (a surrogate
  // pair) and the bytes a literal string would have to escape.
  const std::vector<std::string> titles{"Überschrift – é", "ﬃ 日本語の見出し", "Emoji \xF0\x9F\x98\x80 here",
                                        "Paren ( ) back \\ slash"};
  doc::Document d;
  d.body.clear();
  for (const std::string& t : titles) d.body.push_back(doc::para_block(para(t, 0)));
  d.core.title = titles[0];
  auto r = export_document(d, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r);
  auto pdf = test::read_pdf(r->bytes);
  std::vector<std::string> read;
  for (QPDFObjectHandle n = pdf->getRoot().getKey("/Outlines").getKey("/First"); n.isDictionary();
       n = n.getKey("/Next")) {
    read.push_back(n.getKey("/Title").getUTF8Value());
    if (!n.hasKey("/Next")) break;
  }
  EXPECT_EQ(read, titles);
  QPDFObjectHandle kids = pdf->getRoot().getKey("/StructTreeRoot").getKey("/K").getKey("/K");
  ASSERT_EQ(kids.getArrayNItems(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kids.getArrayItem(i).getKey("/T").getUTF8Value(), titles[size_t(i)]);
  EXPECT_EQ(pdf->getTrailer().getKey("/Info").getKey("/Title").getUTF8Value(), titles[0]);

  if (!test::have_program("pdftohtml")) GTEST_SKIP() << "pdftohtml missing: poppler's reading not checked";
  const std::string path = test::save_sample("titles.pdf", r->bytes);
  // Poppler's XML output lists the outline with its titles (XML-escaped).
  const std::string xml = test::run("pdftohtml -xml -i -q -stdout " + path).out;
  for (const char* want : {"Überschrift – é", "日本語の見出し", "Emoji \xF0\x9F\x98\x80 here", "Paren ( ) back \\ slash"})
    EXPECT_NE(xml.find(want), std::string::npos) << want << "\n" << xml;
  if (!test::have_program("pdfinfo")) GTEST_SKIP() << "pdfinfo missing: the structure tree not checked by poppler";
  // One Document element under the root, as poppler expects of a tagged
  // file (it warns otherwise); an ASCII title is shown whole.
  const std::string tree = test::run("pdfinfo -struct-text " + path + " 2>&1").out;
  EXPECT_EQ(tree.find("Warning"), std::string::npos) << tree;
  EXPECT_EQ(tree.rfind("Document\n", 0), 0u) << tree;
  EXPECT_NE(tree.find("H1 \"Paren ( ) back \\ slash\""), std::string::npos) << tree;
}

// Placed pieces find their paragraph's tag entry and bookmarks by story
// and path: every body reference is one story whatever its id, and a path
// meets only the very same path (not a prefix, not its reverse).
TEST(PdfParaIndex, ParagraphsMeetOnStoryAndPath) {
  const doc::StoryRef body = doc::StoryRef::body();
  const doc::StoryRef other_body{doc::StoryRef::Kind::Body, 7};
  using Key = std::pair<doc::StoryRef, std::vector<uint32_t>>;
  const struct {
    Key a;
    Key b;
    bool same;
  } cases[] = {
      {{body, {2}}, {other_body, {2}}, true},
      {{body, {4, 1, 2, 0}}, {body, {4, 1, 2, 0}}, true},
      {{doc::StoryRef::part(3), {}}, {doc::StoryRef::part(3), {}}, true},
      {{body, {1, 2}}, {body, {2, 1}}, false},
      {{body, {4}}, {body, {4, 0, 0, 0}}, false},
      {{body, {}}, {body, {0}}, false},
      {{doc::StoryRef::part(3), {0}}, {doc::StoryRef::part(4), {0}}, false},
      {{body, {0}}, {doc::StoryRef::part(0), {0}}, false},
  };
  for (const auto& c : cases) {
    const std::string name = doc::Path(c.a.second).to_string() + " " + doc::Path(c.b.second).to_string();
    ParaIndex index;
    EXPECT_EQ(index.find(c.a.first, c.a.second), ParaIndex::NONE) << name;
    EXPECT_EQ(index.insert(c.a.first, c.a.second, 5), std::pair(5u, true)) << name;
    EXPECT_EQ(index.find(c.b.first, c.b.second), c.same ? 5u : ParaIndex::NONE) << name;
    EXPECT_EQ(index.insert(c.b.first, c.b.second, 9), std::pair(c.same ? 5u : 9u, !c.same)) << name;
    EXPECT_EQ(index.size(), c.same ? 1u : 2u) << name;
  }
}

// A long document's paragraphs: every one keeps its number as the table
// grows, and cleared, none is left.
TEST(PdfParaIndex, KeepsEveryParagraphAsItGrows) {
  using Key = std::pair<doc::StoryRef, std::vector<uint32_t>>;
  ParaIndex index;
  std::vector<Key> keys;
  for (uint32_t i = 0; i < 3000; ++i) {
    keys.push_back({doc::StoryRef::body(), {i}});
    keys.push_back({doc::StoryRef::body(), {i, i % 7, 3, 0}});
    keys.push_back({doc::StoryRef::part(i % 5 + 1), {i / 5}});
  }
  for (size_t k = 0; k < keys.size(); ++k) {
    const auto [value, fresh] = index.insert(keys[k].first, keys[k].second, static_cast<uint32_t>(k));
    EXPECT_TRUE(fresh) << k;
    EXPECT_EQ(value, k);
  }
  EXPECT_EQ(index.size(), keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    ASSERT_EQ(index.find(keys[k].first, keys[k].second), k) << k;
    ASSERT_EQ(index.insert(keys[k].first, keys[k].second, 0), std::pair(static_cast<uint32_t>(k), false)) << k;
  }
  EXPECT_EQ(index.find(doc::StoryRef::body(), std::vector<uint32_t>{3000}), ParaIndex::NONE);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(keys[0].first, keys[0].second), ParaIndex::NONE);
}

TEST(PdfExport, CreationDates) {
  const struct {
    const char* created;
    std::optional<DateTime> want;
  } cases[] = {
      {"2024-05-07", DateTime{2024, 5, 7, 0, 0, 0}},
      {"2024-05-07T25:61:99Z", DateTime{2024, 5, 7, 23, 59, 59}},
      {"2024-13-01T10:00:00Z", DateTime{2023, 11, 14, 22, 13, 20}},
      {"+999-01-02", DateTime{999, 1, 2, 0, 0, 0}},
      {"2024-05-07T-1:05:06", DateTime{2024, 5, 7, 0, 5, 6}},
      {"", DateTime{2023, 11, 14, 22, 13, 20}},
  };
  for (const auto& c : cases) EXPECT_EQ(creation_date(c.created, fixed_clock), c.want) << c.created;
  EXPECT_EQ(creation_date("junk", [] { return int64_t{-5}; }), std::nullopt);
}

TEST(PdfExport, MetadataFields) {
  doc::Document d;
  d.core.keywords = " ; apple ,, pear";
  d.core.title = "  \t ";
  d.core.creator = "Ann";
  d.core.description = "About";
  d.styles.make_mut().default_chr.lang = "de-DE";
  Metadata m = metadata(d, PdfOptions{}, fixed_clock);
  EXPECT_EQ(m.keywords, (std::vector<std::string>{"apple", "pear"}));
  EXPECT_EQ(m.title, "");
  EXPECT_EQ(m.authors, (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(m.subject, "About");
  EXPECT_EQ(m.language, "de-DE");
  d.styles.make_mut().default_chr.lang = "d\xC3\xA9";
  PdfOptions o;
  o.author = "Bob";
  m = metadata(d, o, fixed_clock);
  EXPECT_EQ(m.language, "");
  EXPECT_EQ(m.authors, (std::vector<std::string>{"Bob"}));
}

/// The structure elements under the root, with their page numbers.
TEST(PdfExport, ParagraphTaggedAcrossTwoPagesIsOneElement) {
  doc::Document d;
  d.body.clear();
  std::string text;
  for (int i = 0; i < 900; ++i) text += "word ";
  d.body.push_back(doc::para_block(para("Heading", 0)));
  d.body.push_back(doc::para_block(para(text)));
  auto r = export_document(d, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r);
  auto pdf = test::read_pdf(r->bytes);
  ASSERT_GE(pdf->getAllPages().size(), 2u);
  QPDFObjectHandle kids = pdf->getRoot().getKey("/StructTreeRoot").getKey("/K").getKey("/K");
  ASSERT_EQ(kids.getArrayNItems(), 2);
  EXPECT_EQ(kids.getArrayItem(0).getKey("/S").getName(), "/H1");
  EXPECT_EQ(kids.getArrayItem(0).getKey("/T").getUTF8Value(), "Heading");
  QPDFObjectHandle p = kids.getArrayItem(1);
  EXPECT_EQ(p.getKey("/S").getName(), "/P");
  std::set<QPDFObjGen> pages;
  QPDFObjectHandle refs = p.getKey("/K");
  for (int i = 0; i < refs.getArrayNItems(); ++i) pages.insert(refs.getArrayItem(i).getKey("/Pg").getObjGen());
  EXPECT_GE(pages.size(), 2u);
}

TEST(PdfExport, BalloonPagesAreFittedToThePaper) {
  doc::Document d = three_pages();
  lp::DocLayout layout = laid(d);
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    lp::Page& p = layout.pages.edit(i);
    p.w += 216;
    p.markup_width = 216;
  }
  auto r = export_layout(d, layout, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r);
  auto pdf = test::read_pdf(r->bytes);
  std::vector<QPDFObjectHandle> all = pdf->getAllPages();
  QPDFObjectHandle box = all[0].getKey("/MediaBox");
  EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), layout.pages[0].w - 216, 0.01);
  const float s = (layout.pages[0].w - 216) / layout.pages[0].w;
  const float t = (1 - s) * layout.pages[0].h * 0.5f;
  EXPECT_NE(test::page_content(*pdf, 0).find(fmt::format("{} 0 0 {} 0 {} cm", number(s), number(s), number(t))),
            std::string::npos);
}

// Characters that no installed face covers are said once per export,
// with their number.
TEST(PdfExport, CharactersWithoutAFontAreCountedOnce) {
  doc::Document d;
  d.body.clear();
  const std::string none = "\xF4\x8F\xBF\xBD";  // U+10FFFD, a private-use character no font has
  d.body.push_back(doc::para_block(para("a" + none + none + "b")));
  d.body.push_back(doc::para_block(para(none, std::nullopt, true)));
  auto r = export_document(d, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{"3 characters have no installed font that covers them: drawn as missing-glyph boxes"});

  d.body.clear();
  d.body.push_back(doc::para_block(para("plain")));
  auto plain = export_document(d, PdfOptions{}, fixed_clock);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->warnings.empty());
}

// What a file to be written out hands out, joined.
std::string written(PdfFile& file) {
  std::string out;
  EXPECT_TRUE(file.write_to([&](std::string_view piece) {
    out += piece;
    return true;
  }));
  // Spent once written: nothing more is handed out.
  size_t calls = 0;
  EXPECT_FALSE(file.write_to([&](std::string_view) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0u);
  return out;
}

// The export of a whole document writes each page as the layout finishes
// it; the file is the one the whole layout gives, links to bookmarks on
// later pages and the outline included.
TEST(PdfExport, StreamedPagesWriteTheFileOfTheWholeLayout) {
  std::vector<std::pair<std::string, doc::Document>> docs;
  docs.emplace_back("three pages", three_pages());
  {
    doc::Document d = three_pages();
    // A link back from the last page, and a count that restarts the pass.
    doc::CharProps linked;
    linked.link = "#back";
    d.body.push_back(doc::para_block(doc::Paragraph::with_text("Back to the start", linked)));
    doc::Paragraph& first = *d.body[0].make_mut().para();
    EXPECT_TRUE(first.insert_object(0, doc::InlineObject(doc::InlineObject::BookmarkStart{"back"}), {}));
    EXPECT_TRUE(first.insert_object(0, doc::InlineObject(doc::obj::Field{"NUMPAGES", "1", false, false}), {}));
    docs.emplace_back("links both ways", std::move(d));
  }
  // "Page X of Y" and its kin: headers and footers laid from where the
  // body ends.
  const auto page_of = [](const std::string& count) {
    doc::Paragraph p = doc::Paragraph::with_text("Page  of ", {});
    EXPECT_TRUE(p.insert_object(9, doc::InlineObject(doc::obj::Field{count, "1", false, false}), {}));
    EXPECT_TRUE(p.insert_object(5, doc::InlineObject(doc::obj::Field{"PAGE", "1", false, false}), {}));
    doc::BlockList story;
    story.push_back(doc::para_block(std::move(p)));
    return story;
  };
  const auto pages = [](size_t count) {
    doc::Document d;
    d.body.clear();
    for (size_t i = 0; i < count; ++i) d.body.push_back(doc::para_block(para("Page text", std::nullopt, i > 0)));
    return d;
  };
  {
    doc::Document d = pages(12);
    const auto footer = d.add_part(doc::PartKind::Footer, page_of("NUMPAGES"));
    EXPECT_TRUE(footer);
    if (footer) d.last_section.footers.default_ = *footer;
    docs.emplace_back("page X of Y", std::move(d));
  }
  {
    // Three sections counted apart, and a header numbered on from the body.
    doc::Document d = pages(11);
    const uint32_t list = d.numbering.add_list(doc::ListKind::Number);
    for (size_t i = 0; i < d.body.size(); i += 3) d.body[i].make_mut().para()->props.make_mut().numbering = doc::NumRef{list, 0};
    doc::Paragraph numbered = para("Numbered header");
    numbered.props.make_mut().numbering = doc::NumRef{list, 0};
    doc::BlockList story;
    story.push_back(doc::para_block(std::move(numbered)));
    const auto header = d.add_part(doc::PartKind::Header, std::move(story));
    const auto footer = d.add_part(doc::PartKind::Footer, page_of("SECTIONPAGES"));
    EXPECT_TRUE(header && footer);
    doc::SectionProps first;
    if (header) first.headers.default_ = *header;
    if (footer) first.footers.default_ = *footer;
    d.body[2].make_mut().para()->section = first;
    d.body[9].make_mut().para()->section = doc::SectionProps{};
    docs.emplace_back("section page counts, a numbered header", std::move(d));
  }
  for (const auto& entry : std::filesystem::directory_iterator(BRIVEL_LAYOUT_DOCS)) {
    if (entry.path().extension() != ".docx") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto d = docx::read::read(bytes);
    ASSERT_TRUE(d) << entry.path();
    docs.emplace_back(entry.path().filename().string(), std::move(*d));
  }
  ASSERT_GT(docs.size(), 10u);
  PdfOptions o;
  lp::LayoutOptions lo;
  lo.proof_options = {true, true, true, true};
  lo.hide_deleted = true;
  for (const auto& [name, d] : docs) {
    const auto streamed = export_document(d, o, fixed_clock);
    ASSERT_TRUE(streamed) << name;
    lp::LayoutCache cache;
    const auto whole = export_layout(d, lp::layout(d, cache, lo), o, fixed_clock);
    ASSERT_TRUE(whole) << name;
    EXPECT_TRUE(streamed->bytes == whole->bytes) << name;
    EXPECT_EQ(streamed->warnings, whole->warnings) << name;
    // Made as bytes for a file, the export is the same file.
    const auto as_bytes = export_document_bytes(d, o, fixed_clock);
    ASSERT_TRUE(as_bytes) << name;
    EXPECT_TRUE(std::string(as_bytes->bytes.begin(), as_bytes->bytes.end()) == streamed->bytes) << name;
    EXPECT_EQ(as_bytes->warnings, streamed->warnings) << name;
    // Handed out piece by piece to wherever it goes, it is the same file.
    auto to_file = export_document_file(d, o, fixed_clock);
    ASSERT_TRUE(to_file) << name;
    EXPECT_TRUE(written(to_file->bytes) == streamed->bytes) << name;
    EXPECT_EQ(to_file->warnings, streamed->warnings) << name;
  }
  {
    // Chosen pages (laid out whole first) give the same file either way.
    PdfOptions chosen = o;
    chosen.pages = std::vector<uint32_t>{2, 0};
    const auto text = export_document(docs[1].second, chosen, fixed_clock);
    const auto bytes = export_document_bytes(docs[1].second, chosen, fixed_clock);
    ASSERT_TRUE(text);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(std::string(bytes->bytes.begin(), bytes->bytes.end()) == text->bytes);
    EXPECT_EQ(test::read_pdf(text->bytes)->getAllPages().size(), 2u);
    auto file = export_document_file(docs[1].second, chosen, fixed_clock);
    ASSERT_TRUE(file);
    EXPECT_TRUE(written(file->bytes) == text->bytes);
  }
  // The links of the built documents lead where they should.
  const auto linked = export_document(docs[1].second, o, fixed_clock);
  ASSERT_TRUE(linked);
  auto pdf = test::read_pdf(linked->bytes);
  const auto dest_page = [&](size_t page) {
    QPDFObjectHandle annots = test::page(*pdf, page).getKey("/Annots");
    EXPECT_EQ(annots.getArrayNItems(), 1);
    return annots.getArrayItem(0).getKey("/Dest").getArrayItem(0).getObjGen();
  };
  EXPECT_EQ(dest_page(0), test::page(*pdf, 2).getObjGen());
  EXPECT_EQ(dest_page(2), test::page(*pdf, 0).getObjGen());
}

}  // namespace
}  // namespace brivel::pdf
