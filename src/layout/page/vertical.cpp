/*
 * Turns a page that was laid out upright, with its sides swapped, into the real page with text
 * running down or up. `unturned_sect` derives the swapped page's geometry from the real section,
 * and `turn_page` later maps the finished items back, so it takes the real section and runs once
 * per page. Text turns with the page, while objects, pictures, shapes and graphics stay upright
 * and only change place. Text box content is shifted along with its box, which is why boxes are
 * moved in a first pass and everything else in a second.
 */
#include "layout/page/vertical.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace brivel::layout::page::vertical {

namespace {

// Non-finite coordinates become 0, and sizes are also kept from going negative, so one bad value
// cannot spread through the page.
float fin(float v) { return std::isfinite(v) ? v : 0.0f; }
float size_of(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

// The real page point of a point of the turned page.
geom::Point map_point(uint8_t dir, float w, float h, geom::Point p) {
  // On a 600 × 800 page the turned page's origin lands at (600, 0) for direction 1 and at (0, 800)
  // for direction 2.
  if (dir == 1) return {w - p.y, p.x};
  return {p.y, h - p.x};
}

// The same rectangle (size and orientation kept) around the mapped centre.
geom::Rect moved_rect(uint8_t dir, float w, float h, const geom::Rect& r) {
  // With direction 1 on a 600 × 800 page, {100, 50, 40, 20} has its centre (120, 60) mapped to
  // (540, 120), giving {520, 110, 40, 20}.
  const geom::Point c = map_point(dir, w, h, {r.x + r.w / 2, r.y + r.h / 2});
  const float rw = size_of(r.w);
  const float rh = size_of(r.h);
  return {fin(c.x - rw / 2), fin(c.y - rh / 2), rw, rh};
}

// A piece's line range lies within its layout's lines.
bool valid_range(const Lines& l) {
  if (!l.layout) return false;
  const size_t count = l.layout->lines.size();
  return l.first_line < count && l.end_line >= 1 && l.end_line <= count;
}

// Where an item stands on the turned page, for the test whether it lies
// inside a text box.
std::optional<geom::Rect> bounds_of(Placed& placed) {
  // Line pieces must have passed `valid_range` first, as the code below indexes their lines
  // unchecked.
  if (auto turned = placed.turned_bounds()) return turned;
  if (const auto* l = std::get_if<Lines>(&placed.item)) {
    const auto& lines = l->layout->lines;
    float widest = 0;
    for (uint64_t i = l->first_line; i < l->end_line; ++i)
      if (lines[i].has_xs()) widest = std::max(widest, lines[i].back_x());
    const para::Line& last = lines[l->end_line - 1];
    // Line tops count from the layout's start, so a piece starting mid-paragraph subtracts its
    // first line's top.
    return geom::Rect{l->origin.x, l->origin.y, widest, last.top + last.height - lines[l->first_line].top};
  }
  if (const auto* r = std::get_if<Rule>(&placed.item)) {
    const float x = std::min(r->x0, r->x1);
    const float y = std::min(r->y0, r->y1);
    return geom::Rect{x, y, std::max(r->x0, r->x1) - x, std::max(r->y0, r->y1) - y};
  }
  if (const geom::Rect* rect = rect_of(placed)) return *rect;
  return std::nullopt;
}

bool inside(const geom::Rect& outer, const geom::Rect& r) {
  // Half a point of slack on each side keeps content that touches the frame inside it.
  const geom::Rect g{outer.x - 0.5f, outer.y - 0.5f, outer.w + 1, outer.h + 1};
  return r.x >= g.x && r.y >= g.y && r.x + r.w <= g.x + g.w && r.y + r.h <= g.y + g.h;
}

// A text box as it stood on the turned page, and how far its top-left
// corner moved.
struct MovedBox {
  // Stays in turned-page coordinates, because content is compared with it before being moved.
  geom::Rect old;
  uint32_t story = 0;
  geom::Point move;
};

}  // namespace

uint8_t direction_of(doc::TextDirection direction) {
  switch (direction) {
    case doc::TextDirection::Horizontal: return 0;
    case doc::TextDirection::Down: return 1;
    case doc::TextDirection::Up: return 2;
  }
  return 0;
}

doc::SectionProps unturned_sect(const doc::SectionProps& section, float body_top) {
  doc::SectionProps out = section;
  out.page_w = section.page_h;
  out.page_h = section.page_w;
  out.gutter = 0;
  const doc::SectionProps& s = section;
  const uint8_t dir = direction_of(section.text_direction);
  if (dir == 1) {
    // The turned page's top edge becomes the real right edge and its bottom the real left, so the
    // gutter joins the bottom margin: left 90 and gutter 18 give 108.
    out.margin_top = s.margin_right;
    out.margin_left = body_top;
    out.margin_bottom = s.margin_left + s.gutter;
    out.margin_right = s.margin_bottom;
  } else if (dir == 2) {
    out.margin_top = s.margin_left + s.gutter;
    out.margin_left = s.margin_bottom;
    out.margin_bottom = s.margin_right;
    out.margin_right = body_top;
  }
  if (dir != 0 && section.page_borders) {
    const doc::Borders& b = *section.page_borders;
    doc::Borders& t = *out.page_borders;
    if (dir == 1) {
      t.top = b.right;
      t.left = b.top;
      t.bottom = b.left;
      t.right = b.bottom;
    } else {
      t.top = b.left;
      t.left = b.bottom;
      t.bottom = b.right;
      t.right = b.top;
    }
  }
  return out;
}

void turn_page(Page& page, uint8_t dir, const doc::SectionProps& section) {
  if (dir != 1 && dir != 2) return;
  const float W = section.page_w;
  const float H = section.page_h;
  // The point where the turned page's origin lands, the pivot for every `turn` below.
  const float ax = dir == 1 ? W : 0.0f;
  const float ay = dir == 1 ? 0.0f : H;
  page.w = W;
  page.h = H;
  const geom::Rect b = page.body;
  const geom::Rect body = dir == 1 ? geom::Rect{W - b.y - b.h, b.x, b.h, b.w} : geom::Rect{b.y, H - b.x - b.w, b.h, b.w};
  page.body = {fin(body.x), fin(body.y), size_of(body.w), size_of(body.h)};

  // Objects keep their size and orientation; a text box's content follows
  // its box.
  std::vector<MovedBox> boxes;
  for (Placed& placed : page.items) {
    auto* o = item_as<Object>(placed);
    if (o == nullptr) continue;
    const geom::Rect old = o->rect;
    o->rect = moved_rect(dir, W, H, old);
    o->anchor = map_point(dir, W, H, o->anchor);
    if (o->text_box) boxes.push_back({old, o->text_box_story, {o->rect.x - old.x, o->rect.y - old.y}});
  }

  for (Placed& placed : page.items) {
    if (item_as<Object>(placed) != nullptr) continue;
    const auto* lines = std::get_if<Lines>(&placed.item);
    if (lines != nullptr && !valid_range(*lines)) {
      placed.turn(dir, ax, ay);
      continue;
    }
    // Taken before the item moves, while it still shares coordinates with `MovedBox::old`.
    const std::optional<geom::Rect> bounds = bounds_of(placed);
    const MovedBox* box = nullptr;
    if (lines != nullptr && !lines->story.is_body()) {
      // Linked boxes show one story: of several boxes showing it, the one
      // the piece lies in.
      for (const MovedBox& m : boxes) {
        if (m.story != lines->story.id) continue;
        // The first box with the story is the fallback; one that contains the piece replaces it
        // and ends the search.
        if (box == nullptr || (bounds && inside(m.old, *bounds))) box = &m;
        if (bounds && inside(m.old, *bounds)) break;
      }
    }
    // Items not matched by story, such as rules, are assigned by position alone.
    if (box == nullptr && bounds) {
      for (const MovedBox& m : boxes)
        if (inside(m.old, *bounds)) {
          box = &m;
          break;
        }
    }
    if (box != nullptr) {
      placed.translate(box->move.x, box->move.y);
      continue;
    }
    if (item_as<Picture>(placed) != nullptr || item_as<Shape>(placed) != nullptr ||
        item_as<Graphic>(placed) != nullptr) {
      geom::Rect* rect = rect_of(placed);
      *rect = moved_rect(dir, W, H, *rect);
      continue;
    }
    placed.turn(dir, ax, ay);
  }
}

}  // namespace brivel::layout::page::vertical
