// Inserting a chart through Session::run: the chart type picker, the data
// read from the parameters cell by cell, the reading limits, the legend,
// title and labels, the size, and the redraw at a new size.

#include "engine/cmd/chart/chart.h"
#include "engine/undo.h"
#include "smart_art/graphic_support.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;
using graphic_test::first_graphic;

// Runs insert.chart on small in-memory sessions and compares the answer, or the error's text, with
// exact strings. chart_of and member run the command themselves, so each call to them can change
// the session it is given; tables therefore build a new session per row, while ReadingLimits
// reuses one and reads only the answers. Expected JSON has its keys in alphabetical order and its
// numbers in floating form, such as 38.0. The later tests go past the answer to the document: the
// stored graphic, the selection, the undo stack, and the graphic after picture.size or a direct
// redraw.
constexpr std::string_view TYPES = "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter";
// A std::string, unlike TYPES, because the rows below append it to a plain literal with +; TYPES
// has to be wrapped in std::string there.
const std::string SHAPE = R"({"categories": [string], "series": [{"name": string, "values": [number|null]}]})";

// The answer's "chart" member as compact JSON, or the error's text.
std::string chart_of(Session& s, const std::string& p) {
  // Success and failure both end up as one string, so a table row needs a single expected text
  // whether the command is accepted or refused.
  auto r = s.run("insert.chart", params(p));
  return r ? r->get("chart")->to_compact() : r.error().to_string();
}

// Like chart_of, but cut down to one member of the chart, so a row about the legend doesn't have
// to spell out the sample data as well.
std::string member(Session& s, const std::string& p, std::string_view key) {
  auto r = s.run("insert.chart", params(p));
  return r ? r->get("chart")->get(key)->to_compact() : r.error().to_string();
}

TEST(ChartInsert, WithoutTypeOrDataAsksForThePicker) {
  // A null type counts as no type, a title alone is not enough to insert, and parameters that are
  // not an object count as empty.
  for (const std::string p : {"{}", R"({"type": null, "title": "Sales"})", "[]"}) {
    Session s = real_session({"one two"});
    cmd_test::select(s, 0, 1, 0, 3);
    // The answer is the selection exactly as select set it, offsets 1 to 3 of the first paragraph.
    EXPECT_EQ(outcome(s, "insert.chart", p), R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":3,"path":[0],"story":"body"}})")
        << p;
    ASSERT_EQ(s.ui_requests.size(), 1U) << p;
    EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"insertChart"})");
    // Nothing changed, so nothing is left to undo.
    EXPECT_TRUE(s.undo_stack.empty()) << p;
    EXPECT_FALSE(s.dirty) << p;
    EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "one two");
  }
}

