/*
 * Writes PDF content stream operators for drawing calls and collects the resources those operators
 * name. A surface holds a stack of streams: the page's at the bottom and one more for each open
 * group, which becomes a form object drawn in the stream beneath when it is closed. Drawing goes
 * to the topmost stream, which has its own transform stack and resource names. The current fill
 * and stroke are shared state that draw_path and draw_glyphs read, so they must be set beforehand.
 * Callers use coordinates with y growing downwards, and the page's opening transform flips them
 * into PDF's upward y.
 */
#include "pdf/surface.h"

#include "pdf/objects.h"
#include "pdf/syntax.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brivel::pdf {

// ---------------------------------------------------------------- paths

void Path::move_to(float x, float y) {
  els.push_back({Op::Move, {x, y, 0, 0, 0, 0}});
  // The subpath's start is kept beside the current point so that close() can return to it.
  m_x = m_sx = x;
  m_y = m_sy = y;
}

void Path::line_to(float x, float y) {
  els.push_back({Op::Line, {x, y, 0, 0, 0, 0}});
  m_x = x;
  m_y = y;
}

// The first end is the current point, so a move or another piece must come before. From (0, 0)
// with control (3, 3) to (6, 0), the cubic's controls are (2, 2) and (4, 2).
void Path::quad_to(float cx, float cy, float x, float y) {
  // The cubic with the same curve: control points two thirds of the way
  // from each end towards the quadratic's control point.
  const float x1 = m_x + 2.0f / 3.0f * (cx - m_x);
  const float y1 = m_y + 2.0f / 3.0f * (cy - m_y);
  const float x2 = x + 2.0f / 3.0f * (cx - x);
  const float y2 = y + 2.0f / 3.0f * (cy - y);
  cubic_to(x1, y1, x2, y2, x, y);
}

void Path::cubic_to(float x1, float y1, float x2, float y2, float x, float y) {
  els.push_back({Op::Cubic, {x1, y1, x2, y2, x, y}});
  m_x = x;
  m_y = y;
}

void Path::close() {
  els.push_back({Op::Close, {}});
  // PDF also puts the current point back at the subpath's start after a close; a quad_to that
  // follows depends on it.
  m_x = m_sx;
  m_y = m_sy;
}

Path Path::rect(const geom::Rect& r) {
  Path p;
  p.move_to(r.x, r.y);
  p.line_to(r.x + r.w, r.y);
  p.line_to(r.x + r.w, r.y + r.h);
  p.line_to(r.x, r.y + r.h);
  p.close();
  return p;
}

