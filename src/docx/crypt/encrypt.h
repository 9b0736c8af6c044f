#pragma once
// Writing password-encrypted Word packages: agile encryption with AES-256
// in CBC mode and SHA-512, fresh random salts and keys on every call, a
// password verifier and an integrity HMAC, in a version-3 compound file with
// the data-space streams that mark the package as encrypted.

#include "docx/crypt/secret.h"
#include "docx/error.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace brivel::docx::crypt {

/// The spin count a save with a password uses.
inline constexpr uint32_t DEFAULT_SPIN_COUNT = 100'000;

/// The compound file holding `package` encrypted with `password`, hashed
/// min(spin_count, MAX_SPIN_COUNT) times. Fails with DocxError::Encrypted:
/// the password rules, the random source, "the document is too large to
/// encrypt", "couldn't write the compound file ({})".
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> encrypt_with_spin_count(std::span<const uint8_t> package,
                                                                                    std::string_view password,
                                                                                    uint32_t spin_count);
/// `encrypt_with_spin_count` with DEFAULT_SPIN_COUNT.
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> encrypt(std::span<const uint8_t> package,
                                                                    std::string_view password);

/// Appends the 4-byte byte count, the UTF-16LE text and zeros until the
/// buffer's length is a multiple of 4.
void lp_p4(std::vector<uint8_t>& out, std::string_view text);

/// The fixed bytes of the four data-space streams.
std::vector<uint8_t> data_space_version();
std::vector<uint8_t> data_space_map();
std::vector<uint8_t> data_space_definition();
std::vector<uint8_t> primary_transform();

/// The descriptor text for the given values (every binary value already
/// encrypted where the format encrypts it).
struct DescriptorValues {
  std::span<const uint8_t> key_data_salt;
  std::span<const uint8_t> hmac_key;
  std::span<const uint8_t> hmac_value;
  uint32_t spin_count = 0;
  std::span<const uint8_t> key_salt;
  std::span<const uint8_t> verifier_input;
  std::span<const uint8_t> verifier_hash;
  std::span<const uint8_t> key_value;
};
std::string descriptor(const DescriptorValues& values);

}  // namespace brivel::docx::crypt
