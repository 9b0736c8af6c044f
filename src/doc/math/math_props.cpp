#include "doc/math/math_props.h"

#include <array>
#include <string_view>

#include "doc/json/raw_record.h"
#include "json/codec.h"

namespace {

constexpr std::array<std::string_view, 4> MATH_PROPS_KEYS = {"brkBin", "brkBinSub", "wrapIndent", "wrapRight"};

}  // namespace

void brivel::json::Codec<brivel::doc::MathProps>::write(Writer& w, const doc::MathProps& v) { write_content(w, v.raw); }

brivel::json::Value brivel::json::Codec<brivel::doc::MathProps>::to_value(const doc::MathProps& v) {
  return content_to_value(v.raw);
}

// Checks the outer shape only, so that what is kept is what the math model
// will read: an object naming each setting at most once, or an array of at
// most the four settings.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::MathProps>::read(De& de, doc::MathProps& out) {
  auto raw = doc::raw::read_kept_parts(de, "struct MathProps", MATH_PROPS_KEYS);
  if (!raw) return std::unexpected(std::move(raw).error());
  out.raw = std::move(*raw);
  return {};
}
