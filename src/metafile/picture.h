#pragma once
// Metafile pictures: EMF and WMF bytes parsed once into vector paths and
// bitmaps in picture units, then placed into a box on the page.
//
// How this works: `parse` recognises the bytes, plays the records onto a
// canvas (emf.h, wmf.h, canvas.h) and builds a `Picture` from the raw
// items: the frame of the file (or, without one, the drawing's bounding
// box) becomes the picture's origin, and its physical size, when the file
// gives one, its natural size in points. A `Picture` holds no reference
// to the bytes, so the painters may cache it. `Picture::place` fits it
// into a page box after cutting away the crop fractions and hands both
// painters (raster and PDF) the same page-unit paths and bitmap corners,
// so a metafile looks alike on screen and in PDF. Clipping to the box is
// the painter's business.

#include "metafile/canvas.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace brivel::metafile {

struct FPt {
  float x = 0;
  float y = 0;
  friend bool operator==(const FPt&, const FPt&) = default;
};

/// A path segment in picture units: Move and Line use p[0], Cubic p[0]
/// and p[1] as controls and p[2] as its end, Close none.
struct Seg {
  Op::Kind kind = Op::Kind::Close;
  std::array<FPt, 3> p{};
  friend bool operator==(const Seg&, const Seg&) = default;
};

struct PathData {
  bool fill = false;
  Color fill_color;
  /// False fills with the non-zero winding rule.
  bool even_odd = true;
  struct Stroke {
    Color color;
    /// In picture units; 0 is a hairline.
    float width = 0;
  };
  std::optional<Stroke> stroke;
  std::vector<Seg> segs;
};

struct BitmapData {
  uint32_t width = 0;
  uint32_t height = 0;
  /// The destination in picture units: top-left corner, positive size.
  float x = 0, y = 0, w = 0, h = 0;
  /// Straight-alpha RGBA, rows top to bottom.
  std::vector<uint8_t> pixels;
};

/// Pixels moved out of a bitmap item.
struct TakenPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct Item {
  std::variant<PathData, BitmapData> value;

  /// Moves the pixels out of a bitmap item (leaving it none). Nothing for
  /// a path, and nothing (the pixels discarded) unless the width and
  /// height lie in 1..30000 and there are exactly width × height × 4 bytes.
  std::optional<TakenPixels> take_pixels();
};

/// A path in page units, ready to paint.
struct PlacedPath {
  struct Stroke {
    Color color;
    double width = 0;
  };
  std::optional<Stroke> stroke;
  std::vector<Op> path;
  bool fill = false;
  Color fill_color;
  bool even_odd = true;
};

/// A bitmap's corners in page units and the index of its item.
struct PlacedBitmap {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  size_t index = 0;
};

using PlacedItem = std::variant<PlacedPath, PlacedBitmap>;

struct Picture {
  /// In drawing order.
  std::vector<Item> items;
  /// The natural size: points when the file gives a physical size, else
  /// its device units; 0 for a component that is not finite.
  std::array<float, 2> size{};
  /// The records that draw and were not played, by name.
  std::vector<Unplayed> unplayed;

  /// The items fitted into `box` (x0, y0, x1, y1 in page units) after
  /// cutting away the crop fractions (left, top, right, bottom). Items
  /// landing beyond ±1,000,000 are dropped; a degenerate box or size
  /// gives nothing.
  std::vector<PlacedItem> place(const std::array<double, 4>& box, const std::array<float, 4>& crop) const;
};

/// EMF or WMF bytes.
bool is_metafile(std::span<const uint8_t> bytes);

/// The picture of metafile bytes, or why there is none.
[[nodiscard]] std::expected<Picture, Failure> parse(std::span<const uint8_t> bytes);

/// The picture of a played canvas and its frame.
Picture build(Played played);

namespace place {

/// Segments as path elements: a Line or Cubic with no open subpath first
/// moves to the last Move's point (the origin before any); a Close with no
/// open subpath is skipped.
std::vector<Op> bez(std::span<const Seg> segs);
/// All four numbers finite with magnitudes below 1,000,000.
bool in_range(const std::array<double, 4>& rect);

}  // namespace place

}  // namespace brivel::metafile
