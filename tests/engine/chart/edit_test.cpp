// Editing the selected chart: its type, data, title, legend and data
// labels. Each change builds a new graphic from a copy of the data at the
// chart's own size.

#include "engine/cmd/chart/chart.h"
#include "smart_art/graphic_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;
using graphic_test::first_graphic;

// Part of the error texts for missing data and for a bad `series`, so it has to match the
// command's wording to the character.
const std::string SHAPE = R"({"categories": [string], "series": [{"name": string, "values": [number|null]}]})";

// A column chart with two categories and one series of four values, no
// title, the legend at the right and no labels, selected.
Session with_chart() {
  // The four values outnumber the two categories, so the chart ends up with the categories `a`,
  // `b` and two empty strings. Several expected texts below depend on that.
  Session s = real_session({"one"});
  MUST(s.run("insert.chart",
             params(R"({"type": "column", "legend": "right", "data": {"categories": ["a", "b"], "series": [{"name": "S", "values": [1, 2, 3, 4]}]}})")));
  return s;
}

// One member of the answer's "chart", or the error's text.
std::string after(Session& s, std::string_view id, std::string_view p, std::string_view key) {
  // Value and error come back as the same kind of text, so one column in a table of cases can
  // expect either. On success the answer must have a "chart" holding `key`, as both are followed
  // without a check.
  auto r = s.run(id, params(p));
  return r ? r->get("chart")->get(key)->to_compact() : r.error().to_string();
}

TEST(ChartEdit, TypeKeepsTheRest) {
  Session s = with_chart();
  MUST(s.run("chart.title", params(R"({"text": "T"})")));
  // Labels start switched off, so a call without parameters turns them on.
  MUST(s.run("chart.dataLabels", json::Value::object()));
  // Legend, title, labels and data all have to come through the change of type. The whole answer
  // is compared, so a new member in it would have to be added here.
  EXPECT_EQ(outcome(s, "chart.type", R"({"type": "doughnut"})"),
            R"({"chart":{"categories":["a","b","",""],"dataLabels":true,"legend":"right","series":[{"name":"S","values":[1.0,2.0,3.0,4.0]}],"title":"T","type":"doughnut"}})");
  EXPECT_EQ(outcome(s, "chart.type"),
            "bad parameters: `type` is required: column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter");
  EXPECT_EQ(outcome(s, "chart.type", R"({"type": null})"),
            "bad parameters: `type` is required: column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter");
  EXPECT_EQ(outcome(s, "chart.type", R"({"type": "donut"})"),
            "bad parameters: unknown chart type `donut`: column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter");
}

TEST(ChartEdit, EditData) {
  struct Case {
    std::string params;
    std::string key;
    std::string expect;
  };
  // The same answer serves data that is absent, null, empty or not an object.
  const std::string required = "bad parameters: `data` is required: " + SHAPE;
  // The half that is not given is kept, and the shorter side is filled up: one value against four
  // categories gets three nulls. The members may also stand outside `data`, and the text "9" is
  // read as 9. But a `data` that is present and no object is refused even when `categories` stands
  // beside it. When both members are wrong, `categories` is reported first.
  const Case cases[] = {
      {R"({"data": {"categories": ["x", "y"]}})", "categories", R"(["x","y","",""])"},
      {R"({"data": {"categories": ["x", "y"]}})", "series", R"([{"name":"S","values":[1.0,2.0,3.0,4.0]}])"},
      {R"({"data": {"series": [{"name": "T", "values": [5]}]}})", "categories", R"(["a","b","",""])"},
      {R"({"data": {"series": [{"name": "T", "values": [5]}]}})", "series", R"([{"name":"T","values":[5.0,null,null,null]}])"},
      {R"({"categories": ["p"], "series": [{"values": ["9"]}]})", "categories", R"(["p"])"},
      {R"({"categories": ["p"], "series": [{"values": ["9"]}]})", "series", R"([{"name":"","values":[9.0]}])"},
      {R"({"data": {"series": []}})", "series", "[]"},
      {R"({"data": null})", "series", required},
      {R"({"data": 5, "categories": ["p"]})", "series", required},
      {R"({"data": {}})", "series", required},
      {"{}", "series", required},
      {"[]", "series", required},
      {R"({"data": {"categories": "x", "series": 3}})", "series", "bad parameters: `categories`: an array of strings"},
      {R"({"data": {"series": 3}})", "series", "bad parameters: `series`: " + SHAPE},
      {R"({"data": {"series": [{"values": {}}]}})", "series",
       "bad parameters: `values`: an array of numbers (null for none)"},
  };
  for (const Case& c : cases) {
    // Each row needs a new chart, since the expected texts assume the original categories and
    // series.
    Session s = with_chart();
    EXPECT_EQ(after(s, "chart.editData", c.params, c.key), c.expect) << c.params;
  }
}

