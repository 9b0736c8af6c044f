// JSON of paragraph properties: the written forms, the reader from every
// source, and the compact text that layout hashes.
#include "doc/props/para_props.h"
#include "json/codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::expect_outcomes;
using source_cases::read_from;
using source_cases::source_name;
using source_cases::SourceCase;

using test_floats::NaN;
using test_floats::INF;

// Takes the earlier record by value and moves it into the box, so a caller can pass a named record
// and go on using it, or pass {} for an empty one.
PropChange<ParaProps> para_json_change(uint32_t rev, ParaProps old) {
  return PropChange<ParaProps>{rev, Box<ParaProps>(std::move(old))};
}

// Every field set, the line spacing in each rule down a two-level chain of
// earlier properties. The fixture files para_props_full.* hold this record.
ParaProps full() {
  // Built from the oldest record up, since each para_json_change call boxes a copy of its argument
  // as it is at that moment; a field set on older after line spacing and style would be lost if it
  // came after the call.
  ParaProps older;
  older.style = "Normal";
  older.line_spacing = LineSpacing{LineSpacing::Rule::Multiple, 1.15f};
  ParaProps old;
  old.align = Align::Center;
  old.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, 12};
  // Present but empty, which differs from unset: it is written as "tabs": [] where an unset list
  // leaves no key.
  old.tabs.emplace();
  old.num_change = Box<NumChange>(NumChange{0, ""});
  old.fmt_change = para_json_change(6, older);

  ParaProps p;
  // The non-ASCII letter and the quotation marks exercise string escaping in the writers and
  // unescaping in the readers.
  p.style = "\u00dcberschrift \"1\"";
  p.align = Align::Justify;
  p.indent_left = 36;
  p.indent_right = 18;
  p.indent_first = -18;
  p.indent_left_chars = 2;
  p.indent_right_chars = 1;
  p.indent_first_chars = -1.5f;
  // 1.1 has no exact float form. The pretty and compact texts give the short 1.1, while the value
  // tree prints the double 1.100000023841858, so this field shows whether the two kinds of text
  // are kept apart.
  p.space_before = 1.1f;
  p.space_after = 6.5f;
  p.line_spacing = LineSpacing{LineSpacing::Rule::AtLeast, 14};
  // Neighbouring flags hold opposite values here and in the groups further down, so a writer or
  // reader that mixes up two adjacent flags changes the result.
  p.contextual_spacing = true;
  p.mirror_indents = false;
  p.keep_next = true;
  p.keep_lines = false;
  p.page_break_before = true;
  p.widow_control = false;
  p.outline_level = 2;
  p.numbering = NumRef{7, 1};
  p.tabs = std::vector<TabStop>{{72, TabAlign::Decimal, TabLeader::Dot},
                                {144.25f, TabAlign::Clear, TabLeader::None},
                                {300, TabAlign::Right, TabLeader::MiddleDot}};
  p.shading = Rgb{1, 2, 3};
  // Three of the six sides are set and the bottom border has no colour, so the record covers null
  // at both levels of the border set.
  p.borders = Borders{.top = Border{BorderStyle::Single, 0.5f, Rgb{255, 0, 0}, 1},
                      .bottom = Border{BorderStyle::Double, 1.5f, std::nullopt, 0},
                      .between = Border{BorderStyle::Dotted, 0.25f, Rgb{0, 0, 255}, 2}};
  p.suppress_hyphens = true;
  p.suppress_line_numbers = false;
  p.bidi = true;
  p.drop_cap = 3;
  p.kinsoku = false;
  p.word_wrap = true;
  p.overflow_punct = false;
  p.top_line_punct = true;
  p.auto_space_de = false;
  p.auto_space_dn = true;
  p.num_change = Box<NumChange>(NumChange{4, "%1."});
  // The outer change has revision 5 and its old record carries revision 6, so the fixture nests
  // two changes, and a fault in the inner one shows up in the outer text.
  p.fmt_change = para_json_change(5, old);
  p.snap_to_grid = false;
  return p;
}

