/*
 * Records drawing steps in a list and later replays them through cairo into RGBA bytes. Fills,
 * strokes and images carry the pixel box they may touch, and add drops those whose box misses the
 * canvas; clips and groups are recorded regardless, so that pushes and pops stay paired. rasterise
 * divides the canvas into horizontal bands, and each band replays the list with its own cairo
 * context on its own rows of one shared buffer. The steps are only read meanwhile, which lets the
 * bands run on separate threads.
 */
#include "render/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>
#include <variant>

namespace brivel::render {

namespace {

/// Pixel boxes are grown by this much so anti-aliased edges stay inside.
constexpr double EDGE_PX = 2;

struct Box {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// The source colour whose premultiplied 8-bit channels the rasteriser
// derives as (c·a + 127) / 255: it keeps colours as 16-bit premultiplied
// values (rounded) and takes their high byte, so the colour is handed over
// as the 16-bit value whose high byte is the wanted one, centred.
void set_solid(cairo_t* cr, const Color& c) {
  // Alpha is rounded to 8 bits first, since the channels are derived from that value. Zero is
  // handled apart because the channels are divided by alpha.
  const int a8 = int(std::lround(c.a * 255));
  if (a8 <= 0) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    return;
  }
  const double alpha = a8 / 255.0;
  const auto channel = [&](float v) {
    const int c8 = int(std::lround(v * 255));
    const int p = (c8 * a8 + 127) / 255;
    // For v and alpha of 0.5, c8 and a8 are 128 and p is 64; multiplied by alpha again this gives
    // 64 * 256 + 128 = 16512, whose high byte is 64. The cap matters for strong colours at low
    // alpha: with p and a8 both 1 the quotient would be 384 / 257.
    return std::min((p * 256 + 128) / 65535.0 / alpha, 1.0);
  };
  cairo_set_source_rgba(cr, channel(c.r), channel(c.g), channel(c.b), alpha);
}

// Tracks the current point in cx and cy, because a quadratic curve needs its start to be turned
// into a cubic. cairo maps points through the matrix as they are added, so set_matrix has to come
// first.
void set_path(cairo_t* cr, const Path& path) {
  using Kind = fonts::PathEl::Kind;
  cairo_new_path(cr);
  bool open = false;
  double cx = 0, cy = 0;
  for (const fonts::PathEl& el : path.elements) {
    const auto& p = el.points;
    switch (el.kind) {
      case Kind::MoveTo:
        cairo_move_to(cr, p[0].x, p[0].y);
        cx = p[0].x, cy = p[0].y;
        open = true;
        break;
      case Kind::LineTo:
        if (!open) cairo_move_to(cr, p[0].x, p[0].y);
        else cairo_line_to(cr, p[0].x, p[0].y);
        cx = p[0].x, cy = p[0].y;
        open = true;
        break;
      case Kind::QuadTo:
        if (!open) cairo_move_to(cr, cx, cy);
        // Each cubic control point lies two thirds of the way from an end point to the quadratic
        // one: (0,0), (3,3), (6,0) gives the controls (2,2) and (4,2).
        cairo_curve_to(cr, cx + 2.0 / 3.0 * (p[0].x - cx), cy + 2.0 / 3.0 * (p[0].y - cy),
                       p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x), p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y), p[1].x, p[1].y);
        cx = p[1].x, cy = p[1].y;
        open = true;
        break;
      case Kind::CurveTo:
        if (!open) cairo_move_to(cr, cx, cy);
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        cx = p[2].x, cy = p[2].y;
        open = true;
        break;
      case Kind::Close:
        if (open) cairo_close_path(cr);
        break;
    }
  }
}

// Bounds the path in pixels. Under a rotation or skew any corner can become the outermost, so all
// four are mapped. A path without bounds gives a reversed box, which add rejects.
Box device_box(const Transform& m, const Path& path, double grow) {
  const auto b = path.bounding_box();
  if (!b) return {0, 0, -1, -1};
  Box out{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& [x, y] : {std::pair{b->x0, b->y0}, {b->x1, b->y0}, {b->x0, b->y1}, {b->x1, b->y1}}) {
    const auto p = m.apply(x, y);
    out.x0 = std::min(out.x0, p[0]);
    out.y0 = std::min(out.y0, p[1]);
    out.x1 = std::max(out.x1, p[0]);
    out.y1 = std::max(out.y1, p[1]);
  }
  out.x0 -= grow, out.y0 -= grow, out.x1 += grow, out.y1 += grow;
  return out;
}

