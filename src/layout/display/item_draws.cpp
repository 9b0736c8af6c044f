/*
 * Builds draw lists for placed page items and for objects anchored in text, descending into
 * groups. An object's draws are first gathered unturned in a list of their own, and `spun` then
 * wraps that list in the object's own spin, so nested groups become nested lists. The spin of the
 * surrounding groups travels down as `outer` and is used just to correct shadow angles, because
 * the wrapping of each enclosing group already turns its members. Page items and text objects
 * share `picture_draws` and `shape_draws`, so both give the same look. Turned text takes one more
 * pass, `upright_runs`, before it is wrapped.
 */
#include "layout/display/item_draws.h"

#include "doc/object/preset_outline.h"

#include "layout/display/line_draws.h"
#include "layout/display/shape_draws.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brivel::layout::display {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
/// Upright glyphs turn about (x + 0.5 × advance, y − 0.38 × size).
constexpr float UPRIGHT_CENTRE_X = 0.5f;
constexpr float UPRIGHT_CENTRE_Y = 0.38f;
/// Ideographic commas and full stops move into the upper right quadrant.
constexpr float PUNCT_SHIFT = 0.55f;
// The text around the glyph is turned 90 degrees clockwise, so 270 more complete the full turn and
// the glyph stands upright.
constexpr float UPRIGHT_ANGLE = 270;

bool finite(float v) { return std::isfinite(v); }

doc::Border rule_border(const page::Rule& r) { return r.border; }

// DotDash shares the dashed line, and styles without a case of their own come out solid. Thick is
// among those: its weight comes from the larger minimum width set where the line is made.
LineStyle border_line_style(doc::BorderStyle s) {
  switch (s) {
    case doc::BorderStyle::Double: return LineStyle::Double;
    case doc::BorderStyle::Triple: return LineStyle::Triple;
    case doc::BorderStyle::Dotted: return LineStyle::Dotted;
    case doc::BorderStyle::Dashed:
    case doc::BorderStyle::DotDash: return LineStyle::Dashed;
    case doc::BorderStyle::Wave: return LineStyle::Wavy;
    default: return LineStyle::Solid;
  }
}

// Null stands both for a path without a paragraph and for an offset without an object, so callers
// need one test.
const doc::InlineObject* anchored(const doc::Document& doc, const doc::StoryRef& story,
                                  std::span<const uint32_t> path, uint64_t offset) {
  const doc::Paragraph* p = doc.para(story, path);
  if (!p) return nullptr;
  const auto found = p->object_at(offset);
  return found ? found->first : nullptr;
}

std::optional<Arrows> arrows_of(const doc::ShapeExtra& extra) {
  if (extra.is_empty()) return std::nullopt;
  return Arrows{extra.arrow_start, extra.arrow_end};
}

// The size stored in the object, before any turn or scaling. Kinds without a size give 0 × 0,
// which leaves such a group member an empty rectangle.
geom::Size own_size(const doc::InlineObject& o) {
  return std::visit(
      [](const auto& v) -> geom::Size {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, doc::obj::Image> || std::is_same_v<T, doc::obj::Graphic> ||
                      std::is_same_v<T, doc::obj::Shape> || std::is_same_v<T, doc::obj::Group>)
          return {v.w, v.h};
        else return {0, 0};
      },
      o.value);
}

// Covers the same four kinds as `own_size`. A null result also serves as the test for objects that
// can neither turn nor carry effect extents. The pointer leads into `o` and must not outlive it.
const doc::Float* float_of(const doc::InlineObject& o) {
  return std::visit(
      [](const auto& v) -> const doc::Float* {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, doc::obj::Image> || std::is_same_v<T, doc::obj::Graphic> ||
                      std::is_same_v<T, doc::obj::Shape> || std::is_same_v<T, doc::obj::Group>)
          return &v.float_;
        else return nullptr;
      },
      o.value);
}

// Scale from a group's inner coordinates to its rectangle: a side of 200 over a child extent of
// 100 gives 2. A zero, negative, subnormal or non-finite extent gives 1, so members keep their own
// units and nothing is divided by zero.
float axis_factor(float side, float child) { return std::isnormal(child) && child > 0 ? side / child : 1.0f; }

}  // namespace

