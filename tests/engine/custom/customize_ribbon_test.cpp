// "tools.customizeRibbon" through Session::run: the thirteen keys in their
// order, how their values are read, the failures, and the layout kept in
// the session whatever happens to the document.

#include "custom_support.h"

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace custom_test;

// Written in the notation of ribbon_drawn, so it can be compared directly. Expectations that mark
// or fill the first tab put "Home~" or "Home{...}" in front of substr(4), which relies on "Home"
// staying first with its four letters.
const std::string DEFAULT_TABS = "Home,Insert,Draw,Design,Layout,References,Mailings,Review,View,Developer,Zotero,Help";
// The toolbar in its default order, which matters: the qatMove and qatAdd cases expect ids at
// definite places relative to these three.
const std::string DEFAULT_QAT = "file.save,edit.undo,edit.redo";

// A result drawn short: the tabs by name ("*" custom, "~" hidden, groups in
// braces as name:commands), " | " and the toolbar, then every other key as
// key=value.
std::string ribbon_drawn(const json::Value& result) {
  // The "tabs" and "qat" arrays are dereferenced without a check, as are the names and command
  // lists inside them, so this takes only a successful result. Hidden, custom and groups are
  // optional and are tested first.
  std::string tabs;
  for (const json::Value& tab : *result.get("tabs")->as_array()) {
    if (!tabs.empty()) tabs += ',';
    tabs += tab.get("name")->string_value();
    // Presence alone draws the mark: a member written out as false would be drawn as well, and the
    // comparison would then fail.
    if (tab.get("custom")) tabs += '*';
    if (tab.get("hidden")) tabs += '~';
    // A tab without a "groups" member gets no braces. That keeps "Mine*" from a layout apart from
    // "New Tab*{New Group:}", which newTab creates with one empty group.
    if (const json::Value* groups = tab.get("groups")) {
      tabs += '{';
      bool first = true;
      for (const json::Value& group : *groups->as_array()) {
        if (!first) tabs += ';';
        first = false;
        // The colon is written even when no command follows, so an empty group is drawn as "New
        // Group:".
        tabs += group.get("name")->string_value() + ":";
        bool first_id = true;
        for (const json::Value& id : *group.get("commands")->as_array()) {
          if (!first_id) tabs += ',';
          first_id = false;
          tabs += id.string_value();
        }
      }
      tabs += '}';
    }
  }
  std::string qat;
  for (const json::Value& id : *result.get("qat")->as_array()) {
    if (!qat.empty()) qat += ',';
    qat += id.string_value();
  }
  std::string out = tabs + " | " + qat;
  // Whatever else the answer holds is appended in the object's own order, so an unexpected member
  // breaks the comparison instead of passing unseen. Strings keep their JSON quotes, as in
  // tab="Home 2".
  for (const auto& [key, value] : *result.as_object()) {
    if (key != "tabs" && key != "qat") out += " " + key + "=" + value.to_compact();
  }
  return out;
}

// Errors come back as their text, which lets one table hold successes and failures side by side.
std::string ribbon_outcome(Session& s, std::string_view p) {
  auto r = s.run("tools.customizeRibbon", params(p));
  return r ? ribbon_drawn(*r) : r.error().to_string();
}

// The default tabs with `name` put in at `at` (counted in the default list).
std::string tabs_with(size_t at, const std::string& name) {
  // With `at` 1 the first pass writes "Home", the second writes `name` and then "Insert", and the
  // rest follows unchanged. An `at` beyond the number of tabs gives the default list without the
  // name.
  std::string out;
  size_t k = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = DEFAULT_TABS.find(',', start);
    // Checked before the tab is written, so the name lands in front of the tab that had this
    // index. At index 0 `out` is still empty and no comma is put before it.
    if (k == at) out += (out.empty() ? "" : ",") + name;
    // The last tab has no comma behind it; npos as the length takes everything to the end of the
    // string.
    const std::string tab = DEFAULT_TABS.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    out += (out.empty() ? "" : ",") + tab;
    ++k;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The loop leaves k equal to the number of tabs, 12 here, so only an `at` of 12 appends the name
  // at the end.
  if (k == at) out += "," + name;
  return out;
}

