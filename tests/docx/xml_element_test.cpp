// Queries on the element tree and writing it back as XML.

#include "docx/uris.h"
#include "docx/xml/element.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace {

// Runs lookups, text gathering, writing and comparison on small trees, most parsed from snippets
// and some built by hand. A snippet that fails to parse is reported as a test failure and yields
// an empty element, so there is still a tree to return. Snippets with w: names mostly go inside a
// wrapper element, and the tests then query that wrapper's children. Trees nested hundreds deep
// are built directly, without the parser, to find where the recursive queries stop.
El parsed(std::string_view text) {
  auto root = xml::parse(text);
  EXPECT_TRUE(root) << (root ? "" : root.error().to_string());
  return root ? std::move(*root) : El{};
}

// Declares the w prefix on the wrapper, so snippets can use w: names without declaring it
// themselves.
std::string w_part(std::string_view body) {
  return "<w:body xmlns:w=\"" + std::string(uri::NS_W) + "\">" + std::string(body) + "</w:body>";
}

TEST(XmlElement, AttrFindsTheFirstMatchThenTheLocalPart) {
  // Strict XML forbids the repeated w:val, so this relies on the parser accepting it; the first
  // value wins.
  const El el = parsed(w_part(R"(<w:x val="bare" w:val="prefixed" w:val="second" other="o"/>)"));
  const El& x = *el.child("w:x");
  EXPECT_EQ(x.attr("w:val"), "prefixed");
  EXPECT_EQ(x.attr("val"), "bare");
  EXPECT_EQ(x.attr("other"), "o");
  EXPECT_EQ(x.attr("w:other"), "o");  // the local part is tried when the prefixed name is absent
  EXPECT_EQ(x.attr("missing"), std::nullopt);

  const El only_prefixed = parsed(w_part(R"(<w:y w:val="p"/>)"));
  EXPECT_EQ(only_prefixed.child("w:y")->attr("val"), std::nullopt);  // "val" never finds "w:val"
}

