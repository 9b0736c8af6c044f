// Review records: revisions with their kinds, comments and the comment map,
// written and read from each source.
#include <gtest/gtest.h>

#include <vector>

#include "doc/core/comment.h"
#include "doc/core/revision.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using json_test::source_results;
using json_test::SourceResults;
using json_test::expect_all_sources;
using json_test::without_place;


// Checks how revisions, comments and the comment map are written as JSON, read back and refused.
// Case tables pair an input with the compact text of the value read or with an error message.
// Where the sources agree, expect_all_sources holds them to one result; where they differ,
// source_results gives three, of which the first, from text, adds line and column to its errors.
// Round trips through text and value trees then check that nothing is lost.
TEST(Revision, MakeSetsKindAuthorDateAndNoMoveName) {
  Revision r = Revision::make(RevisionKind::Delete, "Ann Lee", "2024-05-06T07:08:09Z");
  EXPECT_EQ(r.kind, RevisionKind::Delete);
  EXPECT_EQ(r.author, "Ann Lee");
  EXPECT_EQ(r.date, "2024-05-06T07:08:09Z");
  EXPECT_FALSE(r.move_name);

  // An absent move name leaves out its key altogether, so the value tree below has three members
  // and a lookup of move_name gives a null pointer.
  EXPECT_EQ(json::to_compact(r), R"({"kind":"delete","author":"Ann Lee","date":"2024-05-06T07:08:09Z"})");
  json::Value v = json::to_value(r);
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v.as_object()->size(), 3u);
  EXPECT_EQ(v.get("move_name"), nullptr);

  // Empty texts are written, never left out.
  EXPECT_EQ(json::to_compact(Revision{}), R"({"kind":"insert","author":"","date":""})");
}

// Present but empty must not collapse into absent: the key is written with "" and has_value()
// still holds after reading.
TEST(Revision, EmptyMoveNameIsPresentAndSurvives) {
  Revision r = Revision::make(RevisionKind::Insert, "A", "D");
  r.move_name = "";
  const std::string text = json::to_pretty(r);
  EXPECT_EQ(text, "{\n  \"kind\": \"insert\",\n  \"author\": \"A\",\n  \"date\": \"D\",\n  \"move_name\": \"\"\n}");
  auto back = json::from_text<Revision>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_TRUE(back->move_name.has_value());
  EXPECT_EQ(*back->move_name, "");
  EXPECT_EQ(*back, r);
}

// An object is read by key and a list by position, and fields not given keep their defaults:
// ["delete", "Bob"] sets kind and author and leaves date empty. Null is accepted for move_name,
// where it means absent, but refused for author. A kind may be a string or an object with the kind
// as its key and null as its value, and its case matters.
TEST(RevisionJson, ReadRulesAlikeFromEverySource) {
  struct Case {
    const char* text;
    std::string result;  // compact form of what was read, or the message
  } cases[] = {
      {"{}", R"({"kind":"insert","author":"","date":""})"},
      {"[]", R"({"kind":"insert","author":"","date":""})"},
      {R"({"kind": "format"})", R"({"kind":"format","author":"","date":""})"},
      {R"({"kind": {"delete": null}})", R"({"kind":"delete","author":"","date":""})"},
      {R"(["delete", "Bob"])", R"({"kind":"delete","author":"Bob","date":""})"},
      {R"(["insert", "A", "D", "m1"])", R"({"kind":"insert","author":"A","date":"D","move_name":"m1"})"},
      {R"(["insert", "A", "D", null])", R"({"kind":"insert","author":"A","date":"D"})"},
      {R"({"move_name": null, "date": "x"})", R"({"kind":"insert","author":"","date":"x"})"},
      // A near miss of a field name is a foreign key, skipped with its value.
      {R"({"moveName": "m", "Author": [1, {"a": null}]})", R"({"kind":"insert","author":"","date":""})"},
      {R"({"kind": "Insert"})", "unknown variant `Insert`, expected one of `insert`, `delete`, `format`"},
      {R"({"kind": {"delete": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"author": null})", "invalid type: null, expected a string"},
      {R"({"date": 20240506})", "invalid type: integer `20240506`, expected a string"},
      {R"({"move_name": false})", "invalid type: boolean `false`, expected a string"},
      {"null", "invalid type: null, expected struct Revision"},
      {R"("insert")", R"(invalid type: string "insert", expected struct Revision)"},
      {"7", "invalid type: integer `7`, expected struct Revision"},
  };
  // The expected messages carry no line or column, so one string can serve all sources even though
  // reading from text adds a place.
  for (const auto& c : cases) expect_all_sources<Revision>(c.text, c.result);
}