// Each case gets its own session, so the cases don't influence each other and can be reordered.
// Set-up calls belong in `before`, where a failure is reported separately from a wrong outcome.
TEST(CustomizeRibbon, Examples) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> before;  // calls that succeed first
    std::string_view params;
    std::string outcome;
  };
  // The untouched layout, expected where a call succeeds without a lasting change; some cases add
  // the answer's own members or an extra toolbar id to it.
  const std::string D = DEFAULT_TABS + " | " + DEFAULT_QAT;
  // Tabs are looked up by exact name, so "home" isn't found, but group names clash regardless of
  // case: "TOOLS" beside "Tools" becomes "TOOLS 2". "added" is shared by add and qatAdd, and the
  // later qatAdd wins. In the last case newTab makes T with "New Group", newGroup appends G,
  // rename turns it into H and the move by -1 puts it in front. "group" still says G, since it is
  // newGroup's answer, while "name" holds the H from rename.
  const Case cases[] = {
      {"a taken name is numbered", {}, R"({"newTab": {"name": "Home"}})",
       DEFAULT_TABS + ",Home 2*{New Group:} | " + DEFAULT_QAT + R"( tab="Home 2")"},
      {"newTab acts on any value", {}, R"({"newTab": true})",
       DEFAULT_TABS + ",New Tab*{New Group:} | " + DEFAULT_QAT + R"( tab="New Tab")"},
      {"a non-string name counts as none", {}, R"({"newTab": {"name": 5, "after": "Home"}})",
       tabs_with(1, "New Tab*{New Group:}") + " | " + DEFAULT_QAT + R"( tab="New Tab")"},
      {"names identify exactly", {}, R"({"hide": "home"})", "bad parameters: no tab `home`"},
      {"hide", {}, R"({"hide": "Home"})", "Home~" + DEFAULT_TABS.substr(4) + " | " + DEFAULT_QAT},
      {"a built-in tab is not removed", {}, R"({"remove": {"tab": "Insert"}})",
       "bad parameters: `Insert` is a built-in tab: hide it instead"},
      {"a built-in tab moves, clamped", {}, R"({"move": {"tab": "Insert", "by": -5}})",
       "Insert,Home,Draw,Design,Layout,References,Mailings,Review,View,Developer,Zotero,Help | " + DEFAULT_QAT},
      {"by 0 keeps the order", {}, R"({"move": {"tab": "Insert", "by": 0}})", D},
      {"by 1.5", {}, R"({"move": {"tab": "Insert", "by": 1.5}})",
       "bad parameters: `move.by` (integer, e.g. -1 or 1) is required"},
      {"by 1.0 is no integer", {}, R"({"move": {"tab": "Insert", "by": 1.0}})",
       "bad parameters: `move.by` (integer, e.g. -1 or 1) is required"},
      {"by beyond 64 bits", {}, R"({"move": {"tab": "Insert", "by": 9223372036854775808}})",
       "bad parameters: `move.by` (integer, e.g. -1 or 1) is required"},
      {"by missing", {}, R"({"qatMove": {"command": "edit.redo"}})",
       "bad parameters: `qatMove.by` (integer, e.g. -1 or 1) is required"},
      {"the toolbar entry to the front", {}, R"({"qatMove": {"command": "edit.redo", "by": -10}})",
       DEFAULT_TABS + " | edit.redo,file.save,edit.undo"},
      {"qatMove of an absent id", {}, R"({"qatMove": {"command": "edit.copy", "by": 1}})",
       "bad parameters: `edit.copy` isn't on the Quick Access Toolbar"},
      {"qatRemove", {}, R"({"qatRemove": "file.save"})", DEFAULT_TABS + " | edit.undo,edit.redo removed=true"},
      {"qatRemove of an absent id", {}, R"({"qatRemove": "edit.copy"})", D + " removed=false"},
      {"qatAdd", {}, R"({"qatAdd": "edit.copy"})", D + ",edit.copy added=true"},
      {"qatAdd of an unknown id", {}, R"({"qatAdd": "edit.nothing"})", "bad parameters: unknown command `edit.nothing`"},
      {"qatAdd overwrites the answer of add",
       {R"({"newGroup": {"tab": "Home", "name": "Mine"}})", R"({"add": {"tab": "Home", "group": "Mine", "command": "edit.copy"}})"},
       R"({"add": {"tab": "Home", "group": "Mine", "command": "edit.copy"}, "qatAdd": "edit.copy"})",
       "Home{Mine:edit.copy}" + DEFAULT_TABS.substr(4) + " | " + DEFAULT_QAT + ",edit.copy added=true"},
      {"a command already in the group",
       {R"({"newGroup": {"tab": "Home", "name": "Mine"}})", R"({"add": {"tab": "Home", "group": "Mine", "command": "edit.copy"}})"},
       R"({"add": {"tab": "Home", "group": "Mine", "command": "edit.copy"}})",
       "Home{Mine:edit.copy}" + DEFAULT_TABS.substr(4) + " | " + DEFAULT_QAT + " added=false"},
      {"add after an id",
       {R"({"newGroup": {"tab": "Help"}})", R"({"add": {"tab": "Help", "group": "New Group", "command": "edit.copy"}})",
        R"({"add": {"tab": "Help", "group": "New Group", "command": "edit.cut"}})"},
       R"({"add": {"tab": "Help", "group": "New Group", "command": "format.bold", "after": "edit.copy"}})",
       DEFAULT_TABS + "{New Group:edit.copy,format.bold,edit.cut} | " + DEFAULT_QAT + " added=true"},
      {"add of an unknown id", {R"({"newGroup": {"tab": "Home"}})"},
       R"({"add": {"tab": "Home", "group": "New Group", "command": "no.such"}})",
       "bad parameters: unknown command `no.such`"},
      {"add to a missing group", {}, R"({"add": {"tab": "Home", "group": "G", "command": "edit.copy"}})",
       "bad parameters: tab `Home` has no custom group `G`"},
      {"a required string", {}, R"({"add": {"tab": "Home", "command": "edit.copy"}})",
       "bad parameters: `add.group` (string) is required"},
      {"a required string of another type", {}, R"({"rename": {"tab": "Home", "to": 7}})",
       "bad parameters: `rename.to` (string) is required"},
      {"newGroup needs a tab", {}, R"({"newGroup": {"name": "G"}})", "bad parameters: `newGroup.tab` (string) is required"},
      {"an operation of another type is no operation", {}, R"({"newGroup": 5, "remove": "Home", "hide": 1})", D},
      {"a group needs a name", {}, R"({"newGroup": {"tab": "Home", "name": " \u0007 "}})",
       "bad parameters: a group needs a name"},
      {"a taken group name is numbered", {R"({"newGroup": {"tab": "View", "name": "Tools"}})"},
       R"({"newGroup": {"tab": "View", "name": "TOOLS"}})",
       "Home,Insert,Draw,Design,Layout,References,Mailings,Review,View{Tools:;TOOLS 2:},Developer,Zotero,Help | " +
           DEFAULT_QAT + R"( group="TOOLS 2")"},
      {"rename a custom tab", {R"({"newTab": {"name": "Kit"}})"}, R"({"rename": {"tab": "Kit", "to": " Box\t"}})",
       DEFAULT_TABS + ",Box*{New Group:} | " + DEFAULT_QAT + R"( name="Box")"},
      {"a custom tab may change its case", {R"({"newTab": {"name": "Kit"}})"}, R"({"rename": {"tab": "Kit", "to": "KIT"}})",
       DEFAULT_TABS + ",KIT*{New Group:} | " + DEFAULT_QAT + R"( name="KIT")"},
      {"rename to a reserved name", {R"({"newTab": {"name": "Kit"}})"},
       R"({"rename": {"tab": "Kit", "to": "table design"}})", "bad parameters: there is already a tab named `table design`"},
      {"rename a built-in tab", {}, R"({"rename": {"tab": "Home", "to": "Start"}})",
       "bad parameters: `Home` is a built-in tab and keeps its name"},
      {"rename a group to a taken name", {R"({"newGroup": {"tab": "Home", "name": "A"}})", R"({"newGroup": {"tab": "Home", "name": "B"}})"},
       R"({"rename": {"tab": "Home", "group": "B", "to": "a"}})", "bad parameters: `Home` already has a group named `a`"},
      {"an empty new name", {}, R"({"rename": {"tab": "Home", "to": "  "}})", "bad parameters: the new name is empty"},
      {"remove a command of a group", {R"({"newGroup": {"tab": "Home", "name": "A"}})"},
       R"({"remove": {"tab": "Home", "group": "A", "command": "edit.copy"}})", "bad parameters: `A` doesn't have `edit.copy`"},
      {"a command without a group removes the tab", {R"({"newTab": {"name": "Kit"}})"},
       R"({"remove": {"tab": "Kit", "command": "edit.copy"}})", D},
      {"reset false", {}, R"({"reset": false})", R"(bad parameters: `reset` is true, "ribbon" or "qat")"},
      {"reset of another word", {}, R"({"reset": "all"})", R"(bad parameters: `reset` is true, "ribbon" or "qat")"},
      {"reset qat keeps the tabs", {R"({"hide": "Draw", "qatAdd": "edit.copy"})"}, R"({"reset": "qat"})",
       "Home,Insert,Draw~,Design,Layout,References,Mailings,Review,View,Developer,Zotero,Help | " + DEFAULT_QAT},
      {"reset ribbon keeps the toolbar", {R"({"hide": "Draw", "qatAdd": "edit.copy"})"}, R"({"reset": "ribbon"})",
       D + ",edit.copy"},
      {"reset true", {R"({"hide": "Draw", "qatAdd": "edit.copy"})"}, R"({"reset": true})", D},
      {"a layout: unknown ids dropped, a custom View dropped and the built-in put back", {},
       R"({"layout": {"tabs": [{"name": "Home", "groups": [{"name": "G", "commands": ["edit.copy", "no.such", "format.bold"]}]},)"
       R"({"name": "Insert"}, {"name": "Draw"}, {"name": "Design"}, {"name": "Layout"}, {"name": "References"},)"
       R"({"name": "Mailings"}, {"name": "Review", "hidden": true}, {"name": "View", "custom": true}, {"name": "Developer"},)"
       R"({"name": "Zotero"}, {"name": "Help"}, {"name": "\u0001"}, {"name": "Mine", "custom": true}], "qat": ["no.such", "edit.copy"]}})",
       "Home{G:edit.copy,format.bold},Insert,Draw,Design,Layout,References,Mailings,Review~,View,Developer,Zotero,Help,"
       "Mine* | edit.copy"},
      {"a layout of another type is the default", {R"({"hide": "Draw"})"}, R"({"layout": 3})", D},
      {"later keys act on what earlier ones left", {},
       R"({"reset": true, "hide": "Help", "show": "Help", "newTab": {"name": "T"}, "newGroup": {"tab": "T", "name": "G"},)"
       R"( "add": {"tab": "T", "group": "G", "command": "edit.copy"}, "rename": {"tab": "T", "group": "G", "to": "H"},)"
       R"( "move": {"tab": "T", "group": "H", "by": -1}})",
       DEFAULT_TABS + R"(,T*{H:edit.copy;New Group:} | )" + DEFAULT_QAT + R"( added=true group="G" name="H" tab="T")"},
  };
  for (const Case& c : cases) {
    // The case name goes into the trace, as many parameters look alike and wouldn't tell which
    // case failed.
    SCOPED_TRACE(c.name);
    Session s = real_session({"text"});
    // These calls must succeed, but a failure in run_ok doesn't leave this loop; the outcome below
    // is then compared on a session that was only partly set up.
    for (std::string_view before : c.before) run_ok(s, "tools.customizeRibbon", before);
    EXPECT_EQ(ribbon_outcome(s, c.params), c.outcome);
  }
}

