// The XML parser: names normalised by namespace, references, text merging,
// lenient structure, and the failures with their texts.

#include "docx/uris.h"
#include "docx/xml/parse.h"
#include "docx/xml/pull.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx {
namespace {

std::string show(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// A compact picture of a tree: name[attr="v" ...](child,"text",...).
std::string dump(const El& el) {
  std::string out = el.name;
  if (!el.attrs.empty()) {
    out += "[";
    for (size_t i = 0; i < el.attrs.size(); ++i) {
      if (i) out += " ";
      out += el.attrs[i].name + "=" + show(el.attrs[i].value);
    }
    out += "]";
  }
  if (!el.nodes.empty()) {
    out += "(";
    for (size_t i = 0; i < el.nodes.size(); ++i) {
      if (i) out += ",";
      out += el.nodes[i].is_el() ? dump(*el.nodes[i].el()) : show(*el.nodes[i].text());
    }
    out += ")";
  }
  return out;
}

// The outcome of parsing as one line: the dump, or "Kind: display text".
std::string outcome(std::string_view input) {
  auto root = xml::parse(input);
  if (!root) return std::string(kind_name(root.error().kind())) + ": " + root.error().to_string();
  return dump(*root);
}

std::string with_uris(std::string text) {
  const std::pair<std::string_view, std::string_view> uris[] = {
      {"{W}", uri::NS_W},         {"{A}", uri::NS_A},   {"{CT}", uri::NS_CT},
      {"{REL}", uri::NS_REL},     {"{SW}", uri::NS_STRICT_W}, {"{SR}", uri::NS_STRICT_R},
      {"{SA}", uri::NS_STRICT_A}, {"{V}", uri::NS_V},
  };
  for (const auto& [key, value] : uris) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, key.size(), value);
  }
  return text;
}

struct ParseCase {
  const char* input;
  const char* expected;
};

void run_table(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    const std::string input = with_uris(c.input);
    EXPECT_EQ(outcome(input), c.expected) << "input: " << input;
  }
}

TEST(XmlParse, NamesAreFixedByNamespaceNotByPrefix) {
  run_table({
      {R"(<w:document xmlns:w="{W}"><w:body><w:p/></w:body></w:document>)", "w:document(w:body(w:p))"},
      {R"(<x:p xmlns:x="{W}"><x:r/></x:p>)", "w:p(w:r)"},
      {R"(<p xmlns="{W}"><r/></p>)", "w:p(w:r)"},
      {R"(<w:p xmlns:w="{SW}" xmlns:r="{SR}" r:id="rId1"><a:blip xmlns:a="{SA}"/></w:p>)",
       R"(w:p[r:id="rId1"](a:blip))"},
      {R"(<Types xmlns="{CT}"><Default Extension="rels" ContentType="x"/></Types>)",
       R"(ct:Types(ct:Default[Extension="rels" ContentType="x"]))"},
      {R"(<Relationships xmlns="{REL}"><Relationship Id="rId1" Target="a.xml"/></Relationships>)",
       R"(rel:Relationships(rel:Relationship[Id="rId1" Target="a.xml"]))"},
      {R"(<a xmlns="urn:nobody"><b/></a>)", "?:a(?:b)"},
      {R"(<q:a><q:b q:c="1"/></q:a>)", R"(a(b[c="1"]))"},
      {R"(<w:a:b xmlns:w="{W}"/>)", "w:a:b"},
      {R"(<w:p xmlns:w="{W}" w:val="1" val="2" xml:space="preserve"/>)",
       R"(w:p[w:val="1" val="2" xml:space="preserve"])"},
  });
}

TEST(XmlParse, NamespaceDeclarationsHoldForTheirElementAndItsDescendants) {
  run_table({
      {R"(<a xmlns="{W}"><b xmlns="urn:x"><c/></b><d/></a>)", "w:a(?:b(?:c),w:d)"},
      {R"(<p:a xmlns:p="{W}"><p:b xmlns:p="{A}"><p:x/></p:b><p:c/></p:a>)", "w:a(a:b(a:x),w:c)"},
      {R"(<a xmlns="{W}"><b xmlns=""/><c/></a>)", "w:a(b,w:c)"},
      {R"(<a><p:b xmlns:p="{W}"/><p:c/></a>)", "a(w:b,c)"},
      {R"(<a xmlns:x="{W}" x:k="1"><x:b x:k="2" xmlns:x="{A}"/></a>)", R"(a[w:k="1"](a:b[a:k="2"]))"},
      // The same names as written, before, inside and after a scope that rebinds their prefix.
      {R"(<p:a xmlns:p="{W}"><p:x p:k="0"/><p:b xmlns:p="{A}"><p:x p:k="1"/></p:b><p:x p:k="2"/></p:a>)",
       R"(w:a(w:x[w:k="0"],a:b(a:x[a:k="1"]),w:x[w:k="2"]))"},
  });
}

