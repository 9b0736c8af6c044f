/*
 * Checks the command layer: the texts of its errors, the table that finds commands by id, and the
 * readers that take parameters out of JSON. The table tests build a Registry from test::specs(),
 * from specs written in place or from the full cmd::registry(), then compare lookup, listing and
 * tracking rules. The reader tests parse a JSON literal and call the p:: functions on it. There an
 * optional reader answers an unusable value with nullopt, while a required one returns a
 * bad-parameters error that names the key. The tests share no changing state, so they can run in
 * any order.
 */
#include "engine/command.h"

#include "engine/cmd/registry.h"
#include "engine/p.h"
#include "json/reader.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace brivel::engine {
namespace {

json::Value parse(std::string_view text) { return MUST(json::parse(text)); }

// Three of the forms put a fixed prefix before the message, while "failed" prints it bare. That is
// why a model error, converted to kind Failed, reads the same as it did in the model.
TEST(CmdError, DisplayTextsOfTheFourForms) {
  EXPECT_EQ(CmdError::unknown_command("text.nope").to_string(), "unknown command `text.nope`");
  EXPECT_EQ(CmdError::bad_params("`x` (number) is required").to_string(), "bad parameters: `x` (number) is required");
  EXPECT_EQ(CmdError::not_available("table.deleteRow: not in a table").to_string(),
            "not available: table.deleteRow: not in a table");
  EXPECT_EQ(CmdError::failed("it broke").to_string(), "it broke");
  // A model error keeps its display text and nothing else.
  const CmdError from = CmdError::from(doc::DocError::no_paragraph("3/0/1/0"));
  EXPECT_EQ(from.kind(), CmdError::Kind::Failed);
  EXPECT_EQ(from.to_string(), "no paragraph at 3/0/1/0");
  EXPECT_EQ(CmdError::from(doc::DocError::bad_offset(7)).to_string(),
            "offset 7 is not a character boundary in the paragraph");
}

TEST(Registry, LooksIdsUpAndListsInRegistrationOrder) {
  const Registry table(test::specs());
  ASSERT_EQ(table.size(), test::specs().size());
  const CommandSpec* bold = table.get("format.bold");
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->label, "Bold");
  EXPECT_TRUE(bold->mutates);
  // Lookup needs the exact id: neither another letter case nor a shortened id finds the command,
  // and a miss returns a null pointer rather than an error.
  EXPECT_EQ(table.get("format.Bold"), nullptr);
  EXPECT_EQ(table.get("format.bol"), nullptr);
  EXPECT_EQ(table.get(""), nullptr);

  const json::Value listing = table.describe();
  ASSERT_EQ(listing.as_array()->size(), test::specs().size());
  EXPECT_EQ(*listing.at(0)->get("id"), json::Value("text.insert"));
  // Exactly six members, printed in ascending key order; a command without
  // a shortcut lists the empty string.
  EXPECT_EQ(listing.at(0)->to_compact(),
            "{\"id\":\"text.insert\",\"label\":\"Type Text\",\"location\":\"Editing\",\"mutates\":true,"
            "\"params\":\"{\\\"text\\\": string}\",\"shortcut\":\"\"}");
  // Index 16 depends on the order of test::specs(); a spec inserted before it shifts the position.
  // Alternative shortcuts share one string, separated by " / ".
  EXPECT_EQ(*listing.at(16)->get("shortcut"), json::Value("Mod+Y / Mod+Shift+Z"));
}

// Lookup and listing differ on duplicates: get returns the later record, while describe still
// lists all three.
TEST(Registry, ALaterDuplicateIdWins) {
  // The last "a.one" is marked as changing the document, so it has to carry a rule such as
  // RECORDED; without one the Registry would refuse the table.
  const std::vector<CommandSpec> specs = {
      {"a.one", "First", "Here", "", "{}", always, test::nothing, false},
      {"a.two", "Two", "Here", "", "{}", always, test::nothing, false},
      {"a.one", "Second", "Here", "", "{}", always, test::nothing, true, RECORDED},
  };
  const Registry table(specs);
  EXPECT_EQ(table.get("a.one")->label, "Second");
  EXPECT_EQ(table.describe().as_array()->size(), 3u);
}

