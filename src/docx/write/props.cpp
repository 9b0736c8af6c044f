// The character and paragraph property writers, and the pieces every
// property writer shares: number text, borders and change elements.

#include "docx/write/props.h"
#include "docx/write/shape.h"

#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "docx/write/props_support.h"
#include "docx/xml/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

namespace brivel::docx::write::props {

using detail::Attrs;
using detail::int_text;
using detail::scaled;

// ------------------------------------------------------------ shared pieces

namespace detail {

std::string int_text(double value) {
  // Infinities and NaN have no integer form, so both are written as "0" instead of reaching the
  // cast.
  if (!std::isfinite(value)) return "0";
  const double r = std::round(value);  // halves go away from zero
  // 2^63 is the first double past the i64 range; the lowest value is exact.
  constexpr double LIMIT = 9223372036854775808.0;
  // Converting a double outside the int64_t range is undefined behaviour, so both bounds are
  // tested before the cast. Exactly -2^63 passes the second test and is still converted correctly.
  if (r >= LIMIT) return std::to_string(std::numeric_limits<int64_t>::max());
  if (r < -LIMIT) return std::to_string(std::numeric_limits<int64_t>::min());
  return std::to_string(static_cast<int64_t>(r));
}

// The limits apply to the unscaled value, so a caller gives them in the unit of the model. For
// example, 20000 with limits 0 to 14400 and factor 20 becomes 14400 * 20, written "288000". An
// infinite value does not land on a limit: like NaN it gives "0", and the test must come first
// because std::clamp would let NaN through.
std::string scaled(double value, double lo, double hi, double factor) {
  if (!std::isfinite(value)) return "0";
  return int_text(std::clamp(value, lo, hi) * factor);
}

// Builds the attribute list in the order in which m_list holds its entries. The callers here keep
// the Attrs object alive until the element has been written, which keeps the strings behind the
// pairs in existence.
std::vector<xml::AttrPair> Attrs::view() const {
  std::vector<xml::AttrPair> out;
  out.reserve(m_list.size());
  for (const auto& [name, value] : m_list) out.emplace_back(name, value);
  return out;
}

// The "clear" pattern draws nothing over the background, so only the fill colour shows. Run and
// paragraph shading both come through here and are therefore written alike.
void shd(W& w, const doc::Rgb& fill) {
  const std::string hex = fill.hex();
  w.empty("w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", hex}});
}

}  // namespace detail

