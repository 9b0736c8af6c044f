/*
 * Reads character and paragraph properties from JSON parameters, letting colours be written as
 * text. Each reader copies the given object, rewrites the colour members it knows into the form
 * the record reader expects, and then hands the copy to that reader. The rewriting reports no
 * errors: what it can't convert stays as it was, so refusals come from the record reader, placed
 * under the parameter's key.
 */
#include "engine/cmd/props_params.h"

#include "base/ascii.h"
#include "engine/p.h"
#include "doc/props/char_props.h"
#include "doc/props/color.h"
#include "doc/props/para_props.h"
#include "json/codec.h"

#include <array>
#include <string_view>

namespace brivel::engine::cmd {
namespace {

// FF8000 becomes [255, 128, 0].
json::Value rgb_json(const doc::Rgb& c) {
  return json::Value::array({json::Value(unsigned{c.r}), json::Value(unsigned{c.g}), json::Value(unsigned{c.b})});
}

// A colour member written as text, put into the record's array form. Text
// that is no colour stays, so that the record reader refuses it with its
// own message.
void rgb_member(json::Value& record, std::string_view key) {
  json::Value* v = record.get(key);
  if (!v || !v->is_string()) return;
  if (const std::optional<doc::Rgb> c = doc::Rgb::parse(v->string_value())) *v = rgb_json(*c);
}

// A text colour written as "RRGGBB" or as the automatic colour's word.
void text_color_member(json::Value& record, std::string_view key) {
  json::Value* v = record.get(key);
  if (!v || !v->is_string()) return;
  const std::string& text = v->string_value();
  if (text == "Auto") return;
  if (ascii::iequals(text, "auto") || ascii::iequals(text, "automatic")) {
    *v = json::Value("Auto");
  } else if (const std::optional<doc::Rgb> c = doc::Rgb::parse(text)) {
    *v = json::Value::object({{"Rgb", rgb_json(*c)}});
  }
}

// The shared last step of both readers; `key` goes in front of the path of the member at fault.
template <typename Props>
CmdResult<Props> read(const json::Value& value, std::string_view key) {
  auto props = json::from_value<Props>(value);
  if (!props) return std::unexpected(p::nested_error(key, props.error()));
  return std::move(*props);
}

}  // namespace

CmdResult<doc::CharProps> char_props_param(const json::Value& given, std::string_view key) {
  // Anything but an object has no members to rewrite and goes to the record reader as it is.
  if (!given.is_object()) return read<doc::CharProps>(given, key);
  json::Value value = given;
  text_color_member(value, "color");
  rgb_member(value, "underlineColor");
  rgb_member(value, "shading");
  // A border that is null or no object is left for the record reader to judge.
  if (json::Value* border = value.get("border"); border && border->is_object()) rgb_member(*border, "color");
  return read<doc::CharProps>(value, key);
}

CmdResult<doc::ParaProps> para_props_param(const json::Value& given, std::string_view key) {
  if (!given.is_object()) return read<doc::ParaProps>(given, key);
  json::Value value = given;
  rgb_member(value, "shading");
  if (json::Value* borders = value.get("borders"); borders && borders->is_object()) {
    // A side missing from this list would have to give its colour in the record's own form.
    static constexpr std::array<std::string_view, 6> SIDES = {"top", "left", "bottom", "right", "between", "inside_v"};
    for (std::string_view side : SIDES) {
      if (json::Value* b = borders->get(side); b && b->is_object()) rgb_member(*b, "color");
    }
  }
  return read<doc::ParaProps>(value, key);
}

}  // namespace brivel::engine::cmd
