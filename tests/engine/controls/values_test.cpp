// Describing controls, changing their settings, and the values a form
// user gives them: check boxes, list entries, dates; removal and design
// mode.

#include "control_support.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using namespace controls_test;
using doc::ControlLock;

// Compared word for word with the error a command returns when a lock covers the control's
// contents.
constexpr std::string_view CONTENTS = "The contents of this content control can't be edited.";

// The named member of a command's result, compact, or the error text.
std::string member(Session& s, std::string_view id, std::string_view p, std::string_view key) {
  auto r = s.run(id, params(p));
  if (!r) return r.error().to_string();
  const json::Value* v = r->get(key);
  // A missing key must not look like a key whose value is null, which prints as "null".
  return v ? v->to_compact() : "(missing)";
}

// Whole results are compared as compact text with the keys in alphabetical order, so adding,
// dropping or renaming a key breaks this test. Offsets are in bytes and a control's edge takes
// three: the box ends at 6, after the opening edge and a three-byte symbol, and the rich-text
// control at 13, after the edge and ten bytes of placeholder.
TEST(ControlDescription, ReportsEveryKeyOfTheKind) {
  Session s = session_of("");
  run_ok(s, "developer.checkBox", R"({"checked":true,"tag":"agree","title":"Agree"})");
  EXPECT_EQ(outcome(s, "developer.control"),
            R"({"block":false,"checked":true,"checkedSymbol":"☒","end":{"off":6,"path":[0],"story":"body"},)"
            R"("id":1000000,"lockDelete":false,"lockEdit":false,"placeholder":"",)"
            R"("showingPlaceholder":false,"start":{"off":0,"path":[0],"story":"body"},"tag":"agree",)"
            R"("temporary":false,"text":"☒","title":"Agree","type":"checkBox","uncheckedSymbol":"☐"})");
  Session r = session_of("");
  run_ok(r, "developer.richText");
  EXPECT_EQ(outcome(r, "developer.control"),
            R"({"block":false,"end":{"off":13,"path":[0],"story":"body"},"id":1000000,"lockDelete":false,)"
            R"("lockEdit":false,"placeholder":"Type here.","showingPlaceholder":true,)"
            R"("start":{"off":0,"path":[0],"story":"body"},"tag":"","temporary":false,"text":"","title":"",)"
            R"("type":"richText"})");

  struct Case {
    std::string_view insert, p, key, want;
  };
  // Each row inserts one control and reads one key. The drop-down row shows the display text
  // standing in as the value, and a date picker without a date still reports its default format.
  const Case cases[] = {
      {"developer.plainText", "{}", "multiLine", "false"},
      {"developer.plainText", "{}", "type", R"("plainText")"},
      {"developer.buildingBlock", "{}", "type", R"("buildingBlock")"},
      {"developer.dropDown", R"({"items":[{"display":"A","value":""}]})", "items", R"([{"display":"A","value":"A"}])"},
      {"developer.comboBox", "{}", "value", R"("")"},
      {"developer.datePicker", R"({"date":"2024-02-29"})", "date", R"("2024-02-29")"},
      {"developer.datePicker", "{}", "date", R"("")"},
      {"developer.datePicker", "{}", "format", R"("M/d/yyyy")"},
      {"developer.picture", "{}", "placeholder", R"("")"},
      {"developer.comboBox", "{}", "placeholder", R"("Pick an option.")"},
  };
  for (const Case& c : cases) {
    Session t = session_of("");
    run_ok(t, c.insert, c.p);
    EXPECT_EQ(member(t, "developer.control", "{}", c.key), c.want) << c.insert << " " << c.key;
  }

  // No id; text over two paragraphs.
  std::vector<doc::Paragraph> paras;
  // The control opens in this paragraph and closes in the next, so its text is joined with a
  // newline. It was built without an id, which the command reports as null.
  paras.push_back(para_of("[ab", {control(ControlKind::RichText{})}));
  paras.push_back(para_of("cd]"));
  Session two = session_of(std::move(paras));
  select(two, 0, 4, 0, 4);
  EXPECT_EQ(member(two, "developer.control", "{}", "id"), "null");
  EXPECT_EQ(member(two, "developer.control", "{}", "text"), R"("ab\ncd")");

  // A full date whose tenth byte is inside a character.
  ContentControl date = control(
      ControlKind::Date{.full_date = "2024-02-2\u00E9", .format = "d", .lid = "", .calendar = "", .store_as = ""});
  // Nine ASCII bytes and a two-byte é make eleven, so taking the first ten would cut the é in
  // half. The command has to report no date instead of a broken string.
  Session odd = session_of("[x]", {date});
  select(odd, 0, 3, 0, 3);
  EXPECT_EQ(member(odd, "developer.control", "{}", "date"), R"("")");
}

