// Document-protection hashes: made, checked in the modern and the legacy
// form, and the legacy key against the independent script's values.
#include "base/base64.h"
#include "docx/crypt/check_password.h"
#include "docx/crypt/protection.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx::crypt {
namespace protection_tests {

// The stored hashes in the attribute test were made with these 16 bytes, so changing them turns
// its Match rows into mismatches.
std::string salt16_base64() {
  std::vector<uint8_t> salt;
  for (uint8_t k = 0; k < 16; ++k) salt.push_back(k);
  return base64::encode(salt);
}

}  // namespace protection_tests

using namespace protection_tests;

TEST(CryptProtection, LegacyKeysEqualTheIndependentScript) {
  // The byte-order mark is a string literal of its own because a hex escape takes in as many hex
  // digits as follow, and "abc" would be read as part of it.
  const struct {
    std::string_view password;
    std::string_view key;
  } cases[] = {
      {"", "00000000"},
      {"a", "88CE779D"},
      {"password", "AF837A14"},
      {"Ünïcödé", "44BC6B78"},
      {"123456789012345", "B19E6582"},
      {"1234567890123456", "B19E6582"},  // only the first 15 units count
      {"\xEF\xBB\xBF" "abc", "1ACC4A51"},  // a leading byte-order mark is dropped
      {"🙂", "3BCF4006"},
  };
  for (const auto& c : cases) EXPECT_EQ(legacy_key_hex(c.password), c.key) << c.password;
  // The same key as the row with the byte-order mark, which shows that the mark doesn't enter the
  // key.
  EXPECT_EQ(legacy_key_hex("abc"), "1ACC4A51");
}

