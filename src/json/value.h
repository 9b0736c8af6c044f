#pragma once
// json::Value: the in-memory JSON tree of command parameters and results.
//
// Objects hold one value per key, in ascending byte order of the keys; a key
// set twice keeps the later value. Integers keep their sign class (unsigned
// for every value >= 0, signed only for negatives) apart from floats; a
// 32-bit float is stored as the exactly equal double.
//
// An object is one vector of (key, value) members kept sorted by key: one
// allocation however many members it has, lookups by binary search. Unlike
// a node-based map, adding or removing a member moves the others, so a
// pointer or iterator into an object does not survive a change to that
// object's member set (replacing a member's value keeps it). Members are
// read as `first` and `second`; keys cannot be changed in place.
//
// A value may also be held as the compact JSON text a Writer wrote for it
// (`Value::from_written`): a large result that is mostly passed on as text
// then costs one block instead of a tree. Such a value is that text's
// parsed value in every respect but its representation: kind() and the
// accessors read the parsed value (parsed once, when first looked into,
// then kept beside the text), the writers put out the text as it is
// (pretty text is written from the parsed value), it compares equal to
// the parsed value, and a copy shares the text. A change through a
// non-const accessor first turns it into the tree it reads as; pointers
// got before from const accessors do not survive that.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::json {

class Value;
class Writer;
struct Member;
using Array = std::vector<Value>;

/// Members sorted by key, each key once.
class Object {
  using Members = std::vector<std::pair<std::string, Value>>;

 public:
  using key_type = std::string;
  using mapped_type = Value;
  using value_type = std::pair<std::string, Value>;
  using size_type = size_t;
  using const_iterator = Members::const_iterator;

  /// Iterates the members with mutable values and read-only keys: each
  /// element is a pair of references, so bind it with `auto&&`.
  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Object::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::pair<const std::string&, Value&>;
    struct pointer {
      reference ref;
      reference* operator->() { return &ref; }
    };

    iterator() = default;
    reference operator*() const;
    pointer operator->() const;
    iterator& operator++();
    iterator operator++(int);
    iterator& operator--();
    iterator operator--(int);
    operator const_iterator() const;
    friend bool operator==(const iterator& a, const iterator& b);
    friend bool operator==(const iterator& a, const const_iterator& b);

