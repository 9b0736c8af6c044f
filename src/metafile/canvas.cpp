/*
 * Turns drawing calls given in logical units into raw items in device units. Lines, polygons and
 * curves meet in shape, which appends them to the path while a bracket is open and otherwise
 * records them with the current pen and brush. A bracketed path is mapped as it is collected but
 * takes its pen, brush and fill mode only when paint_path runs. record and bitmap share one budget
 * and the item limit; when either runs out they set stop and store nothing.
 */
#include "metafile/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brivel::metafile {

namespace {

// Logical units to device units per millimetre in the metric and English
// map modes: 0.1 mm, 0.01 mm, 0.01 in, 0.001 in and twips.
constexpr double MODE_MM[] = {0.1, 0.01, 0.254, 0.0254, 0.017638888888888888};
constexpr uint32_t MM_TEXT = 1;
constexpr uint32_t MM_ISOTROPIC = 7;

}  // namespace

// The lowest byte is red: 0x000080FF gives red 255, green 128, blue 0.
Color colorref(uint32_t v) {
  return {uint8_t(v & 0xff), uint8_t((v >> 8) & 0xff), uint8_t((v >> 16) & 0xff), 255};
}

Xform Xform::then(const Xform& n) const {
  return {m11 * n.m11 + m12 * n.m21, m11 * n.m12 + m12 * n.m22, m21 * n.m11 + m22 * n.m21,
          m21 * n.m12 + m22 * n.m22, dx * n.m11 + dy * n.m21 + n.dx, dx * n.m12 + dy * n.m22 + n.dy};
}

// Modes 2 to 6 have a fixed physical unit and index MODE_MM from 0; their y factor is negated
// because logical y points up while device y points down. Mode 2 at 4 device units per millimetre
// gives (0.4, -0.4).
Pt Mapping::scale() const {
  if (map_mode == MM_TEXT) return {1, 1};
  if (map_mode >= 2 && map_mode <= 6) {
    const double k = MODE_MM[map_mode - 2];
    return {k * units_per_mm.x, -k * units_per_mm.y};
  }
  // A zero window extent would divide by zero, so that axis falls back to a factor of 1. Mode
  // numbers not handled above also take these ratios.
  Pt g{window_ext.x != 0 ? viewport_ext.x / window_ext.x : 1, window_ext.y != 0 ? viewport_ext.y / window_ext.y : 1};
  // Both axes take the smaller magnitude but keep their own sign: factors 2 and -3 become 2 and
  // -2.
  if (map_mode == MM_ISOTROPIC) {
    const double m = std::fmin(std::abs(g.x), std::abs(g.y));
    g = {std::copysign(m, g.x), std::copysign(m, g.y)};
  }
  return g;
}

// The order matters: world transform first, then window origin, scale and viewport origin. With an
// identity world, window origin 4, factor 2 and viewport origin 100, x = 10 lands at 100 + (10 -
// 4) * 2 = 112.
Pt Mapping::device(double x, double y) const {
  const Pt g = scale();
  const double wx = x * world.m11 + y * world.m21 + world.dx;
  const double wy = x * world.m12 + y * world.m22 + world.dy;
  return {viewport_org.x + (wx - window_org.x) * g.x, viewport_org.y + (wy - window_org.y) * g.y};
}

