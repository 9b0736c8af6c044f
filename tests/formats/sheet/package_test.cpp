/*
 * Checks the layers below the sheet readers, from raw bytes up to text events. Packages built by
 * zip_of are classified by detect, or opened and read entry by entry against size limits that the
 * open package keeps count of. Further tests cover how a sheet is chosen, how a header row becomes
 * field names, and how Grid and CappedText limit what is collected. The last ones run walk over
 * XML strings and record what its handler receives. Each test builds its own input, so their order
 * is free.
 */
#include "formats/sheet/package.h"

#include "formats/sheet/sheet.h"
#include "formats/sheet/walk.h"
#include "workbook_maker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace sheet = brivel::formats::sheet;
using namespace sheet::testing;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Case and leading dots are ignored, even two of them, but spaces are not trimmed, so "ods " is
// refused.
TEST(SheetPackage, ExtensionsAreXlsxXlsmAndOdsOnly) {
  const struct {
    const char* extension;
    bool sheet;
  } cases[] = {
      {"XLSX", true},  {".XLSX", true}, {"..ods", true},  {"xlsm", true}, {".xlsm", true}, {"Ods", true},
      {"xls", false},  {"csv", false},  {"ods ", false}, {"", false},    {".", false},    {"docx", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::is_extension(c.extension), c.sheet) << c.extension;
}

// An Excel workbook is found through an officeDocument relationship whose target says workbook in
// any case and exists in the package; targets that lead nowhere are passed over. Without package
// relationships the fixed path xl/workbook.xml serves. OpenDocument needs content.xml and a
// spreadsheet mimetype, which is trimmed first. If the mimetype is absent, content.xml is enough
// unless a Word body lies beside it.
TEST(SheetPackage, KindFollowsWorkbookPartOrContentAndMimetype) {
  const std::string docx_rels =
      "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(REL_NS) +
      "/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  const struct {
    const char* what;
    Parts parts;
    std::optional<sheet::PackageKind> kind;
  } cases[] = {
      {"a Word document", {{"_rels/.rels", docx_rels}, {"word/document.xml", "<document/>"}}, std::nullopt},
      {"an ODT document",
       {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<c/>"}},
       std::nullopt},
      {"content without mimetype", {{"content.xml", "<c/>"}}, sheet::PackageKind::Ods},
      {"content without mimetype beside a Word body",
       {{"content.xml", "<c/>"}, {"word/document.xml", "<d/>"}},
       std::nullopt},
      {"a spreadsheet template's mimetype, spaced",
       {{"mimetype", " application/vnd.oasis.opendocument.spreadsheet-template\n"}, {"content.xml", "<c/>"}},
       sheet::PackageKind::Ods},
      {"a mimetype without content", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}, std::nullopt},
      {"no package relationships, the fixed workbook name", {{"xl/workbook.xml", "<workbook/>"}},
       sheet::PackageKind::Xlsx},
      {"a workbook relationship to nothing, then one that exists",
       {{"_rels/.rels", "<Relationships><Relationship Type=\"x/officeDocument\" Target=\"gone/workbook.xml\"/>"
                        "<Relationship Type=\"x/officeDocument\" Target=\"/book/Workbook2.xml\"/></Relationships>"},
        {"book/Workbook2.xml", "<workbook/>"}},
       sheet::PackageKind::Xlsx},
      {"a relationship whose target does not say workbook",
       {{"_rels/.rels", "<Relationships><Relationship Type=\"x/officeDocument\" Target=\"xl/book.xml\"/>"
                        "</Relationships>"},
        {"xl/book.xml", "<workbook/>"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto bytes = zip_of(c.parts);
    EXPECT_EQ(sheet::detect(bytes), c.kind) << c.what;
    // What detect does not recognise must also be refused by read_rows, with an error and not with
    // empty rows.
    if (!c.kind) {
      const auto rows = sheet::read_rows(bytes, sheet::SheetChoice::by_index(0));
      ASSERT_FALSE(rows) << c.what;
      EXPECT_EQ(rows.error().text, "not an Excel or OpenDocument spreadsheet") << c.what;
    }
  }
  // Index 7 is the case with two workbook relationships, so adding a case before it means changing
  // this number. The path comes out without the leading slash of the target, as entry names have
  // none.
  const auto bytes = zip_of(cases[7].parts);
  auto package = sheet::Package::open(bytes);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->workbook_path(), "book/Workbook2.xml");
}

TEST(SheetPackage, BytesThatAreNoPackage) {
  const std::vector<std::vector<uint8_t>> inputs = {{}, {'P'}, {'P', 'K', 3, 4, 0, 0}, {'<', 'x', '/', '>'}};
  for (const auto& bytes : inputs) {
    EXPECT_EQ(sheet::detect(bytes), std::nullopt);
    const auto names = sheet::sheet_names(bytes);
    ASSERT_FALSE(names);
    // Just the frame of the message is checked; the reason inside the brackets is left open.
    EXPECT_TRUE(names.error().text.starts_with("not a valid spreadsheet package (")) << names.error().text;
    EXPECT_TRUE(names.error().text.ends_with(")"));
  }
}

// Used where entries reach tens of MiB, hence the second argument of 1 to zip_of.
std::vector<uint8_t> zip_of_fast(const Parts& parts) { return zip_of(parts, 1); }

// An entry of `size` zero bytes (deflated, so the package stays small).
Parts zeros(const std::vector<std::pair<std::string, size_t>>& entries) {
  Parts parts;
  // Each string is built in full first, so three entries of 60 MiB take 180 MiB of memory here.
  for (const auto& [name, size] : entries) parts.emplace_back(name, std::string(size, '\0'));
  return parts;
}

// Sets the uncompressed size that the package records for entry `name`.
void forge_recorded_size(std::vector<uint8_t>& zip, std::string_view name, uint32_t size) {
  // Tells whether the header whose two-byte name length lies at one offset, and whose name starts
  // at the other, belongs to the wanted entry. The length is compared first and the end of the
  // buffer second, so the view is formed just when the name fits.
  const auto named = [&](size_t at, size_t name_at) {
    uint16_t length = 0;
    std::memcpy(&length, &zip[at], 2);
    return length == name.size() && name_at + length <= zip.size() &&
           std::string_view(reinterpret_cast<const char*>(&zip[name_at]), length) == name;
  };
  // The bound leaves room for the 46 fixed bytes of a central directory header, which also covers
  // the 30 of a local one.
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] != 'P' || zip[i + 1] != 'K') continue;
    // A ZIP records the size twice: at offset 24 of the central directory header and at offset 22
    // of the local header. Both are changed, so a reader meets the forged size whichever it uses.
    // The compressed data stay as they are.
    if (zip[i + 2] == 1 && zip[i + 3] == 2 && named(i + 28, i + 46)) std::memcpy(&zip[i + 24], &size, 4);
    if (zip[i + 2] == 3 && zip[i + 3] == 4 && named(i + 26, i + 30)) std::memcpy(&zip[i + 22], &size, 4);
  }
}

