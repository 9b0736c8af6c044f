#pragma once
// TextEffects: the WordArt text effects of a run (fill, outline, shadow,
// glow, reflection).
//
// Stand-in until the graphics model exists: it keeps the JSON it was read
// from. The parts are the members "fill", "outline", "shadow", "glow" and
// "reflection" of an object (or the first five elements of an array); a
// missing or null member is an unset part.
//
// JSON: an object or an array of at most five elements; a part named twice
// fails. What was read is kept as it stands, other members included, and
// written back unchanged.

#include <string>

#include "json/content.h"
#include "json/fwd.h"

namespace brivel::doc {

struct TextEffects {
  json::Content raw;

  /// The record with no part set.
  static TextEffects empty();

  /// Each part that `other` sets replaces the same part here; parts that
  /// `other` leaves unset stay as they were.
  void overlay(const TextEffects& other);

  friend bool operator==(const TextEffects&, const TextEffects&) = default;
};

void append_debug(std::string& out, const TextEffects& effects);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TextEffects)
