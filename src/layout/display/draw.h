#pragma once
// Display lists: what a laid-out page looks like as drawing instructions.
//
// How this works. A page's placed items become one ordered list of `Draw`
// items in page space (points, origin at the page's top-left corner, y
// down, angles in degrees clockwise). A painter walks the list in order; a
// later item paints over an earlier one. Group items (`Figure`, `Turned`,
// `Spun`, `Clip`) paint their own nested lists inside their transform or
// clip, at their place in the outer list. A painter needs nothing but the
// list, the picture bytes named by `Picture` items and the faces referenced
// by `Glyphs` items, so painters can be tested from hand-built lists.
//
// A `Draw` owns everything it holds except its face: copies are deep. The
// face is a process-wide font database face that outlives every list.
//
// Building a list never fails; painters repair values at their entry.

#include "doc/graphics/graphic.h"
#include "doc/graphics/graphic_item.h"
#include "doc/graphics/shape_effects.h"
#include "doc/graphics/text_effects.h"
#include "doc/object/shape_kind.h"
#include "doc/object/shape_look.h"
#include "doc/props/color.h"
#include "fonts/face.h"
#include "fonts/outline.h"
#include "geom/geom.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::layout::display {

using doc::Rgb;

/// Outlines shared by glyph outlines, WordArt and the painters: move, line,
/// quadratic, cubic and close elements with f64 points.
using BezierPath = fonts::Outline;

/// How a `Line` item is stroked (w is its width).
enum class LineStyle : uint8_t {
  /// One stroke of width w.
  Solid = 0,
  /// Dash w, gap 2w.
  Dotted = 1,
  /// Dash 4w, gap 2w.
  Dashed = 2,
  /// Two strokes 0.6w wide, 0.9w to either side.
  Double = 3,
  /// Quadratic arches of 2h with h = max(1.2w, 0.8), stroked 0.8w, first above.
  Wavy = 4,
  /// Three strokes 0.6w wide, one on the line and one 1.2w to either side.
  Triple = 5,
};

/// Path segment kinds as painters read them; any other kind acts as a move.
inline constexpr uint32_t SEG_MOVE = 0;
inline constexpr uint32_t SEG_LINE = 1;
inline constexpr uint32_t SEG_CUBIC = 2;
inline constexpr uint32_t SEG_CLOSE = 3;

/// One path segment: move and line use v[0], v[1]; a cubic has its first
/// control point, second control point and end point in v[0..6].
struct Seg {
  uint32_t kind = SEG_MOVE;
  std::array<float, 6> v{};

  static Seg move(float x, float y) { return Seg{SEG_MOVE, {x, y, 0, 0, 0, 0}}; }
  static Seg line(float x, float y) { return Seg{SEG_LINE, {x, y, 0, 0, 0, 0}}; }
  static Seg cubic(float x1, float y1, float x2, float y2, float x, float y) {
    return Seg{SEG_CUBIC, {x1, y1, x2, y2, x, y}};
  }
  static Seg close() { return Seg{SEG_CLOSE, {}}; }
  /// The model's segment in this form.
  static Seg of(const doc::PathSeg& seg);
  friend bool operator==(const Seg&, const Seg&) = default;
};

/// A glyph at its baseline origin in page space.
struct GlyphAt {
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const GlyphAt&, const GlyphAt&) = default;
};

/// A byte range [first, second) of a run's text.
using ClusterRange = std::pair<uint32_t, uint32_t>;

struct Draw;
using DrawList = std::vector<Draw>;