namespace {

// A set on/off value: on is the bare element, off says so with "0".
void on_off(W& w, std::string_view name, const std::optional<bool>& value) {
  // An unset value writes nothing, which leaves the setting to the style. An explicit off must be
  // written, or a style that turns the property on would win.
  if (!value) return;
  if (*value) w.empty(name);
  else w.val(name, "0");
}

// A magnitude capped at `max`, times `factor`; the sign is the caller's.
std::string magnitude(double value, double max, double factor) {
  // The sign is dropped before the cap is applied. A first-line indent of -36 points with cap
  // 14400 and factor 20 gives "720"; the caller shows the direction through the attribute name.
  if (!std::isfinite(value)) return "0";
  return int_text(std::min(std::fabs(value), max) * factor);
}

// This and the tables below are indexed by the enumeration's numeric value through name_of, so
// their order must follow the enumerators. Inserting an enumerator in the middle without its name
// here would shift every later name. The first entry doubles as the fallback, which makes it "nil"
// for borders.
constexpr std::array<std::string_view, 9> BORDER_STYLE_NAMES = {
    "nil", "single", "double", "dotted", "dashed", "thick", "triple", "dotDash", "wave",
};

constexpr std::array<std::string_view, 17> HIGHLIGHT_NAMES = {
    "none",     "yellow",      "green",    "cyan",       "magenta",  "blue",      "red",   "darkBlue", "darkCyan",
    "darkGreen", "darkMagenta", "darkRed", "darkYellow", "darkGray", "lightGray", "black", "white",
};

constexpr std::array<std::string_view, 11> UNDERLINE_NAMES = {
    "none", "single", "words", "double", "thick", "dotted", "dash", "dotDash", "dotDotDash", "wave", "wavyDouble",
};

constexpr std::array<std::string_view, 3> VERT_ALIGN_NAMES = {"baseline", "superscript", "subscript"};

// Justified text is called "both" in the file format, and "distribute" also spreads the
// characters.
constexpr std::array<std::string_view, 5> PARA_ALIGN_NAMES = {"left", "center", "right", "both", "distribute"};

constexpr std::array<std::string_view, 6> TAB_ALIGN_NAMES = {"left", "center", "right", "decimal", "bar", "clear"};

constexpr std::array<std::string_view, 5> TAB_LEADER_NAMES = {"none", "dot", "hyphen", "underscore", "middleDot"};

// An enumeration's name from a table in declaration order; a value past the
// table (a record built from a bad cast) falls back to the first name.
template <typename E, size_t N>
std::string_view name_of(const std::array<std::string_view, N>& table, E value) {
  // The cast to an unsigned type turns a negative value into a very large index, so the single
  // upper bound test covers both ends.
  const auto i = static_cast<size_t>(value);
  return i < N ? table[i] : table[0];
}

// Word never reads more tab stops than this on one paragraph.
constexpr size_t MAX_TABS = 64;

// ------------------------------------------------------------ text effects

// Lengths of the effects in EMU, limited to 2000 points.
std::string emu(double points) { return scaled(points, 0, 2000, 12700); }

// Percentages in thousandths.
std::string pct(double percent) { return scaled(percent, 0, 100, 1000); }

// Degrees in 60000ths, reduced into one turn.
std::string ang(double degrees) {
  // Tested first because fmod of an infinity or NaN yields NaN, which the later clamp would not
  // remove.
  if (!std::isfinite(degrees)) return "0";
  // fmod keeps the sign of its first argument, so a negative remainder needs a full turn added.
  // -90 stays -90, becomes 270 and is written as 16200000; 450 becomes 90 and is written as
  // 5400000.
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  const double v = std::round(r * 60000.0);
  return int_text(std::clamp(v, 0.0, 21600000.0));
}

void effect_color(W& w, const doc::Rgb& color, float transparency) { wordart::color(w, color, transparency); }

// The alternative held by the variant decides the one child element. None still writes an explicit
// w14:noFill, which differs from an unset fill, for which text_effects does not call this function
// at all.
void text_fill(W& w, const doc::TextFill& fill) {
  w.open("w14:textFill");
  if (std::holds_alternative<doc::TextFill::None>(fill.value)) {
    w.empty("w14:noFill");
  } else if (const auto* solid = std::get_if<doc::TextFill::Solid>(&fill.value)) {
    w.open("w14:solidFill");
    effect_color(w, solid->color, solid->transparency);
    w.close("w14:solidFill");
  } else if (const auto* grad = std::get_if<doc::TextFill::Gradient>(&fill.value)) {
    w.open("w14:gradFill");
    w.open("w14:gsLst");
    // Stops are written in the order the model holds them, without sorting. A position of 37.5
    // percent becomes "37500".
    for (const doc::GradStop& stop : grad->stops) {
      const std::string pos = pct(stop.pos);
      w.open("w14:gs", {{"w14:pos", pos}});
      effect_color(w, stop.color, stop.transparency);
      w.close("w14:gs");
    }
    w.close("w14:gsLst");
    const std::string angle = ang(grad->angle);
    // With "scaled" at 0 the angle is taken as it stands and is not adapted to the proportions of
    // the filled area.
    w.empty("w14:lin", {{"w14:ang", angle}, {"w14:scaled", "0"}});
    w.close("w14:gradFill");
  }
  w.close("w14:textFill");
}

// Works on the sanitized copy, so the raw record must not be consulted further down. The effects
// go out as glow, shadow, reflection, outline and fill, the sequence in which the format's schema
// lists them; a new effect has to be put at its schema position.
void text_effects(W& w, const doc::TextEffects& raw) {
  const doc::TextEffects fx = raw.sanitized();
  if (fx.glow) {
    const std::string rad = emu(fx.glow->size);
    w.open("w14:glow", {{"w14:rad", rad}});
    effect_color(w, fx.glow->color, fx.glow->transparency);
    w.close("w14:glow");
  }
  if (fx.shadow) {
    const std::string blur = emu(fx.shadow->blur), dist = emu(fx.shadow->distance), dir = ang(fx.shadow->angle);
    // The shadow keeps the size of the text and is not skewed: both scales are 100 percent in
    // thousandths and both skews are 0. Only blur, distance, direction and colour come from the
    // model.
    w.open("w14:shadow", {{"w14:blurRad", blur},
                          {"w14:dist", dist},
                          {"w14:dir", dir},
                          {"w14:sx", "100000"},
                          {"w14:sy", "100000"},
                          {"w14:kx", "0"},
                          {"w14:ky", "0"},
                          {"w14:algn", "ctr"}});
    effect_color(w, fx.shadow->color, fx.shadow->transparency);
    w.close("w14:shadow");
  }
  if (fx.reflection) {
    const doc::Reflection& r = *fx.reflection;
    // The model stores transparency while the format wants opacity at the start of the reflection,
    // hence the subtraction. A transparency of 60 gives 40 and is written "40000"; a value that is
    // not finite gives 0.
    const double start = 100.0 - static_cast<double>(r.transparency);
    const std::string blur = emu(r.blur), st_a = pct(std::isfinite(start) ? start : 0.0), end_pos = pct(r.size),
                      dist = emu(r.distance);
    // The reflection fades from the start opacity to 0 at the end position, which is taken from
    // the model's size as a percentage. The negative vertical scale mirrors the text, and both
    // directions are fixed at 90 degrees, straight down.
    w.empty("w14:reflection", {{"w14:blurRad", blur},
                               {"w14:stA", st_a},
                               {"w14:stPos", "0"},
                               {"w14:endA", "0"},
                               {"w14:endPos", end_pos},
                               {"w14:dist", dist},
                               {"w14:dir", "5400000"},
                               {"w14:fadeDir", "5400000"},
                               {"w14:sx", "100000"},
                               {"w14:sy", "-100000"},
                               {"w14:kx", "0"},
                               {"w14:ky", "0"},
                               {"w14:algn", "bl"}});
  }
  if (fx.outline) {
    const std::string width = emu(fx.outline->width);
    w.open("w14:textOutline", {{"w14:w", width}, {"w14:cap", "flat"}, {"w14:cmpd", "sng"}, {"w14:algn", "ctr"}});
    // An outline without a colour is still written, with an explicit w14:noFill in place of the
    // colour, so that it stays distinct from having no outline setting.
    if (fx.outline->color) {
      w.open("w14:solidFill");
      effect_color(w, *fx.outline->color, fx.outline->transparency);
      w.close("w14:solidFill");
    } else {
      w.empty("w14:noFill");
    }
    w.empty("w14:prstDash", {{"w14:val", "solid"}});
    w.empty("w14:round");
    w.close("w14:textOutline");
  }
  if (fx.fill) text_fill(w, *fx.fill);
}

// -------------------------------------------------------- paragraph pieces

void spacing(W& w, const doc::ParaProps& p) {
  // Without this test a paragraph with no spacing settings would get an empty w:spacing element.
  // The list must name each field used below: one left out would be lost whenever it is the only
  // one set. The tests ask whether a field is set, so a spacing of 0 is still written and can
  // override the style.
  if (!p.space_before && !p.space_after && !p.line_spacing && !p.space_before_auto && !p.space_after_auto &&
      !p.space_before_lines && !p.space_after_lines)
    return;
  Attrs a;
  const auto on_off_text = [](bool on) { return std::string(on ? "1" : "0"); };
  // Distances are in twips, so 12 points become "240". The variants counted in lines are in
  // hundredths, so half a line becomes "50". The point, line and automatic forms are independent,
  // and several may appear side by side.
  if (p.space_before) a.add("w:before", scaled(*p.space_before, 0, 14400, 20));
  if (p.space_before_lines) a.add("w:beforeLines", scaled(*p.space_before_lines, 0, 1584, 100));
  if (p.space_before_auto) a.add("w:beforeAutospacing", on_off_text(*p.space_before_auto));
  if (p.space_after) a.add("w:after", scaled(*p.space_after, 0, 14400, 20));
  if (p.space_after_lines) a.add("w:afterLines", scaled(*p.space_after_lines, 0, 1584, 100));
  if (p.space_after_auto) a.add("w:afterAutospacing", on_off_text(*p.space_after_auto));
  if (p.line_spacing) {
    const doc::LineSpacing& ls = *p.line_spacing;
    switch (ls.rule) {
      case doc::LineSpacing::Rule::AtLeast:
        // Here the value is a height in points, written in twips: 15 points become "300". A
        // negative height loses its sign.
        a.add("w:line", magnitude(ls.value, 14400, 20));
        a.add("w:lineRule", "atLeast");
        break;
      case doc::LineSpacing::Rule::Exactly:
        a.add("w:line", magnitude(ls.value, 14400, 20));
        a.add("w:lineRule", "exact");
        break;
      default:
        // For the remaining rules the value is a multiple of single spacing, in 240ths of a line:
        // 1.5 becomes "360". The lower limit of 0.06 gives 14.4, rounded to "14", so a finite
        // multiple never yields a line height of zero.
        a.add("w:line", scaled(ls.value, 0.06, 132, 240));
        a.add("w:lineRule", "auto");
        break;
    }
  }
  w.empty("w:spacing", a.view());
}

void indents(W& w, const doc::ParaProps& p) {
  // As in spacing, this keeps an empty element out and has to list each field written below.
  if (!p.indent_left_chars && !p.indent_left && !p.indent_right_chars && !p.indent_right && !p.indent_first_chars &&
      !p.indent_first)
    return;
  Attrs a;
  if (p.indent_left_chars) a.add("w:leftChars", scaled(*p.indent_left_chars, -1584, 1584, 100));
  // Left and right indents may be negative, which moves the text out into the margin, so they keep
  // their sign, unlike the first-line indent.
  if (p.indent_left) a.add("w:left", scaled(*p.indent_left, -14400, 14400, 20));
  if (p.indent_right_chars) a.add("w:rightChars", scaled(*p.indent_right_chars, -1584, 1584, 100));
  if (p.indent_right) a.add("w:right", scaled(*p.indent_right, -14400, 14400, 20));
  // The first-line indent is written as a magnitude under the name that
  // carries its sign.
  if (const auto& v = p.indent_first_chars)
    a.add(*v < 0 ? "w:hangingChars" : "w:firstLineChars", magnitude(*v, 1584, 100));
  // -18 points are written as w:hanging "360" and 18 points as w:firstLine "360". Zero counts as a
  // first-line indent, so it is written and can cancel an inherited one.
  if (const auto& v = p.indent_first) a.add(*v < 0 ? "w:hanging" : "w:firstLine", magnitude(*v, 14400, 20));
  w.empty("w:ind", a.view());
}

// A name written only when the format knows it: a record built by hand may
// hold any text, and a wrong name makes the whole part unreadable to Word.
void add_name(Attrs& a, std::string_view attr, const std::optional<std::string>& value,
              std::initializer_list<std::string_view> names) {
  // An unset or unknown name leaves only its own attribute out; the rest of the element is still
  // written. The comparison is exact, including case.
  if (!value) return;
  for (const std::string_view n : names)
    if (*value == n) a.add(attr, std::string(n));
}

// The element is written even when no attribute is set. Sizes and distances start at 0, while the
// x and y positions may be negative.
void frame_pr(W& w, const doc::TextFrame& f) {
  Attrs a;
  if (f.width) a.add("w:w", scaled(*f.width, 0, 31680, 20));
  if (f.height) a.add("w:h", scaled(*f.height, 0, 31680, 20));
  add_name(a, "w:hRule", f.height_rule, {"auto", "atLeast", "exact"});
  if (f.h_space) a.add("w:hSpace", scaled(*f.h_space, 0, 31680, 20));
  if (f.v_space) a.add("w:vSpace", scaled(*f.v_space, 0, 31680, 20));
  add_name(a, "w:wrap", f.wrap, {"auto", "notBeside", "around", "tight", "through", "none"});
  add_name(a, "w:hAnchor", f.h_anchor, {"text", "margin", "page"});
  add_name(a, "w:vAnchor", f.v_anchor, {"text", "margin", "page"});
  if (f.x) a.add("w:x", scaled(*f.x, -31680, 31680, 20));
  add_name(a, "w:xAlign", f.x_align, {"left", "center", "right", "inside", "outside"});
  if (f.y) a.add("w:y", scaled(*f.y, -31680, 31680, 20));
  add_name(a, "w:yAlign", f.y_align, {"inline", "top", "center", "bottom", "inside", "outside"});
  if (f.anchor_lock) a.add("w:anchorLock", *f.anchor_lock ? "1" : "0");
  w.empty("w:framePr", a.view());
}

void tabs(W& w, const std::vector<doc::TabStop>& stops) {
  // A list that is set but empty writes nothing, because w:tabs needs at least one child.
  if (stops.empty()) return;
  w.open("w:tabs");
  // Stops past the limit are dropped from the end; the first ones are kept in their given order.
  const size_t n = std::min(stops.size(), MAX_TABS);
  for (size_t i = 0; i < n; ++i) {
    const doc::TabStop& stop = stops[i];
    Attrs a;
    a.add("w:val", std::string(name_of(TAB_ALIGN_NAMES, stop.align)));
    // No leader is the default of the format, so the attribute is left out then. A leader value
    // past its table still gets here and is written as "none".
    if (stop.leader != doc::TabLeader::None) a.add("w:leader", std::string(name_of(TAB_LEADER_NAMES, stop.leader)));
    a.add("w:pos", scaled(stop.pos, -14400, 14400, 20));
    w.empty("w:tab", a.view());
  }
  w.close("w:tabs");
}

}  // namespace

