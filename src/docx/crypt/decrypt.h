#pragma once
// Reading password-encrypted Word packages.
//
// Such a file is a compound file holding the encrypted ZIP package in the
// stream "EncryptedPackage" (an 8-byte plain size, then 4096-byte segments
// each AES-CBC encrypted on its own) and its agile encryption descriptor in
// "EncryptionInfo" (a version, flags, then XML). `decrypt` reads and checks
// the whole descriptor first, so a damaged or unsupported file says so even
// without a password; then it checks the password against the stored
// verifier, unwraps the package key, checks the integrity HMAC over the
// whole package stream and decrypts. Every secret on the way lives in a
// SecretBytes.

#include "docx/cfb/cfb_reader.h"
#include "docx/crypt/primitives.h"
#include "docx/crypt/secret.h"
#include "docx/error.h"
#include "docx/xml/element.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx::crypt {

/// The longest EncryptionInfo stream read.
inline constexpr uint64_t MAX_INFO_BYTES = 1'048'576;
/// The size of the segments the package is encrypted in.
inline constexpr size_t SEGMENT = 4096;

/// The cipher attributes of a keyData or encryptedKey element.
struct Params {
  std::vector<uint8_t> salt;
  uint32_t salt_size = 0;
  uint32_t block_size = 16;
  /// keyBits / 8: 16, 24 or 32.
  uint32_t key_bytes = 32;
  Hash hash = Hash::Sha512;
};

/// The password key encryptor.
struct PasswordEncryptor {
  Params params;
  uint32_t spin_count = 0;
  std::vector<uint8_t> verifier_hash_input;
  std::vector<uint8_t> verifier_hash_value;
  std::vector<uint8_t> key_value;
};

/// The whole descriptor.
struct Info {
  Params key_data;
  PasswordEncryptor password;
  /// The encrypted HMAC key and value, when the file has integrity data.
  std::optional<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> integrity;
};

/// Whether `bytes` are a compound file holding the streams EncryptionInfo
/// and EncryptedPackage. Never fails.
bool is_encrypted(std::span<const uint8_t> bytes);

/// For a file with a compound file's header (the container of a package
/// saved with a password) that does not open as one: DocxError::Encrypted
/// "the file is damaged ({why})". None for any other file: a damaged
/// encrypted file is said to be one, not taken for a broken ZIP package.
std::optional<DocxError> damaged_compound_file(std::span<const uint8_t> bytes);

/// The plain package bytes of an encrypted file. Fails with
/// DocxError::PasswordRequired (no password), DocxError::WrongPassword,
/// DocxError::Encrypted (a damaged or unsupported file), or the XML and
/// limit errors of the descriptor.
[[nodiscard]] std::expected<SecretBytes, DocxError> decrypt(std::span<const uint8_t> bytes,
                                                            std::optional<std::string_view> password);

/// A whole stream of at most `limit` bytes. Fails with "can't read {} ({})"
/// or DocxError::Limit "{} is too large".
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> stream(const cfb::CfbReader& file, std::string_view path,
                                                                   uint64_t limit);

/// The cipher attributes of an element, checked in the order of the format.
[[nodiscard]] std::expected<Params, DocxError> params(const El& element);

/// The decoded Base64 attribute `name` (white space removed first). Fails
/// with "{} is missing" or "{} isn't valid base64".
[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> b64_attr(const El& element, std::string_view name);

/// The descriptor from the bytes after the EncryptionInfo header.
[[nodiscard]] std::expected<Info, DocxError> parse_info(std::span<const uint8_t> xml_bytes);

/// The failure of the integrity check.
DocxError bad();

}  // namespace brivel::docx::crypt
