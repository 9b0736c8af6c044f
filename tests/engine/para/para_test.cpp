// The paragraph commands through Session::run with the whole command
// table: targets and the current paragraph, alignment by direction,
// toggles, indents and spacing, tab stops, borders, shading and the East
// Asian flags.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/para/para.h"
#include "json/codec.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Align;
using doc::Pos;
using namespace cmd_test;

// The block must be a paragraph; the result of para() is used without a check.
const doc::ParaProps& props(const Session& s, uint32_t block) { return s.doc.body[block]->para()->props; }
// Calls make_mut on the block and again on its properties before handing out something that can be
// written. The edit goes straight into the document and not through a command, so tests use it to
// set a starting state.
doc::ParaProps& props_mut(Session& s, uint32_t block) { return s.doc.body[block].make_mut().para()->props.make_mut(); }

// The ASSERT ends only this helper. After a failed command the calling test goes on to its next
// line.
void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Gives one word for each block, with "-" where the paragraph stores no alignment of its own:
// "left,-,-" means that only the first one does. All blocks must be paragraphs.
std::string aligns(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    const auto& a = s.doc.body[k]->para()->props->align;
    // The enum value is the index, so the names must stand in the order of the enum.
    out += a ? std::string(doc::ALIGN_NAMES[static_cast<size_t>(*a)]) : "-";
    out += k + 1 < s.doc.body.size() ? "," : "";
  }
  return out;
}

TEST(ParaTable, RowsInTheModuleOrder) {
  const char* ids[] = {"para.alignLeft",  "para.alignCenter",    "para.alignRight",     "para.justify",
                       "para.distribute", "para.align",          "para.rtl",            "para.ltr",
                       "para.indent",     "para.outdent",        "para.hangingIndent",  "para.removeHanging",
                       "para.indents",    "para.lineSpacing",    "para.single",         "para.double",
                       "para.oneAndHalf", "para.spacing",        "para.addSpaceBefore", "para.removeSpaceAfter",
                       "para.reset",      "para.style",          "para.normal",         "para.heading1",
                       "para.heading2",   "para.heading3",       "para.bullets",        "para.numbering",      "para.multilevel",
                       "para.listLevel",  "para.restartNumbering", "para.moveUp",      "para.moveDown",
                       "para.promote",    "para.demote",         "para.shading",        "para.borders",
                       "para.sort",       "para.keepNext",
                       "para.keepLines",  "para.pageBreakBefore", "para.widowControl",  "para.asianTypography",
                       "para.tabs",       "para.outlineLevel",   "para.set",            "para.dialog",
                       "styles.create",   "styles.modify",       "styles.updateToMatch", "styles.delete",
                       "styles.manage",   "styles.setVisibility", "styles.list",        "styles.pane",
                       "styles.apply",    "styles.addToGallery"};
  // Ids missing from this set must be marked as changing the document. A new command that only
  // reads belongs here as well as in the list above.
  const std::set<std::string_view> read_only = {"para.dialog", "styles.manage", "styles.list", "styles.pane",
                                                "styles.apply"};
  const auto specs = cmd::para::specs();
  // Stops the test when the counts differ, so the loop cannot run past the end of `ids`.
  ASSERT_EQ(specs.size(), std::size(ids));
  for (size_t k = 0; k < specs.size(); ++k) {
    EXPECT_EQ(specs[k].id, ids[k]);
    EXPECT_EQ(specs[k].mutates, !read_only.contains(specs[k].id)) << ids[k];
  }
}

TEST(ParaTargets, ASelectionEndingAtOffsetZeroLeavesThatParagraphOut) {
  // Forward from the middle of 0 to offset 0 of 1: only 0 changes; the
  // alignment decides by 0, the pagination flags by the caret's paragraph 1.
  Session s = real_session({"one", "two", "three"});
  props_mut(s, 0).align = Align::Center;
  props_mut(s, 1).keep_next = true;
  select(s, 0, 1, 1, 0);
  run_ok(s, "para.alignCenter");
  EXPECT_EQ(aligns(s), "left,-,-");
  // Paragraph 1 holds the caret and already keeps with the next, so the toggle means off. The
  // false is written to paragraph 0, the only target, although it had no value before.
  run_ok(s, "para.keepNext");
  EXPECT_EQ(props(s, 0).keep_next, std::optional<bool>(false));
  // Backward (caret at the start): the caret's paragraph decides.
  Session b = real_session({"one", "two"});
  props_mut(b, 0).align = Align::Center;
  // This selection covers characters in both paragraphs, so both are targets. The caret's
  // paragraph 0 is centred, which makes the button take the centring away, and paragraph 1 gets a
  // stored "left" as well.
  select(b, 1, 2, 0, 0);
  run_ok(b, "para.alignCenter");
  EXPECT_EQ(aligns(b), "left,left");
}