// The pretty text without its line breaks and indentation.
std::string without_layout(std::string_view pretty) {
  // Expects well-formed JSON. Spaces and line breaks are dropped outside strings and kept inside
  // them, so "keepNext": false becomes "keepNext":false while a style name with a space in it
  // stays whole.
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < pretty.size(); ++i) {
    char c = pretty[i];
    if (in_string) {
      out += c;
      // The character after a backslash is copied along with it, so an escaped quotation mark
      // doesn't end the string. Without this step, the text after \" in the style name would be
      // treated as layout and lose its spaces.
      if (c == '\\')
        out += pretty[++i];
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n') {
      out += c;
    }
  }
  return out;
}

using test_support::read_data_text;

TEST(ParaPropsJsonFixture, EveryFieldRoundTripsByteForByte) {
  // The same record three ways: pretty text, compact text, and the printed
  // value tree (keys in byte order, each float as the double of exactly its
  // value).
  const std::string pretty = read_data_text("props/data/para_props_full.json");
  const std::string compact = read_data_text("props/data/para_props_full.min.json");
  const std::string tree_text = read_data_text("props/data/para_props_full.value.json");
  // An empty fixture ends the test here, ahead of a long run of comparisons that would fail for
  // that one reason.
  ASSERT_FALSE(pretty.empty());
  ASSERT_FALSE(compact.empty());
  ASSERT_FALSE(tree_text.empty());
  const ParaProps expected = full();

  EXPECT_EQ(json::to_pretty(expected), pretty);
  EXPECT_EQ(json::to_compact(expected), compact);
  const json::Value tree = json::to_value(expected);
  EXPECT_EQ(tree.to_pretty(), tree_text);

  for (source_cases::Source s : ALL_SOURCES) {
    // The texts spell the same floats differently, 1.1 in two of them and 1.100000023841858 in the
    // third, and both spellings have to round to the same float for the record to compare equal.
    for (const std::string* text : {&pretty, &compact, &tree_text}) {
      auto read = read_from<ParaProps>(s, *text);
      ASSERT_TRUE(read) << source_name(s) << ": " << read.error().to_string();
      EXPECT_EQ(*read, expected) << source_name(s);
      // Writing all three forms again from the record just read shows that nothing was lost that
      // equality alone would miss.
      EXPECT_EQ(json::to_pretty(*read), pretty) << source_name(s);
      EXPECT_EQ(json::to_compact(*read), compact) << source_name(s);
      EXPECT_EQ(json::to_value(*read).to_pretty(), tree_text) << source_name(s);
    }
  }
  // This tree comes straight from the writer, with no printed text in between, so a fault in
  // printing or parsing can't hide one in the conversion.
  auto from_tree = json::from_value<ParaProps>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, expected);
  EXPECT_EQ(json::to_pretty(*from_tree), pretty);
}

