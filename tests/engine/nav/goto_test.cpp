// Go To (pages on the stand-in layout, bookmarks, paragraphs) and Go Back
// through the history of edit places that Session::run keeps.

#include "engine/cmd/caret/caret.h"
#include "engine/cmd/edit/edit.h"
#include "nav_support.h"
#include "stand_in_layout.h"
#include "test_registry.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using nav_test::at;
using nav_test::run;
using nav_test::show;

std::string requests(const Session& s) {
  std::string out;
  for (const json::Value& request : s.ui_requests) out += request.to_compact();
  return out;
}

// Ten one-line paragraphs: three pages of the stand-in layout (4, 4, 2).
doc::Document ten() {
  return nav_test::paras({"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"});
}

TEST(GoTo, Pages) {
  Session s{ten()};
  test::lay_out_with_stand_in(s);
  struct Case {
    const char* params;
    const char* caret;
    uint64_t page;
  };
  const Case cases[] = {
      {R"({"page": 0})", "0:0", 0},         {R"({"page": 1})", "0:0", 0},
      {R"({"page": 2})", "4:0", 1},         {R"({"page": 1000})", "8:0", 2},
      {R"({"page": 2.7})", "4:0", 1},       {R"({"page": 1e300})", "8:0", 2},
      {R"({"page": 3, "paragraph": 1})", "8:0", 2},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(at(5, 1));
    s.caret_page = 7;
    s.ui_requests.clear();
    // The result names the page gone to, the last for a number beyond it.
    const std::string result = nav_test::result_of(s, "edit.goto", c.params);
    EXPECT_NE(result.find(R"("page":)" + std::to_string(c.page + 1) + "}"), std::string::npos) << result;
    EXPECT_EQ(show(s.sel), c.caret) << c.params;
    EXPECT_EQ(s.caret_page, c.page) << c.params;
    EXPECT_EQ(requests(s), R"({"scrollTo":"caret"})") << c.params;
  }
}

// Two pages, neither with a line of the body (a header, a floating object).
class NoBodyLines final : public PageLayout {
 public:
  size_t page_count() const override { return 2; }
  std::optional<CaretPlace> caret_on(const doc::Pos&, uint64_t) const override { return std::nullopt; }
  std::optional<doc::Pos> hit(uint64_t, float, float, doc::StoryRef) const override { return std::nullopt; }
  std::optional<Segment> line_bounds(const doc::Pos&, uint64_t) const override { return std::nullopt; }
  std::optional<VerticalMove> vertical(const doc::Pos&, std::optional<float>, Vertical, uint64_t) const override {
    return std::nullopt;
  }
  VisualStep visual_step(const doc::Pos&, Side, uint64_t) const override { return NotLaidOut{}; }
  std::vector<Segment> column_segments(const doc::Document&, const doc::Pos&, const doc::Pos&, float, float, uint64_t,
                                       size_t) const override {
    return {};
  }
  std::optional<doc::Pos> first_body_line(size_t) const override { return std::nullopt; }
};

class NoBodyLinesLayouter final : public Layouter {
 public:
  std::shared_ptr<const PageLayout> lay_out(const Session&) override { return std::make_shared<NoBodyLines>(); }
  void clear_cache() override {}
};

TEST(GoTo, APageWithoutBodyTextLeavesTheCaret) {
  Session s{ten()};
  s.layouter = std::make_shared<NoBodyLinesLayouter>();
  s.sel = Selection::caret(at(3, 1));
  s.caret_page = 1;
  // No page was gone to, and the result says so.
  EXPECT_NE(nav_test::result_of(s, "edit.goto", R"({"page": 2})").find(R"("page":null)"), std::string::npos);
  EXPECT_EQ(show(s.sel), "3:1");
  EXPECT_EQ(s.caret_page, 1u);
  EXPECT_EQ(requests(s), R"({"scrollTo":"caret"})");
}

