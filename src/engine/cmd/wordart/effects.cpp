// Text effects: fill, outline, shadow, glow and reflection of characters,
// the named WordArt styles, and the style, fill and outline wrappers.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/graphics/text_effects.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/wordart/handlers.h"
#include "engine/p.h"
#include "engine/session.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::engine::cmd::wordart {
namespace {

// Colours after the tenth readable one are ignored and cause no error.
constexpr size_t MAX_GRADIENT_COLORS = 10;
constexpr float DEFAULT_GRADIENT_ANGLE = 90;
constexpr float DEFAULT_OUTLINE_WIDTH = 0.75F;
constexpr float DEFAULT_GLOW_SIZE = 5;
constexpr float DEFAULT_GLOW_TRANSPARENCY = 60;
constexpr double MAX_GLOW = 150;
// Counted from zero, so the fifth theme colour. A theme with fewer than five colours gives the
// fallback below.
constexpr size_t ACCENT_SLOT = 4;
const doc::Rgb FALLBACK_ACCENT{0x15, 0x60, 0x82};

// What a parameter does to one part of the effects: nothing when absent;
// an empty inner value removes the part, a value sets it.
template <typename T>
using Change = std::optional<std::optional<T>>;

// The inner optional is spelled out because an empty Change<T>{} would mean "leave as it is", not
// "remove".
template <typename T>
Change<T> removed() {
  return Change<T>{std::optional<T>{}};
}

// Missing, non-string and unreadable values look the same to the caller, who decides what they
// mean: a gradient skips them, a solid fill is refused, and a shadow keeps the colour it has.
std::optional<doc::Rgb> colour(const json::Value* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return doc::Rgb::parse(value->string_value());
}

// A number taken as a 32-bit float, when that is finite.
std::optional<float> number(const json::Value* value) {
  if (!value || !value->is_number()) return std::nullopt;
  const auto f = static_cast<float>(*value->as_f64());
  // A number too large for a float, such as 1e300, therefore counts as missing and the caller's
  // default applies.
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// Null and "none" differ: null removes the fill, so the run's own colour shows again, while "none"
// stores a fill that paints nothing.
[[nodiscard]] CmdResult<Change<doc::TextFill>> read_fill(const json::Value* v) {
  const auto bad = [] { return std::unexpected(CmdError::bad_params(R"(`fill`: a colour, "none", an object or null)")); };
  if (!v) return Change<doc::TextFill>{};
  if (v->is_null()) return removed<doc::TextFill>();
  if (v->is_string()) {
    if (v->string_value() == "none") return Change<doc::TextFill>{doc::TextFill::none()};
    if (auto c = doc::Rgb::parse(v->string_value())) return Change<doc::TextFill>{doc::TextFill::solid(*c)};
    return bad();
  }
  if (!v->is_object()) return bad();
  // A gradient array takes precedence over "color". A "gradient" that is not an array is passed
  // over and the object is read as a solid fill.
  if (const json::Value* list = v->get("gradient"); list && list->is_array()) {
    std::vector<doc::Rgb> colours;
    for (const json::Value& item : *list->as_array()) {
      // Counts the colours accepted so far, so unreadable entries are skipped without using up the
      // limit.
      if (colours.size() == MAX_GRADIENT_COLORS) break;
      if (auto c = colour(&item)) colours.push_back(*c);
    }
    // One colour stands at 0; two or more spread evenly from 0 to 100.
    const float last = static_cast<float>(std::max<size_t>(colours.size(), 2) - 1);
    std::vector<doc::GradStop> stops;
    // Three colours give last = 2 and stops at 0, 50 and 100. One colour gives last = 1, which
    // avoids a division by zero.
    for (size_t i = 0; i < colours.size(); ++i)
      stops.push_back(doc::GradStop{static_cast<float>(i) * 100.0F / last, colours[i], 0});
    const float angle = number(v->get("angle")).value_or(DEFAULT_GRADIENT_ANGLE);
    return Change<doc::TextFill>{doc::TextFill::gradient(std::move(stops), angle).sanitized()};
  }
  const std::optional<doc::Rgb> c = colour(v->get("color"));
  // An object without a gradient array must have a readable colour, as there is no default fill
  // colour.
  if (!c) return bad();
  // The transparency is not range-checked here; the complete set goes through sanitized() when
  // EffectsEdit is applied.
  return Change<doc::TextFill>{doc::TextFill::solid(*c, number(v->get("transparency")).value_or(0))};
}

[[nodiscard]] CmdResult<Change<doc::TextOutline>> read_outline(const json::Value* v) {
  if (!v) return Change<doc::TextOutline>{};
  if (v->is_null()) return removed<doc::TextOutline>();
  if (v->is_string()) {
    // "none" keeps the line but gives it no colour, so nothing is drawn.
    if (v->string_value() == "none") return Change<doc::TextOutline>{doc::TextOutline{std::nullopt, DEFAULT_OUTLINE_WIDTH, 0}};
    if (auto c = doc::Rgb::parse(v->string_value()))
      return Change<doc::TextOutline>{doc::TextOutline{*c, DEFAULT_OUTLINE_WIDTH, 0}};
    return std::unexpected(CmdError::bad_params("`outline`: a colour"));
  }
  if (!v->is_object())
    return std::unexpected(CmdError::bad_params(R"(`outline`: a colour, "none", an object or null)"));
  // The object form starts from a black line, so {"width": 2} alone gives a black outline 2 points
  // wide.
  doc::TextOutline outline{doc::Rgb{0, 0, 0}, DEFAULT_OUTLINE_WIDTH, 0};
  // A null colour means a line without colour. A missing or unreadable one leaves the black from
  // above.
  if (const json::Value* c = v->get("color"); c && c->is_null()) outline.color.reset();
  else if (auto parsed = colour(c)) outline.color = *parsed;
  outline.width = number(v->get("width")).value_or(DEFAULT_OUTLINE_WIDTH);
  outline.transparency = number(v->get("transparency")).value_or(0);
  return Change<doc::TextOutline>{outline};
}

[[nodiscard]] CmdResult<doc::Shadow> shadow_preset(std::string_view name) {
  auto shadow = doc::Shadow::preset(name);
  if (!shadow) return std::unexpected(CmdError::bad_params(fmt::format("unknown shadow preset `{}`", name)));
  return *shadow;
}

// Brings an angle into the range from 0 up to but not including 360: -90 becomes 270, 360 becomes
// 0 and 725 becomes 5.
float wrap_angle(float a) {
  a = std::clamp(a, -1000000.0F, 1000000.0F);
  float r = std::fmod(a, 360.0F);
  if (r < 0) r += 360.0F;
  // A tiny negative remainder plus 360 can round to exactly 360, which is turned into 0 here. A
  // NaN passes through the clamp and also ends as 0.
  if (!std::isfinite(r) || r >= 360.0F) return 0;
  return r;
}

[[nodiscard]] CmdResult<Change<doc::Shadow>> read_shadow(const json::Value* v) {
  if (!v) return Change<doc::Shadow>{};
  // Null, false and "none" all remove the shadow. False must be caught here, because the next test
  // takes any remaining boolean as true.
  if (v->is_null() || (v->is_bool() && !v->bool_value()) || (v->is_string() && v->string_value() == "none"))
    return removed<doc::Shadow>();
  if (v->is_bool()) return Change<doc::Shadow>{doc::Shadow{}};
  if (v->is_string()) return Change<doc::Shadow>{TRY(shadow_preset(v->string_value()))};
  if (!v->is_object()) return std::unexpected(CmdError::bad_params("`shadow`: a preset name, an object or null"));
  doc::Shadow s;
  // The preset is loaded before the other keys, so that they override its values: a preset with
  // "blur": 3 keeps everything else from the preset. An unknown name fails the command.
  if (const json::Value* name = v->get("preset"); name && name->is_string()) s = TRY(shadow_preset(name->string_value()));
  if (auto c = colour(v->get("color"))) s.color = *c;
  if (auto f = number(v->get("transparency"))) s.transparency = *f;
  if (auto f = number(v->get("blur"))) s.blur = *f;
  if (auto f = number(v->get("distance"))) s.distance = *f;
  if (auto f = number(v->get("angle"))) s.angle = *f;
  // The limits are applied after merging, so values that came from the preset are held to them
  // too.
  s.transparency = std::clamp(s.transparency, 0.0F, 100.0F);
  s.blur = std::clamp(s.blur, 0.0F, 100.0F);
  s.distance = std::clamp(s.distance, 0.0F, 200.0F);
  s.angle = wrap_angle(s.angle);
  // The object form clears this flag even when the preset had set it; a preset given as a plain
  // string keeps its own.
  s.rot_with_shape = false;
  return Change<doc::Shadow>{s};
}

[[nodiscard]] CmdResult<Change<doc::Glow>> read_glow(const json::Value* v, doc::Rgb accent) {
  if (!v) return Change<doc::Glow>{};
  if (v->is_null() || (v->is_string() && v->string_value() == "none")) return removed<doc::Glow>();
  if (v->is_number()) {
    // Clamped before narrowing, so a huge size is the largest glow.
    const double size = *v->as_f64();
    // Zero and negative sizes mean no glow. The negated test sends a NaN the same way.
    if (!(size > 0)) return removed<doc::Glow>();
    return Change<doc::Glow>{doc::Glow{accent, static_cast<float>(std::min(size, MAX_GLOW)), DEFAULT_GLOW_TRANSPARENCY}};
  }
  if (!v->is_object())
    return std::unexpected(CmdError::bad_params("`glow`: a size in points, an object or null"));
  doc::Glow g;
  g.color = colour(v->get("color")).value_or(accent);
  g.size = std::clamp(number(v->get("size")).value_or(DEFAULT_GLOW_SIZE), 0.0F, static_cast<float>(MAX_GLOW));
  g.transparency = std::clamp(number(v->get("transparency")).value_or(DEFAULT_GLOW_TRANSPARENCY), 0.0F, 100.0F);
  // A negative size was clamped to 0 above, so it removes the glow just as a plain number would.
  if (g.size == 0) return removed<doc::Glow>();
  return Change<doc::Glow>{g};
}

// Strings are refused here, "none" included, unlike for shadow and glow. The numbers are stored as
// read and left to sanitized() in EffectsEdit.
[[nodiscard]] CmdResult<Change<doc::Reflection>> read_reflection(const json::Value* v) {
  if (!v) return Change<doc::Reflection>{};
  if (v->is_null() || (v->is_bool() && !v->bool_value())) return removed<doc::Reflection>();
  if (v->is_bool()) return Change<doc::Reflection>{doc::Reflection{}};
  if (!v->is_object()) return std::unexpected(CmdError::bad_params("`reflection`: true, an object or null"));
  doc::Reflection r;
  if (auto f = number(v->get("transparency"))) r.transparency = *f;
  if (auto f = number(v->get("size"))) r.size = *f;
  if (auto f = number(v->get("distance"))) r.distance = *f;
  if (auto f = number(v->get("blur"))) r.blur = *f;
  return Change<doc::Reflection>{r};
}

// Every parameter, read and checked before anything changes.
struct EffectsEdit {
  // A style is looked up once while reading and kept as a full set of effects, so applying the
  // edit needs no theme.
  std::optional<doc::TextEffects> style;
  bool clear = false;
  Change<doc::TextFill> fill;
  Change<doc::TextOutline> outline;
  Change<doc::Shadow> shadow;
  Change<doc::Glow> glow;
  Change<doc::Reflection> reflection;

  // Lets the edit be passed as a function to format_range and format::apply. It is const and
  // cannot fail, so the same edit can serve several runs. Parts are layered in order: the run's
  // effects, then the style, then the single parts.
  void operator()(doc::CharProps& props) const {
    doc::TextEffects fx;
    // Works on a copy of the run's effects. With "clear" the copy starts empty, so parts not named
    // in the command are lost.
    if (!clear && props.text_effects) fx = **props.text_effects;
    // A style replaces the whole set, even without "clear". The parts below come later, so a style
    // with "glow": null gives that style without its glow.
    if (style) fx = *style;
    // The outer optional says whether to touch the part; the inner one is assigned as it is, so an
    // empty inner value erases the part.
    if (fill) fx.fill = *fill;
    if (outline) fx.outline = *outline;
    if (shadow) fx.shadow = *shadow;
    if (glow) fx.glow = *glow;
    if (reflection) fx.reflection = *reflection;
    fx = fx.sanitized();
    // An empty set is stored as no property at all, so a run whose effects were removed equals one
    // that never had them.
    if (fx.is_empty()) props.text_effects.reset();
    else props.text_effects = std::move(fx);
  }
};

// The checks run in a fixed order and the first failure ends the command, so a request with
// several bad keys reports just one.
[[nodiscard]] CmdResult<EffectsEdit> read_edit(const doc::Document& document, const json::Value& params) {
  const std::vector<doc::Rgb>& theme = document.settings.theme_colors;
  const doc::Rgb accent = theme.size() > ACCENT_SLOT ? theme[ACCENT_SLOT] : FALLBACK_ACCENT;
  EffectsEdit edit;
  if (auto id = p::str(params, "style")) {
    edit.style = doc::wordart::art_style(*id, theme);
    if (!edit.style) return std::unexpected(CmdError::bad_params(fmt::format("unknown WordArt style `{}`", *id)));
  }
  edit.clear = p::boolean(params, "clear").value_or(false);
  edit.fill = TRY(read_fill(p::get(params, "fill")));
  edit.outline = TRY(read_outline(p::get(params, "outline")));
  edit.shadow = TRY(read_shadow(p::get(params, "shadow")));
  edit.glow = TRY(read_glow(p::get(params, "glow"), accent));
  edit.reflection = TRY(read_reflection(p::get(params, "reflection")));
  return edit;
}

// The story whose whole text the effects go to: that of the one selected
// shape, else the text box holding a caret.
std::optional<doc::StoryRef> whole_story(const Session& session) {
  if (auto sel = objects::object_selection(session)) {
    const auto* shape = std::get_if<doc::InlineObject::Shape>(&sel->second->value);
    // A shape without a story has no text to format; the search then goes on with the caret.
    if (shape && shape->story) return doc::StoryRef::part(*shape->story);
  }
  const doc::Pos& anchor = session.sel.anchor;
  const doc::Pos& focus = session.sel.focus;
  // A selected range, or a caret in the body, gives no story, and text_effects then leaves the
  // target to format::apply.
  if (anchor != focus || focus.story.is_body()) return std::nullopt;
  auto it = session.doc.parts.find(focus.story.id);
  // Being outside the body is not enough: parts have kinds, and only a text box is formatted as a
  // whole.
  if (it == session.doc.parts.end() || it->second.kind != doc::PartKind::TextBox) return std::nullopt;
  return focus.story;
}

// Builds the one-key parameters with which the wrappers below call text_effects, so their values
// get the same checks.
json::Value with(std::string_view key, json::Value value) {
  json::Value out = json::Value::object();
  out.set(key, std::move(value));
  return out;
}

}  // namespace

CmdResult<json::Value> text_effects(Session& session, const json::Value& params) {
  const EffectsEdit edit = TRY(read_edit(session.doc, params));
  // The story is chosen after the parameters were read, so a bad parameter is reported whatever is
  // selected. The whole-text path formats by range and leaves the selection unchanged.
  if (auto story = whole_story(session)) {
    const doc::Pos start = session.doc.start_of(*story);
    const doc::Pos end = session.doc.end_of(*story);
    if (auto done = session.doc.format_range(start, end, edit); !done)
      return std::unexpected(CmdError::from(done.error()));
    return sel_result(session);
  }
  return format::apply(session, edit);
}

CmdResult<json::Value> style(Session& session, const json::Value& params) {
  const std::string_view id = TRY(p::req_str(params, "style"));
  // Only the style is handed on; other keys in the request have no effect.
  return text_effects(session, with("style", json::Value(id)));
}

CmdResult<json::Value> text_fill(Session& session, const json::Value& params) {
  const json::Value* fill = p::get(params, "fill");
  if (!fill) fill = p::get(params, "color");
  // With neither "fill" nor "color" a null is passed, which removes the fill.
  return text_effects(session, with("fill", fill ? *fill : json::Value()));
}

CmdResult<json::Value> text_outline(Session& session, const json::Value& params) {
  const json::Value* outline = p::get(params, "outline");
  // Without an "outline" key the parameters themselves serve as the outline object, so {"color":
  // "FF0000", "width": 2} works directly. An empty object then gives the default black line.
  return text_effects(session, with("outline", outline ? *outline : params));
}

}  // namespace brivel::engine::cmd::wordart
