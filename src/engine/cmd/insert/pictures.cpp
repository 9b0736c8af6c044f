// Pictures and icons: insert.picture (Base64 or a file) and insert.icon (a
// built-in icon drawn as a PNG), both ending in place_picture, the one way
// picture bytes enter the document from the Insert tab.

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/canvas/canvas.h"
#include "engine/cmd/insert/base64.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/io/file_access.h"
#include "engine/p.h"
#include "engine/session.h"
#include "image/image.h"
#include "json/codec.h"
#include "render/icon_lib.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace brivel::engine::cmd::insert {
namespace {

constexpr uint64_t MAX_PICTURE_BYTES = 200ull * 1024 * 1024;
constexpr std::string_view TOO_LARGE = "image is larger than 200 MB";
constexpr std::string_view UNSUPPORTED = "not a supported image (PNG, JPEG, GIF, WebP, BMP)";
constexpr double PT_PER_PIXEL = 0.75;
constexpr float MIN_PICTURE_WIDTH = 4;

constexpr float ICON_SIZE = 72;
constexpr float MIN_ICON_SIZE = 4;
constexpr float MAX_ICON_SIZE = 1584;
constexpr float ICON_DPI = 300;
constexpr uint32_t MIN_ICON_PIXELS = 64;
constexpr uint32_t MAX_ICON_PIXELS = 1024;

json::Value size_value(float v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

std::string quoted(std::string_view text) {
  std::string out;
  json::append_debug_string(out, text);
  return out;
}

// The file's bytes: a regular file only (no device, pipe or folder), its
// size judged before a byte is read.
[[nodiscard]] CmdResult<std::vector<uint8_t>> read_picture(const Session& session, std::string_view path) {
  auto opened = session.files.open_regular(path);
  if (!opened) return std::unexpected(CmdError::failed(std::move(opened).error().text));
  if (opened->size > MAX_PICTURE_BYTES) return std::unexpected(CmdError::failed(std::string(TOO_LARGE)));
  auto bytes = io::read_all(*opened, MAX_PICTURE_BYTES);
  if (!bytes) {
    if (bytes.error() == EFBIG) return std::unexpected(CmdError::failed(std::string(TOO_LARGE)));
    const std::error_code failed(bytes.error(), std::generic_category());
    return std::unexpected(CmdError::failed(fmt::format("{}: {}", path, failed.message())));
  }
  return std::move(*bytes);
}

// The object goes into the selected drawing canvas when there is one, else
// it replaces the selection and is selected. The member's index, or none
// when it went into the text.
[[nodiscard]] CmdResult<std::optional<uint64_t>> place_object(Session& session, doc::InlineObject object) {
  if (auto member = TRY(canvas::add_member(session, object))) return member;
  // After deleted text the anchor must not be deleted too: the typing
  // properties without their revision marks.
  const doc::CharProps props = content_props(session);
  const doc::Pos at = TRY(delete_for_insert(session));
  auto after = session.doc.insert_object(at, std::move(object), props);
  if (!after) return std::unexpected(CmdError::from(after.error()));
  session.sel = Selection{at, *after};
  return std::optional<uint64_t>{};
}

}  // namespace

CmdResult<json::Value> place_picture(Session& session, std::vector<uint8_t> bytes, std::optional<float> width,
                                     std::string alt) {
  if (bytes.size() > MAX_PICTURE_BYTES) return std::unexpected(CmdError::failed(std::string(TOO_LARGE)));
  auto info = image::read_info(bytes);
  if (!info || info->width == 0 || info->height == 0) {
    return std::unexpected(CmdError::failed(std::string(UNSUPPORTED)));
  }
  // Named by the format the decoder read, so the package gives each its
  // own content type (a TIFF is no PNG).
  const std::string media = session.doc.add_media(std::move(bytes), image::format_name(info->format));

  // Worked in double, so that a width asked for comes out as given.
  double w = info->width * PT_PER_PIXEL;
  double h = info->height * PT_PER_PIXEL;
  if (width) {
    const double factor = std::max<double>(*width, MIN_PICTURE_WIDTH) / std::max(w, 1.0);
    w *= factor;
    h *= factor;
  }
  // Fitted to the caret's section, so that a picture in a narrower later
  // section stays inside it.
  const double column = text_width(session);
  if (column < w) {
    h *= column / w;
    w = column;
  }

  doc::InlineObject::Image picture;
  picture.media = media;
  picture.w = static_cast<float>(w);
  picture.h = static_cast<float>(h);
  picture.alt = std::move(alt);
  const float picture_w = picture.w;
  const float picture_h = picture.h;
  const std::optional<uint64_t> member = TRY(place_object(session, std::move(picture)));
  if (member) return json::Value::object({{"canvasMember", json::Value(*member)}, {"media", json::Value(media)}});
  return json::Value::object(
      {{"height", size_value(picture_h)}, {"media", json::Value(media)}, {"width", size_value(picture_w)}});
}

CmdResult<json::Value> picture(Session& session, const json::Value& params) {
  std::vector<uint8_t> bytes;
  if (const auto data = p::str(params, "data")) {
    auto decoded = base64_decode(*data);
    if (!decoded) return std::unexpected(CmdError::bad_params("bad base64 data"));
    bytes = std::move(*decoded);
  } else if (const auto path = p::str(params, "path")) {
    bytes = TRY(read_picture(session, *path));
  } else {
    session.request_ui(json::Value::object({{"open", json::Value("insertPicture")}}));
    session.unchanged = true;
    return sel_result(session);
  }
  const std::optional<float> width = p::f32(params, "width");
  const std::string alt(p::str(params, "alt").value_or(""));
  return place_picture(session, std::move(bytes), width, alt);
}

CmdResult<json::Value> icon(Session& session, const json::Value& params) {
  const auto id = p::str(params, "id");
  if (!id) {
    // An unknown category is no category: every icon matching the words.
    std::optional<render::icon_lib::Category> category;
    if (const auto name = p::str(params, "category")) category = render::icon_lib::parse_category(*name);
    const std::string_view query = p::str(params, "query").value_or("");
    json::Value icons = json::Value::array();
    for (const render::icon_lib::Icon& found : render::icon_lib::search(query, category)) {
      json::Value keywords = json::Value::array();
      for (const std::string_view word : found.keywords) keywords.push(json::Value(word));
      icons.push(json::Value::object({{"category", json::Value(render::icon_lib::category_name(found.category))},
                                      {"id", json::Value(found.id)},
                                      {"keywords", std::move(keywords)},
                                      {"name", json::Value(found.label)}}));
    }
    session.request_ui(json::Value::object({{"open", json::Value("icons")}}));
    session.unchanged = true;
    return json::Value::object({{"icons", std::move(icons)}});
  }

  const auto found = render::icon_lib::find(*id);
  if (!found) {
    return std::unexpected(
        CmdError::bad_params(fmt::format("no icon {} (insert.icon without an id lists them)", quoted(*id))));
  }
  doc::Rgb colour;
  if (const auto text = p::str(params, "color")) {
    const auto parsed = doc::Rgb::parse(*text);
    if (!parsed) return std::unexpected(CmdError::bad_params(fmt::format("bad color {}: use RRGGBB", quoted(*text))));
    colour = *parsed;
  }
  const float size = std::clamp(p::f32(params, "size").value_or(ICON_SIZE), MIN_ICON_SIZE, MAX_ICON_SIZE);
  // Drawn at 300 dots per inch; std::round rounds halves away from zero.
  const auto pixels = static_cast<uint32_t>(
      std::clamp(std::round(size * ICON_DPI / 72.0f), float{MIN_ICON_PIXELS}, float{MAX_ICON_PIXELS}));
  std::vector<uint8_t> png = render::icon_lib::render(*found, pixels, colour).to_png();
  if (png.empty()) return std::unexpected(CmdError::failed("couldn't draw the icon"));

  json::Value result = TRY(place_picture(session, std::move(png), size, std::string(found->label)));
  result.set("icon", json::Value(found->id));
  return result;
}

}  // namespace brivel::engine::cmd::insert
