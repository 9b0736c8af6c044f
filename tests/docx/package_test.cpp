// The OPC package: opening under the limits, part names, lookups,
// relationships and their targets, content types, writing packages, and a
// package made by another program.

#include "docx/package/manifest.h"
#include "docx/package/package.h"
#include "docx/uris.h"
#include "docx/zip/zip_reader.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::docx {
namespace {

using test::bytes_of;
using test::LogCapture;
using test::RawZip;
using test::text_of;

// A failed open is recorded with its error text, and an empty Package is handed back so that the
// caller still runs. EXPECT is used because ASSERT macros need a function that returns void.
Package open_ok(const std::vector<uint8_t>& archive) {
  auto package = Package::open(archive);
  EXPECT_TRUE(package) << (package ? "" : package.error().to_string());
  return package ? std::move(*package) : Package{};
}

// The names come in the iteration order of `parts`, which the expected lists below take to be byte
// order, not the order of the entries in the archive.
std::vector<std::string> names(const Package& package) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : package.parts) out.push_back(name);
  return out;
}

// The "(absent)" marker keeps a part that is not there apart from a part that is there with no
// bytes.
std::string part_text(const Package& package, std::string_view name) {
  const auto bytes = package.get(name);
  return bytes ? text_of(*bytes) : "(absent)";
}

// ------------------------------------------------------------------ limits

TEST(PackageOpen, EntryLimit) {
  RawZip at_limit;
  // The names differ, so no entry replaces another and the part count equals the entry count. The
  // contents are empty, so the size limits play no part.
  for (size_t i = 0; i < package::MAX_ENTRIES; ++i) at_limit.stored("p/" + std::to_string(i), "");
  EXPECT_EQ(open_ok(at_limit.build()).parts.size(), 20'000u);

  // The same builder gains one more entry and is built again: 20,000 entries open, 20,001 refuse
  // the whole file rather than dropping the extra one.
  at_limit.stored("one/more", "");
  const auto over = Package::open(at_limit.build());
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), DocxError::limit("20001 zip entries"));
  EXPECT_EQ(over.error().to_string(), "limit exceeded: 20001 zip entries");
}

// A deflated entry of `count` zero bytes that declares `declared`.
RawZip::Item zeros(std::string name, uint64_t count, uint64_t declared) {
  // Compressing 256 MiB is slow, so the bytes and their CRC are kept for the whole test run, keyed
  // by the uncompressed count. Each item gets its own copy, so a test can alter it without
  // touching the cache.
  static std::map<uint64_t, std::pair<std::vector<uint8_t>, uint32_t>> cache;
  auto it = cache.find(count);
  if (it == cache.end()) it = cache.emplace(count, test::deflated_zeros(count)).first;
  RawZip::Item item;
  item.name = std::move(name);
  item.data = it->second.first;
  item.crc = it->second.second;
  // Method 8 is deflate. The CRC belongs to the real content, while the size below is whatever the
  // caller wants declared, so the two can disagree.
  item.method = 8;
  item.size = declared;
  return item;
}

// This is 268,435,456 bytes, so one byte more gives the 268435457 in the messages below.
constexpr uint64_t MIB256 = package::MAX_PART_BYTES;

// A part is left out for holding too much or for declaring too much, with a different message for
// each. Neither stops the rest of the package from opening.
TEST(PackageOpen, APartPastTheSizeLimitIsLeftOutUnread) {
  {
    RawZip raw;
    raw.add(zeros("word/big.bin", MIB256, MIB256));
    const Package package = open_ok(raw.build());
    // The limit is inclusive: a part of exactly 256 MiB is kept.
    EXPECT_EQ(package.get("word/big.bin")->size(), MIB256);
    EXPECT_TRUE(package.too_large.empty());
  }
  {
    RawZip raw;
    // The declared size passes the first check, so only counting the bytes while they are
    // decompressed can stop this part.
    raw.add(zeros("word/big.bin", MIB256 + 1, MIB256));  // declares less than it holds
    raw.stored("word/small.xml", "<a/>");
    const Package package = open_ok(raw.build());
    EXPECT_EQ(names(package), std::vector<std::string>{"word/small.xml"});
    EXPECT_FALSE(package.get("word/big.bin"));
    // `get` just finds nothing, so `damage` is the way to learn why a part was left out.
    EXPECT_EQ(package.damage("word/big.bin"), DocxError::limit("part word/big.bin decompresses past the size limit"));
  }
  {
    RawZip raw;
    raw.deflated("/word/claims.bin", "tiny");
    // The entry really holds four bytes; the declared size alone is enough to leave it out.
    // `last()` is the entry just added, so the change must follow its `deflated` call.
    raw.last().size = MIB256 + 1;
    const Package package = open_ok(raw.build());
    EXPECT_TRUE(package.parts.empty());
    // The reason is kept under the name without its leading slash, and the lookup ignores case.
    EXPECT_EQ(package.damage("Word/Claims.bin"), DocxError::limit("part word/claims.bin declares 268435457 bytes"));
    // A part left out for its size gives an error here, while a name the archive never had gives a
    // success holding nothing, as XmlParsesOnDemand shows.
    auto xml = package.xml("word/claims.bin");
    ASSERT_FALSE(xml);
    EXPECT_EQ(xml.error().to_string(), "limit exceeded: part word/claims.bin declares 268435457 bytes");
  }
}

