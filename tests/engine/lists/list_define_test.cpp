// List definitions through Session::run: the level JSON read and written,
// new lists and lists changed in place, linked styles, the caret's list,
// refusals, undo, and where the list rows sit in the command table.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/catalog.h"
#include "engine/cmd/lists/lists.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

// Gives direct write access to a body paragraph's properties. Writes made this way go around
// Session::run, so they take no undo step. The block must be a paragraph, since the result of
// para() is used without a test.
doc::ParaProps& props_of(Session& s, uint32_t block) { return s.doc.body[block].make_mut().para()->props.make_mut(); }

// A refusal fails the test but doesn't stop it: the message names the command and its parameters,
// and an empty Value comes back. Callers that dereference a member of the result therefore count
// on the command having succeeded.
json::Value run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r) << id << " " << p << ": " << (r ? "" : r.error().to_string());
  return r ? *r : json::Value();
}

// Needs a result with an unsigned "num"; both the lookup and the conversion are dereferenced
// unchecked.
uint32_t num_of(const json::Value& result) { return static_cast<uint32_t>(*result.get("num")->as_u64()); }

// The members of `level` named by the keys of `want`, as compact JSON.
std::string picked(const json::Value& level, const json::Value& want) {
  json::Value out = json::Value::object();
  // The walk goes over the keys of `want`, so a case states just the members it is about, and both
  // sides are written in the same key order.
  for (const auto& [key, value] : *want.as_object()) {
    const json::Value* have = level.get(key);
    // A key that isn't reported gets a marker text rather than null, so a case that expects
    // `"font":null` passes only when the member is there and null.
    out.set(key, have ? *have : json::Value("<missing>"));
  }
  return out.to_compact();
}

// Each case defines a list in a fresh session without applying it, then reads the level back by
// its num. What is compared is thus the stored, normalised value and not an echo of the
// parameters.
TEST(ListDefine, LevelObjectsReadAndWrittenBack) {
  struct Case {
    uint8_t index;      // the level the object is given at
    const char* given;  // the level object
    const char* want;   // what list.get then reports for those keys
  };
  // Out-of-range values are pulled to a limit: start 100000 gives 32767 and -3 gives 1, while
  // positions stop at -1584 and 1584. A value of the wrong type or an unknown name gives the
  // default, as "italic":"yes" gives false. The two integer members differ on fractions: start 7.9
  // is cut to 7, but restartAfter 1.0 is not taken at all and reads null. Format names are matched
  // by exact case. The last row shows that an overlong text is cut between whole characters,
  // though each é takes two bytes.
  const Case cases[] = {
      {0, R"({"format":"upperRoman","text":"%1."})", R"({"format":"upperRoman","text":"%1."})"},
      {1, R"({"start":5})", R"({"start":5,"format":"lowerLetter","text":"%2."})"},
      {0, R"({"start":100000})", R"({"start":32767})"},
      {0, R"({"start":7.9})", R"({"start":7})"},
      {0, R"({"start":-3})", R"({"start":1})"},
      // Naming the level just above is the default, stored unset.
      {1, R"({"restartAfter":1})", R"({"restartAfter":null})"},
      {2, R"({"restartAfter":1})", R"({"restartAfter":1})"},
      {2, R"({"restartAfter":0})", R"({"restartAfter":0})"},
      {3, R"({"restartAfter":20})", R"({"restartAfter":8})"},
      {2, R"({"restartAfter":1.0})", R"({"restartAfter":null})"},
      {2, R"({"restartAfter":-1})", R"({"restartAfter":null})"},
      {0, R"({"alignedAt":18,"indentAt":36})", R"({"alignedAt":18.0,"indentAt":36.0})"},
      // Only the text moves; the label stays where it was (36 - 18).
      {0, R"({"indentAt":50})", R"({"alignedAt":18.0,"indentAt":50.0})"},
      {0, R"({"alignedAt":-5000})", R"({"alignedAt":-1584.0,"indentAt":36.0})"},
      {0, R"({"alignedAt":10.5,"indentAt":1e300})", R"({"alignedAt":10.5,"indentAt":1584.0})"},
      {0, R"({"format":"UpperRoman"})", R"({"format":"decimal"})"},
      {0, R"({"format":"ordinal"})", R"({"format":"ordinal"})"},
      {0, R"({"font":"   "})", R"({"font":null})"},
      {0, R"({"font":" Symbol"})", R"({"font":" Symbol"})"},
      {0, R"({"color":"#ff80a0"})", R"({"color":"FF80A0"})"},
      {0, R"({"color":"red"})", R"({"color":null})"},
      {0, R"({"bold":true,"italic":"yes","legal":true})", R"({"bold":true,"italic":false,"legal":true})"},
      {0, R"({"align":"center","follow":"space"})", R"({"align":"center","follow":"space"})"},
      {0, R"({"align":"justify","follow":"none"})", R"({"align":"left","follow":"tab"})"},
      {0, R"({"tabAt":3000})", R"({"tabAt":1584.0})"},
      {0, R"({"tabAt":22.3})", R"({"tabAt":22.3})"},
      {0, R"({"tabAt":"x"})", R"({"tabAt":null})"},
      {0, R"({"style":""})", R"({"style":null})"},
      {0, R"({"text":""})", R"({"text":""})"},
      {0, R"({"text":"%1 ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"})",
       R"({"text":"%1 ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"a"});
    std::string levels = "[";
    // Nulls hold the places of the levels above, so index 2 gives `[null,null,{...}]` and the
    // object lands on the level it is meant for.
    for (uint8_t k = 0; k < c.index; ++k) levels += "null,";
    levels += std::string(c.given) + "]";
    const json::Value made = run_ok(s, "list.define", R"({"apply":false,"levels":)" + levels + "}");
    // The list has to be asked for by num: with "apply" false the caret's paragraph never joined
    // it.
    const json::Value got = run_ok(s, "list.get", R"({"num":)" + std::to_string(num_of(made)) + "}");
    const json::Value want = params(c.want);
    EXPECT_EQ(picked(*got.get("levels")->at(c.index), want), want.to_compact()) << c.given;
  }
}

