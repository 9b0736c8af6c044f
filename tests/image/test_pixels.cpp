// Pixel buffers in their own layout: decoding, PNG encoding and the pixel
// operations.

#include "image/pixels.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace brivel::image {
namespace {

using test::PngSpec;
using test::claimed_png;

std::vector<uint8_t> png_of(PngSpec spec) { return test::png_spec_bytes(spec); }

// Samples are passed as 16-bit values for both depths; for depth 8 they are narrowed into p8,
// otherwise moved into p16, and the other buffer stays empty. The count is not checked, so the
// caller must pass width × height × channels values.
Raster make(uint32_t w, uint32_t h, Layout layout, uint8_t depth, std::vector<uint16_t> samples) {
  Raster p;
  p.width = w;
  p.height = h;
  p.layout = layout;
  p.depth = depth;
  if (depth == 16)
    p.p16 = std::move(samples);
  else
    p.p8.assign(samples.begin(), samples.end());
  return p;
}

// The reverse of make: 8-bit samples are widened without scaling, so tests can compare both depths
// as one type.
std::vector<uint16_t> samples_of(const Raster& p) {
  if (p.depth == 16) return p.p16;
  return {p.p8.begin(), p.p8.end()};
}

TEST(PixelDecode, KeepsEachFormatsLayout) {
  test::Pixels white = test::Pixels::filled(4, 2, 0xFFFFFFFF);
  test::Pixels opaque = test::Pixels::filled(4, 2, 0x102030FF);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    Layout layout;
    uint8_t depth;
    std::vector<uint16_t> first;  // the first pixel's samples
  };
  // Only the container's packing is undone; grey stays grey and 16 bits stay 16. The 4-bit sample
  // 0xF is scaled from 15 to 255, a palette index becomes its colour, and a tRNS entry adds an
  // alpha channel. The 16-bit PNG samples are big-endian, so 0x12, 0x34 reads as 0x1234.
  const Case cases[] = {
      {"png grey", png_of({.width = 2, .depth = 8, .colour_type = 0, .rows = {10, 200}}), Layout::Grey, 8, {10}},
      {"png grey 4-bit widened", png_of({.width = 2, .depth = 4, .colour_type = 0, .rows = {0xF0}}), Layout::Grey, 8,
       {255}},
      {"png grey+alpha", png_of({.depth = 8, .colour_type = 4, .rows = {50, 128}}), Layout::GreyAlpha, 8, {50, 128}},
      {"png palette", png_of({.depth = 8, .colour_type = 3, .palette = {1, 2, 3}, .rows = {0}}), Layout::Rgb, 8,
       {1, 2, 3}},
      {"png palette with tRNS", png_of({.depth = 8, .colour_type = 3, .palette = {1, 2, 3}, .trns = {77}, .rows = {0}}),
       Layout::Rgba, 8, {1, 2, 3, 77}},
      {"png 16-bit rgb", png_of({.depth = 16, .colour_type = 2, .rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}),
       Layout::Rgb, 16, {0x1234, 0x5678, 0x9ABC}},
      {"png 16-bit rgba",
       png_of({.depth = 16, .colour_type = 6, .rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFE}}), Layout::Rgba,
       16, {0x1234, 0x5678, 0x9ABC, 0xFFFE}},
      {"png interlaced", png_of({.width = 3, .height = 3, .depth = 8, .colour_type = 0, .interlaced = true,
                                 .rows = {7, 8, 9, 7, 8, 9, 7, 8, 9}}),
       Layout::Grey, 8, {7}},
      {"jpeg grey", test::jpeg_grey_bytes(8, 8, std::vector<uint8_t>(64, 100)), Layout::Grey, 8, {100}},
      {"jpeg colour", test::jpeg_bytes(white), Layout::Rgb, 8, {255, 255, 255}},
      {"gif", test::gif_bytes(white), Layout::Rgba, 8, {255, 255, 255, 255}},
      {"tiff with alpha", test::tiff_bytes(opaque), Layout::Rgba, 8, {0x10, 0x20, 0x30, 255}},
      {"tiff without alpha", test::tiff_bytes(white, false), Layout::Rgb, 8, {255, 255, 255}},
      {"bmp 24-bit", test::bmp_bytes(white, 24), Layout::Rgb, 8, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = decode_pixels(c.bytes);
    ASSERT_TRUE(p) << p.error().message;
    EXPECT_EQ(p->layout, c.layout);
    EXPECT_EQ(p->depth, c.depth);
    const auto s = samples_of(*p);
    // Has to hold before the next check, which copies the leading samples and would otherwise run
    // past the end of a short buffer.
    ASSERT_EQ(s.size(), p->sample_count());
    EXPECT_EQ(std::vector<uint16_t>(s.begin(), s.begin() + static_cast<ptrdiff_t>(c.first.size())), c.first);
    auto rgba = decode_rgba8(c.bytes);
    ASSERT_TRUE(rgba);
    // There are two routes to 8-bit RGBA, decoding straight to it or decoding in the native layout
    // and converting. They must agree byte for byte.
    EXPECT_EQ(rgba->p8, to_rgba8(*p).p8) << "the direct 8-bit RGBA decode";
    EXPECT_EQ(rgba->layout, Layout::Rgba);
  }
  // WebP reports alpha as its encoder chose; the colour is what was given.
  auto webp = decode_pixels(test::webp_bytes(white));
  ASSERT_TRUE(webp);
  EXPECT_EQ(webp->p8[0], 255);
}

