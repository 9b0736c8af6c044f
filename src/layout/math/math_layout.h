#pragma once
// Equation layout: an equation object becomes a `MathLayout`, the glyphs,
// rules and lines to draw, the caret stops, and the box's width, ascent and
// descent that line layout places as one inline box.
//
// How this works. `layout_equation` resolves the math face (always asked
// for as "Cambria Math"; the font database substitutes an installed math
// font), builds a `Ctx` for the one equation and hands the node list to the
// row builder (`Ctx::row`). The row builder dispatches every node to the
// layout of its kind; each kind lays out its argument lists through
// `Ctx::sub`/`Ctx::arg`, which recurse into `Ctx::row` one level deeper and
// join the atoms with inter-atom spacing (`compose`). Runs of text become
// atoms through `Ctx::run_atoms`: operators, delimiters and punctuation
// stand alone so that the spacing table can act between them, ordinary
// characters of one face are shaped together. Every length is a constant of
// the face's MATH table scaled to the script level's size, or without a
// table a fixed fraction of that size.
//
// Coordinates are points with x to the right and y upward from the
// baseline; a box's origin is the left end of its baseline. An item point
// (x, y) of an equation placed at page point (X, B) lands at (X + x, B − y).
//
// Layout never fails: what it cannot use yields fewer items. Nesting deeper
// than MAX_ROW_DEPTH and nodes past MAX_WORK are not laid out, so hostile
// trees cost bounded time and stack.

#include "base/box.h"
#include "doc/math/math.h"
#include "doc/math/math_edit.h"
#include "doc/props/color.h"
#include "fonts/face.h"
#include "fonts/fwd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::doc {
struct ResolvedChar;
}

namespace brivel::layout::math {

using doc::Rgb;
using fonts::FaceRef;

/// Row lists nested deeper than this yield no atoms; a structure met at this
/// depth is an empty box.
inline constexpr size_t MAX_ROW_DEPTH = 64;
/// Nodes laid out in one equation at most; the rest is dropped.
inline constexpr size_t MAX_WORK = 200000;
/// Font sizes are clamped to this range (points) before the script scale.
inline constexpr float MIN_SIZE = 1.0f;
inline constexpr float MAX_SIZE = 1638.0f;
/// Rules and outlines are never thinner than this (points).
inline constexpr float MIN_RULE = 0.4f;
/// Rows of an equation array or a matrix laid out at most; later rows are
/// neither shown nor numbered.
inline constexpr size_t MAX_ARRAY_ROWS = 1000;
/// Alignment columns of an equation array row; boxes after the last mark
/// that still opens a column share the last one.
inline constexpr size_t MAX_ALIGN_COLUMNS = 64;
/// Cells laid out per matrix row (later cells still count as arguments).
inline constexpr size_t MAX_MATRIX_CELLS = 64;
/// Continuation lines of a broken display equation are indented at most
/// this far (points), and never more than half the available width.
inline constexpr float MAX_WRAP_INDENT = 1584.0f;

/// The class of a math atom, which decides the space between neighbours.
enum class Cls : uint8_t { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

/// The style a row is set in.
struct MathStyle {
  bool display = false;
  bool cramped = false;
  /// Letters keep their upright form (function names, equation numbers).
  bool upright = false;
  /// 0 text or display, 1 script, 2 scriptscript.
  uint8_t level = 0;

  /// 1 after level 0, 2 after any other.
  uint8_t next_level() const { return level == 0 ? 1 : 2; }
  MathStyle numerator() const;
  MathStyle denominator() const;
  MathStyle superscript() const;
  MathStyle subscript() const;
  MathStyle cramped_style() const;
  MathStyle degree() const;
  /// The style of a limit of a lim node, above or below its base.
  enum class LimitPlace : uint8_t { Above, Below };
  MathStyle limit(LimitPlace place) const;

  friend bool operator==(const MathStyle&, const MathStyle&) = default;
};

struct MItem;

/// One glyph origin of a glyph item.
struct GlyphPos {
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const GlyphPos&, const GlyphPos&) = default;
};

/// Glyphs of one face at one size.
struct Glyphs {
  std::vector<GlyphPos> glyphs;
  /// The characters these glyphs show (may be empty).
  std::string text;
  FaceRef face;
  float size = 0;
  /// The renderer emboldens or slants: the face lacks the weight or slope.
  bool synthetic_bold = false;
  bool synthetic_italic = false;
  Rgb color;
  friend bool operator==(const Glyphs&, const Glyphs&) = default;
};

/// A filled rectangle; (x, y) is its bottom-left corner.
struct Fill {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  Rgb color;
  friend bool operator==(const Fill&, const Fill&) = default;
};

/// How the renderer draws a line.
enum class StrokeStyle : uint8_t { Solid = 0, Placeholder = 1 };

/// A straight line.
struct Stroke {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float thickness = 0;
  Rgb color;
  StrokeStyle style = StrokeStyle::Solid;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

/// An item drawn only when editing aids are shown.
struct Hint {
  Box<MItem> item;
  friend bool operator==(const Hint&, const Hint&) = default;
};

/// One thing to draw.
struct MItem {
  std::variant<Glyphs, Fill, Stroke, Hint> value;

  MItem(Glyphs v) : value(std::move(v)) {}  // NOLINT: any kind is an item
  MItem(Fill v) : value(v) {}                // NOLINT
  MItem(Stroke v) : value(v) {}              // NOLINT
  MItem(Hint v) : value(std::move(v)) {}     // NOLINT

