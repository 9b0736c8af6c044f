/*
 * Turns optional, possibly out-of-range formatting values into complete records for a run or a
 * paragraph, and writes those records as JSON. Both `ResolvedChar::from` overloads go through one
 * template that copies or moves the texts, while `ResolvedPara::from` does its work directly; all
 * share the same small clamping helpers. No state is kept between calls, so a result depends on
 * the arguments alone. Character-unit indents need a second step: `from` only stores them, and
 * `set_char_unit` must follow before they show in the point indents. The JSON half walks two field
 * tables, whose order is the order of the keys.
 */
#include "doc/style/resolved.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/core/bidi.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

// Points. Besides indents this also bounds paragraph spacing and the `AtLeast` and `Exactly` line
// heights.
constexpr float MAX_INDENT = 1584;
// The size bounds serve the plain and the complex-script size, and the character width in
// `set_char_unit`.
constexpr float MIN_SIZE = 1;
constexpr float MAX_SIZE = 1638;
// Typed `uint8_t` because `std::min` in `ResolvedPara::from` needs both arguments of one type.
constexpr uint8_t MAX_DROP_CAP = 10;

// A finite value clamped into lo..hi; an infinite one becomes the nearer
// bound (NaN is replaced by the caller's default before this).
float clamp_to(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// An optional value: its default when unset or not finite, then clamped.
float resolve_f32(const std::optional<float>& v, float fallback, float lo, float hi) {
  // Only NaN counts as missing here. An infinity goes on to the clamp, so a size of +infinity
  // becomes 1638 and not the fallback 11.
  if (!v || std::isnan(*v)) return clamp_to(fallback, lo, hi);
  return clamp_to(*v, lo, hi);
}

// Indexed by Highlight; none for `none`.
constexpr std::array<std::optional<Rgb>, 17> HIGHLIGHT_COLORS = {
    std::nullopt,        Rgb{255, 255, 0},   Rgb{0, 255, 0},     Rgb{0, 255, 255}, Rgb{255, 0, 255},
    Rgb{0, 0, 255},      Rgb{255, 0, 0},     Rgb{0, 0, 128},     Rgb{0, 128, 128}, Rgb{0, 128, 0},
    Rgb{128, 0, 128},    Rgb{128, 0, 0},     Rgb{128, 128, 0},   Rgb{128, 128, 128}, Rgb{192, 192, 192},
    Rgb{0, 0, 0},        Rgb{255, 255, 255},
};

// Each rule has its own range and its own default, and here an infinity takes the default too,
// unlike in `resolve_f32`. For example `Multiple` 0.01 becomes 0.06 and `Exactly` 0 becomes 0.7,
// so neither can give a line without height, while `AtLeast` may be 0 since it is only a lower
// limit.
LineSpacing resolve_line_spacing(const std::optional<LineSpacing>& spacing) {
  if (!spacing) return LineSpacing{LineSpacing::Rule::Multiple, 1};
  const float v = spacing->value;
  const bool finite = std::isfinite(v);
  switch (spacing->rule) {
    case LineSpacing::Rule::Multiple: return {spacing->rule, finite ? clamp_to(v, 0.06f, 132) : 1.0f};
    case LineSpacing::Rule::AtLeast: return {spacing->rule, finite ? clamp_to(v, 0, MAX_INDENT) : 0.0f};
    case LineSpacing::Rule::Exactly: return {spacing->rule, finite ? clamp_to(v, 0.7f, MAX_INDENT) : 12.0f};
  }
  // Reached only when the rule holds none of the values handled above; the result is then the same
  // as for unset spacing.
  return {LineSpacing::Rule::Multiple, 1};
}

// Total order on positions: -0 before +0 (NaN positions are gone by now).
bool tab_before(const TabStop& a, const TabStop& b) {
  // -0 and +0 compare equal, so the sign bit decides between them. Stops at the same position with
  // the same sign are equivalent, which leaves their order to the stable sort.
  if (a.pos == b.pos) return std::signbit(a.pos) && !std::signbit(b.pos);
  return a.pos < b.pos;
}

// Character-unit indents: 0 when unset or not finite, else clamped.
float char_indent(const std::optional<float>& v) {
  // The 0 returned here has a meaning: `set_char_unit` takes it as no character-unit indent and
  // leaves the point indent alone. An infinity must therefore not turn into a bound.
  if (!v || !std::isfinite(*v)) return 0;
  return clamp_to(*v, -MAX_INDENT, MAX_INDENT);
}

// Shared by both `from`s: `P` is a CharProps, const or not; texts are
// moved out of it when it may be changed.
template <typename P>
ResolvedChar resolve_char(P&& p) {
  // `P` is deduced as a reference, which has to be stripped before the const test. A `const
  // CharProps&` gives false and the texts are copied; a `CharProps&` gives true and they are
  // moved.
  constexpr bool MOVE = !std::is_const_v<std::remove_reference_t<P>>;
  // `decltype(auto)` keeps the result a reference, so the assignment at the call picks the move or
  // the copy and no temporary string is made.
  auto take = [](auto& field) -> decltype(auto) {
    if constexpr (MOVE) return std::move(field);
    else return static_cast<const std::remove_reference_t<decltype(field)>&>(field);
  };
  // Starts from the member defaults in the header; the `if` lines below leave a field at its
  // default when the property is unset.
  ResolvedChar r;
  // The complex-script font falls back on the plain one before that is moved.
  if (p.font_cs) r.font_cs = take(*p.font_cs);
  else if (p.font) r.font_cs = *p.font;
  // Must stay after the `font_cs` lines: with only `font` set, both fonts need its text, and
  // moving it first would leave `font_cs` with an unspecified string.
  if (p.font) r.font = take(*p.font);
  r.size = resolve_f32(p.size, 11, MIN_SIZE, MAX_SIZE);
  r.bold = p.bold.value_or(false);
  r.italic = p.italic.value_or(false);
  r.underline = p.underline.value_or(Underline::None);
  r.underline_color = p.underline_color;
  r.strike = p.strike.value_or(false);
  r.double_strike = p.double_strike.value_or(false);
  if (p.color) r.color = *p.color;
  // The enumerator is used directly as the index, so its value must be below 17. Entry 0 holds no
  // colour, so an explicit `none` gives the same result as an unset highlight.
  if (p.highlight) r.highlight = HIGHLIGHT_COLORS[static_cast<size_t>(*p.highlight)];
  r.shading = p.shading;
  // `width > 0` is false for a NaN width too.
  if (p.border && p.border->style != BorderStyle::None && p.border->width > 0) r.border = *p.border;
  r.vert_align = p.vert_align.value_or(VertAlign::Baseline);
  r.caps = p.caps.value_or(false);
  r.small_caps = p.small_caps.value_or(false);
  r.hidden = p.hidden.value_or(false);
  r.spacing = resolve_f32(p.spacing, 0, -100, 100);
  r.scale = resolve_f32(p.scale, 100, 1, 600);
  r.position = resolve_f32(p.position, 0, -800, 800);
  r.outline = p.outline.value_or(false);
  r.shadow = p.shadow.value_or(false);
  r.emboss = p.emboss.value_or(false);
  r.engrave = p.engrave.value_or(false);
  // The effects are cleaned into a copy and kept only if something is left, so effects that set
  // nothing compare equal to none at all.
  if (p.text_effects) {
    TextEffects clean = (*p.text_effects)->sanitized();
    if (!clean.is_empty()) r.text_effects = std::move(clean);
  }
  if (p.link) r.link = take(*p.link);
  r.ins = p.ins;
  r.del = p.del;
  // Only the revision id of the change is kept.
  if (p.fmt_change) r.fmt = p.fmt_change->rev;
  r.no_proof = p.no_proof.value_or(false);
  if (p.lang) r.lang = take(*p.lang);
  r.rtl = p.rtl.value_or(false);
  r.cs = p.cs.value_or(false);
  // Has no fallback on `font`, unlike the complex-script font: unset stays unset, and the reader
  // of the record has to handle that.
  if (p.font_ea) r.font_ea = take(*p.font_ea);
  // The fallback on the plain size applies only when `size_cs` is unset. With `size` 20 an unset
  // `size_cs` gives 20, but one set to NaN gives 11.
  if (p.size_cs) r.size_cs = resolve_f32(p.size_cs, 11, MIN_SIZE, MAX_SIZE);
  else r.size_cs = resolve_f32(p.size, 11, MIN_SIZE, MAX_SIZE);
  // Falls back on the resolved flags, so these two lines must come after `bold` and `italic` are
  // set.
  r.bold_cs = p.bold_cs ? *p.bold_cs : r.bold;
  r.italic_cs = p.italic_cs ? *p.italic_cs : r.italic;
  return r;
}

}  // namespace

