#include "base/base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace brivel::base64 {
namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t BAD = 0xFF;

// The two characters of every 12-bit value.
constexpr std::array<std::array<char, 2>, 4096> make_pairs() {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (size_t v = 0; v < pairs.size(); ++v) pairs[v] = {ALPHABET[v >> 6], ALPHABET[v & 63]};
  return pairs;
}

constexpr std::array<std::array<char, 2>, 4096> PAIRS = make_pairs();

// Values of the standard alphabet; `url_safe` also gives "-" and "_" theirs.
constexpr std::array<uint8_t, 256> make_values(bool url_safe) {
  std::array<uint8_t, 256> values{};
  for (auto& v : values) v = BAD;
  for (size_t k = 0; k < ALPHABET.size(); ++k) values[static_cast<uint8_t>(ALPHABET[k])] = static_cast<uint8_t>(k);
  if (url_safe) {
    values['-'] = 62;
    values['_'] = 63;
  }
  return values;
}

constexpr std::array<uint8_t, 256> STANDARD = make_values(false);
constexpr std::array<uint8_t, 256> ANY = make_values(true);

std::optional<std::vector<uint8_t>> decode_unpadded(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 2);
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t whole = text.size() / 4 * 4;
  size_t k = 0;
  for (; k < whole; k += 4) {
    const uint8_t a = STANDARD[p[k]], b = STANDARD[p[k + 1]], c = STANDARD[p[k + 2]], d = STANDARD[p[k + 3]];
    if ((a | b | c | d) & 0xC0) return std::nullopt;
    const uint32_t v = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  const size_t left = text.size() - k;
  if (left >= 2) {
    const uint8_t a = STANDARD[p[k]], b = STANDARD[p[k + 1]];
    const uint8_t c = left == 3 ? STANDARD[p[k + 2]] : 0;
    if ((a | b | c) & 0xC0) return std::nullopt;
    const uint32_t v = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6);
    // The bits past the last whole byte must be zero, so that each byte
    // sequence has one spelling.
    if (left == 2 && (v & 0xFFFF)) return std::nullopt;
    if (left == 3 && (v & 0xFF)) return std::nullopt;
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (left == 3) out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

std::optional<std::vector<uint8_t>> decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two "=" and only at the very end; any other "=" fails as a
  // character outside the alphabet.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  return decode_unpadded(text.substr(0, text.size() - pad));
}

// Lenient reading: a table that tells symbols (their values, below 64) from
// the characters skipped (SKIP), "=" (PAD) and everything else (BAD), so
// that one test of the high bits finds the rare case.
constexpr uint8_t SKIP = 0x80;
constexpr uint8_t PAD = 0x81;

constexpr std::array<uint8_t, 256> make_lenient() {
  std::array<uint8_t, 256> values = make_values(true);
  for (char c : {' ', '\t', '\n', '\r'}) values[static_cast<uint8_t>(c)] = SKIP;
  values['='] = PAD;
  return values;
}

constexpr std::array<uint8_t, 256> LENIENT = make_lenient();

