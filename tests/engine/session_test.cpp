/*
 * Checks the state a session keeps around its document: starting values, typing properties, user
 * initials, save stamps, selection, equation editing, protection and the JSON form of the view.
 * Most tests build a session from a small document, set its public fields by hand, and then call
 * one method or run a command by its id. Setting a field does not repair the others, so the
 * selection and the equation being edited are brought into line only by clamp_selection or by the
 * next command. Text offsets are UTF-8 bytes, and an inline object's anchor character takes three
 * of them.
 */
#include "engine/session.h"

#include "engine/cmd/registry.h"
#include "json/reader.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace brivel::engine {
namespace {

using doc::Path;
using doc::Pos;
using doc::StoryRef;

TEST(SessionNew, StartsAsDescribed) {
  doc::Document d = test::document({"first", "second"});
  Session s(std::move(d));
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));
  // No registry was passed in, so the session falls back to the full command registry.
  EXPECT_EQ(s.registry->size(), cmd::registry().size());
  EXPECT_EQ(s.user_name, "Brivel User");
  EXPECT_EQ(s.citation_style, "APA");
  EXPECT_EQ(s.keymap, KeyMap{});
  EXPECT_TRUE(s.keymap.assigned.empty());
  EXPECT_TRUE(s.keymap.removed.empty());
  EXPECT_TRUE(s.ribbon.tabs.empty());
  EXPECT_FALSE(s.ribbon.qat.has_value());
  EXPECT_FALSE(s.password.has_value());
  // Both counters start at 1 while `dirty` is false, so a nonzero change count alone does not mean
  // there is something to save.
  EXPECT_EQ(s.changes, 1u);
  EXPECT_EQ(s.generation, 1u);
  EXPECT_FALSE(s.dirty);
  EXPECT_TRUE(s.autosave);
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_TRUE(s.prefs.typing_replaces_selection);
  EXPECT_TRUE(s.prefs.tracking.track_formatting);
  EXPECT_EQ(s.prefs.units, "inches");
  EXPECT_EQ(s.prefs.marks, FormattingMarks{});
}

TEST(SessionNew, CitationStyleFallsBackToApa) {
  // An unknown name and an empty one both end as "APA", and a known name with spaces and small
  // letters comes out in its standard spelling.
  for (const char* bib : {" apa ", "NoSuchStyle", ""}) {
    doc::Document d;
    d.settings.bib_style = bib;
    EXPECT_EQ(Session(std::move(d), test::registry()).citation_style, "APA") << bib;
  }
}

// A caret inside the text takes the properties of the run that ends at it or holds it, but a
// link's target only when the caret is strictly within the link. So offset 4 gives link and bold,
// while offset 6 gives bold alone.
TEST(SessionTypingProps, HyperlinkEdgesDoNotExtendTheLink) {
  // "abc" plain, "def" a link, "ghi" plain; a paragraph "xyz" that is all link.
  doc::Document d = test::document({"abcdefghi", "xyz"});
  auto* para = MUST(d.para_mut(StoryRef::body(), Path{0}));
  // The range 3 to 6 covers "def". Bold is added so that the formatting can be seen to outlast the
  // link's target at its far edge.
  MUST(para->format(3, 6, [](doc::CharProps& c) {
    c.link = "https://example.invalid";
    c.bold = true;
  }));
  auto* linked = MUST(d.para_mut(StoryRef::body(), Path{1}));
  MUST(linked->format(0, 3, [](doc::CharProps& c) { c.link = "#top"; }));
  Session s(std::move(d), test::registry());

  struct Case {
    Pos caret;
    bool link;
    bool bold;
  };
  const Case cases[] = {
      {Pos::body(0, 0), false, false},
      {Pos::body(0, 3), false, false},  // before the link: the plain run ends here
      {Pos::body(0, 4), true, true},    // inside the link
      {Pos::body(0, 6), false, true},   // after the link: its formatting, not its target
      {Pos::body(0, 9), false, false},
      {Pos::body(1, 0), false, false},  // a link's start at offset 0
      {Pos::body(1, 2), true, false},
      {Pos::body(1, 3), false, false},  // a link's end at the end of the text
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(c.caret);
    const doc::CharProps props = s.typing_props();
    EXPECT_EQ(props.link.has_value(), c.link) << c.caret.path.to_string() << "@" << c.caret.off;
    EXPECT_EQ(props.bold.value_or(false), c.bold) << c.caret.path.to_string() << "@" << c.caret.off;
  }

  s.sel = Selection::caret(Pos::body(7, 0));  // no paragraph there
  EXPECT_TRUE(s.typing_props().is_empty());
  doc::CharProps chosen;
  chosen.italic = true;
  // A choice stored in `typing` wins over any lookup at the caret: the selection still names a
  // missing paragraph, yet the chosen properties come back.
  s.typing = chosen;
  EXPECT_EQ(s.typing_props(), chosen);
}

