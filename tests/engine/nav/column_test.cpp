// The column block: the dispatcher's rules over fake commands (what the
// handler is called with and what becomes of the block), and
// "select.column" with block extension on the stand-in layout.

#include "engine/cmd/column/column.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/registry.h"
#include "engine/p.h"
#include "nav_support.h"
#include "stand_in_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::engine {
namespace {

using nav_test::at;
using nav_test::js;
using nav_test::run;
using nav_test::show;

// What the fake handlers saw: the selection at each call and the parameters.
struct Call {
  std::string selection;
  std::string params;
};
std::vector<Call> g_calls;
// The call (from 1) at which the failing handler fails.
size_t g_fail_at = 0;

CmdResult<json::Value> record(Session& s, const json::Value& params) {
  g_calls.push_back({show(s.sel), params.to_compact()});
  if (g_fail_at != 0 && g_calls.size() == g_fail_at) return std::unexpected(CmdError::failed("row refused"));
  return json::Value("handled");
}

// Moves the focus one byte on, keeping the anchor with "extend".
CmdResult<json::Value> step_right(Session& s, const json::Value& params) {
  g_calls.push_back({show(s.sel), params.to_compact()});
  s.sel.focus.off += 1;
  if (p::boolean(params, "extend") != true) s.sel.anchor = s.sel.focus;
  return cmd::sel_result(s);
}

const std::vector<CommandSpec>& fake_specs() {
  static const std::vector<CommandSpec> specs = {
      {"edit.cut", "Cut", "", "", "", always, record, true, RECORDED},
      {"edit.copy", "Copy", "", "", "", always, record, false},
      {"text.delete", "Delete", "", "", "", always, record, true, RECORDED},
      {"text.backspace", "Backspace", "", "", "", always, record, true, RECORDED},
      {"text.deleteWordBack", "Delete Word Back", "", "", "", always, record, true, RECORDED},
      {"text.deleteWordForward", "Delete Word Forward", "", "", "", always, record, true, RECORDED},
      {"format.clear", "Clear", "", "", "", always, record, true, RECORDED},
      {"format.resetChar", "Reset", "", "", "", always, record, true, RECORDED},
      {"format.changeCase", "Change Case", "", "", "", always, record, true, RECORDED},
      {"format.bold", "Bold", "", "", "", always, record, true, RECORDED},
      {"para.indent", "Indent", "", "", "", always, record, true, RECORDED},
      {"view.ruler", "Ruler", "", "", "", always, record, false},
      {"text.insert", "Type", "", "", "", always, record, true, RECORDED},
      {"text.unicodeToggle", "Toggle", "", "", "", always, record, false},
      {"edit.pasteFormat", "Paste Formatting", "", "", "", always, record, true, RECORDED},
      {"table.insertRowAbove", "Insert Row Above", "", "", "", always, record, true, RECORDED},
      {"caret.right", "Right", "", "", "", always, step_right, false},
      {"caret.set", "Set Caret", "", "", "", always, record, false},
      {"select.collapse", "Collapse", "", "", "", always, record, false},
  };
  return specs;
}

// Three paragraphs and a block over bytes 1 to 3 of each.
Session blocked_session() {
  Session s(nav_test::paras({"abcdef", "ghijkl", "mnopqr"}), std::make_shared<const Registry>(fake_specs()));
  s.sel = Selection{at(0, 1), at(2, 3)};
  s.column = cmd::column::ColumnBlock{
      at(0, 1), at(2, 3), {{at(0, 1), at(0, 3)}, {at(1, 1), at(1, 3)}, {at(2, 1), at(2, 3)}}, 78, 90};
  s.column_mode = true;
  return s;
}

std::string body_text(const Session& s) {
  std::string out;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    if (!out.empty()) out += '|';
    out += s.doc.para(doc::StoryRef::body(), path)->text;
  }
  return out;
}