TEST(ControlProperties, CheckBoxSymbols) {
  struct Case {
    std::string_view symbol;
    std::string text;
  };
  // One ordinary character is accepted, even one of several bytes such as ✓. Two characters, none,
  // a control character or U+FFFC leave the box showing ☒, as it did before.
  const Case cases[] = {
      {"X", "X"},           {"XY", "\u2612"}, {"\t", "\u2612"},     {"\uFFFC", "\u2612"},
      {"\u0085", "\u2612"}, {"", "\u2612"},   {"\u2713", "\u2713"},
  };
  for (const Case& c : cases) {
    Session s = session_of("");
    run_ok(s, "developer.checkBox", R"({"checked":true})");
    // Built as a value because a raw tab or other control character would need escaping in JSON
    // text.
    json::Value p = json::Value::object({{"checkedSymbol", json::Value(c.symbol)}});
    auto r = s.run("developer.properties", p);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(body(s), "[" + c.text + "]") << c.symbol;
    EXPECT_EQ(r->get("checkedSymbol")->string_value(), c.text) << c.symbol;
  }
  // The unchecked symbol of a ticked box is stored, not shown.
  Session s = session_of("");
  run_ok(s, "developer.checkBox", R"({"checked":true})");
  run_ok(s, "developer.properties", R"({"uncheckedSymbol":"O"})");
  EXPECT_EQ(body(s), "[\u2612]");
  run_ok(s, "developer.toggleCheckBox");
  EXPECT_EQ(body(s), "[O]");
}

TEST(ControlProperties, LocksTitlesAndFlags) {
  Session s = session_of("[ab]", {control(ControlKind::RichText{}, ControlLock::SdtLocked)});
  select(s, 0, 4, 0, 4);
  // The steps run on one session and build on each other. The lock is two switches in one value:
  // lockDelete alone is SdtLocked, lockEdit alone is ContentLocked, and both together are
  // SdtContentLocked. A key that is left out or isn't a boolean keeps its switch as it was: after
  // the second step only lockEdit is on, and "yes" in the third changes nothing.
  const std::pair<std::string_view, ControlLock> steps[] = {
      {R"({"lockEdit":true})", ControlLock::SdtContentLocked},
      {R"({"lockDelete":false})", ControlLock::ContentLocked},
      {R"({"lockDelete":"yes"})", ControlLock::ContentLocked},
      {R"({"lockEdit":false,"lockDelete":true})", ControlLock::SdtLocked},
      {R"({"lockDelete":false})", ControlLock::Unlocked},
  };
  for (const auto& [p, lock] : steps) {
    run_ok(s, "developer.properties", p);
    EXPECT_EQ(first(s).lock, lock) << p;
  }
  // Locked contents don't stop the settings from changing.
  run_ok(s, "developer.properties", R"({"lockEdit":true,"title":"T\tx","tag":"g","temporary":true})");
  EXPECT_EQ(first(s).title, "Tx");
  EXPECT_EQ(first(s).tag, "g");
  EXPECT_TRUE(first(s).temporary);
  // The control is found here by the tag g that was set above, not by the caret.
  EXPECT_EQ(member(s, "developer.properties", R"({"control":"g","title":""})", "title"), R"("")");
  EXPECT_EQ(body(s), "[ab]");

  Session plain = session_of("");
  run_ok(plain, "developer.plainText");
  EXPECT_EQ(member(plain, "developer.properties", R"({"multiLine":true})", "multiLine"), "true");
  // A setting of another kind is ignored.
  EXPECT_EQ(member(plain, "developer.properties", R"({"checkedSymbol":"X","format":"d"})", "type"), R"("plainText")");
  EXPECT_EQ(body(plain), "[Type here.]");
}