TEST(ParaTargets, ASelectionAcrossATableChangesEveryCell) {
  doc::Document d = test::document({"before", "after"});
  doc::Table table;
  for (int r = 0; r < 2; ++r) {
    doc::Row row;
    for (int c = 0; c < 2; ++c) {
      doc::Cell cell = doc::Cell::empty();
      row.cells.push_back(std::move(cell));
    }
    table.rows.push_back(std::move(row));
  }
  table.grid = {100, 100};
  // Goes between the two paragraphs, so the table is body block 1 and "after" moves to block 2.
  d.body.insert(d.body.begin() + 1, doc::make_block(doc::Block(std::move(table))));
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  // The end lies at offset 2 of "after". At offset 0 that paragraph would be left out.
  select(s, 0, 0, 2, 2);
  run_ok(s, "para.justify");
  const doc::Table* t = s.doc.body[1]->table();
  for (const doc::Row& row : t->rows) {
    for (const doc::Cell& cell : row.cells) EXPECT_EQ(cell.blocks[0]->para()->props->align, Align::Justify);
  }
  EXPECT_EQ(props(s, 2).align, Align::Justify);
}

TEST(ParaAlign, ButtonsAndTheAlignCommandByDirection) {
  struct Case {
    const char* command;
    const char* params;
    std::optional<bool> bidi;      // the current paragraph's own direction
    std::optional<Align> before;   // its stored alignment
    std::optional<Align> stored;   // after the command
  };
  // The buttons name the side the reader sees, while the stored value follows the direction of the
  // text: in a right-to-left paragraph alignLeft stores Right. Pressing a button whose alignment
  // is already in force stores Left, the start side. para.align swaps "left" in the same way but
  // takes "start" and "end" as stored values. It does not toggle, so "center" on a centred
  // paragraph stays.
  const Case cases[] = {
      {"para.alignLeft", "{}", std::nullopt, Align::Left, Align::Left},
      {"para.alignLeft", "{}", true, Align::Right, Align::Left},
      {"para.alignLeft", "{}", true, std::nullopt, Align::Right},
      {"para.alignRight", "{}", std::nullopt, std::nullopt, Align::Right},
      {"para.alignRight", "{}", std::nullopt, Align::Right, Align::Left},
      {"para.alignRight", "{}", true, std::nullopt, Align::Left},
      {"para.alignCenter", "{}", std::nullopt, Align::Center, Align::Left},
      {"para.justify", "{}", std::nullopt, Align::Justify, Align::Left},
      {"para.distribute", "{}", true, std::nullopt, Align::Distribute},
      {"para.align", R"({"value":"both"})", std::nullopt, std::nullopt, Align::Justify},
      {"para.align", R"({"value":"start"})", true, std::nullopt, Align::Left},
      {"para.align", R"({"value":"end"})", true, std::nullopt, Align::Right},
      {"para.align", R"({"value":"left"})", true, std::nullopt, Align::Right},
      {"para.align", R"({"value":"center"})", true, Align::Center, Align::Center},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    props_mut(s, 0).bidi = c.bidi;
    props_mut(s, 0).align = c.before;
    run_ok(s, c.command, c.params);
    EXPECT_EQ(props(s, 0).align, c.stored) << c.command << " " << c.params;
  }
  Session s = real_session({"text"});
  // Names match by case, and an unknown one is refused, not ignored.
  EXPECT_EQ(outcome(s, "para.align", R"({"value":"Left"})"), "bad parameters: unknown alignment `Left`");
  EXPECT_EQ(outcome(s, "para.align"), "bad parameters: `value` (string) is required");

  // A target with its own right-to-left direction, while the current
  // paragraph (the caret's, here the first) is left to right, stores right
  // for "left as seen".
  Session mixed = real_session({"ltr", "rtl"});
  props_mut(mixed, 1).bidi = true;
  select(mixed, 1, 2, 0, 0);
  // Centred, so the current paragraph is not already at the left and the button sets the alignment
  // instead of toggling it off.
  props_mut(mixed, 0).align = Align::Center;
  run_ok(mixed, "para.alignLeft");
  EXPECT_EQ(aligns(mixed), "left,right");
}