TEST(PackageOpen, PackageSizeLimit) {
  {
    RawZip raw;
    // Two parts of 256 MiB fill the package limit exactly, and the empty third part adds nothing,
    // so all three are kept.
    raw.add(zeros("a.bin", MIB256, MIB256)).add(zeros("b.bin", MIB256, MIB256)).stored("c.xml", "");
    const Package package = open_ok(raw.build());
    EXPECT_EQ(names(package), (std::vector<std::string>{"a.bin", "b.bin", "c.xml"}));
  }
  {
    // The package as a whole past its limit still refuses the file.
    RawZip raw;
    // One byte more than 512 MiB in total. Unlike a single part that is too large, this fails the
    // open, and the error names the part that crossed the limit.
    raw.add(zeros("a.bin", MIB256, MIB256)).add(zeros("b.bin", MIB256, MIB256)).stored("c.xml", "x");
    const auto over = Package::open(raw.build());
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().to_string(), "limit exceeded: the package decompresses past its size limit at part c.xml");
  }
}

TEST(PackageOpen, SizesAsAPersonReadsThem) {
  // 260 MiB is 272,629,760 bytes, so the 846 bytes above it are rounded away. The 1536 bytes below
  // are 1.5 KiB and round up to 2. Under 1024 the count is given in bytes, with a singular for 1.
  EXPECT_EQ(package::size_text(272'630'606), "260 MiB");
  EXPECT_EQ(package::size_text(300ull << 20), "300 MiB");
  EXPECT_EQ(package::size_text(5ull << 30), "5 GiB");
  EXPECT_EQ(package::size_text(1536), "2 KiB");
  EXPECT_EQ(package::size_text(1), "1 byte");
  EXPECT_EQ(package::size_text(1000), "1000 bytes");
}

// ------------------------------------------------------------------ names

TEST(PackageOpen, PartNamesFromEntryNames) {
  LogCapture log;
  RawZip raw;
  // Leading slashes are dropped, even two of them, before names are compared, so the first and
  // last entries are the same part. Names that end in a slash or a backslash are folders and make
  // no part.
  raw.stored("/word/document.xml", "first")
      .stored("word/", "")
      .stored("media\\", "")
      .stored("//docProps/app.xml", "app")
      .stored("word/document.xml", "second");
  const Package package = open_ok(raw.build());
  EXPECT_EQ(names(package), (std::vector<std::string>{"docProps/app.xml", "word/document.xml"}));
  EXPECT_EQ(part_text(package, "word/document.xml"), "second");  // the later entry wins
  // The whole log is compared, which also shows that the folder entries are passed over without a
  // warning.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "docx: zip entry word/document.xml appears more than once; the later one is kept"}));
}

TEST(PackageOpen, UnsafePartNamesAreSkippedWithAWarning) {
  // These cover backslashes, dot segments, empty segments, control characters including 0x7F, and
  // the percent-encoded forms of slash, dot and backslash, with hex digits in either case.
  const char* unsafe[] = {
      "word\\document.xml", "../evil.xml",    "word/../../evil.xml", "word/./a.xml",  "word//a.xml",
      "a/.",                "..",             "word/a\x01.xml",      "word/a\x7F",    "word%2Fa.xml",
      "word/%2e%2e/a.xml",  "a%5cb",          "%2E",
  };
  for (const char* name : unsafe) {
    // A new capture for every name keeps the count of one warning true for that name alone. The
    // good entry beside the bad one shows that only the bad one is lost.
    LogCapture log;
    RawZip raw;
    raw.stored(name, "bad").stored("word/ok.xml", "good");
    const Package package = open_ok(raw.build());
    EXPECT_EQ(names(package), (std::vector<std::string>{"word/ok.xml"})) << name;
    ASSERT_EQ(log.messages().size(), 1u) << name;
    EXPECT_TRUE(log.messages()[0].starts_with("docx: skipping zip entry 0 with the unsafe part name \"")) << name;
  }
  // Control characters are escaped in the warning.
  LogCapture log;
  RawZip raw;
  raw.stored("a\nb", "x");
  open_ok(raw.build());
  // The escape is `\x0a` and the `b` after it is the last letter of the name. The newline itself
  // never reaches the log, so the warning stays on one line.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"docx: skipping zip entry 0 with the unsafe part name \"a\\x0ab\""}));

  // A percent sign is refused only when it encodes a slash, a dot or a backslash: `%20` passes,
  // and so do the incomplete `x%` and `%2`.
  const char* safe[] = {"[Content_Types].xml", "word/media/image 1.png", "a%20b.xml", "customXml/item1.xml", "x%", "%2"};
  for (const char* name : safe) EXPECT_TRUE(package::part_name_ok(name)) << name;
  EXPECT_FALSE(package::part_name_ok(""));
}

