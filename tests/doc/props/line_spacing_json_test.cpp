// JSON of line spacing, paragraph alignment and list references, from every
// source.
#include "doc/props/align.h"
#include "doc/props/line_spacing.h"
#include "doc/props/num_ref.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/core/debug_text.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

// Checks the three outputs, compact text, indented text and a value tree, against each other. The
// float 14 is written as 14.0, so a reader can tell it from an integer.
TEST(LineSpacingJson, WritesRuleThenValueInEveryForm) {
  const LineSpacing at_least{LineSpacing::Rule::AtLeast, 14};
  EXPECT_EQ(json::to_compact(at_least), R"({"rule":"atLeast","value":14.0})");
  EXPECT_EQ(json::to_pretty(at_least), "{\n  \"rule\": \"atLeast\",\n  \"value\": 14.0\n}");
  EXPECT_EQ(json::to_value(at_least), json::Value::object({{"rule", "atLeast"}, {"value", 14.0}}));
  // A value of 0 is written too, and every rule by its name.
  EXPECT_EQ(json::to_compact(LineSpacing{LineSpacing::Rule::Exactly, 0}), R"({"rule":"exactly","value":0.0})");
  // The float prints as 1.15, its shortest form. Widened to a double first and printed in full, it
  // would show as about 1.149999976.
  EXPECT_EQ(json::to_compact(LineSpacing{LineSpacing::Rule::Multiple, 1.15f}), R"({"rule":"multiple","value":1.15})");
  // A negative zero keeps its sign.
  const LineSpacing minus_zero{LineSpacing::Rule::Exactly, -0.0f};
  EXPECT_EQ(json::to_compact(minus_zero), R"({"rule":"exactly","value":-0.0})");
  // The sign bit is tested because -0.0 and 0.0 compare equal, so an ordinary comparison would
  // pass even if the sign were lost.
  EXPECT_TRUE(std::signbit(json::to_value(minus_zero).get("value")->f64_value()));
}

TEST(LineSpacingJson, ReadsObjectsInEitherOrder) {
  // A row gives the input and then its results, in the order text, buffered content, value tree;
  // one result alone holds for all of them. Unknown members are skipped wherever they stand,
  // nested ones too. Negative values and 0 are accepted. A number too large for a float, such as
  // 1e300, becomes the largest finite one. The rule may also be an object with its name as the
  // single key and null as the value.
  const SourceCase cases[] = {
      {R"({"value": 1.5, "rule": "multiple"})", R"({"rule":"multiple","value":1.5})"},
      {R"({"rule": "exactly", "value": 12, "note": [1, {"x": null}]})", R"({"rule":"exactly","value":12.0})"},
      {R"({"note": "a", "value": 12, "x": {}, "rule": "exactly", "y": 1})", R"({"rule":"exactly","value":12.0})"},
      {R"({"rule": "exactly", "value": -3})", R"({"rule":"exactly","value":-3.0})"},
      {R"({"rule": "atLeast", "value": 0})", R"({"rule":"atLeast","value":0.0})"},
      {R"({"rule": "exactly", "value": 1e300})", R"({"rule":"exactly","value":3.4028235e+38})"},
      {R"({"rule": {"exactly": null}, "value": 12})", R"({"rule":"exactly","value":12.0})"},
      // The empty object stands for the unit's null only in buffered content.
      {R"({"rule": {"exactly": {}}, "value": 12})", "invalid type: map, expected unit",
       R"({"rule":"exactly","value":12.0})"},
      {R"({"rule": {"exactly": 1}, "value": 12})", "invalid type: integer `1`, expected unit"},
      {R"({"rule": {"exactly": null, "atLeast": null}, "value": 12})", "expected value",
       "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      {R"({"rule": 1, "value": 12})", "expected value", "invalid type: integer `1`, expected string or map",
       "invalid type: integer `1`, expected string or map"},
  };
  expect_outcomes<LineSpacing>(cases);
}

