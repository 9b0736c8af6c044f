// The item painter: what each display item records, culling, groups,
// preset shape outlines and glyph painting.

#include "render/canvas.h"
#include "render/paint.h"

#include "layout/display/draw.h"

#include "doc/document/document.h"
#include "fonts/word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::render {
namespace {

namespace ld = layout::display;
// Gives the painter hand-made display items and checks the steps the canvas recorded: how many,
// fill or stroke, width, colour and path. Nearly all of it goes through `painted`, which draws one
// item for an empty document onto a fresh 100 × 100 canvas, so an empty result means the item was
// culled or had nothing to paint. The outline builders `wavy_path` and `shape_path` are also
// called directly. Pixels are rasterised just where the landing place matters, for turned groups
// and slanted text. NaN is fed into sizes, points and opacities throughout, to pin the fallback
// each of them has.
constexpr float PAINT_NAN = std::numeric_limits<float>::quiet_NaN();

// The default transform is the identity and the default cull is the whole canvas, so the
// coordinates in a test's item are canvas pixels and can be compared with the recorded paths
// directly.
std::vector<Canvas::StepInfo> painted(const ld::Draw& item, Cull cull = {0, 0, 100, 100},
                                      const RenderOptions& options = {}, Transform m = {}) {
  const doc::Document doc;
  Canvas canvas(100, 100);
  draw(canvas, doc, item, m, cull, options);
  return canvas.summary();
}

// A horizontal opaque black line at y = 50, far enough from the canvas edges that the offset
// strokes of double and triple lines are not culled.
ld::draw::Line line(float x1, float x2, float width, ld::LineStyle style) {
  return ld::draw::Line{x1, 50, x2, 50, width, 1, Rgb{0, 0, 0}, style};
}

TEST(paint, FillRectCulling) {
  // The cull's edge counts as inside: a box starting at x = 100 touches the cull's right side and
  // is kept, one starting at 100.5 is dropped.
  const ld::Draw touching = ld::draw::FillRect{geom::Rect{100, 10, 20, 5}, 1, Rgb{1, 2, 3}};
  EXPECT_EQ(painted(touching).size(), 1u);
  const ld::Draw outside = ld::draw::FillRect{geom::Rect{100.5f, 10, 20, 5}, 1, Rgb{1, 2, 3}};
  EXPECT_TRUE(painted(outside).empty());
}

TEST(paint, LineStyles) {
  struct Case {
    ld::LineStyle style;
    std::vector<double> widths;
  };
  const Case cases[] = {
      {ld::LineStyle::Solid, {2}},         {ld::LineStyle::Dotted, {2}}, {ld::LineStyle::Dashed, {2}},
      {ld::LineStyle::Double, {1.2, 1.2}}, {ld::LineStyle::Wavy, {1.6}}, {ld::LineStyle(7), {2}},
      {ld::LineStyle::Triple, {1.2, 1.2, 1.2}},
  };
  for (const Case& c : cases) {
    const auto steps = painted(line(10, 60, 2, c.style));
    ASSERT_EQ(steps.size(), c.widths.size()) << int(c.style);
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_TRUE(steps[i].stroke);
      EXPECT_DOUBLE_EQ(steps[i].width, c.widths[i]);
    }
  }
  // A left-to-right double line: the first stroke 0.9 w above it.
  const auto doubled = painted(line(10, 60, 2, ld::LineStyle::Double));
  EXPECT_NEAR(doubled[0].path->elements[0].points[0].y, 50 - 1.8, 1e-9);
  EXPECT_NEAR(doubled[1].path->elements[0].points[0].y, 50 + 1.8, 1e-9);
  // Vertical: side by side.
  const auto vertical = painted(ld::draw::Line{20, 10, 20, 60, 2, 1, Rgb{}, ld::LineStyle::Double});
  // The offset turns with the line's direction: a line running right has its first stroke above
  // it, so one running down has it on the right, at 20 + 0.9 × 2 = 21.8. Swapping the ends would
  // swap the two strokes.
  EXPECT_NEAR(vertical[0].path->elements[0].points[0].x, 20 + 1.8, 1e-9);
  EXPECT_NEAR(vertical[1].path->elements[0].points[0].x, 20 - 1.8, 1e-9);
  // Triple: one stroke on the line, one 1.2 w to either side.
  const auto tripled = painted(line(10, 60, 2, ld::LineStyle::Triple));
  ASSERT_EQ(tripled.size(), 3u);
  EXPECT_NEAR(tripled[0].path->elements[0].points[0].y, 50 - 2.4, 1e-9);
  EXPECT_NEAR(tripled[1].path->elements[0].points[0].y, 50, 1e-9);
  EXPECT_NEAR(tripled[2].path->elements[0].points[0].y, 50 + 2.4, 1e-9);
}