TEST(XmlParse, ExtraPairsComeBeforeTheBuiltInTables) {
  const uri::NsPair extra[] = {{"vv", uri::NS_V}, {"w", "http://example.com/wordml"}};
  auto root = xml::parse_ns(with_uris(R"(<x:a xmlns:x="http://example.com/wordml"><v:s xmlns:v="{V}"/></x:a>)"),
                            extra);
  ASSERT_TRUE(root);
  EXPECT_EQ(dump(*root), "w:a(vv:s)");
}

TEST(XmlParse, ReferencesCdataAndCommentsMergeIntoOneTextNode) {
  run_table({
      {"<a>x&amp;y<![CDATA[<b>&amp;</b>]]>&#65;&#x42;z</a>", R"(a("x&y<b>&amp;</b>ABz"))"},
      {"<a>&lt;&gt;&apos;&quot;</a>", R"(a("<>'\""))"},
      {"<a>1&unknown;2&#0;3&#xD800;4&#x110000;5&#xZZ;6&#;7&#xFFFE;8</a>", R"(a("12345678"))"},
      {"<a>&#xA;&#9;&#x1F600;</a>", "a(\"\\n\\t\xF0\x9F\x98\x80\")"},
      {"<a>x<!--c-->y<?pi z?>w</a>", R"(a("xyw"))"},
      {"<a> <b/>\n</a>", R"(a(" ",b,"\n"))"},
      {"<a><![CDATA[]]></a>", R"(a(""))"},
      {"<a>&bogus;</a>", "a"},
      {"<a>x\r\ny</a>", R"(a("x\r\ny"))"},
      // References on both sides of markup, before the root and up to an
      // end of input without markup.
      {"<a>a&amp;b<b>c&lt;d&gt;</b>e&gt;f</a>", R"(a("a&b",b("c<d>"),"e>f"))"},
      {"x&amp;y<a>&amp;&amp;</a>", R"(a("&&"))"},
      {"<a>x&amp;y&lt;z", R"(a("x&y<z"))"},
  });
}

TEST(XmlParse, AttributeValuesAreNormalised) {
  run_table({
      {"<a v=\"x&#10;y\" w=\"x\ny\" q=\"p\r\nq\" t=\"1&amp;2&lt;\"/>",
       R"(a[v="x\ny" w="x y" q="p q" t="1&2<"])"},
      // References read as in text: one to an entity XML does not define
      // and a character reference to no character stand for nothing; a
      // value with a "&" that begins no reference is kept as written.
      {"<a z=\"a&bogus;b\tc\" y=\"&#0;\" u=\"x&y\" s=\"&s;\"/>", R"(a[z="ab c" y="" u="x&y" s=""])"},
      {"<a v=\"\xff\" \xff=\"1\"/>", "a[v=\"\xEF\xBF\xBD\" \xEF\xBF\xBD=\"1\"]"},
      {"<a b c=\"1\" d=2 e='3' =4 f = \"5\"/>", R"(a[c="1" e="3" f="5"])"},
      {R"(<a x="1" x="2"/>)", R"(a[x="1" x="2"])"},
      {R"(<a x="say 'hi'" y='a "b"'/>)", R"(a[x="say 'hi'" y="a \"b\""])"},
      {"<a\xff/>", "a\xEF\xBF\xBD"},
  });
}

TEST(XmlParse, StructureIsLenient) {
  run_table({
      {"<a><b><c></b></c></a>", "a(b(c))"},
      {"<a></a  >", "a"},
      {"<a></b>", "a"},
      {"<a><b>text", R"(a(b("text")))"},
      {"<a/>tail<b>", "a"},
      {"<a></a><<<&", "a"},
      {"<a/><b", "a"},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", "a(\"\xC3\xA9\")"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!--c--><a>\xC3\xA9</a>", "a(\"\xC3\xA9\")"},
      {"text before <a/>", "a"},
  });
}

TEST(XmlParse, DeclaredEntitiesAreNeverExpanded) {
  run_table({
      {R"(<!DOCTYPE a [<!ENTITY x "y>z"> <!-- ] > -->]><a>&x;</a>)", "a"},
      {R"(<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]><lolz a="&lol3;">&lol3;</lolz>)",
       R"(lolz[a=""])"},
  });
}

// Input that ends inside markup once the root is open was cut there: what
// stands before the cut is read, as when it is cut between elements, and
// the cut is noted with the element open at it.
TEST(XmlParse, InputCutInsideMarkupReadsUpToTheCut) {
  run_table({
      {"<a><b", "a"},
      {"<a><", "a"},
      {"<a><!-- x", "a"},
      {"<a><![CDATA[x", "a"},
      {"<a></a", "a"},
      {"<a>x<b>y &am", "a(\"x\",b(\"y \"))"},
      {"<a><b c=\"1\"><d e=\"", "a(b[c=\"1\"])"},
      // Cut inside a character: the text up to the last whole one.
      {"<a>ab\xe2\x82", "a(\"ab\")"},
      {"<a><b>\xc3\xa9\xc3", "a(b(\"\xc3\xa9\"))"},
      {"<a><b>\xf0", "a(b)"},
  });
  struct Row {
    const char* input;
    const char* fault;
  };
  for (const Row& row : {Row{"<a>\n<b>text", "the part ends with the element b open at line 2, column 8"},
                         Row{"<a>\n<b>text</b><c x=", "the part ends with the element a open at line 2, column 12"},
                         Row{"<a><b/>", "the part ends with the element a open at line 1, column 8"},
                         Row{"<a>\n<b>\xe6\x9d\xb1\xe4", "the part ends with the element b open at line 2, column 6"}}) {
    xml::Leniency noted;
    ASSERT_TRUE(xml::parse_noting(row.input, noted)) << row.input;
    EXPECT_TRUE(noted.cut) << row.input;
    EXPECT_EQ(noted.cut_fault(), row.fault);
  }
  xml::Leniency whole;
  ASSERT_TRUE(xml::parse_noting("<!DOCTYPE a><a>&x;&amp;&#65;</a>trailing <b", whole));
  EXPECT_FALSE(whole.cut);
  EXPECT_TRUE(whole.doctype);
  EXPECT_EQ(whole.unknown_entities, 1u);
  // References in attribute values count as those in text do, each
  // time, whether or not the tag is read again.
  xml::Leniency values;
  ASSERT_TRUE(xml::parse_noting(R"(<a><b v="&x;"/><b v="&x;"/><c w="&amp;&#0;" u="&y;&z;">&q;</c></a>)", values));
  EXPECT_EQ(values.unknown_entities, 5u);
}

// An attribute whose prefix is not declared is read by its local name,
// and noted by its element, so that markup kept to be written again can
// be told apart from markup that lost nothing.
TEST(XmlParse, UndeclaredAttributePrefixesAreNoted) {
  xml::Leniency noted;
  const auto root = xml::parse_noting(
      R"(<v:r xmlns:v="urn:schemas-microsoft-com:vml" zz:b="1" v:c="2" d="3"><v:s zz:b="1" zz:b="2" q:e="4"/></v:r>)",
      noted);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->attr("b"), "1");
  EXPECT_EQ(noted.undeclared_attributes, (std::vector<std::string>{"v:r b", "v:s b", "v:s e"}));
  xml::Leniency none;
  ASSERT_TRUE(xml::parse_noting(R"(<a xmlns:p="urn:p" p:b="1" xml:space="preserve"/>)", none));
  EXPECT_TRUE(none.undeclared_attributes.empty());
}

TEST(XmlParse, MalformedInputFailsWithTheParsersDescription) {
  run_table({
      {"<a>a & b</a>", "Xml: malformed XML: unterminated reference at line 1, column 6"},
      {"<a>&;</a>", "Xml: malformed XML: empty reference at line 1, column 4"},
      {"<a>&amp</a>", "Xml: malformed XML: unterminated reference at line 1, column 4"},
      {"</a>", "Xml: malformed XML: end tag </a> closes no open element at line 1, column 1"},
      {"<a x=\"1>", "Xml: malformed XML: unclosed tag at line 1, column 1"},
      {"<?xml version=\"1.0\"", "Xml: malformed XML: unclosed processing instruction at line 1, column 1"},
      {"<!DOCTYPE a [", "Xml: malformed XML: unclosed document type declaration at line 1, column 1"},
      {"<!ELEMENT a>", "Xml: malformed XML: unknown markup declaration at line 1, column 1"},
      {"<a></a b>", "Xml: malformed XML: malformed end tag at line 1, column 4"},
      {"<a>< b/></a>", "Xml: malformed XML: empty tag name at line 1, column 4"},
      {"<?xml version=\"1.0\"?><!-- only --><?pi?>", "Xml: malformed XML: no root element"},
      {"", "Xml: malformed XML: no root element"},
      {" \n ", "Xml: malformed XML: no root element"},
      // Indexes count from the part's start.
      {"<a>\xff</a>", "Xml: malformed XML: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index 3"},
      {"<a>ab\xe2\x82</a>", "Xml: malformed XML: cannot decode input using UTF-8: incomplete utf-8 byte sequence from index 5"},
      {"<a>\xe2\x82x</a>", "Xml: malformed XML: cannot decode input using UTF-8: invalid utf-8 sequence of 2 bytes from index 3"},
      {"<a>\xf0\x90\x80</a>", "Xml: malformed XML: cannot decode input using UTF-8: incomplete utf-8 byte sequence from index 3"},
      {"<a>&\xff;</a>", "Xml: malformed XML: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index 4"},
      {"<a>\n<b>\xff\xfe</b>\xc3", "Xml: malformed XML: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index 7"},
  });
}

// The tokenizer's events as one line: "kind:name|content;" for each, then
// the error text or "eof". Tags take a shorter road through the tokenizer
// than the rest; these inputs hold what could tell the two apart.
std::string events(std::string_view input) {
  static constexpr const char* KINDS[] = {"S", "M", "E", "T", "C", "!", "D", "P", "Y", "R", "eof"};
  xml::PullParser parser(input);
  std::string out;
  for (;;) {
    const auto ev = parser.next();
    if (!ev) return out + ev.error().to_string();
    if (ev->kind == xml::EventKind::Eof) return out + "eof";
    out += KINDS[static_cast<int>(ev->kind)];
    out += ":" + std::string(ev->name) + "|" + std::string(ev->content) + ";";
  }
}

TEST(XmlParse, TokenizerReadsTrickyTagsAsWritten) {
  const ParseCase cases[] = {
      {"<w:t xml:space=\"preserve\">a b</w:t>", "S:w:t| xml:space=\"preserve\";T:|a b;E:w:t|;eof"},
      // Quotes hide '>', '/' and the other quote; single quotes work alike.
      {"<a b=\"x>y\" c='1\"2>'>t</a>", "S:a| b=\"x>y\" c='1\"2>';T:|t;E:a|;eof"},
      {"<a b=\"/\">", "S:a| b=\"/\";eof"},
      {"<a b=/>", "M:a| b=;eof"},
      {"<a/><a /><a\t/>", "M:a|;M:a| ;M:a|\t;eof"},
      // Tabs, newlines and references in values stay as written.
      {"<a\tb=\"1\"\n c=\"&amp;\t&#x41;\"\r\n/>", "M:a|\tb=\"1\"\n c=\"&amp;\t&#x41;\"\r\n;eof"},
      // A name ends at white space, '/', '>' or '=', whatever it holds.
      {"<\xC3\xA9:\xC3\xBC \xC3\xA4=\"\xC3\xB6\"></\xC3\xA9:\xC3\xBC>",
       "S:\xC3\xA9:\xC3\xBC| \xC3\xA4=\"\xC3\xB6\";E:\xC3\xA9:\xC3\xBC|;eof"},
      {"<a=b>", "S:a|=b;eof"},
      {"<a\x01 b>", "S:a\x01| b;eof"},
      // Long names and values, read many bytes at a time.
      {"<abcdefghij\x01klmnopqrstuvwxyz\x1f" "0123456789 v=\"0123456789abcdef>'\" w='0123456789\"abcdef>'>"
       "</abcdefghij\x01klmnopqrstuvwxyz\x1f" "0123456789>",
       "S:abcdefghij\x01klmnopqrstuvwxyz\x1f" "0123456789| v=\"0123456789abcdef>'\" w='0123456789\"abcdef>';"
       "E:abcdefghij\x01klmnopqrstuvwxyz\x1f" "0123456789|;eof"},
      {"<abcdefghijklmnopq=rstuvwxyz0123456789>", "S:abcdefghijklmnopq|=rstuvwxyz0123456789;eof"},
      {"<abcdefghijklmnopq\trstuvwxyz0123456789/>", "M:abcdefghijklmnopq|\trstuvwxyz0123456789;eof"},
      {"<abcdefghijklmnopqrstuvwxyz0123456789", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a v=\"0123456789abcdefghijklmnopqrstuvwxyz>", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a v=\"0123456789abcdefghijklmnopqrstuvwxyz\" w=\"x\" 0123456789abcdefghijklmnop", "malformed XML: unclosed tag at line 1, column 1"},
      // White space may follow the name of an end tag; nothing else may.
      {"<a></a \t\r\n>", "S:a|;E:a|;eof"},
      {"<a></>", "S:a|;E:|;eof"},
      // Text, references, CDATA, comments and declarations between tags.
      {"<?xml version=\"1.0\"?><!-- c --><a>x&amp;y<![CDATA[<z>]]>w</a>",
       "D:|xml version=\"1.0\";!:| c ;S:a|;T:|x;R:amp|;T:|y;C:|<z>;T:|w;E:a|;eof"},
      // Failures, each with the text the tokenizer has always given.
      {"<a b=\"x>", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a b=\"x>y", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a b='x\">", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a", "malformed XML: unclosed tag at line 1, column 1"},
      {"<a b", "malformed XML: unclosed tag at line 1, column 1"},
      {"<", "malformed XML: unclosed tag at line 1, column 1"},
      {"< a>", "malformed XML: empty tag name at line 1, column 1"},
      {"<>", "malformed XML: empty tag name at line 1, column 1"},
      {"<a></a b>", "S:a|;malformed XML: malformed end tag at line 1, column 4"},
      {"</a b>", "malformed XML: malformed end tag at line 1, column 1"},
      {"<a></a", "S:a|;malformed XML: unclosed end tag at line 1, column 4"},
      {"<a></a></a>", "S:a|;E:a|;malformed XML: end tag </a> closes no open element at line 1, column 8"},
      {"</a >", "malformed XML: end tag </a> closes no open element at line 1, column 1"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(events(c.input), c.expected) << "input: " << show(c.input);
}

std::string nested(size_t depth, std::string_view innermost) {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += "<e>";
  s += innermost;
  for (size_t i = 0; i < depth; ++i) s += "</e>";
  return s;
}

TEST(XmlParse, ElementsPastTheNestingLimitAreCutAndMarked) {
  EXPECT_TRUE(xml::parse(nested(256, "")));
  const uint64_t before = xml::cuts_in_this_thread();
  const auto at_limit = xml::parse(nested(256, "<leaf/>"));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(xml::cuts_in_this_thread(), before);
  // The 257th level and all inside it are not read; an empty "#cut"
  // element stands in their place, and the rest of the part is read.
  for (const size_t depth : {size_t(257), size_t(100'000)}) {
    const uint64_t cuts = xml::cuts_in_this_thread();
    const auto cut = xml::parse("<r>" + nested(depth, "<deep>text</deep>") + "<after>kept</after></r>");
    ASSERT_TRUE(cut) << depth;
    EXPECT_EQ(xml::cuts_in_this_thread(), cuts + 1) << depth;
    const El* level = cut->els().first();
    for (size_t k = 1; k < 255; ++k) level = level->els().first();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->nodes.size(), 1u);
    ASSERT_NE(level->nodes[0].el(), nullptr);
    EXPECT_EQ(level->nodes[0].el()->name, "#cut") << depth;
    EXPECT_TRUE(level->nodes[0].el()->nodes.empty()) << depth;
    // Written out again, the mark is no element.
    EXPECT_EQ(level->to_xml(), "<e></e>") << depth;
    EXPECT_NE(cut->find("#cut"), nullptr);
    EXPECT_EQ(cut->child("after")->text(), "kept") << depth;
  }
}

TEST(XmlParse, ElementCountIsBounded) {
  EXPECT_TRUE(xml::detail::parse_ns_limited("<a><b/><c/></a>", {}, 3));
  const auto over = xml::detail::parse_ns_limited("<a><b/><c/><d></d></a>", {}, 3);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), "limit exceeded: too many XML elements");
  EXPECT_EQ(xml::MAX_ELEMENTS, 8'000'000u);
}

// Text in UTF-16 with a byte-order mark, from code points; `raw` units are
// put in as they are (for unpaired surrogates).
std::string utf16(std::u32string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (big_endian) out += {hi, lo};
    else out += {lo, hi};
  };
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      unit(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      unit(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      unit(static_cast<char16_t>(c));
    }
  }
  return out;
}

TEST(XmlParse, Utf16InputIsDecodedByItsByteOrderMark) {
  const std::u32string text = U"<a x=\"\u00E9\">z\U0001F600</a>";
  const std::string expected = "a[x=\"\xC3\xA9\"](\"z\xF0\x9F\x98\x80\")";
  EXPECT_EQ(outcome(utf16(text, false)), expected);
  EXPECT_EQ(outcome(utf16(text, true)), expected);
  // An odd last byte is ignored.
  EXPECT_EQ(outcome(utf16(text, false) + "x"), expected);
  // Unpaired surrogates become U+FFFD; the unit after a lone high one is read afresh.
  EXPECT_EQ(outcome(utf16(U"<a>\xD800" U"b\xDC00" U"c\xD800</a>", false)),
            "a(\"\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\")");
}

// The pieces of a split parse as one line: "root|piece;piece;..." with
// container children marked "+", or "Kind: display text".
std::string split_outcome(std::string_view input, size_t max_elements = xml::MAX_ELEMENTS) {
  xml::SplitParser parser(input, {}, "b", max_elements);
  auto root = parser.root();
  if (!root) return std::string(kind_name(root.error().kind())) + ": " + root.error().to_string();
  std::string out = dump(*root) + "|";
  for (;;) {
    auto piece = parser.next();
    if (!piece) return out + std::string(kind_name(piece.error().kind())) + ": " + piece.error().to_string();
    if (!*piece) return out;
    out += ((*piece)->in_container ? "+" : "") + dump((*piece)->el) + ";";
  }
}

// A piece's items give the tree the parser gives, also when built into a
// scratch element that held another tree before (larger, smaller, with
// texts where elements now stand), and answer the element queries alike.
TEST(XmlParse, PieceItemsGiveTheSameTree) {
  const std::string input = with_uris(
      "<w:document xmlns:w=\"{W}\"><w:body>"
      "<w:p w:a=\"1\"><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">a &amp; b</w:t></w:r>"
      "<w:r><w:t>x<![CDATA[<y>]]>z</w:t><w:tab/></w:r></w:p>"
      "<w:p/>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell text that is long</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<x:p xmlns:x=\"{W}\" x:val=\"2\" val=\"3\">text<x:r/>more</x:p>"
      "<w:p><w:r/></w:p>"
      "</w:body></w:document>");
  xml::SplitParser trees(input, {}, "w:body");
  xml::SplitParser flats(input, {}, "w:body");
  ASSERT_TRUE(trees.root());
  ASSERT_TRUE(flats.root());
  El scratch;
  for (;;) {
    auto tree = trees.next();
    auto flat = flats.next_flat();
    ASSERT_TRUE(tree && flat);
    ASSERT_EQ(*tree == nullptr, *flat == nullptr);
    if (!*tree) break;
    const El& expected = (*tree)->el;
    const xml::Flat& f = (*flat)->flat;
    EXPECT_EQ(dump(f.to_el(0)), dump(expected));
    f.to_el(0, scratch);
    EXPECT_EQ(dump(scratch), dump(expected));
    EXPECT_TRUE(scratch == expected);
    EXPECT_EQ(f.attr(0, "w:val"), expected.attr("w:val"));
    EXPECT_EQ(f.attr(0, "w:a"), expected.attr("w:a"));
    EXPECT_EQ(f.child(0, "w:r").has_value(), expected.child("w:r") != nullptr);
    if (const auto r = f.child(0, "w:r")) {
      EXPECT_EQ(dump(f.to_el(*r)), dump(*expected.child("w:r")));
    }
    El shell(expected.name);
    shell.attrs = expected.attrs;
    EXPECT_TRUE(f.shell(0) == shell) << dump(f.shell(0));
    EXPECT_EQ(dump(flats.tree()), dump(expected));
  }
}

TEST(XmlParse, SplitPartsComeOnePieceAtATime) {
  const ParseCase cases[] = {
      // The container's children one by one, the root's other children whole,
      // text directly in the root or the container dropped.
      {"<r a=\"1\">t<x/><b>u<p>1</p><q><i/>2</q></b><y>3</y></r>", "r[a=\"1\"]|x;+p(\"1\");+q(i,\"2\");y(\"3\");"},
      // Only the first container is split; a later one comes whole.
      {"<r><b><p/></b><b><p/></b></r>", "r|+p;b(p);"},
      {"<r><b/><b><p/></b></r>", "r|b(p);"},
      {"<r/>", "r|"},
      // Namespaces declared on the root hold for every piece.
      {"<w:document xmlns:w=\"{W}\"><w:body><w:p/></w:body></w:document>", "w:document|w:body(w:p);"},
      // Open elements at the end are closed, as in a whole parse.
      {"<r><b><p>x", "r|+p(\"x\");"},
      {"<r><b><p/><q>a & b</q></b></r>", "r|+p;Xml: malformed XML: unterminated reference at line 1, column 16"},
      // Each piece is built in the storage of the one before it and holds
      // exactly its own attributes, children and texts.
      {"<r><x a=\"1\">a text longer than fifteen</x><b><p a=\"1\" b=\"2\"><q c=\"3\">another long text node</q>"
       "<s/>tail</p><p/><p>x</p><p d=\"4\"><q/></p></b><y/></r>",
       "r|x[a=\"1\"](\"a text longer than fifteen\");+p[a=\"1\" b=\"2\"](q[c=\"3\"](\"another long text node\"),s,"
       "\"tail\");+p;+p(\"x\");+p[d=\"4\"](q);y;"},
      {"no root", "Xml: malformed XML: no root element"},
      // A tag met again byte for byte reads as it did only while the
      // declarations in force are the same: here its prefix is bound, then
      // undeclared, then bound to an unknown namespace, then bound again.
      {"<r xmlns:a=\"{W}\"><b><p><a:t a:v=\"1\"/></p><p xmlns:a=\"\"><a:t a:v=\"1\"/></p>"
       "<p xmlns:a=\"urn:x\"><a:t a:v=\"1\"/></p><p><a:t a:v=\"1\"/><a:t a:v=\"1\">x</a:t></p></b></r>",
       "r|+p(w:t[w:v=\"1\"]);+p(t[v=\"1\"]);+p(?:t[?:v=\"1\"]);+p(w:t[w:v=\"1\"],w:t[w:v=\"1\"](\"x\"));"},
      // Repeated tags keep their normalised values, and an empty tag and a
      // start tag written alike differ only in their content.
      {"<r><b><p><q v=\"a&amp;b\tc\"/><q v=\"a&amp;b\tc\"/><q v=\"a&amp;b\tc\">y</q></p></b></r>",
       "r|+p(q[v=\"a&b c\"],q[v=\"a&b c\"],q[v=\"a&b c\"](\"y\"));"},
  };
  for (const ParseCase& c : cases) {
    const std::string input = with_uris(c.input);
    EXPECT_EQ(split_outcome(input), c.expected) << "input: " << input;
  }
  // A piece's element may be moved out and kept; the pieces after it are
  // whole.
  {
    xml::SplitParser parser("<r><b><p a=\"1\"><q>a text longer than fifteen</q></p><p b=\"2\"><s/></p></b></r>", {},
                            "b");
    ASSERT_TRUE(parser.root());
    auto first = parser.next();
    ASSERT_TRUE(first && *first);
    const El kept = std::move((*first)->el);
    auto second = parser.next();
    ASSERT_TRUE(second && *second);
    EXPECT_EQ(dump((*second)->el), "p[b=\"2\"](s)");
    EXPECT_EQ(dump(kept), "p[a=\"1\"](q(\"a text longer than fifteen\"))");
    auto end = parser.next();
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, nullptr);
  }
  // The element limit counts every element, split or not.
  EXPECT_EQ(split_outcome("<r><b><p/><p/><p/></b></r>", 4), "r|+p;+p;Limit: limit exceeded: too many XML elements");
}

}  // namespace
}  // namespace brivel::docx