// With no text there is no run to take properties from, so those of the paragraph mark are used.
TEST(SessionTypingProps, AnEmptyParagraphGivesItsMark) {
  doc::Document d = test::document({""});
  MUST(d.para_mut(StoryRef::body(), Path{0}))->mark.make_mut().size = 20.0f;
  Session s(std::move(d), test::registry());
  EXPECT_EQ(s.typing_props().size, 20.0f);
}

// Own initials win if something is left after trimming. Otherwise the first letter of each word in
// the user name is taken with its case kept: "alpha  beta gamma" gives "abg", and the double space
// adds no empty word. An em space counts as blank in both fields.
TEST(SessionUserInitials, TrimmedOwnInitialsElseFirstLetters) {
  Session s = test::session({""});
  struct Case {
    const char* initials;
    const char* user;
    const char* expected;
  };
  const Case cases[] = {
      {"   ", "alpha  beta gamma", "abg"},
      {" jd ", "alpha beta", "jd"},
      {"", "Brivel User", "BU"},
      {"", "\xC3\x89" "mile \xE2\x80\x83\xC5\xBB" "ak", "\xC3\x89\xC5\xBB"},  // É, an em space, Ż
      {"", "", ""},
      {"\xE2\x80\x83", "   ", ""},
  };
  for (const Case& c : cases) {
    s.initials = c.initials;
    s.user_name = c.user;
    EXPECT_EQ(s.user_initials(), c.expected) << c.user;
  }
}

TEST(SessionStampSave, StampsWithTheSessionClock) {
  Session s = test::session({""});
  s.user_name = "Ada";
  // The first stamp fills both dates. Later stamps move only the modified date and leave the
  // created one alone.
  s.stamp_save();
  EXPECT_EQ(s.doc.core.modified, "2024-03-05T09:07:02Z");
  EXPECT_EQ(s.doc.core.created, "2024-03-05T09:07:02Z");
  EXPECT_EQ(s.doc.core.last_modified_by, "Ada");
  // The number is the first stamp's time in Unix seconds, and 86400 adds one day, so only the day
  // goes from 05 to 06.
  s.clock = [] { return int64_t{1709629622 + 86400}; };
  s.stamp_save();
  EXPECT_EQ(s.doc.core.created, "2024-03-05T09:07:02Z");
  EXPECT_EQ(s.doc.core.modified, "2024-03-06T09:07:02Z");
  EXPECT_EQ(s.doc.core.revision, 2u);
  // At the largest 32-bit value the revision stays put instead of wrapping round to 0.
  s.doc.core.revision = std::numeric_limits<uint32_t>::max();
  s.stamp_save();
  EXPECT_EQ(s.doc.core.revision, std::numeric_limits<uint32_t>::max());
}

TEST(SessionSelection, OrderedAndSelectedText) {
  // The story is compared before the path, so a position in block 3 of the body precedes one in
  // block 0 of another part.
  const Selection across{Pos{StoryRef::part(2), Path{0}, 1}, Pos::body(3, 4)};
  EXPECT_EQ(across.ordered().first, Pos::body(3, 4));
  // The paths differ at their first step, 0 against 1, so neither the longer path nor the offset
  // of 5 has a say.
  const Selection prefix{Pos::body(1, 0), Pos{StoryRef::body(), Path{0, 0, 0, 0}, 5}};
  EXPECT_EQ(prefix.ordered().first, prefix.focus);  // a path's prefix comes first
  const Selection equal{Pos::body(1, 2), Pos::body(1, 2)};
  EXPECT_EQ(equal.ordered(), std::make_pair(equal.anchor, equal.focus));

  Session s = test::session({"hello world", "second line"});
  // The selection runs backwards, yet the text comes in document order: from offset 6 of the first
  // paragraph to offset 6 of the second, with a newline for the paragraph break.
  s.sel = Selection{Pos::body(1, 6), Pos::body(0, 6)};
  EXPECT_EQ(s.selected_text(), "world\nsecond");
  s.sel = Selection::caret(Pos::body(0, 3));
  EXPECT_EQ(s.selected_text(), "");
}

