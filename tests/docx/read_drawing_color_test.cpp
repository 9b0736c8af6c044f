// DrawingML colours: the six colour elements, their modifiers rounded to
// bytes between steps, fills reduced to one colour, and VML colour words.

#include "docx/read/drawing_color.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx::read {
namespace {

using doc::Rgb;
using test::wml;
namespace dc = drawing_color;

// Entry i is {i, 2i, 3i}, so slot 4 is {4, 8, 12}. No two entries are alike, and comparing a
// result with `theme[n]` therefore shows which slot was read.
std::vector<Rgb> full_theme() {
  std::vector<Rgb> t;
  for (uint8_t i = 0; i < 12; ++i) t.push_back(Rgb{i, static_cast<uint8_t>(i * 2), static_cast<uint8_t>(i * 3)});
  return t;
}

// A missing colour becomes the word "none", so the tables can hold colours and failures in one
// column and a mismatch prints readable text.
std::string hex(std::optional<Rgb> c) {
  if (!c) return "none";
  // Two digits for each byte channel make six characters, and the terminator makes seven, so the
  // buffer has one to spare.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c->r, c->g, c->b);
  return buf;
}

TEST(DrawingColor, ColourMathTable) {
  struct Case {
    const char* xml;
    const char* want;
  };
  // Modifiers run in document order. Red has lightness 0.5; `lumMod` 75% makes it 0.375 (BF0000),
  // and `lumOff` 25% then lifts it to about 0.62 (FF4040). `tint` 40% keeps 40% of the channel and
  // fills the rest with white: 0.6 * 255 = 153, or 99. A modifier without `val` counts as zero,
  // hence black, while alpha, saturation and hue modifiers change nothing. Linear 50% in
  // `scrgbClr` becomes BC through the sRGB curve, and 150% is held at 100%. `lastClr` beats the
  // built-in system colour.
  const Case cases[] = {
      {R"(<a:srgbClr val="ff0000"/>)", "FF0000"},
      {R"(<a:srgbClr val="red"/>)", "none"},
      {R"(<a:srgbClr val="FF0000"><a:lumMod val="50000"/></a:srgbClr>)", "800000"},
      {R"(<a:srgbClr val="FF0000"><a:lumMod val="75000"/></a:srgbClr>)", "BF0000"},
      {R"(<a:srgbClr val="FF0000"><a:lumMod val="75000"/><a:lumOff val="25000"/></a:srgbClr>)", "FF4040"},
      {R"(<a:srgbClr val="000000"><a:tint val="40000"/></a:srgbClr>)", "999999"},
      {R"(<a:srgbClr val="FFFFFF"><a:shade val="50000"/></a:srgbClr>)", "808080"},
      {R"(<a:srgbClr val="12AB34"><a:lumMod/></a:srgbClr>)", "000000"},
      {R"(<a:srgbClr val="12AB34"><a:alpha val="1000"/><a:satMod val="300000"/><a:hueOff val="9"/></a:srgbClr>)",
       "12AB34"},
      {R"(<a:hslClr hue="0" sat="100000" lum="50000"/>)", "FF0000"},
      {R"(<a:hslClr hue="-5400000" sat="100000" lum="50000"/>)", "7F00FF"},
      {R"(<a:scrgbClr r="100000" g="50000" b="0"/>)", "FFBC00"},
      {R"(<a:scrgbClr r="150000" g="50000" b="0"/>)", "FFBC00"},
      {R"(<a:sysClr val="windowText" lastClr="123456"/>)", "123456"},
      {R"(<a:sysClr val="highlight"/>)", "0078D7"},
      {R"(<a:sysClr val="activeCaption"/>)", "none"},
      {R"(<a:prstClr val="dkGrey"/>)", "A9A9A9"},
      {R"(<a:prstClr val="Red"/>)", "none"},
      {R"(<a:solidFill><a:ext/><a:prstClr val="fuchsia"/></a:solidFill>)", "FF00FF"},
      {R"(<a:solidFill><a:ext/></a:solidFill>)", "none"},
  };
  // The theme is empty, so no row can lean on a scheme colour. The XML is printed on failure
  // because the loop shares one assertion.
  for (const Case& c : cases) EXPECT_EQ(hex(dc::color(wml(c.xml), {})), c.want) << c.xml;
}

TEST(DrawingColor, SchemeSlotsAndPalette) {
  const auto theme = full_theme();
  // The two dark and light pairs take slots 0 to 3, so the accents begin at 4.
  EXPECT_EQ(dc::color(wml(R"(<a:schemeClr val="accent1"/>)"), theme), theme[4]);
  EXPECT_EQ(dc::color(wml(R"(<a:schemeClr val="bg1"/>)"), theme), theme[1]);
  EXPECT_EQ(dc::color(wml(R"(<a:schemeClr val="tx2"/>)"), theme), theme[2]);
  // `phClr` stands for a colour supplied elsewhere and has no slot, so it stays empty even with a
  // full theme.
  EXPECT_EQ(dc::color(wml(R"(<a:schemeClr val="phClr"/>)"), theme), std::nullopt);
  // No default palette for DrawingML scheme colours; `slot` has one.
  EXPECT_EQ(dc::color(wml(R"(<a:schemeClr val="accent1"/>)"), {}), std::nullopt);
  // With an empty theme `slot` answers from its own twelve colours, 0 to 11. Index 12 is past the
  // end and gives nothing instead of wrapping or clamping.
  EXPECT_EQ(hex(dc::slot({}, 4)), "156082");
  EXPECT_EQ(hex(dc::slot({}, 11)), "96607D");
  EXPECT_EQ(dc::slot({}, 12), std::nullopt);
  EXPECT_EQ(dc::slot(theme, 5), theme[5]);
  struct Slot {
    const char* name;
    std::optional<size_t> want;
  };
  // `tx1`, `bg1`, `tx2` and `bg2` are second names for the dark and light slots. Matching is by
  // exact case, so "Accent1" finds nothing.
  const Slot slots[] = {{"dk1", 0}, {"tx1", 0}, {"lt1", 1}, {"bg1", 1}, {"dk2", 2}, {"tx2", 2}, {"lt2", 3},
                        {"bg2", 3}, {"accent1", 4}, {"accent6", 9}, {"hlink", 10}, {"folHlink", 11},
                        {"Accent1", std::nullopt}, {"phClr", std::nullopt}, {"", std::nullopt}};
  for (const Slot& s : slots) EXPECT_EQ(dc::scheme_slot(s.name), s.want) << s.name;
}

TEST(DrawingColor, PresetAndSystemNames) {
  // Both spellings of grey work, also behind the short `lt` and `dk` prefixes, but the long form
  // "darkRed" does not. `dkGray` (A9A9A9) is lighter than plain `grey` (808080), so do not swap
  // the two.
  const std::pair<const char*, const char*> presets[] = {
      {"red", "FF0000"},    {"lime", "00FF00"},   {"aqua", "00FFFF"},   {"grey", "808080"},  {"pink", "FFC0CB"},
      {"olive", "808000"},  {"brown", "A52A2A"},  {"ltGrey", "D3D3D3"}, {"dkGray", "A9A9A9"}, {"maroon", "800000"},
      {"orange", "FFA500"}, {"magenta", "FF00FF"}, {"Red", "none"},     {"darkRed", "none"}};
  for (const auto& [name, want] : presets) EXPECT_EQ(hex(dc::preset_color(name)), want) << name;
  // No row carries a `lastClr`, so the answers come from the built-in table of system names.
  const std::pair<const char*, const char*> systems[] = {
      {"menu", "FFFFFF"},      {"btnFace", "F0F0F0"},     {"3dLight", "F0F0F0"},     {"grayText", "A0A0A0"},
      {"btnShadow", "A0A0A0"}, {"captionText", "000000"}, {"highlightText", "FFFFFF"}, {"WindowText", "none"}};
  for (const auto& [name, want] : systems)
    EXPECT_EQ(hex(dc::color(wml(std::string(R"(<a:sysClr val=")") + name + R"("/>)"), {})), want) << name;
}

TEST(DrawingColor, PaintAndFillColour) {
  // A gradient is reduced to its stop at position 0; the stops are not blended.
  EXPECT_EQ(hex(dc::paint(wml(R"(<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="0000FF"/></a:gs>)"
                                R"(<a:gs pos="100000"><a:srgbClr val="FF0000"/></a:gs></a:gsLst></a:gradFill>)"),
                          {})),
            "0000FF");
  EXPECT_EQ(hex(dc::paint(wml(R"(<a:gradFill/>)"), {})), "none");
  // The background is written first on purpose: the foreground colour wins by element name, not by
  // order.
  EXPECT_EQ(hex(dc::paint(wml(R"(<a:pattFill><a:bgClr><a:srgbClr val="111111"/></a:bgClr>)"
                                R"(<a:fgClr><a:srgbClr val="222222"/></a:fgClr></a:pattFill>)"),
                          {})),
            "222222");
  EXPECT_EQ(hex(dc::paint(wml(R"(<a:noFill/>)"), {})), "none");
  // The colour inside the picture fill is valid, which shows that `paint` turns the fill down by
  // its kind and does not search it for a colour.
  EXPECT_EQ(hex(dc::paint(wml(R"(<a:blipFill><a:srgbClr val="222222"/></a:blipFill>)"), {})), "none");
  // The first fill child counts; no and picture fills are not fills here.
  EXPECT_EQ(hex(dc::fill_colour(wml(R"(<a:ln><a:noFill/><a:solidFill><a:srgbClr val="333333"/></a:solidFill>)"
                                      R"(<a:pattFill><a:fgClr><a:srgbClr val="444444"/></a:fgClr></a:pattFill></a:ln>)"),
                                  {})),
            "333333");
  EXPECT_EQ(hex(dc::fill_colour(wml(R"(<a:ln><a:noFill/></a:ln>)"), {})), "none");
}

TEST(DrawingColor, VmlColourWords) {
  // Three digits are doubled one by one, so `#f80` is FF8800. A bracketed index after the colour
  // is dropped, as are leading spaces. Five digits or non-hex digits give nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"#f80", "FF8800"}, {"red [3]", "FF0000"}, {"#ff0000 [12]", "FF0000"}, {"", "none"},
      {"  blue", "0000FF"}, {"#zzzzzz", "none"}, {"#12345", "none"}, {"Red", "none"}};
  for (const auto& [text, want] : cases) EXPECT_EQ(hex(dc::vml_color(text)), want) << text;
}

TEST(DrawingColor, ThemeTintAndShadeUseTheSameLightness) {
  // The factor is the share of the old lightness that is kept. Red at 0.5 is tinted to 0.5 * 0.5 +
  // 0.5 = 0.75 (FF8080) and shaded to 0.25 (800000). A factor of 1.0 must return the same bytes,
  // so the trip through lightness may not drift.
  EXPECT_EQ(hex(dc::tint_lum(Rgb{0xFF, 0, 0}, 0.5)), "FF8080");
  EXPECT_EQ(hex(dc::shade_lum(Rgb{0xFF, 0, 0}, 0.5)), "800000");
  EXPECT_EQ(hex(dc::tint_lum(Rgb{0x12, 0x34, 0x56}, 1.0)), "123456");
}

}  // namespace
}  // namespace brivel::docx::read