TEST(ControlProperties, PlaceholderDateAndItems) {
  // Shown placeholder: replaced by the new one in the placeholder style.
  Session s = session_of("");
  run_ok(s, "developer.richText");
  run_ok(s, "developer.properties", R"({"placeholder":"Name"})");
  EXPECT_EQ(body(s), "[Name]");
  EXPECT_EQ(style_at(s, 0, 3), "PlaceholderText");
  // Blank: ignored.
  run_ok(s, "developer.properties", R"({"placeholder":"   "})");
  EXPECT_EQ(first(s).placeholder_text, "Name");
  // Real text: only the stored placeholder changes.
  select(s, 0, 4, 0, 4);
  // The caret stands inside the word "Name", yet the insert replaces the whole placeholder: the
  // result is "[Ann]", not a mix of both.
  run_ok(s, "text.insert", R"({"text":"Ann"})");
  run_ok(s, "developer.properties", R"({"placeholder":"Who?"})");
  EXPECT_EQ(body(s), "[Ann]");
  EXPECT_EQ(first(s).placeholder_text, "Who?");

  Session d = session_of("");
  run_ok(d, "developer.datePicker", R"({"date":"2024-02-29"})");
  run_ok(d, "developer.properties", R"({"format":"yyyy-MM-dd"})");
  // A new format redraws the date on show. Without a date, as in the next session, the placeholder
  // stays and the format is just stored.
  EXPECT_EQ(body(d), "[2024-02-29]");
  Session shown = session_of("");
  run_ok(shown, "developer.datePicker");
  run_ok(shown, "developer.properties", R"({"format":"yyyy-MM-dd"})");
  EXPECT_EQ(body(shown), "[Pick a date.]");
  EXPECT_EQ(std::get<ControlKind::Date>(first(shown).kind.value).format, "yyyy-MM-dd");

  Session list = session_of("");
  run_ok(list, "developer.dropDown", R"({"items":["A","B"]})");
  run_ok(list, "developer.chooseItem", R"({"at":{"block":0,"off":3},"index":0})");
  run_ok(list, "developer.properties", R"({"control":"","at":{"block":0,"off":3},"items":[]})");
  EXPECT_TRUE(std::get<ControlKind::DropDown>(first(list).kind.value).items.empty());
  // Emptying the list doesn't undo the earlier choice: last_value stays, though no entry has that
  // value any more.
  EXPECT_EQ(std::get<ControlKind::DropDown>(first(list).kind.value).last_value, "A");
}

