#pragma once
// The built-in icon library: 61 line icons on a 24 × 24 design grid that
// can be listed, searched and rendered in one colour at any size.
//
// How this works. Each icon is one or more path texts in a compact path
// language (M L Q C A O R Z, see `parse`); the texts of every icon are
// flattened into polylines once per process (`pieces`) and then read
// without locking. `render` strokes (2 design units, round joins and caps)
// or fills those polylines with the page rasteriser.

#include "render/render.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::render::icon_lib {

enum class Category : uint8_t {
  Arrows,
  Communication,
  Office,
  People,
  Nature,
  Weather,
  Shapes,
  Symbols,
  Technology,
  Transport,
};

/// "Arrows", "Communication", …
std::string_view category_name(Category category);
/// The category whose name is `text` without surrounding whitespace,
/// ignoring ASCII case.
std::optional<Category> parse_category(std::string_view text);

/// One path of an icon: stroked, or filled when `fill` is set.
struct IconPath {
  bool fill = false;
  std::string_view text;
};

struct Icon {
  std::string_view id;
  std::string_view label;
  std::span<const std::string_view> keywords;
  std::span<const IconPath> paths;
  Category category = Category::Arrows;
};

/// One flattened polyline in design units.
struct Piece {
  std::vector<std::pair<float, float>> points;
  bool closed = false;
  bool fill = false;
  friend bool operator==(const Piece&, const Piece&) = default;
};

/// Every built-in icon in table order.
std::span<const Icon> table();
/// The icon whose id is `id` without surrounding whitespace (case-sensitive).
std::optional<Icon> find(std::string_view id);
/// The icons matching every word of `query` (in the id, the lower-case
/// label, the category name or a keyword) and the category if given.
std::vector<Icon> search(std::string_view query, std::optional<Category> category = std::nullopt);

/// The pieces of one path text; the error text when it does not parse.
[[nodiscard]] std::expected<std::vector<Piece>, std::string> parse_path(std::string_view text, bool fill);
/// The pieces of every path of `icon`; the error is "{id}: {error}".
[[nodiscard]] std::expected<std::vector<Piece>, std::string> parse(const Icon& icon);
/// The parsed pieces of every icon by table index, made once per process;
/// an icon that fails to parse has none (and the failure is logged).
const std::vector<std::vector<Piece>>& pieces();

/// The points of a circle at angles first × 7.5° … (last − 1) × 7.5°.
std::vector<std::pair<float, float>> flatten(float cx, float cy, float r, int first, int last);

/// The icon as a size × size pixmap (size clamped to 8..4096) in `colour`;
/// fully transparent for an unknown icon.
Rendered render(const Icon& icon, uint32_t size, Rgb colour);

}  // namespace brivel::render::icon_lib