TEST(ParaPropsJsonWrite, SetFieldsOnlyInDeclarationOrder) {
  struct Case {
    const char* what;
    std::function<void(ParaProps&)> edit;
    const char* pretty;
  };
  // The expected texts are written by hand. They show that a field that is set to false, "" or an
  // empty list keeps its key, that an infinite or undefined float becomes null, and that a border
  // set lists its unset sides as null, while an unset paragraph field has no key at all. In the
  // "declaration order" case the edit sets space_after first, yet align is written first.
  const Case cases[] = {
      {"nothing set", [](ParaProps&) {}, "{}"},
      {"false is written", [](ParaProps& p) { p.keep_next = false; }, "{\n  \"keepNext\": false\n}"},
      {"empty tab list", [](ParaProps& p) { p.tabs.emplace(); }, "{\n  \"tabs\": []\n}"},
      {"declaration order",
       [](ParaProps& p) {
         p.space_after = 6;
         p.align = Align::Justify;
       },
       "{\n  \"align\": \"justify\",\n  \"spaceAfter\": 6.0\n}"},
      {"line spacing",
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, 14};
       },
       "{\n  \"lineSpacing\": {\n    \"rule\": \"exactly\",\n    \"value\": 14.0\n  }\n}"},
      {"numbering",
       [](ParaProps& p) {
         p.numbering = NumRef{3, 0};
       },
       "{\n  \"numbering\": {\n    \"num\": 3,\n    \"level\": 0\n  }\n}"},
      {"not finite", [](ParaProps& p) { p.indent_left = NaN; }, "{\n  \"indentLeft\": null\n}"},
      {"two capitals", [](ParaProps& p) { p.auto_space_de = true; }, "{\n  \"autoSpaceDE\": true\n}"},
      {"empty style", [](ParaProps& p) { p.style = ""; }, "{\n  \"style\": \"\"\n}"},
      {"empty border set", [](ParaProps& p) { p.borders = Borders{}; },
       "{\n  \"borders\": {\n    \"top\": null,\n    \"left\": null,\n    \"bottom\": null,\n    \"right\": null,\n"
       "    \"between\": null,\n    \"inside_v\": null\n  }\n}"},
      {"change records with nothing in them",
       [](ParaProps& p) {
         p.num_change = Box<NumChange>();
         p.fmt_change = para_json_change(0, {});
       },
       "{\n  \"numChange\": {\n    \"rev\": 0,\n    \"original\": \"\"\n  },\n  \"fmtChange\": {\n    \"rev\": 0,\n"
       "    \"old\": {}\n  }\n}"},
  };
  for (const auto& c : cases) {
    ParaProps p;
    c.edit(p);
    EXPECT_EQ(json::to_pretty(p), c.pretty) << c.what;
    // The compact text has the same tokens without whitespace, and the
    // value tree the same members.
    auto tree = json::parse(c.pretty);
    // The expected text has to parse, since the last check compares against the tree built from
    // it.
    ASSERT_TRUE(tree) << c.what;
    EXPECT_EQ(json::to_compact(p), without_layout(c.pretty)) << c.what;
    // Works because the floats in the table, such as 6 and 14, are the same number as a float and
    // as a double. A value like 1.1 would fail: the parsed text gives the double 1.1, the record's
    // tree 1.100000023841858.
    EXPECT_EQ(json::to_value(p), *tree) << c.what;
  }
}

TEST(ParaPropsJsonWrite, ValueTreeSortsKeysAndHoldsExactFloats) {
  ParaProps p;
  p.space_before = 1.1f;
  p.keep_next = true;
  p.keep_lines = false;
  p.auto_space_dn = true;
  p.auto_space_de = false;
  p.align = Align::Right;
  // Infinity has no JSON number, so both the tree and the compact text hold null, and the key
  // stays to show that the field was set.
  p.indent_left = INF;
  const json::Value tree = json::to_value(p);
  // The float 1.1 widened to a double gives this number; comparing with the literal 1.1 would
  // fail.
  EXPECT_EQ(tree.get("spaceBefore")->f64_value(), 1.100000023841858);
  EXPECT_TRUE(tree.get("indentLeft")->is_null());
  EXPECT_EQ(tree.to_compact(),
            R"({"align":"right","autoSpaceDE":false,"autoSpaceDN":true,"indentLeft":null,"keepLines":false,)"
            R"("keepNext":true,"spaceBefore":1.100000023841858})");
  // The compact text differs from the tree in two ways: keys follow the order of the record's
  // declaration, and 1.1 is printed in the short form that is enough for a float.
  EXPECT_EQ(json::to_compact(p),
            R"({"align":"right","indentLeft":null,"spaceBefore":1.1,"keepNext":true,"keepLines":false,)"
            R"("autoSpaceDE":false,"autoSpaceDN":true})");
}

