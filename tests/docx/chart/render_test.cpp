// Chart parts drawn as items: the entry and chart area, title, legend, pie
// and doughnut slices, data labels, and the cartesian plots.

#include "docx/chart/support.h"

#include <cmath>
#include <limits>

namespace brivel::docx::test {
namespace {

using doc::PathSeg;
using doc::item::Path;
using doc::item::Shape;
using doc::item::Text;

// Draws with the shared test theme, which supplies the palette colours expected below. Sizes are
// in points, and y grows downwards in the items that come back.
std::vector<doc::GraphicItem> draw(const El& root, float w, float h) { return ch::chart_items(root, theme(), w, h); }

// std::get throws when the segment is of another kind, so a wrong path shape fails the test
// instead of being misread.
const PathSeg::Move& move_of(const PathSeg& s) { return std::get<PathSeg::Move>(s.value); }
const PathSeg::Line& line_of(const PathSeg& s) { return std::get<PathSeg::Line>(s.value); }

size_t count_cubics(const Path& p) {
  size_t n = 0;
  for (const auto& s : p.segs) n += std::holds_alternative<PathSeg::Cubic>(s.value);
  return n;
}

// Picks out slices, bars and areas, since gridlines, axis lines and line series carry a stroke
// without a fill. Drawing order is kept, so an index into the result is the order in which the
// shapes were drawn.
std::vector<Path> filled(const std::vector<doc::GraphicItem>& items) {
  std::vector<Path> out;
  for (const Path& p : of_kind<Path>(items))
    if (p.fill) out.push_back(p);
  return out;
}

// Matches the exact stroke colour, which is how the tests tell axis lines (BFBFBF) from gridlines
// (D9D9D9).
std::vector<Path> stroked(const std::vector<doc::GraphicItem>& items, doc::Rgb colour) {
  std::vector<Path> out;
  for (const Path& p : of_kind<Path>(items))
    if (p.stroke == colour) out.push_back(p);
  return out;
}

// Both axes deleted: the plot frame is the plot rectangle itself.
const std::string NO_AXES = R"(<c:catAx><c:delete val="1"/></c:catAx><c:valAx><c:delete val="1"/></c:valAx>)";
const std::string SHOWN = R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)";

// The top and bottom of a bar path (move, line, line, line, close).
std::pair<float, float> bar_span(const Path& p) {
  // Relies on the path starting along the top edge: segment 0 is a top corner and segment 2 ends
  // at a bottom one. If the corners were emitted in another order, the callers' top and bottom
  // would be swapped or equal.
  return {move_of(p.segs[0]).y, line_of(p.segs[2]).y};
}

TEST(ChartDraw, EntryAndChartArea) {
  const El pie = plot_space("<c:pieChart>" + ser("", {"1"}) + "</c:pieChart>");
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and infinite sizes each give no items at all, not even the chart area.
  for (auto [w, h] : {std::pair{0.0f, 100.0f}, {100.0f, -1.0f}, {nan, 100.0f}, {100.0f, inf}})
    EXPECT_TRUE(draw(pie, w, h).empty()) << w << " x " << h;
  EXPECT_TRUE(draw(plot_space("<c:pieChart/>"), 100, 100).empty()) << "no series";

  struct Case {
    const char* name;
    std::string sp_pr;
    // Empty when no chart area is expected. The slice is drawn in every case, so the item list
    // itself is never empty.
    std::optional<Shape> want;
  };
  // Line widths are in EMU: 25400 / 12700 = 2 points, and a line without a width falls back to
  // 0.75. A line with no colour draws no border, so together with noFill the whole area is left
  // out.
  const Case cases[] = {
      {"no spPr: white, no border", "", Shape{{0, 0, 300, 200}, doc::ShapeKind::Rectangle, rgb(0xFFFFFF), {}, 0.75f}},
      {"no fill, no line: nothing", "<c:spPr><a:noFill/></c:spPr>", std::nullopt},
      {"fill and line",
       R"(<c:spPr><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill><a:ln w="25400"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:ln></c:spPr>)",
       Shape{{0, 0, 300, 200}, doc::ShapeKind::Rectangle, rgb(0x00FF00), rgb(0x0000FF), 2}},
      {"line only, white fill", R"(<c:spPr><a:ln><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:ln></c:spPr>)",
       Shape{{0, 0, 300, 200}, doc::ShapeKind::Rectangle, rgb(0xFFFFFF), rgb(0x0000FF), 0.75f}},
      {"no fill, line without colour", "<c:spPr><a:noFill/><a:ln/></c:spPr>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto items = draw(plot_space("<c:pieChart>" + ser("", {"1"}) + "</c:pieChart>", "", c.sp_pr), 300, 200);
    ASSERT_FALSE(items.empty()) << c.name;
    const auto* first = std::get_if<Shape>(&items.front().value);
    // When the area is left out the first item is the slice's path, get_if gives null, and the
    // comparison is made with an empty optional.
    EXPECT_EQ(first ? std::optional(*first) : std::nullopt, c.want) << c.name;
  }
}

// Margins are 6 on each side. The title takes 14 x 1.3 = 18.2 and another gap of 6, so the plot
// starts at 6 + 18.2 + 6 = 30.2 and ends at 94, which leaves 63.8.
TEST(ChartDraw, TitleAndPie) {
  // A title on a chart 100 high leaves the plot at y 30.2, 63.8 high.
  const auto titled = draw(plot_space("<c:pieChart>" + ser("Sales", {"1"}) + "</c:pieChart>", "<c:title/>"), 200, 100);
  const auto texts_ = of_kind<Text>(titled);
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0].text, "Sales");
  EXPECT_EQ(texts_[0].rect, (doc::ItemRect{6, 6, 188, 18.2f}));
  EXPECT_FLOAT_EQ(texts_[0].size, 14);
  EXPECT_TRUE(texts_[0].bold);
  EXPECT_EQ(texts_[0].align, doc::TextAlign::Center);
  EXPECT_EQ(texts_[0].color, rgb(0x595959));
  const auto slice = filled(titled);
  ASSERT_EQ(slice.size(), 1u);
  EXPECT_FLOAT_EQ(move_of(slice[0].segs[0]).x, 100);
  EXPECT_FLOAT_EQ(move_of(slice[0].segs[0]).y, 30.2f + 63.8f / 2);
  EXPECT_EQ(count_cubics(slice[0]), 4u) << "a full turn in four pieces";

