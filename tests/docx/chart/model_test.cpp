// Chart parts read into the chart model: the chart kind, series within
// their bounds, categories, options, title, legend, colours and stacking.

#include "docx/chart/support.h"

namespace brivel::docx::test {
namespace {

// Wraps series and options in a bar chart element. Without c:barDir the chart has upright columns,
// so cases that need horizontal bars put that element in themselves.
std::string bar(std::string_view inner) { return "<c:barChart>" + std::string(inner) + "</c:barChart>"; }

// The plot area is searched in document order for the first chart element of a supported kind, and
// elements of other kinds are passed over. A supported element without series, or a part without
// chart or plot area, gives no chart at all rather than an empty one.
TEST(ChartModel, ChartKindAndWhatMakesNoChart) {
  const std::string one = ser("A", {"1", "2"});
  struct Case {
    const char* name;
    std::string plot;
    std::optional<ch::Kind> want;
  };
  const Case cases[] = {
      {"3-D element before a line chart", "<c:bar3DChart>" + one + "</c:bar3DChart><c:lineChart>" + one + "</c:lineChart>",
       ch::Kind::Line},
      {"the first supported element counts", bar(one) + "<c:lineChart>" + one + "</c:lineChart>", ch::Kind::Bar},
      {"area", "<c:areaChart>" + one + "</c:areaChart>", ch::Kind::Area},
      {"pie", "<c:pieChart>" + one + "</c:pieChart>", ch::Kind::Pie},
      {"doughnut", "<c:doughnutChart>" + one + "</c:doughnutChart>", ch::Kind::Doughnut},
      {"scatter", "<c:scatterChart>" + one + "</c:scatterChart>", ch::Kind::Scatter},
      {"only a radar chart", "<c:radarChart>" + one + "</c:radarChart>", std::nullopt},
      {"no series", bar(""), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chart = parse(plot_space(c.plot));
    // Maps a missing chart to an empty kind, so that one comparison covers both the kind and the
    // refusal.
    EXPECT_EQ(chart ? std::optional(chart->kind) : std::nullopt, c.want) << c.name;
  }
  EXPECT_FALSE(parse(chart_space("<c:title/>"))) << "no plot area";
  EXPECT_FALSE(parse(El("c:chartSpace"))) << "no chart";
}

// Counts and indexes come from the document and may claim far more than it holds. The list must
// therefore be bounded before it is sized, whatever ptCount or idx say.
TEST(ChartModel, PointsAndTheirBounds) {
  // Calls the point reader directly, with a limit chosen by the case, to show the bounds apart
  // from the rest of the chart.
  const auto points = [](std::string_view inner, size_t limit) {
    const auto root = xml::parse("<c:numCache xmlns:c=\"" + std::string(uri::NS_C) + "\">" + std::string(inner) +
                                 "</c:numCache>");
    EXPECT_TRUE(root);
    return ch::pts(*root, limit);
  };
  using Texts = std::vector<std::optional<std::string>>;
  // The index decides the place of a point, not its order, and an index past the claimed count
  // makes the list longer: five were claimed, but index 7 makes eight. The gaps stay empty.
  const auto sparse = points(R"(<c:ptCount val="5"/><c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="7"><c:v>8</c:v></c:pt>)",
                             ch::MAX_POINTS);
  EXPECT_EQ(sparse, (Texts{"1", {}, {}, {}, {}, {}, {}, "8"}));
  // A claimed count is held to the limit; an index at or past it is dropped.
  EXPECT_EQ(points(R"(<c:ptCount val="2000000"/>)", ch::MAX_POINTS).size(), ch::MAX_POINTS);
  // An index out of bounds is dropped without lengthening the list, so the two claimed places
  // remain, both empty.
  EXPECT_EQ(points(R"(<c:ptCount val="2"/><c:pt idx="9999999"><c:v>1</c:v></c:pt><c:pt idx="-1"><c:v>1</c:v></c:pt>)",
                   ch::MAX_POINTS),
            (Texts{{}, {}}));
  // A negative count is taken as none. A point without a value still claims its place, so index 1
  // makes two places, while an index that is no number claims nothing.
  EXPECT_EQ(points(R"(<c:ptCount val="-4"/><c:pt idx="1"/><c:pt idx="x"><c:v>1</c:v></c:pt>)", 10), (Texts{{}, {}}));

  // Numbers: trimmed, finite, else missing.
  const auto chart = parse(plot_space(bar(ser("A", {" 12.5 ", "abc", "inf", "1e999", "", "-2"}))));
  ASSERT_TRUE(chart);
  // An unreadable value keeps its place as a missing one. Dropping it would shift the later values
  // to the wrong categories.
  EXPECT_EQ(chart->series[0].values, (Values{12.5, {}, {}, {}, {}, -2.0}));

  // A whole chart: 2,000,000 claimed points and an index of 9,999,999.
  const std::string huge = "<c:ser><c:val><c:numLit><c:ptCount val=\"2000000\"/><c:pt idx=\"9999999\"><c:v>1</c:v>"
                           "</c:pt><c:pt idx=\"3\"><c:v>4</c:v></c:pt></c:numLit></c:val></c:ser>";
  // The same bounds must hold when a whole part is read: the list is cut to the limit, the point
  // far out is lost, and the point at index 3 still lands in its place.
  const auto big = parse(plot_space(bar(huge)));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->series[0].values.size(), ch::MAX_POINTS);
  EXPECT_EQ(big->series[0].values[3], 4.0);
  EXPECT_EQ(big->category_count, ch::MAX_POINTS);
}

TEST(ChartModel, SeriesLimits) {
  std::string many;
  // One point per series keeps the total small, so that just the limit of 256 series is met here.
  for (int i = 0; i < 300; ++i) many += ser("", {"1"});
  const auto c300 = parse(plot_space(bar(many)));
  ASSERT_TRUE(c300);
  EXPECT_EQ(c300->series.size(), 256u);

  // 4,000 categories leave room for 25 series.
  std::vector<std::string> long_values(4000, "1");
  std::string wide;
  for (int i = 0; i < 26; ++i) wide += ser("", long_values);
  const auto c4000 = parse(plot_space(bar(wide)));
  ASSERT_TRUE(c4000);
  EXPECT_EQ(c4000->category_count, 4000u);
  // 25 × 4,000 makes 100,000 values, while a 26th series would make 104,000. The series are
  // limited by that product as well as by their number.
  EXPECT_EQ(c4000->series.size(), 25u);
}

// A series that finds the budget spent is kept, not removed, so the number of series stays the
// same and its values are padded with missing ones.
TEST(ChartModel, BudgetSpentLeavesLaterSeriesEmpty) {
  // X values spend the budget too: ten scatter series of 10,000 X values
  // and one Y value each spend it all, and an eleventh still counts, with
  // no points of its own.
  std::vector<std::string> xs(10'000, "1");
  std::string s;
  for (int i = 0; i < 10; ++i) s += "<c:ser><c:xVal>" + num_cache(xs) + "</c:xVal><c:yVal>" + num_cache({"2"}) + "</c:yVal></c:ser>";
  s += "<c:ser><c:yVal>" + num_cache({"5"}) + "</c:yVal></c:ser>";
  const auto c = parse(plot_space("<c:scatterChart>" + s + "</c:scatterChart>"));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->series.size(), 11u);
  // The count follows the Y values. The 10,000 X values of each of the first ten series do not add
  // categories.
  EXPECT_EQ(c->category_count, 1u);
  // The tenth series still gets its Y value, although its X values use up what is left.
  EXPECT_EQ(c->series[9].values, (Values{2.0}));
  EXPECT_EQ(c->series[10].values, (Values{std::nullopt})) << "padded, but nothing read";
}

TEST(ChartModel, Options) {
  struct Case {
    const char* name;
    std::string children;
    // Fractions, while the elements hold percentages: gapWidth 80 becomes 0.8 and holeSize 75
    // becomes 0.75.
    float gap, overlap, hole;
    double first_angle;
  };
  // Clamping comes first, in the element's own units: 900 is held to 500 and gives 5.0, -150 to
  // -100, a hole of 5 to 10, and an angle of 400 to 360. An element without a readable number
  // leaves the default, the same as no element.
  const Case cases[] = {
      {"defaults", "", 1.5f, 0, 0.5f, 0},
      {"clamped then divided", R"(<c:gapWidth val="900"/><c:overlap val="-150"/><c:holeSize val="5"/><c:firstSliceAng val="400"/>)",
       5.0f, -1.0f, 0.1f, 360},
      {"in range", R"(<c:gapWidth val="80"/><c:overlap val="100"/><c:holeSize val="75"/><c:firstSliceAng val="90"/>)",
       0.8f, 1.0f, 0.75f, 90},
      {"unreadable", R"(<c:gapWidth val="wide"/><c:overlap/><c:holeSize val=""/>)", 1.5f, 0, 0.5f, 0},
  };
  for (const Case& c : cases) {
    // All the options are put in a bar chart, also those for holes and slices, so the reader must
    // take them whatever the kind of chart is.
    const auto chart = parse(plot_space(bar(ser("A", {"1"}) + c.children)));
    ASSERT_TRUE(chart) << c.name;
    EXPECT_FLOAT_EQ(chart->gap, c.gap) << c.name;
    EXPECT_FLOAT_EQ(chart->overlap, c.overlap) << c.name;
    EXPECT_FLOAT_EQ(chart->hole, c.hole) << c.name;
    EXPECT_DOUBLE_EQ(chart->first_slice_angle, c.first_angle) << c.name;
  }

  struct Flag {
    const char* name;
    // These go to different places of the part: the plot area's content, the title or legend
    // beside it, and the settings of the whole chart space.
    std::string plot, rest, extra;
    // Grouping is 0 for none, 1 for stacked and 2 for percent-stacked. The legend is 1 for left, 2
    // for top and 3 for bottom. A legend whose position is missing or unknown gives 0, which
    // differs from NO_LEGEND for a chart without one.
    uint8_t grouping, legend;
    bool horizontal, date1904;
    float font;
  };
  const std::string one = ser("A", {"1"});
  // A flag element without val counts as set, as c:date1904 shows. Font sizes come in hundredths
  // of a point, so 1050 is 10.5, and are held between 6 and 24, with 9 as the default. The words
  // for grouping and position must match exactly: "Stacked" and "top" are not recognised.
  const Flag flags[] = {
      {"plain", bar(one), "", "", 0, ch::NO_LEGEND, false, false, 9},
      {"stacked bars", bar(R"(<c:barDir val="bar"/><c:grouping val="stacked"/>)" + one), "", "", 1, ch::NO_LEGEND, true,
       false, 9},
      {"percent lines", "<c:lineChart><c:grouping val=\"percentStacked\"/>" + one + "</c:lineChart>", "", "", 2,
       ch::NO_LEGEND, false, false, 9},
      {"grouping only for bars, lines, areas",
       "<c:pieChart><c:grouping val=\"stacked\"/>" + one + "</c:pieChart>", "", "", 0, ch::NO_LEGEND, false, false, 9},
      {"exact grouping words", bar(R"(<c:grouping val="Stacked"/>)" + one), "", "", 0, ch::NO_LEGEND, false, false, 9},
      {"legend tr is top", bar(one), R"(<c:legend><c:legendPos val="tr"/></c:legend>)", "", 0, 2, false, false, 9},
      {"legend l", bar(one), R"(<c:legend><c:legendPos val="l"/></c:legend>)", "", 0, 1, false, false, 9},
      {"legend b", bar(one), R"(<c:legend><c:legendPos val="b"/></c:legend>)", "", 0, 3, false, false, 9},
      {"legend other letter", bar(one), R"(<c:legend><c:legendPos val="x"/></c:legend>)", "", 0, 0, false, false, 9},
      {"legend other word", bar(one), R"(<c:legend><c:legendPos val="top"/></c:legend>)", "", 0, 0, false, false, 9},
      {"legend without position", bar(one), "<c:legend/>", "", 0, 0, false, false, 9},
      {"1904 without val", bar(one), "", "<c:date1904/>", 0, ch::NO_LEGEND, false, true, 9},
      {"1904 off", bar(one), "", R"(<c:date1904 val="0"/>)", 0, ch::NO_LEGEND, false, false, 9},
      {"font size", bar(one), "", R"(<c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr sz="1050"/></a:pPr></a:p></c:txPr>)", 0,
       ch::NO_LEGEND, false, false, 10.5f},
      {"font size clamped up", bar(one), "", R"(<c:txPr><a:p><a:pPr><a:defRPr sz="100"/></a:pPr></a:p></c:txPr>)", 0,
       ch::NO_LEGEND, false, false, 6},
      {"font size clamped down", bar(one), "", R"(<c:txPr><a:p><a:pPr><a:defRPr sz="5000"/></a:pPr></a:p></c:txPr>)", 0,
       ch::NO_LEGEND, false, false, 24},
  };
  for (const Flag& c : flags) {
    // c:date1904 comes before c:chart in a real part; order does not matter to the reader.
    const auto chart = parse(plot_space(c.plot, c.rest, c.extra));
    ASSERT_TRUE(chart) << c.name;
    EXPECT_EQ(chart->grouping, c.grouping) << c.name;
    EXPECT_EQ(chart->legend_pos, c.legend) << c.name;
    EXPECT_EQ(chart->horizontal, c.horizontal) << c.name;
    EXPECT_EQ(chart->date1904, c.date1904) << c.name;
    EXPECT_FLOAT_EQ(chart->font_size, c.font) << c.name;
  }
}

TEST(ChartModel, Titles) {
  // The runs join without anything between them, even across paragraphs: " Sales " + "2024" + "!"
  // gives " Sales 2024!", and just the outer blanks are trimmed afterwards. The blank inside comes
  // from the first run.
  const std::string rich = R"(<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t> Sales </a:t></a:r><a:r><a:t>2024</a:t></a:r></a:p><a:p><a:r><a:t>!</a:t></a:r></a:p></c:rich></c:tx></c:title>)";
  struct Case {
    const char* name;
    std::string series, rest;
    std::optional<std::string> want;
  };
  const std::string sales = ser("Sales", {"1"});
  // The name of the series stands in as title on four conditions: c:title exists, it has no text
  // of its own, there is exactly one series, and the automatic title is not deleted. Blank text
  // counts as none. A text of 250 characters is cut to 200.
  const Case cases[] = {
      {"auto title from the only series", sales, "<c:title/>", "Sales"},
      {"no c:title, no title", sales, "", std::nullopt},
      {"auto title deleted", sales, R"(<c:title/><c:autoTitleDeleted val="1"/>)", std::nullopt},
      {"two series and no text", sales + ser("Costs", {"2"}), "<c:title/>", std::nullopt},
      {"rich runs joined, trimmed", sales + ser("Costs", {"2"}), rich, "Sales 2024!"},
      {"a cached title", sales,
       R"(<c:title><c:tx><c:strRef><c:strCache><c:pt idx="0"><c:v>From cells</c:v></c:pt></c:strCache></c:strRef></c:tx></c:title>)",
       "From cells"},
      {"blank text gives the auto title", sales, R"(<c:title><c:tx><c:rich><a:p><a:r><a:t>  </a:t></a:r></a:p></c:rich></c:tx></c:title>)",
       "Sales"},
      {"cut to 200 characters", sales,
       "<c:title><c:tx><c:rich><a:p><a:r><a:t>" + std::string(250, 'x') + "</a:t></a:r></a:p></c:rich></c:tx></c:title>",
       std::string(200, 'x')},
  };
  for (const Case& c : cases) {
    const auto chart = parse(plot_space(bar(c.series), c.rest));
    ASSERT_TRUE(chart) << c.name;
    EXPECT_EQ(chart->title, c.want) << c.name;
  }
}

TEST(ChartModel, SeriesProperties) {
  // Outline widths are in EMU, 12,700 to the point, so 38100 is 3 points. There is no fill for the
  // series itself, just an outline and a marker, which have different colours to show which of the
  // two is taken.
  const std::string rest =
      R"(<c:spPr><a:ln w="38100"><a:solidFill><a:srgbClr val="112233"/></a:solidFill></a:ln></c:spPr>)"
      R"(<c:marker><c:spPr><a:solidFill><a:srgbClr val="445566"/></a:solidFill></c:spPr></c:marker>)"
      R"(<c:dPt><c:idx val="1"/><c:spPr><a:solidFill><a:srgbClr val="AABBCC"/></a:solidFill></c:spPr></c:dPt>)"
      R"(<c:dPt><c:idx val="5"/><c:spPr><a:solidFill><a:srgbClr val="DDDDDD"/></a:solidFill></c:spPr></c:dPt>)";
  const auto c = parse(plot_space("<c:lineChart>" + ser("  Name  ", {"1", "2", "3"}, rest) + "</c:lineChart>"));
  ASSERT_TRUE(c);
  const ch::Series& s = c->series[0];
  EXPECT_EQ(s.name, "Name");
  EXPECT_EQ(s.colour, rgb(0x112233)) << "the outline's colour without a fill";
  EXPECT_FLOAT_EQ(s.line_width, 3.0f);
  EXPECT_TRUE(s.line_visible);
  // The list is as long as the values, with an empty entry where a point has no colour of its own.
  // The entry for index 5 lies past the three points and is dropped.
  EXPECT_EQ(s.point_colours, (std::vector<std::optional<doc::Rgb>>{std::nullopt, rgb(0xAABBCC), std::nullopt}));
  // A point without its own colour falls back to the colour of its series.
  EXPECT_EQ(c->point_colour(0, 1), rgb(0xAABBCC));
  EXPECT_EQ(c->point_colour(0, 0), rgb(0x112233));

  struct Colour {
    const char* name;
    std::string rest;
    std::optional<doc::Rgb> colour;
    float width;
    bool visible;
  };
  // The colour is looked for in the fill, then in the outline, then in the marker. A hidden
  // outline gives none and makes the line invisible, though its width is still read and held to
  // 20. Without a width the line is 2.25. A scheme colour is looked up in the theme's accents.
  const Colour colours[] = {
      {"fill first", R"(<c:spPr><a:solidFill><a:srgbClr val="010203"/></a:solidFill><a:ln><a:solidFill><a:srgbClr val="040506"/></a:solidFill></a:ln></c:spPr>)",
       rgb(0x010203), 2.25f, true},
      {"marker without spPr", R"(<c:marker><c:spPr><a:solidFill><a:srgbClr val="070809"/></a:solidFill></c:spPr></c:marker>)",
       rgb(0x070809), 2.25f, true},
      {"hidden outline", R"(<c:spPr><a:ln w="999999999"><a:noFill/></a:ln></c:spPr>)", std::nullopt, 20.0f, false},
      {"scheme colour", R"(<c:spPr><a:solidFill><a:schemeClr val="accent2"/></a:solidFill></c:spPr>)", rgb(0xE97132),
       2.25f, true},
  };
  for (const Colour& k : colours) {
    const auto chart = parse(plot_space(bar(ser("A", {"1"}, k.rest))));
    ASSERT_TRUE(chart) << k.name;
    EXPECT_EQ(chart->series[0].colour, k.colour) << k.name;
    EXPECT_FLOAT_EQ(chart->series[0].line_width, k.width) << k.name;
    EXPECT_EQ(chart->series[0].line_visible, k.visible) << k.name;
  }

  // Scatter: X values read, or 1..n when none reads.
  const std::string xs = "<c:ser><c:xVal>" + num_cache({"0.5", "1.5"}, "0.0") + "</c:xVal><c:yVal>" +
                         num_cache({"3", "4"}) + "</c:yVal></c:ser>";
  const std::string words = "<c:ser><c:xVal>" + str_cache({"a", "b", "c", "d"}) + "</c:xVal><c:yVal>" +
                            num_cache({"3", "4", "5", "6"}) + "</c:yVal></c:ser>";
  // The series have two and four Y values, so the chart counts four and the X values of the first
  // are padded with missing ones to match.
  const auto sc = parse(plot_space("<c:scatterChart>" + xs + words + "</c:scatterChart>"));
  ASSERT_TRUE(sc);
  EXPECT_EQ(sc->series[0].xs, (Values{0.5, 1.5, std::nullopt, std::nullopt}));
  EXPECT_EQ(sc->series[0].x_format, "0.0");
  // The texts "a" to "d" cannot be read as numbers, so the points are spread by their position,
  // starting at 1.
  EXPECT_EQ(sc->series[1].xs, (Values{1.0, 2.0, 3.0, 4.0}));
}

TEST(ChartModel, CategoriesAndCounts) {
  // Four labels are claimed, but the last has no point and the third is no number. Serial 45293
  // has blanks around it, which must not stop it from being read as a date.
  const std::string cats = "<c:cat><c:numRef><c:numCache><c:formatCode>d-mmm-yy</c:formatCode><c:ptCount val=\"4\"/>"
                           "<c:pt idx=\"0\"><c:v>45292</c:v></c:pt><c:pt idx=\"1\"><c:v> 45293 </c:v></c:pt>"
                           "<c:pt idx=\"2\"><c:v>soon</c:v></c:pt></c:numCache></c:numRef></c:cat>";
  const auto dated = parse(plot_space(bar("<c:ser>" + cats + "<c:val>" + num_cache({"1", "2"}) + "</c:val></c:ser>")));
  ASSERT_TRUE(dated);
  // Numbers are shown by the date code, a text that is no number is kept as it is, and a label
  // without a point is empty.
  EXPECT_EQ(dated->categories, (std::vector<std::string>{"1-Jan-24", "2-Jan-24", "soon", ""}));
  // There are just two values, yet the four labels decide the count, so that none of them is lost.
  EXPECT_EQ(dated->category_count, 4u) << "at least the labels";

  // A general code in lower case must not be taken for a date code: 45292 stays a number.
  const std::string general = "<c:cat><c:numRef><c:numCache><c:formatCode>general</c:formatCode><c:ptCount val=\"1\"/>"
                              "<c:pt idx=\"0\"><c:v>45292</c:v></c:pt></c:numCache></c:numRef></c:cat>";
  const auto plain = parse(plot_space(bar("<c:ser>" + general + "<c:val>" + num_cache({"1"}) + "</c:val></c:ser>")));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->categories, (std::vector<std::string>{"45292"}));

