/*
 * Plays whole EMF files held in memory through emf::parse and checks the recorded items, the
 * frame, the mapping and the failure codes. The first tests load finished tables by name, mostly
 * through play. The later ones build records byte by byte, wrap them with emf_of between a stored
 * header and EMR_EOF, and so reach sizes and field values that would be clumsy to write as tables.
 */
#include "metafile/emf.h"

#include "metafile/fixture.h"

#include <gtest/gtest.h>

namespace brivel::metafile {
namespace {

using test::fixture;
using test::path_at;

// A failed parse is reported under the table's name and replaced by an empty Played. The caller's
// size check then stops the test before an item is read.
Played play(std::string_view name) {
  const auto bytes = fixture(name);
  auto played = emf::parse(bytes);
  EXPECT_TRUE(played) << name;
  return played ? std::move(*played) : Played{};
}

const BitmapItem& bitmap_at(const Played& p, size_t i) { return std::get<BitmapItem>(p.canvas.items.at(i)); }

TEST(MetafileEmf, HeaderFailures) {
  EXPECT_EQ(emf::parse(fixture("header_only.emf.hex")).error(), Failure::NothingPlayable);
  auto bad = fixture("header_only.emf.hex");
  bad[40] = 'X';  // signature
  EXPECT_FALSE(emf::is_emf(bad));
  EXPECT_EQ(emf::parse(bad).error(), Failure::BadHeader);
  // The signature takes bytes 40 to 43, so 43 bytes end inside it and the header cannot be
  // complete.
  EXPECT_EQ(emf::parse(std::span(bad).first(43)).error(), Failure::BadHeader);
}

TEST(MetafileEmf, HeaderGivesFrameAndResolution) {
  const Played p = play("nsize80.emf.hex");
  ASSERT_TRUE(p.frame);
  // 4 device pixels per mm: a 25.4 mm frame is 101.6 pixels and 72 points.
  EXPECT_DOUBLE_EQ(p.frame->size.x, 101.6);
  EXPECT_DOUBLE_EQ(p.frame->points->x, 72);
  EXPECT_DOUBLE_EQ(p.canvas.mapping.units_per_mm.x, 4);
}

TEST(MetafileEmf, RecordsStartAt88WhateverNSizeSays) {
  const Played p = play("nsize80.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  // The exact start point shows that the first record was read from its true offset; reading from
  // byte 80 would take the last eight header bytes for a record.
  EXPECT_EQ(path_at(p, 0).ops[0], Op::move({10, 10}));
}

TEST(MetafileEmf, AMalformedRecordEndsPlayback) {
  const Played p = play("size10.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  EXPECT_EQ(path_at(p, 0).ops[2], Op::line({50, 40}));
}

TEST(MetafileEmf, NoOpModeSuppressesShapesButNotRasterFills) {
  const Played p = play("rop2_nop.emf.hex");
  // Exactly two items may remain: the raster fill and the shape starting at (60, 60). A shape
  // drawn while the no-op mode is on would add a third.
  ASSERT_EQ(p.canvas.items.size(), 2u);
  EXPECT_EQ(path_at(p, 0).ops[2], Op::line({20, 30}));  // the PATCOPY fill
  EXPECT_EQ(path_at(p, 0).fill_color, (Color{255, 255, 255, 255}));
  EXPECT_FALSE(path_at(p, 0).stroke);
  EXPECT_EQ(path_at(p, 1).ops[0], Op::move({60, 60}));
}

TEST(MetafileEmf, PathBracketIsStrokedOnce) {
  const Played p = play("path_bracket.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  // All five operations sit in one item, so the bracket was collected into one path and not
  // painted piece by piece.
  EXPECT_EQ(path_at(p, 0).ops.size(), 5u);
  EXPECT_FALSE(path_at(p, 0).fill);
  EXPECT_TRUE(path_at(p, 0).stroke);
}

TEST(MetafileEmf, CosmeticPenIsAHairlineAndANullBrushPenDrawsNothing) {
  const Played p = play("cosmetic_pen.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  EXPECT_EQ(path_at(p, 0).stroke->width, 0);
  EXPECT_EQ(path_at(p, 0).stroke->color, (Color{255, 0, 0, 255}));
}

TEST(MetafileEmf, WhitenessFillsWithoutABitmap) {
  const Played p = play("whiteness.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  EXPECT_EQ(path_at(p, 0).ops[0], Op::move({5, 6}));
  // In a rectangle path, operation 2 is the corner opposite operation 0, so this fill is 20 wide
  // and 10 high.
  EXPECT_EQ(path_at(p, 0).ops[2], Op::line({25, 16}));
  EXPECT_EQ(path_at(p, 0).fill_color, (Color{255, 255, 255, 255}));
}

TEST(MetafileEmf, PolygonsOverTheLimitOrTheRecordAreSkipped) {
  const Played p = play("polygon_limit.emf.hex");
  ASSERT_EQ(p.canvas.items.size(), 1u);
  // Four operations are what a closed triangle gives: a Move, two Lines and a Close.
  EXPECT_EQ(path_at(p, 0).ops.size(), 4u);
}

TEST(MetafileEmf, DibRecordsDecodeThroughTheSharedDecoder) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> pixel;
  };
  const Case cases[] = {
      {"dib_red.emf.hex", {255, 0, 0, 255}},
      {"dib_16bit.emf.hex", {255, 255, 255, 255}},
      {"bitfields52.emf.hex", {255, 0, 0, 255}},
      {"v5_124.emf.hex", {255, 0, 0, 255}},
      {"alphablend.emf.hex", {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    const Played p = play(c.name);
    ASSERT_EQ(p.canvas.items.size(), 1u) << c.name;
    const BitmapItem& b = bitmap_at(p, 0);
    // Comparing the whole vector with four bytes also proves that each bitmap is a single RGBA
    // pixel.
    EXPECT_EQ(b.pixels.pixels, std::vector<uint8_t>(c.pixel.begin(), c.pixel.end())) << c.name;
  }
  // The played canvas must outlive the item read from it.
  const Played red_played = play("dib_red.emf.hex");
  const BitmapItem& red = bitmap_at(red_played, 0);
  EXPECT_EQ(red.rect.x, 10);
  EXPECT_EQ(red.rect.y, 20);
  EXPECT_EQ(red.rect.w, 30);
  EXPECT_EQ(red.rect.h, 40);
}

/// An EMF of the header, the given records and EMR_EOF.
std::vector<uint8_t> emf_of(std::initializer_list<std::vector<uint8_t>> records) {
  // The header is copied as stored, so its size and record totals do not follow the records added
  // here.
  std::vector<uint8_t> out = fixture("emf_header.hex");
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  const auto eof = fixture("emf_eof.hex");
  out.insert(out.end(), eof.begin(), eof.end());
  return out;
}

// Appends v low byte first, the byte order of EMF and DIB fields.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

/// EMR_STRETCHDIBITS of a 1-bit `w` × `h` DIB (every pixel index 1),
/// taking the source rectangle (sx, sy, sw, sh).
std::vector<uint8_t> stretch_1bit(uint32_t w, uint32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  // DIB rows are padded to whole 32-bit words: 6000 pixels need 188 words, or 752 bytes, and 6000
  // rows make 4,512,000 bytes.
  const uint32_t stride = (w + 31) / 32 * 4;
  // The DIB information is a 40-byte header and two 4-byte palette entries. The pixel bits follow
  // it directly, at offset 80 + 48 = 128 in the record.
  const uint32_t info = 40 + 8, bits = stride * h;
  std::vector<uint8_t> r;
  // These 20 words are the 80 fixed bytes of the record. The second is the full record size and
  // must match what is appended below, or the records after it would be read from the wrong place.
  for (const uint32_t v : {81u, 80 + info + bits, 0u, 0u, 0u, 0u, 0u, 0u, uint32_t(sx), uint32_t(sy), uint32_t(sw),
                           uint32_t(sh), 80u, info, 80 + info, bits, 0u, 0xcc0020u, 100u, 100u})
    put32(r, v);
  for (const uint32_t v : {40u, w, h, 1u | (1u << 16), 0u, 0u, 0u, 0u, 2u, 0u}) put32(r, v);
  put32(r, 0x00000000);  // index 0: black
  // Stored low byte first, this is 00 ff 00 00, and palette entries run blue, green, red,
  // reserved.
  put32(r, 0x0000ff00);  // index 1: green
  // Setting every bit gives each pixel index 1; the padding bits at the row ends are set too.
  r.resize(r.size() + bits, 0xff);
  return r;
}

TEST(MetafileEmf, BitmapsAreBudgetedBeforeTheyAreDecoded) {
  // A 6000 × 6000 1-bit DIB is 4.5 MB of rows but 144 MB of pixels: it is
  // refused before decoding, each time it is repeated, while a small source
  // rectangle of it decodes only that rectangle and later records still play.
  const auto big = stretch_1bit(6000, 6000, 0, 0, 6000, 6000);
  const auto part = stretch_1bit(6000, 6000, 100, 200, 10, 20);
  // An EMR_RECTANGLE of 24 bytes with the box (0, 0) to (9, 9). Coming last, it shows that
  // playback went on after the refused bitmaps.
  const std::vector<uint8_t> rect{43, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0};
  const auto bytes = emf_of({big, big, big, part, rect});
  const auto played = emf::parse(bytes);
  ASSERT_TRUE(played);
  const auto& items = played->canvas.items;
  ASSERT_EQ(items.size(), 2u);
  const BitmapItem& b = std::get<BitmapItem>(items[0]);
  EXPECT_EQ(b.pixels.width, 10u);
  EXPECT_EQ(b.pixels.height, 20u);
  EXPECT_EQ(b.pixels.pixels.size(), 10u * 20 * 4);
  EXPECT_EQ((std::array{b.pixels.pixels[0], b.pixels.pixels[1]}), (std::array<uint8_t, 2>{0, 255}));
  // 10 × 20 × 4 = 800 bytes, the cost of the small part alone: the three refused bitmaps leave no
  // charge behind.
  EXPECT_EQ(played->canvas.pixel_bytes, 800u);
  EXPECT_TRUE(std::holds_alternative<PathItem>(items[1]));
}

TEST(MetafileEmf, ShortAndHostileRecordsNeverReadOutside) {
  // Every record type, cut at every length up to its fields, with fields
  // of all ones: nothing is read outside the record and nothing throws.
  for (uint32_t type = 1; type <= 122; ++type)
    for (uint32_t size = 8; size <= 112; size += 4) {
      std::vector<uint8_t> r;
      put32(r, type);
      put32(r, size);
      // The type and size already written stay, and only the bytes after them become ff, so signed
      // fields read -1 and unsigned counts their largest value. At size 8 there are no fields at
      // all.
      r.resize(size, 0xff);
      const auto bytes = emf_of({r});
      const auto played = emf::parse(bytes);
      // Type 14 is EMR_EOF, which ends the file before any other record, so only there may parse
      // fail.
      ASSERT_TRUE(played || type == 14) << type << " " << size;
    }
}

}  // namespace
}  // namespace brivel::metafile
