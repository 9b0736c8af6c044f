// Text effects through Session::run: every value of the five components
// and its error, styles and clearing, the accent colour, what the effects
// go to, and the style, fill and outline wrappers.

#include "art_support.h"
#include "doc/graphics/text_effects.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using art_test::effects_of;
using art_test::para_of;
using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;

// A body paragraph "ab" with a text box anchored at 1 whose story holds
// "Art text", the box selected.
struct Boxed {
  // The session must be declared before the box, because members are initialised in this order and
  // the box is added to the session.
  Session s = real_session({"ab"});
  uint32_t box = art_test::add_box(s, 0, 1, {"Art text"});
  // The anchor takes three bytes of the paragraph's text, so this selects offsets 1 to 4.
  Boxed() { art_test::pick(s, 0, 1); }
  // The paragraph is looked up afresh at each call, so it shows the state after the latest
  // command.
  const doc::Paragraph& text() const { return para_of(s, doc::StoryRef::part(box)); }
  // One component of the box text's effects as compact JSON, "-" unset.
  std::string component(std::string_view key) const {
    const std::string all = effects_of(text(), 0);
    // The "-" for no effects is not JSON and has to be returned before the parsing below.
    if (all == "-") return "-";
    const json::Value effects = params(all);
    const json::Value* v = effects.get(key);
    // A record without this key gives the same "-" as a run without effects, so callers cannot
    // tell the two apart.
    return v ? v->to_compact() : "-";
  }
};

// Written as the JSON of a colour, so that it can be spliced into the wanted glow strings.
constexpr const char* ACCENT = "[21,96,130]";