TEST(ListDefine, ANewListNumbersTheSelection) {
  Session s = real_session({"a", "b", "c"});
  // A paragraph that already has a style must keep it; "a", which is given none here, ends up as
  // ListParagraph below.
  props_of(s, 1).style = "Heading1";
  select(s, 0, 0, 2, 0);  // ends at offset 0 of "c": "c" is left out
  // The reply carries the selection as it was, with the focus still in "c", although "c" gets no
  // number.
  EXPECT_EQ(outcome(s, "list.define", R"({"levels":[]})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[2],"story":"body"},"num":1})");
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 0}));
  EXPECT_EQ(s.doc.body[0]->para()->props->style, std::optional<std::string>("ListParagraph"));
  EXPECT_EQ(s.doc.body[1]->para()->props->style, std::optional<std::string>("Heading1"));
  EXPECT_FALSE(s.doc.body[2]->para()->props->numbering);
  // An empty "levels" is the default numbered list.
  const doc::AbstractNum* abstract = s.doc.numbering.abstract_of(1);
  ASSERT_TRUE(abstract);
  // The stored levels match the stock numbered list exactly, so an empty array means nothing was
  // overridden, not that the list has no levels.
  EXPECT_EQ(abstract->levels, doc::levels_for(doc::ListKind(doc::ListKind::Number)));
  // Definition ids count from 0 while nums count from 1: num 1 uses definition 0, and num 2 below
  // uses definition 1.
  EXPECT_EQ(abstract->id, 0u);
  EXPECT_FALSE(abstract->name);

  // The next list takes the next ids and a name of at most 64 characters.
  const std::string long_name(70, 'n');
  const json::Value second =
      run_ok(s, "list.define", R"({"apply":false,"levels":[{"format":"bullet","text":"-"}],"name":")" + long_name + "\"}");
  EXPECT_EQ(num_of(second), 2u);
  EXPECT_EQ(s.doc.numbering.abstract_of(2)->id, 1u);
  // 70 characters go in and the first 64 are kept; an overlong name is shortened, not refused.
  EXPECT_EQ(s.doc.numbering.abstract_of(2)->name, std::optional<std::string>(std::string(64, 'n')));
  // With "apply" false the selected "a" stays on num 1 although a second list now exists.
  EXPECT_EQ(s.doc.body[0]->para()->props->numbering, (doc::NumRef{1, 0}));
  // A name made up of blanks counts as no name.
  const json::Value blank = run_ok(s, "list.define", R"({"apply":false,"levels":[],"name":" \t"})");
  EXPECT_FALSE(s.doc.numbering.abstract_of(num_of(blank))->name);
}