// The result applies m first and n second. With m scaling by 2 and n moving by 10 in x, x = 3
// becomes 16; swapping the arguments would give 26.
Matrix concat(const Matrix& m, const Matrix& n) {
  // Row vectors: p · M · N.
  return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
          m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
          m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

namespace {

// How many glyph codes (six bytes each) a text run gathers before writing.
constexpr size_t GLYPH_CODES_GATHERED = 64;

// The two capital hexadecimal digits of every byte, a glyph code being two.
constexpr std::array<char, 512> HEX_PAIRS = [] {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (size_t b = 0; b < 256; ++b) {
    // Byte b has its digits at 2b and 2b + 1: 0xA3 (163) puts 'A' at 326 and '3' at 327.
    pairs[2 * b] = HEX[b >> 4];
    pairs[2 * b + 1] = HEX[b & 15];
  }
  return pairs;
}();

float clamp_opacity(float a) { return std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 1.0f; }

void append_matrix(std::string& out, const Matrix& m) {
  for (size_t i = 0; i < 6; ++i) {
    if (i) out += ' ';
    append_number(out, m[i]);
  }
}

// PDF wants each channel in 0..1. The operator is left to the caller, as fills need rg and strokes
// RG.
void append_color(std::string& out, doc::Rgb c) {
  append_number(out, c.r / 255.0);
  out += ' ';
  append_number(out, c.g / 255.0);
  out += ' ';
  append_number(out, c.b / 255.0);
}

std::string names_dict(std::string_view key, const std::map<std::string, uint32_t>& names) {
  // A kind without names adds nothing to the resource dictionary.
  if (names.empty()) return {};
  std::string out = fmt::format("/{} <<", key);
  for (const auto& [n, id] : names) out += fmt::format(" /{} {}", n, ref(id));
  out += " >> ";
  return out;
}

/// The stops made ready for a stitching function: offsets clamped into
/// 0..1 and never decreasing, the first at 0 and the last at 1 (the end
/// colours carried out to them).
std::vector<GradientStop> padded_stops(const std::vector<GradientStop>& stops) {
  // At least one stop is needed, since front() and back() are read below; the paint methods return
  // before this when there are none. The result has two stops or more: a single one at 0.5 becomes
  // 0, 0.5, 1.
  std::vector<GradientStop> out;
  float last = 0;
  for (GradientStop s : stops) {
    s.offset = std::isfinite(s.offset) ? std::clamp(s.offset, 0.0f, 1.0f) : 1.0f;
    // A stop that goes backwards is moved up to the one before it, so 0.2, 0.1, 0.8 becomes 0.2,
    // 0.2, 0.8. An offset that is not finite counts as 1 and so draws all later stops to 1.
    s.offset = std::max(s.offset, last);
    s.alpha = clamp_opacity(s.alpha);
    last = s.offset;
    out.push_back(s);
  }
  if (out.front().offset > 0) {
    GradientStop first = out.front();
    first.offset = 0;
    out.insert(out.begin(), first);
  }
  if (out.back().offset < 1) {
    GradientStop end = out.back();
    end.offset = 1;
    out.push_back(end);
  }
  return out;
}

std::string stop_values(const GradientStop& s, bool alpha) {
  if (alpha) return number(s.alpha);
  std::string out;
  append_color(out, s.color);
  return out;
}

// Between each two neighbouring stops runs one linear function, and a stitching function joins
// them when there are several. Stops at 0, 0.4 and 1 give two functions, the bounds [0.4] and the
// encoding [0 1 0 1].
std::string shading_function(const std::vector<GradientStop>& stops, bool alpha) {
  const auto piece = [&](const GradientStop& a, const GradientStop& b) {
    return fmt::format("<< /FunctionType 2 /Domain [0 1] /C0 [{}] /C1 [{}] /N 1 >>", stop_values(a, alpha),
                       stop_values(b, alpha));
  };
  if (stops.size() == 2) return piece(stops[0], stops[1]);
  std::string functions, bounds, encode;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    functions += piece(stops[i], stops[i + 1]);
    functions += ' ';
    encode += "0 1 ";
    // Only inner stops are bounds; the domain already supplies 0 and 1.
    if (i > 0) {
      append_number(bounds, stops[i].offset);
      bounds += ' ';
    }
  }
  return fmt::format("<< /FunctionType 3 /Domain [0 1] /Functions [{}] /Bounds [{}] /Encode [{}] >>", functions,
                     bounds, encode);
}

}  // namespace

// ---------------------------------------------------------------- surface

Surface::Surface(ObjectStore& objects, uint32_t page, float width, float height)
    : m_objects(objects), m_page(page), m_width(width), m_height(height) {
  Stream s;
  const Matrix flip{1, 0, 0, -1, 0, height};
  // The stack's first entry repeats the matrix written to the stream, so ctm() agrees with what a
  // reader computes. On a page 800 high, y = 100 lands at 700.
  s.stack.back() = flip;
  s.ops = "1 0 0 -1 0 ";
  append_number(s.ops, height);
  // The line break matters: content() finds the end of the opening transform by it.
  s.ops += " cm\n";
  m_streams.push_back(std::move(s));
}

// The stack leads from user space to the stream's own space, and the base from there to the page.
Matrix Surface::ctm() const { return concat(top().stack.back(), top().base); }

// The q written here is undone by the Q in pop(). The new matrix goes in front, so coordinates
// pass through m before the transforms already in effect.
void Surface::push_transform(const Matrix& m) {
  Stream& s = top();
  s.ops += "q ";
  append_matrix(s.ops, m);
  s.ops += " cm\n";
  s.stack.push_back(concat(m, s.stack.back()));
}

void Surface::push_clip(const Path& path, FillRule rule) {
  Stream& s = top();
  s.ops += "q ";
  write_path(path);
  s.ops += rule == FillRule::EvenOdd ? "W* n\n" : "W n\n";
  // A clip leaves the matrix alone but still takes a stack entry, so pop() can undo clips and
  // transforms alike with one entry and one Q.
  s.stack.push_back(s.stack.back());
}

