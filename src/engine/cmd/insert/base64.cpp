/*
 * Forwards both directions to the shared codec in base/base64.h, with decoding fixed to its
 * lenient mode.
 */
#include "engine/cmd/insert/base64.h"

#include "base/base64.h"

namespace brivel::engine::cmd::insert {

std::string base64_encode(std::span<const uint8_t> bytes) { return base64::encode(bytes); }

std::optional<std::vector<uint8_t>> base64_decode(std::string_view text) {
  return base64::decode(text, base64::Decode::Lenient);
}

}  // namespace brivel::engine::cmd::insert
