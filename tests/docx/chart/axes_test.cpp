// Chart axes: the options of axis elements, ranges rounded to scales, their
// ticks and labels, and the room axis labels take.

#include "docx/chart/support.h"

#include <limits>

namespace brivel::docx::test {
namespace {

// Used only as an input below. As a wanted value it could never pass, since EXPECT_NEAR fails when
// either side is not a number.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// An end taken from the data is rounded outwards to a multiple of the step. When it already lies
// on one, it moves a whole step further, so that the data do not touch the edge: 10 with step 2
// gives 12, and -12 gives -14, while 7 just rounds up to 8. An end at zero stays where it is.
TEST(ChartAxes, NiceScale) {
  struct Case {
    const char* name;
    double lo, hi;
    // When set, the range is stretched to take in zero before the step is chosen, as 5..5 shows by
    // starting at 0.
    bool zero;
    // An empty end is left to the rounding. A set end is used exactly as given, even off the step:
    // a lower end of 3 stays 3 beside a step of 20.
    Opt fixed_lo, fixed_hi;
    double want_lo, want_hi, want_step;
  };
  // The steps wanted here are 1, 2, 2.5, 5 or 10 times a power of ten. A range of no width is
  // first made one wide, so 0..0 becomes 0..1 with step 0.2, and the top, lying on a step, moves
  // to 1.2. Ends that leave no usable range give the fixed fallback 0..1 by 0.2 instead of an
  // error.
  const Case cases[] = {
      {"0..10 widened by a step at the top", 0, 10, true, {}, {}, 0, 12, 2},
      {"-3..7", -3, 7, true, {}, {}, -4, 8, 2},
      {"ending at zero is not widened above", -12, -2, true, {}, {}, -14, 0, 2},
      {"a positive start is not widened below", 100, 110, false, {}, {}, 100, 112, 2},
      {"5..5 widens to 5..6 first", 5, 5, true, {}, {}, 0, 7, 1},
      {"0..0", 0, 0, true, {}, {}, 0, 1.2, 0.2},
      {"percent-stacked ends", 0, 0.8, true, 0.0, 1.0, 0, 1, 0.2},
      {"fixed lower end kept", 0, 100, true, 3.0, {}, 3, 120, 20},
      {"fixed ends equal: fallback", 0, 10, true, 5.0, 5.0, 0, 1, 0.2},
      {"fixed ends reversed: fallback", 0, 10, true, 8.0, 2.0, 0, 1, 0.2},
      {"not a number: fallback", NaN, 3, true, {}, {}, 0, 1, 0.2},
      {"step 2.5", 0, 17, true, {}, {}, 0, 20, 2.5},
      {"step 5", 0, 32, true, {}, {}, 0, 35, 5},
      {"step 10 × the power", 0, 65, true, {}, {}, 0, 70, 10},
  };
  for (const Case& c : cases) {
    const ch::Scale s = ch::nice_scale(c.lo, c.hi, c.zero, c.fixed_lo, c.fixed_hi);
    // A tolerance is needed because steps such as 0.2 have no exact binary form, and an end like
    // 1.2 computed from them may differ in its last bits.
    EXPECT_NEAR(s.lo, c.want_lo, 1e-12) << c.name;
    EXPECT_NEAR(s.hi, c.want_hi, 1e-12) << c.name;
    EXPECT_NEAR(s.step, c.want_step, 1e-12) << c.name;
  }

  using Ticks = std::vector<double>;
  EXPECT_EQ(ch::nice_scale(0, 10, true, {}, {}).ticks(), (Ticks{0, 2, 4, 6, 8, 10, 12}));
  // Ticks count up from the lower end, not from a multiple of the step. The next one, 123, would
  // pass the upper end of 120 and is left out.
  EXPECT_EQ(ch::nice_scale(0, 100, true, 3.0, {}).ticks(), (Ticks{3, 23, 43, 63, 83, 103})) << "not re-aligned";
  // Just the count is compared, as multiples of 0.2 are inexact: 0 to 1 by 0.2 makes six ticks,
  // and 0 to 1.2 makes seven.
  EXPECT_EQ(ch::nice_scale(0, 0.8, true, 0.0, 1.0).ticks().size(), 6u);
  EXPECT_EQ(ch::nice_scale(0, 0, true, {}, {}).ticks().size(), 7u);
  // 0.30000000000000004 stays in by the tolerance.
  EXPECT_EQ((ch::Scale{0, 0.3, 0.1}).ticks(), (Ticks{0, 0.1, 0.2, 0.1 * 3}));
  // Without the cap this scale would give 1,001 ticks, so a tiny step beside a wide range cannot
  // flood the chart.
  EXPECT_EQ((ch::Scale{0, 1000, 1}).ticks().size(), 21u) << "at most 21 ticks";
  // A step longer than the range still leaves the tick at the lower end.
  EXPECT_EQ((ch::Scale{0, 1, 5}).ticks(), (Ticks{0}));
}

TEST(ChartAxes, AxisElements) {
  // Wraps the children in a value axis that declares both namespace prefixes, so that the cases
  // can use c: and a: elements without repeating the declarations.
  const auto read = [](std::string_view inner) {
    const auto root = xml::parse("<c:valAx xmlns:c=\"" + std::string(uri::NS_C) + "\" xmlns:a=\"" +
                                 std::string(uri::NS_A) + "\">" + std::string(inner) + "</c:valAx>");
    EXPECT_TRUE(root);
    return ch::axis(&*root);
  };
  // A null pointer stands for an axis the chart does not have, and reads as deleted with nothing
  // to draw. An axis element without children is different: it is present, and its line shows.
  const ch::AxisOpts none = ch::axis(nullptr);
  EXPECT_TRUE(none.deleted);
  EXPECT_FALSE(none.line || none.gridlines || none.mid_cat);
  const ch::AxisOpts empty = read("");
  EXPECT_FALSE(empty.deleted);
  EXPECT_TRUE(empty.line);

  struct Case {
    const char* name;
    std::string inner;
    bool deleted, gridlines, line, mid_cat;
    Opt min, max;
    // Empty means that the axis brings no code of its own, which is not the same as an empty code:
    // formatCode="" must come back as "" and not as nothing.
    std::optional<std::string> format;
  };
  // Flags and limits are read after trimming blanks, but the words are case-sensitive, so "True"
  // does not delete an axis. A limit that is no finite number is dropped and leaves that end to
  // the rounding. Just sourceLinked="1" discards the code; the word "true" does not.
  const Case cases[] = {
      {"delete with blanks", R"(<c:delete val=" true "/>)", true, false, true, false, {}, {}, {}},
      {"delete True is not", R"(<c:delete val="True"/>)", false, false, true, false, {}, {}, {}},
      {"delete 1", R"(<c:delete val="1"/>)", true, false, true, false, {}, {}, {}},
      {"gridlines and mid-category", R"(<c:majorGridlines/><c:crossBetween val="midCat"/>)", false, true, true, true,
       {}, {}, {}},
      {"between", R"(<c:crossBetween val="between"/>)", false, false, true, false, {}, {}, {}},
      {"line hidden", R"(<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>)", false, false, false, false, {}, {}, {}},
      {"line shown", R"(<c:spPr><a:ln><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></c:spPr>)", false,
       false, true, false, {}, {}, {}},
      {"limits", R"(<c:scaling><c:min val=" -5 "/><c:max val="1e2"/></c:scaling>)", false, false, true, false, -5.0,
       100.0, {}},
      {"unreadable limits", R"(<c:scaling><c:min val="low"/><c:max val="inf"/></c:scaling>)", false, false, true, false,
       {}, {}, {}},
      {"linked format", R"(<c:numFmt formatCode="0.0" sourceLinked="1"/>)", false, false, true, false, {}, {}, {}},
      {"sourceLinked true keeps the code", R"(<c:numFmt formatCode="0.0" sourceLinked="true"/>)", false, false, true,
       false, {}, {}, "0.0"},
      {"empty code kept", R"(<c:numFmt formatCode=""/>)", false, false, true, false, {}, {}, ""},
      {"no code", R"(<c:numFmt sourceLinked="0"/>)", false, false, true, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const ch::AxisOpts o = read(c.inner);
    EXPECT_EQ(o.deleted, c.deleted) << c.name;
    EXPECT_EQ(o.gridlines, c.gridlines) << c.name;
    EXPECT_EQ(o.line, c.line) << c.name;
    EXPECT_EQ(o.mid_cat, c.mid_cat) << c.name;
    EXPECT_EQ(o.min, c.min) << c.name;
    EXPECT_EQ(o.max, c.max) << c.name;
    EXPECT_EQ(o.format, c.format) << c.name;
  }
}

TEST(ChartAxes, RangesOfCharts) {
  const std::vector<std::string> high = {"100", "105", "110"};
  struct Case {
    const char* name;
    std::string plot;
    double lo, hi;
  };
  // The wanted ends include the rounding tested in NiceScale: columns over 0..110 get step 20 and
  // end at 120. Stacked series add up positive and negative values apart, here 3 + 4 = 7 and -2 -
  // 2 = -4, and with step 2 the range becomes -6..8, since -4 lies on a step and 7 does not.
  const Case cases[] = {
      // Spread 10 / 110 is under 1/6: a line leaves zero out.
      {"line near 100", "<c:lineChart>" + ser("A", high) + "</c:lineChart>", 100, 112},
      {"columns include zero", "<c:barChart>" + ser("A", high) + "</c:barChart>", 0, 120},
      {"areas include zero", "<c:areaChart>" + ser("A", high) + "</c:areaChart>", 0, 120},
      {"negative line", "<c:lineChart>" + ser("A", {"-100", "-110"}) + "</c:lineChart>", -112, -100},
      // (6 - 5) / 6 is exactly 1/6: zero is included.
      {"spread of exactly a sixth", "<c:lineChart>" + ser("A", {"5", "6"}) + "</c:lineChart>", 0, 7},
      {"stacked sums", "<c:barChart><c:grouping val=\"stacked\"/>" + ser("A", {"3", "-2"}) + ser("B", {"4", "-2"}) +
                           "</c:barChart>", -6, 8},
      {"nothing entered", "<c:barChart>" + ser("A", {"", ""}) + "</c:barChart>", 0, 1.2},
      {"fixed axis ends", "<c:barChart>" + ser("A", high) + "</c:barChart>" +
                               R"(<c:valAx><c:scaling><c:min val="50"/><c:max val="150"/></c:scaling></c:valAx>)",
       50, 150},
  };
  for (const Case& c : cases) {
    const auto chart = parse(plot_space(c.plot));
    ASSERT_TRUE(chart) << c.name;
    const ch::Axes a = ch::Axes::of(*chart);
    EXPECT_NEAR(a.value_scale.lo, c.lo, 1e-9) << c.name;
    EXPECT_NEAR(a.value_scale.hi, c.hi, 1e-9) << c.name;
    // None of these kinds has a numeric X axis; a scatter chart, further down, must have one.
    EXPECT_FALSE(a.x_scale) << c.name;
  }

  // Tick labels in the value format at the step; percent-stacked in "0%".
  const auto pct = parse(plot_space("<c:barChart><c:grouping val=\"percentStacked\"/>" + ser("A", {"1"}) +
                                    ser("B", {"3"}) + "</c:barChart>"));
  const ch::Axes pa = ch::Axes::of(*pct);
  std::vector<std::string> labels;
  for (const auto& [v, t] : pa.value_ticks) labels.push_back(t);
  EXPECT_EQ(labels, (std::vector<std::string>{"0%", "20%", "40%", "60%", "80%", "100%"}));
  // The range 0..0.3 gets step 0.05 and, since 0.3 lies on a step, ends at 0.35. The labels need
  // two decimals to tell such ticks apart.
  const auto general = parse(plot_space("<c:barChart>" + ser("A", {"0", "0.3"}) + "</c:barChart>"));
  labels.clear();
  // The loop runs over a data member of a temporary, which keeps the whole temporary alive until
  // the loop ends.
  for (const auto& [v, t] : ch::Axes::of(*general).value_ticks) labels.push_back(t);
  EXPECT_EQ(labels, (std::vector<std::string>{"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30", "0.35"}))
      << "a plain code shows the decimals of the step";

  // Scatter X ticks: dates by the X values' format, zero left out.
  const std::string xs = "<c:ser><c:xVal>" + num_cache({"45292", "45299"}, "d-mmm") + "</c:xVal><c:yVal>" +
                         num_cache({"1", "2"}) + "</c:yVal></c:ser>";
  const auto sc = parse(plot_space("<c:scatterChart>" + xs + "</c:scatterChart>"));
  // The X values are 1 and 8 January 2024. The start is positive and stays put, while the end lies
  // on a step of one day and moves on to 45300, hence the last label "9-Jan".
  const ch::Axes sa = ch::Axes::of(*sc);
  ASSERT_TRUE(sa.x_scale);
  EXPECT_DOUBLE_EQ(sa.x_scale->lo, 45292);
  EXPECT_DOUBLE_EQ(sa.x_scale->step, 1);
  ASSERT_FALSE(sa.x_ticks.empty());
  EXPECT_EQ(sa.x_ticks.front().second, "1-Jan");
  EXPECT_EQ(sa.x_ticks.back().second, "9-Jan");
}

TEST(ChartAxes, Margins) {
  // Horizontal bars: a long label takes 0.4 of the width and wraps there.
  ch::Chart bars;
  // A character counts as 0.55 of the font size, 4.95 at the default size 9, and a line of text as
  // 1.3 of it, 11.7. The label may take 0.4 × 200 = 80, which holds 16 characters: "North East"
  // fits, "North East Region" with 17 does not. The left margin is those 80 and a gap of 4.
  bars.kind = ch::Kind::Bar;
  bars.horizontal = true;
  bars.categories = {"North East Region of the country", "West"};
  bars.category_count = 2;
  const ch::Axes none;
  const ch::Margins hb = ch::axis_margins(bars, none, {0, 0, 200, 100});
  EXPECT_FLOAT_EQ(hb.left, 84);
  EXPECT_EQ(hb.lines[0], (std::vector<std::string>{"North East", "Region of the", "country"}));
  EXPECT_FLOAT_EQ(hb.bottom, 11.7f + 4);
  EXPECT_FLOAT_EQ(hb.top, 0);
  bars.category_axis.deleted = true;
  bars.value_axis.deleted = true;
  const ch::Margins gone = ch::axis_margins(bars, none, {0, 0, 200, 100});
  EXPECT_FLOAT_EQ(gone.left, 0);
  EXPECT_FLOAT_EQ(gone.bottom, 0);
  // A deleted category axis has no wrapped labels at all, so a caller must not index the lines
  // before checking for it.
  EXPECT_TRUE(gone.lines.empty());

  // Twelve upright categories whose words are 1.485 slots wide: every
  // second label.
  ch::Chart cols;
  cols.kind = ch::Kind::Bar;
  cols.categories = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  cols.category_count = 12;
  cols.value_axis.deleted = true;
  // Each slot is 120 / 12 = 10 wide and "Jan" measures 3 × 4.95 = 14.85, so neighbours would
  // overlap and the labels are thinned out.
  const ch::Margins m = ch::axis_margins(cols, none, {0, 0, 120, 100});
  EXPECT_FLOAT_EQ(m.left, 0);
  EXPECT_EQ(m.every, 2u);
  EXPECT_FLOAT_EQ(m.top, 0) << "value axis deleted";
  EXPECT_FLOAT_EQ(m.bottom, 11.7f + 4);

  // Tick labels size the left margin; wrapped lines the bottom.
  cols.value_axis.deleted = false;
  cols.categories = {"one two three", "x"};
  cols.category_count = 2;
  ch::Axes ticks;
  // "1,000" is the widest tick label: 5 × 4.95 + 4 = 28.75 goes to the left margin. That leaves
  // 41.25 for two categories, so the slots depend on the tick labels and the left margin has to be
  // known before the category labels are wrapped.
  ticks.value_ticks = {{0, "0"}, {100, "1,000"}};
  const ch::Margins t = ch::axis_margins(cols, ticks, {0, 0, 70, 100});
  EXPECT_FLOAT_EQ(t.left, 5 * 4.95f + 4);
  EXPECT_EQ(t.lines[0].size(), 3u) << "slot of 20.6 fits one word a line";
  EXPECT_FLOAT_EQ(t.bottom, 3 * 11.7f + 4);
  EXPECT_FLOAT_EQ(t.top, 0.5f * 11.7f);
  cols.value_axis.deleted = false;
  // Without tick labels the gap of 4 remains, as the value axis itself is still there.
  ticks.value_ticks.clear();
  EXPECT_FLOAT_EQ(ch::axis_margins(cols, ticks, {0, 0, 70, 100}).left, 4) << "no ticks";
}

}  // namespace
}  // namespace brivel::docx::test
