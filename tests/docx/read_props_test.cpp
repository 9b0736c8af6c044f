// The reader's property readers: run and paragraph properties, theme
// colours, shading, borders and tabs.

#include "docx/read/drawing_color.h"
#include "docx/read/props.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::docx::read {
namespace {

using doc::Rgb;
using test::wml;

// Gives every theme slot its own colour, so that a wrong index shows in a comparison: slot 10 is
// {10, 100, 128}. Slots 1 and 4 are then replaced by colours that suit the tint and shade checks.
PropCtx themed() {
  PropCtx ctx;
  ctx.major_font = "Major Face";
  ctx.minor_font = "Minor Face";
  for (uint8_t i = 0; i < THEME_COLOR_COUNT; ++i) ctx.theme_colors.push_back(Rgb{i, static_cast<uint8_t>(i * 10), 0x80});
  // With equal channels there is no saturation, so a tint or shade moves the three channels
  // together and the result can be worked out by hand.
  ctx.theme_colors[4] = Rgb{0x80, 0x80, 0x80};  // accent1: a grey, to see tints and shades
  ctx.theme_colors[1] = Rgb{0xFF, 0xFF, 0xFF};  // lt1: white
  return ctx;
}

doc::CharProps rpr(const PropCtx& ctx, std::string_view inner) { return ctx.rpr(wml("<w:rPr>" + std::string(inner) + "</w:rPr>")); }
doc::ParaProps ppr(const PropCtx& ctx, std::string_view inner) {
  // The context's ppr returns a pair: the paragraph's properties and the run properties of the
  // paragraph mark. This helper drops the second.
  return ctx.ppr(wml("<w:pPr>" + std::string(inner) + "</w:pPr>")).first;
}

// Three outcomes are kept apart: a readable value within range, one clamped to the range, and one
// that leaves the property unset. Sizes are in half points, so "24" is 12, and character spacing
// is in twentieths of a point, so "40" is 2.
TEST(ReadRunProps, SizesAndMeasures) {
  const PropCtx ctx;
  struct Case {
    std::string_view xml;
    std::optional<float> size, kern, position, spacing, scale;
  };
  const std::optional<float> none;
  // Size 1 is half a point and is raised to 1, but 0 and negative sizes are unset, while a
  // negative kerning becomes 0. "1e30" is clamped to 1638, yet "1e308", which is beyond the range
  // of a float, is unset. A later w:sz without a value clears the 12 points read before it.
  const Case cases[] = {
      {R"(<w:sz w:val="24"/>)", 12.0f, none, none, none, none},
      {R"(<w:sz w:val="0"/>)", none, none, none, none, none},
      {R"(<w:sz w:val="-4"/>)", none, none, none, none, none},
      {R"(<w:sz w:val="4000"/>)", 1638.0f, none, none, none, none},
      {R"(<w:sz w:val="1"/>)", 1.0f, none, none, none, none},
      {R"(<w:sz w:val="NaN"/>)", none, none, none, none, none},
      {R"(<w:sz w:val="1e30"/>)", 1638.0f, none, none, none, none},
      {R"(<w:sz w:val="12pt"/>)", 12.0f, none, none, none, none},
      {R"(<w:sz w:val="1e308"/>)", none, none, none, none, none},
      {R"(<w:sz w:val="24"/><w:sz/>)", none, none, none, none, none},
      {R"(<w:kern w:val="0"/>)", none, 0.0f, none, none, none},
      {R"(<w:kern w:val="-10"/>)", none, 0.0f, none, none, none},
      {R"(<w:position w:val="-99999"/>)", none, none, -1584.0f, none, none},
      {R"(<w:position w:val="6"/>)", none, none, 3.0f, none, none},
      {R"(<w:spacing w:val="40"/>)", none, none, none, 2.0f, none},
      {R"(<w:spacing w:val="inf"/>)", none, none, none, none, none},
      {R"(<w:w w:val="150%"/>)", none, none, none, none, 150.0f},
      {R"(<w:w w:val="0"/>)", none, none, none, none, 1.0f},
      {R"(<w:w w:val="9000"/>)", none, none, none, none, 600.0f},
      {R"(<w:w w:val="%"/>)", none, none, none, none, none},
  };
  // All five properties are compared in each case, so an element that also touched a neighbouring
  // property would be noticed.
  for (const Case& c : cases) {
    const auto p = rpr(ctx, c.xml);
    EXPECT_EQ(p.size, c.size) << c.xml;
    EXPECT_EQ(p.kern, c.kern) << c.xml;
    EXPECT_EQ(p.position, c.position) << c.xml;
    EXPECT_EQ(p.spacing, c.spacing) << c.xml;
    EXPECT_EQ(p.scale, c.scale) << c.xml;
  }
}

// Absent, on and off are three states. An element without a value means on, and when the same
// element occurs twice the later one decides.
TEST(ReadRunProps, OnOffValuesAndLaterChildrenWin) {
  const PropCtx ctx;
  struct Case {
    std::string_view xml;
    std::optional<bool> bold;
  };
  // The off words are matched by spelling: "off" and "FALSE" turn the property off, but "Off" does
  // not and reads as on. Without a w:b the property is unset, which is not the same as false.
  const Case cases[] = {
      {"<w:b/>", true},
      {R"(<w:b w:val="0"/>)", false},
      {R"(<w:b w:val="off"/>)", false},
      {R"(<w:b w:val="FALSE"/>)", false},
      {R"(<w:b w:val="Off"/>)", true},
      {R"(<w:b w:val="1"/>)", true},
      {R"(<w:b/><w:b w:val="false"/>)", false},
      {R"(<w:b w:val="false"/><w:b/>)", true},
      {"<w:i/>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(rpr(ctx, c.xml).bold, c.bold) << c.xml;
  const auto all = rpr(ctx,
                       "<w:bCs/><w:i/><w:iCs/><w:caps/><w:smallCaps/><w:strike/><w:dstrike/><w:outline/><w:shadow/>"
                       "<w:emboss/><w:imprint/><w:vanish/><w:noProof/><w:rtl/><w:cs/>");
  // Some model names differ from the element names: w:dstrike fills double_strike, w:imprint fills
  // engrave and w:vanish fills hidden.
  for (const auto& flag : {all.bold_cs, all.italic, all.italic_cs, all.caps, all.small_caps, all.strike,
                           all.double_strike, all.outline, all.shadow, all.emboss, all.engrave, all.hidden,
                           all.no_proof, all.rtl, all.cs})
    EXPECT_EQ(flag, true);
}

TEST(ReadRunProps, ColoursUnderlinesAndEnumerations) {
  const PropCtx plain;
  const PropCtx theme = themed();
  // A theme colour goes before the literal w:val, but without a theme it cannot be resolved and
  // the literal red is used. The next check has the theme and gets its accent1.
  EXPECT_EQ(rpr(plain, R"(<w:color w:val="FF0000" w:themeColor="accent1"/>)").color, doc::TextColor::of(Rgb{255, 0, 0}));
  EXPECT_EQ(rpr(theme, R"(<w:color w:val="FF0000" w:themeColor="accent1"/>)").color,
            doc::TextColor::of(Rgb{0x80, 0x80, 0x80}));
  EXPECT_EQ(rpr(plain, R"(<w:color w:val="AUTO"/>)").color, doc::TextColor::automatic());
  // The later element replaces the earlier one even when its value is unreadable, so the red does
  // not survive.
  EXPECT_EQ(rpr(plain, R"(<w:color w:val="FF0000"/><w:color w:val="bogus"/>)").color, std::nullopt);

  // A w:u without a value is a single underline, in contrast to w:highlight and w:vertAlign below,
  // which are unset without one.
  const auto u = rpr(plain, "<w:u/>");
  EXPECT_EQ(u.underline, doc::Underline::Single);
  EXPECT_EQ(u.underline_color, std::nullopt);
  const auto u2 = rpr(theme, R"(<w:u w:val="wavyDouble" w:color="00FF00" w:themeColor="dark1"/>)");
  EXPECT_EQ(u2.underline, doc::Underline::DoubleWave);
  // The underline colour follows the same order as the text colour: dark1, slot 0 of the theme,
  // wins over the literal green.
  EXPECT_EQ(u2.underline_color, theme.theme_colors[0]);
  // The parentheses around the colour keep the commas in its braces from splitting the macro's
  // arguments.
  EXPECT_EQ(rpr(plain, R"(<w:u w:val="dash" w:color="00FF00"/>)").underline_color, (Rgb{0, 255, 0}));

  // The format's "green" is the model's BrightGreen, so names must not be matched by likeness.
  EXPECT_EQ(rpr(plain, R"(<w:highlight w:val="green"/>)").highlight, doc::Highlight::BrightGreen);
  EXPECT_EQ(rpr(plain, R"(<w:highlight w:val="green"/><w:highlight/>)").highlight, std::nullopt);
  // An explicit baseline is a value of its own, distinct from the unset result of the w:vertAlign
  // without a value two lines on.
  EXPECT_EQ(rpr(plain, R"(<w:vertAlign w:val="baseline"/>)").vert_align, doc::VertAlign::Baseline);
  EXPECT_EQ(rpr(plain, R"(<w:vertAlign w:val="superscript"/>)").vert_align, doc::VertAlign::Superscript);
  EXPECT_EQ(rpr(plain, R"(<w:vertAlign/>)").vert_align, std::nullopt);
  EXPECT_EQ(rpr(plain, R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/>)").shading, (Rgb{255, 255, 0}));
  const auto bdr = rpr(plain, R"(<w:bdr w:val="single"/>)").border;
  ASSERT_TRUE(bdr);
  // Without w:sz, w:space and w:color a border is half a point wide, has no colour and no space.
  EXPECT_EQ(*bdr, (doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0.0f}));
}

TEST(ReadRunProps, FontsLanguagesAndStyles) {
  PropCtx ctx = themed();
  // Style ids are looked up in this map, and an id that is not in it, such as "Other" below, is
  // used as written.
  ctx.style_ids["Old"] = "New";
  // The theme attribute goes before the literal face. Without a theme loaded, as in the check on
  // no_theme, the literal "Arial" is taken.
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:asciiTheme="minorHAnsi" w:ascii="Arial"/>)").font, "Minor Face");
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:asciiTheme="majorBidi"/>)").font, "Major Face");
  PropCtx no_theme;
  EXPECT_EQ(rpr(no_theme, R"(<w:rFonts w:asciiTheme="minorHAnsi" w:ascii="Arial"/>)").font, "Arial");
  // With the East Asian hint and no Latin face named, the East Asian face also becomes the run's
  // main font.
  const auto ea = rpr(ctx, R"(<w:rFonts w:hint="eastAsia" w:eastAsia="MS Mincho"/>)");
  EXPECT_EQ(ea.font, "MS Mincho");
  EXPECT_EQ(ea.font_ea, "MS Mincho");
  // w:hAnsi fills the main font when w:ascii is missing. The face for complex scripts is kept
  // apart and does not replace it.
  const auto cs = rpr(ctx, R"(<w:rFonts w:hAnsi="Cambria" w:cs="Mangal"/>)");
  EXPECT_EQ(cs.font, "Cambria");
  EXPECT_EQ(cs.font_cs, "Mangal");
  // An empty face name counts as none, and so does one of 256 characters in the next check.
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:cs=""/>)").font, std::nullopt);
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:cs=")" + std::string(256, 'x') + R"("/>)").font_cs, std::nullopt);

  EXPECT_EQ(rpr(ctx, R"(<w:lang w:val="en-GB" w:bidi="ar-SA"/>)").lang, "en-GB");
  EXPECT_EQ(rpr(ctx, R"(<w:lang w:val="en-GB" w:bidi="ar-SA"/>)").lang_bidi, "ar-SA");
  // Language tags have a length limit: 64 characters are refused and 63 are kept, as the next
  // check shows.
  EXPECT_EQ(rpr(ctx, R"(<w:lang w:val=")" + std::string(64, 'a') + R"("/>)").lang, std::nullopt);
  EXPECT_EQ(rpr(ctx, R"(<w:lang w:val=")" + std::string(63, 'a') + R"("/>)").lang, std::string(63, 'a'));

  // Theme fonts, a differing high-ANSI face and the East Asian language
  // are kept for writing back; an unknown theme name is not.
  const auto themed_run = rpr(ctx, R"(<w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi" )"
                                   R"(w:eastAsiaTheme="minorEastAsia" w:cstheme="minorBidi"/>)");
  EXPECT_EQ(themed_run.font, "Minor Face");
  EXPECT_EQ(themed_run.font_theme, "minorHAnsi");
  EXPECT_EQ(themed_run.font_hansi_theme, "minorHAnsi");
  EXPECT_EQ(themed_run.font_ea_theme, "minorEastAsia");
  EXPECT_EQ(themed_run.font_cs_theme, "minorBidi");
  // The high-ANSI face is the same as the Latin one here, so it is not recorded a second time; its
  // theme name is.
  EXPECT_EQ(themed_run.font_hansi, std::nullopt);
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:asciiTheme="minorFoo"/>)").font_theme, std::nullopt);
  // Recorded because it differs from w:ascii. With both set to Arial, in the next check, nothing
  // is stored.
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:ascii="Arial" w:hAnsi="Times"/>)").font_hansi, "Times");
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:ascii="Arial" w:hAnsi="Arial"/>)").font_hansi, std::nullopt);
  EXPECT_EQ(rpr(ctx, R"(<w:rFonts w:hAnsi="Times"/>)").font_hansi, std::nullopt);  // the Latin face already
  const auto cjk = rpr(ctx, R"(<w:lang w:val="en-US" w:eastAsia="zh-CN" w:bidi="ar-SA"/>)");
  EXPECT_EQ(cjk.lang_ea, "zh-CN");
  EXPECT_EQ(cjk.lang, "en-US");

  EXPECT_EQ(rpr(ctx, R"(<w:rStyle w:val="Old"/>)").style, "New");
  EXPECT_EQ(rpr(ctx, R"(<w:rStyle w:val="Other"/>)").style, "Other");
  // An empty style id clears the style named by an earlier element; it is not kept as an empty
  // name.
  EXPECT_EQ(rpr(ctx, R"(<w:rStyle w:val="Other"/><w:rStyle w:val=""/>)").style, std::nullopt);
  // A w14 element that sets no effect leaves the run without text effects.
  EXPECT_EQ(rpr(ctx, R"(<w14:glow w14:rad="0"/>)").text_effects, std::nullopt);
  EXPECT_EQ(rpr(ctx, R"(<w14:ligatures w14:val="all"/>)").text_effects, std::nullopt);
  // An unknown element is passed over and does not stop the reading of those behind it.
  EXPECT_TRUE(rpr(ctx, R"(<w:unknown/><w:b/>)").bold);
}

