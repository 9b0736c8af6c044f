// The style commands in the command table and the parity report, their undo
// steps (every change undone gives the document's JSON back byte for
// byte).

#include "engine/catalog.h"
#include "engine/cmd/inspector/inspector.h"
#include "engine/cmd/para/para.h"
#include "styles_support.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace brivel::engine::module_test {
namespace {

using namespace styles_test;

// The order counts: RowsInPlaceAndParity collects the matching rows in table order and compares
// the whole vectors, so an id moved, missing or registered twice fails.
const std::vector<std::string_view> STYLE_IDS = {
    "para.style",           "para.normal",         "para.heading1",      "para.heading2",  "para.heading3",
    "styles.create",        "styles.modify",       "styles.updateToMatch", "styles.delete", "styles.manage",
    "styles.setVisibility", "styles.list",         "styles.pane",        "styles.apply",   "styles.addToGallery",
    "styles.inspector",     "styles.inspect",      "styles.inspectorClear"};

TEST(StylesModule, RowsInPlaceAndParity) {
  const Registry table = cmd::registry();
  std::vector<std::string_view> listed;
  for (const CommandSpec& spec : table.specs()) {
    if (std::ranges::find(STYLE_IDS, spec.id) != STYLE_IDS.end()) listed.push_back(spec.id);
  }
  EXPECT_EQ(listed, STYLE_IDS);

  // Where the paragraph module's style rows stand in its own list.
  const auto rows = cmd::para::specs();
  // An ASSERT, because the loop below indexes rows up to 56; on a shorter list it would read past
  // the end.
  ASSERT_EQ(rows.size(), 57u);
  // Fifteen of the 18 ids, in two blocks: 21 to 25 and 47 to 56. The other three are the inspector
  // ids, and the inspector module is checked below for exactly three rows.
  const std::map<size_t, std::string_view> at = {
      {21, "para.style"},     {22, "para.normal"},        {23, "para.heading1"},        {24, "para.heading2"},
      {25, "para.heading3"},  {47, "styles.create"},      {48, "styles.modify"},        {49, "styles.updateToMatch"},
      {50, "styles.delete"},  {51, "styles.manage"},      {52, "styles.setVisibility"}, {53, "styles.list"},
      {54, "styles.pane"},    {55, "styles.apply"},       {56, "styles.addToGallery"}};
  for (const auto& [index, id] : at) EXPECT_EQ(rows[index].id, id) << index;
  const std::vector<std::string_view> read_only = {"styles.manage", "styles.list", "styles.pane", "styles.apply",
                                                   "styles.inspector", "styles.inspect"};
  for (std::string_view id : STYLE_IDS) {
    const CommandSpec* spec = table.get(id);
    ASSERT_NE(spec, nullptr) << id;
    // Twelve ids must be marked as changing the document; the six in read_only, styles.apply among
    // them, must not.
    EXPECT_EQ(spec->mutates, std::ranges::find(read_only, id) == read_only.end()) << id;
  }
  EXPECT_EQ(table.get("para.normal")->shortcut, "Mod+Shift+N");
  EXPECT_EQ(table.get("styles.pane")->shortcut, "Mod+Alt+Shift+S");
  EXPECT_EQ(table.get("styles.apply")->shortcut, "Mod+Shift+S");
  EXPECT_EQ(cmd::inspector::specs().size(), 3u);

  // Holds every row but the style ones, in the same order, so the two parity reports differ only
  // by what the style rows add.
  std::vector<CommandSpec> without;
  for (const CommandSpec& spec : table.specs()) {
    if (std::ranges::find(STYLE_IDS, spec.id) == STYLE_IDS.end()) without.push_back(spec);
  }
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
    // at() throws for a tab the smaller report leaves out, so a tab must be listed in both even at
    // a count of 0. The counts are unsigned: one that fell would wrap to a huge number and fail
    // the comparison too.
    if (count != before.at(tab)) rise[tab] = count - before.at(tab);
  }
  // The 18 rows raise Home by 13, so rows and live entries aren't one to one. The single key means
  // no other tab may move.
  EXPECT_EQ(rise, (std::map<std::string, uint64_t>{{"Home", 13}}));
}

// A document with something for every command to change: a custom style
// linked to a custom character style, a list item, and direct formatting.
Session styled_session() {
  Session s = real_session({"first words here", "second", "third"});
  doc::Style lead = custom("Lead", "Lead");
  lead.based_on = "Normal";
  // The link is written on both sides: Lead names LeadChar here, and LeadChar names Lead below.
  lead.linked = "LeadChar";
  doc::Style lead_char = custom("LeadChar", "Lead Char", doc::StyleKind::Character);
  lead_char.linked = "Lead";
  s.doc.styles.make_mut().upsert(lead);
  s.doc.styles.make_mut().upsert(lead_char);
  para_of(s, 0).props = paras(R"({"style":"Lead","numbering":{"num":1,"level":0},"indentLeft":12})");
  // The lengths cover the 16 characters of the text: "first " (6) carries the character style and
  // direct formatting, "words here" (10) only italic.
  set_runs(s, 0, {{6, chars(R"({"bold":true,"size":15,"style":"LeadChar"})")}, {10, chars(R"({"italic":true})")}});
  set_runs(s, 1, {{6, chars(R"({"font":"Georgia"})")}});
  // A caret inside the first run, so a command that reads the character style at the caret finds
  // LeadChar.
  select(s, 0, 2, 0, 2);
  return s;
}