void Surface::pop() {
  Stream& s = top();
  // The page stream's first entry is its opening transform; a group's is
  // its own space. Neither is popped.
  if (s.stack.size() <= 1) return;
  s.stack.pop_back();
  s.ops += "Q\n";
}

// Each open group counts once, and each transform or clip above a stream's first entry once. A
// page with one group open and two clips inside it gives 3.
size_t Surface::open_pushes() const {
  size_t n = m_streams.size() - 1;
  for (const Stream& s : m_streams) n += s.stack.size() - 1;
  return n;
}

void Surface::write_path(const Path& path) {
  std::string& out = top().ops;
  bool have_point = false;
  for (const Path::El& e : path.els) {
    const auto pt = [&](size_t i) {
      append_number(out, e.v[i]);
      out += ' ';
      append_number(out, e.v[i + 1]);
      out += ' ';
    };
    switch (e.op) {
      case Path::Op::Move:
        pt(0);
        out += "m ";
        have_point = true;
        break;
      case Path::Op::Line:
        // A path may start without a move; PDF needs a current point, so
        // such a piece starts where it ends.
        if (!have_point) {
          pt(0);
          out += "m ";
          have_point = true;
          break;
        }
        pt(0);
        out += "l ";
        break;
      case Path::Op::Cubic:
        if (!have_point) {
          // The curve's end is the third pair, at index 4.
          pt(4);
          out += "m ";
          have_point = true;
          break;
        }
        pt(0);
        pt(2);
        pt(4);
        out += "c ";
        break;
      case Path::Op::Close:
        // A close needs a current point, so one before any piece is dropped. The point stays valid
        // afterwards, at the subpath's start, so a line may follow directly.
        if (have_point) out += "h ";
        break;
    }
  }
}

// /ca is the opacity of fills and /CA that of strokes. The state holds until the Q that closes the
// caller's q.
std::string Surface::ext_g_state(float fill_alpha, float stroke_alpha, std::optional<uint32_t> mask) {
  std::string dict = "<< /Type /ExtGState /ca ";
  append_number(dict, fill_alpha);
  dict += " /CA ";
  append_number(dict, stroke_alpha);
  if (mask) dict += fmt::format(" /SMask << /Type /Mask /S /Luminosity /G {} >>", ref(*mask));
  dict += " >>";
  // Equal states are written once per stream.
  Stream& s = top();
  // States are compared by their written text and only within this stream, because a name must be
  // listed in the resources of the stream that uses it.
  for (const auto& [n, id] : s.ext_g_states)
    if (m_objects.body(id) == dict) return n;
  const uint32_t id = m_objects.add(std::move(dict));
  // Names carry the object number, so two states never share one.
  std::string n = fmt::format("GS{}", id);
  s.ext_g_states.emplace(n, id);
  return n;
}

// The axis is in user space. Colour and opacity versions are built from the same stops and points,
// so they line up when soft_mask() uses one and the paint the other.
uint32_t Surface::shading(const LinearGradient& g, bool alpha) {
  const std::vector<GradientStop> stops = padded_stops(g.stops);
  geom::Point end = g.end;
  // Two equal points give no axis; a hair's breadth gives one that keeps
  // the first colour before it and the last after it.
  if (end == g.start) end.x += 0.001f;
  std::string dict = fmt::format("<< /ShadingType 2 /ColorSpace /{} /Coords [{} {} {} {}] /Extend [true true] "
                                 "/AntiAlias true /Function {} >>",
                                 alpha ? "DeviceGray" : "DeviceRGB", number(g.start.x), number(g.start.y),
                                 number(end.x), number(end.y), shading_function(stops, alpha));
  return m_objects.add(std::move(dict));
}

// The opacities are drawn as a grey gradient whose brightness a reader takes as the mask: 1 is
// white and shows all, 0 is black and hides. Fully opaque stops need no mask and give nothing.
std::optional<uint32_t> Surface::soft_mask(const LinearGradient& g) {
  const bool see_through = std::any_of(g.stops.begin(), g.stops.end(),
                                       [](const GradientStop& s) { return clamp_opacity(s.alpha) < 1; });
  if (!see_through) return std::nullopt;
  const uint32_t sh = shading(g, true);
  const std::string entries =
      fmt::format("/Type /XObject /Subtype /Form /BBox {} /Group << /S /Transparency /CS /DeviceGray >> "
                  "/Resources << /Shading << /Sh{} {} >> >>",
                  user_bbox(), sh, ref(sh));
  return m_objects.add_stream(entries, fmt::format("/Sh{} sh\n", sh), Compression::None);
}

