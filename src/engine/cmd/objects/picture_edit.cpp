// The picture edits: each decodes the selected picture, changes its pixels,
// stores the result as a new PNG and points the picture at it; "reset"
// goes back to the unedited picture and "change" stores other bytes.
//
// Session::picture_sources maps every name an edit produced to the
// unedited picture its chain started from. An edit that gets back the name
// of an identical stored picture adds an entry only when there is none; an
// edit whose name is new to the store writes its entry afresh, because a
// name freed by an undo may be given again to another picture's edit.

#include "doc/document/document.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/objects/picture_ops.h"
#include "engine/io/file_access.h"
#include "engine/p.h"
#include "engine/session.h"
#include "image/pixels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

namespace brivel::engine::cmd::objects {
namespace {

namespace ops = picture_ops;
using image::Raster;
using PixelOp = std::function<std::expected<Raster, std::string>(Raster)>;

// A pixel operation and whether it works on 8-bit RGBA, which the decoder
// then gives straight away.
struct Edit {
  PixelOp op;
  bool rgba = false;
};

// Files "picture.change" reads, at most.
constexpr uint64_t MAX_PICTURE_FILE = 209'715'200;

[[nodiscard]] CmdResult<doc::InlineObject::Image> selected_picture(const Session& session) {
  const auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no picture"));
  const auto* image = std::get_if<doc::InlineObject::Image>(&first->second.value);
  if (!image) return std::unexpected(CmdError::not_available("not a picture"));
  return *image;
}

// Finds the first selected object again and changes it in place.
[[nodiscard]] CmdResult<json::Value> with_obj(Session& session, const std::function<void(doc::InlineObject&)>& edit) {
  const auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no picture or shape selected"));
  auto changed = edit_obj(session, first->first, edit);
  if (!changed) return std::unexpected(std::move(changed).error());
  return object_result(*changed);
}

void set_media(doc::InlineObject& object, const std::string& media) {
  if (auto* image = std::get_if<doc::InlineObject::Image>(&object.value)) image->media = media;
}

// The edit pipeline: decode, change, encode as PNG, store, record the
// unedited picture, point the picture at the new name.
[[nodiscard]] CmdResult<json::Value> adjust(Session& session, const Edit& edit) {
  auto picture = selected_picture(session);
  if (!picture) return std::unexpected(std::move(picture).error());
  const std::string old = picture->media;
  const auto stored = session.doc.media.find(old);
  if (stored == session.doc.media.end() || !stored->second)
    return std::unexpected(CmdError::failed("picture data missing"));
  const doc::Bytes bytes = stored->second;
  const auto too_large = [] { return std::unexpected(CmdError::failed(std::string(ops::TOO_LARGE))); };
  // The size is judged from the header before anything is decoded.
  if (const auto info = image::read_info(*bytes); info && !ops::within_limit(info->width, info->height))
    return too_large();
  const image::Limits limits{UINT32_MAX, ops::MAX_EDIT_PIXELS * 4};
  auto pixels = edit.rgba ? image::decode_rgba8(*bytes, limits) : image::decode_pixels(*bytes, limits);
  if (!pixels) {
    if (pixels.error().fault == image::Fault::TooLarge) return too_large();
    return std::unexpected(CmdError::failed(fmt::format("can't decode the picture: {}", pixels.error().message)));
  }
  if (!ops::within_limit(pixels->width, pixels->height)) return too_large();
  auto edited = edit.op(std::move(*pixels));
  if (!edited) return std::unexpected(CmdError::failed(std::move(edited).error()));
  auto png = image::encode_png(*edited);
  if (!png) return std::unexpected(CmdError::failed(std::move(png).error()));

  const size_t before = session.doc.media.size();
  const std::string made = session.doc.add_media(std::move(*png), "png");
  const bool fresh = session.doc.media.size() > before;
  const auto source = session.picture_sources.find(old);
  const std::string pristine = source != session.picture_sources.end() ? source->second : old;
  if (fresh)
    session.picture_sources.insert_or_assign(made, pristine);
  else
    session.picture_sources.emplace(made, pristine);
  return with_obj(session, [&](doc::InlineObject& object) { set_media(object, made); });
}

// A number parameter clamped, or its default.
float number(const json::Value& params, std::string_view key, float fallback, float lo, float hi) {
  const auto v = p::f32(params, key);
  return v ? std::clamp(*v, lo, hi) : fallback;
}

std::string_view text(const json::Value& params, std::string_view key, std::string_view fallback) {
  return p::str(params, key).value_or(fallback);
}

// The picture as 8-bit RGBA with `f` applied.
template <typename F>
Edit on_rgba(F f) {
  return {[f](Raster pixels) -> std::expected<Raster, std::string> {
            Raster rgba = image::to_rgba8(std::move(pixels));
            f(rgba);
            return rgba;
          },
          true};
}

// The extension a picture's bytes are stored under.
std::string_view stored_ext(std::span<const uint8_t> b) {
  const auto starts = [&](std::string_view sig) {
    return b.size() >= 4 && b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
  };
  if (starts("\x89PNG")) return "png";
  if (starts("GIF")) return "gif";
  if (starts("RIFF")) return "webp";
  if (starts("\xFF\xD8")) return "jpeg";
  if (starts("BM")) return "bmp";
  // A TIFF named ".png" would be written with PNG's content type.
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return "tiff";
  return "png";
}

[[nodiscard]] CmdResult<std::vector<uint8_t>> read_picture_file(const Session& session, std::string_view path) {
  auto opened = session.files.open_regular(path);
  if (!opened) {
    const io::FileError& error = opened.error();
    if (error.kind == io::FileError::Kind::Directory || error.kind == io::FileError::Kind::NotRegular)
      return std::unexpected(CmdError::failed(fmt::format("{}: not a regular file", path)));
    return std::unexpected(CmdError::failed(error.text));
  }
  const auto too_large = [&] {
    return std::unexpected(CmdError::failed(fmt::format("{}: image is larger than 200 MB", path)));
  };
  if (opened->size > MAX_PICTURE_FILE) return too_large();
  auto bytes = io::read_all(*opened, MAX_PICTURE_FILE);
  if (!bytes) {
    if (bytes.error() == EFBIG) return too_large();
    return std::unexpected(CmdError::failed(fmt::format("{}: {}", path, std::strerror(bytes.error()))));
  }
  return std::move(*bytes);
}

}  // namespace

CmdResult<json::Value> picture_corrections(Session& session, const json::Value& params) {
  const float bright = number(params, "brightness", 0, -100, 100);
  const float contr = number(params, "contrast", 0, -100, 100);
  const float sharp = number(params, "sharpen", 0, -100, 100);
  return adjust(session, {[=](Raster pixels) -> std::expected<Raster, std::string> {
    if (bright != 0) {
      pixels = image::to_rgba8(std::move(pixels));
      ops::brightness(pixels, static_cast<int>(bright * 2.55F));
    }
    if (contr != 0) {
      pixels = image::to_rgba8(std::move(pixels));
      const float f = (contr + 100.0F) / 100.0F;
      ops::contrast(pixels, f * f);
    }
    if (sharp > 0) image::unsharp_mask(pixels, sharp / 50.0F + 1.0F, 2.0F);
    if (sharp < 0) image::gaussian_blur(pixels, -sharp / 25.0F);
    return pixels;
  }});
}

CmdResult<json::Value> picture_color(Session& session, const json::Value& params) {
  const auto mode = ops::colour_mode(text(params, "mode", "grayscale"));
  const auto saturation = p::f32(params, "saturation");
  const float n = saturation ? *saturation / 100.0F : 1.0F;
  return adjust(session, on_rgba([=](Raster& rgba) { ops::recolour(rgba, mode, n); }));
}

CmdResult<json::Value> picture_icon_color(Session& session, const json::Value& params) {
  const auto name = p::str(params, "color");
  const auto colour = name ? doc::Rgb::parse(*name) : std::nullopt;
  if (!colour) return std::unexpected(CmdError::bad_params("`color` (RRGGBB) is required"));
  return adjust(session, on_rgba([c = *colour](Raster& rgba) { ops::icon_colour(rgba, c.r, c.g, c.b); }));
}

CmdResult<json::Value> picture_transparency(Session& session, const json::Value& params) {
  const float percent = number(params, "percent", 50, 0, 100);
  const float factor = percent / -100.0F + 1.0F;
  return adjust(session, on_rgba([=](Raster& rgba) { ops::fade(rgba, factor); }));
}

CmdResult<json::Value> picture_effects(Session& session, const json::Value& params) {
  const std::string effect(text(params, "effect", "blur"));
  return adjust(session, {[effect](Raster pixels) -> std::expected<Raster, std::string> {
    if (effect == "blur") {
      image::gaussian_blur(pixels, 3);
    } else if (effect == "sharpen") {
      image::unsharp_mask(pixels, 2, 2);
    } else if (effect == "invert") {
      image::invert(pixels);
    } else if (effect == "pixelate") {
      return ops::pixelate(pixels);
    } else if (effect == "posterize") {
      pixels = image::to_rgba8(std::move(pixels));
      ops::posterize(pixels);
    }
    return pixels;
  }});
}

CmdResult<json::Value> picture_remove_background(Session& session, const json::Value& params) {
  const float tolerance = number(params, "tolerance", 30, 0, 255);
  return adjust(session, on_rgba([=](Raster& rgba) { ops::remove_background(rgba, tolerance); }));
}

CmdResult<json::Value> picture_compress(Session& session, const json::Value& params) {
  constexpr uint32_t DEFAULT_BOX = 1600;
  const auto given = p::u64(params, "maxPixels");
  const auto box = given ? static_cast<uint32_t>(std::clamp<uint64_t>(*given, 32, 20000)) : DEFAULT_BOX;
  return adjust(session, {[box](Raster pixels) -> std::expected<Raster, std::string> {
    const auto [w, h] = image::fit_within(pixels.width, pixels.height, box);
    if (w == pixels.width && h == pixels.height) return pixels;
    return image::resize_lanczos(pixels, w, h);
  }});
}

CmdResult<json::Value> picture_reset(Session& session, const json::Value&) {
  auto picture = selected_picture(session);
  if (!picture) return std::unexpected(std::move(picture).error());
  std::string target = picture->media;
  if (const auto source = session.picture_sources.find(target); source != session.picture_sources.end()) {
    // A recorded picture that is no longer stored (its edit was undone
    // before it was recorded) leaves the current one.
    if (session.doc.media.contains(source->second)) target = source->second;
  }
  return with_obj(session, [&](doc::InlineObject& object) {
    if (auto* image = std::get_if<doc::InlineObject::Image>(&object.value)) {
      image->media = target;
      image->crop = {0, 0, 0, 0};
    }
  });
}

CmdResult<json::Value> picture_change(Session& session, const json::Value& params) {
  std::vector<uint8_t> bytes;
  if (const auto data = p::str(params, "data")) {
    auto decoded = insert::base64_decode(*data);
    if (!decoded) return std::unexpected(CmdError::bad_params("bad base64"));
    bytes = std::move(*decoded);
  } else if (const auto path = p::str(params, "path")) {
    auto read = read_picture_file(session, *path);
    if (!read) return std::unexpected(std::move(read).error());
    bytes = std::move(*read);
  } else {
    return std::unexpected(CmdError::bad_params("`path` or `data` required"));
  }
  if (!image::read_info(bytes)) return std::unexpected(CmdError::failed("not a supported image"));
  const std::string_view ext = stored_ext(bytes);
  const size_t before = session.doc.media.size();
  const std::string made = session.doc.add_media(std::move(bytes), ext);
  // A new name carries no record of an earlier picture (one an undone edit
  // left), so a reset keeps the changed picture.
  if (session.doc.media.size() > before) session.picture_sources.erase(made);
  return with_obj(session, [&](doc::InlineObject& object) { set_media(object, made); });
}

CmdResult<json::Value> picture_style(Session& session, const json::Value& params) {
  const std::string style(text(params, "style", "simpleFrame"));
  return adjust(session, {[style](Raster pixels) -> std::expected<Raster, std::string> {
    const uint32_t w = pixels.width, h = pixels.height;
    if (style == "thickFrame") return ops::thick_frame(pixels);
    if (style == "shadow") return ops::shadow(pixels);
    if (style == "rounded" || style == "softEdge") {
      Raster rgba = image::to_rgba8(std::move(pixels));
      const float shorter = static_cast<float>(std::min(w, h));
      if (style == "rounded")
        ops::soft_mask(rgba, 0.12F * shorter, 1.5F);
      else
        ops::soft_mask(rgba, 0, std::max(2.0F, 0.08F * shorter));
      return rgba;
    }
    return ops::frame(pixels, ops::style_band(w, h), 0xFFFFFFFF);
  }});
}

CmdResult<json::Value> picture_border(Session& session, const json::Value& params) {
  const auto name = p::str(params, "color");
  const doc::Rgb colour = (name ? doc::Rgb::parse(*name) : std::nullopt).value_or(doc::Rgb{});
  const auto given = p::u64(params, "width");
  const uint64_t width = given ? std::clamp<uint64_t>(*given, 1, 200) : 4;
  const uint32_t rgba = (uint32_t{colour.r} << 24) | (uint32_t{colour.g} << 16) | (uint32_t{colour.b} << 8) | 0xFF;
  return adjust(session, {[=](Raster pixels) { return ops::frame(pixels, width, rgba); }});
}

}  // namespace brivel::engine::cmd::objects