// A theme name is turned into a slot, where needed by way of the document's colour map, and the
// slot's colour is then tinted or shaded.
TEST(ReadThemeColors, MappingTintAndShade) {
  PropCtx ctx = themed();
  // The attribute names are arguments because the same lookup serves text colours, underlines and
  // fills, whose attributes are named differently.
  const auto color = [&](std::string_view attrs) { return ctx.theme_color(wml("<w:color " + std::string(attrs) + "/>"), "w:themeColor", "w:themeTint", "w:themeShade"); };
  EXPECT_EQ(color(R"(w:themeColor="text1")"), ctx.theme_colors[0]);
  EXPECT_EQ(color(R"(w:themeColor="hyperlink")"), ctx.theme_colors[10]);
  EXPECT_EQ(color(R"(w:themeColor="nonsense")"), std::nullopt);
  // Begins as the identity, so that the single change below is the only remapping in play.
  std::array<uint8_t, 12> map{};
  for (uint8_t i = 0; i < 12; ++i) map[i] = i;
  // text1 passes through the map and now gives slot 1, while dark1 names a slot directly and still
  // gives slot 0.
  map[0] = 1;  // t1 is light1
  ctx.color_map = map;
  EXPECT_EQ(color(R"(w:themeColor="text1")"), ctx.theme_colors[1]);
  EXPECT_EQ(color(R"(w:themeColor="dark1")"), ctx.theme_colors[0]);

  // The tint is a hex share of 255: 0x99 is 0.6, so 128 * 0.6 + 255 * 0.4 = 178.8, and the
  // expected 0xB2 is 178.
  EXPECT_EQ(color(R"(w:themeColor="accent1" w:themeTint="99")"), (Rgb{0xB2, 0xB2, 0xB2}));
  EXPECT_EQ(color(R"(w:themeColor="light1" w:themeShade="80")"), (Rgb{0x80, 0x80, 0x80}));
  // A value over FF, a sign, an empty string and letters that are not hex digits all leave the
  // colour untinted.
  for (const std::string_view bad : {"1FF", "-1", "", "zz", "++1"})
    EXPECT_EQ(color(R"(w:themeColor="accent1" w:themeTint=")" + std::string(bad) + "\""), (Rgb{0x80, 0x80, 0x80})) << bad;
  EXPECT_EQ(color(R"(w:themeColor="accent1" w:themeTint="0FF")"), (Rgb{0x80, 0x80, 0x80}));
  // The far ends of the scale: a tint of 00 keeps nothing of the colour and gives white, a shade
  // of 0 gives black. FF, in the line before, keeps the colour whole.
  EXPECT_EQ(color(R"(w:themeColor="accent1" w:themeTint="00")"), (Rgb{255, 255, 255}));
  EXPECT_EQ(color(R"(w:themeColor="accent1" w:themeShade="0")"), (Rgb{0, 0, 0}));

  // Tints and shades of the Office themes' colours give what Word writes
  // beside them in its own files.
  struct Case {
    Rgb theme;
    std::string_view attrs;
    Rgb word;
  };
  // These colours have saturation, which a grey cannot test. Scaling the channels one by one would
  // turn 0x4F at shade BF into 0x3B; the expected 0x36 shows that the lightness is changed
  // instead.
  const Case cases[] = {
      {{0x4F, 0x81, 0xBD}, R"(w:themeShade="BF")", {0x36, 0x5F, 0x91}},
      {{0x1F, 0x49, 0x7D}, R"(w:themeShade="BF")", {0x17, 0x36, 0x5D}},
      {{0x15, 0x60, 0x82}, R"(w:themeShade="BF")", {0x0F, 0x47, 0x61}},
      {{0x44, 0x72, 0xC4}, R"(w:themeShade="BF")", {0x2F, 0x54, 0x96}},
      {{0x4F, 0x81, 0xBD}, R"(w:themeShade="80")", {0x24, 0x40, 0x61}},
      {{0x4F, 0x81, 0xBD}, R"(w:themeTint="99")", {0x95, 0xB3, 0xD7}},
      {{0x4F, 0x81, 0xBD}, R"(w:themeTint="66")", {0xB8, 0xCC, 0xE4}},
      {{0x4F, 0x81, 0xBD}, R"(w:themeTint="33")", {0xDB, 0xE5, 0xF1}},
  };
  for (const Case& c : cases) {
    PropCtx office;
    office.theme_colors.assign(12, Rgb{0, 0, 0});
    // Slot 4 is accent1, the one name used by the cases. The others stay black, so a wrong slot
    // would be seen.
    office.theme_colors[4] = c.theme;
    EXPECT_EQ(office.theme_color(wml("<w:color w:themeColor=\"accent1\" " + std::string(c.attrs) + "/>"), "w:themeColor",
                                 "w:themeTint", "w:themeShade"),
              c.word)
        << c.attrs;
  }

  PropCtx short_theme;
  short_theme.theme_colors = {Rgb{1, 2, 3}};
  // accent6 is slot 9, far beyond the single entry. The lookup must give no colour instead of
  // reading past the end.
  EXPECT_EQ(short_theme.theme_color(wml(R"(<w:color w:themeColor="accent6"/>)"), "w:themeColor", "", ""), std::nullopt);
}

