#include "docx/read/props.h"

#include "base/ascii.h"
#include "docx/read/drawing_color.h"
#include "docx/read/wordart.h"
#include "docx/units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::docx::read {

using doc::Align;
using doc::Border;
using doc::Borders;
using doc::CharProps;
using doc::ParaProps;
using doc::Rgb;

namespace {

constexpr bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

// A tint or shade: one or more hexadecimal digits (a leading "+" allowed)
// whose value is at most FF, as a fraction of FF.
std::optional<double> hex_fraction(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = trim_ascii(*text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : s) {
    const auto d = ascii::hex_value(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
    if (value > 0xFF) return std::nullopt;
  }
  return static_cast<double>(value) / 255.0;
}

// The theme-colour index of a colour name; `mapped` holds the slot of the
// names that the settings part's mapping may redirect.
struct ThemeName {
  std::string_view name;
  uint8_t index;
  bool mapped;
};
constexpr ThemeName THEME_NAMES[] = {
    {"dark1", 0, false},      {"light1", 1, false},     {"dark2", 2, false},     {"light2", 3, false},
    {"text1", 0, true},       {"background1", 1, true}, {"text2", 2, true},      {"background2", 3, true},
    {"accent1", 4, true},     {"accent2", 5, true},     {"accent3", 6, true},    {"accent4", 7, true},
    {"accent5", 8, true},     {"accent6", 9, true},     {"hyperlink", 10, true}, {"followedHyperlink", 11, true},
};

std::optional<float> clamped(std::optional<float> v, float lo, float hi) {
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, lo, hi);
}

std::optional<float> measure_attr(const El& el, std::string_view name, float divisor) {
  const auto text = el.attr(name);
  if (!text) return std::nullopt;
  return units::measure(*text, divisor);
}

std::optional<int64_t> int_attr(const El& el, std::string_view name) {
  const auto text = el.attr(name);
  if (!text) return std::nullopt;
  return units::int_of(*text);
}

// A text attribute kept only when it is `min` to `max` bytes long.
std::optional<std::string> sized_attr(const El& el, std::string_view name, size_t min, size_t max) {
  const auto text = el.attr(name);
  if (!text || text->size() < min || text->size() > max) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string> mapped_style(const PropCtx& ctx, const El& el) {
  const auto val = el.attr("w:val");
  if (!val || val->empty()) return std::nullopt;
  return ctx.style_id(*val);
}

// Fonts of `w:rFonts`: the first name that is not empty.
std::optional<std::string> run_font(const PropCtx& ctx, const El& el) {
  const auto theme_font = [&](std::string_view attr) -> std::optional<std::string> {
    const auto v = el.attr(attr);
    if (!v) return std::nullopt;
    const std::string& font = v->starts_with("major") ? ctx.major_font : ctx.minor_font;
    if (font.empty()) return std::nullopt;
    return font;
  };
  const auto plain = [&](std::string_view attr) -> std::optional<std::string> {
    const auto v = el.attr(attr);
    if (!v || v->empty()) return std::nullopt;
    return std::string(*v);
  };
  if (auto f = theme_font("w:asciiTheme")) return f;
  if (auto f = plain("w:ascii")) return f;
  if (auto f = theme_font("w:hAnsiTheme")) return f;
  if (auto f = plain("w:hAnsi")) return f;
  if (const auto hint = el.attr("w:hint")) {
    if (*hint == "eastAsia") return plain("w:eastAsia");
    if (*hint == "cs") return plain("w:cs");
  }
  return std::nullopt;
}

std::optional<float> half_points(const El& el) { return measure_attr(el, "w:val", 2.0f); }

// A theme font named by an attribute of `w:rFonts`; nothing for a name
// outside the format's list.
std::optional<std::string> theme_ref(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return std::nullopt;
  for (const std::string_view known : {"majorEastAsia", "majorBidi", "majorAscii", "majorHAnsi", "minorEastAsia",
                                       "minorBidi", "minorAscii", "minorHAnsi"})
    if (*v == known) return std::string(known);
  return std::nullopt;
}

// The share of the pattern colour in a shading pattern of `w:shd`: the
// percentage of "pctN" ("pct12", "pct37", "pct62" and "pct87" are the
// eighths), and a third for the stripes and crosses, as LibreOffice mixes
// them. None for "clear", "solid", "nil" and anything unknown.
std::optional<double> pattern_share(std::string_view val) {
  if (val.starts_with("pct")) {
    const auto n = units::int_of(val.substr(3));
    if (!n || *n <= 0 || *n > 100) return std::nullopt;
    if (*n == 12 || *n == 37 || *n == 62 || *n == 87) return (double(*n) + 0.5) / 100.0;
    return double(*n) / 100.0;
  }
  for (const std::string_view stripe :
       {"horzStripe", "vertStripe", "reverseDiagStripe", "diagStripe", "horzCross", "diagCross", "thinHorzStripe",
        "thinVertStripe", "thinReverseDiagStripe", "thinDiagStripe", "thinHorzCross", "thinDiagCross"})
    if (val == stripe) return 1.0 / 3.0;
  return std::nullopt;
}

// `top` over `under` with the share `top_share` of `top`, each channel
// rounded to the nearest.
Rgb mix(Rgb top, Rgb under, double top_share) {
  const auto channel = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(std::clamp(std::lround(a * top_share + b * (1.0 - top_share)), 0L, 255L));
  };
  return Rgb{channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b)};
}

