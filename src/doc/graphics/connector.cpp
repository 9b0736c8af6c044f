/*
 * Computes where connectors attach to shapes and how they run between two points. `sites` lists
 * the attachment points of an upright box, `site_point` mirrors and turns one of them onto the
 * page, and `route` turns two page points into a box with flips. `reroute_group` joins these: it
 * records the member shapes that have an id, looks up the glued ends of each connector among them
 * and writes the new box back. A glue stores a site by its index, so the order of the points in
 * `sites` is part of the data.
 */
#include "doc/graphics/connector.h"

#include "doc/object/inline_object.h"

#include <cmath>

namespace brivel::doc::connector {

namespace {

// √2/2 and π/180, each the nearest 32-bit float.
constexpr float K = 0.70710677f;
constexpr float RADIANS_PER_DEGREE = 0.017453292f;
// Boxes closer than this in every measure are left as they are.
constexpr float SETTLED = 0.01f;

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// A glue target: a member shape with an id.
struct Target {
  uint32_t id;
  ShapeKind kind;
  geom::Rect box;
  geom::Spin spin;
};

}  // namespace

bool is_connector(ShapeKind kind) {
  return kind == ShapeKind::StraightConnector || kind == ShapeKind::ElbowConnector ||
         kind == ShapeKind::CurvedConnector;
}

// Halves are taken after the size is made finite, so every point is finite for a bad size too.
std::vector<geom::Point> sites(ShapeKind kind, float w, float h) {
  w = finite_or_zero(w);
  h = finite_or_zero(h);
  const float cx = w / 2;
  const float cy = h / 2;
  switch (kind) {
    case ShapeKind::Ellipse:
      // Starts at the top and goes round by way of the left side. In a 100 × 100 box the second
      // point is about (14.6, 14.6), on the curve and not at the corner of the box.
      return {{cx, 0},
              {cx - K * cx, cy - K * cy},
              {0, cy},
              {cx - K * cx, cy + K * cy},
              {cx, h},
              {cx + K * cx, cy + K * cy},
              {w, cy},
              {cx + K * cx, cy - K * cy}};
    case ShapeKind::Triangle:
      // The apex, the middle of the left edge, the bottom left, bottom middle and bottom right,
      // then the middle of the right edge. For 100 × 80 the second point is (25, 40).
      return {{cx, 0}, {cx / 2, cy}, {0, h}, {cx, h}, {w, h}, {cx + cx / 2, cy}};
    case ShapeKind::Line:
    case ShapeKind::StraightConnector:
    case ShapeKind::ElbowConnector:
    case ShapeKind::CurvedConnector:
      return {{0, 0}, {w, h}};
    default:
      return {{cx, 0}, {0, cy}, {cx, h}, {w, cy}};
  }
}

// Works on the offset from the centre: the flips are applied first and the turn second, and
// swapping them would change the result for a shape that is both mirrored and turned. For a
// rectangle at (0, 0) of 100 × 50 turned by 90 degrees, the top site has offset (0, -25) and lands
// at (75, 25), so a positive angle turns clockwise on the page.
std::optional<geom::Point> site_point(ShapeKind kind, const geom::Rect& box, const geom::Spin& spin, uint32_t site) {
  const std::vector<geom::Point> all = sites(kind, box.w, box.h);
  if (site >= all.size()) return std::nullopt;
  const geom::Point s = all[site];
  const float ex = box.x + box.w / 2;
  const float ey = box.y + box.h / 2;
  const float dx = box.x + s.x - ex;
  const float dy = box.y + s.y - ey;
  const float theta = geom::normalize_degrees(spin.degrees) * RADIANS_PER_DEGREE;
  const float c = std::cos(theta);
  const float sn = std::sin(theta);
  const float fx = spin.flip_h ? -1.0f : 1.0f;
  const float fy = spin.flip_v ? -1.0f : 1.0f;
  const float px = ex + c * (fx * dx) - sn * (fy * dy);
  const float py = ey + sn * (fx * dx) + c * (fy * dy);
  if (!std::isfinite(px) || !std::isfinite(py)) return std::nullopt;
  return geom::Point{px, py};
}

// The strict comparison keeps the lower index on a tie. If x or y is NaN, every distance is NaN
// and the first site with a finite point is returned.
std::optional<NearestSite> nearest_site(ShapeKind kind, const geom::Rect& box, const geom::Spin& spin, float x,
                                        float y) {
  const size_t n = sites(kind, box.w, box.h).size();
  std::optional<NearestSite> best;
  for (size_t k = 0; k < n; ++k) {
    auto p = site_point(kind, box, spin, static_cast<uint32_t>(k));
    if (!p) continue;
    const float dx = p->x - x;
    const float dy = p->y - y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Total order: a NaN distance sorts after every number.
    const bool nearer = !best || (std::isnan(best->distance) ? !std::isnan(d) : d < best->distance);
    if (nearer) best = NearestSite{static_cast<uint32_t>(k), *p, d};
  }
  return best;
}

// The box always has its top-left corner at the smaller coordinates, and the flips remember the
// direction. From (80, 10) to (20, 50) gives x 20, y 10, w 60, h 40 with only `flip_h` set; equal
// coordinates give no flip.
Frame route(float x1, float y1, float x2, float y2) {
  x1 = finite_or_zero(x1);
  y1 = finite_or_zero(y1);
  x2 = finite_or_zero(x2);
  y2 = finite_or_zero(y2);
  return Frame{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1), x1 > x2, y1 > y2};
}

