// The placeholder of an empty argument: a small square outline drawn only
// with editing aids, with one caret stop so that the caret can enter it.

#include "layout/math/ctx.h"

#include <algorithm>

namespace brivel::layout::math {

namespace {

constexpr Rgb OUTLINE_COLOUR{0x60, 0x60, 0x60};

}  // namespace

Bx Ctx::placeholder(MathStyle style) const {
  const float s = level_size(style);
  const float h = 0.05f * s;
  const float l = 0.06f * s;
  const float top = 0.7f * s;
  const float o = 0.56f * s + h;
  // The minimum keeps the outline visible at small sizes; it does not scale.
  const float w = std::max(0.035f * s, MIN_RULE);

  Bx box;
  const auto line = [&](float x0, float y0, float x1, float y1) {
    box.items.emplace_back(Stroke{x0, y0, x1, y1, w, OUTLINE_COLOUR, StrokeStyle::Placeholder});
  };
  line(h, -l, o, -l);
  line(o, -l, o, top);
  line(o, top, h, top);
  line(h, top, h, -l);
  box.items = hint(std::move(box.items));
  box.width = 2 * h + 0.56f * s;
  box.ascent = top;
  box.descent = l;
  box.slots.push_back(Slot{path, 0, h, 0, 0, 0});
  fill_extents(box, s);
  return box;
}

}  // namespace brivel::layout::math
