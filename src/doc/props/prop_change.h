#pragma once
// PropChange<T>: a tracked formatting change of a property record of type T,
// keeping the record as it was before the change.
//
// Holders keep it as `std::optional<PropChange<T>>`. `old` is boxed: a
// record that holds a PropChange of its own kind is still incomplete where it
// names the field, and the box keeps the earlier state separately owned.
//
// Its debug text comes from its field table (prop_change_json.h).

#include <cstdint>

#include "base/box.h"

namespace brivel::doc {

template <typename T>
struct PropChange {
  /// Index of the change's revision in the document's revision list. Not
  /// checked against the list; it is kept as given.
  uint32_t rev = 0;
  /// The owning record as it was before the change; it may carry a change
  /// of its own, to any depth.
  Box<T> old;

  friend bool operator==(const PropChange&, const PropChange&) = default;
};

}  // namespace brivel::doc