// Groups of four symbols give three bytes. "=" ends the group it stands
// in, so text that is two padded pieces put together ("Zg==Zg==") reads
// as the two pieces; a group of a single symbol holds no whole byte and
// shows text cut short, which is refused rather than read as if whole.
std::optional<std::vector<uint8_t>> decode_lenient(std::string_view text) {
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  uint8_t* to = out.data();
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t k = 0;
  uint32_t acc = 0;
  unsigned symbols = 0;  // in the current group
  while (k < n) {
    // The common case: whole groups of symbols, eight characters a step.
    if (symbols == 0) {
      while (k + 8 <= n) {
        const uint32_t a = LENIENT[p[k]], b = LENIENT[p[k + 1]], c = LENIENT[p[k + 2]], d = LENIENT[p[k + 3]];
        const uint32_t e = LENIENT[p[k + 4]], f = LENIENT[p[k + 5]], g = LENIENT[p[k + 6]], h = LENIENT[p[k + 7]];
        if ((a | b | c | d | e | f | g | h) & 0xC0) break;
        const uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        const uint32_t w = (e << 18) | (f << 12) | (g << 6) | h;
        to[0] = static_cast<uint8_t>(v >> 16);
        to[1] = static_cast<uint8_t>(v >> 8);
        to[2] = static_cast<uint8_t>(v);
        to[3] = static_cast<uint8_t>(w >> 16);
        to[4] = static_cast<uint8_t>(w >> 8);
        to[5] = static_cast<uint8_t>(w);
        to += 6;
        k += 8;
      }
      if (k == n) break;
    }
    const uint8_t value = LENIENT[p[k++]];
    if (value < 64) {
      acc = (acc << 6) | value;
      if (++symbols == 4) {
        to[0] = static_cast<uint8_t>(acc >> 16);
        to[1] = static_cast<uint8_t>(acc >> 8);
        to[2] = static_cast<uint8_t>(acc);
        to += 3;
        acc = 0;
        symbols = 0;
      }
      continue;
    }
    if (value == SKIP) continue;
    if (value != PAD) return std::nullopt;
    // "=" ends the group: its whole bytes are kept, the spare bits dropped.
    if (symbols == 1) return std::nullopt;
    if (symbols == 2) *to++ = static_cast<uint8_t>(acc >> 4);
    if (symbols == 3) {
      to[0] = static_cast<uint8_t>(acc >> 10);
      to[1] = static_cast<uint8_t>(acc >> 2);
      to += 2;
    }
    acc = 0;
    symbols = 0;
  }
  // A last group without padding.
  if (symbols == 1) return std::nullopt;
  if (symbols == 2) *to++ = static_cast<uint8_t>(acc >> 4);
  if (symbols == 3) {
    to[0] = static_cast<uint8_t>(acc >> 10);
    to[1] = static_cast<uint8_t>(acc >> 2);
    to += 2;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace

std::string encode(std::span<const uint8_t> bytes, size_t line) {
  const size_t chars = (bytes.size() + 2) / 3 * 4;
  const size_t size = chars + (line && chars ? (chars - 1) / line : 0);
  std::string out;
  // Written in place: filling the string first would cost a pass of its own.
  out.resize_and_overwrite(size, [&](char* to, size_t) {
    size_t column = 0;
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    size_t k = 0;
    // One line needs no column count; twelve bits a table look-up give two
    // characters at once.
    if (!line) {
      if constexpr (std::endian::native == std::endian::little) {
        // Four bytes read at once, the first three used.
        for (; k + 4 <= n; k += 3) {
          uint32_t word;
          std::memcpy(&word, p + k, 4);
          const uint32_t v = __builtin_bswap32(word) >> 8;
          std::memcpy(to, PAIRS[v >> 12].data(), 2);
          std::memcpy(to + 2, PAIRS[v & 0xFFF].data(), 2);
          to += 4;
        }
      }
      for (; k + 3 <= n; k += 3) {
        const uint32_t v = (uint32_t{p[k]} << 16) | (uint32_t{p[k + 1]} << 8) | p[k + 2];
        std::memcpy(to, PAIRS[v >> 12].data(), 2);
        std::memcpy(to + 2, PAIRS[v & 0xFFF].data(), 2);
        to += 4;
      }
    }
    const auto put = [&](char c) {
      if (line && column == line) {
        *to++ = '\n';
        column = 0;
      }
      *to++ = c;
      ++column;
    };
    for (; k + 3 <= n; k += 3) {
      const uint32_t v = (uint32_t{p[k]} << 16) | (uint32_t{p[k + 1]} << 8) | p[k + 2];
      put(ALPHABET[v >> 18]);
      put(ALPHABET[(v >> 12) & 63]);
      put(ALPHABET[(v >> 6) & 63]);
      put(ALPHABET[v & 63]);
    }
    const size_t left = n - k;
    if (left) {
      uint32_t v = uint32_t{p[k]} << 16;
      if (left == 2) v |= uint32_t{p[k + 1]} << 8;
      put(ALPHABET[v >> 18]);
      put(ALPHABET[(v >> 12) & 63]);
      put(left == 2 ? ALPHABET[(v >> 6) & 63] : '=');
      put('=');
    }
    return size;
  });
  return out;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text, Decode how) {
  switch (how) {
    case Decode::Strict: return decode_strict(text);
    case Decode::Unpadded: return decode_unpadded(text);
    case Decode::Lenient: return decode_lenient(text);
  }
  return std::nullopt;
}

}  // namespace brivel::base64
