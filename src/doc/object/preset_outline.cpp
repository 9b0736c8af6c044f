/*
 * Turns a preset shape's name into something that can be drawn: a polygon from outline, or a
 * ShapeKind from drawn_kind for presets without one. The two sets of names do not overlap, and
 * drawable asks both. In outline the box is first made finite and non-negative, adjust values are
 * scaled and limited to it, one branch emits the points, and a last pass replaces non-finite
 * coordinates. Curves become short straight steps, and y grows downward, so rising angles run
 * clockwise on screen.
 */
#include "doc/object/preset_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace brivel::doc::preset {

namespace {

using P = geom::Point;

constexpr double DEG = std::numbers::pi / 180.0;

// Limits v to lo..hi. A hi below lo is raised to lo, since std::clamp is undefined for reversed
// bounds.
float clampf(double v, double lo, double hi) {
  // NaN would pass through std::clamp unchanged, so non-finite input takes the lower bound here.
  if (!std::isfinite(v)) return static_cast<float>(lo);
  return static_cast<float>(std::clamp(v, lo, std::max(lo, hi)));
}

// A right-pointing block arrow of length l and thickness t.
std::vector<P> arrow(double l, double t, double s, double h) {
  // Half the shaft's thickness, measured from the centre line: s = 0.5 and t = 40 give 10, a shaft
  // from y = 10 to y = 30.
  const double c = std::clamp(s * t / 2, 0.0, t / 2);
  // Where the head begins. With l = 100, t = 40 and h = 0.5 the head is 20 long and x is 80; it
  // never takes more than half the length.
  const double x = l - std::clamp(h * std::min(l, t), 0.0, l / 2);
  return {{0, float(t / 2 - c)}, {float(x), float(t / 2 - c)}, {float(x), 0},          {float(l), float(t / 2)},
          {float(x), float(t)},  {float(x), float(t / 2 + c)}, {0, float(t / 2 + c)}};
}

// 37 points of an elliptic arc from `start` through `sweep` degrees.
void sector(std::vector<P>& out, double cx, double cy, double rx, double ry, double start, double sweep, bool reverse) {
  // Both ends are included, so 36 steps give 37 points; a sweep of 180 degrees advances 5 degrees
  // a step.
  for (int i = 0; i <= 36; ++i) {
    // Reverse visits the same angles from the far end back, which lets a second arc continue where
    // the first one stopped.
    const int k = reverse ? 36 - i : i;
    const double a = (start + sweep * k / 36.0) * DEG;
    out.push_back({float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))});
  }
}

// Degrees from the first angle forward to the second, both given in 60000ths of a degree. For
// 10800000 and 0 the start is 180, the difference -180, and adding 360 gives a sweep of 180.
double sweep_of(double adj1, double adj2) {
  const double start = adj1 / 60000.0;
  double sweep = std::fmod(adj2 / 60000.0 - start, 360.0);
  if (sweep < 0) sweep += 360.0;
  return sweep;
}

}  // namespace

