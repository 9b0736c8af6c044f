// Charts: id parsing, text cleaning, sample data, the bounds that
// `sanitize` puts on any record (one past each limit), and the JSON form.
#include "doc/graphics/chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

// Parsing ignores letter case and the white space around an id, including the ideographic and
// no-break spaces. Space inside an id, extra letters and accented letters are refused.
TEST(ChartIds, LenientParsersForCommands) {
  EXPECT_EQ(chart_type_from_id("BARSTACKED"), ChartType::BarStacked);
  EXPECT_EQ(chart_type_from_id("\tbarStacked\n"), ChartType::BarStacked);
  EXPECT_EQ(chart_type_from_id("\u3000pie\u00a0"), ChartType::Pie);
  // The last literal is split because a hex escape takes in every hex digit that follows, and "e"
  // is one.
  for (const char* bad : {"bar stacked", "bars", "", "p\xc3\xaf" "e"}) EXPECT_FALSE(chart_type_from_id(bad)) << bad;
  EXPECT_EQ(legend_pos_from_id(" Bottom "), LegendPos::Bottom);
  EXPECT_FALSE(legend_pos_from_id("centre"));
  // The id table and the enum must keep the same order: id k has to parse to the enumerator with
  // value k, so a new type goes into both at the same place.
  for (size_t k = 0; k < CHART_TYPE_IDS.size(); ++k)
    EXPECT_EQ(chart_type_from_id(CHART_TYPE_IDS[k]), static_cast<ChartType>(k));
}

// Tab and U+0085 become spaces, the ends are trimmed and the text is cut to 255 characters. The
// end is trimmed again after the cut: 254 letters and a space make 255, and the space then goes,
// leaving 254.
TEST(ChartCleanText, ControlsTrimAndLength) {
  const std::string letters254(254, 'x');
  const std::string a300(300, 'a');
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"  a\tb\u0085c  ", "a b c"},
      {a300, std::string(255, 'a')},
      {letters254 + " yyyyy", letters254},
      {"\x01\x1f\x7f", ""},
      {"   ", ""},
      // Characters, not bytes: 300 two-byte letters keep 255 letters.
      {[] { std::string s; for (int i = 0; i < 300; ++i) s += "\xc3\xa9"; return s; }(),
       [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xc3\xa9"; return s; }()},
      // Only the first 1,020 characters are looked at.
      {std::string(1020, ' ') + "hidden", ""},
      {std::string(1019, ' ') + "shown", "s"},
  };
  // Only the start of the input goes into the message, as some inputs are over 1,000 characters
  // long.
  for (const Case& c : cases) EXPECT_EQ(chart::clean_text(c.in), c.out) << c.in.substr(0, 40);
}

