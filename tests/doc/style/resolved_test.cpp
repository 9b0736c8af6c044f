// The resolved records: defaults, clamps, the highlight palette, visible
// borders, line spacing, tab order, character units, the complex-script
// view, and the JSON value form.
#include "doc/style/resolved.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <functional>
#include <limits>

#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "json/codec.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

TEST(ResolvedCharFrom, EmptyPropsGiveTheDefaults) {
  const ResolvedChar r = ResolvedChar::from(CharProps{});
  EXPECT_EQ(r.font, "Aptos");
  EXPECT_EQ(r.size, 11);
  // The complex-script font and size have no defaults of their own: unset, they take the resolved
  // font and size.
  EXPECT_EQ(r.font_cs, "Aptos");
  EXPECT_EQ(r.size_cs, 11);
  EXPECT_FALSE(r.bold || r.italic || r.strike || r.double_strike || r.caps || r.small_caps || r.hidden ||
               r.outline || r.shadow || r.emboss || r.engrave || r.no_proof || r.rtl || r.cs || r.bold_cs ||
               r.italic_cs);
  EXPECT_EQ(r.underline, Underline::None);
  EXPECT_EQ(r.vert_align, VertAlign::Baseline);
  // Automatic colour is a value of its own, unlike the underline colour, which is simply absent
  // when unset.
  EXPECT_TRUE(r.color.is_auto());
  EXPECT_EQ(r.scale, 100);
  EXPECT_EQ(r.spacing, 0);
  EXPECT_EQ(r.position, 0);
  EXPECT_FALSE(r.highlight || r.border || r.text_effects || r.link || r.ins || r.del || r.fmt || r.lang ||
               r.font_ea || r.underline_color || r.shading);
  // Covers the fields not named above. The record's own initial values and the fallbacks used by
  // from must agree, so a change to one needs the same change to the other.
  EXPECT_EQ(r, ResolvedChar{});
}

