// Document settings with the watermark, the note options and number formats
// they hold, and the math settings stand-in: defaults and JSON from each
// source.
#include "doc/document/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "doc/math/math_props.h"
#include "doc/section/note_props.h"
#include "doc/style/num_format.h"
#include "doc/document/watermark.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using json_test::source_results;
using json_test::SourceResults;
using json_test::expect_all_sources;


// Reads settings from every source and checks each gives the same record.
Settings read_settings(std::string_view text) {
  // The direct text read is the reference that the two later routes are compared with. The message
  // after << is built only when the check fails, so error() is not called on a successful result.
  auto from_text = json::from_text<Settings>(text);
  EXPECT_TRUE(from_text) << text << ": " << from_text.error().to_string();
  // EXPECT_TRUE records a failure but lets the function go on, so this return keeps the code below
  // from dereferencing a failed result. The caller then gets default settings, and the test is
  // already marked as failed even if its own comparison holds.
  if (!from_text) return {};
  json::Reader reader(text);
  auto content = reader.parse_content();
  EXPECT_TRUE(content);
  auto from_content = json::from_content<Settings>(*content);
  EXPECT_TRUE(from_content && *from_content == *from_text) << text;
  auto value = json::parse(text);
  EXPECT_TRUE(value);
  auto from_value = json::from_value<Settings>(*value);
  EXPECT_TRUE(from_value && *from_value == *from_text) << text;
  return *from_text;
}

// Twelve red, green, blue triples in decimal, spelled exactly as the compact writer prints them,
// because replace_value also searches for this text. DefaultsOfEveryField checks some of the same
// colours in hex: the third, [14,40,65], is 0E2841 there. A change to the default scheme has to be
// made in both places.
constexpr const char* DEFAULT_THEME_COLORS =
    "[[0,0,0],[255,255,255],[14,40,65],[232,232,232],[21,96,130],[233,113,50],[25,107,36],[15,158,213],"
    "[160,43,147],[78,167,46],[70,120,134],[150,96,125]]";

// The default settings' compact text.
const std::string DEFAULT_SETTINGS =
    std::string(R"({"trackChanges":false,"defaultTab":36.0,"evenOddHeaders":false,"mirrorMargins":false,)") +
    R"("autoHyphenation":false,"hyphenationZone":18.0,"hyphenateCaps":true,"consecutiveHyphenLimit":0,)"
    R"("pageColor":null,"watermark":null,"majorFont":"Aptos Display","minorFont":"Aptos","themeColors":)" +
    DEFAULT_THEME_COLORS +
    R"(,"themeName":"Craft","footnoteFormat":"decimal","endnoteFormat":"lowerRoman","protection":null,)"
    R"("compatMode":15,"gridH":9.0,"gridV":9.0,"linkStyles":false})";

// `text` with `members` put in before the key `key`.
std::string insert_before(std::string text, std::string_view key, std::string_view members) {
  // The quotes and the colon make the search match a key and not a string value. The key must be
  // present, since a failed find gives npos and insert then throws. The joining comma is added
  // here, so `members` must not end with one: inserting before "compatMode" turns
  // `"protection":null,"compatMode":15` into
  // `"protection":null,"protectFormatting":true,"compatMode":15`.
  return text.insert(text.find("\"" + std::string(key) + "\":"), std::string(members) + ",");
}

// `text` with the value of `key` replaced.
std::string replace_value(std::string text, std::string_view key, std::string_view old_value,
                          std::string_view new_value) {
  // `old_value` must be the whole value as written. With "36" in place of "36.0" the search would
  // still match `"defaultTab":36`, and the leftover ".0" would follow the new value. A value that
  // does not match at all makes replace throw, because find returns npos.
  std::string member = "\"" + std::string(key) + "\":" + std::string(old_value);
  return text.replace(text.find(member), member.size(), "\"" + std::string(key) + "\":" + std::string(new_value));
}

