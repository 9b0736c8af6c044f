#pragma once
// CharProps: character formatting of a run, a paragraph mark, an inline
// object, a style, a list level, the document defaults, and the earlier
// state of a tracked formatting change.
//
// Every field is optional: unset inherits from the layer beneath, and a set
// value overrides it whatever it holds (false, 0, "", automatic colour, the
// `None` of an enumeration). Equality is field by field over all 46 fields,
// floats as numbers (0 equals -0, a NaN equals nothing).
//
// JSON: an object of the set fields under their camelCase keys, in
// declaration order ({} when nothing is set); also read from an array of the
// 46 fields in that order (a shorter array leaves the last ones unset). null reads as unset, and a NaN or infinite float
// is written as null, so it comes back unset.

#include <cstdint>
#include <optional>
#include <string>

#include "base/box.h"
#include "base/opt_box.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/highlight.h"
#include "doc/props/prop_change.h"
#include "doc/graphics/text_effects.h"
#include "doc/props/underline.h"
#include "doc/props/vert_align.h"
#include "json/fwd.h"

namespace brivel::doc {

struct CharProps {
  /// Id of a character style.
  OptString style;
  /// Font family of text that is neither East Asian nor complex script.
  OptString font;
  /// Font size, points.
  std::optional<float> size;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<Underline> underline;
  std::optional<Rgb> underline_color;
  std::optional<bool> strike;
  std::optional<bool> double_strike;
  std::optional<TextColor> color;
  std::optional<Highlight> highlight;
  /// Fill colour behind the characters.
  std::optional<Rgb> shading;
  /// Line drawn around the characters.
  std::optional<Border> border;
  std::optional<VertAlign> vert_align;
  std::optional<bool> caps;
  std::optional<bool> small_caps;
  std::optional<bool> hidden;
  /// Space added between characters, points; negative condenses.
  std::optional<float> spacing;
  /// Horizontal scale, percent (100 is normal).
  std::optional<float> scale;
  /// Raised (positive) or lowered (negative) from the baseline, points.
  std::optional<float> position;
  /// Smallest font size that is kerned, points.
  std::optional<float> kern;
  std::optional<bool> outline;
  std::optional<bool> shadow;
  std::optional<bool> emboss;
  std::optional<bool> engrave;
  /// WordArt effects; a present record that sets nothing is still set.
  std::optional<Box<TextEffects>> text_effects;
  /// Language tag of the text.
  OptString lang;
  std::optional<bool> no_proof;
  std::optional<bool> rtl;
  /// Format all the text as complex script.
  std::optional<bool> cs;
  OptString font_cs;
  OptString font_ea;
  std::optional<float> size_cs;
  std::optional<bool> bold_cs;
  std::optional<bool> italic_cs;
  /// Language tag of right-to-left and complex-script text.
  OptString lang_bidi;
  /// Hyperlink target: an address, or "#" and a bookmark name.
  OptString link;
  /// Revision that inserted the text.
  std::optional<uint32_t> ins;
  /// Revision that deleted the text.
  std::optional<uint32_t> del;
  /// Tracked formatting change: the properties before it.
  std::optional<PropChange<CharProps>> fmt_change;
  /// Font family of the high-ANSI range, when it differs from `font`.
  OptString font_hansi;
  /// Theme fonts ("minorHAnsi", "majorEastAsia", ...) that the Latin, the
  /// high-ANSI, the East Asian and the complex-script text take. Each goes
  /// with its face (`font`, `font_hansi` or `font`, `font_ea`, `font_cs`):
  /// an overlay that sets the face without the theme font drops it.
  OptString font_theme;
  OptString font_hansi_theme;
  OptString font_ea_theme;
  OptString font_cs_theme;
  /// Language tag of East Asian text.
  OptString lang_ea;

  CharProps() = default;
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  CharProps(const CharProps&);
  CharProps(CharProps&&) noexcept;
  CharProps& operator=(const CharProps&);
  CharProps& operator=(CharProps&&) noexcept;
  ~CharProps();

  /// Every field that `other` sets replaces this one's (text effects merged
  /// part by part); fields `other` leaves unset stay, except a theme font
  /// whose face `other` sets without one.
  void overlay(const CharProps& other);
  /// This record after `overlay` with `other`.
  CharProps overlaid(const CharProps& other) &&;
  CharProps overlaid(const CharProps& other) const&;

  /// This record with every field that equals `other`'s unset; `font_ea`,
  /// `text_effects` and `fmt_change` are kept as they are.
  CharProps minus(const CharProps& other) &&;
  CharProps minus(const CharProps& other) const&;

  /// The formatting part: without `link`, `ins`, `del` and `fmt_change`.
  CharProps formatting() const;
  /// The non-formatting part: only `link`, `ins`, `del` and `fmt_change`.
  CharProps cleared() const;
  /// The formatting to carry on after a hyperlink: without `link`, and
  /// without a "Hyperlink" style that came with it.
  CharProps unlinked() const;
  /// True when no field is set.
  bool is_empty() const;

  friend bool operator==(const CharProps&, const CharProps&);
};

/// "CharProps { style: ..., ... }" with all 46 fields, unset ones included.
void append_debug(std::string& out, const CharProps& props);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::CharProps)
