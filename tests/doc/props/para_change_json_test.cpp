// JSON of the recorded earlier states of a paragraph: the formatting change
// (PropChange of ParaProps) and the numbering change, from every source.
#include "doc/table/cell_props.h"
#include "doc/props/char_props.h"
#include "doc/props/num_change.h"
#include "doc/props/para_props.h"
#include "doc/props/prop_change_json.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"

#include <gtest/gtest.h>

#include <string>

#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::expect_outcomes;
using source_cases::read_from;
using source_cases::source_name;
using source_cases::SourceCase;

using ParaChange = PropChange<ParaProps>;

// The record reads as an object in either key order or as an array with the revision first, and
// comes back in one object form. The revision is an unsigned 32-bit integer: 4294967295 passes,
// 4294967296 fails, and 1e2 fails as a floating point number although its value is whole. Neither
// member has a default, so an absent "old" and a null "old" are both errors, while [] is taken as
// an empty record.
TEST(ParaChangeJson, FormattingChange) {
  // Taken with the notes inside the table, the outcomes after the input run text, buffered
  // content, value tree. [5, {}, 0] needs three of them: the text reader stops at the surplus
  // element, while the other two report a length of 3.
  const SourceCase cases[] = {
      {R"({"rev": 3, "old": {}})", R"({"rev":3,"old":{}})"},
      {R"({"old": {}, "rev": 3})", R"({"rev":3,"old":{}})"},
      {R"({"rev": 0, "old": {"keepNext": false}})", R"({"rev":0,"old":{"keepNext":false}})"},
      {R"({"rev": 4294967295, "old": []})", R"({"rev":4294967295,"old":{}})"},
      // Other keys are skipped, whatever they hold.
      {R"({"rev": 1, "old": {}, "author": "x"})", R"({"rev":1,"old":{}})"},
      {R"({"date": {"y": [1, 2]}, "rev": 1, "x": [null], "old": {}})", R"({"rev":1,"old":{}})"},
      {"[5, {}]", R"({"rev":5,"old":{}})"},
      {R"([5, ["Normal"]])", R"({"rev":5,"old":{"style":"Normal"}})"},
      // Both members are required; "rev" is named first.
      {R"({"rev": 3})", "missing field `old`"},
      {R"({"old": {}})", "missing field `rev`"},
      {"{}", "missing field `rev`"},
      {"[]", "invalid length 0, expected struct PropChange with 2 elements"},
      {"[5]", "invalid length 1, expected struct PropChange with 2 elements"},
      {"[5, {}, 0]", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"rev": 3, "old": null})", "invalid type: null, expected struct ParaProps"},
      {R"({"rev": 3, "old": "Normal"})", "invalid type: string \"Normal\", expected struct ParaProps"},
      {R"({"rev": -1, "old": {}})", "invalid value: integer `-1`, expected u32"},
      {R"({"rev": 4294967296, "old": {}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"rev": 3.0, "old": {}})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"rev": 1e2, "old": {}})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"rev": "3", "old": {}})", "invalid type: string \"3\", expected u32"},
      {R"({"rev": null, "old": {}})", "invalid type: null, expected u32"},
      // A fault inside the earlier record ends the whole read.
      {R"({"rev": 1, "old": {"keepNext": 1}})", "invalid type: integer `1`, expected a boolean"},
      // A value tree keeps the last of repeated keys.
      {R"({"rev": 1, "rev": 2, "old": {}})", "duplicate field `rev`", nullptr, R"({"rev":2,"old":{}})"},
      {R"({"rev": 1, "old": {}, "old": {"bidi": true}})", "duplicate field `old`", nullptr,
       R"({"rev":1,"old":{"bidi":true}})"},
      // The earlier record is read by the paragraph reader of the same
      // source: the index form of a rule only from buffered content.
      {R"({"rev": 1, "old": {"lineSpacing": [1, 14]}})", "invalid type: integer `1`, expected variant identifier",
       R"({"rev":1,"old":{"lineSpacing":{"rule":"atLeast","value":14.0}}})"},
      {R"("x")", "invalid type: string \"x\", expected struct PropChange"},
      {"7", "invalid type: integer `7`, expected struct PropChange"},
  };
  expect_outcomes<ParaChange>(cases);
}