TEST(ParaPropsJsonRead, ObjectAndArrayForms) {
  std::string nulls = "[";
  for (int i = 0; i < 41; ++i) nulls += i ? ", null" : "null";
  // Must be built before the closing bracket is added to nulls; otherwise the bracket would end up
  // in the middle. The result is 42 elements against the 41 the record takes.
  std::string overlong = nulls + ", null]";
  nulls += "]";
  // A short array leaves the remaining fields unset, so [] and {} read alike. A null field also
  // reads as unset, but its key still counts as seen: "style": null followed by "style":
  // "Heading1" is a duplicate. Null in place of the whole record is an error.
  const SourceCase cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {nulls.c_str(), "{}"},
      {overlong.c_str(), "trailing characters", "invalid length 42, expected 41 elements in sequence",
       "invalid length 42, expected fewer elements in array"},
      {R"(["Normal"])", R"({"style":"Normal"})"},
      {R"([null, "center"])", R"({"align":"center"})"},
      {R"({"style": "Heading1", "spaceAfter": 6, "foo": {"bar": [1, 2]}})", R"({"style":"Heading1","spaceAfter":6.0})"},
      // Keys are exact: no other letter case, no field names.
      {R"({"Style": "Heading1", "autoSpaceDe": true, "indent_left": 10, "keepnext": true})", "{}"},
      {R"({"autoSpaceDN": false, "autoSpaceDE": true})", R"({"autoSpaceDE":true,"autoSpaceDN":false})"},
      {R"({"style": ""})", R"({"style":""})"},
      {R"({"style": null, "keepNext": null, "fmtChange": null, "numChange": null, "tabs": null})", "{}"},
      // A value tree keeps the last of repeated keys.
      {R"({"style": "A", "style": "B"})", "duplicate field `style`", nullptr, R"({"style":"B"})"},
      {R"({"style": null, "style": "Heading1"})", "duplicate field `style`", nullptr, R"({"style":"Heading1"})"},
      {R"({"keepNext": null, "keepNext": true})", "duplicate field `keepNext`", nullptr, R"({"keepNext":true})"},
      {R"("Normal")", "invalid type: string \"Normal\", expected struct ParaProps"},
      {"12", "invalid type: integer `12`, expected struct ParaProps"},
      {"true", "invalid type: boolean `true`, expected struct ParaProps"},
      {"null", "invalid type: null, expected struct ParaProps"},
  };
  expect_outcomes<ParaProps>(cases);
}

