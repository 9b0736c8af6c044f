/*
 * Checks the feature catalog, a text table whose rows hold a tab, a group, a label and a command
 * id, and the reports made from it. The tests build registries that are empty, complete or short
 * of chosen ids, pass them to `catalog::parity`, and compare the JSON with fixed totals. That JSON
 * is in turn the input of `listing::parity_markdown`, while `command_table` is tested on a small
 * registry of its own. Parity counts rows, not commands: 498 rows share 476 ids, so one missing
 * command can cost several rows. A change to the catalog therefore touches the totals, the sample
 * rows and the exact texts together.
 */
#include "engine/catalog.h"
#include "engine/cmd/registry.h"
#include "engine/command.h"
#include "engine/listing.h"
#include "json/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using catalog::Entry;

// A registry with one command per distinct catalog id, less the ones named.
Registry registry_of_catalog(std::initializer_list<std::string_view> without = {}) {
  std::vector<CommandSpec> specs;
  // Starting the set with the ids to leave out makes the insert below fail for them just as it
  // does for a repeated id, so one condition handles both.
  std::set<std::string_view> seen(without.begin(), without.end());
  for (const Entry& row : catalog::entries())
    if (seen.insert(row.id).second) specs.push_back({row.id, row.label, row.group, "", "{}"});
  return Registry(std::move(specs));
}

std::string line_of(const Entry& row) {
  // The same form as a catalog line, so whole rows can be looked up in a set.
  return std::string(row.tab) + "|" + std::string(row.group) + "|" + std::string(row.label) + "|" + std::string(row.id);
}

// The record returned is part of `report`, so callers hold the report in a named variable for as
// long as they use the record.
const json::Value& tab_record(const json::Value& report, std::string_view tab) {
  for (const json::Value& record : *report.get("tabs")->as_array())
    if (record.get("tab")->string_value() == tab) return record;
  // This marks the test as failed but does not end it, and the function still has to return a
  // reference. The static value outlives the call, which a local one would not.
  ADD_FAILURE() << "no record " << tab;
  static const json::Value none;
  return none;
}

TEST(Catalog, TextAndRows) {
  const std::string_view text = catalog::text();
  EXPECT_EQ(text.size(), 23662u);
  // One line feed for each of the 498 rows below, the last line included. Since short and blank
  // lines are dropped in parsing, equal counts mean that no catalog line is lost that way.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 498);
  EXPECT_TRUE(text.ends_with('\n'));
  EXPECT_EQ(text.find('\r'), std::string_view::npos);

  const std::vector<Entry> rows = catalog::entries();
  ASSERT_EQ(rows.size(), 498u);
  EXPECT_EQ(rows.front(), (Entry{"File", "Backstage", "New", "file.new"}));
  EXPECT_EQ(rows.back(), (Entry{"Tools", "Templates", "Templates and Add-ins", "tools.templates"}));
  // Counts the rows for each id, to tell commands that appear once from those that are offered in
  // several places.
  std::map<std::string_view, int> per_id;
  std::set<std::string> lines;
  for (const Entry& row : rows) {
    EXPECT_FALSE(row.tab.empty() || row.group.empty() || row.label.empty() || row.id.empty());
    EXPECT_EQ(row.id.find('|'), std::string_view::npos);
    ++per_id[row.id];
    lines.insert(line_of(row));
  }
  // The figures have to agree: twelve ids appear twice and one appears 11 times, so 476 + 12 + 10
  // = 498.
  EXPECT_EQ(per_id.size(), 476u);
  std::set<std::string_view> twice;
  // Exactly two, so the id with 11 rows stays out of this set and is checked by itself below.
  for (const auto& [id, n] : per_id)
    if (n == 2) twice.insert(id);
  EXPECT_EQ(twice, (std::set<std::string_view>{"file.properties", "file.accessibility", "table.draw", "insert.canvas",
                                               "insert.crossReference", "review.newComment", "insert.editHeader",
                                               "insert.editFooter", "insert.equation", "insert.inkEquation",
                                               "review.language", "equation.inputFormat"}));
  EXPECT_EQ(per_id["equation.insertStructure"], 11);

  // Several of these rows share an id and differ only in tab, group or label, so looking up the id
  // alone would not show that both are there.
  for (std::string_view line :
       {"Quick Access|Toolbar|Undo|edit.undo", "Quick Access|Toolbar|AutoSave|file.autosave",
        "Equation|Conversions|Unicode|equation.inputFormat", "Equation|Conversions|LaTeX|equation.inputFormat",
        "View|SharePoint|Properties|file.properties", "File|Backstage|Properties|file.properties",
        "File|Backstage|Check Accessibility|file.accessibility",
        "Review|Accessibility|Check Accessibility|file.accessibility"})
    EXPECT_TRUE(lines.contains(std::string(line))) << line;
  std::vector<std::string_view> structures;
  for (const Entry& row : rows)
    if (row.tab == "Equation" && row.group == "Structures") structures.push_back(row.label);
  // Compared as a vector, so the order counts as well; the missing list for this tab later begins
  // with Fraction and ends with Matrix.
  EXPECT_EQ(structures, (std::vector<std::string_view>{"Fraction", "Script", "Radical", "Integral", "Large Operator",
                                                       "Bracket", "Function", "Accent", "Limit and Log", "Operator",
                                                       "Matrix"}));
}

