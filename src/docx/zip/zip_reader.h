#pragma once
// ZipReader: a ZIP archive held in memory.
//
// `open` finds the end record (ZIP64 too), reads the whole central directory
// and checks every offset and size it relies on against the input; the
// accessors then use them freely. Entries are read one at a time with an
// output budget: raw inflate stops one byte past the budget, so a bomb costs
// at most the budget in memory. Sizes and CRCs come from the central
// directory, so entries written with data descriptors read like any other.

#include "docx/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brivel::docx::zip {

/// Compression methods we read.
inline constexpr uint16_t METHOD_STORED = 0;
inline constexpr uint16_t METHOD_DEFLATED = 8;

/// One central-directory record.
struct Entry {
  /// The name decoded to UTF-8 (by the UTF-8 flag, else as code page 437).
  std::string name;
  /// The name's bytes as the directory holds them (a view into the archive).
  std::span<const uint8_t> raw_name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  /// The declared uncompressed size.
  uint64_t size = 0;
  uint64_t local_offset = 0;

  bool encrypted() const { return (flags & 1) != 0; }
  /// Whether the name is to be read as UTF-8 (else as code page 437).
  bool utf8_name() const { return (flags & 0x800) != 0; }
};

/// Where an entry's data lies, once its local header was checked.
struct EntryData {
  std::span<const uint8_t> compressed;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t size = 0;
  /// The name's bytes as the entry's local header holds them; the same as
  /// the directory's in an undamaged archive.
  std::span<const uint8_t> local_name;
};

class ZipReader {
 public:
  /// Reads the directory of the archive in `bytes` (which must outlive the
  /// reader). Fails with DocxError::Zip.
  [[nodiscard]] static std::expected<ZipReader, DocxError> open(std::span<const uint8_t> bytes);

  const std::vector<Entry>& entries() const { return m_entries; }

  /// Checks the entry's local header, encryption and method and finds its
  /// data. Fails with DocxError::Zip.
  [[nodiscard]] std::expected<EntryData, DocxError> locate(size_t index) const;

  /// Decompresses an entry's data, producing at most `max_out` bytes. When
  /// it gives fewer, its size and CRC are checked; when it reaches the
  /// budget, exactly `max_out` bytes come back unchecked, so a caller that
  /// passes its cap + 1 learns that the cap was exceeded. `initial` is the
  /// room the buffer starts with. Fails with DocxError::Zip.
  [[nodiscard]] static std::expected<std::vector<uint8_t>, DocxError> read(const EntryData& data, uint64_t max_out,
                                                                          uint64_t initial);

 private:
  explicit ZipReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  std::span<const uint8_t> m_bytes;
  std::vector<Entry> m_entries;
};

namespace detail {
/// The capacity an inflate buffer of `capacity` grows to when it must hold
/// `needed` bytes: at least double, the declared size when that is more,
/// never past `max_out`, and all of `max_out` at once when more than half of
/// it is needed, so the buffer is copied at most once near the budget.
uint64_t grown_capacity(uint64_t capacity, uint64_t needed, uint64_t declared, uint64_t max_out);
}  // namespace detail

/// `bytes` decoded from code page 437 (the names of entries without the UTF-8 flag).
std::string cp437_to_utf8(std::span<const uint8_t> bytes);

}  // namespace brivel::docx::zip