TEST(paint, WavyArches) {
  const Path wavy = wavy_path(line(10, 15, 1, ld::LineStyle::Wavy));
  // One move and three arches. At width 1 an arch is 2.4 long, so they end at 12.4 and 14.8, and
  // the third, which would reach 17.2, is cut at the line's end, 15. The control points lie 1.2
  // above and below y = 50 in turn, starting above.
  ASSERT_EQ(wavy.elements.size(), 4u);
  const double ends[] = {12.4, 14.8, 15};
  const double controls[] = {48.8, 51.2, 48.8};
  for (size_t i = 0; i < 3; ++i) {
    // Element 0 is the move. In a quadratic element, points[0] is the control point and points[1]
    // the end.
    const auto& el = wavy.elements[i + 1];
    EXPECT_EQ(el.kind, fonts::PathEl::Kind::QuadTo);
    EXPECT_NEAR(el.points[1].x, ends[i], 1e-6);
    EXPECT_NEAR(el.points[0].y, controls[i], 1e-6);
  }
  // Backwards ends are ordered; an empty or PAINT_NAN span is only a move.
  EXPECT_EQ(wavy_path(line(15, 10, 1, ld::LineStyle::Wavy)), wavy);
  EXPECT_EQ(wavy_path(line(10, 10, 1, ld::LineStyle::Wavy)).elements.size(), 1u);
  EXPECT_EQ(wavy_path(line(PAINT_NAN, 12, 1, ld::LineStyle::Wavy)).elements.size(), 1u);
  // Long lines stop after 20000 points.
  const Path long_line = wavy_path(line(0, 1e7f, 1, ld::LineStyle::Wavy));
  // The last arch may begin just before 20000 and run 2.4 past it, hence the bound of 20002.5.
  // Without the stop this line would need over four million arches.
  EXPECT_LE(long_line.elements.back().points[1].x, 20002.5);
}

TEST(paint, Polylines) {
  // A point with a NaN coordinate is left out and its neighbours are joined, so the path is a move
  // to (0, 0) and a line to (10, 0).
  const auto skip = painted(ld::draw::Polyline{{{0, 0}, {PAINT_NAN, 5}, {10, 0}}, 2, 1, Rgb{}});
  ASSERT_EQ(skip.size(), 1u);
  ASSERT_EQ(skip[0].path->elements.size(), 2u);
  EXPECT_EQ(skip[0].path->elements[1].points[0].x, 10);
  const auto dot = painted(ld::draw::Polyline{{{3, 4}, {2e6f, 1}}, PAINT_NAN, 1, Rgb{}});
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(dot[0].path->elements.size(), 2u);
  // A NaN width is drawn as 1, while a finite one is capped: 900 comes out as 200 below.
  EXPECT_DOUBLE_EQ(dot[0].width, 1);
  EXPECT_TRUE(painted(ld::draw::Polyline{{{PAINT_NAN, 0}}, 2, 1, Rgb{}}).empty());
  EXPECT_DOUBLE_EQ(painted(ld::draw::Polyline{{{1, 1}, {5, 5}}, 900, 1, Rgb{}})[0].width, 200);
  // Culled by its box grown by the width.
  EXPECT_TRUE(painted(ld::draw::Polyline{{{110, 10}, {120, 10}}, 5, 1, Rgb{}}).empty());
  // The box starts at 104 and grows by the width 5 to 99, which reaches into the cull. Above, 110
  // − 5 = 105 stays outside it.
  EXPECT_EQ(painted(ld::draw::Polyline{{{104, 10}, {120, 10}}, 5, 1, Rgb{}}).size(), 1u);
}

