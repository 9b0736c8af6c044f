/*
 * Runs each sample of leading bytes through all three detectors, so a row checks the one that
 * should match as well as those that should not.
 */
#include "base/signatures.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace brivel::signatures {
namespace {

// A literal turned into a view ends at its first zero byte; the sample that contains one is
// written as a byte list instead.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Signatures, TellTheKindByTheFirstBytesOnly) {
  // The rows cut short stop one byte before the full signature, such as seven bytes of the
  // compound file's eight.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool compound;
    bool zip;
    bool rtf;
  } cases[] = {
      {"empty", {}, false, false, false},
      {"compound file", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00}, true, false, false},
      {"compound file cut short", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, false, false, false},
      {"ZIP local header", bytes("PK\x03\x04rest"), false, true, false},
      {"ZIP end record only", bytes("PK\x05\x06"), false, false, false},
      {"RTF", bytes("{\\rtf1\\ansi"), false, false, true},
      {"RTF in capitals", bytes("{\\RTF1"), false, false, false},
      {"RTF cut short", bytes("{\\rt"), false, false, false},
      {"text", bytes("hello"), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_compound_file(c.bytes), c.compound) << c.what;
    EXPECT_EQ(is_zip_package(c.bytes), c.zip) << c.what;
    EXPECT_EQ(is_rtf(c.bytes), c.rtf) << c.what;
  }
}

}  // namespace
}  // namespace brivel::signatures
