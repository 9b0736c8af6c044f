// Pictures on PDF pages: JPEG bytes kept as they are when grey or colour,
// other images embedded from their pixels, a light grey box for bytes that
// cannot be used.

#include "pdf/exporter.h"

#include "pdf/shapes.h"
#include "pdf/writer.h"

#include "base/log.h"
#include "doc/document/document.h"

#include <fmt/format.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brivel::pdf {

namespace {

constexpr uint32_t MAX_SIDE = 30000;
/// Pixels are refused before decoding when width × height × 4 is larger.
constexpr uint64_t MAX_PIXEL_BYTES = 512ull << 20;
constexpr doc::Rgb PLACEHOLDER_GREY{0xD0, 0xD0, 0xD0};

bool is_jpeg(std::span<const uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool is_png(std::span<const uint8_t> b) {
  static constexpr uint8_t SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::equal(SIG, SIG + 8, b.begin());
}

bool size_ok(uint64_t w, uint64_t h) {
  return w >= 1 && h >= 1 && w <= MAX_SIDE && h <= MAX_SIDE && w * h * 4 <= MAX_PIXEL_BYTES;
}

/// Straight-alpha RGBA pixels of a PNG, with its size; nothing when it
/// cannot be read or is too large.
std::optional<std::vector<uint8_t>> png_pixels(std::span<const uint8_t> bytes, uint32_t& w, uint32_t& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!size_ok(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  w = image.width;
  h = image.height;
  return pixels;
}

/// RGBA pixels of a JPEG that is not kept as it is.
std::optional<std::vector<uint8_t>> jpeg_pixels(std::span<const uint8_t> bytes, uint32_t& w, uint32_t& h) {
  const std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  int iw = 0, ih = 0, sub = 0, space = 0;
  if (!tj || tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &iw, &ih, &sub,
                                 &space) != 0)
    return std::nullopt;
  if (iw < 1 || ih < 1 || !size_ok(static_cast<uint64_t>(iw), static_cast<uint64_t>(ih))) return std::nullopt;
  std::vector<uint8_t> pixels(static_cast<size_t>(iw) * ih * 4);
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.data(), iw, 0, ih,
                    TJPF_RGBA, 0) != 0)
    return std::nullopt;
  w = static_cast<uint32_t>(iw);
  h = static_cast<uint32_t>(ih);
  return pixels;
}

}  // namespace

std::optional<ImageRef> Exporter::image(const std::string& name) {
  if (const auto found = m_images.find(name); found != m_images.end()) return found->second;
  std::optional<ImageRef> made;
  const auto bytes_of = m_doc.media.find(name);
  if (bytes_of != m_doc.media.end() && bytes_of->second) {
    const std::span<const uint8_t> bytes(*bytes_of->second);
    if (is_jpeg(bytes)) {
      if (auto kept = m_writer.add_jpeg(bytes)) made = *kept;
    }
    uint32_t w = 0, h = 0;
    std::optional<std::vector<uint8_t>> pixels;
    if (!made && is_png(bytes)) pixels = png_pixels(bytes, w, h);
    else if (!made && is_jpeg(bytes)) pixels = jpeg_pixels(bytes, w, h);
    if (pixels)
      if (auto rgba = m_writer.add_rgba(w, h, *pixels)) made = *rgba;
  }
  if (!made) log::warn("brivel_pdf", fmt::format("PDF: picture `{}` could not be decoded", name));
  m_images.emplace(name, made);
  return made;
}

void Exporter::picture(Surface& s, const layout::display::draw::Picture& pic) {
  const auto box = rect_path(pic.rect);
  if (!box) return;
  if (metafile_picture(s, pic, *box)) return;
  const auto img = image(pic.name);
  if (!img) {
    s.set_stroke(std::nullopt);
    s.set_fill(Fill{Paint{PLACEHOLDER_GREY}, 1, FillRule::NonZero});
    s.draw_path(*box);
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
  s.push_clip(*box);
  s.push_transform({1, 0, 0, 1, r.x - left * w, r.y - top * h});
  s.draw_image(*img, {0, 0, w, h});
  s.pop();
  s.pop();
  if (group) s.pop_group();
}

}  // namespace brivel::pdf
