// Draw items, display options, shape and graphic draws, placed-item draws.

#include "layout/display/draw.h"
#include "layout/display/item_draws.h"
#include "layout/display/options.h"
#include "layout/display/shape_draws.h"
#include "layout/page/placed.h"

#include "doc/core/revision.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "fonts/font_db.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::layout::display {
namespace {

// Non-finite inputs for the draw code. NaN compares unequal even to itself, so the tests below
// check the fallback value or the dumped text that results, not a NaN.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr Rgb RED{255, 0, 0};

TEST(DrawItems, SegPathKeepsOrderAndTreatsUnknownKindsAsMoves) {
  using K = fonts::PathEl::Kind;
  // A path starting with a line keeps it first; kind 7 acts as a move.
  const std::vector<Seg> segs = {Seg::line(1, 2), Seg::cubic(1, 2, 3, 4, 5, 6), Seg{7, {8, 9, 0, 0, 0, 0}},
                                 Seg::close(), Seg::move(10, 11)};
  const BezierPath p = seg_path(segs);
  // A fatal check: with fewer elements the test ends here, before the indexing below could read
  // past the end.
  ASSERT_EQ(p.elements.size(), 5u);
  EXPECT_EQ(p.elements[0].kind, K::LineTo);
  EXPECT_EQ(p.elements[0].points[0], (fonts::PathPoint{1, 2}));
  EXPECT_EQ(p.elements[1].kind, K::CurveTo);
  // A cubic holds two control points and then its end, so index 2 is where the curve arrives: the
  // last pair, (5, 6).
  EXPECT_EQ(p.elements[1].points[2], (fonts::PathPoint{5, 6}));
  EXPECT_EQ(p.elements[2].kind, K::MoveTo);
  EXPECT_EQ(p.elements[2].points[0], (fonts::PathPoint{8, 9}));
  EXPECT_EQ(p.elements[3].kind, K::Close);
  EXPECT_EQ(p.elements[4].kind, K::MoveTo);
}

// Turned moves a point by quarter turns about an origin, with y growing downwards. For (10, 2)
// from (100, 50), turn 1 gives (100 - 2, 50 + 10) = (98, 60) and turn 2 gives (100 + 2, 50 - 10) =
// (102, 40).
TEST(DrawItems, TurnedAndSpunMapping) {
  const draw::Turned t1{{}, {100, 50}, 1};
  const draw::Turned t2{{}, {100, 50}, 2};
  EXPECT_EQ(turned_point(t1, {10, 2}), (geom::Point{98, 60}));
  EXPECT_EQ(turned_point(t2, {10, 2}), (geom::Point{102, 40}));
  // 370 paints like 10 and −90 like 270.
  const geom::Point p{30, 5};
  // Spinning goes through sines and cosines in float, so angles a full turn apart agree only to
  // rounding; an exact comparison could fail.
  const auto near = [](geom::Point a, geom::Point b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
  };
  EXPECT_TRUE(near(spun_point({{}, 370, false, false, {10, 10}}, p), spun_point({{}, 10, false, false, {10, 10}}, p)));
  EXPECT_TRUE(near(spun_point({{}, -90, false, false, {10, 10}}, p), spun_point({{}, 270, false, false, {10, 10}}, p)));
  // With y downwards a positive angle turns clockwise on the page: a quarter turn about the origin
  // takes (1, 0), to the right, to (0, 1), below.
  EXPECT_TRUE(near(spun_point({{}, 90, false, false, {0, 0}}, {1, 0}), {0, 1}));
}

// Builds Clip > Spun > Figure > FillRect from the inside out, moving each list into its parent,
// then changes a copy at the deepest level and expects the source to stay as it was.
TEST(DrawItems, DeepCopyOfNestedLists) {
  DrawList inner;
  inner.emplace_back(draw::FillRect{{1, 2, 3, 4}, 1, RED});
  DrawList figure;
  figure.emplace_back(draw::Figure{"chart", std::move(inner), doc::GraphicKind::Chart});
  DrawList spun_list;
  spun_list.emplace_back(draw::Spun{std::move(figure), 30, false, false, {5, 5}});
  DrawList list;
  list.emplace_back(draw::Clip{std::move(spun_list), {0, 0, 10, 10}});
  // This snapshot is a copy too: if copies shared their children it would change along with the
  // list and still equal it. The inequality and the dump at the end are what catch sharing.
  const DrawList before = list;
  DrawList copy = list;
  // Three steps down from the Clip: its items hold the Spun, the Spun's hold the Figure, the
  // Figure's hold the FillRect.
  auto& fill = *copy[0].items()->at(0).items()->at(0).items()->at(0).as<draw::FillRect>();
  fill.color = Rgb{0, 0, 255};
  // Empties the Figure's list in the copy, which destroys the rectangle that fill refers to; fill
  // must not be used after this.
  copy[0].items()->at(0).items()->at(0).items()->clear();
  EXPECT_EQ(list, before);
  EXPECT_NE(copy, list);
  EXPECT_EQ(dump(list),
            "Clip (0,0,10,10)\n"
            "  Spun 30 centre=(5,5)\n"
            "    Figure chart \"chart\"\n"
            "      FillRect (1,2,3,4) FF0000\n");
}

TEST(DisplayOptions, NamesParsingAndAuthors) {
  EXPECT_EQ(parse_insert_mark("bold"), InsertMark::Bold);
  // Names are matched by exact case, and a name that is not known gives nullopt rather than a
  // default.
  EXPECT_EQ(parse_insert_mark("Bold"), std::nullopt);
  EXPECT_EQ(parse_delete_mark("doubleStrikethrough"), DeleteMark::DoubleStrikethrough);
  EXPECT_EQ(parse_delete_mark(""), std::nullopt);
  EXPECT_EQ(parse_change_bar("right"), ChangeBar::Right);
  EXPECT_EQ(parse_balloon_mode("inline"), BalloonMode::Inline);
  // Values outside the enum still get a name, each enum having its own fallback, so a bad cast
  // yields usable text.
  EXPECT_EQ(name(static_cast<InsertMark>(200)), "none");
  EXPECT_EQ(name(static_cast<DeleteMark>(7)), "colorOnly");
  EXPECT_EQ(name(static_cast<BalloonMode>(9)), "commentsAndFormatting");
  EXPECT_EQ(name(ChangeBar::Outside), "outside");
  // The third flag is paragraphs. The JSON lists its keys alphabetically, so it comes second
  // there: the position in this initialiser is not the position in the text.
  const FormattingMarks marks{false, false, true, false};
  EXPECT_EQ(marks.to_json().to_compact(), R"({"hidden":false,"paragraphs":true,"spaces":false,"tabs":false})");
  std::vector<doc::Revision> revs;
  for (const char* a : {"A", "B", "A", "C"}) revs.push_back(doc::Revision::make(doc::RevisionKind::Insert, a, ""));
  // Authors are numbered by first appearance, repeats skipped: A, B, A, C gives A 0, B 1, C 2. An
  // author not in the list gets 0, the same as the first author, so 0 does not prove a match.
  EXPECT_EQ(author_index(revs, "B"), 1u);
  EXPECT_EQ(author_index(revs, "C"), 2u);
  EXPECT_EQ(author_index(revs, "D"), 0u);
  EXPECT_EQ(author_index({}, "A"), 0u);
  const DisplayOptions raster = DisplayOptions::raster();
  EXPECT_TRUE(raster.dim_headers && raster.markup && !raster.dim_body && !raster.any_mark());
  DisplayOptions all;
  // One switch stands for the four separate marks: they are left at their defaults here, and
  // marks_in_effect still reports each as on.
  all.all_marks = true;
  EXPECT_EQ(all.marks_in_effect(), (FormattingMarks{true, true, true, true}));
}

// Runs shape_draws without fill, effects, freeform or look and returns the dump. As no fill is
// passed, a filled path in the result can only be an arrowhead.
std::string shape_dump(geom::Rect r, doc::ShapeKind kind, std::optional<Rgb> line, float width,
                       std::optional<Arrows> arrows) {
  DrawList out;
  shape_draws(r, kind, std::nullopt, line, width, {}, nullptr, arrows, false, out);
  return dump(out);
}

// Checks the exact items and their order: the line first, then the arrowhead at the start, then
// the one at the end. Heads are separate paths filled in the line's colour with no line of their
// own.
TEST(ShapeDraws, ConnectorsLinesAndArrowheads) {
  using K = doc::ShapeKind;
  struct Case {
    const char* name;
    // The line runs from (x, y) to (x + w, y + h), so a width or height of 0 is valid and means a
    // vertical or level line.
    geom::Rect rect;
    K kind;
    // Without a colour no arrowheads are drawn, even when they are asked for: a head has no other
    // colour to take.
    std::optional<Rgb> line;
    float width;
    std::optional<Arrows> arrows;
    const char* expected;
  };
  // The first flag is the head at the start, the second the one at the end.
  const Arrows both{true, true};
  // Worked example, the line kind at width 4: from (0,0) to (30,40) the direction is (0.6, 0.8)
  // and the head is 14 long, so its base is centred on (8.4, 11.2). Half the base is 6.3, or 0.45
  // of the length; across the line that is (5.04, -3.78), giving the corners (13.44, 7.42) and
  // (3.36, 14.98).
  const Case cases[] = {
      {"connector: path, start, end", {10, 20, 100, 0}, K::StraightConnector, RED, 1, both,
       "Path fill=none line=FF0000 w=1 M(10,20) L(110,20)\n"
       "Path fill=FF0000 line=none w=0 M(10,20) L(17,16.85) L(17,23.15) Z\n"
       "Path fill=FF0000 line=none w=0 M(110,20) L(103,23.15) L(103,16.85) Z\n"},
      // The line kind runs along the painters' diagonal, top-left to bottom-right.
      {"line kind", {0, 0, 30, 40}, K::Line, RED, 4, both,
       "Shape line (0,0,30,40) fill=none line=FF0000 w=4\n"
       "Path fill=FF0000 line=none w=0 M(0,0) L(13.440001,7.42) L(3.3600006,14.98) Z\n"
       "Path fill=FF0000 line=none w=0 M(30,40) L(16.559998,32.579998) L(26.64,25.019999) Z\n"},
      // A level line (a group's connecting rule) has an empty box: its path.
      {"level line", {10, 20, 100, 0}, K::Line, RED, 2, Arrows{false, true},
       "Path fill=none line=FF0000 w=2 M(10,20) L(110,20)\n"
       "Path fill=FF0000 line=none w=0 M(110,20) L(103,23.15) L(103,16.85) Z\n"},
      {"line without colour", {0, 0, 30, 40}, K::Line, std::nullopt, 1, both,
       "Shape line (0,0,30,40) fill=none line=none w=1\n"},
      {"no extra record", {0, 0, 30, 40}, K::StraightConnector, RED, 1, std::nullopt,
       "Path fill=none line=FF0000 w=1 M(0,0) L(30,40)\n"},
      {"elbow 0 wide is vertical", {0, 0, 0, 40}, K::ElbowConnector, RED, 1, Arrows{true, false},
       "Path fill=none line=FF0000 w=1 M(0,0) L(0,0) L(0,40) L(0,40)\n"
       "Path fill=FF0000 line=none w=0 M(0,0) L(3.1499999,7) L(-3.1499999,7) Z\n"},
      {"elbow 0.02 wide is horizontal", {0, 0, 0.02f, 40}, K::ElbowConnector, RED, 1, Arrows{true, false},
       "Path fill=none line=FF0000 w=1 M(0,0) L(0.01,0) L(0.01,40) L(0.02,40)\n"
       "Path fill=FF0000 line=none w=0 M(0,0) L(7,-3.1499999) L(7,3.1499999) Z\n"},
  };
  // The two elbow cases lie on either side of the width at which the first leg counts as level. At
  // 0 the head follows the vertical leg; at 0.02 it follows the short level leg, which turns at
  // half the width, 0.01.
  for (const Case& c : cases)
    EXPECT_EQ(shape_dump(c.rect, c.kind, c.line, c.width, c.arrows), c.expected) << c.name;
}

// A shape read with a named preset and paint the kind and colours do not
// hold: drawn by the preset's outline with that paint while the shape's
// fields still hold what was read; an unknown preset by its box, named.
TEST(ShapeDraws, PresetLooksAndPaint) {
  using K = doc::ShapeKind;
  const geom::Rect box{10, 10, 100, 40};
  const Rgb blue{0, 0, 255};
  // Draws the same box, fill, line and width for each look, so differences between the results
  // below come from the look and the kind alone.
  const auto draw = [&](const doc::ShapeLook& look, K kind) {
    DrawList out;
    shape_draws(box, kind, blue, RED, 2, {}, nullptr, std::nullopt, false, out, &look);
    return out;
  };
  doc::ShapeLook arrow;
  arrow.preset = "leftArrow";
  {
    // The kind is only the general arrow; the direction comes from the preset. In the box from
    // (10,10) to (110,50) the head reaches 20 in from the left edge, and the shaft runs between y
    // 20 and 40 about the middle at 30.
    const DrawList out = draw(arrow, K::Arrow);
    ASSERT_EQ(out.size(), 1u);
    // The tip on the left, the shaft a half of the height by default.
    EXPECT_EQ(dump(out), "Path fill=0000FF line=FF0000 w=2 M(110,20) L(30,20) L(30,10) L(10,30) L(30,50) L(30,40) "
                         "L(110,40) Z\n");
    // An empty stand_in means the outline is the preset's own; otherwise it holds the name of the
    // preset that the box stands in for.
    EXPECT_TRUE(out[0].as<draw::Path>()->stand_in.empty());
    // Drawn by its outline, it keeps its shadow and glow.
    doc::ShapeEffects fx;
    fx.shadow = doc::Shadow{};
    fx.glow = doc::Glow{};
    DrawList shadowed;
    // Called directly because the helper above passes no effects. They travel on the one path
    // item, so no further item appears for the shadow or the glow.
    shape_draws(box, K::Arrow, blue, RED, 2, fx, nullptr, std::nullopt, false, shadowed, &arrow);
    ASSERT_EQ(shadowed.size(), 1u);
    ASSERT_TRUE(shadowed[0].as<draw::Path>());
    EXPECT_EQ(shadowed[0].as<draw::Path>()->effects, fx);
  }
  // A preset whose outline is not known, with a dash and a gradient: the paint must survive even
  // though the shape falls back to its box.
  doc::ShapeLook cloud;
  cloud.preset = "cloud";
  cloud.dash = "dash";
  cloud.paint = doc::LookFill{};
  cloud.paint->kind = doc::LookFill::Kind::Gradient;
  cloud.paint->stops = {{0, Rgb{255, 255, 255}, 0}, {100, blue, 50}};
  cloud.paint->angle = 90;
  {
    // Although an ellipse could be drawn as a shape item, the preset takes precedence over the
    // kind, and a path comes out.
    const DrawList out = draw(cloud, K::Ellipse);
    ASSERT_EQ(out.size(), 1u);
    const auto* path = out[0].as<draw::Path>();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->stand_in, "cloud");
    ASSERT_TRUE(path->paint);
    EXPECT_EQ(path->paint->fill, cloud.paint);
    // The dash name is turned into lengths of dash and gap, four on and three off.
    EXPECT_EQ(path->paint->dash, (std::vector<float>{4, 3}));
    std::vector<std::string> names;
    stand_ins(out, names);
    // Collecting twice into one list must not repeat a name, so the warning mentions a preset once
    // however many shapes use it.
    stand_ins(out, names);
    EXPECT_EQ(names, std::vector<std::string>{"cloud"});
    EXPECT_EQ(stand_in_warning(names), "shapes drawn as their box's outline, their outline not known: cloud");
  }
  // A kind drawn exactly keeps its shape item, with a see-through fill.
  doc::ShapeLook decision;
  decision.preset = "flowChartDecision";
  decision.paint = doc::LookFill{};
  decision.paint->alpha = 0.5f;
  {
    // The preset and the kind describe the same diamond, so the item stays a Shape and not a Path;
    // the look's alpha reaches it through the item's paint.
    const DrawList out = draw(decision, K::Diamond);
    ASSERT_EQ(out.size(), 1u);
    const auto* shape = out[0].as<draw::Shape>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, K::Diamond);
    ASSERT_TRUE(shape->paint);
    EXPECT_FLOAT_EQ(shape->paint->fill_alpha, 0.5f);
  }
}

