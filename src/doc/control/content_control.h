#pragma once
// ContentControl: the settings of a content control (its kind with the
// kind's own data, lock, placeholder and the rest).
//
// Kept as the JSON it was read from (an object, or an array of its values in
// order) until its own record exists; written back unchanged. Equality
// compares that JSON.

#include "json/content.h"
#include "json/fwd.h"

#include <cstdint>

namespace brivel::doc {

struct ContentControl {
  json::Content raw = json::Content(json::ContentMap{});

  /// True for a control around whole blocks; false for one inside a paragraph.
  bool block() const;

  friend bool operator==(const ContentControl&, const ContentControl&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ContentControl)