// Besides the plain values, the rows pin two habits of the parser. A number out of range is pulled
// to the nearest limit, so transparency 300 becomes 100 and an outline width of 50 becomes 20. A
// transparency of the wrong type, such as "30" in quotes, falls back to its default of 0 without
// an error.
TEST(TextEffects, EachComponentsValuesAndErrors) {
  struct Case {
    const char* p;
    // The component to read back; it plays no part in the rows that want an error.
    const char* key;
    std::string want;  // the component's JSON, "-" when unset, or the error
  };
  // The tail of a default shadow's JSON. Its keys come out in alphabetical order with the angle
  // first, so a row puts its own angle in front and shares the rest.
  const std::string black_shadow = R"("blur":4.0,"color":[0,0,0],"distance":3.0,"rotWithShape":false,"transparency":60.0})";
  const std::string fill_error = R"(bad parameters: `fill`: a colour, "none", an object or null)";
  // This is for values of the wrong JSON type. A string that is no colour, such as "red", gets the
  // shorter "`outline`: a colour", whereas a bad fill string gets the full fill message.
  const std::string outline_error = R"(bad parameters: `outline`: a colour, "none", an object or null)";
  // An unknown preset name has a message of its own that quotes the name; this one is for other
  // types, such as 5 or an empty array.
  const std::string shadow_error = "bad parameters: `shadow`: a preset name, an object or null";
  const std::string glow_error = "bad parameters: `glow`: a size in points, an object or null";
  const std::string reflection_error = "bad parameters: `reflection`: true, an object or null";
  // Unreadable gradient entries are skipped before the stops are placed: of "FF0000", 5, "nope"
  // and "0000FF" two remain, at 0 and 100. If none remain the fill is unset, but a gradient that
  // is no array is an error. Shadow angles wrap into a full turn: -90 gives 270, 720 gives 0, and
  // 1e9 gives 280, since 360 * 2777777 = 999999720. Inside an outline or shadow object the colour
  // "red" falls back to black, though "red" as the whole outline is refused. A glow size of 0 or
  // less unsets the glow.
  const Case cases[] = {
      // Fill.
      {R"({"fill":null})", "fill", "-"},
      {R"({"fill":"none"})", "fill", R"({"type":"none"})"},
      {R"({"fill":"FF0000"})", "fill", R"({"color":[255,0,0],"transparency":0.0,"type":"solid"})"},
      {R"({"fill":" #00ff00"})", "fill", R"({"color":[0,255,0],"transparency":0.0,"type":"solid"})"},
      {R"({"fill":{"color":"0000FF","transparency":30}})", "fill",
       R"({"color":[0,0,255],"transparency":30.0,"type":"solid"})"},
      {R"({"fill":{"color":"0000FF","transparency":300}})", "fill",
       R"({"color":[0,0,255],"transparency":100.0,"type":"solid"})"},
      {R"({"fill":{"color":"0000FF","transparency":"30"}})", "fill",
       R"({"color":[0,0,255],"transparency":0.0,"type":"solid"})"},
      {R"({"fill":{"gradient":["FF0000"]}})", "fill",
       R"({"angle":90.0,"stops":[{"color":[255,0,0],"pos":0.0,"transparency":0.0}],"type":"gradient"})"},
      {R"({"fill":{"gradient":["FF0000",5,"nope","0000FF"],"angle":45}})", "fill",
       R"({"angle":45.0,"stops":[{"color":[255,0,0],"pos":0.0,"transparency":0.0},{"color":[0,0,255],"pos":100.0,"transparency":0.0}],"type":"gradient"})"},
      {R"({"fill":{"gradient":[]}})", "fill", "-"},
      {R"({"fill":{"gradient":[1,2]}})", "fill", "-"},
      {R"({"fill":{"gradient":"FF0000"}})", "fill", fill_error},
      {R"({"fill":{}})", "fill", fill_error},
      {R"({"fill":{"color":"blue"}})", "fill", fill_error},
      {R"({"fill":"blue"})", "fill", fill_error},
      {R"({"fill":true})", "fill", fill_error},
      {R"({"fill":5})", "fill", fill_error},
      {R"({"fill":["FF0000"]})", "fill", fill_error},
      // Outline.
      {R"({"outline":null})", "outline", "-"},
      {R"({"outline":"none"})", "outline", R"({"color":null,"transparency":0.0,"width":0.75})"},
      {R"({"outline":"FF0000"})", "outline", R"({"color":[255,0,0],"transparency":0.0,"width":0.75})"},
      {R"({"outline":{}})", "outline", R"({"color":[0,0,0],"transparency":0.0,"width":0.75})"},
      {R"({"outline":{"color":null}})", "outline", R"({"color":null,"transparency":0.0,"width":0.75})"},
      {R"({"outline":{"color":"red","width":2,"transparency":30}})", "outline",
       R"({"color":[0,0,0],"transparency":30.0,"width":2.0})"},
      {R"({"outline":{"color":"00FF00","width":50}})", "outline", R"({"color":[0,255,0],"transparency":0.0,"width":20.0})"},
      {R"({"outline":"red"})", "outline", "bad parameters: `outline`: a colour"},
      {R"({"outline":true})", "outline", outline_error},
      {R"({"outline":2})", "outline", outline_error},
      {R"({"outline":[]})", "outline", outline_error},
      // Shadow.
      {R"({"shadow":null})", "shadow", "-"},
      {R"({"shadow":false})", "shadow", "-"},
      {R"({"shadow":"none"})", "shadow", "-"},
      {R"({"shadow":true})", "shadow", R"({"angle":45.0,)" + black_shadow},
      {R"({"shadow":"offsetTop"})", "shadow", R"({"angle":270.0,)" + black_shadow},
      {R"({"shadow":{"angle":-90}})", "shadow", R"({"angle":270.0,)" + black_shadow},
      {R"({"shadow":{"angle":720}})", "shadow", R"({"angle":0.0,)" + black_shadow},
      {R"({"shadow":{"angle":1e9}})", "shadow", R"({"angle":280.0,)" + black_shadow},
      {R"({"shadow":{"distance":500,"color":"red"}})", "shadow",
       R"({"angle":45.0,"blur":4.0,"color":[0,0,0],"distance":200.0,"rotWithShape":false,"transparency":60.0})"},
      {R"({"shadow":{"preset":"offsetCenter","color":"FF0000","blur":300,"transparency":-5}})", "shadow",
       R"({"angle":45.0,"blur":100.0,"color":[255,0,0],"distance":0.0,"rotWithShape":false,"transparency":0.0})"},
      {R"({"shadow":"offsettop"})", "shadow", "bad parameters: unknown shadow preset `offsettop`"},
      {R"({"shadow":{"preset":"Top"}})", "shadow", "bad parameters: unknown shadow preset `Top`"},
      {R"({"shadow":5})", "shadow", shadow_error},
      {R"({"shadow":[]})", "shadow", shadow_error},
      // Glow, in the accent colour unless given one.
      {R"({"glow":null})", "glow", "-"},
      {R"({"glow":"none"})", "glow", "-"},
      {R"({"glow":0})", "glow", "-"},
      {R"({"glow":-3})", "glow", "-"},
      {R"({"glow":10})", "glow", std::string(R"({"color":)") + ACCENT + R"(,"size":10.0,"transparency":60.0})"},
      {R"({"glow":200})", "glow", std::string(R"({"color":)") + ACCENT + R"(,"size":150.0,"transparency":60.0})"},
      {R"({"glow":1e300})", "glow", std::string(R"({"color":)") + ACCENT + R"(,"size":150.0,"transparency":60.0})"},
      {R"({"glow":{}})", "glow", std::string(R"({"color":)") + ACCENT + R"(,"size":5.0,"transparency":60.0})"},
      {R"({"glow":{"color":"FF0000","size":300,"transparency":150}})", "glow",
       R"({"color":[255,0,0],"size":150.0,"transparency":100.0})"},
      {R"({"glow":{"size":0}})", "glow", "-"},
      {R"({"glow":{"size":-1}})", "glow", "-"},
      {R"({"glow":"big"})", "glow", glow_error},
      {R"({"glow":true})", "glow", glow_error},
      {R"({"glow":[3]})", "glow", glow_error},
      // Reflection.
      {R"({"reflection":null})", "reflection", "-"},
      {R"({"reflection":false})", "reflection", "-"},
      {R"({"reflection":true})", "reflection", R"({"blur":0.5,"distance":0.0,"size":50.0,"transparency":50.0})"},
      {R"({"reflection":{"transparency":20,"size":300,"distance":4}})", "reflection",
       R"({"blur":0.5,"distance":4.0,"size":100.0,"transparency":20.0})"},
      {R"({"reflection":"yes"})", "reflection", reflection_error},
      {R"({"reflection":5})", "reflection", reflection_error},
      {R"({"reflection":[]})", "reflection", reflection_error},
  };
  for (const Case& c : cases) {
    // A new box for each row, so that no effect carries over from the row before.
    Boxed b;
    const std::string out = outcome(b.s, "format.textEffects", c.p);
    // The wanted text itself picks the check: errors share this prefix, and component JSON or "-"
    // does not start with it.
    if (c.want.starts_with("bad parameters")) {
      EXPECT_EQ(out, c.want) << c.p;
      // A refused command must leave the run without effects, not partly changed.
      EXPECT_EQ(effects_of(b.text(), 0), "-") << c.p;
    } else {
      // The reply to a successful command is not compared, just printed on failure, where it may
      // show an unexpected error.
      EXPECT_EQ(b.component(c.key), c.want) << c.p << " -> " << out;
    }
  }
}

TEST(TextEffects, GradientStopsSpreadOverTheFirstTenColours) {
  Boxed b;
  std::string list;
  // Builds eleven colours "000000", "100000" up to "900000", then "000000" again. The leading
  // digit makes each of the first ten recognisable by its red value.
  for (int i = 0; i < 11; ++i) list += (i ? ",\"" : "\"") + std::string(1, static_cast<char>('0' + (i % 10))) + "00000\"";
  // A successful reply is the selection as JSON and opens with {"anchor", which puts the word at
  // index 2. An error text would not have it there.
  ASSERT_EQ(outcome(b.s, "format.textEffects", R"({"fill":{"gradient":[)" + list + "]}}").find("anchor"), 2U);
  // Reads the stored structure instead of its JSON, so that the positions can be compared as exact
  // floats.
  const auto& fill = b.text().runs[0].props->text_effects->get()->fill;
  ASSERT_TRUE(fill);
  // std::get throws if the fill is of another kind, which fails the test here.
  const auto& gradient = std::get<doc::TextFill::Gradient>(fill->value);
  ASSERT_EQ(gradient.stops.size(), 10U);
  for (size_t i = 0; i < 10; ++i) {
    // Ten stops leave nine gaps, so the first is at 0 and the last at 900 / 9 = 100. The
    // comparison is exact: multiplying before dividing matters, as another order could round
    // differently.
    EXPECT_EQ(gradient.stops[i].pos, static_cast<float>(i) * 100.0F / 9.0F) << i;
    // The digit i is the high half of the red byte, so "900000" has red 9 * 16 = 144.
    EXPECT_EQ(gradient.stops[i].color.r, static_cast<uint8_t>(i * 16)) << i;
  }
  // No angle was given, so the default of 90 applies.
  EXPECT_EQ(gradient.angle, 90);
}

TEST(TextEffects, TheFirstBadKeyInOrderIsReportedAndNothingChanges) {
  struct Case {
    const char* p;
    const char* out;
  };
  // The checking order is style, fill, outline, shadow, glow, reflection. The rows write the keys
  // the other way round, so the order of the text cannot explain the result, and each of the first
  // five drops the key reported before it. The last row has a valid fill beside a bad reflection
  // and shows that the fill is not applied either.
  const Case cases[] = {
      {R"({"reflection":"x","glow":"x","shadow":5,"outline":5,"fill":5,"style":"Glowing"})",
       "bad parameters: unknown WordArt style `Glowing`"},
      {R"({"reflection":"x","glow":"x","shadow":5,"outline":5,"fill":5})",
       R"(bad parameters: `fill`: a colour, "none", an object or null)"},
      {R"({"reflection":"x","glow":"x","shadow":5,"outline":5})",
       R"(bad parameters: `outline`: a colour, "none", an object or null)"},
      {R"({"reflection":"x","glow":"x","shadow":5})", "bad parameters: `shadow`: a preset name, an object or null"},
      {R"({"reflection":"x","glow":"x"})", "bad parameters: `glow`: a size in points, an object or null"},
      {R"({"reflection":"x","fill":"FF0000"})", "bad parameters: `reflection`: true, an object or null"},
  };
  // One box serves all rows, because none of them may change it.
  Boxed b;
  // The box starts with a style, so that a refused call which cleared or replaced effects would be
  // noticed.
  ASSERT_NE(outcome(b.s, "format.textEffects", R"({"style":"glowing"})").find("anchor"), std::string::npos);
  const std::string before = effects_of(b.text(), 0);
  // Counted after the style was applied, so its own undo step is included and the refused calls
  // must add none.
  const size_t steps = b.s.undo_stack.size();
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(b.s, "format.textEffects", c.p), c.out) << c.p;
    EXPECT_EQ(effects_of(b.text(), 0), before) << c.p;
  }
  EXPECT_EQ(b.s.undo_stack.size(), steps);
}

