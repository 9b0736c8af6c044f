// The XML text writer, escaping, and the namespace declarations of part roots.

#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"

#include <gtest/gtest.h>

namespace brivel::docx {
namespace {

// Compares the writer's buffer with exact expected bytes, then parses written documents again to
// show that names, attributes and text survive the trip. Each test builds its own writer, which
// begins with the XML declaration in its buffer. The namespace tests check the attribute list of a
// part's root by itself, then as the start of a parsed document.
constexpr std::string_view XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST(XmlWriter, StartsWithTheDeclarationAndALineFeed) {
  W w;
  EXPECT_EQ(w.buf, XML_DECL);
  // 55 characters of declaration plus the line feed.
  EXPECT_EQ(w.buf.size(), 56u);
  w.empty("w:p");
  EXPECT_EQ(w.buf, std::string(XML_DECL) + "<w:p/>");
}

TEST(XmlWriter, Operations) {
  W w;
  // Drops the declaration so that the expected string below holds only what the operations append.
  w.buf.clear();
  w.open("w:r", {{"w:rsidR", "00A1"}, {"x", "a\"b"}});
  // Empty text still gives a start and an end tag; only `empty` and `val` write the self-closed
  // form.
  w.leaf("w:t", {{"xml:space", "preserve"}}, "");
  w.leaf("w:t", {}, "1 < 2 & 3");
  w.val("w:sz", "a<b");
  w.empty("w:br", {{"w:type", "page"}});
  // Raw text goes in as it stands: escaping it again would turn `&amp;` into `&amp;amp;`.
  w.raw("<already>&amp;</already>");
  w.close("w:r");
  EXPECT_EQ(w.buf,
            R"(<w:r w:rsidR="00A1" x="a&quot;b">)"
            R"(<w:t xml:space="preserve"></w:t>)"
            R"(<w:t>1 &lt; 2 &amp; 3</w:t>)"
            R"(<w:sz w:val="a&lt;b"/>)"
            R"(<w:br w:type="page"/>)"
            R"(<already>&amp;</already>)"
            R"(</w:r>)");
}

TEST(XmlWriter, EscapeTable) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\t\n\r", "&#9;&#10;&#13;"},
      {"\"&'<>", "&quot;&amp;&apos;&lt;&gt;"},
      {"a\x01" "b\x0B" "c\x0C" "d\x1F" "e\x7F", "abcde\x7F"},
      {std::string_view("x\0y", 3), "xy"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", ""},                     // U+FFFE, U+FFFF
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                     // U+FFFD stays
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},             // U+1F600 stays
      {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},  // U+D7FF, U+E000
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                   // ill-formed bytes become U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(xml::esc(c.input), c.expected) << c.input;
}

// A parser turns a literal tab or line feed in an attribute into a space and a carriage return in
// text into a line feed, so these survive only as character references.
TEST(XmlWriter, EscapedTextReadsBackUnchanged) {
  const std::string text = "tab\there\nline\r\"quoted\" & <tag> 'apos' \xE2\x82\xAC";
  W w;
  w.leaf("a", {{"v", text}}, text);
  auto root = xml::parse(w.buf);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->attr("v"), text);
  EXPECT_EQ(root->text(), text);
}

TEST(XmlWriter, BodyNamespacesAreTheTransitionalTableThenIgnorable) {
  const auto ns = xml::body_ns();
  ASSERT_EQ(ns.size(), 20u);
  for (size_t i = 0; i < uri::TRANSITIONAL_NS.size(); ++i) {
    EXPECT_EQ(ns[i].first, "xmlns:" + std::string(uri::TRANSITIONAL_NS[i].prefix));
    EXPECT_EQ(ns[i].second, uri::TRANSITIONAL_NS[i].uri);
  }
  // Index 19 is the last of the 20 pairs, after the declarations.
  EXPECT_EQ(ns[19], (xml::AttrPair{"mc:Ignorable", "w14 w15 wp14"}));
  for (const auto& [name, value] : ns) {
    for (const auto& p : uri::STRICT_NS) EXPECT_NE(value, p.uri);
    for (const auto& p : uri::PACKAGE_NS) EXPECT_NE(value, p.uri);
  }
  EXPECT_EQ(ns[0].second, "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  EXPECT_EQ(ns[16].second, "urn:schemas-microsoft-com:vml");
}

TEST(XmlWriter, ARootWithBodyNamespacesParsesToTheSameNames) {
  W w;
  w.open("w:document", xml::body_ns());
  w.empty("wps:wsp");
  w.empty("mc:AlternateContent");
  w.close("w:document");
  auto root = xml::parse(w.buf);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "w:document");
  // The parsed root keeps `mc:Ignorable` but none of the `xmlns:` declarations, so they don't
  // appear when it is written out.
  EXPECT_EQ(root->to_xml(), R"(<w:document mc:Ignorable="w14 w15 wp14"><wps:wsp/><mc:AlternateContent/></w:document>)");
}

}  // namespace
}  // namespace brivel::docx
