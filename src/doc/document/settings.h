#pragma once
// Settings: what applies to a document as a whole: change tracking, default
// tabs, header and margin switches, hyphenation, page colour and watermark,
// the theme, document-wide note formats and options, protection,
// compatibility mode, the drawing grid, math settings, the bibliography
// style and the attached template.
//
// A plain value: nothing is clamped or range-checked here (a negative tab
// interval or a short colour list stays as given); the users of a field
// make it safe.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "doc/props/color.h"
#include "doc/math/math_props.h"
#include "doc/section/note_props.h"
#include "doc/style/num_format.h"
#include "doc/document/watermark.h"
#include "json/fwd.h"

namespace brivel::doc {

/// The default theme colour scheme, by slot: dk1, lt1, dk2, lt2,
/// accent1 to accent6, hlink, folHlink.
std::vector<Rgb> default_theme_colors();

struct Settings {
  bool track_changes = false;
  /// Interval of the default tab stops, points.
  float default_tab = 36.0f;
  /// Even and odd pages have different headers and footers.
  bool even_odd_headers = false;
  bool mirror_margins = false;
  bool auto_hyphenation = false;
  /// Points.
  float hyphenation_zone = 18.0f;
  bool hyphenate_caps = true;
  /// Most consecutive lines that may end with a hyphen; 0 is no limit.
  uint32_t consecutive_hyphen_limit = 0;
  /// Unset: no page colour.
  std::optional<Rgb> page_color;
  std::optional<Watermark> watermark;
  /// The theme's heading and body fonts.
  std::string major_font = "Aptos Display";
  std::string minor_font = "Aptos";
  /// The theme's colour scheme by slot (see default_theme_colors). Any
  /// length is kept as given, so readers by position must allow for a
  /// shorter list.
  std::vector<Rgb> theme_colors = default_theme_colors();
  std::string theme_name = "Craft";
  /// Number formats of note marks, for sections that set none.
  NumFormat footnote_format = NumFormat::Decimal;
  NumFormat endnote_format = NumFormat::LowerRoman;
  /// Document-wide note options under those of each section.
  NoteProps footnote_pr;
  NoteProps endnote_pr;
  /// The editing restriction in force ("readOnly", "comments",
  /// "trackedChanges", "forms"); unset: not protected.
  std::optional<std::string> protection;
  /// While protected, formatting is limited to unlocked styles.
  bool protect_formatting = false;
  /// The attributes of the protection's password hash as (name, value),
  /// names with their package prefix ("w:hashValue"), in the order given.
  std::vector<std::pair<std::string, std::string>> protect_hash;
  /// The package's compatibility mode number.
  uint32_t compat_mode = 15;
  /// Drawing grid spacing, points.
  float grid_h = 9.0f;
  float grid_v = 9.0f;
  std::optional<MathProps> math;
  /// Name of the bibliography style.
  std::optional<std::string> bib_style;
  /// Path of the attached template.
  std::optional<std::string> attached_template;
  /// Styles are updated from the attached template automatically.
  bool link_styles = false;

  Settings();
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  Settings(const Settings&);
  Settings(Settings&&) noexcept;
  Settings& operator=(const Settings&);
  Settings& operator=(Settings&&) noexcept;
  ~Settings();

  friend bool operator==(const Settings&, const Settings&);
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Settings)
