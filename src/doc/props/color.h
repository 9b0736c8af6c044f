#pragma once
// Colours of the model: Rgb, the one colour value, and TextColor, the colour
// of text (automatic, or an explicit Rgb).

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brivel::doc {

/// A colour as three bytes: red, green, blue.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  /// Reads six hexadecimal digits ("RRGGBB", either case), after trimming
  /// white space and any number of leading '#'. Anything else is no colour;
  /// the word "auto" is the caller's business.
  static std::optional<Rgb> parse(std::string_view text);
  /// Six upper-case hexadecimal digits, no prefix: (255, 128, 0) is "FF8000".
  std::string hex() const;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// The colour of text: the automatic colour, or an explicit one. Automatic is
/// a setting of its own, not the absence of a colour.
struct TextColor {
  struct Auto {
    friend bool operator==(const Auto&, const Auto&) = default;
  };

  /// Alternatives in declaration order: automatic, explicit.
  std::variant<Auto, Rgb> value;

  static TextColor automatic() { return TextColor{Auto{}}; }
  static TextColor of(Rgb rgb) { return TextColor{rgb}; }
  bool is_auto() const { return std::holds_alternative<Auto>(value); }
  /// The explicit colour, or nothing for the automatic colour.
  std::optional<Rgb> rgb() const;

  friend bool operator==(const TextColor&, const TextColor&) = default;
};

/// JSON names of the TextColor alternatives, in declaration order.
constexpr std::array<std::string_view, 2> TEXT_COLOR_NAMES = {"Auto", "Rgb"};

/// "Rgb(255, 0, 0)".
void append_debug(std::string& out, const Rgb& rgb);
/// "Auto" or "Rgb(Rgb(255, 0, 0))".
void append_debug(std::string& out, const TextColor& color);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Rgb)
BRIVEL_JSON_DECLARE(brivel::doc::TextColor)
