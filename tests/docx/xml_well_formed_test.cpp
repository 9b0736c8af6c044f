// The strict well-formedness test that guards every part carried byte for
// byte into a file we write: what XML tools refuse, it refuses; what they
// read, it passes.

#include "docx/xml/well_formed.h"
#include "support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brivel::docx::xml::well_formed_test {
namespace {

// Checks the exact fault texts of well_formed_error on whole parts, the looser markup_error on a
// fragment, and is_xml_part on pairs of part name and content type. Two tests list inputs as Case
// rows, turn each into bytes with test::bytes_of and compare the result with the row's fault; the
// UTF-16 test builds its bytes itself, since byte order and odd lengths matter there. The tests
// share no state and may run in any order.
struct Case {
  // Holds raw bytes, not necessarily valid UTF-8: one row carries a lone \xFF. Rows are built from
  // string literals, so a NUL byte in one would end the input early.
  std::string input;
  // Nothing: well-formed.
  std::optional<std::string> fault;
};

// Faults inside a tag are placed at the start of that tag, so a repeated attribute in a root tag
// gives column 1. An element left open is placed at the end of the input: "<a><b>" is six
// characters long, hence column 7. Bytes that are not UTF-8 are placed by a byte index from 0
// instead, as with the \xFF at index 6.
TEST(XmlWellFormed, TableOfParts) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // A quoted value in the declaration runs to the next matching quote. In the row whose version
  // lacks its closing quote, the value is therefore "1.0 encoding=", and the fault named is the
  // missing white space before UTF-8", not the odd version. The encoding rows differ on purpose: a
  // part in single bytes may declare ISO-8859-1 but not UTF-16.
  const std::vector<Case> cases = {
      {decl + "<a:t xmlns:a=\"urn:a\" b='1'><x>t &amp; &#x263A;</x><!-- c --><?pi data?><![CDATA[<]]></a:t>\n", {}},
      {"\xEF\xBB\xBF<a/>", {}},
      // A document type is refused whatever it declares: its entities
      // could expand without end in the programs that read our file.
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
       "a document type declaration, which a package part may not hold, at line 1, column 1"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY l0 \"ha\"><!ENTITY l1 \"&l0;&l0;\">]><a>&l1;</a>",
       "a document type declaration, which a package part may not hold, at line 2, column 1"},
      {"<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
       "a document type declaration, which a package part may not hold, at line 1, column 22"},
      // The XML declaration as XML allows it, and the ways it is broken.
      {"<?xml version='1.0'?><a/>", {}},
      {"<?xml version=\"1.1\" standalone=\"no\" ?><a/>", {}},
      {"<?xml  version = \"1.0\"  encoding = 'utf-8' ?><a/>", {}},
      {"<?xml version=\"1)0\"?><a/>", "a malformed XML declaration (the version 1)0) at line 1, column 1"},
      {"<?xml version=\"2.0\"?><a/>", "a malformed XML declaration (the version 2.0) at line 1, column 1"},
      {"<?xml version=\"1.\"?><a/>", "a malformed XML declaration (the version 1.) at line 1, column 1"},
      {"<?xml version=\"1.0\" encoding=\"UTF)8\"?><a/>",
       "a malformed XML declaration (the encoding name UTF)8) at line 1, column 1"},
      {"<?xml version=\"1.0\" encoding=\"\"?><a/>",
       "a malformed XML declaration (the encoding name ) at line 1, column 1"},
      {"<?xml version=\"1.0 encoding=\"UTF-8\"?><a/>",
       "a malformed XML declaration (no white space before UTF-8\") at line 1, column 1"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8?><a/>",
       "a malformed XML declaration (encoding without its closing quote) at line 1, column 1"},
      {"<?xml version=1.0?><a/>", "a malformed XML declaration (version without quotes) at line 1, column 1"},
      {"<?xml version?><a/>", "a malformed XML declaration (version without a value) at line 1, column 1"},
      {"<?xml?><a/>", "a malformed XML declaration (no version) at line 1, column 1"},
      {"<?xml encoding=\"UTF-8\"?><a/>",
       "a malformed XML declaration (no version) at line 1, column 1"},
      {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>",
       "a malformed XML declaration (encoding out of its place or given twice) at line 1, column 1"},
      {"<?xml version=\"1.0\" version=\"1.0\"?><a/>",
       "a malformed XML declaration (version out of its place or given twice) at line 1, column 1"},
      {"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
       "a malformed XML declaration (the standalone value maybe) at line 1, column 1"},
      {"<?xml version=\"1.0\" lang=\"en\"?><a/>", "a malformed XML declaration (an unknown item lang) at line 1, column 1"},
      {"<?xml version=\"1.0\"\"?><a/>", "a malformed XML declaration (no white space before \") at line 1, column 1"},
      {"<a><b>", "the part ends with the element b open at line 1, column 7"},
      {decl + "<a>\n<b/>", "the part ends with the element a open at line 3, column 5"},
      {"", "no root element at line 1, column 1"},
      {"  \n", "no root element at line 2, column 1"},
      {"<a></b>", "the end tag </b> does not close the open element a at line 1, column 4"},
      {"<a/><b/>", "a second root element at line 1, column 5"},
      {"<a/>text", "text outside the root element at line 1, column 5"},
      {"<a x=\"1\" x=\"2\"/>", "the attribute x given twice at line 1, column 1"},
      {"<a x=1/>", "the attribute x without quotes at line 1, column 1"},
      {"<a x=\"1\"y=\"2\"/>", "attributes not separated by white space at line 1, column 1"},
      {"<a x/>", "the attribute x without a value at line 1, column 1"},
      {"<a x=\"&bogus;\"/>", "a \"&\" that begins no reference in the value of x at line 1, column 1"},
      {"<a>&bogus;</a>", "the reference &bogus; that stands for nothing at line 1, column 4"},
      {"<a>&#1;</a>", "the reference &#1; that stands for nothing at line 1, column 4"},
      {"<a>]]></a>", "\"]]>\" in text at line 1, column 4"},
      {"<a><!-- a -- b --></a>", "\"--\" inside a comment at line 1, column 4"},
      {"<a/><?xml version=\"1.0\"?>", "an XML declaration after the start at line 1, column 5"},
      {"<a>\x01</a>", "the character U+0001, which XML cannot hold, at line 1, column 4"},
      {"<a>\xEF\xBF\xBF</a>", "the character U+FFFF, which XML cannot hold, at line 1, column 4"},
      {"<a b=\"\xFF\"/>", "text that is not UTF-8 (invalid utf-8 sequence of 1 bytes from index 6)"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
       "a declared encoding (UTF-16) the part is not in at line 1, column 1"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", {}},
      {"<1a/>", "a malformed element name at line 1, column 1"},
      {"<a", "unclosed tag at line 1, column 1"},
  };
  for (const Case& c : cases) {
    // Names the input when a row fails; the loop goes on to the other rows, so one run shows every
    // mismatch.
    SCOPED_TRACE(c.input);
    // Both sides are optional texts. A row with {} demands that no fault be returned; a fault with
    // an empty text would not match it.
    EXPECT_EQ(well_formed_error(test::bytes_of(c.input)), c.fault);
  }
}

