#pragma once
// Freeform: a freeform or ink drawing (paths in its own width-and-height
// space, opacity, ink tool and drawing order). Shapes hold it shared.
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct Freeform {
  json::Content raw = json::Content(json::ContentMap{});

  friend bool operator==(const Freeform&, const Freeform&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Freeform)