TEST(TextEffects, StyleAndClearComeBeforeTheComponents) {
  const auto theme = doc::default_theme_colors();
  // Gives the JSON wanted after applying a named style and nothing else, taken from the style
  // table so that the test does not repeat its values.
  auto style = [&](std::string_view id) { return json::to_value(*doc::wordart::art_style(id, theme)).to_compact(); };
  struct Case {
    // Commands run one after another on the same box; the effects are compared after the last one.
    std::vector<const char*> steps;
    std::string want;
  };
  // The expected value is the style with the component's change made by hand: the style sets the
  // glow first, then "glow":null in the same call takes it away.
  doc::TextEffects glowing = *doc::wordart::art_style("glowing", theme);
  glowing.glow.reset();
  doc::TextEffects shadowed_red = *doc::wordart::art_style("shadowed", theme);
  shadowed_red.fill = doc::TextFill::solid(doc::Rgb{255, 0, 0});
  // A clear also comes before the components, so clear with a red fill leaves just that fill. It
  // needs a real true: "yes" and false clear nothing. In the row with false, the two nulls unset
  // all that "sunset" had, and the emptied record goes too, leaving "-" and not an empty object.
  const Case cases[] = {
      {{R"({"style":"glowing","glow":null})"}, json::to_value(glowing).to_compact()},
      // A style replaces all five, also those it leaves unset.
      {{R"({"reflection":true,"glow":4})", R"({"style":"shadowed"})"}, style("shadowed")},
      {{R"({"reflection":true})", R"({"style":"shadowed","fill":"FF0000","reflection":null})"},
       json::to_value(shadowed_red).to_compact()},
      {{R"({"style":"sunset"})", R"({"clear":true})"}, "-"},
      {{R"({"style":"sunset"})", R"({"clear":true,"fill":"FF0000"})"},
       R"({"fill":{"color":[255,0,0],"transparency":0.0,"type":"solid"}})"},
      {{R"({"style":"sunset"})", R"({"clear":"yes"})"}, style("sunset")},
      {{R"({"style":"sunset"})", R"({"clear":false,"outline":null,"fill":null})"}, "-"},
      // Absent keys leave what is there.
      {{R"({"style":"reflected"})", R"({"glow":3})", "{}"},
       R"({"fill":{"color":[21,96,130],"transparency":0.0,"type":"solid"},"glow":{"color":[21,96,130],"size":3.0,"transparency":60.0},"reflection":{"blur":0.5,"distance":0.0,"size":50.0,"transparency":50.0}})"},
  };
  for (const Case& c : cases) {
    Boxed b;
    // The word "anchor" marks a successful reply. The assertion stops the test at a failed step,
    // before a later comparison could mislead.
    for (const char* p : c.steps) ASSERT_NE(outcome(b.s, "format.textEffects", p).find("anchor"), std::string::npos) << p;
    EXPECT_EQ(effects_of(b.text(), 0), c.want) << c.steps.back();
  }
}