TEST(ResolvedCharFrom, ValuesClampedAndDefaulted) {
  struct Case {
    const char* what;
    std::function<void(CharProps&)> set;
    std::function<bool(const ResolvedChar&)> check;
  };
  // Sizes are held to 1 through 1638 and scale to 1 through 600. Infinity is ordered, so it ends
  // at the upper limit, but NaN has no place in the order and takes the default. The
  // complex-script size is clamped by itself: 5000 gives 1638 while the plain size stays 11.
  // Borders with no width, a NaN width or no style are dropped, so a border that is present can be
  // drawn.
  const Case cases[] = {
      {"size 0.5", [](CharProps& p) { p.size = 0.5f; }, [](const ResolvedChar& r) { return r.size == 1; }},
      {"size 2000", [](CharProps& p) { p.size = 2000; }, [](const ResolvedChar& r) { return r.size == 1638; }},
      {"size infinite", [](CharProps& p) { p.size = INF; }, [](const ResolvedChar& r) { return r.size == 1638; }},
      {"size NaN takes the default", [](CharProps& p) { p.size = NaN; },
       [](const ResolvedChar& r) { return r.size == 11 && r.size_cs == 11; }},
      {"scale 0", [](CharProps& p) { p.scale = 0; }, [](const ResolvedChar& r) { return r.scale == 1; }},
      {"scale 1000", [](CharProps& p) { p.scale = 1000; }, [](const ResolvedChar& r) { return r.scale == 600; }},
      {"spacing 250", [](CharProps& p) { p.spacing = 250; }, [](const ResolvedChar& r) { return r.spacing == 100; }},
      {"position -1000", [](CharProps& p) { p.position = -1000; },
       [](const ResolvedChar& r) { return r.position == -800; }},
      {"sizeCs from size", [](CharProps& p) { p.size = 14; }, [](const ResolvedChar& r) { return r.size_cs == 14; }},
      {"sizeCs own, clamped", [](CharProps& p) { p.size_cs = 5000; },
       [](const ResolvedChar& r) { return r.size_cs == 1638 && r.size == 11; }},
      {"boldCs from bold", [](CharProps& p) { p.bold = true; }, [](const ResolvedChar& r) { return r.bold_cs; }},
      {"boldCs false beats bold", [](CharProps& p) { p.bold = true; p.bold_cs = false; },
       [](const ResolvedChar& r) { return r.bold && !r.bold_cs; }},
      {"italicCs from italic", [](CharProps& p) { p.italic = true; },
       [](const ResolvedChar& r) { return r.italic_cs; }},
      {"fontCs from font", [](CharProps& p) { p.font = "Calibri"; },
       [](const ResolvedChar& r) { return r.font == "Calibri" && r.font_cs == "Calibri"; }},
      {"fontCs own", [](CharProps& p) { p.font = "A"; p.font_cs = "B"; },
       [](const ResolvedChar& r) { return r.font == "A" && r.font_cs == "B"; }},
      {"empty font stays empty", [](CharProps& p) { p.font = ""; },
       [](const ResolvedChar& r) { return r.font.empty() && r.font_cs.empty(); }},
      {"highlight none", [](CharProps& p) { p.highlight = Highlight::None; },
       [](const ResolvedChar& r) { return !r.highlight; }},
      {"highlight gray25", [](CharProps& p) { p.highlight = Highlight::Gray25; },
       [](const ResolvedChar& r) { return r.highlight == Rgb{192, 192, 192}; }},
      {"highlight brightGreen", [](CharProps& p) { p.highlight = Highlight::BrightGreen; },
       [](const ResolvedChar& r) { return r.highlight == Rgb{0, 255, 0}; }},
      {"highlight green is the dark one", [](CharProps& p) { p.highlight = Highlight::Green; },
       [](const ResolvedChar& r) { return r.highlight == Rgb{0, 128, 0}; }},
      {"highlight white", [](CharProps& p) { p.highlight = Highlight::White; },
       [](const ResolvedChar& r) { return r.highlight == Rgb{255, 255, 255}; }},
      {"border of width 0", [](CharProps& p) { p.border = Border{BorderStyle::Single, 0, std::nullopt, 0}; },
       [](const ResolvedChar& r) { return !r.border; }},
      {"border of style none", [](CharProps& p) { p.border = Border{BorderStyle::None, 2, std::nullopt, 0}; },
       [](const ResolvedChar& r) { return !r.border; }},
      {"border NaN width", [](CharProps& p) { p.border = Border{BorderStyle::Single, NaN, std::nullopt, 0}; },
       [](const ResolvedChar& r) { return !r.border; }},
      {"visible border", [](CharProps& p) { p.border = Border{BorderStyle::Dotted, 1, Rgb{1, 2, 3}, 4}; },
       [](const ResolvedChar& r) { return r.border == Border{BorderStyle::Dotted, 1, Rgb{1, 2, 3}, 4}; }},
      {"fmt from the recorded change", [](CharProps& p) { p.fmt_change = PropChange<CharProps>{7, Box<CharProps>()}; },
       [](const ResolvedChar& r) { return r.fmt == 7u; }},
      {"revision marks, link and languages copied",
       [](CharProps& p) {
         // The two marks have different numbers, so swapping them would be noticed. In the same
         // way, the two languages differ, so lang must come from the right field.
         p.ins = 1;
         p.del = 2;
         p.link = "#top";
         p.lang = "pl-PL";
         p.font_ea = "MS Mincho";
         p.lang_bidi = "he-IL";
         p.kern = 8;
         p.style = "X";
       },
       [](const ResolvedChar& r) {
         return r.ins == 1u && r.del == 2u && r.link == "#top" && r.lang == "pl-PL" && r.font_ea == "MS Mincho";
       }},
  };
  for (const Case& c : cases) {
    CharProps p;
    c.set(p);
    const ResolvedChar r = ResolvedChar::from(p);
    // A check returns just true or false, so the whole record is printed to show which field is
    // off. The text is built only on failure.
    EXPECT_TRUE(c.check(r)) << c.what << "\n" << json::to_compact(r);
    // Both forms of `from` agree.
    EXPECT_EQ(ResolvedChar::from(CharProps(p)), r) << c.what;
  }
}

