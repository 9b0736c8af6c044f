// Styles derived for sub-formulas, moving items, and placing one box inside
// another.

#include "layout/math/ctx.h"

#include <cmath>

namespace brivel::layout::math {

namespace {

// The larger of two values; a value that is not a number does not count.
float max_number(float a, float b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a < b ? b : a;
}

}  // namespace

MathStyle MathStyle::numerator() const {
  return {false, cramped, upright, display ? level : next_level()};
}

MathStyle MathStyle::denominator() const { return {false, true, upright, display ? level : next_level()}; }

MathStyle MathStyle::superscript() const { return {false, cramped, upright, next_level()}; }

MathStyle MathStyle::subscript() const { return {false, true, upright, next_level()}; }

MathStyle MathStyle::cramped_style() const { return {display, true, upright, level}; }

MathStyle MathStyle::degree() const { return {false, true, upright, 2}; }

MathStyle MathStyle::limit(LimitPlace place) const {
  return {false, place == LimitPlace::Above ? cramped : true, false, next_level()};
}

void MItem::move_by(float dx, float dy) {
  // Hints nest: walk down to the item they hold without recursion.
  MItem* item = this;
  while (auto* hint = std::get_if<Hint>(&item->value)) item = hint->item.get();
  if (auto* g = std::get_if<Glyphs>(&item->value)) {
    for (GlyphPos& p : g->glyphs) {
      p.x += dx;
      p.y += dy;
    }
  } else if (auto* f = std::get_if<Fill>(&item->value)) {
    f->x += dx;
    f->y += dy;
  } else if (auto* s = std::get_if<Stroke>(&item->value)) {
    s->x0 += dx;
    s->y0 += dy;
    s->x1 += dx;
    s->y1 += dy;
  }
}

// Appends grow the lists geometrically: a row of many atoms is put together
// one child at a time, and an exact reservation per child would copy the
// whole list every time.
void Bx::put(Bx child, float dx, float dy) {
  ascent = max_number(ascent, child.ascent + dy);
  descent = max_number(descent, child.descent - dy);
  const bool moved = dx != 0 || dy != 0;
  if (items.empty() && !moved) {
    items = std::move(child.items);
  } else {
    for (MItem& item : child.items) {
      if (moved) item.move_by(dx, dy);
      items.push_back(std::move(item));
    }
  }
  if (slots.empty() && !moved) {
    slots = std::move(child.slots);
  } else {
    for (Slot& slot : child.slots) {
      slot.x += dx;
      slot.y += dy;
      slots.push_back(std::move(slot));
    }
  }
}

std::vector<MItem> Ctx::hint(std::vector<MItem> items) {
  std::vector<MItem> out;
  out.reserve(items.size());
  for (MItem& item : items) out.emplace_back(Hint{Box<MItem>(std::move(item))});
  return out;
}

}  // namespace brivel::layout::math
