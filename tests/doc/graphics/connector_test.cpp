// Connectors: the sites of every shape kind, their points under rotation
// and flips, the nearest site, routing between two points and two shapes,
// connector paths, re-routing a group until it settles, and the JSON form
// of ShapeExtra.
#include "doc/graphics/connector.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

#include "doc/graphics/shape_extra.h"
#include "doc/object/inline_object.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using connector::Frame;
using geom::Point;
using geom::Rect;
using geom::Spin;
using source_cases::expect_outcomes;
using source_cases::SourceCase;

using test_floats::NaN;

// ASSERT_TRUE leaves just this helper, so a missing point is reported and the caller's loop goes
// on, while the dereferences below never meet an empty optional. The tolerance takes up the
// rounding that turning a point can bring.
void expect_near(const std::optional<Point>& got, Point want, const std::string& what) {
  ASSERT_TRUE(got) << what;
  EXPECT_NEAR(got->x, want.x, 1e-4) << what;
  EXPECT_NEAR(got->y, want.y, 1e-4) << what;
}

TEST(ConnectorSites, EveryKind) {
  using P = std::vector<Point>;
  // A site's number is its place in this list: 0 top, 1 left, 2 bottom, 3 right. The ConnEnd
  // values in the re-routing tests below rest on that order.
  const P four = {{50, 0}, {0, 25}, {50, 50}, {100, 25}};
  // Lines and connectors have two sites, opposite corners of their box: 0 is the start, 1 the end.
  const P two = {{0, 0}, {100, 50}};
  struct Case {
    ShapeKind kind;
    P sites;
  } cases[] = {
      {ShapeKind::Rectangle, four},
      {ShapeKind::RoundedRectangle, four},
      {ShapeKind::Diamond, four},
      {ShapeKind::Arrow, four},
      {ShapeKind::Star, four},
      {ShapeKind::Heart, four},
      {ShapeKind::TextBox, four},
      {ShapeKind::Freeform, four},
      {ShapeKind::Triangle, {{50, 0}, {25, 25}, {0, 50}, {50, 50}, {100, 50}, {75, 25}}},
      {ShapeKind::Line, two},
      {ShapeKind::StraightConnector, two},
      {ShapeKind::ElbowConnector, two},
      {ShapeKind::CurvedConnector, two},
  };
  for (const Case& c : cases) EXPECT_EQ(connector::sites(c.kind, 100, 50), c.sites) << SHAPE_KIND_NAMES[size_t(c.kind)];

  // The ellipse: axis ends and 45-degree points, counter-clockwise from the top.
  const P ellipse = connector::sites(ShapeKind::Ellipse, 100, 100);
  ASSERT_EQ(ellipse.size(), 8u);
  // The expected points repeat the calculation in float so that the exact comparison of the whole
  // list can hold. The decimal check further down ties the result to a number not worked out here.
  const float in = 50 - 0.70710677f * 50;
  const float out = 50 + 0.70710677f * 50;
  EXPECT_EQ(ellipse, (P{{50, 0}, {in, in}, {0, 50}, {in, out}, {50, 100}, {out, out}, {100, 50}, {out, in}}));
  EXPECT_NEAR(ellipse[1].x, 14.644661, 1e-5);

  // A size without a value counts as 0.
  EXPECT_EQ(connector::sites(ShapeKind::Rectangle, NaN, 50)[0], (Point{0, 0}));
  // Just the bad dimension drops to 0: the height of 50 still puts the right middle at y 25.
  EXPECT_EQ(connector::sites(ShapeKind::Rectangle, std::numeric_limits<float>::infinity(), 50)[3], (Point{0, 25}));
}

