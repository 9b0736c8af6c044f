#pragma once
// MathProps: the document-wide equation settings (break placement at binary
// operators, the subtraction sign at a break, the indent and alignment of
// continuation lines).
//
// Stand-in until the math model exists: it keeps the JSON it was read from
// and writes it back unchanged. The settings are the members "brkBin",
// "brkBinSub", "wrapIndent" and "wrapRight" of an object (or the first four
// elements of an array).
//
// JSON: an object with each of the four keys at most once, other members
// kept too, or an array of at most four elements; anything else fails.

#include <string>

#include "json/content.h"
#include "json/fwd.h"

namespace brivel::doc {

struct MathProps {
  /// What was read; an empty object for math settings that were not given.
  json::Content raw{json::ContentMap{}};

  friend bool operator==(const MathProps&, const MathProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::MathProps)