TEST(ResolvedCharFrom, EffectsSanitizedAndDroppedWhenEmpty) {
  CharProps p;
  // The effects are present but hold nothing. The result drops them, so code reading the record
  // can take presence to mean that there is something to draw.
  p.text_effects = Box(TextEffects{});
  EXPECT_FALSE(ResolvedChar::from(p).text_effects);

  TextEffects only_dead_glow;
  // Both effects are set, yet the glow has a zero and the gradient has no stops. They have to be
  // removed before the test for emptiness, or the record would keep a set of effects with nothing
  // in it.
  only_dead_glow.glow = Glow{Rgb{}, 0, 10};
  only_dead_glow.fill = TextFill::gradient({}, 0);
  p.text_effects = Box(only_dead_glow);
  EXPECT_FALSE(ResolvedChar::from(p).text_effects);

  TextEffects wild;
  // An effect with bad numbers is repaired, not removed: NaN becomes 0.75 and 300 is cut to 100.
  wild.outline = TextOutline{std::nullopt, NaN, 300};
  p.text_effects = Box(wild);
  const ResolvedChar r = ResolvedChar::from(p);
  // Stops the test here when the effects are gone, because the next line reads through the
  // optional.
  ASSERT_TRUE(r.text_effects);
  EXPECT_EQ(r.text_effects->outline, (TextOutline{std::nullopt, 0.75f, 100}));
}

TEST(ResolvedCharComplex, ViewAndCharacterTest) {
  CharProps p;
  p.font = "Latin";
  p.font_cs = "Arabic";
  p.size = 10;
  p.size_cs = 14;
  p.bold = true;
  // Italic is set for complex script only and bold for plain text only, so the view shows both
  // directions: italic appears just in the view, and bold reaches it through the fallback.
  p.italic_cs = true;
  const ResolvedChar r = ResolvedChar::from(p);
  const ResolvedChar c = r.complex();
  EXPECT_EQ(c.font, "Arabic");
  EXPECT_EQ(c.size, 14);
  EXPECT_TRUE(c.bold);  // boldCs falls back on bold
  EXPECT_TRUE(c.italic);
  // The view is a separate record, and the one it was made from keeps its plain values.
  EXPECT_FALSE(r.italic);
  // Everything else, the complex-script fields included, is copied.
  EXPECT_EQ(c.font_cs, "Arabic");
  EXPECT_EQ(c.size_cs, 14);
  EXPECT_TRUE(c.italic_cs);

  // With neither flag set, the character alone decides. Hebrew and Thai letters count as complex,
  // while the Tibetan block, starting at U+0F00, does not.
  EXPECT_FALSE(r.uses_complex(U'A'));
  EXPECT_TRUE(r.uses_complex(U'\u05D0'));
  EXPECT_TRUE(r.uses_complex(U'\u0E01'));
  EXPECT_FALSE(r.uses_complex(U'\u0F00'));
  EXPECT_TRUE(r.uses_complex(U'\uFB1D'));
  // Lies beyond the 16-bit range, so the test has to be given whole code points and not UTF-16
  // units.
  EXPECT_TRUE(r.uses_complex(U'\U00010800'));
  EXPECT_FALSE(r.uses_complex(U'\U0001F000'));
  // Each flag is tried on its own copy, so either one is shown to be enough to make even a Latin
  // letter use the complex-script fields.
  ResolvedChar rtl = r;
  rtl.rtl = true;
  EXPECT_TRUE(rtl.uses_complex(U'A'));
  ResolvedChar cs = r;
  cs.cs = true;
  EXPECT_TRUE(cs.uses_complex(U'A'));
}

