/*
 * Cuts one laid-out table row in two at a given height, so that the upper part fills the room left
 * and the rest can follow. A first pass over the items finds the highest top among content
 * crossing the limit and whether any content fits above it. That gives one upward shift for the
 * rest; a second pass then keeps, moves or divides each item by its kind. Coordinates count from
 * the row's top, and the parts are built from clones, so the input row stays as it was.
 */
#include "layout/table/table_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::layout::table {

namespace {

using page::Placed;

// Slack for rounding: with 60 available, a line ending at 60.005 still counts as fitting.
constexpr float TOLERANCE = 0.01f;

float fin(float v) { return std::isfinite(v) ? v : 0.0f; }

// The top and bottom of line `i` of an upright piece, in row coordinates.
struct LineBand {
  float top;
  float bottom;
};
// Line tops count from the layout's start, so the first line's top is taken off to make the origin
// the top of the piece. Needs a layout and lines in range, which a non-empty `range_of` ensures.
LineBand band(const page::Lines& l, uint64_t i) {
  const auto& lines = l.layout->lines;
  const float top = l.origin.y + lines[i].top - lines[l.first_line].top;
  return {top, top + lines[i].height};
}

// The piece's line range, clipped to its layout; empty without a layout.
std::pair<uint64_t, uint64_t> range_of(const page::Lines& l) {
  if (!l.layout) return {0, 0};
  const uint64_t end = std::min<uint64_t>(l.end_line, l.layout->lines.size());
  return {std::min<uint64_t>(l.first_line, end), end};
}

const geom::Rect* drawn_rect(const Placed& p) {
  if (const auto* x = page::item_as<page::Picture>(p)) return &x->rect;
  if (const auto* x = page::item_as<page::Shape>(p)) return &x->rect;
  if (const auto* x = item_as<page::Graphic>(p)) return &x->rect;
  if (const auto* x = std::get_if<page::Group>(&p.item)) return &x->rect;
  return nullptr;
}

// The first line of an upright piece that reaches below `lim` (its end when
// none does).
uint64_t first_over(const page::Lines& l, float lim) {
  const auto [first, end] = range_of(l);
  for (uint64_t i = first; i < end; ++i)
    if (band(l, i).bottom > lim) return i;
  return end;
}

void clean_rect(geom::Rect& r) {
  r.x = fin(r.x);
  r.y = fin(r.y);
  r.w = fin(r.w);
  r.h = fin(r.h);
}

}  // namespace