Box Mapping::window_rect(double x, double y, double w, double h) const {
  const Pt a = device(x, y), b = device(x + w, y + h);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Op Canvas::map_op(const Op& op) const {
  Op out = op;
  for (int i = 0; i < op.points(); ++i) out.p[size_t(i)] = mapping.device(op.p[size_t(i)].x, op.p[size_t(i)].y);
  return out;
}

void Canvas::collect(const Op& device_op) {
  // A full path drops further operations without setting stop, so playback goes on.
  if (path.size() < MAX_PATH_OPS) path.push_back(device_op);
}

void Canvas::move_to(double x, double y) {
  if (in_bracket) collect(map_op(Op::move({x, y})));
  // The position stays in logical units and is mapped when a later shape uses it, so a mapping
  // change in between also moves that starting point.
  position = {x, y};
}

void Canvas::line_to(double x, double y) {
  const Pt p{x, y};
  line_chain({&p, 1}, false, true);
}

// Expects a chain whose first operation is the move to the current position. Dropping that move
// keeps successive lines in one figure, so a later close joins back to the figure's real start;
// with an empty path it must stay.
void Canvas::draw_chain(std::vector<Op> ops, bool fill, bool stroke) {
  // Inside a bracket a chain continues the figure already started.
  if (in_bracket && !path.empty()) ops.erase(ops.begin());
  shape(std::move(ops), fill, stroke);
}

void Canvas::line_chain(std::span<const Pt> points, bool fill, bool stroke) {
  std::vector<Op> ops;
  ops.reserve(points.size() + 1);
  // The move has to be built before position is overwritten with the chain's last point.
  ops.push_back(Op::move(position));
  for (const Pt& p : points) ops.push_back(Op::line(p));
  if (!points.empty()) position = points.back();
  draw_chain(std::move(ops), fill, stroke);
}

// Starts its own figure at the first point and neither reads nor changes the current position,
// unlike line_chain.
void Canvas::poly(std::span<const Pt> points, bool close, bool fill, bool stroke) {
  if (points.empty()) return;
  std::vector<Op> ops;
  ops.reserve(points.size() + 1);
  ops.push_back(Op::move(points[0]));
  for (size_t i = 1; i < points.size(); ++i) ops.push_back(Op::line(points[i]));
  if (close) ops.push_back(Op::close());
  shape(std::move(ops), fill, stroke);
}

namespace {
void cubics(std::vector<Op>& ops, std::span<const Pt> points) {
  // Each curve takes three points and a remainder of one or two is ignored: seven points give two
  // curves.
  for (size_t i = 0; i + 3 <= points.size(); i += 3) ops.push_back(Op::cubic(points[i], points[i + 1], points[i + 2]));
}
}  // namespace

void Canvas::bezier(Pt first, std::span<const Pt> points) {
  std::vector<Op> ops{Op::move(first)};
  cubics(ops, points);
  shape(std::move(ops), false, true);
}

void Canvas::bezier_to(std::span<const Pt> points) {
  std::vector<Op> ops{Op::move(position)};
  cubics(ops, points);
  if (!points.empty()) position = points.back();
  draw_chain(std::move(ops), false, true);
}

void Canvas::close_figure() {
  if (in_bracket) collect(Op::close());
}

void Canvas::record(std::optional<Stroke> stroke, std::vector<Op> ops, bool fill, Color fill_color, bool eo) {
  const uint64_t cost = OP_COST * ops.size();
  // Subtracting from the limit cannot wrap, because budget is raised only after this check or the
  // one in bitmap. At 56 per operation, a path of 100 operations costs 5600.
  if (items.size() >= MAX_ITEMS || cost > MAX_BUDGET - budget) {
    stop = true;
    return;
  }
  budget += cost;
  items.emplace_back(PathItem{stroke, std::move(ops), fill, fill_color, eo});
}

void Canvas::shape(std::vector<Op> ops, bool fill, bool stroke) {
  // The fill and stroke flags are ignored here, as is no_op; paint_path applies its own when the
  // bracket's path is painted.
  if (in_bracket) {
    for (const Op& op : ops) {
      if (path.size() >= MAX_PATH_OPS) break;
      path.push_back(map_op(op));
    }
    return;
  }
  if (no_op) return;
  const bool fills = fill && brush.style == 0;
  const auto pen_stroke = stroke ? stroke_pen() : std::nullopt;
  // A single operation is just a move, so it is dropped before it costs budget or an item slot.
  if (ops.size() < 2 || (!fills && !pen_stroke)) return;
  for (Op& op : ops) op = map_op(op);
  record(pen_stroke, std::move(ops), fills, brush.color, even_odd);
}

void Canvas::paint_path(bool fill, bool stroke) {
  // The path is taken out before any early return, so it is used up even when nothing gets
  // painted. Its points are already in device units and must not be mapped again.
  std::vector<Op> ops = std::exchange(path, {});
  if (no_op) return;
  const bool fills = fill && brush.style == 0;
  const auto pen_stroke = stroke ? stroke_pen() : std::nullopt;
  if (ops.size() < 2 || (!fills && !pen_stroke)) return;
  record(pen_stroke, std::move(ops), fills, brush.color, even_odd);
}

std::optional<Stroke> Canvas::stroke_pen() const {
  // Only the low four bits hold the line style; the higher bits do not affect this test.
  if ((pen.style & 0xf) == PS_NULL) return std::nullopt;
  if (pen.width == 0) return Stroke{pen.color, 0};
  const Pt g = mapping.scale();
  const Xform& m = mapping.world;
  const double det = std::abs(m.m11 * m.m22 - m.m12 * m.m21);
  // The width is scaled by the mean of the two axis factors and by the square root of the world
  // transform's area factor. Width 4 with factors 2 and -3 gives 10, and 20 if the world also
  // doubles both axes.
  return Stroke{pen.color, std::abs(pen.width) * (std::abs(g.x) + std::abs(g.y)) / 2 * std::sqrt(det)};
}

void Canvas::fill_rect_with(Pt c0, Pt c1, Color color) {
  std::vector<Op> ops = geom::rect(c0.x, c0.y, c1.x, c1.y);
  for (Op& op : ops) op = map_op(op);
  record(std::nullopt, std::move(ops), true, color, true);
}

void Canvas::fill_rop(const Box& r, uint32_t rop) {
  std::optional<Color> color;
  if (rop == ROP_WHITENESS) color = Color{255, 255, 255, 255};
  else if (rop == ROP_BLACKNESS) color = Color{0, 0, 0, 255};
  else if (rop == ROP_PATCOPY && brush.style == 0) color = brush.color;
  if (color) fill_rect_with({r.x, r.y}, {r.x + r.w, r.y + r.h}, *color);
}

uint64_t Canvas::pixel_room() const {
  if (items.size() >= MAX_ITEMS) return 0;
  return std::min(MAX_BUDGET - budget, image::dib::MAX_PICTURE_BYTES - pixel_bytes);
}

void Canvas::bitmap(const Box& r, image::dib::Rgba px) {
  const Pt a = mapping.device(r.x, r.y), b = mapping.device(r.x + r.w, r.y + r.h);
  const uint64_t bytes = px.pixels.size();
  if (items.size() >= MAX_ITEMS || bytes > MAX_BUDGET - budget) {
    stop = true;
    return;
  }
  // The per-picture pixel cap skips this bitmap only; later records play.
  if (bytes > image::dib::MAX_PICTURE_BYTES - pixel_bytes) return;
  // The pixels are turned before the box is normalised, since the stored rectangle can no longer
  // tell which way the axes ran. In a metric mode a positive height maps upwards, so a.y > b.y and
  // the rows are flipped.
  image::dib::flip(px, a.x > b.x, a.y > b.y);
  budget += bytes;
  pixel_bytes += bytes;
  items.emplace_back(
      BitmapItem{std::move(px), {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)}});
}

