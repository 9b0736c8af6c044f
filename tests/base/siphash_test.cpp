/*
 * Checks the one-shot hash and the incremental hasher against fixed values and against each other.
 * Inputs are written as hex, so they can hold any byte, and are hashed whole, then in pieces of
 * one to nine bytes; the integer writers are compared with the hashes of the same bytes.
 */
#include "base/siphash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel {
namespace {

std::vector<uint8_t> from_hex(std::string_view hex) {
  std::vector<uint8_t> out;
  // Two digits make a byte, so "616263" gives 0x61, 0x62, 0x63; a lone last digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Values from CPython's own SipHash-1-3 with zero keys (siphash_values.py):
// lengths around the 8-byte block size and a text with multi-byte characters.
TEST(SipHash13, MatchesAnIndependentImplementation) {
  struct Case {
    const char* hex;
    uint64_t hash;
  };
  const Case cases[] = {
      {"61", 0x407448d2b89b1813},
      {"616263", 0xc03bc3a0042630f2},
      {"31323334353637", 0xa33d651594fdae81},
      {"3132333435363738", 0x3489982430560a87},
      {"313233343536373839", 0x0fbc0f0007965fcf},
      {"000102030405060708090a0b0c0d0e", 0xf30eb725bb91c9ea},
      {"000102030405060708090a0b0c0d0e0f", 0x8972188433a5c5b7},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738"
       "393a3b3c3d3e",
       0x385d3e39e5f37359},
      {"48656c6c6f2c20776f726c6420e2809320e697a5e69cac", 0x7b744465096810b0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = from_hex(c.hex);
    EXPECT_EQ(siphash13(bytes), c.hash) << c.hex;
    // The same bytes written in pieces of every size give the same hash.
    for (size_t piece = 1; piece <= 9; ++piece) {
      // Each piece size needs a new hasher, since state builds up across writes. Fifteen bytes in
      // pieces of nine arrive as 9 and then 6.
      SipHasher13 h;
      for (size_t at = 0; at < bytes.size(); at += piece)
        h.write(std::span<const uint8_t>(bytes).subspan(at, std::min(piece, bytes.size() - at)));
      EXPECT_EQ(h.finish(), c.hash) << c.hex << " in pieces of " << piece;
    }
  }
  EXPECT_EQ(siphash13(std::string_view("abc")), 0xc03bc3a0042630f2u);
}

TEST(SipHash13, IntegersAreLittleEndian) {
  SipHasher13 a;
  // The lowest byte goes first: 0x34333231 is fed as 31 32 33 34, the text "1234".
  a.write_u32(0x34333231);
  a.write_u8('5');
  SipHasher13 b;
  b.write(std::string_view("12345"));
  EXPECT_EQ(a.finish(), b.finish());
  SipHasher13 c;
  c.write_u64(0x3837363534333231);
  // The expected hash is that of the row 3132333435363738 above, the same eight bytes.
  EXPECT_EQ(c.finish(), 0x3489982430560a87u);
}

}  // namespace
}  // namespace brivel
