#pragma once
// ShapeEffects: a shape's shadow, glow and soft edge, each optional.
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct ShapeEffects {
  json::Content raw = json::Content(json::ContentMap{});

  /// True when none of shadow, glow and soft edge is set.
  bool is_empty() const;

  friend bool operator==(const ShapeEffects&, const ShapeEffects&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ShapeEffects)
