/*
 * Checks the decoding of Windows device-independent bitmaps, whose header and pixel bits arrive as
 * two separate buffers. A small builder produces headers with chosen fields, and the tests decode
 * them whole or as the part a blit would draw. The direct crop is compared with decoding
 * everything and clipping afterwards, which must give the same pixels and destination. The last
 * tests cover the in-place steps on decoded pixels: adapting them to a drawing mode and mirroring.
 */
#include "image/dib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brivel::image::dib {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian and does not grow the buffer, so at + 4 must not exceed its size.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BITMAPINFO: a header of `size` bytes (40, 108 or 124), then for
// BI_BITFIELDS with a 40-byte header the three masks, then the palette
// (entries given as 0xRRGGBB).
struct Info {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  // Sets both the length of the buffer and the size the header states about itself, so a header
  // that lies about its size has to be patched afterwards.
  uint32_t size = 40;
  std::vector<uint32_t> masks = {};  // red, green, blue
  std::vector<uint32_t> palette = {};

  Bytes bytes() const {
    Bytes b(size, 0);
    put32(b, 0, size);
    put32(b, 4, static_cast<uint32_t>(width));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF.
    put32(b, 8, static_cast<uint32_t>(height));
    b[12] = 1;
    b[14] = static_cast<uint8_t>(bits);
    b[15] = static_cast<uint8_t>(bits >> 8);
    put32(b, 16, compression);
    put32(b, 32, colours_used);
    if (!masks.empty()) {
      // The masks sit at offsets 40 to 51 in every case. Behind a 40-byte header that is past the
      // end, so the buffer grows to 52; the longer headers already contain those bytes.
      if (size == 40) b.resize(52);
      // Reads exactly three masks, so a list that is not empty must have three entries.
      for (size_t i = 0; i < 3; ++i) put32(b, 40 + 4 * i, masks[i]);
    }
    // Palette entries are stored blue, green, red and a zero byte. They are appended at the
    // current end, which is 40, 52 or the larger header's size, and that is where the decoder has
    // to look for them.
    for (const uint32_t rgb : palette) {
      b.push_back(static_cast<uint8_t>(rgb));
      b.push_back(static_cast<uint8_t>(rgb >> 8));
      b.push_back(static_cast<uint8_t>(rgb >> 16));
      b.push_back(0);
    }
    return b;
  }
};

// The first pixel's RGBA as 0xRRGGBBAA.
uint32_t pixel(const Rgba& image, size_t index = 0) {
  const uint8_t* p = image.pixels.data() + index * 4;
  // Each byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or more
  // shifted by 24 would reach the sign bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct DecodeCase {
  const char* name;
  Info info;
  Bytes bits;
  Alpha alpha;
  std::vector<uint32_t> expected;  // 0xRRGGBBAA, top row first
};

