// The view commands and the view state, through Session::run.

#include "nav_support.h"
#include "stand_in_layout.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using nav_test::result_of;
using nav_test::run;

// Each step runs on the same session, in order; "!" starts an error text.
struct Step {
  // The command id handed to Session::run.
  const char* id;
  // JSON text, parsed before the call. It need not be an object: some steps pass `[]` or `7` to
  // see how a command reads parameters without a `value` key.
  const char* params;
  // The whole compact JSON of the result, compared as text, so key order and number formatting
  // count too.
  const char* expected;
};

// Runs the steps in turn without resetting the session, so each expected text depends on the state
// left by the steps before it. A mismatch does not stop the run, and one wrong step can make later
// ones fail as well; look at the first failure.
void run_steps(Session& s, std::span<const Step> steps) {
  for (const Step& step : steps) {
    auto result = s.run(step.id, nav_test::js(step.params));
    // Compact JSON cannot start with "!", so an error is never mistaken for a result.
    const std::string got = result ? result->to_compact() : "!" + result.error().to_string();
    EXPECT_EQ(got, step.expected) << step.id << " " << step.params;
  }
}

// A boolean `value` sets a switch; anything else turns over its current state. The ruler starts
// on, so two calls with `{}` give false and then true, and an explicit true leaves it on.
// Gridlines start off: "yes" turns them on, 0 off, `[]` on, and false sets them off.
TEST(ViewCommands, Switches) {
  Session s{nav_test::paras({"x"})};
  const Step steps[] = {
      {"view.ruler", "{}", R"({"value":false})"},
      {"view.ruler", "{}", R"({"value":true})"},
      {"view.ruler", R"({"value": true})", R"({"value":true})"},
      // A string is no boolean: the switch turns over.
      {"view.gridlines", R"({"value": "yes"})", R"({"value":true})"},
      {"view.gridlines", R"({"value": 0})", R"({"value":false})"},
      {"view.gridlines", "[]", R"({"value":true})"},
      {"view.gridlines", R"({"value": false})", R"({"value":false})"},
      {"table.viewGridlines", "{}", R"({"value":false})"},
      {"view.marks", "{}", R"({"value":true})"},
      {"view.hideWhiteSpace", "{}", R"({"value":true})"},
      {"view.focus", R"({"value": true})", R"({"value":true})"},
      {"view.navigationPane", "{}", R"({"value":true})"},
      {"view.darkMode", "{}", R"({"value":true})"},
      {"view.stylesPane", "{}", R"({"value":true})"},
      {"view.commentsPane", "{}", R"({"value":true})"},
      {"view.accessibilityPane", "{}", R"({"value":true})"},
      {"view.altTextPane", R"({"value": false})", R"({"value":false})"},
  };
  run_steps(s, steps);
  // The steps check what the commands report; these checks read the session itself, to show that
  // the reported values were stored.
  const ViewState& v = s.view;
  EXPECT_TRUE(v.ruler);
  EXPECT_FALSE(v.gridlines);
  EXPECT_FALSE(v.table_gridlines);
  EXPECT_TRUE(v.marks && v.hide_white_space && v.focus_mode && v.nav_pane && v.dark_mode && v.styles_pane &&
              v.comments_pane && v.accessibility_pane);
  EXPECT_FALSE(v.alt_text_pane);
}

// The layout mode and the read mode flag are separate values. Entering read mode keeps the mode at
// "print", while view.draft both changes the mode and clears the flag.
TEST(ViewCommands, ModesAndReadMode) {
  Session s{nav_test::paras({"x"})};
  const Step steps[] = {
      {"view.readMode", "{}", R"({"mode":"print","readMode":true})"},
      // Read mode is set, never toggled.
      {"view.readMode", R"({"value": false})", R"({"mode":"print","readMode":true})"},
      {"view.draft", "{}", R"({"mode":"draft","readMode":false})"},
      {"view.webLayout", "[]", R"({"mode":"web","readMode":false})"},
      {"view.outline", "{}", R"({"mode":"outline","readMode":false})"},
      {"view.printLayout", "{}", R"({"mode":"print","readMode":false})"},
  };
  run_steps(s, steps);
}