// None means no cut: the room is zero, negative or NaN, the row already fits or has no items, no
// content ends above the limit, or nothing is found to cross it.
std::optional<std::pair<RowLayout, RowLayout>> split_row(const RowLayout& row, float available) {
  const float a = available;
  const float h = row.height;
  if (!(a > 0) || a >= h || row.items.empty()) return std::nullopt;
  const float lim = a + TOLERANCE;

  // Where the first thing that does not fit begins, and whether anything
  // fits at all.
  float cut_at = std::numeric_limits<float>::max();
  bool lowered = false;
  bool fits = false;
  const auto over = [&](float top) {
    cut_at = std::min(cut_at, top);
    lowered = true;
  };
  for (const Placed& p : row.items) {
    // Tested before the plain line case, because turned lines cannot be divided by height and
    // count as one block.
    if (auto turned = p.turned_bounds()) {
      if (turned->y + turned->h <= lim) fits = true;
      else over(turned->y);
    } else if (const auto* l = std::get_if<page::Lines>(&p.item)) {
      const auto [first, end] = range_of(*l);
      for (uint64_t i = first; i < end; ++i) {
        const LineBand b = band(*l, i);
        if (b.bottom <= lim) {
          fits = true;
          continue;
        }
        over(b.top);
        break;
      }
    } else if (const geom::Rect* r = drawn_rect(p)) {
      if (r->y + r->h <= lim) fits = true;
      else over(r->y);
    }
  }
  // Fills, rules and cell markers have no say above, so a row is not split just to leave empty
  // frames in the upper part.
  if (!fits) return std::nullopt;

  // Cells of tables nested in the row's cells have longer paths than the
  // row's own; one reaching below the limit needs the cut even when all
  // content fits.
  size_t shortest = std::numeric_limits<size_t>::max();
  // Needs its own full loop: a cell's content, nested cell markers included, is put into the row
  // before the cell's own marker.
  for (const Placed& p : row.items)
    if (const auto* c = std::get_if<page::Cell>(&p.item)) shortest = std::min(shortest, c->path.size());
  bool nested_over = false;
  for (const Placed& p : row.items) {
    const auto* c = std::get_if<page::Cell>(&p.item);
    if (c != nullptr && c->path.size() > shortest && c->rect.y + c->rect.h > lim) nested_over = true;
  }
  // In a row 100 high with 60 available, a line from 50 to 64 gives a cut of 50 and `d` = 48. The
  // line then starts at 2 in a rest 52 high; the strip from 48 to 60 counts in both parts.
  float cut = 0;
  if (lowered) cut = cut_at;
  else if (nested_over) cut = a;
  else return std::nullopt;
  // The rest starts 2 pt above the cut, so the line there keeps its
  // leading.
  const float d = std::max(cut - 2, 0.0f);

  RowLayout top;
  RowLayout rest;
  const auto to_rest = [&](const Placed& p) {
    Placed moved = p.clone();
    moved.translate(0, -d);
    rest.items.push_back(std::move(moved));
  };
  for (const Placed& p : row.items) {
    if (auto turned = p.turned_bounds()) {
      if (turned->y + turned->h <= lim) top.items.push_back(p.clone());
      else to_rest(p);
    } else if (const auto* l = std::get_if<page::Lines>(&p.item)) {
      const auto [first, end] = range_of(*l);
      if (first >= end) {
        top.items.push_back(p.clone());
        continue;
      }
      // Each piece breaks at its own first overflowing line, so neighbouring cells may break at
      // different heights.
      const uint64_t k = first_over(*l, lim);
      if (k > first) {
        Placed kept = p.clone();
        std::get<page::Lines>(kept.item).end_line = k;
        top.items.push_back(std::move(kept));
      }
      if (k < end) {
        Placed moved = p.clone();
        auto& piece = std::get<page::Lines>(moved.item);
        // The origin must be line `k`'s own top, since `band` measures a piece from its first
        // line.
        piece.origin.y = fin(band(*l, k).top - d);
        piece.first_line = k;
        piece.end_line = end;
        rest.items.push_back(std::move(moved));
      }
    } else if (const geom::Rect* r = drawn_rect(p)) {
      if (r->y + r->h <= lim) top.items.push_back(p.clone());
      else to_rest(p);
    } else if (const auto* o = item_as<page::Object>(p)) {
      if (o->rect.y + o->rect.h <= lim) top.items.push_back(p.clone());
      else to_rest(p);
    } else if (std::holds_alternative<page::Fill>(p.item) || std::holds_alternative<page::Cell>(p.item)) {
      const geom::Rect r = std::holds_alternative<page::Fill>(p.item) ? std::get<page::Fill>(p.item).rect
                                                                      : std::get<page::Cell>(p.item).rect;
      const auto with_rect = [&](const geom::Rect& next) {
        Placed copy = p.clone();
        geom::Rect& target = std::holds_alternative<page::Fill>(copy.item) ? std::get<page::Fill>(copy.item).rect
                                                                          : std::get<page::Cell>(copy.item).rect;
        target = next;
        clean_rect(target);
        return copy;
      };
      // One crossing the limit goes into both parts: with `a` = 60 and `d` = 48, a fill from 55 to
      // 80 becomes 55 to 60 above and 7 to 32 below.
      if (a > r.y) top.items.push_back(with_rect({r.x, r.y, r.w, std::max(std::min(a, r.y + r.h) - r.y, 0.0f)}));
      if (a < r.y + r.h) {
        const float y = std::max(r.y - d, 0.0f);
        rest.items.push_back(with_rect({r.x, y, r.w, std::max(r.y + r.h - d - y, 0.0f)}));
      }
    } else if (const auto* rule = std::get_if<page::Rule>(&p.item)) {
      const auto with_ys = [&](float y0, float y1) {
        Placed copy = p.clone();
        auto& out = std::get<page::Rule>(copy.item);
        out.y0 = fin(y0);
        out.y1 = fin(y1);
        return copy;
      };
      if (std::fabs(rule->y0 - rule->y1) < TOLERANCE) {
        const float y = rule->y0;
        if (y <= TOLERANCE) {
          // The row's top line is drawn again above the rest.
          top.items.push_back(p.clone());
          rest.items.push_back(with_ys(0, 0));
        } else if (y >= h - TOLERANCE) {
          // The row's bottom line closes both parts, at the limit above and at its shifted place
          // below.
          top.items.push_back(with_ys(a, a));
          rest.items.push_back(with_ys(y - d, y - d));
        } else if (y <= a) {
          top.items.push_back(p.clone());
        } else {
          to_rest(p);
        }
      } else {
        // The ends may come in either order; `down` lets both parts keep the rule's direction.
        const bool down = rule->y0 <= rule->y1;
        const float lo = std::min(rule->y0, rule->y1);
        const float hi = std::max(rule->y0, rule->y1);
        if (a > lo) {
          const float end = std::min(a, hi);
          top.items.push_back(down ? with_ys(lo, end) : with_ys(end, lo));
        }
        if (a < hi) {
          const float from = std::max(lo - d, 0.0f);
          rest.items.push_back(down ? with_ys(from, hi - d) : with_ys(hi - d, from));
        }
      }
    } else {
      top.items.push_back(p.clone());
    }
  }
  // The upper part takes all the room, even when its content ends sooner, to match the fills and
  // side lines drawn down to `a`.
  top.height = a;
  rest.height = std::max(h - d, MIN_ROW_HEIGHT);
  return std::pair{std::move(top), std::move(rest)};
}

}  // namespace brivel::layout::table
