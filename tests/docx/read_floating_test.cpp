// The placement of floating drawings: DrawingML anchors (wrapping,
// positions, distances, wrap outlines), VML styles, `a:xfrm` rotations and
// group transforms, alternative text and the on/off rule of drawing
// attributes.

#include "docx/read/floating.h"
#include "docx/read/story.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::docx::read::story {
namespace {

using doc::Anchor;
using doc::FloatAlign;
using doc::Wrap;
using doc::WrapText;

// The first element of a drawing snippet, with its namespaces declared
// under prefixes other than the canonical ones.
El drawing(std::string_view snippet) {
  // The odd prefixes make the tests depend on namespace URIs: a reader that compared the literal
  // prefix `wp:` or `a:` would find nothing here.
  const std::string decls = " xmlns:xwp=\"" + std::string(uri::NS_WP) + "\" xmlns:xa=\"" + std::string(uri::NS_A) +
                            "\" xmlns:xw10=\"" + std::string(uri::NS_W10) + "\" xmlns:xv=\"" +
                            std::string(uri::NS_V) + "\" xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\"";
  // The wrapping root carries the declarations, so snippets can be bare fragments.
  auto root = xml::parse("<root" + decls + ">" + std::string(snippet) + "</root>");
  EXPECT_TRUE(root) << snippet;
  // The failed expectation above does not leave the function, and a fatal assertion cannot be used
  // in one that returns a value. The empty element keeps the test running without reading a
  // missing root.
  if (!root) return El{};
  const El* first = root->els().first();
  // Returned by value, since `root` ends with this function. A snippet with no element yields an
  // empty one.
  return first ? *first : El{};
}

// `attrs` and `inner` are pasted in as raw XML, so rows must bring their own quoting and use the
// `xwp` prefix.
doc::Float anchor(std::string_view attrs, std::string_view inner) {
  return anchor_float(drawing("<xwp:anchor " + std::string(attrs) + ">" + std::string(inner) + "</xwp:anchor>"));
}

// ---------------------------------------------------------------- anchors

TEST(AnchorFloat, Wrapping) {
  struct Case {
    std::string attrs, inner;
    Wrap wrap;
    WrapText text;
  };
  // Square on both sides is the default without a wrap element. `behindDoc` matters for
  // `wrapNone`, where it picks behind or in front; with no wrap element it leaves Square in place.
  // An unknown `wrapText` falls back to both sides. When `wrapNone` follows `wrapSquare`, the wrap
  // changes but the side already read stays.
  const Case cases[] = {
      {"", "", Wrap::Square, WrapText::BothSides},
      {R"(behindDoc="1")", "<xwp:wrapNone/>", Wrap::BehindText, WrapText::BothSides},
      {R"(behindDoc="false")", "<xwp:wrapNone/>", Wrap::InFrontOfText, WrapText::BothSides},
      {"", "<xwp:wrapNone/>", Wrap::InFrontOfText, WrapText::BothSides},
      {R"(behindDoc="1")", "", Wrap::Square, WrapText::BothSides},
      {"", R"(<xwp:wrapSquare wrapText="left"/>)", Wrap::Square, WrapText::Left},
      {"", R"(<xwp:wrapSquare wrapText="largest"/>)", Wrap::Square, WrapText::Largest},
      {"", R"(<xwp:wrapTight wrapText="right"/>)", Wrap::Tight, WrapText::Right},
      {"", R"(<xwp:wrapThrough wrapText="odd"/>)", Wrap::Through, WrapText::BothSides},
      {"", R"(<xwp:wrapTopAndBottom/>)", Wrap::TopAndBottom, WrapText::BothSides},
      // A later wrap element overrides an earlier one.
      {"", R"(<xwp:wrapSquare wrapText="left"/><xwp:wrapNone/>)", Wrap::InFrontOfText, WrapText::Left},
      {"", R"(<xwp:wrapNone/><xwp:wrapSquare/>)", Wrap::Square, WrapText::BothSides},
  };
  for (const Case& c : cases) {
    const doc::Float f = anchor(c.attrs, c.inner);
    EXPECT_EQ(f.wrap, c.wrap) << c.attrs << c.inner;
    EXPECT_EQ(f.wrap_text, c.text) << c.attrs << c.inner;
  }
}

TEST(AnchorFloat, PositionsByRelativeFrom) {
  struct Case {
    std::string from;
    Anchor h, v;
  };
  // One word is tried on both axes. A word that makes sense on one axis falls back on the other:
  // to the column horizontally, to the paragraph vertically. So `topMargin` gives Column and
  // TopMargin. Unknown words, wrong case and an empty value take both fallbacks.
  const Case cases[] = {
      {"margin", Anchor::Margin, Anchor::Margin},
      {"page", Anchor::Page, Anchor::Page},
      {"column", Anchor::Column, Anchor::Paragraph},
      {"character", Anchor::Character, Anchor::Paragraph},
      {"leftMargin", Anchor::LeftMargin, Anchor::Paragraph},
      {"rightMargin", Anchor::RightMargin, Anchor::Paragraph},
      {"insideMargin", Anchor::InsideMargin, Anchor::InsideMargin},
      {"outsideMargin", Anchor::OutsideMargin, Anchor::OutsideMargin},
      {"paragraph", Anchor::Column, Anchor::Paragraph},
      {"line", Anchor::Column, Anchor::Line},
      {"topMargin", Anchor::Column, Anchor::TopMargin},
      {"bottomMargin", Anchor::Column, Anchor::BottomMargin},
      {"Page", Anchor::Column, Anchor::Paragraph},
      {"", Anchor::Column, Anchor::Paragraph},
  };
  for (const Case& c : cases) {
    const doc::Float f = anchor("", "<xwp:positionH relativeFrom=\"" + c.from + "\"/><xwp:positionV relativeFrom=\"" +
                                        c.from + "\"/>");
    EXPECT_EQ(f.h_rel, c.h) << c.from;
    EXPECT_EQ(f.v_rel, c.v) << c.from;
  }
  // No position elements: column both ways.
  EXPECT_EQ(anchor("", "").v_rel, Anchor::Column);
  // The paragraph fallback comes from reading the element, so an empty `positionV` differs from a
  // missing one.
  EXPECT_EQ(anchor("", "<xwp:positionV/>").v_rel, Anchor::Paragraph);
}

TEST(AnchorFloat, OffsetsAndAlignments) {
  // Offsets are in EMU, 12,700 to the point: 914400 / 12700 = 72 and -127000 / 12700 = -10. The
  // spaces around "center" check that the alignment text is trimmed.
  doc::Float f = anchor("", R"(<xwp:positionH relativeFrom="page"><xwp:posOffset>914400</xwp:posOffset></xwp:positionH>
      <xwp:positionV relativeFrom="paragraph"><xwp:align> center </xwp:align><xwp:posOffset>-127000</xwp:posOffset>
      </xwp:positionV>)");
  EXPECT_EQ(f.x, 72.0f);
  EXPECT_EQ(f.h_align, std::nullopt);
  // Both the alignment and the offset are kept.
  EXPECT_EQ(f.v_align, FloatAlign::Center);
  EXPECT_EQ(f.y, -10.0f);

  struct Case {
    std::string inner;
    std::optional<FloatAlign> align;
    float x;
  };
  // Left and right map to Start and End in exact case, and the first of two `align` elements
  // counts. An offset may carry a unit, so "2in" is 2 * 72 = 144 points. Text that is no number
  // gives 0, and a huge number stops at 14,400 points.
  const Case cases[] = {
      {"<xwp:align>left</xwp:align>", FloatAlign::Start, 0},
      {"<xwp:align>right</xwp:align>", FloatAlign::End, 0},
      {"<xwp:align>inside</xwp:align>", FloatAlign::Inside, 0},
      {"<xwp:align>outside</xwp:align>", FloatAlign::Outside, 0},
      {"<xwp:align>Left</xwp:align>", std::nullopt, 0},
      {"<xwp:align>left</xwp:align><xwp:align>right</xwp:align>", FloatAlign::Start, 0},
      {"<xwp:posOffset>lots</xwp:posOffset>", std::nullopt, 0},
      {"<xwp:posOffset>2in</xwp:posOffset>", std::nullopt, 144},
      {"<xwp:posOffset>99999999999999</xwp:posOffset>", std::nullopt, 14400},
  };
  for (const Case& c : cases) {
    f = anchor("", "<xwp:positionH relativeFrom=\"column\">" + c.inner + "</xwp:positionH>");
    EXPECT_EQ(f.h_align, c.align) << c.inner;
    EXPECT_EQ(f.x, c.x) << c.inner;
  }
}

TEST(AnchorFloat, Distances) {
  struct Case {
    std::string attrs;
    float dist, top, bottom;
  };
  // Left and right share one field, which takes the larger: 12700 and 38100 EMU are 1 and 3
  // points, so 3 in either order. Top and bottom stay apart. Negative distances become 0, and
  // 25400000 EMU, or 2,000 points, is cut to 1,584. An unreadable side counts as 0.
  const Case cases[] = {
      {R"(distL="12700" distR="38100")", 3, 0, 0},
      {R"(distL="38100" distR="12700")", 3, 0, 0},
      {R"(distT="-12700" distB="25400000")", 0, 0, 1584},
      {R"(distL="x" distR="2pt" distT="1pt" distB="0")", 2, 1, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const doc::Float f = anchor(c.attrs, "");
    EXPECT_EQ(f.dist, c.dist) << c.attrs;
    EXPECT_EQ(f.dist_top, c.top) << c.attrs;
    EXPECT_EQ(f.dist_bottom, c.bottom) << c.attrs;
  }
  // What the anchor does not own stays zero.
  const doc::Float f = anchor(R"(simplePos="1" relativeHeight="5" locked="1" layoutInCell="1" allowOverlap="1")",
                              R"(<xwp:simplePos x="100" y="100"/><xwp:extent cx="914400" cy="914400"/>
                                 <xwp:effectExtent l="12700" t="12700" r="12700" b="12700"/>
                                 <xwp:docPr id="1" name="Picture 1" descr="d"/>)");
  // The anchor sets `simplePos="1"`, yet the point in the `simplePos` element is not taken as the
  // position.
  EXPECT_EQ(f.x, 0.0f);
  // The effect margins and the name and description sit inside the same anchor, but `anchor_float`
  // leaves both fields at their defaults. `nv_alt`, tested below, reads the text.
  EXPECT_EQ(f.effect, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(f.alt.is_empty());
}

// Builds a tight wrap with one outline: the first point becomes `start`, the others `lineTo`. An
// empty list gives an outline without vertices.
std::string polygon(std::string_view attrs, const std::vector<std::pair<int, int>>& pts) {
  std::string xml = "<xwp:wrapTight><xwp:wrapPolygon " + std::string(attrs) + ">";
  for (size_t i = 0; i < pts.size(); ++i)
    xml += std::string(i == 0 ? "<xwp:start" : "<xwp:lineTo") + " x=\"" + std::to_string(pts[i].first) + "\" y=\"" +
           std::to_string(pts[i].second) + "\"/>";
  return xml + "</xwp:wrapPolygon></xwp:wrapTight>";
}

TEST(AnchorFloat, WrapPolygons) {
  using Pts = std::vector<std::pair<int, int>>;
  // Five points: the four corners and the first one again to close the ring. The cases below use
  // it with and without that last point.
  const Pts square = {{0, 0}, {0, 21600}, {21600, 21600}, {21600, 0}, {0, 0}};
  // The full square as written for a float without an outline is none;
  // marked edited it stays, without the closing point.
  EXPECT_FALSE(anchor("", polygon(R"(edited="0")", square)).wrap_polygon);
  EXPECT_FALSE(anchor("", polygon("", Pts(square.begin(), square.end() - 1))).wrap_polygon);
  doc::Float f = anchor("", polygon(R"(edited="1")", square));
  ASSERT_TRUE(f.wrap_polygon);
  EXPECT_TRUE((*f.wrap_polygon)->edited);
  // Five points were written; the closing one repeats (0, 0) and goes.
  EXPECT_EQ((*f.wrap_polygon)->points.size(), 4u);
  EXPECT_EQ(f.wrap, Wrap::Tight);

  // A closing point repeating the first is dropped; others are kept.
  f = anchor("", polygon("", {{0, 0}, {100, 0}, {100, 100}, {0, 0}}));
  ASSERT_TRUE(f.wrap_polygon);
  EXPECT_EQ((*f.wrap_polygon)->points.size(), 3u);
  EXPECT_FALSE((*f.wrap_polygon)->edited);
  // With fewer than 4 points the repeat stays; fewer than 3 give none.
  f = anchor("", polygon("", {{0, 0}, {100, 0}, {0, 0}}));
  ASSERT_TRUE(f.wrap_polygon);
  EXPECT_EQ((*f.wrap_polygon)->points.size(), 3u);
  // Two points enclose no area, so there is no outline at all, not an empty one.
  EXPECT_FALSE(anchor("", polygon("", {{0, 0}, {100, 0}})).wrap_polygon);

  // 1,500 points keep the first 1,024; coordinates stop at ±86,400.
  Pts many;
  // Even points have y = -200000, beyond the limit, and odd ones have 7, within it. The x value
  // passes 86,400 after point 864, so point 1023, written as 102300, must come back as 86400.
  for (int i = 0; i < 1500; ++i) many.emplace_back(i * 100, i % 2 == 0 ? -200000 : 7);
  f = anchor("", polygon("", many));
  ASSERT_TRUE(f.wrap_polygon);
  // Fatal on purpose: the lines below index points 0 and 1023 and would read out of bounds in a
  // shorter list.
  ASSERT_EQ((*f.wrap_polygon)->points.size(), 1024u);
  EXPECT_EQ((*f.wrap_polygon)->points[0].y, -86400);
  EXPECT_EQ((*f.wrap_polygon)->points[1023].x, 86400);

  // Vertices without two integers are skipped; they still count towards
  // the 1,025 looked at.
  std::string bad = "<xwp:wrapThrough><xwp:wrapPolygon><xwp:start x=\"a\" y=\"0\"/><xwp:lineTo x=\"0\"/>"
                    "<xwp:lineTo x=\"0\" y=\"0\"/><xwp:lineTo x=\"10\" y=\"0\"/><xwp:lineTo x=\"10\" y=\"10\"/>"
                    "</xwp:wrapPolygon></xwp:wrapThrough>";
  // Five vertices, of which the first has a non-numeric x and the second no y. The three left just
  // reach the minimum.
  f = anchor("", bad);
  ASSERT_TRUE(f.wrap_polygon);
  EXPECT_EQ((*f.wrap_polygon)->points.size(), 3u);
  std::string late = "<xwp:wrapThrough><xwp:wrapPolygon>";
  // 1,023 unreadable vertices plus the first two good ones use up the 1,025 that are looked at.
  // The third good one is number 1,026 and is not reached, so two points remain and the outline is
  // dropped.
  for (int i = 0; i < 1023; ++i) late += "<xwp:lineTo x=\"z\" y=\"z\"/>";
  late += "<xwp:lineTo x=\"0\" y=\"0\"/><xwp:lineTo x=\"5\" y=\"0\"/><xwp:lineTo x=\"5\" y=\"5\"/>"
          "</xwp:wrapPolygon></xwp:wrapThrough>";
  EXPECT_FALSE(anchor("", late).wrap_polygon);

  // A later polygon replaces an earlier one; square wrapping has none.
  f = anchor("", polygon("", {{0, 0}, {1, 0}, {1, 1}}) + polygon("", {{0, 0}, {1, 0}}));
  // The second outline has two points and so amounts to none. It still clears the valid first one:
  // the last outline decides, even when it yields nothing.
  EXPECT_FALSE(f.wrap_polygon);
  // The three points would make a valid outline under tight or through wrapping; the square wrap
  // element is what rules them out.
  EXPECT_FALSE(anchor("", "<xwp:wrapSquare><xwp:wrapPolygon><xwp:start x=\"0\" y=\"0\"/><xwp:lineTo x=\"1\" y=\"0\"/>"
                          "<xwp:lineTo x=\"1\" y=\"1\"/></xwp:wrapPolygon></xwp:wrapSquare>")
                   .wrap_polygon);
}

// ---------------------------------------------------------------- VML

TEST(VmlStyle, LastDeclarationOfANameWins) {
  struct Case {
    std::string style, name;
    std::optional<std::string_view> value;
  };
  // Names ignore case and the spaces around them, and must match whole, so `margin-left` is not
  // `left`. A part without a colon is no declaration and does not hide the earlier value. An empty
  // value is returned as an empty string, distinct from a name that is not there. The split is at
  // the first colon, so `a:b:c` gives "b:c".
  const Case cases[] = {
      {"position:absolute;left:10pt", "left", "10pt"},
      {"LEFT : 10pt ; left: 20pt ;", "Left", "20pt"},
      {"left:10pt;left", "left", "10pt"},
      {"margin-left:5pt", "left", std::nullopt},
      {"left:;top:3", "left", ""},
      {"a:b:c", "a", "b:c"},
      {"", "left", std::nullopt},
      {";;;", "left", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vml_style(c.style, c.name), c.value) << c.style;
}

TEST(VmlSpin, RotationAndFlips) {
  struct Case {
    std::string style;
    float deg;
    bool fh, fv;
  };
  // A plain number is in degrees; with `fd` it is in 65,536ths of a degree, so 5898240 / 65536 =
  // 90. Angles are brought into 0 up to 360: -90 becomes 270, 450.5 becomes 90.5 and 720 becomes
  // 0. Text and numbers too large to represent give 0. `flip` may name one axis or both.
  const Case cases[] = {
      {"rotation:5898240fd", 90, false, false},
      {"rotation: 5898240 fd", 90, false, false},
      {"rotation:-90", 270, false, false},
      {"rotation:450.5", 90.5f, false, false},
      {"rotation:+30", 30, false, false},
      {"rotation:720", 0, false, false},
      {"rotation:lots", 0, false, false},
      {"rotation:1e400", 0, false, false},
      {"flip:x y", 0, true, true},
      {"flip:y", 0, false, true},
      {"flip:x;rotation:45", 45, true, false},
      {"", 0, false, false},
  };
  for (const Case& c : cases) {
    const geom::Spin s = vml_spin(c.style);
    // Compared with a few units of rounding allowed, since the angle has been through division and
    // wrapping.
    EXPECT_FLOAT_EQ(s.degrees, c.deg) << c.style;
    EXPECT_EQ(s.flip_h, c.fh) << c.style;
    EXPECT_EQ(s.flip_v, c.fv) << c.style;
  }
}

TEST(VmlFloat, InlineAndFloatingShapes) {
  const El plain = drawing("<xv:shape/>");
  // Not absolute: inline, with its spin.
  doc::Float f = vml_float(plain, "width:10pt;rotation:90;flip:x;left:30pt;mso-wrap-distance-left:9pt");
  // Rotation and flip apply to inline shapes too, so they are read before the position matters.
  // The left offset and wrap distance in the same style are ignored: both fields stay 0.
  EXPECT_EQ(f.wrap, Wrap::Inline);
  EXPECT_EQ(f.rot, 90.0f);
  EXPECT_TRUE(f.flip_h);
  EXPECT_EQ(f.x, 0.0f);
  EXPECT_EQ(f.dist, 0.0f);
  EXPECT_EQ(vml_float(plain, "position:relative").wrap, Wrap::Inline);

  struct WrapCase {
    std::string shape, style;
    Wrap wrap;
  };
  // The sign of `z-index` chooses between behind and in front where no wrap type applies. A named
  // type such as square wins even at -5. An unreadable `z-index` counts as not negative. The
  // position word matches in any case, but the wrap type does not: "Square" is unknown and leaves
  // the shape in front.
  const WrapCase wraps[] = {
      {"<xv:shape/>", "position:ABSOLUTE", Wrap::InFrontOfText},
      {"<xv:shape/>", "position:absolute;z-index:-5", Wrap::BehindText},
      {"<xv:shape/>", "position:absolute;z-index:3", Wrap::InFrontOfText},
      {"<xv:shape/>", "position:absolute;z-index:deep", Wrap::InFrontOfText},
      {R"(<xv:shape><xw10:wrap type="square"/></xv:shape>)", "position:absolute;z-index:-5", Wrap::Square},
      {R"(<xv:shape><xw10:wrap type="tight"/></xv:shape>)", "position:absolute", Wrap::Tight},
      {R"(<xv:shape><xw10:wrap type="through"/></xv:shape>)", "position:absolute", Wrap::Through},
      {R"(<xv:shape><xw10:wrap type="topAndBottom"/></xv:shape>)", "position:absolute", Wrap::TopAndBottom},
      {R"(<xv:shape><xw10:wrap type="none"/></xv:shape>)", "position:absolute;z-index:-1", Wrap::BehindText},
      {R"(<xv:shape><xw10:wrap type="Square"/></xv:shape>)", "position:absolute", Wrap::InFrontOfText},
  };
  for (const WrapCase& c : wraps) EXPECT_EQ(vml_float(drawing(c.shape), c.style).wrap, c.wrap) << c.shape << c.style;
}

TEST(VmlFloat, ReferenceAreasPositionsAndDistances) {
  struct RelCase {
    std::string value;
    Anchor h, v;
  };
  // The same areas and fallbacks as for anchors, under the words VML uses. `text` means the column
  // horizontally and the paragraph vertically; a word that fits one axis takes the fallback on the
  // other.
  const RelCase rels[] = {
      {"margin", Anchor::Margin, Anchor::Margin},
      {"page", Anchor::Page, Anchor::Page},
      {"text", Anchor::Column, Anchor::Paragraph},
      {"char", Anchor::Character, Anchor::Paragraph},
      {"line", Anchor::Column, Anchor::Line},
      {"left-margin-area", Anchor::LeftMargin, Anchor::Paragraph},
      {"right-margin-area", Anchor::RightMargin, Anchor::Paragraph},
      {"top-margin-area", Anchor::Column, Anchor::TopMargin},
      {"bottom-margin-area", Anchor::Column, Anchor::BottomMargin},
      {"inner-margin-area", Anchor::InsideMargin, Anchor::InsideMargin},
      {"outer-margin-area", Anchor::OutsideMargin, Anchor::OutsideMargin},
      {"Page", Anchor::Column, Anchor::Paragraph},
  };
  const El shape = drawing("<xv:shape/>");
  for (const RelCase& c : rels) {
    const doc::Float f = vml_float(shape, "position:absolute;mso-position-horizontal-relative:" + c.value +
                                              ";mso-position-vertical-relative:" + c.value);
    EXPECT_EQ(f.h_rel, c.h) << c.value;
    EXPECT_EQ(f.v_rel, c.v) << c.value;
  }
  // Without reference words the vertical area is the paragraph, unlike an anchor without
  // `positionV`, which gives the column.
  doc::Float f = vml_float(shape, "position:absolute");
  EXPECT_EQ(f.h_rel, Anchor::Column);
  EXPECT_EQ(f.v_rel, Anchor::Paragraph);

  f = vml_float(shape,
                "position:absolute;left:10;margin-left:1in;top:2cm;margin-top:bad;mso-position-horizontal:center;"
                "mso-position-vertical:bottom;mso-wrap-distance-left:9pt;mso-wrap-distance-right:4.5pt;"
                "mso-wrap-distance-top:-3pt;mso-wrap-distance-bottom:3000pt;rotation:-45;flip:y");
  // `left` and `margin-left` add up: 10 without a unit is in points and 1in is 72, so 82.
  EXPECT_EQ(f.x, 82.0f);
  // The unreadable `margin-top` adds 0 and does not spoil `top`: 2 cm is 2 / 2.54 * 72, about 56.7
  // points.
  EXPECT_NEAR(f.y, 2 / 2.54f * 72, 0.001);
  EXPECT_EQ(f.h_align, FloatAlign::Center);
  EXPECT_EQ(f.v_align, FloatAlign::End);
  // As for anchors, the larger of left (9) and right (4.5) is kept, a negative distance becomes 0
  // and 3,000 points are cut to 1,584.
  EXPECT_EQ(f.dist, 9.0f);
  EXPECT_EQ(f.dist_top, 0.0f);
  EXPECT_EQ(f.dist_bottom, 1584.0f);
  EXPECT_EQ(f.rot, 315.0f);
  EXPECT_TRUE(f.flip_v);
  EXPECT_EQ(f.wrap_text, WrapText::BothSides);
  EXPECT_FALSE(f.wrap_polygon);

  // The sums stop at ±14,400 points; unknown alignments are none.
  f = vml_float(shape, "position:absolute;left:14000pt;margin-left:14000pt;top:-14000pt;margin-top:-1000pt;"
                       "mso-position-horizontal:absolute");
  // Both parts are within the limit by themselves, but their sum of 28,000 is not, so the limit
  // has to come after the addition. The vertical sum of -15,000 is cut in the same way.
  EXPECT_EQ(f.x, 14400.0f);
  EXPECT_EQ(f.y, -14400.0f);
  EXPECT_EQ(f.h_align, std::nullopt);
}

// ---------------------------------------------------------------- transforms

TEST(XfrmSpin, RotationsAndFlips) {
  struct Case {
    std::string xfrm;
    float deg;
    bool fh, fv;
  };
  // `rot` is in 60,000ths of a degree: 5400000 / 60000 = 90, and 27000000 is 450, which wraps to
  // 90. The 23-digit value stops at the largest signed 64-bit integer; that modulo 21,600,000
  // leaves 4,375,807, which is 72.930117 degrees. Unreadable text gives 0.
  const Case cases[] = {
      {R"(<xa:xfrm rot="5400000"/>)", 90, false, false},
      {R"(<xa:xfrm rot="-5400000"/>)", 270, false, false},
      {R"(<xa:xfrm rot="21600000"/>)", 0, false, false},
      {R"(<xa:xfrm rot="27000000"/>)", 90, false, false},
      {R"(<xa:xfrm rot="30"/>)", 0.0005f, false, false},
      {R"(<xa:xfrm rot="nine"/>)", 0, false, false},
      {R"(<xa:xfrm rot="99999999999999999999999"/>)", 72.930117f, false, false},
      {R"(<xa:xfrm flipH="1" flipV="0"/>)", 0, true, false},
      {R"(<xa:xfrm flipH="off" flipV="true"/>)", 0, false, true},
      {R"(<xa:other rot="5400000"/>)", 0, false, false},
  };
  for (const Case& c : cases) {
    // A second `a:xfrm`, turned by 1 degree and flipped, follows the one under test. Reading the
    // wrong one, or merging the two, would show up in the results.
    const El sp_pr = drawing("<xa:spPr>" + c.xfrm + "<xa:xfrm rot=\"60000\" flipH=\"1\"/></xa:spPr>");
    const geom::Spin s = xfrm_spin(&sp_pr);
    if (c.xfrm.starts_with("<xa:other")) {
      // The first `a:xfrm` is the one read.
      EXPECT_EQ(s.degrees, 1.0f);
      EXPECT_TRUE(s.flip_h);
      // The row's own numbers do not apply here: `xa:other` is skipped, so the values come from
      // the second transform.
      continue;
    }
    // The tolerance must stay below 0.0005, or the row with `rot="30"` would also pass for an
    // angle of 0.
    EXPECT_NEAR(s.degrees, c.deg, 1e-4) << c.xfrm;
    EXPECT_EQ(s.flip_h, c.fh) << c.xfrm;
    EXPECT_EQ(s.flip_v, c.fv) << c.xfrm;
  }
  // A null pointer and properties without a transform both mean no rotation and no flip, so
  // callers need not check first.
  EXPECT_EQ(xfrm_spin(nullptr), geom::Spin{});
  const El bare = drawing("<xa:spPr/>");
  EXPECT_EQ(xfrm_spin(&bare), geom::Spin{});
}

TEST(GroupXfrm, OffsetsExtentsAndChildSpace) {
  // One bad value does not affect its neighbours. The offset is 1 and -2 points; the negative
  // height becomes 0, since an extent has no sign. The oversized child offset stops at 14,400
  // points, and the unreadable child width is 0 beside a height of 254000 / 12700 = 20.
  const El g = drawing(R"(<xa:grpSpPr><xa:xfrm><xa:off x="12700" y="-25400"/><xa:ext cx="914400" cy="-5"/>
      <xa:chOff x="0" y="99999999999999"/><xa:chExt cx="bad" cy="254000"/></xa:xfrm></xa:grpSpPr>)");
  const GroupXfrm x = group_xfrm(&g);
  EXPECT_EQ(x.x, 1.0f);
  EXPECT_EQ(x.y, -2.0f);
  EXPECT_EQ(x.cx, 72.0f);
  EXPECT_EQ(x.cy, 0.0f);
  EXPECT_EQ(x.ch_off, (std::array<float, 2>{0, 14400}));
  EXPECT_EQ(x.ch_ext, (std::array<float, 2>{0, 20}));

  // The missing `y` is 0, but a missing child space stays unset. Code that scales children can so
  // tell "not given" from an offset or size of zero.
  const El plain = drawing(R"(<xa:grpSpPr><xa:xfrm><xa:off x="-9999999999999"/></xa:xfrm></xa:grpSpPr>)");
  const GroupXfrm p = group_xfrm(&plain);
  EXPECT_EQ(p.x, -14400.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_FALSE(p.ch_off);
  EXPECT_FALSE(p.ch_ext);
  EXPECT_EQ(group_xfrm(nullptr), GroupXfrm{});
}

// ---------------------------------------------------------------- alternative text

TEST(NvAlt, TitleDescriptionAndDecorative) {
  // The pair is used after `el` is gone, so what `nv_alt` returns must not refer into the element.
  const auto alt = [](std::string_view doc_pr) {
    const El el = drawing(doc_pr);
    return nv_alt(&el);
  };
  // The description is the first half of the pair; `a.text` stays empty, and the title goes into
  // `a.title`.
  auto [descr, a] = alt(R"(<xwp:docPr id="1" name="Picture 1" title="Logo" descr="A red circle"/>)");
  EXPECT_EQ(descr, "A red circle");
  EXPECT_EQ(a.title, "Logo");
  EXPECT_EQ(a.text, "");
  EXPECT_FALSE(a.decorative);

  // A missing or empty description takes the title.
  EXPECT_EQ(alt(R"(<xwp:docPr title="Logo"/>)").first, "Logo");
  EXPECT_EQ(alt(R"(<xwp:docPr title="Logo" descr=""/>)").first, "Logo");
  EXPECT_EQ(alt(R"(<xwp:docPr/>)").first, "");

  struct Case {
    std::string ext;
    bool decorative;
  };
  const std::string uri = "{C183D7F6-B498-43B3-948B-1728B52AA6E4}";
  // The extension `uri` matches in either case, and values follow the on/off rule tested below, so
  // "yes" is on. The first `decorative` element found decides, even when it says false. A matching
  // extension without one does not end the search, and the next is tried.
  const Case cases[] = {
      {"<xa:ext uri=\"" + uri + "\"><adec:decorative val=\"1\"/></xa:ext>", true},
      {"<xa:ext uri=\"{c183d7f6-b498-43b3-948b-1728b52aa6e4}\"><adec:decorative val=\"yes\"/></xa:ext>", true},
      {"<xa:ext uri=\"" + uri + "\"><adec:decorative val=\"0\"/></xa:ext>", false},
      {"<xa:ext uri=\"" + uri + "\"><adec:decorative/></xa:ext>", false},
      {"<xa:ext uri=\"{OTHER}\"><adec:decorative val=\"1\"/></xa:ext>", false},
      {"<xa:ext uri=\"" + uri + "\"><adec:other val=\"1\"/></xa:ext><xa:ext uri=\"" + uri +
           "\"><adec:decorative val=\"1\"/><adec:decorative val=\"0\"/></xa:ext>",
       true},
      {"<xa:ext uri=\"" + uri + "\"><adec:decorative val=\"false\"/></xa:ext><xa:ext uri=\"" + uri +
           "\"><adec:decorative val=\"1\"/></xa:ext>",
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(alt("<xwp:docPr><xa:extLst>" + c.ext + "</xa:extLst></xwp:docPr>").second.decorative, c.decorative)
        << c.ext;

  // Titles and descriptions keep their first 10,000 characters.
  std::string long_text;
  // The euro sign takes three bytes in UTF-8. Ten characters beyond the limit leave 10,000 * 3 =
  // 30,000 bytes, which shows that the cut counts characters and does not split one.
  for (int i = 0; i < 10'010; ++i) long_text += "\xE2\x82\xAC";
  auto [d2, a2] = alt("<xwp:docPr title=\"" + long_text + "\"/>");
  EXPECT_EQ(a2.title.size(), 30'000u);
  // The description is borrowed from the title here, so it has the same shortened length.
  EXPECT_EQ(d2.size(), 30'000u);

  auto [d3, a3] = nv_alt(nullptr);
  EXPECT_EQ(d3, "");
  EXPECT_TRUE(a3.is_empty());
}

TEST(OnOffAttr, DrawingAttributes) {
  // Off is the exact text "0", "off" or "false", or a missing attribute. Other text that is
  // present means on, even an empty value, "no" or "False" with a capital.
  const El el = drawing(R"(<xa:x a="0" b="off" c="false" d="1" e="true" f="" g="False" h="no"/>)");
  struct Case {
    std::string_view name;
    bool on;
  };
  const Case cases[] = {{"a", false}, {"b", false}, {"c", false}, {"d", true}, {"e", true},
                        {"f", true},  {"g", true},  {"h", true},  {"missing", false}};
  for (const Case& c : cases) EXPECT_EQ(on_off_attr(el, c.name), c.on) << c.name;
}

}  // namespace
}  // namespace brivel::docx::read::story
