// The WordArt reader. Lengths are EMU, angles 60000ths of a degree,
// percentages thousandths; every value is clamped where it is read and the
// model's sanitising finishes the job.

#include "docx/read/wordart.h"

#include "docx/read/drawing_color.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace brivel::docx::read::wordart {

namespace {

using doc::Rgb;

// A length attribute in points (a bare number is EMU); 0 when missing.
float length(const El& el, std::string_view name) {
  // A missing attribute, text that does not parse and a value that is not finite all come back as
  // 0, so a caller can't tell them from a written 0. A bare "12700" gives 1 point.
  const auto v = el.attr(name);
  if (!v) return 0;
  const auto m = units::measure(*v, 12700.0f);
  return m && std::isfinite(*m) ? *m : 0.0f;
}

std::optional<int64_t> integer(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  return v ? units::int_of(*v) : std::nullopt;
}

// An angle attribute in 60000ths, reduced into one turn, in degrees.
std::optional<double> turn(const El& el, std::string_view name) {
  const auto n = integer(el, name);
  if (!n) return std::nullopt;
  // Reducing the whole number before dividing keeps the step exact. The remainder takes the sign
  // of the dividend, so -5400000 stays -5400000 here, becomes 16200000 on the next line and ends
  // as 270 degrees.
  int64_t r = *n % 21600000;
  if (r < 0) r += 21600000;
  return static_cast<double>(r) / 60000.0;
}

// A fraction attribute in thousandths of a percent, clamped to 0..100000.
std::optional<float> percent(const El& el, std::string_view name) {
  // Nothing is returned only for a missing or unreadable attribute, so each caller picks its own
  // default. A written 50000 gives 50.
  const auto n = integer(el, name);
  if (!n) return std::nullopt;
  return static_cast<float>(std::clamp<int64_t>(*n, 0, 100000)) / 1000.0f;
}

float transparency(float t) { return std::isfinite(t) ? std::clamp(t, 0.0f, 100.0f) : 60.0f; }

bool is_fill(std::string_view n) { return n == "w14:noFill" || n == "w14:gradFill" || n == "w14:solidFill"; }

}  // namespace

std::optional<std::pair<Rgb, float>> color(const El& el, std::span<const Rgb> theme) {
  const El* c = nullptr;
  // The first colour child in document order wins, and later ones are not looked at even when this
  // one turns out to be unreadable.
  for (const El& ch : el.els())
    if (ch.name == "w14:srgbClr" || ch.name == "w14:schemeClr") {
      c = &ch;
      break;
    }
  if (!c) return std::nullopt;
  const auto val = c->attr("w14:val");
  if (!val) return std::nullopt;
  std::optional<Rgb> rgb;
  if (c->name == "w14:srgbClr") {
    rgb = Rgb::parse(*val);
  } else if (const auto s = drawing_color::scheme_slot(*val)) {
    rgb = drawing_color::slot(theme, *s);
  }
  if (!rgb) return std::nullopt;
  // Without an alpha child the colour is fully opaque. The defaults of 60 in read() apply only
  // when there is no colour at all.
  float alpha = 0;
  for (const El& m : c->els()) {
    const auto n = integer(m, "w14:val");
    // A modifier without a readable value counts as 0: lumMod then takes the lightness to 0, while
    // lumOff changes nothing.
    const double f = std::clamp(n ? static_cast<double>(*n) / 100000.0 : 0.0, -10.0, 10.0);
    if (m.name == "w14:alpha") {
      alpha = static_cast<float>(std::clamp(f, 0.0, 1.0) * 100.0);
    } else if (m.name == "w14:lumMod" || m.name == "w14:lumOff") {
      // Modifiers work one after another on the result so far, so their order matters. With a
      // lightness of 0.4, lumMod 75000 then lumOff 25000 gives about 0.55, and the reverse order
      // gives about 0.49.
      auto [h, s, l] = drawing_color::to_hsl(*rgb);
      l = std::clamp(m.name == "w14:lumMod" ? l * f : l + f, 0.0, 1.0);
      rgb = drawing_color::from_hsl(h, s, l);
    }
  }
  return std::pair{*rgb, alpha};
}

