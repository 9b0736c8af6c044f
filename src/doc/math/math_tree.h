#pragma once
// Math: an equation tree (its nodes, the OMML markup it was read from, the
// linear flag and the justification).
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct Math {
  json::Content raw = json::Content(json::ContentMap{});

  /// True when the tree has at least one node.
  bool has_nodes() const;

  friend bool operator==(const Math&, const Math&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Math)