/// How far a stroke of `width` user units reaches in pixels, at most.
double stroke_reach(const Transform& m, const StrokeStyle& s) {
  const double scale = std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d);
  return s.width * scale * std::max(s.miter_limit, 1.0) + EDGE_PX;
}

}  // namespace

// One recorded step; kind decides which members count. The drawing calls fill it by position up to
// grid, so a member added or moved before that shifts their values, while rule and smooth are set
// by name.
struct Canvas::Op {
  enum class Kind : uint8_t { Fill, Stroke, PushClip, PopClip, Image, PushGroup, PopGroup };
  Kind kind = Kind::Fill;
  Transform m;
  std::shared_ptr<const Path> path;
  std::variant<Color, Gradient> paint;
  StrokeStyle style;
  /// The clip rectangle of `PushClip`.
  Box clip;
  /// The pixels the step may touch.
  Box reach;
  /// `Image`: the pixels and their grid; `PushGroup`: the alpha in grid.a.
  std::shared_ptr<const Pixmap> image;
  Transform grid;
  FillRule rule = FillRule::NonZero;
  /// `Image`: sampled smoothly, or pixel by pixel.
  bool smooth = true;
};

Canvas::Canvas(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}
// Defined here, like the moves below, because destroying the list of steps needs the complete Op.
Canvas::~Canvas() = default;
std::vector<Canvas::StepInfo> Canvas::summary() const {
  std::vector<StepInfo> out;
  for (const Op& op : m_ops) {
    if (op.kind != Op::Kind::Fill && op.kind != Op::Kind::Stroke) continue;
    Color c;
    // A gradient is represented by its first stop, or by the default colour when it has none.
    if (const auto* solid = std::get_if<Color>(&op.paint)) c = *solid;
    else if (const auto& g = std::get<Gradient>(op.paint); !g.stops.empty()) c = g.stops.front().color;
    out.push_back({op.kind == Op::Kind::Stroke, op.kind == Op::Kind::Stroke ? op.style.width : 0, c, op.path});
  }
  return out;
}
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

void Canvas::clear(Rgb color) {
  m_background = color;
  m_ops.clear();
}

void Canvas::add(Op op) {
  // Only drawing steps may be dropped: losing a push or a pop would unbalance the replay.
  if (op.kind == Op::Kind::Fill || op.kind == Op::Kind::Stroke || op.kind == Op::Kind::Image) {
    if (!op.path || op.path->empty()) return;
    // Negated as a whole, so that a NaN in the box also drops the step.
    if (!(op.reach.x1 >= 0 && op.reach.y1 >= 0 && op.reach.x0 <= m_width && op.reach.y0 <= m_height)) return;
  }
  m_ops.push_back(std::move(op));
}

void Canvas::fill(const Transform& m, std::shared_ptr<const Path> path, const Color& paint) {
  if (!path) return;
  const Box reach = device_box(m, *path, EDGE_PX);
  add(Op{Op::Kind::Fill, m, std::move(path), paint, {}, {}, reach, {}, {}});
}

void Canvas::fill(const Transform& m, std::shared_ptr<const Path> path, const Gradient& paint) {
  if (!path) return;
  const Box reach = device_box(m, *path, EDGE_PX);
  add(Op{Op::Kind::Fill, m, std::move(path), paint, {}, {}, reach, {}, {}});
}

void Canvas::fill(const Transform& m, std::shared_ptr<const Path> path, const Color& paint, FillRule rule) {
  if (!path) return;
  const Box reach = device_box(m, *path, EDGE_PX);
  Op op{Op::Kind::Fill, m, std::move(path), paint, {}, {}, reach, {}, {}};
  op.rule = rule;
  add(std::move(op));
}

void Canvas::stroke(const Transform& m, std::shared_ptr<const Path> path, const Color& paint,
                    const StrokeStyle& style) {
  if (!path) return;
  const Box reach = device_box(m, *path, stroke_reach(m, style));
  add(Op{Op::Kind::Stroke, m, std::move(path), paint, style, {}, reach, {}, {}});
}

void Canvas::stroke(const Transform& m, std::shared_ptr<const Path> path, const Gradient& paint,
                    const StrokeStyle& style) {
  if (!path) return;
  const Box reach = device_box(m, *path, stroke_reach(m, style));
  add(Op{Op::Kind::Stroke, m, std::move(path), paint, style, {}, reach, {}, {}});
}

// Recorded without a reach, as every band has to apply it. The rectangle stays in user units, so a
// rotated clip keeps its shape.
void Canvas::push_clip(const Transform& m, double x0, double y0, double x1, double y1) {
  add(Op{Op::Kind::PushClip, m, nullptr, Color{}, {}, Box{x0, y0, x1, y1}, {}, {}, {}});
}