TEST(ChartEdit, SwitchesTitleLegendAndLabels) {
  struct Step {
    std::string_view id;
    std::string params;
    std::string key;
    std::string expect;
  };
  const std::string bad_pos = "bad parameters: `pos`: right|left|top|bottom|none";
  // A call without parameters toggles. The title returns as a standard text, and the legend at the
  // bottom, not at the right where it began. A `pos` that is not a string counts as not given:
  // `position` is used if there is one, otherwise the legend toggles. " Top " is trimmed, yet
  // "none " is refused, though "NONE" is accepted.
  const Step steps[] = {
      {"chart.title", "{}", "title", R"("Chart Title")"},
      {"chart.title", "{}", "title", "null"},
      {"chart.title", R"({"text": "Sales"})", "title", R"("Sales")"},
      {"chart.title", R"({"text": null})", "title", "null"},
      {"chart.title", R"({"text": "   "})", "title", "null"},
      {"chart.title", R"({"text": 5})", "title", "bad parameters: `text`: a string, or null for no title"},
      {"chart.legend", "{}", "legend", "null"},
      {"chart.legend", "{}", "legend", R"("bottom")"},
      {"chart.legend", R"({"pos": "NONE"})", "legend", "null"},
      {"chart.legend", R"({"position": "left"})", "legend", R"("left")"},
      {"chart.legend", R"({"pos": 5, "position": " Top "})", "legend", R"("top")"},
      {"chart.legend", R"({"pos": "middle"})", "legend", bad_pos},
      {"chart.legend", R"({"pos": "none "})", "legend", bad_pos},
      {"chart.legend", R"({"pos": 5})", "legend", "null"},
      {"chart.dataLabels", R"({"on": true})", "dataLabels", "true"},
      {"chart.dataLabels", R"({"on": true})", "dataLabels", "true"},
      {"chart.dataLabels", "{}", "dataLabels", "false"},
      {"chart.dataLabels", R"({"on": "yes"})", "dataLabels", "true"},
      {"chart.dataLabels", R"({"on": "yes", "value": false})", "dataLabels", "false"},
  };
  // All steps share one chart, so the order of the rows matters. The refused ones have to leave it
  // unchanged: after two bad positions the legend is still showing, which is why the next toggle
  // gives null.
  Session s = with_chart();
  for (const Step& step : steps) {
    EXPECT_EQ(after(s, step.id, step.params, step.key), step.expect) << step.id << " " << step.params;
  }
}

TEST(ChartEdit, Availability) {
  const std::string first = "select a chart first";
  const std::string foreign = "this chart was made in another program: Brivel shows it but can't edit it";
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the setups captures anything.
    void (*setup)(Session&);
    std::string reason;
  };
  // Only a chart from elsewhere gets its own reason. A foreign diagram is no chart at all, so it
  // gets the same answer as a picture or no object.
  const Case cases[] = {
      {"nothing", [](Session&) {}, first},
      {"picture", [](Session& s) { graphic_test::add_picture(s); }, first},
      {"diagram", [](Session& s) { MUST(s.run("insert.smartArt", json::Value::object())); }, first},
      {"foreign diagram", [](Session& s) { graphic_test::add_foreign(s, doc::GraphicKind::Diagram); }, first},
      {"foreign chart", [](Session& s) { graphic_test::add_foreign(s, doc::GraphicKind::Chart); }, foreign},
  };
  for (const Case& c : cases) {
    for (std::string_view id : {"chart.type", "chart.editData", "chart.title", "chart.legend", "chart.dataLabels"}) {
      // A new session for each id, because the setup adds its object to the document.
      Session s = real_session({"one"});
      c.setup(s);
      // These parameters suit only `chart.type`, and the others still give the reason about the
      // selection, so availability is settled before parameters are read.
      EXPECT_EQ(outcome(s, id, R"({"type": "pie"})"), "not available: " + std::string(id) + ": " + c.reason) << c.what;
    }
  }
}

TEST(ChartEdit, KeepsSizeSelectionAndTheOldGraphic) {
  Session s = with_chart();
  // Gives the chart a size other than the one it was inserted with, so that falling back to the
  // first size would show.
  MUST(s.run("picture.size", params(R"({"width": 300, "height": 120})")));
  // Holds on to the old graphic so it can still be read after the edit has replaced it.
  const Arc<doc::Graphic> before = first_graphic(s)->graphic;
  const Selection sel = s.sel;
  MUST(s.run("chart.type", params(R"({"type": "line"})")));
  // Looked up again after the command, because the edit puts a new graphic in the document.
  const auto* g = first_graphic(s);
  EXPECT_EQ(g->w, 300);
  EXPECT_EQ(g->h, 120);
  // The size is stored twice, in the placed object and in the graphic inside it, and the two must
  // agree.
  EXPECT_EQ(g->graphic->w, 300);
  EXPECT_EQ(g->graphic->h, 120);
  EXPECT_EQ(s.sel.anchor, sel.anchor);
  EXPECT_EQ(s.sel.focus, sel.focus);
  // Still a column chart, so the edit built a new graphic and did not alter the shared one. Undo
  // needs that: the earlier state would otherwise show the line chart too.
  EXPECT_EQ(before->chart->get()->type, doc::ChartType::Column);
  MUST(s.run("edit.undo", json::Value::object()));
  EXPECT_EQ(first_graphic(s)->graphic->chart->get()->type, doc::ChartType::Column);
}

}  // namespace
}  // namespace brivel::engine