TEST(Settings, DefaultsOfEveryField) {
  Settings s;
  EXPECT_FALSE(s.track_changes || s.even_odd_headers || s.mirror_margins || s.auto_hyphenation ||
               s.protect_formatting || s.link_styles);
  EXPECT_TRUE(s.hyphenate_caps);
  EXPECT_EQ(s.default_tab, 36.0f);
  EXPECT_EQ(s.hyphenation_zone, 18.0f);
  EXPECT_EQ(s.consecutive_hyphen_limit, 0u);
  // These six are optional, and each converts to false while it holds no value.
  EXPECT_FALSE(s.page_color || s.watermark || s.protection || s.math || s.bib_style || s.attached_template);
  EXPECT_EQ(s.major_font, "Aptos Display");
  EXPECT_EQ(s.minor_font, "Aptos");
  EXPECT_EQ(s.theme_name, "Craft");
  // A fatal check, because the lines below index the list up to 11 and would read past the end of
  // a shorter one.
  ASSERT_EQ(s.theme_colors.size(), 12u);
  EXPECT_EQ(s.theme_colors[0].hex(), "000000");
  EXPECT_EQ(s.theme_colors[2].hex(), "0E2841");
  EXPECT_EQ(s.theme_colors[4].hex(), "156082");
  EXPECT_EQ(s.theme_colors[10].hex(), "467886");
  EXPECT_EQ(s.theme_colors[11].hex(), "96607D");
  EXPECT_EQ(s.footnote_format, NumFormat::Decimal);
  EXPECT_EQ(s.endnote_format, NumFormat::LowerRoman);
  EXPECT_TRUE(s.footnote_pr.is_empty());
  EXPECT_TRUE(s.endnote_pr.is_empty());
  EXPECT_TRUE(s.protect_hash.empty());
  EXPECT_EQ(s.compat_mode, 15u);
  EXPECT_EQ(s.grid_h, 9.0f);
  EXPECT_EQ(s.grid_v, 9.0f);

  Watermark w;
  EXPECT_EQ(w.text, "DRAFT");
  EXPECT_EQ(w.font, "Aptos");
  // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
  // inside the braces.
  EXPECT_EQ(w.color, (Rgb{192, 192, 192}));
  EXPECT_TRUE(w.diagonal);
  EXPECT_TRUE(w.semitransparent);
}

// Settings has 28 fields, and 21 of them are written for a default record. The other seven are
// left out while unset, empty or false, so a new field changes either this count or the list of
// absent keys below.
TEST(SettingsJson, DefaultsWrittenAsTwentyOneKeysAndReadBack) {
  const Settings defaults;
  EXPECT_EQ(json::to_compact(defaults), DEFAULT_SETTINGS);
  json::Value v = json::to_value(defaults);
  EXPECT_EQ(v.as_object()->size(), 21u);
  // Unset values show up in two ways: these three keys are present and hold null, while the seven
  // in the loop are missing, for which get returns a null pointer. Checking is_null() on one of
  // the seven would dereference that pointer.
  EXPECT_TRUE(v.get("pageColor")->is_null());
  EXPECT_TRUE(v.get("watermark")->is_null());
  EXPECT_TRUE(v.get("protection")->is_null());
  for (const char* key :
       {"footnotePr", "endnotePr", "protectFormatting", "protectHash", "math", "bibStyle", "attachedTemplate"})
    EXPECT_EQ(v.get(key), nullptr) << key;

  EXPECT_EQ(read_settings(json::to_pretty(defaults)), defaults);
  EXPECT_EQ(read_settings("{}"), defaults);
  // A record can also be read from an array, by position. Missing trailing elements count as
  // absent fields, so an empty array gives the defaults just as an empty object does.
  EXPECT_EQ(read_settings("[]"), defaults);
  EXPECT_EQ(json::from_value<Settings>(v).value(), defaults);
}

TEST(SettingsJson, AbsentKeysTakeTheDefaultsNotEmptyValues) {
  Settings tracked;
  tracked.track_changes = true;
  EXPECT_EQ(read_settings(R"({"trackChanges": true})"), tracked);
  // The first array position is trackChanges, so this equals the keyed form above.
  EXPECT_EQ(read_settings("[true]"), tracked);

  // An empty colour list stays empty; only an absent one is the default scheme.
  Settings no_colors = read_settings(R"({"themeColors": []})");
  EXPECT_TRUE(no_colors.theme_colors.empty());
  EXPECT_EQ(json::to_compact(no_colors), replace_value(DEFAULT_SETTINGS, "themeColors", DEFAULT_THEME_COLORS, "[]"));
  // A list that is given replaces the default scheme as a whole; it is not padded back to twelve
  // colours.
  EXPECT_EQ(read_settings(R"({"themeColors": [[1, 2, 3]]})").theme_colors, (std::vector<Rgb>{{1, 2, 3}}));

  // Stored unchanged: nothing is clamped.
  Settings odd = read_settings(R"({"defaultTab": -12.5, "majorFont": "", "compatMode": 4294967295})");
  // -12.5 has an exact float value, so plain equality is enough. 4294967295 is the largest value a
  // u32 holds.
  EXPECT_EQ(odd.default_tab, -12.5f);
  EXPECT_EQ(odd.major_font, "");
  EXPECT_EQ(odd.compat_mode, 4294967295u);

  // Foreign keys, any value, and keys differing only in letter case are skipped.
  EXPECT_EQ(read_settings(R"({"zoom": {"a": [1, {"b": null}], "c": "d"}, "TrackChanges": true, "defaulttab": 1,)"
                          R"( "watermarks": 5})"),
            Settings{});
}