// The page's area in the current user space, for the box of a form. On a 600 × 800 page scaled by
// 2, the box is [0 0 300 400].
std::string Surface::user_bbox() const {
  const Matrix m = ctm();
  const double det = m[0] * m[3] - m[1] * m[2];
  // A matrix that flattens everything has no inverse, and dividing by its determinant would give
  // no usable numbers, so a fixed wide box stands in.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return "[-100000 -100000 100000 100000]";
  // The inverse map of page space into user space.
  const Matrix inv{m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
                   (m[1] * m[4] - m[0] * m[5]) / det};
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& [px, py] : {std::pair{0.0, 0.0}, {double(m_width), 0.0}, {0.0, double(m_height)},
                               {double(m_width), double(m_height)}}) {
    // Under rotation or skew any corner may be the outermost, so all four are mapped.
    const double x = inv[0] * px + inv[2] * py + inv[4];
    const double y = inv[1] * px + inv[3] * py + inv[5];
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // Rounding goes outwards so that the box never cuts into the page.
  return fmt::format("[{} {} {} {}]", number(std::floor(x0)), number(std::floor(y0)), number(std::ceil(x1)),
                     number(std::ceil(y1)));
}

// A plain colour is filled directly. For a gradient the path becomes a clip and the shading is
// painted through it. The surrounding q and Q keep colour, clip and opacity from reaching later
// drawing.
void Surface::paint_fill(const Path& path, const Fill& fill) {
  const float alpha = clamp_opacity(fill.opacity);
  const char* rule = fill.rule == FillRule::EvenOdd ? "f*" : "f";
  if (const auto* color = std::get_if<doc::Rgb>(&fill.paint.value)) {
    std::string gs = alpha < 1 ? ext_g_state(alpha, 1, std::nullopt) : std::string();
    std::string& out = top().ops;
    out += "q ";
    if (!gs.empty()) out += fmt::format("/{} gs ", gs);
    append_color(out, *color);
    out += " rg ";
    write_path(path);
    out += rule;
    out += " Q\n";
    return;
  }
  const auto& g = std::get<LinearGradient>(fill.paint.value);
  if (g.stops.empty()) return;
  top().ops += "q ";
  write_path(path);
  top().ops += fill.rule == FillRule::EvenOdd ? "W* n " : "W n ";
  const std::optional<uint32_t> mask = soft_mask(g);
  const std::string gs = alpha < 1 || mask ? ext_g_state(alpha, 1, mask) : std::string();
  const uint32_t sh = shading(g, false);
  // Only the colour shading is listed here; the mask's shading is named in the mask form's own
  // resources.
  top().shadings.emplace(fmt::format("Sh{}", sh), sh);
  std::string& out = top().ops;
  if (!gs.empty()) out += fmt::format("/{} gs ", gs);
  out += fmt::format("/Sh{} sh Q\n", sh);
}

void Surface::write_stroke_style(const Stroke& stroke) {
  std::string& out = top().ops;
  append_number(out, stroke.width);
  // The enumerators' numbers go into the stream unchanged, so they must stay equal to PDF's cap
  // and join codes.
  out += fmt::format(" w {} J {} j ", static_cast<int>(stroke.cap), static_cast<int>(stroke.join));
  append_number(out, stroke.miter_limit);
  out += " M ";
  // Without a dash nothing is written, which leaves the line solid as long as the caller has
  // opened its own q.
  if (stroke.dash) {
    out += '[';
    for (size_t i = 0; i < stroke.dash->pattern.size(); ++i) {
      if (i) out += ' ';
      append_number(out, stroke.dash->pattern[i]);
    }
    out += "] ";
    append_number(out, stroke.dash->phase);
    out += " d ";
  }
}