TEST(SheetPackage, EntriesAndPackagesAreReadWithinTheirBudget) {
  constexpr size_t MIB = 1 << 20;
  {
    // "over" records one byte more than an entry may hold and is refused
    // on that alone; what it holds is never read.
    auto bytes = zip_of_fast(zeros({{"fits", 64 * MIB}, {"over", 1}}));
    forge_recorded_size(bytes, "over", 64 * MIB + 1);
    auto package = sheet::Package::open(bytes);
    ASSERT_TRUE(package);
    const auto fits = package->read("fits");
    ASSERT_TRUE(fits);
    // An entry of exactly 64 MiB is still allowed; the limit is passed by one byte more.
    EXPECT_EQ(fits->size(), 64 * MIB);
    EXPECT_EQ(package->read("over").error().text, "over is too large");
    EXPECT_EQ(package->total_read(), 64 * MIB) << "refused on its recorded size, before reading";
    EXPECT_EQ(package->read("absent").error().text, "absent is missing");
    EXPECT_EQ(package->read("Fits").error().text, "Fits is missing") << "names are exact";
  }
  {
    // Three entries of 60 MiB: the third passes the package's 160 MiB.
    const auto bytes = zip_of_fast(zeros({{"a", 60 * MIB}, {"b", 60 * MIB}, {"c", 60 * MIB}}));
    auto package = sheet::Package::open(bytes);
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->read("a"));
    EXPECT_TRUE(package->read("b"));
    // After two reads the total is 120 MiB, so 60 more would make 180. Reading "a" a second time
    // fails for the same reason: a repeated read is charged again.
    EXPECT_EQ(package->read("c").error().text, "c is too large");
    EXPECT_EQ(package->read("a").error().text, "a is too large") << "the total is kept across reads";
  }
}

