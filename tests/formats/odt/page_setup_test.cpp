// The page a document starts on: the page layout of its starting master
// page, read into the last section, and what the writer writes read back.
#include "formats/odt/odt.h"

#include "doc/document/document.h"

#include "odt_maker.h"

#include <gtest/gtest.h>

#include <string>

namespace odt = brivel::formats::odt;
namespace doc = brivel::doc;
using namespace odt::testing;

namespace {

// The defaults, 612 by 792 points with margins of 72, are what a case written as {} expects: the
// page an import ends with when the styles say nothing usable. Keep the order of the members,
// since page_of and both case tables fill the struct by position.
struct Page {
  float width = 612, height = 792, top = 72, bottom = 72, left = 72, right = 72;
  bool landscape = false;
};

Page page_of(const doc::SectionProps& s) {
  return {s.page_w, s.page_h, s.margin_top, s.margin_bottom, s.margin_left, s.margin_right, s.landscape};
}

// The tolerance of 0.01 absorbs the rounding of converted lengths: 21cm is 21 / 2.54 * 72 =
// 595.276 points, which the tables write as 595.28. The orientation is a flag and must match
// exactly.
void expect_page(const doc::SectionProps& got, const Page& want) {
  const Page page = page_of(got);
  EXPECT_NEAR(page.width, want.width, 0.01);
  EXPECT_NEAR(page.height, want.height, 0.01);
  EXPECT_NEAR(page.top, want.top, 0.01);
  EXPECT_NEAR(page.bottom, want.bottom, 0.01);
  EXPECT_NEAR(page.left, want.left, 0.01);
  EXPECT_NEAR(page.right, want.right, 0.01);
  EXPECT_EQ(page.landscape, want.landscape);
}

std::string layout(std::string_view name, std::string_view properties) {
  return "<style:page-layout style:name=\"" + std::string(name) + "\"><style:page-layout-properties " +
         std::string(properties) + "/></style:page-layout>";
}

// A master page names its layout across two groups: the layouts go into the automatic styles, the
// masters into the master styles. Passing an empty string for either leaves that group present but
// empty.
std::string page_styles(std::string_view automatic, std::string_view masters) {
  return "<office:document-styles " + std::string(NS) + "><office:automatic-styles>" + std::string(automatic) +
         "</office:automatic-styles><office:master-styles>" + std::string(masters) +
         "</office:master-styles></office:document-styles>";
}

std::string master(std::string_view name, std::string_view uses) {
  return "<style:master-page style:name=\"" + std::string(name) + "\" style:page-layout-name=\"" + std::string(uses) +
         "\"/>";
}

TEST(OdtPageSetup, TheStartingMasterPagesLayout) {
  // The units are mixed on purpose, so that one layout exercises several conversions to points:
  // 297mm becomes 841.89, 0.5in becomes 36 and 2cm becomes 56.69.
  const std::string a4 =
      R"(fo:page-width="21cm" fo:page-height="297mm" fo:margin-top="30pt" fo:margin-bottom="0.5in")"
      R"( fo:margin-left="2cm" fo:margin-right="60pt" style:print-orientation="portrait")";
  // In points this is 792 by 612. Three margins and the orientation are left out, so those margins
  // are expected at 72 and the page as landscape because it is wider than tall.
  const std::string wide = R"(fo:page-width="11in" fo:page-height="8.5in" fo:margin-left="10pt")";
  struct Case {
    const char* name;
    std::string styles;  // styles.xml; empty: none
    Page want;
  };
  // In the last case the width of 50% and the top margin of 1em give no length, and a height of
  // 10pt is too small, so the defaults stay. The margins are treated differently: -30pt is
  // expected as 30 and 2000pt as 792.
  const Case cases[] = {
      {"no styles part", "", {}},
      {"Standard's layout", page_styles(layout("pm1", a4), master("Standard", "pm1")),
       {595.28f, 841.89f, 30, 36, 56.69f, 60, false}},
      {"wider than tall, orientation unsaid", page_styles(layout("pm1", wide), master("Standard", "pm1")),
       {792, 612, 72, 72, 10, 72, true}},
      {"the orientation as named",
       page_styles(layout("pm1", R"(fo:page-width="300pt" fo:page-height="400pt" style:print-orientation="landscape")"),
                   master("Standard", "pm1")),
       {300, 400, 72, 72, 72, 72, true}},
      {"Standard wherever it stands",
       page_styles(layout("pmA", wide) + layout("pmB", a4), master("First Page", "pmA") + master("Standard", "pmB")),
       {595.28f, 841.89f, 30, 36, 56.69f, 60, false}},
      {"the first master page without Standard",
       page_styles(layout("pmA", wide) + layout("pmB", a4), master("Other", "pmA") + master("Another", "pmB")),
       {792, 612, 72, 72, 10, 72, true}},
      {"a master page naming no layout there is", page_styles(layout("pm1", a4), master("Standard", "missing")), {}},
      {"the default page layout is not the master page's",
       page_styles("<style:default-page-layout><style:page-layout-properties " + a4 +
                       "/></style:default-page-layout>",
                   ""),
       {}},
      {"lengths that say nothing and pages too small keep the default",
       page_styles(layout("pm1", R"(fo:page-width="50%" fo:page-height="10pt" fo:margin-top="1em")"
                                 R"( fo:margin-left="-30pt" fo:margin-right="2000pt")"),
                   master("Standard", "pm1")),
       {612, 792, 72, 72, 30, 792, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parts more;
    // An empty string means that the package gets no styles.xml at all, which differs from a
    // styles part without layouts.
    if (!c.styles.empty()) more.emplace_back("styles.xml", c.styles);
    const auto document = odt::import(package(content_xml("<text:p>x</text:p>"), more));
    ASSERT_TRUE(document) << document.error();
    expect_page(document->last_section, c.want);
  }
}

TEST(OdtPageSetup, WhatTheWriterWritesReadsBack) {
  struct Case {
    const char* name;
    Page page;
  };
  const Case cases[] = {
      {"narrow margins on Letter", {612, 792, 30, 30, 30, 30, false}},
      {"A4 landscape, each margin its own", {841.89f, 595.28f, 50, 60, 40, 30, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document document;
    document.ensure_nonempty();
    doc::SectionProps& s = document.last_section;
    s.page_w = c.page.width;
    s.page_h = c.page.height;
    s.margin_top = c.page.top;
    s.margin_bottom = c.page.bottom;
    s.margin_left = c.page.left;
    s.margin_right = c.page.right;
    s.landscape = c.page.landscape;
    // The comparison is made on the imported section and not on the XML, so writer and reader must
    // agree on units and orientation. Sizes such as 841.89 have two decimals, which the written
    // lengths keep.
    const auto bytes = odt::export_doc(document);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto back = odt::import(*bytes);
    ASSERT_TRUE(back) << back.error();
    expect_page(back->last_section, c.page);
  }
}

}  // namespace