TEST(ParaFlags, DirectionPaginationOutlineLevel) {
  struct Case {
    const char* command;
    const char* params;
    std::string field;  // the JSON key checked
    const char* value;  // its JSON after the command, "" for unset
  };
  // para.ltr writes the opposite of its value to the same field as para.rtl. A value that is not a
  // boolean counts as absent, so "yes" acts like a plain ltr and stores false. Outline levels are
  // cut to a whole number and capped at 9: 2.7 gives 2 and 12 gives 9. A negative or missing level
  // clears the field.
  const Case cases[] = {
      {"para.rtl", R"({"value":false})", "bidi", "false"},
      {"para.rtl", "{}", "bidi", "true"},
      {"para.ltr", R"({"value":false})", "bidi", "true"},
      {"para.ltr", R"({"value":"yes"})", "bidi", "false"},
      {"para.keepLines", "{}", "keepLines", "true"},
      {"para.pageBreakBefore", R"({"value":false})", "pageBreakBefore", "false"},
      {"para.widowControl", "{}", "widowControl", "true"},
      {"para.outlineLevel", R"({"level":12})", "outlineLevel", "9"},
      {"para.outlineLevel", R"({"level":2.7})", "outlineLevel", "2"},
      {"para.outlineLevel", R"({"level":-1})", "outlineLevel", ""},
      {"para.outlineLevel", "{}", "outlineLevel", ""},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    // Starts with a level, so the rows that clear it have something to remove.
    props_mut(s, 0).outline_level = 4;
    run_ok(s, c.command, c.params);
    const json::Value v = json::to_value(props(s, 0));
    // Unset fields are left out of the JSON, so a missing key is read as "".
    const json::Value* got = v.get(c.field);
    EXPECT_EQ(got ? got->to_compact() : "", c.value) << c.command << " " << c.params;
  }
  // A style's keep-with-next counts as unset: on, then off.
  Session s = real_session({"Heading"});
  props_mut(s, 0).style = std::string("Heading1");
  run_ok(s, "para.keepNext");
  EXPECT_EQ(props(s, 0).keep_next, std::optional<bool>(true));
  run_ok(s, "para.keepNext");
  EXPECT_EQ(props(s, 0).keep_next, std::optional<bool>(false));
}

TEST(ParaSet, OverlayResetAndDialog) {
  Session s = real_session({"text"});
  // Unknown keys are passed over without an error. The style name is stored as given, though the
  // document has no such style.
  run_ok(s, "para.set", R"({"props":{"align":"center","noSuchKey":1,"style":"NoSuchStyle"}})");
  EXPECT_EQ(props(s, 0).align, Align::Center);
  EXPECT_EQ(props(s, 0).style, std::optional<std::string>("NoSuchStyle"));
  const std::string before = json::to_compact(s.doc);
  // A null for a flag that is not set leaves the document as it was.
  run_ok(s, "para.set", R"({"props":{"keepNext":null}})");
  EXPECT_EQ(json::to_compact(s.doc), before);
  // rfind from position 0 tests for a prefix. Only the kind of error is pinned, not the rest of
  // its message.
  EXPECT_EQ(outcome(s, "para.set").rfind("bad parameters: ", 0), 0u);
  EXPECT_EQ(outcome(s, "para.set", R"({"props":{"align":3}})").rfind("bad parameters: ", 0), 0u);

  doc::ParaProps& p = props_mut(s, 0);
  // Mixes properties that a reset keeps with ones it drops. Style, numbering and drop cap must
  // survive; tabs, borders, the indent and the centring set earlier must go.
  p.numbering = doc::NumRef{3, 1};
  p.drop_cap = 2;
  p.tabs = std::vector<doc::TabStop>{{72, doc::TabAlign::Left, doc::TabLeader::None}};
  p.borders = doc::Borders{};
  p.indent_left = 20;
  run_ok(s, "para.reset");
  doc::ParaProps kept;
  kept.style = std::string("NoSuchStyle");
  kept.numbering = doc::NumRef{3, 1};
  kept.drop_cap = 2;
  // Compares the whole set of properties, so anything else left behind by the reset fails too.
  EXPECT_EQ(props(s, 0), kept);

  // Opening the dialog only queues a request for the user interface, one for each call. It must
  // add no undo step.
  const size_t steps = s.undo_stack.size();
  run_ok(s, "para.dialog");
  run_ok(s, "para.dialog");
  EXPECT_EQ(s.undo_stack.size(), steps);
  EXPECT_EQ(s.ui_requests.size(), 2u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"paragraph"})");
}

