#pragma once
// ZipWriter: builds a ZIP archive in memory, entry after entry.
//
// Every entry is dated 1980-01-01 00:00 and written with its sizes and CRC
// in the local header (no data descriptors), so equal input gives equal
// bytes. ZIP64 records are written only when sizes, offsets or the entry
// count need them.

#include "docx/error.h"

#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::zip {

enum class Compression : uint8_t { Stored, Deflated };

class ZipWriter {
 public:
  ZipWriter();

  /// Appends an entry. Deflated entries use the given zlib level (0 to 9).
  /// Fails with DocxError::Zip for a name used before, an empty name, a name
  /// longer than 65,535 bytes, or a compressor failure.
  [[nodiscard]] std::expected<void, DocxError> add(std::string_view name, std::span<const uint8_t> data,
                                                   Compression compression, int level = 6);

  /// Makes room for an archive of about `bytes`, so that adding large
  /// entries does not copy the archive built so far again and again.
  void reserve(size_t bytes) { m_out.reserve(bytes); }

  /// Writes the central directory and the end records; returns the archive.
  [[nodiscard]] std::vector<uint8_t> finish() &&;

 private:
  struct Central {
    std::string name;
    uint16_t method;
    uint16_t flags;
    uint32_t crc32;
    uint64_t compressed_size;
    uint64_t size;
    uint64_t local_offset;
  };

  std::vector<uint8_t> m_out;
  std::vector<Central> m_central;
  std::set<std::string, std::less<>> m_names;
};

}  // namespace brivel::docx::zip