TEST(SessionClampSelection, EndsEditingOfAVanishedEquation) {
  doc::Document d = test::document({"a", "b"});
  doc::InlineObject equation(doc::obj::Equation{"x^2", false, {}});
  MUST(d.insert_object(Pos::body(0, 1), equation, {}));
  Session s(std::move(d), test::registry());
  // The first paragraph holds "a" and the equation's anchor, 1 + 3 = 4 bytes, so offset 99 comes
  // back as 4. Block 5 does not exist, and that end lands in the last paragraph.
  s.sel = Selection{Pos::body(0, 99), Pos::body(5, 0)};
  s.clamp_selection();
  EXPECT_EQ(s.sel.anchor, Pos::body(0, 4));
  EXPECT_EQ(s.sel.focus, Pos::body(1, 0));

  s.math_edit = MathEdit{Pos::body(0, 1), {0, 1}, 1};
  s.sel = Selection::caret(Pos::body(0, 1));
  s.clamp_selection();
  ASSERT_TRUE(s.math_edit.has_value());  // the equation is still there

  s.sel = Selection::caret(Pos::body(0, 0));
  // Selection and edit position move together, so that the missing object is what ends the edit
  // and not a caret that has left the equation.
  s.math_edit->pos = Pos::body(0, 0);  // no object at this offset
  s.clamp_selection();
  EXPECT_FALSE(s.math_edit.has_value());

  s.sel = Selection::caret(Pos::body(0, 1));
  s.math_edit = MathEdit{Pos::body(0, 1), {}, 0};
  // Removes "a" and the anchor, bytes 0 to 4, so the equation itself is gone.
  MUST(s.doc.delete_range(Pos::body(0, 0), Pos::body(0, 4)));
  s.clamp_selection();
  EXPECT_FALSE(s.math_edit.has_value());
}

// The selection stays the caret on the equation's anchor while it is
// edited; put anywhere else (by a caller or a command), it has left the
// equation, whose anchor may since have moved.
TEST(SessionClampSelection, EndsEditingWhenTheSelectionLeavesTheEquation) {
  doc::Document d = test::document({"a", "b"});
  MUST(d.insert_object(Pos::body(0, 1), doc::InlineObject(doc::obj::Equation{"x", false, {}}), {}));
  MUST(d.insert_object(Pos::body(1, 1), doc::InlineObject(doc::obj::Equation{"y", false, {}}), {}));
  Session s(std::move(d));
  s.math_edit = MathEdit{Pos::body(0, 1), {}, 0};
  // The anchor end still sits on the equation, but a range is not a caret, and that is enough to
  // end the edit.
  s.sel = Selection{Pos::body(0, 1), Pos::body(1, 0)};
  s.clamp_selection();
  EXPECT_FALSE(s.math_edit.has_value());

  // Put elsewhere between commands: the next command acts where it was put.
  s.sel = Selection::caret(Pos::body(0, 1));
  MUST(s.run("equation.edit", json::Value::object()));
  ASSERT_TRUE(s.math_edit.has_value());
  s.sel = Selection::caret(Pos::body(1, 0));
  MUST(s.run("text.insert", test::text_params("X")));
  EXPECT_FALSE(s.math_edit.has_value());
  // The typed letter lands before "b", where the caret was put, and the first equation is
  // untouched. In this text a bar parts the paragraphs and each object shows as its three-byte
  // anchor character.
  EXPECT_EQ(test::body_text(s), "a\xEF\xBF\xBC|Xb\xEF\xBF\xBC");
  EXPECT_FALSE(s.run("equation.type", test::text_params("z")));

  // Moved by a command: the equation's paragraph moved down, so that its
  // old place now names the other equation, which must not be edited.
  s.sel = Selection::caret(Pos::body(0, 1));
  MUST(s.run("equation.edit", json::Value::object()));
  MUST(s.run("para.moveDown", json::Value::object()));
  EXPECT_EQ(test::body_text(s), "Xb\xEF\xBF\xBC|a\xEF\xBF\xBC");
  // Two outcomes are accepted: the edit has ended, or it has followed its equation to the second
  // paragraph. Staying at the old position is not.
  if (s.math_edit) {
    EXPECT_EQ(s.math_edit->pos, Pos::body(1, 1));
  }
  (void)s.run("equation.type", test::text_params("z"));
  // Block 0 is now the paragraph that was second, so an unchanged "y" shows that "z" was not typed
  // into the wrong equation.
  const auto* other = s.doc.body[0]->para()->objects[0].as<doc::obj::Equation>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->linear, "y");
}

