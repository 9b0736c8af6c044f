// Character references and the charset of HTML files.
#include "formats/html/entities.h"

#include "formats/txt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace html = brivel::formats::html;

namespace entities_test {

// The name is what stands between "&" and ";", without either of them. An empty `want` means that
// the name is not a reference, which differs from one that decodes to a replacement character.
struct EntityCase {
  std::string name;
  std::optional<std::string> want;
};

TEST(HtmlEntities, DecodeEntity) {
  // Numbers are read as 32-bit values: 4294967295 fits and becomes U+FFFD because it is no code
  // point, while 4294967296 does not fit and is refused. Zero and surrogates become U+FFFD too.
  // Named references are case-sensitive with a few capital forms added, so "LT" and "AMP" work,
  // "Amp" does not, and "Auml" and "auml" are different letters.
  const std::vector<EntityCase> cases = {
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#65", "A"},
      {"#+65", "A"},
      {"#00065", "A"},
      {"#X41", "A"},
      {"#x41", "A"},
      {"#x+41", "A"},
      {"#x", std::nullopt},
      {"#+", std::nullopt},
      {"#-", std::nullopt},
      {"#-1", std::nullopt},
      {"#++65", std::nullopt},
      {"#6 5", std::nullopt},
      {"#x4G", std::nullopt},
      {"#0", "\xEF\xBF\xBD"},
      {"#128", "\xE2\x82\xAC"},  // Windows-1252 0x80: the euro sign
      {"#x80", "\xE2\x82\xAC"},
      {"#x9F", "\xC5\xB8"},       // Y with diaeresis
      {"#129", "\xC2\x81"},       // undefined in 1252: stays
      {"#x8D", "\xC2\x8D"},
      {"#x8F", "\xC2\x8F"},
      {"#x90", "\xC2\x90"},
      {"#x9D", "\xC2\x9D"},
      {"#xD800", "\xEF\xBF\xBD"},
      {"#xDFFF", "\xEF\xBF\xBD"},
      {"#x110000", "\xEF\xBF\xBD"},
      {"#x10FFFF", "\xF4\x8F\xBF\xBF"},
      {"#4294967295", "\xEF\xBF\xBD"},
      {"#4294967296", std::nullopt},
      {"#xFFFFFFFF", "\xEF\xBF\xBD"},
      {"#x100000000", std::nullopt},
      {"#1", "\x01"},             // control characters are kept
      {"lt", "<"},
      {"LT", "<"},
      {"AMP", "&"},
      {"QUOT", "\""},
      {"nbsp", "\xC2\xA0"},
      {"shy", "\xC2\xAD"},
      {"apos", "'"},
      {"check", "\xE2\x9C\x93"},
      {"zwj", "\xE2\x80\x8D"},
      {"zwnj", "\xE2\x80\x8C"},
      {"thinsp", "\xE2\x80\x89"},
      {"Auml", "\xC3\x84"},
      {"auml", "\xC3\xA4"},
      {"Omega", "\xCE\xA9"},
      {"euro", "\xE2\x82\xAC"},
      {"Oslash", "\xC3\x98"},
      {"Amp", std::nullopt},
      {"Nbsp", std::nullopt},
      {"hearts", std::nullopt},
      {"Beta", std::nullopt},
      {"ETH", std::nullopt},
      {"unknown", std::nullopt},
  };
  for (const EntityCase& c : cases) EXPECT_EQ(html::decode_entity(c.name), c.want) << c.name;
}

// Text is decoded in a single pass, so "&amp;lt;" gives "&lt;" and not "<". Whatever is not a
// complete, known reference stays exactly as written. In the length cases "#", 29 zeros and "65"
// make 32 bytes and decode, while one more zero makes 33 and leaves the text untouched.
TEST(HtmlEntities, Unescape) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"AT&T", "AT&T"},
      {"&amp", "&amp"},
      {"&unknown;", "&unknown;"},
      {"&;", "&;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#-1;", "&#-1;"},
      {"&lt;&gt;", "<>"},
      {"&&amp;", "&&"},
      {"&amp;lt;", "&lt;"},
      {"&#128;", "\xE2\x82\xAC"},
      {"&#129;", "\xC2\x81"},
      {"&#4294967296;", "&#4294967296;"},
      {"&#X41;&#00065;", "AA"},
      {"x &", "x &"},
      {"&Auml;&auml;", "\xC3\x84\xC3\xA4"},
      {"&Amp;&Nbsp;", "&Amp;&Nbsp;"},
      // The ";" must come within 33 bytes of the "&": 32 bytes of name.
      {"&#" + std::string(29, '0') + "65;", "A"},
      {"&#" + std::string(30, '0') + "65;", "&#" + std::string(30, '0') + "65;"},
      {"a&lt;b&gt;c", "a<b>c"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(html::unescape(in), want) << in;
}

