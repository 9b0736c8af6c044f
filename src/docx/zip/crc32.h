#pragma once
// The CRC-32 of ZIP entries (the reflected polynomial 0xEDB88320, as zlib's
// crc32), computed with carry-less multiplication where the processor has it.

#include <cstdint>
#include <span>

namespace brivel::docx::zip {

/// The CRC-32 of `bytes` continued from `crc` (0 to start), the value
/// zlib's `crc32_z(crc, bytes, size)` gives.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

namespace detail {
/// The same without the folding path, for comparison.
uint32_t crc32_bytewise(std::span<const uint8_t> bytes, uint32_t crc = 0);
}  // namespace detail

}  // namespace brivel::docx::zip
