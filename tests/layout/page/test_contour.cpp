// Wrap contours: blocked intervals in a band, wrap areas, the traced
// picture outlines and their cache, and lines coming close to a tightly
// wrapped picture.

#include "layout/page/contour.h"
#include "layout/page/floats.h"
#include "layout/page/layout_pass.h"
#include "layout/para/line_break.h"

#include "support/picture_bytes.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace brivel::layout {
namespace {

const bool CONTOUR_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

using Spans = std::vector<std::pair<float, float>>;
using Points = std::vector<std::pair<float, float>>;

// Two lobes below y = 2, x 0..10 and 10 + gap..20 + gap, bridged along
// the top.
Points two_lobes(float gap) {
  return {{0, 0}, {20 + gap, 0}, {20 + gap, 10}, {10 + gap, 10}, {10 + gap, 2}, {10, 2}, {10, 10}, {0, 10}};
}

TEST(Contour, OccupiedIntervals) {
  struct Case {
    const char* name;
    Points points;
    float dist, dist_top, dist_bottom;
    bool through;
    float top, bottom;
    Spans expected;
  } cases[] = {
      {"two lobes with through", two_lobes(10), 0, 0, 0, true, 5, 6, {{0, 10}, {20, 30}}},
      {"two lobes without through", two_lobes(10), 0, 0, 0, false, 5, 6, {{0, 30}}},
      {"the bridge joins them", two_lobes(10), 0, 0, 0, true, 0.5f, 1, {{0, 30}}},
      {"dist widens each span", two_lobes(10), 2, 0, 0, true, 5, 6, {{-2, 12}, {18, 32}}},
      {"a gap of 0.01 merges", two_lobes(0.01f), 0, 0, 0, true, 5, 6, {{0, 20.01f}}},
      {"a gap of 0.02 stays", two_lobes(0.02f), 0, 0, 0, true, 5, 6, {{0, 10}, {10.02f, 20.02f}}},
      {"band above, within dist_top", {{0, 10}, {10, 10}, {10, 20}, {0, 20}}, 0, 3, 0, true, 5, 8, {{0, 10}}},
      {"band above, beyond dist_top", {{0, 10}, {10, 10}, {10, 20}, {0, 20}}, 0, 1, 0, true, 5, 8, {}},
      {"band below, within dist_bottom", {{0, 10}, {10, 10}, {10, 20}, {0, 20}}, 0, 0, 3, true, 22, 25, {{0, 10}}},
      {"a horizontal edge inside the band", {{0, 5}, {10, 5}, {5, 20}}, 0, 0, 0, true, 4, 6, {{0, 10}}},
      {"a band upside down", {{0, 0}, {10, 0}, {10, 10}}, 0, 0, 0, true, 6, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Contour contour = Contour::with_id(c.points, c.dist, c.dist_top, c.dist_bottom, c.through);
    const Spans got = contour.occupied(c.top, c.bottom);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-4);
      EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-4);
    }
  }
}

TEST(Contour, MakeIdsAndMirror) {
  EXPECT_FALSE(Contour::make(Points{{0, 0}, {1, 1}}, 0, 0, 0, false));
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Contour::make(Points{{0, 0}, {1, 1}, {NaN, 2}}, 0, 0, 0, false));
  const auto placed = Contour::make(Points{{10, 20}, {30, 20}, {20, 40}}, 2, 3, 4, false);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->offset, (std::pair<float, float>{8, 17}));
  EXPECT_EQ(placed->size, (std::pair<float, float>{24, 27}));
  EXPECT_EQ(placed->contour.points.front(), (std::pair<float, float>{2, 3}));
  const Contour again = Contour::with_id(placed->contour.points, 2, 3, 4, false);
  EXPECT_EQ(again.id, placed->contour.id);
  EXPECT_NE(Contour::with_id(placed->contour.points, 2, 3, 4, true).id, again.id);
  const Contour mirrored = again.mirrored(24);
  EXPECT_EQ(mirrored.points.front(), (std::pair<float, float>{22, 3}));
  char hex[32];
  std::snprintf(hex, sizeof hex, "Contour#%llx", static_cast<unsigned long long>(mirrored.id));
  EXPECT_EQ(mirrored.debug(), hex);
}

