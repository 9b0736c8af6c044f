/*
 * Plays an enhanced metafile onto a Canvas. parse checks the header, takes the frame and device
 * resolution from it, then walks the chain of records by their size fields. play dispatches on the
 * record type, and the helpers read fields at fixed offsets counted from the record's start, its
 * 8-byte type and size included. A record too short for its required fields is skipped, while a
 * broken size ends the walk and keeps what was drawn. Drawing types that are not played are
 * tallied by name.
 */
#include "metafile/emf.h"

#include "metafile/blit.h"
#include "metafile/bytes.h"
#include "metafile/geom.h"

#include <algorithm>
#include <cmath>

namespace brivel::metafile::emf {

namespace {

using bytes::Bytes;

constexpr uint32_t SIGNATURE = 0x464d4520;
// End of the header fields used here, the last being the device size in millimetres at 80 to 87.
// It is also the lowest offset at which parse looks for a record.
constexpr uint64_t HEADER_END = 88;
constexpr uint32_t EMR_EOF = 14;
constexpr uint64_t MAX_POINTS = 2'000'000;
// Equals MAX_OBJECTS - 1, the last slot add_object accepts.
constexpr uint32_t MAX_SLOT = 4095;
/// Hundredths of a millimetre to points.
constexpr double POINTS_PER_HMM = 72.0 / 2540.0;

// A field past the end of the record reads as 0, so callers that need it present must check the
// record size first.
double i32_or0(const Bytes& r, uint64_t at) { return double(r.i32(at).value_or(0)); }
Pt point_at(const Bytes& r, uint64_t at) { return {i32_or0(r, at), i32_or0(r, at + 4)}; }

/// Poly records: a count at 24 and the points from 28.
void poly(Canvas& c, const Bytes& r, uint32_t type) {
  // The 28 bytes guarantee the count at 24, which makes the dereference below valid.
  if (r.size() < 28) return;
  const uint32_t count = *r.u32(24);
  if (count > MAX_POINTS) return;
  const bool wide = type <= 6;
  const auto pts = r.points(28, count, wide);
  if (!pts) return;
  // Types 85 to 89 are the 16-bit twins of 2 to 6, in the same order, so subtracting 83 lets both
  // share the cases: 87 becomes 4, an open polyline.
  switch (wide ? type : type - 83) {
    case 2:
      // The first point is the start and the rest are control points in threes; an empty list has
      // no front to take.
      if (!pts->empty()) c.bezier(pts->front(), std::span(*pts).subspan(1));
      break;
    case 3: c.poly(*pts, true, true, true); break;
    case 4: c.poly(*pts, false, false, true); break;
    case 5: c.bezier_to(*pts); break;
    case 6: c.line_chain(*pts, false, true); break;
    default: break;
  }
}

/// Groups of polygons or polylines: the group count at 24, the counts from
/// 32, then all the points.
void poly_groups(Canvas& c, const Bytes& r, uint32_t type) {
  if (r.size() < 28) return;
  const uint32_t groups = *r.u32(24);
  // The counts must lie inside the record before the vector is sized, so a small record cannot
  // claim a large allocation.
  if (groups > MAX_POINTS || !r.holds(0, 32 + 4 * uint64_t(groups))) return;
  std::vector<uint32_t> counts(groups);
  uint64_t total = 0;
  for (uint32_t i = 0; i < groups; ++i) {
    counts[i] = *r.u32(32 + 4 * uint64_t(i));
    total += counts[i];
    // Checked at every step, so the sum stops growing as soon as it passes the limit.
    if (total > MAX_POINTS) return;
  }
  const bool wide = type == 7 || type == 8;
  // The points of all groups follow the count array directly: with three groups they begin at 32 +
  // 12 = 44.
  const auto pts = r.points(32 + 4 * uint64_t(groups), total, wide);
  if (!pts) return;
  // Polygons (8 and 91) are filled and stroked, polylines (7 and 90) only stroked.
  const bool polygon = type == 8 || type == 91;
  c.shape(geom::subpaths(*pts, counts, polygon), polygon, true);
}

std::optional<Xform> xform(const Bytes& r, uint64_t at) {
  // Six 4-byte floats make 24 bytes. play dereferences the result, so its size checks must cover
  // offset 8 plus these 24.
  if (!r.holds(at, 24)) return std::nullopt;
  return Xform{*r.f32(at), *r.f32(at + 4), *r.f32(at + 8), *r.f32(at + 12), *r.f32(at + 16), *r.f32(at + 20)};
}

void arc32(Canvas& c, const Bytes& r, geom::ArcKind kind, bool fill) {
  // The bounding box takes bytes 8 to 23 and the two points that set the arc's ends take 24 to 39.
  if (r.size() < 40) return;
  c.shape(geom::arc_shape(i32_or0(r, 8), i32_or0(r, 12), i32_or0(r, 16), i32_or0(r, 20), point_at(r, 24),
                          point_at(r, 32), kind),
          fill, true);
}

void create_pen(Canvas& c, const Bytes& r) {
  if (r.size() < 28 || *r.u32(8) > MAX_SLOT) return;
  // The width is the x half of a point at 16; the y half at 20 is not used. A negative width is
  // kept here and made positive by stroke_pen.
  c.add_object(*r.u32(8), Pen{double(*r.i32(16)), *r.u32(12), colorref(*r.u32(24))});
}

void create_ext_pen(Canvas& c, const Bytes& r) {
  if (r.size() < 44 || *r.u32(8) > MAX_SLOT) return;
  const uint32_t style = *r.u32(28);
  // Only a geometric pen (one with a pen type) has a width; a cosmetic
  // pen is a hairline whatever width it claims.
  const double width = (style & 0xf0000) ? double(*r.u32(32)) : 0;
  const uint32_t brush_style = *r.u32(36);
  // A pen whose brush style is 1 (null) is stored as a null pen, whatever its line style, so it
  // strokes nothing.
  c.add_object(*r.u32(8), Pen{width, brush_style == 1 ? PS_NULL : (style & 0xf), colorref(*r.u32(40))});
}

void create_brush(Canvas& c, const Bytes& r) {
  if (r.size() < 20 || *r.u32(8) > MAX_SLOT) return;
  c.add_object(*r.u32(8), Brush{*r.u32(12), colorref(*r.u32(16))});
}

/// The common bitmap path: the BITMAPINFO and bits field pairs (offset,
/// length) at `info_at` and `bits_at`, both inside the record.
void blit(Canvas& c, const Bytes& r, const Box& dest, SourceRect source, uint64_t info_at, uint64_t bits_at,
          uint64_t mode) {
  if (!r.holds(info_at, 8) || !r.holds(bits_at, 8)) return;
  const uint32_t info_off = *r.u32(info_at), info_len = *r.u32(info_at + 4);
  const uint32_t bits_off = *r.u32(bits_at), bits_len = *r.u32(bits_at + 4);
  // Without pixel bytes there is nothing to place.
  if (bits_len == 0) return;
  // Offsets count from the start of the record. slice compares in 64 bits, so an offset and length
  // whose 32-bit sum would wrap are refused.
  const auto info = r.slice(info_off, info_len);
  const auto bits = r.slice(bits_off, bits_len);
  if (!info || !bits) return;
  metafile::blit(c, *info, *bits, dest, source, mode);
}

Box dest_at(const Bytes& r, uint64_t at) {
  return {i32_or0(r, at), i32_or0(r, at + 4), i32_or0(r, at + 8), i32_or0(r, at + 12)};
}

void bit_blt(Canvas& c, const Bytes& r, bool stretch) {
  if (r.size() < 44) return;
  const Box dest = dest_at(r, 24);
  const uint32_t rop = *r.u32(40);
  // These operations need no source bitmap, so they are settled before any bitmap field is read;
  // that is why 44 bytes are enough above.
  if (rop == ROP_BLACKNESS || rop == ROP_PATCOPY || rop == ROP_WHITENESS) {
    c.fill_rop(dest, rop);
    return;
  }
  SourceRect src{r.i32(44).value_or(0), r.i32(48).value_or(0), 0, 0};
  if (!stretch) {
    // A plain copy does not scale: the source takes the destination's size, and the record's own
    // source size is read only for the stretching type.
    src.w = source_coord(dest.w);
    src.h = source_coord(dest.h);
  } else if (r.size() >= 104) {
    src.w = r.i32(100).value_or(0);
    src.h = r.i32(104).value_or(0);
  }
  blit(c, r, dest, src, 84, 92, rop_mode(rop));
}

void set_dibits(Canvas& c, const Bytes& r) {
  if (r.size() < 72) return;
  const int32_t w = *r.i32(40), h = *r.i32(44);
  if (w <= 0 || h <= 0) return;
  const Box dest{i32_or0(r, 24), i32_or0(r, 28), double(w), double(h)};
  // The stored rows begin at the scan line given at 68, so the source y is made relative to it: y
  // 10 with first scan 8 reads from row 2. The difference is taken in 64 bits because a signed
  // minus an unsigned 32-bit value may not fit in 32.
  const SourceRect src{*r.i32(32), int64_t(*r.i32(36)) - int64_t(*r.u32(68)), w, h};
  blit(c, r, dest, src, 48, 56, rop_mode(ROP_SRCCOPY));
}

void stretch_dibits(Canvas& c, const Bytes& r) {
  // Covers the raster operation at 68; the destination size at 72 and 76 may be missing and then
  // reads as 0.
  if (r.size() < 72) return;
  const Box dest{i32_or0(r, 24), i32_or0(r, 28), i32_or0(r, 72), i32_or0(r, 76)};
  const SourceRect src{*r.i32(32), *r.i32(36), *r.i32(40), *r.i32(44)};
  blit(c, r, dest, src, 48, 56, rop_mode(*r.u32(68)));
}

void alphablend(Canvas& c, const Bytes& r) {
  if (r.size() < 44) return;
  const Box dest = dest_at(r, 24);
  // Bytes 42 and 43 belong to the blend function at 40: the constant alpha and the alpha format,
  // whose bit 0 asks for per-pixel alpha. A constant of 128 with that bit set gives mode 0x18001.
  const uint8_t constant = r.u8(42).value_or(0), format = r.u8(43).value_or(0);
  const SourceRect src{r.i32(44).value_or(0), r.i32(48).value_or(0), r.i32(100).value_or(0), r.i32(104).value_or(0)};
  blit(c, r, dest, src, 84, 92, blend_mode(constant, format & 1));
}

void box_shape(Canvas& c, const Bytes& r, uint32_t type) {
  // play has already checked 24 bytes for types 42 and 43, and 32 for type 44, which also reads
  // the corner size at 24 and 28.
  const double l = i32_or0(r, 8), t = i32_or0(r, 12), rt = i32_or0(r, 16), b = i32_or0(r, 20);
  if (type == 42) c.shape(geom::ellipse(l, t, rt, b), true, true);
  else if (type == 43) c.shape(geom::rect(l, t, rt, b), true, true);
  else c.shape(geom::round_rect(l, t, rt, b, i32_or0(r, 24), i32_or0(r, 28)), true, true);
}

// The name of a record that draws but is not played; none for the
// records played and for those that only set state.
std::optional<std::string_view> unplayed_drawing(uint32_t type) {
  // The names are string literals, so the views kept by count_unplayed stay valid for the life of
  // the program.
  switch (type) {
    case 15: return "EMR_SETPIXELV";
    case 41: return "EMR_ANGLEARC";
    case 55: return "EMR_ARCTO";
    case 56: return "EMR_POLYDRAW";
    case 71: return "EMR_FILLRGN";
    case 72: return "EMR_FRAMERGN";
    case 73: return "EMR_INVERTRGN";
    case 74: return "EMR_PAINTRGN";
    case 78: return "EMR_MASKBLT";
    case 79: return "EMR_PLGBLT";
    case 83: return "EMR_EXTTEXTOUTA";
    case 84: return "EMR_EXTTEXTOUTW";
    case 92: return "EMR_POLYDRAW16";
    case 96: return "EMR_POLYTEXTOUTA";
    case 97: return "EMR_POLYTEXTOUTW";
    case 108: return "EMR_SMALLTEXTOUT";
    case 116: return "EMR_TRANSPARENTBLT";
    case 118: return "EMR_GRADIENTFILL";
    default: return std::nullopt;
  }
}

// Plays one record; false when its type is not one played here.
bool play(Canvas& c, const Bytes& r, uint32_t type) {
  const uint64_t n = r.size();
  // A known type with too few bytes breaks out and still returns true, so it is not tallied as
  // unplayed.
  switch (type) {
    case 2: case 3: case 4: case 5: case 6:
    case 85: case 86: case 87: case 88: case 89: poly(c, r, type); break;
    case 7: case 8: case 90: case 91: poly_groups(c, r, type); break;
    case 9: case 10: case 11: case 12: {
      if (n < 16) break;
      const Pt v = point_at(r, 8);
      if (type == 9) c.mapping.window_ext = v, c.window_ext_set = true;
      else if (type == 10) c.mapping.window_org = v;
      else if (type == 11) c.mapping.viewport_ext = v, c.viewport_ext_set = true;
      else c.mapping.viewport_org = v;
      break;
    }
    case 17: if (n >= 12) c.mapping.map_mode = *r.u32(8); break;
    // Value 2 is the winding rule; every other value selects even-odd.
    case 19: if (n >= 12) c.even_odd = *r.u32(8) != 2; break;
    // Value 11 is the no-op drawing mode: shapes and painted paths then record nothing until
    // another mode is set.
    case 20: if (n >= 12) c.no_op = *r.u32(8) == 11; break;
    case 27: if (n >= 16) c.move_to(i32_or0(r, 8), i32_or0(r, 12)); break;
    case 33: c.save_dc(); break;
    case 34: if (n >= 12) c.restore_dc(*r.i32(8)); break;
    case 35: if (n >= 32) c.modify_world(*xform(r, 8), 4); break;
    // The mode follows the 24-byte transform at 32, hence four more bytes than type 35, which sets
    // the transform outright.
    case 36: if (n >= 36) c.modify_world(*xform(r, 8), *r.u32(32)); break;
    case 37: if (n >= 12) c.select(*r.u32(8)); break;
    case 38: create_pen(c, r); break;
    case 39: create_brush(c, r); break;
    case 40: if (n >= 12) c.delete_object(*r.u32(8)); break;
    case 42: case 43: if (n >= 24) box_shape(c, r, type); break;
    case 44: if (n >= 32) box_shape(c, r, type); break;
    case 45: arc32(c, r, geom::ArcKind::Arc, false); break;
    case 46: arc32(c, r, geom::ArcKind::Chord, true); break;
    case 47: arc32(c, r, geom::ArcKind::Pie, true); break;
    case 54: if (n >= 16) c.line_to(i32_or0(r, 8), i32_or0(r, 12)); break;
    // Opening a bracket discards a path left over from an earlier one that was never painted.
    case 59: c.in_bracket = true, c.path.clear(); break;
    // Closing the bracket keeps the path; types 62 to 64 paint it and empty it.
    case 60: c.in_bracket = false; break;
    case 61: c.close_figure(); break;
    case 62: c.paint_path(true, false); break;
    case 63: c.paint_path(true, true); break;
    case 64: c.paint_path(false, true); break;
    case 76: bit_blt(c, r, false); break;
    case 77: bit_blt(c, r, true); break;
    case 80: set_dibits(c, r); break;
    case 81: stretch_dibits(c, r); break;
    case 95: create_ext_pen(c, r); break;
    case 114: alphablend(c, r); break;
    default: return false;
  }
  return true;
}

// Besides returning the frame it sets mapping.units_per_mm, so it must run before the records are
// played. The reads up to offset 39 rely on is_emf having required 44 bytes.
std::optional<Frame> header_frame(const Bytes& d, Mapping& mapping) {
  const int32_t bl = *d.i32(8), bt = *d.i32(12), br = *d.i32(16), bb = *d.i32(20);
  const int32_t fl = *d.i32(24), ft = *d.i32(28), fr = *d.i32(32), fb = *d.i32(36);
  const bool sized = d.size() >= HEADER_END;
  const double dev_w = sized ? *d.i32(72) : 0, dev_h = sized ? *d.i32(76) : 0;
  const double mm_w = sized ? *d.i32(80) : 0, mm_h = sized ? *d.i32(84) : 0;
  const bool resolution = dev_w > 0 && dev_h > 0 && mm_w > 0 && mm_h > 0;
  if (resolution) {
    const Pt u{dev_w / mm_w, dev_h / mm_h};
    if (std::isfinite(u.x) && std::isfinite(u.y) && u.x > 0 && u.y > 0) mapping.units_per_mm = u;
  }
  if (resolution && fr > fl && fb > ft) {
    // Device units per hundredth of a millimetre, the unit of the frame rectangle. A device 1920
    // wide and 480 mm across gives 0.04, so a frame 2540 wide spans 101.6 device units and 72
    // points.
    const Pt g{dev_w / mm_w / 100, dev_h / mm_h / 100};
    // Subtracting as doubles avoids overflow when the edges lie near opposite ends of the 32-bit
    // range.
    const double fw = double(fr) - fl, fh = double(fb) - ft;
    return Frame{{g.x * fl, g.y * ft}, {g.x * fw, g.y * fh}, Pt{fw * POINTS_PER_HMM, fh * POINTS_PER_HMM}};
  }
  // The fallback is the bounds rectangle, already in device units; it gives no physical size.
  if (br > bl && bb > bt) return Frame{{double(bl), double(bt)}, {double(br) - bl, double(bb) - bt}, std::nullopt};
  return std::nullopt;
}

}  // namespace

bool is_emf(std::span<const uint8_t> data) {
  const Bytes d(data);
  return data.size() >= 44 && d.u32(0) == 1u && d.u32(40) == SIGNATURE;
}

std::expected<Played, Failure> parse(std::span<const uint8_t> data) {
  if (!is_emf(data)) return std::unexpected(Failure::BadHeader);
  const Bytes d(data);
  Played out;
  Canvas& c = out.canvas;
  out.frame = header_frame(d, c.mapping);
  // The first record follows the header's stated size, but never before 88: a stated 108 starts at
  // 108, a stated 44 at 88.
  uint64_t at = std::max<uint64_t>(*d.u32(4), HEADER_END);
  size_t played = 0;
  while (d.holds(at, 8)) {
    const uint32_t type = *d.u32(at), size = *d.u32(at + 4);
    // A size below 8 could not even cover the type and size fields, and 0 would keep the loop at
    // the same place forever.
    if (size < 8 || size % 4 != 0 || !d.holds(at, size) || type == EMR_EOF) break;
    // Each record gets a view of its own bytes only, so an offset inside it cannot reach into its
    // neighbours.
    if (!play(c, Bytes(*d.slice(at, size)), type))
      if (const auto name = unplayed_drawing(type)) count_unplayed(out.unplayed, *name);
    ++played;
    at += size;
    // Tested after the record, so the one that ran over a limit is the last played and the items
    // before it are returned.
    if (c.stop) break;
  }
  if (played == 0) return std::unexpected(Failure::NothingPlayable);
  return out;
}

}  // namespace brivel::metafile::emf
