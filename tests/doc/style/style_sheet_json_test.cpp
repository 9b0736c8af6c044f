// JSON of the style sheet: the built-in sheet and a sheet with every field
// set kept in files and written back byte for byte from every source; keys
// missing on read; the messages of bad input from every source. Set
// BRIVEL_REGENERATE=1 to rewrite the files from the model (then review the
// diff).
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "doc/document/document.h"
#include "json/codec.h"
#include "json_sources.h"
#include "round_trip.h"
#include "test_support.h"

namespace brivel::doc {
namespace {

using test_support::data_path;
using test_support::read_data_text;

// Writes the files when asked, then checks them against the record.
void check_files(const std::string& name, const StyleSheet& expected) {
  // Only the presence of the variable counts, so the value 0 also rewrites the files. Rewriting
  // comes before the reads below, so such a run compares the model with the text it has just
  // written; only a run without the variable compares it with the stored bytes.
  if (std::getenv("BRIVEL_REGENERATE")) {
    // Binary mode keeps the newline a single byte on Windows too. The unnamed stream is destroyed
    // at the end of the statement, which flushes and closes the file before it is read below. The
    // final newline is added here because to_pretty ends at the closing brace.
    std::ofstream(data_path("style/data/" + name + ".json"), std::ios::binary) << json::to_pretty(expected) << '\n';
    std::ofstream(data_path("style/data/" + name + ".compact.json"), std::ios::binary)
        << json::to_compact(expected) << '\n';
  }
  const std::string pretty = read_data_text("style/data/" + name + ".json");
  const std::string compact = read_data_text("style/data/" + name + ".compact.json");
  // An empty text ends the helper here, before the round trip. ASSERT returns from check_files
  // only, not from the test that called it.
  ASSERT_FALSE(pretty.empty()) << name;
  test_support::expect_round_trip(pretty, compact, expected);
}

// The size tells one set of character properties from another. Bold is an explicit false, which
// differs from unset and has to survive the round trip as such.
CharProps some_chr(float size) {
  CharProps c;
  c.size = size;
  c.bold = false;
  return c;
}

// The tone goes into the red channel and tells one border set from another. One set covers three
// cases: a side with a colour, a side without one, and sides that are not set at all.
Borders some_borders(uint8_t tone) {
  Borders b;
  b.top = Border{BorderStyle::Double, 1.5f, Rgb{tone, 0, 0}, 2};
  b.inside_v = Border{BorderStyle::Wave, 0.25f, std::nullopt, 0};
  return b;
}

// Every field of the sheet, its styles and their table parts set.
StyleSheet full_sheet() {
  StyleSheet sheet = StyleSheet::empty();
  sheet.default_chr.font = "Source Serif 4";
  sheet.default_chr.size = 10.5f;
  sheet.default_para.space_after = 6;
  sheet.default_para.tabs = std::vector<TabStop>{{36, TabAlign::Decimal, TabLeader::Dot}};
  // StyleSheet::empty() and the built-in sheet both have true here, so a key lost in writing or
  // reading would bring back true and the comparison would fail.
  sheet.default_para_present = false;

  Style s;
  // The quotes must be escaped in the JSON text, and the name below has an en dash, which lies
  // outside ASCII.
  s.id = "Fancy \"One\"";
  s.name = "Fancy \u2013 One";
  s.kind = StyleKind::Table;
  s.based_on = "Base";
  s.next = "Next";
  s.linked = "Linked";
  s.para.align = Align::Distribute;
  s.para.borders = some_borders(9);
  s.chr.italic = true;
  TextEffects fx;
  fx.outline = TextOutline{std::nullopt, 1, 0};
  s.chr.text_effects = Box(fx);
  // The largest u32. One more, 4294967296, is refused in StyleMessagesFromEverySource.
  s.priority = 4294967295u;
  s.quick = true;
  s.hidden = true;
  s.builtin = true;
  // The key "locked" is written only when it is true, so the files would not contain it without
  // this line.
  s.locked = true;
  TableStyleParts t;
  // Each part gets its own number: border tones run from 1 to 7, character sizes from 1 to 6 and
  // the fill bytes from 1 to 21. Two parts swapped in the writer or the reader then change the
  // result. A new part should get an unused number.
  t.borders = some_borders(1);
  t.fill = Rgb{1, 2, 3};
  // The margins mix a fraction, a negative, a whole number and 0.1f, which has no exact binary
  // value, so its text needs enough digits to give the same float back.
  t.cell_margins = brivel::doc::CellMargins{1.5f, -2, 0.1f, 4};
  t.header_fill = Rgb{4, 5, 6};
  t.header_chr = some_chr(1);
  t.header_borders = some_borders(2);
  t.band_fill = Rgb{7, 8, 9};
  t.band_chr = some_chr(2);
  t.band_borders = some_borders(3);
  t.band_size = 3;
  t.first_col_chr = some_chr(3);
  t.total_chr = some_chr(4);
  t.total_border_top = Border{BorderStyle::Thick, 3, Rgb{255, 255, 255}, 1};
  t.first_col_fill = Rgb{10, 11, 12};
  t.first_col_borders = some_borders(4);
  t.last_col_fill = Rgb{13, 14, 15};
  t.last_col_chr = some_chr(5);
  t.last_col_borders = some_borders(5);
  t.total_fill = Rgb{16, 17, 18};
  t.total_borders = some_borders(6);
  t.col_band_fill = Rgb{19, 20, 21};
  t.col_band_chr = some_chr(6);
  t.col_band_borders = some_borders(7);
  s.table = Box(t);
  sheet.styles.push_back(s);

  // A plain style with nothing set, and a second style with the same id.
  sheet.styles.push_back(Style{});
  Style twin;
  twin.id = "Fancy \"One\"";
  twin.kind = StyleKind::Numbering;
  sheet.styles.push_back(twin);
  return sheet;
}

TEST(StyleSheetFiles, BuiltInSheetByteForByte) { check_files("builtin_sheet", StyleSheet::builtin()); }

TEST(StyleSheetFiles, EveryFieldSetByteForByte) { check_files("style_sheet_full", full_sheet()); }

TEST(StyleSheetFiles, CompactIsPrettyWithoutWhitespace) {
  for (const StyleSheet& sheet : {StyleSheet::builtin(), full_sheet(), StyleSheet::empty()}) {
    const std::string pretty = json::to_pretty(sheet);
    // Rebuilds the compact text from the pretty one: strings are copied as they are, while spaces
    // and newlines between tokens are dropped, so that "size": 9.0 becomes "size":9.0. Spaces
    // inside a string, as in the name "Source Serif 4", must stay.
    std::string squeezed;
    bool in_string = false;
    for (size_t k = 0; k < pretty.size(); ++k) {
      const char c = pretty[k];
      if (in_string) {
        squeezed += c;
        // A backslash takes the next character with it, so the escaped quote in the id "Fancy
        // \"One\"" does not end the string. Without this the state would flip and later spaces
        // would be kept or dropped wrongly.
        if (c == '\\') squeezed += pretty[++k];
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
        squeezed += c;
      } else if (c != ' ' && c != '\n') {
        squeezed += c;
      }
    }
    EXPECT_EQ(json::to_compact(sheet), squeezed);
    // The prefix shows that append_compact_json adds to the text it is given and does not replace
    // it.
    std::string fingerprint = "before:";
    append_compact_json(fingerprint, sheet);
    EXPECT_EQ(fingerprint, "before:" + squeezed);
  }
  // Empty objects and arrays stay on one line, and no newline follows the last brace.
  EXPECT_EQ(json::to_pretty(StyleSheet::empty()),
            "{\n  \"defaultChr\": {},\n  \"defaultPara\": {},\n  \"defaultParaPresent\": true,\n  \"styles\": []\n}");
}

TEST(StyleSheetJson, MissingKeysTakeTheBuiltInSheet) {
  const StyleSheet builtin = StyleSheet::builtin();
  // An empty object gives the built-in sheet, not StyleSheet::empty(); the same holds for an empty
  // array, where every place is missing.
  auto all = json::from_text<StyleSheet>("{}");
  ASSERT_TRUE(all);
  EXPECT_TRUE(*all == builtin);
  EXPECT_TRUE(json::from_text<StyleSheet>("[]").value() == builtin);

  // A key that is present counts even when its list is empty: the built-in styles are gone while
  // both defaults still come from the built-in sheet.
  auto no_styles = json::from_text<StyleSheet>(R"({"styles": []})").value();
  EXPECT_TRUE(no_styles.styles.empty());
  EXPECT_EQ(no_styles.default_chr, builtin.default_chr);
  EXPECT_EQ(no_styles.default_para, builtin.default_para);
  EXPECT_TRUE(no_styles.default_para_present);

  // Filling in works per top-level key. Since defaultChr is given, its missing font stays unset
  // and nothing is merged into it from the built-in sheet.
  auto only_defaults =
      json::from_text<StyleSheet>(R"({"defaultChr": {"size": 9}, "defaultParaPresent": false})").value();
  EXPECT_EQ(only_defaults.styles, builtin.styles);
  EXPECT_EQ(only_defaults.default_chr.size, 9.0f);
  EXPECT_FALSE(only_defaults.default_chr.font);
  EXPECT_EQ(only_defaults.default_para, builtin.default_para);
  EXPECT_FALSE(only_defaults.default_para_present);

  // The array form follows the key order, so {} is defaultChr and the second object is
  // defaultPara. The last two places are missing and take their built-in values.
  auto array_form = json::from_text<StyleSheet>(R"([{}, {"bold": true}])").value();
  EXPECT_TRUE(array_form.default_chr.is_empty());
  EXPECT_EQ(array_form.default_para.bidi, std::nullopt);
  // The number of built-in styles; adding or removing one there changes it.
  EXPECT_EQ(array_form.styles.size(), 54u);
}

TEST(StyleSheetJson, StyleDefaultsAndNulls) {
  auto empty = json::from_text<Style>("{}").value();
  EXPECT_TRUE(empty == Style{});
  EXPECT_EQ(empty.kind, StyleKind::Paragraph);
  // Unset optional values are written as null and unset formatting as {}, but a false "locked"
  // leaves no key at all.
  EXPECT_EQ(json::to_compact(empty),
            R"({"id":"","name":"","kind":"paragraph","basedOn":null,"next":null,"linked":null,"para":{},"chr":{},)"
            R"("priority":null,"quick":false,"hidden":false,"builtin":false,"table":null})");

  // A short array fills the places from the front, here id and name, and the others keep their
  // defaults.
  auto pair = json::from_text<Style>(R"(["Normal", "Normal"])").value();
  EXPECT_EQ(pair.id, "Normal");
  EXPECT_EQ(pair.name, "Normal");
  EXPECT_TRUE(pair.para.is_empty() && !pair.quick && !pair.table);

  // "locked" holds the thirteenth place of the array form.
  auto locked = json::from_text<Style>(
                    R"(["L", "", "table", null, null, null, {}, {}, 5, false, false, false, true, {"bandSize": 2}])")
                    .value();
  EXPECT_TRUE(locked.locked);
  EXPECT_EQ(locked.kind, StyleKind::Table);
  EXPECT_EQ(locked.priority, 5u);
  EXPECT_EQ((*locked.table)->band_size, 2u);
  // When written, "locked" stands between "builtin" and "table", the same position it has in the
  // array form.
  EXPECT_NE(json::to_compact(locked).find(R"("builtin":false,"locked":true,"table":{)"), std::string::npos);

  EXPECT_FALSE(json::from_text<Style>(R"({"locked": false})").value().locked);
  // A kind may also be a map with a single key whose value is null.
  EXPECT_EQ(json::from_text<Style>(R"({"kind": {"table": null}})").value().kind, StyleKind::Table);
  EXPECT_FALSE(json::from_text<Style>(R"({"basedOn": null, "table": null, "priority": null})").value().based_on);

  // Two styles with the same id both survive, in order.
  auto twins = json::from_text<StyleSheet>(R"({"styles": [{"id": "A", "name": "1"}, {"id": "A", "name": "2"}]})");
  ASSERT_TRUE(twins);
  ASSERT_EQ(twins->styles.size(), 2u);
  auto back = json::from_text<StyleSheet>(json::to_pretty(*twins)).value();
  EXPECT_EQ(back.styles[0].name, "1");
  EXPECT_EQ(back.styles[1].name, "2");
  // Lookup by id gives the first of the twins, so their order has to survive writing and reading.
  EXPECT_EQ(back.get("A")->name, "1");

  EXPECT_EQ(json::to_value(StyleKind::Character), json::Value("character"));
}

using source_cases::expect_outcomes;
using source_cases::SourceCase;

// The outcome of reading a style: its compact text, or the message.
TEST(StyleSheetJson, StyleMessagesFromEverySource) {
  // The text of a style with nothing set. An unknown key such as "comment" is skipped together
  // with its nested value, so that input gives this text too.
  const char* ok = R"({"id":"","name":"","kind":"paragraph","basedOn":null,"next":null,"linked":null,"para":{},)"
                   R"("chr":{},"priority":null,"quick":false,"hidden":false,"builtin":false,"table":null})";
  // A row with several outcomes is one where the sources disagree. A repeated key, for example, is
  // an error from one source, while another keeps the last value and reads the id as "b".
  const SourceCase cases[] = {
      {R"({"comment": [1, {"a": null}]})", ok},
      {R"({"kind": "Paragraph"})",
       "unknown variant `Paragraph`, expected one of `paragraph`, `character`, `table`, `numbering`"},
      {R"({"kind": 2})", "expected value", "invalid type: integer `2`, expected string or map",
       "invalid type: integer `2`, expected string or map"},
      {R"({"kind": {"table": null, "x": null}})", "expected value",
       "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      {R"({"id": "a", "id": "b"})", "duplicate field `id`", nullptr,
       R"({"id":"b","name":"","kind":"paragraph","basedOn":null,"next":null,"linked":null,"para":{},)"
       R"("chr":{},"priority":null,"quick":false,"hidden":false,"builtin":false,"table":null})"},
      {R"({"basedOn": null, "basedOn": "X"})", "duplicate field `basedOn`", nullptr,
       R"({"id":"","name":"","kind":"paragraph","basedOn":"X","next":null,"linked":null,"para":{},)"
       R"("chr":{},"priority":null,"quick":false,"hidden":false,"builtin":false,"table":null})"},
      {R"({"priority": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"priority": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"priority": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"table": {"bandSize": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"table": {"bandSize": 1.5}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"table": {"cellMargins": [1, 2, 3]}})", "invalid length 3, expected an array of length 4"},
      // A side given as null is unset.
      {R"({"table": {"cellMargins": [1, 2, 3, null]}})",
       R"({"id":"","name":"","kind":"paragraph","basedOn":null,"next":null,"linked":null,"para":{},"chr":{},)"
       R"("priority":null,"quick":false,"hidden":false,"builtin":false,"table":{"borders":null,"fill":null,)"
       R"("cellMargins":[1.0,2.0,3.0,null],"headerFill":null,"headerChr":{},"headerBorders":null,"bandFill":null,)"
       R"("bandChr":{},"bandBorders":null,"bandSize":null,"firstColChr":{},"totalChr":{},"totalBorderTop":null,)"
       R"("firstColFill":null,"firstColBorders":null,"lastColFill":null,"lastColChr":{},"lastColBorders":null,)"
       R"("totalFill":null,"totalBorders":null,"colBandFill":null,"colBandChr":{},"colBandBorders":null}})"},
      {R"({"table": {"headerChr": null}})", "invalid type: null, expected struct CharProps"},
      {R"({"table": {"fill": [1, 2]}})", "invalid length 2, expected tuple struct Rgb with 3 elements"},
      {R"({"table": "grid"})", R"(invalid type: string "grid", expected struct TableStyleParts)"},
      {R"({"para": null})", "invalid type: null, expected struct ParaProps"},
      {R"({"chr": null})", "invalid type: null, expected struct CharProps"},
      {R"({"quick": null})", "invalid type: null, expected a boolean"},
      {R"({"locked": null})", "invalid type: null, expected a boolean"},
      {R"({"name": 3})", "invalid type: integer `3`, expected a string"},
      {"null", "invalid type: null, expected struct Style"},
      {"7", "invalid type: integer `7`, expected struct Style"},
  };
  expect_outcomes<Style>(cases);

  // A style has 14 places and each of them is filled correctly here, so the fifteenth element is
  // the only thing to report. Each source words that differently, and the text message gives no
  // count.
  const char* fifteen = R"(["", "", "paragraph", null, null, null, {}, {}, null, false, false, false, false, null, 1])";
  EXPECT_EQ(json_test::without_place(json_test::text_result<Style>(fifteen)), "trailing characters");
  EXPECT_EQ(json_test::content_result<Style>(fifteen), "invalid length 15, expected 14 elements in sequence");
  EXPECT_EQ(json_test::value_result<Style>(fifteen), "invalid length 15, expected fewer elements in array");
}

TEST(StyleSheetJson, SheetMessagesFromEverySource) {
  const SourceCase cases[] = {
      {R"({"styles": null})", "invalid type: null, expected a sequence"},
      {R"({"defaultChr": null})", "invalid type: null, expected struct CharProps"},
      {R"({"defaultPara": []})", "{...}"},
      {R"({"defaultParaPresent": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"styles": [], "styles": []})", "duplicate field `styles`", nullptr, "{...}"},
      {R"({"styles": [null]})", "invalid type: null, expected struct Style"},
      {R"({"styles": [{"kind": "para"}]})",
       "unknown variant `para`, expected one of `paragraph`, `character`, `table`, `numbering`"},
      {R"("sheet")", R"(invalid type: string "sheet", expected struct StyleSheet)"},
      {"null", "invalid type: null, expected struct StyleSheet"},
  };
  // Sheets that read are shown as "{...}": their text is checked elsewhere.
  for (const SourceCase& c : cases) {
    for (auto s : source_cases::ALL_SOURCES) {
      // A successful read becomes the placeholder, so a sheet that reads where a message is
      // expected still fails the comparison.
      auto r = source_cases::read_from<StyleSheet>(s, c.input);
      EXPECT_EQ(r ? std::string("{...}") : r.error().message(), c.expected(s))
          << c.input << " from " << source_cases::source_name(s);
    }
  }
  // One element more than the four places of a sheet. The text source names the position of the
  // surplus element: the digit 1 is the twentieth character, counted from one.
  const char* five = R"([{}, {}, true, [], 1])";
  EXPECT_EQ(json_test::text_result<StyleSheet>(five), "trailing characters at line 1 column 20");
  EXPECT_EQ(json_test::content_result<StyleSheet>(five), "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(json_test::value_result<StyleSheet>(five), "invalid length 5, expected fewer elements in array");
  // Errors inside a document carry their place.
  EXPECT_EQ(read_document_file(R"({"styles": {"styles": [{"id": 1}]}})").error().to_string(),
            "invalid type: integer `1`, expected a string at line 1 column 31");
}

// JSON has no notation for NaN or infinity, so these values cannot come back as they were. What
// matters is that a sheet holding them, even deep inside a table part, can still be read after
// writing.
TEST(StyleSheetJson, NonFiniteNumbersStillReadBack) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  StyleSheet sheet = StyleSheet::empty();
  sheet.default_chr.size = NaN;
  sheet.default_para.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, INF};
  Style s;
  s.para.borders = Borders{Border{BorderStyle::Single, NaN, std::nullopt, -INF}};
  TableStyleParts t;
  t.cell_margins = brivel::doc::CellMargins{NaN, INF, -INF, 1};
  t.total_border_top = Border{BorderStyle::Single, INF, std::nullopt, NaN};
  TextEffects fx;
  fx.shadow = Shadow{Rgb{}, NaN, NaN, NaN, NaN, false};
  t.band_chr.text_effects = Box(fx);
  s.table = Box(t);
  sheet.styles.push_back(s);
  for (const std::string& text : {json::to_pretty(sheet), json::to_compact(sheet)}) {
    auto back = json::from_text<StyleSheet>(text);
    ASSERT_TRUE(back) << back.error().to_string() << "\n" << text;
    // A size that is NaN comes back unset. The margins below behave differently: NaN becomes 0,
    // the infinities become the largest and smallest finite floats, and 1 is unchanged.
    EXPECT_FALSE(back->default_chr.size);
    EXPECT_EQ((*back->styles[0].table)->cell_margins,
              (brivel::doc::CellMargins{0, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1}));
  }
  // For the path through a value only success is checked, not the numbers that come out.
  ASSERT_TRUE(json::from_value<StyleSheet>(json::to_value(sheet)));
}

TEST(StyleSheetInDocument, FileWithoutStylesGetsTheFullSheet) {
  auto d = read_document_file(R"({"body": [{"kind": "para", "text": "", "runs": []}]})");
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_TRUE(*d->styles == StyleSheet::builtin());
  const std::string written = write_document_file(*d);
  auto again = read_document_file(written);
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again->styles == StyleSheet::builtin());
  // Writing what was read gives the same bytes again, so saving repeatedly does not alter the
  // file.
  EXPECT_EQ(write_document_file(*again), written);
  // The sheet is written in full, indented one level inside the document.
  std::string indented;
  // Two spaces after every newline move the stored sheet one level deeper. Newlines inside JSON
  // strings are escaped, so a raw one is always the end of a line. This relies on
  // builtin_sheet.json matching the built-in sheet.
  for (char c : read_data_text("style/data/builtin_sheet.json")) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  EXPECT_NE(written.find("\"styles\": " + indented), std::string::npos);

  Document fresh;
  // A new document starts with the same sheet that a file without styles gets.
  EXPECT_TRUE(*fresh.styles == StyleSheet::builtin());
}

}  // namespace
}  // namespace brivel::doc