// A repeated key is an error in the first two sources, while the third keeps the last value, here
// format. The columns count from 1: column 25 is the closing quote of the second "kind", and
// column 27 the opening quote of "extra".
TEST(RevisionJson, SourcesDifferWhereTheirRulesDiffer) {
  struct Case {
    const char* text;
    SourceResults expected;
  } cases[] = {
      {R"({"kind": "delete", "kind": "format"})",
       {"duplicate field `kind` at line 1 column 25", "duplicate field `kind`",
        R"({"kind":"format","author":"","date":""})"}},
      {R"(["insert", "A", "D", "m", "extra"])",
       {"trailing characters at line 1 column 27", "invalid length 5, expected 4 elements in sequence",
        "invalid length 5, expected fewer elements in array"}},
      {R"({"kind": 1})",
       {"expected value at line 1 column 10", "invalid type: integer `1`, expected string or map",
        "invalid type: integer `1`, expected string or map"}},
  };
  // Comparing the whole SourceResults fixes all three answers at once; the input is printed
  // because every case fails on this same line.
  for (const auto& c : cases) EXPECT_EQ(source_results<Revision>(c.text), c.expected) << c.text;
}

TEST(RevisionJson, ListKeepsItsOrderSoIdsStillName) {
  // Neither dates (2021, 2020, 2019) nor authors (C, A, B) are in ascending order, so sorting by
  // either would change the written text.
  std::vector<Revision> list = {
      Revision::make(RevisionKind::Format, "C", "2021-01-01T00:00:00Z"),
      Revision::make(RevisionKind::Insert, "A", "2020-01-01T00:00:00Z"),
      Revision::make(RevisionKind::Delete, "B", "2019-01-01T00:00:00Z"),
  };
  // Only the last revision gets a move name, so the key must appear in that element and in no
  // other.
  list[2].move_name = "move1";
  const std::string text = json::to_compact(list);
  EXPECT_EQ(text, R"([{"kind":"format","author":"C","date":"2021-01-01T00:00:00Z"},)"
                  R"({"kind":"insert","author":"A","date":"2020-01-01T00:00:00Z"},)"
                  R"({"kind":"delete","author":"B","date":"2019-01-01T00:00:00Z","move_name":"move1"}])");
  auto back = json::from_text<std::vector<Revision>>(json::to_pretty(list));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, list);
  auto from_value = json::from_value<std::vector<Revision>>(json::to_value(list));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, list);

  EXPECT_EQ(json::to_compact(std::vector<Revision>{}), "[]");
  // An object is not taken for a list, even when its key looks like an index.
  EXPECT_EQ(without_place(json_test::text_result<std::vector<Revision>>(R"({"0": {}})")),
            "invalid type: map, expected a sequence");
}

// Unlike a revision's move_name, an absent parent is written out as null, so a comment has all six
// keys whatever it holds.
TEST(Comment, WrittenWithEveryKeyAndNullParent) {
  Comment c{"Ann", "AL", "2024-01-02T03:04:05Z", std::nullopt, false, 4};
  EXPECT_EQ(
      json::to_compact(c),
      R"({"author":"Ann","initials":"AL","date":"2024-01-02T03:04:05Z","parent":null,"resolved":false,"part":4})");
  auto back = json::from_text<Comment>(json::to_pretty(c));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, c);
  EXPECT_FALSE(back->parent);

  // Parent 0 is a real id. Code that tested the number instead of its presence would write null
  // here.
  c.parent = 0;
  c.resolved = true;
  EXPECT_EQ(json::to_compact(c),
            R"({"author":"Ann","initials":"AL","date":"2024-01-02T03:04:05Z","parent":0,"resolved":true,"part":4})");
  EXPECT_EQ(json::to_value(c).get("parent")->as_u64(), 0u);
}

