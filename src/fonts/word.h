#pragma once
// Document font resolution: a font name as a document writes it (Calibri,
// Times New Roman, B Nazanin), with bold and italic, becomes a loaded face,
// with flags saying whether the face must be emboldened or slanted and
// whether it stands in for the named family. Also the line metrics of a
// face and the private-use characters of the Symbol and Wingdings fonts.

#include "fonts/face.h"
#include "fonts/shape.h"

#include <optional>
#include <string_view>
#include <utility>

namespace brivel::fonts::word {

/// A document font name resolved to a face.
struct Resolved {
  FaceRef face;
  bool synthetic_bold = false;    ///< bold was asked for and the face's weight is below 600
  bool synthetic_italic = false;  ///< italic was asked for and the face is not italic
  bool substituted = false;       ///< the face does not belong to the named family
  friend bool operator==(const Resolved&, const Resolved&) = default;
};

/// The resolution cache holds at most this many names; it is emptied when an
/// insertion finds it full (document font names are outside input).
inline constexpr size_t MAX_RESOLVED_NAMES = 4096;

/// Resolves a document font name with the process-wide database. Never
/// fails; results are cached per (name, bold, italic) until the database's
/// generation changes.
Resolved resolve(std::string_view name, bool bold, bool italic);
/// The same with a given database (its own cache).
Resolved resolve_in(FontDb& db, std::string_view name, bool bold, bool italic);

/// The face's line ascent and descent in font units, both distances from the
/// baseline; cached per face.
std::pair<double, double> line_metrics(const FontFace& face);

/// The Unicode character that a Symbol or Wingdings private-use character
/// stands for, or nothing. Symbol's whole set (F020 to F0FE) is known.
std::optional<char32_t> symbol_font_char(std::string_view font_name, char32_t c);

/// The mapping of `symbol_font_char` for one font as a shaping character
/// mapping (characters without an equivalent stay as they are); null for a
/// font that is neither Symbol nor Wingdings.
CharMapping symbol_font_mapping(std::string_view font_name);

}  // namespace brivel::fonts::word
