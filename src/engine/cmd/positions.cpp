#include "engine/cmd/positions.h"

#include "engine/session.h"
#include "engine/p.h"

#include <cstdint>
#include <fmt/format.h>

namespace brivel::engine::cmd {

std::optional<doc::Pos> parse_pos(const json::Value& value) {
  if (auto full = doc::pos_from_value(value)) return std::move(*full);
  const json::Value* block = value.get("block");
  if (!block) return std::nullopt;
  // Only an integer written without fraction or exponent is read, and only
  // within the 32 bits of a path index: a larger one names no block.
  const std::optional<uint64_t> index = block->as_u64();
  if (!index || *index > UINT32_MAX) return std::nullopt;
  uint64_t off = 0;
  if (const json::Value* given = value.get("off")) off = given->as_u64().value_or(0);
  return doc::Pos::body(static_cast<uint32_t>(*index), off);
}

std::string pos_fault(std::string_view key, const json::Value& value) {
  const auto at = [&](std::string_view member, std::string_view message) {
    if (member.empty()) return std::string(message);
    return fmt::format("`{}`: {}", p::key_path(key, member), message);
  };
  // The shorthand is read only when the full form fails, so an object with
  // "block" that is still no position has an unusable block.
  if (value.get("block")) return at("block", "a block is an integer from 0 to 4294967295");
  auto full = doc::pos_from_value(value);
  if (full) return "not a position";
  return at(full.error().member, full.error().message);
}

CmdError pos_error(std::string_view key, const json::Value& value) {
  return CmdError::bad_params(fmt::format("bad `{}`: {}", key, pos_fault(key, value)));
}

json::Value pos_json(const doc::Pos& pos) { return doc::pos_to_value(pos); }

doc::StoryRef story_param(const Session& session, const json::Value& params) {
  if (const json::Value* story = p::get(params, "story")) {
    // The model reads a story as part of a position; a position around the
    // given story reads it by the very same rules.
    const json::Value wrapped = json::Value::array({*story, json::Value::array(), json::Value(0)});
    if (auto pos = doc::pos_from_value(wrapped)) return pos->story;
  }
  return session.sel.focus.story;
}

json::Value sel_result(const Session& session) {
  return json::Value::object({{"anchor", pos_json(session.sel.anchor)}, {"focus", pos_json(session.sel.focus)}});
}

}  // namespace brivel::engine::cmd
