#pragma once
// The geometry the PDF painter draws: usable values, rectangles, preset
// shape outlines from exact cubic arcs, and outlines turned into paths.
//
// Nothing here fails: geometry that is not usable (not finite, or at or
// beyond ±1,000,000 points) gives no path, and the caller draws nothing.

#include "pdf/surface.h"

#include "doc/object/shape_kind.h"
#include "fonts/outline.h"
#include "geom/geom.h"

#include <optional>

namespace brivel::pdf {

/// Coordinates and lengths at or beyond this magnitude are not drawn.
inline constexpr float USABLE_LIMIT = 1'000'000.0f;

/// An opacity clamped to 0..1; a non-finite one counts as 1.
float norm(float alpha);
/// Finite with a magnitude below 1,000,000.
bool usable(float v);
/// All four usable, width and height above 0.
bool usable(const geom::Rect& r);

/// The closed rectangle; nothing when it is not usable.
std::optional<Path> rect_path(const geom::Rect& r);
/// The outline of a preset shape in the rectangle; nothing when the
/// rectangle is not usable. Lines, connectors and unknown kinds give the
/// open diagonal from the top-left to the bottom-right corner.
std::optional<Path> shape_path(doc::ShapeKind kind, const geom::Rect& r);
/// Appends the outline's elements: a move right after a move replaces it;
/// a piece right after a close starts a new subpath at the closed one's
/// first point; a close is not repeated.
void append_path(Path& path, const fonts::Outline& outline);

}  // namespace brivel::pdf
