#pragma once
// Test support for equation layout: font databases over the fixture
// fonts, the values fontTools and hb-shape give for them, contexts and
// small equation builders.

#include "doc/math/math.h"
#include "fonts/font_db.h"
#include "fonts/math.h"
#include "layout/math/ctx.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::layout::math::test {

/// The fixture font sets.
enum class Fixture : uint8_t {
  DejaVu,  ///< DejaVu Math TeX Gyre and the CJK fallback face
  Termes,  ///< TeX Gyre Termes Math and the CJK fallback face
  NoMath,  ///< DejaVu Serif only: no MATH table
};

/// A database over the fixture's folders (one per fixture for the process).
fonts::FontDb& db(Fixture fixture);

/// A context over the fixture's math face at the base size, colour black,
/// text font "Aptos".
Ctx context(Fixture fixture, float size = 10.0f);

/// One construction as fontTools reads it.
struct ExpectedConstruction {
  uint32_t glyph = 0;
  std::vector<std::pair<uint32_t, float>> variants;
  std::vector<fonts::math::GlyphPart> parts;
};

/// A glyph's advance and exact ink box (design units, y up).
struct ExpectedGlyph {
  float advance = 0;
  std::optional<std::array<float, 4>> bounds;
};

/// The MATH values of a fixture font (expected/<font>.txt).
struct MathValues {
  float upem = 0;
  std::map<std::string, float> constants;
  float min_connector_overlap = 0;
  std::map<char32_t, std::pair<uint32_t, float>> italics;
  std::map<char32_t, std::pair<uint32_t, float>> accents;
  std::map<char32_t, ExpectedConstruction> vertical;
  std::map<char32_t, ExpectedConstruction> horizontal;
  std::map<uint32_t, ExpectedGlyph> glyphs;
};
const MathValues& values(Fixture fixture);

/// One glyph of hb-shape's output.
struct HbGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  int32_t advance = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
};
/// One line of expected/shaping.txt.
struct ShapeCase {
  std::string font;
  uint8_t level = 0;
  std::u32string chars;
  std::vector<HbGlyph> glyphs;
};
const std::vector<ShapeCase>& shape_cases();

/// UTF-8 of UTF-32.
std::string utf8(std::u32string_view text);

/// A run of math text.
doc::MNode run(std::string text);
/// A node list of one run.
doc::NodeList runs(std::string text);

/// The Glyphs items of a list (hints looked through), in order.
std::vector<const Glyphs*> glyph_items(const std::vector<MItem>& items);

}  // namespace brivel::layout::math::test