  // 1, -5, missing, 1: two half circles, coloured as points 0 and 3; the
  // second starts at the bottom.
  const auto halves = draw(plot_space("<c:pieChart>" + ser("", {"1", "-5", "", "1"}) + "</c:pieChart>"), 212, 212);
  const auto slices = filled(halves);
  ASSERT_EQ(slices.size(), 2u);
  // Skipped values draw nothing but still use up their palette entry: the second slice is point 3
  // and takes the fourth colour, not the second.
  EXPECT_EQ(slices[0].fill, rgb(0x156082));
  EXPECT_EQ(slices[1].fill, rgb(0x0F9ED5));
  for (const Path& s : slices) EXPECT_EQ(count_cubics(s), 2u);
  // A slice path moves to the centre (106, 106) and then draws a line to the start of its arc, so
  // segment 1 shows the start angle. With radius 98 the top of the circle is at y 8 and the bottom
  // at 204.
  EXPECT_FLOAT_EQ(line_of(slices[0].segs[1]).y, 8) << "straight up: 106 - 98";
  // Compared with a tolerance because the sine of a half turn is not exactly zero in floating
  // point.
  EXPECT_NEAR(line_of(slices[1].segs[1]).x, 106, 1e-4);
  EXPECT_FLOAT_EQ(line_of(slices[1].segs[1]).y, 204);
  EXPECT_FALSE(slices[0].stroke);
  EXPECT_FLOAT_EQ(slices[0].stroke_width, 0);