void Canvas::add_object(std::optional<uint32_t> index, Obj obj) {
  if (index) {
    if (*index >= MAX_OBJECTS) return;
    // Growing leaves the skipped slots empty: index 5 in an empty table makes six slots, the first
    // five free.
    if (objects.size() <= *index) objects.resize(size_t(*index) + 1);
    objects[*index] = std::move(obj);
    return;
  }
  for (auto& slot : objects)
    if (!slot) {
      slot = std::move(obj);
      return;
    }
  if (objects.size() < MAX_OBJECTS) objects.emplace_back(std::move(obj));
}

void Canvas::delete_object(uint32_t index) {
  // The slot is emptied rather than erased, so the other indexes hold. A selected pen or brush
  // survives, because select copies it.
  if (index < objects.size()) objects[index].reset();
}

void Canvas::select(uint32_t index) {
  if (index & 0x80000000u) {
    const uint32_t stock = index & 0x7fffffffu;
    auto solid = [&](uint8_t v) { brush = Brush{0, {v, v, v, 255}}; };
    switch (stock) {
      case 0: case 18: solid(255); break;
      case 1: solid(192); break;
      case 2: solid(128); break;
      case 3: solid(64); break;
      case 4: solid(0); break;
      // Style 1 is the null brush: fills require style 0, so shapes drawn with it are at most
      // stroked.
      case 5: brush = Brush{1, {255, 255, 255, 255}}; break;
      case 6: pen = Pen{0, 0, {255, 255, 255, 255}}; break;
      case 7: case 19: pen = Pen{0, 0, {0, 0, 0, 255}}; break;
      case 8: pen = Pen{0, PS_NULL, {0, 0, 0, 255}}; break;
      default: break;  // fonts and the palette
    }
    return;
  }
  if (index >= objects.size() || !objects[index]) return;
  if (const Pen* p = std::get_if<Pen>(&*objects[index])) pen = *p;
  else if (const Brush* b = std::get_if<Brush>(&*objects[index])) brush = *b;
}

void Canvas::save_dc() {
  if (saved.size() >= MAX_SAVED) {
    stop = true;
    return;
  }
  // The current position, the path and the object table are not part of the saved state, so a
  // restore leaves them as they are.
  saved.push_back({mapping, pen, brush, even_odd, no_op});
}

void Canvas::restore_dc(int32_t n) {
  const int64_t depth = int64_t(saved.size());
  int64_t target = 0;
  // A negative number counts back from the newest state and a positive one counts from 1 at the
  // oldest. With three saved, -1 picks index 2 and 1 picks index 0; 0 or a number out of range
  // changes nothing.
  if (n < 0) target = depth + int64_t(n);
  else if (n > 0) target = int64_t(n) - 1;
  else return;
  if (target < 0 || target >= depth) return;
  const Saved s = saved[size_t(target)];
  mapping = s.mapping;
  pen = s.pen;
  brush = s.brush;
  even_odd = s.even_odd;
  no_op = s.no_op;
  // Drops the restored state and every later one, so each can be restored once.
  saved.resize(size_t(target));
}

void Canvas::modify_world(const Xform& x, uint32_t mode) {
  switch (mode) {
    case 1: mapping.world = Xform{}; break;
    // Mode 2 applies the new transform before the current one, mode 3 after it. With a current
    // shift of 10 and a new scale of 2, x = 1 becomes 12 in mode 2 and 22 in mode 3.
    case 2: mapping.world = x.then(mapping.world); break;
    case 3: mapping.world = mapping.world.then(x); break;
    case 4: mapping.world = x; break;
    default: break;
  }
}

void count_unplayed(std::vector<Unplayed>& list, std::string_view record) {
  for (Unplayed& u : list)
    if (u.record == record) {
      if (u.count < UINT32_MAX) ++u.count;
      return;
    }
  // The entry keeps a view of the name, not a copy, so the caller's text must outlive the list.
  list.push_back({record, 1});
}

}  // namespace brivel::metafile
