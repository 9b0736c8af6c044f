#include "json/value.h"

#include "json/writer.h"

namespace brivel::json {

Value Value::object() { return Value{json::Object{}}; }

Value Value::object(std::initializer_list<Member> members) {
  json::Object obj;
  for (const Member& member : members) {
    // Members given in key order go in at the end without a search.
    if (obj.empty() || obj.rbegin()->first < member.key) {
      obj.emplace_hint(obj.end(), member.key, std::move(member.value));
      continue;
    }
    auto it = obj.lower_bound(member.key);
    if (it != obj.end() && it->first == member.key) it->second = std::move(member.value);
    else obj.emplace_hint(it, member.key, std::move(member.value));
  }
  return Value{std::move(obj)};
}

std::optional<bool> Value::as_bool() const {
  if (auto* b = std::get_if<bool>(&m_data)) return *b;
  return std::nullopt;
}

std::optional<uint64_t> Value::as_u64() const {
  if (auto* u = std::get_if<uint64_t>(&m_data)) return *u;
  return std::nullopt;
}

std::optional<int64_t> Value::as_i64() const {
  if (auto* u = std::get_if<uint64_t>(&m_data)) {
    if (*u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(*u);
    return std::nullopt;
  }
  if (auto* i = std::get_if<int64_t>(&m_data)) return *i;
  return std::nullopt;
}

std::optional<double> Value::as_f64() const {
  switch (kind()) {
    case Kind::Unsigned: return static_cast<double>(u64_value());
    case Kind::Signed: return static_cast<double>(i64_value());
    case Kind::Float: return f64_value();
    default: return std::nullopt;
  }
}

const Value* Value::get(std::string_view key) const {
  const auto* obj = as_object();
  if (!obj) return nullptr;
  auto it = obj->find(key);
  return it == obj->end() ? nullptr : &it->second;
}

Value* Value::get(std::string_view key) {
  auto* obj = as_object();
  if (!obj) return nullptr;
  auto it = obj->find(key);
  return it == obj->end() ? nullptr : &it->second;
}

const Value* Value::at(size_t index) const {
  const auto* arr = as_array();
  if (!arr || index >= arr->size()) return nullptr;
  return &(*arr)[index];
}

Value& Value::set(std::string_view key, Value v) {
  if (is_null()) m_data = json::Object{};
  auto& obj = std::get<json::Object>(m_data);
  // One search: the bound is both the member to replace and the hint.
  auto it = obj.lower_bound(key);
  if (it != obj.end() && it->first == key) it->second = std::move(v);
  else obj.emplace_hint(it, key, std::move(v));
  return *this;
}

Value& Value::push(Value v) {
  if (is_null()) m_data = json::Array{};
  std::get<json::Array>(m_data).push_back(std::move(v));
  return *this;
}

std::string Value::to_compact() const {
  std::string out;
  Writer w(out, Writer::Style::Compact);
  w.value(*this);
  return out;
}

std::string Value::to_pretty() const {
  std::string out;
  Writer w(out, Writer::Style::Pretty);
  w.value(*this);
  return out;
}

}  // namespace brivel::json
