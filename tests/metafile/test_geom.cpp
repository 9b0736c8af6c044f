#include "metafile/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace brivel::metafile {
namespace {

constexpr double PI = std::numbers::pi;

TEST(MetafileGeom, ArcSegmentCountFollowsTheSweep) {
  struct Case {
    double sweep;
    size_t segments;
  };
  // A full turn is four quarters; 0 still gives one (degenerate) piece;
  // 20 turns are capped at eight pieces; a NaN sweep gives one.
  for (const Case c : {Case{2 * PI, 4}, Case{0, 1}, Case{20 * PI, 8}, Case{-PI, 2}, Case{NAN, 1}}) {
    const auto ops = geom::arc(0, 0, 10, 5, 0, c.sweep);
    EXPECT_EQ(ops.size(), c.segments) << c.sweep;
    for (const Op& op : ops) EXPECT_EQ(op.kind, Op::Kind::Cubic);
  }
}

TEST(MetafileGeom, ArcEndsOnTheEllipseWithTangentControls) {
  const auto ops = geom::arc(100, 50, 20, 10, 0, PI / 2);
  ASSERT_EQ(ops.size(), 1u);
  const double k = 4.0 / 3.0 * std::tan(PI / 8);
  EXPECT_NEAR(ops[0].p[2].x, 100, 1e-9);
  EXPECT_NEAR(ops[0].p[2].y, 60, 1e-9);
  EXPECT_NEAR(ops[0].p[0].x, 120, 1e-9);
  EXPECT_NEAR(ops[0].p[0].y, 50 + k * 10, 1e-9);
  EXPECT_NEAR(ops[0].p[1].x, 100 + k * 20, 1e-9);
  EXPECT_NEAR(ops[0].p[1].y, 60, 1e-9);
}

TEST(MetafileGeom, RoundRectCornersAreBoundedByTheBox) {
  // Corners larger than the box give an ellipse-like shape.
  const auto big = geom::round_rect(0, 0, 40, 20, 100, 100);
  ASSERT_EQ(big.size(), 10u);
  EXPECT_EQ(big[0], Op::move({20, 0}));
  EXPECT_EQ(big[1], Op::line({20, 0}));
  EXPECT_NEAR(big[2].p[2].x, 40, 1e-9);
  EXPECT_NEAR(big[2].p[2].y, 10, 1e-9);
  // Corner size 0: four zero-radius arcs sitting on the corners.
  const auto sharp = geom::round_rect(40, 20, 0, 0, 0, 0);
  EXPECT_EQ(sharp[0], Op::move({0, 0}));
  for (const size_t i : {2u, 4u, 6u, 8u}) {
    ASSERT_EQ(sharp[i].kind, Op::Kind::Cubic);
    EXPECT_EQ(sharp[i].p[0], sharp[i].p[2]);
  }
  EXPECT_EQ(sharp[2].p[2], (Pt{40, 0}));
  EXPECT_EQ(sharp.back(), Op::close());
}

TEST(MetafileGeom, ArcShapesRunClockwiseFromStartToEnd) {
  // Start at the right (0 rad), end at the bottom (π/2 on a y-down page):
  // decreasing angle sweeps −3π/2 through the top and left.
  const auto arc = geom::arc_shape(0, 0, 100, 100, {100, 50}, {50, 100}, geom::ArcKind::Arc);
  EXPECT_EQ(arc[0], Op::move({100, 50}));
  ASSERT_EQ(arc.size(), 4u);  // three quarters
  EXPECT_NEAR(arc.back().p[2].x, 50, 1e-9);
  EXPECT_NEAR(arc.back().p[2].y, 100, 1e-9);
  EXPECT_NEAR(arc[1].p[2].y, 0, 1e-9);  // first quarter ends at the top

  const auto pie = geom::arc_shape(0, 0, 100, 100, {100, 50}, {50, 100}, geom::ArcKind::Pie);
  EXPECT_EQ(pie[0], Op::move({50, 50}));
  EXPECT_EQ(pie[1], Op::line({100, 50}));
  EXPECT_EQ(pie[pie.size() - 2], Op::line({50, 50}));
  EXPECT_EQ(pie.back(), Op::close());
  const auto chord = geom::arc_shape(0, 0, 100, 100, {100, 50}, {50, 100}, geom::ArcKind::Chord);
  EXPECT_EQ(chord.back(), Op::close());

  // The same direction twice is a full turn.
  EXPECT_EQ(geom::arc_shape(0, 0, 100, 100, {200, 50}, {100, 50}, geom::ArcKind::Arc).size(), 5u);
  // A flat box divides by the smallest normal double instead of 0.
  for (const Op& op : geom::arc_shape(0, 10, 100, 10, {100, 10}, {0, 20}, geom::ArcKind::Chord))
    for (int i = 0; i < op.points(); ++i) EXPECT_TRUE(std::isfinite(op.p[size_t(i)].y));
}

TEST(MetafileGeom, SubpathsCutAtTheEndOfThePoints) {
  const std::vector<Pt> pts{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  const std::vector<uint32_t> counts{3, 0, 5, 0xffffffffu};
  const auto ops = geom::subpaths(pts, counts, true);
  const std::vector<Op> want{Op::move({0, 0}), Op::line({1, 0}), Op::line({2, 0}), Op::close(),
                             Op::move({3, 0}), Op::line({4, 0}), Op::line({5, 0}), Op::close()};
  EXPECT_EQ(ops, want);
  EXPECT_EQ(geom::subpaths(pts, std::vector<uint32_t>{2}, false).back(), Op::line({1, 0}));
}

}  // namespace
}  // namespace brivel::metafile