TEST(ResolvedParaFrom, DefaultsAndClamps) {
  const ResolvedPara r = ResolvedPara::from(ParaProps{}, "Normal");
  EXPECT_EQ(r.style, "Normal");
  EXPECT_EQ(r.line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 1}));
  // These flags are on when unset, so a plain false in the properties means something different
  // from no value. The flags in the next check are off when unset.
  EXPECT_TRUE(r.widow_control && r.kinsoku && r.word_wrap && r.overflow_punct && r.auto_space_de &&
              r.auto_space_dn && r.snap_to_grid);
  EXPECT_FALSE(r.top_line_punct || r.keep_next || r.bidi || r.contextual_spacing);
  EXPECT_FALSE(r.outline_level || r.numbering || r.shading || r.borders);
  EXPECT_TRUE(r.tabs.empty());

  struct Case {
    const char* what;
    std::function<void(ParaProps&)> set;
    std::function<bool(const ResolvedPara&)> check;
  };
  using Rule = LineSpacing::Rule;
  // Both helpers return a lambda that runs later, in the loop, so rule and value must be captured
  // by copy: the parameters are gone by then.
  auto spacing = [](Rule rule, float v) { return [=](ParaProps& p) { p.line_spacing = LineSpacing{rule, v}; }; };
  auto gives = [](Rule rule, float v) {
    return [=](const ResolvedPara& r) { return r.line_spacing == LineSpacing{rule, v}; };
  };
  // A multiple is held to 0.06 through 132 and an exact height to 0.7 through 1584. Non-finite
  // input takes the fallback of its rule: 1 for multiple, 0 for at least, 12 for exactly. So an
  // infinite "at least" gives 0 and not the upper limit, unlike an infinite character size.
  // Negative spacing before a paragraph becomes 0, but negative indents are allowed down to -1584.
  const Case cases[] = {
      {"multiple 0.01", spacing(Rule::Multiple, 0.01f), gives(Rule::Multiple, 0.06f)},
      {"multiple 500", spacing(Rule::Multiple, 500), gives(Rule::Multiple, 132)},
      {"multiple NaN", spacing(Rule::Multiple, NaN), gives(Rule::Multiple, 1)},
      {"at least -5", spacing(Rule::AtLeast, -5), gives(Rule::AtLeast, 0)},
      {"at least infinite", spacing(Rule::AtLeast, INF), gives(Rule::AtLeast, 0)},
      {"exactly 0.2", spacing(Rule::Exactly, 0.2f), gives(Rule::Exactly, 0.7f)},
      {"exactly 2000", spacing(Rule::Exactly, 2000), gives(Rule::Exactly, 1584)},
      {"exactly NaN", spacing(Rule::Exactly, NaN), gives(Rule::Exactly, 12)},
      {"outline level 8 stays", [](ParaProps& p) { p.outline_level = 8; },
       [](const ResolvedPara& r) { return r.outline_level == 8; }},
      {"outline level 9 is body text", [](ParaProps& p) { p.outline_level = 9; },
       [](const ResolvedPara& r) { return !r.outline_level; }},
      {"list 0 is no list", [](ParaProps& p) { p.numbering = NumRef{0, 3}; },
       [](const ResolvedPara& r) { return !r.numbering; }},
      {"list 4 level 1", [](ParaProps& p) { p.numbering = NumRef{4, 1}; },
       [](const ResolvedPara& r) { return r.numbering == NumRef{4, 1}; }},
      {"drop cap 12", [](ParaProps& p) { p.drop_cap = 12; }, [](const ResolvedPara& r) { return r.drop_cap == 10; }},
      {"space before -6", [](ParaProps& p) { p.space_before = -6; },
       [](const ResolvedPara& r) { return r.space_before == 0; }},
      {"space after 5000", [](ParaProps& p) { p.space_after = 5000; },
       [](const ResolvedPara& r) { return r.space_after == 1584; }},
      {"indent first -20 stays", [](ParaProps& p) { p.indent_first = -20; },
       [](const ResolvedPara& r) { return r.indent_first == -20; }},
      {"indent left -2000", [](ParaProps& p) { p.indent_left = -2000; },
       [](const ResolvedPara& r) { return r.indent_left == -1584; }},
      {"character units: NaN is 0, others clamped",
       [](ParaProps& p) {
         // Infinity counts as no value here, just as NaN does: it gives 0, not -1584. The finite
         // 5000 is clamped to 1584.
         p.indent_left_chars = NaN;
         p.indent_right_chars = 5000;
         p.indent_first_chars = -INF;
       },
       [](const ResolvedPara& r) { return r.indent_chars == std::array<float, 3>{0, 1584, 0}; }},
      {"borders without a visible side",
       [](ParaProps& p) { p.borders = Borders{Border{BorderStyle::None, 3, std::nullopt, 0}}; },
       [](const ResolvedPara& r) { return !r.borders; }},
      {"borders with one visible side",
       [](ParaProps& p) {
         // The optional must hold a value before the next line writes through it. One visible side
         // is enough to keep the whole set of borders.
         p.borders = Borders{};
         p.borders->bottom = Border{BorderStyle::Single, 1, std::nullopt, 0};
       },
       [](const ResolvedPara& r) { return r.borders && r.borders->bottom; }},
      {"flags read as set",
       [](ParaProps& p) {
         // Each flag is given the opposite of its default, so a flag that was not read would keep
         // the default and fail the check.
         p.widow_control = false;
         p.kinsoku = false;
         p.auto_space_dn = false;
         p.top_line_punct = true;
         p.snap_to_grid = false;
         p.align = Align::Justify;
       },
       [](const ResolvedPara& r) {
         return !r.widow_control && !r.kinsoku && !r.auto_space_dn && r.top_line_punct && !r.snap_to_grid &&
                r.align == Align::Justify;
       }},
  };
  for (const Case& c : cases) {
    ParaProps p;
    c.set(p);
    EXPECT_TRUE(c.check(ResolvedPara::from(p, "S"))) << c.what << "\n" << json::to_compact(ResolvedPara::from(p, "S"));
  }
}