TEST(ParaPropsJsonRead, ValuesByKind) {
  // Integers are accepted for floats, but 1.0 is refused for an integer field. The small integers
  // are checked against their type alone: 200 passes as an outline level and 256 fails. A border
  // without colour and space gets null and 0, while numbering and line spacing insist on both of
  // their members, whichever order they come in. With an unknown rule, the bad name is reported
  // even though "value" is missing as well.
  const SourceCase cases[] = {
      {R"({"indentLeft": 36})", R"({"indentLeft":36.0})"},
      {R"({"indentLeft": 12.25})", R"({"indentLeft":12.25})"},
      {R"({"indentFirst": -18})", R"({"indentFirst":-18.0})"},
      {R"({"spaceBefore": 1.5e1})", R"({"spaceBefore":15.0})"},
      // Beyond the float range: infinite, written as null.
      {R"({"indentLeft": 1e300})", R"({"indentLeft":null})"},
      {R"({"indentLeft": "36"})", "invalid type: string \"36\", expected f32"},
      {R"({"spaceAfter": true})", "invalid type: boolean `true`, expected f32"},
      {R"({"outlineLevel": 9})", R"({"outlineLevel":9})"},
      {R"({"outlineLevel": 200})", R"({"outlineLevel":200})"},
      {R"({"dropCap": 0})", R"({"dropCap":0})"},
      {R"({"outlineLevel": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"outlineLevel": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"outlineLevel": 1.0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"dropCap": "3"})", "invalid type: string \"3\", expected u8"},
      {R"({"dropCap": 2, "dropCapKind": "margin"})", R"({"dropCap":2,"dropCapKind":"margin"})"},
      {R"({"dropCapKind": "Margin"})", "unknown variant `Margin`, expected `drop` or `margin`"},
      {R"({"keepNext": false})", R"({"keepNext":false})"},
      {R"({"keepNext": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"keepNext": 0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"keepNext": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"style": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"shading": [1, 2, 3]})", R"({"shading":[1,2,3]})"},
      {R"({"shading": "FF0000"})", "invalid type: string \"FF0000\", expected tuple struct Rgb"},
      {R"({"borders": {"top": {"style": "single", "width": 1}}})",
       R"({"borders":{"top":{"style":"single","width":1.0,"color":null,"space":0.0},"left":null,"bottom":null,)"
       R"("right":null,"between":null,"inside_v":null}})"},
      {R"({"borders": 1})", "invalid type: integer `1`, expected struct Borders"},
      {R"({"numbering": {"num": 3}})", "missing field `level`"},
      {R"({"numbering": {}})", "missing field `num`"},
      {R"({"numbering": [3, 1]})", R"({"numbering":{"num":3,"level":1}})"},
      {R"({"numbering": {"num": 3, "level": 12}})", R"({"numbering":{"num":3,"level":12}})"},
      {R"({"lineSpacing": {"value": 12, "rule": "exactly"}})", R"({"lineSpacing":{"rule":"exactly","value":12.0}})"},
      {R"({"lineSpacing": {"rule": "multiple", "value": 1.5, "note": "x"}})",
       R"({"lineSpacing":{"rule":"multiple","value":1.5}})"},
      {R"({"lineSpacing": {"rule": "exactly"}})", "missing field `value`"},
      {R"({"lineSpacing": {"value": 12}})", "missing field `rule`"},
      {R"({"lineSpacing": {"rule": "double"}})",
       "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`"},
      {R"({"lineSpacing": "multiple"})",
       "invalid type: string \"multiple\", expected adjacently tagged enum LineSpacing"},
      // The index form of the rule and the empty object in place of null are
      // taken only from buffered content (the paragraphs of a document).
      {R"({"lineSpacing": [1, 14]})", "invalid type: integer `1`, expected variant identifier",
       R"({"lineSpacing":{"rule":"atLeast","value":14.0}})"},
      {R"({"lineSpacing": [3, 14]})", "invalid type: integer `3`, expected variant identifier",
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"align": {"center": {}}})", "invalid type: map, expected unit", R"({"align":"center"})"},
      {R"({"align": {"center": null}})", R"({"align":"center"})"},
      {R"({"align": "Center"})",
       "unknown variant `Center`, expected one of `left`, `center`, `right`, `justify`, `distribute`"},
      {R"({"align": 1})", "expected value", "invalid type: integer `1`, expected string or map",
       "invalid type: integer `1`, expected string or map"},
      {R"({"align": {"center": null, "left": null}})", "expected value",
       "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      // The first fault in reading order ends the read; a value tree reads
      // its keys in byte order.
      {R"({"spaceAfter": "x", "align": 5})", "invalid type: string \"x\", expected f32", nullptr,
       "invalid type: integer `5`, expected string or map"},
  };
  expect_outcomes<ParaProps>(cases);
}