std::optional<std::vector<PathSeg>> connector_segs(ShapeKind kind, float w, float h) {
  w = finite_or_zero(w);
  h = finite_or_zero(h);
  const float m = w / 2;
  switch (kind) {
    case ShapeKind::StraightConnector:
      return std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::line(w, h)};
    // Turns at half the width: for 100 × 40 it runs across to (50, 0), down to (50, 40) and across
    // to (100, 40). The curve below uses the same two bends as control points, so it leaves and
    // arrives horizontally.
    case ShapeKind::ElbowConnector:
      return std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::line(m, 0), PathSeg::line(m, h),
                                  PathSeg::line(w, h)};
    case ShapeKind::CurvedConnector:
      return std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::cubic(m, 0, m, h, w, h)};
    default:
      return std::nullopt;
  }
}

// Works in two passes, because a connector with an id can itself be a target and must not be seen
// half moved. Id 0 means that a shape cannot be glued to.
bool reroute_group(std::vector<GroupChild>& members) {
  // Targets as they stand before anything moves.
  std::vector<Target> targets;
  for (const GroupChild& member : members) {
    const auto* shape = member.obj->as<obj::Shape>();
    if (!shape || shape->extra.id == 0) continue;
    targets.push_back(Target{shape->extra.id, shape->kind, geom::Rect{member.x, member.y, shape->w, shape->h},
                             shape->float_.spin()});
  }
  if (members.empty() || targets.empty()) return false;

  // The first member of an id wins.
  auto glued = [&](const std::optional<ConnEnd>& end, geom::Point fallback) {
    // An end keeps its present corner when it is not glued, when no member has the id, or when the
    // site cannot be placed. In the last case later members with the same id are not tried.
    if (!end) return fallback;
    for (const Target& t : targets) {
      if (t.id != end->id) continue;
      if (auto p = site_point(t.kind, t.box, t.spin, end->site)) return *p;
      return fallback;
    }
    return fallback;
  };

  bool changed = false;
  for (GroupChild& member : members) {
    const auto* shape = member.obj->as<obj::Shape>();
    if (!shape || !is_connector(shape->kind) || (!shape->extra.start && !shape->extra.end)) continue;
    const float x = member.x;
    const float y = member.y;
    const float w = shape->w;
    const float h = shape->h;
    const bool fh = shape->float_.flip_h;
    const bool fv = shape->float_.flip_v;
    // The fallback corners follow the flips: with `flip_h` set, the path starts at the right edge
    // and ends at the left.
    const geom::Point start = glued(shape->extra.start, {fh ? x + w : x, fv ? y + h : y});
    const geom::Point end = glued(shape->extra.end, {fh ? x : x + w, fv ? y : y + h});
    const Frame f = route(start.x, start.y, end.x, end.y);
    // The tolerance keeps rounding in the site arithmetic from reporting a change on every call.
    // Flips and rotation must match exactly.
    const bool settled = std::fabs(f.x - x) < SETTLED && std::fabs(f.y - y) < SETTLED &&
                         std::fabs(f.w - w) < SETTLED && std::fabs(f.h - h) < SETTLED && f.flip_h == fh &&
                         f.flip_v == fv && shape->float_.rot == 0;
    if (settled) continue;
    member.x = f.x;
    member.y = f.y;
    auto* moved = member.obj->as<obj::Shape>();
    moved->w = f.w;
    moved->h = f.h;
    moved->float_.flip_h = f.flip_h;
    moved->float_.flip_v = f.flip_v;
    // The new box already runs from end to end on the page, so a leftover turn would pull the ends
    // off their sites.
    moved->float_.rot = 0;
    changed = true;
  }
  return changed;
}

}  // namespace brivel::doc::connector
