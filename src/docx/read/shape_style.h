#pragma once
// The look of a drawn shape (wps:wsp): its preset geometry as a kind, its
// fill and outline from the shape properties and the style references,
// custom geometry as a freeform (with the opacity, tool and stroke order of
// ink drawings), the effect list and the WordArt text warp.
//
// Colours resolve against the theme list the caller hands in. Nothing here
// fails: what cannot be read is skipped or takes its default, and the
// model's sanitising cleans the results.

#include "doc/graphics/freeform.h"
#include "doc/graphics/shape_effects.h"
#include "doc/graphics/text_warp.h"
#include "doc/object/shape_kind.h"
#include "doc/object/shape_look.h"
#include "doc/props/color.h"
#include "docx/xml/element.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::docx::read {

namespace shape_style {

/// A preset geometry name (exact) as a kind; every unknown name is a rectangle.
doc::ShapeKind preset_kind(std::string_view prst);

struct Paint {
  std::optional<doc::Rgb> fill;
  std::optional<doc::Rgb> stroke;
  /// Points, 0..100.
  float stroke_width = 0;
  friend bool operator==(const Paint&, const Paint&) = default;
};
/// Fill, outline colour and outline width from "wps:spPr" and the
/// references of "wps:style" (either may be absent).
Paint shape_paint(const El* sp_pr, const El* style, std::span<const doc::Rgb> theme);
/// What "wps:spPr" says beyond the kind and the plain colours: the preset
/// name and adjust values, a gradient, pattern or see-through fill, the
/// outline's dash, and the markup of the geometry, fill and outline
/// (kept only when it uses DrawingML names alone). The fields that record
/// the shape as read are left for the caller to fill.
doc::ShapeLook shape_look(const El& sp_pr, std::span<const doc::Rgb> theme);

}  // namespace shape_style

namespace freeform {

/// The first custom geometry of "wps:spPr" as a freeform of the shape's
/// size (points); nothing without paths.
std::optional<doc::Freeform> cust_geom(const El& sp_pr, float width, float height);
/// The outline's opacity 0..1 from the alpha of its solid fill colour.
float line_alpha(const El* ln);
/// The ink tool of a drawing named "Ink <tool> ...".
std::optional<doc::InkTool> ink_tool(std::string_view name);
/// The stroke order "#n" of an ink drawing's name.
std::optional<uint32_t> ink_order(std::string_view name);

}  // namespace freeform

namespace story {

/// The effect list ("a:effectLst") of a shape, sanitised.
doc::ShapeEffects effect_list(const El& list);
/// The colour of an effect (only literal colours) and its transparency.
std::pair<std::optional<doc::Rgb>, float> effect_color(const El& effect);
/// The WordArt warp of "a:prstTxWarp"; nothing for an unknown preset.
std::optional<doc::TextWarp> text_warp(const El& warp);

}  // namespace story

}  // namespace brivel::docx::read
