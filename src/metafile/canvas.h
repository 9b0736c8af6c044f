#pragma once
// The playback canvas: the part of a Windows device context that drawing
// records change, and the raw items the records draw.
//
// The EMF and WMF readers play their records onto one `Canvas` per file.
// It keeps the coordinate mapping (map mode, window and viewport, world
// transform), the current pen and brush, the object table, the save
// stack, the current position, the path bracket, the fill mode and the
// no-op raster mode. It rasterises nothing: each drawing call becomes a
// raw item in device units, a filled and/or stroked path or a placed
// bitmap, which the picture builder turns into a `Picture`.
//
// A hostile file is bounded here: at most 200,000 items, 2,000,000 path
// operations in a bracket, 4096 object slots, 1024 saved states and a
// budget of 256 MiB for recorded operations and pixels. Running over the
// item count, the budget or the save depth sets `stop`, which ends
// playback after the current record; what was recorded stays.

#include "metafile/geom.h"

#include "image/dib.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::metafile {

inline constexpr size_t MAX_ITEMS = 200'000;
inline constexpr size_t MAX_PATH_OPS = 2'000'000;
inline constexpr uint64_t MAX_BUDGET = 0x10000000;
/// What one recorded path operation is charged against the budget.
inline constexpr uint64_t OP_COST = 56;
inline constexpr size_t MAX_OBJECTS = 4096;
inline constexpr size_t MAX_SAVED = 1024;

/// A colour as red, green, blue, alpha bytes.
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

/// A COLORREF (0x00BBGGRR) as an opaque colour, whatever its high byte.
Color colorref(uint32_t value);

/// A world transform in the row-vector convention:
/// x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
struct Xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  /// This transform applied first, then `next`.
  Xform then(const Xform& next) const;
  friend bool operator==(const Xform&, const Xform&) = default;
};

/// A rectangle as its top-left corner and non-negative size.
struct Box {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};

struct Mapping {
  Pt window_org{0, 0};
  Pt window_ext{1, 1};
  Pt viewport_org{0, 0};
  Pt viewport_ext{1, 1};
  Xform world;
  /// Device units per millimetre, per axis.
  Pt units_per_mm{96 / 25.4, 96 / 25.4};
  uint32_t map_mode = 1;

  /// Device units per logical unit, per axis (negative where the axis is
  /// turned: y in the metric and English modes).
  Pt scale() const;
  /// The device point of logical (x, y), world transform included.
  Pt device(double x, double y) const;
  /// The device box spanned by the logical corner (x, y) and (x + w, y + h).
  Box window_rect(double x, double y, double w, double h) const;
};

struct Pen {
  /// In logical units; 0 strokes a hairline.
  double width = 0;
  uint32_t style = 0;
  Color color{0, 0, 0, 255};
};
/// The pen style that draws nothing.
inline constexpr uint32_t PS_NULL = 5;

struct Brush {
  /// 0 paints solid; any other style (null, hatched, pattern) paints nothing.
  uint32_t style = 0;
  Color color{255, 255, 255, 255};
};

/// An object that only holds its slot (fonts, palettes, regions, pattern
/// brushes): selecting it changes nothing.
struct Placeholder {};
using Obj = std::variant<Pen, Brush, Placeholder>;

struct Stroke {
  Color color;
  /// In device units; 0 is a hairline.
  double width = 0;
};

struct PathItem {
  std::optional<Stroke> stroke;
  std::vector<Op> ops;
  bool fill = false;
  Color fill_color;
  bool even_odd = true;
};

struct BitmapItem {
  /// Straight-alpha RGBA, rows top to bottom.
  image::dib::Rgba pixels;
  /// In device units, top-left corner and non-negative size.
  Box rect;
};

using RawItem = std::variant<PathItem, BitmapItem>;

struct Saved {
  Mapping mapping;
  Pen pen;
  Brush brush;
  bool even_odd = true;
  bool no_op = false;
};