// A number sets the zoom to a hundredth of itself and clears the fit, while a fit name is stored
// and leaves the zoom alone. Refused values change nothing: after 150 gives 1.5 and four numbers
// are refused, "pageWidth" still reports 1.5. Fit names are case-sensitive.
TEST(ViewCommands, ZoomAndFit) {
  Session s{nav_test::paras({"x"})};
  const Step steps[] = {
      {"view.zoom", R"({"value": 150})", R"({"fit":"","zoom":1.5})"},
      {"view.zoom", R"({"value": 9.99})", "!bad parameters: zoom must be 10\u2013500%"},
      {"view.zoom", R"({"value": 501})", "!bad parameters: zoom must be 10\u2013500%"},
      {"view.zoom", R"({"value": -100})", "!bad parameters: zoom must be 10\u2013500%"},
      {"view.zoom", R"({"value": 1e300})", "!bad parameters: zoom must be 10\u2013500%"},
      {"view.zoom", R"({"value": "pageWidth"})", R"({"fit":"pageWidth","zoom":1.5})"},
      {"view.zoom", R"({"value": "PageWidth"})", "!bad parameters: zoom percent or fit mode"},
      {"view.zoom", R"({"value": null})", "!bad parameters: zoom percent or fit mode"},
      {"view.zoom", R"({"value": true})", "!bad parameters: zoom percent or fit mode"},
      {"view.zoom", R"({"value": [100]})", "!bad parameters: zoom percent or fit mode"},
      {"view.zoom", R"({"value": "textWidth"})", R"({"fit":"textWidth","zoom":1.5})"},
      // Without a value the host is asked to open its dialog.
      {"view.zoom", "{}", R"({"fit":"textWidth","zoom":1.5})"},
      {"view.zoom", "7", R"({"fit":"textWidth","zoom":1.5})"},
      {"view.multiplePages", "{}", R"({"fit":"multiplePages","zoom":1.5})"},
      {"view.zoom100", "{}", R"({"fit":"","zoom":1.0})"},
      {"view.onePage", "{}", R"({"fit":"onePage","zoom":1.0})"},
      {"view.pageWidth", "{}", R"({"fit":"pageWidth","zoom":1.0})"},
      // The percentage is taken in single precision.
      {"view.zoom", R"({"value": 10})", R"({"fit":"","zoom":0.10000000149011612})"},
      {"view.zoom", R"({"value": 500})", R"({"fit":"","zoom":5.0})"},
  };
  run_steps(s, steps);
  // Only `{}` and `7` count as having no value. An explicit null is an error and adds no request.
  EXPECT_EQ(s.ui_requests.size(), 2u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"zoom"})");
}

// The expected values follow from rounding to the nearest ten percent first, then moving one step
// and staying within 10 to 500%. Thus 0.333 rounds to 3 tens and steps to 4, giving 0.4, while
// 4.96 rounds to 50 tens and stays there.
TEST(ViewCommands, ZoomStepsOnAGridOfTens) {
  struct Case {
    float from;
    const char* id;
    // The number as it is printed: a single-precision zoom widened to double, so 1.1 reads
    // 1.100000023841858.
    const char* zoom;
  };
  const Case cases[] = {
      {1.0f, "view.zoomIn", "1.100000023841858"},
      {5.0f, "view.zoomIn", "5.0"},
      {4.96f, "view.zoomIn", "5.0"},
      {0.1f, "view.zoomOut", "0.10000000149011612"},
      {0.14f, "view.zoomOut", "0.10000000149011612"},
      // 12.5 rounds half away from zero, to 13.
      {1.25f, "view.zoomIn", "1.399999976158142"},
      {1.25f, "view.zoomOut", "1.1999999284744263"},
      {1.1f, "view.zoomOut", "1.0"},
      {0.333f, "view.zoomIn", "0.4000000059604645"},
  };
  for (const Case& c : cases) {
    Session s{nav_test::paras({"x"})};
    s.view.zoom = c.from;
    // The fit and the multiple pages flag are set beforehand because their defaults are already
    // empty and false; otherwise the checks that a step clears them would prove nothing.
    s.view.fit = "pageWidth";
    s.view.multi_page = true;
    EXPECT_EQ(result_of(s, c.id), std::string(R"({"fit":"","zoom":)") + c.zoom + "}") << c.from << " " << c.id;
    EXPECT_FALSE(s.view.multi_page);
  }
}