// The box runs from 10 to 50 across and from 10 to 30 down. Its shorter side, 20, is what limits a
// soft edge, so the numbers in the tests below depend on it.
ld::draw::Shape shape(doc::ShapeKind kind, std::optional<Rgb> fill, std::optional<Rgb> outline, doc::ShapeEffects fx) {
  return ld::draw::Shape{fx, fill, outline, geom::Rect{10, 10, 40, 20}, 1, kind};
}

TEST(paint, ShapeEffects) {
  // Soft edge: nested fills, no outline, s = min(30, 20 × 0.5) = 10.
  doc::ShapeEffects soft;
  soft.soft_edge = 30;
  const auto softened = painted(shape(doc::ShapeKind::Rectangle, Rgb{9, 9, 9}, Rgb{0, 0, 0}, soft));
  ASSERT_FALSE(softened.empty());
  // The expected count comes from the same band function rather than a fixed number, with the
  // capped reach 10 in place of the 30 asked for.
  EXPECT_EQ(softened.size(), doc::effects::bands(-10, 0, 1).size());
  for (const auto& s : softened) EXPECT_FALSE(s.stroke);
  // Every band lies inside the shape, none shrinks past s.
  for (const auto& band : softened) {
    const auto box = band.path->bounding_box();
    ASSERT_TRUE(box);
    EXPECT_GE(box->x0, 10 - 1e-4);
    EXPECT_LE(box->x1, 50 + 1e-4);
    // A band shrunk by the full 10 has its top at 10 + 10 = 20, where it meets its bottom at 30 −
    // 10. A top below 20 would mean a box turned inside out.
    EXPECT_LE(box->y0, 20 + 1e-4);
  }

  // An outlined shape without fill glows with strokes only.
  doc::ShapeEffects glow;
  glow.glow = doc::Glow{};
  const auto glowing = painted(shape(doc::ShapeKind::Ellipse, std::nullopt, Rgb{0, 0, 0}, glow));
  ASSERT_GE(glowing.size(), 2u);
  for (const auto& s : glowing) EXPECT_TRUE(s.stroke);
  // The glow is built from strokes of graded width; two equal ones in a row would add no falloff.
  EXPECT_NE(glowing[0].width, glowing[1].width);

  // A line shape with a fill and a shadow: the shadow is stroked.
  doc::ShapeEffects shadow;
  shadow.shadow = doc::Shadow{};
  const auto line_shadow = painted(shape(doc::ShapeKind::Line, Rgb{1, 1, 1}, Rgb{0, 0, 0}, shadow));
  // More than two steps, so that at least one shadow band is left for the loop once the shape's
  // own two are set aside.
  ASSERT_GT(line_shadow.size(), 2u);
  // The shadow's bands, then the shape's own fill and outline.
  for (size_t i = 0; i + 2 < line_shadow.size(); ++i) EXPECT_TRUE(line_shadow[i].stroke);

  // Plain: a fill at alpha 1, then the outline at least 0.25 wide.
  auto plain = shape(doc::ShapeKind::Diamond, Rgb{1, 1, 1}, Rgb{0, 0, 0}, {});
  // A line width that is NaN falls back to the minimum, 0.25, instead of dropping the outline.
  plain.line_width = PAINT_NAN;
  const auto steps = painted(plain);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FALSE(steps[0].stroke);
  EXPECT_FLOAT_EQ(steps[0].color.a, 1);
  EXPECT_DOUBLE_EQ(steps[1].width, 0.25);
}