TEST(XmlElement, ChildLookups) {
  // The first w:sz has no value and the second has 24, so a lookup that skipped ahead would return
  // 24 below.
  const El el = parsed(w_part(R"(<w:p/>text<w:r n="1"/><w:sz/><w:r n="2"/><w:sz w:val="24"/><w:r n="3"/>)"));
  ASSERT_NE(el.child("w:r"), nullptr);
  EXPECT_EQ(el.child("w:r")->attr("n"), "1");
  EXPECT_EQ(el.child("w:none"), nullptr);
  // Only the first namesake is consulted.
  EXPECT_EQ(el.child_val("w:sz"), std::nullopt);
  // A missing child gives the same empty result as a child without a value, so callers can't tell
  // them apart here.
  EXPECT_EQ(el.child_val("w:none"), std::nullopt);

  std::vector<std::string> ns;
  for (const El& r : el.children("w:r")) ns.emplace_back(*r.attr("n"));
  EXPECT_EQ(ns, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(el.children("w:r").first()->attr("n"), "1");
  EXPECT_TRUE(el.children("w:tbl").empty());

  std::vector<std::string> names;
  for (const El& child : el.els()) names.push_back(child.name);
  // The loose text between the elements is skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"w:p", "w:r", "w:sz", "w:r", "w:sz", "w:r"}));
}

TEST(XmlElement, ChildValReadsTheFirstChild) {
  const El el = parsed(w_part(R"(<w:jc w:val="center"/><w:jc w:val="left"/><w:b val="0"/>)"));
  EXPECT_EQ(el.child_val("w:jc"), "center");
  EXPECT_EQ(el.child_val("w:b"), "0");  // an unprefixed "val" counts
}

TEST(XmlElement, FindSearchesDepthFirstInPreOrder) {
  const El el = parsed(w_part(R"(<w:a><w:b><w:t>deep</w:t></w:b></w:a><w:t>shallow</w:t>)"));
  ASSERT_NE(el.find("w:t"), nullptr);
  // The search goes down through w:a before it looks at the next sibling, so the deeper match wins
  // over the shallower one.
  EXPECT_EQ(el.find("w:t")->text(), "deep");
  EXPECT_EQ(el.find("w:body"), nullptr);  // the element itself is not tested
  EXPECT_EQ(el.find("w:none"), nullptr);
}

// A chain of `depth` elements below a root: root > e > e > ... > leaf.
El chain(size_t depth, std::string_view leaf_text) {
  El leaf("leaf");
  xml::push_text(leaf, leaf_text);
  El current = std::move(leaf);
  // Builds from the inside out: each round moves the tree so far into a new parent. With depth 0
  // the leaf sits directly under root.
  for (size_t i = 0; i < depth; ++i) {
    El parent("e");
    parent.nodes.emplace_back(std::move(current));
    current = std::move(parent);
  }
  El root("root");
  root.nodes.emplace_back(std::move(current));
  return root;
}

TEST(XmlElement, RecursiveQueriesStop257LevelsDown) {
  // The leaf is a child at depth = number of "e" above it (children of root are depth 0).
  EXPECT_NE(chain(256, "x").find("leaf"), nullptr);
  EXPECT_EQ(chain(257, "x").find("leaf"), nullptr);
  // The text is one level below its leaf, at 256 here and 257 in the next check, so the limit is
  // met one "e" sooner than with find.
  EXPECT_EQ(chain(255, "x").deep_text(), "x");
  EXPECT_EQ(chain(256, "x").deep_text(), "");

  const std::string written = chain(300, "x").to_xml();
  size_t opened = 0;
  // Closing tags have a slash after the bracket, so this counts opening tags only.
  for (size_t at = written.find("<e"); at != std::string::npos; at = written.find("<e", at + 1)) ++opened;
  EXPECT_EQ(opened, 256u);  // root at depth 0, "e" at depths 1..256
  EXPECT_EQ(written.find("leaf"), std::string::npos);
}

TEST(XmlElement, TextAndDeepText) {
  const El el = parsed(w_part(R"(a<w:r><w:t>b</w:t>c</w:r>d<w:t>e</w:t>)"));
  // Only the element's own text nodes count, giving "a" and "d"; the deep version adds nested text
  // in document order.
  EXPECT_EQ(el.text(), "ad");
  EXPECT_EQ(el.deep_text(), "abcde");
}

TEST(XmlElement, LocalIsTheNameAfterTheLastColon) {
  EXPECT_EQ(El("w:p").local(), "p");
  EXPECT_EQ(El("a:b:c").local(), "c");
  EXPECT_EQ(El("plain").local(), "plain");
}

TEST(XmlElement, ToXmlWritesTheSubtreeEscaped) {
  const El el = parsed(
      "<w:p xmlns:w=\"" + std::string(uri::NS_W) +
      "\" xmlns:x=\"urn:unknown\" w:a=\"1&amp;&quot;\" x:b=\"gone\"><w:r>a&lt;b\tc</w:r><x:ext><w:t/></x:ext><w:br/></w:p>");
  // The attribute and element with the unknown prefix are dropped, and the w:t inside goes too
  // although its own prefix is known. Namespace declarations are left out, and the tab becomes a
  // character reference.
  EXPECT_EQ(el.to_xml(), R"(<w:p w:a="1&amp;&quot;"><w:r>a&lt;b&#9;c</w:r><w:br/></w:p>)");

  El unknown("?:thing");
  unknown.nodes.emplace_back(El("w:p"));
  EXPECT_EQ(unknown.to_xml(), "");
}

TEST(XmlElement, PushTextMergesWithALastTextNode) {
  El el("a");
  xml::push_text(el, "x");
  xml::push_text(el, "y");
  el.nodes.emplace_back(El("b"));
  // The last node is now an element, so even empty text starts a third node instead of joining
  // "xy".
  xml::push_text(el, "");
  ASSERT_EQ(el.nodes.size(), 3u);
  EXPECT_EQ(*el.nodes[0].text(), "xy");
  EXPECT_EQ(*el.nodes[2].text(), "");
}

TEST(XmlElement, EqualityComparesNamesAttributesAndChildrenInOrder) {
  const El a = parsed(R"(<a x="1" y="2"><b/>t</a>)");
  EXPECT_EQ(a, parsed(R"(<a x="1" y="2"><b/>t</a>)"));
  // Attribute order counts here, although XML itself gives it no meaning.
  EXPECT_NE(a, parsed(R"(<a y="2" x="1"><b/>t</a>)"));
  EXPECT_NE(a, parsed(R"(<a x="1" y="2">t<b/></a>)"));
  EXPECT_NE(a, parsed(R"(<a x="1" y="2"><b/>u</a>)"));
}

}  // namespace
}  // namespace brivel::docx
