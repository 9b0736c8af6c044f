// The pixel work of the picture edits, on buffers alone.

#include "engine/cmd/objects/picture_ops.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace brivel::engine::cmd::objects::picture_ops {
namespace {

using image::Raster;

// The four samples replace those of a 1 by 1 raster, giving a picture of 8-bit RGBA whose p8 can
// be compared as a whole.
Raster one(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  Raster p = Raster::filled(1, 1, 0);
  p.p8 = {r, g, b, a};
  return p;
}

// Reads four bytes straight from p8 with no conversion, so it fits only rasters with four 8-bit
// samples a pixel. The position must lie inside the picture.
std::vector<uint8_t> pixel(const Raster& p, uint32_t x, uint32_t y) {
  const auto at = p.p8.begin() + static_cast<ptrdiff_t>((size_t{y} * p.width + x) * 4);
  return {at, at + 4};
}

TEST(PictureOps, RecolourByMode) {
  struct Case {
    std::string mode;
    // The amount for the saturation mode. The other modes are given a plain 1.
    float n;
    std::vector<uint8_t> in, out;
  };
  // Saturation moves each colour away from the lightness L by the factor n. For 100, 50, 50, L is
  // 64.95: n = 2 gives 64.95 + 35.05 * 2 = 135.05, cut to 135, and 35 for the others. n = -1 turns
  // the differences round and gives 29, 79, 79. Washout mixes towards white, so 0 rises to 165
  // while 255 stays. Alpha is left alone in each case.
  const Case cases[] = {
      {"grayscale", 1, {200, 30, 40, 9}, {81, 81, 81, 9}},  // L 81.97
      {"sepia", 1, {255, 255, 255, 255}, {255, 255, 238, 255}},
      {"sepia", 1, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {"washout", 1, {0, 100, 255, 255}, {165, 200, 255, 255}},
      {"blackAndWhite", 1, {127, 127, 127, 255}, {0, 0, 0, 255}},      // L exactly 127
      {"blackAndWhite", 1, {127, 127, 128, 255}, {255, 255, 255, 255}},  // L 127.114
      {"tint", 1, {0, 0, 0, 255}, {23, 36, 87, 255}},
      {"saturation", 1, {200, 30, 40, 255}, {200, 30, 40, 255}},
      {"saturation", 0, {200, 30, 40, 255}, {81, 81, 81, 255}},
      {"saturation", 2, {100, 50, 50, 255}, {135, 35, 35, 255}},
      {"saturation", -1, {100, 50, 50, 255}, {29, 79, 79, 255}},
      {"Sepia", 1, {200, 30, 40, 255}, {200, 30, 40, 255}},  // names match exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + " " + std::to_string(c.n));
    Raster p = one(c.in[0], c.in[1], c.in[2], c.in[3]);
    recolour(p, colour_mode(c.mode), c.n);
    EXPECT_EQ(p.p8, c.out);
    // A row long enough for the loop's vector steps and a tail gives every
    // pixel the same answer.
    Raster row = Raster::filled(37, 1, 0);
    // Repeats the same four samples over all 37 pixels, so each pixel of the row must equal the
    // single one checked above.
    for (size_t i = 0; i < row.p8.size(); ++i) row.p8[i] = c.in[i % 4];
    recolour(row, colour_mode(c.mode), c.n);
    for (uint32_t x = 0; x < row.width; ++x) EXPECT_EQ(pixel(row, x, 0), c.out) << "pixel " << x;
  }
}

TEST(PictureOps, ToneAndOpacity) {
  Raster p = one(100, 200, 0, 9);
  // Adds 127 to each colour and stops at 255: 200 would be 327. The second call then pulls all
  // three down to 0. Sums that wrapped round instead would give small or large wrong values.
  brightness(p, 127);
  EXPECT_EQ(p.p8, (std::vector<uint8_t>{227, 255, 127, 9}));
  brightness(p, -255);
  EXPECT_EQ(p.p8, (std::vector<uint8_t>{0, 0, 0, 9}));

  Raster flat = one(0, 255, 90, 200);
  // Contrast scales the distance from 127.5. A factor of 0 sends all colours there, cut to 127.
  // With 4, 100 becomes 127.5 - 27.5 * 4 = 17.5, cut to 17, and 128 becomes 129.5, cut to 129.
  contrast(flat, 0);
  EXPECT_EQ(flat.p8, (std::vector<uint8_t>{127, 127, 127, 200})) << "alpha is not a colour";
  Raster steep = one(100, 200, 128, 0);
  contrast(steep, 4);
  EXPECT_EQ(steep.p8, (std::vector<uint8_t>{17, 255, 129, 0}));

  Raster faded = one(1, 2, 3, 255);
  // The factor is written as a percentage turned into what remains: 50 / -100 + 1 = 0.5. The
  // result is cut, not rounded, so 127.5 is stored as 127.
  fade(faded, 50 / -100.0F + 1);
  EXPECT_EQ(faded.p8[3], 127);
  fade(faded, 50 / -100.0F + 1);
  EXPECT_EQ(faded.p8, (std::vector<uint8_t>{1, 2, 3, 63}));

  Raster poster = one(200, 100, 63, 77);
  // The colours fall on few levels: 200 goes to 255, 100 to 85 and 63 to 0. The alpha of 77 is not
  // on such a level and must stay.
  posterize(poster);
  EXPECT_EQ(poster.p8, (std::vector<uint8_t>{255, 85, 0, 77}));

  Raster icon = one(1, 2, 3, 40);
  icon_colour(icon, 0, 255, 0);
  EXPECT_EQ(icon.p8, (std::vector<uint8_t>{0, 255, 0, 40}));
}

TEST(PictureOps, PixelateMakesBlocksOfTwelve) {
  // 24 columns make two blocks, but 13 rows make only one. The odd row is spread into that block
  // instead of forming a thin one, so (0, 0) and (11, 12) agree while columns 11 and 12 differ.
  Raster p = Raster::filled(24, 13, 0);
  for (size_t i = 0; i < p.p8.size(); ++i) p.p8[i] = static_cast<uint8_t>(i);
  const Raster blocks = pixelate(p);
  EXPECT_EQ(blocks.width, 24U);
  EXPECT_EQ(blocks.height, 13U);
  EXPECT_EQ(pixel(blocks, 0, 0), pixel(blocks, 11, 12));
  EXPECT_NE(pixel(blocks, 11, 0), pixel(blocks, 12, 0));
  // A picture smaller than a block becomes one colour.
  Raster tiny = Raster::filled(5, 3, 0);
  // One differing sample is enough: without averaging over the whole picture, the first and last
  // pixels would not be equal.
  tiny.p8[0] = 9;
  const Raster one_block = pixelate(tiny);
  EXPECT_EQ(pixel(one_block, 0, 0), pixel(one_block, 4, 2));
}

// 9 × 9 white with a black ring around a white centre at (4, 4), and a
// near-white pixel (250) at the border.
Raster ringed() {
  Raster p = Raster::filled(9, 9, 0xFFFFFFFF);
  for (uint32_t y = 2; y <= 6; ++y)
    for (uint32_t x = 2; x <= 6; ++x)
      if (x == 2 || x == 6 || y == 2 || y == 6) std::fill_n(p.p8.begin() + (y * 9 + x) * 4, 3, 0);
  // Both fills write three bytes a pixel, which changes the colour and leaves alpha at 255. This
  // pixel is (5, 0), on the top row.
  std::fill_n(p.p8.begin() + (0 * 9 + 5) * 4, 3, 250);
  return p;
}

TEST(PictureOps, RemoveBackgroundClearsWhatReachesTheBorder) {
  Raster p = ringed();
  remove_background(p, 30);
  EXPECT_EQ(pixel(p, 0, 0), (std::vector<uint8_t>{255, 255, 255, 0})) << "colour kept, alpha cleared";
  EXPECT_EQ(pixel(p, 8, 8)[3], 0);
  EXPECT_EQ(pixel(p, 5, 0)[3], 0) << "within the tolerance";
  EXPECT_EQ(pixel(p, 2, 2)[3], 255) << "the ring";
  EXPECT_EQ(pixel(p, 4, 4)[3], 255) << "white enclosed by the ring";

  Raster exact = ringed();
  remove_background(exact, 0);
  // Pure white connected to the border is still cleared at tolerance 0, so an exact match counts.
  EXPECT_EQ(pixel(exact, 1, 1)[3], 0);
  EXPECT_EQ(pixel(exact, 5, 0)[3], 255) << "250 is not 255";
  EXPECT_EQ(pixel(exact, 4, 4)[3], 255);

  // The top-left pixel's own alpha plays no part.
  Raster clear = Raster::filled(3, 3, 0x00000000);
  remove_background(clear, 0);
  EXPECT_EQ(pixel(clear, 1, 1)[3], 0);
}

// The cleared set by the plainest fill: pixel by pixel from the border.
std::vector<uint8_t> reference_cleared(const Raster& p, int tolerance) {
  const uint32_t w = p.width, h = p.height;
  // A pixel matches when its largest difference in one colour from the top-left pixel is within
  // the tolerance. Alpha is not compared.
  const auto matches = [&](size_t i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p.p8[i * 4 + c] - p.p8[c]));
    return d <= tolerance;
  };
  std::vector<uint8_t> cleared(size_t{w} * h);
  std::vector<size_t> todo;
  // Starts from each border pixel, not just the corners, so a matching area that touches only one
  // side is cleared too. In a picture one pixel wide, all pixels are starting points.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) todo.push_back(size_t{y} * w + x);
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    // A pixel can be on the list several times, from different neighbours. Checking on the way out
    // handles it once and makes the loop end.
    if (cleared[i] || !matches(i)) continue;
    cleared[i] = 1;
    const size_t x = i % w, y = i / w;
    // Only the four direct neighbours are followed, so a diagonal gap in a wall does not let the
    // fill through. Each test also keeps the unsigned index from stepping off its row or below 0.
    if (x > 0) todo.push_back(i - 1);
    if (x + 1 < w) todo.push_back(i + 1);
    if (y > 0) todo.push_back(i - w);
    if (y + 1 < h) todo.push_back(i + w);
  }
  return cleared;
}