  /// Moves the item by (dx, dy), through any depth of hints.
  void move_by(float dx, float dy);
  friend bool operator==(const MItem&, const MItem&) = default;
};

/// One caret stop.
struct Slot {
  /// From the top-level node list to the argument list holding the stop.
  std::vector<doc::MathStep> path;
  /// The caret offset in that list (one unit per character, one per structure).
  size_t off = 0;
  float x = 0;
  /// The baseline of the argument.
  float y = 0;
  /// The caret line runs from y − down to y + up; 0 and 0 until filled.
  float up = 0;
  float down = 0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

/// The single glyph a box shows, for scripts, accents and line breaking.
struct SingleGlyph {
  FaceRef glyph_face;
  uint32_t glyph_id = 0;
  /// The glyph's top-accent attachment point.
  float accent_x = 0;
  friend bool operator==(const SingleGlyph&, const SingleGlyph&) = default;
};

/// One laid-out box, owned by value and moved into its parent.
struct Bx {
  std::vector<MItem> items;
  std::vector<Slot> slots;
  /// Caret x offsets of a shaped text, one per character and one at the end;
  /// turned into slots by the text-atom builder.
  std::vector<float> carets;
  std::optional<SingleGlyph> glyph;
  float width = 0;
  float ascent = 0;
  float descent = 0;
  float italic = 0;
  /// A manual line break before this atom, with its alignment number.
  std::optional<uint8_t> brk;
  /// Invisible to class adjustment and spacing (the gap of a space).
  bool spacing_skip = false;
  Cls left = Cls::Ord;
  Cls right = Cls::Ord;

  /// Moves a child into this box at (dx, dy): grows ascent and descent
  /// (ignoring NaN), appends its items and slots moved. Width, classes and
  /// the other fields of this box stay; the child's carets are dropped.
  void put(Bx child, float dx, float dy);
  friend bool operator==(const Bx&, const Bx&) = default;
};

/// One piece of a math run: an atom, or the zero-width atom of an "&".
struct RunPart {
  enum class Tag : uint8_t { Atom, AlignMark };
  Tag tag = Tag::Atom;
  Bx box;
};

/// The layout of one equation.
struct MathLayout {
  std::vector<MItem> items;
  std::vector<Slot> slots;
  float width = 0;
  float ascent = 0;
  float descent = 0;
  friend bool operator==(const MathLayout&, const MathLayout&) = default;
};

/// Display equations stand on a line of their own in display style.
enum class Placement : uint8_t { Inline, Display };

/// Lays out one equation object: its equation, its linear text (read when
/// the equation has no nodes and is not shown linear), the anchor's
/// properties, its placement, the available width (points), the document's
/// math properties and the document-wide equation counter. Never fails.
MathLayout layout_equation(const doc::Math& equation, std::string_view linear, const doc::ResolvedChar& anchor,
                           Placement placement, float available_width, const doc::MathProps& props,
                           uint32_t& equation_counter);
/// The same with a given font database.
MathLayout layout_equation_in(fonts::FontDb& db, const doc::Math& equation, std::string_view linear,
                              const doc::ResolvedChar& anchor, Placement placement, float available_width,
                              const doc::MathProps& props, uint32_t& equation_counter);

// ---------------------------------------------------------------- equation numbers

/// A node list split at its equation-number mark.
struct NumberSplit {
  /// The nodes before the mark.
  doc::NodeList equation;
  /// The nodes after the mark: the number's own text, empty for an
  /// automatic number.
  doc::NodeList number;
  /// The caret offset of the mark in the list.
  size_t mark_offset = 0;
  friend bool operator==(const NumberSplit&, const NumberSplit&) = default;
};

/// Splits a node list at its first equation-number mark: a "#" in a
/// top-level run that is not literal (runs inside structures are not
/// searched). Nothing when the list has no mark.
std::optional<NumberSplit> split_number(const doc::NodeList& nodes);

/// How many rows of an equation object `layout_equation` numbers, which is
/// how far it advances the equation counter: the marked rows among the first
/// MAX_ARRAY_ROWS of a display equation made of exactly one equation array;
/// 0 for every other equation. `linear` is read as `layout_equation` reads
/// it. Page layout sums this over the paragraphs before a paragraph to find
/// the counter that paragraph starts with.
uint32_t numbered_rows(const doc::Math& equation, std::string_view linear, Placement placement);

/// `counter` advanced by `rows`, saturating at the largest 32-bit value.
uint32_t advance_counter(uint32_t counter, uint64_t rows);

// ---------------------------------------------------------------- classes and spacing

/// The class of one character of a math run that is neither literal nor
/// normal text.
Cls classify(char32_t c);

/// The spacing table in mu (1/18 em), indexed 8 × (right class of the left
/// atom) + (left class of the right atom). A negative entry applies, as its
/// absolute value, only at script level 0.
extern const int8_t SPACING[64];

/// The (left, right) classes of every box after binary operators without an
/// operand on one side became ordinary. Boxes with `spacing_skip` keep
/// theirs and are no one's neighbour.
std::vector<std::pair<Cls, Cls>> classes(std::span<const Bx> boxes);
/// The space before every box (points; 0 for most).
std::vector<float> gaps_between(std::span<const Bx> boxes, MathStyle style, float em);
/// Joins boxes with inter-atom spacing; one box comes back unchanged.
Bx compose(std::vector<Bx> boxes, MathStyle style, float em);
/// Joins boxes side by side without spacing.
Bx hcat(std::vector<Bx> boxes);

}  // namespace brivel::layout::math
