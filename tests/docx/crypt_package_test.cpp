// Encrypted packages: what we write for fixed draws, what we read back, and
// every refusal of the reader with its exact message.
#include "doc/document/document.h"
#include "docx/cfb/cfb_reader.h"
#include "docx/cfb/cfb_writer.h"
#include "docx/crypt/decrypt.h"
#include "docx/crypt/encrypt.h"
#include "docx/docx.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace brivel::docx::crypt {
namespace package_tests {

// Draws that count up from 0 across calls, so that a test knows every byte.
std::atomic<uint8_t> g_next{0};
// The counter is a single byte shared by all draws, so it wraps from 255 to 0 and a long draw
// repeats every 256 bytes. Which bytes a salt or key gets therefore depends on the order and
// length of the draws made before it.
std::expected<void, DocxError> counting_source(std::span<uint8_t> out) {
  for (uint8_t& b : out) b = g_next++;
  return {};
}

// Installs the counting source for the life of the object and puts the former one back at the end
// of the scope. Because the destructor does this, a failed ASSERT that returns early can't leave
// later tests with predictable draws.
struct FixedDraws {
  RandomSource previous;
  // Resetting the counter makes the draws start at 0 whatever an earlier test has consumed;
  // without it the expected bytes would depend on the order in which the tests run.
  FixedDraws() : previous(set_random_source(&counting_source)) { g_next = 0; }
  ~FixedDraws() { set_random_source(previous); }
};

// Gives two lower-case digits per byte, high half first, so 0x4c becomes "4c". The expected
// strings in the tests must be written in the same lower case.
std::string hex_of(std::span<const uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

// Byte k is (31k + 7) mod 256, which starts 7, 38, 69. As 31 is odd, every run of 256 bytes holds
// each value once. The length matters too: 5000 is one segment of 4096 bytes and 904 more, so both
// a full and a partial segment get encrypted.
std::vector<uint8_t> fixed_package() {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < 5000; ++k) out.push_back(static_cast<uint8_t>((k * 31 + 7) & 0xFF));
  return out;
}

// Copies into an ordinary vector, so that a result can be compared with the package it came from.
std::vector<uint8_t> plain(const SecretBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// A file that doesn't open or a stream that can't be read is recorded as a failure and gives an
// empty vector, so the calling test runs on. Callers that slice the result have to check its
// length first.
std::vector<uint8_t> stream_of(std::span<const uint8_t> file, std::string_view path) {
  const auto reader = cfb::CfbReader::open(file);
  EXPECT_TRUE(reader) << (reader ? "" : reader.error().text);
  if (!reader) return {};
  auto bytes = reader->read(path, UINT64_MAX - 1);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// A compound file with the two streams, as a hand-made test file needs.
std::vector<uint8_t> container(std::span<const uint8_t> info, std::span<const uint8_t> package) {
  // The data space streams are left out on purpose. Files built here still decrypt, as the
  // exact-size case in StreamSizesAreChecked shows, so the reader depends on these two streams
  // alone.
  cfb::CfbWriter writer;
  EXPECT_TRUE(writer.create_stream("/EncryptionInfo", info));
  EXPECT_TRUE(writer.create_stream("/EncryptedPackage", package));
  return *writer.finish();
}

// Puts an eight-byte header before the XML: major version in bytes 0 and 1, minor in 2 and 3, both
// low byte first, then 0x40 and three zeros. The default 4.4 gives 0400040040000000, the very
// header that the writer is checked for. Other versions let a test reach the reader's version
// check with the same XML.
std::vector<uint8_t> info_with(std::string_view xml, uint16_t major = 4, uint16_t minor = 4) {
  std::vector<uint8_t> out(8 + xml.size(), 0);
  out[0] = static_cast<uint8_t>(major);
  out[1] = static_cast<uint8_t>(major >> 8);
  out[2] = static_cast<uint8_t>(minor);
  out[3] = static_cast<uint8_t>(minor >> 8);
  out[4] = 0x40;
  std::copy(xml.begin(), xml.end(), out.begin() + 8);
  return out;
}

// The fixed descriptor with `from` replaced by `to` (first occurrence, or
// every one).
std::string edited(std::string text, std::string_view from, std::string_view to, bool all = false) {
  // After a replacement the search goes on behind the inserted text, so a `to` that contains
  // `from` isn't replaced again. Without `all` the position becomes npos and the loop ends after
  // one pass. When `from` doesn't occur, the text comes back unchanged and no error is raised.
  for (size_t at = text.find(from); at != std::string::npos; at = all ? text.find(from, at + to.size()) : std::string::npos) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Serves two purposes: the writer's output is compared with it letter for letter, and the reader's
// fault cases are made by editing it. A change to the data file affects both groups of tests.
std::string fixed_descriptor() { return test::text_of(test::read_file(test::data_path("crypt/fixed_descriptor.xml"))); }

}  // namespace package_tests

using namespace package_tests;

TEST(CryptWrite, DataSpaceStreamsHaveTheirFixedBytes) {
  // None of these functions takes an argument, so their bytes depend on no password, key or draw
  // and can be held against literals.
  EXPECT_EQ(hex_of(data_space_version()),
            "3c0000004d006900630072006f0073006f00660074002e0043006f006e007400610069006e00650072002e004400610074006100"
            "5300700061006300650073000100000001000000"
            "01000000");
  EXPECT_EQ(hex_of(data_space_map()),
            "08000000010000006800000001000000000000002000000045006e0063007200790070007400650064005000610063006b0061"
            "0067006500320000005300740072006f006e00670045006e006300720079007000740069006f006e0044006100740061005300"
            "70006100630065000000");
  EXPECT_EQ(hex_of(data_space_definition()),
            "0800000001000000320000005300740072006f006e00670045006e006300720079007000740069006f006e005400720061006e"
            "00730066006f0072006d000000");
  const std::vector<uint8_t> transform = primary_transform();
  EXPECT_EQ(hex_of(transform),
            "58000000010000004c0000007b00460046003900410033004600300033002d0035003600450046002d00340036003100330"
            "02d0042004400440035002d003500410034003100430031004400300037003200340036007d004e0000004d006900630072"
            "006f0073006f00660074002e0043006f006e007400610069006e00650072002e0045006e006300720079007000740069006f"
            "006e005400720061006e00730066006f0072006d0000000100000001000000010000000000000010000000000000000400"
            "0000");
  // The sizes follow from the hex above, two digits to a byte, and are stated apart so that a lost
  // or added field shows as a plain number.
  EXPECT_EQ(data_space_version().size(), 76u);
  EXPECT_EQ(data_space_map().size(), 112u);
  EXPECT_EQ(data_space_definition().size(), 64u);
  EXPECT_EQ(transform.size(), 200u);
}

// With known draws the salts and keys are known as well, which lets the whole descriptor be
// compared as text. The test also pins the order and length of the draws inside the writer:
// changing either would fail here even though the files would still decrypt. The password and the
// spin count of 1000 have to stay those of the data file.
TEST(CryptWrite, FixedDrawsGiveTheIndependentScriptsDescriptorAndPackage) {
  const FixedDraws draws;
  const auto file = encrypt_with_spin_count(fixed_package(), "Brivel-2026", 1000);
  ASSERT_TRUE(file) << file.error().to_string();
  const std::vector<uint8_t> info = stream_of(*file, "/EncryptionInfo");
  // Taking first(8) or subspan(8) of a shorter span is undefined, so the test must stop here when
  // the stream is missing or cut short.
  ASSERT_GE(info.size(), 8u);
  EXPECT_EQ(hex_of(std::span(info).first(8)), "0400040040000000");
  EXPECT_EQ(test::text_of(std::span(info).subspan(8)), fixed_descriptor());
  const std::vector<uint8_t> package = stream_of(*file, "/EncryptedPackage");
  // Eight bytes of size, one full segment, and the remaining 904 bytes rounded up to the next
  // multiple of 16, which is 912.
  EXPECT_EQ(package.size(), 8u + 4096u + 912u);
  // A digest stands in for the 5016 bytes of the stream; it covers the size field as well as the
  // encrypted segments.
  EXPECT_EQ(hex_of(Hash(Hash::Sha256).hash({package})),
            "58b02734a4f865add0877de557ec887ca3dfcc30698702a1c20ba005d6488afe");
  // The six streams, the data spaces under their storages.
  const auto reader = cfb::CfbReader::open(*file);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->version(), 3);
  // The literals are split after \x06 because a hex escape takes every hex digit that follows it:
  // in "\x06DataSpaces" it would swallow the D and the first a too.
  for (std::string_view path : {"/\x06" "DataSpaces/Version", "/\x06" "DataSpaces/DataSpaceMap",
                                "/\x06" "DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace",
                                "/\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06" "Primary",
                                "/EncryptionInfo", "/EncryptedPackage"}) {
    EXPECT_TRUE(reader->is_stream(path)) << path;
  }
  EXPECT_EQ(stream_of(*file, "/\x06" "DataSpaces/TransformInfo/StrongEncryptionTransform/\x06" "Primary"),
            primary_transform());
}

TEST(CryptWrite, EncryptedPackagesDecryptToTheSameBytes) {
  const struct {
    size_t size;
    // The expected stream length: eight bytes of size and the package rounded up to a multiple of
    // 16. One byte gives 8 + 16 = 24, and so do 16 bytes, since a full block gets no extra
    // padding. 70001 bytes are padded to 70016, while 70000 is a multiple of 16 already.
    size_t stream;
  } cases[] = {{0, 8}, {1, 24}, {16, 24}, {4096, 4104}, {5000, 8 + 4096 + 912}, {70000, 8 + 70000}, {70001, 8 + 70016}};
  for (const auto& c : cases) {
    std::vector<uint8_t> package(c.size);
    // Adding the size gives each case its own contents.
    for (size_t k = 0; k < c.size; ++k) package[k] = static_cast<uint8_t>(k * 7 + c.size);
    const auto file = encrypt_with_spin_count(package, "pässwörd", 10);
    ASSERT_TRUE(file) << c.size;
    EXPECT_EQ(stream_of(*file, "/EncryptedPackage").size(), c.stream) << c.size;
    // The password has letters outside ASCII, so the round trip also needs both directions to turn
    // it into the same key material.
    const auto back = decrypt(*file, "pässwörd");
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(plain(*back), package) << c.size;
  }
  // An empty package has no segment to encrypt, which leaves only the size field, here eight zero
  // bytes.
  EXPECT_EQ(hex_of(stream_of(*encrypt_with_spin_count({}, "p", 0), "/EncryptedPackage")), "0000000000000000");
}

TEST(CryptWrite, SpinCountsAreCappedAndTwoEncryptionsShareNothingSecret) {
  const std::vector<uint8_t> package = fixed_package();
  const auto none = encrypt_with_spin_count(package, "p", 0);
  ASSERT_TRUE(none);
  // A spin count of zero is taken as it stands and not replaced by the default; the decryption
  // that follows shows that the reader accepts it too.
  EXPECT_NE(test::text_of(stream_of(*none, "/EncryptionInfo")).find("spinCount=\"0\""), std::string::npos);
  EXPECT_TRUE(decrypt(*none, "p"));
  const auto a = encrypt(package, "same");
  const auto b = encrypt(package, "same");
  ASSERT_TRUE(a && b);
  EXPECT_NE(test::text_of(stream_of(*a, "/EncryptionInfo")).find("spinCount=\"100000\""), std::string::npos);
  // Package and password are the same in both runs, so any difference between the descriptors
  // comes from fresh random draws.
  EXPECT_NE(stream_of(*a, "/EncryptionInfo"), stream_of(*b, "/EncryptionInfo"));
  const auto pa = stream_of(*a, "/EncryptedPackage"), pb = stream_of(*b, "/EncryptedPackage");
  ASSERT_EQ(pa.size(), pb.size());
  size_t same = 0;
  // The count starts at 8 because the size field is the same in both files. Unrelated bytes agree
  // about once in 256, so some 20 of the 5008 should match by chance; the limit of 5016 / 64 = 78
  // leaves ample room for luck and still catches a reused key and salt.
  for (size_t k = 8; k < pa.size(); ++k) same += pa[k] == pb[k];
  EXPECT_LT(same, pa.size() / 64);
  EXPECT_EQ(stream_of(*a, "/\x06" "DataSpaces/DataSpaceMap"), stream_of(*b, "/\x06" "DataSpaces/DataSpaceMap"));
}

TEST(CryptWrite, SpinCountAboveTheCapIsWrittenAsTheCap) {
  // Ten million SHA-512 rounds to write and as many to read: a few seconds.
  const auto file = encrypt_with_spin_count(std::vector<uint8_t>(10, 1), "p", 20'000'000);
  ASSERT_TRUE(file);
  // A count over the cap is lowered, not refused. The lowered count must also be the one used to
  // derive the key, or the decryption below, which goes by the written count, would fail.
  EXPECT_NE(test::text_of(stream_of(*file, "/EncryptionInfo")).find("spinCount=\"10000000\""), std::string::npos);
  EXPECT_TRUE(decrypt(*file, "p"));
}

TEST(CryptWrite, PasswordRulesComeBeforeAnyDraw) {
  const FixedDraws draws;
  const auto empty = encrypt(std::vector<uint8_t>(3, 1), "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "encrypted document: the password is empty");
  // The counter was set to 0 by `draws` and hasn't moved, which shows that the empty password was
  // turned down before the random source was asked for anything.
  EXPECT_EQ(g_next.load(), 0);
  const std::string longest(255, 'x');
  EXPECT_TRUE(encrypt_with_spin_count({}, longest, 1));
  const auto too_long = encrypt_with_spin_count({}, longest + "x", 1);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().to_string(), "encrypted document: passwords are at most 255 characters");
  // Each of these characters takes four bytes in UTF-8 and two units in UTF-16, so the password is
  // 1020 bytes or 510 units long and is still accepted. The limit of 255 thus counts whole
  // characters, and a check on the string's size() would break this case.
  std::string emoji;
  for (size_t k = 0; k < 255; ++k) emoji += "🙂";
  EXPECT_TRUE(encrypt_with_spin_count({}, emoji, 1));
}

TEST(CryptRead, PasswordsAreCheckedBeforeTheIntegrityAndEveryChangedByteIsCaught) {
  const std::vector<uint8_t> package = fixed_package();
  const auto file = encrypt_with_spin_count(package, "right", 5);
  ASSERT_TRUE(file);
  // No password and a wrong one are different errors, so a caller can tell when to ask for one and
  // when to say that it was wrong.
  EXPECT_EQ(decrypt(*file, std::nullopt).error().kind(), DocxError::Kind::PasswordRequired);
  EXPECT_EQ(decrypt(*file, "wrong").error().to_string(), "the password is incorrect");
  // An empty password is merely incorrect when reading, whereas encrypt refuses it with a message
  // of its own.
  EXPECT_EQ(decrypt(*file, "").error().to_string(), "the password is incorrect");

  const std::vector<uint8_t> info = stream_of(*file, "/EncryptionInfo");
  const std::vector<uint8_t> stream = stream_of(*file, "/EncryptedPackage");
  // One more block of stray bytes past the used length is covered too.
  std::vector<uint8_t> longer = stream;
  longer.insert(longer.end(), 16, 0xAB);
  const auto longer_file = container(info, longer);
  ASSERT_TRUE(decrypt(longer_file, "right").error() == bad());
  // The offsets cover the first and last byte of the size field, the first encrypted byte, the
  // last block of the first segment (stream bytes 8 to 4103) and the final padded block. The size
  // field is included because it, too, is under the integrity check.
  for (size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{4100}, stream.size() - 1}) {
    std::vector<uint8_t> changed = stream;
    changed[at] ^= 1;
    // The descriptor is the untouched one, so its integrity value still belongs to the original
    // stream and one flipped bit has to show.
    const auto r = decrypt(container(info, changed), "right");
    ASSERT_FALSE(r) << at;
    EXPECT_EQ(r.error().to_string(), "encrypted document: the document is damaged (its integrity check failed)") << at;
    // A wrong password is told first, whatever the integrity data holds.
    EXPECT_EQ(decrypt(container(info, changed), "wrong").error().kind(), DocxError::Kind::WrongPassword);
  }
}

TEST(CryptRead, AFileWithoutIntegrityDataDecryptsUncheckedWithAWarning) {
  const std::vector<uint8_t> package = fixed_package();
  const auto file = encrypt_with_spin_count(package, "p", 1);
  ASSERT_TRUE(file);
  const std::vector<uint8_t> info_stream = stream_of(*file, "/EncryptionInfo");
  std::string xml = test::text_of(std::span(info_stream).subspan(8));
  // The element closes itself, so the first "/>" after its start is its end, and adding 2 takes in
  // those two characters. Base64 values may hold a slash but no ">", so they can't end the search
  // early. Both positions are found before the text is changed.
  const size_t from = xml.find("<dataIntegrity"), to = xml.find("/>", from) + 2;
  xml.erase(from, to - from);
  std::vector<uint8_t> stream = stream_of(*file, "/EncryptedPackage");
  stream.insert(stream.end(), 3, 0);  // unused bytes: nothing checks them now
  // The capture has to exist before decrypt runs, since the warning is logged during that call.
  // Exactly one is expected: the missing check must be reported, but not repeated.
  test::LogCapture log;
  const auto back = decrypt(container(info_with(xml), stream), "p");
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(plain(*back), package);
  EXPECT_EQ(log.messages(log::Level::Warn, "brivel_docx::crypt").size(), 1u);
}

TEST(CryptRead, StreamSizesAreChecked) {
  const auto file = encrypt_with_spin_count(fixed_package(), "p", 1);
  ASSERT_TRUE(file);
  const std::vector<uint8_t> info_stream = stream_of(*file, "/EncryptionInfo");
  std::string xml = test::text_of(std::span(info_stream).subspan(8));
  // With the integrity element left in, every altered size would end in the integrity error and
  // the size checks would never show their messages. The erased length runs up to
  // "<keyEncryptors", so the element has to stand before it.
  xml.erase(xml.find("<dataIntegrity"), xml.find("<keyEncryptors") - xml.find("<dataIntegrity"));
  const std::vector<uint8_t> info = info_with(xml);
  const std::vector<uint8_t> stream = stream_of(*file, "/EncryptedPackage");
  // Keeps the first `keep` bytes of a genuine stream and writes `size` over its first eight, low
  // byte first. The test against s.size() is for the case that keeps only seven bytes; `keep` must
  // not exceed the stream's 5016.
  const auto with_size = [&](uint64_t size, size_t keep) {
    std::vector<uint8_t> s(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(keep));
    for (size_t k = 0; k < 8 && k < s.size(); ++k) s[k] = static_cast<uint8_t>(size >> (8 * k));
    return s;
  };
  // A claimed size of 5000 needs 5008 encrypted bytes, so 5000 and 5007 are both too few. The two
  // huge sizes guard the rounding: UINT64_MAX - 3 plus 15 wraps to 11, which rounds down to 0, and
  // the file could then pass for one with an empty package.
  const struct {
    uint64_t size;
    size_t keep;
    std::string message;
  } cases[] = {
      {5000, 7, "the encrypted package is truncated"},
      {5000, 8 + 5000, "the encrypted package is truncated"},  // 5008 needed
      {5000, 8 + 5007, "the encrypted package is truncated"},
      {UINT64_MAX, stream.size(), "the encrypted package is truncated"},
      {UINT64_MAX - 3, stream.size(), "the encrypted package is truncated"},
  };
  for (const auto& c : cases) {
    const auto r = decrypt(container(info, with_size(c.size, c.keep)), "p");
    ASSERT_FALSE(r) << c.keep;
    EXPECT_EQ(r.error().detail(), c.message) << c.keep;
  }
  // This is the smallest stream that suffices for 5000 bytes; the eight padding bytes are
  // decrypted with the last block but cut from the result.
  const auto exact = decrypt(container(info, with_size(5000, 8 + 5008)), "p");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), 5000u);
  // A size of zero with nothing after it is a valid empty package, so it must succeed and not
  // count as truncated.
  const auto empty = decrypt(container(info, with_size(0, 8)), "p");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(CryptRead, VersionsAndDescriptorFaultsGiveTheirMessagesBeforeThePasswordIsAsked) {
  const std::string good = fixed_descriptor();
  const std::string standard = "this file uses Standard encryption (Office 2007), which Brivel can't open yet";
  const std::string extensible = "this file uses extensible encryption, which Brivel can't open";
  // The table is run without a password, so "this document is protected with a password" means
  // that the descriptor passed every check. Those rows mark what is tolerated: other spellings of
  // AES and SHA512, spaces and a plus sign around a number, white space in base64, and a spin
  // count of exactly 10000000. One more is over the maximum, while 4294967296 no longer fits 32
  // bits and is a bad number instead.
  const struct {
    uint16_t major, minor;
    std::string xml;
    std::string error;  // the whole display text
  } cases[] = {
      {3, 2, good, "encrypted document: " + standard},
      {2, 2, good, "encrypted document: " + standard},
      {4, 2, good, "encrypted document: " + standard},
      {4, 3, good, "encrypted document: " + extensible},
      {3, 3, good, "encrypted document: " + extensible},
      {1, 1, good, "encrypted document: unknown encryption version 1.1"},
      {2, 3, good, "encrypted document: unknown encryption version 2.3"},
      {4, 5, good, "encrypted document: unknown encryption version 4.5"},
      {4, 4, "<other/>", "encrypted document: EncryptionInfo has no <encryption> element"},
      {4, 4, "<encryption/>", "encrypted document: EncryptionInfo has no keyData"},
      {4, 4, edited(good, "<keyEncryptors>", "<keyEncryptorz>"), "encrypted document: EncryptionInfo has no keyEncryptors"},
      {4, 4, edited(good, "cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeCFB\""),
       "encrypted document: the \"ChainingModeCFB\" chaining mode isn't supported"},
      {4, 4, edited(good, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"aes\"", true), "this document is protected with a password"},
      {4, 4, edited(good, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"RC4\""), "encrypted document: the \"RC4\" cipher isn't supported"},
      {4, 4, edited(good, " cipherAlgorithm=\"AES\"", ""), "encrypted document: the \"\" cipher isn't supported"},
      {4, 4, edited(good, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"A&quot;\\&#9;\""),
       "encrypted document: the \"A\\\"\\\\\\t\" cipher isn't supported"},
      {4, 4, edited(good, "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\""), "encrypted document: the \"MD5\" hash algorithm isn't supported"},
      {4, 4, edited(good, "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"sha-512\"", true), "this document is protected with a password"},
      {4, 4, edited(good, "hashSize=\"64\"", "hashSize=\"32\""), "encrypted document: hashSize doesn't match the hash algorithm"},
      {4, 4, edited(good, "hashSize=\"64\"", "hashSize=\"x\""), "encrypted document: bad hashSize"},
      {4, 4, edited(good, "blockSize=\"16\"", "blockSize=\"8\""), "encrypted document: AES needs a block size of 16, not 8"},
      {4, 4, edited(good, "keyBits=\"256\"", "keyBits=\"100\""), "encrypted document: unsupported AES key size 100"},
      {4, 4, edited(good, "keyBits=\"256\"", "keyBits=\" +256 \"", true), "this document is protected with a password"},
      {4, 4, edited(good, "keyBits=\"256\"", "keyBits=\"-256\""), "encrypted document: bad keyBits"},
      {4, 4, edited(good, "keyBits=\"256\"", "keyBits=\"+\""), "encrypted document: bad keyBits"},
      {4, 4, edited(good, "saltSize=\"16\"", "saltSize=\"15\""), "encrypted document: the salt doesn't match saltSize"},
      {4, 4, edited(good, "saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"", "saltValue=\"AAEC AwQF\nBgcICQoLDA0ODw==\""),
       "this document is protected with a password"},
      {4, 4, edited(good, "saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"", "saltValue=\"AAECAwQFBgcICQoLDA0ODw\""),
       "encrypted document: saltValue isn't valid base64"},
      {4, 4, edited(good, " saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"", ""), "encrypted document: saltValue is missing"},
      {4, 4, edited(good, "encryptedHmacKey=", "encryptedHmacKez="), "encrypted document: encryptedHmacKey is missing"},
      {4, 4, edited(good, "spinCount=\"1000\"", "spinCount=\"10000000\""), "this document is protected with a password"},
      {4, 4, edited(good, "spinCount=\"1000\"", "spinCount=\"10000001\""),
       "encrypted document: spinCount 10000001 is over the allowed maximum"},
      {4, 4, edited(good, "spinCount=\"1000\"", "spinCount=\"4294967296\""), "encrypted document: bad spinCount"},
      {4, 4, edited(good, "encryptedKeyValue=", "encryptedKeyValuf="), "encrypted document: encryptedKeyValue is missing"},
      // A certificate encryptor alone: its encryptedKey has no spin count.
      {4, 4, edited(good, "spinCount=", "spinCounts="),
       "encrypted document: this file isn't protected with a password (only certificate encryption is listed)"},
  };
  // The package is never decrypted in this test: each call ends at the header, the descriptor or
  // the missing password, so 24 zero bytes will do.
  const std::vector<uint8_t> package(24, 0);
  for (const auto& c : cases) {
    const auto r = decrypt(container(info_with(c.xml, c.major, c.minor), package), std::nullopt);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // Empty or cut-short descriptors.
  const std::vector<uint8_t> four = {4, 0, 4, 0};
  // Four bytes are enough for the version, so the reader goes on and fails on the absent XML.
  // Three can't hold both version numbers, which is reported as truncation.
  EXPECT_EQ(decrypt(container(four, package), "p").error().kind(), DocxError::Kind::Xml);
  EXPECT_EQ(decrypt(container(std::vector<uint8_t>{4, 0, 4}, package), "p").error().detail(), "EncryptionInfo is truncated");
  // Even with a password, a certificate-only file says so.
  EXPECT_EQ(decrypt(container(info_with(edited(good, "spinCount=", "spinCounts=")), package), "Brivel-2026").error().detail(),
            "this file isn't protected with a password (only certificate encryption is listed)");
  // A certificate encryptor listed first is passed over for the password one.
  const std::string certificate_first =
      edited(good, "<keyEncryptors>", "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\"><c:encryptedKey xmlns:c=\"urn:c\" x=\"1\"/></keyEncryptor>");
  // Being asked for a password shows that the search went on past the first entry; had it stopped
  // there, the error would be the certificate-only one.
  EXPECT_EQ(decrypt(container(info_with(certificate_first), package), std::nullopt).error().kind(),
            DocxError::Kind::PasswordRequired);
}

TEST(CryptRead, StreamsAreBoundedAndCompoundFaultsNamed) {
  const auto not_cfb = decrypt(test::bytes_of("not a compound file at all"), "p");
  EXPECT_TRUE(not_cfb.error().detail().starts_with("not a readable compound file (")) << not_cfb.error().detail();
  cfb::CfbWriter only_info;
  // This file has a valid descriptor but no package stream. It serves twice: decrypt must name the
  // stream it can't read, and is_encrypted must say no.
  ASSERT_TRUE(only_info.create_stream("/EncryptionInfo", info_with(fixed_descriptor())));
  const auto missing = decrypt(*only_info.finish(), "p");
  EXPECT_TRUE(missing.error().detail().starts_with("can't read EncryptedPackage (")) << missing.error().detail();
  // The filler would also give an unknown version, so getting the limit error shows that the size
  // is checked before the contents are looked at.
  const auto big = decrypt(container(std::vector<uint8_t>(MAX_INFO_BYTES + 1, 4), std::vector<uint8_t>(8, 0)), "p");
  EXPECT_EQ(big.error().to_string(), "limit exceeded: EncryptionInfo is too large");
  EXPECT_FALSE(is_encrypted(*only_info.finish()));
  // Both streams are present though neither holds anything usable, so the answer rests on their
  // presence and not on whether the file could be decrypted.
  EXPECT_TRUE(is_encrypted(container(info_with(""), {})));
  EXPECT_FALSE(is_encrypted(test::bytes_of("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")));
}

namespace package_tests {
// Sums up the buffers released while the observer is set: whether all of them were zero, and the
// size of the largest one that was.
struct Released {
  size_t largest_zeroed = 0;
  bool all_zero = true;
};
Released g_released;
// The observer is a plain function without a context argument, which is why its findings go to a
// global. One buffer with a nonzero byte makes all_zero false until the next reset, and such a
// buffer never counts towards the largest size.
void watch_release(const uint8_t* data, size_t size) {
  bool zero = true;
  for (size_t k = 0; k < size; ++k) zero = zero && data[k] == 0;
  g_released.all_zero = g_released.all_zero && zero;
  if (zero) g_released.largest_zeroed = std::max(g_released.largest_zeroed, size);
}
}  // namespace package_tests

TEST(CryptRead, ReadWithPasswordReadsOpensAndWipes) {
  const std::vector<uint8_t> docx = test::read_file(test::data_path("minimal.docx"));
  ASSERT_TRUE(read_with_password(docx, std::nullopt));
  // A password given for a file that isn't encrypted is ignored, so callers needn't find out first
  // whether one is needed.
  ASSERT_TRUE(read_with_password(docx, "unused"));
  const auto file = encrypt_with_spin_count(docx, "open sesame", 3);
  ASSERT_TRUE(file);
  EXPECT_EQ(read_with_password(*file, std::nullopt).error().to_string(), "this document is protected with a password");
  // The ordinary reader recognises the encrypted file as well and gives the same message, not a
  // complaint about a bad ZIP.
  EXPECT_EQ(read::read(*file).error().to_string(), "this document is protected with a password");
  EXPECT_EQ(read_with_password(*file, "open sesamE").error().to_string(), "the password is incorrect");
  const auto opened = read_with_password(*file, "open sesame");
  ASSERT_TRUE(opened) << opened.error().to_string();
  const auto direct = read_with_password(docx, std::nullopt);
  EXPECT_EQ(opened->word_count(), direct->word_count());

  // Plain bytes that are not a package: a ZIP error, and the released
  // buffer that held them is all zeros.
  std::vector<uint8_t> junk(3000, 0x5A);
  const auto junk_file = encrypt_with_spin_count(junk, "p", 1);
  // The reset drops what earlier releases left behind. The observer is then set for a single call
  // and taken off before the first ASSERT, so a failure can't leave it installed.
  g_released = {};
  const auto previous = detail::set_release_observer(&watch_release);
  const auto r = read_with_password(*junk_file, "p");
  detail::set_release_observer(previous);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("not a valid zip package: ")) << r.error().to_string();
  EXPECT_TRUE(g_released.all_zero);
  // all_zero starts as true and would hold even if nothing had been released. Asking for a zeroed
  // buffer of at least 3000 bytes proves that the observer ran and saw one large enough to hold
  // the decrypted package.
  EXPECT_GE(g_released.largest_zeroed, junk.size());
}

}  // namespace brivel::docx::crypt

// The peers: npm's officecrypto-tool (pinned in tests/docx/node, installed
// by scripts/deps) decrypts everything we write to exactly the package
// bytes; Debian's msoffcrypto-tool does the same with its integrity check,
// and olefile lists the six streams. Skipped with a message when the peer
// is missing.
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace brivel::docx::crypt {
namespace package_tests {

// Tries the import in a separate interpreter and goes by its exit status; the output is discarded
// so that a missing module leaves no traceback in the test log. The name goes into a shell command
// as it is, so pass only plain module names.
bool python_has(std::string_view module) {
  const std::string command = "/usr/bin/python3 -c 'import " + std::string(module) + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Binary mode keeps the bytes as they are, and the stream is closed on return, so a peer started
// afterwards finds the complete file.
void write_bytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs tests/docx/node/run.sh with the arguments; its exit status (77:
// node or the package is missing).
int officecrypto(const std::vector<std::string>& args) {
  // The single quotes keep passwords with spaces, such as "Pässwörd 1", together as one argument.
  // An argument must not contain a single quote itself, as that would end the quoting.
  std::string command = "sh '" + test::data_path("../node/run.sh") + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked before it can
  // be compared with 77. A run ended by a signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace package_tests

// Every shape of package our writer encrypts (real Word packages within one
// 4096-byte segment, across two and across three; on a segment's edge, one
// byte past it and many segments long; several passwords and spin counts,
// the save's own among them), decrypted by the independent peer to the very
// bytes we wrote. The peer takes a decryption for a wrong password unless it
// begins as a ZIP file does, so the made-up packages begin that way too (an
// empty package, which no save writes, is left to our own round trip).
TEST(CryptPeers, OfficecryptoToolDecryptsEveryPackageWeEncryptToItsBytes) {
  const ::brivel::test::TempDir dir("brivel-crypt-npm");
  struct Case {
    std::string name;
    std::vector<uint8_t> package;
    std::string password;
    uint32_t spin_count;
  };
  const auto zip_like = [](size_t size) {
    std::vector<uint8_t> out(size);
    // Contents depend on the size as well as the position. The first four bytes are then
    // overwritten, with the copy limited to `size` so that a shorter package wouldn't be overrun.
    for (size_t k = 0; k < size; ++k) out[k] = static_cast<uint8_t>(k * 7 + size);
    const uint8_t signature[] = {'P', 'K', 3, 4};
    std::copy(signature, signature + std::min<size_t>(4, size), out.begin());
    return out;
  };
  // 4096 bytes fill one segment and 4097 force a second with a single byte in it; 70001 bytes need
  // 18. The last password begins with a character that takes two UTF-16 units, and the
  // 255-character one is the longest the writer accepts.
  const std::vector<Case> cases = {
      {"minimal-docx", test::read_file(test::data_path("minimal.docx")), "peer Pässword", DEFAULT_SPIN_COUNT},
      {"styled-docx", test::read_file(test::data_path("styled.docx")), "pässwörd", 10},
      {"stories-docx", test::read_file(test::data_path("stories.docx")), "p", 1},
      {"four-bytes", zip_like(4), "Pässwörd 1", 10},
      {"one-segment", zip_like(4096), "pässwörd", 10},
      {"past-a-segment", zip_like(4097), "Pässwörd 1", 10},
      {"many-segments", zip_like(70001), std::string(255, 'x'), 0},
      {"astral-password", zip_like(5000), "\xF0\x9F\x94\x91 key", 100},
  };
  // The peer takes one password a run: one run per case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = encrypt_with_spin_count(c.package, c.password, c.spin_count);
    ASSERT_TRUE(file) << file.error().to_string();
    const std::string in = (dir.path() / (c.name + ".enc")).string(), out = (dir.path() / (c.name + ".out")).string();
    write_bytes(in, *file);
    const int status = officecrypto({c.password, in, out});
    // This must come before the check for 0, or a machine without the peer would fail and not
    // skip. The skip leaves the whole test, so the remaining cases aren't tried either.
    if (status == 77) GTEST_SKIP() << "node or npm's officecrypto-tool is missing (scripts/deps installs it)";
    ASSERT_EQ(status, 0) << "officecrypto-tool could not decrypt what we wrote";
    EXPECT_EQ(test::read_file(out), c.package);
  }
}

TEST(CryptPeers, MsoffcryptoDecryptsOurFilesToThePackageBytesAndOlefileListsTheStreams) {
  if (!python_has("msoffcrypto") || !python_has("olefile")) {
    GTEST_SKIP() << "Debian's python3-msoffcrypto-tool or python3-olefile is missing";
  }
  const ::brivel::test::TempDir dir("brivel-crypt-peer");
  const std::vector<uint8_t> docx = test::read_file(test::data_path("minimal.docx"));
  const auto file = encrypt(docx, "peer Pässword");
  ASSERT_TRUE(file);
  const std::string in = (dir.path() / "enc.docx").string(), out = (dir.path() / "dec.docx").string(),
                    list = (dir.path() / "list.txt").string();
  write_bytes(in, *file);
  // The script spells the password's ä as an escape and so stays pure ASCII, but it must remain
  // the password given to encrypt above. With verify_integrity a bad integrity value raises an
  // error and the exit status is no longer 0. The names are sorted before \x06 becomes ^F: the raw
  // character sorts ahead of the letters, whereas ^F would come after "Encrypt", and the expected
  // list relies on that order.
  const std::string script =
      "import sys, msoffcrypto, olefile\n"
      "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
      "f.load_key(password='peer P\\u00e4ssword')\n"
      "f.decrypt(open(sys.argv[2], 'wb'), verify_integrity=True)\n"
      "names = sorted('/'.join(p) for p in olefile.OleFileIO(sys.argv[1]).listdir(streams=True, storages=False))\n"
      "open(sys.argv[3], 'w').write('\\n'.join(n.replace('\\x06', '^F') for n in names))\n";
  const std::string script_path = (dir.path() / "peer.py").string();
  write_bytes(script_path, test::bytes_of(script));
  const std::string command = "/usr/bin/python3 " + script_path + " " + in + " " + out + " " + list;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(test::read_file(out), docx);
  EXPECT_EQ(test::text_of(test::read_file(list)),
            "^FDataSpaces/DataSpaceInfo/StrongEncryptionDataSpace\n^FDataSpaces/DataSpaceMap\n"
            "^FDataSpaces/TransformInfo/StrongEncryptionTransform/^FPrimary\n^FDataSpaces/Version\n"
            "EncryptedPackage\nEncryptionInfo");
}

}  // namespace brivel::docx::crypt

namespace brivel::docx::crypt {
namespace package_tests {

// A file another program encrypted (npm's officecrypto-tool, as
// make_peer_fixture.sh made it): its own key sizes, salts and spin count.
TEST(CryptRead, AFileAnotherProgramEncryptedOpensWithItsPassword) {
  const std::vector<uint8_t> file = test::read_file(test::data_path("crypt/officecrypto.docx"));
  EXPECT_EQ(read_with_password(file, std::nullopt).error().to_string(), "this document is protected with a password");
  // Only the case of one letter differs from the right password, so this also shows that passwords
  // aren't folded.
  EXPECT_EQ(read_with_password(file, "peer Password").error().to_string(), "the password is incorrect");
  const auto opened = read_with_password(file, "peer password");
  ASSERT_TRUE(opened) << opened.error().to_string();
  // Comparing the text, not just the success, shows that the whole chain from foreign key sizes to
  // the parsed document works; the two paragraphs come back joined by a line break.
  EXPECT_EQ(opened->plain_text(doc::StoryRef::body()), "Encrypted by another program.\nA second paragraph.");
}

}  // namespace package_tests
}  // namespace brivel::docx::crypt