TEST(ControlValues, ToggleCheckBox) {
  struct Case {
    bool checked;
    std::string_view p;
    std::string result, text;
  };
  // Without a value the command flips the box. With one it sets that state, so asking for false on
  // an unticked box succeeds and changes nothing.
  const Case cases[] = {
      {false, "{}", R"({"checked":true})", "[\u2612]"},
      {true, "{}", R"({"checked":false})", "[\u2610]"},
      {false, R"({"value":false})", R"({"checked":false})", "[\u2610]"},
      {false, R"({"value":true})", R"({"checked":true})", "[\u2612]"},
  };
  for (const Case& c : cases) {
    Session s = session_of("");
    run_ok(s, "developer.checkBox", c.checked ? R"({"checked":true})" : "{}");
    EXPECT_EQ(outcome(s, "developer.toggleCheckBox", c.p), c.result) << c.p;
    EXPECT_EQ(body(s), c.text) << c.p;
    EXPECT_EQ(sel_text(s), "0@3") << c.p;
  }
  // The symbol's font, when it has one.
  ControlKind::CheckBox box;
  // The font belongs to the checked symbol and the box starts unticked, so the toggle has to bring
  // it in. Offset 0 in the command is the opening edge, which is enough to find the control;
  // offset 4 below is a byte within the new symbol.
  box.checked_font = "Wingdings";
  Session s = session_of("[\u2610]", {control(box)});
  run_ok(s, "developer.toggleCheckBox", R"({"at":{"block":0,"off":0}})");
  EXPECT_EQ(s.doc.body[0]->para()->props_at(4).font, std::optional<std::string>("Wingdings"));
  Session bare = session_of("[\u2610]", {control(ControlKind::CheckBox{})});
  run_ok(bare, "developer.toggleCheckBox", R"({"at":{"block":0,"off":0}})");
  EXPECT_FALSE(bare.doc.body[0]->para()->props_at(4).font);

  // SdtLocked guards against deletion, so the box can still be ticked; the lock on the contents
  // refuses it.
  const std::pair<ControlLock, std::string> locks[] = {
      {ControlLock::SdtLocked, R"({"checked":true})"},
      {ControlLock::ContentLocked, std::string(CONTENTS)},
  };
  for (const auto& [lock, want] : locks) {
    Session t = session_of("[\u2610]", {control(ControlKind::CheckBox{}, lock)});
    EXPECT_EQ(outcome(t, "developer.toggleCheckBox", R"({"at":{"block":0,"off":3}})"), want);
  }
  Session rich = session_of("[a]", {control(ControlKind::RichText{})});
  EXPECT_EQ(outcome(rich, "developer.toggleCheckBox", R"({"at":{"block":0,"off":3}})"),
            "not available: the selection isn't in a check box");
}

TEST(ControlValues, ChooseItem) {
  struct Case {
    std::string_view p;
    std::string want;
  };
  // A fractional index is cut to a whole number, so 1.9 picks entry 1. A negative one gives way to
  // text, while one past the end is refused, even 1e300, which fits no integer type. An index
  // given as a string counts as absent. value is compared with an entry's value, not its display:
  // "a" finds the first entry and "A" finds nothing.
  const Case cases[] = {
      {R"({"index":1})", R"({"display":"B","value":"B"})"},
      {R"({"index":1.9})", R"({"display":"B","value":"B"})"},
      {R"({"index":0})", R"({"display":"A","value":"a"})"},
      {R"({"index":-1,"text":"B"})", R"({"display":"B","value":"B"})"},
      {R"({"index":5})", "bad parameters: no such entry"},
      {R"({"index":1e300})", "bad parameters: no such entry"},
      {R"({"value":"B"})", R"({"display":"B","value":"B"})"},
      {R"({"value":"a"})", R"({"display":"A","value":"a"})"},
      {R"({"value":"A"})", "bad parameters: no such entry"},
      {R"({"text":"C"})", "bad parameters: no such entry"},
      {R"({"index":"1"})", "bad parameters: give index, value or text"},
      {"{}", "bad parameters: give index, value or text"},
  };
  for (std::string_view kind : {"developer.dropDown", "developer.comboBox"}) {
    for (const Case& c : cases) {
      Session s = session_of("xy");
      // The letters on both sides show that nothing outside the control is replaced. The caret is
      // later expected past the closing edge: x is one byte, the two edges six and the one-letter
      // entry one, which makes 8.
      select(s, 0, 1, 0, 1);
      run_ok(s, kind, R"({"items":[{"display":"A","value":"a"},{"display":"B","value":""}]})");
      const std::string got = outcome(s, "developer.chooseItem", c.p);
      EXPECT_EQ(got, c.want) << kind << " " << c.p;
      if (got.starts_with("bad")) continue;
      const json::Value chosen = params(got);
      EXPECT_EQ(body(s), "x[" + chosen.get("display")->string_value() + "]y") << c.p;
      // The caret goes after the control; the placeholder is gone.
      EXPECT_EQ(sel_text(s), "0@" + std::to_string(1 + 3 + 1 + 3)) << c.p;
      EXPECT_EQ(style_at(s, 0, 4), "") << c.p;
      EXPECT_FALSE(first(s).showing_placeholder);
      const ContentControl made = first(s);
      const auto& k = made.kind.value;
      // The two kinds are separate types, each with its own last_value, and std::get on the wrong
      // one would throw.
      const std::string last = std::holds_alternative<ControlKind::DropDown>(k)
                                   ? std::get<ControlKind::DropDown>(k).last_value
                                   : std::get<ControlKind::ComboBox>(k).last_value;
      EXPECT_EQ(last, chosen.get("value")->string_value());
    }
  }
  Session locked = session_of(
      "[a]", {control(ControlKind::DropDown{.items = {{"A", "a"}}, .last_value = ""}, ControlLock::ContentLocked)});
  EXPECT_EQ(outcome(locked, "developer.chooseItem", R"({"at":{"block":0,"off":3},"index":0})"), CONTENTS);
  Session box = session_of("[a]", {control(ControlKind::CheckBox{})});
  EXPECT_EQ(outcome(box, "developer.chooseItem", R"({"at":{"block":0,"off":3},"index":0})"),
            "not available: the selection isn't in a combo box or drop-down list");
}

