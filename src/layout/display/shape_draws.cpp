#include "layout/display/shape_draws.h"

#include "doc/graphics/connector.h"
#include "doc/object/preset_outline.h"
#include "fonts/face.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "layout/para/bidi.h"
#include "unicode/bidi.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::display {

namespace {

/// Ink and freeform strokes are never wider than this.
constexpr float MAX_FREEFORM_WIDTH = 200;
constexpr float MIN_POLYLINE_WIDTH = 0.25f;
/// A box this narrow (and taller) is vertical for the ends of elbow and
/// curved connectors.
constexpr float AXIS_TOLERANCE = 0.01f;
constexpr float MIN_TEXT_SIZE = 1;
constexpr float MAX_TEXT_SIZE = 400;

bool finite(float v) { return std::isfinite(v); }

/// One arrowhead: tip, base centre B = tip ± L·d, half-width P.
draw::Path arrowhead(geom::Point tip, geom::Point dir, bool at_start, float length, Rgb color) {
  float dx = dir.x;
  float dy = dir.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!finite(len) || len == 0) {
    dx = 1;
    dy = 0;
  } else {
    dx /= len;
    dy /= len;
  }
  const float sign = at_start ? 1.0f : -1.0f;
  const float bx = tip.x + sign * length * dx;
  const float by = tip.y + sign * length * dy;
  const float half = 0.45f * length;
  // Start: P = half·(d.y, −d.x); end: P = half·(−d.y, d.x).
  const float px = sign * half * dy;
  const float py = -sign * half * dx;
  draw::Path path;
  path.segs = {Seg::move(tip.x, tip.y), Seg::line(bx + px, by + py), Seg::line(bx - px, by - py), Seg::close()};
  path.fill = color;
  path.line = std::nullopt;
  path.width = 0;
  return path;
}

void line_kinds(const geom::Rect& r, doc::ShapeKind kind, std::optional<Rgb> line, float width,
                const doc::ShapeEffects& effects, std::optional<Arrows> arrows, DrawList& out,
                std::optional<draw::ShapePaint> paint) {
  if (auto segs = doc::connector::connector_segs(kind, r.w, r.h)) {
    draw::Path path;
    for (const doc::PathSeg& s : *segs) {
      Seg seg = Seg::of(s);
      for (size_t i = 0; i + 1 < 6; i += 2) {
        seg.v[i] += r.x;
        seg.v[i + 1] += r.y;
      }
      if (seg.kind != SEG_CUBIC) seg.v[2] = seg.v[3] = seg.v[4] = seg.v[5] = 0;
      path.segs.push_back(seg);
    }
    path.line = line;
    path.width = width;
    path.paint = std::move(paint);
    out.emplace_back(std::move(path));
  } else if (r.w <= 0 || r.h <= 0 || paint) {
    // A level or upright line has an empty box, which the painters' shape
    // outlines refuse: it is drawn as the path of its diagonal.
    draw::Path path;
    path.segs = {Seg::move(r.x, r.y), Seg::line(r.x + r.w, r.y + r.h)};
    path.line = line;
    path.width = width;
    path.paint = std::move(paint);
    out.emplace_back(std::move(path));
  } else {
    out.emplace_back(draw::Shape{effects, std::nullopt, line, r, width, kind});
  }
  if (!line || !arrows) return;
  // Every line kind runs along the diagonal the painters stroke: from the
  // box's top-left to its bottom-right corner (flips come from the spin).
  const geom::Point start{r.x, r.y};
  const geom::Point end{r.x + r.w, r.y + r.h};
  geom::Point dir{r.w, r.h};
  if (kind == doc::ShapeKind::ElbowConnector || kind == doc::ShapeKind::CurvedConnector) {
    const bool vertical = std::fabs(r.h) >= AXIS_TOLERANCE && std::fabs(r.w) <= AXIS_TOLERANCE;
    dir = vertical ? geom::Point{0, 1} : geom::Point{1, 0};
  }
  const float length = arrow_length(width);
  if (arrows->start) out.emplace_back(arrowhead(start, dir, true, length, *line));
  if (arrows->end) out.emplace_back(arrowhead(end, dir, false, length, *line));
}