TEST(ResolvedParaFrom, TabsWithoutClearSortedStably) {
  ParaProps p;
  // The clear stop is filtered out without removing the left stop at the same 36, because hiding
  // is the work of the layer merge and not of from. The NaN stop goes too, as it has no place in a
  // sorted list. The two stops at 50 keep the order they were given in.
  p.tabs = std::vector<TabStop>{{72, TabAlign::Right, TabLeader::None},
                                {36, TabAlign::Clear, TabLeader::None},
                                {36, TabAlign::Left, TabLeader::None},
                                {NaN, TabAlign::Left, TabLeader::None},
                                {50, TabAlign::Center, TabLeader::Dot},
                                {50, TabAlign::Decimal, TabLeader::None},
                                {0, TabAlign::Bar, TabLeader::None},
                                {-0.0f, TabAlign::Left, TabLeader::None}};
  const ResolvedPara r = ResolvedPara::from(p, "S");
  // Minus zero comes first although it was given after zero. A plain less-than calls the two
  // equal, and a stable sort would then have left the bar stop in front, so the sort has to tell
  // the signs apart.
  const std::vector<TabStop> expected = {{-0.0f, TabAlign::Left, TabLeader::None},
                                         {0, TabAlign::Bar, TabLeader::None},
                                         {36, TabAlign::Left, TabLeader::None},
                                         {50, TabAlign::Center, TabLeader::Dot},
                                         {50, TabAlign::Decimal, TabLeader::None},
                                         {72, TabAlign::Right, TabLeader::None}};
  // The loop below indexes the result by the expected length, so a shorter list must end the test
  // here.
  ASSERT_EQ(r.tabs.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(r.tabs[k], expected[k]) << k;
    // Minus zero compares equal to zero, so the check of the whole stop cannot see a wrong sign.
    EXPECT_EQ(std::signbit(r.tabs[k].pos), std::signbit(expected[k].pos)) << k;
  }
}

TEST(ResolvedParaSetCharUnit, ConvertsNonZeroCharacterIndents) {
  ParaProps p;
  // Has no character count beside it, so it must come through every conversion unchanged.
  p.indent_right = 7;
  p.indent_left_chars = 2;
  p.indent_first_chars = -1;
  const ResolvedPara base = ResolvedPara::from(p, "S");
  struct Case {
    float size;
    float left;
    float first;
  };
  // With counts of 2 and -1, a size of 10.5 gives 21 and -10.5. NaN and infinity are replaced by
  // 12, giving 24 and -12. The size 0.2 is raised to 1, giving 2 and -1. With 5000 the products
  // run past the indent limits and end at 1584 and -1584.
  const Case cases[] = {{10.5f, 21, -10.5f}, {NaN, 24, -12}, {INF, 24, -12}, {0.2f, 2, -1}, {5000, 1584, -1584}};
  for (const Case& c : cases) {
    // The conversion changes the record in place, so each size starts from a copy of the same
    // base.
    ResolvedPara r = base;
    r.set_char_unit(c.size);
    EXPECT_EQ(r.indent_left, c.left) << c.size;
    EXPECT_EQ(r.indent_first, c.first) << c.size;
    EXPECT_EQ(r.indent_right, 7) << c.size;
    // The counts survive the conversion, so the indents can be worked out again for another size.
    EXPECT_EQ(r.indent_chars, base.indent_chars) << c.size;
  }
}