TEST(LineSpacingJson, ObjectFaults) {
  // When both members are missing, the rule is the one reported. A bad value is reported the same
  // way whether it comes before or after the rule. Null is refused for the value, which is why the
  // writer must not produce it. A nullptr result repeats the first one: buffered content still
  // sees both copies of a repeated key, as text does, but in a value tree the later one has
  // replaced the earlier.
  const SourceCase cases[] = {
      {R"({"rule": "exactly"})", "missing field `value`"},
      {R"({"value": 12})", "missing field `rule`"},
      {"{}", "missing field `rule`"},
      {R"({"note": 1})", "missing field `rule`"},
      // The rule is read first, so its name fails before the missing value.
      {R"({"rule": "double"})", "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`"},
      {R"({"rule": "double", "value": 2})",
       "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`"},
      {R"({"rule": "Exactly", "value": 12})",
       "unknown variant `Exactly`, expected one of `multiple`, `atLeast`, `exactly`"},
      {R"({"rule": "exactly", "value": "12"})", "invalid type: string \"12\", expected f32"},
      {R"({"rule": "exactly", "value": null})", "invalid type: null, expected f32"},
      {R"({"rule": "exactly", "value": true})", "invalid type: boolean `true`, expected f32"},
      {R"({"value": "12", "rule": "exactly"})", "invalid type: string \"12\", expected f32"},
      // A value tree keeps the last of repeated keys.
      {R"({"rule": "exactly", "value": 12, "rule": "atLeast"})", "duplicate field `rule`", nullptr,
       R"({"rule":"atLeast","value":12.0})"},
      {R"({"value": 12, "value": 14, "rule": "exactly"})", "duplicate field `value`", nullptr,
       R"({"rule":"exactly","value":14.0})"},
      {R"({"rule": "exactly", "value": 12, "value": 14})", "duplicate field `value`", nullptr,
       R"({"rule":"exactly","value":14.0})"},
      {R"("multiple")", "invalid type: string \"multiple\", expected adjacently tagged enum LineSpacing"},
      {"12", "invalid type: integer `12`, expected adjacently tagged enum LineSpacing"},
      {"null", "invalid type: null, expected adjacently tagged enum LineSpacing"},
  };
  expect_outcomes<LineSpacing>(cases);
}