TEST(GoTo, BookmarksParagraphsAndTheDialog) {
  doc::Document d = nav_test::paras({"Intro"});
  d.body.insert(d.body.begin(), nav_test::table({{"cell"}}));
  d.body.push_back(nav_test::para("Body"));
  d.body.push_back(nav_test::para("Twice"));
  const auto mark = [&](uint32_t block, uint64_t off, const char* name) {
    ASSERT_TRUE(d.insert_object(at(block, off), doc::InlineObject(doc::obj::BookmarkStart{name}), {}));
  };
  mark(1, 2, "intro");
  mark(2, 4, "Twice");
  mark(3, 0, "Twice");
  Session s{std::move(d)};
  struct Case {
    const char* params;
    const char* caret;  // or the error
    const char* requests;
  };
  const Case cases[] = {
      // Bookmark names are exact; the first in reading order wins.
      {R"({"bookmark": "intro"})", "1:2", ""},
      {R"({"bookmark": "Intro"})", "no bookmark `Intro`", ""},
      {R"({"bookmark": "Twice"})", "2:4", ""},
      {R"({"bookmark": ""})", "no bookmark ``", ""},
      // The first paragraph is in a table cell; 0 counts as 1.
      {R"({"paragraph": 1})", "0/0/0/0:0", ""},
      {R"({"paragraph": 0})", "0/0/0/0:0", ""},
      {R"({"paragraph": 3.5})", "2:0", ""},
      {R"({"paragraph": 4})", "3:0", ""},
      // Beyond the document: refused, nothing moves.
      {R"({"paragraph": 5})", "no paragraph 5: the document has 4", ""},
      {R"({"paragraph": 1e300})", "no paragraph 18446744073709551615: the document has 4", ""},
      // A key with an unusable value is passed over.
      {R"({"page": "2", "paragraph": 3})", "2:0", ""},
      {R"({"page": -1, "bookmark": "intro"})", "1:2", ""},
      {R"({"bookmark": 5, "paragraph": 2})", "1:0", ""},
      // No usable key: the host opens its Go To dialog.
      {"{}", "3:3", R"({"open":"goto"})"},
      {R"({"bookmark": 5})", "3:3", R"({"open":"goto"})"},
      {R"({"paragraph": -2})", "3:3", R"({"open":"goto"})"},
      {"[1]", "3:3", R"({"open":"goto"})"},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(at(3, 3));
    s.ui_requests.clear();
    const std::string error = run(s, "edit.goto", c.params);
    EXPECT_EQ(error.empty() ? show(s.sel) : error, c.caret) << c.params;
    if (!error.empty()) {
      EXPECT_EQ(show(s.sel), "3:3") << c.params;
    }
    EXPECT_EQ(requests(s), c.requests) << c.params;
  }
  // Pages need the layout.
  EXPECT_EQ(run(s, "edit.goto", R"({"page": 1, "paragraph": 1})"),
            "not available: edit.goto: page layout isn't available yet");
}

// The real caret and edit commands, and typing from the test table, which
// changes the document and so records where the caret was left.
Session editing(doc::Document d) {
  std::vector<CommandSpec> specs(cmd::caret::specs().begin(), cmd::caret::specs().end());
  specs.insert(specs.end(), cmd::edit::specs().begin(), cmd::edit::specs().end());
  specs.push_back(test::specs().front());
  return Session(std::move(d), std::make_shared<const Registry>(std::move(specs)));
}

void type_at(Session& s, uint32_t block) {
  ASSERT_EQ(run(s, "caret.set", R"({"pos": {"block": )" + std::to_string(block) + "}}"), "");
  ASSERT_EQ(run(s, "text.insert", R"({"text": "x"})"), "");
}

std::string back_steps(Session& s, size_t n) {
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    const std::string error = run(s, "edit.goBack");
    out += (k ? " " : "") + (error.empty() ? show(s.sel) : error);
  }
  return out;
}

TEST(GoBack, StepsThroughTheLastEditPlaces) {
  Session fresh = editing(nav_test::paras({"a", "b", "c", "d"}));
  EXPECT_EQ(back_steps(fresh, 1), "no edits to go back to yet");

  // Edits in A, B and C, then the caret elsewhere: C, B, A, C, B.
  Session moved = editing(nav_test::paras({"a", "b", "c", "d"}));
  type_at(moved, 0);
  type_at(moved, 1);
  type_at(moved, 2);
  ASSERT_EQ(run(moved, "caret.set", R"({"pos": {"block": 3}})"), "");
  moved.goal_x = 3.0f;
  EXPECT_EQ(back_steps(moved, 5), "2:1 1:1 0:1 2:1 1:1");
  EXPECT_FALSE(moved.goal_x);

  // With the caret still at C's place: B, A, C, B.
  Session still = editing(nav_test::paras({"a", "b", "c", "d"}));
  type_at(still, 0);
  type_at(still, 1);
  type_at(still, 2);
  EXPECT_EQ(back_steps(still, 4), "1:1 0:1 2:1 1:1");
  // An edit starts the steps again from the newest place.
  type_at(still, 3);
  EXPECT_EQ(back_steps(still, 2), "2:1 1:1");
}

TEST(GoBack, OnePlacePerParagraphAndAtMostFour) {
  Session s = editing(nav_test::paras({"a", "b", "c", "d", "e", "f"}));
  type_at(s, 0);
  ASSERT_EQ(run(s, "text.insert", R"({"text": "yz"})"), "");
  EXPECT_EQ(s.back_history.size(), 1u);
  // A single place is given at every call, even where the caret is.
  EXPECT_EQ(back_steps(s, 2), "0:3 0:3");
  for (uint32_t block = 1; block < 6; ++block) type_at(s, block);
  ASSERT_EQ(run(s, "caret.set", R"({"pos": {"block": 0}})"), "");
  EXPECT_EQ(back_steps(s, 5), "5:1 4:1 3:1 2:1 5:1");
  // Places are clamped into the document as it is now.
  s.doc.body.erase(s.doc.body.begin() + 3, s.doc.body.end());
  EXPECT_EQ(back_steps(s, 1), "2:1");
}

}  // namespace
}  // namespace brivel::engine
