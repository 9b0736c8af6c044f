#pragma once
// Canvas: the paint steps of one render, recorded on the calling thread and
// replayed band by band on worker threads into a premultiplied pixmap.

#include "render/picture.h"
#include "render/render.h"

#include "fonts/outline.h"

#include <memory>
#include <optional>
#include <vector>

namespace brivel::render {

using Path = fonts::Outline;

/// A linear gradient from `start` to `end` (user space); outside the stops
/// the end colours continue.
struct Gradient {
  struct Stop {
    float offset = 0;
    Color color;
  };
  std::vector<Stop> stops;
  std::array<double, 2> start{};
  std::array<double, 2> end{};
};

enum class Join : uint8_t { Round, Miter };
enum class FillRule : uint8_t { NonZero, EvenOdd };

enum class Cap : uint8_t { Round, Butt };

struct StrokeStyle {
  double width = 1;
  Join join = Join::Round;
  Cap cap = Cap::Round;
  double miter_limit = 4;
  std::vector<double> dashes;
};

class Canvas {
 public:
  Canvas(uint32_t width, uint32_t height);

  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }

  /// Fills the whole pixmap with an opaque colour (in pixel space).
  void clear(Rgb color);
  /// Fills `path` (user space, mapped by `m`) with the non-zero rule.
  void fill(const Transform& m, std::shared_ptr<const Path> path, const Color& paint);
  void fill(const Transform& m, std::shared_ptr<const Path> path, const Gradient& paint);
  /// Fills `path` with the given rule.
  void fill(const Transform& m, std::shared_ptr<const Path> path, const Color& paint, FillRule rule);
  /// Strokes `path` with the style (its width in user units).
  void stroke(const Transform& m, std::shared_ptr<const Path> path, const Color& paint, const StrokeStyle& style);
  void stroke(const Transform& m, std::shared_ptr<const Path> path, const Gradient& paint, const StrokeStyle& style);
  /// Clips what follows, up to the matching `pop_clip`, to the rectangle
  /// (x0, y0)–(x1, y1) in user space mapped by `m`.
  void push_clip(const Transform& m, double x0, double y0, double x1, double y1);
  void pop_clip();
  /// Fills the rectangle (x0, y0)–(x1, y1) with `image`, its pixel grid
  /// mapped into user space by `grid` (pixel (u, v) at grid.apply(u, v)),
  /// sampled smoothly (or, not `smooth`, pixel by pixel) with edge pixels
  /// extended.
  /// With `outline`, only the part inside that path is filled.
  void image(const Transform& m, double x0, double y0, double x1, double y1, std::shared_ptr<const Pixmap> image,
             const Transform& grid, bool smooth = true, std::shared_ptr<const Path> outline = nullptr);
  /// Composites what follows, up to the matching `pop_group`, at `alpha`.
  void push_group(double alpha);
  void pop_group();

  /// What one recorded step paints: a fill (width 0) or a stroke, its
  /// colour (a gradient reads as its first stop), its path in user space.
  struct StepInfo {
    bool stroke = false;
    double width = 0;
    Color color;
    std::shared_ptr<const Path> path;
  };
  /// The recorded fills and strokes in order (clips left out).
  std::vector<StepInfo> summary() const;
  /// Replays every step with `threads` workers, one band each, and returns
  /// the pixels as premultiplied RGBA.
  std::vector<uint8_t> rasterise(unsigned threads) const;

 private:
  struct Op;
  void add(Op op);

  uint32_t m_width;
  uint32_t m_height;
  std::optional<Rgb> m_background;
  std::vector<Op> m_ops;

 public:
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
};

}  // namespace brivel::render
