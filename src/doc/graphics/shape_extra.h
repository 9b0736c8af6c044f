#pragma once
// ShapeExtra: a shape's extra record (shape id, WordArt text warp,
// connector ends and arrowheads).
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct ShapeExtra {
  json::Content raw = json::Content(json::ContentMap{});

  /// The shape id that connectors glue to; 0 is none.
  uint32_t id() const;
  /// Sets the shape id in the kept JSON (0 removes it).
  void set_id(uint32_t id);
  /// True with no id, warp, connector ends or arrowheads.
  bool is_empty() const;

  friend bool operator==(const ShapeExtra&, const ShapeExtra&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ShapeExtra)
