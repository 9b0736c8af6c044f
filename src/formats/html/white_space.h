#pragma once
// Unicode white space at the ends of attribute values, style pieces and
// paragraph texts. The end of a text is read backwards, so that a long
// value (a picture's data URI) costs only what is trimmed.

#include <string_view>

namespace brivel::formats::html {

/// The text without White_Space characters at either end.
std::string_view trim_space(std::string_view text);
/// Whether the text is empty or only White_Space characters.
bool is_blank(std::string_view text);

}  // namespace brivel::formats::html
