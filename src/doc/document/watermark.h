#pragma once
// Watermark: a text drawn on every page in a given font and colour, along
// the page's diagonal or level, optionally semi-transparent. The defaults
// are also what a watermark given only in part takes for the rest.

#include <string>

#include "doc/props/color.h"
#include "json/fwd.h"

namespace brivel::doc {

struct Watermark {
  std::string text = "DRAFT";
  /// Font family of the text.
  std::string font = "Aptos";
  Rgb color{192, 192, 192};
  /// Along the page's diagonal; false: level.
  bool diagonal = true;
  bool semitransparent = true;

  friend bool operator==(const Watermark&, const Watermark&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Watermark)
