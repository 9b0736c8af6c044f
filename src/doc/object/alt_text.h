#pragma once
// brivel::doc::para::AltText: the alternative text of a drawing object, and para::cap_alt, the length limit of descriptions and titles.
//
// The JSON form (keys "text", "title", "decorative", each written only when
// not empty / true; also read from a positional array) belongs to the record
// codec and is not here yet.

#include "json/fwd.h"
#include <cstddef>
#include <string>
#include <string_view>

namespace brivel::doc::para {

struct AltText {
  std::string text;         // the description; empty: none
  std::string title;        // a short title; empty: none
  bool decorative = false;  // carries no information of its own

  /// Both strings empty and not decorative (the Float writer then leaves "alt" out).
  bool is_empty() const { return text.empty() && title.empty() && !decorative; }

  /// Byte-for-byte equality of the strings, and equal flags.
  friend bool operator==(const AltText&, const AltText&) = default;
};

/// The most characters (Unicode scalar values) a description or title keeps.
inline constexpr size_t ALT_TEXT_MAX_CHARS = 10000;

/// The first ALT_TEXT_MAX_CHARS characters of `text`, cut between characters;
/// a shorter text comes back unchanged.
std::string cap_alt(std::string_view text);

}  // namespace brivel::doc::para

BRIVEL_JSON_DECLARE(brivel::doc::para::AltText)
