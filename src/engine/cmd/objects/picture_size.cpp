// The display size of an object and the crop of a picture: neither touches
// a pixel.

#include "doc/document/document.h"
#include "engine/cmd/chart/chart.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/smart_art/smart_art.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <cmath>

namespace brivel::engine::cmd::objects {
namespace {

constexpr float LEAST_PICTURE_SIDE = 1;
constexpr float MAX_SIDE = 4000;
// Opposite edges together give up at most 0.9 of a side, so at least a tenth of the picture stays
// in view.
constexpr float MAX_CROP = 0.45F;

// A side pulled into 1..4000; a side that is no number counts as the least.
float side(float v) { return std::isnan(v) ? LEAST_PICTURE_SIDE : std::clamp(v, LEAST_PICTURE_SIDE, MAX_SIDE); }

}  // namespace

void redraw_resized(doc::InlineObject& object, std::span<const doc::Rgb> theme) {
  // A chart or diagram is drawn from its data at its size; other objects
  // pass through both untouched.
  chart::redraw(object, theme);
  smart_art::redraw(object, theme);
}

CmdResult<json::Value> picture_size(Session& session, const json::Value& params) {
  const auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no object"));
  const auto [cw, ch] = obj_size(first->second);
  const bool lock = p::boolean(params, "lockAspect").value_or(true);
  const auto scale = p::f32(params, "scale");
  const auto width = p::f32(params, "width");
  const auto height = p::f32(params, "height");
  float sw = cw, sh = ch;
  if (scale) {
    const float factor = *scale / 100.0F;
    sw = cw * factor;
    sh = ch * factor;
  }
  // Explicit sides win over `scale`, and both given together ignore the lock. With one side and
  // the lock, the other follows the current ratio, not the scaled size: 200 × 100 with width 300
  // gives 100 · 300 / 200 = 150. Unlocked, or when the current side is 0 and can't be divided by,
  // the other side keeps its scaled value.
  float W = sw, H = sh;
  if (width && height) {
    W = *width;
    H = *height;
  } else if (width) {
    W = *width;
    H = cw > 0 && lock ? ch * W / cw : sh;
  } else if (height) {
    H = *height;
    W = ch > 0 && lock ? cw * H / ch : sw;
  }
  // Limits come last so that they also cover sides derived from the ratio or the scale; a scale of
  // 0 ends as 1 × 1.
  W = side(W);
  H = side(H);

  const auto again = selected(session);
  if (!again) return std::unexpected(CmdError::not_available("no picture or shape selected"));
  const std::vector<doc::Rgb> theme = session.doc.settings.theme_colors;
  auto changed = edit_obj(session, again->first, [&](doc::InlineObject& object) {
    std::visit(
        [&](auto& k) {
          using K = std::remove_cvref_t<decltype(k)>;
          if constexpr (std::is_same_v<K, doc::InlineObject::Image> || std::is_same_v<K, doc::InlineObject::Graphic> ||
                        std::is_same_v<K, doc::InlineObject::Shape>) {
            k.w = W;
            k.h = H;
          } else if constexpr (std::is_same_v<K, doc::InlineObject::Group>) {
            k.w = W;
            k.h = H;
            // A canvas keeps ch_w and ch_h equal to its new size; in any other group they stay as
            // they were while w and h change.
            if (k.canvas) {
              k.ch_w = W;
              k.ch_h = H;
            }
          }
        },
        object.value);
    // Must follow the assignments above, since the redraw works from the size now held in the
    // object.
    redraw_resized(object, theme);
  });
  if (!changed) return std::unexpected(std::move(changed).error());
  return object_result(*changed);
}

CmdResult<json::Value> picture_crop(Session& session, const json::Value& params) {
  // A missing key counts as 0, so each call replaces the whole crop: sending only `left` clears
  // the other three edges. Values are fractions, so 0.6 becomes 0.45 and a negative one 0.
  const auto fraction = [&](std::string_view key) {
    const auto v = p::f32(params, key);
    return v ? std::clamp(*v, 0.0F, MAX_CROP) : 0.0F;
  };
  const std::array<float, 4> crop = {fraction("left"), fraction("top"), fraction("right"), fraction("bottom")};
  const auto first = selected(session);
  if (!first) return std::unexpected(CmdError::not_available("no picture or shape selected"));
  auto changed = edit_obj(session, first->first, [&](doc::InlineObject& object) {
    // An object that isn't a picture goes through the edit unchanged and still returns a result.
    if (auto* image = std::get_if<doc::InlineObject::Image>(&object.value)) image->crop = crop;
  });
  if (!changed) return std::unexpected(std::move(changed).error());
  return object_result(*changed);
}

}  // namespace brivel::engine::cmd::objects