TEST(ConnectorSites, PointsUnderRotationAndFlips) {
  // The centre is 60/45, so the right middle lies 50 to its right. With y pointing down, a turn by
  // 90 moves that offset from (50, 0) to (0, 50), which gives 60/95. Flips come before the turn:
  // flipH makes it (-50, 0), the turn then (0, -50), hence 60/-5; in the other order the result
  // would be 60/95. Angles a full turn apart, such as -270, 90 and 450, must give the same point.
  const Rect box{10, 20, 100, 50};
  struct Case {
    const char* what;
    ShapeKind kind;
    Spin spin;
    uint32_t site;
    std::optional<Point> point;
  } cases[] = {
      {"right middle", ShapeKind::Rectangle, {0, false, false}, 3, Point{110, 45}},
      {"turned 90", ShapeKind::Rectangle, {90, false, false}, 3, Point{60, 95}},
      {"turned -270", ShapeKind::Rectangle, {-270, false, false}, 3, Point{60, 95}},
      {"turned 450", ShapeKind::Rectangle, {450, false, false}, 3, Point{60, 95}},
      {"turned 180", ShapeKind::Rectangle, {180, false, false}, 3, Point{10, 45}},
      {"flipH", ShapeKind::Rectangle, {0, true, false}, 3, Point{10, 45}},
      {"flipV top", ShapeKind::Rectangle, {0, false, true}, 0, Point{60, 70}},
      {"flipH then turned 90", ShapeKind::Rectangle, {90, true, false}, 3, Point{60, -5}},
      {"both flips", ShapeKind::Triangle, {0, true, true}, 0, Point{60, 70}},
      {"angle without value", ShapeKind::Rectangle, {NaN, false, false}, 3, Point{110, 45}},
      {"connector end", ShapeKind::StraightConnector, {0, false, false}, 1, Point{110, 70}},
      {"ellipse bottom turned 90", ShapeKind::Ellipse, {90, false, false}, 4, Point{35, 45}},
      {"site past the list", ShapeKind::Rectangle, {0, false, false}, 4, std::nullopt},
      {"site past a connector's", ShapeKind::CurvedConnector, {0, false, false}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = connector::site_point(c.kind, box, c.spin, c.site);
    // A site number past the list has to give an empty result, not a point clamped to the last
    // site.
    if (!c.point) {
      EXPECT_FALSE(got) << c.what;
      continue;
    }
    expect_near(got, *c.point, c.what);
  }
  // A box that cannot be placed gives no point.
  EXPECT_FALSE(connector::site_point(ShapeKind::Rectangle, Rect{NaN, 0, 10, 10}, Spin{}, 0));
}

TEST(ConnectorSites, Nearest) {
  // All four sites 50 away: the lowest index wins.
  auto n = connector::nearest_site(ShapeKind::Rectangle, Rect{0, 0, 100, 100}, Spin{}, 50, 50);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->site, 0u);
  EXPECT_EQ(n->point, (Point{50, 0}));
  // The plain distance is returned, not its square.
  EXPECT_EQ(n->distance, 50.0f);
  // Site 3 at 100/50 is about 2.8 away from 98/52, far closer than the others.
  n = connector::nearest_site(ShapeKind::Rectangle, Rect{0, 0, 100, 100}, Spin{}, 98, 52);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->site, 3u);
  // Turned by 90 degrees the right middle lies below the centre.
  n = connector::nearest_site(ShapeKind::Rectangle, Rect{0, 0, 100, 50}, Spin{90, false, false}, 50, 80);
  ASSERT_TRUE(n);
  // The centre is 50/25 and the turn puts site 3 at 50/75, 5 away from the given point. Without
  // the turn the bottom middle at 50/50, site 2, would win.
  EXPECT_EQ(n->site, 3u);
  EXPECT_FALSE(connector::nearest_site(ShapeKind::Rectangle, Rect{NaN, 0, 1, 1}, Spin{}, 0, 0));
}

