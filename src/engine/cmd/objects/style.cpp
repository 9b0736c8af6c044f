// Alternative text, and shape fill, outline, effects and kind.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/graphics/shape_effects.h"
#include "doc/object/shape_kind.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/handlers.h"
#include "engine/cmd/objects/objects.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::engine::cmd::objects {
namespace {

using Image = doc::InlineObject::Image;
using GraphicObj = doc::InlineObject::Graphic;

// Shapes that one Shape Effects command changes, at most.
constexpr size_t MAX_EFFECT_SHAPES = 10000;
// Used when a glow is given as a bare size, or as an object without a colour that can be read.
const doc::Rgb GLOW_COLOR{0x15, 0x60, 0x82};

// Null for the alternatives without a placement; the pointer leads into `object`, so it is good
// just while the object is being edited.
doc::Float* float_of(doc::InlineObject& object) {
  return std::visit(
      [](auto& k) -> doc::Float* {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Image> || std::is_same_v<K, GraphicObj> || std::is_same_v<K, Shape> ||
                      std::is_same_v<K, Group>)
          return &k.float_;
        else
          return nullptr;
      },
      object.value);
}

// A colour only from a string Rgb::parse accepts.
std::optional<doc::Rgb> colour(const json::Value* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return doc::Rgb::parse(value->string_value());
}

