/*
 * Turns rectangles, preset shape kinds and font-style outlines into Path elements for a surface to
 * draw. The rectangle checks come first and an unusable one yields an empty optional, so callers
 * test the result before drawing. Preset shapes are worked out from the rectangle's edges and
 * centre, with y growing downwards. append_path instead adds to a path the caller owns, so several
 * outlines can be gathered into one. No state is kept between calls.
 */
#include "pdf/shapes.h"

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

// The finite test comes before the clamp, so minus infinity gives 1 as well, not 0.
float norm(float alpha) { return std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f; }

bool usable(float v) { return std::isfinite(v) && std::fabs(v) < USABLE_LIMIT; }

// A width or height of exactly 0 is refused too, so shape_path gives nothing for a rectangle
// without height, even for a Line.
bool usable(const geom::Rect& r) { return usable(r.x) && usable(r.y) && usable(r.w) && usable(r.h) && r.w > 0 && r.h > 0; }

std::optional<Path> rect_path(const geom::Rect& r) {
  if (!usable(r)) return std::nullopt;
  return Path::rect(r);
}

namespace {

// The first point becomes the move and the close draws the last edge, so the list must not repeat
// its first point.
Path polygon(std::initializer_list<std::pair<float, float>> points) {
  Path p;
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) p.move_to(x, y);
    else p.line_to(x, y);
    first = false;
  }
  p.close();
  return p;
}

}  // namespace

std::optional<Path> shape_path(doc::ShapeKind kind, const geom::Rect& r) {
  if (!usable(r)) return std::nullopt;
  using K = doc::ShapeKind;
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  const float cx = x + w / 2, cy = y + h / 2;
  switch (kind) {
    case K::Rectangle:
    case K::TextBox:
    case K::Freeform:
      return polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    case K::RoundedRectangle: {
      const float rr = 0.16f * std::min(w, h);
      // The factor is 1 − 0.5522848, the distance of a control point from the corner instead of
      // from the arc's end. For a 100 × 50 rectangle rr is 8 and k about 3.58.
      const float k = 0.44771522f * rr;
      Path p;
      p.move_to(x + rr, y);
      p.line_to(x + w - rr, y);
      p.cubic_to(x + w - k, y, x + w, y + k, x + w, y + rr);
      p.line_to(x + w, y + h - rr);
      p.cubic_to(x + w, y + h - k, x + w - k, y + h, x + w - rr, y + h);
      p.line_to(x + rr, y + h);
      p.cubic_to(x + k, y + h, x, y + h - k, x, y + h - rr);
      p.line_to(x, y + rr);
      p.cubic_to(x, y + k, x + k, y, x + rr, y);
      p.close();
      return p;
    }
    case K::Ellipse: {
      // With kappa = 4/3 · (√2 − 1) a cubic follows a quarter of a circle closely. The four curves
      // run from the right end through bottom, left and top.
      const float rx = w / 2, ry = h / 2, kappa = 0.5522848f;
      Path p;
      p.move_to(cx + rx, cy);
      p.cubic_to(cx + rx, cy + kappa * ry, cx + kappa * rx, cy + ry, cx, cy + ry);
      p.cubic_to(cx - kappa * rx, cy + ry, cx - rx, cy + kappa * ry, cx - rx, cy);
      p.cubic_to(cx - rx, cy - kappa * ry, cx - kappa * rx, cy - ry, cx, cy - ry);
      p.cubic_to(cx + kappa * rx, cy - ry, cx + rx, cy - kappa * ry, cx + rx, cy);
      p.close();
      return p;
    }
    case K::Triangle:
      return polygon({{cx, y}, {x + w, y + h}, {x, y + h}});
    case K::Diamond:
      return polygon({{cx, y}, {x + w, cy}, {cx, y + h}, {x, cy}});
    case K::Arrow: {
      const float b = 0.2f * h;
      // The head is half the height long and the shaft 0.4 of the height thick. At the origin with
      // w = 100 and h = 40, the head starts at x = 80 and the shaft spans y 12 to 28.
      const float hx = x + w - 0.5f * h;
      return polygon({{x, cy - b}, {hx, cy - b}, {hx, y}, {x + w, cy}, {hx, y + h}, {hx, cy + b}, {x, cy + b}});
    }
    case K::Star: {
      Path p;
      for (int k = 0; k < 10; ++k) {
        // Ten corners, 36° apart, start at −90°, which is the top because y grows downwards. Even
        // ones are tips touching the rectangle's ellipse, odd ones lie at 0.4 of that distance.
        const float theta = static_cast<float>(k) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
        const float f = k % 2 == 0 ? 1.0f : 0.4f;
        const float px = cx + std::cos(theta) * w / 2 * f;
        const float py = cy + std::sin(theta) * h / 2 * f;
        if (k == 0) p.move_to(px, py);
        else p.line_to(px, py);
      }
      p.close();
      return p;
    }
    case K::Heart: {
      const float t = y + 0.3f * h, u = y + 0.6f * h;
      Path p;
      p.move_to(cx, t);
      p.cubic_to(cx, y, x, y, x, t);
      p.cubic_to(x, u, cx - 0.1f * w, y + 0.75f * h, cx, y + h);
      p.cubic_to(cx + 0.1f * w, y + 0.75f * h, x + w, u, x + w, t);
      p.cubic_to(x + w, y, cx, y, cx, t);
      p.close();
      return p;
    }
    case K::Line:
    case K::StraightConnector:
    case K::ElbowConnector:
    case K::CurvedConnector:
      // These leave the switch for the open diagonal below, as does a value without a case.
      break;
  }
  Path p;
  p.move_to(x, y);
  p.line_to(x + w, y + h);
  return p;
}

void append_path(Path& path, const fonts::Outline& outline) {
  using K = fonts::PathEl::Kind;
  // Where the subpath that was closed last began, for pieces that follow
  // a close without a move of their own.
  std::optional<std::pair<float, float>> start;
  bool after_close = false;
  for (const fonts::PathEl& e : outline.elements) {
    const auto pt = [&](size_t i) {
      return std::pair{static_cast<float>(e.points[i].x), static_cast<float>(e.points[i].y)};
    };
    const auto reopen = [&] {
      // A close is followed by a fresh move, so move, line, close, line becomes move, line, close,
      // move to the first point, line. The flag is local, so a close already in the path before
      // this call does not trigger it.
      if (after_close && start) path.move_to(start->first, start->second);
      after_close = false;
    };
    switch (e.kind) {
      case K::MoveTo: {
        const auto [x, y] = pt(0);
        // The test looks at the path, not the outline, so a trailing move left by an earlier call
        // is replaced as well.
        if (!path.els.empty() && path.els.back().op == Path::Op::Move) path.els.pop_back();
        path.move_to(x, y);
        start = {x, y};
        after_close = false;
        break;
      }
      case K::LineTo: {
        reopen();
        const auto [x, y] = pt(0);
        path.line_to(x, y);
        break;
      }
      case K::QuadTo: {
        reopen();
        const auto [qx, qy] = pt(0);
        const auto [x, y] = pt(1);
        path.quad_to(qx, qy, x, y);
        break;
      }
      case K::CurveTo: {
        reopen();
        const auto [x1, y1] = pt(0);
        const auto [x2, y2] = pt(1);
        const auto [x, y] = pt(2);
        path.cubic_to(x1, y1, x2, y2, x, y);
        break;
      }
      case K::Close:
        if (path.els.empty() || path.els.back().op == Path::Op::Close) break;
        path.close();
        after_close = true;
        break;
    }
  }
}

}  // namespace brivel::pdf