// The length comes from the view, so zero bytes inside a `std::string` survive. A bare literal
// would be cut at its first zero.
std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(HtmlEntities, DecodeCharset) {
  // Text that the plain-text decoder guesses to be UTF-16 without a mark
  // (every other byte zero) but that is also valid UTF-8: a declaration
  // hands it to that guess, while an undeclared page is taken as UTF-8.
  std::string wide;
  // The explicit length 2 keeps the zero byte, which a plain literal would lose. The result is 300
  // bytes.
  for (int k = 0; k < 150; ++k) wide += std::string("x\0", 2);
  struct Case {
    std::string head;
    bool declared;
  };
  // The search looks at the bytes and not at the markup, so a charset inside a comment counts.
  // Letter case is ignored, but a space after the "=" prevents the match.
  const std::vector<Case> cases = {
      {"<meta charset=windows-1252>", true},
      {"<meta http-equiv=Content-Type content='text/html; charset=iso-8859-1'>", true},
      {"<meta charset=\"windows-1252\">", true},
      {"<META CHARSET=WINDOWS-1252>", true},
      {"<meta charset=iso-8859-15>", true},
      {"<!-- charset=windows-1252 -->", true},
      {"<meta charset=\"iso-8859-1\">", false},
      {"<meta charset='windows-1252'>", false},
      {"<meta charset=utf-8>", false},
      {"<meta charset= windows-1252>", false},
  };
  // Taken by value because the head is padded below.
  for (Case c : cases) {
    // An even length keeps the zeros of `wide` at odd offsets, as the UTF-16 guess needs. "<meta
    // charset=windows-1252>" has 27 bytes and gets one space.
    if (c.head.size() % 2 != 0) c.head += ' ';
    const std::vector<uint8_t> bytes = bytes_of(c.head + wide);
    const std::string plain = brivel::formats::txt::decode(bytes);
    // If both decoders gave the same text, the check below could not tell which of them had been
    // used.
    ASSERT_NE(plain, c.head + wide) << "the plain-text decoder no longer guesses UTF-16 here";
    EXPECT_EQ(html::decode(bytes), c.declared ? plain : c.head + wide) << c.head;
  }

  // Only the first 2048 bytes are searched.
  const std::string late = wide + std::string(2040 - wide.size(), ' ') + "charset=windows-1252";
  // The declaration is 20 bytes long and starts at offset 2040, so it runs past byte 2048 and is
  // not found.
  ASSERT_NE(brivel::formats::txt::decode(bytes_of(late)), late);
  EXPECT_EQ(html::decode(bytes_of(late)), late);
  // Starting at 2028, the declaration ends exactly at byte 2048 and is still found.
  const std::string early = wide + std::string(2028 - wide.size(), ' ') + "charset=windows-1252";
  EXPECT_EQ(html::decode(bytes_of(early)), brivel::formats::txt::decode(bytes_of(early)));

  // Not UTF-8: Windows-1252 byte by byte, declared or not.
  EXPECT_EQ(html::decode(bytes_of("<p>caf\xE9")), "<p>caf\xC3\xA9");
  // The same word in valid UTF-8 comes back unchanged and is not converted a second time.
  EXPECT_EQ(html::decode(bytes_of("<p>caf\xC3\xA9")), "<p>caf\xC3\xA9");
  // Byte-order marks go to the plain-text decoder, which honours them.
  EXPECT_EQ(html::decode(bytes_of("\xEF\xBB\xBF<p>x")), brivel::formats::txt::decode(bytes_of("\xEF\xBB\xBF<p>x")));
  // The length of 6 is given because the text holds zero bytes. This is the little-endian order
  // and the next line the big-endian one, and the marks themselves do not appear in the result.
  EXPECT_EQ(html::decode(bytes_of(std::string("\xFF\xFE<\0p\0", 6))), "<p");
  EXPECT_EQ(html::decode(bytes_of(std::string("\xFE\xFF\0<\0p", 6))), "<p");
  EXPECT_EQ(html::decode({}), "");
}

}  // namespace entities_test