TEST(TextEffects, EmptyParametersStillCleanTheTargetedRuns) {
  Boxed b;
  // Effects as a file might hold them: out of range, and a record that
  // sets nothing.
  doc::Paragraph& para = *MUST(b.s.doc.para_mut(doc::StoryRef::part(b.box), doc::Path{0}));
  doc::TextEffects wild;
  // Width 50 and transparency -4 lie outside the limits and should come back as 20 and 0.
  wild.outline = doc::TextOutline{doc::Rgb{1, 2, 3}, 50, -4};
  // A glow of size 0 should be dropped whole, even though it has a colour and a transparency.
  wild.glow = doc::Glow{doc::Rgb{1, 2, 3}, 0, 20};
  doc::CharProps props;
  // Set directly on the properties, since the command would already have limited these values.
  props.text_effects = wild;
  para.runs[0].props = props;
  doc::CharProps empty;
  empty.text_effects = doc::TextEffects{};
  // The paragraph mark has its own properties beside the runs, so this checks that cleaning
  // reaches it as well.
  para.mark = empty;
  EXPECT_NE(outcome(b.s, "format.textEffects").find("anchor"), std::string::npos);
  EXPECT_EQ(effects_of(b.text(), 0), R"({"outline":{"color":[1,2,3],"transparency":0.0,"width":20.0}})");
  // The mark keeps its properties, but the record with nothing set is removed from them.
  EXPECT_FALSE(b.text().mark->text_effects);
}

