// WordArt warps (presets, adjust values, mapping, bending paths) and paint
// layers (order, colours, alphas, effects).

#include "layout/display/wordart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::layout::display {
namespace {

constexpr float ART_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float ART_INF = std::numeric_limits<float>::infinity();
using Kind = fonts::PathEl::Kind;

// Builds a warp with at most one adjust value. Leaving adj out keeps the list empty, which is how
// the tests ask Warp::make for a preset's default.
doc::TextWarp warp_of(std::string_view preset, std::optional<int64_t> adj = std::nullopt) {
  doc::TextWarp w;
  w.preset = std::string(preset);
  if (adj) w.adj.push_back(doc::WarpAdj{"adj", *adj});
  return w;
}

// Fills points[0] alone, which is enough for moves, lines and closes. A curve needs three points
// and has to be built by hand, as in WarpingPaths.
BezierPath path_of(std::initializer_list<std::tuple<Kind, double, double>> els) {
  BezierPath p;
  for (const auto& [k, x, y] : els) {
    fonts::PathEl e;
    e.kind = k;
    e.points[0] = {x, y};
    p.elements.push_back(e);
  }
  return p;
}

// Left 10, top 20, 100 wide and 50 high, so the middle lies at x 60 and the bottom at y 70. The
// expected coordinates in Mapping follow from these numbers.
const geom::Rect BOX{10, 20, 100, 50};

TEST(wordart, PresetsAndBoxes) {
  struct Case {
    std::string_view preset;
    geom::Rect rect;
    WarpKind kind;
  };
  // A side of 0.5 or one that is not finite turns the warp off even for a preset that otherwise
  // bends. textArchUpPour must give None too, so a preset may not be matched by its first letters.
  const Case cases[] = {
      {"textWave1", BOX, WarpKind::Shape},
      {"textChevronInverted", BOX, WarpKind::Shape},
      {"textArchUp", BOX, WarpKind::Arc},
      {"textCircle", BOX, WarpKind::Arc},
      {"textPlain", BOX, WarpKind::None},
      {"textNoShape", BOX, WarpKind::None},
      {"textArchUpPour", BOX, WarpKind::None},
      {"textWave1", geom::Rect{0, 0, 0.5f, 50}, WarpKind::None},
      {"textWave1", geom::Rect{0, 0, 50, 0.5f}, WarpKind::None},
      {"textArchDown", geom::Rect{0, 0, ART_INF, 50}, WarpKind::None},
      {"textArchDown", geom::Rect{0, 0, 50, ART_NAN}, WarpKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(Warp::make(warp_of(c.preset), c.rect, 0.3f).kind, c.kind) << c.preset;
}

TEST(wordart, AdjustValues) {
  // Arch angles come in 60000ths of a degree: 10800000 / 60000 is 180 degrees, or pi. The sweep of
  // textArchUp is negative, while textArchDown below gives a positive one.
  const Warp arch = Warp::make(warp_of("textArchUp", 10800000), BOX, 0.2f);
  EXPECT_NEAR(std::get<float>(arch.sweep_or_shape), -3.1415927f, 1e-5);
  EXPECT_NEAR(arch.start, 3.1415927f, 1e-5);
  EXPECT_TRUE(arch.inward);
  // 100 / 60000 is far below one degree, so the sweep is held to the lower limit of 10 degrees and
  // keeps its negative sign.
  const Warp small = Warp::make(warp_of("textArchUp", 100), BOX, 0.2f);
  EXPECT_NEAR(std::get<float>(small.sweep_or_shape), -10 * 0.017453292f, 1e-6);
  // 30000000 / 60000 is 500 degrees, held to 350, so an arch cannot close into a full turn.
  const Warp big = Warp::make(warp_of("textArchDown", 30000000), BOX, 0.2f);
  EXPECT_NEAR(std::get<float>(big.sweep_or_shape), 350 * 0.017453292f, 1e-5);
  EXPECT_FALSE(big.inward);

  // Wave amounts come in 100000ths and are held to 0 to 0.3: 50000 would be 0.5 and gives 0.3,
  // 10000 gives 0.1, and -5 gives 0. Without an adjust value the amount is 0.125.
  const std::pair<std::optional<int64_t>, float> waves[] = {{50000, 0.3f}, {10000, 0.1f}, {-5, 0}, {std::nullopt, 0.125f}};
  for (const auto& [adj, amount] : waves)
    EXPECT_FLOAT_EQ(Warp::make(warp_of("textWave1", adj), BOX, 1).amount, amount);

  // Thickness: |sweep| × ratio clamped; a ART_NAN ratio counts as 0.2.
  const Warp nan_ratio = Warp::make(warp_of("textArchUp"), BOX, ART_NAN);
  // The default sweep is pi, so 0.2 × 3.14 is 0.628 and the upper limit of 0.6 applies. In the
  // next check 0.001 × 3.14 is about 0.003, which is raised to 0.08.
  EXPECT_FLOAT_EQ(nan_ratio.thickness, std::clamp(0.2f * 3.1415927f, 0.08f, 0.6f));
  EXPECT_FLOAT_EQ(Warp::make(warp_of("textArchUp"), BOX, 0.001f).thickness, 0.08f);
  EXPECT_FLOAT_EQ(Warp::make(warp_of("textArchUp"), BOX, 100).thickness, 0.6f);
}

TEST(wordart, ShapeFunctions) {
  struct Case {
    WarpShape shape;
    float t;
    float top;
    float bottom;
  };
  const Case cases[] = {
      {WarpShape::Wave, 0.25f, 0, 0.6f},        {WarpShape::Deflate, 0.5f, 0.2f, 0.8f},
      {WarpShape::Inflate, 0, 0.2f, 0.8f},      {WarpShape::ChevronUp, 0.5f, 0, 0.8f},
      {WarpShape::ChevronDown, 0, 0, 0.8f},     {WarpShape::SlantUp, 1, 0, 0.8f},
      {WarpShape::SlantDown, 1, 0.2f, 1},       {WarpShape::TriangleUp, 0, 0.2f, 1},
      {WarpShape::TriangleDown, 1, 0, 0.8f},
  };
  for (const Case& c : cases) {
    // The edges are fractions of the box height, 0 at the top and 1 at the bottom, here for an
    // amount of 0.2. At t = 1 SlantUp covers 0 to 0.8 and SlantDown 0.2 to 1: the same height,
    // moved by the amount. The wave at a quarter of its width covers 0 to 0.6.
    const auto [top, bottom] = warp_edges(c.shape, c.t, 0.2f);
    EXPECT_NEAR(top, c.top, 1e-6) << int(c.shape);
    EXPECT_NEAR(bottom, c.bottom, 1e-6) << int(c.shape);
  }
}

TEST(wordart, Mapping) {
  const Warp slant = Warp::make(warp_of("textSlantUp", 50000), BOX, 1);
  // The arguments are fractions across and down the text. Halfway across, x is 10 + 0.5 × 100 =
  // 60. The bottom edge has risen by 0.5 × 0.5, so y is 20 + 0.75 × 50 = 57.5.
  const auto [x, y] = slant.map(0.5f, 1);
  EXPECT_FLOAT_EQ(x, 60);
  EXPECT_FLOAT_EQ(y, 20 + (1 - 0.5f * 0.5f) * 50);
  // A NaN position counts as 0. The comparison also shows that no NaN gets through to the result,
  // since NaN is not equal to itself.
  EXPECT_EQ(slant.map(ART_NAN, 0.5f), slant.map(0, 0.5f));
  // The arch's top edge runs over the top of the outer ellipse.
  const Warp arch = Warp::make(warp_of("textArchUp"), BOX, 0.2f);
  const auto [ax, ay] = arch.map(0.5f, 0);
  EXPECT_NEAR(ax, 60, 1e-3);
  EXPECT_NEAR(ay, 20, 1e-3);
}

TEST(wordart, WarpingPaths) {
  const Warp slant = Warp::make(warp_of("textSlantUp"), BOX, 1);
  const fonts::PathBox bounds{0, 0, 1000, 10};
  // 1000 long with a step of max(1000/96, 0.25): 96 pieces; past 256 steps
  // exactly 256.
  const BezierPath long_line = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 1000, 0}});
  EXPECT_EQ(warp_path(long_line, bounds, slant).elements.size(), 1u + 96);
  // The step still comes from the bounds, about 10.4, so this line would need some 96000 pieces.
  // The limit of 256 keeps a path that runs far outside its bounds from growing without end.
  const BezierPath longer = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 0, 1e6}});
  EXPECT_EQ(warp_path(longer, bounds, slant).elements.size(), 1u + 256);
  // A line of no length must still come out as one piece: dividing its length by the step gives 0,
  // and dropping the line would change the element count. The close passes through as a close.
  const BezierPath still = path_of({{Kind::MoveTo, 5, 5}, {Kind::LineTo, 5, 5}, {Kind::Close, 0, 0}});
  const BezierPath bent = warp_path(still, bounds, slant);
  ASSERT_EQ(bent.elements.size(), 3u);
  EXPECT_EQ(bent.elements[1].kind, Kind::LineTo);
  EXPECT_EQ(bent.elements[2].kind, Kind::Close);
  // A line without a current point starts one; curves come out flat.
  const BezierPath lone = path_of({{Kind::LineTo, 5, 5}});
  EXPECT_EQ(warp_path(lone, bounds, slant).elements[0].kind, Kind::MoveTo);
  BezierPath curve = path_of({{Kind::MoveTo, 0, 0}});
  fonts::PathEl c;
  c.kind = Kind::CurveTo;
  // Two control points, then the end point.
  c.points = {fonts::PathPoint{0, 10}, {10, 10}, {10, 0}};
  curve.elements.push_back(c);
  for (const auto& el : warp_path(curve, bounds, slant).elements) EXPECT_NE(el.kind, Kind::CurveTo);
  EXPECT_FALSE(path_box(BezierPath{}));
  // A point that is not a number gives no box, just like an empty path, so callers must test the
  // result before using it.
  EXPECT_FALSE(path_box(path_of({{Kind::MoveTo, ART_NAN, 0}})));
}