// Leaves the element open: the caller adds the children and must close it under the same name.
// With an empty attribute list it is a plain open, which is how borders also serves sets that
// carry no change data.
void open_change(W& w, std::string_view name, const ChangeAttrs& attrs) {
  std::vector<xml::AttrPair> list;
  list.reserve(attrs.size());
  for (const auto& [k, v] : attrs) list.emplace_back(k, v);
  w.open(name, list);
}

void border_el(W& w, std::string_view name, const doc::Border& border) {
  // Widths are in eighths of a point, so 0.5 points give "4" and the cap of 12 points gives "96".
  // The space on the next line is in whole points, at most 31.
  const std::string sz = scaled(border.width, 0, 12, 8);
  const std::string space = scaled(border.space, 0, 31, 1);
  const std::string color = border.color ? border.color->hex() : std::string("auto");
  w.empty(name, {{"w:val", name_of(BORDER_STYLE_NAMES, border.style)},
                 {"w:sz", sz},
                 {"w:space", space},
                 {"w:color", color}});
}

// `fifth` is the element name for the `between` border; without it, neither that border nor the
// inner vertical one is written. Only the name "w:insideH" also brings in `inside_v`, so a
// paragraph's "w:between" ignores that field. The outer element is written even when no side is
// set.
void borders(W& w, std::string_view name, const doc::Borders& set, std::optional<std::string_view> fifth,
             const ChangeAttrs& attrs) {
  open_change(w, name, attrs);
  if (set.top) border_el(w, "w:top", *set.top);
  if (set.left) border_el(w, "w:left", *set.left);
  if (set.bottom) border_el(w, "w:bottom", *set.bottom);
  if (set.right) border_el(w, "w:right", *set.right);
  if (fifth) {
    if (set.between) border_el(w, *fifth, *set.between);
    if (*fifth == "w:insideH" && set.inside_v) border_el(w, "w:insideV", *set.inside_v);
  }
  w.close(name);
}