TEST(ReadThemeColors, HslRoundTrip) {
  // A pure colour, a mixed one, a dark one, a grey without saturation and one near white. In the
  // last two, small channel differences leave little room for rounding errors.
  for (const Rgb c : {Rgb{255, 0, 0}, Rgb{12, 200, 99}, Rgb{0x0E, 0x28, 0x41}, Rgb{1, 1, 1}, Rgb{250, 251, 252}}) {
    const auto [h, s, l] = drawing_color::to_hsl(c);
    EXPECT_EQ(drawing_color::from_hsl(h, s, l), c);
  }
}

// The fill colour comes from w:fill or w:themeFill, with the theme first. For "solid" it is the
// pattern colour that covers the area, so w:color and w:themeColor decide.
TEST(ReadShading, FillOrder) {
  const PropCtx ctx = themed();
  const auto fill = [&](std::string_view attrs) { return ctx.shd_fill(wml("<w:shd " + std::string(attrs) + "/>")); };
  // "auto" as a fill means no fill at all, so the result is unset and not white.
  EXPECT_EQ(fill(R"(w:val="clear" w:color="auto" w:fill="auto")"), std::nullopt);
  EXPECT_EQ(fill(R"(w:val="solid" w:color="00FF00")"), (Rgb{0, 255, 0}));
  EXPECT_EQ(fill(R"(w:val="solid" w:color="00FF00" w:themeColor="dark1")"), ctx.theme_colors[0]);
  // With "clear" the pattern colour plays no part, even when it is a theme colour.
  EXPECT_EQ(fill(R"(w:val="clear" w:color="00FF00" w:themeColor="dark1")"), std::nullopt);
  EXPECT_EQ(fill(R"(w:val="clear" w:fill="123456" w:themeFill="accent1")"), (Rgb{0x80, 0x80, 0x80}));
}

