#pragma once
// Float: where a drawing object sits and how text flows around it, with the
// four enumerations of its placement (Wrap, WrapText, Anchor, FloatAlign).
//
// The record checks nothing: any number may be stored. The operations make
// values safe where they use them (non-finite counts as 0, bounds clamp).

#include "base/arc.h"
#include "doc/object/alt_text.h"
#include "doc/object/wrap.h"
#include "geom/geom.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brivel::doc {

/// How text flows around the object, and whether it floats at all.
enum class Wrap : uint8_t { Inline, Square, Tight, Through, TopAndBottom, BehindText, InFrontOfText };
constexpr std::array<std::string_view, 7> WRAP_NAMES = {"inline",       "square",     "tight",        "through",
                                                        "topAndBottom", "behindText", "inFrontOfText"};

/// The sides of the object on which text may flow.
enum class WrapText : uint8_t { BothSides, Left, Right, Largest };
constexpr std::array<std::string_view, 4> WRAP_TEXT_NAMES = {"bothSides", "left", "right", "largest"};

/// The reference area of a position (horizontal or vertical).
enum class Anchor : uint8_t {
  Column,
  Margin,
  Page,
  Paragraph,
  LeftMargin,
  RightMargin,
  TopMargin,
  BottomMargin,
  InsideMargin,
  OutsideMargin,
  Character,
  Line,
};
constexpr std::array<std::string_view, 12> ANCHOR_NAMES = {
    "column",      "margin",       "page",         "paragraph",     "leftMargin", "rightMargin",
    "topMargin",   "bottomMargin", "insideMargin", "outsideMargin", "character",  "line",
};

/// An alignment within the reference area.
enum class FloatAlign : uint8_t { Start, Center, End, Inside, Outside };
constexpr std::array<std::string_view, 5> FLOAT_ALIGN_NAMES = {"start", "center", "end", "inside", "outside"};

/// A WordprocessingML alignment word ("left", "top", "center", "right",
/// "bottom", "inside", "outside") as a FloatAlign; none for any other word.
std::optional<FloatAlign> float_align_from_ooxml(std::string_view word);

/// What a drawing file said of an object that the model does not hold: the
/// object's name, and the markup older programs read in its place (a
/// fallback), with the print of the object it was read with. A writer puts
/// the name back whenever it is set, the fallback only while the object
/// still gives the same print (it was not changed since). Never in JSON.
struct FrameKept {
  /// The object's name as the file gave it; empty: none.
  std::string name;
  /// The fallback's content as read (markup without declarations); empty:
  /// none.
  std::string fallback_xml;
  /// What the choice beside the fallback required ("wps", "wpg", ...).
  std::string requires_;
  /// The markup was read on its own, not beside a choice (a drawing only
  /// older markup describes): written in place of the drawing, not beside
  /// it.
  bool alone = false;
  /// The print of the object when it was read; 0: not taken yet.
  uint64_t print = 0;

  friend bool operator==(const FrameKept&, const FrameKept&) = default;
};

struct Float {
  Wrap wrap = Wrap::Inline;
  WrapText wrap_text = WrapText::BothSides;
  Anchor h_rel = Anchor::Column;
  Anchor v_rel = Anchor::Column;
  /// Offsets from the reference areas, points; used when no alignment is set.
  float x = 0;
  float y = 0;
  std::optional<FloatAlign> h_align;
  std::optional<FloatAlign> v_align;
  /// Distance kept free on the left and right, above and below, points.
  float dist = 0;
  float dist_top = 0;
  float dist_bottom = 0;
  /// Extra room for visual effects: left, top, right, bottom, points.
  std::array<float, 4> effect = {0, 0, 0, 0};
  /// Rotation in degrees, stored as given.
  float rot = 0;
  bool flip_h = false;
  bool flip_v = false;
  /// The edited wrap outline, shared between copies and never changed in place.
  std::optional<Arc<wrap::WrapPolygon>> wrap_polygon;
  para::AltText alt;
  /// The name and fallback markup the file gave the object; shared between
  /// copies, never in JSON.
  std::optional<Arc<FrameKept>> kept;

  /// The effect extents made safe: non-finite or negative give 0, above 1584 gives 1584.
  std::array<float, 4> effect_extent() const;
  /// The rotation (normalised) and flips.
  geom::Spin spin() const;
  /// Stores the spin's normalised angle and its flips; nothing else changes.
  void set_spin(const geom::Spin& spin);
  /// Padding needed on each side of each axis by a w × h box turned by the
  /// rotation: (horizontal, vertical); negative where the turned box is smaller.
  std::pair<float, float> spin_pad(float w, float h) const;

  friend bool operator==(const Float&, const Float&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Wrap)
BRIVEL_JSON_DECLARE(brivel::doc::WrapText)
BRIVEL_JSON_DECLARE(brivel::doc::Anchor)
BRIVEL_JSON_DECLARE(brivel::doc::FloatAlign)
BRIVEL_JSON_DECLARE(brivel::doc::Float)