TEST(PackageOpen, UnreadableEntriesCostOnlyThemselves) {
  LogCapture log;
  RawZip raw;
  raw.stored("a.xml", "a");
  raw.stored("locked.xml", "secret");
  // Bit 0 of the flags marks an encrypted entry. Each change through `last()` applies to the entry
  // added just before it, so the order of these lines matters.
  raw.last().flags = 1;
  raw.stored("odd.xml", "odd");
  raw.last().method = 14;
  raw.stored("bad.xml", "crc");
  // Flipping one bit makes the stored checksum differ from the real one whatever its value.
  raw.last().crc ^= 1;
  raw.stored("z.xml", "z");
  const Package package = open_ok(raw.build());
  // Where checksums are not enforced, bad.xml would be read like the others and both lists below
  // would differ. The skip comes after the open, so that build still runs the opening itself.
  if (!test::CRC_CHECKED) GTEST_SKIP() << "a fuzzing build takes any ZIP checksum";
  EXPECT_EQ(names(package), (std::vector<std::string>{"a.xml", "z.xml"}));
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "docx: skipping unreadable zip entry 1: the entry is encrypted",
                                "docx: skipping unreadable zip entry 2: unsupported compression method 14",
                                "docx: zip entry bad.xml unreadable: CRC mismatch",
                            }));
}

TEST(PackageOpen, ArchivesTheFacilityRejects) {
  const auto not_zip = Package::open(bytes_of("<?xml version=\"1.0\"?><w:document/>"));
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind(), DocxError::Kind::Zip);
  // Only the prefix is compared, since the rest of the message is the archive reader's own reason.
  EXPECT_TRUE(not_zip.error().to_string().starts_with("not a valid zip package: "));
  // An archive without entries is still an archive: it opens as a package with no parts.
  EXPECT_TRUE(open_ok(RawZip().build()).parts.empty());
}

// ------------------------------------------------------------------ lookups

TEST(PackageGet, ExactThenIgnoringCase) {
  RawZip raw;
  // Two names that differ only in case stay two parts; neither replaces the other, as an exact
  // repeat would.
  raw.stored("word/document.xml", "lower").stored("WORD/document.xml", "upper");
  const Package package = open_ok(raw.build());
  EXPECT_EQ(part_text(package, "word/document.xml"), "lower");
  EXPECT_EQ(part_text(package, "WORD/document.xml"), "upper");
  // The slash is dropped before the exact match is tried, so this finds the lower-case part and
  // never reaches the search that ignores case.
  EXPECT_EQ(part_text(package, "/word/document.xml"), "lower");
  EXPECT_EQ(part_text(package, "Word/Document.XML"), "upper");  // first in byte order: "WORD" < "word"
  EXPECT_EQ(part_text(package, "word/missing.xml"), "(absent)");

  RawZip only_lower;
  only_lower.stored("word/document.xml", "only");
  EXPECT_EQ(part_text(open_ok(only_lower.build()), "Word/Document.XML"), "only");
}

