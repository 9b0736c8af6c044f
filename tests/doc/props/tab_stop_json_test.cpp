// JSON of tab stops and of a paragraph's tab list, from every source.
#include "doc/props/para_props.h"
#include "doc/props/tab_stop.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/core/debug_text.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::expect_outcomes;
using source_cases::SourceCase;

TEST(TabStopJson, WritesAllThreeKeysInOrder) {
  const TabStop decimal{72, TabAlign::Decimal, TabLeader::Dot};
  EXPECT_EQ(json::to_compact(decimal), R"({"pos":72.0,"align":"decimal","leader":"dot"})");
  EXPECT_EQ(json::to_pretty(decimal), "{\n  \"pos\": 72.0,\n  \"align\": \"decimal\",\n  \"leader\": \"dot\"\n}");
  EXPECT_EQ(json::to_value(decimal).to_compact(), R"({"align":"decimal","leader":"dot","pos":72.0})");
  // The defaults are written too.
  EXPECT_EQ(json::to_compact(TabStop{36, TabAlign::Left, TabLeader::None}),
            R"({"pos":36.0,"align":"left","leader":"none"})");
  EXPECT_EQ(debug_text(decimal), "TabStop { pos: 72.0, align: Decimal, leader: Dot }");
  // A negative zero keeps its sign.
  const TabStop minus_zero{-0.0f, TabAlign::Bar, TabLeader::None};
  EXPECT_EQ(json::to_compact(minus_zero), R"({"pos":-0.0,"align":"bar","leader":"none"})");
  EXPECT_TRUE(std::signbit(json::to_value(minus_zero).get("pos")->f64_value()));
}

TEST(TabStopJson, EveryNameReadsBack) {
  for (size_t a = 0; a < TAB_ALIGN_NAMES.size(); ++a) {
    for (size_t l = 0; l < TAB_LEADER_NAMES.size(); ++l) {
      const TabStop stop{1.5f, static_cast<TabAlign>(a), static_cast<TabLeader>(l)};
      for (auto s : ALL_SOURCES) {
        auto back = source_cases::read_from<TabStop>(s, json::to_compact(stop));
        ASSERT_TRUE(back) << back.error().to_string();
        EXPECT_EQ(*back, stop) << TAB_ALIGN_NAMES[a] << " " << TAB_LEADER_NAMES[l];
      }
    }
  }
}

TEST(TabStopJson, ObjectForm) {
  const SourceCase cases[] = {
      {R"({"pos": 36})", R"({"pos":36.0,"align":"left","leader":"none"})"},
      {R"({"pos": 1})", R"({"pos":1.0,"align":"left","leader":"none"})"},
      {R"({"pos": 1.0})", R"({"pos":1.0,"align":"left","leader":"none"})"},
      {R"({"pos": -12.5, "align": "clear"})", R"({"pos":-12.5,"align":"clear","leader":"none"})"},
      {R"({"leader": "middleDot", "note": {"a": [1, null]}, "pos": 72})",
       R"({"pos":72.0,"align":"left","leader":"middleDot"})"},
      {R"({"pos": 72, "align": {"decimal": null}})", R"({"pos":72.0,"align":"decimal","leader":"none"})"},
      // The empty object stands for the unit's null only in buffered content.
      {R"({"pos": 72, "align": {"decimal": {}}})", "invalid type: map, expected unit",
       R"({"pos":72.0,"align":"decimal","leader":"none"})"},
      {R"({"pos": 72, "align": {"decimal": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"pos": 36, "align": null})", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"pos": 36, "leader": null})", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"pos": 36, "align": "Decimal"})",
       "unknown variant `Decimal`, expected one of `left`, `center`, `right`, `decimal`, `bar`, `clear`"},
      {R"({"pos": 36, "leader": "middle_dot"})",
       "unknown variant `middle_dot`, expected one of `none`, `dot`, `hyphen`, `underscore`, `middleDot`"},
      // No index form.
      {R"({"pos": 36, "align": 3})", "expected value", "invalid type: integer `3`, expected string or map",
       "invalid type: integer `3`, expected string or map"},
      {R"({"align": "right"})", "missing field `pos`"},
      {R"({"pos": "36"})", "invalid type: string \"36\", expected f32"},
      {R"({"pos": null})", "invalid type: null, expected f32"},
      // A value tree keeps the last of repeated keys.
      {R"({"pos": 10, "pos": 20})", "duplicate field `pos`", nullptr, R"({"pos":20.0,"align":"left","leader":"none"})"},
      {R"({"pos": 10, "align": "bar", "align": "left"})", "duplicate field `align`", nullptr,
       R"({"pos":10.0,"align":"left","leader":"none"})"},
      {"72", "invalid type: integer `72`, expected struct TabStop"},
      {"null", "invalid type: null, expected struct TabStop"},
  };
  expect_outcomes<TabStop>(cases);
}

