#pragma once
// Small text helpers the readers and writers share: colours of HTML and
// CSS, Base64, percent escapes and data URIs. None keeps state; an input
// that can't be used gives no result.

#include "doc/props/color.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::model {

/// A colour from "#rgb", "#rrggbb", "rgb(…)" / "rgba(…)" (numbers or
/// percentages, alpha ignored) or one of the sixteen basic names with
/// "aqua", "fuchsia", "grey" and "orange"; any letter case, white space
/// around ignored. Nothing for anything else.
std::optional<doc::Rgb> parse_color(std::string_view text);

/// Standard Base64 with padding, no line breaks.
std::string base64_encode(std::span<const uint8_t> bytes);
/// Base64 in either alphabet (standard or URL-safe); white space skipped,
/// the first "=" ends it, a partial last group keeps its whole bytes.
/// Nothing when another byte comes before the first "=".
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

/// Decodes every "%XX" (two hexadecimal digits) into its byte; a "%" not
/// followed by two hexadecimal digits stays as it is, and "+" stays "+".
/// The result may not be valid UTF-8.
std::string percent_decode(std::string_view text);

/// The payload of a "data:" URI (lower-case scheme): Base64 when the header
/// ends with ";base64", else percent-decoded. Nothing without the scheme or
/// a ",", or when the Base64 can't be read.
std::optional<std::vector<uint8_t>> data_uri(std::string_view text);

}  // namespace brivel::formats::model