// The shadow of a see-through object is as see-through: a shape only
// filled casts it at its fill's opacity, a picture at its own; an outline
// keeps it whole. Blur 0, so one band at the shadow's 40 %.
TEST(paint, EffectsFollowTheObjectsOpacity) {
  doc::ShapeEffects shadow;
  shadow.shadow = doc::Shadow{};
  shadow.shadow->blur = 0;
  ld::draw::ShapePaint half;
  half.fill_alpha = 0.5f;
  ld::draw::Path triangle;
  triangle.segs = {ld::Seg::move(10, 10), ld::Seg::line(50, 10), ld::Seg::line(30, 40), ld::Seg::close()};
  triangle.fill = Rgb{9, 9, 9};
  triangle.effects = shadow;
  triangle.paint = half;
  // Copied after fill, effects and paint are set, so the two paths differ in the line alone. The
  // boxes below are paired in the same way.
  ld::draw::Path outlined = triangle;
  outlined.line = Rgb{0, 0, 0};
  ld::draw::Shape box = shape(doc::ShapeKind::Rectangle, Rgb{9, 9, 9}, std::nullopt, shadow);
  box.paint = half;
  ld::draw::Shape framed = box;
  framed.line = Rgb{0, 0, 0};
  ld::draw::Picture picture{"image1.png", geom::Rect{5, 5, 20, 20}, {}, 0.5f};
  picture.effects = shadow;
  ld::draw::Picture unsure = picture;
  unsure.alpha = PAINT_NAN;
  struct Case {
    const char* name;
    ld::Draw item;
    // The shadow's 0.4 times the object's opacity: 0.4 × 0.5 = 0.2 for a half-opaque fill or
    // picture. It stays 0.4 once a line is present, or when the picture's alpha is NaN, which
    // counts as opaque.
    float shadow_alpha;
  };
  const Case cases[] = {
      {"half-filled outline path", ld::Draw{triangle}, 0.2f},
      {"half-filled path with a line", ld::Draw{outlined}, 0.4f},
      {"half-filled box", ld::Draw{box}, 0.2f},
      {"half-filled box with a line", ld::Draw{framed}, 0.4f},
      {"half-transparent picture", ld::Draw{picture}, 0.2f},
      {"picture of no finite alpha", ld::Draw{unsure}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto steps = painted(c.item);
    // The shadow lies beneath the object and is recorded first, so step 0 is the shadow and a
    // second step shows that the object was still painted.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_NEAR(steps[0].color.a, c.shadow_alpha, 0.005);  // alphas are kept in 255ths
  }
}

// A preset drawn by its outline: a blurred shadow's bands inside the
// outline fill it shrunk, not whole; a soft edge fades the whole shape in
// nested fills of its own fill, in place of the fill and the line.
TEST(paint, OutlinePathsBlurAndSoftenTheirEdges) {
  ld::draw::Path triangle;
  triangle.segs = {ld::Seg::move(10, 10), ld::Seg::line(50, 10), ld::Seg::line(30, 40), ld::Seg::close()};
  triangle.fill = Rgb{9, 9, 9};
  triangle.effects.shadow = doc::Shadow{};
  triangle.effects.shadow->blur = 8;
  // With no distance the shadow stays centred on the triangle, which lets its bands be compared
  // with the triangle's own box.
  triangle.effects.shadow->distance = 0;
  const auto blurred = painted(ld::Draw{triangle});
  // The blur is spread evenly over both sides of the outline: 8 gives bands from −4 to 4, building
  // up to the shadow's opacity of 0.4.
  const auto bands = doc::effects::bands(-4, 4, 0.4f);
  size_t inside = 0;
  for (const auto& step : blurred) {
    const auto box = step.path->bounding_box();
    ASSERT_TRUE(box);
    // The triangle is 40 wide, so a narrower fill is a shrunk band. The slack of 0.001 keeps the
    // triangle's own fill, exactly 40 wide, out of the count.
    if (!step.stroke && box->x1 - box->x0 < 40 - 1e-3) {
      ++inside;
      EXPECT_GT(box->x0, 10);
      EXPECT_GT(box->y0, 10);
      EXPECT_LT(box->y1, 40);
    }
  }
  size_t want = 0;
  // Bands closer to the outline than 0.05 are not expected to be shrunk. The check after the loop
  // makes sure the comparison is not just zero against zero.
  for (const auto& b : bands) want += b.offset < -0.05f;
  EXPECT_GT(want, 0u);
  EXPECT_EQ(inside, want);

  ld::draw::Path soft = triangle;
  // Clears the copied shadow, so that every recorded step belongs to the soft edge and the step
  // count can be compared with the bands.
  soft.effects = {};
  soft.effects.soft_edge = 4;
  soft.line = Rgb{0, 0, 0};
  soft.paint = ld::draw::ShapePaint{};
  soft.paint->fill_alpha = 0.5f;
  const auto faded = painted(ld::Draw{soft});
  const auto edge = doc::effects::bands(-4, 0, 1);
  ASSERT_EQ(faded.size(), edge.size());
  for (size_t k = 0; k < faded.size(); ++k) {
    EXPECT_FALSE(faded[k].stroke);
    EXPECT_NEAR(faded[k].color.a, 0.5f * edge[k].alpha, 0.005);
    const auto box = faded[k].path->bounding_box();
    // Offsets are negative inwards, so −4 puts the left side at 14. The outline is shrunk to a
    // smaller box, not inset in parallel: a parallel inset of 4 would push this sharp corner to
    // about 17.5.
    EXPECT_NEAR(box->x0, 10 - edge[k].offset, 1e-3);
  }
}

TEST(paint, ClipGroups) {
  const ld::Draw inner = ld::draw::FillRect{geom::Rect{0, 0, 10, 10}, 1, Rgb{}};
  // The child alone would be visible; a clip with a NaN width drops the whole group instead of
  // being ignored.
  const ld::Draw nan_clip = ld::draw::Clip{{inner}, geom::Rect{0, 0, PAINT_NAN, 10}};
  EXPECT_TRUE(painted(nan_clip).empty());
  const ld::Draw far = ld::draw::Clip{{inner}, geom::Rect{300, 300, 10, 10}};
  EXPECT_TRUE(painted(far).empty());
  // Children are culled against the clip: this one lies outside it.
  const ld::Draw outside = ld::draw::FillRect{geom::Rect{50, 50, 5, 5}, 1, Rgb{}};
  const ld::Draw clipped = ld::draw::Clip{{inner, outside}, geom::Rect{0, 0, 20, 20}};
  EXPECT_EQ(painted(clipped).size(), 1u);
}

TEST(paint, TurnedAndSpunTransforms) {
  const ld::Draw dot = ld::draw::FillRect{geom::Rect{0, 0, 1, 1}, 1, Rgb{}};
  const doc::Document doc;
  struct Case {
    ld::Draw group;
    double x;
    double y;
  };
  // Turned children are measured from the origin (50, 50): turn 1 takes (2, 3) to (−3, 2), turn 2
  // the opposite way to (3, −2), so the number is not a count of quarter turns. Spun children keep
  // page coordinates and turn about the centre: (60, 50) goes to (50, 60) at 90°. 450° acts as
  // 90°, the first flag puts the corner on the opposite side, and a NaN angle leaves it unturned.
  const Case cases[] = {
      {ld::draw::Turned{{ld::draw::FillRect{geom::Rect{2, 3, 1, 1}, 1, Rgb{}}}, {50, 50}, 1}, 50 - 3, 50 + 2},
      {ld::draw::Turned{{ld::draw::FillRect{geom::Rect{2, 3, 1, 1}, 1, Rgb{}}}, {50, 50}, 2}, 50 + 3, 50 - 2},
      {ld::draw::Spun{{ld::draw::FillRect{geom::Rect{60, 50, 1, 1}, 1, Rgb{}}}, 90, false, false, {50, 50}}, 50, 60},
      {ld::draw::Spun{{ld::draw::FillRect{geom::Rect{60, 50, 1, 1}, 1, Rgb{}}}, 450, true, false, {50, 50}}, 50, 40},
      {ld::draw::Spun{{ld::draw::FillRect{geom::Rect{60, 50, 1, 1}, 1, Rgb{}}}, PAINT_NAN, false, false, {50, 50}}, 60, 50},
  };
  for (const Case& c : cases) {
    // The canvas is not cleared, so it starts transparent and any alpha above 0 is ink from the
    // child.
    Canvas canvas(100, 100);
    draw(canvas, doc, c.group, Transform{}, Cull{0, 0, 100, 100}, RenderOptions{});
    const auto steps = canvas.summary();
    ASSERT_EQ(steps.size(), 1u);
    // Where the child's first corner lands on the page.
    const std::vector<uint8_t> px = canvas.rasterise(1);
    // A turned box may extend left of or above its turned corner, as at 90°, where it covers x 49
    // to 50. The search therefore allows one pixel either way.
    size_t found = 0;
    for (uint32_t y = 0; y < 100; ++y)
      for (uint32_t x = 0; x < 100; ++x)
        if (px[(y * 100 + x) * 4 + 3] > 0 && std::abs(x - c.x) <= 1.01 && std::abs(y - c.y) <= 1.01) ++found;
    EXPECT_GT(found, 0u) << c.x << "," << c.y;
  }
  (void)dot;
}

TEST(paint, ShapeOutlines) {
  const Path star = shape_path(doc::ShapeKind::Star, 0, 0, 100, 100);
  // Ten corners, five tips and five notches: one move, nine lines and the close.
  ASSERT_EQ(star.elements.size(), 11u);
  EXPECT_NEAR(star.elements[0].points[0].x, 50, 1e-9);
  EXPECT_NEAR(star.elements[0].points[0].y, 0, 1e-9);
  // Notches lie at 0.4 of the radius, the first 36° round from the top tip: sin 36° = 0.5878 and
  // cos 36° = 0.8090 put it at about (61.8, 33.8).
  EXPECT_NEAR(star.elements[1].points[0].x, 50 + 0.4 * 50 * 0.5878, 1e-3);
  EXPECT_NEAR(star.elements[1].points[0].y, 50 - 0.4 * 50 * 0.8090, 1e-3);
  struct Case {
    doc::ShapeKind kind;
    size_t elements;
    bool closed;
  };
  // The counts include the move and the close: a rectangle is 1 + 3 + 1, an ellipse 1 + 4 curves +
  // 1, a rounded rectangle 1 + 4 lines + 4 curves + 1. An elbow connector's outline is a single
  // open segment, like a line's.
  const Case cases[] = {
      {doc::ShapeKind::Rectangle, 5, true},        {doc::ShapeKind::Triangle, 4, true},
      {doc::ShapeKind::Diamond, 5, true},          {doc::ShapeKind::Line, 2, false},
      {doc::ShapeKind::Arrow, 8, true},            {doc::ShapeKind::ElbowConnector, 2, false},
      {doc::ShapeKind::Heart, 6, true},            {doc::ShapeKind::Ellipse, 6, true},
      {doc::ShapeKind::RoundedRectangle, 10, true}, {doc::ShapeKind::Freeform, 5, true},
  };
  for (const Case& c : cases) {
    const Path p = shape_path(c.kind, 10, 20, 110, 70);
    EXPECT_EQ(p.elements.size(), c.elements) << int(c.kind);
    EXPECT_EQ(p.elements.back().kind == fonts::PathEl::Kind::Close, c.closed) << int(c.kind);
  }
  // Ellipse and rounded corners stay within 0.1 of the true curve.
  const Path e = shape_path(doc::ShapeKind::Ellipse, 0, 0, 200, 100);
  const auto box = e.bounding_box();
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x1, 200, 0.1);
  EXPECT_NEAR(box->y1, 100, 0.1);
  const double t = 0.5, mt = 1 - t;
  const auto& q = e.elements[1].points;
  // The middle of the first cubic, which starts at the ellipse's rightmost point (200, 50). Put
  // into the ellipse's equation, with radii 100 and 50, it must give 1.
  const double mx = mt * mt * mt * 200 + 3 * mt * mt * t * q[0].x + 3 * mt * t * t * q[1].x + t * t * t * q[2].x;
  const double my = mt * mt * mt * 50 + 3 * mt * mt * t * q[0].y + 3 * mt * t * t * q[1].y + t * t * t * q[2].y;
  EXPECT_NEAR((mx - 100) * (mx - 100) / 10000 + (my - 50) * (my - 50) / 2500, 1, 0.002);
}

