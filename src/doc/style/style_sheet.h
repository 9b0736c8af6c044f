#pragma once
// StyleSheet and Numbering: the style definitions and list definitions of
// a document.
//
// Held as the JSON they were read from until the style and numbering model
// is built, so a document keeps every definition it was given and writes it
// back unchanged. A new document starts from the forms below.

#include "json/content.h"
#include "json/fwd.h"

namespace brivel::doc {

struct StyleSheet {
  json::Content raw;

  /// The style sheet a new document starts with.
  static StyleSheet builtin();

  friend bool operator==(const StyleSheet&, const StyleSheet&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::StyleSheet)