TEST(TextEffects, TheAccentColourIsTheThemesFifth) {
  struct Case {
    size_t colours;
    const char* want;
  };
  // Four colours have no fifth, so the built-in accent is used, just as with an empty theme. From
  // five on, the colour at index 4 counts.
  const Case cases[] = {
      {4, "[21,96,130]"},
      {5, "[9,9,9]"},
      {12, "[9,9,9]"},
      {0, "[21,96,130]"},
  };
  for (const Case& c : cases) {
    Boxed b;
    // The other colours are all 1,1,1, so taking the wrong index would show up as [1,1,1].
    b.s.doc.settings.theme_colors.assign(c.colours, doc::Rgb{1, 1, 1});
    // Index 4 exists only when there are at least five colours.
    if (c.colours >= 5) b.s.doc.settings.theme_colors[4] = doc::Rgb{9, 9, 9};
    // A bare size and an object without a colour must both fall back to the accent.
    for (const char* p : {R"({"glow":8})", R"({"glow":{"size":8}})"}) {
      ASSERT_NE(outcome(b.s, "format.textEffects", p).find("anchor"), std::string::npos);
      EXPECT_EQ(b.component("glow"), std::string(R"({"color":)") + c.want + R"(,"size":8.0,"transparency":60.0})")
          << c.colours << " " << p;
    }
  }
}