TEST(PixelDecode, RefusesBeyondTheLimitsFromTheHeader) {
  // The side limit is switched off by its maximum, so only the byte limit of 320,000,000 can
  // refuse. 100000 × 100000 pixels need at least 10,000,000,000 bytes even at one byte each.
  const Limits limits{UINT32_MAX, 80'000'000ull * 4};
  auto huge = decode_pixels(claimed_png(100000, 100000), limits);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().fault, Fault::TooLarge);
  // The small claim passes the limits and fails later as Unreadable, which separates the header
  // check from the decoding itself.
  auto broken = decode_pixels(claimed_png(10, 10), limits);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().fault, Fault::Unreadable);
  EXPECT_FALSE(decode_pixels(std::vector<uint8_t>{1, 2, 3}));
}

TEST(PixelEncode, EveryLayoutReadsBackAsWritten) {
  for (uint8_t depth : {8, 16}) {
    for (Layout layout : {Layout::Grey, Layout::GreyAlpha, Layout::Rgb, Layout::Rgba}) {
      SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(channels_of(layout)) + " channels");
      std::vector<uint16_t> s(3 * 2 * channels_of(layout));
      // The 16-bit step of 4099 is 0x1003, so high and low bytes both vary and a swapped or
      // dropped byte would show. For the largest layout the value passes 65535 at i = 16, and the
      // cast wraps it.
      for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint16_t>(depth == 16 ? i * 4099 + 1 : (i * 13 + 1) % 256);
      const Raster p = make(3, 2, layout, depth, s);
      auto png = encode_png(p);
      ASSERT_TRUE(png) << png.error();
      EXPECT_EQ(*png, *encode_png(p)) << "equal pixels give equal bytes";
      auto back = decode_pixels(*png);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->layout, layout);
      EXPECT_EQ(back->depth, depth);
      EXPECT_EQ(samples_of(*back), s);
    }
  }
  // A default raster has no pixels, and encoding it must report an error.
  EXPECT_FALSE(encode_png(Raster{}));
}

