#include "metafile/canvas.h"

#include <gtest/gtest.h>

namespace brivel::metafile {
namespace {

const PathItem& path_at(const Canvas& c, size_t i) { return std::get<PathItem>(c.items.at(i)); }

TEST(MetafileCanvas, MapModesScaleAndTurnTheAxes) {
  struct Case {
    uint32_t mode;
    Pt window_ext, viewport_ext;
    Pt scale;
  };
  const double u = 96 / 25.4;
  const Case cases[] = {
      {1, {10, 10}, {1, 1}, {1, 1}},
      {2, {1, 1}, {1, 1}, {0.1 * u, -0.1 * u}},                    // 0.1 mm, y up
      {3, {1, 1}, {1, 1}, {0.01 * u, -0.01 * u}},
      {4, {1, 1}, {1, 1}, {0.254 * u, -0.254 * u}},
      {5, {1, 1}, {1, 1}, {0.0254 * u, -0.0254 * u}},
      {6, {1, 1}, {1, 1}, {0.017638888888888888 * u, -0.017638888888888888 * u}},
      {7, {100, 100}, {50, -200}, {0.5, -0.5}},                    // isotropic: the smaller magnitude
      {8, {100, 100}, {50, -200}, {0.5, -2}},
      {8, {0, 5}, {7, 10}, {1, 2}},                                // a zero window extent keeps 1
  };
  for (const Case& c : cases) {
    Mapping m;
    m.map_mode = c.mode;
    m.window_ext = c.window_ext;
    m.viewport_ext = c.viewport_ext;
    EXPECT_NEAR(m.scale().x, c.scale.x, 1e-12) << c.mode;
    EXPECT_NEAR(m.scale().y, c.scale.y, 1e-12) << c.mode;
  }
}

TEST(MetafileCanvas, DeviceAppliesWorldThenWindowThenViewport) {
  Mapping m;
  m.map_mode = 8;
  m.window_org = {10, 20};
  m.window_ext = {100, 100};
  m.viewport_org = {5, 5};
  m.viewport_ext = {200, 50};
  m.world = {0, 1, -1, 0, 3, 4};  // a quarter turn, then (3, 4)
  // World (x, y) = (1·0 + 2·−1 + 3, 1·1 + 2·0 + 4) = (1, 5).
  const Pt d = m.device(1, 2);
  EXPECT_DOUBLE_EQ(d.x, 5 + (1 - 10) * 2.0);
  EXPECT_DOUBLE_EQ(d.y, 5 + (5 - 20) * 0.5);
  // In the metric modes a larger y lies higher up.
  m = Mapping{};
  m.map_mode = 2;
  EXPECT_LT(m.device(0, 10).y, m.device(0, 0).y);
}

TEST(MetafileCanvas, ModifyWorldComposesInRecordOrder) {
  Canvas c;
  const Xform scale{2, 0, 0, 2, 0, 0}, shift{1, 0, 0, 1, 10, 0};
  c.modify_world(shift, 4);
  c.modify_world(scale, 2);  // scale first, then the shift
  EXPECT_DOUBLE_EQ(c.mapping.device(1, 0).x, 12);
  c.modify_world(scale, 3);  // then scale again
  EXPECT_DOUBLE_EQ(c.mapping.device(1, 0).x, 24);
  c.modify_world(scale, 9);  // unknown mode: unchanged
  EXPECT_DOUBLE_EQ(c.mapping.device(1, 0).x, 24);
  c.modify_world(scale, 1);
  EXPECT_DOUBLE_EQ(c.mapping.device(1, 0).x, 1);
}

TEST(MetafileCanvas, ChainsAndPolysRecordOnlyRealShapes) {
  Canvas c;
  c.line_to(5, 5);  // from (0, 0): no earlier move
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_EQ(path_at(c, 0).ops[0], Op::move({0, 0}));
  EXPECT_EQ(c.position, (Pt{5, 5}));

  const Pt one{1, 1};
  c.poly({&one, 1}, false, false, true);  // a polyline of one point: one operation, nothing
  EXPECT_EQ(c.items.size(), 1u);
  c.poly({&one, 1}, true, true, true);  // a polygon of one point: Move and Close
  ASSERT_EQ(c.items.size(), 2u);
  EXPECT_EQ(path_at(c, 1).ops, (std::vector<Op>{Op::move({1, 1}), Op::close()}));
  EXPECT_EQ(c.position, (Pt{5, 5}));  // polys leave the position alone
}

TEST(MetafileCanvas, PensAndBrushesDecideFillAndStroke) {
  const auto rect = [](Canvas& c) { c.shape({Op::move({0, 0}), Op::line({1, 0}), Op::line({1, 1}), Op::close()}, true, true); };
  Canvas c;
  c.select(0x80000005);  // null brush: stroke only
  rect(c);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_FALSE(path_at(c, 0).fill);
  EXPECT_TRUE(path_at(c, 0).stroke);
  c.select(0x80000008);  // and the null pen: nothing at all
  rect(c);
  EXPECT_EQ(c.items.size(), 1u);
  c.brush = Brush{2, {255, 0, 0, 255}};  // hatched: not filled
  rect(c);
  EXPECT_EQ(c.items.size(), 1u);
  c.select(0x80000004);  // black brush
  c.select(0x80000013);  // the DC pen: black
  rect(c);
  ASSERT_EQ(c.items.size(), 2u);
  EXPECT_EQ(path_at(c, 1).fill_color, (Color{0, 0, 0, 255}));
  EXPECT_EQ(path_at(c, 1).stroke->width, 0);  // stock pens are hairlines
}

TEST(MetafileCanvas, PenWidthScalesWithMappingAndWorld) {
  Canvas c;
  c.pen = Pen{-4, 0, {1, 2, 3, 255}};
  c.mapping.map_mode = 8;
  c.mapping.window_ext = {10, 10};
  c.mapping.viewport_ext = {20, -40};
  c.mapping.world = {2, 0, 0, 2, 0, 0};
  // |−4| × (2 + 4) / 2 × sqrt(4)
  EXPECT_DOUBLE_EQ(c.stroke_pen()->width, 24);
  c.pen.style = 0x10005;  // a geometric null pen still draws nothing
  EXPECT_FALSE(c.stroke_pen());
}

TEST(MetafileCanvas, ObjectTableSlots) {
  Canvas c;
  c.add_object(3, Pen{1, 0, {9, 9, 9, 255}});
  EXPECT_EQ(c.objects.size(), 4u);
  c.add_object(std::nullopt, Brush{0, {1, 1, 1, 255}});  // first empty slot
  EXPECT_TRUE(std::holds_alternative<Brush>(*c.objects[0]));
  c.add_object(4096, Pen{});  // beyond the table: dropped
  EXPECT_EQ(c.objects.size(), 4u);
  c.select(3);
  EXPECT_EQ(c.pen.color, (Color{9, 9, 9, 255}));
  c.select(1);  // empty slot
  c.select(400);  // beyond the table
  EXPECT_EQ(c.pen.color, (Color{9, 9, 9, 255}));
}

TEST(MetafileCanvas, RestoreCountsFromTheTopOrTheBottom) {
  Canvas c;
  c.pen.color = {1, 0, 0, 255};
  c.save_dc();
  c.pen.color = {2, 0, 0, 255};
  c.restore_dc(-1);
  EXPECT_EQ(c.pen.color.r, 1);
  EXPECT_TRUE(c.saved.empty());

  for (uint8_t i = 1; i <= 3; ++i) {
    c.pen.color.r = i;
    c.save_dc();
  }
  c.pen.color.r = 9;
  c.restore_dc(-4);  // deeper than the stack: nothing
  c.restore_dc(4);   // beyond the depth: nothing
  c.restore_dc(0);
  EXPECT_EQ(c.pen.color.r, 9);
  EXPECT_EQ(c.saved.size(), 3u);
  c.restore_dc(1);  // the first save, and the stack is emptied
  EXPECT_EQ(c.pen.color.r, 1);
  EXPECT_TRUE(c.saved.empty());
  c.restore_dc(INT32_MIN);  // no overflow
  EXPECT_TRUE(c.saved.empty());
}

TEST(MetafileCanvas, TheSaveAfterTheLastSlotStopsPlayback) {
  Canvas c;
  for (int i = 0; i < 1024; ++i) c.save_dc();
  EXPECT_FALSE(c.stop);
  c.save_dc();
  EXPECT_TRUE(c.stop);
  EXPECT_EQ(c.saved.size(), 1024u);
}

TEST(MetafileCanvas, BracketCollectsAndPaintsOnce) {
  Canvas c;
  c.in_bracket = true;
  c.move_to(1, 1);
  c.line_to(5, 1);  // continues the figure: no second move
  c.line_to(5, 5);
  c.close_figure();
  EXPECT_TRUE(c.items.empty());
  EXPECT_EQ(c.path.size(), 4u);
  c.paint_path(false, true);
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_TRUE(c.path.empty());
  c.paint_path(false, true);  // the path was taken
  EXPECT_EQ(c.items.size(), 1u);
}

TEST(MetafileCanvas, RecordingLimitsStopPlayback) {
  Canvas c;
  c.budget = MAX_BUDGET - 3 * OP_COST;
  c.shape({Op::move({0, 0}), Op::line({1, 1}), Op::line({2, 0})}, false, true);
  EXPECT_EQ(c.items.size(), 1u);
  EXPECT_FALSE(c.stop);
  c.shape({Op::move({0, 0}), Op::line({1, 1})}, false, true);
  EXPECT_EQ(c.items.size(), 1u);
  EXPECT_TRUE(c.stop);
}

TEST(MetafileCanvas, RasterFillsIgnoreTheNoOpMode) {
  Canvas c;
  c.no_op = true;
  c.fill_rop({0, 0, 10, 10}, ROP_WHITENESS);
  c.fill_rop({0, 0, 10, 10}, ROP_SRCCOPY);  // needs a source: nothing
  ASSERT_EQ(c.items.size(), 1u);
  EXPECT_EQ(path_at(c, 0).fill_color, (Color{255, 255, 255, 255}));
  c.brush.style = 1;
  c.fill_rop({0, 0, 10, 10}, ROP_PATCOPY);  // no solid brush: nothing
  EXPECT_EQ(c.items.size(), 1u);
}

TEST(MetafileCanvas, BitmapWithNegativeHeightIsFlipped) {
  Canvas c;
  image::dib::Rgba px;
  px.width = 1;
  px.height = 2;
  px.pixels = {1, 1, 1, 255, 2, 2, 2, 255};
  c.bitmap({10, 20, 5, -8}, px);
  ASSERT_EQ(c.items.size(), 1u);
  const BitmapItem& b = std::get<BitmapItem>(c.items[0]);
  EXPECT_EQ(b.rect.y, 12);
  EXPECT_EQ(b.rect.h, 8);
  EXPECT_EQ(b.pixels.pixels[0], 2);
  EXPECT_EQ(c.budget, 8u);
}

}  // namespace
}  // namespace brivel::metafile