// Each stored row is padded to a multiple of 4 bytes, so one 24-bit pixel takes 3 bytes and a
// filler. Samples are stored blue first: 0x10, 0x20, 0x30, 0x80 comes out as 0x30201080. In the
// 4-bit case the byte 0x21 gives index 2 and then 1, so green comes before red. Narrow channels
// are stretched to the full range, so a 5-bit 31 becomes 255.
TEST(Dib, DecodesEachDepthAndRowOrder) {
  const DecodeCase cases[] = {
      {"24-bit bottom-up red", {.width = 1, .height = 1, .bits = 24}, {0x00, 0x00, 0xFF, 0}, Alpha::Keep, {0xFF0000FF}},
      {"24-bit rows stored bottom-up come out top-down",
       {.width = 1, .height = 2, .bits = 24},
       {0xFF, 0, 0, 0, 0, 0xFF, 0, 0},
       Alpha::Keep,
       {0x00FF00FF, 0x0000FFFF}},
      {"negative height is top-down",
       {.width = 1, .height = -2, .bits = 24},
       {0xFF, 0, 0, 0, 0, 0xFF, 0, 0},
       Alpha::Keep,
       {0x0000FFFF, 0x00FF00FF}},
      {"1-bit, most significant bit first, two colours when biClrUsed is 0",
       {.width = 3, .height = 1, .bits = 1, .palette = {0x000000, 0xFFFFFF}},
       {0b10100000, 0, 0, 0},
       Alpha::Keep,
       {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF}},
      {"index beyond a one-colour table is opaque black",
       {.width = 2, .height = 1, .bits = 1, .colours_used = 1, .palette = {0x123456}},
       {0b01000000, 0, 0, 0},
       Alpha::Keep,
       {0x123456FF, 0x000000FF}},
      {"4-bit takes the high nibble first",
       {.width = 2, .height = 1, .bits = 4, .colours_used = 3, .palette = {0, 0xFF0000, 0x00FF00}},
       {0x21, 0, 0, 0},
       Alpha::Keep,
       {0x00FF00FF, 0xFF0000FF}},
      {"8-bit palette", {.width = 1, .height = 1, .bits = 8, .colours_used = 2, .palette = {0, 0x0000FF}}, {1, 0, 0, 0}, Alpha::Keep, {0x0000FFFF}},
      {"16-bit 0x7FFF is white", {.width = 1, .height = 1, .bits = 16}, {0xFF, 0x7F, 0, 0}, Alpha::Keep, {0xFFFFFFFF}},
      {"16-bit 5-6-5 bit fields",
       {.width = 1, .height = 1, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F}},
       {0x00, 0xF8, 0, 0},
       Alpha::Keep,
       {0xFF0000FF}},
      {"32-bit keeps the top byte as alpha", {.width = 1, .height = 1, .bits = 32}, {0x10, 0x20, 0x30, 0x80}, Alpha::Keep, {0x30201080}},
      {"32-bit ignores it when asked", {.width = 1, .height = 1, .bits = 32}, {0x10, 0x20, 0x30, 0x80}, Alpha::Ignore, {0x302010FF}},
      {"a zero mask gives 0",
       {.width = 1, .height = 1, .bits = 32, .compression = 3, .masks = {0, 0xFF00, 0xFF}},
       {0x10, 0x20, 0x30, 0x80},
       Alpha::Ignore,
       {0x002010FF}},
      {"bit fields with a 40-byte header put the palette at 52",
       {.width = 1, .height = 1, .bits = 8, .compression = 3, .colours_used = 1, .masks = {1, 2, 4}, .palette = {0xABCDEF}},
       {0, 0, 0, 0},
       Alpha::Keep,
       {0xABCDEFFF}},
      {"a V5 header puts the palette at 124",
       {.width = 1, .height = 1, .bits = 8, .compression = 3, .colours_used = 1, .size = 124, .masks = {1, 2, 4}, .palette = {0xABCDEF}},
       {0, 0, 0, 0},
       Alpha::Keep,
       {0xABCDEFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes info = c.info.bytes();
    const auto image = decode(info, c.bits, c.alpha);
    ASSERT_TRUE(image.has_value()) << describe(image.error());
    ASSERT_EQ(image->pixels.size(), c.expected.size() * 4);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(pixel(*image, i), c.expected[i]) << "pixel " << i;
    // The pixels come out top row first in both cases; the flag only records how the source was
    // stored.
    EXPECT_EQ(image->bottom_up, c.info.height > 0);
  }
}

// Up to 8 bits per pixel, a colour count of 0 means the full table of 2^bits entries, and a larger
// count is cut to that. Above 8 bits a table is optional: 0 means none, and 300 is cut to 256. The
// three masks count towards the header length only behind a 40-byte header, hence 52 against 124.
TEST(Dib, HeaderLengthsAndColourCounts) {
  struct Case {
    Info info;
    uint32_t header_len;
    uint32_t colours;
  } cases[] = {
      {{.bits = 1}, 40, 2},
      {{.bits = 1, .colours_used = 1}, 40, 1},
      {{.bits = 1, .colours_used = 3}, 40, 2},  // above 2^bits: the full table
      {{.bits = 8, .colours_used = 0}, 40, 256},
      {{.bits = 24, .colours_used = 300}, 40, 256},
      {{.bits = 24, .colours_used = 0}, 40, 0},
      {{.bits = 16, .compression = 3, .masks = {1, 2, 4}}, 52, 0},
      {{.bits = 32, .compression = 3, .size = 124, .masks = {1, 2, 4}}, 124, 0},
  };
  for (const auto& c : cases) {
    const Bytes b = c.info.bytes();
    const auto h = Header::read(b);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->header_len, c.header_len);
    EXPECT_EQ(h->colour_count, c.colours);
    // The length follows from the header fields, not from the buffer: the first case holds only 40
    // bytes, yet the answer is 40 + 4 × 2 = 48.
    EXPECT_EQ(info_len(b), uint64_t{c.header_len} + 4ull * c.colours);
  }
}

