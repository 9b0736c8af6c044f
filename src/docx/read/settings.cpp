// The theme part (colour scheme, heading and body fonts) and the settings
// part (its colour mapping first, the rest after numbering).

#include "docx/read/reader.h"
#include "docx/read/math.h"
#include "docx/read/support.h"
#include "docx/units.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brivel::docx::read {

namespace {

// Reads the theme and settings parts into `doc.settings`, and copies fonts, colours and the colour
// mapping into `props`. Theme colours are held by slot number, and the three name arrays share one
// order, so an index means the same slot in each. `read_theme` fills the slots, `read_color_map`
// builds a table from slot to slot, and `read_settings` handles the remaining children one at a
// time in document order. Values that are absent or unreadable mostly leave what was there before,
// so a partial part does not wipe the defaults.
constexpr std::array<std::string_view, THEME_COLOR_COUNT> THEME_COLOR_NAMES = {
    "dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink",
};

// Entry i is the attribute that remaps slot i, so reordering this array alone would remap the
// wrong colours.
constexpr std::array<std::string_view, THEME_COLOR_COUNT> MAPPING_ATTRS = {
    "w:t1",      "w:bg1",     "w:t2",      "w:bg2",     "w:accent1",   "w:accent2",
    "w:accent3", "w:accent4", "w:accent5", "w:accent6", "w:hyperlink", "w:followedHyperlink",
};

// The index of a matching value is what goes into the map, so this order must follow
// `THEME_COLOR_NAMES`.
constexpr std::array<std::string_view, THEME_COLOR_COUNT> MAPPING_VALUES = {
    "dark1",   "light1",  "dark2",   "light2",  "accent1",   "accent2",
    "accent3", "accent4", "accent5", "accent6", "hyperlink", "followedHyperlink",
};

/// The URI under which Word keeps its compatibility settings.
constexpr std::string_view WORD_COMPAT_URI = "http://schemas.microsoft.com/office/word";

// These attributes are kept as name and text pairs in this order; nothing here interprets them.
constexpr std::array<std::string_view, 16> PROTECTION_HASH_ATTRS = {
    "w:algorithmName",    "w:hashValue",           "w:saltValue",     "w:spinCount",
    "w:cryptProviderType", "w:cryptAlgorithmClass", "w:cryptAlgorithmType", "w:cryptAlgorithmSid",
    "w:cryptSpinCount",   "w:cryptProvider",       "w:algIdExt",      "w:algIdExtSource",
    "w:cryptProviderTypeExt", "w:cryptProviderTypeExtSource", "w:hash", "w:salt",
};

bool off_value(std::string_view v) { return v == "0" || v == "off" || v == "false"; }

}  // namespace

void Reader::read_theme(const El& root) {
  doc::Settings& s = doc.settings;
  if (const auto name = root.attr("name"); name && !name->empty()) s.theme_name = std::string(*name);
  const El* elements = root.child("a:themeElements");
  // The theme name is already stored by now, but without this element `props` is left untouched.
  if (!elements) return;
  if (const El* scheme = elements->child("a:clrScheme")) {
    // Starts from the present colours so that a slot the scheme leaves out keeps its value; slots
    // that did not exist are padded with black.
    std::vector<doc::Rgb> colors = s.theme_colors;
    colors.resize(THEME_COLOR_COUNT, doc::Rgb{0, 0, 0});
    for (size_t i = 0; i < THEME_COLOR_COUNT; ++i) {
      const El* entry = scheme->child(std::string("a:") + std::string(THEME_COLOR_NAMES[i]));
      if (!entry) continue;
      std::optional<doc::Rgb> rgb;
      if (const El* srgb = entry->child("a:srgbClr"))
        if (const auto val = srgb->attr("val")) rgb = doc::Rgb::parse(*val);
      // A system colour is used only when no literal one could be read, and then through the RGB
      // value stored beside it.
      if (!rgb)
        if (const El* sys = entry->child("a:sysClr"))
          if (const auto last = sys->attr("lastClr")) rgb = doc::Rgb::parse(*last);
      if (rgb) colors[i] = *rgb;
    }
    // The copy must come before the move on the next line, which empties `colors`.
    props.theme_colors = colors;
    s.theme_colors = std::move(colors);
  }
  if (const El* fonts = elements->child("a:fontScheme")) {
    // An absent or empty typeface leaves the font name as it was.
    const auto latin = [&](std::string_view which, std::string& out) {
      if (const El* f = fonts->child(which))
        if (const El* l = f->child("a:latin"))
          if (const auto face = l->attr("typeface"); face && !face->empty()) out = std::string(*face);
    };
    latin("a:majorFont", s.major_font);
    latin("a:minorFont", s.minor_font);
  }
  // Runs even when the colour or font scheme is absent, so `props` then receives the values
  // already in the settings.
  props.major_font = s.major_font;
  props.minor_font = s.minor_font;
  props.scheme_colors = s.theme_colors;
}

void Reader::read_color_map(const El& root) {
  const El* mapping = root.child("w:clrSchemeMapping");
  if (!mapping) return;
  std::array<uint8_t, THEME_COLOR_COUNT> map{};
  for (size_t i = 0; i < THEME_COLOR_COUNT; ++i) {
    // Each slot first maps to itself, which is what an absent or unknown value leaves. With
    // `w:bg1` set to "dark1", slot 1 maps to 0.
    map[i] = static_cast<uint8_t>(i);
    const auto value = mapping->attr(MAPPING_ATTRS[i]);
    if (!value) continue;
    for (size_t v = 0; v < THEME_COLOR_COUNT; ++v)
      if (*value == MAPPING_VALUES[v]) map[i] = static_cast<uint8_t>(v);
  }
  props.color_map = map;
}

