#include "doc/core/position.h"

#include "json/value.h"

namespace brivel::doc {

namespace {

[[nodiscard]] std::expected<StoryRef, std::string> story_from_value(const json::Value& v) {
  if (const std::string* s = v.as_string()) {
    if (*s == "body") return StoryRef::body();
    return std::unexpected("unknown story `" + *s + "`");
  }
  if (const json::Object* o = v.as_object(); o && o->size() == 1) {
    const auto& [key, value] = *o->begin();
    if (key == "body" && value.is_null()) return StoryRef::body();
    if (key == "part") {
      auto id = value.as_u64();
      if (id && *id <= UINT32_MAX) return StoryRef::part(static_cast<uint32_t>(*id));
      return std::unexpected(std::string("a part story needs an id from 0 to 4294967295"));
    }
  }
  return std::unexpected(std::string("a story is \"body\" or {\"part\": id}"));
}

[[nodiscard]] std::expected<Path, std::string> path_from_value(const json::Value& v) {
  const json::Array* items = v.as_array();
  if (!items) return std::unexpected(std::string("a path is an array of indices"));
  Path path;
  for (const json::Value& item : *items) {
    auto i = item.as_u64();
    if (!i || *i > UINT32_MAX) return std::unexpected(std::string("a path index is an integer from 0 to 4294967295"));
    path.push(static_cast<uint32_t>(*i));
  }
  return path;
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

std::expected<Pos, std::string> pos_from_value(const json::Value& v) {
  const json::Value* story = nullptr;
  const json::Value* path = nullptr;
  const json::Value* off = nullptr;
  if (v.is_object()) {
    story = v.get("story");
    path = v.get("path");
    off = v.get("off");
    if (!story) return std::unexpected(std::string("missing field `story`"));
    if (!path) return std::unexpected(std::string("missing field `path`"));
    if (!off) return std::unexpected(std::string("missing field `off`"));
  } else if (const json::Array* items = v.as_array()) {
    if (items->size() != 3) return std::unexpected(std::string("a position array holds story, path and offset"));
    story = &(*items)[0];
    path = &(*items)[1];
    off = &(*items)[2];
  } else {
    return std::unexpected(std::string("a position is an object or an array"));
  }
  Pos pos;
  auto s = story_from_value(*story);
  if (!s) return std::unexpected(s.error());
  auto p = path_from_value(*path);
  if (!p) return std::unexpected(p.error());
  auto o = off_from_value(*off);
  if (!o) return std::unexpected(o.error());
  return Pos{*s, std::move(*p), *o};
}

}  // namespace brivel::doc
