#pragma once
// Little-endian reads at offsets inside one record or file, every one
// bounds-checked through the shared cursor: a field past the end reads as
// nothing, and point lists are checked (count × size, in 64 bits) against
// the bytes that are there before anything is allocated.

#include "metafile/geom.h"

#include "base/bytes.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brivel::metafile::bytes {

class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : m_data(data) {}

  size_t size() const { return m_data.size(); }
  std::span<const uint8_t> data() const { return m_data; }

  template <std::integral T>
  std::optional<T> read(uint64_t at) const {
    if (at > m_data.size()) return std::nullopt;
    ByteReader r(m_data, Endian::Little, static_cast<size_t>(at));
    return r.read<T>();
  }
  std::optional<uint8_t> u8(uint64_t at) const { return read<uint8_t>(at); }
  std::optional<uint16_t> u16(uint64_t at) const { return read<uint16_t>(at); }
  std::optional<int16_t> i16(uint64_t at) const { return read<int16_t>(at); }
  std::optional<uint32_t> u32(uint64_t at) const { return read<uint32_t>(at); }
  std::optional<int32_t> i32(uint64_t at) const { return read<int32_t>(at); }
  std::optional<float> f32(uint64_t at) const {
    const auto bits = u32(at);
    if (!bits) return std::nullopt;
    return std::bit_cast<float>(*bits);
  }

  /// Whether `len` bytes from `at` lie inside the data (64-bit sums).
  bool holds(uint64_t at, uint64_t len) const { return at <= m_data.size() && len <= m_data.size() - at; }
  /// The bytes from `at` for `len`, or nothing when they do not all lie inside.
  std::optional<std::span<const uint8_t>> slice(uint64_t at, uint64_t len) const {
    if (!holds(at, len)) return std::nullopt;
    return m_data.subspan(static_cast<size_t>(at), static_cast<size_t>(len));
  }

  /// `count` points from `at`: pairs of signed 32-bit values (wide) or of
  /// signed 16-bit values; nothing when they do not all fit.
  std::optional<std::vector<Pt>> points(uint64_t at, uint64_t count, bool wide) const {
    const uint64_t size = wide ? 8 : 4;
    if (count > m_data.size() / size || !holds(at, count * size)) return std::nullopt;
    std::vector<Pt> out;
    out.reserve(static_cast<size_t>(count));
    ByteReader r(m_data, Endian::Little, static_cast<size_t>(at));
    for (uint64_t i = 0; i < count; ++i) {
      if (wide) {
        const auto xy = r.fields<int32_t, int32_t>();
        out.push_back({double(std::get<0>(*xy)), double(std::get<1>(*xy))});
      } else {
        const auto xy = r.fields<int16_t, int16_t>();
        out.push_back({double(std::get<0>(*xy)), double(std::get<1>(*xy))});
      }
    }
    return out;
  }

 private:
  std::span<const uint8_t> m_data;
};

}  // namespace brivel::metafile::bytes
