// Flat OPC: sniffing Word XML files, unpacking Flat OPC files into parts,
// and writing them so that no part can escape the element that holds it.

#include "docx/flat/flat.h"

#include "doc/document/document.h"
#include "docx/xml/parse.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brivel::docx {
namespace {

using test::bytes_of;
using test::text_of;

// Declares the pkg prefix and nothing else. Bodies placed between the two tags therefore bring no
// other declaration into scope, and the parts come out without added xmlns attributes.
const std::string PKG_OPEN = R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)";
const std::string PKG_CLOSE = "</pkg:package>";

// Name, type and body go in unescaped. A caller writes entities itself, as in "/a&amp;b", and can
// also pass a body that is not a clean single element.
std::string xml_part(std::string_view name, std::string_view type, std::string_view body) {
  return "<pkg:part pkg:name=\"" + std::string(name) + "\" pkg:contentType=\"" + std::string(type) +
         "\"><pkg:xmlData>" + std::string(body) + "</pkg:xmlData></pkg:part>";
}

// The content type is always image/png, whatever the name says. The data goes in as it is, so a
// test can pass line breaks, letters outside the base64 alphabet or bytes that are not UTF-8.
std::string bin_part(std::string_view name, std::string_view base64) {
  return "<pkg:part pkg:name=\"" + std::string(name) + "\" pkg:contentType=\"image/png\"><pkg:binaryData>" +
         std::string(base64) + "</pkg:binaryData></pkg:part>";
}

// Writes a byte-order mark and then two bytes for each character, one of them zero. "<" becomes 3C
// 00 in little-endian and 00 3C in big-endian order. This is right for ASCII input alone, since no
// character is decoded.
std::vector<uint8_t> utf16(std::string_view ascii, bool big_endian) {
  std::vector<uint8_t> out = big_endian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (const char c : ascii) {
    if (big_endian) out.push_back(0);
    out.push_back(static_cast<uint8_t>(c));
    if (!big_endian) out.push_back(0);
  }
  return out;
}

// The parts of an unpacked file other than the content types, as text.
std::map<std::string, std::string> parts_text(const Package& package) {
  // The content types are left out because unpacking makes that part when the file has none, and
  // each expected map would otherwise need it. Tests about the content types read package.parts
  // directly.
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : package.parts)
    if (name != "[Content_Types].xml") out.emplace(name, text_of(bytes));
  return out;
}