TEST(Dib, RefusesWhatItCannotRead) {
  // A valid starting point: each row has 6 bytes padded to 8, so two rows need 16, and the case
  // with 15 bytes is one short.
  Info rgb{.width = 2, .height = 2, .bits = 24};
  struct Case {
    const char* name;
    Bytes info;
    Bytes bits;
    Fault fault;
  };
  // Applies one change to a copy of the valid header, so each refusal has a single cause.
  const auto with = [&](auto change) {
    Info i = rgb;
    change(i);
    return i.bytes();
  };
  const Bytes full_header = rgb.bytes();
  const Bytes short_header(full_header.begin(), full_header.begin() + 35);
  Bytes small_header = full_header;
  // The buffer still has 40 bytes, so this is refused for the size it states and not for its
  // length.
  put32(small_header, 0, 39);
  // The order of checks matters here. A width of 40,000,001 needs far more than 64 bytes of bits,
  // yet the expected fault is the pixel count, so that is tested before the data length. An 8-bit
  // picture with no colour count wants 256 entries, so a palette of two is short. INT32_MIN has no
  // positive counterpart in 32 bits, so its magnitude must be taken in a wider type.
  const Case cases[] = {
      {"run-length 8", with([](Info& i) { i.bits = 8; i.compression = 1; }), Bytes(64), Fault::Compressed},
      {"JPEG", with([](Info& i) { i.compression = 4; }), Bytes(64), Fault::Compressed},
      {"header of 35 bytes", short_header, Bytes(64), Fault::BadHeader},
      {"biSize 39", small_header, Bytes(64), Fault::BadHeader},
      {"width 0", with([](Info& i) { i.width = 0; }), Bytes(64), Fault::BadHeader},
      {"negative width", with([](Info& i) { i.width = -2; }), Bytes(64), Fault::BadHeader},
      {"height 0", with([](Info& i) { i.height = 0; }), Bytes(64), Fault::BadHeader},
      {"2 bits per pixel", with([](Info& i) { i.bits = 2; }), Bytes(64), Fault::BadHeader},
      {"bit fields without masks", Bytes(with([](Info& i) { i.compression = 3; })), Bytes(64), Fault::BadHeader},
      {"rows cut short", rgb.bytes(), Bytes(15), Fault::ShortData},
      {"palette cut short", with([](Info& i) { i.bits = 8; i.palette = {1, 2}; }), Bytes(64), Fault::ShortData},
      {"over 40,000,000 pixels", with([](Info& i) { i.width = 40'000'001; i.bits = 1; }), Bytes(64), Fault::TooManyPixels},
      {"INT32_MIN height", with([](Info& i) { i.height = INT32_MIN; }), Bytes(64), Fault::TooManyPixels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = decode(c.info, c.bits, Alpha::Keep);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error(), c.fault);
  }
}