   private:
    friend class Object;
    explicit iterator(Members::iterator it) : m_it(it) {}
    Members::iterator m_it;
  };

  /// Tags members that are already in ascending key order, each key once.
  struct Sorted {};

  Object() = default;
  /// Members in any order; of a repeated key the later member is kept.
  explicit Object(std::vector<value_type> members);
  /// Members already in ascending key order, each key once, taken as they
  /// are: for objects of a fixed shape built in large numbers.
  Object(Sorted, std::vector<value_type> members);
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  // Defined after `Value`: the member pairs must be complete types where
  // the vector's members are used, which some compilers check eagerly.
  size_t size() const;
  bool empty() const;
  void clear();
  void reserve(size_t n);

  const_iterator begin() const;
  const_iterator end() const;
  const_iterator cbegin() const;
  const_iterator cend() const;
  iterator begin();
  iterator end();

  /// The member with this key, or end().
  const_iterator find(std::string_view key) const;
  iterator find(std::string_view key);
  bool contains(std::string_view key) const;
  /// The value of this key, or nullptr.
  const Value* get(std::string_view key) const;
  Value* get(std::string_view key);

  /// Sets the member's value, adding the member when the key is new;
  /// returns the value and whether it was added.
  std::pair<Value&, bool> insert_or_assign(std::string_view key, Value v);
  std::pair<Value&, bool> insert_or_assign(std::string&& key, Value v);
  std::pair<Value&, bool> insert_or_assign(const char* key, Value v);
  /// Removes the member with this key; returns how many were removed (0 or 1).
  size_t erase(std::string_view key);
  /// Removes one member; returns the member after it.
  iterator erase(const_iterator it);
  /// Removes the members for which `pred(member)` holds; returns how many.
  template <typename Pred>
  friend size_t erase_if(Object& object, Pred pred) {
    return std::erase_if(object.m_members, [&](const value_type& member) { return pred(member); });
  }

  friend bool operator==(const Object& a, const Object& b);

 private:
  Members::iterator bound(std::string_view key);
  Members::const_iterator bound(std::string_view key) const;
  template <typename Key>
  std::pair<Value&, bool> put(Key&& key, Value&& v);

  Members m_members;
};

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
  Value(const char* s) : m_data(std::in_place_type<std::string>, s) {}
  Value(std::string_view s) : m_data(std::in_place_type<std::string>, s) {}
  Value(std::string s) : m_data(std::move(s)) {}
  Value(json::Array a) : m_data(std::move(a)) {}
  Value(json::Object o) : m_data(std::move(o)) {}

  static Value array(std::initializer_list<Value> items = {}) { return Value(json::Array(items)); }
  /// Builds an object; a repeated key keeps the later value. The values are
  /// moved out of the list, not copied.
  static Value object(std::initializer_list<Member> members);
  static Value object();
  /// The value that `writer` has just written, compactly and whole, into
  /// `text`, held as that text (see the top of this file). The writer gave
  /// each object's keys in ascending byte order, each once, as a tree's
  /// members are written, so that the text is also the compact text of
  /// the value it reads as. Nothing when the text would not read back as
  /// exactly what was written: a string that was not UTF-8, a float that
  /// was not finite, nesting deeper than the reader takes.
  static std::optional<Value> from_written(const Writer& writer, std::string&& text);
  /// The same for text written piece by piece by the writer's rules (a
  /// Writer, append_escaped, the number texts), nesting `depth` levels of
  /// objects and arrays; `exact` says whether every piece kept what it was
  /// given (append_escaped's answer, Writer::exact()).
  static std::optional<Value> from_written(std::string&& text, size_t depth, bool exact);

  Kind kind() const {
    const size_t index = m_data.index();
    return index < WRITTEN ? static_cast<Kind>(index) : written_kind();
  }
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
  const std::string* as_string() const { return std::get_if<std::string>(&data()); }
  const json::Array* as_array() const { return std::get_if<json::Array>(&data()); }
  json::Array* as_array() { return std::get_if<json::Array>(&owned()); }
  const json::Object* as_object() const { return std::get_if<json::Object>(&data()); }
  json::Object* as_object() { return std::get_if<json::Object>(&owned()); }

  // Raw access by kind (the caller has checked kind()).
  bool bool_value() const { return std::get<bool>(data()); }
  uint64_t u64_value() const { return std::get<uint64_t>(data()); }
  int64_t i64_value() const { return std::get<int64_t>(data()); }
  double f64_value() const { return std::get<double>(data()); }
  const std::string& string_value() const { return std::get<std::string>(data()); }

  /// The JSON text this value is held as, or nullptr when it is a tree.
  const std::string* written_text() const;
  /// How deeply the held text nests objects and arrays (0 for a tree).
  size_t written_depth() const;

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

  friend bool operator==(const Value& a, const Value& b) {
    if (a.m_data.index() == WRITTEN || b.m_data.index() == WRITTEN) return equal_written(a, b);
    return a.m_data == b.m_data;
  }

 private:
  struct Written;
  using Data = std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, json::Array, json::Object,
                            std::shared_ptr<const Written>>;
  // The index of the held-text alternative, just after the kinds'.
  static constexpr size_t WRITTEN = 8;

  // The tree this value reads as: its own, or the held text's parsed value.
  const Data& data() const { return m_data.index() == WRITTEN ? parsed().m_data : m_data; }
  // The tree, this value's own from now on (held text turns into its tree).
  Data& owned() {
    if (m_data.index() == WRITTEN) own_parsed();
    return m_data;
  }
  const Value& parsed() const;
  void own_parsed();
  Kind written_kind() const;
  static bool equal_written(const Value& a, const Value& b);

  void set_signed(int64_t v) {
    if (v >= 0) m_data = static_cast<uint64_t>(v);
    else m_data = v;
  }

  Data m_data;
};

/// One member of `Value::object({...})`. The value is mutable so that the
/// object takes it over from the list instead of copying a whole subtree.
struct Member {
  std::string_view key;
  mutable Value value;
};

inline size_t Object::size() const { return m_members.size(); }
inline bool Object::empty() const { return m_members.empty(); }
inline void Object::clear() { m_members.clear(); }
inline void Object::reserve(size_t n) { m_members.reserve(n); }
inline Object::const_iterator Object::begin() const { return m_members.begin(); }
inline Object::const_iterator Object::end() const { return m_members.end(); }
inline Object::const_iterator Object::cbegin() const { return m_members.begin(); }
inline Object::const_iterator Object::cend() const { return m_members.end(); }
inline Object::iterator Object::begin() { return iterator(m_members.begin()); }
inline Object::iterator Object::end() { return iterator(m_members.end()); }

inline Object::iterator::reference Object::iterator::operator*() const { return {m_it->first, m_it->second}; }
inline Object::iterator::pointer Object::iterator::operator->() const { return {**this}; }
inline Object::iterator& Object::iterator::operator++() {
  ++m_it;
  return *this;
}
inline Object::iterator Object::iterator::operator++(int) { return iterator(m_it++); }
inline Object::iterator& Object::iterator::operator--() {
  --m_it;
  return *this;
}
inline Object::iterator Object::iterator::operator--(int) { return iterator(m_it--); }
inline Object::iterator::operator const_iterator() const { return m_it; }
inline bool operator==(const Object::iterator& a, const Object::iterator& b) { return a.m_it == b.m_it; }
inline bool operator==(const Object::iterator& a, const Object::const_iterator& b) {
  return Object::const_iterator(a) == b;
}
inline bool Object::contains(std::string_view key) const { return find(key) != end(); }
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline bool operator==(const Object& a, const Object& b) { return a.m_members == b.m_members; }

}  // namespace brivel::json