TEST(SessionClampSelection, RepairsTheEquationCaret) {
  doc::Document d = test::document({"a"});
  doc::obj::Equation eq{"a/b", false, {}};
  // The equation is a run "x" followed by a fraction with "ab" above and nothing below. A caret
  // path is a node index followed by a slot of that node, so {1, 0} is the fraction's numerator.
  eq.math.nodes.push_back(doc::MRun::make("x"));
  eq.math.nodes.push_back(doc::mnode::Frac{doc::FracKind::Bar, {doc::MRun::make("ab")}, {}});
  MUST(d.insert_object(Pos::body(0, 1), doc::InlineObject(eq), {}));
  Session s(std::move(d), test::registry());
  s.sel = Selection::caret(Pos::body(0, 1));
  s.math_edit = MathEdit{Pos::body(0, 1), {1, 0}, 9};  // past the end of the numerator
  s.clamp_selection();
  ASSERT_TRUE(s.math_edit.has_value());
  EXPECT_EQ(s.math_edit->path, (std::vector<uint32_t>{1, 0}));
  // The path is valid and is kept; only the caret is cut back, from 9 to the two letters of "ab".
  EXPECT_EQ(s.math_edit->caret, 2u);
  s.math_edit->path = {0, 0};  // into a run: just before it
  s.clamp_selection();
  EXPECT_TRUE(s.math_edit->path.empty());
  EXPECT_EQ(s.math_edit->caret, 0u);
  s.math_edit->path = {7, 1};  // no such node: the end of the equation
  s.clamp_selection();
  EXPECT_TRUE(s.math_edit->path.empty());
  // At the top level "x" counts one and the whole fraction one, so the end of the equation is 2.
  EXPECT_EQ(s.math_edit->caret, 2u);
}

TEST(SessionSetDocument, StartsANewDocumentKeepingTheUsersState) {
  Session s = test::session({"old"});
  MUST(s.run("text.insert", test::text_params("x")));
  // Undoing the insert leaves a step to redo and the session still dirty, so the checks below can
  // see both being reset.
  MUST(s.run("edit.undo", json::Value::object()));
  s.password = io::Password("secret");
  s.keymap.assigned["Mod+Q"] = "file.save";
  s.view.zoom = 2.0f;
  s.view.outline.collapsed = {{0, 1}};
  s.selected_objects = {Pos::body(0, 0)};
  s.back_history = {Pos::body(0, 1)};
  s.back_cursor = 3;
  s.typing = doc::CharProps{};
  s.column_mode = true;
  // Read after the commands above, since those raise the change counter too.
  const uint64_t changes = s.changes;
  const uint64_t generation = s.generation;
  ASSERT_TRUE(s.dirty);
  ASSERT_FALSE(s.redo_stack.empty());

  doc::Document next;
  next.body.clear();  // given empty, it gets its paragraph
  s.set_document(std::move(next));
  EXPECT_EQ(s.doc.body.size(), 1u);
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_TRUE(s.redo_stack.empty());
  EXPECT_FALSE(s.dirty);
  EXPECT_FALSE(s.typing_run);
  EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, 0)));
  // The counters go on from their old values and do not restart at 1. The kept layout depends on
  // the change count, so a restart could make a new document look like one already laid out.
  EXPECT_EQ(s.changes, changes + 1);
  EXPECT_EQ(s.generation, generation + 1);
  EXPECT_FALSE(s.password.has_value());
  EXPECT_FALSE(s.typing.has_value());
  EXPECT_FALSE(s.column_mode);
  EXPECT_TRUE(s.selected_objects.empty());
  EXPECT_TRUE(s.back_history.empty());
  EXPECT_EQ(s.back_cursor, 0u);
  // Collapsed headings belong to the old document and go, while the zoom beside them in the same
  // view state is the user's and stays.
  EXPECT_TRUE(s.view.outline.collapsed.empty());
  EXPECT_EQ(s.view.zoom, 2.0f);
  EXPECT_EQ(s.keymap.assigned.at("Mod+Q"), "file.save");
  EXPECT_EQ(s.citation_style, "APA");
}