void freeform_draws(const geom::Rect& r, std::optional<Rgb> fill, std::optional<Rgb> line, float width,
                    const doc::Freeform& ff, bool hide_ink, DrawList& out) {
  if (hide_ink && ff.ink) return;
  const float w = finite(width) ? std::clamp(width, 0.0f, MAX_FREEFORM_WIDTH) : 0.75f;
  for (const auto& [points, closed] : ff.placed(r.x, r.y, r.w, r.h)) {
    if (!ff.ink && (closed || fill)) {
      draw::Path path;
      for (size_t i = 0; i < points.size(); ++i)
        path.segs.push_back(i == 0 ? Seg::move(points[i][0], points[i][1]) : Seg::line(points[i][0], points[i][1]));
      if (closed) path.segs.push_back(Seg::close());
      path.fill = closed ? fill : std::nullopt;
      path.line = line;
      path.width = w;
      out.emplace_back(std::move(path));
    } else if (line) {
      draw::Polyline poly;
      for (const auto& p : points) poly.points.push_back({p[0], p[1]});
      if (closed && !points.empty()) poly.points.push_back({points[0][0], points[0][1]});
      poly.width = std::max(w, MIN_POLYLINE_WIDTH);
      poly.alpha = ff.alpha;
      poly.color = *line;
      out.emplace_back(std::move(poly));
    }
  }
}

struct Scale {
  geom::Rect box;
  float sx = 1;
  float sy = 1;
  float avg() const { return (sx + sy) / 2; }
  geom::Point map(float px, float py) const { return {box.x + px * sx, box.y + py * sy}; }
  geom::Rect map(const doc::ItemRect& r) const {
    const geom::Point p = map(r[0], r[1]);
    geom::Rect out{p.x, p.y, std::max(r[2] * sx, 0.0f), std::max(r[3] * sy, 0.0f)};
    if (!finite(out.x) || !finite(out.y) || !finite(out.w) || !finite(out.h)) return {};
    return out;
  }
};

float axis_scale(float box, float size) {
  if (!std::isnormal(size) || size < 0 || !finite(box)) return 1;
  return std::max(box / size, 0.0f);
}

std::vector<Seg> graphic_segs(const std::vector<doc::PathSeg>& segs, const Scale& s) {
  std::vector<Seg> out;
  bool current = false;
  const auto ok = [](geom::Point p) { return finite(p.x) && finite(p.y); };
  for (const doc::PathSeg& seg : segs) {
    const Seg in = Seg::of(seg);
    switch (in.kind) {
      case SEG_MOVE: {
        const geom::Point p = s.map(in.v[0], in.v[1]);
        current = ok(p);
        if (current) out.push_back(Seg::move(p.x, p.y));
        break;
      }
      case SEG_LINE: {
        const geom::Point p = s.map(in.v[0], in.v[1]);
        if (current && ok(p)) out.push_back(Seg::line(p.x, p.y));
        break;
      }
      case SEG_CUBIC: {
        const geom::Point a = s.map(in.v[0], in.v[1]);
        const geom::Point b = s.map(in.v[2], in.v[3]);
        const geom::Point c = s.map(in.v[4], in.v[5]);
        if (current && ok(a) && ok(b) && ok(c)) out.push_back(Seg::cubic(a.x, a.y, b.x, b.y, c.x, c.y));
        break;
      }
      default:
        if (current) out.push_back(Seg::close());
        else current = false;
        break;
    }
  }
  return out;
}

// Marks and format characters stay in the face of the character before
// them.
bool follows_previous(char32_t c) {
  const unicode::BidiClass k = unicode::bidi_class(c);
  return k == unicode::BidiClass::NSM || k == unicode::BidiClass::BN;
}

// White space and controls never send the search for a fallback face.
bool never_falls_back(char32_t c) {
  return c <= 0x20 || c == 0xA0 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x3000;
}

// A piece of a graphic text in one face and one direction, shaped.
struct TextPiece {
  size_t start = 0;
  size_t end = 0;
  const fonts::FontFace* face = nullptr;
  uint8_t level = 0;
  std::vector<fonts::ShapedGlyph> glyphs;  // in visual order
  float width = 0;
};

// The paragraph level of a text that states none: that of its first
// strong character.
uint8_t first_strong_level(std::string_view text) {
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const unicode::BidiClass k = unicode::bidi_class(cp);
    if (k == unicode::BidiClass::L) return 0;
    if (k == unicode::BidiClass::R || k == unicode::BidiClass::AL) return 1;
  }
  return 0;
}