// Three corners and a close, with a box of 10 by 10 from the origin. The reflection and gradient
// numbers below rest on that box, and the reflection test reads elements[2], the corner at (10,
// 10).
BezierPath square() {
  return path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 10, 0}, {Kind::LineTo, 10, 10}, {Kind::Close, 0, 0}});
}

// Null when the layer is painted with something other than a solid colour. The pointer looks into
// the layer, so it is good only as long as the layer lives.
const ArtPaint::Solid* solid(const ArtLayer& l) { return std::get_if<ArtPaint::Solid>(&l.paint.value); }

TEST(wordart, LayersOfPlainText) {
  const Rgb text{10, 20, 30};
  const auto plain = art_layers(square(), doc::TextEffects::empty(), text, 0.8f);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_TRUE(solid(plain[0]));
  EXPECT_EQ(solid(plain[0])->color, text);
  EXPECT_FLOAT_EQ(solid(plain[0])->alpha, 0.8f);
  EXPECT_FALSE(plain[0].stroke);
  // Alpha is held to 0 to 1, and NaN counts as fully opaque, so a bad value does not make the text
  // vanish.
  const std::pair<float, float> alphas[] = {{1.5f, 1}, {-1, 0}, {ART_NAN, 1}};
  for (const auto& [in, out] : alphas)
    EXPECT_FLOAT_EQ(solid(art_layers(square(), {}, text, in)[0])->alpha, out) << in;
  EXPECT_TRUE(art_layers(BezierPath{}, doc::TextEffects::empty(), text, 1).empty());
  doc::TextEffects shadowed;
  shadowed.shadow = doc::Shadow{};
  // One coordinate that is not a number is enough to drop every layer, the shadow included,
  // although the second point is fine.
  EXPECT_TRUE(art_layers(path_of({{Kind::MoveTo, ART_NAN, 1}, {Kind::LineTo, 2, 2}}), shadowed, text, 1).empty());
}