// Each case starts again from a fresh Settings, so a key set by one case cannot show up in the
// expected text of the next. The expected text also fixes where each extra key is written.
TEST(SettingsJson, WrittenOnlyWhenSetKeys) {
  Settings s;
  s.protect_formatting = true;
  EXPECT_EQ(json::to_compact(s), insert_before(DEFAULT_SETTINGS, "compatMode", R"("protectFormatting":true)"));

  s = Settings{};
  // The hash is a list of name and value pairs. Each pair is written as a two-element array, not
  // as an object member, which keeps the list's order.
  s.protect_hash = {{"w:hashValue", "abc="}};
  EXPECT_EQ(json::to_compact(s),
            insert_before(DEFAULT_SETTINGS, "compatMode", R"("protectHash":[["w:hashValue","abc="]])"));
  EXPECT_EQ(json::to_value(s).get("protectHash")->to_compact(), R"([["w:hashValue","abc="]])");

  // Being set is what counts here, not holding a useful value: a start number of zero, an empty
  // template name and a math record full of defaults are all written. The nested insert_before
  // calls put footnotePr ahead of protection and the other three ahead of linkStyles.
  s = Settings{};
  s.footnote_pr.num_start = 0;  // set, so not empty
  s.bib_style = "APA";
  s.attached_template = "";
  s.math = MathProps{};
  EXPECT_EQ(json::to_compact(s),
            insert_before(insert_before(DEFAULT_SETTINGS, "protection", R"("footnotePr":{"numStart":0})"), "linkStyles",
                          R"("math":{"brkBin":"before","brkBinSub":"minusMinus","wrapIndent":72.0,"wrapRight":false},)"
                          R"("bibStyle":"APA","attachedTemplate":"")"));

  s = Settings{};
  s.page_color = Rgb{255, 250, 240};
  s.protection = "readOnly";
  s.watermark = Watermark{};
  std::string text = json::to_compact(s);
  // The searched text runs across neighbouring keys on purpose, so it checks their order as well
  // as their values.
  EXPECT_NE(text.find(R"("pageColor":[255,250,240],"watermark":{"text":"DRAFT","font":"Aptos",)"
                      R"("color":[192,192,192],"diagonal":true,"semitransparent":true},)"),
            std::string::npos)
      << text;
  // With protection directly followed by compatMode, the text also shows that protectFormatting
  // and protectHash, whose place is between the two, were left out.
  EXPECT_NE(text.find(R"("protection":"readOnly","compatMode")"), std::string::npos) << text;
  EXPECT_EQ(read_settings(text), s);
}

TEST(SettingsJson, OptionalKeysReadNullAsUnset) {
  EXPECT_EQ(read_settings(R"({"pageColor": null, "watermark": null, "protection": null, "math": null,)"
                          R"( "bibStyle": null, "attachedTemplate": null})"),
            Settings{});
  // A null math is unset and so is not written back, unlike the default MathProps{} in the test
  // above, which is.
  EXPECT_EQ(json::to_compact(read_settings(R"({"math": null})")), DEFAULT_SETTINGS);

  // Empty note options read as empty and are left out again.
  Settings empty_notes = read_settings(R"({"footnotePr": {}, "endnotePr": {"numStart": null, "pos": null}})");
  // The note options are plain records, not optionals. An empty object is therefore the way to say
  // nothing is set, and a null in place of the whole record is an error, as FaultsFailTheWholeRead
  // checks.
  EXPECT_EQ(empty_notes, Settings{});
  EXPECT_EQ(json::to_compact(empty_notes), DEFAULT_SETTINGS);
}

