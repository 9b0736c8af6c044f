// Margins, orientation and paper size through Session::run.
#include "page_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace page_test;

// Where `error` is set the numbers are not looked at, because the document must then be unchanged.
// `mirror` is the setting expected after the command.
struct MarginCase {
  const char* params;
  // top, bottom, left, right, gutter; or the error.
  float top, bottom, left, right, gutter;
  bool mirror;
  const char* error;
};

TEST(PageMargins, PresetsValuesAndRefusals) {
  // A preset wins over values beside it: "narrow" with a top of 100 still gives 36. Sides that are
  // not given keep their 72, and negative values become 0. The page is 612 wide, so 288 + 288
  // leaves 36 and is accepted, while one more point of gutter leaves 35 and is refused.
  const MarginCase cases[] = {
      {R"({"preset": "wide"})", 72, 72, 144, 144, 0, false, nullptr},
      {R"({"preset": "mirrored"})", 72, 72, 90, 72, 0, true, nullptr},
      {R"({"preset": "narrow", "top": 100})", 36, 36, 36, 36, 0, false, nullptr},
      {R"({"preset": "moderate"})", 72, 72, 54, 54, 0, false, nullptr},
      {R"({"preset": "office2003"})", 72, 72, 90, 90, 0, false, nullptr},
      {R"({"preset": "Wide"})", 0, 0, 0, 0, 0, true, "bad parameters: unknown preset `Wide`"},
      {R"({"preset": "wide "})", 0, 0, 0, 0, 0, true, "bad parameters: unknown preset `wide `"},
      // Not a string: no preset, and no value either.
      {R"({"preset": 3})", 72, 72, 72, 72, 0, true, nullptr},
      {R"({"left": 300, "right": 300})", 0, 0, 0, 0, 0, true, "bad parameters: margins leave no room for text"},
      {R"({"top": 400, "bottom": 400})", 0, 0, 0, 0, 0, true, "bad parameters: margins leave no room for text"},
      {R"({"left": 288, "right": 288})", 72, 72, 288, 288, 0, true, nullptr},
      {R"({"left": 288, "right": 288, "gutter": 1})", 0, 0, 0, 0, 0, true,
       "bad parameters: margins leave no room for text"},
      {R"({"top": -10})", 0, 72, 72, 72, 0, true, nullptr},
      {R"({"gutter": 18})", 72, 72, 72, 72, 18, true, nullptr},
      {R"({"gutter": -3, "left": 10})", 72, 72, 10, 72, 0, true, nullptr},
      // Too large for a 32-bit float, or not a number: as if absent.
      {R"({"top": 1e39, "bottom": "9"})", 72, 72, 72, 72, 0, true, nullptr},
  };
  for (const MarginCase& c : cases) {
    Session s = sectioned(3, {});
    // Starts switched on, so the table shows that presets other than "mirrored" switch it off,
    // while plain side values leave it alone.
    s.doc.settings.mirror_margins = true;
    const std::string before = doc_json(s.doc);
    auto r = s.run("layout.margins", params(c.params));
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().to_string(), c.error) << c.params;
      // A refusal must come before anything is written, the mirror setting included.
      EXPECT_EQ(doc_json(s.doc), before) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    const doc::SectionProps& got = s.doc.last_section;
    EXPECT_EQ(got.margin_top, c.top) << c.params;
    EXPECT_EQ(got.margin_bottom, c.bottom) << c.params;
    EXPECT_EQ(got.margin_left, c.left) << c.params;
    EXPECT_EQ(got.margin_right, c.right) << c.params;
    EXPECT_EQ(got.gutter, c.gutter) << c.params;
    EXPECT_EQ(s.doc.settings.mirror_margins, c.mirror) << c.params;
    EXPECT_EQ(num(*r, "marginLeft"), c.left) << c.params;
  }
}

// Sides missing from the parameters are filled from the caret's section and then written to the
// whole range. The first section's bottom of 50 therefore becomes 72, and the last section's left
// of 20 spreads to all three.
TEST(PageMargins, EverySectionOfTheRangeTakesTheCaretSectionsSides) {
  Session s = sectioned(6, {1, 3});
  s.doc.section_mut(0).margin_bottom = 50;
  // Block 4 lies in the last section, since section_mut takes a block index.
  s.doc.section_mut(4).margin_left = 20;
  cmd_test::select(s, 0, 0, 4, 1);
  // The caret (the focus) is in the last section.
  ok(s, "layout.margins", R"({"top": 100})");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(section(s, i).margin_top, 100) << i;
    EXPECT_EQ(section(s, i).margin_bottom, 72) << i;
    EXPECT_EQ(section(s, i).margin_left, 20) << i;
  }
}