TEST(ParaPropsJsonRead, TextFaultsCarryTheirPlace) {
  auto text = json::from_text<ParaProps>("{\n  \"style\": \"A\",\n  \"keepNext\": 1\n}");
  ASSERT_FALSE(text);
  // Lines and columns count from 1. On the third line, two spaces, the ten characters of the
  // quoted key, the colon and a space take columns 1 to 14, so the value 1 stands at column 15.
  EXPECT_EQ(text.error().to_string(), "invalid type: integer `1`, expected a boolean at line 3 column 15");
  auto dup = json::from_text<ParaProps>(R"({"style": "A", "style": "B"})");
  ASSERT_FALSE(dup);
  // Column 22 is the closing quotation mark of the second "style", so the duplicate is reported as
  // soon as the key is read and before its value.
  EXPECT_EQ(dup.error().to_string(), "duplicate field `style` at line 1 column 22");
  // These two sources are read after parsing, when places in the text are no longer known, so
  // their errors carry no position.
  for (source_cases::Source s : {source_cases::Source::Content, source_cases::Source::Value}) {
    auto r = read_from<ParaProps>(s, R"({"keepNext": 1})");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().has_position()) << source_name(s);
  }
}

TEST(ParaPropsJsonRead, ListOfRecordsFromText) {
  // The second element uses the array form, showing that each list element may choose its form:
  // its null leaves the style unset and "right" goes to the second field, align.
  auto list = json::from_text<std::vector<ParaProps>>(R"([{"style": "A"}, [null, "right"], {}])");
  ASSERT_TRUE(list) << list.error().to_string();
  // Guards the indexing below, which would go out of range on a shorter list.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].style, "A");
  EXPECT_EQ((*list)[1].align, Align::Right);
  EXPECT_TRUE((*list)[2].is_empty());
}

TEST(ParaPropsJsonRead, EverythingWrittenReadsBack) {
  // Every float of the record not finite, at both levels of a change chain:
  // optional floats come back unset, required ones as the nearest finite.
  auto spoil = [](ParaProps& p, float v) {
    // Iterates over pointers to the eight optional floats, so a new optional float of the record
    // has to be added here by hand to be covered.
    for (auto* f : {&p.indent_left, &p.indent_right, &p.indent_first, &p.indent_left_chars, &p.indent_right_chars,
                    &p.indent_first_chars, &p.space_before, &p.space_after})
      *f = v;
    // The floats in line spacing, tabs and borders have no unset state of their own, so they can't
    // come back as missing the way the indents do.
    p.line_spacing = LineSpacing{LineSpacing::Rule::AtLeast, v};
    p.tabs = std::vector<TabStop>{{v, TabAlign::Left, TabLeader::None}};
    p.borders = Borders{.top = Border{BorderStyle::Single, v, std::nullopt, v}};
  };
  for (float v : {INF, -INF, NaN}) {
    // The inner record is spoiled as well, since it goes through the reader a second time by way
    // of "old".
    ParaProps inner;
    spoil(inner, v);
    ParaProps p;
    spoil(p, v);
    p.fmt_change = para_json_change(1, inner);
    for (source_cases::Source s : ALL_SOURCES) {
      for (const std::string& text : {json::to_pretty(p), json::to_compact(p), json::to_value(p).to_compact()}) {
        auto back = read_from<ParaProps>(s, text);
        ASSERT_TRUE(back) << source_name(s) << ": " << back.error().to_string() << "\n" << text;
        // An optional float that isn't finite was written as null, and null reads as unset; the
        // information that it was infinite or undefined is lost at this point.
        EXPECT_FALSE(back->indent_left) << text;
        EXPECT_FALSE(back->space_after) << text;
        // Only finiteness is checked, not which finite number comes back.
        EXPECT_TRUE(back->line_spacing && std::isfinite(back->line_spacing->value)) << text;
        EXPECT_TRUE(std::isfinite(back->tabs->at(0).pos)) << text;
        EXPECT_TRUE(std::isfinite(back->borders->top->width)) << text;
        ASSERT_TRUE(back->fmt_change) << text;
        EXPECT_FALSE(back->fmt_change->old->indent_first) << text;
        EXPECT_TRUE(std::isfinite(back->fmt_change->old->tabs->at(0).pos)) << text;
        // Read back once more, the record is stable.
        EXPECT_EQ(json::to_compact(*back), json::to_compact(read_from<ParaProps>(s, json::to_compact(*back)).value()));
      }
    }
  }
}

