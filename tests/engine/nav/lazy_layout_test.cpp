// The moves that need pages with the program's layouter, which lays out
// only as far as a move needs: the same selections and caret pages as with
// the whole document laid out before every command, through edits that
// change the pages.

#include "engine/cmd/registry.h"
#include "engine/page_layouter.h"
#include "nav_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brivel::engine {
namespace {

using nav_test::js;
using nav_test::show;

// Enough paragraphs for a few dozen pages, some long, a table among them.
doc::Document long_document() {
  doc::Document d;
  d.body.clear();
  for (int i = 0; i < 400; ++i) {
    std::string text = "Paragraph " + std::to_string(i) + " says";
    for (int w = 0; w < 5 + (i * 7) % 60; ++w) text += " something";
    d.body.push_back(nav_test::para(text));
    if (i == 30) d.body.push_back(doc::make_block(doc::Block(doc::Table::make(2, 2, 300))));
  }
  return d;
}

std::unique_ptr<Session> session() {
  auto s = std::make_unique<Session>(long_document(), std::make_shared<const Registry>(cmd::registry()));
  s->layouter = std::make_shared<PageLayouter>();
  return s;
}

TEST(LazyLayout, MovesMatchTheWholeLayout) {
  auto lazy = session();
  auto whole = session();
  const char* const steps[][2] = {
      {"caret.down", "{}"},
      {"caret.down", "{}"},
      {"caret.end", "{}"},
      {"caret.pageDown", "{}"},
      {"caret.pageDown", "{}"},
      {"select.line", "{}"},
      {"caret.up", "{}"},
      {"edit.goto", R"({"page": 7})"},
      {"caret.down", "{}"},
      {"text.insert", R"({"text": "typed words that make the paragraph longer by a line or more, typed words"})"},
      {"caret.down", "{}"},
      {"caret.up", "{}"},
      {"text.newParagraph", "{}"},
      {"caret.up", "{}"},
      {"caret.pageUp", "{}"},
      {"styles.modify", R"({"style": "Normal", "chr": {"size": 14}})"},
      {"caret.down", "{}"},
      {"caret.pageDown", "{}"},
      {"edit.goto", R"({"page": 9999})"},
      {"caret.up", "{}"},
      {"caret.set", R"({"page": 3, "x": 100, "y": 200})"},
      {"caret.home", "{}"},
      {"edit.goto", R"({"page": 2})"},
  };
  for (const auto& [id, params] : steps) {
    (void)whole->layout();
    auto a = lazy->run(id, js(params));
    auto b = whole->run(id, js(params));
    ASSERT_EQ(a.has_value(), b.has_value()) << id << " " << params;
    if (a) {
      EXPECT_EQ(a->to_compact(), b->to_compact()) << id << " " << params;
    }
    EXPECT_EQ(show(lazy->sel), show(whole->sel)) << id << " " << params;
    EXPECT_EQ(lazy->caret_page, whole->caret_page) << id << " " << params;
  }
}

TEST(LazyLayout, TheFirstMoveLaysOutOnlyThePagesItNeeds) {
  auto s = session();
  const size_t all = s->layout()->page_count();
  ASSERT_GT(all, 20u);
  s->relayout();
  ASSERT_TRUE(s->run("caret.down", js("{}")));
  const auto part = s->layout_to(s->sel.focus);
  EXPECT_LT(part->page_count(), 5u);
  EXPECT_FALSE(part->covers(LayoutNeed{std::nullopt, 0, true}));
  // Going to a page lays out through it, and no further than a page on.
  ASSERT_TRUE(s->run("edit.goto", js(R"({"page": 10})")));
  EXPECT_EQ(s->caret_page, 9u);
  const size_t reached = s->layout_to(s->sel.focus)->page_count();
  EXPECT_GE(reached, 10u);
  EXPECT_LT(reached, 13u);
  // Asking for everything gives every page.
  EXPECT_EQ(s->layout()->page_count(), all);
  EXPECT_TRUE(s->layout()->covers(LayoutNeed{std::nullopt, 0, true}));
}

}  // namespace
}  // namespace brivel::engine