TEST(SettingsJson, WatermarkFillsAbsentKeysFromItsDefaults) {
  // An empty object or array gives a watermark that is present and holds the defaults, whereas
  // null means no watermark. Comparing the optional with a Watermark fails if it is unset.
  EXPECT_EQ(read_settings(R"({"watermark": {}})").watermark, Watermark{});
  EXPECT_EQ(read_settings(R"({"watermark": []})").watermark, Watermark{});
  Watermark confidential;
  confidential.text = "CONFIDENTIAL";
  EXPECT_EQ(read_settings(R"({"watermark": {"text": "CONFIDENTIAL"}})").watermark, confidential);
  EXPECT_EQ(read_settings(R"({"watermark": ["CONFIDENTIAL"]})").watermark, confidential);
  Watermark level{"X", "Inter", {1, 2, 3}, false, false};
  EXPECT_EQ(read_settings(R"({"watermark": ["X", "Inter", [1, 2, 3], false, false]})").watermark, level);
  EXPECT_EQ(json::to_compact(level),
            R"({"text":"X","font":"Inter","color":[1,2,3],"diagonal":false,"semitransparent":false})");

  // One expected message stands for every source. Absent fields take defaults, but a field that is
  // given must have the right type, so null does not stand for a default boolean and a hex string
  // is not taken as a colour.
  expect_all_sources<Watermark>("5", "invalid type: integer `5`, expected struct Watermark");
  expect_all_sources<Watermark>(R"({"diagonal": null})", "invalid type: null, expected a boolean");
  expect_all_sources<Watermark>(R"({"color": "C0C0C0"})",
                                R"(invalid type: string "C0C0C0", expected tuple struct Rgb)");
  // One element too many gives a different message from each source. The text reader stops where
  // the extra element begins, column 35, while the other two report the full length of 6.
  EXPECT_EQ(
      source_results<Watermark>(R"(["a", "b", [0, 0, 0], true, true, 1])"),
      (SourceResults{"trailing characters at line 1 column 35", "invalid length 6, expected 5 elements in sequence",
                     "invalid length 6, expected fewer elements in array"}));
  EXPECT_EQ(source_results<Watermark>(R"({"text": "a", "text": "b"})").content, "duplicate field `text`");
}

// Each case has a single fault and the same message from every source. No value is converted to
// fit: "36" is not a number, 15.5 is not cut to 15, and 256 is rejected as one above the u8 range.
// A bad nested value, such as an unknown note position, also fails the whole document instead of
// falling back to a default.
TEST(SettingsJson, FaultsFailTheWholeRead) {
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"null", "invalid type: null, expected struct Settings"},
      {R"("settings")", R"(invalid type: string "settings", expected struct Settings)"},
      {"1", "invalid type: integer `1`, expected struct Settings"},
      {R"({"trackChanges": null})", "invalid type: null, expected a boolean"},
      {R"({"defaultTab": "36"})", R"(invalid type: string "36", expected f32)"},
      {R"({"consecutiveHyphenLimit": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"compatMode": 15.5})", "invalid type: floating point `15.5`, expected u32"},
      {R"({"themeColors": null})", "invalid type: null, expected a sequence"},
      {R"({"themeColors": [[1, 2]]})", "invalid length 2, expected tuple struct Rgb with 3 elements"},
      {R"({"pageColor": [0, 0, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"watermark": "DRAFT"})", R"(invalid type: string "DRAFT", expected struct Watermark)"},
      {R"({"footnotePr": null})", "invalid type: null, expected struct NoteProps"},
      {R"({"footnotePr": {"pos": "bottom"}})",
       "unknown variant `bottom`, expected one of `pageBottom`, `beneathText`, `sectEnd`, `docEnd`"},
      {R"({"endnotePr": {"numRestart": "EachSect"}})",
       "unknown variant `EachSect`, expected one of `continuous`, `eachSect`, `eachPage`"},
      {R"({"protection": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"protectFormatting": null})", "invalid type: null, expected a boolean"},
      {R"({"protectHash": null})", "invalid type: null, expected a sequence"},
      {R"({"protectHash": [["w:spinCount"]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"protectHash": [{"w:spinCount": "100000"}]})", "invalid type: map, expected a tuple of size 2"},
      {R"({"protectHash": [["w:spinCount", 100000]]})", "invalid type: integer `100000`, expected a string"},
      {R"({"math": 5})", "invalid type: integer `5`, expected struct MathProps"},
      {R"({"bibStyle": ["APA"]})", "invalid type: sequence, expected a string"},
      {R"({"linkStyles": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
  };
  for (const auto& c : cases) expect_all_sources<Settings>(c.text, c.message);

  // A number-format name that does not exist lists all 62 names in order.
  std::string unknown = json_test::content_result<Settings>(R"({"footnoteFormat": "UpperRoman"})");
  // rfind with position 0 can match only at the start of the string, so this is a prefix check.
  // Names are case sensitive, which is why UpperRoman is unknown although upperRoman is listed.
  EXPECT_EQ(unknown.rfind("unknown variant `UpperRoman`, expected one of `decimal`, `upperRoman`, ", 0), 0u) << unknown;
  EXPECT_NE(unknown.find("`bahtText`, `dollarText`"), std::string::npos) << unknown;
}