TEST(ControlValues, SetDate) {
  struct Case {
    std::string_view p;
    std::string want, body;
  };
  // A refused date leaves the placeholder as it was. "+999-1-01" is one character short of
  // YYYY-MM-DD, so it is refused. The year 0999 keeps its leading zero in the text because yyyy
  // pads to four digits.
  const Case cases[] = {
      {R"({"date":"2024-02-29"})", R"({"date":"2024-02-29","text":"2/29/2024"})", "[2/29/2024]"},
      {R"({"date":"+999-1-01"})", "bad parameters: date: YYYY-MM-DD", "[Pick a date.]"},
      {R"({"date":"0999-01-01"})", R"({"date":"0999-01-01","text":"1/1/0999"})", "[1/1/0999]"},
      {R"({"date":"2024-13-01"})", "bad parameters: date: YYYY-MM-DD", "[Pick a date.]"},
      {"{}", "bad parameters: date: YYYY-MM-DD", "[Pick a date.]"},
  };
  for (const Case& c : cases) {
    Session s = session_of("");
    run_ok(s, "developer.datePicker");
    EXPECT_EQ(outcome(s, "developer.setDate", c.p), c.want) << c.p;
    EXPECT_EQ(body(s), c.body) << c.p;
    if (c.want.starts_with("bad")) continue;
    EXPECT_EQ(style_at(s, 0, 3), "");
    EXPECT_FALSE(first(s).showing_placeholder);
    EXPECT_EQ(std::get<ControlKind::Date>(first(s).kind.value).full_date,
              params(c.want).get("date")->string_value() + "T00:00:00Z");
    // body writes an edge as one bracket, but in the document it takes three bytes. For
    // "[2/29/2024]" that gives 11 - 2 + 6 = 15, just after the closing edge.
    EXPECT_EQ(sel_text(s), "0@" + std::to_string(body(s).size() - 2 + 6));
  }
  Session locked = session_of("[a]", {control(ControlKind::Date{}, ControlLock::SdtContentLocked)});
  EXPECT_EQ(outcome(locked, "developer.setDate", R"({"at":{"block":0,"off":3},"date":"2024-01-01"})"), CONTENTS);
  Session rich = session_of("[a]", {control(ControlKind::RichText{})});
  EXPECT_EQ(outcome(rich, "developer.setDate", R"({"at":{"block":0,"off":3},"date":"2024-01-01"})"),
            "not available: the selection isn't in a date picker");
}