ResolvedChar::ResolvedChar(const ResolvedChar&) = default;
// `noexcept` must match the header; it also lets a `std::vector` of these records move them when
// it grows.
ResolvedChar::ResolvedChar(ResolvedChar&&) noexcept = default;
ResolvedChar& ResolvedChar::operator=(const ResolvedChar&) = default;
ResolvedChar& ResolvedChar::operator=(ResolvedChar&&) noexcept = default;
ResolvedChar::~ResolvedChar() = default;
// Defaulted, so every field takes part, including one added later.
bool operator==(const ResolvedChar&, const ResolvedChar&) = default;

ResolvedPara::ResolvedPara(const ResolvedPara&) = default;
ResolvedPara::ResolvedPara(ResolvedPara&&) noexcept = default;
ResolvedPara& ResolvedPara::operator=(const ResolvedPara&) = default;
ResolvedPara& ResolvedPara::operator=(ResolvedPara&&) noexcept = default;
ResolvedPara::~ResolvedPara() = default;
bool operator==(const ResolvedPara&, const ResolvedPara&) = default;

ResolvedChar ResolvedChar::from(const CharProps& props) { return resolve_char(props); }

// `props` has a name and is thus an lvalue here, but not a const one, which is what makes
// `resolve_char` move. Its texts are left unspecified afterwards.
ResolvedChar ResolvedChar::from(CharProps&& props) { return resolve_char(props); }