TEST(Registry, EveryCommandThatChangesTheDocumentSaysHowItIsTracked) {
  const Registry table = cmd::registry();
  // Returns the complaint about a wrongly declared spec, or nullopt when all of them are in order.
  EXPECT_EQ(misdeclared_tracking(table.specs()), std::nullopt);
  for (const CommandSpec& spec : table.specs()) {
    // The rule holds in both directions: a changing command must state its tracking, and a command
    // that changes nothing must leave it unsaid.
    EXPECT_EQ(spec.mutates, spec.tracking.kind != Tracking::Unsaid) << spec.id;
  }
  // Some of each kind, as the table gives them.
  EXPECT_EQ(table.get("text.insert")->tracking.kind, Tracking::Recorded);
  EXPECT_EQ(table.get("table.merge")->tracking.kind, Tracking::Refused);
  // A refused command carries the words for what can't be tracked in "what"; one made outside
  // tracking names the kind of thing it changes in "outside".
  EXPECT_EQ(table.get("table.merge")->tracking.what, "merging cells");
  EXPECT_EQ(table.get("styles.modify")->tracking.outside, Untracked::Definitions);
  EXPECT_EQ(table.get("review.newComment")->tracking.outside, Untracked::Comments);
}

// A table that does not say how a changing command is tracked is a fault
// of the program: it is never built.
TEST(Registry, ATableWithATrackingRuleMissingOrWrongIsRefused) {
  // Varies only the changing flag and the rule, so a differing outcome can come from nothing else.
  const auto spec = [](bool mutates, TrackingRule rule) {
    return CommandSpec{"a.cmd", "A", "Here", "", "{}", always, test::nothing, mutates, rule};
  };
  struct Case {
    const char* name;
    CommandSpec spec;
    std::optional<std::string> wrong;
  };
  // An empty rule means unsaid: right for a query, wrong for a changing command. The kind of
  // untracked thing must be present exactly when the rule is Outside, so Outside with None and
  // Recorded with Objects give the same complaint.
  const Case cases[] = {
      {"recorded", spec(true, RECORDED), std::nullopt},
      {"refused", spec(true, refused("doing it")), std::nullopt},
      {"outside", spec(true, outside(Untracked::Comments)), std::nullopt},
      {"changes nothing", spec(false, {}), std::nullopt},
      {"says nothing", spec(true, {}),
       "`a.cmd` changes the document but does not say how it behaves under Track Changes"},
      {"says for a query", spec(false, RECORDED), "`a.cmd` changes nothing yet says how it behaves under Track Changes"},
      {"refused without words", spec(true, refused("")),
       "`a.cmd` is refused under Track Changes without saying what can't be tracked"},
      {"outside without a kind", spec(true, TrackingRule{Tracking::Outside, {}, Untracked::None}),
       "`a.cmd` names what it changes outside tracking only when it is made outside tracking"},
      {"a kind for a recorded one", spec(true, TrackingRule{Tracking::Recorded, {}, Untracked::Objects}),
       "`a.cmd` names what it changes outside tracking only when it is made outside tracking"},
  };
  for (const Case& c : cases) {
    // A correct query stands first, so the check has to look past the first entry and name the one
    // that is wrong.
    const std::vector<CommandSpec> list = {CommandSpec{"b.query", "B", "Here", "", "{}", always, test::nothing, false},
                                           c.spec};
    EXPECT_EQ(misdeclared_tracking(list), c.wrong) << c.name;
  }
  std::vector<CommandSpec> unsaid = test::specs();
  unsaid.push_back(spec(true, {}));
  // The constructor itself ends the process, so the expression runs in a child process and the
  // test carries on. The text is a pattern searched for in the child's error output, so the start
  // of the message is enough.
  EXPECT_DEATH(Registry{unsaid}, "command table: `a.cmd` changes the document but does not say");
}

