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
inline constexpr size_t MATH_LEADING = 0;
inline constexpr size_t AXIS_HEIGHT = 1;
inline constexpr size_t ACCENT_BASE_HEIGHT = 2;
inline constexpr size_t FLATTENED_ACCENT_BASE_HEIGHT = 3;
inline constexpr size_t SUBSCRIPT_SHIFT_DOWN = 4;
inline constexpr size_t SUBSCRIPT_TOP_MAX = 5;
inline constexpr size_t SUBSCRIPT_BASELINE_DROP_MIN = 6;
inline constexpr size_t SUPERSCRIPT_SHIFT_UP = 7;
inline constexpr size_t SUPERSCRIPT_SHIFT_UP_CRAMPED = 8;
inline constexpr size_t SUPERSCRIPT_BOTTOM_MIN = 9;
inline constexpr size_t SUPERSCRIPT_BASELINE_DROP_MAX = 10;
inline constexpr size_t SUB_SUPERSCRIPT_GAP_MIN = 11;
inline constexpr size_t SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT = 12;
inline constexpr size_t SPACE_AFTER_SCRIPT = 13;
inline constexpr size_t UPPER_LIMIT_GAP_MIN = 14;
inline constexpr size_t UPPER_LIMIT_BASELINE_RISE_MIN = 15;
inline constexpr size_t LOWER_LIMIT_GAP_MIN = 16;
inline constexpr size_t LOWER_LIMIT_BASELINE_DROP_MIN = 17;
inline constexpr size_t STACK_TOP_SHIFT_UP = 18;
inline constexpr size_t STACK_TOP_DISPLAY_STYLE_SHIFT_UP = 19;
inline constexpr size_t STACK_BOTTOM_SHIFT_DOWN = 20;
inline constexpr size_t STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN = 21;
inline constexpr size_t STACK_GAP_MIN = 22;
inline constexpr size_t STACK_DISPLAY_STYLE_GAP_MIN = 23;
inline constexpr size_t STRETCH_STACK_TOP_SHIFT_UP = 24;
inline constexpr size_t STRETCH_STACK_BOTTOM_SHIFT_DOWN = 25;
inline constexpr size_t STRETCH_STACK_GAP_ABOVE_MIN = 26;
inline constexpr size_t STRETCH_STACK_GAP_BELOW_MIN = 27;
inline constexpr size_t FRACTION_NUMERATOR_SHIFT_UP = 28;
inline constexpr size_t FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP = 29;
inline constexpr size_t FRACTION_DENOMINATOR_SHIFT_DOWN = 30;
inline constexpr size_t FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN = 31;
inline constexpr size_t FRACTION_NUMERATOR_GAP_MIN = 32;
inline constexpr size_t FRACTION_NUM_DISPLAY_STYLE_GAP_MIN = 33;
inline constexpr size_t FRACTION_RULE_THICKNESS = 34;
inline constexpr size_t FRACTION_DENOMINATOR_GAP_MIN = 35;
inline constexpr size_t FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN = 36;
inline constexpr size_t SKEWED_FRACTION_HORIZONTAL_GAP = 37;
inline constexpr size_t SKEWED_FRACTION_VERTICAL_GAP = 38;
inline constexpr size_t OVERBAR_VERTICAL_GAP = 39;
inline constexpr size_t OVERBAR_RULE_THICKNESS = 40;
inline constexpr size_t OVERBAR_EXTRA_ASCENDER = 41;
inline constexpr size_t UNDERBAR_VERTICAL_GAP = 42;
inline constexpr size_t UNDERBAR_RULE_THICKNESS = 43;
inline constexpr size_t UNDERBAR_EXTRA_DESCENDER = 44;
inline constexpr size_t RADICAL_VERTICAL_GAP = 45;
inline constexpr size_t RADICAL_DISPLAY_STYLE_VERTICAL_GAP = 46;
inline constexpr size_t RADICAL_RULE_THICKNESS = 47;
inline constexpr size_t RADICAL_EXTRA_ASCENDER = 48;
inline constexpr size_t RADICAL_KERN_BEFORE_DEGREE = 49;
inline constexpr size_t RADICAL_KERN_AFTER_DEGREE = 50;
}  // namespace constant

