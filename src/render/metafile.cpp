/*
 * Paints metafile pictures onto the canvas as vector paths and bitmaps. paint_metafile looks up
 * the picture's bytes in the document, has vector_of parse them or fetch an earlier result from a
 * process-wide cache, then places the items in the picture's rectangle and draws them in the order
 * place returns them. Bitmaps are premultiplied once, at parse time, and shared by later paints. A
 * failed parse is cached too, as a null value, so the warning is logged on a cache miss and not on
 * each paint.
 */
#include "render/metafile.h"

#include "base/log.h"
#include "doc/document/document.h"
#include "metafile/picture.h"
#include "render/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace brivel::render {

namespace {

namespace mf = brivel::metafile;

/// A parsed metafile with a premultiplied pixmap for each usable bitmap.
struct Vector {
  mf::Picture picture;
  // Runs parallel to picture.items, with a null slot for an item that gave no pixmap.
  // paint_metafile looks bitmaps up here by PlacedBitmap::index, so no slot may be left out.
  std::vector<std::shared_ptr<const Pixmap>> images;
};

/// Parsed metafiles by media name, kept while the document holds the same
/// byte buffer under that name. Emptied whole when it grows past its bound.
class VectorCache {
 public:
  static constexpr size_t MAX_ENTRIES = 256;

  /// The cached value (null: unreadable) or nothing on a miss.
  std::optional<std::shared_ptr<const Vector>> find(const std::string& name, const doc::Bytes& source) {
    const std::scoped_lock lock(m_mutex);
    const auto found = m_entries.find(name);
    if (found == m_entries.end() || found->second.source != source) return std::nullopt;
    return found->second.value;
  }
  void insert(const std::string& name, doc::Bytes source, std::shared_ptr<const Vector> value) {
    const std::scoped_lock lock(m_mutex);
    // Replacing a name already held does not grow the map, so it never triggers the clear. A
    // Vector still being painted survives the clear through the painter's own shared_ptr.
    if (m_entries.size() >= MAX_ENTRIES && !m_entries.contains(name)) m_entries.clear();
    m_entries.insert_or_assign(name, Entry{std::move(source), std::move(value)});
  }

 private:
  struct Entry {
    doc::Bytes source;
    std::shared_ptr<const Vector> value;
  };
  // Guards m_entries. Parsing happens outside the lock, so two threads that miss together both
  // parse, and the later insert stays.
  std::mutex m_mutex;
  std::map<std::string, Entry, std::less<>> m_entries;
};

VectorCache& cache() {
  static VectorCache c;
  return c;
}

std::shared_ptr<const Pixmap> premultiplied(const mf::TakenPixels& px) {
  auto out = premul_pixmap(px.width, px.height, px.pixels);
  if (!out) return nullptr;
  return std::make_shared<const Pixmap>(std::move(*out));
}

std::shared_ptr<const Vector> vector_of(const std::string& name, const doc::Bytes& bytes) {
  if (auto hit = cache().find(name, bytes)) return *hit;
  std::shared_ptr<Vector> made;
  auto picture = mf::parse(*bytes);
  const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (picture && positive(picture->size[0]) && positive(picture->size[1])) {
    made = std::make_shared<Vector>();
    for (mf::Item& item : picture->items) {
      // Pixels are taken out of the items before the picture is moved into its Vector below; the
      // null pushed for an item without pixels keeps the indices aligned.
      auto px = item.take_pixels();
      made->images.push_back(px ? premultiplied(*px) : nullptr);
    }
    made->picture = std::move(*picture);
  } else {
    log::warn("brivel_render", fmt::format("picture `{}` is a metafile that could not be read", name));
  }
  cache().insert(name, bytes, made);
  return made;
}

std::shared_ptr<const Path> path_of(const std::vector<mf::Op>& ops) {
  using Kind = fonts::PathEl::Kind;
  auto out = std::make_shared<Path>();
  out->elements.reserve(ops.size());
  for (const mf::Op& op : ops) {
    fonts::PathEl el;
    el.kind = op.kind == mf::Op::Kind::Move    ? Kind::MoveTo
              : op.kind == mf::Op::Kind::Line  ? Kind::LineTo
              : op.kind == mf::Op::Kind::Cubic ? Kind::CurveTo
                                               : Kind::Close;
    for (int i = 0; i < op.points(); ++i) el.points[size_t(i)] = {op.p[size_t(i)].x, op.p[size_t(i)].y};
    out->elements.push_back(el);
  }
  return out;
}

// Scales 8-bit channels to 0..1, so 51 becomes 0.2. These colours do not pass through
// RenderOptions::ink.
Color paint_of(mf::Color c, float alpha) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f * alpha}; }

}  // namespace

