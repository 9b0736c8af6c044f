/*
 * Pins down how positions, stories and selections convert between JSON and the engine's types, and
 * how command parameters are stripped of passwords and measured for depth. Case tables hold JSON
 * text, which positions_parse turns into a value before the function under test sees it. A
 * malformed field there gives an absent position or a fallback, not an error. Written results are
 * compared as compact JSON or read back through parse_pos, so reader and writer have to agree on
 * one shape.
 */
#include "engine/cmd/positions.h"

#include "engine/cmd/params.h"
#include "json/reader.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brivel::engine {
namespace {

using doc::Path;
using doc::Pos;
using doc::StoryRef;

// The text must be JSON that the reader accepts, since the result is unwrapped at once; input
// meant to be refused goes to json::parse directly.
json::Value positions_parse(std::string_view text) { return MUST(json::parse(text)); }

TEST(ParsePos, FullAndShorthandForms) {
  struct Case {
    const char* value;
    std::optional<Pos> expected;
  };
  // The two forms treat a bad offset differently: in the shorthand, "off": -1 becomes 0 and the
  // block still counts, while in the full form it voids the whole position. Numbers must be
  // written as integers, so 1.0 names no block. Cut to 32 bits, 4294967298 would wrongly name
  // block 2. The array form gives story, path and offset in that order.
  const Case cases[] = {
      {R"({"block": 2})", Pos::body(2, 0)},
      {R"({"block": 2, "off": 7})", Pos::body(2, 7)},
      {R"({"block": 2, "off": -1})", Pos::body(2, 0)},
      {R"({"block": 2, "off": 1.5})", Pos::body(2, 0)},
      {R"({"block": 2, "off": "3"})", Pos::body(2, 0)},
      {R"({"block": 4294967295})", Pos::body(4294967295u, 0)},
      // Beyond 32 bits a block index names no block; its low bits are not taken.
      {R"({"block": 4294967296})", std::nullopt},
      {R"({"block": 4294967298, "off": 1})", std::nullopt},
      {R"({"block": 18446744073709551615})", std::nullopt},
      {R"({"block": -1})", std::nullopt},
      {R"({"block": 1.0})", std::nullopt},
      {R"({"block": 1e0})", std::nullopt},
      {R"({"block": "2"})", std::nullopt},
      {R"({"off": 3})", std::nullopt},
      {R"(null)", std::nullopt},
      {R"(5)", std::nullopt},
      {R"("body")", std::nullopt},
      {R"({})", std::nullopt},
      {R"([])", std::nullopt},
      // The full form wins over "block"; an incomplete one is the shorthand.
      {R"({"story": "body", "path": [0, 1, 2, 0], "off": 4, "block": 9})", Pos{StoryRef::body(), Path{0, 1, 2, 0}, 4}},
      {R"({"path": [1], "off": 2, "block": 5})", Pos::body(5, 2)},
      {R"({"story": {"part": 3}, "path": [0], "off": 0})", Pos{StoryRef::part(3), Path{0}, 0}},
      {R"(["body", [1], 4])", Pos::body(1, 4)},
      {R"({"story": "body", "path": [4294967296], "off": 0})", std::nullopt},
      {R"({"story": "body", "path": [0], "off": -1})", std::nullopt},
      {R"({"story": "nowhere", "path": [0], "off": 0})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd::parse_pos(positions_parse(c.value)), c.expected) << c.value;
}

TEST(ParsePos, HostileValuesAreAbsentNotFatal) {
  // The deepest value the reader admits, under every key the parser reads.
  std::string deep = std::string(126, '[') + std::string(126, ']');
  // The enclosing object adds one level to the 126 brackets, so each text nests 127 deep.
  for (const std::string& text :
       {R"({"story": )" + deep + R"(, "path": [0], "off": 0})", R"({"story": "body", "path": )" + deep + R"(, "off": 0})",
        R"({"block": )" + deep + "}", R"({"block": 1, "off": )" + deep + "}"}) {
    const json::Value v = positions_parse(text);
    const auto pos = cmd::parse_pos(v);
    // Only the last text starts this way: its block is valid and the deep value sits in "off",
    // which falls back to 0.
    if (text.starts_with(R"({"block": 1)")) {
      EXPECT_EQ(pos, Pos::body(1, 0));
    } else {
      EXPECT_EQ(pos, std::nullopt) << text.substr(0, 30);
    }
  }
}

TEST(PosJson, KeysInAscendingOrder) {
  EXPECT_EQ(cmd::pos_json(Pos::body(2, 5)).to_compact(), R"({"off":5,"path":[2],"story":"body"})");
  EXPECT_EQ(cmd::pos_json(Pos{StoryRef::part(7), Path{0, 1, 2, 3}, 0}).to_compact(),
            R"({"off":0,"path":[0,1,2,3],"story":{"part":7}})");
  // What it writes, parse_pos reads back.
  const Pos pos{StoryRef::part(4294967295u), Path{4294967295u}, UINT64_MAX};
  // These are the largest values of each field. UINT64_MAX has no exact double, so the offset
  // survives only if it stays an integer both ways.
  EXPECT_EQ(cmd::parse_pos(cmd::pos_json(pos)), pos);
}

TEST(StoryParam, TheGivenStoryElseTheCaretsStory) {
  Session s = test::session({"one", "two"});
  // No case names part 9, so getting it back proves that the caret's story was used.
  s.sel = Selection::caret(Pos{StoryRef::part(9), Path{0}, 0});
  struct Case {
    const char* params;
    StoryRef expected;
  };
  // An object story must hold "part" and nothing else, which is why the extra "x" rejects it. Cut
  // to 32 bits, 4294967296 would wrongly give part 0.
  const Case cases[] = {
      {R"({"story": "body"})", StoryRef::body()},
      {R"({"story": {"part": 7}})", StoryRef::part(7)},
      {R"({"story": {"part": 4294967295}})", StoryRef::part(4294967295u)},
      {R"({"story": {"part": 4294967296}})", StoryRef::part(9)},
      {R"({"story": {"part": 1, "x": 2}})", StoryRef::part(9)},
      {R"({"story": "part"})", StoryRef::part(9)},
      {R"({"story": 5})", StoryRef::part(9)},
      {R"({"story": null})", StoryRef::part(9)},
      {R"({})", StoryRef::part(9)},
      {R"(["body"])", StoryRef::part(9)},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd::story_param(s, positions_parse(c.params)), c.expected) << c.params;
}

TEST(SelResult, AnchorAndFocusAsTheyStand) {
  Session s = test::session({"hello world"});
  EXPECT_EQ(cmd::sel_result(s).to_compact(),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  // Made from right to left: the anchor stays after the focus.
  s.sel = Selection{Pos::body(0, 9), Pos::body(0, 2)};
  const json::Value r = cmd::sel_result(s);
  EXPECT_EQ(cmd::parse_pos(*r.get("anchor")), Pos::body(0, 9));
  EXPECT_EQ(cmd::parse_pos(*r.get("focus")), Pos::body(0, 2));
}

TEST(CommandParams, SecretsAreStrippedAtAnyDepth) {
  // Only a member whose key is exactly "password" goes, together with its value. The capitalised
  // key stays, and so does the plain string "password" in the list, because it is a value and not
  // a key.
  const json::Value params = positions_parse(
      R"({"mode": "readOnly", "password": "top", "inner": {"password": "nested", "keep": 1},)"
      R"( "list": [{"password": "in array", "name": "x"}, "password"], "Password": "other key"})");
  EXPECT_EQ(cmd::without_secrets(params).to_compact(),
            R"({"Password":"other key","inner":{"keep":1},"list":[{"name":"x"},"password"],"mode":"readOnly"})");
  EXPECT_EQ(cmd::without_secrets(json::Value("password")), json::Value("password"));
  EXPECT_EQ(cmd::without_secrets(json::Value()), json::Value());
}

TEST(CommandParams, NestingDepth) {
  EXPECT_EQ(cmd::nesting_depth(json::Value(3)), 0u);
  // Scalars add nothing and the deepest branch decides: outer object 1, array 2, inner object 3,
  // empty array 4, while "c" reaches only 2.
  EXPECT_EQ(cmd::nesting_depth(positions_parse(R"({"a": [1, {"b": []}], "c": {}})")), 4u);
  // The deepest value the reader admits is exactly the limit.
  const std::string deepest = std::string(cmd::MAX_PARAM_DEPTH, '[') + std::string(cmd::MAX_PARAM_DEPTH, ']');
  EXPECT_EQ(cmd::nesting_depth(positions_parse(deepest)), cmd::MAX_PARAM_DEPTH);
  // One more level must fail in the reader itself, so its limit and MAX_PARAM_DEPTH have to change
  // together.
  const std::string deeper = "[" + deepest + "]";
  EXPECT_FALSE(json::parse(deeper));
}

}  // namespace
}  // namespace brivel::engine