TEST(paint, Glyphs) {
  const fonts::FontFace* face = fonts::word::resolve("Source Serif 4", false, false).face.get();
  ld::draw::Glyphs run;
  run.face = face;
  run.size = 12;
  run.glyphs = {{face->glyph_for(U'H'), 10, 50}, {face->glyph_for(U'i'), 20, 50}, {face->glyph_for(U'x'), 500, 50}};
  run.color = Rgb{0, 0, 0};
  run.alpha = 0;
  EXPECT_TRUE(painted(run).empty());
  // NaN opacity hides text, whereas for a picture it counts as opaque.
  run.alpha = PAINT_NAN;
  EXPECT_TRUE(painted(run).empty());
  run.alpha = 1;
  const auto plain = painted(run);
  EXPECT_EQ(plain.size(), 2u);  // the third glyph is culled
  for (const auto& s : plain) EXPECT_FALSE(s.stroke);

  RenderOptions dilate;
  dilate.dilate_text = true;
  const auto thick = painted(run, {0, 0, 100, 100}, dilate);
  // Two visible glyphs, each a fill followed by a stroke over it, so the odd steps are the
  // strokes.
  ASSERT_EQ(thick.size(), 4u);
  EXPECT_TRUE(thick[1].stroke);
  const double k = 12 / face->units_per_em;
  // Glyph paths are in font units, so the thickening in points is divided by the scale k. It is
  // doubled because half of a stroke falls inside the outline.
  EXPECT_NEAR(thick[1].width, 2 * 0.16335 / k, 1e-6);
  run.alpha = 0.5f;
  // See-through text is not thickened: where a stroke overlapped its fill, the ink would come out
  // darker.
  EXPECT_EQ(painted(run, {0, 0, 100, 100}, dilate).size(), 2u);
  run.alpha = 1;
  run.fake_bold = true;
  const auto bold = painted(run);
  ASSERT_EQ(bold.size(), 4u);
  // Fake bold needs no option. Its stroke is 3 % of the em in font units, so it grows with the
  // text: 0.36 at size 12.
  EXPECT_NEAR(bold[1].width, face->units_per_em * 0.03, 1e-9);
  EXPECT_NEAR(dilation(12), 0.16335, 1e-12);
  // Thickening is for small text: there is none at 73, nor at the unusable size 0.
  EXPECT_EQ(dilation(73), 0);
  EXPECT_EQ(dilation(0), 0);
}

