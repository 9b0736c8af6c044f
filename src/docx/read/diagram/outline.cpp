// Preset outlines of diagram shapes: which presets draw as a shape kind,
// their adjustments, and the polygons the others (and every rotated or
// flipped shape) are drawn as.

#include "docx/read/diagram/diagram.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivel::docx::read::diagram {

namespace {

constexpr double RADIANS = 0.017453292519943295;

// Unlike std::clamp this accepts lo > hi, returning lo, and turns NaN into lo, because both
// comparisons with NaN are false and the order of the arguments decides.
double clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<double> number(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  // std::from_chars accepts no leading plus, so one is removed. A second sign after it is left in
  // place, which makes "+-5" fail instead of reading as -5.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  // Only plain decimal numbers: no "inf", "nan" or hexadecimal forms.
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text must be consumed, so "12-3" is refused instead of read as 12; a number too
  // large for a double is refused through ec.
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::vector<Pt> rounded_rect(double w, double h, double a) {
  const double m = std::min(w, h);
  // The radius is a fraction of the shorter side, at most half of it, so neighbouring arcs can
  // meet but not overlap. A 100 × 40 box with a = 0.25 gets radius 10.
  const double r = clamp(a * m, 0, m / 2);
  // Each entry is an arc's centre and start angle. From the top right corner on they run clockwise
  // on the page, since y grows downwards, and the straight sides appear by joining one arc's end
  // to the next one's start.
  const std::array<std::array<double, 3>, 4> corners = {{{w - r, r, -90}, {w - r, h - r, 0}, {r, h - r, 90}, {r, r, 180}}};
  std::vector<Pt> pts;
  pts.reserve(28);
  for (const auto& [cx, cy, start] : corners)
    for (int k = 0; k <= 6; ++k) {
      const double t = (start + 15.0 * k) * RADIANS;
      pts.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
  return pts;
}

std::vector<Pt> double_arrow(double len, double thick, double m, double s, double h) {
  const double hs = clamp(s * thick / 2, 0, thick / 2);
  // Each head takes at most half the length, so the two can touch but never cross.
  const double hd = clamp(h * m, 0, len / 2);
  const double mid = thick / 2;
  return {{0, mid},          {hd, 0},         {hd, mid - hs},  {len - hd, mid - hs}, {len - hd, 0},
          {len, mid},        {len - hd, thick}, {len - hd, mid + hs}, {hd, mid + hs}, {hd, thick}};
}

}  // namespace

std::optional<doc::ShapeKind> kind_of(std::string_view p) {
  using K = doc::ShapeKind;
  if (p == "roundRect") return K::RoundedRectangle;
  if (p == "ellipse") return K::Ellipse;
  if (p == "triangle") return K::Triangle;
  if (p == "diamond") return K::Diamond;
  if (p == "rightArrow") return K::Arrow;
  if (p == "star4" || p == "star5" || p == "star6") return K::Star;
  if (p == "heart") return K::Heart;
  constexpr std::array<std::string_view, 16> outlined = {
      "pie",       "blockArc",      "pentagon",   "hexagon",   "chevron",  "homePlate",
      "trapezoid", "parallelogram", "rtTriangle", "leftArrow", "upArrow",  "downArrow",
      "leftRightArrow", "upDownArrow", "line",    "straightConnector1"};
  // These have no matching kind and must be outlined even when unturned. A preset that is in
  // neither list falls to Rectangle, and outline() ends with the same choice.
  if (std::find(outlined.begin(), outlined.end(), p) != outlined.end()) return std::nullopt;
  return K::Rectangle;
}

double raw_adj(const El* prst_geom, std::string_view name, double fallback) {
  const El* av = prst_geom ? prst_geom->child("a:avLst") : nullptr;
  if (!av) return fallback;
  for (const El& gd : av->children("a:gd")) {
    // The first entry with the right name decides. If its formula is not a plain value the
    // fallback is used, without looking at later entries.
    if (gd.attr("name") != std::optional<std::string_view>(name)) continue;
    const auto fmla = gd.attr("fmla");
    if (!fmla || !fmla->starts_with("val ")) return fallback;
    const auto v = number(fmla->substr(4));
    return v ? clamp(*v, -1e9, 1e9) : fallback;
  }
  return fallback;
}

std::vector<Pt> arrow(double len, double thick, double shaft, double head) {
  // Half the shaft's thickness, held within the arrow's own.
  const double c = clamp(shaft * thick / 2, 0, thick / 2);
  // The head's length is a fraction of the shorter side, and at most half the length. With len
  // 100, thick 40 and both fractions 0.5, the head starts at x = 80 and the shaft runs from y = 10
  // to y = 30.
  const double x = len - clamp(head * std::min(len, thick), 0, len / 2);
  const double mid = thick / 2;
  return {{0, mid - c}, {x, mid - c}, {x, 0}, {len, mid}, {x, thick}, {x, mid + c}, {0, mid + c}};
}

std::vector<Pt> sector(Pt centre, Pt radii, double start, double sweep) {
  std::vector<Pt> pts;
  pts.reserve(37);
  // 36 steps need 37 points, so both ends of the arc are included. A positive sweep runs clockwise
  // because y grows downwards.
  for (int i = 0; i <= 36; ++i) {
    const double t = (start + sweep * i / 36) * RADIANS;
    pts.push_back({centre[0] + radii[0] * std::cos(t), centre[1] + radii[1] * std::sin(t)});
  }
  return pts;
}

double sweep_of(double start, double end) {
  // fmod keeps the sign of the difference, so a negative one is moved up a turn: from 270 to 0
  // gives -270, then 90. Equal angles give 0, not a full circle.
  double s = std::fmod(end - start, 360.0);
  if (s < 0) s += 360;
  return s;
}

Pt turn_arrow(std::string_view p, double w, double h, Pt pt) {
  const auto [x, y] = pt;
  // The arrow was built along its length, so x is the distance from the tail. A left arrow mirrors
  // it, an up arrow measures it from the bottom edge, and a down arrow only swaps the axes. A tip
  // at x = h in an up arrow lands at y = 0.
  if (p == "leftArrow") return {w - x, y};
  if (p == "upArrow") return {y, h - x};
  if (p == "downArrow" || p == "upDownArrow") return {y, x};
  return pt;
}

bool closed_outline(std::string_view p) { return p != "line" && p != "straightConnector1"; }

std::optional<std::vector<Pt>> outline(std::string_view p, double w, double h, const El* g) {
  const double m = std::min(w, h);
  // Shape adjustments are in 100,000ths, so 25,000 is 0.25. The angles of pie and blockArc use
  // another unit and call raw_adj directly.
  auto adj = [&](std::string_view name, double fallback) { return raw_adj(g, name, fallback) / 100'000; };
  if (p == "ellipse" || p == "heart" || p == "star4" || p == "star5" || p == "star6") return std::nullopt;
  if (p == "diamond") return std::vector<Pt>{{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
  if (p == "triangle") {
    // The adjustment places the apex along the top edge; 50,000 centres it.
    const double x = clamp(adj("adj", 50'000) * w, 0, w);
    return std::vector<Pt>{{x, 0}, {w, h}, {0, h}};
  }
  if (p == "rtTriangle") return std::vector<Pt>{{0, 0}, {0, h}, {w, h}};
  if (p == "parallelogram") {
    const double d = clamp(adj("adj", 25'000) * m, 0, w);
    return std::vector<Pt>{{0, h}, {d, 0}, {w, 0}, {w - d, h}};
  }
  if (p == "trapezoid") {
    // The inset is measured on the shorter side but capped at half the width, so the top corners
    // can meet but not swap places.
    const double d = clamp(adj("adj", 25'000) * m, 0, w / 2);
    return std::vector<Pt>{{0, h}, {d, 0}, {w - d, 0}, {w, h}};
  }
  if (p == "hexagon") {
    const double d = clamp(adj("adj", 25'000) * m, 0, w / 2);
    return std::vector<Pt>{{0, h / 2}, {d, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {d, h}};
  }
  if (p == "chevron") {
    const double d = clamp(adj("adj", 50'000) * m, 0, w);
    return std::vector<Pt>{{0, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {0, h}, {d, h / 2}};
  }
  if (p == "homePlate") {
    const double x = w - clamp(adj("adj", 50'000) * m, 0, w);
    return std::vector<Pt>{{0, 0}, {x, 0}, {w, h / 2}, {x, h}, {0, h}};
  }
  if (p == "pentagon") {
    std::vector<Pt> pts;
    for (int k = 0; k < 5; ++k) {
      // Starts at the top, a quarter turn before the x axis, and steps 72 degrees around the
      // ellipse that fits the box.
      const double t = (72.0 * k - 90) * RADIANS;
      pts.push_back({w / 2 + w / 2 * std::cos(t), h / 2 + h / 2 * std::sin(t)});
    }
    return pts;
  }
  if (p == "roundRect") return rounded_rect(w, h, adj("adj", 16'667));
  if (p == "pie" || p == "blockArc") {
    const bool pie = p == "pie";
    // Angles are in 60,000ths of a degree. The defaults give a pie from 0 to 270 degrees and an
    // arc from 180 to 0, which sweeps 180 degrees over the top half.
    const double start = raw_adj(g, "adj1", pie ? 0 : 10'800'000) / 60'000;
    const double end = raw_adj(g, "adj2", pie ? 16'200'000 : 0) / 60'000;
    const double sweep = sweep_of(start, end);
    const Pt centre = {w / 2, h / 2};
    std::vector<Pt> pts;
    // Beginning at the centre makes the closing line and the first line the pie's two straight
    // edges.
    if (pie) pts.push_back(centre);
    const std::vector<Pt> outer = sector(centre, {w / 2, h / 2}, start, sweep);
    pts.insert(pts.end(), outer.begin(), outer.end());
    if (!pie) {
      // The band is at most half the shorter side, which keeps the inner radii from going
      // negative.
      const double t = clamp(adj("adj3", 25'000) * m, 0, m / 2);
      const std::vector<Pt> inner = sector(centre, {w / 2 - t, h / 2 - t}, start, sweep);
      // The inner arc is added backwards so that the outline goes out along one arc and returns
      // along the other; in the same order the joining lines would cross the band.
      pts.insert(pts.end(), inner.rbegin(), inner.rend());
    }
    return pts;
  }
  const bool vertical = p == "upArrow" || p == "downArrow" || p == "upDownArrow";
  // Vertical arrows are built lying down with the sides exchanged, and turn_arrow then stands them
  // up in the real box.
  const double len = vertical ? h : w, thick = vertical ? w : h;
  if (p == "rightArrow" || p == "leftArrow" || p == "upArrow" || p == "downArrow" || p == "leftRightArrow" ||
      p == "upDownArrow") {
    const double s = adj("adj1", 50'000), hd = adj("adj2", 50'000);
    std::vector<Pt> pts = (p == "leftRightArrow" || p == "upDownArrow") ? double_arrow(len, thick, m, s, hd)
                                                                       : arrow(len, thick, s, hd);
    for (Pt& pt : pts) pt = turn_arrow(p, w, h, pt);
    return pts;
  }
  if (p == "line" || p == "straightConnector1") return std::vector<Pt>{{0, 0}, {w, h}};
  return std::vector<Pt>{{0, 0}, {w, 0}, {w, h}, {0, h}};
}

std::vector<doc::PathSeg> outline_path(std::span<const Pt> points, double w, double h, bool flip_h, bool flip_v,
                                       double degrees, double left, double top, bool closed) {
  const double t = degrees * RADIANS, c = std::cos(t), s = std::sin(t);
  auto fix = [](double v) {
    if (std::isnan(v)) return 0.0f;
    return static_cast<float>(clamp(v, -MAX_COORD, MAX_COORD));
  };
  std::vector<doc::PathSeg> segs;
  segs.reserve(points.size() + 1);
  for (const auto& [px, py] : points) {
    // Flips come before the rotation; the other order would turn a shape with a single flip the
    // opposite way.
    const double x = flip_h ? w - px : px, y = flip_v ? h - py : py;
    const double dx = x - w / 2, dy = y - h / 2;
    // Rotates about the box centre, clockwise as y grows downwards. In a 100 × 40 box at 90
    // degrees the corner (0, 0) is (-50, -20) from the centre and lands at (left + 70, top - 30).
    const float X = fix(left + w / 2 + dx * c - dy * s), Y = fix(top + h / 2 + dx * s + dy * c);
    segs.push_back(segs.empty() ? doc::PathSeg::move(X, Y) : doc::PathSeg::line(X, Y));
  }
  if (closed && !segs.empty()) segs.push_back(doc::PathSeg::close());
  return segs;
}

}  // namespace brivel::docx::read::diagram
