#pragma once
// SipHash-1-3 (one compression round, three finalization rounds) with both
// keys zero: the hash that keys caches whose entries are compared anyway
// (style interning, layout cache fingerprints). Without secret keys it is no
// defence against chosen collisions; callers bound the work a collision
// costs instead. Bytes go in incrementally; the result depends only on the
// byte sequence, not on how it was split into writes. Integers are written
// in little-endian order.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace brivel {

class SipHasher13 {
 public:
  SipHasher13() = default;

  void write(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    m_length += n;
    if (m_tail_len > 0) {
      while (n > 0 && m_tail_len < 8) {
        m_tail |= uint64_t{*p++} << (8 * m_tail_len++);
        --n;
      }
      if (m_tail_len < 8) return;
      block(m_tail);
      m_tail = 0;
      m_tail_len = 0;
    }
    if (n >= 8) {
      // The state stays in registers over a long write.
      State s = m_state;
      for (; n >= 8; n -= 8, p += 8) {
        const uint64_t m = load_le(p);
        s.v3 ^= m;
        s.round();
        s.v0 ^= m;
      }
      m_state = s;
    }
    while (n > 0) {
      m_tail |= uint64_t{*p++} << (8 * m_tail_len++);
      --n;
    }
  }
  void write(std::string_view text) {
    write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  void write_u8(uint8_t v) { write(std::span<const uint8_t>(&v, 1)); }
  void write_u32(uint32_t v) { write_le(v, 4); }
  void write_u64(uint64_t v) { write_le(v, 8); }

  /// The hash of everything written so far (the hasher can go on after).
  uint64_t finish() const {
    State s = m_state;
    const uint64_t last = (uint64_t{m_length & 0xFF} << 56) | m_tail;
    s.v3 ^= last;
    s.round();
    s.v0 ^= last;
    s.v2 ^= 0xFF;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  }

 private:
  struct State {
    // The initialization constants with both keys zero.
    uint64_t v0 = 0x736f6d6570736575ull;
    uint64_t v1 = 0x646f72616e646f6dull;
    uint64_t v2 = 0x6c7967656e657261ull;
    uint64_t v3 = 0x7465646279746573ull;
    void round() {
      v0 += v1;
      v1 = std::rotl(v1, 13);
      v1 ^= v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = std::rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = std::rotl(v1, 17);
      v1 ^= v2;
      v2 = std::rotl(v2, 32);
    }
  };

  static uint64_t load_le(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, p, sizeof v);
    } else {
      for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
  }
  void write_le(uint64_t v, size_t n) {
    uint8_t bytes[8];
    for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(v >> (8 * i));
    write(std::span<const uint8_t>(bytes, n));
  }
  void block(uint64_t m) {
    m_state.v3 ^= m;
    m_state.round();
    m_state.v0 ^= m;
  }

  State m_state;
  uint64_t m_tail = 0;
  size_t m_tail_len = 0;
  uint64_t m_length = 0;
};

/// SipHash-1-3 with zero keys of one byte sequence.
inline uint64_t siphash13(std::span<const uint8_t> bytes) {
  SipHasher13 h;
  h.write(bytes);
  return h.finish();
}
inline uint64_t siphash13(std::string_view text) {
  SipHasher13 h;
  h.write(text);
  return h.finish();
}

/// The hash that recognises a paragraph by its text alone: SipHash-1-3 with
/// zero keys over the UTF-8 bytes and one 0xFF byte after them (a byte no
/// UTF-8 text holds, so the text's end is part of what is hashed).
inline uint64_t text_hash(std::string_view text) {
  SipHasher13 h;
  h.write(text);
  h.write_u8(0xFF);
  return h.finish();
}

}  // namespace brivel