TEST(paint, FakeItalicSlantsToTheRight) {
  const fonts::FontFace* face = fonts::word::resolve("Source Sans 3", false, false).face.get();
  ld::draw::Glyphs run;
  run.face = face;
  run.size = 40;
  run.glyphs = {{face->glyph_for(U'l'), 30, 80}};
  run.color = Rgb{0, 0, 0};
  const auto upright = painted(run);
  run.fake_italic = true;
  const auto italic = painted(run);
  ASSERT_EQ(upright.size(), 1u);
  // The slant bends the one fill that was there already; it adds no step.
  ASSERT_EQ(italic.size(), 1u);
  // The ascender's top (y < baseline) moves right.
  const doc::Document doc;
  const auto ink_right = [&](const ld::Draw& d) {
    Canvas canvas(100, 100);
    draw(canvas, doc, d, Transform{}, Cull{0, 0, 100, 100}, RenderOptions{});
    const auto px = canvas.rasterise(1);
    // Finds the rightmost pixel more than half covered in row 52, which is 28 above the baseline
    // at 80. A shift of over 3 there means a slope of more than about 0.1.
    int right = 0;
    for (int x = 0; x < 100; ++x)
      if (px[(52 * 100 + x) * 4 + 3] > 128) right = x;
    return right;
  };
  EXPECT_GT(ink_right(run), ink_right(ld::draw::Glyphs{[&] {
              auto r = run;
              r.fake_italic = false;
              return r;
            }()}) + 3);
}

