#pragma once
// CfbWriter: builds a version-3 compound file (512-byte sectors) in memory.
//
// Storages and streams are added by path; `finish` lays the file out once:
// FAT sectors, DIFAT sectors when the FAT outgrows the header's 109 slots,
// the directory, the mini FAT and the mini stream (streams shorter than
// 4096 bytes), then the other streams, each contiguous. The children of
// each storage form a balanced binary tree ordered as the format orders
// names (length first, then upper-cased code units), all nodes black.

#include "docx/cfb/cfb_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::cfb {

class CfbWriter {
 public:
  CfbWriter();

  /// Creates the storage at `path` ("/a/b") and every missing storage above
  /// it. Fails when a name is empty or longer than 31 UTF-16 units, or a
  /// stream is in the way.
  [[nodiscard]] std::expected<void, CfbError> create_storage(std::string_view path);
  /// Creates the stream at `path` holding `bytes`; its storages must exist.
  /// Fails as create_storage does, and when the name is taken.
  [[nodiscard]] std::expected<void, CfbError> create_stream(std::string_view path, std::span<const uint8_t> bytes);
  /// The same, taking the bytes over without a copy.
  [[nodiscard]] std::expected<void, CfbError> create_stream(std::string_view path, std::vector<uint8_t>&& bytes);

  /// Creates the stream at `path` with `size` zero bytes and returns its
  /// number among the reserved streams (0, 1, …). Its contents are written
  /// into the finished file at the offset `finish` reports, so a large
  /// stream is made once, in place, instead of apart and then copied.
  [[nodiscard]] std::expected<size_t, CfbError> reserve_stream(std::string_view path, size_t size);

  /// The bytes of the whole file. Every stream's bytes lie contiguous in
  /// it; `offsets`, when given, receives the offset of each reserved
  /// stream, by its number. Fails when the file would exceed the format's
  /// sector numbers.
  [[nodiscard]] std::expected<std::vector<uint8_t>, CfbError> finish(std::vector<size_t>* offsets = nullptr) const;

 private:
  static constexpr size_t NOT_RESERVED = SIZE_MAX;
  struct Node {
    std::u16string name;
    bool storage = false;
    std::vector<uint8_t> data;
    std::vector<size_t> children;
    // A reserved stream holds no data here, only its size and number.
    size_t reserved_size = 0;
    size_t reserved = NOT_RESERVED;

    size_t size() const { return reserved == NOT_RESERVED ? data.size() : reserved_size; }
  };
  [[nodiscard]] std::expected<void, CfbError> add_stream(std::string_view path, Node&& stream);
  [[nodiscard]] std::expected<size_t, CfbError> walk(std::string_view path, bool create_missing,
                                                     std::u16string* last);

  std::vector<Node> m_nodes;
  size_t m_reserved = 0;
};

}  // namespace brivel::docx::cfb
