// The shapes of a diagram drawing part: collecting them through their
// groups, fitting the drawing into its object and drawing each shape.

#include "docx/read/diagram/diagram.h"

#include "docx/read/drawing_color.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::read::diagram {

namespace {

// Bounds each number before it enters a product: eight nested group scales of up to 1e9 each still
// stay far inside the range of a double.
double clamp_emu(double v) { return std::clamp(v, -MAX_EMU, MAX_EMU); }

// An integer attribute, clamped; nothing when missing or unreadable.
std::optional<double> int_attr(const El* el, std::string_view name) {
  if (!el) return std::nullopt;
  const auto text = el->attr(name);
  const auto v = text ? units::int_of(*text) : std::nullopt;
  if (!v) return std::nullopt;
  return clamp_emu(static_cast<double>(*v));
}

// NaN is tested first because std::clamp hands it straight back, both of its comparisons being
// false.
float clamp_point(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<float>(std::clamp(v, -MAX_COORD, MAX_COORD));
}

// A missing element, a missing attribute and any spelling other than "true" or "1" all count as
// off.
bool on(const El* el, std::string_view name) {
  const auto v = el ? el->attr(name) : std::nullopt;
  return v && (*v == "true" || *v == "1");
}

// The group's own transform composed onto its parent's.
Xf group_xf(const El& group, Xf t) {
  const El* pr = group.child("dsp:grpSpPr");
  const El* xfrm = pr ? pr->child("a:xfrm") : nullptr;
  if (!xfrm) return t;
  auto read = [&](std::string_view el, std::string_view name) {
    return int_attr(xfrm->child(el), name).value_or(0);
  };
  const double ext_cx = read("a:ext", "cx"), ext_cy = read("a:ext", "cy");
  const double ch_cx = read("a:chExt", "cx"), ch_cy = read("a:chExt", "cy");
  // The child extent is a divisor, so it must be above zero; otherwise the axis keeps scale 1. An
  // ext of 2,000 over a chExt of 4,000 gives 0.5, and an ext of 0 collapses the group on that
  // axis.
  const double kx = ext_cx >= 0 && ch_cx > 0 ? ext_cx / ch_cx : 1;
  const double ky = ext_cy >= 0 && ch_cy > 0 ? ext_cy / ch_cy : 1;
  // Makes the child origin land on the group's offset. With off 1,000, chOff 400 and scale 0.5 the
  // shift is 800, so a child at 400 goes to 200 + 800 = 1,000.
  const double ox = read("a:off", "x") - read("a:chOff", "x") * kx;
  const double oy = read("a:off", "y") - read("a:chOff", "y") * ky;
  // The group's mapping runs first and the parent's second: t.sx × (kx × x + ox) + t.ox,
  // multiplied out. The group's shift must therefore be scaled by the parent too.
  return {kx * t.sx, ox * t.sx + t.ox, ky * t.sy, oy * t.sy + t.oy};
}

bool is_fill(std::string_view n) {
  return n == "a:noFill" || n == "a:gradFill" || n == "a:pattFill" || n == "a:solidFill";
}

// A style reference's colour: none for index 0.
std::optional<Rgb> style_ref(const El* style, std::string_view name, std::span<const Rgb> theme) {
  const El* ref = style ? style->child(name) : nullptr;
  // Only the literal "0" means none; a reference without an idx still gives its colour.
  if (!ref || ref->attr("idx") == std::optional<std::string_view>("0")) return std::nullopt;
  return drawing_color::color(*ref, theme);
}

}  // namespace

std::optional<Box> xfrm_box(const El& xfrm) {
  const El* off = xfrm.child("a:off");
  const El* ext = xfrm.child("a:ext");
  if (!off || !ext) return std::nullopt;
  const auto x = int_attr(off, "x"), y = int_attr(off, "y");
  const auto cx = int_attr(ext, "cx"), cy = int_attr(ext, "cy");
  // All four numbers are required, as a box with a guessed side would distort the fit of the whole
  // drawing. A negative extent is kept as zero.
  if (!x || !y || !cx || !cy) return std::nullopt;
  return Box{*x, *y, std::max(*cx, 0.0), std::max(*cy, 0.0)};
}

