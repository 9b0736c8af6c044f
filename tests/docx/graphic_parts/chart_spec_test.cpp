// The chart part written from a chart's data, and the data read back only
// from a part that is exactly what we write.

#include "docx/chart_spec/chart_spec.h"

#include "doc/document/settings.h"
#include "docx/read/chart/chart.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace brivel::docx {
namespace {

using doc::ChartSeries;
using doc::ChartSpec;
using doc::ChartType;
using doc::LegendPos;
using test::parsed;
using test::replaced;

// Gives nothing when the part differs from what would be written for its data. The text itself
// must be well formed, as it is parsed first.
std::optional<ChartSpec> read_back(std::string_view text) { return chart_spec::spec_of(parsed(text)); }

// The middle entry is empty in both lists, as a category without text and a value that is missing,
// and the last value is negative zero. With them this one chart covers the gaps and the sign in
// the tests below.
ChartSpec small_column() {
  ChartSpec spec;
  spec.type = ChartType::Column;
  spec.categories = {"A", "", "C"};
  spec.series = {ChartSeries{"S1", {1.5, std::nullopt, -0.0}}};
  spec.title = "T";
  spec.legend = LegendPos::Bottom;
  spec.data_labels = true;
  return spec;
}

// A macro and not a constant, because string literals next to each other are joined at compile
// time and a variable could not stand between them. The two axes name each other: this one has id
// 500000002 and crosses 500000001, and the category axis has it the other way round.
#define VAL_AXIS_L                                                                                                  \
  "<c:valAx><c:axId val=\"500000002\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>" \
  "<c:axPos val=\"l\"/><c:majorGridlines/><c:majorTickMark val=\"none\"/><c:minorTickMark val=\"none\"/>"           \
  "<c:tickLblPos val=\"nextTo\"/><c:spPr><a:ln><a:noFill/></a:ln></c:spPr><c:crossAx val=\"500000001\"/>"          \
  "<c:crosses val=\"autoZero\"/><c:crossBetween val=\"between\"/></c:valAx>"

TEST(ChartXml, ColumnChartByteForByte) {
  // Entry 1 has no point in either list, yet both counts stay 3, so the gap keeps its place and
  // "C" keeps index 2. Negative zero is written as "0". An intended change to the written chart
  // has to be made here too, and parts written before it would then no longer read back as data.
  const std::string expected =
      GP_DECL "<c:chartSpace xmlns:c=\"" GP_C "\" xmlns:a=\"" GP_A "\" xmlns:r=\"" GP_R "\">"
      "<c:roundedCorners val=\"0\"/><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>T</a:t>"
      "</a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title><c:autoTitleDeleted val=\"0\"/><c:plotArea>"
      "<c:layout/><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>"
      "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:tx><c:v>S1</c:v></c:tx><c:invertIfNegative val=\"0\"/>"
      "<c:cat><c:strLit><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>A</c:v></c:pt><c:pt idx=\"2\"><c:v>C</c:v>"
      "</c:pt></c:strLit></c:cat><c:val><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/>"
      "<c:pt idx=\"0\"><c:v>1.5</c:v></c:pt><c:pt idx=\"2\"><c:v>0</c:v></c:pt></c:numLit></c:val></c:ser>"
      "<c:dLbls><c:showLegendKey val=\"0\"/><c:showVal val=\"1\"/><c:showCatName val=\"0\"/><c:showSerName "
      "val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize val=\"0\"/></c:dLbls><c:gapWidth val=\"150\"/>"
      "<c:axId val=\"500000001\"/><c:axId val=\"500000002\"/></c:barChart>"
      "<c:catAx><c:axId val=\"500000001\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete "
      "val=\"0\"/><c:axPos val=\"b\"/><c:majorTickMark val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos "
      "val=\"nextTo\"/><c:crossAx val=\"500000002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn "
      "val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl val=\"0\"/></c:catAx>" VAL_AXIS_L
      "</c:plotArea><c:legend><c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend><c:plotVisOnly val=\"1\"/>"
      "<c:dispBlanksAs val=\"gap\"/></c:chart><c:spPr><a:solidFill><a:schemeClr val=\"bg1\"/></a:solidFill><a:ln>"
      "<a:noFill/></a:ln></c:spPr></c:chartSpace>";
  EXPECT_EQ(chart_spec::chart_xml(small_column()), expected);
}

// The names of an element's children, joined by blanks.
std::string names(const El* el) {
  std::string out;
  // A missing element gives a text no real list of names can equal. A failed lookup then shows up
  // as a plain mismatch, while an element without children gives an empty text.
  if (!el) return "(none)";
  for (const El& c : el->els()) {
    if (!out.empty()) out += " ";
    out += c.local();
  }
  return out;
}

TEST(ChartXml, EachTypeItsElementSeriesAndAxes) {
  struct Case {
    ChartType type;
    std::string_view element, children, series, plot;
  };
  // The order of the children matters as much as their presence, since the names are compared as
  // one string. Stacked types add overlap to the plain ones. Pie and doughnut have no axes and
  // take a slice angle. Scatter has two value axes and no category axis, and its series hold xVal
  // and yVal in place of cat and val.
  const Case cases[] = {
      {ChartType::Column, "c:barChart", "barDir grouping varyColors ser dLbls gapWidth axId axId",
       "idx order tx invertIfNegative cat val", "layout barChart catAx valAx"},
      {ChartType::ColumnStacked, "c:barChart", "barDir grouping varyColors ser dLbls gapWidth overlap axId axId",
       "idx order tx invertIfNegative cat val", "layout barChart catAx valAx"},
      {ChartType::Bar, "c:barChart", "barDir grouping varyColors ser dLbls gapWidth axId axId",
       "idx order tx invertIfNegative cat val", "layout barChart catAx valAx"},
      {ChartType::BarStacked, "c:barChart", "barDir grouping varyColors ser dLbls gapWidth overlap axId axId",
       "idx order tx invertIfNegative cat val", "layout barChart catAx valAx"},
      {ChartType::Line, "c:lineChart", "grouping varyColors ser dLbls marker axId axId",
       "idx order tx marker cat val smooth", "layout lineChart catAx valAx"},
      {ChartType::Area, "c:areaChart", "grouping varyColors ser dLbls axId axId", "idx order tx cat val",
       "layout areaChart catAx valAx"},
      {ChartType::Pie, "c:pieChart", "varyColors ser dLbls firstSliceAng", "idx order tx cat val", "layout pieChart"},
      {ChartType::Doughnut, "c:doughnutChart", "varyColors ser dLbls firstSliceAng holeSize", "idx order tx cat val",
       "layout doughnutChart"},
      {ChartType::Scatter, "c:scatterChart", "scatterStyle varyColors ser dLbls axId axId",
       "idx order tx spPr xVal yVal smooth", "layout scatterChart valAx valAx"},
  };
  for (const Case& c : cases) {
    // Starts from the same data for each type, so the differences in the table come from the type
    // alone.
    ChartSpec spec = small_column();
    spec.type = c.type;
    const El root = parsed(chart_spec::chart_xml(spec));
    const El* plot = root.find("c:plotArea");
    EXPECT_EQ(names(plot), c.plot) << c.element;
    const El* chart = root.find(c.element);
    EXPECT_EQ(names(chart), c.children) << c.element;
    // The chart element may be absent, so it is tested before its series is looked up. The null
    // then reaches names, which reports it.
    EXPECT_EQ(names(chart ? chart->child("c:ser") : nullptr), c.series) << c.element;
    // The round types color each slice by itself, while the others keep one color for a series.
    const bool round = c.type == ChartType::Pie || c.type == ChartType::Doughnut;
    EXPECT_EQ(chart->child("c:varyColors")->attr("val"), round ? "1" : "0");
    // Bars lie on their side: the category axis moves to the left and the value axis to the
    // bottom, the reverse of the column chart above.
    if (c.type == ChartType::Bar || c.type == ChartType::BarStacked) {
      EXPECT_EQ(root.find("c:catAx")->child("c:axPos")->attr("val"), "l");
      EXPECT_EQ(root.find("c:valAx")->child("c:axPos")->attr("val"), "b");
      EXPECT_EQ(chart->child("c:barDir")->attr("val"), "bar");
    }
    if (c.type == ChartType::Scatter) {
      // The search stops at the first of the two value axes. Unlike the value axis of a column
      // chart it has no gridlines, and it crosses at the points themselves, not between them.
      const El* first = root.find("c:valAx");
      EXPECT_EQ(names(first), "axId scaling delete axPos majorTickMark minorTickMark tickLblPos crossAx crosses "
                              "crossBetween");
      EXPECT_EQ(first->child("c:crossBetween")->attr("val"), "midCat");
    }
  }
}

TEST(ChartXml, LiteralsAndNumbers) {
  struct Num {
    double value;
    std::string_view text;
  };
  // Numbers are written without an exponent, as the shortest digits that still read back as the
  // same double. 1e-7 becomes 0.0000001, 0.30000000000000004 keeps all seventeen digits, and the
  // last value is filled up with zeros after its seventeenth digit. Both zeros give "0", so no
  // sign is left on nothing.
  const Num nums[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {100, "100"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {0.30000000000000004, "0.30000000000000004"},
      {1.2345678901234568e20, "123456789012345680000"},
  };
  for (const Num& n : nums) EXPECT_EQ(chart_spec::number_text(n.value), n.text) << n.value;
  // The smallest positive double needs more than three hundred zeros after the point. The test
  // does not pin the whole text but asks that it has no exponent form and reads back as the same
  // value.
  const std::string tiny = chart_spec::number_text(5e-324);
  EXPECT_TRUE(tiny.starts_with("0.000")) << tiny;
  EXPECT_EQ(read::chart::read_plain(tiny), 5e-324);

  // An empty name writes no series text; an empty category and a missing
  // value write no point.
  ChartSpec spec = small_column();
  spec.series[0].name.clear();
  // The chart title also has a c:tx, but it holds rich text, so the search for a direct c:v finds
  // a series name and nothing else.
  const std::string text = chart_spec::chart_xml(spec);
  EXPECT_EQ(text.find("<c:tx><c:v>"), std::string::npos);
  EXPECT_EQ(test::count_of(text, "<c:pt idx=\"1\">"), 0u);

  // Scatter X values: numbers when every non-empty category is one.
  spec.type = ChartType::Scatter;
  // The empty category does not count against the numbers. It is left out as a point, which gives
  // two points in a list of three.
  spec.categories = {"1", "2.5", ""};
  const El numbers = parsed(chart_spec::chart_xml(spec));
  const El* x = numbers.find("c:xVal");
  ASSERT_TRUE(x);
  EXPECT_EQ(names(x), "numLit");
  EXPECT_EQ(names(x->child("c:numLit")), "formatCode ptCount pt pt");
  // One word among the categories turns the whole list into strings, the "1" included.
  spec.categories = {"1", "two", ""};
  const El words = parsed(chart_spec::chart_xml(spec));
  EXPECT_EQ(names(words.find("c:xVal")), "strLit");
}

TEST(ChartSpecOf, WrittenPartsGiveTheirSpecBack) {
  std::vector<ChartSpec> specs;
  // Each type is tried twice, as its sample and with the parts that can be absent taken away: a
  // value, a series name and a category. The title holds characters that need escaping, and t % 4
  // moves through the legend positions 0 to 3.
  for (size_t t = 0; t < doc::CHART_TYPE_IDS.size(); ++t) {
    ChartSpec spec = ChartSpec::sample(static_cast<ChartType>(t));
    specs.push_back(spec);
    spec.title = "Sales <2024> & \"more\"";
    spec.legend = static_cast<LegendPos>(t % 4);
    spec.data_labels = t % 2 == 0;
    spec.series[0].values[1].reset();
    spec.series[0].name.clear();
    spec.categories[0].clear();
    specs.push_back(spec);
  }
  // One series without values or categories, the barest chart that still goes through the loop
  // below.
  ChartSpec none;
  none.series.push_back(ChartSeries{"only", {}});
  specs.push_back(none);
  ChartSpec numbers = ChartSpec::sample(ChartType::Line);
  // Values at both ends of the range. They are written without exponents, and the long texts must
  // come back as the same doubles.
  numbers.series[0].values = {1e21, -0.5, 5e-324, 123456.789};
  specs.push_back(numbers);
  // With a word among them the categories stay text, so "1" and the empty one return as they were
  // and are not read as numbers.
  ChartSpec worded = ChartSpec::sample(ChartType::Scatter);
  worded.categories = {"1", "two", "", "4"};
  specs.push_back(worded);
  ChartSpec big;
  // 25 series of 4,000 values make 100,000, the most that is read back. The bounds test below goes
  // one series further.
  big.categories.resize(4'000, "c");
  for (int s = 0; s < 25; ++s) big.series.push_back(ChartSeries{"s" + std::to_string(s), std::vector<std::optional<double>>(4'000, 0.25 * s)});
  specs.push_back(big);
  for (ChartSpec spec : specs) {
    // Reading back gives a spec in its sanitized form, so the spec is brought into that form
    // before it is written and compared.
    spec.sanitize();
    const auto back = read_back(chart_spec::chart_xml(spec));
    ASSERT_TRUE(back) << doc::CHART_TYPE_IDS[static_cast<size_t>(spec.type)];
    EXPECT_EQ(*back, spec);
  }
  // Scatter categories read back as the numbers they were written as.
  ChartSpec scatter = ChartSpec::sample(ChartType::Scatter);
  // "1.50" is written as the number 1.5, and its spelling is lost. That is why this case stands
  // outside the loop, which asks for an equal spec.
  scatter.categories = {"1.50", "2", "3", "4"};
  const auto back = read_back(chart_spec::chart_xml(scatter));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->categories[0], "1.5");
}

TEST(ChartSpecOf, OnlyExactlyWhatWeWrite) {
  const std::string base = chart_spec::chart_xml(small_column());
  // The unchanged part must read first. Otherwise each refusal in the table could come from the
  // base and not from the change.
  ASSERT_TRUE(read_back(base));
  struct Case {
    std::string_view from, to;
    bool reads;
    std::string_view why;
  };
  // The data is not just looked up; the part must match what that data would be written as. "+3"
  // is a count that literal can read, and 1.50 is a good number, but writing them again gives "3"
  // and "1.5", so both parts are refused. Differences the XML parser removes, such as blanks
  // inside a tag, do no harm.
  const Case cases[] = {
      {"<c:roundedCorners val=\"0\"/>", "<c:roundedCorners val=\"0\" x=\"1\"/>", false, "an inserted attribute"},
      {"<c:plotVisOnly val=\"1\"/>", "<c:plotVisOnly val=\"1\"/><c:extra/>", false, "an inserted element"},
      {"<c:layout/>", "<c:layout>x</c:layout>", false, "an inserted text"},
      {"<c:layout/>", "<c:layout>\n  </c:layout>", true, "white space is not text here"},
      {"<c:delete val=\"0\"/>", "<c:delete val=\"1\"/>", false, "another value"},
      {"<c:showVal val=\"1\"/>", "<c:showVal val=\"true\"/>", false, "data labels are \"1\" exactly"},
      {"<c:legendPos val=\"b\"/>", "<c:legendPos val=\"tr\"/>", false, "a legend we do not write"},
      {"<c:v>1.5</c:v>", "<c:v> 1.5</c:v>", false, "values are read without trimming"},
      {"<c:v>1.5</c:v>", "<c:v>1.50</c:v>", false, "nor rewritten"},
      {"<c:barChart>", "<c:bar3DChart/><c:barChart>", false, "a 3-D chart before a supported one"},
      {"<c:cat><c:strLit>", "<c:cat><c:strRef><c:f>Sheet1!A1:A3</c:f></c:strRef><c:strLit>", false,
       "a cell reference"},
      {"<c:ptCount val=\"3\"/>", "<c:ptCount val=\"+3\"/>", false, "a count we would write without its sign"},
      {"<c:plotVisOnly val=\"1\"/>", "<c:plotVisOnly  val = \"1\" />", true, "blanks inside a tag"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_back(replaced(base, c.from, c.to)).has_value(), c.reads) << c.why;

  // White space between every two elements does not matter.
  std::string pretty = base;
  // The new text is five characters long and its "<" stands at offset 4. The search goes on from
  // there, so it neither finds the same place twice nor skips a following pair.
  for (size_t at = pretty.find("><"); at != std::string::npos; at = pretty.find("><", at + 4)) pretty.replace(at, 2, ">\n  <");
  const auto back = read_back(pretty);
  ASSERT_TRUE(back);
  // Reading must give the data itself, not just accept the part, so the line breaks may not end up
  // in any text.
  EXPECT_EQ(*back, ChartSpec::sanitized(small_column()));
  // Attribute order does not matter either.
  EXPECT_TRUE(read_back(replaced(base, "<c:chartSpace xmlns:c=\"" GP_C "\" xmlns:a=\"" GP_A "\"",
                                 "<c:chartSpace xmlns:a=\"" GP_A "\" xmlns:c=\"" GP_C "\"")));
}

TEST(ChartSpecOf, SameIgnoresBlankTexts) {
  const El base = parsed(R"(<r a="1" b="2"><x>t</x><y/></r>)");
  struct Case {
    std::string_view text;
    bool same;
  };
  // Attributes match in any order, and texts of white space alone are dropped. Any other text
  // counts in full, so " t" is not "t". An attribute, text or element too many or too few makes
  // the two differ.
  const Case cases[] = {
      {R"(<r b="2" a="1"><x>t</x><y/></r>)", true},
      {"<r a=\"1\" b=\"2\">\n  <x>t</x>\n  <y> </y>\n</r>", true},
      {R"(<r a="1" b="2"><x> t</x><y/></r>)", false},
      {R"(<r a="1" b="2"><x>t</x>u<y/></r>)", false},
      {R"(<r a="1" b="2" c="3"><x>t</x><y/></r>)", false},
      {R"(<r a="1" b="2"><x>t</x><y/><z/></r>)", false},
      {R"(<r a="1" b="2"><x>t</x></r>)", false},
  };
  for (const Case& c : cases) {
    const El other = parsed(c.text);
    // Compared in both directions, because a walk that followed just the first tree would miss
    // what the second has in addition.
    EXPECT_EQ(chart_spec::same(base, other), c.same) << c.text;
    EXPECT_EQ(chart_spec::same(other, base), c.same) << c.text;
  }
}

TEST(ChartSpecOf, BoundsGiveNone) {
  // 256 series.
  ChartSpec many;
  many.categories = {"a"};
  // One value in each series keeps the total at 256, so it is the number of series that is
  // refused. Taking away a single one makes the chart readable again.
  for (int s = 0; s < 256; ++s) many.series.push_back(ChartSeries{"", {1.0}});
  EXPECT_FALSE(read_back(chart_spec::chart_xml(many)));
  many.series.resize(255);
  EXPECT_TRUE(read_back(chart_spec::chart_xml(many)));
  // A first point count of 4,001.
  ChartSpec long_one;
  // One series of 4,001 values is far below the bound on the total, so the refusal comes from the
  // length of the list.
  long_one.categories.resize(4'001, "x");
  long_one.series.push_back(ChartSeries{"s", std::vector<std::optional<double>>(4'001, 1.0)});
  EXPECT_FALSE(read_back(chart_spec::chart_xml(long_one)));
  // 26 series of 4,000 points: more than 100,000 values.
  ChartSpec wide;
  wide.categories.resize(4'000, "x");
  // 26 series and 4,000 points are each within their own bound, but their product is 104,000
  // values.
  for (int s = 0; s < 26; ++s) wide.series.push_back(ChartSeries{"s", std::vector<std::optional<double>>(4'000, 1.0)});
  EXPECT_FALSE(read_back(chart_spec::chart_xml(wide)));
  // Values counted beyond the categories: none, without reading them.
  std::string longer = chart_spec::chart_xml(small_column());
  // The first count belongs to the categories. Searching from one character past its start finds
  // the second, that of the series values.
  const size_t second = longer.find("<c:ptCount val=\"3\"/>", longer.find("<c:ptCount val=\"3\"/>") + 1);
  ASSERT_NE(second, std::string::npos);
  // 20 is the length of the element being replaced. A count of 4,000 is allowed in itself, so the
  // refusal comes from having just three categories.
  longer.replace(second, 20, "<c:ptCount val=\"4000\"/>");
  EXPECT_FALSE(read_back(longer));
  // No series, or no categories: none.
  ChartSpec empty;
  // A default spec has no series at all, so the part that is written for it has no data to give
  // back.
  EXPECT_FALSE(read_back(chart_spec::chart_xml(empty)));
  EXPECT_FALSE(read_back(replaced(chart_spec::chart_xml(small_column()), "<c:cat>", "<c:x>")));
}

TEST(ChartSpecOf, LiteralEntries) {
  struct Case {
    std::string_view children;
    std::vector<std::string> entries;
  };
  // The count sets the length and each point fills the place its index names. Index 5 in a list of
  // two is dropped, as are "x" and "-1", and a point without a value leaves its place empty. A
  // count that is no number gives an empty list. A reference before the literal is passed over,
  // and entries keep their blanks.
  const Case cases[] = {
      {"<c:strLit><c:ptCount val=\"3\"/><c:pt idx=\"1\"><c:v>b</c:v></c:pt></c:strLit>", {"", "b", ""}},
      {"<c:numLit><c:ptCount val=\"+2\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"5\"><c:v>9</c:v></c:pt>"
       "<c:pt idx=\"1\"/></c:numLit>",
       {"1", ""}},
      {"<c:strLit><c:ptCount val=\"two\"/><c:pt idx=\"0\"><c:v>a</c:v></c:pt></c:strLit>", {}},
      {"<c:strRef><c:f>A1</c:f></c:strRef>", {}},
      {"<c:strRef/><c:strLit><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v> a </c:v></c:pt></c:strLit>", {" a "}},
      {"<c:strLit><c:ptCount val=\"2\"/><c:pt idx=\"x\"><c:v>a</c:v></c:pt><c:pt idx=\"-1\"><c:v>b</c:v></c:pt>"
       "</c:strLit>",
       {"", ""}},
  };
  for (const Case& c : cases) {
    const El parent = parsed("<c:cat xmlns:c=\"" GP_C "\">" + std::string(c.children) + "</c:cat>");
    EXPECT_EQ(chart_spec::literal(parent), c.entries) << c.children;
  }
  // This count does not fit into 64 bits. It is cut down to MAX_LITERAL entries, unlike the word
  // "two" above, which gives none, so the size of the list stays bounded whatever the part says.
  const El huge = parsed("<c:cat xmlns:c=\"" GP_C "\"><c:strLit><c:ptCount val=\"99999999999999999999999\"/></c:strLit></c:cat>");
  EXPECT_EQ(chart_spec::literal(huge).size(), chart_spec::MAX_LITERAL);
}

TEST(ChartSpecItems, DrawnByTheChartRenderer) {
  const std::vector<doc::Rgb> theme = doc::default_theme_colors();
  for (size_t t = 0; t < doc::CHART_TYPE_IDS.size(); ++t) {
    const ChartSpec spec = ChartSpec::sample(static_cast<ChartType>(t));
    const auto items = chart_spec::chart_items(spec, theme, 400, 300);
    // Checked before the comparison, since two empty lists would also be equal and would show
    // nothing about the drawing.
    EXPECT_FALSE(items.empty()) << t;
    // Drawing from the spec has to give the same items as writing the part, parsing it and drawing
    // that. A chart then looks the same before it is saved and after it is read.
    EXPECT_EQ(items, read::chart::chart_items(parsed(chart_spec::chart_xml(spec)), theme, 400, 300)) << t;
  }
}

}  // namespace
}  // namespace brivel::docx
