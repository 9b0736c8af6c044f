/*
 * Feeds WMF byte streams to wmf::parse and checks what comes out: a failure code, or a Played with
 * an optional frame and a canvas of mapping, object table and drawn items. The streams are stored
 * fixtures or are assembled from a small text notation, where an @name pulls in a fixture. Tests
 * that expect a result go through play(), so each of them also asserts that the parse succeeded.
 */
#include "metafile/wmf.h"

#include "metafile/fixture.h"

#include <gtest/gtest.h>

namespace brivel::metafile {
namespace {

using test::assemble;
using test::fixture;
using test::path_at;

// A failed parse is recorded as a non-fatal failure and an empty Played is returned, so the
// calling test goes on without dereferencing a missing result.
Played play(const std::vector<uint8_t>& bytes) {
  auto played = wmf::parse(bytes);
  EXPECT_TRUE(played);
  return played ? std::move(*played) : Played{};
}


TEST(MetafileWmf, HeaderFailures) {
  EXPECT_EQ(wmf::parse(fixture("placeable25.wmf.hex")).error(), Failure::BadHeader);
  // A header size of 8 words or less.
  EXPECT_EQ(wmf::parse(assemble("u16:1 u16:8 u16:0x0300 u32:0 u16:0 u32:0 u16:0")).error(), Failure::BadHeader);
  // Only META_EOF.
  EXPECT_EQ(wmf::parse(assemble("@wmf_header.hex @wmf_eof.hex")).error(), Failure::NothingPlayable);
  // Recognition looks for a header, not for content: the same header followed only by META_EOF is
  // refused by parse above.
  EXPECT_TRUE(wmf::is_wmf(fixture("wmf_header.hex")));
  EXPECT_FALSE(wmf::is_wmf(assemble("u16:1 u16:9 u16:0x0200")));
}

TEST(MetafileWmf, PlaceableInchZeroMeans1440) {
  // At 1440 units to the inch, 20 units make one point, so 72 × 36 points stand for a box of 1440
  // × 720 units.
  const Played p = play(fixture("placeable_inch0.wmf.hex"));
  ASSERT_TRUE(p.frame);
  EXPECT_EQ(p.frame->points, (Pt{72, 36}));
  EXPECT_EQ(p.frame->size, (Pt{72, 36}));
  // The box maps onto the size in points.
  EXPECT_EQ(path_at(p, 0).ops[2], Op::line({72, 36}));
}

TEST(MetafileWmf, AWindowAloneGetsTheAutomaticViewport) {
  const Played p = play(fixture("auto_viewport.wmf.hex"));
  EXPECT_EQ(p.canvas.mapping.viewport_ext, (Pt{200, 100}));
  ASSERT_TRUE(p.frame);
  EXPECT_EQ(p.frame->origin, (Pt{0, 0}));
  EXPECT_EQ(p.frame->size, (Pt{200, 100}));
  // The frame has a size in device units but no size in points, unlike the placeable file above.
  EXPECT_FALSE(p.frame->points);
  // y turned over: logical y −20 lies at device y 20.
  EXPECT_EQ(path_at(p, 0).ops[0], Op::move({50, 20}));
}

TEST(MetafileWmf, WithoutAWindowThereIsNoFrame) {
  const Played p = play(fixture("no_window.wmf.hex"));
  EXPECT_FALSE(p.frame);
  // A missing frame is not a failure: the item is still played.
  ASSERT_EQ(p.canvas.items.size(), 1u);
}

TEST(MetafileWmf, ObjectsTakeTheFirstFreeSlot) {
  const Played p = play(fixture("slot_reuse.wmf.hex"));
  // Two slots at the end, because a new object goes into a freed slot before the table is made
  // longer.
  ASSERT_EQ(p.canvas.objects.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Placeholder>(*p.canvas.objects[0]));
  ASSERT_EQ(p.canvas.items.size(), 2u);
  EXPECT_EQ(path_at(p, 0).stroke->color, (Color{0, 0, 0, 255}));
  EXPECT_EQ(path_at(p, 1).stroke->color, (Color{0, 255, 0, 255}));
}

TEST(MetafileWmf, StockObjectsByTheTopBit) {
  const Played p = play(fixture("stock_brush.wmf.hex"));
  ASSERT_EQ(p.canvas.items.size(), 1u);
  // The flag is checked apart from the colour, since a colour alone would not show that the path
  // is filled.
  EXPECT_TRUE(path_at(p, 0).fill);
  EXPECT_EQ(path_at(p, 0).fill_color, (Color{0, 0, 0, 255}));
}

TEST(MetafileWmf, DibBitBltWithoutABitmapFillsOnlyForPatCopy) {
  const Played p = play(fixture("dibbitblt_rop.wmf.hex"));
  ASSERT_EQ(p.canvas.items.size(), 1u);
  EXPECT_EQ(path_at(p, 0).fill_color, (Color{255, 0, 0, 255}));
  // Operations 0 and 2 are opposite corners of the rectangle: (5, 5) to (25, 15) is 20 wide and 10
  // high.
  EXPECT_EQ(path_at(p, 0).ops[0], Op::move({5, 5}));
  EXPECT_EQ(path_at(p, 0).ops[2], Op::line({25, 15}));
}

TEST(MetafileWmf, RecordsShortOfTheirParametersDoNothing) {
  // play() expects success here too: a record that is too short is passed over, and the file does
  // not fail as one with no records does.
  const Played p = play(fixture("roundrect8.wmf.hex"));
  EXPECT_TRUE(p.canvas.items.empty());
}

// Record sizes count 16-bit words and include the 6 bytes of size and function. The first record
// has 10 + 2 + 16 bytes of fields, a 40-byte DIB header and 8 bytes of pixels: 76 bytes, or 38
// words. A row of two 24-bit pixels takes 6 bytes and is padded to 8.
TEST(MetafileWmf, PacketDibsAndTheirRasterShortcut) {
  // META_STRETCHDIB of a 2 × 1 24-bit DIB (blue, red), source x 1: only the red pixel.
  const auto bytes = assemble(R"(
    @wmf_header.hex
    u32:38 u16:0x0F43 u32:0xcc0020   # META_STRETCHDIB, SRCCOPY
    u16:0                            #   colour usage
    i16:1 i16:1 i16:0 i16:1          #   source height 1, width 1, y 0, x 1
    i16:10 i16:20 i16:5 i16:4        #   destination height 10, width 20, y 5, x 4
    u32:40 i32:2 i32:1 u16:1 u16:24 u32:0 u32:0 u32:0 u32:0 u32:0 u32:0
    FF 00 00 00 00 FF 00 00          #   blue (B G R), red, padding
    u32:18 u16:0x0B41 u32:0xff0062   # META_DIBSTRETCHBLT of 18 words with WHITENESS: a fill
    i16:0 i16:0 i16:0 i16:0          #   source height, width, y, x
    i16:7 i16:7 i16:1 i16:1 zeros:10 #   destination height 7, width 7, y 1, x 1; a DIB never read
    @wmf_eof.hex)");
  const Played p = play(bytes);
  ASSERT_EQ(p.canvas.items.size(), 2u);
  const BitmapItem& b = std::get<BitmapItem>(p.canvas.items[0]);
  // Source x 1 skips the blue pixel; the stored B G R bytes 00 00 FF come out as R G B A, with
  // full alpha.
  EXPECT_EQ(b.pixels.pixels, (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(b.rect.x, 4);
  EXPECT_EQ(b.rect.w, 20);
  // WHITENESS needs no source, so the zeros where a DIB would stand must not stop the fill.
  EXPECT_EQ(path_at(p, 1).fill_color, (Color{255, 255, 255, 255}));
}

// Each function is tried at every size from 3 words, just the size and function fields, up to 40.
// All parameter bytes are 0xff, so counts, extents and offsets read as −1 or as the largest
// unsigned value. No META_EOF follows: the buffer ends with the record, and parse must still
// succeed.
TEST(MetafileWmf, HostileRecordsNeverReadOutside) {
  const uint16_t functions[] = {0x001E, 0x00F7, 0x0103, 0x0104, 0x0106, 0x0127, 0x012D, 0x0142, 0x01F0, 0x01F9,
                                0x020B, 0x020C, 0x020D, 0x020E, 0x0213, 0x0214, 0x02FA, 0x02FB, 0x02FC, 0x0324,
                                0x0325, 0x0418, 0x041B, 0x0538, 0x061C, 0x06FF, 0x0817, 0x081A, 0x0830, 0x0940,
                                0x0B41, 0x0F43};
  for (const uint16_t f : functions)
    for (uint32_t words = 3; words <= 40; ++words) {
      std::vector<uint8_t> bytes = fixture("wmf_header.hex");
      const size_t at = bytes.size();
      bytes.resize(at + 2 * words, 0xff);
      // The size is written low byte first: 40 words become 28 00 00 00 in hex, over the 0xff
      // filling.
      for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(words >> (8 * i));
      bytes[at + 4] = uint8_t(f);
      bytes[at + 5] = uint8_t(f >> 8);
      // The message gives the function in decimal, so 0x0F43 appears as 3907.
      ASSERT_TRUE(wmf::parse(bytes)) << f << " " << words;
    }
}

}  // namespace
}  // namespace brivel::metafile