// The high-ANSI face of `w:rFonts`, when it differs from the Latin one.
std::optional<std::string> hansi_font(const PropCtx& ctx, const El& el, const OptString& latin) {
  std::optional<std::string> face;
  if (const auto v = el.attr("w:hAnsiTheme")) {
    const std::string& font = v->starts_with("major") ? ctx.major_font : ctx.minor_font;
    if (!font.empty()) face = font;
  }
  if (!face)
    if (const auto v = el.attr("w:hAnsi"); v && !v->empty() && v->size() <= 255) face = std::string(*v);
  if (!face || (latin && *face == *latin)) return std::nullopt;
  return face;
}

}  // namespace

// ------------------------------------------------------------------ colours

std::optional<Rgb> PropCtx::theme_color(const El& el, std::string_view color, std::string_view tint,
                                        std::string_view shade) const {
  const auto name = el.attr(color);
  if (!name) return std::nullopt;
  const ThemeName* found = nullptr;
  for (const ThemeName& t : THEME_NAMES)
    if (t.name == *name) found = &t;
  if (!found) return std::nullopt;
  size_t index = found->index;
  if (found->mapped && color_map) {
    // Mapped names sit in the mapping in the order t1, bg1, t2, bg2, accents, links.
    const size_t slot = found - THEME_NAMES - 4;
    index = (*color_map)[slot];
  }
  if (index >= theme_colors.size()) return std::nullopt;
  Rgb rgb = theme_colors[index];
  if (const auto t = hex_fraction(el.attr(tint))) rgb = drawing_color::word_tint(rgb, *t);
  if (const auto sh = hex_fraction(el.attr(shade))) rgb = drawing_color::word_shade(rgb, *sh);
  return rgb;
}

