#include "docx/zip/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brivel::docx::zip {

namespace {

// Inflated parts run to megabytes, and zlib's table-driven CRC costs some
// four instructions a byte; folding sixty-four bytes at a time with
// carry-less multiplication costs a small fraction of that. Below this
// length the set-up and the final reduction are not worth it.
constexpr size_t MIN_FOLDED = 64;

uint32_t crc32_zlib(std::span<const uint8_t> bytes, uint32_t crc) {
  uLong value = crc;
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  // crc32_z takes a z_size_t, but stay within what any build of it accepts.
  while (left > 0) {
    const size_t piece = std::min<size_t>(left, UINT_MAX);
    value = crc32_z(value, at, piece);
    at += piece;
    left -= piece;
  }
  return static_cast<uint32_t>(value);
}

#if defined(__x86_64__)

// `acc` folded 128 bits ahead onto `next`.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline __m128i fold_into(__m128i acc, __m128i next, __m128i k) {
  const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Folds `len` bytes (a multiple of 16, at least 64) into the register
// state `crc` (the CRC inverted, as the polynomial division keeps it) and
// reduces to 32 bits. The constants are x^(k) mod P for the folding
// distances (512 and 128 bits, then 64 and 32 for the reduction), and the
// Barrett constants of P, all in the bit-reflected domain.
[[gnu::target("pclmul,sse4.1")]] uint32_t fold(const uint8_t* buf, size_t len, uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };

  __m128i x1 = load(buf + 0x00);
  __m128i x2 = load(buf + 0x10);
  __m128i x3 = load(buf + 0x20);
  __m128i x4 = load(buf + 0x30);
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
  buf += 64;
  len -= 64;

  // Four lanes of 128 bits, each folded 512 bits ahead.
  while (len >= 64) {
    const __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
    const __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
    const __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
    const __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
    x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
    x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
    x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
    x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), load(buf + 0x00));
    x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), load(buf + 0x10));
    x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), load(buf + 0x20));
    x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), load(buf + 0x30));
    buf += 64;
    len -= 64;
  }

  // The four lanes into one, then the remaining blocks of 16 into it.
  x1 = fold_into(x1, x2, k3k4);
  x1 = fold_into(x1, x3, k3k4);
  x1 = fold_into(x1, x4, k3k4);
  while (len >= 16) {
    x1 = fold_into(x1, load(buf), k3k4);
    buf += 16;
    len -= 16;
  }

  // 128 bits to 64, to 32, then the Barrett reduction.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, mask32);
  x1 = _mm_clmulepi64_si128(x1, k5k0, 0x00);
  x1 = _mm_xor_si128(x1, x2);

  x2 = _mm_and_si128(x1, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
  x2 = _mm_and_si128(x2, mask32);
  x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool can_fold() {
  static const bool CAN = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return CAN;
}

#endif

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
#if defined(__x86_64__)
  if (bytes.size() >= MIN_FOLDED && can_fold()) {
    const size_t folded = bytes.size() & ~size_t{15};
    crc = ~fold(bytes.data(), folded, ~crc);
    bytes = bytes.subspan(folded);
    if (bytes.empty()) return crc;
  }
#endif
  return crc32_zlib(bytes, crc);
}

uint32_t detail::crc32_bytewise(std::span<const uint8_t> bytes, uint32_t crc) { return crc32_zlib(bytes, crc); }

}  // namespace brivel::docx::zip
