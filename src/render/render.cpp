/*
 * Renders a laid-out page to pixels. A whole page gets its pixel size from the scale and then goes
 * through the same path as a region: clear to the paper colour, draw the watermark, paint the
 * display list in order, and rasterise at the end. The transform maps page units to pixels, and
 * its inverse gives the page area worth painting. The remaining helpers settle colours, sizes,
 * watermark placement and thread counts, and keep bad scales and sizes within usable bounds.
 */
#include "render/render.h"

#include "render/canvas.h"
#include "render/paint.h"

#include "layout/display/page_display.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "fonts/word.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace brivel::render {

namespace {

/// Items this far outside the pixmap still get painted (their effects and
/// strokes may reach in).
constexpr double CULL_MARGIN = 40;
constexpr float WATERMARK_SEMI = 89.0f / 255.0f;
constexpr float WATERMARK_SOLID = 204.0f / 255.0f;
constexpr double WATERMARK_MAX_SIZE = 200;
constexpr double WATERMARK_MAX_HEIGHT = 2000;

uint32_t clamp_pixels(uint32_t v) { return std::clamp<uint32_t>(v, 1, MAX_PIXELS); }

void draw_watermark(Canvas& canvas, const doc::Document& doc, const layout::page::Page& page, const Transform& m,
                    const RenderOptions& options) {
  const auto& wm = doc.settings.watermark;
  if (!wm) return;
  const fonts::word::Resolved resolved = fonts::word::resolve(wm->font, false, false);
  const fonts::FontFace& face = *resolved.face;
  const std::vector<fonts::ShapedGlyph> glyphs = fonts::shape(face, wm->text, {});
  // Advances are in font units, so dividing by this gives the text's width at size 1; the floor of
  // 1 avoids a division by zero.
  const double upem = std::max(face.units_per_em, 1.0);
  double advance = 0;
  for (const fonts::ShapedGlyph& g : glyphs) advance += g.x_advance;
  const double em_width = advance / upem;
  const auto place = watermark_place(page.w, page.h, page.markup_width, em_width, wm->diagonal);
  if (!place) return;
  const auto [size, angle, cx, cy] = *place;
  const Color paint = color(options.ink(wm->color), wm->semitransparent ? WATERMARK_SEMI : WATERMARK_SOLID);
  // The text's own frame: origin at the page centre, turned by the angle.
  const Transform frame = m.then_after(Transform{std::cos(angle), std::sin(angle), -std::sin(angle),
                                                 std::cos(angle), cx, cy});
  const double k = size / upem;
  // Starting half the text's width before the origin centres it on the page, and the baseline
  // offset below does much the same across the line.
  double pen = -size * em_width / 2;
  const double baseline = 0.35 * size;
  fonts::FontDb& db = fonts::FontDb::global();
  for (const fonts::ShapedGlyph& g : glyphs) {
    if (auto outline = db.outline(face, g.glyph); outline && !outline->empty())
      canvas.fill(frame.then_after(Transform{k, 0, 0, k, pen, baseline}), std::move(outline), paint);
    // The pen moves even when a glyph has no outline, so spaces keep their width.
    pen += g.x_advance * k;
  }
}

}  // namespace

std::optional<WatermarkPlace> watermark_place(float page_w, float page_h, float markup_width, double em_width,
                                              bool diagonal) {
  // Written as a negation so that NaN is turned away along with zero, the width of an empty text.
  if (!(em_width > 0)) return std::nullopt;
  const double w = std::max(double(page_w) - std::max(double(markup_width), 0.0), 1.0);
  const double h = std::min(double(page_h), WATERMARK_MAX_HEIGHT);
  WatermarkPlace out{0, 0, w / 2, h / 2};
  if (diagonal) {
    // The text spans half the page diagonal unless the size cap bites: a 600 × 800 page and an em
    // width of 4 give 1000 × 0.5 / 4 = 125, against 75 when level. The negative angle makes y fall
    // as x grows.
    out.size = std::min(std::sqrt(w * w + h * h) * 0.5 / em_width, WATERMARK_MAX_SIZE);
    out.angle = -std::atan(h / w);
  } else {
    out.size = std::min(w * 0.5 / em_width, WATERMARK_MAX_SIZE);
  }
  return out;
}

// The result applies `in` first and this transform second: a scale by 2 taken after a shift of 5
// in x moves the origin by 10, not 5.
Transform Transform::then_after(const Transform& in) const {
  return {a * in.a + c * in.b, b * in.a + d * in.b, a * in.c + c * in.d,
          b * in.c + d * in.d, a * in.e + c * in.f + e, b * in.e + d * in.f + f};
}

