/*
 * Turns a floating object's outline into the region that text must keep clear of. `wrap_outline`
 * picks an outline in unit coordinates, `wrap_area` maps it to the page through `contour_area` and
 * `Contour::make`, and whenever that yields no contour it uses the turned bounding box instead.
 * `Contour::occupied` then answers for a band of text which x intervals are blocked. The state
 * kept between calls is the outline cache in the caller's `LayoutCache`, which `picture_outline`
 * reads and fills.
 */
#include "layout/page/contour.h"

#include "layout/page/floats.h"

#include "image/trace.h"

#include "base/siphash.h"
#include "doc/document/document.h"
#include "doc/object/shape_outline.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace brivel::layout {
namespace {

// Blocked intervals at most this far apart are joined in `occupied`, so a tiny rounding gap does
// not count as room for text.
constexpr float MERGE_GAP = 0.01f;
// Edges with a smaller height difference are taken as flat, which keeps `occupied` from dividing
// by a height near zero.
constexpr float HORIZONTAL = 0.000001f;
constexpr double DEG = 0.017453292;

// Writes the bits with the lowest byte first on every host, so 1.0f (0x3F800000) gives 00 00 80
// 3F. Bits are hashed rather than values, so 0.0 and -0.0 give different bytes.
void put_f32(std::vector<uint8_t>& out, float v) {
  const auto bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

float finite_or_0(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

// The finite test comes before the clamp, so an infinite distance becomes 0 and not MAX_WRAP_DIST.
float clamp_dist(float d) { return std::isfinite(d) ? std::clamp(d, 0.0f, MAX_WRAP_DIST) : 0.0f; }

float normal_rot(float rot) {
  if (!std::isfinite(rot)) return 0;
  float r = std::fmod(rot, 360.0f);
  // fmod keeps the sign of its input: -90 stays -90 here and becomes 270.
  if (r < 0) r += 360;
  // A tiny negative remainder such as -1e-9 plus 360 rounds to exactly 360, which lies outside the
  // range and so becomes 0.
  return r >= 0 && r < 360 ? r : 0;
}

Contour Contour::with_id(std::vector<std::pair<float, float>> points, float dist, float dist_top, float dist_bottom,
                         bool through) {
  std::vector<uint8_t> bytes;
  // Each point takes 8 bytes; the three distances take 12 and the flag 1. A new field that takes
  // part in equality must be added to these bytes too, or different contours would share an id.
  bytes.reserve(points.size() * 8 + 13);
  for (const auto& [x, y] : points) put_f32(bytes, x), put_f32(bytes, y);
  put_f32(bytes, dist);
  put_f32(bytes, dist_top);
  put_f32(bytes, dist_bottom);
  bytes.push_back(through ? 1 : 0);
  return Contour{std::move(points), siphash13(std::span<const uint8_t>(bytes)), dist, dist_top, dist_bottom, through};
}

// With points spanning x 100..200 and y 50..80, dist 9, dist_top 0 and dist_bottom 5, the offset
// is (91, 50), the size is (118, 35) and the leftmost point moves to x = 9.
std::optional<Contour::Placed> Contour::make(std::span<const std::pair<float, float>> points, float dist,
                                             float dist_top, float dist_bottom, bool through) {
  std::vector<std::pair<float, float>> kept;
  for (const auto& p : points) {
    // The cap counts kept points, so dropped non-finite ones use up no room. The polygon then
    // closes from the last kept point straight back to the first.
    if (kept.size() >= MAX_CONTOUR_POINTS) break;
    if (std::isfinite(p.first) && std::isfinite(p.second)) kept.push_back(p);
  }
  if (kept.size() < 3) return std::nullopt;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& [x, y] : kept) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  const float d = clamp_dist(dist), dt = clamp_dist(dist_top), db = clamp_dist(dist_bottom);
  const std::pair<float, float> offset{finite_or_0(x0 - d), finite_or_0(y0 - dt)};
  for (auto& [x, y] : kept) x -= offset.first, y -= offset.second;
  // The difference of two finite coordinates can still overflow to infinity; such a size becomes
  // 0.
  const auto size_of = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
  const std::pair<float, float> size{size_of(x1 - x0 + 2 * d), size_of(y1 - y0 + dt + db)};
  return Placed{offset, size, with_id(std::move(kept), d, dt, db, through)};
}

// Gathers the x ranges of the edge parts inside the band and the inside ranges along its two
// borders, then widens, sorts and merges them. The band first grows by the vertical distances: an
// outline at y 20..40 with dist_top 5 and dist_bottom 10 still blocks the band 45..57, which is
// tested as 35..62.
std::vector<std::pair<float, float>> Contour::occupied(float top, float bottom) const {
  const float a = top - dist_bottom, b = bottom + dist_top;
  if (!std::isfinite(a) || !std::isfinite(b) || a > b) return {};
  std::vector<std::pair<float, float>> spans;
  const size_t n = points.size();
  const auto edge = [&](size_t i) { return std::pair{points[i], points[(i + 1) % n]}; };
  for (size_t i = 0; i < n; ++i) {
    const auto [p0, p1] = edge(i);
    const auto [ex0, ey0] = p0;
    const auto [ex1, ey1] = p1;
    if (std::max(ey0, ey1) < a || std::min(ey0, ey1) > b) continue;
    if (std::abs(ey1 - ey0) < HORIZONTAL) {
      spans.emplace_back(std::min(ex0, ex1), std::max(ex0, ex1));
      continue;
    }
    // Only the part of the edge inside the band counts. An edge from (0, 0) to (10, 20) in the
    // band 5..10 is cut at x = 2.5 and x = 5.
    const float ys = std::max(a, std::min(ey0, ey1)), ye = std::min(b, std::max(ey0, ey1));
    const float xs = ex0 + (ex1 - ex0) * (ys - ey0) / (ey1 - ey0), xe = ex0 + (ex1 - ex0) * (ye - ey0) / (ey1 - ey0);
    spans.emplace_back(std::min(xs, xe), std::max(xs, xe));
  }
  // Where the outline crosses the band's top and bottom, the inside lies
  // between pairs of crossings.
  for (const float line : {a, b}) {
    // Edges alone would miss the interior: a square 100 wide that reaches past both band borders
    // gives two zero-width spans at x = 0 and x = 100, and the crossings add 0..100.
    std::vector<float> xs;
    for (size_t i = 0; i < n; ++i) {
      const auto [p0, p1] = edge(i);
      // A point on the line counts as being on the `<=` side, so a vertex where the outline passes
      // through is counted once and the crossings stay even in number. A flat edge has both ends
      // on one side, so it is skipped and the division below has no zero height.
      if ((p0.second <= line) != (p1.second <= line))
        xs.push_back((line - p0.second) * (p1.first - p0.first) / (p1.second - p0.second) + p0.first);
    }
    // A total order that also covers NaN, as std::sort needs a consistent comparison.
    std::sort(xs.begin(), xs.end(), [](float l, float r) { return std::strong_order(l, r) < 0; });
    for (size_t k = 0; k + 1 < xs.size(); k += 2) spans.emplace_back(xs[k], xs[k + 1]);
  }
  if (spans.empty()) return {};
  for (auto& s : spans) s = {s.first - dist, s.second + dist};
  std::stable_sort(spans.begin(), spans.end(),
                   [](const auto& l, const auto& r) { return std::strong_order(l.first, r.first) < 0; });
  std::vector<std::pair<float, float>> out;
  for (const auto& s : spans) {
    // The spans are sorted by left end, so comparing with the last one is enough. The max keeps a
    // span that contains the next: 0..9 followed by 2..3 stays 0..9.
    if (!out.empty() && out.back().second + MERGE_GAP >= s.first) out.back().second = std::max(out.back().second, s.second);
    else out.push_back(s);
  }
  // Without `through` the gaps are closed as well: the two arms of a U at 0..10 and 40..50 block
  // 0..50.
  if (!through && out.size() > 1) out = {{out.front().first, out.back().second}};
  return out;
}

// The points keep their order, so the winding reverses, which `occupied` does not depend on. Going
// through `with_id` gives the mirrored points an id of their own.
Contour Contour::mirrored(float width) const {
  std::vector<std::pair<float, float>> flipped;
  flipped.reserve(points.size());
  for (const auto& [x, y] : points) flipped.emplace_back(width - x, y);
  return with_id(std::move(flipped), dist, dist_top, dist_bottom, through);
}

std::string Contour::debug() const { return fmt::format("Contour#{:x}", id); }

// Flips about the centre of `rect` first and turns afterwards; the other order would give a
// different result for one flip. The unit point (1, 0) in a 100 by 50 box at the origin, turned by
// 90 degrees, lands at (75, 75), so with y downwards the turn is clockwise.
std::optional<Contour::Placed> contour_area(const geom::Rect& rect, const doc::Float& f,
                                            std::span<const doc::wrap::UnitPoint> outline) {
  const double angle = double(normal_rot(f.rot)) * DEG;
  const double c = std::cos(angle), s = std::sin(angle);
  const double sh = f.flip_h ? -1 : 1, sv = f.flip_v ? -1 : 1;
  const double cx = double(rect.x) + double(rect.w) / 2, cy = double(rect.y) + double(rect.h) / 2;
  std::vector<std::pair<float, float>> page;
  for (const auto& p : outline.first(std::min(outline.size(), MAX_CONTOUR_POINTS))) {
    const double fx = double(p.x) * rect.w + rect.x - cx, fy = double(p.y) * rect.h + rect.y - cy;
    page.emplace_back(float(c * sh * fx - s * sv * fy + cx), float(s * sh * fx + c * sv * fy + cy));
  }
  return Contour::make(page, clamp_dist(f.dist), clamp_dist(f.dist_top), clamp_dist(f.dist_bottom),
                       f.wrap == doc::Wrap::Through);
}

std::optional<page::WrapArea> wrap_area(const geom::Rect& rect, const doc::Float& f,
                                        const std::optional<std::vector<doc::wrap::UnitPoint>>& outline) {
  if (f.wrap == doc::Wrap::Inline || f.wrap == doc::Wrap::BehindText || f.wrap == doc::Wrap::InFrontOfText)
    return std::nullopt;
  // A missing outline, or one with fewer than 3 finite points, falls through to the bounding box
  // below.
  if ((f.wrap == doc::Wrap::Tight || f.wrap == doc::Wrap::Through) && outline) {
    if (auto placed = contour_area(rect, f, *outline)) {
      page::WrapArea area;
      area.rect = {placed->offset.first, placed->offset.second, placed->size.first, placed->size.second};
      area.contour = std::make_shared<const Contour>(std::move(placed->contour));
      area.side = f.wrap_text;
      return area;
    }
  }
  const float d = clamp_dist(f.dist), dt = clamp_dist(f.dist_top), db = clamp_dist(f.dist_bottom);
  const double angle = double(normal_rot(f.rot)) * DEG;
  const double aw = std::isfinite(rect.w) ? std::abs(double(rect.w)) : 0, ah = std::isfinite(rect.h) ? std::abs(double(rect.h)) : 0;
  const double ac = std::abs(std::cos(angle)), as = std::abs(std::sin(angle));
  const auto fin = [](double v) { return std::isfinite(v) ? v : 0.0; };
  // The upright box around the turned rectangle: 100 by 20 turned by 90 degrees gives 20 by 100.
  const double bw = std::max(fin(aw * ac + ah * as), 0.0), bh = std::max(fin(aw * as + ah * ac), 0.0);
  // The turned box keeps the centre of `rect`: for x = 0, w = 100 and bw = 20 the left edge is 40.
  const double left = fin(rect.x + (rect.w - bw) / 2), top = fin(rect.y + (rect.h - bh) / 2);
  page::WrapArea area;
  area.rect = {float(fin(left - d)), float(fin(top - dt)), float(fin(std::max(0.0, bw + 2 * d))),
               float(fin(std::max(0.0, bh + dt + db)))};
  area.top_bottom = f.wrap == doc::Wrap::TopAndBottom;
  area.side = f.wrap_text;
  return area;
}

std::optional<std::vector<doc::wrap::UnitPoint>> picture_outline(const std::string& media,
                                                                 const std::array<float, 4>& crop,
                                                                 const doc::Document& document,
                                                                 page::LayoutCache& cache) {
  const auto found = document.media.find(media);
  if (found == document.media.end() || !found->second) return std::nullopt;
  const doc::Bytes& bytes = found->second;
  // The crop is keyed by its bits, so a NaN can still match itself, while 0.0 and -0.0 make
  // separate keys.
  page::OutlineKey key{media, {std::bit_cast<uint32_t>(crop[0]), std::bit_cast<uint32_t>(crop[1]),
                               std::bit_cast<uint32_t>(crop[2]), std::bit_cast<uint32_t>(crop[3])}};
  // The entry holds the buffer it was traced from, so a hit is the very same
  // bytes: replaced bytes never meet an outline traced from others, even
  // when the new buffer lands where the old one was.
  if (const auto it = cache.outlines.find(key); it != cache.outlines.end() && it->second.source == bytes)
    return it->second.outline ? std::optional(**it->second.outline) : std::nullopt;
  // Drops the whole cache instead of choosing one entry to evict; anything needed again is traced
  // again.
  if (cache.outlines.size() >= page::MAX_OUTLINES) cache.outlines.clear();
  auto traced = image::trace_outline(*bytes, crop);
  // A failed trace is stored too, with an empty outline, so the same bytes are not traced again on
  // each request.
  page::OutlineEntry entry{bytes, std::nullopt};
  if (traced) entry.outline = std::make_shared<const std::vector<doc::wrap::UnitPoint>>(*traced);
  ++cache.traced;
  cache.outlines.insert_or_assign(std::move(key), std::move(entry));
  return traced;
}

std::optional<std::vector<doc::wrap::UnitPoint>> wrap_outline(const doc::InlineObject& object,
                                                              const doc::Document& document,
                                                              page::LayoutCache& cache) {
  using IO = doc::InlineObject;
  const IO::Image* picture = object.as<IO::Image>();
  const IO::Shape* shape = object.as<IO::Shape>();
  if (!picture && !shape && !object.as<IO::Graphic>() && !object.as<IO::Group>()) return std::nullopt;
  const doc::Float* f = page::float_of(object);
  if (!f || (f->wrap != doc::Wrap::Tight && f->wrap != doc::Wrap::Through)) return std::nullopt;
  // An edited polygon wins over the outline of the object itself. For graphics and groups it is
  // the only source, so without one they wrap by their box.
  if (f->wrap_polygon) return (*f->wrap_polygon)->unit();
  if (shape) return doc::wrap::shape_outline(shape->kind, shape->w, shape->h);
  if (!picture) return std::nullopt;
  return picture_outline(picture->media, picture->crop, document, cache);
}

// For y = 100, an area from 80 to 130 that overlaps left..right raises a start of 100 to 130.
// Areas are tested against `y` and not the growing result, and areas that merely touch left or
// right do not count.
float below(std::span<const page::WrapArea> areas, float y, float left, float right, float start) {
  float out = start;
  for (const page::WrapArea& a : areas) {
    const float bottom = a.rect.y + a.rect.h;
    if (std::isnan(bottom)) continue;
    if (y + 0.01f >= a.rect.y && bottom > y && right > a.rect.x && a.rect.x + a.rect.w > left) out = std::max(out, bottom);
  }
  return out;
}

}  // namespace brivel::layout
