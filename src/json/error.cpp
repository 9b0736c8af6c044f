/*
 * Builds the texts and paths of JSON faults. The factories for data faults format a message,
 * through Unexpected::describe where an offending value is named, and return an Error without a
 * place. As that error travels outwards, enter_key and enter_index prepend to m_path, so they have
 * to be called from the innermost level to the outermost.
 */
#include "json/error.h"

#include "json/number_text.h"

#include <fmt/core.h>

namespace brivel::json {
namespace {

// Strings in messages are shown as Rust-like debug text: quoted, with
// quotes, backslashes and control characters escaped.
std::string debug_quote(std::string_view s) {
  std::string out = "\"";
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up are copied as they are; as
  // negative chars they would pass the `< 0x20` test.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string Unexpected::describe() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return fmt::format("boolean `{}`", b ? "true" : "false");
    case Kind::Unsigned: return fmt::format("integer `{}`", u);
    case Kind::Signed: return fmt::format("integer `{}`", i);
    case Kind::Float: return fmt::format("floating point `{}`", format_float_message(f));
    case Kind::Str: return "string " + debug_quote(s);
    case Kind::Seq: return "sequence";
    case Kind::Map: return "map";
    case Kind::Other: return std::string(s);
  }
  return "value";
}

std::string join_path(std::string_view path, std::string_view inner) {
  std::string out;
  out.reserve(path.size() + 1 + inner.size());
  out.append(path);
  if (!path.empty() && !inner.empty() && inner.front() != '[') out += '.';
  out.append(inner);
  return out;
}

// For a fault in member pos of element 0 of set, the path grows from empty to "pos", then
// "[0].pos", then "set[0].pos".
void Error::enter_key(std::string_view key) { m_path = join_path(key, m_path); }

void Error::enter_index(uint64_t index) { m_path = join_path(fmt::format("[{}]", index), m_path); }

std::string Error::to_string() const {
  // Lines count from 1, so 0 is free to mean "no place"; the column is not consulted.
  if (m_line == 0) return m_message;
  return fmt::format("{} at line {} column {}", m_message, m_line, m_column);
}

Error Error::invalid_type(const Unexpected& found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", found.describe(), expected));
}

Error Error::invalid_value(const Unexpected& found, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", found.describe(), expected));
}

Error Error::invalid_length(uint64_t length, std::string_view expected) {
  return Error(fmt::format("invalid length {}, expected {}", length, expected));
}

std::string one_of(const std::string_view* names, size_t count) {
  if (count == 0) return "there are no variants";
  if (count == 1) return fmt::format("`{}`", names[0]);
  if (count == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (size_t k = 0; k < count; ++k) {
    if (k) out += ", ";
    out += fmt::format("`{}`", names[k]);
  }
  return out;
}

Error Error::unknown_variant(std::string_view name, const std::string_view* variants, size_t count) {
  return Error(fmt::format("unknown variant `{}`, expected {}", name, one_of(variants, count)));
}

Error Error::unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants) {
  return unknown_variant(name, variants.begin(), variants.size());
}

Error Error::missing_field(std::string_view field) {
  Error e(fmt::format("missing field `{}`", field));
  // An absent member has no value for the error to pass back out of, so its name goes on the path
  // here; outer levels then prepend theirs.
  e.m_path = std::string(field);
  return e;
}

Error Error::duplicate_field(std::string_view field) { return Error(fmt::format("duplicate field `{}`", field)); }

}  // namespace brivel::json
