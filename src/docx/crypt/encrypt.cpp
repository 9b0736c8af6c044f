/*
 * Builds an encrypted compound file from a plain package, with AES-256 and SHA-512 throughout.
 * encrypt_with_spin_count draws the salts and keys, wraps the package key under a key made from
 * the password, lays out the file with two streams reserved and encrypts the package in place. The
 * HMAC covers the encrypted bytes and so comes last, which is why the descriptor is rendered
 * twice: once to measure it and once with the final value. The small builders before it produce
 * the fixed DataSpaces streams.
 */
#include "docx/crypt/encrypt.h"

#include "base/base64.h"
#include "base/try.h"
#include "docx/cfb/cfb_writer.h"
#include "docx/crypt/check_password.h"
#include "docx/crypt/decrypt.h"
#include "docx/crypt/primitives.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace brivel::docx::crypt {
namespace {

constexpr std::string_view NS_ENCRYPTION = "http://schemas.microsoft.com/office/2006/encryption";
constexpr std::string_view NS_PASSWORD = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// Used for both keyData and encryptedKey. It has to agree with the sizes written out in
// encrypt_with_spin_count (16-byte salts, 32-byte keys, 64-byte hash), since `params` refuses a
// salt or hash size that doesn't match.
constexpr std::string_view CIPHER_ATTRS =
    R"(saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512")";
constexpr uint32_t VERSION_1_0 = 1;

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

std::array<uint8_t, 4> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

DocxError cfb_failure(const cfb::CfbError& error) {
  return DocxError::encrypted("couldn't write the compound file (" + error.text + ")");
}

}  // namespace