  const auto cut = parse(plot_space(bar(ser("A", {"1"}, "", {std::string(250, 'y')}))));
  ASSERT_TRUE(cut);
  // Labels have the same limit of 200 characters as titles.
  EXPECT_EQ(cut->categories[0], std::string(200, 'y'));

  // Categories come from the first series that has them; the count is the
  // longest series, but the first one's for pies and doughnuts.
  const std::string s2 = ser("A", {"1", "2"}) + ser("B", {"1", "2", "3"}, "", {"x", "y"});
  const auto line = parse(plot_space("<c:lineChart>" + s2 + "</c:lineChart>"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->category_count, 3u);
  // The labels are padded with empty texts up to the count, and the shorter series below with
  // missing values, so both can be indexed by category.
  EXPECT_EQ(line->categories, (std::vector<std::string>{"x", "y", ""}));
  EXPECT_EQ(line->series[0].values, (Values{1.0, 2.0, std::nullopt}));
  const auto pie = parse(plot_space("<c:pieChart>" + s2 + "</c:pieChart>"));
  ASSERT_TRUE(pie);
  // A pie shows its first series, so a longer second one must not add slices.
  EXPECT_EQ(pie->category_count, 2u);
  EXPECT_EQ(pie->series[1].values.size(), 3u) << "a later series is not shortened";
}

TEST(ChartModel, DataLabelsAndPercentStacking) {
  struct Case {
    const char* name;
    std::string chart_dlbls, ser_dlbls;
    bool want;
  };
  // The labels of the series are asked first. A delete there wins over its showVal, and showVal
  // without val means yes. Where the series has no showVal, the setting of the chart applies.
  const Case cases[] = {
      {"none", "", "", false},
      {"chart level", R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)", "", true},
      {"series wins", R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)", R"(<c:dLbls><c:showVal val="0"/></c:dLbls>)", false},
      {"showVal without val", "", R"(<c:dLbls><c:showVal/></c:dLbls>)", true},
      {"showVal true", "", R"(<c:dLbls><c:showVal val="true"/></c:dLbls>)", true},
      {"deleted with blanks", "", R"(<c:dLbls><c:delete val=" true "/><c:showVal val="1"/></c:dLbls>)", false},
      {"no showVal falls back", R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)", "<c:dLbls/>", true},
  };
  for (const Case& c : cases) {
    const auto chart = parse(plot_space(bar(ser("A", {"1", "2"}, c.ser_dlbls) + c.chart_dlbls)));
    ASSERT_TRUE(chart) << c.name;
    EXPECT_EQ(chart->series[0].show_values, c.want) << c.name;
    // The values for the labels are stored just when labels are shown, so an empty list goes with
    // the switch being off.
    EXPECT_EQ(chart->series[0].label_values.empty(), !c.want) << c.name;
  }

  const std::string shown = R"(<c:dLbls><c:showVal val="1"/></c:dLbls>)";
  const auto pc = parse(plot_space(bar(R"(<c:grouping val="percentStacked"/>)" + ser("A", {"1", "0", ""}, shown) +
                                       ser("B", {"-3", "0", "2"}))));
  ASSERT_TRUE(pc);
  // Shares are taken of the sum of absolute values at each point: 1 and -3 give 4, hence 0.25 and
  // -0.75. A sum of zero gives 0 instead of a division by zero. A missing value stays missing and
  // adds nothing, so the 2 beside it is the whole.
  EXPECT_EQ(pc->series[0].values, (Values{0.25, 0.0, std::nullopt}));
  EXPECT_EQ(pc->series[1].values, (Values{-0.75, 0.0, 1.0}));
  EXPECT_EQ(pc->series[0].label_values, (Values{1.0, 0.0, std::nullopt})) << "labels keep the values";
  // The values are shares now, so the axis shows percentages, while the labels above keep the
  // original numbers.
  EXPECT_EQ(pc->value_format, "0%");
}

TEST(ChartModel, AxesFormatsAndColours) {
  const std::string val_ax = R"(<c:valAx><c:axId val="2"/><c:numFmt formatCode="0.0" sourceLinked="0"/></c:valAx>)";
  const std::string linked = R"(<c:valAx><c:axId val="2"/><c:numFmt formatCode="0.0" sourceLinked="1"/></c:valAx>)";
  const std::string with_format = "<c:ser><c:val>" + num_cache({"1"}, "#,##0") + "</c:val></c:ser>";
  // The value format comes from the axis if it has a code of its own, then from the cached values
  // of the series, and last is "General". A linked code on the axis is skipped, even when the
  // series has none, as the third line shows.
  EXPECT_EQ(parse(plot_space(bar(with_format) + val_ax))->value_format, "0.0");
  EXPECT_EQ(parse(plot_space(bar(with_format) + linked))->value_format, "#,##0");
  EXPECT_EQ(parse(plot_space(bar(ser("A", {"1"})) + linked))->value_format, "General");

  // Category axis: the first c:catAx or c:dateAx; absent ones are deleted.
  const auto dated = parse(plot_space(bar(ser("A", {"1"})) + R"(<c:dateAx><c:delete val="0"/></c:dateAx>)" + val_ax));
  ASSERT_TRUE(dated);
  EXPECT_FALSE(dated->category_axis.deleted);
  const auto bare = parse(plot_space(bar(ser("A", {"1"}))));
  EXPECT_TRUE(bare->category_axis.deleted);
  EXPECT_TRUE(bare->value_axis.deleted);

  // Scatter: X from the axis at the bottom, Y from the other.
  const std::string x_ax = R"(<c:valAx><c:axId val="1"/><c:axPos val="b"/><c:scaling><c:min val="2"/></c:scaling></c:valAx>)";
  const std::string y_ax = R"(<c:valAx><c:axId val="2"/><c:axPos val="l"/><c:scaling><c:max val="9"/></c:scaling></c:valAx>)";
  const std::string pts = "<c:scatterChart>" + ser("A", {"1"}) + "</c:scatterChart>";
  // Both orders must give the same result, since the axis is chosen by its position at the bottom
  // and not by its place in the document.
  for (const std::string& order : {y_ax + x_ax, x_ax + y_ax}) {
    const auto sc = parse(plot_space(pts + order));
    ASSERT_TRUE(sc);
    EXPECT_EQ(sc->category_axis.min, 2.0);
    EXPECT_EQ(sc->value_axis.max, 9.0);
  }
  // Both axes lie horizontally here, so none stands at the side. The Y axis must still be found.
  const std::string top = R"(<c:valAx><c:axId val="3"/><c:axPos val="t"/></c:valAx>)";
  const auto both = parse(plot_space(pts + x_ax + top));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->category_axis.min, 2.0);
  EXPECT_FALSE(both->value_axis.deleted) << "the first axis unlike the X axis";

