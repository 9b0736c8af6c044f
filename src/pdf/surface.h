#pragma once
// The drawing surface of one PDF page: a content builder with the state a
// painter works with.
//
// How this works. Coordinates are layout points with y growing downwards;
// the page content starts with one transform that turns them over
// (y_pdf = H − y), so everything after it is written in layout units.
// Transforms and clips are pushed as `q … cm` and `q … W n` and popped with
// `Q`. Fills and strokes are set as values and used by `draw_path`, which
// paints the path with the fill and then with the stroke, each in a `q … Q`
// of its own so no draw leaves state behind. Opacities become ExtGState
// resources (`ca`, `CA`); a linear gradient becomes an axial shading
// (a stitching function through its stops), painted with `sh` inside the
// path as clip, or as a shading pattern for strokes; stop alphas below 1
// add a luminosity soft mask painted from the same geometry in grey.
// Transparency groups are form XObjects with their own content and
// resources, drawn with their opacity when popped.

#include "pdf/font_set.h"

#include "doc/props/color.h"
#include "geom/geom.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::pdf {

class ObjectStore;

/// A path in layout coordinates. Quadratic pieces are kept as cubics (PDF
/// has none of its own), so a quadratic after a close starts from the
/// closed subpath's first point.
struct Path {
  enum class Op : uint8_t { Move, Line, Cubic, Close };
  struct El {
    Op op = Op::Move;
    std::array<float, 6> v{};
    friend bool operator==(const El&, const El&) = default;
  };
  std::vector<El> els;

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();
  bool empty() const { return els.empty(); }
  /// The closed rectangle (x, y) → (x + w, y) → (x + w, y + h) → (x, y + h).
  static Path rect(const geom::Rect& r);

 private:
  // The current point and the start of the open subpath, for quadratics.
  float m_x = 0, m_y = 0, m_sx = 0, m_sy = 0;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineCap : uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : uint8_t { Miter = 0, Round = 1, Bevel = 2 };

struct GradientStop {
  /// 0..1, not decreasing along the list.
  float offset = 0;
  doc::Rgb color;
  /// 0..1.
  float alpha = 1;
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

/// A linear gradient from `start` to `end`; the end colours continue beyond
/// both points. Without stops nothing is painted.
struct LinearGradient {
  geom::Point start;
  geom::Point end;
  std::vector<GradientStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct Paint {
  std::variant<doc::Rgb, LinearGradient> value;
  friend bool operator==(const Paint&, const Paint&) = default;
};

struct Fill {
  Paint paint;
  float opacity = 1;
  FillRule rule = FillRule::NonZero;
};

struct Dash {
  std::vector<float> pattern;
  float phase = 0;
};

struct Stroke {
  Paint paint;
  float width = 1;
  float miter_limit = 10;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float opacity = 1;
  std::optional<Dash> dash;
};

/// An affine map x' = a·x + c·y + e, y' = b·x + d·y + f, as [a b c d e f].
using Matrix = std::array<double, 6>;
inline constexpr Matrix IDENTITY{1, 0, 0, 1, 0, 0};
/// First `first`, then `then`.
Matrix concat(const Matrix& first, const Matrix& then);

/// An image object of the writer: its number and pixel size.
struct ImageRef {
  uint32_t object = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const ImageRef&, const ImageRef&) = default;
};

/// Marked content attached to a structure element: the page (0-based) and
/// the marked-content identifier on it.
struct McRef {
  uint32_t page = 0;
  uint32_t mcid = 0;
  friend bool operator==(const McRef&, const McRef&) = default;
};

/// Kinds of artifacts: plain, or the pagination watermark.
enum class Artifact : uint8_t { Plain, Watermark };

class Surface {
 public:
  /// A surface for page number `page` (0-based) of height `height`.
  Surface(ObjectStore& objects, uint32_t page, float width, float height);

  /// Composes `m` with the current transform until the matching pop.
  void push_transform(const Matrix& m);
  /// Intersects the clip with the path until the matching pop.
  void push_clip(const Path& path, FillRule rule = FillRule::NonZero);
  /// Undoes the last push_transform or push_clip.
  void pop();

