/*
 * Picks the reader for the bytes, turns the canvas it played into a picture, and later fits that
 * picture into boxes on a page. Building subtracts the frame's origin, scales to the natural size
 * and stores floats; placing goes back to doubles and applies crop and box. Both steps keep the
 * drawing order and leave out items whose coordinates are unusable. Pixels move from the canvas
 * into the picture and stay there while placing, which hands out an item index instead.
 */
#include "metafile/picture.h"

#include "metafile/emf.h"
#include "metafile/wmf.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace brivel::metafile {

namespace {

constexpr uint32_t MAX_SIDE = 30000;
constexpr double FAR = 1'000'000;
constexpr float MIN_VISIBLE = 0.05f;
constexpr float MAX_CROP = 0.95f;
constexpr double MIN_PLACED = 0.000001;

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

/// The bounding box of every finite point of the raw items; nothing when
/// there is none.
std::optional<std::pair<Pt, Pt>> measure(const std::vector<RawItem>& items) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  // The inverted start lets the first finite point set both corners.
  Pt lo{INF, INF}, hi{-INF, -INF};
  bool any = false;
  const auto add = [&](Pt p) {
    if (!finite(p)) return;
    any = true;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  };
  for (const RawItem& item : items) {
    if (const PathItem* path = std::get_if<PathItem>(&item)) {
      // Control points count too, so the box can be larger than the curve itself. Reading just the
      // points the kind uses keeps the zeros in the spare slots from pulling the box to the
      // origin.
      for (const Op& op : path->ops)
        for (int i = 0; i < op.points(); ++i) add(op.p[size_t(i)]);
    } else {
      const Box& r = std::get<BitmapItem>(item).rect;
      add({r.x, r.y});
      add({r.x + r.w, r.y + r.h});
    }
  }
  if (!any) return std::nullopt;
  return std::pair{lo, hi};
}

float f32(double v) { return static_cast<float>(v); }

}  // namespace

std::optional<TakenPixels> Item::take_pixels() {
  BitmapData* b = std::get_if<BitmapData>(&value);
  if (!b) return std::nullopt;
  // The pixels leave the item before the checks, so a failed check discards them and a second call
  // finds an empty buffer and returns nothing.
  std::vector<uint8_t> pixels = std::exchange(b->pixels, {});
  if (b->width < 1 || b->width > MAX_SIDE || b->height < 1 || b->height > MAX_SIDE ||
      pixels.size() != uint64_t(b->width) * b->height * 4)
    return std::nullopt;
  return TakenPixels{b->width, b->height, std::move(pixels)};
}

