// "tools.customizeKeyboard" through Session::run on the whole command
// table: key texts as users write them, binding a key away from its
// built-in command and back, unbinding, the order of the steps and the
// dialog request when nothing was asked.

#include "custom_support.h"

namespace brivel::engine {
namespace {

using namespace custom_test;

// Runs the command with parameters written as JSON text and gives back one string for either
// ending: the result as compact JSON, or the error text. A call that fails where success was
// expected therefore shows up as a plain string mismatch.
std::string keys(Session& s, std::string_view p) { return outcome(s, "tools.customizeKeyboard", p); }

// The "custom" member as it reads while the session has no key changes of its own. Being a
// string_view, it has to be turned into a std::string before it can be joined with + below.
constexpr std::string_view EMPTY_MAP = R"({"assigned":{},"removed":[]})";

// Each case only asks about a key and changes nothing, so "custom" stays empty throughout. "key"
// in the answer is the normalised spelling: modifiers may come in any order and case, yet
// "alt+mod+m" is answered as "Mod+Alt+M".
TEST(CustomizeKeyboard, KeyTexts) {
  struct Case {
    std::string_view text;
    // An owning string, because the expected texts are joined at run time; a string_view would
    // point into a temporary that is gone before the loop reads it.
    std::string outcome;
  };
  // The middle of a successful answer, with its leading comma, as "custom" falls between
  // "assignedTo" and "key". The "f4" case thus expects
  // {"assignedTo":"edit.repeat","custom":{"assigned":{},"removed":[]},"key":"F4"}.
  const std::string none = std::string(R"(,"custom":)") + std::string(EMPTY_MAP);
  // The plus sign is both separator and key: "Ctrl++" ends in the key "+", while the surplus plus
  // in "Ctrl++K" and "+Ctrl+K" is dropped. Function key numbers may have a leading zero, so "f07"
  // is F7, but F0 and F25 are refused. Blanks aren't trimmed, which makes "Ctrl + K" an error, and
  // the message repeats the text exactly as it was given.
  const Case cases[] = {
      {"alt+mod+m", R"({"assignedTo":"review.newComment")" + none + R"(,"key":"Mod+Alt+M"})"},
      {"MOD+ALT+m", R"({"assignedTo":"review.newComment")" + none + R"(,"key":"Mod+Alt+M"})"},
      {"Ctrl++", R"({"assignedTo":null)" + none + R"(,"key":"Ctrl++"})"},
      {"++", R"({"assignedTo":null)" + none + R"(,"key":"+"})"},
      {"Ctrl++K", R"({"assignedTo":null)" + none + R"(,"key":"Ctrl+K"})"},
      {"+Ctrl+K", R"({"assignedTo":null)" + none + R"(,"key":"Ctrl+K"})"},
      {"f07", R"({"assignedTo":"review.spelling")" + none + R"(,"key":"F7"})"},
      {"shift+a", R"({"assignedTo":null)" + none + R"(,"key":"Shift+A"})"},
      {"pagedown", R"({"assignedTo":"caret.pageDown")" + none + R"(,"key":"PageDown"})"},
      {"alt+f12", R"({"assignedTo":null)" + none + R"(,"key":"Alt+F12"})"},
      {"f4", R"({"assignedTo":"edit.repeat")" + none + R"(,"key":"F4"})"},
      {"mod+shift+e", R"({"assignedTo":"review.trackChanges")" + none + R"(,"key":"Mod+Shift+E"})"},
      {"F25", "bad parameters: `F25` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)"},
      {"F0", "bad parameters: `F0` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)"},
      {"Ctrl+", "bad parameters: `Ctrl+` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)"},
      {"Ctrl + K", "bad parameters: `Ctrl + K` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)"},
      {"Ctrl+\t", "bad parameters: `Ctrl+\t` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Session s = real_session({"text"});
    // The parameter is built as a JSON value instead of being parsed from text, so the case with a
    // raw tab character needs no escaping.
    EXPECT_EQ(outcome_of(s, "tools.customizeKeyboard", json::Value::object({{"key", json::Value(std::string(c.text))}})),
              c.outcome);
  }
}

// One session runs through the whole test, and each expectation depends on the map the calls
// before it left. Moving or dropping a step changes the answers that follow.
TEST(CustomizeKeyboard, ReassigningAndRemovingABuiltInKey) {
  Session s = real_session({"text"});
  // Taking over a built-in key leaves two traces in the map: the key under "removed", which
  // switches off its own binding, and the new command under "assigned".
  EXPECT_EQ(keys(s, R"({"assign": {"command": "review.wordCount", "key": "mod+shift+e"}})"),
            R"({"custom":{"assigned":{"Mod+Shift+E":"review.wordCount"},"removed":["Mod+Shift+E"]},)"
            R"("replaced":"review.trackChanges"})");
  // The two questions are independent: "assignedTo" says what the key runs now, "keys" lists the
  // keys of the named command. Track changes has lost its only key, hence the empty list.
  EXPECT_EQ(keys(s, R"({"key": "Mod+Shift+E", "command": "review.trackChanges"})"),
            R"({"assignedTo":"review.wordCount","custom":{"assigned":{"Mod+Shift+E":"review.wordCount"},)"
            R"("removed":["Mod+Shift+E"]},"key":"Mod+Shift+E","keys":[]})");
  // The built-in key comes first in the list, the assigned one after it.
  EXPECT_EQ(keys(s, R"({"command": "review.wordCount"})"),
            R"({"custom":{"assigned":{"Mod+Shift+E":"review.wordCount"},"removed":["Mod+Shift+E"]},)"
            R"("keys":["Mod+Shift+G","Mod+Shift+E"]})");
  // Giving the key back to its own command: the built-in binding returns
  // and "replaced" names what it ran until now.
  EXPECT_EQ(keys(s, R"({"assign": {"command": "review.trackChanges", "key": "Mod+Shift+E"}})"),
            R"({"custom":{"assigned":{},"removed":[]},"replaced":"review.wordCount"})");
  // Repeating the call finds the command already on its key, so there is nothing to replace and
  // the map stays empty.
  EXPECT_EQ(keys(s, R"({"assign": {"command": "review.trackChanges", "key": "Mod+Shift+E"}})"),
            R"({"custom":{"assigned":{},"removed":[]},"replaced":null})");

  // Removing a built-in key switches it off, once.
  EXPECT_EQ(keys(s, R"({"remove": {"command": "review.wordCount", "key": "Mod+Shift+G"}, "key": "mod+shift+g"})"),
            R"({"assignedTo":null,"custom":{"assigned":{},"removed":["Mod+Shift+G"]},"key":"Mod+Shift+G","removed":true})");
  // The key is already off: the answer turns to false and "removed" doesn't list it a second time.
  EXPECT_EQ(keys(s, R"({"remove": {"command": "review.wordCount", "key": "Mod+Shift+G"}})"),
            R"({"custom":{"assigned":{},"removed":["Mod+Shift+G"]},"removed":false})");
  // An unregistered command runs no key: nothing to remove.
  EXPECT_EQ(keys(s, R"({"remove": {"command": "no.such", "key": "F4"}})"),
            R"({"custom":{"assigned":{},"removed":["Mod+Shift+G"]},"removed":false})");
  // Reset also brings back the built-in key removed above, which the last query of this test
  // confirms.
  EXPECT_EQ(keys(s, R"({"reset": true})"), R"({"custom":{"assigned":{},"removed":[]}})");
  // Every call so far named something to do, so none left a dialog request, not even the reset,
  // whose answer holds nothing but the map.
  EXPECT_EQ(ui_requests(s), "");
  EXPECT_EQ(keys(s, R"({"key": "Mod+Shift+G"})"),
            R"({"assignedTo":"review.wordCount","custom":{"assigned":{},"removed":[]},"key":"Mod+Shift+G"})");
}

TEST(CustomizeKeyboard, StepsInOrderAndFailures) {
  struct Case {
    std::string_view params;
    std::string_view outcome;
    std::string_view map_after;  // the key map left behind
  };
  // In the first case the members are written in reverse of the order they take effect. Reset
  // drops Ctrl+F9, assign puts F2 on the word count with nothing replaced, and remove takes it off
  // again; so the command lists only Mod+Shift+G and F2 runs nothing. Within a step the command is
  // checked before the key: "no.such" with "Cmd+Q" reports the command.
  const Case cases[] = {
      // reset, assign, remove, command, key: each sees what the earlier left
      {R"({"key": "F2", "command": "review.wordCount", "remove": {"command": "review.wordCount", "key": "F2"},)"
       R"( "assign": {"command": "review.wordCount", "key": "f2"}, "reset": true})",
       R"({"assignedTo":null,"custom":{"assigned":{},"removed":[]},"key":"F2","keys":["Mod+Shift+G"],"removed":true,"replaced":null})",
       R"({"assigned":{},"removed":[]})"},
      {R"({"assign": {"command": "no.such", "key": "F2"}})", "bad parameters: unknown command `no.such`",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"assign": {"command": "no.such", "key": "Cmd+Q"}})", "bad parameters: unknown command `no.such`",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      // A missing member is named by its full path.
      {R"({"assign": {"key": 5}})", "bad parameters: `assign.command` (string) is required",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"command": "format.bold", "assign": {}})", "bad parameters: `assign.command` (string) is required",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"assign": {"command": "edit.copy"}})", "bad parameters: `assign.key` (string) is required",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"remove": {"command": "review.wordCount"}})", "bad parameters: `remove.key` (string) is required",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"remove": {"command": "review.wordCount", "key": "Hyper+K"}})",
       "bad parameters: `Hyper+K` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      {R"({"command": "no.such"})", "bad parameters: unknown command `no.such`",
       R"({"assigned":{"Ctrl+F9":"review.wordCount"},"removed":[]})"},
      // A failing later step keeps what the earlier ones did.
      {R"({"reset": true, "key": "nothing"})", "bad parameters: `nothing` isn't a key (e.g. Mod+Shift+K, Alt+F7, F2)",
       R"({"assigned":{},"removed":[]})"},
      {R"({"assign": {"command": "edit.copy", "key": "F10"}, "command": "no.such"})",
       "bad parameters: unknown command `no.such`",
       R"({"assigned":{"Ctrl+F9":"review.wordCount","F10":"edit.copy"},"removed":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Session s = real_session({"text"});
    // Seeds one binding, so that map_after can tell a reset from a step that left the map alone. A
    // failed assertion in run_ok ends only run_ok, and the checks below still run.
    run_ok(s, "tools.customizeKeyboard", R"({"assign": {"command": "review.wordCount", "key": "Ctrl+F9"}})");
    EXPECT_EQ(keys(s, c.params), c.outcome);
    // Read from the session itself, because a failing call returns only its message and can't show
    // what the earlier steps did.
    EXPECT_EQ(s.keymap.to_json().to_compact(), c.map_after);
  }
}

