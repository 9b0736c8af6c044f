#include "json/value.h"

#include "base/try.h"
#include "json/build_budget.h"
#include "json/reader.h"
#include "json/writer.h"

#include <algorithm>
#include <cassert>
#include <mutex>

namespace brivel::json {

Object::Object(std::vector<value_type> members) : m_members(std::move(members)) {
  const auto key_less = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // Members mostly come in key order already: then nothing moves.
  if (std::adjacent_find(m_members.begin(), m_members.end(), [](const value_type& a, const value_type& b) {
        return !(a.first < b.first);
      }) == m_members.end()) {
    return;
  }
  // Stable, so that of equal keys the one given last is last; then each
  // run of equal keys keeps only its last member.
  std::stable_sort(m_members.begin(), m_members.end(), key_less);
  auto out = m_members.begin();
  for (auto it = m_members.begin(); it != m_members.end();) {
    auto last = it;
    while (std::next(last) != m_members.end() && std::next(last)->first == it->first) ++last;
    if (out != last) *out = std::move(*last);
    ++out;
    it = std::next(last);
  }
  m_members.erase(out, m_members.end());
}

Object::Object(Sorted, std::vector<value_type> members) : m_members(std::move(members)) {
  assert(std::adjacent_find(m_members.begin(), m_members.end(), [](const value_type& a, const value_type& b) {
           return !(a.first < b.first);
         }) == m_members.end());
}

Object::Members::iterator Object::bound(std::string_view key) {
  return std::lower_bound(m_members.begin(), m_members.end(), key,
                          [](const value_type& member, std::string_view k) { return member.first < k; });
}

Object::Members::const_iterator Object::bound(std::string_view key) const {
  return std::lower_bound(m_members.begin(), m_members.end(), key,
                          [](const value_type& member, std::string_view k) { return member.first < k; });
}

Object::const_iterator Object::find(std::string_view key) const {
  auto it = bound(key);
  return it != m_members.end() && it->first == key ? it : m_members.end();
}

Object::iterator Object::find(std::string_view key) {
  auto it = bound(key);
  return iterator(it != m_members.end() && it->first == key ? it : m_members.end());
}

const Value* Object::get(std::string_view key) const {
  auto it = find(key);
  return it == m_members.end() ? nullptr : &it->second;
}

Value* Object::get(std::string_view key) {
  auto it = bound(key);
  return it != m_members.end() && it->first == key ? &it->second : nullptr;
}

template <typename Key>
std::pair<Value&, bool> Object::put(Key&& key, Value&& v) {
  // Members set in key order go on at the end without a search.
  if (m_members.empty() || m_members.back().first < key) {
    m_members.emplace_back(std::forward<Key>(key), std::move(v));
    return {m_members.back().second, true};
  }
  auto it = bound(key);
  if (it != m_members.end() && it->first == key) {
    it->second = std::move(v);
    return {it->second, false};
  }
  it = m_members.emplace(it, std::forward<Key>(key), std::move(v));
  return {it->second, true};
}

std::pair<Value&, bool> Object::insert_or_assign(std::string_view key, Value v) { return put(key, std::move(v)); }

std::pair<Value&, bool> Object::insert_or_assign(std::string&& key, Value v) {
  return put(std::move(key), std::move(v));
}

std::pair<Value&, bool> Object::insert_or_assign(const char* key, Value v) {
  return put(std::string_view(key), std::move(v));
}

size_t Object::erase(std::string_view key) {
  auto it = find(key);
  if (it == end()) return 0;
  erase(const_iterator(it));
  return 1;
}

Object::iterator Object::erase(const_iterator it) { return iterator(m_members.erase(it)); }

Value Value::object() { return Value{json::Object{}}; }

// Held text: the text, how deeply it nests, and its parsed value once
// something has looked into it (once, even when copies on several threads
// look at the same time).
struct Value::Written {
  std::string text;
  size_t depth = 0;
  mutable std::once_flag once;
  mutable Value value;
};

namespace {

// The value of text a Writer wrote exactly. Its size was paid for when it
// was built, so no read budget of this thread applies; the depth budget
// is the text's own.
Value parse_written(const std::string& text, size_t depth) {
  BuildBudget unbounded(UINT64_MAX, "");
  BuildBudget::Scope scope(unbounded);
  Reader reader(text, static_cast<int>(depth) + 1);
  Result<Value> value = reader.parse_value();
  if (value) {
    if (auto end = reader.finish(); !end) value = std::unexpected(std::move(end).error());
  }
  return MUST(std::move(value));
}

}  // namespace

std::optional<Value> Value::from_written(const Writer& writer, std::string&& text) {
  assert(writer.style() == Writer::Style::Compact && writer.complete());
  return from_written(std::move(text), writer.deepest(), writer.exact());
}

std::optional<Value> Value::from_written(std::string&& text, size_t depth, bool exact) {
  if (!exact || depth >= static_cast<size_t>(Reader::DEPTH_BUDGET)) return std::nullopt;
  auto held = std::make_shared<Written>();
  held->text = std::move(text);
  held->depth = depth;
  Value v;
  v.m_data = std::shared_ptr<const Written>(std::move(held));
  return v;
}

const std::string* Value::written_text() const {
  const auto* held = std::get_if<WRITTEN>(&m_data);
  return held ? &(*held)->text : nullptr;
}

size_t Value::written_depth() const {
  const auto* held = std::get_if<WRITTEN>(&m_data);
  return held ? (*held)->depth : 0;
}

const Value& Value::parsed() const {
  const Written& held = *std::get<WRITTEN>(m_data);
  std::call_once(held.once, [&] { held.value = parse_written(held.text, held.depth); });
  return held.value;
}

void Value::own_parsed() {
  std::shared_ptr<const Written> held = std::get<WRITTEN>(std::move(m_data));
  if (held.use_count() > 1) {
    // Copies share the text: this one takes a copy of the tree.
    std::call_once(held->once, [&] { held->value = parse_written(held->text, held->depth); });
    m_data = held->value.m_data;
    return;
  }
  // The only holder: its parsed value, or a fresh parse, is taken over.
  Value tree;
  bool taken = false;
  std::call_once(held->once, [&] {
    tree = parse_written(held->text, held->depth);
    taken = true;
  });
  m_data = taken ? std::move(tree.m_data) : std::move(held->value.m_data);
}

Value::Kind Value::written_kind() const {
  const std::string& text = std::get<WRITTEN>(m_data)->text;
  // Containers, strings and literals show their kind in their first byte;
  // a number's needs its whole text read.
  switch (text.empty() ? '\0' : text.front()) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    default: return parsed().kind();
  }
}

