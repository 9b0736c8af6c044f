// The style inspector through Session::run: the four levels reported, direct
// formatting only where it differs from the style, the pane flag, and each
// level cleared.

#include "styles_support.h"

#include <string>

namespace brivel::engine::inspector_test {
namespace {

using namespace styles_test;

std::string report(Session& s) { return outcome(s, "styles.inspect"); }

TEST(Inspect, StylesAndNamesOfAPlainParagraph) {
  Session s = real_session({"text"});
  EXPECT_EQ(report(s), R"({"character":{"direct":[],"style":null,"styleName":null},)"
                       R"("paragraph":{"direct":[],"style":"Normal","styleName":"Normal"}})");
  // Without a "Normal" style the id stands for its name; a character style
  // that names no style is reported by its id.
  std::erase_if(s.doc.styles.make_mut().styles, [](const doc::Style& st) { return st.id == "Normal"; });
  set_runs(s, 0, {{4, chars(R"({"style":"Ghost"})")}});
  select(s, 0, 0, 0, 2);
  EXPECT_EQ(report(s), R"({"character":{"direct":[],"style":"Ghost","styleName":"Ghost"},)"
                       R"("paragraph":{"direct":[],"style":"Normal","styleName":"Normal"}})");
}

TEST(Inspect, DirectFormattingOnlyWhereItDiffers) {
  Session s = real_session({"quoted words"});
  doc::Paragraph& p = para_of(s, 0);
  // Intense Quote indents 43.2 pt on the left; repeating that is no direct
  // formatting.
  p.props = paras(R"({"style":"IntenseQuote","indentLeft":43.2,"spaceAfter":30,"numbering":{"num":2,"level":0},)"
                  R"("fmtChange":{"rev":1,"old":{"align":"right"}}})");
  set_runs(s, 0, {{6, chars(R"({"italic":true,"bold":true,"lang":"fr-FR","noProof":true,"style":"Strong","link":"#x"})")},
                  {6, {}}});
  select(s, 0, 1, 0, 4);
  EXPECT_EQ(report(s), R"({"character":{"direct":[],"style":"Strong","styleName":"Strong"},)"
                       R"("paragraph":{"direct":[{"prop":"spaceAfter","value":30.0}],"style":"IntenseQuote",)"
                       R"("styleName":"Intense Quote"}})");
  para_of(s, 0).props.make_mut().indent_left = 10;
  set_runs(s, 0, {{6, chars(R"({"italic":false,"underline":"double","style":"Strong"})")}, {6, {}}});
  EXPECT_EQ(report(s), R"({"character":{"direct":[{"prop":"italic","value":false},)"
                       R"({"prop":"underline","value":"double"}],"style":"Strong","styleName":"Strong"},)"
                       R"("paragraph":{"direct":[{"prop":"indentLeft","value":10.0},)"
                       R"({"prop":"spaceAfter","value":30.0}],"style":"IntenseQuote","styleName":"Intense Quote"}})");
}

TEST(Inspect, CaretsAndRangesAtAParagraphEndDescribeTheTypingProperties) {
  Session s = real_session({"alpha", "beta"});
  set_runs(s, 0, {{5, chars(R"({"underline":"single"})")}});
  set_runs(s, 1, {{4, chars(R"({"italic":true})")}});
  const auto direct = [&] { return params(report(s)).get("character")->get("direct")->to_compact(); };
  // A caret at the end of "alpha": the run before it.
  select(s, 0, 5, 0, 5);
  EXPECT_EQ(direct(), R"([{"prop":"underline","value":"single"}])");
  // A range inside "alpha": the run at its start.
  select(s, 1, 2, 0, 1);
  EXPECT_EQ(direct(), R"([{"prop":"underline","value":"single"}])");
  // A range from the end of "alpha": what typing at the caret would take,
  // not the run or mark at the start.
  select(s, 0, 5, 1, 2);
  EXPECT_EQ(direct(), R"([{"prop":"italic","value":true}])");
  // Bold at a caret outside a word is pending typing formatting (bold for
  // complex scripts comes along).
  select(s, 1, 4, 1, 4);
  run_ok(s, "format.bold");
  EXPECT_EQ(direct(), R"([{"prop":"bold","value":true},{"prop":"boldCs","value":true},{"prop":"italic","value":true}])");
}

TEST(Inspector, PaneFlagFollowsValueOrFlips) {
  Session s = real_session({"text"});
  ASSERT_FALSE(s.view.style_inspector);
  struct Step {
    const char* params;
    bool pane;
  };
  const Step steps[] = {{"{}", true}, {R"({"value":"yes"})", false}, {R"({"value":true})", true},
                        {R"({"value":true})", true}, {R"({"value":false})", false}};
  for (const Step& step : steps) {
    const json::Value got = run_ok(s, "styles.inspector", step.params);
    EXPECT_EQ(*got.get("pane"), json::Value(step.pane)) << step.params;
    EXPECT_EQ(s.view.style_inspector, step.pane) << step.params;
    EXPECT_NE(got.get("paragraph"), nullptr);
  }
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(InspectorClear, EachLevel) {
  const doc::CharProps look = chars(
      R"({"style":"Strong","lang":"pl-PL","link":"https://x.example","ins":2,"del":3,"noProof":true,"rtl":true,)"
      R"("hidden":true,"bold":true,"font":"Arial","fontTheme":"minorHAnsi","langBidi":"ar-SA","size":9})");
  const doc::ParaProps props = paras(R"({"style":"Quote","numbering":{"num":1,"level":2},"align":"center",)"
                                     R"("indentLeft":5,"dropCap":2,"tabs":[{"pos":20}],"keepNext":true})");
  struct Case {
    const char* level;
    const char* para;  // the paragraph's properties afterwards
    const char* run;   // the first run's properties afterwards
  };
  const Case cases[] = {
      {"paragraphStyle",
       R"({"align":"center","dropCap":2,"indentLeft":5.0,"keepNext":true,"numbering":{"level":2,"num":1},)"
       R"("tabs":[{"align":"left","leader":"none","pos":20.0}]})",
       nullptr},
      {"paragraphFormatting", R"({"numbering":{"level":2,"num":1},"style":"Quote"})", nullptr},
      {"characterStyle", nullptr,
       R"({"bold":true,"del":3,"font":"Arial","fontTheme":"minorHAnsi","hidden":true,"ins":2,"lang":"pl-PL",)"
       R"("langBidi":"ar-SA","link":"https://x.example","noProof":true,"rtl":true,"size":9.0})"},
      {"characterFormatting", nullptr,
       R"({"del":3,"ins":2,"lang":"pl-PL","link":"https://x.example","noProof":true,"rtl":true,"style":"Strong"})"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"one two", "three"});
    para_of(s, 0).props = props;
    para_of(s, 1).props = props;
    set_runs(s, 0, {{7, look}});
    set_runs(s, 1, {{5, look}});
    // Ends at offset 0 of the second paragraph: it stays as it was.
    select(s, 0, 0, 1, 0);
    const std::string untouched = json::to_compact(para_at(s, 1));
    run_ok(s, "styles.inspectorClear", std::string(R"({"level":")") + c.level + "\"}");
    const std::string want_para = c.para ? c.para : compact(props);
    EXPECT_EQ(compact(para_at(s, 0).props), want_para) << c.level;
    const std::string want_run = c.run ? c.run : compact(look);
    EXPECT_EQ(compact(para_at(s, 0).runs.front().props), want_run) << c.level;
    EXPECT_TRUE(json::to_compact(para_at(s, 1)) == untouched) << c.level;
  }
}

TEST(InspectorClear, Refusals) {
  struct Case {
    const char* params;
    const char* want;
  };
  const Case cases[] = {
      {R"({})", "bad parameters: `level` (string) is required"},
      {R"({"level":2})", "bad parameters: `level` (string) is required"},
      {R"({"level":"ParagraphStyle"})",
       "bad parameters: unknown level `ParagraphStyle`; expected one of paragraphStyle, paragraphFormatting, "
       "characterStyle, characterFormatting"},
      {R"({"level":"all"})",
       "bad parameters: unknown level `all`; expected one of paragraphStyle, paragraphFormatting, characterStyle, "
       "characterFormatting"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    para_of(s, 0).props.make_mut().style = "Quote";
    const std::string before = json::to_compact(s.doc);
    EXPECT_EQ(outcome(s, "styles.inspectorClear", c.params), c.want) << c.params;
    EXPECT_TRUE(json::to_compact(s.doc) == before) << c.params;
    EXPECT_TRUE(s.undo_stack.empty()) << c.params;
  }
}

}  // namespace
}  // namespace brivel::engine::inspector_test
