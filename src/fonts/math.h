#pragma once
// Math fonts: finding a face with an OpenType `MATH` table for equation
// layout, and reading that table.

#include "fonts/face.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivel::fonts::math {

/// One part of a glyph assembly.
struct GlyphPart {
  uint32_t glyph = 0;
  float start_connector = 0;
  float end_connector = 0;
  float full_advance = 0;
  bool extender = false;
  friend bool operator==(const GlyphPart&, const GlyphPart&) = default;
};

/// The ways one glyph can grow in one direction.
struct Construction {
  std::vector<std::pair<uint32_t, float>> variants;  ///< (glyph, advance), small to large; at most 256
  std::vector<GlyphPart> parts;                      ///< the assembly; empty when none; at most 64
  friend bool operator==(const Construction&, const Construction&) = default;
};

inline constexpr size_t MAX_VARIANTS = 256;
inline constexpr size_t MAX_PARTS = 64;
inline constexpr size_t CONSTANT_COUNT = 51;

/// A face's `MATH` table, in font units.
struct MathTable {
  float script_percent_scale_down = 0;
  float script_script_percent_scale_down = 0;
  float delimited_sub_formula_min_height = 0;
  float display_operator_min_height = 0;
  /// The 51 MathValueRecord constants in table order, mathLeading (0) to
  /// radicalKernAfterDegree (50).
  std::array<float, CONSTANT_COUNT> constants{};
  float radical_degree_bottom_raise_percent = 0;
  std::unordered_map<uint32_t, float> italics;
  std::unordered_map<uint32_t, float> top_accents;
  float min_connector_overlap = 0;
  std::unordered_map<uint32_t, Construction> vertical;
  std::unordered_map<uint32_t, Construction> horizontal;
  friend bool operator==(const MathTable&, const MathTable&) = default;
};

using SharedMathTable = std::shared_ptr<const MathTable>;

/// The math font cache keeps at most this many requested names.
inline constexpr size_t MAX_MATH_NAMES = 256;

/// A face with a `MATH` table for a family ("Cambria Math" from equation
/// layout), trying the known math families after it; without one, the
/// document font resolution's face for the name and no table. Cached per name.
std::pair<FaceRef, std::optional<SharedMathTable>> resolve_math(std::string_view family);
/// The same with a given database (its own cache).
std::pair<FaceRef, std::optional<SharedMathTable>> resolve_math_in(FontDb& db, std::string_view family);

/// The face's `MATH` table, or nothing when it has no usable one. Cached per face.
std::optional<SharedMathTable> table(const FontFace& face);

/// Parses the bytes of a `MATH` table.
std::optional<MathTable> parse(Bytes bytes);

/// The glyph of every index of a Coverage table at `offset` in `bytes`; -1
/// for an index that no range covers.
std::vector<int64_t> coverage(Bytes bytes, size_t offset);
/// A MathItalicsCorrectionInfo or MathTopAccentAttachment table at `offset`.
std::unordered_map<uint32_t, float> value_map(Bytes bytes, size_t offset);
/// The glyph constructions of MathVariants (`bytes` is the MathVariants
/// table) for a coverage offset, a glyph count and the offset array's start.
std::unordered_map<uint32_t, Construction> constructions(Bytes bytes, size_t coverage_offset, size_t count,
                                                         size_t array_offset);

/// The ink box of a glyph (x_min, y_min, x_max, y_max) in font units with y
/// up, from its outline; nothing for an empty outline.
std::optional<std::array<float, 4>> glyph_bounds(const FontFace& face, uint32_t glyph);

}  // namespace brivel::fonts::math