// The argument picks the step: false looks at the next undo, true at the next redo. The answer
// compares the protection settings stored in that step with those of the present document.
TEST(SessionProtection, AStepThatWouldLiftProtection) {
  Session s = test::session({"text"});
  EXPECT_FALSE(s.step_lifts_protection(false));  // nothing to undo
  MUST(s.run("text.insert", test::text_params("a")));
  EXPECT_FALSE(s.step_lifts_protection(false));  // not protected

  // Set by hand on the live document only, so the stored undo step still holds an unprotected one.
  s.doc.settings.protection = "readOnly";
  EXPECT_TRUE(s.step_lifts_protection(false));  // the step has no protection
  EXPECT_FALSE(s.step_lifts_protection(true));  // nothing to redo

  // With the same protection in the step, undoing takes nothing away. Formatting protection and
  // the password hash are then each set on the live side alone, and either one is enough to make
  // the answer true.
  s.undo_stack.back().make_mut().doc.settings.protection = "readOnly";
  EXPECT_FALSE(s.step_lifts_protection(false));
  s.doc.settings.protect_formatting = true;
  EXPECT_TRUE(s.step_lifts_protection(false));
  s.doc.settings.protect_formatting = false;
  s.doc.settings.protect_hash = {{"w:hashValue", "abc"}};
  EXPECT_TRUE(s.step_lifts_protection(false));
  s.undo_stack.back().make_mut().doc.settings.protect_hash = {{"w:hashValue", "abc"}};
  EXPECT_FALSE(s.step_lifts_protection(false));
  // Another kind of protection counts as lifting the present one, even though the step is not
  // unprotected.
  s.undo_stack.back().make_mut().doc.settings.protection = "forms";
  EXPECT_TRUE(s.step_lifts_protection(false));
}

TEST(ViewStateJson, DefaultsWithEveryKeyInOrder) {
  // Keys come out in alphabetical order at each level. The whole text is compared, so a new field
  // or a changed default has to be entered here as well.
  const json::Value v = ViewState{}.to_value();
  EXPECT_EQ(v.to_compact(),
            R"({"accessibilityPane":false,"altTextPane":false,"clipboardPane":false,"commentsPane":false,)"
            R"("darkMode":false,"designMode":false,)"
            R"("draw":{"highlighter":{"color":[255,255,0],"width":12.0},"inkToShape":false,"mode":"select",)"
            R"("pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[89,89,89],"width":1.0},"pens":[]},)"
            R"("fieldCodes":false,"fit":"","focusMode":false,"gridlines":false,"hideInk":false,)"
            R"("hideWhiteSpace":false,"marks":false,"mode":"print","multiPage":false,"navPane":false,)"
            R"("outline":{"collapsed":[],"firstLineOnly":false,"hideFormatting":false,"showLevel":0},)"
            R"("proofing":true,"readMode":false,"ruler":true,"showMarkup":true,"smartArtPane":false,)"
            R"("styleInspector":false,"stylesPane":false,"tableGridlines":true,"trackChangesPane":false,)"
            R"("webWidth":800.0,"zoom":1.0})");
}

TEST(ViewStateJson, ChangedValuesWrittenAndReadBack) {
  ViewState view;
  // 1.25 has an exact float form, so it equals the double it is compared with below.
  view.zoom = 1.25f;
  view.mode = ViewMode::Outline;
  view.fit = "pageWidth";
  view.style_inspector = true;
  view.draw.mode = {cmd::draw::DrawMode::Kind::Pen, doc::InkTool::Highlighter};
  view.draw.pens = {{doc::InkTool::Pencil, doc::Rgb{0x12, 0xAB, 0x0F}, 2.5f}};
  view.draw.ink_to_shape = true;
  // The largest unsigned 64-bit value must be written as an integer: a double would round it to
  // 2^64, and a signed 64-bit number cannot hold it.
  view.outline.collapsed = {{3, 18446744073709551615u}, {7, 42}};
  view.outline.show_level = 2;
  const json::Value v = view.to_value();
  EXPECT_EQ(*v.get("mode"), json::Value("outline"));
  EXPECT_EQ(*v.get("zoom"), json::Value(1.25));
  EXPECT_EQ(v.get("draw")->get("mode")->to_compact(), R"({"pen":"highlighter"})");
  // A saved pen's colour is six capital hex digits, and 0x0F keeps its leading zero. The fixed
  // tools write theirs as arrays of three numbers instead.
  EXPECT_EQ(v.get("draw")->get("pens")->to_compact(), R"([{"color":"12AB0F","kind":"pencil","width":2.5}])");
  EXPECT_EQ(v.get("outline")->to_compact(),
            R"({"collapsed":[[3,18446744073709551615],[7,42]],"firstLineOnly":false,"hideFormatting":false,)"
            R"("showLevel":2})");
  // The printed text reads back as the same value.
  EXPECT_EQ(MUST(json::parse(v.to_pretty())), v);
  EXPECT_EQ(MUST(json::parse(v.to_compact())), v);
  // Counts top-level keys only. It is the same number as for a default view, so changed values
  // neither add keys nor drop them.
  EXPECT_EQ(v.as_object()->size(), 29u);
}

}  // namespace
}  // namespace brivel::engine