// A number finite in single precision.
std::optional<float> finite_f32(const json::Value* value) {
  if (!value || !value->is_number()) return std::nullopt;
  // A double may be finite and still too large for a float: 1e39 becomes infinite here and is then
  // rejected.
  const auto f = static_cast<float>(*value->as_f64());
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

// Infinity and NaN give `bad` and not the nearer bound: with limits 0 and 150 and `bad` 0, a size
// of 200 becomes 150 but an infinite one becomes 0.
float clamp_or(float v, float lo, float hi, float bad) { return std::isfinite(v) ? std::clamp(v, lo, hi) : bad; }

// Brings an angle into the range from 0 up to, but not including, 360: 750 becomes 30, and -30
// becomes 330 because fmod keeps the sign.
float reduce_angle(float a) {
  a = std::clamp(a, -1000000.0F, 1000000.0F);
  float r = std::fmod(a, 360.0F);
  if (r < 0) r += 360.0F;
  // A tiny negative remainder plus 360 can round to exactly 360 in single precision, which would
  // break the range; NaN also passes the steps above and ends here.
  if (!std::isfinite(r) || r >= 360.0F) return 0;
  return r;
}

// What a key does to one part of the effects: absent leaves it, a value
// (possibly none) replaces it.
template <typename T>
using Change = std::optional<std::optional<T>>;

// Makes an unknown name an error that quotes it, for both forms in which a preset can be given.
[[nodiscard]] CmdResult<doc::Shadow> preset(std::string_view name) {
  auto shadow = doc::Shadow::preset(name);
  if (!shadow) return std::unexpected(CmdError::bad_params(fmt::format("unknown shadow preset `{}`", name)));
  return *shadow;
}

// Separates three answers: no key leaves the shape's shadow alone; null, false or "none" is a
// change holding no shadow, which removes it; everything else that is accepted replaces it. `true`
// stands for a default Shadow.
[[nodiscard]] CmdResult<Change<doc::Shadow>> read_shadow(const json::Value* v) {
  if (!v) return Change<doc::Shadow>{};
  if (v->is_null() || (v->is_bool() && !v->bool_value()) || (v->is_string() && v->string_value() == "none"))
    return Change<doc::Shadow>{std::optional<doc::Shadow>{}};
  if (v->is_bool()) return Change<doc::Shadow>{doc::Shadow{}};
  if (v->is_string()) {
    auto s = TRY(preset(v->string_value()));
    return Change<doc::Shadow>{s};
  }
  if (!v->is_object())
    return std::unexpected(CmdError::bad_params("`shadow`: a preset name, an object or null"));
  // Starts from the defaults, or from the preset if one is named, and lays the single fields over
  // it. A field of the wrong type or a number that is not finite is passed over and keeps the
  // starting value, but an unknown preset name is an error.
  doc::Shadow s;
  if (const json::Value* name = v->get("preset"); name && name->is_string()) s = TRY(preset(name->string_value()));
  if (auto c = colour(v->get("color"))) s.color = *c;
  if (auto f = finite_f32(v->get("transparency"))) s.transparency = *f;
  if (auto f = finite_f32(v->get("blur"))) s.blur = *f;
  if (auto f = finite_f32(v->get("distance"))) s.distance = *f;
  if (auto f = finite_f32(v->get("angle"))) s.angle = *f;
  // The limits come after all fields are in, so they hold for values from a preset too. A
  // transparency of 130 becomes 100, and an angle of -45 becomes 315.
  s.transparency = std::clamp(s.transparency, 0.0F, 100.0F);
  s.blur = std::clamp(s.blur, 0.0F, 100.0F);
  s.distance = std::clamp(s.distance, 0.0F, 200.0F);
  s.angle = reduce_angle(s.angle);
  s.rot_with_shape = false;
  return Change<doc::Shadow>{s};
}

// A bare number is the size, with standard colour and transparency. Null and "none" remove the
// glow; booleans are not accepted here, unlike for the shadow.
[[nodiscard]] CmdResult<Change<doc::Glow>> read_glow(const json::Value* v) {
  if (!v) return Change<doc::Glow>{};
  if (v->is_null() || (v->is_string() && v->string_value() == "none"))
    return Change<doc::Glow>{std::optional<doc::Glow>{}};
  if (v->is_number()) {
    doc::Glow g;
    // The cast can overflow to infinity, which clamp_or turns into 0, a glow of no size.
    g.size = clamp_or(static_cast<float>(*v->as_f64()), 0, 150, 0);
    g.color = GLOW_COLOR;
    g.transparency = 60;
    return Change<doc::Glow>{g};
  }
  if (v->is_object()) {
    doc::Glow g;
    g.color = colour(v->get("color")).value_or(GLOW_COLOR);
    // Unreadable fields fall back to the defaults one by one, so {"size": 20} keeps transparency
    // 60 and the standard colour.
    g.size = finite_f32(v->get("size")).value_or(5);
    g.transparency = finite_f32(v->get("transparency")).value_or(60);
    g.size = clamp_or(g.size, 0, 150, 0);
    g.transparency = clamp_or(g.transparency, 0, 100, 60);
    return Change<doc::Glow>{g};
  }
  return std::unexpected(CmdError::bad_params("`glow`: a size in points, an object or null"));
}

// The radius is passed on without limits; `shape_effects` runs `sanitized` over the whole set
// before storing it.
[[nodiscard]] CmdResult<Change<float>> read_soft_edge(const json::Value* v) {
  if (!v) return Change<float>{};
  if (v->is_null()) return Change<float>{std::optional<float>{}};
  if (v->is_number()) return Change<float>{static_cast<float>(*v->as_f64())};
  return std::unexpected(CmdError::bad_params("`softEdge`: a radius in points or null"));
}

// Needs at least one of the three keys and leaves the parts whose keys are absent as they were, so
// a title can be changed without resending the text.
[[nodiscard]] CmdResult<json::Value> alt_text(Session& session, const json::Value& params) {
  std::optional<std::string_view> text = p::str(params, "text");
  std::optional<std::string_view> title = p::str(params, "title");
  std::optional<bool> decorative = p::boolean(params, "decorative");
  if (!text && !title && !decorative)
    return std::unexpected(CmdError::bad_params("`text`, `title` or `decorative` is required"));
  auto first = TRY(first_selected(session));
  auto changed = TRY(edit_obj(session, first.first, [&](doc::InlineObject& object) {
    if (text) object.set_alt_text(*text);
    doc::Float* placement = float_of(object);
    // Title and decorative flag live in the placement, so an object without one takes the text
    // alone and the rest is skipped without an error.
    if (!placement) return;
    if (title) placement->alt.title = doc::para::cap_alt(*title);
    if (decorative) placement->alt.decorative = *decorative;
  }));
  return object_result(changed);
}

}  // namespace

json::Value object_result(const doc::InlineObject& object) {
  return json::Value::object({{"object", json::to_value(object)}});
}

[[nodiscard]] CmdResult<json::Value> object_alt_text(Session& session, const json::Value& params) {
  return alt_text(session, params);
}

// The result of the check is dropped, as it is there to insist on `text`: a title alone is enough
// for `object_alt_text` but not here.
[[nodiscard]] CmdResult<json::Value> picture_alt_text(Session& session, const json::Value& params) {
  TRY(p::req_str(params, "text"));
  return alt_text(session, params);
}

// A colour that is absent or cannot be read leaves `c` empty, and storing that removes the fill. A
// group takes the fill through its canvas; pictures and groups without a canvas come back
// unaltered, with no error.
[[nodiscard]] CmdResult<json::Value> shape_fill(Session& session, const json::Value& params) {
  const std::optional<doc::Rgb> c = colour(p::get(params, "color"));
  auto first = TRY(first_selected(session));
  auto changed = TRY(edit_obj(session, first.first, [&](doc::InlineObject& object) {
    if (auto* shape = std::get_if<Shape>(&object.value)) shape->fill = c;
    if (auto* group = std::get_if<Group>(&object.value); group && group->canvas) group->canvas->fill = c;
  }));
  return object_result(changed);
}