TEST(ListDefine, Refusals) {
  Session s = real_session({"a", "b"});
  const std::pair<const char*, const char*> cases[] = {
      {R"({})", "bad parameters: `levels` (array) is required"},
      {R"({"levels":{}})", "bad parameters: `levels` (array) is required"},
      {R"([[]])", "bad parameters: `levels` (array) is required"},
      {R"({"levels":[],"num":999})", "bad parameters: no such list"},
  };
  // The rows share one session, so a list or an undo step left behind by any refused call shows up
  // in the checks at the end of the test.
  for (const auto& [p, want] : cases) EXPECT_EQ(outcome(s, "list.define", p), want) << p;
  EXPECT_EQ(outcome(s, "list.get"), "not in a list");
  EXPECT_EQ(outcome(s, "list.get", R"({"num":999})"), "bad parameters: no such list");
  // Num 0 is a reference that means "no list", so a paragraph carrying it is answered like one
  // with no numbering at all.
  props_of(s, 0).numbering = doc::NumRef{0, 0};
  EXPECT_EQ(outcome(s, "list.get"), "not in a list");
  EXPECT_TRUE(s.doc.numbering.nums.empty());
  EXPECT_EQ(s.undo_stack.size(), 0u);
}

// Two nums share one definition here. Changing the definition through num 1 must reach the
// paragraphs of num 2 as well, yet leave the settings that num 2 holds for itself.
TEST(ListDefine, ChangedInPlace) {
  Session s = real_session({"one", "two", "three", "plain"});
  select(s, 0, 0, 2, 1);
  run_ok(s, "para.numbering");
  select(s, 1, 0, 1, 0);
  run_ok(s, "para.restartNumbering");  // "two" and "three" now on num 2, same definition
  // Level overrides are put in by hand, level 1 on num 1 and level 2 on num 2, so that it can be
  // seen whose are dropped.
  s.doc.numbering.nums[0].level_overrides.emplace_back(uint8_t{1}, doc::Level());
  s.doc.numbering.nums[1].level_overrides.emplace_back(uint8_t{2}, doc::Level());
  // Reads the paragraph's revision at the time of the call, so the same lambda serves for the
  // values before and after the command.
  auto stamp = [&](uint32_t block) { return s.doc.body[block]->para()->rev; };
  const uint64_t before[] = {stamp(0), stamp(1), stamp(2), stamp(3)};

  // The caret goes to the plain paragraph, where a definition applied in spite of "apply" false
  // would show.
  select(s, 3, 0, 3, 0);
  const json::Value result =
      run_ok(s, "list.define", R"({"num":1,"apply":false,"name":"Steps","levels":[{"format":"upperLetter"}]})");
  EXPECT_EQ(num_of(result), 1u);
  // This reference holds only while no definition is added. The last step of the test adds one, so
  // the later checks index the vector afresh.
  const doc::AbstractNum& abstract = s.doc.numbering.abstracts[0];
  // Still one definition: the call rewrote the existing one and did not make a copy for num 1.
  EXPECT_EQ(s.doc.numbering.abstracts.size(), 1u);
  EXPECT_EQ(abstract.name, std::optional<std::string>("Steps"));
  EXPECT_EQ(abstract.levels[0].format, doc::NumFormat::UpperLetter);
  EXPECT_EQ(abstract.levels[0].text, "%1.");  // the base list's text kept
  // The changed num loses its overrides, its start overrides and the other
  // num's overrides stay.
  EXPECT_TRUE(s.doc.numbering.nums[0].level_overrides.empty());
  EXPECT_EQ(s.doc.numbering.nums[1].level_overrides.size(), 1u);
  // The restart gave num 2 nine start overrides, as many as a definition has levels. Losing them
  // would join "two" and "three" to the numbering of "one" again.
  EXPECT_EQ(s.doc.numbering.nums[1].start_overrides.size(), 9u);
  // Items of both nums are stamped again; the plain paragraph is neither
  // stamped nor numbered.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_NE(stamp(k), before[k]) << k;
  EXPECT_EQ(stamp(3), before[3]);
  EXPECT_FALSE(s.doc.body[3]->para()->props->numbering);

  // A base taken from the level override of a num: list.get shows it, and
  // list.define builds on it.
  s.doc.numbering.nums[1].level_overrides[0].second.text = "(%3)";
  EXPECT_EQ(*run_ok(s, "list.get", R"({"num":2})").get("levels")->at(2)->get("text"), json::Value("(%3)"));
  // The base for level 2 is what num 2 shows, not what the definition holds. The text "(%3)"
  // therefore moves from the override into the shared definition, together with the new start of
  // 4.
  run_ok(s, "list.define", R"({"num":2,"apply":false,"levels":[null,null,{"start":4}]})");
  EXPECT_EQ(s.doc.numbering.abstracts[0].levels[2].text, "(%3)");
  EXPECT_EQ(s.doc.numbering.abstracts[0].levels[2].start, 4u);

  // A num whose definition is missing is given one.
  s.doc.numbering.nums.push_back(doc::Num{7, 40, {}, {}});
  run_ok(s, "list.define", R"({"num":7,"apply":false,"levels":[{"text":"%1:"}]})");
  ASSERT_TRUE(s.doc.numbering.abstract_of(7));
  // Only level 0 was given, yet the new definition has the full nine levels.
  EXPECT_EQ(s.doc.numbering.abstract_of(7)->levels.size(), 9u);
  EXPECT_EQ(s.doc.numbering.level(7, 0)->text, "%1:");
}