TEST(PageMargins, RoomIsCheckedInEverySectionOfTheRange) {
  // The caret's page is wide enough; the other section's is not.
  Session s = sectioned(4, {1});
  // 150 + 150 uses up all of this page's 300 points, while the caret's section would still have
  // room.
  s.doc.section_mut(0).page_w = 300;
  cmd_test::select(s, 0, 0, 3, 0);
  const std::string before = doc_json(s.doc);
  EXPECT_EQ(outcome(s, "layout.margins", R"({"left": 150, "right": 150})"),
            "bad parameters: margins leave no room for text");
  // One section without room refuses the command for the whole range, so the caret's section keeps
  // its old margins as well.
  EXPECT_EQ(doc_json(s.doc), before);
  // Its own gutter counts where none is given.
  s.doc.section_mut(0).page_w = 612;
  // 612 - 150 - 150 - 300 leaves 12 points, too few. The same margins with a gutter of 0 leave 312
  // and pass.
  s.doc.section_mut(0).gutter = 300;
  EXPECT_EQ(outcome(s, "layout.margins", R"({"left": 150, "right": 150})"),
            "bad parameters: margins leave no room for text");
  ok(s, "layout.margins", R"({"left": 150, "right": 150, "gutter": 0})");
  EXPECT_EQ(section(s, 0).gutter, 0);
  EXPECT_EQ(section(s, 1).margin_left, 150);
}

TEST(PageOrientation, QuarterTurnBothWaysAndToggle) {
  Session s = sectioned(2, {});
  // A reference into the session's document, so these assignments set up the page that the command
  // will turn.
  doc::SectionProps& last = s.doc.last_section;
  last.margin_top = 72;
  last.margin_bottom = 72;
  last.margin_left = 90;
  last.margin_right = 54;
  last.gutter = 7;
  last.header = 30;
  // A full copy, so turning back is checked on all properties and not just on those named below.
  const doc::SectionProps portrait = last;
  const json::Value r = ok(s, "layout.orientation", R"({"value": "landscape"})");
  EXPECT_EQ(num(r, "pageW"), 792);
  EXPECT_EQ(num(r, "pageH"), 612);
  // The margins turn with the page: left 90 moves to the top, top 72 to the right, right 54 to the
  // bottom and bottom 72 to the left. The gutter and the header distance stay as they are.
  EXPECT_EQ(num(r, "marginTop"), 90);
  EXPECT_EQ(num(r, "marginRight"), 72);
  EXPECT_EQ(num(r, "marginBottom"), 54);
  EXPECT_EQ(num(r, "marginLeft"), 72);
  EXPECT_TRUE(s.doc.last_section.landscape);
  EXPECT_EQ(s.doc.last_section.gutter, 7);
  EXPECT_EQ(s.doc.last_section.header, 30);
  // Already landscape: nothing turns again.
  ok(s, "layout.orientation", R"({"value": "landscape"})");
  EXPECT_EQ(s.doc.last_section.margin_top, 90);
  ok(s, "layout.orientation", R"({"value": "portrait"})");
  EXPECT_EQ(s.doc.last_section, portrait);
  // Anything else toggles.
  ok(s, "layout.orientation", R"({"value": "Landscape"})");
  EXPECT_TRUE(s.doc.last_section.landscape);
  ok(s, "layout.orientation");
  EXPECT_EQ(s.doc.last_section, portrait);
}

TEST(PageOrientation, ToggleFollowsTheCaretSectionAndLeavesOthersInIt) {
  Session s = sectioned(4, {0, 1});
  s.doc.section_mut(1).landscape = true;
  // The flag does not turn the page by itself. Width and height must be swapped with it to make a
  // real landscape section.
  std::swap(s.doc.section_mut(1).page_w, s.doc.section_mut(1).page_h);
  const doc::SectionProps middle = section(s, 1);
  // Selects backward, from block 3 to block 0, which puts the focus in the first section.
  cmd_test::select(s, 3, 0, 0, 0);
  // The caret is in the first section, portrait: everything turns landscape.
  ok(s, "layout.orientation");
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(section(s, i).landscape) << i;
  // The middle section was landscape already. A second turn would have swapped its page back, so
  // equality shows that the command sets a direction and does not flip each section.
  EXPECT_EQ(section(s, 1), middle);
  EXPECT_EQ(section(s, 0).page_w, 792);
}