std::optional<doc::TextFill> fill(const El& el, std::span<const Rgb> theme) {
  // The element may itself be the fill, as when read() passes an outline's fill, or a wrapper
  // around one, such as w14:textFill.
  const El* f = is_fill(el.name) ? &el : nullptr;
  if (!f)
    for (const El& ch : el.els())
      if (is_fill(ch.name)) {
        f = &ch;
        break;
      }
  if (!f) return std::nullopt;
  if (f->name == "w14:noFill") return doc::TextFill::none();
  if (f->name == "w14:solidFill") {
    const auto c = color(*f, theme);
    if (!c) return std::nullopt;
    return doc::TextFill::solid(c->first, c->second);
  }
  std::vector<doc::GradStop> stops;
  if (const El* list = f->child("w14:gsLst")) {
    size_t seen = 0;
    for (const El& gs : list->children("w14:gs")) {
      // Entries are counted before their colour is read, so one without a usable colour still
      // takes up one of the ten places.
      if (seen++ == 10) break;
      const auto c = color(gs, theme);
      if (!c) continue;
      stops.push_back(doc::GradStop{percent(gs, "w14:pos").value_or(0.0f), c->first, c->second});
    }
  }
  // The angle is 90 only when w14:lin is absent; a w14:lin without a readable angle gives 0.
  float angle = 90;
  if (const El* lin = f->child("w14:lin")) angle = static_cast<float>(turn(*lin, "w14:ang").value_or(0.0));
  return doc::TextFill::gradient(std::move(stops), angle).sanitized();
}

bool read(const El& el, std::span<const Rgb> theme, doc::TextEffects& fx) {
  const std::string_view n = el.name;
  if (n == "w14:glow") {
    const auto c = color(el, theme);
    doc::Glow g;
    g.color = c ? c->first : Rgb{0x15, 0x60, 0x82};
    g.transparency = transparency(c ? c->second : 60.0f);
    g.size = std::min(std::clamp(length(el, "w14:rad"), 0.0f, 2000.0f), 150.0f);
    // A glow whose radius is missing, zero or negative removes any glow already held in the
    // effects instead of storing an invisible one.
    if (g.size > 0) fx.glow = g;
    else fx.glow.reset();
    return true;
  }
  if (n == "w14:shadow") {
    const auto c = color(el, theme);
    doc::Shadow s;
    s.color = c ? c->first : Rgb{0, 0, 0};
    s.transparency = transparency(c ? c->second : 60.0f);
    s.blur = std::min(std::clamp(length(el, "w14:blurRad"), 0.0f, 2000.0f), 100.0f);
    s.distance = std::min(std::clamp(length(el, "w14:dist"), 0.0f, 2000.0f), 200.0f);
    double a = std::min(turn(el, "w14:dir").value_or(0.0), 1000000.0);
    a = std::fmod(a, 360.0);
    if (a < 0) a += 360.0;
    if (!std::isfinite(a) || a >= 360.0) a = 0;
    s.angle = static_cast<float>(a);
    s.rot_with_shape = false;
    fx.shadow = s;
    return true;
  }
  if (n == "w14:textFill") {
    // The result is assigned even when no fill could be read, so an earlier fill does not survive
    // an unreadable element.
    fx.fill = fill(el, theme);
    return true;
  }
  if (n == "w14:reflection") {
    doc::Reflection r;
    // The attribute gives opacity and the model keeps transparency, so 30000 becomes 70.
    r.transparency = 100.0f - percent(el, "w14:stA").value_or(50.0f);
    r.size = percent(el, "w14:endPos").value_or(50.0f);
    r.distance = std::clamp(length(el, "w14:dist"), 0.0f, 2000.0f);
    r.blur = std::clamp(length(el, "w14:blurRad"), 0.0f, 2000.0f);
    fx.reflection = r;
    return true;
  }
  if (n == "w14:textOutline") {
    doc::TextOutline o;
    o.transparency = 0;
    const El* f = nullptr;
    for (const El& ch : el.els())
      if (is_fill(ch.name)) {
        f = &ch;
        break;
      }
    if (f && f->name == "w14:solidFill") {
      if (const auto sf = fill(*f, theme))
        if (const auto* solid = std::get_if<doc::TextFill::Solid>(&sf->value)) {
          o.color = solid->color;
          o.transparency = solid->transparency;
        }
    } else if (f && f->name == "w14:gradFill") {
      // An outline holds a single colour, so a gradient is reduced to its main colour and the
      // transparency stays at 0.
      if (const auto gf = fill(*f, theme)) o.color = gf->main_color();
    }
    o.width = std::clamp(length(el, "w14:w"), 0.0f, 2000.0f);
    fx.outline = o;
    return true;
  }
  return false;
}

}  // namespace brivel::docx::read::wordart
