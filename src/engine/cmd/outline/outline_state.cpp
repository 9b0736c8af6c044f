/*
 * Copies the outline state out in two forms, one for the page layout and one as JSON; only the
 * JSON keeps the hashes.
 */
#include "engine/cmd/outline/outline_state.h"

namespace brivel::engine::cmd::outline {

layout::outline::OutlineView OutlineState::view() const {
  layout::outline::OutlineView out;
  // The pairs ascend by index, so each index belongs at the end.
  for (const auto& item : collapsed) out.collapsed.insert(out.collapsed.end(), item.first);
  out.show_level = show_level;
  out.first_line_only = first_line_only;
  out.hide_formatting = hide_formatting;
  return out;
}

json::Value OutlineState::to_value() const {
  json::Array pairs;
  pairs.reserve(collapsed.size());
  for (const auto& [index, hash] : collapsed) {
    // A heading at block 3 with hash 77 becomes [3, 77].
    json::Value pair = json::Value::array();
    pair.push(json::Value(static_cast<uint64_t>(index)));
    pair.push(json::Value(hash));
    pairs.push_back(std::move(pair));
  }
  return json::Value::object({
      {"collapsed", json::Value(std::move(pairs))},
      {"showLevel", json::Value(static_cast<unsigned>(show_level))},
      {"firstLineOnly", json::Value(first_line_only)},
      {"hideFormatting", json::Value(hide_formatting)},
  });
}

}  // namespace brivel::engine::cmd::outline
