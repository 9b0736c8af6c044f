// The building blocks of encryption: hash names, AES-CBC checks, padding,
// IV and key derivation, and the two password iterations against values an
// independent script computed (data/crypt/reference.py).
#include "docx/crypt/primitives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx::crypt {
namespace primitives_tests {

// The expected digests in the iteration tables and the literal 0001..09 prefix of the short-IV
// check were taken over exactly these bytes, 00 to 0F, so changing the salt invalidates them.
// Being all different, the bytes also make a reordered or shifted salt show up.
std::vector<uint8_t> salt16() {
  std::vector<uint8_t> out;
  for (uint8_t k = 0; k < 16; ++k) out.push_back(k);
  return out;
}

// High nibble first and lower-case, so 0x3C gives "3c"; literals compared with the result must be
// lower-case too.
std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

std::vector<uint8_t> from_hex(std::string_view text) {
  std::vector<uint8_t> out;
  // Comparing k + 1 with the size, instead of subtracting from it, keeps empty text from wrapping
  // around. An odd last digit is dropped, and std::stoi throws if a pair doesn't start with a hex
  // digit.
  for (size_t k = 0; k + 1 < text.size(); k += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(k, 2)), nullptr, 16)));
  return out;
}

// The parse result is dereferenced unchecked, so pass only names that Hash::parse accepts.
Hash hash_named(std::string_view name) { return *Hash::parse(name); }

}  // namespace primitives_tests

using namespace primitives_tests;

