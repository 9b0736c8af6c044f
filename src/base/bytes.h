#pragma once
// ByteReader: the one bounded cursor that binary readers read bytes through.
//
// A reader over untrusted bytes checks every offset, count and size before it
// relies on them. This cursor makes that the only way to read: every read
// says whether the bytes were there (an empty optional when they were not),
// and a read that fails leaves the position where it was and marks the
// cursor failed for good, so a record that came up short can be rejected
// once at its end with `ok()` instead of after every field.
//
//   ByteReader c(bytes, Endian::Little, offset);
//   const auto header = c.fields<uint32_t, uint16_t, uint16_t>();
//   if (!header) return error("the header is cut short");
//   const auto [signature, count, flags] = *header;
//
// The cursor never owns the bytes; they must outlive it.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace brivel {

/// The byte order of the multi-byte numbers a reader reads.
enum class Endian : uint8_t { Little, Big };

class ByteReader {
 public:
  /// A cursor at `pos` in `bytes` (a position past the end is allowed: every
  /// read from it fails).
  constexpr ByteReader(std::span<const uint8_t> bytes, Endian endian, size_t pos = 0)
      : m_bytes(bytes), m_pos(pos), m_endian(endian) {}

  constexpr size_t pos() const { return m_pos; }
  constexpr size_t size() const { return m_bytes.size(); }
  /// The bytes left after the position (0 when it is past the end).
  constexpr size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
  /// Whether `n` more bytes can be read.
  constexpr bool has(size_t n) const { return remaining() >= n; }
  /// False once any read or skip has failed; it stays false.
  constexpr bool ok() const { return !m_failed; }

  /// The next number of type T (any integer of 1, 2, 4 or 8 bytes) in the
  /// reader's byte order. Nothing, with the position kept and the cursor
  /// failed, when fewer than sizeof(T) bytes are left or it failed before.
  template <std::integral T>
  [[nodiscard]] constexpr std::optional<T> read() {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    if (!claim(sizeof(T))) return std::nullopt;
    const T value = decode<T>(m_pos);
    m_pos += sizeof(T);
    return value;
  }
  [[nodiscard]] constexpr std::optional<uint8_t> u8() { return read<uint8_t>(); }
  [[nodiscard]] constexpr std::optional<uint16_t> u16() { return read<uint16_t>(); }
  [[nodiscard]] constexpr std::optional<uint32_t> u32() { return read<uint32_t>(); }
  [[nodiscard]] constexpr std::optional<uint64_t> u64() { return read<uint64_t>(); }
  [[nodiscard]] constexpr std::optional<int16_t> i16() { return read<int16_t>(); }
  [[nodiscard]] constexpr std::optional<int32_t> i32() { return read<int32_t>(); }

  /// A fixed record: the next numbers of the given types, all or nothing
  /// (nothing consumed and the cursor failed when the record does not fit).
  template <std::integral... T>
  [[nodiscard]] constexpr std::optional<std::tuple<T...>> fields() {
    if (!claim((sizeof(T) + ... + 0))) return std::nullopt;
    size_t at = m_pos;
    // Braced initialisation evaluates the elements left to right.
    std::tuple<T...> out{next<T>(at)...};
    m_pos = at;
    return out;
  }

  /// The next `n` bytes, or nothing (position kept, cursor failed).
  [[nodiscard]] constexpr std::optional<std::span<const uint8_t>> take(size_t n) {
    if (!claim(n)) return std::nullopt;
    const auto out = m_bytes.subspan(m_pos, n);
    m_pos += n;
    return out;
  }

  /// Steps over `n` bytes; false (position kept, cursor failed) when fewer are left.
  [[nodiscard]] constexpr bool skip(size_t n) {
    if (!claim(n)) return false;
    m_pos += n;
    return true;
  }

 private:
  // Whether `n` bytes can be read; marks the cursor failed when not.
  constexpr bool claim(size_t n) {
    if (!m_failed && has(n)) return true;
    m_failed = true;
    return false;
  }

  template <class T>
  constexpr T decode(size_t at) const {
    static_assert(!std::is_same_v<T, bool>, "a byte is not a bool: read a u8 and test it");
    using U = std::make_unsigned_t<T>;
    U value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      const size_t shift = m_endian == Endian::Little ? 8 * i : 8 * (sizeof(T) - 1 - i);
      value = static_cast<U>(value | static_cast<U>(static_cast<U>(m_bytes[at + i]) << shift));
    }
    return static_cast<T>(value);
  }

  template <class T>
  constexpr T next(size_t& at) const {
    const T value = decode<T>(at);
    at += sizeof(T);
    return value;
  }

  std::span<const uint8_t> m_bytes;
  size_t m_pos;
  Endian m_endian;
  bool m_failed = false;
};

}  // namespace brivel
