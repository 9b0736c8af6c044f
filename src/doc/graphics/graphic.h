#pragma once
// Graphic: the drawing of a chart or a diagram (its kind, items, own width
// and height, and its SmartArt or chart data). Objects hold it shared.
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct Graphic {
  json::Content raw = json::Content(json::ContentMap{});

  friend bool operator==(const Graphic&, const Graphic&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Graphic)
