/*
 * Checks how break_lines() turns a paragraph's clusters into positioned lines: wrapping, tabs,
 * alignment, hyphenation, line heights, exclusions, right-to-left text and drop caps, with
 * next_tab() and row_spans() also called directly. Most cases go through broken(), which builds a
 * layout, lets the case change layout and environment, and only then breaks the lines. The
 * expected numbers rest on the fixture's metrics: a letter is 10 wide, a space 5, and a plain line
 * is 10 high with its baseline at 8. Changing those metrics means working out nearly every table
 * again.
 */
#include "layout/para/line_break.h"

#include "layout/para/para_layout.h"
#include "para_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brivel::layout::para {
namespace {

using namespace testing;

// One paragraph broken in an environment, after `setup` has changed what
// the case needs.
struct Broken {
  ParaLayout layout;
  // Kept beside the layout because line_texts() needs both to show what each line holds.
  std::string text;
};

// The setup runs after the clusters exist and before any line does, so it may alter widths, break
// flags, styles and paragraph properties and the breaking sees them all. It is optional: calling
// an empty std::function would throw, hence the test before the call.
Broken broken(std::string text, float width, const std::function<void(ParaLayout&, Env&)>& setup = {}) {
  Broken b{make_layout(text), text};
  Env env(width);
  if (setup) setup(b.layout, env);
  break_lines(b.layout, env.env, 0, nullptr);
  return b;
}

TEST(BreakLines, WrapsAtTheLastOpportunity) {
  struct Case {
    const char* name;
    std::string text;
    float width;
    // The expected text of each line, trailing spaces and break characters included; "|" stands
    // for a line that holds nothing.
    std::vector<std::string> lines;
  };
  // In the first case "aaa bbb " reaches 70 and one more letter 80, but the next would reach 90,
  // so the line goes back to the opportunity after the space. In the second, four letters fill the
  // 40 exactly and the space after them still stays on the first line, although it ends at 45.
  const Case cases[] = {
      {"trailing spaces hang past the margin", "aaa bbb ccc", 80, {"aaa bbb ", "ccc"}},
      {"exactly full", "aaaa bbbb", 40, {"aaaa ", "bbbb"}},
      {"no opportunity: the line ends before what does not fit", "aaaaaaa", 50, {"aaaaa", "aa"}},
      {"a hyphen-minus is an opportunity", "aa-bbb", 40, {"aa-", "bbb"}},
      {"a line break ends the line and leaves an empty last line", "ab\n", 100, {"ab\n", "|"}},
      {"a page break too", "ab\fcd", 100, {"ab\f", "cd"}},
      {"an empty paragraph has one empty line", "", 100, {"|"}},
  };
  for (const Case& c : cases) {
    const Broken b = broken(c.text, c.width);
    EXPECT_EQ(line_texts(b.layout, b.text), c.lines) << c.name;
  }
}

TEST(BreakLines, LineRecords) {
  const Broken b = broken("aaa bbb ccc\n", 80);
  const std::vector<Line>& lines = b.layout.lines;
  ASSERT_EQ(lines.size(), 3u);
  // A line of n clusters has n + 1 positions: the start of each cluster and the end of the last.
  // The last step, from 65 to 70, is the trailing space.
  EXPECT_EQ(b.layout.xs(lines[0]).vec(), (std::vector<float>{0, 10, 20, 30, 35, 45, 55, 65, 70}));
  EXPECT_EQ(lines[0].brk, LineEnd::Wrapped);
  EXPECT_EQ(lines[1].brk, LineEnd::LineBreak);
  EXPECT_EQ(lines[2].brk, LineEnd::ParaEnd);
  // The text is 12 bytes long with its line break, so the empty line after the break starts and
  // ends at 12.
  EXPECT_EQ(lines[2].start, 12u);
  EXPECT_EQ(lines[2].end, 12u);
  // Even a line without clusters keeps one position, the place where its text would start.
  EXPECT_EQ(b.layout.xs(lines[2]).vec(), (std::vector<float>{0}));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(lines[i].top, 10.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(lines[i].height, 10);
    EXPECT_FLOAT_EQ(lines[i].baseline, lines[i].top + 8);
    EXPECT_FLOAT_EQ(lines[i].left, 0);
    // The edges are those of the room the line was given, not of its text, which ends at 70 on the
    // first line.
    EXPECT_FLOAT_EQ(lines[i].right, 80);
    EXPECT_TRUE(lines[i].sides().vis.empty());
  }
  EXPECT_FLOAT_EQ(b.layout.height, 30);
}

// Cluster 2 is the "b", made 80 wide on a line of 50. It has to be placed all the same, or filling
// could never get past it. Its line runs on to 85 because the space after it stays there too.
TEST(BreakLines, AClusterWiderThanTheLineStandsAlone) {
  const Broken b = broken("a b c", 50, [](ParaLayout& l, Env&) { l.clusters[2].width = 80; });
  EXPECT_EQ(line_texts(b.layout, b.text), (std::vector<std::string>{"a ", "b ", "c"}));
  EXPECT_FLOAT_EQ(b.layout.lines[1].back_x(), 85);
}

TEST(BreakLines, Tabs) {
  using doc::TabAlign;
  using doc::TabStop;
  struct Case {
    const char* name;
    std::string text;
    std::vector<TabStop> stops;
    float indent_left, indent_first;
    // The start of each cluster and the end of the last, so the entry after a tab's own start
    // shows where the tab led.
    std::vector<float> xs;
  };
  // The "a" ends at 10. A right stop at 100 puts "bb", 20 wide, at 80; a center stop puts it at
  // 90, half on each side; a decimal stop puts "1" at 90 so that the point starts at 100. With a
  // left indent of 50 and a first line indent of -50 the line starts at 0, and the tab goes to 50,
  // past the default stop at 36; only the explicit stop at 30 comes before it.
  const Case cases[] = {
      {"default stops every 36 from the box edge", "a\tb", {}, 0, 0, {0, 10, 36, 46}},
      {"default stops ignore the indent", "a\tb", {}, 20, 0, {20, 30, 36, 46}},
      {"left stop", "a\tb", {{50, TabAlign::Left}}, 0, 0, {0, 10, 50, 60}},
      {"a stop within 0.01 is passed over", "a\tb", {{10.005f, TabAlign::Left}, {60, TabAlign::Left}}, 0, 0,
       {0, 10, 60, 70}},
      {"right stop aligns the end", "a\tbb", {{100, TabAlign::Right}}, 0, 0, {0, 10, 80, 90, 100}},
      {"center stop centres the text", "a\tbb", {{100, TabAlign::Center}}, 0, 0, {0, 10, 90, 100, 110}},
      {"decimal stop aligns the point", "a\t1.5", {{100, TabAlign::Decimal}}, 0, 0, {0, 10, 90, 100, 110, 120}},
      {"the hanging indent is a stop", "a\tb", {}, 50, -50, {0, 10, 50, 60}},
      {"an explicit stop before the hanging indent wins", "a\tb", {{30, TabAlign::Left}}, 50, -50,
       {0, 10, 30, 40}},
  };
  for (const Case& c : cases) {
    const Broken b = broken(c.text, 200, [&](ParaLayout& l, Env&) {
      l.para.edit().tabs = c.stops;
      l.para.edit().indent_left = c.indent_left;
      l.para.edit().indent_first = c.indent_first;
    });
    // An assertion, not an expectation, because the next line reads the first line of the layout;
    // a failure here also ends the test before the remaining cases.
    ASSERT_EQ(b.layout.lines.size(), 1u) << c.name;
    EXPECT_EQ(b.layout.xs(b.layout.lines[0]).vec(), c.xs) << c.name;
  }
}

TEST(BreakLines, TabLeadersAndStopsBeyondTheLine) {
  const Broken led = broken("a\tb", 200, [](ParaLayout& l, Env&) {
    l.para.edit().tabs = {{80, doc::TabAlign::Right, doc::TabLeader::Dot}};
  });
  // The leader is recorded on the line with the tab's place in the text, here 1, just after the
  // "a".
  EXPECT_EQ(led.layout.lines[0].sides().leaders, (std::vector<std::pair<uint64_t, doc::TabLeader>>{{1, doc::TabLeader::Dot}}));
  // A left stop past the right edge sends what follows to the next line.
  const Broken past = broken("aa\tb", 50, [](ParaLayout& l, Env&) { l.para.edit().tabs = {{70, doc::TabAlign::Left}}; });
  // The "b" would have to start at 70 on a line that ends at 50. The tab itself stays behind with
  // "aa".
  EXPECT_EQ(line_texts(past.layout, past.text), (std::vector<std::string>{"aa\t", "b"}));
}

TEST(NextTab, Stops) {
  using doc::TabAlign;
  const std::vector<doc::TabStop> stops = {{72, TabAlign::Right, doc::TabLeader::Dot}, {144, TabAlign::Left}};
  // From 0 the answer is the explicit stop at 72 and not the default one at 36: default stops
  // count only after the last explicit stop.
  EXPECT_EQ(next_tab(0, stops, 36, std::nullopt), (FoundTab{72, TabAlign::Right, doc::TabLeader::Dot}));
  // 72 is less than 0.01 ahead, so it counts as already reached and the next stop is taken.
  EXPECT_EQ(next_tab(71.995f, stops, 36, std::nullopt).pos, 144);
  // Past the last explicit stop the next multiple of 36 serves: 180 is 5 times 36. The line below
  // starts within 0.01 of 180 and so moves on to 216.
  EXPECT_EQ(next_tab(150, stops, 36, std::nullopt), (FoundTab{180, TabAlign::Left, doc::TabLeader::None}));
  EXPECT_EQ(next_tab(179.995f, {}, 36, std::nullopt).pos, 216);
  // The result is capped at 1,000,000, so for a position beyond that it lies behind the position
  // asked about.
  EXPECT_EQ(next_tab(2'000'000, {}, 36, std::nullopt).pos, 1'000'000);
  // The last argument is the hanging indent, which acts as one more stop: 40 comes before the
  // explicit stop at 72.
  EXPECT_EQ(next_tab(10, stops, 36, 40.0f).pos, 40);
}

TEST(BreakLines, AlignmentAndJustification) {
  struct Case {
    const char* name;
    std::string text;
    float width;
    doc::Align align;
    uint32_t compat;
    // One list of positions for each expected line, so the number of lists also fixes the number
    // of lines.
    std::vector<std::vector<float>> xs;
  };
  using doc::Align;
  // Trailing spaces do not count when the free room is worked out: "ab cd" is 45 wide, so centring
  // in 100 starts it at 27.5 and right alignment at 55. Justified in 50, the 5 left over widen the
  // one inner space from 5 to 10. "ab cd ef" is 70 wide with two spaces that may each give up 1, a
  // fifth of 5: it fits in 68 at mode 15, but in 67 it wraps, and the remaining space grows by 22
  // to 27.
  const Case cases[] = {
      {"left", "ab cd ", 100, Align::Left, 15, {{0, 10, 20, 25, 35, 45, 50}}},
      {"center leaves trailing spaces out", "ab cd ", 100, Align::Center, 15, {{27.5f, 37.5f, 47.5f, 52.5f, 62.5f, 72.5f, 77.5f}}},
      {"right", "ab cd ", 100, Align::Right, 15, {{55, 65, 75, 80, 90, 100, 105}}},
      {"justify stretches inner spaces, not the last line", "ab cd ef", 50, Align::Justify, 14,
       {{0, 10, 20, 30, 40, 50, 55}, {0, 10, 20}}},
      {"justify leaves a line before a line break", "ab cd\nef", 100, Align::Justify, 14,
       {{0, 10, 20, 25, 35, 45, 45}, {0, 10, 20}}},
      {"distribute stretches every line", "ab", 100, Align::Distribute, 14, {{0, 90, 100}}},
      {"shrink narrows inner spaces by up to a fifth", "ab cd ef", 68, Align::Justify, 15,
       {{0, 10, 20, 24, 34, 44, 48, 58, 68}}},
      {"no shrinking at compatibility mode 14: wrapped and stretched", "ab cd ef", 68, Align::Justify, 14,
       {{0, 10, 20, 48, 58, 68, 73}, {0, 10, 20}}},
      {"no shrinking beyond a fifth", "ab cd ef", 67, Align::Justify, 15,
       {{0, 10, 20, 47, 57, 67, 72}, {0, 10, 20}}},
  };
  for (const Case& c : cases) {
    const Broken b = broken(c.text, c.width, [&](ParaLayout& l, Env& e) {
      l.para.edit().align = c.align;
      e.doc.settings.compat_mode = c.compat;
    });
    ASSERT_EQ(b.layout.lines.size(), c.xs.size()) << c.name;
    // Comparing whole vectors is exact, without the tolerance of EXPECT_FLOAT_EQ, so a change in
    // how positions are added up can fail here by rounding alone.
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_EQ(b.layout.xs(b.layout.lines[i]).vec(), c.xs[i]) << c.name << " line " << i;
  }
}

TEST(BreakLines, Hyphenation) {
  // "~" is a hyphenation point (a soft hyphen's cluster) after each pair.
  auto hyphenated = [](std::string text, float width, uint32_t limit, float zone) {
    return broken(text, width, [&](ParaLayout& l, Env& e) {
      // The same index serves clusters and bytes, which holds only while every character of the
      // text is a single byte with a cluster of its own.
      for (size_t i = 0; i < l.clusters.size(); ++i)
        if (text[i] == '~') {
          // Both marks are needed: the flag lets a line end here, and the entry in the hyphens
          // list makes such an end show a hyphen. The loop adds the entries in rising order.
          l.clusters[i].brk = true;
          l.sides_mut().hyphens.push_back(static_cast<uint32_t>(i));
        }
      e.doc.settings.consecutive_hyphen_limit = limit;
      e.doc.settings.hyphenation_zone = zone;
    });
  };
  // A limit of 0 means no limit: three lines in a row end with a hyphen.
  const Broken free = hyphenated("ab~cd~ef~gh", 35, 0, 18);
  EXPECT_EQ(line_texts(free.layout, free.text), (std::vector<std::string>{"ab~", "cd~", "ef~", "gh"}));
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(free.layout.lines[i].sides().hyphen) << i;
  EXPECT_FALSE(free.layout.lines[3].sides().hyphen);

  // With a limit of 2 the third line may not end with a hyphen.
  const Broken limited = hyphenated("ab~cd~ef~gh", 35, 2, 18);
  EXPECT_EQ(line_texts(limited.layout, limited.text), (std::vector<std::string>{"ab~", "cd~", "ef~g", "h"}));
  // With the hyphenation point refused and no other opportunity on the line, it is filled with
  // what fits and cut inside "gh". A cut of that kind shows no hyphen.
  EXPECT_FALSE(limited.layout.lines[2].sides().hyphen);

  // A plain break whose gap to the edge is within the zone wins.
  const Broken wide_zone = hyphenated("aa bb~cc", 60, 0, 40);
  // Ending after "aa" leaves at most 40 of the 60 unused, which is within a zone of 40, so the
  // word stays whole. With a zone of 18 the gap is too large and the hyphenation point further on
  // is used.
  EXPECT_EQ(line_texts(wide_zone.layout, wide_zone.text), (std::vector<std::string>{"aa ", "bb~cc"}));
  const Broken narrow_zone = hyphenated("aa bb~cc", 60, 0, 18);
  EXPECT_EQ(line_texts(narrow_zone.layout, narrow_zone.text), (std::vector<std::string>{"aa bb~", "cc"}));
}

TEST(BreakLines, LineHeightBySpacingRuleAndGrid) {
  using Rule = doc::LineSpacing::Rule;
  struct Case {
    const char* name;
    Rule rule;
    float value;
    float pitch;  // 0: no grid
    float height, baseline;
  };
  // The text reaches 8 above the baseline and 2 below. A multiple adds its extra room below, so
  // the baseline stays at 8; the at-least and exact rules change the room above, giving 20 - 2 =
  // 18 and 7 - 2 = 5. A grid rounds the height up to whole pitches and halves the rest: (18 - 10)
  // / 2 = 4 moves the baseline to 12.
  const Case cases[] = {
      {"single", Rule::Multiple, 1, 0, 10, 8},
      {"one and a half", Rule::Multiple, 1.5f, 0, 15, 8},
      {"at least, more than the text", Rule::AtLeast, 20, 0, 20, 18},
      {"at least, less than the text", Rule::AtLeast, 4, 0, 10, 8},
      {"exactly", Rule::Exactly, 7, 0, 7, 5},
      {"grid: one pitch, text centred", Rule::Multiple, 1, 18, 18, 12},
      {"grid: a height of exactly one pitch stays one", Rule::Multiple, 1, 10, 10, 8},
      {"grid: just over one pitch takes two", Rule::Multiple, 1, 9.99f, 19.98f, 8 + 4.99f},
  };
  for (const Case& c : cases) {
    const Broken b = broken("ab", 100, [&](ParaLayout& l, Env& e) {
      l.para.edit().line_spacing = {c.rule, c.value};
      // A pitch of 0 leaves the grid off, so the spacing rule alone decides.
      e.env.grid.on = c.pitch > 0;
      e.env.grid.line_pitch = c.pitch;
    });
    EXPECT_FLOAT_EQ(b.layout.lines[0].height, c.height) << c.name;
    EXPECT_FLOAT_EQ(b.layout.lines[0].baseline, c.baseline) << c.name;
  }
}

TEST(BreakLines, EachLineIsAsTallAsWhatItHoldsWhereverThatStands) {
  // Lines "abc ", "def ", "gh": a raised letter inside the first, a
  // picture inside the second, a taller style at the end of the third.
  const Broken b = broken("abc def gh", 35, [](ParaLayout& l, Env&) {
    // The new style gets index 1, which relies on the fixture's layout having a single style
    // before it.
    l.styles.edit().push_back(plain_style(12, 3));
    l.clusters[5].kind = ClusterKind::Object;
    l.clusters[9].style = 1;
    l.sides_mut().extents = {{.cluster = 1, .object = 0, .ascent = 20, .descent = 0},
                             {.cluster = 5, .object = 0, .ascent = 30, .descent = 0}};
  });
  ASSERT_EQ(line_texts(b.layout, b.text), (std::vector<std::string>{"abc ", "def ", "gh"}));
  // Each pair is height and baseline. The raised letter needs 20 above the baseline and the plain
  // text 2 below, giving 22. The picture's line starts there, is 30 + 2 high and has its baseline
  // at 22 + 30 = 52. The last starts at 54, and its taller style puts the baseline at 54 + 12 =
  // 66.
  const std::vector<std::pair<float, float>> want = {{22, 20}, {32, 52}, {15, 66}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_FLOAT_EQ(b.layout.lines[i].height, want[i].first) << "line " << i;
    EXPECT_FLOAT_EQ(b.layout.lines[i].baseline, want[i].second) << "line " << i;
  }
}

TEST(BreakLines, Exclusions) {
  // An exclusion across the whole width pushes the first line below it.
  const Broken below = broken("ab", 100, [](ParaLayout&, Env& e) {
    // The box itself is only 10 wide; the flag after its edges makes it block the whole row down
    // to 25.
    e.env.exclusions.push_back(Exclusion{0, 25, 0, 10, true, nullptr, doc::WrapText::BothSides});
  });
  EXPECT_FLOAT_EQ(below.layout.lines[0].top, 25);
  EXPECT_FLOAT_EQ(below.layout.height, 35);
  // A box in the middle leaves two spans, each taking a line of the row.
  const Broken beside = broken("aa bb cc dd", 100, [](ParaLayout&, Env& e) {
    // The spans 0 to 40 and 60 to 100 have room for one word each, since a second would end 45
    // from the start. At 10 the box is over, so "cc dd" gets the full width.
    e.env.exclusions.push_back(Exclusion{0, 10, 40, 60, false, nullptr, doc::WrapText::BothSides});
  });
  EXPECT_EQ(line_texts(beside.layout, beside.text), (std::vector<std::string>{"aa ", "bb ", "cc dd"}));
  // Set on a line that another one follows in the same row: the second line has the same top, 0,
  // and starts at 60.
  EXPECT_TRUE(beside.layout.lines[0].more_in_row);
  EXPECT_FLOAT_EQ(beside.layout.lines[1].left, 60);
  EXPECT_FLOAT_EQ(beside.layout.lines[1].top, 0);
  EXPECT_FLOAT_EQ(beside.layout.lines[2].top, 10);
}

TEST(RowSpans, FreeSpans) {
  using doc::WrapText;
  using Spans = std::vector<std::pair<float, float>>;
  struct Case {
    const char* name;
    std::vector<Exclusion> exclusions;
    Spans spans;
    // Where to try again when the row has no usable span; compared only in that case, so the zeros
    // in the other rows say nothing.
    float retry;
  };
  // Each box made here reaches from 0 to 30 and so meets the tested band from 0 to 10. When it
  // leaves no span, the next try is at its bottom edge, 30.
  auto box = [](float left, float right, WrapText side = WrapText::BothSides, bool top_bottom = false) {
    return Exclusion{0, 30, left, right, top_bottom, nullptr, side};
  };
  const Case cases[] = {
      {"nothing in the way", {}, {{0, 100}}, 0},
      {"a box below the band", {Exclusion{20, 30, 0, 100, false, nullptr, WrapText::BothSides}}, {{0, 100}}, 0},
      {"top and bottom", {box(40, 60, WrapText::BothSides, true)}, {}, 30},
      {"both sides", {box(40, 60)}, {{0, 40}, {60, 100}}, 0},
      {"a span under 20 is dropped", {box(15, 100)}, {}, 30},
      {"text on the left only", {box(40, 60, WrapText::Left)}, {{0, 40}}, 0},
      {"text on the right only", {box(40, 60, WrapText::Right)}, {{60, 100}}, 0},
      {"largest: equal gaps keep the left", {box(40, 60, WrapText::Largest)}, {{0, 40}}, 0},
      {"largest: the wider right", {box(20, 40, WrapText::Largest)}, {{40, 100}}, 0},
  };
  for (const Case& c : cases) {
    // The band runs from 0 to 10 between the edges 0 and 100. A box at 15 to 100 leaves a gap of
    // 15, which is under the minimum of 20 and is dropped.
    const RowSpans rs = row_spans(0, 10, 0, 100, c.exclusions);
    EXPECT_EQ(rs.spans, c.spans) << c.name;
    if (c.spans.empty()) {
      EXPECT_FLOAT_EQ(rs.retry_y, c.retry) << c.name;
    }
  }
}

TEST(BreakLines, RightToLeftParagraphIsMirrored) {
  const Broken b = broken("ab", 100, [](ParaLayout& l, Env&) {
    l.para.edit().bidi = true;
    l.para.edit().indent_left = 10;  // the start side: the right in a right-to-left paragraph
    // Level 2 is even, so the letters still run left to right inside the right-to-left paragraph.
    // Together they are 20 wide and end at the right edge, 100 - 10 = 90, which puts "a" at 70 and
    // "b" at 80.
    l.sides_mut().levels = {2, 2};
  });
  const Line& line = b.layout.lines[0];
  EXPECT_FLOAT_EQ(line.left, 0);
  EXPECT_FLOAT_EQ(line.right, 90);
  ASSERT_EQ(line.sides().vis.size(), 2u);
  EXPECT_FLOAT_EQ(line.sides().vis[0].x, 70);
  EXPECT_FLOAT_EQ(line.sides().vis[1].x, 80);
  EXPECT_TRUE(line.rtl);
}

TEST(BreakLines, DropCapIndentsItsLinesAndMovesItsGlyphs) {
  const Broken b = broken("Xaa bb cc dd", 50, [](ParaLayout& l, Env&) {
    // The cap takes no width in its line; its room comes from the indent of the lines beside it.
    l.clusters[0].width = 0;
    const Glyph x{5, 0, 0};
    l.glyphs.assign(l.clusters[0], std::span<const Glyph>(&x, 1));
    // One cluster, two lines, 20 of room for the cap and 16 for the letter alone.
    l.sides_mut().drop = DropCap{true, 1, 2, 20, 16};
  });
  EXPECT_EQ(line_texts(b.layout, b.text), (std::vector<std::string>{"Xaa ", "bb ", "cc dd"}));
  EXPECT_FLOAT_EQ(b.layout.lines[0].front_x(), 20);
  EXPECT_FLOAT_EQ(b.layout.lines[1].front_x(), 20);
  EXPECT_FLOAT_EQ(b.layout.lines[2].front_x(), 0);
  const ClusterGlyphs moved = b.layout.glyphs.of(b.layout.clusters[0]);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].id, 5u);
  // The first line's text starts at 20, so -20 brings the letter back to the left edge. The -10
  // lowers it by one line, onto the baseline of the second of its two lines.
  EXPECT_FLOAT_EQ(moved[0].x, -20);
  EXPECT_FLOAT_EQ(moved[0].y, -10);
}

