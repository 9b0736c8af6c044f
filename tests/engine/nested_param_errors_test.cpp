// Parameter errors met inside a nested value name the key by its whole path
// from the parameter object, with the reader's own words after it; a
// command's own message for the value as a whole ("bad `pos`") comes first.

#include "cmd_support.h"

#include "doc/props/tab_stop.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using cmd_test::outcome;

TEST(NestedParamErrors, NameTheFullPathAcrossCommands) {
  struct Case {
    const char* id;
    const char* params;
    const char* message;
  };
  const Case cases[] = {
      // Positions: the member at fault inside the position.
      {"caret.set", R"({"pos": {"path": [0], "off": 0}})", "bad parameters: bad `pos`: `pos.story`: missing field `story`"},
      {"caret.set", R"({"pos": {"story": "body", "path": [0, -1], "off": 0}})",
       "bad parameters: bad `pos`: `pos.path[1]`: a path index is an integer from 0 to 4294967295"},
      {"caret.set", R"({"pos": {"story": "nowhere", "path": [0], "off": 0}})",
       "bad parameters: bad `pos`: `pos.story`: unknown story `nowhere`"},
      {"caret.set", R"({"pos": ["body", [0], "x"]})", "bad parameters: bad `pos`: `pos[2]`: an offset is a non-negative integer"},
      {"caret.set", R"({"pos": 7})", "bad parameters: bad `pos`: a position is an object or an array"},
      {"caret.set", R"({"pos": {"block": -1}})", "bad parameters: bad `pos`: `pos.block`: a block is an integer from 0 to 4294967295"},
      {"select.range", R"({"anchor": {"story": "body", "path": [0], "off": 0}, "focus": {"story": "body", "off": 0}})",
       "bad parameters: bad `focus`: `focus.path`: missing field `path`"},
      {"select.range", R"({"focus": {"story": "body", "path": [0], "off": 0}})", "bad parameters: bad `anchor`"},
      {"select.addObject", R"({"pos": {"path": [0], "off": 0}})",
       "bad parameters: no picture or shape there: `pos.story`: missing field `story`"},
      {"select.addObject", R"({"objects": [{"story": "body", "path": [0]}, 0]})",
       "bad parameters: no picture or shape there: `objects[0].off`: missing field `off`"},
      // Records read by the model's JSON reader.
      {"references.sources", R"({"add": {"tag": null}})", "bad parameters: `add.tag`: invalid type: null, expected a string"},
      {"para.tabs", R"({"set": [{"pos": 36}, {"align": "right"}]})", "bad parameters: `set[1].pos`: missing field `pos`"},
      {"para.tabs", R"({"clear": [36, "x"]})",
       "bad parameters: `clear[1]`: invalid type: string \"x\", expected f64"},
      {"para.set", R"({"props": {"tabs": [{"pos": 10}, {"align": "left"}]}})",
       "bad parameters: `props.tabs[1].pos`: missing field `pos`"},
      // Readers of their own.
      {"file.options", R"({"marks": {"tabs": "yes"}})", "bad parameters: `marks.tabs` must be true or false"},
      {"table.newStyle", R"({"name": "X", "headerRow": 5})", "bad parameters: `headerRow`: a region is an object"},
      {"table.newStyle", R"({"name": "X", "bandedRows": {"fill": "teal"}})",
       "bad parameters: `bandedRows.fill`: bad colour `teal`"},
      {"table.newStyle", R"({"name": "X", "lastRow": {"borders": 2}})",
       "bad parameters: `lastRow.borders` is true, false or null"},
  };
  for (const Case& c : cases) {
    Session s = cmd_test::real_session({"hello", "world"});
    EXPECT_EQ(outcome(s, c.id, c.params), c.message) << c.id << " " << c.params;
  }
}

// What readers accept leniently stays accepted: unknown keys are passed
// over, and a position given as the shorthand needs no story.
TEST(NestedParamErrors, LenientReadsStayLenient) {
  Session s = cmd_test::real_session({"hello", "world"});
  EXPECT_EQ(outcome(s, "caret.set", R"({"pos": {"block": 1, "off": 2, "extra": true}})").find("bad"), std::string::npos);
  EXPECT_EQ(outcome(s, "file.options", R"({"marks": {"tabs": true, "unknown": 3}})").find("bad"), std::string::npos);
  EXPECT_EQ(outcome(s, "para.tabs", R"({"set": [{"pos": 36, "unknown": 1}]})").find("bad"), std::string::npos);
}

// The JSON reader's path: record keys joined by dots, list indices in
// brackets, built as the error passes back out through each level.
TEST(NestedParamErrors, TheReaderCarriesThePathOfTheFault) {
  struct Case {
    const char* text;
    const char* path;
  };
  const Case cases[] = {
      {R"([{"pos": 1}, {"pos": "x"}])", "[1].pos"},
      {R"([{"pos": 1}, {}])", "[1].pos"},
      {R"([{"pos": 1, "leader": "wavy"}])", "[0].leader"},
      {R"("x")", ""},
  };
  for (const Case& c : cases) {
    auto value = cmd_test::params(c.text);
    auto read = json::from_value<std::vector<doc::TabStop>>(value);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().path(), c.path) << c.text;
  }
  EXPECT_EQ(json::join_path("set", "[0].pos"), "set[0].pos");
  EXPECT_EQ(json::join_path("marks", "tabs"), "marks.tabs");
  EXPECT_EQ(json::join_path("", "tabs"), "tabs");
  EXPECT_EQ(json::join_path("pos", ""), "pos");
}

}  // namespace
}  // namespace brivel::engine