TEST(ChartInsert, TypeAndSampleData) {
  struct Case {
    std::string params;
    std::string expect;
  };
  // Types are trimmed and matched in any case, yet an unknown one is quoted untrimmed. Without
  // data the type picks the sample; with data and no type the chart is a column chart. Points are
  // evened out: three values without categories give three blank names, and five categories with
  // one value give that value and four nulls. A series that is not an object, like the 1 below,
  // still counts as a nameless, empty series.
  const Case cases[] = {
      {R"({"type": "PIE"})",
       R"({"categories":["North","East","South","West"],"dataLabels":false,"legend":"bottom","series":[{"name":"Share","values":[38.0,24.0,21.0,17.0]}],"title":null,"type":"pie"})"},
      {R"({"type": " scatter "})",
       R"({"categories":["1","2","3","4"],"dataLabels":false,"legend":"bottom","series":[{"name":"Series 1","values":[2.1,3.4,3.0,4.6]},{"name":"Series 2","values":[1.2,1.9,2.8,3.1]}],"title":null,"type":"scatter"})"},
      {R"({"data": {"series": [{"name": "S", "values": [1, 2, 3]}]}})",
       R"({"categories":["","",""],"dataLabels":false,"legend":"bottom","series":[{"name":"S","values":[1.0,2.0,3.0]}],"title":null,"type":"column"})"},
      {R"({"data": {"categories": ["a", "b", "c", "d", "e"], "series": [{"values": [4]}]}})",
       R"({"categories":["a","b","c","d","e"],"dataLabels":false,"legend":"bottom","series":[{"name":"","values":[4.0,null,null,null,null]}],"title":null,"type":"column"})"},
      {R"({"type": " pies "})", "bad parameters: unknown chart type ` pies `: " + std::string(TYPES)},
      {R"({"type": 3})", "bad parameters: `type`: " + std::string(TYPES)},
      {R"({"data": null})", "bad parameters: `data.series` needs at least one series: " + SHAPE},
      {R"({"type": "bar", "data": {"categories": ["a"]}})", "bad parameters: `data.series` needs at least one series: " + SHAPE},
      {R"({"data": {"series": [1, {"name": null, "values": null}]}})",
       R"({"categories":[],"dataLabels":false,"legend":"bottom","series":[{"name":"","values":[]},{"name":"","values":[]}],"title":null,"type":"column"})"},
      // The errors come in the order type, categories, series, legend.
      {R"({"type": "x", "data": {"categories": 1}})", "bad parameters: unknown chart type `x`: " + std::string(TYPES)},
      {R"({"data": {"categories": 1, "series": 2}})", "bad parameters: `categories`: an array of strings"},
      {R"({"data": {"series": 2}, "legend": "up"})", "bad parameters: `series`: " + SHAPE},
      {R"({"data": {"series": [{"values": "1"}]}, "legend": "up"})",
       "bad parameters: `values`: an array of numbers (null for none)"},
      {R"({"data": {"series": []}, "legend": "up"})", "bad parameters: `data.series` needs at least one series: " + SHAPE},
      {R"({"type": "line", "legend": "up"})", "bad parameters: `legend`: right|left|top|bottom|none"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    EXPECT_EQ(chart_of(s, c.params), c.expect) << c.params;
    // Rows that expect an error start with "bad". The check shows that a refused command has put
    // no graphic into the document.
    if (c.expect.starts_with("bad")) {
      EXPECT_FALSE(first_graphic(s)) << c.params;
    }
  }
}

TEST(ChartInsert, ValueCells) {
  struct Case {
    std::string cell;
    // Empty stands for a cell that gives no number and is later written as null.
    std::optional<double> value;
  };
  // Text cells are trimmed and must be a decimal number from end to end: "5." and "-.5" pass,
  // while "1,5", "1 000", "0x10" and "1e" do not. Words such as "inf" and text too large for a
  // double, such as "1e999", give no value, so each value that comes out is finite. Booleans and
  // arrays are not converted.
  const Case cases[] = {
      {"1", 1},           {R"("2")", 2},        {R"(" 3 ")", 3},      {R"("x")", {}},       {"true", {}},
      {"null", {}},       {R"("1e999")", {}},   {R"("inf")", {}},     {R"("nan")", {}},     {R"("0x10")", {}},
      {R"("+4.5e1")", 45}, {R"("-.5")", -0.5},  {R"("5.")", 5},       {R"(".")", {}},       {R"("1e")", {}},
      {R"("1,5")", {}},   {R"("1 000")", {}},   {R"("2E-2")", 0.02},  {"[1]", {}},          {"-7.25", -7.25},
      {"1e308", 1e308},   {R"("1..2")", {}},    {R"("")", {}},        {R"("\t8\n")", 8},    {R"("1e+2")", 100},
  };
  // Each cell is parsed as a whole JSON value and given to number directly, without a session.
  for (const Case& c : cases) EXPECT_EQ(cmd::chart::number(params(c.cell)), c.value) << c.cell;

  Session s = real_session({"one"});
  // The same rules seen through the command. A cell without a number becomes null instead of being
  // dropped, so seven cells in give seven values out and later values keep their categories.
  EXPECT_EQ(member(s, R"({"data": {"series": [{"values": [1, "2", " 3 ", "x", true, null, "1e999"]}]}})", "series"),
            R"([{"name":"","values":[1.0,2.0,3.0,null,null,null,null]}])");
}

TEST(ChartInsert, CategoryCells) {
  // Longer than the 255 characters that are kept, so the cut shows in the answer.
  const std::string long_name(300, 'n');
  Session s = real_session({"one"});
  // Cells that are not text become text: 12 gives "12", true gives "true", null gives an empty
  // name and an object gives its compact JSON. Text is trimmed and the tab inside it turns into a
  // space. The series has no values, so the number of points comes from the categories alone.
  EXPECT_EQ(member(s,
                   R"({"data": {"categories": [12, true, null, {"a": [1, 2]}, "  pad  ", "a\tb", ")" + long_name +
                       R"("], "series": [{"name": 1.5}]}})",
                   "categories"),
            R"(["12","true","","{\"a\":[1,2]}","pad","a b",")" + std::string(255, 'n') + R"("])");
  // A series name is converted by the same rule as a category, so an object turns into its JSON
  // text.
  EXPECT_EQ(member(s, R"({"data": {"series": [{"name": {"x": null}}]}})", "series"),
            R"([{"name":"{\"x\":null}","values":[]}])");
}