void collect(const El& el, Xf t, uint32_t depth, std::vector<Collected>& out) {
  // At the depth limit the shapes directly inside the group are still taken; only its subgroups
  // are left out, which bounds the recursion.
  if (depth >= MAX_DEPTH) {
    for (const El& sp : el.children("dsp:sp"))
      if (out.size() < MAX_SHAPES) out.emplace_back(t, &sp);
    return;
  }
  for (const El& c : el.els()) {
    if (c.name == "dsp:sp") {
      if (out.size() < MAX_SHAPES) out.emplace_back(t, &c);
    } else if (c.name == "dsp:grpSp") {
      collect(c, group_xf(c, t), depth + 1, out);
    }
  }
}

std::vector<Drawable> drawable(std::span<const Collected> shapes) {
  std::vector<Drawable> out;
  out.reserve(shapes.size());
  for (const auto& [xf, sp] : shapes) {
    const El* pr = sp->child("dsp:spPr");
    const El* xfrm = pr ? pr->child("a:xfrm") : nullptr;
    // Shapes without a box leave here, so that they neither count in the extents nor reach
    // shape().
    if (const auto box = xfrm ? xfrm_box(*xfrm) : std::nullopt) out.push_back({xf, sp, *box});
  }
  return out;
}

std::vector<GraphicItem> diagram_items(const El& root, std::span<const Rgb> theme, float width, float height,
                                       const ImageResolver& resolve) {
  std::vector<GraphicItem> out;
  const El* tree = root.find("dsp:spTree");
  if (!tree) return out;
  std::vector<Collected> shapes;
  collect(*tree, {}, 0, shapes);
  const std::vector<Drawable> kept = drawable(shapes);

  // The extents start at 0 and only grow, so they are measured from the drawing's origin. Shapes
  // at negative positions don't enlarge them, and nothing is shifted to make room.
  double ext_x = 0, ext_y = 0;
  for (const Drawable& d : kept) {
    const double right = (d.box.x + d.box.cx) * d.xf.sx + d.xf.ox;
    const double bottom = (d.box.y + d.box.cy) * d.xf.sy + d.xf.oy;
    if (!std::isnan(right)) ext_x = std::max(ext_x, right);
    if (!std::isnan(bottom)) ext_y = std::max(ext_y, bottom);
  }
  const double w = std::isfinite(width) && width > 0 ? width * EMU_PER_POINT : 0;
  const double h = std::isfinite(height) && height > 0 ? height * EMU_PER_POINT : 0;
  // Starting at 1 means the drawing is never enlarged, and one factor for both axes keeps its
  // proportions. A side without a usable size or extent sets no limit.
  double fitted = 1;
  if (w > 0 && ext_x > 0) fitted = std::min(fitted, w / ext_x);
  if (h > 0 && ext_y > 0) fitted = std::min(fitted, h / ext_y);

  // Joins the fit and the change from EMU to points. For a 400 point wide object w is 5,080,000;
  // an extent of 10,160,000 gives fitted 0.5, and that right edge lands at 400 points.
  const double k = fitted / EMU_PER_POINT;
  for (const Drawable& d : kept) {
    if (out.size() >= MAX_ITEMS) break;
    // Offsets are scaled along with the factors because k applies after the group transform.
    const Xf t{d.xf.sx * k, d.xf.ox * k, d.xf.sy * k, d.xf.oy * k};
    shape(*d.sp, t, d.box, theme, static_cast<float>(fitted), resolve, out);
  }
  return out;
}

