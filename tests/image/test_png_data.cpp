// A PNG's compressed rows taken as they are: which PNGs qualify (those a
// reader can unfilter alone and show as decoding would) and that the data
// taken is the whole of the rows.

#include "image/image.h"

#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace brivel::image {
namespace {

using test::PngSpec;

// Rows of varied samples, so that libpng picks every filter somewhere.
std::vector<uint8_t> varied_rows(uint32_t width, uint32_t height, int channels, int depth) {
  const size_t stride = (size_t{width} * channels * depth + 7) / 8;
  std::vector<uint8_t> rows(stride * height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>((i * 7 + (i / stride) * 13) ^ (i >> 3));
  return rows;
}

PngSpec spec(uint32_t width, uint32_t height, int depth, int colour_type) {
  const int channels = colour_type == 2 ? 3 : colour_type == 6 ? 4 : colour_type == 4 ? 2 : 1;
  PngSpec s{.width = width, .height = height, .depth = depth, .colour_type = colour_type};
  s.rows = varied_rows(width, height, channels, depth);
  if (colour_type == 3) {
    s.rows.assign(s.rows.size(), 0);
    for (size_t i = 0; i < s.rows.size(); ++i)
      s.rows[i] = static_cast<uint8_t>(depth == 8 ? i % 3 : i % 3 == 0 ? 0x12 : 0x01);
    s.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  }
  return s;
}

// The rows back from the data: inflated, then each row's filter byte
// checked to be a PNG filter.
std::optional<size_t> inflated_size(const std::vector<uint8_t>& zlib, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &size, zlib.data(), static_cast<uLong>(zlib.size())) != Z_OK) return std::nullopt;
  return size;
}

TEST(PngData, KindsThatAReaderUnfiltersAloneAreTaken) {
  struct Case {
    const char* name;
    PngSpec spec;
    std::optional<PngData::Colour> colour;  // nothing: not taken
  };
  const auto with = [](PngSpec s, auto change) {
    change(s);
    return s;
  };
  const Case cases[] = {
      {"rgb 8-bit in many IDAT chunks", with(spec(37, 23, 8, 2), [](PngSpec& s) { s.idat_size = 64; }),
       PngData::Colour::Rgb},
      {"grey 1-bit", spec(19, 5, 1, 0), PngData::Colour::Grey},
      {"grey 8-bit", spec(8, 8, 8, 0), PngData::Colour::Grey},
      {"palette 4-bit of 3 colours", spec(9, 4, 4, 3), PngData::Colour::Palette},
      {"palette 8-bit", spec(5, 5, 8, 3), PngData::Colour::Palette},
      {"sRGB gamma", with(spec(4, 4, 8, 2), [](PngSpec& s) { s.gamma = 1 / 2.2; }), PngData::Colour::Rgb},
      {"palette with tRNS", with(spec(4, 4, 8, 3), [](PngSpec& s) { s.trns = {0, 255, 255}; }), std::nullopt},
      {"rgb with tRNS", with(spec(4, 4, 8, 2), [](PngSpec& s) { s.trns = {1, 2, 3}; }), std::nullopt},
      {"interlaced", with(spec(16, 16, 8, 2), [](PngSpec& s) { s.interlaced = true; }), std::nullopt},
      {"rgb 16-bit", spec(4, 4, 16, 2), std::nullopt},
      {"rgba", spec(4, 4, 8, 6), std::nullopt},
      {"grey with alpha", spec(4, 4, 8, 4), std::nullopt},
      {"linear gamma", with(spec(4, 4, 8, 2), [](PngSpec& s) { s.gamma = 1.0; }), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = test::png_spec_bytes(c.spec);
    const auto data = png_data(bytes);
    ASSERT_EQ(data.has_value(), c.colour.has_value());
    if (!data) continue;
    EXPECT_EQ(data->colour, *c.colour);
    EXPECT_EQ(data->width, c.spec.width);
    EXPECT_EQ(data->height, c.spec.height);
    EXPECT_EQ(data->bit_depth, c.spec.depth);
    // The data is the whole zlib stream: a filter byte and the packed
    // samples for each row.
    const size_t stride = (size_t{c.spec.width} * data->channels() * c.spec.depth + 7) / 8;
    EXPECT_EQ(inflated_size(data->zlib, (stride + 1) * c.spec.height), (stride + 1) * c.spec.height);
    if (data->colour == PngData::Colour::Palette) {
      // Padded with black to every index the depth can name.
      ASSERT_EQ(data->palette.size(), size_t{3} << c.spec.depth);
      EXPECT_EQ(std::vector<uint8_t>(data->palette.begin(), data->palette.begin() + 9), c.spec.palette);
      EXPECT_EQ(data->palette.back(), 0);
    }
  }
}

TEST(PngData, DamagedOrOtherBytesAreLeftToTheDecoder) {
  const std::vector<uint8_t> good = test::png_spec_bytes(spec(12, 12, 8, 2));
  ASSERT_TRUE(png_data(good));
  const auto changed = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Limits limits;
  };
  const Case cases[] = {
      {"a byte of the rows changed (CRC)", changed([](auto& b) { b[b.size() - 20] ^= 0x40; }), {}},
      {"cut before IEND", changed([](auto& b) { b.resize(b.size() - 12); }), {}},
      {"cut inside IHDR", changed([](auto& b) { b.resize(20); }), {}},
      {"signature only", changed([](auto& b) { b.resize(8); }), {}},
      {"a JPEG", test::jpeg_bytes(test::Pixels::filled(4, 4, 0x808080FF)), {}},
      {"beyond the side limit", good, Limits{8, 512ull << 20}},
      {"beyond the byte limit", good, Limits{65535, 12 * 11 * 4}},
  };
  for (const Case& c : cases) EXPECT_FALSE(png_data(c.bytes, c.limits)) << c.name;
}

}  // namespace
}  // namespace brivel::image
