#pragma once
// The building blocks of agile encryption and of protection hashes: hash
// algorithms, digests and HMACs, the AES key schedule, AES-CBC without
// padding, zero padding to whole blocks, and the IV, key and password-hash
// derivations. The algorithms themselves are OpenSSL's; this fixes how we
// drive them. Everything that holds key material is a SecretBytes.

#include "docx/crypt/secret.h"
#include "docx/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::docx::crypt {

/// The most times a password hash is iterated, whatever a file asks for.
inline constexpr uint32_t MAX_SPIN_COUNT = 10'000'000;
/// The AES block size in bytes.
inline constexpr size_t AES_BLOCK = 16;

/// The 8-byte block keys of agile encryption, by role.
using BlockKey = std::array<uint8_t, 8>;
inline constexpr BlockKey BLOCK_KEY_VERIFIER_INPUT = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
inline constexpr BlockKey BLOCK_KEY_VERIFIER_VALUE = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
inline constexpr BlockKey BLOCK_KEY_KEY_VALUE = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
inline constexpr BlockKey BLOCK_KEY_HMAC_KEY = {0x5F, 0xB2, 0xAD, 0x01, 0x0C, 0xB9, 0xE1, 0xF6};
inline constexpr BlockKey BLOCK_KEY_HMAC_VALUE = {0xA0, 0x67, 0x7F, 0x02, 0xB2, 0x2C, 0x84, 0x33};

class Hash {
 public:
  enum Value : uint8_t { Sha1, Sha256, Sha384, Sha512 };

  constexpr Hash(Value value) : m_value(value) {}  // NOLINT: a Hash is its value
  constexpr operator Value() const { return m_value; }  // NOLINT

  /// "SHA1", "SHA256", "SHA384" or "SHA512" after upper-casing ASCII letters
  /// and removing every "-"; nothing for any other name.
  static std::optional<Hash> parse(std::string_view name);

  /// The digest length in bytes: 20, 32, 48 or 64.
  size_t size() const;

  /// The digest of the concatenation of `parts`.
  SecretBytes hash(std::initializer_list<std::span<const uint8_t>> parts) const;
  /// The HMAC of `message` under `key` (digest size).
  SecretBytes hmac(std::span<const uint8_t> key, std::span<const uint8_t> message) const;

 private:
  Value m_value;
};

/// An AES key schedule (AES-128, AES-192 or AES-256) for single blocks.
class Aes {
 public:
  /// A key of 16, 24 or 32 bytes; any other length fails with
  /// "unsupported AES key length {} bits".
  [[nodiscard]] static std::expected<Aes, DocxError> make(std::span<const uint8_t> key);

  Aes(Aes&&) noexcept;
  Aes& operator=(Aes&&) noexcept;
  ~Aes();

  void encrypt_block(std::span<const uint8_t, AES_BLOCK> in, std::span<uint8_t, AES_BLOCK> out) const;
  void decrypt_block(std::span<const uint8_t, AES_BLOCK> in, std::span<uint8_t, AES_BLOCK> out) const;

 private:
  struct State;
  explicit Aes(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

/// One AES key schedule run over many CBC messages, each with its own IV,
/// writing straight into the caller's buffer: the package segments.
class CbcCipher {
 public:
  enum class Direction : uint8_t { Encrypt, Decrypt };
  /// Fails with the key-length message of Aes::make.
  [[nodiscard]] static std::expected<CbcCipher, DocxError> make(std::span<const uint8_t> key, Direction direction);
  CbcCipher(CbcCipher&&) noexcept;
  CbcCipher& operator=(CbcCipher&&) noexcept;
  ~CbcCipher();

  /// Runs `in` (whole blocks) with `iv` (16 bytes) into `out`, which holds
  /// at least `in.size()` bytes. The caller has checked both sizes.
  void run(std::span<const uint8_t> iv, std::span<const uint8_t> in, uint8_t* out) const;

 private:
  struct State;
  explicit CbcCipher(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

/// AES-CBC decryption without removing padding; the output has the input's
/// length. Fails, in this order: the key length; "encrypted data isn't a
/// whole number of blocks"; "bad initialization vector" (not 16 bytes).
[[nodiscard]] std::expected<SecretBytes, DocxError> cbc_decrypt(std::span<const uint8_t> key,
                                                                std::span<const uint8_t> iv,
                                                                std::span<const uint8_t> data);
/// AES-CBC encryption without adding padding. Fails, in this order: the key
/// length; "bad initialization vector"; the whole-blocks message.
[[nodiscard]] std::expected<SecretBytes, DocxError> cbc_encrypt(std::span<const uint8_t> key,
                                                                std::span<const uint8_t> iv,
                                                                std::span<const uint8_t> data);

/// A copy of `bytes` followed by zeros up to the next multiple of 16.
SecretBytes padded(std::span<const uint8_t> bytes);

/// The digest of salt and block key (or the salt alone without a block
/// key), padded with 0x36 bytes or cut to `block_size`.
SecretBytes make_iv(Hash hash, std::span<const uint8_t> salt, std::optional<std::span<const uint8_t>> block_key,
                    size_t block_size);

/// The digest of H and the block key, padded with 0x36 bytes or cut to `length`.
SecretBytes derive_key(Hash hash, std::span<const uint8_t> h, std::span<const uint8_t> block_key, size_t length);

/// The password hash of agile encryption: H = hash(salt, UTF-16LE password),
/// then H = hash(LE32 i, H) for i below min(spin count, MAX_SPIN_COUNT).
SecretBytes iterate(Hash hash, std::span<const uint8_t> salt, std::string_view password, uint32_t spin_count);

/// The hash of protection passwords: as `iterate`, with the counter after
/// the previous hash, and no cap: callers bound the count.
SecretBytes iterate_appended(Hash hash, std::span<const uint8_t> salt, std::string_view password, uint32_t spin_count);

/// The password's UTF-16LE code units (no terminator, no byte-order mark).
/// Invalid UTF-8 sequences become U+FFFD.
SecretBytes utf16le(std::string_view text);

}  // namespace brivel::docx::crypt