namespace draw {

/// A run of glyphs of one face at one size.
struct Glyphs {
  std::vector<GlyphAt> glyphs;
  /// The source text of the run.
  std::string text;
  /// One entry per glyph: the bytes of `text` it shows (may be empty); or
  /// no entries at all.
  std::vector<ClusterRange> clusters;
  std::optional<std::string> link;
  /// Not owned; a face of the process-wide font database.
  const fonts::FontFace* face = nullptr;
  float size = 0;
  float alpha = 1;
  bool fake_bold = false;
  bool fake_italic = false;
  Rgb color;
  friend bool operator==(const Glyphs&, const Glyphs&) = default;
};

struct FillRect {
  geom::Rect rect;
  float alpha = 1;
  Rgb color;
  friend bool operator==(const FillRect&, const FillRect&) = default;
};

struct Line {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  float width = 0;
  float alpha = 1;
  Rgb color;
  LineStyle style = LineStyle::Solid;
  friend bool operator==(const Line&, const Line&) = default;
};

struct Picture {
  /// The key of the bytes in the document's picture store.
  std::string name;
  geom::Rect rect;
  /// Fractions cut away: left, top, right, bottom.
  std::array<float, 4> crop{};
  float alpha = 1;
  /// Shown in grey shades.
  bool grayscale = false;
  /// The outline the picture is cut to; empty: its box.
  std::vector<Seg> outline = {};
  /// Shadow and glow painted beneath the picture, around its outline.
  doc::ShapeEffects effects = {};
  friend bool operator==(const Picture&, const Picture&) = default;
};

/// How a shape or path is painted beyond its one fill and line colour.
struct ShapePaint {
  /// Opacity of the fill, 0..1.
  float fill_alpha = 1;
  /// A gradient or pattern painted over the item's box in place of the
  /// fill colour.
  std::optional<doc::LookFill> fill;
  /// Dash and gap lengths of the outline in line widths; empty: solid.
  std::vector<float> dash;
  friend bool operator==(const ShapePaint&, const ShapePaint&) = default;
};

struct Shape {
  doc::ShapeEffects effects;
  std::optional<Rgb> fill;
  std::optional<Rgb> line;
  geom::Rect rect;
  float line_width = 0;
  doc::ShapeKind kind = doc::ShapeKind::Rectangle;
  std::optional<ShapePaint> paint = std::nullopt;
  friend bool operator==(const Shape&, const Shape&) = default;
};

struct Polyline {
  std::vector<geom::Point> points;
  float width = 0;
  float alpha = 1;
  Rgb color;
  friend bool operator==(const Polyline&, const Polyline&) = default;
};

struct Path {
  std::vector<Seg> segs;
  std::optional<Rgb> fill;
  std::optional<Rgb> line;
  float width = 0;
  std::optional<ShapePaint> paint = std::nullopt;
  /// The name of the preset shape the painters cannot draw, for which the
  /// path is the box's outline; said once per output (`stand_in_warning`).
  std::string stand_in = {};
  /// Shadow and glow painted beneath the path (`outline_effects`).
  doc::ShapeEffects effects = {};
  friend bool operator==(const Path&, const Path&) = default;
};

/// A chart or diagram: painted as its items; `alt` and `kind` name it in
/// tagged output.
struct Figure {
  std::string alt;
  std::vector<Draw> items;
  doc::GraphicKind kind = doc::GraphicKind::Chart;
  friend bool operator==(const Figure&, const Figure&) = default;
};

/// A formatting-mark character; painted by the raster renderer only.
struct MarkGlyph {
  char32_t ch = 0;
  /// Absent: the renderer's mark colour.
  std::optional<Rgb> color;
  float x = 0;
  float y = 0;
  float size = 0;
  friend bool operator==(const MarkGlyph&, const MarkGlyph&) = default;
};

/// Items laid out about `pivot` and turned a quarter turn: 0 none, 1
/// clockwise ((u, v) lands at (px − v, py + u)), 2 counter-clockwise
/// ((px + v, py − u)).
struct Turned {
  std::vector<Draw> items;
  geom::Point pivot;
  uint8_t turn = 0;
  friend bool operator==(const Turned&, const Turned&) = default;
};

/// Items mirrored (x first) and then turned by `angle` about `centre`.
struct Spun {
  std::vector<Draw> items;
  float angle = 0;
  bool flip_h = false;
  bool flip_v = false;
  geom::Point centre;
  friend bool operator==(const Spun&, const Spun&) = default;
};

/// Items clipped to `rect` (in the clip's own space).
struct Clip {
  std::vector<Draw> items;
  geom::Rect rect;
  friend bool operator==(const Clip&, const Clip&) = default;
};

/// WordArt text: glyph outlines in page space painted with text effects.
struct ArtText {
  BezierPath outline;
  doc::TextEffects effects;
  float alpha = 1;
  Rgb color;
  friend bool operator==(const ArtText&, const ArtText&) = default;
};

/// A formatting-mark label in the interface face; raster only.
struct MarkText {
  std::string text;
  float x = 0;
  float y = 0;
  float size = 0;
  friend bool operator==(const MarkText&, const MarkText&) = default;
};

}  // namespace draw