doc::Float float_with(doc::Wrap wrap, float rot = 0) {
  doc::Float f;
  f.wrap = wrap;
  f.rot = rot;
  f.dist = 3;
  f.dist_top = 4;
  f.dist_bottom = 5;
  return f;
}

TEST(WrapArea, RectanglesAndContours) {
  const geom::Rect rect{100, 100, 100, 50};
  for (const doc::Wrap none : {doc::Wrap::Inline, doc::Wrap::BehindText, doc::Wrap::InFrontOfText})
    EXPECT_FALSE(wrap_area(rect, float_with(none), std::nullopt));
  // Square wrap of a 100 × 50 object turned 90°: 50 + 2 × dist wide,
  // 100 + dist_top + dist_bottom high, centred on the object.
  const auto turned = wrap_area(rect, float_with(doc::Wrap::Square, 90), std::nullopt);
  ASSERT_TRUE(turned);
  EXPECT_NEAR(turned->rect.w, 56, 1e-3);
  EXPECT_NEAR(turned->rect.h, 109, 1e-3);
  EXPECT_NEAR(turned->rect.x, 125 - 3, 1e-3);
  EXPECT_NEAR(turned->rect.y, 75 - 4, 1e-3);
  EXPECT_FALSE(turned->contour);
  EXPECT_TRUE(wrap_area(rect, float_with(doc::Wrap::TopAndBottom), std::nullopt)->top_bottom);
  // Rotations normalised.
  const struct {
    float rot, expected;
  } rots[] = {{450, 90}, {-90, 270}, {std::numeric_limits<float>::infinity(), 0}, {360, 0}};
  for (const auto& r : rots) EXPECT_FLOAT_EQ(normal_rot(r.rot), r.expected) << r.rot;

  // Tight with an outline: a contour relative to its rectangle.
  const std::vector<doc::wrap::UnitPoint> diamond = {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
  const auto tight = wrap_area(rect, float_with(doc::Wrap::Tight), diamond);
  ASSERT_TRUE(tight && tight->contour);
  EXPECT_NEAR(tight->rect.x, 97, 1e-3);
  EXPECT_NEAR(tight->rect.h, 59, 1e-3);
  EXPECT_FALSE(tight->contour->through);
  // Two points make no contour: the bounding box serves.
  const std::vector<doc::wrap::UnitPoint> two = {{0, 0}, {1, 1}};
  const auto fallback = wrap_area(rect, float_with(doc::Wrap::Through), two);
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->contour);
  EXPECT_NEAR(fallback->rect.w, 106, 1e-3);
}

TEST(WrapArea, ExclusionsAndReach) {
  std::vector<page::WrapArea> areas(2);
  areas[0].rect = {0, 0, 50, 10};    // ends at the paragraph's origin
  areas[1].rect = {0, 10, 50, 20};
  const auto ex = page::rel_exclusions(areas, 0, 10);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_FLOAT_EQ(ex[0].top, 0);
  EXPECT_FLOAT_EQ(below(areas, 9.99f, 0, 10, 0), 30);   // top within 0.01 below y
  EXPECT_FLOAT_EQ(below(areas, 9.9f, 0, 10, 0), 10);    // top further down: only the first
  EXPECT_FLOAT_EQ(below(areas, 5, 60, 70, 7), 7);       // beside neither
}

doc::Bytes share(std::vector<uint8_t> bytes) { return std::make_shared<const std::vector<uint8_t>>(std::move(bytes)); }

// Opaque where x + y < size: a triangle in the top-left corner.
test::Pixels corner_triangle(uint32_t size) {
  test::Pixels p = test::Pixels::filled(size, size, 0);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x + y < size; ++x) p.set(x, y, 0x2040A0FF);
  return p;
}