TEST(ConnectorRoute, BetweenTwoPoints) {
  // The frame is the upright box around both points, and a flip is set where the second point lies
  // left of or above the first. From 100/10 to 20/60 that is x 20, width 80 and flip_h. Equal
  // coordinates set no flip. In the last case NaN and infinity count as 0, so the route runs from
  // 0/10 to 20/0 and flips vertically.
  struct Case {
    float x1, y1, x2, y2;
    Frame frame;
  } cases[] = {
      {100, 10, 20, 60, {20, 10, 80, 50, true, false}},
      {20, 60, 100, 10, {20, 10, 80, 50, false, true}},
      {0, 0, 30, 40, {0, 0, 30, 40, false, false}},
      {30, 40, 0, 0, {0, 0, 30, 40, true, true}},
      {5, 5, 5, 5, {5, 5, 0, 0, false, false}},
      {NaN, 10, 20, std::numeric_limits<float>::infinity(), {0, 0, 20, 10, false, true}},
  };
  for (const Case& c : cases) {
    const Frame f = connector::route(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(f, c.frame) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    // The start of the connector in that frame is the first point.
    if (std::isfinite(c.x1) && std::isfinite(c.y2)) {
      // A flipped axis starts at its far edge: in the first case 20 + 80 gives back x1 = 100. The
      // case with NaN is kept out because NaN equals nothing.
      EXPECT_EQ(f.flip_h ? f.x + f.w : f.x, c.x1);
      EXPECT_EQ(f.flip_v ? f.y + f.h : f.y, c.y1);
    }
  }
}

TEST(ConnectorRoute, BetweenTwoShapes) {
  // From the right middle of one rectangle to the left middle of another
  // turned by 180 degrees (whose left middle is then its right middle).
  auto a = connector::site_point(ShapeKind::Rectangle, Rect{0, 0, 100, 50}, Spin{}, 3);
  // In the ellipse's list of eight the left end is site 2, where a rectangle has it at site 1. The
  // half turn about the centre 230/130 carries it from 200/130 to 260/130.
  auto b = connector::site_point(ShapeKind::Ellipse, Rect{200, 100, 60, 60}, Spin{180, false, false}, 2);
  ASSERT_TRUE(a && b);
  const Frame f = connector::route(a->x, a->y, b->x, b->y);
  // From 100/25 to 260/130 the sizes are 160 and 105, and both axes run forward, so no flip is
  // set.
  EXPECT_EQ(f, (Frame{100, 25, 160, 105, false, false}));
}

TEST(ConnectorSegs, Paths) {
  // The elbow runs across to half the width, 40 of 80, then down the full height, then across to
  // the end. The path is in the connector's own box and starts at 0/0.
  EXPECT_EQ(connector::connector_segs(ShapeKind::ElbowConnector, 80, 40),
            (std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::line(40, 0), PathSeg::line(40, 40),
                                  PathSeg::line(80, 40)}));
  EXPECT_EQ(connector::connector_segs(ShapeKind::StraightConnector, 80, 40),
            (std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::line(80, 40)}));
  // With the width read as 0 the x values of the control points and the end all collapse to 0,
  // while the height of 40 stays in use.
  EXPECT_EQ(connector::connector_segs(ShapeKind::CurvedConnector, NaN, 40),
            (std::vector<PathSeg>{PathSeg::move(0, 0), PathSeg::cubic(0, 0, 0, 40, 0, 40)}));
  // A plain line has the same two sites as a connector but yields no connector path, so its result
  // is empty like that of a rectangle.
  EXPECT_FALSE(connector::connector_segs(ShapeKind::Line, 80, 40));
  EXPECT_FALSE(connector::connector_segs(ShapeKind::Rectangle, 80, 40));
}

// The position is not part of the shape; it sits in the GroupChild that holds it. An id of 0 means
// the shape has none.
obj::Shape shape_of(ShapeKind kind, float w, float h, uint32_t id) {
  obj::Shape s;
  s.kind = kind;
  s.w = w;
  s.h = h;
  s.extra.id = id;
  return s;
}

// An end given as nullopt is free and keeps its place. The id is 0, so no other connector can be
// glued to this one until a test gives it an id.
obj::Shape connector_of(float w, float h, std::optional<ConnEnd> start, std::optional<ConnEnd> end) {
  obj::Shape s = shape_of(ShapeKind::ElbowConnector, w, h, 0);
  s.extra.start = start;
  s.extra.end = end;
  return s;
}

// The result of as is dereferenced unchecked, so member k must exist and be a shape. The reference
// points into the group and shows later changes made by reroute_group.
const obj::Shape& shape_at(const std::vector<GroupChild>& g, size_t k) { return *g[k].obj->as<obj::Shape>(); }

TEST(ConnectorReroute, FollowsMovedTargetAndSettles) {
  std::vector<GroupChild> g;
  g.emplace_back(0.0f, 0.0f, shape_of(ShapeKind::Rectangle, 100, 50, 7));
  // Glued at its start to site 3 (right middle, 100/25); its end free at 300/200.
  g.emplace_back(100.0f, 25.0f, connector_of(200, 175, ConnEnd{7, 3}, std::nullopt));
  // Site 3 of the rectangle is already at 100/25, so the route equals the stored box and nothing
  // is reported as changed.
  EXPECT_FALSE(connector::reroute_group(g));

  // The rectangle moves; the connector's start follows, its end stays.
  g[0].x = 150;
  g[0].y = 300;
  // The angle must be back at 0 afterwards. The free end is still taken as 300/200, so it is read
  // from the box without this turn.
  g[1].obj->as<obj::Shape>()->float_.rot = 30;
  EXPECT_TRUE(connector::reroute_group(g));
  EXPECT_EQ(g[1].x, 250.0f);
  EXPECT_EQ(g[1].y, 200.0f);
  EXPECT_EQ(shape_at(g, 1).w, 50.0f);
  EXPECT_EQ(shape_at(g, 1).h, 125.0f);
  EXPECT_TRUE(shape_at(g, 1).float_.flip_v);
  EXPECT_FALSE(shape_at(g, 1).float_.flip_h);
  EXPECT_EQ(shape_at(g, 1).float_.rot, 0.0f);
  // The glued shape and the ends are untouched.
  EXPECT_EQ(g[0].x, 150.0f);
  EXPECT_EQ(shape_at(g, 1).extra.start, (ConnEnd{7, 3}));
  // A second call at once changes nothing.
  const std::vector<GroupChild> settled = g;
  // The free end now has to be read through flip_v: the start is at the bottom, y 325, and the end
  // at the top, y 200. Leaving out the flip would move the end on each call.
  EXPECT_FALSE(connector::reroute_group(g));
  EXPECT_EQ(g, settled);
}