// ---------------------------------------------------------- run properties

bool has_rpr(const doc::CharProps& props) { return !props.formatting().is_empty(); }

void rpr(W& w, const doc::CharProps& props) {
  // formatting() is taken once, and both the emptiness test and the output use that result.
  // has_rpr asks the same question, so it tells a caller beforehand whether this function will
  // write an element.
  const doc::CharProps formatting = props.formatting();
  if (formatting.is_empty()) return;
  w.open("w:rPr");
  rpr_inner(w, formatting);
  w.close("w:rPr");
}

// Writes the children without the surrounding w:rPr, which the caller must have open. Their order
// is the one the schema prescribes for run properties, so a new property belongs at its schema
// position, not at the end.
void rpr_inner(W& w, const doc::CharProps& p) {
  if (p.style) w.val("w:rStyle", *p.style);
  // Theme fonts are written only under their known names: any other makes
  // the part unreadable to Word.
  const auto theme = [](const OptString& v) -> std::optional<std::string_view> {
    if (!v) return std::nullopt;
    for (const std::string_view known : {"majorEastAsia", "majorBidi", "majorAscii", "majorHAnsi", "minorEastAsia",
                                         "minorBidi", "minorAscii", "minorHAnsi"})
      if (*v == known) return known;
    return std::nullopt;
  };
  const auto ascii_theme = theme(p.font_theme), hansi_theme = theme(p.font_hansi_theme),
             ea_theme = theme(p.font_ea_theme), cs_theme = theme(p.font_cs_theme);
  // The test uses the filtered theme names, not the raw fields. A record whose only font setting
  // is an unknown theme name therefore gets no w:rFonts, instead of one without attributes.
  if (p.font || p.font_ea || p.font_cs || p.font_hansi || ascii_theme || hansi_theme || ea_theme || cs_theme) {
    std::vector<xml::AttrPair> a;
    if (p.font) a.emplace_back("w:ascii", *p.font);
    // The font for high ANSI characters falls back to the main font. With only `font` set to
    // "Arial", both w:ascii and w:hAnsi say "Arial", so accented letters do not drop to another
    // font.
    if (p.font_hansi) a.emplace_back("w:hAnsi", *p.font_hansi);
    else if (p.font) a.emplace_back("w:hAnsi", *p.font);
    if (p.font_ea) a.emplace_back("w:eastAsia", *p.font_ea);
    if (p.font_cs) a.emplace_back("w:cs", *p.font_cs);
    if (ascii_theme) a.emplace_back("w:asciiTheme", *ascii_theme);
    if (hansi_theme) a.emplace_back("w:hAnsiTheme", *hansi_theme);
    if (ea_theme) a.emplace_back("w:eastAsiaTheme", *ea_theme);
    if (cs_theme) a.emplace_back("w:cstheme", *cs_theme);
    w.empty("w:rFonts", a);
  }
  on_off(w, "w:b", p.bold);
  on_off(w, "w:bCs", p.bold_cs);
  on_off(w, "w:i", p.italic);
  on_off(w, "w:iCs", p.italic_cs);
  on_off(w, "w:caps", p.caps);
  on_off(w, "w:smallCaps", p.small_caps);
  on_off(w, "w:strike", p.strike);
  on_off(w, "w:dstrike", p.double_strike);
  on_off(w, "w:outline", p.outline);
  on_off(w, "w:shadow", p.shadow);
  on_off(w, "w:emboss", p.emboss);
  on_off(w, "w:imprint", p.engrave);
  on_off(w, "w:noProof", p.no_proof);
  on_off(w, "w:vanish", p.hidden);
  if (p.color) {
    // A colour that is set but has no RGB value is written as "auto", which lets it override a
    // fixed colour from the style; an unset one writes nothing.
    const auto rgb = p.color->rgb();
    w.val("w:color", rgb ? rgb->hex() : std::string("auto"));
  }
  // The units differ from line to line: character spacing is in twips (-0.5 points give "-10"),
  // the width scale in whole percent, and kerning and position in half points (a raise of 3 points
  // gives "6").
  if (p.spacing) w.val("w:spacing", scaled(*p.spacing, -1584, 1584, 20));
  if (p.scale) w.val("w:w", scaled(*p.scale, 1, 600, 1));
  if (p.kern) w.val("w:kern", scaled(*p.kern, 0, 1638, 2));
  if (p.position) w.val("w:position", scaled(*p.position, -1584, 1584, 2));
  // Sizes start at one point; a broken size is written as that least size.
  const auto half_points = [](float size) { return std::isfinite(size) ? scaled(size, 1, 1638, 2) : std::string("2"); };
  // Half points keep sizes such as 10.5, written "21". A size of 0 is raised to one point and
  // written "2".
  if (p.size) w.val("w:sz", half_points(*p.size));
  if (p.size_cs) w.val("w:szCs", half_points(*p.size_cs));
  if (p.highlight) w.val("w:highlight", name_of(HIGHLIGHT_NAMES, *p.highlight));
  // An underline colour alone has no element to live on: "w:u" without a
  // value would read back as a single underline.
  if (p.underline) {
    std::vector<xml::AttrPair> a = {{"w:val", name_of(UNDERLINE_NAMES, *p.underline)}};
    // The text is declared outside the condition so that it lives until the element is written. A
    // colour beside an underline of "none" is written as well.
    const std::string color = p.underline_color ? p.underline_color->hex() : std::string();
    if (p.underline_color) a.emplace_back("w:color", color);
    w.empty("w:u", a);
  }
  if (p.border) border_el(w, "w:bdr", *p.border);
  if (p.shading) detail::shd(w, *p.shading);
  if (p.vert_align) w.val("w:vertAlign", name_of(VERT_ALIGN_NAMES, *p.vert_align));
  on_off(w, "w:rtl", p.rtl);
  on_off(w, "w:cs", p.cs);
  // The three languages share one element, so any of them is enough to write it, with only the
  // attributes that are set.
  if (p.lang || p.lang_bidi || p.lang_ea) {
    std::vector<xml::AttrPair> a;
    if (p.lang) a.emplace_back("w:val", *p.lang);
    if (p.lang_ea) a.emplace_back("w:eastAsia", *p.lang_ea);
    if (p.lang_bidi) a.emplace_back("w:bidi", *p.lang_bidi);
    w.empty("w:lang", a);
  }
  // The effects use the w14 extension namespace and follow the standard run properties. The double
  // dereference unwraps the optional and then the object it holds.
  if (p.text_effects) text_effects(w, **p.text_effects);
}