Picture build(Played played) {
  Picture out;
  out.unplayed = std::move(played.unplayed);
  Pt o, s, natural;
  const std::optional<Frame>& f = played.frame;
  // A frame that is not finite or has no area is ignored, and the drawing's own bounding box takes
  // its place.
  if (f && finite(f->origin) && finite(f->size) && f->size.x > 0 && f->size.y > 0) {
    o = f->origin;
    s = f->size;
    natural = f->points.value_or(s);
  } else {
    const auto box = measure(played.canvas.items);
    // Nothing measurable gives a picture without items and of size 0, which still carries the
    // names of the unplayed records.
    if (!box) return out;
    o = box->first;
    s = {box->second.x - box->first.x, box->second.y - box->first.y};
    natural = s;
  }
  // A drawing that is flat along one axis gets scale 1 there, which avoids dividing by 0. A frame
  // 200 wide with a natural width of 100 gives 0.5, so a point 50 right of the origin lands at 25.
  const Pt k{s.x > 0 ? natural.x / s.x : 1, s.y > 0 ? natural.y / s.y : 1};
  // A stroke has one width for both directions, so it takes the average of the two scales. It is
  // capped at the picture's diagonal: 500 for a size of 300 by 400.
  const double mean = (k.x + k.y) / 2;
  const double cap = std::hypot(natural.x, natural.y);
  // The test looks at the converted floats, since a finite double may still be too large for one.
  const auto to_picture = [&](Pt p, FPt& q) {
    q = {f32((p.x - o.x) * k.x), f32((p.y - o.y) * k.y)};
    return std::isfinite(q.x) && std::isfinite(q.y);
  };
  for (RawItem& raw : played.canvas.items) {
    if (PathItem* path = std::get_if<PathItem>(&raw)) {
      PathData d{path->fill, path->fill_color, path->even_odd, std::nullopt, {}};
      d.segs.reserve(path->ops.size());
      bool ok = true;
      for (const Op& op : path->ops) {
        Seg seg{op.kind, {}};
        for (int i = 0; i < op.points() && ok; ++i) ok = to_picture(op.p[size_t(i)], seg.p[size_t(i)]);
        if (!ok) break;
        d.segs.push_back(seg);
      }
      // The raw operations are done with: giving them back now lets the
      // allocator reuse them for the segments still to come.
      std::vector<Op>().swap(path->ops);
      // One unusable point drops the whole path, because leaving out a single segment would change
      // its shape. A path of fewer than two segments, such as a lone move, has nothing to draw.
      if (!ok || d.segs.size() < 2) continue;
      if (path->stroke) {
        const float width = f32(std::min(cap, path->stroke->width * mean));
        // A width that is not finite costs the path its stroke but not its fill.
        if (std::isfinite(width)) d.stroke = PathData::Stroke{path->stroke->color, width};
      }
      out.items.push_back({std::move(d)});
    } else {
      BitmapItem& b = std::get<BitmapItem>(raw);
      BitmapData d{b.pixels.width, b.pixels.height, f32((b.rect.x - o.x) * k.x), f32((b.rect.y - o.y) * k.y),
                   f32(b.rect.w * k.x), f32(b.rect.h * k.y), {}};
      if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.w) || !std::isfinite(d.h)) continue;
      d.pixels = std::move(b.pixels.pixels);
      out.items.push_back({std::move(d)});
    }
  }
  const auto size = [](double v) {
    const float x = f32(v);
    return std::isfinite(x) ? x : 0.0f;
  };
  out.size = {size(natural.x), size(natural.y)};
  return out;
}

bool is_metafile(std::span<const uint8_t> bytes) { return emf::is_emf(bytes) || wmf::is_wmf(bytes); }

std::expected<Picture, Failure> parse(std::span<const uint8_t> bytes) {
  std::expected<Played, Failure> played = std::unexpected(Failure::NotMetafile);
  // A first word of 1 claims an EMF header; such bytes are never tried as WMF.
  const bool emf_like = bytes.size() >= 44 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
  // A plain WMF can begin with the word 1 as well, but its second word is 9 where these bytes need
  // 0, so it goes on to the WMF test. Bytes that match neither keep the NotMetafile set above.
  if (emf_like) {
    if (!emf::is_emf(bytes)) return std::unexpected(Failure::NotMetafile);
    played = emf::parse(bytes);
  } else if (wmf::is_wmf(bytes)) {
    played = wmf::parse(bytes);
  }
  if (!played) return std::unexpected(played.error());
  return build(std::move(*played));
}

namespace place {

std::vector<Op> bez(std::span<const Seg> segs) {
  std::vector<Op> out;
  out.reserve(segs.size() + 1);
  Pt start{0, 0};
  bool open = false;
  const auto pt = [](FPt p) { return Pt{p.x, p.y}; };
  for (const Seg& s : segs) {
    switch (s.kind) {
      case Op::Kind::Move:
        start = pt(s.p[0]);
        out.push_back(Op::move(start));
        open = true;
        break;
      case Op::Kind::Line:
      case Op::Kind::Cubic:
        // After a Close the next segment reopens at the same start: move A, line B, close, line C
        // becomes move A, line B, close, move A, line C.
        if (!open) out.push_back(Op::move(start));
        open = true;
        out.push_back(s.kind == Op::Kind::Line ? Op::line(pt(s.p[0])) : Op::cubic(pt(s.p[0]), pt(s.p[1]), pt(s.p[2])));
        break;
      case Op::Kind::Close:
        if (open) out.push_back(Op::close());
        open = false;
        break;
    }
  }
  return out;
}

bool in_range(const std::array<double, 4>& r) {
  return std::all_of(r.begin(), r.end(), [](double v) { return std::isfinite(v) && std::abs(v) < FAR; });
}

}  // namespace place