// The length written is that of the UTF-16 text in bytes, without the padding. Padding is counted
// on the whole of `out`, so the field must start at a multiple of four; the callers keep to this
// by writing only 32-bit numbers and other padded strings.
void lp_p4(std::vector<uint8_t>& out, std::string_view text) {
  const SecretBytes units = utf16le(text);
  put32(out, static_cast<uint32_t>(units.size()));
  out.insert(out.end(), units.begin(), units.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

std::vector<uint8_t> data_space_version() {
  std::vector<uint8_t> out;
  lp_p4(out, "Microsoft.Container.DataSpaces");
  put32(out, VERSION_1_0);
  put32(out, VERSION_1_0);
  put32(out, VERSION_1_0);
  return out;
}

std::vector<uint8_t> data_space_map() {
  std::vector<uint8_t> out;
  put32(out, 8);  // header length
  put32(out, 1);  // entries
  // Three numbers of 4 bytes, then 4 + 32 for the first name and 4 + 50 + 2 of padding for the
  // second: 12 + 36 + 56 = 104. Changing a name changes this number.
  put32(out, 104);  // the entry's length, this field included
  put32(out, 1);  // reference components
  put32(out, 0);  // a stream
  lp_p4(out, "EncryptedPackage");
  lp_p4(out, "StrongEncryptionDataSpace");
  return out;
}

std::vector<uint8_t> data_space_definition() {
  std::vector<uint8_t> out;
  put32(out, 8);  // header length
  put32(out, 1);  // transform references
  lp_p4(out, "StrongEncryptionTransform");
  return out;
}

std::vector<uint8_t> primary_transform() {
  std::vector<uint8_t> out;
  // Two numbers of 4 bytes, then the identifier's length field and its 38 characters in UTF-16: 8
  // + 4 + 76 = 88.
  put32(out, 88);  // the bytes before the transform's name
  put32(out, 1);  // transform type
  lp_p4(out, "{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}");
  lp_p4(out, "Microsoft.Container.EncryptionTransform");
  put32(out, VERSION_1_0);
  put32(out, VERSION_1_0);
  put32(out, VERSION_1_0);
  put32(out, 0);  // an empty encryption name
  put32(out, 16);  // block size
  put32(out, 0);  // cipher mode
  put32(out, 4);  // reserved
  return out;
}

// The values go in without XML escaping because they are only Base64 and digits. The text's length
// depends on the sizes of the byte values and not on their content, which the two-pass layout in
// encrypt_with_spin_count needs.
std::string descriptor(const DescriptorValues& v) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  out += "<encryption xmlns=\"" + std::string(NS_ENCRYPTION) + "\" xmlns:p=\"" + std::string(NS_PASSWORD) + "\">";
  out += "<keyData " + std::string(CIPHER_ATTRS) + " saltValue=\"" + base64::encode(v.key_data_salt) + "\"/>";
  out += "<dataIntegrity encryptedHmacKey=\"" + base64::encode(v.hmac_key) + "\" encryptedHmacValue=\"" +
         base64::encode(v.hmac_value) + "\"/>";
  out += "<keyEncryptors><keyEncryptor uri=\"" + std::string(NS_PASSWORD) + "\">";
  out += "<p:encryptedKey spinCount=\"" + std::to_string(v.spin_count) + "\" " + std::string(CIPHER_ATTRS) +
         " saltValue=\"" + base64::encode(v.key_salt) + "\" encryptedVerifierHashInput=\"" +
         base64::encode(v.verifier_input) + "\" encryptedVerifierHashValue=\"" + base64::encode(v.verifier_hash) +
         "\" encryptedKeyValue=\"" + base64::encode(v.key_value) + "\"/>";
  out += "</keyEncryptor></keyEncryptors></encryption>";
  return out;
}

[[nodiscard]] std::expected<std::vector<uint8_t>, DocxError> encrypt_with_spin_count(std::span<const uint8_t> package,
                                                                      std::string_view password,
                                                                      uint32_t spin_count) {
  TRY(check_password(password));
  // parse_info refuses a higher count, so the cap keeps the file readable. The capped number is
  // also the one written to the descriptor.
  const uint32_t spins = std::min(spin_count, MAX_SPIN_COUNT);
  const Hash hash = Hash::Sha512;

  // The five draws, in this order.
  SecretBytes key_data_salt(16), key_salt(16), package_key(32), verifier_input(16), hmac_key(64);
  for (SecretBytes* draw : {&key_data_salt, &key_salt, &package_key, &verifier_input, &hmac_key}) {
    TRY(random_bytes(*draw));
  }

  // Segments are numbered with 32 bits, so 2^32 of them fit, numbers 0 to UINT32_MAX. At 4096
  // bytes each that is 16 TiB.
  if ((package.size() + SEGMENT - 1) / SEGMENT > uint64_t{UINT32_MAX} + 1) {
    return std::unexpected(DocxError::encrypted("the document is too large to encrypt"));
  }

  // The key encryptor: the verifier and the package key under keys from the password.
  const SecretBytes h = iterate(hash, key_salt, password, spins);
  const SecretBytes iv = make_iv(hash, key_salt, std::nullopt, AES_BLOCK);
  const SecretBytes input_key = derive_key(hash, h, BLOCK_KEY_VERIFIER_INPUT, 32);
  const SecretBytes value_key = derive_key(hash, h, BLOCK_KEY_VERIFIER_VALUE, 32);
  const SecretBytes kek = derive_key(hash, h, BLOCK_KEY_KEY_VALUE, 32);
  const SecretBytes enc_input = TRY(cbc_encrypt(input_key, iv, padded(verifier_input)));
  // The hash is taken over the bare 16 bytes and padded afterwards, because `decrypt` hashes only
  // the first salt_size bytes of the verifier input.
  const SecretBytes enc_hash = TRY(cbc_encrypt(value_key, iv, padded(hash.hash({verifier_input}))));
  const SecretBytes enc_key = TRY(cbc_encrypt(kek, iv, padded(package_key)));
  const SecretBytes enc_hmac_key =
      TRY(cbc_encrypt(package_key, make_iv(hash, key_data_salt, BLOCK_KEY_HMAC_KEY, AES_BLOCK), padded(hmac_key)));

  // The descriptor's length doesn't depend on the HMAC's value, which needs
  // the encrypted package: lay the file out with both streams reserved,
  // then encrypt straight into it. A large package is then written once,
  // into one fresh buffer, instead of being encrypted apart and copied.
  const SecretBytes hmac_placeholder(padded(SecretBytes(hash.size())).size());
  // The placeholder has the length the encrypted HMAC will have, so its Base64 text takes the same
  // room. The values are matched to the members by position.
  DescriptorValues values{key_data_salt, enc_hmac_key, hmac_placeholder, spins, key_salt, enc_input,
                          enc_hash, enc_key};
  // Version 4.4 and the flags, low byte first: the eight bytes that `decrypt` skips to reach the
  // XML.
  static constexpr uint8_t INFO_HEADER[] = {0x04, 0x00, 0x04, 0x00, 0x40, 0x00, 0x00, 0x00};
  const size_t info_size = sizeof INFO_HEADER + descriptor(values).size();
  const size_t padded_size = (package.size() + AES_BLOCK - 1) / AES_BLOCK * AES_BLOCK;

  cfb::CfbWriter file;
  // The literal is split because a hex escape takes in every hex digit that follows, and "Da"
  // would be read as part of \x06.
  const std::string data_spaces = "/\x06" "DataSpaces";
  std::pair<std::string, std::vector<uint8_t>> streams[] = {
      {data_spaces + "/Version", data_space_version()},
      {data_spaces + "/DataSpaceMap", data_space_map()},
      {data_spaces + "/DataSpaceInfo/StrongEncryptionDataSpace", data_space_definition()},
      {data_spaces + "/TransformInfo/StrongEncryptionTransform/\x06" "Primary", primary_transform()},
  };
  for (auto& [path, bytes] : streams) {
    // Creates the storage named by the path up to its last slash. The DataSpaces storage comes up
    // twice, for Version and DataSpaceMap, so create_storage must accept one that exists.
    if (auto ok = file.create_storage(std::string_view(path).substr(0, path.rfind('/'))); !ok) {
      return std::unexpected(cfb_failure(ok.error()));
    }
    if (auto ok = file.create_stream(path, std::move(bytes)); !ok) return std::unexpected(cfb_failure(ok.error()));
  }
  const auto info_stream = file.reserve_stream("/EncryptionInfo", info_size);
  if (!info_stream) return std::unexpected(cfb_failure(info_stream.error()));
  const auto package_stream = file.reserve_stream("/EncryptedPackage", 8 + padded_size);
  if (!package_stream) return std::unexpected(cfb_failure(package_stream.error()));
  std::vector<size_t> offsets;
  // Both reservations must come before this call, which settles where the streams lie. The handles
  // they returned index `offsets`.
  auto bytes = file.finish(&offsets);
  if (!bytes) return std::unexpected(cfb_failure(bytes.error()));

  // The package, segment by segment, after its plain size.
  const std::span<uint8_t> encrypted(bytes->data() + offsets[*package_stream], 8 + padded_size);
  const uint64_t size = package.size();
  for (size_t k = 0; k < 8; ++k) encrypted[k] = static_cast<uint8_t>(size >> (8 * k));
  const CbcCipher cipher = TRY(CbcCipher::make(package_key, CbcCipher::Direction::Encrypt));
  // An empty package runs no round and leaves just its 8-byte size. The IV is made from the salt
  // and the segment number, as in `decrypt`.
  for (size_t at = 0, index = 0; at < package.size(); at += SEGMENT, ++index) {
    const auto counter = le32(static_cast<uint32_t>(index));
    const SecretBytes segment_iv = make_iv(hash, key_data_salt, counter, AES_BLOCK);
    const std::span<const uint8_t> segment = package.subspan(at, std::min(SEGMENT, package.size() - at));
    // Only the last segment may need its zero padding copied out.
    if (segment.size() % AES_BLOCK == 0) {
      cipher.run(segment_iv, segment, encrypted.data() + 8 + at);
    } else {
      cipher.run(segment_iv, padded(segment), encrypted.data() + 8 + at);
    }
  }

  // The integrity HMAC over the whole package stream.
  const SecretBytes hmac_value = hash.hmac(hmac_key, encrypted);
  const SecretBytes enc_hmac_value = TRY(
      cbc_encrypt(package_key, make_iv(hash, key_data_salt, BLOCK_KEY_HMAC_VALUE, AES_BLOCK), padded(hmac_value)));
  values.hmac_value = enc_hmac_value;
  const std::string text = descriptor(values);
  // A longer text would run past the reserved stream into other parts of the file. Input can't
  // cause this, only a change to the code, hence an exception and not a DocxError.
  if (sizeof INFO_HEADER + text.size() != info_size) {
    throw std::logic_error("the encryption descriptor changed its length");
  }
  uint8_t* info = bytes->data() + offsets[*info_stream];
  std::copy(std::begin(INFO_HEADER), std::end(INFO_HEADER), info);
  std::copy(text.begin(), text.end(), info + sizeof INFO_HEADER);
  // The move hands over the whole file buffer instead of copying it.
  return std::move(*bytes);
}

std::expected<std::vector<uint8_t>, DocxError> encrypt(std::span<const uint8_t> package, std::string_view password) {
  return encrypt_with_spin_count(package, password, DEFAULT_SPIN_COUNT);
}

}  // namespace brivel::docx::crypt
