#pragma once
// What an HTML element does to the text inside it: its character format,
// paragraph alignment, white-space and page-break flags, from the tag
// name, its attributes and the "style" attribute read as CSS declarations.
// A new element starts from its parent's format, so formats add up; the
// style comes last and wins over the tag and its other attributes.

#include "formats/html/lexer.h"
#include "formats/model/flow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace brivel::formats::html {

struct ElementFormat {
  model::Fmt fmt;
  std::optional<doc::Align> align;
  /// Text directly inside keeps its white space.
  bool preserve = false;
  /// Paragraphs begun inside get a page break before them.
  bool page_break = false;
};

/// Declarations examined in one "style" attribute.
inline constexpr size_t MAX_DECLARATIONS = 64;

/// The format of an element opened inside a parent of `parent` format and
/// white-space flag (false without a parent).
ElementFormat element_format(std::string_view tag, const Attrs& attrs, const model::Fmt& parent,
                             bool parent_preserve);

/// A CSS length in points: a number with a unit (pt, px, rem, em, in, cm,
/// mm or %, tried in that order; 100 % is 12 pt), a font-size keyword, or
/// a bare number taken as pixels. Nothing for anything else, a unit without
/// a valid number included; negative lengths are given as they are.
std::optional<float> css_len_pt(std::string_view text);

/// Whether a table or cell declares a visible border: with `use_border`,
/// a "border" attribute that is empty or a whole number of 1 or more; else
/// (or when that attribute says nothing) a border declaration in the style
/// whose value is not empty, "0", "0px", "0pt", "none" or "hidden".
bool declares_border(const Attrs& attrs, bool use_border);

/// Whether a declaration's trailing "!important" is removed from its value.
enum class Important : uint8_t { Strip, Keep };

/// Calls `visit` with the trimmed, lower-cased property and the trimmed
/// value (as written) of each "property: value" piece of a style, in order,
/// at most `limit` pieces examined.
void each_declaration(std::string_view style, size_t limit, Important important,
                      const std::function<void(std::string_view property, std::string_view value)>& visit);

}  // namespace brivel::formats::html