// The recorded size of 10 passes the first check for both entries, so what counts is the data that
// come out. "liar" unpacks to one byte over the entry limit and gets the same error as an honestly
// recorded size. "small" stays far below the limit, and its 100 bytes fail for not matching the
// record.
TEST(SheetPackage, AnEntryThatLiesAboutItsSizeIsRefusedOnWhatItGives) {
  auto zip = zip_of_fast(zeros({{"liar", (64 << 20) + 1}, {"small", 100}}));
  forge_recorded_size(zip, "liar", 10);
  forge_recorded_size(zip, "small", 10);
  auto package = sheet::Package::open(zip);
  ASSERT_TRUE(package);
  EXPECT_EQ(package->read("liar").error().text, "liar is too large");
  const auto small = package->read("small");
  ASSERT_FALSE(small) << "the size check of the ZIP reader fails the short entry";
  EXPECT_TRUE(small.error().text.starts_with("small: ")) << small.error().text;
}

// An exact match wins over an earlier caseless one: "data" gives 2 although "Data" comes first,
// while "DATA" has no exact match and takes the first caseless one, 1. The error quotes the name
// as it was given, spaces included.
TEST(SheetPackage, ResolvePicksExactThenTrimmedCaselessNames) {
  const std::vector<std::string> names = {"People", "Data", "data"};
  const struct {
    sheet::SheetChoice choice;
    // Holds the expected index on success or the expected error text on failure; the loop branches
    // on which one is present.
    std::variant<size_t, std::string> expected;
  } cases[] = {
      {sheet::SheetChoice::by_name("People"), size_t{0}},
      {sheet::SheetChoice::by_name("  pEOPLE \t"), size_t{0}},
      {sheet::SheetChoice::by_name("data"), size_t{2}},
      {sheet::SheetChoice::by_name("DATA"), size_t{1}},
      {sheet::SheetChoice::by_name(" x "), std::string("no sheet named \" x \"")},
      {sheet::SheetChoice::by_index(2), size_t{2}},
      {sheet::SheetChoice::by_index(3), std::string("the workbook has 3 sheets; there is no sheet 4")},
  };
  for (const auto& c : cases) {
    const auto got = sheet::resolve(names, c.choice);
    if (const auto* index = std::get_if<size_t>(&c.expected)) {
      ASSERT_TRUE(got) << got.error().text;
      EXPECT_EQ(*got, *index);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text, std::get<std::string>(c.expected));
    }
  }
  // With no sheets at all, the error is the same for an index and for a name.
  EXPECT_EQ(sheet::resolve({}, sheet::SheetChoice::by_index(0)).error().text, "the workbook has no sheets");
  EXPECT_EQ(sheet::resolve({}, sheet::SheetChoice::by_name("x")).error().text, "the workbook has no sheets");
}