// The pieces of a graphic text as paragraph text gets them: each character
// in the run's face, or a fallback face when that lacks it, in embedding
// levels found by the bidirectional algorithm; the pieces in visual order.
std::vector<TextPiece> text_pieces(const fonts::FontFace& base, std::string_view text, bool bold, float scale) {
  bool any_rtl = false;
  for (auto [cp, off, len] : unicode::Utf8Chars(text))
    if (fonts::is_rtl(cp)) {
      any_rtl = true;
      break;
    }
  std::vector<uint8_t> levels;
  if (any_rtl) levels = unicode::bidi_levels_of_bytes(text, first_strong_level(text));
  fonts::FontDb& db = fonts::FontDb::global();
  std::vector<TextPiece> pieces;
  const fonts::FontFace* fallback = nullptr;  // the last fallback face, tried first
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const uint8_t level = off < levels.size() ? levels[off] : 0;
    const fonts::FontFace* face = &base;
    if (!pieces.empty() && (follows_previous(cp) || (never_falls_back(cp) && pieces.back().face->covers(cp)))) {
      // A space between two words of a fallback face stays in their run.
      face = pieces.back().face;
    } else if (!base.covers(cp) && !never_falls_back(cp) && !follows_previous(cp)) {
      if (fallback && fallback->covers(cp)) {
        face = fallback;
      } else if (const auto found = db.fallback_styled(cp, base.id, bold, false)) {
        fallback = found->get();
        face = fallback;
      }
      // Else the run's face shows its missing glyph.
    }
    if (!pieces.empty() && pieces.back().face == face && pieces.back().level == level) {
      pieces.back().end = off + len;
      continue;
    }
    pieces.push_back({off, off + len, face, level, {}, 0});
  }
  for (TextPiece& p : pieces) {
    p.glyphs = fonts::shape_dir(*p.face, text.substr(p.start, p.end - p.start), {}, fonts::same_char, p.level % 2 != 0);
    const float k = scale / static_cast<float>(std::max(p.face->units_per_em, 1.0));
    for (const fonts::ShapedGlyph& g : p.glyphs) p.width += static_cast<float>(g.x_advance) * k;
  }
  if (any_rtl) {
    std::vector<uint8_t> piece_levels;
    piece_levels.reserve(pieces.size());
    for (const TextPiece& p : pieces) piece_levels.push_back(p.level);
    std::vector<TextPiece> visual;
    visual.reserve(pieces.size());
    for (uint64_t i : para::visual_order(piece_levels)) visual.push_back(std::move(pieces[i]));
    pieces = std::move(visual);
  }
  return pieces;
}

// A chart's or diagram's text: one run per piece of one face and direction,
// each glyph with the bytes it shows, so that exported text reads in
// logical order.
void graphic_text(std::string_view default_font, const doc::GraphicItem::Text& t, const Scale& s, float alpha,
                  DrawList& out) {
  const float scaled = t.size * s.avg();
  if (!finite(t.rect[0]) || !finite(t.rect[1]) || !finite(t.rect[2]) || !finite(t.rect[3]) || !finite(scaled))
    return;
  const float size = std::clamp(scaled, MIN_TEXT_SIZE, MAX_TEXT_SIZE);
  const fonts::word::Resolved resolved = fonts::word::resolve(t.font ? *t.font : default_font, t.bold, false);
  const fonts::FontFace& face = *resolved.face;
  const std::vector<TextPiece> pieces = text_pieces(face, t.text, t.bold, size);
  if (pieces.empty()) return;
  const geom::Rect r = s.map(t.rect);
  float total = 0;
  for (const TextPiece& p : pieces) total += p.width;
  float x = r.x;
  if (t.align == doc::TextAlign::Center) x = r.x + (r.w - total) / 2;
  else if (t.align == doc::TextAlign::Right) x = r.x + r.w - total;
  const auto [ascent, descent] = fonts::word::line_metrics(face);
  const float baseline =
      r.y + r.h / 2 + static_cast<float>(ascent - descent) * (size / static_cast<float>(std::max(face.units_per_em, 1.0))) / 2;
  for (const TextPiece& p : pieces) {
    const float scale = size / static_cast<float>(std::max(p.face->units_per_em, 1.0));
    const std::string_view piece_text = std::string_view(t.text).substr(p.start, p.end - p.start);
    // The bytes of each glyph's cluster: from its first character to the
    // next cluster's start in the text.
    std::vector<uint64_t> starts;
    starts.reserve(p.glyphs.size() + 1);
    for (const fonts::ShapedGlyph& g : p.glyphs) starts.push_back(std::min<uint64_t>(g.cluster, piece_text.size()));
    starts.push_back(piece_text.size());
    std::sort(starts.begin(), starts.end());
    draw::Glyphs run;
    run.glyphs.reserve(p.glyphs.size());
    run.clusters.reserve(p.glyphs.size());
    for (const fonts::ShapedGlyph& g : p.glyphs) {
      run.glyphs.push_back({g.glyph, x + static_cast<float>(g.x_offset) * scale,
                            baseline - static_cast<float>(g.y_offset) * scale});
      x += static_cast<float>(g.x_advance) * scale;
      const uint64_t from = std::min<uint64_t>(g.cluster, piece_text.size());
      const uint64_t to = *std::upper_bound(starts.begin(), starts.end(), from);
      run.clusters.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(std::max(to, from))});
    }
    if (run.glyphs.empty()) continue;
    // A right-to-left piece lists its glyphs in reading order, from the
    // right, as paragraph lines do: text extraction then reads the words
    // as written.
    if (p.level % 2 != 0) {
      std::reverse(run.glyphs.begin(), run.glyphs.end());
      std::reverse(run.clusters.begin(), run.clusters.end());
    }
    run.text = std::string(piece_text);
    run.face = p.face;
    run.size = size;
    run.alpha = alpha;
    run.fake_bold = p.face == &face ? resolved.synthetic_bold : t.bold && p.face->weight < 600;
    run.color = t.color;
    out.emplace_back(std::move(run));
  }
}

}  // namespace