std::vector<PlacedItem> Picture::place(const std::array<double, 4>& box, const std::array<float, 4>& crop) const {
  const auto clamp = [](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, MAX_CROP) : 0.0f; };
  const double left = clamp(crop[0]), top = clamp(crop[1]), right = clamp(crop[2]), bottom = clamp(crop[3]);
  // Opposite crops can add up to more than the whole: 0.95 on both sides would leave -0.9, and the
  // floor of 0.05 keeps the scale finite and positive.
  const double fx = std::max(1 - left - right, double(MIN_VISIBLE));
  const double fy = std::max(1 - top - bottom, double(MIN_VISIBLE));
  const double w = size[0], h = size[1];
  // The scale makes the visible part fill the box, and the origin moves the cropped part outside
  // it. For a picture 200 wide, crops of 0.25 left and right and a box from 0 to 100, sx is 1 and
  // ox is -50, so x = 50 lands on 0 and x = 150 on 100.
  const double sx = (box[2] - box[0]) / (fx * w), sy = (box[3] - box[1]) / (fy * h);
  // Written as a negated comparison so that NaN fails too; a reversed box gives a negative scale
  // and also ends here.
  if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0)) return {};
  const double ox = box[0] - left * w * sx, oy = box[1] - top * h * sy;
  const double mean = (sx + sy) / 2;
  const auto map = [&](Pt p) { return Pt{ox + p.x * sx, oy + p.y * sy}; };
  std::vector<PlacedItem> out;
  out.reserve(items.size());
  for (size_t index = 0; index < items.size(); ++index) {
    if (const PathData* d = std::get_if<PathData>(&items[index].value)) {
      PlacedPath placed{std::nullopt, place::bez(d->segs), d->fill, d->fill_color, d->even_odd};
      constexpr double INF = std::numeric_limits<double>::infinity();
      std::array<double, 4> bounds{INF, INF, -INF, -INF};
      bool any = false;
      for (Op& op : placed.path)
        for (int i = 0; i < op.points(); ++i) {
          Pt& p = op.p[size_t(i)];
          p = map(p);
          any = true;
          bounds = {std::min(bounds[0], p.x), std::min(bounds[1], p.y), std::max(bounds[2], p.x),
                    std::max(bounds[3], p.y)};
        }
      // The test covers the whole path, so one far point drops all of it. A path without points
      // skips the test, as its bounds are still infinite.
      if (any && !place::in_range(bounds)) continue;
      if (d->stroke) placed.stroke = PlacedPath::Stroke{d->stroke->color, d->stroke->width * mean};
      out.emplace_back(std::move(placed));
    } else {
      const BitmapData& b = std::get<BitmapData>(items[index].value);
      const Pt a = map({b.x, b.y}), c = map({double(b.x) + b.w, double(b.y) + b.h});
      const std::array<double, 4> corners{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x),
                                          std::max(a.y, c.y)};
      // The corners are already sorted, so this refuses bitmaps with next to no width or height.
      if (!place::in_range(corners) || !(corners[2] - corners[0] > MIN_PLACED) ||
          !(corners[3] - corners[1] > MIN_PLACED))
        continue;
      // The index counts in the picture's items, not in the result, where dropped items would
      // shift it.
      out.emplace_back(PlacedBitmap{corners[0], corners[1], corners[2], corners[3], index});
    }
  }
  return out;
}

}  // namespace brivel::metafile