TEST(ParaIndents, StepsHangingIndentsSpacing) {
  struct Step {
    const char* command;
    std::optional<float> left;
    float after;
  };
  // An indent goes to the next multiple of the default tab, here 36, and not a fixed distance: 50
  // goes to 72, not 86, and back to 36, not 14. Outdenting stops at 0.
  const Step steps[] = {
      {"para.indent", 0, 36},   {"para.indent", 36, 72},  {"para.indent", 50, 72}, {"para.outdent", 72, 36},
      {"para.outdent", 50, 36}, {"para.outdent", 10, 0},  {"para.outdent", 0, 0},
  };
  for (const Step& st : steps) {
    Session s = real_session({"text"});
    props_mut(s, 0).indent_left = st.left;
    run_ok(s, st.command);
    EXPECT_EQ(props(s, 0).indent_left, std::optional<float>(st.after)) << st.command << " " << *st.left;
    // The indent counted in characters is written as 0 along with it, not left unset.
    EXPECT_EQ(props(s, 0).indent_left_chars, std::optional<float>(0.0f));
  }
  // A default tab of 0.5 pt steps by 1 pt.
  Session small = real_session({"text"});
  small.doc.settings.default_tab = 0.5f;
  run_ok(small, "para.indent");
  EXPECT_EQ(props(small, 0).indent_left, std::optional<float>(1.0f));

  // List items move a level within 0..8 (indents kept); num 0 is plain.
  Session lists = real_session({"a", "b", "c", "d"});
  // Already at the deepest level, so indenting must change neither the level nor the indent of 5.
  props_mut(lists, 0).numbering = doc::NumRef{1, 8};
  props_mut(lists, 0).indent_left = 5;
  props_mut(lists, 1).numbering = doc::NumRef{1, 0};
  // List number 0 means no list. The command must indent this paragraph as it does the plain one
  // after it, and not raise its level.
  props_mut(lists, 2).numbering = doc::NumRef{0, 3};
  select(lists, 0, 0, 3, 1);
  run_ok(lists, "para.indent");
  EXPECT_EQ(props(lists, 0).numbering->level, 8);
  EXPECT_EQ(props(lists, 0).indent_left, std::optional<float>(5.0f));
  EXPECT_EQ(props(lists, 1).numbering->level, 1);
  EXPECT_EQ(props(lists, 2).indent_left, std::optional<float>(36.0f));
  EXPECT_EQ(props(lists, 3).indent_left, std::optional<float>(36.0f));
  select(lists, 1, 0, 1, 0);
  // The earlier command left this item on level 1. The first outdent takes it to 0 and the second
  // must stay there.
  run_ok(lists, "para.outdent");
  run_ok(lists, "para.outdent");
  EXPECT_EQ(props(lists, 1).numbering->level, 0);

  Session h = real_session({"text"});
  // Each call moves the left indent by one step, 36 and then 72, while the first line stays 36
  // back from it and does not add up.
  run_ok(h, "para.hangingIndent");
  run_ok(h, "para.hangingIndent");
  EXPECT_EQ(props(h, 0).indent_left, std::optional<float>(72.0f));
  EXPECT_EQ(props(h, 0).indent_first, std::optional<float>(-36.0f));
  // Less than one step of 36 is left, so removing the hanging indent must end at 0 and not at -16.
  props_mut(h, 0).indent_left = 20;
  run_ok(h, "para.removeHanging");
  EXPECT_EQ(props(h, 0).indent_left, std::optional<float>(0.0f));
  EXPECT_EQ(props(h, 0).indent_first, std::optional<float>(0.0f));

  Session i = real_session({"text"});
  props_mut(i, 0).indent_left = 7;
  // Only the sides given are written: the left indent of 7 stays. Unlike the left indent of the
  // buttons, a first line may be negative.
  run_ok(i, "para.indents", R"({"firstLine":-20})");
  EXPECT_EQ(props(i, 0).indent_first, std::optional<float>(-20.0f));
  EXPECT_EQ(props(i, 0).indent_left, std::optional<float>(7.0f));
  // 5000 is capped at 1584 points, which is 22 inches. The right side is not a number, so it
  // counts as absent and stays unset, with no error.
  run_ok(i, "para.indents", R"({"left":5000,"right":"x"})");
  EXPECT_EQ(props(i, 0).indent_left, std::optional<float>(1584.0f));
  EXPECT_FALSE(props(i, 0).indent_right);

  using Rule = doc::LineSpacing::Rule;
  struct Spacing {
    const char* params;
    doc::LineSpacing stored;
  };
  // atLeast wins over value, but one that is not a number is passed over and value is used.
  // Results are held within limits: an exact height is at least 0.7 points, and a multiple lies
  // between 0.06 and 132 lines.
  const Spacing spacings[] = {
      {R"({"atLeast":10,"value":2})", {Rule::AtLeast, 10}},
      {R"({"exactly":0.1})", {Rule::Exactly, 0.7f}},
      {R"({"value":200})", {Rule::Multiple, 132}},
      {R"({"atLeast":"x","value":0.01})", {Rule::Multiple, 0.06f}},
  };
  for (const Spacing& sp : spacings) {
    Session s = real_session({"text"});
    run_ok(s, "para.lineSpacing", sp.params);
    EXPECT_EQ(props(s, 0).line_spacing, std::optional<doc::LineSpacing>(sp.stored)) << sp.params;
  }
  EXPECT_EQ(outcome(i, "para.lineSpacing"), "bad parameters: `value` (number) is required");
  run_ok(i, "para.oneAndHalf");
  EXPECT_EQ(props(i, 0).line_spacing, (std::optional<doc::LineSpacing>(doc::LineSpacing{Rule::Multiple, 1.5f})));
  // Both distances are held within 0 to 1584 points, so -5 gives 0 and 3000 gives 1584.
  run_ok(i, "para.spacing", R"({"before":-5,"after":3000})");
  EXPECT_EQ(props(i, 0).space_before, std::optional<float>(0.0f));
  EXPECT_EQ(props(i, 0).space_after, std::optional<float>(1584.0f));

  // Space presets decide once by the current paragraph.
  Session sp = real_session({"a", "b"});
  props_mut(sp, 1).space_before = 6;
  // The caret ends in "b", which has 6 points before it, so the first call means "remove" and
  // writes 0 to both paragraphs. The second finds 0 there and adds 12 to both.
  select(sp, 0, 0, 1, 1);
  run_ok(sp, "para.addSpaceBefore");
  EXPECT_EQ(props(sp, 0).space_before, std::optional<float>(0.0f));
  EXPECT_EQ(props(sp, 1).space_before, std::optional<float>(0.0f));
  run_ok(sp, "para.addSpaceBefore");
  EXPECT_EQ(props(sp, 0).space_before, std::optional<float>(12.0f));
  run_ok(sp, "para.removeSpaceAfter");  // Normal has 8 pt after
  EXPECT_EQ(props(sp, 1).space_after, std::optional<float>(0.0f));
  // Space before that the style gives counts the same: the command takes it
  // away, as its button does when the paragraph already has space before.
  Session heading = real_session({"Title"});
  props_mut(heading, 0).style = "Heading1";
  // Makes sure that the style really gives space before; without it the check below would prove
  // nothing.
  ASSERT_GT(heading.doc.styles->resolve_para_in(*heading.doc.body[0]->para()->props, nullptr).space_before, 0.0f);
  run_ok(heading, "para.addSpaceBefore");
  // A direct 0 has to be stored, because clearing the field would let the style's space show
  // again.
  EXPECT_EQ(props(heading, 0).space_before, std::optional<float>(0.0f));
}

