#pragma once
// The drawing kinds of inline objects: pictures (obj::Image), chart and
// diagram drawings (obj::Graphic) and drawn shapes (obj::Shape).
//
// Lengths are points, stored as given: nothing here clamps or checks. The
// drawing itself (Graphic), a picture's kept embedded parts (Embedded) and a
// shape's freeform paths (Freeform) are shared between copies; equality
// compares them by content, never by identity.

#include "base/arc.h"
#include "doc/props/color.h"
#include "doc/graphics/embedded.h"
#include "doc/object/float.h"
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "doc/graphics/shape_effects.h"
#include "doc/graphics/shape_extra.h"
#include "doc/object/shape_kind.h"
#include "doc/object/shape_look.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivel::doc::obj {

/// A picture whose bytes live in the document's picture store.
struct Image {
  /// Name of the picture in the store.
  std::string media;
  /// The box the (cropped) picture is shown in.
  float w = 0;
  float h = 0;
  /// The description; empty: none. Title and decorative flag are in float_.alt.
  std::string alt;
  /// Placement and text wrapping ("float" in JSON).
  Float float_;
  /// Cut away at the left, top, right and bottom edge, each a fraction of
  /// the picture's width or height; 0 cuts nothing.
  std::array<float, 4> crop = {0, 0, 0, 0};
  /// Kept parts of the embedded object the picture stands for; never in JSON.
  std::optional<Arc<Embedded>> embedded;
  /// Shown in shades of grey.
  bool grayscale = false;
  /// An outline drawn around the picture's box, and its width in points.
  std::optional<Rgb> border;
  float border_width = 0;
  /// Shadow and glow around the picture's outline.
  ShapeEffects effects;
  /// The preset outline the picture is cut to ("roundRect", "ellipse", ...);
  /// empty: its box. Its adjust values as read (not in JSON).
  std::string geometry;
  std::vector<PresetAdj> geometry_adj;

  friend bool operator==(const Image& a, const Image& b);
};

/// The drawing of a chart or a diagram.
struct Graphic {
  float w = 0;
  float h = 0;
  /// The description; empty: none.
  std::string alt;
  Float float_;
  /// Drawn in its own width and height, scaled to w × h.
  Arc<doc::Graphic> graphic;

  friend bool operator==(const Graphic& a, const Graphic& b);
};

/// A drawn shape: a preset outline, a text box, a freeform or ink drawing,
/// or a connector. Its description is float_.alt.text.
struct Shape {
  ShapeKind kind = ShapeKind::Rectangle;
  float w = 0;
  float h = 0;
  /// Absent: not filled.
  std::optional<Rgb> fill;
  /// Absent: no outline.
  std::optional<Rgb> stroke;
  /// Outline width, points.
  float stroke_width = 0;
  Float float_;
  /// Id of the text-box story holding the text shown inside the shape.
  std::optional<uint32_t> story;
  std::optional<Arc<Freeform>> freeform;
  ShapeEffects effects;
  ShapeExtra extra;
  /// What the file said of the outline and paint beyond the fields above,
  /// applied while they still hold what was read; never in JSON.
  std::optional<Arc<ShapeLook>> look;

  /// The look, when the fields above still hold what was read with it.
  const ShapeLook* current_look() const;

  friend bool operator==(const Shape& a, const Shape& b);
};

}  // namespace brivel::doc::obj
