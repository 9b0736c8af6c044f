// Metafile pictures in the raster painter: the same probe points as the
// PDF painter's test, so both outputs show the same picture.

#include "render/canvas.h"
#include "render/paint.h"

#include "doc/document/document.h"
#include "metafile/fixture_doc.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace brivel::render {
namespace {

/// The straight colour at (x, y) of premultiplied pixels over white.
std::array<int, 3> pixel(const std::vector<uint8_t>& px, uint32_t width, int x, int y) {
  const size_t i = (size_t(y) * width + size_t(x)) * 4;
  return {px[i], px[i + 1], px[i + 2]};
}

TEST(RenderMetafile, ShapesAndBitmapsLandWhereThePdfPutsThem) {
  const doc::Document doc = metafile::test::document_with({"shapes.emf", "shapes.wmf", "header_only.emf"});
  Canvas canvas(400, 200);
  canvas.clear({255, 255, 255});
  const Cull cull{0, 0, 400, 200};
  draw(canvas, doc, metafile::test::picture_item("shapes.emf", {0, 0, 144, 144}), Transform{}, cull, RenderOptions{});
  draw(canvas, doc, metafile::test::picture_item("shapes.wmf", {200, 0, 144, 144}), Transform{}, cull, RenderOptions{});
  const auto px = canvas.rasterise(2);
  for (const auto& p : metafile::test::SHAPE_PROBES) {
    const auto c = pixel(px, 400, p.x, p.y);
    EXPECT_NEAR(c[0], p.r, 40) << p.what;
    EXPECT_NEAR(c[1], p.g, 40) << p.what;
    EXPECT_NEAR(c[2], p.b, 40) << p.what;
  }
}

TEST(RenderMetafile, CropClipsToTheBoxAndUnreadableIsGrey) {
  const doc::Document doc = metafile::test::document_with({"shapes.emf", "shapes.wmf", "header_only.emf"});
  brivel::test::LogCapture capture;
  Canvas canvas(200, 200);
  canvas.clear({255, 255, 255});
  const Cull cull{0, 0, 200, 200};
  // Only the right half of the WMF, stretched over 72 × 144: its green
  // ellipse fills the box's middle and nothing spills left of the box.
  draw(canvas, doc, metafile::test::picture_item("shapes.wmf", {100, 0, 72, 144}, {0.5f, 0, 0, 0}), Transform{}, cull,
       RenderOptions{});
  draw(canvas, doc, metafile::test::picture_item("header_only.emf", {0, 150, 40, 40}), Transform{}, cull, RenderOptions{});
  const auto px = canvas.rasterise(1);
  EXPECT_EQ(pixel(px, 200, 136, 36), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(pixel(px, 200, 90, 36), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(pixel(px, 200, 20, 170), (std::array<int, 3>{0xD0, 0xD0, 0xD0}));
  const auto warnings = capture.messages(log::Level::Warn, "brivel_render");
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0], "picture `header_only.emf` is a metafile that could not be read");
}

}  // namespace
}  // namespace brivel::render