  void set_fill(std::optional<Fill> fill) { m_fill = std::move(fill); }
  void set_stroke(std::optional<Stroke> stroke) { m_stroke = std::move(stroke); }
  const std::optional<Fill>& fill() const { return m_fill; }
  const std::optional<Stroke>& stroke() const { return m_stroke; }
  /// Paints the path with the current fill, then with the current stroke;
  /// an empty path or one without either paints nothing.
  void draw_path(const Path& path);

  /// The fonts that glyph runs use (the writer's); none: runs draw nothing.
  void set_fonts(FontSet* fonts) {
    m_fonts = fonts;
    m_font_name = {0, {}};
    for (Stream& s : m_streams) s.fonts_listed = 0;
  }
  /// Draws a run of glyphs of `font` at `size` from the origin (x, y) with
  /// the current fill (and stroke, for synthetic bold; solid colours
  /// only). Each glyph's text is its range of `text`, read back through
  /// the ToUnicode map of the font or of the variant that gives it that
  /// text; when no variant can, the run carries its text as /ActualText.
  void draw_glyphs(float x, float y, std::span<const PdfGlyph> glyphs, FontRef font, std::string_view text,
                   float size);

  /// Draws the image so that it fills `rect`, first row at the top.
  void draw_image(const ImageRef& image, const geom::Rect& rect);

  /// Starts a transparency group: what is drawn until pop_group is
  /// composited as one, at `opacity` (clamped to 0..1, NaN counts as 1).
  void push_group(float opacity);
  void pop_group();

  /// Starts marked content for a structure element of type `tag` (Span,
  /// Figure, …): returns its reference.
  McRef begin_tagged(std::string_view tag);
  /// Starts an artifact.
  void begin_artifact(Artifact kind);
  void end_marked();

  /// Pushes still open and groups not popped (a painter's fault).
  size_t open_pushes() const;
  /// The page content written so far (without the opening transform when
  /// `body_only`).
  std::string content(bool body_only = false) const;
  /// The page content written so far, without a copy; valid until the
  /// surface draws again or goes.
  std::string_view content_view() const { return m_streams.front().ops; }
  uint32_t page() const { return m_page; }
  /// Marked-content identifiers handed out on this page.
  uint32_t mcid_count() const { return m_next_mcid; }
  /// The page's resource dictionary entries.
  std::string resources() const;
  /// The current transform from layout coordinates to PDF page space.
  Matrix ctm() const;

 private:
  struct Stream {
    std::string ops;
    // Resource name → object number, by category.
    std::map<std::string, uint32_t> ext_g_states, shadings, patterns, x_objects, fonts;
    // The transform of this stream's space in page space, and the stack of
    // transforms inside it (relative to that space).
    Matrix base = IDENTITY;
    std::vector<Matrix> stack{IDENTITY};
    float group_opacity = 1;
    // The font last listed in `fonts` by a text run (0: none known).
    uint32_t fonts_listed = 0;
  };

  Stream& top() { return m_streams.back(); }
  const Stream& top() const { return m_streams.back(); }
  void write_path(const Path& path);
  std::string ext_g_state(float fill_alpha, float stroke_alpha, std::optional<uint32_t> soft_mask);
  uint32_t shading(const LinearGradient& g, bool alpha);
  std::optional<uint32_t> soft_mask(const LinearGradient& g);
  void paint_fill(const Path& path, const Fill& fill);
  void paint_stroke(const Path& path, const Stroke& stroke);
  void write_stroke_style(const Stroke& stroke);
  /// The page's corners in the current user space, as a bounding box
  /// [x0 y0 x1 y1] for form XObjects.
  std::string user_bbox() const;
  static std::string resources_of(const Stream& s);

  ObjectStore& m_objects;
  uint32_t m_page;
  float m_width;
  float m_height;
  std::vector<Stream> m_streams;
  std::optional<Fill> m_fill;
  std::optional<Stroke> m_stroke;
  uint32_t m_next_mcid = 0;
  FontSet* m_fonts = nullptr;
  // The widths of the run being drawn, kept for the next run's use.
  std::vector<double> m_widths;
  // The font variant of each glyph of the run being drawn.
  std::vector<uint8_t> m_variants;
  // The last text run's font and resource name, and fill colour and its
  // numbers as written.
  std::pair<uint32_t, std::string> m_font_name{0, {}};
  std::optional<std::pair<doc::Rgb, std::string>> m_fill_text;
};

}  // namespace brivel::pdf