TEST(TextEffects, WhatTheEffectsGoTo) {
  const std::string red = R"({"fill":{"color":[255,0,0],"transparency":0.0,"type":"solid"}})";
  {
    // WordArt selected: its whole story; the selection stays on the shape.
    Boxed b;
    // Splits the story into "Art" and " text", so that reaching just its first paragraph would be
    // caught.
    MUST(b.s.doc.split_paragraph(doc::Pos{doc::StoryRef::part(b.box), doc::Path{0}, 3}));
    const Selection before = b.s.sel;
    // The reply repeats the selection around the anchor, from 1 to 4, and not a range inside the
    // box.
    EXPECT_EQ(outcome(b.s, "format.textEffects", R"({"fill":"FF0000"})"),
              R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":4,"path":[0],"story":"body"}})");
    EXPECT_EQ(b.s.sel.anchor, before.anchor);
    EXPECT_EQ(b.s.sel.focus, before.focus);
    EXPECT_EQ(effects_of(para_of(b.s, doc::StoryRef::part(b.box), 0), 0), red);
    EXPECT_EQ(effects_of(para_of(b.s, doc::StoryRef::part(b.box), 1), 0), red);
    // The body's text and the anchor are left alone.
    EXPECT_EQ(effects_of(para_of(b.s, doc::StoryRef::body()), 0), "-");
  }
  {
    // A caret inside the box: the box's whole text.
    Boxed b;
    art_test::caret_in(b.s, b.box, 0);
    EXPECT_NE(outcome(b.s, "format.textEffects", R"({"fill":"FF0000"})").find("anchor"), std::string::npos);
    // A single run shows that the whole text was formatted evenly and not split at the caret.
    ASSERT_EQ(b.text().runs.size(), 1U);
    EXPECT_EQ(effects_of(b.text(), 0), red);
  }
  {
    // A range inside the box: that range only.
    Boxed b;
    b.s.sel = Selection{doc::Pos{doc::StoryRef::part(b.box), doc::Path{0}, 0},
                        doc::Pos{doc::StoryRef::part(b.box), doc::Path{0}, 3}};
    EXPECT_NE(outcome(b.s, "format.textEffects", R"({"fill":"FF0000"})").find("anchor"), std::string::npos);
    // Formatting offsets 0 to 3 splits the run into "Art", which turns red, and " text", which
    // stays as it was.
    ASSERT_EQ(b.text().runs.size(), 2U);
    EXPECT_EQ(effects_of(b.text(), 0), red);
    EXPECT_EQ(effects_of(b.text(), 1), "-");
  }
  {
    // A picture selected: the selection itself, its anchor character.
    auto s = real_session({"ab"});
    art_test::add_picture(s, 0, 1);
    art_test::pick(s, 0, 1);
    EXPECT_NE(outcome(s, "format.textEffects", R"({"fill":"FF0000"})").find("anchor"), std::string::npos);
    const doc::Paragraph& body = para_of(s, doc::StoryRef::body());
    // The runs are "a", the picture's anchor and "b"; only the middle one was selected.
    ASSERT_EQ(body.runs.size(), 3U);
    EXPECT_EQ(effects_of(body, 0), "-");
    EXPECT_EQ(effects_of(body, 1), red);
    EXPECT_EQ(effects_of(body, 2), "-");
  }
  {
    // A caret between words in the body: the next typed text.
    auto s = real_session({"ab cd"});
    cmd_test::select(s, 0, 3, 0, 3);
    EXPECT_NE(outcome(s, "format.textEffects", R"({"glow":4})").find("anchor"), std::string::npos);
    // With a bare caret in the body the effects wait in the session's typing properties. Both
    // levels are checked here because the next line dereferences them.
    ASSERT_TRUE(s.typing && s.typing->text_effects);
    EXPECT_TRUE((*s.typing->text_effects)->glow);
    // The text already there must not take the glow.
    EXPECT_EQ(effects_of(para_of(s, doc::StoryRef::body()), 0), "-");
  }
}