// protection_hash returns name and value pairs in a fixed order, and this test reads them by
// position. The list goes to check_protection_password unchanged, so making and checking must
// agree on names, encoding and spin count.
TEST(CryptProtection, MadeHashesCheckAndCapTheirSpinCount) {
  const auto made = protection_hash("Secret-1", 100'000);
  ASSERT_TRUE(made);
  // Fatal, since the lines below index up to 3.
  ASSERT_EQ(made->size(), 4u);
  EXPECT_EQ((*made)[0], (std::pair<std::string, std::string>{"w:algorithmName", "SHA-512"}));
  EXPECT_EQ((*made)[1].first, "w:hashValue");
  // 64 bytes is a full SHA-512 digest, matching the algorithm name written beside it.
  EXPECT_EQ(base64::decode((*made)[1].second, base64::Decode::Strict)->size(), 64u);
  EXPECT_EQ((*made)[2].first, "w:saltValue");
  EXPECT_EQ(base64::decode((*made)[2].second, base64::Decode::Strict)->size(), 16u);
  EXPECT_EQ((*made)[3], (std::pair<std::string, std::string>{"w:spinCount", "100000"}));
  EXPECT_EQ(check_protection_password(*made, "Secret-1"), PasswordCheck::Match);
  EXPECT_EQ(check_protection_password(*made, "Secret-2"), PasswordCheck::Mismatch);
  EXPECT_EQ(check_protection_password(*made, ""), PasswordCheck::Mismatch);
  // The salt is new on each call, so the same password gives another hash. Stored hashes can't be
  // compared with each other; a password has to go through the check.
  const auto again = protection_hash("Secret-1", 100'000);
  EXPECT_NE((*made)[1].second, (*again)[1].second);
  EXPECT_NE((*made)[2].second, (*again)[2].second);
  // The lowered count is also the one written out. Writing 20000000 would make the hash
  // uncheckable, as the checker answers Unsupported to a count of 10000001.
  const auto capped = protection_hash("x", 20'000'000);
  ASSERT_TRUE(capped);
  EXPECT_EQ((*capped)[3].second, "10000000");
  EXPECT_EQ(protection_hash("", 1).error().to_string(), "encrypted document: the password is empty");
  EXPECT_EQ(protection_hash(std::string(256, 'a'), 1).error().detail(), "passwords are at most 255 characters");
}

// Unsupported means the attributes can't be evaluated, Mismatch that a hash was computed and
// differs, and NoHash that neither hash attribute is there, even if salts are.
TEST(CryptProtection, StoredAttributesAreCheckedByTheirForm) {
  // SHA-512, salt 00..0F, 100,000 spins, "Passw0rd" (the independent script).
  const std::string modern_hash =
      "a4d0r92E54JbXpuPpHqVphq0ySbXi67Yx4WFYy53NlNIqCbAFK4vQQ+Ckly9XfuvDY6MvfuW0BHIz3ura52L4w==";
  const std::string salt = salt16_base64();
  using Attrs = HashAttrs;
  const Attrs modern = {{"w:algorithmName", "SHA-512"}, {"w:hashValue", modern_hash}, {"w:saltValue", salt},
                        {"w:spinCount", "100000"}};
  // The legacy form has its own attribute names and was made from "secret", not "Passw0rd". That
  // lets the row holding both forms show which one is used. Its w:hash decodes to 20 bytes, the
  // size of a SHA-1 digest.
  const Attrs legacy = {{"w:cryptProviderType", "rsaAES"}, {"w:cryptAlgorithmClass", "hash"},
                        {"w:cryptAlgorithmType", "typeAny"}, {"w:cryptAlgorithmSid", "4"},
                        {"w:cryptSpinCount", "100000"}, {"w:hash", "KvaARVAa1sksfvE2WNn1czN/FMo="},
                        {"w:salt", salt}};
  // Takes the list by value, so modern and legacy stay intact for the other rows. It only replaces
  // values of names already present; rows that need an extra attribute append it themselves.
  const auto with = [](Attrs attrs, std::string_view name, std::string_view value) {
    for (auto& [key, text] : attrs) {
      if (key == name) text = std::string(value);
    }
    return attrs;
  };
  // Also works on a copy, so calls can be nested to remove two names.
  const auto without = [](Attrs attrs, std::string_view name) {
    std::erase_if(attrs, [&](const auto& pair) { return pair.first == name; });
    return attrs;
  };
  // A missing salt and an undecodable one end differently: the first counts as empty and yields a
  // Mismatch, the second is Unsupported. "AAAA" is valid base64 but decodes to 3 bytes where
  // SHA-512 needs 64. A repeated name keeps its first value, so the appended spin count of 1 is
  // ignored and the 100,000 still applies.
  const struct {
    std::string name;
    Attrs attrs;
    std::string_view password;
    PasswordCheck expected;
  } cases[] = {
      {"modern", modern, "Passw0rd", PasswordCheck::Match},
      {"modern wrong", modern, "passw0rd", PasswordCheck::Mismatch},
      {"modern trimmed name", with(modern, "w:algorithmName", "SHA-512 "), "Passw0rd", PasswordCheck::Match},
      {"modern MD5", with(modern, "w:algorithmName", "MD5"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern no name", without(modern, "w:algorithmName"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern spins over", with(modern, "w:spinCount", "10000001"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern spins bad", with(modern, "w:spinCount", "1e5"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern short hash", with(modern, "w:hashValue", "AAAA"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern hash not base64", with(modern, "w:hashValue", "!!!!"), "Passw0rd", PasswordCheck::Unsupported},
      {"modern salt not base64", with(modern, "w:saltValue", "AA A="), "Passw0rd", PasswordCheck::Unsupported},
      {"modern no salt", without(modern, "w:saltValue"), "Passw0rd", PasswordCheck::Mismatch},
      {"legacy", legacy, "secret", PasswordCheck::Match},
      {"legacy wrong", legacy, "Secret", PasswordCheck::Mismatch},
      {"legacy MD5", with(legacy, "w:cryptAlgorithmSid", "3"), "secret", PasswordCheck::Unsupported},
      {"legacy sid plus", with(legacy, "w:cryptAlgorithmSid", "+4"), "secret", PasswordCheck::Match},
      {"legacy no sid", without(legacy, "w:cryptAlgorithmSid"), "secret", PasswordCheck::Unsupported},
      {"legacy class", with(legacy, "w:cryptAlgorithmClass", "cipher"), "secret", PasswordCheck::Unsupported},
      {"legacy type", with(legacy, "w:cryptAlgorithmType", "typeX"), "secret", PasswordCheck::Unsupported},
      {"legacy without class and type", without(without(legacy, "w:cryptAlgorithmClass"), "w:cryptAlgorithmType"),
       "secret", PasswordCheck::Match},
      {"legacy ext", [&] { Attrs a = legacy; a.emplace_back("w:algIdExt", "0"); return a; }(), "secret",
       PasswordCheck::Unsupported},
      {"both forms: modern only", [&] { Attrs a = modern; a.insert(a.end(), legacy.begin(), legacy.end()); return a; }(),
       "Passw0rd", PasswordCheck::Match},
      {"salt only", {{"w:salt", salt}, {"w:saltValue", salt}}, "x", PasswordCheck::NoHash},
      {"nothing", {}, "", PasswordCheck::NoHash},
      {"first of a name counts", [&] { Attrs a = modern; a.emplace_back("w:spinCount", "1"); return a; }(),
       "Passw0rd", PasswordCheck::Match},
  };
  for (const auto& c : cases) EXPECT_EQ(check_protection_password(c.attrs, c.password), c.expected) << c.name;
  // An empty password is checked, not refused: its legacy key is eight zeros.
  EXPECT_EQ(legacy_key_hex(""), "00000000");
  // Neither salt nor spin count is given, and the hash is made with an empty salt and zero spins;
  // the Match below shows that these are the values the checker assumes for missing attributes.
  const Attrs empty_modern = {{"w:algorithmName", "SHA-1"},
                              {"w:hashValue", base64::encode(iterate_appended(Hash::Sha1, {}, "", 0))}};
  // Checking is more lenient than making: protection_hash refuses an empty password, yet a stored
  // hash of one can still be matched.
  EXPECT_EQ(check_protection_password(empty_modern, ""), PasswordCheck::Match);
}

TEST(CryptProtection, PasswordLengthIsCountedInCharacters) {
  EXPECT_TRUE(check_password(std::string(255, 'a')));
  EXPECT_FALSE(check_password(std::string(256, 'a')));
  // "é" takes two bytes in UTF-8, so 255 of them are 510 bytes and still pass. A limit on bytes
  // would refuse them; one more character makes 256 and fails.
  std::string wide;
  for (size_t k = 0; k < 255; ++k) wide += "é";
  EXPECT_TRUE(check_password(wide));
  EXPECT_FALSE(check_password(wide + "é"));
  EXPECT_TRUE(check_password("🙂"));
}

}  // namespace brivel::docx::crypt