// The order of the two matters once flips are involved, since a flip outside reverses the sense of
// a turn inside it.
geom::Spin combine(const geom::Spin& outer, const geom::Spin& own) { return own.within(outer); }

// The wrapping spin will turn the shadow along with the shape, so the stored direction is passed
// through the inverse of that spin: turned back by theta, then mirrored. With a shadow at 45
// degrees and a total turn of 90, d is -45; the later turn by 90 brings it back to 45 on the page.
doc::ShapeEffects shadow_corrected(const doc::ShapeEffects& effects, const geom::Spin& total) {
  doc::ShapeEffects out = effects;
  // A shadow that turns with its shape is wanted as the spin leaves it, and an identity spin
  // changes nothing.
  if (!out.shadow || out.shadow->rot_with_shape || total.is_identity()) return out;
  const float theta = finite(total.degrees) ? total.degrees : 0.0f;
  const float u = total.flip_h ? -1.0f : 1.0f;
  const float v = total.flip_v ? -1.0f : 1.0f;
  const float m = out.shadow->angle;
  const float d = (m - theta) * PI / 180;
  // The signs mirror the direction vector on each flipped axis. For a horizontal flip without a
  // turn, 45 degrees has its cosine negated and becomes 135, which the flip then shows as 45
  // again.
  const float result = std::atan2(v * std::sin(d), u * std::cos(d)) * 180 / PI;
  out.shadow->angle = finite(result) ? geom::normalize_degrees(result) : 0.0f;
  return out;
}

void spun(const geom::Spin& spin, const geom::Rect& rect, DrawList draws, DrawList& out) {
  // The angle is normalised before the test, so whole turns count as no turn and do not cost a
  // wrapping item.
  const bool turns = finite(spin.degrees) && geom::normalize_degrees(spin.degrees) != 0;
  if (!turns && !spin.flip_h && !spin.flip_v) {
    std::move(draws.begin(), draws.end(), std::back_inserter(out));
    return;
  }
  out.emplace_back(
      draw::Spun{std::move(draws), spin.degrees, spin.flip_h, spin.flip_v, {rect.x + rect.w / 2, rect.y + rect.h / 2}});
}

// An object without a float, or none at all, takes the whole box with its bottom edge on the
// baseline. The others lose their effect extents first, and a turned one is then fitted into what
// remains. The result is always the unturned rectangle, since the turn is added later about its
// centre.
geom::Rect inline_rect(const doc::InlineObject* object, float x, float y, float w, float h) {
  const doc::Float* fl = object ? float_of(*object) : nullptr;
  if (!fl) return {x, y - h, std::max(w, 0.0f), std::max(h, 0.0f)};
  const auto fix = [](float v) { return finite(v) ? v : 0.0f; };
  // Negative extents would push the object out of its box, so they count as 0, as do values that
  // are not finite.
  const auto extent = [](float v) { return finite(v) ? std::clamp(v, 0.0f, 1584.0f) : 0.0f; };
  const float left = extent(fl->effect[0]);
  const float top = extent(fl->effect[1]);
  const float right = extent(fl->effect[2]);
  const float bottom = extent(fl->effect[3]);
  // A box of 120 × 80 at x 10 on baseline 200 with extents of 5 all round gives x 15, y 200 - 80 +
  // 5 = 125 and a size of 110 × 70. Extents larger than the box leave a size of zero, not a
  // negative one.
  geom::Rect r{fix(x + left), fix(y - h + top), fix(std::max(w - left - right, 0.0f)),
               fix(std::max(h - top - bottom, 0.0f))};
  const float angle = geom::normalize_degrees(fl->rot);
  if (angle == 0) return r;
  const geom::Size own = own_size(*object);
  // Sides of at least 1 keep `sum` below above zero whatever the angle, as the absolute sine and
  // cosine are never both zero.
  const auto side = [](float v) { return finite(v) ? std::clamp(v, 1.0f, 4000.0f) : 1.0f; };
  const float ow = side(own.w);
  const float oh = side(own.h);
  const float a = angle * PI / 180;
  // Width of the upright box around the turned object. An object of 100 × 50 turned by 90 degrees
  // needs a width of 50, so in a box 50 wide and 100 high k is 1 and the rectangle is 100 × 50.
  const float sum = std::fabs(std::cos(a)) * ow + std::fabs(std::sin(a)) * oh;
  const float k = sum > 0 ? r.w / sum : 1.0f;
  // One factor taken from the width serves both sides, which keeps the proportions. The rectangle
  // may overhang the box until the turn: in the example it starts 25 left of the box and 25 below
  // its top.
  return {fix(r.x + (r.w - k * ow) / 2), fix(r.y + (r.h - k * oh) / 2), fix(std::max(k * ow, 0.0f)),
          fix(std::max(k * oh, 0.0f))};
}