TEST(PictureOps, RemoveBackgroundMatchesThePlainFill) {
  // Mazes of two near colours and a third: runs that split and join again
  // from above and below, enclosed pockets, and runs at every border.
  uint32_t seed = 7;
  for (int round = 0; round < 40; ++round) {
    // Widths run from 1 to 37 and heights from 1 to 31. As 13 and 7 share no factor, the 40 rounds
    // give 40 different sizes, beginning with a single pixel.
    const uint32_t w = 1 + round % 13 * 3, h = 1 + round % 7 * 5;
    Raster p = Raster::filled(w, h, 0);
    for (size_t i = 0; i < size_t{w} * h; ++i) {
      seed = seed * 1103515245 + 12345;
      // Takes the upper bits, because the low bits of this kind of generator repeat after a few
      // steps. Of five picks, two give 250, one gives 240 and two give 10.
      const uint32_t pick = (seed >> 16) % 5;
      const uint8_t v = pick < 2 ? 250 : pick < 3 ? 240 : 10;
      p.p8[i * 4] = p.p8[i * 4 + 1] = p.p8[i * 4 + 2] = v;
      p.p8[i * 4 + 3] = 255;
    }
    // 0 keeps the three greys apart, 10 just joins 250 with 240, and 255 matches everything, so
    // the whole picture is cleared.
    for (const int tolerance : {0, 10, 255}) {
      SCOPED_TRACE(fmt::format("{}×{}, round {}, tolerance {}", w, h, round, tolerance));
      // Works on a copy, since the reference fill below needs the untouched picture.
      Raster q = p;
      remove_background(q, static_cast<float>(tolerance));
      const auto want = reference_cleared(p, tolerance);
      for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(q.p8[i * 4 + 3], want[i] ? 0 : 255) << "pixel " << i;
    }
  }
}

