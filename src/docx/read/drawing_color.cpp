// DrawingML colours. Modifiers apply in document order and the colour is
// rounded to bytes after each one, so "lumMod 75000, lumOff 25000" on
// FF0000 passes through BF0000 and ends at FF4040.

#include "docx/read/drawing_color.h"

#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brivel::docx::read::drawing_color {

namespace {

// Indexed by the slot numbers in SCHEME_NAMES: dark and light pairs first, then six accents, then
// the two link colours. slot() reads it by position, so the order here and the numbers there must
// change together.
constexpr std::array<Rgb, 12> DEFAULT_PALETTE = {
    Rgb{0x00, 0x00, 0x00}, Rgb{0xFF, 0xFF, 0xFF}, Rgb{0x0E, 0x28, 0x41}, Rgb{0xE8, 0xE8, 0xE8},
    Rgb{0x15, 0x60, 0x82}, Rgb{0xE9, 0x71, 0x32}, Rgb{0x19, 0x6B, 0x24}, Rgb{0x0F, 0x9E, 0xD5},
    Rgb{0xA0, 0x2B, 0x93}, Rgb{0x4E, 0xA7, 0x2E}, Rgb{0x46, 0x78, 0x86}, Rgb{0x96, 0x60, 0x7D},
};

// The casts keep the low eight bits of each shift, so 0xFFA500 splits into FF, A5 and 00.
constexpr Rgb hex(uint32_t v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

constexpr std::pair<std::string_view, uint32_t> SYSTEM_COLORS[] = {
    {"menu", 0xFFFFFF},       {"window", 0xFFFFFF},    {"btnText", 0x000000},     {"btnFace", 0xF0F0F0},
    {"3dLight", 0xF0F0F0},    {"menuText", 0x000000},  {"infoText", 0x000000},    {"grayText", 0xA0A0A0},
    {"btnShadow", 0xA0A0A0},  {"highlight", 0x0078D7}, {"windowText", 0x000000},  {"captionText", 0x000000},
    {"highlightText", 0xFFFFFF},
};

constexpr std::pair<std::string_view, uint32_t> PRESET_COLORS[] = {
    {"red", 0xFF0000},    {"lime", 0x00FF00},    {"blue", 0x0000FF},    {"cyan", 0x00FFFF},    {"aqua", 0x00FFFF},
    {"gray", 0x808080},   {"grey", 0x808080},    {"navy", 0x000080},    {"teal", 0x008080},    {"pink", 0xFFC0CB},
    {"black", 0x000000},  {"white", 0xFFFFFF},   {"green", 0x008000},   {"olive", 0x808000},   {"brown", 0xA52A2A},
    {"yellow", 0xFFFF00}, {"silver", 0xC0C0C0},  {"ltGray", 0xD3D3D3},  {"ltGrey", 0xD3D3D3},  {"dkGray", 0xA9A9A9},
    {"dkGrey", 0xA9A9A9}, {"maroon", 0x800000},  {"purple", 0x800080},  {"orange", 0xFFA500},  {"magenta", 0xFF00FF},
    {"fuchsia", 0xFF00FF},
};

// Several names share a slot, such as tx1 with dk1. The number indexes the caller's theme as well
// as DEFAULT_PALETTE, so a theme span has to follow the same order.
constexpr std::pair<std::string_view, size_t> SCHEME_NAMES[] = {
    {"dk1", 0},     {"tx1", 0},     {"lt1", 1},     {"bg1", 1},      {"dk2", 2},      {"tx2", 2},
    {"lt2", 3},     {"bg2", 3},     {"accent1", 4}, {"accent2", 5},  {"accent3", 6},  {"accent4", 7},
    {"accent5", 8}, {"accent6", 9}, {"hlink", 10},  {"folHlink", 11},
};

uint8_t byte_of(double v) {
  const double r = std::round(v);
  // Written as a negated test so that NaN also lands on 0; converting NaN or a negative value to
  // uint8_t would be undefined.
  if (!(r > 0)) return 0;
  return static_cast<uint8_t>(std::min(r, 255.0));
}

// A number attribute; 0 when missing or unreadable.
double num(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return 0;
  const auto n = units::int_of(*v);
  return n ? static_cast<double>(*n) : 0.0;
}

// Percentages come in thousandths, so 75000 becomes 0.75. A missing val reads as 0, which makes
// lumMod or shade give black, tint give white, and lumOff change nothing.
double fraction(const El& el) { return std::clamp(num(el, "val") / 100000.0, -10.0, 10.0); }

std::optional<Rgb> parse_attr(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  return v ? Rgb::parse(*v) : std::nullopt;
}

double srgb_byte(double linear) {
  double v = std::max(0.0, linear);
  if (v > 1) v = 1;
  const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return s * 255.0;
}

std::optional<Rgb> base(const El& el, std::span<const Rgb> theme) {
  const std::string_view n = el.name;
  if (n == "a:srgbClr") return parse_attr(el, "val");
  if (n == "a:prstClr") {
    const auto v = el.attr("val");
    return v ? preset_color(*v) : std::nullopt;
  }
  if (n == "a:sysClr") {
    // The colour stored in the document wins over the name. The table is tried when lastClr is
    // missing or does not parse.
    if (const auto last = parse_attr(el, "lastClr")) return last;
    const auto v = el.attr("val");
    if (!v) return std::nullopt;
    for (const auto& [name, rgb] : SYSTEM_COLORS)
      if (name == *v) return hex(rgb);
    return std::nullopt;
  }
  if (n == "a:hslClr") {
    // Hue is in 60000ths of a degree. fmod keeps the sign, so -3600000 gives -60 and needs the
    // added turn to become 300.
    double h = std::fmod(num(el, "hue") / 60000.0, 360.0);
    if (h < 0) h += 360.0;
    return from_hsl(h / 360.0, std::clamp(num(el, "sat") / 100000.0, 0.0, 1.0),
                    std::clamp(num(el, "lum") / 100000.0, 0.0, 1.0));
  }
  if (n == "a:scrgbClr")
    return Rgb{byte_of(srgb_byte(num(el, "r") / 100000.0)), byte_of(srgb_byte(num(el, "g") / 100000.0)),
               byte_of(srgb_byte(num(el, "b") / 100000.0))};
  if (n == "a:schemeClr") {
    const auto v = el.attr("val");
    const auto s = v ? scheme_slot(*v) : std::nullopt;
    // A theme may hold fewer than twelve colours. A slot past its end gives no colour here;
    // falling back to the built-in palette is done by slot().
    if (!s || *s >= theme.size()) return std::nullopt;
    return theme[*s];
  }
  return std::nullopt;
}

}  // namespace

bool is_color(std::string_view n) {
  return n == "a:srgbClr" || n == "a:prstClr" || n == "a:sysClr" || n == "a:hslClr" || n == "a:scrgbClr" ||
         n == "a:schemeClr";
}

// All three results are fractions of 1, hue being a fraction of a full turn, which is the form
// from_hsl takes back.
std::array<double, 3> to_hsl(Rgb rgb) {
  const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double l = (max + min) / 2.0;
  // Greys have no hue. Leaving here also avoids dividing by a zero d, and by a zero denominator
  // for black or white.
  if (max == min) return {0.0, 0.0, l};
  const double d = max - min;
  const double s = l > 0.5 ? d / (2.0 - max - min) : d / (max + min);
  double h;
  // Adding 6 when green is below blue keeps the hue from going negative for reds that lean to
  // blue.
  if (max == r) h = (g - b) / d + (g < b ? 6.0 : 0.0);
  else if (max == g) h = (b - r) / d + 2.0;
  else h = (r - g) / d + 4.0;
  return {h / 6.0, s, l};
}

namespace {

// A channel of 0..255 cut down to its whole part, as Word's text colours
// are.
uint8_t byte_down(double v) {
  // The small addition stops a channel that should be whole, but came out a hair under it after
  // the HSL arithmetic, from dropping by one.
  const double r = std::floor(v + 1e-9);
  if (!(r > 0)) return 0;
  return static_cast<uint8_t>(std::min(r, 255.0));
}

// The byte argument decides how channels become integers: from_hsl rounds with byte_of, while
// word_tint and word_shade cut down with byte_down.
Rgb from_hsl_as(double h, double s, double l, uint8_t (*byte)(double)) {
  if (s == 0) {
    const uint8_t v = byte(l * 255.0);
    return {v, v, v};
  }
  // q is the strongest channel level and p the weakest, with l midway between them. Each channel
  // then reads its level from the same curve, a third of a turn apart.
  const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  const auto channel = [&](double t) {
    // The third-of-a-turn offsets can push t past 1 or below 0, so it is wrapped back into one
    // turn.
    t = std::fmod(t, 1.0);
    if (t < 0) t += 1.0;
    double v;
    if (t < 1.0 / 6.0) v = p + (q - p) * 6.0 * t;
    else if (t < 0.5) v = q;
    else if (t < 2.0 / 3.0) v = p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    else v = p;
    return byte(v * 255.0);
  };
  return {channel(h + 1.0 / 3.0), channel(h), channel(h - 1.0 / 3.0)};
}

}  // namespace

Rgb from_hsl(double h, double s, double l) { return from_hsl_as(h, s, l, byte_of); }

namespace {

// The hue in whole degrees and the lightness in 240ths, as Word keeps
// them before it lightens or darkens a colour.
double whole_degrees(double h) { return std::round(h * 360.0) / 360.0; }
double in_240ths(double l) { return std::round(l * 240.0) / 240.0; }

}  // namespace

Rgb word_tint(Rgb rgb, double v) {
  // At full strength the colour is the theme's own.
  if (v >= 1.0) return rgb;
  // v is the share of the original kept; the rest moves towards white. FF0000 at 0.4 has lightness
  // 0.5, which becomes 0.6 + 0.2 = 0.8 and gives FF9999.
  auto [h, s, l] = to_hsl(rgb);
  l = in_240ths(l);
  return from_hsl_as(whole_degrees(h), s, std::clamp(1.0 - v + l * v, 0.0, 1.0), byte_down);
}

Rgb word_shade(Rgb rgb, double v) {
  if (v >= 1.0) return rgb;
  auto [h, s, l] = to_hsl(rgb);
  l = in_240ths(l);
  // Cutting down shows here: FF0000 at 0.5 has red at 127.5 and ends at 7F0000, where shade_lum
  // rounds it to 800000.
  return from_hsl_as(whole_degrees(h), s, std::clamp(l * v, 0.0, 1.0), byte_down);
}

// Same lightness formula as word_tint, but hue and lightness are not snapped to steps first and
// the channels are rounded.
Rgb tint_lum(Rgb rgb, double v) {
  auto [h, s, l] = to_hsl(rgb);
  return from_hsl(h, s, std::clamp(1.0 - v + l * v, 0.0, 1.0));
}

Rgb shade_lum(Rgb rgb, double v) {
  auto [h, s, l] = to_hsl(rgb);
  return from_hsl(h, s, std::clamp(l * v, 0.0, 1.0));
}

std::optional<size_t> scheme_slot(std::string_view name) {
  for (const auto& [n, s] : SCHEME_NAMES)
    if (n == name) return s;
  return std::nullopt;
}

// The theme's own entry comes first, then the built-in palette for indexes the theme does not
// reach; from twelve up there is no colour unless the theme is that long.
std::optional<Rgb> slot(std::span<const Rgb> theme, size_t index) {
  if (index < theme.size()) return theme[index];
  if (index < DEFAULT_PALETTE.size()) return DEFAULT_PALETTE[index];
  return std::nullopt;
}

std::optional<Rgb> preset_color(std::string_view name) {
  for (const auto& [n, rgb] : PRESET_COLORS)
    if (n == name) return hex(rgb);
  return std::nullopt;
}

std::optional<Rgb> color(const El& el, std::span<const Rgb> theme) {
  // el may be a colour element itself or a wrapper around one. In a wrapper the first colour child
  // is taken and later ones are ignored.
  const El* c = &el;
  if (!is_color(el.name)) {
    c = nullptr;
    for (const El& ch : el.els())
      if (is_color(ch.name)) {
        c = &ch;
        break;
      }
    if (!c) return std::nullopt;
  }
  auto rgb = base(*c, theme);
  if (!rgb) return std::nullopt;
  // Modifiers are children of the colour element, not of the wrapper. Names not handled below are
  // skipped and leave the colour as it is.
  for (const El& m : c->els()) {
    const std::string_view n = m.name;
    if (n == "a:tint") {
      // t is the share of the original kept, mixed with white per channel: 40000 on 000000 gives
      // 0.6 * 255 = 153, so 999999.
      const double t = fraction(m);
      *rgb = Rgb{byte_of(rgb->r * t + (1 - t) * 255), byte_of(rgb->g * t + (1 - t) * 255),
                 byte_of(rgb->b * t + (1 - t) * 255)};
    } else if (n == "a:shade") {
      const double s = fraction(m);
      *rgb = Rgb{byte_of(rgb->r * s), byte_of(rgb->g * s), byte_of(rgb->b * s)};
    } else if (n == "a:lumMod") {
      const double f = fraction(m);
      // HSL is worked out afresh from the rounded bytes, so a step that reaches black or white
      // loses the hue: lumMod 0 then lumOff 50000 turns any colour into 808080.
      auto [h, s, l] = to_hsl(*rgb);
      *rgb = from_hsl(h, s, std::clamp(l * f, 0.0, 1.0));
    } else if (n == "a:lumOff") {
      const double f = fraction(m);
      auto [h, s, l] = to_hsl(*rgb);
      *rgb = from_hsl(h, s, std::clamp(l + f, 0.0, 1.0));
    }
  }
  return rgb;
}

std::optional<Rgb> paint(const El& el, std::span<const Rgb> theme) {
  const std::string_view n = el.name;
  if (n == "a:noFill" || n == "a:blipFill") return std::nullopt;
  // A gradient is reduced to its first stop in document order, whatever the stop's position.
  if (n == "a:gradFill") {
    const El* list = el.child("a:gsLst");
    const El* gs = list ? list->child("a:gs") : nullptr;
    return gs ? color(*gs, theme) : std::nullopt;
  }
  // A pattern is represented by its foreground colour alone.
  if (n == "a:pattFill") {
    const El* fg = el.child("a:fgClr");
    return fg ? color(*fg, theme) : std::nullopt;
  }
  return color(el, theme);
}

// Looks at direct children and lets the first of these three fills decide, even if its colour
// cannot be resolved. An empty result therefore covers both no fill and an unreadable one.
std::optional<Rgb> fill_colour(const El& el, std::span<const Rgb> theme) {
  for (const El& ch : el.els())
    if (ch.name == "a:solidFill" || ch.name == "a:gradFill" || ch.name == "a:pattFill") return paint(ch, theme);
  return std::nullopt;
}

std::optional<Rgb> vml_color(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t a = 0;
  while (a < text.size() && is_space(text[a])) ++a;
  size_t b = a;
  while (b < text.size() && !is_space(text[b])) ++b;
  // Only the first word counts, so text after a space is dropped: "#f80 [3204]" is read as "#f80".
  const std::string_view word = text.substr(a, b - a);
  if (word.empty()) return std::nullopt;
  if (word[0] != '#') return preset_color(word);
  if (word.size() == 4) {
    // Each digit is doubled, so "#f80" becomes "ff8800". The array has no terminating null, which
    // is why the length is passed.
    const char wide[6] = {word[1], word[1], word[2], word[2], word[3], word[3]};
    return Rgb::parse(std::string_view(wide, 6));
  }
  return Rgb::parse(word.substr(1));
}

}  // namespace brivel::docx::read::drawing_color