TEST(ColumnDispatch, RulesByCommand) {
  struct Case {
    const char* id;
    // The selections the handler ran with, joined by ";".
    const char* calls;
    const char* result;
    const char* selection;
    bool block_after;
    bool mode_after;
    const char* text_after;
  };
  const char* const KEPT = "abcdef|ghijkl|mnopqr";
  const char* const CUT = "adef|gjkl|mpqr";
  const char* const BLOCK = R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":true,)"
                            R"("focus":{"off":3,"path":[2],"story":"body"},"rows":["bc","hi","no"]})";
  const char* const CARET = R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":1,"path":[0],"story":"body"}})";
  const Case cases[] = {
      // Copied, or copied and deleted, without calling the handler.
      {"edit.copy", "", R"({"text":"bc\nhi\nno"})", "0:1..2:3", true, true, KEPT},
      {"edit.cut", "", R"({"text":"bc\nhi\nno"})", "0:1", false, false, CUT},
      // The four deletions delete the rows instead.
      {"text.delete", "", CARET, "0:1", false, false, CUT},
      {"text.backspace", "", CARET, "0:1", false, false, CUT},
      {"text.deleteWordBack", "", CARET, "0:1", false, false, CUT},
      {"text.deleteWordForward", "", CARET, "0:1", false, false, CUT},
      // Once per row, the last first, on an ordinary selection.
      {"format.changeCase", "2:1..2:3;1:1..1:3;0:1..0:3", BLOCK, "0:1..2:3", true, true, KEPT},
      {"format.clear", "2:1..2:3;1:1..1:3;0:1..0:3", BLOCK, "0:1..2:3", true, true, KEPT},
      {"format.resetChar", "2:1..2:3;1:1..1:3;0:1..0:3", BLOCK, "0:1..2:3", true, true, KEPT},
      // Once over the block, which stays.
      {"format.bold", "0:1..2:3", R"("handled")", "0:1..2:3", true, true, KEPT},
      {"para.indent", "0:1..2:3", R"("handled")", "0:1..2:3", true, true, KEPT},
      {"view.ruler", "0:1..2:3", R"("handled")", "0:1..2:3", true, true, KEPT},
      {"text.unicodeToggle", "0:1..2:3", R"("handled")", "0:1..2:3", true, true, KEPT},
      // Typing or pasting replaces the block: rows deleted, then once.
      {"text.insert", "0:1", R"("handled")", "0:1", false, false, CUT},
      {"edit.pasteFormat", "0:1", R"("handled")", "0:1", false, false, CUT},
      // Any other change: a caret at the first row's start, block dropped.
      {"table.insertRowAbove", "0:1", R"("handled")", "0:1", false, false, KEPT},
      // Leaving column mode, keeping the block.
      {"caret.set", "0:1..2:3", R"("handled")", "0:1..2:3", true, false, KEPT},
      {"select.collapse", "0:1..2:3", R"("handled")", "0:1..2:3", true, false, KEPT},
  };
  for (const Case& c : cases) {
    Session s = blocked_session();
    g_calls.clear();
    auto result = s.run(c.id, js("{}"));
    ASSERT_TRUE(result) << c.id << ": " << result.error().to_string();
    std::string calls;
    for (const Call& call : g_calls) calls += (calls.empty() ? "" : ";") + call.selection;
    EXPECT_EQ(calls, c.calls) << c.id;
    EXPECT_EQ(result->to_compact(), c.result) << c.id;
    EXPECT_EQ(show(s.sel), c.selection) << c.id;
    EXPECT_EQ(s.column.has_value(), c.block_after) << c.id;
    EXPECT_EQ(s.column_mode, c.mode_after) << c.id;
    EXPECT_EQ(body_text(s), c.text_after) << c.id;
  }
}

TEST(ColumnDispatch, WithoutABlockEveryHandlerRunsOnceUnchanged) {
  for (const CommandSpec& spec : fake_specs()) {
    Session s(nav_test::paras({"abcdef"}), std::make_shared<const Registry>(fake_specs()));
    s.sel = Selection{at(0, 1), at(0, 4)};
    g_calls.clear();
    auto result = s.run(spec.id, js(R"({"k": 1})"));
    ASSERT_TRUE(result) << spec.id;
    ASSERT_EQ(g_calls.size(), 1u) << spec.id;
    EXPECT_EQ(g_calls[0].selection, "0:1..0:4") << spec.id;
    EXPECT_EQ(g_calls[0].params, R"({"k":1})") << spec.id;
    if (spec.handler == record) {
      EXPECT_EQ(*result, json::Value("handled")) << spec.id;
    }
    EXPECT_FALSE(s.column) << spec.id;
  }
}

