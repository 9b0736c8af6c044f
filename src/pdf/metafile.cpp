// Metafile pictures on PDF pages: parsed once per export, placed into the
// picture's box with its crop and drawn as vector paths and images, clipped
// to the box.

#include "pdf/exporter.h"

#include "pdf/shapes.h"
#include "pdf/writer.h"

#include "base/log.h"
#include "doc/document/document.h"
#include "metafile/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace brivel::pdf {

/// A parsed metafile with the PDF image of each bitmap item (absent for
/// paths and unusable bitmaps).
struct MetafileVector {
  metafile::Picture picture;
  // Runs parallel to `picture.items`: a placed bitmap's `index` looks up its image here, so each
  // item needs an entry, even an empty one.
  std::vector<std::optional<ImageRef>> images;
};

namespace {

// Thinner strokes, those of zero width included, are widened to this.
constexpr float MIN_STROKE = 0.25f;

// Move and Line read one point of `p`; Cubic reads three, the two control points and then the end
// point.
Path path_of(const std::vector<metafile::Op>& ops) {
  using Kind = metafile::Op::Kind;
  Path out;
  for (const metafile::Op& op : ops) {
    const auto& p = op.p;
    switch (op.kind) {
      case Kind::Move: out.move_to(float(p[0].x), float(p[0].y)); break;
      case Kind::Line: out.line_to(float(p[0].x), float(p[0].y)); break;
      case Kind::Cubic:
        out.cubic_to(float(p[0].x), float(p[0].y), float(p[1].x), float(p[1].y), float(p[2].x), float(p[2].y));
        break;
      case Kind::Close: out.close(); break;
    }
  }
  return out;
}

doc::Rgb rgb(metafile::Color c) { return {c.r, c.g, c.b}; }

// Fill and stroke are set only when the item has them, so this relies on the surface holding
// neither on entry and clears both before returning. Otherwise a path with only a stroke would
// also be filled in the colour of the one before.
void draw_placed(Surface& s, const metafile::PlacedPath& placed) {
  if (placed.path.empty()) return;
  if (placed.fill)
    s.set_fill(Fill{Paint{rgb(placed.fill_color)}, placed.fill_color.a / 255.0f,
                    placed.even_odd ? FillRule::EvenOdd : FillRule::NonZero});
  if (placed.stroke) {
    Stroke stroke;
    stroke.paint = Paint{rgb(placed.stroke->color)};
    stroke.width = std::max(float(placed.stroke->width), MIN_STROKE);
    stroke.cap = LineCap::Round;
    stroke.join = LineJoin::Round;
    stroke.opacity = placed.stroke->color.a / 255.0f;
    s.set_stroke(stroke);
  }
  s.draw_path(path_of(placed.path));
  s.set_fill(std::nullopt);
  s.set_stroke(std::nullopt);
}

}  // namespace

// Results are kept by name, failures too (as null), so a picture used many times is parsed, and
// warned about, only once. A later call with the same name gets the first result whatever its
// bytes.
std::shared_ptr<const MetafileVector> Exporter::metafile_vector(const std::string& name,
                                                                std::span<const uint8_t> bytes) {
  if (const auto found = m_vectors.find(name); found != m_vectors.end()) return found->second;
  std::shared_ptr<MetafileVector> made;
  auto picture = metafile::parse(bytes);
  const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  if (picture && positive(picture->size[0]) && positive(picture->size[1])) {
    made = std::make_shared<MetafileVector>();
    for (metafile::Item& item : picture->items) {
      std::optional<ImageRef> image;
      if (auto px = item.take_pixels())
        if (auto added = m_writer.add_rgba(px->width, px->height, px->pixels)) image = *added;
      // Pushed even when empty, to keep the indices in step with the items.
      made->images.push_back(image);
    }
    if (!picture->unplayed.empty()) {
      std::string records;
      for (const metafile::Unplayed& u : picture->unplayed)
        records += fmt::format("{}{} {}", records.empty() ? "" : ", ", u.count, u.record);
      std::string message = fmt::format("PDF: metafile `{}`: left out the records it does not draw ({})", name, records);
      log::warn("brivel_pdf", message);
      warnings.push_back(std::move(message));
    }
    // Moved only now, because the loops above still read the items and the unplayed records from
    // `picture`.
    made->picture = std::move(*picture);
  } else {
    std::string message = fmt::format("PDF: metafile `{}` could not be read", name);
    log::warn("brivel_pdf", message);
    warnings.push_back(std::move(message));
  }
  m_vectors.emplace(name, made);
  return made;
}

// False comes back only before anything has been drawn. Once the metafile is parsed the answer is
// true, even if some of its bitmaps are skipped.
bool Exporter::metafile_picture(Surface& s, const layout::display::draw::Picture& pic, const Path& box) {
  const auto bytes_of = m_doc.media.find(pic.name);
  if (bytes_of == m_doc.media.end() || !bytes_of->second) return false;
  const std::span<const uint8_t> bytes(*bytes_of->second);
  if (!metafile::is_metafile(bytes)) return false;
  const auto vector = metafile_vector(pic.name, bytes);
  if (!vector) return false;
  // The group fades the picture as a whole; with opacity applied item by item, overlapping items
  // would show through each other.
  const bool group = pic.alpha < 0.999f;
  if (group) s.push_group(std::clamp(pic.alpha, 0.0f, 1.0f));
  s.push_clip(box);
  const geom::Rect& r = pic.rect;
  // `place` is given two corners, not a corner and a size.
  const auto placed = vector->picture.place({r.x, r.y, double(r.x) + r.w, double(r.y) + r.h}, pic.crop);
  for (const metafile::PlacedItem& item : placed) {
    if (const auto* path = std::get_if<metafile::PlacedPath>(&item)) {
      draw_placed(s, *path);
      continue;
    }
    const auto& bitmap = std::get<metafile::PlacedBitmap>(item);
    const auto& image = vector->images.at(bitmap.index);
    const double w = bitmap.x1 - bitmap.x0, h = bitmap.y1 - bitmap.y0;
    // A bitmap without an image or with an unusable box is passed over alone; the rest of the
    // picture is still drawn.
    if (!image || !std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) continue;
    // The image is drawn from the origin, so its corner is moved there first: a box from (10, 20)
    // to (40, 60) shifts by (10, 20) and draws 30 by 40.
    s.push_transform({1, 0, 0, 1, bitmap.x0, bitmap.y0});
    s.draw_image(*image, {0, 0, float(w), float(h)});
    s.pop();
  }
  // Closed in the reverse of the order opened: the clip, then the group around it.
  s.pop();
  if (group) s.pop_group();
  return true;
}

}  // namespace brivel::pdf
