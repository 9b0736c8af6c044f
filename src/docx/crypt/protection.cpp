/*
 * Makes and checks the password hash attributes of document protection. protection_hash draws a
 * salt, iterates the password and returns the values as base64 and decimal text.
 * check_protection_password picks the modern or the legacy attributes and passes their text to
 * verify, which decodes it, repeats the iteration and compares. On the legacy path the password is
 * first reduced by legacy_key_hex, and its eight digits are hashed in place of the password.
 */
#include "docx/crypt/protection.h"

#include "base/base64.h"
#include "base/try.h"
#include "docx/crypt/check_password.h"

#include <array>

namespace brivel::docx::crypt {
namespace {

// The tables of the legacy key (XOR obfuscation, method 1).
constexpr std::array<uint16_t, 15> INITIAL_CODE = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                                   0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// Fifteen rows of seven entries, one row per character position and one entry for each of a
// character's low seven bits.
constexpr std::array<uint16_t, 105> XOR_MATRIX = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};

constexpr size_t MAX_SALT = 1024;

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The returned view points into `attrs`, so it must not outlive them.
std::optional<std::string_view> value(const HashAttrs& attrs, std::string_view name) {
  for (const auto& [key, text] : attrs) {
    if (key == name) return trim(text);
  }
  return std::nullopt;
}

std::optional<uint32_t> number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so v is below 2^32 before the next multiplication and the 64-bit
    // sum can't wrap. "4294967295" passes and "4294967296" doesn't.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

std::expected<HashAttrs, DocxError> protection_hash(std::string_view password, uint32_t spin_count) {
  TRY(check_password(password));
  SecretBytes salt(16);
  TRY(random_bytes(salt));
  // iterate_appended has no cap of its own, and the count stored below must be the count that was
  // run, or verify would compute a different hash.
  const uint32_t spins = std::min(spin_count, MAX_SPIN_COUNT);
  const SecretBytes hash = iterate_appended(Hash::Sha512, salt, password, spins);
  return HashAttrs{{"w:algorithmName", "SHA-512"},
                   {"w:hashValue", base64::encode(hash)},
                   {"w:saltValue", base64::encode(salt)},
                   {"w:spinCount", std::to_string(spins)}};
}

PasswordCheck verify(Hash hash, std::optional<std::string_view> hash_text, std::optional<std::string_view> salt_text,
                     std::optional<std::string_view> spin_text, std::string_view password) {
  if (!hash_text) return PasswordCheck::Unsupported;
  const auto stored = base64::decode(*hash_text, base64::Decode::Strict);
  if (!stored) return PasswordCheck::Unsupported;
  std::vector<uint8_t> salt;
  if (salt_text) {
    auto decoded = base64::decode(*salt_text, base64::Decode::Strict);
    if (!decoded) return PasswordCheck::Unsupported;
    salt = std::move(*decoded);
  }
  uint32_t spins = 0;
  if (spin_text) {
    const auto parsed = number(*spin_text);
    // A count above the limit is refused rather than lowered, since fewer rounds would report the
    // right password as a mismatch. Without the attribute no rounds are run, just as a missing
    // salt counts as empty.
    if (!parsed || *parsed > MAX_SPIN_COUNT) return PasswordCheck::Unsupported;
    spins = *parsed;
  }
  // A wrong digest length is malformed data, so it is caught here before equal_secret would turn
  // it into a Mismatch, and before any time goes into hashing.
  if (stored->size() != hash.size() || salt.size() > MAX_SALT) return PasswordCheck::Unsupported;
  const SecretBytes computed = iterate_appended(hash, salt, password, spins);
  return equal_secret(computed, *stored) ? PasswordCheck::Match : PasswordCheck::Mismatch;
}

PasswordCheck check_protection_password(const HashAttrs& attrs, std::string_view password) {
  // The presence of w:hashValue alone selects the modern form: if its other attributes are
  // unusable the answer is Unsupported, with no fall back to w:hash.
  if (const auto hash_value = value(attrs, "w:hashValue")) {
    const auto name = value(attrs, "w:algorithmName");
    const auto hash = name ? Hash::parse(*name) : std::nullopt;
    if (!hash) return PasswordCheck::Unsupported;
    return verify(*hash, hash_value, value(attrs, "w:saltValue"), value(attrs, "w:spinCount"), password);
  }
  if (const auto legacy = value(attrs, "w:hash")) {
    if (const auto v = value(attrs, "w:cryptAlgorithmClass"); v && *v != "hash") return PasswordCheck::Unsupported;
    if (const auto v = value(attrs, "w:cryptAlgorithmType"); v && *v != "typeAny") return PasswordCheck::Unsupported;
    if (value(attrs, "w:algIdExt")) return PasswordCheck::Unsupported;
    const auto sid_text = value(attrs, "w:cryptAlgorithmSid");
    const auto sid = sid_text ? number(*sid_text) : std::nullopt;
    std::optional<Hash> hash;
    if (sid == 4u) hash = Hash::Sha1;
    if (sid == 12u) hash = Hash::Sha256;
    if (sid == 13u) hash = Hash::Sha384;
    if (sid == 14u) hash = Hash::Sha512;
    if (!hash) return PasswordCheck::Unsupported;
    std::string key = legacy_key_hex(password);
    const PasswordCheck result =
        verify(*hash, legacy, value(attrs, "w:salt"), value(attrs, "w:cryptSpinCount"), key);
    // A std::string doesn't clear its memory when destroyed, so the password-derived digits are
    // wiped by hand.
    wipe(key.data(), key.size());
    return result;
  }
  return PasswordCheck::NoHash;
}

std::string legacy_key_hex(std::string_view password) {
  const SecretBytes utf16 = utf16le(password);
  SecretBytes bytes;
  bytes.reserve(15);
  size_t k = 0;
  if (utf16.size() >= 2 && utf16[0] == 0xFF && utf16[1] == 0xFE) k = 2;
  // Taking at most 15 characters keeps n within INITIAL_CODE and the rows of XOR_MATRIX.
  for (; k + 1 < utf16.size() && bytes.size() < 15; k += 2) {
    const uint8_t low = utf16[k];
    const uint8_t high = utf16[k + 1];
    bytes.push_back(low != 0 ? low : high);
  }
  uint32_t key = 0;
  const size_t n = bytes.size();
  if (n > 0) {
    uint16_t xor_key = INITIAL_CODE[n - 1];
    for (size_t i = 0; i < n; ++i) {
      for (size_t bit = 0; bit < 7; ++bit) {
        // Rows are aligned to the end, so the last character uses row 14 whatever the length.
        if (bytes[i] & (1u << bit)) xor_key ^= XOR_MATRIX[7 * (15 - n + i) + bit];
      }
    }
    uint16_t verifier = 0;
    const auto step = [&](uint8_t byte) {
      verifier = static_cast<uint16_t>((((verifier >> 14) & 1) | ((verifier << 1) & 0x7FFF)) ^ byte);
    };
    for (size_t i = n; i-- > 0;) step(bytes[i]);
    step(static_cast<uint8_t>(n));
    verifier ^= 0xCE4B;
    // For "a" (0x61, n = 1), bits 0, 5 and 6 turn 0xE1F0 into 0x9D77, and the verifier goes 0x61,
    // 0xC3, 0xCE88. The key 0x9D77CE88 is written lowest byte first as "88CE779D"; an empty
    // password gives "00000000".
    key = (uint32_t{xor_key} << 16) | verifier;
  }
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (size_t b = 0; b < 4; ++b) {
    const auto byte = static_cast<uint8_t>(key >> (8 * b));
    out += HEX[byte >> 4];
    out += HEX[byte & 15];
  }
  return out;
}

}  // namespace brivel::docx::crypt