TEST(ConnectorReroute, Cases) {
  // Member 1 is the connector under test in each case; the others are possible targets.
  struct Case {
    const char* what;
    std::vector<GroupChild> members;
    bool changed;
    Frame after;  // of member 1
  };
  auto rect = [](float x, float y, uint32_t id) { return GroupChild(x, y, shape_of(ShapeKind::Rectangle, 100, 50, id)); };
  auto conn = [](float x, float y, float w, float h, std::optional<ConnEnd> s, std::optional<ConnEnd> e) {
    return GroupChild(x, y, connector_of(w, h, s, e));
  };
  // In the 0.01 case the free end is at 100.01 + 50, and the expected width takes the same float
  // steps. With both ends glued, the route runs from the bottom middle 50/50 to the top middle
  // 250/100. In the mirrored case it runs from the free start 300/0 to the left middle 0/25, hence
  // width 300 and flip_h. With a doubled id, the first rectangle gives 100/25; the second would
  // give 600/525.
  Case cases[] = {
      {"no ids at all: untouched even when turned",
       [&] {
         // Frame holds no angle, so that the turn is left alone shows here through the result
         // false.
         std::vector<GroupChild> g{rect(0, 0, 0), conn(5, 5, 10, 10, ConnEnd{1, 0}, std::nullopt)};
         g[1].obj->as<obj::Shape>()->float_.rot = 45;
         return g;
       }(),
       false, {5, 5, 10, 10, false, false}},
      {"box within 0.01: kept", {rect(0, 0, 7), conn(100.005f, 25, 50, 50, ConnEnd{7, 3}, std::nullopt)}, false,
       {100.005f, 25, 50, 50, false, false}},
      {"box 0.01 off: rewritten", {rect(0, 0, 7), conn(100.01f, 25, 50, 50, ConnEnd{7, 3}, std::nullopt)}, true,
       {100, 25, (100.01f + 50.0f) - 100.0f, 50, false, false}},
      {"unknown id: own box", {rect(0, 0, 7), conn(5, 5, 10, 10, ConnEnd{8, 0}, std::nullopt)}, false,
       {5, 5, 10, 10, false, false}},
      {"site past the list: own box", {rect(0, 0, 7), conn(5, 5, 10, 10, std::nullopt, ConnEnd{7, 4})}, false,
       {5, 5, 10, 10, false, false}},
      {"both ends glued", {rect(0, 0, 7), conn(0, 0, 1, 1, ConnEnd{7, 2}, ConnEnd{9, 0}), rect(200, 100, 9)}, true,
       {50, 50, 200, 50, false, false}},
      {"end glued left of start: mirrored", {rect(0, 0, 7), conn(300, 0, 10, 10, std::nullopt, ConnEnd{7, 1})}, true,
       {0, 0, 300, 25, true, false}},
      {"two members with one id: the first wins",
       {rect(0, 0, 7), conn(0, 0, 1, 1, std::nullopt, ConnEnd{7, 3}), rect(500, 500, 7)}, true,
       {0, 0, 100, 25, false, false}},
  };
  for (Case& c : cases) {
    EXPECT_EQ(connector::reroute_group(c.members), c.changed) << c.what;
    const obj::Shape& s = shape_at(c.members, 1);
    const Frame got{c.members[1].x, c.members[1].y, s.w, s.h, s.float_.flip_h, s.float_.flip_v};
    EXPECT_EQ(got, c.after) << c.what;
    // Whatever the first call did, the box it leaves must be one that the next call accepts as it
    // is.
    EXPECT_FALSE(connector::reroute_group(c.members)) << c.what << " (second call)";
  }
  std::vector<GroupChild> none;
  EXPECT_FALSE(connector::reroute_group(none));
}