TEST(ResolvedJson, ValueForm) {
  const json::Value chr = json::to_value(ResolvedChar{});
  // A null pointer means that the key is not written at all. Effects and the East Asian font are
  // left out when unset, while other unset fields are written with a JSON null, as checked next.
  EXPECT_EQ(chr.get("textEffects"), nullptr);
  EXPECT_EQ(chr.get("fontEa"), nullptr);
  ASSERT_NE(chr.get("underlineColor"), nullptr);
  EXPECT_TRUE(chr.get("underlineColor")->is_null());
  EXPECT_TRUE(chr.get("highlight")->is_null());
  EXPECT_TRUE(chr.get("fmt")->is_null());
  // Pins the order of the keys and the number form as well as the values: whole floats keep their
  // ".0". A new or moved field changes this text.
  EXPECT_EQ(json::to_compact(ResolvedChar{}),
            R"({"font":"Aptos","size":11.0,"bold":false,"italic":false,"underline":"none","underlineColor":null,)"
            R"("strike":false,"doubleStrike":false,"color":"Auto","highlight":null,"shading":null,"border":null,)"
            R"("vertAlign":"baseline","caps":false,"smallCaps":false,"hidden":false,"spacing":0.0,"scale":100.0,)"
            R"("position":0.0,"outline":false,"shadow":false,"emboss":false,"engrave":false,"link":null,"ins":null,)"
            R"("del":null,"fmt":null,"noProof":false,"lang":null,"rtl":false,"cs":false,"fontCs":"Aptos",)"
            R"("sizeCs":11.0,"boldCs":false,"italicCs":false})");

  CharProps p;
  p.font_ea = "SimSun";
  p.highlight = Highlight::Yellow;
  TextEffects fx;
  // A reflection with its default values still counts as something to draw, so it is not dropped
  // the way an empty set of effects is.
  fx.reflection = Reflection{};
  p.text_effects = Box(fx);
  const json::Value set = json::to_value(ResolvedChar::from(p));
  EXPECT_EQ(json::to_compact(*set.get("fontEa")), R"("SimSun")");
  // The highlight is written as the colour it resolves to, not as its palette name.
  EXPECT_EQ(json::to_compact(*set.get("highlight")), "[255,255,0]");
  EXPECT_EQ(json::to_compact(*set.get("textEffects")),
            R"({"reflection":{"blur":0.5,"distance":0.0,"size":50.0,"transparency":50.0}})");

  const json::Value para = json::to_value(ResolvedPara::from(ParaProps{}, "Normal"));
  ASSERT_NE(para.as_object(), nullptr);
  // The count includes keys whose value is null, so an unset numbering or outline level does not
  // lower it. A field added to the paragraph's JSON form has to be counted here.
  EXPECT_EQ(para.as_object()->size(), 32u);
  EXPECT_TRUE(para.get("numbering")->is_null());
  EXPECT_TRUE(para.get("outlineLevel")->is_null());
  EXPECT_NE(para.get("autoSpaceDe"), nullptr);
  // Keys are case-sensitive, and this spelling must not be found.
  EXPECT_EQ(para.get("autoSpaceDE"), nullptr);
  EXPECT_EQ(json::to_compact(*para.get("indentChars")), "[0.0,0.0,0.0]");
  EXPECT_EQ(json::to_compact(*para.get("lineSpacing")), R"({"rule":"multiple","value":1.0})");
}

}  // namespace
}  // namespace brivel::doc
