/*
 * Recognizes password-encrypted packages and turns them back into plain bytes. `decrypt` takes two
 * streams out of the compound file and has parse_info turn the descriptor into Info, with `params`
 * checking the cipher attributes of both the package and the password encryptor. The password hash
 * then yields three keys: two test the password and the third unwraps the package key, which opens
 * the integrity values and the segments. Later steps cut and index buffers by sizes that earlier
 * steps checked, so the order of the checks matters.
 */
#include "docx/crypt/decrypt.h"

#include "base/ascii.h"
#include "base/base64.h"
#include "base/log.h"
#include "base/signatures.h"
#include "base/try.h"
#include "docx/xml/parse.h"

#include <limits>
#include <string>

namespace brivel::docx::crypt {
namespace {

constexpr std::string_view LOG_TARGET = "brivel_docx::crypt";

std::unexpected<DocxError> fail(std::string detail) { return std::unexpected(DocxError::encrypted(std::move(detail))); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Also drops '\v', which is_space doesn't count, so b64_attr leaves that character in the text it
// decodes.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (is_space(s.front()) || s.front() == '\v')) s.remove_prefix(1);
  while (!s.empty() && (is_space(s.back()) || s.back() == '\v')) s.remove_suffix(1);
  return s;
}

// An unsigned 32-bit decimal number with an optional leading "+", after
// trimming; nothing for anything else.
std::optional<uint32_t> number(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Catches blank text and a lone "+", which the loop would otherwise turn into 0.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value can't wrap however long the text is:
    // "4294967296" is refused at its tenth digit.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// The value as a quoted string: double quotes, backslash escapes for
// quotes, backslashes and control characters.
std::string quoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          static constexpr char HEX[] = "0123456789abcdef";
          out += "\\u{";
          if (u >= 0x10) out += HEX[u >> 4];
          out += HEX[u & 15];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// A missing attribute and a malformed one end in the same "bad" error.
[[nodiscard]] std::expected<uint32_t, DocxError> numeric_attr(const El& element, std::string_view name) {
  const auto value = element.attr(name);
  const auto parsed = value ? number(*value) : std::nullopt;
  if (!parsed) return fail("bad " + std::string(name));
  return *parsed;
}

// Compares local() alone, so the namespace doesn't count, and the first match wins. The pointer
// refers into the element tree and must not outlive it.
const El* first_child(const El& element, std::string_view local) {
  for (const El& child : element.els()) {
    if (child.local() == local) return &child;
  }
  return nullptr;
}

std::string name_of(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(path);
}

// Reads eight bytes without a length check of its own; the caller must have made sure they are
// there.
uint64_t le64(std::span<const uint8_t> b) {
  uint64_t v = 0;
  for (size_t k = 0; k < 8; ++k) v |= uint64_t{b[k]} << (8 * k);
  return v;
}

// Lowest byte first: segment 258 becomes 02 01 00 00.
std::array<uint8_t, 4> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

}  // namespace

DocxError bad() { return DocxError::encrypted("the document is damaged (its integrity check failed)"); }

bool is_encrypted(std::span<const uint8_t> bytes) {
  // The signature test comes first so that other files aren't parsed at all. A file with the
  // signature that doesn't open gives false here; damaged_compound_file is what reports it.
  if (bytes.size() < 8 || !signatures::is_compound_file(bytes)) return false;
  const auto file = cfb::CfbReader::open(bytes);
  return file && file->is_stream("/EncryptionInfo") && file->is_stream("/EncryptedPackage");
}

// The header fields are stored low byte first, so the mark FFFE is FE at offset 28 and FF at 29,
// and the version's high byte at 27 must be zero. The length test leads the condition because the
// others index into the header.
std::optional<DocxError> damaged_compound_file(std::span<const uint8_t> bytes) {
  if (!signatures::is_compound_file(bytes)) return std::nullopt;
  // Only a real compound file's header (byte-order mark FFFE, version 3 or
  // 4) counts: eight bytes of signature alone are no container of anything.
  if (bytes.size() < 512 || bytes[28] != 0xFE || bytes[29] != 0xFF || (bytes[26] != 3 && bytes[26] != 4) ||
      bytes[27] != 0)
    return std::nullopt;
  const auto file = cfb::CfbReader::open(bytes);
  if (file) return std::nullopt;
  return DocxError::encrypted("the file is damaged (" + file.error().text + ")");
}

std::expected<std::vector<uint8_t>, DocxError> stream(const cfb::CfbReader& file, std::string_view path,
                                                     uint64_t limit) {
  auto read = file.read(path, limit);
  if (!read) return fail("can't read " + name_of(path) + " (" + read.error().text + ")");
  // The limit was already handed to the reader; testing the result again means the promised
  // maximum doesn't rest on how the reader treats it.
  if (read->size() > limit) return std::unexpected(DocxError::limit(name_of(path) + " is too large"));
  return std::move(*read);
}

std::expected<std::vector<uint8_t>, DocxError> b64_attr(const El& element, std::string_view name) {
  const auto value = element.attr(name);
  if (!value) return fail(std::string(name) + " is missing");
  std::string compact;
  compact.reserve(value->size());
  // White space goes from anywhere in the value, not only its ends, before the strict decoder sees
  // it.
  for (char c : *value) {
    if (!is_space(c)) compact += c;
  }
  auto decoded = base64::decode(compact, base64::Decode::Strict);
  if (!decoded) return fail(std::string(name) + " isn't valid base64");
  return std::move(*decoded);
}

std::expected<Params, DocxError> params(const El& element) {
  // A missing name is read as an empty one, so it ends in the "isn't supported" error with "" in
  // it. The cipher name is matched without regard to case, the chaining mode exactly.
  const std::string_view cipher = element.attr("cipherAlgorithm").value_or("");
  if (!ascii::iequals(cipher, "AES")) return fail("the " + quoted(cipher) + " cipher isn't supported");
  const std::string_view chaining = element.attr("cipherChaining").value_or("");
  if (chaining != "ChainingModeCBC") return fail("the " + quoted(chaining) + " chaining mode isn't supported");
  const std::string_view hash_name = element.attr("hashAlgorithm").value_or("");
  const auto hash = Hash::parse(hash_name);
  if (!hash) return fail("the " + quoted(hash_name) + " hash algorithm isn't supported");
  const uint32_t hash_size = TRY(numeric_attr(element, "hashSize"));
  // `decrypt` cuts digests and HMAC values by the hash's own size, so a descriptor that states
  // another size contradicts itself and is refused.
  if (hash_size != hash->size()) return fail("hashSize doesn't match the hash algorithm");
  const uint32_t block_size = TRY(numeric_attr(element, "blockSize"));
  if (block_size != 16) return fail("AES needs a block size of 16, not " + std::to_string(block_size));
  const uint32_t key_bits = TRY(numeric_attr(element, "keyBits"));
  if (key_bits != 128 && key_bits != 192 && key_bits != 256) {
    return fail("unsupported AES key size " + std::to_string(key_bits));
  }
  Params out;
  out.salt = TRY(b64_attr(element, "saltValue"));
  out.salt_size = TRY(numeric_attr(element, "saltSize"));
  // salt_size is used again in `decrypt` as the length of the verifier input. Refusing an empty
  // salt here also keeps that length above zero.
  if (out.salt.empty() || out.salt.size() != out.salt_size) return fail("the salt doesn't match saltSize");
  out.block_size = block_size;
  out.key_bytes = key_bits / 8;
  out.hash = *hash;
  return out;
}

std::expected<Info, DocxError> parse_info(std::span<const uint8_t> xml_bytes) {
  const El root = TRY(xml::parse(xml_bytes));
  if (root.local() != "encryption") return fail("EncryptionInfo has no <encryption> element");
  const El* key_data = first_child(root, "keyData");
  if (!key_data) return fail("EncryptionInfo has no keyData");
  Info info;
  info.key_data = TRY(params(*key_data));
  // The element may be absent, but once it is there both attributes must decode. The pair's order,
  // key first and value second, is what `decrypt` relies on.
  if (const El* integrity = first_child(root, "dataIntegrity")) {
    std::vector<uint8_t> key = TRY(b64_attr(*integrity, "encryptedHmacKey"));
    std::vector<uint8_t> value = TRY(b64_attr(*integrity, "encryptedHmacValue"));
    info.integrity.emplace(std::move(key), std::move(value));
  }
  const El* encryptors = first_child(root, "keyEncryptors");
  if (!encryptors) return fail("EncryptionInfo has no keyEncryptors");
  // The first password key encryptor: a certificate one has no spin count.
  const El* chosen = nullptr;
  // The inner break only leaves the list of keys, so the outer loop needs its own test to keep the
  // first match. `chosen` points into `root`, which lives to the end of the function.
  for (const El& encryptor : encryptors->els()) {
    if (encryptor.local() != "keyEncryptor") continue;
    for (const El& key : encryptor.els()) {
      if (key.local() == "encryptedKey" && key.attr("spinCount")) {
        chosen = &key;
        break;
      }
    }
    if (chosen) break;
  }
  if (!chosen) return fail("this file isn't protected with a password (only certificate encryption is listed)");
  info.password.params = TRY(params(*chosen));
  // The loop above picked `chosen` for having a spinCount, so the attribute can be dereferenced;
  // only its number may still be bad.
  const auto spin = number(*chosen->attr("spinCount"));
  if (!spin) return fail("bad spinCount");
  // The file itself names how many hash rounds the password goes through, so this cap bounds the
  // time that opening it can take.
  if (*spin > MAX_SPIN_COUNT) return fail("spinCount " + std::to_string(*spin) + " is over the allowed maximum");
  info.password.spin_count = *spin;
  info.password.verifier_hash_input = TRY(b64_attr(*chosen, "encryptedVerifierHashInput"));
  info.password.verifier_hash_value = TRY(b64_attr(*chosen, "encryptedVerifierHashValue"));
  info.password.key_value = TRY(b64_attr(*chosen, "encryptedKeyValue"));
  return info;
}

std::expected<SecretBytes, DocxError> decrypt(std::span<const uint8_t> bytes, std::optional<std::string_view> password) {
  const auto file = cfb::CfbReader::open(bytes);
  if (!file) return fail("not a readable compound file (" + file.error().text + ")");
  const std::vector<uint8_t> info_stream = TRY(stream(*file, "/EncryptionInfo", MAX_INFO_BYTES));
  // A stream can't hold more than the file around it, so the file's size serves as the limit.
  const std::vector<uint8_t> package = TRY(stream(*file, "/EncryptedPackage", bytes.size()));
  if (info_stream.size() < 4) return fail("EncryptionInfo is truncated");
  // Both version numbers are stored low byte first: 04 00 04 00 reads as 4.4, the one version that
  // gets past the checks below.
  const uint16_t major = static_cast<uint16_t>(info_stream[0] | (info_stream[1] << 8));
  const uint16_t minor = static_cast<uint16_t>(info_stream[2] | (info_stream[3] << 8));
  if ((major == 2 || major == 3 || major == 4) && minor == 2) {
    return fail("this file uses Standard encryption (Office 2007), which Brivel can't open yet");
  }
  if ((major == 3 || major == 4) && minor == 3) return fail("this file uses extensible encryption, which Brivel can't open");
  if (major != 4 || minor != 4) {
    return fail("unknown encryption version " + std::to_string(major) + "." + std::to_string(minor));
  }
  // The XML starts after 4 bytes of version and 4 of flags. A stream of 4 to 8 bytes gives an
  // empty descriptor, because subspan(8) on a shorter one would be out of range.
  const std::span<const uint8_t> descriptor =
      info_stream.size() > 8 ? std::span<const uint8_t>(info_stream).subspan(8) : std::span<const uint8_t>();
  const Info info = TRY(parse_info(descriptor));
  if (!password) return std::unexpected(DocxError::password_required());

  // The password against the verifier.
  const PasswordEncryptor& pe = info.password;
  const Hash key_hash = pe.params.hash;
  // The repeated hashing is the slow part, so it runs once and its result feeds all three derived
  // keys, which differ only by their block key.
  const SecretBytes h = iterate(key_hash, pe.params.salt, *password, pe.spin_count);
  const SecretBytes input_key = derive_key(key_hash, h, BLOCK_KEY_VERIFIER_INPUT, pe.params.key_bytes);
  const SecretBytes value_key = derive_key(key_hash, h, BLOCK_KEY_VERIFIER_VALUE, pe.params.key_bytes);
  // No block key goes in here: the same IV serves the verifier input, the verifier hash and the
  // wrapped key.
  const SecretBytes iv = make_iv(key_hash, pe.params.salt, std::nullopt, pe.params.block_size);
  const SecretBytes input = TRY(cbc_decrypt(input_key, iv, pe.verifier_hash_input));
  if (input.size() < pe.params.salt_size) return fail("the password verifier is too short");
  const SecretBytes value = TRY(cbc_decrypt(value_key, iv, pe.verifier_hash_value));
  if (value.size() < key_hash.size()) return fail("the password verifier hash is too short");
  // CBC output comes in whole blocks, so anything past salt_size is padding and must stay out of
  // the hash. The stored hash is cut the same way below: a 20-byte digest would arrive as 32
  // bytes.
  const SecretBytes expected = key_hash.hash({std::span(input).first(pe.params.salt_size)});
  if (!equal_secret(expected, std::span(value).first(key_hash.size()))) {
    return std::unexpected(DocxError::wrong_password());
  }

  // The package key.
  const SecretBytes kek = derive_key(key_hash, h, BLOCK_KEY_KEY_VALUE, pe.params.key_bytes);
  SecretBytes key = TRY(cbc_decrypt(kek, iv, pe.key_value));
  // The length comes from keyData, not from the password encryptor, whose key size may differ. A
  // 24-byte key arrives padded to 32 bytes and loses the last 8 in the resize.
  if (key.size() < info.key_data.key_bytes) return fail("the encrypted key is too short");
  key.resize(info.key_data.key_bytes);

  // The integrity of the whole package stream.
  const Params& kd = info.key_data;
  if (info.integrity) {
    // From here on the hash, salt and block size are those of keyData. The two block keys give the
    // HMAC key and the HMAC value an IV each.
    const SecretBytes key_iv = make_iv(kd.hash, kd.salt, BLOCK_KEY_HMAC_KEY, kd.block_size);
    const SecretBytes value_iv = make_iv(kd.hash, kd.salt, BLOCK_KEY_HMAC_VALUE, kd.block_size);
    SecretBytes hmac_key = TRY(cbc_decrypt(key, key_iv, info.integrity->first));
    const SecretBytes hmac_value = TRY(cbc_decrypt(key, value_iv, info.integrity->second));
    if (hmac_value.size() < kd.hash.size()) return fail("the integrity check value is too short");
    // Padding left on the key could change the HMAC. The min keeps resize from lengthening a key
    // that is already shorter than the digest.
    hmac_key.resize(std::min(kd.hash.size(), hmac_key.size()));
    // Covers the stream as stored, with its size field and still encrypted, so a damaged package
    // is refused before any of it is decrypted.
    const SecretBytes computed = kd.hash.hmac(hmac_key, package);
    if (!equal_secret(computed, std::span(hmac_value).first(kd.hash.size()))) return std::unexpected(bad());
  } else {
    log::warn(LOG_TARGET, "docx: the encrypted package has no integrity data; it was decrypted unchecked");
  }

  // The package, segment by segment.
  if (package.size() <= 7) return fail("the encrypted package is truncated");
  const uint64_t size = le64(package);
  const uint64_t available = package.size() - 8;
  // The size is a number from the file, so the room for adding 15 is tested before the addition.
  // The encrypted data must reach the next whole block: a size of 20 needs 32 bytes after the size
  // field.
  if (size > available || size > UINT64_MAX - 15 || (size + 15) / 16 * 16 > available) {
    return fail("the encrypted package is truncated");
  }
  SecretBytes plain;
  if (size == 0) return plain;
  const size_t rounded = static_cast<size_t>((size + 15) / 16 * 16);
  plain.resize(rounded);
  const std::span<const uint8_t> body = std::span<const uint8_t>(package).subspan(8, rounded);
  const CbcCipher cipher = TRY(CbcCipher::make(key, CbcCipher::Direction::Decrypt));
  // A size of 5000 is rounded to 5008 and takes two rounds, of 4096 and 912 bytes. Both lengths
  // are whole AES blocks, as CBC requires.
  for (size_t at = 0, index = 0; at < rounded; at += SEGMENT, ++index) {
    // The segment number enters the IV as 32 bits; a larger one would wrap and repeat an earlier
    // IV.
    if (index > UINT32_MAX) return fail("the encrypted package is too large");
    const auto counter = le32(static_cast<uint32_t>(index));
    const SecretBytes segment_iv = make_iv(kd.hash, kd.salt, counter, kd.block_size);
    if (segment_iv.size() != AES_BLOCK) return fail("bad initialization vector");
    // Writes straight into `plain`, which is why it was sized to whole blocks and not to the plain
    // size.
    cipher.run(segment_iv, body.subspan(at, std::min(SEGMENT, rounded - at)), plain.data() + at);
  }
  // Cuts off the padding of the last block: 8 bytes when the size is 5000.
  plain.resize(static_cast<size_t>(size));
  return plain;
}

}  // namespace brivel::docx::crypt
