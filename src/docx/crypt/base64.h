#pragma once
// Standard Base64 as the encryption descriptor and protection hashes use it:
// "=" padding written, and required on reading.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::crypt {

/// The standard alphabet with "=" padding.
std::string base64_encode(std::span<const uint8_t> bytes);

/// Decodes standard Base64 whose length is a multiple of four, with "="
/// padding where needed and the unused bits of the last character zero.
/// Anything else (white space included) gives nothing.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace brivel::docx::crypt