// The gradient line crosses the box through its centre: at 0 degrees from (0, 20) to (100, 20), at
// 90 degrees from the top to the bottom at x = 50.
TEST(ShapeDraws, GradientLineAndPatternMix) {
  const auto [a, b] = gradient_line({0, 0, 100, 40}, 0);
  EXPECT_FLOAT_EQ(a.x, 0);
  EXPECT_FLOAT_EQ(a.y, 20);
  EXPECT_FLOAT_EQ(b.x, 100);
  EXPECT_FLOAT_EQ(b.y, 20);
  const auto [c, d] = gradient_line({0, 0, 100, 40}, 90);
  // The sine and cosine of 90 degrees are inexact in float, hence a tolerance here where the level
  // line needs none.
  EXPECT_NEAR(c.x, 50, 1e-4);
  EXPECT_NEAR(c.y, 0, 1e-4);
  EXPECT_NEAR(d.y, 40, 1e-4);
  doc::LookFill p;
  p.kind = doc::LookFill::Kind::Pattern;
  p.fg = Rgb{0, 0, 0};
  p.bg = Rgb{255, 255, 255};
  p.pattern = "pct25";
  // A pattern is reduced to one colour by the share of foreground in it. With black on white, 25
  // percent leaves 0.75 x 255 = 191.25, rounded to 191; 64 is 63.75 rounded, three quarters black.
  EXPECT_EQ(pattern_mix(p), (Rgb{191, 191, 191}));
  p.pattern = "dkDnDiag";
  EXPECT_EQ(pattern_mix(p), (Rgb{64, 64, 64}));
}