std::optional<Outline> outline(std::string_view name, float wf, float hf, const AdjLookup& adj) {
  // With sides that are finite and at least 0, the upper limits below, such as W / 2, never fall
  // under their lower limit of 0.
  const double W = std::isfinite(wf) ? std::max(wf, 0.0f) : 0.0, H = std::isfinite(hf) ? std::max(hf, 0.0f) : 0.0;
  const double m = std::min(W, H);
  // Adjust values are 100000ths of a length: 25000 becomes 0.25. Angles are in another unit, so
  // the pie and blockArc branches call adj directly for them.
  const auto a = [&](std::string_view n, double d) { return adj(n, d) / 100000.0; };
  Outline o;
  auto& pts = o.points;
  const auto pt = [&](double x, double y) { pts.push_back({float(x), float(y)}); };
  if (name == "diamond") {
    pt(W / 2, 0), pt(W, H / 2), pt(W / 2, H), pt(0, H / 2);
  } else if (name == "triangle") {
    // The apex moves along the full width, not the shorter side as in the branches below: 50000
    // puts it at W / 2.
    const double x = clampf(a("adj", 50000) * W, 0, W);
    pt(x, 0), pt(W, H), pt(0, H);
  } else if (name == "rtTriangle") {
    pt(0, 0), pt(0, H), pt(W, H);
  } else if (name == "parallelogram") {
    const double d = clampf(a("adj", 25000) * m, 0, W);
    pt(0, H), pt(d, 0), pt(W, 0), pt(W - d, H);
  } else if (name == "trapezoid") {
    // Capped at half the width so the slanted sides can meet but not cross. A 200 by 100 box with
    // the default gives an inset of 25.
    const double d = clampf(a("adj", 25000) * m, 0, W / 2);
    pt(0, H), pt(d, 0), pt(W - d, 0), pt(W, H);
  } else if (name == "hexagon") {
    const double d = clampf(a("adj", 25000) * m, 0, W / 2);
    pt(0, H / 2), pt(d, 0), pt(W - d, 0), pt(W, H / 2), pt(W - d, H), pt(d, H);
  } else if (name == "chevron") {
    const double d = clampf(a("adj", 50000) * m, 0, W);
    pt(0, 0), pt(W - d, 0), pt(W, H / 2), pt(W - d, H), pt(0, H), pt(d, H / 2);
  } else if (name == "homePlate") {
    const double x = W - clampf(a("adj", 50000) * m, 0, W);
    pt(0, 0), pt(x, 0), pt(W, H / 2), pt(x, H), pt(0, H);
  } else if (name == "pentagon") {
    for (int k = 0; k < 5; ++k) {
      // Starting at -90 degrees puts the first corner at the middle of the top edge; the others
      // follow 72 degrees apart.
      const double ang = (72.0 * k - 90.0) * DEG;
      pt(W / 2 + W / 2 * std::cos(ang), H / 2 + H / 2 * std::sin(ang));
    }
  } else if (name == "roundRect") {
    const double r = clampf(a("adj", 16667) * m, 0, m / 2);
    // Centre and start angle of each corner arc, clockwise from the top right. The straight sides
    // need no points of their own: they join one arc's last point to the next arc's first.
    const std::array<std::array<double, 3>, 4> corners = {
        {{W - r, r, -90}, {W - r, H - r, 0}, {r, H - r, 90}, {r, r, 180}}};
    for (const auto& [cx, cy, start] : corners)
      for (int k = 0; k <= 6; ++k) {
        const double ang = (start + 15.0 * k) * DEG;
        pt(cx + r * std::cos(ang), cy + r * std::sin(ang));
      }
  } else if (name == "pie") {
    const double a1 = adj("adj1", 0), a2 = adj("adj2", 16200000);
    // The centre comes first, so closing the polygon draws both straight edges of the slice.
    pt(W / 2, H / 2);
    sector(pts, W / 2, H / 2, W / 2, H / 2, a1 / 60000.0, sweep_of(a1, a2), false);
  } else if (name == "blockArc") {
    const double a1 = adj("adj1", 10800000), a2 = adj("adj2", 0);
    const double t = clampf(a("adj3", 25000) * m, 0, m / 2);
    const double start = a1 / 60000.0, sweep = sweep_of(a1, a2);
    sector(pts, W / 2, H / 2, W / 2, H / 2, start, sweep, false);
    // The inner arc runs backwards so that both arcs form one loop around the band. Since t is at
    // most m / 2, the inner radii cannot go negative.
    sector(pts, W / 2, H / 2, W / 2 - t, H / 2 - t, start, sweep, true);
  } else if (name == "rightArrow" || name == "leftArrow" || name == "upArrow" || name == "downArrow") {
    const double s = a("adj1", 50000), h = a("adj2", 50000);
    const bool across = name == "rightArrow" || name == "leftArrow";
    // The arrow is built pointing right along its own length, then mirrored for left, or given
    // swapped axes for up and down. For upArrow the tip at p.x = H lands at y = 0.
    for (const P& p : arrow(across ? W : H, across ? H : W, s, h)) {
      if (name == "rightArrow") pts.push_back(p);
      else if (name == "leftArrow") pts.push_back({float(W - p.x), p.y});
      else if (name == "upArrow") pts.push_back({p.y, float(H - p.x)});
      else pts.push_back({p.y, p.x});
    }
  } else if (name == "leftRightArrow" || name == "upDownArrow") {
    const bool across = name == "leftRightArrow";
    const double L = across ? W : H, T = across ? H : W;
    const double hs = std::clamp(a("adj1", 50000) * T / 2, 0.0, T / 2);
    // Each head takes at most half the length, so the two can touch but not overlap.
    const double hd = std::clamp(a("adj2", 50000) * m, 0.0, L / 2);
    const double raw[10][2] = {{0, T / 2},      {hd, 0},           {hd, T / 2 - hs}, {L - hd, T / 2 - hs},
                               {L - hd, 0},     {L, T / 2},        {L - hd, T},      {L - hd, T / 2 + hs},
                               {hd, T / 2 + hs}, {hd, T}};
    for (const auto& q : raw) across ? pt(q[0], q[1]) : pt(q[1], q[0]);
  } else {
    return std::nullopt;
  }
  // Arrow ratios and arc angles do not pass through clampf, so a NaN adjust value can reach the
  // points; zeroing it here keeps every returned coordinate finite.
  for (P& p : pts) {
    if (!std::isfinite(p.x)) p.x = 0;
    if (!std::isfinite(p.y)) p.y = 0;
  }
  return o;
}

std::optional<ShapeKind> drawn_kind(std::string_view name) {
  using K = ShapeKind;
  struct Named {
    std::string_view name;
    K kind;
  };
  static constexpr Named TABLE[] = {
      {"rect", K::Rectangle},
      {"flowChartProcess", K::Rectangle},
      {"ellipse", K::Ellipse},
      {"flowChartConnector", K::Ellipse},
      {"flowChartDecision", K::Diamond},
      {"heart", K::Heart},
      {"star4", K::Star},
      {"star5", K::Star},
      {"star6", K::Star},
      {"line", K::Line},
      {"straightConnector1", K::StraightConnector},
      {"bentConnector2", K::ElbowConnector},
      {"bentConnector3", K::ElbowConnector},
      {"bentConnector4", K::ElbowConnector},
      {"bentConnector5", K::ElbowConnector},
      {"curvedConnector2", K::CurvedConnector},
      {"curvedConnector3", K::CurvedConnector},
      {"curvedConnector4", K::CurvedConnector},
      {"curvedConnector5", K::CurvedConnector},
  };
  // Names match exactly, including case. Several may share a kind: bentConnector2 to
  // bentConnector5 all become ElbowConnector.
  for (const Named& n : TABLE)
    if (n.name == name) return n.kind;
  return std::nullopt;
}

bool drawable(std::string_view name) {
  if (drawn_kind(name)) return true;
  // Whether outline returns a value depends on the name alone, so a unit box and a lookup that
  // echoes each fallback are enough.
  return outline(name, 1, 1, [](std::string_view, double d) { return d; }).has_value();
}

}  // namespace brivel::doc::preset
