// Shape looks: preset kinds, paint with style references, custom geometry,
// ink names, effect lists and text warps.

#include "docx/read/shape_style.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx::read {
namespace {

using doc::Rgb;
using doc::ShapeKind;
using test::wml;

// Wraps shape properties in a w:spPr-like root that declares its own wps prefix. The a: prefix in
// the fixtures is not declared here, so it has to come from what wml puts around the element.
El wps(std::string_view inner) {
  return wml("<wps:spPr xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">" +
             std::string(inner) + "</wps:spPr>");
}

// Names are matched whole, not by their start: star32 is a Star but star9 falls back to Rectangle,
// as do bentConnector6 and the empty name. A new row for a family such as bentConnector therefore
// needs the exact preset number.
TEST(ReadShapeStyle, PresetKinds) {
  const std::pair<const char*, ShapeKind> cases[] = {
      {"rect", ShapeKind::Rectangle},          {"Rect", ShapeKind::Rectangle},
      {"star9", ShapeKind::Rectangle},         {"bentConnector6", ShapeKind::Rectangle},
      {"lineInv", ShapeKind::Line},            {"flowChartDecision", ShapeKind::Diamond},
      {"plaque", ShapeKind::RoundedRectangle}, {"cloud", ShapeKind::Ellipse},
      {"rtTriangle", ShapeKind::Triangle},     {"upDownArrow", ShapeKind::Arrow},
      {"star32", ShapeKind::Star},             {"heart", ShapeKind::Heart},
      {"straightConnector1", ShapeKind::StraightConnector}, {"bentConnector2", ShapeKind::ElbowConnector},
      {"curvedConnector5", ShapeKind::CurvedConnector},     {"", ShapeKind::Rectangle}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(shape_style::preset_kind(name), kind) << name;
}

// A Paint lists fill colour, stroke colour and stroke width in points. The two style references
// and the direct properties use three different colours, so the colour that comes out tells which
// source won: green from fillRef, blue from lnRef, red from the shape itself.
TEST(ReadShapeStyle, PaintRulesAndStrokeWidths) {
  // A printf format, not finished XML: the %d takes the lnRef index. The fillRef index stays at 1,
  // which is why rows with a style but no fill of their own expect green.
  const char* style = R"(<wps:style xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
                      R"(<a:lnRef idx="%d"><a:srgbClr val="0000AA"/></a:lnRef>)"
                      R"(<a:fillRef idx="1"><a:srgbClr val="00AA00"/></a:fillRef></wps:style>)";
  // The filled-in style has to fit in 512 bytes with its terminator, because snprintf would cut a
  // longer one and leave XML that does not parse.
  const auto style_of = [&](int idx) {
    char buf[512];
    std::snprintf(buf, sizeof buf, style, idx);
    return wml(buf);
  };
  const std::optional<Rgb> blue = Rgb{0, 0, 0xAA}, green = Rgb{0, 0xAA, 0}, red = Rgb{0xFF, 0, 0};
  struct Case {
    const char* what;
    const char* sp_pr;
    int line_idx;  // -1: no style
    shape_style::Paint want;
  };
  const char* solid_ln = R"(<a:ln><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)";
  // Widths come from w at 12700 to the point: 19050 gives 1.5, and 500000000 would give about
  // 39370 but is held to 100. Without w, the lnRef index decides: 1 gives 0.5, 2 gives 1.0, 3
  // gives 1.5, and no style at all gives 0.75. An outline with noFill loses its colour but still
  // reports the width from its lnRef. Index 0 means no stroke, even though the reference names a
  // colour.
  const Case cases[] = {
      {"noFill beats fillRef", R"(<a:noFill/>)", 0, {std::nullopt, std::nullopt, 0}},
      {"fillRef when no fill", "", 0, {green, std::nullopt, 0}},
      {"own fill", R"(<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill>)", 0, {red, std::nullopt, 0}},
      {"ln w 19050", R"(<a:ln w="19050"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)", -1,
       {std::nullopt, red, 1.5f}},
      {"ln without w, no style", solid_ln, -1, {std::nullopt, red, 0.75f}},
      {"ln without w, lnRef 2", solid_ln, 2, {green, red, 1.0f}},
      {"ln noFill, lnRef 1", R"(<a:ln><a:noFill/></a:ln>)", 1, {green, std::nullopt, 0.5f}},
      {"no ln, lnRef 3", "", 3, {green, blue, 1.5f}},
      {"no ln, lnRef 0", "", 0, {green, std::nullopt, 0}},
      {"huge width", R"(<a:ln w="500000000"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>)", -1,
       {std::nullopt, red, 100}},
  };
  for (const Case& c : cases) {
    const El sp = wps(c.sp_pr);
    // Row value 0 still builds a style, with lnRef 0, while -1 passes a null pointer below. Both
    // elements are named locals because shape_paint takes their addresses.
    const El st = c.line_idx >= 0 ? style_of(c.line_idx) : El{};
    EXPECT_EQ(shape_style::shape_paint(&sp, c.line_idx >= 0 ? &st : nullptr, {}), c.want) << c.what;
  }
  // Without properties or style the result is a default Paint, not an error.
  EXPECT_EQ(shape_style::shape_paint(nullptr, nullptr, {}), (shape_style::Paint{}));
}

TEST(ReadShapeStyle, CustomGeometry) {
  // The two numbers passed to cust_geom beside this element are the shape's width and height in
  // points, to which path coordinates are scaled.
  const auto geom = [](std::string paths) {
    return wps("<a:custGeom><a:pathLst>" + paths + "</a:pathLst></a:custGeom>");
  };
  // w twice the point's x in a shape 144 points wide: the point at 72.
  auto f = freeform::cust_geom(geom(R"(<a:path w="200" h="100"><a:moveTo><a:pt x="100" y="50"/></a:moveTo>)"
                                    R"(<a:lnTo><a:pt x="200" y="100"/></a:lnTo><a:close/></a:path>)"),
                               144, 72);
  ASSERT_TRUE(f);
  // Each axis scales by its own ratio: x is 100 / 200 * 144 = 72, y is 50 / 100 * 72 = 36.
  EXPECT_EQ(f->paths[0].pts[0], (doc::FreePoint{72, 36}));
  EXPECT_TRUE(f->paths[0].closed);
  // No w: EMU as points; fill none with close reads open.
  f = freeform::cust_geom(geom(R"(<a:path fill="none"><a:moveTo><a:pt x="12700" y="25400"/></a:moveTo>)"
                               R"(<a:lnTo><a:pt x="0" y="0"/></a:lnTo><a:close/></a:path>)"),
                          0, 0);
  ASSERT_TRUE(f);
  // At 12700 EMU to the point, 12700 and 25400 become 1 and 2. The shape size of 0 by 0 plays no
  // part when the path has no size of its own.
  EXPECT_EQ(f->paths[0].pts[0], (doc::FreePoint{1, 2}));
  EXPECT_FALSE(f->paths[0].closed);
  // A cubic after a move: 8 points, the last the end point; a quad first: its last point.
  f = freeform::cust_geom(geom(R"(<a:path w="1000" h="1000"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>)"
                               R"(<a:cubicBezTo><a:pt x="0" y="800"/><a:pt x="800" y="800"/><a:pt x="800" y="0"/>)"
                               R"(</a:cubicBezTo></a:path><a:path w="1000" h="1000"><a:quadBezTo><a:pt x="1" y="1"/>)"
                               R"(<a:pt x="500" y="400"/></a:quadBezTo><a:lnTo><a:pt x="0" y="0"/></a:lnTo></a:path>)"),
                          1000, 1000);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->paths.size(), 2u);
  // One point from the move and eight from the flattened curve.
  EXPECT_EQ(f->paths[0].pts.size(), 9u);
  EXPECT_EQ(f->paths[0].pts.back(), (doc::FreePoint{800, 0}));
  // Index 4 is halfway along the curve. With weights 1/8, 3/8, 3/8, 1/8 at t = 0.5, x is 3/8 * 800
  // + 1/8 * 800 = 400 and y is 3/8 * 800 + 3/8 * 800 = 600.
  EXPECT_EQ(f->paths[0].pts[4], (doc::FreePoint{400, 600}));
  // A curve needs a current point to start from. This path opens with the quad, so just its end
  // point is kept and the path begins there.
  EXPECT_EQ(f->paths[1].pts.front(), (doc::FreePoint{500, 400}));
  // Limits: 6000 lines read 5000 points; 300 paths give 256.
  std::string many = R"(<a:path><a:moveTo><a:pt x="0" y="0"/></a:moveTo>)";
  for (int i = 0; i < 6000; ++i) many += "<a:lnTo><a:pt x=\"" + std::to_string(i) + "\" y=\"1\"/></a:lnTo>";
  many += "</a:path>";
  f = freeform::cust_geom(geom(many), 0, 0);
  ASSERT_TRUE(f);
  // The move and the lines would make 6001 points; the rest past the limit are dropped and the
  // path is still returned.
  EXPECT_EQ(f->paths[0].pts.size(), 5000u);
  std::string paths;
  for (int i = 0; i < 300; ++i) paths += R"(<a:path><a:moveTo><a:pt x="1" y="1"/></a:moveTo><a:lnTo><a:pt x="2" y="2"/></a:lnTo></a:path>)";
  EXPECT_EQ(freeform::cust_geom(geom(paths), 0, 0)->paths.size(), 256u);
  EXPECT_FALSE(freeform::cust_geom(wps(R"(<a:prstGeom prst="rect"/>)"), 10, 10));
  // A path holding nothing but an arcTo gives no geometry at all, rather than a geometry with an
  // empty path.
  EXPECT_FALSE(freeform::cust_geom(geom(R"(<a:path><a:arcTo wR="1" hR="1" stAng="0" swAng="1"/></a:path>)"), 10, 10));
}

TEST(ReadShapeStyle, InkNamesAndLineAlpha) {
  struct Case {
    const char* name;
    std::optional<doc::InkTool> tool;
    std::optional<uint32_t> order;
  };
  // The tool word matches in either case, PEN as well as pencil, but the leading "Ink" has to be
  // written so: "ink pencil 7" names no tool. The order number follows a #; "#x" is no number and
  // is passed over, and "#+12" reads as 12.
  const Case cases[] = {{"Ink PEN 4 #3", doc::InkTool::Pen, 3},
                        {"Ink pencil 7", doc::InkTool::Pencil, std::nullopt},
                        {"ink pencil 7", std::nullopt, std::nullopt},
                        {"Ink brush 1 #2", std::nullopt, std::nullopt},
                        {"Ink Highlighter 2 #x #+12", doc::InkTool::Highlighter, 12},
                        {"Shape 3", std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    const auto tool = freeform::ink_tool(c.name);
    EXPECT_EQ(tool, c.tool) << c.name;
    // The order is asked just of names that gave a tool, so the #2 of the brush row is not looked
    // at.
    if (tool) {
      EXPECT_EQ(freeform::ink_order(c.name), c.order) << c.name;
    }
  }
  EXPECT_FLOAT_EQ(freeform::line_alpha(nullptr), 1);
  const El ln = wml(R"(<a:ln><a:solidFill><a:schemeClr val="x"><a:alpha val="40000"/></a:schemeClr></a:solidFill></a:ln>)");
  // Alpha counts in 100000ths, so 40000 is 0.4. It is read although the scheme colour around it is
  // the made-up name x. With no outline, above, the line counts as opaque.
  EXPECT_FLOAT_EQ(freeform::line_alpha(&ln), 0.4f);
}

TEST(ReadShapeStyle, EffectsAndWarps) {
  auto fx = story::effect_list(wml(R"(<a:effectLst><a:outerShdw blurRad="50800" dist="38100" dir="-5400000">)"
                                   R"(<a:srgbClr val="112233"><a:alpha val="40000"/></a:srgbClr></a:outerShdw>)"
                                   R"(<a:glow rad="63500"><a:schemeClr val="accent1"><a:alpha val="40000"/></a:schemeClr></a:glow>)"
                                   R"(<a:softEdge rad="0"/></a:effectLst>)"));
  ASSERT_TRUE(fx.shadow && fx.glow);
  // Angles are in 60000ths of a degree: -5400000 is -90, brought into the positive range as 270.
  EXPECT_FLOAT_EQ(fx.shadow->angle, 270);
  EXPECT_TRUE(fx.shadow->rot_with_shape);
  EXPECT_EQ(fx.shadow->color, (Rgb{0x11, 0x22, 0x33}));
  // Transparency is the complement of alpha in percent: 40000 is 40 % opaque, so 60.
  EXPECT_FLOAT_EQ(fx.shadow->transparency, 60);
  // No theme is passed in, yet accent1 still resolves, to a built-in colour.
  EXPECT_EQ(fx.glow->color, (Rgb{0x15, 0x60, 0x82}));
  EXPECT_FLOAT_EQ(fx.glow->transparency, 60);
  EXPECT_FLOAT_EQ(fx.glow->size, 5);
  // A radius of 0 reads as no soft edge, not as one of size 0.
  EXPECT_FALSE(fx.soft_edge);
  fx = story::effect_list(wml(R"(<a:effectLst><a:outerShdw rotWithShape="False"/><a:glow rad="12700">)"
                              R"(<a:prstClr val="white"/></a:glow><a:softEdge rad="25400"/></a:effectLst>)"));
  // The capitalised "False" is not taken as false, so the default of true stays; the "0" further
  // down is.
  EXPECT_TRUE(fx.shadow->rot_with_shape);
  EXPECT_EQ(fx.glow->color, (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_FLOAT_EQ(*fx.soft_edge, 2);
  EXPECT_FALSE(story::effect_list(wml(R"(<a:effectLst><a:outerShdw rotWithShape="0"/></a:effectLst>)")).shadow->rot_with_shape);

  const auto warp = story::text_warp(wml(R"(<a:prstTxWarp prst="textArchUp"><a:avLst>)"
                                         R"(<a:gd name="adj" fmla="val 10800000"/><a:gd name="adj" fmla="*/ 1 2"/>)"
                                         R"(</a:avLst></a:prstTxWarp>)"));
  ASSERT_TRUE(warp);
  EXPECT_EQ(warp->preset, "textArchUp");
  // Just the plain "val" guide is kept. The second one, a computed formula under the same name,
  // neither adds an entry nor replaces the value.
  ASSERT_EQ(warp->adj.size(), 1u);
  EXPECT_EQ(warp->adj_value("adj"), 10800000);
  // Preset names are case-sensitive here, and a warp with an unknown or missing preset reads as
  // none.
  EXPECT_FALSE(story::text_warp(wml(R"(<a:prstTxWarp prst="textarchup"/>)")));
  EXPECT_FALSE(story::text_warp(wml(R"(<a:prstTxWarp/>)")));
}

// An outline's own dash (as LibreOffice writes it): dash and gap lengths
// in line widths; a named dash wins over it.
TEST(ReadShapeStyle, OwnDashes) {
  const auto look = [](std::string_view ln) { return shape_style::shape_look(wps(ln), {}); };
  // Lengths are in 100000ths of a line width, so 198020 becomes 1.9802 whatever w says. The zero
  // dash is raised to 0.01, and the gap of 2000000000, which would be 20000 widths, comes down to
  // 100.
  const auto own = look(R"(<a:ln w="36360"><a:custDash><a:ds d="198020" sp="99010"/><a:ds d="0" sp="2000000000"/>)"
                        R"(</a:custDash></a:ln>)");
  // Lengths are held to 0.01..100 line widths.
  EXPECT_EQ(own.custom_dash, (std::vector<float>{1.9802f, 0.9901f, 0.01f, 100}));
  EXPECT_EQ(own.dash_pattern(), own.custom_dash);
  const auto named = look(R"(<a:ln><a:prstDash val="sysDot"/><a:custDash><a:ds d="300000" sp="100000"/>)"
                          R"(</a:custDash></a:ln>)");
  // The pattern is sysDot's own, one on and one off; the custom dash beside it would have given 3
  // and 1.
  EXPECT_EQ(named.dash_pattern(), (std::vector<float>{1, 1}));
  EXPECT_TRUE(look(R"(<a:ln><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>)").dash_pattern().empty());
}

}  // namespace
}  // namespace brivel::docx::read