// The colour is always written and an empty one removes the stroke, so a call with a width alone
// clears the colour as well. The width is written just when given, limited to 0 to 72: 100 becomes
// 72.
[[nodiscard]] CmdResult<json::Value> shape_outline(Session& session, const json::Value& params) {
  const std::optional<doc::Rgb> c = colour(p::get(params, "color"));
  std::optional<float> width = p::f32(params, "width");
  if (width) width = std::clamp(*width, 0.0F, 72.0F);
  auto first = TRY(first_selected(session));
  auto changed = TRY(edit_obj(session, first.first, [&](doc::InlineObject& object) {
    if (auto* shape = std::get_if<Shape>(&object.value)) {
      shape->stroke = c;
      if (width) shape->stroke_width = *width;
    }
    if (auto* group = std::get_if<Group>(&object.value); group && group->canvas) {
      group->canvas->stroke = c;
      if (width) group->canvas->stroke_width = *width;
    }
  }));
  return object_result(changed);
}

// A missing kind means a rectangle, while one that is present but unknown is an error reported
// under "kind". Objects other than shapes pass through unaltered.
[[nodiscard]] CmdResult<json::Value> shape_change(Session& session, const json::Value& params) {
  const json::Value* given = p::get(params, "kind");
  const json::Value kind_value = given ? *given : json::Value(std::string("rectangle"));
  auto kind = json::from_value<doc::ShapeKind>(kind_value);
  if (!kind) return std::unexpected(p::nested_error("kind", kind.error()));
  auto first = TRY(first_selected(session));
  auto changed = TRY(edit_obj(session, first.first, [&](doc::InlineObject& object) {
    if (auto* shape = std::get_if<Shape>(&object.value)) shape->kind = *kind;
  }));
  return object_result(changed);
}

// Gathers the positions of the shapes first and edits them afterwards, applying the same changes
// to each. Objects of other kinds in the selection are passed over, and it is an error if no shape
// remains.
[[nodiscard]] CmdResult<json::Value> shape_effects(Session& session, const json::Value& params) {
  // Every key is checked before any shape is touched.
  const Change<doc::Shadow> shadow = TRY(read_shadow(p::get(params, "shadow")));
  const Change<doc::Glow> glow = TRY(read_glow(p::get(params, "glow")));
  const Change<float> soft_edge = TRY(read_soft_edge(p::get(params, "softEdge")));

  std::vector<doc::Pos> shapes;
  for (auto& [pos, object] : selected_all(session, MAX_EFFECT_SHAPES))
    if (std::holds_alternative<Shape>(object.value)) shapes.push_back(pos);
  for (doc::Pos& pos : picked_objects(session)) {
    // An object can be both within the selection and among the picked ones; skipping repeats keeps
    // `shapes` in the reply a count of distinct shapes.
    if (std::find(shapes.begin(), shapes.end(), pos) != shapes.end()) continue;
    const doc::Paragraph* para = session.doc.para(pos.story, pos.path);
    // picked_objects gives bare positions, so each is looked up to learn whether a shape is there
    // now.
    auto hit = para ? para->object_at(pos.off) : std::nullopt;
    if (hit && std::holds_alternative<Shape>(hit->first->value)) shapes.push_back(std::move(pos));
  }
  if (shapes.empty()) return std::unexpected(CmdError::not_available("no shape selected"));

  doc::ShapeEffects last;
  for (const doc::Pos& pos : shapes) {
    TRY(edit_obj(session, pos, [&](doc::InlineObject& object) {
      auto* shape = std::get_if<Shape>(&object.value);
      if (!shape) return;
      // Works on a copy of the shape's own effects, so a part whose key was absent survives. A
      // given null has an outer value with nothing inside, and assigning that empties the part.
      doc::ShapeEffects effects = shape->effects;
      if (shadow) effects.shadow = *shadow;
      if (glow) effects.glow = *glow;
      if (soft_edge) effects.soft_edge = *soft_edge;
      shape->effects = effects.sanitized();
      // Must follow the line above: the extent kept in the placement has to match the sanitized
      // effects, not the raw ones.
      shape->float_.effect = shape->effects.extent();
      last = shape->effects;
    }));
  }
  // The effects are those of the last shape edited; other shapes may differ in the parts that the
  // call left alone.
  return json::Value::object(
      {{"shapes", json::Value(static_cast<uint64_t>(shapes.size()))}, {"effects", json::to_value(last)}});
}

}  // namespace brivel::engine::cmd::objects