TEST(StylesModule, EveryChangeUndoneGivesTheJsonBack) {
  struct Call {
    const char* id;
    const char* params;
  };
  const Call calls[] = {
      {"para.style", R"({"style":"Quote"})"},
      {"para.style", R"({"style":"Emphasis"})"},
      {"para.normal", "{}"},
      {"para.heading1", "{}"},
      {"para.heading2", "{}"},
      {"para.heading3", "{}"},
      {"styles.create", R"({"name":"Fresh"})"},
      {"styles.modify", R"({"style":"Lead","chr":{"italic":true},"name":"Lead 2"})"},
      {"styles.updateToMatch", "{}"},
      {"styles.updateToMatch", R"({"style":"LeadChar"})"},
      {"styles.delete", R"({"style":"Lead"})"},
      {"styles.setVisibility", R"({"style":"Lead","hidden":true})"},
      {"styles.addToGallery", R"({"style":"Lead"})"},
      {"styles.inspectorClear", R"({"level":"paragraphStyle"})"},
      {"styles.inspectorClear", R"({"level":"paragraphFormatting"})"},
      {"styles.inspectorClear", R"({"level":"characterStyle"})"},
      {"styles.inspectorClear", R"({"level":"characterFormatting"})"},
  };
  for (const Call& call : calls) {
    // A fresh session for each call keeps one command's changes out of the next one's comparison.
    Session s = styled_session();
    // Across two paragraphs for the paragraph levels and updates, a word for the rest.
    if (std::string_view(call.id).starts_with("styles.") && std::string_view(call.params).find("paragraph") !=
                                                                std::string_view::npos) {
      // The params that hold the word are paragraphStyle and paragraphFormatting; the other calls
      // keep the caret that styled_session set.
      select(s, 0, 0, 1, 3);
    }
    const std::string before = json::to_compact(s.doc);
    run_ok(s, call.id, call.params);
    // Without this a command that did nothing would pass the undo check. Comparing inside
    // EXPECT_TRUE prints the id and params on failure, not two whole documents.
    EXPECT_TRUE(json::to_compact(s.doc) != before) << call.id << " " << call.params;
    run_ok(s, "edit.undo");
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call.id << " " << call.params;
  }
}

// The document and its undo step share one style sheet until a command
// changes a style: restyling paragraphs keeps it shared, a change to a style
// leaves the step holding the sheet as it was, and a failed command leaves
// the very sheet it found.
TEST(StylesModule, UndoStepsShareTheSheetUntilAStyleChanges) {
  struct Case {
    const char* id;
    const char* params;
    // Whether the command writes to a style; if so, the undo step and the document must hold two
    // different sheets afterwards.
    bool changes_sheet;
  };
  const Case cases[] = {
      {"para.style", R"({"style":"Quote"})", false},
      {"para.normal", "{}", false},
      {"styles.inspectorClear", R"({"level":"characterFormatting"})", false},
      {"styles.modify", R"({"style":"Lead","chr":{"italic":true}})", true},
      {"styles.setVisibility", R"({"style":"Lead","hidden":true})", true},
      {"styles.create", R"({"name":"Fresh"})", true},
      {"styles.delete", R"({"style":"Lead"})", true},
  };
  for (const Case& c : cases) {
    Session s = styled_session();
    const std::string sheet_before = json::to_compact(*s.doc.styles);
    run_ok(s, c.id, c.params);
    // back() needs a step to be there, hence the ASSERT.
    ASSERT_FALSE(s.undo_stack.empty()) << c.id;
    const Arc<doc::StyleSheet>& kept = s.undo_stack.back()->doc.styles;
    // Identity and content are checked apart: ptr_eq tells whether the two still share one sheet,
    // the JSON below whether the kept one has its old content.
    EXPECT_EQ(Arc<doc::StyleSheet>::ptr_eq(kept, s.doc.styles), !c.changes_sheet) << c.id;
    EXPECT_EQ(json::to_compact(*kept), sheet_before) << c.id;
    EXPECT_EQ(json::to_compact(*s.doc.styles) != sheet_before, c.changes_sheet) << c.id;
  }

  Session s = styled_session();
  // This second handle keeps the sheet alive, so ptr_eq compares with the very object found and
  // not with a reused address.
  const Arc<doc::StyleSheet> found = s.doc.styles;
  // styled_session already has a style named Lead, so the name clashes and create fails.
  EXPECT_FALSE(s.run("styles.create", params(R"({"name":"Lead"})")));
  EXPECT_TRUE(Arc<doc::StyleSheet>::ptr_eq(found, s.doc.styles));
}

}  // namespace
}  // namespace brivel::engine::module_test