TEST(ViewCommands, WindowsStateAndDefaults) {
  Session s{nav_test::paras({"abc"})};
  // Anchor and focus differ, so a result that swapped or collapsed them would show.
  s.sel = Selection{nav_test::at(0, 1), nav_test::at(0, 2)};
  // A copy, compared as a whole below: these two commands return the selection and queue a request
  // for the host, but leave the view state alone.
  const ViewState before = s.view;
  const std::string selection =
      R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":2,"path":[0],"story":"body"}})";
  EXPECT_EQ(result_of(s, "view.split"), selection);
  EXPECT_EQ(result_of(s, "view.newWindow"), selection);
  EXPECT_EQ(s.view, before);
  // Stops the test here if the count is wrong, as the next lines index both requests.
  ASSERT_EQ(s.ui_requests.size(), 2u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"toggle":"split"})");
  EXPECT_EQ(s.ui_requests[1].to_compact(), R"({"open":"newWindow"})");

  // The defaults, every member, in ascending key order.
  EXPECT_EQ(result_of(s, "view.state"),
            R"({"accessibilityPane":false,"altTextPane":false,"clipboardPane":false,"commentsPane":false,)"
            R"("darkMode":false,"designMode":false,"draw":{"highlighter":{"color":[255,255,0],"width":12.0},)"
            R"("inkToShape":false,"mode":"select","pen":{"color":[0,0,0],"width":1.5},)"
            R"("pencil":{"color":[89,89,89],"width":1.0},"pens":[]},"fieldCodes":false,"fit":"",)"
            R"("focusMode":false,"gridlines":false,"hideInk":false,"hideWhiteSpace":false,"marks":false,)"
            R"("mode":"print","multiPage":false,"navPane":false,"outline":{"collapsed":[],"firstLineOnly":false,)"
            R"("hideFormatting":false,"showLevel":0},"proofing":true,"readMode":false,"ruler":true,)"
            R"("showMarkup":true,"smartArtPane":false,"styleInspector":false,"stylesPane":false,)"
            R"("tableGridlines":true,"trackChangesPane":false,"webWidth":800.0,"zoom":1.0})");
  // Set directly, since view.zoom refuses anything above 500%. JSON has no infinity, so the state
  // reports null.
  s.view.zoom = std::numeric_limits<float>::infinity();
  EXPECT_EQ(s.run("view.state", json::Value::object())->get("zoom")->to_compact(), "null");
}

TEST(ViewCommands, ModesAndMarksLayOutAfresh) {
  Session s{nav_test::paras({"abc"})};
  auto layouter = test::lay_out_with_stand_in(s);
  ASSERT_TRUE(s.layout());
  // A second request with no command in between must reuse the first layout, so the count stays at
  // one.
  const auto first = s.layout();
  EXPECT_EQ(layouter->layouts, 1u);
  struct Case {
    const char* id;
    // Whether the command must clear the layouter's cache and make the session lay out again.
    bool afresh;
  };
  // The cases share one session and their order matters: draft leaves print mode, read mode is
  // then switched on, and print layout undoes both, so each of the three really changes the view.
  const Case cases[] = {
      {"view.ruler", false},  {"view.gridlines", false},    {"view.darkMode", false},
      {"view.state", false},  {"view.marks", true},         {"view.draft", true},
      {"view.readMode", true}, {"view.printLayout", true},  {"view.hideWhiteSpace", false},
  };
  for (const Case& c : cases) {
    // Read anew for each case, as the counter keeps growing over the loop.
    const size_t clears = layouter->clears;
    const auto kept = s.layout();
    ASSERT_EQ(run(s, c.id), "") << c.id;
    EXPECT_EQ(layouter->clears, clears + (c.afresh ? 1 : 0)) << c.id;
    // Asking again after the command gives back the same layout unless the command called for a
    // fresh one.
    EXPECT_EQ(s.layout() == kept, !c.afresh) << c.id;
  }
}

}  // namespace
}  // namespace brivel::engine