std::optional<Rgb> PropCtx::shd_fill(const El& shd) const {
  const std::optional<double> share = pattern_share(shd.attr("w:val").value_or(""));
  if (share) {
    // The model keeps one colour: a pattern is the mean of its two, the
    // pattern colour (black when "auto") over the fill (white when "auto").
    std::optional<Rgb> fill = theme_color(shd, "w:themeFill", "w:themeFillTint", "w:themeFillShade");
    if (!fill)
      if (const auto f = shd.attr("w:fill")) fill = Rgb::parse(*f);
    std::optional<Rgb> color = theme_color(shd, "w:themeColor", "w:themeTint", "w:themeShade");
    if (!color)
      if (const auto c = shd.attr("w:color")) color = Rgb::parse(*c);
    return mix(color.value_or(Rgb{0, 0, 0}), fill.value_or(Rgb{255, 255, 255}), *share);
  }
  if (auto c = theme_color(shd, "w:themeFill", "w:themeFillTint", "w:themeFillShade")) return c;
  const bool solid = shd.attr("w:val") == std::optional<std::string_view>("solid");
  const auto fill = shd.attr("w:fill");
  const auto fill_rgb = fill ? Rgb::parse(*fill) : std::nullopt;
  if (solid && !fill_rgb)
    if (auto c = theme_color(shd, "w:themeColor", "w:themeTint", "w:themeShade")) return c;
  if (fill_rgb) return fill_rgb;
  if (solid) {
    const auto color = shd.attr("w:color");
    return color ? Rgb::parse(*color) : std::nullopt;
  }
  return std::nullopt;
}

std::string PropCtx::style_id(std::string_view id) const {
  if (const auto it = style_ids.find(id); it != style_ids.end()) return it->second;
  return std::string(id);
}

// ------------------------------------------------------------ shared pieces

Border props::border(const El& el) {
  Border b;
  const auto val = el.attr("w:val");
  b.style = doc::border_style_from_ooxml(val ? *val : "single");
  b.width = std::clamp(measure_attr(el, "w:sz", 8.0f).value_or(0.5f), 0.0f, 12.0f);
  if (const auto color = el.attr("w:color")) b.color = Rgb::parse(*color);
  b.space = std::clamp(measure_attr(el, "w:space", 1.0f).value_or(0.0f), 0.0f, 31.0f);
  return b;
}

Borders props::borders(const El& el) {
  Borders out;
  for (const El& side : el.els()) {
    const std::string_view name = side.local();
    std::optional<Border>* slot = nullptr;
    if (name == "top") slot = &out.top;
    else if (name == "left" || name == "start") slot = &out.left;
    else if (name == "bottom") slot = &out.bottom;
    else if (name == "right" || name == "end") slot = &out.right;
    else if (name == "between" || name == "insideH") slot = &out.between;
    else if (name == "insideV") slot = &out.inside_v;
    if (slot) *slot = border(side);
  }
  return out;
}

Align props::align(std::string_view v) {
  if (v == "center") return Align::Center;
  if (v == "right" || v == "end") return Align::Right;
  if (v == "both" || v == "justify" || v == "lowKashida" || v == "mediumKashida" || v == "highKashida")
    return Align::Justify;
  if (v == "distribute" || v == "thaiDistribute") return Align::Distribute;
  return Align::Left;
}

std::optional<doc::TabStop> props::tab_stop(const El& el) {
  const auto pos = measure_attr(el, "w:pos", 20.0f);
  if (!pos) return std::nullopt;
  doc::TabStop stop;
  stop.pos = *pos;
  const std::string_view val = el.attr("w:val").value_or("left");
  if (val == "end" || val == "right") stop.align = doc::TabAlign::Right;
  else if (val == "center") stop.align = doc::TabAlign::Center;
  else if (val == "decimal") stop.align = doc::TabAlign::Decimal;
  else if (val == "bar") stop.align = doc::TabAlign::Bar;
  else if (val == "clear") stop.align = doc::TabAlign::Clear;
  else stop.align = doc::TabAlign::Left;
  const std::string_view leader = el.attr("w:leader").value_or("none");
  if (leader == "dot") stop.leader = doc::TabLeader::Dot;
  else if (leader == "hyphen") stop.leader = doc::TabLeader::Hyphen;
  else if (leader == "underscore" || leader == "heavy") stop.leader = doc::TabLeader::Underscore;
  else if (leader == "middleDot") stop.leader = doc::TabLeader::MiddleDot;
  else stop.leader = doc::TabLeader::None;
  return stop;
}

