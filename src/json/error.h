#pragma once
// json::Error: every fault of the JSON layer, syntax and data alike.
//
// A message, and for faults met while reading JSON text the line (from 1)
// and column at which reading stopped. Display: "{msg}" or
// "{msg} at line {line} column {column}". Errors raised while reading a
// value tree or buffered content carry no place; when such an error comes
// back up through a text reader, the reader adds its current place.
//
// A data fault also carries the path inside the value read at which it was
// met ("set[0].pos"): each record, list and map level puts its member key or
// element index in front as the error passes back through it. The display
// text leaves the path out; callers that read a value nested in something
// larger (command parameters) name the whole path with it.

#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::json {

/// Describes an offending value in "invalid type"/"invalid value" messages:
/// null, a boolean, an integer, a float, a string, a sequence or a map.
struct Unexpected {
  enum class Kind : uint8_t { Null, Bool, Unsigned, Signed, Float, Str, Seq, Map, Other };
  Kind kind = Kind::Null;
  bool b = false;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
  std::string_view s;  // Str; Other: the description itself

  static Unexpected null() { return {}; }
  static Unexpected boolean(bool v) { Unexpected x; x.kind = Kind::Bool; x.b = v; return x; }
  static Unexpected unsigned_(uint64_t v) { Unexpected x; x.kind = Kind::Unsigned; x.u = v; return x; }
  static Unexpected signed_(int64_t v) { Unexpected x; x.kind = Kind::Signed; x.i = v; return x; }
  static Unexpected float_(double v) { Unexpected x; x.kind = Kind::Float; x.f = v; return x; }
  static Unexpected str(std::string_view v) { Unexpected x; x.kind = Kind::Str; x.s = v; return x; }
  static Unexpected seq() { Unexpected x; x.kind = Kind::Seq; return x; }
  static Unexpected map() { Unexpected x; x.kind = Kind::Map; return x; }
  static Unexpected other(std::string_view what) { Unexpected x; x.kind = Kind::Other; x.s = what; return x; }

  /// "null", "boolean `true`", "integer `5`", "floating point `1.5`",
  /// "string \"a\"", "sequence", "map".
  std::string describe() const;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : m_message(std::move(message)) {}
  Error(std::string message, uint32_t line, uint32_t column)
      : m_message(std::move(message)), m_line(line), m_column(column) {}

  /// The fault's own text, without the place.
  const std::string& message() const { return m_message; }
  /// 0 when the error carries no place.
  uint32_t line() const { return m_line; }
  uint32_t column() const { return m_column; }
  bool has_position() const { return m_line != 0; }
  void set_position(uint32_t line, uint32_t column) { m_line = line; m_column = column; }

  /// Where inside the value read the fault lies: member keys joined by "."
  /// and element indices in brackets ("set[0].pos"); empty at the top.
  const std::string& path() const { return m_path; }
  /// Puts a member key in front of the path (the error leaves that member).
  void enter_key(std::string_view key);
  /// Puts an element index in front of the path.
  void enter_index(uint64_t index);

  /// The display text: the message, and " at line {} column {}" with a place.
  std::string to_string() const;

  // The templates of data faults. `expected` is the text naming what was wanted.
  static Error invalid_type(const Unexpected& found, std::string_view expected);
  static Error invalid_value(const Unexpected& found, std::string_view expected);
  static Error invalid_length(uint64_t length, std::string_view expected);
  static Error unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants);
  static Error unknown_variant(std::string_view name, const std::string_view* variants, size_t count);
  static Error missing_field(std::string_view field);
  static Error duplicate_field(std::string_view field);
  static Error custom(std::string message) { return Error(std::move(message)); }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string m_message;
  std::string m_path;
  uint32_t m_line = 0;
  uint32_t m_column = 0;
};

/// `path` with `inner` after it: "set" and "[0].pos" give "set[0].pos",
/// "marks" and "tabs" give "marks.tabs"; either may be empty.
std::string join_path(std::string_view path, std::string_view inner);

/// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; "there are no variants" when empty.
std::string one_of(const std::string_view* names, size_t count);

}  // namespace brivel::json
