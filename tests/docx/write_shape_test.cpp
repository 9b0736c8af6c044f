// The shape writer: what "wps:wsp" holds for a shape, the shared DrawingML
// pieces, and element round trips through the shape readers.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/read/shape_style.h"
#include "docx/uris.h"
#include "docx/write/rels.h"
#include "docx/write/shape.h"
#include "docx/write/story.h"
#include "docx/xml/parse.h"
#include "docx/xml/writer.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brivel::docx {
namespace {

using doc::Rgb;
using doc::ShapeKind;
using test::DECL;

// Cuts off the XML declaration, so it may only be used on a W whose buffer has not been cleared.
std::string body_of(const W& w) { return w.buf.substr(DECL.size()); }

// The id also ends up in the shape's name, as in "Shape 7". Passing nullopt leaves out the whole
// wps:cNvPr element.
std::string wsp_xml(const doc::obj::Shape& s, std::optional<std::string_view> id = "7") {
  doc::Document d;
  write::Writer writer(d);
  write::PartRels rels;
  W w;
  writer.wsp(w, doc::InlineObject(s), id, 0, 0, rels, 0);
  return body_of(w);
}

El parse_wsp(const std::string& xml) {
  // The fragment uses prefixes that an ancestor declares in a full document, so a wrapper root
  // supplies the declarations.
  const std::string doc = "<w:root xmlns:w=\"" + std::string(uri::NS_W) + "\" xmlns:a=\"" + std::string(uri::NS_A) +
                          "\" xmlns:wps=\"" + std::string(uri::NS_WPS) + "\">" + xml + "</w:root>";
  auto root = xml::parse(doc);
  // An ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
  // here and an empty element is returned to let the caller go on.
  EXPECT_TRUE(root) << xml;
  if (!root) return El{};
  const El* first = root->els().first();
  return first ? *first : El{};
}

// The shape as the readers see what was written.
doc::obj::Shape read_back(const El& wsp, float w, float h) {
  doc::obj::Shape s;
  const El* sp = wsp.child("wps:spPr");
  EXPECT_TRUE(sp);
  const El* geom = sp->child("a:prstGeom");
  // The kind is settled in three steps, each overriding the one before: the preset geometry, with
  // "rect" when there is none, then the text box flag, then custom geometry.
  s.kind = read::shape_style::preset_kind(geom ? geom->attr("prst").value_or("rect") : "rect");
  const El* nv = wsp.child("wps:cNvSpPr");
  if (nv && nv->attr("txBox") == std::optional<std::string_view>("1")) s.kind = ShapeKind::TextBox;
  if (auto f = read::freeform::cust_geom(*sp, w, h)) {
    // Custom geometry holds only the paths. The opacity is taken from the line's properties, and
    // the ink tool and its order from the shape's name, as in "Ink Highlighter 9 #4"; the order is
    // read only when the name gives a tool.
    f->alpha = read::freeform::line_alpha(sp->child("a:ln"));
    if (const El* c = wsp.child("wps:cNvPr")) {
      const std::string name(c->attr("name").value_or(""));
      f->ink = read::freeform::ink_tool(name);
      if (f->ink) f->order = read::freeform::ink_order(name);
    }
    s.kind = ShapeKind::Freeform;
    s.freeform = Arc<doc::Freeform>(*f);
  }
  const auto paint = read::shape_style::shape_paint(sp, nullptr, {});
  s.fill = paint.fill;
  s.stroke = paint.stroke;
  s.stroke_width = paint.stroke_width;
  // Lines and straight connectors carry no fill in the model, so it is dropped here whatever the
  // markup says. That the writer leaves it out is checked separately in WspMarkup, by searching
  // for the colour.
  if (s.kind == ShapeKind::Line || s.kind == ShapeKind::StraightConnector) s.fill.reset();
  if (const El* fx = sp->child("a:effectLst")) s.effects = read::story::effect_list(*fx);
  if (const El* body = wsp.child("wps:bodyPr"))
    if (const El* warp = body->child("a:prstTxWarp")) s.extra.warp = read::story::text_warp(*warp);
  // The size is the caller's and is not read from a:xfrm, so round trips through this helper say
  // nothing about the written extent.
  s.w = w;
  s.h = h;
  return s;
}

TEST(WriteShape, PiecesTable) {
  struct Case {
    const char* what;
    std::string got;
    const char* want;
  };
  const auto spin = [](float rot) {
    std::string out;
    for (const auto& [n, v] : write::story::spin_attrs(rot, false, false)) out += n + "=" + v;
    return out;
  };
  // Height 1 and a horizontal flip are fixed; only the left edge and width vary, to reach the
  // coordinate limit.
  const auto xfrm = [](float x, float w) {
    W out;
    write::story::xfrm(out, x, 0, w, 1, 0, true, false);
    return body_of(out);
  };
  // Angles are written in 60000ths of a degree after wrapping into one turn: -90 becomes 270, or
  // 16200000. A full turn, zero and NaN write no attribute. Coordinates stop at 182880000 EMU,
  // which is 14400 points of 12700 each, on both sides of zero. A shadow is aligned to the side
  // opposite its direction: 90 degrees points down and gives "t", 180 points left and gives "r".
  // With no distance there is no direction, hence "ctr".
  const Case cases[] = {
      {"rot -90", spin(-90), "rot=16200000"},
      {"rot 360", spin(360), ""},
      {"rot 0", spin(0), ""},
      {"rot 359.999999", spin(359.999999f), ""},
      {"rot nan", spin(NAN), ""},
      {"wide", xfrm(-20000, 20000),
       R"(<a:xfrm flipH="1"><a:off x="-182880000" y="0"/><a:ext cx="182880000" cy="12700"/></a:xfrm>)"},
      {"algn at distance 0", std::string(write::story::shadow_align(0, 45)), "ctr"},
      {"algn 45", std::string(write::story::shadow_align(3, 45)), "tl"},
      {"algn 90", std::string(write::story::shadow_align(3, 90)), "t"},
      {"algn 180", std::string(write::story::shadow_align(3, 180)), "r"},
      {"algn 270", std::string(write::story::shadow_align(3, 270)), "b"},
      {"algn 135", std::string(write::story::shadow_align(3, 135)), "tr"},
      {"algn 315", std::string(write::story::shadow_align(3, 315)), "bl"},
      {"algn nan angle", std::string(write::story::shadow_align(3, NAN)), "tl"},
      {"ink name", write::story::shape_name(ShapeKind::Freeform, [] {
         // Static, because the lambda returns its address and the name is built after the lambda
         // has ended.
         static doc::Freeform f;
         f.ink = doc::InkTool::Highlighter;
         f.order = 4;
         return &f;
       }(), "9"), "Ink Highlighter 9 #4"},
      {"plain name", write::story::shape_name(ShapeKind::Ellipse, nullptr, "3"), "Shape 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  W w;
  write::wordart::color(w, Rgb{1, 2, 3}, 0);
  // The value is capped at 100 and written in thousandths, so 250 gives 100000, while 0 writes no
  // alpha at all. The a:alpha of a glow runs the other way: in WspMarkup a 0 there gives 100000.
  write::wordart::color(w, Rgb{1, 2, 3}, 250);
  EXPECT_EQ(body_of(w), R"(<w14:srgbClr w14:val="010203"/><w14:srgbClr w14:val="010203"><w14:alpha w14:val="100000"/></w14:srgbClr>)");
}

TEST(WriteShape, WspMarkup) {
  doc::obj::Shape line;
  line.kind = ShapeKind::Line;
  line.w = 100;
  line.h = 0;
  // Set only to prove that a line does not write it; the search for 010203 below must find
  // nothing.
  line.fill = Rgb{1, 2, 3};
  line.stroke = Rgb{0xFF, 0, 0};
  // Stroke widths stop at 100 points: 100 * 12700 = 1270000.
  line.stroke_width = 250;
  // The end of the line is called its tail in DrawingML, so this flag becomes a:tailEnd.
  line.extra.arrow_end = true;
  const std::string xml = wsp_xml(line);
  EXPECT_NE(xml.find(R"(<a:prstGeom prst="line">)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<a:ln w="1270000"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:tailEnd type="triangle"/></a:ln>)"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xml.find("010203"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<wps:cNvPr id="7" name="Shape 7" descr=""/>)"), std::string::npos) << xml;

  doc::obj::Shape box;
  box.kind = ShapeKind::TextBox;
  // A negative width is written as 0, and the stroke itself is still there.
  box.stroke_width = -3;
  box.stroke = Rgb{0, 0, 0};
  // A warp name that is not a known preset is left out entirely, not passed through.
  box.extra.warp = doc::TextWarp{"textBogus", {}};
  const std::string bx = wsp_xml(box, std::nullopt);
  EXPECT_NE(bx.find(R"(<wps:cNvSpPr txBox="1"/>)"), std::string::npos) << bx;
  EXPECT_NE(bx.find(R"(<a:ln w="0">)"), std::string::npos) << bx;
  EXPECT_EQ(bx.find("wps:cNvPr"), std::string::npos) << bx;
  EXPECT_EQ(bx.find("prstTxWarp"), std::string::npos) << bx;

  doc::obj::Shape conn;
  conn.kind = ShapeKind::ElbowConnector;
  // The two numbers are the id of the connected shape and the index of its connection site. They
  // go into wps:cNvCnPr, the connector's form of the properties.
  conn.extra.start = doc::ConnEnd{4, 2};
  const std::string cx = wsp_xml(conn);
  EXPECT_NE(cx.find(R"(<wps:cNvCnPr><a:stCxn id="4" idx="2"/></wps:cNvCnPr>)"), std::string::npos) << cx;
  EXPECT_NE(cx.find(R"(prst="bentConnector3")"), std::string::npos) << cx;

  doc::obj::Shape glow;
  glow.effects.glow = doc::Glow{Rgb{0, 0xFF, 0}, 5, 0};
  // Blur 4 and distance 3 are points, giving 4 * 12700 = 50800 and 3 * 12700 = 38100. The angle of
  // 45 gives 45 * 60000 = 2700000.
  glow.effects.shadow = doc::Shadow{Rgb{0, 0, 0}, 60, 4, 3, 45, false};
  const std::string gx = wsp_xml(glow);
  EXPECT_NE(gx.find(R"(<a:glow rad="63500"><a:srgbClr val="00FF00"><a:alpha val="100000"/></a:srgbClr></a:glow>)"),
            std::string::npos)
      << gx;
  EXPECT_NE(gx.find(R"(<a:outerShdw blurRad="50800" dist="38100" dir="2700000" algn="tl" rotWithShape="0">)"),
            std::string::npos)
      << gx;

  // Freeform limits: one point writes a move and a line to it; 6000 points
  // write 5000; 300 paths write 256.
  doc::Freeform f;
  f.w = 10;
  f.h = 10;
  f.paths.push_back({{{1, 1}}, false});
  doc::FreePath longp;
  for (int i = 0; i < 6000; ++i) longp.pts.push_back({static_cast<float>(i % 10), 1});
  f.paths.push_back(longp);
  // With the two paths above this makes 300, so 254 of these fit under the limit of 256.
  for (int i = 0; i < 298; ++i) f.paths.push_back({{{0, 0}, {1, 1}}, true});
  W w;
  write::story::cust_geom(w, f, 10, 10);
  const std::string geom = body_of(w);
  const auto count = [&](std::string_view needle) {
    size_t n = 0;
    for (size_t at = geom.find(needle); at != std::string::npos; at = geom.find(needle, at + 1)) ++n;
    return n;
  };
  // The blank after the tag name keeps a:pathLst from being counted.
  EXPECT_EQ(count("<a:path "), 256u);
  EXPECT_EQ(count("<a:moveTo>"), 256u);
  // One line comes from the single point, 4999 from the long path, whose first point is the move,
  // and one from each of the 254 short paths.
  EXPECT_EQ(count("<a:lnTo>"), 1u + 4999u + 254u);
  EXPECT_NE(geom.find(R"(<a:path w="127000" h="127000" fill="none"><a:moveTo><a:pt x="12700" y="12700"/></a:moveTo><a:lnTo><a:pt x="12700" y="12700"/></a:lnTo></a:path>)"),
            std::string::npos);
}

TEST(WriteShape, RoundTripsThroughTheReaders) {
  struct Case {
    const char* what;
    doc::obj::Shape shape;
    doc::obj::Shape want;  // what reading gives back
  };
  const auto base = [](ShapeKind k) {
    doc::obj::Shape s;
    s.kind = k;
    s.w = 144;
    s.h = 72;
    return s;
  };
  std::vector<Case> cases;
  {
    auto s = base(ShapeKind::Ellipse);
    s.fill = Rgb{0x12, 0x34, 0x56};
    s.stroke = Rgb{0xAB, 0xCD, 0xEF};
    s.stroke_width = 1.5f;
    s.effects.glow = doc::Glow{Rgb{0xE9, 0x71, 0x32}, 5, 40};
    s.effects.shadow = doc::Shadow{Rgb{0, 0, 0}, 60, 4, 3, 45, true};
    s.effects.soft_edge = 2.5f;
    s.extra.warp = doc::TextWarp::make("textArchUp");
    s.extra.warp->set_adj("adj", 10800000);
    cases.push_back({"ellipse with everything", s, s});
  }
  {
    auto s = base(ShapeKind::Star);
    s.stroke_width = 4;  // no stroke: reads back width 0
    auto want = s;
    want.stroke_width = 0;
    cases.push_back({"no stroke", s, want});
  }
  {
    auto s = base(ShapeKind::Line);
    s.fill = Rgb{1, 1, 1};
    s.stroke = Rgb{2, 2, 2};
    s.stroke_width = 2;
    auto want = s;
    want.fill.reset();
    cases.push_back({"line loses its fill", s, want});
  }
  {
    auto s = base(ShapeKind::TextBox);
    cases.push_back({"text box", s, s});
  }
  {
    auto s = base(ShapeKind::Freeform);
    // Without paths there is no custom geometry to write, so the reader has only the rectangle to
    // fall back on.
    auto want = s;
    want.kind = ShapeKind::Rectangle;
    cases.push_back({"freeform without data", s, want});
  }
  {
    auto s = base(ShapeKind::Freeform);
    doc::Freeform f;
    f.w = 144;
    f.h = 72;
    f.paths = {{{{0, 0}, {72, 36}, {144, 72}}, true}, {{{10, 10}, {20, 20}}, false}};
    f.alpha = 0.5f;
    f.ink = doc::InkTool::Pen;
    f.order = 3;
    s.freeform = Arc<doc::Freeform>(f);
    // An ink drawing is strokes only, so this fill is expected to be gone after reading.
    s.fill = Rgb{9, 9, 9};
    s.stroke = Rgb{0, 0, 0xFF};
    s.stroke_width = 1;
    auto want = s;
    want.fill.reset();
    f.paths[0].closed = false;  // ink paths read back open
    want.freeform = Arc<doc::Freeform>(f);
    cases.push_back({"ink drawing", s, want});
  }
  for (const Case& c : cases) {
    const El wsp = parse_wsp(wsp_xml(c.shape));
    const doc::obj::Shape got = read_back(wsp, c.shape.w, c.shape.h);
    EXPECT_EQ(got.kind, c.want.kind) << c.what;
    EXPECT_EQ(got.fill, c.want.fill) << c.what;
    EXPECT_EQ(got.stroke, c.want.stroke) << c.what;
    // The tolerance is one EMU, the unit widths are rounded to when written.
    EXPECT_NEAR(got.stroke_width, c.want.stroke_width, 1.0 / 12700) << c.what;
    // The wanted effects are sanitised first, so a case may list values as set and still be
    // compared with what reading returns.
    EXPECT_EQ(got.effects, c.want.effects.sanitized()) << c.what;
    EXPECT_EQ(got.extra.warp, c.want.extra.warp) << c.what;
    EXPECT_EQ(got.freeform.has_value(), c.want.freeform.has_value()) << c.what;
    // The line above reports a freeform present on one side only; this guard then avoids
    // dereferencing an empty value.
    if (got.freeform && c.want.freeform) {
      EXPECT_EQ(**got.freeform, **c.want.freeform) << c.what;
    }
  }
}

// A freeform whose own space is not its shape's box (the shape resized
// after it was drawn) reads back scaled into the box, and saving what was
// read gives the same points again; so does one drawn in its box, and one
// whose shape has no size, which keeps its own space.
TEST(WriteShape, FreeformSavedTwiceKeepsItsPoints) {
  struct Case {
    const char* what;
    float own_w, own_h, shape_w, shape_h;
  };
  // The odd fractions are not whole numbers of EMU, so rounding really happens. The first case
  // scales one axis only, which shows that the axes are scaled independently.
  const Case cases[] = {
      {"resized narrower", 100.37f, 60.11f, 80, 60.11f},
      {"resized both ways", 33.3f, 17.9f, 123.45f, 7.77f},
      {"drawn in its box", 144, 72, 144, 72},
  };
  for (const Case& c : cases) {
    auto s = doc::obj::Shape{};
    s.kind = ShapeKind::Freeform;
    s.w = c.shape_w;
    s.h = c.shape_h;
    doc::Freeform f;
    f.w = c.own_w;
    f.h = c.own_h;
    // The last point is the far corner of the freeform's own space, so after scaling it must land
    // on the far corner of the shape's box.
    f.paths = {{{{0.7391f, 0.1234f}, {c.own_w / 3, c.own_h * 0.61f}, {c.own_w, c.own_h}}, true}};
    s.freeform = Arc<doc::Freeform>(f);
    const doc::obj::Shape once = read_back(parse_wsp(wsp_xml(s)), s.w, s.h);
    ASSERT_TRUE(once.freeform) << c.what;
    const doc::Freeform& first = **once.freeform;
    EXPECT_EQ(first.w, c.shape_w) << c.what;
    ASSERT_EQ(first.paths.size(), 1u) << c.what;
    const auto& pts = first.paths[0].pts;
    ASSERT_EQ(pts.size(), 3u) << c.what;
    // Scaled into the box, to within the rounding to whole EMU.
    EXPECT_NEAR(pts[2][0], c.shape_w, 1e-4) << c.what;
    EXPECT_NEAR(pts[2][1], c.shape_h, 1e-4) << c.what;
    EXPECT_NEAR(pts[1][0], c.shape_w / 3, 1e-4) << c.what;
    EXPECT_NEAR(pts[0][0], 0.7391 * c.shape_w / c.own_w, 1e-4) << c.what;
    const doc::obj::Shape twice = read_back(parse_wsp(wsp_xml(once)), once.w, once.h);
    ASSERT_TRUE(twice.freeform) << c.what;
    // Equality is exact this time. The first pass already brought the points to whole EMU in the
    // box's own size, so writing them again neither scales nor rounds them to anything new.
    EXPECT_EQ(**twice.freeform, first) << c.what;
  }
  // No box: the points stay in the freeform's own space.
  auto s = doc::obj::Shape{};
  s.kind = ShapeKind::Freeform;
  doc::Freeform f;
  f.w = 10;
  f.h = 10;
  f.paths = {{{{1, 2}, {3, 4}}, false}};
  s.freeform = Arc<doc::Freeform>(f);
  const std::string xml = wsp_xml(s);
  // The path keeps its own 10 by 10 space, 10 * 12700 = 127000, and the first point (1, 2) becomes
  // 12700 and 25400. Scaling to a box of size zero would have collapsed the points.
  EXPECT_NE(xml.find(R"(<a:path w="127000" h="127000" fill="none"><a:moveTo><a:pt x="12700" y="25400"/>)"),
            std::string::npos)
      << xml;
}

}  // namespace
}  // namespace brivel::docx