TEST(Catalog, EntriesParsing) {
  // Of these five lines, the one with two fields and the blank one give no row. The fifth and
  // sixth fields of the `e` line are dropped, and the last line counts although no line feed ends
  // it.
  const std::vector<Entry> rows = catalog::entries("a|b|c|d\r\nshort|line\n\ne|f|g|h|extra|more\nlast|no|feed|x\r");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Entry{"a", "b", "c", "d"}));
  EXPECT_EQ(rows[1], (Entry{"e", "f", "g", "h"}));
  // Only a "\r" before a line feed is dropped.
  EXPECT_EQ(rows[2], (Entry{"last", "no", "feed", "x\r"}));
  EXPECT_TRUE(catalog::entries("").empty());
  EXPECT_EQ(catalog::entries(" a | b |c|d")[0], (Entry{" a ", " b ", "c", "d"}));  // fields are not trimmed
}

TEST(CatalogParity, TotalsPerTab) {
  // The tabs are listed in the order the report must give them, and their totals add up to 498.
  const std::vector<std::pair<std::string_view, uint64_t>> totals = {
      {"File", 21},          {"Quick Access", 4},    {"Home", 103},          {"Insert", 53},
      {"Draw", 11},          {"Design", 10},         {"Layout", 22},         {"References", 25},
      {"Mailings", 17},      {"Review", 31},         {"View", 29},           {"Developer", 11},
      {"Table Design", 8},   {"Table Layout", 32},   {"Equation", 22},       {"Outlining", 13},
      {"Picture Format", 14}, {"Shape Format", 11},  {"SmartArt Design", 7}, {"Chart Design", 5},
      {"Header & Footer", 5}, {"Editing", 38},       {"Tools", 6},
  };
  // An empty registry and a complete one must give the same totals, since these come from the
  // catalog alone.
  for (const Registry& registry : {Registry({}), registry_of_catalog()}) {
    const json::Value report = catalog::parity(registry);
    EXPECT_EQ(report.get("total")->u64_value(), 498u);
    const json::Array& tabs = *report.get("tabs")->as_array();
    // Stops the test if the sizes differ, because the loop indexes both lists with one counter.
    ASSERT_EQ(tabs.size(), totals.size());
    for (size_t k = 0; k < totals.size(); ++k) {
      EXPECT_EQ(tabs[k].get("tab")->string_value(), totals[k].first);
      EXPECT_EQ(tabs[k].get("total")->u64_value(), totals[k].second) << totals[k].first;
    }
  }
}