bool Value::equal_written(const Value& a, const Value& b) {
  const std::string* a_text = a.written_text();
  const std::string* b_text = b.written_text();
  // Equal texts read as equal values; unequal ones may too (1.0 and 1e0).
  if (a_text && b_text && *a_text == *b_text) return true;
  return a.data() == b.data();
}

Value Value::object(std::initializer_list<Member> members) {
  std::vector<Object::value_type> list;
  list.reserve(members.size());
  for (const Member& member : members) list.emplace_back(member.key, std::move(member.value));
  return Value{json::Object(std::move(list))};
}

std::optional<bool> Value::as_bool() const {
  if (auto* b = std::get_if<bool>(&data())) return *b;
  return std::nullopt;
}

std::optional<uint64_t> Value::as_u64() const {
  if (auto* u = std::get_if<uint64_t>(&data())) return *u;
  return std::nullopt;
}

std::optional<int64_t> Value::as_i64() const {
  if (auto* u = std::get_if<uint64_t>(&data())) {
    if (*u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(*u);
    return std::nullopt;
  }
  if (auto* i = std::get_if<int64_t>(&data())) return *i;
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
  return obj ? obj->get(key) : nullptr;
}

Value* Value::get(std::string_view key) {
  auto* obj = as_object();
  return obj ? obj->get(key) : nullptr;
}

const Value* Value::at(size_t index) const {
  const auto* arr = as_array();
  if (!arr || index >= arr->size()) return nullptr;
  return &(*arr)[index];
}

Value& Value::set(std::string_view key, Value v) {
  if (owned().index() == 0) m_data = json::Object{};
  std::get<json::Object>(m_data).insert_or_assign(key, std::move(v));
  return *this;
}

Value& Value::push(Value v) {
  if (owned().index() == 0) m_data = json::Array{};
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
