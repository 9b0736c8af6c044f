#pragma once
// json::Writer: appends JSON text to a byte buffer, pretty or compact.
//
// Pretty text: two-space indentation, each member or element on its own
// line, ": " between key and value, "{}" and "[]" for empty containers, no
// final line break. Compact text: no whitespace at all. Strings escape only
// the quotation mark, the backslash and characters below U+0020. Floats use
// the shortest round-trip text (see number_text.h); non-finite ones are null.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::json {

class Value;

class Writer {
 public:
  enum class Style : uint8_t { Pretty, Compact };

  explicit Writer(std::string& out, Style style = Style::Pretty) : m_out(out), m_style(style) {}

  Style style() const { return m_style; }
  /// The most objects and arrays that have stood open at once.
  size_t deepest() const { return m_deepest; }
  /// Whether everything written reads back as exactly what was given:
  /// false once a string that was not UTF-8 or a float that was not finite
  /// was written in another form.
  bool exact() const { return m_exact; }
  /// Whether no object or array stands open.
  bool complete() const { return m_levels.empty(); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  /// Starts a member of the current object: separator, indentation, key, colon.
  void key(std::string_view k);

  void null();
  void boolean(bool v);
  void u64(uint64_t v);
  void i64(int64_t v);
  void f64(double v);
  void f32(float v);
  void string(std::string_view s);
  /// Writes a whole value tree (objects in their key order); a value held
  /// as written text goes out as that text in compact style.
  void value(const Value& v);

 private:
  void before_value();
  void newline_indent();

  struct Level {
    bool is_array;
    bool empty;
  };
  std::string& m_out;
  Style m_style;
  std::vector<Level> m_levels;
  size_t m_deepest = 0;
  bool m_exact = true;
};

/// Appends s as a JSON string literal (quotes included); bytes that are not
/// UTF-8 become U+FFFD. Returns whether every byte was kept.
bool append_escaped(std::string& out, std::string_view s);

}  // namespace brivel::json