TEST(CatalogParity, EveryCommandOrNone) {
  const json::Value full = catalog::parity(registry_of_catalog());
  EXPECT_EQ(full.get("live")->u64_value(), 498u);
  // The kind matters for the text: a whole percentage still has to print as `100.0`, not `100`.
  EXPECT_EQ(full.get("percent")->kind(), json::Value::Kind::Float);
  EXPECT_EQ(full.get("percent")->to_compact(), "100.0");
  for (const json::Value& tab : *full.get("tabs")->as_array()) {
    EXPECT_EQ(tab.get("live")->u64_value(), tab.get("total")->u64_value());
    EXPECT_TRUE(tab.get("missing")->as_array()->empty());
  }

  // Today's command table: whatever modules have landed are counted live.
  const Registry today = cmd::registry();
  const json::Value report = catalog::parity(today);
  uint64_t live = 0, missing = 0;
  // The expected figures come from looking up each row in `today`, so new commands need no new
  // numbers here. The conditional picks one of the two counters, and that one is increased.
  for (const Entry& row : catalog::entries()) (today.get(row.id) ? live : missing) += 1;
  EXPECT_EQ(report.get("live")->u64_value(), live);
  // Adds up the missing lists of all tabs; with the live rows they have to cover the catalog once.
  uint64_t listed = 0;
  for (const json::Value& tab : *report.get("tabs")->as_array()) listed += tab.get("missing")->as_array()->size();
  EXPECT_EQ(listed, missing);

  const json::Value none = catalog::parity(Registry({}));
  EXPECT_EQ(none.get("live")->u64_value(), 0u);
  EXPECT_EQ(none.get("percent")->to_compact(), "0.0");
  // The exact text fixes the members in alphabetical order, an indent of two spaces and no line
  // feed at the end.
  const std::string text = none.to_pretty();
  EXPECT_TRUE(text.starts_with("{\n  \"live\": 0,\n  \"percent\": 0.0,\n  \"tabs\": [\n    {\n      \"live\": 0,\n"
                               "      \"missing\": [\n        \"Backstage \u203a New (`file.new`)\",\n"))
      << text.substr(0, 200);
  EXPECT_TRUE(text.ends_with("        \"Templates \u203a Templates and Add-ins (`tools.templates`)\"\n      ],\n"
                             "      \"tab\": \"Tools\",\n      \"total\": 6\n    }\n  ],\n  \"total\": 498\n}"))
      << text.substr(text.size() - 200);
  // One text per row, not per id: a command used by 11 rows is listed 11 times.
  uint64_t texts = 0;
  for (const json::Value& tab : *none.get("tabs")->as_array()) texts += tab.get("missing")->as_array()->size();
  EXPECT_EQ(texts, 498u);
  const json::Value& picture = tab_record(none, "Picture Format");
  EXPECT_EQ(picture.get("total")->u64_value(), 14u);
  EXPECT_EQ(picture.get("missing")->as_array()->back().string_value(), "Size \u203a Rotation (`arrange.rotation`)");
}

TEST(CatalogParity, MissingCommands) {
  const json::Value report = catalog::parity(registry_of_catalog({"file.new", "equation.insertStructure"}));
  // `file.new` has one row and `equation.insertStructure` has 11, which leaves 486 live.
  EXPECT_EQ(report.get("live")->u64_value(), 498u - 1 - 11);
  const json::Value& file = tab_record(report, "File");
  EXPECT_EQ(file.get("live")->u64_value(), 20u);
  EXPECT_EQ(file.get("missing")->to_compact(), "[\"Backstage \u203a New (`file.new`)\"]");
  const json::Value& equation = tab_record(report, "Equation");
  // The tab has 22 rows, and 22 - 11 = 11 remain.
  EXPECT_EQ(equation.get("live")->u64_value(), 11u);
  const json::Array& missing = *equation.get("missing")->as_array();
  ASSERT_EQ(missing.size(), 11u);
  EXPECT_EQ(missing[0].string_value(), "Structures \u203a Fraction (`equation.insertStructure`)");
  EXPECT_EQ(missing[10].string_value(), "Structures \u203a Matrix (`equation.insertStructure`)");

  // Rounded to one decimal, half away from zero: 331 of 498 is 66.466…%.
  std::vector<std::string_view> ids;
  std::set<std::string_view> seen;
  for (const Entry& row : catalog::entries())
    if (seen.insert(row.id).second) ids.push_back(row.id);
  // Reports on a registry holding the first `n` distinct ids. The live count never falls as `n`
  // grows, which the search below relies on.
  auto live_with = [&](size_t n) {
    std::vector<CommandSpec> specs;
    for (size_t k = 0; k < n; ++k) specs.push_back({ids[k], "", "", "", "{}"});
    return catalog::parity(Registry(std::move(specs)));
  };
  // The search ends before `ids` runs out, because all ids together give 498. One more id can add
  // several rows, though, so the count could jump past 331; the assertion below stops the test if
  // it does.
  size_t n = 0;
  while (live_with(n).get("live")->u64_value() < 331) ++n;
  const json::Value partial = live_with(n);
  ASSERT_EQ(partial.get("live")->u64_value(), 331u);
  EXPECT_EQ(partial.get("percent")->to_compact(), "66.5");
}

