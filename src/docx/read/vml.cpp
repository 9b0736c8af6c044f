// VML: the drawings of older documents (`w:pict`) and the previews of OLE
// objects (`w:object`). The first VML element of the container becomes a
// picture, a text box, WordArt (a text path: its text stretched over the
// shape's box, bent as its shape type and adjust values say, in its fill,
// straight gradient, line and shadow) or one of the simple shapes
// (line, rectangle, rounded rectangle, oval; a rectangle marked as a
// horizontal line spans its share of the text width); anything else gives
// nothing, and the run
// reader counts it as passed over. An OLE object read as a picture also
// keeps its whole `w:object` with the parts it refers to, so that a save
// writes the object back.

#include "docx/read/reader.h"

#include "docx/read/drawing_color.h"
#include "docx/read/floating.h"
#include "docx/units.h"
#include "docx/vml/watermark.h"
#include "docx/read/embed.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::read {

namespace {

constexpr float MAX_SIDE = 14'400.0f;
constexpr float MAX_STROKE = 100.0f;
constexpr float DEFAULT_STROKE = 0.75f;

// Attribute by its exact name: VML elements carry plain "id" attributes
// that the prefixed lookups must not mistake for "r:id".
std::optional<std::string_view> exact_attr(const El& el, std::string_view name) {
  for (const Attr& a : el.attrs)
    if (a.name == name) return std::string_view(a.value);
  return std::nullopt;
}

bool vml_false(std::optional<std::string_view> v) { return v && (*v == "false" || *v == "f" || *v == "0"); }
bool vml_true(std::optional<std::string_view> v) { return v && (*v == "true" || *v == "t" || *v == "1"); }

// The share of the text width a horizontal line (`o:hr`) spans: `o:hrpct`
// in tenths of a percent, the whole width when it is 0, absent or
// unreadable.
float rule_share(std::optional<std::string_view> pct) {
  const auto n = pct ? units::int_of(*pct) : std::nullopt;
  if (!n || *n <= 0) return 1.0f;
  return static_cast<float>(std::min<int64_t>(*n, 1000)) / 1000.0f;
}

float points(std::optional<std::string_view> text, float fallback) {
  if (!text) return fallback;
  const auto v = units::measure(*text, 1.0f);
  return v && std::isfinite(*v) ? *v : fallback;
}

struct Point {
  float x = 0;
  float y = 0;
};

Point vml_point(std::optional<std::string_view> attr) {
  const std::string_view text = attr.value_or("0,0");
  const size_t comma = text.find(',');
  const std::string_view xs = text.substr(0, comma);
  const std::string_view ys = comma == std::string_view::npos ? std::string_view("0") : text.substr(comma + 1);
  const auto coord = [](std::string_view s) { return std::clamp(points(s, 0.0f), -MAX_SIDE, MAX_SIDE); };
  return {coord(xs), coord(ys)};
}

// A text box's insets ("l,t,r,b": lengths with units, bare numbers in EMU)
// and "resize shape to fit text" (mso-fit-shape-to-text, on the text box or
// on the shape).
void read_vml_body(const El& box, std::string_view shape_style, doc::TextBody& body) {
  if (const auto inset = exact_attr(box, "inset")) {
    std::optional<float>* sides[] = {&body.inset_left, &body.inset_top, &body.inset_right, &body.inset_bottom};
    std::string_view rest = *inset;
    for (std::optional<float>* side : sides) {
      const size_t comma = rest.find(',');
      const std::string_view part = rest.substr(0, comma);
      if (const auto v = units::measure(part, 12'700.0f); v && std::isfinite(*v) && !part.empty())
        *side = std::clamp(*v, 0.0f, MAX_SIDE);
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
  const auto fits = [](std::optional<std::string_view> v) { return v && (*v == "t" || *v == "true"); };
  body.auto_fit = fits(story::vml_style(exact_attr(box, "style").value_or(""), "mso-fit-shape-to-text")) ||
                  fits(story::vml_style(shape_style, "mso-fit-shape-to-text"));
}

// The text-warp preset of a VML shape type: WordArt shape types 136 to
// 175, named by the shape's "o:spt" or its type reference ("#_x0000_t136").
std::string_view wordart_preset(const El& shape) {
  static constexpr std::string_view NAMES[] = {
      "textPlain",         "textStop",           "textTriangle",       "textTriangleInverted",
      "textChevron",       "textChevronInverted", "textRingInside",    "textRingOutside",
      "textArchUp",        "textArchDown",       "textCircle",         "textButton",
      "textArchUpPour",    "textArchDownPour",   "textCirclePour",     "textButtonPour",
      "textCurveUp",       "textCurveDown",      "textCascadeUp",      "textCascadeDown",
      "textWave1",         "textWave2",          "textDoubleWave1",    "textWave4",
      "textInflate",       "textDeflate",        "textInflateBottom",  "textDeflateBottom",
      "textInflateTop",    "textDeflateTop",     "textDeflateInflate", "textDeflateInflateDeflate",
      "textFadeRight",     "textFadeLeft",       "textFadeUp",         "textFadeDown",
      "textSlantUp",       "textSlantDown",      "textCanUp",          "textCanDown",
  };
  constexpr int64_t FIRST = 136;
  std::optional<int64_t> type = units::int_of(exact_attr(shape, "o:spt").value_or(""));
  if (!type) {
    const std::string_view ref = exact_attr(shape, "type").value_or("");
    if (const size_t at = ref.rfind("_t"); at != std::string_view::npos) type = units::int_of(ref.substr(at + 2));
  }
  if (!type || *type < FIRST || *type >= FIRST + static_cast<int64_t>(std::size(NAMES))) return "textPlain";
  return NAMES[*type - FIRST];
}

// How VML WordArt is painted beyond its text: the shape's fill (a colour at
// an opacity, or a straight gradient), its line and its shadow.
struct ArtLook {
  std::optional<doc::Rgb> fill;
  float opacity = 1;
  /// Gradient stops (position 0..1, colour, opacity) and the direction in
  /// degrees clockwise from the x axis; no stops: a plain fill.
  struct Stop {
    float pos = 0;
    doc::Rgb color;
    float opacity = 1;
  };
  std::vector<Stop> stops;
  float angle = 90;
  std::optional<doc::Rgb> stroke;
  float stroke_width = 0;
  /// A hard shadow: colour, opacity, offset right and down in points.
  struct Shadow {
    doc::Rgb color{128, 128, 128};
    float opacity = 1;
    float dx = 2;
    float dy = 2;
  };
  std::optional<Shadow> shadow;
};

std::string emu(float points) { return std::to_string(std::lround(std::clamp(points, 0.0f, 2000.0f) * 12'700.0f)); }
std::string thousandths(float fraction) { return std::to_string(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 100'000.0f)); }

void art_color(W& w, doc::Rgb color, float opacity) {
  if (opacity >= 1) {
    w.empty("w14:srgbClr", {{"w14:val", color.hex()}});
    return;
  }
  w.open("w14:srgbClr", {{"w14:val", color.hex()}});
  w.empty("w14:alpha", {{"w14:val", thousandths(1 - opacity)}});
  w.close("w14:srgbClr");
}

// The WordArt text of a VML text path as a text box's content: one centred
// paragraph in the path's font, filled with the shape's fill and outlined
// with its line, with its shadow. Nothing when the path shows no text.
std::optional<std::string> wordart_content(const El& path, const ArtLook& look) {
  constexpr float DEFAULT_SIZE = 36;
  const auto text = exact_attr(path, "string");
  if (!text || text->empty() || (!look.fill && !look.stroke)) return std::nullopt;
  const std::string_view style = exact_attr(path, "style").value_or("");
  std::string font;
  if (const auto f = story::vml_style(style, "font-family")) {
    font = std::string(*f);
    std::erase(font, '"');
    std::erase(font, '\'');
  }
  float size = DEFAULT_SIZE;
  if (const auto v = story::vml_style(style, "font-size"))
    if (const auto pt = units::measure(*v, 1.0f); pt && std::isfinite(*pt) && *pt > 0) size = *pt;
  size = std::clamp(size, 1.0f, 800.0f);
  const auto has = [&](std::string_view name, std::string_view value) {
    const auto v = story::vml_style(style, name);
    return v && *v == value;
  };
  W w;
  w.open("w:txbxContent", {{"xmlns:w", uri::NS_W}, {"xmlns:w14", uri::NS_W14}});
  w.open("w:p");
  w.open("w:pPr");
  w.val("w:jc", "center");
  w.close("w:pPr");
  w.open("w:r");
  w.open("w:rPr");
  if (!font.empty()) w.empty("w:rFonts", {{"w:ascii", font}, {"w:hAnsi", font}, {"w:cs", font}, {"w:eastAsia", font}});
  if (has("font-weight", "bold")) w.empty("w:b");
  if (has("font-style", "italic")) w.empty("w:i");
  if (look.fill) w.val("w:color", look.fill->hex());
  w.val("w:sz", std::to_string(static_cast<int>(std::lround(size * 2))));
  if (const auto& sh = look.shadow) {
    const float dist = std::hypot(sh->dx, sh->dy);
    double dir = std::atan2(double(sh->dy), double(sh->dx)) * 180.0 / M_PI;
    if (dir < 0) dir += 360;
    w.open("w14:shadow", {{"w14:blurRad", "0"},
                          {"w14:dist", emu(dist)},
                          {"w14:dir", std::to_string(std::clamp<long>(std::lround(dir * 60'000.0), 0, 21'599'999))},
                          {"w14:sx", "100000"},
                          {"w14:sy", "100000"},
                          {"w14:kx", "0"},
                          {"w14:ky", "0"},
                          {"w14:algn", "none"}});
    art_color(w, sh->color, sh->opacity);
    w.close("w14:shadow");
  }
  if (look.stroke) {
    w.open("w14:textOutline", {{"w14:w", std::to_string(std::lround(look.stroke_width * 12'700.0f))}});
    w.open("w14:solidFill");
    w.empty("w14:srgbClr", {{"w14:val", look.stroke->hex()}});
    w.close("w14:solidFill");
    w.close("w14:textOutline");
  }
  if (!look.fill) {
    w.open("w14:textFill");
    w.empty("w14:noFill");
    w.close("w14:textFill");
  } else if (!look.stops.empty()) {
    w.open("w14:textFill");
    w.open("w14:gradFill");
    w.open("w14:gsLst");
    for (const ArtLook::Stop& st : look.stops) {
      w.open("w14:gs", {{"w14:pos", thousandths(st.pos)}});
      art_color(w, st.color, st.opacity);
      w.close("w14:gs");
    }
    w.close("w14:gsLst");
    double angle = std::fmod(double(look.angle), 360.0);
    if (!std::isfinite(angle)) angle = 90;
    if (angle < 0) angle += 360;
    w.empty("w14:lin", {{"w14:ang", std::to_string(std::clamp<long>(std::lround(angle * 60'000.0), 0, 21'599'999))},
                        {"w14:scaled", "0"}});
    w.close("w14:gradFill");
    w.close("w14:textFill");
  } else if (look.opacity < 1) {
    w.open("w14:textFill");
    w.open("w14:solidFill");
    art_color(w, *look.fill, look.opacity);
    w.close("w14:solidFill");
    w.close("w14:textFill");
  }
  w.close("w:rPr");
  w.leaf("w:t", {{"xml:space", "preserve"}}, *text);
  w.close("w:r");
  w.close("w:p");
  w.close("w:txbxContent");
  return std::move(w.buf);
}

// A VML fraction: a plain number, or a 16.16 number ending in "f";
// `fallback` when missing or unreadable, else clamped to lo..hi.
float vml_fraction(std::optional<std::string_view> text, float fallback, float lo = 0, float hi = 1) {
  if (!text || text->empty()) return fallback;
  std::string_view o = *text;
  std::optional<float> v;
  if (o.ends_with('f')) {
    // 16.16: "65536f" is 1 (beyond the range of lengths, so not read as one).
    if (const auto n = units::int_of(o.substr(0, o.size() - 1)))
      v = static_cast<float>(std::clamp<int64_t>(*n, -(int64_t{1} << 40), int64_t{1} << 40)) / 65536.0f;
  } else if (o.ends_with('%')) {
    if (const auto n = units::measure(o.substr(0, o.size() - 1), 1.0f)) v = *n / 100.0f;
  } else {
    v = units::measure(o, 1.0f);
  }
  return v && std::isfinite(*v) ? std::clamp(*v, lo, hi) : fallback;
}

// The opacity of a VML fill.
float vml_opacity(const El& shape) {
  const El* fill = shape.child("v:fill");
  return vml_fraction(fill ? exact_attr(*fill, "opacity") : std::nullopt, 1);
}

// A VML colour, or one made from the fill colour ("fill darken(118)",
// "fill lighten(200)": towards black or white by that many 255ths).
std::optional<doc::Rgb> vml_color_from(std::string_view text, doc::Rgb fill) {
  if (const auto c = drawing_color::vml_color(text)) return c;
  const auto shade = [&](std::string_view name) -> std::optional<float> {
    const size_t at = text.find(name);
    if (at == std::string_view::npos || !text.starts_with("fill")) return std::nullopt;
    std::string_view n = text.substr(at + name.size());
    n = n.substr(0, n.find(')'));
    const auto v = units::int_of(n);
    return v ? std::optional(static_cast<float>(std::clamp<int64_t>(*v, 0, 255)) / 255.0f) : std::nullopt;
  };
  const auto mix = [&](float k, uint8_t toward) {
    const auto one = [&](uint8_t c) { return static_cast<uint8_t>(std::lround(c * k + toward * (1 - k))); };
    return doc::Rgb{one(fill.r), one(fill.g), one(fill.b)};
  };
  if (const auto k = shade("darken(")) return mix(*k, 0);
  if (const auto k = shade("lighten(")) return mix(*k, 255);
  return std::nullopt;
}

// What of a VML WordArt's look can be drawn: its fill (a colour, or a
// straight gradient from `color2` towards the fill colour, turned by
// `angle` and folded at `focus`), its line and a shadow. What cannot is
// named in `unshown`.
ArtLook art_look(const El& shape, std::optional<doc::Rgb> fill, std::optional<doc::Rgb> stroke, float stroke_width,
                 std::vector<std::string>& unshown) {
  ArtLook look;
  look.fill = fill;
  look.stroke = stroke;
  look.stroke_width = stroke_width;
  look.opacity = vml_opacity(shape);
  const auto note = [&](std::string what) {
    if (std::find(unshown.begin(), unshown.end(), what) == unshown.end()) unshown.push_back(std::move(what));
  };
  if (const El* f = shape.child("v:fill"); f && fill) {
    const std::string_view type = exact_attr(*f, "type").value_or("solid");
    if (type == "gradient" || type == "gradientRadial" || type == "gradientUnscaled") {
      if (type != "gradient") note("a radial gradient (drawn straight)");
      if (exact_attr(*f, "colors")) note("a gradient's colours between its ends");
      const doc::Rgb two =
          vml_color_from(exact_attr(*f, "color2").value_or(""), *fill).value_or(doc::Rgb{255, 255, 255});
      const float op2 = vml_fraction(exact_attr(*f, "o:opacity2"), look.opacity);
      // The colours run from `color2` to the fill colour along the angle's
      // direction (0: downwards, 90: to the right); a focus between the
      // ends puts `color2` there with the fill colour at both ends, a
      // negative one swaps the two colours' parts.
      float focus = vml_fraction(exact_attr(*f, "focus"), 0, -1, 1);
      ArtLook::Stop a{0, two, op2}, b{0, *fill, look.opacity};
      if (focus < 0) {
        std::swap(a, b);
        focus = -focus;
      }
      if (focus > 0) look.stops.push_back({0, b.color, b.opacity});
      look.stops.push_back({focus, a.color, a.opacity});
      if (focus < 1) look.stops.push_back({1, b.color, b.opacity});
      const float angle = vml_fraction(exact_attr(*f, "angle"), 0, -36000, 36000);
      look.angle = 90 - angle;
    } else if (type != "solid") {
      note("a picture or pattern fill (drawn in its colour)");
    }
  }
  if (const El* sh = shape.child("v:shadow"); sh && vml_true(exact_attr(*sh, "on"))) {
    ArtLook::Shadow shadow;
    if (const auto c = exact_attr(*sh, "color"))
      shadow.color = vml_color_from(*c, fill.value_or(doc::Rgb{})).value_or(shadow.color);
    shadow.opacity = vml_fraction(exact_attr(*sh, "opacity"), 1);
    const Point off = vml_point(exact_attr(*sh, "offset").value_or("2pt,2pt"));
    shadow.dx = off.x;
    shadow.dy = off.y;
    const std::string_view type = exact_attr(*sh, "type").value_or("single");
    if (type != "single") note("a " + std::string(type) + " shadow (drawn as a plain one)");
    look.shadow = shadow;
  }
  if (const El* x = shape.child("o:extrusion"); x && vml_true(exact_attr(*x, "on"))) note("its 3-D extrusion");
  return look;
}

// The adjust values of a VML WordArt shape in the DrawingML units of its
// text warp: the shape's own `adj` list, where it differs from its shape
// type's. Arches and circles take an angle (16.16 degrees, counted
// anticlockwise) as the warp's start angle in 60000ths clockwise; the
// other warps a length of the 21,600-unit box as a share of 100,000.
void wordart_adjust(const El& shape, const El& container, doc::TextWarp& warp) {
  const auto own = exact_attr(shape, "adj");
  if (!own) return;
  std::optional<std::string_view> defaults;
  if (const auto type = exact_attr(shape, "type"); type && type->starts_with('#'))
    for (const El& t : container.els())
      if (t.local() == "shapetype" && exact_attr(t, "id") == type->substr(1)) defaults = exact_attr(t, "adj");
  const auto entry = [](std::string_view list, size_t k) -> std::optional<int64_t> {
    for (size_t i = 0; i < k; ++i) {
      const size_t comma = list.find(',');
      if (comma == std::string_view::npos) return std::nullopt;
      list = list.substr(comma + 1);
    }
    return units::int_of(list.substr(0, list.find(',')));
  };
  const std::string_view p = warp.preset;
  const bool angular = p == "textArchUp" || p == "textArchDown" || p == "textCircle" || p == "textButton" ||
                       p == "textArchUpPour" || p == "textArchDownPour" || p == "textCirclePour" ||
                       p == "textButtonPour";
  const bool two = p == "textWave1" || p == "textWave2" || p == "textWave4" || p == "textDoubleWave1" ||
                   p == "textArchUpPour" || p == "textArchDownPour" || p == "textCirclePour" ||
                   p == "textButtonPour";
  for (size_t k = 0; k < (two ? 2u : 1u); ++k) {
    const auto v = entry(*own, k);
    if (!v || (defaults && entry(*defaults, k) == v)) continue;
    const double raw = static_cast<double>(std::clamp<int64_t>(*v, -1'000'000'000, 1'000'000'000));
    double value = 0;
    if (angular && k == 0) {
      double degrees = std::fmod(360.0 - raw / 65536.0, 360.0);
      if (degrees < 0) degrees += 360;
      value = degrees * 60'000.0;
    } else if (k == 1 && (p.starts_with("textWave") || p.starts_with("textDoubleWave"))) {
      value = (raw - 10'800.0) * 100'000.0 / 21'600.0;  // a shift from the middle
    } else {
      value = raw * 100'000.0 / 21'600.0;
    }
    warp.set_adj(two ? (k == 0 ? "adj1" : "adj2") : "adj", std::llround(value));
  }
}

}  // namespace

std::optional<doc::InlineObject> Reader::read_vml(uint32_t depth, const El& container, const Rels& rels) {
  const El* shape = nullptr;
  for (const El& c : container.els())
    if (c.name.starts_with("v:") && c.local() != "shapetype") {
      shape = &c;
      break;
    }
  if (!shape) return std::nullopt;

  const std::string_view style = exact_attr(*shape, "style").value_or("");
  const auto side = [&](std::string_view name) {
    return std::clamp(points(story::vml_style(style, name), 0.0f), 0.0f, MAX_SIDE);
  };
  const float w = side("width"), h = side("height");
  doc::Float fl = story::vml_float(*shape, style);

  if (const El* image = shape->find("v:imagedata")) {
    auto id = exact_attr(*image, "r:id");
    if (!id) id = exact_attr(*image, "r:pict");
    if (!id) return std::nullopt;
    auto media = media_for(rels, *id);
    if (!media) return std::nullopt;
    doc::obj::Image pic;
    pic.media = std::move(*media);
    pic.w = w;
    pic.h = h;
    auto alt = exact_attr(*shape, "alt");
    if (!alt) alt = exact_attr(*image, "o:title");
    pic.alt = std::string(alt.value_or(""));
    pic.float_ = std::move(fl);
    return doc::InlineObject(std::move(pic));
  }

  std::optional<doc::Rgb> stroke;
  if (!vml_false(exact_attr(*shape, "stroked"))) {
    const auto color = exact_attr(*shape, "strokecolor");
    stroke = color ? drawing_color::vml_color(*color) : std::optional<doc::Rgb>(doc::Rgb{0, 0, 0});
  }
  const float stroke_width = std::clamp(points(exact_attr(*shape, "strokeweight"), DEFAULT_STROKE), 0.0f, MAX_STROKE);
  std::optional<doc::Rgb> fill;
  if (!vml_false(exact_attr(*shape, "filled"))) {
    const auto color = exact_attr(*shape, "fillcolor");
    fill = color ? drawing_color::vml_color(*color) : std::optional<doc::Rgb>(doc::Rgb{255, 255, 255});
  }

  doc::obj::Shape s;
  s.w = w;
  s.h = h;
  s.stroke = stroke;
  s.stroke_width = stroke_width;
  if (const El* content = shape->find("w:txbxContent"); content && depth < MAX_BOX_DEPTH) {
    s.kind = doc::ShapeKind::TextBox;
    s.fill = fill;
    s.story = read_textbox(depth, *content, rels);
    if (const El* box = shape->child("v:textbox"); box && s.story) read_vml_body(*box, style, doc.parts[*s.story].body);
    s.float_ = std::move(fl);
    return doc::InlineObject(std::move(s));
  }

  // WordArt: the text path's text bent into the shape's box (the standard
  // watermark is the document's and stays with the kept markup).
  if (const El* path = shape->child("v:textpath"); path && depth < MAX_BOX_DEPTH && !vml::watermark_of(container)) {
    const auto content = wordart_content(*path, art_look(*shape, fill, stroke, stroke_width, wordart_unshown));
    if (!content) return std::nullopt;
    const auto parsed = xml::parse_ns(*content, {});
    if (!parsed) return std::nullopt;
    s.kind = doc::ShapeKind::Rectangle;
    s.stroke = std::nullopt;
    s.story = read_textbox(depth, *parsed, rels);
    if (!s.story) return std::nullopt;
    doc::TextBody& body = doc.parts[*s.story].body;
    body.no_wrap = true;
    body.fit_text = true;
    body.inset_left = body.inset_top = body.inset_right = body.inset_bottom = 0.0f;
    s.extra.warp = doc::TextWarp::make(wordart_preset(*shape));
    if (s.extra.warp) wordart_adjust(*shape, container, *s.extra.warp);
    s.float_ = std::move(fl);
    return doc::InlineObject(std::move(s));
  }

  const std::string_view local = shape->local();
  if (local == "line") {
    const Point from = vml_point(exact_attr(*shape, "from"));
    const Point to = vml_point(exact_attr(*shape, "to"));
    fl.x = std::clamp(fl.x + std::min(from.x, to.x), -MAX_SIDE, MAX_SIDE);
    fl.y = std::clamp(fl.y + std::min(from.y, to.y), -MAX_SIDE, MAX_SIDE);
    if (from.x > to.x) fl.flip_h = !fl.flip_h;
    if (from.y > to.y) fl.flip_v = !fl.flip_v;
    s.kind = doc::ShapeKind::Line;
    s.w = std::min(std::abs(to.x - from.x), MAX_SIDE);
    s.h = std::min(std::abs(to.y - from.y), MAX_SIDE);
    if (const El* st = shape->child("v:stroke")) {
      const auto arrow = [&](std::string_view name) {
        const auto v = exact_attr(*st, name);
        return v && *v != "none";
      };
      s.extra.arrow_start = arrow("startarrow");
      s.extra.arrow_end = arrow("endarrow");
    }
    if (!s.stroke) return std::nullopt;
  } else {
    if (local == "rect") s.kind = doc::ShapeKind::Rectangle;
    else if (local == "roundrect") s.kind = doc::ShapeKind::RoundedRectangle;
    else if (local == "oval") s.kind = doc::ShapeKind::Ellipse;
    else return std::nullopt;
    s.fill = fill;
    if (!s.stroke && !s.fill) return std::nullopt;
    // A horizontal line spans a share of the text width whatever its own
    // width says (Word writes 0): the share is kept as a negative width
    // until every story is read and the width is known (`size_rules`).
    if (local == "rect" && fl.wrap == doc::Wrap::Inline && vml_true(exact_attr(*shape, "o:hr"))) {
      s.w = -rule_share(exact_attr(*shape, "o:hrpct"));
      rules_seen = true;
    }
  }
  s.float_ = std::move(fl);
  return doc::InlineObject(std::move(s));
}

std::optional<doc::InlineObject> Reader::read_object(uint32_t depth, const El& object, const Rels& rels) {
  std::optional<doc::InlineObject> out = read_vml(depth, object, rels);
  if (!out) {
    const El* drawing = object.child("w:drawing");
    if (!drawing) return std::nullopt;
    out = read_drawing(depth, *drawing, rels);
    if (!out) return std::nullopt;
  }
  if (auto* image = out->as<doc::InlineObject::Image>()) image->embedded = keep_embedded(object, rels, {});
  return out;
}

std::optional<doc::InlineObject> Reader::keep_vml(const El& pict) {
  // Only a VML drawing is worth keeping; an empty container stays passed
  // over.
  const auto els = pict.els();
  if (std::none_of(els.begin(), els.end(),
                   [](const El& c) { return c.name.starts_with("v:") && c.local() != "shapetype"; }))
    return std::nullopt;
  // Markup that names parts would need them carried too; such a drawing
  // stays passed over (and said).
  std::vector<std::string> ids;
  if (!embed::rel_ids(pict, ids, 0) || !ids.empty()) return std::nullopt;
  std::string xml = "<w:r>" + pict.to_xml() + "</w:r>";
  if (xml.size() > doc::Embedded::MAX_XML) return std::nullopt;
  if (const auto wm = vml::watermark_of(pict)) {
    // The first watermark of the document is the model's; the markup stays
    // where it was, and the writer puts the model's watermark there.
    if (!doc.settings.watermark) doc.settings.watermark = *wm;
    return doc::InlineObject(doc::obj::Opaque{std::string(vml::WATERMARK_FORMAT), std::move(xml), ""});
  }
  ++passed.kept_vml;
  return doc::InlineObject(doc::obj::Opaque{"docx", std::move(xml), ""});
}

void Reader::size_rules() {
  if (!rules_seen) return;
  using IO = doc::InlineObject;
  const doc::SectionProps& sect = doc.last_section;
  const float text = sect.page_w - sect.margin_left - sect.margin_right - sect.gutter;
  const float width = std::isfinite(text) ? std::clamp(text, 18.0f, MAX_SIDE) : 18.0f;
  const auto rule = [](const IO& o) {
    const auto* s = o.as<IO::Shape>();
    return s != nullptr && s->w < 0;
  };
  doc.objects_mut(rule, [&](IO& o) {
    if (auto* s = o.as<IO::Shape>(); s && s->w < 0) s->w = std::min(-s->w, 1.0f) * width;
  });
}

}  // namespace brivel::docx::read
