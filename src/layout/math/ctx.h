#pragma once
// The state of laying out one equation and the builders that share it:
// glyphs and stretchy constructions, rows and node dispatch, runs of text
// and placeholders. One `Ctx` lives for one call of `layout_equation`.

#include "fonts/math.h"
#include "layout/math/math_layout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::layout::math {

using fonts::math::Construction;
using fonts::math::SharedMathTable;

/// Indices of the MATH constants the builders read (OpenType order).
namespace constant {
inline constexpr size_t AXIS_HEIGHT = 1;
}

/// Which way a construction grows.
enum class Direction : uint8_t { Vertical, Horizontal };

/// An atom of a row with its alignment group.
using RowAtom = std::pair<Bx, uint32_t>;

class Ctx {
 public:
  /// A context for one equation: the database for fallback faces and text
  /// fonts, the math face and its table, the text font, base size and colour.
  Ctx(fonts::FontDb& db, FaceRef face, std::optional<SharedMathTable> math, std::string text_font, float size,
      Rgb color);

  fonts::FontDb& db;
  std::string text_font;
  /// The caret path of the argument list being laid out.
  std::vector<doc::MathStep> path;
  /// The index of the node being laid out at each nesting level.
  std::vector<size_t> indices;
  FaceRef face;
  std::optional<SharedMathTable> math;
  /// Nodes laid out so far.
  size_t work = 0;
  float upem = 1;
  float size = 11;
  Rgb color;

  // ---------------------------------------------------------------- sizes

  /// The script scale of a level: 1, the script or the scriptscript factor.
  float scale(uint8_t level) const;
  /// The base size times the scale of the style's level.
  float level_size(MathStyle style) const;
  /// A MATH constant at the level size, or `fallback` × level size without
  /// a table.
  float k(size_t index, float fallback, MathStyle style) const;

  // ---------------------------------------------------------------- glyphs

  /// The text shaped with `shaping_face`; script alternates at levels 1 and 2.
  Bx glyphs(FaceRef math_face, const std::optional<SharedMathTable>& table, FaceRef shaping_face,
            std::string_view text, float font_size, uint8_t level, Rgb colour, bool synthetic_bold,
            bool synthetic_italic) const;
  /// One glyph given by id.
  Bx glyph_id(FaceRef glyph_face, const std::optional<SharedMathTable>& table, uint32_t glyph, float font_size,
              Rgb colour) const;
  /// A variant or an assembly of at least `target` points, or nothing.
  std::optional<Bx> stretch(const Construction& construction, float min_overlap, float target, float font_size,
                            Direction direction) const;
  /// The glyph's horizontal construction stretched to `target_width`.
  std::optional<Bx> stretch_h(uint32_t glyph, float target_width, float font_size) const;
  /// A delimiter for content of the given ascent and descent.
  enum class Grow : uint8_t { Fixed, Grow };
  enum class Centre : uint8_t { Axis, Content };
  Bx delimiter(char32_t c, float content_ascent, float content_descent, MathStyle style, Grow grow,
               Centre centre) const;

  // ---------------------------------------------------------------- rows

  /// Lays out one argument list as atoms with their alignment groups.
  std::vector<RowAtom> row(const doc::NodeList& nodes, MathStyle style, size_t depth, size_t off);
  /// The box of one non-empty argument list.
  Bx arg(const doc::NodeList& nodes, MathStyle style, size_t depth);
  /// Argument k of the node on top of `indices`: a placeholder when empty.
  Bx sub(size_t k, const doc::NodeList& nodes, MathStyle style, size_t depth);
  /// Argument lists laid out as arguments k0, k0 + 1, ...
  std::vector<Bx> arg_lists(std::span<const doc::NodeList> lists, size_t k0, MathStyle style, size_t depth);
  /// The box of one node.
  Bx node(const doc::MNode& node, MathStyle style, size_t depth);
  /// The operator and operand boxes of an n-ary or function node; empty for
  /// any other node.
  std::vector<Bx> op_atoms(const doc::MNode& node, MathStyle style, size_t depth);
  /// Fills the caret extents of the slots of the current path that have
  /// none, for a box set at size `em`.
  void fill_extents(Bx& box, float em) const;

  // ---------------------------------------------------------------- runs

  /// The atoms of a run; `off` is the caret offset of its first character.
  std::vector<RunPart> run_atoms(const doc::MRun& run, MathStyle style, size_t off,
                                 const std::vector<doc::MathStep>& run_path);
  /// Shaped text with one caret slot per character and one at its end.
  Bx text_atom(FaceRef math_face, const std::optional<SharedMathTable>& table, FaceRef shaping_face,
               std::string_view text, float font_size, uint8_t level, bool synthetic_bold, bool synthetic_italic,
               Rgb colour, const std::vector<doc::MathStep>& run_path, size_t start) const;

  // ---------------------------------------------------------------- placeholders

  /// The outlined square of an empty argument, with one caret stop.
  Bx placeholder(MathStyle style) const;

  /// Every item wrapped in a hint, in the same order.
  static std::vector<MItem> hint(std::vector<MItem> items);
};

}  // namespace brivel::layout::math