TEST(PackageGet, XmlParsesOnDemand) {
  RawZip raw;
  // The bare `&` makes bad.xml malformed, yet the package opens, because a part is parsed only
  // when `xml` asks for it.
  raw.stored("good.xml", "<a><b/></a>").stored("bad.xml", "<a>&</a>");
  const Package package = open_ok(raw.build());
  const auto good = package.xml("good.xml");
  // There are two layers to check: whether parsing succeeded, and whether there was a part to
  // parse. An absent part passes the first and fails the second.
  ASSERT_TRUE(good && *good);
  EXPECT_EQ((*good)->name, "a");
  const auto absent = package.xml("none.xml");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  const auto bad = package.xml("bad.xml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), DocxError::Kind::Xml);
}

// ------------------------------------------------------------------ relationships

std::string rels_xml(std::string_view body) {
  // The raw string ends just after the quote that opens the `xmlns` value, and the next literal
  // closes that quote. The views are made strings because `+` does not join a string and a
  // string_view.
  return std::string(R"(<?xml version="1.0"?><Relationships xmlns=")") + std::string(uri::NS_REL) + "\">" +
         std::string(body) + "</Relationships>";
}

TEST(PackageRels, TargetsResolveAgainstTheSourceFolder) {
  RawZip raw;
  // For rId3, `media/../../../x.png` from `word` goes up past the root; the extra step is ignored,
  // leaving `x.png`. The relationships without an Id or a Target and the `Other` element are
  // dropped, while a lacking Type just reads as empty.
  raw.stored("word/_rels/document.xml.rels", rels_xml(R"(
    <Relationship Id="rId1" Type="t/image" Target="../media/image1.png"/>
    <Relationship Id="rId2" Type="t/image" Target="/word/media/x.png"/>
    <Relationship Id="rId3" Type="t/image" Target="media/../../../x.png"/>
    <Relationship Id="rId4" Type="t/part" Target="a.xml#frag"/>
    <Relationship Id="rId5" Type="t/link" Target="https://example.com/a?b#c" TargetMode="EXTERNAL"/>
    <Relationship Id="rId6" Target="styles.xml"/>
    <Relationship Id="rId7" Type="t/none"/>
    <Relationship Type="t/none" Target="x.xml"/>
    <Relationship Id="rId8" Type="t/self" Target=""/>
    <Relationship Id="rId9" Type="t/dots" Target="./sub/./b.xml"/>
    <Other Id="rId10" Target="x"/>)"));
  const Package package = open_ok(raw.build());
  const Rels rels = package.rels("word/document.xml");
  // The external target is kept as written, fragment included, and its TargetMode is matched
  // ignoring case. Internal targets lose their fragment, and the empty one of rId8 resolves to the
  // source's folder.
  const std::vector<Rel> expected = {
      {"rId1", "t/image", "media/image1.png", false},
      {"rId2", "t/image", "word/media/x.png", false},
      {"rId3", "t/image", "x.png", false},
      {"rId4", "t/part", "word/a.xml", false},
      {"rId5", "t/link", "https://example.com/a?b#c", true},
      {"rId6", "", "word/styles.xml", false},
      {"rId8", "t/self", "word", false},
      {"rId9", "t/dots", "word/sub/b.xml", false},
  };
  EXPECT_EQ(rels.list, expected);
  EXPECT_EQ(package.rels("/word/document.xml").list, expected);
  EXPECT_EQ(rels.by_id("rId4")->target, "word/a.xml");
  // Ids are compared exactly, unlike part names, which fall back to ignoring case.
  EXPECT_EQ(rels.by_id("RID4"), nullptr);
  EXPECT_TRUE(package.rels("word/styles.xml").list.empty());
}

TEST(PackageRels, LookupByIdTakesTheFirstOfAnId) {
  RawZip raw;
  raw.stored("word/_rels/document.xml.rels", rels_xml(R"(
    <Relationship Id="rId1" Type="t/a" Target="first.xml"/>
    <Relationship Id="rId2" Type="t/b" Target="two.xml"/>
    <Relationship Id="rId1" Type="t/a" Target="second.xml"/>
    <Relationship Id="" Type="t/c" Target="empty.xml"/>)"));
  const Package package = open_ok(raw.build());
  const Rels rels = package.rels("word/document.xml");
  // The repeated Id stays in the list, and so does the empty one. An empty Id can be looked up,
  // whereas a relationship with no Id attribute is dropped.
  ASSERT_EQ(rels.list.size(), 4u);
  ASSERT_NE(rels.by_id("rId1"), nullptr);
  EXPECT_EQ(rels.by_id("rId1")->target, "word/first.xml");
  EXPECT_EQ(rels.by_id("rId2")->target, "word/two.xml");
  EXPECT_EQ(rels.by_id("")->target, "word/empty.xml");
  EXPECT_EQ(rels.by_id("rId3"), nullptr);

  // A copy answers from its own list; a list changed directly is still searched.
  Rels copy = rels;
  // `list` is open to direct changes, so `by_id` must not depend on `add` having seen every
  // record. Any index kept for speed has to notice such changes, in copies too.
  copy.list.push_back({"rId3", "t/d", "word/three.xml", false});
  EXPECT_EQ(copy.by_id("rId3")->target, "word/three.xml");
  EXPECT_EQ(copy.by_id("rId1")->target, "word/first.xml");
  Rels assigned;
  assigned.list = {{"x", "t", "a", false}, {"x", "t", "b", false}};
  EXPECT_EQ(assigned.by_id("x")->target, "a");
  // Here `add` follows a direct assignment: the new Id must be found, and the first of the two `x`
  // records must still win.
  assigned.add({"y", "t", "c", false});
  EXPECT_EQ(assigned.by_id("y")->target, "c");
  EXPECT_EQ(assigned.by_id("x")->target, "a");
}

TEST(PackageRels, ResolveTable) {
  struct Case {
    std::string_view folder, target, result;
  };
  // `#only` is empty once its fragment is cut, which leaves the folder itself. In `..//c` the
  // empty segment is skipped, so `a/b` goes up to `a` and then to `a/c`. Percent escapes are not
  // decoded, so `%2e%2e` stays an ordinary segment.
  const Case cases[] = {
      {"word", "../media/image1.png", "media/image1.png"},
      {"word", "/word/media/x.png", "word/media/x.png"},
      {"word", "media/../../../x.png", "x.png"},
      {"word", "a.xml#frag", "word/a.xml"},
      {"word", "#only", "word"},
      {"", "word/document.xml", "word/document.xml"},
      {"", "", ""},
      {"a/b", "..//c", "a/c"},
      {"a/b", "%2e%2e/c", "a/b/%2e%2e/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(package::resolve(c.folder, c.target), c.result) << c.folder << " " << c.target;
}

TEST(PackageRels, ThePackageAndUnreadableRelationships) {
  LogCapture log;
  RawZip raw;
  raw.stored("_rels/.rels", rels_xml(R"(<Relationship Id="rId1" Type="t" Target="word/document.xml"/>)"));
  // The bare `&` comes after a well-formed relationship, yet the list ends up empty: one error
  // discards the whole part, not just what follows it.
  raw.stored("word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"a\" Target=\"b\"/>a & b</Relationships>");
  raw.stored("word/document.xml", "<w:document/>");
  const Package package = open_ok(raw.build());
  EXPECT_EQ(package.rels("").list, (std::vector<Rel>{{"rId1", "t", "word/document.xml", false}}));
  EXPECT_TRUE(package.rels("word/document.xml").list.empty());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_TRUE(log.messages()[0].starts_with(
      "docx: ignoring unreadable relationships word/_rels/document.xml.rels: malformed XML: "))
      << log.messages()[0];
  // The document still opens; its other parts are there.
  EXPECT_EQ(part_text(package, "word/document.xml"), "<w:document/>");

  // The `_rels` folder sits beside the source part, and `.rels` is added to the full file name.
  // The empty name stands for the package itself and gives `_rels/.rels`.
  EXPECT_EQ(package::rels_part_name("word/document.xml"), "word/_rels/document.xml.rels");
  EXPECT_EQ(package::rels_part_name(""), "_rels/.rels");
  EXPECT_EQ(package::rels_part_name("/customXml/item1.xml"), "customXml/_rels/item1.xml.rels");
  EXPECT_EQ(package::rels_part_name("a.xml"), "_rels/a.xml.rels");
}

TEST(PackageRels, TypesMatchByTheirLastSegment) {
  const std::string strict_styles = "http://purl.oclc.org/ooxml/officeDocument/relationships/styles";
  // Strict and transitional files use different addresses for the same relationship, so only the
  // text after the last slash is compared. It must match as a whole: `stylesWithEffects` is not
  // `styles`.
  EXPECT_TRUE(package::rel_is(uri::REL_STYLES, strict_styles));
  EXPECT_TRUE(package::rel_is("styles", uri::REL_STYLES));
  EXPECT_TRUE(package::rel_is("x", "x"));
  EXPECT_FALSE(package::rel_is(uri::REL_STYLES, uri::REL_NUMBERING));
  EXPECT_FALSE(package::rel_is(uri::REL_STYLES, "stylesWithEffects"));

  Rels rels;
  rels.list = {{"rId1", std::string(uri::REL_THEME), "word/theme/theme1.xml", false},
               {"rId2", strict_styles, "word/styles.xml", false},
               {"rId3", std::string(uri::REL_STYLES), "word/other.xml", false}};
  ASSERT_NE(rels.by_type(uri::REL_STYLES), nullptr);
  // The first match in list order wins. The third record equals the wanted type exactly, but the
  // strict one before it is taken.
  EXPECT_EQ(rels.by_type(uri::REL_STYLES)->id, "rId2");
  EXPECT_EQ(rels.by_type(uri::REL_NUMBERING), nullptr);
}

TEST(PackageRels, RelativeTargets) {
  struct Case {
    std::string_view from, to, result;
  };
  // Shared folders are dropped and each folder left in the source becomes one `../`, so
  // `word/a/b.xml` needs two to reach `c.xml`. A colon in the first segment would read as a URI
  // scheme, hence `./a:b.bin`; in `sub/a:b.bin` it comes later and needs no prefix. In the last
  // case the target is a part named `word`, not the source's folder.
  const Case cases[] = {
      {"word/document.xml", "word/media/image1.png", "media/image1.png"},
      {"word/document.xml", "customXml/item1.xml", "../customXml/item1.xml"},
      {"word/a/b.xml", "c.xml", "../../c.xml"},
      {"word/document.xml", "word/styles.xml", "styles.xml"},
      {"document.xml", "word/x.xml", "word/x.xml"},
      {"word/document.xml", "word/a:b.bin", "./a:b.bin"},
      {"word/document.xml", "word/sub/a:b.bin", "sub/a:b.bin"},
      {"customXml/item1.xml", "customXml/itemProps1.xml", "itemProps1.xml"},
      {"word/word.xml", "word", "../word"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(package::relative(c.from, c.to), c.result) << c.from << " -> " << c.to;
    if (c.to.find(':') == std::string_view::npos) {
      // The folder is what precedes the last slash. Without a slash the length must be 0, because
      // npos as a length would take the whole name. Resolving the relative target from this folder
      // must give back the full name.
      const std::string_view folder = c.from.substr(0, c.from.rfind('/') == std::string_view::npos ? 0 : c.from.rfind('/'));
      EXPECT_EQ(package::resolve(folder, package::relative(c.from, c.to)), c.to);
    }
  }
}

// ------------------------------------------------------------------ content types

TEST(PackageContentTypes, OverridesThenDefaults) {
  RawZip raw;
  raw.stored("[Content_Types].xml", std::string(R"(<Types xmlns=")") + std::string(uri::NS_CT) + R"(">
    <Default Extension="PNG" ContentType="image/png"/>
    <Default Extension="xml" ContentType="application/xml"/>
    <Default Extension="xml" ContentType="second/ignored"/>
    <Override PartName="/word/document.xml" ContentType="main"/>
    <Override PartName="/WORD/DOCUMENT.XML" ContentType="ignored"/>
    <Override PartName="/word/styles.xml"/>
    <Other Extension="bin" ContentType="application/bin"/>
  </Types>)");
  const Package package = open_ok(raw.build());
  const ContentTypes types = ContentTypes::read(package);
  // Names are matched ignoring case and the leading slash, and an override goes before the default
  // for the extension, which would give `application/xml` here.
  EXPECT_EQ(types.of("/WORD/Document.xml"), "main");
  EXPECT_EQ(types.of("word/document.xml"), "main");
  EXPECT_EQ(types.of("media/IMAGE.PNG"), "image/png");
  // Its override has no ContentType and so is not kept; the default for `xml` answers instead.
  EXPECT_EQ(types.of("word/styles.xml"), "application/xml");
  EXPECT_EQ(types.of("x.bin"), "application/bin");  // any element but Override is a default
  EXPECT_EQ(types.of("noext"), std::nullopt);
  EXPECT_EQ(types.of("a.gif"), std::nullopt);
  // Of three overrides, one repeats a name in another case and one has no type. The defaults are
  // `png`, the first `xml` and `bin`.
  EXPECT_EQ(types.overrides.size(), 1u);
  EXPECT_EQ(types.defaults.size(), 3u);
}

TEST(PackageContentTypes, AbsentOrUnreadable) {
  EXPECT_TRUE(ContentTypes::read(open_ok(RawZip().stored("a.xml", "<a/>").build())).defaults.empty());
  LogCapture log;
  // A content types part that cannot be parsed costs a warning and leaves both tables empty; it
  // does not fail the read.
  const ContentTypes types = ContentTypes::read(open_ok(RawZip().stored("[Content_Types].xml", "<Types").build()));
  EXPECT_TRUE(types.overrides.empty() && types.defaults.empty());
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"docx: ignoring unreadable [Content_Types].xml: malformed XML: unclosed tag at line 1, column 1"}));
}

// ------------------------------------------------------------------ a package made elsewhere

TEST(PackageFixture, APackageMadeByInfoZipOpens) {
  LogCapture log;
  const Package package = open_ok(test::read_file(test::data_path("minimal.docx")));
  // Byte order puts `[` before `_` and both before the lower-case letters.
  EXPECT_EQ(names(package), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml",
                                                      "docProps/core.xml", "word/_rels/document.xml.rels",
                                                      "word/document.xml", "word/media/image1.png",
                                                      "word/styles.xml"}));
  EXPECT_TRUE(log.messages().empty());

  const Rels root = package.rels("");
  ASSERT_NE(root.by_type(uri::REL_OFFICE_DOCUMENT), nullptr);
  EXPECT_EQ(root.by_type(uri::REL_OFFICE_DOCUMENT)->target, "word/document.xml");
  EXPECT_EQ(root.by_type(uri::REL_CORE_PROPERTIES)->target, "docProps/core.xml");

  const Rels main = package.rels("word/document.xml");
  // The external link keeps its query and its `#top` fragment, while the internal targets have
  // become full part names.
  EXPECT_EQ(main.list, (std::vector<Rel>{
                           {"rId1", std::string(uri::REL_STYLES), "word/styles.xml", false},
                           {"rId2", std::string(uri::REL_IMAGE), "word/media/image1.png", false},
                           {"rId3", std::string(uri::REL_HYPERLINK), "https://example.com/a?b=1&c=2#top", true},
                       }));

  const ContentTypes types = ContentTypes::read(package);
  EXPECT_EQ(types.of("word/document.xml"), uri::CT_DOCUMENT_MAIN);
  EXPECT_EQ(types.of("word/styles.xml"), uri::CT_STYLES);
  EXPECT_EQ(types.of("word/media/image1.png"), "image/png");
  EXPECT_EQ(types.of("word/_rels/document.xml.rels"), uri::CT_RELATIONSHIPS);

  const auto document = package.xml("word/document.xml");
  ASSERT_TRUE(document && *document);
  EXPECT_EQ((*document)->name, "w:document");
  // This is the Id of the external link in the list above, which ties the document's element to
  // its relationship.
  EXPECT_EQ((*document)->find("w:hyperlink")->attr("r:id"), "rId3");
  EXPECT_EQ((*document)->find("w:t")->text(), "Hello from a package ");
  EXPECT_EQ((*document)->find("w:t")->attr("xml:space"), "preserve");
  EXPECT_EQ((*document)->find("w:hyperlink")->deep_text(), "made by another program");
  EXPECT_EQ(package.get("word/media/image1.png")->size(), 69u);
}

// ------------------------------------------------------------------ writing

std::vector<package::Entry> sample_entries() {
  // The repeated bytes would shrink well, so a picture that stays stored shows that its extension
  // decides, not the gain from compressing. The upper-case PNG and JPG check that case is ignored,
  // and the SVG is text and counts as no picture here.
  return {
      {"[Content_Types].xml", bytes_of("<Types/>")},
      {"word/document.xml", bytes_of(std::string(5000, 'd'))},
      {"word/media/image1.PNG", bytes_of(std::string(5000, 'p'))},
      {"word/media/photo.jpeg", bytes_of("jpeg")},
      {"word/media/a.JPG", bytes_of("jpg")},
      {"word/media/b.gif", bytes_of("gif")},
      {"word/media/c.webp", bytes_of("webp")},
      {"word/media/image1.svg", bytes_of(std::string(5000, 's'))},
  };
}

TEST(PackageWrite, PicturesAreStoredAndEverythingElseDeflated) {
  const auto entries = sample_entries();
  const auto bytes = package::zip_entries(entries);
  ASSERT_TRUE(bytes);
  const auto reader = zip::ZipReader::open(*bytes);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->entries().size(), entries.size());
  // One method per sample entry, in the same order: 0 is stored and 8 is deflated. This array must
  // grow with `sample_entries`, since the loop indexes it by the entry count.
  const uint16_t expected_methods[] = {8, 8, 0, 0, 0, 0, 0, 8};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(reader->entries()[i].name, entries[i].first);  // list order, case kept
    EXPECT_EQ(reader->entries()[i].method, expected_methods[i]) << entries[i].first;
  }
  // The package reads back.
  const Package package = open_ok(*bytes);
  for (const auto& [name, data] : entries) EXPECT_EQ(*package.get(name)->data(), *data.data());
  EXPECT_EQ(package.parts.size(), entries.size());
}