// A member of the wrong type counts as absent, so `"reset": 1` or `"assign": "F2"` is neither a
// step nor an error. The call still succeeds and returns the map along with the dialog request.
TEST(CustomizeKeyboard, NothingDoneOpensTheDialog) {
  for (std::string_view p : {"{}", "null", R"({"reset": false})", R"({"reset": 1, "key": 3, "assign": "F2"})"}) {
    SCOPED_TRACE(p);
    Session s = real_session({"text"});
    EXPECT_EQ(keys(s, p), R"({"custom":{"assigned":{},"removed":[]}})");
    EXPECT_EQ(ui_requests(s), R"({"open":"customizeKeyboard"})");
  }
}

TEST(CustomizeKeyboard, KeptWithTheSessionNotTheDocument) {
  Session s = real_session({"text"});
  run_ok(s, "tools.customizeKeyboard", R"({"assign": {"command": "format.italic", "key": "Alt+I"}})");
  // A changed binding can't be undone and doesn't make the document count as modified.
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
  // Replacing the document must leave the key map alone; the query after it still finds Alt+I.
  run_ok(s, "file.new");
  EXPECT_EQ(keys(s, R"({"key": "alt+i"})"),
            R"({"assignedTo":"format.italic","custom":{"assigned":{"Alt+I":"format.italic"},"removed":[]},"key":"Alt+I"})");
}

}  // namespace
}  // namespace brivel::engine