// Width 4 gives 14, or 3.5 times the width. Small widths and NaN stop at 7, and 1000 stops at 700
// instead of reaching 3500, so odd widths cannot give vanishing or boundless heads.
TEST(ShapeDraws, ArrowLengths) {
  EXPECT_EQ(arrow_length(1), 7);
  EXPECT_EQ(arrow_length(4), 14);
  EXPECT_EQ(arrow_length(NaN), 7);
  EXPECT_EQ(arrow_length(1000), 700);
}

TEST(ShapeDraws, FreeformsAndInk) {
  doc::Freeform ink;
  // The freeform has its own 10 x 10 space, which is stretched over the box: in the 20 x 20 box at
  // (100, 100) the point (10, 10) lands on (120, 120).
  ink.w = 10;
  ink.h = 10;
  ink.paths = {doc::FreePath{{{0, 0}, {10, 10}}, false}};
  ink.alpha = 0.5f;
  ink.ink = doc::InkTool::Pen;
  doc::Freeform plain = ink;
  // The two freeforms differ only in the ink tool, so the same call on both shows what being ink
  // changes.
  plain.ink.reset();
  const geom::Rect box{100, 100, 20, 20};
  // The width of 0.1 is below the least a polyline is drawn with: it is dumped as 0.25, while the
  // path without a line keeps 0.1.
  const auto draws = [&](const doc::Freeform& f, std::optional<Rgb> fill, std::optional<Rgb> line, bool hide) {
    DrawList out;
    shape_draws(box, doc::ShapeKind::Freeform, fill, line, 0.1f, {}, &f, std::nullopt, hide, out);
    return dump(out);
  };
  // The hide flag drops ink alone; the plain freeform below is still drawn with it set.
  EXPECT_EQ(draws(ink, std::nullopt, RED, true), "");
  EXPECT_EQ(draws(plain, std::nullopt, RED, true), "Polyline w=0.25 FF0000 alpha=0.5 (100,100) (120,120)\n");
  // An open path with a fill and no line: nothing as ink, an unfilled path otherwise.
  EXPECT_EQ(draws(ink, RED, std::nullopt, false), "");
  EXPECT_EQ(draws(plain, RED, std::nullopt, false), "Path fill=none line=none w=0.1 M(100,100) L(120,120)\n");
  // A freeform kind without freeform is an ordinary shape.
  DrawList out;
  shape_draws(box, doc::ShapeKind::Freeform, RED, RED, 2, {}, nullptr, std::nullopt, false, out);
  EXPECT_EQ(dump(out), "Shape freeform (100,100,20,20) fill=FF0000 line=FF0000 w=2\n");
}

