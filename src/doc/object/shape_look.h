#pragma once
// ShapeLook: what a drawing file said about a shape's outline and paint
// beyond a shape's own fields (its kind, one fill colour, one outline colour
// and width, the arrowheads): the named preset outline with its adjust
// values, a gradient, pattern or see-through fill, a dashed outline, and the
// markup of those three as read.
//
// The painters draw it and the DOCX writer writes its markup back unchanged,
// but only while the shape's fields still hold what was read with it
// (`holds`): a shape the user reshaped, recoloured or gave other arrowheads
// is drawn and written from its fields alone. It has no JSON form: a
// document written to the JSON document file keeps only the shape's fields.

#include "doc/graphics/text_fill.h"
#include "doc/object/shape_kind.h"
#include "doc/props/color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

/// One adjust value of a preset outline, as the file wrote it.
struct PresetAdj {
  std::string name;
  /// "val 25000" and the like.
  std::string formula;
  friend bool operator==(const PresetAdj&, const PresetAdj&) = default;
};

/// A fill that one colour does not describe.
struct LookFill {
  enum class Kind : uint8_t { Solid, Gradient, Pattern };
  Kind kind = Kind::Solid;
  /// Solid: opacity, 0..1.
  float alpha = 1;
  /// Gradient: the stops in file order (positions and transparencies in
  /// percent).
  std::vector<GradStop> stops;
  /// Gradient: the direction, degrees clockwise from the +x axis.
  float angle = 0;
  /// Pattern: the preset name ("dkDnDiag", "pct50", ...).
  std::string pattern;
  Rgb fg;
  Rgb bg{255, 255, 255};
  friend bool operator==(const LookFill&, const LookFill&) = default;
};

struct ShapeLook {
  /// The shape's fields when it was read; the rest applies while they hold.
  ShapeKind kind = ShapeKind::Rectangle;
  std::optional<Rgb> fill;
  std::optional<Rgb> stroke;
  float stroke_width = 0;
  bool arrow_start = false;
  bool arrow_end = false;

  /// The preset outline's name; empty: none given.
  std::string preset;
  std::vector<PresetAdj> adj;
  /// Set only for a fill beyond one opaque colour.
  std::optional<LookFill> paint;
  /// The outline's dash name ("dash", "sysDot", ...); empty: solid.
  std::string dash;
  /// The file's own dash when it names none: dash and gap lengths in line
  /// widths, in turn.
  std::vector<float> custom_dash;

  /// The geometry, fill and outline elements as read; empty: not kept.
  std::string geom_xml;
  std::string fill_xml;
  std::string line_xml;

  /// Whether the shape's fields still hold what was read with this look.
  bool holds(ShapeKind kind, const std::optional<Rgb>& fill, const std::optional<Rgb>& stroke, float stroke_width,
             bool arrow_start, bool arrow_end) const;
  /// The adjust value of that name ("val N"), or `fallback` when it is
  /// absent, another formula or not a finite number.
  double adj_value(std::string_view name, double fallback) const;
  /// The dash and gap lengths in multiples of the line width; empty for a
  /// solid (or unknown) dash.
  std::vector<float> dash_pattern() const;

  friend bool operator==(const ShapeLook&, const ShapeLook&) = default;
};

}  // namespace brivel::doc
