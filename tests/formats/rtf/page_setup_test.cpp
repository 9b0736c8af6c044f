// The page of the last section: the document's page words (\paperw, \margl,
// \landscape, …) with the section's (\pgwsxn, \marglsxn, …, reset by
// \sectd) over them, and what the writer writes read back.
#include "rtf_helpers.h"

#include "doc/document/document.h"
#include "formats/rtf/rtf_writer.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <string>

namespace page_setup_test {

using namespace rtf_test;
namespace doc = brivel::doc;

// Checks the page size, margins and orientation that rtf::import puts in a document's last
// section. Expected pages are in points, listed as width, height, top, bottom, left, right and
// landscape, and the defaults are what the reader must give when the RTF says nothing. The tests
// reach expect_page from three sides: RTF words written by hand, a document exported and imported
// again, and files saved by LibreOffice.
struct Page {
  float width = 612, height = 792, top = 72, bottom = 72, left = 72, right = 72;
  bool landscape = false;
};

// RTF lengths are whole twips of 0.05 point, so a tolerance of 0.01 absorbs float rounding but
// still catches an error of one twip.
void expect_page(const doc::SectionProps& s, const Page& want) {
  EXPECT_NEAR(s.page_w, want.width, 0.01);
  EXPECT_NEAR(s.page_h, want.height, 0.01);
  EXPECT_NEAR(s.margin_top, want.top, 0.01);
  EXPECT_NEAR(s.margin_bottom, want.bottom, 0.01);
  EXPECT_NEAR(s.margin_left, want.left, 0.01);
  EXPECT_NEAR(s.margin_right, want.right, 0.01);
  EXPECT_EQ(s.landscape, want.landscape);
}

TEST(RtfPageSetup, DocumentWordsWithTheLastSectionsOverThem) {
  const std::string a4 = "\\paperw11906\\paperh16838\\margl1134\\margr1200\\margt600\\margb720 ";
  struct Case {
    const char* name;
    std::string words;
    Page want;
  };
  // Twips divide by 20: \paperw11906 is 595.3 and \margl1134 is 56.7. A section word replaces only
  // its own value, so \pgwsxn12240 gives 612 while the height stays 841.9. A page wider than tall
  // counts as landscape without the word. In the last case the tiny width and the height without a
  // number fall back to the defaults, -600 is read as 30, and the huge margin is capped at 792.
  const Case cases[] = {
      {"none", "", {}},
      {"the document's", a4, {595.3f, 841.9f, 30, 36, 56.7f, 60, false}},
      {"wider than tall", "\\paperw15840\\paperh12240 ", {792, 612, 72, 72, 72, 72, true}},
      {"landscape as named", "\\landscape\\paperw12240\\paperh15840 ", {612, 792, 72, 72, 72, 72, true}},
      {"the section's over the document's", a4 + "\\sectd\\pgwsxn12240\\marglsxn2000\\lndscpsxn ",
       {612, 841.9f, 30, 36, 100, 60, true}},
      {"a later \\sectd forgets the section before",
       a4 + "\\sectd\\marglsxn2000 one\\sect\\sectd\\margrsxn400 ", {595.3f, 841.9f, 30, 36, 56.7f, 20, false}},
      {"a page too small and lengths without a number",
       "\\paperw100\\paperh\\margl-600\\margr99999999 ", {612, 792, 72, 72, 30, 792, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = rtf::import("{\\rtf1 " + c.words + "text}");
    ASSERT_TRUE(document) << document.error();
    expect_page(document->last_section, c.want);
  }
}

TEST(RtfPageSetup, WhatTheWriterWritesReadsBack) {
  // The second page has four different margins, so an exchange of two sides between writer and
  // reader would show.
  const Page pages[] = {
      {612, 792, 30, 30, 30, 30, false},
      {841.9f, 595.3f, 50, 60, 40, 30, true},
  };
  for (const Page& page : pages) {
    doc::Document document;
    document.ensure_nonempty();
    doc::SectionProps& s = document.last_section;
    s.page_w = page.width;
    s.page_h = page.height;
    s.margin_top = page.top;
    s.margin_bottom = page.bottom;
    s.margin_left = page.left;
    s.margin_right = page.right;
    s.landscape = page.landscape;
    const auto back = rtf::import(rtf::export_doc(document));
    ASSERT_TRUE(back) << back.error();
    expect_page(back->last_section, page);
  }
}

// LibreOffice writes the page in both places; its section's top margin
// differs from the document's in this file, and the section's is the page.
TEST(RtfPageSetup, LibreOfficesFiles) {
  struct Case {
    const char* file;
    Page want;
  };
  // The side margins of 90 differ from the default of 72, so a reader that ignored the margin
  // words would fail.
  const Case cases[] = {
      {"lo_rich.rtf", {612, 792, 72, 72, 90, 90, false}},
      {"lo_merged.rtf", {612, 792, 72, 72, 90, 90, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto document = rtf::import(brivel::test::read_file(brivel::test::data_path(std::string("peers/") + c.file)));
    ASSERT_TRUE(document) << document.error();
    expect_page(document->last_section, c.want);
  }
}

}  // namespace page_setup_test