// A gradient cannot be painted through a clip here as for fills, since the path marks the line's
// middle and not its edges. It becomes a shading pattern used as the stroke colour.
void Surface::paint_stroke(const Path& path, const Stroke& stroke) {
  const float alpha = clamp_opacity(stroke.opacity);
  std::optional<uint32_t> mask;
  std::optional<uint32_t> pattern;
  if (const auto* g = std::get_if<LinearGradient>(&stroke.paint.value)) {
    if (g->stops.empty()) return;
    mask = soft_mask(*g);
    const uint32_t sh = shading(*g, false);
    // A pattern's space is its content stream's own, so the pattern
    // carries the transform in effect here.
    std::string m;
    // ctm() would be wrong inside a group: it includes the base, which applies to the form when
    // that is drawn.
    append_matrix(m, top().stack.back());
    pattern = m_objects.add(fmt::format("<< /PatternType 2 /Shading {} /Matrix [{}] >>", ref(sh), m));
    top().patterns.emplace(fmt::format("P{}", *pattern), *pattern);
  }
  const std::string gs = alpha < 1 || mask ? ext_g_state(1, alpha, mask) : std::string();
  std::string& out = top().ops;
  out += "q ";
  if (!gs.empty()) out += fmt::format("/{} gs ", gs);
  if (pattern) {
    out += fmt::format("/Pattern CS /P{} SCN ", *pattern);
  } else {
    append_color(out, std::get<doc::Rgb>(stroke.paint.value));
    out += " RG ";
  }
  write_stroke_style(stroke);
  write_path(path);
  top().ops += "S Q\n";
}

void Surface::draw_path(const Path& path) {
  if (path.empty()) return;
  // The fill comes first so that the stroke lies whole on top of it. Whichever is unset is
  // skipped.
  if (m_fill) paint_fill(path, *m_fill);
  if (m_stroke) paint_stroke(path, *m_stroke);
}

void Surface::draw_image(const ImageRef& image, const geom::Rect& r) {
  Stream& s = top();
  s.x_objects.emplace(fmt::format("Im{}", image.object), image.object);
  s.ops += "q ";
  // PDF draws an image in the unit square with its top row at y = 1, so the height is negated to
  // keep it upright in flipped space. A rectangle at (10, 20) of 30 × 40 gives 30 0 0 -40 10 60:
  // the top lands at y = 20, the bottom at 60.
  append_matrix(s.ops, {r.w, 0, 0, -r.h, r.x, double(r.y) + r.h});
  s.ops += fmt::format(" cm /Im{} Do Q\n", image.object);
}

void Surface::push_group(float opacity) {
  Stream s;
  // The base is taken before the new stream goes on top, while ctm() still describes the place
  // where the group will be drawn.
  s.base = ctm();
  s.group_opacity = clamp_opacity(opacity);
  m_streams.push_back(std::move(s));
}

// The group is drawn as one object, so its opacity applies to the finished result and overlapping
// parts inside do not show through each other. The page's own stream is never closed here.
void Surface::pop_group() {
  if (m_streams.size() <= 1) return;
  while (top().stack.size() > 1) pop();
  // With its pushes closed, the group's ctm() is just its base, so this box is the page in the
  // form's own space.
  const std::string bbox = user_bbox();
  Stream group = std::move(m_streams.back());
  m_streams.pop_back();
  const uint32_t form = m_objects.add_stream(
      fmt::format("/Type /XObject /Subtype /Form /BBox {} /Group << /S /Transparency >> /Resources << {}>>", bbox,
                  resources_of(group)),
      group.ops, Compression::Flate);
  // The group is already off the stack, so the state is listed in the stream beneath, where the
  // form is drawn.
  const std::string gs = group.group_opacity < 1 ? ext_g_state(group.group_opacity, group.group_opacity, {}) : "";
  Stream& s = top();
  s.x_objects.emplace(fmt::format("Fm{}", form), form);
  s.ops += "q ";
  if (!gs.empty()) s.ops += fmt::format("/{} gs ", gs);
  s.ops += fmt::format("/Fm{} Do Q\n", form);
}