struct Canvas {
  Mapping mapping;
  Pen pen;
  Brush brush;
  std::vector<std::optional<Obj>> objects;
  std::vector<Saved> saved;
  std::vector<RawItem> items;
  /// The path being built inside a bracket, in device units.
  std::vector<Op> path;
  uint64_t budget = 0;
  /// Bytes of bitmap pixels recorded so far; a picture holds at most
  /// `image::dib::MAX_PICTURE_BYTES`.
  uint64_t pixel_bytes = 0;
  Pt position{0, 0};
  bool window_ext_set = false;
  bool viewport_ext_set = false;
  bool even_odd = true;
  bool no_op = false;
  bool in_bracket = false;
  bool stop = false;

  /// The op with each point mapped to device units.
  Op map_op(const Op& op) const;

  void move_to(double x, double y);
  void line_to(double x, double y);
  void line_chain(std::span<const Pt> points, bool fill, bool stroke);
  void poly(std::span<const Pt> points, bool close, bool fill, bool stroke);
  void bezier(Pt first, std::span<const Pt> points);
  void bezier_to(std::span<const Pt> points);
  void close_figure();
  /// Maps and records (or, in a bracket, collects) a shape given in
  /// logical units.
  void shape(std::vector<Op> ops, bool fill, bool stroke);
  /// Paints and empties the bracket's path.
  void paint_path(bool fill, bool stroke);
  /// The stroke of the current pen, or nothing for the null pen.
  std::optional<Stroke> stroke_pen() const;
  /// A filled rectangle between two logical corners, whatever the raster
  /// mode or bracket.
  void fill_rect_with(Pt corner0, Pt corner1, Color color);
  /// Fills the logical rectangle for BLACKNESS, WHITENESS and PATCOPY; any
  /// other raster operation does nothing.
  void fill_rop(const Box& rect, uint32_t rop);
  /// Places decoded pixels at a logical destination (x, y, w, h), mirrored
  /// where the mapping turns it over.
  void bitmap(const Box& rect, image::dib::Rgba pixels);
  /// The pixel bytes a bitmap may still decode to: what is left of the
  /// budget and of the picture's pixel cap (0 when the item list is full).
  uint64_t pixel_room() const;

  /// Stores an object at `index` (0..4095, growing the table), or without
  /// one in the first empty slot or a new one while the table has room.
  void add_object(std::optional<uint32_t> index, Obj obj);
  /// Empties a slot that exists.
  void delete_object(uint32_t index);
  /// Selects a stock object (top bit set) or a table slot.
  void select(uint32_t index);
  void save_dc();
  void restore_dc(int32_t n);
  /// 1 resets, 2 pre-multiplies, 3 post-multiplies, 4 sets the world transform.
  void modify_world(const Xform& xform, uint32_t mode);

 private:
  void collect(const Op& device_op);
  void record(std::optional<Stroke> stroke, std::vector<Op> ops, bool fill, Color fill_color, bool even_odd);
  void draw_chain(std::vector<Op> ops, bool fill, bool stroke);
};

/// Raster operations the canvas knows by name.
inline constexpr uint32_t ROP_BLACKNESS = 0x42;
inline constexpr uint32_t ROP_PATCOPY = 0xf00021;
inline constexpr uint32_t ROP_WHITENESS = 0xff0062;
inline constexpr uint32_t ROP_SRCCOPY = 0xcc0020;

}  // namespace brivel::metafile

namespace brivel::metafile {

/// Why a metafile gave no picture.
enum class Failure : uint8_t {
  NotMetafile = 0,
  /// The header is missing, short or wrong.
  BadHeader = 1,
  /// No record could be played.
  NothingPlayable = 2,
};

/// The picture frame a header or the final mapping gives, in device units,
/// with the physical size in points when the file has one.
struct Frame {
  Pt origin;
  Pt size;
  std::optional<Pt> points;
};

/// Records of one kind that draw and were not played: the record's name
/// and how many the file holds.
struct Unplayed {
  std::string_view record;
  uint32_t count = 0;
  friend bool operator==(const Unplayed&, const Unplayed&) = default;
};

/// A played file: the canvas after its last record, its frame, if any, and
/// the drawing records it holds that were not played, in the order first met.
struct Played {
  Canvas canvas;
  std::optional<Frame> frame;
  std::vector<Unplayed> unplayed;
};

/// Counts one more record named `record` in `list`.
void count_unplayed(std::vector<Unplayed>& list, std::string_view record);

}  // namespace brivel::metafile