// Linking a level to a style puts the numbering on the style, so paragraphs are numbered through
// it without a reference of their own. They still have to be stamped as changed.
TEST(ListDefine, LinkedStyles) {
  Session s = real_session({"heading", "body", "other"});
  props_of(s, 0).style = "Heading1";
  // Heading2 is the control: its paragraph and its style must come through untouched.
  props_of(s, 2).style = "Heading2";
  const uint64_t before[] = {s.doc.body[0]->para()->rev, s.doc.body[1]->para()->rev, s.doc.body[2]->para()->rev};
  select(s, 1, 0, 1, 0);
  // A display name in other letter case finds the style; a name that is no
  // style links nothing and is no error.
  const json::Value made =
      run_ok(s, "list.define", R"({"apply":false,"levels":[{"style":"HEADING 1"},{"style":"No Such Style"}]})");
  const uint32_t num = num_of(made);
  // The link is held on both sides. The style gets the num and the level's index, and the level
  // keeps the name as it was typed, not the id Heading1.
  EXPECT_EQ(s.doc.styles->get("Heading1")->para.numbering, (doc::NumRef{num, 0}));
  EXPECT_FALSE(s.doc.styles->get("Heading2")->para.numbering);
  EXPECT_EQ(s.doc.numbering.abstract_of(num)->levels[0].style, std::optional<std::string>("HEADING 1"));
  // This paragraph's own properties didn't change, but its label did by way of its style. The two
  // paragraphs that don't use Heading1 keep their revisions.
  EXPECT_NE(s.doc.body[0]->para()->rev, before[0]);
  EXPECT_EQ(s.doc.body[1]->para()->rev, before[1]);
  EXPECT_EQ(s.doc.body[2]->para()->rev, before[2]);

  // The caret's list through its style; a paragraph's own num 0 wins.
  select(s, 0, 0, 0, 0);
  EXPECT_EQ(*run_ok(s, "list.get").get("num"), json::Value(num));
  // A reference to num 0 on the paragraph takes it out of the list its style would give it.
  props_of(s, 0).numbering = doc::NumRef{0, 0};
  EXPECT_EQ(outcome(s, "list.get"), "not in a list");
}

TEST(ListDefine, GetReportsTheDefinitionNotTheRestart) {
  Session s = real_session({"a", "b"});
  select(s, 0, 0, 1, 1);
  run_ok(s, "list.define", R"({"levels":[{"start":3}]})");
  select(s, 1, 0, 1, 0);
  // The restart puts "b" on num 2, which shares the definition of num 1.
  run_ok(s, "para.restartNumbering");
  EXPECT_EQ(s.doc.body[1]->para()->props->numbering, (doc::NumRef{2, 0}));
  const json::Value got = run_ok(s, "list.get");
  EXPECT_EQ(*got.get("num"), json::Value(2u));
  // One level was given and nine are reported; the rest are filled from the default.
  EXPECT_EQ(got.get("levels")->as_array()->size(), 9u);
  // The whole object is compared as text, which pins the set of keys, their order and the form of
  // the numbers: positions are written as 18.0, the start as 3.
  EXPECT_EQ(got.get("levels")->at(0)->to_compact(),
            R"({"align":"left","alignedAt":18.0,"bold":false,"color":null,"follow":"tab","font":null,)"
            R"("format":"decimal","indentAt":36.0,"italic":false,"legal":false,"restartAfter":null,"start":3,)"
            R"("style":null,"tabAt":null,"text":"%1."})");
  // The start of 3 was given for level 0 alone and must not spread to the next level.
  EXPECT_EQ(*got.get("levels")->at(1)->get("start"), json::Value(1u));
}

