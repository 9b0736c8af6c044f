// The WordArt reader: the five w14 effect elements of run properties, their
// colours (scheme colours falling back on the default palette) and the run
// properties reader that makes and drops the effects record.

#include "docx/read/props.h"
#include "docx/read/wordart.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx::read {
namespace {

using doc::Rgb;
using test::wml;

// Starts from an empty record, so what comes back holds only what this one element set. The check
// that the reader took the element does not stop the test, and its message prints the XML. With no
// theme given, scheme colours come from the default palette.
doc::TextEffects fx_of(std::string_view xml, std::span<const Rgb> theme = {}) {
  doc::TextEffects fx;
  EXPECT_TRUE(wordart::read(wml(xml), theme, fx)) << xml;
  return fx;
}

// The radius is in EMU and comes out in points, at 12700 to the point: 63500 gives 5. Scheme,
// literal and missing colours all pass through the same table.
TEST(ReadWordArt, GlowTable) {
  struct Case {
    const char* xml;
    // Empty means that no glow is recorded at all, which is what a zero or missing radius must
    // give, not a glow of radius 0.
    std::optional<doc::Glow> want;
  };
  // 2540000 EMU would be 200 points and is held to 150. Alpha counts thousandths of a percent and
  // is kept as transparency, so 40000 gives 40. A lumMod of 50000 halves FF, 127.5 rounding up to
  // 0x80. A glow with no colour child still counts: it takes 156082 at 60 percent transparency.
  const Case cases[] = {
      {R"(<w14:glow w14:rad="0"><w14:srgbClr w14:val="00FF00"/></w14:glow>)", std::nullopt},
      {R"(<w14:glow><w14:srgbClr w14:val="00FF00"/></w14:glow>)", std::nullopt},
      {R"(<w14:glow w14:rad="2540000"><w14:srgbClr w14:val="00FF00"/></w14:glow>)",
       doc::Glow{Rgb{0, 0xFF, 0}, 150, 0}},
      {R"(<w14:glow w14:rad="63500"><w14:schemeClr w14:val="accent2"/></w14:glow>)",
       doc::Glow{Rgb{0xE9, 0x71, 0x32}, 5, 0}},
      {R"(<w14:glow w14:rad="63500"/>)", doc::Glow{Rgb{0x15, 0x60, 0x82}, 5, 60}},
      {R"(<w14:glow w14:rad="127000"><w14:srgbClr w14:val="FF0000"><w14:alpha w14:val="40000"/></w14:srgbClr></w14:glow>)",
       doc::Glow{Rgb{0xFF, 0, 0}, 10, 40}},
      {R"(<w14:glow w14:rad="127000"><w14:srgbClr w14:val="FF0000"><w14:lumMod w14:val="50000"/></w14:srgbClr></w14:glow>)",
       doc::Glow{Rgb{0x80, 0, 0}, 10, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(fx_of(c.xml).glow, c.want) << c.xml;
  // The theme list wins over the default palette when it has the slot.
  const std::vector<Rgb> theme(12, Rgb{1, 2, 3});
  // All twelve slots hold the same colour, so the check does not depend on which index accent2
  // maps to, only on the theme being used before the palette.
  EXPECT_EQ(fx_of(R"(<w14:glow w14:rad="63500"><w14:schemeClr w14:val="accent2"/></w14:glow>)", theme).glow->color,
            (Rgb{1, 2, 3}));
}

TEST(ReadWordArt, ShadowAndReflection) {
  struct Case {
    const char* dir;
    float angle;
  };
  // Directions are in 60000ths of a degree: 2700000 gives 45. A negative one is brought into the
  // full circle, so -5400000 is -90 and reads as 270. A missing one is 0.
  for (const Case& c : {Case{R"( w14:dir="2700000")", 45}, Case{R"( w14:dir="-5400000")", 270}, Case{"", 0}}) {
    const auto fx = fx_of(std::string("<w14:shadow w14:blurRad=\"50800\" w14:dist=\"38100\"") + c.dir + "/>");
    // Must stop the test when there is no shadow, since the lines below look inside it.
    ASSERT_TRUE(fx.shadow);
    EXPECT_FLOAT_EQ(fx.shadow->angle, c.angle) << c.dir;
    // The element has no colour child, so this and the next line pin the defaults: black at 60
    // percent transparency.
    EXPECT_EQ(fx.shadow->color, (Rgb{0, 0, 0}));
    EXPECT_FLOAT_EQ(fx.shadow->transparency, 60);
    EXPECT_FLOAT_EQ(fx.shadow->blur, 4);
    EXPECT_FLOAT_EQ(fx.shadow->distance, 3);
    EXPECT_FALSE(fx.shadow->rot_with_shape);
  }
  // Both lengths are 2000 points here, and each has its own ceiling: 100 for the blur, 200 for the
  // distance.
  const auto big = fx_of(R"(<w14:shadow w14:blurRad="25400000" w14:dist="25400000"/>)");
  EXPECT_FLOAT_EQ(big.shadow->blur, 100);
  EXPECT_FLOAT_EQ(big.shadow->distance, 200);

  const auto plain = fx_of(R"(<w14:reflection/>)");
  EXPECT_EQ(plain.reflection, (doc::Reflection{50, 50, 0, 0}));
  // The start alpha is an opacity, so it is turned round: 100000 is fully opaque and gives
  // transparency 0. The end position 30000 is 30 percent, 12700 EMU is 1 point and 6350 is half a
  // point.
  const auto full = fx_of(R"(<w14:reflection w14:stA="100000" w14:endPos="30000" w14:dist="12700" w14:blurRad="6350"/>)");
  EXPECT_EQ(full.reflection, (doc::Reflection{0, 30, 1, 0.5f}));
}

TEST(ReadWordArt, OutlineTable) {
  struct Case {
    const char* xml;
    // Colour, width in points, transparency. An outline without a usable colour is still recorded
    // and keeps its width, so 25400 with noFill gives no colour and width 2.
    doc::TextOutline want;
  };
  // In the gradient case the stop at 50000 supplies the colour. The 5000 alpha sits on the last
  // stop and must not leak into the result, which stays at transparency 0.
  const Case cases[] = {
      {R"(<w14:textOutline w14:w="25400"><w14:noFill/></w14:textOutline>)", {std::nullopt, 2, 0}},
      {R"(<w14:textOutline w14:w="25400"><w14:prstDash w14:val="solid"/></w14:textOutline>)", {std::nullopt, 2, 0}},
      {R"(<w14:textOutline w14:w="9525"><w14:solidFill><w14:srgbClr w14:val="0000FF"><w14:alpha w14:val="25000"/>)"
       R"(</w14:srgbClr></w14:solidFill></w14:textOutline>)",
       {Rgb{0, 0, 0xFF}, 0.75f, 25}},
      {R"(<w14:textOutline><w14:solidFill><w14:prstClr w14:val="red"/></w14:solidFill></w14:textOutline>)",
       {std::nullopt, 0, 0}},
      {R"(<w14:textOutline w14:w="12700"><w14:gradFill><w14:gsLst>)"
       R"(<w14:gs w14:pos="0"><w14:srgbClr w14:val="110000"/></w14:gs>)"
       R"(<w14:gs w14:pos="50000"><w14:srgbClr w14:val="220000"/></w14:gs>)"
       R"(<w14:gs w14:pos="100000"><w14:srgbClr w14:val="330000"><w14:alpha w14:val="5000"/></w14:srgbClr></w14:gs>)"
       R"(</w14:gsLst></w14:gradFill></w14:textOutline>)",
       {Rgb{0x22, 0, 0}, 1, 0}},
  };
  // The result is optional and the expected value is not, so a reader that drops the outline fails
  // here too.
  for (const Case& c : cases) EXPECT_EQ(fx_of(c.xml).outline, c.want) << c.xml;
}

TEST(ReadWordArt, FillsAndGradients) {
  // Twelve stops: only the first ten are looked at; one of them unreadable.
  std::string twelve = R"(<w14:textFill><w14:gradFill><w14:gsLst>)";
  // Stops sit 8 percent apart, from 0 to 88. The number 10 + i always has two digits, which keeps
  // each colour at six.
  for (int i = 0; i < 12; ++i) {
    const std::string clr = i == 3 ? R"(<w14:prstClr w14:val="red"/>)"
                                   : "<w14:srgbClr w14:val=\"0000" + std::to_string(10 + i) + "\"/>";
    twelve += "<w14:gs w14:pos=\"" + std::to_string(i * 8000) + "\">" + clr + "</w14:gs>";
  }
  twelve += R"(</w14:gsLst><w14:lin w14:ang="5400000" w14:scaled="0"/></w14:gradFill></w14:textFill>)";
  const auto fx = fx_of(twelve);
  const auto* g = std::get_if<doc::TextFill::Gradient>(&fx.fill->value);
  ASSERT_TRUE(g);
  // The limit of ten counts stops before unreadable ones are dropped: indexes 0 to 9 without 3
  // leave nine, the last at 9 * 8 = 72. Dropping first would give ten stops ending at 80.
  EXPECT_EQ(g->stops.size(), 9u);
  EXPECT_FLOAT_EQ(g->stops.back().pos, 72);
  EXPECT_FLOAT_EQ(g->angle, 90);

  // Calls the fill reader directly on a gradient with a single readable stop, which is enough to
  // make a fill, so only the direction element varies.
  const auto angle = [](const char* lin) {
    const auto f = wordart::fill(wml(std::string(R"(<w14:gradFill><w14:gsLst><w14:gs w14:pos="0">)"
                                                 R"(<w14:srgbClr w14:val="FF0000"/></w14:gs></w14:gsLst>)") +
                                     lin + "</w14:gradFill>"),
                                 {});
    return std::get<doc::TextFill::Gradient>(f->value).angle;
  };
  // No direction element means 90 degrees, but one that is present without its angle means 0.
  EXPECT_FLOAT_EQ(angle(""), 90);
  EXPECT_FLOAT_EQ(angle(R"(<w14:lin w14:ang="5400000"/>)"), 90);
  EXPECT_FLOAT_EQ(angle(R"(<w14:lin/>)"), 0);
  EXPECT_FLOAT_EQ(angle(R"(<w14:lin w14:ang="-2700000"/>)"), 315);

  // A fill whose colour cannot be read, or a gradient without stops, gives no value. That differs
  // from an explicit noFill, which gives a fill that says none.
  EXPECT_EQ(wordart::fill(wml(R"(<w14:solidFill><w14:prstClr w14:val="red"/></w14:solidFill>)"), {}), std::nullopt);
  EXPECT_EQ(wordart::fill(wml(R"(<w14:gradFill><w14:gsLst/></w14:gradFill>)"), {}), std::nullopt);
  EXPECT_EQ(wordart::fill(wml(R"(<w14:textFill><w14:noFill/></w14:textFill>)"), {}), doc::TextFill::none());
  EXPECT_EQ(wordart::fill(wml(R"(<w14:textFill><w14:solidFill><w14:schemeClr w14:val="tx2"/></w14:solidFill></w14:textFill>)"), {}),
            doc::TextFill::solid(Rgb{0x0E, 0x28, 0x41}));
  // Other modifiers are ignored; an unknown element is not handled.
  doc::TextEffects none;
  EXPECT_FALSE(wordart::read(wml(R"(<w14:ligatures w14:val="standard"/>)"), {}, none));
  EXPECT_TRUE(none.is_empty());
}

TEST(ReadWordArt, RunPropertiesMakeAndDropTheRecord) {
  // No theme is set on this context, so accent2 below resolves to the palette's E97132.
  PropCtx ctx;
  const auto rpr = [&](const char* inner) {
    return ctx.rpr(wml(std::string("<w:rPr>") + inner + "</w:rPr>"));
  };
  EXPECT_FALSE(rpr(R"(<w14:ligatures w14:val="standard"/><w:b/>)").text_effects);
  EXPECT_FALSE(rpr(R"(<w14:glow w14:rad="0"/>)").text_effects);
  // Two effects with an unrelated element between them must land in the same record, and the plain
  // bold property must survive beside it.
  const auto p = rpr(R"(<w:b/><w14:glow w14:rad="63500"><w14:schemeClr w14:val="accent2"/></w14:glow>)"
                     R"(<w14:ligatures w14:val="standard"/><w14:reflection/>)");
  ASSERT_TRUE(p.text_effects);
  EXPECT_EQ((**p.text_effects).glow, (doc::Glow{Rgb{0xE9, 0x71, 0x32}, 5, 0}));
  EXPECT_TRUE((**p.text_effects).reflection);
  EXPECT_TRUE(p.bold.value_or(false));
  // A later glow of size 0 takes the earlier one away and leaves the record
  // empty, so it goes.
  EXPECT_FALSE(rpr(R"(<w14:glow w14:rad="63500"/><w14:glow w14:rad="0"/>)").text_effects);
}

}  // namespace
}  // namespace brivel::docx::read