TEST(PageSize, NamedAndMeasuredPapers) {
  struct Case {
    const char* params;
    bool landscape;
    float w, h;
    const char* error;
  };
  // Paper names match whatever their case, and a name wins over measurements: Legal with 100 x 100
  // stays Legal. An unknown name is refused even beside usable measurements. A name that is not a
  // string counts as absent, so width and height are then required. Both limits are allowed: 72
  // and 1584 pass, 71 and 1584.5 do not.
  const Case cases[] = {
      {R"({"name": "a4"})", false, 595.28f, 841.89f, nullptr},
      {R"({"name": "a4"})", true, 841.89f, 595.28f, nullptr},
      {R"({"name": "ENVELOPE dl"})", false, 311.8f, 623.6f, nullptr},
      {R"~({"name": "b5 (jis)"})~", false, 515.9f, 728.5f, nullptr},
      {R"({"name": "Legal", "width": 100, "height": 100})", false, 612, 1008, nullptr},
      {R"({"width": 800, "height": 600})", false, 600, 800, nullptr},
      {R"({"width": 800, "height": 600})", true, 800, 600, nullptr},
      {R"({"width": 1584, "height": 1584})", false, 1584, 1584, nullptr},
      {R"({"width": 72, "height": 72})", false, 72, 72, nullptr},
      {R"({"width": 71, "height": 600})", false, 0, 0, "bad parameters: page size must be 1\"–22\""},
      {R"({"width": 600, "height": 1584.5})", false, 0, 0, "bad parameters: page size must be 1\"–22\""},
      {R"({"name": "A6"})", false, 0, 0, "bad parameters: unknown paper `A6`"},
      {R"({"name": "A6", "width": 300, "height": 400})", false, 0, 0, "bad parameters: unknown paper `A6`"},
      {R"({})", false, 0, 0, "bad parameters: `width` (number) is required"},
      {R"({"name": 4, "width": 300})", false, 0, 0, "bad parameters: `height` (number) is required"},
      {R"({"width": 1e39, "height": 300})", false, 0, 0, "bad parameters: `width` (number) is required"},
  };
  for (const Case& c : cases) {
    Session s = sectioned(2, {});
    // Turns the page first, because the size is stored to suit the section's direction: 800 x 600
    // becomes 600 x 800 in portrait and stays 800 x 600 in landscape.
    if (c.landscape) ok(s, "layout.orientation", R"({"value": "landscape"})");
    const std::string before = doc_json(s.doc);
    auto r = s.run("layout.size", params(c.params));
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().to_string(), c.error) << c.params;
      EXPECT_EQ(doc_json(s.doc), before) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    EXPECT_EQ(s.doc.last_section.page_w, c.w) << c.params;
    EXPECT_EQ(s.doc.last_section.page_h, c.h) << c.params;
    EXPECT_EQ(s.doc.last_section.landscape, c.landscape) << c.params;
    EXPECT_EQ(num(*r, "pageW"), c.w) << c.params;
  }
  // The message is the 26 bytes with straight inch marks and an en dash.
  EXPECT_EQ(std::string("page size must be 1\"–22\"").size(), 26u);
}

TEST(PageSize, EachSectionKeepsItsOrientation) {
  Session s = sectioned(4, {1});
  // A caret alone in block 0 limits the turn to the first section. The size command then runs over
  // both, and 792 x 1224 is stored turned in the first and upright in the second.
  cmd_test::select(s, 0, 0, 0, 0);
  ok(s, "layout.orientation", R"({"value": "landscape"})");
  cmd_test::select(s, 0, 0, 3, 0);
  ok(s, "layout.size", R"({"name": "Tabloid"})");
  EXPECT_EQ(section(s, 0).page_w, 1224);
  EXPECT_EQ(section(s, 0).page_h, 792);
  EXPECT_EQ(section(s, 1).page_w, 792);
  EXPECT_EQ(section(s, 1).page_h, 1224);
}

}  // namespace
}  // namespace brivel::engine