doc::CellMargins props::margins(const El& el) {
  // A side the element does not name stays unset: it is inherited, not 0.
  const auto side = [&](std::string_view name, std::string_view alt) -> std::optional<float> {
    const El* c = el.child(name);
    if (!c && !alt.empty()) c = el.child(alt);
    if (!c) return std::nullopt;
    return std::clamp(measure_attr(*c, "w:w", 20.0f).value_or(0.0f), 0.0f, 1584.0f);
  };
  return {side("w:top", ""), side("w:left", "w:start"), side("w:bottom", ""), side("w:right", "w:end")};
}

doc::NoteProps props::note_pr(const El& el, bool with_num_fmt) {
  doc::NoteProps out;
  if (const auto v = el.child_val("w:pos")) out.pos = doc::note_pos_from_ooxml(*v);
  if (with_num_fmt)
    if (const auto v = el.child_val("w:numFmt")) out.num_fmt = doc::num_format_from_ooxml(*v);
  if (const auto v = el.child_val("w:numStart"))
    if (const auto n = units::int_of(*v)) out.num_start = static_cast<uint32_t>(std::clamp<int64_t>(*n, 1, 32767));
  if (const auto v = el.child_val("w:numRestart")) out.num_restart = doc::note_restart_from_ooxml(*v);
  return out;
}

// ---------------------------------------------------------- run properties

CharProps PropCtx::rpr(const El& el) const {
  CharProps p;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (n.starts_with("w14:")) {
      // The effects record is made at the first WordArt element and
      // dropped again when nothing in it was set.
      doc::TextEffects fx = p.text_effects ? **p.text_effects : doc::TextEffects::empty();
      wordart::read(c, scheme_colors, fx);
      if (fx.is_empty()) p.text_effects.reset();
      else p.text_effects = Box<doc::TextEffects>(std::move(fx));
      continue;
    }
    if (!n.starts_with("w:")) continue;
    const std::string_view k = n.substr(2);
    if (k == "rStyle") p.style = mapped_style(*this, c);
    else if (k == "rFonts") {
      p.font = run_font(*this, c);
      p.font_cs = sized_attr(c, "w:cs", 1, 255);
      p.font_ea = sized_attr(c, "w:eastAsia", 1, 255);
      p.font_hansi = hansi_font(*this, c, p.font);
      p.font_theme = theme_ref(c, "w:asciiTheme");
      p.font_hansi_theme = theme_ref(c, "w:hAnsiTheme");
      p.font_ea_theme = theme_ref(c, "w:eastAsiaTheme");
      p.font_cs_theme = theme_ref(c, "w:cstheme");
    } else if (k == "b") p.bold = units::on_off(c);
    else if (k == "bCs") p.bold_cs = units::on_off(c);
    else if (k == "i") p.italic = units::on_off(c);
    else if (k == "iCs") p.italic_cs = units::on_off(c);
    else if (k == "caps") p.caps = units::on_off(c);
    else if (k == "smallCaps") p.small_caps = units::on_off(c);
    else if (k == "strike") p.strike = units::on_off(c);
    else if (k == "dstrike") p.double_strike = units::on_off(c);
    else if (k == "outline") p.outline = units::on_off(c);
    else if (k == "shadow") p.shadow = units::on_off(c);
    else if (k == "emboss") p.emboss = units::on_off(c);
    else if (k == "imprint") p.engrave = units::on_off(c);
    else if (k == "vanish") p.hidden = units::on_off(c);
    else if (k == "noProof") p.no_proof = units::on_off(c);
    else if (k == "rtl") p.rtl = units::on_off(c);
    else if (k == "cs") p.cs = units::on_off(c);
    else if (k == "color") {
      if (const auto t = theme_color(c, "w:themeColor", "w:themeTint", "w:themeShade")) {
        p.color = doc::TextColor::of(*t);
      } else {
        const auto val = c.attr("w:val");
        if (val && ascii::iequals(*val, "auto")) p.color = doc::TextColor::automatic();
        else if (const auto rgb = val ? Rgb::parse(*val) : std::nullopt) p.color = doc::TextColor::of(*rgb);
        else p.color.reset();
      }
    } else if (k == "sz" || k == "szCs") {
      auto v = half_points(c);
      if (v && !(*v > 0)) v.reset();
      (k == "sz" ? p.size : p.size_cs) = clamped(v, 1.0f, 1638.0f);
    } else if (k == "kern") p.kern = clamped(half_points(c), 0.0f, 1638.0f);
    else if (k == "position") p.position = clamped(half_points(c), -1584.0f, 1584.0f);
    else if (k == "spacing") p.spacing = clamped(measure_attr(c, "w:val", 20.0f), -1584.0f, 1584.0f);
    else if (k == "w") {
      std::optional<float> v;
      if (auto val = c.attr("w:val")) {
        std::string_view s = *val;
        while (!s.empty() && s.back() == '%') s.remove_suffix(1);
        v = units::measure(s, 1.0f);
      }
      p.scale = clamped(v, 1.0f, 600.0f);
    } else if (k == "highlight") {
      const auto val = c.attr("w:val");
      if (val) p.highlight = doc::highlight_from_ooxml(*val);
      else p.highlight.reset();
    } else if (k == "u") {
      const auto val = c.attr("w:val");
      p.underline = val ? doc::underline_from_ooxml(*val) : doc::Underline::Single;
      if (const auto t = theme_color(c, "w:themeColor", "w:themeTint", "w:themeShade")) p.underline_color = t;
      else if (const auto color = c.attr("w:color")) p.underline_color = Rgb::parse(*color);
      else p.underline_color.reset();
    } else if (k == "vertAlign") {
      const auto val = c.attr("w:val");
      if (!val) p.vert_align.reset();
      else if (*val == "superscript") p.vert_align = doc::VertAlign::Superscript;
      else if (*val == "subscript") p.vert_align = doc::VertAlign::Subscript;
      else p.vert_align = doc::VertAlign::Baseline;
    } else if (k == "bdr") p.border = props::border(c);
    else if (k == "shd") p.shading = shd_fill(c);
    else if (k == "lang") {
      p.lang = sized_attr(c, "w:val", 1, 63);
      p.lang_bidi = sized_attr(c, "w:bidi", 1, 63);
      p.lang_ea = sized_attr(c, "w:eastAsia", 1, 63);
    }
  }
  return p;
}

