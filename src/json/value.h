#pragma once
// json::Value: the in-memory JSON tree of command parameters and results.
//
// Objects hold one value per key, in ascending byte order of the keys; a key
// set twice keeps the later value. Integers keep their sign class (unsigned
// for every value >= 0, signed only for negatives) apart from floats; a
// 32-bit float is stored as the exactly equal double.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::json {

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : m_data(b) {}
  // Negative integers are signed; every integer >= 0 is unsigned, so equal
  // integers compare equal whatever C++ type made them.
  Value(int v) { set_signed(v); }
  Value(long v) { set_signed(v); }
  Value(long long v) { set_signed(v); }
  Value(unsigned v) : m_data(static_cast<uint64_t>(v)) {}
  Value(unsigned long v) : m_data(static_cast<uint64_t>(v)) {}
  Value(unsigned long long v) : m_data(static_cast<uint64_t>(v)) {}
  Value(double v) : m_data(v) {}
  Value(float v) : m_data(static_cast<double>(v)) {}
  Value(const char* s) : m_data(std::string(s)) {}
  Value(std::string_view s) : m_data(std::string(s)) {}
  Value(std::string s) : m_data(std::move(s)) {}
  Value(json::Array a) : m_data(std::move(a)) {}
  Value(json::Object o) : m_data(std::move(o)) {}

  static Value array(std::initializer_list<Value> items = {}) { return Value(json::Array(items)); }
  /// Builds an object; a repeated key keeps the later value. The values are
  /// moved out of the list, not copied.
  static Value object(std::initializer_list<Member> members);
  static Value object();

  Kind kind() const { return static_cast<Kind>(m_data.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Unsigned || kind() == Kind::Signed || kind() == Kind::Float; }
  bool is_integer() const { return kind() == Kind::Unsigned || kind() == Kind::Signed; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  std::optional<bool> as_bool() const;
  std::optional<uint64_t> as_u64() const;  // non-negative integers only
  std::optional<int64_t> as_i64() const;   // integers within i64
  std::optional<double> as_f64() const;    // any number
  const std::string* as_string() const { return std::get_if<std::string>(&m_data); }
  const json::Array* as_array() const { return std::get_if<json::Array>(&m_data); }
  json::Array* as_array() { return std::get_if<json::Array>(&m_data); }
  const json::Object* as_object() const { return std::get_if<json::Object>(&m_data); }
  json::Object* as_object() { return std::get_if<json::Object>(&m_data); }

  // Raw access by kind (the caller has checked kind()).
  bool bool_value() const { return std::get<bool>(m_data); }
  uint64_t u64_value() const { return std::get<uint64_t>(m_data); }
  int64_t i64_value() const { return std::get<int64_t>(m_data); }
  double f64_value() const { return std::get<double>(m_data); }
  const std::string& string_value() const { return std::get<std::string>(m_data); }

  /// Member lookup; nullptr when not an object or no such key.
  const Value* get(std::string_view key) const;
  Value* get(std::string_view key);
  /// Element lookup; nullptr when not an array or out of range.
  const Value* at(size_t index) const;

  /// Inserts or replaces a member; turns null into an empty object first.
  Value& set(std::string_view key, Value v);
  /// Appends an element; turns null into an empty array first.
  Value& push(Value v);

  /// Compact JSON text.
  std::string to_compact() const;
  /// Pretty JSON text, two-space indentation, no final line break.
  std::string to_pretty() const;

  friend bool operator==(const Value& a, const Value& b) { return a.m_data == b.m_data; }

 private:
  void set_signed(int64_t v) {
    if (v >= 0) m_data = static_cast<uint64_t>(v);
    else m_data = v;
  }

  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, json::Array, json::Object> m_data;
};

/// One member of `Value::object({...})`. The value is mutable so that the
/// object takes it over from the list instead of copying a whole subtree.
struct Member {
  std::string_view key;
  mutable Value value;
};

}  // namespace brivel::json