namespace {

// A picture's outline: drawn centred on the edges of its box, as the
// outline of a shape is.
void picture_border(const geom::Rect& r, const std::optional<doc::Rgb>& color, float width, float alpha,
                    DrawList& out) {
  if (!color) return;
  const float w = finite(width) ? std::clamp(width, 0.25f, 100.0f) : 0.75f;
  const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  const float h = w / 2;
  // The horizontal lines reach half a width past both ends so that they fill the corners, while
  // the vertical ones stop at the edges. With a width of 4 the top line runs from x0 - 2 to x1 +
  // 2.
  out.emplace_back(draw::Line{x0 - h, y0, x1 + h, y0, w, alpha, *color, LineStyle::Solid});
  out.emplace_back(draw::Line{x1, y0, x1, y1, w, alpha, *color, LineStyle::Solid});
  out.emplace_back(draw::Line{x1 + h, y1, x0 - h, y1, w, alpha, *color, LineStyle::Solid});
  out.emplace_back(draw::Line{x0, y1, x0, y0, w, alpha, *color, LineStyle::Solid});
}

// A picture in its box: cut to its preset outline when it has one, its
// shadow and glow beneath it, its border along the outline.
struct PictureLook {
  // The references point into the object or item being drawn, so a look may last no longer than
  // the call of `picture_draws` it is built for.
  const std::optional<doc::Rgb>& border;
  float border_width;
  const doc::ShapeEffects& effects;
  const std::string& geometry;
  const std::vector<doc::PresetAdj>& adj;
};

// Works in three steps: find the outline to cut to, append the picture with its effects, then
// append the border after it so that it lies on top. An empty outline means the plain box.
void picture_draws(draw::Picture pic, const PictureLook& look, DrawList& out) {
  const geom::Rect r = pic.rect;
  std::optional<doc::preset::Outline> shape;
  if (!look.geometry.empty() && r.w > 0 && r.h > 0) {
    // Value of a named adjustment, taken from a formula such as "val 25000". Other formulas and
    // unreadable numbers are passed over, and the fallback applies when no entry is left.
    const auto adj = [&](std::string_view name, double fallback) {
      for (const doc::PresetAdj& a : look.adj) {
        if (a.name != name || !a.formula.starts_with("val ")) continue;
        char* end = nullptr;
        const std::string number = a.formula.substr(4);
        const double v = std::strtod(number.c_str(), &end);
        // An unmoved end pointer means that no number was read at all.
        if (end != number.c_str() && std::isfinite(v)) return v;
      }
      return fallback;
    };
    shape = doc::preset::outline(look.geometry, r.w, r.h, adj);
    // An open outline encloses no area to cut to, so it is dropped and the kinds drawn by curves
    // get their turn below.
    if (shape && !shape->closed) shape.reset();
  }
  if (shape) {
    for (size_t i = 0; i < shape->points.size(); ++i) {
      const float x = r.x + shape->points[i].x, y = r.y + shape->points[i].y;
      pic.outline.push_back(i == 0 ? Seg::move(x, y) : Seg::line(x, y));
    }
  } else if (!look.geometry.empty() && r.w > 0 && r.h > 0) {
    // The presets drawn as a kind of their own: the oval and the rounded
    // box, by curves (k places the control points of a quarter circle).
    const auto kind = doc::preset::drawn_kind(look.geometry);
    const float k = 0.5522848f;
    // Starts right of the upper left corner and goes clockwise, each side followed by its corner
    // curve, and comes back to its starting point.
    const auto corners = [&](float rx, float ry) {
      const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
      pic.outline = {Seg::move(x0 + rx, y0),
                     Seg::line(x1 - rx, y0),
                     Seg::cubic(x1 - rx + k * rx, y0, x1, y0 + ry - k * ry, x1, y0 + ry),
                     Seg::line(x1, y1 - ry),
                     Seg::cubic(x1, y1 - ry + k * ry, x1 - rx + k * rx, y1, x1 - rx, y1),
                     Seg::line(x0 + rx, y1),
                     Seg::cubic(x0 + rx - k * rx, y1, x0, y1 - ry + k * ry, x0, y1 - ry),
                     Seg::line(x0, y0 + ry),
                     Seg::cubic(x0, y0 + ry - k * ry, x0 + rx - k * rx, y0, x0 + rx, y0)};
    };
    if (kind == doc::ShapeKind::Ellipse) {
      // Radii of half the sides shrink the straight parts to nothing: in a box from 0 to 100 the
      // top line starts and ends at x = 50, leaving four quarter curves.
      corners(r.w / 2, r.h / 2);
    } else if (kind == doc::ShapeKind::RoundedRectangle) {
      // The corner's share of the shorter side: one sixth unless given.
      const auto adj = [&] {
        for (const doc::PresetAdj& a : look.adj)
          if (a.name == "adj" && a.formula.starts_with("val ")) {
            const std::string number = a.formula.substr(4);
            char* end = nullptr;
            const double v = std::strtod(number.c_str(), &end);
            if (end != number.c_str() && std::isfinite(v)) return v;
          }
        return 16667.0;
      }();
      // A box of 60 × 120 with the default share gets a radius of 10. The cap of 50000 is half the
      // shorter side, beyond which opposite corners would overlap.
      const float radius = std::min(r.w, r.h) * static_cast<float>(std::clamp(adj, 0.0, 50000.0) / 100000.0);
      corners(radius, radius);
    }
  }
  if (!pic.outline.empty()) pic.outline.push_back(Seg::close());
  pic.effects = look.effects;
  // The opacity and the outline are still needed for the border, so both are copied out before the
  // picture is moved into the list.
  const float alpha = pic.alpha;
  std::vector<Seg> outline = pic.outline;
  out.emplace_back(std::move(pic));
  if (outline.empty()) {
    picture_border(r, look.border, look.border_width, alpha, out);
  } else if (look.border) {
    draw::Path line;
    line.segs = std::move(outline);
    line.line = *look.border;
    line.width = finite(look.border_width) ? std::clamp(look.border_width, 0.25f, 100.0f) : 0.75f;
    out.emplace_back(std::move(line));
  }
}

}  // namespace

