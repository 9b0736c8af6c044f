#include "layout/display/draw.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivel::layout::display {

uint64_t missing_glyphs(const DrawList& list) {
  uint64_t count = 0;
  for (const Draw& item : list) {
    if (const auto* run = item.as<draw::Glyphs>())
      for (const GlyphAt& g : run->glyphs) count += g.id == 0 ? 1 : 0;
    // A run has no nested list and a group has no glyphs of its own, so no glyph is counted twice.
    if (const DrawList* inner = item.items()) count += missing_glyphs(*inner);
  }
  return count;
}

std::string missing_glyphs_warning(uint64_t count) {
  // Zero gets the plural wording too; whether to warn at all is the caller's decision.
  return count == 1 ? std::string("1 character has no installed font that covers it: drawn as a missing-glyph box")
                    : std::to_string(count) +
                          " characters have no installed font that covers them: drawn as missing-glyph boxes";
}

std::pair<geom::Point, geom::Point> gradient_line(const geom::Rect& box, float angle) {
  // A NaN or infinite angle is taken as 0, a gradient from left to right.
  const double a = (std::isfinite(angle) ? angle : 0.0f) * 0.017453292519943295;
  const double dx = std::cos(a), dy = std::sin(a);
  // Half the box's extent along the gradient direction, so that the corners fall within the two
  // ends. For a box of 100 by 50 at the origin and 90 degrees, half is 25 and the line runs from
  // (50,0) to (50,50).
  const double half = (std::abs(box.w * dx) + std::abs(box.h * dy)) / 2;
  const double cx = box.x + box.w / 2.0, cy = box.y + box.h / 2.0;
  return {geom::Point{float(cx - dx * half), float(cy - dy * half)},
          geom::Point{float(cx + dx * half), float(cy + dy * half)}};
}

Rgb pattern_mix(const doc::LookFill& p) {
  double ink = 0.5;
  const std::string_view n = p.pattern;
  if (n.starts_with("pct")) {
    int v = 0;
    // Reads the leading digits and ignores any text after them. Without a number, or with one
    // outside 0..100, ink stays at one half.
    const auto r = std::from_chars(n.data() + 3, n.data() + n.size(), v);
    if (r.ec == std::errc() && v >= 0 && v <= 100) ink = v / 100.0;
  } else if (n.starts_with("dk")) {
    ink = 0.75;
  } else if (n.starts_with("lt")) {
    ink = 0.25;
  }
  const auto mix = [ink](uint8_t f, uint8_t b) {
    // With "pct25", a foreground of 0 and a background of 200 give 0 * 0.25 + 200 * 0.75 = 150.
    return static_cast<uint8_t>(std::lround(std::clamp(f * ink + b * (1 - ink), 0.0, 255.0)));
  };
  return Rgb{mix(p.fg.r, p.bg.r), mix(p.fg.g, p.bg.g), mix(p.fg.b, p.bg.b)};
}