Transform Transform::inverse() const {
  const double det = a * d - b * c;
  // A transform that flattens the plane has no inverse, so a default Transform stands in for it.
  if (!std::isfinite(det) || det == 0) return {};
  return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

std::array<double, 2> Transform::apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

Rgb RenderOptions::ink(Rgb c) const {
  if (!dark) return c;
  const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  // One shift for all three channels swaps light and dark while keeping their differences: (200,
  // 100, 50) has d = 5 and becomes (205, 105, 55). Black turns to 255 and white to 0, and the
  // scaling below then lifts that 0 to `dark_floor`.
  const int d = (255 - hi) - lo;
  const auto channel = [&](uint8_t v) {
    const int inverted = std::clamp(int(v) + d, 0, 255);
    return uint8_t(std::min(dark_floor + inverted * (255 - dark_floor) / 255, 255));
  };
  return Rgb{channel(c.r), channel(c.g), channel(c.b)};
}

Color color(Rgb c, float alpha) {
  // NaN compares false everywhere, so it falls through to 0.
  const float clamped = alpha >= 0 ? std::min(alpha, 1.0f) : 0.0f;
  // Alpha is cut down to a whole step of 255, so 0.5 becomes 127 / 255.
  const float a8 = std::trunc(std::clamp(clamped * 255.0f, 0.0f, 255.0f));
  return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a8 / 255.0f};
}

// One processor is left free and eight threads are the ceiling: 4 gives 3 and 16 gives 8. Zero is
// what the standard library reports when the count is unknown.
uint16_t threads_for(unsigned processors) {
  if (processors == 0) return 2;
  if (processors == 1) return 1;
  return uint16_t(std::min(processors - 1, 8u));
}

uint16_t default_threads() { return threads_for(std::thread::hardware_concurrency()); }

uint32_t pixel_size(float points, float scale) {
  const double v = std::ceil(double(points) * double(scale));
  uint32_t n = 0;
  // Compared before the cast, because converting a double beyond the integer's range is undefined.
  // NaN fails both tests and ends as 1 pixel after the clamp.
  if (v >= double(std::numeric_limits<uint32_t>::max())) n = std::numeric_limits<uint32_t>::max();
  else if (v > 0) n = uint32_t(v);
  return clamp_pixels(n);
}

float whole_page_scale(const layout::page::Page& page, float scale) {
  if (!std::isfinite(scale) || scale <= 0) return scale;
  float fit = scale;
  // Each side can only lower `fit`, so the result suits both. The height is capped here as in
  // render_page, or tall pages would be shrunk for rows that are not drawn.
  for (const float side : {page.w, std::min(page.h, MAX_PAGE_HEIGHT)}) {
    if (!std::isfinite(side) || side <= 0) continue;
    float s = std::min(fit, float(MAX_PIXELS) / side);
    // Rounding may leave the side a pixel over the limit.
    while (s > 0 && std::ceil(double(side) * double(s)) > double(MAX_PIXELS)) s = std::nextafter(s, 0.0f);
    fit = s;
  }
  return fit > 0 ? fit : scale;
}

Rendered render_page(const doc::Document& doc, const layout::page::Page& page, float scale,
                     const RenderOptions& options) {
  const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  const uint32_t width = pixel_size(page.w, s);
  const uint32_t height = pixel_size(std::min(page.h, MAX_PAGE_HEIGHT), s);
  return render_region(doc, page, width, height, Transform::scale(s), options);
}

Rendered render_region(const doc::Document& doc, const layout::page::Page& page, uint32_t width, uint32_t height,
                       const Transform& transform, const RenderOptions& options) {
  width = clamp_pixels(width);
  height = clamp_pixels(height);
  Canvas canvas(width, height);
  canvas.clear(options.ink(doc.settings.page_color.value_or(options.paper)));
  const layout::display::DrawList list = layout::display::page_display(doc, page, options.display);
  const Transform back = transform.inverse();
  // Culling happens in page units, so the pixel rectangle is mapped back first. The margin is
  // therefore in page units too: at scale 2 it reaches 80 pixels.
  Cull cull = map_cull(back, Cull{0, 0, double(width), double(height)});
  cull = Cull{cull.x0 - CULL_MARGIN, cull.y0 - CULL_MARGIN, cull.x1 + CULL_MARGIN, cull.y1 + CULL_MARGIN};
  // Drawn before the items so that page content covers the watermark.
  draw_watermark(canvas, doc, page, transform, options);
  for (const layout::display::Draw& item : list) draw(canvas, doc, item, transform, cull, options);
  std::vector<std::string> stand_ins;
  layout::display::stand_ins(list, stand_ins);
  return Rendered{canvas.rasterise(default_threads()), width, height, layout::display::missing_glyphs(list),
                  std::move(stand_ins)};
}

}  // namespace brivel::render