// Shows one run starting at baseline point (x, y). use_run fills m_widths and m_variants, which
// are read per glyph below, and tells whether the text can be read back from the codes; if not,
// the text is attached as a replacement.
void Surface::draw_glyphs(float x, float y, std::span<const PdfGlyph> glyphs, FontRef font, std::string_view text,
                          float size) {
  using namespace std::string_view_literals;
  // Written as !(size > 0) so that NaN is refused too; the size is a divisor further down.
  if (m_fonts == nullptr || glyphs.empty() || !(size > 0) || !std::isfinite(size)) return;
  if (!m_fill && !m_stroke) return;
  const bool faithful = m_fonts->use_run(m_objects, font, glyphs, text, m_widths, m_variants);
  // The text a run not read back faithfully carries whole: what its
  // glyphs' ranges (clamped into the text) cover.
  uint32_t lo = UINT32_MAX, hi = 0;
  if (!faithful) {
    const auto length = static_cast<uint32_t>(text.size());
    for (const PdfGlyph& g : glyphs) {
      const uint32_t a = std::min(g.start, length);
      lo = std::min(lo, a);
      // An end before its start counts as the start, and one past the text as its length: in 5
      // bytes of text, a glyph for 2 to 9 covers 2 to 5.
      hi = std::max(hi, std::clamp(g.end, a, length));
    }
  }
  Stream& s = top();
  // Runs mostly follow runs of the same font: its resource name is made
  // and listed once for as long as that lasts.
  if (m_font_name.first != font.id) {
    const uint32_t object = m_fonts->object(font);
    m_font_name = {font.id, "F"};
    append_uint(m_font_name.second, object);
  }
  // The font name is remembered across streams, but each stream has its own resources, so the
  // first run in a new group lists the font again.
  if (s.fonts_listed != font.id) {
    s.fonts.try_emplace(m_font_name.second, m_fonts->object(font));
    s.fonts_listed = font.id;
  }
  const std::string& res = m_font_name.second;
  const float fill_alpha = m_fill ? clamp_opacity(m_fill->opacity) : 1.0f;
  const float stroke_alpha = m_stroke ? clamp_opacity(m_stroke->opacity) : 1.0f;
  const std::string gs = fill_alpha < 1 || stroke_alpha < 1 ? ext_g_state(fill_alpha, stroke_alpha, std::nullopt) : "";
  std::string& out = s.ops;
  out += "q "sv;
  if (!gs.empty()) out += fmt::format("/{} gs ", gs);
  // Glyphs take plain colours only; a gradient is shown as black.
  const auto solid = [](const Paint& p) {
    const auto* c = std::get_if<doc::Rgb>(&p.value);
    return c ? *c : doc::Rgb{0, 0, 0};
  };
  // Text rendering modes: 0 fills, 1 strokes and 2 does both.
  int mode = 0;
  if (m_fill) {
    // Text is mostly of one colour: its numbers are written once.
    const doc::Rgb color = solid(m_fill->paint);
    if (!m_fill_text || m_fill_text->first != color) {
      std::string text;
      append_color(text, color);
      m_fill_text = {color, std::move(text)};
    }
    out += m_fill_text->second;
    out += " rg "sv;
  }
  if (m_stroke) {
    append_color(out, solid(m_stroke->paint));
    out += " RG "sv;
    Stroke st = *m_stroke;
    st.dash.reset();
    write_stroke_style(st);
    mode = m_fill ? 2 : 1;
  } else if (!m_fill) {
    mode = 3;
  }
  out += "BT /"sv;
  out += res;
  // The font is selected at size 1 and the real size goes into the text matrix.
  out += " 1 Tf "sv;
  append_uint(out, static_cast<uint64_t>(mode));
  out += " Tr\n"sv;
  // The replacement text is marked inside the text object, where the font
  // and text matrix are still those of the glyphs: readers give it their
  // place and size on the line.
  const bool actual = !faithful && lo < hi;
  if (actual) out += fmt::format("/Span << /ActualText {} >> BDC\n", text_string(text.substr(lo, hi - lo)));
  // Glyph positions are kept in page units; a glyph that does not sit
  // where the reader's own advance puts it is moved with a TJ adjustment,
  // or with a new text matrix when it leaves the baseline.
  double pen = x;
  double cur_x = 0, cur_y = 0;
  bool open = false, placed = false;
  // Glyph codes gather here and go to the stream together, before any
  // number written between them.
  char codes[GLYPH_CODES_GATHERED * 6];
  size_t gathered = 0;
  const auto flush = [&] {
    out.append(codes, gathered);
    gathered = 0;
  };
  const double* const widths = m_widths.data();
  // The variant of the font that shows the glyphs being written (see
  // FontSet): a change ends the glyph array and selects the other variant;
  // the text position goes on from where the array left it.
  uint8_t variant = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const PdfGlyph& g = glyphs[i];
    const double gx = pen + double(size) * g.x_offset;
    // Offsets and advances are fractions of the font size. A positive y offset raises the glyph,
    // hence the minus with y growing downwards.
    const double gy = double(y) - double(size) * g.y_offset;
    const double w = widths[i];
    if (faithful && m_variants[i] != variant) {
      variant = m_variants[i];
      flush();
      if (open) out += "] TJ\n"sv;
      open = false;
      const uint32_t object = m_fonts->object(font, variant);
      std::string name = "F";
      append_uint(name, object);
      s.fonts.try_emplace(name, object);
      out += '/';
      out += name;
      out += " 1 Tf\n"sv;
    }
    if (!placed || std::abs(gy - cur_y) > 1e-4) {
      flush();
      if (open) out += "] TJ\n"sv;
      append_number(out, size);
      out += " 0 0 "sv;
      // The negative vertical scale cancels the page's flip, without which glyphs would stand
      // upside down.
      append_number(out, -size);
      out += ' ';
      append_number(out, gx);
      out += ' ';
      append_number(out, gy);
      out += " Tm ["sv;
      open = placed = true;
    } else {
      if (!open) out += '[';
      open = true;
      // TJ numbers are thousandths of the font size and move backwards. At size 12, a glyph wanted
      // 0.6 to the right of the reader's position needs −50.
      const double adjust = (cur_x - gx) / size * 1000.0;
      if (std::abs(adjust) > 0.001) {
        flush();
        append_number(out, adjust);
        out += ' ';
      }
    }
    const uint32_t id = g.id & 0xffff;
    // A full buffer goes out first, so a run of any length fits: 65 glyphs on one line without
    // adjustments are written as 64 codes and then one.
    if (gathered == sizeof codes) flush();
    char* code = codes + gathered;
    code[0] = '<';
    std::memcpy(code + 1, &HEX_PAIRS[2 * (id >> 8)], 2);
    std::memcpy(code + 3, &HEX_PAIRS[2 * (id & 0xff)], 2);
    code[5] = '>';
    gathered += 6;
    // cur_x follows the font's own width, as the reader will, while pen follows the advance asked
    // for. Any difference between them, such as kerning, becomes the next glyph's adjustment.
    cur_x = gx + size * w / 1000.0;
    cur_y = gy;
    pen += double(size) * g.x_advance;
  }
  flush();
  // The array, the marked text and the text object are closed in the reverse of the order they
  // were opened.
  if (open) out += "] TJ\n"sv;
  if (actual) out += "EMC\n"sv;
  out += "ET Q\n"sv;
}