TEST(ListDefine, UndoGivesTheJsonBack) {
  // The calls cover three kinds of change: a new list applied to the selection, an existing list
  // changed and linked to a style, and a definition changed with no paragraph renumbered.
  const char* calls[] = {
      R"({"levels":[{"format":"upperRoman"}]})",
      R"({"num":1,"levels":[{"style":"Heading 1","bold":true}],"name":"x"})",
      R"({"num":1,"apply":false,"levels":[null,{"restartAfter":0}]})",
  };
  for (const char* call : calls) {
    Session s = real_session({"b", "a", "c"});
    select(s, 0, 0, 1, 0);
    // Makes num 1, which the second and third calls refer to.
    run_ok(s, "para.numbering");
    // Gives the linked style a paragraph, so undo has to restore the style as well as the
    // definition.
    props_of(s, 2).style = "Heading1";
    select(s, 1, 0, 2, 1);
    // Taken after the setup, so a single undo must lead back to exactly this state.
    const std::string before = json::to_compact(s.doc);
    run_ok(s, "list.define", call);
    // Without this check a command that did nothing would pass the undo check. Compared as a bool,
    // so a failure prints the call and not two whole documents.
    EXPECT_TRUE(json::to_compact(s.doc) != before) << call;
    run_ok(s, "edit.undo");
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call;
  }
}

// The commands of lists, list definitions, sorting, design and added fonts
// in the command listing, and the catalog rows they make live.
TEST(ListsModule, CommandsAndParity) {
  const std::vector<std::string_view> ids = {
      "font.add",           "font.list",        "font.remove",          "para.bullets",
      "para.numbering",     "para.multilevel",  "para.listLevel",       "para.restartNumbering",
      "para.sort",          "list.define",      "list.get",             "design.theme",
      "design.themeFonts",  "design.themeColors", "design.styleSet",    "design.paragraphSpacing",
      "design.watermark",   "design.pageColor", "design.pageBorders",   "design.setDefault",
      "design.themes"};
  // Guards the literal list above against an id lost or added by accident.
  ASSERT_EQ(ids.size(), 21u);
  const Registry table = cmd::registry();
  std::vector<std::string_view> listed;
  for (const CommandSpec& spec : table.specs()) {
    // Collected in the order of the table, so the comparison checks presence, order and duplicates
    // at once.
    if (std::ranges::find(ids, spec.id) != ids.end()) listed.push_back(spec.id);
  }
  EXPECT_EQ(listed, ids);
  const auto rows = cmd::lists::specs();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].mutates);
  EXPECT_FALSE(rows[1].mutates);

  // The same table without these commands; the difference between the two parity reports is what
  // they bring in.
  std::vector<CommandSpec> without;
  for (const CommandSpec& spec : table.specs()) {
    if (std::ranges::find(ids, spec.id) == ids.end()) without.push_back(spec);
  }
  // Maps each tab of the parity report to its count of live rows.
  auto live = [](const Registry& registry) {
    std::map<std::string, uint64_t> out;
    const json::Value report = catalog::parity(registry);
    for (const json::Value& tab : *report.get("tabs")->as_array()) {
      out[tab.get("tab")->string_value()] = *tab.get("live")->as_u64();
    }
    return out;
  };
  const auto with_them = live(table);
  const auto before = live(Registry(std::move(without)));
  std::map<std::string, uint64_t> rise;
  for (const auto& [tab, count] : with_them) {
    // Tabs with an equal count are left out. Both reports must name the same tabs, since at()
    // throws on an unknown one.
    if (count != before.at(tab)) rise[tab] = count - before.at(tab);
  }
  // 9 and 7 make 16 rows for 21 commands, so commands and live catalog rows don't pair off one to
  // one.
  EXPECT_EQ(rise, (std::map<std::string, uint64_t>{{"Design", 9}, {"Home", 7}}));
}

}  // namespace
}  // namespace brivel::engine