// Parameters that aren't an object, unknown keys and operations of the wrong type all count as
// nothing asked. "newTab" and "reset" can't stand in this list: the first acts on any value and
// the second fails on a wrong one. The answer still carries the whole layout.
TEST(CustomizeRibbon, NothingDoneOpensTheDialog) {
  for (std::string_view p : {"{}", "[1]", R"({"other": 1})", R"({"hide": 1, "qatAdd": null, "move": []})"}) {
    SCOPED_TRACE(p);
    Session s = real_session({"text"});
    EXPECT_EQ(ribbon_outcome(s, p), DEFAULT_TABS + " | " + DEFAULT_QAT);
    EXPECT_EQ(ui_requests(s), R"({"open":"customizeRibbon"})");
  }
  // Any key that acts, even one that changes nothing, asks for no dialog.
  for (std::string_view p : {R"({"qatRemove": "edit.copy"})", R"({"move": {"tab": "Home", "by": 0}})", R"({"reset": true})"}) {
    SCOPED_TRACE(p);
    Session s = real_session({"text"});
    // Asserted directly in the test body, so a failing call ends the test here; an empty request
    // list after an error would prove nothing.
    ASSERT_TRUE(s.run("tools.customizeRibbon", params(p)));
    EXPECT_EQ(ui_requests(s), "");
  }
}