TEST(PictureOps, FramesAndTheirBands) {
  // The first and last bands are a fortieth of the width. For 100 that would be 2.5, and the band
  // is 4 instead. The height of 10 does not hold back the band of 100.
  EXPECT_EQ(style_band(400, 300), 10U);
  EXPECT_EQ(style_band(100, 100), 4U);
  EXPECT_EQ(style_band(4000, 10), 100U);

  const Raster red = Raster::filled(400, 300, 0xC81E28FF);
  auto simple = frame(red, style_band(400, 300), 0xFFFFFFFF);
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->width, 420U);
  EXPECT_EQ(simple->height, 320U);
  EXPECT_EQ(pixel(*simple, 9, 9), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(*simple, 10, 10), (std::vector<uint8_t>{200, 30, 40, 255}));
  // The picture fills columns 10 to 409 and rows 10 to 309, so these two checks sit on either side
  // of its last corner.
  EXPECT_EQ(pixel(*simple, 409, 309), (std::vector<uint8_t>{200, 30, 40, 255}));
  EXPECT_EQ(pixel(*simple, 410, 310), (std::vector<uint8_t>{255, 255, 255, 255}));

  auto thick = thick_frame(red);
  ASSERT_TRUE(thick);
  EXPECT_EQ(thick->width, 450U);
  EXPECT_EQ(thick->height, 350U);
  EXPECT_EQ(pixel(*thick, 4, 4), (std::vector<uint8_t>{40, 40, 40, 255}));
  EXPECT_EQ(pixel(*thick, 5, 5), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(*thick, 24, 24), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(*thick, 25, 25), (std::vector<uint8_t>{200, 30, 40, 255}));

  // A clear picture lets the band's colour show through.
  auto through = frame(Raster::filled(2, 2, 0x12345600), 1, 0x0000FFFF);
  ASSERT_TRUE(through);
  EXPECT_EQ(pixel(*through, 1, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(PictureOps, ShadowFallsBelowAndRight) {
  auto s = shadow(Raster::filled(400, 300, 0xC81E28FF));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 420U);
  EXPECT_EQ(s->height, 320U);
  EXPECT_EQ(pixel(*s, 0, 0), (std::vector<uint8_t>{200, 30, 40, 255}));
  // The picture ends at column 399 and row 299, so this point holds shadow alone. Its alpha is
  // checked as a range because the shadow is soft.
  const auto under = pixel(*s, 410, 310);  // inside the offset shadow box
  EXPECT_EQ(under[0], 0);
  EXPECT_GT(under[3], 40);
  EXPECT_LE(under[3], 90);
  EXPECT_EQ(pixel(*s, 419, 0)[3], 0) << "no shadow above its offset";
}

TEST(PictureOps, SoftMasks) {
  Raster soft = Raster::filled(100, 50, 0x808080FF);
  // The fade is 4 pixels wide here, and alpha follows the distance of the pixel's centre from the
  // edge: 0.5 / 4 * 255 is 31.9, cut to 31, and 3.5 / 4 * 255 gives 223. From the fifth pixel on
  // it is full.
  soft_mask(soft, 0, std::max(2.0F, 0.08F * 50));
  EXPECT_EQ(pixel(soft, 0, 25)[3], 31);
  EXPECT_EQ(pixel(soft, 50, 0)[3], 31);
  EXPECT_EQ(pixel(soft, 3, 25)[3], 223);
  EXPECT_EQ(pixel(soft, 4, 25)[3], 255);
  EXPECT_EQ(pixel(soft, 99, 25)[3], 31);
  EXPECT_EQ(pixel(soft, 0, 25)[0], 128) << "colour kept";

  Raster round = Raster::filled(100, 100, 0x808080FF);
  // Corner radius 12 with a fade of 1.5. The corner pixel lies outside the arc and is clear, while
  // at (50, 0) the alpha is 0.5 / 1.5 * 255 = 85.
  soft_mask(round, 12, 1.5F);
  EXPECT_EQ(pixel(round, 0, 0)[3], 0);
  EXPECT_EQ(pixel(round, 99, 99)[3], 0);
  EXPECT_EQ(pixel(round, 50, 50)[3], 255);
  EXPECT_EQ(pixel(round, 50, 0)[3], 85) << "a straight edge softened over 1.5 pixels";
  EXPECT_EQ(pixel(round, 12, 12)[3], 255);
}

TEST(PictureOps, EnlargedCanvasesAreRefusedBeforeAllocating) {
  // No pixels are held: a refusal must come before anything is read.
  Raster huge;
  // Exactly at the limit of 80 million pixels, so even a band of 1 goes over: 10,002 * 8002 =
  // 80,036,004.
  huge.width = 10000;
  huge.height = 8000;
  EXPECT_EQ(frame(huge, 1, 0), std::unexpected(std::string(TOO_LARGE)));
  EXPECT_EQ(thick_frame(huge), std::unexpected(std::string(TOO_LARGE)));
  EXPECT_EQ(shadow(huge), std::unexpected(std::string(TOO_LARGE)));
  Raster thin;
  // Also at the limit, but one pixel high: a band of 4 adds little to the width yet makes nine
  // rows, about 720 million pixels.
  thin.width = 80'000'000;
  thin.height = 1;
  EXPECT_FALSE(frame(thin, 4, 0));
  EXPECT_TRUE(within_limit(10000, 8000));
  EXPECT_FALSE(within_limit(10000, 8001));
  // The product is 2 to the power of 80, which wraps to 0 in 64 bits and would look small. The
  // check has to hold without trusting a plain multiplication.
  EXPECT_FALSE(within_limit(uint64_t{1} << 40, uint64_t{1} << 40));
}

}  // namespace
}  // namespace brivel::engine::cmd::objects::picture_ops
