#pragma once
// Tag names as integers, so the reader can switch on the names it knows
// instead of comparing texts one after another.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brivel::formats::html {

/// A name of 1 to 7 bytes packed into one integer (its length in the top
/// byte, so no two names share a key); 0 for longer or empty names, which
/// callers compare as text.
constexpr uint64_t tag_key(std::string_view name) {
  if (name.empty() || name.size() > 7) return 0;
  uint64_t key = static_cast<uint64_t>(name.size()) << 56;
  for (size_t i = 0; i < name.size(); ++i) key |= static_cast<uint64_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  return key;
}

}  // namespace brivel::formats::html
