// JSON of colours, the small enumerations and borders, from every source.
#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/highlight.h"
#include "doc/props/underline.h"
#include "doc/props/vert_align.h"
#include "json/codec.h"
#include "json_sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::doc {
namespace {

using json_test::content_result;
using json_test::text_result;
using json_test::value_result;

// Each row pairs an input with one string that holds either the record written back compactly or
// the error with its position. The column is where the reader stood when it gave up: for `[256, 0,
// 0]` that is 4, the last digit of 256, and for `[1, 2, 3, 4]` it is 11, the unwanted fourth
// element.
TEST(ValueJson, Rgb) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"[255, 0, 0]", "[255,0,0]"},
      {"[255, 0]", "invalid length 2, expected tuple struct Rgb with 3 elements at line 1 column 8"},
      {"[256, 0, 0]", "invalid value: integer `256`, expected u8 at line 1 column 4"},
      {"[-1, 0, 0]", "invalid value: integer `-1`, expected u8 at line 1 column 3"},
      {"[255.0, 0, 0]", "invalid type: floating point `255.0`, expected u8 at line 1 column 6"},
      {"[1, 2, 3, 4]", "trailing characters at line 1 column 11"},
      {"\"ff0000\"", "invalid type: string \"ff0000\", expected tuple struct Rgb at line 1 column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_result<Rgb>(c.text), c.result) << c.text;
  // The text reader stops at the first extra element and calls it trailing characters. These two
  // sources hold the whole array already, so they can report its length of 4, and with no text
  // behind them they give no position.
  EXPECT_EQ(content_result<Rgb>("[1, 2, 3, 4]"), "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(value_result<Rgb>("[1, 2, 3, 4]"), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(json::to_pretty(Rgb{1, 2, 3}), "[\n  1,\n  2,\n  3\n]");
}

// `Auto` carries no data, so it reads from a bare string or from an object whose value is null,
// and is written as the bare string. `Rgb` needs its three numbers, so its name alone is refused.
TEST(ValueJson, TextColor) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"\"Auto\"", "\"Auto\""},
      {"{\"Auto\": null}", "\"Auto\""},
      {"{\"Rgb\": [255, 0, 0]}", "{\"Rgb\":[255,0,0]}"},
      {"\"auto\"", "unknown variant `auto`, expected `Auto` or `Rgb` at line 1 column 6"},
      {"\"Rgb\"", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {"{\"Auto\": 1}", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {"{\"Auto\": {}}", "invalid type: map, expected unit at line 1 column 9"},
  };
  // The two `Auto` errors differ by a column: the integer is reported on its own digit, column 10,
  // but the object at column 9, just before its opening brace.
  for (const auto& c : cases) EXPECT_EQ(text_result<TextColor>(c.text), c.result) << c.text;
  // A buffered record takes an empty object in place of the unit's null.
  EXPECT_EQ(content_result<TextColor>("{\"Auto\": {}}"), "\"Auto\"");
  EXPECT_EQ(value_result<TextColor>("5"), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(json::to_value(TextColor::of(Rgb{1, 2, 3})).to_compact(), "{\"Rgb\":[1,2,3]}");
}

// Names match by exact case, so `Gray50` is unknown although `gray50` is in the list. A bare
// number fails in text as a plain `expected value`, while a value tree names the type it found.
TEST(ValueJson, Enumerations) {
  struct Case {
    std::string text;
    std::string result;
  } cases[] = {
      {"\"green\"", "\"green\""},
      {"\"brightGreen\"", "\"brightGreen\""},
      {"\"Gray50\"", "unknown variant `Gray50`, expected one of `none`, `yellow`, `brightGreen`, `turquoise`, "
                     "`pink`, `blue`, `red`, `darkBlue`, `teal`, `green`, `violet`, `darkRed`, `darkYellow`, "
                     "`gray50`, `gray25`, `black`, `white` at line 1 column 8"},
      {"1", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_result<Highlight>(c.text), c.result) << c.text;
  EXPECT_EQ(text_result<Underline>("\"doubleWave\""), "\"doubleWave\"");
  EXPECT_NE(text_result<Underline>("\"wavyDouble\"").find("unknown variant `wavyDouble`"), std::string::npos);
  EXPECT_EQ(text_result<VertAlign>("{\"superscript\": null}"), "\"superscript\"");
  EXPECT_EQ(text_result<VertAlign>("{\"superscript\": true}"),
            "invalid type: boolean `true`, expected unit at line 1 column 20");
  EXPECT_EQ(value_result<VertAlign>("1"), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(content_result<VertAlign>("{\"subscript\": {}}"), "\"subscript\"");
  // The cast relies on the enumerators running from 0 without gaps up to the size of the name
  // table. Adding an underline means extending both together.
  for (size_t k = 0; k < UNDERLINE_NAMES.size(); ++k) {
    auto u = static_cast<Underline>(k);
    EXPECT_EQ(json::from_text<Underline>(json::to_compact(u)).value(), u);
  }
}

TEST(ValueJson, Borders) {
  Border b{BorderStyle::Single, 0.5f, Rgb{255, 0, 0}, 1.5f};
  Borders set;
  set.top = b;
  // Compact text keeps the record's own key order and writes an empty side as null instead of
  // dropping it.
  EXPECT_EQ(json::to_compact(set),
            R"({"top":{"style":"single","width":0.5,"color":[255,0,0],"space":1.5},"left":null,"bottom":null,)"
            R"("right":null,"between":null,"inside_v":null})");
  EXPECT_EQ(json::to_compact(Border{}), R"({"style":"none","width":0.0,"color":null,"space":0.0})");
  // A value tree sorts its keys, so the same border now starts with `color` and ends with `width`.
  EXPECT_EQ(json::to_value(set).get("top")->to_compact(), R"({"color":[255,0,0],"space":1.5,"style":"single","width":0.5})");

  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"{}", R"({"style":"none","width":0.0,"color":null,"space":0.0})"},
      {"[]", R"({"style":"none","width":0.0,"color":null,"space":0.0})"},
      {R"(["single", 1])", R"({"style":"single","width":1.0,"color":null,"space":0.0})"},
      {R"({"style": {"double": null}})", R"({"style":"double","width":0.0,"color":null,"space":0.0})"},
      {R"(["single", 1, null, 0, 5])", "trailing characters at line 1 column 24"},
      {R"({"style": "single", "style": "double"})", "duplicate field `style` at line 1 column 27"},
      {R"({"style": 1})", "expected value at line 1 column 11"},
      {R"({"style": "Single"})", "unknown variant `Single`, expected one of `none`, `single`, `double`, `dotted`, "
                                 "`dashed`, `thick`, `triple`, `dotDash`, `wave` at line 1 column 18"},
      {R"({"width": null})", "invalid type: null, expected f32 at line 1 column 14"},
      {R"({"style": null})", "expected value at line 1 column 11"},
      {"true", "invalid type: boolean `true`, expected struct Border at line 1 column 4"},
  };
  // Missing keys and missing trailing elements take the default border's values, so `{}` and `[]`
  // both give it whole. A repeated key is refused as soon as its name is read again: column 27 is
  // the closing quote of the second `style`, before its value.
  for (const auto& c : cases) EXPECT_EQ(text_result<Border>(c.text), c.result) << c.text;
  // A value tree holds one value for a key, so the repeat is gone by the time the border is read
  // and the later `double` stands.
  EXPECT_EQ(value_result<Border>(R"({"style": "single", "style": "double"})"),
            R"({"style":"double","width":0.0,"color":null,"space":0.0})");

  // `insideV` is not a key of this record and is skipped, so the null of `inside_v` decides and
  // that side stays empty. An empty object differs from null: it sets `top` to a default border.
  auto read = json::from_text<Borders>(R"({"insideV": {"style": "single"}, "inside_v": null, "top": {}})");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_FALSE(read->inside_v);
  EXPECT_TRUE(read->top);
  // There are six sides; column 38 is where the seventh null begins.
  EXPECT_EQ(text_result<Borders>("[null, null, null, null, null, null, null]"),
            "trailing characters at line 1 column 38");
}

TEST(ValueJson, NonFiniteBorderMeasuresStillReadBack) {
  // A width of NaN or infinity has no JSON number; it is written as the
  // nearest finite value so that the document reopens.
  Border b{BorderStyle::Single, std::numeric_limits<float>::infinity(), std::nullopt,
           std::numeric_limits<float>::quiet_NaN()};
  std::string text = json::to_pretty(b);
  auto back = json::from_text<Border>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  // Infinity returns as the largest float and NaN as 0, so the border read back differs from `b`
  // and its fields are compared singly.
  EXPECT_EQ(back->width, std::numeric_limits<float>::max());
  EXPECT_EQ(back->space, 0.0f);
  EXPECT_TRUE(json::from_value<Border>(json::to_value(b)).has_value());
}

}  // namespace
}  // namespace brivel::doc