TEST(ReadShading, PatternsAreTheMeanOfTheirTwoColours) {
  // The pattern colour (black for "auto" or none) over the fill (white for
  // "auto" or none), in the share of the pattern: what the model's single
  // colour shows of a patterned cell or paragraph.
  const PropCtx ctx = themed();
  const auto fill = [&](std::string_view attrs) { return ctx.shd_fill(wml("<w:shd " + std::string(attrs) + "/>")); };
  // Each channel is fill * (1 - share) + pattern * share. For pct20 in black over white that is
  // 255 * 0.8 = 204. pct12 stands for 12.5 %: 255 * 0.875 = 223.1, which gives 223. The named
  // stripes and crosses here count as one third, hence 170.
  const std::pair<std::string_view, std::optional<Rgb>> cases[] = {
      {R"(w:val="pct20" w:color="000000" w:fill="FFFFFF")", Rgb{204, 204, 204}},
      {R"(w:val="pct50" w:fill="123456")", Rgb{9, 26, 43}},
      {R"(w:val="pct25" w:color="000000" w:fill="FFFF00")", Rgb{191, 191, 0}},
      {R"(w:val="pct50" w:color="0000FF" w:fill="auto")", Rgb{128, 128, 255}},
      {R"(w:val="pct12" w:color="auto" w:fill="auto")", Rgb{223, 223, 223}},
      {R"(w:val="pct100" w:color="FF0000")", Rgb{255, 0, 0}},
      {R"(w:val="horzStripe" w:color="FF0000" w:fill="FFFFFF")", Rgb{255, 170, 170}},
      {R"(w:val="thinDiagCross" w:color="000000" w:fill="FFFFFF")", Rgb{170, 170, 170}},
      {R"(w:val="pct20" w:color="000000" w:themeFill="accent1")", Rgb{0x66, 0x66, 0x66}},
      // Not patterns: "clear" and "nil" are the fill alone, unknown
      // percentages and words too.
      {R"(w:val="clear" w:color="000000" w:fill="FFFFFF")", Rgb{255, 255, 255}},
      {R"(w:val="nil" w:color="000000")", std::nullopt},
      {R"(w:val="pct0" w:color="000000" w:fill="FFFFFF")", Rgb{255, 255, 255}},
      {R"(w:val="pct150" w:color="000000" w:fill="FFFFFF")", Rgb{255, 255, 255}},
      {R"(w:val="plaid" w:color="000000" w:fill="FFFFFF")", Rgb{255, 255, 255}},
  };
  for (const auto& [attrs, want] : cases) EXPECT_EQ(fill(attrs), want) << attrs;
}

