// Pictures on PDF pages: JPEG bytes kept as they are when grey or colour,
// PNG without transparency as its compressed rows, other images (PNG, GIF, WebP, TIFF, BMP, CMYK JPEG) embedded from their
// pixels with their transparency as a soft mask, a light grey box for bytes
// that cannot be used.

#include "pdf/exporter.h"

#include "layout/display/wordart.h"
#include "pdf/shapes.h"
#include "pdf/writer.h"

#include "base/log.h"
#include "doc/document/document.h"

#include "image/image.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brivel::pdf {

namespace {

constexpr uint32_t MAX_SIDE = 30000;
/// Pixels are refused before decoding when width × height × 4 is larger.
constexpr uint64_t MAX_PIXEL_BYTES = 512ull << 20;
constexpr doc::Rgb PLACEHOLDER_GREY{0xD0, 0xD0, 0xD0};

/// Pixels are refused from the header, before decoding, beyond these.
constexpr image::Limits LIMITS{MAX_SIDE, MAX_PIXEL_BYTES};

}  // namespace

std::optional<ImageRef> Exporter::image(const std::string& name, bool grey) {
  // The grey form is kept beside the picture's own, under a name no picture
  // store entry has.
  const std::string key = grey ? name + "\n(grey)" : name;
  if (const auto found = m_images.find(key); found != m_images.end()) return found->second;
  std::optional<ImageRef> made;
  const auto bytes_of = m_doc.media.find(name);
  if (bytes_of != m_doc.media.end() && bytes_of->second) {
    const std::span<const uint8_t> bytes(*bytes_of->second);
    // A grey or colour JPEG is embedded as its own bytes; every other
    // picture (and one shown in grey) from its pixels, with its alpha as a
    // soft mask.
    if (const auto info = image::read_info(bytes); !grey && info && info->format == image::Format::Jpeg &&
                                                   info->plain_jpeg && image::fits(info->width, info->height, LIMITS)) {
      if (auto kept = m_writer.add_jpeg(bytes)) made = *kept;
    }
    // A PNG without transparency goes in as its own compressed rows, never
    // decoded (unless shown in grey); others are decoded, one at a time.
    if (!made && !grey) {
      if (const auto png = image::png_data(bytes, LIMITS))
        if (auto kept = m_writer.add_png(*png)) made = *kept;
    }
    if (!made) {
      if (auto pixels = image::decode(bytes, LIMITS)) {
        if (grey) image::to_grey(pixels->rgba);
        if (auto rgba = m_writer.add_rgba(pixels->width, pixels->height, pixels->rgba)) made = *rgba;
      }
    }
  }
  if (!made) {
    // The grey box keeps the picture's place; the save says what it lost.
    std::string message = fmt::format("PDF: picture `{}` could not be decoded", name);
    log::warn("brivel_pdf", message);
    warnings.push_back(std::move(message));
  }
  m_images.emplace(key, made);
  return made;
}

void Exporter::picture(Surface& s, const layout::display::draw::Picture& pic) {
  const auto box = rect_path(pic.rect);
  if (!box) return;
  if (metafile_picture(s, pic, *box)) return;
  // Cut to its outline, with its shadow and glow beneath.
  const layout::display::BezierPath bezier =
      pic.outline.empty() ? layout::display::BezierPath{} : layout::display::seg_path(pic.outline);
  Path outline;
  append_path(outline, bezier);
  const Path& cut = outline.empty() ? *box : outline;
  if (pic.effects.shadow || pic.effects.glow) {
    layout::display::BezierPath edge = bezier;
    if (outline.empty()) {
      const geom::Rect& r = pic.rect;
      edge = layout::display::seg_path(std::vector<layout::display::Seg>{
          layout::display::Seg::move(r.x, r.y), layout::display::Seg::line(r.x + r.w, r.y),
          layout::display::Seg::line(r.x + r.w, r.y + r.h), layout::display::Seg::line(r.x, r.y + r.h),
          layout::display::Seg::close()});
    }
    paint_layers(s, layout::display::outline_effects(edge, pic.effects, true, false, 0,
                                                     std::isfinite(pic.alpha) ? pic.alpha : 1.0f));
  }
  const auto img = image(pic.name, pic.grayscale);
  if (!img) {
    s.set_stroke(std::nullopt);
    s.set_fill(Fill{Paint{PLACEHOLDER_GREY}, 1, FillRule::NonZero});
    s.draw_path(cut);
    s.set_fill(std::nullopt);
    return;
  }
  const auto crop = [](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 0.95f) : 0.0f; };
  const float left = crop(pic.crop[0]), top = crop(pic.crop[1]), right = crop(pic.crop[2]),
              bottom = crop(pic.crop[3]);
  const float fx = std::max(1 - left - right, 0.05f), fy = std::max(1 - top - bottom, 0.05f);
  const geom::Rect& r = pic.rect;
  float w = r.w / fx, h = r.h / fy;
  if (!(w > 0.01f)) w = 0.01f;
  if (!(h > 0.01f)) h = 0.01f;
  if (std::isinf(w) || std::isinf(h)) return;
  const bool group = pic.alpha < 0.999f;
  if (group) s.push_group(std::clamp(pic.alpha, 0.0f, 1.0f));
  s.push_clip(cut);
  s.push_transform({1, 0, 0, 1, r.x - left * w, r.y - top * h});
  s.draw_image(*img, {0, 0, w, h});
  s.pop();
  s.pop();
  if (group) s.pop_group();
}

}  // namespace brivel::pdf
