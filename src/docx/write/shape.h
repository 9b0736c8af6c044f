#pragma once
// DrawingML pieces of drawn shapes: transforms and their spin attributes,
// custom geometry, solid fills, effect lists, text warps, display names,
// non-visual properties, and the w14 colour of WordArt text effects.
// `Writer::wsp` (story.h) puts them together into one "wps:wsp".

#include "doc/graphics/freeform.h"
#include "doc/graphics/shape_effects.h"
#include "doc/graphics/shape_extra.h"
#include "doc/graphics/text_warp.h"
#include "doc/object/float.h"
#include "doc/object/shape_kind.h"
#include "doc/props/color.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx {
class W;
}

namespace brivel::docx::write {

namespace story {

/// The display name: "Ink Pen 3 #2" for an ink drawing, else "Shape 3".
std::string shape_name(doc::ShapeKind kind, const doc::Freeform* freeform, std::string_view id);
/// The "rot", "flipH", "flipV" attributes of an "a:xfrm" (names, values).
std::vector<std::pair<std::string, std::string>> spin_attrs(float rot, bool flip_h, bool flip_v);
/// "a:xfrm" with "a:off" and "a:ext"; lengths in points.
void xfrm(W& w, float x, float y, float width, float height, float rot, bool flip_h, bool flip_v);
/// An empty "a:xfrm" with the spin attributes only.
void xfrm_spin_only(W& w, float rot, bool flip_h, bool flip_v);
/// "a:custGeom" of a freeform in a shape of the given size.
void cust_geom(W& w, const doc::Freeform& f, float width, float height);
/// "a:noFill" for no colour, else "a:solidFill" with the colour.
void solid_fill(W& w, const std::optional<doc::Rgb>& color);
/// "a:headEnd" and "a:tailEnd" triangles of an outline.
void arrow_ends(W& w, const doc::ShapeExtra& extra);
/// "a:effectLst", or nothing when no effect is set.
void effect_list(W& w, const doc::ShapeEffects& effects);
/// "a:prstTxWarp".
void text_warp(W& w, const doc::TextWarp& warp);
/// A shadow's "algn": the corner the offset points away from.
std::string_view shadow_align(float distance, float angle);
/// "wp:docPr", "pic:cNvPr" or "wps:cNvPr" with id, name, description and
/// the float's alt title and decorative mark.
void nv_props(W& w, std::string_view element, std::string_view id, std::string_view name, std::string_view descr,
              const doc::Float& fl);

}  // namespace story

namespace wordart {

/// "w14:srgbClr" with the transparency (percent) in "w14:alpha" when above 0.
void color(W& w, const doc::Rgb& rgb, float transparency);

}  // namespace wordart

}  // namespace brivel::docx::write