// Widths are in eighths of a point: 400 would be 50 points and is clamped to 12, and the space of
// 99 points to 31. Negative values become 0.
TEST(ReadBorders, SidesAndClamps) {
  EXPECT_EQ(props::border(wml(R"(<w:top w:val="double" w:sz="400" w:space="99" w:color="FF0000"/>)")),
            (doc::Border{doc::BorderStyle::Double, 12.0f, Rgb{255, 0, 0}, 31.0f}));
  EXPECT_EQ(props::border(wml(R"(<w:top w:val="nil" w:sz="-8" w:space="-1" w:color="auto"/>)")),
            (doc::Border{doc::BorderStyle::None, 0.0f, std::nullopt, 0.0f}));
  // An unreadable width gives the default of half a point and not 0, which would make the border
  // vanish.
  EXPECT_EQ(props::border(wml(R"(<w:top w:sz="NaN"/>)")).width, 0.5f);
  const auto set = props::borders(wml(R"(<w:pBdr><w:start w:val="single"/><w:end w:val="dotted"/><w:insideH/><w:insideV/><w:bogus/></w:pBdr>)"));
  // w:start and w:end fill left and right, and w:insideH fills between. A side counts as set even
  // when its element names no style.
  EXPECT_TRUE(set.left && set.right && set.between && set.inside_v);
  EXPECT_FALSE(set.top || set.bottom);
  EXPECT_EQ(set.right->style, doc::BorderStyle::Dotted);
  // Margins are in twentieths of a point: 100 gives 5 and 40 gives 2. w:start fills the left side,
  // and the oversized right margin is clamped to 1584.
  const auto m = props::margins(wml(R"(<w:tblCellMar><w:top w:w="100"/><w:start w:w="40"/><w:right w:w="99999999"/></w:tblCellMar>)"));
  EXPECT_EQ(m, (doc::CellMargins{5.0f, 2.0f, std::nullopt, 1584.0f}));  // bottom not named: unset
}

