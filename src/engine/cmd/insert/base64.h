#pragma once
// Base64 for the "data" parameters of commands and for pictures in replies.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::cmd::insert {

/// The standard alphabet with "=" padding.
std::string base64_encode(std::span<const uint8_t> bytes);

/// Takes the standard and the URL-safe alphabets; tabs, line feeds,
/// carriage returns, spaces and "=" are skipped wherever they stand. Nothing
/// when any other character occurs; bits that make no whole byte are
/// dropped.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace brivel::engine::cmd::insert