bool paint_metafile(Canvas& canvas, const doc::Document& doc, const layout::display::draw::Picture& p,
                    const Transform& m, const Cull& cull) {
  const auto found = doc.media.find(p.name);
  if (found == doc.media.end() || !found->second || !mf::is_metafile(*found->second)) return false;
  const double x0 = p.rect.x, y0 = p.rect.y, x1 = x0 + p.rect.w, y1 = y0 + p.rect.h;
  // Tested before vector_of, so a picture out of view is not parsed here. True tells the caller
  // that nothing is left to paint.
  if (!cull.overlaps(x0, y0, x1, y1)) return true;
  const auto vector = vector_of(p.name, found->second);
  if (!vector) return false;
  // A translucent picture is composited as one layer, as the PDF painter
  // does, so overlapping items do not show through each other.
  const float alpha = 1.0f;
  const float layer_alpha = std::isfinite(p.alpha) ? std::clamp(p.alpha, 0.0f, 1.0f) : 1.0f;
  const bool layer = layer_alpha < 1.0f;
  if (layer) canvas.push_group(layer_alpha);
  // The mean length of the two mapped unit axes gives the scale, and its inverse is one device
  // pixel in local units. At a scale of 2, px is 0.5, so a stroke 0.1 wide is widened to 0.5 and
  // stays visible.
  const double s = (std::hypot(m.a, m.b) + std::hypot(m.c, m.d)) / 2;
  const double px = std::isfinite(s) && s > 1e-9 ? 1 / s : 1;
  canvas.push_clip(m, x0, y0, x1, y1);
  for (const mf::PlacedItem& item : vector->picture.place({x0, y0, x1, y1}, p.crop)) {
    if (const auto* path = std::get_if<mf::PlacedPath>(&item)) {
      if (path->path.empty()) continue;
      const auto shape = path_of(path->path);
      if (path->fill)
        canvas.fill(m, shape, paint_of(path->fill_color, alpha),
                    path->even_odd ? FillRule::EvenOdd : FillRule::NonZero);
      if (path->stroke) {
        StrokeStyle style;
        style.width = std::max(path->stroke->width, px);
        canvas.stroke(m, shape, paint_of(path->stroke->color, alpha), style);
      }
      continue;
    }
    const auto& b = std::get<mf::PlacedBitmap>(item);
    if (const auto& image = vector->images.at(b.index)) {
      const double pw = std::max<uint32_t>(image->width, 1), ph = std::max<uint32_t>(image->height, 1);
      // Maps pixel coordinates to the placed box: 200 pixels across a box 100 wide gives 0.5 per
      // pixel.
      const Transform grid{(b.x1 - b.x0) / pw, 0, 0, (b.y1 - b.y0) / ph, b.x0, b.y0};
      // Pixel by pixel, as PDF readers show an image without /Interpolate,
      // so that a picture enlarged looks the same in both outputs.
      canvas.image(m, b.x0, b.y0, b.x1, b.y1, image, grid, false);
    }
  }
  // Undone in reverse order of the pushes. The early returns all come before the first push, so
  // the canvas stack stays balanced.
  canvas.pop_clip();
  if (layer) canvas.pop_group();
  return true;
}

}  // namespace brivel::render