// Grey is copied to all three colours and a missing alpha becomes 255. Going from 16 to 8 bits,
// 0xFFFF gives 255, 0x8000 gives 128 and 0x0080 falls to 0.
TEST(PixelConvert, ToRgba8WidensAndNarrows) {
  EXPECT_EQ(to_rgba8(make(1, 1, Layout::Grey, 8, {9})).p8, (std::vector<uint8_t>{9, 9, 9, 255}));
  EXPECT_EQ(to_rgba8(make(1, 1, Layout::GreyAlpha, 8, {9, 7})).p8, (std::vector<uint8_t>{9, 9, 9, 7}));
  EXPECT_EQ(to_rgba8(make(1, 1, Layout::Rgb, 8, {1, 2, 3})).p8, (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(to_rgba8(make(1, 1, Layout::Rgba, 16, {0xFFFF, 0x8000, 0, 0x0080})).p8,
            (std::vector<uint8_t>{255, 128, 0, 0}));
}

TEST(PixelOps, BlurAndSharpenKeepFlatAreasAndLayout) {
  for (uint8_t depth : {8, 16}) {
    // 7 × 5 pixels with two channels make the 70 samples. A blur with σ = 3 reaches 9 samples each
    // way, further than the picture is wide, so every pixel depends on how the border is handled;
    // treating the outside as 0 would darken the result.
    Raster flat = make(7, 5, Layout::GreyAlpha, depth, std::vector<uint16_t>(70, 200));
    gaussian_blur(flat, 3);
    EXPECT_EQ(samples_of(flat), std::vector<uint16_t>(70, 200));
    // A flat area equals its own blur, so there is no difference to amplify.
    unsharp_mask(flat, 2, 2);
    EXPECT_EQ(samples_of(flat), std::vector<uint16_t>(70, 200));
    EXPECT_EQ(flat.layout, Layout::GreyAlpha);
    EXPECT_EQ(flat.depth, depth);
  }
  // A single bright sample spreads symmetrically and keeps its total.
  std::vector<uint16_t> dot(21 * 21, 0);
  dot[10 * 21 + 10] = 60000;
  Raster p = make(21, 21, Layout::Grey, 16, dot);
  gaussian_blur(p, 1.5F);
  // Reads the blurred raster by reference, so it must be used after the blur; the index is y × 21
  // + x.
  const auto at = [&](int x, int y) { return p.p16[static_cast<size_t>(y) * 21 + static_cast<size_t>(x)]; };
  EXPECT_LT(at(10, 10), 60000);
  EXPECT_EQ(at(9, 10), at(11, 10));
  EXPECT_EQ(at(10, 9), at(10, 11));
  EXPECT_EQ(at(9, 10), at(10, 9));
  EXPECT_EQ(at(0, 0), 0) << "radius ⌈3σ⌉ = 5 does not reach the corner";
  const double total = std::accumulate(p.p16.begin(), p.p16.end(), 0.0);
  // The bright sample spreads over at most 11 × 11 = 121 samples, each rounded to a whole number,
  // so the sum may drift slightly.
  EXPECT_NEAR(total, 60000, 60);
  // σ of 0 changes nothing.
  Raster same = make(3, 1, Layout::Grey, 8, {0, 255, 0});
  gaussian_blur(same, 0);
  EXPECT_EQ(same.p8, (std::vector<uint8_t>{0, 255, 0}));
}

TEST(PixelOps, UnsharpMaskSteepensEdgesAboveTheThreshold) {
  Raster edge = make(8, 1, Layout::Grey, 8, {50, 50, 50, 50, 150, 150, 150, 150});
  // Copied before the first call, because the mask overwrites its input.
  Raster calm = edge;
  // Next to the step the blur mixes both sides, so sample 3 lies below its blurred value and is
  // pushed under 50, while sample 4 is pushed over 150. With σ = 1 the blur reaches 3 samples, so
  // sample 0 sees only 50s and stays.
  unsharp_mask(edge, 1, 2);
  EXPECT_LT(edge.p8[3], 50);
  EXPECT_GT(edge.p8[4], 150);
  EXPECT_EQ(edge.p8[0], 50);
  // The step is only 100 high, so no difference can exceed a threshold of 200 and nothing changes.
  unsharp_mask(calm, 1, 200);
  EXPECT_EQ(calm.p8, (std::vector<uint8_t>{50, 50, 50, 50, 150, 150, 150, 150}));
}

// Output pixel i takes the source sample at (i + 0.5) × old / new, rounded down. From 4 to 3 that
// is 0.67, 2 and 3.33, hence samples 0, 2 and 3.
TEST(PixelOps, NearestTakesTheSampleUnderEachCentre) {
  const Raster row = make(4, 1, Layout::Grey, 8, {0, 1, 2, 3});
  EXPECT_EQ(resize_nearest(row, 2, 1).p8, (std::vector<uint8_t>{1, 3}));
  EXPECT_EQ(resize_nearest(row, 8, 1).p8, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(resize_nearest(row, 3, 1).p8, (std::vector<uint8_t>{0, 2, 3}));
  // One column of two pixels: doubling both sides repeats each pixel twice across and each row
  // twice down, with its three samples kept together.
  const Raster wide = make(1, 2, Layout::Rgb, 16, {1, 2, 3, 4, 5, 6});
  const Raster tall = resize_nearest(wide, 2, 4);
  EXPECT_EQ(tall.p16, (std::vector<uint16_t>{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6}));
}

TEST(PixelOps, LanczosFitsTheBoxAndKeepsFlatColour) {
  struct Case {
    uint32_t w, h, box, fw, fh;
  };
  // The longer side is brought down to the box and the other follows in proportion, rounded but
  // never below 1: 3 × 32 / 1000 is about 0.1 and becomes 1, and 10 × 1600 / 1601 becomes 10. A
  // picture that already fits is not enlarged.
  const Case cases[] = {
      {4000, 1000, 1600, 1600, 400}, {1000, 800, 1600, 1000, 800}, {3, 1000, 32, 1, 32},
      {1000, 1000, 32, 32, 32},      {1601, 10, 1600, 1600, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_within(c.w, c.h, c.box), std::pair(c.fw, c.fh)) << c.w << "×" << c.h << " in " << c.box;
  }
  // Flat colour survives only if the weights for each output sample add up to 1, including at the
  // borders where part of the filter falls outside.
  const Raster flat = make(50, 20, Layout::Rgba, 8, std::vector<uint16_t>(50 * 20 * 4, 77));
  const Raster small = resize_lanczos(flat, 20, 8);
  EXPECT_EQ(small.width, 20U);
  EXPECT_EQ(small.height, 8U);
  EXPECT_EQ(small.p8, std::vector<uint8_t>(20 * 8 * 4, 77));
  // Black then white halves stay black and white away from the seam.
  std::vector<uint16_t> halves(40);
  std::fill(halves.begin() + 20, halves.end(), 65535);
  const Raster half = resize_lanczos(make(40, 1, Layout::Grey, 16, halves), 10, 1);
  EXPECT_EQ(half.p16.front(), 0);
  EXPECT_EQ(half.p16.back(), 65535);
}

// Each colour sample becomes the maximum minus itself, so 1000 becomes 65535 - 1000 = 64535 in 16
// bits, and the last channel of each pixel is left alone.
TEST(PixelOps, InvertKeepsAlphaAndLayout) {
  Raster rgba = make(1, 1, Layout::Rgba, 8, {0, 100, 255, 7});
  invert(rgba);
  EXPECT_EQ(rgba.p8, (std::vector<uint8_t>{255, 155, 0, 7}));
  Raster grey16 = make(2, 1, Layout::GreyAlpha, 16, {1000, 5, 0, 65535});
  invert(grey16);
  EXPECT_EQ(grey16.p16, (std::vector<uint16_t>{64535, 5, 65535, 65535}));
}

TEST(PixelOps, OverlayBlendsAndClips) {
  Raster dst = Raster::filled(3, 3, 0x0000FFFF);
  // Half-transparent red over opaque blue: red is 255 × 128 / 255 = 128, blue keeps the remaining
  // 127, and alpha stays 255.
  overlay(dst, Raster::filled(1, 1, 0xFF000080), 1, 1);
  // Pixel (1, 1) of a raster three wide starts at byte (1 × 3 + 1) × 4 = 16.
  const uint8_t* mid = dst.p8.data() + 16;
  EXPECT_EQ(std::vector<uint8_t>(mid, mid + 4), (std::vector<uint8_t>{128, 0, 127, 255}));
  // Over a clear pixel the source shows as it is.
  Raster clear = Raster::filled(1, 1, 0);
  overlay(clear, Raster::filled(1, 1, 0x11223344), 0, 0);
  EXPECT_EQ(clear.p8, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  // A clear source changes nothing; parts outside are dropped.
  Raster edge = Raster::filled(2, 2, 0x000000FF);
  // Shifted by -1 and 1, only the source's top right pixel lands inside, at column 0 of row 1,
  // which is bytes 8 to 11.
  overlay(edge, Raster::filled(2, 2, 0xFFFFFFFF), -1, 1);
  EXPECT_EQ(edge.p8, (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}));
  // White with alpha 0 must leave no trace of its colour, and the next overlay lies wholly outside
  // the destination.
  overlay(edge, Raster::filled(2, 2, 0xFFFFFF00), 0, 0);
  overlay(edge, Raster::filled(2, 2, 0xFFFFFFFF), 5, 5);
  EXPECT_EQ(edge.p8[0], 0);
}

}  // namespace
}  // namespace brivel::image
