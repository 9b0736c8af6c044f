// Diagram drawings as graphic items: which shapes are drawn, the fitting
// into the object, group transforms, fills, lines, pictures and the limits.

#include "docx/diagram/support.h"

#include <cmath>
#include <optional>

namespace brivel::docx::test {
namespace {

namespace dg = read::diagram;
using doc::GraphicItem;

const doc::item::Shape& shape_at(const std::vector<GraphicItem>& items, size_t i) {
  return std::get<doc::item::Shape>(items.at(i).value);
}

void expect_rect(const doc::ItemRect& r, std::array<float, 4> want) {
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(r[k], want[k], 1e-3) << "coordinate " << k;
}

TEST(DiagramItems, PartWithoutShapeTreeGivesNothing) {
  auto root = xml::parse("<dsp:drawing xmlns:dsp=\"" + std::string(uri::NS_DSP) + "\"/>");
  ASSERT_TRUE(root);
  EXPECT_TRUE(items(*root, 100, 100).empty());
}

TEST(DiagramItems, FittingOnlyShrinksAndNeverMoves) {
  struct Case {
    const char* name;
    std::string shapes;
    float w, h;
    std::array<float, 4> first;
  };
  const Case cases[] = {
      // 200 pt wide drawn at 100 pt: halved both ways although the height fits.
      {"shrunk", sp(100, 0, 100, 20), 100, 1000, {50, 0, 50, 10}},
      {"not enlarged", sp(10, 10, 20, 20), 1000, 1000, {10, 10, 20, 20}},
      {"no target size", sp(10, 10, 2000, 20), 0, 0, {10, 10, 2000, 20}},
      // Content above and left of the origin stays there; only the far edge counts.
      {"negative origin", sp(-50, -50, 250, 100), 100, 1000, {-25, -25, 125, 50}},
      // A shape without its a:ext takes no room: the other one fits as it is.
      {"unreadable box takes no room",
       sp(0, 0, 50, 50) + "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"99999999\" y=\"0\"/></a:xfrm></dsp:spPr></dsp:sp>", 100,
       100, {0, 0, 50, 50}},
  };
  for (const Case& c : cases) {
    const auto out = items(drawing(c.shapes), c.w, c.h);
    ASSERT_EQ(out.size(), 1u) << c.name;
    expect_rect(shape_at(out, 0).rect, c.first);
  }
}

TEST(DiagramItems, GroupsTransformTheirShapes) {
  const std::string child = sp(10, 10, 20, 20);
  const std::string grp_pr = "<dsp:grpSpPr><a:xfrm><a:off x=\"" + emu(100) + "\" y=\"" + emu(100) +
                             "\"/><a:ext cx=\"" + emu(200) + "\" cy=\"" + emu(200) + "\"/><a:chOff x=\"0\" y=\"0\"/>" +
                             "<a:chExt cx=\"" + emu(100) + "\" cy=\"" + emu(100) + "\"/></a:xfrm></dsp:grpSpPr>";
  // The group doubles sizes and positions and moves them by its offset.
  auto out = items(drawing("<dsp:grpSp>" + grp_pr + child + "</dsp:grpSp>"));
  ASSERT_EQ(out.size(), 1u);
  expect_rect(shape_at(out, 0).rect, {120, 120, 40, 40});

  // Without a transform of its own a group passes its parent's on.
  out = items(drawing("<dsp:grpSp>" + grp_pr + "<dsp:grpSp>" + child + "</dsp:grpSp></dsp:grpSp>"));
  ASSERT_EQ(out.size(), 1u);
  expect_rect(shape_at(out, 0).rect, {120, 120, 40, 40});

  // A child extent of zero scales by 1; the offsets still apply.
  const std::string flat = "<dsp:grpSpPr><a:xfrm><a:off x=\"" + emu(5) + "\" y=\"" + emu(7) + "\"/><a:ext cx=\"" +
                           emu(50) + "\" cy=\"" + emu(50) + "\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></dsp:grpSpPr>";
  out = items(drawing("<dsp:grpSp>" + flat + child + "</dsp:grpSp>"));
  ASSERT_EQ(out.size(), 1u);
  expect_rect(shape_at(out, 0).rect, {15, 17, 20, 20});

  // A group's shapes take its place in the drawing order.
  out = items(drawing(sp(1, 0, 1, 1) + "<dsp:grpSp>" + sp(2, 0, 1, 1) + "</dsp:grpSp>" + sp(3, 0, 1, 1)));
  ASSERT_EQ(out.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(shape_at(out, k).rect[0], static_cast<float>(k + 1));
}

TEST(DiagramItems, GroupsAreEnteredEightDeep) {
  auto nested = [](int levels, const std::string& inner) {
    std::string s = inner;
    for (int k = 0; k < levels; ++k) s = "<dsp:grpSp>" + s + "</dsp:grpSp>";
    return s;
  };
  EXPECT_EQ(items(drawing(nested(8, sp(0, 0, 10, 10)))).size(), 1u);
  EXPECT_EQ(items(drawing(nested(9, sp(0, 0, 10, 10)))).size(), 0u);
  // At the deepest level the shapes beside the group are still taken.
  EXPECT_EQ(items(drawing(nested(8, sp(0, 0, 10, 10) + "<dsp:grpSp>" + sp(0, 0, 5, 5) + "</dsp:grpSp>"))).size(), 1u);
}

TEST(DiagramItems, AtMostTenThousandShapes) {
  std::string shapes;
  for (int k = 0; k < 10'005; ++k) shapes += sp(k % 100, 0, 1, 1);
  const El root = drawing(shapes);
  std::vector<dg::Collected> collected;
  dg::collect(*root.find("dsp:spTree"), {}, 0, collected);
  EXPECT_EQ(collected.size(), dg::MAX_SHAPES);
  EXPECT_EQ(items(root).size(), dg::MAX_SHAPES);
}

TEST(DiagramItems, ShapeWithoutTransformDrawsNothingNotEvenItsText) {
  const std::string text = body({"hidden"});
  const auto out = items(drawing("<dsp:sp><dsp:spPr/>" + text + "</dsp:sp><dsp:sp>" + text + "</dsp:sp>" +
                                 "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"x\" cy=\"1\"/>"
                                 "</a:xfrm></dsp:spPr>" + text + "</dsp:sp>"));
  EXPECT_TRUE(out.empty());
}

TEST(DiagramItems, XfrmBoxReadsAndClamps) {
  auto box = [](std::string_view inner) {
    auto el = xml::parse("<a:xfrm xmlns:a=\"" + std::string(uri::NS_A) + "\">" + std::string(inner) + "</a:xfrm>");
    return dg::xfrm_box(*el);
  };
  EXPECT_EQ(box("<a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/>"), (dg::Box{1, 2, 3, 4}));
  EXPECT_EQ(box("<a:off x=\"-5e12\" y=\"2\"/><a:ext cx=\"-3\" cy=\"9e15\"/>"), (dg::Box{-1e9, 2, 0, 1e9}));
  EXPECT_EQ(box("<a:off x=\"1\" y=\"2\"/>"), std::nullopt);
  EXPECT_EQ(box("<a:off x=\"1\"/><a:ext cx=\"3\" cy=\"4\"/>"), std::nullopt);
  EXPECT_EQ(box("<a:off x=\"1\" y=\"z\"/><a:ext cx=\"3\" cy=\"4\"/>"), std::nullopt);
}

TEST(DiagramItems, PresetsRotationAndFlips) {
  const std::string round = "<a:prstGeom prst=\"roundRect\"/>";
  // Unturned: a shape item of its kind.
  auto out = items(drawing(sp(0, 0, 100, 50, round)));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(shape_at(out, 0).kind, doc::ShapeKind::RoundedRectangle);

  // Rotated: its outline, 28 points and a close.
  out = items(drawing(sp(0, 0, 100, 50, round, " rot=\"5400000\"")));
  ASSERT_EQ(out.size(), 1u);
  const auto& path = std::get<doc::item::Path>(out[0].value);
  EXPECT_EQ(path.segs.size(), 29u);
  EXPECT_EQ(path.segs.back(), doc::PathSeg::close());
  // Turned a quarter, the 100 × 50 box stands 50 wide around the same centre.
  for (const auto& s : path.segs)
    if (const auto* l = std::get_if<doc::seg::Line>(&s.value)) {
      EXPECT_GE(l->x, 25 - 1e-3);
      EXPECT_LE(l->x, 75 + 1e-3);
      EXPECT_GE(l->y, -25 - 1e-3);
      EXPECT_LE(l->y, 75 + 1e-3);
    }

  // A negative rotation is reduced into one turn.
  EXPECT_EQ(items(drawing(sp(0, 0, 100, 50, round, " rot=\"-5400000\""))),
            items(drawing(sp(0, 0, 100, 50, round, " rot=\"16200000\""))));
  EXPECT_EQ(items(drawing(sp(0, 0, 100, 50, round, " rot=\"21600000\""))), items(drawing(sp(0, 0, 100, 50, round))));

  // Flipped: also an outline. "flipH" takes "true" and "1" only.
  EXPECT_TRUE(std::holds_alternative<doc::item::Path>(items(drawing(sp(0, 0, 10, 10, "", " flipV=\"1\"")))[0].value));
  EXPECT_TRUE(std::holds_alternative<doc::item::Shape>(items(drawing(sp(0, 0, 10, 10, "", " flipH=\"on\"")))[0].value));

  // Ellipse, heart and stars have no outline: turned, they stay upright shapes.
  for (const char* p : {"ellipse", "heart", "star4", "star5", "star6"}) {
    out = items(drawing(sp(10, 20, 100, 50, std::string("<a:prstGeom prst=\"") + p + "\"/>", " rot=\"5400000\" flipH=\"1\"")));
    ASSERT_EQ(out.size(), 1u) << p;
    expect_rect(shape_at(out, 0).rect, {10, 20, 100, 50});
  }

  // Presets without a kind are always outlined; unknown names are rectangles.
  EXPECT_TRUE(std::holds_alternative<doc::item::Path>(items(drawing(sp(0, 0, 10, 10, "<a:prstGeom prst=\"chevron\"/>")))[0].value));
  EXPECT_EQ(shape_at(items(drawing(sp(0, 0, 10, 10, "<a:prstGeom prst=\"cloud\"/>"))), 0).kind, doc::ShapeKind::Rectangle);
}

TEST(DiagramItems, LineIsOpenAndNeverFilled) {
  const auto out = items(drawing(sp(0, 0, 100, 50,
                                    "<a:prstGeom prst=\"line\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>",
                                    "", body({"x"}))));
  ASSERT_EQ(out.size(), 2u);
  const auto& path = std::get<doc::item::Path>(out[0].value);
  ASSERT_EQ(path.segs.size(), 2u);
  EXPECT_EQ(path.segs[0], doc::PathSeg::move(0, 0));
  EXPECT_EQ(path.segs[1], doc::PathSeg::line(100, 50));
  EXPECT_EQ(path.fill, std::nullopt);
  // Its text is coloured as on a filled shape.
  EXPECT_EQ(std::get<doc::item::Text>(out[1].value).color, (doc::Rgb{255, 255, 255}));
}

TEST(DiagramItems, FillsAndLines) {
  const std::string style =
      "<dsp:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent2\"/></a:lnRef>"
      "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef></dsp:style>";
  const std::string no_fill_style =
      "<dsp:style><a:lnRef idx=\"0\"><a:schemeClr val=\"accent2\"/></a:lnRef>"
      "<a:fillRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:fillRef></dsp:style>";
  const doc::Rgb accent1{21, 96, 130}, accent2{0xE9, 0x71, 0x32}, red{255, 0, 0}, blue{0, 0, 255};
  struct Case {
    const char* name;
    std::string pr, rest;
    std::optional<doc::Rgb> fill, stroke;
    float width;
  };
  const Case cases[] = {
      {"style colours", "", style, accent1, accent2, 0.75f},
      {"index 0 references", "", no_fill_style, std::nullopt, std::nullopt, 0.75f},
      {"no style", "", "", std::nullopt, std::nullopt, 0.75f},
      {"own fill wins", "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>", style, red, accent2, 0.75f},
      {"no fill wins", "<a:noFill/>", style, std::nullopt, accent2, 0.75f},
      {"gradient's first stop",
       "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"0000FF\"/></a:gs><a:gs pos=\"1\"><a:srgbClr "
       "val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>",
       "", blue, std::nullopt, 0.75f},
      {"line without fill despite lnRef", "<a:ln w=\"25400\"><a:noFill/></a:ln>", style, accent1, std::nullopt, 0},
      {"line colour and width", "<a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>", style,
       accent1, blue, 2},
      {"pattern line falls back", "<a:ln w=\"12700\"><a:pattFill><a:fgClr><a:srgbClr val=\"0000FF\"/></a:fgClr></a:pattFill></a:ln>",
       style, accent1, accent2, 1},
      {"width clamped", "<a:ln w=\"99999999\"/>", "", std::nullopt, std::nullopt, 100},
      {"unreadable width", "<a:ln w=\"thick\"/>", "", std::nullopt, std::nullopt, 0.75f},
  };
  for (const Case& c : cases) {
    // Drawn at half size: the line width is not scaled.
    const auto out = items(drawing(sp(0, 0, 200, 20, c.pr, "", c.rest)), 100, 100);
    ASSERT_EQ(out.size(), 1u) << c.name;
    const auto& s = shape_at(out, 0);
    EXPECT_EQ(s.fill, c.fill) << c.name;
    EXPECT_EQ(s.stroke, c.stroke) << c.name;
    EXPECT_FLOAT_EQ(s.stroke_width, c.width) << c.name;
  }
}

TEST(DiagramItems, PictureShapes) {
  const std::string pic = "<a:blipFill><a:blip r:embed=\"rId7\"/><a:stretch/></a:blipFill>"
                          "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
  const El root = drawing(sp(10, 10, 50, 40, pic, "", body({"caption"})));
  int calls = 0;
  std::string asked;
  auto resolver = [&](std::optional<std::string> answer) {
    return dg::ImageResolver([&, answer](std::string_view id) {
      ++calls;
      asked = id;
      return answer;
    });
  };
  // Resolved: the picture, then the text as on an unfilled shape.
  auto out = items(root, 0, 0, resolver("image1.png"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(asked, "rId7");
  ASSERT_EQ(out.size(), 2u);
  const auto& image = std::get<doc::item::Image>(out[0].value);
  EXPECT_EQ(image.media, "image1.png");
  expect_rect(image.rect, {10, 10, 50, 40});
  EXPECT_EQ(std::get<doc::item::Text>(out[1].value).color, (doc::Rgb{0, 0, 0}));

  // Unresolved: only the text.
  calls = 0;
  out = items(root, 0, 0, resolver(std::nullopt));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::item::Text>(out[0].value));

  // A picture fill without a picture is passed over: the solid fill draws.
  out = items(drawing(sp(0, 0, 5, 5, "<a:blipFill/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>")));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(shape_at(out, 0).fill, (doc::Rgb{255, 0, 0}));
}

TEST(DiagramItems, CoordinatesAreClamped) {
  // Far beyond the page both ways, in a group that blows it up further.
  const std::string grp = "<dsp:grpSp><dsp:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000000\" "
                          "cy=\"1000000000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1\" cy=\"1\"/></a:xfrm>"
                          "</dsp:grpSpPr>" + sp(-1, 0, 2, 1, "", " rot=\"60000\"") + "</dsp:grpSp>";
  const auto out = items(drawing(grp));
  ASSERT_EQ(out.size(), 1u);
  for (const auto& s : std::get<doc::item::Path>(out[0].value).segs)
    if (const auto* l = std::get_if<doc::seg::Line>(&s.value)) {
      EXPECT_LE(std::abs(l->x), 14'400.0f);
      EXPECT_LE(std::abs(l->y), 14'400.0f);
    }
}

TEST(DiagramItems, OutputStopsAtFiftyThousandItems) {
  // 5,000 shapes of 10 one-word lines each: 55,000 items unbounded.
  std::string words;
  for (int k = 0; k < 10; ++k) words += "wwwwwwwwww ";
  std::string shapes;
  for (int k = 0; k < 5'000; ++k)
    shapes += sp(0, 0, 100, 10, "", "",
                 "<dsp:txBody><a:bodyPr lIns=\"0\" rIns=\"0\"/><a:p><a:r><a:t>" + words + "</a:t></a:r></a:p></dsp:txBody>");
  const auto out = items(drawing(shapes));
  ASSERT_EQ(out.size(), dg::MAX_ITEMS);
  // 4,545 whole shapes (11 items each), then the shape and 4 of the lines of the next.
  EXPECT_TRUE(std::holds_alternative<doc::item::Shape>(out[4'545 * 11].value));
  for (size_t k = 4'545 * 11 + 1; k < out.size(); ++k) EXPECT_TRUE(std::holds_alternative<doc::item::Text>(out[k].value));
}

}  // namespace
}  // namespace brivel::docx::test
