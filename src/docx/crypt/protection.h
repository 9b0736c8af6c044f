#pragma once
// Document-protection passwords: the hash attributes of
// w:documentProtection, made and checked. The modern form is an iterated
// salted hash of the password; the legacy form hashes the eight hexadecimal
// digits of the old Word password key instead of the password.

#include "docx/crypt/primitives.h"
#include "docx/error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx::crypt {

/// Attribute pairs, names with their "w:" prefix; the first of a name counts.
using HashAttrs = std::vector<std::pair<std::string, std::string>>;

/// The result of checking a password against stored protection attributes.
enum class PasswordCheck : uint8_t {
  /// There is no hash: nothing to check.
  NoHash,
  Match,
  Mismatch,
  /// The attributes name an unsupported algorithm or are malformed.
  Unsupported,
};

/// The modern attributes for `password`: "w:algorithmName" "SHA-512",
/// "w:hashValue", "w:saltValue" (16 fresh random bytes) and "w:spinCount"
/// (at most MAX_SPIN_COUNT). Fails with the password rules or the random source.
[[nodiscard]] std::expected<HashAttrs, DocxError> protection_hash(std::string_view password, uint32_t spin_count);

/// Checks `password` (which may be empty) against the attributes, modern
/// form first, then legacy.
PasswordCheck check_protection_password(const HashAttrs& attrs, std::string_view password);

/// Compares the salted, iterated hash of `password` with the stored one, in
/// constant time. Match, Mismatch or Unsupported (malformed values).
PasswordCheck verify(Hash hash, std::optional<std::string_view> hash_text, std::optional<std::string_view> salt_text,
                     std::optional<std::string_view> spin_text, std::string_view password);

/// The legacy Word password key as eight upper-case hexadecimal digits
/// (its four bytes, lowest first).
std::string legacy_key_hex(std::string_view password);

}  // namespace brivel::docx::crypt
