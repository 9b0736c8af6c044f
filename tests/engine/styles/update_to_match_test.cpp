// Update Style to Match Selection through Session::run, and the rule that
// takes direct formatting equal to a reference off a record.

#include "engine/cmd/para/para.h"
#include "styles_support.h"

namespace brivel::engine::styles_test {
namespace {

// strip_matching drops a field set to the same value in both records. Bold true on both sides
// goes, size 12 against 11 stays; italic false goes too, since a set false is a value like any
// other. A field the reference leaves unset stays. Style, link and ins are kept even when equal,
// and so are a paragraph's style, outline level and numbering.
TEST(StripMatching, RemovesEqualFieldsOutsideTheSkipList) {
  struct Case {
    const char* props;
    const char* reference;
    const char* want;
  };
  const Case char_cases[] = {
      {R"({"bold":true,"size":12,"style":"Emphasis"})", R"({"bold":true,"size":11,"style":"Emphasis"})",
       R"({"size":12.0,"style":"Emphasis"})"},
      {R"({"link":"#a","ins":3,"italic":false})", R"({"link":"#a","ins":3,"italic":false})",
       R"({"ins":3,"link":"#a"})"},
      {R"({"color":{"Rgb":[1,2,3]}})", R"({"color":"Auto"})", R"({"color":{"Rgb":[1,2,3]}})"},
      {R"({"bold":true})", R"({})", R"({"bold":true})"},
  };
  for (const Case& c : char_cases) {
    // compact writes keys in ascending order and floats with a fraction, so the wanted text
    // differs in form from the input: size 12 comes back as 12.0.
    EXPECT_EQ(compact(cmd::para::strip_matching(chars(c.props), chars(c.reference))), c.want) << c.props;
  }
  const Case para_cases[] = {
      {R"({"style":"Quote","outlineLevel":2,"numbering":{"num":1,"level":0},"align":"center","spaceAfter":6})",
       R"({"style":"Quote","outlineLevel":2,"numbering":{"num":1,"level":0},"align":"center","spaceAfter":8})",
       R"({"numbering":{"level":0,"num":1},"outlineLevel":2,"spaceAfter":6.0,"style":"Quote"})"},
      {R"({"tabs":[{"pos":36}]})", R"({"tabs":[{"pos":36}]})", R"({})"},
  };
  for (const Case& c : para_cases) {
    EXPECT_EQ(compact(cmd::para::strip_matching(paras(c.props), paras(c.reference))), c.want) << c.props;
  }
}

TEST(UpdateToMatch, NormalTakesTheDirectFormattingOfTheCaretParagraph) {
  Session s = real_session({"bold big", "other"});
  const doc::CharProps look = chars(R"({"bold":true,"size":14})");
  // Two runs of equal look over the 8 characters: once both are stripped they must come back
  // joined as one run.
  set_runs(s, 0, {{4, look}, {4, look}});
  para_of(s, 0).mark = look;
  select(s, 0, 2, 0, 2);
  // Resolved before the command, to prove below that moving bold and 14 pt into Normal leaves the
  // look as it was. No paragraph style is passed either time, so the look has to come back through
  // Normal.
  const doc::ResolvedChar shown = s.doc.styles->resolve_char(std::nullopt, *para_at(s, 0).runs[0].props);
  run_ok(s, "styles.updateToMatch");
  EXPECT_EQ(style_of(s, "Normal").chr.bold, std::optional<bool>(true));
  EXPECT_EQ(style_of(s, "Normal").chr.size, std::optional<float>(14));
  // The paragraph names the style it kept.
  EXPECT_EQ(para_at(s, 0).props->style, std::optional<std::string>("Normal"));
  EXPECT_EQ(runs_of(s, 0), R"([{"len":8}])");
  // The paragraph mark had the same look and is stripped like the runs.
  EXPECT_EQ(compact(para_at(s, 0).mark), "{}");
  EXPECT_TRUE(json::to_value(s.doc.styles->resolve_char(std::nullopt, *para_at(s, 0).runs[0].props)) ==
              json::to_value(shown));
  EXPECT_TRUE(s.dirty);
}

// The resolved look of body paragraph `block` and of its first run, as
// JSON without the style's name.
std::string look_of(const Session& s, uint32_t block) {
  const doc::Paragraph& p = para_at(s, block);
  json::Value para = json::to_value(s.doc.styles->resolve_para(p.props));
  // The command changes which style the paragraph names, so the name has to go before two looks
  // can be compared.
  para.as_object()->erase("style");
  // An unstyled paragraph passes no style. The paragraph must have at least one run for front().
  const json::Value chr = json::to_value(s.doc.styles->resolve_char(p.props->style ? std::optional<std::string_view>(*p.props->style) : std::nullopt,
                                                        *p.runs.front().props));
  return para.to_compact() + " " + chr.to_compact();
}

TEST(UpdateToMatch, AHeadingStyleTakesTheLookOfANormalParagraph) {
  Session s = real_session({"plain text"});
  // Numbering and outline level are fields strip_matching keeps, so they must stay on the
  // paragraph; spaceAfter 2 can move into the style.
  para_of(s, 0).props = paras(R"({"numbering":{"num":4,"level":1},"outlineLevel":9,"spaceAfter":2})");
  set_runs(s, 0, {{10, chars(R"({"italic":true})")}});
  const std::string before = look_of(s, 0);
  // The style is given by its name here; its id is Heading1.
  run_ok(s, "styles.updateToMatch", R"({"style":"heading 1"})");
  // Fetched after the run, since the command may put another sheet in place of the one before it.
  const doc::Style& h1 = style_of(s, "Heading1");
  // What Heading 1 set and the paragraph lacked is gone from its own
  // formatting; what the paragraph showed is in it.
  EXPECT_FALSE(h1.chr.color);
  EXPECT_FALSE(h1.para.keep_next);
  EXPECT_EQ(h1.chr.italic, std::optional<bool>(true));
  EXPECT_EQ(h1.para.space_after, std::optional<float>(2));
  // The outline level is never moved into the style.
  EXPECT_EQ(h1.para.outline_level, std::optional<uint8_t>(0));
  const doc::ParaProps& now = para_at(s, 0).props;
  EXPECT_EQ(now.style, std::optional<std::string>("Heading1"));
  EXPECT_EQ(now.numbering, (std::optional<doc::NumRef>(doc::NumRef{4, 1})));
  EXPECT_EQ(now.outline_level, std::optional<uint8_t>(9));
  EXPECT_FALSE(now.space_after);
  EXPECT_EQ(runs_of(s, 0), R"([{"len":10}])");
  // Heading1 gave up what the paragraph lacked and took what it showed, so the same text under a
  // new style resolves to the same look.
  EXPECT_EQ(look_of(s, 0), before);
}

TEST(UpdateToMatch, LaterParagraphsLoseOnlyWhatEqualsTheFirst) {
  Session s = real_session({"first", "second", "third"});
  const doc::CharProps red = chars(R"({"bold":true,"color":{"Rgb":[200,0,0]}})");
  set_runs(s, 0, {{5, red}});
  set_runs(s, 1, {{6, chars(R"({"bold":true,"color":{"Rgb":[0,0,200]}})")}});
  set_runs(s, 2, {{5, chars(R"({"bold":true,"italic":true})")}});
  para_of(s, 2).props.make_mut().space_before = 4;
  // The first paragraph of the selection is the reference. Bold equals it and goes from all three;
  // blue against red, italic and spaceBefore 4 have no equal there and stay.
  select(s, 0, 0, 2, 5);
  run_ok(s, "styles.updateToMatch", R"({"style":"Quote"})");
  EXPECT_EQ(runs_of(s, 0), R"([{"len":5}])");
  EXPECT_EQ(runs_of(s, 1), R"([{"len":6,"props":{"color":{"Rgb":[0,0,200]}}}])");
  EXPECT_EQ(runs_of(s, 2), R"([{"len":5,"props":{"italic":true}}])");
  EXPECT_EQ(para_at(s, 2).props->space_before, std::optional<float>(4));
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(para_at(s, k).props->style, std::optional<std::string>("Quote"));
  // Quote was italic and grey; the first paragraph was neither, so the
  // style's own italic goes and its colour becomes the first one's.
  EXPECT_FALSE(style_of(s, "Quote").chr.italic);
  EXPECT_EQ(compact(style_of(s, "Quote").chr), R"({"bold":true,"color":{"Rgb":[200,0,0]}})");
}

// For a character style the run is only read: Strong gains italic and keeps its bold, while the
// run keeps its own italic, so the body's JSON doesn't change. In the paragraph style tests the
// direct formatting is taken off instead.
TEST(UpdateToMatch, ACharacterStyleChangesAloneFromItsRun) {
  Session s = real_session({"word rest"});
  set_runs(s, 0, {{5, chars(R"({"style":"Strong","italic":true})")}, {4, {}}});
  select(s, 0, 0, 0, 4);
  const std::string body_before = json::to_compact(s.doc.body);
  run_ok(s, "styles.updateToMatch", R"({"style":"Strong"})");
  EXPECT_EQ(style_of(s, "Strong").chr.italic, std::optional<bool>(true));
  EXPECT_EQ(style_of(s, "Strong").chr.bold, std::optional<bool>(true));
  EXPECT_TRUE(json::to_compact(s.doc.body) == body_before);
}

TEST(UpdateToMatch, RefusalsAndNothingToMatch) {
  struct Case {
    const char* params;
    const char* want;
  };
  // The kinds refused here are table and numbering styles, reported by name and not by id. "
  // Quote" shows that the text isn't trimmed before the lookup.
  const Case cases[] = {
      {R"({"style":"TableGrid"})", "`Table Grid` can't be updated to match the selection"},
      {R"({"style":"Nope"})", "bad parameters: no style `Nope`"},
      {R"({"style":" Quote"})", "bad parameters: no style ` Quote`"},
      {R"({"style":"Numbered"})", "`Numbered list` can't be updated to match the selection"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    s.doc.styles.make_mut().upsert(custom("Numbered", "Numbered list", doc::StyleKind::Numbering));
    set_runs(s, 0, {{4, chars(R"({"bold":true})")}});
    const std::string before = json::to_compact(s.doc);
    EXPECT_EQ(outcome(s, "styles.updateToMatch", c.params), c.want) << c.params;
    EXPECT_TRUE(json::to_compact(s.doc) == before) << c.params;
  }

  // Without "Normal" in the sheet an unstyled paragraph has no style to update.
  Session bare = real_session({"text"});
  std::erase_if(bare.doc.styles.make_mut().styles, [](const doc::Style& st) { return st.id == "Normal"; });
  EXPECT_EQ(outcome(bare, "styles.updateToMatch"), "bad parameters: no style `Normal`");

  // A start outside any paragraph changes nothing.
  Session away = real_session({"text"});
  // The body has one paragraph, so block 7 doesn't exist; the command succeeds and returns the
  // selection as it stood.
  away.sel = Selection::caret(doc::Pos::body(7, 0));
  const std::string before = json::to_compact(away.doc);
  EXPECT_EQ(outcome(away, "styles.updateToMatch"),
            R"({"anchor":{"off":0,"path":[7],"story":"body"},"focus":{"off":0,"path":[7],"story":"body"}})");
  EXPECT_TRUE(json::to_compact(away.doc) == before);
}

TEST(UpdateToMatch, WorksInATableCell) {
  Session s = real_session({"before", "after"});
  const doc::Pos cell = insert_table(s, 1, {"", "other"});
  // Put into the empty first cell with direct underline, so the style has something to take from
  // the run.
  ASSERT_TRUE(s.doc.insert_text(cell, "cell", chars(R"({"underline":"single"})")));
  // Both ends share the cell's path {1, 0, 0, 0}; only the offset moves to 4, the length of
  // "cell".
  s.sel = Selection{cell, doc::Pos{cell.story, cell.path, 4}};
  run_ok(s, "styles.updateToMatch", R"({"style":"Quote"})");
  EXPECT_EQ(style_of(s, "Quote").chr.underline, std::optional<doc::Underline>(doc::Underline::Single));
  EXPECT_EQ(s.doc.para(cell.story, cell.path)->props->style, std::optional<std::string>("Quote"));
  EXPECT_EQ(compact(s.doc.para(cell.story, cell.path)->runs), R"([{"len":4}])");
}

}  // namespace
}  // namespace brivel::engine::styles_test
