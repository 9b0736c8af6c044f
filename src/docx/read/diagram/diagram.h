#pragma once
// Diagram drawings drawn as graphic items: the pre-rendered drawing part of
// a SmartArt diagram (a tree of positioned shapes with preset outlines,
// fills, lines, pictures and text) turned into the shapes, paths, images
// and text lines of a Graphic, fitted into the object's box.
//
// Nothing is laid out again: every position comes from the drawing part.
// The part may come from any package, so every walk is bounded (10,000
// shapes, groups 8 deep, 50,000 items) and every number is clamped before
// use (±1e9 EMU, ±14,400 points). Nothing here fails or reports.

#include "doc/graphics/graphic_item.h"
#include "doc/graphics/smart_art.h"
#include "doc/object/shape_kind.h"
#include "doc/props/color.h"
#include "docx/xml/element.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx::read::diagram {

using doc::GraphicItem;
using doc::Rgb;

inline constexpr size_t MAX_SHAPES = 10'000;
/// Groups nested deeper than this are not entered.
inline constexpr uint32_t MAX_DEPTH = 8;
inline constexpr size_t MAX_ITEMS = 50'000;
/// Item coordinates, points.
inline constexpr double MAX_COORD = 14'400;
/// Numbers read from the part, EMU.
inline constexpr double MAX_EMU = 1e9;
inline constexpr double EMU_PER_POINT = 12'700;

/// A shape's transform: x' = x × sx + ox, y' = y × sy + oy.
struct Xf {
  double sx = 1;
  double ox = 0;
  double sy = 1;
  double oy = 0;
  friend bool operator==(const Xf&, const Xf&) = default;
};

/// A shape's box in EMU: left, top, width, height.
struct Box {
  double x = 0;
  double y = 0;
  double cx = 0;
  double cy = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

/// A relationship id of the drawing part to the picture store's name for
/// the picture, or nothing when it cannot be had.
using ImageResolver = std::function<std::optional<std::string>(std::string_view)>;

/// The items of a drawing part's root, fitted into `width` × `height`
/// points (only ever shrunk, never moved). `theme` is in the slot order of
/// the drawing colours and may be short or empty.
std::vector<GraphicItem> diagram_items(const El& root, std::span<const Rgb> theme, float width, float height,
                                       const ImageResolver& resolve);

using Collected = std::pair<Xf, const El*>;
/// Appends the shapes below `el` with their group transforms, in drawing
/// order, up to MAX_SHAPES.
void collect(const El& el, Xf t, uint32_t depth, std::vector<Collected>& out);

/// A shape that is drawn: one with a readable a:xfrm in its dsp:spPr.
struct Drawable {
  Xf xf;
  const El* sp = nullptr;
  Box box;
};
std::vector<Drawable> drawable(std::span<const Collected> shapes);

/// The box of an a:xfrm-like element (a:off and a:ext), or nothing.
std::optional<Box> xfrm_box(const El& xfrm);

/// Appends the items of one dsp:sp: `t` maps EMU to points.
void shape(const El& sp, Xf t, Box box, std::span<const Rgb> theme, float fitted, const ImageResolver& resolve,
           std::vector<GraphicItem>& out);

// ---------------------------------------------------------- outlines

using Pt = std::array<double, 2>;

/// The shape kind a preset draws as when it is neither rotated nor
/// flipped; nothing for presets that are always outlined.
std::optional<doc::ShapeKind> kind_of(std::string_view preset);
/// The adjustment `name` of an a:prstGeom ("val N" formulas only).
double raw_adj(const El* prst_geom, std::string_view name, double fallback);
/// The outline of a preset in a w × h box; nothing for the presets that
/// only draw as their shape kind (ellipse, heart, stars).
std::optional<std::vector<Pt>> outline(std::string_view preset, double w, double h, const El* prst_geom);
/// A right-pointing block arrow of length `len` and thickness `thick`.
std::vector<Pt> arrow(double len, double thick, double shaft, double head);
/// 37 points along an elliptical arc, degrees clockwise on the page.
std::vector<Pt> sector(Pt centre, Pt radii, double start, double sweep);
/// The sweep from `start` to `end` degrees, in [0, 360).
double sweep_of(double start, double end);
/// A point of an arrow built pointing right (or left-right), turned to
/// the preset's direction in a w × h box.
Pt turn_arrow(std::string_view preset, double w, double h, Pt p);
/// Whether the preset's outline is closed.
bool closed_outline(std::string_view preset);
/// The outline flipped, rotated by `degrees` about the box centre and
/// placed with its top-left corner at (left, top).
std::vector<doc::PathSeg> outline_path(std::span<const Pt> points, double w, double h, bool flip_h, bool flip_v,
                                       double degrees, double left, double top, bool closed);

// -------------------------------------------------------------- text

/// One laid-out line of a shape's text.
struct Line {
  std::string text;
  std::optional<std::string> font;
  float size = 0;
  Rgb color{0, 0, 0};
  bool bold = false;
  doc::TextAlign align = doc::TextAlign::Center;
};

/// Characters × size × 0.55: the width every reader and writer of diagram
/// text agrees on, without font data.
float text_width(std::string_view text, float size);
/// Words of `text` in lines at most `width` wide (unlimited when size or
/// width is not positive), at most `max_lines` of them; words are never
/// split and what does not fit in the last line is dropped.
std::vector<std::string> wrap(std::string_view text, float size, float width, size_t max_lines);
/// Control characters (C0, DEL and C1) replaced by blanks.
std::string clean_text(std::string_view text);
/// The a:t of a run, or nothing.
const El* run_text(const El& run);
/// Appends the text lines of one dsp:sp.
void text(const El& sp, Xf t, Box box, std::span<const Rgb> theme, float fitted, bool filled,
          std::vector<GraphicItem>& out);

// ------------------------------------------------- diagram data helpers

/// The theme accents a colour scheme uses, in order.
std::vector<std::string> scheme_accents(doc::SmartArtColors colors);
/// The deepest level among the items (0 for none).
uint8_t hierarchy_depth(std::span<const doc::SmartArtItem> items);
/// The centre of each listed node: x[k] + w[k] × unit / 2, a node beyond
/// the positions at x 0 and beyond the widths of width 1.
std::vector<float> node_centres(std::span<const double> x, std::span<const double> w, double unit,
                                std::span<const size_t> nodes);
/// A data model's node points with their levels as items; nothing when one
/// point lacks its text body, its paragraph or its level.
std::optional<std::vector<doc::SmartArtItem>> items_of_points(
    std::span<const std::pair<const El*, std::optional<uint8_t>>> points);

}  // namespace brivel::docx::read::diagram