/// One drawing instruction; the variant index is its stored kind (0..13).
struct Draw {
  using Glyphs = draw::Glyphs;
  using FillRect = draw::FillRect;
  using Line = draw::Line;
  using Picture = draw::Picture;
  using Shape = draw::Shape;
  using Polyline = draw::Polyline;
  using Path = draw::Path;
  using Figure = draw::Figure;
  using MarkGlyph = draw::MarkGlyph;
  using Turned = draw::Turned;
  using Spun = draw::Spun;
  using Clip = draw::Clip;
  using ArtText = draw::ArtText;
  using MarkText = draw::MarkText;

  std::variant<Glyphs, FillRect, Line, Picture, Shape, Polyline, Path, Figure, MarkGlyph, Turned, Spun, Clip,
               ArtText, MarkText>
      value;

  Draw();
  template <typename K>
  requires(!std::is_same_v<std::remove_cvref_t<K>, Draw>) Draw(K&& kind)  // NOLINT: any kind is a draw
      : value(std::forward<K>(kind)) {}
  Draw(const Draw&);
  Draw(Draw&&) noexcept;
  Draw& operator=(const Draw&);
  Draw& operator=(Draw&&) noexcept;
  ~Draw();

  template <typename K>
  const K* as() const {
    return std::get_if<K>(&value);
  }
  template <typename K>
  K* as() {
    return std::get_if<K>(&value);
  }
  /// The nested list of a group variant; null for the others.
  const DrawList* items() const;
  DrawList* items();

  friend bool operator==(const Draw&, const Draw&);
};

/// The outline both painters draw for a `Path` item: one element per
/// segment (kind 1 line, 2 cubic, 3 close, any other a move), points
/// widened to f64. A path may start without a move.
BezierPath seg_path(std::span<const Seg> segs);

/// Where a child point (u, v) of a `Turned` item lands.
geom::Point turned_point(const draw::Turned& turned, geom::Point p);
/// Where a child point of a `Spun` item lands: c + R(angle) · F · (p − c),
/// the angle reduced into 0..360 (0 when not finite).
geom::Point spun_point(const draw::Spun& spun, geom::Point p);

/// The glyphs of the list's text runs, nested lists included, that are
/// glyph 0: characters that no face covers.
uint64_t missing_glyphs(const DrawList& list);

/// What a painter tells the user once per output when `count` glyphs stood
/// for characters that no installed font covers (glyph 0, drawn as the
/// face's missing-glyph box).
std::string missing_glyphs_warning(uint64_t count);

/// The ends of a linear gradient at `angle` degrees (clockwise from +x)
/// that spans the box: the first stop's colour at the start, the last's at
/// the end.
std::pair<geom::Point, geom::Point> gradient_line(const geom::Rect& box, float angle);
/// The colour a pattern shows from a distance: its foreground and
/// background mixed by the share of the pattern's cells the foreground
/// inks ("pct25" a quarter, "dk..." three quarters, "lt..." a quarter, the
/// rest half).
Rgb pattern_mix(const doc::LookFill& pattern);
/// The box that holds a path's points (control points included).
geom::Rect seg_bounds(std::span<const Seg> segs);

/// The names of the preset shapes that `Path` items of the list (nested
/// lists included) stand in for, each once, appended in list order.
void stand_ins(const DrawList& list, std::vector<std::string>& names);

/// What a painter tells the user once per output when shapes of these
/// presets were drawn as their box's outline.
std::string stand_in_warning(const std::vector<std::string>& names);

/// A readable text form of a list: one item a line, nested lists indented
/// by two spaces; numbers in the shortest form that reads back as the same
/// f32. Used by tests and by the CLI's list dumps.
std::string dump(const DrawList& list);

}  // namespace brivel::layout::display