// A small 1-bit bitmap can claim a huge image: the budget is checked on the
// rectangle drawn, before anything is allocated, and only that rectangle is
// decoded.
TEST(Dib, BudgetIsCheckedBeforeDecodingAndOnlyTheSourceIsDecoded) {
  // 8000 × 5000 is exactly 40,000,000 pixels, which the pixel limit still admits, so the refusal
  // below comes from the byte budget.
  const Info big{.width = 8000, .height = 5000, .bits = 1, .palette = {0x000000, 0xFFFFFF}};
  const Bytes info = big.bytes();
  // A row of 8000 one-bit pixels takes 1000 bytes, already a multiple of 4, so there is no
  // padding.
  Bytes bits(size_t{1000} * 5000, 0);
  bits[0] = 0x80;  // the bottom row's first pixel is white (stored bottom-up)

  // 40,000,000 pixels would be 160 MB of RGBA: above the per-picture cap,
  // whatever budget the caller offers.
  const auto whole = decode(info, bits, Alpha::Keep, UINT64_MAX);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(), Fault::OverBudget);

  // The bottom-left 10 × 10 (GDI counts y from the bottom of a bottom-up bitmap).
  const auto corner = decode_blit(info, bits, Alpha::Keep, {0, 0, 10, 10}, {0, 0, 100, 100}, 400);
  ASSERT_TRUE(corner) << describe(corner.error());
  EXPECT_EQ(corner->pixels.width, 10u);
  EXPECT_EQ(corner->pixels.height, 10u);
  EXPECT_EQ(corner->pixels.pixels.size(), 400u);
  // The crop is returned top row first, so the white pixel, stored in the first row of the bits,
  // ends up in row 9 at index 9 × 10 + 0.
  EXPECT_EQ(pixel(corner->pixels, 90), 0xFFFFFFFFu);  // last row, first column
  EXPECT_EQ(pixel(corner->pixels, 0), 0x000000FFu);

  // One byte less of budget than the crop needs is refused.
  const auto over = decode_blit(info, bits, Alpha::Keep, {0, 0, 10, 10}, {0, 0, 100, 100}, 399);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), Fault::OverBudget);
}

