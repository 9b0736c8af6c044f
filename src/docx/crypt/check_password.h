#pragma once
// What a password must be before a Word package is encrypted with it.

#include "docx/error.h"

#include <expected>
#include <string_view>

namespace brivel::docx::crypt {

/// The longest password in characters (Unicode scalar values).
inline constexpr size_t MAX_PASSWORD_CHARS = 255;

/// Accepts a non-empty password of at most MAX_PASSWORD_CHARS characters.
[[nodiscard]] std::expected<void, DocxError> check_password(std::string_view password);

}  // namespace brivel::docx::crypt