TEST(wordart, OutlinesAndReflections) {
  doc::TextEffects hollow;
  hollow.fill = doc::TextFill::none();
  hollow.outline = doc::TextOutline{Rgb{200, 0, 0}, 0.1f, 50};
  hollow.reflection = doc::Reflection{50, 0, 4, 0.5f};
  // The reflection comes first and the outline after it, so the text is painted over its
  // reflection. With no fill, the reflection takes the outline's colour.
  const auto layers = art_layers(square(), hollow, Rgb{}, 1);
  ASSERT_EQ(layers.size(), 2u);
  const auto* linear = std::get_if<ArtPaint::Linear>(&layers[0].paint.value);
  ASSERT_TRUE(linear);
  ASSERT_EQ(linear->stops.size(), 2u);
  EXPECT_EQ(linear->stops[0].color, (Rgb{200, 0, 0}));
  EXPECT_FLOAT_EQ(linear->stops[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(linear->stops[1].alpha, 0);
  // Mirrored below the text; a size of 0 still spans 1 % of its height.
  EXPECT_FLOAT_EQ(linear->start.y, 14);
  EXPECT_FLOAT_EQ(linear->end.y, 14 + 0.1f);
  // Mirroring turns y into 2 × bottom + gap - y. With the bottom at 10 and a gap of 4, the corner
  // at y = 10 lands at 14, where the gradient starts, and the top at y = 0 lands at 24.
  EXPECT_DOUBLE_EQ(layers[0].path.elements[2].points[0].y, 2 * 10 + 4 - 10);
  ASSERT_TRUE(layers[1].stroke);
  // The outline asked for is 0.1 wide and is raised to the thinnest stroke, 0.25.
  EXPECT_FLOAT_EQ(*layers[1].stroke, 0.25f);
  EXPECT_FLOAT_EQ(solid(layers[1])->alpha, 0.5f);
  // An outline without a colour is not drawn.
  doc::TextEffects colourless;
  colourless.outline = doc::TextOutline{std::nullopt, 2, 0};
  EXPECT_EQ(art_layers(square(), colourless, Rgb{}, 1).size(), 1u);
}

TEST(wordart, ShadowsAndGlows) {
  doc::TextEffects fx;
  // 405 degrees wraps round to 45. The path's first point is the origin, so its coordinates in the
  // shadow layer are the offset itself, about 7.07 each way for a distance of 10.
  fx.shadow = doc::Shadow{Rgb{0, 0, 0}, 60, 0, 10, 405, false};
  const auto sharp = art_layers(square(), fx, Rgb{}, 1);
  ASSERT_EQ(sharp.size(), 2u);
  EXPECT_FALSE(sharp[0].stroke);
  EXPECT_NEAR(sharp[0].path.elements[0].points[0].x, 10 * std::cos(45 * 0.017453292), 1e-5);
  EXPECT_NEAR(sharp[0].path.elements[0].points[0].y, 10 * std::sin(45 * 0.017453292), 1e-5);
  // Angles run clockwise on the page because y grows downwards: -90 acts as 270 and puts the
  // shadow 10 above the text. NaN falls back to 45.
  const std::pair<float, double> angles[] = {{-90, 270}, {ART_NAN, 45}};
  for (const auto& [angle, acts] : angles) {
    fx.shadow->angle = angle;
    const auto moved = art_layers(square(), fx, Rgb{}, 1);
    EXPECT_NEAR(moved[0].path.elements[0].points[0].y, 10 * std::sin(acts * 0.017453292), 1e-4) << angle;
  }
  fx.shadow->blur = 8;
  fx.shadow->angle = 45;
  const auto blurred = art_layers(square(), fx, Rgb{}, 1);
  bool stroked = false;
  // The last layer is the text itself, so the loop stops before it. Blur has to show up as a
  // stroke in at least one of the shadow layers underneath.
  for (size_t i = 0; i + 1 < blurred.size(); ++i) stroked |= blurred[i].stroke.has_value();
  EXPECT_TRUE(stroked);
  fx.shadow.reset();
  // A glow of size 0 adds no layer, leaving just the text.
  fx.glow = doc::Glow{Rgb{0, 255, 0}, 0, 0};
  EXPECT_EQ(art_layers(square(), fx, Rgb{}, 1).size(), 1u);
  fx.glow->size = 6;
  const auto glowing = art_layers(square(), fx, Rgb{}, 1);
  ASSERT_GT(glowing.size(), 1u);
  // The glow is built from strokes alone and lies under the text, which stays the last layer and
  // is filled.
  for (size_t i = 0; i + 1 < glowing.size(); ++i) EXPECT_TRUE(glowing[i].stroke);
  EXPECT_FALSE(glowing.back().stroke);
}

TEST(wordart, GradientFill) {
  doc::TextEffects fx;
  // Stops hold a position in percent, a colour and a transparency in percent, so 100 becomes
  // offset 1 and 50 becomes alpha 0.5. An angle of 90 runs the gradient straight down the middle
  // of the box, from (5, 0) to y = 10.
  fx.fill = doc::TextFill::gradient({{0, Rgb{255, 0, 0}, 0}, {100, Rgb{0, 0, 255}, 50}}, 90);
  const auto layers = art_layers(square(), fx, Rgb{}, 1);
  ASSERT_EQ(layers.size(), 1u);
  const auto* linear = std::get_if<ArtPaint::Linear>(&layers[0].paint.value);
  ASSERT_TRUE(linear);
  EXPECT_FLOAT_EQ(linear->stops[1].offset, 1);
  EXPECT_FLOAT_EQ(linear->stops[1].alpha, 0.5f);
  EXPECT_NEAR(linear->start.x, 5, 1e-5);
  EXPECT_NEAR(linear->start.y, 0, 1e-5);
  EXPECT_NEAR(linear->end.y, 10, 1e-5);
}

// The shadow and glow of a shape drawn by its outline: shadow bands fill
// the moved outline (and stroke it where they reach beyond), glow bands
// stroke it in place; an outlined shape reaches half its line further, an
// outline alone casts strokes only.
TEST(wordart, OutlineEffects) {
  // Hides the helper of the same name. This outline has all four corners, with a box from 0 to 10
  // both ways.
  const BezierPath square = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 10, 0}, {Kind::LineTo, 10, 10},
                                     {Kind::LineTo, 0, 10}, {Kind::Close, 0, 0}});
  doc::ShapeEffects sharp;
  sharp.shadow = doc::Shadow{};
  sharp.shadow->blur = 0;
  sharp.shadow->distance = 3;
  sharp.shadow->angle = 0;
  {
    // One band at the outline: one fill, moved 3 to the right, at 40 %.
    const auto layers = outline_effects(square, sharp, true, false, 1);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_FALSE(layers[0].stroke);
    EXPECT_EQ(path_box(layers[0].path)->x0, 3);
    EXPECT_EQ(path_box(layers[0].path)->x1, 13);
    EXPECT_FLOAT_EQ(std::get<ArtPaint::Solid>(layers[0].paint.value).alpha, 0.4f);
    // With a 2 pt outline the band reaches 1 pt beyond: a fill and a 2 pt
    // stroke.
    const auto outlined = outline_effects(square, sharp, true, true, 2);
    ASSERT_EQ(outlined.size(), 2u);
    EXPECT_FALSE(outlined[0].stroke);
    // A stroke is centred on the outline, so reaching 1 beyond it takes a width of 2.
    EXPECT_EQ(outlined[1].stroke, 2.0f);
  }
  doc::ShapeEffects glow;
  glow.glow = doc::Glow{};
  glow.glow->size = 4;
  {
    // The expected counts come from the bands themselves, so the test does not depend on how many
    // bands a glow is split into.
    const auto bands = doc::effects::bands(0, 4, 0.4f);
    const auto layers = outline_effects(square, glow, true, false, 1);
    // A fill under the shape and a stroke for every band beyond it.
    size_t strokes = 0;
    for (const ArtLayer& l : layers) {
      // The path stays where it is; a glow grows by its stroke width, which path_box does not
      // count.
      EXPECT_EQ(path_box(l.path)->x0, 0);
      strokes += l.stroke.has_value();
    }
    size_t beyond = 0;
    // A band within 0.05 of the outline counts as lying on it and gets a fill but no stroke.
    for (const auto& b : bands) beyond += b.offset > 0.05f;
    EXPECT_EQ(strokes, beyond);
    EXPECT_EQ(layers.size(), bands.size() + beyond);
    // Only outlined: strokes of the line's width and more, none filled.
    const auto lines = outline_effects(square, glow, false, true, 1);
    ASSERT_EQ(lines.size(), bands.size());
    // Half the line's width is added to the reach on each side: with a line of 1, a band at offset
    // 3 is stroked 1 + 2 × 3 = 7 wide.
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_FLOAT_EQ(*lines[k].stroke, 1 + 2 * bands[k].offset);
  }
  // Nothing to cast from, nothing to cast, or nothing to draw by.
  EXPECT_TRUE(outline_effects(square, glow, false, false, 1).empty());
  EXPECT_TRUE(outline_effects(square, doc::ShapeEffects{}, true, true, 1).empty());
  EXPECT_TRUE(outline_effects(BezierPath{}, sharp, true, true, 1).empty());
}