  // Colours: vary colours only for pies and doughnuts; the theme's accents.
  const std::string two = ser("A", {"1", "2"});
  const auto bar_vary = parse(plot_space(bar(R"(<c:varyColors val="1"/>)" + two)));
  // The element asks for varied colours, but in a bar chart the points keep the colour of their
  // series, the first accent.
  EXPECT_FALSE(bar_vary->vary_colours);
  EXPECT_EQ(bar_vary->point_colour(0, 1), rgb(0x156082));
  const auto pie = parse(plot_space("<c:pieChart>" + two + "</c:pieChart>"));
  EXPECT_TRUE(pie->vary_colours);
  EXPECT_EQ(pie->point_colour(0, 1), rgb(0xE97132));
  // The six accents repeat: point 7 takes entry 7 - 6 = 1, the same as point 1.
  EXPECT_EQ(pie->point_colour(0, 7), rgb(0xE97132));
  const auto plain_pie = parse(plot_space("<c:pieChart><c:varyColors val=\"0\"/>" + two + "</c:pieChart>"));
  // With varied colours switched off, even the slices of a pie share the colour of their series.
  EXPECT_EQ(plain_pie->point_colour(0, 1), rgb(0x156082));
  // Asking for a series that does not exist must not fail: series 3 gets the fourth accent.
  EXPECT_EQ(plain_pie->point_colour(3, 1), rgb(0x0F9ED5)) << "a series beyond the list";
  // The accents start at the fifth colour of a theme, after four text and background colours, so
  // this list holds just the first accent.
  const std::vector<doc::Rgb> short_theme = {rgb(0), rgb(0xFFFFFF), rgb(0), rgb(0), rgb(0x123456)};
  // Called directly instead of through the test helper, since the theme has to be given.
  const auto themed = ch::Chart::parse(plot_space(bar(two)), short_theme);
  EXPECT_EQ(themed->palette[0], rgb(0x123456));
  EXPECT_EQ(themed->palette[1], rgb(0xE97132)) << "past a short theme: the default accents";