// ---------------------------------------------------- paragraph properties

namespace {

// An indent in hundredths of a character, as characters.
std::optional<float> chars_attr(const El& el, std::string_view name) {
  const auto v = int_attr(el, name);
  if (!v) return std::nullopt;
  return static_cast<float>(std::clamp<int64_t>(*v, -158'400, 158'400)) / 100.0f;
}

void read_ind(const El& c, ParaProps& p) {
  if (auto v = units::tw(c, "w:left")) p.indent_left = v;
  else if (auto s = units::tw(c, "w:start")) p.indent_left = s;
  if (auto v = units::tw(c, "w:right")) p.indent_right = v;
  else if (auto e = units::tw(c, "w:end")) p.indent_right = e;
  if (auto h = units::tw(c, "w:hanging")) p.indent_first = -*h;
  else if (auto f = units::tw(c, "w:firstLine")) p.indent_first = f;
  if (auto v = chars_attr(c, "w:leftChars")) p.indent_left_chars = v;
  else if (auto s = chars_attr(c, "w:startChars")) p.indent_left_chars = s;
  if (auto v = chars_attr(c, "w:rightChars")) p.indent_right_chars = v;
  else if (auto e = chars_attr(c, "w:endChars")) p.indent_right_chars = e;
  const auto h = chars_attr(c, "w:hangingChars");
  const auto f = chars_attr(c, "w:firstLineChars");
  if (h) p.indent_first_chars = (*h == 0 && f) ? *f : -*h;
  else if (f) p.indent_first_chars = f;
}

// An on/off attribute: "1", "true" or "on", "0", "false" or "off"; nothing
// for another value.
std::optional<bool> on_off_attr(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return std::nullopt;
  if (*v == "1" || *v == "true" || *v == "on") return true;
  if (*v == "0" || *v == "false" || *v == "off") return false;
  return std::nullopt;
}

// Space in hundredths of a line, as lines.
std::optional<float> lines_attr(const El& el, std::string_view name) {
  const auto v = int_attr(el, name);
  if (!v) return std::nullopt;
  return static_cast<float>(std::clamp<int64_t>(*v, 0, 158'400)) / 100.0f;
}

void read_spacing(const El& c, ParaProps& p) {
  if (auto v = units::tw(c, "w:before")) p.space_before = std::max(*v, 0.0f);
  if (auto v = units::tw(c, "w:after")) p.space_after = std::max(*v, 0.0f);
  if (auto v = on_off_attr(c, "w:beforeAutospacing")) p.space_before_auto = v;
  if (auto v = on_off_attr(c, "w:afterAutospacing")) p.space_after_auto = v;
  if (auto v = lines_attr(c, "w:beforeLines")) p.space_before_lines = v;
  if (auto v = lines_attr(c, "w:afterLines")) p.space_after_lines = v;
  const auto line = c.attr("w:line");
  if (!line) return;
  const std::string rule = ascii::to_lower(c.attr("w:lineRule").value_or("auto"));
  if (rule == "atleast" || rule == "exact") {
    const auto v = units::measure(*line, 20.0f);
    if (!v) {
      p.line_spacing.reset();
      return;
    }
    p.line_spacing = doc::LineSpacing{rule == "exact" ? doc::LineSpacing::Rule::Exactly : doc::LineSpacing::Rule::AtLeast,
                                      std::fabs(*v)};
  } else {
    const auto v = units::measure(*line, 240.0f);
    if (!v) {
      p.line_spacing.reset();
      return;
    }
    p.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, std::clamp(std::fabs(*v), 0.06f, 132.0f)};
  }
}

// An integer value, negative as 0 and at most `max`.
std::optional<uint32_t> capped_val(const El& el, uint32_t max) {
  const auto v = int_attr(el, "w:val");
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, max));
}