// Draws the object unturned into `rect` and wraps the result in its own spin at the end. `outer`
// is never applied here: the group that called for this member wraps it.
void object_draws(const doc::InlineObject& object, const geom::Rect& rect, const geom::Spin& outer, float alpha,
                  bool hide_ink, DrawList& out) {
  const doc::Float* fl = float_of(object);
  if (!fl) return;
  const geom::Spin own = fl->spin();
  DrawList list;
  if (const auto* img = std::get_if<doc::obj::Image>(&object.value)) {
    picture_draws(draw::Picture{img->media, rect, img->crop, alpha, img->grayscale},
                  {img->border, img->border_width, img->effects, img->geometry, img->geometry_adj}, list);
  } else if (const auto* shape = std::get_if<doc::obj::Shape>(&object.value)) {
    // The shadow has to make up for every turn it will go through, that of the groups around it as
    // well as its own.
    const doc::ShapeEffects effects = shadow_corrected(shape->effects, combine(outer, own));
    shape_draws(rect, shape->kind, shape->fill, shape->stroke, shape->stroke_width, effects,
                shape->freeform ? shape->freeform->get() : nullptr, arrows_of(shape->extra), hide_ink, list,
                shape->current_look());
  } else if (const auto* group = std::get_if<doc::obj::Group>(&object.value)) {
    // With a rectangle 200 wide and an inner width of 100 the factor is 2, so a member at x 10 and
    // 30 wide lands 20 from the left edge and is 60 wide.
    const float fx = axis_factor(rect.w, group->ch_w);
    const float fy = axis_factor(rect.h, group->ch_h);
    const geom::Spin inner = combine(outer, own);
    DrawList members;
    // Members beyond the limit are not drawn.
    const size_t count = std::min(group->children.size(), doc::GROUP_RECTS_MAX_MEMBERS);
    for (size_t i = 0; i < count; ++i) {
      const doc::GroupChild& child = group->children[i];
      const geom::Size size = own_size(*child.obj);
      geom::Rect r{rect.x + child.x * fx, rect.y + child.y * fy, size.w * fx, size.h * fy};
      // One bad coordinate empties the whole rectangle, so no half valid position gets through.
      if (!finite(r.x) || !finite(r.y) || !finite(r.w) || !finite(r.h)) r = {};
      r.w = std::max(r.w, 0.0f);
      r.h = std::max(r.h, 0.0f);
      object_draws(*child.obj, r, inner, alpha, hide_ink, members);
    }
    if (group->canvas) {
      // The background goes beneath the members and stays outside the clip, so its stroke is not
      // cut at the rectangle. A group without a canvas lets its members overhang.
      list.emplace_back(draw::Shape{{}, group->canvas->fill, group->canvas->stroke, rect,
                                    group->canvas->stroke_width, doc::ShapeKind::Rectangle});
      list.emplace_back(draw::Clip{std::move(members), rect});
    } else {
      list = std::move(members);
    }
  } else {
    return;
  }
  spun(own, rect, std::move(list), out);
}

