// The package: its refusals, entries past their caps, the metadata, the
// shared helpers (attributes, lengths) and the picture total.
#include "formats/odt/meta.h"
#include "formats/odt/odt.h"
#include "formats/odt/walk.h"

#include "odt_maker.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace odt = brivel::formats::odt;
namespace model = brivel::formats::model;
using namespace odt::testing;

namespace {

// Zips small ODT packages in memory, runs them through the reader and checks for a refusal with
// its message, a partial read with its report, or a full read. Damage is done after zipping:
// helpers find an entry's central-directory record and change header bytes, leaving the compressed
// data alone. Many tests loop over a local table of cases. text_of() flattens a flow into one
// string for comparison: "|" ends each block and brackets wrap each cell, so a paragraph "p" and a
// one-cell table give "p|[cell]|".
std::string text_of(const model::Flow& flow) {
  std::string out;
  for (const model::FBlock& block : flow.blocks) {
    if (const model::Para* p = block.para()) out += p->text() + "|";
    if (const model::FTable* t = block.table()) {
      for (const auto& row : t->rows) {
        for (const model::Cell& cell : row) out += "[" + cell.text() + "]";
      }
      out += "|";
    }
  }
  return out;
}

const std::string PARA = content_xml("<text:p>kept</text:p>");

// The offset of the central-directory record of `name`.
size_t central_record(const std::vector<uint8_t>& zip, std::string_view name) {
  // The fixed part of a record is 46 bytes, with the name's length at 28 and the name right after
  // it; this bound keeps both length bytes in range, and the check on the name's end keeps the
  // view in range. Comparing the name also passes over a chance signature inside compressed data.
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (std::memcmp(&zip[i], "PK\x01\x02", 4) != 0) continue;
    const size_t length = zip[i + 28] | (zip[i + 29] << 8);
    if (i + 46 + length <= zip.size() && std::string_view(reinterpret_cast<const char*>(&zip[i + 46]), length) == name) {
      return i;
    }
  }
  // Non-fatal, since a fatal assertion cannot be used in a function that returns a value. The
  // caller goes on with offset 0, but the test is already marked failed.
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

// Marks an entry encrypted in both its headers.
std::vector<uint8_t> encrypted(std::vector<uint8_t> zip, std::string_view name) {
  const size_t central = central_record(zip, name);
  // Bit 0 of the general-purpose flags means encrypted. The flags stand at offset 8 in the central
  // record and at 6 in the local header, whose own position the central record gives in the four
  // bytes from 42.
  zip[central + 8] |= 1;
  // Little-endian. The top byte is widened to size_t first, because as an int a value of 0x80 or
  // more shifted by 24 would reach the sign bit.
  const size_t local = zip[central + 42] | (zip[central + 43] << 8) | (zip[central + 44] << 16) |
                       (static_cast<size_t>(zip[central + 45]) << 24);
  zip[local + 6] |= 1;
  return zip;
}

// Spoils the CRC the directory records for an entry, as damage to its data would.
std::vector<uint8_t> bad_crc(std::vector<uint8_t> zip, std::string_view name) {
  // The recorded CRC starts at offset 16. XOR with 0xFF changes its lowest byte whatever it was,
  // so the record can no longer match the data, which stays as it was.
  zip[central_record(zip, name) + 16] ^= 0xFF;
  return zip;
}

// Records a size of 512 MiB for an entry, past the cap.
std::vector<uint8_t> oversized(std::vector<uint8_t> zip, std::string_view name) {
  const size_t central = central_record(zip, name);
  // The four bytes from 24 hold the uncompressed size, lowest first: 00 00 00 20 reads as
  // 0x20000000, or 536,870,912 bytes. The entry's real data stays small, so the cap is tested
  // without building a huge part.
  zip[central + 24] = 0;
  zip[central + 25] = 0;
  zip[central + 26] = 0;
  zip[central + 27] = 0x20;
  return zip;
}

TEST(OdtPackage, RefusalsAndWhatPasses) {
  const std::vector<uint8_t> plain = zip_of({{"content.xml", PARA}});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string expected;  // the text read, or the error's start
    bool fails;
  } cases[] = {
      {"no mimetype entry at all", plain, "kept|", false},
      {"a template's media type", zip_of({{"mimetype", "application/vnd.oasis.opendocument.text-template"},
                                          {"content.xml", PARA}}),
       "kept|", false},
      {"a master document's, with a line end",
       zip_of({{"mimetype", "application/vnd.oasis.opendocument.text-master\n"}, {"content.xml", PARA}}), "kept|",
       false},
      {"white space around the media type", zip_of({{"mimetype", " \t" + std::string(TEXT_MIMETYPE) + "\r\n"},
                                                    {"content.xml", PARA}}),
       "kept|", false},
      {"a spreadsheet", zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", PARA}}),
       "ODT: not a text document (application/vnd.oasis.opendocument.spreadsheet)", true},
      {"an empty mimetype", zip_of({{"mimetype", ""}, {"content.xml", PARA}}), "ODT: not a text document ()", true},
      {"not a ZIP archive at all", {'<', 'x', '/', '>'}, "ODT: not a valid package (", true},
      {"no content.xml", zip_of({{"mimetype", std::string(TEXT_MIMETYPE)}}), "ODT: content.xml is missing", true},
      {"an encrypted content.xml", encrypted(package(PARA), "content.xml"),
       "ODT: content.xml is damaged (the entry is encrypted)", true},
      {"a content.xml that fails its CRC", bad_crc(package(PARA), "content.xml"),
       "ODT: content.xml is damaged (CRC mismatch)", true},
      {"a content.xml recorded past 256 MiB", oversized(package(PARA), "content.xml"),
       "ODT: content.xml is too large (over the limit of 256 MiB)", true},
      {"a mimetype that fails its CRC is damaged, not of an empty type", bad_crc(package(PARA), "mimetype"),
       "ODT: mimetype is damaged (CRC mismatch)", true},
      {"a spreadsheet without content: the mimetype is tested first",
       zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}), "ODT: not a text document", true},
  };
  for (const auto& c : cases) {
    const auto flow = odt::parse(c.bytes);
    if (c.fails) {
      ASSERT_FALSE(flow) << c.what;
      EXPECT_TRUE(flow.error().starts_with(c.expected)) << c.what << ": " << flow.error();
    } else {
      ASSERT_TRUE(flow) << c.what << ": " << flow.error();
      EXPECT_EQ(text_of(*flow), c.expected) << c.what;
    }
  }
  // A truncated archive fails as a package, before anything is read.
  std::vector<uint8_t> cut = package(PARA);
  // A ZIP archive is found from the end record behind its directory. Half the bytes lose that
  // record, so the package cannot be opened even though whole entries may remain at its front.
  cut.resize(cut.size() / 2);
  const auto flow = odt::parse(cut);
  ASSERT_FALSE(flow);
  EXPECT_TRUE(flow.error().starts_with("ODT: not a valid package (")) << flow.error();
}

