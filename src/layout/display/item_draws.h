#pragma once
// Draws of placed items and of objects anchored in text: `item_in` turns
// one placed item of a page into draws, `object_draws` one inline object
// drawn into a rectangle, `spun` wraps draws in an object's rotation and
// flips, and `inline_rect` gives the rectangle an inline object is drawn in.
//
// Two spins travel: an object's own (applied by a `Spun` item) and the
// accumulated spin of the groups around it (`outer`), which only keeps
// shadows that do not turn with their shape pointing the right way.

#include "layout/display/draw.h"
#include "layout/display/options.h"

#include "doc/fwd.h"
#include "geom/geom.h"

namespace brivel::doc {
struct InlineObject;
}

namespace brivel::layout::page {
struct Placed;
}

namespace brivel::layout::display {

/// Appends the draws of one placed item.
void item_in(const doc::Document& doc, const page::Placed& item, const DisplayOptions& options, float alpha,
             const geom::Spin& outer, DrawList& out);

/// Appends the draws of an image, shape or group drawn into `rect`; other
/// kinds draw nothing here.
void object_draws(const doc::InlineObject& object, const geom::Rect& rect, const geom::Spin& outer, float alpha,
                  bool hide_ink, DrawList& out);

/// Appends `draws`, wrapped in one `Spun` item about the centre of `rect`
/// (with the spin's angle as given) unless the spin neither turns nor flips.
void spun(const geom::Spin& spin, const geom::Rect& rect, DrawList draws, DrawList& out);

/// The rectangle an inline object of box size w × h anchored at x on the
/// baseline y is drawn in: less its effect extents, and for a turned object
/// its own size scaled to fit the box, centred.
geom::Rect inline_rect(const doc::InlineObject* object, float x, float y, float w, float h);

/// The effects of a shape with the shadow angle corrected for the total
/// spin, when the shadow does not turn with the shape.
doc::ShapeEffects shadow_corrected(const doc::ShapeEffects& effects, const geom::Spin& total);

/// A spin of an outer spin and an own spin combined.
geom::Spin combine(const geom::Spin& outer, const geom::Spin& own);

/// Splits the runs of a list turned a quarter turn clockwise so that upright
/// East Asian glyphs stand upright (each in a `Spun` item of 270 degrees).
void upright_runs(DrawList& list);

}  // namespace brivel::layout::display
