/*
 * Recognises WMF data and plays its records onto a canvas. The parser first sets up the mapping
 * from a placeable header, if there is one, then cuts out one record at a time and hands it to the
 * dispatcher, which checks its size and reads its fields. The canvas holds the state the records
 * share: mapping, objects and drawing modes. The frame is worked out last, because it depends on
 * the mapping the records leave behind.
 */
#include "metafile/wmf.h"

#include "metafile/blit.h"
#include "metafile/bytes.h"
#include "metafile/geom.h"

#include <cmath>

namespace brivel::metafile::wmf {

namespace {

using bytes::Bytes;

constexpr uint32_t PLACEABLE_KEY = 0x9ac6cdd7;
constexpr uint64_t PLACEABLE_LEN = 22;
constexpr uint64_t MAX_POINTS = 2'000'000;
constexpr uint32_t MM_ISOTROPIC = 7;
constexpr uint32_t MM_ANISOTROPIC = 8;

// The box of a placeable header in logical units, with its physical size in points.
struct Placeable {
  double left = 0, top = 0, right = 0, bottom = 0;
  Pt points;
};

// Offsets count from the start of the record, whose size and function take the first 6 bytes. A
// field past the end reads as 0, which the bitmap records rely on when they are short.
double s16(const Bytes& r, uint64_t at) { return double(r.i16(at).value_or(0)); }

/// Polygon and polyline: a count at 6 and 16-bit points from 8.
void poly(Canvas& c, const Bytes& r, bool polygon) {
  const auto pts = r.points(8, r.u16(6).value_or(0), false);
  if (pts) c.poly(*pts, polygon, polygon, true);
}

void poly_polygon(Canvas& c, const Bytes& r) {
  const uint16_t n = *r.u16(6);
  // The table of counts must fit before it is allocated and read, since the loop dereferences each
  // entry unchecked.
  if (!r.holds(8, 2 * uint64_t(n))) return;
  std::vector<uint32_t> counts(n);
  uint64_t total = 0;
  // With two polygons of 3 and 4 points, the counts lie at 8 and 10, the total is 7 and the points
  // start at 12.
  for (uint16_t i = 0; i < n; ++i) total += counts[i] = *r.u16(8 + 2 * uint64_t(i));
  if (total > MAX_POINTS) return;
  const auto pts = r.points(8 + 2 * uint64_t(n), total, false);
  if (pts) c.shape(geom::subpaths(*pts, counts, true), true, true);
}

/// The bitmap of the DIB records: the packed DIB from `at` to the record's end.
void dib_blit(Canvas& c, const Bytes& r, uint64_t at, uint32_t rop, const Box& dest, SourceRect src) {
  // The sizes are unsigned, so the subtraction is made only when the start lies inside the record;
  // otherwise it would wrap to a huge length.
  const auto dib = r.slice(at, r.size() > at ? r.size() - at : 0);
  if (dib) blit_packed(c, *dib, dest, src, rop_mode(rop));
}

// These operations need no source, so the bitmap records that ask for them fill the destination
// and leave their bitmap unread.
bool rop_fills(uint32_t rop) { return rop == ROP_BLACKNESS || rop == ROP_PATCOPY || rop == ROP_WHITENESS; }

void dib_bit_blt(Canvas& c, const Bytes& r, uint32_t words) {
  const uint32_t rop = *r.u32(6);
  // A record this short has no bitmap, and its destination fields lie 2 bytes later than in the
  // long form. In both, the fields run backwards: height, width, y, x.
  if (words <= 12) {
    c.fill_rop({s16(r, 22), s16(r, 20), s16(r, 18), s16(r, 16)}, rop);
    return;
  }
  const Box dest{s16(r, 20), s16(r, 18), s16(r, 16), s16(r, 14)};
  if (rop_fills(rop)) return c.fill_rop(dest, rop);
  // This record does not stretch, so the source takes the destination's width and height.
  dib_blit(c, r, 22, rop, dest, {int64_t(s16(r, 12)), int64_t(s16(r, 10)), int64_t(dest.w), int64_t(dest.h)});
}

void dib_stretch_blt(Canvas& c, const Bytes& r, uint32_t words) {
  const uint32_t rop = *r.u32(6);
  // The same two layouts as above, but with a source size of its own, which puts the bitmap at 26
  // instead of 22.
  if (words <= 14) {
    c.fill_rop({s16(r, 26), s16(r, 24), s16(r, 22), s16(r, 20)}, rop);
    return;
  }
  const Box dest{s16(r, 24), s16(r, 22), s16(r, 20), s16(r, 18)};
  if (rop_fills(rop)) return c.fill_rop(dest, rop);
  dib_blit(c, r, 26, rop, dest,
           {int64_t(s16(r, 16)), int64_t(s16(r, 14)), int64_t(s16(r, 12)), int64_t(s16(r, 10))});
}

void stretch_dib(Canvas& c, const Bytes& r) {
  // The fields lie 2 bytes further on than in the long form above, as the word at 10 is passed
  // over.
  const Box dest{s16(r, 26), s16(r, 24), s16(r, 22), s16(r, 20)};
  dib_blit(c, r, 28, *r.u32(6), dest,
           {int64_t(s16(r, 18)), int64_t(s16(r, 16)), int64_t(s16(r, 14)), int64_t(s16(r, 12))});
}

void arc_record(Canvas& c, const Bytes& r, geom::ArcKind kind) {
  // The minimum of 11 words is 22 bytes, so all eight coordinates are present. The open arc passes
  // false where the closed shapes pass true.
  c.shape(geom::arc_shape(s16(r, 20), s16(r, 18), s16(r, 16), s16(r, 14), {s16(r, 12), s16(r, 10)},
                          {s16(r, 8), s16(r, 6)}, kind),
          kind != geom::ArcKind::Arc, true);
}

/// The minimum size in words of each played function; 0 for functions
/// that are not played.
uint32_t needs(uint16_t function) {
  // The sizes include the 3 words of size and function. They are what makes the unchecked reads in
  // the dispatcher valid: 0x02FA needs 8 words, or 16 bytes, because its colour fills bytes 12 to
  // 15. A newly played function needs an entry here as well as a case there.
  switch (function) {
    case 0x001E: case 0x00F7: case 0x0142: case 0x01F9: case 0x02FB: case 0x06FF: return 3;
    case 0x0103: case 0x0104: case 0x0106: case 0x0127: case 0x012D: case 0x01F0: case 0x0324: case 0x0325:
    case 0x0538: return 4;
    case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x0213: case 0x0214: case 0x0940: case 0x0B41:
    case 0x0F43: return 5;
    case 0x02FC: return 6;
    case 0x0418: case 0x041B: return 7;
    case 0x02FA: return 8;
    case 0x061C: return 9;
    case 0x0817: case 0x081A: case 0x0830: return 11;
    default: return 0;
  }
}

void play(Canvas& c, const Bytes& r, uint16_t function, uint32_t words) {
  const uint32_t need = needs(function);
  if (need == 0 || words < need) return;
  // Points are stored with y before x.
  const auto xy = [&] { return Pt{s16(r, 8), s16(r, 6)}; };
  switch (function) {
    case 0x001E: c.save_dc(); break;
    // Later records name objects by slot number, so objects that are not supported must still take
    // a slot, or the numbers after them would point at the wrong pen or brush.
    case 0x00F7: case 0x0142: case 0x01F9: case 0x02FB: case 0x06FF: c.add_object(std::nullopt, Placeholder{}); break;
    case 0x0103: c.mapping.map_mode = *r.u16(6); break;
    case 0x0104: c.no_op = *r.u16(6) == 11; break;
    case 0x0106: c.even_odd = *r.u16(6) != 2; break;
    case 0x0127: c.restore_dc(*r.i16(6)); break;
    case 0x012D: {
      const uint16_t index = *r.u16(6);
      // Moves the flag in bit 15 up to bit 31: 0x8005 becomes 0x80000005, while a plain index such
      // as 3 stays as it is.
      c.select(index & 0x8000 ? 0x80000000u | (index & 0x7fffu) : index);
      break;
    }
    case 0x01F0: c.delete_object(*r.u16(6)); break;
    case 0x020B: c.mapping.window_org = xy(); break;
    // The flag tells an extent set by a record from one the parser filled in itself, which leaves
    // the flag off.
    case 0x020C: c.mapping.window_ext = xy(), c.window_ext_set = true; break;
    case 0x020D: c.mapping.viewport_org = xy(); break;
    case 0x020E: c.mapping.viewport_ext = xy(), c.viewport_ext_set = true; break;
    case 0x0213: c.line_to(xy().x, xy().y); break;
    case 0x0214: c.move_to(xy().x, xy().y); break;
    case 0x02FA: c.add_object(std::nullopt, Pen{s16(r, 8), *r.u16(6), colorref(*r.u32(12))}); break;
    case 0x02FC: c.add_object(std::nullopt, Brush{*r.u16(6), colorref(*r.u32(8))}); break;
    case 0x0324: poly(c, r, true); break;
    case 0x0325: poly(c, r, false); break;
    case 0x0418: c.shape(geom::ellipse(s16(r, 12), s16(r, 10), s16(r, 8), s16(r, 6)), true, true); break;
    case 0x041B: c.shape(geom::rect(s16(r, 12), s16(r, 10), s16(r, 8), s16(r, 6)), true, true); break;
    case 0x0538: poly_polygon(c, r); break;
    case 0x061C:
      c.shape(geom::round_rect(s16(r, 16), s16(r, 14), s16(r, 12), s16(r, 10), s16(r, 8), s16(r, 6)), true, true);
      break;
    case 0x0817: arc_record(c, r, geom::ArcKind::Arc); break;
    case 0x081A: arc_record(c, r, geom::ArcKind::Pie); break;
    case 0x0830: arc_record(c, r, geom::ArcKind::Chord); break;
    case 0x0940: dib_bit_blt(c, r, words); break;
    case 0x0B41: dib_stretch_blt(c, r, words); break;
    case 0x0F43: stretch_dib(c, r); break;
    default: break;
  }
}

std::optional<Frame> final_frame(const Canvas& c, const std::optional<Placeable>& box, bool auto_viewport) {
  const uint32_t mode = c.mapping.map_mode;
  const bool scaled_mode = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
  if (box) {
    // No record changed the viewport's extent, so it still has the header's size in points and the
    // frame can use that directly.
    if (!c.viewport_ext_set && scaled_mode) return Frame{{0, 0}, box->points, box->points};
    // Otherwise the header's corners go through the final mapping. Either axis may be turned over,
    // hence the absolute sizes and the smaller corner as origin.
    const Pt a = c.mapping.device(box->left, box->top), b = c.mapping.device(box->right, box->bottom);
    const Pt size{std::abs(b.x - a.x), std::abs(b.y - a.y)};
    // Also refuses NaN sizes.
    if (!(size.x != 0 && size.y != 0)) return std::nullopt;
    return Frame{{std::min(a.x, b.x), std::min(a.y, b.y)}, size, box->points};
  }
  if (auto_viewport && !c.viewport_ext_set && scaled_mode) return Frame{{0, 0}, c.mapping.viewport_ext, std::nullopt};
  // Without a frame, the picture is measured from what was drawn.
  if (!c.window_ext_set) return std::nullopt;
  const Box w = c.mapping.window_rect(c.mapping.window_org.x, c.mapping.window_org.y, c.mapping.window_ext.x,
                                      c.mapping.window_ext.y);
  return Frame{{w.x, w.y}, {w.w, w.h}, std::nullopt};
}

}  // namespace

bool is_wmf(std::span<const uint8_t> data) {
  const Bytes d(data);
  if (data.size() < 4) return false;
  if (d.u32(0) == PLACEABLE_KEY) return true;
  if (data.size() < 6) return false;
  const uint16_t type = *d.u16(0), header = *d.u16(2), version = *d.u16(4);
  return (type == 1 || type == 2) && header == 9 && (version == 0x0100 || version == 0x0300);
}

std::expected<Played, Failure> parse(std::span<const uint8_t> data) {
  const Bytes d(data);
  Played out;
  Canvas& c = out.canvas;
  std::optional<Placeable> box;
  uint64_t header = 0;
  if (d.u32(0) == PLACEABLE_KEY) {
    // The 4 extra bytes reach the header size read below at 24, and they cover every field
    // dereferenced here.
    if (data.size() < PLACEABLE_LEN + 4) return std::unexpected(Failure::BadHeader);
    const double left = *d.i16(6), top = *d.i16(8), right = *d.i16(10), bottom = *d.i16(12);
    // A missing resolution counts as 1440 units per inch, so a box 2880 wide is 144 points.
    const uint16_t inch = *d.u16(14) != 0 ? *d.u16(14) : 1440;
    // An empty or reversed box is ignored, but its 22 bytes are still skipped.
    if (right > left && bottom > top) {
      box = Placeable{left, top, right, bottom, {(right - left) * 72 / inch, (bottom - top) * 72 / inch}};
      // The box becomes the window and its size in points the viewport, so drawing comes out in
      // points unless a record changes the mapping.
      c.mapping.map_mode = MM_ANISOTROPIC;
      c.mapping.window_org = {left, top};
      c.mapping.window_ext = {right - left, bottom - top};
      c.mapping.viewport_ext = box->points;
    }
    header = PLACEABLE_LEN;
  } else if (data.size() < 4) {
    return std::unexpected(Failure::BadHeader);
  }
  const auto header_words = d.u16(header + 2);
  if (!header_words || *header_words <= 8) return std::unexpected(Failure::BadHeader);
  // A header of 9 words puts the first record at byte 18, or at 40 after a placeable header.
  uint64_t at = header + 2 * uint64_t(*header_words);
  bool auto_viewport = false;
  size_t played = 0;
  while (d.holds(at, 6)) {
    const uint32_t words = *d.u32(at);
    const uint16_t function = *d.u16(at + 4);
    // A size below 3 words cannot hold the record's own start, and 0 would never move on. Function
    // 0 marks the end of the file.
    if (words < 3 || !d.holds(at, 2 * uint64_t(words)) || function == 0) break;
    play(c, Bytes(*d.slice(at, 2 * uint64_t(words))), function, words);
    // Counts the records walked through, including those the dispatcher skips, so the failure
    // below means that not even the first one was usable.
    ++played;
    // This must follow the dispatcher, which has just stored the window's extent. An extent of
    // (200, -100) gives a viewport of (200, 100). It happens once, so later window records scale
    // into that first viewport.
    if (function == 0x020C && !box && !c.viewport_ext_set && !auto_viewport) {
      // A file that only sets a window maps one logical unit to one device
      // unit, a negative extent turning its axis over.
      c.mapping.viewport_ext = {std::abs(c.mapping.window_ext.x), std::abs(c.mapping.window_ext.y)};
      auto_viewport = true;
    }
    at += 2 * uint64_t(words);
    if (c.stop) break;
  }
  if (played == 0) return std::unexpected(Failure::NothingPlayable);
  out.frame = final_frame(c, box, auto_viewport);
  return out;
}

}  // namespace brivel::metafile::wmf