TEST(ColumnDispatch, CopyFillsTheClipboardRowByRow) {
  Session s = blocked_session();
  // A row never carries the section break of its paragraph.
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path{1}))->section = doc::SectionProps{};
  ASSERT_EQ(run(s, "edit.copy"), "");
  EXPECT_EQ(s.clipboard_text, "bc\nhi\nno");
  ASSERT_TRUE(s.clipboard);
  ASSERT_EQ(s.clipboard->blocks.size(), 3u);
  EXPECT_EQ(s.clipboard->blocks[1].para()->text, "hi");
  EXPECT_FALSE(s.clipboard->blocks[1].para()->section);
}

TEST(ColumnDispatch, CopiedTextLeavesObjectAnchorsOut) {
  doc::Document d = nav_test::paras({"abcdef", "ghijkl", "mnopqr"});
  ASSERT_TRUE(d.insert_object(at(1, 2), doc::InlineObject(doc::obj::Field{"PAGE", "", false, false}), {}));
  Session s(std::move(d), std::make_shared<const Registry>(fake_specs()));
  // The middle row, "h<field>i", is five bytes long.
  s.sel = Selection{at(0, 1), at(2, 3)};
  s.column = cmd::column::ColumnBlock{
      at(0, 1), at(2, 3), {{at(0, 1), at(0, 3)}, {at(1, 1), at(1, 6)}, {at(2, 1), at(2, 3)}}, 78, 90};
  s.column_mode = true;
  ASSERT_EQ(run(s, "edit.copy"), "");
  EXPECT_EQ(s.clipboard_text, "bc\nhi\nno");
  // The fragment keeps the field with its anchor. (A lone bookmark start
  // would be left out: a copy never carries half a range.)
  ASSERT_TRUE(s.clipboard);
  EXPECT_EQ(s.clipboard->blocks[1].para()->objects.size(), 1u);
}

TEST(ColumnDispatch, TheFirstRulesGoByTheIdWhateverTheFlagSays) {
  // Registered the other way round, the copy, deletion and per-row ids
  // still take their rules.
  struct Case {
    const char* id;
    bool mutates;
    size_t calls;
    const char* text_after;
  };
  const Case cases[] = {
      {"edit.copy", true, 0, "abcdef|ghijkl|mnopqr"},
      {"edit.cut", false, 0, "adef|gjkl|mpqr"},
      {"text.backspace", false, 0, "adef|gjkl|mpqr"},
      {"format.resetChar", false, 3, "abcdef|ghijkl|mnopqr"},
      // Any other id that does not change the document runs once.
      {"text.insert", false, 1, "abcdef|ghijkl|mnopqr"},
  };
  for (const Case& c : cases) {
    Session s = blocked_session();
    g_calls.clear();
    ASSERT_TRUE(cmd::column::dispatch(s, c.id, c.mutates, record, js("{}"))) << c.id;
    EXPECT_EQ(g_calls.size(), c.calls) << c.id;
    EXPECT_EQ(body_text(s), c.text_after) << c.id;
  }
}