TEST(WordArtWrappers, StyleFillAndOutlinePassOneParameterOn) {
  const auto theme = doc::default_theme_colors();
  struct Case {
    const char* id;
    const char* p;
    std::string want;  // the effects, or the error
  };
  const std::string red_fill = R"({"fill":{"color":[255,0,0],"transparency":0.0,"type":"solid"}})";
  // For the fill, "fill" wins over "color" even when it is null, and with neither the fill stays
  // unset. The outline differs: with no parameters it becomes black, 0.75 wide. A bad "color" is
  // reported as `fill`, the name under which it is passed on. Style names are case-sensitive, so
  // "Hollow" is unknown while "hollow" works.
  const Case cases[] = {
      {"wordArt.style", R"({"style":"hollow"})", json::to_value(*doc::wordart::art_style("hollow", theme)).to_compact()},
      {"wordArt.style", "{}", "bad parameters: `style` (string) is required"},
      {"wordArt.style", R"({"style":3})", "bad parameters: `style` (string) is required"},
      {"wordArt.style", R"({"style":"Hollow"})", "bad parameters: unknown WordArt style `Hollow`"},
      {"wordArt.textFill", R"({"color":"FF0000"})", red_fill},
      {"wordArt.textFill", R"({"fill":"FF0000","color":"00FF00"})", red_fill},
      {"wordArt.textFill", R"({"fill":null,"color":"00FF00"})", "-"},
      {"wordArt.textFill", "{}", "-"},
      {"wordArt.textFill", R"({"fill":{"gradient":["FF0000"],"angle":0}})",
       R"({"fill":{"angle":0.0,"stops":[{"color":[255,0,0],"pos":0.0,"transparency":0.0}],"type":"gradient"}})"},
      {"wordArt.textFill", R"({"color":7})", R"(bad parameters: `fill`: a colour, "none", an object or null)"},
      {"wordArt.textOutline", R"({"color":"FF0000","width":2})",
       R"({"outline":{"color":[255,0,0],"transparency":0.0,"width":2.0}})"},
      {"wordArt.textOutline", R"({"outline":"none"})", R"({"outline":{"color":null,"transparency":0.0,"width":0.75}})"},
      {"wordArt.textOutline", R"({"outline":null})", "-"},
      {"wordArt.textOutline", "{}", R"({"outline":{"color":[0,0,0],"transparency":0.0,"width":0.75}})"},
      {"wordArt.textOutline", R"({"outline":"green"})", "bad parameters: `outline`: a colour"},
  };
  for (const Case& c : cases) {
    // A new box for each row, so "-" means that this call set nothing.
    Boxed b;
    const std::string out = outcome(b.s, c.id, c.p);
    // The whole record is compared here, not one component, so a wrapper that touched another
    // component would fail.
    if (c.want.starts_with("bad parameters")) EXPECT_EQ(out, c.want) << c.id << " " << c.p;
    else EXPECT_EQ(effects_of(b.text(), 0), c.want) << c.id << " " << c.p << " -> " << out;
  }
  // The wrappers are steps of their own, under their own labels.
  Boxed b;
  ASSERT_NE(outcome(b.s, "wordArt.textFill", R"({"color":"FF0000"})").find("anchor"), std::string::npos);
  // The newest undo step carries the wrapper's own label.
  EXPECT_EQ(b.s.undo_stack.back()->label, "Text Fill");
}

}  // namespace
}  // namespace brivel::engine
