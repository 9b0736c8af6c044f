#pragma once
// ShapeExtra: what a drawn shape carries besides its outline: its id for
// gluing connectors, the warp of a WordArt shape, the glued ends of a
// connector (ConnEnd) and its arrowheads.
//
// JSON: an object with only what is set ("id" when not 0, "warp", "start",
// "end" when present, "arrowStart", "arrowEnd" when true); {} when empty,
// and a shape leaves "extra" out then. Also read from the array
// [id, warp, start, end, arrowStart, arrowEnd], trailing values optional.
// A ConnEnd is {"id", "site"}, both required (or [id, site]).

#include "doc/graphics/text_warp.h"
#include "json/fwd.h"

#include <cstdint>
#include <optional>

namespace brivel::doc {

/// One glued end: the target shape's id and the index of one of its
/// connection sites.
struct ConnEnd {
  uint32_t id = 0;
  uint32_t site = 0;
  friend bool operator==(const ConnEnd&, const ConnEnd&) = default;
};

struct ShapeExtra {
  /// The id connectors glue to; 0: none.
  uint32_t id = 0;
  std::optional<TextWarp> warp;
  std::optional<ConnEnd> start;
  std::optional<ConnEnd> end;
  bool arrow_start = false;
  bool arrow_end = false;

  /// No id, warp, ends or arrowheads.
  bool is_empty() const;

  friend bool operator==(const ShapeExtra&, const ShapeExtra&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ConnEnd)
BRIVEL_JSON_DECLARE(brivel::doc::ShapeExtra)