// The pie sample has a single series and a legend at the bottom, the line sample three series.
// Categories of the scatter sample are numbers kept as text.
TEST(ChartSample, EachKind) {
  ChartSpec pie = ChartSpec::sample(ChartType::Pie);
  EXPECT_EQ(pie.series.size(), 1u);
  EXPECT_EQ(pie.series[0].name, "Share");
  EXPECT_EQ(pie.legend, LegendPos::Bottom);
  EXPECT_EQ(pie.categories, (std::vector<std::string>{"North", "East", "South", "West"}));
  ChartSpec line = ChartSpec::sample(ChartType::Line);
  EXPECT_EQ(line.series.size(), 3u);
  EXPECT_EQ(line.categories, (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"}));
  EXPECT_EQ(line.series[2].values[3], 3.8);
  ChartSpec scatter = ChartSpec::sample(ChartType::Scatter);
  EXPECT_EQ(scatter.categories, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(scatter.series[1].values[0], 1.2);
  for (ChartType t : {ChartType::Column, ChartType::Doughnut, ChartType::Area}) {
    ChartSpec s = ChartSpec::sample(t);
    EXPECT_EQ(s.type, t);
    EXPECT_FALSE(s.title);
    EXPECT_FALSE(s.data_labels);
    // A sample is already clean.
    EXPECT_EQ(ChartSpec::sanitized(s), s);
  }
}

// The values are all 1.0, not missing, so padding added by `sanitize` can be told from them.
ChartSeries blank_series(size_t values) {
  ChartSeries s;
  s.name = "s";
  s.values.assign(values, 1.0);
  return s;
}

// `values` is the length of each series and need not match `categories`; the mismatch is what the
// cases below use.
ChartSpec chart_of(size_t categories, size_t series, size_t values) {
  ChartSpec c;
  c.categories.assign(categories, "c");
  c.series.assign(series, blank_series(values));
  return c;
}

// The point count is the larger of the category count and the longest series, at most 4,000. The
// series are then limited to 255 and to as many as fit in 100,000 values: 5,000 categories become
// 4,000 points, which leaves room for 25 series. With no points the value limit has nothing to
// divide by, and 300 empty series are cut to 255 only.
TEST(ChartSanitize, LimitsOnePastEach) {
  struct Case {
    const char* what;
    ChartSpec in;
    size_t points;
    size_t series;
  } cases[] = {
      {"3 categories, a series of 5", chart_of(3, 1, 5), 5, 1},
      {"5 categories, a series of 2", chart_of(5, 1, 2), 5, 1},
      {"nothing", chart_of(0, 0, 0), 0, 0},
      {"300 empty series", chart_of(0, 300, 0), 0, 255},
      {"255 series", chart_of(1, 255, 1), 1, 255},
      {"256 series", chart_of(1, 256, 1), 1, 255},
      {"4000 points", chart_of(4000, 1, 0), 4000, 1},
      {"4001 points", chart_of(4001, 1, 0), 4000, 1},
      {"4001 values in a series", chart_of(0, 1, 4001), 4000, 1},
      {"5000 categories, 30 series", chart_of(5000, 30, 0), 4000, 25},
      {"10 categories, 400 series", chart_of(10, 400, 10), 10, 255},
      // 100,000 values: 392 points allow 255 series, 393 allow 254.
      {"392 points", chart_of(392, 300, 0), 392, 255},
      {"393 points", chart_of(393, 300, 0), 393, 254},
      {"400 points, 250 series", chart_of(400, 250, 400), 400, 250},
      {"400 points, 251 series", chart_of(400, 251, 400), 400, 250},
      // A series dropped for the 255 limit still counts towards the points.
      {"long 256th series", [] {
         // The series are cut to 255 before the points are counted: the 1,000 values of the 256th
         // do not raise the count, which stays 2.
         ChartSpec c = chart_of(2, 255, 2);
         c.series.push_back(blank_series(1000));
         return c;
       }(), 2, 255},
  };
  for (Case& c : cases) {
    ChartSpec s = ChartSpec::sanitized(c.in);
    EXPECT_EQ(s.categories.size(), c.points) << c.what;
    EXPECT_EQ(s.series.size(), c.series) << c.what;
    size_t total = 0;
    for (const ChartSeries& one : s.series) {
      // Every series ends up exactly as long as the category list, whether it was padded or cut.
      EXPECT_EQ(one.values.size(), c.points) << c.what;
      total += one.values.size();
    }
    // 392 * 255 = 99,960 fits, while 393 * 255 = 100,215 does not, so 393 points keep 254 series.
    // 400 * 250 is exactly 100,000 and is allowed.
    EXPECT_LE(total, ChartSpec::MAX_VALUES) << c.what;
    // Sanitizing settles.
    EXPECT_EQ(ChartSpec::sanitized(s), s) << c.what;
  }
}

// The five values outnumber the three categories, so two empty category names are added. NaN and
// infinity turn into missing values and keep their places, so later values stay with their
// categories.
TEST(ChartSanitize, PaddingValuesAndTexts) {
  ChartSpec c = chart_of(3, 1, 5);
  c.categories = {" a ", "b\n", "c"};
  c.series[0].name = "\tName ";
  c.series[0].values = {1.0, std::nan(""), std::numeric_limits<double>::infinity(), -0.0, std::nullopt};
  c.title = "\tQ3 sales ";
  c.sanitize();
  EXPECT_EQ(c.categories, (std::vector<std::string>{"a", "b", "c", "", ""}));
  EXPECT_EQ(c.series[0].name, "Name");
  // -0.0 and 0.0 compare equal, so this line accepts either sign of zero.
  EXPECT_EQ(c.series[0].values, (std::vector<std::optional<double>>{1.0, std::nullopt, std::nullopt, 0.0, std::nullopt}));
  EXPECT_EQ(c.title, "Q3 sales");

  // The other way round: a series shorter than the categories is filled up with missing values,
  // not with zeros.
  ChartSpec short_series = chart_of(5, 1, 2);
  short_series.sanitize();
  EXPECT_EQ(short_series.series[0].values,
            (std::vector<std::optional<double>>{1.0, 1.0, std::nullopt, std::nullopt, std::nullopt}));

  // A title that is empty after cleaning becomes no title at all. The chart has no categories or
  // series, which `sanitize` accepts.
  ChartSpec blank_title;
  blank_title.title = "   ";
  blank_title.legend = LegendPos::Left;
  blank_title.data_labels = true;
  blank_title.type = ChartType::Doughnut;
  blank_title.sanitize();
  EXPECT_FALSE(blank_title.title);
  // Kind, legend and data labels never change.
  EXPECT_EQ(blank_title.legend, LegendPos::Left);
  EXPECT_TRUE(blank_title.data_labels);
  EXPECT_EQ(blank_title.type, ChartType::Doughnut);
}

// Each case pairs a source with the JSON written back or with the error. `type` is required, as is
// the name of a series; other absent fields take their defaults and unknown fields are ignored. An
// array gives the fields by position and may stop early. Ids must match exactly here, so `Pie` is
// refused although chart_type_from_id would take it. An explicit null is not the same as an absent
// field: for `categories` it is an error.
TEST(ChartJson, FormsAndFaults) {
  const SourceCase cases[] = {
      {R"({"type": "pie"})", R"({"type":"pie","categories":[],"series":[],"title":null,"legend":null,"dataLabels":false})"},
      {R"({"type": "columnStacked", "categories": ["a"], "series": [{"name": "s", "values": [1, null, 2.5]}],)"
       R"( "title": "T", "legend": "top", "dataLabels": true, "extra": 1})",
       R"({"type":"columnStacked","categories":["a"],"series":[{"name":"s","values":[1.0,null,2.5]}],"title":"T",)"
       R"("legend":"top","dataLabels":true})"},
      {R"({"type": "bar", "series": [{"name": "s"}]})",
       R"({"type":"bar","categories":[],"series":[{"name":"s","values":[]}],"title":null,"legend":null,"dataLabels":false})"},
      // Not sanitized on reading.
      {R"({"type": "bar", "categories": ["  x  "], "title": ""})",
       R"({"type":"bar","categories":["  x  "],"series":[],"title":"","legend":null,"dataLabels":false})"},
      {R"(["line", ["a"], [["s", [1]]]])",
       R"({"type":"line","categories":["a"],"series":[{"name":"s","values":[1.0]}],"title":null,"legend":null,"dataLabels":false})"},
      {R"({"categories": []})", "missing field `type`"},
      {R"({"type": "Pie"})",
       "unknown variant `Pie`, expected one of `column`, `columnStacked`, `bar`, `barStacked`, `line`, `area`, "
       "`pie`, `doughnut`, `scatter`"},
      {R"({"type": "pie", "legend": "middle"})",
       "unknown variant `middle`, expected one of `right`, `left`, `top`, `bottom`"},
      {R"({"type": "pie", "series": [{"values": []}]})", "missing field `name`"},
      {R"({"type": "pie", "series": [{"name": "s", "values": ["1"]}]})", R"(invalid type: string "1", expected f64)"},
      {R"({"type": "pie", "dataLabels": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type": "pie", "categories": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"type": "pie", "categories": null})", "invalid type: null, expected a sequence"},
      // A value tree keeps the last of two equal keys.
      {R"({"type": "pie", "type": "bar"})", "duplicate field `type`", nullptr,
       R"({"type":"bar","categories":[],"series":[],"title":null,"legend":null,"dataLabels":false})"},
  };
  expect_outcomes<ChartSpec>(cases);
}

// JSON has no infinity, so the value is written as null, and null reads back as missing. The chart
// is written without being sanitized first, so the writer has to handle such values itself. The
// finite 2.0 beside it comes back unchanged.
TEST(ChartJson, NonFiniteValueReadsBackAsMissing) {
  ChartSpec c;
  c.series.push_back(ChartSeries{"s", {std::numeric_limits<double>::infinity(), 2.0}});
  const std::string text = json::to_compact(c);
  EXPECT_EQ(text, R"({"type":"column","categories":[],"series":[{"name":"s","values":[null,2.0]}],)"
                  R"("title":null,"legend":null,"dataLabels":false})");
  // Reading back has to succeed: the null in place of the infinity must not make the text
  // unreadable.
  ChartSpec back = json::from_text<ChartSpec>(text).value();
  EXPECT_EQ(back.series[0].values, (std::vector<std::optional<double>>{std::nullopt, 2.0}));
}

}  // namespace
}  // namespace brivel::doc