TEST(LineSpacingJson, ArrayForm) {
  // The array holds the rule and then the value, and both are needed. As an index, 0 is multiple,
  // 1 is atLeast and 3 is already out of range. The object form of the rule, accepted under the
  // "rule" key, is refused here. A third element is an error in each source, though the messages
  // differ.
  const SourceCase cases[] = {
      {R"(["atLeast", 14])", R"({"rule":"atLeast","value":14.0})"},
      // The index of the rule only in buffered content.
      {"[1, 14]", "invalid type: integer `1`, expected variant identifier", R"({"rule":"atLeast","value":14.0})"},
      {"[0, 2]", "invalid type: integer `0`, expected variant identifier", R"({"rule":"multiple","value":2.0})"},
      {"[3, 14]", "invalid type: integer `3`, expected variant identifier",
       "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"([{"exactly": null}, 12])", "invalid type: map, expected variant identifier"},
      {R"(["double", 2])", "unknown variant `double`, expected one of `multiple`, `atLeast`, `exactly`"},
      {R"(["atLeast"])", "invalid length 1, expected adjacently tagged enum LineSpacing"},
      {"[]", "invalid length 0, expected adjacently tagged enum LineSpacing"},
      {R"(["atLeast", null])", "invalid type: null, expected f32"},
      {R"(["atLeast", 14, 1])", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
  };
  expect_outcomes<LineSpacing>(cases);
}

// Guards the round trip: whatever is written for infinity or NaN must be readable again, at the
// price of a changed value.
TEST(LineSpacingJson, NonFiniteValueIsWrittenSoThatItReadsBack) {
  // "value" refuses null, so a value that is not finite is written as the
  // nearest finite one.
  constexpr float INF = std::numeric_limits<float>::infinity();
  constexpr float MAX = std::numeric_limits<float>::max();
  // Infinity becomes the largest float with its sign kept. NaN has no nearest number and becomes
  // 0.
  const struct {
    float value;
    float back;
  } cases[] = {{INF, MAX}, {-INF, -MAX}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (const auto& c : cases) {
    const LineSpacing spacing{LineSpacing::Rule::Exactly, c.value};
    for (const std::string& text : {json::to_compact(spacing), json::to_pretty(spacing)}) {
      auto back = json::from_text<LineSpacing>(text);
      // Stops the test before the result is dereferenced below, and prints the text that failed
      // along with the error.
      ASSERT_TRUE(back) << text << ": " << back.error().to_string();
      EXPECT_EQ(*back, (LineSpacing{LineSpacing::Rule::Exactly, c.back})) << text;
    }
    // The tree is a separate path that goes through no text, so it needs its own check that
    // non-finite values are replaced.
    auto from_tree = json::from_value<LineSpacing>(json::to_value(spacing));
    ASSERT_TRUE(from_tree) << from_tree.error().to_string();
    EXPECT_EQ(from_tree->value, c.back);
  }
}

TEST(AlignJson, NamesAndTheSingleKeyForm) {
  // An alignment is a name or an object with that name as its single key and null as the value.
  // Unlike the rule in the array form of line spacing, it has no index form in any source. Names
  // are case-sensitive, so "Justify" fails although "justify" is read, and an object with no key
  // or with two is refused.
  const SourceCase cases[] = {
      {R"("justify")", R"("justify")"},
      {R"({"right": null})", R"("right")"},
      {R"({"right": {}})", "invalid type: map, expected unit", R"("right")"},
      {R"({"right": 1})", "invalid type: integer `1`, expected unit"},
      {R"("Justify")", "unknown variant `Justify`, expected one of `left`, `center`, `right`, `justify`, `distribute`"},
      {R"("Center")", "unknown variant `Center`, expected one of `left`, `center`, `right`, `justify`, `distribute`"},
      // No index form.
      {"3", "expected value", "invalid type: integer `3`, expected string or map",
       "invalid type: integer `3`, expected string or map"},
      {R"({"center": null, "left": null})", "expected value", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {"{}", "expected value", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      // Where an alignment is required (a list level's), null is refused.
      {"null", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
  };
  expect_outcomes<Align>(cases);
  // Walks the name table and casts each index to the enum, so the table must be in declaration
  // order. An enumerator added without a name would not be reached by this loop.
  for (size_t k = 0; k < ALIGN_NAMES.size(); ++k) {
    const auto align = static_cast<Align>(k);
    EXPECT_EQ(json::to_value(align), json::Value(ALIGN_NAMES[k]));
    // Reads back what was just written, so a name known to the writer and not to the reader fails
    // here.
    EXPECT_EQ(json::from_text<Align>(json::to_compact(align)).value(), align);
  }
  EXPECT_EQ(json::to_compact(Align::Distribute), R"("distribute")");
  EXPECT_EQ(debug_text(Align::Distribute), "Distribute");
}

TEST(NumRefJson, WritesNumThenLevel) {
  EXPECT_EQ(json::to_compact(NumRef{3, 0}), R"({"num":3,"level":0})");
  EXPECT_EQ(json::to_pretty(NumRef{3, 0}), "{\n  \"num\": 3,\n  \"level\": 0\n}");
  // Text written directly has num first, but the same value written from a tree has level first.
  // Members do not keep their order in the tree, so the two texts cannot be compared as strings.
  EXPECT_EQ(json::to_value(NumRef{3, 0}).to_compact(), R"({"level":0,"num":3})");
}

TEST(NumRefJson, BothMembersRequired) {
  // Objects may list the members in either order; the array form must have num first. Limits come
  // from the integer types alone: num goes up to 4294967295 and level up to 255, and one more than
  // either is refused, as is -1. Level 9 is accepted, so a caller that supports fewer levels has
  // to check for itself. A float such as 7.0 is not taken as an integer even though its value is
  // whole.
  const SourceCase cases[] = {
      {R"({"level": 2, "num": 7})", R"({"num":7,"level":2})"},
      {"[7, 2]", R"({"num":7,"level":2})"},
      {R"({"num": 7, "level": 9, "x": [1]})", R"({"num":7,"level":9})"},
      {R"({"num": 4294967295, "level": 255})", R"({"num":4294967295,"level":255})"},
      {R"({"num": 7})", "missing field `level`"},
      {R"({"level": 2})", "missing field `num`"},
      {"{}", "missing field `num`"},
      {"[7]", "invalid length 1, expected struct NumRef with 2 elements"},
      {"[]", "invalid length 0, expected struct NumRef with 2 elements"},
      {"[7, 2, 1]", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"num": 7, "level": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"num": 7, "level": -1})", "invalid value: integer `-1`, expected u8"},
      {R"({"num": 4294967296, "level": 0})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"num": -1, "level": 0})", "invalid value: integer `-1`, expected u32"},
      {R"({"num": 7.0, "level": 0})", "invalid type: floating point `7.0`, expected u32"},
      {R"({"num": null, "level": 0})", "invalid type: null, expected u32"},
      {R"({"num": 7, "num": 8, "level": 1})", "duplicate field `num`", nullptr, R"({"num":8,"level":1})"},
      {R"("7")", "invalid type: string \"7\", expected struct NumRef"},
  };
  expect_outcomes<NumRef>(cases);
}

}  // namespace
}  // namespace brivel::doc