// Graphic items are scaled from the graphic's own size to the target box. Here the factors are 1
// across, as the width is 0, and 100 / 50 = 2 down, so the ellipse at (1, 2, 3, 4) becomes (101,
// 204, 3, 8). Line widths take the mean factor, 1.5: 2 becomes 3.
TEST(GraphicDraws, ScalingPathsTextAndImages) {
  doc::Graphic g;
  g.w = 0;  // unscaled horizontally
  g.h = 50;
  g.items.push_back(doc::GraphicItem::Shape{{1, 2, 3, 4}, doc::ShapeKind::Ellipse, RED, std::nullopt, 2});
  // Two segments must vanish: the line before the first move, which has no start, and the line to
  // NaN. What is left runs from the move straight to (2, 2), scaled to (102, 204).
  g.items.push_back(doc::GraphicItem::Path{
      {doc::PathSeg::line(1, 1), doc::PathSeg::move(0, 0), doc::PathSeg::line(NaN, 1), doc::PathSeg::line(2, 2)},
      std::nullopt, RED, 1});
  g.items.push_back(doc::GraphicItem::Image{{0, 0, 10, 10}, "image1.png"});
  const DrawList out = graphic_draws("Aptos", g, {100, 200, 40, 100}, 0.5f);
  EXPECT_EQ(dump(out),
            "Shape ellipse (101,204,3,8) fill=FF0000 line=none w=3\n"
            "Path fill=none line=FF0000 w=1.5 M(100,200) L(102,204)\n"
            "Picture \"image1.png\" (100,200,10,20) alpha=0.5\n");
}