TEST(ColumnDispatch, StaleAndEmptyBlocks) {
  // A selection moved away from the block ends it and column mode.
  Session stale = blocked_session();
  stale.sel = Selection::caret(at(1, 2));
  g_calls.clear();
  ASSERT_EQ(run(stale, "text.delete"), "");
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(stale.column);
  EXPECT_FALSE(stale.column_mode);
  EXPECT_EQ(body_text(stale), "abcdef|ghijkl|mnopqr");

  // A valid block without rows: nothing to copy, the caret at the focus.
  Session empty = blocked_session();
  empty.column->rows.clear();
  EXPECT_EQ(nav_test::result_of(empty, "edit.copy"), R"({"text":""})");
  ASSERT_EQ(run(empty, "text.delete"), "");
  EXPECT_EQ(show(empty.sel), "2:3");
  EXPECT_FALSE(empty.column);

  // Rows empty after clamping are passed over by the per-row run.
  Session shrunk = blocked_session();
  shrunk.column->rows[1] = {at(1, 9), at(1, 12)};
  g_calls.clear();
  ASSERT_EQ(run(shrunk, "format.changeCase"), "");
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].selection, "2:1..2:3");
  EXPECT_EQ(g_calls[1].selection, "0:1..0:3");
}

TEST(ColumnDispatch, PerRowFailurePutsTheBlockBack) {
  Session s = blocked_session();
  const cmd::column::ColumnBlock block = *s.column;
  g_calls.clear();
  g_fail_at = 2;
  auto result = cmd::column::dispatch(s, "format.changeCase", true, record, js("{}"));
  g_fail_at = 0;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "row refused");
  EXPECT_EQ(show(s.sel), "1:1..1:3");  // left on the failing row
  EXPECT_EQ(s.column, block);

  // Through Session::run the selection comes back with the snapshot.
  Session again = blocked_session();
  g_calls.clear();
  g_fail_at = 1;
  EXPECT_EQ(run(again, "format.clear"), "row refused");
  g_fail_at = 0;
  EXPECT_EQ(show(again.sel), "0:1..2:3");
  EXPECT_EQ(again.column, block);
}

TEST(ColumnDispatch, DeletionsAreTrackedWhenChangesAre) {
  Session s = blocked_session();
  s.doc.settings.track_changes = true;
  ASSERT_EQ(run(s, "text.delete"), "");
  // The text stays, marked deleted under one revision.
  EXPECT_EQ(body_text(s), "abcdef|ghijkl|mnopqr");
  ASSERT_EQ(s.doc.revisions.size(), 1u);
  for (uint32_t block = 0; block < 3; ++block) {
    const doc::Paragraph& para = *s.doc.para(doc::StoryRef::body(), doc::Path{block});
    EXPECT_TRUE(para.props_at(2).del) << block;
    EXPECT_FALSE(para.props_at(1).del) << block;
  }
  EXPECT_EQ(show(s.sel), "0:1");
}

TEST(ColumnMode, CaretCommandsExtendTheBlock) {
  Session s = blocked_session();
  s.column = cmd::column::ColumnBlock{at(0, 1), at(0, 1), {}, 78, 78};
  s.sel = Selection::caret(at(0, 1));
  g_calls.clear();
  // No layout: the rows stay empty and the focus x stays the block's.
  const std::string result = nav_test::result_of(s, "caret.right", R"({"extend": false, "by": 2})");
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].params, R"({"by":2,"extend":true})");
  EXPECT_EQ(show(s.sel), "0:1..0:2");
  ASSERT_TRUE(s.column);
  EXPECT_EQ(s.column->focus, at(0, 2));
  EXPECT_EQ(s.column->focus_x, 78);
  EXPECT_EQ(result, R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":true,)"
                    R"("focus":{"off":2,"path":[0],"story":"body"},"rows":[]})");

  // Parameters that are not an object become {"extend": true}.
  g_calls.clear();
  ASSERT_EQ(run(s, "caret.right", "[1]"), "");
  EXPECT_EQ(g_calls[0].params, R"({"extend":true})");
}

// Paragraphs of one line each on the stand-in layout.
Session laid_out(std::initializer_list<std::string_view> texts) {
  Session s{nav_test::paras(texts)};
  test::lay_out_with_stand_in(s);
  return s;
}