TEST(OdtPackage, DamagedPartsLoseContentOnly) {
  // In the malformed case the first paragraph end tag closes the paragraph. The next three, at
  // columns 75, 84 and 93, close office:text, office:body and the root, as an end tag closes
  // whatever element is open. The fifth, at column 102, finds nothing open, hence the reported
  // place, and "before|" as the only text kept.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string text;
    bool cut_off;
    // What the report says of the parts passed over.
    std::vector<std::string> lines;
  } cases[] = {
      {"an empty content.xml", package(""), "|", false, {}},
      {"content without office:text", package("<office:document-content/>"), "|", false, {}},
      {"an end tag with nothing open halfway",
       package("<office:document-content><office:body><office:text><text:p>before</text:p></text:p></text:p>"
           "</text:p></text:p><text:p>after</text:p></office:text></office:body></office:document-content>"),
       "before|", true,
       {"content.xml is malformed XML (end tag </text:p> closes no open element at line 1, column 102): the text "
        "after the fault is not read"}},
      {"an encrypted styles.xml is passed over",
       encrypted(package(content_xml("<text:p text:style-name=\"Title\">t</text:p>"),
                     {{"styles.xml", styles_xml("<style:style style:name=\"X\"/>")}}),
                 "styles.xml"),
       "t|", false,
       {"styles.xml is damaged (the entry is encrypted): styles not read: text keeps its direct formatting"}},
      {"an oversized meta.xml is passed over",
       oversized(package(PARA, {{"meta.xml", meta_xml("<dc:title>T</dc:title>")}}), "meta.xml"), "kept|", false,
       {"meta.xml is too large (over the limit of 256 MiB): document properties (title, author, dates) not read"}},
      {"a styles.xml broken halfway keeps the styles before the fault",
       package(content_xml("<text:p>t</text:p>"), {{"styles.xml", styles_xml("<style:style style:name=\"X\"/>\n &x")}}),
       "t|", false,
       {"styles.xml is malformed XML (unterminated reference at line 2, column 2): the styles after the fault not read: their "
        "text keeps its direct formatting"}},
      {"a meta.xml broken halfway",
       package(PARA, {{"meta.xml", "<office:document-meta><office:meta>\n &x</office:meta></office:document-meta>"}}),
       "kept|", false,
       {"meta.xml is malformed XML (unterminated reference at line 2, column 2): the document properties after the "
        "fault not read"}},
  };
  for (const auto& c : cases) {
    odt::ReadReport report;
    const auto flow = odt::parse(c.bytes, &report);
    ASSERT_TRUE(flow) << c.what << ": " << flow.error();
    EXPECT_EQ(text_of(*flow), c.text) << c.what;
    EXPECT_EQ(report.cut_off, c.cut_off) << c.what;
    EXPECT_EQ(report.lines(), c.lines) << c.what;
    // This matters for the oversized meta.xml, which does hold the title "T": it must not be read.
    // The other cases have no title to lose.
    EXPECT_TRUE(flow->meta.title.empty()) << c.what;
  }
}

