#pragma once
// Helpers of the DOCX layer's tests: data files, captured log records, and a
// hand-made ZIP builder for archives our writer would never produce.

#include "support/files.h"
#include "support/log_capture.h"

#include <zlib.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::test {

using ::brivel::test::data_path;
using ::brivel::test::LogCapture;

// Whether this build compares ZIP checksums: a fuzzing build takes any.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool CRC_CHECKED = false;
#else
inline constexpr bool CRC_CHECKED = true;
#endif

inline std::vector<uint8_t> read_file(const std::string& path) { return ::brivel::test::read_bytes(path); }

inline std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }
inline std::string text_of(std::span<const uint8_t> b) { return {b.begin(), b.end()}; }

/// Raw deflate of `data` (what a ZIP entry holds).
inline std::vector<uint8_t> raw_deflate(std::span<const uint8_t> data, int level = 6) {
  z_stream zs{};
  deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&zs, data.size()) + 16);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

/// Raw deflate of `count` zero bytes, with its CRC, made without ever
/// compressing or holding that many bytes: one fully flushed block of zeros
/// needs no history, so it can be repeated, and an empty final block ends
/// the stream.
inline std::pair<std::vector<uint8_t>, uint32_t> deflated_zeros(uint64_t count) {
  constexpr size_t PIECE = 1 << 20;
  auto flushed_block = [](size_t n) {
    const std::vector<uint8_t> zeros(n, 0);
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&zs, n) + 64);
    zs.next_in = const_cast<Bytef*>(zeros.data());
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FULL_FLUSH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  const std::vector<uint8_t> zeros_piece(PIECE, 0);
  const uLong piece_crc = crc32_z(0, zeros_piece.data(), PIECE);
  const auto block = flushed_block(PIECE);
  std::vector<uint8_t> out;
  uLong crc = crc32(0, Z_NULL, 0);
  for (uint64_t i = 0; i < count / PIECE; ++i) {
    out.insert(out.end(), block.begin(), block.end());
    crc = crc32_combine(crc, piece_crc, PIECE);
  }
  if (const size_t rest = static_cast<size_t>(count % PIECE)) {
    const auto tail = flushed_block(rest);
    out.insert(out.end(), tail.begin(), tail.end());
    crc = crc32_z(crc, zeros_piece.data(), rest);
  }
  out.push_back(0x03);  // a final fixed-Huffman block holding only its end code
  out.push_back(0x00);
  return {out, static_cast<uint32_t>(crc)};
}

/// Builds a ZIP archive field by field, so tests can make any archive: wrong
/// sizes, flags, methods, CRCs, names.
class RawZip {
 public:
  struct Item {
    std::string name;
    std::vector<uint8_t> data;  // as stored (already compressed for method 8)
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint64_t size = 0;  // declared uncompressed size
    // The name in the local header, when it is to differ from the
    // directory's (a damaged archive).
    std::optional<std::string> local_name;
  };

  /// A stored entry with its true size and CRC.
  RawZip& stored(std::string name, std::string_view content) {
    Item item;
    item.name = std::move(name);
    item.data = bytes_of(content);
    item.size = content.size();
    item.crc = static_cast<uint32_t>(crc32_z(0, item.data.data(), item.data.size()));
    m_items.push_back(std::move(item));
    return *this;
  }
  /// A deflated entry with its true size and CRC.
  RawZip& deflated(std::string name, std::string_view content) {
    Item item;
    item.name = std::move(name);
    const auto plain = bytes_of(content);
    item.data = raw_deflate(plain);
    item.method = 8;
    item.size = content.size();
    item.crc = static_cast<uint32_t>(crc32_z(0, plain.data(), plain.size()));
    m_items.push_back(std::move(item));
    return *this;
  }
  RawZip& add(Item item) {
    m_items.push_back(std::move(item));
    return *this;
  }
  Item& last() { return m_items.back(); }

  std::vector<uint8_t> build() const {
    std::vector<uint8_t> out;
    std::vector<uint64_t> offsets;
    for (const Item& it : m_items) {
      offsets.push_back(out.size());
      put32(out, 0x04034b50);
      put16(out, 20);
      put16(out, it.flags);
      put16(out, it.method);
      put16(out, 0);
      put16(out, 0x21);
      put32(out, it.crc);
      put32(out, static_cast<uint32_t>(it.data.size()));
      put32(out, static_cast<uint32_t>(it.size));
      const std::string& local = it.local_name ? *it.local_name : it.name;
      put16(out, static_cast<uint16_t>(local.size()));
      put16(out, 0);
      out.insert(out.end(), local.begin(), local.end());
      out.insert(out.end(), it.data.begin(), it.data.end());
    }
    const uint64_t cd = out.size();
    for (size_t i = 0; i < m_items.size(); ++i) {
      const Item& it = m_items[i];
      put32(out, 0x02014b50);
      put16(out, 20);
      put16(out, 20);
      put16(out, it.flags);
      put16(out, it.method);
      put16(out, 0);
      put16(out, 0x21);
      put32(out, it.crc);
      put32(out, static_cast<uint32_t>(it.data.size()));
      put32(out, static_cast<uint32_t>(it.size));
      put16(out, static_cast<uint16_t>(it.name.size()));
      put16(out, 0);
      put16(out, 0);
      put16(out, 0);
      put16(out, 0);
      put32(out, 0);
      put32(out, static_cast<uint32_t>(offsets[i]));
      out.insert(out.end(), it.name.begin(), it.name.end());
    }
    const uint64_t cd_size = out.size() - cd;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint16_t>(m_items.size()));
    put16(out, static_cast<uint16_t>(m_items.size()));
    put32(out, static_cast<uint32_t>(cd_size));
    put32(out, static_cast<uint32_t>(cd));
    put16(out, 0);
    return out;
  }

 private:
  static void put16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void put32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<Item> m_items;
};

}  // namespace brivel::docx::test
