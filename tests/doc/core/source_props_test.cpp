// Bibliography sources, core properties and custom properties: their JSON,
// written and read from each source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/core/core_props.h"
#include "doc/core/custom_prop.h"
#include "doc/core/source.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using json_test::source_results;
using json_test::SourceResults;
using json_test::expect_all_sources;


// The compact form of a source with the given fields set, every other key empty.
std::string source_json(std::initializer_list<std::pair<std::string_view, std::string_view>> set) {
  // This order is both the order of the written text and the order in which an array is read by
  // position, so a list of two strings sets tag and then kind. The expected strings are compared
  // whole, so moving a key here changes each expectation built by this helper.
  static constexpr std::string_view KEYS[] = {"tag",     "kind",    "author", "title", "year",     "publisher",
                                              "city",    "journal", "volume", "pages", "url",      "editor",
                                              "edition", "issue",   "month",  "day",   "accessed", "doi"};
  std::string out = "{";
  for (std::string_view key : KEYS) {
    std::string_view value;
    // The scan does not stop at a match, so the last pair given for a key wins. A pair whose key
    // is not in KEYS is dropped silently, and a misspelt key would then yield the all-empty form.
    for (const auto& [k, v] : set) {
      if (k == key) value = v;
    }
    // A length above 1 means that something already follows the opening brace, so the first key
    // gets no comma.
    if (out.size() > 1) out += ',';
    // Values are pasted in without escaping, so callers must pass text that has no quotes,
    // backslashes or control characters.
    out += '"' + std::string(key) + "\":\"" + std::string(value) + '"';
  }
  return out + "}";
}

TEST(SourceJson, WritesAllEighteenKeysInFieldOrder) {
  // An empty list has no line break or indentation even in the pretty form, so both writers give
  // the same two characters.
  EXPECT_EQ(json::to_compact(std::vector<Source>{}), "[]");
  EXPECT_EQ(json::to_pretty(std::vector<Source>{}), "[]");

  Source s;
  s.tag = "Knu84";
  s.title = "The TeXbook";
  EXPECT_EQ(json::to_compact(s), source_json({{"tag", "Knu84"}, {"title", "The TeXbook"}}));

  // A value tree holds the keys in byte order.
  json::Value v = json::to_value(s);
  ASSERT_EQ(v.as_object()->size(), 18u);
  std::string keys;
  for (const auto& [key, value] : *v.as_object()) keys += key + " ";
  EXPECT_EQ(keys,
            "accessed author city day doi edition editor issue journal kind month pages publisher tag title url "
            "volume year ");
  // A field that was never set is written as an empty string rather than left out, so the lookup
  // finds it.
  EXPECT_EQ(*v.get("year")->as_string(), "");
}

TEST(SourceJson, ReadRulesAlikeFromEverySource) {
  // The result is the record written back in compact form when the read succeeds, or the bare
  // error message when it fails. Missing fields and short arrays are filled with empty strings,
  // unknown keys are skipped whatever they hold, and null does not count as an empty string.
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"{}", source_json({})},
      {"[]", source_json({})},
      {R"({"year": "2020"})", source_json({{"year", "2020"}})},
      {R"(["t", "book", "Doe, J."])", source_json({{"tag", "t"}, {"kind", "book"}, {"author", "Doe, J."}})},
      {R"({"Author": "X", "authors": ["a"], "note": {"x": null}})", source_json({})},
      {R"({"year": 2020})", "invalid type: integer `2020`, expected a string"},
      {R"({"doi": null})", "invalid type: null, expected a string"},
      {R"({"pages": [1, 2]})", "invalid type: sequence, expected a string"},
      {"3", "invalid type: integer `3`, expected struct Source"},
      {R"("Knu84")", R"(invalid type: string "Knu84", expected struct Source)"},
      {"null", "invalid type: null, expected struct Source"},
  };
  for (const auto& c : cases) expect_all_sources<Source>(c.text, c.result);
}

TEST(SourceJson, SourcesDifferWhereTheirRulesDiffer) {
  std::string nineteen = "[";
  // Builds 19 one-letter strings, one more than the 18 fields. The opening bracket, 18 strings of
  // 3 characters and 17 separators of 2 end at column 1 + 54 + 34 = 89. The next comma and space
  // take 90 and 91, so the first surplus character is at column 92.
  for (int k = 0; k < 19; ++k) nineteen += std::string(k ? ", " : "") + "\"s\"";
  nineteen += "]";
  // For a repeated key, the first result carries a position: column 18 is the closing quote of the
  // second "tag". The second gives the same error without a position, and the third accepts the
  // input and keeps the last value, "b".
  struct Case {
    std::string text;
    SourceResults expected;
  } cases[] = {
      {R"({"tag": "a", "tag": "b"})",
       {"duplicate field `tag` at line 1 column 18", "duplicate field `tag`", source_json({{"tag", "b"}})}},
      {nineteen,
       {"trailing characters at line 1 column 92", "invalid length 19, expected 18 elements in sequence",
        "invalid length 19, expected fewer elements in array"}},
  };
  for (const auto& c : cases) EXPECT_EQ(source_results<Source>(c.text), c.expected) << c.text;
}

TEST(SourceJson, ListKeepsOrderAndEqualTags) {
  std::vector<Source> list(3);
  list[0].tag = "B";
  list[0].kind = "book";
  list[1].tag = "A";
  // The quotes inside the address have to be escaped when written and restored when read, so this
  // entry tests more than plain letters.
  list[1].url = "https://example.org/a?x=1&y=\"2\"";
  list[2].tag = "B";
  list[2].kind = "article";
  auto back = json::from_text<std::vector<Source>>(json::to_pretty(list));
  // The assertion must come before the dereference below, because a failed read holds an error and
  // no list.
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, list);
  // The same list again through a value tree, which involves no text and so no escaping or layout.
  auto from_value = json::from_value<std::vector<Source>>(json::to_value(list));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, list);
}