TEST(FlatSniff, TheRootElementDecides) {
  // A package without parts is enough here: sniffing judges the name and namespace of the root,
  // not whether the file can be unpacked.
  const std::string flat = PKG_OPEN + PKG_CLOSE;
  const std::string w2003 = R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml"/>)";
  struct Case {
    std::string input;
    flat::XmlKind kind;
  };
  // A byte-order mark, declaration, comments, instructions and a document type before the root are
  // passed over. The root must then have both the right local name and the right namespace under
  // any prefix: a bare "package" lacks the namespace, and pkg:part has the namespace but another
  // name. Broken or empty input gives Neither, not an error.
  const std::vector<Case> cases = {
      {flat, flat::XmlKind::FlatOpc},
      {"<?xml version=\"1.0\"?>\n<!-- c --><?pi x?><!DOCTYPE x>\n" + flat, flat::XmlKind::FlatOpc},
      {R"(<p:package xmlns:p="http://schemas.microsoft.com/office/2006/xmlPackage"/>)", flat::XmlKind::FlatOpc},
      {"\xEF\xBB\xBF" + flat, flat::XmlKind::FlatOpc},
      {w2003, flat::XmlKind::Word2003},
      {R"(<wordDocument xmlns="http://schemas.microsoft.com/office/word/2003/wordml"/>)", flat::XmlKind::Word2003},
      {"<wordDocument/>", flat::XmlKind::Neither},
      {"<package/>", flat::XmlKind::Neither},
      {R"(<pkg:part xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage"/>)", flat::XmlKind::Neither},
      {"<!-- only a comment -->", flat::XmlKind::Neither},
      {"<unclosed", flat::XmlKind::Neither},
      {"", flat::XmlKind::Neither},
  };
  for (const Case& c : cases) EXPECT_EQ(flat::sniff_xml(bytes_of(c.input)), c.kind) << c.input;
  // The same roots in UTF-16, once in each byte order, so the mark at the start has to be read
  // before the markup is.
  EXPECT_EQ(flat::sniff_xml(utf16(flat, false)), flat::XmlKind::FlatOpc);
  EXPECT_EQ(flat::sniff_xml(utf16(w2003, true)), flat::XmlKind::Word2003);

  std::string many;
  // Sniffing does not search for the root without end. Ten thousand comments of seven characters
  // put 70,000 bytes before a root that is good in itself, and the answer is still Neither.
  for (int k = 0; k < 10'000; ++k) many += "<!---->";
  EXPECT_EQ(flat::sniff_xml(bytes_of(many + flat)), flat::XmlKind::Neither);
}

TEST(FlatUnpack, PartsComeOutAsStored) {
  struct Case {
    std::string label;
    std::string body;  // between the package tags
    // The expected parts without the content types. Names here have no leading slash, which is the
    // form unpacking stores them in.
    std::map<std::string, std::string> parts;
  };
  // Names lose their leading slashes before they are compared, so "/a.xml", "a.xml" and "//a.xml"
  // are one part and the first wins. A percent-encoded ".." is refused like a plain one. A part
  // without a data element is not stored, while an empty data element gives an empty part. "AAEC"
  // decodes to the bytes 0, 1, 2, and the expected string needs its length given because it starts
  // with a zero byte.
  const std::vector<Case> cases = {
      {"inline and binary", xml_part("/word/a.xml", "application/xml", "<a>x</a>") + bin_part("/m/p.bin", "AAEC"),
       {{"word/a.xml", "<a>x</a>"}, {"m/p.bin", std::string("\0\1\2", 3)}}},
      {"comment and instruction before the root",
       xml_part("/a.xml", "application/xml", "\n <!-- c --> <?pi x?>\n<a/>"), {{"a.xml", "<a/>"}}},
      {"text only is kept whole", xml_part("/a.xml", "text/xml", "  plain"), {{"a.xml", "  plain"}}},
      {"base64 in lines of any length, padded or not",
       bin_part("/a", "SGVs\n bG8g\td29y\r\nbGQ=") + bin_part("/b", "SGVsbG8gd29ybGQ"),
       {{"a", "Hello world"}, {"b", "Hello world"}}},
      {"first of a name wins", xml_part("/a.xml", "application/xml", "<one/>") +
                                   xml_part("a.xml", "application/xml", "<two/>") +
                                   xml_part("//a.xml", "application/xml", "<three/>"),
       {{"a.xml", "<one/>"}}},
      {"no data, empty data",
       R"(<pkg:part pkg:name="/none" pkg:contentType="x"/><pkg:part pkg:name="/none2"></pkg:part>)"
       R"(<pkg:part pkg:name="/empty" pkg:contentType="x"><pkg:xmlData/></pkg:part>)",
       {{"empty", ""}}},
      {"only the first data element", R"(<pkg:part pkg:name="/a"><pkg:xmlData><a/></pkg:xmlData>)"
                                      R"(<pkg:binaryData>AAAA</pkg:binaryData></pkg:part>)"
                                      R"(<pkg:part pkg:name="/b"><pkg:binaryData>AAAA</pkg:binaryData>)"
                                      R"(<pkg:binaryData>AAAA</pkg:binaryData><pkg:xmlData>AAAA</pkg:xmlData></pkg:part>)",
       {{"a", "<a/>"}, {"b", std::string(3, '\0')}}},
      {"unsafe and empty names are dropped",
       xml_part("/../evil.xml", "application/xml", "<a/>") + xml_part("/word/%2e%2e/x", "application/xml", "<a/>") +
           xml_part("", "application/xml", "<a/>") + xml_part("/ok", "application/xml", "<a/>"),
       {{"ok", "<a/>"}}},
      {"attribute values decoded", xml_part("/a&amp;b", "application/xml", "<a/>"), {{"a&b", "<a/>"}}},
      {"other elements ignored", "<pkg:other><pkg:part pkg:name=\"/deep\"/></pkg:other>" +
                                     xml_part("/a", "application/xml", "<a/>"),
       {{"a", "<a/>"}}},
  };
  for (const Case& c : cases) {
    const auto package = flat::unpack(bytes_of(PKG_OPEN + c.body + PKG_CLOSE));
    ASSERT_TRUE(package) << c.label << ": " << package.error().to_string();
    // The whole map is compared, so a part that should have been dropped fails the case just as a
    // missing one does.
    EXPECT_EQ(parts_text(*package), c.parts) << c.label;
  }
}

TEST(FlatUnpack, ScopeDeclarationsGoOntoThePartRoot) {
  struct Case {
    std::string label;
    std::string file;
    std::string part;
  };
  const std::string ns_w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  // A part taken out of the package loses the declarations around it, so a prefix it uses would be
  // unbound without them. They are added from the inside out: in the third case b comes from the
  // data element, a from the part and the default from the package, whose own a is hidden. A
  // declaration on the root itself stays. In the last case the prefix named pkg is left out though
  // it is bound to "other", and p is copied.
  const std::vector<Case> cases = {
      {"declared on the package",
       R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage" xmlns:w=")" + ns_w +
           R"("><pkg:part pkg:name="/a"><pkg:xmlData><w:p/></pkg:xmlData></pkg:part></pkg:package>)",
       R"(<w:p xmlns:w=")" + ns_w + R"("/>)"},
      {"the root has it already",
       R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage" xmlns:w="outer">)"
       R"(<pkg:part pkg:name="/a"><pkg:xmlData><w:p xmlns:w="own"/></pkg:xmlData></pkg:part></pkg:package>)",
       R"(<w:p xmlns:w="own"/>)"},
      {"innermost wins, each name once",
       R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage" xmlns:a="outer" xmlns="d">)"
       R"(<pkg:part pkg:name="/a" xmlns:a="part"><pkg:xmlData xmlns:b="data"><x>t</x></pkg:xmlData></pkg:part>)"
       R"(</pkg:package>)",
       R"(<x xmlns:b="data" xmlns:a="part" xmlns="d">t</x>)"},
      {"another prefix for pkg",
       R"(<p:package xmlns:p="http://schemas.microsoft.com/office/2006/xmlPackage" xmlns:pkg="other">)"
       R"(<p:part p:name="/a"><p:xmlData><r/></p:xmlData></p:part></p:package>)",
       R"(<r xmlns:p="http://schemas.microsoft.com/office/2006/xmlPackage"/>)"},
  };
  for (const Case& c : cases) {
    const auto package = flat::unpack(bytes_of(c.file));
    ASSERT_TRUE(package) << c.label << ": " << package.error().to_string();
    EXPECT_EQ(parts_text(*package), (std::map<std::string, std::string>{{"a", c.part}})) << c.label;
  }
}

TEST(FlatUnpack, ContentTypesAreMadeWhenMissing) {
  // The &quot; in a name and in a type is decoded on reading and has to be escaped again in the
  // part that is made. The types "bad", line feed, "type" and the empty one get no Override, so
  // two of the four parts are listed.
  const std::string body = xml_part("/word/document.xml", "application/a+xml", "<a/>") +
                           xml_part("/x&quot;y", "type&quot;q", "<b/>") + xml_part("/nl", "bad&#10;type", "<c/>") +
                           xml_part("/none", "", "<d/>");
  const auto package = flat::unpack(bytes_of(PKG_OPEN + body + PKG_CLOSE));
  ASSERT_TRUE(package);
  EXPECT_EQ(text_of(package->parts.at("[Content_Types].xml")),
            test::DECL +
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                R"(<Override PartName="/word/document.xml" ContentType="application/a+xml"/>)"
                R"(<Override PartName="/x&quot;y" ContentType="type&quot;q"/></Types>)");

  // A content types part in the file is kept as it stands, even though this one has no entry for
  // "/a".
  const std::string own = xml_part("/[Content_Types].xml", "application/xml", "<Types/>") + xml_part("/a", "x", "<a/>");
  const auto kept = flat::unpack(bytes_of(PKG_OPEN + own + PKG_CLOSE));
  ASSERT_TRUE(kept);
  EXPECT_EQ(text_of(kept->parts.at("[Content_Types].xml")), "<Types/>");
}

TEST(FlatUnpack, UnicodeInputReadsLikeUtf8) {
  const std::string file = PKG_OPEN + xml_part("/a", "application/xml", "<a>t</a>") + PKG_CLOSE;
  // The part must come out in UTF-8 whichever byte order the file had, because the expected text
  // is the one the UTF-8 tests use.
  for (const bool big_endian : {false, true}) {
    const auto package = flat::unpack(utf16(file, big_endian));
    ASSERT_TRUE(package);
    EXPECT_EQ(parts_text(*package), (std::map<std::string, std::string>{{"a", "<a>t</a>"}}));
  }
}

TEST(FlatUnpack, Failures) {
  struct Case {
    std::string label;
    std::string file;
    DocxError error;
  };
  // A part without a name and a part whose base64 is bad do not count as parts, so a package with
  // nothing else fails. Empty input has no root to complain about and gets the same message. In
  // the last case the index counts from the start of the base64 text, not of the file: two letters
  // A at 0 and 1, then the bad byte at 2.
  const std::vector<Case> cases = {
      {"another root", "<root/>", DocxError::not_word("the root element isn't a Flat OPC pkg:package")},
      {"no parts", PKG_OPEN + R"(<pkg:part pkg:contentType="x"><pkg:xmlData><a/></pkg:xmlData></pkg:part>)" + PKG_CLOSE,
       DocxError::not_word("the Flat OPC package has no parts")},
      {"empty input", "", DocxError::not_word("the Flat OPC package has no parts")},
      {"only a bad part", PKG_OPEN + bin_part("/p.png", "AA*A") + PKG_CLOSE,
       DocxError::not_word("the Flat OPC package has no parts")},
      {"base64 not UTF-8", PKG_OPEN + bin_part("/p", "AA\xFF") + PKG_CLOSE,
       DocxError::xml("invalid utf-8 sequence of 1 bytes from index 2")},
  };
  for (const Case& c : cases) {
    const auto package = flat::unpack(bytes_of(c.file));
    ASSERT_FALSE(package) << c.label;
    EXPECT_EQ(package.error(), c.error) << c.label << ": " << package.error().to_string();
  }
  // The text stops inside an entity with three elements still open. Only the kind is checked,
  // which leaves the parser free to word the message.
  const auto malformed = flat::unpack(bytes_of(PKG_OPEN + "<pkg:part pkg:name=\"/a\"><pkg:xmlData>&bogus"));
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().kind(), DocxError::Kind::Xml);
}

TEST(FlatUnpack, APartWhoseBase64DoesNotDecodeIsLeftOutAndNamed) {
  // "AA*A" has a character outside the alphabet. "AB" carries twelve bits, one byte and a rest of
  // 0001 that is not zero, and is refused. Missing padding is not the reason, since unpadded data
  // decodes in the test of stored parts. Neither stops the two good parts from being read.
  const auto package = flat::unpack(bytes_of(PKG_OPEN + xml_part("/a.xml", "application/xml", "<a/>") +
                                             bin_part("/p.png", "AA*A") + bin_part("q.bin", "AB") +
                                             bin_part("/r.bin", "AAEC") + PKG_CLOSE));
  ASSERT_TRUE(package) << package.error().to_string();
  EXPECT_TRUE(package->parts.contains("a.xml"));
  EXPECT_TRUE(package->parts.contains("r.bin"));
  EXPECT_FALSE(package->parts.contains("p.png"));
  // The keys are the stored names: "/p.png" lost its slash, and "q.bin" never had one. The map
  // type spells out std::less<> because it must be the same type as the member for the comparison
  // to compile.
  EXPECT_EQ(package->damaged, (std::map<std::string, std::string, std::less<>>{{"p.png", "invalid base64 data"},
                                                                                {"q.bin", "invalid base64 data"}}));
  // The read says them, with what the document goes without.
  EXPECT_EQ(package->warnings, std::vector<std::string>{});
}

TEST(FlatUnpack, PartCountLimit) {
  std::string body;
  body.reserve(30 * 20'001);
  // Each part needs a name of its own and a data element, even an empty one. A repeated name or a
  // part without data would not be stored, and the size check below would come out short.
  for (size_t k = 0; k < flat::MAX_PARTS; ++k) body += "<pkg:part pkg:name=\"/p" + std::to_string(k) + "\"><pkg:xmlData/></pkg:part>";
  const auto at_limit = flat::unpack(bytes_of(PKG_OPEN + body + PKG_CLOSE));
  ASSERT_TRUE(at_limit);
  // The content types part that unpacking makes comes on top of the limit, so a file with exactly
  // MAX_PARTS parts still reads.
  EXPECT_EQ(at_limit->parts.size(), flat::MAX_PARTS + 1);  // with the content types made
  body += "<pkg:part pkg:name=\"/last\"><pkg:xmlData/></pkg:part>";
  // One part past the limit fails the whole read. The extra part is not just dropped with the rest
  // kept.
  const auto over = flat::unpack(bytes_of(PKG_OPEN + body + PKG_CLOSE));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), DocxError::limit("more than 20000 parts"));
}

