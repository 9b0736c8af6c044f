#pragma once
// Floating drawings of a Word 97-2003 file: shape anchors (FSPAs) joined
// with their Office Art shapes into floating pictures, shapes and groups
// placed at their character positions, and the text-box stories by shape.

#include "docbin/officeart.h"
#include "doc/object/inline_object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace brivel::docbin::media {
class Pictures;
}

namespace brivel::docbin::drawing {

/// The most anchors and text-box entries read from one table.
inline constexpr size_t MAX_ENTRIES = 10'000;
/// The most members one group keeps, and the deepest group flattened.
inline constexpr size_t MAX_MEMBERS = 1000;
inline constexpr uint32_t MAX_MEMBER_DEPTH = 7;

/// What shapes are built with.
struct Context {
  std::span<const std::span<const uint8_t>> bse;
  /// Where blips not embedded in their entry lie.
  std::span<const uint8_t> word;
  /// Text-box part by shape id.
  const std::map<uint32_t, uint32_t>* text_boxes = nullptr;
};

/// An object at a character position.
using Anchored = std::pair<uint32_t, doc::InlineObject>;

/// The floating objects of the anchor table at (fc, lcb) of `table`, their
/// positions offset by `base`, sorted by position. An anchor whose object
/// cannot be made counts as a dropped picture and its position goes into
/// `dropped`, when given.
std::vector<Anchored> anchors(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb, uint32_t base,
                              const std::map<uint32_t, officeart::Node>& shapes, const Context& context,
                              media::Pictures& pictures, std::vector<uint32_t>* dropped = nullptr);

/// One shape as a model object of the given size and placement.
std::optional<doc::InlineObject> leaf(const officeart::Shape& shape, float w, float h, const doc::Float& placement,
                                      const Context& context, media::Pictures& pictures);

/// (shape id, start, end) of each text-box story of the table at (fc, lcb).
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> textbox_stories(std::span<const uint8_t> table, uint32_t fc,
                                                                      uint32_t lcb);

}  // namespace brivel::docbin::drawing