// The revision is a bare number while the other nine values are strings, and it defaults to 0.
constexpr const char* DEFAULT_CORE =
    R"({"title":"","subject":"","creator":"","keywords":"","description":"","category":"","lastModifiedBy":"",)"
    R"("created":"","modified":"","revision":0})";

TEST(CorePropsJson, WritesAllTenKeys) {
  EXPECT_EQ(json::to_compact(CoreProps{}), DEFAULT_CORE);

  CoreProps p;
  p.last_modified_by = "Ann";
  // This is 2^32 - 1, the largest value the field can hold, so a writer that went through a signed
  // 32-bit number would show up here.
  p.revision = 4294967295u;
  json::Value v = json::to_value(p);
  ASSERT_EQ(v.as_object()->size(), 10u);
  // The tree is sorted by key, so "category" comes first although the text form starts with
  // "title".
  EXPECT_EQ(v.as_object()->begin()->first, "category");
  EXPECT_EQ(*v.get("lastModifiedBy")->as_string(), "Ann");
  EXPECT_EQ(v.get("revision")->as_u64(), 4294967295u);
}

TEST(CorePropsJson, ReadRulesAlikeFromEverySource) {
  // Only the title, subject and revision vary. The revision is inserted without quotes so that it
  // reads as a number, and the other two are quoted but not escaped.
  auto core = [](std::string_view title, std::string_view subject, std::string_view revision) {
    return R"({"title":")" + std::string(title) + R"(","subject":")" + std::string(subject) +
           R"(","creator":"","keywords":"","description":"","category":"","lastModifiedBy":"","created":"",)"
           R"("modified":"","revision":)" +
           std::string(revision) + "}";
  };
  // Two cases share this result: an object with an unknown nested key, and an array holding only
  // the first field.
  const std::string with_title = core("T", "", "0");
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"{}", DEFAULT_CORE},
      {"[]", DEFAULT_CORE},
      {R"({"title": "T", "extra": [1, "two", null, {"three": [true]}]})", with_title},
      {R"(["T"])", with_title},
      {R"(["", "S"])", core("", "S", "0")},
      {R"({"revision": 4294967295})", core("", "", "4294967295")},
      {R"({"revision": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"revision": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"revision": "5"})", R"(invalid type: string "5", expected u32)"},
      {R"({"revision": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"revision": null})", "invalid type: null, expected u32"},
      {R"({"title": null})", "invalid type: null, expected a string"},
      {R"({"created": 2024})", "invalid type: integer `2024`, expected a string"},
      {"true", "invalid type: boolean `true`, expected struct CoreProps"},
  };
  for (const auto& c : cases) expect_all_sources<CoreProps>(c.text, c.result);

  // Column 22 is the closing quote of the second "title": the brace is column 1, the first key
  // takes 2 to 8, and the second takes 16 to 22.
  EXPECT_EQ(source_results<CoreProps>(R"({"title": "a", "title": "b"})").text,
            "duplicate field `title` at line 1 column 22");
  // Eleven elements for ten fields. The nine empty strings end at column 35 and the 0 stands at
  // 38, so the eleventh element begins at column 41.
  EXPECT_EQ(
      source_results<CoreProps>(R"(["", "", "", "", "", "", "", "", "", 0, ""])"),
      (SourceResults{"trailing characters at line 1 column 41", "invalid length 11, expected 10 elements in sequence",
                     "invalid length 11, expected fewer elements in array"}));
}

TEST(CustomPropJson, RecordAndListRoundTrip) {
  EXPECT_EQ(json::to_compact(CustomProp{"Client", "lpwstr", "ACME"}),
            R"({"name":"Client","kind":"lpwstr","value":"ACME"})");
  expect_all_sources<CustomProp>("{}", R"({"name":"","kind":"","value":""})");
  expect_all_sources<CustomProp>(R"(["n", "i4"])", R"({"name":"n","kind":"i4","value":""})");
  expect_all_sources<CustomProp>(R"({"value": 5})", "invalid type: integer `5`, expected a string");
  expect_all_sources<CustomProp>("null", "invalid type: null, expected struct CustomProp");
  // Three fields, four elements: each string with its separator takes 5 columns after the bracket,
  // so "d" begins at column 1 + 3 * 5 + 1 = 17.
  EXPECT_EQ(
      source_results<CustomProp>(R"(["a", "b", "c", "d"])"),
      (SourceResults{"trailing characters at line 1 column 17", "invalid length 4, expected 3 elements in sequence",
                     "invalid length 4, expected fewer elements in array"}));
  EXPECT_EQ(source_results<CustomProp>(R"({"name": "a", "name": "b"})").content, "duplicate field `name`");

  // Order and duplicates survive: names are not made unique here.
  std::vector<CustomProp> list = {
      {"Zeta", "lpwstr", "1"}, {"alpha", "bool", "true"}, {"Zeta", "raw", "<vt:i4>3</vt:i4>"}, {"", "lpwstr", ""}};
  // The list repeats a name, leaves one empty and has a value with angle brackets, and equality
  // after the round trip shows that none of these is merged, dropped or altered.
  auto back = json::from_text<std::vector<CustomProp>>(json::to_pretty(list));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, list);
  EXPECT_EQ(json::to_compact(std::vector<CustomProp>{}), "[]");
}

}  // namespace
}  // namespace brivel::doc