// The complex-script fields stay as they are, so applying this to its own result changes nothing.
ResolvedChar ResolvedChar::complex() const {
  ResolvedChar out = *this;
  out.font = font_cs;
  out.size = size_cs;
  out.bold = bold_cs;
  out.italic = italic_cs;
  return out;
}

bool ResolvedChar::uses_complex(char32_t c) const { return rtl || cs || bidi::is_complex_script(c); }

// `style` is taken by value and moved in, while everything in `p` is copied since it is const.
ResolvedPara ResolvedPara::from(const ParaProps& p, std::string style) {
  ResolvedPara r;
  r.style = std::move(style);
  r.align = p.align.value_or(Align::Left);
  // Indents may be negative, reaching out past the edge; the spacing below has 0 as its lower
  // bound.
  r.indent_left = resolve_f32(p.indent_left, 0, -MAX_INDENT, MAX_INDENT);
  r.indent_right = resolve_f32(p.indent_right, 0, -MAX_INDENT, MAX_INDENT);
  r.indent_first = resolve_f32(p.indent_first, 0, -MAX_INDENT, MAX_INDENT);
  r.space_before = resolve_f32(p.space_before, 0, 0, MAX_INDENT);
  r.space_after = resolve_f32(p.space_after, 0, 0, MAX_INDENT);
  r.line_spacing = resolve_line_spacing(p.line_spacing);
  r.contextual_spacing = p.contextual_spacing.value_or(false);
  r.mirror_indents = p.mirror_indents.value_or(false);
  r.keep_next = p.keep_next.value_or(false);
  r.keep_lines = p.keep_lines.value_or(false);
  r.page_break_before = p.page_break_before.value_or(false);
  // Unset means true here, as for `kinsoku`, `word_wrap`, `overflow_punct`, the two `auto_space`
  // flags and `snap_to_grid`. These defaults must agree with the member initialisers in the
  // header, or a default record would differ from one resolved from empty properties.
  r.widow_control = p.widow_control.value_or(true);
  // A level above 8 is dropped, not clamped: 9 gives no outline level.
  if (p.outline_level && *p.outline_level <= 8) r.outline_level = *p.outline_level;
  // A reference whose `num` is 0 means no list, so it resolves like an unset one.
  if (p.numbering && p.numbering->num != 0) r.numbering = *p.numbering;
  if (p.tabs) {
    r.tabs.reserve(p.tabs->size());
    for (const TabStop& stop : *p.tabs) {
      // This must happen before the sort: a NaN position would break the ordering that
      // `tab_before` has to give `std::stable_sort`. Stops at 72, 36 and a `Clear` at 50 come out
      // as 36, 72.
      if (std::isfinite(stop.pos) && stop.align != TabAlign::Clear) r.tabs.push_back(stop);
    }
    std::stable_sort(r.tabs.begin(), r.tabs.end(), tab_before);
  }
  r.shading = p.shading;
  if (p.borders && p.borders->any_visible()) r.borders = *p.borders;
  r.bidi = p.bidi.value_or(false);
  r.drop_cap = std::min(p.drop_cap.value_or(0), MAX_DROP_CAP);
  r.drop_cap_kind = p.drop_cap_kind.value_or(DropCapKind::Drop);
  r.suppress_hyphens = p.suppress_hyphens.value_or(false);
  r.suppress_line_numbers = p.suppress_line_numbers.value_or(false);
  r.kinsoku = p.kinsoku.value_or(true);
  r.word_wrap = p.word_wrap.value_or(true);
  r.overflow_punct = p.overflow_punct.value_or(true);
  r.top_line_punct = p.top_line_punct.value_or(false);
  r.auto_space_de = p.auto_space_de.value_or(true);
  r.auto_space_dn = p.auto_space_dn.value_or(true);
  r.snap_to_grid = p.snap_to_grid.value_or(true);
  // Stored beside the point indents, which are not changed here; the order left, right, first is
  // the one `set_char_unit` relies on.
  r.indent_chars = {char_indent(p.indent_left_chars), char_indent(p.indent_right_chars),
                    char_indent(p.indent_first_chars)};
  return r;
}