// Keeps "unset" apart from "[]": a paragraph with no list of its own and one with an empty list.
std::string stops(const Session& s, uint32_t block) {
  const auto& t = props(s, block).tabs;
  return t ? json::to_compact(*t) : "unset";
}

TEST(ParaTabs, EditsAndRefusals) {
  // A style with a stop at 36.
  auto styled = [] {
    Session s = real_session({"text"});
    doc::Style style;
    style.id = "Tabbed";
    style.name = "Tabbed";
    style.para.tabs = std::vector<doc::TabStop>{{36, doc::TabAlign::Left, doc::TabLeader::None}};
    // The style must be in the document's table before the paragraph names it, so that the command
    // can find the stop at 36.
    s.doc.styles.make_mut().upsert(style);
    props_mut(s, 0).style = std::string("Tabbed");
    return s;
  };
  struct Case {
    std::optional<float> direct;  // one direct left stop there
    bool styled;
    const char* params;
    const char* stops;
  };
  // An empty `tabs` stores an empty list, while no keys at all store nothing. A new stop replaces
  // one less than half a point away: 72 takes the place of 72.3, but 72.5 stays beside it.
  // Clearing a style's stop needs an entry of its own with the alignment "clear"; where no stop is
  // near, nothing is added. Clearing 36.2 still meets the style's 36 and keeps the position given.
  // clearAll drops the direct stop at 10 and hides the style's before 100 is set.
  const Case cases[] = {
      {std::nullopt, false, "{}", "unset"},
      {std::nullopt, false, R"({"tabs":[]})", "[]"},
      {72.3f, false, R"({"set":[{"pos":72}]})", R"([{"pos":72.0,"align":"left","leader":"none"}])"},
      {72.5f, false, R"({"set":[{"pos":72,"align":"decimal"}]})",
       R"([{"pos":72.0,"align":"decimal","leader":"none"},{"pos":72.5,"align":"left","leader":"none"}])"},
      {std::nullopt, true, R"({"clear":[36]})", R"([{"pos":36.0,"align":"clear","leader":"none"}])"},
      {std::nullopt, false, R"({"clear":[36]})", "[]"},
      {std::nullopt, true, R"({"clear":[36.2]})", R"([{"pos":36.2,"align":"clear","leader":"none"}])"},
      {10.0f, true, R"({"clearAll":true,"set":[{"pos":100}]})",
       R"([{"pos":36.0,"align":"clear","leader":"none"},{"pos":100.0,"align":"left","leader":"none"}])"},
  };
  for (const Case& c : cases) {
    Session s = c.styled ? styled() : real_session({"text"});
    if (c.direct) props_mut(s, 0).tabs = std::vector<doc::TabStop>{{*c.direct, doc::TabAlign::Left, doc::TabLeader::None}};
    run_ok(s, "para.tabs", c.params);
    EXPECT_EQ(stops(s, 0), c.stops) << c.params;
  }

  Session s = real_session({"text"});
  // The default distance belongs to the document's settings and is held within 1 to 1584 points.
  // The paragraph's own stops must stay unset.
  run_ok(s, "para.tabs", R"({"default":0.2})");
  EXPECT_EQ(s.doc.settings.default_tab, 1.0f);
  EXPECT_EQ(stops(s, 0), "unset");
  run_ok(s, "para.tabs", R"({"default":3000})");
  EXPECT_EQ(s.doc.settings.default_tab, 1584.0f);

  std::string many = R"({"set":[)";
  // 65 stops at 0 to 64, one over the limit. The doubled braces are fmt's way of writing a single
  // one.
  for (int k = 0; k < 65; ++k) many += (k ? "," : "") + fmt::format(R"({{"pos":{}}})", k);
  many += "]}";
  struct Refusal {
    std::string params;
    const char* message;
  };
  // The second row pairs a bad position with a usable default. The whole command must be refused,
  // so the 5 may not reach the settings.
  const Refusal refusals[] = {
      {many, "bad parameters: at most 64 tab stops"},
      {R"({"set":[{"pos":2000}],"default":5})", "bad parameters: tab positions are points within \u00b11584"},
      {R"({"clear":[1e300]})", "bad parameters: `clear` is at most 64 positions in points"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(outcome(s, "para.tabs", r.params), r.message);
    // Still the 1584 stored above, which shows that the checks run before anything is written.
    EXPECT_EQ(s.doc.settings.default_tab, 1584.0f);
  }
  EXPECT_EQ(outcome(s, "para.tabs", R"({"clear":"36"})").rfind("bad parameters: `clear`: ", 0), 0u);
  EXPECT_EQ(outcome(s, "para.tabs", R"({"tabs":5})").rfind("bad parameters: `tabs`: ", 0), 0u);

  // More than 64 remaining: the 64 smallest positions stay.
  Session full = real_session({"text"});
  std::vector<doc::TabStop> direct;
  // Stops at 10 to 73, exactly 64 of them. One more at 1 makes 65, so the largest, 73, is dropped
  // and 72 becomes the last.
  for (int k = 0; k < 64; ++k) direct.push_back({static_cast<float>(10 + k), doc::TabAlign::Left, doc::TabLeader::None});
  props_mut(full, 0).tabs = direct;
  run_ok(full, "para.tabs", R"({"set":[{"pos":1}]})");
  ASSERT_EQ(props(full, 0).tabs->size(), 64u);
  EXPECT_EQ(props(full, 0).tabs->front().pos, 1.0f);
  EXPECT_EQ(props(full, 0).tabs->back().pos, 72.0f);
}

// Writes name:style/width/space for each side that is set, in a fixed order. The space after each
// entry is part of the expected strings. "unset" means no borders value at all, and "none" means a
// value without any side.
std::string borders(const Session& s, uint32_t block) {
  const auto& b = props(s, block).borders;
  if (!b) return "unset";
  std::string out;
  const std::pair<const char*, const std::optional<doc::Border>*> sides[] = {
      {"top", &b->top},         {"left", &b->left},       {"bottom", &b->bottom},
      {"right", &b->right},     {"between", &b->between}, {"insideV", &b->inside_v}};
  for (const auto& [name, side] : sides) {
    if (!*side) continue;
    // The style's enum value is the index into its names, so both must keep the same order.
    out += fmt::format("{}:{}/{}/{} ", name, doc::BORDER_STYLE_NAMES[static_cast<size_t>((*side)->style)],
                       (*side)->width, (*side)->space);
  }
  return out.empty() ? "none" : out;
}

TEST(ParaBorders, KindsSidesAndShading) {
  struct Case {
    const char* params;
    const char* before;  // kind applied first, or nullptr
    const char* after;
  };
  // The same kind a second time takes the side away. Widths are held within 0.25 to 6 points: 10
  // gives 6 and 0.1 gives 0.25. A double line asked for at 3 is stored as 1.5. An unknown style
  // becomes single, and an unknown kind leaves a borders value with no sides. A left border set by
  // itself stands 4 points from the text, but 1 as part of a box. `sides` describes the whole set,
  // so those it does not name are gone afterwards.
  const Case cases[] = {
      {R"({"kind":"top"})", nullptr, "top:single/0.5/1 "},
      {R"({"kind":"top"})", R"({"kind":"top"})", "none"},
      {R"({"kind":"left","width":10})", nullptr, "left:single/6/4 "},
      {R"({"kind":"all"})", nullptr,
       "top:single/0.5/1 left:single/0.5/1 bottom:single/0.5/1 right:single/0.5/1 between:single/0.5/1 insideV:single/0.5/1 "},
      {R"({"kind":"outside"})", R"({"kind":"inside"})",
       "top:single/0.5/1 left:single/0.5/1 bottom:single/0.5/1 right:single/0.5/1 between:single/0.5/1 "},
      {R"({"kind":"horizontalLine","width":3,"style":"double"})", R"({"kind":"all"})", "bottom:double/1.5/1 "},
      {R"({"kind":"bottom","style":"zigzag"})", nullptr, "bottom:single/0.5/1 "},
      {R"({"kind":"sideways"})", nullptr, "none"},
      {R"({"sides":{"left":{},"top":null}})", R"({"kind":"all"})", "left:single/0.5/4 "},
      {R"({"sides":{"top":{"width":0.1}}})", nullptr, "top:single/0.25/1 "},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    if (c.before) run_ok(s, "para.borders", c.before);
    run_ok(s, "para.borders", c.params);
    EXPECT_EQ(borders(s, 0), c.after) << c.params;
  }
  // Two paragraphs, one with a top border: each toggles by itself.
  Session two = real_session({"a", "b"});
  run_ok(two, "para.borders", R"({"kind":"top"})");
  select(two, 0, 0, 1, 1);
  // Each paragraph decides for itself here, unlike the alignment buttons, which decide once for
  // all targets: the first loses its border while the second gains one.
  run_ok(two, "para.borders", R"({"kind":"top"})");
  EXPECT_EQ(borders(two, 0), "none");
  EXPECT_EQ(borders(two, 1), "top:single/0.5/1 ");
  // An invisible top side is replaced.
  Session none_style = real_session({"a"});
  doc::Borders hidden;
  hidden.top = doc::Border{doc::BorderStyle::None, 1, std::nullopt, 0};
  props_mut(none_style, 0).borders = hidden;
  run_ok(none_style, "para.borders", R"({"kind":"top"})");
  EXPECT_EQ(borders(none_style, 0), "top:single/0.5/1 ");
  // An array or a null in place of the whole object is refused, though a null for a single side is
  // accepted in the table above.
  EXPECT_EQ(outcome(two, "para.borders", R"({"sides":[]})"), "bad parameters: `sides` is an object");
  EXPECT_EQ(outcome(two, "para.borders", R"({"sides":null})"), "bad parameters: `sides` is an object");

  Session sh = real_session({"a"});
  // The leading # is accepted; ff, 80 and 00 give 255, 128 and 0.
  run_ok(sh, "para.shading", R"({"color":"#ff8000"})");
  EXPECT_EQ(props(sh, 0).shading, (std::optional<doc::Rgb>(doc::Rgb{255, 128, 0})));
  // A colour name is not read as a colour. The command succeeds and takes the shading away.
  run_ok(sh, "para.shading", R"({"color":"orange"})");
  EXPECT_FALSE(props(sh, 0).shading);
}

TEST(ParaAsian, FlagsSetAndReported) {
  Session s = real_session({"a", "b"});
  // The value is not a boolean, so nothing is written. The reply still lists all six flags with
  // the values in force, and not just those stored on the paragraph.
  EXPECT_EQ(outcome(s, "para.asianTypography", R"({"kinsoku":"no"})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"asianTypography":{"autoSpaceDE":true,"autoSpaceDN":true,"kinsoku":true,"overflowPunct":true,"topLinePunct":false,"wordWrap":true},"focus":{"off":0,"path":[0],"story":"body"}})");
  EXPECT_TRUE(props(s, 0).is_empty());
  select(s, 0, 0, 1, 1);
  const std::string r = outcome(s, "para.asianTypography", R"({"wordWrap":false})");
  EXPECT_NE(r.find(R"("wordWrap":false)"), std::string::npos);
  for (uint32_t k : {0u, 1u}) {
    // Only the flag that was given may be stored. The five others in the reply must not be copied
    // into the paragraphs.
    doc::ParaProps only;
    only.word_wrap = false;
    EXPECT_EQ(props(s, k), only);
  }
}

TEST(ParaUndo, EveryCommandUndoesToTheSameJson) {
  const char* calls[][2] = {
      {"para.alignCenter", "{}"},          {"para.rtl", "{}"},
      {"para.indent", "{}"},               {"para.hangingIndent", "{}"},
      {"para.indents", R"({"left":9})"},   {"para.lineSpacing", R"({"value":2})"},
      {"para.double", "{}"},               {"para.spacing", R"({"before":4})"},
      {"para.addSpaceBefore", "{}"},       {"para.reset", "{}"},
      {"para.shading", R"({"color":"FF0000"})"}, {"para.borders", R"({"kind":"all"})"},
      {"para.keepNext", "{}"},             {"para.asianTypography", R"({"kinsoku":false})"},
      {"para.tabs", R"({"set":[{"pos":50}]})"}, {"para.outlineLevel", R"({"level":1})"},
      {"para.set", R"({"props":{"align":"right"}})"},
  };
  for (const auto& call : calls) {
    Session s = real_session({"one", "two"});
    // A value of its own to start from, so undo has to bring back the 3 and not merely clear the
    // field. It also gives para.reset something to remove.
    props_mut(s, 0).indent_left = 3;
    // Covers part of both paragraphs, so one undo must restore two changed blocks for the commands
    // that work on all targets.
    select(s, 0, 1, 1, 1);
    const std::string before = json::to_compact(s.doc);
    run_ok(s, call[0], call[1]);
    const std::string after = json::to_compact(s.doc);
    // Makes sure that there is something to undo. With the comparison inside EXPECT_TRUE, a
    // failure prints the command's name and not two whole documents.
    EXPECT_TRUE(before != after) << call[0];
    // Undo and redo run as commands through the same table as the edit itself. Redo must give the
    // edited JSON again, not just some other change.
    run_ok(s, "edit.undo");
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call[0];
    run_ok(s, "edit.redo");
    EXPECT_TRUE(json::to_compact(s.doc) == after) << call[0];
  }
}

}  // namespace
}  // namespace brivel::engine