TEST(ReadParaProps, IndentsSpacingAndNumbering) {
  const PropCtx ctx;
  // A hanging indent is a negative first-line indent, and w:hanging goes before w:firstLine: 360
  // gives -18 and the 720 is ignored.
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:hanging="360" w:firstLine="720"/>)").indent_first, -18.0f);
  // A hanging of 0 still goes before w:firstLine, so the result is zero and not 36. The minus sign
  // has no effect on the comparison, since -0.0 equals 0.0.
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:hanging="0" w:firstLine="720"/>)").indent_first, -0.0f);
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:start="720" w:end="360"/>)").indent_left, 36.0f);
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:start="720" w:end="360"/>)").indent_right, 18.0f);
  // Indents in characters are in hundredths. Here a hanging of 0 does give way to the first-line
  // value, unlike the indents in points above.
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:hangingChars="0" w:firstLineChars="200"/>)").indent_first_chars, 2.0f);
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:hangingChars="100"/>)").indent_first_chars, -1.0f);
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:leftChars="200000"/>)").indent_left_chars, 1584.0f);
  // Several w:ind elements add up by attribute: the second one sets the right indent and leaves
  // the left one in place.
  EXPECT_EQ(ppr(ctx, R"(<w:ind w:left="720"/><w:ind w:right="20"/>)").indent_left, 36.0f);

  struct Spacing {
    std::string_view xml;
    std::optional<doc::LineSpacing> line;
  };
  using R = doc::LineSpacing::Rule;
  // Without a rule or with "auto", 240 is one line, so 360 is 1.5. For the other rules the value
  // is in twentieths of a point, so 240 is 12. A negative exact height counts by its size, and
  // multiples stay within 0.06 and 132. An unreadable w:line clears an earlier one, while a
  // w:spacing without w:line leaves it.
  const Spacing spacings[] = {
      {R"(<w:spacing w:line="360"/>)", doc::LineSpacing{R::Multiple, 1.5f}},
      {R"(<w:spacing w:line="240" w:lineRule="AtLeast"/>)", doc::LineSpacing{R::AtLeast, 12.0f}},
      {R"(<w:spacing w:line="0" w:lineRule="auto"/>)", doc::LineSpacing{R::Multiple, 0.06f}},
      {R"(<w:spacing w:line="-280" w:lineRule="exact"/>)", doc::LineSpacing{R::Exactly, 14.0f}},
      {R"(<w:spacing w:line="99999999"/>)", doc::LineSpacing{R::Multiple, 132.0f}},
      {R"(<w:spacing w:line="360"/><w:spacing w:line="x"/>)", std::nullopt},
      {R"(<w:spacing w:line="360"/><w:spacing w:before="1"/>)", doc::LineSpacing{R::Multiple, 1.5f}},
  };
  for (const Spacing& s : spacings) EXPECT_EQ(ppr(ctx, s.xml).line_spacing, s.line) << s.xml;
  EXPECT_EQ(ppr(ctx, R"(<w:spacing w:before="-100" w:after="240"/>)").space_before, 0.0f);
  EXPECT_EQ(ppr(ctx, R"(<w:spacing w:before="-100" w:after="240"/>)").space_after, 12.0f);

  // The level is clamped to 8, the last of nine counted from 0.
  EXPECT_EQ(ppr(ctx, R"(<w:numPr><w:ilvl w:val="12"/><w:numId w:val="3"/></w:numPr>)").numbering, (doc::NumRef{3, 8}));
  // A level without a w:numId gives no numbering at all, whereas the id 0 in the next check is
  // kept as a reference of its own.
  EXPECT_EQ(ppr(ctx, R"(<w:numPr><w:ilvl w:val="2"/></w:numPr>)").numbering, std::nullopt);
  EXPECT_EQ(ppr(ctx, R"(<w:numPr><w:numId w:val="0"/></w:numPr>)").numbering, (doc::NumRef{0, 0}));
  EXPECT_EQ(ppr(ctx, R"(<w:numPr><w:numId w:val="-5"/><w:ilvl w:val="x"/></w:numPr>)").numbering, (doc::NumRef{0, 0}));
  // An id too large for 32 bits stops at the largest value and does not wrap round to some other
  // list.
  EXPECT_EQ(ppr(ctx, R"(<w:numPr><w:numId w:val="99999999999"/></w:numPr>)").numbering, (doc::NumRef{4294967295u, 0}));
}