TEST(GraphicDraws, TextSizeLimits) {
  // The box equals the graphic's size, so nothing is scaled and only the limits act: 1000 is cut
  // to 400, 0.2 raised to 1, and 12 passes unchanged.
  for (const auto& [size, expected] : {std::pair{1000.0f, 400.0f}, std::pair{0.2f, 1.0f}, std::pair{12.0f, 12.0f}}) {
    doc::Graphic g;
    g.w = 100;
    g.h = 100;
    g.items.push_back(doc::GraphicItem::Text{{0, 0, 100, 20}, "Hi", size, RED, false, doc::TextAlign::Left, {}});
    const DrawList out = graphic_draws("Source Sans 3", g, {0, 0, 100, 100}, 1);
    ASSERT_EQ(out.size(), 1u);
    const auto* run = out[0].as<draw::Glyphs>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->size, expected);
    EXPECT_EQ(run->text, "Hi");
    EXPECT_EQ(run->glyphs.size(), 2u);
    EXPECT_EQ(run->glyphs[0].x, 0);
    // Each range gives the bytes of the text that its glyph shows, end excluded: byte 0 for the
    // first letter, byte 1 for the second.
    EXPECT_EQ(run->clusters, (std::vector<ClusterRange>{{0, 1}, {1, 2}}));
  }
  doc::Graphic g;
  g.w = 100;
  g.h = 100;
  // A coordinate that is not a number drops the whole text, since there is no place to draw it at.
  g.items.push_back(doc::GraphicItem::Text{{NaN, 0, 100, 20}, "Hi", 12, RED, false, doc::TextAlign::Left, {}});
  EXPECT_TRUE(graphic_draws("Source Sans 3", g, {0, 0, 100, 100}, 1).empty());
}

