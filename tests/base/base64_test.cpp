#include "base/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel {
namespace {

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

std::string text_of(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(Base64, EncodesWithPaddingAndLines) {
  EXPECT_EQ(base64::encode({}), "");
  EXPECT_EQ(base64::encode(bytes_of("a")), "YQ==");
  EXPECT_EQ(base64::encode(bytes_of("ab")), "YWI=");
  EXPECT_EQ(base64::encode(bytes_of("Man")), "TWFu");
  EXPECT_EQ(base64::encode(bytes_of("\xfb\xff\xbf")), "+/+/");

  // 100 bytes are 136 characters: one line of 76 and one of 60, no line
  // feed at either end.
  std::vector<uint8_t> bytes(100);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7);
  const std::string text = base64::encode(bytes, 76);
  ASSERT_EQ(text.find('\n'), 76u);
  EXPECT_EQ(text.size(), 136u + 1);
  EXPECT_EQ(text.find('\n', 77), std::string::npos);
  EXPECT_EQ(base64::encode(bytes_of("abc"), 4), "YWJj");
  EXPECT_EQ(base64::encode(bytes_of("abcd"), 4), "YWJj\nZA==");
}

TEST(Base64, EachModeReadsWhatItShould) {
  using base64::Decode;
  const struct {
    std::string_view text;
    Decode how;
    std::optional<std::string_view> bytes;
  } cases[] = {
      // Strict: one spelling per byte sequence.
      {"", Decode::Strict, ""},
      {"YQ==", Decode::Strict, "a"},
      {"YWI=", Decode::Strict, "ab"},
      {"YWJj", Decode::Strict, "abc"},
      {"YQ", Decode::Strict, std::nullopt},          // padding missing
      {"YQ=", Decode::Strict, std::nullopt},         // length not a multiple of four
      {"YR==", Decode::Strict, std::nullopt},        // unused bits set
      {"Y Q==", Decode::Strict, std::nullopt},       // white space
      {"YQ==YQ==", Decode::Strict, std::nullopt},    // padding inside
      {"=YQ=", Decode::Strict, std::nullopt},
      {"A===", Decode::Strict, std::nullopt},
      {"YW-j", Decode::Strict, std::nullopt},        // URL-safe alphabet
      // Unpadded: as Strict with the padding removed.
      {"", Decode::Unpadded, ""},
      {"YQ", Decode::Unpadded, "a"},
      {"YWI", Decode::Unpadded, "ab"},
      {"YWJjZA", Decode::Unpadded, "abcd"},
      {"YWJjZ", Decode::Unpadded, std::nullopt},     // one character over
      {"AB", Decode::Unpadded, std::nullopt},        // unused bits set
      {"AA*A", Decode::Unpadded, std::nullopt},
      {"AA\xFF", Decode::Unpadded, std::nullopt},
      {"YQ==", Decode::Unpadded, std::nullopt},
      // Lenient: both alphabets, spaces and "=" anywhere, spare bits dropped.
      {"", Decode::Lenient, ""},
      {"TWFu", Decode::Lenient, "Man"},
      {"TQ==", Decode::Lenient, "M"},
      {" T W\tE\r\n= ", Decode::Lenient, "Ma"},
      {"-_-_", Decode::Lenient, "\xfb\xff\xbf"},
      {"+/+/", Decode::Lenient, "\xfb\xff\xbf"},
      {"TWE", Decode::Lenient, "Ma"},
      {"TWFu!", Decode::Lenient, std::nullopt},
      {"TW.u", Decode::Lenient, std::nullopt},
      // "=" ends a group; a group of one symbol is text cut short.
      {"Zg==Zg==", Decode::Lenient, "ff"},
      {"Zg=Zm8", Decode::Lenient, "ffo"},
      {"Zm8=Zg", Decode::Lenient, "fof"},
      {"TWFu=TWFu", Decode::Lenient, "ManMan"},
      {"=", Decode::Lenient, ""},
      {"==Zg", Decode::Lenient, "f"},
      {"Z", Decode::Lenient, std::nullopt},
      {"TWFuZ", Decode::Lenient, std::nullopt},
      {"Z==", Decode::Lenient, std::nullopt},
      {"TWFuT=WE", Decode::Lenient, std::nullopt},
      {"Zh", Decode::Lenient, "f"},  // spare bits are not checked
      {"TWF\vu", Decode::Lenient, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = base64::decode(c.text, c.how);
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" mode " << static_cast<int>(c.how));
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
    if (decoded) {
      EXPECT_EQ(text_of(*decoded), *c.bytes);
    }
  }
}

TEST(Base64, EveryLengthRoundTripsInEveryMode) {
  const std::string all("any carnal pleas\x00\xff\x80", 19);
  for (size_t n = 0; n <= all.size(); ++n) {
    const auto bytes = bytes_of(std::string_view(all).substr(0, n));
    const std::string text = base64::encode(bytes, 8);
    std::string joined = text;
    std::erase(joined, '\n');
    EXPECT_EQ(base64::decode(joined, base64::Decode::Strict), bytes) << n;
    EXPECT_EQ(base64::decode(base64::strip_padding(joined), base64::Decode::Unpadded), bytes) << n;
    EXPECT_EQ(base64::decode(text, base64::Decode::Lenient), bytes) << n;
  }
}

TEST(Base64, LongTextsReadTheSameInWholeGroupsAndOneByOne) {
  // Random bytes of every length to 300, written on one line and then
  // with a space or line break after every seventh character: both read
  // back leniently, the second one character at a time.
  uint32_t seed = 12345;
  for (size_t n = 0; n <= 300; ++n) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245 + 12345;
      b = static_cast<uint8_t>(seed >> 16);
    }
    const std::string text = base64::encode(bytes);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(base64::decode(text, base64::Decode::Lenient), bytes) << n;
    std::string spaced;
    for (size_t k = 0; k < text.size(); ++k) {
      spaced += text[k];
      if (k % 7 == 6) spaced += k % 2 ? ' ' : '\n';
    }
    EXPECT_EQ(base64::decode(spaced, base64::Decode::Lenient), bytes) << n;
    // One symbol after whole groups is a group of one: refused.
    if (n > 0 && text.back() != '=') {
      const auto cut = base64::decode(text + "A", base64::Decode::Lenient);
      EXPECT_FALSE(cut.has_value()) << n;
    }
  }
}

}  // namespace
}  // namespace brivel
