#include "base/base64.h"

#include <array>

namespace brivel::base64 {
namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr uint8_t BAD = 0xFF;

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

std::optional<std::vector<uint8_t>> decode_lenient(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=') continue;
    const uint8_t d = ANY[static_cast<uint8_t>(c)];
    if (d == BAD) return std::nullopt;
    acc = (acc << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace

std::string encode(std::span<const uint8_t> bytes, size_t line) {
  std::string out;
  const size_t chars = (bytes.size() + 2) / 3 * 4;
  out.reserve(chars + (line ? chars / line : 0));
  size_t column = 0;
  const auto put = [&](char c) {
    if (line && column == line) {
      out.push_back('\n');
      column = 0;
    }
    out.push_back(c);
    ++column;
  };
  size_t k = 0;
  for (; k + 3 <= bytes.size(); k += 3) {
    const uint32_t v = (uint32_t{bytes[k]} << 16) | (uint32_t{bytes[k + 1]} << 8) | bytes[k + 2];
    put(ALPHABET[v >> 18]);
    put(ALPHABET[(v >> 12) & 63]);
    put(ALPHABET[(v >> 6) & 63]);
    put(ALPHABET[v & 63]);
  }
  const size_t left = bytes.size() - k;
  if (left) {
    uint32_t v = uint32_t{bytes[k]} << 16;
    if (left == 2) v |= uint32_t{bytes[k + 1]} << 8;
    put(ALPHABET[v >> 18]);
    put(ALPHABET[(v >> 12) & 63]);
    put(left == 2 ? ALPHABET[(v >> 6) & 63] : '=');
    put('=');
  }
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