TEST(TabStopJson, ArrayForm) {
  const SourceCase cases[] = {
      {"[100]", R"({"pos":100.0,"align":"left","leader":"none"})"},
      {R"([100, "bar"])", R"({"pos":100.0,"align":"bar","leader":"none"})"},
      {R"([100, "right", "hyphen"])", R"({"pos":100.0,"align":"right","leader":"hyphen"})"},
      {"[]", "invalid length 0, expected struct TabStop with 3 elements"},
      {R"([100, null])", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"([100, "right", "dot", 1])", "trailing characters", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected fewer elements in array"},
  };
  expect_outcomes<TabStop>(cases);
}

TEST(TabStopJson, TabListInParagraphProperties) {
  const SourceCase cases[] = {
      {R"({"tabs": null})", "{}"},
      {R"({"tabs": []})", R"({"tabs":[]})"},
      // Kept as read: no sorting, merging or dropping.
      {R"({"tabs": [[72, "clear"], {"pos": 36}, [72, "right"]]})",
       R"({"tabs":[{"pos":72.0,"align":"clear","leader":"none"},{"pos":36.0,"align":"left","leader":"none"},)"
       R"({"pos":72.0,"align":"right","leader":"none"}]})"},
      {R"({"tabs": [{"pos": 72}]})", R"({"tabs":[{"pos":72.0,"align":"left","leader":"none"}]})"},
      {R"({"tabs": [[72, "right"]]})", R"({"tabs":[{"pos":72.0,"align":"right","leader":"none"}]})"},
      {R"({"tabs": [{"align": "center"}]})", "missing field `pos`"},
      {R"({"tabs": [[]]})", "invalid length 0, expected struct TabStop with 3 elements"},
      {R"({"tabs": [{"pos": 1}, 5]})", "invalid type: integer `5`, expected struct TabStop"},
      {R"({"tabs": {"pos": 1}})", "invalid type: map, expected a sequence"},
      {R"({"tabs": "72"})", "invalid type: string \"72\", expected a sequence"},
  };
  expect_outcomes<ParaProps>(cases);

  ParaProps unset;
  EXPECT_EQ(json::to_compact(unset), "{}");
  ParaProps empty;
  empty.tabs.emplace();
  EXPECT_EQ(json::to_pretty(empty), "{\n  \"tabs\": []\n}");
  EXPECT_EQ(json::to_value(empty), json::Value::object({{"tabs", json::Value::array()}}));
  EXPECT_NE(empty, unset);
}

TEST(TabStopJson, NonFinitePositionIsWrittenSoThatItReadsBack) {
  // "pos" refuses null, so a position that is not finite is written as the
  // nearest finite one and the paragraph still reads back.
  constexpr float INF = std::numeric_limits<float>::infinity();
  constexpr float MAX = std::numeric_limits<float>::max();
  ParaProps p;
  p.tabs = std::vector<TabStop>{{INF, TabAlign::Right, TabLeader::Dot},
                                {-INF, TabAlign::Left, TabLeader::None},
                                {std::numeric_limits<float>::quiet_NaN(), TabAlign::Bar, TabLeader::None}};
  const std::vector<TabStop> expected = {{MAX, TabAlign::Right, TabLeader::Dot},
                                         {-MAX, TabAlign::Left, TabLeader::None},
                                         {0, TabAlign::Bar, TabLeader::None}};
  EXPECT_EQ(json::to_compact(p),
            R"({"tabs":[{"pos":3.4028235e+38,"align":"right","leader":"dot"},)"
            R"({"pos":-3.4028235e+38,"align":"left","leader":"none"},{"pos":0.0,"align":"bar","leader":"none"}]})");
  for (auto s : ALL_SOURCES) {
    for (const std::string& text : {json::to_compact(p), json::to_pretty(p), json::to_value(p).to_compact()}) {
      auto back = source_cases::read_from<ParaProps>(s, text);
      ASSERT_TRUE(back) << back.error().to_string();
      EXPECT_EQ(back->tabs, expected) << text;
    }
  }
  // A position beyond the float range reads as infinite and is written as
  // the largest finite one.
  auto big = json::from_text<TabStop>(R"({"pos": 1e300})");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->pos, INF);
  EXPECT_EQ(json::to_compact(*big), R"({"pos":3.4028235e+38,"align":"left","leader":"none"})");
}

}  // namespace
}  // namespace brivel::doc
