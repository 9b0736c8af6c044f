// `render` of sections of vertical text and of text boxes: pixels probed
// where turned lines, upright objects and the text of boxes must stand, and
// where nothing may. Where things stand comes from laying the same document
// out in this process; what is drawn there comes only from the PNG the
// command wrote.

#include "cli_support.h"

#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "json/codec.h"
#include "json/reader.h"
#include "json/value.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::cli::render_boxes_test {
namespace {

namespace page = layout::page;

constexpr float SCALE = 2;

doc::Document load_fixture(const std::string& path) {
  auto document = json::from_text<doc::Document>(::brivel::test::read_file(path));
  EXPECT_TRUE(document) << path;
  return document ? std::move(*document) : doc::Document{};
}

std::vector<const page::Placed*> pieces_on(const page::Page& p, bool body) {
  std::vector<const page::Placed*> out;
  for (const page::Placed& item : p.items)
    if (const auto* l = std::get_if<page::Lines>(&item.item); l && l->story.is_body() == body) out.push_back(&item);
  return out;
}

bool red(const support::RenderedPage& image, float x, float y) {
  const uint8_t* p = image.at(x, y);
  return p[0] > 150 && p[1] < 90 && p[2] < 90;
}

TEST(CliRenderVerticalText, TurnedSectionsDrawTheirLinesDownAndUpAndObjectsUpright) {
  const std::string input = BRIVEL_LAYOUT_DATA "/vertical.json";
  const doc::Document d = load_fixture(input);
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  ASSERT_EQ(laid.pages.size(), 2u);

  // Page 1 runs downwards: its first line against the right margin.
  const support::RenderedPage down = support::render_page(input, 1, SCALE);
  ASSERT_EQ(down.w, 600 * 2u);
  ASSERT_EQ(down.h, 800 * 2u);
  const auto first_down = pieces_on(laid.pages[0], true);
  ASSERT_FALSE(first_down.empty());
  EXPECT_EQ(std::get<page::Lines>(first_down[0]->item).turn, 1);
  const auto bounds = first_down[0]->turned_bounds();
  ASSERT_TRUE(bounds);
  EXPECT_FLOAT_EQ(bounds->x + bounds->w, 528);
  EXPECT_GT(down.ink_in(bounds->x, bounds->y, bounds->x + bounds->w, bounds->y + bounds->h), 200u);
  // Lines reach far down the page, and none runs across its top.
  EXPECT_GT(down.ink_in(bounds->x, 600, bounds->x + bounds->w, 700), 20u);
  EXPECT_EQ(down.ink_in(80, 72, 300, 100), 0u);
  // The 100 × 50 rectangle centred at (400, 300), upright.
  EXPECT_TRUE(red(down, 400, 300));
  EXPECT_TRUE(red(down, 353, 300));
  EXPECT_TRUE(red(down, 447, 300));
  EXPECT_FALSE(red(down, 400, 270));
  EXPECT_FALSE(red(down, 400, 330));

  // Page 2 runs upwards: its first line against the left margin, starting
  // at the bottom.
  const support::RenderedPage up = support::render_page(input, 2, SCALE);
  const auto first_up = pieces_on(laid.pages[1], true);
  ASSERT_FALSE(first_up.empty());
  EXPECT_EQ(std::get<page::Lines>(first_up[0]->item).turn, 2);
  const auto up_bounds = first_up[0]->turned_bounds();
  ASSERT_TRUE(up_bounds);
  EXPECT_FLOAT_EQ(up_bounds->x, 72);
  EXPECT_FLOAT_EQ(up_bounds->y + up_bounds->h, 728);
  EXPECT_GT(up.ink_in(up_bounds->x, 640, up_bounds->x + up_bounds->w, 728), 20u);
  EXPECT_EQ(up.ink_in(150, 72, 500, 100), 0u);

  // The layout summary gives both pages the real page's size.
  const support::Result summary = support::call({"run", "--file", input, "--cmd", "document.layout", "--print"});
  ASSERT_EQ(summary.code, 0) << summary.err;
  // "document.layout: {...}"
  const auto value = json::parse(summary.out.substr(std::min(summary.out.find('{'), summary.out.size())));
  ASSERT_TRUE(value) << summary.out;
  const json::Value* pages = value->get("pages");
  ASSERT_TRUE(pages != nullptr && pages->is_array());
  ASSERT_EQ(pages->as_array()->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pages->at(i)->get("w")->as_f64(), 600.0) << i;
    EXPECT_EQ(pages->at(i)->get("h")->as_f64(), 800.0) << i;
  }
}

