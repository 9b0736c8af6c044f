/*
 * Exercises a cursor that reads numbers in either byte order from a span and reports failure
 * through empty optionals and ok(). Most expected values can be read off one fixed array by
 * position. Failure lasts: after a read that doesn't fit, the cursor refuses even requests for
 * zero bytes, so checks that need a working cursor start with a new one.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace brivel {
namespace {

// Each byte is its index plus one, except the last, whose high bit is set: a 32-bit read ending
// there would show up as wrong if it were sign-extended to 64 bits.
constexpr std::array<uint8_t, 8> EIGHT{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};

// One read of each width from a given position, in both byte orders.
struct NumberCase {
  const char* name;
  Endian endian;
  size_t pos;
  int width;
  uint64_t expected;
};

// value() throws on an empty result, so a failed read can't pass for a number. Widths other than
// 1, 2 and 4 are read as 8.
uint64_t read_width(ByteReader& r, int width) {
  switch (width) {
    case 1: return r.u8().value();
    case 2: return r.u16().value();
    case 4: return r.u32().value();
    default: return r.u64().value();
  }
}

TEST(ByteReader, ReadsEachWidthInBothByteOrders) {
  const NumberCase cases[] = {
      {"u8", Endian::Little, 7, 1, 0x88},
      {"u16 little", Endian::Little, 0, 2, 0x0201},
      {"u16 big", Endian::Big, 0, 2, 0x0102},
      {"u32 little at 4", Endian::Little, 4, 4, 0x88070605},
      {"u32 big at 4", Endian::Big, 4, 4, 0x05060788},
      {"u64 little", Endian::Little, 0, 8, 0x8807060504030201},
      {"u64 big", Endian::Big, 0, 8, 0x0102030405060788},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteReader r(EIGHT, c.endian, c.pos);
    EXPECT_EQ(read_width(r, c.width), c.expected);
    EXPECT_EQ(r.pos(), c.pos + static_cast<size_t>(c.width));
    EXPECT_TRUE(r.ok());
  }
}

TEST(ByteReader, SignedReadsKeepTheSign) {
  const std::array<uint8_t, 6> b{0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00};
  ByteReader big(b, Endian::Big);
  // FF FE is 0xFFFE in big-endian order, which is -2 in two's complement.
  EXPECT_EQ(big.i16(), int16_t{-2});
  ByteReader little(b, Endian::Little, 2);
  // From position 2 the bytes are 80 00 00 00. The set high bit is in the lowest byte, so the
  // number stays positive.
  EXPECT_EQ(little.i32(), int32_t{0x80});
  ByteReader low(b, Endian::Little);
  // The same FF FE read in little-endian order is 0xFEFF, and 65279 - 65536 = -257.
  EXPECT_EQ(low.i16(), int16_t{-257});
}

// A read that does not fit gives nothing, keeps the position and fails the
// cursor for good; the reads that fit just before it do not.
struct BoundsCase {
  const char* name;
  // At most 8, since the span is cut from EIGHT; pos may lie beyond it.
  size_t size;
  size_t pos;
  int width;
};

TEST(ByteReader, AReadPastTheEndFailsVisiblyAndStaysFailed) {
  const BoundsCase cases[] = {
      {"empty", 0, 0, 1},
      {"one byte short", 3, 0, 4},
      {"last byte of a pair", 8, 7, 2},
      {"at the end", 8, 8, 1},
      {"position past the end", 8, 20, 1},
      {"u64 from 1", 8, 1, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const uint8_t> bytes(EIGHT.data(), c.size);
    ByteReader r(bytes, Endian::Little, c.pos);
    std::optional<uint64_t> got;
    switch (c.width) {
      case 1: got = r.u8(); break;
      case 2: got = r.u16(); break;
      case 4: got = r.u32(); break;
      default: got = r.u64(); break;
    }
    EXPECT_FALSE(got.has_value());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.pos(), c.pos);
  }
  ByteReader r(EIGHT, Endian::Big, 6);
  EXPECT_FALSE(r.u32().has_value());
  // Two bytes remain at position 6, so this read would fit if the one before it had not failed.
  EXPECT_FALSE(r.u8().has_value()) << "a failed cursor reads nothing more";
  EXPECT_FALSE(r.skip(0));
  EXPECT_FALSE(r.take(0).has_value());
}

TEST(ByteReader, ExactFitSucceedsAndLeavesNothing) {
  ByteReader r(EIGHT, Endian::Little, 4);
  EXPECT_EQ(r.remaining(), 4u);
  EXPECT_TRUE(r.has(4));
  EXPECT_FALSE(r.has(5));
  EXPECT_EQ(r.u32(), uint32_t{0x88070605});
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_TRUE(r.ok());
  // At the end, a request for zero bytes still fits and leaves a good cursor good.
  EXPECT_TRUE(r.take(0).has_value());
  EXPECT_TRUE(r.skip(0));
  EXPECT_TRUE(r.ok());
}

TEST(ByteReader, TakeAndSkipAreBounded) {
  ByteReader r(EIGHT, Endian::Little);
  const auto first = r.take(3);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ((*first)[2], 0x03);
  EXPECT_TRUE(r.skip(4));
  EXPECT_EQ(r.pos(), 7u);
  EXPECT_FALSE(r.take(2).has_value());
  EXPECT_EQ(r.pos(), 7u);
  EXPECT_FALSE(r.ok());

  // A huge count cannot wrap around the bounds check.
  ByteReader huge(EIGHT, Endian::Little, 2);
  // With 64-bit sizes, 2 + SIZE_MAX wraps to 1, which would look in range; the count has to be
  // compared with what remains.
  EXPECT_FALSE(huge.skip(SIZE_MAX));
  EXPECT_EQ(huge.pos(), 2u);
  ByteReader far(EIGHT, Endian::Little, SIZE_MAX);
  // A start past the end counts as nothing left; a plain 8 - SIZE_MAX would wrap to 9.
  EXPECT_EQ(far.remaining(), 0u);
  EXPECT_FALSE(far.u8().has_value());
}

TEST(ByteReader, FieldsReadARecordAllOrNothing) {
  ByteReader r(EIGHT, Endian::Big);
  // The fields are read in the order listed, without padding: 1 + 2 + 4 bytes end at position 7,
  // where an aligned struct would usually take 8.
  const auto record = r.fields<uint8_t, uint16_t, uint32_t>();
  ASSERT_TRUE(record.has_value());
  const auto [a, b, c] = *record;
  EXPECT_EQ(a, 0x01);
  EXPECT_EQ(b, 0x0203);
  EXPECT_EQ(c, 0x04050607u);
  EXPECT_EQ(r.pos(), 7u);

  // Two bytes are wanted and one is left: nothing is consumed.
  const auto short_record = r.fields<uint8_t, uint8_t>();
  EXPECT_FALSE(short_record.has_value());
  EXPECT_EQ(r.pos(), 7u);
  EXPECT_FALSE(r.ok());

  ByteReader little(EIGHT, Endian::Little);
  const auto pair = little.fields<uint16_t, int16_t>();
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(std::get<0>(*pair), 0x0201);
  EXPECT_EQ(std::get<1>(*pair), 0x0403);
}

// The static_asserts also need the bounds check to work in constant evaluation: a 16-bit read at
// position 1 of two bytes must give nothing, not step outside the array.
TEST(ByteReader, WorksAtCompileTime) {
  constexpr std::array<uint8_t, 2> b{0x12, 0x34};
  static_assert(ByteReader(b, Endian::Big).u16() == 0x1234);
  static_assert(ByteReader(b, Endian::Little).u16() == 0x3412);
  static_assert(!ByteReader(b, Endian::Little, 1).u16().has_value());
}

}  // namespace
}  // namespace brivel
