/*
 * Both functions walk a JSON value with an explicit work list instead of the call stack, one
 * measuring its depth and the other pruning a copy.
 */
#include "engine/cmd/params.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace brivel::engine::cmd {

size_t nesting_depth(const json::Value& value) {
  size_t deepest = 0;
  std::vector<std::pair<const json::Value*, size_t>> todo{{&value, 0}};
  while (!todo.empty()) {
    const auto [v, depth] = todo.back();
    todo.pop_back();
    if (const json::Array* items = v->as_array()) {
      // An empty container still counts as a level: `{"a": []}` gives 1 for the object and 2 for
      // the array.
      deepest = std::max(deepest, depth + 1);
      for (const json::Value& item : *items) todo.emplace_back(&item, depth + 1);
    } else if (const json::Object* members = v->as_object()) {
      deepest = std::max(deepest, depth + 1);
      for (const auto& [key, member] : *members) todo.emplace_back(&member, depth + 1);
    }
  }
  return deepest;
}

json::Value without_secrets(const json::Value& params) {
  json::Value copy = params;
  std::vector<json::Value*> todo{&copy};
  while (!todo.empty()) {
    json::Value* v = todo.back();
    todo.pop_back();
    if (json::Array* items = v->as_array()) {
      for (json::Value& item : *items) todo.push_back(&item);
    } else if (json::Object* members = v->as_object()) {
      // Erased before the members are queued, so no queued pointer refers to a removed value;
      // whatever was nested under the key goes with it.
      members->erase("password");
      for (auto&& [key, member] : *members) todo.push_back(&member);
    }
  }
  return copy;
}

}  // namespace brivel::engine::cmd
