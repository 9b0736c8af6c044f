#pragma once
// Percent escapes in link targets and picture sources.

#include <string>
#include <string_view>

namespace brivel::formats::model {

/// Decodes every "%XX" (two hexadecimal digits) into its byte; a "%" not
/// followed by two hexadecimal digits stays as it is. The result may not be
/// valid UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace brivel::formats::model