TEST(GraphicDraws, TextTakesFallbackFacesAndRightToLeftOrder) {
  // Chart and diagram texts as paragraph text gets them: a character the
  // named font lacks in a face that has it, right-to-left words placed from
  // the right with their glyphs listed in reading order, each glyph with
  // the bytes it shows.
  struct Case {
    const char* text;
    size_t runs;            // one per face and direction (a space the face lacks is a run)
    const char* first_rtl;  // the first character of the right-to-left run
  };
  // In the first row the space is missing from the face of the words, so it becomes a run of its
  // own between them: three runs. In the last row the space stays with the Latin word before it,
  // which leaves two.
  const Case cases[] = {
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D", 3, "\xD7\xA9"},  // Hebrew
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", 1, "\xD8\xB3"},                                // Arabic
      {"Sales \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 2, "\xD7\xA9"},                            // Latin, then Hebrew
  };
  // The fixture faces with these letters (and no space, no Latin).
  fonts::FontDb::global().add_fonts({test::read_bytes(test::data_path("fonts/NotoSansHebrew-Subset.ttf")),
                                     test::read_bytes(test::data_path("fonts/NotoSansArabic-Subset.ttf"))});
  // The fixture faces have to be in the global database before this loop lays out text. Nothing
  // here removes them, so they remain for tests that run later in the same process.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    doc::Graphic g;
    g.w = 100;
    g.h = 100;
    g.items.push_back(doc::GraphicItem::Text{{0, 0, 100, 20}, c.text, 12, RED, false, doc::TextAlign::Center, {}});
    const DrawList out = graphic_draws("Source Sans 3", g, {0, 0, 100, 100}, 1);  // no Hebrew, no Arabic
    size_t missing = 0;
    size_t shown = 0;
    // Points into the draw list, so it is valid only while that list is alive and unchanged.
    const draw::Glyphs* rtl = nullptr;
    for (const Draw& d : out) {
      const auto* run = d.as<draw::Glyphs>();
      ASSERT_NE(run, nullptr);
      ASSERT_EQ(run->clusters.size(), run->glyphs.size());
      // Glyph 0 is a font's missing-character glyph; one of these means no face was found for a
      // character.
      for (const GlyphAt& at : run->glyphs) missing += at.id == 0 ? 1 : 0;
      // The two words of the first row begin with different letters, so this picks out the run of
      // the first word alone.
      if (run->text.starts_with(c.first_rtl)) rtl = run;
      shown += run->text.size();
    }
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(out.size(), c.runs);
    EXPECT_EQ(shown, std::string_view(c.text).size());  // every byte shown once
    ASSERT_NE(rtl, nullptr);
    // Reading order: the first glyph shows the first character and stands
    // rightmost.
    EXPECT_EQ(rtl->clusters.front().first, 0u);
    EXPECT_GT(rtl->glyphs.front().x, rtl->glyphs.back().x);
    // Equal starts are allowed because several glyphs may show the same bytes; a decrease would
    // mean the glyphs are not in reading order.
    for (size_t i = 1; i < rtl->clusters.size(); ++i) EXPECT_LE(rtl->clusters[i - 1].first, rtl->clusters[i].first);
  }
}

// A full turn of 360 or an angle of NaN alone leaves the draws unwrapped. A flip needs the Spun
// item whatever the angle, and the angle is then passed on as it is, even NaN. The centre is that
// of the box: (5, 10) for 10 x 20.
TEST(PlacedDraws, SpunWrapsOnlyWhenItTurnsOrFlips) {
  const auto wrapped = [](geom::Spin spin) {
    DrawList draws;
    draws.emplace_back(draw::FillRect{{0, 0, 1, 1}, 1, RED});
    DrawList out;
    spun(spin, {0, 0, 10, 20}, std::move(draws), out);
    return dump(out);
  };
  EXPECT_EQ(wrapped({360, false, false}), "FillRect (0,0,1,1) FF0000\n");
  EXPECT_EQ(wrapped({360, false, true}), "Spun 360 flipV centre=(5,10)\n  FillRect (0,0,1,1) FF0000\n");
  EXPECT_EQ(wrapped({NaN, true, false}), "Spun nan flipH centre=(5,10)\n  FillRect (0,0,1,1) FF0000\n");
  EXPECT_EQ(wrapped({NaN, false, false}), "FillRect (0,0,1,1) FF0000\n");
}

// Draws one placed item against an empty document and returns the dump; the items tested here
// bring their own geometry and media names.
std::string placed_dump(const page::Placed& p, const DisplayOptions& o = {}) {
  doc::Document d;
  DrawList out;
  item_in(d, p, o, 1, {}, out);
  return dump(out);
}