TEST(ControlValues, RemoveControl) {
  struct Case {
    std::string pattern;
    ContentControl control;
    std::string want, body;
  };
  ContentControl shown = control(ControlKind::RichText{});
  // With this flag the contents are a placeholder and go away with the control; the removable rows
  // without it keep their text.
  shown.showing_placeholder = true;
  // A lock on the contents alone doesn't stop the removal. Both locks that guard the control
  // itself do, and the document then stays as it was.
  const Case cases[] = {
      {"a[Type here.]b", shown,
       R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":1,"path":[0],"story":"body"}})", "ab"},
      {"a[xy]b", control(ControlKind::RichText{}), "", "axyb"},
      {"a[xy]b", control(ControlKind::RichText{}, ControlLock::ContentLocked), "", "axyb"},
      {"a[xy]b", control(ControlKind::RichText{}, ControlLock::SdtLocked), "This content control can't be deleted.",
       "a[xy]b"},
      {"a[xy]b", control(ControlKind::CheckBox{}, ControlLock::SdtContentLocked),
       "This content control can't be deleted.", "a[xy]b"},
  };
  for (const Case& c : cases) {
    Session s = session_of(c.pattern, {c.control});
    // Offset 5 is one byte into the contents: the letter a takes one byte and the opening edge
    // three.
    select(s, 0, 5, 0, 5);
    const std::string got = outcome(s, "developer.removeControl");
    if (!c.want.empty()) {
      EXPECT_EQ(got, c.want) << c.pattern;
    }
    EXPECT_EQ(body(s), c.body) << c.pattern;
    // An object as the result means the control was removed. The caret then stands where the
    // control began, right after the a.
    if (got.starts_with("{")) {
      EXPECT_EQ(sel_text(s), "0@1");
    }
  }
  // Nested: the outer one goes, the inner stays whole.
  Session s = session_of("[a[b]c]", {control(ControlKind::RichText{}), control(ControlKind::CheckBox{})});
  // Offset 3 lies inside the outer control and before the inner one, which opens at 4, so the
  // position can only mean the outer.
  run_ok(s, "developer.removeControl", R"({"at":{"block":0,"off":3}})");
  EXPECT_EQ(body(s), "a[b]c");
  EXPECT_TRUE(first(s).kind.is<ControlKind::CheckBox>());
}

// Without a value the command flips the flag; with one it sets it, even when the flag already has
// that state. Design mode belongs to the view, so it must neither add an undo step nor mark the
// document as changed.
TEST(ControlValues, DesignModeFlipsAViewFlagWithoutAnUndoStep) {
  Session s = session_of("ab");
  EXPECT_EQ(outcome(s, "developer.designMode"), R"({"designMode":true})");
  EXPECT_TRUE(s.view.design_mode);
  EXPECT_EQ(outcome(s, "developer.designMode"), R"({"designMode":false})");
  EXPECT_EQ(outcome(s, "developer.designMode", R"({"value":false})"), R"({"designMode":false})");
  EXPECT_EQ(outcome(s, "developer.designMode", R"({"value":true})"), R"({"designMode":true})");
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
}

// The first undo brings back the unticked box and the second takes the control away. The symbol
// and the checked flag have to return together, or the box would show one state and store the
// other.
TEST(ControlValues, ValuesAndRemovalTakeOneUndoStepEach) {
  Session s = session_of("");
  run_ok(s, "developer.checkBox");
  run_ok(s, "developer.toggleCheckBox");
  ASSERT_EQ(body(s), "[\u2612]");
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "[\u2610]");
  EXPECT_FALSE(std::get<ControlKind::CheckBox>(first(s).kind.value).checked);
  run_ok(s, "edit.undo");
  EXPECT_EQ(body(s), "");
}

}  // namespace
}  // namespace brivel::engine