TEST(Registry, TheModulesInTheirFixedOrder) {
  const auto modules = cmd::modules();
  // The count and the indices below are fixed on purpose: adding or moving a module means updating
  // them here.
  ASSERT_EQ(modules.size(), 41u);
  EXPECT_EQ(modules.front().name, "text");
  EXPECT_EQ(modules[2].name, "column");  // "select.column" follows the caret records
  EXPECT_EQ(modules[4].name, "paste");   // "edit.pasteSpecial" follows the edit records
  EXPECT_EQ(modules[16].name, "table");
  EXPECT_EQ(modules.back().name, "controls");
  // The whole table: every record of every module, each id once.
  const Registry table = cmd::registry();
  size_t total = 0;
  // A module may have no specs function; it then adds nothing to the total.
  for (const cmd::Module& module : modules) total += module.specs ? module.specs().size() : 0;
  EXPECT_EQ(table.size(), total);
  // Compares addresses, not contents. If two records shared an id, get would return the later one
  // and the check would fail for the earlier.
  for (const CommandSpec& spec : table.specs()) EXPECT_EQ(table.get(spec.id), &spec) << spec.id;
}

// Fractions are cut off, so 7.9 gives 7, and values past the range stop at UINT64_MAX. Negative
// numbers count as absent, even -0.5, which cutting off would turn into 0; only -0.0 passes as 0.
// Strings, booleans and null are not converted, and parameters that are no object have no members.
TEST(ParamReaders, U64) {
  struct Case {
    const char* params;
    std::optional<uint64_t> expected;
  };
  const Case cases[] = {
      {R"({"n": 7})", 7},
      {R"({"n": 18446744073709551615})", UINT64_MAX},
      {R"({"n": 7.9})", 7},
      {R"({"n": 2.9})", 2},
      {R"({"n": -0.0})", 0},
      {R"({"n": -3})", std::nullopt},
      {R"({"n": -0.5})", std::nullopt},
      {R"({"n": 1e30})", UINT64_MAX},
      {R"({"n": 18446744073709551616.0})", UINT64_MAX},
      {R"({"n": "7"})", std::nullopt},
      {R"({"n": true})", std::nullopt},
      {R"({"n": null})", std::nullopt},
      {R"({"m": 7})", std::nullopt},
      {R"([7])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(p::u64(parse(c.params), "n"), c.expected) << c.params;
}

// Values are rounded to the nearest float: 16777217 is 2^24 + 1, which a float can't hold, and
// becomes 16777216. Unlike u64, a number beyond the range counts as absent instead of stopping at
// the limit, so no infinity gets through.
TEST(ParamReaders, F32) {
  constexpr float MAX = std::numeric_limits<float>::max();
  struct Case {
    const char* params;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {R"({"n": 1.5})", 1.5f},
      {R"({"n": -2})", -2.0f},
      {R"({"n": 16777217})", 16777216.0f},
      {R"({"n": 3.4028235e38})", MAX},
      {R"({"n": -3.4028235e38})", -MAX},
      {R"({"n": 3.5e38})", std::nullopt},
      {R"({"n": 1e39})", std::nullopt},
      {R"({"n": "1.5"})", std::nullopt},
      {R"({"n": null})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(p::f32(parse(c.params), "n"), c.expected) << c.params;
  EXPECT_EQ(p::req_f32(parse(R"({"n": 0.25})"), "n"), 0.25f);
  // Too large, wrong type, missing key and parameters that are no object all give the same
  // message; the caller can't tell them apart.
  for (const char* bad : {R"({"n": 1e39})", R"({"n": "2"})", R"({})", R"("n")"}) {
    auto r = p::req_f32(parse(bad), "n");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().to_string(), "bad parameters: `n` (number) is required");
  }
}

TEST(ParamReaders, StringsAndBooleans) {
  const json::Value params = parse(R"({"s": "", "t": "x", "n": 7, "b": true, "f": false, "one": 1, "q": "true", "z": null})");
  // An empty string is a present value, distinct from nullopt for a missing key.
  EXPECT_EQ(p::str(params, "s"), std::optional<std::string_view>(""));
  EXPECT_EQ(p::str(params, "t"), std::optional<std::string_view>("x"));
  EXPECT_EQ(p::str(params, "n"), std::nullopt);  // numbers are not turned into text
  EXPECT_EQ(p::str(params, "missing"), std::nullopt);
  EXPECT_EQ(p::boolean(params, "b"), true);
  EXPECT_EQ(p::boolean(params, "f"), false);
  // Only JSON true and false are accepted; 1, "true" and null all count as absent.
  EXPECT_EQ(p::boolean(params, "one"), std::nullopt);
  EXPECT_EQ(p::boolean(params, "q"), std::nullopt);
  EXPECT_EQ(p::boolean(params, "z"), std::nullopt);
  EXPECT_EQ(p::req_str(params, "t"), "x");

  // Parameters that are an array fail like a missing key, even though the array contains the word
  // "text".
  auto on_array = p::req_str(parse(R"(["text"])"), "text");
  ASSERT_FALSE(on_array);
  EXPECT_EQ(on_array.error().kind(), CmdError::Kind::BadParams);
  EXPECT_EQ(on_array.error().to_string(), "bad parameters: `text` (string) is required");
  EXPECT_FALSE(p::req_str(params, "n"));
}

// A nested object remembers the path that led to it, so an error deep inside names the whole key
// instead of its last part only.
TEST(ParamReaders, NestedKeysAreNamedByTheirFullPath) {
  const json::Value params = parse(R"({"op": {"name": "x", "n": 2, "deeper": {"t": "y"}}, "flat": 5})");
  const auto op = p::object(params, "op");
  ASSERT_TRUE(op);
  EXPECT_EQ(op->path, "op");
  EXPECT_EQ(p::req_str(*op, "name"), "x");
  EXPECT_EQ(p::req_f32(*op, "n"), 2.0f);
  const auto deeper = op->object("deeper");
  ASSERT_TRUE(deeper);
  EXPECT_EQ(p::req_str(*deeper, "t"), "y");
  // A member that is no object counts as absent.
  EXPECT_FALSE(p::object(params, "flat"));
  EXPECT_FALSE(p::object(params, "missing"));
  EXPECT_FALSE(op->object("name"));
  EXPECT_FALSE(p::object(parse("[1]"), "op"));

  struct Case {
    CmdResult<std::string_view> result;
    std::string message;
  };
  // The path grows with each step: "op", then "op.deeper", then the key "u" gives "op.deeper.u". A
  // Nested with an empty path behaves like the top level and names the bare key.
  const Case cases[] = {
      {p::req_str(*op, "missing"), "bad parameters: `op.missing` (string) is required"},
      {p::req_str(*op, "n"), "bad parameters: `op.n` (string) is required"},
      {p::req_str(*deeper, "u"), "bad parameters: `op.deeper.u` (string) is required"},
      {p::req_str(p::Nested{&params, {}}, "name"), "bad parameters: `name` (string) is required"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.message;
    EXPECT_EQ(c.result.error().kind(), CmdError::Kind::BadParams);
    EXPECT_EQ(c.result.error().to_string(), c.message);
  }
  // The key exists but holds the string "y"; a wrong type is reported with the same full path as a
  // missing key.
  const auto number = p::req_f32(*deeper, "t");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().to_string(), "bad parameters: `op.deeper.t` (number) is required");
  // An empty path adds no leading dot.
  EXPECT_EQ(p::key_path("", "k"), "k");
  EXPECT_EQ(p::key_path("a.b", "k"), "a.b.k");
}

}  // namespace
}  // namespace brivel::engine
