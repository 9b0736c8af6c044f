/*
 * Cleans drawings made of polylines, scales them into a box, measures how far a point lies from
 * them, and maps them to JSON. `ink_stroke` builds a one-path drawing and passes it through
 * `sanitized`. `placed` and `distance` do not rely on that having happened: they apply the path
 * and point limits again and leave the record unchanged. Both must keep the same mapping from own
 * space to page, or the measured distance would no longer fit the placed strokes.
 */
#include "doc/graphics/freeform.h"

#include "base/ascii.h"
#include "doc/json/f32_json.h"
#include "doc/object/object_json.h"
#include "json/codec.h"

#include <algorithm>
#include <cmath>

namespace brivel::doc {

// The index found is cast to the enum, so the names must stay in the order of its values.
std::optional<InkTool> parse_ink_tool(std::string_view name) {
  for (size_t k = 0; k < INK_TOOL_NAMES.size(); ++k) {
    if (ascii::iequals(name, INK_TOOL_NAMES[k])) return static_cast<InkTool>(k);
  }
  return std::nullopt;
}

float ink_alpha(InkTool tool) {
  switch (tool) {
    case InkTool::Pen:
      return 1.0f;
    case InkTool::Pencil:
      return 0.85f;
    case InkTool::Highlighter:
      return 0.5f;
  }
  return 1.0f;
}

Freeform Freeform::ink_stroke(InkTool tool, float w, float h, std::vector<FreePoint> points) {
  Freeform f;
  f.w = w;
  f.h = h;
  f.paths.push_back(FreePath{std::move(points), false});
  f.alpha = ink_alpha(tool);
  f.ink = tool;
  return sanitized(std::move(f));
}

namespace {

// Zero, negative, NaN and infinite sizes all become 0, which `axis_scale` later treats as having
// no scale of its own; 2e6 is cut to 1e6.
float clean_size(float v) { return std::isfinite(v) && v > 0 ? std::min(v, Freeform::LIMIT) : 0.0f; }

float clamp_coord(float v) { return std::min(std::max(v, -Freeform::LIMIT), Freeform::LIMIT); }

// A scale that cannot be formed from finite numbers is 1.
float axis_scale(float box, float own) {
  // A flat stroke has a height or width of 0, so dividing would fail; with scale 1 its points keep
  // their own offsets. Written as a negated test so that a NaN size also ends here.
  if (!(own > 0)) return 1.0f;
  const float s = box / own;
  return std::isfinite(s) ? s : 1.0f;
}

float length(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace

// An opacity that is not finite becomes fully opaque; other values are clamped to 0 to 1.
Freeform Freeform::sanitized(Freeform f) {
  f.w = clean_size(f.w);
  f.h = clean_size(f.h);
  f.alpha = std::isfinite(f.alpha) ? std::min(std::max(f.alpha, 0.0f), 1.0f) : 1.0f;
  if (f.paths.size() > MAX_PATHS) f.paths.resize(MAX_PATHS);
  for (FreePath& p : f.paths) {
    // Bad points go before the cut, so they do not use up the 5,000 places, and before the clamp,
    // which would turn an infinite coordinate into a vertex at the limit.
    std::erase_if(p.pts, [](const FreePoint& pt) { return !std::isfinite(pt[0]) || !std::isfinite(pt[1]); });
    if (p.pts.size() > MAX_POINTS) p.pts.resize(MAX_POINTS);
    for (FreePoint& pt : p.pts) pt = {clamp_coord(pt[0]), clamp_coord(pt[1])};
  }
  // Runs last because a path may have lost all its points above. Empty paths among the first 256
  // have used up a place by then, and later paths do not move up.
  std::erase_if(f.paths, [](const FreePath& p) { return p.pts.empty(); });
  return f;
}

// Each axis scales by itself: with an own width of 50 in a box 100 wide at x = 5, a point at 10
// lands at 5 + 10 × 2 = 25.
std::vector<std::pair<std::vector<FreePoint>, bool>> Freeform::placed(float x, float y, float bw, float bh) const {
  const float sx = axis_scale(bw, w);
  const float sy = axis_scale(bh, h);
  std::vector<std::pair<std::vector<FreePoint>, bool>> out;
  const size_t n = std::min(paths.size(), MAX_PATHS);
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    const FreePath& p = paths[k];
    const size_t m = std::min(p.pts.size(), MAX_POINTS);
    std::vector<FreePoint> pts;
    pts.reserve(m);
    for (size_t i = 0; i < m; ++i) pts.push_back({x + p.pts[i][0] * sx, y + p.pts[i][1] * sy});
    out.emplace_back(std::move(pts), p.closed);
  }
  return out;
}

std::optional<float> Freeform::distance(float x, float y, float bw, float bh, float px, float py) const {
  // The points as `placed` maps them, taken one by one without building
  // the placed lists: hit testing asks this for every pointer move.
  const float sx = axis_scale(bw, w);
  const float sy = axis_scale(bh, h);
  auto at = [&](const FreePoint& p) { return FreePoint{x + p[0] * sx, y + p[1] * sy}; };
  std::optional<float> best;
  // Distances that overflow or come from NaN input are passed over, so the result can be nothing
  // even though there are points.
  auto consider = [&](float d) {
    if (!std::isfinite(d)) return;
    if (!best || d < *best) best = d;
  };
  const size_t paths_seen = std::min(paths.size(), MAX_PATHS);
  for (size_t k = 0; k < paths_seen; ++k) {
    const FreePath& path = paths[k];
    const size_t n = std::min(path.pts.size(), MAX_POINTS);
    // A single point has no segment and would otherwise never be measured.
    if (n == 1) {
      const FreePoint a = at(path.pts[0]);
      consider(length(px - a[0], py - a[1]));
      continue;
    }
    // A closed path of three points has 3 segments, the last one back to the first point; an open
    // one has 2. Two points have one segment either way, and the test for 0 keeps the unsigned
    // subtraction from wrapping.
    const size_t segments = path.closed && n >= 3 ? n : (n == 0 ? 0 : n - 1);
    for (size_t i = 0; i < segments; ++i) {
      const FreePoint a = at(path.pts[i]);
      const FreePoint b = at(path.pts[i + 1 == n ? 0 : i + 1]);
      const float dx = b[0] - a[0];
      const float dy = b[1] - a[1];
      const float len2 = dx * dx + dy * dy;
      // t is the place on the segment nearest to the point, from 0 at a to 1 at b. From (0, 0) to
      // (10, 0) with the point (13, 4), 130 / 100 is clamped to 1, so the distance is taken to
      // (10, 0) and is 5. A segment of no length keeps t = 0.
      float t = 0;
      if (len2 > 0) t = std::min(std::max(((px - a[0]) * dx + (py - a[1]) * dy) / len2, 0.0f), 1.0f);
      consider(length(px - (a[0] + t * dx), py - (a[1] + t * dy)));
    }
  }
  return best;
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::InkTool, brivel::doc::INK_TOOL_NAMES, "variant identifier")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;

// Each point as [x, y], always finite so that it reads back.
template <typename Out>
void for_points(const FreePath& p, Out&& out) {
  for (const FreePoint& pt : p.pts) out(writable_f32(pt[0]), writable_f32(pt[1]));
}

// Takes the ordinary field for `pts` and replaces only its two output functions. Both go through
// `for_points`, so the streamed text and the value tree hold the same coordinates. The record is
// cast to `FreePath` unchecked, so this row belongs in that table alone.
json::FieldDesc points_field() {
  json::FieldDesc d = json::field<&FreePath::pts>("pts", FIELD_DEFAULT);
  d.write = [](json::Writer& w, const void* rec) {
    w.begin_array();
    for_points(*static_cast<const FreePath*>(rec), [&](float x, float y) {
      w.begin_array();
      w.f32(x);
      w.f32(y);
      w.end_array();
    });
    w.end_array();
  };
  d.to_value = [](const void* rec) {
    json::Value out = json::Value::array();
    for_points(*static_cast<const FreePath*>(rec), [&](float x, float y) {
      out.push(json::Value::array({json::Value(static_cast<double>(x)), json::Value(static_cast<double>(y))}));
    });
    return out;
  };
  return d;
}

const json::FieldDesc FREE_PATH_FIELDS[] = {
    points_field(),
    json::field<&FreePath::closed>("closed", FIELD_DEFAULT),
};

const json::FieldDesc FREEFORM_FIELDS[] = {
    defaulted_f32_field<&Freeform::w>("w"),
    defaulted_f32_field<&Freeform::h>("h"),
    json::field<&Freeform::paths>("paths", FIELD_DEFAULT),
    defaulted_f32_field<&Freeform::alpha>("alpha"),
    json::field<&Freeform::ink>("ink"),
    json::field<&Freeform::order>("order"),
};

}  // namespace

const json::RecordDesc FREE_PATH_DESC{"struct FreePath", "struct FreePath with 2 elements", FREE_PATH_FIELDS};
const json::RecordDesc FREEFORM_DESC{"struct Freeform", "struct Freeform with 6 elements", FREEFORM_FIELDS};

}  // namespace brivel::doc

BRIVEL_JSON_RECORD_IMPL(brivel::doc::FreePath, brivel::doc::FREE_PATH_DESC)
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Freeform, brivel::doc::FREEFORM_DESC)
