#pragma once
// json::Reader: the one reader of JSON text in the system.
//
// It walks UTF-8 bytes with a place (line from 1, column in bytes), keeps a
// depth budget (128 unless the caller gives another) for the objects and
// arrays that callers read (values nest up to one level less), and skips
// unknown values iteratively and without counting them. Its syntax faults have fixed texts ("expected value",
// "trailing characters", "EOF while parsing a list", ...), each with the
// place at which reading stopped.
//
// Callers drive it token by token (the record codec does), or take a whole
// value tree or buffered content from it.

#include "json/content.h"
#include "json/error.h"
#include "json/value.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::json {

/// A parsed number: unsigned for integers >= 0, signed for negative
/// integers within 64 bits, a double for everything else ("-0" included).
struct Number {
  enum class Kind : uint8_t { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;

  Unexpected unexpected() const {
    switch (kind) {
      case Kind::Unsigned: return Unexpected::unsigned_(u);
      case Kind::Signed: return Unexpected::signed_(i);
      case Kind::Float: return Unexpected::float_(f);
    }
    return Unexpected::null();
  }
  double as_f64() const {
    switch (kind) {
      case Kind::Unsigned: return static_cast<double>(u);
      case Kind::Signed: return static_cast<double>(i);
      case Kind::Float: return f;
    }
    return 0;
  }
};

template <typename T>
using Result = std::expected<T, Error>;

class Reader {
 public:
  static constexpr int DEPTH_BUDGET = 128;

  explicit Reader(std::string_view text) : m_text(text) {}
  /// A reader whose values may nest up to `depth_budget - 1` levels: for
  /// formats whose records nest by design (tables in table cells).
  Reader(std::string_view text, int depth_budget) : m_text(text), m_remaining_depth(depth_budget) {}

  // --- places and errors
  /// An error at the place of the last byte read.
  Error error(std::string_view message) const;
  /// An error at the place of the next byte (the one looked at).
  Error peek_error(std::string_view message) const;
  /// Gives an error without a place the current place (errors of buffered
  /// content and value trees read on behalf of this text). Stopped before
  /// a closing bracket that ended a container's elements or members, the
  /// place is the bracket's, as for the syntax faults found there.
  Error fix(Error e) const;
  size_t offset() const { return m_pos; }

  /// Where reading stands and the depth budget left, to come back to.
  struct Mark {
    size_t pos;
    int remaining_depth;
  };
  Mark mark() const { return Mark{m_pos, m_remaining_depth}; }
  void reset(Mark m) {
    m_pos = m.pos;
    m_remaining_depth = m.remaining_depth;
  }

  // --- bytes
  /// Skips white space; returns the next byte without taking it, or nothing at the end.
  std::optional<uint8_t> peek_ws() {
    while (m_pos < m_text.size()) {
      uint8_t c = static_cast<uint8_t>(m_text[m_pos]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++m_pos;
      // The pretty form indents every line: take the spaces in words.
      if (c == '\n') skip_spaces();
    }
    return std::nullopt;
  }
  std::optional<uint8_t> peek() const {
    if (m_pos < m_text.size()) return static_cast<uint8_t>(m_text[m_pos]);
    return std::nullopt;
  }
  void eat() { ++m_pos; }
  /// Skips a run of spaces eight bytes at a time.
  void skip_spaces();

  // --- depth budget for containers that callers read
  /// Takes one level; fails with "recursion limit exceeded" at the bracket.
  [[nodiscard]] Result<void> enter();
  void leave() { ++m_remaining_depth; }

  // --- scalars; each expects white space to be skipped already
  /// Reads the rest of a literal after its first byte ("rue", "alse", "ull").
  [[nodiscard]] Result<void> parse_ident(std::string_view rest);
  /// Reads a number starting at '-' or a digit.
  [[nodiscard]] Result<Number> parse_number();
  /// Reads a string starting at '"'; the view lives until the next string read.
  [[nodiscard]] Result<std::string_view> parse_string();

  /// Builds the "invalid type" error for the value at the current place,
  /// reading the value when it is a scalar (so the error's place lies after
  /// it), or a syntax error when no value starts here.
  Error peek_invalid_type(std::string_view expected);

  // --- structure
  /// Skips one whole value without counting its depth.
  [[nodiscard]] Result<void> skip_value();
  /// After the elements a caller wanted: "]" or a trailing comma/characters error.
  [[nodiscard]] Result<void> end_seq();
  /// After the members a caller wanted: "}" or a trailing comma/characters error.
  [[nodiscard]] Result<void> end_map();
  /// Before each element: true when one follows, false at "]".
  [[nodiscard]] Result<bool> seq_next(bool& first);
  /// Before each member: the key, or nothing at "}". The view lives until
  /// the next string read.
  [[nodiscard]] Result<std::optional<std::string_view>> map_next_key(bool& first);
  /// Before each member: true when a key string starts here (its quote not
  /// yet taken), false at "}".
  [[nodiscard]] Result<bool> map_next_key_start(bool& first);
  /// Before a member's value: the ":".
  [[nodiscard]] Result<void> parse_colon();
  /// Only white space may follow the document's value.
  [[nodiscard]] Result<void> finish();

  // --- whole values
  /// A value tree (objects and arrays count against the depth budget).
  [[nodiscard]] Result<Value> parse_value();
  /// Buffered content (objects and arrays count against the depth budget).
  [[nodiscard]] Result<Content> parse_content();

 private:
  struct Place {
    uint32_t line;
    uint32_t column;
  };
  Place place_of(size_t index) const;
  [[nodiscard]] Result<void> parse_escape();
  [[nodiscard]] Result<uint16_t> decode_hex();
  [[nodiscard]] Result<void> scan_number(bool convert, Number* out);

  std::string_view m_text;
  size_t m_pos = 0;
  // Where seq_next or map_next_key_start last found the closing bracket.
  size_t m_closing = SIZE_MAX;
  int m_remaining_depth = DEPTH_BUDGET;
  std::string m_scratch;
};

/// Parses a whole text into a value tree; only white space may follow.
[[nodiscard]] Result<Value> parse(std::string_view text);

}  // namespace brivel::json
