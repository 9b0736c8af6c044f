#pragma once
// Numbering: the list definitions of a document.
//
// Held as the JSON it was read from until the numbering model is built, so
// a document keeps every definition it was given and writes it back
// unchanged. A new document starts with no lists.

#include "json/content.h"
#include "json/fwd.h"

namespace brivel::doc {

struct Numbering {
  /// {"abstracts": [], "nums": []} when no list is defined.
  json::Content raw;

  Numbering();

  friend bool operator==(const Numbering&, const Numbering&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Numbering)
