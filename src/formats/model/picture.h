#pragma once
// Pictures of the flow: an Img from encoded bytes, with its size in points
// from the pixel size the header gives (never decoding the pixels).

#include "formats/model/flow.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::model {

/// The widest picture a reader makes, points (a page's text column).
inline constexpr float MAX_IMG_WIDTH = 468;

/// "png", "jpeg", "gif", "webp" or "bmp" by the bytes' signature; nothing
/// for any other content.
std::optional<std::string_view> picture_ext(std::span<const uint8_t> bytes);

/// The pixel size (width, height) the picture's header gives, in any
/// format the picture decoders know; nothing when it can't be read.
std::optional<std::pair<uint32_t, uint32_t>> image_px(std::span<const uint8_t> bytes);

/// A flow picture of PNG, JPEG, GIF, WebP or BMP bytes (nothing for any
/// other content): at 96 dpi unless a width or height (points, counted only
/// when finite and above 0) is given, the other side kept in proportion,
/// at most 468 pt wide (height scaled with it) and 1584 pt high.
std::optional<Img> make_img(Bytes data, std::optional<float> width, std::optional<float> height, std::string alt);
std::optional<Img> make_img(std::vector<uint8_t> data, std::optional<float> width, std::optional<float> height,
                            std::string alt);

}  // namespace brivel::formats::model