// Parent takes null or a u32: 4294967295 is read, while 4294967296 and -1 are integers out of
// range and give "invalid value". A fraction, a string or a null for part is the wrong type and
// gives "invalid type". "Parent" with a capital is an unknown key and is skipped.
TEST(CommentJson, ReadRulesAlikeFromEverySource) {
  const std::string defaults = R"({"author":"","initials":"","date":"","parent":null,"resolved":false,"part":0})";
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"{}", defaults},
      {"[]", defaults},
      {R"({"author": "A", "part": 3})",
       R"({"author":"A","initials":"","date":"","parent":null,"resolved":false,"part":3})"},
      {R"({"parent": null})", defaults},
      {R"(["A", "AB", "D", 4294967295, true, 7])",
       R"({"author":"A","initials":"AB","date":"D","parent":4294967295,"resolved":true,"part":7})"},
      {R"({"Parent": 3, "extra": {"x": [null]}})", defaults},
      {R"({"parent": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"parent": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"part": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"part": null})", "invalid type: null, expected u32"},
      {R"({"part": "3"})", R"(invalid type: string "3", expected u32)"},
      {R"({"resolved": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"resolved": null})", "invalid type: null, expected a boolean"},
      {R"({"initials": 5})", "invalid type: integer `5`, expected a string"},
      {"false", "invalid type: boolean `false`, expected struct Comment"},
  };
  for (const auto& c : cases) expect_all_sources<Comment>(c.text, c.result);

  // Six elements fill a comment, so the seventh is refused. Column 33 in the text is where that
  // seventh element, the 1, stands.
  EXPECT_EQ(
      source_results<Comment>(R"(["A", "B", "C", null, false, 0, 1])"),
      (SourceResults{"trailing characters at line 1 column 33", "invalid length 7, expected 6 elements in sequence",
                     "invalid length 7, expected fewer elements in array"}));
  // Only the text result is compared here; column 29 is the closing quote of the second
  // "resolved".
  EXPECT_EQ(source_results<Comment>(R"({"resolved": true, "resolved": false})").text,
            "duplicate field `resolved` at line 1 column 29");
}

TEST(CommentMapJson, WrittenInNumericOrderOfIds) {
  CommentMap map;
  // Id 10 goes in first, yet 2 is written first: the order comes from the ids, not from insertion.
  map[10] = Comment{"Ten", "T", "d10", std::nullopt, false, 11};
  map[2] = Comment{"Two", "W", "d2", 10, true, 3};
  const std::string text = json::to_compact(map);
  EXPECT_EQ(text, R"({"2":{"author":"Two","initials":"W","date":"d2","parent":10,"resolved":true,"part":3},)"
                  R"("10":{"author":"Ten","initials":"T","date":"d10","parent":null,"resolved":false,"part":11}})");
  // A value tree holds its keys in byte order.
  EXPECT_EQ(json::to_value(map).as_object()->begin()->first, "10");

  auto back = json::from_text<CommentMap>(json::to_pretty(map));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, map);
  // The tree lists "10" before "2", but turning its keys back into numbers restores a map equal to
  // the original.
  auto from_value = json::from_value<CommentMap>(json::to_value(map));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, map);

  EXPECT_EQ(json::to_compact(CommentMap{}), "{}");
  // An empty map stays on one line even in the pretty layout.
  EXPECT_EQ(json::to_pretty(CommentMap{}), "{}");
}

// Repeated ids are allowed, unlike the repeated record fields above that reading from text
// refuses. The replacing comment is read whole, and the output is again in id order, 1 before 5.
TEST(CommentMapJson, ReadsIdsAndRefusesOtherNames) {
  // The same id twice: the later comment wins, from every source.
  expect_all_sources<CommentMap>(
      R"({"5": {"author": "first"}, "1": {}, "5": {"author": "second"}})",
      R"({"1":{"author":"","initials":"","date":"","parent":null,"resolved":false,"part":0},)"
      R"("5":{"author":"second","initials":"","date":"","parent":null,"resolved":false,"part":0}})");
  expect_all_sources<CommentMap>(R"({"4294967295": {}})",
                                 R"({"4294967295":{"author":"","initials":"","date":"","parent":null,)"
                                 R"("resolved":false,"part":0}})");
  // A record accepts [] as all defaults, but a map does not: without keys there would be no ids.
  expect_all_sources<CommentMap>("[]", "invalid type: sequence, expected a map");
  expect_all_sources<CommentMap>("null", "invalid type: null, expected a map");
  // An empty object makes a default comment, as for id 1 above, but null does not stand for one.
  expect_all_sources<CommentMap>(R"({"1": null})", "invalid type: null, expected struct Comment");

  // Reading from text takes the quoted key as a number, so 4294967296 and -1 are reported as
  // integers; the other two sources report the key as a string. The columns show how far the text
  // reader got: 2 is the opening quote before a, while 12 and 4 are the last digits of the two
  // numbers.
  struct Case {
    const char* text;
    SourceResults expected;
  } cases[] = {
      {R"({"a": {}})",
       {"invalid value: expected key to be a number in quotes at line 1 column 2",
        R"(invalid value: string "a", expected u32)", R"(invalid value: string "a", expected u32)"}},
      {R"({"4294967296": {}})",
       {"invalid value: integer `4294967296`, expected u32 at line 1 column 12",
        R"(invalid value: string "4294967296", expected u32)", R"(invalid value: string "4294967296", expected u32)"}},
      {R"({"-1": {}})",
       {"invalid value: integer `-1`, expected u32 at line 1 column 4", R"(invalid value: string "-1", expected u32)",
        R"(invalid value: string "-1", expected u32)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(source_results<CommentMap>(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace brivel::doc
