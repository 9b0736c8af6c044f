#pragma once
// json::Content: a buffered JSON value that keeps what a value tree drops:
// the members of an object in the order read, duplicates included. Records
// that sit behind a tag member ("kind", "type") are collected in this form
// first and read from it once the tag is known.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::json {

class Content;
using ContentSeq = std::vector<Content>;
using ContentMap = std::vector<std::pair<std::string, Content>>;

class Content {
 public:
  enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, String, Seq, Map };

  Content() = default;
  explicit Content(bool b) : m_data(b) {}
  explicit Content(uint64_t u) : m_data(u) {}
  explicit Content(int64_t i) : m_data(i) {}
  explicit Content(double f) : m_data(f) {}
  explicit Content(std::string s) : m_data(std::move(s)) {}
  explicit Content(ContentSeq s) : m_data(std::move(s)) {}
  explicit Content(ContentMap m) : m_data(std::move(m)) {}

  Kind kind() const { return static_cast<Kind>(m_data.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool bool_value() const { return std::get<bool>(m_data); }
  uint64_t u64_value() const { return std::get<uint64_t>(m_data); }
  int64_t i64_value() const { return std::get<int64_t>(m_data); }
  double f64_value() const { return std::get<double>(m_data); }
  const std::string& string_value() const { return std::get<std::string>(m_data); }
  std::string& string_value() { return std::get<std::string>(m_data); }
  const ContentSeq& seq() const { return std::get<ContentSeq>(m_data); }
  ContentSeq& seq() { return std::get<ContentSeq>(m_data); }
  const ContentMap& map() const { return std::get<ContentMap>(m_data); }
  ContentMap& map() { return std::get<ContentMap>(m_data); }

  friend bool operator==(const Content& a, const Content& b) { return a.m_data == b.m_data; }

 private:
  std::variant<std::monostate, bool, uint64_t, int64_t, double, std::string, ContentSeq, ContentMap> m_data;
};

class Writer;
class Value;
/// Writes buffered content back as JSON, members in their order.
void write_content(Writer& w, const Content& c);
/// The value tree of buffered content (a repeated key keeps the later value).
Value content_to_value(const Content& c);
/// Buffered content of a value tree.
Content value_to_content(const Value& v);

}  // namespace brivel::json