// Bands inside an outline fill it shrunk into its box made smaller by the
// band's depth; the object's opacity scales every band.
TEST(wordart, OutlineEffectsInsideAndSeeThrough) {
  const BezierPath square = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 10, 0}, {Kind::LineTo, 10, 10},
                                     {Kind::LineTo, 0, 10}, {Kind::Close, 0, 0}});
  doc::ShapeEffects blurred;
  blurred.shadow = doc::Shadow{};
  blurred.shadow->blur = 6;
  blurred.shadow->distance = 0;
  // A blur of 6 spreads 3 to each side of the outline. With a distance of 0 the shadow is not
  // moved, so the boxes below show nothing but the shrinking.
  const auto bands = doc::effects::bands(-3, 3, 0.4f);
  const auto layers = outline_effects(square, blurred, true, false, 1);
  // k walks the layers while the loop walks the bands, because a band may take more than one
  // layer: one fill inside or on the outline, a fill and then a stroke beyond it.
  size_t k = 0;
  for (const auto& b : bands) {
    ASSERT_LT(k, layers.size());
    const auto box = path_box(layers[k].path);
    EXPECT_FALSE(layers[k].stroke);
    // A band at offset -2, for example, fills the outline shrunk to a box from 2 to 8.
    if (b.offset < -0.05f) {
      EXPECT_NEAR(box->x0, -b.offset, 1e-5);
      EXPECT_NEAR(box->x1, 10 + b.offset, 1e-5);
      EXPECT_NEAR(box->y1, 10 + b.offset, 1e-5);
      ++k;
      continue;
    }
    EXPECT_EQ(box->x0, 0);
    ++k;
    if (b.offset > 0.05f) {
      ASSERT_LT(k, layers.size());
      EXPECT_EQ(layers[k].stroke, 2 * b.offset);
      ++k;
    }
  }
  // No layer may be left over once each band has taken its own.
  EXPECT_EQ(k, layers.size());
  // Opacity: each band at its share; out of range and NaN held.
  struct Case {
    float opacity;
    float scale;
  };
  // An opacity of 2 is held to 1, and NaN counts as 1.
  for (const Case c : {Case{0.5f, 0.5f}, Case{2, 1}, Case{ART_NAN, 1}}) {
    const auto seen = outline_effects(square, blurred, true, false, 1, c.opacity);
    ASSERT_EQ(seen.size(), layers.size());
    for (size_t i = 0; i < seen.size(); ++i)
      EXPECT_FLOAT_EQ(std::get<ArtPaint::Solid>(seen[i].paint.value).alpha,
                      c.scale * std::get<ArtPaint::Solid>(layers[i].paint.value).alpha);
  }
  // At opacity 0 the layers are left out rather than painted with an alpha of 0.
  EXPECT_TRUE(outline_effects(square, blurred, true, false, 1, 0).empty());
}