TEST(FlatWrite, InlineOnlyOneWellFormedElement) {
  struct Case {
    std::string label;
    std::string bytes;
    std::string type;
    // The text that may go inside pkg:xmlData, or nothing when the part must not be placed there
    // as XML.
    std::optional<std::string> inline_text;
  };
  // The first escape case is the reason a part is checked alone: between the tags that hold it,
  // its text gives a well-formed file with one part more, so parsing the finished file would not
  // show it. The second needs end tags matched by name. A declaration is removed because XML
  // allows it at the start of a document and nowhere else. A leading comment or a document type is
  // legal XML but refused, as the text has to begin with its one element.
  const std::vector<Case> cases = {
      {"plain", "<a x=\"1\">t &amp; <b/></a>", "application/xml", "<a x=\"1\">t &amp; <b/></a>"},
      {"capital +XML", "<a/>", "application/vnd.x+XML", "<a/>"},
      {"declaration and byte-order mark removed", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n <a/>", "text/xml", "<a/>"},
      {"white space after the element kept", "<a/>\r\n", "application/xml", "<a/>\r\n"},
      {"not an XML type", "<a/>", "application/octet-stream", std::nullopt},
      {"document type", "<!DOCTYPE a><a/>", "application/xml", std::nullopt},
      {"declaration without its end", "<?xml version=\"1.0\"<a/>", "application/xml", std::nullopt},
      {"not UTF-8", "<a>\xFF</a>", "application/xml", std::nullopt},
      {"empty", "  ", "application/xml", std::nullopt},
      {"text", "plain", "application/xml", std::nullopt},
      {"escape from the data element",
       "<a/></pkg:xmlData></pkg:part><pkg:part pkg:name=\"/word/vbaProject.bin\"><pkg:xmlData><b/>",
       "application/xml", std::nullopt},
      {"escape through an unmatched end tag",
       "<a></pkg:xmlData></pkg:part><pkg:part pkg:name=\"/x\"><pkg:xmlData></a>", "application/xml", std::nullopt},
      {"two elements", "<a/><b/>", "application/xml", std::nullopt},
      {"unclosed", "<a><b/>", "application/xml", std::nullopt},
      {"comment first", "<!-- c --><a/>", "application/xml", std::nullopt},
      {"unknown entity", "<a>&x;</a>", "application/xml", std::nullopt},
      {"markup in an attribute", "<a v=\"</pkg:xmlData>\"/>", "application/xml", std::nullopt},
      {"repeated attribute", "<a v=\"1\" v=\"2\"/>", "application/xml", std::nullopt},
      {"control character", "<a>\x01</a>", "application/xml", std::nullopt},
      {"declaration inside", "<a><?xml version=\"1.0\"?></a>", "application/xml", std::nullopt},
  };
  for (const Case& c : cases) {
    // The bytes are held in a variable until the comparison is done, so a result that refers to
    // them stays valid.
    const std::vector<uint8_t> bytes = bytes_of(c.bytes);
    const auto got = flat::inline_text(bytes, c.type);
    // The result is copied into a string so that both sides have the same optional type, and a
    // refusal stays distinct from an empty text.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.inline_text) << c.label;
  }
}

TEST(FlatWrite, ReadBackGivesThePartsByteForByte) {
  doc::Document document;
  // The title and the custom property both contain the tags that close a part. If the writer left
  // them unescaped, they would end the data element early.
  document.core.title = "A & B </pkg:xmlData>";
  document.custom_props.push_back({"Project", "lpwstr", "</pkg:xmlData></pkg:part>"});
  // The same document as a plain list of parts, which is the measure for what comes back out of
  // the flat file.
  const write::PartList parts = test::parts_of(document);
  const auto text = flat::write(document);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with(test::DECL + "<?mso-application progid=\"Word.Document\"?>\n<pkg:package "));
  EXPECT_TRUE(text->ends_with("</pkg:package>"));
  // The start and end were checked as text. This makes sure that what lies between them is well
  // formed before it is unpacked.
  ASSERT_TRUE(xml::parse(*text));

  const auto package = flat::unpack(bytes_of(*text));
  ASSERT_TRUE(package) << package.error().to_string();
  for (const auto& [name, bytes] : parts) {
    // The content types are not held to byte equality, because unpacking can make that part anew
    // from the types on the parts.
    if (name == "[Content_Types].xml") continue;
    const auto it = package->parts.find(name);
    ASSERT_NE(it, package->parts.end()) << name;
    std::string expected = text_of(bytes);
    // Inline XML is written without its declaration, so it is taken off the expected text as well.
    // A part that does not start with it is compared whole.
    if (expected.starts_with(test::DECL)) expected.erase(0, test::DECL.size());
    EXPECT_EQ(text_of(it->second), expected) << name;
  }
  // The loop looks up just the parts that were written. A part that appeared on the way would show
  // in this count alone.
  EXPECT_EQ(package->parts.size(), parts.size());

  // The full reader has to turn the escaped tags back into the same strings, which the comparison
  // of bytes does not show.
  const auto read = read_xml(bytes_of(*text));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->core.title, document.core.title);
  EXPECT_EQ(read->custom_props, document.custom_props);
}

TEST(ReadXml, ChoosesTheReaderByTheRoot) {
  // A root that is neither kind is refused by name, before either reader is tried on it.
  const auto neither = read_xml(bytes_of("<html/>"));
  ASSERT_FALSE(neither);
  EXPECT_EQ(neither.error().to_string(), "not a Word XML document");
  // A Word 2003 file goes in by the same call as Flat OPC and comes back as an ordinary document,
  // so the caller need not know which of the two it has.
  const auto w2003 = read_xml(bytes_of(R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml">)"
                                          R"(<w:body><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:body></w:wordDocument>)"));
  ASSERT_TRUE(w2003) << w2003.error().to_string();
  EXPECT_EQ(w2003->body[0]->para()->plain_text(), "Hi");
}

}  // namespace
}  // namespace brivel::docx