// ---------------------------------------------------- paragraph properties

void ppr_inner(W& w, const doc::ParaProps& p, bool drop_cap, const ChangeAttrs* num_change) {
  // As with the run properties, the caller holds the surrounding element open, and the order of
  // the children follows the schema.
  if (p.style) w.val("w:pStyle", *p.style);
  on_off(w, "w:keepNext", p.keep_next);
  on_off(w, "w:keepLines", p.keep_lines);
  on_off(w, "w:pageBreakBefore", p.page_break_before);
  // The flag picks between two uses of the same element. When it is set, only a drop cap of at
  // least one line writes w:framePr, and an ordinary frame is held back even if there is no drop
  // cap. When it is clear, the drop cap is ignored and the ordinary frame may be written. At most
  // one w:framePr results.
  if (drop_cap && p.drop_cap && *p.drop_cap >= 1) {
    const std::string lines = std::to_string(std::min<unsigned>(*p.drop_cap, 10));
    // A drop cap in the margin is anchored horizontally to the page, one within the text to the
    // text column.
    const bool margin = p.drop_cap_kind == doc::DropCapKind::Margin;
    w.empty("w:framePr", {{"w:dropCap", margin ? "margin" : "drop"},
                          {"w:lines", lines},
                          {"w:wrap", "around"},
                          {"w:vAnchor", "text"},
                          {"w:hAnchor", margin ? "page" : "text"}});
  } else if (p.frame && !drop_cap) {
    frame_pr(w, **p.frame);
  }
  on_off(w, "w:widowControl", p.widow_control);
  if (p.numbering) {
    w.open("w:numPr");
    // Lists have nine levels, counted from 0, so a deeper level is written as 8. The list number
    // is passed through unchanged; 0 is the format's way of switching off numbering inherited from
    // a style.
    w.val("w:ilvl", std::to_string(std::min<unsigned>(p.numbering->level, 8)));
    w.val("w:numId", std::to_string(p.numbering->num));
    // A null pointer means there is no numbering change to record. The change element carries only
    // attributes, so it is closed straight after opening, and it must stay inside w:numPr.
    if (num_change) {
      open_change(w, "w:numberingChange", *num_change);
      w.close("w:numberingChange");
    }
    w.close("w:numPr");
  }
  on_off(w, "w:suppressLineNumbers", p.suppress_line_numbers);
  if (p.borders) borders(w, "w:pBdr", *p.borders, "w:between");
  if (p.shading) detail::shd(w, *p.shading);
  if (p.tabs) tabs(w, *p.tabs);
  on_off(w, "w:suppressAutoHyphens", p.suppress_hyphens);
  on_off(w, "w:kinsoku", p.kinsoku);
  on_off(w, "w:wordWrap", p.word_wrap);
  on_off(w, "w:overflowPunct", p.overflow_punct);
  on_off(w, "w:topLinePunct", p.top_line_punct);
  on_off(w, "w:autoSpaceDE", p.auto_space_de);
  on_off(w, "w:autoSpaceDN", p.auto_space_dn);
  on_off(w, "w:bidi", p.bidi);
  on_off(w, "w:snapToGrid", p.snap_to_grid);
  // Both calls need no guard, since each function writes nothing when none of its fields is set.
  spacing(w, p);
  indents(w, p);
  on_off(w, "w:contextualSpacing", p.contextual_spacing);
  on_off(w, "w:mirrorIndents", p.mirror_indents);
  if (p.align) w.val("w:jc", name_of(PARA_ALIGN_NAMES, *p.align));
  // Levels 0 to 8 are outline levels and 9 stands for body text, so a larger value ends up as body
  // text.
  if (p.outline_level) w.val("w:outlineLvl", std::to_string(std::min<unsigned>(*p.outline_level, 9)));
}

}  // namespace brivel::docx::write::props