// Shrinking maps the outline into the smaller box; nothing is left once
// the box is gone.
TEST(wordart, ShrunkOutlines) {
  const BezierPath tri = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 20, 0}, {Kind::LineTo, 10, 10}, {Kind::Close, 0, 0}});
  // Each axis is scaled by itself: x goes from 0..20 to 2..18, a factor of 0.8, and y from 0..10
  // to 2..8, a factor of 0.6. The tip at x = 10 stays at 2 + 10 × 0.8 = 10.
  const BezierPath in = shrunk(tri, 2);
  ASSERT_EQ(in.elements.size(), tri.elements.size());
  const auto box = path_box(in);
  EXPECT_DOUBLE_EQ(box->x0, 2);
  EXPECT_DOUBLE_EQ(box->x1, 18);
  EXPECT_DOUBLE_EQ(box->y1, 8);
  EXPECT_DOUBLE_EQ(in.elements[2].points[0].x, 10);
  // The box is 10 high, so a depth of 5 from both sides leaves no height and 6 would turn it
  // inside out. NaN and infinity give an empty path as well.
  for (const double depth : {5.0, 6.0, double(ART_NAN), std::numeric_limits<double>::infinity()}) EXPECT_TRUE(shrunk(tri, depth).empty()) << depth;
  EXPECT_TRUE(shrunk(BezierPath{}, 1).empty());
}