void shape(const El& sp, Xf t, Box box, std::span<const Rgb> theme, float fitted, const ImageResolver& resolve,
           std::vector<GraphicItem>& out) {
  const double x1 = box.x * t.sx + t.ox, y1 = box.y * t.sy + t.oy;
  const double x2 = (box.x + box.cx) * t.sx + t.ox, y2 = (box.y + box.cy) * t.sy + t.oy;
  // Tested before clamping, so a shape with an unusable corner is dropped whole, text included,
  // instead of being drawn at the limit.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  const double left = std::min(x1, x2), top = std::min(y1, y2);
  const double dw = std::abs(x2 - x1), dh = std::abs(y2 - y1);
  const doc::ItemRect rect = {clamp_point(left), clamp_point(top), clamp_point(dw), clamp_point(dh)};

  // One pass over the shape's properties: the first element of each name.
  const El* pr = nullptr;
  const El* style = nullptr;
  for (const El& c : sp.els()) {
    if (!pr && c.name == "dsp:spPr") pr = &c;
    if (!style && c.name == "dsp:style") style = &c;
  }
  const El *xfrm = nullptr, *blip_fill = nullptr, *fill_el = nullptr, *ln = nullptr, *geom = nullptr;
  if (pr)
    for (const El& c : pr->els()) {
      if (!xfrm && c.name == "a:xfrm") xfrm = &c;
      if (!blip_fill && c.name == "a:blipFill") blip_fill = &c;
      if (!fill_el && is_fill(c.name)) fill_el = &c;
      if (!ln && c.name == "a:ln") ln = &c;
      if (!geom && c.name == "a:prstGeom") geom = &c;
    }

  double degrees = 0;
  if (const auto rot = xfrm ? xfrm->attr("rot") : std::nullopt)
    if (const auto v = units::int_of(*rot)) {
      // The angle is in 60,000ths of a degree and is reduced to one turn. The remainder keeps the
      // sign of the input, hence the correction: -5,400,000 becomes 16,200,000, which is 270
      // degrees.
      int64_t r = *v % 21'600'000;
      if (r < 0) r += 21'600'000;
      degrees = static_cast<double>(r) / 60'000;
    }
  const bool flip_h = on(xfrm, "flipH"), flip_v = on(xfrm, "flipV");

  // A picture fill draws the picture and no outline.
  if (const El* blip = blip_fill ? blip_fill->find("a:blip") : nullptr) {
    if (const auto embed = blip->attr("r:embed"))
      if (auto media = resolve ? resolve(*embed) : std::nullopt)
        out.emplace_back(doc::item::Image{rect, std::move(*media)});
    text(sp, t, box, theme, fitted, false, out);
    return;
  }

  // The shape's own fill element wins over the style even if it yields no colour; the style is
  // asked only when there is no such element.
  const std::optional<Rgb> fill =
      fill_el ? drawing_color::paint(*fill_el, theme) : style_ref(style, "a:fillRef", theme);

  float stroke_width = 0.75f;
  std::optional<Rgb> stroke;
  const El* ln_fill = nullptr;
  if (ln) {
    // The width is in EMU, so 12,700 is 1 point. A missing or unreadable width leaves 0.75.
    if (const auto w = ln->attr("w"))
      if (const auto v = units::int_of(*w))
        stroke_width = static_cast<float>(std::clamp(clamp_emu(static_cast<double>(*v)) / EMU_PER_POINT, 0.0, 100.0));
    for (const El& c : ln->els())
      if (c.name == "a:noFill" || c.name == "a:solidFill" || c.name == "a:gradFill") {
        ln_fill = &c;
        break;
      }
  }
  // An explicit noFill must not fall through to the style's line, so it ends with no colour and
  // width 0. A line element that has only a width still takes its colour from the style.
  if (ln_fill && ln_fill->name == "a:noFill")
    stroke_width = 0;
  else if (ln_fill)
    stroke = drawing_color::paint(*ln_fill, theme);
  else
    stroke = style_ref(style, "a:lnRef", theme);

  const std::string_view preset = geom ? geom->attr("prst").value_or("rect") : "rect";
  const auto kind = kind_of(preset);
  const bool turned = degrees != 0 || flip_h || flip_v;
  // No points means "draw as a kind". Ellipses, hearts and stars have no outline, so they take
  // that way even when turned, with their unrotated rectangle.
  auto points = (kind && !turned) ? std::nullopt : outline(preset, dw, dh, geom);
  if (!points) {
    out.emplace_back(doc::item::Shape{rect, kind.value_or(doc::ShapeKind::Rectangle), fill, stroke, stroke_width});
  } else {
    // An open line has no interior, so its fill is withheld.
    const bool closed = closed_outline(preset);
    out.emplace_back(doc::item::Path{outline_path(*points, dw, dh, flip_h, flip_v, degrees, left, top, closed),
                                     closed ? fill : std::nullopt, stroke, stroke_width});
  }
  // Text goes last to lie over the shape just added.
  text(sp, t, box, theme, fitted, fill.has_value(), out);
}

}  // namespace brivel::docx::read::diagram