TEST(CustomizeRibbon, HidingAndShowingBackStoresTheEmptyList) {
  Session s = real_session({"text"});
  run_ok(s, "tools.customizeRibbon", R"({"hide": "Review"})");
  // The first change writes out the full list of twelve tabs, not just the one that was hidden.
  EXPECT_EQ(s.ribbon.tabs.size(), 12u);
  EXPECT_EQ(ribbon_outcome(s, R"({"show": "Review"})"), DEFAULT_TABS + " | " + DEFAULT_QAT);
  // Once the tabs equal the default again, the stored list goes back to empty. An empty list thus
  // stands for the default tabs, not for a ribbon without any.
  EXPECT_TRUE(s.ribbon.tabs.empty());
  // Removing from the default toolbar stores it; a miss stores nothing.
  run_ok(s, "tools.customizeRibbon", R"({"qatRemove": "edit.copy"})");
  // The toolbar is an optional and stays unset as long as nothing has changed it.
  EXPECT_FALSE(s.ribbon.qat.has_value());
  run_ok(s, "tools.customizeRibbon", R"({"qatRemove": "file.save"})");
  // The comparison holds only if the optional has a value, so it also checks that the toolbar is
  // now stored.
  EXPECT_EQ(s.ribbon.qat, (std::vector<std::string>{"edit.undo", "edit.redo"}));
}