// The entries are built anew for each call, so the archive may depend on nothing but their names,
// order and contents.
TEST(PackageWrite, EqualInputGivesEqualBytes) {
  const auto a = package::zip_entries(sample_entries());
  const auto b = package::zip_entries(sample_entries());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

TEST(PackageWrite, UnsafeOrRepeatedNamesAreRefused) {
  for (const char* name : {"../evil.xml", "word\\a.xml", "word//a.xml", "", "a/./b", "a%2fb", "x\ty"}) {
    // The good entry comes first, to show that one bad name fails the whole write. Opening is more
    // lenient and skips such an entry with a warning.
    std::vector<package::Entry> entries = {{"ok.xml", bytes_of("1")}, {name, bytes_of("2")}};
    const auto result = package::zip_entries(entries);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind(), DocxError::Kind::Zip);
    EXPECT_EQ(result.error().to_string(), "not a valid zip package: unsafe part name " + std::string(name));
  }
  // A repeated name is refused here, while opening an archive with one keeps the later entry.
  std::vector<package::Entry> twice = {{"a.xml", bytes_of("1")}, {"a.xml", bytes_of("2")}};
  EXPECT_EQ(package::zip_entries(twice).error().to_string(), "not a valid zip package: duplicate entry name a.xml");
}

// ------------------------------------------------------------------ manifest