TEST(Listing, ParityMarkdown) {
  // The build step and the catalog source come from the listing's own constants, so changing
  // either needs no edit here.
  const std::string header =
      "# Brivel feature parity\n\nGenerated by `" + std::string(listing::PARITY_BUILD_STEP) +
      "` (`brivel-cli parity --markdown`): the word-processor feature catalog (`" +
      std::string(listing::CATALOG_SOURCE) + "`) compared with the live command registry.\n\n";
  const std::string full = listing::parity_markdown(catalog::parity(registry_of_catalog()));
  EXPECT_TRUE(full.starts_with(header + "**498 of 498 catalog features have commands (100.0%).**\n\n"
                                        "| Tab | Live | Total |\n|---|---|---|\n| File | 21 | 21 |\n"));
  // With nothing missing, the heading is still printed, but no tab gets a section under it.
  EXPECT_TRUE(full.ends_with("| Tools | 6 | 6 |\n\n## Missing\n\n"));

  const std::string part = listing::parity_markdown(catalog::parity(registry_of_catalog({"file.new", "file.open"})));
  // 496 of 498 is 99.598…%, which rounds to 99.6.
  EXPECT_NE(part.find("**496 of 498 catalog features have commands (99.6%).**"), std::string::npos);
  // File is the only section, so tabs with an empty missing list are left out.
  EXPECT_TRUE(part.ends_with("\n## Missing\n\n### File\n\n- Backstage \u203a New (`file.new`)\n"
                             "- Backstage \u203a Open (`file.open`)\n\n"));

  // Only the members it knows, whatever their types.
  const json::Value odd = json::Value::object(
      {{"live", json::Value(1)},
       {"tabs", json::Value::array({json::Value::object({{"tab", json::Value(5)},
                                                         {"missing", json::Value::array({json::Value("x"),
                                                                                         json::Value(2)})}}),
                                    json::Value(3)})}});
  // Absent numbers print as null, and a tab name that is not a string prints as nothing. The
  // missing entry 2 leaves an empty bullet. The bare 3 still gets a table row but no section, as
  // it has no missing list.
  EXPECT_EQ(listing::parity_markdown(odd),
            header + "**1 of null catalog features have commands (null%).**\n\n| Tab | Live | Total |\n|---|---|---|\n"
                     "|  | null | null |\n|  | null | null |\n\n## Missing\n\n### \n\n- x\n- \n\n");
}

TEST(Listing, CommandTable) {
  const Registry registry({
      {"file.save", "Save", "File", "Mod+S / Shift+F12", "{}"},
      {"format.bold", "Fett – schräg", "Home › Font", "", "{}"},
      {"a.very.long.command.identifier.beyond", "L", "Tools", "", "{}"},
  });
  // The columns are 32, 36 and 24 characters wide with a space between them, and the group ends
  // the line unpadded. Widths count characters, not bytes: `Fett – schräg` has 13 and gets 23
  // spaces. An empty shortcut still fills its column, and the 37-character id is not cut but
  // pushes the rest of its line to the right.
  EXPECT_EQ(listing::command_table(registry),
            "file.save" + std::string(23, ' ') + " Save" + std::string(32, ' ') + " Mod+S / Shift+F12" +
                std::string(7, ' ') + " File\n" + "format.bold" + std::string(21, ' ') + " Fett – schräg" +
                std::string(23, ' ') + " " + std::string(24, ' ') + " Home › Font\n" +
                "a.very.long.command.identifier.beyond L" + std::string(35, ' ') + " " + std::string(24, ' ') +
                " Tools\n");
}

}  // namespace
}  // namespace brivel::engine