// Cuts each run into stretches that stand or lie alike. Lying stretches stay whole, but an upright
// glyph needs an item of its own because it turns about its own centre. Other draws pass through
// in their order.
void upright_runs(DrawList& list) {
  DrawList out;
  out.reserve(list.size());
  for (Draw& d : list) {
    const draw::Glyphs* run = d.as<draw::Glyphs>();
    // Without one text range per glyph there is no telling which character a glyph shows, so the
    // run stays as it is.
    if (!run || run->glyphs.empty() || run->clusters.size() != run->glyphs.size()) {
      out.push_back(std::move(d));
      continue;
    }
    const size_t n = run->glyphs.size();
    std::vector<bool> up(n);
    bool any = false;
    // The call stands before `any` so that it runs for every glyph. The other way round it would
    // stop at the first hit and leave later flags unset.
    for (size_t i = 0; i < n; ++i) any = (up[i] = upright_east_asian(*run, i)) || any;
    if (!any) {
      out.push_back(std::move(d));
      continue;
    }
    for (size_t s = 0; s < n;) {
      size_t e = s + 1;
      while (e < n && up[e] == up[s]) ++e;
      if (!up[s]) {
        out.emplace_back(split_run(*run, s, e));
      } else {
        for (size_t i = s; i < e; ++i) {
          draw::Glyphs one = split_run(*run, i, i + 1);
          const float size = run->size;
          const GlyphAt g = run->glyphs[i];
          // The advance is the distance to the next glyph, or the size for the last one. At size
          // 10 with the next glyph 12 further on it is 12, but a distance of 30 is not below twice
          // the size and is replaced by 10.
          float adv = i + 1 < n ? run->glyphs[i + 1].x - g.x : size;
          if (!(adv > 0 && adv < 2 * size)) adv = size;
          const char32_t first = one.text.empty() ? 0 : unicode::decode_utf8(one.text, 0).cp;
          if (first == 0x3001 || first == 0x3002 || first == 0xFF0C || first == 0xFF0E) {
            for (GlyphAt& at : one.glyphs) {
              at.x += PUNCT_SHIFT * size;
              at.y -= PUNCT_SHIFT * size;
            }
          }
          // Taken from the glyph's position before any punctuation shift, so the shift survives
          // the turn. A glyph at (100, 50) of size and advance 10 turns about (105, 46.2).
          const geom::Point centre{g.x + UPRIGHT_CENTRE_X * adv, g.y - UPRIGHT_CENTRE_Y * size};
          DrawList items;
          items.emplace_back(std::move(one));
          out.emplace_back(draw::Spun{std::move(items), UPRIGHT_ANGLE, false, false, centre});
        }
      }
      s = e;
    }
  }
  list = std::move(out);
}