EmbeddedManifest sample_manifest() {
  EmbeddedManifest m;
  // The object is added before the chart, and rId2 before rId1, so the expected text can show that
  // parts are written in name order and relationships in list order.
  m.parts["word/embeddings/oleObject1.bin"] = {"application/vnd.openxmlformats-officedocument.oleObject", {}};
  m.parts["word/charts/chart1.xml"] = {
      "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
      {{"rId2", "t/package", "word/embeddings/book.xlsx", false}, {"rId1", "t/link", "https://example.com", true}}};
  return m;
}

TEST(Manifest, WritesAndReadsBack) {
  const EmbeddedManifest m = sample_manifest();
  const auto bytes = m.to_bytes();
  EXPECT_EQ(text_of(bytes),
            "P\tword/charts/chart1.xml\tapplication/vnd.openxmlformats-officedocument.drawingml.chart+xml\n"
            "P\tword/embeddings/oleObject1.bin\tapplication/vnd.openxmlformats-officedocument.oleObject\n"
            "R\tword/charts/chart1.xml\trId2\tt/package\tword/embeddings/book.xlsx\tI\n"
            "R\tword/charts/chart1.xml\trId1\tt/link\thttps://example.com\tE\n");
  EXPECT_EQ(EmbeddedManifest::parse(bytes), m);
  EXPECT_TRUE(EmbeddedManifest().to_bytes().empty());
}

