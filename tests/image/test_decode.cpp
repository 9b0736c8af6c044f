/*
 * Checks that encoded pictures are recognised, measured and decoded to 8-bit RGBA. Small files are
 * built in memory from known pixels, then passed through signature detection, header reading and
 * full decoding, whose answers must agree with each other and with the source. The other tests
 * cover what must be refused, including oversized claims and damaged data, and which leading bytes
 * identify a format.
 */
#include "image/image.h"

#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace brivel::image {
namespace {

using test::Pixels;

// A 4 × 3 picture: an opaque red, green and blue row, the last pixel of the
// blue row transparent.
Pixels sample() {
  // Colours are written 0xRRGGBBAA. The fill supplies the red top row, the loop overwrites the
  // other two, and the last pixel, index 11, is then cleared.
  Pixels p = Pixels::filled(4, 3, 0xFF0000FF);
  for (uint32_t x = 0; x < 4; ++x) p.set(x, 1, 0x00FF00FF), p.set(x, 2, 0x0000FFFF);
  p.set(3, 2, 0x00000000);
  return p;
}

struct FormatCase {
  const char* name;
  // A std::function lets plain encoders and lambdas that fix an extra argument share one column.
  std::function<std::vector<uint8_t>(const Pixels&)> make;
  Format format;
  bool alpha;
  int tolerance;  // per channel, for lossy formats
};

TEST(ImageDecode, EachFormatDecodesToStraightRgba) {
  const FormatCase cases[] = {
      {"png with alpha", [](const Pixels& p) { return test::png_bytes(p, true); }, Format::Png, true, 0},
      {"png without alpha", [](const Pixels& p) { return test::png_bytes(p, false); }, Format::Png, false, 0},
      {"jpeg", test::jpeg_bytes, Format::Jpeg, false, 40},
      {"gif", test::gif_bytes, Format::Gif, true, 0},
      {"webp", test::webp_bytes, Format::Webp, true, 0},
      {"tiff with alpha", [](const Pixels& p) { return test::tiff_bytes(p, true); }, Format::Tiff, true, 0},
      {"tiff without alpha", [](const Pixels& p) { return test::tiff_bytes(p, false); }, Format::Tiff, false, 0},
      {"bmp 32-bit", [](const Pixels& p) { return test::bmp_bytes(p, 32); }, Format::Bmp, true, 0},
      {"bmp 24-bit", [](const Pixels& p) { return test::bmp_bytes(p, 24); }, Format::Bmp, false, 0},
  };
  const Pixels source = sample();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.make(source);
    EXPECT_EQ(sniff(bytes), c.format);
    const auto info = read_info(bytes);
    // Has to stop the test on failure, because the lines below dereference the result.
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->width, 4u);
    EXPECT_EQ(info->height, 3u);
    EXPECT_EQ(info->alpha, c.alpha);
    const auto image = decode(bytes);
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->rgba.size(), 48u);
    EXPECT_EQ(image->alpha, c.alpha);
    // Byte i belongs to pixel i / 4 and channel i % 4, with channel 3 being alpha; 4 × 3 pixels of
    // 4 bytes make the 48.
    for (size_t i = 0; i < 48; ++i) {
      const bool hidden_colour = (i / 4 == 11) && (i % 4 != 3);  // the transparent pixel's colour is free
      int want = source.rgba[i];
      if (i % 4 == 3 && !c.alpha) want = 255;
      // The lossless formats without alpha are not skipped here: they must still return the stored
      // 0, 0, 0 for that pixel, now with alpha 255.
      if (hidden_colour && (c.alpha || c.format == Format::Jpeg)) continue;
      EXPECT_LE(std::abs(int(image->rgba[i]) - want), c.tolerance) << "byte " << i;
    }
  }
}

TEST(ImageDecode, RefusesBeforeAllocating) {
  // Tiny files whose headers claim huge pictures are refused from the header.
  std::vector<uint8_t> bmp = test::bmp_bytes(Pixels::filled(1, 1, 0xFFFFFFFF), 24);
  // The sizes are little-endian, so 0x30, 0x75 reads as 0x7530 = 30000. The upper bytes are still
  // zero from the 1 × 1 picture.
  bmp[18] = 0x30, bmp[19] = 0x75;  // width 30000
  bmp[22] = 0x30, bmp[23] = 0x75;  // height 30000
  std::vector<uint8_t> gif = test::gif_bytes(Pixels::filled(1, 1, 0xFFFFFFFF));
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // a 65535 × 65535 screen
  // Decoded, this takes 100 × 100 × 4 = 40000 bytes, so the limit of 39999 in the table is one
  // byte short and 40000 just fits. The first limit is the longest side allowed.
  const std::vector<uint8_t> png = test::png_bytes(Pixels::filled(100, 100, 0xFFFFFFFF));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Limits limits;
    Fault fault;
  } cases[] = {
      {"bmp claiming 30000 × 30000", bmp, {}, Fault::TooLarge},
      {"gif screen of 65535 × 65535", gif, {}, Fault::TooLarge},
      {"png one byte over the byte limit", png, {65535, 39999}, Fault::TooLarge},
      {"png over the side limit", png, {99, 512ull << 20}, Fault::TooLarge},
      {"junk", {'j', 'u', 'n', 'k', 0, 1, 2, 3}, {}, Fault::Unknown},
      {"empty", {}, {}, Fault::Unknown},
      {"png cut short", std::vector<uint8_t>(png.begin(), png.begin() + 40), {}, Fault::Unreadable},
      {"jpeg signature only", {0xFF, 0xD8, 0xFF, 0xE0}, {}, Fault::Unreadable},
  };
  // The PNG cut to 40 bytes still has its whole signature and header chunk, 8 + 25 = 33 bytes, so
  // it counts as a known format with unreadable data, unlike the junk, which is Unknown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decode(c.bytes, c.limits);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().fault, c.fault) << image.error().message;
  }
  // Exactly at the limit decodes.
  EXPECT_TRUE(decode(png, {100, 40000}));
}

// A signature must match in full: RIFF alone is not enough without WEBP at byte 8, and GIF needs a
// valid version. TIFF is accepted in both byte orders.
TEST(ImageDecode, SniffsBySignatureOnly) {
  const struct {
    std::vector<uint8_t> bytes;
    std::optional<Format> format;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Format::Png},
      {{0xFF, 0xD8, 0xFF}, Format::Jpeg},
      {{'G', 'I', 'F', '8', '9', 'a'}, Format::Gif},
      {{'G', 'I', 'F', '8', '8', 'a'}, std::nullopt},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, Format::Webp},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, std::nullopt},
      {{'I', 'I', 42, 0}, Format::Tiff},
      {{'M', 'M', 0, 42}, Format::Tiff},
      {{'B', 'M'}, std::nullopt},  // too short for a file header
      {{0xD7, 0xCD, 0xC6, 0x9A}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff(c.bytes), c.format);
}

}  // namespace
}  // namespace brivel::image
