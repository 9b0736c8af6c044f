#pragma once
// ResolvedChar and ResolvedPara: the formatting of a run and of a paragraph
// with every value present and within a sane range: what line and page
// layout, export and the formatting commands consume.
//
// `from` turns a fully layered CharProps or ParaProps (see the resolution
// operations of StyleSheet) into the resolved record: defaults for what is
// still unset, clamps, the highlight palette, visible borders only, tab
// stops without `clear` stops in position order. Both run for every run and
// paragraph that layout resolves: straight-line code without lookups.
//
// JSON: a value form only (command results): every key in field order,
// an unset optional value as null, except a ResolvedChar's "textEffects" and
// "fontEa", which are left out when unset.

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/graphics/text_effects.h"
#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/drop_cap.h"
#include "doc/props/highlight.h"
#include "doc/props/line_spacing.h"
#include "doc/props/num_ref.h"
#include "doc/props/tab_stop.h"
#include "doc/props/underline.h"
#include "doc/props/vert_align.h"

namespace brivel::doc {

struct CharProps;
struct ParaProps;

/// The font a run takes when none is set.
inline constexpr std::string_view DEFAULT_FONT = "Aptos";

struct ResolvedChar {
  std::string font{DEFAULT_FONT};
  /// Points, 1..1638.
  float size = 11;
  bool bold = false;
  bool italic = false;
  Underline underline = Underline::None;
  std::optional<Rgb> underline_color;
  bool strike = false;
  bool double_strike = false;
  TextColor color = TextColor::automatic();
  /// The colour of the highlight; none for no highlight.
  std::optional<Rgb> highlight;
  std::optional<Rgb> shading;
  /// Only a visible border: a style other than none and a width above 0.
  std::optional<Border> border;
  VertAlign vert_align = VertAlign::Baseline;
  bool caps = false;
  bool small_caps = false;
  bool hidden = false;
  /// Points, -100..100.
  float spacing = 0;
  /// Percent, 1..600.
  float scale = 100;
  /// Points, -800..800.
  float position = 0;
  bool outline = false;
  bool shadow = false;
  bool emboss = false;
  bool engrave = false;
  /// Sanitized effects; none when they set nothing.
  std::optional<TextEffects> text_effects;
  std::optional<std::string> link;
  std::optional<uint32_t> ins;
  std::optional<uint32_t> del;
  /// Revision id of a tracked formatting change.
  std::optional<uint32_t> fmt;
  bool no_proof = false;
  std::optional<std::string> lang;
  bool rtl = false;
  bool cs = false;
  std::string font_cs{DEFAULT_FONT};
  std::optional<std::string> font_ea;
  float size_cs = 11;
  bool bold_cs = false;
  bool italic_cs = false;

  /// The resolved form of layered run formatting (`style`, `kern` and
  /// `langBidi` have no counterpart and are dropped).
  static ResolvedChar from(const CharProps& props);
  /// The same, taking the texts over from `props`.
  static ResolvedChar from(CharProps&& props);

  /// A copy whose font, size, bold and italic are the complex-script ones.
  ResolvedChar complex() const;
  /// True when the character takes the complex-script formatting: always
  /// with `rtl` or `cs`, else for complex-script characters.
  bool uses_complex(char32_t c) const;

  ResolvedChar() = default;
  ResolvedChar(const ResolvedChar&);
  ResolvedChar(ResolvedChar&&) noexcept;
  ResolvedChar& operator=(const ResolvedChar&);
  ResolvedChar& operator=(ResolvedChar&&) noexcept;
  ~ResolvedChar();

  friend bool operator==(const ResolvedChar&, const ResolvedChar&);
};

struct ResolvedPara {
  /// The paragraph style id the resolution used.
  std::string style;
  Align align = Align::Left;
  /// Points, -1584..1584.
  float indent_left = 0;
  float indent_right = 0;
  float indent_first = 0;
  /// Points, 0..1584.
  float space_before = 0;
  float space_after = 0;
  LineSpacing line_spacing{LineSpacing::Rule::Multiple, 1};
  bool contextual_spacing = false;
  bool mirror_indents = false;
  bool keep_next = false;
  bool keep_lines = false;
  bool page_break_before = false;
  bool widow_control = true;
  /// 0..8; none for body text.
  std::optional<uint8_t> outline_level;
  /// None when not in a list.
  std::optional<NumRef> numbering;
  /// Without `clear` stops, ordered by position.
  std::vector<TabStop> tabs;
  std::optional<Rgb> shading;
  /// Only when some side is visible.
  std::optional<Borders> borders;
  bool bidi = false;
  /// Lines, at most 10.
  uint8_t drop_cap = 0;
  DropCapKind drop_cap_kind = DropCapKind::Drop;
  bool suppress_hyphens = false;
  bool suppress_line_numbers = false;
  bool kinsoku = true;
  bool word_wrap = true;
  bool overflow_punct = true;
  bool top_line_punct = false;
  bool auto_space_de = true;
  bool auto_space_dn = true;
  bool snap_to_grid = true;
  /// Indents in character units: left, right, first; each -1584..1584.
  std::array<float, 3> indent_chars = {0, 0, 0};

  /// The resolved form of layered paragraph formatting with the style id
  /// that the layering used.
  static ResolvedPara from(const ParaProps& props, std::string style);

  /// Turns every non-zero character-unit indent into a point indent, with
  /// one character as wide as `size` (clamped to 1..1638; 12 when not
  /// finite); the character-unit values stay as they are.
  void set_char_unit(float size);

  ResolvedPara() = default;
  ResolvedPara(const ResolvedPara&);
  ResolvedPara(ResolvedPara&&) noexcept;
  ResolvedPara& operator=(const ResolvedPara&);
  ResolvedPara& operator=(ResolvedPara&&) noexcept;
  ~ResolvedPara();

  friend bool operator==(const ResolvedPara&, const ResolvedPara&);
};

}  // namespace brivel::doc

// Value form only: the records are results, never read back.
template <>
struct brivel::json::Codec<brivel::doc::ResolvedChar> {
  static void write(::brivel::json::Writer& w, const brivel::doc::ResolvedChar& v);
  static ::brivel::json::Value to_value(const brivel::doc::ResolvedChar& v);
};
template <>
struct brivel::json::Codec<brivel::doc::ResolvedPara> {
  static void write(::brivel::json::Writer& w, const brivel::doc::ResolvedPara& v);
  static ::brivel::json::Value to_value(const brivel::doc::ResolvedPara& v);
};
