#pragma once
// Writing Markdown: the text protections every Markdown output shares.

#include <string>
#include <string_view>

namespace brivel::formats::markdown {

/// The text with Markdown's special characters protected: a backslash
/// before each of & * < > [ \ ] _ ` | ~, page and column breaks (U+000C,
/// U+000E) dropped, everything else, line feeds and tabs included, as it is.
std::string escape(std::string_view text);

}  // namespace brivel::formats::markdown