// Rows with nullopt must be refused. Hyphens vanish wherever they stand, but spaces don't: "SHA512
// " fails here, so the trimming that lets check_protection_password accept "SHA-512 " has to
// happen outside Hash::parse.
TEST(CryptPrimitives, HashNamesAreUpperCasedAndHyphensDropped) {
  const struct {
    std::string_view name;
    std::optional<Hash> hash;
  } cases[] = {
      {"SHA512", Hash::Sha512}, {"sha-512", Hash::Sha512}, {"S-H-A-5-1-2-", Hash::Sha512}, {"Sha1", Hash::Sha1},
      {"SHA-256", Hash::Sha256}, {"sha384", Hash::Sha384}, {"MD5", std::nullopt},    {"SHA 512", std::nullopt},
      {"", std::nullopt},        {"SHA512 ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hash::parse(c.name).has_value(), c.hash.has_value()) << c.name;
    // A wrong presence has already been reported above; this guard keeps a missing value from
    // being dereferenced, so the remaining rows still run.
    if (c.hash && Hash::parse(c.name)) {
      EXPECT_EQ(*Hash::parse(c.name), *c.hash) << c.name;
    }
  }
  // Sizes are in bytes: 160 / 8 = 20 and 384 / 8 = 48.
  EXPECT_EQ(Hash(Hash::Sha1).size(), 20u);
  EXPECT_EQ(Hash(Hash::Sha384).size(), 48u);
}

// Rows with several bad inputs pin which check wins. When key, blocks and IV are all wrong,
// decryption reports the key.
TEST(CryptPrimitives, CbcChecksComeInOrderWithTheirMessages) {
  // Each name gives the length in bytes. The 20-byte key is the 160 bits in the message, and 33
  // bytes are one more than two whole blocks. The fill values don't matter, because the rows all
  // expect an error.
  const std::vector<uint8_t> key16(16, 1), key20(20, 1), iv16(16, 2), iv24(24, 2), data32(32, 3), data33(33, 3);
  const struct {
    bool encrypt;
    const std::vector<uint8_t>* key;
    const std::vector<uint8_t>* iv;
    const std::vector<uint8_t>* data;
    std::string message;
  } cases[] = {
      {false, &key16, &iv24, &data32, "encrypted document: bad initialization vector"},
      {false, &key16, &iv16, &data33, "encrypted document: encrypted data isn't a whole number of blocks"},
      {false, &key20, &iv24, &data33, "encrypted document: unsupported AES key length 160 bits"},
      // Decrypting checks the blocks before the IV, encrypting the IV first.
      {false, &key16, &iv24, &data33, "encrypted document: encrypted data isn't a whole number of blocks"},
      {true, &key16, &iv24, &data33, "encrypted document: bad initialization vector"},
      {true, &key16, &iv16, &data33, "encrypted document: encrypted data isn't a whole number of blocks"},
      {true, &key20, &iv16, &data32, "encrypted document: unsupported AES key length 160 bits"},
  };
  for (const auto& c : cases) {
    const auto r = c.encrypt ? cbc_encrypt(*c.key, *c.iv, *c.data) : cbc_decrypt(*c.key, *c.iv, *c.data);
    // Fatal on purpose: error() below may only be read from a result that failed.
    ASSERT_FALSE(r) << c.message;
    // to_string() puts "encrypted document: " before the text, while detail(), used for the 64-bit
    // key below, gives the text alone.
    EXPECT_EQ(r.error().to_string(), c.message);
  }
  // 24 bytes are 192 bits, a valid AES length; 8 bytes are 64 bits and refused.
  EXPECT_EQ(Aes::make(std::vector<uint8_t>(24, 0)).has_value(), true);
  EXPECT_EQ(Aes::make(std::vector<uint8_t>(8, 0)).error().detail(), "unsupported AES key length 64 bits");
}

TEST(CryptPrimitives, CbcMatchesTheStandardVectorAndRoundTrips) {
  // FIPS SP 800-38A, F.2.5 (CBC-AES256.Encrypt), first two blocks.
  const auto key = from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  std::vector<uint8_t> iv;
  for (uint8_t k = 0; k < 16; ++k) iv.push_back(k);
  const auto plain = from_hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  const auto cipher = cbc_encrypt(key, iv, plain);
  ASSERT_TRUE(cipher);
  // Two blocks in and two blocks out (64 hex digits are 32 bytes): cbc_encrypt adds no padding
  // block, so callers must bring whole blocks.
  EXPECT_EQ(hex(*cipher), "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
  const auto back = cbc_decrypt(key, iv, *cipher);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::vector<uint8_t>(back->begin(), back->end()), plain);
  // The single-block schedule agrees with the first block.
  const Aes aes = *Aes::make(key);
  std::array<uint8_t, 16> in{}, out{};
  // CBC XORs the first plain block with the IV before the cipher runs. Doing that by hand lets
  // encrypt_block give the first CBC block: 6b ^ 00 = 6b, c1 ^ 01 = c0, and so on.
  for (size_t k = 0; k < 16; ++k) in[k] = static_cast<uint8_t>(plain[k] ^ iv[k]);
  aes.encrypt_block(in, out);
  EXPECT_EQ(hex(out), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
  // A block decrypted alone yields the XORed input, not the plain text, so the expected byte keeps
  // its iv[0] term.
  aes.decrypt_block(out, in);
  EXPECT_EQ(in[0], plain[0] ^ iv[0]);
}

TEST(CryptPrimitives, PaddingIvAndKeyDerivation) {
  // Empty and whole-block input gains nothing, unlike PKCS#7, which would add a block. The padding
  // therefore can't tell a reader the original length, which has to be kept elsewhere.
  EXPECT_EQ(padded(std::vector<uint8_t>{}).size(), 0u);
  EXPECT_EQ(padded(std::vector<uint8_t>(16, 9)).size(), 16u);
  // 17 bytes round up to 32: the data ends at index 16 and indexes 17 to 31 are zero.
  const SecretBytes p = padded(std::vector<uint8_t>(17, 9));
  ASSERT_EQ(p.size(), 32u);
  EXPECT_EQ(p[16], 9);
  for (size_t k = 17; k < 32; ++k) EXPECT_EQ(p[k], 0) << k;

  const auto salt = salt16();
  // Without a block key the salt itself is the IV, and no hashing shows in the result.
  const SecretBytes plain_iv = make_iv(Hash::Sha512, salt, std::nullopt, 16);
  EXPECT_EQ(std::vector<uint8_t>(plain_iv.begin(), plain_iv.end()), salt);
  // A 10-byte salt is 6 short of 16, and the gap is filled with 0x36, not with zeros as in
  // padded().
  const SecretBytes short_iv = make_iv(Hash::Sha512, std::span(salt).first(10), std::nullopt, 16);
  EXPECT_EQ(hex(short_iv), "00010203040506070809363636363636");
  const SecretBytes digest = Hash(Hash::Sha512).hash({salt, BLOCK_KEY_HMAC_KEY});
  // With a block key the IV is the digest of salt and block key, cut from 64 bytes to the first
  // 16.
  const SecretBytes block_iv = make_iv(Hash::Sha512, salt, BLOCK_KEY_HMAC_KEY, 16);
  EXPECT_EQ(hex(block_iv), hex(std::span(digest).first(16)));

  const SecretBytes sha1 = Hash(Hash::Sha1).hash({salt, BLOCK_KEY_KEY_VALUE});
  // SHA-1 gives 20 bytes but 32 are wanted, so 12 bytes of 0x36 follow the digest. The salt merely
  // serves as input bytes here.
  const SecretBytes long_key = derive_key(Hash::Sha1, salt, BLOCK_KEY_KEY_VALUE, 32);
  EXPECT_EQ(hex(long_key), hex(sha1) + "363636363636363636363636");
  const SecretBytes digest512 = Hash(Hash::Sha512).hash({salt, BLOCK_KEY_KEY_VALUE});
  // The opposite case: a 64-byte digest is cut to its first 16 bytes.
  EXPECT_EQ(hex(derive_key(Hash::Sha512, salt, BLOCK_KEY_KEY_VALUE, 16)),
            hex(std::span(digest512).first(16)));
}

// Both tables start with the same row: at zero spins iterate and iterate_appended agree, as they
// share the first hash. After one spin they differ (adc5... against 3590...), so the two functions
// can't be swapped for each other.
TEST(CryptPrimitives, IterationsEqualTheIndependentScript) {
  const struct {
    std::string_view hash;
    uint32_t spins;
    std::string_view password;
    std::string_view expected;
  } iterate_cases[] = {
      {"sha512", 0, "password", "32fd9f02e1c810ff28736f6fa988c40d01ff56cda556646902389e1e7b6fc02c49e2b56b1b4d0acd77b486c51d61ee5736a797c90d46eb3d55963c1ec11be051"},
      {"sha512", 1, "password", "adc5bbc02b889ebf8dd6ca607b80f89f06c65cd04bddfeee64b0d211fafe915b31b2544c9dfb8c8c8e18c2336b9b03f6bfe9923b275b9905402f1088f050fff6"},
      {"sha512", 100000, "password", "1ad01f65ce91a8ebca14baa56ed77eace1e9009f8bf79ada35ac92116f8759a133e052176acf7d114e8b510c37d1dfa412ac07c84e2a0056a10e16bc622c9daa"},
      {"sha1", 10, "Ünïcödé 🙂", "e700a9117c298349799bb553cff19a7e4c7fd9e0"},
      {"sha256", 2, "", "36eac51b0f2f2e8a7aa052367b4eb60e9fe9d1826f72f6d28f515d92f4ba5b2c"},
  };
  const struct {
    std::string_view hash;
    uint32_t spins;
    std::string_view password;
    std::string_view expected;
  } appended_cases[] = {
      {"sha512", 0, "password", "32fd9f02e1c810ff28736f6fa988c40d01ff56cda556646902389e1e7b6fc02c49e2b56b1b4d0acd77b486c51d61ee5736a797c90d46eb3d55963c1ec11be051"},
      {"sha512", 1, "password", "3590d08b0ba48b2c58b9968bdf37547d02351ca0974763f39ceffe4a4ef5a188e3addcbdd272de5045bff99690138569d2e1e6bae1f64c207229e94c4dadc871"},
      {"sha512", 100000, "Passw0rd", "6b8774fe052a810fa0c02b0127b8b69ae3bdbeeb6627acc5063a1a61a2058d827fcb2e935be5e2131dd1a032a4150d1181b1734f6b6f8bbb41452719cf76d905"},
      {"sha384", 3, "Ünïcödé 🙂", "3080a0d9b9459d1c40d6a5d2149aa6008a27ca99f368bb469ad8559c5b65c146fb6e1a202b0208e6c61d530bd28325ff"},
      {"sha1", 0, "", "56178b86a57fac22899a9964185c2cc96e7da589"},
  };
  const auto salt = salt16();
  for (const auto& c : iterate_cases) {
    EXPECT_EQ(hex(iterate(hash_named(c.hash), salt, c.password, c.spins)), c.expected) << c.hash << " " << c.spins;
  }
  for (const auto& c : appended_cases) {
    EXPECT_EQ(hex(iterate_appended(hash_named(c.hash), salt, c.password, c.spins)), c.expected)
        << c.hash << " " << c.spins;
  }
}

TEST(CryptPrimitives, IterateCapsTheSpinCount) {
  // Above the cap the agile hash stops at the cap: 20,000,000 spins give the
  // 10,000,000-spin value, each computed in full here (a few seconds).
  const auto salt = salt16();
  // Doubling the cap still fits uint32_t (20,000,000 is far below 4,294,967,295), so the second
  // call really asks for more spins and doesn't wrap to a small count.
  const SecretBytes capped = iterate(Hash::Sha1, salt, "x", MAX_SPIN_COUNT);
  EXPECT_EQ(hex(iterate(Hash::Sha1, salt, "x", 2 * MAX_SPIN_COUNT)), hex(capped));
}

}  // namespace brivel::docx::crypt