// A cap in the margin leaves its lines their full width and ends where the
// text begins; a paragraph shorter than its cap is as tall as the cap's
// lines, so what follows starts below the letter.
TEST(BreakLines, DropCapKindsAndParagraphsShorterThanTheCap) {
  struct Case {
    const char* name;
    std::string text;
    doc::DropCapKind kind;
    uint8_t lines;
    std::vector<float> fronts;
    float glyph_x;
    // The paragraph's height in lines, which is more than the lines it has when the cap is taller
    // than the text.
    size_t height_lines;
    bool rtl = false;
  };
  // In the margin the letter moves left by its own width, 16, and ends where the text begins.
  // Right to left in the text, the line starts at 50 - 20 = 30 and the letter at 30 + 4 = 34, so
  // it ends at the right edge, 34 + 16 = 50.
  const Case cases[] = {
      {"in the text", "Xaa bb cc dd", doc::DropCapKind::Drop, 2, {20, 20, 0}, -20, 3},
      {"in the margin", "Xaa bb cc dd", doc::DropCapKind::Margin, 2, {0, 0}, -16, 2},
      {"in the text, one line of three", "Xa", doc::DropCapKind::Drop, 3, {20}, -20, 3},
      {"in the margin, one line of three", "Xa", doc::DropCapKind::Margin, 3, {0}, -16, 3},
      // Right to left (positions mirrored about the width, 50) the letter
      // begins at the right edge, or ends there.
      {"in the margin, right to left", "Xa", doc::DropCapKind::Margin, 3, {50}, 0, 3, true},
      {"in the text, right to left", "Xa", doc::DropCapKind::Drop, 3, {30}, 4, 3, true},
  };
  for (const Case& c : cases) {
    const Broken b = broken(c.text, 50, [&](ParaLayout& l, Env&) {
      l.clusters[0].width = 0;
      const Glyph x{5, 0, 0};
      l.glyphs.assign(l.clusters[0], std::span<const Glyph>(&x, 1));
      l.sides_mut().drop = DropCap{true, 1, c.lines, 20, 16};
      l.para.edit().drop_cap_kind = c.kind;
      if (c.rtl) {
        l.para.edit().bidi = true;
        // Levels are kept per byte of text; the odd level 1 makes all of it right to left.
        l.sides_mut().levels.assign(c.text.size(), 1);
      }
    });
    std::vector<float> fronts;
    for (const Line& line : b.layout.lines) fronts.push_back(line.front_x());
    EXPECT_EQ(fronts, c.fronts) << c.name;
    const ClusterGlyphs moved = b.layout.glyphs.of(b.layout.clusters[0]);
    ASSERT_EQ(moved.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(moved[0].x, c.glyph_x) << c.name;
    ASSERT_FALSE(b.layout.lines.empty()) << c.name;
    EXPECT_FLOAT_EQ(b.layout.height, static_cast<float>(c.height_lines) * b.layout.lines[0].height) << c.name;
  }
}

TEST(BreakLines, PositionsAreTheSameWhateverParagraphWasBrokenBefore) {
  // Filling keeps its working room from paragraph to paragraph: the lines
  // and positions of each paragraph below are those it has broken first,
  // after a paragraph far longer than the room kept, and after a short one.
  using doc::Align;
  using doc::TabAlign;
  struct Case {
    const char* name;
    std::string text;
    float width;
    Align align;
    std::vector<doc::TabStop> stops;
  };
  const Case cases[] = {
      {"justified lines", "ab cd ef gh ij kl", 50, Align::Justify, {}},
      {"a centre tab waiting for its text", "a\tbb cc dd", 80, Align::Left, {{60, TabAlign::Center}}},
      {"a right tab, then a wrapped line", "a\tbb cc dd ee ff", 70, Align::Right, {{50, TabAlign::Right}}},
      {"a word wider than the line", "abcdefghijkl mn", 40, Align::Left, {}},
      {"line breaks and spaces", "ab  \ncd ef\n", 100, Align::Center, {}},
  };
  // Gives both the text and the positions of the lines, so that a moved break and a shifted
  // cluster each show up as a difference.
  auto positions = [](const Case& c) {
    const Broken b = broken(c.text, c.width, [&](ParaLayout& l, Env&) {
      l.para.edit().align = c.align;
      l.para.edit().tabs = c.stops;
    });
    std::vector<std::vector<float>> out;
    for (const Line& line : b.layout.lines) out.push_back(b.layout.xs(line).vec());
    return std::pair(line_texts(b.layout, b.text), out);
  };
  std::vector<std::pair<std::vector<std::string>, std::vector<std::vector<float>>>> first;
  for (const Case& c : cases) first.push_back(positions(c));
  // At a width of 30 the long word is cut into lines of three letters, tens of thousands of them.
  const std::string long_text = std::string(100'000, 'a') + " b";
  for (const char* before : {"long", "short"}) {
    // The long or short paragraph is broken again before each case, so that every case directly
    // follows it and not another case.
    for (size_t i = 0; i < std::size(cases); ++i) {
      (void)broken(before == std::string("long") ? long_text : std::string("x y"), 30);
      EXPECT_EQ(positions(cases[i]), first[i]) << cases[i].name << " after a " << before << " paragraph";
    }
  }
}

TEST(BreakLines, EveryClusterOfAVeryLongParagraphIsOnALine) {
  // Each cluster is wider than the line, so each stands on a line of its
  // own: past the 200,001 lines a fixed cap used to stop at.
  ParaLayout layout = make_layout(std::string(250'000, 'a'));
  Env env(12);
  // At their usual 10 the letters would fit a line of 12; at 20 each one is wider than its line.
  for (Cluster& c : layout.clusters) c.width = 20;
  break_lines(layout, env.env, 0, nullptr);
  ASSERT_EQ(layout.lines.size(), 250'000u);
  // The cluster range is half open: the last line holds just cluster 249,999.
  EXPECT_EQ(layout.lines.back().cl_start, 249'999u);
  EXPECT_EQ(layout.lines.back().cl_end, 250'000u);
}

TEST(BreakLines, LongParagraphsBreakAsTheirPartsWhenLinesChangeLength) {
  // Thousands of lines of one length, then thousands of another: the
  // paragraph's lines are those of its two parts broken alone (no line of
  // one part has room for the other's first word at this width).
  const auto repeat = [](std::string_view unit, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  const std::string long_words = repeat("abcdefgh ", 3000);
  const std::string short_words = repeat("a ", 30'000);
  struct Case {
    const char* what;
    std::string first;
    std::string second;
  };
  const std::vector<Case> cases = {
      {"long lines, then short ones", long_words, short_words},
      {"short lines, then long ones", short_words, long_words},
  };
  // A long word with its space takes 85, and one more letter would end at 95. Six short words take
  // 90, and a seventh would end at 100. The 30,000 short words therefore fill exactly 5,000 lines,
  // and neither part's last line can take in anything from the other.
  constexpr float width = 92;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Broken whole = broken(c.first + c.second, width);
    std::vector<std::string> expected = line_texts(broken(c.first, width).layout, c.first);
    for (const std::string& line : line_texts(broken(c.second, width).layout, c.second)) expected.push_back(line);
    EXPECT_EQ(line_texts(whole.layout, whole.text), expected);
    // The last line must end at the last cluster, so nothing is left over at the end.
    EXPECT_EQ(whole.layout.lines.back().cl_end, whole.layout.clusters.size());
  }
}

TEST(BreakLines, ShortFirstLinesMakeNoRoomForALinePerCluster) {
  // Two thousand empty lines, then long ones: the line list holds no room
  // for a line per cluster (for a hostile paragraph of megabytes that would
  // be gigabytes), only what growing it needs.
  const std::string text = std::string(2000, '\n') + std::string(400'000, 'a');
  const Broken b = broken(text, 1000);
  const std::vector<Line>& lines = b.layout.lines;
  ASSERT_EQ(lines.size(), 2000u + 4000u);  // a line per break, then 100 letters of 10 points a line
  // A list that doubles as it grows has room for at most twice what it holds, here 12,000 lines,
  // while a line per cluster would be 402,000.
  EXPECT_LE(lines.capacity(), 2 * lines.size());
  EXPECT_EQ(lines.back().cl_end, b.layout.clusters.size());
}

}  // namespace
}  // namespace brivel::layout::para