float arrow_length(float width) {
  if (!finite(width)) return 7;
  return std::max(7.0f, 3.5f * std::clamp(width, 0.25f, 200.0f));
}

void shape_draws(const geom::Rect& rect, doc::ShapeKind kind, std::optional<Rgb> fill, std::optional<Rgb> line,
                 float width, const doc::ShapeEffects& effects, const doc::Freeform* freeform,
                 std::optional<Arrows> arrows, bool hide_ink, DrawList& out, const doc::ShapeLook* look) {
  using K = doc::ShapeKind;
  std::optional<draw::ShapePaint> paint;
  if (look) {
    draw::ShapePaint p;
    if (look->paint && look->paint->kind == doc::LookFill::Kind::Solid) p.fill_alpha = look->paint->alpha;
    else if (look->paint) p.fill = look->paint;
    p.dash = look->dash_pattern();
    if (p != draw::ShapePaint{}) paint = std::move(p);
    // A named preset is drawn as itself: by its outline, by the kind that
    // draws it exactly, or, for one the painters cannot draw, by the box's
    // outline (said once by the painter).
    const bool lineish = kind == K::Line || kind == K::StraightConnector || kind == K::ElbowConnector ||
                         kind == K::CurvedConnector || kind == K::Freeform;
    if (!look->preset.empty() && !lineish) {
      const auto adj = [look](std::string_view name, double fallback) { return look->adj_value(name, fallback); };
      const bool plain_round = look->preset == "roundRect" && look->adj.empty() && kind == K::RoundedRectangle;
      std::optional<doc::preset::Outline> shape_outline;
      if (!plain_round) shape_outline = doc::preset::outline(look->preset, rect.w, rect.h, adj);
      // A plain rounded rectangle is its own kind, which the painters draw
      // round.
      const auto exact = plain_round ? std::optional(K::RoundedRectangle) : doc::preset::drawn_kind(look->preset);
      if (shape_outline || !exact) {
        draw::Path path;
        if (!shape_outline) {
          shape_outline = doc::preset::Outline{{{0, 0}, {rect.w, 0}, {rect.w, rect.h}, {0, rect.h}}, true};
          path.stand_in = look->preset;
        }
        for (size_t i = 0; i < shape_outline->points.size(); ++i) {
          const geom::Point q{rect.x + shape_outline->points[i].x, rect.y + shape_outline->points[i].y};
          path.segs.push_back(i == 0 ? Seg::move(q.x, q.y) : Seg::line(q.x, q.y));
        }
        if (shape_outline->closed) path.segs.push_back(Seg::close());
        path.fill = fill;
        path.line = line;
        path.width = width;
        path.paint = std::move(paint);
        path.effects = effects;
        out.emplace_back(std::move(path));
        return;
      }
      if (*exact != K::Line && *exact != K::StraightConnector && *exact != K::ElbowConnector &&
          *exact != K::CurvedConnector)
        kind = *exact;
    }
  }
  if (kind == K::Line || kind == K::StraightConnector || kind == K::ElbowConnector || kind == K::CurvedConnector) {
    line_kinds(rect, kind, line, width, effects, arrows, out, std::move(paint));
    return;
  }
  if (kind == K::Freeform && freeform) {
    freeform_draws(rect, fill, line, width, *freeform, hide_ink, out);
    return;
  }
  out.emplace_back(draw::Shape{effects, fill, line, rect, width, kind, std::move(paint)});
}

DrawList graphic_draws(std::string_view default_font, const doc::Graphic& graphic, const geom::Rect& box,
                       float alpha) {
  Scale s;
  s.box = box;
  s.sx = axis_scale(box.w, graphic.w);
  s.sy = axis_scale(box.h, graphic.h);
  DrawList out;
  for (const doc::GraphicItem& item : graphic.items) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, doc::GraphicItem::Shape>) {
            out.emplace_back(draw::Shape{{}, v.fill, v.stroke, s.map(v.rect), v.stroke_width * s.avg(), v.kind});
          } else if constexpr (std::is_same_v<T, doc::GraphicItem::Path>) {
            out.emplace_back(draw::Path{graphic_segs(v.segs, s), v.fill, v.stroke, v.stroke_width * s.avg()});
          } else if constexpr (std::is_same_v<T, doc::GraphicItem::Text>) {
            graphic_text(default_font, v, s, alpha, out);
          } else {
            out.emplace_back(draw::Picture{v.media, s.map(v.rect), {}, alpha});
          }
        },
        item.value);
  }
  return out;
}

}  // namespace brivel::layout::display