// The expected results stand in the order text, content, value. For a repeated key the first two
// fail, and the text reader adds the position, here column 31, the closing quote of the second
// defaultTab. The value route keeps the last one, so 20 wins over 10. The same holds inside nested
// records, as the brkBin case shows. An extra array element fails in all three.
TEST(SettingsJson, SourcesDifferWhereTheirRulesDiffer) {
  // Every field in order, and one value more.
  const std::string full_array =
      R"([false, 36, false, false, false, 18, true, 0, null, null, "a", "b", [], "c", "decimal", "lowerRoman",)"
      R"( {}, {}, null, false, [], 15, 9, 9, null, null, null, false, 1])";
  struct Case {
    std::string text;
    SourceResults expected;
  } cases[] = {
      {R"({"defaultTab": 10, "defaultTab": 20})",
       {"duplicate field `defaultTab` at line 1 column 31", "duplicate field `defaultTab`",
        replace_value(DEFAULT_SETTINGS, "defaultTab", "36.0", "20.0")}},
      {full_array,
       {"trailing characters at line 1 column 163", "invalid length 29, expected 28 elements in sequence",
        "invalid length 29, expected fewer elements in array"}},
      {R"({"protectHash": [["a", "b", "c"]]})",
       {"trailing characters at line 1 column 29", "invalid length 3, expected 2 elements in sequence",
        "invalid length 3, expected fewer elements in array"}},
      {R"({"math": {"brkBin": "before", "brkBin": "after"}})",
       {"duplicate field `brkBin` at line 1 column 38", "duplicate field `brkBin`",
        insert_before(DEFAULT_SETTINGS, "linkStyles",
                      R"("math":{"brkBin":"after","brkBinSub":"minusMinus","wrapIndent":72.0,"wrapRight":false})")}},
  };
  for (const auto& c : cases) EXPECT_EQ(source_results<Settings>(c.text), c.expected) << c.text;
}

// JSON has no NaN or infinity, so these lengths come back as finite numbers: NaN as 0, and each
// infinity as the largest float of its sign. The expected record could not hold NaN anyway, since
// NaN is not equal to itself and the comparison would fail.
TEST(SettingsJson, NonFiniteLengthsStillReadBack) {
  Settings s;
  s.default_tab = std::numeric_limits<float>::quiet_NaN();
  s.hyphenation_zone = std::numeric_limits<float>::infinity();
  s.grid_h = -std::numeric_limits<float>::infinity();
  Settings expected;
  expected.default_tab = 0;
  expected.hyphenation_zone = std::numeric_limits<float>::max();
  expected.grid_h = -std::numeric_limits<float>::max();
  EXPECT_EQ(read_settings(json::to_pretty(s)), expected);
  // The route through a value, with no text in between, must give the same replacements.
  EXPECT_EQ(json::from_value<Settings>(json::to_value(s)).value(), expected);
}

