// Line items: underlines, strike-throughs, squiggles, borders and bars,
// stroked in their style. Dashes and waves are described to the writer,
// not flattened here.

#include "pdf/exporter.h"

#include "pdf/shapes.h"

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

namespace {

/// A wave runs at most this far past its start.
constexpr float WAVE_REACH = 20000;

}  // namespace

void Exporter::line(Surface& s, const layout::display::draw::Line& l) {
  using layout::display::LineStyle;
  for (const float v : {l.x1, l.y1, l.x2, l.y2})
    if (!usable(v)) return;
  const float w = std::isfinite(l.width) ? std::clamp(l.width, 0.1f, 100.0f) : 0.5f;
  s.set_fill(std::nullopt);
  Stroke st;
  st.paint = Paint{l.color};
  st.opacity = norm(l.alpha);
  st.miter_limit = 10;
  st.join = LineJoin::Miter;
  st.cap = LineCap::Butt;
  st.width = w;
  const auto segment = [&](float dx, float dy) {
    Path p;
    p.move_to(l.x1 + dx, l.y1 + dy);
    p.line_to(l.x2 + dx, l.y2 + dy);
    return p;
  };
  switch (l.style) {
    case LineStyle::Dotted:
      st.dash = Dash{{w, 2 * w}, 0};
      s.set_stroke(st);
      s.draw_path(segment(0, 0));
      break;
    case LineStyle::Dashed:
      st.dash = Dash{{4 * w, 2 * w}, 0};
      s.set_stroke(st);
      s.draw_path(segment(0, 0));
      break;
    case LineStyle::Double:
    case LineStyle::Triple: {
      // Thin strokes side by side across the line's direction; a triple
      // adds one on the line itself.
      const bool triple = l.style == LineStyle::Triple;
      st.width = 0.6f * w;
      s.set_stroke(st);
      const float dx = l.x2 - l.x1, dy = l.y2 - l.y1;
      const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
      const float nx = -dy / len, ny = dx / len;
      const float off = (triple ? 1.2f : 0.9f) * w;
      s.draw_path(segment(off * nx, off * ny));
      if (triple) s.draw_path(segment(0, 0));
      s.draw_path(segment(-off * nx, -off * ny));
      break;
    }
    case LineStyle::Wavy: {
      const float xs = std::min(l.x1, l.x2), xe = std::max(l.x1, l.x2), y = l.y1;
      const float p = std::max(1.2f * w, 0.8f);
      Path path;
      path.move_to(xs, y);
      bool up = true;
      for (float x = xs; x < xe && x - xs < WAVE_REACH;) {
        const float next = std::min(x + 2 * p, xe);
        path.quad_to((x + next) / 2, up ? y - p : y + p, next, y);
        up = !up;
        x = next;
      }
      if (path.els.size() < 2) break;
      st.width = 0.8f * w;
      st.cap = LineCap::Round;
      s.set_stroke(st);
      s.draw_path(path);
      break;
    }
    case LineStyle::Solid:
    default:
      s.set_stroke(st);
      s.draw_path(segment(0, 0));
      break;
  }
  s.set_stroke(std::nullopt);
}

}  // namespace brivel::pdf