/// Which way a construction grows.
enum class Direction : uint8_t { Vertical, Horizontal };

/// An atom of a row with its alignment group.
using RowAtom = std::pair<Bx, uint32_t>;

/// Rows stacked one under the other and their baselines (in the stack
/// box's coordinates, in row order).
struct Stack {
  Bx box;
  std::vector<float> baselines;
};

/// A row box with the x offset it is stacked at.
using StackRow = std::pair<Bx, float>;

/// Whether a display equation's nodes are one equation array with at least
/// one row that carries a number mark.
bool has_numbers(const doc::NodeList& nodes);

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
  /// The box of a fraction, radical, delimited group, group character, bar,
  /// border box or accent node.
  Bx fraction(const doc::mnode::Frac& frac, MathStyle style, size_t depth);
  Bx radical(const doc::mnode::Rad& rad, MathStyle style, size_t depth);
  Bx delimited(const doc::mnode::Delim& delim, MathStyle style, size_t depth);
  Bx group_char(const doc::mnode::GroupChr& group, MathStyle style, size_t depth);
  Bx bar(const doc::mnode::Bar& bar, MathStyle style, size_t depth);
  Bx border_box(const doc::mnode::BorderBox& border, MathStyle style, size_t depth);
  Bx accent(const doc::mnode::Acc& acc, MathStyle style, size_t depth);

  /// Whether a base is one glyph, which drops the script shifts that depend
  /// on its own ascent and descent.
  enum class GlyphBase : uint8_t { No, Yes };
  /// A subscript and a superscript beside a base.
  Bx attach(Bx base, std::optional<Bx> sub, std::optional<Bx> sup, MathStyle style, GlyphBase glyph_base) const;
  /// Whether limits also keep the baseline rise and drop minimums of large
  /// operators.
  enum class BigOperator : uint8_t { No, Yes };
  /// Limits centred over and under a base; `italic` shifts the upper limit
  /// right and the lower one left by half of it.
  Bx limits(Bx base, std::optional<Bx> lower, std::optional<Bx> upper, float italic, MathStyle style,
            BigOperator big_operator) const;
  /// A character shaped like the first glyph item of `model`, or nothing
  /// when the model shows no glyphs.
  std::optional<Bx> op_glyph(const Bx& model, char32_t c, MathStyle style) const;

  /// Fills the caret extents of the slots of the current path that have
  /// none, for a box set at size `em`.
  void fill_extents(Bx& box, float em) const;

  // ---------------------------------------------------------------- arrays, matrices, numbers, breaking

  /// The rows of an equation array aligned at their "&" marks and stacked
  /// on the math axis; the rows are arguments of the node on top of
  /// `indices`.
  Stack eq_rows(std::span<const doc::NodeList> rows, MathStyle style, size_t depth);
  /// Rows stacked `gap` apart (at least `min_distance` from baseline to
  /// baseline), the whole centred on the math axis.
  Stack stack_rows(std::vector<StackRow> rows, MathStyle style, float gap, float min_distance) const;
  /// A matrix: columns as wide as their widest cell, justified per column.
  Bx matrix(const doc::mnode::Matrix& matrix, MathStyle style, size_t depth);
  /// A display equation array with equation numbers at the right margin;
  /// advances `counter` once per numbered row.
  Bx numbered(std::span<const doc::NodeList> rows, float available_width, uint32_t& counter);
  /// The boxes of a display row (at least two) broken into lines no wider
  /// than the available width where possible; `gaps` are the spaces before
  /// the boxes.
  Bx wrapped(std::vector<Bx> boxes, std::span<const float> gaps, MathStyle style, float available_width,
             const doc::MathProps& props);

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

/// Gives the glyph items of `box` that show no text the character `c`: a
/// variant or a construction from parts has no character of its own in the
/// font, and without one the glyphs cannot be copied or searched as text.
void name_glyphs(Bx& box, char32_t c);

}  // namespace brivel::layout::math