geom::Rect seg_bounds(std::span<const Seg> segs) {
  // Inverted limits, so the first finite point sets all four and an untouched box can be told
  // apart at the end.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Seg& s : segs) {
    // An unknown kind counts one point, as a move does.
    const size_t n = s.kind == SEG_CUBIC ? 3 : s.kind == SEG_CLOSE ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
      const float x = s.v[2 * i], y = s.v[2 * i + 1];
      // One bad coordinate drops the whole point, which keeps NaN and infinity out of the box.
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  // True only when no finite point was seen. A single point passes and gives a box of zero size at
  // its place.
  if (x1 < x0 || y1 < y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void stand_ins(const DrawList& list, std::vector<std::string>& names) {
  for (const Draw& item : list) {
    // Names already in the vector are respected, so several lists can be collected into one vector
    // without repeats. The search is linear, which suits a short list of names.
    if (const auto* path = item.as<draw::Path>(); path && !path->stand_in.empty())
      if (std::find(names.begin(), names.end(), path->stand_in) == names.end()) names.push_back(path->stand_in);
    if (const DrawList* inner = item.items()) stand_ins(*inner, names);
  }
}

std::string stand_in_warning(const std::vector<std::string>& names) {
  std::string out = "shapes drawn as their box's outline, their outline not known:";
  for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? " " : ", ") + names[i];
  return out;
}

Seg Seg::of(const doc::PathSeg& seg) {
  return std::visit(
      [](const auto& s) -> Seg {
        using T = std::decay_t<decltype(s)>;
        // The last branch takes whatever is not a move, line or cubic, so a new alternative in
        // doc::PathSeg would compile and turn into a close.
        if constexpr (std::is_same_v<T, doc::seg::Move>) return Seg::move(s.x, s.y);
        else if constexpr (std::is_same_v<T, doc::seg::Line>) return Seg::line(s.x, s.y);
        else if constexpr (std::is_same_v<T, doc::seg::Cubic>) return Seg::cubic(s.x1, s.y1, s.x2, s.y2, s.x, s.y);
        else return Seg::close();
      },
      seg.value);
}

// Group kinds hold vectors of Draw itself, so these members are defined outside the class, where
// Draw is a complete type. A default Draw holds an empty Glyphs, the first alternative of the
// variant.
Draw::Draw() = default;
Draw::Draw(const Draw&) = default;
Draw::Draw(Draw&&) noexcept = default;
Draw& Draw::operator=(const Draw&) = default;
Draw& Draw::operator=(Draw&&) noexcept = default;
Draw::~Draw() = default;
// Compares nested lists in depth, but a run's face by its address. An item with a NaN coordinate
// is not equal even to itself.
bool operator==(const Draw& a, const Draw& b) { return a.value == b.value; }

// The pointer leads into this Draw, so it must not be kept after another kind is assigned to value
// or the Draw is destroyed.
const DrawList* Draw::items() const {
  if (const auto* f = as<Figure>()) return &f->items;
  if (const auto* t = as<Turned>()) return &t->items;
  if (const auto* s = as<Spun>()) return &s->items;
  if (const auto* c = as<Clip>()) return &c->items;
  return nullptr;
}

// Casting const away is allowed because this overload is called on a non-const object; it also
// leaves one list of group kinds to maintain.
DrawList* Draw::items() { return const_cast<DrawList*>(std::as_const(*this).items()); }

BezierPath seg_path(std::span<const Seg> segs) {
  using Kind = fonts::PathEl::Kind;
  BezierPath path;
  path.elements.reserve(segs.size());
  for (const Seg& s : segs) {
    fonts::PathEl el;
    // Takes an index into v, not a point number: a cubic's points start at 0, 2 and 4.
    const auto pt = [&](size_t i) { return fonts::PathPoint{double(s.v[i]), double(s.v[i + 1])}; };
    switch (s.kind) {
      case SEG_LINE: el.kind = Kind::LineTo; el.points[0] = pt(0); break;
      case SEG_CUBIC:
        el.kind = Kind::CurveTo;
        el.points = {pt(0), pt(2), pt(4)};
        break;
      case SEG_CLOSE: el.kind = Kind::Close; break;
      // Unknown kinds become moves, in agreement with seg_bounds and the dump.
      default: el.kind = Kind::MoveTo; el.points[0] = pt(0); break;
    }
    path.elements.push_back(el);
  }
  return path;
}

// The point is relative to the pivot. With the pivot at (100,50), the point (10,0) lands at
// (100,60) for turn 1, which is downwards as y grows down, and at (100,40) for turn 2. Other turn
// values only shift it.
geom::Point turned_point(const draw::Turned& turned, geom::Point p) {
  const geom::Point c = turned.pivot;
  switch (turned.turn) {
    case 1: return {c.x - p.y, c.y + p.x};
    case 2: return {c.x + p.y, c.y - p.x};
    default: return {c.x + p.x, c.y + p.y};
  }
}

geom::Point spun_point(const draw::Spun& spun, geom::Point p) {
  // Built anew for each point. Here p lies in the same space as the centre, unlike the
  // pivot-relative point of turned_point.
  const geom::Spin spin = geom::Spin::make(spun.angle, spun.flip_h, spun.flip_v);
  return spin.apply(spun.centre.x, spun.centre.y, p.x, p.y);
}

namespace {

void num(std::string& out, float v) {
  // Handled apart so that a NaN's sign bit cannot show up in the text.
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  // Negative zero compares equal to 0, so the assignment drops its sign.
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars adds no terminating NUL; r.ptr marks the end of the text.
  out.append(buf, r.ptr);
}

void rgb(std::string& out, const Rgb& c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  // High half of the byte first, so (255,128,0) prints as FF8000.
  for (uint8_t b : {c.r, c.g, c.b}) {
    out += HEX[b >> 4];
    out += HEX[b & 15];
  }
}

void opt_rgb(std::string& out, const std::optional<Rgb>& c) {
  if (c) rgb(out, *c);
  else out += "none";
}

void rect(std::string& out, const geom::Rect& r) {
  out += '(';
  num(out, r.x);
  out += ',';
  num(out, r.y);
  out += ',';
  num(out, r.w);
  out += ',';
  num(out, r.h);
  out += ')';
}

void point(std::string& out, float x, float y) {
  out += '(';
  num(out, x);
  out += ',';
  num(out, y);
  out += ')';
}

void quoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // A raw line break would split the item over two lines of the dump.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
}

void alpha(std::string& out, float a) {
  // Full opacity is left out, so a missing alpha in the dump means 1.
  if (a == 1) return;
  out += " alpha=";
  num(out, a);
}

// Indexed by the value of LineStyle, so the order must follow that enum.
constexpr const char* STYLE_NAMES[] = {"solid", "dotted", "dashed", "double", "wavy", "triple"};

// Declared ahead because dump_one and dump_list call each other.
void dump_list(std::string& out, const DrawList& list, int depth);

void dump_one(std::string& out, const Draw& d, int depth) {
  out.append(size_t(depth) * 2, ' ');
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // There is no final else: a kind without a branch would compile and print as an indented
        // blank line.
        if constexpr (std::is_same_v<T, draw::Glyphs>) {
          out += "Glyphs ";
          quoted(out, v.text);
          out += " size=";
          num(out, v.size);
          out += " color=";
          rgb(out, v.color);
          alpha(out, v.alpha);
          if (v.fake_bold) out += " bold";
          if (v.fake_italic) out += " italic";
          if (v.link) {
            out += " link=";
            quoted(out, *v.link);
          }
          out += " [";
          for (size_t i = 0; i < v.glyphs.size(); ++i) {
            if (i) out += ' ';
            out += std::to_string(v.glyphs[i].id);
            out += '@';
            point(out, v.glyphs[i].x, v.glyphs[i].y);
            // A run may carry no clusters at all, so each index is checked. Glyph 36 at (10,20)
            // showing the first byte of the text prints as 36@(10,20):0-1.
            if (i < v.clusters.size()) {
              out += ':';
              out += std::to_string(v.clusters[i].first);
              out += '-';
              out += std::to_string(v.clusters[i].second);
            }
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, draw::FillRect>) {
          out += "FillRect ";
          rect(out, v.rect);
          out += ' ';
          rgb(out, v.color);
          alpha(out, v.alpha);
        } else if constexpr (std::is_same_v<T, draw::Line>) {
          out += "Line ";
          point(out, v.x1, v.y1);
          out += "-";
          point(out, v.x2, v.y2);
          out += " w=";
          num(out, v.width);
          out += ' ';
          rgb(out, v.color);
          out += ' ';
          // A style value outside the table prints as "solid" instead of reading past its end.
          out += STYLE_NAMES[uint8_t(v.style) < std::size(STYLE_NAMES) ? uint8_t(v.style) : 0];
          alpha(out, v.alpha);
        } else if constexpr (std::is_same_v<T, draw::Picture>) {
          out += "Picture ";
          quoted(out, v.name);
          out += ' ';
          rect(out, v.rect);
          if (v.crop != std::array<float, 4>{}) {
            out += " crop=";
            // Borrows the rectangle printer for its four numbers: here they are the fractions cut
            // from left, top, right and bottom, not a box.
            rect(out, geom::Rect{v.crop[0], v.crop[1], v.crop[2], v.crop[3]});
          }
          if (v.grayscale) out += " grey";
          alpha(out, v.alpha);
        } else if constexpr (std::is_same_v<T, draw::Shape>) {
          out += "Shape ";
          // The bound must not exceed the length of the name table; kinds beyond it print under
          // the first name.
          out += doc::SHAPE_KIND_NAMES[size_t(v.kind) < 14 ? size_t(v.kind) : 0];
          out += ' ';
          rect(out, v.rect);
          out += " fill=";
          opt_rgb(out, v.fill);
          out += " line=";
          opt_rgb(out, v.line);
          out += " w=";
          num(out, v.line_width);
          // Effects are only hinted at and the paint is not printed, so shapes with equal dumps
          // may still differ.
          if (v.effects.shadow) {
            out += " shadow@";
            num(out, v.effects.shadow->angle);
          }
          if (v.effects.glow) out += " glow";
          if (v.effects.soft_edge) out += " soft";
        } else if constexpr (std::is_same_v<T, draw::Polyline>) {
          out += "Polyline w=";
          num(out, v.width);
          out += ' ';
          rgb(out, v.color);
          alpha(out, v.alpha);
          for (const auto& p : v.points) {
            out += ' ';
            point(out, p.x, p.y);
          }
        } else if constexpr (std::is_same_v<T, draw::Path>) {
          out += "Path fill=";
          opt_rgb(out, v.fill);
          out += " line=";
          opt_rgb(out, v.line);
          out += " w=";
          num(out, v.width);
          for (const Seg& s : v.segs) {
            switch (s.kind) {
              case SEG_LINE: out += " L"; point(out, s.v[0], s.v[1]); break;
              case SEG_CUBIC:
                out += " C";
                point(out, s.v[0], s.v[1]);
                point(out, s.v[2], s.v[3]);
                point(out, s.v[4], s.v[5]);
                break;
              case SEG_CLOSE: out += " Z"; break;
              default:
                // An unknown kind prints as a move with its number, so kind 7 at (1,2) gives
                // M7(1,2) and stays distinct from a real move.
                out += s.kind == SEG_MOVE ? " M" : " M" + std::to_string(s.kind);
                point(out, s.v[0], s.v[1]);
                break;
            }
          }
        } else if constexpr (std::is_same_v<T, draw::Figure>) {
          out += "Figure ";
          out += doc::GRAPHIC_KIND_NAMES[size_t(v.kind) < 2 ? size_t(v.kind) : 0];
          out += ' ';
          quoted(out, v.alt);
        } else if constexpr (std::is_same_v<T, draw::MarkGlyph>) {
          char hex[16];
          const auto r = std::to_chars(hex, hex + sizeof hex, uint32_t(v.ch), 16);
          out += "MarkGlyph U+";
          // Pads to at least four digits: B6 becomes 00B6, while five digits stay as they are. The
          // ptrdiff_t minimum keeps the count from going below zero.
          out.append(4 - std::min<ptrdiff_t>(4, r.ptr - hex), '0');
          for (char* c = hex; c != r.ptr; ++c) out += char(std::toupper(static_cast<unsigned char>(*c)));
          out += ' ';
          point(out, v.x, v.y);
          out += " size=";
          num(out, v.size);
          if (v.color) {
            out += ' ';
            rgb(out, *v.color);
          }
        } else if constexpr (std::is_same_v<T, draw::Turned>) {
          out += "Turned ";
          // The turn is a uint8_t; appended directly it would be added as a character, not as a
          // number.
          out += std::to_string(v.turn);
          out += " pivot=";
          point(out, v.pivot.x, v.pivot.y);
        } else if constexpr (std::is_same_v<T, draw::Spun>) {
          out += "Spun ";
          num(out, v.angle);
          if (v.flip_h) out += " flipH";
          if (v.flip_v) out += " flipV";
          out += " centre=";
          point(out, v.centre.x, v.centre.y);
        } else if constexpr (std::is_same_v<T, draw::Clip>) {
          out += "Clip ";
          rect(out, v.rect);
        } else if constexpr (std::is_same_v<T, draw::ArtText>) {
          out += "ArtText elements=";
          // Only the number of elements is shown, so a change in the outline's points alone leaves
          // the dump as it was.
          out += std::to_string(v.outline.elements.size());
          out += ' ';
          rgb(out, v.color);
          alpha(out, v.alpha);
          if (!v.effects.is_empty()) out += " effects";
        } else if constexpr (std::is_same_v<T, draw::MarkText>) {
          out += "MarkText ";
          quoted(out, v.text);
          out += ' ';
          point(out, v.x, v.y);
          out += " size=";
          num(out, v.size);
        }
      },
      d.value);
  // Ends the group's own line before its children, which follow one level deeper.
  out += '\n';
  if (const DrawList* inner = d.items()) dump_list(out, *inner, depth + 1);
}

void dump_list(std::string& out, const DrawList& list, int depth) {
  for (const Draw& d : list) dump_one(out, d, depth);
}

}  // namespace

std::string dump(const DrawList& list) {
  // An empty list gives an empty string; otherwise the text ends with a line break.
  std::string out;
  dump_list(out, list, 0);
  return out;
}

}  // namespace brivel::layout::display
