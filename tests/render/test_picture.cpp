// Pictures on rendered pages: pixmaps, the picture cache and painting with
// crops, opacity and the grey box.

#include "render/canvas.h"
#include "render/paint.h"
#include "render/picture.h"

#include "support/picture_bytes.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <limits>

namespace brivel::render {
namespace {

namespace ld = layout::display;
using test::Pixels;

doc::Bytes share(std::vector<uint8_t> bytes) { return std::make_shared<const std::vector<uint8_t>>(std::move(bytes)); }

TEST(picture, PixmapsArePremultipliedAndBounded) {
  const std::vector<uint8_t> half_red = {255, 0, 0, 128};
  const auto p = premul_pixmap(1, 1, half_red);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->rgba_at(0, 0), (std::array<uint8_t, 4>{128, 0, 0, 128}));  // (255 × 128 + 127) / 255
  EXPECT_FALSE(premul_pixmap(0, 1, {}));
  EXPECT_FALSE(premul_pixmap(1, 1, std::vector<uint8_t>(3)));
  EXPECT_FALSE(premul_pixmap(65536, 1, std::vector<uint8_t>(65536 * 4)));

  // Wider than pixmaps are kept: filtered down by a whole factor to fit.
  const auto wide = decode_pixmap(test::png_bytes(Pixels::filled(40000, 1, 0x00FF00FF)));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 4000u);
  EXPECT_EQ(wide->height, 1u);
  EXPECT_EQ(wide->rgba_at(100, 0), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  // Each kept pixel the mean of the premultiplied pixels it covers: columns
  // of opaque red and half-transparent blue in pairs, three rows in two.
  Pixels stripes = Pixels::filled(MAX_KEPT_SIDE + 2, 3, 0xFF0000FF);
  for (uint32_t x = 1; x < stripes.width; x += 2)
    for (uint32_t y = 0; y < 3; ++y) stripes.set(x, y, 0x0000FF80);
  const auto halved = decode_pixmap(test::png_bytes(stripes));
  ASSERT_TRUE(halved);
  EXPECT_EQ(halved->width, MAX_KEPT_SIDE / 2 + 1);
  EXPECT_EQ(halved->height, 3u);
  // (255 + 0) / 2, (0 + 128) / 2, (255 + 128) / 2, rounded half up.
  EXPECT_EQ(halved->rgba_at(7, 1), (std::array<uint8_t, 4>{128, 0, 64, 192}));
  // Taller: rows pooled, the last output row from the one row left.
  Pixels tall = Pixels::filled(1, MAX_KEPT_SIDE * 2 + 2, 0x000000FF);
  tall.set(0, MAX_KEPT_SIDE * 2 + 1, 0xFFFFFFFF);
  const auto pooled = decode_pixmap(test::png_bytes(tall));
  ASSERT_TRUE(pooled);
  EXPECT_EQ(pooled->height, (MAX_KEPT_SIDE * 2 + 4) / 3);
  EXPECT_EQ(pooled->rgba_at(0, pooled->height - 1), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_FALSE(decode_pixmap(std::vector<uint8_t>{'j', 'u', 'n', 'k'}));
  EXPECT_EQ(image_size(test::gif_bytes(Pixels::filled(7, 3, 0xFFFFFFFF))), (std::pair<uint32_t, uint32_t>{7, 3}));
}

TEST(picture, CacheDecodesOnceByBufferIdentity) {
  PixmapCache cache;
  int decodes = 0;
  const auto make = [&](std::span<const uint8_t> b) {
    ++decodes;
    return decode_pixmap(b);
  };
  const doc::Bytes red = share(test::png_bytes(Pixels::filled(2, 2, 0xFF0000FF)));
  ASSERT_TRUE(cache.get("a.png", red, make).value_or(nullptr));
  ASSERT_TRUE(cache.get("a.png", red, make).value_or(nullptr));
  EXPECT_EQ(decodes, 1);  // one decode for two draws
  // Equal bytes in a new buffer under the same name: decoded again.
  const doc::Bytes again = share(*red);
  EXPECT_TRUE(cache.get("a.png", again, make).value_or(nullptr));
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(cache.size(), 1u);
  // Junk is remembered as unusable.
  const doc::Bytes junk = share({1, 2, 3, 4, 5});
  EXPECT_FALSE(cache.get("junk", junk, make).has_value());
  EXPECT_FALSE(cache.get("junk", junk, make).has_value());
  EXPECT_EQ(decodes, 3);
  EXPECT_EQ(cache.size(), 2u);

  // 256 entries fill the cache; the 257th empties it first.
  PixmapCache full;
  const auto none = [](std::span<const uint8_t>) { return std::optional<Pixmap>(); };
  for (int i = 0; i < 256; ++i) (void)full.get("p" + std::to_string(i), junk, none);
  EXPECT_EQ(full.size(), 256u);
  (void)full.get("p256", junk, none);
  EXPECT_EQ(full.size(), 1u);
  EXPECT_EQ(full.total(), junk->size());
}

// Paints one picture on a 100 × 100 canvas and returns the premultiplied pixels.
struct Painted {
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 4> at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t{y} * 100 + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

Painted paint_picture(const doc::Bytes& bytes, std::array<float, 4> crop, float alpha, bool dark = false) {
  doc::Document doc;
  if (bytes) doc.media["pic"] = bytes;
  RenderOptions options;
  options.dark = dark;
  Canvas canvas(100, 100);
  draw(canvas, doc, ld::draw::Picture{"pic", geom::Rect{10, 10, 80, 80}, crop, alpha}, Transform{}, {0, 0, 100, 100},
       options);
  return {canvas.rasterise(1)};
}

TEST(picture, PaintsCropsAndOpacity) {
  // Left half red, right half blue.
  Pixels halves = Pixels::filled(20, 20, 0xFF0000FF);
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 10; x < 20; ++x) halves.set(x, y, 0x0000FFFF);
  const doc::Bytes png = share(test::png_bytes(halves));
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  using Px = std::array<uint8_t, 4>;
  struct Case {
    const char* name;
    std::array<float, 4> crop;
    float alpha;
    Px left, right;  // pixels at (20, 50) and (80, 50)
  } cases[] = {
      {"whole picture", {0, 0, 0, 0}, 1, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"left half only", {0, 0, 0.5f, 0}, 1, {255, 0, 0, 255}, {255, 0, 0, 255}},
      {"crops of 0.6 and 0.6 leave 5 % from 0.6", {0.6f, 0, 0.6f, 0}, 1, {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"a crop of 1.2 counts as 0.95", {1.2f, 0, 0, 0}, 1, {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"NaN crop counts as 0", {NaN, 0, 0, 0}, 1, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"alpha 0.5 through one layer", {0, 0, 0, 0}, 0.5f, {128, 0, 0, 128}, {0, 0, 128, 128}},
      {"alpha NaN paints opaque", {0, 0, 0, 0}, NaN, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"alpha -1 paints nothing", {0, 0, 0, 0}, -1, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Painted p = paint_picture(png, c.crop, c.alpha);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(p.at(20, 50)[k], c.left[k], 1) << k;
      EXPECT_NEAR(p.at(80, 50)[k], c.right[k], 1) << k;
    }
    EXPECT_EQ(p.at(5, 5), (Px{0, 0, 0, 0}));  // nothing outside the picture's box
  }
}

TEST(picture, UnusablePicturesShowAGreyBox) {
  using Px = std::array<uint8_t, 4>;
  const struct {
    const char* name;
    doc::Bytes bytes;
    bool dark;
    float alpha;
    Px box;
  } cases[] = {
      {"junk", share({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}), false, 1, {0xD0, 0xD0, 0xD0, 255}},
      {"junk in dark rendering", share({1, 2, 3}), true, 1, {0x58, 0x58, 0x58, 255}},
      {"junk at alpha 0.5 stays opaque", share({1, 2, 3}), false, 0.5f, {0xD0, 0xD0, 0xD0, 255}},
      {"missing bytes", nullptr, false, 1, {0xD0, 0xD0, 0xD0, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(paint_picture(c.bytes, {0, 0, 0, 0}, c.alpha, c.dark).at(50, 50), c.box) << c.name;
}

}  // namespace
}  // namespace brivel::render
