// The field commands: which fields are selected, moving between them,
// code display, locking, editing and unlinking.

#include "engine/cmd/fields/fields.h"
#include "references/references_support.h"

namespace brivel::engine {
namespace {

using namespace refs_test;
namespace flds = cmd::fields;

// Builds small documents with one simple field and one complex field nested in another, and checks
// how the field commands find, select and change them. put inserts an inline object into a
// top-level body paragraph, with_fields uses it to lay out the shared document, and instrs reduces
// a field list to one comparable string. The tests set s.sel or s.view, run a command by its id,
// then compare its outcome and the changed session state. An inline object takes up three offsets
// in the paragraph text, and the expected positions rest on that.
void put(Session& s, uint32_t block, uint64_t off, doc::InlineObject object, doc::CharProps props = {}) {
  MUST(MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)))
           ->insert_object(off, std::move(object), doc::CharPropsRef(std::move(props))));
}

// Block 0: "ab", a PAGE field at 2, "cd". Block 1: "x", an IF field
// starting at 1 with the result "res" and an empty "= 1" field (start 7,
// end 10) inside it, its end at 13, then "y".
Session with_fields() {
  Session s = session_of({{"abcd", ""}, {"xresy", ""}});
  put(s, 0, 2, doc::obj::Field{"PAGE", "", false, false});
  // The order of these insertions matters, as each one shifts what stands behind it by three. Both
  // ends go in at 4, the nested start pushes them to 7 and 10, and the outer start at 1 moves them
  // on to 10 and 13.
  put(s, 1, 4, doc::obj::FieldEnd{});
  put(s, 1, 4, doc::obj::FieldEnd{});
  put(s, 1, 4, doc::obj::FieldStart{"= 1", false});
  put(s, 1, 1, doc::obj::FieldStart{"IF 1 = 1", false});
  return s;
}

// The comma is left out while the output is empty, so a list without fields gives "", which the
// Selected cases use for no match.
std::string instrs(const std::vector<flds::FieldAt>& list) {
  std::string out;
  for (const flds::FieldAt& f : list) out += (out.empty() ? "" : ",") + f.instr;
  return out;
}

TEST(FieldCommands, StoryFieldsInOrder) {
  Session s = with_fields();
  const auto all = flds::story_fields(s.doc, doc::StoryRef::body());
  EXPECT_EQ(instrs(all), "PAGE,IF 1 = 1,= 1");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].json().to_compact(),
            R"({"code":false,"instr":"PAGE","locked":false,"pos":{"off":2,"path":[0],"story":"body"},"range":false})");
  // The end is the offset of the end anchor itself, not the one past it: the outer field's anchor
  // covers 13 to 16. The first end met, at 10, closes the inner field, so ends pair with the
  // latest open start.
  EXPECT_EQ(all[1].end, std::optional<doc::Pos>(doc::Pos::body(1, 13)));
  EXPECT_EQ(all[2].end, std::optional<doc::Pos>(doc::Pos::body(1, 10)));
}

TEST(FieldCommands, Selected) {
  struct Case {
    uint32_t a_block;
    uint64_t a_off;
    uint32_t f_block;
    uint64_t f_off;
    std::string want;
  };
  // Each row is anchor block and offset, focus block and offset, then the expected fields. A caret
  // gives the innermost field around it, while a range gives the fields that start inside it, in
  // document order whichever way it was drawn. A range without a field start falls back to the
  // enclosing field, as the last row shows.
  const Case cases[] = {
      {0, 2, 0, 2, "PAGE"},           // at the anchor
      {0, 5, 0, 5, "PAGE"},           // right after it
      {0, 6, 0, 6, ""},               // one character further
      {1, 5, 1, 5, "IF 1 = 1"},       // in the outer result
      {1, 10, 1, 10, "= 1"},          // at the nested end anchor
      {1, 13, 1, 13, "IF 1 = 1"},     // at the outer end anchor
      {1, 16, 1, 16, ""},             // past it
      {1, 1, 1, 1, ""},               // at the start anchor itself
      {0, 0, 1, 17, "PAGE,IF 1 = 1,= 1"},
      {1, 17, 0, 0, "PAGE,IF 1 = 1,= 1"},
      {1, 5, 1, 6, "IF 1 = 1"},       // no field starts in the range
  };
  for (const Case& c : cases) {
    Session s = with_fields();
    cmd_test::select(s, c.a_block, c.a_off, c.f_block, c.f_off);
    EXPECT_EQ(instrs(flds::selected(s)), c.want) << c.a_block << ":" << c.a_off << "-" << c.f_off;
  }
}