// Unlike the formatting change, both members here have defaults: {} and [] give revision 0 and an
// empty original, and [7] fills in just the revision. A default stands in for an absent member,
// not for a null one, so "original": null is an error.
TEST(ParaChangeJson, NumberingChange) {
  const SourceCase cases[] = {
      {"{}", R"({"rev":0,"original":""})"},
      {"[]", R"({"rev":0,"original":""})"},
      {"[7]", R"({"rev":7,"original":""})"},
      {R"([7, "%1."])", R"({"rev":7,"original":"%1."})"},
      {R"({"original": "%1."})", R"({"rev":0,"original":"%1."})"},
      {R"({"original": "a", "rev": 2, "x": {}})", R"({"rev":2,"original":"a"})"},
      {R"({"rev": 2, "original": null})", "invalid type: null, expected a string"},
      {R"({"original": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"rev": -1})", "invalid value: integer `-1`, expected u32"},
      {R"([2, "a", 3])", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"rev": 1, "rev": 2})", "duplicate field `rev`", nullptr, R"({"rev":2,"original":""})"},
      {"true", "invalid type: boolean `true`, expected struct NumChange"},
      {"null", "invalid type: null, expected struct NumChange"},
  };
  expect_outcomes<NumChange>(cases);
}

TEST(ParaChangeJson, InTheOwningRecord) {
  std::string array_with_change = "[";
  // Array elements are matched to fields by position. The 32 nulls fill indexes 0 to 31, which
  // puts the next three values on numChange, fmtChange and snapToGrid. A field added or removed
  // ahead of numChange shifts these slots, and this count has to follow.
  for (int i = 0; i < 32; ++i) array_with_change += "null, ";
  array_with_change += R"({"rev": 2}, [1, {}], true])";
  // As optional fields of the owning record, both changes accept null as unset. Once a change is
  // present its own rules apply, so a fault inside it, such as the missing "old", fails the read
  // of the whole paragraph record. The table keeps a pointer into array_with_change, so that
  // string must stay unmodified until the cases have run.
  const SourceCase cases[] = {
      {R"({"fmtChange": null, "numChange": null})", "{}"},
      {R"({"numChange": {}, "fmtChange": {"old": {}, "rev": 0}})",
       R"({"numChange":{"rev":0,"original":""},"fmtChange":{"rev":0,"old":{}}})"},
      {array_with_change.c_str(),
       R"({"numChange":{"rev":2,"original":""},"fmtChange":{"rev":1,"old":{}},"snapToGrid":true})"},
      {R"({"fmtChange": {"rev": 1}})", "missing field `old`"},
      {R"({"fmtChange": {"rev": 3, "old": null}})", "invalid type: null, expected struct ParaProps"},
      {R"({"numChange": {"original": null}})", "invalid type: null, expected a string"},
      {R"({"fmtChange": {"rev": 1, "old": {}}, "fmtChange": null})", "duplicate field `fmtChange`", nullptr, "{}"},
  };
  expect_outcomes<ParaProps>(cases);

  // Without a change record there is no key; with one, both of its members.
  ParaProps p;
  p.keep_next = true;
  EXPECT_EQ(json::to_compact(p), R"({"keepNext":true})");
  p.num_change = Box<NumChange>(NumChange{3, "x"});
  // A default box holds an empty record, not nothing: it is written as "old":{} below, which keeps
  // the required member present for the reader.
  p.fmt_change = ParaChange{4, Box<ParaProps>()};
  EXPECT_EQ(json::to_compact(p),
            R"({"keepNext":true,"numChange":{"rev":3,"original":"x"},"fmtChange":{"rev":4,"old":{}}})");
  // The value tree lists "old" before "rev" and "original" before "rev".
  EXPECT_EQ(json::to_value(p).to_compact(),
            R"({"fmtChange":{"old":{},"rev":4},"keepNext":true,"numChange":{"original":"x","rev":3}})");
}