TEST(paint, FormattingMarks) {
  const auto mark = painted(ld::draw::MarkGlyph{U'\u00B6', std::nullopt, 10, 50, 12});
  // A mark without a colour of its own takes the default blue at slightly less than full opacity.
  ASSERT_EQ(mark.size(), 1u);
  EXPECT_FLOAT_EQ(mark[0].color.a, 229.0f / 255);
  EXPECT_FLOAT_EQ(mark[0].color.r, 0x2B / 255.0f);
  EXPECT_FLOAT_EQ(mark[0].color.g, 0x57 / 255.0f);
  EXPECT_FLOAT_EQ(mark[0].color.b, 0x9A / 255.0f);
  const auto red = painted(ld::draw::MarkGlyph{U'\u2192', Rgb{255, 0, 0}, 10, 50, 12});
  ASSERT_EQ(red.size(), 1u);
  EXPECT_FLOAT_EQ(red[0].color.r, 1);
  // One step for each letter.
  EXPECT_EQ(painted(ld::draw::MarkText{"ab", 10, 50, 9}).size(), 2u);
}

TEST(paint, ArtTextLayers) {
  fonts::Outline square;
  for (const auto& [kind, x, y] : {std::tuple{fonts::PathEl::Kind::MoveTo, 10.0, 10.0},
                                   {fonts::PathEl::Kind::LineTo, 30.0, 10.0},
                                   {fonts::PathEl::Kind::LineTo, 30.0, 30.0},
                                   {fonts::PathEl::Kind::Close, 0.0, 0.0}}) {
    fonts::PathEl el;
    el.kind = kind;
    el.points[0] = {x, y};
    square.elements.push_back(el);
  }
  // The corners span 10 to 30 both ways. With empty effects, just the plain fill in the item's
  // colour is recorded.
  ld::draw::ArtText art{square, doc::TextEffects::empty(), 1, Rgb{0, 0, 255}};
  const auto steps = painted(art);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_FLOAT_EQ(steps[0].color.b, 1);
  art.effects.outline = doc::TextOutline{Rgb{0, 0, 0}, 1000, 0};
  const auto outlined = painted(art);
  ASSERT_EQ(outlined.size(), 2u);
  // The outline is stroked after the fill and so lies on top of it. Its width is held between 0.1
  // and 400.
  EXPECT_TRUE(outlined[1].stroke);
  EXPECT_GE(outlined[1].width, 0.1);
  EXPECT_LE(outlined[1].width, 400);
  // Culled 200 beyond its box.
  EXPECT_TRUE(painted(art, {300, 300, 400, 400}).empty());
  // The box ends at 30, so its reach is 30 + 200 = 230: a cull starting at 229 still takes it in,
  // one starting at 300 does not.
  EXPECT_EQ(painted(art, {229, 229, 400, 400}).size(), 2u);
}

TEST(paint, PicturesShowAGreyBox) {
  // The document that `painted` uses holds no media, so the name finds no bytes and the grey box
  // stands in for the picture.
  const auto steps = painted(ld::draw::Picture{"image1.png", geom::Rect{5, 5, 20, 20}, {}, 1});
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_FLOAT_EQ(steps[0].color.r, 0xD0 / 255.0f);
}

}  // namespace
}  // namespace brivel::render