TEST(Dib, DecodeBlitMatchesDecodeThenClip) {
  // 4 × 3 pixels, every pixel different.
  for (const int32_t height : {3, -3}) {
    const Info i{.width = 4, .height = height, .bits = 24};
    Bytes bits(12 * 3);
    // The largest value is 35 × 7 = 245, so nothing wraps and all 36 bytes differ; a wrong row,
    // column or channel cannot pass unnoticed.
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<uint8_t>(k * 7);
    const Bytes info = i.bytes();
    const auto whole = decode(info, bits, Alpha::Keep);
    ASSERT_TRUE(whole);
    // The destination shrinks in proportion to the part of the source that lies inside the image.
    // For {-2, 0, 4, 3} half the width is lost on the left, so x moves to 10 + 20 = 30 and w drops
    // to 20. For {3, 2, 4, 4} one column and one row of four remain, giving 10 × 7.5; when
    // bottom-up, that row belongs at the lower edge, at 20 + 30 - 7.5 = 42.5. In the last case x +
    // w would overflow 64 bits if simply added.
    struct Case {
      SourceRect source;
      bool empty;
      DestRect dest;  // for a destination of (10, 20, 40, 30)
    } cases[] = {
        {{0, 0, 0, 0}, false, {10, 20, 40, 30}},           // width 0: the whole image
        {{1, 1, 2, 1}, false, {10, 20, 40, 30}},
        {{-2, 0, 4, 3}, false, {30, 20, 20, 30}},          // half to the left of the image
        {{3, 2, 4, 4}, false, {10, height > 0 ? 42.5 : 20, 10, 7.5}},  // y from the bottom when bottom-up
        {{10, 0, 2, 2}, true, {}},                          // entirely outside
        {{INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX}, true, {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "height " << height << " source " << c.source.x << "," << c.source.y << ","
                                      << c.source.w << "," << c.source.h);
      const DestRect dest{10, 20, 40, 30};
      const auto clipped = clip_blit(*whole, c.source, dest);
      // The budget is the per-picture cap, so it plays no part and only the cropping is compared.
      const auto direct = decode_blit(info, bits, Alpha::Keep, c.source, dest, MAX_PICTURE_BYTES);
      ASSERT_EQ(clipped.has_value(), !c.empty);
      ASSERT_EQ(direct.has_value(), !c.empty);
      if (c.empty) {
        EXPECT_EQ(direct.error(), Fault::EmptyCrop);
        // Neither result holds a value here, so the comparisons below must not run.
        continue;
      }
      EXPECT_EQ(direct->pixels.pixels, clipped->pixels.pixels);
      EXPECT_EQ(direct->pixels.width, clipped->pixels.width);
      // The crop is always marked top-down, even when it was cut from a bottom-up bitmap.
      EXPECT_FALSE(direct->pixels.bottom_up);
      EXPECT_EQ(direct->dest.x, clipped->dest.x);
      EXPECT_EQ(direct->dest.y, clipped->dest.y);
      EXPECT_DOUBLE_EQ(direct->dest.x, c.dest.x);
      EXPECT_DOUBLE_EQ(direct->dest.w, c.dest.w);
      EXPECT_DOUBLE_EQ(direct->dest.h, c.dest.h);
      EXPECT_DOUBLE_EQ(direct->dest.y, c.dest.y);
    }
  }
}

// The mode packs two things into 64 bits: the blend settings in the low half, with the constant
// alpha in bits 8 to 15, and the raster operation code in the high half.
TEST(Dib, PrepareForTheDrawingMode) {
  const auto one = [](uint32_t rgba) {
    Rgba image{{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16), static_cast<uint8_t>(rgba >> 8),
                static_cast<uint8_t>(rgba)},
               1, 1, false};
    return image;
  };
  constexpr uint64_t BLEND = 1;
  constexpr uint64_t PER_PIXEL = 1 << 16;
  const auto rop = [](uint64_t code) { return code << 32; };
  // With per-pixel alpha the colours are divided by alpha: 0x40 × 255 / 0x80 = 127.5, rounded to
  // 0x80, and anything above 255 is capped. The constant alpha then scales only the alpha byte:
  // 0x80 × 0x80 / 255 is about 64, or 0x40. The raster operations are imitated through
  // transparency: OR or XOR with black, and AND with white, leave the destination as it was, so
  // those pixels become clear.
  struct Case {
    const char* name;
    uint32_t before;
    uint64_t mode;
    uint32_t after;
  } cases[] = {
      {"premultiplied to straight", 0x40404080, BLEND | 0xFF00 | PER_PIXEL, 0x80808080},
      {"channels capped at 255", 0xFF000080, BLEND | 0xFF00 | PER_PIXEL, 0xFF000080},
      {"constant alpha scales opaque pixels", 0x102030FF, BLEND | 0x8000 | PER_PIXEL, 0x10203080},
      {"constant alpha without per-pixel", 0x10203080, BLEND | 0x8000, 0x10203040},
      {"SRCPAINT drops black", 0x000000FF, rop(0xee0086), 0x00000000},
      {"SRCINVERT drops black", 0x000000FF, rop(0x660046), 0x00000000},
      {"SRCAND drops white", 0xFFFFFFFF, rop(0x8800c6), 0xFFFFFF00},
      {"SRCAND keeps black", 0x000000FF, rop(0x8800c6), 0x000000FF},
      {"SRCCOPY leaves pixels", 0x000000FF, rop(0xcc0020), 0x000000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // prepare changes the image in place, so each case starts from a fresh one.
    Rgba image = one(c.before);
    prepare(image, c.mode);
    EXPECT_EQ(pixel(image), c.after);
  }
}

TEST(Dib, Flip) {
  // 2 × 3: pixels numbered 1..6 in their red channel.
  Rgba image{{}, 2, 3, false};
  for (uint8_t k = 1; k <= 6; ++k) image.pixels.insert(image.pixels.end(), {k, 0, 0, 255});
  const auto reds = [](const Rgba& i) {
    std::vector<int> out;
    for (size_t k = 0; k < i.pixels.size(); k += 4) out.push_back(i.pixels[k]);
    return out;
  };
  // Works on a copy, because flip mirrors in place and the numbered image is needed again.
  Rgba h = image;
  flip(h, true, false);
  EXPECT_EQ(reds(h), (std::vector<int>{2, 1, 4, 3, 6, 5}));
  Rgba v = image;
  flip(v, false, true);
  EXPECT_EQ(reds(v), (std::vector<int>{5, 6, 3, 4, 1, 2}));
  // Fewer bytes than the size claims: only the rows present are mirrored.
  Rgba short_rows = image;
  // 16 bytes are four pixels, or two of the three rows claimed. Those two swap, giving 3, 4, 1, 2,
  // and nothing is read or written beyond the buffer.
  short_rows.pixels.resize(16);
  flip(short_rows, false, true);
  EXPECT_EQ(reds(short_rows), (std::vector<int>{3, 4, 1, 2}));
  // With a width of 0 a row has no bytes, so working out the number of rows by dividing by the row
  // length would divide by zero.
  Rgba empty{{}, 0, 3, false};
  flip(empty, true, true);
  EXPECT_TRUE(empty.pixels.empty());
}

}  // namespace
}  // namespace brivel::image::dib