TEST(CliRenderTextBoxes, StoriesShowInTheirBoxesLinkedTurnedStackedAndCentred) {
  const std::string input = BRIVEL_LAYOUT_DATA "/textboxes.json";
  const doc::Document d = load_fixture(input);
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  ASSERT_EQ(laid.pages.size(), 1u);
  const support::RenderedPage image = support::render_page(input, 1, SCALE);
  ASSERT_EQ(image.w, 612 * 2u);

  // The linked boxes (inner areas 60 pt high) show three lines each; the
  // second box goes on with the fourth, from its own inner top.
  std::vector<std::string> second_box;
  for (const page::Placed* p : pieces_on(laid.pages[0], false)) {
    const auto& l = std::get<page::Lines>(p->item);
    if (l.story == doc::StoryRef::part(1) && l.origin.x > 300) {
      second_box.push_back(l.path.to_string());
      if (second_box.size() == 1) {
        EXPECT_FLOAT_EQ(l.origin.y, 203.6f);
      }
    }
  }
  EXPECT_EQ(second_box, (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_GT(image.ink_in(79.2f, 203.6f, 214.8f, 263.6f), 200u);
  EXPECT_GT(image.ink_in(307.2f, 203.6f, 442.8f, 263.6f), 200u);

  struct Probe {
    const char* name;
    geom::Rect inked;
    geom::Rect blank;
  };
  const Probe probes[] = {
      // Box 3 (72, 320, 100 × 200), turned downwards against its right edge.
      {"vert", {148, 323.6f, 16.8f, 80}, {80, 323.6f, 60, 190}},
      // Box 4 (200, 320, 100 × 200), upwards against its left edge.
      {"vert270", {207.2f, 436.4f, 20, 80}, {235, 323.6f, 60, 190}},
      // Box 5 (330, 320, 40 × 200): A, B and C one below the other.
      {"stacked", {337.2f, 323.6f, 12, 60}, {332, 390, 36, 125}},
      // Box 6 (400, 320, 150 × 107.2): 40 pt of text 30 pt down.
      {"centred", {407.2f, 353.6f, 135.6f, 40}, {402, 322, 146, 30}},
  };
  for (const Probe& p : probes) {
    EXPECT_GT(image.ink_in(p.inked.x, p.inked.y, p.inked.x + p.inked.w, p.inked.y + p.inked.h), 20u) << p.name;
    EXPECT_EQ(image.ink_in(p.blank.x, p.blank.y, p.blank.x + p.blank.w, p.blank.y + p.blank.h), 0u) << p.name;
  }
  // Stacked letters: one each 20 pt line.
  for (float y : {323.6f, 343.6f, 363.6f}) EXPECT_GT(image.ink_in(337.2f, y, 362.8f, y + 20), 5u) << y;
}

// Characters that no installed font covers: both outputs draw the face's
// missing-glyph box in their place and say once how many there were.
TEST(CliRenderBoxes, CharactersWithoutAFontAreBoxedAndSaidOnce) {
  const std::filesystem::path dir = support::work_dir("missing-glyphs");
  const std::string none = "\xF4\x8F\xBF\xBD";  // U+10FFFD, a private-use character no font has
  const std::string in = (dir / "in.txt").string();
  {
    std::FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = "Boxes " + none + none + none + " here.\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  const std::string warning =
      "warning: 3 characters have no installed font that covers them: drawn as missing-glyph boxes\n";
  for (const char* ext : {"pdf", "png"}) {
    const std::string out = (dir / (std::string("out.") + ext)).string();
    const support::Result r = support::call({"convert", in, out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "wrote " + out + "\n" + warning) << ext;
  }
  // The boxes have ink between the words, and `render` says so too.
  const support::RenderedPage image = support::render_page(in, 1, SCALE, warning);
  EXPECT_GT(image.ink_in(110, 60, 130, 90), 5u);
}

}  // namespace
}  // namespace brivel::cli::render_boxes_test
