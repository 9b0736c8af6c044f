#pragma once
// The tokenizer's common events, inline: the loops that read a whole part
// (the tokenizer's own `next` and the tree builder's) take a tag or a text
// without a call. Include it only where `next_common` is called.

#include "docx/xml/pull.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brivel::docx::xml {

namespace tokens {

// Character classes by table: the tokenizer asks these of nearly every
// byte of a tag.
enum : uint8_t { SPACE = 1, ENDS_NAME = 2, ENDS_ATTR_NAME = 4, GT = 8 };
constexpr std::array<uint8_t, 256> CLASSES = [] {
  std::array<uint8_t, 256> t{};
  for (const unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = SPACE | ENDS_NAME | ENDS_ATTR_NAME;
  t['/'] = ENDS_NAME;
  t['>'] = ENDS_NAME | GT;
  t['='] = ENDS_NAME | ENDS_ATTR_NAME;
  return t;
}();

constexpr bool has_class(char c, uint8_t cls) { return (CLASSES[static_cast<unsigned char>(c)] & cls) != 0; }

constexpr bool is_space(char c) { return has_class(c, SPACE); }

// Where an unquoted name ends inside a tag.
constexpr bool ends_name(char c) { return has_class(c, ENDS_NAME); }

// Eight bytes at a time: the bits of `word` (read little-endian) set at the
// high bit of each byte equal to `c`. Bits above the first match may be
// set wrongly (a borrow runs on), so only the lowest set bit is to be used.
constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGHS = 0x8080808080808080ULL;
constexpr uint64_t bytes_equal(uint64_t word, char c) {
  const uint64_t x = word ^ (ONES * static_cast<uint8_t>(c));
  return (x - ONES) & ~x & HIGHS;
}

#if defined(__SSE2__)
// Sixteen bytes at a time: the bits of the bytes at `p` equal to any of `cs`.
template <typename... Chars>
inline unsigned bytes_equal16(const char* p, Chars... cs) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(cs)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first '>' or quote in [p, limit), or `limit`: what ends the walk
// through a tag's attributes. Tags are mostly names and values, so the
// bytes are taken many at a time.
inline const char* find_tag_stop(const char* p, const char* const limit) {
#if defined(__SSE2__)
  for (; limit - p >= 16; p += 16)
    if (const unsigned hits = bytes_equal16(p, '>', '"', '\'')) return p + std::countr_zero(hits);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; limit - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t hits = bytes_equal(word, '>') | bytes_equal(word, '"') | bytes_equal(word, '\'');
      if (hits) return p + (std::countr_zero(hits) >> 3);
    }
  }
  while (p < limit && *p != '>' && *p != '"' && *p != '\'') ++p;
  return p;
}

// The first `c` in [p, limit), or `limit`: the end of a quoted value,
// mostly a few bytes away, where a call to memchr costs more than the search.
inline const char* find_byte(const char* p, const char* const limit, char c) {
#if defined(__SSE2__)
  for (; limit - p >= 16; p += 16)
    if (const unsigned hits = bytes_equal16(p, c)) return p + std::countr_zero(hits);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; limit - p >= 8; p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (const uint64_t hits = bytes_equal(word, c)) return p + (std::countr_zero(hits) >> 3);
    }
  }
  while (p < limit && *p != c) ++p;
  return p;
}

// Where the name starting at `p` ends (`limit` if it runs to the end).
inline const char* find_name_end(const char* p, const char* const limit) {
#if defined(__SSE2__)
  // Any byte up to a space may end it; the table tells which do.
  const __m128i space = _mm_set1_epi8(' ');
  while (limit - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(low)) | bytes_equal16(p, '/', '>', '=');
    if (!hits) {
      p += 16;
      continue;
    }
    p += std::countr_zero(hits);
    if (ends_name(*p)) return p;
    ++p;
  }
#endif
  while (p < limit && !ends_name(*p)) ++p;
  return p;
}

}  // namespace tokens

[[gnu::always_inline]] inline bool PullParser::next_common(Event& ev) {
  using namespace tokens;
  const size_t size = m_in.size();
  const size_t pos = m_pos;
  if (pos >= size) return false;
  const char* const data = m_in.data();
  const char c = data[pos];
  if (c == '&') return false;
  if (c != '<') {
    // Character data up to the next markup or reference. The next "<" is
    // remembered: text with many references would otherwise search to the
    // same "<" once per reference.
    const char* begin = data + pos;
    if (m_next_lt <= pos) {
      const void* lt = std::memchr(begin, '<', size - pos);
      m_next_lt = lt ? static_cast<size_t>(static_cast<const char*>(lt) - data) : size;
    }
    const size_t until = m_next_lt - pos;
    const void* amp = std::memchr(begin, '&', until);
    const size_t len = amp ? static_cast<size_t>(static_cast<const char*>(amp) - begin) : until;
    m_pos = pos + len;
    ev = Event{EventKind::Text, {}, std::string_view(begin, len)};
    return true;
  }
  if (size - pos < 2) return false;
  const char* const limit = data + size;
  const char second = data[pos + 1];
  if (second == '/') {
    // An end tag: its name, then nothing but white space up to '>'.
    if (m_open == 0) return false;
    const char* const name = data + pos + 2;
    const char* p = name;
    while (p < limit && !has_class(*p, SPACE | GT)) ++p;
    const auto name_len = static_cast<size_t>(p - name);
    while (p < limit && is_space(*p)) ++p;
    if (p == limit || *p != '>') return false;
    --m_open;
    m_pos = static_cast<size_t>(p - data) + 1;
    ev = Event{EventKind::End, std::string_view(name, name_len), {}};
    return true;
  }
  if (second == '?' || second == '!') return false;
  // A start or empty-element tag: its name, then its '>' outside quoted
  // values (a quoted value is jumped over whole).
  const char* const name = data + pos + 1;
  const char* p = find_name_end(name, limit);
  if (p == name || p == limit) return false;
  const char* const name_end = p;
  for (;;) {
    p = find_tag_stop(p, limit);
    if (p == limit) return false;
    if (*p == '>') break;
    p = find_byte(p + 1, limit, *p);
    if (p == limit) return false;
    ++p;
  }
  std::string_view attrs(name_end, static_cast<size_t>(p - name_end));
  m_pos = static_cast<size_t>(p - data) + 1;
  const std::string_view tag_name(name, static_cast<size_t>(name_end - name));
  if (!attrs.empty() && attrs.back() == '/') {
    attrs.remove_suffix(1);
    ev = Event{EventKind::Empty, tag_name, attrs};
    return true;
  }
  ++m_open;
  ev = Event{EventKind::Start, tag_name, attrs};
  return true;
}

}  // namespace brivel::docx::xml
