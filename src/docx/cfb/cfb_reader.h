#pragma once
// CfbReader: a compound file (versions 3 and 4) held in memory.
//
// How this works. A compound file is a small FAT file system: the file is
// cut into sectors (512 bytes in version 3, 4096 in version 4) after a
// header; the FAT links each sector to the next of its chain, the DIFAT
// lists the FAT's own sectors, the directory is a chain of 128-byte entries
// whose storages hold their children as a binary tree, and streams shorter
// than the cutoff live in 64-byte mini sectors of the root's mini stream,
// linked by the mini FAT. `open` reads and checks the header, the DIFAT, the
// FAT, the directory (every sibling and child link in range, each entry
// reached once, storages at most MAX_DEPTH deep) and the mini FAT; every
// chain is walked with a bound on its length and a mark on each sector, so a
// cycle or a shared sector is an error, never a loop. Streams are read
// whole, up to a caller's limit.

#include "docx/cfb/cfb_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::cfb {

/// The kinds of directory entries.
enum class EntryType : uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

/// One reachable directory entry.
struct DirEntry {
  /// The name decoded from UTF-16 to UTF-8.
  std::string name;
  /// The name's UTF-16 code units, for comparing as the format does.
  std::u16string units;
  EntryType type = EntryType::Empty;
  uint32_t start = 0;
  uint64_t size = 0;
  /// The index of the storage that holds it (none for the root).
  std::optional<uint32_t> parent;
  /// Its children, for the root and storages.
  std::vector<uint32_t> children;
};

class CfbReader {
 public:
  /// Limits on what a file may declare.
  static constexpr size_t MAX_DIR_ENTRIES = 1u << 20;
  static constexpr size_t MAX_DEPTH = 64;

  /// Reads and checks the structure of the compound file in `bytes`, which
  /// must outlive the reader.
  [[nodiscard]] static std::expected<CfbReader, CfbError> open(std::span<const uint8_t> bytes);

  /// 3 or 4.
  uint16_t version() const { return m_version; }
  /// The reachable directory entries; index 0 is the root.
  const std::vector<DirEntry>& entries() const { return m_entries; }

  /// The entry at `path` ("/EncryptionInfo", "/a/b"; leading and doubled
  /// slashes ignored, names compared as the format does: upper-cased code
  /// units), or nothing.
  std::optional<uint32_t> find(std::string_view path) const;
  /// Whether `path` names a stream.
  bool is_stream(std::string_view path) const;

  /// The stream at `path`, or its first `limit` + 1 bytes when it is
  /// longer than `limit`, so that a caller learns it is too long without
  /// reading it whole.
  [[nodiscard]] std::expected<std::vector<uint8_t>, CfbError> read(std::string_view path, uint64_t limit) const;
  /// The same for an entry found before.
  [[nodiscard]] std::expected<std::vector<uint8_t>, CfbError> read_entry(uint32_t index, uint64_t limit) const;

 private:
  explicit CfbReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
  [[nodiscard]] std::expected<void, CfbError> parse();
  [[nodiscard]] std::expected<std::vector<uint32_t>, CfbError> chain(uint32_t start, std::span<const uint32_t> table,
                                                                     size_t limit, std::string_view what) const;
  [[nodiscard]] std::expected<void, CfbError> read_directory(std::span<const uint8_t> dir);

  std::span<const uint8_t> m_bytes;
  uint16_t m_version = 3;
  size_t m_sector_size = 512;
  /// Whole sectors present after the header.
  size_t m_sector_count = 0;
  uint32_t m_mini_cutoff = 4096;
  std::vector<uint32_t> m_fat;
  std::vector<uint32_t> m_mini_fat;
  /// The root's mini stream, as a chain of regular sectors.
  std::vector<uint32_t> m_mini_chain;
  uint64_t m_mini_size = 0;
  std::vector<DirEntry> m_entries;
};

}  // namespace brivel::docx::cfb