void Canvas::pop_clip() { add(Op{Op::Kind::PopClip, {}, nullptr, Color{}, {}, {}, {}, {}, {}}); }

// Two mappings are at work: m places the outline or rectangle on the canvas, and grid places the
// image's pixels in the same user space. The shape thus cuts out a part of the picture without
// moving it.
void Canvas::image(const Transform& m, double x0, double y0, double x1, double y1, std::shared_ptr<const Pixmap> image,
                   const Transform& grid, bool smooth, std::shared_ptr<const Path> outline) {
  if (!image || image->width == 0 || image->height == 0) return;
  if (outline && !outline->empty()) {
    const Box reach = device_box(m, *outline, EDGE_PX);
    Op op{Op::Kind::Image, m, std::move(outline), Color{}, {}, {}, reach, {}, {}};
    op.image = std::move(image);
    op.grid = grid;
    op.smooth = smooth;
    add(std::move(op));
    return;
  }
  auto box = std::make_shared<Path>();
  for (const auto& [kind, x, y] : {std::tuple{fonts::PathEl::Kind::MoveTo, x0, y0}, {fonts::PathEl::Kind::LineTo, x1, y0},
                                   {fonts::PathEl::Kind::LineTo, x1, y1}, {fonts::PathEl::Kind::LineTo, x0, y1}}) {
    fonts::PathEl e;
    e.kind = kind;
    e.points[0] = {x, y};
    box->elements.push_back(e);
  }
  const Box reach = device_box(m, *box, EDGE_PX);
  Op op{Op::Kind::Image, m, std::move(box), Color{}, {}, {}, reach, {}, {}};
  op.image = std::move(image);
  op.grid = grid;
  op.smooth = smooth;
  add(std::move(op));
}

void Canvas::push_group(double alpha) {
  Op op{Op::Kind::PushGroup, {}, nullptr, Color{}, {}, {}, {}, {}, {}};
  op.grid.a = std::clamp(alpha, 0.0, 1.0);
  add(std::move(op));
}

void Canvas::pop_group() { add(Op{Op::Kind::PopGroup, {}, nullptr, Color{}, {}, {}, {}, {}, {}}); }

namespace {

// Has to run after set_matrix, because cairo fixes the gradient's points in the user space in
// force when the source is set. Past both ends the end colours continue.
void set_paint(cairo_t* cr, const std::variant<Color, Gradient>& paint) {
  if (const auto* c = std::get_if<Color>(&paint)) return set_solid(cr, *c);
  const Gradient& g = std::get<Gradient>(paint);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(g.start[0], g.start[1], g.end[0], g.end[1]);
  for (const Gradient::Stop& s : g.stops)
    cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.color.r, s.color.g, s.color.b, s.color.a);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

// Shifts the canvas up by the band's first row: a point at canvas y 130 lands on row 30 of a band
// that starts at 100. It replaces the matrix, so steps do not build on one another's.
void set_matrix(cairo_t* cr, const Transform& m, double band_top) {
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f - band_top);
  cairo_set_matrix(cr, &matrix);
}

// A singular matrix would put the context into an error state for good,
// so such steps are skipped before they reach it.
bool singular(const Transform& m) {
  const double det = m.a * m.d - m.b * m.c;
  return !std::isfinite(det) || std::abs(det) < 1e-12 || !std::isfinite(m.e) || !std::isfinite(m.f);
}

// Fills the current path with the image; each band wraps the shared pixels
// in a surface of its own, so the workers share nothing but read-only data.
void paint_image(cairo_t* cr, const Pixmap& image, const Transform& grid, bool smooth) {
  if (singular(grid)) return;
  // cairo asks for a writable pointer, but the surface serves only as a source, so the shared
  // pixels are not written.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.argb.data()));
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(image.width),
                                                                 int(image.height), int(image.width) * 4);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  // cairo wants the mapping from user space to image pixels, and grid leads the other way.
  const Transform inv = grid.inverse();
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, inv.a, inv.b, inv.c, inv.d, inv.e, inv.f);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_source(cr, pattern);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  // Makes the context let go of the pattern, which refers to pixels cairo does not own.
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

}  // namespace

