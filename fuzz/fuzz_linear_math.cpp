// The linear-format reader over any bytes: it must not fail, must keep the
// tree within its depth limit, and what it reads must write and read
// back through the JSON of equations unchanged (as a value: JSON text stops
// at 128 levels, which a tree of 64 levels of nodes exceeds).
#include "doc/math/math_linear.h"
#include "json/codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace brivel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  doc::NodeList tree = doc::math::parse_linear(text);
  // Wrapping chains are cut at MAX_DEPTH; a few constructions still add a
  // level of their own, never more than a couple.
  if (doc::math::depth_of(tree) > doc::math::MAX_DEPTH + 3) __builtin_trap();

  std::string linear = doc::math::to_linear(tree);
  doc::NodeList again = doc::math::parse_linear(linear);
  (void)again;

  auto back = json::from_value<doc::NodeList>(json::to_value(tree));
  if (!back || *back != tree) __builtin_trap();
  return 0;
}