// An attribute kept only when it is one of `names`.
std::optional<std::string> name_attr(const El& el, std::string_view attr,
                                     std::initializer_list<std::string_view> names) {
  const auto v = el.attr(attr);
  if (!v) return std::nullopt;
  for (const std::string_view n : names)
    if (*v == n) return std::string(n);
  return std::nullopt;
}

// A text frame's `w:framePr` (not a dropped capital's).
doc::TextFrame text_frame(const El& c) {
  doc::TextFrame f;
  const auto length = [&](std::string_view name, float lo) {
    return clamped(measure_attr(c, name, 20.0f), lo, 31680.0f);
  };
  f.width = length("w:w", 0.0f);
  f.height = length("w:h", 0.0f);
  f.height_rule = name_attr(c, "w:hRule", {"auto", "atLeast", "exact"});
  f.h_space = length("w:hSpace", 0.0f);
  f.v_space = length("w:vSpace", 0.0f);
  f.wrap = name_attr(c, "w:wrap", {"auto", "notBeside", "around", "tight", "through", "none"});
  f.h_anchor = name_attr(c, "w:hAnchor", {"text", "margin", "page"});
  f.v_anchor = name_attr(c, "w:vAnchor", {"text", "margin", "page"});
  f.x = length("w:x", -31680.0f);
  f.y = length("w:y", -31680.0f);
  f.x_align = name_attr(c, "w:xAlign", {"left", "center", "right", "inside", "outside"});
  f.y_align = name_attr(c, "w:yAlign", {"inline", "top", "center", "bottom", "inside", "outside"});
  f.anchor_lock = on_off_attr(c, "w:anchorLock");
  return f;
}