// Builds the JSON text of `count` series that each hold `values` ones. A non-empty last_values
// takes the place of the last series' array, which puts a bad value at a known position:
// many_series(300, 2, "7") has 299 good series and then one whose values are the number 7.
std::string many_series(size_t count, size_t values, std::string_view last_values = {}) {
  std::string cells = "[";
  for (size_t k = 0; k < values; ++k) cells += (k ? ",1" : "1");
  cells += "]";
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ",";
    // With the default, empty last_values no series is special and all of them share the same
    // cells.
    const bool last = i + 1 == count && !last_values.empty();
    out += R"({"name": "s", "values": )" + (last ? std::string(last_values) : cells) + "}";
  }
  return out + "]";
}

TEST(ChartInsert, ReadingLimits) {
  Session s = real_session({"one"});
  // Past the 255th series nothing is read, not even a bad "values".
  auto r = s.run("insert.chart", params(R"({"data": {"series": )" + many_series(300, 2, "7") + "}}"));
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->get("chart")->get("series")->as_array()->size(), 255U);
  // The same bad values in tenth place lie within the limit, so they are read and refused. This
  // shows that the 300 series above passed because of their number, not because such values are
  // allowed.
  EXPECT_EQ(outcome(s, "insert.chart", R"({"data": {"series": )" + many_series(10, 2, "7") + "}}"),
            "bad parameters: `values`: an array of numbers (null for none)");
  // 4000 points with 40 series keep 100000 / 4000 = 25 series.
  r = s.run("insert.chart", params(R"({"data": {"series": )" + many_series(40, 4000) + "}}"));
  ASSERT_TRUE(r);
  // 40 series of 4000 points would be 160000 cells. Whole series are dropped from the end instead
  // of shortening all of them, as the 4000 categories below confirm.
  EXPECT_EQ(r->get("chart")->get("series")->as_array()->size(), 25U);
  EXPECT_EQ(r->get("chart")->get("categories")->as_array()->size(), 4000U);
  // 5000 names and 5000 values keep 4000 of each.
  std::string names = "[";
  // The array is left open here; the "]" that closes it starts the next literal.
  for (int i = 0; i < 5000; ++i) names += (i ? ",\"c\"" : "\"c\"");
  r = s.run("insert.chart", params(R"({"data": {"categories": )" + names + R"(], "series": )" + many_series(1, 5000) + "}}"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get("chart")->get("categories")->as_array()->size(), 4000U);
  // A single series of 4000 values is far below 100000 cells, so only the limit on points is at
  // work here.
  EXPECT_EQ(r->get("chart")->get("series")->as_array()->at(0).get("values")->as_array()->size(), 4000U);
}

