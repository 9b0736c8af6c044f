#pragma once
// Small text steps the mailings files share.

#include <string_view>

namespace brivel::engine::cmd::mailings {

/// The text without white space (any Unicode white space) at its ends.
std::string_view trim_white(std::string_view text);
/// The first word of the text, words being separated by white space.
std::string_view first_word(std::string_view text);

}  // namespace brivel::engine::cmd::mailings