TEST(ReadParaProps, OutlineDropCapsTabsAlignmentAndMark) {
  const PropCtx ctx;
  EXPECT_EQ(ppr(ctx, R"(<w:outlineLvl w:val="12"/>)").outline_level, 9);
  EXPECT_EQ(ppr(ctx, R"(<w:outlineLvl w:val="2"/><w:outlineLvl/>)").outline_level, std::nullopt);
  struct Drop {
    std::string_view xml;
    std::optional<uint8_t> lines;
    std::optional<doc::DropCapKind> kind = std::nullopt;
  };
  // Without w:lines a drop cap is three lines high, and counts are held within 1 and 10. The kind
  // is recorded just for "margin"; a later "drop" clears it again, so no trace of the first
  // w:framePr is left.
  const Drop drops[] = {
      {R"(<w:framePr w:dropCap="drop"/>)", 3},
      {R"(<w:framePr w:dropCap="margin" w:lines="0"/>)", 1, doc::DropCapKind::Margin},
      {R"(<w:framePr w:dropCap="drop" w:lines="40"/>)", 10},
      {R"(<w:framePr w:dropCap="drop" w:lines="-3"/>)", 1},
      {R"(<w:framePr w:dropCap="none" w:lines="2"/>)", std::nullopt},
      {R"(<w:framePr w:dropCap="margin" w:lines="2"/><w:framePr w:dropCap="drop" w:lines="2"/>)", 2},
  };
  for (const Drop& d : drops) {
    const doc::ParaProps p = ppr(ctx, d.xml);
    EXPECT_EQ(p.drop_cap, d.lines) << d.xml;
    EXPECT_EQ(p.drop_cap_kind, d.kind) << d.xml;
  }

  // Any other frame is a text frame; names outside the format's lists and
  // unreadable lengths are left unset.
  EXPECT_EQ(ppr(ctx, R"(<w:framePr w:dropCap="drop"/>)").frame, std::nullopt);
  // Mixes good and bad values: the negative height becomes 0, the negative x is valid and gives
  // -36, and the xAlign "middle" is not a known name, so it is missing from the expected frame.
  const auto frame = ppr(ctx, R"(<w:framePr w:w="2880" w:h="-5" w:hRule="exact" w:hSpace="180" w:wrap="around" )"
                              R"(w:vAnchor="page" w:hAnchor="margin" w:x="-720" w:xAlign="middle" w:yAlign="top" )"
                              R"(w:anchorLock="1"/>)")
                         .frame;
  ASSERT_TRUE(frame);
  doc::TextFrame want;
  want.width = 144;
  want.height = 0;
  want.height_rule = "exact";
  want.h_space = 9;
  want.wrap = "around";
  want.h_anchor = "margin";
  want.v_anchor = "page";
  want.x = -36;
  want.y_align = "top";
  want.anchor_lock = true;
  EXPECT_EQ(**frame, want);
  // A w:framePr with nothing usable still gives a frame, with every field at its default, because
  // the element itself was there.
  EXPECT_EQ(ppr(ctx, R"(<w:framePr w:dropCap="none" w:wrap="bogus"/>)").frame, Box<doc::TextFrame>(doc::TextFrame{}));

  std::string many = "<w:tabs>";
  // 70 stops at growing positions, of which the first 64 are kept. "start" is read as left.
  for (int i = 0; i < 70; ++i) many += R"(<w:tab w:val="start" w:pos=")" + std::to_string(i * 20) + "\"/>";
  many += "</w:tabs>";
  const auto tabs = ppr(ctx, many).tabs;
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->size(), 64u);
  EXPECT_EQ(tabs->front().align, doc::TabAlign::Left);
  // The first stop has no position and is dropped. The other two keep the order of the file and
  // are not sorted: 72 points stands before the cleared stop at 36.
  const auto mixed = ppr(ctx, R"(<w:tabs><w:tab w:val="decimal"/><w:tab w:val="end" w:leader="heavy" w:pos="1440"/><w:tab w:val="clear" w:pos="720"/></w:tabs>)").tabs;
  ASSERT_TRUE(mixed);
  ASSERT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[0], (doc::TabStop{72.0f, doc::TabAlign::Right, doc::TabLeader::Underscore}));
  EXPECT_EQ((*mixed)[1].align, doc::TabAlign::Clear);
  // An empty w:tabs is an empty list and not unset: the element was given, but names no stops.
  EXPECT_EQ(ppr(ctx, "<w:tabs/>").tabs, std::vector<doc::TabStop>{});

  EXPECT_EQ(ppr(ctx, R"(<w:jc w:val="both"/>)").align, doc::Align::Justify);
  EXPECT_EQ(ppr(ctx, R"(<w:jc w:val="thaiDistribute"/>)").align, doc::Align::Distribute);
  EXPECT_EQ(ppr(ctx, R"(<w:jc w:val="start"/>)").align, doc::Align::Left);
  // An unknown alignment falls back to left, while a w:jc without a value leaves the alignment
  // unset.
  EXPECT_EQ(ppr(ctx, R"(<w:jc w:val="whatever"/>)").align, doc::Align::Left);
  EXPECT_EQ(ppr(ctx, R"(<w:jc/>)").align, std::nullopt);

  EXPECT_EQ(ppr(ctx, R"(<w:pBdr><w:between w:val="single"/></w:pBdr>)").borders, (doc::Borders{.between = doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0.0f}}));
  // As with the tabs, a w:pBdr without a known side gives an empty set of borders and not an unset
  // one.
  EXPECT_EQ(ppr(ctx, R"(<w:pBdr><w:foo/></w:pBdr>)").borders, doc::Borders{});

  // Reads both halves of the pair. The bold inside the nested w:rPr belongs to the paragraph mark,
  // and the w:sectPr beside it does not disturb the result.
  const auto [para, mark] = ctx.ppr(wml(R"(<w:pPr><w:keepNext/><w:rPr><w:b/></w:rPr><w:sectPr/></w:pPr>)"));
  EXPECT_EQ(para.keep_next, true);
  EXPECT_EQ(para.style, std::nullopt);
  EXPECT_EQ(mark.bold, true);
  // w:widowControl is the one property switched off, which shows that false is stored and not
  // treated as unset.
  const auto flags = ppr(ctx, "<w:keepLines/><w:pageBreakBefore/><w:widowControl w:val=\"0\"/><w:contextualSpacing/>"
                              "<w:mirrorIndents/><w:suppressAutoHyphens/><w:suppressLineNumbers/><w:bidi/><w:kinsoku/>"
                              "<w:wordWrap/><w:overflowPunct/><w:topLinePunct/><w:autoSpaceDE/><w:autoSpaceDN/><w:snapToGrid/>");
  EXPECT_EQ(flags.widow_control, false);
  for (const auto& f : {flags.keep_lines, flags.page_break_before, flags.contextual_spacing, flags.mirror_indents,
                        flags.suppress_hyphens, flags.suppress_line_numbers, flags.bidi, flags.kinsoku, flags.word_wrap,
                        flags.overflow_punct, flags.top_line_punct, flags.auto_space_de, flags.auto_space_dn,
                        flags.snap_to_grid})
    EXPECT_EQ(f, true);
}

TEST(ReadNoteProps, Values) {
  // With true as the last argument the position and the number format are read. The start number
  // is raised from 0 to 1.
  const auto n = props::note_pr(wml(R"(<w:footnotePr><w:pos w:val="beneathText"/><w:numFmt w:val="upperRoman"/><w:numStart w:val="0"/><w:numRestart w:val="eachPage"/></w:footnotePr>)"), true);
  EXPECT_EQ(n.pos, doc::NotePos::BeneathText);
  EXPECT_EQ(n.num_fmt, doc::NumFormat::UpperRoman);
  EXPECT_EQ(n.num_start, 1u);
  EXPECT_EQ(n.num_restart, doc::NoteRestart::EachPage);
  // With false the given upperRoman is left out of the result, while the start number is still
  // read and clamped to 32767.
  EXPECT_EQ(props::note_pr(wml(R"(<w:footnotePr><w:numFmt w:val="upperRoman"/><w:numStart w:val="99999"/></w:footnotePr>)"), false),
            (doc::NoteProps{std::nullopt, std::nullopt, 32767u, std::nullopt}));
}

}  // namespace
}  // namespace brivel::docx::read