TEST(NoteProps, EmptyOnlyWhenNothingIsSet) {
  EXPECT_TRUE(NoteProps{}.is_empty());
  NoteProps start_zero;
  start_zero.num_start = 0;
  // Zero is a start number that has been set, so emptiness depends on whether a field holds a
  // value and not on what the value is.
  EXPECT_FALSE(start_zero.is_empty());
  NoteProps fmt;
  fmt.num_fmt = NumFormat::UpperRoman;
  EXPECT_FALSE(fmt.is_empty());
  EXPECT_EQ(json::to_compact(fmt), R"({"numFmt":"upperRoman"})");
  EXPECT_EQ(json::to_compact(NoteProps{}), "{}");
  // The braces fill the fields in declaration order, which is also the order of the keys in the
  // expected text.
  NoteProps all{NotePos::DocEnd, NumFormat::Chicago, 5, NoteRestart::EachPage};
  EXPECT_EQ(json::to_compact(all), R"({"pos":"docEnd","numFmt":"chicago","numStart":5,"numRestart":"eachPage"})");
}

TEST(NotePropsJson, ReadFromEverySource) {
  // For input that reads well, the expected string is the record's compact text, so "{}" means
  // that nothing was set.
  expect_all_sources<NoteProps>(R"({"numStart": null, "pos": null})", "{}");
  expect_all_sources<NoteProps>("[]", "{}");
  // Three of the four positions are given, so numRestart stays unset. The second shows the other
  // spelling of an enum value, an object with the name as its one key and null as its value.
  expect_all_sources<NoteProps>(R"(["sectEnd", {"lowerLetter": null}, 0])",
                                R"({"pos":"sectEnd","numFmt":"lowerLetter","numStart":0})");
  // A whole number written with a decimal point is still a floating point value and is not
  // accepted as a u32.
  expect_all_sources<NoteProps>(R"({"numStart": 2.0})", "invalid type: floating point `2.0`, expected u32");
  expect_all_sources<NoteProps>(R"("none")", R"(invalid type: string "none", expected struct NoteProps)");
  // A null still counts as the key having been seen, so the second pos is a duplicate for the text
  // and content sources. The value source keeps the last one, docEnd.
  EXPECT_EQ(
      source_results<NoteProps>(R"({"pos": null, "pos": "docEnd"})"),
      (SourceResults{"duplicate field `pos` at line 1 column 19", "duplicate field `pos`", R"({"pos":"docEnd"})"}));
  EXPECT_EQ(
      source_results<NoteProps>(R"([null, null, null, null, null])"),
      (SourceResults{"trailing characters at line 1 column 26", "invalid length 5, expected 4 elements in sequence",
                     "invalid length 5, expected fewer elements in array"}));
}

TEST(NumFormatJson, EveryNameRoundTripsAndOthersFail) {
  for (size_t k = 0; k < NUM_FORMAT_NAMES.size(); ++k) {
    // The cast uses the table position as the enumerator's value, so NUM_FORMAT_NAMES must list
    // the names in the same order as the enum.
    auto f = static_cast<NumFormat>(k);
    std::string text = json::to_compact(f);
    EXPECT_EQ(text, "\"" + std::string(NUM_FORMAT_NAMES[k]) + "\"");
    EXPECT_EQ(json::from_text<NumFormat>(text).value(), f) << text;
    EXPECT_EQ(json::from_value<NumFormat>(json::to_value(f)).value(), f) << text;
  }
  // The loop above works by index; these checks tie enumerators, by their own names, to the exact
  // text expected for them.
  EXPECT_EQ(json::to_compact(NumFormat::Hex), R"("hex")");
  EXPECT_EQ(json::to_compact(NumFormat::KoreanDigital2), R"("koreanDigital2")");
  EXPECT_EQ(json::to_compact(NumFormat::DecimalFullWidth2), R"("decimalFullWidth2")");
  // The object form needs exactly the shape of a name with null. The checks below show that
  // another payload, an empty object and a name in the wrong letter case all fail.
  EXPECT_EQ(json::from_text<NumFormat>(R"({"upperRoman": null})").value(), NumFormat::UpperRoman);
  EXPECT_FALSE(json::from_text<NumFormat>(R"("UpperRoman")"));
  EXPECT_FALSE(json::from_text<NumFormat>(R"({"upperRoman": 1})"));
  EXPECT_FALSE(json::from_text<NumFormat>(R"({})"));
  EXPECT_EQ(source_results<NumFormat>("1"),
            (SourceResults{"expected value at line 1 column 1", "invalid type: integer `1`, expected string or map",
                           "invalid type: integer `1`, expected string or map"}));
}

}  // namespace
}  // namespace brivel::doc