TEST(FieldCommands, NextAndPreviousWrap) {
  Session s = with_fields();
  // The caret stands right before PAGE, so the first step selects that field and does not skip it.
  s.sel = Selection::caret(doc::Pos::body(0, 2));
  EXPECT_EQ(outcome(s, "fields.next"),
            R"({"anchor":{"off":2,"path":[0],"story":"body"},"focus":{"off":5,"path":[0],"story":"body"}})");
  // The selection covers the whole field with both anchors: the end anchor at 13 plus its three
  // offsets gives 16.
  EXPECT_EQ(outcome(s, "fields.next"),
            R"({"anchor":{"off":1,"path":[1],"story":"body"},"focus":{"off":16,"path":[1],"story":"body"}})");
  // The nested field comes after the one around it, because the steps follow the start positions.
  // The step after that wraps to the first field.
  ok(s, "fields.next");
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(1, 7));
  ok(s, "fields.next");
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 2));
  ok(s, "fields.previous");
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(1, 7));
  // No field starts before this caret, so going back wraps to the last one.
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "fields.previous");
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(1, 7));

  Session none = session_of({{"plain", ""}});
  EXPECT_EQ(outcome(none, "fields.next"), "the document has no fields");
}

TEST(FieldCommands, ToggleLockAndShowResults) {
  Session s = with_fields();
  s.sel = Selection::caret(doc::Pos::body(1, 5));
  // The caret is inside the IF field, yet the command refuses: the code flag belongs to the simple
  // Field object, and a FieldStart is built here with an instruction and a lock only. Locking the
  // same selection works.
  EXPECT_EQ(outcome(s, "fields.toggleCode"), "there is no field in the selection");
  EXPECT_EQ(outcome(s, "fields.lock"), R"({"fields":1,"locked":true})");
  EXPECT_TRUE(body_para(s, 1).objects[0].as<doc::obj::FieldStart>()->locked);
  // Offset 5 is right behind the PAGE anchor, which still counts as selecting it.
  s.sel = Selection::caret(doc::Pos::body(0, 5));
  EXPECT_EQ(outcome(s, "fields.toggleCode"), R"({"fields":1})");
  EXPECT_TRUE(body_para(s, 0).objects[0].as<doc::obj::Field>()->code);
  EXPECT_EQ(outcome(s, "fields.selected"),
            R"([{"code":true,"instr":"PAGE","locked":false,"pos":{"off":2,"path":[0],"story":"body"},"range":false}])");
  // F9 updates and then shows the result again.
  ok(s, "references.updateFields");
  EXPECT_FALSE(body_para(s, 0).objects[0].as<doc::obj::Field>()->code);
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  EXPECT_EQ(outcome(s, "fields.unlock"), "there is no field in the selection");
}

TEST(FieldCommands, SetCode) {
  struct Case {
    std::string params;
    std::string want;
  };
  // The longest field code accepted. One character more is refused, but the row with a blank on
  // each side passes, so the length is measured after trimming.
  const std::string longest(4096, 'A');
  // A blank code and one holding U+FFFC, the object replacement character, are refused as bad
  // codes, while a number fails earlier, as a missing string.
  const Case cases[] = {
      {R"({"code": "   "})", "bad parameters: bad field code"},
      {R"({"code": 5})", "bad parameters: `code` (string) is required"},
      {R"({"code": "a\ufffcb"})", "bad parameters: bad field code"},
      {R"({"code": ")" + longest + "B\"}", "bad parameters: bad field code"},
      {R"({"code": " )" + longest + " \"}", R"({"instr":")" + longest + "\"}"},
      {R"({"code": " TITLE "})", R"({"instr":"TITLE"})"},
  };
  for (const Case& c : cases) {
    Session s = with_fields();
    s.doc.core.title = "My Title";
    // The selection spans all three fields, so that the checks below can tell a change to the
    // first from a change to each.
    cmd_test::select(s, 0, 0, 1, 17);
    EXPECT_EQ(outcome(s, "fields.setCode", c.params), c.want) << c.params.substr(0, 30);
    if (c.want.starts_with("{\"instr\":\"TITLE")) {
      // Only the first field changes, and the update gives its result.
      EXPECT_EQ(fields_of(body_para(s, 0)), "TITLE=My Title");
      EXPECT_EQ(body_para(s, 1).objects[0].as<doc::obj::FieldStart>()->instr, "IF 1 = 1");
    }
  }
  Session none = session_of({{"plain", ""}});
  EXPECT_EQ(outcome(none, "fields.setCode", R"({"code": "PAGE"})"), "there is no field in the selection");
}