TEST(ConnectorReroute, TargetsAsTheCallBegan) {
  // Connector 2 is glued to connector 1's end, which moves in the same call:
  // connector 2 uses connector 1's box from before.
  std::vector<GroupChild> g;
  g.emplace_back(0.0f, 0.0f, shape_of(ShapeKind::Rectangle, 100, 50, 7));
  obj::Shape first = connector_of(10, 10, ConnEnd{7, 3}, std::nullopt);
  // With an id of its own the connector becomes a target too, and its site 1 is its end.
  first.extra.id = 8;
  g.emplace_back(0.0f, 0.0f, first);
  g.emplace_back(400.0f, 400.0f, connector_of(10, 10, ConnEnd{8, 1}, std::nullopt));
  EXPECT_TRUE(connector::reroute_group(g));
  // The start goes to 100/25 and the free end stays at 10/10, so the end becomes the top left
  // corner of the box.
  EXPECT_EQ(g[1].x, 10.0f);
  EXPECT_EQ(g[1].y, 10.0f);
  EXPECT_EQ(g[2].x, 10.0f);
  EXPECT_EQ(g[2].y, 10.0f);
  // The start is taken at 10/10, the far corner of the first connector's box before the call, and
  // the free end lies at 400 + 10 = 410, which makes the width 400.
  EXPECT_EQ(shape_at(g, 2).w, 400.0f);
}

TEST(ShapeExtraJson, OnlyWhatIsSet) {
  // The array form takes id, warp, start, end, arrowStart and arrowEnd by position, and a short
  // array leaves the rest at their defaults. Keys are written in that fixed order whatever the
  // order read. Null stands for an absent warp or end, but is refused for id, whose empty value is
  // 0. For the doubled key, the last string is the outcome from a value tree, which keeps the
  // later value.
  const SourceCase cases[] = {
      {"{}", "{}"},
      {R"({"arrowEnd": true})", R"({"arrowEnd":true})"},
      {R"({"id": 3, "colour": 1})", R"({"id":3})"},
      {R"({"id": 0, "warp": null, "start": null, "end": null, "arrowStart": false, "arrowEnd": false})", "{}"},
      {R"({"arrowEnd": true, "end": {"site": 2, "id": 9}, "warp": {"preset": "textWave1", "adj": [["adj1", 5]]},)"
       R"( "start": [1, 0], "id": 4294967295, "arrowStart": true})",
       R"({"id":4294967295,"warp":{"preset":"textWave1","adj":[["adj1",5]]},"start":{"id":1,"site":0},)"
       R"("end":{"id":9,"site":2},"arrowStart":true,"arrowEnd":true})"},
      {"[7, null, null, null, false, true]", R"({"id":7,"arrowEnd":true})"},
      {"[0]", "{}"},
      {R"({"start": {"id": 3}})", "missing field `site`"},
      {R"({"start": {"site": 3}})", "missing field `id`"},
      {R"({"id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id": null})", "invalid type: null, expected u32"},
      {R"({"id": 1, "id": 2})", "duplicate field `id`", nullptr, R"({"id":2})"},
      {R"({"arrowEnd": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"warp": {"adj": []}})", "missing field `preset`"},
      {"5", "invalid type: integer `5`, expected struct ShapeExtra"},
  };
  expect_outcomes<ShapeExtra>(cases);
}

TEST(ShapeExtra, EmptyAndEquality) {
  ShapeExtra e;
  EXPECT_TRUE(e.is_empty());
  // Each setter fills one field alone, so a field left out of is_empty or of the comparison is
  // caught by its own round. A start that is present counts as set even with default values.
  for (auto set : std::vector<void (*)(ShapeExtra&)>{
           [](ShapeExtra& x) { x.id = 1; }, [](ShapeExtra& x) { x.warp = TextWarp::make("textPlain"); },
           [](ShapeExtra& x) { x.start = ConnEnd{}; }, [](ShapeExtra& x) { x.end = ConnEnd{0, 1}; },
           [](ShapeExtra& x) { x.arrow_start = true; }, [](ShapeExtra& x) { x.arrow_end = true; }}) {
    ShapeExtra x;
    set(x);
    EXPECT_FALSE(x.is_empty());
    EXPECT_NE(x, e);
  }
  ShapeExtra a;
  a.warp = TextWarp{"textWave1", {{"adj1", 1}}};
  ShapeExtra b = a;
  EXPECT_EQ(a, b);
  // The change lies deep inside the warp, so equality must compare the adjustment values, and the
  // copy must not share its list with a.
  b.warp->adj[0].value = 2;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace brivel::doc
