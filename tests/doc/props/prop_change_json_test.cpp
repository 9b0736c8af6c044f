// JSON of recorded earlier properties: the generic change record and the
// numbering change.
#include "doc/props/num_change.h"
#include "doc/props/prop_change_json.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

struct Small {
  std::optional<bool> bold;
  std::optional<PropChange<Small>> fmt_change;
  friend bool operator==(const Small&, const Small&) = default;
};

}  // namespace
}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Small)
namespace brivel::doc {
namespace {
const json::FieldDesc SMALL_FIELDS[] = {json::field<&Small::bold>("bold"), json::field<&Small::fmt_change>("fmtChange")};
const json::RecordDesc SMALL_DESC{"struct Small", "struct Small with 2 elements", SMALL_FIELDS};
}  // namespace
}  // namespace brivel::doc
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Small, brivel::doc::SMALL_DESC)

namespace brivel::doc {
namespace {

template <typename T>
std::string change_text_result(std::string_view text) {
  auto r = json::from_text<T>(text);
  return r ? json::to_compact(*r) : r.error().message();
}

TEST(PropChangeJson, ReadRules) {
  using C = PropChange<Small>;
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"rev": 0, "old": {}})", R"({"rev":0,"old":{}})"},
      {R"({"old": {}})", "missing field `rev`"},
      {R"({"rev": 1})", "missing field `old`"},
      {"{}", "missing field `rev`"},
      {R"({"rev": 1, "rev": 2, "old": {}})", "duplicate field `rev`"},
      {R"({"rev": 1, "x": [1, {"y": "z"}], "old": {}})", R"({"rev":1,"old":{}})"},
      {"[3, {}]", R"({"rev":3,"old":{}})"},
      {"[3]", "invalid length 1, expected struct PropChange with 2 elements"},
      {"[]", "invalid length 0, expected struct PropChange with 2 elements"},
      {R"({"rev": 1, "old": null})", "invalid type: null, expected struct Small"},
      {R"({"rev": 4294967295, "old": {}})", R"({"rev":4294967295,"old":{}})"},
      {R"({"rev": 4294967296, "old": {}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"rev": -1, "old": {}})", "invalid value: integer `-1`, expected u32"},
      {R"({"rev": 1.5, "old": {}})", "invalid type: floating point `1.5`, expected u32"},
      {"5", "invalid type: integer `5`, expected struct PropChange"},
  };
  for (const auto& c : cases) EXPECT_EQ(change_text_result<C>(c.text), c.result) << c.text;
}

TEST(PropChangeJson, NestsAndOrdersKeys) {
  Small inner;
  inner.bold = true;
  Small outer;
  outer.fmt_change = PropChange<Small>{7, Box<Small>(inner)};
  Small top;
  top.bold = false;
  top.fmt_change = PropChange<Small>{8, Box<Small>(outer)};
  std::string compact = json::to_compact(top);
  EXPECT_EQ(compact, R"({"bold":false,"fmtChange":{"rev":8,"old":{"fmtChange":{"rev":7,"old":{"bold":true}}}}})");
  EXPECT_EQ(json::to_value(top).get("fmtChange")->to_compact(),
            R"({"old":{"fmtChange":{"old":{"bold":true},"rev":7}},"rev":8})");
  auto back = json::from_text<Small>(json::to_pretty(top));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, top);
  EXPECT_EQ(change_text_result<Small>(R"({"fmtChange": null})"), "{}");
}

TEST(NumChangeJson, ReadRules) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"{}", R"({"rev":0,"original":""})"},
      {"[7]", R"({"rev":7,"original":""})"},
      {R"({"original": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"original": null})", "invalid type: null, expected a string"},
      {"[1, \"a\", 2]", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct NumChange"},
  };
  for (const auto& c : cases) EXPECT_EQ(change_text_result<NumChange>(c.text), c.result) << c.text;
  EXPECT_EQ(json::to_value(NumChange{3, "x"}).to_compact(), R"({"original":"x","rev":3})");
}

}  // namespace
}  // namespace brivel::doc
