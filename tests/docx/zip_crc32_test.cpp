// The entries' CRC-32: the folded path must give zlib's value for every
// length (the 16-byte blocks and the bytes left after them), every start
// within a buffer, and a CRC continued over pieces.

#include "docx/zip/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::docx {
namespace {

uint32_t zlib_crc(std::span<const uint8_t> bytes, uint32_t start) {
  return static_cast<uint32_t>(crc32_z(start, bytes.data(), bytes.size()));
}

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

TEST(ZipCrc32, TheCheckValueOfTheAlgorithm) {
  const std::string_view check = "123456789";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(check.data()), check.size());
  EXPECT_EQ(zip::crc32(bytes), 0xCBF43926u);
  EXPECT_EQ(zip::crc32({}), 0u);
  EXPECT_EQ(zip::crc32({}, 0x1234u), 0x1234u);
}

TEST(ZipCrc32, MatchesZlibAcrossLengthsStartsAndOffsets) {
  // Lengths around the folding thresholds (64 bytes, blocks of 16) and
  // long enough for many rounds of the four-lane loop.
  const size_t lengths[] = {1, 15, 16, 17, 63, 64, 65, 79, 80, 81, 127, 128, 129, 191, 255, 1000, 4096, 65536 + 13};
  const uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x12345678u};
  const std::vector<uint8_t> data = noise(65536 + 64, 7);
  for (const size_t length : lengths) {
    for (size_t offset = 0; offset < 16; offset += 5) {
      const std::span<const uint8_t> bytes(data.data() + offset, length);
      for (const uint32_t start : starts) {
        SCOPED_TRACE(testing::Message() << "length " << length << ", offset " << offset << ", start " << start);
        EXPECT_EQ(zip::crc32(bytes, start), zlib_crc(bytes, start));
        EXPECT_EQ(zip::detail::crc32_bytewise(bytes, start), zlib_crc(bytes, start));
      }
    }
  }
}

TEST(ZipCrc32, ContinuesOverPiecesAsOverTheWhole) {
  const std::vector<uint8_t> data = noise(5000, 11);
  const std::span<const uint8_t> whole(data);
  for (const size_t cut : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{100}, size_t{4999}}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(zip::crc32(whole.subspan(cut), zip::crc32(whole.first(cut))), zlib_crc(whole, 0));
  }
}

TEST(ZipCrc32, OneFlippedBitChangesTheValue) {
  std::vector<uint8_t> data = noise(300, 3);
  const uint32_t before = zip::crc32(data);
  for (const size_t at : {size_t{0}, size_t{70}, size_t{299}}) {
    data[at] ^= 0x10;
    EXPECT_NE(zip::crc32(data), before) << at;
    data[at] ^= 0x10;
  }
}

}  // namespace
}  // namespace brivel::docx