  // The shape properties stand beside the chart element, in the plot area, and give the frame its
  // colour.
  const auto border = parse(plot_space(bar(two) + R"(<c:spPr><a:ln><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln></c:spPr>)"));
  EXPECT_EQ(border->plot_border, rgb(0xFF0000));
}

TEST(ChartModel, LegendEntries) {
  using Names = std::vector<std::string>;
  // Keeps the names and leaves out the colours, as the cases test just the order and the texts.
  const auto names = [](const ch::Chart& c) {
    Names out;
    for (const auto& e : c.legend_entries()) out.push_back(e.first);
    return out;
  };
  // The middle series has no name and must show up as "Series 2", counted from one in the order of
  // the document, also when the list is reversed.
  const std::string three = ser("A", {"1"}) + ser("", {"2"}) + ser("C", {"3"});
  struct Case {
    const char* name;
    std::string plot, legend;
    Names want;
  };
  // Stacked columns are listed in reverse when the legend stands at a side, so that it reads from
  // top to bottom like the stack. At the top it runs in order. Clustered horizontal bars are
  // reversed too, while stacked bars and lines are not. A pie lists its categories, and one
  // without a label shows its number, here "2".
  const Case cases[] = {
      {"clustered columns", bar(three), "r", {"A", "Series 2", "C"}},
      {"stacked columns at the right", bar(R"(<c:grouping val="stacked"/>)" + three), "r", {"C", "Series 2", "A"}},
      {"stacked columns at the left", bar(R"(<c:grouping val="stacked"/>)" + three), "l", {"C", "Series 2", "A"}},
      {"stacked columns at the top", bar(R"(<c:grouping val="stacked"/>)" + three), "t", {"A", "Series 2", "C"}},
      {"clustered bars", bar(R"(<c:barDir val="bar"/>)" + three), "t", {"C", "Series 2", "A"}},
      {"stacked bars", bar(R"(<c:barDir val="bar"/><c:grouping val="stacked"/>)" + three), "r", {"A", "Series 2", "C"}},
      {"lines", "<c:lineChart><c:grouping val=\"stacked\"/>" + three + "</c:lineChart>", "r", {"A", "Series 2", "C"}},
      {"pie by category", "<c:pieChart>" + ser("A", {"1", "2", "3"}, "", {"x", "", "z"}) + "</c:pieChart>", "r",
       {"x", "2", "z"}},
  };
  for (const Case& c : cases) {
    const auto chart = parse(plot_space(c.plot, "<c:legend><c:legendPos val=\"" + c.legend + "\"/></c:legend>"));
    ASSERT_TRUE(chart) << c.name;
    EXPECT_EQ(names(*chart), c.want) << c.name;
  }
  // 0.4 × 125 leaves 50 for the name, which is room for ten characters at size 9: nine of them and
  // the ellipsis.
  const auto clipped = ch::legend({{"Quarterly results", rgb(0)}}, 125, 9);
  EXPECT_EQ(clipped[0].first, "Quarterly\u2026") << "0.4 of the width";
}

// The fields are changed step by step, so each expectation depends on the settings made above it,
// and moving one changes what it tests.
TEST(ChartModel, FrameMapping) {
  ch::Frame f;
  // The frame spans 10..110 across and 20..70 down, with four slots of 25 for the categories.
  f.x = 10, f.y = 20, f.w = 100, f.h = 50, f.count = 4, f.lo = 0, f.hi = 10;
  // Y grows downwards, so the lowest value lies at the bottom edge: 70 - 5 / 10 × 50 = 45. Values
  // out of range stop at the edges 70 and 20 and are not drawn outside the frame.
  EXPECT_DOUBLE_EQ(f.val(5), 45);
  EXPECT_DOUBLE_EQ(f.val(-5), 70) << "clamped";
  EXPECT_DOUBLE_EQ(f.val(20), 20) << "clamped";
  // A category lies in the middle of its slot: 10 + 25 / 2 = 22.5 for the first, and three slots
  // further, 97.5, for the last.
  EXPECT_DOUBLE_EQ(f.cat_x(0), 22.5);
  EXPECT_DOUBLE_EQ(f.cat_x(3), 97.5);
  EXPECT_DOUBLE_EQ(f.scat_x(3), 10) << "no X range";
  f.horizontal = true;
  // Horizontal charts map the values across instead of down, and from the left: 10 + 5 / 10 × 100
  // = 60.
  EXPECT_DOUBLE_EQ(f.val(5), 60);
  f.edges = true;
  // With edges set, the first and the last category lie on the frame itself, three gaps apart
  // instead of four slots.
  EXPECT_DOUBLE_EQ(f.cat_x(0), 10);
  EXPECT_DOUBLE_EQ(f.cat_x(3), 110);
  f.count = 1;
  // A single category has no gaps to divide the width by, so it is put in the middle, at 10 + 100
  // / 2 = 60.
  EXPECT_DOUBLE_EQ(f.cat_x(0), 60);
  f.x_scale = std::pair{0.0, 4.0};
  // The X range 0..4 maps 1 to 10 + 100 / 4 = 35, and 9 is held to the right edge like the values
  // above.
  EXPECT_DOUBLE_EQ(f.scat_x(1), 35);
  EXPECT_DOUBLE_EQ(f.scat_x(9), 110);
}

}  // namespace
}  // namespace brivel::docx::test
