#include "base/allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace brivel {
namespace {

// The advice reaches only whole huge pages inside the buffer: whatever
// the buffer's size and alignment, its bytes and those of its neighbours
// stay as they were, and memory still filling behaves as memory.
TEST(Allocator, HugePageAdviceLeavesEveryByteAlone) {
  struct Case {
    size_t size;
    size_t offset;  // from the start of a larger block, to misalign the buffer
  };
  for (const Case c : {Case{0, 0}, Case{100, 1}, Case{(4u << 20) - 1, 3}, Case{(6u << 20) + 5, 4095},
                       Case{(8u << 20), 0}, Case{(9u << 20) + 17, 2049}}) {
    SCOPED_TRACE(c.size);
    const size_t total = c.size + c.offset + 64;
    std::vector<uint8_t> block(total);
    for (size_t i = 0; i < total; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    advise_huge_pages(block.data() + c.offset, c.size);
    for (size_t i = 0; i < total; ++i)
      if (block[i] != static_cast<uint8_t>(i * 7 + 1)) FAIL() << "byte " << i << " changed";
    // Pages not touched yet are filled after the advice like any others.
    std::vector<uint8_t> fresh;
    fresh.reserve(c.size + 1);
    advise_huge_pages(fresh.data(), fresh.capacity());
    fresh.assign(c.size, 0xAB);
    for (size_t i = 0; i < fresh.size(); i += 4093) ASSERT_EQ(fresh[i], 0xAB);
  }
  advise_huge_pages(nullptr, size_t{64} << 20);
}

}  // namespace
}  // namespace brivel
