#pragma once
// The one Base64 pair of the command layer: every "data" parameter of a
// command is read with base64_decode, and whatever a command or the MCP
// server hands out as Base64 text is written with base64_encode.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::insert {

/// Standard Base64 with "=" padding on one line (no line breaks however
/// long); empty bytes give empty text.
std::string base64_encode(std::span<const uint8_t> bytes);

/// The bytes of Base64 text, read leniently as people paste it: the
/// standard and the URL-safe alphabet, spaces, tabs and line breaks
/// anywhere, padding optional, unused low bits not checked; an "=" ends its
/// group. Nothing for any other character, or for a group left with one
/// symbol (text cut short). Callers word their own message.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace brivel::engine::cmd::insert
