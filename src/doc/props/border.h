#pragma once
// Border lines: one line (Border) and the six lines of a paragraph, table,
// cell or page (Borders). Plain values; they enforce no range of their own.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/props/color.h"

namespace brivel::doc {

/// Line styles; None draws nothing and is the default.
enum class BorderStyle : uint8_t { None, Single, Double, Dotted, Dashed, Thick, Triple, DotDash, Wave };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 9> BORDER_STYLE_NAMES = {
    "none", "single", "double", "dotted", "dashed", "thick", "triple", "dotDash", "wave",
};

/// Maps a WordprocessingML border value (exact, case included, no trimming);
/// every value without a style of its own, the empty text included, is Single.
BorderStyle border_style_from_ooxml(std::string_view value);

/// One border line. Equality compares width and space as floats (0 equals
/// -0, a NaN equals nothing).
struct Border {
  BorderStyle style = BorderStyle::None;
  /// Thickness of the line, points.
  float width = 0;
  /// Unset: the automatic colour.
  std::optional<Rgb> color{};
  /// Distance between the line and what it borders, points.
  float space = 0;

  friend bool operator==(const Border&, const Border&) = default;
};

/// The six optional sides of a border set; an unset side draws nothing.
struct Borders {
  std::optional<Border> top{};
  std::optional<Border> left{};
  std::optional<Border> bottom{};
  std::optional<Border> right{};
  /// Between paragraphs of one border group, or the inside horizontal lines
  /// of a table.
  std::optional<Border> between{};
  /// The inside vertical lines of a table.
  std::optional<Border> inside_v{};

  /// True when some side is set, has a style other than None and a width
  /// above 0; colour and space play no part.
  bool any_visible() const;

  friend bool operator==(const Borders&, const Borders&) = default;
};

void append_debug(std::string& out, BorderStyle value);
void append_debug(std::string& out, const Border& border);
void append_debug(std::string& out, const Borders& borders);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::BorderStyle)
BRIVEL_JSON_DECLARE(brivel::doc::Border)
BRIVEL_JSON_DECLARE(brivel::doc::Borders)