// Names are trimmed, and an empty one becomes Column with its position from 1. Names that differ
// just in case count as equal, and a repeat takes the next free number from 2 up. In the last case
// "X" becomes "X 2", the next "x" skips 3 because "x 3" is in use and becomes "x 4", and the given
// "x 2" is by then taken and turns into "x 2 2".
TEST(SheetPackage, FieldNamesFromAHeaderRow) {
  const struct {
    std::vector<std::string> header;
    std::vector<std::string> fields;
  } cases[] = {
      {{"Name", "", "name", " Name "}, {"Name", "Column 2", "name 2", "Name 3"}},
      {{}, {}},
      {{" ", "Column 1", "\t"}, {"Column 1", "Column 1 2", "Column 3"}},
      {{"a", "a 2", "A"}, {"a", "a 2", "A 3"}},
      {{"Straße", "STRASSE", "straße"}, {"Straße", "STRASSE", "straße 2"}},
      {{"x", "x 3", "X", "x", "x", "x 2"}, {"x", "x 3", "X 2", "x 4", "x 5", "x 2 2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::field_names(c.header), c.fields);
  // A thousand equal headers of 32,767 characters are numbered 2 to 1,000;
  // each goes on from the number the one before it took rather than trying
  // every earlier number again (half a million long names).
  const std::string base(sheet::MAX_CELL_CHARS, 'h');
  const auto fields = sheet::field_names(std::vector<std::string>(1'000, base));
  ASSERT_EQ(fields.size(), 1'000u);
  EXPECT_EQ(fields[0], base);
  // The header at index 1 is the first repeat and gets number 2, hence i + 1. The number is added
  // to the full name, so a field name may be longer than MAX_CELL_CHARS.
  for (size_t i = 1; i < fields.size(); ++i) EXPECT_EQ(fields[i], base + " " + std::to_string(i + 1));
}

// The second argument is the number of copies. Trailing empties are cut before anything is
// counted, so the slots are 3 for the first row and 2 for each of the three copies: 9.
TEST(SheetPackage, GridDropsTrailingEmptiesAndBlankRows) {
  sheet::Grid grid;
  grid.push({"a", "", "c", "", ""}, 1);
  grid.push({"", "", ""}, 5);
  grid.push({}, 1);
  grid.push({"", "x"}, 3);
  EXPECT_EQ(grid.rows, (Rows{{"a", "", "c"}, {"", "x"}, {"", "x"}, {"", "x"}}));
  EXPECT_EQ(grid.slots, 9u);
}

TEST(SheetPackage, GridStopsAtItsLimits) {
  {
    // Two copies of half the text limit fill it exactly; nothing more fits,
    // not even one character, while empty rows are dropped as ever.
    sheet::Grid grid;
    grid.push({std::string(sheet::MAX_TEXT_BYTES / 2, 't')}, 2);
    grid.push({"a"}, 5);
    grid.push({""}, 1);
    EXPECT_EQ(grid.rows.size(), 2u);
    EXPECT_EQ(grid.text_bytes, sheet::MAX_TEXT_BYTES);
    // Rows refused for their text have a counter apart from rows_dropped. The five copies of "a"
    // count; the empty row pushed after them does not, since it would have been dropped anyway.
    EXPECT_EQ(grid.text_rows_dropped, 5u);
    EXPECT_EQ(grid.rows_dropped, 0u);
  }
  {
    sheet::Grid grid;
    grid.push({"r"}, 1'000'000'000'000'000'000ULL);
    EXPECT_EQ(grid.rows.size(), sheet::MAX_ROWS);
    grid.push({"more"}, 1);
    EXPECT_EQ(grid.rows.size(), sheet::MAX_ROWS);
    // The last + 1 is the row "more"; the rest are the copies that did not fit.
    EXPECT_EQ(grid.rows_dropped, 1'000'000'000'000'000'000ULL - sheet::MAX_ROWS + 1);
    EXPECT_EQ(grid.cells_dropped, 0u);
  }
  {
    // 30 cells a row: 66,666 rows fill 1,999,980 slots, the next is cut to 20.
    sheet::Grid grid;
    grid.push(std::vector<std::string>(30, "c"), 70'000);
    ASSERT_EQ(grid.rows.size(), 66'667u);
    EXPECT_EQ(grid.rows.back().size(), 20u);
    EXPECT_EQ(grid.slots, sheet::MAX_SLOTS);
    grid.push({"more"}, 1);
    EXPECT_EQ(grid.rows.size(), 66'667u);
    // Left out: the 3,333 copies after the cut one and "more"; the cut row
    // lost 10 cells.
    EXPECT_EQ(grid.rows_dropped, 3'334u);
    EXPECT_EQ(grid.cells_dropped, 10u);
  }
  {
    // Only non-empty cells cut from the last row count.
    sheet::Grid grid;
    grid.push(std::vector<std::string>(sheet::MAX_SLOTS - 1, "c"), 1);
    // One slot is left, so "a" stays and "b" is lost, while the empty cell between them is not
    // counted. A row that is cut but kept does not add to rows_dropped. The row before it shows
    // that Grid sets no width limit of its own; the 1,000 cells of the ODS tests are enforced
    // before a row gets here.
    grid.push({"a", "", "b"}, 1);
    EXPECT_EQ(grid.rows.back(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(grid.cells_dropped, 1u);
    EXPECT_EQ(grid.rows_dropped, 0u);
  }
}

// The cap counts characters and not bytes, over all the pieces together. In the second case 32,766
// letters leave room for one of the two é, which takes two bytes: 32,767 characters in 32,768
// bytes.
TEST(SheetPackage, CellTextsAreCutAtTheirCapInCharacters) {
  const struct {
    std::vector<std::string> pieces;
    size_t chars;
    size_t bytes;
  } cases[] = {
      {{std::string(40'000, 'a')}, 32'767, 32'767},
      {{std::string(32'766, 'a'), "éé"}, 32'767, 32'768},
      {{std::string(32'767, 'a'), "b"}, 32'767, 32'767},
  };
  for (const auto& c : cases) {
    sheet::CappedText text;
    for (const auto& piece : c.pieces) sheet::push_capped(text, piece);
    EXPECT_EQ(text.chars, c.chars);
    EXPECT_EQ(text.text.size(), c.bytes);
    EXPECT_TRUE(text.cut);
  }
  // A text that reaches the cap exactly loses nothing.
  sheet::CappedText full;
  sheet::push_capped(full, std::string(32'766, 'a'));
  sheet::push_capped(full, "é");
  // An empty piece pushed onto a full text loses nothing, so it must not set the cut flag.
  sheet::push_capped(full, "");
  EXPECT_EQ(full.chars, 32'767u);
  EXPECT_FALSE(full.cut);
  // 40,000 two-byte characters keep 32,767 whole characters.
  std::string long_text;
  for (int i = 0; i < 40'000; ++i) long_text += "é";
  sheet::CappedText text;
  sheet::push_capped(text, long_text);
  EXPECT_EQ(text.text, long_text.substr(0, 2 * 32'767));
}

// What a handler sees of a part, as one line: "<name" for a start, "/name"
// for an end and the text in brackets.
std::string events(std::string_view xml) {
  std::string out;
  auto handler = [&](const sheet::Ev& ev) {
    switch (ev.kind) {
      case sheet::Ev::Kind::Start: out += "<" + std::string(ev.name); break;
      case sheet::Ev::Kind::End: out += "/" + std::string(ev.name); break;
      case sheet::Ev::Kind::Text: out += "[" + std::string(ev.text) + "]"; break;
    }
  };
  sheet::walk(xml, handler);
  return out;
}

// Text reaches the handler in pieces, split at each entity, so a handler has to join them. An
// unknown entity gives an empty piece. A byte that is not UTF-8 is replaced in CDATA but empties
// the piece in ordinary text. Elements left open get no end event, and an end tag that matches
// nothing stops the walk, so the c after it is not seen. The literals are split after \xff because
// the b would be read as another hex digit.
TEST(SheetWalk, EventsAsHandlersSeeThem) {
  const struct {
    std::string xml;
    std::string events;
  } cases[] = {
      {"<a:x><y/></a:x>", "<a:x<y/y/x"},
      {"<t>a &amp; b</t>", "<t[a ][&][ b]/t"},
      {"<t>&#233;&#xE9;&lt;&gt;&quot;&apos;</t>", "<t[é][é][<][>][\"][']/t"},
      {"<t>&nbsp;x</t>", "<t[][x]/t"},
      {"<t><![CDATA[<raw>]]></t>", "<t[<raw>]/t"},
      {"<t><![CDATA[a\xff" "b]]></t>", "<t[a\xEF\xBF\xBD" "b]/t"},
      {"<t>a\xff" "b</t>", "<t[]/t"},
      {"<?xml version=\"1.0\"?><!-- c --><t><?pi x?>v</t>", "<t[v]/t"},
      {"<a><b>x</b><c>y", "<a<b[x]/b<c[y]"},
      {"<a>x</a></b><c/>", "<a[x]/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(events(c.xml), c.events) << c.xml;
}

TEST(SheetWalk, NestingBeyond256LevelsIsNotSeen) {
  std::string xml;
  for (int i = 0; i < 300; ++i) xml += "<e>";
  xml += "deep<leaf/>";
  for (int i = 0; i < 300; ++i) xml += "</e>";
  xml += "";
  size_t starts = 0;
  size_t ends = 0;
  bool text = false;
  auto handler = [&](const sheet::Ev& ev) {
    starts += ev.kind == sheet::Ev::Kind::Start;
    ends += ev.kind == sheet::Ev::Kind::End;
    text |= ev.kind == sheet::Ev::Kind::Text;
  };
  sheet::walk(xml, handler);
  EXPECT_EQ(starts, 256u);
  // The ends of unseen levels are left out too, so starts and ends stay balanced for a handler
  // that tracks its depth.
  EXPECT_EQ(ends, 256u);
  EXPECT_FALSE(text);
  // At level 256 text is still seen, an empty element there is not.
  std::string edge;
  for (int i = 0; i < 256; ++i) edge += "<e>";
  edge += "t<leaf/>";
  EXPECT_EQ(events(edge).find("leaf"), std::string::npos);
  EXPECT_NE(events(edge).find("[t]"), std::string::npos);
}

// Attributes are matched by name without prefix, and the first match wins, so r:id before id gives
// rId1. Case matters, tabs and line breaks become spaces, and an unknown entity stays as written,
// unlike in text. An attribute without a value is skipped.
TEST(SheetWalk, AttributesByLocalNameNormalised) {
  std::string many = "<e";
  // These 64 attributes fill the number that is looked at: a63 is found, while "late", the 65th,
  // is not.
  for (int i = 0; i < 64; ++i) many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  many += " late=\"x\" a1=\"again\"/>";
  const struct {
    std::string xml;
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {"<e r:id=\"rId1\" id=\"plain\"/>", "id", "rId1"},
      {"<e x=\"a&amp;b&#x41;\"/>", "x", "a&bA"},
      {"<e x=\"a\tb\nc\"/>", "x", "a b c"},
      {"<e x=\"&bogus;\"/>", "x", "&bogus;"},
      {"<e x=\"a\xff\"/>", "x", "a\xEF\xBF\xBD"},
      {"<e x=\"1\" x=\"2\"/>", "x", "1"},
      {"<e X=\"1\"/>", "x", std::nullopt},
      {"<e bad x=\"2\"/>", "x", "2"},
      {many, "a63", "63"},
      {many, "late", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<std::string> got;
    // Kept apart from got, since an empty result is a valid answer; it also limits the check to
    // the first start event.
    bool seen = false;
    auto handler = [&](const sheet::Ev& ev) {
      if (ev.kind == sheet::Ev::Kind::Start && !seen) {
        got = sheet::attr(ev, c.name);
        seen = true;
      }
    };
    sheet::walk(c.xml, handler);
    EXPECT_TRUE(seen) << c.xml;
    EXPECT_EQ(got, c.value) << c.xml;
  }
}

}  // namespace