TEST(PlacedDraws, RulesFillsAndPictures) {
  struct Case {
    doc::BorderStyle style;
    float width;
    const char* expected;
  };
  // Widths have a floor of 0.25, which 0.1 and NaN both end on, and a thick rule is widened from 1
  // to 1.5. Styles without a line pattern of their own take a near one, as dot-dash does with
  // dashed.
  const Case cases[] = {
      {doc::BorderStyle::Thick, 1, "Line (0,0)-(100,0) w=1.5 000000 solid\n"},
      {doc::BorderStyle::Dotted, 0.1f, "Line (0,0)-(100,0) w=0.25 000000 dotted\n"},
      {doc::BorderStyle::Triple, 2, "Line (0,0)-(100,0) w=2 000000 triple\n"},
      {doc::BorderStyle::DotDash, NaN, "Line (0,0)-(100,0) w=0.25 000000 dashed\n"},
      {doc::BorderStyle::Wave, 3, "Line (0,0)-(100,0) w=3 000000 wavy\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placed_dump(page::Placed{page::Rule{doc::Border{c.style, c.width, {}, 0}, 0, 0, 100, 0}}), c.expected);
  EXPECT_EQ(placed_dump(page::Placed{page::Fill{{1, 2, 3, 4}, RED}}), "FillRect (1,2,3,4) FF0000\n");
  page::Picture pic;
  pic.media = "a.png";
  pic.rect = {0, 0, 10, 10};
  pic.spin = {90, false, false};
  EXPECT_EQ(placed_dump(page::Placed{pic}), "Spun 90 centre=(5,5)\n  Picture \"a.png\" (0,0,10,10)\n");
  // Cells and objects draw nothing.
  EXPECT_EQ(placed_dump(page::Placed{page::Cell{}}), "");
  EXPECT_EQ(placed_dump(page::Placed{page::Object{}}), "");
}

TEST(PlacedDraws, ShadowAngleInsideTurnedGroups) {
  doc::ShapeEffects effects;
  effects.shadow = doc::Shadow{};
  effects.shadow->angle = 45;
  // The shadow has to keep its direction on the page, so the group's turn is taken off first: 45 -
  // 90 = -45, brought into range as 315. The later turn by 90 restores 45. A shadow that rotates
  // with its shape is left alone.
  EXPECT_EQ(shadow_corrected(effects, {90, false, false}).shadow->angle, 315);
  EXPECT_EQ(shadow_corrected(effects, {0, false, false}).shadow->angle, 45);
  effects.shadow->rot_with_shape = true;
  EXPECT_EQ(shadow_corrected(effects, {90, false, false}).shadow->angle, 45);
  // Set back before the effects are copied into the shape; otherwise the group case would show 45
  // uncorrected.
  effects.shadow->rot_with_shape = false;
  // A shape inside a group turned 90: corrected before its own Spun item.
  page::Shape shape;
  shape.rect = {0, 0, 10, 10};
  shape.effects = effects;
  shape.stroke = RED;
  page::Group group;
  group.children.push_back(page::Placed{shape});
  group.rect = {0, 0, 10, 10};
  group.spin = {90, false, false};
  EXPECT_EQ(placed_dump(page::Placed{group}),
            "Spun 90 centre=(5,5)\n"
            "  Clip (0,0,10,10)\n"
            "    Shape rectangle (0,0,10,10) fill=none line=FF0000 w=0 shadow@315\n");
}

// A picture object with just a name and a size; callers set spin, border or effects on the result.
doc::InlineObject image(float w, float h) {
  doc::obj::Image img;
  img.media = "p.png";
  img.w = w;
  img.h = h;
  return doc::InlineObject{img};
}

TEST(PlacedDraws, PictureInGreyWithItsOutline) {
  doc::InlineObject object = image(20, 10);
  // A reference into the object, so the settings below reach the object that is drawn, not a copy.
  auto& img = *object.as<doc::obj::Image>();
  img.grayscale = true;
  img.border = RED;
  // Half of this width, 1, is added at both ends of the top and bottom lines, which therefore run
  // from -1 to 21 and fill the corners; the side lines keep to the box, 0 to 10.
  img.border_width = 2;
  DrawList out;
  object_draws(object, {0, 0, 20, 10}, {}, 1, false, out);
  // The outline is centred on the box's edges; its corners are closed.
  EXPECT_EQ(dump(out),
            "Picture \"p.png\" (0,0,20,10) grey\n"
            "Line (-1,0)-(21,0) w=2 FF0000 solid\n"
            "Line (20,0)-(20,10) w=2 FF0000 solid\n"
            "Line (21,10)-(-1,10) w=2 FF0000 solid\n"
            "Line (0,10)-(0,0) w=2 FF0000 solid\n");
}

// A picture cut to a preset outline: the picture carries the outline and
// its shadow, and its border follows the outline instead of the box.
TEST(PlacedDraws, PictureCutToItsOutline) {
  doc::InlineObject object = image(20, 10);
  auto& img = *object.as<doc::obj::Image>();
  img.geometry = "ellipse";
  img.border = RED;
  img.border_width = 2;
  img.effects.shadow = doc::Shadow{};
  DrawList out;
  object_draws(object, {0, 0, 20, 10}, {}, 1, false, out);
  // One picture and one path for the whole border, where a plain box gives four separate border
  // lines.
  ASSERT_EQ(out.size(), 2u);
  const auto* pic = out[0].as<draw::Picture>();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->effects, img.effects);
  // More segments than a rectangle's outline would need before its close, so the box was not used
  // in place of the ellipse.
  ASSERT_GT(pic->outline.size(), 4u);
  EXPECT_EQ(pic->outline.back().kind, SEG_CLOSE);
  const auto* border = out[1].as<draw::Path>();
  ASSERT_TRUE(border);
  EXPECT_EQ(border->segs, pic->outline);
  EXPECT_EQ(border->line, RED);
  EXPECT_FALSE(border->fill);
  // Every point of the outline lies in the box.
  for (const Seg& seg : pic->outline) {
    if (seg.kind == SEG_CLOSE) continue;
    EXPECT_GE(seg.v[0], -1e-3);
    EXPECT_LE(seg.v[0], 20 + 1e-3);
    EXPECT_GE(seg.v[1], -1e-3);
    EXPECT_LE(seg.v[1], 10 + 1e-3);
  }
  // An unknown outline keeps the box.
  img.geometry = "noSuchShape";
  out.clear();
  object_draws(object, {0, 0, 20, 10}, {}, 1, false, out);
  // The picture and the four lines of an ordinary box border again.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_TRUE(out[0].as<draw::Picture>()->outline.empty());
}

// The y passed in is the bottom of the box. For height 50 at 200 the top is 150, and effect
// margins of 3 on each side shrink the rectangle to (13, 153, 94, 44). A null object has no
// margins, and a negative width becomes 0.
TEST(PlacedDraws, InlineRect) {
  doc::InlineObject pic = image(100, 50);
  std::get<doc::obj::Image>(pic.value).float_.effect = {3, 3, 3, 3};
  EXPECT_EQ(inline_rect(&pic, 10, 200, 100, 50), (geom::Rect{13, 153, 94, 44}));
  EXPECT_EQ(inline_rect(nullptr, 10, 200, -5, 50), (geom::Rect{10, 150, 0, 50}));
  // Turned 90: a 100 × 50 picture in a 50 × 100 box is scaled by 1 and centred.
  doc::InlineObject turned = image(100, 50);
  std::get<doc::obj::Image>(turned.value).float_.rot = 90;
  // The box is 50 x 100 with its centre at (25, 50). The unturned picture, 100 x 50, is centred
  // there, so it starts at (-25, 25) and sticks out until the turn is applied.
  const geom::Rect r = inline_rect(&turned, 0, 100, 50, 100);
  EXPECT_NEAR(r.x, -25, 1e-3);
  EXPECT_NEAR(r.y, 25, 1e-3);
  EXPECT_NEAR(r.w, 100, 1e-3);
  EXPECT_NEAR(r.h, 50, 1e-3);
  // Margins that are infinite, NaN or negative count as 0, and the large one is held to 1584: the
  // height is 2000 - 1584 = 416, and the top stays at 200 - 2000 = -1800.
  std::get<doc::obj::Image>(pic.value).float_.effect = {INF, NaN, -4, 2000};
  EXPECT_EQ(inline_rect(&pic, 10, 200, 100, 2000), (geom::Rect{10, -1800, 100, 416}));
}

TEST(PlacedDraws, GroupsCanvasAndMemberLimit) {
  doc::obj::Group group;
  group.w = 100;
  group.h = 100;
  group.ch_w = 200;
  group.ch_h = 0;  // factor 1 vertically
  // More members than are drawn: output stops at 1000. Across, the factor is 100 / 200 = 0.5, so
  // the member at 2 with width 20 lands at 1 with width 10.
  for (int i = 0; i < 1200; ++i) group.children.emplace_back(float(i), 10.0f, image(20, 20));
  DrawList out;
  object_draws(doc::InlineObject{group}, {0, 0, 100, 100}, {}, 1, false, out);
  ASSERT_EQ(out.size(), 1000u);
  EXPECT_EQ(dump({out[2]}), "Picture \"p.png\" (1,10,10,20)\n");
  group.children.resize(1);
  // A canvas is painted as a rectangle before the members and outside their clip; the flip then
  // wraps both, so background and members are mirrored together.
  group.canvas = doc::CanvasStyle{RED, std::nullopt, 1};
  group.float_.flip_h = true;
  out.clear();
  object_draws(doc::InlineObject{group}, {0, 0, 100, 100}, {}, 1, false, out);
  EXPECT_EQ(dump(out),
            "Spun 0 flipH centre=(50,50)\n"
            "  Shape rectangle (0,0,100,100) fill=FF0000 line=none w=1\n"
            "  Clip (0,0,100,100)\n"
            "    Picture \"p.png\" (0,10,10,20)\n");
}

}  // namespace
}  // namespace brivel::layout::display