TEST(FieldCommands, Unlink) {
  Session s = with_fields();
  s.doc.core.title = "Doc";
  put(s, 0, 0, doc::obj::Field{"TITLE", "", false, false});
  // "[TITLE]ab[PAGE]cd": the PAGE field is not laid out and shows 1.
  cmd_test::select(s, 0, 0, 0, 10);
  // With the anchors at 0 and 5 the text is 10 long, so the selection covers both fields. Their
  // stored results are empty, so "Doc" and "1" in the text below come from working the results out
  // on unlinking.
  EXPECT_EQ(outcome(s, "fields.unlink"), R"({"fields":2})");
  EXPECT_EQ(body_para(s, 0).text, "Docab1cd");
  EXPECT_TRUE(body_para(s, 0).objects.empty());

  // A complex field keeps its result with its formatting.
  Session c = session_of({{"xresy", ""}});
  doc::CharProps bold;
  bold.bold = true;
  // The bold goes on while the text is still bare, when "res" is 1 to 4. The end anchor is then
  // inserted before the start anchor, so that offset 4 is still right for it.
  MUST(MUST(c.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)))->format(1, 4, [&](doc::CharProps& p) { p = bold; }));
  put(c, 0, 4, doc::obj::FieldEnd{}, bold);
  put(c, 0, 1, doc::obj::FieldStart{"REF x", false}, bold);
  // The start anchor covers 1 to 4, so offset 5 lies inside the result, after its first letter.
  c.sel = Selection::caret(doc::Pos::body(0, 5));
  EXPECT_EQ(outcome(c, "fields.unlink"), R"({"fields":1})");
  const doc::Paragraph& p = body_para(c, 0);
  EXPECT_EQ(p.text, "xresy");
  EXPECT_TRUE(p.objects.empty());
  // With both anchors gone, offset 4 is again the boundary between the result and the "y".
  EXPECT_EQ(p.props_at(4).bold, std::optional<bool>(true));
}

TEST(FieldCommands, ViewFieldCodes) {
  Session s = with_fields();
  struct Case {
    std::string params;
    bool start;
    bool want;
  };
  // A boolean sets the view to that value whatever it was before. Without one the view flips, and
  // a value of 1 counts as none: starting from true it gives false.
  const Case cases[] = {{R"({"value": false})", true, false}, {R"({"value": false})", false, false},
                        {R"({"value": true})", false, true},   {R"({"value": 1})", true, false},
                        {"{}", false, true}};
  for (const Case& c : cases) {
    // The session is shared by the rows, so each sets its own starting state.
    s.view.field_codes = c.start;
    EXPECT_EQ(outcome(s, "view.fieldCodes", c.params), c.want ? R"({"value":true})" : R"({"value":false})")
        << c.params;
    EXPECT_EQ(s.view.field_codes, c.want);
  }
}

TEST(FieldCommands, Table) {
  const Registry registry = cmd::registry();
  std::string got;
  bool in_module = false;
  for (const CommandSpec& spec : registry.specs()) {
    // Collecting starts at the row with this id and this location and stops at the first row
    // outside the module. The comparison therefore also fixes the order of the rows and that they
    // stand together.
    if (spec.id == "view.fieldCodes" && spec.location == "View › Show") in_module = true;
    if (!in_module) continue;
    if (spec.id != "view.fieldCodes" && !spec.id.starts_with("fields.")) break;
    got += std::string(spec.id) + "|" + std::string(spec.label) + "|" + std::string(spec.location) + "|" +
           std::string(spec.shortcut) + "|" + std::string(spec.params) + "|" + (spec.mutates ? "yes" : "no") + "\n";
  }
  EXPECT_EQ(got,
            "view.fieldCodes|Field Codes|View › Show|Alt+F9|{\"value\"?: bool}|no\n"
            "fields.toggleCode|Toggle Field Codes|Insert › Text › Quick Parts|Shift+F9|{}|yes\n"
            "fields.setCode|Edit Field Code|Insert › Text › Quick Parts||{\"code\": string}|yes\n"
            "fields.unlink|Unlink Fields|Insert › Text › Quick Parts|Mod+Shift+F9|{}|yes\n"
            "fields.lock|Lock Fields|Insert › Text › Quick Parts|Mod+F11|{}|yes\n"
            "fields.unlock|Unlock Fields|Insert › Text › Quick Parts|Mod+Shift+F11|{}|yes\n"
            "fields.next|Next Field|Insert › Text › Quick Parts|F11|{}|no\n"
            "fields.previous|Previous Field|Insert › Text › Quick Parts|Shift+F11|{}|no\n"
            "fields.selected|Selected Fields|Insert › Text › Quick Parts||{}|no\n");
}

}  // namespace
}  // namespace brivel::engine
