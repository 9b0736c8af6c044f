// What the four navigation modules hold in common: their tables, the
// refusal of the commands that need pages while there is no layout, that
// none of them changes the document, and the session's kept layout.

#include "engine/cmd/caret/caret.h"
#include "engine/cmd/column/column.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/view/view.h"
#include "nav_support.h"
#include "stand_in_layout.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using nav_test::run;

std::vector<CommandSpec> nav_specs() {
  std::vector<CommandSpec> all;
  for (auto specs : {cmd::caret::specs(), cmd::column::specs(), cmd::edit::specs(), cmd::view::specs()}) {
    for (const CommandSpec& spec : specs) {
      // Of the edit module only Go To and Go Back navigate.
      if (spec.id.starts_with("edit.") && spec.id != "edit.goto" && spec.id != "edit.goBack") continue;
      all.push_back(spec);
    }
  }
  return all;
}

TEST(NavCommands, WithoutPagesTheLayoutCommandsAreRefused) {
  Session s{nav_test::paras({"abc", "def"})};
  s.sel = Selection::caret(nav_test::at(1, 1));
  const char* const ids[] = {"caret.up",       "caret.down",  "caret.home",  "caret.end",
                             "caret.pageUp",   "caret.pageDown", "select.line", "select.column"};
  for (const char* id : ids) {
    EXPECT_EQ(run(s, id), std::string("not available: ") + id + ": page layout isn't available yet");
    EXPECT_EQ(s.last_error, "");
  }
  EXPECT_EQ(run(s, "caret.set", R"({"page": 0, "x": 1, "y": 1})"),
            "not available: caret.set: page layout isn't available yet");
  EXPECT_EQ(run(s, "edit.goto", R"({"page": 1})"), "not available: edit.goto: page layout isn't available yet");
  EXPECT_EQ(s.sel, Selection::caret(nav_test::at(1, 1)));

  // With a layout they run.
  test::lay_out_with_stand_in(s);
  for (const char* id : ids) EXPECT_EQ(run(s, id), "") << id;
}

TEST(NavCommands, NoneChangesTheDocumentOrTakesAnUndoStep) {
  const std::vector<CommandSpec> specs = nav_specs();
  ASSERT_EQ(specs.size(), 54u);
  doc::Document d = nav_test::paras({"Hello world. Second one.", "abc def", "last"});
  ASSERT_TRUE(d.insert_object(nav_test::at(1, 0), doc::InlineObject(doc::obj::BookmarkStart{"here"}), {}));
  Session s{std::move(d)};
  test::lay_out_with_stand_in(s);
  const doc::Document before = s.doc;
  const uint64_t changes = s.changes;
  // Parameters that let each command do its work.
  const std::map<std::string_view, const char*> params = {
      {"caret.set", R"({"pos": {"block": 1, "off": 2}})"},
      {"select.range", R"({"anchor": {"block": 0}, "focus": {"block": 2}})"},
      {"select.dragUnit", R"({"unit": "word", "start": {"block": 0}, "end": {"block": 0, "off": 3}, "pos": {"block": 1}})"},
      {"select.text", R"({"text": "o"})"},
      {"select.column", R"({"anchor": {"block": 0, "off": 1}, "focus": {"block": 2, "off": 2}})"},
      {"edit.goto", R"({"bookmark": "here"})"},
      {"view.zoom", R"({"value": 120})"},
  };
  for (const CommandSpec& spec : specs) {
    EXPECT_FALSE(spec.mutates) << spec.id;
    const auto given = params.find(spec.id);
    const std::string error = run(s, spec.id, given == params.end() ? "{}" : given->second);
    if (spec.id != "edit.goBack") {
      EXPECT_EQ(error, "") << spec.id;
    }
    EXPECT_EQ(s.doc, before) << spec.id;
    EXPECT_TRUE(s.undo_stack.empty()) << spec.id;
    EXPECT_FALSE(s.dirty) << spec.id;
    EXPECT_EQ(s.changes, changes) << spec.id;
    EXPECT_TRUE(s.back_history.empty()) << spec.id;
  }
}

TEST(SessionLayout, KeptUntilTheDocumentOrTheViewChanges) {
  Session s{nav_test::paras({"abc"})};
  EXPECT_EQ(s.layout(), nullptr);
  auto layouter = test::lay_out_with_stand_in(s);
  const auto first = s.layout();
  ASSERT_TRUE(first);
  EXPECT_EQ(s.layout(), first);
  EXPECT_EQ(layouter->layouts, 1u);

  // A change of the document.
  s.changes += 1;
  const auto second = s.layout();
  EXPECT_NE(second, first);
  EXPECT_EQ(layouter->layouts, 2u);
  // The view mode lays out again; the zoom does not change the pages, and
  // the outline state counts only in Outline view.
  s.view.zoom = 2.0f;
  EXPECT_EQ(s.layout(), second);
  s.view.mode = ViewMode::Web;
  EXPECT_NE(s.layout(), second);
  s.view.outline.show_level = 2;
  s.layout();
  EXPECT_EQ(layouter->layouts, 3u);
  // Settings the pages do not depend on keep it.
  s.view.ruler = false;
  s.sel = Selection::caret(nav_test::at(0, 2));
  s.layout();
  EXPECT_EQ(layouter->layouts, 3u);

  // relayout drops it and clears the layouter's cache; so does a new document.
  s.relayout();
  EXPECT_EQ(layouter->clears, 1u);
  s.layout();
  EXPECT_EQ(layouter->layouts, 4u);
  s.goal_x = 4.0f;
  s.caret_page = 3;
  s.set_document(nav_test::paras({"new"}));
  EXPECT_EQ(layouter->clears, 2u);
  EXPECT_FALSE(s.goal_x);
  EXPECT_EQ(s.caret_page, 0u);
  s.layout();
  EXPECT_EQ(layouter->layouts, 5u);
}

TEST(SessionLayout, ColumnSegmentsOnlyForTheMatchingBlock) {
  Session s{nav_test::paras({"abcdef"})};
  EXPECT_FALSE(s.column_segments());
  s.column = cmd::column::ColumnBlock{nav_test::at(0, 1), nav_test::at(0, 3), {}, 0, 0};
  s.sel = Selection{nav_test::at(0, 1), nav_test::at(0, 3)};
  // A valid block without rows gives an empty list, not nothing.
  ASSERT_TRUE(s.column_segments());
  EXPECT_TRUE(s.column_segments()->empty());
  s.sel = Selection{nav_test::at(0, 3), nav_test::at(0, 1)};
  EXPECT_FALSE(s.column_segments());
}

}  // namespace
}  // namespace brivel::engine