// Every prefix is declared where it is used, as namespace-aware readers
// (office programs among them) demand; kept markup, written into a part
// that declares its prefixes, is not held to it.
TEST(XmlWellFormed, PrefixesAreDeclaredWhereTheyAreUsed) {
  // The xml prefix needs no declaration, and names without a prefix pass with or without a default
  // namespace. The last two rows end the scope of p once by an empty tag and once by an end tag:
  // the first leaves 23 characters before p:c, hence column 24, the second 26 before the c
  // element, hence column 27.
  const std::vector<Case> cases = {
      {R"(<w:fonts xmlns:w="urn:w" xmlns:mc="urn:mc" mc:Ignorable="w"><w:font w:name="A"/></w:fonts>)", {}},
      {R"(<a xml:space="preserve"><b xmlns:p="urn:p"><p:c p:d="1"/></b></a>)", {}},
      {R"(<a xmlns="urn:d"><b c="1"/></a>)", {}},
      {R"(<w:fonts xmlns:w="urn:w" mc:Ignorable="w14"/>)",
       "the prefix mc of the attribute mc:Ignorable, which the part does not declare, at line 1, column 1"},
      {"<a>\n <zz:b/></a>", "the prefix zz of the element zz:b, which the part does not declare, at line 2, column 2"},
      // A declaration holds for its element and what it holds, no further.
      {R"(<a><b xmlns:p="urn:p"/><p:c/></a>)",
       "the prefix p of the element p:c, which the part does not declare, at line 1, column 24"},
      {R"(<a><b xmlns:p="urn:p"></b><c p:d="1"/></a>)",
       "the prefix p of the attribute p:d, which the part does not declare, at line 1, column 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(well_formed_error(test::bytes_of(c.input)), c.fault);
  }
  // Covers both uses of a prefix, v on elements and o on an attribute, with neither declared.
  EXPECT_EQ(markup_error(R"(<v:rect o:spid="1"><v:fill/></v:rect>)"), std::nullopt);
}

TEST(XmlWellFormed, Utf16AfterItsByteOrderMark) {
  // Takes UTF-16 units rather than code points, so that a lone surrogate can be passed through
  // unchanged.
  const auto utf16 = [](std::u16string_view text, bool big_endian) {
    std::vector<uint8_t> out = big_endian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (const char16_t unit : text) {
      // U+00E9 splits into 0x00 and 0xE9, written E9 00 in little-endian order and 00 E9 in
      // big-endian order.
      const auto hi = static_cast<uint8_t>(unit >> 8), lo = static_cast<uint8_t>(unit & 0xFF);
      if (big_endian) out.insert(out.end(), {hi, lo});
      else out.insert(out.end(), {lo, hi});
    }
    return out;
  };
  EXPECT_EQ(well_formed_error(utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00E9</a>", false)), std::nullopt);
  // Without a declaration the byte-order mark alone settles the encoding.
  EXPECT_EQ(well_formed_error(utf16(u"<a>x</a>", true)), std::nullopt);
  // The byte offset counts the mark: two bytes for it and six for the three units of "<a>" put the
  // surrogate at byte 8.
  EXPECT_EQ(well_formed_error(utf16(u"<a>\xD800</a>", false)), "an unpaired UTF-16 surrogate at byte 8");
  auto odd = utf16(u"<a/>", false);
  // Makes the length odd, 11 bytes instead of 10. The lenient parser ignores such a last byte;
  // here it is a fault.
  odd.push_back('x');
  EXPECT_EQ(well_formed_error(odd), "the UTF-16 text ends in half a character");
  // The reverse of the UTF-16 declaration in the table of parts: the declared name must fit the
  // bytes in both directions.
  EXPECT_EQ(well_formed_error(utf16(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", false)),
            "a declared encoding (UTF-8) the part is not in at line 1, column 1");
}

TEST(XmlWellFormed, WhatCountsAsAnXmlPart) {
  EXPECT_TRUE(is_xml_part("word/fontTable.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"));
  EXPECT_TRUE(is_xml_part("customXml/item1.xml", "application/xml"));
  // A name ending in .xml is enough even when the content type says nothing of XML.
  EXPECT_TRUE(is_xml_part("word/a.xml", "application/octet-stream"));
  // The extension is matched without regard to case, and an empty content type does no harm.
  EXPECT_TRUE(is_xml_part("word/a.XML", ""));
  // This type and the next contain "xml" within "openxmlformats", so finding those letters
  // somewhere in the type must not be enough.
  EXPECT_FALSE(is_xml_part("word/vmlDrawing1.vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"));
  EXPECT_FALSE(is_xml_part("word/fonts/font1.odttf", "application/vnd.openxmlformats-officedocument.obfuscatedFont"));
  EXPECT_FALSE(is_xml_part("word/media/image1.png", "image/png"));
}

}  // namespace
}  // namespace brivel::docx::xml::well_formed_test
