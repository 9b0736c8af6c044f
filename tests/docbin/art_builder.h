#pragma once
// Office Art records and pictures built by hand for the tests.

#include "doc_builder.h"

#include <string>

namespace brivel::docbin::test {

/// A record: instance, type and body (its length as the body's).
inline Bytes rec(uint16_t instance, uint16_t type, const Bytes& body, std::optional<uint32_t> len = std::nullopt) {
  Bytes b;
  add16(b, static_cast<uint16_t>(instance << 4));
  add16(b, type);
  add32(b, len.value_or(static_cast<uint32_t>(body.size())));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// A property table of (id, value) simple properties.
inline Bytes fopt(const std::vector<std::pair<uint16_t, uint32_t>>& props, const Bytes& complex = {}) {
  Bytes body;
  for (const auto& [id, op] : props) {
    add16(body, id);
    add32(body, op);
  }
  body.insert(body.end(), complex.begin(), complex.end());
  return rec(static_cast<uint16_t>(props.size()), 0xF00B, body);
}
/// A shape container: FSP (type, id, flags) and the extra records.
inline Bytes sp(uint16_t type, uint32_t id, uint32_t flags, const Bytes& extra = {}) {
  Bytes fsp;
  add32(fsp, id);
  add32(fsp, flags);
  return rec(0xF, 0xF004, join({rec(type, 0xF00A, fsp), extra}));
}
inline Bytes spgr(const Bytes& children) { return rec(0xF, 0xF003, children); }

/// The smallest PNG: the signature and a few bytes after it.
inline Bytes png_bytes(uint8_t tail = 1) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (uint8_t k = 0; k < 8; ++k) b.push_back(static_cast<uint8_t>(tail + k));
  return b;
}
/// A PNG blip record: instance 0x6E0 (one UID) or 0x6E1 (two), the tag byte.
inline Bytes png_blip(const Bytes& png, uint16_t instance = 0x6E0) {
  Bytes body((instance & 1) ? 32 : 16, 0xAA);
  body.push_back(0xFF);
  body.insert(body.end(), png.begin(), png.end());
  return rec(instance, 0xF01E, body);
}
/// An FBSE with `embedded` after a name of `name_len` bytes; size and foDelay as given.
inline Bytes fbse(const Bytes& embedded, uint8_t name_len = 0, uint32_t size = 0, uint32_t fo_delay = 0) {
  Bytes body(36, 0);
  body[0] = 6;
  body[1] = 6;
  put32(body, 20, size);
  put32(body, 28, fo_delay);
  body[33] = name_len;
  body.resize(36 + name_len, 'n');
  body.insert(body.end(), embedded.begin(), embedded.end());
  return rec(6, 0xF007, body);
}

/// A PICF of mapping mode `mode` with `after` behind its header.
inline Bytes picf(int16_t mode, const Bytes& after, int16_t dxa = 1440, int16_t dya = 720, uint16_t mx = 1000,
                  uint16_t my = 1000, uint16_t cb_header = 68) {
  Bytes b(68, 0);
  put16(b, 4, cb_header);
  put16(b, 6, static_cast<uint16_t>(mode));
  put16(b, 28, static_cast<uint16_t>(dxa));
  put16(b, 30, static_cast<uint16_t>(dya));
  put16(b, 32, mx);
  put16(b, 34, my);
  b.insert(b.end(), after.begin(), after.end());
  put32(b, 0, static_cast<uint32_t>(b.size()));
  return b;
}

}  // namespace brivel::docbin::test