void Reader::read_settings(const El& root, std::string_view settings_part) {
  doc::Settings& s = doc.settings;
  const Rels rels = rels_of(settings_part);
  const auto tw_val = [](const El& c) { return units::tw(c, "w:val"); };
  for (const El& c : root.els()) {
    const std::string_view n = c.name;
    if (n == "w:trackRevisions") s.track_changes = units::on_off(c);
    else if (n == "w:defaultTabStop") {
      // Zero and negative stops are ignored, while small positive ones are raised: 0 keeps the
      // earlier value, 0.2 becomes 1.
      if (const auto v = tw_val(c); v && *v > 0) s.default_tab = std::clamp(*v, 1.0f, 1584.0f);
    } else if (n == "w:evenAndOddHeaders") s.even_odd_headers = units::on_off(c);
    else if (n == "w:mirrorMargins") s.mirror_margins = units::on_off(c);
    else if (n == "w:autoHyphenation") s.auto_hyphenation = units::on_off(c);
    else if (n == "w:hyphenationZone") {
      // Unlike the tab stop, zero is accepted here.
      if (const auto v = tw_val(c); v && std::isfinite(*v) && *v >= 0) s.hyphenation_zone = std::min(*v, 1584.0f);
    } else if (n == "w:doNotHyphenateCaps") s.hyphenate_caps = !units::on_off(c);
    else if (n == "w:consecutiveHyphenLimit") {
      if (const auto val = c.attr("w:val"))
        if (const auto v = units::int_of(*val)) s.consecutive_hyphen_limit = static_cast<uint32_t>(std::clamp<int64_t>(*v, 0, 32767));
    } else if (n == "w:drawingGridHorizontalSpacing" || n == "w:drawingGridVerticalSpacing") {
      if (const auto v = tw_val(c); v && *v > 0)
        (n == "w:drawingGridHorizontalSpacing" ? s.grid_h : s.grid_v) = std::clamp(*v, 0.5f, 1584.0f);
    } else if (n == "w:linkStyles") s.link_styles = units::on_off(c);
    else if (n == "w:attachedTemplate") {
      // Cleared first, so an id that resolves to nothing, or to a blank or overlong target, leaves
      // no template.
      s.attached_template.reset();
      if (const auto id = c.attr("r:id"))
        if (const Rel* rel = rels.by_id(*id)) {
          const std::string_view target = unicode::trim(rel->target);
          if (!target.empty() && target.size() <= 32'768) s.attached_template = std::string(target);
        }
    } else if (n == "w:documentProtection") {
      const auto enforcement = c.attr("w:enforcement");
      // Protection that is not enforced is skipped whole, and an absent attribute counts as not
      // enforced.
      if (!enforcement || off_value(*enforcement)) continue;
      std::optional<std::string> edit;
      if (const auto e = c.attr("w:edit"); e && (*e == "forms" || *e == "trackedChanges" || *e == "readOnly" || *e == "comments"))
        edit = std::string(*e);
      const auto formatting_attr = c.attr("w:formatting");
      const bool formatting = formatting_attr && !off_value(*formatting_attr);
      // With neither a known edit mode nor a formatting lock there is nothing to store. A
      // formatting lock alone is stored as mode "none" with `protect_formatting` set.
      if (!edit && !formatting) continue;
      s.protection = edit ? *edit : std::string("none");
      s.protect_formatting = formatting;
      // Cleared so that attributes from an earlier protection element do not mix with these.
      s.protect_hash.clear();
      for (const std::string_view attr : PROTECTION_HASH_ATTRS) {
        const auto value = c.attr(attr);
        // An empty or overlong value drops that one attribute; the others are still kept.
        if (value && !value->empty() && value->size() <= 1024) s.protect_hash.emplace_back(std::string(attr), std::string(*value));
      }
    } else if (n == "w:compat") {
      for (const El& setting : c.children("w:compatSetting")) {
        if (setting.attr("w:name") != std::optional<std::string_view>("compatibilityMode")) continue;
        const auto uri = setting.attr("w:uri");
        // A missing URI is accepted; a foreign one is passed over and the search goes on.
        if (uri && *uri != WORD_COMPAT_URI) continue;
        if (const auto val = setting.attr("w:val"))
          if (const auto v = units::int_of(*val)) s.compat_mode = static_cast<uint32_t>(std::clamp<int64_t>(*v, 11, 99));
        // The first matching setting ends the search, even if its value could not be read. A mode
        // of 8 would have been stored as 11.
        break;
      }
    } else if (n == "m:mathPr") {
      s.math = math::read_math_pr(c);
    } else if (n == "w:footnotePr" || n == "w:endnotePr") {
      const bool foot = n == "w:footnotePr";
      // The number format changes only when `w:numFmt` is present, whereas the note properties are
      // replaced each time.
      if (const auto fmt = c.child_val("w:numFmt"))
        (foot ? s.footnote_format : s.endnote_format) = doc::num_format_from_ooxml(*fmt);
      (foot ? s.footnote_pr : s.endnote_pr) = props::note_pr(c, false);
    }
  }
}

}  // namespace brivel::docx::read