  // The first slice angle turns the start clockwise.
  const auto turned = filled(draw(
      plot_space("<c:pieChart><c:firstSliceAng val=\"90\"/>" + ser("", {"1", "1"}) + "</c:pieChart>"), 212, 212));
  // A start of 90 degrees points right, to x = 106 + 98 = 204, at the height of the centre.
  EXPECT_FLOAT_EQ(line_of(turned[0].segs[1]).x, 204);
  EXPECT_NEAR(line_of(turned[0].segs[1]).y, 106, 1e-4);
}

// A single value fills the full turn, so the middle of its slice points straight down and the
// label lies below the centre: at 106 + 73.5 = 179.5 for the doughnut, midway between the hole and
// the rim, and at 106 + 63.7 = 169.7 for the pie.
TEST(ChartDraw, DoughnutAndLabels) {
  // r = 98, hole 49: ring slices, labels at 0.75 r; a pie's at 0.65 r.
  for (auto [kind, factor] : {std::pair{std::string("doughnut"), 0.75}, {std::string("pie"), 0.65}}) {
    const std::string el = "c:" + kind + "Chart";
    const auto items =
        draw(plot_space("<" + el + ">" + ser("", {"3"}, SHOWN) + "</" + el + ">"), 212, 212);
    const auto slices = filled(items);
    ASSERT_EQ(slices.size(), 1u) << kind;
    const auto labels = of_kind<Text>(items);
    ASSERT_EQ(labels.size(), 1u) << kind;
    EXPECT_EQ(labels[0].text, "3");
    EXPECT_EQ(labels[0].color, rgb(0xFFFFFF)) << "inside the slice";
    EXPECT_NEAR(labels[0].rect[1] + labels[0].rect[3] / 2, 106 + factor * 98, 1e-3) << kind;
    EXPECT_NEAR(labels[0].rect[0] + labels[0].rect[2] / 2, 106, 1e-3) << kind;
    if (kind == "doughnut") {
      EXPECT_EQ(count_cubics(slices[0]), 8u) << "outer and inner arcs";
      // Segments 0 to 4 are the start point and the four outer arc pieces; segment 5 is the line
      // inwards, to y 57, before the inner arc begins.
      EXPECT_FLOAT_EQ(line_of(slices[0].segs[5]).y, 106 - 49) << "to the hole";
    }
  }

  // The label builders: 4 characters at 9 points are 23.8 wide, 11.7 high.
  std::vector<doc::GraphicItem> items;
  // Text width is estimated at 0.55 of the size for each character: 4 x 4.95 + 4 = 23.8. The
  // height is 9 x 1.3 = 11.7. The last member says whether the label is centred on its anchor in
  // white or placed outside it in grey.
  const std::vector<ch::DataLabel> labels = {{"1234", 100, 50, true}, {"1234", 100, 50, false}};
  ch::draw_data_labels(items, labels, 9, false);
  // The last argument selects horizontal bars. The span skips the centred label, so this call adds
  // one item, the third text, starting 2 to the right of the anchor.
  ch::draw_data_labels(items, std::span(labels).subspan(1), 9, true);
  const auto t = of_kind<Text>(items);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(t[0].rect[2], 23.8, 1e-4);
  EXPECT_NEAR(t[0].rect[3], 11.7, 1e-4);
  EXPECT_NEAR(t[0].rect[0], 100 - 11.9, 1e-4);
  EXPECT_NEAR(t[0].rect[1], 50 - 5.85, 1e-4);
  EXPECT_EQ(t[0].color, rgb(0xFFFFFF));
  EXPECT_NEAR(t[1].rect[1], 50 - 11.7, 1e-4) << "above the anchor";
  EXPECT_EQ(t[1].align, doc::TextAlign::Center);
  EXPECT_EQ(t[1].color, rgb(0x595959));
  EXPECT_NEAR(t[2].rect[0], 102, 1e-4) << "right of a horizontal bar's end";
  EXPECT_EQ(t[2].align, doc::TextAlign::Left);
  for (const Text& x : t) EXPECT_FALSE(x.font || x.bold);

  std::vector<doc::PathSeg> segs;
  // The sweep is in radians: 100 would need 64 quarter-turn pieces, so the cap of 16 is what
  // bounds the path.
  ch::arc(segs, 0, 0, 10, 0, 100);
  EXPECT_EQ(segs.size(), 16u) << "at most 16 pieces";
  segs.clear();
  // A NaN angle must still give a definite piece count. Converting NaN to an integer is undefined
  // in C++, so the count cannot come from a plain cast.
  ch::arc(segs, 0, 0, 10, 0, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(segs.size(), 1u);
}

TEST(ChartDraw, Legends) {
  std::string twenty;
  // The zero padding makes every name 8 characters long, so all entries have one width: 8 x 4.95 +
  // 11 = 50.6. Three fit in the 200 between the margins (151.8), four do not (202.4).
  for (int i = 0; i < 20; ++i) twenty += ser("Entry " + std::string(i < 10 ? "0" : "") + std::to_string(i), {"1"});
  const auto swatches = [](const std::vector<doc::GraphicItem>& items) {
    size_t n = 0;
    // Swatches are recognised by their 7 x 7 size, because the chart area is a Shape too.
    for (const Shape& s : of_kind<Shape>(items)) n += s.rect[2] == 7 && s.rect[3] == 7;
    return n;
  };
  // Three entries of 50.6 a row, three rows at most.
  const auto bottom = draw(plot_space("<c:barChart>" + twenty + "</c:barChart>" + NO_AXES,
                                      R"(<c:legend><c:legendPos val="b"/></c:legend>)"),
                           212, 212);
  // Three rows of three are drawn and the other eleven entries are dropped.
  EXPECT_EQ(swatches(bottom), 9u);
  const auto legend_texts = texts(bottom);
  EXPECT_EQ(std::vector<std::string>(legend_texts.begin(), legend_texts.begin() + 3),
            (std::vector<std::string>{"Entry 00", "Entry 01", "Entry 02"}));

  // A side legend on a plot 10 high has no room (rows of 11.7): nothing
  // drawn, the plot keeps its width.
  const auto cramped = draw(plot_space("<c:pieChart>" + ser("", {"1", "1"}, "", {"a", "b"}) + "</c:pieChart>",
                                       "<c:legend/>"),
                            212, 22);
  EXPECT_EQ(swatches(cramped), 0u);
  EXPECT_TRUE(texts(cramped).empty());
  // The slice's centre is still half of the full width, so no room was set aside for the legend
  // that was not drawn.
  EXPECT_FLOAT_EQ(move_of(filled(cramped)[0].segs[0]).x, 106);

  // At the right: entries centred down the side, the plot narrowed.
  const auto right = draw(plot_space("<c:pieChart>" + ser("", {"1", "1"}, "", {"North", "South"}) + "</c:pieChart>",
                                     "<c:legend/>"),
                          212, 212);
  const auto shapes = of_kind<Shape>(right);
  const auto names = of_kind<Text>(right);
  ASSERT_EQ(names.size(), 2u);
  // lw = 5 × 4.95 + 11 = 35.75, at 206 - 35.75; rows from 106 - 11.7.
  EXPECT_NEAR(shapes[1].rect[0], 206 - 35.75, 1e-4);
  EXPECT_NEAR(shapes[1].rect[1], 106 - 11.7 + (11.7 - 7) / 2, 1e-4);
  EXPECT_NEAR(names[0].rect[0], 206 - 35.75 + 11, 1e-4);
  EXPECT_NEAR(names[0].rect[2], 24.75 + 2, 1e-4);
  EXPECT_EQ(names[0].align, doc::TextAlign::Left);
  EXPECT_EQ(shapes[1].fill, rgb(0x156082));
  EXPECT_EQ(shapes[2].fill, rgb(0xE97132));
  // The plot gives up the legend's 35.75 and a gap of 6, together 41.75, which puts the pie's
  // centre at 6 + 158.25 / 2 = 85.125.
  EXPECT_NEAR(move_of(filled(right)[0].segs[0]).x, 6 + (200 - 41.75) / 2, 1e-4);

  // Stacked columns list the last series first at the side, not on top.
  const std::string stacked = "<c:barChart><c:grouping val=\"stacked\"/>" + ser("A", {"1"}) + ser("B", {"2"}) +
                              "</c:barChart>" + NO_AXES;
  // B is stacked on top of A, so a side legend read downwards matches the column. A legend along
  // the top keeps the series order.
  EXPECT_EQ(texts(draw(plot_space(stacked, "<c:legend/>"), 300, 200)), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(texts(draw(plot_space(stacked, R"(<c:legend><c:legendPos val="t"/></c:legend>)"), 300, 200)),
            (std::vector<std::string>{"A", "B"}));
}

TEST(ChartDraw, ColumnsAndBars) {
  // Nothing to plot: no categories, or no room after the margins.
  EXPECT_EQ(draw(plot_space("<c:barChart><c:ser><c:val><c:numLit/></c:val></c:ser></c:barChart>" + axes()), 212, 112).size(),
            1u);
  EXPECT_EQ(draw(plot_space("<c:barChart>" + ser("A", {"1"}) + "</c:barChart>" + axes()), 212, 30).size(), 1u);

  // Two series without colours, the first without values: the second keeps
  // slot 1 and palette entry 1. Band 200, bar 200 / 3.5, lead 2 bars' room.
  const auto slot = filled(draw(plot_space("<c:barChart>" + ser("A", {""}) + ser("B", {"10"}) + "</c:barChart>" + NO_AXES),
                                212, 112));
  ASSERT_EQ(slot.size(), 1u);
  // The band holds two bars and a gap of 1.5 bars, hence 3.5. A bar is 57.14 wide and the group
  // starts 42.86 into the band, so slot 1 begins at 6 + 42.86 + 57.14 = 106. Had the empty series
  // given up its slot, the bar would start elsewhere.
  EXPECT_NEAR(move_of(slot[0].segs[0]).x, 6 + (200 - 2 * 200 / 3.5) / 2 + 200 / 3.5, 1e-3);
  EXPECT_EQ(slot[0].fill, rgb(0xE97132));

  // -5: clustered, the label at the bar's bottom edge; stacked, at its
  // middle and centred.
  for (bool stacked : {false, true}) {
    const std::string grouping = stacked ? "<c:grouping val=\"stacked\"/>" : "";
    const auto items = draw(plot_space("<c:barChart>" + grouping + ser("A", {"-5"}, SHOWN) + "</c:barChart>" + NO_AXES),
                            212, 112);
    const auto bars = filled(items);
    const auto labels = of_kind<Text>(items);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "-5");
    const auto [top, bot] = bar_span(bars[0]);
    if (stacked) {
      EXPECT_NEAR(labels[0].rect[1] + labels[0].rect[3] / 2, (top + bot) / 2, 1e-4);
      EXPECT_EQ(labels[0].color, rgb(0xFFFFFF));
    } else {
      // The bar hangs from zero down to -5, so its value end is the bottom edge. The label's box
      // ends there, which puts the text over the bar although it is in the grey of outside labels.
      EXPECT_NEAR(labels[0].rect[1] + labels[0].rect[3], bot, 1e-4);
      EXPECT_EQ(labels[0].color, rgb(0x595959));
    }
  }

  // Stacked 3, -2, 4: 0..3, 0..-2, 3..7.
  const El three = plot_space("<c:barChart><c:grouping val=\"stacked\"/>" + ser("A", {"3"}) + ser("B", {"-2"}) +
                              ser("C", {"4"}) + "</c:barChart>" + NO_AXES);
  // Takes the value scale from the same axis code, so the expected positions below do not depend
  // on which round bounds it picks.
  const ch::Axes a = ch::Axes::of(*parse(three));
  // Maps a value to y in a frame from 6 to 106: the low bound lands on 106 and the high bound on
  // 6.
  const auto y = [&](double v) { return 106 - (v - a.value_scale.lo) / (a.value_scale.hi - a.value_scale.lo) * 100; };
  const auto stacks = filled(draw(three, 212, 112));
  ASSERT_EQ(stacks.size(), 3u);
  // Larger value first, to match the top and bottom of bar_span. Positive and negative values pile
  // up separately: 4 starts at 3, not at 3 - 2 = 1, and so reaches 7.
  const std::pair<double, double> spans[] = {{3, 0}, {0, -2}, {7, 3}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(bar_span(stacks[i]).first, y(spans[i].first), 1e-3) << i;
    EXPECT_NEAR(bar_span(stacks[i]).second, y(spans[i].second), 1e-3) << i;
  }

  // Horizontal bars, three categories: category 0 in the lowest band, the
  // first series lowest in its group, value labels under the plot, category
  // labels right-aligned from the plot's left edge.
  const auto hb = draw(plot_space("<c:barChart><c:barDir val=\"bar\"/>" + ser("A", {"1", "2", "3"}, "", {"x", "y", "z"}) +
                                  ser("B", {"2", "3", "4"}) + "</c:barChart>" + axes()),
                       300, 200);
  const auto hbars = filled(hb);
  ASSERT_EQ(hbars.size(), 6u);
  float lowest = 0;
  // Since y grows downwards, the lowest bar is the one with the greatest bottom.
  for (const Path& p : hbars) lowest = std::max(lowest, bar_span(p).second);
  EXPECT_FLOAT_EQ(bar_span(hbars[0]).second, lowest) << "series 0, category 0";
  // Bars come series by series: 0 to 2 are A's three categories and 3 to 5 are B's, so index 3 is
  // B in category 0.
  EXPECT_GT(bar_span(hbars[0]).first, bar_span(hbars[3]).first) << "series 0 below series 1";
  EXPECT_GT(bar_span(hbars[0]).first, bar_span(hbars[1]).first) << "category 0 below category 1";
  const auto rules = stroked(hb, rgb(0xBFBFBF));
  ASSERT_EQ(rules.size(), 2u);
  // The first axis line ends at the plot's bottom edge, and the value labels are measured from
  // there.
  const float B = line_of(rules[0].segs[1]).y;
  for (const Text& t : of_kind<Text>(hb)) {
    // Alignment tells the two kinds of label apart: right-aligned ones are categories, starting at
    // the left margin of 6, and centred ones are values.
    if (t.align == doc::TextAlign::Right) {
      EXPECT_FLOAT_EQ(t.rect[0], 6) << t.text;
    } else {
      EXPECT_EQ(t.align, doc::TextAlign::Center) << t.text;
      EXPECT_FLOAT_EQ(t.rect[1], B + 2) << t.text;
    }
  }
  const auto hb_texts = texts(hb);
  // Category labels are emitted last and in category order, even though category 0 is placed
  // lowest.
  EXPECT_EQ(std::vector<std::string>(hb_texts.end() - 3, hb_texts.end()), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_GT(of_kind<Text>(hb).end()[-3].rect[1], of_kind<Text>(hb).end()[-1].rect[1]) << "x under z";
}

TEST(ChartDraw, LinesAreasAndScatter) {
  // A missing point starts a new stroke.
  const auto line = draw(plot_space("<c:lineChart>" + ser("A", {"1", "", "3", "4"}) + "</c:lineChart>" + NO_AXES), 212, 112);
  const auto strokes = of_kind<Path>(line);
  ASSERT_EQ(strokes.size(), 1u);
  // The first point has no neighbour after it and leaves a bare move; the third moves again and
  // the fourth draws the one line. All of them stay in a single path.
  ASSERT_EQ(strokes[0].segs.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<PathSeg::Move>(strokes[0].segs[0].value));
  EXPECT_TRUE(std::holds_alternative<PathSeg::Move>(strokes[0].segs[1].value));
  EXPECT_TRUE(std::holds_alternative<PathSeg::Line>(strokes[0].segs[2].value));
  EXPECT_EQ(strokes[0].stroke, rgb(0x156082));
  EXPECT_FLOAT_EQ(strokes[0].stroke_width, 2.25f);
  EXPECT_FALSE(strokes[0].fill);
  // Band centres: 6 + 25, 125, 175 of a 200-wide frame.
  EXPECT_FLOAT_EQ(move_of(strokes[0].segs[0]).x, 31);
  EXPECT_FLOAT_EQ(move_of(strokes[0].segs[1]).x, 131);

  // Points on the category edges with a mid-category value axis.
  const std::string mid = R"(<c:catAx><c:delete val="1"/></c:catAx><c:valAx><c:delete val="1"/><c:crossBetween val="midCat"/></c:valAx>)";
  const auto edges = of_kind<Path>(draw(plot_space("<c:lineChart>" + ser("A", {"1", "2", "3", "4"}) + "</c:lineChart>" + mid), 212, 112));
  ASSERT_EQ(edges[0].segs.size(), 4u);
  // Four points share three gaps of 200 / 3, with the first and last lying on the frame's edges
  // instead of half a band inside.
  const float want_x[] = {6, 6 + 200.0f / 3, 6 + 400.0f / 3, 206};
  EXPECT_FLOAT_EQ(move_of(edges[0].segs[0]).x, want_x[0]);
  for (size_t i = 1; i < 4; ++i) EXPECT_NEAR(line_of(edges[0].segs[i]).x, want_x[i], 1e-4);

  // Stacked lines add up.
  const auto stacked = of_kind<Path>(draw(plot_space("<c:lineChart><c:grouping val=\"stacked\"/>" + ser("A", {"2"}) +
                                                     ser("B", {"3"}) + "</c:lineChart>" + NO_AXES),
                                          212, 112));
  ASSERT_EQ(stacked.size(), 2u);
  // B is drawn at 2 + 3 = 5, above A's 2, and higher on the chart means a smaller y.
  EXPECT_LT(move_of(stacked[1].segs[0]).y, move_of(stacked[0].segs[0]).y);

  // Areas: 2n + 1 segments; stacked ones start on the series below.
  const auto areas = filled(draw(plot_space("<c:areaChart><c:grouping val=\"stacked\"/>" + ser("A", {"1", "", "2"}) +
                                            ser("B", {"1", "1", "1"}) + "</c:areaChart>" + NO_AXES),
                                 212, 112));
  ASSERT_EQ(areas.size(), 2u);
  // For n = 3: a move and two lines along the top, three lines back along the base from right to
  // left, then the close. The missing value does not shorten the path. Segment 5 is therefore the
  // base point of category 0.
  EXPECT_EQ(areas[0].segs.size(), 7u);
  EXPECT_TRUE(std::holds_alternative<PathSeg::Close>(areas[0].segs[6].value));
  EXPECT_FLOAT_EQ(line_of(areas[1].segs[5]).y, move_of(areas[0].segs[0]).y) << "B's base at category 0 is A's top";
  EXPECT_FLOAT_EQ(line_of(areas[0].segs[5]).y, 106) << "A's base is zero";

  // Scatter: markers only when the line is hidden.
  const std::string pts = "<c:xVal>" + num_cache({"1", "2", "4"}) + "</c:xVal><c:yVal>" + num_cache({"1", "", "3"}) + "</c:yVal>";
  const auto hidden = draw(plot_space("<c:scatterChart><c:ser><c:spPr><a:ln><a:noFill/></a:ln></c:spPr>" + pts +
                                      "</c:ser></c:scatterChart>" + NO_AXES),
                           212, 112);
  const auto dots = of_kind<Shape>(hidden);
  ASSERT_EQ(dots.size(), 3u) << "the chart area and two markers";
  EXPECT_EQ(dots[1].kind, doc::ShapeKind::Ellipse);
  EXPECT_FLOAT_EQ(dots[1].rect[2], 6);
  EXPECT_FLOAT_EQ(dots[1].rect[3], 6);
  EXPECT_TRUE(of_kind<Path>(hidden).empty());
  const auto shown = draw(plot_space("<c:scatterChart><c:ser>" + pts + "</c:ser></c:scatterChart>" + NO_AXES), 212, 112);
  // The one shape is the chart area: a visible line goes without markers.
  EXPECT_EQ(of_kind<Shape>(shown).size(), 1u);
  ASSERT_EQ(of_kind<Path>(shown).size(), 1u);
  EXPECT_EQ(of_kind<Path>(shown)[0].segs.size(), 2u) << "two moves around the gap";
}

TEST(ChartDraw, CategoryLabelsAndOrder) {
  // Ten labels 2.475 slots wide: categories 0, 3, 6 and 9.
  std::vector<std::string> cats, values;
  // Ten characters each, 49.5 wide, against slots of 200 / 10 = 20. That is 2.475 slots, so labels
  // are thinned to every third category to avoid overlap.
  for (int i = 0; i < 10; ++i) cats.push_back("Category0" + std::to_string(i)), values.push_back("1");
  const auto items = draw(plot_space("<c:barChart>" + ser("A", values, "", cats) + "</c:barChart>" +
                                     R"(<c:catAx><c:delete val="0"/></c:catAx><c:valAx><c:delete val="1"/></c:valAx>)"),
                          212, 112);
  EXPECT_EQ(texts(items), (std::vector<std::string>{"Category00", "Category03", "Category06", "Category09"}));

  // Drawing order: area, title, legend, gridlines, series, axis lines,
  // data labels, value labels, category labels.
  const auto all = draw(plot_space("<c:barChart>" + ser("A", {"4", "8"}, SHOWN, {"p", "q"}) + "</c:barChart>" + axes()),
                        300, 200);
  std::vector<std::string> order;
  // Each item gets a tag from its kind, size, colour or alignment. The tests on the names A, p and
  // q must come before the alignment test, or those texts would be taken for ticks or data labels.
  for (const auto& item : all) {
    std::string tag;
    if (const auto* s = std::get_if<Shape>(&item.value))
      tag = s->rect[2] == 7 ? "swatch" : "area";
    else if (const auto* p = std::get_if<Path>(&item.value))
      tag = p->fill ? "bar" : p->stroke == rgb(0xD9D9D9) ? "grid" : "axis";
    else if (const auto* t = std::get_if<Text>(&item.value))
      tag = t->bold ? "title" : t->text == "A" ? "legend" : t->text == "p" || t->text == "q" ? "category"
                                           : t->align == doc::TextAlign::Right ? "tick" : "label";
    // Runs of the same tag collapse into one entry, so the check covers the order of the layers
    // and not how many gridlines or ticks the scale yields. A layer drawn in two separate places
    // would show up twice.
    if (order.empty() || order.back() != tag) order.push_back(tag);
  }
  // A single series gives the auto title only with c:title; no legend here.
  EXPECT_EQ(order, (std::vector<std::string>{"area", "grid", "bar", "axis", "label", "tick", "category"}));
}

}  // namespace
}  // namespace brivel::docx::test