TEST(Manifest, UnwritableFieldsAreLeftOut) {
  EmbeddedManifest m;
  // The tab would split the content type into two fields, so the P line is left out, but the
  // relationship's own fields are fine and its R line is still written.
  m.parts["a.xml"] = {"type\twith tab", {{"rId1", "t", "b.xml", false}}};
  // rId1 has an empty target and rId2 a line break in its type, so only rId3 can be written.
  m.parts["b.xml"] = {"ok", {{"rId1", "t", "", false}, {"rId2", "t\n", "c", false}, {"rId3", "t", "c.xml", true}}};
  const std::string text = text_of(m.to_bytes());
  EXPECT_EQ(text, "P\tb.xml\tok\nR\ta.xml\trId1\tt\tb.xml\tI\nR\tb.xml\trId3\tt\tc.xml\tE\n");
  // a.xml has no "P" line, so its relationships find no part when read.
  const EmbeddedManifest back = EmbeddedManifest::parse(bytes_of(text));
  ASSERT_EQ(back.parts.size(), 1u);
  EXPECT_EQ(back.parts.at("b.xml").rels.size(), 1u);

  EXPECT_TRUE(package::manifest_field_ok("x"));
  EXPECT_FALSE(package::manifest_field_ok(""));
  EXPECT_FALSE(package::manifest_field_ok("a\rb"));
}