void ResolvedPara::set_char_unit(float size) {
  const float unit = std::isfinite(size) ? clamp_to(size, MIN_SIZE, MAX_SIZE) : 12.0f;
  // Must list the fields in the order of `indent_chars`, as one index serves both.
  float* points[3] = {&indent_left, &indent_right, &indent_first};
  for (size_t k = 0; k < 3; ++k) {
    // With `indent_chars` {2, 0, -1.5} and size 10 the left indent becomes 20, the right keeps its
    // points and the first becomes -15. The product is clamped again: 200 characters at 12 would
    // be 2400 and gives 1584. Since the character values are only read, a later call with another
    // size starts from them afresh.
    if (indent_chars[k] != 0) *points[k] = clamp_to(indent_chars[k] * unit, -MAX_INDENT, MAX_INDENT);
  }
}

}  // namespace brivel::doc

namespace brivel::doc {
namespace {
using json::FIELD_NULL_WHEN_UNSET;

// The flag decides how an unset optional is written: with it as null, without it the key is left
// out, as for `text_effects` and `font_ea`.
const json::FieldDesc RESOLVED_CHAR_FIELDS[] = {
    json::field<&ResolvedChar::font>("font"),
    json::field<&ResolvedChar::size>("size"),
    json::field<&ResolvedChar::bold>("bold"),
    json::field<&ResolvedChar::italic>("italic"),
    json::field<&ResolvedChar::underline>("underline"),
    json::field<&ResolvedChar::underline_color>("underlineColor", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::strike>("strike"),
    json::field<&ResolvedChar::double_strike>("doubleStrike"),
    json::field<&ResolvedChar::color>("color"),
    json::field<&ResolvedChar::highlight>("highlight", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::shading>("shading", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::border>("border", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::vert_align>("vertAlign"),
    json::field<&ResolvedChar::caps>("caps"),
    json::field<&ResolvedChar::small_caps>("smallCaps"),
    json::field<&ResolvedChar::hidden>("hidden"),
    json::field<&ResolvedChar::spacing>("spacing"),
    json::field<&ResolvedChar::scale>("scale"),
    json::field<&ResolvedChar::position>("position"),
    json::field<&ResolvedChar::outline>("outline"),
    json::field<&ResolvedChar::shadow>("shadow"),
    json::field<&ResolvedChar::emboss>("emboss"),
    json::field<&ResolvedChar::engrave>("engrave"),
    json::field<&ResolvedChar::text_effects>("textEffects"),
    json::field<&ResolvedChar::link>("link", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::ins>("ins", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::del>("del", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::fmt>("fmt", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::no_proof>("noProof"),
    json::field<&ResolvedChar::lang>("lang", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedChar::rtl>("rtl"),
    json::field<&ResolvedChar::cs>("cs"),
    json::field<&ResolvedChar::font_cs>("fontCs"),
    json::field<&ResolvedChar::font_ea>("fontEa"),
    json::field<&ResolvedChar::size_cs>("sizeCs"),
    json::field<&ResolvedChar::bold_cs>("boldCs"),
    json::field<&ResolvedChar::italic_cs>("italicCs"),
};
// Fails the build when a field is added or removed, as a reminder that the count in the text of
// `RESOLVED_CHAR_DESC` must change too.
static_assert(std::size(RESOLVED_CHAR_FIELDS) == 37);

// `dropCapKind` comes last here although the struct declares it right after `drop_cap`; the table,
// not the struct, sets the order of the output.
const json::FieldDesc RESOLVED_PARA_FIELDS[] = {
    json::field<&ResolvedPara::style>("style"),
    json::field<&ResolvedPara::align>("align"),
    json::field<&ResolvedPara::indent_left>("indentLeft"),
    json::field<&ResolvedPara::indent_right>("indentRight"),
    json::field<&ResolvedPara::indent_first>("indentFirst"),
    json::field<&ResolvedPara::space_before>("spaceBefore"),
    json::field<&ResolvedPara::space_after>("spaceAfter"),
    json::field<&ResolvedPara::line_spacing>("lineSpacing"),
    json::field<&ResolvedPara::contextual_spacing>("contextualSpacing"),
    json::field<&ResolvedPara::mirror_indents>("mirrorIndents"),
    json::field<&ResolvedPara::keep_next>("keepNext"),
    json::field<&ResolvedPara::keep_lines>("keepLines"),
    json::field<&ResolvedPara::page_break_before>("pageBreakBefore"),
    json::field<&ResolvedPara::widow_control>("widowControl"),
    json::field<&ResolvedPara::outline_level>("outlineLevel", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedPara::numbering>("numbering", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedPara::tabs>("tabs"),
    json::field<&ResolvedPara::shading>("shading", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedPara::borders>("borders", FIELD_NULL_WHEN_UNSET),
    json::field<&ResolvedPara::bidi>("bidi"),
    json::field<&ResolvedPara::drop_cap>("dropCap"),
    json::field<&ResolvedPara::suppress_hyphens>("suppressHyphens"),
    json::field<&ResolvedPara::suppress_line_numbers>("suppressLineNumbers"),
    json::field<&ResolvedPara::kinsoku>("kinsoku"),
    json::field<&ResolvedPara::word_wrap>("wordWrap"),
    json::field<&ResolvedPara::overflow_punct>("overflowPunct"),
    json::field<&ResolvedPara::top_line_punct>("topLinePunct"),
    json::field<&ResolvedPara::auto_space_de>("autoSpaceDe"),
    json::field<&ResolvedPara::auto_space_dn>("autoSpaceDn"),
    json::field<&ResolvedPara::snap_to_grid>("snapToGrid"),
    json::field<&ResolvedPara::indent_chars>("indentChars"),
    json::field<&ResolvedPara::drop_cap_kind>("dropCapKind"),
};
// Guards the count named in `RESOLVED_PARA_DESC` in the same way.
static_assert(std::size(RESOLVED_PARA_FIELDS) == 32);

const json::RecordDesc RESOLVED_CHAR_DESC{"struct ResolvedChar", "struct ResolvedChar with 37 elements",
                                          RESOLVED_CHAR_FIELDS};
const json::RecordDesc RESOLVED_PARA_DESC{"struct ResolvedPara", "struct ResolvedPara with 32 elements",
                                          RESOLVED_PARA_FIELDS};
}  // namespace
}  // namespace brivel::doc

// The record is handed over by address together with its table, so the two must belong to the same
// type. `to_value` uses the same table, which keeps the keys of both forms alike.
void brivel::json::Codec<brivel::doc::ResolvedChar>::write(Writer& w, const doc::ResolvedChar& v) {
  write_record(w, &v, doc::RESOLVED_CHAR_DESC);
}
brivel::json::Value brivel::json::Codec<brivel::doc::ResolvedChar>::to_value(const doc::ResolvedChar& v) {
  return record_to_value(&v, doc::RESOLVED_CHAR_DESC);
}
void brivel::json::Codec<brivel::doc::ResolvedPara>::write(Writer& w, const doc::ResolvedPara& v) {
  write_record(w, &v, doc::RESOLVED_PARA_DESC);
}
brivel::json::Value brivel::json::Codec<brivel::doc::ResolvedPara>::to_value(const doc::ResolvedPara& v) {
  return record_to_value(&v, doc::RESOLVED_PARA_DESC);
}