TEST(SelectColumn, CornersAndPagePoints) {
  Session s = laid_out({"abcdef", "ghijkl", "mnopqr"});
  s.typing = doc::CharProps{};
  EXPECT_EQ(nav_test::result_of(s, "select.column", R"({"anchor": {"block": 0, "off": 1}, "focus": {"block": 2, "off": 3}})"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":false,)"
            R"("focus":{"off":3,"path":[2],"story":"body"},"rows":["bc","hi","no"]})");
  ASSERT_TRUE(s.column);
  EXPECT_EQ(s.column->anchor_x, 78);
  EXPECT_EQ(s.column->focus_x, 90);
  EXPECT_FALSE(s.typing);
  EXPECT_EQ(s.column_segments()->size(), 3u);
  // A corner beyond its paragraph is clamped first.
  EXPECT_EQ(nav_test::result_of(s, "select.column", R"({"anchor": {"block": 1, "off": 99}, "focus": {"block": 0, "off": 4}})"),
            R"({"anchor":{"off":6,"path":[1],"story":"body"},"columnMode":false,)"
            R"("focus":{"off":4,"path":[0],"story":"body"},"rows":["ef","kl"]})");

  // Page points: the hit positions, the x values as given, the "to" page.
  s.caret_page = 5;
  EXPECT_EQ(nav_test::result_of(s, "select.column",
                                R"({"from": {"page": 0, "x": 91, "y": 73}, "to": {"page": 0.5, "x": 77, "y": 85}})"),
            R"({"anchor":{"off":3,"path":[0],"story":"body"},"columnMode":false,)"
            R"("focus":{"off":1,"path":[1],"story":"body"},"rows":["bc","hi"]})");
  EXPECT_EQ(s.column->anchor_x, 91);
  EXPECT_EQ(s.caret_page, 0u);

  // A caret move leaves the block; the next command drops it.
  ASSERT_EQ(run(s, "caret.right"), "");
  EXPECT_TRUE(s.column);
  EXPECT_FALSE(s.column_segments());
  ASSERT_EQ(run(s, "view.state"), "");
  EXPECT_FALSE(s.column);
}

TEST(SelectColumn, Refusals) {
  uint32_t part = 0;
  doc::Document d = nav_test::paras({"abcdef", "ghijkl"});
  part = MUST(d.add_part(doc::PartKind::Footnote, {nav_test::para("note")}));
  Session s{std::move(d)};
  test::lay_out_with_stand_in(s);
  const std::string note = R"({"story": {"part": )" + std::to_string(part) + R"(}, "path": [0], "off": 1})";
  struct Case {
    std::string params;
    const char* error;
  };
  const Case cases[] = {
      {R"({"anchor": 3, "focus": {"block": 0}})", "bad parameters: bad `anchor`: a position is an object or an array"},
      {R"({"anchor": {"block": 0}, "focus": [1]})",
       "bad parameters: bad `focus`: a position array holds story, path and offset"},
      {R"({"anchor": {"block": 0}, "focus": )" + note + "}",
       "bad parameters: `anchor` and `focus` must be in the same story"},
      {R"({"anchor": )" + note + R"(, "focus": )" + note + "}", "`anchor` isn't laid out"},
      {R"({"from": {"page": 0, "x": 1}, "to": {"page": 0, "x": 1, "y": 73}})",
       "bad parameters: `from` needs `page`, `x` and `y`"},
      {R"({"from": {"page": -1, "x": 1, "y": 73}, "to": {"page": 0, "x": 1, "y": 73}})",
       "bad parameters: `from` needs `page`, `x` and `y`"},
      {R"({"from": {"page": 0, "x": 1, "y": 73}, "to": 4})", "bad parameters: `to` needs `page`, `x` and `y`"},
      {R"({"from": {"page": 0, "x": 78, "y": 500}, "to": {"page": 0, "x": 78, "y": 73}})",
       "bad parameters: no text at `from`"},
      {R"({"from": {"page": 0, "x": 78, "y": 73}, "to": {"page": 1, "x": 78, "y": 73}})",
       "bad parameters: no text at `to`"},
      {R"({"from": {"page": 0, "x": 78, "y": 73}, "to": {"page": 0, "x": 78, "y": 73}, "story": {"part": 1}})",
       "bad parameters: no text at `from`"},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(at(1, 2));
    s.caret_page = 3;
    EXPECT_EQ(run(s, "select.column", c.params), c.error) << c.params;
    EXPECT_EQ(show(s.sel), "1:2") << c.params;
    EXPECT_FALSE(s.column) << c.params;
    EXPECT_EQ(s.caret_page, 3u) << c.params;
  }
}

TEST(SelectColumn, ToggleAndExtendWithTheArrowKeys) {
  Session s = laid_out({"abcdef", "ghijkl", "mnopqr"});
  s.sel = Selection{at(0, 0), at(0, 1)};
  // Only "anchor": the toggle form.
  EXPECT_EQ(nav_test::result_of(s, "select.column", R"({"anchor": {"block": 2}})"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":true,)"
            R"("focus":{"off":1,"path":[0],"story":"body"},"rows":[""]})");
  EXPECT_EQ(s.last_error, "Column selection: the arrow keys extend the block, Esc ends it");
  ASSERT_TRUE(s.column);
  EXPECT_EQ(s.column->anchor_x, 78);

  // Right: the focus moves with "extend", x from the caret.
  EXPECT_EQ(nav_test::result_of(s, "caret.right"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":true,)"
            R"("focus":{"off":2,"path":[0],"story":"body"},"rows":["b"]})");
  // Down: a row per covered line, the focus x from goal_x.
  EXPECT_EQ(nav_test::result_of(s, "caret.down"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"columnMode":true,)"
            R"("focus":{"off":2,"path":[1],"story":"body"},"rows":["b","h"]})");
  EXPECT_EQ(s.column->focus_x, *s.goal_x);
  ASSERT_EQ(run(s, "caret.down"), "");
  EXPECT_EQ(s.column_segments()->size(), 3u);

  // On again: a zero-width block at the focus.
  EXPECT_EQ(nav_test::result_of(s, "select.column", R"({"on": true})"),
            R"({"anchor":{"off":2,"path":[2],"story":"body"},"columnMode":true,)"
            R"("focus":{"off":2,"path":[2],"story":"body"},"rows":[""]})");
  // Off: the message goes, the block stays until the selection leaves it.
  EXPECT_EQ(nav_test::result_of(s, "select.column", R"({"on": false})"),
            R"({"anchor":{"off":2,"path":[2],"story":"body"},"columnMode":false,)"
            R"("focus":{"off":2,"path":[2],"story":"body"},"rows":[""]})");
  EXPECT_EQ(s.last_error, "");
  ASSERT_EQ(run(s, "select.column", "[]"), "");
  EXPECT_TRUE(s.column_mode);

  // caret.set leaves column mode before the caret moves.
  EXPECT_EQ(nav_test::result_of(s, "caret.set", R"({"pos": {"block": 0}})"),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})");
  EXPECT_FALSE(s.column_mode);
}

TEST(SelectColumn, BlockEdgesThatAreNotFiniteCountAsZero) {
  Session s = laid_out({"abcdef", "ghijkl"});
  cmd::column::make(s, at(0, 1), at(1, 3), std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity());
  ASSERT_TRUE(s.column);
  EXPECT_EQ(s.column->anchor_x, 0);
  EXPECT_EQ(s.column->focus_x, 0);
  // Both edges left of the text: empty rows at the lines' starts.
  EXPECT_EQ(cmd::column::result(s).get("rows")->to_compact(), R"(["",""])");
}

TEST(SelectColumn, RowTextsStayInsideOneParagraph) {
  Session s{nav_test::paras({"a\u00e9b", "cd"})};
  EXPECT_EQ(cmd::column::row_text(s, at(0, 4), at(0, 1)), "\u00e9b");
  EXPECT_EQ(cmd::column::row_text(s, at(0, 0), at(1, 1)), "");
  // Clamped: beyond the text is its end, inside a character its start.
  EXPECT_EQ(cmd::column::row_text(s, at(0, 2), at(0, 9)), "\u00e9b");
  EXPECT_EQ(cmd::column::row_text(s, at(5, 0), at(5, 1)), "c");
}

}  // namespace
}  // namespace brivel::engine
