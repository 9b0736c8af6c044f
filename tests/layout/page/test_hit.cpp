// Hit testing and caret queries over pages built by hand: letters are 10 pt
// wide, spaces 5 pt, lines 10 pt high (baseline 8), so every expected
// position can be worked out on paper.
#include "layout/page/hit.h"

#include "layout/page/caret.h"
#include "layout/para/line_break.h"
#include "layout/para/para_fixture.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace brivel::layout::page {
namespace {

using doc::Pos;
using doc::StoryRef;

// "aaa bbb ccc\nd" in 80 pt: "aaa bbb " wraps [0, 8), "ccc\n" ends with a
// line break [8, 12), "d" is the last line [12, 13).
constexpr std::string_view THREE_LINES = "aaa bbb ccc\nd";

para::ParaLayout broken(std::string_view text, float width) {
  para::ParaLayout layout = para::testing::make_layout(text);
  para::testing::Env env(width);
  para::break_lines(layout, env.env, 0, nullptr);
  return layout;
}

std::shared_ptr<const para::ParaLayout> laid(std::string_view text, float width = 80) {
  return std::make_shared<const para::ParaLayout>(broken(text, width));
}

Placed piece(doc::Path path, std::shared_ptr<const para::ParaLayout> layout, float x, float y,
             StoryRef story = StoryRef::body(), uint8_t turn = 0) {
  const uint64_t end = layout->lines.size();
  return Placed{Lines{std::move(path), story, std::move(layout), 0, static_cast<uint32_t>(end), {x, y}, turn}};
}

Placed part_piece(doc::Path path, std::shared_ptr<const para::ParaLayout> layout, uint64_t first, uint64_t end,
                  float x, float y, StoryRef story = StoryRef::body()) {
  return Placed{Lines{std::move(path), story, std::move(layout), static_cast<uint32_t>(first), static_cast<uint32_t>(end), {x, y}, 0}};
}

// Pages of letter size with the given body items, indexed.
DocLayout pages_of(std::vector<std::vector<Placed>> bodies) {
  DocLayout layout;
  for (auto& items : bodies) {
    Page page;
    page.w = 612;
    page.h = 792;
    page.items = std::move(items);
    layout.pages.push_back(std::move(page));
  }
  build_index(layout);
  return layout;
}

doc::Document document_of(const std::vector<std::string>& texts) {
  doc::Document d;
  d.body.clear();
  for (const std::string& text : texts) d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  return d;
}

TEST(HitTest, PicksTheLineOfLeastWeightedDistance) {
  // Block 0 at (100, 100): lines [100, 110), [110, 120), [120, 130), spans
  // 100..180. Block 1 "xx" 200 wide just below at 130.5, block 2 "ee" at
  // 160: a gap between them.
  const DocLayout layout = pages_of({{piece({0}, laid(THREE_LINES), 100, 100), piece({1}, laid("xx", 200), 100, 130.5f),
                                      piece({2}, laid("ee"), 100, 160)}});
  struct Case {
    const char* what;
    float x, y;
    std::optional<Pos> expected;
  };
  const Case cases[] = {
      // 3 pt past the end of "d", 0.6 pt above the wider line below: the
      // slack keeps the click on "d" (without it 3 > 4 × 0.6).
      {"3 pt past a line's end", 183, 129.9f, Pos::body(0, 13)},
      {"inside a line", 112, 115, Pos::body(0, 9)},
      {"gap, nearer the upper line", 150, 142, Pos::body(1, 2)},
      {"gap, nearer the lower line", 150, 152, Pos::body(2, 2)},
      // Far right: the wider line's span is nearer than the lower one's.
      {"far right of the gap", 400, 150, Pos::body(1, 2)},
      // Exactly halfway between "xx" (bottom 140.5) and "ee" (top 160).
      {"equal scores go to the earlier line", 150, 150.25f, Pos::body(1, 2)},
      {"left of every line", 0, 105, Pos::body(0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(layout, 0, c.x, c.y, StoryRef::body()), c.expected) << c.what;
  EXPECT_FALSE(hit(layout, 1, 100, 100, StoryRef::body())) << "a page index past the end";
  EXPECT_FALSE(hit(layout, 0, 100, 100, StoryRef::part(4))) << "a story with no text on the page";
}

TEST(HitTest, SearchesTheStoryItsItemsBelongTo) {
  // A header line at the top, body text below: a body click never lands in
  // the header however near, a header click searches header items first.
  DocLayout layout = pages_of({{piece({0}, laid("body"), 100, 200)}});
  layout.pages.edit(0).header_items.push_back(piece({0}, laid("head"), 100, 40, StoryRef::part(3)));
  layout.pages.edit(0).footer_items.push_back(piece({1}, laid("foot"), 100, 750, StoryRef::part(3)));
  EXPECT_EQ(hit(layout, 0, 120, 45, StoryRef::body()), Pos::body(0, 2));
  EXPECT_EQ(hit(layout, 0, 120, 45, StoryRef::part(3)), (Pos{StoryRef::part(3), {0}, 2}));
  EXPECT_EQ(hit(layout, 0, 120, 760, StoryRef::part(3)), (Pos{StoryRef::part(3), {1}, 2}));
  EXPECT_EQ(items_of(layout.pages[0], StoryRef::body())[0].size(), 0u);
  EXPECT_EQ(all_objects(layout.pages[0], 7).size(), 3u);
  EXPECT_EQ(all_objects(layout.pages[0], 7).front().second, 7u);
}

TEST(HitTest, TurnedTextComesFirstAndCatchesNearbyPoints) {
  // "ab" turned one way at (500, 100) occupies (490, 100, 10, 20); turned
  // the other way at (300, 300) it occupies (300, 280, 10, 20). Its text
  // runs down (turn 1) or up (turn 2) the page.
  const DocLayout layout = pages_of({{piece({0}, laid("ab"), 500, 100, StoryRef::body(), 1),
                                      piece({1}, laid("ab"), 300, 300, StoryRef::body(), 2),
                                      piece({2}, laid("upright"), 100, 100)}});
  const DocLayout only_turned = pages_of({{piece({0}, laid("ab"), 500, 100, StoryRef::body(), 1),
                                           piece({1}, laid("ab"), 300, 300, StoryRef::body(), 2)}});
  struct Case {
    const char* what;
    const DocLayout& layout;
    float x, y;
    Pos expected;
  };
  const Case cases[] = {
      {"inside, 19 pt down the line", layout, 495, 119, Pos::body(0, 2)},
      {"1 pt outside the box is still inside the grown box", layout, 489, 121, Pos::body(0, 2)},
      {"turned the other way, 12 pt up the line", layout, 305, 288, Pos::body(1, 1)},
      {"3 pt outside: the upright text takes it", layout, 487, 110, Pos::body(2, 7)},
      {"no upright text: the nearest turned piece", only_turned, 400, 90, Pos::body(0, 0)},
      {"no upright text, nearer the other piece", only_turned, 290, 250, Pos::body(1, 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.layout, 0, c.x, c.y, StoryRef::body()), c.expected) << c.what;
  EXPECT_TRUE(page_lines(only_turned.pages[0], StoryRef::body()).empty());
}

TEST(CaretQueries, CaretGeometryUprightAndTurned) {
  para::ParaLayout thin = broken("ab", 80);
  thin.lines[0].height = 2;
  thin.lines[0].baseline = 1.5f;
  const DocLayout layout = pages_of({{piece({0}, laid(THREE_LINES), 100, 100), piece({1}, laid("ab"), 500, 100, {}, 1),
                                      piece({2}, laid("ab"), 300, 300, {}, 2),
                                      piece({3}, std::make_shared<const para::ParaLayout>(std::move(thin)), 100, 400)}});
  struct Case {
    const char* what;
    Pos pos;
    std::optional<Caret> expected;
  };
  const Case cases[] = {
      {"second line, after one letter", Pos::body(0, 9), Caret{0, 110, 110, 10, 0}},
      {"end of the paragraph", Pos::body(0, 13), Caret{0, 110, 120, 10, 0}},
      {"turned one way: a horizontal caret", Pos::body(1, 1), Caret{0, 490, 110, 0, 10}},
      {"turned the other way", Pos::body(2, 1), Caret{0, 300, 290, 0, 10}},
      {"a 2 pt line still has a 4 pt caret", Pos::body(3, 1), Caret{0, 110, 400, 4, 0}},
      {"a paragraph on no page", Pos::body(9, 0), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(caret_on(layout, c.pos, 0), c.expected) << c.what;
  EXPECT_EQ(caret(layout, Pos::body(2, 1))->length(), 10);
}

TEST(CaretQueries, PiecesAnswerOnThePreferredPage) {
  const auto head = laid("head");
  const StoryRef header = StoryRef::part(1);
  const StoryRef note = StoryRef::part(2);
  const auto split = laid(THREE_LINES);
  const auto heading = laid("heading");
  // Seven pages, each with the same header paragraph. Body block 0 is split
  // over pages 0 and 1; block 1 (a repeated table heading) shows whole on
  // pages 1 and 3; a note paragraph runs from page 3 onto page 4.
  std::vector<std::vector<Placed>> bodies(7);
  bodies[0].push_back(part_piece({0}, split, 0, 2, 100, 700));
  bodies[1].push_back(part_piece({0}, split, 2, 3, 100, 72));
  bodies[1].push_back(piece({1}, heading, 100, 100));
  bodies[3].push_back(piece({1}, heading, 100, 72));
  bodies[3].push_back(part_piece({0}, split, 0, 2, 100, 700, note));
  bodies[4].push_back(part_piece({0}, split, 2, 3, 100, 72, note));
  DocLayout layout = pages_of(std::move(bodies));
  for (size_t i = 0; i < layout.pages.size(); ++i)
    layout.pages.edit(i).header_items.push_back(piece({0}, head, 100, 36, header));

  const auto page_of = [&](const Pos& pos, uint64_t preferred) -> std::optional<uint64_t> {
    const auto caret = caret_on(layout, pos, preferred);
    if (!caret) return std::nullopt;
    return caret->page;
  };
  struct Case {
    const char* what;
    Pos pos;
    uint64_t preferred;
    std::optional<uint64_t> page;
  };
  const Case cases[] = {
      {"a header repeated on every page, preferring page 5", Pos{header, {0}, 2}, 5, 5},
      {"a header, preferring a page past the end", Pos{header, {0}, 2}, 99, 0},
      {"a repeated heading, preferring one of its pages", Pos::body(1, 3), 3, 3},
      {"a repeated heading, preferring a page it is not on", Pos::body(1, 3), 2, 1},
      {"a split paragraph: its last line is on the next page", Pos::body(0, 12), 0, 1},
      {"a split paragraph: its first line, whatever the preference", Pos::body(0, 1), 1, 0},
      {"a note continued on the next page, preferring that page", Pos{note, {0}, 1}, 4, 3},
      {"the continued note's last line", Pos{note, {0}, 12}, 3, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(page_of(c.pos, c.preferred), c.page) << c.what;

  // The note's pieces: the preferred page's first, then those of the page
  // before it that the missing first lines call for.
  std::vector<size_t> pages;
  for (const auto& [page, lines] : pieces(layout, note, {0}, 4)) pages.push_back(page);
  EXPECT_EQ(pages, (std::vector<size_t>{4, 3}));
  // The header is taken from one page only: its lines are all there.
  EXPECT_EQ(pieces(layout, header, {0}, 2).size(), 1u);
  EXPECT_TRUE(pieces(layout, header, {5}, 2).empty());
  // A block selection over the repeated heading takes its line once.
  const doc::Document d = document_of({std::string(THREE_LINES), "heading"});
  EXPECT_EQ(column_segments(layout, d, Pos::body(1, 0), Pos::body(1, 7), 100, 130, 3, 100),
            (std::vector<std::pair<Pos, Pos>>{{Pos::body(1, 0), Pos::body(1, 3)}}));
}

TEST(CaretQueries, LineBoundsAndVisualSteps) {
  const DocLayout layout = pages_of({{piece({0}, laid(THREE_LINES), 100, 100)}});
  using Bounds = std::pair<Pos, Pos>;
  struct BoundsCase {
    const char* what;
    uint64_t off;
    Bounds expected;
  };
  const BoundsCase bounds[] = {
      {"a wrapped line ends at its last caret stop", 2, {Pos::body(0, 0), Pos::body(0, 7)}},
      {"End stops before a line break", 9, {Pos::body(0, 8), Pos::body(0, 11)}},
      {"the last line runs to the paragraph's end", 12, {Pos::body(0, 12), Pos::body(0, 13)}},
  };
  for (const BoundsCase& c : bounds) EXPECT_EQ(line_bounds(layout, Pos::body(0, c.off), 0), c.expected) << c.what;
  EXPECT_FALSE(line_bounds(layout, Pos::body(4, 0), 0));

  struct StepCase {
    const char* what;
    uint64_t off;
    bool left;
    VisualStep expected;
  };
  const StepCase steps[] = {
      {"right inside a line", 9, false, Pos::body(0, 10)},
      {"left inside a line", 9, true, Pos::body(0, 8)},
      {"right at a line's end gives its edge, not the next line", 11, false, LineEdge{8, 12, false, false}},
      {"left at the start of the last line", 12, true, LineEdge{12, 13, true, false}},
  };
  for (const StepCase& c : steps) EXPECT_EQ(visual_step(layout, Pos::body(0, c.off), c.left, 0), c.expected) << c.what;
  EXPECT_EQ(visual_step(layout, Pos::body(4, 0), false, 0), VisualStep{});
}

TEST(CaretQueries, VerticalStepsKeepTheirColumnAcrossPages) {
  // Page 0: block 0 at (100, 100) and, in a second column, "zz" at
  // (300, 90). Page 1: "aaaa\nb" at (100, 72).
  const DocLayout layout =
      pages_of({{piece({0}, laid(THREE_LINES), 100, 100), piece({5}, laid("zz"), 300, 90)},
                {piece({1}, laid("aaaa\nb"), 100, 72)}});
  using Moved = std::optional<std::pair<Pos, float>>;
  struct Case {
    const char* what;
    Pos from;
    uint64_t page;
    std::optional<float> goal;
    int32_t direction;
    Moved expected;
  };
  const Case cases[] = {
      {"down a line at the caret's x", Pos::body(0, 1), 0, std::nullopt, 1, Moved{{Pos::body(0, 9), 110}}},
      {"down a line, keeping a goal x", Pos::body(0, 1), 0, 125, 1, Moved{{Pos::body(0, 10), 125}}},
      {"up takes the nearest line above", Pos::body(0, 12), 0, std::nullopt, -1, Moved{{Pos::body(0, 8), 100}}},
      {"up prefers a line under the goal x", Pos::body(0, 12), 0, 320, -1, Moved{{Pos::body(5, 2), 320}}},
      {"up across a page: the last line before", Pos::body(1, 2), 1, std::nullopt, -1,
       Moved{{Pos::body(0, 13), 120}}},
      {"down from the last page's last line", Pos::body(1, 6), 1, std::nullopt, 1, std::nullopt},
      {"up from the first page's first line", Pos::body(5, 0), 0, std::nullopt, -1, std::nullopt},
      {"a position on no page", Pos::body(7, 0), 0, std::nullopt, 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vertical_move(layout, c.from, c.page, c.goal.has_value(), c.goal.value_or(0), c.direction), c.expected)
        << c.what;
}

TEST(CaretQueries, ColumnSegmentsFollowTheLinesUpToTheLimit) {
  // Ten lines of "aaaa\n" at (100, 100), then a one-line paragraph.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "aaaa\n";
  ten.pop_back();
  const DocLayout layout = pages_of({{piece({0}, laid(ten), 100, 100), piece({1}, laid("bbbb"), 100, 200)}});
  const doc::Document d = document_of({ten, "bbbb"});
  using Segments = std::vector<std::pair<Pos, Pos>>;
  const auto seg = [](uint32_t block, uint64_t a, uint64_t b) { return std::pair{Pos::body(block, a), Pos::body(block, b)}; };
  struct Case {
    const char* what;
    Pos anchor, focus;
    float x1, x2;
    size_t limit;
    Segments expected;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"a limit of 3 over ten lines", Pos::body(0, 0), Pos::body(0, 49), 130, 110, 3,
       {seg(0, 1, 3), seg(0, 6, 8), seg(0, 11, 13)}},
      {"from the anchor's line to the focus's, either way round", Pos::body(0, 17), Pos::body(0, 7), 110, 130, 100,
       {seg(0, 6, 8), seg(0, 11, 13), seg(0, 16, 18)}},
      {"across paragraphs", Pos::body(0, 46), Pos::body(1, 0), 110, 130, 100, {seg(0, 46, 48), seg(1, 1, 3)}},
      {"corners in different stories", Pos::body(0, 0), Pos{StoryRef::part(1), {0}, 0}, 110, 130, 100, {}},
      {"an edge that is not finite", Pos::body(0, 0), Pos::body(0, 49), nan, 130, 100, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(column_segments(layout, d, c.anchor, c.focus, c.x1, c.x2, 0, c.limit), c.expected) << c.what;
}

}  // namespace
}  // namespace brivel::layout::page