TEST(ParaChangeJson, ChainsReadBackUnchangedFromEverySource) {
  // The chain is built from the oldest record outward, so each record is complete before the next
  // one boxes it. Read from the outside, the revisions are 4000000000, 2 and 1, which shows that
  // they need not follow any order along the chain.
  ParaProps third;
  third.space_after = 3;
  third.num_change = Box<NumChange>(NumChange{9, "1.a"});
  ParaProps second;
  second.tabs = std::vector<TabStop>{{10, TabAlign::Bar, TabLeader::None}};
  second.fmt_change = ParaChange{1, Box<ParaProps>(third)};
  ParaProps first;
  first.fmt_change = ParaChange{2, Box<ParaProps>(second)};
  // A revision that no document lists is kept as it is.
  ParaChange change{4000000000u, Box<ParaProps>(first)};

  EXPECT_EQ(
      json::to_compact(change),
      R"({"rev":4000000000,"old":{"fmtChange":{"rev":2,"old":{"tabs":[{"pos":10.0,"align":"bar","leader":"none"}],)"
      R"("fmtChange":{"rev":1,"old":{"spaceAfter":3.0,"numChange":{"rev":9,"original":"1.a"}}}}}}})");
  for (auto s : ALL_SOURCES) {
    // The value tree's text puts "old" ahead of "rev", so these texts also make the reader take a
    // nested record before its revision.
    for (const std::string& text :
         {json::to_pretty(change), json::to_compact(change), json::to_value(change).to_pretty()}) {
      auto back = read_from<ParaChange>(s, text);
      // Ends the test on a failed read, because the lines after it dereference the result.
      ASSERT_TRUE(back) << source_name(s) << ": " << back.error().to_string();
      EXPECT_EQ(*back, change) << source_name(s);
      // Comparing the written text as well catches differences that equality passes over, such as
      // the sign of a zero.
      EXPECT_EQ(json::to_compact(*back), json::to_compact(change)) << source_name(s);
    }
  }
}

// The same record and rules for every kind of formatting record built so
// far; the earlier record is read by its own kind's reader.
template <typename T>
class EveryKindOfChange : public ::testing::Test {};
using Kinds = ::testing::Types<ParaProps, CharProps, TableProps, RowProps, CellProps>;
TYPED_TEST_SUITE(EveryKindOfChange, Kinds);

TYPED_TEST(EveryKindOfChange, ReadsAndWritesTheSameForm) {
  using Change = PropChange<TypeParam>;
  // The empty form is taken from the kind's own writer, so the cases don't assume that an empty
  // record of each kind is written as {}.
  const std::string empty_old = json::to_compact(TypeParam{});
  const std::string read_back = R"({"rev":3,"old":)" + empty_old + "}";
  const std::string last_rev = R"({"rev":2,"old":)" + empty_old + "}";
  // The kind's own reader names its record ("struct TableProps").
  const std::string null_old = json::from_value<TypeParam>(json::Value()).error().message();
  // A match at position 0 means the message starts with this prefix. The check makes sure that
  // null_old is the expected kind of fault before the table uses it as an expected outcome.
  ASSERT_EQ(null_old.rfind("invalid type: null, expected struct ", 0), 0u) << null_old;
  // The cases hold pointers into the strings built above, which therefore have to outlive the call
  // to expect_outcomes.
  const SourceCase cases[] = {
      {R"({"old": {}, "rev": 3, "author": "x"})", read_back.c_str()},
      {"[3, []]", read_back.c_str()},
      {R"({"rev": 3})", "missing field `old`"},
      {"{}", "missing field `rev`"},
      {"[3]", "invalid length 1, expected struct PropChange with 2 elements"},
      {R"({"rev": 3, "old": null})", null_old.c_str()},
      {R"({"rev": 3.0, "old": {}})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"rev": 1, "rev": 2, "old": {}})", "duplicate field `rev`", nullptr, last_rev.c_str()},
  };
  expect_outcomes<Change>(cases);

  // A chain of two changes comes back equal from every source.
  TypeParam inner;
  // Needs a member fmt_change of the matching PropChange type in each kind, so a kind added to the
  // list must have one to compile.
  inner.fmt_change = Change{1, Box<TypeParam>()};
  const Change change{2, Box<TypeParam>(inner)};
  for (auto s : ALL_SOURCES) {
    auto back = read_from<Change>(s, json::to_pretty(change));
    ASSERT_TRUE(back) << source_name(s) << ": " << back.error().to_string();
    EXPECT_EQ(*back, change) << source_name(s);
  }
  // The first seven characters are enough to show that the value tree sorts "old" ahead of "rev"
  // for this kind too.
  EXPECT_EQ(json::to_value(change).to_compact().substr(0, 7), R"({"old":)");
}

}  // namespace
}  // namespace brivel::doc