void read_num_pr(const El& c, ParaProps& p) {
  const El* num_id = c.child("w:numId");
  const auto id = num_id ? capped_val(*num_id, std::numeric_limits<uint32_t>::max()) : std::nullopt;
  if (!id) return;
  const El* ilvl = c.child("w:ilvl");
  const uint32_t level = ilvl ? capped_val(*ilvl, 8).value_or(0) : 0;
  p.numbering = doc::NumRef{*id, static_cast<uint8_t>(level)};
}

}  // namespace

std::pair<ParaProps, CharProps> PropCtx::ppr(const El& el) const {
  ParaProps p;
  CharProps mark;
  for (const El& c : el.els()) {
    const std::string_view n = c.name;
    if (!n.starts_with("w:")) continue;
    const std::string_view k = n.substr(2);
    if (k == "pStyle") p.style = mapped_style(*this, c);
    else if (k == "jc") {
      const auto val = c.attr("w:val");
      if (val) p.align = props::align(*val);
      else p.align.reset();
    } else if (k == "ind") read_ind(c, p);
    else if (k == "spacing") read_spacing(c, p);
    else if (k == "numPr") read_num_pr(c, p);
    else if (k == "tabs") {
      std::vector<doc::TabStop> tabs;
      size_t seen = 0;
      for (const El& tab : c.children("w:tab")) {
        if (seen++ == 64) break;
        if (auto stop = props::tab_stop(tab)) tabs.push_back(*stop);
      }
      p.tabs = std::move(tabs);
    } else if (k == "pBdr") p.borders = props::borders(c);
    else if (k == "shd") p.shading = shd_fill(c);
    else if (k == "framePr") {
      const auto drop = c.attr("w:dropCap");
      if (drop && (*drop == "drop" || *drop == "margin")) {
        const auto lines = int_attr(c, "w:lines");
        int64_t v = lines ? std::max<int64_t>(*lines, 0) : 3;
        if (v == 0) v = 1;
        p.drop_cap = static_cast<uint8_t>(std::min<int64_t>(v, 10));
        // Unset stands for the usual kind, so only the margin kind is kept.
        if (*drop == "margin") p.drop_cap_kind = doc::DropCapKind::Margin;
        else p.drop_cap_kind.reset();
      } else {
        p.frame = Box<doc::TextFrame>(text_frame(c));
      }
    } else if (k == "outlineLvl") {
      const auto v = capped_val(c, 9);
      if (v) p.outline_level = static_cast<uint8_t>(*v);
      else p.outline_level.reset();
    } else if (k == "rPr") mark = rpr(c);
    else if (k == "keepNext") p.keep_next = units::on_off(c);
    else if (k == "keepLines") p.keep_lines = units::on_off(c);
    else if (k == "pageBreakBefore") p.page_break_before = units::on_off(c);
    else if (k == "widowControl") p.widow_control = units::on_off(c);
    else if (k == "contextualSpacing") p.contextual_spacing = units::on_off(c);
    else if (k == "mirrorIndents") p.mirror_indents = units::on_off(c);
    else if (k == "suppressAutoHyphens") p.suppress_hyphens = units::on_off(c);
    else if (k == "suppressLineNumbers") p.suppress_line_numbers = units::on_off(c);
    else if (k == "bidi") p.bidi = units::on_off(c);
    else if (k == "kinsoku") p.kinsoku = units::on_off(c);
    else if (k == "wordWrap") p.word_wrap = units::on_off(c);
    else if (k == "overflowPunct") p.overflow_punct = units::on_off(c);
    else if (k == "topLinePunct") p.top_line_punct = units::on_off(c);
    else if (k == "autoSpaceDE") p.auto_space_de = units::on_off(c);
    else if (k == "autoSpaceDN") p.auto_space_dn = units::on_off(c);
    else if (k == "snapToGrid") p.snap_to_grid = units::on_off(c);
  }
  return {std::move(p), std::move(mark)};
}

}  // namespace brivel::docx::read
