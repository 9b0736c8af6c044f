/*
 * Changes the look of the whole document: fonts, accent colours, style sets, default paragraph
 * spacing, watermark, page colour and page borders. A request enters through a row of the command
 * table, has its name looked up in a small constant table or its values parsed, and then edits the
 * session's document. Font and accent changes pass through set_fonts and set_accent, which update
 * the document settings and the style sheet together. Both overwrite style values, so a caller
 * that wants one of its own to survive has to put it back afterwards.
 */
#include "engine/cmd/design/design.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/value.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::design {
namespace {

struct Theme {
  std::string_view name;
  std::string_view heading;
  std::string_view body;
  std::array<doc::Rgb, 6> accents;
};

// Splits 0xRRGGBB by shifting and relies on the casts to drop the higher bits: 0x156082 gives
// 0x15, then 0x1560 cut to 0x60, then 0x82.
constexpr doc::Rgb rgb(uint32_t v) {
  return doc::Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

constexpr std::array<Theme, 6> THEMES = {{
    {"Craft", "Aptos Display", "Aptos",
     {rgb(0x156082), rgb(0xE97132), rgb(0x196B24), rgb(0x0F9ED5), rgb(0xA02B93), rgb(0x4EA72E)}},
    {"Studio", "Georgia", "Georgia",
     {rgb(0x8C2F39), rgb(0xC98B2E), rgb(0x3E5C76), rgb(0x6B8F71), rgb(0x9A6FB0), rgb(0x4A4A4A)}},
    {"Gallery", "Helvetica Neue", "Helvetica Neue",
     {rgb(0x222222), rgb(0xE63946), rgb(0x457B9D), rgb(0x1D3557), rgb(0xA8DADC), rgb(0xF4A261)}},
    {"Atelier", "Palatino", "Palatino",
     {rgb(0x6D597A), rgb(0xB56576), rgb(0xE56B6F), rgb(0xEAAC8B), rgb(0x355070), rgb(0x8E9AAF)}},
    {"Darkroom", "Futura", "Avenir Next",
     {rgb(0x264653), rgb(0x2A9D8F), rgb(0xE9C46A), rgb(0xF4A261), rgb(0xE76F51), rgb(0x5E548E)}},
    {"Sketchbook", "Gill Sans", "Gill Sans",
     {rgb(0x588157), rgb(0x3A5A40), rgb(0xA3B18A), rgb(0xDAD7CD), rgb(0x344E41), rgb(0xBC6C25)}},
}};

constexpr doc::Rgb FALLBACK_ACCENT = rgb(0x0F4761);
// Slot of accent 1 in the theme colours; accents 2 to 6 follow.
constexpr size_t ACCENT_SLOT = 4;
constexpr float PAGE_BORDER_SPACE = 24;
constexpr size_t WATERMARK_TEXT_LIMIT = 200;
constexpr std::string_view SET_DEFAULT_STATUS = "These settings will be used for new documents.";

// Ignores ASCII case, so "craft" finds "Craft". The pointer leads into the constant table and
// stays valid; null means there is no such theme.
const Theme* find_theme(std::string_view name) {
  for (const Theme& theme : THEMES) {
    if (ascii::iequals(theme.name, name)) return &theme;
  }
  return nullptr;
}

bool is_heading_style(std::string_view id) { return id.starts_with("Heading") || id == "Title"; }

// Eight characters means "Heading" plus one more, which may not be above '5': "Heading5" passes,
// "Heading6" does not, and "Heading10" fails on length. "Title" is a heading to is_heading_style
// but not an accent style here.
bool is_accent_style(std::string_view id) {
  if (id.size() == 8 && id.starts_with("Heading") && id.back() <= '5') return true;
  return id == "IntenseQuote" || id == "IntenseEmphasis" || id == "IntenseReference";
}

enum class StyleSet : uint8_t { Default, Basic, Lines, Shaded, Casual, Centered, Minimalist, Title };

struct SetName {
  std::string_view name;
  StyleSet set;
};
// Names are compared exactly, unlike theme names: "lines" is found, "Lines" is not.
constexpr SetName STYLE_SETS[] = {{"default", StyleSet::Default},   {"basic", StyleSet::Basic},
                                  {"lines", StyleSet::Lines},       {"shaded", StyleSet::Shaded},
                                  {"casual", StyleSet::Casual},     {"centered", StyleSet::Centered},
                                  {"minimalist", StyleSet::Minimalist}, {"title", StyleSet::Title}};

struct Spacing {
  std::string_view name;
  float after;
  float line;
};
constexpr Spacing SPACINGS[] = {{"default", 8, 1.15f}, {"none", 0, 1.0f},    {"compact", 4, 1.0f}, {"tight", 6, 1.15f},
                                {"open", 10, 1.15f},   {"relaxed", 6, 1.5f}, {"double", 8, 2.0f}};

// Expects a fresh built-in sheet, because it adds to the styles and undoes nothing from an earlier
// set. In style_set it runs before set_fonts and set_accent, so those two have the later word on
// fonts and on the accent styles' text colour.
void restyle_set(doc::StyleSheet& sheet, StyleSet set, doc::Rgb accent) {
  for (doc::Style& style : sheet.styles) {
    const bool heading = is_heading_style(style.id);
    switch (set) {
      case StyleSet::Default: break;
      case StyleSet::Basic:
        if (heading) {
          style.chr.bold = true;
          style.chr.color = doc::TextColor::of(rgb(0x262626));
        }
        break;
      case StyleSet::Lines:
        if (style.id == "Title" || style.id == "Heading1") {
          doc::Borders borders;
          doc::Border bottom;
          bottom.style = doc::BorderStyle::Single;
          bottom.width = 0.75f;
          // Title is not an accent style, so set_accent passes it over and its line has to get the
          // colour here.
          bottom.color = accent;
          bottom.space = 1;
          borders.bottom = bottom;
          style.para.borders = borders;
        }
        break;
      case StyleSet::Shaded:
        if (style.id == "Heading1") {
          style.para.shading = accent;
          style.chr.color = doc::TextColor::of(rgb(0xFFFFFF));
        }
        break;
      case StyleSet::Casual:
        if (heading) style.chr.italic = true;
        break;
      case StyleSet::Centered:
        if (heading) style.para.align = doc::Align::Center;
        break;
      case StyleSet::Minimalist:
        if (heading) {
          style.chr.caps = true;
          style.chr.spacing = 1.0f;
          style.chr.color = doc::TextColor::of(rgb(0x404040));
        }
        break;
      case StyleSet::Title:
        if (style.id == "Title") style.chr.size = 36.0f;
        break;
    }
  }
}

[[nodiscard]] CmdResult<json::Value> theme(Session& session, const json::Value& params) {
  const std::string_view name = TRY(p::req_str(params, "name"));
  const Theme* found = find_theme(name);
  if (!found) return std::unexpected(CmdError::bad_params(fmt::format("unknown theme `{}`", name)));
  set_fonts(session, found->heading, found->body);
  set_accent(session, found->accents[0]);
  doc::Settings& settings = session.doc.settings;
  settings.theme_name = std::string(found->name);
  // set_accent has filled just the first accent slot; this writes the theme's six accents to slots
  // 4 to 9. The second bound protects a shorter palette: with seven entries, slots 4, 5 and 6 are
  // written and the loop stops.
  for (size_t k = 0; k < found->accents.size() && ACCENT_SLOT + k < settings.theme_colors.size(); ++k) {
    settings.theme_colors[ACCENT_SLOT + k] = found->accents[k];
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> theme_fonts(Session& session, const json::Value& params) {
  const std::string heading(TRY(p::req_str(params, "heading")));
  const std::string body(p::str(params, "body").value_or(heading));
  set_fonts(session, heading, body);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> theme_colors(Session& session, const json::Value& params) {
  const std::string_view name = TRY(p::req_str(params, "name"));
  const Theme* found = find_theme(name);
  if (!found) return std::unexpected(CmdError::bad_params(fmt::format("unknown colours `{}`", name)));
  set_accent(session, found->accents[0]);
  return sel_result(session);
}

// Starts again from the built-in styles, so the effects of an earlier set do not pile up. The
// order matters: restyle, carry over the document's own styles, swap the sheet in, then reapply
// the document's fonts and accent to it.
[[nodiscard]] CmdResult<json::Value> style_set(Session& session, const json::Value& params) {
  const std::string_view name = TRY(p::req_str(params, "name"));
  const auto known = std::ranges::find(STYLE_SETS, name, &SetName::name);
  // A name outside the list would otherwise rebuild the sheet and drop every
  // change made to the built-in styles without having been asked to.
  if (known == std::end(STYLE_SETS)) {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown style set `{}`", name)));
  }
  const doc::Settings& settings = session.doc.settings;
  const doc::Rgb accent =
      settings.theme_colors.size() > ACCENT_SLOT ? settings.theme_colors[ACCENT_SLOT] : FALLBACK_ACCENT;
  doc::StyleSheet fresh = doc::StyleSheet::builtin();
  restyle_set(fresh, known->set, accent);
  // Must run before the swap below, which lets go of the old sheet. Styles marked built-in are not
  // copied, and the default paragraph properties also come from the built-in sheet.
  for (const doc::Style& style : session.doc.styles->styles) {
    if (!style.builtin) fresh.styles.push_back(style);
  }
  session.doc.styles = Arc<doc::StyleSheet>(std::move(fresh));
  // Copies are needed: set_fonts takes views and assigns to these same settings, so views into
  // them would be left pointing at replaced text. Passing the current fonts back in still has an
  // effect, as it moves the new sheet's "Aptos Display" styles and default character font onto
  // them.
  const std::string major = settings.major_font;
  const std::string minor = settings.minor_font;
  set_fonts(session, major, minor);
  // Under "shaded" the first heading keeps its white text on the accent.
  std::optional<doc::TextColor> kept;
  // The colour has to be read before set_accent runs, since Heading1 is an accent style and its
  // text would otherwise end up in the accent on an accent background.
  if (known->set == StyleSet::Shaded) {
    for (const doc::Style& style : session.doc.styles->styles) {
      if (style.id == "Heading1") {
        kept = style.chr.color;
        break;
      }
    }
  }
  set_accent(session, accent);
  if (kept) {
    for (doc::Style& style : session.doc.styles.make_mut().styles) {
      if (style.id == "Heading1") {
        style.chr.color = *kept;
        break;
      }
    }
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> paragraph_spacing(Session& session, const json::Value& params) {
  const std::string_view value = TRY(p::req_str(params, "value"));
  const auto preset = std::ranges::find(SPACINGS, value, &Spacing::name);
  if (preset == std::end(SPACINGS)) {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown paragraph spacing `{}`", value)));
  }
  // Edits the sheet's defaults and leaves the individual styles alone. Space before is zeroed for
  // each preset, so "double" means 0 before, 8 after and lines at 2.0.
  doc::ParaProps& defaults = session.doc.styles.make_mut().default_para;
  defaults.space_before = 0.0f;
  defaults.space_after = preset->after;
  defaults.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, preset->line};
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> watermark(Session& session, const json::Value& params) {
  std::optional<doc::Watermark>& current = session.doc.settings.watermark;
  if (p::boolean(params, "remove") == true) {
    current.reset();
    return sel_result(session);
  }
  // Starts from the current watermark so that a request changes just the keys it gives: a colour
  // alone keeps the text and the slant.
  doc::Watermark next = current.value_or(doc::Watermark{});
  if (auto text = p::str(params, "text")) {
    size_t at = 0;
    size_t chars = 0;
    // `at` counts bytes and `chars` counts characters, so the cut falls between characters. For
    // 250 two-byte characters the loop stops after 200 with `at` at 400, and the first 400 bytes
    // are kept.
    while (at < text->size() && chars < WATERMARK_TEXT_LIMIT) {
      at += unicode::decode_utf8(*text, at).len;
      ++chars;
    }
    next.text = std::string(text->substr(0, at));
  }
  if (auto diagonal = p::boolean(params, "diagonal")) next.diagonal = *diagonal;
  if (auto color = p::str(params, "color")) {
    if (auto parsed = doc::Rgb::parse(*color)) next.color = *parsed;
  }
  current = std::move(next);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> page_color(Session& session, const json::Value& params) {
  const auto color = p::str(params, "color");
  session.doc.settings.page_color = color ? doc::Rgb::parse(*color) : std::nullopt;
  return sel_result(session);
}

// The spaces given here count from the paper's edge; saying so keeps the
// borders there when the section had been measuring from the text.
void set_page_borders(doc::SectionProps& section, const std::optional<doc::Borders>& borders) {
  section.page_borders = borders;
  if (borders) section.page_border_offset = doc::PageBorderOffset::Page;
}

// Builds one optional set of borders and gives it to one section or to all of them; an empty value
// removes the borders. `sides` takes precedence over `kind`, and an unknown `applyTo` is refused
// before any section is touched.
[[nodiscard]] CmdResult<json::Value> page_borders(Session& session, const json::Value& params) {
  std::optional<doc::Borders> borders;
  const json::Value* sides = p::get(params, "sides");
  if (sides) {
    const doc::Borders given = TRY(para::border_sides(*sides, PAGE_BORDER_SPACE, PAGE_BORDER_SPACE));
    // If none of the given sides shows, the value stays empty, which clears the borders instead of
    // storing an invisible set.
    if (given.any_visible()) borders = given;
  } else if (p::str(params, "kind") != std::optional<std::string_view>("none")) {
    doc::Border side;
    const auto width = p::f32(params, "width");
    // The finite check is needed because std::clamp passes NaN through. A width of 10 becomes 6,
    // 0.1 becomes 0.25, and a missing or infinite one becomes 1.
    side.width = width && std::isfinite(*width) ? std::clamp(*width, 0.25f, 6.0f) : 1.0f;
    if (const auto color = p::str(params, "color")) side.color = doc::Rgb::parse(*color);
    const auto style = p::str(params, "style");
    side.style = style ? doc::border_style_from_ooxml(*style) : doc::BorderStyle::Single;
    side.space = PAGE_BORDER_SPACE;
    doc::Borders box;
    box.top = box.left = box.bottom = box.right = side;
    borders = box;
  }
  const std::string_view apply_to = p::str(params, "applyTo").value_or("section");
  if (apply_to == "document") {
    std::vector<size_t> ends;
    // The ends are gathered first so that section_mut is not called while sections() is being
    // iterated.
    for (const auto& [end, props] : session.doc.sections()) ends.push_back(end);
    for (size_t end : ends) set_page_borders(session.doc.section_mut(end), borders);
  } else if (apply_to == "section") {
    const doc::Path& path = session.sel.focus.path;
    // An empty focus path has no first step to index, so 0 is used instead.
    set_page_borders(session.doc.section_mut(path.empty() ? 0 : path[0]), borders);
  } else {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown `applyTo` `{}`", apply_to)));
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> set_default(Session& session, const json::Value&) {
  // Only the status line answers; neither the document nor any file changes.
  session.last_error = std::string(SET_DEFAULT_STATUS);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> themes(Session&, const json::Value&) {
  json::Value names = json::Value::array();
  for (const Theme& theme : THEMES) names.push(json::Value(theme.name));
  return names;
}

// The flag after the handler is true for the commands that change the document and false for the
// last two, which do not. Page borders are the one row marked as recorded; the other changing rows
// are tagged as definitions or settings. The array size must grow with the rows, or an added row
// will not compile.
const std::array<CommandSpec, 10> SPECS = {{
    {"design.theme", "Themes", "Design › Document Formatting", "", R"~({"name": string})~", always, theme, true, outside(Untracked::Definitions)},
    {"design.themeFonts", "Fonts", "Design › Document Formatting", "", R"~({"heading": string, "body"?: string})~",
     always, theme_fonts, true, outside(Untracked::Definitions)},
    {"design.themeColors", "Colors", "Design › Document Formatting", "", R"~({"name": string (a theme's name)})~",
     always, theme_colors, true, outside(Untracked::Definitions)},
    {"design.styleSet", "Style Set", "Design › Document Formatting", "",
     R"~({"name": "default|basic|lines|shaded|casual|centered|minimalist|title"})~", always, style_set, true, outside(Untracked::Definitions)},
    {"design.paragraphSpacing", "Paragraph Spacing", "Design › Document Formatting", "",
     R"~({"value": "default|none|compact|tight|open|relaxed|double"})~", always, paragraph_spacing, true, outside(Untracked::Definitions)},
    {"design.watermark", "Watermark", "Design › Page Background", "",
     R"~({"text"?: string, "remove"?: bool, "diagonal"?: bool, "color"?: "RRGGBB"})~", always, watermark, true, outside(Untracked::Settings)},
    {"design.pageColor", "Page Color", "Design › Page Background", "", R"~({"color": "RRGGBB" | null})~", always,
     page_color, true, outside(Untracked::Settings)},
    {"design.pageBorders", "Page Borders", "Design › Page Background", "",
     R"~({"kind"?: "box|none", "width"?: pt, "color"?: "RRGGBB", "style"?: "single|double|dotted|dashed|thick|triple|dotDash|wave", "sides"?: {"top"|"left"|"bottom"|"right": {"style"?, "width"?: pt, "color"?: "RRGGBB"} | null} (exactly these sides, instead of `kind`), "applyTo"?: "section|document"})~",
     always, page_borders, true, RECORDED},
    {"design.setDefault", "Set as Default", "Design › Document Formatting", "", "{}", always, set_default, false},
    {"design.themes", "Theme List", "Design › Document Formatting", "", "{}", always, themes, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// The old font names are saved before the settings are overwritten, because the loop recognises
// styles that follow the theme by comparing with them. If both old fonts are Georgia, a style in
// Courier is skipped, while a heading in Georgia takes the new heading font.
void set_fonts(Session& session, std::string_view heading, std::string_view body) {
  doc::Settings& settings = session.doc.settings;
  const std::string old_major = settings.major_font;
  const std::string old_minor = settings.minor_font;
  settings.major_font = std::string(heading);
  settings.minor_font = std::string(body);
  doc::StyleSheet& sheet = session.doc.styles.make_mut();
  sheet.default_chr.font = std::string(body);
  for (doc::Style& style : sheet.styles) {
    if (!style.chr.font) continue;
    const std::string& font = *style.chr.font;
    // "Aptos Display" counts as a theme font even when the settings name other fonts, which is how
    // a fresh built-in sheet gets matched to the document.
    const bool display = font == "Aptos Display";
    if (!display && font != old_major && font != old_minor) continue;
    if (display || is_heading_style(style.id)) {
      style.chr.font = std::string(heading);
    } else if (font != heading) {
      style.chr.font = std::string(body);
    }
  }
}

// The text colour of an accent style is replaced whatever it was. Borders are recoloured where
// they exist and never added, and a palette too short for the accent slot is not grown.
void set_accent(Session& session, doc::Rgb accent) {
  for (doc::Style& style : session.doc.styles.make_mut().styles) {
    if (!is_accent_style(style.id)) continue;
    style.chr.color = doc::TextColor::of(accent);
    if (style.para.borders) {
      if (style.para.borders->top) style.para.borders->top->color = accent;
      if (style.para.borders->bottom) style.para.borders->bottom->color = accent;
    }
  }
  if (session.doc.settings.theme_colors.size() > ACCENT_SLOT) session.doc.settings.theme_colors[ACCENT_SLOT] = accent;
}

}  // namespace brivel::engine::cmd::design
