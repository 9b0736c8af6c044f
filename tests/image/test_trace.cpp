/*
 * Checks that tracing an encoded picture gives an outline of its opaque part, with points as
 * fractions of the crop window. Pictures are drawn in memory, encoded, and passed to the tracer
 * with four crop fractions. One test measures the outline's bounding box, the other gathers inputs
 * that must yield no outline.
 */
#include "image/trace.h"

#include "support/picture_bytes.h"

#include <gtest/gtest.h>

namespace brivel::image {
namespace {

using test::Pixels;

// A 96 × 96 picture, transparent but for an opaque square from (24, 24)
// to (72, 72).
Pixels square_in_clear() {
  Pixels p = Pixels::filled(96, 96, 0x00000000);
  for (uint32_t y = 24; y < 72; ++y)
    for (uint32_t x = 24; x < 72; ++x) p.set(x, y, 0x3366CCFF);
  return p;
}

TEST(Trace, OutlineFollowsTheOpaquePart) {
  const auto outline = trace_outline(test::png_bytes(square_in_clear()), {0, 0, 0, 0});
  ASSERT_TRUE(outline);
  float x0 = 1, x1 = 0, y0 = 1, y1 = 0;
  for (const auto& p : *outline) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // The square's edges lie at 24 / 96 = 0.25 and 72 / 96 = 0.75; 0.03 allows nearly three pixels.
  EXPECT_NEAR(x0, 0.25, 0.03);
  EXPECT_NEAR(x1, 0.75, 0.03);
  EXPECT_NEAR(y0, 0.25, 0.03);
  EXPECT_NEAR(y1, 0.75, 0.03);
  // Cropping the left half away moves the square to the window's left edge.
  const auto cropped = trace_outline(test::png_bytes(square_in_clear()), {0.5, 0, 0, 0});
  ASSERT_TRUE(cropped);
  float cx0 = 1;
  for (const auto& p : *cropped) cx0 = std::min(cx0, p.x);
  // The window now starts at pixel 48, inside the square, so the outline begins at 0.
  EXPECT_NEAR(cx0, 0.0, 0.03);
}

TEST(Trace, NoOutline) {
  const Pixels square = square_in_clear();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::array<float, 4> crop;
  } cases[] = {
      {"png without alpha", test::png_bytes(square, false), {0, 0, 0, 0}},
      {"jpeg", test::jpeg_bytes(square), {0, 0, 0, 0}},
      {"empty crop window", test::png_bytes(square), {0.6f, 0, 0.6f, 0}},
      {"fully opaque", test::png_bytes(Pixels::filled(10, 10, 0xFFFFFFFF)), {0, 0, 0, 0}},
      {"fully clear", test::png_bytes(Pixels::filled(10, 10, 0)), {0, 0, 0, 0}},
      {"junk", {1, 2, 3, 4, 5}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_FALSE(trace_outline(c.bytes, c.crop)) << c.name;
}

}  // namespace
}  // namespace brivel::image
