/*
 * Follows a metafile from bytes to a Picture, and from there to items placed in a target box. Some
 * tests parse stored tables with picture_of; others make a played canvas with square and pass it
 * to build, which gives exact control over frame, stroke width and coordinates. place then maps
 * the kept items into a rectangle under a crop. The last tests cover taking pixels out of an item
 * and the helpers that rebuild subpaths and check ranges.
 */
#include "metafile/picture.h"

#include "metafile/fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brivel::metafile {
namespace {

using test::fixture;

Picture picture_of(std::string_view name) {
  auto p = parse(fixture(name));
  EXPECT_TRUE(p) << name;
  return p ? std::move(*p) : Picture{};
}

/// A played canvas with one stroked square path from (0, 0) to (side, side).
Played square(double side, double stroke_width, std::optional<Frame> frame) {
  Played p;
  p.canvas.items.emplace_back(PathItem{Stroke{{0, 0, 0, 255}, stroke_width},
                                       geom::rect(0, 0, side, side), true, {1, 2, 3, 255}, false});
  p.frame = frame;
  return p;
}

TEST(MetafilePicture, RecognisesAndRefuses) {
  EXPECT_TRUE(is_metafile(fixture("nsize80.emf.hex")));
  EXPECT_TRUE(is_metafile(fixture("no_window.wmf.hex")));
  EXPECT_EQ(parse(std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 0, 0, 0}).error(), Failure::NotMetafile);
  EXPECT_EQ(parse(fixture("header_only.emf.hex")).error(), Failure::NothingPlayable);
  // BadHeader differs from NotMetafile: the format was recognised, but its header was refused.
  EXPECT_EQ(parse(fixture("placeable25.wmf.hex")).error(), Failure::BadHeader);
  // A first word of 1 without the EMF signature is not tried as WMF.
  auto bad = fixture("nsize80.emf.hex");
  bad[40] = 0;
  // emf::parse itself answers BadHeader to a broken signature. Here the format has to be
  // recognised first, so the same bytes are no metafile at all.
  EXPECT_EQ(parse(bad).error(), Failure::NotMetafile);
}

TEST(MetafilePicture, PhysicalFrameGivesPoints) {
  // rclFrame 2540 × 2540 (0.01 mm) is 72 × 72 points whatever the resolution.
  const Picture p = picture_of("nsize80.emf.hex");
  EXPECT_EQ(p.size, (std::array<float, 2>{72, 72}));
  const PathData& d = std::get<PathData>(p.items.at(0).value);
  // Device (10, 10) at 4 px/mm is 2.5 mm: 2.5 / 25.4 × 72 points.
  EXPECT_NEAR(d.segs[0].p[0].x, 10 * 72 / 101.6, 1e-4);
}

TEST(MetafilePicture, WithoutAFrameTheDrawingIsMeasured) {
  const Picture p = picture_of("no_window.wmf.hex");
  EXPECT_EQ(p.size, (std::array<float, 2>{100, 50}));
  const PathData& d = std::get<PathData>(p.items.at(0).value);
  EXPECT_EQ(d.segs[0].p[0], (FPt{0, 0}));
  EXPECT_EQ(d.segs[2].p[0], (FPt{50, 50}));
}

TEST(MetafilePicture, EmptyDrawingIsAnEmptyPicture) {
  const Picture p = picture_of("roundrect8.wmf.hex");
  EXPECT_TRUE(p.items.empty());
  EXPECT_EQ(p.size, (std::array<float, 2>{0, 0}));
  // A picture of size 0 × 0 offers nothing to scale by, so even a proper box gives an empty list.
  EXPECT_TRUE(p.place({0, 0, 100, 100}, {}).empty());
}

TEST(MetafilePicture, BuildDropsWhatCannotBeKept) {
  // The stroke of 1000 units is far wider than the frame's diagonal of about 141.42, so the
  // surviving square must come out with a reduced width.
  Played p = square(100, 1000, Frame{{0, 0}, {100, 100}, std::nullopt});
  // A lone MoveTo, and a path beyond the range of 32-bit floats.
  p.canvas.items.emplace_back(PathItem{std::nullopt, {Op::move({1, 1})}, true, {}, true});
  // 1e300 is finite as a double but far above the largest 32-bit float, about 3.4e38.
  p.canvas.items.emplace_back(PathItem{std::nullopt, {Op::move({0, 0}), Op::line({1e300, 0})}, true, {}, true});
  const Picture pic = build(std::move(p));
  ASSERT_EQ(pic.items.size(), 1u);
  // The stroke is capped at the diagonal.
  EXPECT_FLOAT_EQ(std::get<PathData>(pic.items[0].value).stroke->width, float(std::hypot(100.0, 100.0)));
}

TEST(MetafilePicture, PlaceScalesAndStrokes) {
  // 100 × 50 into 200 × 200: sx 2, sy 4, stroke scale 3.
  Played played = square(50, 2, Frame{{0, 0}, {100, 50}, std::nullopt});
  const Picture pic = build(std::move(played));
  const auto placed = pic.place({0, 0, 200, 200}, {});
  ASSERT_EQ(placed.size(), 1u);
  const PlacedPath& path = std::get<PlacedPath>(placed[0]);
  // The stroke scale is the mean of both axes, (2 + 4) / 2 = 3, so width 2 becomes 6, while the
  // corner (50, 50) scales per axis to (100, 200).
  EXPECT_DOUBLE_EQ(path.stroke->width, 6);
  EXPECT_EQ(path.path[2], Op::line({100, 200}));
  EXPECT_TRUE(path.fill);
  EXPECT_FALSE(path.even_odd);
}