// A group calls this again for its children with its spin added to `outer`. Each item applies its
// own spin alone, as the surrounding groups wrap what is appended here.
void item_in(const doc::Document& doc, const page::Placed& placed, const DisplayOptions& options, float alpha,
             const geom::Spin& outer, DrawList& out) {
  page::visit_item(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, page::Lines>) {
          if (!v.layout) return;
          // Unturned lines go straight to `out` at their origin. Turned ones are laid out from (0,
          // 0), and the `Turned` item then carries them to the origin.
          if (v.turn == 0) {
            lines(doc, v.story, v.path.indices(), *v.layout, v.first_line, v.end_line, v.origin.x, v.origin.y, options, alpha,
                  out);
            return;
          }
          DrawList list;
          lines(doc, v.story, v.path.indices(), *v.layout, v.first_line, v.end_line, 0, 0, options, alpha, list);
          // Runs of a turned block carry no link; their coordinates are local to the block, not to
          // the page.
          for (Draw& d : list)
            if (auto* run = d.as<draw::Glyphs>()) run->link.reset();
          // Has to happen before the list is moved into its `Turned` item, and just for turn 1,
          // the one that the 270 degrees complete.
          if (v.turn == 1) upright_runs(list);
          out.emplace_back(draw::Turned{std::move(list), v.origin, v.turn});
        } else if constexpr (std::is_same_v<T, page::Fill>) {
          out.emplace_back(draw::FillRect{v.rect, alpha, v.color});
        } else if constexpr (std::is_same_v<T, page::Rule>) {
          const doc::Border b = rule_border(v);
          // A thick rule is at least 1.5 wide, others at least 0.25, so a width of 0.1 or an
          // unusable one still leaves a visible line.
          const float least = b.style == doc::BorderStyle::Thick ? 1.5f : 0.25f;
          const float width = finite(b.width) ? std::max(b.width, least) : least;
          out.emplace_back(draw::Line{v.x0, v.y0, v.x1, v.y1, width, alpha, b.color.value_or(Rgb{0, 0, 0}),
                                      border_line_style(b.style)});
        } else if constexpr (std::is_same_v<T, page::Picture>) {
          DrawList list;
          picture_draws(draw::Picture{v.media, v.rect, v.crop, alpha, v.grayscale},
                        {v.border, v.border_width, v.effects, v.geometry, v.geometry_adj}, list);
          spun(v.spin, v.rect, std::move(list), out);
        } else if constexpr (std::is_same_v<T, page::Shape>) {
          const doc::ShapeEffects effects = shadow_corrected(v.effects, combine(outer, v.spin));
          std::optional<Arrows> arrows;
          if (v.arrows) arrows = Arrows{v.arrows->first, v.arrows->second};
          DrawList list;
          shape_draws(v.rect, v.kind, v.fill, v.stroke, v.stroke_width, effects,
                      v.freeform ? v.freeform->get() : nullptr, arrows, options.hide_ink, list,
                      v.look ? v.look->get() : nullptr);
          spun(v.spin, v.rect, std::move(list), out);
        } else if constexpr (std::is_same_v<T, page::Graphic>) {
          const doc::Graphic* graphic = v.graphic ? v.graphic->get() : nullptr;
          // An item may bring its graphic along; otherwise it is looked up in the document by
          // story, path and offset. If neither gives one, nothing is drawn.
          if (!graphic) {
            const doc::InlineObject* o = anchored(doc, v.story, v.path.indices(), v.offset);
            const auto* g = o ? std::get_if<doc::obj::Graphic>(&o->value) : nullptr;
            if (g) graphic = g->graphic.get();
          }
          if (!graphic) return;
          spun(v.spin, v.rect, graphic_draws(doc.settings.minor_font, *graphic, v.rect, alpha), out);
        } else if constexpr (std::is_same_v<T, page::Group>) {
          const geom::Spin inner = combine(outer, v.spin);
          DrawList members;
          for (const page::Placed& child : v.children) item_in(doc, child, options, alpha, inner, members);
          DrawList clip;
          // Placed groups are always clipped to their rectangle, unlike those in `object_draws`,
          // where that needs a canvas. The clip sits inside the spin and so turns with the group.
          clip.emplace_back(draw::Clip{std::move(members), v.rect});
          spun(v.spin, v.rect, std::move(clip), out);
        }
        // Cells and objects are boxes for hit testing and WordArt lookup.
      },
      placed);
}

}  // namespace brivel::layout::display