McRef Surface::begin_tagged(std::string_view tag) {
  using namespace std::string_view_literals;
  // One counter serves the page and its groups, so an identifier is not repeated on this surface.
  const uint32_t mcid = m_next_mcid++;
  std::string& out = top().ops;
  append_name(out, tag);
  out += " << /MCID "sv;
  append_uint(out, mcid);
  out += " >> BDC\n"sv;
  return {m_page, mcid};
}

void Surface::begin_artifact(Artifact kind) {
  top().ops += kind == Artifact::Watermark ? "/Artifact << /Type /Pagination /Subtype /Watermark >> BDC\n"
                                           : "/Artifact BMC\n";
}

// Closes a tagged part or an artifact alike. Nothing here tracks them, so callers must pair the
// calls, with any group opened in between closed first, or the EMC lands in another stream.
void Surface::end_marked() { top().ops += std::string_view("EMC\n"); }

std::string Surface::resources_of(const Stream& s) {
  return names_dict("ExtGState", s.ext_g_states) + names_dict("Shading", s.shadings) +
         names_dict("Pattern", s.patterns) + names_dict("XObject", s.x_objects) + names_dict("Font", s.fonts);
}

// Covers the page's stream only, as each group's names went into its form. Groups still open are
// not included, so they must be popped first.
std::string Surface::resources() const { return resources_of(m_streams.front()); }

std::string Surface::content(bool body_only) const {
  const std::string& ops = m_streams.front().ops;
  if (!body_only) return ops;
  // Drops the opening flip, the first line of the stream. What is left expects a space with y
  // growing downwards to be in effect already.
  return ops.substr(ops.find('\n') + 1);
}

}  // namespace brivel::pdf
