#pragma once
// Fields of a Word 97-2003 text: a field-begin character (0x13), the field
// code, an optional separator (0x14), the result and a field-end character
// (0x15), nesting. The walk collects the outermost field of a nesting
// (nested fields only move its depth; their characters join the outer
// code or result) and turns it, at its end, into content: a hyperlink
// becomes its result text linked to the target, every other field one
// field object holding its code and result. Codes are never evaluated.

#include "doc/props/props_ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docbin::field {

/// The characters of a field's result with their formatting, held as
/// runs: (first character, formatting) whenever the formatting changes.
struct FieldResult {
  std::u32string chars;
  std::vector<std::pair<size_t, doc::CharPropsRef>> runs;

  void push(char32_t c, const doc::CharPropsRef& props) {
    if (runs.empty() || !doc::CharPropsRef::ptr_eq(runs.back().second, props)) runs.emplace_back(chars.size(), props);
    chars.push_back(c);
  }
};

/// The field being collected.
struct FieldBuild {
  std::string code;
  /// Absent until the outermost separator.
  std::optional<FieldResult> result;
  /// Nesting depth, 1 for the outermost field; saturates.
  uint32_t depth = 1;
};

/// `text` without Unicode white space at either end.
std::string_view trim(std::string_view text);

/// The link target of a hyperlink field's trimmed instruction: "#" and the
/// location of a "\l" switch, else the address (quotes trimmed), else the
/// empty text; nothing when the instruction is not a hyperlink field.
std::optional<std::string> hyperlink_target(std::string_view instruction);

}  // namespace brivel::docbin::field
