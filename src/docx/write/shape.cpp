// The shape writer: a drawn shape as "wps:wsp" with explicit RGB colours
// (never a style reference or theme colour), and the DrawingML pieces the
// other drawing writers share.

#include "docx/write/shape.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/write/rels.h"
#include "docx/write/story.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <utility>
#include <array>
#include <cmath>
#include <string>

namespace brivel::docx::write {

namespace {

// Points to EMU of the value clamped to lo..hi; not a number writes 0.
std::string emu(double points, double lo, double hi) {
  // Tested first because std::clamp passes a NaN through and casting it to an integer is
  // undefined. An infinity needs no test: the clamp turns it into lo or hi.
  if (std::isnan(points)) return "0";
  // A point is 12700 EMU, so 1.5 points give 19050. The clamp comes before the multiplication,
  // which keeps the product well inside int64_t for the ranges used here.
  const double v = std::round(std::clamp(points, lo, hi) * 12700.0);
  return std::to_string(static_cast<int64_t>(v));
}

// For lengths that may be negative, such as offsets and path points. Widths and heights call emu
// with a lower bound of 0 instead.
std::string emu_len(double points) { return emu(points, -14400.0, 14400.0); }

// A freeform gets here only when the shape has no path data, since wsp otherwise writes custom
// geometry; it then becomes a plain rectangle. The return after the switch covers a value outside
// the enumeration.
std::string_view preset_of(doc::ShapeKind k) {
  using K = doc::ShapeKind;
  switch (k) {
    case K::Rectangle: return "rect";
    case K::RoundedRectangle: return "roundRect";
    case K::Ellipse: return "ellipse";
    case K::Triangle: return "triangle";
    case K::Diamond: return "diamond";
    case K::Line: return "line";
    case K::Arrow: return "rightArrow";
    case K::Star: return "star5";
    case K::Heart: return "heart";
    case K::TextBox: return "rect";
    case K::Freeform: return "rect";
    case K::StraightConnector: return "straightConnector1";
    case K::ElbowConnector: return "bentConnector3";
    case K::CurvedConnector: return "curvedConnector3";
  }
  return "rect";
}

// Decides in wsp between "wps:cNvCnPr" and "wps:cNvSpPr", and keeps a connector from getting the
// shape's fill colour. A plain Line is not a connector here.
bool is_connector(doc::ShapeKind k) {
  return k == doc::ShapeKind::StraightConnector || k == doc::ShapeKind::ElbowConnector ||
         k == doc::ShapeKind::CurvedConnector;
}

// The text-box story a shape holds its text in, when it holds any.
const doc::Part* text_part(const doc::Document& doc, const doc::obj::Shape& s) {
  if (!s.story) return nullptr;
  // A story id that is not in the document, or that names a part of another kind, counts as no
  // text. The pointer returned points into doc.parts, so it is good only while that entry stays.
  const auto it = doc.parts.find(*s.story);
  return it != doc.parts.end() && it->second.kind == doc::PartKind::TextBox ? &it->second : nullptr;
}

// The pairs refer to the strings in `a` and do not own them, so `a` has to stay alive until the
// element is written. Callers therefore keep it in a named local.
std::vector<xml::AttrPair> view(const std::vector<std::pair<std::string, std::string>>& a) {
  std::vector<xml::AttrPair> out;
  for (const auto& [n, v] : a) out.emplace_back(n, v);
  return out;
}

// The alpha of an effect colour: the opacity, in thousandths of a percent.
void effect_color(W& w, const doc::Rgb& c, float transparency) {
  // NaN counts as fully opaque. A transparency of 25 gives (100 - 25) * 1000, an alpha of 75000.
  const float t = std::isnan(transparency) ? 0.0f : std::clamp(transparency, 0.0f, 100.0f);
  const std::string alpha = std::to_string(static_cast<int64_t>(std::round((100.0f - t) * 1000.0f)));
  const std::string hex = c.hex();
  w.open("a:srgbClr", {{"val", hex}});
  w.empty("a:alpha", {{"val", alpha}});
  w.close("a:srgbClr");
}

}  // namespace

std::string story::shape_name(doc::ShapeKind kind, const doc::Freeform* f, std::string_view id) {
  if (kind == doc::ShapeKind::Freeform && f && f->ink) {
    // Indexed directly by the value of the ink tool, so the order here must follow that
    // enumeration.
    static constexpr std::string_view TOOLS[] = {"Pen", "Pencil", "Highlighter"};
    std::string s = "Ink " + std::string(TOOLS[static_cast<size_t>(*f->ink)]) + " " + std::string(id);
    if (f->order) s += " #" + std::to_string(*f->order);
    return s;
  }
  return "Shape " + std::string(id);
}

std::vector<std::pair<std::string, std::string>> story::spin_attrs(float rot, bool flip_h, bool flip_v) {
  std::vector<std::pair<std::string, std::string>> out;
  if (std::isfinite(rot)) {
    // fmod keeps the sign of its input, so a negative turn is moved up by 360: -90 becomes 270 and
    // is written as 16200000, in 60000ths of a degree.
    double a = std::fmod(static_cast<double>(rot), 360.0);
    if (a < 0) a += 360.0;
    // Adding 360 to a tiny negative angle can round to exactly 360, which is no turn; this test
    // leaves the attribute out then.
    if (a >= 0 && a < 360.0) {
      // The remainder is needed after rounding too: -0.000001 degrees becomes 359.999999, which
      // rounds to 21600000, a full turn, and wraps to 0.
      const int64_t r = static_cast<int64_t>(std::round(a * 60000.0)) % 21600000;
      if (r != 0) out.emplace_back("rot", std::to_string(r));
    }
  }
  if (flip_h) out.emplace_back("flipH", "1");
  if (flip_v) out.emplace_back("flipV", "1");
  return out;
}

void story::xfrm(W& w, float x, float y, float width, float height, float rot, bool flip_h, bool flip_v) {
  const auto spin = spin_attrs(rot, flip_h, flip_v);
  w.open("a:xfrm", view(spin));
  // A negative width or height becomes 0, while the offset may stay negative. The texts are named
  // locals so that they outlive the attribute lists below.
  const std::string ox = emu_len(x), oy = emu_len(y), cx = emu(width, 0, 14400), cy = emu(height, 0, 14400);
  w.empty("a:off", {{"x", ox}, {"y", oy}});
  w.empty("a:ext", {{"cx", cx}, {"cy", cy}});
  w.close("a:xfrm");
}

void story::xfrm_spin_only(W& w, float rot, bool flip_h, bool flip_v) {
  const auto spin = spin_attrs(rot, flip_h, flip_v);
  w.open("a:xfrm", view(spin));
  w.close("a:xfrm");
}

void story::cust_geom(W& w, const doc::Freeform& f, float width, float height) {
  const bool ink = f.ink.has_value();
  w.open("a:custGeom");
  // The schema fixes the order of the children: these four lists, then "a:rect", then "a:pathLst".
  for (const char* e : {"a:avLst", "a:gdLst", "a:ahLst", "a:cxnLst"}) {
    w.open(e);
    w.close(e);
  }
  w.empty("a:rect", {{"l", "0"}, {"t", "0"}, {"r", "r"}, {"b", "b"}});
  w.open("a:pathLst");
  // The paths go in the shape's own box, which a reader scales them into:
  // a freeform whose space differs from its box (a shape resized since it
  // was drawn) is scaled here, before its points are rounded to whole EMU,
  // so that what is read back is saved again unchanged. Without a box of
  // its own the freeform's space stands as it is.
  struct Axis {
    std::string size;
    double scale = 1;
  };
  const auto axis = [](float own, float shape) {
    // A shape size that is zero, negative, infinite or NaN does not count as a box, and the
    // freeform's own size is tried next.
    const bool boxed = std::isfinite(shape) && shape > 0;
    // With an own width of 200 and a shape width of 100, v is 100 and the scale 0.5, so a point at
    // 200 is written at 100 points, the right edge of the path's box. The scale divides by `own`
    // only after checking that it is above 0.
    const double v = std::min(14400.0, boxed ? double{shape} : own > 0 ? double{own} : 0.0);
    return Axis{emu(v, 0, 14400), boxed && std::isfinite(own) && own > 0 ? v / own : 1.0};
  };
  const Axis ax = axis(f.w, width), ay = axis(f.h, height);
  const std::string &pw = ax.size, &ph = ay.size;
  // Paths past MAX_PATHS, and points past MAX_POINTS in each path, are dropped.
  const size_t paths = std::min(f.paths.size(), doc::Freeform::MAX_PATHS);
  for (size_t i = 0; i < paths; ++i) {
    const doc::FreePath& p = f.paths[i];
    // Only a closed path that is not ink may take the shape's fill; open paths and ink strokes are
    // marked as outline only.
    if (p.closed && !ink) w.open("a:path", {{"w", pw}, {"h", ph}});
    else w.open("a:path", {{"w", pw}, {"h", ph}, {"fill", "none"}});
    const auto pt = [&](const doc::FreePoint& q) {
      const std::string x = emu_len(q[0] * ax.scale), y = emu_len(q[1] * ay.scale);
      w.empty("a:pt", {{"x", x}, {"y", y}});
    };
    const size_t n = std::min(p.pts.size(), doc::Freeform::MAX_POINTS);
    for (size_t k = 0; k < n; ++k) {
      // The first point sets the pen down without drawing; each later one adds a straight segment.
      w.open(k == 0 ? "a:moveTo" : "a:lnTo");
      pt(p.pts[k]);
      w.close(k == 0 ? "a:moveTo" : "a:lnTo");
    }
    // A lone point would leave a move with nothing to stroke. A line back to the same point gives
    // it a segment of no length, which the round cap of ink shows as a dot.
    if (n == 1) {
      w.open("a:lnTo");
      pt(p.pts[0]);
      w.close("a:lnTo");
    }
    if (p.closed) {
      w.open("a:close");
      w.close("a:close");
    }
    w.close("a:path");
  }
  w.close("a:pathLst");
  w.close("a:custGeom");
}

void story::solid_fill(W& w, const std::optional<doc::Rgb>& color) {
  // No colour is stated by an element of its own, so that the reader is told outright instead of
  // finding the fill missing.
  if (!color) {
    w.open("a:noFill");
    w.close("a:noFill");
    return;
  }
  const std::string hex = color->hex();
  w.open("a:solidFill");
  w.empty("a:srgbClr", {{"val", hex}});
  w.close("a:solidFill");
}

// DrawingML calls the start of a line its head and the finish its tail, so arrow_start goes to
// "a:headEnd". Both must follow the fill and the join inside "a:ln".
void story::arrow_ends(W& w, const doc::ShapeExtra& extra) {
  if (extra.arrow_start) w.empty("a:headEnd", {{"type", "triangle"}});
  if (extra.arrow_end) w.empty("a:tailEnd", {{"type", "triangle"}});
}

// Turns the offset into a row and column of TABLE. DrawingML angles run clockwise with y pointing
// down: distance 3 at 45 degrees gives dx and dy of about 2.12, hence "tl"; at 0 degrees dy is 0,
// hence "l"; a distance of 0 gives "ctr".
std::string_view story::shadow_align(float distance, float angle) {
  float d = std::isfinite(distance) ? std::clamp(distance, 0.0f, 200.0f) : 0.0f;
  double a = std::isfinite(angle) ? std::clamp(static_cast<double>(angle), -1e6, 1e6) : 45.0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  // Catches a tiny negative angle that became exactly 360 when 360 was added.
  if (!(a >= 0 && a < 360.0)) a = 0;
  const float rad = static_cast<float>(a) * 0.017453292f;
  const float dx = d * std::cos(rad), dy = d * std::sin(rad);
  // The 0.01 point margin absorbs rounding in cos and sin: at 90 degrees the cosine is not quite
  // 0, yet the column must be the middle one.
  const int col = dx > 0.01f ? 0 : dx < -0.01f ? 2 : 1;
  const int row = dy > 0.01f ? 0 : dy < -0.01f ? 2 : 1;
  static constexpr std::string_view TABLE[3][3] = {{"tl", "t", "tr"}, {"l", "ctr", "r"}, {"bl", "b", "br"}};
  return TABLE[row][col];
}

void story::effect_list(W& w, const doc::ShapeEffects& raw) {
  // All values below come from this copy, not from `raw`. The test for an empty list uses it too,
  // so no "a:effectLst" is written without a child.
  const doc::ShapeEffects fx = raw.sanitized();
  if (!fx.glow && !fx.shadow && !fx.soft_edge) return;
  w.open("a:effectLst");
  // Glow, outer shadow and soft edge stand in the order the schema asks for within the list.
  if (fx.glow) {
    const std::string rad = emu_len(fx.glow->size);
    w.open("a:glow", {{"rad", rad}});
    effect_color(w, fx.glow->color, fx.glow->transparency);
    w.close("a:glow");
  }
  if (fx.shadow) {
    const doc::Shadow& s = *fx.shadow;
    // The direction is in 60000ths of a degree, so an angle of 45 is written as 2700000.
    const std::string blur = emu_len(s.blur), dist = emu_len(s.distance),
                      dir = std::to_string(static_cast<int64_t>(std::round(60000.0f * s.angle)));
    const std::string algn(shadow_align(s.distance, s.angle));
    w.open("a:outerShdw", {{"blurRad", blur},
                           {"dist", dist},
                           {"dir", dir},
                           {"algn", algn},
                           {"rotWithShape", s.rot_with_shape ? "1" : "0"}});
    effect_color(w, s.color, s.transparency);
    w.close("a:outerShdw");
  }
  if (fx.soft_edge) {
    const std::string rad = emu_len(*fx.soft_edge);
    w.empty("a:softEdge", {{"rad", rad}});
  }
  w.close("a:effectLst");
}

void story::text_warp(W& w, const doc::TextWarp& warp) {
  w.open("a:prstTxWarp", {{"prst", warp.preset}});
  if (warp.adj.empty()) {
    w.empty("a:avLst");
  } else {
    w.open("a:avLst");
    for (const auto& adj : warp.adj) {
      // A formula of the form "val N" sets the named guide to a constant, which is how an
      // adjustment value is stored.
      const std::string f = "val " + std::to_string(adj.value);
      w.empty("a:gd", {{"name", adj.name}, {"fmla", f}});
    }
    w.close("a:avLst");
  }
  w.close("a:prstTxWarp");
}

void story::nv_props(W& w, std::string_view element, std::string_view id, std::string_view name,
                     std::string_view descr, const doc::Float& fl) {
  std::vector<xml::AttrPair> a{{"id", id}, {"name", name}};
  // A description that only repeats the title is left out and the title alone is written. An empty
  // description does not count as a repeat and is still written as an empty "descr".
  const bool skip_descr = !descr.empty() && descr == fl.alt.title;
  if (!skip_descr) a.emplace_back("descr", descr);
  if (!fl.alt.title.empty()) a.emplace_back("title", fl.alt.title);
  if (!fl.alt.decorative) {
    w.empty(element, a);
    return;
  }
  w.open(element, a);
  w.open("a:extLst");
  // A reader recognises the kind of extension by this uri. The decorative mark has no attribute on
  // the element itself, which is why it needs child elements here.
  w.open("a:ext", {{"uri", "{C183D7F6-B498-43B3-948B-1728B52AA6E4}"}});
  w.empty("adec:decorative",
          {{"xmlns:adec", "http://schemas.microsoft.com/office/drawing/2017/decorative"}, {"val", "1"}});
  w.close("a:ext");
  w.close("a:extLst");
  w.close(element);
}

void wordart::color(W& w, const doc::Rgb& rgb, float transparency) {
  const std::string hex = rgb.hex();
  // Written as a negated test so that NaN takes this branch along with zero and negative values,
  // giving a colour with no alpha child.
  if (!(transparency > 0)) {
    w.empty("w14:srgbClr", {{"w14:val", hex}});
    return;
  }
  // Unlike effect_color, this writes the transparency and not the opacity: 30 gives 30000 here,
  // where effect_color would give 70000.
  const std::string alpha =
      std::isfinite(transparency)
          ? std::to_string(static_cast<int64_t>(std::round(std::min(100.0f, transparency) * 1000.0f)))
          : "0";
  w.open("w14:srgbClr", {{"w14:val", hex}});
  w.empty("w14:alpha", {{"w14:val", alpha}});
  w.close("w14:srgbClr");
}

// ------------------------------------------------------------------ wsp

void Writer::wsp(W& w, const doc::InlineObject& object, std::optional<std::string_view> id, float x, float y,
                 PartRels& rels, uint32_t depth) {
  const auto* s = object.as<doc::InlineObject::Shape>();
  if (!s) return;
  using K = doc::ShapeKind;
  const doc::Freeform* free = s->freeform ? &**s->freeform : nullptr;
  // Needs both the kind and the path data. `ink` builds on it, so wherever `custom` or `ink` is
  // true, `free` is not null.
  const bool custom = s->kind == K::Freeform && free;
  const bool ink = custom && free->ink.has_value();
  w.open("wps:wsp");
  // Without an id there is no "wps:cNvPr" at all, and the name and alternative text are not
  // written here.
  if (id) {
    std::string name = story::shape_name(s->kind, free, *id);
    // A member keeps the name the file gave it, unless the name says an
    // ink drawing's tool, which the freeform holds.
    if (!ink && s->float_.kept && !(*s->float_.kept)->name.empty()) name = (*s->float_.kept)->name;
    story::nv_props(w, "wps:cNvPr", *id, name, s->float_.alt.text, s->float_);
  }
  // The order of these tests matters: a connector is written as one even when it holds text, and a
  // text box is marked as such whether or not its story is found.
  if (is_connector(s->kind)) {
    if (s->extra.start || s->extra.end) {
      w.open("wps:cNvCnPr");
      // Each end is tested by itself, so a connector glued at one end gets one element. A start on
      // shape 7 at site 2 gives "a:stCxn" with id 7 and idx 2.
      for (const auto& [end, tag] : {std::pair{s->extra.start, "a:stCxn"}, std::pair{s->extra.end, "a:endCxn"}})
        if (end) {
          const std::string cid = std::to_string(end->id), idx = std::to_string(end->site);
          w.empty(tag, {{"id", cid}, {"idx", idx}});
        }
      w.close("wps:cNvCnPr");
    } else {
      w.open("wps:cNvCnPr");
      w.close("wps:cNvCnPr");
    }
  } else if (s->kind == K::TextBox) {
    w.empty("wps:cNvSpPr", {{"txBox", "1"}});
  } else if (text_part(doc, *s)) {
    // Said outright: a reader takes a rectangle holding text for a text
    // box unless the shape says it is none.
    w.empty("wps:cNvSpPr", {{"txBox", "0"}});
  } else {
    w.open("wps:cNvSpPr");
    w.close("wps:cNvSpPr");
  }
  w.open("wps:spPr");
  story::xfrm(w, x, y, s->w, s->h, std::isfinite(s->float_.rot) ? s->float_.rot : 0.0f, s->float_.flip_h,
              s->float_.flip_v);
  // Geometry, fill and outline go back as read while the shape still holds
  // what was read with them; otherwise they are written from its fields.
  const doc::ShapeLook* look = s->current_look();
  // Path data comes before any geometry kept from reading, but a kept fill or outline is still
  // used for a freeform.
  if (custom) {
    story::cust_geom(w, *free, s->w, s->h);
  } else if (look && !look->geom_xml.empty()) {
    w.raw(look->geom_xml);
  } else {
    // Written as a kept geometry reads back (an empty element), so that the
    // first save gives what every later one does.
    w.open("a:prstGeom", {{"prst", preset_of(s->kind)}});
    w.empty("a:avLst");
    w.close("a:prstGeom");
  }
  // These are drawn as strokes only, so a fill colour set on them is ignored. Fill XML kept from
  // reading still wins on the next line.
  const bool unfilled = !s->fill || ink || s->kind == K::Line || is_connector(s->kind);
  if (look && !look->fill_xml.empty()) w.raw(look->fill_xml);
  else story::solid_fill(w, unfilled ? std::nullopt : s->fill);
  if (look && !look->line_xml.empty()) {
    w.raw(look->line_xml);
  } else if (!s->stroke) {
    w.open("a:ln");
    w.open("a:noFill");
    w.close("a:noFill");
    w.close("a:ln");
  } else {
    const std::string width = emu(s->stroke_width, 0, 100);
    // Ink gets a round cap here and a round join below, which also makes a stroke of a single
    // point visible.
    if (ink) w.open("a:ln", {{"w", width}, {"cap", "rnd"}});
    else w.open("a:ln", {{"w", width}});
    const float opacity = custom ? free->alpha : 1.0f;
    const std::string hex = s->stroke->hex();
    w.open("a:solidFill");
    // Only a freeform carries its own opacity. 0.4 is written as 40000; at 1 or more, or NaN, the
    // alpha element is left out and the line is opaque.
    if (opacity < 1) {
      const std::string a = std::to_string(static_cast<int64_t>(std::round(std::clamp(opacity, 0.0f, 1.0f) * 100000.0f)));
      w.open("a:srgbClr", {{"val", hex}});
      w.empty("a:alpha", {{"val", a}});
      w.close("a:srgbClr");
    } else {
      w.empty("a:srgbClr", {{"val", hex}});
    }
    w.close("a:solidFill");
    if (ink) {
      w.open("a:round");
      w.close("a:round");
    }
    // Arrow ends come last because "a:ln" takes its children in the order fill, join, head end,
    // tail end.
    story::arrow_ends(w, s->extra);
    w.close("a:ln");
  }
  story::effect_list(w, s->effects);
  w.close("wps:spPr");

  const doc::Part* part = text_part(doc, *s);
  if (part) {
    // Built at the first shape with text and then reused by this writer. It maps a story to its
    // chain number, counted from 1, and its place in the chain, counted from 0.
    if (!text_box_chains) {
      text_box_chains.emplace();
      uint32_t chain = 0;
      for (const auto& c : doc.text_box_chains()) {
        ++chain;
        for (uint32_t pos = 0; pos < c.size(); ++pos) text_box_chains->emplace(c[pos], std::pair{chain, pos});
      }
      text_box_chain_count = chain;
    }
    const auto it = text_box_chains->find(*s->story);
    // Holds the number of earlier showings, so 0 the first time. It is counted before the branches
    // below, so linked boxes and boxes the budget refuses count as well.
    const uint32_t shown = text_boxes_shown[*s->story]++;
    // The n-th showing of a box belongs to the n-th showing of its chain.
    const auto chain_id = [&](uint32_t chain) {
      // With three chains, chain 2 has id 2 at its first showing and 2 + 1 * 3 = 5 at its second,
      // so ids of different showings never meet. The sum is done in 64 bits to keep the product
      // from overflowing.
      return std::to_string(uint64_t{chain} + uint64_t{shown} * text_box_chain_count);
    };
    // A later box of a chain writes only a reference to the chain and its place in it, and none of
    // its blocks.
    if (it != text_box_chains->end() && it->second.second > 0) {
      const std::string c = chain_id(it->second.first), seq = std::to_string(it->second.second);
      w.empty("wps:linkedTxbx", {{"id", c}, {"seq", seq}});
    } else if (box_budget.enter(*s->story)) {
      if (it != text_box_chains->end()) {
        const std::string c = chain_id(it->second.first);
        w.open("wps:txbx", {{"id", c}});
      } else {
        w.open("wps:txbx");
      }
      w.open("w:txbxContent");
      // Boxes inside this one belong to its content, not to the capture.
      std::vector<std::string>* capture = std::exchange(box_capture, nullptr);
      // A box in a note is not the note's text: the note's own mark stays
      // outside it, where the note's paragraph holds it.
      const std::optional<std::string_view> mark = std::exchange(note_mark, std::nullopt);
      // Taken after "w:txbxContent" is opened, so that the captured text is the blocks without
      // their wrapper.
      const size_t start = w.buf.size();
      blocks(w, part->blocks, rels, false, depth + 1);
      // The mark and the capture list must both be put back before the text is recorded:
      // box_capture is null while the blocks are written.
      note_mark = mark;
      box_capture = capture;
      if (box_capture) box_capture->push_back(w.buf.substr(start));
      w.close("w:txbxContent");
      w.close("wps:txbx");
      box_budget.stack.pop_back();
    }
  }
  // The list and the arrays behind it stand outside the `if` because the attributes are first used
  // at "wps:bodyPr" below, after that scope has ended.
  std::vector<xml::AttrPair> body;
  std::array<std::string, 4> inset_text;  // the attribute values live here
  std::array<std::string, 2> column_text;
  if (part) {
    if (part->body.vert == doc::TextVert::Vert) body.emplace_back("vert", "vert");
    else if (part->body.vert == doc::TextVert::Vert270) body.emplace_back("vert", "vert270");
    else if (part->body.vert == doc::TextVert::Stacked) body.emplace_back("vert", "wordArtVert");
    const std::array<std::pair<const char*, const std::optional<float>*>, 4> insets = {{{"lIns", &part->body.inset_left},
                                                                           {"tIns", &part->body.inset_top},
                                                                           {"rIns", &part->body.inset_right},
                                                                           {"bIns", &part->body.inset_bottom}}};
    for (size_t k = 0; k < insets.size(); ++k) {
      // An inset that is not set gets no attribute, which leaves the reader's default. One set to
      // 0 is written as 0, and 7.2 points as 91440.
      if (!*insets[k].second) continue;
      inset_text[k] = emu(**insets[k].second, 0, 1584);
      body.emplace_back(insets[k].first, inset_text[k]);
    }
    if (part->body.anchor == doc::VAlign::Center) body.emplace_back("anchor", "ctr");
    else if (part->body.anchor == doc::VAlign::Bottom) body.emplace_back("anchor", "b");
    if (part->body.no_wrap) body.emplace_back("wrap", "none");
    // Zero or one column needs no attribute; larger counts stop at 16, the most the schema allows.
    if (part->body.columns > 1) {
      column_text[0] = std::to_string(std::min<uint32_t>(part->body.columns, 16));
      body.emplace_back("numCol", column_text[0]);
    }
    if (part->body.column_gap) {
      column_text[1] = emu(*part->body.column_gap, 0, 1584);
      body.emplace_back("spcCol", column_text[1]);
    }
  }
  // A warp that sanitized() rejects counts as none, both for "fromWordArt" and for the warp
  // element.
  const auto warp = s->extra.warp ? s->extra.warp->sanitized() : std::nullopt;
  // WordArt stretched to its box is the WordArt of older files.
  if (part && part->body.fit_text && warp) body.emplace_back("fromWordArt", "1");
  // Written even for a shape without text, since the schema requires it in every "wps:wsp". The
  // warp must stand before the autofit element.
  w.open("wps:bodyPr", body);
  if (warp) story::text_warp(w, *warp);
  if (part && part->body.auto_fit) w.empty("a:spAutoFit");
  w.close("wps:bodyPr");
  w.close("wps:wsp");
}

}  // namespace brivel::docx::write