TEST(OdtPackage, Metadata) {
  const struct {
    const char* what;
    std::string meta;
    // Filled by position: title, author, subject, keywords, description, creation date. Keywords
    // are joined with ", ", and a date without a zone gets "Z", as 2024-05-01T10:00:00 does in the
    // first case; an offset or "Z" already there is kept.
    model::Meta expected;
  } cases[] = {
      {"every field",
       "<dc:title>T</dc:title><dc:subject>S</dc:subject><dc:description>D</dc:description>"
       "<meta:initial-creator>Ann</meta:initial-creator><meta:keyword>alpha</meta:keyword>"
       "<meta:keyword>beta</meta:keyword><meta:creation-date>2024-05-01T10:00:00</meta:creation-date>",
       {"T", "Ann", "S", "alpha, beta", "D", "2024-05-01T10:00:00Z"}},
      {"a keyword split by a reference stays one",
       "<meta:keyword>salt &amp; pepper</meta:keyword><meta:keyword>x</meta:keyword>",
       {"", "", "", "salt & pepper, x", "", ""}},
      {"the initial creator before the creator", "<meta:initial-creator>Ann</meta:initial-creator><dc:creator>Bob</dc:creator>",
       {"", "Ann", "", "", "", ""}},
      {"the creator before the initial creator: the first author still wins",
       "<dc:creator>Bob</dc:creator><meta:initial-creator>Ann</meta:initial-creator>", {"", "Ann", "", "", "", ""}},
      {"only the creator", "<dc:creator>B&amp;B</dc:creator>", {"", "B&B", "", "", "", ""}},
      {"nine fractional digits lose the fraction", "<meta:creation-date>2024-05-01T10:00:00.123456789</meta:creation-date>",
       {"", "", "", "", "", "2024-05-01T10:00:00Z"}},
      {"a positive offset stays", "<meta:creation-date>2024-05-01T10:00:00+02:00</meta:creation-date>",
       {"", "", "", "", "", "2024-05-01T10:00:00+02:00"}},
      {"a negative offset stays too", "<meta:creation-date>2024-05-01T10:00:00.5-05:00</meta:creation-date>",
       {"", "", "", "", "", "2024-05-01T10:00:00.5-05:00"}},
      {"a date in UTC stays", "<meta:creation-date>2024-05-01T10:00:00Z</meta:creation-date>",
       {"", "", "", "", "", "2024-05-01T10:00:00Z"}},
      {"text after a child element and under other elements is ignored",
       "<dc:title>A<x>in</x>after</dc:title><dc:language>en</dc:language><meta:generator>G</meta:generator>",
       {"A", "", "", "", "", ""}},
      {"prefixes are matched as written", "<foo:title>T</foo:title>", {"", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    const auto flow = odt::parse(package(PARA, {{"meta.xml", meta_xml(c.meta)}}));
    ASSERT_TRUE(flow) << c.what;
    EXPECT_EQ(flow->meta, c.expected) << c.what << ": author " << flow->meta.author << ", date " << flow->meta.created;
  }
}

TEST(OdtPackage, Lengths) {
  const struct {
    const char* text;
    // In points, at 72 to the inch: 96px is one inch, hence 72, and a bare number is taken as
    // points. Empty means the text is refused, as with a relative unit, a decimal comma, or 1e39,
    // which lies past the largest float of about 3.4e38.
    std::optional<float> points;
  } cases[] = {
      {"12pt", 12.0f},  {"10", 10.0f},   {"1in", 72.0f},       {"1pc", 12.0f},   {"96px", 72.0f},
      {"2.54cm", 72.0f * 2.54f / 2.54f}, {"25.4mm", 72.0f * 25.4f / 25.4f},      {" 3 mm ", 72.0f * 3 / 25.4f},
      {"-0.5in", -36.0f}, {"+2pt", 2.0f}, {"1e2pt", 100.0f},
      {"50%", std::nullopt}, {"1em", std::nullopt}, {"1e39", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"infinity pt", std::nullopt}, {"", std::nullopt}, {"pt", std::nullopt},
      {"12 p t", std::nullopt}, {"1,5cm", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto points = odt::length(c.text);
    ASSERT_EQ(points.has_value(), c.points.has_value()) << c.text;
    if (points) {
      EXPECT_FLOAT_EQ(*points, *c.points) << c.text;
    }
  }
  // Single precision throughout: 3mm is 72 × 3 then ÷ 25.4 in float.
  EXPECT_EQ(*odt::length("3mm"), 3.0f * 72.0f / 25.4f);
  // Exact equality, unlike the small tolerance in the loop above, so the order of operations
  // counts: for 3mm, 3 × 72 = 216 is exact and only the division rounds, while dividing first
  // could change the last bit.
  EXPECT_EQ(*odt::length("1cm"), 72.0f / 2.54f);
}

TEST(OdtPackage, AttributesAndNames) {
  std::string raw;
  // Two hundred attributes, a0 to a199, against a cap of 128: a0 to a127 are kept, and a128 is the
  // first to be dropped.
  for (int i = 0; i < 200; ++i) raw += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  odt::Attrs attrs;
  odt::attrs_of(raw, attrs);
  ASSERT_EQ(attrs.size(), 128u);
  ASSERT_NE(odt::get(attrs, "a127"), nullptr);
  EXPECT_EQ(odt::get(attrs, "a128"), nullptr);

  // Malformed attributes are skipped and leave room for later ones;
  // values are normalised, or kept raw when they cannot be.
  odt::attrs_of(" broken x:y=\"a&#9;b&amp;c\n\td\" z=\"&bogus;\" x:y=\"second\"", attrs);
  // attrs came in full with 128 entries from the call before, so finding x:y shows that the call
  // starts a new list. Of the two x:y attributes the first one is returned.
  ASSERT_NE(odt::get(attrs, "x:y"), nullptr);
  EXPECT_EQ(*odt::get(attrs, "x:y"), "a\tb&c  d") << "white space becomes spaces, a referenced tab stays";
  ASSERT_NE(odt::get(attrs, "z"), nullptr);
  EXPECT_EQ(*odt::get(attrs, "z"), "&bogus;");
  EXPECT_EQ(odt::get(attrs, "y"), nullptr) << "names are matched with their prefix";

  EXPECT_EQ(odt::local("text:list-item"), "list-item");
  EXPECT_EQ(odt::local("p"), "p");
  EXPECT_EQ(odt::local("a:b:c"), "c");
}

TEST(OdtPackage, TextEvents) {
  // The numeric references give A and B, while the unknown entity leaves nothing. Invalid bytes
  // fare differently by place: in CDATA the byte becomes U+FFFD, written here as EF BF BD, but in
  // plain text the whole piece is dropped. The span in the third case makes the bad byte a piece
  // of its own, so "ok " and "end" stay.
  const struct {
    const char* what;
    std::string body;
    std::string text;
  } cases[] = {
      {"references and an unknown entity", "<text:p>a&lt;&#x41;&#66;&foo;b</text:p>", "a<ABb|"},
      {"CDATA with invalid UTF-8 repaired", "<text:p><![CDATA[x\xFFy]]></text:p>", "x\xEF\xBF\xBDy|"},
      {"invalid UTF-8 in text is no text", "<text:p>ok <text:span>\xC3</text:span>end</text:p>", "ok end|"},
  };
  for (const auto& c : cases) {
    const auto flow = odt::parse(package(content_xml(c.body)));
    ASSERT_TRUE(flow) << c.what;
    EXPECT_EQ(text_of(*flow), c.text) << c.what;
  }
}

TEST(OdtPackage, PictureTotal) {
  const auto png = brivel::test::png_bytes(brivel::test::Pixels::filled(8, 8, 0xFF0000FF));
  const std::string picture(png.begin(), png.end());
  std::string body;
  for (int i = 1; i <= 3; ++i) {
    body += "<text:p>p" + std::to_string(i) + "<draw:frame><draw:image xlink:href=\"Pictures/" + std::to_string(i) +
            ".png\"/></draw:frame></text:p>";
  }
  body += "<table:table><table:table-row><table:table-cell><text:p>cell</text:p></table:table-cell>"
          "</table:table-row></table:table>";
  const auto bytes = package(content_xml(body), {{"Pictures/1.png", picture}, {"Pictures/2.png", picture},
                                               {"Pictures/3.png", picture}});
  auto images = [](const model::Flow& flow) {
    size_t n = 0;
    for (const model::FBlock& block : flow.blocks) {
      if (const model::Para* p = block.para()) {
        for (const model::Inline& in : p->inlines) n += in.as<model::Inline::Image>() != nullptr;
      }
    }
    return n;
  };
  const struct {
    // With pictures of s bytes each, the totals run s, 2s, 3s: a budget of 2s admits two, 2s - 1
    // admits one, and s - 1 none.
    uint64_t budget;
    size_t images;
  } cases[] = {
      {2 * picture.size(), 2},      // a total equal to the limit still passes
      {2 * picture.size() - 1, 1},  // once passed, every later picture is refused
      {picture.size() - 1, 0},
      {odt::MAX_PICTURE_BYTES, 3},
  };
  for (const auto& c : cases) {
    odt::ReadReport report;
    const auto flow = odt::detail::parse_with_budget(bytes, &report, {c.budget, odt::MAX_PARAGRAPHS});
    ASSERT_TRUE(flow);
    EXPECT_EQ(images(*flow), c.images) << c.budget;
    EXPECT_EQ(report.pictures, 3 - c.images) << c.budget;
    EXPECT_EQ(text_of(*flow), "p1|p2|p3|[cell]|") << "text and tables are still read";
  }
}

TEST(OdtPackage, ParagraphBudget) {
  // Paragraphs and cells count; lines joined into a list item do not.
  const std::string body =
      "<text:p>1</text:p><table:table><table:table-row><table:table-cell><text:p>2</text:p></table:table-cell>"
      "</table:table-row></table:table><text:list><text:list-item><text:p>3</text:p><text:p>joined</text:p>"
      "</text:list-item></text:list>";
  const auto bytes = package(content_xml(body));
  const struct {
    uint64_t paragraphs;
    // The body costs four: the paragraph 1, the cell, the paragraph 2 inside it and the list
    // item's 3; "joined" adds nothing. A limit of 4 is therefore just enough, and 3 fails.
    bool opens;
  } cases[] = {{4, true}, {3, false}, {1, false}};
  for (const auto& c : cases) {
    // A null report is accepted. Passing this limit refuses the whole document, where the picture
    // budget only leaves pictures out.
    const auto flow = odt::detail::parse_with_budget(bytes, nullptr, {odt::MAX_PICTURE_BYTES, c.paragraphs});
    EXPECT_EQ(flow.has_value(), c.opens) << c.paragraphs;
    if (!flow) {
      EXPECT_EQ(flow.error(), "documents of more than " + std::to_string(c.paragraphs) + " paragraphs are not opened");
    }
  }
}

// Stricter than parse, which opens a package without a mimetype entry: here that entry must be
// present and name a text type. A content.xml is not needed for a yes, as the template case shows,
// and the first bytes of a ZIP signature alone are not enough.
TEST(OdtPackage, SniffsTextPackages) {
  EXPECT_TRUE(odt::is_text_package(package(PARA)));
  EXPECT_TRUE(odt::is_text_package(zip_of({{"mimetype", "application/vnd.oasis.opendocument.text-template"}})));
  EXPECT_FALSE(odt::is_text_package(zip_of({{"content.xml", PARA}})));
  EXPECT_FALSE(odt::is_text_package(zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}})));
  EXPECT_FALSE(odt::is_text_package(std::vector<uint8_t>{'P', 'K', 3, 4}));
}

TEST(OdtPackage, ReportLines) {
  // The fields are set by hand, with no fault position, so the last line says only that
  // content.xml is malformed; after a real fault parse gives the message and place too. A new
  // report has nothing to tell and gives no lines.
  odt::ReadReport report;
  EXPECT_TRUE(report.lines().empty());
  report.notes = 2;
  report.comments = 1;
  report.pictures = 1;
  report.over_limits = 3;
  report.cut_off = true;
  EXPECT_EQ(report.lines(), (std::vector<std::string>{
                                "2 footnotes and endnotes, 1 comment and 1 picture not read",
                                "3 elements past the reader's limits (nesting, lists, tables, cells or rows) left out",
                                "content.xml is malformed: the text after the fault is not read"}));
}

}  // namespace