TEST(Manifest, ParsingKeepsFirstRecordsAndIgnoresTheRest) {
  // Both line endings are accepted, lines with an unknown tag or the wrong number of fields are
  // passed over, and the last line counts though no newline ends it.
  const std::string text =
      "R\tlate.xml\trId1\tt\tx\tI\r\n"     // before its part: ignored
      "P\tlate.xml\tfirst\r\n"
      "P\tlate.xml\tsecond\r\n"            // the first content type stays
      "R\tlate.xml\trId1\tt\ty\tE\r\n"
      "R\tlate.xml\trId1\tt\tz\tI\r\n"     // same Id again: ignored
      "R\tlate.xml\trId2\tt\tw\tX\r\n"     // anything but "E" is internal
      "R\tnone.xml\trId1\tt\ty\tE\n"       // unknown part
      "P\ttoo\tmany\tfields\n"
      "Q\tunknown\ttag\n"
      "\n"
      "P\tbad\xFF.xml\ttype";
  const EmbeddedManifest m = EmbeddedManifest::parse(bytes_of(text));
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts.at("late.xml").content_type, "first");
  EXPECT_EQ(m.parts.at("late.xml").rels,
            (std::vector<Rel>{{"rId1", "t", "y", true}, {"rId2", "t", "w", false}}));
  // The byte 0xFF is not valid UTF-8, so it is read as U+FFFD, whose UTF-8 form is EF BF BD; the
  // record itself is kept.
  EXPECT_TRUE(m.parts.contains("bad\xEF\xBF\xBD.xml"));
}

TEST(Manifest, ParsingIsBounded) {
  std::string text;
  // The parts run from p0 to p4099 and the first 4,096 are kept, so p4096 is the first one
  // dropped. Of the 1,100 relationships of p0, 1,024 stay. Going past a bound drops the surplus
  // without an error.
  for (int i = 0; i < 4'100; ++i) text += "P\tp" + std::to_string(i) + "\tt\n";
  for (int i = 0; i < 1'100; ++i) text += "R\tp0\trId" + std::to_string(i) + "\tt\tx\tI\n";
  const EmbeddedManifest m = EmbeddedManifest::parse(bytes_of(text));
  EXPECT_EQ(m.parts.size(), 4'096u);
  EXPECT_FALSE(m.parts.contains("p4096"));
  EXPECT_EQ(m.parts.at("p0").rels.size(), 1'024u);
}

}  // namespace
}  // namespace brivel::docx