std::vector<uint8_t> Canvas::rasterise(unsigned threads) const {
  const size_t count = size_t(m_width) * m_height;
  std::vector<uint32_t> argb(count, 0);
  if (m_background) {
    const uint32_t bg = 0xFF000000u | uint32_t(m_background->r) << 16 | uint32_t(m_background->g) << 8 |
                        m_background->b;
    std::fill(argb.begin(), argb.end(), bg);
  }
  // At least one worker, and no more than there are rows. The band height rounds up, so 10 rows
  // for 4 workers make bands of 3, 3, 3 and 1, while 5 rows make only three bands.
  const unsigned workers = std::max(1u, std::min<unsigned>(threads, m_height));
  const uint32_t band = (m_height + workers - 1) / workers;
  const int stride = int(m_width) * 4;

  const auto paint_band = [&](uint32_t top, uint32_t rows) {
    unsigned char* data = reinterpret_cast<unsigned char*>(argb.data() + size_t(top) * m_width);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, int(m_width), int(rows), stride);
    cairo_t* cr = cairo_create(surface);
    int depth = 0;
    int skipped = 0;  // clips pushed while the context had failed
    std::vector<double> groups;  // the alphas of the open groups
    for (const Op& op : m_ops) {
      if (op.kind == Op::Kind::PushGroup) {
        cairo_identity_matrix(cr);
        cairo_push_group(cr);
        groups.push_back(op.grid.a);
        continue;
      }
      if (op.kind == Op::Kind::PopGroup) {
        if (groups.empty()) continue;
        // The group comes back placed by the matrix in force when it is
        // popped: the identity, as when it was pushed.
        cairo_identity_matrix(cr);
        cairo_pop_group_to_source(cr);
        // The alpha applies to the finished group, so shapes overlapping inside it do not show
        // through one another.
        cairo_paint_with_alpha(cr, groups.back());
        groups.pop_back();
        continue;
      }
      if (op.kind == Op::Kind::PopClip) {
        if (skipped > 0) --skipped;
        else if (depth > 0) {
          cairo_restore(cr);
          --depth;
        }
        continue;
      }
      if (op.kind == Op::Kind::PushClip) {
        if (singular(op.m)) {
          ++skipped;
          continue;
        }
        // A cairo clip can only shrink the area, so it takes a saved state to widen it again.
        cairo_save(cr);
        ++depth;
        set_matrix(cr, op.m, top);
        cairo_new_path(cr);
        cairo_rectangle(cr, op.clip.x0, op.clip.y0, op.clip.x1 - op.clip.x0, op.clip.y1 - op.clip.y0);
        cairo_clip(cr);
        continue;
      }
      if (op.reach.y1 < top || op.reach.y0 > double(top) + rows || singular(op.m)) continue;
      set_matrix(cr, op.m, top);
      set_path(cr, *op.path);
      if (op.kind == Op::Kind::Image) {
        paint_image(cr, *op.image, op.grid, op.smooth);
        continue;
      }
      set_paint(cr, op.paint);
      if (op.kind == Op::Kind::Fill) {
        cairo_set_fill_rule(cr, op.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
      } else {
        const StrokeStyle& s = op.style;
        cairo_set_line_width(cr, s.width);
        cairo_set_line_join(cr, s.join == Join::Round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_set_line_cap(cr, s.cap == Cap::Round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_miter_limit(cr, s.miter_limit);
        // An empty list turns dashing off; the setting would otherwise stay from an earlier
        // stroke.
        cairo_set_dash(cr, s.dashes.data(), int(s.dashes.size()), 0);
        cairo_stroke(cr);
      }
    }
    // Groups left open are still composited, innermost first; otherwise their drawing would be
    // lost.
    while (!groups.empty()) {
      cairo_identity_matrix(cr);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, groups.back());
      groups.pop_back();
    }
    while (depth-- > 0) cairo_restore(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  };

  if (workers == 1) {
    paint_band(0, m_height);
  } else {
    // The threads join when the pool goes out of scope, so all bands are done before the
    // conversion. Each captures top by value because the loop changes it while they run.
    std::vector<std::jthread> pool;
    pool.reserve(workers);
    for (uint32_t top = 0; top < m_height; top += band)
      pool.emplace_back([&, top] { paint_band(top, std::min(band, m_height - top)); });
  }

  std::vector<uint8_t> rgba(count * 4);
  // Shifting makes this independent of byte order: 0x80402010 becomes the bytes 40 20 10 80. The
  // colours stay premultiplied.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = argb[i];
    rgba[4 * i] = uint8_t(p >> 16);
    rgba[4 * i + 1] = uint8_t(p >> 8);
    rgba[4 * i + 2] = uint8_t(p);
    rgba[4 * i + 3] = uint8_t(p >> 24);
  }
  return rgba;
}

}  // namespace brivel::render