TEST(PictureOutline, CachedByBufferAndCrop) {
  doc::Document d;
  page::LayoutCache cache;
  const std::array<float, 4> no_crop{0, 0, 0, 0};
  d.media["rgb.png"] = share(test::png_bytes(test::Pixels::filled(8, 8, 0xFFFFFFFF), false));
  d.media["photo.jpg"] = share(test::jpeg_bytes(corner_triangle(16)));
  d.media["tri.png"] = share(test::png_bytes(corner_triangle(48)));
  // No outline, remembered: the second layout does not decode again.
  const struct {
    const char* name;
    std::array<float, 4> crop;
  } none[] = {{"rgb.png", no_crop}, {"photo.jpg", no_crop}, {"tri.png", {0.6f, 0, 0.6f, 0}}};
  for (const auto& c : none) {
    const uint64_t before = cache.traced;
    EXPECT_FALSE(picture_outline(c.name, c.crop, d, cache)) << c.name;
    EXPECT_FALSE(picture_outline(c.name, c.crop, d, cache)) << c.name;
    EXPECT_EQ(cache.traced, before + 1) << c.name;
  }
  // A missing picture is not remembered.
  EXPECT_FALSE(picture_outline("missing.png", no_crop, d, cache));
  EXPECT_EQ(cache.outlines.size(), 3u);

  const auto traced = picture_outline("tri.png", no_crop, d, cache);
  ASSERT_TRUE(traced);
  EXPECT_EQ(cache.traced, 4u);
  // Replaced bytes under the same name are traced again, even though the
  // old buffer is gone: the entry holds it, so its address is never reused
  // by the new bytes (an address key met the old outline here).
  d.media["tri.png"] = share(test::png_bytes(test::Pixels::filled(8, 8, 0xFFFFFFFF), false));
  EXPECT_FALSE(picture_outline("tri.png", no_crop, d, cache));
  EXPECT_EQ(cache.traced, 5u);

  // The 257th distinct picture empties the map first.
  page::LayoutCache full;
  const doc::Bytes junk = share({1, 2, 3});
  for (int i = 0; i < 256; ++i) {
    d.media["j" + std::to_string(i)] = junk;
    (void)picture_outline("j" + std::to_string(i), no_crop, d, full);
  }
  EXPECT_EQ(full.outlines.size(), 256u);
  (void)picture_outline("tri.png", no_crop, d, full);
  EXPECT_EQ(full.outlines.size(), 1u);
}

// A picture opaque only in its top-left triangle, floated at the left
// margin: with tight wrapping lines further down start left of the
// picture's right edge; with square wrapping none does.
TEST(PictureOutline, TightWrapLetsLinesComeCloser) {
  const auto lowest_left = [](doc::Wrap wrap) {
    doc::Document d;
    d.body.clear();
    d.last_section.page_w = 612;
    d.last_section.page_h = 792;
    d.last_section.margin_left = d.last_section.margin_right = 72;
    d.last_section.margin_top = d.last_section.margin_bottom = 72;
    d.last_section.gutter = 0;
    d.media["tri.png"] = share(test::png_bytes(corner_triangle(96)));
    std::string words;
    for (int i = 0; i < 120; ++i) words += "word ";
    doc::Paragraph p = doc::Paragraph::with_text(words, {});
    doc::obj::Image img;
    img.media = "tri.png";
    img.w = img.h = 200;
    img.float_.wrap = wrap;
    img.float_.h_rel = doc::Anchor::Margin;
    img.float_.v_rel = doc::Anchor::Paragraph;
    EXPECT_TRUE(p.insert_object(0, doc::InlineObject(std::move(img)), {}));
    d.body.push_back(doc::para_block(std::move(p)));
    page::LayoutCache cache;
    const page::DocLayout l = page::layout(d, cache, {});
    float lowest = 1000;
    for (const page::Placed& item : l.pages.at(0).items)
      if (const auto* lines = std::get_if<page::Lines>(&item.item))
        for (const para::Line& line : lines->layout->lines)
          if (line.top > 100 && line.top + line.height < 190) lowest = std::min(lowest, line.left);
    return lowest;
  };
  const float square = lowest_left(doc::Wrap::Square);
  const float tight = lowest_left(doc::Wrap::Tight);
  EXPECT_GE(square, 200);
  EXPECT_LT(tight, 150);
}

}  // namespace
}  // namespace brivel::layout
