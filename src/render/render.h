#pragma once
// Raster output: one laid-out page as premultiplied RGBA pixels, and those
// pixels as a PNG file.
//
// How this works. The calling thread builds the page's display list and
// records every paint step into a `Canvas`: paths in their own space with
// the transform that maps them to pixels, glyph outlines already fetched
// from the font database, colours already inked and quantised. Nothing
// after that touches the document or the fonts. The pixmap is then cut
// into horizontal bands, one per worker thread (`default_threads`), and
// each worker replays the recorded steps into its own band with its own
// rasteriser context, skipping steps whose pixel box misses the band. The
// workers are joined before the pixels are returned, so a render is one
// call from start to end and several renders may run side by side.
//
// Exact where flat: a paint colour's alpha is a whole number of 255ths,
// its premultiplied channels are (c·a + 127) / 255, and `to_png`
// un-premultiplies pixels whose alpha lies in 1..254 only. Edges are
// anti-aliased by the rasteriser.

#include "layout/display/options.h"

#include "doc/fwd.h"
#include "doc/props/color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brivel::layout::page {
struct Page;
}

namespace brivel::render {

using doc::Rgb;

/// Pixmaps of pages are at most this many pixels wide and high.
inline constexpr uint32_t MAX_PIXELS = 16000;
/// Heights of pages are first limited to this many points (continuous views
/// carry an effectively unbounded page height).
inline constexpr float MAX_PAGE_HEIGHT = 1000000;

/// A rendered page: `width` × `height` pixels, rows top to bottom, each
/// pixel red, green, blue, alpha with premultiplied alpha.
struct Rendered {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  /// Glyphs on the page that stand for characters no face covers (glyph 0,
  /// drawn as the face's missing-glyph box).
  uint64_t missing_glyphs = 0;
  /// Presets on the page drawn as their box's outline, each once.
  std::vector<std::string> stand_ins = {};

  /// The PNG file (8-bit RGBA, un-premultiplied); empty when encoding
  /// fails, after logging why under "brivel_render".
  std::vector<uint8_t> to_png() const;
};

/// Maps a page point (x, y) to the pixel point (a·x + c·y + e, b·x + d·y + f).
struct Transform {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  static Transform scale(double s) { return {s, 0, 0, s, 0, 0}; }
  static Transform translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  /// This transform applied after `inner`.
  Transform then_after(const Transform& inner) const;
  /// The inverse; the identity when this one cannot be inverted.
  Transform inverse() const;
  std::array<double, 2> apply(double x, double y) const;
  friend bool operator==(const Transform&, const Transform&) = default;
};

/// Everything that decides how a page looks on screen.
struct RenderOptions {
  layout::display::DisplayOptions display = layout::display::DisplayOptions::raster();
  /// Thicken small glyphs slightly.
  bool dilate_text = false;
  /// Every colour goes through `ink`.
  bool dark = false;
  /// The page background when the document sets no page colour.
  Rgb paper{0xFF, 0xFF, 0xFF};
  /// Formatting marks and their labels.
  Rgb mark_color{0x2B, 0x57, 0x9A};
  /// In dark rendering, the darkest level a colour can take.
  uint8_t dark_floor = 0x33;

  /// The colour actually painted for a document colour: unchanged, or in
  /// dark rendering with its lightness inverted and raised to the floor.
  Rgb ink(Rgb color) const;
};

/// A paint colour: channels 0..1, alpha a whole number of 255ths.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

/// The paint colour of `color` at `alpha` (clamped to 0..1; NaN gives 0),
/// the alpha truncated to a whole number of 255ths.
Color color(Rgb color, float alpha);

/// The worker count: 2 when the processor count is unknown, else
/// max(1, min(processors − 1, 8)).
uint16_t default_threads();
/// The same for a given processor count (0 = unknown).
uint16_t threads_for(unsigned processors);

/// The pixel size of a page side of `points` at `scale`: ceil(points ×
/// scale) saturated into u32, then clamped to 1..16000.
uint32_t pixel_size(float points, float scale);

/// Where the watermark stands: its size in points, its angle in radians
/// (negative rises to the right) and the centre it is turned about.
struct WatermarkPlace {
  double size = 0;
  double angle = 0;
  double cx = 0;
  double cy = 0;
};

/// The watermark's place on a page of w × h points with a comment margin
/// of `markup_width`, for a text `em_width` ems wide; none when the text
/// has no width.
std::optional<WatermarkPlace> watermark_place(float w, float h, float markup_width, double em_width, bool diagonal);

/// Renders the whole page; a scale that is not finite and above 0 counts
/// as 1.
/// The scale at which the whole page fits the pixel limit: `scale` when it
/// does (or when it is not a positive finite number, which renders at 1),
/// else the largest smaller scale at which neither side passes MAX_PIXELS,
/// so the page keeps its proportions rather than losing its right or
/// bottom part.
float whole_page_scale(const layout::page::Page& page, float scale);

Rendered render_page(const doc::Document& doc, const layout::page::Page& page, float scale,
                     const RenderOptions& options);
/// Renders what the transform maps into a pixmap of width × height pixels
/// (each clamped to 1..16000).
Rendered render_region(const doc::Document& doc, const layout::page::Page& page, uint32_t width, uint32_t height,
                       const Transform& transform, const RenderOptions& options);

}  // namespace brivel::render