TEST(ParaPropsJsonWrite, NegativeZeroIsWrittenAsHeld) {
  // Every float of the record at any depth: -0 is written -0.0 in both
  // texts and held in the value tree, and reads back with its sign.
  auto zeros = [](float z) {
    // The old record holds two floats, an indent and a tab position, which show that the sign
    // survives below the first level.
    ParaProps inner;
    inner.indent_left_chars = z;
    inner.tabs = std::vector<TabStop>{{z, TabAlign::Left, TabLeader::None}};
    ParaProps p;
    for (auto* f : {&p.indent_left, &p.indent_right, &p.indent_first, &p.indent_left_chars, &p.indent_right_chars,
                    &p.indent_first_chars, &p.space_before, &p.space_after})
      *f = z;
    p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, z};
    p.tabs = std::vector<TabStop>{{z, TabAlign::Right, TabLeader::Dot}};
    p.borders = Borders{.left = Border{BorderStyle::Single, z, std::nullopt, z},
                        .inside_v = Border{BorderStyle::Double, z, Rgb{1, 1, 1}, z}};
    p.fmt_change = para_json_change(2, inner);
    return p;
  };
  const ParaProps plus = zeros(0.0f);
  const ParaProps minus = zeros(-0.0f);
  // Floating point comparison treats 0 and -0 as equal, so record equality can't detect a lost
  // sign. That is why the checks below look at the text and at the sign bit.
  ASSERT_EQ(plus, minus);  // equal records, told apart only by the sign of zero
  const std::string text = json::to_compact(minus);
  size_t count = 0;
  // Counts the places where a negative zero was written. The search moves on by one character,
  // which counts no place twice, since "-0.0" can't overlap itself.
  for (size_t at = text.find("-0.0"); at != std::string::npos; at = text.find("-0.0", at + 1)) ++count;
  EXPECT_EQ(count, 16u) << text;  // 8, line spacing, tab, 4 in borders, 2 in the old record
  // With positive zeros no minus sign may appear before a zero, so the 16 found above come from
  // the sign alone.
  EXPECT_EQ(json::to_compact(plus).find("-0"), std::string::npos);
  EXPECT_EQ(without_layout(json::to_pretty(minus)), text);
  EXPECT_TRUE(std::signbit(json::to_value(minus).get("spaceBefore")->f64_value()));

  // Both conditions are needed: the comparison also accepts positive zero, and the sign bit is
  // also set for a value such as -18.
  auto is_negative_zero = [](float v) { return v == 0.0f && std::signbit(v); };
  // Covers the two text layouts and the direct route through the value tree.
  for (const auto& back : {json::from_text<ParaProps>(text), json::from_text<ParaProps>(json::to_pretty(minus)),
                           json::from_value<ParaProps>(json::to_value(minus))}) {
    ASSERT_TRUE(back) << back.error().to_string();
    // Passes even if a sign was lost, so the lines that follow test the sign at different depths,
    // down to the old record.
    EXPECT_EQ(*back, minus);
    EXPECT_TRUE(is_negative_zero(*back->space_before));
    EXPECT_TRUE(is_negative_zero(*back->indent_first));
    EXPECT_TRUE(is_negative_zero((*back->tabs)[0].pos));
    EXPECT_TRUE(is_negative_zero(back->line_spacing->value));
    EXPECT_TRUE(is_negative_zero(back->borders->left->width));
    EXPECT_TRUE(is_negative_zero(*back->fmt_change->old->indent_left_chars));
  }

  const ParaProps f = full();
  // A copy writes the same text as its source, including the boxed changes two levels down.
  EXPECT_EQ(json::to_compact(f), json::to_compact(ParaProps(f)));
}