TEST(ChartInsert, LegendTitleAndLabels) {
  struct Case {
    std::string params;
    std::string key;
    std::string expect;
  };
  // A legend position is trimmed and matched in any case, but the word none is accepted only
  // without spaces around it, so "NONE" gives null and "none " is an error. A value of the wrong
  // type is not an error: legend 5 falls back to bottom and title 5 to no title. A blank title is
  // none as well, and only a JSON true turns the labels on.
  const Case cases[] = {
      {R"({"type": "bar", "legend": "NONE"})", "legend", "null"},
      {R"({"type": "bar", "legend": "none "})", "legend", "bad parameters: `legend`: right|left|top|bottom|none"},
      {R"({"type": "bar", "legend": " TOP "})", "legend", R"("top")"},
      {R"({"type": "bar", "legend": 5})", "legend", R"("bottom")"},
      {R"({"type": "bar", "title": "Sales"})", "title", R"("Sales")"},
      {R"({"type": "bar", "title": "  "})", "title", "null"},
      {R"({"type": "bar", "title": ""})", "title", "null"},
      {R"({"type": "bar", "title": 5})", "title", "null"},
      {R"({"dataLabels":true,"type":"bar"})", "dataLabels", "true"},
      {R"({"dataLabels":"yes","type":"bar"})", "dataLabels", "false"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    EXPECT_EQ(member(s, c.params, c.key), c.expect) << c.params;
  }
}

TEST(ChartInsert, SizeOnA468PointTextWidth) {
  struct Case {
    std::string params;
    std::string size;
  };
  // The width is held between 36 and the text width of 468, the height between 36 and 2000, each
  // by itself: width 600 becomes 468 while the height keeps its default. 1e39 does not fit in a
  // float, so it counts as not given and yields the default instead of the upper bound; -1e39 does
  // the same for the height. The long decimals are floats written out as doubles.
  const Case cases[] = {
      {R"({"type": "line"})", "425.19683837890625 212.59841918945312"},
      {R"({"type": "line", "width": 10, "height": 1})", "36.0 36.0"},
      {R"({"type": "line", "width": 5000, "height": 5000})", "468.0 2000.0"},
      {R"({"type": "line", "width": 600})", "468.0 212.59841918945312"},
      {R"({"type": "line", "width": "wide"})", "425.19683837890625 212.59841918945312"},
      {R"({"type": "line", "width": 1e39, "height": -1e39})", "425.19683837890625 212.59841918945312"},
      {R"({"type": "line", "width": 200.5})", "200.5 212.59841918945312"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one"});
    auto r = s.run("insert.chart", params(c.params));
    ASSERT_TRUE(r) << c.params;
    EXPECT_EQ(r->get("width")->to_compact() + " " + r->get("height")->to_compact(), c.size) << c.params;
    const auto* g = first_graphic(s);
    ASSERT_TRUE(g);
    // The answer holds a double and the document a float, so the answer is narrowed before
    // comparing.
    EXPECT_EQ(g->w, static_cast<float>(*r->get("width")->as_f64()));
    // The size is kept twice, on the inline object and on the graphic inside it, and the two must
    // agree.
    EXPECT_EQ(g->graphic->w, g->w);
    EXPECT_EQ(g->graphic->h, g->h);
    EXPECT_EQ(g->graphic->kind, doc::GraphicKind::Chart);
    // The drawing is made during the insert, not left for a later redraw.
    EXPECT_FALSE(g->graphic->items.empty());
  }
}

TEST(ChartInsert, ReplacesTheSelectionAndSelectsTheChart) {
  Session s = real_session({"one two"});
  // Offsets 3 to 7 are " two", the rest of the paragraph.
  cmd_test::select(s, 0, 3, 0, 7);
  MUST(s.run("insert.chart", params(R"({"type": "area"})")));
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 3));
  // An inline object takes three offsets in the text, so a chart put at 3 ends at 6.
  EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 6));
  // Removing the selected text and inserting the chart form one step, so the single undo below
  // restores both.
  ASSERT_EQ(s.undo_stack.size(), 1U);
  EXPECT_EQ(s.undo_stack.back()->label, "Chart");
  MUST(s.run("edit.undo", json::Value::object()));
  EXPECT_FALSE(first_graphic(s));
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "one two");
}

TEST(ChartRedraw, FollowsTheSizeAndLeavesOtherObjects) {
  Session s = real_session({"one"});
  MUST(s.run("insert.chart", params(R"({"type": "pie", "title": "Regions"})")));
  // Holds on to the graphic from before the resize, so that old and new can be compared.
  const Arc<doc::Graphic> before = first_graphic(s)->graphic;
  // No target is named: the insert has left the chart selected.
  MUST(s.run("picture.size", params(R"({"width": 300, "height": 150})")));
  const auto* g = first_graphic(s);
  EXPECT_EQ(g->graphic->w, 300);
  EXPECT_EQ(g->graphic->h, 150);
  EXPECT_EQ(**g->graphic->chart, **before->chart);
  // The data is equal but the drawn items differ, so the chart was laid out again for the new size
  // and not just given new numbers.
  EXPECT_NE(g->graphic->items, before->items);
  // The graphic held above keeps its old height. A resize must not write into a graphic that
  // others still share.
  EXPECT_EQ(before->h, 212.59842F);

  Session t = real_session({"one"});
  // A graphic of kind Chart that redraw must still leave alone, so the kind by itself does not
  // decide what is redrawn.
  graphic_test::add_foreign(t, doc::GraphicKind::Chart);
  graphic_test::add_picture(t);
  MUST(t.run("insert.smartArt", json::Value::object()));
  for (const doc::InlineObject& o : t.doc.para(doc::StoryRef::body(), doc::Path{0})->objects) {
    // redraw works on the object in place, so it gets a copy and the original stays for the
    // comparison.
    doc::InlineObject copy = o;
    cmd::chart::redraw(copy, t.doc.settings.theme_colors);
    EXPECT_EQ(copy, o);
    if (const auto* a = std::get_if<doc::obj::Graphic>(&copy.value)) {
      // Equality alone would also accept a fresh graphic with the same content; comparing the
      // pointers shows that the shared one was not replaced.
      EXPECT_EQ(a->graphic.get(), std::get<doc::obj::Graphic>(o.value).graphic.get());
    }
  }
}

}  // namespace
}  // namespace brivel::engine
