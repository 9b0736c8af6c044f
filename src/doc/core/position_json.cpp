/*
 * Converts positions and story references to JSON and reads positions back. Writing gives the
 * object form, while reading also takes a three-item array; both forms are first reduced to three
 * pointers, so the checks after that are shared. Reading stops at the first fault, in the order
 * story, path, offset. The two local helpers return only a message, and pos_from_value adds the
 * name of the member at fault.
 */
#include "doc/core/position.h"

#include "json/value.h"

#include <string>

namespace brivel::doc {

namespace {

[[nodiscard]] std::expected<StoryRef, std::string> story_from_value(const json::Value& v) {
  if (const std::string* s = v.as_string()) {
    if (*s == "body") return StoryRef::body();
    return std::unexpected("unknown story `" + *s + "`");
  }
  // The size test makes the first member the sole one, so an object with a further key is refused.
  if (const json::Object* o = v.as_object(); o && o->size() == 1) {
    const auto& [key, value] = *o->begin();
    if (key == "body" && value.is_null()) return StoryRef::body();
    if (key == "part") {
      auto id = value.as_u64();
      // The range test must come before the cast, which would turn 4294967296 into part 0.
      if (id && *id <= UINT32_MAX) return StoryRef::part(static_cast<uint32_t>(*id));
      return std::unexpected(std::string("a part story needs an id from 0 to 4294967295"));
    }
  }
  return std::unexpected(std::string("a story is \"body\" or {\"part\": id}"));
}

[[nodiscard]] std::expected<uint64_t, std::string> off_from_value(const json::Value& v) {
  auto off = v.as_u64();
  if (!off) return std::unexpected(std::string("an offset is a non-negative integer"));
  return *off;
}

}  // namespace

json::Value story_to_value(StoryRef story) {
  if (story.is_body()) return json::Value("body");
  return json::Value::object({{"part", json::Value(story.id)}});
}

json::Value pos_to_value(const Pos& pos) {
  json::Value path = json::Value::array();
  for (uint32_t i : pos.path.indices) path.push(json::Value(i));
  return json::Value::object({{"story", story_to_value(pos.story)}, {"path", std::move(path)}, {"off", json::Value(pos.off)}});
}

std::expected<Pos, PosFault> pos_from_value(const json::Value& v) {
  const json::Value* story = nullptr;
  const json::Value* path = nullptr;
  const json::Value* off = nullptr;
  // The members' names in messages: keys of the object form, indices of the array form.
  std::string_view names[3] = {"story", "path", "off"};
  if (v.is_object()) {
    story = v.get("story");
    path = v.get("path");
    off = v.get("off");
    if (!story) return std::unexpected(PosFault{"story", "missing field `story`"});
    if (!path) return std::unexpected(PosFault{"path", "missing field `path`"});
    if (!off) return std::unexpected(PosFault{"off", "missing field `off`"});
  } else if (const json::Array* items = v.as_array()) {
    if (items->size() != 3) return std::unexpected(PosFault{"", "a position array holds story, path and offset"});
    story = &(*items)[0];
    path = &(*items)[1];
    off = &(*items)[2];
    // Faults are then named by array place: a bad third path index reads "[1][2]" here, but
    // "path[2]" in the object form.
    names[0] = "[0]";
    names[1] = "[1]";
    names[2] = "[2]";
  } else {
    return std::unexpected(PosFault{"", "a position is an object or an array"});
  }
  auto s = story_from_value(*story);
  if (!s) return std::unexpected(PosFault{std::string(names[0]), s.error()});
  const json::Array* indices = path->as_array();
  if (!indices) return std::unexpected(PosFault{std::string(names[1]), "a path is an array of indices"});
  // Indices are checked one by one and the length is not, so an empty array gives the empty path.
  Path p;
  for (size_t k = 0; k < indices->size(); ++k) {
    auto i = (*indices)[k].as_u64();
    if (!i || *i > UINT32_MAX) {
      return std::unexpected(PosFault{std::string(names[1]) + "[" + std::to_string(k) + "]",
                                      "a path index is an integer from 0 to 4294967295"});
    }
    p.push(static_cast<uint32_t>(*i));
  }
  auto o = off_from_value(*off);
  if (!o) return std::unexpected(PosFault{std::string(names[2]), o.error()});
  return Pos{*s, std::move(p), *o};
}

}  // namespace brivel::doc