TEST(ParaPropsCompact, AnyChangeChangesTheBytes) {
  using Edit = std::function<void(ParaProps&)>;
  // Each edit starts from the record of full() and may rely on what is set there: the edits that
  // reach into line spacing, numbering, tabs, borders or the change records dereference them
  // unchecked. The "unchanged" entry comes first, so an edit that has no effect on the text
  // clashes with it. The next float above 36 is only about 0.0000038 away, so the writer has to
  // print enough digits to tell them apart.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"unchanged", [](ParaProps&) {}},
      {"nothing set", [](ParaProps& p) { p = ParaProps{}; }},
      {"style unset", [](ParaProps& p) { p.style.reset(); }},
      {"style empty", [](ParaProps& p) { p.style = ""; }},
      {"indent_left next float", [](ParaProps& p) { p.indent_left = std::nextafter(36.0f, 37.0f); }},
      {"indent_right unset", [](ParaProps& p) { p.indent_right.reset(); }},
      {"space_after inf", [](ParaProps& p) { p.space_after = INF; }},
      {"line spacing rule", [](ParaProps& p) { p.line_spacing->rule = LineSpacing::Rule::Exactly; }},
      {"line spacing value", [](ParaProps& p) { p.line_spacing->value = 15; }},
      {"keep_next false", [](ParaProps& p) { p.keep_next = false; }},
      {"keep_next unset", [](ParaProps& p) { p.keep_next.reset(); }},
      {"outline level", [](ParaProps& p) { p.outline_level = 9; }},
      {"numbering level", [](ParaProps& p) { p.numbering->level = 2; }},
      {"tabs empty", [](ParaProps& p) { p.tabs.emplace(); }},
      {"tabs unset", [](ParaProps& p) { p.tabs.reset(); }},
      {"tabs swapped", [](ParaProps& p) { std::swap((*p.tabs)[0], (*p.tabs)[1]); }},
      {"tab leader", [](ParaProps& p) { (*p.tabs)[2].leader = TabLeader::Underscore; }},
      {"shading",
       [](ParaProps& p) {
         p.shading = Rgb{1, 2, 4};
       }},
      {"border colour",
       [](ParaProps& p) {
         // The bottom border had no colour, so this shows that black is not written like an absent
         // colour.
         p.borders->bottom->color = Rgb{0, 0, 0};
       }},
      {"borders empty", [](ParaProps& p) { p.borders = Borders{}; }},
      {"drop cap", [](ParaProps& p) { p.drop_cap = 0; }},
      {"auto_space_dn", [](ParaProps& p) { p.auto_space_dn = false; }},
      {"num_change text", [](ParaProps& p) { p.num_change->get()->original = "%1)"; }},
      {"num_change unset", [](ParaProps& p) { p.num_change.reset(); }},
      {"fmt_change rev", [](ParaProps& p) { p.fmt_change->rev = 9; }},
      {"deep old", [](ParaProps& p) { p.fmt_change->old->fmt_change->old->style = "Body"; }},
      {"snap_to_grid", [](ParaProps& p) { p.snap_to_grid = true; }},
  };
  std::vector<std::string> texts;
  for (const auto& [what, edit] : edits) {
    // A fresh record for each edit, so that edits don't add up.
    ParaProps p = full();
    edit(p);
    std::string t = json::to_compact(p);
    // Compares with each earlier text, so after the last edit each pair has been compared once.
    // One text is added per edit in the same order, which lets edits[i] name the one it collides
    // with.
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_NE(t, texts[i]) << what << " writes like " << edits[i].first;
    texts.push_back(std::move(t));
  }
  // Only one value that is not finite for another gives the same text.
  ParaProps inf;
  inf.space_after = INF;
  ParaProps nan;
  nan.space_after = NaN;
  // Infinity and an undefined value share one text, so a hash of the compact text can't tell them
  // apart. An unset field still differs from both, because it has no key.
  EXPECT_EQ(json::to_compact(inf), R"({"spaceAfter":null})");
  EXPECT_EQ(json::to_compact(nan), R"({"spaceAfter":null})");
}

}  // namespace
}  // namespace brivel::doc