// Keys take effect one after the other and nothing is rolled back, so a caller that gets an error
// may still face a changed layout.
TEST(CustomizeRibbon, AFailureKeepsWhatEarlierKeysDid) {
  Session s = real_session({"text"});
  // Hide has already run when newTab looks for the tab to stand behind and finds no "X"; the
  // message mentions only the step that failed.
  EXPECT_EQ(ribbon_outcome(s, R"({"hide": "Review", "newTab": {"after": "X"}})"), "bad parameters: no tab `X`");
  // An empty call changes nothing in the layout and serves to read it back. It also leaves a
  // dialog request in the session, which this test doesn't look at.
  EXPECT_EQ(ribbon_outcome(s, "{}"), "Home,Insert,Draw,Design,Layout,References,Mailings,Review~,View,Developer,"
                                     "Zotero,Help | " + DEFAULT_QAT);
  // An operation that is an object but has a member of the wrong type is an error, unlike one that
  // isn't an object at all, which is ignored. By then qatAdd has put its id on the toolbar.
  EXPECT_EQ(ribbon_outcome(s, R"({"qatAdd": "edit.copy", "qatMove": {"command": 1, "by": 1}})"),
            "bad parameters: `qatMove.command` (string) is required");
  // The new id sits at the end and the three defaults kept their places, so the failed move
  // shifted nothing.
  EXPECT_EQ(s.ribbon.effective_qat(), (std::vector<std::string>{"file.save", "edit.undo", "edit.redo", "edit.copy"}));
}

TEST(CustomizeRibbon, TheResultRestoresTheLayoutInOneCall) {
  Session s = real_session({"text"});
  // The call touches everything a layout can hold: a hidden built-in tab, a custom tab placed in
  // the middle, a group with a command, and a longer toolbar.
  auto made = s.run("tools.customizeRibbon",
                    params(R"({"hide": "Draw", "newTab": {"name": "Kit", "after": "Home"}, "qatAdd": "format.bold",)"
                           R"( "newGroup": {"tab": "Kit", "name": "Fmt"}, "add": {"tab": "Kit", "group": "Fmt", "command": "format.italic"}})"));
  ASSERT_TRUE(made);
  // Only these two members describe the layout. The others in the answer, such as "added" or
  // "group", report what this one call did and aren't part of it.
  json::Value kept = json::Value::object({{"tabs", *made->get("tabs")}, {"qat", *made->get("qat")}});

  Session other = real_session({"text"});
  // The second session starts from the defaults and gets nothing but the kept value, so all it
  // shows afterwards comes from that.
  auto restored = other.run("tools.customizeRibbon", json::Value::object({{"layout", kept}}));
  ASSERT_TRUE(restored);
  // Equal texts also mean that a layout call adds no members of its own to the answer.
  EXPECT_EQ(restored->to_compact(), kept.to_compact());
  // Compares the stored state as well, since two sessions could give the same answer and yet keep
  // different data.
  EXPECT_EQ(other.ribbon, s.ribbon);
}

TEST(CustomizeRibbon, SessionStateOutsideTheDocument) {
  Session s = real_session({"text"});
  // Taken after the session is set up, so the check doesn't depend on what the set-up itself
  // counted.
  const uint64_t changes = s.changes;
  run_ok(s, "tools.customizeRibbon", R"({"hide": "Help"})");
  EXPECT_TRUE(s.undo_stack.empty());
  // The counter must not move either: a ribbon change isn't a change to the document.
  EXPECT_EQ(s.changes, changes);
  EXPECT_FALSE(s.dirty);
  // A new document keeps the layout.
  run_ok(s, "file.new");
  // Help is the last default tab, so back() is the one hidden before the new document was made.
  EXPECT_TRUE(s.ribbon.effective_tabs().back().hidden);
}

}  // namespace
}  // namespace brivel::engine
