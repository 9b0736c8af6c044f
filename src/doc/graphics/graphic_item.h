#pragma once
// The drawing items of chart and diagram graphics (GraphicItem): a preset
// shape in a box, a free path, a piece of text and a picture; the segments
// of a path (PathSeg) and the alignment of a text (TextAlign).
//
// Coordinates are points in the graphic's own box (origin top left, y
// down). A rectangle is {x, y, w, h}.
//
// JSON: an item is {"type": tag, ...every field of its variant}, nothing
// left out (an absent colour or font is null); the tag may stand anywhere
// when read, and an item may also be an array [tag, fields...]. A segment
// is a one-key object ({"move": [x, y]}, {"line": [x, y]},
// {"cubic": [x1, y1, x2, y2, x, y]}) or the string "close". Numbers without
// a JSON form (NaN, infinity) are written as the nearest finite value, so
// what is written always reads back.

#include "base/tagged.h"
#include "doc/object/shape_kind.h"
#include "doc/props/color.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::doc {

namespace seg {

/// Starts a new subpath at the point.
struct Move {
  float x = 0;
  float y = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
/// A straight line from the current point.
struct Line {
  float x = 0;
  float y = 0;
  friend bool operator==(const Line&, const Line&) = default;
};
/// A cubic Bézier curve from the current point through the control points
/// (x1, y1) and (x2, y2) to (x, y).
struct Cubic {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const Cubic&, const Cubic&) = default;
};
/// Closes the subpath with a straight line to its start.
struct Close {
  friend bool operator==(const Close&, const Close&) = default;
};

}  // namespace seg

/// One segment of a path. Numbers compare as numbers (NaN unequal to itself).
struct PathSeg {
  using Move = seg::Move;
  using Line = seg::Line;
  using Cubic = seg::Cubic;
  using Close = seg::Close;

  std::variant<Move, Line, Cubic, Close> value;

  static PathSeg move(float x, float y) { return {Move{x, y}}; }
  static PathSeg line(float x, float y) { return {Line{x, y}}; }
  static PathSeg cubic(float x1, float y1, float x2, float y2, float x, float y) {
    return {Cubic{x1, y1, x2, y2, x, y}};
  }
  static PathSeg close() { return {Close{}}; }

  friend bool operator==(const PathSeg&, const PathSeg&) = default;
};

/// Horizontal placement of a text within its box.
enum class TextAlign : uint8_t { Left, Center, Right };

constexpr std::array<std::string_view, 3> TEXT_ALIGN_NAMES = {"left", "center", "right"};

/// A box: x and y of the top-left corner, width, height.
using ItemRect = std::array<float, 4>;

namespace item {

/// A preset shape filling a box.
struct Shape {
  ItemRect rect = {0, 0, 0, 0};
  ShapeKind kind = ShapeKind::Rectangle;
  /// Absent: not filled.
  std::optional<Rgb> fill;
  /// Absent: no outline.
  std::optional<Rgb> stroke;
  float stroke_width = 0;
  friend bool operator==(const Shape&, const Shape&) = default;
};

/// A free path.
struct Path {
  std::vector<PathSeg> segs;
  std::optional<Rgb> fill;
  std::optional<Rgb> stroke;
  float stroke_width = 0;
  friend bool operator==(const Path&, const Path&) = default;
};

/// One piece of text in a box.
struct Text {
  ItemRect rect = {0, 0, 0, 0};
  std::string text;
  /// Font size, points.
  float size = 0;
  Rgb color{0, 0, 0};
  bool bold = false;
  TextAlign align = TextAlign::Center;
  /// Absent: the drawing's default family (an empty name is not absent).
  std::optional<std::string> font;
  friend bool operator==(const Text&, const Text&) = default;
};

/// A picture of the document's picture store drawn into a box.
struct Image {
  ItemRect rect = {0, 0, 0, 0};
  /// Name in the picture store.
  std::string media;
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace item

struct GraphicItem : TaggedVariant<GraphicItem> {
  using Shape = item::Shape;
  using Path = item::Path;
  using Text = item::Text;
  using Image = item::Image;
  /// The variants in tag order: "shape", "path", "text", "image".
  using Kind = std::variant<Shape, Path, Text, Image>;

  Kind value;

  GraphicItem();
  // Out of line: the variant's members are large enough that inline copies
  // in every user bloat the code (and trip false warnings in g++ 12).
  GraphicItem(const GraphicItem&);
  GraphicItem(GraphicItem&&) noexcept;
  GraphicItem& operator=(const GraphicItem&);
  GraphicItem& operator=(GraphicItem&&) noexcept;
  ~GraphicItem();
  template <typename K>
  requires std::is_constructible_v<Kind, K&&> &&
      (!std::is_same_v<std::remove_cvref_t<K>, GraphicItem>)GraphicItem(K&& kind)
      : value(std::forward<K>(kind)) {}  // NOLINT: any variant converts

  /// Same variant and equal fields.
  friend bool operator==(const GraphicItem&, const GraphicItem&) = default;
};

constexpr std::array<std::string_view, 4> GRAPHIC_ITEM_TYPES = {"shape", "path", "text", "image"};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::PathSeg)
BRIVEL_JSON_DECLARE(brivel::doc::TextAlign)
BRIVEL_JSON_DECLARE(brivel::doc::GraphicItem)