TEST(MetafilePicture, CropKeepsAtLeastAVisibleTwentieth) {
  const Picture pic = build(square(100, 0, Frame{{0, 0}, {100, 100}, std::nullopt}));
  struct Case {
    std::array<float, 4> crop;
    double sx, ox;
  };
  // Crop entries 0 and 2 are the fractions cut from left and right. In the last case half of the
  // 100 units stays visible, so the scale is 10 / 50 = 0.2 and the left edge moves to -25 × 0.2 =
  // -5. In the first, the visible part is held at 5 units, giving scale 2 and a left edge at -100.
  const Case cases[] = {
      {{0.5f, 0, 0.5f, 0}, 10 / (0.05 * 100), -0.5 * 100 * 2},  // visible 0.05, not 0
      {{NAN, 0, 1.2f, 0}, 10 / (0.05 * 100), 0},                // NaN counts 0, 1.2 as 0.95
      {{0.25f, 0, 0.25f, 0}, 10 / (0.5 * 100), -0.25 * 100 * 0.2},
  };
  for (const Case& c : cases) {
    const auto placed = pic.place({0, 0, 10, 10}, c.crop);
    ASSERT_EQ(placed.size(), 1u);
    const auto& path = std::get<PlacedPath>(placed[0]).path;
    EXPECT_NEAR(path[0].p[0].x, c.ox, 1e-4);  // the fractions are 32-bit
    // The first two points span the square's full side, so their distance is 100 times the
    // horizontal scale.
    EXPECT_NEAR(path[1].p[0].x - path[0].p[0].x, 100 * c.sx, 1e-4);
  }
  EXPECT_TRUE(pic.place({0, 0, 0, 10}, {}).empty());   // no width
  EXPECT_TRUE(pic.place({0, 0, NAN, 10}, {}).empty());
  // A far box drops the item.
  EXPECT_TRUE(pic.place({0, 0, 5e6, 10}, {}).empty());
}

TEST(MetafilePicture, BitmapsPlaceByCornersAndGiveUpTheirPixels) {
  const Picture red = picture_of("dib_red.emf.hex");
  const auto placed = red.place({0, 0, 72, 72}, {});
  ASSERT_EQ(placed.size(), 1u);
  const PlacedBitmap& b = std::get<PlacedBitmap>(placed[0]);
  EXPECT_EQ(b.index, 0u);
  // Device (10, 20)–(40, 60) in a frame of 101.6 pixels per 72 points.
  EXPECT_NEAR(b.x0, 10 * 72 / 101.6, 1e-4);
  EXPECT_NEAR(b.y1, 60 * 72 / 101.6, 1e-4);
  // A copy is needed because red is const and take_pixels empties the item it is called on.
  Item item = red.items[0];
  const auto px = item.take_pixels();
  ASSERT_TRUE(px);
  EXPECT_EQ(px->pixels, (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_FALSE(item.take_pixels());  // taken

  // The buffer has the right length for 40000 × 1, so the refusal comes from the width alone.
  Item wide{BitmapData{40000, 1, 0, 0, 1, 1, std::vector<uint8_t>(40000 * 4)}};
  EXPECT_FALSE(wide.take_pixels());
  // 2 × 2 pixels need 16 bytes; the buffer is one short.
  Item short_pixels{BitmapData{2, 2, 0, 0, 1, 1, std::vector<uint8_t>(15)}};
  EXPECT_FALSE(short_pixels.take_pixels());
  Item path{PathData{}};
  EXPECT_FALSE(path.take_pixels());
}

TEST(MetafilePicture, BezOpensSubpathsWhereNeeded) {
  const std::vector<Seg> segs{
      {Op::Kind::Line, {FPt{1, 1}}},  // no Move yet: from the origin
      {Op::Kind::Close, {}},
      {Op::Kind::Close, {}},          // nothing open: skipped
      {Op::Kind::Move, {FPt{5, 5}}},
      {Op::Kind::Close, {}},
      {Op::Kind::Cubic, {FPt{6, 6}, FPt{7, 7}, FPt{8, 8}}},  // reopens at (5, 5)
  };
  // Six segments give seven operations: the second Close is dropped, and a Move is added before
  // the first Line and before the Cubic. After a Close the current point is the start of the
  // closed subpath, which is why the Cubic reopens at (5, 5).
  const std::vector<Op> want{Op::move({0, 0}), Op::line({1, 1}), Op::close(), Op::move({5, 5}), Op::close(),
                             Op::move({5, 5}), Op::cubic({6, 6}, {7, 7}, {8, 8})};
  EXPECT_EQ(place::bez(segs), want);
  // The limit itself is excluded: 999999 passes in either direction, 1000000 does not, and a NaN
  // in one place is enough to refuse the box.
  EXPECT_TRUE(place::in_range({-999999, 0, 1, 2}));
  EXPECT_FALSE(place::in_range({1000000, 0, 1, 2}));
  EXPECT_FALSE(place::in_range({0, NAN, 1, 2}));
}

}  // namespace
}  // namespace brivel::metafile