// The soft edge: the bands from minus the radius (held to half the
// smaller side) to 0 as shrinking fills, each in the shape's fill scaled by
// its alpha.
TEST(wordart, SoftEdgeLayers) {
  const BezierPath wide = path_of({{Kind::MoveTo, 0, 0}, {Kind::LineTo, 40, 0}, {Kind::LineTo, 40, 8},
                                   {Kind::LineTo, 0, 8}, {Kind::Close, 0, 0}});
  doc::ShapeEffects fx;
  // Half the smaller side is 8 / 2 = 4, so the radius of 30 is held to 4 and the bands start at
  // -4.
  fx.soft_edge = 30;
  const auto bands = doc::effects::bands(-4, 0, 1);
  const geom::Rect box{0, 0, 40, 8};
  draw::ShapePaint half;
  half.fill_alpha = 0.5f;
  const auto solid = soft_edge_layers(wide, fx, shape_fill_paint(Rgb{1, 2, 3}, half, box));
  ASSERT_EQ(solid.size(), bands.size());
  for (size_t k = 0; k < bands.size(); ++k) {
    EXPECT_FALSE(solid[k].stroke);
    // The top of the shrunk box lies as deep as the band, which ties each layer to its band in
    // order.
    EXPECT_NEAR(path_box(solid[k].path)->y0, -bands[k].offset, 1e-5);
    EXPECT_FLOAT_EQ(std::get<ArtPaint::Solid>(solid[k].paint.value).alpha, 0.5f * bands[k].alpha);
  }
  draw::ShapePaint grad;
  grad.fill = doc::LookFill{};
  grad.fill->kind = doc::LookFill::Kind::Gradient;
  // The stops are given from last to first on purpose: the paint has to sort them by position. The
  // blue stop's 50 percent transparency then multiplies with each band's alpha.
  grad.fill->stops = {{100, Rgb{0, 0, 255}, 50}, {0, Rgb{255, 0, 0}, 0}};
  const auto graded = soft_edge_layers(wide, fx, shape_fill_paint(Rgb{}, grad, box));
  ASSERT_EQ(graded.size(), bands.size());
  for (size_t k = 0; k < bands.size(); ++k) {
    const auto& lin = std::get<ArtPaint::Linear>(graded[k].paint.value);
    ASSERT_EQ(lin.stops.size(), 2u);
    EXPECT_EQ(lin.stops[0].color, (Rgb{255, 0, 0}));  // in order of position
    EXPECT_FLOAT_EQ(lin.stops[0].alpha, bands[k].alpha);
    EXPECT_FLOAT_EQ(lin.stops[1].alpha, 0.5f * bands[k].alpha);
  }
  EXPECT_TRUE(soft_edge_layers(wide, doc::ShapeEffects{}, shape_fill_paint(Rgb{}, half, box)).empty());
  EXPECT_TRUE(soft_edge_layers(BezierPath{}, fx, shape_fill_paint(Rgb{}, half, box)).empty());
}

// How much of a shape's shadow and glow shows.
TEST(wordart, EffectsOpacity) {
  draw::ShapePaint half;
  half.fill_alpha = 0.25f;
  // Keeps the alpha of 0.25, so the expected 1 shows that a set LookFill takes the place of
  // fill_alpha here.
  draw::ShapePaint graded = half;
  graded.fill = doc::LookFill{};
  struct Case {
    bool filled, outlined;
    std::optional<draw::ShapePaint> paint;
    float want;
  };
  const Case cases[] = {
      {true, false, half, 0.25f},  {true, true, half, 1},       {false, true, half, 1},
      {true, false, graded, 1},    {true, false, std::nullopt, 1},
  };
  // The fill's alpha counts when the shape is filled, has no outline and has no LookFill. An
  // outline, a LookFill or a missing paint gives full opacity.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(effects_opacity(c.filled, c.outlined, c.paint), c.want);
}

}  // namespace
}  // namespace brivel::layout::display
