#pragma once
// SmartArt diagrams written from their data, and read back as data.
//
// How this works: a `SmartArtSpec` becomes five parts of a package, each a
// pure function of its input, written byte for byte the same every time:
// the data model (one node point and two transition points per item, joined
// by connections that carry the outline), the layout definition, the colour
// definition and the quick style, which name the built-in definitions of
// their kind, and the drawing, which caches the finished shapes so that a
// program can show the diagram without running a layout engine. The shapes
// come from eight small layout rules in 32-bit arithmetic; one text size
// fits every shape's text by the character-count measure that the drawing
// renderer (docx/read/diagram) wraps with, so it breaks lines where the
// writer expected.
//
// Reading back (`spec_of`) accepts exactly what `data_xml` writes: it takes
// data out of a data part, writes the part again and compares the two
// trees (`same`). Anything an office program added gives no data, and the
// diagram stays a drawing.
//
// The writers take their data unchanged; callers that hold data from an
// untrusted source bound it with `SmartArtSpec::sanitized` first.

#include "doc/graphics/graphic_item.h"
#include "doc/graphics/smart_art.h"
#include "doc/props/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx {
class El;
class W;
}  // namespace brivel::docx

namespace brivel::docx::smart_art {

// ------------------------------------------------------------ the parts

/// The model id of number `n`: "{5743A57A-0000-4000-8000-", 12 upper-case
/// hexadecimal digits, "}".
std::string model_id(uint64_t n);
/// The model ids of item `i`: its node point, connection, parent-transition
/// and sibling-transition point (numbers 4i+1 … 4i+4).
std::array<std::string, 4> item_ids(size_t i);
/// The full colour-definition URN of a scheme and its category.
std::pair<std::string, std::string> colors_id(doc::SmartArtColors colors);
/// The full layout-definition URN of a layout.
std::string layout_id(doc::SmartArtLayout layout);

/// The data model part; `drawing_rid` is the relationship id under which
/// the drawing part is related to the story part.
std::string data_xml(const doc::SmartArtSpec& spec, std::string_view drawing_rid);
std::string layout_xml(doc::SmartArtLayout layout);
std::string colors_xml(doc::SmartArtColors colors);
std::string quick_style_xml();

/// Whether two element trees are equal: names, attributes (in any order),
/// direct texts and element children in order; false below depth 256.
bool same(const El& a, const El& b, uint32_t depth = 0);

// ------------------------------------------------------------ the drawing

/// A fill or an outline colour.
struct Paint {
  enum class Kind : uint8_t { None, Light, Accent, Tinted };
  Kind kind = Kind::None;
  /// Accent number, 1 to 6 (others are taken as the nearest).
  int accent = 1;
  /// Tinted: thousandths of a percent.
  int tint = 0;

  static Paint none() { return {}; }
  static Paint light() { return {Kind::Light, 1, 0}; }
  static Paint accent_of(int n) { return {Kind::Accent, n, 0}; }
  static Paint tinted(int n, int tint) { return {Kind::Tinted, n, tint}; }
  friend bool operator==(const Paint&, const Paint&) = default;
};

/// One paragraph of a shape: an item's own text, or a deeper item's text
/// as a bullet.
struct Para {
  std::string text;
  bool bullet = false;
  friend bool operator==(const Para&, const Para&) = default;
};

/// One shape of the drawing, in points from the diagram's top-left corner,
/// y down.
struct Sh {
  std::string_view geometry = "rect";
  /// The preset's "adj"; only trapezoids have one.
  std::optional<int64_t> adjust;
  std::vector<Para> paragraphs;
  /// Fill opacity, thousandths of a percent.
  std::optional<int> fill_alpha;
  Paint fill;
  Paint line;
  /// x, y, width, height.
  std::array<float, 4> box{};
  std::array<float, 4> text_box{};
  /// Degrees clockwise.
  float rotation = 0;
  float line_width = 1.0f;
  bool flip_h = false;
  /// Text in the theme's text colour rather than its light colour.
  bool dark_text = false;
};

/// The indices of the top-level items, in order.
std::vector<size_t> tops(std::span<const doc::SmartArtItem> items);
/// The items shown in a radial diagram's spokes: those after the first
/// whose parent is the first item or none.
std::vector<size_t> radial(const doc::SmartArtSpec& spec);
/// The paragraphs of item `i`: its own text, then with `fold` every
/// following deeper item (of any depth) as a bullet, up to the next item
/// at its level or above.
std::vector<Para> paras(std::span<const doc::SmartArtItem> items, size_t i, bool fold);

namespace layouts {
/// The shapes of each layout in a `width` × `height` drawing (both at
/// least 1), in drawing order: a later shape lies over the earlier ones.
std::vector<Sh> basic_list(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> process(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> cycle(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> hierarchy(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> pyramid(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> radial(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> matrix(const doc::SmartArtSpec& spec, float width, float height);
std::vector<Sh> venn(const doc::SmartArtSpec& spec, float width, float height);
}  // namespace layouts

/// The shapes of the data's layout after the size rules: a size that is
/// not finite counts as 0, each is clamped to 0 … 20,000, and below 1 (or
/// without items) there are none.
std::vector<Sh> shapes(const doc::SmartArtSpec& spec, float width, float height);

/// The text size of bullets at base size `size`: 80 % to the nearest half
/// point.
float bullet_size(float size);
/// The one base size that fits every shape's text: 24, 23.5, … 5.5, else 5.
float text_size(std::span<const Sh> shapes);

/// Writes the colour elements of a fill or an outline.
void paint(W& w, const Paint& p, std::optional<int> alpha);
/// The drawing part of the data laid out at `width` × `height` points.
std::string drawing_xml(const doc::SmartArtSpec& spec, float width, float height);
/// The drawing part of a list of shapes, with the one text size that fits
/// them all.
std::string shapes_xml(std::span<const Sh> shapes);
/// The drawing that `drawing_xml` writes, drawn as graphic items by the
/// diagram renderer with the theme colours; empty when it does not parse.
std::vector<doc::GraphicItem> smart_art_items(const doc::SmartArtSpec& spec, std::span<const doc::Rgb> theme,
                                              float width, float height);

// ------------------------------------------------------------ reading back

/// The diagram data a data part's root holds when `data_xml` would write that part
/// again from it (sanitized); nothing otherwise. Reports nothing.
std::optional<doc::SmartArtSpec> spec_of(const El& root);

}  // namespace brivel::docx::smart_art
